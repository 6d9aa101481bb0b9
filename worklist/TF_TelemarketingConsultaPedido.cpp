/*
 * Shows one sales order read-only in a tabbed dialog: header, credit, items, discounts, delivery,
 * freight, observations, export, remittance, chain distribution and card payment-link status. The
 * constructor and the cria* builders create every widget once. campo records each read-only field
 * with the dataset and column it reads, m_credito does the same for credit labels and m_desconto
 * keeps discount rows by column. abre has ConsultaPedido load all datasets and then calls mostra,
 * which fills those widgets and sets which panels and tabs are visible from the query's flags. The
 * payment buttons go back to the same ConsultaPedido afterwards, so abre must run before they are
 * used.
 */
#include "worklist/TF_TelemarketingConsultaPedido.h"

#include "db/ClientDataSet.h"
#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/BusyCursor.h"
#include "framework/Dialogs.h"
#include "framework/DisplayMask.h"
#include "framework/GridStyles.h"
#include "payment/CheckoutBusyCursor.h"
#include "payment/CieloCheckout.h"
#include "payment/TF_HistoricoTransacaoPagamentoCRM.h"
#include "sales/ConsultaPedido.h"
#include "sales/DistribuicaoRede.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using sales::consulta::ConsultaPedido;

namespace {

// Dataset names shared by the field registrations and by mostra; a field only fills if its name
// here matches a dataset held by ConsultaPedido.
const QString kPedido = QStringLiteral("Q_DetalhesPedido");
const QString kCredito = QStringLiteral("Q_Credito_Cliente");
const QString kItens = QStringLiteral("Q_Item_Pedido");
const QString kLocal = QStringLiteral("Q_LocalEntrega");
const QString kObs = QStringLiteral("Q_Observacoes");

// The text of a column of a dataset's first row through its display format;
// empty without a row.
QString valor(const db::ClientDataSet& ds, const QString& coluna)
{
    // A missing column (index -1) or a dataset with no rows gives an empty string instead of
    // reading out of range.
    const int c = ds.fieldIndex(coluna);
    if (c < 0 || ds.isEmpty())
        return {};
    // currentRow can be below zero when no row is current; it is clamped to row 0 so the first
    // record is read.
    const int linha = std::max(0, ds.currentRow());
    const QVariant v = ds.value(linha, c);
    if (v.isNull())
        return {};
    // The field's display format is applied first; if the mask throws, the dataset's own text for
    // the cell is shown instead of failing the whole refresh.
    try {
        return fw::DisplayMask(ds.field(c).displayFormat()).format(v);
    } catch (const std::exception&) {
        return ds.text(linha, c);
    }
}

// Form layout used by every labelled block, so captions line up right-aligned beside their fields
// with the same spacing.
QFormLayout* formulario()
{
    auto* f = new QFormLayout;
    f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f->setHorizontalSpacing(8);
    f->setVerticalSpacing(3);
    return f;
}

// Builds a grid with its bands and columns already set and the shared default style applied; the
// caller still has to bind a dataset.
fw::BandedGrid* grade(QWidget* pai, const QString& nome, const std::vector<fw::GridBand>& bandas,
                      const std::vector<fw::GridColumn>& colunas)
{
    auto* g = new fw::BandedGrid(pai);
    g->setObjectName(nome);
    g->setColumns(bandas, colunas);
    g->setGridStyle(fw::GridStyle::Default2());
    return g;
}

} // namespace

