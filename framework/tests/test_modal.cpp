// The modal seam (ModalRunner + the test-side ModalSeam) and the
// flushable debounce timers.
#include "framework/DebounceTimer.h"
#include "framework/ModalRunner.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using testsupport::ModalSeam;

namespace {

// A dialog with an "OK" button (accept) and an "Abrir" button that opens
// `child` modally through the seam and records the child's result.
class ChainDialog : public QDialog {
public:
    // The factory defaults to empty, but the B_Abrir handler calls it without a check, so B_Abrir
    // must only be clicked on a dialog built with a child factory.
    explicit ChainDialog(const QString& name, std::function<QDialog*(QWidget*)> makeChild = {})
        : m_makeChild(std::move(makeChild))
    {
        setObjectName(name);
        auto* layout = new QVBoxLayout(this);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("B_OK"));
        auto* open = new QPushButton(QStringLiteral("Abrir"), this);
        open->setObjectName(QStringLiteral("B_Abrir"));
        layout->addWidget(ok);
        layout->addWidget(open);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        // ModalRunner::exec runs the child's modal loop to completion before returning. Whoever
        // clicks B_Abrir therefore gets control back only after the child has closed and
        // childResult has been set; the child is deleted then, not by its parent.
        connect(open, &QPushButton::clicked, this, [this] {
            QDialog* child = m_makeChild(this);
            childResult = fw::ModalRunner::exec(child);
            depthSeenByChild = depthInsideChild;
            delete child;
        });
    }
    int childResult = -1;
    int depthSeenByChild = -1;
    static inline int depthInsideChild = -1;

private:
    std::function<QDialog*(QWidget*)> m_makeChild;
};

// Gathers the messages a seam reports through its failure reporter so a test can assert which
// failure happened. The lambda captures this, so a Failures must outlive any seam it is attached
// to.
struct Failures {
    QStringList list;
    void attach(ModalSeam& seam)
    {
        seam.setFailureReporter([this](const QString& m) { list << m; });
    }
};

} // namespace

TEST(ModalSeam, DrivesNestedModalWindowsThreeLevelsDeep)
{
    // A -> B -> C, each opened modally from a button of the one before.
    ChainDialog a(QStringLiteral("F_A"), [](QWidget* p) {
        // B is created without a parent, while C is given one. setParent with Qt::Dialog keeps C a
        // top-level window instead of embedding it inside B.
        return new ChainDialog(QStringLiteral("F_B"), [](QWidget* p2) {
            auto* c = new ChainDialog(QStringLiteral("F_C"));
            c->setParent(p2, Qt::Dialog);
            return c;
        });
    });
    QStringList order;
    int resultSeenInA = -1;
    int resultSeenInB = -1;
    // The hook state is recorded rather than assumed absent, so the final check only proves the
    // seam puts back whatever was there before.
    const bool hookBefore = fw::ModalRunner::hasHook(); // the test main may have one
    {
        // The seam lives in its own block, so its destructor (and any report of unmet
        // expectations) runs before the checks below the block.
        ModalSeam seam;
        seam.expect(QStringLiteral("F_A"),
                    [&](QDialog* d) {
                        order << "A shown";
                        EXPECT_TRUE(d->isVisible());
                        EXPECT_TRUE(d->isModal());
                        EXPECT_EQ(fw::ModalRunner::depth(), 1);
                        // This click returns only after B's whole loop, including C's, has
                        // finished. That is why "A closing" is logged after everything B and C
                        // log.
                        testsupport::click(d, QStringLiteral("B_Abrir")); // opens B, returns after B closed
                        resultSeenInA = static_cast<ChainDialog*>(d)->childResult;
                        order << "A closing";
                        testsupport::click(d, QStringLiteral("B_OK"));
                    })
            .expect(QStringLiteral("F_B"),
                    [&](QDialog* d) {
                        order << "B shown";
                        EXPECT_EQ(fw::ModalRunner::depth(), 2);
                        testsupport::click(d, QStringLiteral("B_Abrir")); // opens C
                        resultSeenInB = static_cast<ChainDialog*>(d)->childResult;
                        order << "B closing";
                        // B rejects, so A's childResult becomes QDialog::Rejected, not C's 7.
                        d->reject();
                    })
            .expect(QStringLiteral("F_C"), [&](QDialog* d) {
                order << "C shown";
                EXPECT_EQ(fw::ModalRunner::depth(), 3);
                EXPECT_EQ(QApplication::activeModalWidget() == d || !QApplication::activeModalWidget(), true);
                // An arbitrary code passes through unchanged: done(7) makes exec in B's handler
                // return 7.
                d->done(7);
            });
        EXPECT_EQ(fw::ModalRunner::exec(&a), QDialog::Accepted);
        EXPECT_EQ(seam.pending(), 0);
        // shown() lists windows in the order they first appeared.
        EXPECT_EQ(seam.shown(), (QStringList{"F_A", "F_B", "F_C"}));
    }
    // Openings are logged outermost first and closings innermost first, because each driver blocks
    // inside the nested exec.
    EXPECT_EQ(order, (QStringList{"A shown", "B shown", "C shown", "B closing", "A closing"}));
    EXPECT_EQ(resultSeenInB, 7);
    EXPECT_EQ(resultSeenInA, QDialog::Rejected);
    // Every nested exec has returned, so the depth counter is back to zero.
    EXPECT_EQ(fw::ModalRunner::depth(), 0);
    EXPECT_EQ(fw::ModalRunner::hasHook(), hookBefore);
}

