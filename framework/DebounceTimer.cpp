/*
 * Wraps a single-shot QTimer that runs a handler after a pause, and each start() restarts the
 * pause. A timeout that arrives while the handler is running sets m_deferred instead of nesting,
 * and run() restarts the timer once the handler returns. Every instance sits in a static registry
 * so flushAll and pendingCount can reach all live timers.
 */
#include "framework/DebounceTimer.h"

#include "framework/Abort.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace fw {

namespace {

std::vector<DebounceTimer*>& registry()
{
    static std::vector<DebounceTimer*> timers;
    return timers;
}

} // namespace

DebounceTimer::DebounceTimer(int intervalMs, QObject* parent) : DebounceTimer(intervalMs, {}, parent) {}

DebounceTimer::DebounceTimer(int intervalMs, std::function<void()> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DebounceTimer::onTimeout);
    registry().push_back(this);
}

DebounceTimer::~DebounceTimer()
{
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void DebounceTimer::start()
{
    // A fresh start replaces any deferred run.
    m_deferred = false;
    m_timer.start();
}

void DebounceTimer::stop()
{
    m_deferred = false;
    m_timer.stop();
}

void DebounceTimer::onTimeout()
{
    if (m_running) {
        m_deferred = true; // run again once the current run returns
        return;
    }
    run();
}

bool DebounceTimer::flush()
{
    if (m_running || !isPending())
        return false;
    m_timer.stop();
    m_deferred = false;
    run();
    return true;
}

void DebounceTimer::run()
{
    // The QPointer detects the handler deleting this timer, after which no member may be touched.
    // The handler is copied so that setHandler inside it does not destroy the running function.
    QPointer<DebounceTimer> self(this);
    m_running = true;
    ++m_runs;
    if (m_handler) {
        auto handler = m_handler; // the handler may replace itself
        guardEvent(handler);
    }
    if (!self)
        return; // the handler destroyed its owner
    m_running = false;
    emit fired();
    if (self && m_deferred) {
        m_deferred = false;
        m_timer.start();
    }
}

int DebounceTimer::flushAll()
{
    int runs = 0;
    // A handler may start other timers (or its own again); keep going while
    // something is pending, but never forever.
    for (int round = 0; round < 100; ++round) {
        // QPointers are used because a flushed handler may delete other timers. Timers that
        // handlers start are picked up in the next round, for at most 100 rounds.
        std::vector<QPointer<DebounceTimer>> snapshot;
        for (DebounceTimer* t : registry())
            if (t->isPending() && !t->isRunning())
                snapshot.emplace_back(t);
        if (snapshot.empty())
            return runs;
        for (auto& t : snapshot)
            if (t && t->flush())
                ++runs;
    }
    qWarning() << "DebounceTimer::flushAll: timers keep restarting themselves; gave up after 100 rounds";
    return runs;
}

int DebounceTimer::pendingCount()
{
    int n = 0;
    for (DebounceTimer* t : registry())
        if (t->isPending())
            ++n;
    return n;
}

} // namespace fw
