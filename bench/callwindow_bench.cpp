// Call-window figures, through the window itself (offscreen), for a new
// order of the customer with the heaviest history, its first agent, company 1:
//   callwindow_open_statements  statements sent from creating the window to
//                               the shown window (goal: 40 or fewer, none per row)
//   callwindow_open_ms          the same opening, wall time (median of 7)
//   callwindow_graph_ms         the "Faturamento / Mês (R$)" graph read when
//                               its page is shown (median of 7)
//   callwindow_customer         the customer measured, its orders and stores
// Needs VELNO_DB_DIR and VELNO_TEST_PGHOST of a cluster (bench/run.sh gives the
// bench-scale one); VELNO_BENCH_DBNAME names the database (default velno;
// velno_template on a test-scale cluster).
#include "bench/BenchSupport.h"
#include "attendance/PainelPerfilCliente.h"
#include "attendance/TF_TelemarketingAtendimento.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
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

    const auto sessao = bench::clusterSession("callwindow_bench");
    if (!sessao)
        return 2;
    db::Connection& conn = sessao->conn();

    // What the work-list row carries, read before the clock starts.
    attendance::ContextoAtendimento c;
    int pedidos = 0;
    int lojas = 0;
    {
        db::Query q(conn, QStringLiteral(
                              "SELECT C.CODIGO_CLIENTE, C.CGC, C.CGC_MATRIZ, C.ID_ENTIDADE, CR.CODIGO_REPRESENTANTE, X.N,"
                              "       (SELECT COUNT(*) FROM VELNO_FIN.CLIENTE S WHERE S.CGC_MATRIZ = C.CGC_MATRIZ) AS LOJAS"
                              "  FROM (SELECT P.CODIGO_CLIENTE, COUNT(*) AS N FROM VELNO_VEN.PEDIDO P"
                              "         WHERE P.CODIGO_EMPRESA = 1 GROUP BY P.CODIGO_CLIENTE) X"
                              "  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = X.CODIGO_CLIENTE"
                              "  JOIN VELNO_FIN.CLIENTE_REPRESENTANTE CR"
                              "    ON CR.CODIGO_CLIENTE = C.CODIGO_CLIENTE AND CR.DATA_EXCLUSAO IS NULL"
                              " ORDER BY X.N DESC, C.CODIGO_CLIENTE, CR.CODIGO_REPRESENTANTE FETCH FIRST 1 ROWS ONLY"));
        q.open();
        if (q.rowCount() == 0) {
            std::fprintf(stderr, "callwindow_bench: no customer with orders and an agent in company 1\n");
            return 2;
        }
        c.codigoCliente = q.value(0, 0).toDouble();
        c.cgc = q.value(0, 1).toString();
        c.cgcMatriz = q.value(0, 2).toString();
        c.idEntidade = q.value(0, 3).toDouble();
        c.codigoRepresentante = q.value(0, 4).toDouble();
        pedidos = q.value(0, 5).toInt();
        lojas = q.value(0, 6).toInt();
    }
    c.codigoEmpresa = 1;
    c.descNomeCliente = QStringLiteral("Nome Fantasia");
    c.inicioAtendimento = db::DataHoraServidor(conn);

    std::vector<double> abertura, grafico;
    quint64 comandos = 0;
    for (int i = 0; i < 7; ++i) {
        const quint64 antes = conn.statementCount();
        const auto t0 = Clock::now();
        auto w = std::make_unique<TF_TelemarketingAtendimento>(conn, c);
        w->setQueryState(QStringLiteral("Insert"), 0);
        w->abre();
        w->show();
        QApplication::processEvents();
        w->repaint();
        const auto t1 = Clock::now();
        comandos = conn.statementCount() - antes;
        abertura.push_back(ms(t0, t1));

        w->pgcAtendimento->setCurrentIndex(0);
        const auto t2 = Clock::now();
        w->pnlPerfil->PageControlDetalhePerfil->setCurrentIndex(1); // reads the graph of the page shown
        w->repaint();
        grafico.push_back(ms(t2, Clock::now()));
        w->close();
    }

    std::printf("callwindow_customer: %lld (%d orders, %d stores of its chain)\n",
                static_cast<long long>(c.codigoCliente), pedidos, lojas);
    std::printf("callwindow_open_statements: %llu statements\n", static_cast<unsigned long long>(comandos));
    std::printf("callwindow_open_ms: %.1f ms\n", median(abertura));
    std::printf("callwindow_graph_ms: %.1f ms\n", median(grafico));
    return 0;
}
