/*
 * Runs one telemarketing call window: the customer's profile, a price list to build an order from,
 * and a summary tab with the order header, its items, chain distribution, consignment, credit and
 * card payment. A window-owned TDMTelemarketing holds every dataset; SelecaoComercial keeps the
 * commercial choices, CabecalhoPedido the header row, ItemPedidoFluxo and FaixasPedido the items
 * and quantity bands, each calling back through the nested adapters. atender builds the window,
 * sets actions and query state, calls abre and shows it modally; FormShow opens it if abre was
 * skipped. The destructor unwires these parts in reverse before the data module goes.
 */
#include "attendance/TF_TelemarketingAtendimento.h"

#include "attendance/DBText.h"
#include "attendance/FinalizacaoJanela.h"
#include "attendance/PainelDistribuicaoRede.h"
#include "attendance/PainelListaProdutos.h"
#include "attendance/PainelPerfilCliente.h"
#include "attendance/TF_TelemarketingFinalizar.h"
#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/FilterFile.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/BusyCursor.h"
#include "framework/ControlHelpers.h"
#include "framework/DbControls.h"
#include "framework/Dialogs.h"
#include "framework/vnPesquisa.h"
#include "payment/TF_HistoricoTransacaoPagamentoCRM.h"
#include "attendance/TF_TelemarketingPedidoItem.h"
#include "sales/FaixasPedido.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/ListaProdutosRegras.h"
#include "sales/PedidoItemRegras.h"
#include "sales/PriceContext.h"
#include "sales/ProductListStatements.h"
#include "sales/TDMTelemarketing.h"
#include "sales/ValidacaoItemBanco.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <tuple>

Q_LOGGING_CATEGORY(lcAtendimento, "velno.attendance.call")

using namespace sales::atendimento;
using attendance::DBText;
using attendance::refreshTexts;

namespace {

// The section of the filter file; the class as the module has always named it.
const QString kSecaoFiltros = QStringLiteral("TF_TelemarketingAtendimento");
// Values of the data module's Query_State; edit mode is a comparison with kEdit.
const QString kInsert = QStringLiteral("Insert");
const QString kEdit = QStringLiteral("Edit");
// Appended to the hint of an action no installed window carries out.
const QString kEmBreve = QStringLiteral(" (disponível em breve)");
// The elapsed time is redrawn every second.
constexpr int kIntervaloTempoMs = 1000;

// A sunken, styled panel; callers that want no frame reset the shape afterwards.
QFrame* painel(QWidget* parent, const QString& nome)
{
    auto* f = new QFrame(parent);
    f->setObjectName(nome);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// A caption half a point smaller than the default font, in grey.
QLabel* rotulo(const QString& texto, QWidget* parent = nullptr)
{
    auto* l = new QLabel(texto, parent);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() - 0.5);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #404040;"));
    return l;
}

// A lookup combo listing lista's rows by key chave with text texto. Binding it to a header field
// is left to the caller, so a combo built here alone only moves its list.
fw::DBLookupComboBox* seletor(QWidget* parent, const QString& nome, db::ClientDataSet* lista, const QString& chave,
                              const QString& texto, int largura)
{
    auto* c = new fw::DBLookupComboBox(parent);
    c->setObjectName(nome);
    c->setListSource(lista, chave, texto);
    c->setMinimumWidth(largura);
    return c;
}

// A bold, right-aligned figure one point larger than the default and at least 70 px wide.
DBText* total(QWidget* parent, const QString& nome)
{
    auto* t = new DBText(parent);
    t->setObjectName(nome);
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); // short figures: never cut
    t->setMinimumWidth(70);
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 1);
    t->setFont(f);
    return t;
}

// Gives 0 when the dataset is closed, has no current row, lacks the field or holds null, so
// callers can read 0 as "none".
double numeroDe(const db::ClientDataSet& ds, QStringView campo)
{
    if (!ds.isActive() || ds.currentRow() < 0)
        return 0;
    const db::Field* f = ds.findField(campo);
    return f && !f->isNull() ? f->asDouble() : 0;
}

// A key or number as a value of a list row (exact decimals included).
double numeroDoValor(const QVariant& v)
{
    return v.userType() == qMetaTypeId<db::Decimal>() ? v.value<db::Decimal>().toDouble() : v.toDouble();
}

// Empty text in the same cases in which numeroDe gives 0.
QString textoDe(const db::ClientDataSet& ds, QStringView campo)
{
    if (!ds.isActive() || ds.currentRow() < 0)
        return {};
    const db::Field* f = ds.findField(campo);
    return f ? f->asString() : QString();
}

} // namespace

// What the order's selections show on the call window: their warnings, and
// the wait while the price list is read.
class TF_TelemarketingAtendimento::TelaSelecao : public sales::atendimento::InterfaceSelecao {
public:
    explicit TelaSelecao(TF_TelemarketingAtendimento& w) : m_w(w) {}
    void aviso(const QString& titulo, const QString& texto) override
    {
        // The box is read with the usual pointer, not the busy one.
        QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        // The guard pops the pushed arrow cursor on every exit, a thrown error included, so the
        // busy cursor underneath comes back after the box.
        const auto volta = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        fw::Dialogs::warning(titulo, texto, QMessageBox::Ok);
    }
    void carregando(const QString& texto) override
    {
        // Painted at once, without running the event loop (no timer may
        // filter the list while it is closed).
        m_w.mostraGradeProdutos(false, texto);
        // Activating the layout applies the swap of grid and notice now, so the synchronous
        // repaint shows the notice rather than the old grid.
        m_w.pnlListaProdutos->layout()->activate();
        m_w.pnlListaProdutos->repaint();
    }
    bool visivel() const override { return m_w.isVisible(); }

private:
    TF_TelemarketingAtendimento& m_w;
};

// What the order header needs of a person and of the call window.
class TF_TelemarketingAtendimento::EfeitosCabecalhoJanela : public sales::EfeitosCabecalho {
public:
    explicit EfeitosCabecalhoJanela(TF_TelemarketingAtendimento& w) : m_w(w) {}
    // Untitled warning; caixaAviso below uses the item flow's warning title.
    void aviso(const QString& texto) override { fw::Dialogs::warning(QString(), texto, QMessageBox::Ok); }
    void caixaAviso(const QString& texto) override
    {
        fw::Dialogs::warning(sales::ItemPedidoFluxo::tituloAviso(), texto, QMessageBox::Ok);
    }
    // Ends the current action; it does not return, so header code after the call is not reached.
    [[noreturn]] void abortaSilenciosamente() override { fw::abortSilently(); }
    int consultaIE(const QString& uf, const QString& inscricao, QByteArray& pagina, QString& situacao) override
    {
        // The lookup comes from the actions given to setAcoes; with none the answer is -1 below.
        if (m_w.m_acoes.consultaIE)
            return m_w.m_acoes.consultaIE(uf, inscricao, pagina, situacao);
        // No lookup here: the registration is not consulted, which does not
        // stop the save; the log says so.
        qCWarning(lcAtendimento) << "state registration not consulted (no lookup in this installation):" << uf << inscricao;
        // -1 is the same "closed without OK or not consulted" answer the Sintegra dialog's
        // ConsultarIE gives.
        return -1;
    }
    sales::cabecalho::ContagemMarchant consultaMarchant(const sales::cabecalho::PedidoConsulta& pedido) override
    {
        // Without a lookup the header save is refused with this message instead of going on.
        if (m_w.m_acoes.consultaMarchant)
            return m_w.m_acoes.consultaMarchant(pedido);
        throw sales::RecusaCabecalho(QStringLiteral(
            "A consulta da inscrição estadual dos clientes não está disponível nesta instalação: o pedido não pode ser "
            "gravado enquanto a empresa exigir essa consulta."));
    }
    TextosSeletores textosSeletores() override
    {
        // The header's category search has just read the category list
        // again and left it on the category found; the selector shows it
        // only afterwards.
        QString categoria = m_w.DBLookupComboBox3->currentText();
        // The combo's text can still be empty right after the search; the category list's current
        // DESCRICAO is used then.
        if (categoria.isEmpty())
            categoria = textoDe(m_w.m_dm->CDS_Categoria(), u"DESCRICAO");
        return {categoria, m_w.DBLookupTabelaPreco->currentText(), m_w.DBLookupComboBox1->currentText()};
    }
    Acordo acordoComercial() override
    {
        // Before iniciarPedido builds the selection there is no agreement to give.
        if (!m_w.m_selecao)
            return {};
        return {m_w.m_selecao->vCondicaoDescontoValor, m_w.m_selecao->vCondicaoDescontoAcrescer};
    }
    void especieCobrancaEscolhida() override { m_w.exibeSituacaoPagamento(); }
    void carregaEspeciesCobranca(db::ClientDataSet& pedido) override
    {
        if (!m_w.m_selecao)
            return;
        // The order part's start has just listed the charge types of the
        // condition and chosen the default: read again only without one.
        if (!m_w.m_dm->cds(u"Cobranca").isActive() || m_w.m_selecao->especieCobranca() <= 0) {
            const sales::atendimento::Resultado r = m_w.m_selecao->carregaEspeciesCobranca();
            for (const sales::atendimento::ValorCabecalho& v : r.cabecalho)
                if (pedido.findField(v.campo))
                    pedido.fieldByName(v.campo).setValue(v.valor);
        }
        // A chosen type goes into the header's ID_ESPECIE_COBRANCA and is shown in the charge
        // selector.
        if (m_w.m_selecao->especieCobranca() > 0) {
            pedido.fieldByName(u"ID_ESPECIE_COBRANCA").setValue(m_w.m_selecao->especieCobranca());
            m_w.DBLookupComboBox5->setKeyValue(m_w.m_selecao->especieCobranca());
        }
    }
    // A header change that alters the list's rules filters the product list again through the
    // panel.
    void atualizaListaProdutos() override { m_w.filtraProdutos(); }

private:
    TF_TelemarketingAtendimento& m_w;
};

