// Transactions keep only what the server keeps: a commit after a caught error
// is refused, a savepoint lets a caller catch an error and go on, hooks hear
// how their level ended, and a lost session ends every level at once.

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Result.h"
#include "testsupport/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using db::DbError;
using db::Transaction;

namespace {

// Each test gets a fresh tx_nota table created through the admin side of the test database, with
// DML granted to the agent roles, and conn opened on its parameters; conn is the connection the
// tests exercise.
class Transactions : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
        tdb->adminExec(QStringLiteral("CREATE TABLE public.tx_nota (id integer PRIMARY KEY, texto varchar(10) NOT NULL)"));
        tdb->grantToAgents(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), QStringLiteral("public.tx_nota"));
        conn.setParams(tdb->params());
        conn.open();
    }
    // The table's ids, read behind the connection's back.
    QString ids() const
    {
        // Reads through the admin connection, so it sees only what conn has committed. coalesce
        // turns the empty table's NULL into an empty string, so no rows reads as QString(), and
        // rows 1 and 2 read as "1,2".
        return tdb->adminScalar(QStringLiteral("SELECT coalesce(string_agg(id::text, ',' ORDER BY id), '') FROM public.tx_nota"));
    }
    void insert(int id)
    {
        db::Query q(conn, QStringLiteral("INSERT INTO public.tx_nota (id, texto) VALUES (:id, 'ok')"));
        q.setParam(QStringLiteral("id"), id);
        q.exec();
    }
    // Division by zero is a server error, surfacing as DbError; inside a transaction without a
    // savepoint, it leaves the server transaction aborted.
    void failingStatement() { conn.exec(QStringLiteral("SELECT 1 / 0")); }
    std::function<void(bool)> hook(const char* name)
    {
        // Each hook appends "name:commit" or "name:rollback", so the order of heard is the order
        // in which the connection fired the hooks.
        return [this, name](bool committed) { heard.push_back(std::string(name) + (committed ? ":commit" : ":rollback")); };
    }

    std::unique_ptr<testsupport::TestDatabase> tdb;
    db::Connection conn;
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

TEST_F(Transactions, ACommitAfterACaughtErrorIsRefusedAndKeepsNothing)
{
    {
        Transaction t(conn);
        insert(1);
        EXPECT_THROW(failingStatement(), DbError); // caught by the caller, no savepoint
        try {
            // With the server transaction aborted, commit must throw instead of reporting success;
            // 25P02 is PostgreSQL's state for a failed transaction.
            t.commit();
            FAIL() << "commit reported success for a transaction the server rolled back";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("25P02"));
        }
        // The refused commit still ends the level, so leaving the block has nothing left to roll
        // back.
        EXPECT_EQ(conn.transactionDepth(), 0);
    }
    EXPECT_EQ(ids(), QString());
    insert(2);
    EXPECT_EQ(ids(), QStringLiteral("2")) << "the connection is usable again";
}

TEST_F(Transactions, AnErrorCaughtUnderASavepointLeavesTheTransactionUsable)
{
    struct Case {
        const char* how;
        std::function<void()> failAndCatch;
    };
    const Case cases[] = {
        {"nested transaction left without commit",
         [&] {
             // The throw unwinds through sp before its commit, so the destructor rolls the
             // savepoint back and the outer transaction carries on.
             try {
                 Transaction sp(conn);
                 failingStatement();
                 sp.commit();
             } catch (const DbError&) {
             }
         }},
        {"nested transaction committed after its statement failed",
         [&] {
             Transaction sp(conn);
             EXPECT_THROW(failingStatement(), DbError);
             try {
                 sp.commit();
                 ADD_FAILURE() << "a savepoint whose statement failed was released";
             } catch (const DbError& e) {
                 EXPECT_EQ(e.sqlState(), QStringLiteral("25P02"));
             }
             // Depth 1 is the outer t alone: the refused release still closed sp's level.
             EXPECT_EQ(conn.transactionDepth(), 1);
         }},
        {"underSavepoint",
         [&] { EXPECT_THROW(db::underSavepoint(conn, [&] { failingStatement(); }), DbError); }},
    };
    // Each case inserts id-1 and id, so the first case writes 1 and 2 and the second 3 and 4; the
    // admin DELETE clears the previous pair.
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        tdb->adminExec(QStringLiteral("DELETE FROM public.tx_nota"));
        Transaction t(conn);
        insert(++id);
        c.failAndCatch();
        insert(++id);
        t.commit();
        EXPECT_EQ(ids(), QStringLiteral("%1,%2").arg(id - 1).arg(id));
        EXPECT_EQ(conn.transactionDepth(), 0);
    }
    EXPECT_EQ(db::underSavepoint(conn, [] { return 42; }), 42) << "outside a transaction it simply runs";
}

