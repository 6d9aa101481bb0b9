// Quantity bands in the call window, on the fixed test data plus one table:
// table 100 "TABELA VOLUME PEDIDO" (sequence 10), released, its price varying
// with the quantity and negotiated per order, the default table of customer
// 1002 (agent 1). Product 3 REFRIGERANTE COLA 2L at 10,00 (minimum 9,50) up
// to 10 units, 0,50 less up to 50, 1,00 less beyond; product 2 at 25,50
// (minimum 24,00), 1,00 and 2,00 less.
// What is checked: the "Preços por Volume" band and its captions, the
// "Quantidade Pretendida" box and the band it highlights, an order item below
// its minimum drawn red with the notice only for whom may release prices,
// and "&Calcular" answered No changing no price. Pictures of the list and of
// the order are written for anyone to look at.
#include "test_callwindow_fixture.h"

#include "attendance/FinalizacaoJanela.h"
#include "attendance/PainelListaProdutos.h"
#include "attendance/TF_TelemarketingPedidoItem.h"
#include "framework/vnDBEdit.h"
#include "sales/FaixasPedido.h"
#include "testsupport/ModalSeam.h"

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

using testsupport::click;
using testsupport::digita;


class CallWindowBandsTest : public CallWindowTest {
protected:
    void SetUp() override
    {
        CallWindowTest::SetUp();
        if (IsSkipped())
            return;
        tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 0");
        tdb->adminExec("INSERT INTO velno_ven.tabela_preco (sequencial_tabela_preco, codigo_empresa, numero_tabela, descricao,"
                       " tipo_preco, variacao_unidade_vendida, tipo_qtde_negociada, cancelado)"
                       " VALUES (10, 1, 100, 'TABELA VOLUME PEDIDO', 'UN', 1, 'P', 0)");
        tdb->adminExec("INSERT INTO velno_ven.tabela_preco_representante (codigo_representante, sequencial_tabela_preco)"
                       " VALUES (1, 10)");
        tdb->adminExec("INSERT INTO velno_fin.cliente_tabela_preco (codigo_cliente, sequencial_tabela_preco, padrao)"
                       " VALUES (1002, 10, 1)");
        tdb->adminExec("INSERT INTO velno_ven.ocorrencia_tabela_preco (id_ocorrencia_tabela_preco, sequencial_tabela_preco,"
                       " data, situacao, usuario, observacao) VALUES (10, 10, CURRENT_DATE - 1, 'L', 'mariana', 'Liberada')");
        tdb->adminExec("INSERT INTO velno_ven.item_preco (sequencial_item_preco, sequencial_tabela_preco, sequencial_produto,"
                       " preco, preco_minimo, desconto_concedido, faixa1, faixa2, faixa3,"
                       " vlr_desconto_faixa, vlr_desconto_faixa2, vlr_desconto_faixa3)"
                       " VALUES (20, 10, 3, 10.0000, 9.5000, 0, 10, 50, NULL, 0, -0.5000, -1.0000),"
                       "        (21, 10, 2, 25.5000, 24.0000, 0, 10, 50, NULL, 0, -1.0000, -2.0000)");
    }

    void permiteLiberarPreco(bool permite)
    {
        tdb->adminExec(QStringLiteral("UPDATE velno_rh.funcionario SET permite_liberar_preco_venda = %1").arg(permite ? 1 : 0));
    }

    // "Quantidade Pretendida" typed and left.
    void pretendida(TF_TelemarketingAtendimento& f, const QString& texto)
    {
        f.edtQuantidadePretendida->setText(texto);
        emit f.edtQuantidadePretendida->editingFinished();
        QApplication::processEvents();
    }