// What the item flow needs of a person and of the call window; the item
// price rules are the database's.
class TF_TelemarketingAtendimento::EfeitosItensJanela : public sales::EfeitosItemPedidoBanco {
public:
    // The base class gets the data module and the price source for the database rules; the window
    // is kept for dialogs and the header save.
    EfeitosItensJanela(TF_TelemarketingAtendimento& w, sales::FontePrecos& precos)
        : EfeitosItemPedidoBanco(*w.m_dm, precos), m_w(w)
    {
    }
    bool confirmaExclusao(const QString& titulo, const QString& texto) override
    {
        // Only Yes confirms; closing the box counts as No.
        return fw::Dialogs::question(titulo, texto, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    void mostraErro(const QString& titulo, const QString& texto) override
    {
        fw::Dialogs::error(titulo, texto, QMessageBox::Ok);
    }
    void mostraAviso(const QString& texto) override { fw::Dialogs::warning(QString(), texto, QMessageBox::Ok); }
    // The item flow writes the header through the window so the desired quantity and negotiation
    // mode go with it.
    void gravaCabecalhoPedido() override { m_w.gravaCabecalhoPedido(); }

private:
    TF_TelemarketingAtendimento& m_w;
};

// What the quantity bands ask and show.
class TF_TelemarketingAtendimento::EfeitosFaixasJanela : public sales::EfeitosFaixas {
public:
    bool pergunta(const QString& texto) override
    {
        // Only Yes answers the band's question positively.
        return fw::Dialogs::question(QString(), texto, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    void mostraRecusa(const sales::ResultadoValidacao& r) override
    {
        // Aviso results show as warnings; any other type shows as an error.
        if (r.tipo == sales::TipoMensagem::Aviso)
            fw::Dialogs::warning(r.titulo, r.mensagem, QMessageBox::Ok);
        else
            fw::Dialogs::error(r.titulo, r.mensagem, QMessageBox::Ok);
    }
};

// ---------------------------------------------------------------- creation

TF_TelemarketingAtendimento::TF_TelemarketingAtendimento(db::Connection& conn, const attendance::ContextoAtendimento& contexto,
                                                         QWidget* parent)
    : TCF_Global_Form7(parent),
      m_conn(conn),
      m_ctx(contexto),
      // The call's own data module, current while the window lives; its
      // creation empties the session's temporary order items.
      m_dm(std::make_unique<sales::TDMTelemarketing>(conn, m_prompts, sales::DMOwner::Atendimento)),
      m_telaSelecao(std::make_unique<TelaSelecao>(*this))
{
    setObjectName(QStringLiteral("F_TelemarketingAtendimento"));
    setWindowTitle(QStringLiteral("Atendimento"));
    // Enter does not move between controls in this window.
    setEnterNavigation(false);
    // Maximised at show, then fixed (the resize rule).
    setResizable(true);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Insert until setQueryState says otherwise, so the window built here alone prepares a new
    // order.
    m_dm->Query_State = kInsert;

    criaBarra();
    auto* lay = new QVBoxLayout(clientArea());
    lay->setContentsMargins(4, 2, 4, 4);
    lay->setSpacing(4);
    lay->addWidget(criaCabecalho());
    pgcAtendimento = new QTabWidget(clientArea());
    pgcAtendimento->setObjectName(QStringLiteral("pgcAtendimento"));
    // The profile tab reads the same data module; its "all purchases" action lists every purchase
    // of this customer.
    pnlPerfil = new attendance::PainelPerfilCliente(*m_dm, pgcAtendimento);
    pnlPerfil->setEmpresaGraficos(m_ctx.codigoEmpresa);
    pnlPerfil->listarTodasCompras = [this] { listaTodasCompras(*m_dm, m_ctx.codigoCliente); };
    pgcAtendimento->addTab(pnlPerfil, QStringLiteral("Perfil"));
    // Other code selects and tests tabs by int(Aba::...), so the order of these three tabs must
    // match that enum.
    pgcAtendimento->addTab(criaAbaAtendimento(), QStringLiteral("Atendimento"));
    pgcAtendimento->addTab(criaAbaResumo(), QStringLiteral("Resumo do Pedido"));
    lay->addWidget(pgcAtendimento, 1);
    connect(pgcAtendimento, &QTabWidget::currentChanged, this, fw::guarded([this](int aba) { pgcAtendimentoChange(aba); }));

    // The seven filter boxes saved and restored by object name in the filter file. They are the
    // product panel's boxes, so criaAbaAtendimento must have run first.
    listaDeComponentesFiltro = {ckbTodosProdutos,        ckbFiltroPedidoAtual, ckbFiltroUltimaCompra,
                                ckbFiltroJaComprados,    ckbFiltroNuncaComprados, ckbFiltroPromocoes,
                                ckbFiltroCortes};
    // Binds the panel to the ConsultaPrecos list and the desired-quantity edit, both created by
    // now.
    criaListaProdutos();

    tmrTempo = new QTimer(this);
    tmrTempo->setObjectName(QStringLiteral("tmrTempo"));
    tmrTempo->setInterval(kIntervaloTempoMs);
    // Only redraws the label; the elapsed time itself comes from m_relogio and m_desdeLeitura.
    connect(tmrTempo, &QTimer::timeout, this, [this] { mostraTempo(); });
    // A lost database session was replaced: once the interrupted action has
    // ended, the items are read again from the database (the module tells
    // the agent).
    m_dm->aoReconectar = [this] {
        // Queued through a zero timer so the reread runs after the interrupted action has
        // returned; while the window is not yet open (m_aberto false) nothing is read.
        QTimer::singleShot(0, this, fw::guarded([this] {
            if (m_aberto) {
                m_dm->releItensPedido();
                itensAlterados();
            }
        }));
    };

    // Sets the default actions and hints now; habilitaAcoes needs the bar's buttons and the
    // header's links, so this follows both. atender replaces the actions afterwards.
    setAcoes({});
    setFormShow([this] { FormShow(); });
}

TF_TelemarketingAtendimento::~TF_TelemarketingAtendimento()
{
    // Stopped first so no tick redraws into widgets being torn down.
    tmrTempo->stop();
    // The selectors' lists close while the window goes: nothing of this
    // window may answer them any more.
    for (auto it = m_popups.cbegin(); it != m_popups.cend(); ++it) {
        // Both the popup window and its combo had this window as event filter; each filter is
        // removed and the popup's signals to the window are cut.
        it.key()->removeEventFilter(this);
        it.value()->removeEventFilter(this);
        disconnect(it.value(), nullptr, this, nullptr);
    }
    m_popups.clear();
    // The order part lets go of the data module's events before it goes.
    m_faixas.reset();
    m_fluxo.reset();
    m_efeitosItens.reset();
    // The data module is destroyed after this body; clearing handlers that capture this keeps its
    // closing from calling into a half-destroyed window.
    m_dm->eventosJanela.CDS_PedidoAfterInsert = nullptr;
    m_dm->eventosJanela.CDS_PedidoBeforePost = nullptr;
    m_dm->eventosJanela.CDS_TempItemPedidoAfterPost = nullptr;
    // The panel gives the data module its row check back while both live.
    delete painelDistribuicaoRede;
    painelDistribuicaoRede = nullptr;
    // The header and the selection go while the data module they work on still exists.
    m_cabecalho.reset();
    m_selecao.reset();
    // The views let go of the datasets before the data module frees them.
    for (fw::BandedGrid* g : findChildren<fw::BandedGrid*>())
        g->setDataSet(nullptr);
    // Combos are unbound from both their header field and their list source.
    for (fw::DBLookupComboBox* c : findChildren<fw::DBLookupComboBox*>()) {
        c->setDataField(nullptr, {});
        c->setListSource(nullptr, {}, {});
    }
    for (DBText* t : findChildren<DBText*>())
        t->setDataField(nullptr, {});
    for (fw::DBEdit* e : findChildren<fw::DBEdit*>())
        e->setDataField(nullptr, {});
    for (fw::DBCheckBox* c : findChildren<fw::DBCheckBox*>())
        c->setDataField(nullptr, {});
    // Windows shown without blocking the call go with it.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isWindow())
            w->close();
}

TF_TelemarketingAtendimento* TF_TelemarketingAtendimento::current()
{
    // The instance of this window class the module's call context holds as current.
    return db::CallContext::module().current<TF_TelemarketingAtendimento>();
}

int TF_TelemarketingAtendimento::atender(db::Connection& conn, const attendance::ContextoAtendimento& contexto,
                                         const QString& queryState, double sequencialPedidoEdicao,
                                         const attendance::AcoesAtendimento& acoes, QWidget* parent)
{
    // A failed opening unwinds through the unique_ptr: window, data module
    // and live instance go before the error reaches the caller.
    auto w = std::make_unique<TF_TelemarketingAtendimento>(conn, contexto, parent);
    // The actions and the query state are set before abre, which reads both.
    w->setAcoes(acoes);
    w->setQueryState(queryState, sequencialPedidoEdicao);
    // abre runs before showModal, so a failing read throws out of atender before the window ever
    // shows; FormShow then finds m_aberto set and does not open again. The return value is
    // showModal's.
    w->abre();
    return w->showModal();
}

void TF_TelemarketingAtendimento::criaBarra()
{
    fw::ToolBar* tb = toolBar();
    pnlAtendimentoAndamento = painel(tb, QStringLiteral("pnlAtendimentoAndamento"));
    auto* ah = new QHBoxLayout(pnlAtendimentoAndamento);
    ah->setContentsMargins(6, 0, 6, 0);
    auto* titulo = new QLabel(QStringLiteral("Atendimento em Andamento"), pnlAtendimentoAndamento);
    lblTempoAtendimento = new QLabel(QStringLiteral("00:00"), pnlAtendimentoAndamento);
    lblTempoAtendimento->setObjectName(QStringLiteral("lblTempoAtendimento"));
    QFont f = lblTempoAtendimento->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 1);
    lblTempoAtendimento->setFont(f);
    // Wide enough for 000:00:00, so the label does not grow once hours appear.
    lblTempoAtendimento->setMinimumWidth(lblTempoAtendimento->fontMetrics().horizontalAdvance(QStringLiteral("000:00:00")));
    ah->addWidget(titulo);
    ah->addWidget(lblTempoAtendimento);
    // The panels share the buttons' height so the bar stays one row.
    pnlAtendimentoAndamento->setFixedHeight(fw::ToolBar::ButtonHeight);
    tb->addWidget(pnlAtendimentoAndamento);

    B_Registrar = tb->addButton(QStringLiteral("B_Registrar"), QStringLiteral("&Registrar Ocorrência"),
                                QStringLiteral("Registrar uma ocorrência do atendimento"));
    B_Cortes = tb->addButton(QStringLiteral("B_Cortes"), QStringLiteral("&Cortes"), QStringLiteral("Cortes do cliente"));
    btnUltimasCompras = tb->addButton(QStringLiteral("btnUltimasCompras"), QStringLiteral("&Últimas Compras"),
                                      QStringLiteral("Últimas compras do produto selecionado"));
    pnlFinalizar = painel(tb, QStringLiteral("pnlFinalizar"));
    pnlFinalizar->setFrameShape(QFrame::NoFrame);
    auto* fh = new QHBoxLayout(pnlFinalizar);
    fh->setContentsMargins(0, 0, 0, 0);
    B_Finalizar = new QToolButton(pnlFinalizar);
    B_Finalizar->setObjectName(QStringLiteral("B_Finalizar"));
    B_Finalizar->setText(QStringLiteral("&Finalizar"));
    fw::setHint(B_Finalizar, QStringLiteral("Finalizar o atendimento"));
    B_Finalizar->setFocusPolicy(Qt::NoFocus);
    B_Finalizar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    B_Finalizar->setAutoRaise(true);
    QFont negrito = B_Finalizar->font();
    negrito.setBold(true);
    B_Finalizar->setFont(negrito);
    fh->addWidget(B_Finalizar);
    tb->addWidget(pnlFinalizar);
    // Each of the four buttons gets 12 px beyond its natural width and the bar's button height.
    for (QToolButton* b : {B_Registrar, B_Cortes, btnUltimasCompras, B_Finalizar}) {
        b->setMinimumWidth(b->sizeHint().width() + 12);
        b->setFixedHeight(fw::ToolBar::ButtonHeight);
    }
    // A filler between the buttons and the order number; organizaBotoes gives it its width.
    pnlPreenchimento = new QWidget(tb);
    pnlPreenchimento->setObjectName(QStringLiteral("pnlPreenchimento"));
    tb->addWidget(pnlPreenchimento);
    pnlPedido = painel(tb, QStringLiteral("pnlPedido"));
    auto* ph = new QHBoxLayout(pnlPedido);
    ph->setContentsMargins(6, 0, 6, 0);
    ph->addWidget(new QLabel(QStringLiteral("Pedido Nº"), pnlPedido));
    lblNumeroPedido = new DBText(pnlPedido);
    lblNumeroPedido->setObjectName(QStringLiteral("lblNumeroPedido"));
    lblNumeroPedido->setMinimumWidth(80);
    lblNumeroPedido->setFont(f);
    lblNumeroPedido->setDataField(&m_dm->CDS_Pedido(), QStringLiteral("SEQUENCIAL_PEDIDO"));
    // Before the order is first stored its number is empty, which reads "Novo".
    lblNumeroPedido->setEmptyText(QStringLiteral("Novo"));
    ph->addWidget(lblNumeroPedido);
    pnlPedido->setFixedHeight(fw::ToolBar::ButtonHeight);
    tb->addWidget(pnlPedido);

    connect(B_Registrar, &QToolButton::clicked, this, fw::guarded([this] { B_RegistrarClick(); }));
    connect(B_Cortes, &QToolButton::clicked, this, fw::guarded([this] { B_CortesClick(); }));
    connect(btnUltimasCompras, &QToolButton::clicked, this, fw::guarded([this] { btnUltimasComprasClick(); }));
    connect(B_Finalizar, &QToolButton::clicked, this, fw::guarded([this] { B_FinalizarClick(); }));
}

QWidget* TF_TelemarketingAtendimento::criaCabecalho()
{
    auto* cab = new QWidget(clientArea());
    cab->setObjectName(QStringLiteral("pnlCabecalho"));
    auto* g = new QGridLayout(cab);
    g->setContentsMargins(2, 2, 2, 2);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(1);

    // The customer: the company's caption over its name.
    auto* cliente = new QWidget(cab);
    auto* cv = new QVBoxLayout(cliente);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    // The caller's caption for the customer, or "Cliente" when it gave none.
    lblDescNomeCliente = rotulo(m_ctx.descNomeCliente.isEmpty() ? QStringLiteral("Cliente") : m_ctx.descNomeCliente, cliente);
    lblDescNomeCliente->setObjectName(QStringLiteral("lblDescNomeCliente"));
    auto* nomeLinha = new QHBoxLayout;
    // The code is the context's value cut to a whole number; the name is bound to the customer
    // dataset.
    lblCodigoCliente = new QLabel(QString::number(qint64(m_ctx.codigoCliente)), cliente);
    lblCodigoCliente->setObjectName(QStringLiteral("lblCodigoCliente"));
    dbNomeCliente = new DBText(cliente);
    dbNomeCliente->setObjectName(QStringLiteral("dbNomeCliente"));
    dbNomeCliente->setDataField(&m_dm->cds(u"Cliente"), QStringLiteral("NOME_CLIENTE"));
    QFont grande = dbNomeCliente->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() + 3);
    dbNomeCliente->setFont(grande);
    lblCodigoCliente->setFont(grande);
    lblCodigoCliente->setStyleSheet(QStringLiteral("color: #2B5D9B;"));
    nomeLinha->setSpacing(8);
    nomeLinha->addWidget(lblCodigoCliente);
    auto* traco = new QLabel(QStringLiteral("–"), cliente);
    traco->setFont(grande);
    nomeLinha->addWidget(traco);
    nomeLinha->addWidget(dbNomeCliente, 1);
    cv->addWidget(lblDescNomeCliente);
    cv->addLayout(nomeLinha);
    // The name block spans the first four columns; the links take the fifth.
    g->addWidget(cliente, 0, 0, 1, 4);

    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    lnkEnderecos = new QLabel(QStringLiteral("<a href=\"enderecos\">Endereços</a>"), cab);
    lnkEnderecos->setObjectName(QStringLiteral("lnkEnderecos"));
    lnkContatos = new QLabel(QStringLiteral("<a href=\"contatos\">Contatos</a>"), cab);
    lnkContatos->setObjectName(QStringLiteral("lnkContatos"));
    for (QLabel* l : {lnkEnderecos, lnkContatos}) {
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        links->addWidget(l);
    }
    // Both links ignore the href and call their handler directly.
    connect(lnkEnderecos, &QLabel::linkActivated, this, fw::guarded([this] { EnderecosClick(); }));
    connect(lnkContatos, &QLabel::linkActivated, this, fw::guarded([this] { ContatosClick(); }));
    g->addLayout(links, 0, 4, 1, 1, Qt::AlignRight | Qt::AlignBottom);

    // The commercial terms of the order.
    DBLookupComboBoxSelecionaAgente = seletor(cab, QStringLiteral("DBLookupComboBoxSelecionaAgente"),
                                              &m_dm->cds(u"Agente"), QStringLiteral("CODIGO_REPRESENTANTE"),
                                              QStringLiteral("RAZAO_SOCIAL"), 180);
    DBLookupComboBox3 = seletor(cab, QStringLiteral("DBLookupComboBox3"), &m_dm->CDS_Categoria(),
                                QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), QStringLiteral("DESCRICAO"), 180);
    DBLookupTabelaPreco = seletor(cab, QStringLiteral("DBLookupTabelaPreco"), &m_dm->cds_tabelapreco(),
                                  QStringLiteral("SEQUENCIAL_TABELA_PRECO"), QStringLiteral("DESCRICAO"), 200);
    DBLookupComboBox1 = seletor(cab, QStringLiteral("DBLookupComboBox1"), &m_dm->cds(u"CondicaoPagamento"),
                                QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), QStringLiteral("DESCRICAO"), 180);
    DBLkC_CampanhaFIFO = seletor(cab, QStringLiteral("DBLkC_CampanhaFIFO"), &m_dm->cds(u"Campanha"),
                                 QStringLiteral("ID_CAMPANHA_FIFO"), QStringLiteral("DESCRICAO"), 160);
    struct Seletor {
        const char* rotulo;
        fw::DBLookupComboBox* combo;
        db::ClientDataSet* lista;
        const char* chave;
    };
    // The same combos paired with their lists and keys, in column order; the campaign is last.
    const Seletor seletores[] = {
        {"Agente de Vendas", DBLookupComboBoxSelecionaAgente, &m_dm->cds(u"Agente"), "CODIGO_REPRESENTANTE"},
        {"Categoria", DBLookupComboBox3, &m_dm->CDS_Categoria(), "SEQUENCIAL_CATEGORIA_PEDIDO"},
        {"Tabela de Preço", DBLookupTabelaPreco, &m_dm->cds_tabelapreco(), "SEQUENCIAL_TABELA_PRECO"},
        {"Condição de Pagamento", DBLookupComboBox1, &m_dm->cds(u"CondicaoPagamento"), "SEQUENCIAL_CONDICAO_PAGAMENTO"},
        {"Campanha", DBLkC_CampanhaFIFO, &m_dm->cds(u"Campanha"), "ID_CAMPANHA_FIFO"}};
    int col = 0;
    for (const Seletor& s : seletores) {
        // The campaign's caption and combo go into their own widget spanning rows 1 and 2, so
        // hiding Pnl_Campanha hides both.
        if (s.combo == DBLkC_CampanhaFIFO) {
            // The campaign shows only when the agent has campaigns for the table.
            Pnl_Campanha = new QWidget(cab);
            Pnl_Campanha->setObjectName(QStringLiteral("Pnl_Campanha"));
            auto* pc = new QVBoxLayout(Pnl_Campanha);
            pc->setContentsMargins(0, 0, 0, 0);
            pc->setSpacing(g->verticalSpacing());
            QLabel* l = rotulo(QString::fromUtf8(s.rotulo), Pnl_Campanha);
            l->setBuddy(s.combo);
            // Reparenting moves the combo from the header into the panel that can be hidden.
            s.combo->setParent(Pnl_Campanha);
            pc->addWidget(l);
            pc->addWidget(s.combo);
            g->addWidget(Pnl_Campanha, 1, col, 2, 1);
        } else {
            QLabel* l = rotulo(QString::fromUtf8(s.rotulo), cab);
            l->setBuddy(s.combo);
            g->addWidget(l, 1, col);
            g->addWidget(s.combo, 2, col);
        }
        // Every selector column gets the same stretch.
        g->setColumnStretch(col, 1);
        // An unbound selector's choice is its list's current row.
        connect(s.combo, &QComboBox::activated, this,
                fw::guarded([combo = s.combo, lista = s.lista, chave = QString::fromLatin1(s.chave)] {
                    // An open list's current row is moved to the chosen key; code that reads the
                    // list's current row, such as abreQuerys with the Agente and CondicaoPagamento
                    // lists, depends on this. A closed list is left as it is.
                    if (lista->isActive())
                        lista->locate(chave, combo->keyValue());
                }));
        ++col;
    }
    // The campaigns come with the order part's start.
    DBLkC_CampanhaFIFO->setEnabled(false);
    Pnl_Campanha->setVisible(false);

    // The commercial selectors. The framework's close-up comes before the
    // choice of a dropped-down list is made; the choice then arrives as
    // "activated", so a dropped-down list is handled at both (the second
    // finds nothing changed when the list closed without a choice). A key
    // changed on a closed selector (arrow keys) counts when it is left.
    for (fw::DBLookupComboBox* c :
         {DBLookupComboBoxSelecionaAgente, DBLookupComboBox3, DBLookupTabelaPreco, DBLookupComboBox1, DBLkC_CampanhaFIFO}) {
        // The dropped-down list lives in a window of its own; its Show event is how eventFilter
        // learns that the list opened.
        QWidget* lista = c->view()->window();
        // m_popups maps each popup window to its combo: eventFilter looks up by popup for Show and
        // by combo, through key, for FocusOut.
        m_popups.insert(lista, c);
        lista->installEventFilter(this);
        c->installEventFilter(this);
        connect(c, &fw::DBLookupComboBox::closedUp, this, fw::guarded([this, c] {
                    seletorFechado(c);
                    // m_listaAberta is cleared later, queued, so an "activated" that arrives right
                    // after this close-up still finds the list open and is handled.
                    QMetaObject::invokeMethod(
                        this, [this, c] { if (m_listaAberta == c) m_listaAberta = nullptr; }, Qt::QueuedConnection);
                }));
        // Only while the list counts as open; a key changed on a closed selector waits for
        // seletorSaiu on focus out.
        connect(c, &QComboBox::activated, this, fw::guarded([this, c] {
                    if (m_listaAberta == c)
                        seletorFechado(c);
                }));
    }
    return cab;
}

