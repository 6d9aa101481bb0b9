// Client dataset figures on 100,000 rows x 40 columns, measured against the
// raw libpq fetch of the same statement in the same run:
//   dataset_open_ratio   open through Query -> Provider -> ClientDataSet / raw PQexec + PQgetvalue of every cell
//   dataset_bytes_per_row, raw_bytes_per_row   heap kept by the open dataset / text bytes the server sent
//   dataset_filter_ms    TIPO IN (...) AND DATA_AGENDA_FILTRO = '...'
//   dataset_in2000_ms    SEQUENCIAL_PRODUTO IN (2,000 members)
//   dataset_locate_ms    locate by key (index built), and _cold_ms with the index build
//
// Server: VELNO_BENCH_PARAMS (a libpq connection string), otherwise the test
// cluster of VELNO_TEST_PGHOST as its superuser (VELNO_ADMIN_PASSWORD_FILE).
// The rows come from generate_series: no table is needed.

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Provider.h"
#include "db/Query.h"

#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

// Must equal the upper bound of generate_series in kStatement: the open benchmark checks the row
// count against it, and every per-row figure is divided by it.
constexpr int kRows = 100000;

// Forty columns built by generate_series, mixing text, numeric, date and timestamp types, with
// nulls in every tenth observacao and every fourth data_retorno. tipo cycles over eight letters
// with g % 8 and data_agenda_filtro over seven days with g % 7, so BM_Filter's four letters on one
// day match about 100000 * 4 / 56 ≈ 7,143 rows. sequencial_produto is g % 20000 + 1, so each
// product number occurs on 5 rows.
const char* kStatement = R"SQL(
SELECT g AS id_agenda_callcenter,
       (ARRAY['A','B','N','C','M','X','Z','L'])[1 + g % 8]::varchar(1) AS tipo,
       DATE '2026-12-14' + g % 7 AS data_agenda_filtro,
       TIMESTAMP '2026-12-14 08:00:00' + (g % 7) * INTERVAL '1 day' + (g % 36000) * INTERVAL '1 second' AS data_agenda,
       (g * 7 % 100000)::numeric(8) AS codigo_cliente,
       ('CLIENTE ' || g || ' COMERCIO DE ALIMENTOS LTDA')::varchar(60) AS razao_social,
       ('MERCADO ' || (g % 997))::varchar(40) AS fantasia,
       lpad(((g::bigint * 7919) % 100000000000000)::text, 14, '0')::varchar(14) AS cnpj_cpf,
       ('RUA DAS FLORES, ' || (g % 2000))::varchar(60) AS endereco,
       ('BAIRRO ' || (g % 300))::varchar(40) AS bairro,
       (ARRAY['SAO PAULO','CAMPINAS','SANTOS','RIBEIRAO PRETO','SOROCABA'])[1 + g % 5]::varchar(40) AS cidade,
       'SP'::varchar(2) AS uf,
       lpad((g % 100000000)::text, 8, '0')::varchar(8) AS cep,
       ('(11) 9' || lpad((g % 100000000)::text, 8, '0'))::varchar(20) AS telefone,
       ('contato' || g || '@cliente.com.br')::varchar(80) AS email,
       (g % 50 + 1)::numeric(6) AS codigo_representante,
       ('AGENTE ' || (g % 50 + 1))::varchar(40) AS nome_representante,
       round((g % 100000) / 7.0, 2)::numeric(15,2) AS limite_credito,
       round((g % 10000) / 3.0, 2)::numeric(15,2) AS saldo_devedor,
       round((g % 1000) / 11.0, 4)::numeric(15,4) AS preco_medio,
       (g % 365)::numeric(4) AS dias_ultima_compra,
       DATE '2025-01-01' + g % 700 AS data_ultima_compra,
       DATE '2020-01-01' + g % 1500 AS data_cadastro,
       CASE WHEN g % 10 = 0 THEN NULL ELSE ('Observacao do cliente ' || g) END::varchar(200) AS observacao,
       (g % 3)::numeric(1) AS situacao,
       (g % 2)::numeric(1) AS flag_vip,
       (g % 7 + 1)::numeric(1) AS dia_compra,
       round((g % 5000) * 1.5, 3)::numeric(15,3) AS peso_total,
       (g % 20000 + 1)::numeric(9) AS sequencial_produto,
       (ARRAY['UN','KG','CX'])[1 + g % 3]::varchar(3) AS unidade,
       round((g % 777) * 0.37, 2)::numeric(15,2) AS valor_ultima_compra,
       (g % 12 + 1)::numeric(2) AS qtde_pedidos_mes,
       CASE WHEN g % 4 = 0 THEN NULL ELSE (DATE '2026-11-01' + g % 40) END AS data_retorno,
       ('SEGMENTO ' || (g % 12))::varchar(30) AS segmento,
       (g % 9)::numeric(3) AS codigo_rota,
       ('ROTA ' || (g % 9))::varchar(30) AS descricao_rota,
       round((g % 100) / 3.0, 2)::numeric(5,2) AS percentual_desconto,
       (g % 4)::numeric(1) AS prioridade,
       CASE WHEN g % 3 = 0 THEN 'S' ELSE 'N' END::varchar(1) AS possui_pendencia,
       (g % 100000 + 500000)::numeric(10) AS numero_ultimo_pedido
  FROM generate_series(1, 100000) AS g
)SQL";

