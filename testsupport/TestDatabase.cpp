/*
 * Gives each instance its own PostgreSQL database, copied from a template by the cluster superuser
 * and dropped again in the destructor. Admin work goes through adminRun, which opens a fresh
 * superuser connection for every statement. Agent logins come from the agent-passwords file in the
 * cluster folder, read anew on each call, with one login and password per line split at a colon;
 * params and paramsText turn one of them into connection parameters for the instance's database.
 */
#include "testsupport/TestDatabase.h"
#include "db/Query.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace testsupport {

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

QString readFirstLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

// Maps each login to its password; a later line with the same login replaces the earlier one, and
// a missing file gives an empty map.
QMap<QString, QString> agentPasswords()
{
    QMap<QString, QString> out;
    QFile f(env("VELNO_DB_DIR") + QStringLiteral("/agent-passwords"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QString l = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype at = l.indexOf(u':');
        // Splits at the first colon only, so a password may contain colons; lines with no colon,
        // or with the colon first, are skipped.
        if (at > 0)
            out.insert(l.left(at), l.mid(at + 1));
    }
    return out;
}

// Keeps the file's order, which makes the first line the default agent in params.
QStringList agentOrder()
{
    QStringList out;
    QFile f(env("VELNO_DB_DIR") + QStringLiteral("/agent-passwords"));
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd()) {
            const QString l = QString::fromUtf8(f.readLine()).trimmed();
            if (l.contains(u':'))
                out << l.left(l.indexOf(u':'));
        }
    return out;
}

db::ConnectionParams admin(const QString& dbname)
{
    db::ConnectionParams p;
    p.server = QStringLiteral("host=%1 dbname=%2").arg(env("VELNO_TEST_PGHOST"), dbname);
    p.user = QStringLiteral("postgres");
    p.password = readFirstLine(env("VELNO_ADMIN_PASSWORD_FILE"));
    return p;
}

// Opens a new connection to dbname for this one statement. With scalar, it stores the first column
// of the first row, or an empty string when the result has no rows or no columns.
void adminRun(const QString& dbname, const QString& sql, QString* scalar = nullptr)
{
    db::Connection c;
    c.setParams(admin(dbname));
    c.open();
    const auto r = c.exec(sql);
    if (scalar)
        *scalar = r->rowCount() && r->columnCount() ? r->value(0, 0).toString() : QString();
}

} // namespace

bool databaseRequired()
{
    // Any non-empty value other than false or 0, in any case, counts: CI=True or CI=1 makes the
    // database required.
    const QString ci = env("CI").toLower();
    return !ci.isEmpty() && ci != u"false" && ci != u"0";
}

bool databaseAvailable()
{
    const bool available = !env("VELNO_TEST_PGHOST").isEmpty() && !env("VELNO_DB_DIR").isEmpty();
    // A fatal failure, so that a fixture's set-up that then skips never runs
    // the test's body (a failed test is not a skipped one).
    if (!available && databaseRequired())
        GTEST_MESSAGE_AT_(__FILE__, __LINE__,
                          "CI is set but no test cluster is: VELNO_TEST_PGHOST and VELNO_DB_DIR are missing "
                          "(run through ./test.sh); database tests must not be skipped here",
                          ::testing::TestPartResult::kFatalFailure);
    return available;
}

TestDatabase::TestDatabase()
{
    static QAtomicInt counter;
    // Example: application Velno-Tests, pid 4242, first instance gives t_velnotests_4242_0.
    // Characters outside a-z, 0-9 and _ are removed after lowercasing, and the application part is
    // cut to 30 characters.
    m_name = QStringLiteral("t_%1_%2_%3")
                 .arg(QCoreApplication::applicationName().toLower().remove(QRegularExpression(QStringLiteral("[^a-z0-9_]"))).left(30))
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1));
    const QString tpl = env("VELNO_TEST_TEMPLATE").isEmpty() ? QStringLiteral("velno_template") : env("VELNO_TEST_TEMPLATE");
    // Dropping first clears a database of the same name left behind by an earlier run.
    adminRun(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
    adminRun(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, tpl));
}

TestDatabase::~TestDatabase()
{
    try {
        // FORCE ends sessions still connected to the database; the catch keeps an exception from
        // leaving the destructor, which would end the program.
        adminRun(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const std::exception& e) {
        qWarning("could not drop test database %s: %s", qPrintable(m_name), e.what());
    }
}

QStringList TestDatabase::agents() const
{
    return agentOrder();
}

db::ConnectionParams TestDatabase::params(const QString& agent, const QString& company) const
{
    // An empty agent means the first login in the file; with no logins, user and password both end
    // up empty.
    const QString who = agent.isEmpty() ? agents().value(0) : agent;
    db::ConnectionParams p;
    p.server = QStringLiteral("host=%1 dbname=%2").arg(env("VELNO_TEST_PGHOST"), m_name);
    p.user = who;
    p.password = agentPasswords().value(who);
    p.extra.insert(QStringLiteral("DEFAULT COMPANY"), company);
    return p;
}

QString TestDatabase::paramsText(const QString& agent, const QString& company) const
{
    const db::ConnectionParams p = params(agent, company);
    return QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\nDEFAULT COMPANY=%4\r\n")
        .arg(p.server, p.user, p.password, p.extra.value(QStringLiteral("DEFAULT COMPANY")));
}

void TestDatabase::adminExec(const QString& sql) const
{
    adminRun(m_name, sql);
}

db::ConnectionParams TestDatabase::adminParams() const
{
    return admin(m_name);
}

QString TestDatabase::adminScalar(const QString& sql) const
{
    QString out;
    adminRun(m_name, sql, &out);
    return out;
}

void TestDatabase::grantToAgents(const QString& privileges, const QString& table) const
{
    // Each login is double-quoted so PostgreSQL takes it as written, capitals and signs included.
    // Agents a1 and a2 with privileges SELECT on t give GRANT SELECT ON t TO velno_user,"a1","a2".
    QStringList grantees{QStringLiteral("velno_user")};
    for (const QString& a : agents())
        grantees << QLatin1Char('"') + a + QLatin1Char('"');
    adminExec(QStringLiteral("GRANT %1 ON %2 TO %3").arg(privileges, table, grantees.join(u',')));
}

} // namespace testsupport
