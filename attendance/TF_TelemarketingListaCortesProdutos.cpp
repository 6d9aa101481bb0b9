/*
 * Builds and runs the modal cuts list for the call's customer: two read-only grids, one of pending
 * cuts and one of discarded cuts, each fed by its own query, provider and client data set opened
 * with CODIGO_CLIENTE. Discarding and recovering go through sales::CortesProdutos, which reports
 * back through warning and Yes/No dialogs. abreListaCortes packs the call window's price list, the
 * order's payment condition and its item entry into a PedidoDaChamada before showing the window.
 * The agent ticks FLAG on pending rows by click, Space or the selection buttons, then discards or
 * recovers the ticked rows; a discard or recovery that stores rows reloads both lists and the
 * button states.
 */
#include "attendance/TF_TelemarketingListaCortesProdutos.h"

#include "attendance/TF_TelemarketingAtendimento.h"
#include "db/ClientDataSet.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/ControlHelpers.h"
#include "framework/Dialogs.h"
#include "framework/GridStyles.h"
#include "sales/CortesProdutos.h"
#include "sales/TDMTelemarketing.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using sales::CortesProdutos;

namespace {

// Title of the warning boxes shown through the rules' aviso effect.
const QString kAviso = QStringLiteral(".:Aviso:.");

// The flag column's check box, drawn by the style.
QIcon caixa(bool marcada)
{
    // A 16×16 transparent pixmap painted with the current style's check box indicator, always
    // enabled, On or Off from `marcada`, so the flag column looks like the platform's own check
    // box.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOptionButton o;
    o.rect = QRect(0, 0, 16, 16);
    o.state = QStyle::State_Enabled | (marcada ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p);
    return QIcon(pm);
}

// Setup shared by both tabs: whole-row single selection and no in-place editing, so FLAG, the only
// value the agent changes, changes through alternaMarca and never by typing.
fw::BandedGrid* novaGrade(QWidget* parent, const char* nome)
{
    auto* g = new fw::BandedGrid(parent);
    g->setObjectName(QLatin1String(nome));
    g->setGridStyle(fw::GridStyle::Default2());
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(20);
    return g;
}

// Runs after every open: applies each display format the statement lists, skipping fields the
// result lacks, then makes every field read-only; abreListas makes FLAG writable again afterwards.
void aplicaFormatos(db::ClientDataSet& ds, const sales::StatementDef& s)
{
    for (const sales::FieldFormat& f : s.formats)
        if (db::Field* c = ds.findField(f.field))
            c->setDisplayFormat(f.format);
    for (int i = 0; i < ds.fieldCount(); ++i)
        ds.field(i).setReadOnly(true);
}

} // namespace

namespace attendance {

// The payment condition is read only when the order data set is open and has a row; otherwise it
// stays 0.
void abreListaCortes(TF_TelemarketingAtendimento& janela)
{
    sales::TDMTelemarketing& dm = janela.dm();
    PedidoDaChamada p;
    p.lista = &dm.cds(u"ConsultaPrecos");
    const db::ClientDataSet& pedido = dm.CDS_Pedido();
    if (pedido.isActive() && !pedido.isEmpty())
        p.condicao = pedido.fieldByName(u"SEQUENCIAL_CONDICAO_PAGAMENTO").asInteger();
    // A refused save aborts silently, so the recovery stops at that row.
    p.insere = [&janela](db::ClientDataSet&) {
        if (!janela.gravaItemDaLista())
            fw::abortSilently(); // the call window said why
    };
    // After a recovery the call window takes up the stored items and filters its products again.
    p.itensGravados = [&janela] {
        janela.itensGravados();
        janela.filtraProdutos();
    };
    // The window lives on the stack, with the call window as its parent; showModal blocks until it
    // closes, so the lambdas' reference to `janela` stays valid for the whole use.
    TF_TelemarketingListaCortesProdutos w(janela.connection(), janela.contexto().codigoCliente, p, &janela);
    w.showModal();
}

} // namespace attendance

