#pragma once
#include "db/Connection.h"

#include <QString>
#include <memory>

namespace db {

// Where the VELNO_USER role password comes from. It is a setting of the
// installation, never a host parameter, never logged or shown:
//  1. VELNO_ROLE_PASSWORD_FILE  - a file holding it (first line), or
//  2. the settings file's "database/rolePasswordFile" entry (QSettings,
//     organisation "VELNO", application "Telemarketing").
// Throws DbError when none is configured or the file cannot be read.
QString rolePasswordFromSettings();

// Time-outs and TLS of every connection the module opens (see
// ConnectionSettings for what each guards against and the defaults). Each
// entry of the settings file's "database" group can be overridden by an
// environment variable, which wins:
//   database/connectTimeoutSeconds            VELNO_DB_CONNECT_TIMEOUT
//   database/keepalivesIdleSeconds            VELNO_DB_KEEPALIVES_IDLE
//   database/keepalivesIntervalSeconds        VELNO_DB_KEEPALIVES_INTERVAL
//   database/keepalivesCount                  VELNO_DB_KEEPALIVES_COUNT
//   database/tcpUserTimeoutSeconds            VELNO_DB_TCP_USER_TIMEOUT
//   database/statementTimeoutSeconds          VELNO_DB_STATEMENT_TIMEOUT
//   database/idleInTransactionTimeoutSeconds  VELNO_DB_IDLE_IN_TRANSACTION_TIMEOUT
//   database/sslMode                          VELNO_DB_SSLMODE (TCP links)
//   database/sslRootCert                      VELNO_DB_SSLROOTCERT
// libpq's own PG* variables for these are not consulted: the installation
// decides, and the host's connection text overrides. A value that is not a
// whole number of seconds from 0 to 86400 (or not an sslmode libpq knows)
// throws DbError naming the entry.
ConnectionSettings connectionSettingsFromInstallation();

// Turns "DEFAULT COMPANY" text into the company number: accepts "12", "12.0"
// and "12,0"; empty or unconvertible text gives 0.
double companyFromText(const QString& text);

// The module-wide holder of the shared connection (DBXConnection). Created
// when the module loads, released by LibExit. Its session set-up runs after
// every connect, automatic reconnections included: role, language settings,
// company (the last one set through defineEmpresa, else the default).
class TGlobal_Library {
public:
    TGlobal_Library();
    ~TGlobal_Library();

    Connection& DBXConnection() { return m_conn; }

    // Session set-up of a freshly opened connection (also used by the extra
    // connections of the payment operations).
    static void DBXConnectionAfterConnect(Connection& c);

    // Module-wide instance (Global_Library); null before load / after exit.
    static TGlobal_Library* instance();
    static void setInstance(TGlobal_Library* lib);

private:
    Connection m_conn;
};

// Sets the session's company (pkg_velno.set_empresa) and keeps it, so an
// automatic reconnection's set-up restores it instead of "DEFAULT COMPANY"
// (an explicit new session starts in the default company again).
void defineEmpresa(Connection& c, double empresa);

// The shared connection of the loaded module; throws when there is none.
Connection& sharedConnection();

} // namespace db
