// The call window opened on the fixed test data: what it reads, shows and
// refuses, in Insert and Edit mode, and what it leaves behind.
#include "test_callwindow_fixture.h"

#include "attendance/EncerramentoAtendimento.h"
#include "attendance/PainelListaProdutos.h"
#include "attendance/TF_TelemarketingFinalizar.h"
#include "sales/RegistroOcorrencia.h"
#include "framework/Abort.h"
#include "db/DbError.h"
#include "testsupport/ModalSeam.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>

using attendance::AcoesAtendimento;
using attendance::ContextoAtendimento;
using attendance::DBText;
using sales::atendimento::textoCarregandoGrafico;
using sales::atendimento::textoSemPedidosFaturados;

namespace {

QString textoDe(QWidget* w)
{
    return qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : QString();
}

// Whether a graph page shows its chart (else its panel text).
bool graficoVisivel(QChartView* chart)
{
    // The cast assumes the chart's parent lays out its pages with a QStackedLayout, holding the
    // chart and its panel text; with any other layout this cast is invalid. The chart counts as
    // shown only when it is the stack's current page.
    auto* stack = static_cast<QStackedLayout*>(chart->parentWidget()->layout());
    return stack->currentWidget() == chart;
}

// Scans every top-level widget for a call window. The failed-opening tests use it to prove that
// nothing was left on screen, beyond the cleared current() and data module.
bool algumaJanelaDeAtendimento()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TF_TelemarketingAtendimento*>(w))
            return true;
    return false;
}

} // namespace

// A plain customer in Insert mode: the window registers itself as current, gets its own data
// module, opens maximised on the middle tab and shows the customer's own credit figures.
TEST_F(CallWindowTest, OpensANewOrderForAPlainCustomer)
{
    TF_TelemarketingAtendimento& f = abre(1001);
    // Both the window and its data module are published globally as soon as the window opens, and
    // later tests check that they are cleared again.
    EXPECT_EQ(TF_TelemarketingAtendimento::current(), &f);
    EXPECT_EQ(sales::DMTelemarketing(), &f.dm());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Atendimento"));
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(f.pgcAtendimento->currentIndex(), 1); // "Atendimento"
    EXPECT_FALSE(f.modoEdicao());
    EXPECT_TRUE(f.TelemarketingPedidoAtendimento);
    EXPECT_FALSE(f.atendimentoFinalizado);

    // The customer and its own limits; the chain column does not apply.
    EXPECT_EQ(f.lblCodigoCliente->text(), QStringLiteral("1001"));
    EXPECT_EQ(f.dbNomeCliente->text(), QStringLiteral("Supermercado Bom Preço"));
    EXPECT_EQ(f.lblDescNomeCliente->text(), QStringLiteral("Nome Fantasia"));
    EXPECT_EQ(f.pnlPerfil->pnlDescricaoLimite->title(), QStringLiteral("Limite Crédito - Cliente"));
    EXPECT_EQ(f.pnlPerfil->dbLimiteCredito->text(), QStringLiteral("50.000,00"));
    EXPECT_EQ(f.pnlPerfil->dbLimitePedido->text(), QStringLiteral("15.000,00"));
    EXPECT_EQ(f.pnlPerfil->dbUltimoBloqueio->text(), QString()); // never blocked
    EXPECT_EQ(f.pnlLimiteResumo->title(), QStringLiteral("Limite Crédito - Cliente"));
    EXPECT_EQ(f.lblClienteLimiteCredito->text(), QStringLiteral("50.000,00"));
    // The customer is not judged by a chain, so all four chain figures in the summary read zero.
    for (DBText* t : {f.lblRedeLimiteCredito, f.lblRedeLimitePedido, f.lblRedeDebito, f.lblRedeDisponivel})
        EXPECT_EQ(t->text(), QStringLiteral("0,00")) << t->objectName().toStdString();
    EXPECT_FALSE(f.ckbDistribuicaoRede->isEnabled());
    EXPECT_EQ(texto("dbSituacao"), QStringLiteral("Ativo"));
    // The expected value comes from the database and is trimmed, so padding in the stored value
    // does not count against the label.
    EXPECT_EQ(texto("dbCpfCnpj"), scalar("SELECT cpf_cnpj FROM velno_ven.entidade WHERE id_entidade = 1001").trimmed());

    // The call's agent; a new order: its header inserted with its number,
    // not yet written, and no items.
    EXPECT_EQ(f.DBLookupComboBoxSelecionaAgente->keyValue().toInt(), 1);
    // This is an ASSERT because the order number on the next line is read from this header; in any
    // other state that read would be meaningless.
    ASSERT_EQ(f.dm().CDS_Pedido().state(), db::DataSetState::Insert);
    const QString numero = f.dm().CDS_Pedido().fieldByName(u"SEQUENCIAL_PEDIDO").asString();
    EXPECT_EQ(f.lblNumeroPedido->text(), numero);
    // No row with that number in the order table proves that the header exists only in memory
    // until the order is saved.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(numero)), "0");
    // In Insert mode the item pointer is bound to the temporary item set; in Edit mode it is bound
    // to the order's own items.
    EXPECT_EQ(f.dm().CDS_Item, &f.dm().CDS_TempItemPedido());
    EXPECT_EQ(f.lblTotalPedido->text(), QStringLiteral("0,00"));

    // Company 1 cuts automatically: "Cortes" and "Últimas Compras" on this tab.
    EXPECT_TRUE(f.B_Registrar->isVisible());
    EXPECT_TRUE(f.B_Registrar->isEnabled());
    EXPECT_TRUE(f.B_Cortes->isVisible());
    EXPECT_TRUE(f.btnUltimasCompras->isVisible());
    // Tab 0 keeps the occurrence button but hides the cuts and last-purchases buttons, so their
    // visibility follows the tab.
    f.pgcAtendimento->setCurrentIndex(0);
    EXPECT_TRUE(f.B_Registrar->isVisible());
    EXPECT_FALSE(f.B_Cortes->isVisible());
    EXPECT_FALSE(f.btnUltimasCompras->isVisible());
    EXPECT_EQ(f.pnlPerfil->grbUltimasCompras->title(), QStringLiteral("10 Últimas Compras"));
}

