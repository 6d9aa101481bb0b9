// A rejected pending change goes to the dataset's reconcile handler, which
// keeps it pending, reverts it or lets the error through.

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Provider.h"
#include "db/ProviderFlags.h"
#include "db/Query.h"
#include "testsupport/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using db::ClientDataSet;
using db::DbError;
using db::ReconcileAction;
using db::ReconcileError;
using db::UpdateStatus;

namespace {

// The tables give three ways for the server to refuse a change: the CHECK on qtde, the length
// limit on nome, and the reference from rc_uso to row 3.
class Reconcile : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
        tdb->adminExec(QStringLiteral(
            "CREATE TABLE public.rc_item (id integer PRIMARY KEY, nome varchar(8) NOT NULL,"
            " qtde integer CHECK (qtde >= 0));"
            "CREATE TABLE public.rc_uso (id integer REFERENCES public.rc_item);"
            "INSERT INTO public.rc_item VALUES (1, 'ANA', 1), (2, 'BIA', 2), (3, 'CAIO', 3);"
            "INSERT INTO public.rc_uso VALUES (3)"));
        // The grant goes to the agents' role, because the dataset's connection uses the module's
        // login and not the admin one.
        tdb->grantToAgents(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), QStringLiteral("public.rc_item"));
        conn.setParams(tdb->params());
        conn.open();
        query = std::make_unique<db::Query>(conn, QStringLiteral("SELECT id, nome, qtde, upper(nome) AS rotulo FROM rc_item ORDER BY id"));
        prov = std::make_unique<db::Provider>(*query);
        prov->setUpdateTable(QStringLiteral("public.rc_item"));
        ds.setProvider(prov.get());
        // ROTULO is a computed column; flagging it keeps it out of writes, and the reconcile field
        // list below shows it is never sent.
        ds.events.afterOpen = [](ClientDataSet& d) {
            db::SetFlagField(d, {QStringLiteral("ROTULO")}, {});
            db::SetFlagKey(d, QStringLiteral("ID"));
        };
        ds.open();
        // The handler records each error and the transaction depth at the moment it is asked, then
        // returns whatever answer the current case has set.
        ds.setReconcileHandler([this](ClientDataSet&, const ReconcileError& e) {
            asked.push_back(e);
            depthWhenAsked = conn.transactionDepth();
            return answer;
        });
    }
    // Reads through the admin session, so it shows only what was committed, as "nome|qtde".
    QString row(int id) const
    {
        return tdb->adminScalar(QStringLiteral("SELECT concat_ws('|', nome, qtde) FROM public.rc_item WHERE id = %1").arg(id));
    }
    // Each call leaves one pending modification, or writes it at once when auto-apply is on.
    void set(int id, const char* field, const QVariant& v)
    {
        ASSERT_TRUE(ds.locate(QStringLiteral("ID"), id));
        ds.edit();
        ds.fieldByName(QString::fromLatin1(field)).setValue(v);
        ds.post();
    }
    // lookup gives an invalid QVariant for an id that is not in the dataset, as the check on row 9
    // relies on.
    QVariant value(int id, const char* field)
    {
        return ds.lookup(QStringLiteral("ID"), {id}, QString::fromLatin1(field));
    }

    std::unique_ptr<testsupport::TestDatabase> tdb;
    db::Connection conn;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<db::Provider> prov;
    ClientDataSet ds{QStringLiteral("CDS_Item")};
    ReconcileAction answer = ReconcileAction::Skip;
    std::vector<ReconcileError> asked;
    int depthWhenAsked = -1;
};

