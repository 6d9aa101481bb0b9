#pragma once
#include <QDateTime>

namespace host {

// True when the server and local clocks are more than 3 hours apart; exactly
// 3 hours is still accepted. Both are compared in whole seconds (the
// server's clock has none). Both are wall-clock times: the workstation must
// run in the ERP server's time zone (see README.md).
bool clockTooFarApart(const QDateTime& server, const QDateTime& local);

inline const char* clockWarningText() { return "Data/hora do servidor é muito diferente do computador local."; }

} // namespace host
