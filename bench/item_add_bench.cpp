// Item-add figures through the window-free item flow, as an agent adds
// products one after another to a new order during a call:
//   item_add_statements_1st    statements from the saved item dialog (the
//                              price list row) to the item stored and the
//                              temporary items read again, for the first item
//   item_add_statements_50th   the same for the 50th item (goal for both: 12
//                              or fewer, and the same: nothing per item already
//                              in the order)
//   item_validation_statements the item price rules' own reads of one item
//                              (the most any item took; goal 4 or fewer)
//   item_add_ms                wall time of one add, median and p95 over the
//                              items added
//   item_add_header_statements the header's write before the first item
//                              (once per order)
//   order_start_statements     the order side of a call's start: the
//                              commercial terms, the order and its lookups
//                              (abreQuerys) and the new header with its
//                              defaults (the header's after-insert); the
//                              selections' agreement, campaigns and price
//                              list are the selectors' and not counted
// Every item goes through the item price rules read from the database
// (ValidacaoItemBanco, the call window's own): the facts of the order and
// the product, the customer's credit and the price function's row.
//
// The order belongs to a customer of company 1 linked to an agent, on the
// company's standard table with the most priced products; each item is a
// different product of that table. The order, its items and the temporary
// rows are deleted at the end.
//
// Needs VELNO_DB_DIR and VELNO_TEST_PGHOST of a cluster (bench/run.sh gives
// the bench-scale one); VELNO_BENCH_DBNAME names the database (default velno;
// velno_template on a test-scale cluster, which prices only a few products).
#include "bench/BenchSales.h"
#include "bench/BenchSupport.h"
#include "db/ClientDataSet.h"
#include "sales/AtendimentoPedido.h"
#include "sales/CabecalhoPedido.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/PriceContext.h"
#include "sales/TDMTelemarketing.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::ms;

constexpr int kItens = 50;

// The call window's side (bench::EfeitosItemBench), the item price rules'
// statements counted.
class Efeitos : public bench::EfeitosItemBench {
public:
    using EfeitosItemBench::EfeitosItemBench;
    void validaItem(db::ClientDataSet& item, bool edicao) override
    {
        const quint64 antes = m_dm.connection().statementCount();
        EfeitosItemPedidoBanco::validaItem(item, edicao);
        validacao = std::max(validacao, m_dm.connection().statementCount() - antes);
    }
    quint64 validacao = 0; // the most statements one item's rules took
};

// The header's side without a person: boxes to stderr, lookups not made.
class EfeitosCabecalhoBench : public sales::EfeitosCabecalho {
public:
    void aviso(const QString& texto) override { std::fprintf(stderr, "aviso: %s\n", qPrintable(texto)); }
    void caixaAviso(const QString& texto) override { std::fprintf(stderr, "aviso: %s\n", qPrintable(texto)); }
    [[noreturn]] void abortaSilenciosamente() override { throw std::runtime_error("the header's start was aborted"); }
    int consultaIE(const QString&, const QString&, QByteArray&, QString&) override { return -1; }
    sales::cabecalho::ContagemMarchant consultaMarchant(const sales::cabecalho::PedidoConsulta&) override { return {}; }
};

