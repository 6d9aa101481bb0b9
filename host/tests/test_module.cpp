/*
 * Tests the host layer in three groups: ParamText parsing of the name=value connection text, the
 * clock-skew bound in clockTooFarApart, and the Module singleton against a test database.
 * ModuleTest's SetUp requires a database, creates a fresh TestDatabase and starts the module. Its
 * TearDown always calls LibExit, so a test that calls LibExit itself has to start the module again
 * before it returns. Database tests hand parameter text to DBSyncXE before asking for the company
 * or opening windows.
 */
#include "host/ClockCheck.h"
#include "db/GlobalLibrary.h"
#include "host/Module.h"
#include "testsupport/ModalSeam.h"
#include "host/ParamText.h"
#include "framework/PesquisaGlobal.h"
#include "testsupport/ScriptedDialogs.h"
#include "db/SharedRoutines.h"
#include "worklist/TF_Telemarketing.h"
#include "testsupport/TestDatabase.h"

#include <QDialog>
#include <gtest/gtest.h>

using host::Module;
using host::ParamText;

TEST(ParamText, SplitsAnyLineEndMatchesNamesInAnyCaseFirstWins)
{
    // The input mixes "\n", "\r" and "\r\n" line ends, and its last line has none. The server
    // value itself contains "=", so only the first "=" on a line splits name from value. "USER
    // NAME" appears twice, and the expectations require the first one, "ana". The line with no "="
    // must not disturb the other entries.
    const ParamText p = ParamText::parse("server name=host=/tmp dbname=x\n"
                                         "User Name=ana\r"
                                         "PASSWORD= a=b \r\n"
                                         "USER NAME=segundo\r\n"
                                         "lixo sem igual\r\n"
                                         "DEFAULT COMPANY=2");
    // Looking up the upper-case name finds the lower-case "server name" line, and the value keeps
    // its later "=" and its spaces.
    EXPECT_EQ(p.value("SERVER NAME"), QStringLiteral("host=/tmp dbname=x"));
    EXPECT_EQ(p.value("USER NAME"), QStringLiteral("ana"));
    EXPECT_EQ(p.value("password"), QStringLiteral(" a=b ")); // after the first "=", not trimmed
    EXPECT_EQ(p.value("DEFAULT COMPANY"), QStringLiteral("2"));
    // An absent name gives a null QString rather than an error, so contains is the way to ask
    // whether a name is present at all.
    EXPECT_EQ(p.value("NADA"), QString());
    EXPECT_FALSE(p.contains("NADA"));
}

TEST(ClockCheck, ThreeHoursIsTheInclusiveBound)
{
    const QDateTime local(QDate(2026, 12, 16), QTime(12, 0));
    struct Case { qint64 secs; bool tooFar; };
    // Each offset is tried both ahead of and behind local time. 2h59m and exactly 3h are accepted
    // and 3h plus one second is not, so the bound is inclusive and the same in both directions.
    for (const Case c : {Case{2 * 3600 + 59 * 60, false}, Case{3 * 3600, false}, Case{3 * 3600 + 1, true}})
        for (int sign : {1, -1})
            EXPECT_EQ(host::clockTooFarApart(local.addSecs(sign * c.secs), local), c.tooFar) << sign * c.secs;
}

// The server's clock comes in whole seconds; the workstation's carries
// milliseconds. 12:00:00.999 here and 09:00:00 or 15:00:00 there are exactly
// three hours apart in the only unit the server has.
TEST(ClockCheck, TheWorkstationsFractionOfASecondDoesNotCount)
{
    const QDateTime whole(QDate(2026, 12, 16), QTime(12, 0));
    struct Case { qint64 serverSecs; bool tooFar; };
    // Only the local time gets 1, 500 or 999 ms. Against local 12:00:00.999, a server at 09:00:00
    // is 3:00:00.999 away, yet it must still count as within the bound. ±3h plus one second must
    // still be rejected.
    for (int msec : {1, 500, 999}) {
        const QDateTime local = whole.addMSecs(msec);
        for (const Case c : {Case{-3 * 3600, false}, Case{3 * 3600, false}, Case{-3 * 3600 - 1, true}, Case{3 * 3600 + 1, true}})
            EXPECT_EQ(host::clockTooFarApart(whole.addSecs(c.serverSecs), local), c.tooFar)
                << "server " << c.serverSecs << " s, local +" << msec << " ms";
    }
}

namespace {

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
        Module::instance().start();
    }
    void TearDown() override { Module::instance().LibExit(); }
    // The connection DBSyncXE opened; once LibExit has run, asking for it throws DbError.
    db::Connection& conn() { return db::sharedConnection(); }
    std::unique_ptr<testsupport::TestDatabase> tdb;
};