QWidget* TF_TelemarketingAtendimento::criaAbaAtendimento()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabAtendimento"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);

    // The product list with the customer's prices: its filter boxes (saved
    // with the window's filter file), the grid, the legend and the search.
    pnlListaProdutos = painel(page, QStringLiteral("pnlListaProdutos"));
    pnlListaProdutos->setFrameShape(QFrame::NoFrame);
    // Keeps the list usable when the history below takes room.
    pnlListaProdutos->setMinimumHeight(200);
    auto* pv = new QVBoxLayout(pnlListaProdutos);
    pv->setContentsMargins(0, 0, 0, 0);
    // In the grid's place while no list can be shown, a selector's list is
    // dropped down or the list is being read: what to do, or to wait.
    pnlTabelaPreco = painel(pnlListaProdutos, QStringLiteral("pnlTabelaPreco"));
    pnlTabelaPreco->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* tv = new QVBoxLayout(pnlTabelaPreco);
    lblTabelaPreco = new QLabel(pnlTabelaPreco);
    lblTabelaPreco->setObjectName(QStringLiteral("lblTabelaPreco"));
    lblTabelaPreco->setAlignment(Qt::AlignCenter);
    QFont aviso = lblTabelaPreco->font();
    aviso.setPointSizeF(aviso.pointSizeF() + 4);
    aviso.setBold(true);
    lblTabelaPreco->setFont(aviso);
    lblTabelaPreco->setStyleSheet(QStringLiteral("color: #2B5D9B;"));
    tv->addWidget(lblTabelaPreco);
    // Hidden until mostraGradeProdutos swaps it in for the grid.
    pnlTabelaPreco->setVisible(false);
    painelListaProdutos = new attendance::PainelListaProdutos(pnlListaProdutos);
    pv->addWidget(painelListaProdutos);
    // Right under the filter boxes, where the grid is.
    auto* lp = qobject_cast<QBoxLayout*>(painelListaProdutos->layout());
    // The notice goes where the grid sits in the panel's own box layout so the two swap in place.
    // When that layout is not a box layout or does not hold the grid, the notice goes to the top
    // of the outer panel.
    const int grade = lp ? lp->indexOf(painelListaProdutos->grdConsultaPrecos) : -1;
    if (grade >= 0)
        lp->insertWidget(grade, pnlTabelaPreco, 1);
    else
        pv->insertWidget(0, pnlTabelaPreco, 1);
    // Window-level names for the panel's filter boxes, used by listaDeComponentesFiltro and the
    // filter file.
    ckbTodosProdutos = painelListaProdutos->ckbTodosProdutos;
    ckbFiltroPedidoAtual = painelListaProdutos->ckbFiltroPedidoAtual;
    ckbFiltroUltimaCompra = painelListaProdutos->ckbFiltroUltimaCompra;
    ckbFiltroJaComprados = painelListaProdutos->ckbFiltroJaComprados;
    ckbFiltroNuncaComprados = painelListaProdutos->ckbFiltroNuncaComprados;
    ckbFiltroPromocoes = painelListaProdutos->ckbFiltroPromocoes;
    ckbFiltroCortes = painelListaProdutos->ckbFiltroCortes;
    // Stretch 4 against the history's 2: the list takes two thirds of the free height.
    v->addWidget(pnlListaProdutos, 4);

    // The customer's calls and returns.
    auto* historico = new QHBoxLayout;
    auto* grbOcorrencias = new QGroupBox(QStringLiteral("Ocorrências"), page);
    grbOcorrencias->setObjectName(QStringLiteral("grbOcorrencias"));
    auto* ov = new QVBoxLayout(grbOcorrencias);
    ov->setContentsMargins(2, 2, 2, 2);
    grdOcorrenciasAtendimento = new fw::BandedGrid(grbOcorrencias);
    grdOcorrenciasAtendimento->setObjectName(QStringLiteral("grdOcorrenciasAtendimento"));
    grdOcorrenciasAtendimento->setColumns({}, {{QStringLiteral("DATA"), QStringLiteral("Data"), -1, 135},
                                               {QStringLiteral("AGENTE"), QStringLiteral("Agente"), -1, 110},
                                               {QStringLiteral("DESCRICAO_OCORRENCIA"), QStringLiteral("Ocorrência"), -1, 150},
                                               {QStringLiteral("OBSERVACAO"), QStringLiteral("Observação"), -1, 260}});
    grdOcorrenciasAtendimento->setFooterVisible(false);
    // The history grids are bound once to the data module's datasets; reopening those datasets
    // refreshes them.
    grdOcorrenciasAtendimento->setDataSet(&m_dm->cds(u"Ocorrencias"));
    ov->addWidget(grdOcorrenciasAtendimento);
    auto* grbDevolucoes = new QGroupBox(QStringLiteral("Devoluções"), page);
    grbDevolucoes->setObjectName(QStringLiteral("grbDevolucoes"));
    auto* dv = new QVBoxLayout(grbDevolucoes);
    dv->setContentsMargins(2, 2, 2, 2);
    grdDevolucoes = new fw::BandedGrid(grbDevolucoes);
    grdDevolucoes->setObjectName(QStringLiteral("grdDevolucoes"));
    grdDevolucoes->setColumns({}, {{QStringLiteral("DATA"), QStringLiteral("Data"), -1, 80},
                                   {QStringLiteral("ID_BOLETIM_OCORRENCIA_DEV"), QStringLiteral("BO"), -1, 55},
                                   {QStringLiteral("NOTA_SAIDA"), QStringLiteral("Nota Fiscal"), -1, 75},
                                   {QStringLiteral("DATA_SAIDA"), QStringLiteral("Faturamento"), -1, 85},
                                   {QStringLiteral("DESCRICAO_MOTIVO"), QStringLiteral("Motivo"), -1, 180},
                                   {QStringLiteral("PESO"), QStringLiteral("Peso"), -1, 70}});
    grdDevolucoes->setFooterVisible(false);
    grdDevolucoes->setDataSet(&m_dm->cds(u"BO"));
    dv->addWidget(grdDevolucoes);
    historico->addWidget(grbOcorrencias, 1);
    historico->addWidget(grbDevolucoes, 1);
    v->addLayout(historico, 2);

    // The desired quantity and the order's totals.
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(rotulo(QStringLiteral("Quantidade Pretendida:"), page));
    edtQuantidadePretendida = new QLineEdit(page);
    edtQuantidadePretendida->setObjectName(QStringLiteral("edtQuantidadePretendida"));
    edtQuantidadePretendida->setMaximumWidth(100);
    edtQuantidadePretendida->setAlignment(Qt::AlignRight);
    // Only digits, at most nine, so toLongLong always fits and an empty text reads 0.
    edtQuantidadePretendida->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edtQuantidadePretendida));
    rodape->addWidget(edtQuantidadePretendida);
    connect(edtQuantidadePretendida, &QLineEdit::editingFinished, this, fw::guarded([this] {
                // The bands exist only after criaPedido; before that leaving the edit does
                // nothing.
                if (!m_faixas)
                    return;
                // The bands react to the desired quantity once the edit is left, with the price
                // list as context; the "Restante" figures are redrawn after.
                m_faixas->saiQtdePretendida(m_dm->cds(u"ConsultaPrecos"),
                                            edtQuantidadePretendida->text().trimmed().toLongLong());
                refreshTexts(grbQtdeNegociadaMix);
            }));
    rodape->addSpacing(12);
    btnIncluirProduto = new QToolButton(page);
    btnIncluirProduto->setObjectName(QStringLiteral("btnIncluirProduto"));
    btnIncluirProduto->setText(QStringLiteral("&Incluir Produto"));
    btnIncluirProduto->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fw::setHint(btnIncluirProduto, QStringLiteral("Incluir o produto selecionado no pedido"));
    connect(btnIncluirProduto, &QToolButton::clicked, this, fw::guarded([this] { btnIncluirProdutoClick(); }));
    rodape->addWidget(btnIncluirProduto);
    rodape->addStretch();
    lblTotalPedido = total(page, QStringLiteral("lblTotalPedido"));
    lblPeso = total(page, QStringLiteral("lblPeso"));
    lblVolumes = total(page, QStringLiteral("lblVolumes"));
    for (auto [texto, t] : {std::pair{"Total Pedido:", lblTotalPedido}, std::pair{"Peso:", lblPeso},
                            std::pair{"Volumes:", lblVolumes}}) {
        rodape->addSpacing(18);
        rodape->addWidget(rotulo(QString::fromUtf8(texto), page));
        rodape->addWidget(t);
    }
    v->addLayout(rodape);
    return page;
}

void TF_TelemarketingAtendimento::criaListaProdutos()
{
    attendance::PainelListaProdutos* p = painelListaProdutos;
    p->setLista(&m_dm->cds(u"ConsultaPrecos"));
    // The customer's purchased products, read once per call (Q_ItensComprados).
    p->setLeitorComprados([this] {
        sales::DMChain& c = m_dm->chain(u"Q_ItensComprados");
        c.reopen({{QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente}, {QStringLiteral("CODIGO_EMPRESA"), m_ctx.codigoEmpresa}});
        QSet<qint64> comprados;
        // Product ids arrive as doubles and are cut to whole-number keys.
        for (double id : sales::lista::produtosDaLista(c.cds()))
            comprados.insert(qint64(id));
        return comprados;
    });
    // Every open of ConsultaPrecos tells the panel; aplicaSelecao relies on this for a reloaded
    // list being filtered.
    m_dm->eventosJanela.CDS_ConsultaPrecosAfterOpen = [this](db::ClientDataSet&) { painelListaProdutos->listaAberta(); };
    p->setCaixaQuantidadePretendida(edtQuantidadePretendida);
    // Lets the panel bring the Atendimento tab forward by its Aba index.
    p->mostraAbaAtendimento = [this] { pgcAtendimento->setCurrentIndex(int(Aba::Atendimento)); };
    // A product that could not be added leaves no half-made item behind.
    p->cancelaEdicoesItem = [this] { cancelaEdicoesItem(); };
    // The grid's product chosen (double click, Enter): the item dialog on
    // it; Enter on an empty list: "&Incluir Produto", the code typed.
    p->incluirProduto = [this] {
        // preparaInclusao can store the header first; a false answer means no item is to be
        // edited.
        if (!m_fluxo || !m_fluxo->preparaInclusao())
            return;
        // An existing product's code stays fixed in the dialog; the list is filtered again after
        // it closes.
        editarItem(false);
        filtraProdutos();
    };
    p->incluirProdutoNovo = [this] { btnIncluirProdutoClick(); };
}

void TF_TelemarketingAtendimento::filtraProdutos()
{
    painelListaProdutos->filtraProdutos();
}

void TF_TelemarketingAtendimento::validaQtdePretendida()
{
    painelListaProdutos->validaQtdePretendida();
}

