#pragma once
#include <QDateTime>

namespace host {

// True when the server and local clocks are more than 3 hours apart; exactly
// 3 hours is still accepted.
bool clockTooFarApart(const QDateTime& server, const QDateTime& local);

inline const char* clockWarningText() { return "Data/hora do servidor é muito diferente do computador local."; }

} // namespace host