// Builds the whole widget tree but reads no data; fields stay blank until abre loads the order and
// mostra fills them.
TF_TelemarketingConsultaPedido::TF_TelemarketingConsultaPedido(db::Connection& conn, QWidget* parent)
    : TCF_Single_Form7(parent), m_conn(conn), m_consulta(std::make_unique<ConsultaPedido>(conn))
{
    setObjectName(QStringLiteral("F_TelemarketingConsultaPedido"));
    setWindowTitle(QStringLiteral("Detalhe Pedido"));
    // Payment-link lookup handed to ConsultaPedido::atualizaLink. Each call makes a new checkout
    // object with the waiting cursor, and the JSON reply buffer is a local that is dropped when
    // the call returns.
    m_consultaLink = [](const QString& pedido) {
        payment::TCieloCheckout checkout;
        checkout.setEspera(payment::EsperaComCursor::instancia());
        QString json;
        return checkout.ConsultarPagamentoIDLink(pedido, json);
    };

    auto* v = new QVBoxLayout(clientArea());
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    auto* topo = new QHBoxLayout;

    pnlCabecalho = new QGroupBox(QStringLiteral("Pedido"), clientArea());
    pnlCabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
    auto* g = new QGridLayout(pnlCabecalho);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(3);
    auto* c1 = formulario();
    auto* c2 = formulario();
    auto* c3 = formulario();
    // Each campo call records dataset and column next to the new field, so mostra can fill it
    // later without any code per field.
    campo(pnlCabecalho, c1, QStringLiteral("Empresa:"), QStringLiteral("Q_Empresas"), QStringLiteral("RAZAO_SOCIAL"));
    campo(pnlCabecalho, c1, QStringLiteral("Pedido:"), kPedido, QStringLiteral("NUMERO_PEDIDO"));
    campo(pnlCabecalho, c1, QStringLiteral("Cliente:"), kPedido, QStringLiteral("CODIGO_ENTIDADE_CLIENTE"));
    campo(pnlCabecalho, c1, QStringLiteral("Nome:"), kPedido, QStringLiteral("NOME_CLIENTE"));
    campo(pnlCabecalho, c1, QStringLiteral("Agente Vendas:"), kPedido, QStringLiteral("NOME_FANTASIA_REPRESENTANTE"));
    campo(pnlCabecalho, c1, QStringLiteral("Região:"), kPedido, QStringLiteral("REGIAO_VENDA"));
    campo(pnlCabecalho, c2, QStringLiteral("Emissão:"), kPedido, QStringLiteral("DATA_EMISSAO"));
    campo(pnlCabecalho, c2, QStringLiteral("Entrega:"), kPedido, QStringLiteral("DATA_ENTREGA"));
    campo(pnlCabecalho, c2, QStringLiteral("Criação:"), kPedido, QStringLiteral("CRIACAO"));
    campo(pnlCabecalho, c2, QStringLiteral("Categoria:"), kPedido, QStringLiteral("DESCRICAO_CATEGORIA"));
    campo(pnlCabecalho, c2, QStringLiteral("Espécie Cobrança:"), kPedido, QStringLiteral("DESCRICAO_ESPECIE_COBRANCA"));
    campo(pnlCabecalho, c3, QStringLiteral("Tabela de Preço:"), kPedido, QStringLiteral("DESCRICAO_TABELA_PRECO"));
    campo(pnlCabecalho, c3, QStringLiteral("Condição Pagamento:"), kPedido, QStringLiteral("DESCRICAO_CONDICAO_PAGAMENTO"));
    campo(pnlCabecalho, c3, QStringLiteral("Valor Total:"), kPedido, QStringLiteral("VALOR_TOTAL_PEDIDO"));
    // The order status goes in a plain label rather than a campo field, because mostra also sets
    // its text colour from the query.
    lblSituacao = new QLabel(pnlCabecalho);
    lblSituacao->setObjectName(QStringLiteral("lblSituacao"));
    QFont negrito = lblSituacao->font();
    negrito.setBold(true);
    negrito.setPointSizeF(negrito.pointSizeF() + 2);
    lblSituacao->setFont(negrito);
    c3->addRow(QStringLiteral("Situação:"), lblSituacao);
    g->addLayout(c1, 0, 0);
    g->addLayout(c2, 0, 1);
    g->addLayout(c3, 0, 2);
    // These four group boxes share one row under the three header columns; mostra shows or hides
    // each one depending on the order.
    auto* extras = new QHBoxLayout;
    Panel_EquipeVenda = new QGroupBox(QStringLiteral("Equipe de Venda"), pnlCabecalho);
    Panel_EquipeVenda->setObjectName(QStringLiteral("Panel_EquipeVenda"));
    auto* fe = formulario();
    Panel_EquipeVenda->setLayout(fe);
    campo(Panel_EquipeVenda, fe, QStringLiteral("Equipe:"), kPedido, QStringLiteral("DESCRICAO_EQUIPE_VENDA"));
    Panel_Secao = new QGroupBox(QStringLiteral("Seção Comercial"), pnlCabecalho);
    Panel_Secao->setObjectName(QStringLiteral("Panel_Secao"));
    auto* fs = formulario();
    Panel_Secao->setLayout(fs);
    campo(Panel_Secao, fs, QStringLiteral("Seção:"), kPedido, QStringLiteral("ID_SECAO_COMERCIAL"));
    pnlNotaDevolucao = new QGroupBox(QStringLiteral("Nota de Devolução"), pnlCabecalho);
    pnlNotaDevolucao->setObjectName(QStringLiteral("pnlNotaDevolucao"));
    auto* fd = formulario();
    pnlNotaDevolucao->setLayout(fd);
    // An empty caption makes campo add the field as a full-width row, since the group box title
    // already labels it.
    campo(pnlNotaDevolucao, fd, QString(), kPedido, QStringLiteral("DESC_ENTRADA_DEV"));
    pnlSituacaoPagamento = new QGroupBox(QStringLiteral("Situação do Pagamento"), pnlCabecalho);
    pnlSituacaoPagamento->setObjectName(QStringLiteral("pnlSituacaoPagamento"));
    // Status text on top and the refresh and history buttons under it; mostraPagamento enables the
    // buttons only when the order has a link.
    auto* sp = new QVBoxLayout(pnlSituacaoPagamento);
    auto* botoes = new QHBoxLayout;
    lblSituacaoPagamento = new QLabel(pnlSituacaoPagamento);
    lblSituacaoPagamento->setObjectName(QStringLiteral("lblSituacaoPagamento"));
    btnAtualizarPagamento = new QToolButton(pnlSituacaoPagamento);
    btnAtualizarPagamento->setObjectName(QStringLiteral("btnAtualizarPagamento"));
    btnAtualizarPagamento->setText(QStringLiteral("Atualizar"));
    btnAtualizarPagamento->setToolTip(QStringLiteral("Consultar o pagamento do link"));
    btnHistoricoPagamento = new QToolButton(pnlSituacaoPagamento);
    btnHistoricoPagamento->setObjectName(QStringLiteral("btnHistoricoPagamento"));
    btnHistoricoPagamento->setText(QStringLiteral("Histórico"));
    btnHistoricoPagamento->setToolTip(QStringLiteral("Histórico Transação Pagamento"));
    lblSituacaoPagamento->setWordWrap(true);
    lblSituacaoPagamento->setMinimumWidth(300);
    sp->addWidget(lblSituacaoPagamento);
    botoes->addWidget(btnAtualizarPagamento);
    botoes->addWidget(btnHistoricoPagamento);
    botoes->addStretch();
    sp->addLayout(botoes);
    for (QWidget* w : {static_cast<QWidget*>(Panel_EquipeVenda), static_cast<QWidget*>(Panel_Secao),
                       static_cast<QWidget*>(pnlNotaDevolucao), static_cast<QWidget*>(pnlSituacaoPagamento)})
        extras->addWidget(w);
    extras->addStretch();
    g->addLayout(extras, 1, 0, 1, 3);
    topo->addWidget(pnlCabecalho, 3);

    // Credit: the customer's column and the chain's.
    pnlCredito = new QGroupBox(QStringLiteral("Crédito"), clientArea());
    // Grid layout: row 0 holds the column headings, rows 1 to 6 the figures, and the status and
    // due-date fields go underneath.
    pnlCredito->setObjectName(QStringLiteral("pnlCredito"));
    auto* gc = new QGridLayout(pnlCredito);
    gc->setVerticalSpacing(2);
    gc->addWidget(new QLabel(QStringLiteral("Cliente")), 0, 1, Qt::AlignRight);
    gc->addWidget(new QLabel(QStringLiteral("Rede")), 0, 2, Qt::AlignRight);
    struct Linha {
        const char* rotulo;
        const char* cliente;
        const char* rede;
    };
    // Each row gives a caption, the customer column and the chain column. Most rows use the same
    // column twice; only the per-order limit reads VALOR_LIMITE_PEDIDO_REDE for the chain.
    const Linha linhas[] = {{"Limite de Crédito:", "VALOR_CREDITO_TOTAL", "VALOR_CREDITO_TOTAL"},
                            {"Limite p/ Pedido:", "VALOR_LIMITE_PEDIDO", "VALOR_LIMITE_PEDIDO_REDE"},
                            {"Tolerância:", "VALOR_TOLERANCIA_CTG", "VALOR_TOLERANCIA_CTG"},
                            {"Débito:", "VALOR_DEBITO_FINANCEIRO", "VALOR_DEBITO_FINANCEIRO"},
                            {"Pedidos Pendentes:", "VALOR_DEBITO_PED_EXIBICAO", "VALOR_DEBITO_PED_EXIBICAO"},
                            {"Saldo:", "VALOR_DISPONIVEL_EXIBICAO", "VALOR_DISPONIVEL_EXIBICAO"}};
    // Starts at 1 because row 0 of the grid holds the headings.
    int r = 1;
    for (const Linha& l : linhas) {
        auto* rot = new QLabel(QString::fromUtf8(l.rotulo));
        // Row 2 is "Limite p/ Pedido:"; its caption is kept so mostra can replace it with the
        // query's own label text.
        if (r == 2) {
            lblLimitePedido = rot;
            lblLimitePedido->setObjectName(QStringLiteral("lblLimitePedido"));
        }
        gc->addWidget(rot, r, 0, Qt::AlignRight);
        for (int col = 1; col <= 2; ++col) {
            auto* t = new QLabel;
            const QString coluna = QString::fromLatin1(col == 1 ? l.cliente : l.rede);
            // The "lblCliente_" / "lblRede_" prefix is what mostra checks to tell the two columns
            // apart, e.g. lblRede_VALOR_LIMITE_PEDIDO_REDE; renaming it would break the credit
            // display.
            t->setObjectName(QStringLiteral("lbl%1_%2").arg(col == 1 ? "Cliente" : "Rede", coluna));
            t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setMinimumWidth(100);
            gc->addWidget(t, r, col);
            m_credito.append({t, coluna});
            // Row 6 is the balance row; both its labels are kept so mostra can colour them red
            // when nothing is available.
            if (r == 6)
                (col == 1 ? lblSaldoCliente : lblSaldoRede) = t;
        }
        ++r;
    }
    auto* fc = formulario();
    campo(pnlCredito, fc, QStringLiteral("Situação:"), kCredito, QStringLiteral("DESCRICAO_SITUACAO"));
    campo(pnlCredito, fc, QStringLiteral("Vencimentos:"), kCredito, QStringLiteral("VENCIMENTOS"));
    // After the six figure rows r is 7, so the status form goes directly below them across all
    // three columns.
    gc->addLayout(fc, r, 0, 1, 3);
    topo->addWidget(pnlCredito, 1);
    v->addLayout(topo);

    PageControl1 = new QTabWidget(clientArea());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(Tab_Produto = criaProdutos(), QStringLiteral("&Produtos"));
    PageControl1->addTab(TabSheet1 = criaDescontos(), QStringLiteral("&Descontos"));
    PageControl1->addTab(TabEntrega = criaEntrega(), QStringLiteral("&Entrega"));
    PageControl1->addTab(TabFretes = criaFretes(), QStringLiteral("&Fretes"));
    PageControl1->addTab(TabObservacoes = criaObservacoes(), QStringLiteral("&Observações"));
    PageControl1->addTab(Tab_Exp = criaExportacao(), QStringLiteral("E&xportação"));
    PageControl1->addTab(tabRemessaContaOrdem = criaRemessa(), QStringLiteral("Remessa por Conta e Ordem"));
    tabDistribuicaoRede = new QWidget;
    tabDistribuicaoRede->setObjectName(QStringLiteral("tabDistribuicaoRede"));
    auto* dv = new QVBoxLayout(tabDistribuicaoRede);
    // Created with no bands or columns; mostra sets them once it knows which stores the order is
    // split across.
    grdDistribuicaoRede = grade(tabDistribuicaoRede, QStringLiteral("grdDistribuicaoRede"), {}, {});
    dv->addWidget(grdDistribuicaoRede);
    PageControl1->addTab(tabDistribuicaoRede, QStringLiteral("Distribuição Rede"));
    v->addWidget(PageControl1, 1);
    // Moves focus to the tab bar and always opens Observações on its first page (Faturamento)
    // instead of the page last viewed.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        PageControl1->setFocus();
        if (PageControl1->widget(i) == TabObservacoes)
            pgcObservacoes->setCurrentIndex(0);
    });

    connect(btnAtualizarPagamento, &QToolButton::clicked, this, fw::guarded([this] { atualizaPagamento(); }));
    connect(btnHistoricoPagamento, &QToolButton::clicked, this, fw::guarded([this] {
                // The history dialog is modal on the stack and gets the order's sequence number
                // read from the order dataset as displayed text converted to a number.
                TF_HistoricoTransacaoPagamentoCRM h(m_conn, this);
                h.SetSequencialPedido(valor(m_consulta->ds(kPedido), QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble());
                h.showModal();
            }));
    setResizable(true);
    resize(1240, 760);
}

