// Taking the order in the call window on the fixed test data, as an agent
// does it: a product of the price list added through the item dialog
// (driven through the modal seam), its quantity changed through "Editar
// Registro", the item deleted through "Excluir Registro"; what the session's
// temporary items and the order's items hold after each step, the header
// written with the first item, the selectors locked while items exist.
// Customer 1002 with agent 1: table 1 (number 10), product 3 REFRIGERANTE
// COLA 2L at 9,25.
#include "test_callwindow_fixture.h"

#include "attendance/PainelListaProdutos.h"
#include "attendance/TF_TelemarketingPedidoItem.h"
#include "framework/vnDBEdit.h"
#include "sales/CabecalhoPedido.h"
#include "testsupport/ModalSeam.h"

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

using testsupport::click;
using testsupport::digita;


class CallWindowOrderTest : public CallWindowTest {
protected:
    void SetUp() override
    {
        CallWindowTest::SetUp();
        if (IsSkipped())
            return;
        // The state registration is not looked up on these saves.
        tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 0");
    }

    // The item dialog shown for the price list's current row: the quantity
    // typed, "&Grava". `codigoEditavel`: the code box is open for typing.
    void dialogo(const char* quantidade, bool codigoEditavel)
    {
        seam.expect<TF_TelemarketingPedidoItem>(QStringLiteral("F_TelemarketingPedidoItem"),
                                                [=](TF_TelemarketingPedidoItem* d) {
                                                    QApplication::setActiveWindow(d);
                                                    QApplication::processEvents();
                                                    EXPECT_EQ(d->edtCodigoProduto->text(), QStringLiteral("1003"));
                                                    EXPECT_EQ(d->edtCodigoProduto->isEnabled(), codigoEditavel);
                                                    digita(d->edtQuantidade, QString::fromLatin1(quantidade));
                                                    click(d, QStringLiteral("B_Grava"));
                                                });
    }

    qint64 pedido() { return w->dm().CDS_Pedido().fieldByName(u"SEQUENCIAL_PEDIDO").asInteger(); }

    // "quantity|id" of the order's items of product 3, one line each.
    QString itensPedido()
    {
        return scalar(QStringLiteral("SELECT coalesce(string_agg(trim_scale(quantidade) || '|' || sequencial_item_pedido, ';'), '')"
                                     "  FROM velno_ven.item_pedido WHERE sequencial_pedido = %1")
                          .arg(pedido()));
    }
    // The same of the session's temporary items (read on the window's own
    // connection: the rows are the session's).
    QString temporarios()
    {
        db::Query q(conn(), QStringLiteral("SELECT coalesce(string_agg(trim_scale(quantidade) || '|' ||"
                                           " coalesce(sequencial_item_pedido, 0), ';'), '')"
                                           "  FROM velno_crm.temp_item_pedido"));
        q.open();
        return q.scalar().toString();
    }
    bool seletoresLivres()
    {
        return w->DBLookupTabelaPreco->isEnabled() && w->DBLookupComboBox1->isEnabled() &&
               w->DBLookupComboBox3->isEnabled() && w->DBLookupComboBoxSelecionaAgente->isEnabled();
    }

    testsupport::ModalSeam seam;
};

