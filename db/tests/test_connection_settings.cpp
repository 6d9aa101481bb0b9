// A silent network never freezes the window: every connection gets a connect
// time-out, keepalives and server-side statement and idle-in-transaction
// time-outs from the installation's settings (sound defaults otherwise), TCP
// links are verified, and the host's own connection text wins.

#include "db/Connection.h"
#include "db/GlobalLibrary.h"
#include "db/Result.h"
#include "testsupport/TestDatabase.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

using db::ConnectionParams;
using db::ConnectionSettings;
using db::DbError;

namespace {

// Sets (or removes) an environment variable for one scope.
class EnvGuard {
public:
    // Remembering only a value that was set lets the destructor tell an unset variable from an
    // empty one. A null value unsets the variable for the scope.
    EnvGuard(const char* name, const char* value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // The variable is restored to its earlier value, or removed if it was not set before the
    // guard.
    ~EnvGuard()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard, as the string literals used
    // here do.
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// The keywords are collected into a map for lookup. Because a map would silently keep one of two
// duplicates, each key is first checked so a keyword given twice fails the test.
QMap<QByteArray, QByteArray> keywords(const QString& server, const ConnectionSettings& s = {}, const QString& user = {})
{
    ConnectionParams p;
    p.server = server;
    p.user = user;
    QMap<QByteArray, QByteArray> out;
    for (const auto& [k, v] : db::connectKeywords(p, s)) {
        EXPECT_FALSE(out.contains(k)) << k.constData() << " given twice";
        out.insert(k, v);
    }
    return out;
}

// These are the options text built from the default 60-second statement and idle-in-transaction
// time-outs.
const QByteArray kOurOptions = "-c statement_timeout=60s -c idle_in_transaction_session_timeout=60s";

TEST(ConnectionKeywords, EveryConnectionGetsTimeOutsAndKeepalives)
{
    // PGHOST is unset so the host the test names is the only one in play.
    EnvGuard noHost("PGHOST", nullptr);
    const auto k = keywords(QStringLiteral("host=/run/velno dbname=velno"));
    EXPECT_EQ(k.value("connect_timeout"), "10");
    EXPECT_EQ(k.value("keepalives"), "1");
    EXPECT_EQ(k.value("keepalives_idle"), "30");
    EXPECT_EQ(k.value("keepalives_interval"), "10");
    EXPECT_EQ(k.value("keepalives_count"), "3");
    EXPECT_EQ(k.value("tcp_user_timeout"), "60000");
    EXPECT_EQ(k.value("options"), kOurOptions);
    EXPECT_EQ(k.value("dbname"), "velno");
    EXPECT_EQ(k.value("host"), "/run/velno");
    EXPECT_EQ(k.value("client_encoding"), "UTF8");
    EXPECT_FALSE(k.contains("sslmode")) << "a unix socket needs no TLS";

    ConnectionSettings s;
    s.connectTimeoutSeconds = 0; // libpq's "wait for ever" is only ever an explicit choice
    s.statementTimeoutSeconds = 5;
    s.idleInTransactionTimeoutSeconds = 0;
    const auto off = keywords(QStringLiteral("velno"), s);
    // A zero connect time-out omits the keyword, while a zero idle time-out is still sent as 0s.
    EXPECT_FALSE(off.contains("connect_timeout"));
    EXPECT_EQ(off.value("options"), "-c statement_timeout=5s -c idle_in_transaction_session_timeout=0s");
    EXPECT_EQ(off.value("dbname"), "velno");
}

TEST(ConnectionKeywords, TcpLinksAreVerifiedUnlessTheHostOrTheInstallationSaysOtherwise)
{
    // An empty sslmode means the keyword must be absent. value() on a missing key returns an empty
    // array, so it compares equal to "".
    struct Case {
        const char* server;
        const char* pghost;       // environment when the text names no host
        const char* installation; // sslMode setting, nullptr = default
        const char* sslmode;      // expected, "" = not given (unix socket)
    };
    // Any TCP host gives verify-full: a name, an address, hostaddr, a URI, or one TCP entry in a
    // list. Socket paths, the @ form and a bare database name give none unless PGHOST names a TCP
    // host. The installation's mode applies unless the text sets its own sslmode.
    const Case cases[] = {
        {"host=db.velno.local dbname=velno", nullptr, nullptr, "verify-full"},
        {"host=10.0.0.5 port=5432 dbname=velno", nullptr, nullptr, "verify-full"},
        {"hostaddr=10.0.0.5 dbname=velno", nullptr, nullptr, "verify-full"},
        {"postgresql://db.velno.local/velno", nullptr, nullptr, "verify-full"},
        {"host=/run/postgresql,db.velno.local dbname=velno", nullptr, nullptr, "verify-full"},
        {"host=/run/postgresql dbname=velno", nullptr, nullptr, ""},
        {"host=@velno dbname=velno", nullptr, nullptr, ""},
        {"velno", nullptr, nullptr, ""},
        {"velno", "db.velno.local", nullptr, "verify-full"},
        {"dbname=velno", "/tmp", nullptr, ""},
        {"host=db.velno.local dbname=velno", nullptr, "require", "require"},
        {"host=db.velno.local dbname=velno sslmode=disable", nullptr, nullptr, "disable"},
        {"host=db.velno.local dbname=velno sslmode=verify-ca", nullptr, "require", "verify-ca"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " PGHOST=" + (c.pghost ? c.pghost : "-"));
        EnvGuard host("PGHOST", c.pghost);
        // PGHOSTADDR is cleared so only PGHOST can supply a host from the environment.
        EnvGuard addr("PGHOSTADDR", nullptr);
        ConnectionSettings s;
        if (c.installation)
            s.sslMode = QString::fromLatin1(c.installation);
        // The root certificate is configured in every case, but it is expected only alongside an
        // sslmode.
        s.sslRootCert = QStringLiteral("/etc/velno/root.crt");
        const auto k = keywords(QString::fromLatin1(c.server), s);
        EXPECT_EQ(k.value("sslmode"), QByteArray(c.sslmode));
        EXPECT_EQ(k.value("sslrootcert"), QByteArray(*c.sslmode ? "/etc/velno/root.crt" : ""));
        ConnectionParams p;
        p.server = QString::fromLatin1(c.server);
        // usesTcp must agree with whether an sslmode was emitted.
        EXPECT_EQ(db::usesTcp(p), *c.sslmode != '\0');
    }
}

// The host's own time-outs replace the defaults, and a value it leaves unset keeps its default.
// Its options are appended after ours, so its -c wins on the server. application_name is always
// overridden. The params' user takes precedence over the text's, and the text's user is used when
// the params name none.
TEST(ConnectionKeywords, TheHostsOwnParametersWin)
{
    const auto k = keywords(QStringLiteral("host=/run/velno dbname=velno connect_timeout=3 keepalives_idle=5"
                                           " user=host_user application_name=other options='-c statement_timeout=5s'"),
                            {}, QStringLiteral("agente"));
    EXPECT_EQ(k.value("connect_timeout"), "3");
    EXPECT_EQ(k.value("keepalives_idle"), "5");
    EXPECT_EQ(k.value("keepalives_interval"), "10");
    EXPECT_EQ(k.value("options"), kOurOptions + " -c statement_timeout=5s") << "the server takes the last -c";
    EXPECT_EQ(k.value("user"), "agente") << "the host's user parameter names the login";
    EXPECT_EQ(k.value("application_name"), "velno-telemarketing");
    EXPECT_EQ(keywords(QStringLiteral("host=/run/velno user=host_user")).value("user"), "host_user");

    // A malformed connection text is refused with 08001, and the error message must not echo the
    // quoted value.
    try {
        keywords(QStringLiteral("host=/run/velno password='s3gredo"));
        FAIL() << "an unterminated quote was accepted";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("s3gredo"))) << e.message().toStdString();
        EXPECT_EQ(e.sqlState(), QStringLiteral("08001"));
    }
}

// The settings file of this run lives in a folder of its own (TestMain).
class InstallationSettings : public ::testing::Test {
protected:
    // The whole database group is removed so no entry leaks into the next test. The looped test
    // also calls this between its cases.
    void TearDown() override
    {
        QSettings s(QStringLiteral("VELNO"), QStringLiteral("Telemarketing"));
        s.remove(QStringLiteral("database"));
        s.sync();
    }
    // Each write is synced so the next connectionSettingsFromInstallation call reads it.
    void set(const char* key, const QVariant& v)
    {
        QSettings s(QStringLiteral("VELNO"), QStringLiteral("Telemarketing"));
        s.setValue(QString::fromLatin1(key), v);
        s.sync();
    }
};

TEST_F(InstallationSettings, ComeFromTheSettingsFileAndTheEnvironmentWins)
{
    // With no entries, the defaults are 60 seconds and verify-full.
    const ConnectionSettings none = db::connectionSettingsFromInstallation();
    EXPECT_EQ(none.statementTimeoutSeconds, 60);
    EXPECT_EQ(none.sslMode, QStringLiteral("verify-full"));

    set("database/statementTimeoutSeconds", 15);
    set("database/idleInTransactionTimeoutSeconds", 120);
    set("database/connectTimeoutSeconds", 4);
    set("database/keepalivesIdleSeconds", 20);
    set("database/sslMode", QStringLiteral("require"));
    set("database/sslRootCert", QStringLiteral("/etc/velno/root.crt"));
    // The environment's 20 overrides the file's 15 for the statement time-out. The entries without
    // an environment override keep their file values, and an unset one such as the keepalive
    // interval keeps its default of 10.
    EnvGuard env("VELNO_DB_STATEMENT_TIMEOUT", "20");
    const ConnectionSettings s = db::connectionSettingsFromInstallation();
    EXPECT_EQ(s.statementTimeoutSeconds, 20);
    EXPECT_EQ(s.idleInTransactionTimeoutSeconds, 120);
    EXPECT_EQ(s.connectTimeoutSeconds, 4);
    EXPECT_EQ(s.keepalivesIdleSeconds, 20);
    EXPECT_EQ(s.keepalivesIntervalSeconds, 10);
    EXPECT_EQ(s.sslMode, QStringLiteral("require"));
    EXPECT_EQ(s.sslRootCert, QStringLiteral("/etc/velno/root.crt"));
}

TEST_F(InstallationSettings, AMalformedValueIsRefusedNamingTheEntry)
{
    struct Case {
        const char* key;
        const char* value;
    };
    // The cases are a word instead of a number, a negative number, a number the reader refuses as
    // too large, a fraction, and an unknown ssl mode.
    const Case cases[] = {
        {"database/connectTimeoutSeconds", "dez"},
        {"database/statementTimeoutSeconds", "-1"},
        {"database/idleInTransactionTimeoutSeconds", "90000"},
        {"database/keepalivesCount", "1.5"},
        {"database/sslMode", "verify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The previous case's entry is cleared first, so each case has exactly one malformed
        // entry.
        TearDown();
        set(c.key, QString::fromLatin1(c.value));
        try {
            db::connectionSettingsFromInstallation();
            ADD_FAILURE() << c.value << " accepted";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.key))) << e.message().toStdString();
        }
    }
}

