// A chain customer's order distributed over its stores from the call window:
// the "Distribuição Rede" box on the header, the tab it shows, two stores
// chosen through "Rede Lojas" (modal seam), quantities typed in the tab's
// grid, and a product added afterwards that finds the same stores in the
// same slots. Customer 1009 of the "Rede Econômica" chain (1008, 1009,
// 1010); products 3 (by unit) and 1 of table 1.
#include "test_callwindow_fixture.h"

#include "attendance/FinalizacaoJanela.h"
#include "attendance/PainelDistribuicaoRede.h"
#include "attendance/TF_TelemarketingFinalizar.h"
#include "attendance/TF_RedeLojas.h"
#include "attendance/TF_TelemarketingPedidoItem.h"
#include "framework/BandedGrid.h"
#include "framework/vnDBEdit.h"
#include "sales/DistribuicaoRede.h"
#include "sales/RegistroOcorrencia.h"
#include "testsupport/ModalSeam.h"

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>
#include <QTest>

using sales::DistribuicaoRede;
using testsupport::click;

namespace {

constexpr int kAbaDistribuicao = 1; // of "Resumo do Pedido"

} // namespace

class CallWindowDistributionTest : public CallWindowTest {
protected:
    void SetUp() override
    {
        CallWindowTest::SetUp();
        if (IsSkipped())
            return;
        // The state registration is not looked up on these saves.
        tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 0");
    }

    // The product `produto` of the price list through "&Incluir Produto":
    // the item dialog with the quantity typed, "&Grava".
    void incluiProduto(TF_TelemarketingAtendimento& f, int produto, const char* quantidade)
    {
        ASSERT_TRUE(f.dm().cds(u"ConsultaPrecos").locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto)) << produto;
        seam.expect<TF_TelemarketingPedidoItem>(QStringLiteral("F_TelemarketingPedidoItem"),
                                                [=](TF_TelemarketingPedidoItem* d) {
                                                    QApplication::setActiveWindow(d);
                                                    QApplication::processEvents();
                                                    QWidget* q = d->edtQuantidade;
                                                    q->setFocus(Qt::TabFocusReason);
                                                    QApplication::processEvents();
                                                    if (auto* e = qobject_cast<QLineEdit*>(q))
                                                        e->selectAll();
                                                    QTest::keyClicks(q, QString::fromLatin1(quantidade));
                                                    QTest::keyClick(q, Qt::Key_Return);
                                                    QApplication::processEvents();
                                                    click(d, QStringLiteral("B_Grava"));
                                                });
        click(&f, QStringLiteral("btnIncluirProduto"));
        EXPECT_EQ(seam.pending(), 0);
    }

    qint64 pedido() { return w->dm().CDS_Pedido().fieldByName(u"SEQUENCIAL_PEDIDO").asInteger(); }

    // "Destinos" on the tab: these stores ticked in "Rede Lojas", confirmed.
    void escolheLojas(TF_TelemarketingAtendimento& f, const QList<qint64>& lojas)
    {
        PainelDistribuicaoRede* painel = f.painelDistribuicaoRede;
        seam.expect("F_TelemarketingAtendimentoRede", [&](QDialog* janela) {
            auto* dlg = qobject_cast<TF_TelemarketingAtendimentoRede*>(janela);
            ASSERT_NE(dlg, nullptr);
            QAbstractItemModel* m = dlg->grdRedesLojas->model();
            for (qint64 loja : lojas) {
                int linha = -1;
                for (int i = 0; i < dlg->modelo().rowCount(); ++i)
                    if (dlg->modelo().selecao().lojas()[i].codigoCliente == loja)
                        linha = i;
                ASSERT_GE(linha, 0) << loja;
                m->setData(m->index(linha, 0), Qt::Checked, Qt::CheckStateRole);
            }
            EXPECT_EQ(dlg->qtdeAdicionada(), lojas.size());
            click(dlg, QStringLiteral("B_Adicionar"));
        });
        click(painel, QStringLiteral("btnDestinos"));
        EXPECT_EQ(seam.pending(), 0);
    }

    // The orders the closing generated for the stores: "customer:product x quantity", by customer and product.
    QString pedidosLojas()
    {
        return scalar(QStringLiteral("SELECT coalesce(string_agg(d.codigo_cliente || ':' || i.sequencial_produto || 'x'"
                                     "       || trim_scale(i.quantidade), ',' ORDER BY d.codigo_cliente, i.sequencial_produto), '')"
                                     "  FROM velno_ven.pedido d JOIN velno_ven.item_pedido i ON i.sequencial_pedido = d.sequencial_pedido"
                                     " WHERE d.sequencial_pedido_origem = %1")
                          .arg(pedido()));
    }

    // Per item of the order, in the order of the products given:
    // "code1/code2/code3 qty1/qty2".
    QString distribuicao(int produto)
    {
        return scalar(QStringLiteral("SELECT concat(d.codigo_cliente_1, '/', d.codigo_cliente_2, '/', d.codigo_cliente_3, ' ',"
                                     "              trim_scale(d.quantidade_1), '/', trim_scale(d.quantidade_2))"
                                     "  FROM velno_ven.pedido_distribuicao_rede d"
                                     "  JOIN velno_ven.item_pedido i ON i.sequencial_item_pedido = d.sequencial_item_pedido"
                                     " WHERE i.sequencial_pedido = %1 AND i.sequencial_produto = %2")
                          .arg(pedido())
                          .arg(produto));
    }

    testsupport::ModalSeam seam;
};