TEST_F(Transactions, HooksHearHowTheirLevelEnded)
{
    {
        Transaction outer(conn);
        conn.onSettled(hook("outer"));
        {
            Transaction a(conn);
            conn.onSettled(hook("a"));
            a.rollback();
        }
        EXPECT_EQ(heard, Heard{"a:rollback"});
        {
            Transaction b(conn);
            conn.onSettled(hook("b1"));
            conn.onSettled(hook("b2"));
            b.commit();
        }
        EXPECT_EQ(heard, Heard{"a:rollback"}) << "a released savepoint is kept only if the outermost commits";
        outer.commit();
    }
    // At the outermost commit, the outer level's own hook fires first, then the hooks carried up
    // from the released b, in the order they were registered.
    EXPECT_EQ(heard, (Heard{"a:rollback", "outer:commit", "b1:commit", "b2:commit"}));

    heard.clear();
    {
        Transaction t(conn);
        conn.onSettled(hook("x"));
        conn.onSettled(hook("y"));
        EXPECT_THROW(failingStatement(), DbError);
        EXPECT_THROW(t.commit(), DbError);
    }
    EXPECT_EQ(heard, (Heard{"y:rollback", "x:rollback"})) << "a refused commit is a rollback, newest first";

    heard.clear();
    {
        // t ends uncommitted, so its destructor rolls back and fires left; the hook registered
        // afterwards, with no level open, fires at once as a commit.
        Transaction t(conn);
        conn.onSettled(hook("left"));
    }
    conn.onSettled(hook("auto"));
    EXPECT_EQ(heard, (Heard{"left:rollback", "auto:commit"}));
}

TEST_F(Transactions, ATerminatedBackendEndsEveryLevelAtOnce)
{
    // The pid is read before any transaction so that the admin side can terminate exactly this
    // session.
    const QString pid = conn.exec(QStringLiteral("SELECT pg_backend_pid()"))->value(0, 0).toString();
    {
        Transaction outer(conn);
        insert(1);
        conn.onSettled(hook("outer"));
        Transaction inner(conn);
        conn.onSettled(hook("inner"));
        insert(2);
        // The second argument makes pg_terminate_backend wait up to 30000 ms for the session to
        // end, so the next statement finds it gone.
        tdb->adminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 30000)").arg(pid));
        // conn learns of the loss only on its next statement; it then drops every level together,
        // firing inner's hook before outer's.
        EXPECT_THROW(insert(3), DbError);
        EXPECT_EQ(conn.transactionDepth(), 0) << "the server rolled everything back";
        EXPECT_FALSE(conn.isOpen());
        EXPECT_EQ(heard, (Heard{"inner:rollback", "outer:rollback"}));
        try {
            inner.commit();
            ADD_FAILURE() << "a commit on a lost session reported success";
        } catch (const DbError& e) {
            // 08006 is the connection-failure state; inner's level no longer exists on the lost
            // session.
            EXPECT_EQ(e.sqlState(), QStringLiteral("08006"));
        }
        EXPECT_THROW(insert(4), DbError);
    } // the outer level leaves quietly: there is nothing left to roll back
    EXPECT_EQ(conn.transactionDepth(), 0);
    EXPECT_EQ(ids(), QString());

    // After a lost session, the connection stays closed until it is reopened.
    conn.open();
    {
        Transaction again(conn);
        insert(5);
        again.commit();
    }
    EXPECT_EQ(ids(), QStringLiteral("5"));
    EXPECT_EQ(conn.transactionDepth(), 0);
}

} // namespace