    // Captions of the band columns shown in the price list.
    QStringList titulosFaixas(TF_TelemarketingAtendimento& f)
    {
        fw::BandedGrid* g = f.painelListaProdutos->grdConsultaPrecos;
        QStringList t;
        for (int n = 1; n <= 6; ++n) {
            const int c = g->columnOfField(QStringLiteral("PRECO_FAIXA%1").arg(n));
            if (c >= 0 && !g->isColumnHidden(c))
                t << g->model()->headerData(c, Qt::Horizontal).toString();
        }
        return t;
    }

    // A product added through "Incluir Novo Registro" and the item dialog,
    // at the price the dialog proposes.
    void incluiItem(TF_TelemarketingAtendimento& f, int produto, const char* quantidade)
    {
        db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
        ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto));
        f.pgcAtendimento->setCurrentIndex(2);
        QApplication::processEvents();
        seam.expect<TF_TelemarketingPedidoItem>(QStringLiteral("F_TelemarketingPedidoItem"),
                                                [=](TF_TelemarketingPedidoItem* d) {
                                                    QApplication::setActiveWindow(d);
                                                    QApplication::processEvents();
                                                    digita(d->edtQuantidade, QString::fromLatin1(quantidade));
                                                    click(d, QStringLiteral("B_Grava"));
                                                });
        click(&f, QStringLiteral("b_adicionaNovoItem"));
    }

    qint64 pedido() { return w->dm().CDS_Pedido().fieldByName(u"SEQUENCIAL_PEDIDO").asInteger(); }
    // The unit prices of product 3's order item and temporary item.
    QString precosItens()
    {
        return scalar(QStringLiteral("SELECT coalesce(string_agg(trim_scale(valor_unitario)::text, ';'), '')"
                                     "  FROM velno_ven.item_pedido WHERE sequencial_pedido = %1 AND sequencial_produto = 3")
                          .arg(pedido()));
    }
    QString precosTemporarios()
    {
        db::Query q(conn(), QStringLiteral("SELECT coalesce(string_agg(trim_scale(valor_unitario)::text, ';'), '')"
                                           "  FROM velno_crm.temp_item_pedido WHERE sequencial_produto = 3"));
        q.open();
        return q.scalar().toString();
    }
    QString pasta() const
    {
        return qEnvironmentVariableIsEmpty("VELNO_SHOTS_DIR") ? tmp.path() : qEnvironmentVariable("VELNO_SHOTS_DIR");
    }

    testsupport::ModalSeam seam;
};

TEST_F(CallWindowBandsTest, BandsTargetQuantityAndHighlight)
{
    TF_TelemarketingAtendimento& f = abre(1002);
    ASSERT_EQ(f.dm().CDS_Pedido().fieldByName(u"SEQUENCIAL_TABELA_PRECO").asInteger(), 10);
    f.pgcAtendimento->setCurrentIndex(1);
    QApplication::processEvents();
    attendance::PainelListaProdutos* p = f.painelListaProdutos;
    fw::BandedGrid* g = p->grdConsultaPrecos;
    ASSERT_TRUE(p->configuracaoFaixas().porVolume);
    ASSERT_GE(p->bandaFaixas, 0);
    EXPECT_TRUE(g->bands()[std::size_t(p->bandaFaixas)].visible);
    EXPECT_EQ(g->bands()[std::size_t(p->bandaFaixas)].caption, QStringLiteral("Preços por Volume"));
    EXPECT_EQ(titulosFaixas(f), QStringList({"Até 10 Un.", "Até 50 Un.", "51 Un. ou mais"}));
    EXPECT_TRUE(f.edtQuantidadePretendida->isVisible());

    // The band of the target: equal to band 1's limit, one more, beyond the last.
    for (const auto& [texto, faixa] : {std::pair{"10", 1}, std::pair{"11", 2}, std::pair{"50", 2}, std::pair{"500", 3}}) {
        pretendida(f, QString::fromLatin1(texto));
        EXPECT_EQ(p->faixaDestacada(), faixa) << texto;
    }
    pretendida(f, QStringLiteral("30"));
    ASSERT_EQ(p->faixaDestacada(), 2);
    // The highlight is drawn on the rows other than the current one (that
    // keeps the selection's colours): product 3's row while product 2 is current.
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    const int linha = lista.currentRow();
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 2));
    QApplication::processEvents();
    auto fundo = [&](int n) {
        const int c = g->columnOfField(QStringLiteral("PRECO_FAIXA%1").arg(n));
        return g->model()->data(g->model()->index(linha, c), Qt::BackgroundRole);
    };
    EXPECT_TRUE(fundo(2).isValid());
    EXPECT_FALSE(fundo(1).isValid());
    EXPECT_FALSE(fundo(3).isValid());

    // The picture with the list scrolled to the bands.
    g->scrollTo(g->model()->index(linha, g->columnOfField(QStringLiteral("PRECO_FAIXA3"))));
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(QDir(pasta()).filePath(QStringLiteral("callwindow-faixas-lista.png"))));
}