QWidget* TF_TelemarketingAtendimento::criaAbaResumo()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabResumoPedido"));
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(4, 4, 4, 4);
    h->setSpacing(8);
    // Most fields of this tab are bound to the order header row.
    db::ClientDataSet* pedido = &m_dm->CDS_Pedido();

    // Left: the order and its delivery.
    auto* esquerda = new QVBoxLayout;
    auto* grbPedido = new QGroupBox(QStringLiteral("Pedido"), page);
    grbPedido->setObjectName(QStringLiteral("grbResumoPedido"));
    auto* fp = new QFormLayout(grbPedido);
    fp->setLabelAlignment(Qt::AlignRight);
    struct Campo {
        const char* rotulo;
        const char* nome;
        const char* campo;
    };
    const Campo campos[] = {{"Pedido Nº:", "dbResumoSequencialPedido", "SEQUENCIAL_PEDIDO"},
                            {"Emissão:", "dbResumoEmissao", "DATA_EMISSAO"},
                            {"Entrega:", "dbResumoEntrega", "DATA_ENTREGA"},
                            {"Categoria:", "dbResumoCategoria", "PED_DESCRICAO_CATEGORIA"},
                            {"Tabela de Preço:", "dbResumoTabela", "PED_DESCRICAO_TABELA_PRECO"},
                            {"Condição:", "dbResumoCondicao", "PED_DESCRICAO_COND_PGTO"}};
    for (const Campo& c : campos) {
        auto* t = new DBText(grbPedido);
        t->setObjectName(QString::fromLatin1(c.nome));
        t->setDataField(pedido, QString::fromLatin1(c.campo));
        fp->addRow(QString::fromUtf8(c.rotulo), t);
        // Only the order number shows "Novo" while empty.
        if (t->objectName() == QLatin1String("dbResumoSequencialPedido"))
            t->setEmptyText(QStringLiteral("Novo"));
    }
    DBLookupComboBox5 = seletor(grbPedido, QStringLiteral("DBLookupComboBox5"), &m_dm->cds(u"Cobranca"),
                                QStringLiteral("ID_ESPECIE_COBRANCA"), QStringLiteral("DESCRICAO"), 200);
    // Bound to the header, so the selector writes the agent's pick into ID_ESPECIE_COBRANCA.
    DBLookupComboBox5->setDataField(pedido, QStringLiteral("ID_ESPECIE_COBRANCA"));
    // After the selector wrote the agent's choice into the header.
    connect(DBLookupComboBox5, &QComboBox::activated, this, fw::guarded([this] { exibeSituacaoPagamento(); }));
    fp->addRow(QStringLiteral("Espécie Cobrança:"), DBLookupComboBox5);
    esquerda->addWidget(grbPedido);

    auto* grbEntrega = new QGroupBox(QStringLiteral("Local de Entrega"), page);
    grbEntrega->setObjectName(QStringLiteral("grbLocalEntrega"));
    auto* ev = new QVBoxLayout(grbEntrega);
    auto* caixas = new QHBoxLayout;
    ckbEnderecoPrincipal = new QCheckBox(QStringLiteral("Endereço Principal"), grbEntrega);
    ckbEnderecoPrincipal->setObjectName(QStringLiteral("ckbEnderecoPrincipal"));
    ckbOutroEndereco = new QCheckBox(QStringLiteral("Outro"), grbEntrega);
    ckbOutroEndereco->setObjectName(QStringLiteral("ckbOutroEndereco"));
    caixas->addWidget(ckbEnderecoPrincipal);
    caixas->addWidget(ckbOutroEndereco);
    caixas->addStretch();
    ev->addLayout(caixas);
    DBLookupComboBox2 = seletor(grbEntrega, QStringLiteral("DBLookupComboBox2"), &m_dm->cds(u"LocalEntrega"),
                                QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"), QStringLiteral("LOCAL_ENTREGA"), 200);
    DBLookupComboBox2->setDataField(pedido, QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"));
    // Enabled only while "Outro" is ticked, through the connection below and mostraEndereco.
    DBLookupComboBox2->setEnabled(false);
    ev->addWidget(DBLookupComboBox2);
    auto* principal = new DBText(grbEntrega);
    principal->setObjectName(QStringLiteral("dbLocalEntregaPrincipal"));
    principal->setDataField(&m_dm->cds(u"Cliente"), QStringLiteral("LOCAL_ENTREGA"));
    principal->setWordWrap(true);
    principal->setStyleSheet(QStringLiteral("color: #404040;"));
    ev->addWidget(principal);
    // Keeps the selector's enabling in step with the box; the header rule below may set it again
    // through mostraEndereco.
    connect(ckbOutroEndereco, &QCheckBox::toggled, DBLookupComboBox2, &QWidget::setEnabled);
    esquerda->addWidget(grbEntrega);

    pnlFrete = new QGroupBox(QStringLiteral("Frete"), page);
    pnlFrete->setObjectName(QStringLiteral("pnlFrete"));
    auto* ff = new QFormLayout(pnlFrete);
    dblkModalidadeFrete = seletor(pnlFrete, QStringLiteral("dblkModalidadeFrete"), &m_dm->cds(u"ModalidadePadrao"),
                                  QStringLiteral("CODIGO_MODALIDADE_FRETE"), QStringLiteral("DESC_MODALIDADE"), 180);
    dblkModalidadeFrete->setDataField(pedido, QStringLiteral("CODIGO_MODALIDADE_FRETE"));
    chkCobrarFrete = new fw::DBCheckBox(pnlFrete);
    chkCobrarFrete->setObjectName(QStringLiteral("chkCobrarFrete"));
    chkCobrarFrete->setText(QStringLiteral("Cobrar Frete do Cliente"));
    chkCobrarFrete->setDataField(pedido, QStringLiteral("COBRAR_FRETE_VENDA"));
    edtValorFrete = new fw::DBEdit(pnlFrete);
    edtValorFrete->setObjectName(QStringLiteral("edtValorFrete"));
    edtValorFrete->setDataField(pedido, QStringLiteral("VALOR_FRETE"));
    edtValorFrete->setAlignment(Qt::AlignRight);
    ff->addRow(QStringLiteral("Modalidade:"), dblkModalidadeFrete);
    ff->addRow(QString(), chkCobrarFrete);
    ff->addRow(QStringLiteral("Valor do Frete:"), edtValorFrete);
    esquerda->addWidget(pnlFrete);
    esquerda->addStretch();
    // Freight and delivery follow the order header's rules.
    connect(dblkModalidadeFrete, &fw::DBLookupComboBox::closedUp, this, fw::guarded([this] {
                if (m_cabecalho)
                    mostraFrete(m_cabecalho->aplicaRegrasFrete());
            }));
    connect(chkCobrarFrete, &QCheckBox::toggled, this, fw::guarded([this] {
                // A box the rules left disabled does not run them again.
                if (m_cabecalho && chkCobrarFrete->isEnabled())
                    mostraFrete(m_cabecalho->aplicaRegrasFrete());
            }));
    connect(ckbOutroEndereco, &QCheckBox::toggled, this, fw::guarded([this](bool marcado) {
                // Each address box asks the header with its own new state and the other box's; the
                // state returned sets both boxes and the selector.
                if (m_cabecalho)
                    mostraEndereco(m_cabecalho->marcaOutroEndereco(marcado, ckbEnderecoPrincipal->isChecked()));
            }));
    connect(ckbEnderecoPrincipal, &QCheckBox::toggled, this, fw::guarded([this](bool marcado) {
                if (m_cabecalho)
                    mostraEndereco(m_cabecalho->marcaEnderecoPrincipal(marcado, ckbOutroEndereco->isChecked()));
            }));
    h->addLayout(esquerda, 3);

    // Middle: items, chain distribution, consignment, observations.
    auto* meio = new QVBoxLayout;
    ckbDistribuicaoRede = new QCheckBox(QStringLiteral("Distribuição Rede"), page);
    ckbDistribuicaoRede->setObjectName(QStringLiteral("ckbDistribuicaoRede"));
    // Enabled later by configuraLimiteCredito from the credit panel's distribuicaoRede.
    ckbDistribuicaoRede->setEnabled(false);
    meio->addWidget(ckbDistribuicaoRede);
    // The box is the order's DISTRIBUICAO_REDE (the distribution itself is
    // the "Distribuição Rede" tab's).
    connect(ckbDistribuicaoRede, &QCheckBox::toggled, this, fw::guarded([this](bool marcado) {
                ckbDistribuicaoRedeClick(marcado);
            }));
    pgcResumo = new QTabWidget(page);
    pgcResumo->setObjectName(QStringLiteral("pgcResumo"));
    grdItensResumo = new fw::BandedGrid(pgcResumo);
    grdItensResumo->setObjectName(QStringLiteral("grdItensResumo"));
    using fw::SummaryKind;
    // Peso and Total show sums in the footer; the two columns given false are the ones
    // colunasFaixa shows or hides for a banded table.
    grdItensResumo->setColumns({}, {{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Código"), -1, 55},
                                    {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), -1, 185},
                                    {QStringLiteral("UNIDADE_MEDIDA_PEDIDO"), QStringLiteral("Un."), -1, 34},
                                    {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade"), -1, 75},
                                    {QStringLiteral("PESO"), QStringLiteral("Peso"), -1, 72, true, SummaryKind::Sum},
                                    {QStringLiteral("VALOR_UNITARIO"), QStringLiteral("Valor Unitário"), -1, 88},
                                    {QStringLiteral("PRECO_MINIMO"), QStringLiteral("Preço Mínimo"), -1, 88, false},
                                    {QStringLiteral("QUANTIDADE_ITEM_FATOR"), QStringLiteral("Nº Itens"), -1, 60, false},
                                    {QStringLiteral("VALOR_TOTAL"), QStringLiteral("Total"), -1, 85, true, SummaryKind::Sum}});
    // Each cell's colours come from coresItem: red text for a row below its minimum.
    grdItensResumo->setCellColors([this](int linha, int coluna) { return coresItem(linha, coluna); });
    // The order's items with their buttons.
    auto* produtos = new QWidget;
    produtos->setObjectName(QStringLiteral("tabProdutos"));
    auto* pdv = new QVBoxLayout(produtos);
    pdv->setContentsMargins(2, 2, 2, 2);
    pdv->setSpacing(2);
    auto* botoesItem = new QHBoxLayout;
    auto botaoItem = [&](const char* nome, const char* texto) {
        auto* b = new QToolButton(produtos);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(QString::fromUtf8(texto));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        fw::setHint(b, QString::fromUtf8(texto));
        b->setMinimumWidth(b->sizeHint().width());
        botoesItem->addWidget(b);
        return b;
    };
    b_adicionaNovoItem = botaoItem("b_adicionaNovoItem", "Incluir Novo Registro");
    b_adiciona = botaoItem("b_adiciona", "Editar Registro");
    b_exclui = botaoItem("b_exclui", "Excluir Registro");
    botoesItem->addStretch();
    pdv->addLayout(botoesItem);
    // The grid was created under the tab widget; it is moved into the products page here.
    grdItensResumo->setParent(produtos);
    pdv->addWidget(grdItensResumo, 1);
    lblExplicacaoItem = new QLabel(produtos);
    lblExplicacaoItem->setObjectName(QStringLiteral("lblExplicacaoItem"));
    lblExplicacaoItem->setWordWrap(true);
    lblExplicacaoItem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pdv->addWidget(lblExplicacaoItem);
    // Moving the grid's current row rewrites the price explanation under it.
    connect(grdItensResumo->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            fw::guarded([this] { explicaItemAtual(); }));
    pnlMensagemGrid = new QLabel(produtos);
    pnlMensagemGrid->setObjectName(QStringLiteral("pnlMensagemGrid"));
    // The notice's text is the bands'; ItemPreenchePrecoMinimo decides when it shows.
    pnlMensagemGrid->setText(sales::FaixasPedido::textoPainelMinimo());
    pnlMensagemGrid->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    pnlMensagemGrid->setVisible(false);
    pdv->addWidget(pnlMensagemGrid);
    // "Incluir Novo Registro" runs the same action as "&Incluir Produto".
    connect(b_adicionaNovoItem, &QToolButton::clicked, this, fw::guarded([this] { btnIncluirProdutoClick(); }));
    connect(b_adiciona, &QToolButton::clicked, this, fw::guarded([this] { b_adicionaClick(); }));
    connect(b_exclui, &QToolButton::clicked, this, fw::guarded([this] { b_excluiClick(); }));
    // A double click on an item edits it, like "Editar Registro".
    connect(grdItensResumo, &QAbstractItemView::doubleClicked, this, fw::guarded([this] { b_adicionaClick(); }));
    pgcResumo->addTab(produtos, QStringLiteral("&Produtos"));
    auto* distribuicao = new QWidget;
    distribuicao->setObjectName(QStringLiteral("tabDistribuicaoRede"));
    auto* ddv = new QVBoxLayout(distribuicao);
    ddv->setContentsMargins(2, 2, 2, 2);
    // The panel works on the same data module; the destructor deletes it explicitly while both
    // exist.
    painelDistribuicaoRede = new PainelDistribuicaoRede(*m_dm, distribuicao);
    ddv->addWidget(painelDistribuicaoRede);
    // "Destinos" writes the header first: the stores go into rows of the
    // order's items, and an item added later reads DISTRIBUICAO_REDE from
    // the database.
    painelDistribuicaoRede->antesDosDestinos = [this] {
        db::ClientDataSet& p = m_dm->CDS_Pedido();
        // Only a header being edited or inserted has anything to write.
        if (p.state() != db::DataSetState::Edit && p.state() != db::DataSetState::Insert)
            return;
        // An unstored header goes through the full header save; a stored one is posted and put
        // back in edit so the call keeps editing it.
        if (m_cabecalho && !m_cabecalho->pedidoGravado()) {
            gravaCabecalhoPedido();
            return;
        }
        p.post();
        p.edit();
    };
    pgcResumo->addTab(distribuicao, QStringLiteral("Distribuição Rede"));
    auto* remessa = new QWidget;
    remessa->setObjectName(QStringLiteral("tabRemessaContaOrdem"));
    auto* fr = new QFormLayout(remessa);
    edtClienteRemessa = new fw::DBEdit(remessa);
    edtClienteRemessa->setObjectName(QStringLiteral("edtClienteRemessa"));
    edtClienteRemessa->setDataField(pedido, QStringLiteral("CODIGO_CLIENTE_REMESSA"));
    edtClienteRemessa->setMaximumWidth(120);
    // The consignee: one of the customers linked to the call's agent.
    btnClienteRemessa = new TvnPesquisa(remessa);
    btnClienteRemessa->setObjectName(QStringLiteral("btnClienteRemessa"));
    btnClienteRemessa->setFixedSize(24, 24);
    auto* linhaRemessa = new QHBoxLayout;
    linhaRemessa->addWidget(edtClienteRemessa);
    linhaRemessa->addWidget(btnClienteRemessa);
    linhaRemessa->addStretch();
    fr->addRow(QStringLiteral("Cliente Remessa:"), linhaRemessa);
    auto* razaoRemessa = new DBText(remessa);
    razaoRemessa->setObjectName(QStringLiteral("dbRazaoClienteRemessa"));
    razaoRemessa->setDataField(pedido, QStringLiteral("RAZAO_CLIENTE_REMESSA"));
    fr->addRow(QStringLiteral("Razão Social:"), razaoRemessa);
    {
        // Search results come from the consignee SQL, all rows at once; the code goes to the edit
        // and the name to the text beside it.
        TValdorin* op = btnClienteRemessa->ValdorinOptions();
        op->Connection = &m_conn;
        op->setSQL(sales::cabecalho::pesquisaClienteRemessaSql());
        op->PacketRecords = -1;
        op->Result = 1;     // "Código"
        op->ResultDesc = 3; // "Razão Social"
        op->Default = 2;    // by trade name
        op->MsgNotFound = sales::cabecalho::mensagemClienteRemessaNaoLocalizado();
        op->setReturn(edtClienteRemessa);
        op->Description = razaoRemessa;
        btnClienteRemessa->OnParam = [this](TvnPesquisa* b) {
            // The header's agent, or the call's agent when the header has none.
            double agente = numeroDe(m_dm->CDS_Pedido(), u"CODIGO_REPRESENTANTE");
            if (agente <= 0)
                agente = m_ctx.codigoRepresentante;
            b->ValdorinOptions()->Params.ParamByName(QStringLiteral("CODIGO_REPRESENTANTE")).setValue(qint64(agente));
        };
        // The name shown is the header's joined column (display only).
        btnClienteRemessa->OnClick = [this, razaoRemessa] {
            db::ClientDataSet& p = m_dm->CDS_Pedido();
            if (p.state() == db::DataSetState::Edit || p.state() == db::DataSetState::Insert)
                p.fieldByName(u"RAZAO_CLIENTE_REMESSA").setValue(razaoRemessa->text());
        };
    }
    edtObservacaoNotaRemessa = new fw::DBEdit(remessa);
    edtObservacaoNotaRemessa->setObjectName(QStringLiteral("edtObservacaoNotaRemessa"));
    edtObservacaoNotaRemessa->setDataField(pedido, QStringLiteral("OBSERVACAO_NOTA_REMESSA"));
    fr->addRow(QStringLiteral("Observação Dados Adic. Nota Remessa:"), edtObservacaoNotaRemessa);
    pgcResumo->addTab(remessa, QStringLiteral("Remessa por Conta e Ordem"));
    auto* obs = new QWidget;
    obs->setObjectName(QStringLiteral("tabObservacoes"));
    auto* fo = new QFormLayout(obs);
    for (auto [texto, nome, campo] : {std::tuple{"Observação do Pedido:", "edtObservacaoPedido", "OBSERVACAO_PEDIDO"},
                                      std::tuple{"Observação de Entrega:", "edtObservacao", "OBSERVACAO"}}) {
        auto* e = new fw::DBEdit(obs);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataField(pedido, QString::fromLatin1(campo));
        fo->addRow(QString::fromUtf8(texto), e);
    }
    pgcResumo->addTab(obs, QStringLiteral("Observações"));
    // The distribution tab (1) and the consignment tab (2) start hidden; abre, the distribution
    // box and atualizaRemessa show them.
    pgcResumo->setTabVisible(1, false);
    pgcResumo->setTabVisible(2, false);
    // The distribution tab shows the order as it is now.
    connect(pgcResumo, &QTabWidget::currentChanged, this, fw::guarded([this](int aba) {
                // Only for the distribution tab (index 1), once the window is open.
                if (!m_aberto || aba != 1)
                    return;
                atualizaDistribuicao();
                // The stock the stores' orders will need, as the completion checks it.
                if (attendance::verificaEstoqueItens(*this) == sales::VerificacaoPedido::Aborta)
                    fw::abortSilently();
            }));
    meio->addWidget(pgcResumo, 1);
    h->addLayout(meio, 6);

    // Right: credit limits of the customer and of its chain, payment.
    auto* direita = new QVBoxLayout;
    pnlLimiteResumo = new QGroupBox(QStringLiteral("Limite Crédito - Cliente"), page);
    pnlLimiteResumo->setObjectName(QStringLiteral("pnlLimiteResumo"));
    auto* lg = new QGridLayout(pnlLimiteResumo);
    lg->setHorizontalSpacing(12);
    lblTituloLimiteResumo = rotulo(QString(), pnlLimiteResumo);
    lblTituloLimiteResumo->setObjectName(QStringLiteral("lblTituloLimiteResumo"));
    lg->addWidget(rotulo(QStringLiteral("Cliente"), pnlLimiteResumo), 0, 1, Qt::AlignRight);
    lg->addWidget(rotulo(QStringLiteral("Rede"), pnlLimiteResumo), 0, 2, Qt::AlignRight);
    struct Linha {
        const char* rotulo;
        const char* campo;
        DBText** cliente;
        DBText** rede;
        const char* nomeCliente;
        const char* nomeRede;
    };
    // Each row binds the customer column to Financeiro and the chain column to FinanceiroRede on
    // the same field, and stores both texts in the named members.
    const Linha linhas[] = {
        {"Limite de Crédito:", "LIMITE_CREDITO", &lblClienteLimiteCredito, &lblRedeLimiteCredito,
         "lblClienteLimiteCredito", "lblRedeLimiteCredito"},
        {"Limite p/ Pedido:", "LIMITE_PEDIDO", &lblClienteLimitePedido, &lblRedeLimitePedido, "lblClienteLimitePedido",
         "lblRedeLimitePedido"},
        {"Débito:", "LIMITE_DEBITO", &lblClienteDebito, &lblRedeDebito, "lblClienteDebito", "lblRedeDebito"},
        {"Disponível p/ Compra:", "SALDO", &lblClienteDisponivel, &lblRedeDisponivel, "lblClienteDisponivel",
         "lblRedeDisponivel"}};
    int r = 1;
    for (const Linha& l : linhas) {
        lg->addWidget(new QLabel(QString::fromUtf8(l.rotulo), pnlLimiteResumo), r, 0, Qt::AlignRight);
        for (auto [destino, nome, ds] : {std::tuple{l.cliente, l.nomeCliente, &m_dm->cds(u"Financeiro")},
                                         std::tuple{l.rede, l.nomeRede, &m_dm->cds(u"FinanceiroRede")}}) {
            auto* t = new DBText(pnlLimiteResumo);
            t->setObjectName(QString::fromLatin1(nome));
            t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setMinimumWidth(70);
            t->setDataField(ds, QString::fromLatin1(l.campo));
            *destino = t;
        }
        lg->addWidget(*l.cliente, r, 1);
        lg->addWidget(*l.rede, r, 2);
        ++r;
    }
    direita->addWidget(pnlLimiteResumo);

    auto* grbTotais = new QGroupBox(QStringLiteral("Totais do Pedido"), page);
    grbTotais->setObjectName(QStringLiteral("grbTotaisPedido"));
    auto* ft = new QFormLayout(grbTotais);
    ft->setLabelAlignment(Qt::AlignRight);
    lblResumoTotalPedido = total(grbTotais, QStringLiteral("lblResumoTotalPedido"));
    lblResumoPeso = total(grbTotais, QStringLiteral("lblResumoPeso"));
    lblResumoVolumes = total(grbTotais, QStringLiteral("lblResumoVolumes"));
    for (auto [texto, t] : {std::pair{"Total Pedido:", lblResumoTotalPedido}, std::pair{"Peso:", lblResumoPeso},
                            std::pair{"Volumes:", lblResumoVolumes}})
        ft->addRow(QString::fromUtf8(texto), t);
    direita->addWidget(grbTotais);

    grbQtdeNegociadaMix = new QGroupBox(QStringLiteral("Quantidade Negociada Por Pedido (Mix de Produtos)"), page);
    grbQtdeNegociadaMix->setObjectName(QStringLiteral("grbQtdeNegociadaMix"));
    auto* fm = new QFormLayout(grbQtdeNegociadaMix);
    edtQuantidadePrevista = new fw::DBEdit(grbQtdeNegociadaMix);
    edtQuantidadePrevista->setObjectName(QStringLiteral("edtQuantidadePrevista"));
    edtQuantidadePrevista->setDataField(pedido, QStringLiteral("QUANTIDADE_PREVISTA"));
    edtQuantidadePrevista->setAlignment(Qt::AlignRight);
    fm->addRow(QStringLiteral("Quantidade Prevista:"), edtQuantidadePrevista);
    auto* restante = new DBText(grbQtdeNegociadaMix);
    restante->setObjectName(QStringLiteral("dbRestanteMix"));
    restante->setDataField(pedido, QStringLiteral("RESTANTE_MIX_PRODUTO"));
    fm->addRow(QStringLiteral("Restante:"), restante);
    btnCalcular = new QToolButton(grbQtdeNegociadaMix);
    btnCalcular->setObjectName(QStringLiteral("btnCalcular"));
    btnCalcular->setText(QStringLiteral("&Calcular"));
    btnCalcular->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fw::setHint(btnCalcular, sales::FaixasPedido::dicaCalcular());
    fm->addRow(QString(), btnCalcular);
    connect(btnCalcular, &QToolButton::clicked, this, fw::guarded([this] { btnCalcularClick(); }));
    connect(edtQuantidadePrevista, &QLineEdit::editingFinished, this, fw::guarded([this] {
                if (!m_faixas)
                    return;
                // The bands can propose a new desired quantity, which then replaces the edit's
                // text.
                if (const std::optional<qint64> caixa =
                        m_faixas->saiQuantidadePrevista(edtQuantidadePretendida->text().trimmed().toLongLong()))
                    edtQuantidadePretendida->setText(QString::number(*caixa));
                refreshTexts(grbQtdeNegociadaMix);
            }));
    // Shown by preparaResumo and kept hidden unless the order is negotiated per order.
    grbQtdeNegociadaMix->setVisible(false);
    direita->addWidget(grbQtdeNegociadaMix);

    // The card payment: the order's status with the transaction history
    // and, once a link exists, what the service says of its payment now.
    pnlSituacaoPagamento = new QGroupBox(QStringLiteral("Situação do Pagamento"), page);
    pnlSituacaoPagamento->setObjectName(QStringLiteral("pnlSituacaoPagamento"));
    auto* sp = new QVBoxLayout(pnlSituacaoPagamento);
    auto* linhaSituacao = new QHBoxLayout;
    dbSituacaoPagamento = new DBText(pnlSituacaoPagamento);
    dbSituacaoPagamento->setObjectName(QStringLiteral("dbSituacaoPagamento"));
    dbSituacaoPagamento->setDataField(pedido, QStringLiteral("DESCRICAO_CARTAO_SITUACAO"));
    // An empty status reads as still waiting for a payment link.
    dbSituacaoPagamento->setEmptyText(attendance::textoAguardandoLink());
    dbSituacaoPagamento->setWordWrap(true);
    linhaSituacao->addWidget(dbSituacaoPagamento, 1);
    auto botaoSituacao = [&](const char* nome, const QString& texto, const QString& dica) {
        auto* b = new QToolButton(pnlSituacaoPagamento);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(texto);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        fw::setHint(b, dica);
        linhaSituacao->addWidget(b);
        return b;
    };
    btnSituacaoPagamento = botaoSituacao("btnSituacaoPagamento", QStringLiteral("Histórico"),
                                         QStringLiteral("Consultar Histórico das Transações de Pagamento"));
    btnAtualizaSituacaoPagamento = botaoSituacao("btnAtualizaSituacaoPagamento", QStringLiteral("Atualizar"),
                                                 QStringLiteral("Consultar a situação do pagamento do link"));
    sp->addLayout(linhaSituacao);
    lblSituacaoLink = new QLabel(pnlSituacaoPagamento);
    lblSituacaoLink->setObjectName(QStringLiteral("lblSituacaoLink"));
    lblSituacaoLink->setWordWrap(true);
    sp->addWidget(lblSituacaoLink);
    connect(btnSituacaoPagamento, &QToolButton::clicked, this, fw::guarded([this] { btnSituacaoPagamentoClick(); }));
    connect(btnAtualizaSituacaoPagamento, &QToolButton::clicked, this,
            fw::guarded([this] { atualizaSituacaoPagamento(); }));
    // Shown only for a card charge type, by exibeSituacaoPagamento.
    pnlSituacaoPagamento->setVisible(false);
    direita->addWidget(pnlSituacaoPagamento);
    direita->addStretch();
    h->addLayout(direita, 3);
    return page;
}

void TF_TelemarketingAtendimento::setAcoes(const attendance::AcoesAtendimento& acoes)
{
    m_acoes = acoes;
    // Without a caller's occurrence action the window's own dialog is used, so registrarOcorrencia
    // is set after every call here.
    if (!m_acoes.registrarOcorrencia)
        m_acoes.registrarOcorrencia = [](TF_TelemarketingAtendimento& w) { w.registraOcorrencia(); };
    habilitaAcoes();
}

void TF_TelemarketingAtendimento::registraOcorrencia()
{
    // The occurrence dialog of this call, shown without waiting (the call
    // goes on); a recorded occurrence shows in the call's history at once.
    if (!m_dlgOcorrencia) {
        // Created once and reused for later occurrences; as a child window it closes with the
        // call.
        m_dlgOcorrencia = new TF_TelemarketingFinalizar(this);
        connect(m_dlgOcorrencia, &TF_TelemarketingFinalizar::ocorrenciaRegistrada, this, fw::guarded([this] {
                    m_dm->chain(u"Q_Ocorrencias").reopen({{QStringLiteral("codigo_cliente"), m_ctx.codigoCliente}});
                }));
    }
    m_dlgOcorrencia->mostrarRegistro(sales::ContextoOcorrencia::daChamada(m_ctx.codigoCliente, m_ctx.codigoRepresentante,
                                                                          int(m_ctx.codigoEmpresa),
                                                                          m_ctx.idAtendimentoCallcenter, false),
                                     this);
}

void TF_TelemarketingAtendimento::habilitaAcoes()
{
    // What another window carries out is offered only once that window exists.
    auto oferece = [](QWidget* w, bool existe, const QString& dica) {
        // The enabling and the hint both follow whether the action exists.
        w->setEnabled(existe);
        fw::setHint(w, existe ? dica : dica + kEmBreve);
    };
    oferece(lnkContatos, bool(m_acoes.contatos), QStringLiteral("Contatos do cliente"));
    oferece(lnkEnderecos, bool(m_acoes.enderecos), QStringLiteral("Endereços do cliente"));
    oferece(B_Cortes, bool(m_acoes.cortes), QStringLiteral("Cortes do cliente"));
    oferece(btnUltimasCompras, bool(m_acoes.ultimasComprasProduto), QStringLiteral("Últimas compras do produto selecionado"));
    // Only the hint changes here; the button's enabling depends on the tab below.
    fw::setHint(B_Registrar, m_acoes.registrarOcorrencia ? QStringLiteral("Registrar uma ocorrência do atendimento")
                                                         : QStringLiteral("Registrar uma ocorrência do atendimento") + kEmBreve);
    // Once open, organizaBotoes sets visibility and enabling per tab; before that only Registrar's
    // enabling is set, off in edit mode.
    if (m_aberto)
        organizaBotoes();
    else
        B_Registrar->setEnabled(bool(m_acoes.registrarOcorrencia) && !modoEdicao());
}

// ---------------------------------------------------------------- opening

void TF_TelemarketingAtendimento::setQueryState(const QString& vQueryState, double vSequencialPedidoEdicao)
{
    if (!m_dm)
        return;
    // Only an edit takes the order number; any other state leaves SequencialPedidoEdicao as it
    // was.
    if (vQueryState == kEdit)
        SequencialPedidoEdicao = vSequencialPedidoEdicao;
    m_dm->Query_State = vQueryState;
}

bool TF_TelemarketingAtendimento::modoEdicao() const
{
    // False also when there is no data module.
    return m_dm && m_dm->Query_State == kEdit;
}

sales::atendimento::ClientePerfil TF_TelemarketingAtendimento::clientePerfil() const
{
    ClientePerfil c;
    c.codigoCliente = m_ctx.codigoCliente;
    c.codigoEmpresa = m_ctx.codigoEmpresa;
    c.cgc = m_ctx.cgc;
    c.cgcMatriz = m_ctx.cgcMatriz;
    c.sequencialPedidoEdicao = SequencialPedidoEdicao;
    // The profile asks for the ten last purchases.
    c.quantidadeUltimasCompras = 10;
    // The receivables boxes are read here only: ticking them later changes
    // nothing in the call window.
    c.liquidados = pnlPerfil->cb_Liquidados->isChecked();
    c.abertos = pnlPerfil->cb_EmAberto->isChecked();
    return c;
}

void TF_TelemarketingAtendimento::abre()
{
    // The busy cursor covers the whole opening. The order matters: the profile sets the credit
    // panel and the head-office flag, then the commercial start builds the selection and the
    // order, and only then are edit items, filters and the view set.
    fw::BusyCursor busy;
    // The server clock, once: the elapsed time is counted here from now on.
    m_relogio = RelogioAtendimento(db::DataHoraServidor(m_conn), m_ctx.inicioAtendimento);
    // Measures the milliseconds since the server time was read; tempoDecorrido hands them to
    // m_relogio.
    m_desdeLeitura.start();
    permissao_cadastro = permissaoCadastro(m_conn);
    abrePerfilCliente();
    iniciarPedido();
    abrePedidoAtendimento();
    // In edit mode the order's items are loaded into the header and its freight state is applied.
    if (modoEdicao() && m_cabecalho)
        mostraFrete(m_cabecalho->carregaItensEdicao());
    restauraFiltros();
    vPERMITE_LIBERAR_PRECO_VENDA = permiteLiberarPrecoVenda(m_conn);
    // The chain distribution of an order that has one.
    const bool distribuicao = numeroDe(m_dm->CDS_Pedido(), u"DISTRIBUICAO_REDE") == 1;
    // Ticked without running its handler, which would write the header and rebuild the
    // distribution.
    MarcaCheckBoxSemEvento(distribuicao, ckbDistribuicaoRede);
    // The distribution tab shows only when the box is both enabled and ticked.
    pgcResumo->setTabVisible(1, distribuicaoAtiva());
    refreshTexts(this);
    mostraEdicoesDePedido();
    // Set before colunasFaixa and organizaBotoes; every handler that checks m_aberto works from
    // here on.
    m_aberto = true;
    colunasFaixa();
    ItemPreenchePrecoMinimo();
    habilitaCabecalho();
    organizaBotoes();
}

void TF_TelemarketingAtendimento::FormShow()
{
    if (!m_aberto) {
        // Shown without abre(): read now; a failure closes the window as
        // soon as its loop runs.
        try {
            abre();
        } catch (...) {
            // The reject is queued to run once the modal loop starts; rethrowing hands the error
            // to whoever shows the form.
            QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
            throw;
        }
    }
    // Every show starts unfinished, so closeEvent runs the closing sequence again.
    atendimentoFinalizado = false;
    // The time shows at once rather than after the first tick.
    mostraTempo();
    tmrTempo->start();
    pgcAtendimento->setCurrentIndex(int(Aba::Atendimento));
    organizaBotoes();
    posicionaFoco();
}

void TF_TelemarketingAtendimento::abrePerfilCliente()
{
    // The profile read decides which credit origin applies and whether the head office's limit is
    // ignored.
    const PerfilCarregado p = sales::atendimento::abrePerfilCliente(*m_dm, clientePerfil());
    IgnorarLimiteCreditoMatriz = p.ignorarLimiteCreditoMatriz;
    configuraLimiteCredito(p.origem);
    pnlPerfil->mostraAnaliseCredito(p.analiseCreditoExterna);
    // Editing an order asks the profile for no last purchases; a new order asks for ten.
    pnlPerfil->setQuantidadeUltimasCompras(SequencialPedidoEdicao > 0 ? 0 : 10);
    pnlPerfil->atualizaTextos();
    lblDescNomeCliente->setText(m_ctx.descNomeCliente.isEmpty() ? QStringLiteral("Cliente") : m_ctx.descNomeCliente);
}

void TF_TelemarketingAtendimento::configuraLimiteCredito(OrigemLimite origem)
{
    // One PainelLimite drives the profile's limit, the summary's title, whether the distribution
    // box can be used, and which columns read zero.
    const PainelLimite p = painelLimite(origem);
    pnlPerfil->mostraLimite(p);
    pnlLimiteResumo->setTitle(p.titulo);
    ckbDistribuicaoRede->setEnabled(p.distribuicaoRede);
    mostraLimiteResumo(p);
}

void TF_TelemarketingAtendimento::mostraLimiteResumo(const PainelLimite& painel)
{
    for (DBText* t : {lblClienteLimiteCredito, lblClienteLimitePedido, lblClienteDebito, lblClienteDisponivel,
                      lblRedeLimiteCredito, lblRedeLimitePedido, lblRedeDebito, lblRedeDisponivel})
        t->setDataField(t->link().dataSet(), t->link().fieldName()); // shows the figures anew
    // A column that does not apply shows the fixed zero text over its binding.
    if (painel.zeraColunaCliente)
        for (DBText* t : {lblClienteLimiteCredito, lblClienteLimitePedido, lblClienteDebito, lblClienteDisponivel})
            t->setFixedText(textoLimiteZerado());
    if (painel.zeraColunaRede)
        for (DBText* t : {lblRedeLimiteCredito, lblRedeLimitePedido, lblRedeDebito, lblRedeDisponivel})
            t->setFixedText(textoLimiteZerado());
}

void TF_TelemarketingAtendimento::atualizaLimiteCredito()
{
    const PerfilCarregado p = sales::atendimento::atualizaLimiteCredito(*m_dm, clientePerfil());
    IgnorarLimiteCreditoMatriz = p.ignorarLimiteCreditoMatriz;
    // Titles and bindings stay; only the column that does not apply reads 0,00.
    mostraLimiteResumo(painelLimite(p.origem));
    pnlPerfil->atualizaTextos();
}

void TF_TelemarketingAtendimento::iniciarPedido()
{
    // The part of the order-header start the call stands on; the order
    // header (agreements, campaigns, the new header and its defaults) builds
    // on these selections.
    InicioPedido p;
    p.codigoEmpresa = m_ctx.codigoEmpresa;
    p.codigoCliente = m_ctx.codigoCliente;
    p.codigoRepresentante = m_ctx.codigoRepresentante;
    p.edicao = modoEdicao();
    // In edit each term comes from UltimasCompras' current row; a zero there falls back to the
    // context's value.
    if (p.edicao) {
        const db::ClientDataSet& compras = m_dm->cds(u"UltimasCompras");
        p.tabelaPrecoEdicao = numeroDe(compras, u"SEQUENCIAL_TABELA_PRECO");
        if (p.tabelaPrecoEdicao == 0)
            p.tabelaPrecoEdicao = m_ctx.tabPreco;
        p.condicaoPagamentoEdicao = numeroDe(compras, u"SEQUENCIAL_CONDICAO_PAGAMENTO");
        if (p.condicaoPagamentoEdicao == 0)
            p.condicaoPagamentoEdicao = m_ctx.condPagamento;
        p.categoriaEdicao = numeroDe(compras, u"SEQUENCIAL_CATEGORIA_PEDIDO");
        if (p.categoriaEdicao == 0)
            p.categoriaEdicao = m_ctx.catPedido;
    }
    const TermosIniciais t = iniciaTermosComerciais(*m_dm, p);
    // Without an agent the call cannot go on: the error is shown and opening stops.
    if (!t.temAgente) {
        fw::Dialogs::error(QString(), mensagemSemAgente(), QMessageBox::Ok);
        fw::abortSilently();
    }
    DBLookupComboBoxSelecionaAgente->setKeyValue(t.agente);
    for (fw::DBLookupComboBox* c : {DBLookupComboBoxSelecionaAgente, DBLookupComboBox3, DBLookupTabelaPreco, DBLookupComboBox1})
        c->setEnabled(!p.edicao);
    // From here on resizeEvent may lay out the bar.
    m_parametroVendaAberto = true;
    // CORTE_AUTOMATICO_PEDIDO 1 shows the cut columns and the cuts button.
    m_corteAutomatico = numeroDe(m_dm->cds(u"ParametroVenda"), u"CORTE_AUTOMATICO_PEDIDO") == 1;
    // Marks the order part as started, so abrePedidoAtendimento opens nothing more.
    TelemarketingPedidoAtendimento = true;

    // The order's items: the session's temporary ones for a new order, the
    // order's own otherwise; the totals on both tabs follow them.
    m_dm->usarItensPedidoNovo(!p.edicao);
    abreQuerys();
    // The selections of the start: campaigns, agreement and the price list
    // when a table and a condition are selected, else the grid's prompt.
    m_selecao = std::make_unique<SelecaoComercial>(*m_dm, *m_telaSelecao, p);
    aplicaSelecao(m_selecao->inicia(t));
    // The item rows: an edited order's by its number, a new order's temporary ones by the chosen
    // table.
    if (p.edicao)
        m_dm->chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), SequencialPedidoEdicao}});
    else
        m_dm->chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), t.tabelaPreco}});
    // Totals of an order without items read zero.
    struct Total {
        DBText* texto;
        const char* campo;
        const char* zero;
    };
    // All six totals read summary fields of the current item dataset; their empty text is the zero
    // in the field's format.
    for (const Total& t : {Total{lblTotalPedido, "VALOR_TOTAL_PEDIDO", "0,00"}, Total{lblPeso, "PESO_TOTAL", "0,0"},
                           Total{lblVolumes, "QTDE_UN_TOTAL", "0"}, Total{lblResumoTotalPedido, "VALOR_TOTAL_PEDIDO", "0,00"},
                           Total{lblResumoPeso, "PESO_TOTAL", "0,0"}, Total{lblResumoVolumes, "QTDE_UN_TOTAL", "0"}}) {
        t.texto->setDataField(m_dm->CDS_Item, QString::fromLatin1(t.campo));
        t.texto->setEmptyText(QString::fromLatin1(t.zero));
    }
    grdItensResumo->setDataSet(m_dm->CDS_Item);
    // criaPedido needs the selection and the item dataset, so it comes last.
    criaPedido();
    // An edited order negotiated per order shows its foreseen quantity as the desired one.
    if (p.edicao && vExibirQtdeNegociadaMixProduto)
        edtQuantidadePretendida->setText(textoDe(m_dm->CDS_Pedido(), u"QUANTIDADE_PREVISTA"));
}