// Either a full libpq connection string in conninfo with user and password left empty, or a
// host-only string plus the superuser's credentials.
struct Server {
    QString conninfo;
    QString user;
    QString password;
};

// VELNO_BENCH_PARAMS takes precedence over VELNO_TEST_PGHOST, and the process exits with 2 when
// neither is set. An unreadable password file leaves the password empty, and only its first line,
// trimmed, is used.
Server server()
{
    Server s;
    const QString params = qEnvironmentVariable("VELNO_BENCH_PARAMS");
    if (!params.isEmpty()) {
        s.conninfo = params;
        return s;
    }
    const QString host = qEnvironmentVariable("VELNO_TEST_PGHOST");
    if (host.isEmpty()) {
        std::fprintf(stderr, "Set VELNO_BENCH_PARAMS (libpq connection string) or VELNO_TEST_PGHOST.\n");
        std::exit(2);
    }
    s.conninfo = QStringLiteral("host=%1 dbname=postgres").arg(host);
    s.user = QStringLiteral("postgres");
    QFile f(qEnvironmentVariable("VELNO_ADMIN_PASSWORD_FILE"));
    if (f.open(QIODevice::ReadOnly))
        s.password = QString::fromUtf8(f.readLine()).trimmed();
    return s;
}

PGconn* rawConnect(const Server& s)
{
    // The QByteArrays must outlive PQconnectdbParams, because v holds pointers into their buffers.
    const QByteArray db = s.conninfo.toUtf8(), user = s.user.toUtf8(), pw = s.password.toUtf8();
    // The whole conninfo is passed as the "dbname" value, and the final argument 1 (expand_dbname)
    // makes libpq parse it as a connection string. The user and password keywords are added only
    // when non-empty, and both arrays end with nullptr, as libpq requires.
    std::vector<const char*> k{"dbname"}, v{db.constData()};
    if (!user.isEmpty()) {
        k.push_back("user");
        v.push_back(user.constData());
    }
    if (!pw.isEmpty()) {
        k.push_back("password");
        v.push_back(pw.constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn* c = PQconnectdbParams(k.data(), v.data(), 1);
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "connect: %s\n", PQerrorMessage(c));
        std::exit(2);
    }
    return c;
}

// State shared by all benchmarks in the process. ds is the dataset left open by
// BM_OpenVersusRawFetch, which the filter, sort and locate benchmarks then work on. The figures
// are read by main after the runs.
struct Shared {
    Server srv;
    PGconn* raw = nullptr;
    db::Connection conn;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<db::Provider> provider;
    std::unique_ptr<db::ClientDataSet> ds; // open, for filter and locate
    double rawMs = 0, openMs = 0;
    double rawBytesPerRow = 0;
    double dataSetBytesPerRow = 0;
    double accountedBytesPerRow = 0;
};

// Built on the first call and never freed. This opens both the raw libpq connection and
// db::Connection to the same server, plus the one Query/Provider pair that every open reuses.
Shared& shared()
{
    static Shared* s = [] {
        auto* x = new Shared;
        x->srv = server();
        x->raw = rawConnect(x->srv);
        db::ConnectionParams p;
        p.server = x->srv.conninfo;
        p.user = x->srv.user;
        p.password = x->srv.password;
        x->conn.setParams(p);
        x->conn.open();
        x->query = std::make_unique<db::Query>(x->conn, QString::fromUtf8(kStatement));
        x->provider = std::make_unique<db::Provider>(*x->query);
        return x;
    }();
    return *s;
}