TF_TelemarketingConsultaPedido::~TF_TelemarketingConsultaPedido() = default;

// Creates a read-only line edit and records its (dataset, column) source in m_campos, which is the
// only thing mostra uses to fill fields. ClickFocus keeps these fields out of tab navigation while
// still letting the user click in to select and copy text.
QLineEdit* TF_TelemarketingConsultaPedido::campo(QWidget* pai, QFormLayout* f, const QString& rotulo,
                                                 const QString& dataSet, const QString& coluna)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QStringLiteral("ed") + coluna);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    e->setMinimumWidth(90);
    // Without a caption the field takes the whole form row instead of leaving an empty label cell.
    if (rotulo.isEmpty())
        f->addRow(e);
    else
        f->addRow(rotulo, e);
    m_campos.append({e, {dataSet, coluna}});
    return e;
}

// Finds the text currently shown for a column by matching only the column name, so the first
// registered field wins whatever its dataset; an unknown column gives an empty string.
QString TF_TelemarketingConsultaPedido::texto(const QString& c) const
{
    for (const auto& [e, fonte] : m_campos)
        if (fonte.second == c)
            return e->text();
    return {};
}

// Products tab: ship date, a read-only chain-distribution flag, the negotiated-mix box and the
// items grid. Its sum columns total quantity, weight, value and original quantity.
QWidget* TF_TelemarketingConsultaPedido::criaProdutos()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Tab_Produto"));
    auto* v = new QVBoxLayout(page);
    auto* linha = new QHBoxLayout;
    auto* f = formulario();
    campo(page, f, QStringLiteral("Previsão de Embarque:"), kPedido, QStringLiteral("DATA_EMBARQUE"));
    linha->addLayout(f);
    ckbDistribuicaoRede = new QCheckBox(QStringLiteral("Distribuição Rede"), page);
    ckbDistribuicaoRede->setObjectName(QStringLiteral("ckbDistribuicaoRede"));
    // Disabled because it only shows the order's chain-distribution flag; mostra ticks it.
    ckbDistribuicaoRede->setEnabled(false);
    linha->addWidget(ckbDistribuicaoRede);
    gbQtdeNegociadaMixProduto = new QGroupBox(QStringLiteral("Quantidade Negociada Por Pedido (Mix de Produtos)"), page);
    gbQtdeNegociadaMixProduto->setObjectName(QStringLiteral("gbQtdeNegociadaMixProduto"));
    auto* fm = new QHBoxLayout(gbQtdeNegociadaMixProduto);
    auto* fm1 = formulario();
    auto* fm2 = formulario();
    campo(gbQtdeNegociadaMixProduto, fm1, QStringLiteral("Quantidade Prevista:"), kPedido, QStringLiteral("QUANTIDADE_PREVISTA"));
    campo(gbQtdeNegociadaMixProduto, fm2, QStringLiteral("Restante:"), kPedido, QStringLiteral("RESTANTE_MIX_PRODUTO"));
    fm->addLayout(fm1);
    fm->addLayout(fm2);
    linha->addWidget(gbQtdeNegociadaMixProduto);
    linha->addStretch();
    v->addLayout(linha);

    using fw::GridColumn;
    using fw::SummaryKind;
    cxGridItens = grade(page, QStringLiteral("cxGridItens"), {},
                        {{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Produto"), -1, 70},
                         {QStringLiteral("NOME"), QStringLiteral("Descrição"), -1, 300},
                         {QStringLiteral("DATA_VALIDADE"), QStringLiteral("Validade"), -1, 75},
                         {QStringLiteral("QUANTIDADE_ITEM"), QStringLiteral("Quantidade"), -1, 80, true, SummaryKind::Sum,
                          QStringLiteral("###,##0")},
                         {QStringLiteral("PESO_ITEM"), QStringLiteral("Peso"), -1, 85, true, SummaryKind::Sum,
                          QStringLiteral("###,##0.000")},
                         {QStringLiteral("TIPO_UNIDADE_MEDIDA"), QStringLiteral("Und"), -1, 40},
                         {QStringLiteral("VALOR_UNITARIO"), QStringLiteral("Unitário"), -1, 85},
                         {QStringLiteral("VALOR_TOTAL"), QStringLiteral("Total"), -1, 95, true, SummaryKind::Sum,
                          QStringLiteral("###,##0.00")},
                         {QStringLiteral("QUANTIDADE_ORIGINAL"), QStringLiteral("Qtde Original"), -1, 90, true,
                          SummaryKind::Sum, QStringLiteral("###,##0.000")},
                         {QStringLiteral("QUANTIDADE_EXPEDIDO"), QStringLiteral("Unidade"), -1, 75},
                         {QStringLiteral("QUANTIDADE_ITEM_FATOR"), QStringLiteral("Nº Itens"), -1, 70, false},
                         {QStringLiteral("PRECO_MINIMO"), QStringLiteral("Preço Mínimo"), -1, 90, false}});
    v->addWidget(cxGridItens, 1);
    pnlMensagemGrid = new QLabel(QStringLiteral("* Preço unitário venda menor que o preço mínimo permitido"), page);
    pnlMensagemGrid->setObjectName(QStringLiteral("pnlMensagemGrid"));
    pnlMensagemGrid->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // Hidden by default; mostra shows it only when ConsultaPedido reports an item priced below its
    // minimum.
    pnlMensagemGrid->setVisible(false);
    v->addWidget(pnlMensagemGrid);
    return page;
}