TEST_F(CallWindowOrderTest, ItemAddedEditedAndDeletedThroughTheWindow)
{
    TF_TelemarketingAtendimento& f = abre(1002);
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    // A new order: its header inserted with its defaults, not yet written.
    ASSERT_EQ(f.dm().CDS_Pedido().state(), db::DataSetState::Insert);
    const qint64 seq = pedido();
    ASSERT_GT(seq, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(seq)), "0");
    EXPECT_TRUE(seletoresLivres());
    EXPECT_FALSE(f.b_adiciona->isEnabled());
    EXPECT_FALSE(f.b_exclui->isEnabled());

    // "Incluir Novo Registro": the dialog on the list's product, its code
    // open for typing; saved, the item is stored and the header written.
    f.pgcAtendimento->setCurrentIndex(2);
    QApplication::processEvents();
    dialogo("4", true);
    click(&f, QStringLiteral("b_adicionaNovoItem"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT origem || situacao FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(seq)), "TA");
    EXPECT_TRUE(sales::CabecalhoPedido::pedidoGravado(f.dm()));
    const QString id = scalar(
        QStringLiteral("SELECT sequencial_item_pedido FROM velno_ven.item_pedido WHERE sequencial_pedido = %1").arg(seq));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(itensPedido(), QStringLiteral("4|") + id);
    EXPECT_EQ(temporarios(), QStringLiteral("4|") + id);
    // The grid, the totals and the selectors follow the item.
    EXPECT_EQ(f.grdItensResumo->model()->rowCount(), 1);
    EXPECT_NE(f.lblResumoTotalPedido->text(), QStringLiteral("0,00"));
    EXPECT_FALSE(seletoresLivres());
    EXPECT_TRUE(f.b_adiciona->isEnabled());
    EXPECT_TRUE(f.b_exclui->isEnabled());

    // "Editar Registro": the same product, its code closed; the same rows
    // get the new quantity (the header is not written again).
    dialogo("6", false);
    click(&f, QStringLiteral("b_adiciona"));
    EXPECT_EQ(itensPedido(), QStringLiteral("6|") + id);
    EXPECT_EQ(temporarios(), QStringLiteral("6|") + id);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(seq)), "1");

    // "Excluir Registro", confirmed: both rows go, the selectors are free.
    testsupport::ScriptedDialogs caixas;
    caixas.expect(fw::DialogKind::Question, QStringLiteral(".:Aviso:."), QStringLiteral("Deseja excluir o registro?"),
                  QMessageBox::Yes);
    click(&f, QStringLiteral("b_exclui"));
    EXPECT_EQ(caixas.pending(), 0);
    EXPECT_EQ(itensPedido(), QString());
    EXPECT_EQ(temporarios(), QString());
    EXPECT_TRUE(seletoresLivres());
    EXPECT_FALSE(f.b_adiciona->isEnabled());
    EXPECT_FALSE(f.b_exclui->isEnabled());
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    EXPECT_TRUE(lista.fieldByName(u"QUANTIDADE").isNull());
}

TEST_F(CallWindowOrderTest, DeleteAnsweredNoKeepsTheItem)
{
    TF_TelemarketingAtendimento& f = abre(1002);
    ASSERT_TRUE(f.dm().cds(u"ConsultaPrecos").locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    dialogo("2", true);
    click(&f, QStringLiteral("btnIncluirProduto"));
    const QString antes = itensPedido();
    ASSERT_FALSE(antes.isEmpty());

    testsupport::ScriptedDialogs caixas;
    caixas.expect(fw::DialogKind::Question, QStringLiteral(".:Aviso:."), QStringLiteral("Deseja excluir o registro?"),
                  QMessageBox::No);
    click(&f, QStringLiteral("b_exclui"));
    EXPECT_EQ(itensPedido(), antes);
    EXPECT_EQ(temporarios(), antes);
    EXPECT_FALSE(seletoresLivres());
}

// Pictures of an order being taken, for anyone to look at: the item dialog
// over the call, the "Atendimento" tab and the "Resumo do Pedido" tab with
// two items. Written to $VELNO_SHOTS_DIR when set, otherwise to the test's
// temporary folder.
TEST_F(CallWindowOrderTest, PicturesOfAnOrderWithItems)
{
    TF_TelemarketingAtendimento& f = abre(1002);
    const QString d = qEnvironmentVariable("VELNO_SHOTS_DIR");
    const QString dir = d.isEmpty() ? tmp.path() : d;
    auto grava = [&](QWidget* janela, const char* nome) {
        QApplication::processEvents();
        const QPixmap p = janela->grab();
        EXPECT_FALSE(p.isNull());
        EXPECT_TRUE(p.save(QDir(dir).filePath(QString::fromLatin1(nome)))) << nome;
    };
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 1));
    seam.expect<TF_TelemarketingPedidoItem>(QStringLiteral("F_TelemarketingPedidoItem"), [&](TF_TelemarketingPedidoItem* dlg) {
        QApplication::setActiveWindow(dlg);
        QApplication::processEvents();
        digita(dlg->edtQuantidade, QStringLiteral("12"));
        grava(dlg, "callwindow-item-dialogo.png");
        click(dlg, QStringLiteral("B_Grava"));
    });
    click(&f, QStringLiteral("btnIncluirProduto"));
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    dialogo("24", true);
    click(&f, QStringLiteral("btnIncluirProduto"));
    EXPECT_EQ(f.grdItensResumo->model()->rowCount(), 2);
    f.pgcAtendimento->setCurrentIndex(1);
    grava(&f, "callwindow-pedido-atendimento.png");
    f.pgcAtendimento->setCurrentIndex(2);
    grava(&f, "callwindow-pedido-resumo.png");
}

