#pragma once
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

// True when test.sh (or a developer) pointed the tests at a private cluster:
// VELNO_TEST_PGHOST (socket folder), VELNO_TEST_TEMPLATE (template database),
// VELNO_DB_DIR (the cluster folder made by erpdb/velno-db).
// Under CI (CI=true) a missing cluster is a failure, never a skip.
bool databaseAvailable();
bool databaseRequired();

// One fresh database per fixture, copied from the run's template and dropped
// again at the end, so test files never see each other's rows.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return m_name; }
    QStringList agents() const;                          // agent logins, first is the default
    db::ConnectionParams params(const QString& agent = {}, const QString& company = QStringLiteral("1")) const; // as the host would pass them
    QString paramsText(const QString& agent = {}, const QString& company = QStringLiteral("1")) const; // "SERVER NAME=...\r\nUSER NAME=..."
    // Runs a statement as the cluster's superuser inside this database
    // (fixtures, clock shifts, checks behind the module's back).
    void adminExec(const QString& sql) const;
    QString adminScalar(const QString& sql) const;
    // Grants the privileges ("SELECT, INSERT") on a test's own table to the
    // module's role and every agent login, quoted.
    void grantToAgents(const QString& privileges, const QString& table) const;
    // The cluster superuser's parameters for this database, for a test that
    // holds its own admin session (row locks, ending another session).
    db::ConnectionParams adminParams() const;

private:
    QString m_name;
};

} // namespace testsupport

#define VELNO_REQUIRE_DB()                                                   \
    do {                                                                     \
        if (!testsupport::databaseAvailable())                               \
            GTEST_SKIP() << "no test cluster (run through ./test.sh)";       \
    } while (0)