void TF_TelemarketingAtendimento::abrePedidoAtendimento()
{
    // The order-header start prepared the order part already.
    if (TelemarketingPedidoAtendimento)
        return;
    // Without the commercial start, the customer's call records that are not orders are read and
    // the queries opened.
    m_dm->usarItensPedidoNovo(false);
    m_dm->chain(u"Q_ClientePedido")
        .reopen({{QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente}, {QStringLiteral("PEDIDO"), QStringLiteral("N")},
                 {QStringLiteral("ATENDIMENTO"), QStringLiteral("S")}});
    TelemarketingPedidoAtendimento = true;
    abreQuerys();
}

double TF_TelemarketingAtendimento::chave(const fw::DBLookupComboBox* combo) const
{
    const QVariant k = combo->keyValue();
    // 0 for no key or a null key, so callers can compare with 0.
    return k.isValid() && !k.isNull() ? k.toDouble() : 0;
}

void TF_TelemarketingAtendimento::abreQuerys()
{
    SelecaoPedido s;
    s.codigoEmpresa = m_ctx.codigoEmpresa;
    s.codigoCliente = m_ctx.codigoCliente;
    // The agent is the Agente list's current row, which the selector moves when a choice is made.
    s.codigoRepresentante = numeroDe(m_dm->cds(u"Agente"), u"CODIGO_REPRESENTANTE");
    s.edicao = modoEdicao();
    if (s.edicao) {
        // In edit the order number from UltimasCompras, else the one given to setQueryState.
        s.sequencialPedido = numeroDe(m_dm->cds(u"UltimasCompras"), u"SEQUENCIAL_PEDIDO");
        if (s.sequencialPedido == 0)
            s.sequencialPedido = SequencialPedidoEdicao;
    }
    s.tabelaPreco = chave(DBLookupTabelaPreco);
    s.condicaoPagamento = numeroDe(m_dm->cds(u"CondicaoPagamento"), u"SEQUENCIAL_CONDICAO_PAGAMENTO");
    const ResultadoAbreQuerys r = sales::atendimento::abreQuerys(*m_dm, s);
    // A category found because no table is selected goes to the category
    // selector; the price-table selector keeps showing no table.
    if (r.categoriaProposta > 0)
        DBLookupComboBox3->setKeyValue(r.categoriaProposta);
    // A fixed charge type locks the charge selector.
    DBLookupComboBox5->setEnabled(!r.especieCobrancaFixa);
}

