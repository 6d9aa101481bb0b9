#pragma once
#include "tools/FakeCheckoutServer.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <gtest/gtest.h>
#include <memory>

namespace paytest {

// A test database as the shared connection's source and the fake checkout
// service as API 1's address (written with a trailing "/", which the
// checkout connection must drop).
class CheckoutFixture : public testsupport::ModuleDatabaseTest {
protected:
    // The checkout connection opens its own connections; the shared one
    // stays closed unless a test opens it.
    bool openConnection() const override { return false; }
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(server.start(), 0);
        setUrl(server.baseUrl() + QStringLiteral("/"));
    }
    // API 1's address; a null text clears it.
    void setUrl(const QString& url)
    {
        tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET url = %1 WHERE id_integracao_api = 1")
                           .arg(url.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + url + QLatin1Char('\'')));
    }

    fakecheckout::FakeCheckoutServer server;
};

} // namespace paytest