// An item whose price fell below its minimum (the table's minimum was raised
// during the call): red in the order's grid; the notice only for a user who
// may release sale prices. "&Calcular" answered No changes no price.
class CallWindowBelowMinimum : public CallWindowBandsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CallWindowBelowMinimum, RedRowNoticeAndCalcularAnsweredNo)
{
    const bool permite = GetParam();
    permiteLiberarPreco(permite);
    TF_TelemarketingAtendimento& f = abre(1002);
    pretendida(f, QStringLiteral("100"));
    incluiItem(f, 2, "20");
    incluiItem(f, 3, "30");
    ASSERT_EQ(precosItens(), QStringLiteral("9")); // the list's price of band 3 (100 expected): 10,00 - 1,00
    // What remains of the 100 expected after 20 and 30 units, counted with the item just stored.
    EXPECT_EQ(f.dm().CDS_Pedido().fieldByName(u"RESTANTE_MIX_PRODUTO").asInteger(), 50);
    EXPECT_FALSE(f.pnlMensagemGrid->isVisibleTo(&f));

    tdb->adminExec("UPDATE velno_ven.item_preco SET preco_minimo = 10.2000 WHERE sequencial_item_preco = 20");
    f.ItemPreenchePrecoMinimo();
    QApplication::processEvents();
    EXPECT_TRUE(f.vExisteValorAbaixoMinimo);
    EXPECT_EQ(f.pnlMensagemGrid->isVisibleTo(&f), permite);
    EXPECT_EQ(f.pnlMensagemGrid->text(), QStringLiteral("* Preço unitário venda menor que o preço mínimo permitido"));
    // Product 3's row red while product 2's is current (the current row
    // keeps the selection's colours).
    fw::BandedGrid* g = f.grdItensResumo;
    db::ClientDataSet* itens = g->dataSet();
    ASSERT_TRUE(itens && itens->locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    const int linha = itens->currentRow();
    ASSERT_TRUE(itens->locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 2));
    const int outra = itens->currentRow();
    QApplication::processEvents();
    const int cMinimo = g->columnOfField(QStringLiteral("PRECO_MINIMO"));
    const int cValor = g->columnOfField(QStringLiteral("VALOR_UNITARIO"));
    ASSERT_GE(cMinimo, 0);
    EXPECT_FALSE(g->isColumnHidden(cMinimo));
    EXPECT_EQ(g->model()->data(g->model()->index(linha, cMinimo), Qt::DisplayRole).toString(), QStringLiteral("9,2000"));
    const QColor vermelho(0xFF, 0x00, 0x00);
    EXPECT_EQ(g->model()->data(g->model()->index(linha, cValor), Qt::ForegroundRole).value<QColor>() == vermelho, permite);
    EXPECT_NE(g->model()->data(g->model()->index(outra, cValor), Qt::ForegroundRole).value<QColor>(), vermelho);

