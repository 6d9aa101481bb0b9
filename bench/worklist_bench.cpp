// Work-list figures on the bench-scale stand-in (100,000 customers), as the
// default agent with "Todos" checked (every customer of the company):
//   worklist_open_ratio       CarregaClientes (statement + dataset + grid) / raw PQexec + PQgetvalue
//                             of the same statement with the same values, same run
//   worklist_filter_ms        a status box click: filter timer fired, grid repainted
//   worklist_search_ms        one keystroke in the search box, grid repainted
//   worklist_load_statements  statements sent by one CarregaClientes
// Needs VELNO_DB_DIR / VELNO_TEST_PGHOST of a bench-scale cluster (bench/run.sh).
#include "bench/BenchRawSession.h"
#include "bench/BenchSupport.h"
#include "db/ClientDataSet.h"
#include "framework/DebounceTimer.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "worklist/TF_Telemarketing.h"
#include "worklist/WorkListStatements.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::ms;

} // namespace

int main(int argc, char** argv)
{
    const auto config = bench::prepareWindowProcess();
    QApplication app(argc, argv);
    const auto sessao = bench::clusterSession("worklist_bench");
    if (!sessao)
        return 2;
    db::TGlobal_Library& lib = sessao->lib();
    const db::ConnectionParams& p = sessao->params();

    auto w = std::make_unique<TF_Telemarketing>();
    w->resize(1280, 760);
    w->show();
    QApplication::processEvents();
    if (!w->ckbTodos->isVisible()) {
        std::fprintf(stderr, "worklist_bench: company 1 must allow \"Todos\"\n");
        return 2;
    }
    // The reload the work list runs when a call window closes: the agent's
    // own list (as it opened), the current row kept.
    std::vector<double> reloadMs;
    for (int i = 0; i < 3; ++i) {
        auto t0 = Clock::now();
        w->CarregaClientes();
        w->gridClientes()->viewport()->repaint();
        reloadMs.push_back(ms(t0, Clock::now()));
    }
    QTest::mouseClick(w->ckbTodos, Qt::LeftButton); // every customer: the big list
    QApplication::processEvents();

    // Raw fetch of the same statement with the same values, on a second
    // session set up the same way.
    PGconn* raw = bench::rawSession(p, "worklist_bench");
    if (!raw)
        return 2;
    db::Query probe(lib.DBXConnection(), worklist::qTelemarketing().sql);
    const QByteArray sql = probe.preparedText();
    const QByteArray tipo = w->ParametroCallcenterTipoVisualizacao().toUtf8();
    const QByteArray monday = w->V_DataInicioSemana.toString(Qt::ISODate).toUtf8();
    const std::vector<const char*> vals{"0", tipo.constData(), monday.constData()};

    std::vector<double> rawMs, openMs;
    int rows = 0;
    quint64 statements = 0;
    for (int i = 0; i < 3; ++i) {
        auto t0 = Clock::now();
        const std::optional<int> nr = bench::rawFetch(raw, sql, vals, "worklist_bench");
        if (!nr) {
            PQfinish(raw);
            return 2;
        }
        auto t1 = Clock::now();
        const quint64 before = lib.DBXConnection().statementCount();
        w->CarregaClientes();
        w->gridClientes()->viewport()->repaint();
        auto t2 = Clock::now();
        statements = lib.DBXConnection().statementCount() - before;
        rawMs.push_back(ms(t0, t1));
        openMs.push_back(ms(t1, t2));
        rows = *nr;
    }
    PQfinish(raw);

    // A status box: click, the 500 ms pause is skipped, then the repaint.
    std::vector<double> filterMs;
    for (int i = 0; i < 6; ++i) {
        auto t0 = Clock::now();
        QTest::mouseClick(i % 2 ? w->ckbVendas : w->ckbSemVendas, Qt::LeftButton);
        fw::DebounceTimer::flushAll();
        w->gridClientes()->viewport()->repaint();
        filterMs.push_back(ms(t0, Clock::now()));
    }
    // One keystroke in the search box (by "Nome Fantasia").
    w->cbPesquisarPor->setCurrentIndex(2);
    emit w->cbPesquisarPor->activated(2);
    std::vector<double> searchMs;
    for (const char* key : {"m", "e", "r", "c"}) {
        auto t0 = Clock::now();
        QTest::keyClicks(w->edtPesquisa, QString::fromLatin1(key));
        w->gridClientes()->viewport()->repaint();
        searchMs.push_back(ms(t0, Clock::now()));
    }

    std::printf("worklist_rows: %d rows\n", rows);
    std::printf("worklist_raw_fetch_ms: %.1f ms\n", median(rawMs));
    std::printf("worklist_open_ms: %.1f ms\n", median(openMs));
    std::printf("worklist_open_ratio: %.2f x\n", median(openMs) / median(rawMs));
    std::printf("worklist_filter_ms: %.1f ms\n", median(filterMs));
    std::printf("worklist_search_ms: %.1f ms\n", median(searchMs));
    std::printf("worklist_load_statements: %llu statements\n", static_cast<unsigned long long>(statements));
    std::printf("worklist_reload_after_call_ms: %.1f ms\n", median(reloadMs));
    w->close();
    w.reset();
    return 0;
}
