#pragma once
#include <QApplication>
#include <QCursor>

namespace fw {

// The hourglass while long work runs; restored when the scope ends, also
// when the work fails.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace fw
