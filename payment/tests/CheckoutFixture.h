#pragma once
#include "FakeCheckoutServer.h"
#include "GlobalLibrary.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

namespace paytest {

// A test database as the shared connection's source and the fake checkout
// service as API 1's address (written with a trailing "/", which the
// checkout connection must drop).
class CheckoutFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
        lib = std::make_unique<db::TGlobal_Library>();
        db::TGlobal_Library::setInstance(lib.get());
        lib->DBXConnection().setParams(tdb->params());
        ASSERT_NE(server.start(), 0);
        setUrl(server.baseUrl() + QStringLiteral("/"));
    }
    void TearDown() override { db::TGlobal_Library::setInstance(nullptr); }

    // API 1's address; a null text clears it.
    void setUrl(const QString& url)
    {
        tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET url = %1 WHERE id_integracao_api = 1")
                           .arg(url.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + url + QLatin1Char('\'')));
    }

    std::unique_ptr<testsupport::TestDatabase> tdb;
    std::unique_ptr<db::TGlobal_Library> lib;
    fakecheckout::FakeCheckoutServer server;
};

} // namespace paytest
