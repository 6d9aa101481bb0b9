// What the dataset shows as saved is what the table holds. Rows applied inside
// a caller's transaction become final only when the outermost transaction
// commits; any other ending (rollback, refused commit, a commit-time check, a
// lost session) puts the change log back exactly as it was before the apply.

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Provider.h"
#include "db/ProviderFlags.h"
#include "db/Query.h"
#include "db/Result.h"
#include "testsupport/TestDatabase.h"

#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <thread>

using db::ClientDataSet;
using db::DbError;
using db::Transaction;
using db::UpdateStatus;

namespace {

const QString kTableAtStart = QStringLiteral("1:ANA:1 2:BIA:2 3:CAIO:3 4:DUDA:4");

class DataSetTransactions : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
        // tx_item's CHECK refuses a negative qtde as soon as the row is written, which is how row
        // 2 fails during an apply. The deferred constraint trigger refuses a row named ADIADO only
        // when the transaction commits. tx_outro takes the caller's own write, so a test can tell
        // whether the caller's transaction survived.
        tdb->adminExec(QStringLiteral(
            "CREATE TABLE public.tx_item (id integer PRIMARY KEY, nome varchar(10) NOT NULL, qtde integer CHECK (qtde >= 0));"
            "CREATE TABLE public.tx_outro (id integer);"
            // A check the server makes only at COMMIT.
            "CREATE FUNCTION public.tx_item_adiado() RETURNS trigger LANGUAGE plpgsql AS $$"
            " BEGIN IF NEW.nome = 'ADIADO' THEN RAISE EXCEPTION 'recusado no commit' USING ERRCODE = 'VL900'; END IF;"
            " RETURN NULL; END $$;"
            "CREATE CONSTRAINT TRIGGER tx_item_adiado AFTER INSERT OR UPDATE ON public.tx_item"
            " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.tx_item_adiado();"));
        tdb->grantToAgents(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), QStringLiteral("public.tx_item, public.tx_outro"));
        resetTable();
        conn.setParams(tdb->params());
        conn.open();
        // The query, provider and dataset are built only after conn is open. Each takes the one
        // before it by reference or pointer, so the dataset's reads and applies go through this
        // connection and join whatever transaction is open on it.
        query = std::make_unique<db::Query>(conn, QStringLiteral("SELECT id, nome, qtde FROM tx_item ORDER BY id"));
        prov = std::make_unique<db::Provider>(*query);
        prov->setUpdateTable(QStringLiteral("public.tx_item"));
        ds.setProvider(prov.get());
        // The hook is installed before the first ds.open(), so ID is flagged on that open and on
        // every reopen the tests make.
        ds.events.afterOpen = [](ClientDataSet& d) { db::SetFlagKey(d, QStringLiteral("ID")); };
        ds.open();
    }
    void resetTable()
    {
        tdb->adminExec(QStringLiteral("DELETE FROM public.tx_item; DELETE FROM public.tx_outro;"
                                      "INSERT INTO public.tx_item VALUES (1,'ANA',1), (2,'BIA',2), (3,'CAIO',3), (4,'DUDA',4)"));
    }
    // The table is reset before the dataset is reloaded, so each looped case starts from the four
    // rows of kTableAtStart and not from a previous case's writes.
    void reopen()
    {
        resetTable();
        ds.close();
        ds.open();
    }

    // ---- what the table holds, and what the dataset says it holds
    QString table() const
    {
        // coalesce turns the aggregate's NULL over an empty table into an empty string. concat_ws
        // skips NULL arguments, so a row with a null qtde would print without its last segment.
        return tdb->adminScalar(QStringLiteral(
            "SELECT coalesce(string_agg(concat_ws(':', id, nome, qtde), ' ' ORDER BY id), '') FROM public.tx_item"));
    }
    static QString rowText(const QVariant& id, const QVariant& nome, const QVariant& qtde)
    {
        return QStringLiteral("%1:%2:%3").arg(id.toString(), nome.toString(), qtde.toString());
    }
    // Rows shown as saved with their values, pending rows with their original
    // values (inserted ones are not in the table yet), in key order.
    QString heldByDataSet() const
    {
        // The map is keyed by id, so the text comes out in key order whatever order the rows have
        // in storage.
        std::map<int, QString> rows;
        for (db::RowId id = 0; id < ds.storage().rowCount(); ++id) {
            const UpdateStatus st = ds.updateStatus(id);
            // A pending delete has an invalid bookmark but is still counted, because its row is
            // still in the table until an apply succeeds.
            if (st == UpdateStatus::Inserted || (!ds.bookmarkValid(id) && st != UpdateStatus::Deleted))
                continue; // not in the table, or gone for good
            // A modified or deleted row reports its original values, because the table still holds
            // those. For example, row 2 edited to -1 and refused by the CHECK contributes 2:BIA:2,
            // not 2:BIA:-1.
            const bool orig = st != UpdateStatus::Unmodified;
            auto v = [&](int c) { return orig ? ds.originalValue(id, c) : ds.rowValue(id, c); };
            rows[v(0).toInt()] = rowText(v(0), v(1), v(2));
        }
        QStringList out;
        for (const auto& [k, t] : rows)
            out << t;
        return out.join(u' ');
    }
    // Every row with its state, original and current values: the change log.
    QString changeLog() const
    {
        // Each entry is the numeric status followed by original>current. For example, "1
        // 2:BIA:2>2:BIA:-1" is the one row still pending after the commit test.
        QStringList out;
        for (db::RowId id = 0; id < ds.storage().rowCount(); ++id) {
            const UpdateStatus st = ds.updateStatus(id);
            if (st == UpdateStatus::Unmodified)
                continue;
            out << QStringLiteral("%1 %2>%3")
                       .arg(int(st))
                       .arg(rowText(ds.originalValue(id, 0), ds.originalValue(id, 1), ds.originalValue(id, 2)),
                            rowText(ds.rowValue(id, 0), ds.rowValue(id, 1), ds.rowValue(id, 2)));
        }
        // changeCount is printed beside the listed rows, so a count that disagrees with the log
        // also fails the comparison. An empty log prints as "0 changes: ".
        return QStringLiteral("%1 changes: ").arg(ds.changeCount()) + out.join(QStringLiteral(", "));
    }
    // The visible rows as a person sees them; '*' marks a pending change.
    QString shown() const
    {
        // Only visible records are walked, so pending deletes and rows inserted then deleted do
        // not appear. After the rollback case of the third test this gives "1:ANA:8* 3:CAIO2:3*
        // 4:DUDA:4", with row 2 hidden.
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << rowText(ds.value(r, 0), ds.value(r, 1), ds.value(r, 2))
                       + (ds.updateStatus(ds.rowIdAt(r)) == UpdateStatus::Unmodified ? QString() : QStringLiteral("*"));
        return out.join(u' ');
    }

    // ---- edits
    void set(int id, const char* field, const QVariant& v)
    {
        // ASSERT_TRUE in a void helper returns only from the helper. A failed locate therefore
        // skips this edit, and the calling test goes on to its later checks.
        ASSERT_TRUE(ds.locate(QStringLiteral("ID"), id));
        // With setAutoApply(true), as in the third test, each post or deleteRecord is written at
        // once, so changeCount stays at zero.
        ds.edit();
        ds.fieldByName(QString::fromLatin1(field)).setValue(v);
        ds.post();
    }
    void add(int id, const char* nome, int qtde)
    {
        ds.append();
        ds.fieldByName(QStringLiteral("ID")).setValue(id);
        ds.fieldByName(QStringLiteral("NOME")).setValue(QString::fromLatin1(nome));
        ds.fieldByName(QStringLiteral("QTDE")).setValue(qtde);
        ds.post();
    }
    void remove(int id)
    {
        ASSERT_TRUE(ds.locate(QStringLiteral("ID"), id));
        ds.deleteRecord();
    }
    // Row 1 and the new row 5 and the delete of row 4 can be written; row 2
    // breaks the CHECK constraint.
    void mixedEdits()
    {
        set(1, "QTDE", 7);
        set(2, "QTDE", -1);
        // Row 5 is not in the table, so applying it issues an insert. Row 4 exists, so its pending
        // delete keeps it in heldByDataSet until the delete is written.
        add(5, "EVA", 5);
        remove(4);
    }
    // The insert runs on the same connection as the dataset, so it belongs to whatever transaction
    // is open there. Counting tx_outro rows afterwards shows whether that transaction committed.
    void outerWork()
    {
        conn.exec(QStringLiteral("INSERT INTO public.tx_outro VALUES (1)"));
    }
    // The backend pid lets an admin session terminate exactly this connection's server process.
    QString backendPid() { return conn.exec(QStringLiteral("SELECT pg_backend_pid()"))->value(0, 0).toString(); }

    // Members are destroyed in reverse order: the dataset first, then the provider it points to,
    // the query, the connection, and last the test database.
    std::unique_ptr<testsupport::TestDatabase> tdb;
    db::Connection conn;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<db::Provider> prov;
    ClientDataSet ds{QStringLiteral("CDS_Item")};
};

