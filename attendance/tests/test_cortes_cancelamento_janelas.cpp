// The cuts list, the last purchases of a product and the cancellation
// windows as an agent uses them from a call of customer 1013 (its fixed cuts:
// erpdb/data/test/45_cortes.sql), with pictures written to $VELNO_SHOTS_DIR
// when set (otherwise to a temporary folder).
#include "test_callwindow_fixture.h"

#include "attendance/TF_TelemarketingListaCortesProdutos.h"
#include "attendance/TF_TelemarketingPedidoCancelamento.h"
#include "attendance/TF_TelemarketingUltimasComprasProduto.h"
#include "sales/CancelamentoPedido.h"
#include "sales/CortesProdutos.h"
#include "sales/FinalizacaoPedido.h"
#include "testsupport/ModalSeam.h"

#include <QComboBox>
#include <QDir>
#include <QPixmap>

namespace {

// Processes pending events first so the layout and painting are settled before the grab. The
// picture goes to $VELNO_SHOTS_DIR or to the fixture's temporary folder, and a failed save reports
// the file name.
void grava(QWidget* w, const testsupport::ScopedConfigFolder& tmp, const QString& nome)
{
    const QString d = qEnvironmentVariable("VELNO_SHOTS_DIR");
    QApplication::processEvents();
    const QPixmap p = w->grab();
    EXPECT_FALSE(p.isNull());
    EXPECT_TRUE(p.save(QDir(d.isEmpty() ? tmp.path() : d).filePath(nome))) << nome.toStdString();
}

// Customer 1013 has no agent in the fixed set: mariana takes it here.
void agenteDoCliente(testsupport::TestDatabase& tdb)
{
    // Both tests that use it call it before opening the call.
    tdb.adminExec("INSERT INTO velno_fin.cliente_representante (codigo_cliente, codigo_representante, data_inclusao)"
                  " VALUES (1013, 1, TIMESTAMP '2021-07-01 09:00:00')");
}

// Turns a visible row position into its row id, then reads the item key. The result follows the
// data set's current order, not its insertion order.
int itemDaLinha(const db::ClientDataSet& ds, int linha)
{
    return ds.rowValue(ds.rowIdAt(linha), ds.fieldIndex(u"SEQUENCIAL_ITEM_PEDIDO")).toInt();
}

} // namespace