// A server that takes the connection and never answers (a dropped link, a
// frozen host): the open gives up instead of freezing the window.
TEST(ConnectTimeout, AServerThatNeverAnswersFailsTheOpen)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The zeroed address has port 0, so bind takes a free port chosen by the kernel, which
    // getsockname then reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 4), 0); // the kernel completes the handshake; nobody reads
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);

    ConnectionSettings s;
    s.connectTimeoutSeconds = 2; // libpq's smallest
    db::Connection c;
    c.setSettings(s);
    ConnectionParams p;
    // The port is converted back to host order for the connection text.
    p.server = QStringLiteral("host=127.0.0.1 port=%1 dbname=velno").arg(ntohs(a.sin_port));
    p.user = QStringLiteral("agente");
    c.setParams(p);
    try {
        c.open();
        ADD_FAILURE() << "connected to a server that never answers";
    } catch (const DbError& e) {
        // The open gives up with 08001 and a message mentioning the time-out, once the two-second
        // connect limit passes with no reply.
        EXPECT_EQ(e.sqlState(), QStringLiteral("08001"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("timeout"))) << e.message().toStdString();
    }
    EXPECT_FALSE(c.isOpen());
    ::close(fd);
}

class ServerTimeouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
    }
    // Each setting is read back through SHOW, in the server's own formatting.
    QString show(db::Connection& c, const char* setting)
    {
        return c.exec(QStringLiteral("SHOW %1").arg(QString::fromLatin1(setting)))->value(0, 0).toString();
    }
    std::unique_ptr<testsupport::TestDatabase> tdb;
};