// Discounts tab: each discount is a row of caption, field and "%" inside one wrapper widget, so
// mostra can hide or disable the whole row together.
QWidget* TF_TelemarketingConsultaPedido::criaDescontos()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* v = new QVBoxLayout(page);
    auto* f = formulario();
    const std::pair<const char*, const char*> campos[] = {{"Desconto Promocional:", "DESCONTO_PROMOCIONAL"},
                                                          {"Desconto Especial:", "DESCONTO_ESPECIAL"},
                                                          {"Desconto Financeiro:", "DESCONTO_DUPLICATA"}};
    for (const auto& [rotulo, coluna] : campos) {
        auto* linha = new QWidget(page);
        linha->setObjectName(QStringLiteral("pnl") + QString::fromLatin1(coluna));
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        auto* rot = new QLabel(QString::fromUtf8(rotulo), linha);
        rot->setMinimumWidth(140);
        rot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(rot);
        auto* fl = formulario();
        // No caption here because the row already has its own fixed-width label to the left of the
        // field.
        campo(linha, fl, QString(), kPedido, QString::fromLatin1(coluna));
        h->addLayout(fl);
        h->addWidget(new QLabel(QStringLiteral("%"), linha));
        h->addStretch();
        f->addRow(linha);
        // Keyed by column name; mostra looks rows up by the same three column strings, so the keys
        // must stay identical.
        m_desconto.insert(QString::fromLatin1(coluna), linha);
    }
    v->addLayout(f);
    lblSuframa = new QLabel(QStringLiteral("* Desconto referênte ao Suframa"), page);
    lblSuframa->setObjectName(QStringLiteral("lblSuframa"));
    lblSuframa->setVisible(false);
    v->addWidget(lblSuframa);
    v->addStretch();
    return page;
}

