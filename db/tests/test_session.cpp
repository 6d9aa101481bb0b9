/*
 * Tests the module's connection set-up and its shared session routines against a test database.
 * Each test builds a fresh database with a small t_busca table and a sequence, then opens one
 * connection through open(), which installs the same after-connect hook the module uses before
 * opening. The tests cover the session's role user and default company, and how bad passwords,
 * servers and role-password files reach the caller as DbError. They also cover BuscaValor's
 * null-versus-empty results, the trimming and error text of ProximoSequencial, the per-session
 * clausula_in list, the server clock offset and nested transactions.
 */
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "testsupport/TestDatabase.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

using namespace db;

namespace {

class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
        // The sequence starts at 41, so the draws below are 41, 42 and then 43 inside the
        // transaction. Row 2 has a NULL name and rows 2 and 3 share 'Natal', which the BuscaValor
        // test relies on.
        tdb->adminExec(QStringLiteral(
            "CREATE TABLE velno.t_busca (codigo numeric(10), nome varchar(30), cidade varchar(30));"
            "INSERT INTO velno.t_busca VALUES (1, 'Ana', 'Recife'), (2, NULL, 'Natal'), (3, 'Bia', 'Natal');"
            "GRANT SELECT ON velno.t_busca TO velno_user;"
            "CREATE SEQUENCE velno_crm.sq_teste START 41; GRANT USAGE ON velno_crm.sq_teste TO velno_user;"));
        conn = open(tdb->params());
    }
    // Every connection in the tests except the role-password one comes through here, so the
    // after-connect hook has already run when a test uses it. A failure surfaces as DbError thrown
    // from open().
    std::unique_ptr<Connection> open(const ConnectionParams& p)
    {
        auto c = std::make_unique<Connection>();
        c->setParams(p);
        c->setAfterConnect(&TGlobal_Library::DBXConnectionAfterConnect);
        c->open();
        return c;
    }
    std::unique_ptr<testsupport::TestDatabase> tdb;
    std::unique_ptr<Connection> conn;
};

TEST_F(Session, SetUpGivesRoleUserAndDefaultCompany)
{
    // The session user must be the first agent login the test database reports, and with no
    // company given the session starts in company 1.
    EXPECT_EQ(UsuarioBanco(*conn), tdb->agents().value(0));
    EXPECT_EQ(EmpresaAtual(*conn), 1);
    // Without the role the agent's login reads nothing of the ERP.
    Query(*conn, QStringLiteral("SELECT count(*) FROM velno.t_busca")).exec();

    // Each pair is a DEFAULT COMPANY text and the company the session must end up in. Empty text
    // and non-numeric 'abc' both give company 0, while '2' gives 2.
    for (const auto& [text, company] : {std::pair{QString(), 0}, {QStringLiteral("abc"), 0}, {QStringLiteral("2"), 2}}) {
        ConnectionParams p = tdb->params();
        p.extra[QStringLiteral("DEFAULT COMPANY")] = text;
        EXPECT_EQ(EmpresaAtual(*open(p)), company) << text.toStdString();
    }
}

TEST_F(Session, WrongPasswordOrServerReachesTheCallerWithTheServersMessage)
{
    ConnectionParams p = tdb->params();
    // The server's own authentication message must reach DbError::message, so the caller can show
    // it as the server wrote it.
    p.password = QStringLiteral("errada");
    try {
        open(p);
        FAIL() << "connected with a wrong password";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("password authentication failed"))) << e.message().toStdString();
    }
    p = tdb->params();
    // A host starting with '/' names a socket directory for the PostgreSQL client; this one does
    // not exist, so only the exception type is checked.
    p.server = QStringLiteral("host=/nao/existe dbname=velno");
    EXPECT_THROW(open(p), DbError);
}

