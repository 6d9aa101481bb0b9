// A lost session is found on the next statement and replaced with the full
// set-up; a statement is sent again only when it never reached the server
// or only reads; a transaction cut in the middle is reported as not done,
// and nothing of it slips through in auto-commit afterwards.

#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/Result.h"
#include "db/SharedRoutines.h"
#include "testsupport/TestDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using db::Connection;
using db::DbError;
using db::Transaction;

namespace {

// The texts an agent may see after a loss: the module's own, never libpq's.
void expectClearMessage(const DbError& e)
{
    // The message must begin with the module's own wording and contain none of the listed server
    // fragments.
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("A conexão com o banco de dados"))) << e.message().toStdString();
    for (const char* raw : {"terminating", "server closed", "administrator", "FATAL"})
        EXPECT_FALSE(e.message().contains(QLatin1String(raw))) << e.message().toStdString();
}

// The connection uses the after-connect routine and setReconexaoAutomatica, so a replacement
// session gets the same set-up as the first.
class Reconexao : public ::testing::Test {
public:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
        tdb->adminExec(QStringLiteral("CREATE TABLE public.rx_nota (id integer PRIMARY KEY)"));
        tdb->grantToAgents(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), QStringLiteral("public.rx_nota"));
        conn.setParams(tdb->params());
        conn.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
        conn.setReconexaoAutomatica(true);
        conn.open();
        // Registered after open, so the first connect is not counted; ouvidas rises once for each
        // call of this callback.
        conn.onReconectado([this](Connection&) { ++ouvidas; });
    }
    QString ids() const
    {
        // coalesce turns an empty table into an empty string; otherwise the ids are joined in
        // order, such as "1,5".
        return tdb->adminScalar(QStringLiteral("SELECT coalesce(string_agg(id::text, ',' ORDER BY id), '') FROM public.rx_nota"));
    }
    void insert(int id)
    {
        db::Query q(conn, QStringLiteral("INSERT INTO public.rx_nota (id) VALUES (:id)"));
        q.setParam(QStringLiteral("id"), id);
        q.exec();
    }
    // The backend pid identifies the current session, so a different pid afterwards proves a new
    // session.
    QString pid() { return conn.exec(QStringLiteral("SELECT pg_backend_pid()"))->value(0, 0).toString(); }
    // Ends the module's session from a second session and waits until it is gone.
    void terminate(const QString& p) { tdb->adminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 30000)").arg(p)); }
    // Ends the session while it runs a statement that contains `marca`.
    std::thread terminateWhileRunning(const QString& p, const char* marca)
    {
        // Polls up to 200 times, 20 ms apart (about 4 s), for this session to be active on a
        // statement containing the marker, then ends it. If the statement is never seen, the
        // thread ends without terminating anything.
        return std::thread([this, p, m = QString::fromLatin1(marca)] {
            for (int i = 0; i < 200; ++i) {
                if (tdb->adminScalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND state = 'active'"
                                                    " AND query LIKE '%%2%'")
                                         .arg(p, m))
                    == QStringLiteral("1")) {
                    terminate(p);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }

    std::unique_ptr<testsupport::TestDatabase> tdb;
    Connection conn;
    int ouvidas = 0;
};

TEST_F(Reconexao, ASessionEndedWhileIdleIsReplacedWithTheWholeSetUpBeforeTheNextStatement)
{
    struct Case {
        const char* what;
        std::function<void(Reconexao&)> statement;
        const char* idsAfter;
    };
    // The cases cover a read, an auto-commit write and a transaction begun after the loss; each
    // must run once on the new session.
    const Case cases[] = {
        {"a read", [](Reconexao& t) { EXPECT_EQ(db::EmpresaAtual(t.conn), 2); }, ""},
        {"an auto-commit write", [](Reconexao& t) { t.insert(1); }, "1"},
        {"a transaction opened after the loss",
         [](Reconexao& t) {
             Transaction tx(t.conn);
             t.insert(2);
             tx.commit();
         },
         "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tdb->adminExec(QStringLiteral("DELETE FROM public.rx_nota"));
        // Setting company 2 before the loss lets the checks below show that the value set last is
        // the one the new session carries.
        db::defineEmpresa(conn, 2);
        const QString antes = pid();
        const int ouvidasAntes = ouvidas;
        terminate(antes);
        c.statement(*this);
        // An exact list shows the statement ran exactly once.
        EXPECT_EQ(ids(), QString::fromLatin1(c.idsAfter)) << "sent once, on the new session";
        EXPECT_NE(pid(), antes);
        EXPECT_EQ(ouvidas, ouvidasAntes + 1);
        // Role, login and company as after the first connect; the company is
        // the one set last, not the connection's default.
        EXPECT_EQ(conn.exec(QStringLiteral("SELECT current_user"))->value(0, 0).toString(), QStringLiteral("velno_user"));
        EXPECT_EQ(db::UsuarioBanco(conn), tdb->agents().value(0));
        EXPECT_EQ(db::EmpresaAtual(conn), 2);
    }
}

TEST_F(Reconexao, ATransactionCutInTheMiddleIsNotDoneAndNothingOfItSlipsThroughAfterwards)
{
    insert(1);
    const QString antes = pid();
    {
        Transaction tx(conn);
        insert(2);
        // The session ends with row 2 uncommitted, so row 2 is lost along with it.
        terminate(antes);
        try {
            insert(3);
            FAIL() << "a statement of a lost transaction went through";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("08006"));
            EXPECT_TRUE(e.message().contains(QStringLiteral("nada dela foi gravado"))) << e.message().toStdString();
            expectClearMessage(e);
        }
        // A caller that catches and goes on gets nothing written in
        // auto-commit: the rest of the unit is refused until it ends.
        EXPECT_THROW(insert(4), DbError);
        // A new Transaction is refused while the lost one is still open, so work cannot be
        // restarted inside it.
        EXPECT_THROW(Transaction{conn}, DbError);
        EXPECT_THROW(tx.commit(), DbError);
    }
    EXPECT_EQ(ids(), QStringLiteral("1"));
    EXPECT_EQ(ouvidas, 0) << "no reconnection while the lost unit was still open";
    // The first statement after the lost unit ends triggers the one reconnection.
    insert(5);
    EXPECT_EQ(ids(), QStringLiteral("1,5"));
    EXPECT_EQ(ouvidas, 1);
}

TEST_F(Reconexao, LostOnItsWayAReadIsSentAgainAndAWriteIsReportedAsUncertain)
{
    {
        SCOPED_TRACE("read");
        // A read cut off mid-run is sent again on a new session, and its result comes back as if
        // nothing happened.
        std::thread t = terminateWhileRunning(pid(), "pg_sleep(1.5)");
        const auto r = conn.exec(QStringLiteral("SELECT 42 FROM pg_sleep(1.5)"));
        t.join();
        EXPECT_EQ(r->value(0, 0).toInt(), 42);
        EXPECT_EQ(ouvidas, 1);
    }
    {
        SCOPED_TRACE("write");
        std::thread t = terminateWhileRunning(pid(), "pg_sleep(1.6)");
        try {
            // A write cut off mid-run is not sent again, because the code cannot tell whether the
            // server applied it.
            conn.exec(QStringLiteral("INSERT INTO public.rx_nota (id) SELECT 9 FROM pg_sleep(1.6)"));
            ADD_FAILURE() << "a write lost on its way was reported as done";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("08007"));
            expectClearMessage(e);
        }
        t.join();
        EXPECT_EQ(ids(), QString()) << "the server never committed it, and it was not sent again";
    }
    insert(3);
    EXPECT_EQ(ids(), QStringLiteral("3"));
    // Two reconnections: one for the repeated read, one before insert(3), since the write's loss
    // left no session.
    EXPECT_EQ(ouvidas, 2);
}

