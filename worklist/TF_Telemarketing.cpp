/*
 * Runs the "Telemarketing" window, which has two tabs: a customer work list and the "Minhas
 * Vendas" panel. The customer tab shows a banded grid over CDS_Telemarketing, with seven day
 * panels, status boxes, a search line and today's counters above it. FormShow does the first load
 * once per showing: server date, companies, call-centre parameters, saved box states, the week,
 * the customer list, then the day counts. CarregaClientes reloads the list. AtualizaSemana counts
 * the rows for each day. AplicaFiltro then filters the data set by status boxes, search text and
 * date, while LocalizaRegistro adds a grid-side filter. State shared across these calls includes
 * btnSemanaSelecionado, m_dataFiltro, m_localizacao and two debounce timers; closing the window
 * saves the box states.
 */
#include "worklist/TF_Telemarketing.h"

#include "db/CallContext.h"
#include "worklist/WorkListActions.h"
#include "worklist/WorkListStatements.h"
#include "worklist/DayPanel.h"

#include "framework/Abort.h"
#include "framework/BusyCursor.h"
#include "db/ClientDataSet.h"
#include "framework/ControlHelpers.h"
#include "framework/DataSetModel.h"
#include "framework/DebounceTimer.h"
#include "framework/Dialogs.h"
#include "db/FilterFile.h"
#include "db/GlobalLibrary.h"
#include "framework/GridStyles.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using namespace worklist;