TEST_F(Session, WrongRolePasswordFailsTheOpenAndLeavesItClosed)
{
    // The after-connect step reads the role password from the file named by
    // VELNO_ROLE_PASSWORD_FILE. A wrong password written here makes that step fail after the login
    // itself succeeded.
    QTemporaryFile f;
    ASSERT_TRUE(f.open());
    f.write("ERRADA\n");
    f.flush();
    // The old value is saved and put back at the end, so later tests read the real role password
    // file again.
    const QByteArray saved = qgetenv("VELNO_ROLE_PASSWORD_FILE");
    qputenv("VELNO_ROLE_PASSWORD_FILE", f.fileName().toUtf8());
    Connection c;
    c.setParams(tdb->params());
    c.setAfterConnect(&TGlobal_Library::DBXConnectionAfterConnect);
    EXPECT_THROW(c.open(), DbError);
    // A failure in the after-connect step must not leave the connection marked open.
    EXPECT_FALSE(c.isOpen());
    qputenv("VELNO_ROLE_PASSWORD_FILE", saved);
}

TEST_F(Session, BuscaValorNullForNoRowEmptyForNullValueAndConditionInParentheses)
{
    // A missing row gives a null QVariant, while a row whose value is NULL gives a non-null empty
    // one, so callers can tell the two cases apart.
    EXPECT_EQ(BuscaValor(*conn, "velno.t_busca", "nome", "codigo", {}, 1).toString(), QStringLiteral("Ana"));
    EXPECT_TRUE(BuscaValor(*conn, "velno.t_busca", "nome", "codigo", {}, 9).isNull());
    const QVariant empty = BuscaValor(*conn, "velno.t_busca", "nome", "codigo", {}, 2);
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.toString(), QString());
    // "a OR b" must stay grouped: codigo = 1 AND (cidade = 'Natal' OR cidade = 'X') finds nothing.
    EXPECT_TRUE(BuscaValor(*conn, "velno.t_busca", "nome", "codigo", "cidade = 'Natal' OR cidade = 'X'", 1).isNull());
    // The key may be passed as text: '3' still finds row 3, which also satisfies the extra
    // condition.
    EXPECT_EQ(BuscaValor(*conn, "velno.t_busca", "nome", "codigo", "cidade = 'Natal'", QStringLiteral("3")).toString(),
              QStringLiteral("Bia"));
    // A table name carrying a second statement must end in DbError rather than run.
    EXPECT_THROW(BuscaValor(*conn, "velno.t_busca; drop table x", "nome", "codigo", {}, 1), DbError);
}

TEST_F(Session, ProximoSequencialTrimsAndNamesTheMissingSequence)
{
    // Blanks are trimmed and letter case does not matter, so both calls draw from the same
    // sequence, giving 41 and then 42.
    EXPECT_EQ(ProximoSequencial(*conn, QStringLiteral("  velno_crm.sq_teste ")), 41.0);
    EXPECT_EQ(ProximoSequencial(*conn, QStringLiteral("VELNO_CRM.SQ_TESTE")), 42.0);
    // A missing sequence and a name carrying SQL both produce the same message, naming the trimmed
    // text as given.
    for (const QString name : {QStringLiteral(" velno_crm.sq_nada "), QStringLiteral("x'); drop table y; --")}) {
        try {
            ProximoSequencial(*conn, name);
            FAIL();
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Sequence %1 não existe!").arg(name.trimmed()));
        }
    }
    // Inside a transaction the failure does not doom the work already done.
    Transaction t(*conn);
    // The failed lookup must not abort the open transaction: the next draw still returns 43 and
    // the commit still succeeds.
    EXPECT_THROW(ProximoSequencial(*conn, QStringLiteral("velno_crm.sq_nada")), DbError);
    EXPECT_EQ(ProximoSequencial(*conn, QStringLiteral("velno_crm.sq_teste")), 43.0);
    t.commit();
}