    if (permite) {
        f.pgcResumo->setCurrentIndex(0);
        QApplication::processEvents();
        g->scrollTo(g->model()->index(linha, cMinimo));
        QApplication::processEvents();
        EXPECT_TRUE(f.grab().save(QDir(pasta()).filePath(QStringLiteral("callwindow-faixas-pedido.png"))));
    }

    // 30 of the 100 expected: the question is asked; No changes no price.
    testsupport::ScriptedDialogs caixas;
    caixas.expect(fw::DialogKind::Question, QString(), sales::FaixasPedido::perguntaCalcular(), QMessageBox::No);
    click(&f, QStringLiteral("btnCalcular"));
    EXPECT_EQ(caixas.pending(), 0);
    EXPECT_EQ(precosItens(), QStringLiteral("9"));
    EXPECT_EQ(precosTemporarios(), QStringLiteral("9"));
}

INSTANTIATE_TEST_SUITE_P(Permissao, CallWindowBelowMinimum, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "MayReleasePrices" : "MayNotReleasePrices"; });

// Why an item's price is what it is, in a real call: the item dialog's credit
// line reads the customer's credit less the order's other items (customer
// 1002's limit set to 1.000,00, the category blocking by limit with no
// tolerance), and the order's items show, for the current item, the floor
// with the band that set it, the ceiling and the credit left after it.
TEST_F(CallWindowBandsTest, PriceExplanationAndCreditInTheCall)
{
    tdb->adminExec("UPDATE velno_fin.cliente SET limite_credito = 1000 WHERE codigo_cliente = 1002");
    tdb->adminExec("UPDATE velno_ven.categoria_pedido SET bloqueio_por_limite = 1, tolerancia = 0");
    TF_TelemarketingAtendimento& f = abre(1002);
    pretendida(f, QStringLiteral("100"));
    incluiItem(f, 2, "20"); // band 3: (25,50 - 2,00) x 20 = 470,00

    // The dialog on product 3, 30 units at band 3's 9,00: 1.000,00 - 470,00 - 270,00.
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    QString credito, minimo;
    seam.expect<TF_TelemarketingPedidoItem>(QStringLiteral("F_TelemarketingPedidoItem"), [&](TF_TelemarketingPedidoItem* d) {
        QApplication::setActiveWindow(d);
        QApplication::processEvents();
        digita(d->edtQuantidade, QStringLiteral("30"));
        credito = d->lblCreditoAposItem->text();
        minimo = d->lblPrecoMinimo->text();
        click(d, QStringLiteral("B_Grava"));
    });
    click(&f, QStringLiteral("b_adicionaNovoItem"));
    EXPECT_EQ(credito, QStringLiteral("Crédito disponível após o item: R$ 260,00"));
    // Band 3's minimum: 9,50 - 1,00.
    EXPECT_EQ(minimo, QStringLiteral("Preço mínimo: 8,5000 (faixa de quantidade 3)"));

    // The order's items: the current row's explanation follows the cursor.
    f.pgcAtendimento->setCurrentIndex(2);
    f.pgcResumo->setCurrentIndex(0);
    QApplication::processEvents();
    fw::BandedGrid* g = f.grdItensResumo;
    db::ClientDataSet* itens = g->dataSet();
    ASSERT_TRUE(itens && itens->locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 2));
    const int linha2 = itens->currentRow();
    ASSERT_TRUE(itens->locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    const int linha3 = itens->currentRow();
    g->setCurrentIndex(g->model()->index(linha2, 0));
    QApplication::processEvents();
    // Product 2 at 23,50, band 3's minimum 24,00 - 2,00.
    EXPECT_TRUE(f.lblExplicacaoItem->text().contains(QStringLiteral("Preço mínimo: 22,0000 (faixa de quantidade 3)")))
        << f.lblExplicacaoItem->text().toStdString();
    g->setCurrentIndex(g->model()->index(linha3, 0));
    QApplication::processEvents();
    const QString texto = f.lblExplicacaoItem->text();
    EXPECT_TRUE(texto.contains(QStringLiteral("Preço mínimo: 8,5000 (faixa de quantidade 3)"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Preço máximo: \u2014 (sem máximo)"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Crédito disponível após o item: R$ 260,00"))) << texto.toStdString();
    EXPECT_TRUE(f.grab().save(QDir(pasta()).filePath(QStringLiteral("callwindow-explicacao-item.png"))));

    // A category that does not block by limit: the credit is not checked, no figure.
    tdb->adminExec("UPDATE velno_ven.categoria_pedido SET bloqueio_por_limite = 0");
    g->setCurrentIndex(g->model()->index(linha2, 0));
    QApplication::processEvents();
    EXPECT_TRUE(f.lblExplicacaoItem->text().contains(QStringLiteral("Crédito disponível após o item: \u2014")))
        << f.lblExplicacaoItem->text().toStdString();
}

