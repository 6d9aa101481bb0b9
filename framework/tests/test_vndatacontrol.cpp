// Data control: button take-over order, confirmed delete in a transaction,
// post + apply, the detail window's save question.
#include "framework/BaseForms.h"
#include "db/GlobalLibrary.h"
#include "testsupport/ModalSeam.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "framework/vnDataControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets a fresh three-row table and a trigger that refuses to delete the row named
// TRAVADO. That gives a failing command on demand while the other rows can still be deleted.
class DataControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
        tdb->adminExec(QStringLiteral("CREATE TABLE public.dc_item (id integer PRIMARY KEY, nome varchar(40))"));
        // The trigger raises "Item em uso" only when the old name is TRAVADO. Otherwise it returns
        // OLD, which lets the delete go ahead.
        tdb->adminExec(QStringLiteral(
            "CREATE FUNCTION public.dc_recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
            " IF OLD.nome = 'TRAVADO' THEN RAISE EXCEPTION 'Item em uso'; END IF; RETURN OLD; END $$"));
        tdb->adminExec(QStringLiteral(
            "CREATE TRIGGER dc_recusa BEFORE DELETE ON public.dc_item FOR EACH ROW EXECUTE FUNCTION public.dc_recusa()"));
        tdb->adminExec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON public.dc_item TO velno_user"));
        tdb->adminExec(QStringLiteral("INSERT INTO public.dc_item VALUES (1, 'LIVRE'), (2, 'TRAVADO'), (3, 'OUTRO')"));
        conn.setParams(tdb->params());
        conn.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
        conn.open();
        // Rows flow from Query through Provider into the client data set. setUpdateTable names the
        // table that applied changes are written to.
        query = std::make_unique<db::Query>(conn, QStringLiteral("SELECT id, nome FROM public.dc_item ORDER BY id"));
        provider = std::make_unique<db::Provider>(*query);
        provider->setUpdateTable(QStringLiteral("public.dc_item"));
        cds.setProvider(provider.get());
        // The control gets the form as its Qt parent, so the form deletes it.
        control = new TvnDataControl(&form);
        control->MainTable = &cds;
        control->Connection = &conn;
        auto* layout = new QVBoxLayout(form.clientArea());
        for (QToolButton** b : {&bInsert, &bEdit, &bDelete, &bPost, &bPostInsert}) {
            *b = new QToolButton;
            layout->addWidget(*b);
        }
        // Every button gets its own handler that appends its name to order. The tests use order to
        // see whether that handler ran, and whether it ran before or after the control's built-in
        // command.
        control->setButtonInsert(bInsert, [this] { order << "own insert"; });
        control->setButtonEdit(bEdit, [this] { order << "own edit"; });
        control->setButtonDelete(bDelete, [this] { order << "own delete"; });
        control->setButtonPost(bPost, [this] { order << "own post"; });
        control->setButtonPostInsert(bPostInsert, [this] { order << "own post insert"; });
        // FormDetail is a factory for the detail window. The created counter lets tests prove the
        // window is built once and then reused. The edit inside it is registered as the first tab
        // field.
        control->FormDetail = [this](QWidget* parent) {
            auto* w = new TCF_DetailGrid7(parent);
            w->setObjectName(QStringLiteral("F_Detalhe"));
            auto* edit = new QLineEdit(w->clientArea());
            edit->setObjectName(QStringLiteral("edtNome"));
            control->setFirstTabField(edit);
            ++created;
            return w;
        };
    }
    // Reads the table through the admin connection rather than the data set, so the result shows
    // what was actually committed.
    QString dbNames() const
    {
        return tdb->adminScalar(QStringLiteral("SELECT string_agg(nome, ',' ORDER BY id) FROM public.dc_item"));
    }

    std::unique_ptr<testsupport::TestDatabase> tdb;
    db::Connection conn;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<db::Provider> provider;
    db::ClientDataSet cds{QStringLiteral("CDS_Item")};
    TCF_Global_Form7 form;
    TvnDataControl* control = nullptr;
    QToolButton *bInsert, *bEdit, *bDelete, *bPost, *bPostInsert;
    QStringList order;
    int created = 0;
};

