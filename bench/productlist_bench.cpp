// Product price list figures on the bench-scale stand-in (5,000 products), as
// the default agent in company 1, for the agent's customer whose last invoiced
// order has the most items, on the company's wholesale table (price by
// condition, with bands) and its 30-day condition:
//   productlist_rows          rows of the list
//   productlist_raw_fetch_ms  PQexecParams of the same statement text with the same values
//                             and every value read (PQgetvalue), on a second session set up
//                             the same way, same run (median of 5)
//   productlist_open_ms       open of CDS_ConsultaPrecos through the data module: bind,
//                             statement, typed columns, display formats (median of 5)
//   productlist_open_ratio    open / raw fetch (goal 1.5 or less)
//   productlist_open_statements  statements sent by one open (goal 1)
// Options: --sql prints the statement as sent; --explain prints EXPLAIN
// (ANALYZE, BUFFERS) of it with the same values.
// Needs VELNO_DB_DIR / VELNO_TEST_PGHOST of a cluster (bench/run.sh gives the
// bench-scale one); VELNO_BENCH_DBNAME names the database (default velno).
#include "bench/BenchRawSession.h"
#include "bench/BenchSales.h"
#include "bench/BenchSupport.h"
#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "sales/DMChain.h"
#include "sales/ProductListStatements.h"
#include "sales/TDMTelemarketing.h"

#include <QCoreApplication>
#include <QStringList>
#include <libpq-fe.h>

#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::ms;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const auto sessao = bench::clusterSession("productlist_bench");
    if (!sessao)
        return 2;
    db::Connection& conn = sessao->conn();
    const db::ConnectionParams& p = sessao->params();

    // Who and what, read before the clock starts.
    QVariantMap valores;
    {
        db::Query q(conn, QStringLiteral(
                              "SELECT X.CODIGO_CLIENTE, X.CODIGO_REPRESENTANTE,"
                              "       (SELECT T.SEQUENCIAL_TABELA_PRECO FROM VELNO_VEN.TABELA_PRECO T"
                              "         WHERE T.CODIGO_EMPRESA = 1 AND T.TIPO_PRECO = 'CA' AND T.VARIACAO_UNIDADE_VENDIDA = 1"
                              "         ORDER BY T.SEQUENCIAL_TABELA_PRECO FETCH FIRST 1 ROWS ONLY) AS TABELA"
                              "  FROM (SELECT P.CODIGO_CLIENTE, P.CODIGO_REPRESENTANTE, COUNT(*) AS N"
                              "          FROM VELNO_VEN.PEDIDO P"
                              "          JOIN VELNO_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
                              "          JOIN VELNO_RH.FUNCIONARIO F ON F.ID_ENTIDADE = P.CODIGO_REPRESENTANTE"
                              "         WHERE P.CODIGO_EMPRESA = 1 AND P.SITUACAO = 'F' AND F.USERNAME = SESSION_USER"
                              "         GROUP BY P.SEQUENCIAL_PEDIDO, P.CODIGO_CLIENTE, P.CODIGO_REPRESENTANTE"
                              "         ORDER BY N DESC, P.SEQUENCIAL_PEDIDO FETCH FIRST 1 ROWS ONLY) X"));
        q.open();
        if (q.rowCount() == 0 || q.value(0, 2).isNull()) {
            std::fprintf(stderr, "productlist_bench: no invoiced order of the agent or no wholesale table in company 1\n");
            return 2;
        }
        valores = {{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), q.value(0, 2)},
                   {QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), 2},
                   {QStringLiteral("CODIGO_EMPRESA"), 1},
                   {QStringLiteral("CODIGO_REPRESENTANTE"), q.value(0, 1)},
                   {QStringLiteral("CODIGO_CLIENTE"), q.value(0, 0)},
                   {QStringLiteral("ID_CAMPANHA_FIFO"), 0},
                   {QStringLiteral("CONDICAO_DESCONTO_VALOR"), 2},
                   {QStringLiteral("CONDICAO_DESCONTO_ACRESCER"), 1},
                   {QStringLiteral("COND_DESCONTO_ACRESCER_FIFO"), 0}};
    }

    // The same text and values for the raw fetch: the module's own rewrite
    // of :NAME into $n, the values in the text form it sends.
    db::Query probe(conn, sales::lista::qConsultaPrecos().sql);
    const QByteArray sql = probe.preparedText();
    std::vector<QByteArray> texto;
    for (const QString& nome : probe.paramNames()) {
        QByteArray t;
        bool nulo = false;
        unsigned oid = 0;
        db::encodeParam(valores.value(nome.toUpper()), t, nulo, oid);
        texto.push_back(t);
    }
    std::vector<const char*> vals;
    for (const QByteArray& t : texto)
        vals.push_back(t.constData());

    PGconn* raw = bench::rawSession(p, "productlist_bench");
    if (!raw)
        return 2;
    if (args.contains(QStringLiteral("--sql"))) {
        std::printf("%s\n", sql.constData());
        for (int i = 0; i < probe.paramNames().size(); ++i)
            std::printf("-- $%d = %s = %s\n", i + 1, qPrintable(probe.paramNames().at(i)), texto[std::size_t(i)].constData());
    }
    if (args.contains(QStringLiteral("--explain"))) {
        const QByteArray explain = "EXPLAIN (ANALYZE, BUFFERS) " + sql;
        PGresult* r = PQexecParams(raw, explain.constData(), int(vals.size()), nullptr, vals.data(), nullptr, nullptr, 0);
        for (int i = 0; i < PQntuples(r); ++i)
            std::printf("%s\n", PQgetvalue(r, i, 0));
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            std::fprintf(stderr, "%s", PQresultErrorMessage(r));
        PQclear(r);
    }

    bench::SilentPrompts ninguem;
    sales::TDMTelemarketing dm(conn, ninguem, sales::DMOwner::Atendimento);
    sales::DMChain& lista = dm.chain(u"Q_ConsultaPrecos");

    std::vector<double> rawMs, openMs;
    int rows = 0;
    quint64 statements = 0;
    for (int i = 0; i < 6; ++i) {
        const auto t0 = Clock::now();
        if (!bench::rawFetch(raw, sql, vals, "productlist_bench")) {
            PQfinish(raw);
            return 2;
        }
        const auto t1 = Clock::now();
        const quint64 antes = conn.statementCount();
        lista.reopen(valores);
        const auto t2 = Clock::now();
        statements = conn.statementCount() - antes;
        rows = lista.cds().recordCount();
        if (i == 0)
            continue; // the first round warms both sessions' caches
        rawMs.push_back(ms(t0, t1));
        openMs.push_back(ms(t1, t2));
    }
    PQfinish(raw);

    std::printf("productlist_rows: %d rows\n", rows);
    std::printf("productlist_raw_fetch_ms: %.1f ms\n", median(rawMs));
    std::printf("productlist_open_ms: %.1f ms\n", median(openMs));
    std::printf("productlist_open_ratio: %.2f x\n", median(openMs) / median(rawMs));
    std::printf("productlist_open_statements: %llu statements\n", static_cast<unsigned long long>(statements));
    return 0;
}
