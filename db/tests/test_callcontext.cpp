/*
 * Checks that CallContext::module() reports, for each type, the newest still-live object that
 * holds a LiveInstance member. It also checks that the shared connection belongs to the
 * TGlobal_Library registered with setInstance. Freeing the newest object brings back the previous
 * live one, and freeing an older one changes nothing. With no library registered,
 * sharedConnection() and connection() both throw DbError, and destroying the library clears
 * instance().
 */
#include "db/CallContext.h"
#include "db/DbError.h"
#include "db/GlobalLibrary.h"

#include <gtest/gtest.h>

namespace {

// Two unrelated kinds, so the test can show that each type keeps its own newest instance apart
// from the other's.
struct Janela {
    db::LiveInstance<Janela> vivo{this};
};
struct Modulo {
    db::LiveInstance<Modulo> vivo{this};
};

} // namespace

TEST(CallContext, EachKindsCurrentIsItsNewestLiveInstance)
{
    db::CallContext& c = db::CallContext::module();
    EXPECT_EQ(c.current<Janela>(), nullptr);
    auto primeira = std::make_unique<Janela>();
    auto modulo = std::make_unique<Modulo>();
    auto segunda = std::make_unique<Janela>();
    EXPECT_EQ(c.current<Janela>(), segunda.get());
    EXPECT_EQ(c.current<Modulo>(), modulo.get());
    // Freeing an older one changes nothing; freeing the newest brings the
    // previous live one back, never a freed one.
    auto terceira = std::make_unique<Janela>();
    segunda.reset();
    EXPECT_EQ(c.current<Janela>(), terceira.get());
    terceira.reset();
    EXPECT_EQ(c.current<Janela>(), primeira.get());
    primeira.reset();
    EXPECT_EQ(c.current<Janela>(), nullptr);
    EXPECT_EQ(c.current<Modulo>(), modulo.get());
}

TEST(CallContext, TheSharedConnectionIsTheLoadedLibrarysAndGoesWithIt)
{
    EXPECT_THROW(db::sharedConnection(), db::DbError);
    {
        db::TGlobal_Library lib;
        db::TGlobal_Library::setInstance(&lib);
        EXPECT_EQ(&db::CallContext::module().connection(), &lib.DBXConnection());
        EXPECT_EQ(&db::sharedConnection(), &lib.DBXConnection());
    }
    EXPECT_EQ(db::TGlobal_Library::instance(), nullptr);
    EXPECT_THROW(db::CallContext::module().connection(), db::DbError);
}
