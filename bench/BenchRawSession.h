#pragma once
// The raw side of the "module vs raw fetch" figures: a plain libpq session
// set up as the module sets up its own, and a fetch that reads every value.
// Only for benchmarks that link libpq.
#include "bench/BenchSupport.h"

#include <QByteArray>
#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace bench {

// A second session of the agent of `p`: the role password checked, the
// module's role, its session formats and company 1. Null (the reason on
// stderr, naming `program`) when the server refuses the connection.
inline PGconn* rawSession(const db::ConnectionParams& p, const char* program)
{
    const QByteArray conninfo = (p.server + QStringLiteral(" user=") + p.user + QStringLiteral(" password=") + p.password).toUtf8();
    PGconn* raw = PQconnectdb(conninfo.constData());
    if (PQstatus(raw) != CONNECTION_OK) {
        std::fprintf(stderr, "%s: %s", program, PQerrorMessage(raw));
        PQfinish(raw);
        return nullptr;
    }
    const QByteArray role = firstLine(qEnvironmentVariable("VELNO_ROLE_PASSWORD_FILE")).toUtf8();
    const char* v[1] = {role.constData()};
    PQclear(PQexecParams(raw, "SELECT velno.verifica_senha_papel($1)", 1, nullptr, v, nullptr, nullptr, 0));
    for (const char* s : {"SET ROLE velno_user", "CALL velno.set_nls_parameters()", "CALL pkg_velno.set_empresa(1)"})
        PQclear(PQexec(raw, s));
    return raw;
}

// Runs `sql` with the text values `vals` and reads every value of every row
// (PQgetvalue), as a client that uses the rows would. The rows fetched, or
// nothing (the server's message on stderr, naming `program`) when the
// statement fails.
inline std::optional<int> rawFetch(PGconn* raw, const QByteArray& sql, const std::vector<const char*>& vals,
                                   const char* program)
{
    PGresult* r = PQexecParams(raw, sql.constData(), int(vals.size()), nullptr, vals.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s: %s", program, PQresultErrorMessage(r));
        PQclear(r);
        return std::nullopt;
    }
    std::size_t bytes = 0;
    const int nr = PQntuples(r), nc = PQnfields(r);
    for (int row = 0; row < nr; ++row)
        for (int c = 0; c < nc; ++c)
            bytes += std::strlen(PQgetvalue(r, row, c));
    PQclear(r);
    volatile std::size_t lidos = bytes; // the reads are the point: kept
    (void)lidos;
    return nr;
}

} // namespace bench