// Returning free memory to the system first keeps cached free blocks out of the reading.
// mallinfo2().uordblks is glibc's count of allocated bytes in use, so a before/after difference
// gives the bytes the dataset holds.
std::size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// Reads every cell of the statement straight from libpq.
std::size_t rawFetch(PGconn* c, std::size_t& bytes)
{
    PGresult* r = PQexec(c, kStatement);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "raw fetch: %s\n", PQresultErrorMessage(r));
        std::exit(2);
    }
    const int rows = PQntuples(r), cols = PQnfields(r);
    std::size_t sum = 0;
    bytes = 0;
    for (int i = 0; i < rows; ++i)
        for (int c2 = 0; c2 < cols; ++c2) {
            const char* v = PQgetvalue(r, i, c2);
            // Reading the first byte of every cell into a returned sum keeps the loop from being
            // optimised away; the caller passes the sum to DoNotOptimize.
            sum += std::size_t(static_cast<unsigned char>(v[0])) + std::size_t(PQgetisnull(r, i, c2));
            // PQgetlength counts text bytes without a terminator and is 0 for nulls, so this is
            // the payload the server sent.
            bytes += std::size_t(PQgetlength(r, i, c2));
        }
    PQclear(r);
    return sum;
}

// The raw fetch and the open through the chain alternate inside each
// iteration, so both see the same load on the machine and the server.
void BM_OpenVersusRawFetch(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Shared& s = shared();
    double rawMs = 0, openMs = 0;
    int n = 0;
    for (auto _ : state) {
        std::size_t bytes = 0;
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(rawFetch(s.raw, bytes));
        const auto t1 = Clock::now();

        // The previous dataset is freed before the heap reading, so the difference counts only the
        // new one.
        s.ds.reset();
        const std::size_t before = heapInUse();
        auto ds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Telemarketing"));
        ds->setProvider(s.provider.get());
        // Construction and setProvider happen before t2, so only open() is timed.
        const auto t2 = Clock::now();
        ds->open();
        const auto t3 = Clock::now();

        // Stops before the per-row figures are computed with a wrong divisor.
        if (ds->recordCount() != kRows) {
            state.SkipWithError("wrong row count");
            break;
        }
        s.rawBytesPerRow = double(bytes) / kRows;
        s.dataSetBytesPerRow = double(heapInUse() - before) / kRows;
        s.accountedBytesPerRow = double(ds->memoryBytes()) / kRows;
        // Kept open for the filter, sort and locate benchmarks that run after this one.
        s.ds = std::move(ds);
        rawMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        openMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
        ++n;
        // The reported time is the raw fetch plus the open, excluding the heap readings. For
        // example, 200 ms raw and 300 ms open give 500 ms.
        state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
    }
    // Averages over the iterations that completed. main divides open by raw, so 300 / 200 prints
    // 1.50 x.
    if (n) {
        s.rawMs = rawMs / n;
        s.openMs = openMs / n;
        state.counters["raw_ms"] = s.rawMs;
        state.counters["open_ms"] = s.openMs;
    }
}