TEST_F(DataSetTransactions, RowsAppliedInACallersTransactionComeBackPendingWhenItDoesNotCommit)
{
    // end is called after a successful apply while the outer transaction is still open. A null end
    // instead runs the apply inside a nested Transaction that is left without commit, and then
    // commits the outer one.
    struct Case {
        const char* ending;
        const char* deferred;     // a value the server refuses only at COMMIT
        bool outerWorkKept;       // the caller's own write survives
        std::function<void(db::Connection&, Transaction&)> end;
    };
    // Row 2's CHECK failure makes each apply return 1. The four endings that throw or roll back
    // discard the caller's insert into tx_outro. Only the savepoint case keeps it, because only
    // its outer transaction commits.
    const Case cases[] = {
        {"caller rolls back", nullptr, false, [](db::Connection&, Transaction& t) { t.rollback(); }},
        {"caller's next statement fails and leaves the scope", nullptr, false,
         [](db::Connection& c, Transaction&) { EXPECT_THROW(c.exec(QStringLiteral("SELECT 1 / 0")), DbError); }},
        {"caller caught an error without a savepoint: commit refused", nullptr, false,
         [](db::Connection& c, Transaction& t) {
             // After a failed statement the server transaction is aborted, so the caller's commit
             // is refused too.
             EXPECT_THROW(c.exec(QStringLiteral("SELECT 1 / 0")), DbError);
             EXPECT_THROW(t.commit(), DbError);
         }},
        {"a check made at COMMIT refuses it", "ADIADO", false,
         [](db::Connection&, Transaction& t) {
             // The deferred trigger fires only at COMMIT, so the apply itself succeeded and the
             // failure shows up here with the trigger's error code.
             try {
                 t.commit();
                 ADD_FAILURE() << "the deferred check did not refuse the commit";
             } catch (const DbError& e) {
                 EXPECT_EQ(e.sqlState(), QStringLiteral("VL900"));
             }
         }},
        {"the savepoint around the apply rolls back, the caller commits", nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        // Each case starts with the four rows loaded and an empty change log.
        reopen();
        mixedEdits();
        // Renaming row 3 to ADIADO passes the checks made while the row is written and fails only
        // when the commit runs.
        if (c.deferred)
            set(3, "NOME", QString::fromLatin1(c.deferred));
        // These snapshots are compared after the transaction ends. The change log must match
        // exactly, including the original values used as keys.
        const QString before = changeLog();
        const QString shownBefore = shown();
        {
            Transaction outer(conn);
            outerWork();
            if (c.end) {
                EXPECT_EQ(ds.applyUpdates(-1), 1);
                c.end(conn, outer);
            } else {
                {
                    // Leaving this block without commit rolls back the nested level only, undoing
                    // the apply while the outer transaction and its tx_outro row go on.
                    Transaction around(conn);
                    EXPECT_EQ(ds.applyUpdates(-1), 1);
                } // rolls back
                outer.commit();
            }
        }
        // Every ending, including a refused commit, leaves the connection outside any transaction.
        EXPECT_EQ(conn.transactionDepth(), 0);
        EXPECT_EQ(table(), kTableAtStart);
        EXPECT_EQ(tdb->adminScalar(QStringLiteral("SELECT count(*) FROM public.tx_outro")),
                  QString::number(c.outerWorkKept ? 1 : 0));
        EXPECT_EQ(changeLog(), before) << "the change log is back exactly";
        EXPECT_EQ(shown(), shownBefore);
        EXPECT_EQ(heldByDataSet(), table());

        // The restored log writes as it would have: keys from the original values.
        set(2, "QTDE", 8);
        // Row 3 goes back to CAIO so the deferred check will not refuse the second apply.
        if (c.deferred)
            set(3, "NOME", QStringLiteral("CAIO"));
        // The restored log still holds row 2 with original qtde 2, so the new value 8 replaces -1
        // and the update finds the row by its original key. Returns 0 failures outside any
        // transaction, and the table ends as 1:ANA:7 2:BIA:8 3:CAIO:3 5:EVA:5.
        EXPECT_EQ(ds.applyUpdates(0), 0);
        EXPECT_EQ(ds.changeCount(), 0);
        EXPECT_EQ(table(), QStringLiteral("1:ANA:7 2:BIA:8 3:CAIO:3 5:EVA:5"));
        EXPECT_EQ(heldByDataSet(), table());
    }
}

TEST_F(DataSetTransactions, RowsAreSavedWhenTheOutermostTransactionCommits)
{
    // The apply runs two transaction levels deep. middle.commit() alone does not make the rows
    // final; outer.commit() does.
    mixedEdits();
    {
        Transaction outer(conn);
        {
            Transaction middle(conn);
            EXPECT_EQ(ds.applyUpdates(-1), 1);
            middle.commit();
        }
        outerWork();
        outer.commit();
    }
    // Row 2 stays at 2 because the CHECK refused -1, while row 1, the insert of 5 and the delete
    // of 4 are written.
    EXPECT_EQ(table(), QStringLiteral("1:ANA:7 2:BIA:2 3:CAIO:3 5:EVA:5"));
    EXPECT_EQ(changeLog(), QStringLiteral("1 changes: 1 2:BIA:2>2:BIA:-1")) << "only the refused row stays pending";
    EXPECT_EQ(shown(), QStringLiteral("1:ANA:7 2:BIA:-1* 3:CAIO:3 5:EVA:5"));
    EXPECT_EQ(heldByDataSet(), table());
}

TEST_F(DataSetTransactions, LaterEditsAndAppliesInTheSameTransactionFollowWhatItWrote)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        reopen();
        // Each edit below is written as it is posted, all within the outer transaction, so the
        // same transaction has to follow its own earlier writes.
        ds.setAutoApply(true);
        {
            Transaction outer(conn);
            set(1, "QTDE", 7);
            set(1, "QTDE", 8);  // written again, keyed by what the transaction holds
            remove(2);
            add(6, "FABI", 6);
            set(6, "NOME", QStringLiteral("FABIANA"));
            remove(6);          // inserted, changed and deleted inside the transaction
            set(3, "NOME", QStringLiteral("CAIO2"));
            // With auto-apply, no change is left pending while the transaction is still open.
            EXPECT_EQ(ds.changeCount(), 0);
            // Without commit, the outer Transaction leaves scope and rolls back everything written
            // inside it.
            if (commit)
                outer.commit();
        }
        ds.setAutoApply(false);
        EXPECT_EQ(conn.transactionDepth(), 0);
        if (commit) {
            EXPECT_EQ(table(), QStringLiteral("1:ANA:8 3:CAIO2:3 4:DUDA:4"));
            EXPECT_EQ(changeLog(), QStringLiteral("0 changes: "));
        } else {
            EXPECT_EQ(table(), kTableAtStart);
            // After the rollback, the log merges what was written. Row 1's two edits become one
            // change from 1 to 8. Row 2 is a pending delete. Row 6, inserted and deleted, leaves
            // no entry. Row 3 is a modification.
            EXPECT_EQ(changeLog(), QStringLiteral("3 changes: 1 1:ANA:1>1:ANA:8, 3 2:BIA:2>2:BIA:2, 1 3:CAIO:3>3:CAIO2:3"));
        }
        EXPECT_EQ(shown(), commit ? QStringLiteral("1:ANA:8 3:CAIO2:3 4:DUDA:4") : QStringLiteral("1:ANA:8* 3:CAIO2:3* 4:DUDA:4"));
        EXPECT_EQ(heldByDataSet(), table());
        // Clearing the recorded statements makes the count below cover only this apply.
        prov->clearAppliedStatements();
        ds.applyUpdates(0);
        EXPECT_EQ(table(), QStringLiteral("1:ANA:8 3:CAIO2:3 4:DUDA:4"));
        EXPECT_EQ(heldByDataSet(), table());
        // After the rollback, three statements are expected, one per pending row.
        if (!commit)
            EXPECT_EQ(prov->appliedStatements().size(), 3) << "in the order the changes were first made";
    }
}