namespace {

// Panel k gets this name and tag k+1. Index 1 is the Monday panel, which CarregaClientes reads as
// the start of the week.
const char* const kDayNames[7] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sab"};

// Scratch key of VELNO.CLAUSULA_IN that the call's cut redemption fills.
constexpr int kChaveCortesResgatados = 91;
// Pauses: the status boxes refilter after 500 ms; the week buttons re-arm
// 800 ms after the last click.
constexpr int kPausaFiltroMs = 500;
constexpr int kPausaSemanaMs = 800;
// Dates no row falls on: another week shows no rows until a day is chosen.
const QDate kDataSemanaNova(1800, 1, 1);   // the week was just moved
const QDate kDataForaDaSemana(1900, 1, 1); // the list was counted for another week
// The planner is centred over the list: (list width - kLarguraPlanner) / 2.
constexpr int kLarguraPlanner = 866;
// Sizes of the window and its controls, in pixels.
constexpr QSize kTamanhoJanela(1280, 760);   // before it is maximised
constexpr int kAlturaLinha = 20;              // a row of the list
constexpr int kLarguraEmpresa = 300;          // the company box
constexpr int kLarguraPesquisa = 360;         // the search text
constexpr QSize kTamanhoBotaoSemana(28, 70);  // "<<" and ">>" beside the days
constexpr int kLarguraContador = 40;          // a figure of "HOJE"
constexpr int kFolgaBotao = 8;                // beyond a tool button's own width
constexpr int kEspacoLegenda = 14;            // between the legend's entries

// Tabs of the window.
enum Aba { AbaClientes = 0, AbaMinhasVendas = 1 };
// Bands of the list, in order.
enum Banda { BandaLegenda, BandaAgendamento, BandaAtendimento, BandaCliente, BandaUltimaCompra, BandaRegiao };

// The legend pictures: a filled disc of the legend's colour, with a bar for a
// blocked customer.
QIcon legendIcon(const QString& legenda)
{
    // Each legend text's picture is drawn once and then reused for every row painted afterwards;
    // the cache lives as long as the program.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(legenda);
    if (it != cache.end())
        return *it;
    // The disc takes the "figura" colour of the legend entry as an RGB value; its outline is the
    // same colour, 40% darker.
    const QColor c = QColor::fromRgb(entradaLegenda(legenda).figura);
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(c.darker(140));
    // A 12-pixel disc inside the 16-pixel pixmap, leaving a 2-pixel margin on each side.
    p.drawEllipse(2, 2, 12, 12);
    // Only the "BL" legend gets the white horizontal bar across the middle of the disc.
    if (legenda == QLatin1String("BL")) {
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(5, 8, 11, 8);
    }
    p.end();
    // insert returns an iterator to the icon now stored in the cache, so the cached copy is what
    // gets returned.
    return *cache.insert(legenda, QIcon(pm));
}

// Tool buttons of the search line and the planner never take focus. This keeps focusWidget() on
// the list or the search text, and previewKeyPress uses focusWidget() to decide what Tab and Enter
// do.
QToolButton* smallButton(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    fw::setHint(b, hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// Builds the toolbar, the two tabs and the debounce timers, then registers the window with the
// CallContext module. The first data load does not happen here; it waits for FormShow.
TF_Telemarketing::TF_Telemarketing(QWidget* parent) : TCF_Single_Form7(parent)
{
    setObjectName(QStringLiteral("F_Telemarketing"));
    setWindowTitle(QStringLiteral("Telemarketing"));
    setResizable(true);
    // Enter handling is not used for moving between controls in this window.
    setEnterNavigation(false); // Enter starts an attendance here
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    fw::ToolBar* tb = toolBar();
    B_IniciarAtendimento = tb->addButton(QStringLiteral("B_IniciarAtendimento"), QStringLiteral("&Iniciar Atendimento"),
                                         QStringLiteral("Iniciar o atendimento do cliente selecionado"));
    B_RegistrarOcorrencia = tb->addButton(QStringLiteral("B_RegistrarOcorrencia"), QStringLiteral("&Registar Ocorrência"),
                                          QStringLiteral("Registrar uma ocorrência sem atendimento"));
    B_NovoAgendamento = tb->addButton(QStringLiteral("B_NovoAgendamento"), QStringLiteral("&Novo Agendamento"),
                                      QStringLiteral("Agendar uma ligação"));
    B_AgendaSemanal = tb->addButton(QStringLiteral("B_AgendaSemanal"), QStringLiteral("&Agenda Semanal"),
                                    QStringLiteral("Dia de compra do cliente"));
    B_PerfilCliente = tb->addButton(QStringLiteral("B_PerfilCliente"), QStringLiteral("&Perfil do Cliente"),
                                    QStringLiteral("Perfil do cliente"));
    B_SolicitarCredito = tb->addButton(QStringLiteral("B_SolicitarCredito"), QStringLiteral("Solicitar &Crédito"),
                                       QStringLiteral("Criar Solicitação de Crédito"));
    B_ConsultaAgendamentos = tb->addButton(QStringLiteral("B_ConsultaAgendamentos"), QStringLiteral("Consulta A&gendamentos"),
                                           QStringLiteral("Consulta Agendamentos Futuros"));
    // Each toolbar button gets 8 pixels beyond its size hint, so its caption is never squeezed.
    for (QToolButton* b : {B_IniciarAtendimento, B_RegistrarOcorrencia, B_NovoAgendamento, B_AgendaSemanal, B_PerfilCliente,
                           B_SolicitarCredito, B_ConsultaAgendamentos})
        b->setMinimumWidth(b->sizeHint().width() + kFolgaBotao);
    // The plain hints are saved before the " (disponível em breve)" suffix is added.
    // setJanelasCliente rebuilds the hints from these saved texts, so the suffix is never added
    // twice.
    m_hintIniciar = B_IniciarAtendimento->toolTip();
    m_hintRegistrar = B_RegistrarOcorrencia->toolTip();
    // Actions whose windows are not installed (or not built yet): present,
    // disabled, saying so.
    for (QToolButton* b : {B_IniciarAtendimento, B_RegistrarOcorrencia, B_PerfilCliente}) {
        // These buttons start disabled. CarregaClientes and setJanelasCliente enable them only
        // when the list has rows and the matching window is set in m_janelas.
        b->setEnabled(false);
        fw::setHint(b, b->toolTip() + QStringLiteral(" (disponível em breve)"));
    }
    // The credit button stays hidden and disabled until validaUsuarioCredito, called from
    // FormShow, decides its state from the database.
    B_SolicitarCredito->setVisible(false);
    B_SolicitarCredito->setEnabled(false);
    connect(B_IniciarAtendimento, &QToolButton::clicked, this, fw::guarded([this] { iniciarAtendimento(); }));
    connect(B_RegistrarOcorrencia, &QToolButton::clicked, this, fw::guarded([this] { registrarOcorrencia(); }));
    connect(B_NovoAgendamento, &QToolButton::clicked, this, fw::guarded([this] { worklist::novoAgendamento(conn(), *this); }));
    connect(B_AgendaSemanal, &QToolButton::clicked, this, fw::guarded([this] { worklist::agendaSemanal(conn(), *this); }));
    connect(B_ConsultaAgendamentos, &QToolButton::clicked, this, fw::guarded([this] { worklist::consultaAgendamentos(conn(), *this); }));
    connect(B_PerfilCliente, &QToolButton::clicked, this, fw::guarded([this] { worklist::perfilCliente(*this, m_janelas); }));
    connect(B_SolicitarCredito, &QToolButton::clicked, this, fw::guarded([this] { worklist::solicitarCredito(*this, m_janelas); }));

    // Both data sets must exist before buildClientesTab runs, because the grid is bound to
    // m_cdsTelemarketing there.
    m_cdsTelemarketing = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Telemarketing"));
    m_cdsEmpresa = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Empresa"));

    auto* lay = new QVBoxLayout(clientArea());
    lay->setContentsMargins(2, 2, 2, 2);
    pgcTelemarketing = new QTabWidget(clientArea());
    pgcTelemarketing->setObjectName(QStringLiteral("pgcTelemarketing"));
    auto* tabClientes = new QWidget;
    tabClientes->setObjectName(QStringLiteral("tabClientes"));
    auto* tabVendas = new QWidget;
    tabVendas->setObjectName(QStringLiteral("tabMinhasVendas"));
    // The tab order must match the Aba enum; isMinhasVendasAtiva and previewKeyPress compare
    // currentIndex() against it.
    pgcTelemarketing->addTab(tabClientes, QStringLiteral("&Clientes"));           // AbaClientes
    pgcTelemarketing->addTab(tabVendas, QStringLiteral("&Minhas Vendas"));        // AbaMinhasVendas
    lay->addWidget(pgcTelemarketing);
    buildClientesTab(tabClientes);
    buildMinhasVendasTab(tabVendas);
    // Activating "Minhas Vendas" tells its panel it is now showing. Today's sales count is
    // refreshed on every tab change.
    connect(pgcTelemarketing, &QTabWidget::currentChanged, this, fw::guarded([this](int aba) {
                if (aba == AbaMinhasVendas)
                    pnlMinhasVendas->ativada();
                AtualizaVendasHoje();
            }));

    // statusBoxChange restarts this timer. After 500 ms with no change, the list is filtered by
    // diaDoFiltro(): the chosen day, otherwise the last filter date, otherwise today.
    tmrFiltro = new fw::DebounceTimer(kPausaFiltroMs, [this] { AplicaFiltro(diaDoFiltro()); }, this);
    tmrFiltro->setObjectName(QStringLiteral("tmrFiltro"));
    // semanaClick clears m_weekButtonsArmed; this timer sets it again 800 ms after the last click
    // on "<<" or ">>".
    tmrSemana = new fw::DebounceTimer(kPausaSemanaMs, [this] { m_weekButtonsArmed = true; }, this);
    tmrSemana->setObjectName(QStringLiteral("tmrSemana"));

    // Creation: the scratch list of redeemed cuts starts empty for this session.
    db::LimpaClausulaIn(conn(), kChaveCortesResgatados);
    // These five boxes are the ones saved on close and restored in FormShow. The list can only be
    // built after buildClientesTab has created them.
    listaDeComponentesFiltro = {ckbAgendados, ckbAtrasados, ckbSemAgenda, ckbVendas, ckbSemVendas};
    setFormShow([this] { FormShow(); });
    resize(kTamanhoJanela);
    // Registers this window as the module's current one. current() relies on this registration,
    // and the destructor's leave() undoes it.
    db::CallContext::module().enter(this);
}

TF_Telemarketing::~TF_Telemarketing()
{
    // The grid's model stops referring to the data set before the window's owned members are
    // destroyed.
    if (m_model)
        m_model->setDataSet(nullptr);
    db::CallContext::module().leave(this);
}

TF_Telemarketing* TF_Telemarketing::current()
{
    return db::CallContext::module().current<TF_Telemarketing>();
}

// The connection is fetched from the CallContext module on every call rather than stored in the
// window.
db::Connection& TF_Telemarketing::conn() const
{
    return db::CallContext::module().connection();
}

// Lays out the customer tab from top to bottom: the company and status row; then the search
// choice, the planner or search panel, and the "HOJE" counters; then the list over the waiting
// label; and last the legend.
void TF_Telemarketing::buildClientesTab(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);

    // Company, whose customers, status boxes.
    auto* top = new QHBoxLayout;
    auto* lblEmpresa = new QLabel(QStringLiteral("Empresa"), page);
    // Item data holds the company code. openEmpresas fills the items in the same row order as
    // CDS_Empresa.
    cbEmpresa = new QComboBox(page);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    cbEmpresa->setMinimumWidth(kLarguraEmpresa);
    lblEmpresa->setBuddy(cbEmpresa);
    ckbMeusClientes = new QCheckBox(QStringLiteral("Meus Clientes"), page);
    ckbMeusClientes->setObjectName(QStringLiteral("ckbMeusClientes"));
    ckbTodos = new QCheckBox(QStringLiteral("Todos"), page);
    ckbTodos->setObjectName(QStringLiteral("ckbTodos"));
    top->addWidget(lblEmpresa);
    top->addWidget(cbEmpresa);
    top->addSpacing(12);
    top->addWidget(ckbMeusClientes);
    top->addWidget(ckbTodos);
    top->addSpacing(18);
    ckbAgendados = new QCheckBox(QStringLiteral("Agendados"), page);
    ckbAtrasados = new QCheckBox(QStringLiteral("Atrasados"), page);
    ckbSemAgenda = new QCheckBox(QStringLiteral("Sem Agenda"), page);
    ckbVendas = new QCheckBox(QStringLiteral("Vendas"), page);
    ckbSemVendas = new QCheckBox(QStringLiteral("Sem Vendas"), page);
    // The object names are the keys under which FilterFile saves the boxes, and FormShow finds a
    // box again by that name with findChild. Renaming a box loses its saved state.
    const QList<QPair<QCheckBox*, const char*>> boxes{{ckbAgendados, "ckbAgendados"}, {ckbAtrasados, "ckbAtrasados"},
                                                      {ckbSemAgenda, "ckbSemAgenda"}, {ckbVendas, "ckbVendas"},
                                                      {ckbSemVendas, "ckbSemVendas"}};
    for (int i = 0; i < boxes.size(); ++i) {
        boxes[i].first->setObjectName(QLatin1String(boxes[i].second));
        // All five boxes start checked. The toggled signal is connected only after setChecked, so
        // this first check runs no filter.
        boxes[i].first->setChecked(true);
        top->addWidget(boxes[i].first);
        // Any change of state counts (mouse, keyboard, the accessibility
        // bus's toggle); the window's own automatic checks are silent.
        connect(boxes[i].first, &QCheckBox::toggled, this, fw::guarded([this, i] { statusBoxChange(i); }));
    }
    top->addStretch();
    v->addLayout(top);
    connect(ckbMeusClientes, &QCheckBox::toggled, this, fw::guarded([this] { meusTodosClick(ckbMeusClientes); }));
    connect(ckbTodos, &QCheckBox::toggled, this, fw::guarded([this] { meusTodosClick(ckbTodos); }));
    // activated fires only on a choice by the user, not on setCurrentIndex in FormShow. The
    // customer list itself is not reloaded here; only the parameters, the sales count and the name
    // columns change.
    connect(cbEmpresa, QOverload<int>::of(&QComboBox::activated), this, fw::guarded([this] {
                CarregaParametrosCallcenter();
                AtualizaVendasHoje();
                ajustaColunasNome();
            }));

    // Search choice, planner or search panel, today's counters.
    auto* mid = new QHBoxLayout;
    auto* lblPesq = new QLabel(QStringLiteral("Pesquisar por"), page);
    cbPesquisarPor = new QComboBox(page);
    cbPesquisarPor->setObjectName(QStringLiteral("cbPesquisarPor"));
    // The combo's index is used both as an index into camposPesquisa() and as a PesquisarPor
    // value, so the items must stay in camposPesquisa order.
    for (const CampoPesquisa& c : camposPesquisa())
        cbPesquisarPor->addItem(QString::fromUtf8(c.texto));
    lblPesq->setBuddy(cbPesquisarPor);
    auto* pesqCol = new QVBoxLayout;
    pesqCol->addWidget(lblPesq);
    pesqCol->addWidget(cbPesquisarPor);
    pesqCol->addStretch();
    mid->addLayout(pesqCol);

    pnlPesquisa = new QWidget(page);
    pnlPesquisa->setObjectName(QStringLiteral("pnlPesquisa"));
    auto* ph = new QHBoxLayout(pnlPesquisa);
    edtPesquisa = new QLineEdit(pnlPesquisa);
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    edtPesquisa->setMinimumWidth(kLarguraPesquisa);
    btnLimparPesquisa = smallButton(pnlPesquisa, QStringLiteral("btnLimparPesquisa"), QStringLiteral("Limpar"), QStringLiteral("Limpar Pesquisa"));
    btnVoltar = smallButton(pnlPesquisa, QStringLiteral("btnVoltar"), QStringLiteral("Voltar"), QStringLiteral("Voltar para a agenda"));
    ph->addWidget(edtPesquisa);
    ph->addWidget(btnLimparPesquisa);
    ph->addWidget(btnVoltar);
    ph->addStretch();
    // The search panel and the planner share this space. pesquisarPorChange shows one and hides
    // the other; the planner is the one shown at start.
    pnlPesquisa->setVisible(false);
    mid->addWidget(pnlPesquisa, 1);

    pnlPlanner = new QWidget(page);
    pnlPlanner->setObjectName(QStringLiteral("pnlPlanner"));
    auto* pl = new QHBoxLayout(pnlPlanner);
    pl->setContentsMargins(0, 0, 0, 0);
    // The spacer's width is set in resizeEvent so that the day panels sit centred over the list.
    m_plannerSpacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    pl->addItem(m_plannerSpacer);
    btnSemanaAnterior = smallButton(pnlPlanner, QStringLiteral("btnSemanaAnterior"), QStringLiteral("<<"), QStringLiteral("Semana anterior"));
    btnProximaSemana = smallButton(pnlPlanner, QStringLiteral("btnProximaSemana"), QStringLiteral(">>"), QStringLiteral("Próxima semana"));
    btnSemanaAnterior->setFixedSize(kTamanhoBotaoSemana);
    btnProximaSemana->setFixedSize(kTamanhoBotaoSemana);
    pl->addWidget(btnSemanaAnterior);
    for (int k = 0; k < 7; ++k) {
        // Each panel's tag is k+1, and panel k's date comes from MontaSemana. SelecionaDia maps a
        // tag back to its date with panelDate(tag - 1).
        pnlDias[k] = new DayPanel(k + 1, QString::fromLatin1(kDayNames[k]), pnlPlanner);
        pl->addWidget(pnlDias[k]);
        connect(pnlDias[k], &DayPanel::clicked, this, fw::guarded([this](DayPanel* p) {
                    // The tag of the clicked panel is recorded before SelecionaDia filters the
                    // list by that panel's date.
                    V_SemanaSelecionada = p->tag();
                    SelecionaDia(p);
                }));
    }
    pl->addWidget(btnProximaSemana);
    pl->addStretch();
    mid->addWidget(pnlPlanner, 1);
    connect(btnSemanaAnterior, &QToolButton::clicked, this, fw::guarded([this] { semanaClick(false); }));
    connect(btnProximaSemana, &QToolButton::clicked, this, fw::guarded([this] { semanaClick(true); }));

    auto* hoje = new QGridLayout;
    auto* lblHoje = new QLabel(QStringLiteral("HOJE"), page);
    QFont bold = lblHoje->font();
    bold.setBold(true);
    lblHoje->setFont(bold);
    hoje->addWidget(lblHoje, 0, 0, 1, 2, Qt::AlignCenter);
    // The lambda captures page, hoje and bold by reference; it is only called within this
    // function, while they still exist.
    auto counter = [&](int row, const QString& caption, const QString& name) {
        auto* cap = new QLabel(caption, page);
        auto* val = new QLabel(QStringLiteral("0"), page);
        val->setObjectName(name);
        val->setFont(bold);
        val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        val->setMinimumWidth(kLarguraContador);
        hoje->addWidget(cap, row, 0);
        hoje->addWidget(val, row, 1);
        return val;
    };
    lblHojeAtrasados = counter(1, QStringLiteral("Atrasados"), QStringLiteral("lblHojeAtrasados"));
    lblHojeSemVendas = counter(2, QStringLiteral("Sem Vendas"), QStringLiteral("lblHojeSemVendas"));
    lblHojeAgendados = counter(3, QStringLiteral("Agendados"), QStringLiteral("lblHojeAgendados"));
    lblHojeFaltaAtender = counter(4, QStringLiteral("Falta Atender"), QStringLiteral("lblHojeFaltaAtender"));
    lblHojeVendas = counter(5, QStringLiteral("Vendas"), QStringLiteral("lblHojeVendas"));
    mid->addLayout(hoje);
    v->addLayout(mid);

    connect(cbPesquisarPor, QOverload<int>::of(&QComboBox::activated), this, fw::guarded([this] { pesquisarPorChange(); }));
    connect(edtPesquisa, &QLineEdit::textEdited, this, fw::guarded([this](const QString& t) { pesquisaChange(t); }));
    connect(btnLimparPesquisa, &QToolButton::clicked, this, fw::guarded([this] {
                edtPesquisa->clear();
                pesquisaChange(QString());
                MontaSemana(SemanaAtual);
                AtualizaSemana();
            }));
    connect(btnVoltar, &QToolButton::clicked, this, fw::guarded([this] {
                cbPesquisarPor->setCurrentIndex(int(PesquisarPor::Data));
                pesquisarPorChange();
            }));

    // The list, behind it the waiting panel.
    auto* stack = new QWidget(page);
    // The grid and the waiting label share one cell. CarregaClientes hides the grid during
    // loading, which uncovers the label.
    auto* sg = new QGridLayout(stack);
    sg->setContentsMargins(0, 0, 0, 0);
    pnlAguarde = new QLabel(QStringLiteral("Aguarde carregando dados..."), stack);
    pnlAguarde->setObjectName(QStringLiteral("pnlAguarde"));
    pnlAguarde->setAlignment(Qt::AlignCenter);
    m_grid = new fw::BandedGrid(stack);
    m_grid->setObjectName(QStringLiteral("cxGridTelemarketing"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(kAlturaLinha);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setGridStyle(fw::GridStyle::Default2());
    sg->addWidget(pnlAguarde, 0, 0);
    sg->addWidget(m_grid, 0, 0);
    v->addWidget(stack, 1);
    // A double-click goes through iniciarAtendimento, which does nothing while its toolbar button
    // is disabled.
    connect(m_grid, &QTableView::doubleClicked, this, fw::guarded([this] { iniciarAtendimento(); }));
    // The pop-up of the customer list, above the grid's export items.
    m_popup = new QMenu(m_grid);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_acaoIniciarPopup = m_popup->addAction(QStringLiteral("&Iniciar Atendimento"));
    m_acaoIniciarPopup->setObjectName(QStringLiteral("IniciarAtendimento1"));
    connect(m_acaoIniciarPopup, &QAction::triggered, this, fw::guarded([this] { iniciarAtendimento(); }));
    // Just before the menu shows, the pop-up item copies the enabled state of the toolbar button.
    m_grid->popup()->setMenuJanela(m_popup, [this] { m_acaoIniciarPopup->setEnabled(B_IniciarAtendimento->isEnabled()); });

    using fw::GridColumn;
    using fw::SummaryKind;
    // The bands must stay in Banda enum order: each column names its band by that index, and
    // AplicaFiltro shows or hides BandaAtendimento by it.
    const std::vector<fw::GridBand> bands{{QString()}, {QStringLiteral("Agendamento")}, {QStringLiteral("Atendimento")},
                                          {QString()}, {QStringLiteral("Última Compra")}, {QString()}};
    // "Agendamento" is 180 pixels wide, 280 with its "Agente" column.
    const std::vector<GridColumn> cols{
        {.fieldName = QStringLiteral("LEGENDA"), .caption = QStringLiteral(" "), .band = BandaLegenda, .width = 24},
        {.fieldName = QStringLiteral("DATA_AGENDA"), .caption = QStringLiteral("Data"), .band = BandaAgendamento, .width = 96},
        {.fieldName = QStringLiteral("HORA_AGENDA"), .caption = QStringLiteral("Hora"), .band = BandaAgendamento, .width = 84},
        {.fieldName = QStringLiteral("NOME_AGENTE_AGENDA"), .caption = QStringLiteral("Agente"), .band = BandaAgendamento, .width = 100, .visible = false},
        {.fieldName = QStringLiteral("HORA_ATENDIMENTO"), .caption = QStringLiteral("Hora"), .band = BandaAtendimento, .width = 90},
        {.fieldName = QStringLiteral("EM_ATENDIMENTO"), .caption = QStringLiteral("Em Atendimento"), .band = BandaAtendimento, .width = 200},
        {.fieldName = QStringLiteral("CODIGO_CLIENTE"), .caption = QStringLiteral("Cliente"), .band = BandaCliente, .width = 58},
        {.fieldName = QStringLiteral("NOME_FANTASIA"), .caption = QStringLiteral("Nome Fantasia"), .band = BandaCliente, .width = 220, .summary = SummaryKind::Count},
        {.fieldName = QStringLiteral("RAZAO_SOCIAL"), .caption = QStringLiteral("Razão Social"), .band = BandaCliente, .width = 220, .summary = SummaryKind::Count},
        {.fieldName = QStringLiteral("CGC"), .caption = QStringLiteral("CNPJ"), .band = BandaCliente, .width = 128},
        {.fieldName = QStringLiteral("TELEFONE"), .caption = QStringLiteral("Telefone"), .band = BandaCliente, .width = 104},
        {.fieldName = QStringLiteral("NOME_CONTATO"), .caption = QStringLiteral("Contato"), .band = BandaCliente, .width = 150},
        {.fieldName = QStringLiteral("LIMITE_CREDITO"), .caption = QStringLiteral("Limite Crédito"), .band = BandaCliente, .width = 96},
        {.fieldName = QStringLiteral("ULTIMA_COMPRA"), .caption = QStringLiteral("Data"), .band = BandaUltimaCompra, .width = 78},
        {.fieldName = QStringLiteral("DIAS_ULTIMA_COMPRA"), .caption = QStringLiteral("Dias"), .band = BandaUltimaCompra, .width = 44},
        {.fieldName = QStringLiteral("NOME_AGENTE_ULTIMA_COMPRA"), .caption = QStringLiteral("Agente"), .band = BandaUltimaCompra, .width = 130},
        {.fieldName = QStringLiteral("DESC_TIPO_CLIENTE"), .caption = QStringLiteral("Tipo Cliente"), .band = BandaRegiao, .width = 110},
        {.fieldName = QStringLiteral("DESC_REGIAO_VENDA"), .caption = QStringLiteral("Região Venda"), .band = BandaRegiao, .width = 120},
        {.fieldName = QStringLiteral("DESC_CIDADE"), .caption = QStringLiteral("Cidade"), .band = BandaRegiao, .width = 130},
        {.fieldName = QStringLiteral("TIPO"), .visible = false},
        {.fieldName = QStringLiteral("STATUS"), .visible = false},
        {.fieldName = QStringLiteral("DATA_AGENDA_FILTRO"), .visible = false},
    };
    // The last three columns are hidden; CarregaClientes also hides their fields again after each
    // load.
    m_grid->setColumns(bands, cols);
    m_grid->setFooterVisible(true);
    m_grid->setDataSet(m_cdsTelemarketing.get());
    m_model = m_grid->dataModel();
    // Rows are keyed by the customer code.
    m_model->setKeyFields(QStringLiteral("CODIGO_CLIENTE"));
    // The row's picture and text colour both follow its LEGENDA.
    db::ClientDataSet* cds = m_cdsTelemarketing.get();
    // LEGENDA is looked up on each paint. A list without that field shows no picture.
    m_grid->setPictureColumn(QStringLiteral("LEGENDA"), [cds](int row) {
        const int c = cds->fieldIndex(QStringLiteral("LEGENDA"));
        return c < 0 ? QIcon() : legendIcon(cds->text(row, c));
    });
    // The text colour is the "texto" colour of the row's legend entry; a list without LEGENDA
    // keeps the grid's default colours.
    m_grid->setCellColors([cds](int row, int) {
        const int l = cds->fieldIndex(QStringLiteral("LEGENDA"));
        fw::CellColors c;
        if (l >= 0)
            c.text = QColor::fromRgb(entradaLegenda(cds->text(row, l)).texto);
        return c;
    });

    // Legend panel.
    pnlLegenda = new QFrame(page);
    pnlLegenda->setObjectName(QStringLiteral("pnlLegenda"));
    auto* lg = new QHBoxLayout(pnlLegenda);
    lg->setContentsMargins(4, 2, 4, 2);
    auto* lblLeg = new QLabel(QStringLiteral("Legenda:"), pnlLegenda);
    lblLeg->setFont(bold);
    lg->addWidget(lblLeg);
    for (const EntradaLegenda* e : painelLegenda()) {
        // The captions of one entry side by side, a gap before the next.
        const QString colour = QColor::fromRgb(e->texto).name();
        // An entry's captions end at the end of its array or at the first null pointer, whichever
        // comes first.
        for (std::size_t k = 0; k < e->legendas.size() && e->legendas[k]; ++k) {
            auto* l = new QLabel(QString::fromUtf8(e->legendas[k]), pnlLegenda);
            l->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(colour));
            lg->addWidget(l);
            // Only the last caption of an entry is followed by the 14-pixel gap; captions within
            // an entry have no gap. For example, an entry with two captions gets gaps of 0 and 14.
            const bool ultima = k + 1 == e->legendas.size() || !e->legendas[k + 1];
            lg->addSpacing(ultima ? kEspacoLegenda : 0);
        }
    }
    lg->addStretch();
    v->addWidget(pnlLegenda);
}

void TF_Telemarketing::buildMinhasVendasTab(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    // The panel receives a reference to this window.
    pnlMinhasVendas = new worklist::PainelMinhasVendas(*this, page);
    pnlMinhasVendas->setObjectName(QStringLiteral("pnlMinhasVendas"));
    v->addWidget(pnlMinhasVendas);
}

bool TF_Telemarketing::isMinhasVendasAtiva() const
{
    return pgcTelemarketing->currentIndex() == AbaMinhasVendas;
}

void TF_Telemarketing::setJanelasVendas(worklist::JanelasVendas janelas)
{
    pnlMinhasVendas->setJanelas(std::move(janelas));
}

// With no item selected, currentData() is invalid and toInt() gives 0.
int TF_Telemarketing::empresaSelecionada() const
{
    return cbEmpresa->currentData().toInt();
}

void TF_Telemarketing::openEmpresas()
{
    // The companies are copied into CDS_Empresa, and the combo is filled in that data set's row
    // order. tipoNomeCliente and descNomeCliente rely on combo index equalling data set row.
    db::Query q(conn(), qEmpresa().sql);
    q.open();
    m_cdsEmpresa->close();
    m_cdsEmpresa->openFromResult(*q.result());
    cbEmpresa->clear();
    const int code = m_cdsEmpresa->fieldIndex(QStringLiteral("CODIGO_EMPRESA"));
    const int name = m_cdsEmpresa->fieldIndex(QStringLiteral("Razão Social"));
    for (int r = 0; r < m_cdsEmpresa->recordCount(); ++r)
        cbEmpresa->addItem(m_cdsEmpresa->text(r, name), int(m_cdsEmpresa->value(r, code).value<db::Decimal>().toInt64Truncated()));
}

// Row 0, column 0 equal to 1 shows the credit button, and column 1 equal to 1 also enables it. An
// empty result hides the button.
void TF_Telemarketing::validaUsuarioCredito()
{
    db::Query q(conn(), qValidaUsuario().sql);
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), db::EmpresaAtual(conn()));
    q.open();
    const bool ativa = q.rowCount() && q.value(0, 0).toInt() == 1;
    B_SolicitarCredito->setVisible(ativa);
    B_SolicitarCredito->setEnabled(ativa && q.value(0, 1).toInt() == 1);
}

// Runs once per showing. closeEvent clears m_shownOnce, so the window initialises again when it is
// shown after being closed.
void TF_Telemarketing::FormShow()
{
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    validaUsuarioCredito();
    // "Today" is the server's date, not the local clock's. Past days, the counters and the filters
    // all use this value.
    dataAtual = db::DataHoraServidor(conn()).date();
    diaSemanaAtual = diaSemana(dataAtual);
    // The default scope is Meus Clientes. Setting it without events keeps the list from loading
    // before the company and parameters are known.
    MarcaCheckBoxSemEvento(true, ckbMeusClientes);
    MarcaCheckBoxSemEvento(false, ckbTodos);
    pgcTelemarketing->setCurrentIndex(AbaClientes);
    openEmpresas();
    const int empresa = db::EmpresaAtual(conn());
    // When the session company is not in the list, findData gives -1 and the first company is
    // chosen instead.
    cbEmpresa->setCurrentIndex(std::max(0, cbEmpresa->findData(empresa)));
    pnlMinhasVendas->inicia(dataAtual, empresa);
    cbPesquisarPor->setCurrentIndex(int(PesquisarPor::Data));
    CarregaParametrosCallcenter();
    setWindowState(windowState() | Qt::WindowMaximized);
    // Restores the saved state of each of the five status boxes by object name, without firing
    // their toggled handlers.
    db::FilterFile().restore(QString::fromLatin1(metaObject()->className()),
                             [this] {
                                 QStringList n;
                                 for (QCheckBox* c : listaDeComponentesFiltro) n << c->objectName();
                                 return n;
                             }(),
                             [this](const QString& name, bool on) { MarcaCheckBoxSemEvento(on, findChild<QCheckBox*>(name)); });
    // The order matters: MontaSemana selects today's panel, CarregaClientes loads the list, and
    // AtualizaSemana then counts the loaded rows per day and filters the list.
    ajustaColunasNome();
    MontaSemana(SemanaAtual);
    CarregaClientes();
    AtualizaSemana();
    AtualizaVendasHoje();
    V_SemanaSelecionada = diaSemanaAtual;
}

// Closes both data sets, then saves the five box states. An exception or a failed save shows a
// single error message. The return value is true either way.
bool TF_Telemarketing::FormCloseQuery()
{
    try {
        m_cdsTelemarketing->close();
        m_cdsEmpresa->close();
        QList<db::FilterFile::State> states;
        for (QCheckBox* c : listaDeComponentesFiltro)
            states.append({c->objectName(), c->isChecked()});
        if (!db::FilterFile().save(QString::fromLatin1(metaObject()->className()), states))
            throw std::runtime_error("filter file not written");
    } catch (...) {
        fw::Dialogs::error(QStringLiteral("Erro"), QStringLiteral("Erro ao gravar os filtros padrões do Telemarketing"));
    }
    return true; // the window closes in every case
}

// The save runs only if FormShow ran for this showing. Clearing the flag makes the next showing
// load everything again.
void TF_Telemarketing::closeEvent(QCloseEvent* event)
{
    if (m_shownOnce)
        FormCloseQuery();
    m_shownOnce = false;
    TCF_Single_Form7::closeEvent(event);
}

void TF_Telemarketing::CarregaParametrosCallcenter()
{
    m_qParametroCRM = std::make_unique<db::Query>(conn(), qParametroCRM().sql);
    m_qParametroEmpresa = empresaSelecionada();
    m_qParametroCRM->setParam(QStringLiteral("p_codigo_empresa"), m_qParametroEmpresa);
    m_qParametroCRM->open();
    const QVariant todos = m_qParametroCRM->value(0, QStringLiteral("VISUALIZAR_TODOS_CLIENTES"));
    if (m_qParametroCRM->rowCount() && todos.isValid() && todos.toInt() != 0) {
        ckbTodos->setVisible(true);
        ckbMeusClientes->setEnabled(true);
    } else {
        ckbTodos->setChecked(false); // its change handling runs when it was checked
        ckbTodos->setVisible(false);
        ckbMeusClientes->setEnabled(false);
    }
}

// Loads the parameters on first use. When the company has no parameter row, "T" is returned.
QString TF_Telemarketing::ParametroCallcenterTipoVisualizacao()
{
    if (!m_qParametroCRM)
        CarregaParametrosCallcenter();
    return m_qParametroCRM->rowCount() ? m_qParametroCRM->value(0, QStringLiteral("TIPO_VISUALIZACAO")).toString()
                                       : QStringLiteral("T");
}

// Loads the parameters on first use and reads the value from their first row.
int TF_Telemarketing::F_Busca_Ocorrencia_Cancelamento()
{
    if (!m_qParametroCRM)
        CarregaParametrosCallcenter();
    return m_qParametroCRM->value(0, QStringLiteral("ID_TIPO_OCORRENCIACANCELAMENTO")).toInt();
}

int TF_Telemarketing::permiteFinalizarVendaSemFecharPedido()
{
    if (!m_qParametroCRM)
        CarregaParametrosCallcenter();
    return m_qParametroCRM->value(0, QStringLiteral("PERMITIR_SALVAR_PED_SEM_FECHAR")).toInt();
}

// A panel with no valid date stands for today.
QDate TF_Telemarketing::panelDate(int k) const
{
    const QDate d = pnlDias[k]->date();
    return d.isValid() ? d : dataAtual;
}

// Reloads the whole list for the chosen scope and for the week that starts at the Monday panel's
// date. It then re-enables the actions, recounts the days and refilters.
void TF_Telemarketing::CarregaClientes()
{
    V_DataInicioSemana = panelDate(1); // Monday
    m_cdsTelemarketing->close();
    const int meus = ckbMeusClientes->isChecked() ? 1 : 0;
    const StatementDef lista = qTelemarketing();
    db::Query q(conn(), lista.sql);
    q.setParam(QStringLiteral("MEUS_CLIENTES"), meus);
    q.setParam(QStringLiteral("P_TIPO_VISUALIZACAO"), ParametroCallcenterTipoVisualizacao());
    q.setParam(QStringLiteral("P_DATA_INICIO_SEMANA"), V_DataInicioSemana);
    // The query blocks the event loop, so the waiting label is repainted at once instead of
    // waiting for the next paint event.
    m_grid->setVisible(false);
    pnlAguarde->repaint();
    B_IniciarAtendimento->setEnabled(false);
    B_RegistrarOcorrencia->setEnabled(false);
    {
        fw::BusyCursor busy;
        q.open();
        m_model->reloadKeepingCurrent([&] { m_cdsTelemarketing->openFromResult(*q.result()); });
    }
    // Records which scope the list was loaded with. meusTodosClick compares against this value to
    // decide whether a reload is needed.
    m_lastMeusClientes = meus;
    for (const FieldFormat& f : lista.formats)
        if (db::Field* field = m_cdsTelemarketing->findField(f.field))
            field->setDisplayFormat(f.format);
    for (const char* hidden : {"TIPO", "STATUS", "DATA_AGENDA_FILTRO"})
        if (db::Field* f = m_cdsTelemarketing->findField(QString::fromLatin1(hidden)))
            f->setVisible(false);
    m_grid->setVisible(true);
    // The data set filter is lifted here; AtualizaSemana at the end of this method puts it back
    // for the chosen day.
    m_cdsTelemarketing->setFiltered(false);
    // The actions follow the list once their windows exist; until then
    // they stay disabled with their hint.
    const bool temLinhas = m_cdsTelemarketing->recordCount() > 0;
    // An action is enabled only when the list has rows and its window was set in m_janelas.
    B_IniciarAtendimento->setEnabled(temLinhas && bool(m_janelas.atender));
    B_RegistrarOcorrencia->setEnabled(temLinhas && bool(m_janelas.registrarOcorrencia));
    B_PerfilCliente->setEnabled(temLinhas && bool(m_janelas.perfilCliente));
    ajustaColunaAgente();
    // In Meus Clientes mode, any grid-side search filter is cleared.
    if (ckbMeusClientes->isChecked())
        LocalizaRegistro({}, false, {});
    ajustaColunasNome();
    AtualizaSemana();
    AtualizaVendasHoje();
}

void TF_Telemarketing::ajustaColunaAgente()
{
    // "Agendamento" is 280 pixels wide with its "Agente" column, 180 without.
    m_grid->setColumnVisible(QStringLiteral("NOME_AGENTE_AGENDA"), ckbTodos->isChecked());
}

// Reads CDS_Empresa at the row equal to the combo index. It returns an empty text when no company
// is chosen or the field is missing.
QString TF_Telemarketing::tipoNomeCliente() const
{
    const int r = cbEmpresa->currentIndex();
    const int t = m_cdsEmpresa->fieldIndex(QStringLiteral("TIPO_NOME_CLIENTE"));
    return r >= 0 && t >= 0 && r < m_cdsEmpresa->recordCount() ? m_cdsEmpresa->text(r, t) : QString();
}

bool TF_Telemarketing::colunaNomeFantasiaEscolhida() const
{
    return colunaNomeFantasia(cbPesquisarPor->currentText(), tipoNomeCliente());
}

// Exactly one of the two name columns is visible at any time.
void TF_Telemarketing::ajustaColunasNome()
{
    const bool fantasia = colunaNomeFantasiaEscolhida();
    m_grid->setColumnVisible(QStringLiteral("NOME_FANTASIA"), fantasia);
    m_grid->setColumnVisible(QStringLiteral("RAZAO_SOCIAL"), !fantasia);
}

// The shown dates are passed so that the next or previous week is computed from the displayed
// week, not from today.
void TF_Telemarketing::MontaSemana(int modo)
{
    std::array<QDate, 7> shown;
    for (int k = 0; k < 7; ++k)
        shown[k] = panelDate(k);
    const auto week = montaSemana(modo, dataAtual, shown);
    for (int k = 0; k < 7; ++k)
        pnlDias[k]->setDate(week[k]);
    // The current week reselects today's panel and disables "<<": the planner never goes before
    // the current week.
    if (modo == SemanaAtual) {
        SelecionaDia(pnlDias[diaSemanaAtual - 1]);
        btnSemanaAnterior->setEnabled(false);
    } else if (modo == ProximaSemana) {
        btnSemanaAnterior->setEnabled(true);
        deselecionaDia();
        AplicaFiltro(kDataSemanaNova);
    } else {
        // Going back lands either on an earlier future week, which behaves like ">>", or on the
        // current week, which behaves like SemanaAtual.
        if (!isCurrentWeek(week, dataAtual)) {
            deselecionaDia();
            AplicaFiltro(kDataSemanaNova);
            btnSemanaAnterior->setEnabled(true);
        } else {
            btnSemanaAnterior->setEnabled(false);
            SelecionaDia(pnlDias[diaSemanaAtual - 1]);
        }
    }
}

// A day before today, or a panel without a date, is shown disabled and cannot be chosen.
void TF_Telemarketing::paintDay(DayPanel* p, int n)
{
    p->paintCount(n);
    p->setEnabled(p->date().isValid() && p->date() >= dataAtual);
}

void TF_Telemarketing::setCounters(int row, bool meus)
{
    db::ClientDataSet& c = *m_cdsTelemarketing;
    auto val = [&](const char* mine, const char* all) {
        const int f = c.fieldIndex(QString::fromLatin1(meus ? mine : all));
        return f < 0 ? QStringLiteral("0") : c.text(row, f);
    };
    lblHojeAtrasados->setText(val("QTDE_ATRASADOS_DATA", "T_QTDE_ATRASADOS_DATA"));
    lblHojeAgendados->setText(val("QTDE_AGENDAMENTO_DATA", "T_QTDE_AGENDAMENTO_DATA"));
    lblHojeSemVendas->setText(val("QTDE_NEGATIVADOS_DATA", "T_QTDE_NEGATIVADOS_DATA"));
    lblHojeFaltaAtender->setText(val("FALTA_ATENDER", "T_FALTA_ATENDER"));
}

// Counts the whole list for each shown day and for today, then refilters for today's panel or
// clears the day when another week is shown.
void TF_Telemarketing::AtualizaSemana()
{
    db::ClientDataSet& c = *m_cdsTelemarketing;
    // The days and today's counters count the whole list: the search's
    // grid-side filter is lifted while counting and put back afterwards.
    const Localizacao pesquisa = m_localizacao;
    if (c.isActive())
        LocalizaRegistro({}, false, {});
    c.setFiltered(false);
    const bool meus = ckbMeusClientes->isChecked();
    if (!c.isActive() || c.recordCount() == 0) {
        for (QLabel* l : {lblHojeAtrasados, lblHojeSemVendas, lblHojeAgendados, lblHojeFaltaAtender})
            l->setText(QStringLiteral("0"));
        for (DayPanel* p : pnlDias)
            paintDay(p, 0);
    } else {
        // First row of each filter date, in one pass.
        const int fData = c.fieldIndex(QStringLiteral("DATA_AGENDA_FILTRO"));
        const int fQtde = c.fieldIndex(QString::fromLatin1(meus ? "QTDE_AGENDAMENTO_DATA" : "T_QTDE_AGENDAMENTO_DATA"));
        // Counts are read from the first row of each filter date. For example, rows dated Mon,
        // Mon, Tue give {Mon: 0, Tue: 2}, and row 2 supplies Tuesday's count.
        QHash<QDate, int> firstRow;
        for (int r = 0; r < c.recordCount(); ++r) {
            const QDate d = c.value(r, fData).toDate();
            if (!firstRow.contains(d))
                firstRow.insert(d, r);
        }
        bool todayShown = false;
        for (int k = 0; k < 7; ++k) {
            const QDate d = panelDate(k);
            const auto it = firstRow.constFind(d);
            if (it != firstRow.constEnd()) {
                paintDay(pnlDias[k], c.value(*it, fQtde).toInt());
                if (d == dataAtual) {
                    setCounters(*it, meus);
                    todayShown = true;
                }
            } else {
                paintDay(pnlDias[k], 0);
            }
        }
        // When today is not among the shown days, the counters still come from today's first row
        // if the list has one.
        if (!todayShown) {
            const auto it = firstRow.constFind(dataAtual);
            if (it != firstRow.constEnd())
                setCounters(*it, meus);
        }
    }
    // The saved search is reapplied, so the grid-side filter returns as it was.
    if (c.isActive())
        LocalizaRegistro(pesquisa.coluna, pesquisa.like, pesquisa.valor);
    std::array<QDate, 7> week;
    for (int k = 0; k < 7; ++k)
        week[k] = panelDate(k);
    // For another week no day is chosen and the 1900-01-01 filter shows nothing. The current week
    // chooses today's panel and filters on today.
    if (!isCurrentWeek(week, dataAtual)) {
        deselecionaDia(); // no rows shown, so no day chosen
        AplicaFiltro(kDataForaDaSemana);
    } else {
        SelecionaDia(pnlDias[diaSemanaAtual - 1]);
        AplicaFiltro(dataAtual);
    }
}

void TF_Telemarketing::deselecionaDia()
{
    // Another week shows no rows until a day is chosen, and every one of its
    // days can be chosen, the one of today's weekday too.
    if (btnSemanaSelecionado)
        btnSemanaSelecionado->setSelected(false);
    btnSemanaSelecionado = nullptr;
}

// kDataSemanaNova and kDataForaDaSemana are valid dates, so an unchosen other week keeps filtering
// on them and shows no rows.
QDate TF_Telemarketing::diaDoFiltro() const
{
    if (btnSemanaSelecionado)
        return btnSemanaSelecionado->date();
    return m_dataFiltro.isValid() ? m_dataFiltro : dataAtual;
}

// Choosing the already selected panel only resets its look and does not refilter. Any other panel
// takes the selection, and the list is filtered on that panel's date.
void TF_Telemarketing::SelecionaDia(DayPanel* painel)
{
    if (btnSemanaSelecionado && btnSemanaSelecionado == painel) {
        painel->resetLook();
        return;
    }
    if (btnSemanaSelecionado)
        btnSemanaSelecionado->setSelected(false);
    btnSemanaSelecionado = painel;
    painel->setSelected(true);
    AplicaFiltro(panelDate(painel->tag() - 1));
}

// The flags are in the same order as the check boxes are laid out.
StatusBoxes TF_Telemarketing::statusBoxes() const
{
    return {ckbAgendados->isChecked(), ckbAtrasados->isChecked(), ckbSemAgenda->isChecked(), ckbVendas->isChecked(),
            ckbSemVendas->isChecked()};
}

// The date is remembered even while the data set is closed, and diaDoFiltro falls back to it. The
// Atendimento band shows only while a search text is present or the filter is on today, so the
// 1800 and 1900 sentinel dates hide it.
void TF_Telemarketing::AplicaFiltro(const QDate& data)
{
    m_dataFiltro = data;
    if (m_cdsTelemarketing->isActive()) {
        m_cdsTelemarketing->setFilter(filterText(statusBoxes(), edtPesquisa->text(), data));
        m_cdsTelemarketing->setFiltered(true);
    }
    const bool atendimento = !edtPesquisa->text().trimmed().isEmpty() || data == dataAtual;
    m_grid->setBandVisible(BandaAtendimento, atendimento);
}

// Only Agendados, Atrasados and Sem Agenda (indexes 0 to 2) go through boxToRecheck; that box is
// rechecked silently. Every change, including one that triggers a recheck, restarts the 500 ms
// filter pause.
void TF_Telemarketing::statusBoxChange(int which)
{
    QCheckBox* three[3] = {ckbAgendados, ckbAtrasados, ckbSemAgenda};
    if (which < 3) {
        const int re = boxToRecheck(statusBoxes(), which);
        if (re >= 0)
            MarcaCheckBoxSemEvento(true, three[re]);
    }
    tmrFiltro->start();
}

void TF_Telemarketing::meusTodosClick(QCheckBox* sender)
{
    QCheckBox* other = sender == ckbMeusClientes ? ckbTodos : ckbMeusClientes;
    MarcaCheckBoxSemEvento(!sender->isChecked(), other);
    ajustaColunaAgente();
    if (ckbMeusClientes->isChecked())
        LocalizaRegistro({}, false, {});
    const bool reload = (ckbTodos->isChecked() && m_lastMeusClientes == 1)
                        || (ckbMeusClientes->isChecked() && m_lastMeusClientes == 0);
    if (reload && m_cdsTelemarketing->isActive())
        CarregaClientes();
    AtualizaSemana();
}

// A click acts only while the flag is armed and its button is enabled. Every click, acted on or
// not, disarms the flag and restarts the 800 ms timer, so further clicks are ignored until the
// buttons have been left alone for 800 ms.
void TF_Telemarketing::semanaClick(bool proxima)
{
    QToolButton* b = proxima ? btnProximaSemana : btnSemanaAnterior;
    const bool acts = m_weekButtonsArmed && b->isEnabled();
    m_weekButtonsArmed = false;
    tmrSemana->start(); // every click re-arms 800 ms later
    if (!acts)
        return;
    // Going back resets the recorded weekday to today's.
    if (!proxima)
        V_SemanaSelecionada = diaSemanaAtual;
    MontaSemana(proxima ? ProximaSemana : SemanaAnterior);
    CarregaClientes();
    AtualizaSemana();
}

void TF_Telemarketing::limpaPesquisa()
{
    // A cleared box is a cleared search, as when the text is deleted.
    const bool tinhaTexto = !edtPesquisa->text().isEmpty();
    edtPesquisa->clear();
    LocalizaRegistro({}, false, {});
    // Refiltering on today happens only when there was text to clear.
    if (tinhaTexto)
        AplicaFiltro(dataAtual);
}

// "Data" brings back the planner on today's week and filter. Any other choice shows the search
// line and gives it focus. Either way the search is cleared first and the name columns are
// adjusted.
void TF_Telemarketing::pesquisarPorChange()
{
    const auto item = PesquisarPor(cbPesquisarPor->currentIndex());
    limpaPesquisa(); // before the planner counts the list
    if (item == PesquisarPor::Data) {
        pnlPlanner->setVisible(true);
        pnlPesquisa->setVisible(false);
        MontaSemana(SemanaAtual);
        AtualizaSemana();
        AplicaFiltro(dataAtual);
    } else {
        pnlPlanner->setVisible(false);
        pnlPesquisa->setVisible(true);
        edtPesquisa->setFocus();
    }
    ajustaColunasNome();
}

void TF_Telemarketing::pesquisaChange(const QString& text)
{
    // A text of at most one character, including an empty one, refilters the data set on today.
    // Longer texts only update the grid-side filter below.
    if (text.size() <= 1)
        AplicaFiltro(dataAtual);
    const int item = cbPesquisarPor->currentIndex();
    if (item < 0 || item >= int(camposPesquisa().size()))
        return;
    const CampoPesquisa& campo = camposPesquisa()[std::size_t(item)];
    // An entry with no column has nothing to search.
    if (!campo.coluna) // "Data" searches nothing
        return;
    LocalizaRegistro(QLatin1String(campo.coluna), campo.contem, text);
}

// An empty column, a column not in the list, an empty value or the value "0" clears the grid
// filter. Otherwise the grid matches the trimmed value by Contains or Equal, while m_localizacao
// keeps the value as typed so AtualizaSemana can reapply it.
void TF_Telemarketing::LocalizaRegistro(const QString& coluna, bool like, const QString& valor)
{
    const QString v = valor.trimmed();
    const bool temColuna = !coluna.isEmpty() && m_cdsTelemarketing->fieldIndex(coluna) >= 0;
    if (!temColuna || v.isEmpty() || v == QLatin1String("0")) {
        m_localizacao = {};
        if (m_grid->hasGridFilter())
            m_grid->clearGridFilter();
        return;
    }
    m_localizacao = {coluna, like, valor};
    m_grid->setFieldFilter(coluna, like ? fw::BandedGrid::FieldMatch::Contains : fw::BandedGrid::FieldMatch::Equal, v);
}

// Shows today's sales count for the selected company, or "0" when the query returns no row.
void TF_Telemarketing::AtualizaVendasHoje()
{
    // The same status rule as the "Minhas Vendas" list.
    db::Query q(conn(), qCardHoje().sql);
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), empresaSelecionada());
    q.open();
    lblHojeVendas->setText(q.rowCount() ? q.value(0, 0).toString() : QStringLiteral("0"));
}