// Delivery tab: loading order, customer order references, the reserved invoice number and an inner
// tab control with the addresses and the redelivery history.
QWidget* TF_TelemarketingConsultaPedido::criaEntrega()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabEntrega"));
    auto* v = new QVBoxLayout(page);
    auto* linha = new QHBoxLayout;
    auto* f = formulario();
    campo(page, f, QStringLiteral("Ordem:"), kPedido, QStringLiteral("ORDEM_CARREGAMENTO"));
    campo(page, f, QStringLiteral("Pedido Cliente:"), kPedido, QStringLiteral("PEDIDO_CLIENTE"));
    campo(page, f, QStringLiteral("Filial Cliente:"), kPedido, QStringLiteral("OBS_CONT"));
    linha->addLayout(f);
    pnlNumeroReservado = new QWidget(page);
    pnlNumeroReservado->setObjectName(QStringLiteral("pnlNumeroReservado"));
    auto* fr = formulario();
    pnlNumeroReservado->setLayout(fr);
    campo(pnlNumeroReservado, fr, QStringLiteral("Número Nota  Fiscal:"), kPedido, QStringLiteral("NUMERO_RESERVADO_NOTA"));
    campo(pnlNumeroReservado, fr, QStringLiteral("Série:"), kPedido, QStringLiteral("SERIE_RESERVADO_NOTA"));
    linha->addWidget(pnlNumeroReservado);
    linha->addStretch();
    v->addLayout(linha);

    pgcEntrega = new QTabWidget(page);
    pgcEntrega->setObjectName(QStringLiteral("pgcEntrega"));
    auto* local = new QWidget;
    local->setObjectName(QStringLiteral("tabLocal"));
    auto* lv = new QHBoxLayout(local);
    auto* caixas = new QVBoxLayout;
    ckbEnderecoPrincipal = new QCheckBox(QStringLiteral("Endereço Principal"), local);
    ckbEnderecoPrincipal->setObjectName(QStringLiteral("ckbEnderecoPrincipal"));
    ckbOutro = new QCheckBox(QStringLiteral("Outro"), local);
    ckbOutro->setObjectName(QStringLiteral("ckbOutro"));
    // Both boxes are display-only; mostra ticks exactly one of them depending on whether the order
    // has a separate delivery location.
    for (QCheckBox* b : {ckbEnderecoPrincipal, ckbOutro}) {
        b->setEnabled(false);
        caixas->addWidget(b);
    }
    caixas->addStretch();
    lv->addLayout(caixas);
    auto* cli = new QGroupBox(QStringLiteral("Endereço do Cliente"), local);
    auto* fc = new QVBoxLayout(cli);
    auto* fcl = formulario();
    fc->addLayout(fcl);
    for (const char* c : {"ENDERECO_CLIENTE", "BAIRRO_CLIENTE", "CIDADE_CLIENTE", "CEP_CLIENTE", "UF_CLIENTE"})
        campo(cli, fcl, QString(), kLocal, QString::fromLatin1(c));
    lv->addWidget(cli, 1);
    auto* ent = new QGroupBox(QStringLiteral("Local de Entrega"), local);
    auto* fe = new QVBoxLayout(ent);
    auto* fel = formulario();
    fe->addLayout(fel);
    for (const char* c : {"ENDERECO_LOCAL_ENTREGA", "BAIRRO_LOCAL_ENTREGA", "CIDADE_LOCAL_ENTREGA", "CEP_LOCAL_ENTREGA",
                          "UF_LOCAL_ENTREGA"})
        campo(ent, fel, QString(), kLocal, QString::fromLatin1(c));
    lv->addWidget(ent, 1);
    pgcEntrega->addTab(local, QStringLiteral("Local"));
    grdHistoricoReentrega = grade(page, QStringLiteral("grdHistoricoReentrega"), {},
                                  {{QStringLiteral("ROMANEIO"), QStringLiteral("Romaneio"), -1, 80},
                                   {QStringLiteral("ID_BOLETIM_OCORRENCIA_DEV"), QStringLiteral("Boletim Ocorrência"), -1, 120},
                                   {QStringLiteral("MOTIVO_OCORRENCIA"), QStringLiteral("Motivo"), -1, 220},
                                   {QStringLiteral("OBSERVACAO"), QStringLiteral("Observação"), -1, 260},
                                   {QStringLiteral("USUARIO"), QStringLiteral("Usuário"), -1, 100},
                                   {QStringLiteral("DATA"), QStringLiteral("Data"), -1, 130}});
    grdHistoricoReentrega->setFooterVisible(false);
    // The history grid must stay the second inner tab: mostra shows or hides it by index 1.
    pgcEntrega->addTab(grdHistoricoReentrega, QStringLiteral("Histórico Reentrega"));
    v->addWidget(pgcEntrega, 1);
    return page;
}