// The call's company comes from the context and not from the session. Receivables, sales
// parameters and financial figures are all read for company 2 while the session stays in company
// 1.
TEST_F(CallWindowTest, TheCallsCompanyIsTheWorkListsEverywhere)
{
    // The session company stays 1; the call is in company 2 (carla's
    // customer 1005): its receivables, limits and parameters are company 2's.
    tdb->adminExec("INSERT INTO velno_fin.cliente_representante (codigo_cliente, codigo_representante, data_inclusao)"
                   " VALUES (1005, 1, CURRENT_DATE)");
    // There are two receivables for the same customer, one in each company; only the company 2
    // title may reach the window.
    tdb->adminExec("INSERT INTO velno_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_cliente,"
                   " codigo_representante, numero_titulo, codigo_especie, data_emissao, data_vencimento, valor) VALUES"
                   " (9601, 1, 1005, 1, 'A', 'DM', CURRENT_DATE, CURRENT_DATE + 10, 100),"
                   " (9602, 2, 1005, 1, 'B', 'DM', CURRENT_DATE, CURRENT_DATE + 10, 200)");
    ContextoAtendimento c = contexto(1005);
    c.codigoEmpresa = 2;
    TF_TelemarketingAtendimento& f = abre(c);
    // Opening the call must not switch the session's company.
    EXPECT_EQ(db::EmpresaAtual(conn()), 1);
    db::ClientDataSet& titulos = f.dm().cds(u"TitulosReceber");
    ASSERT_EQ(titulos.recordCount(), 1);
    EXPECT_EQ(titulos.fieldByName(u"CODIGO_EMPRESA").asInteger(), 2);
    // The parameter queries are bound to the call's company, which is why company 2's own setting
    // hides the cuts button below.
    EXPECT_EQ(f.dm().chain(u"Q_ParametroVenda").query().param("CODIGO_EMPRESA").toInt(), 2);
    EXPECT_EQ(f.dm().chain(u"Q_Financeiro").query().param("CODIGO_EMPRESA").toInt(), 2);
    // Company 2 does not cut automatically.
    EXPECT_FALSE(f.B_Cortes->isVisible());
    EXPECT_TRUE(f.btnUltimasCompras->isVisible());
}

// Only open titles are listed. Count 2 and sum 1234.56 + 1000.00 = 2234.56, shown as 2.234,56. The
// settled title of 500 is left out.
TEST_F(CallWindowTest, ReceivablesCountAndSumsWithTheBoxesReadOnlyAtOpening)
{
    // Titles 9601 and 9602 are still open. Title 9603 has a settlement date and amount, so the
    // open-titles box must exclude it.
    tdb->adminExec("INSERT INTO velno_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_cliente,"
                   " codigo_representante, numero_titulo, codigo_especie, data_emissao, data_vencimento, valor,"
                   " data_baixa, valor_recebido, id_tipo_baixa) VALUES"
                   " (9601, 1, 1001, 1, '100/1', 'DM', CURRENT_DATE - 30, CURRENT_DATE + 5, 1234.56, NULL, NULL, NULL),"
                   " (9602, 1, 1001, 1, '100/2', 'DM', CURRENT_DATE - 30, CURRENT_DATE + 35, 1000.00, NULL, NULL, NULL),"
                   " (9603, 1, 1001, 1, '99/1', 'DM', CURRENT_DATE - 60, CURRENT_DATE - 20, 500.00, CURRENT_DATE - 15, 500, 1)");
    TF_TelemarketingAtendimento& f = abre(1001);
    attendance::PainelPerfilCliente& p = *f.pnlPerfil;
    EXPECT_FALSE(p.cb_Liquidados->isChecked());
    EXPECT_TRUE(p.cb_EmAberto->isChecked());
    fw::BandedGrid& g = *p.grdTitulosReceber;
    ASSERT_EQ(g.dataSet()->recordCount(), 2); // open titles only
    EXPECT_EQ(g.footerText(g.columnOfField("NUMERO_TITULO")), QStringLiteral("2"));
    EXPECT_EQ(g.footerText(g.columnOfField("VALOR")), QStringLiteral("2.234,56"));
    // The first grid row holds the 1000.00 title, so the rows do not simply follow insertion
    // order.
    EXPECT_EQ(g.dataModel()->displayText(0, g.dataModel()->columnOfField("VALOR")), QStringLiteral("1.000,00"));

    // Ticking "Liquidados" later changes nothing in the call window.
    const quint64 antes = conn().statementCount();
    p.cb_Liquidados->click();
    // Events are processed so that a queued handler would already have run before the count is
    // compared.
    QApplication::processEvents();
    EXPECT_EQ(conn().statementCount(), antes);
    EXPECT_EQ(g.dataSet()->recordCount(), 2);
}