void TF_TelemarketingAtendimento::restauraFiltros()
{
    QStringList nomes;
    for (QCheckBox* c : listaDeComponentesFiltro)
        nomes << c->objectName();
    bool mudou = false;
    // Each stored box is ticked without its handler; the list is filtered once at the end, and
    // only when some box changed.
    db::FilterFile().restore(kSecaoFiltros, nomes, [&](const QString& nome, bool marcado) {
        if (QCheckBox* c = findChild<QCheckBox*>(nome)) {
            mudou = mudou || c->isChecked() != marcado;
            MarcaCheckBoxSemEvento(marcado, c);
        }
    });
    if (mudou)
        filtraProdutos();
}

bool TF_TelemarketingAtendimento::gravaFiltros()
{
    QList<db::FilterFile::State> estados;
    for (QCheckBox* c : listaDeComponentesFiltro)
        estados.append({c->objectName(), c->isChecked()});
    // False when the file could not be written; closeEvent warns then.
    return db::FilterFile().save(kSecaoFiltros, estados);
}

void TF_TelemarketingAtendimento::posicionaFoco()
{
    // Focus goes to the first empty, enabled, visible selector in the order agent, category,
    // table, condition; when all are filled, to the price grid on the Atendimento tab.
    for (fw::DBLookupComboBox* c : {DBLookupComboBoxSelecionaAgente, DBLookupComboBox3, DBLookupTabelaPreco, DBLookupComboBox1})
        if (c->currentText().isEmpty() && c->isEnabled() && c->isVisibleTo(this)) {
            c->setFocus();
            return;
        }
    if (pgcAtendimento->currentIndex() == int(Aba::Atendimento))
        painelListaProdutos->grdConsultaPrecos->setFocus();
}

// ---------------------------------------------------------------- rules wired to the controls

void TF_TelemarketingAtendimento::organizaBotoes()
{
    // No current tab (index -1) is read as the first tab.
    const auto aba = static_cast<Aba>(std::max(0, pgcAtendimento->currentIndex()));
    const Botoes b = sales::atendimento::organizaBotoes(aba, modoEdicao(), m_corteAutomatico);
    B_Registrar->setVisible(b.registrarVisivel);
    // Registrar needs both the tab's rule and an action.
    B_Registrar->setEnabled(b.registrarHabilitado && bool(m_acoes.registrarOcorrencia));
    B_Cortes->setVisible(b.cortesVisivel);
    btnUltimasCompras->setVisible(b.ultimasComprasVisivel);
    // A negative band index means the profile grid has no cuts band.
    if (pnlPerfil->bandaCortes >= 0)
        pnlPerfil->cxdbUltimasCompras->setBandVisible(pnlPerfil->bandaCortes, m_corteAutomatico);
    painelListaProdutos->setBandaCortesVisivel(m_corteAutomatico);
    // The filler takes what the buttons and the order-number panel leave.
    int usado = 0;
    for (QWidget* w : {static_cast<QWidget*>(pnlAtendimentoAndamento), static_cast<QWidget*>(B_Registrar),
                       static_cast<QWidget*>(B_Cortes), static_cast<QWidget*>(btnUltimasCompras),
                       static_cast<QWidget*>(pnlFinalizar)})
        if (w->isVisibleTo(this))
            usado += w->sizeHint().width() + toolBar()->layout()->spacing();
    // Only the window's final (maximised) width counts: before it the
    // filler takes nothing, so it never holds the window wider.
    pnlPreenchimento->setFixedWidth(
        m_resize.permiteResize() ? 0 : larguraPreenchimento(width(), usado, pnlPedido->sizeHint().width()));
}

bool TF_TelemarketingAtendimento::clienteBloqueado(double codigoCliente)
{
    // The kind of the charge list's current row goes into the check; a blocked customer gets the
    // error here and true back.
    const QString tipo = textoDe(m_dm->cds(u"Cobranca"), u"TIPO");
    if (!sales::atendimento::clienteBloqueado(m_conn, codigoCliente, tipo))
        return false;
    fw::Dialogs::error(QString(), mensagemClienteBloqueado(), QMessageBox::Ok);
    return true;
}

void TF_TelemarketingAtendimento::pgcAtendimentoChange(int aba)
{
    // Tab changes are ignored until abre has finished.
    if (!m_aberto)
        return;
    organizaBotoes();
    // The Atendimento tab filters the list again; the summary is rebuilt from the database each
    // time it is entered.
    if (aba == int(Aba::Atendimento))
        filtraProdutos();
    else if (aba == int(Aba::Resumo))
        preparaResumo();
}

void TF_TelemarketingAtendimento::preparaResumo()
{
    fw::BusyCursor busy;
    // The summary always opens on its products tab.
    pgcResumo->setCurrentIndex(0);
    db::ClientDataSet& pedido = m_dm->CDS_Pedido();
    const double sequencial = numeroDe(pedido, u"SEQUENCIAL_PEDIDO");
    // The order's stored items are read again by its number, 0 for a new order not yet stored.
    m_dm->chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), sequencial}});
    pnlFrete->setVisible(visualizaFretePedido(m_conn));
    // The delivery place is the order's own.
    const db::Field* local = pedido.isActive() && pedido.currentRow() >= 0 ? pedido.findField(u"SEQUENCIAL_LOCAL_ENTREGA")
                                                                            : nullptr;
    const bool principal = entregaNoEnderecoPrincipal(local ? local->value() : QVariant());
    // Exactly one of the two boxes is ticked, without their handlers, and the selector follows
    // "Outro".
    MarcaCheckBoxSemEvento(principal, ckbEnderecoPrincipal);
    MarcaCheckBoxSemEvento(!principal, ckbOutroEndereco);
    DBLookupComboBox2->setEnabled(ckbOutroEndereco->isChecked());
    if (modoEdicao()) {
        const QVariantMap credito{{QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente},
                                  {QStringLiteral("CODIGO_EMPRESA"), m_ctx.codigoEmpresa},
                                  {QStringLiteral("SEQUENCIAL_PEDIDO"), 0}};
        m_dm->chain(u"Q_Credito_Cliente").reopen(credito);
        m_dm->chain(u"Q_Credito_Rede").reopen(credito);
        const bool variacao = numeroDe(pedido, u"VARIACAO_UNIDADE_VENDIDA") == 1;
        const QString tipo = textoDe(pedido, u"TIPO_QTDE_NEGOCIADA");
        vExibirQtdeNegociadaMixProduto = variacao && tipo == QLatin1String("P");
        vQtdeNegociadaPorItem = variacao && tipo == QLatin1String("I");
        painelListaProdutos->setNegociaPorPedido(vExibirQtdeNegociadaMixProduto);
    }
    grdItensResumo->setDataSet(m_dm->CDS_Item);
    grbQtdeNegociadaMix->setVisible(vExibirQtdeNegociadaMixProduto);
    // A new order negotiated per order copies the desired quantity into the header's
    // QUANTIDADE_PREVISTA while the header is editable.
    if (vExibirQtdeNegociadaMixProduto && !modoEdicao() &&
        (pedido.state() == db::DataSetState::Edit || pedido.state() == db::DataSetState::Insert))
        pedido.fieldByName(u"QUANTIDADE_PREVISTA").setValue(edtQuantidadePretendida->text().toLongLong());
    atualizaRemessa();
    exibeSituacaoPagamento();
    refreshTexts(pgcResumo->parentWidget());
    mostraEdicoesDePedido();
}

void TF_TelemarketingAtendimento::atualizaRemessa()
{
    // The order's category decides, looked up by its key in the category
    // list (the list's cursor may still be on another row).
    const db::ClientDataSet& categorias = m_dm->CDS_Categoria();
    const db::ClientDataSet& pedido = m_dm->CDS_Pedido();
    bool remessa = false;
    const int cSeq = categorias.isActive() ? categorias.fieldIndex(u"SEQUENCIAL_CATEGORIA_PEDIDO") : -1;
    const int cRemessa = categorias.isActive() ? categorias.fieldIndex(u"GERAR_NOTA_REMESSA") : -1;
    // The category chosen in the call (the header receives it when it is saved).
    double categoria = m_selecao ? m_selecao->categoria() : 0;
    if (categoria <= 0)
        categoria = numeroDe(pedido, u"SEQUENCIAL_CATEGORIA_PEDIDO");
    // The rows are scanned by key without moving the list's cursor: an order in category 7 finds
    // the row with key 7 and shows the tab when its GERAR_NOTA_REMESSA is 1. A missing column or
    // no category falls back to the list's current row.
    if (cSeq >= 0 && cRemessa >= 0 && categoria > 0) {
        for (int i = 0; i < categorias.recordCount(); ++i) {
            const db::RowId id = categorias.rowIdAt(i);
            if (numeroDoValor(categorias.rowValue(id, cSeq)) == categoria) {
                remessa = numeroDoValor(categorias.rowValue(id, cRemessa)) == 1;
                break;
            }
        }
    } else {
        remessa = numeroDe(categorias, u"GERAR_NOTA_REMESSA") == 1;
    }
    pgcResumo->setTabVisible(2, remessa);
}

void TF_TelemarketingAtendimento::exibeSituacaoPagamento()
{
    db::ClientDataSet& cobrancas = m_dm->cds(u"Cobranca");
    if (!cobrancas.isActive())
        return;
    // The kind of the charge type chosen in the selector.
    QString tipo;
    const int cId = cobrancas.fieldIndex(u"ID_ESPECIE_COBRANCA");
    const int cTipo = cobrancas.fieldIndex(u"TIPO");
    // The header's charge type: what the order is paid with.
    double escolhida = numeroDe(m_dm->CDS_Pedido(), u"ID_ESPECIE_COBRANCA");
    // When the header has no charge type yet, the selector's key is used.
    if (escolhida <= 0)
        escolhida = numeroDoValor(DBLookupComboBox5->keyValue());
    if (cId >= 0 && cTipo >= 0)
        for (int i = 0; i < cobrancas.recordCount(); ++i) {
            const db::RowId id = cobrancas.rowIdAt(i);
            if (numeroDoValor(cobrancas.rowValue(id, cId)) == escolhida) {
                tipo = cobrancas.rowValue(id, cTipo).toString().trimmed();
                break;
            }
        }
    // "CT" is the card kind; only then is the payment panel shown and its status text refreshed.
    const bool cartao = tipo == QLatin1String("CT");
    pnlSituacaoPagamento->setVisible(cartao);
    if (cartao)
        dbSituacaoPagamento->refresh();
}

void TF_TelemarketingAtendimento::btnSituacaoPagamentoClick()
{
    TF_HistoricoTransacaoPagamentoCRM historico(m_conn, this);
    historico.SetSequencialPedido(numeroDe(m_dm->CDS_Pedido(), u"SEQUENCIAL_PEDIDO"));
    historico.showModal();
}

void TF_TelemarketingAtendimento::atualizaSituacaoPagamento()
{
    const attendance::SituacaoLink s = attendance::consultaSituacaoPagamento(*this);
    // The service's answer is shown whatever it says.
    lblSituacaoLink->setText(s.texto);
    // The order's status as the answer left it; the header's row is not
    // touched (its post never writes the card status).
    if (s.consultado && !s.descricaoCartaoSituacao.isEmpty())
        dbSituacaoPagamento->setFixedText(s.descricaoCartaoSituacao);
}

void TF_TelemarketingAtendimento::mostraEdicoesDePedido()
{
    // The order's edits show its values through the formats its open set.
    for (fw::DBEdit* e : findChildren<fw::DBEdit*>())
        e->setDataField(e->link().dataSet(), e->link().fieldName());
}

// ---------------------------------------------------------------- actions

void TF_TelemarketingAtendimento::B_RegistrarClick()
{
    // The checks also cover calls made while the button is disabled or without an action.
    if (!B_Registrar->isEnabled() || !m_acoes.registrarOcorrencia)
        return;
    m_acoes.registrarOcorrencia(*this);
}

void TF_TelemarketingAtendimento::B_FinalizarClick()
{
    // The caller's closing sequence may refuse, keeping the window; setting atendimentoFinalizado
    // first makes closeEvent skip that sequence.
    if (m_acoes.encerrar && !m_acoes.encerrar(*this))
        return;
    atendimentoFinalizado = true;
    close();
}

void TF_TelemarketingAtendimento::B_CortesClick()
{
    if (B_Cortes->isEnabled() && m_acoes.cortes)
        m_acoes.cortes(*this);
}

void TF_TelemarketingAtendimento::btnUltimasComprasClick()
{
    // Needs both an enabled button and the action.
    if (!btnUltimasCompras->isEnabled() || !m_acoes.ultimasComprasProduto)
        return;
    // The purchases of the product the price list is on.
    const db::ClientDataSet& precos = m_dm->cds(u"ConsultaPrecos");
    if (!precos.isActive() || precos.currentRow() < 0) {
        fw::Dialogs::error(QString(),
                           QStringLiteral("Operação não permitida! É necessário selecionar um produto antes de listar as "
                                          "últimas compras. Por favor verifique."),
                           QMessageBox::Ok);
        return;
    }
    m_acoes.ultimasComprasProduto(*this);
}

void TF_TelemarketingAtendimento::ContatosClick()
{
    // Contacts need an entity id; the window the action returns, if any, is shown without
    // blocking.
    if (m_ctx.idEntidade <= 0) {
        fw::Dialogs::warning(QString(), QStringLiteral("É necessário que o Cliente seja também uma Entidade! "), QMessageBox::Ok);
        return;
    }
    if (!m_acoes.contatos)
        return;
    if (QWidget* w = m_acoes.contatos(*this))
        mostraSemBloquear(w);
}

void TF_TelemarketingAtendimento::EnderecosClick()
{
    if (!m_acoes.enderecos)
        return;
    if (QWidget* w = m_acoes.enderecos(*this)) {
        // A fixed size, centred on the screen this window is on.
        w->resize(793, 496);
        if (const QScreen* tela = screen()) {
            QRect r(QPoint(), w->size());
            r.moveCenter(tela->availableGeometry().center());
            w->move(r.topLeft());
        }
        mostraSemBloquear(w);
    }
}

void TF_TelemarketingAtendimento::mostraSemBloquear(QWidget* w)
{
    // Qt blocks input to any window outside the modal call window's
    // family: one shown without blocking must be its child.
    if (w->parentWidget() != this)
        w->setParent(this, w->windowFlags() | Qt::Window);
    else if (!w->isWindow())
        w->setWindowFlags(w->windowFlags() | Qt::Window);
    w->show();
    w->raise();
    w->activateWindow();
}

void TF_TelemarketingAtendimento::agenteSaiu()
{
    const double agente = chave(DBLookupComboBoxSelecionaAgente);
    // No key, or the same agent: nothing changes. Otherwise the context's agent, its callback and
    // the selection follow the new one.
    if (agente <= 0 || agente == m_ctx.codigoRepresentante)
        return;
    m_ctx.codigoRepresentante = agente;
    if (m_ctx.agenteAlterado)
        m_ctx.agenteAlterado(agente);
    // The agent's campaigns, and the list read again for that agent.
    if (m_selecao)
        aplicaSelecao(m_selecao->agenteAlterado(agente));
}

// ---------------------------------------------------------------- commercial selectors

void TF_TelemarketingAtendimento::listaDoSeletorAberta(fw::DBLookupComboBox* combo)
{
    // Remembered so the close-up and a following "activated" are paired, as the connections in
    // criaCabecalho expect.
    m_listaAberta = combo;
    // While a list is dropped down the grid gives way to what to choose.
    QString aviso;
    if (combo == DBLookupTabelaPreco)
        aviso = textoSelecioneTabela();
    else if (combo == DBLookupComboBox1)
        aviso = textoSelecioneCondicao();
    else if (combo == DBLkC_CampanhaFIFO)
        aviso = textoSelecioneCampanha();
    // The agent and category lists leave the grid as it is.
    if (!aviso.isEmpty())
        mostraGradeProdutos(false, aviso);
}

void TF_TelemarketingAtendimento::seletorFechado(fw::DBLookupComboBox* combo)
{
    // The agent is handled by agenteSaiu whether its list closed or the selector was left.
    if (combo == DBLookupComboBoxSelecionaAgente) {
        agenteSaiu();
        return;
    }
    // Nothing while another selection runs; a warning box's event loop could otherwise start a
    // second one.
    if (!m_selecao || m_emSelecao)
        return;
    const QVariant k = combo->keyValue();
    executaSelecao([&] {
        if (combo == DBLookupTabelaPreco)
            return m_selecao->tabelaFechada(k);
        if (combo == DBLookupComboBox1)
            return m_selecao->condicaoFechada(k);
        if (combo == DBLkC_CampanhaFIFO)
            return m_selecao->campanhaFechada(k);
        // The category runs again only when its key differs from the last category handled.
        if (combo == DBLookupComboBox3 && chave(combo) != m_selecao->ultimaCategoriaSelecionada)
            return m_selecao->categoriaFechada(k);
        return sales::atendimento::Resultado{};
    });
}

void TF_TelemarketingAtendimento::seletorSaiu(fw::DBLookupComboBox* combo)
{
    if (combo == DBLookupComboBoxSelecionaAgente) {
        agenteSaiu();
        return;
    }
    if (!m_selecao || m_emSelecao)
        return;
    const QVariant k = combo->keyValue();
    executaSelecao([&] {
        if (combo == DBLookupTabelaPreco)
            return m_selecao->tabelaSaiu(k);
        // Leaving the condition or the campaign uses the same handlers as their close-up; only
        // table and category have leave handlers of their own.
        if (combo == DBLookupComboBox1)
            return m_selecao->condicaoFechada(k);
        if (combo == DBLkC_CampanhaFIFO)
            return m_selecao->campanhaFechada(k);
        if (combo == DBLookupComboBox3)
            return m_selecao->categoriaSaiu(k);
        return sales::atendimento::Resultado{};
    });
}