// Freight tab: amount, freight mode and whether freight is charged, all display-only; the combo is
// filled in mostra.
QWidget* TF_TelemarketingConsultaPedido::criaFretes()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabFretes"));
    auto* v = new QVBoxLayout(page);
    auto* f = formulario();
    campo(page, f, QStringLiteral("Valor do Frete "), kPedido, QStringLiteral("VALOR_FRETE"));
    cbModalidadeFrete = new QComboBox(page);
    cbModalidadeFrete->setObjectName(QStringLiteral("cbModalidadeFrete"));
    cbModalidadeFrete->setEnabled(false);
    cbModalidadeFrete->setMinimumWidth(320);
    f->addRow(QStringLiteral("Modalidade Frete"), cbModalidadeFrete);
    ckbCobrarFrete = new QCheckBox(QStringLiteral("Cobrar Frete do Cliente"), page);
    ckbCobrarFrete->setObjectName(QStringLiteral("ckbCobrarFrete"));
    ckbCobrarFrete->setEnabled(false);
    f->addRow(ckbCobrarFrete);
    v->addLayout(f);
    v->addStretch();
    return page;
}

// The observations tab is the inner tab widget itself. Each page is a read-only text box named
// "mm" + column, and mostra strips those two characters to know which column to show (e.g.
// mmOBSERVACAO_NOTA reads OBSERVACAO_NOTA).
QWidget* TF_TelemarketingConsultaPedido::criaObservacoes()
{
    pgcObservacoes = new QTabWidget;
    pgcObservacoes->setObjectName(QStringLiteral("pgcObservacoes"));
    const std::pair<const char*, const char*> paginas[] = {{"F&aturamento", "OBSERVACAO_NOTA"},
                                                           {"E&xpedição", "OBSERVACAO"},
                                                           {"&Corpo da Nota", "OBSERVACAO_CORPO_NOTA"},
                                                           {"F&rete", "OBSERVACAO_FRETE"},
                                                           {"Ped&ido", "OBSERVACAO_PEDIDO"}};
    for (const auto& [titulo, coluna] : paginas) {
        auto* t = new QPlainTextEdit;
        t->setObjectName(QStringLiteral("mm") + QString::fromLatin1(coluna));
        t->setReadOnly(true);
        pgcObservacoes->addTab(t, QString::fromUtf8(titulo));
    }
    return pgcObservacoes;
}

// Export tab with only the port of origin; mostra decides whether the tab is visible.
QWidget* TF_TelemarketingConsultaPedido::criaExportacao()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Tab_Exp"));
    auto* v = new QVBoxLayout(page);
    auto* f = formulario();
    campo(page, f, QStringLiteral("Porto Origem:"), kPedido, QStringLiteral("SEQUENCIAL_PORTO"));
    v->addLayout(f);
    v->addStretch();
    return page;
}

// Remittance tab: remittance customer code and name, plus a read-only text box that mostra finds
// as the page's only QPlainTextEdit.
QWidget* TF_TelemarketingConsultaPedido::criaRemessa()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabRemessaContaOrdem"));
    auto* v = new QVBoxLayout(page);
    auto* f = formulario();
    campo(page, f, QStringLiteral("Cliente Nota Remessa:"), kPedido, QStringLiteral("CODIGO_CLIENTE_REMESSA"));
    campo(page, f, QString(), kPedido, QStringLiteral("RAZAO_CLIENTE_REMESSA"));
    v->addLayout(f);
    v->addWidget(new QLabel(QStringLiteral("Observação Dados Adic. Nota Remessa")));
    auto* t = new QPlainTextEdit(page);
    t->setObjectName(QStringLiteral("mmOBSERVACAO_NOTA_REMESSA"));
    t->setReadOnly(true);
    v->addWidget(t, 1);
    return page;
}

// Single entry point: builds the form, loads the order and blocks until the user closes the
// dialog.
void TF_TelemarketingConsultaPedido::consultar(db::Connection& conn, double sequencialPedido, double codigoEmpresa,
                                               QWidget* parent)
{
    TF_TelemarketingConsultaPedido w(conn, parent);
    w.abre(sequencialPedido, codigoEmpresa);
    w.showModal();
}

// The busy cursor covers both the database load and the filling of widgets, and goes away when
// this method returns.
void TF_TelemarketingConsultaPedido::abre(double sequencialPedido, double codigoEmpresa)
{
    fw::BusyCursor busy;
    m_consulta->abre(sequencialPedido, codigoEmpresa);
    mostra();
}

