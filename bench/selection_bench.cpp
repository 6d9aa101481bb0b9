// Statements of the order's commercial selections during a call, through the
// sales core as the call window drives it (Insert mode, company 1):
//   productlist_reload_statements  the larger of the two counts below
//                                  (goal: 6 or fewer)
//   selection_table_statements     choosing another price table that has
//                                  payment conditions (conditions, campaigns,
//                                  agreement, price list, key 12, the agent's
//                                  table check)
//   selection_condition_statements choosing another payment condition
//                                  (charge types, agreement, price list,
//                                  key 12)
//   selection_reload_ms            wall time of those reloads (median)
// The customer is the first of company 1 (by code) whose start loads the
// price list and offers another table with conditions and a second
// condition.
//
// Needs VELNO_DB_DIR and VELNO_TEST_PGHOST of a cluster (bench/run.sh gives
// the bench-scale one); VELNO_BENCH_DBNAME names the database (default velno;
// velno_template on a test-scale cluster).
#include "bench/BenchSales.h"
#include "bench/BenchSupport.h"
#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "sales/AtendimentoPedido.h"
#include "sales/SelecaoComercial.h"
#include "sales/TDMTelemarketing.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::ms;
using namespace sales::atendimento;

// Nobody answers: warnings go to stderr, questions are refused.
class Silent : public bench::SilentPrompts, public InterfaceSelecao {
public:
    void aviso(const QString&, const QString& texto) override { warning(texto); }
};

double numero(const db::ClientDataSet& ds, int linha, QStringView campo)
{
    const QVariant v = ds.value(linha, ds.fieldIndex(campo));
    return v.isNull() ? 0 : v.toDouble();
}

struct Medida {
    bool achou = false;
    quint64 tabela = 0;
    quint64 condicao = 0;
    std::vector<double> tempos;
};

// One call of the customer: the start, then another table and back, then
// another condition. Nothing when the customer offers neither.
Medida mede(db::Connection& conn, Silent& ninguem, double cliente, double agente)
{
    Medida m;
    sales::TDMTelemarketing dm(conn, ninguem, sales::DMOwner::Atendimento);
    dm.Query_State = QStringLiteral("Insert");
    InicioPedido p;
    p.codigoEmpresa = 1;
    p.codigoCliente = cliente;
    p.codigoRepresentante = agente;
    const TermosIniciais t = iniciaTermosComerciais(dm, p);
    if (!t.temAgente || t.tabelaPreco <= 0)
        return m;
    SelecaoComercial s(dm, ninguem, p);
    s.inicia(t);
    const db::ClientDataSet& condicoes = dm.cds(u"CondicaoPagamento");
    if (!s.listaCarregada().aberta || condicoes.recordCount() < 2)
        return m;
    const double inicial = s.tabela();
    const double segundaCondicao = numero(condicoes, 1, u"SEQUENCIAL_CONDICAO_PAGAMENTO");

    // Another released table of the list that has conditions.
    const db::ClientDataSet& tabelas = dm.cds_tabelapreco();
    std::vector<double> outras;
    for (int i = 0; i < tabelas.recordCount(); ++i)
        if (tabelas.text(i, tabelas.fieldIndex(u"SITUACAO")) == QLatin1String("L") &&
            numero(tabelas, i, u"SEQUENCIAL_TABELA_PRECO") != inicial)
            outras.push_back(numero(tabelas, i, u"SEQUENCIAL_TABELA_PRECO"));
    for (double outra : outras) {
        const quint64 antes = conn.statementCount();
        const auto t0 = Clock::now();
        const Resultado r = s.tabelaFechada(outra);
        if (!r.listaRecarregada) {
            s.tabelaFechada(inicial);
            continue;
        }
        m.tempos.push_back(ms(t0, Clock::now()));
        m.tabela = conn.statementCount() - antes;
        s.tabelaFechada(inicial);
        break;
    }
    if (m.tabela == 0 || s.tabela() != inicial)
        return m;

    const quint64 antes = conn.statementCount();
    const auto t0 = Clock::now();
    if (!s.condicaoFechada(segundaCondicao).listaRecarregada)
        return m;
    m.tempos.push_back(ms(t0, Clock::now()));
    m.condicao = conn.statementCount() - antes;
    m.achou = true;
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto sessao = bench::clusterSession("selection_bench");
    if (!sessao)
        return 2;
    db::Connection& conn = sessao->conn();

    // Customers of company 1 with a linked agent, first by code.
    db::Query q(conn, QStringLiteral("SELECT CR.CODIGO_CLIENTE, MIN(CR.CODIGO_REPRESENTANTE)"
                                     "  FROM VELNO_FIN.CLIENTE_REPRESENTANTE CR"
                                     " WHERE CR.DATA_EXCLUSAO IS NULL"
                                     " GROUP BY CR.CODIGO_CLIENTE ORDER BY CR.CODIGO_CLIENTE"
                                     " FETCH FIRST 300 ROWS ONLY"));
    q.open();
    Silent ninguem;
    Medida melhor;
    double cliente = 0, agente = 0;
    for (int i = 0; i < q.rowCount() && !melhor.achou; ++i) {
        cliente = q.value(i, 0).toDouble();
        agente = q.value(i, 1).toDouble();
        melhor = mede(conn, ninguem, cliente, agente);
    }
    if (!melhor.achou) {
        std::fprintf(stderr, "selection_bench: no customer offers a second table and a second condition\n");
        return 2;
    }
    // The same changes a few more times for the time.
    for (int i = 0; i < 4; ++i) {
        const Medida m = mede(conn, ninguem, cliente, agente);
        melhor.tempos.insert(melhor.tempos.end(), m.tempos.begin(), m.tempos.end());
    }

    std::printf("selection_customer: %.0f\n", cliente);
    std::printf("selection_table_statements: %llu statements\n", static_cast<unsigned long long>(melhor.tabela));
    std::printf("selection_condition_statements: %llu statements\n", static_cast<unsigned long long>(melhor.condicao));
    std::printf("productlist_reload_statements: %llu statements\n",
                static_cast<unsigned long long>(std::max(melhor.tabela, melhor.condicao)));
    std::printf("selection_reload_ms: %.1f ms\n", median(melhor.tempos));
    return 0;
}