// order_start_statements: a new order's start for the bench's customer, as
// the call window makes it; the header is left unwritten (its insert
// cancelled). 0 when it failed (the reason on stderr).
quint64 inicioPedido(db::Connection& conn, const bench::PedidoBench& c)
{
    bench::SilentPrompts ninguem;
    sales::TDMTelemarketing dm(conn, ninguem, sales::DMOwner::Atendimento);
    dm.Query_State = QStringLiteral("Insert");
    EfeitosCabecalhoBench efeitos;
    sales::CabecalhoPedido cabecalho(dm, efeitos, {1, double(c.cliente), double(c.agente)});
    cabecalho.instalaEventos();
    const quint64 antes = conn.statementCount();
    try {
        sales::atendimento::InicioPedido p;
        p.codigoEmpresa = 1;
        p.codigoCliente = double(c.cliente);
        p.codigoRepresentante = double(c.agente);
        const sales::atendimento::TermosIniciais t = sales::atendimento::iniciaTermosComerciais(dm, p);
        sales::atendimento::SelecaoPedido s;
        s.codigoEmpresa = 1;
        s.codigoCliente = double(c.cliente);
        s.codigoRepresentante = t.agente;
        s.tabelaPreco = t.tabelaPreco;
        s.condicaoPagamento = t.condicaoPagamento;
        sales::atendimento::abreQuerys(dm, s);
        dm.usarItensPedidoNovo(true);
        dm.CDS_Pedido().append();
        const quint64 n = conn.statementCount() - antes;
        dm.CDS_Pedido().cancel();
        return n;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "item_add_bench: the order's start failed: %s\n", e.what());
        return 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto sessao = bench::clusterSession("item_add_bench");
    if (!sessao)
        return 2;
    db::Connection& conn = sessao->conn();

    const auto pedidoBench = bench::pedidoNaTabelaPadrao(conn, "item_add_bench");
    if (!pedidoBench)
        return 2;
    const bench::PedidoBench& c = *pedidoBench;

    bench::SilentPrompts ninguem;
    sales::TDMTelemarketing dm(conn, ninguem, sales::DMOwner::Atendimento);
    sales::FontePrecosBanco precos(conn);
    Efeitos efeitos(dm, precos);
    sales::ItemPedidoFluxo fluxo(dm, efeitos);
    db::ClientDataSet lista(QStringLiteral("CDS_ConsultaPrecos"));
    bench::abreListaPrecos(conn, c, bench::UnidadeLista::KgPeloProduto, lista);
    const int itens = std::min(kItens, lista.recordCount());
    if (itens == 0) {
        std::fprintf(stderr, "item_add_bench: table %lld prices no product\n", static_cast<long long>(c.tabela));
        return 2;
    }
    const quint64 inicio = inicioPedido(conn, c);
    if (inicio > 0)
        std::printf("order_start_statements: %llu statements\n", static_cast<unsigned long long>(inicio));
    const qint64 pedido = bench::novoPedido(dm, c);

    int rc = 0;
    quint64 cabecalho = 0;
    std::vector<quint64> statements;
    std::vector<double> tempos;
    try {
        const quint64 antes = conn.statementCount();
        fluxo.preparaInclusao();
        cabecalho = conn.statementCount() - antes;
        lista.first();
        for (int n = 0; n < itens; ++n, lista.next()) {
            lista.edit();
            const bool kg = lista.fieldByName(u"UNIDADE_MEDIDA_PEDIDO").asString() == QLatin1String("KG");
            lista.fieldByName(u"QUANTIDADE").setAsDecimal(kg ? db::Decimal(25, 1) : db::Decimal::fromInt(1 + n % 5));
            const quint64 s0 = conn.statementCount();
            const auto t0 = Clock::now();
            fluxo.gravaItem(lista);
            tempos.push_back(ms(t0, Clock::now()));
            statements.push_back(conn.statementCount() - s0);
            lista.post();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "item_add_bench: item %zu not added: %s\n", statements.size() + 1, e.what());
        rc = 1;
    }

    if (!statements.empty()) {
        std::vector<double> ordenados = tempos;
        std::sort(ordenados.begin(), ordenados.end());
        const double p95 = ordenados[std::min(ordenados.size() - 1, std::size_t(std::ceil(0.95 * double(ordenados.size()))) - 1)];
        std::printf("item_add_order: table %lld, customer %lld, %zu items\n", static_cast<long long>(c.tabela),
                    static_cast<long long>(c.cliente), statements.size());
        std::printf("item_add_header_statements: %llu statements\n", static_cast<unsigned long long>(cabecalho));
        std::printf("item_add_statements_1st: %llu statements\n", static_cast<unsigned long long>(statements.front()));
        if (statements.size() == std::size_t(kItens))
            std::printf("item_add_statements_50th: %llu statements\n", static_cast<unsigned long long>(statements.back()));
        else
            std::printf("item_add_statements_last: %llu statements (item %zu: the table prices no more products)\n",
                        static_cast<unsigned long long>(statements.back()), statements.size());
        std::printf("item_validation_statements: %llu statements\n", static_cast<unsigned long long>(efeitos.validacao));
        std::printf("item_add_ms: median %.1f ms, p95 %.1f ms\n", median(tempos), p95);
    }
    if (!bench::removePedido(fluxo, conn, pedido, "item_add_bench"))
        rc = 1;
    return rc;
}
