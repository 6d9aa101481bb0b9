#pragma once
// What every benchmark program shares: the clock, the median, the module's
// connection parameters for the cluster's default agent and its opened
// connection.
#include "db/Connection.h"
#include "db/GlobalLibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
inline double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The first line of a file ("" when it cannot be read).
inline QString firstLine(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine()).trimmed() : QString();
}

// The host's parameters for the default agent of the cluster named by
// VELNO_DB_DIR / VELNO_TEST_PGHOST, company 1; VELNO_BENCH_DBNAME names the
// database (default velno). Without a cluster: a message naming `program`.
inline std::optional<db::ConnectionParams> clusterParams(const char* program)
{
    const QString dir = qEnvironmentVariable("VELNO_DB_DIR");
    const QString agente = dir.isEmpty() ? QString() : firstLine(dir + QStringLiteral("/agent-passwords"));
    if (agente.isEmpty()) {
        std::fprintf(stderr, "%s: VELNO_DB_DIR of a cluster is needed\n", program);
        return std::nullopt;
    }
    const QString banco = qEnvironmentVariableIsEmpty("VELNO_BENCH_DBNAME") ? QStringLiteral("velno")
                                                                           : qEnvironmentVariable("VELNO_BENCH_DBNAME");
    db::ConnectionParams p;
    p.server = QStringLiteral("host=%1 dbname=%2").arg(qEnvironmentVariable("VELNO_TEST_PGHOST"), banco);
    p.user = agente.section(u':', 0, 0);
    p.password = agente.section(u':', 1);
    p.extra.insert(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    return p;
}

// The module's library object, live (Global_Library) while this lives, its
// connection opened with `params`.
class ModuleSession {
public:
    explicit ModuleSession(const db::ConnectionParams& params) : m_params(params)
    {
        db::TGlobal_Library::setInstance(&m_lib);
        try {
            m_lib.DBXConnection().setParams(params);
            m_lib.DBXConnection().open();
        } catch (...) {
            db::TGlobal_Library::setInstance(nullptr);
            throw;
        }
    }
    ~ModuleSession() { db::TGlobal_Library::setInstance(nullptr); }
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    db::TGlobal_Library& lib() { return m_lib; }
    db::Connection& conn() { return m_lib.DBXConnection(); }
    const db::ConnectionParams& params() const { return m_params; }

private:
    db::ConnectionParams m_params;
    db::TGlobal_Library m_lib;
};

// The opened session of the cluster's default agent (clusterParams); null
// without a cluster (a message naming `program`).
inline std::unique_ptr<ModuleSession> clusterSession(const char* program)
{
    const auto params = clusterParams(program);
    return params ? std::make_unique<ModuleSession>(*params) : nullptr;
}

// Before the application object of a benchmark that shows windows:
// offscreen, the ERP server's time zone, and a configuration folder of the
// run (windows save their filter boxes on close; the user's own file stays
// untouched). The folder lives as long as the returned object.
inline std::unique_ptr<QTemporaryDir> prepareWindowProcess()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "America/Sao_Paulo");
    auto config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
    return config;
}

} // namespace bench
