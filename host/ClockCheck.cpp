#include "ClockCheck.h"

namespace host {

bool clockTooFarApart(const QDateTime& server, const QDateTime& local)
{
    // Compared in whole milliseconds rather than fractions of a day, so the
    // inclusive 3-hour bound is exact.
    constexpr qint64 bound = 3LL * 60 * 60 * 1000;
    const qint64 diff = local.msecsTo(server);
    return diff > bound || diff < -bound;
}

} // namespace host