TEST(ModalSeam, UnexpectedMismatchedLeftOpenAndUnmetWindowsFailWithoutHanging)
{
    struct Case {
        const char* name;
        std::function<void(ModalSeam&)> script;
        const char* failure;
        int result;
    };
    // In each case, showing F_X must produce a failure containing the given text. exec must still
    // return Rejected, and the window must end up hidden, so the seam closes a window it cannot
    // drive instead of leaving its loop running.
    const Case cases[] = {
        {"no window expected", [](ModalSeam&) {}, "unexpected modal window F_X", QDialog::Rejected},
        {"another window expected",
         [](ModalSeam& s) { s.expect(QStringLiteral("F_Y"), [](QDialog* d) { d->accept(); }); },
         "shown where F_Y was expected", QDialog::Rejected},
        {"driver leaves it open", [](ModalSeam& s) { s.expect(QStringLiteral("F_X"), [](QDialog*) {}); },
         "left open", QDialog::Rejected},
        {"driver throws",
         [](ModalSeam& s) {
             s.expect(QStringLiteral("F_X"), [](QDialog* d) { testsupport::click(d, QStringLiteral("B_Nenhum")); });
         },
         "has no widget named B_Nenhum", QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Failures failures;
        ChainDialog x(QStringLiteral("F_X"));
        {
            ModalSeam seam;
            failures.attach(seam);
            c.script(seam);
            // The "left open" driver never closes F_X; exec returning at all shows the seam ends
            // the loop itself.
            EXPECT_EQ(fw::ModalRunner::exec(&x), c.result);
        }
        ASSERT_FALSE(failures.list.isEmpty());
        EXPECT_TRUE(failures.list.join('\n').contains(QString::fromLatin1(c.failure)))
            << failures.list.join('\n').toStdString();
        EXPECT_FALSE(x.isVisible());
    }

    // An expectation that is never met is reported only when the seam is destroyed, which the
    // block ensures happens before the assertion.
    Failures unmet;
    {
        ModalSeam seam;
        unmet.attach(seam);
        seam.expect(QStringLiteral("F_Z"), [](QDialog* d) { d->accept(); });
    }
    ASSERT_EQ(unmet.list.size(), 1);
    EXPECT_TRUE(unmet.list[0].contains(QStringLiteral("F_Z was never shown")));
}

TEST(ModalSeam, MatchesByClassNameAndTypedDriver)
{
    class Typed : public QDialog {
    public:
        int value = 0;
    };
    Typed t; // no objectName: matched by class name "QDialog" (no Q_OBJECT)
    ModalSeam seam;
    // The driver's done(3) is what exec returns, so result codes other than Accepted and Rejected
    // reach the caller untouched.
    seam.expect<QDialog>(QStringLiteral("QDialog"), std::function<void(QDialog*)>([](QDialog* d) { d->done(3); }));
    EXPECT_EQ(fw::ModalRunner::exec(&t), 3);
}

// --- DebounceTimer ----------------------------------------------------------

TEST(DebounceTimer, RestartsOnEveryStartAndFlushFiresPendingOnesAtOnce)
{
    // A 60000 ms interval keeps these timers from firing on their own during the test, so only
    // flushAll runs their handlers.
    int a = 0, b = 0, c = 0;
    fw::DebounceTimer ta(60000, [&] { ++a; });
    fw::DebounceTimer tb(60000, [&] { ++b; });
    fw::DebounceTimer tc(60000, [&] { ++c; });
    ta.start();
    // A second start restarts the same countdown instead of queuing another run, so ta's handler
    // runs once.
    ta.start(); // restarts; still one run
    tb.start();
    EXPECT_TRUE(ta.isPending());
    EXPECT_FALSE(tc.isPending());
    // pendingCount and flushAll act on every DebounceTimer instance: ta and tb are pending, tc was
    // never started.
    EXPECT_EQ(fw::DebounceTimer::pendingCount(), 2);
    // flushAll returns how many handlers it ran; afterwards nothing is pending, so a second flush
    // returns 0.
    EXPECT_EQ(fw::DebounceTimer::flushAll(), 2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(fw::DebounceTimer::pendingCount(), 0);
    EXPECT_EQ(fw::DebounceTimer::flushAll(), 0);

    tc.start();
    // stop cancels the pending run, so the flush finds nothing and c stays 0.
    tc.stop();
    EXPECT_EQ(fw::DebounceTimer::flushAll(), 0);
    EXPECT_EQ(c, 0);
}

TEST(DebounceTimer, FlushAllFollowsChainsAndRealTimeoutsStillFire)
{
    QStringList log;
    fw::DebounceTimer second(60000, [&] { log << "second"; });
    fw::DebounceTimer first(60000, [&] {
        log << "first";
        second.start(); // a reload that schedules another one
    });
    first.start();
    // The handler of first starts second during the flush. flushAll keeps going until nothing is
    // pending, counting both runs: 2.
    EXPECT_EQ(fw::DebounceTimer::flushAll(), 2);
    EXPECT_EQ(log, (QStringList{"first", "second"}));

    int fired = 0;
    // With a 1 ms interval the real timeout fires through the event loop that qWaitFor spins,
    // within the 2000 ms limit.
    fw::DebounceTimer quick(1, [&] { ++fired; });
    quick.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 2000));
    EXPECT_FALSE(quick.isPending());
}