TEST_F(CallWindowDistributionTest, StoresChosenForTheOrderReachAnItemAddedLater)
{
    TF_TelemarketingAtendimento& f = abre(1009);
    const QString d = qEnvironmentVariable("VELNO_SHOTS_DIR");
    const QString dir = d.isEmpty() ? tmp.path() : d;
    f.pgcAtendimento->setCurrentIndex(2);
    QApplication::processEvents();

    // A chain customer: the box may be ticked; the tab shows only then.
    ASSERT_TRUE(f.ckbDistribuicaoRede->isEnabled());
    EXPECT_FALSE(f.pgcResumo->isTabVisible(kAbaDistribuicao));
    f.ckbDistribuicaoRede->click();
    EXPECT_TRUE(f.pgcResumo->isTabVisible(kAbaDistribuicao));
    EXPECT_EQ(f.dm().CDS_Pedido().fieldByName(u"DISTRIBUICAO_REDE").asInteger(), 1);

    // The first item writes the header, distributed.
    incluiProduto(f, 3, "10");
    EXPECT_EQ(scalar(QStringLiteral("SELECT distribuicao_rede FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(pedido())),
              "1");
    PainelDistribuicaoRede* painel = f.painelDistribuicaoRede;
    ASSERT_NE(painel, nullptr);
    f.pgcResumo->setCurrentIndex(kAbaDistribuicao);
    QApplication::processEvents();
    EXPECT_EQ(painel->pedido(), pedido());
    EXPECT_EQ(painel->cxGridDistribuicaoRede->model()->rowCount(), 1);
    EXPECT_FALSE(painel->cxGridDistribuicaoRede->bands()[1].visible); // no store yet

    // "Destinos": 1008 and 1010 ticked in "Rede Lojas", confirmed.
    escolheLojas(f, {1008, 1010});
    // The two stores in slots 1 and 2 (in the dialog's order), slot 3 free.
    const QString lojas = distribuicao(3).section(u' ', 0, 0);
    QStringList ocupados = lojas.split(u'/');
    ASSERT_EQ(ocupados.size(), 3) << lojas.toStdString();
    EXPECT_EQ(ocupados[2], QString());
    ocupados.removeLast();
    ocupados.sort();
    EXPECT_EQ(ocupados, (QStringList{QStringLiteral("1008"), QStringLiteral("1010")}));
    EXPECT_TRUE(painel->cxGridDistribuicaoRede->bands()[1].visible);

    // Quantities typed for the two stores: 6 + 4 of the 10 units.
    db::ClientDataSet& ds = f.dm().cds(u"ItemDistribuicaoRede");
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_TRUE(painel->gravaCelula(1, QStringLiteral("6")));
    EXPECT_TRUE(painel->gravaCelula(2, QStringLiteral("4")));
    EXPECT_EQ(distribuicao(3), lojas + QStringLiteral(" 6/4"));

    // A product added afterwards: its row holds the same stores in the same
    // slots, with no quantity yet; the tab shows both items.
    incluiProduto(f, 1, "5");
    EXPECT_EQ(distribuicao(1), lojas + QStringLiteral(" /"));
    EXPECT_EQ(distribuicao(3), lojas + QStringLiteral(" 6/4"));
    EXPECT_EQ(painel->cxGridDistribuicaoRede->model()->rowCount(), 2);

    f.pgcResumo->setCurrentIndex(kAbaDistribuicao);
    f.resize(1900, 820); // wide enough for the store columns
    QApplication::processEvents();
    const QPixmap foto = f.grab();
    EXPECT_FALSE(foto.isNull());
    EXPECT_TRUE(foto.save(QDir(dir).filePath(QStringLiteral("callwindow-distribuicao-rede.png"))));

    // Unticked: the tab goes, the rows stay.
    f.ckbDistribuicaoRede->click();
    EXPECT_FALSE(f.pgcResumo->isTabVisible(kAbaDistribuicao));
    EXPECT_EQ(f.dm().CDS_Pedido().fieldByName(u"DISTRIBUICAO_REDE").asInteger(), 0);
    EXPECT_EQ(distribuicao(1), lojas + QStringLiteral(" /"));
}

// A store that ignores the chain is no chain customer: the box stays
// disabled and the tab hidden.
TEST_F(CallWindowDistributionTest, NoTabForACustomerOutsideAChain)
{
    TF_TelemarketingAtendimento& f = abre(1010);
    EXPECT_FALSE(f.ckbDistribuicaoRede->isEnabled());
    EXPECT_FALSE(f.pgcResumo->isTabVisible(kAbaDistribuicao));
}

// A distributed order closed from the call window: the sale's occurrence
// closes it and the closing generates the stores' orders (6 and 4 units of
// product 3 for stores 1008 and 1010, the rest -- product 1 -- for the
// customer itself).
TEST_F(CallWindowDistributionTest, AChainOrderClosesIntoTheStoresOrders)
{
    tdb->adminExec("UPDATE velno_ven.parametros SET dias_maximo_entrega = 10 WHERE codigo_empresa = 1;"
                   "UPDATE velno_crm.parametro_callcenter SET id_tipo_ocorrenciacancelamento = 3");
    attendance::ContextoAtendimento c = contexto(1009);
    c.idAtendimentoCallcenter = sales::registraAtendimento(conn(), 1009, 1, {}, c.inicioAtendimento, false);
    TF_TelemarketingAtendimento& f = abre(c);
    f.pgcAtendimento->setCurrentIndex(2);
    QApplication::processEvents();
    f.ckbDistribuicaoRede->click();
    incluiProduto(f, 3, "10");
    f.pgcResumo->setCurrentIndex(kAbaDistribuicao);
    QApplication::processEvents();
    escolheLojas(f, {1008, 1010});
    PainelDistribuicaoRede* painel = f.painelDistribuicaoRede;
    const QString lojas = distribuicao(3).section(u' ', 0, 0);
    const int slot1008 = lojas.split(u'/').indexOf(QStringLiteral("1008")) + 1;
    ASSERT_GT(slot1008, 0) << lojas.toStdString();
    EXPECT_TRUE(painel->gravaCelula(slot1008, QStringLiteral("6")));
    EXPECT_TRUE(painel->gravaCelula(slot1008 == 1 ? 2 : 1, QStringLiteral("4")));
    incluiProduto(f, 1, "5");

    db::ClientDataSet& cab = f.dm().CDS_Pedido();
    if (cab.state() == db::DataSetState::Browse)
        cab.edit();
    cab.fieldByName(u"DATA_ENTREGA").setValue(QDateTime(cab.fieldByName(u"DATA_EMISSAO").asDateTime().date().addDays(2), QTime(0, 0)));
    testsupport::ScriptedDialogs caixas; // any box fails the test
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* d) {
        EXPECT_EQ(d->DBLookupComboBox1->keyValue().toInt(), 1); // a sale
        click(d, QStringLiteral("B_OK"));
    });
    EXPECT_TRUE(attendance::encerrarAtendimento(f, {false, 3}));
    EXPECT_EQ(seam.pending(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT concat_ws('|', fechado, distribuicao_rede) FROM velno_ven.pedido"
                                    " WHERE sequencial_pedido = %1").arg(pedido())),
              "1|1");
    EXPECT_EQ(pedidosLojas(), "1008:3x6,1009:1x5,1010:3x4");
}