// The hints and enabled states follow which windows are set. Buttons stay disabled while the list
// is closed or empty.
void TF_Telemarketing::setJanelasCliente(worklist::JanelasCliente janelas)
{
    m_janelas = std::move(janelas);
    fw::setHint(B_IniciarAtendimento,
                m_janelas.atender ? m_hintIniciar : m_hintIniciar + QStringLiteral(" (disponível em breve)"));
    fw::setHint(B_RegistrarOcorrencia,
                m_janelas.registrarOcorrencia ? m_hintRegistrar : m_hintRegistrar + QStringLiteral(" (disponível em breve)"));
    const bool temLinhas = m_cdsTelemarketing->isActive() && m_cdsTelemarketing->recordCount() > 0;
    B_IniciarAtendimento->setEnabled(temLinhas && bool(m_janelas.atender));
    B_RegistrarOcorrencia->setEnabled(temLinhas && bool(m_janelas.registrarOcorrencia));
    // The profile hint loses its suffix only when its window is set; otherwise it keeps the text
    // set in the constructor.
    if (m_janelas.perfilCliente)
        fw::setHint(B_PerfilCliente, QStringLiteral("Perfil do cliente"));
    B_PerfilCliente->setEnabled(temLinhas && bool(m_janelas.perfilCliente));
}