TEST_F(DataControl, DeleteIsConfirmedAndAppliedInATransaction)
{
    cds.open();
    // The cases share one data set and run in order. The third deletes row 0 only after the first
    // two have left all three rows in place.
    const struct {
        const char* name;
        int row;
        QMessageBox::StandardButton answer;
        const char* error; // nullptr: none
        const char* after;
    } cases[] = {
        {"No keeps the row", 0, QMessageBox::No, nullptr, "LIVRE,TRAVADO,OUTRO"},
        {"a failing delete rolls back and keeps the row", 1, QMessageBox::Yes, "Item em uso", "LIVRE,TRAVADO,OUTRO"},
        {"Yes deletes", 0, QMessageBox::Yes, nullptr, "TRAVADO,OUTRO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        order.clear();
        cds.moveTo(c.row);
        // The question box gets the case's answer. For the failing case, an error box titled Erro
        // carrying the trigger's message is also expected.
        testsupport::ScriptedDialogs boxes;
        boxes.expect(fw::DialogKind::Question, QString(), QStringLiteral("Deseja excluir registro?"), c.answer);
        if (c.error)
            boxes.expect(fw::DialogKind::Error, QStringLiteral("Erro"), QString::fromUtf8(c.error));
        bDelete->click();
        EXPECT_EQ(dbNames(), QString::fromUtf8(c.after));
        // After every click there are no pending changes and no open transaction, whether the
        // delete committed or rolled back.
        EXPECT_EQ(cds.changeCount(), 0);
        EXPECT_EQ(conn.transactionDepth(), 0);
        QStringList rows;
        for (int r = 0; r < cds.recordCount(); ++r)
            rows << cds.text(r, 1);
        EXPECT_EQ(rows.join(u','), QString::fromUtf8(c.after));
        // The own handler runs after the command, unless the command failed.
        EXPECT_EQ(order, c.error ? QStringList{} : QStringList{"own delete"});
    }
    // The connection is still usable after the rolled back transaction.
    db::Query q(conn, QStringLiteral("SELECT count(*) FROM public.dc_item"));
    q.open();
    EXPECT_EQ(q.scalar().toLongLong(), 2);
}

// The data set is not opened here. The isActive check inside the window shows that the insert
// button opens it.
TEST_F(DataControl, InsertShowsTheDetailAndPostApplies)
{
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_Detalhe"), [&](QDialog* d) {
        EXPECT_EQ(order, QStringList{"own insert"}); // own handler first
        EXPECT_TRUE(cds.isActive());
        EXPECT_EQ(cds.state(), db::DataSetState::Insert);
        cds.fieldByName(QStringLiteral("ID")).setValue(10);
        cds.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("NOVO"));
        // Inside the window, the post button runs the own handler, posts, and closes the window.
        bPost->click(); // own post, Post, close
        EXPECT_FALSE(d->isVisible());
    });
    bInsert->click();
    EXPECT_EQ(order, (QStringList{"own insert", "own post"}));
    EXPECT_EQ(dbNames(), QStringLiteral("LIVRE,TRAVADO,OUTRO,NOVO"));
    // A zero change count after NOVO reaches the table means the post was also applied.
    EXPECT_EQ(cds.changeCount(), 0);

    // Edit reuses the same window.
    order.clear();
    // The seam takes a second expectation, and it is used by the edit button's run of the window.
    seam.expect(QStringLiteral("F_Detalhe"), [&](QDialog* d) { d->close(); });
    bEdit->click();
    EXPECT_EQ(order, QStringList{"own edit"});
    EXPECT_EQ(created, 1);

    // Post and insert without the window.
    order.clear();
    ASSERT_TRUE(cds.locate(QStringLiteral("ID"), 10));
    cds.edit();
    cds.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("NOVO2"));
    // Post-and-insert runs only its own handler in the window's place. It applies the edit and
    // leaves the set in Insert for the next record, which is why the test ends with cancel().
    bPostInsert->click();
    EXPECT_EQ(order, QStringList{"own post insert"});
    EXPECT_EQ(cds.state(), db::DataSetState::Insert);
    EXPECT_EQ(dbNames(), QStringLiteral("LIVRE,TRAVADO,OUTRO,NOVO2"));
    cds.cancel();
}

TEST_F(DataControl, ClosingTheDetailAsksToSave)
{
    cds.open();
    // Cancel keeps the window open, leaves the set in Edit and writes nothing. No discards the
    // change and closes. Yes posts and applies it.
    const struct {
        QMessageBox::StandardButton answer;
        bool staysOpen;
        const char* after;
        db::DataSetState state;
    } cases[] = {
        {QMessageBox::Cancel, true, "LIVRE,TRAVADO,OUTRO", db::DataSetState::Edit},
        {QMessageBox::No, false, "LIVRE,TRAVADO,OUTRO", db::DataSetState::Browse},
        {QMessageBox::Yes, false, "MUDADO,TRAVADO,OUTRO", db::DataSetState::Browse},
    };
    for (const auto& c : cases) {
        // Every case edits row 0, so only the last case, Yes, changes its name to MUDADO.
        cds.first();
        testsupport::ModalSeam seam;
        seam.expect(QStringLiteral("F_Detalhe"), [&](QDialog* d) {
            // The change is made inside the window, so closing it has something pending to ask
            // about.
            cds.edit();
            cds.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("MUDADO"));
            // The box expectation lives only inside this callback, so it is used by the first
            // close.
            testsupport::ScriptedDialogs boxes;
            boxes.expect(fw::DialogKind::Question, QString(), QStringLiteral("Deseja gravar os dados alterados ?"),
                         c.answer);
            d->close();
            EXPECT_EQ(d->isVisible(), c.staysOpen);
            EXPECT_EQ(cds.state(), c.state);
            EXPECT_EQ(dbNames(), QString::fromUtf8(c.after));
            if (c.staysOpen) {
                cds.cancel();
                d->close(); // nothing pending: closes without a question
            }
        });
        bEdit->click();
    }
    // All three cases reuse one detail window.
    EXPECT_EQ(created, 1);
}

} // namespace