// An order of the band table reopened for a change ("Edit"): its items are
// read; ending the call runs the completion without the occurrence dialog,
// and an item below its minimum (the table's minimum raised since) keeps the
// order open; at its minimum again the order closes.
TEST_F(CallWindowBandsTest, AReopenedOrderBelowItsMinimumStaysOpen)
{
    tdb->adminExec(
        "UPDATE velno_ven.parametros SET dias_maximo_entrega = 10 WHERE codigo_empresa = 1;"
        "INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente, codigo_representante,"
        " sequencial_categoria_pedido, sequencial_tabela_preco, sequencial_condicao_pagamento, id_especie_cobranca,"
        " situacao, fechado, quantidade_prevista, data_emissao, data_entrega, data_criacao, usuario_digitacao)"
        " VALUES (9602, '9602', 1, 1002, 1, 1, 10, 1, 1, 'E', 0, 50, CAST(velno.sysdate() AS date),"
        " CAST(velno.sysdate() AS date) + 2, velno.sysdate(), 'mariana');"
        "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, tipo_unidade_medida,"
        " quantidade, valor_unitario, codigo_empresa, codigo_cliente) VALUES"
        " (96021, 9602, 2, 'U', 20, 24.50, 1, 1002), (96022, 9602, 3, 'U', 30, 9.50, 1, 1002)");
    attendance::ContextoAtendimento c = contexto(1002);
    c.tabPreco = 10;
    c.condPagamento = 1;
    c.catPedido = 1;
    TF_TelemarketingAtendimento& f = abre(c, QStringLiteral("Edit"), 9602);
    f.pgcAtendimento->setCurrentIndex(2);
    QApplication::processEvents();
    ASSERT_EQ(f.dm().CDS_ItemPedidoEdicao().recordCount(), 2);
    EXPECT_TRUE(f.vExibirQtdeNegociadaMixProduto);

    // Band 2 (50 units): product 3's minimum 10,20 - 0,50 = 9,70 above its 9,50.
    tdb->adminExec("UPDATE velno_ven.item_preco SET preco_minimo = 10.2000 WHERE sequencial_item_preco = 20");
    auto fechado = [this] { return scalar("SELECT coalesce(fechado, 0) FROM velno_ven.pedido WHERE sequencial_pedido = 9602"); };
    testsupport::ScriptedDialogs caixas; // no box, no occurrence dialog
    EXPECT_TRUE(attendance::encerrarAtendimento(f, {false, 3}));
    EXPECT_TRUE(f.vExisteValorAbaixoMinimo);
    EXPECT_EQ(fechado(), "0");

    tdb->adminExec("UPDATE velno_ven.item_preco SET preco_minimo = 9.5000 WHERE sequencial_item_preco = 20");
    EXPECT_TRUE(attendance::encerrarAtendimento(f, {false, 3}));
    EXPECT_FALSE(f.vExisteValorAbaixoMinimo);
    EXPECT_EQ(fechado(), "1");
}