TEST_F(ModuleTest, LfOnlyLowerCaseParamsConnectAndSetEmpresaLastsUntilReconnect)
{
    QString text = tdb->paramsText({}, QStringLiteral("2")).toLower().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // the values must keep their case: lower-case only the names
    const db::ConnectionParams p = tdb->params({}, QStringLiteral("2"));
    // The names are lower-case, the line ends are bare "\n" and the text ends with a line end,
    // while the server, user and password are inserted exactly as they are.
    text = QStringLiteral("server name=%1\nuser name=%2\npassword=%3\ndefault company=2\n").arg(p.server, p.user, p.password);
    Module::instance().DBSyncXE(text.toLatin1());
    EXPECT_EQ(db::EmpresaAtual(conn()), 2);
    Module::instance().SetEmpresa(1);
    EXPECT_EQ(db::EmpresaAtual(conn()), 1);
    // Reopening starts a new server session: the expectation after it shows SetEmpresa's company 1
    // belonged only to the old session.
    conn().close();
    conn().open();
    EXPECT_EQ(db::EmpresaAtual(conn()), 2) << "a new session must start in the default company";
}

TEST_F(ModuleTest, StartCreatesTheSharedObjectsAndExitReleasesThem)
{
    Module& m = Module::instance();
    ASSERT_NE(m.globalLibrary(), nullptr);
    ASSERT_NE(m.F_PesquisaGlobal7(), nullptr);
    ASSERT_NE(m.F_PesquisaGlobalXE(), nullptr);
    EXPECT_FALSE(m.F_PesquisaGlobal7()->isVisible());
    // The module's library object is the one the global accessor returns, so code that reaches for
    // the global uses the module's connection.
    EXPECT_EQ(db::TGlobal_Library::instance(), m.globalLibrary());
    m.DBSyncXE(tdb->paramsText().toLatin1());
    // LibExit releases both search windows, clears the global library and leaves no shared
    // connection; start is called again afterwards because TearDown calls LibExit again.
    m.LibExit();
    EXPECT_EQ(m.F_PesquisaGlobal7(), nullptr);
    EXPECT_EQ(m.F_PesquisaGlobalXE(), nullptr);
    EXPECT_EQ(db::TGlobal_Library::instance(), nullptr);
    EXPECT_THROW(db::sharedConnection(), db::DbError);
    m.start(); // for TearDown
}

TEST_F(ModuleTest, MissingDefaultCompanyGivesCompanyZeroAndBadPasswordIsTheServersError)
{
    const db::ConnectionParams p = tdb->params();
    // With no DEFAULT COMPANY line, the session's company is 0.
    Module::instance().DBSyncXE(QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\n").arg(p.server, p.user, p.password).toLatin1());
    EXPECT_EQ(db::EmpresaAtual(conn()), 0);
    try {
        // With a wrong password, DBSyncXE throws DbError carrying the server's own text, which is
        // checked by substring; reaching FAIL means nothing was thrown.
        Module::instance().DBSyncXE(QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=x\r\n").arg(p.server, p.user).toLatin1());
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("password authentication failed for user"))) << e.message().toStdString();
    }
}

TEST_F(ModuleTest, ModalOpeningChecksTheServerClockModelessDoesNot)
{
    Module::instance().DBSyncXE(tdb->paramsText().toLatin1());
    {
        // Within bounds: the window opens modally and is destroyed afterwards.
        tdb->adminExec(QStringLiteral("ALTER DATABASE %1 SET velno.clock_offset = '-2 hours -59 minutes'").arg(tdb->name()));
        // A database-level setting applies only to sessions opened after it, so the connection is
        // reopened for the offset to take effect.
        conn().close();
        conn().open();
        testsupport::ModalSeam seam;
        QPointer<QDialog> seen;
        // The dialog is held in a QPointer, which turns null once the dialog is deleted; that is
        // how the test shows the window was destroyed.
        seam.expect(QStringLiteral("F_Telemarketing"), [&](QDialog* d) { seen = d; d->reject(); });
        Module::instance().Ex_F_Telemarketing(true);
        EXPECT_TRUE(seam.shown().contains(QStringLiteral("F_Telemarketing")));
        EXPECT_TRUE(seen.isNull()) << "the modal window must be destroyed before returning";
    }
    {
        // 3h10s is past the inclusive three-hour bound, so the modal open must show the warning
        // and open no dialog.
        tdb->adminExec(QStringLiteral("ALTER DATABASE %1 SET velno.clock_offset = '3 hours 10 seconds'").arg(tdb->name()));
        conn().close();
        conn().open();
        testsupport::ModalSeam seam; // no window may open
        testsupport::ScriptedDialogs dialogs;
        dialogs.expectText(fw::DialogKind::Warning,
                           QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        Module::instance().Ex_F_Telemarketing(true);
        EXPECT_TRUE(seam.shown().isEmpty());

        // Same skew, modeless: opens with no box; two calls leave two windows.
        Module::instance().Ex_F_Telemarketing(false);
        // Each modeless call creates a new window, and F_Telemarketing() then refers to the latest
        // one; the first stays open and visible.
        TF_Telemarketing* first = F_Telemarketing();
        Module::instance().Ex_F_Telemarketing(false);
        ASSERT_NE(F_Telemarketing(), nullptr);
        EXPECT_NE(F_Telemarketing(), first);
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(F_Telemarketing()->isVisible());
    }
}

} // namespace