TEST_F(ServerTimeouts, ReachTheSessionAndTheHostsOptionsWin)
{
    db::Connection c;
    c.setParams(tdb->params());
    c.open(); // the installation's settings: the defaults here
    // The server reports the 60-second defaults as 1min.
    EXPECT_EQ(show(c, "statement_timeout"), QStringLiteral("1min"));
    EXPECT_EQ(show(c, "idle_in_transaction_session_timeout"), QStringLiteral("1min"));

    ConnectionParams own = tdb->params();
    // Only the statement time-out comes from the host's options; the idle time-out keeps the
    // installation's value.
    own.server += QStringLiteral(" options='-c statement_timeout=5s'");
    db::Connection h;
    h.setParams(own);
    h.open();
    EXPECT_EQ(show(h, "statement_timeout"), QStringLiteral("5s"));
    EXPECT_EQ(show(h, "idle_in_transaction_session_timeout"), QStringLiteral("1min"));
}

TEST_F(ServerTimeouts, AStatementRunningPastItsTimeOutIsCancelled)
{
    ConnectionSettings s;
    // With a one-second limit, pg_sleep(600) is cancelled by the server long before it ends.
    s.statementTimeoutSeconds = 1;
    db::Connection c;
    c.setSettings(s);
    c.setParams(tdb->params());
    c.open();
    try {
        c.exec(QStringLiteral("SELECT pg_sleep(600)"));
        FAIL() << "a ten-minute statement ran to its end";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("57014"));
    }
    EXPECT_TRUE(c.isOpen()) << "a cancelled statement keeps the session";
    // The cancelled statement leaves the session open and its time-out setting unchanged.
    EXPECT_EQ(show(c, "statement_timeout"), QStringLiteral("1s"));
}

} // namespace