TEST_F(Reconexao, ACommitCutOffIsNeverReportedAsDone)
{
    // A deferred check that takes its time at COMMIT, so the session can be
    // ended while the commit runs.
    tdb->adminExec(QStringLiteral(
        "CREATE FUNCTION public.rx_lento() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN PERFORM pg_sleep(1.5); RETURN NULL; END $$;"
        "CREATE CONSTRAINT TRIGGER rx_lento AFTER INSERT ON public.rx_nota DEFERRABLE INITIALLY DEFERRED"
        " FOR EACH ROW EXECUTE FUNCTION public.rx_lento()"));
    // The deferred trigger sleeps 1.5 s inside COMMIT, which gives the thread time to end the
    // session while the commit is running.
    std::thread t = terminateWhileRunning(pid(), "COMMIT");
    try {
        Transaction tx(conn);
        insert(1);
        tx.commit();
        ADD_FAILURE() << "a commit cut off was reported as done";
    } catch (const DbError& e) {
        expectClearMessage(e);
    }
    t.join();
    // The commit was cut off, so neither the row nor a claim of success survives.
    EXPECT_EQ(ids(), QString());
    insert(2);
    EXPECT_EQ(ids(), QStringLiteral("2"));
}

TEST_F(Reconexao, AServerThatCannotBeReachedIsSaidSoAndTheNextStatementTriesAgain)
{
    // The working params are kept so that a later statement can reach the server again.
    const db::ConnectionParams bons = conn.params();
    terminate(pid());
    conn.params().server = QStringLiteral("host=/nonexistent-velno-socket dbname=nada");
    try {
        insert(1);
        FAIL() << "a statement ran without a server";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("08001"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("não pôde ser restabelecida"))) << e.message().toStdString();
        expectClearMessage(e);
    }
    // After the failed attempt, the next statement tries to reconnect again; ouvidas ends at 1, so
    // the failed attempt did not count as a reconnection.
    conn.setParams(bons);
    insert(1);
    EXPECT_EQ(ids(), QStringLiteral("1"));
    EXPECT_EQ(ouvidas, 1);
}

// Only the first three texts count as repeatable. A quoted literal, a comment, a dollar quote, a
// second statement, a schema-qualified routine call, nextval, INTO, FOR UPDATE, a data-changing
// WITH or any statement other than a read makes a text not repeatable.
TEST(ReconexaoLeitura, OnlyAPlainReadMayBeSentTwice)
{
    struct Case {
        const char* sql;
        bool repetivel;
    } const cases[] = {
        {"SELECT A.X FROM T A WHERE A.Y = $1", true},
        {"  with q as (select 1) select * from q", true},
        {"SELECT NVL(SUM(T.VALOR_TOTAL), 0) FROM VELNO_CRM.TEMP_ITEM_PEDIDO T", true},
        {"SELECT PKG_PEDIDO.VALIDAR_PEDIDO($1)", false},          // a package routine may write
        {"SELECT velno . sysdate ()", false},
        {"WITH X AS (DELETE FROM T RETURNING 1) SELECT * FROM X", false},
        {"SELECT * FROM T FOR UPDATE", false},
        {"SELECT nextval('s')", false},
        {"SELECT 1 INTO t2", false},
        {"INSERT INTO T VALUES (1)", false},
        {"CALL P()", false},
        {"SELECT 1; DELETE FROM T", false},
        {"SELECT 1 -- \n", false},
        {"SELECT 'x'", false},
        {"SELECT $q$x$q$", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Connection::leituraRepetivel(QByteArray(c.sql)), c.repetivel) << c.sql;
}

} // namespace
