// Call-session figures for one customer, through the data module as the call
// window opens it for a new order (Insert mode):
//   call_session_open_statements  statements sent from creating the data module
//                                 to the last dataset open (goal: 30 or fewer,
//                                 none per row)
//   call_session_open_ms          the same open, wall time (median of 7)
//   call_session_rows             rows the open datasets hold together
// The customer is the one with the most orders (the heaviest history), its
// first agent, company 1. The datasets, each opened once: the profile (last
// purchases, financial position of the customer and of its chain, the
// credit-analysis logo, receivables, registration, the credit lists and
// summary, blocks, past calls, returns), then the order's terms (call-centre
// and sales parameters, agents, price tables, payment conditions, categories,
// campaigns, the agreement, freight modalities, the order customer), then the
// order itself (header, delivery places, charge types, temporary items).
// The product price list and the chain distribution are not counted yet:
// their statements come with the steps that add them.
//
// Needs VELNO_DB_DIR and VELNO_TEST_PGHOST of a cluster (bench/run.sh gives
// the bench-scale one); VELNO_BENCH_DBNAME names the database (default velno;
// velno_template on a test-scale cluster).
#include "bench/BenchSales.h"
#include "bench/BenchSupport.h"
#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "sales/DMChain.h"
#include "sales/TDMTelemarketing.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::ms;

// Who and where: read before the clock starts (the work list's row carries it).
struct Contexto {
    double cliente = 0, agente = 0, entidadeAgente = 0, empresa = 1;
    QString cgc, cgcMatriz;
};

double numero(const db::ClientDataSet& ds, QStringView campo)
{
    if (!ds.isActive() || ds.isEmpty())
        return 0;
    const db::Field& f = ds.fieldByName(campo);
    return f.isNull() ? 0 : f.asDouble();
}

QString texto(const db::ClientDataSet& ds, QStringView campo)
{
    return ds.isActive() && !ds.isEmpty() ? ds.fieldByName(campo).asString() : QString();
}