// A company that confirms state registrations: the header's save with the
// first item asks the caller's lookup once for the order; later items do not
// ask again.
TEST_F(CallWindowOrderTest, TheFirstItemsHeaderAsksTheRegistrationLookupOnce)
{
    tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 1");
    QStringList consultas;
    attendance::AcoesAtendimento acoes = acoesPresentes();
    acoes.consultaIE = [&](const QString& uf, const QString& ie, QByteArray& pagina, QString& situacao) {
        consultas << uf + u'|' + ie;
        pagina = QByteArrayLiteral("<p>HABILITADO</p>");
        situacao = QStringLiteral("HABILITADO");
        return 0;
    };
    TF_TelemarketingAtendimento& f = abre(contexto(1002), QStringLiteral("Insert"), 0, acoes);
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    dialogo("2", true);
    click(&f, QStringLiteral("btnIncluirProduto"));
    ASSERT_EQ(consultas.size(), 1);
    EXPECT_FALSE(itensPedido().isEmpty());
    const QString esperado = scalar("SELECT c.uf || '|' || c.inscricao_estadual FROM velno_fin.cliente c"
                                    " WHERE c.codigo_cliente = 1002");
    EXPECT_EQ(consultas.first().section(u'|', 0, 0), esperado.section(u'|', 0, 0));

    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    dialogo("3", false);
    f.grdItensResumo->setFocus();
    click(&f, QStringLiteral("b_adiciona"));
    EXPECT_EQ(consultas.size(), 1);
}

// An order reopened for a change: its header in edit, its items shown with
// their quantities in the price list; a changed quantity goes to the same
// order item, the order keeps its other items and the selectors stay fixed.
TEST_F(CallWindowOrderTest, AnItemOfAReopenedOrderChangesInPlace)
{
    historicoDeCompras(1002);
    TF_TelemarketingAtendimento& f = abre(contexto(1002), QStringLiteral("Edit"), 9501);
    EXPECT_EQ(f.dm().CDS_Pedido().state(), db::DataSetState::Edit);
    EXPECT_EQ(f.dm().CDS_Item, &f.dm().CDS_ItemPedidoEdicao());
    EXPECT_FALSE(seletoresLivres());
    const auto itens = [] {
        return QStringLiteral("SELECT string_agg(sequencial_produto || ':' || trim_scale(quantidade), ',' ORDER BY"
                              " sequencial_produto) FROM velno_ven.item_pedido WHERE sequencial_pedido = 9501");
    };
    const QString antes = scalar(itens());
    ASSERT_EQ(antes, "1:19.5,2:12,3:24,4:6.25");
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    EXPECT_EQ(lista.fieldByName(u"QUANTIDADE").asDecimal(), db::Decimal::fromInt(24));

    db::ClientDataSet& pedidoItens = f.dm().CDS_ItemPedidoEdicao();
    ASSERT_TRUE(pedidoItens.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    dialogo("30", false);
    click(&f, QStringLiteral("b_adiciona"));
    EXPECT_EQ(scalar(itens()), "1:19.5,2:12,3:30,4:6.25");
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_pedido = 9501"), "4");
}

// The dialog left with "&Sair" for a product that had no quantity: its list
// row keeps no price and no quantity, and no item is stored.
TEST_F(CallWindowOrderTest, LeavingTheDialogStoresNothing)
{
    TF_TelemarketingAtendimento& f = abre(1002);
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    seam.expect<TF_TelemarketingPedidoItem>(QStringLiteral("F_TelemarketingPedidoItem"), [&](TF_TelemarketingPedidoItem* d) {
        QApplication::setActiveWindow(d);
        QApplication::processEvents();
        digita(d->edtQuantidade, QStringLiteral("5"));
        click(d, QStringLiteral("B_Sair"));
    });
    click(&f, QStringLiteral("btnIncluirProduto"));
    EXPECT_EQ(itensPedido(), QString());
    EXPECT_EQ(temporarios(), QString());
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    EXPECT_EQ(lista.state(), db::DataSetState::Browse);
    EXPECT_TRUE(lista.fieldByName(u"QUANTIDADE").isNull() || lista.fieldByName(u"QUANTIDADE").asDecimal() == db::Decimal());
    EXPECT_TRUE(lista.fieldByName(u"VALOR_UNITARIO").isNull());
    EXPECT_TRUE(seletoresLivres());
}