TEST_F(CallWindowTest, ARecoveredCutGoesIntoTheCallsOrderAndIsMadeUpAtCompletion)
{
    // Starts from the usual actions and replaces only the cuts action, so B_Cortes opens the real
    // cuts window.
    attendance::AcoesAtendimento acoes = acoesPresentes();
    acoes.cortes = &attendance::abreListaCortes;
    agenteDoCliente(*tdb);
    TF_TelemarketingAtendimento& f = abre(contexto(1013), QStringLiteral("Insert"), 0, acoes);
    testsupport::ModalSeam seam;
    // The handler runs when the modal window with this name is shown. An ASSERT inside it only
    // leaves the lambda, not the whole test.
    seam.expect<TF_TelemarketingListaCortesProdutos>(
        QStringLiteral("F_TelemarketingListaCortesProdutos"),
        std::function<void(TF_TelemarketingListaCortesProdutos*)>([&](TF_TelemarketingListaCortesProdutos* w) {
            db::ClientDataSet& p = w->CDS_Pendentes();
            // There are three pending cuts, with a weight total of 5,500 shown in the footer using
            // a decimal comma.
            ASSERT_EQ(p.recordCount(), 3);
            EXPECT_TRUE(w->B_Recuperar->isEnabled());
            EXPECT_EQ(w->grdPendentes->footerText(w->grdPendentes->columnOfField(QStringLiteral("PESO_CORTE"))),
                      QStringLiteral("5,500"));
            // Nothing flagged: the discard says so; the recovery too.
            {
                // The scope ends the scripted dialogs after these two clicks. They expect one
                // warning for the discard, then one for the recovery, both with nothing flagged.
                testsupport::ScriptedDialogs caixas;
                caixas.expectText(fw::DialogKind::Warning, sales::CortesProdutos::mensagemNadaMarcado());
                caixas.expectText(fw::DialogKind::Warning, sales::CortesProdutos::mensagemNadaRecuperado());
                testsupport::click(w, QStringLiteral("B_Descartar"));
                testsupport::click(w, QStringLiteral("B_Recuperar"));
            }
            // The agent ticks the weight cut of product 4 (second row).
            ASSERT_EQ(itemDaLinha(p, 1), 45002);
            // Row 1 holds item 45002, the 5.5 kg weight cut of product 4.
            w->alternaMarca(1);
            grava(w, tmp, QStringLiteral("cortes-pendentes.png"));
            w->pgcCortes->setCurrentIndex(1);
            grava(w, tmp, QStringLiteral("cortes-descartados.png"));
            w->pgcCortes->setCurrentIndex(0);
            // With one row flagged, the recovery succeeds and closes the window.
            testsupport::click(w, QStringLiteral("B_Recuperar"));
            EXPECT_FALSE(w->isVisible()) << "the window closes after a recovery";
        }));
    testsupport::click(&f, QStringLiteral("B_Cortes"));
    // No pending expectation left means the handler actually ran.
    EXPECT_EQ(seam.pending(), 0);

    // The cut is an item of the call's order now, listed under key 91.
    const qint64 pedido = f.dm().CDS_Pedido().fieldByName(u"SEQUENCIAL_PEDIDO").asInteger();
    // trim_scale drops trailing zeros, so the quantity of the new item compares as "5.5", matching
    // the 5,500 footer.
    EXPECT_EQ(scalar(QStringLiteral("SELECT trim_scale(quantidade)::text FROM velno_ven.item_pedido"
                                    " WHERE sequencial_pedido = %1 AND sequencial_produto = 4").arg(pedido)),
              QStringLiteral("5.5"));
    // The recovered item ids are kept under this draft key.
    EXPECT_EQ(rascunho(sales::CortesProdutos::kChaveRecuperados), QList<int>{45002});
    ASSERT_TRUE(f.dm().CDS_Item && f.dm().CDS_Item->recordCount() == 1);

    // The completion of the sale makes it up.
    EXPECT_EQ(sales::FinalizacaoPedido::resgataCortes(conn(), pedido), 1);
    EXPECT_EQ(scalar("SELECT trim_scale(quantidade_resgatada)::text FROM velno_ven.item_pedido"
                     " WHERE sequencial_item_pedido = 45002"),
              QStringLiteral("5.5"));
}

TEST_F(CallWindowTest, LastPurchasesOfTheProductFollowTheCombo)
{
    agenteDoCliente(*tdb);
    TF_TelemarketingAtendimento& f = abre(contexto(1013));
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 4));
    // The list's pending cuts of product 4 leave the discarded 3 kg out.
    EXPECT_EQ(lista.fieldByName(u"QTDE_CORTE_PESO").asDecimal(), db::Decimal::fromUtf8("5.5"));
    TF_TelemarketingUltimasComprasProduto w(f.dm(), 1013, &f);
    w.show();
    QApplication::processEvents();
    const db::ClientDataSet& ds = f.dm().cds(u"UltimasComprasProduto");
    struct Caso {
        int item;
        int linhas;
    } casos[] = {{0, 10}, {3, 0}};
    for (const Caso& c : casos) {
        w.cbVendas->setCurrentIndex(c.item);
        w.atualiza();
        EXPECT_EQ(w.numeroLinhas(), c.linhas);
        ASSERT_TRUE(ds.isActive());
        EXPECT_EQ(ds.recordCount(), 3) << "every invoiced sale of product 4 to the customer";
    }
    EXPECT_FALSE(w.lblMediaValorUnitario->text().isEmpty());
    grava(&w, tmp, QStringLiteral("ultimas-compras-produto.png"));
    w.close();
}