// ------------------------------------------------------------ lost sessions

TEST_F(DataSetTransactions, ATerminatedBackendDuringTheCallersTransactionPutsItsRowsBack)
{
    mixedEdits();
    const QString before = changeLog();
    // The pid is read before the transaction opens, while the session is still usable.
    const QString pid = backendPid();
    {
        Transaction outer(conn);
        EXPECT_EQ(ds.applyUpdates(-1), 1);
        // The second argument makes pg_terminate_backend wait up to 30000 ms for the process to
        // exit, so the next statement finds the link already gone.
        tdb->adminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 30000)").arg(pid));
        // The first statement on the dead session throws, and the connection then reports depth
        // zero and the change log as it was before the apply.
        EXPECT_THROW(outerWork(), DbError);
        EXPECT_EQ(conn.transactionDepth(), 0) << "at once, not when the caller's scope ends";
        EXPECT_EQ(changeLog(), before);
        // A commit on a lost session throws rather than reporting success.
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_EQ(table(), kTableAtStart);
    EXPECT_EQ(heldByDataSet(), table());

    // After the link is reopened, the restored log is applied again with row 2 changed to 8,
    // giving the same result as a fresh apply.
    conn.open();
    set(2, "QTDE", 8);
    EXPECT_EQ(ds.applyUpdates(0), 0);
    EXPECT_EQ(table(), QStringLiteral("1:ANA:7 2:BIA:8 3:CAIO:3 5:EVA:5"));
    EXPECT_EQ(heldByDataSet(), table());
}