QString TF_Telemarketing::descNomeCliente() const
{
    const int r = cbEmpresa->currentIndex();
    const int t = m_cdsEmpresa->fieldIndex(QStringLiteral("DESC_NOME_CLIENTE"));
    return r >= 0 && t >= 0 && r < m_cdsEmpresa->recordCount() ? m_cdsEmpresa->text(r, t) : QString();
}

// Nothing happens while the button is disabled or no row is current. This also covers
// double-clicks, the pop-up menu and Enter.
void TF_Telemarketing::iniciarAtendimento()
{
    if (!B_IniciarAtendimento->isEnabled() || m_cdsTelemarketing->currentRow() < 0)
        return;
    worklist::iniciarAtendimento(conn(), *this, m_janelas);
}

void TF_Telemarketing::registrarOcorrencia()
{
    if (!B_RegistrarOcorrencia->isEnabled() || m_cdsTelemarketing->currentRow() < 0)
        return;
    worklist::registrarOcorrencia(conn(), *this, m_janelas);
}

// On the customer tab, Tab switches focus between the search and the list, Enter starts an
// attendance, and Escape selects the search text. Other tabs and other keys go to the base form.
bool TF_Telemarketing::previewKeyPress(QKeyEvent* event)
{
    if (pgcTelemarketing->currentIndex() == AbaClientes) {
        switch (event->key()) {
        case Qt::Key_Tab:
            if (focusWidget() == edtPesquisa)
                m_grid->setFocus();
            else
                edtPesquisa->setFocus();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter in the search line does nothing unless exactly one row is left; with that
            // single row, or from anywhere else, it starts the attendance.
            if (focusWidget() == edtPesquisa && m_cdsTelemarketing->recordCount() != 1)
                return true;
            fw::guardEvent([this] { iniciarAtendimento(); });
            return true;
        case Qt::Key_Escape:
            edtPesquisa->setFocus();
            edtPesquisa->selectAll();
            return true;
        default: break;
        }
    }
    // Keys not handled above, and any key on the "Minhas Vendas" tab, keep the base form's
    // handling.
    return TCF_Single_Form7::previewKeyPress(event);
}

void TF_Telemarketing::resizeEvent(QResizeEvent* event)
{
    TCF_Single_Form7::resizeEvent(event);
    // Skipped until the planner spacer and the waiting label both exist.
    if (m_plannerSpacer && pnlAguarde) {
        // The waiting label spans the list's width. For example, a width of 1266 gives (1266 -
        // 866) / 2 = 200 pixels; any width under 866 gives 0.
        m_plannerSpacer->changeSize(std::max(0, (pnlAguarde->width() - kLarguraPlanner) / 2), 0, QSizePolicy::Fixed,
                                    QSizePolicy::Minimum);
        if (pnlPlanner->layout())
            pnlPlanner->layout()->invalidate();
    }
}
