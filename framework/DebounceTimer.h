#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

namespace fw {

// A single-shot, restartable timer that runs one handler (the typing-pause
// searches and delayed reloads of the windows). Every start() restarts the
// interval. The handler runs under guardEvent.
//
// Re-entrancy: the handler never runs inside itself. If the timer comes due
// while its handler is still running (for instance the handler opened a
// modal window and the user typed again inside it), the run is deferred
// and the timer restarts when the handler returns.
//
// All live timers are registered so that tests can fire the pending ones at
// once with flushAll() instead of sleeping.
class DebounceTimer : public QObject {
    Q_OBJECT
public:
    explicit DebounceTimer(int intervalMs, QObject* parent = nullptr);
    DebounceTimer(int intervalMs, std::function<void()> handler, QObject* parent = nullptr);
    ~DebounceTimer() override;

    void setHandler(std::function<void()> handler) { m_handler = std::move(handler); }
    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }

    void start();                 // (re)starts the interval
    void stop();                  // cancels a pending run (also a deferred one)
    bool isPending() const { return m_timer.isActive() || m_deferred; }
    bool isRunning() const { return m_running; }
    int runCount() const { return m_runs; }

    // Runs the handler now if a run is pending and the handler is not
    // already running; returns true if it ran.
    bool flush();

    // Fires every pending timer that is not running, repeating while
    // handlers start further timers (bounded); returns the number of runs.
    static int flushAll();
    static int pendingCount();

signals:
    void fired();

private:
    void onTimeout();
    void run();

    QTimer m_timer;
    std::function<void()> m_handler;
    bool m_running = false;
    bool m_deferred = false;
    int m_runs = 0;
};

} // namespace fw
