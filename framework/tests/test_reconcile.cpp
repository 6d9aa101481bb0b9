// The update-error window: what it shows of a refused change and the answer
// it gives back, driven through the modal seam.

#include "db/ClientDataSet.h"
#include "testsupport/ModalSeam.h"
#include "framework/ReconcileErrorForm.h"

#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using db::ReconcileAction;
using fw::TReconcileErrorForm;

namespace {

// Builds one refused update: row 4, a modified record, an error message with its code, and four
// fields, each with its index, field name, label, old value, new value and changed flag. The label
// is what the grid shows. Two fields are marked changed, and one of those has a null old value.
// Each call builds a new value, so the check on ErrorMsg can compare against
// recusa().error.message().
db::ReconcileError recusa()
{
    db::ReconcileError e;
    e.row = 4;
    e.kind = db::UpdateStatus::Modified;
    e.error = db::DbError(QStringLiteral("o novo registro viola a restrição de verificação \"pedido_situacao_check\""),
                          QStringLiteral("23514"));
    e.fields = {
        {0, QStringLiteral("SEQUENCIAL_PEDIDO"), QStringLiteral("Pedido"), 5401, 5401, false},
        {1, QStringLiteral("SITUACAO"), QStringLiteral("Situação"), QStringLiteral("E"), QStringLiteral("X"), true},
        {2, QStringLiteral("DATA_EMISSAO"), QStringLiteral("DATA_EMISSAO"), QDate(2024, 1, 10), QDate(2024, 1, 10), false},
        {3, QStringLiteral("OBSERVACAO"), QStringLiteral("OBSERVACAO"), QVariant(), QStringLiteral("manhã"), true},
    };
    return e;
}

// Flattens the grid into "label|old|new" per row, adding "*" when the new-value cell is bold. One
// list comparison then covers both the text and which fields are marked as changed.
QStringList linhas(QTableWidget* t)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << QStringLiteral("%1|%2|%3%4").arg(t->item(r, 0)->text(), t->item(r, 1)->text(), t->item(r, 2)->text(),
                                                 t->item(r, 2)->font().bold() ? QStringLiteral("*") : QString());
    return out;
}

TEST(ReconcileErrorForm, ShowsTheRefusedChangeAndReturnsTheChosenAction)
{
    struct Case {
        const char* radio;  // nullptr: leave the default
        const char* button;
        ReconcileAction expected;
    };
    // OK with the default radio gives Skip. The cancel button gives Abort even after the Cancel
    // radio was clicked, so the radio choice only counts when OK closes the window.
    const Case cases[] = {
        {nullptr, "B_OK", ReconcileAction::Skip},
        {"RB_Cancel", "B_OK", ReconcileAction::Cancel},
        {"RB_Abort", "B_OK", ReconcileAction::Abort},
        {"RB_Cancel", "B_Cancela", ReconcileAction::Abort},
    };
    db::ClientDataSet ds(QStringLiteral("CDS_Pedido"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.radio ? c.radio : "default") + " " + c.button);
        // Each case gets its own seam, so the callback is used by that case's single modal run of
        // the window.
        testsupport::ModalSeam seam;
        seam.expect<TReconcileErrorForm>(QStringLiteral("TReconcileErrorForm"), [&](TReconcileErrorForm* f) {
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Erro de atualização - CDS_Pedido"));
            EXPECT_EQ(f->UpdateType->text(), QStringLiteral("Alteração"));
            EXPECT_EQ(f->ErrorMsg->toPlainText(), recusa().error.message());
            // Dates show as day/month/year, a null old value shows as <nulo>, and only rows whose
            // changed flag is true are bold.
            EXPECT_EQ(linhas(f->UpdateData),
                      (QStringList{"Pedido|5401|5401", "Situação|E|X*", "DATA_EMISSAO|10/01/2024|10/01/2024",
                                   "OBSERVACAO|<nulo>|manhã*"}));
            EXPECT_TRUE(f->RB_Skip->isChecked());
            // A screenshot is saved only when the environment variable holds a file path.
            if (const char* screenshot = std::getenv("VELNO_RECONCILE_PNG"))
                f->grab().save(QString::fromLocal8Bit(screenshot));
            // The click that closes the window decides the value ReconcileErrorDialog returns
            // below.
            if (c.radio)
                testsupport::click(f, QString::fromLatin1(c.radio));
            testsupport::click(f, QString::fromLatin1(c.button));
        });
        EXPECT_EQ(fw::ReconcileErrorDialog(ds, recusa()), c.expected);
    }
}

TEST(ReconcileErrorForm, NamesTheKindOfEveryChangeAndBecomesTheDataSetsHandler)
{
    EXPECT_EQ(TReconcileErrorForm::updateKindText(db::UpdateStatus::Inserted), QStringLiteral("Inclusão"));
    EXPECT_EQ(TReconcileErrorForm::updateKindText(db::UpdateStatus::Deleted), QStringLiteral("Exclusão"));

    db::ClientDataSet ds(QStringLiteral("CDS_Item"));
    EXPECT_FALSE(ds.hasReconcileHandler());
    // The data set has no handler until the dialog is installed on it.
    fw::InstallReconcileErrorDialog(ds);
    EXPECT_TRUE(ds.hasReconcileHandler());
}

} // namespace
