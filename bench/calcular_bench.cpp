// "&Calcular" and the minimum-price column on a 50-item order negotiated per
// order, through the window-free sales core (FaixasPedido):
//   minimum_column_statements  statements that fill the "Preço Mínimo"
//                              column of the whole order (goal: 1)
//   calcular_statements        statements of one "&Calcular" answered Yes:
//                              the reads, the checks of every item, the
//                              writes, the items read again and the column
//                              refilled (goal: the same for any number of
//                              items)
//   calcular_ms                wall time of one "&Calcular", median of 5
// The items are added first through the item flow with the call window's
// item price rules. The order is negotiated for twice the items' quantity,
// so the first "&Calcular" asks and lowers it to the items' total; the
// later ones reprice for that total again.
//
// The order belongs to a customer of company 1 linked to an agent, on the
// company's standard table with the most priced products. The order, its
// items and the temporary rows are deleted at the end.
//
// Needs VELNO_DB_DIR and VELNO_TEST_PGHOST of a cluster (bench/run.sh gives
// the bench-scale one); VELNO_BENCH_DBNAME names the database (default velno).
#include "bench/BenchSales.h"
#include "bench/BenchSupport.h"
#include "db/ClientDataSet.h"
#include "sales/FaixasPedido.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/PriceContext.h"
#include "sales/TDMTelemarketing.h"
#include "sales/ValidacaoItemBanco.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::ms;

constexpr int kItens = 50;
constexpr int kRodadas = 5;

// The call window's side: the item flow's (bench::EfeitosItemBench) and
// "&Calcular"'s question answered Yes.
class Janela : public bench::EfeitosItemBench, public sales::EfeitosFaixas {
public:
    using EfeitosItemBench::EfeitosItemBench;
    bool pergunta(const QString&) override { return true; }
    void mostraRecusa(const sales::ResultadoValidacao& r) override
    {
        std::fprintf(stderr, "recusa: %s\n", qPrintable(r.mensagem));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto sessao = bench::clusterSession("calcular_bench");
    if (!sessao)
        return 2;
    db::Connection& conn = sessao->conn();

    const auto pedidoBench = bench::pedidoNaTabelaPadrao(conn, "calcular_bench");
    if (!pedidoBench)
        return 2;
    const bench::PedidoBench& c = *pedidoBench;

    bench::SilentPrompts ninguem;
    sales::TDMTelemarketing dm(conn, ninguem, sales::DMOwner::Atendimento);
    sales::FontePrecosBanco precos(conn);
    Janela janela(dm, precos);
    janela.validacao().estadoChamada = [] {
        sales::EstadoChamadaItem e;
        e.negociacaoPorPedido = true;
        return e;
    };
    sales::ItemPedidoFluxo fluxo(dm, janela);
    sales::FaixasPedido faixas(janela.validacao(), janela);
    // What the call window does after the temporary items are read.
    dm.eventosJanela.CDS_TempItemPedidoAfterOpen = [&faixas](db::ClientDataSet&) { faixas.atualizaRestante(); };

    db::ClientDataSet lista(QStringLiteral("CDS_ConsultaPrecos"));
    bench::abreListaPrecos(conn, c, bench::UnidadeLista::SempreUnidade, lista);
    const int itens = std::min(kItens, lista.recordCount());
    if (itens == 0) {
        std::fprintf(stderr, "calcular_bench: table %lld prices no product\n", static_cast<long long>(c.tabela));
        return 2;
    }
    // Negotiated per order, for twice the items' quantity.
    const qint64 pedido = bench::novoPedido(dm, c, {{QStringLiteral("FECHADO"), 0},
                                                    {QStringLiteral("QUANTIDADE_PREVISTA"), 2 * kItens * 3}});

    int rc = 0;
    quint64 coluna = 0, calcular = 0;
    std::vector<double> tempos;
    try {
        fluxo.preparaInclusao();
        lista.first();
        for (int n = 0; n < itens; ++n, lista.next()) {
            lista.edit();
            lista.fieldByName(u"QUANTIDADE").setAsDecimal(db::Decimal::fromInt(1 + n % 5));
            fluxo.gravaItem(lista);
            lista.post();
        }

        quint64 s0 = conn.statementCount();
        faixas.preencheColunaPrecoMinimo();
        coluna = conn.statementCount() - s0;

        for (int r = 0; r < kRodadas; ++r) {
            s0 = conn.statementCount();
            const auto t0 = Clock::now();
            const sales::ResultadoCalcular res = faixas.calcular(&lista);
            tempos.push_back(ms(t0, Clock::now()));
            if (r == 0)
                calcular = conn.statementCount() - s0;
            if (res.fim != sales::ResultadoCalcular::Fim::Recalculado) {
                std::fprintf(stderr, "calcular_bench: the order was not repriced\n");
                rc = 1;
                break;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "calcular_bench: %s\n", e.what());
        rc = 1;
    }

    if (!tempos.empty()) {
        std::printf("calcular_order: table %lld, customer %lld, %d items\n", static_cast<long long>(c.tabela),
                    static_cast<long long>(c.cliente), dm.CDS_TempItemPedido().recordCount());
        std::printf("minimum_column_statements: %llu statements\n", static_cast<unsigned long long>(coluna));
        std::printf("calcular_statements: %llu statements\n", static_cast<unsigned long long>(calcular));
        std::printf("calcular_ms: median %.1f ms of %zu\n", median(tempos), tempos.size());
    }
    if (!bench::removePedido(fluxo, conn, pedido, "calcular_bench"))
        rc = 1;
    return rc;
}