// Builds the rules, the tool bar buttons, both data set chains and both tabs; nothing is read from
// the database until FormShow.
TF_TelemarketingListaCortesProdutos::TF_TelemarketingListaCortesProdutos(db::Connection& conn, double codigoCliente,
                                                                         attendance::PedidoDaChamada pedido,
                                                                         QWidget* parent)
    : TCF_Single_Form7(parent), m_conn(conn), m_cliente(codigoCliente), m_pedido(std::move(pedido))
{
    setObjectName(QStringLiteral("F_TelemarketingListaCortesProdutos"));
    setWindowTitle(QStringLiteral("Lista de Cortes de Produtos"));
    resize(1120, 440);

    // The rules report through these effects: aviso shows a warning with OK, and pergunta returns
    // true only for Yes.
    CortesProdutos::Efeitos ef;
    ef.aviso = [](const QString& t) { fw::Dialogs::warning(kAviso, t, QMessageBox::Ok); };
    ef.pergunta = [](const QString& t) {
        return fw::Dialogs::question(QStringLiteral("Confirmação"), t, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    m_regras = std::make_unique<CortesProdutos>(m_conn, ef);

    B_Recuperar = toolBar()->addButton(QStringLiteral("B_Recuperar"), QStringLiteral("&Recuperar"),
                                       QStringLiteral("Recuperar Produto"));
    B_Descartar = toolBar()->addButton(QStringLiteral("B_Descartar"), QStringLiteral("&Descartar"),
                                       QStringLiteral("Descartar Produto"));
    connect(B_Recuperar, &QToolButton::clicked, this, fw::guarded([this] { B_RecuperarClick(); }));
    connect(B_Descartar, &QToolButton::clicked, this, fw::guarded([this] { B_DescartarClick(); }));

    // Chains query, provider and client data set for one statement. The members are declared
    // queries, then providers, then data sets, so each data set is destroyed before the provider
    // and query it reads. The statement is copied into the afterOpen handler, so every reopen
    // formats again.
    auto abre = [this](const sales::StatementDef& s, std::unique_ptr<db::Query>& q, std::unique_ptr<db::Provider>& p,
                       std::unique_ptr<db::ClientDataSet>& ds, const QString& nome) {
        q = std::make_unique<db::Query>(m_conn, s.sql);
        p = std::make_unique<db::Provider>(*q);
        ds = std::make_unique<db::ClientDataSet>(nome);
        ds->setProvider(p.get());
        ds->events.afterOpen = [s](db::ClientDataSet& d) { aplicaFormatos(d, s); };
    };
    abre(CortesProdutos::qPendentes(), m_qPendentes, m_pPendentes, m_pendentes, QStringLiteral("CDS_Pendentes"));
    abre(CortesProdutos::qDescartados(), m_qDescartados, m_pDescartados, m_descartados,
         QStringLiteral("CDS_Descartados"));

    auto* lay = new QVBoxLayout(clientArea());
    lay->setContentsMargins(2, 2, 2, 2);
    pgcCortes = new QTabWidget(clientArea());
    pgcCortes->setObjectName(QStringLiteral("pgcCortes"));
    lay->addWidget(pgcCortes);

    using fw::GridColumn;
    using fw::SummaryKind;
    // ---- Pendentes
    auto* tsPendentes = new QWidget(pgcCortes);
    tsPendentes->setObjectName(QStringLiteral("tsPendentes"));
    auto* hp = new QHBoxLayout(tsPendentes);
    hp->setContentsMargins(2, 2, 2, 2);
    grdPendentes = novaGrade(tsPendentes, "grdPendentes");
    // Band 0, "Corte", groups the cut's quantity, weight, unit and unit price; band 1 groups the
    // stock available. Columns without a band stand alone, and the Sum columns total quantity and
    // weight.
    grdPendentes->setColumns({{.caption = QStringLiteral("Corte")}, {.caption = QStringLiteral("Estoque Diponível")}},
                             {
                                 {.fieldName = QStringLiteral("FLAG"), .caption = QStringLiteral("..."), .width = 26},
                                 {.fieldName = QStringLiteral("CODIGO_PRODUTO"), .caption = QStringLiteral("Código"), .width = 60},
                                 {.fieldName = QStringLiteral("DESCRICAO_PRODUTO"), .caption = QStringLiteral("Descrição"), .width = 220},
                                 {.fieldName = QStringLiteral("NUMERO_PEDIDO"), .caption = QStringLiteral("Pedido"), .width = 60},
                                 {.fieldName = QStringLiteral("QTDE_CORTE"), .caption = QStringLiteral("Qtde"), .band = 0,
                                  .width = 50, .summary = SummaryKind::Sum},
                                 {.fieldName = QStringLiteral("PESO_CORTE"), .caption = QStringLiteral("KG"), .band = 0,
                                  .width = 70, .summary = SummaryKind::Sum},
                                 {.fieldName = QStringLiteral("CODIGO_UNIDADE_MEDIDO"), .caption = QStringLiteral("Unid."),
                                  .band = 0, .width = 40},
                                 {.fieldName = QStringLiteral("VALOR_UNITARIO"), .caption = QStringLiteral("Vlr. Unit."),
                                  .band = 0, .width = 80},
                                 {.fieldName = QStringLiteral("DISPONIVEL_CAIXA"), .caption = QStringLiteral("Qtde"), .band = 1,
                                  .width = 50, .summary = SummaryKind::Sum},
                                 {.fieldName = QStringLiteral("DISPONIVEL_PESO"), .caption = QStringLiteral("KG"), .band = 1,
                                  .width = 70, .summary = SummaryKind::Sum},
                                 {.fieldName = QStringLiteral("DATA_CORTE"), .caption = QStringLiteral("Data Corte"), .width = 80},
                                 {.fieldName = QStringLiteral("USUARIO_CORTE"), .caption = QStringLiteral("Usuário Corte"),
                                  .width = 90},
                                 {.fieldName = QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"),
                                  .caption = QStringLiteral("sequencial_item_pedido"), .visible = false},
                                 {.fieldName = QStringLiteral("JUSTIFICATIVA_CORTE"),
                                  .caption = QStringLiteral("Justificativa Corte"), .width = 180},
                             });
    grdPendentes->setDataSet(m_pendentes.get());
    grdPendentes->horizontalHeader()->setStretchLastSection(true);
    // The flag: a check box ticked with a click, posted at once.
    const QIcon marcada = caixa(true), livre = caixa(false);
    grdPendentes->setPictureColumn(QStringLiteral("FLAG"), [this, marcada, livre](int linha) {
        const int c = m_pendentes->fieldIndex(u"FLAG");
        return c >= 0 && m_pendentes->rowValue(m_pendentes->rowIdAt(linha), c).toInt() == 1 ? marcada : livre;
    });
    // Only clicks in the FLAG column toggle. The column is looked up by field name, so moving
    // columns keeps this working.
    connect(grdPendentes, &QAbstractItemView::clicked, this, fw::guarded([this](const QModelIndex& i) {
                if (i.column() == grdPendentes->columnOfField(QStringLiteral("FLAG")))
                    alternaMarca(i.row());
            }));
    // Space ticks the current row, for the keyboard.
    auto* espaco = new QShortcut(QKeySequence(Qt::Key_Space), grdPendentes, nullptr, nullptr, Qt::WidgetShortcut);
    // WidgetShortcut limits Space to when the pending grid has focus; it toggles the data set's
    // current row.
    connect(espaco, &QShortcut::activated, this, fw::guarded([this] { alternaMarca(m_pendentes->currentRow()); }));
    hp->addWidget(grdPendentes, 1);

    pnlSelecao = new QWidget(tsPendentes);
    pnlSelecao->setObjectName(QStringLiteral("pnlSelecao"));
    auto* vs = new QVBoxLayout(pnlSelecao);
    vs->setContentsMargins(2, 0, 2, 0);
    // Each selection button applies its mode to the whole pending list through the rules, then
    // repaints so the icons follow the new flags. NoFocus leaves the focus on the grid, so Space
    // keeps working after a button click.
    auto botao = [this, vs](const char* nome, const QString& texto, CortesProdutos::Selecao s) {
        auto* b = new QPushButton(texto, pnlSelecao);
        b->setObjectName(QLatin1String(nome));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, fw::guarded([this, s] {
                    CortesProdutos::seleciona(*m_pendentes, s);
                    grdPendentes->viewport()->update();
                }));
        vs->addWidget(b);
        return b;
    };
    btnSelecionarTodos = botao("btnSelecionarTodos", QStringLiteral("Selecionar Todos"), CortesProdutos::Selecao::Todos);
    btnDesmarcarTodos = botao("btnDesmarcarTodos", QStringLiteral("Desmarcar Todos"), CortesProdutos::Selecao::Nenhum);
    btnInverterSelecao =
        botao("btnInverterSelecao", QStringLiteral("Inverter Seleção"), CortesProdutos::Selecao::Inverte);
    vs->addStretch();
    hp->addWidget(pnlSelecao);
    pgcCortes->addTab(tsPendentes, QStringLiteral("Pendentes"));

    // ---- Descartados
    auto* tsDescartados = new QWidget(pgcCortes);
    tsDescartados->setObjectName(QStringLiteral("tsDescartados"));
    auto* hd = new QVBoxLayout(tsDescartados);
    hd->setContentsMargins(2, 2, 2, 2);
    grdDescartados = novaGrade(tsDescartados, "grdDescartados");
    grdDescartados->setColumns(
        {{.caption = QStringLiteral("Corte")}},
        {
            {.fieldName = QStringLiteral("CODIGO_PRODUTO"), .caption = QStringLiteral("Código"), .width = 60},
            {.fieldName = QStringLiteral("DESCRICAO_PRODUTO"), .caption = QStringLiteral("Descrição"), .width = 220},
            {.fieldName = QStringLiteral("NUMERO_PEDIDO"), .caption = QStringLiteral("Pedido"), .width = 60},
            {.fieldName = QStringLiteral("QTDE_CORTE"), .caption = QStringLiteral("Qtde"), .band = 0, .width = 50,
             .summary = SummaryKind::Sum},
            {.fieldName = QStringLiteral("PESO_CORTE"), .caption = QStringLiteral("KG"), .band = 0, .width = 70,
             .summary = SummaryKind::Sum},
            {.fieldName = QStringLiteral("CODIGO_UNIDADE_MEDIDO"), .caption = QStringLiteral("Unid."), .band = 0, .width = 40},
            {.fieldName = QStringLiteral("VALOR_UNITARIO"), .caption = QStringLiteral("Vlr. Unit."), .band = 0, .width = 80},
            {.fieldName = QStringLiteral("DATA_DESCARTE"), .caption = QStringLiteral("Data Descarte"), .width = 110},
            {.fieldName = QStringLiteral("USUARIO_DESCARTE"), .caption = QStringLiteral("Usuário Descarte"), .width = 110},
        });
    grdDescartados->setDataSet(m_descartados.get());
    grdDescartados->horizontalHeader()->setStretchLastSection(true);
    hd->addWidget(grdDescartados);
    pgcCortes->addTab(tsDescartados, QStringLiteral("Descartados"));

    setResizable(true);
    // FormShow runs at every showing.
    setFormShow([this] { FormShow(); });
}

TF_TelemarketingListaCortesProdutos::~TF_TelemarketingListaCortesProdutos() = default;

// Brings the window forward, always opens on Pendentes and rereads both lists, so a window shown
// again lists the current cuts.
void TF_TelemarketingListaCortesProdutos::FormShow()
{
    raise();
    activateWindow();
    pgcCortes->setCurrentIndex(0);
    abreListas();
}

// Each list is closed, given the customer, then opened, so the query runs with the parameter. FLAG
// must be made writable again because the afterOpen handler has just marked every field read-only;
// the buttons then follow the new contents.
void TF_TelemarketingListaCortesProdutos::abreListas()
{
    for (db::ClientDataSet* ds : {m_pendentes.get(), m_descartados.get()}) {
        ds->close();
        ds->setParam(QStringLiteral("CODIGO_CLIENTE"), m_cliente);
        ds->open();
    }
    m_pendentes->fieldByName(u"FLAG").setReadOnly(false);
    habilitaControles();
}

// Recovering needs rows plus a price list and an item entry; discarding and the selection buttons
// need rows only. Example: with no `insere` and 3 pending cuts, Descartar is enabled but Recuperar
// is not; with 0 cuts, everything is disabled.
void TF_TelemarketingListaCortesProdutos::habilitaControles()
{
    const bool tem = m_pendentes->isActive() && !m_pendentes->isEmpty();
    B_Recuperar->setEnabled(tem && m_pedido.lista && m_pedido.insere);
    B_Descartar->setEnabled(tem);
    HabilitaControles(pnlSelecao, tem);
}

// Rows out of range, including -1 for no current row, are ignored. A flag of 1 becomes 0 and any
// other value becomes 1. The change is posted at once, so the rules see it without a separate
// save.
void TF_TelemarketingListaCortesProdutos::alternaMarca(int linha)
{
    if (linha < 0 || linha >= m_pendentes->recordCount())
        return;
    m_pendentes->moveTo(linha);
    const int atual = m_pendentes->fieldByName(u"FLAG").asInteger();
    m_pendentes->edit();
    m_pendentes->fieldByName(u"FLAG").setValue(atual == 1 ? 0 : 1);
    m_pendentes->post();
    grdPendentes->viewport()->update();
}

// The enabled check repeats the button's, which covers direct calls. When descartar reports rows
// discarded, both lists reload; otherwise the cursor returns to the row it was on, provided the
// bookmark was valid (0 or more).
void TF_TelemarketingListaCortesProdutos::B_DescartarClick()
{
    if (!B_Descartar->isEnabled())
        return;
    const db::RowId atual = m_pendentes->bookmark();
    if (m_regras->descartar(*m_pendentes) > 0) {
        abreListas();
        return;
    }
    if (atual >= 0)
        m_pendentes->gotoBookmark(atual);
}

// Recovers the flagged rows into the order through m_pedido.insere, and `n` counts the rows
// recovered. On any exception the call window is told about the rows already stored and the lists
// are reloaded before rethrowing. With n 0 the window stays as it is; otherwise it notifies,
// reloads and closes.
void TF_TelemarketingListaCortesProdutos::B_RecuperarClick()
{
    if (!B_Recuperar->isEnabled())
        return;
    int n = 0;
    try {
        n = m_regras->recuperar(*m_pendentes, *m_pedido.lista, m_pedido.condicao, m_pedido.insere);
    } catch (...) {
        // What was stored before the failure is the call's now.
        if (m_pedido.itensGravados)
            m_pedido.itensGravados();
        abreListas();
        throw;
    }
    if (n == 0)
        return;
    if (m_pedido.itensGravados)
        m_pedido.itensGravados();
    abreListas();
    close();
}