void BM_Filter(benchmark::State& state)
{
    Shared& s = shared();
    db::ClientDataSet& ds = *s.ds;
    // Each iteration sets a different day (15, 16, 17 in turn), so no two consecutive filter texts
    // are equal.
    ds.setFiltered(true);
    int day = 0;
    for (auto _ : state) {
        ds.setFilter(QStringLiteral(" TIPO IN ( 'A' , 'B' , 'N' , 'C' ) AND DATA_AGENDA_FILTRO = '%1/12/2026'").arg(15 + day));
        day = (day + 1) % 3;
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.counters["visible"] = ds.recordCount();
}

void BM_In2000(benchmark::State& state)
{
    Shared& s = shared();
    db::ClientDataSet& ds = *s.ds;
    ds.setFiltered(true);
    // Two disjoint lists are alternated so each setFilter changes the text. List 0 holds 1, 11,
    // ..., 19991 and list 1 holds 2, 12, ..., 19992. With 5 rows per product, each list shows
    // 10,000 rows.
    QStringList ids[2];
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 2000; ++i)
            ids[k] << QString::number(1 + (i * 10 + k) % 20000);
    const QString text[2] = {QStringLiteral("SEQUENCIAL_PRODUTO IN (%1)").arg(ids[0].join(QStringLiteral(" , "))),
                             QStringLiteral("SEQUENCIAL_PRODUTO IN (%1)").arg(ids[1].join(QStringLiteral(" , ")))};
    int k = 0;
    for (auto _ : state) {
        ds.setFilter(text[k]);
        k ^= 1;
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.counters["visible"] = ds.recordCount();
}

// A click on a column title of a 100,000-row grid: the visible rows sorted by
// a text column, then by a number, each direction in turn.
void BM_Sort(benchmark::State& state)
{
    Shared& s = shared();
    db::ClientDataSet& ds = *s.ds;
    // Unfiltered, so all 100,000 rows are sorted. The four orders cycle, so each iteration changes
    // the sort key or its direction.
    ds.setFiltered(false);
    const QString orders[] = {QStringLiteral("FANTASIA"), QStringLiteral("CODIGO_CLIENTE DESC"),
                              QStringLiteral("FANTASIA DESC"), QStringLiteral("CODIGO_CLIENTE")};
    int k = 0;
    for (auto _ : state) {
        ds.setIndexFieldNames(orders[k]);
        k = (k + 1) % 4;
        benchmark::DoNotOptimize(ds.recordCount());
    }
    // Clears the index order so BM_Locate sees the rows in their natural order.
    ds.setIndexFieldNames(QString());
}

void BM_Locate(benchmark::State& state)
{
    Shared& s = shared();
    db::ClientDataSet& ds = *s.ds;
    ds.setFiltered(false);
    // A fixed seed gives the same key sequence on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> key(1, kRows);
    // Argument 0 times locate on an index already built; argument 1 forces a rebuild before each
    // locate.
    const bool cold = state.range(0) != 0;
    // This first locate builds the index outside the timed loop, so warm timings exclude the
    // build.
    ds.locate(QStringLiteral("ID_AGENDA_CALLCENTER"), 1);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            ds.refilter(); // the visible rows are re-made: the index must be rebuilt
            state.ResumeTiming();
        }
        if (!ds.locate(QStringLiteral("ID_AGENDA_CALLCENTER"), key(rng)))
            state.SkipWithError("key not found");
    }
}

// The open benchmark is registered first because the ones after it dereference the dataset it
// leaves in Shared. It runs exactly 5 iterations, timed manually.
BENCHMARK(BM_OpenVersusRawFetch)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_In2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Locate)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
// With fixed iterations, the run name gains "iterations:20", which is the key main looks up.
BENCHMARK(BM_Locate)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Keeps each benchmark's mean real time per iteration, in milliseconds.
class Collector : public benchmark::ConsoleReporter {
public:
    // Keyed by run name, for example "BM_Filter/real_time", as main's lookups expect.
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred)
                ms[r.benchmark_name()] = r.GetAdjustedRealTime() * toMs(r.time_unit);
    }

private:
    static double toMs(benchmark::TimeUnit u)
    {
        switch (u) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1;
        case benchmark::kSecond: return 1e3;
        }
        // Reached only for a unit the switch does not list.
        return 1;
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Collector collector;
    // Sends benchmark's console table to stderr, so stdout carries only the figure lines printed
    // below.
    collector.SetOutputStream(&std::cerr);
    collector.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    Shared& s = shared();
    // Returns -1 when the run is missing or ended in error.
    auto get = [&](const char* n) { auto it = collector.ms.find(n); return it == collector.ms.end() ? -1.0 : it->second; };
    const double raw = s.rawMs;
    const double open = s.openMs;
    std::printf("raw_fetch_ms: %.1f ms\n", raw);
    std::printf("dataset_open_ms: %.1f ms\n", open);
    // Prints -1 when no raw fetch was timed, which avoids a division by zero.
    std::printf("dataset_open_ratio: %.2f x\n", raw > 0 ? open / raw : -1.0);
    std::printf("dataset_bytes_per_row: %.0f bytes\n", s.dataSetBytesPerRow);
    std::printf("dataset_accounted_bytes_per_row: %.0f bytes\n", s.accountedBytesPerRow);
    std::printf("raw_bytes_per_row: %.0f bytes\n", s.rawBytesPerRow);
    std::printf("dataset_filter_ms: %.2f ms\n", get("BM_Filter/real_time"));
    std::printf("dataset_in2000_ms: %.2f ms\n", get("BM_In2000/real_time"));
    std::printf("dataset_sort_ms: %.2f ms\n", get("BM_Sort/real_time"));
    std::printf("dataset_locate_ms: %.4f ms\n", get("BM_Locate/0/real_time"));
    std::printf("dataset_locate_cold_ms: %.2f ms\n", get("BM_Locate/1/iterations:20/real_time"));
    return 0;
}