TEST_F(DataSetTransactions, ATerminatedBackendDuringAnApplyLeavesEveryRowPending)
{
    // Both values passed to applyUpdates must end the same way: a lost session throws instead of
    // counting failed rows.
    for (const int maxErrors : {0, -1}) {
        SCOPED_TRACE(maxErrors);
        reopen();
        // A previous case ends with conn closed by the terminated backend.
        if (!conn.isOpen())
            conn.open();
        set(1, "QTDE", 7);
        set(2, "QTDE", 8);
        set(3, "QTDE", 9);
        // Rows 1 to 3 are each modified, so the apply writes row 1 and then blocks on row 2.
        const QString before = changeLog();
        const QString pid = backendPid();

        // Another session holds row 2, so the apply waits on it after writing row 1.
        db::Connection holder;
        holder.setParams(tdb->adminParams());
        holder.open();
        // The admin session's open transaction keeps row 2 locked until the ROLLBACK after the
        // apply thread has finished.
        holder.exec(QStringLiteral("BEGIN; SELECT 1 FROM public.tx_item WHERE id = 2 FOR UPDATE"));

        std::exception_ptr failure;
        // -2 is not a value the apply returns in these tests, so the failure message shows whether
        // applyUpdates returned at all.
        int failed = -2;
        // The apply blocks on the locked row, so it runs on its own thread while this thread waits
        // for the lock and terminates the backend.
        std::thread apply([&] {
            try {
                failed = ds.applyUpdates(maxErrors);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        db::Connection admin;
        admin.setParams(tdb->adminParams());
        admin.open();
        // This counts 1 only while this connection's backend is waiting on a lock, which means the
        // apply has reached row 2.
        const QString waiting = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND wait_event_type = 'Lock'").arg(pid);
        bool seen = false;
        // The loop polls up to 3000 times at 10 ms, about thirty seconds, before giving up.
        for (int i = 0; i < 3000 && !seen; ++i) {
            seen = admin.exec(waiting)->value(0, 0).toInt() == 1;
            if (!seen)
                QThread::msleep(10);
        }
        EXPECT_TRUE(seen) << "the apply never waited on the held row";
        admin.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 30000)").arg(pid));
        // Joining before the ROLLBACK releases the row makes sure the apply failed on the
        // termination and not by getting the lock.
        apply.join();
        holder.exec(QStringLiteral("ROLLBACK"));

        // A lost session must surface as an exception, not as a count of failed rows.
        ASSERT_TRUE(failure) << "the apply reported " << failed << " failed rows on a lost session";
        try {
            std::rethrow_exception(failure);
        } catch (const DbError& e) {
            // The server's farewell or libpq's own report of the closed link.
            EXPECT_TRUE(e.sqlState() == QStringLiteral("57P01") || e.sqlState() == QStringLiteral("08006"))
                << e.sqlState().toStdString() << " " << e.message().toStdString();
        }
        EXPECT_EQ(conn.transactionDepth(), 0);
        // The terminated link leaves the connection closed and outside any transaction, so the
        // test must reopen it.
        EXPECT_FALSE(conn.isOpen());
        EXPECT_EQ(changeLog(), before) << "nothing is marked saved";
        EXPECT_EQ(table(), kTableAtStart);
        EXPECT_EQ(heldByDataSet(), table());

        conn.open();
        // Once reopened, all three pending rows are written in one apply with no failures.
        EXPECT_EQ(ds.applyUpdates(0), 0);
        EXPECT_EQ(table(), QStringLiteral("1:ANA:7 2:BIA:8 3:CAIO:9 4:DUDA:4"));
        EXPECT_EQ(heldByDataSet(), table());
    }
}

} // namespace
