// The call session answered by the agent: an order change the database
// refuses opens the update-error window, whose answer decides what becomes
// of the change; a warning is a box with an OK button.
#include "sales/tests/test_dm_fixture.h"

#include "attendance/DialogSessionPrompts.h"
#include "testsupport/ModalSeam.h"
#include "framework/ReconcileErrorForm.h"
#include "testsupport/ScriptedDialogs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

using sales::TDMTelemarketing;
using fw::TReconcileErrorForm;

namespace {

// "original>new" of a field in the window's grid, "" when it is not listed.
QString valores(QTableWidget* t, const QString& campo)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == campo)
            return t->item(r, 1)->text() + QLatin1Char('>') + t->item(r, 2)->text();
    return {};
}

} // namespace

class DMWindowTest : public DMTest {
protected:
    sales::SessionPrompts& prompts() override { return agente; }
    attendance::DialogSessionPrompts agente;
};

TEST_F(DMWindowTest, AWarningIsABoxWithOnlyOk)
{
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.parametros SET filtro_categoria_pedido = 0 WHERE codigo_empresa = 1"));
    auto dm = novoModulo();
    testsupport::ScriptedDialogs dialogs;
    dialogs.expectText(fw::DialogKind::Warning, TDMTelemarketing::mensagemCategoriaNaoLocalizada(0));
    EXPECT_EQ(dm->buscaCategoriasPedido(1, 3, 1003), 0);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(DMWindowTest, ARefusedOrderChangeOpensTheUpdateErrorWindowAndFollowsItsAnswer)
{
    pedido(5401);
    auto dm = novoModulo();
    for (const char* nome : {"Pedido", "TempItemPedido", "ItemPedidoEdicao"})
        EXPECT_TRUE(dm->cds(QString::fromLatin1(nome)).hasReconcileHandler()) << nome;

    db::ClientDataSet& ped = abrePedido(*dm, 5401);
    const QString situacao = ped.fieldByName(u"SITUACAO").displayLabel();
    auto recusaSituacao = [&](const char* radio) {
        testsupport::ModalSeam seam;
        seam.expect<TReconcileErrorForm>(QStringLiteral("TReconcileErrorForm"), [&](TReconcileErrorForm* f) {
            EXPECT_EQ(f->UpdateType->text(), QStringLiteral("Alteração"));
            EXPECT_TRUE(f->ErrorMsg->toPlainText().contains(QStringLiteral("situacao"))) << f->ErrorMsg->toPlainText().toStdString();
            EXPECT_EQ(valores(f->UpdateData, situacao), QStringLiteral("E>X"));
            testsupport::click(f, QString::fromLatin1(radio));
            testsupport::click(f, QStringLiteral("B_OK"));
        });
        ped.edit();
        ped.fieldByName(u"SITUACAO").setValue(QStringLiteral("X")); // outside the column's CHECK
        ped.post();
    };

    // Aborting raises the database's error; the change stays pending.
    EXPECT_THROW(recusaSituacao("RB_Abort"), db::DbError);
    EXPECT_EQ(ped.changeCount(), 1);
    EXPECT_EQ(ped.fieldByName(u"SITUACAO").asString(), QStringLiteral("X"));

    // Cancelling drops the change: the order shows what the database has.
    ped.revertRecord();
    recusaSituacao("RB_Cancel");
    EXPECT_EQ(ped.changeCount(), 0);
    EXPECT_EQ(ped.fieldByName(u"SITUACAO").asString(), QStringLiteral("E"));
    EXPECT_EQ(scalar("SELECT situacao FROM velno_ven.pedido WHERE sequencial_pedido = 5401"), "E");
}