// Copies every loaded dataset into the widgets and applies the query's flags for panels, tabs and
// colours. It expects abre to have loaded the query; with empty datasets fields come out blank
// rather than failing.
void TF_TelemarketingConsultaPedido::mostra()
{
    ConsultaPedido& c = *m_consulta;
    for (const auto& [e, fonte] : m_campos) {
        e->setText(valor(c.ds(fonte.first), fonte.second));
        e->setCursorPosition(0);
    }
    const db::ClientDataSet& p = c.ds(kPedido);
    const QString situacao = valor(p, QStringLiteral("SITUACAO_PED"));
    lblSituacao->setText(situacao);
    // The colour is only set when the query supplies one; otherwise the label keeps whatever style
    // it already had.
    if (!c.corSituacaoPedido.isEmpty())
        lblSituacao->setStyleSheet(QStringLiteral("color: %1;").arg(c.corSituacaoPedido));
    Panel_EquipeVenda->setVisible(c.painelEquipeVenda);
    pnlNotaDevolucao->setVisible(!valor(p, QStringLiteral("NOTA_DEVOLUCAO")).isEmpty());
    const db::ClientDataSet& cli = c.ds(QStringLiteral("Q_Cliente"));
    // TEM_SECAO comes from the customer dataset and is read as displayed text; any value above
    // zero shows the commercial-section panel.
    Panel_Secao->setVisible(valor(cli, QStringLiteral("TEM_SECAO")).toInt() > 0);

    // Credit: a chain that counts shows its figures in "Rede" and only the
    // debit in "Cliente"; otherwise "Cliente" shows everything.
    lblLimitePedido->setText(c.rotuloLimite + QLatin1Char(':'));
    // Example: with colunaRede set, "Limite p/ Pedido" shows VALOR_LIMITE_PEDIDO_REDE under Rede
    // and nothing under Cliente, while Débito shows in both. Without it, only the Cliente column
    // is filled.
    const db::ClientDataSet& cr = c.ds(kCredito);
    for (const auto& [t, coluna] : m_credito) {
        const bool rede = t->objectName().startsWith(QLatin1String("lblRede"));
        const bool mostra = c.colunaRede ? (rede || coluna == QLatin1String("VALOR_DEBITO_FINANCEIRO")) : !rede;
        t->setText(mostra ? valor(cr, coluna) : QString());
    }
    const int disp = cr.fieldIndex(u"VALOR_DISPONIVEL");
    // Reads the raw VALOR_DISPONIVEL of row 0, not the *_EXIBICAO column that is displayed. A
    // value of 0 or less turns both balance labels red; a missing column or no row leaves them
    // navy.
    const bool semSaldo = disp >= 0 && !cr.isEmpty() && cr.value(0, disp).toDouble() <= 0;
    for (QLabel* s : {lblSaldoCliente, lblSaldoRede})
        s->setStyleSheet(semSaldo ? QStringLiteral("color: red; font-weight: bold;")
                                  : QStringLiteral("color: #000080; font-weight: bold;"));

    // Items: colours, and the notice once a row is below its minimum.
    db::ClientDataSet& itens = c.ds(kItens);
    cxGridItens->setDataSet(&itens);
    // The colour callback holds a reference to the items dataset owned by m_consulta, so that
    // dataset must live as long as the grid shows it. Field indexes are looked up again on every
    // cell.
    cxGridItens->setCellColors([this, &itens](int row, int) {
        fw::CellColors cor;
        cor.text = QColor(Qt::black);
        const int rot = itens.fieldIndex(u"ROTULO"), q = itens.fieldIndex(u"QUANTIDADE"),
                  corte = itens.fieldIndex(u"QUANTIDADE_CORTE");
        // Rows outside the dataset keep plain black text instead of reading past the end.
        if (row < 0 || row >= itens.recordCount())
            return cor;
        // Example: a row with QUANTIDADE 0 and QUANTIDADE_CORTE 5 turns dark green, unless it is
        // below its minimum price, because that check comes last and always forces red.
        if (itens.text(row, rot) == QLatin1String("CANCELADO"))
            cor.text = QColor(Qt::red);
        else if (itens.value(row, q).toDouble() == 0 && itens.value(row, corte).toDouble() > 0)
            cor.text = QColor(Qt::darkGreen);
        if (m_consulta->abaixoDoMinimo(row))
            cor.text = QColor(Qt::red);
        return cor;
    });
    pnlMensagemGrid->setVisible(c.algumAbaixoDoMinimo());

    // The discount tab as a whole, then each row's visibility and enabled state, all come from
    // ConsultaPedido's discount flags.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet1), c.descontos.aba);
    const std::pair<const char*, std::pair<bool, bool>> descontos[] = {
        {"DESCONTO_PROMOCIONAL", {c.descontos.promocional, c.descontos.promocionalHabilitado}},
        {"DESCONTO_ESPECIAL", {c.descontos.especial, c.descontos.especialHabilitado}},
        {"DESCONTO_DUPLICATA", {c.descontos.financeiro, c.descontos.financeiroHabilitado}}};
    for (const auto& [coluna, estado] : descontos) {
        // The three column strings must match the keys stored by criaDescontos.
        QWidget* linha = m_desconto.value(QString::fromLatin1(coluna));
        linha->setVisible(estado.first);
        linha->setEnabled(estado.second);
    }
    lblSuframa->setVisible(c.descontos.notaSuframa);

    // Delivery.
    const bool outro = !valor(p, QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).isEmpty();
    // Any value in SEQUENCIAL_LOCAL_ENTREGA means a separate delivery location, so "Outro" is
    // ticked and the main-address box cleared.
    ckbEnderecoPrincipal->setChecked(!outro);
    ckbOutro->setChecked(outro);
    pgcEntrega->setCurrentIndex(0);
    // Tab 1 is the redelivery history; its grid is only bound to a dataset when the query says
    // history exists.
    pgcEntrega->setTabVisible(1, c.reentregaComHistorico);
    if (c.reentregaComHistorico)
        grdHistoricoReentrega->setDataSet(&c.ds(QStringLiteral("Q_HistoricoReentrega")));
    pnlNumeroReservado->setVisible(c.numeroReservado);

    // Freight.
    const db::ClientDataSet& mod = c.ds(QStringLiteral("Q_ModalidadePadrao"));
    // Cleared first so the modes are not added twice; each item keeps the raw mode code as its
    // data for the lookup below.
    cbModalidadeFrete->clear();
    const int cod = mod.fieldIndex(u"CODIGO_MODALIDADE_FRETE"), desc = mod.fieldIndex(u"DESC_MODALIDADE");
    for (int r = 0; r < mod.recordCount(); ++r)
        cbModalidadeFrete->addItem(mod.text(r, desc), mod.value(r, cod));
    // Selects by the order's raw mode code; with no order row, or a code not in the list, findData
    // gives -1 and the combo shows no selection.
    cbModalidadeFrete->setCurrentIndex(cbModalidadeFrete->findData(p.isEmpty() ? QVariant()
                                                                               : p.value(0, p.fieldIndex(u"CODIGO_MODALIDADE_FRETE"))));
    // Only the exact text "1" ticks the box; any other value or an empty one leaves it unticked.
    ckbCobrarFrete->setChecked(valor(p, QStringLiteral("COBRAR_FRETE_VENDA")) == QLatin1String("1"));

    // Observations.
    const db::ClientDataSet& obs = c.ds(kObs);
    // Each observation page is filled from the column named after its object name minus the "mm"
    // prefix.
    for (auto* t : pgcObservacoes->findChildren<QPlainTextEdit*>())
        t->setPlainText(valor(obs, t->objectName().mid(2)));
    if (auto* t = tabRemessaContaOrdem->findChild<QPlainTextEdit*>())
        t->setPlainText(valor(obs, QStringLiteral("OBSERVACAO_NOTA_REMESSA")));

    // Tabs by category: without a category row the export tab goes and the
    // ship-to tab keeps its state.
    PageControl1->setTabVisible(PageControl1->indexOf(Tab_Exp), c.categoriaLida && c.abaExportacao);
    // Without a category row the remittance tab's visibility is left as it was, while the export
    // tab is hidden.
    if (c.categoriaLida)
        PageControl1->setTabVisible(PageControl1->indexOf(tabRemessaContaOrdem), c.abaRemessa);

    // Chain distribution: one column per store found in the first row.
    ckbDistribuicaoRede->setChecked(c.distribuicaoRede);
    PageControl1->setTabVisible(PageControl1->indexOf(tabDistribuicaoRede), c.distribuicaoRede);
    if (c.distribuicaoRede) {
        std::vector<fw::GridColumn> cols{{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Produto"), 0, 70},
                                         {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 0, 281},
                                         {QStringLiteral("QUANTIDADE_ITEM"), QStringLiteral("Quantidade"), 0, 90},
                                         {QStringLiteral("PESO_ITEM"), QStringLiteral("Peso"), 0, 90}};
        // One extra column per store slot, placed in band 1 ("Lojas") and named by
        // DistribuicaoRede::colunaQuantidade, so the grid matches the columns of the distribution
        // dataset.
        for (const auto& [slot, titulo] : c.lojasDistribuicao)
            cols.push_back({sales::DistribuicaoRede::colunaQuantidade(slot), titulo, 1, 80});
        // Columns are replaced before the dataset is bound so the grid never shows the new data
        // under the previous column set. The second band's flag is whether any store exists.
        grdDistribuicaoRede->setColumns({{QStringLiteral("Itens")}, {QStringLiteral("Lojas"), !c.lojasDistribuicao.isEmpty()}},
                                        cols);
        grdDistribuicaoRede->setDataSet(&c.ds(QStringLiteral("Q_ItemDistribuicaoRede")));
    }

    // The payment panel is only for the "CT" collection type.
    pnlSituacaoPagamento->setVisible(valor(p, QStringLiteral("TIPO_ESPECIE_COBRANCA")) == QLatin1String("CT"));
    // isVisibleTo is used because mostra runs before the dialog is shown, when isVisible would
    // still be false; the link status is only queried when the panel applies.
    if (pnlSituacaoPagamento->isVisibleTo(this))
        mostraPagamento();
    // The freight tab is always visible; the view always reopens on the products tab.
    PageControl1->setTabVisible(PageControl1->indexOf(TabFretes), true);
    PageControl1->setCurrentWidget(Tab_Produto);
    // The negotiated-mix box appears only when the order has no origin order and the query enables
    // it.
    gbQtdeNegociadaMixProduto->setVisible(valor(p, QStringLiteral("SEQUENCIAL_PEDIDO_ORIGEM")).isEmpty()
                                          && c.exibirQtdeNegociadaMix);
}

// Shows the link status stored by ConsultaPedido, with a dash when there is no text; both buttons
// are usable only when the order has a link.
void TF_TelemarketingConsultaPedido::mostraPagamento()
{
    const sales::consulta::SituacaoLink s = m_consulta->situacaoLink();
    lblSituacaoPagamento->setText(s.texto().isEmpty() ? QStringLiteral("—") : s.texto());
    btnAtualizarPagamento->setEnabled(s.temLink);
    btnHistoricoPagamento->setEnabled(s.temLink);
}

// Asks ConsultaPedido to refresh the link status through m_consultaLink. The label is updated even
// on failure, and any result other than "OK" is shown as a warning with that text. The buttons
// keep the state mostraPagamento gave them.
void TF_TelemarketingConsultaPedido::atualizaPagamento()
{
    sales::consulta::SituacaoLink s;
    const QString r = m_consulta->atualizaLink(m_consultaLink, s);
    lblSituacaoPagamento->setText(s.texto().isEmpty() ? QStringLiteral("—") : s.texto());
    if (r != QLatin1String("OK"))
        fw::Dialogs::warning(QStringLiteral("Atenção"), r);
}