// An order of the chain reopened for a change ("Edit"), distributed over
// store 1008: a product added to it gets its distribution row with the
// order's store in the same slot, written with the item; ending the call
// closes it without the occurrence dialog and generates the stores' orders.
TEST_F(CallWindowDistributionTest, AnItemAddedToAReopenedDistributedOrderGetsItsRow)
{
    tdb->adminExec(
        "UPDATE velno_ven.parametros SET dias_maximo_entrega = 10 WHERE codigo_empresa = 1;"
        "INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente, codigo_representante,"
        " sequencial_categoria_pedido, sequencial_tabela_preco, sequencial_condicao_pagamento, id_especie_cobranca,"
        " situacao, fechado, distribuicao_rede, data_emissao, data_entrega, data_criacao, usuario_digitacao)"
        " VALUES (9601, '9601', 1, 1009, 1, 1, 1, 1, 1, 'E', 0, 1, CAST(velno.sysdate() AS date),"
        " CAST(velno.sysdate() AS date) + 2, velno.sysdate(), 'mariana');"
        "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, tipo_unidade_medida,"
        " quantidade, valor_unitario, codigo_empresa, codigo_cliente) VALUES (96011, 9601, 3, 'U', 10, 9.25, 1, 1009);"
        "INSERT INTO velno_ven.pedido_distribuicao_rede (id_pedido_distribuicao_rede, sequencial_item_pedido,"
        " codigo_cliente_1, quantidade_1) VALUES (nextval('velno_ven.sq_pedido_distribuicao_rede'), 96011, 1008, 6)");
    attendance::ContextoAtendimento c = contexto(1009);
    c.tabPreco = 1;
    c.condPagamento = 1;
    c.catPedido = 1;
    TF_TelemarketingAtendimento& f = abre(c, QStringLiteral("Edit"), 9601);
    ASSERT_EQ(pedido(), 9601);
    EXPECT_EQ(f.dm().CDS_ItemPedidoEdicao().recordCount(), 1);
    EXPECT_TRUE(f.ckbDistribuicaoRede->isChecked());

    incluiProduto(f, 1, "5");
    EXPECT_EQ(distribuicao(1), QStringLiteral("1008// /"));
    EXPECT_EQ(distribuicao(3), QStringLiteral("1008// 6/"));

    testsupport::ScriptedDialogs caixas; // no box, no dialog
    EXPECT_TRUE(attendance::encerrarAtendimento(f, {false, 3}));
    EXPECT_EQ(scalar("SELECT fechado FROM velno_ven.pedido WHERE sequencial_pedido = 9601"), "1");
    EXPECT_EQ(pedidosLojas(), "1008:3x6,1009:1x5,1009:3x4");
}
