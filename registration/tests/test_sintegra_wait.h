#pragma once
#include <QEventLoop>
#include <QTimer>

namespace testsupport {

// Runs the event loop until `done` holds or `ms` passed; returns `done()`.
// The browser answers asynchronously, so tests wait for a state, never for
// a fixed time.
template <typename Pred>
bool waitFor(Pred done, int ms = 20000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer tick;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(5);
    limit.start(ms);
    loop.exec();
    return done();
}

} // namespace testsupport