void TF_TelemarketingAtendimento::executaSelecao(const std::function<sales::atendimento::Resultado()>& handler)
{
    // A warning box of a handler runs the event loop: no second handler
    // meanwhile. A failed one still leaves the selectors and the grid
    // showing the selections as they are.
    const QScopedValueRollback<bool> emSelecao(m_emSelecao, true);
    fw::BusyCursor busy;
    try {
        aplicaSelecao(handler());
    } catch (...) {
        // An empty result still redraws the selectors and the grid from the selection.
        aplicaSelecao({});
        throw;
    }
}

void TF_TelemarketingAtendimento::aplicaSelecao(const sales::atendimento::Resultado& r)
{
    // The values for the order header (r.cabecalho) are written by the
    // order header when it is being edited.
    (void)r;
    const SelecaoComercial& s = *m_selecao;
    // A key of 0 or less clears the selector.
    auto chaveOuNenhuma = [](double k) { return k > 0 ? QVariant(k) : QVariant(); };
    DBLookupTabelaPreco->setKeyValue(chaveOuNenhuma(s.tabela()));
    DBLookupComboBox1->setKeyValue(chaveOuNenhuma(s.condicao()));
    DBLookupComboBox3->setKeyValue(chaveOuNenhuma(s.categoria()));
    // The campaign keeps 0, its "Nenhuma" row, instead of clearing.
    DBLkC_CampanhaFIFO->setKeyValue(s.campanha()); // 0 is "Nenhuma"
    Pnl_Campanha->setVisible(s.painelCampanhaVisivel());
    DBLkC_CampanhaFIFO->setEnabled(s.campanhaHabilitada());
    // The selector shows the header's charge type (what the order is paid
    // with, the agent's own choice included); the selection's proposal only
    // while the header has none.
    const double especieCabecalho = numeroDe(m_dm->CDS_Pedido(), u"ID_ESPECIE_COBRANCA");
    if (especieCabecalho > 0)
        DBLookupComboBox5->setKeyValue(especieCabecalho);
    else if (s.especieCobranca() > 0)
        DBLookupComboBox5->setKeyValue(s.especieCobranca());
    // The negotiation mode comes from the selection and drives the desired-quantity edit and the
    // panel's column.
    vExibirQtdeNegociadaMixProduto = s.vExibirQtdeNegociadaMixProduto;
    vQtdeNegociadaPorItem = s.vQtdeNegociadaPorItem;
    edtQuantidadePretendida->setEnabled(vExibirQtdeNegociadaMixProduto);
    painelListaProdutos->setNegociaPorPedido(vExibirQtdeNegociadaMixProduto);
    // The list's open handler filtered a reloaded list already; an unchanged
    // list keeps what it showed.
    mostraGradeProdutos(s.gradeVisivel(), s.textoPainel());
    // The item grid's band columns and minimum prices follow the table.
    colunasFaixa();
    ItemPreenchePrecoMinimo();
    // The category decides the consignment tab, the charge type the payment row.
    atualizaRemessa();
    exibeSituacaoPagamento();
}

void TF_TelemarketingAtendimento::mostraGradeProdutos(bool visivel, const QString& aviso)
{
    lblTabelaPreco->setText(aviso);
    // Either the notice or the grid is visible, never both.
    pnlTabelaPreco->setVisible(!visivel);
    painelListaProdutos->grdConsultaPrecos->setVisible(visivel);
}

// ---------------------------------------------------------------- elapsed time

QString TF_TelemarketingAtendimento::tempoDecorrido() const
{
    // Before abre the timer is invalid and 0 ms is passed.
    return m_relogio.texto(m_desdeLeitura.isValid() ? m_desdeLeitura.elapsed() : 0);
}

void TF_TelemarketingAtendimento::mostraTempo()
{
    lblTempoAtendimento->setText(tempoDecorrido());
}

void TF_TelemarketingAtendimento::paraTempo()
{
    tmrTempo->stop();
}

// ---------------------------------------------------------------- window events

bool TF_TelemarketingAtendimento::previewKeyPress(QKeyEvent* event)
{
    return TCF_Global_Form7::previewKeyPress(event);
}

void TF_TelemarketingAtendimento::closeEvent(QCloseEvent* event)
{
    // Finalizar has already run the sequence, so atendimentoFinalizado skips it; a window that
    // never opened closes without it.
    if (m_aberto && !atendimentoFinalizado) {
        // A closing sequence that fails (its error shown) keeps the window.
        bool pode = false;
        fw::guardEvent([&] { pode = !m_acoes.encerrar || m_acoes.encerrar(*this); });
        if (!pode) {
            event->ignore();
            return;
        }
    }
    // The filters are saved on every close of an opened window; a failed save warns but still
    // closes.
    if (m_aberto && !gravaFiltros())
        fw::Dialogs::warning(QString(), QStringLiteral("Não foi possível gravar os filtros de produtos do atendimento."),
                             QMessageBox::Ok);
    paraTempo();
    TCF_Global_Form7::closeEvent(event);
}

bool TF_TelemarketingAtendimento::eventFilter(QObject* watched, QEvent* event)
{
    // A selector's list dropped down.
    if (event->type() == QEvent::Show)
        if (fw::DBLookupComboBox* c = m_popups.value(watched))
            fw::guardEvent([this, c] { listaDoSeletorAberta(c); });
    // Leaving a commercial selector for another control of the window (not
    // for its own list or another window, such as a warning box).
    if (event->type() == QEvent::FocusOut) {
        // PopupFocusReason covers the combo's own list taking focus, ActiveWindowFocusReason
        // another window such as a message box.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        auto* c = qobject_cast<fw::DBLookupComboBox*>(watched);
        // Only the five commercial selectors are in m_popups.
        if (c && m_popups.key(c) && motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason)
            fw::guardEvent([this, c] { seletorSaiu(c); });
    }
    // The event is never consumed here.
    return TCF_Global_Form7::eventFilter(watched, event);
}

void TF_TelemarketingAtendimento::resizeEvent(QResizeEvent* event)
{
    TCF_Global_Form7::resizeEvent(event);
    // The first size of the shown window that fills the screen (the
    // maximising at show) is kept for good: the tool bar is laid out for it
    // and every later resize is refused.
    if (!isVisible() || !m_resize.permiteResize() || !preencheTela())
        return;
    m_resize.aceita();
    setFixedSize(size());
    // Before the commercial start the bar is left for organizaBotoes to lay out later.
    if (m_parametroVendaAberto)
        organizaBotoes();
}

bool TF_TelemarketingAtendimento::preencheTela() const
{
    const QScreen* tela = screen();
    if (!tela || !(windowState() & Qt::WindowMaximized))
        return false;
    const QRect area = tela->availableGeometry();
    // The frame, not the client area, is compared, so the title bar and borders count.
    return frameGeometry().width() >= area.width() && frameGeometry().height() >= area.height();
}

// ---------------------------------------------------------------- the order: header and items

void TF_TelemarketingAtendimento::criaPedido()
{
    db::ClientDataSet& pedido = m_dm->CDS_Pedido();
    // The item price rules and the item dialog ask the same price source.
    m_precos = std::make_unique<sales::FontePrecosBanco>(m_conn);
    m_efeitosCabecalho = std::make_unique<EfeitosCabecalhoJanela>(*this);
    // Each part takes references to the ones built before it; the destructor frees them in
    // reverse.
    m_cabecalho = std::make_unique<sales::CabecalhoPedido>(
        *m_dm, *m_efeitosCabecalho,
        sales::ContextoCabecalho{m_ctx.codigoEmpresa, m_ctx.codigoCliente, m_ctx.codigoRepresentante});
    // The header hooks its handlers into the data module's events.
    m_cabecalho->instalaEventos();
    m_efeitosItens = std::make_unique<EfeitosItensJanela>(*this, *m_precos);
    // The item checks read the call's campaign, negotiation mode and table each time they ask, not
    // once.
    m_efeitosItens->validacao().estadoChamada = [this] {
        sales::EstadoChamadaItem e;
        e.campanhaCabecalho = campanhaSelecionada();
        e.negociacaoPorPedido = vExibirQtdeNegociadaMixProduto;
        e.tabelaSelecionada = qint64(chave(DBLookupTabelaPreco));
        return e;
    };
    m_fluxo = std::make_unique<sales::ItemPedidoFluxo>(*m_dm, *m_efeitosItens);
    m_efeitosFaixas = std::make_unique<EfeitosFaixasJanela>();
    m_faixas = std::make_unique<sales::FaixasPedido>(m_efeitosItens->validacao(), *m_efeitosFaixas);
    // Every post of a temporary item: the selectors follow the items.
    m_dm->eventosJanela.CDS_TempItemPedidoAfterPost = [this](db::ClientDataSet&) {
        habilitaCabecalho();
        // The figures are redrawn only when the bands report a changed remainder.
        if (m_faixas && m_faixas->atualizaRestante())
            refreshTexts(grbQtdeNegociadaMix);
    };
    // UTILIZA_ESTOQUE_RESERVADO 1 is passed to the item data reader.
    const bool reservado = numeroDe(m_dm->cds(u"ParametrosVendas"), u"UTILIZA_ESTOQUE_RESERVADO") == 1;
    m_dadosItem = std::make_unique<sales::pedido_item::DadosItemBanco>(m_conn, qint64(m_ctx.codigoEmpresa), reservado);

    try {
        if (!modoEdicao()) {
            // A new order: its header row with the header's defaults, written
            // with the first item.
            pedido.insert();
            // The header's category search read the category list again:
            // the selector shows the header's category.
            const double categoria = numeroDe(pedido, u"SEQUENCIAL_CATEGORIA_PEDIDO");
            if (categoria > 0)
                DBLookupComboBox3->setKeyValue(categoria);
            mostraEndereco(sales::cabecalho::enderecoAoInserir(ckbOutroEndereco->isChecked()));
            mostraFrete(m_cabecalho->aplicaRegrasFrete());
        } else {
            // The order reopened: in edit when it may be changed.
            m_cabecalho->editaCabecalho();
        }
    } catch (...) {
        // A failure leaves no half-inserted or half-edited header row: it is cancelled and the
        // error passed on.
        if (pedido.state() == db::DataSetState::Insert || pedido.state() == db::DataSetState::Edit)
            pedido.cancel();
        throw;
    }
}

qint64 TF_TelemarketingAtendimento::campanhaSelecionada() const
{
    return m_selecao ? qint64(m_selecao->campanha()) : 0;
}

void TF_TelemarketingAtendimento::mostraFrete(const sales::cabecalho::EstadoFrete& e)
{
    // The box, the value and the value's form label hide together.
    chkCobrarFrete->setVisible(e.visivel);
    edtValorFrete->setVisible(e.visivel);
    if (auto* form = qobject_cast<QFormLayout*>(pnlFrete->layout()))
        if (QWidget* rotuloValor = form->labelForField(edtValorFrete))
            rotuloValor->setVisible(e.visivel);
    chkCobrarFrete->setEnabled(e.cobrarHabilitado);
    MarcaCheckBoxSemEvento(e.cobrar, chkCobrarFrete);
    edtValorFrete->setReadOnly(!e.valorEditavel);
    // A read-only value is painted in the button colour.
    edtValorFrete->setStyleSheet(e.valorEditavel ? QString() : QStringLiteral("background: palette(button);"));
    db::ClientDataSet& p = m_dm->CDS_Pedido();
    const bool emEdicao = p.state() == db::DataSetState::Edit || p.state() == db::DataSetState::Insert;
    // Header fields are written only while the row is editable; otherwise only the controls
    // change.
    if (emEdicao) {
        // The box's state is the header's COBRAR_FRETE_VENDA.
        p.fieldByName(u"COBRAR_FRETE_VENDA").setValue(e.cobrar ? 1 : 0);
        if (e.zeraValor)
            p.fieldByName(u"VALOR_FRETE").setValue(0);
    }
}

void TF_TelemarketingAtendimento::mostraEndereco(const sales::cabecalho::EstadoEndereco& e)
{
    MarcaCheckBoxSemEvento(e.principal, ckbEnderecoPrincipal);
    MarcaCheckBoxSemEvento(e.outro, ckbOutroEndereco);
    DBLookupComboBox2->setEnabled(e.seletorHabilitado);
}

void TF_TelemarketingAtendimento::gravaCabecalhoPedido()
{
    sales::GravacaoCabecalho g;
    g.negociaPorPedido = vExibirQtdeNegociadaMixProduto;
    const QString pretendida = edtQuantidadePretendida->text().trimmed();
    if (!pretendida.isEmpty())
        g.quantidadePretendida = db::Decimal::fromInt(pretendida.toLongLong());
    // The item flow's FinalizaAtendimentoComErro flag goes with the save.
    g.listaComErro = m_fluxo && m_fluxo->FinalizaAtendimentoComErro;
    m_cabecalho->gravaCabecalhoPedido(g);
    refreshTexts(this);
}

void TF_TelemarketingAtendimento::habilitaCabecalho()
{
    const db::ClientDataSet* itens = m_dm->CDS_Item;
    // No item dataset, a closed one or an empty one all count as no items.
    const bool semItens = !itens || !itens->isActive() || itens->isEmpty();
    // Edit mode keeps the order's terms fixed.
    const bool livres = !modoEdicao() && sales::ItemPedidoFluxo::seletoresLiberados(m_dm->CDS_TempItemPedido());
    for (fw::DBLookupComboBox* c : {DBLookupComboBox1, DBLookupTabelaPreco, DBLookupComboBoxSelecionaAgente, DBLookupComboBox3})
        c->setEnabled(livres);
    // Editing and deleting need an item.
    b_adiciona->setEnabled(!semItens);
    b_exclui->setEnabled(!semItens);
}

void TF_TelemarketingAtendimento::itensAlterados()
{
    // The totals, the selectors, the minimum prices and the credit follow
    // the items.
    habilitaCabecalho();
    ItemPreenchePrecoMinimo();
    // "Restante" again now that the items are read back: the items' own
    // after-post runs before the stored line is in their totals.
    if (m_faixas)
        m_faixas->atualizaRestante();
    atualizaLimiteCredito();
    refreshTexts(this);
    // CDS_Item is a pointer the data module can switch, so the grid is bound to it again.
    grdItensResumo->setDataSet(m_dm->CDS_Item);
    atualizaDistribuicao();
    explicaItemAtual();
}

void TF_TelemarketingAtendimento::explicaItemAtual()
{
    db::ClientDataSet* itens = m_dm->CDS_Item;
    // Cleared while opening, without item effects, or while the item row is not in browse.
    if (!m_aberto || !m_efeitosItens || !itens || !itens->isActive() || itens->currentRow() < 0 ||
        itens->state() != db::DataSetState::Browse) {
        lblExplicacaoItem->clear();
        return;
    }
    QString produto = textoDe(*itens, u"CODIGO_PRODUTO").trimmed();
    QStringList partes;
    try {
        const sales::ResultadoValidacao r = m_efeitosItens->validacao().explica(*itens, modoEdicao());
        // The band by the list's limits (the table's) for the quantity the
        // prices were asked for.
        const int faixa = r.contexto && painelListaProdutos ? sales::lista::faixaDaQuantidade(painelListaProdutos->configuracaoFaixas(),
                                                                        r.contexto->quantidadePrevista)
                                     : 0;
        const db::Decimal valorUnitario =
            itens->findField(u"VALOR_UNITARIO") ? itens->fieldByName(u"VALOR_UNITARIO").asDecimal() : db::Decimal();
        const sales::pedido_item::ExplicacaoPreco e = sales::pedido_item::explicacao(
            r.limites, valorUnitario, r.creditoVerificado ? r.folgaCredito : std::nullopt, faixa);
        partes << e.textoMinimo << e.textoMaximo << e.textoCredito;
        // A negative slack after the item turns the line dark red.
        lblExplicacaoItem->setStyleSheet(e.folgaCredito && e.folgaCredito->isNegative() ? QStringLiteral("color: #b00000;")
                                                                                        : QString());
    } catch (const std::exception& ex) {
        // Only informs: the item's checks on saving still ask and report.
        qCWarning(lcAtendimento) << "order item price explanation not available:" << ex.what();
        const QString indisponivel = QStringLiteral("indisponível");
        partes << QStringLiteral("Preço mínimo: %1").arg(indisponivel) << QStringLiteral("Preço máximo: %1").arg(indisponivel)
               << QStringLiteral("Crédito disponível após o item: %1").arg(indisponivel);
        lblExplicacaoItem->setStyleSheet(QString());
    }
    // Reads "Item <code> — " followed by the three parts joined by a middle dot.
    lblExplicacaoItem->setText(QStringLiteral("Item %1 \u2014 ").arg(produto) + partes.join(QStringLiteral("  \u00b7  ")));
}

// ---------------------------------------------------------------- chain distribution

bool TF_TelemarketingAtendimento::distribuicaoAtiva() const
{
    // Both enabled by the credit panel and ticked.
    return ckbDistribuicaoRede->isEnabled() && ckbDistribuicaoRede->isChecked();
}

void TF_TelemarketingAtendimento::ckbDistribuicaoRedeClick(bool marcado)
{
    if (!ckbDistribuicaoRede->isEnabled())
        return;
    db::ClientDataSet& p = m_dm->CDS_Pedido();
    // Written to the header only while it is editable.
    if (p.state() == db::DataSetState::Edit || p.state() == db::DataSetState::Insert)
        p.fieldByName(u"DISTRIBUICAO_REDE").setValue(marcado ? 1 : 0);
    pgcResumo->setTabVisible(1, marcado);
    if (marcado) {
        atualizaDistribuicao();
    } else {
        // The rows stay in the table; only the list closes.
        db::ClientDataSet& lista = m_dm->cds(u"ItemDistribuicaoRede");
        if (lista.isActive())
            lista.close();
    }
}

