#include "host/ClockCheck.h"

namespace host {

namespace {

// The server's clock has no fraction of a second: the workstation's is cut
// to whole seconds as well, or a workstation exactly 3 hours away would be
// 3 hours and some milliseconds away.
QDateTime wholeSeconds(const QDateTime& t)
{
    return t.addMSecs(-t.time().msec());
}

} // namespace

bool clockTooFarApart(const QDateTime& server, const QDateTime& local)
{
    // Compared in whole seconds rather than fractions of a day, so the
    // inclusive 3-hour bound is exact.
    constexpr qint64 bound = 3LL * 60 * 60;
    const qint64 diff = wholeSeconds(local).secsTo(wholeSeconds(server));
    return diff > bound || diff < -bound;
}

} // namespace host