TEST_F(Reconcile, EachAnswerDecidesTheFateOfTheRefusedRowWhileTheGoodRowIsWritten)
{
    struct Case {
        ReconcileAction answer;
        bool raises;
        int pending;        // changes left in the log
        QVariant qtdeAfter; // QTDE of row 2 in the dataset afterwards
    };
    // With Skip the change stays pending and the dataset keeps -1; with Cancel it is reverted to
    // 2; with Abort the error is raised while the change stays pending.
    const Case cases[] = {
        {ReconcileAction::Skip, false, 1, -1},
        {ReconcileAction::Cancel, false, 0, 2},
        {ReconcileAction::Abort, true, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // qtde is reset to the id and the dataset reopened, so each case starts from rows 1, 2 and
        // 3 with no pending changes.
        tdb->adminExec(QStringLiteral("UPDATE public.rc_item SET qtde = id"));
        ds.close();
        ds.open();
        asked.clear();
        answer = c.answer;
        set(1, "QTDE", 7);
        set(2, "QTDE", -1); // breaks the CHECK constraint
        int failed = -1;
        try {
            // applyUpdates returns the number of changes that failed, here 1, the row that breaks
            // the CHECK.
            failed = ds.applyUpdates(0);
            EXPECT_FALSE(c.raises);
        } catch (const DbError& e) {
            EXPECT_TRUE(c.raises);
            EXPECT_EQ(e.sqlState(), QStringLiteral("23514"));
        }
        if (!c.raises)
            EXPECT_EQ(failed, 1);
        EXPECT_EQ(row(1), QStringLiteral("ANA|7")) << "the good row does not wait for the bad one";
        EXPECT_EQ(row(2), QStringLiteral("BIA|2"));
        EXPECT_EQ(ds.changeCount(), c.pending);
        EXPECT_EQ(value(2, "QTDE"), c.qtdeAfter);
        EXPECT_EQ(conn.transactionDepth(), 0);

        ASSERT_EQ(asked.size(), 1u);
        const ReconcileError& e = asked.front();
        // Depth 0 shows the good row's write was already finished and no transaction was held
        // while the handler decided.
        EXPECT_EQ(depthWhenAsked, 0) << "no transaction is held while the handler decides";
        EXPECT_EQ(e.kind, UpdateStatus::Modified);
        EXPECT_EQ(e.error.sqlState(), QStringLiteral("23514"));
        QStringList fields;
        for (const db::ReconcileField& f : e.fields)
            fields << QStringLiteral("%1:%2>%3%4").arg(f.name, f.original.toString(), f.current.toString(), f.changed ? "*" : "");
        EXPECT_EQ(fields.join(u' '), QStringLiteral("ID:2>2 NOME:BIA>BIA QTDE:2>-1*")) << "ROTULO is never written";
    }
}

TEST_F(Reconcile, CancelledInsertsAndDeletesGoBackAndAutoApplyRaisesOnlyOnAbort)
{
    // The insert is refused for a 17-character name in a varchar(8), and the delete of row 3 for
    // the reference from rc_uso.
    answer = ReconcileAction::Cancel;
    ds.append();
    ds.fieldByName(QStringLiteral("ID")).setValue(9);
    ds.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("NOME LONGO DEMAIS"));
    ds.post();
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 3));
    ds.deleteRecord(); // still used by rc_uso
    EXPECT_EQ(ds.applyUpdates(0), 2);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].kind, UpdateStatus::Inserted);
    // An inserted row has no original values, and a deleted row has no current ones.
    EXPECT_FALSE(asked[0].fields[1].original.isValid());
    EXPECT_EQ(asked[0].fields[1].current.toString(), QStringLiteral("NOME LONGO DEMAIS"));
    EXPECT_EQ(asked[1].kind, UpdateStatus::Deleted);
    EXPECT_EQ(asked[1].fields[1].original.toString(), QStringLiteral("CAIO"));
    EXPECT_FALSE(asked[1].fields[1].current.isValid());
    EXPECT_EQ(asked[1].error.sqlState(), QStringLiteral("23503"));
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.recordCount(), 3) << "the insert is gone, the deleted row is back";
    EXPECT_EQ(value(3, "NOME").toString(), QStringLiteral("CAIO"));
    EXPECT_FALSE(value(9, "NOME").isValid());

    // With auto-apply, post writes at once, and the handler is still asked when the write is
    // refused.
    ds.setAutoApply(true);
    answer = ReconcileAction::Skip;
    set(1, "QTDE", -5); // no exception: the answer keeps it pending
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Modified);
    answer = ReconcileAction::Abort;
    ds.edit();
    ds.fieldByName(QStringLiteral("QTDE")).setValue(-6);
    // Abort raises from post itself, yet the change stays pending and the table keeps qtde 1.
    EXPECT_THROW(ds.post(), DbError);
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(row(1), QStringLiteral("ANA|1"));

    // With no handler, applyUpdates raises the server's error and nothing is recorded in asked.
    ds.setReconcileHandler(nullptr);
    asked.clear();
    EXPECT_THROW(ds.applyUpdates(0), DbError) << "without a handler the error is raised as before";
    EXPECT_TRUE(asked.empty());
}

} // namespace
