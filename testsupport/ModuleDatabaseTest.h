#pragma once
#include "db/GlobalLibrary.h"
#include "testsupport/TestDatabase.h"
#include "db/Query.h"

#include <QList>

#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

// A test database copied from the template and the module's shared
// connection on it (the default agent, company 1), installed as the
// module-wide library for the test. Skips when no test cluster is set up.
class ModuleDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<TestDatabase>();
        lib = std::make_unique<db::TGlobal_Library>();
        db::TGlobal_Library::setInstance(lib.get());
        lib->DBXConnection().setParams(tdb->params());
        if (openConnection())
            lib->DBXConnection().open();
    }
    void TearDown() override { db::TGlobal_Library::setInstance(nullptr); }

    // Fixtures whose code under test opens the connection itself say false.
    virtual bool openConnection() const { return true; }

    db::Connection& conn() { return lib->DBXConnection(); }
    QString scalar(const QString& sql) const { return tdb->adminScalar(sql); }
    // The codes under a scratch key of the module's session (the scratch
    // rows are private to the session that wrote them).
    QList<int> rascunho(int chave)
    {
        db::Query q(conn(), QStringLiteral("SELECT numero FROM velno.clausula_in WHERE chave = :c ORDER BY numero"));
        q.setParam(QStringLiteral("c"), chave);
        q.open();
        QList<int> r;
        for (int i = 0; i < q.rowCount(); ++i)
            r << q.value(i, 0).toInt();
        return r;
    }

    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<db::TGlobal_Library> lib;
};

} // namespace testsupport