void TF_TelemarketingAtendimento::atualizaDistribuicao()
{
    if (!painelDistribuicaoRede || !distribuicaoAtiva())
        return;
    db::ClientDataSet& lista = m_dm->cds(u"ItemDistribuicaoRede");
    // A cell being typed goes in before the list is read again.
    if (lista.state() == db::DataSetState::Edit)
        lista.post();
    // The panel is pointed at the order's number, 0 before the header is stored, and rebuilt.
    painelDistribuicaoRede->setPedido(qint64(numeroDe(m_dm->CDS_Pedido(), u"SEQUENCIAL_PEDIDO")));
    painelDistribuicaoRede->montarGridDistribuicaoRede();
}

void TF_TelemarketingAtendimento::incluiItemDistribuicao(qint64 sequencialItemPedido)
{
    if (sequencialItemPedido <= 0 || !distribuicaoAtiva())
        return;
    if (sales::DistribuicaoRede::colunasLojas(m_dm->cds(u"ItemDistribuicaoRede")).isEmpty())
        return; // no store chosen yet: nothing to give the item
    // The item flow has committed the item in its own transaction and
    // offers none to join: the row is one statement of its own after it.
    // Should it fail, the item stays stored and the grid's rebuild right
    // after (inserePedidoDistribuicao) completes the missing row, or shows
    // the error.
    try {
        sales::DistribuicaoRede(m_conn).incluiItem(sequencialItemPedido);
    } catch (const std::exception& e) {
        qCWarning(lcAtendimento) << "distribution row of item" << sequencialItemPedido
                                 << "not written after the item was stored:" << e.what();
    }
}

void TF_TelemarketingAtendimento::cancelaEdicoesItem()
{
    // CDS_Item may be null; each of the four datasets found editing is cancelled.
    for (db::ClientDataSet* ds : {m_dm->CDS_Item, &m_dm->CDS_ItemPedidoEdicao(), &m_dm->CDS_TempItemPedido(),
                                  &m_dm->cds(u"ConsultaPrecos")})
        if (ds && (ds->state() == db::DataSetState::Edit || ds->state() == db::DataSetState::Insert))
            ds->cancel();
}

void TF_TelemarketingAtendimento::btnIncluirProdutoClick()
{
    if (!m_fluxo)
        return;
    // The desired quantity is checked before anything is stored.
    validaQtdePretendida();
    try {
        // The header goes to the database before its first item.
        if (!m_fluxo->preparaInclusao())
            return;
        // A new item: its code can be typed in the dialog.
        editarItem(true);
    } catch (...) {
        // Any failure cancels the pending edits and passes the error on.
        cancelaEdicoesItem();
        throw;
    }
    filtraProdutos();
}

void TF_TelemarketingAtendimento::b_adicionaClick()
{
    if (!m_fluxo || !b_adiciona->isEnabled())
        return;
    const db::ClientDataSet* itens = m_dm->CDS_Item;
    if (!itens || !itens->isActive() || itens->currentRow() < 0)
        return;
    const QVariant produto = itens->fieldByName(u"SEQUENCIAL_PRODUTO").value();
    db::ClientDataSet& lista = m_dm->cds(u"ConsultaPrecos");
    // The item's product whatever the list's filter shows.
    const db::ClientDataSet::RowPredicate filtro = lista.rowPredicate();
    lista.setRowPredicate(nullptr);
    // The list's filter comes back on every exit, a thrown error included.
    const auto volta = qScopeGuard([&lista, filtro] { lista.setRowPredicate(filtro); });
    // A product missing from the list is reported instead of editing whatever row is current.
    if (!lista.isActive() || !lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto))
        throw db::DbError(QStringLiteral("O produto do item (%1) não está na lista de preços do atendimento.")
                              .arg(itens->fieldByName(u"CODIGO_PRODUTO").asString()));
    try {
        editarItem(false);
    } catch (...) {
        cancelaEdicoesItem();
        throw;
    }
}

void TF_TelemarketingAtendimento::b_excluiClick()
{
    if (!m_fluxo || !b_exclui->isEnabled())
        return;
    db::ClientDataSet* itens = m_dm->CDS_Item;
    if (!itens || !itens->isActive() || itens->currentRow() < 0)
        return;
    // Read before the deletion moves the item cursor.
    const QVariant produto = itens->fieldByName(u"SEQUENCIAL_PRODUTO").value();
    // Nothing more happens when the deletion answers false.
    if (!m_fluxo->excluiItemAtual())
        return;
    // The list's row of the product no longer has an order quantity.
    db::ClientDataSet& lista = m_dm->cds(u"ConsultaPrecos");
    if (lista.isActive()) {
        const db::ClientDataSet::RowPredicate filtro = lista.rowPredicate();
        lista.setRowPredicate(nullptr);
        const auto volta = qScopeGuard([&lista, filtro] { lista.setRowPredicate(filtro); });
        try {
            if (lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto)) {
                lista.edit();
                for (const char16_t* campo : {u"QUANTIDADE", u"VALOR_TOTAL", u"VALOR_UNITARIO"})
                    if (lista.findField(campo))
                        lista.fieldByName(campo).setValue(QVariant());
                lista.post();
            }
        } catch (const std::exception& e) {
            // Only logged: the item is already deleted.
            if (lista.state() == db::DataSetState::Edit)
                lista.cancel();
            qCWarning(lcAtendimento) << "price list row not cleared after an item was deleted:" << e.what();
        }
    }
    itensAlterados();
    // A new order whose last temporary item is gone runs the campaign choice again with the shown
    // campaign.
    if (!modoEdicao() && m_dm->CDS_TempItemPedido().isEmpty() && m_selecao && Pnl_Campanha->isVisible())
        aplicaSelecao(m_selecao->campanhaFechada(DBLkC_CampanhaFIFO->keyValue()));
    filtraProdutos();
}

void TF_TelemarketingAtendimento::precoPadrao(db::ClientDataSet& lista)
{
    // Only a row without a price gets one: the band of the desired quantity
    // (one quantity for the whole order), else the table's, lowered to the
    // promotion's.
    auto decimal = [&lista](QStringView campo) {
        const db::Field* f = lista.findField(campo);
        return f && !f->isNull() ? f->asDecimal() : db::Decimal();
    };
    if (decimal(u"VALOR_UNITARIO") > db::Decimal())
        return;
    db::Decimal preco = decimal(u"PRECO");
    if (vExibirQtdeNegociadaMixProduto) {
        const qint64 alvo = edtQuantidadePretendida->text().trimmed().toLongLong();
        const int faixa = sales::lista::faixaDaQuantidade(painelListaProdutos->configuracaoFaixas(), db::Decimal::fromInt(alvo));
        // A band of 0 or below keeps the table price; band 2, for example, reads PRECO_FAIXA2.
        if (faixa >= 1)
            preco = decimal(QStringLiteral("PRECO_FAIXA%1").arg(faixa));
    }
    const db::Decimal promocional = decimal(u"PRECO_PROMOCIONAL");
    // Price 10,00 with promotion 8,50 gives 8,50; a promotion of 0 is ignored.
    if (promocional > db::Decimal() && preco > promocional)
        preco = promocional;
    // A resulting price of 0 writes nothing.
    if (preco > db::Decimal() && lista.findField(u"VALOR_UNITARIO"))
        lista.fieldByName(u"VALOR_UNITARIO").setValue(QVariant::fromValue(preco));
}

void TF_TelemarketingAtendimento::editarItem(bool novo)
{
    db::ClientDataSet& lista = m_dm->cds(u"ConsultaPrecos");
    // Nothing to edit without a current product row.
    if (!lista.isActive() || lista.currentRow() < 0)
        return; // no product to show
    const QString descricao = textoDe(lista, u"DESCRICAO");
    // A product sold by units needs its pieces per package.
    QString unidade = textoDe(lista, u"CODIGO_UNIDADE_PESO").trimmed();
    if (unidade.isEmpty())
        unidade = textoDe(lista, u"CODIGO_UNIDADE_MEDIDA").trimmed();
    // A product in UN with QUANTIDADE_EMBALAGEM 0 or below stops here with the error.
    if (unidade == QLatin1String("UN") && lista.findField(u"QUANTIDADE_EMBALAGEM") &&
        numeroDe(lista, u"QUANTIDADE_EMBALAGEM") <= 0) {
        fw::Dialogs::error(QStringLiteral("Atenção"),
                           QStringLiteral("Atenção!\rNão foi informado a \"Quantidade de Peças por Embalagem\" do produto ") +
                               descricao + QStringLiteral("\rVerfique no cadastro de \"Produto\", Aba Geral, sub-Aba Expedição o "
                                                          "campo \"Qde Peças Embalagem\"\r"),
                           QMessageBox::Ok);
        fw::abortSilently();
    }
    if (vExibirQtdeNegociadaMixProduto && edtQuantidadePretendida->text().trimmed().toLongLong() <= 0) {
        fw::Dialogs::error(QStringLiteral("Atenção"), QStringLiteral("Atenção!\rNão foi informado a \"Quantidade Pretendida\"\r"),
                           QMessageBox::Ok);
        fw::abortSilently();
    }
    // A blocked customer's error is shown inside clienteBloqueado; the action then ends.
    if (clienteBloqueado(m_ctx.codigoCliente))
        fw::abortSilently();

    // What the dialog borrows from the call.
    attendance::DependenciasItem dep;
    // The credit left for the product before its own value, read once per
    // product while the dialog is open (the code may be typed anew).
    auto creditos = std::make_shared<QHash<qint64, std::optional<db::Decimal>>>();
    // The cache is shared, so every copy of this callback sees one map. No product or an empty
    // code gives nullopt without caching.
    dep.efeitos.creditoAntesDoItem = [this, &lista, creditos]() -> std::optional<db::Decimal> {
        const sales::LinhaItem l = sales::LinhaItem::atual(lista);
        const qint64 produto = l.sequencialProduto;
        if (produto <= 0 || l.item.codigoProduto.isEmpty())
            return std::nullopt;
        if (const auto it = creditos->constFind(produto); it != creditos->constEnd())
            return *it;
        const std::optional<db::Decimal> v =
            m_efeitosItens->validacao().creditoAntesDoItem(l.item.codigoProduto, produto);
        creditos->insert(produto, v);
        return v;
    };
    dep.conexao = &m_conn;
    dep.dados = m_dadosItem.get();
    dep.precos = m_precos.get();
    const sales::CabecalhoItem cab = m_efeitosItens->validacao().cabecalho();
    dep.contexto.cabecalho = cab.validacao.precos;
    dep.contexto.estado = cab.estado;
    dep.contexto.itens = modoEdicao() ? sales::ItensPedido::Edicao : sales::ItensPedido::Temporarios;
    // The sale rules are read once per window and reused.
    if (!m_regrasVenda)
        m_regrasVenda = sales::ValidacaoItemBanco::leRegrasVenda(m_conn, qint64(m_ctx.codigoEmpresa));
    dep.contexto.regras = *m_regrasVenda;
    dep.contexto.idCampanhaChamada = campanhaSelecionada();
    dep.contexto.condicaoDescontoAcrescer = m_selecao && m_selecao->vCondicaoDescontoAcrescer == 1;
    dep.contexto.codigoEditavel = novo;
    dep.efeitos.itemPedidoEdicao = modoEdicao() ? &m_dm->CDS_ItemPedidoEdicao() : nullptr;

    auto dlg = std::make_unique<TF_TelemarketingPedidoItem>(this);
    dlg->prepara(&lista, sales::pedido_item::CamposItem{}, dep);
    // The row is put in edit and given a default price before the dialog shows; tinhaQuantidade
    // records whether it already had a quantity.
    lista.edit();
    precoPadrao(lista);
    const db::Field* q = lista.findField(u"QUANTIDADE");
    const bool tinhaQuantidade = q && !q->isNull() && q->asDecimal() > db::Decimal();
    dlg->showModal();

    // A saved item takes the call's campaign and, when distribution is on, gets its distribution
    // row.
    if (dlg->gravar) {
        m_fluxo->campanhaCabecalho = campanhaSelecionada();
        incluiItemDistribuicao(m_fluxo->gravaItem(lista));
    } else if (!tinhaQuantidade && lista.isActive() && lista.currentRow() >= 0) {
        // Not saved: a product that had no quantity keeps no proposed price.
        if (lista.state() != db::DataSetState::Edit)
            lista.edit();
        for (const char16_t* campo : {u"VALOR_UNITARIO", u"QUANTIDADE"})
            if (lista.findField(campo))
                lista.fieldByName(campo).setValue(QVariant());
    }
    // A row still in edit takes the dialog's last sale stock and is posted.
    if (lista.state() == db::DataSetState::Edit) {
        // The stock for sale as the dialog read it last.
        dlg->AtualizarEstoqueVendas();
        if (lista.findField(u"QTDE_DISPONIVEL_PRODUCAO"))
            lista.fieldByName(u"QTDE_DISPONIVEL_PRODUCAO").setValue(QVariant::fromValue(dlg->estoqueVendas().quantidade));
        lista.post();
    }
    // The dialog goes before the items are read again.
    dlg.reset();
    itensAlterados();
    painelListaProdutos->edtPesquisa->setFocus();
}

bool TF_TelemarketingAtendimento::gravaItemDaLista()
{
    // The same save as the dialog's, from the list's current row, without the dialog; false when
    // the inclusion could not be prepared.
    if (!m_fluxo || !m_fluxo->preparaInclusao())
        return false;
    m_fluxo->campanhaCabecalho = campanhaSelecionada();
    incluiItemDistribuicao(m_fluxo->gravaItem(m_dm->cds(u"ConsultaPrecos")));
    return true;
}

// ---------------------------------------------------------------- quantity bands and minimum prices

void TF_TelemarketingAtendimento::colunasFaixa()
{
    // "Nº Itens" and "Preço Mínimo" show for a table that varies its price
    // with the quantity (the table's own answer, verificaTabelaAgente).
    const std::optional<bool> visiveis = m_selecao ? m_selecao->colunasFaixaVisiveis() : std::nullopt;
    // No answer, without a selection or before it has one, leaves the columns as they are.
    if (!visiveis)
        return;
    grdItensResumo->setColumnVisible(QStringLiteral("PRECO_MINIMO"), *visiveis);
    grdItensResumo->setColumnVisible(QStringLiteral("QUANTIDADE_ITEM_FATOR"), *visiveis);
}

void TF_TelemarketingAtendimento::ItemPreenchePrecoMinimo()
{
    if (!m_faixas || !m_dm->CDS_Item || !m_dm->CDS_Item->isActive())
        return;
    const sales::ColunaPrecoMinimo c = m_faixas->preencheColunaPrecoMinimo();
    if (!c.preenchida)
        return;
    if (c.ocultaPainel)
        pnlMensagemGrid->setVisible(false);
    // Remembered for other checks; the notice below also depends on it.
    vExisteValorAbaixoMinimo = c.algumAbaixo();
    const bool itensEmEdicao = m_dm->CDS_Item->state() == db::DataSetState::Edit ||
                               m_dm->CDS_Item->state() == db::DataSetState::Insert;
    // The notice only for whom may release a price below it.
    pnlMensagemGrid->setVisible(vPERMITE_LIBERAR_PRECO_VENDA && !itensEmEdicao && vExisteValorAbaixoMinimo);
    // Repaints so coresItem recolours the rows.
    grdItensResumo->viewport()->update();
}

fw::CellColors TF_TelemarketingAtendimento::coresItem(int linha, int coluna) const
{
    (void)coluna;
    const db::ClientDataSet* ds = grdItensResumo->dataSet();
    if (!ds || !ds->isActive())
        return {};
    // Rows and columns are read by id and index, so the dataset's cursor does not move.
    const db::RowId id = ds->rowIdAt(linha);
    const int vu = ds->fieldIndex(QStringLiteral("VALOR_UNITARIO"));
    const int minimo = ds->fieldIndex(QStringLiteral("PRECO_MINIMO"));
    if (id < 0 || vu < 0 || minimo < 0)
        return {};
    auto decimal = [&](int col) {
        const QVariant v = ds->rowValue(id, col);
        // A value that is not a db::Decimal counts as a default Decimal.
        return v.metaType() == QMetaType::fromType<db::Decimal>() ? v.value<db::Decimal>() : db::Decimal();
    };
    const bool emEdicao = ds->state() == db::DataSetState::Edit || ds->state() == db::DataSetState::Insert;
    const sales::EstiloItem e = sales::FaixasPedido::estiloItem(vPERMITE_LIBERAR_PRECO_VENDA, emEdicao,
                                                                linha == ds->currentRow(), decimal(vu), decimal(minimo));
    // Only the red of a row below its minimum is the item's own; the
    // selection keeps the grid's colours.
    fw::CellColors out;
    if (e.mostraPainel)
        out.text = QColor(0xFF, 0x00, 0x00);
    return out;
}

void TF_TelemarketingAtendimento::btnCalcularClick()
{
    if (!m_faixas)
        return;
    // Recalculates with the price list; a changed list is filtered again, and the items are read
    // back either way.
    const sales::ResultadoCalcular r = m_faixas->calcular(&m_dm->cds(u"ConsultaPrecos"));
    if (r.listaAlterada) {
        // The list's filter applied again to the new prices.
        filtraProdutos();
    }
    itensAlterados();
    refreshTexts(grbQtdeNegociadaMix);
}