// There are two stores of one chain. Customer 1009 is judged by the chain: the chain title, chain
// distribution enabled, all three stores as draft keys and its own summary column zeroed. Customer
// 1010 has the ignore flag and is judged alone.
TEST_F(CallWindowTest, ChainStoreWithAndWithoutTheIgnoreFlag)
{
    struct Caso {
        int cliente;
        const char* titulo;
        bool distribuicao;
        QList<int> lojas;
        bool zeraCliente;
    } casos[] = {{1009, "Limite Crédito - Rede", true, {1008, 1009, 1010}, true},
                 {1010, "Limite Crédito - Cliente", false, {1010}, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cliente);
        TF_TelemarketingAtendimento& f = abre(c.cliente);
        // The flag is 1 only for the store that ignores the chain's limit.
        EXPECT_EQ(f.IgnorarLimiteCreditoMatriz, c.cliente == 1010 ? 1 : 0);
        EXPECT_EQ(f.pnlPerfil->pnlDescricaoLimite->title(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(f.pnlLimiteResumo->title(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(f.ckbDistribuicaoRede->isEnabled(), c.distribuicao);
        // The chain-store keys list every store of the chain only when the chain is the judge;
        // otherwise they hold just the customer itself.
        EXPECT_EQ(rascunho(f.dm().chavesRascunho().clientesRede), c.lojas);
        EXPECT_EQ(rascunho(f.dm().chavesRascunho().cliente), QList<int>{c.cliente});
        // The six texts of "Créditos" read the chain's figures or the store's.
        db::ClientDataSet& fonte = f.dm().cds(c.zeraCliente ? u"FinanceiroRede" : u"Financeiro");
        EXPECT_EQ(f.pnlPerfil->dbLimiteCredito->link().dataSet(), &fonte);
        // The expected text is what a fresh DBText renders for the same field, so the test needs
        // no fixed figure.
        EXPECT_EQ(f.pnlPerfil->dbLimiteCredito->text(), DBText().displayText(&fonte.fieldByName(u"LIMITE_CREDITO")));
        // The summary's column that does not apply reads 0,00, whatever its
        // figures (both credit limits are above zero here).
        DBText* limiteCliente = f.lblClienteLimiteCredito;
        DBText* limiteRede = f.lblRedeLimiteCredito;
        // Both limits must be above zero so that a 0,00 reading below proves the column was
        // zeroed, not merely that its figure is zero.
        ASSERT_GT(f.dm().cds(u"Financeiro").fieldByName(u"LIMITE_CREDITO").asDouble(), 0);
        ASSERT_GT(f.dm().cds(u"FinanceiroRede").fieldByName(u"LIMITE_CREDITO").asDouble(), 0);
        EXPECT_EQ(limiteCliente->text() == QStringLiteral("0,00"), c.zeraCliente);
        EXPECT_EQ(limiteRede->text() == QStringLiteral("0,00"), !c.zeraCliente);
        const auto zerados = c.zeraCliente ? std::vector<DBText*>{f.lblClienteLimiteCredito, f.lblClienteLimitePedido,
                                                                  f.lblClienteDebito, f.lblClienteDisponivel}
                                           : std::vector<DBText*>{f.lblRedeLimiteCredito, f.lblRedeLimitePedido,
                                                                  f.lblRedeDebito, f.lblRedeDisponivel};
        for (DBText* t : zerados)
            EXPECT_EQ(t->text(), QStringLiteral("0,00")) << t->objectName().toStdString();
        // The window is released before the next case, so each case opens its call with no earlier
        // window current.
        w.reset();
    }
}

// Re-reading the credit figures after an item keeps the chain judgement. The title, the chain
// binding and the zeroed store column stay, while the store's figures take the new database value.
TEST_F(CallWindowTest, CreditFiguresReReadAfterAnItemKeepTitlesAndBindings)
{
    TF_TelemarketingAtendimento& f = abre(1009); // judged by the chain
    // The limit is changed in the database after opening, so only a real re-read can show 61000.
    tdb->adminExec("UPDATE velno_fin.cliente SET limite_credito = 61000 WHERE codigo_cliente = 1009");
    const QString tituloAntes = f.pnlPerfil->pnlDescricaoLimite->title();
    f.atualizaLimiteCredito();
    EXPECT_EQ(f.IgnorarLimiteCreditoMatriz, 0);
    EXPECT_EQ(f.pnlPerfil->pnlDescricaoLimite->title(), tituloAntes);
    EXPECT_EQ(f.pnlPerfil->dbLimiteCredito->link().dataSet(), &f.dm().cds(u"FinanceiroRede"));
    EXPECT_EQ(f.lblClienteLimiteCredito->text(), QStringLiteral("0,00")); // chain case: the store's column zeroed
    EXPECT_EQ(f.dm().cds(u"Financeiro").fieldByName(u"LIMITE_CREDITO").asDouble(), 61000); // re-read
}

// The graphs are read lazily. At opening the panel shows the loading text, and the first visit to
// the graphs page issues queries.
TEST_F(CallWindowTest, GraphsAreReadWhenShownAndSayWhenNothingWasInvoiced)
{
    TF_TelemarketingAtendimento& f = abre(1001); // no invoice at all
    attendance::PainelPerfilCliente& p = *f.pnlPerfil;
    EXPECT_EQ(p.pnlGraficoFaturamento->text(), textoCarregandoGrafico()); // nothing read at opening
    // The profile's detail pages are used from tab 0.
    f.pgcAtendimento->setCurrentIndex(0);
    const quint64 antes = conn().statementCount();
    // Page 1 of the profile details is the graphs page; selecting it is what triggers the read.
    p.PageControlDetalhePerfil->setCurrentIndex(1);
    EXPECT_GT(conn().statementCount(), antes); // read when shown
    struct Pagina {
        QLabel* texto;
        QChartView* chart;
    } paginas[] = {{p.pnlGraficoFaturamento, p.ChartFaturamento},
                   {p.pnlGraficoFaturamentoKG, p.ChartFaturamentoKG},
                   {p.pnlGraficoProdutos, p.ChartProdutos}};
    // For a customer without invoices, each of the three graph pages shows the no-orders text in
    // place of its chart.
    for (int i = 0; i < 3; ++i) {
        p.PageControlGraficos->setCurrentIndex(i);
        EXPECT_EQ(paginas[i].texto->text(), textoSemPedidosFaturados()) << i;
        EXPECT_FALSE(graficoVisivel(paginas[i].chart)) << i;
    }
}

TEST_F(CallWindowTest, GraphsOfAnInvoicedCustomerShowTheirBars)
{
    historicoDeCompras(1001);
    TF_TelemarketingAtendimento& f = abre(1001);
    attendance::PainelPerfilCliente& p = *f.pnlPerfil;
    f.pgcAtendimento->setCurrentIndex(0);
    p.PageControlDetalhePerfil->setCurrentIndex(1);
    for (QChartView* c : {p.ChartFaturamento, p.ChartFaturamentoKG, p.ChartProdutos}) {
        // Each chart's page is found through the chart's parent, the widget the page control
        // holds.
        p.PageControlGraficos->setCurrentIndex(p.PageControlGraficos->indexOf(c->parentWidget()));
        EXPECT_TRUE(graficoVisivel(c)) << c->objectName().toStdString();
        // Exactly one series per chart; the ASSERT also keeps the first() on the products chart
        // below from reading an empty list.
        ASSERT_EQ(c->chart()->series().size(), 1);
    }
    auto* produtos = static_cast<QAbstractBarSeries*>(p.ChartProdutos->chart()->series().first());
    // One bar per product sold in the purchase history.
    EXPECT_EQ(produtos->barSets().first()->count(), 4); // four products sold
    // Going back to the last purchases and to the graphs reads them anew.
    p.PageControlDetalhePerfil->setCurrentIndex(0);
    const quint64 antes = conn().statementCount();
    p.PageControlDetalhePerfil->setCurrentIndex(1);
    EXPECT_GT(conn().statementCount(), antes);
}

// The last purchases hold at most the ten latest orders. The description box filters them locally,
// and the window's last-purchases button clears the box and lists every order.
TEST_F(CallWindowTest, LastPurchasesListAllOrdersOnRequest)
{
    historicoDeCompras(1001);
    // Six extra invoiced orders more than 400 days old push the customer's order count past ten.
    tdb->adminExec("INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,"
                   " codigo_representante, sequencial_categoria_pedido, situacao, data_emissao, data_entrega)"
                   " SELECT 9600 + n, CAST(9600 + n AS text), 1, 1001, 1, 1, 'F', CURRENT_DATE - 400 - n, CURRENT_DATE - 399 - n"
                   "   FROM generate_series(1, 6) n");
    // Each extra order gets one item of product 3, so these orders count in the JOIN below.
    tdb->adminExec("INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
                   " tipo_unidade_medida, quantidade, valor_unitario)"
                   " SELECT 96000 + n, 9600 + n, 3, 'U', 1, 8 FROM generate_series(1, 6) n");
    TF_TelemarketingAtendimento& f = abre(1001);
    attendance::PainelPerfilCliente& p = *f.pnlPerfil;
    db::ClientDataSet& compras = f.dm().cds(u"UltimasCompras");
    // Counts distinct orders among the loaded rows, because one order spans several item rows.
    auto pedidos = [&] {
        QSet<int> s;
        for (int r = 0; r < compras.recordCount(); ++r)
            s.insert(compras.value(r, compras.fieldIndex(u"SEQUENCIAL_PEDIDO")).toInt());
        return int(s.size());
    };
    // Only orders with items are counted here, so this gives a lower bound on what the full
    // listing must hold.
    const int todos = scalar("SELECT count(DISTINCT p.sequencial_pedido) FROM velno_ven.pedido p"
                             " JOIN velno_ven.item_pedido i ON i.sequencial_pedido = p.sequencial_pedido"
                             " WHERE p.codigo_cliente = 1001").toInt();
    // More than ten orders are needed, or the limit of ten could not be told apart from the full
    // listing.
    ASSERT_GT(todos, 10);
    EXPECT_LE(pedidos(), 10); // the ten latest orders (those without items count too)
    // The description box narrows the rows shown, without reading again.
    const int linhas = compras.recordCount();
    const quint64 antes = conn().statementCount();
    // The statement count stays the same, so the filter works on rows already loaded.
    p.edtDescricao->setText(QStringLiteral("cola"));
    EXPECT_EQ(conn().statementCount(), antes);
    ASSERT_GT(compras.recordCount(), 0);
    EXPECT_LT(compras.recordCount(), linhas);
    // Typing "cola" matches descriptions in upper case, so the match ignores case.
    for (int r = 0; r < compras.recordCount(); ++r)
        EXPECT_TRUE(compras.text(r, compras.fieldIndex(u"DESCRICAO_PRODUTO")).contains(QStringLiteral("COLA")));
    // "0" is treated as no filter and restores every loaded row.
    p.edtDescricao->setText(QStringLiteral("0")); // "0" filters nothing
    EXPECT_EQ(compras.recordCount(), linhas);
    // The box is filled again so the button's clearing of it can be seen.
    p.edtDescricao->setText(QStringLiteral("cola"));
    testsupport::click(&f, QStringLiteral("b_ultimasCompras"));
    EXPECT_TRUE(p.edtDescricao->text().isEmpty());
    EXPECT_EQ(p.grbUltimasCompras->title(), QStringLiteral("Últimas Compras"));
    EXPECT_EQ(pedidos(), todos);
}

// Edit mode on an existing order shows that order's number, purchases row and items. It locks the
// agent, price table and other lookups, and shows the occurrence button disabled on every tab.
TEST_F(CallWindowTest, EditModeShowsTheOrderAndDisablesRegistrarOcorrencia)
{
    historicoDeCompras(1001);
    // The order gets a non-main delivery place, a price table and a payment condition so the
    // summary and lookups have values to show.
    tdb->adminExec("UPDATE velno_ven.pedido SET sequencial_local_entrega = 2, sequencial_tabela_preco = 1,"
                   " sequencial_condicao_pagamento = 1 WHERE sequencial_pedido = 9502");
    TF_TelemarketingAtendimento& f = abre(contexto(1001), QStringLiteral("Edit"), 9502);
    EXPECT_TRUE(f.modoEdicao());
    EXPECT_EQ(f.SequencialPedidoEdicao, 9502);
    EXPECT_EQ(f.dm().Query_State, QStringLiteral("Edit"));
    // The occurrence button is checked on all three tabs, since its visibility changes with the
    // tab.
    for (int aba = 0; aba < 3; ++aba) {
        f.pgcAtendimento->setCurrentIndex(aba);
        EXPECT_TRUE(f.B_Registrar->isVisible()) << aba;
        EXPECT_FALSE(f.B_Registrar->isEnabled()) << aba;
    }
    EXPECT_EQ(f.lblNumeroPedido->text(), QStringLiteral("9502"));
    // The purchases of that order, its row current; its items are the order's.
    db::ClientDataSet& compras = f.dm().cds(u"UltimasCompras");
    ASSERT_GT(compras.recordCount(), 0);
    // The purchases set is positioned on the edited order's row.
    EXPECT_EQ(compras.fieldByName(u"SEQUENCIAL_PEDIDO").asInteger(), 9502);
    EXPECT_EQ(f.dm().CDS_Item, &f.dm().CDS_ItemPedidoEdicao());
    // These are the four items that the purchase history gives order 9502.
    EXPECT_EQ(f.dm().CDS_ItemPedidoEdicao().recordCount(), 4);
    for (fw::DBLookupComboBox* c : {f.DBLookupComboBoxSelecionaAgente, f.DBLookupComboBox3, f.DBLookupTabelaPreco,
                                    f.DBLookupComboBox1})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_EQ(f.DBLookupTabelaPreco->keyValue().toInt(), 1);
    // The summary reads the delivery place from the order: another place.
    f.pgcAtendimento->setCurrentIndex(2);
    EXPECT_TRUE(f.ckbOutroEndereco->isChecked());
    EXPECT_FALSE(f.ckbEnderecoPrincipal->isChecked());
    EXPECT_TRUE(f.DBLookupComboBox2->isEnabled());
    EXPECT_EQ(f.DBLookupComboBox2->keyValue().toInt(), 2);
}

// A new order starts at the main address even though the latest purchase went elsewhere. The
// summary's freight panel is shown, and the consignment and chain-distribution tabs are hidden.
TEST_F(CallWindowTest, ANewOrdersSummaryDoesNotTakeTheLastPurchasesDeliveryPlace)
{
    // The latest purchase went to another place; the new order has none.
    historicoDeCompras(1001);
    // Order 9500 is made the latest purchase's delivery place 2, so a wrongly copied place would
    // be visible.
    tdb->adminExec("UPDATE velno_ven.pedido SET sequencial_local_entrega = 2 WHERE sequencial_pedido = 9500");
    TF_TelemarketingAtendimento& f = abre(1001);
    // This confirms that the current purchases row carries place 2 before the summary is checked.
    EXPECT_EQ(f.dm().cds(u"UltimasCompras").fieldByName(u"SEQUENCIAL_LOCAL_ENTREGA").asInteger(), 2);
    f.pgcAtendimento->setCurrentIndex(2);
    EXPECT_TRUE(f.ckbEnderecoPrincipal->isChecked());
    EXPECT_FALSE(f.ckbOutroEndereco->isChecked());
    EXPECT_FALSE(f.DBLookupComboBox2->isEnabled());
    // Mariana may see freight; the consignment tab needs such a category.
    EXPECT_TRUE(f.pnlFrete->isVisibleTo(&f));
    EXPECT_FALSE(f.pgcResumo->isTabVisible(2));
    EXPECT_FALSE(f.pgcResumo->isTabVisible(1)); // no chain distribution
}

// The elapsed time is counted from the context's start on the local clock. Hours are not wrapped
// at 24: a start 25 hours back shows "25:00:".
TEST_F(CallWindowTest, ElapsedTimeIsCountedLocallyAndShowsTotalHours)
{
    ContextoAtendimento c = contexto(1001);
    // Moving the start 25 * 3600 seconds back makes the hours field read 25, which would read 01
    // if it wrapped daily.
    c.inicioAtendimento = c.inicioAtendimento.addSecs(-25 * 3600);
    TF_TelemarketingAtendimento& f = abre(c);
    EXPECT_TRUE(f.tmrTempo->isActive());
    EXPECT_EQ(f.tmrTempo->interval(), 1000);
    EXPECT_TRUE(f.lblTempoAtendimento->text().startsWith(QStringLiteral("25:00:"))) << f.lblTempoAtendimento->text().toStdString();
    // Ticks read no server clock.
    const quint64 antes = conn().statementCount();
    // An interval of 0 makes the timer fire on each event pass, so five passes run several ticks
    // quickly.
    f.tmrTempo->setInterval(0);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // No statements across the ticks, so the clock is not read from the server.
    EXPECT_EQ(conn().statementCount(), antes);
    EXPECT_TRUE(f.lblTempoAtendimento->text().startsWith(QStringLiteral("25:00:")));
    f.paraTempo();
    EXPECT_FALSE(f.tmrTempo->isActive());
}

// A customer with no agent for the operator makes opening show one error box with only OK and then
// abort silently. No window, current() or data module is left behind, and no transaction stays
// open.
TEST_F(CallWindowTest, AnOpeningWithoutAnAgentLeavesNoWindowBehind)
{
    testsupport::ScriptedDialogs caixas;
    caixas.expectText(fw::DialogKind::Error, QStringLiteral("O usuário que está operando o Sistema necessita ser um Agente de Vendas! "));
    ContextoAtendimento c = contexto(1011); // a customer without agents
    EXPECT_THROW(TF_TelemarketingAtendimento::atender(conn(), c, QStringLiteral("Insert"), 0), fw::SilentAbort);
    ASSERT_EQ(caixas.shown().size(), 1u);
    EXPECT_EQ(caixas.shown()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(TF_TelemarketingAtendimento::current(), nullptr);
    EXPECT_EQ(sales::DMTelemarketing(), nullptr);
    EXPECT_FALSE(algumaJanelaDeAtendimento());
    // The session is usable afterwards: no transaction was left open.
    EXPECT_EQ(conn().transactionDepth(), 0);
}

// A table the opening reads is made unreadable, so opening fails with a database error and again
// leaves no window or module registered.
TEST_F(CallWindowTest, AnOpeningThatFailsOnTheDatabaseLeavesNoWindowBehind)
{
    tdb->adminExec("REVOKE SELECT ON velno_ven.item_setup_entidade FROM velno_user");
    ContextoAtendimento c = contexto(1001);
    EXPECT_THROW(TF_TelemarketingAtendimento::atender(conn(), c, QStringLiteral("Insert"), 0), db::DbError);
    EXPECT_EQ(TF_TelemarketingAtendimento::current(), nullptr);
    EXPECT_EQ(sales::DMTelemarketing(), nullptr);
    EXPECT_FALSE(algumaJanelaDeAtendimento());
}

// Windows are tracked as a stack. Destroying the newest makes the earlier one current with its own
// data module, and destroying the last leaves none.
TEST_F(CallWindowTest, DestroyingAWindowMakesTheEarlierOneCurrentAgain)
{
    // The window is built directly and opened with abre(), outside the fixture's window holder, so
    // the test controls each window's lifetime.
    auto primeira = std::make_unique<TF_TelemarketingAtendimento>(conn(), contexto(1001));
    primeira->abre();
    auto segunda = std::make_unique<TF_TelemarketingAtendimento>(conn(), contexto(1002));
    segunda->abre();
    EXPECT_EQ(TF_TelemarketingAtendimento::current(), segunda.get());
    EXPECT_EQ(sales::DMTelemarketing(), &segunda->dm());
    segunda.reset();
    EXPECT_EQ(TF_TelemarketingAtendimento::current(), primeira.get());
    EXPECT_EQ(sales::DMTelemarketing(), &primeira->dm());
    // The earlier call still works on its own data module and lists.
    EXPECT_EQ(primeira->dm().cds(u"Cliente").fieldByName(u"CODIGO_CLIENTE").asInteger(), 1001);
    EXPECT_EQ(rascunho(primeira->dm().chavesRascunho().cliente), QList<int>{1001});
    primeira.reset();
    EXPECT_EQ(TF_TelemarketingAtendimento::current(), nullptr);
    EXPECT_EQ(sales::DMTelemarketing(), nullptr);
}

// The contacts action runs only when the call has an entity; without one a warning box is shown
// instead. Its window gets the call window as parent while staying a separate window, so it closes
// with the call.
TEST_F(CallWindowTest, ContactsNeedAnEntityAndOpenWithoutBlockingTheCall)
{
    QPointer<QWidget> contatos;
    bool permissaoVista = false;
    AcoesAtendimento acoes = acoesPresentes();
    // The action records the window's registration permission, so the test can show that the
    // permission is set before the action runs.
    acoes.contatos = [&](TF_TelemarketingAtendimento& janela) {
        permissaoVista = janela.permissao_cadastro;
        contatos = new QWidget; // made without a parent, as another window would
        contatos->setObjectName(QStringLiteral("F_TelemarketingTelefoneEntidade"));
        return contatos.data();
    };
    ContextoAtendimento semEntidade = contexto(1001);
    // An entity id of 0 marks a customer that is not an entity.
    semEntidade.idEntidade = 0;
    abre(semEntidade, QStringLiteral("Insert"), 0, acoes);
    {
        testsupport::ScriptedDialogs caixas;
        caixas.expectText(fw::DialogKind::Warning, QStringLiteral("É necessário que o Cliente seja também uma Entidade! "));
        emit w->lnkContatos->linkActivated(QStringLiteral("contatos"));
    }
    EXPECT_TRUE(contatos.isNull());

    // These setup rows give the session user the registration permission checked below.
    tdb->adminExec("INSERT INTO velno_ven.setup_entidade VALUES (1, 'MARIANA')");
    tdb->adminExec("INSERT INTO velno_ven.item_setup_entidade VALUES (1, 1, 0, 1)");
    TF_TelemarketingAtendimento& f = abre(contexto(1001), QStringLiteral("Insert"), 0, acoes);
    EXPECT_TRUE(f.permissao_cadastro);
    emit f.lnkContatos->linkActivated(QStringLiteral("contatos"));
    ASSERT_FALSE(contatos.isNull());
    // The window reparents the parentless widget to itself but keeps it a window of its own.
    EXPECT_EQ(contatos->parentWidget(), &f);
    EXPECT_TRUE(contatos->isWindow());
    EXPECT_TRUE(contatos->isVisible());
    EXPECT_TRUE(permissaoVista);
    // Destroying the call window destroys its children, which the QPointer then shows as null.
    w.reset();
    EXPECT_TRUE(contatos.isNull()); // goes with the call window
}

// With no action given, the occurrence button opens the window's own dialog. The dialog is
// non-modal and a child of the call window, with its finish flag off.
TEST_F(CallWindowTest, RegistrarOcorrenciaShowsTheOccurrenceDialogWithoutBlockingTheCall)
{
    AcoesAtendimento acoes = acoesPresentes();
    acoes.registrarOcorrencia = nullptr; // the window's own: the occurrence dialog
    TF_TelemarketingAtendimento& f = abre(contexto(1001), QStringLiteral("Insert"), 0, acoes);
    ASSERT_TRUE(f.B_Registrar->isEnabled());
    testsupport::click(&f, QStringLiteral("B_Registrar"));
    auto* dlg = f.findChild<TF_TelemarketingFinalizar*>();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->parentWidget(), &f);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->isWindow());
    EXPECT_FALSE(dlg->finalizar);
    // The dialog is rejected so it does not outlive the test.
    dlg->reject();
}

// With no product chosen in the price list, the last-purchases-of-a-product button shows an error
// box and never calls the action.
TEST_F(CallWindowTest, LastPurchasesOfAProductNeedAProductChosen)
{
    int abertas = 0;
    AcoesAtendimento acoes = acoesPresentes();
    acoes.ultimasComprasProduto = [&](TF_TelemarketingAtendimento&) { ++abertas; };
    TF_TelemarketingAtendimento& f = abre(contexto(1001), QStringLiteral("Insert"), 0, acoes);
    testsupport::ScriptedDialogs caixas;
    caixas.expectText(fw::DialogKind::Error, QStringLiteral("Operação não permitida! É necessário selecionar um produto antes "
                                                            "de listar as últimas compras. Por favor verifique."));
    testsupport::click(&f, QStringLiteral("btnUltimasCompras"));
    EXPECT_EQ(abertas, 0); // the price list holds no product yet
}

// A default-built action set disables every action-backed control and marks the cuts button's
// tooltip. Only the occurrence button, which needs no action, stays enabled.
TEST_F(CallWindowTest, AWindowWithoutItsActionsOffersNone)
{
    AcoesAtendimento nenhuma;
    TF_TelemarketingAtendimento& f = abre(contexto(1001), QStringLiteral("Insert"), 0, nenhuma);
    EXPECT_FALSE(f.lnkContatos->isEnabled());
    EXPECT_FALSE(f.lnkEnderecos->isEnabled());
    EXPECT_FALSE(f.B_Cortes->isEnabled());
    EXPECT_FALSE(f.btnUltimasCompras->isEnabled());
    EXPECT_TRUE(f.B_Cortes->toolTip().endsWith(QStringLiteral("(disponível em breve)")));
    EXPECT_TRUE(f.B_Registrar->isEnabled()); // the occurrence dialog is the window's own
}

// The seven filter boxes are saved when the call window closes and restored in the next call. The
// restored state is applied to the product list as well as to the boxes.
TEST_F(CallWindowTest, FilterBoxesAreSavedAtCloseAndRestoredAtTheNextCall)
{
    AcoesAtendimento acoes = acoesPresentes();
    TF_TelemarketingAtendimento& f = abre(contexto(1001), QStringLiteral("Insert"), 0, acoes);
    // The box list has a fixed order, which the saved state relies on.
    ASSERT_EQ(f.listaDeComponentesFiltro.size(), 7);
    QStringList nomes;
    for (QCheckBox* c : f.listaDeComponentesFiltro)
        nomes << c->objectName();
    EXPECT_EQ(nomes, QStringList({"ckbTodosProdutos", "ckbFiltroPedidoAtual", "ckbFiltroUltimaCompra",
                                  "ckbFiltroJaComprados", "ckbFiltroNuncaComprados", "ckbFiltroPromocoes",
                                  "ckbFiltroCortes"}));
    // Ticking any single filter unticks "all products", as the next call's restored state shows.
    f.ckbFiltroPromocoes->setChecked(true); // unticks TODOS
    f.ckbFiltroCortes->setChecked(true);
    EXPECT_TRUE(f.close());
    // Closing also stops the elapsed-time timer.
    EXPECT_FALSE(f.tmrTempo->isActive());

    TF_TelemarketingAtendimento& g = abre(contexto(1002), QStringLiteral("Insert"), 0, acoes);
    EXPECT_FALSE(g.ckbTodosProdutos->isChecked());
    EXPECT_TRUE(g.ckbFiltroPromocoes->isChecked());
    EXPECT_TRUE(g.ckbFiltroCortes->isChecked());
    EXPECT_FALSE(g.ckbFiltroPedidoAtual->isChecked());
    // The product panel's "all" flag is off, so the restored filters reached the product list and
    // not only the boxes.
    EXPECT_FALSE(g.painelListaProdutos->produtosVisiveis().todos); // the restored filter is applied to the products
}

// Closing runs the closing sequence. A refusal or an exception keeps the window open, the
// exception's message shown as an error box. After "Finalizar" succeeds, the window closes without
// running the sequence again.
TEST_F(CallWindowTest, ClosingRunsTheClosingSequenceAndARefusalKeepsTheWindow)
{
    bool permite = false;
    int encerramentos = 0;
    AcoesAtendimento acoes = acoesPresentes();
    acoes.encerrar = [&](TF_TelemarketingAtendimento&) {
        ++encerramentos;
        return permite;
    };
    TF_TelemarketingAtendimento& f = abre(contexto(1001), QStringLiteral("Insert"), 0, acoes);
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(encerramentos, 1);
    {
        // A closing sequence that fails keeps the window too.
        AcoesAtendimento falha = acoes;
        // The throwing sequence is swapped in with setAcoes and swapped back afterwards, so later
        // steps use the counting one.
        falha.encerrar = [&](TF_TelemarketingAtendimento&) -> bool { throw db::DbError(QStringLiteral("sem conexão")); };
        f.setAcoes(falha);
        testsupport::ScriptedDialogs caixas;
        caixas.expectText(fw::DialogKind::Error, QStringLiteral("sem conexão"));
        EXPECT_FALSE(f.close());
        EXPECT_TRUE(f.isVisible());
        f.setAcoes(acoes);
    }
    permite = true;
    testsupport::click(&f, QStringLiteral("B_Finalizar"));
    // The count goes from 1 to 2, so the sequence ran once for "Finalizar" and not again for the
    // close that followed.
    EXPECT_EQ(encerramentos, 2); // once: closing after "Finalizar" asks nothing more
    EXPECT_TRUE(f.atendimentoFinalizado);
    EXPECT_FALSE(f.isVisible());
}

// While orders cannot be taken, closing a new order's call asks to end it
// without items, then records the closing occurrence with the call's end.
TEST_F(CallWindowTest, TheInterimClosingSequenceAsksThenRecordsTheOccurrenceAndTheEnd)
{
    struct Caso {
        const char* nome;
        QMessageBox::StandardButton resposta;
        const char* botaoDialogo; // nullptr: the dialog is not shown
        bool fecha;
    };
    // The cases run in order on one window. The first two leave it open, so the third can still
    // confirm and close it.
    const Caso casos[] = {
        {"Não", QMessageBox::No, nullptr, false},
        {"Sim, ocorrência cancelada", QMessageBox::Yes, "B_Cancela", false},
        {"Sim, ocorrência confirmada", QMessageBox::Yes, "B_OK", true},
    };
    attendance::ContextoAtendimento c = contexto(1001);
    // A real call-center record is created so the test can check the occurrence and the end time
    // written against its id.
    c.idAtendimentoCallcenter = sales::registraAtendimento(conn(), 1001, 1, {}, c.inicioAtendimento, false);
    // The id is printed with no decimals so it can go into the SQL text.
    const QString id = QString::number(c.idAtendimentoCallcenter, 'f', 0);
    attendance::AcoesAtendimento acoes = acoesPresentes();
    // The real interim closing sequence replaces the test's action.
    acoes.encerrar = &attendance::encerraAtendimentoSemPedido;
    TF_TelemarketingAtendimento& f = abre(c, QStringLiteral("Insert"), 0, acoes);
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Each case answers the no-items question with its own button.
        testsupport::ScriptedDialogs caixas;
        caixas.expectText(fw::DialogKind::Question, QString::fromUtf8(attendance::perguntaSemItens()), k.resposta);
        // The seam answers the modal occurrence dialog by clicking the case's button. When no
        // button is given, no dialog is expected.
        testsupport::ModalSeam seam;
        if (k.botaoDialogo)
            seam.expect(QStringLiteral("F_TelemarketingFinalizar"), [&](QDialog* d) {
                EXPECT_EQ(d->parentWidget(), &f);
                testsupport::click(d, QString::fromLatin1(k.botaoDialogo));
            });
        testsupport::click(&f, QStringLiteral("B_Finalizar"));
        // No pending expectation left, so the dialog was shown exactly when the case expected it.
        EXPECT_EQ(seam.pending(), 0);
        EXPECT_EQ(f.isVisible(), !k.fecha);
        EXPECT_EQ(f.tmrTempo->isActive(), !k.fecha);
        // One occurrence row and a set end time appear only when the occurrence is confirmed; "No"
        // and cancel write nothing.
        EXPECT_EQ(scalar("SELECT count(*) FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = " + id),
                  k.fecha ? "1" : "0");
        EXPECT_EQ(scalar("SELECT final_atendimento IS NOT NULL FROM velno_crm.atendimento_callcenter"
                         " WHERE id_atendimento_callcenter = " + id),
                  k.fecha ? "true" : "false");
        // Every path, including the cancelled ones, ends with no transaction open.
        EXPECT_EQ(conn().transactionDepth(), 0);
    }
}

// The window refuses resizing, so a resize request leaves its maximised size as it was.
TEST_F(CallWindowTest, TheMaximisedSizeIsKept)
{
    TF_TelemarketingAtendimento& f = abre(1001);
    EXPECT_FALSE(f.permiteResize());
    const QSize tamanho = f.size();
    f.resize(420, 300);
    QApplication::processEvents();
    EXPECT_EQ(f.size(), tamanho);
}

// A customer with a block record shows its last block date. clienteBloqueado returns true with an
// error box for that customer and false, with no box, for an unblocked one.
TEST_F(CallWindowTest, ABlockedCustomerIsRefusedWithTheBox)
{
    tdb->adminExec("INSERT INTO velno_fin.historico_bloqueio_cliente (id_historico_bloqueio, codigo_cliente, data, tipo,"
                   " motivo, tipo_motivo, codigo_empresa, usuario) VALUES"
                   " (9601, 1001, TIMESTAMP '2025-05-01 10:00:00', 'B', 'LIMITE EXCEDIDO', 1, 1, 'mariana')");
    TF_TelemarketingAtendimento& f = abre(1001);
    EXPECT_EQ(f.pnlPerfil->dbUltimoBloqueio->text(), QStringLiteral("01/05/2025 10:00"));
    testsupport::ScriptedDialogs caixas;
    caixas.expectText(fw::DialogKind::Error, QStringLiteral("Não é possível realizar esta operação com um Cliente Bloqueado!"));
    EXPECT_TRUE(f.clienteBloqueado(1001));
    EXPECT_FALSE(f.clienteBloqueado(1002)); // no box
    // Only one box was shown across both calls, so the unblocked customer's check showed none.
    EXPECT_EQ(caixas.shown().size(), 1u);
}

// Choosing another agent hands its code back through the context's callback when the list closes
// up, and updates the context and the agent set. Closing up again with the same agent hands
// nothing back.
TEST_F(CallWindowTest, ChoosingAnotherAgentIsHandedBackToTheWorkList)
{
    double devolvido = 0;
    ContextoAtendimento c = contexto(1002); // mariana and joao
    c.agenteAlterado = [&](double agente) { devolvido = agente; };
    TF_TelemarketingAtendimento& f = abre(c);
    fw::DBLookupComboBox* agente = f.DBLookupComboBoxSelecionaAgente;
    ASSERT_EQ(agente->count(), 2);
    // The second agent's index is found from the key in the agent set's second row, first column.
    const int joao = agente->findData(QVariant::fromValue(f.dm().cds(u"Agente").value(1, 0)));
    agente->setCurrentIndex(joao);
    // The activation and the closing-up are both emitted, because the hand-back happens on closing
    // up.
    emit agente->activated(joao);
    emit agente->closedUp();
    EXPECT_EQ(devolvido, 2);
    EXPECT_EQ(f.contexto().codigoRepresentante, 2);
    EXPECT_EQ(f.dm().cds(u"Agente").fieldByName(u"CODIGO_REPRESENTANTE").asInteger(), 2);
    devolvido = 0;
    emit agente->closedUp(); // the same agent again: nothing to hand back
    EXPECT_EQ(devolvido, 0);
}

// The number of statements an opening runs does not grow with the customer's history or with the
// size of its chain, and stays at most 48.
TEST_F(CallWindowTest, OpeningReadsAFewStatementsWhateverTheCustomersHistory)
{
    auto conta = [&](int cliente) {
        // The earlier window is destroyed before the count is taken, so its clean-up statements
        // are not counted against this opening.
        w.reset(); // an earlier window's clean-up is not this opening's
        const quint64 antes = conn().statementCount();
        abre(cliente);
        return conn().statementCount() - antes;
    };
    const quint64 semHistorico = conta(1009);
    historicoDeCompras(1009);
    // Customers 1001 to 1007 join 1009's chain, giving the chain many more stores and, with the
    // purchase history, more rows to read.
    tdb->adminExec("UPDATE velno_fin.cliente SET cgc_matriz = (SELECT cgc_matriz FROM velno_fin.cliente"
                   " WHERE codigo_cliente = 1009) WHERE codigo_cliente BETWEEN 1001 AND 1007");
    const quint64 comHistorico = conta(1009);
    // Equal counts with and without history show that no statement is run per row or per store.
    EXPECT_EQ(comHistorico, semHistorico);
    // The new order's header with its defaults (its number, the user, the
    // server's day, the customer, freight modalities, category and the
    // order's credit figures) is part of the opening.
    EXPECT_LE(semHistorico, 48u);
}