TEST(DebounceTimer, NeverReentersItsHandlerInsideANestedModalLoop)
{
    // The handler opens a modal window; while it is open the timer is
    // restarted and comes due. The handler must not run inside itself:
    // the run is deferred until the first run returns.
    int depth = 0, maxDepth = 0, runs = 0;
    // The handler needs the timer it belongs to, but t does not exist yet when the lambda is
    // built; the pointer is filled in before start.
    fw::DebounceTimer* timer = nullptr;
    fw::DebounceTimer t(1, [&] {
        ++runs;
        // depth counts nested runs of this handler; a maxDepth of 1 proves it never ran inside
        // itself.
        maxDepth = std::max(maxDepth, ++depth);
        if (runs == 1) {
            QDialog modal;
            modal.setObjectName(QStringLiteral("F_Modal"));
            ModalSeam seam;
            seam.expect(QStringLiteral("F_Modal"), [&](QDialog* d) {
                timer->start(); // typed again inside the modal window
                // qWait spins the event loop for 50 ms, far past the 1 ms interval, so the
                // restarted timer comes due inside the modal loop.
                QTest::qWait(50); // the timer comes due inside this loop
                EXPECT_EQ(runs, 1) << "handler re-entered";
                // The due run is held back as pending rather than dropped, which is what lets runs
                // reach 2 later.
                EXPECT_TRUE(timer->isPending());
                d->accept();
            });
            fw::ModalRunner::exec(&modal);
        }
        --depth;
    });
    timer = &t;
    t.start();
    // The deferred run happens only after the first run has returned and the event loop resumes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 2; }, 3000));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_FALSE(t.isPending());
}

TEST(DebounceTimer, HandlerErrorsAreShownAndDestroyingTheTimerInItsHandlerIsSafe)
{
    testsupport::ScriptedDialogs dialogs;
    // The handler's exception does not escape flushAll; it surfaces as this error box with the
    // exception text, and the run still counts as 1.
    dialogs.expect(fw::DialogKind::Error, QStringLiteral("Erro"), QStringLiteral("recarga falhou"));
    fw::DebounceTimer failing(60000, [] { throw std::runtime_error("recarga falhou"); });
    failing.start();
    EXPECT_EQ(fw::DebounceTimer::flushAll(), 1);

    auto* owner = new QObject;
    // The timer is created with owner, and the handler deletes owner while it is running. The
    // flush must still count the run and leave nothing pending.
    auto* self = new fw::DebounceTimer(60000, owner);
    self->setHandler([owner] { delete owner; });
    self->start();
    EXPECT_EQ(fw::DebounceTimer::flushAll(), 1);
    EXPECT_EQ(fw::DebounceTimer::pendingCount(), 0);
}