TEST_F(Session, ClausulaInColumnByTypeRefusalAndPrivacyPerSession)
{
    // Each case pairs a value with the clausula_in column it should land in, or with nullptr for a
    // type that InsereClausulaIn refuses.
    struct Case { QVariant v; const char* column; };
    const QList<Case> cases{
        {QVariant(int(7)), "NUMERO"},       {QVariant(short(7)), "NUMERO"},
        {QVariant(7.5), "NUMERO"},          {QVariant::fromValue(Decimal(125, 2)), "NUMERO"},
        {QVariant(QDateTime(QDate(2026, 12, 16), QTime(10, 0))), "DATA"},
        {QVariant(QStringLiteral("x")), "CARACTER"},
        {QVariant(true), nullptr},          {QVariant(qlonglong(7)), nullptr},
        {QVariant(uint(7)), nullptr},       {QVariant(), nullptr},
    };
    // Key 19 is cleared first, so the counts below see only this test's rows.
    LimpaClausulaIn(*conn, 19);
    for (const Case& k : cases) {
        // For refused types the statement count must not move, proving the type check comes before
        // anything is sent to the server.
        const quint64 before = conn->statementCount();
        if (k.column) {
            InsereClausulaIn(*conn, 19, k.v);
        } else {
            try {
                InsereClausulaIn(*conn, 19, k.v);
                ADD_FAILURE() << "accepted " << k.v.typeName();
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!"));
            }
            EXPECT_EQ(conn->statementCount(), before) << "a statement ran before the refusal";
        }
    }
    // The accepted values are int, short, double and Decimal as numbers, one date and one string,
    // so the counts are 4, 1 and 1.
    Query q(*conn, QStringLiteral("SELECT count(numero), count(data), count(caracter) FROM velno.clausula_in WHERE chave = 19"));
    q.open();
    EXPECT_EQ(q.value(0, 0).toInt(), 4);
    EXPECT_EQ(q.value(0, 1).toInt(), 1);
    EXPECT_EQ(q.value(0, 2).toInt(), 1);

    // A second session of the same login sees none of key 19's rows, and its delete leaves them in
    // place, so the list is kept per session.
    auto other = open(tdb->params());
    Query o(*other, QStringLiteral("SELECT count(*) FROM velno.clausula_in WHERE chave = 19"));
    o.open();
    EXPECT_EQ(o.value(0, 0).toInt(), 0) << "another session sees this session's list";
    LimpaClausulaIn(*other, 19);
    q.open();
    EXPECT_EQ(q.value(0, 0).toInt(), 4) << "another session's delete reached this session's list";
}

TEST_F(Session, ServerClockFollowsTheOffsetSetting)
{
    // The offset is set on the database, so only a connection opened after the ALTER picks it up.
    // It must then read 3 h 1 s (10801 s) ahead, with 5 s of slack for the time between the two
    // calls.
    const QDateTime base = DataHoraServidor(*conn);
    tdb->adminExec(QStringLiteral("ALTER DATABASE %1 SET velno.clock_offset = '3 hours 1 second'").arg(tdb->name()));
    const QDateTime shifted = DataHoraServidor(*open(tdb->params()));
    EXPECT_NEAR(base.secsTo(shifted), 3 * 3600 + 1, 5);
}

TEST_F(Session, EntidadeAtivaAndNestedTransactions)
{
    tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.entidade (id_entidade, ativa, tipo_entidade, nome) VALUES (900001, 1, 'J', 'Ativa'), (900002, 0, 'F', 'Inativa')"));
    EXPECT_EQ(EntidadeAtiva(*conn, 900001), 1);
    EXPECT_EQ(EntidadeAtiva(*conn, 900002), 0);
    // An unknown id gives 0, the same as an inactive entity.
    EXPECT_EQ(EntidadeAtiva(*conn, 123456789), 0);

    {
        // The inner Transaction is never committed, so leaving its scope undoes only the insert of
        // 11. The outer commit keeps 10, which leaves one row for key 1 and the depth back at 0.
        Transaction outer(*conn);
        LimpaClausulaIn(*conn, 1);
        InsereClausulaIn(*conn, 1, 10);
        {
            Transaction inner(*conn);
            InsereClausulaIn(*conn, 1, 11);
            // inner rolls back at scope end
        }
        outer.commit();
    }
    Query q(*conn, QStringLiteral("SELECT count(*) FROM velno.clausula_in WHERE chave = 1"));
    q.open();
    EXPECT_EQ(q.value(0, 0).toInt(), 1);
    EXPECT_EQ(conn->transactionDepth(), 0);
}

} // namespace