// Opens every dataset of the session once, as the call window does on show.
int abreSessao(sales::TDMTelemarketing& dm, const Contexto& c)
{
    int linhas = 0;
    auto abre = [&](QStringView nome, const QVariantMap& p) -> db::ClientDataSet& {
        sales::DMChain& ch = dm.chain(nome);
        ch.reopen(p);
        linhas += ch.cds().recordCount();
        return ch.cds();
    };
    const QVariantMap cliente{{QStringLiteral("CODIGO_CLIENTE"), c.cliente}};
    QVariantMap clienteEmpresa = cliente;
    clienteEmpresa.insert(QStringLiteral("CODIGO_EMPRESA"), c.empresa);
    const QVariantMap empresa{{QStringLiteral("CODIGO_EMPRESA"), c.empresa}};

    // The profile.
    abre(u"Q_UltimasCompras", {{QStringLiteral("CODIGO_CLIENTE"), c.cliente}, {QStringLiteral("QTD"), 10},
                               {QStringLiteral("SEQUENCIAL_PEDIDO"), 0}});
    abre(u"Q_Financeiro", clienteEmpresa);
    abre(u"Q_logoTipoAnaliseCredito", {{QStringLiteral("codigo_cliente"), c.cliente}});
    abre(u"Q_FinanceiroRede", clienteEmpresa);
    QVariantMap titulos = clienteEmpresa;
    titulos.insert(QStringLiteral("LIQUIDADOS"), 0);
    titulos.insert(QStringLiteral("ABERTOS"), 1);
    abre(u"Q_TitulosReceber", titulos);
    const db::ClientDataSet& cadastro = abre(u"Q_Cliente", clienteEmpresa);
    const bool ignoraRede = numero(cadastro, u"IGNORAR_LIMITE_CREDITO_MATRIZ") == 1;
    dm.preencheClientesCredito(c.cliente, c.cgc, ignoraRede ? QString() : c.cgcMatriz);
    abre(u"Q_DadosCredito", {});
    abre(u"Q_Bloqueio", cliente);
    abre(u"Q_Ocorrencias", {{QStringLiteral("codigo_cliente"), c.cliente}});
    abre(u"Q_BO", {{QStringLiteral("codigo_cliente"), c.cliente}});

    // The order's terms.
    abre(u"Q_Parametro", empresa);
    abre(u"Q_Parametros", empresa);
    const db::ClientDataSet& vendas = abre(u"Q_ParametrosVendas", empresa);
    abre(u"Q_ParametroVenda", empresa);
    abre(u"Q_Agente", cliente);
    dm.ConsultaTabelaPreco(c.cliente, c.agente, numero(vendas, u"TABELA_PRECO_DESCENTRALIZADA"), c.empresa, 0);
    db::ClientDataSet& tabelas = dm.cds_tabelapreco();
    linhas += tabelas.recordCount();
    tabelas.first();
    const QString numeroTabela = texto(tabelas, u"NUMERO_TABELA");
    const double tabela = numero(tabelas, u"SEQUENCIAL_TABELA_PRECO");
    const db::ClientDataSet& condicoes =
        abre(u"Q_CondicaoPagamento", {{QStringLiteral("codigo_cliente"), c.cliente},
                                      {QStringLiteral("codigo_empresa"), c.empresa},
                                      {QStringLiteral("numero_tabela"), numeroTabela}});
    const double condicao = numero(condicoes, u"SEQUENCIAL_CONDICAO_PAGAMENTO");
    dm.buscaCategoriasPedido(c.empresa, c.agente, c.cliente);
    linhas += dm.CDS_Categoria().recordCount();
    abre(u"Q_Campanha", {{QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"), c.entidadeAgente},
                         {QStringLiteral("NUMERO_TABELA"), numeroTabela},
                         {QStringLiteral("CODIGO_EMPRESA"), c.empresa}});
    abre(u"Q_ClientePedido", {{QStringLiteral("CODIGO_CLIENTE"), c.cliente}, {QStringLiteral("PEDIDO"), QStringLiteral("N")},
                              {QStringLiteral("ATENDIMENTO"), QStringLiteral("S")}});
    abre(u"Q_ModalidadePadrao", clienteEmpresa);

    // The order.
    abre(u"Q_Pedido", {{QStringLiteral("CODIGO_CLIENTE"), c.cliente}, {QStringLiteral("CODIGO_EMPRESA"), c.empresa},
                       {QStringLiteral("SEQUENCIAL_PEDIDO"), 0}});
    abre(u"Q_LocalEntrega", cliente);
    double especie = 0;
    if (numero(vendas, u"BUSCA_ESPECIE_COBRANCA_VENDA") != 0)
        especie = dm.buscaEspecieCobrancaPadrao(c.empresa, c.cliente, numero(dm.CDS_Categoria(), u"SEQUENCIAL_CATEGORIA_PEDIDO"),
                                                condicao);
    const db::ClientDataSet& cobranca =
        abre(u"Q_Cobranca", {{QStringLiteral("CODIGO_CLIENTE"), c.cliente}, {QStringLiteral("CODIGO_REPRESENTANTE"), c.agente},
                             {QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), condicao},
                             {QStringLiteral("ID_ESPECIE_COBRANCA"), especie}});
    abre(u"Q_AcordoComercial", {{QStringLiteral("codigo_empresa"), c.empresa}, {QStringLiteral("codigo_cliente"), c.cliente},
                                {QStringLiteral("codigo_representante"), c.agente},
                                {QStringLiteral("seq_especie_cobranca"), numero(cobranca, u"ID_ESPECIE_COBRANCA")},
                                {QStringLiteral("seq_condicao_pagamento"), condicao},
                                {QStringLiteral("id_secao_comercial"), 0}});
    dm.usarItensPedidoNovo(true);
    abre(u"Q_TempItemPedido", {{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), tabela}});
    return linhas;
}


} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto sessao = bench::clusterSession("bench_call_session");
    if (!sessao)
        return 2;
    db::Connection& conn = sessao->conn();

    Contexto c;
    {
        db::Query q(conn, QStringLiteral(
                              "SELECT C.CODIGO_CLIENTE, C.CGC, C.CGC_MATRIZ, CR.CODIGO_REPRESENTANTE, E.CODIGO_ENTIDADE"
                              "  FROM (SELECT P.CODIGO_CLIENTE, COUNT(*) AS N FROM VELNO_VEN.PEDIDO P"
                              "         WHERE P.CODIGO_EMPRESA = 1 GROUP BY P.CODIGO_CLIENTE"
                              "         ORDER BY N DESC, P.CODIGO_CLIENTE FETCH FIRST 1 ROWS ONLY) X"
                              "  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = X.CODIGO_CLIENTE"
                              "  LEFT JOIN VELNO_FIN.CLIENTE_REPRESENTANTE CR"
                              "    ON CR.CODIGO_CLIENTE = C.CODIGO_CLIENTE AND CR.DATA_EXCLUSAO IS NULL"
                              "  LEFT JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = CR.CODIGO_REPRESENTANTE"
                              "  LEFT JOIN VELNO_VEN.ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE"
                              " ORDER BY CR.CODIGO_REPRESENTANTE FETCH FIRST 1 ROWS ONLY"));
        q.open();
        if (q.rowCount() == 0) {
            std::fprintf(stderr, "bench_call_session: no customer with orders in company 1\n");
            return 2;
        }
        c.cliente = q.value(0, 0).toDouble();
        c.cgc = q.value(0, 1).toString();
        c.cgcMatriz = q.value(0, 2).toString();
        c.agente = q.value(0, 3).toDouble();
        c.entidadeAgente = q.value(0, 4).toDouble();
    }

    bench::SilentPrompts ninguem;
    std::vector<double> tempos;
    quint64 statements = 0;
    int linhas = 0;
    for (int i = 0; i < 7; ++i) {
        const quint64 antes = conn.statementCount();
        const auto t0 = Clock::now();
        {
            sales::TDMTelemarketing dm(conn, ninguem, sales::DMOwner::Atendimento);
            dm.Query_State = QStringLiteral("Insert");
            linhas = abreSessao(dm, c);
            tempos.push_back(ms(t0, Clock::now()));
            statements = conn.statementCount() - antes;
        }
    }

    std::printf("call_session_customer: %.0f (agent %.0f)\n", c.cliente, c.agente);
    std::printf("call_session_rows: %d rows\n", linhas);
    std::printf("call_session_open_statements: %llu statements\n", static_cast<unsigned long long>(statements));
    std::printf("call_session_open_ms: %.1f ms\n", median(tempos));
    return 0;
}
