// The order query ("Detalhe Pedido") opened through the window-free sales
// core (sales::consulta::ConsultaPedido):
//   orderquery_open_statements   statements that open an order of 40 items
//                                still being negotiated (its minimum prices
//                                included); goal: none per item, so the
//                                same as for an order of 1 item
//   orderquery_open_statements_1 the same for an order of 1 item
//   orderquery_open_ms           wall time of the 40-item opening, median of 5
// The orders are made for a customer of company 1 on the company's standard
// table with the most priced products (bench/BenchSales.h) and deleted at
// the end.
//
// Needs VELNO_DB_DIR and VELNO_TEST_PGHOST of a cluster (bench/run.sh gives
// the bench-scale one); VELNO_BENCH_DBNAME names the database (default velno).
#include "bench/BenchSales.h"
#include "bench/BenchSupport.h"
#include "db/Query.h"
#include "sales/ConsultaPedido.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::ms;

constexpr int kItens = 40;
constexpr int kRodadas = 5;

// An open order (FECHADO 0) of `itens` items of the table's priced products.
qint64 criaPedido(db::Connection& conn, const bench::PedidoBench& c, int itens)
{
    db::Transaction tx(conn);
    db::Query seq(conn, QStringLiteral("SELECT nextval('velno_ven.sq_pedido')"));
    seq.open();
    const qint64 pedido = seq.value(0, 0).toLongLong();
    db::Query cab(conn, QStringLiteral(
                            "INSERT INTO VELNO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE,\n"
                            "       CODIGO_REPRESENTANTE, SEQUENCIAL_TABELA_PRECO, SEQUENCIAL_CONDICAO_PAGAMENTO, SITUACAO,\n"
                            "       FECHADO, DATA_EMISSAO, DATA_ENTREGA, USUARIO_DIGITACAO)\n"
                            "VALUES (:P, :NUMERO, 1, :C, :R, :T, :CP, 'E', 0, velno.sysdate(), velno.sysdate() + 2,\n"
                            "        SESSION_USER)"));
    cab.setParam(QStringLiteral("P"), pedido);
    cab.setParam(QStringLiteral("NUMERO"), QString::number(pedido));
    cab.setParam(QStringLiteral("C"), c.cliente);
    cab.setParam(QStringLiteral("R"), c.agente);
    cab.setParam(QStringLiteral("T"), c.tabela);
    cab.setParam(QStringLiteral("CP"), c.condicao);
    cab.exec();
    db::Query it(conn, QStringLiteral(
                           "INSERT INTO VELNO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO,\n"
                           "       QUANTIDADE, QUANTIDADE_ORIGINAL, VALOR_UNITARIO, TIPO_UNIDADE_MEDIDA, EXPEDIDO)\n"
                           "SELECT nextval('velno_ven.sq_item_pedido'), :P, X.SEQUENCIAL_PRODUTO, 3, 3, X.PRECO, 'U', 0\n"
                           "  FROM (SELECT DISTINCT ON (IP.SEQUENCIAL_PRODUTO) IP.SEQUENCIAL_PRODUTO, IP.PRECO\n"
                           "          FROM VELNO_VEN.ITEM_PRECO IP WHERE IP.SEQUENCIAL_TABELA_PRECO = :T\n"
                           "         ORDER BY IP.SEQUENCIAL_PRODUTO LIMIT CAST(:N AS integer)) X"));
    it.setParam(QStringLiteral("P"), pedido);
    it.setParam(QStringLiteral("T"), c.tabela);
    it.setParam(QStringLiteral("N"), itens);
    it.exec();
    tx.commit();
    return pedido;
}

quint64 abertura(db::Connection& conn, qint64 pedido, int& linhas)
{
    sales::consulta::ConsultaPedido q(conn);
    const quint64 s0 = conn.statementCount();
    q.abre(double(pedido), 1);
    linhas = q.ds(QStringLiteral("Q_Item_Pedido")).recordCount();
    return conn.statementCount() - s0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto sessao = bench::clusterSession("orderquery_bench");
    if (!sessao)
        return 2;
    db::Connection& conn = sessao->conn();
    const auto pedidoBench = bench::pedidoNaTabelaPadrao(conn, "orderquery_bench");
    if (!pedidoBench)
        return 2;

    int rc = 0;
    qint64 grande = 0, pequeno = 0;
    try {
        grande = criaPedido(conn, *pedidoBench, kItens);
        pequeno = criaPedido(conn, *pedidoBench, 1);
        int linhas = 0, linhas1 = 0;
        const quint64 s40 = abertura(conn, grande, linhas);
        const quint64 s1 = abertura(conn, pequeno, linhas1);
        std::vector<double> tempos;
        for (int r = 0; r < kRodadas; ++r) {
            const auto t0 = Clock::now();
            int n = 0;
            abertura(conn, grande, n);
            tempos.push_back(ms(t0, Clock::now()));
        }
        std::printf("orderquery_order: table %lld, customer %lld, %d items\n",
                    static_cast<long long>(pedidoBench->tabela), static_cast<long long>(pedidoBench->cliente), linhas);
        std::printf("orderquery_open_statements: %llu statements\n", static_cast<unsigned long long>(s40));
        std::printf("orderquery_open_statements_1: %llu statements (%d item)\n", static_cast<unsigned long long>(s1),
                    linhas1);
        std::printf("orderquery_open_ms: median %.1f ms of %zu\n", median(tempos), tempos.size());
        if (s40 != s1) {
            std::fprintf(stderr, "orderquery_bench: the statements grow with the items\n");
            rc = 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orderquery_bench: %s\n", e.what());
        rc = 1;
    }
    for (qint64 p : {grande, pequeno})
        if (p) {
            try {
                bench::apagaPedido(conn, p);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "orderquery_bench: order %lld not removed: %s\n", static_cast<long long>(p), e.what());
                rc = 1;
            }
        }
    return rc;
}