TEST_F(CallWindowTest, CancellationNeedsAReasonAndCancelsTheOrder)
{
    TF_TelemarketingPedidoCancelamento w(conn());
    w.setPedido(103);
    w.show();
    QApplication::processEvents();
    // The reason starts at 0, meaning none is chosen.
    EXPECT_EQ(w.DBLkC_Motivo->keyValue().toInt(), 0);
    {
        testsupport::ScriptedDialogs caixas;
        caixas.expectText(fw::DialogKind::Warning, sales::CancelamentoPedido::mensagemSemMotivo());
        // Confirming without a reason only warns; the window stays open.
        testsupport::click(&w, QStringLiteral("B_Confirmar"));
    }
    EXPECT_TRUE(w.isVisible());
    w.DBLkC_Motivo->setKeyValue(2);
    grava(&w, tmp, QStringLiteral("cancelamento-pedido.png"));
    testsupport::click(&w, QStringLiteral("B_Confirmar"));
    EXPECT_TRUE(w.cancelado());
    EXPECT_FALSE(w.isVisible());
    // The order ends as situation 'C' with reason 2, joined by '|'.
    EXPECT_EQ(scalar("SELECT concat_ws('|', situacao, sequencial_motivo_cancelamento) FROM velno_ven.pedido"
                     " WHERE sequencial_pedido = 103"),
              QStringLiteral("C|2"));
}

// Without the permission the window says so and stays; a failure of the
// payment service is shown behind its prefix, the order stays as it was and
// a second "&Confirmar" carries on to the end.
TEST_F(CallWindowTest, CancellationWithoutPermissionOrWithAFailingServiceKeepsTheWindow)
{
    // The card status and link id route the cancellation of order 101 through the link operations.
    tdb->adminExec("UPDATE velno_ven.pedido SET cartao_situacao = 'P', id_link = 'LNK-101', situacao = 'E'"
                   " WHERE sequencial_pedido = 101");
    QStringList pedidos;
    sales::OperacoesLink o;
    // Records the call and clears the order number it reports.
    o.consulta = [&](const QString&, QString& orderNumber) {
        pedidos << QStringLiteral("consulta");
        orderNumber.clear();
        return QStringLiteral("OK");
    };
    // "void" never appears in the expected call list, so with the order number cleared this stub
    // is not reached.
    o.cancelaTransacao = [&](const QString&) {
        pedidos << QStringLiteral("void");
        return QStringLiteral("OK");
    };
    int exclusoes = 0;
    // The first delete fails with a timeout message. The second clears the link, marks the card
    // 'C' in the database, and returns OK.
    o.exclui = [&](const QString&) {
        pedidos << QStringLiteral("delete");
        if (++exclusoes == 1)
            return QStringLiteral("Tempo de conexão esgotado.");
        tdb->adminExec("UPDATE velno_ven.pedido SET id_link = NULL, cartao_situacao = 'C' WHERE sequencial_pedido = 101");
        return QStringLiteral("OK");
    };
    TF_TelemarketingPedidoCancelamento w(conn());
    w.setOperacoesLink(o);
    w.setPedido(101);
    w.show();
    QApplication::processEvents();
    w.DBLkC_Motivo->setKeyValue(4);

    // Without the permission, the warning comes before any link call, so the list stays empty.
    tdb->adminExec("UPDATE velno_rh.funcionario SET cancelar_pedido = 0 WHERE username = 'mariana'");
    {
        testsupport::ScriptedDialogs caixas;
        caixas.expectText(fw::DialogKind::Warning, sales::CancelamentoPedido::mensagemSemPermissao());
        testsupport::click(&w, QStringLiteral("B_Confirmar"));
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(pedidos.isEmpty());

    tdb->adminExec("UPDATE velno_rh.funcionario SET cancelar_pedido = 1 WHERE username = 'mariana'");
    {
        testsupport::ScriptedDialogs caixas;
        // The service's message is shown as an error after the service prefix. The order keeps
        // situation 'E'.
        caixas.expectText(fw::DialogKind::Error, sales::prefixoCielo() + QStringLiteral("Tempo de conexão esgotado."));
        testsupport::click(&w, QStringLiteral("B_Confirmar"));
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.cancelado());
    EXPECT_EQ(scalar("SELECT situacao FROM velno_ven.pedido WHERE sequencial_pedido = 101"), QStringLiteral("E"));

    // No dialog is expected this time. A second query and delete run, giving four calls in all,
    // and the order is cancelled with reason 4.
    testsupport::click(&w, QStringLiteral("B_Confirmar"));
    EXPECT_TRUE(w.cancelado());
    EXPECT_EQ(pedidos, QStringList({"consulta", "delete", "consulta", "delete"}));
    EXPECT_EQ(scalar("SELECT concat_ws('|', situacao, sequencial_motivo_cancelamento) FROM velno_ven.pedido"
                     " WHERE sequencial_pedido = 101"),
              QStringLiteral("C|4"));
}
