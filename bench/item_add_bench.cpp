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
#include "bench/BenchSupport.h"
#include "db/ClientDataSet.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/DMChain.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/PriceContext.h"
#include "sales/SessionPrompts.h"
#include "sales/TDMTelemarketing.h"
#include "sales/ValidacaoItemBanco.h"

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

// Nobody answers: warnings go to stderr, questions are refused.
class Silent : public sales::SessionPrompts {
public:
    void warning(const QString& text) override { std::fprintf(stderr, "warning: %s\n", qPrintable(text)); }
    bool question(const QString&) override { return false; }
    db::ReconcileAction refusedApply(db::ClientDataSet&, const db::ReconcileError&) override
    {
        return db::ReconcileAction::Abort;
    }
};

struct Contexto {
    qint64 cliente = 0, agente = 0, tabela = 0, condicao = 0;
};

// The call window's side: the header is posted when the first item needs
// it; the item price rules are the window's own, their statements counted.
class Efeitos : public sales::EfeitosItemPedidoBanco {
public:
    Efeitos(sales::TDMTelemarketing& dm, sales::FontePrecos& precos) : EfeitosItemPedidoBanco(dm, precos), m_dm(dm) {}
    bool confirmaExclusao(const QString&, const QString&) override { return false; }
    void mostraErro(const QString& titulo, const QString& texto) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(titulo), qPrintable(texto));
    }
    void mostraAviso(const QString& texto) override { std::fprintf(stderr, "aviso: %s\n", qPrintable(texto)); }
    void gravaCabecalhoPedido() override
    {
        m_dm.CDS_Pedido().post();
        m_dm.CDS_Pedido().edit();
    }
    void validaItem(db::ClientDataSet& item, bool edicao) override
    {
        const quint64 antes = m_dm.connection().statementCount();
        EfeitosItemPedidoBanco::validaItem(item, edicao);
        validacao = std::max(validacao, m_dm.connection().statementCount() - antes);
    }
    quint64 validacao = 0; // the most statements one item's rules took

private:
    sales::TDMTelemarketing& m_dm;
};

// The table's products as the call's price list shows them (the columns the
// item flow reads).
void abreLista(db::Connection& conn, const Contexto& c, db::ClientDataSet& lista)
{
    db::Query q(conn, QStringLiteral(
                          "SELECT PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO, PR.SEQUENCIAL_LINHA,\n"
                          "       CAST(NULL AS numeric(15,3)) AS QUANTIDADE,\n"
                          "       CAST(CASE WHEN PR.CODIGO_UNIDADE_MEDIDA = 'KG' THEN 'KG' ELSE 'UN' END AS varchar(2))\n"
                          "         AS UNIDADE_MEDIDA_PEDIDO,\n"
                          "       IP.PRECO AS VALOR_UNITARIO, CAST(NULL AS numeric(15,2)) AS VALOR_TOTAL,\n"
                          "       PR.FORMA_EXPEDICAO_PADRAO, CAST(0 AS numeric(10)) AS ID_CAMPANHA_FIFO,\n"
                          "       CAST(NULL AS varchar(400)) AS OBSERVACAO_ITEM\n"
                          "  FROM VELNO_VEN.ITEM_PRECO IP\n"
                          "  JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
                          " WHERE IP.SEQUENCIAL_TABELA_PRECO = :TABELA AND IP.SEQUENCIAL_CONDICAO_PAGAMENTO IS NULL\n"
                          "   AND IP.PRECO > 0\n"
                          " ORDER BY PR.SEQUENCIAL_PRODUTO\n"
                          " FETCH FIRST 60 ROWS ONLY"));
    q.setParam(QStringLiteral("TABELA"), c.tabela);
    q.open();
    lista.openFromResult(*q.result());
}

// A new order of the call: the header row inserted in the data module, not
// yet written.
qint64 novoPedido(sales::TDMTelemarketing& dm, const Contexto& c)
{
    dm.Query_State = QStringLiteral("Insert");
    sales::DMChain& ch = dm.chain(u"Q_Pedido");
    ch.reopen({{QStringLiteral("CODIGO_CLIENTE"), c.cliente},
               {QStringLiteral("CODIGO_EMPRESA"), 1},
               {QStringLiteral("SEQUENCIAL_PEDIDO"), 0}});
    db::ClientDataSet& p = ch.cds();
    const qint64 seq = qint64(db::ProximoSequencial(dm.connection(), QStringLiteral("VELNO_VEN.SQ_PEDIDO")));
    p.append();
    p.fieldByName(u"SEQUENCIAL_PEDIDO").setValue(seq);
    p.fieldByName(u"NUMERO_PEDIDO").setValue(QString::number(seq));
    p.fieldByName(u"CODIGO_EMPRESA").setValue(1);
    p.fieldByName(u"CODIGO_CLIENTE").setValue(c.cliente);
    p.fieldByName(u"CODIGO_REPRESENTANTE").setValue(c.agente);
    p.fieldByName(u"SEQUENCIAL_TABELA_PRECO").setValue(c.tabela);
    p.fieldByName(u"SEQUENCIAL_CONDICAO_PAGAMENTO").setValue(c.condicao);
    p.fieldByName(u"SITUACAO").setValue(QStringLiteral("E"));
    p.fieldByName(u"ORIGEM").setValue(QStringLiteral("T"));
    p.fieldByName(u"MERCADO").setValue(QStringLiteral("I"));
    p.fieldByName(u"DATA_EMISSAO").setValue(db::DataHoraServidor(dm.connection()).date());
    dm.usarItensPedidoNovo(true);
    dm.chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), c.tabela}});
    return seq;
}

void apagaPedido(db::Connection& conn, qint64 pedido)
{
    db::Transaction tx(conn);
    for (const char* sql : {"DELETE FROM VELNO_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = :P",
                            "DELETE FROM VELNO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :P"}) {
        db::Query q(conn, QString::fromLatin1(sql));
        q.setParam(QStringLiteral("P"), pedido);
        q.exec();
    }
    tx.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto params = bench::clusterParams("item_add_bench");
    if (!params)
        return 2;

    db::TGlobal_Library lib;
    db::TGlobal_Library::setInstance(&lib);
    db::Connection& conn = lib.DBXConnection();
    conn.setParams(*params);
    conn.open();

    Contexto c;
    {
        // The company's open standard table with the most priced products,
        // a customer of an agent who sells it, a condition.
        db::Query q(conn, QStringLiteral(
                              "SELECT CR.CODIGO_CLIENTE, CR.CODIGO_REPRESENTANTE, T.SEQUENCIAL_TABELA_PRECO,\n"
                              "       (SELECT MIN(CP.SEQUENCIAL_CONDICAO_PAGAMENTO) FROM VELNO_VEN.CONDICAO_PAGAMENTO CP)\n"
                              "  FROM VELNO_VEN.TABELA_PRECO T\n"
                              "  JOIN VELNO_VEN.TABELA_PRECO_REPRESENTANTE TR ON TR.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO\n"
                              "  JOIN VELNO_FIN.CLIENTE_REPRESENTANTE CR ON CR.CODIGO_REPRESENTANTE = TR.CODIGO_REPRESENTANTE\n"
                              "                                       AND CR.DATA_EXCLUSAO IS NULL\n"
                              " WHERE T.CODIGO_EMPRESA = 1 AND COALESCE(T.CANCELADO, 0) = 0 AND T.TIPO_PRECO = 'UN'\n"
                              "   AND NOT EXISTS (SELECT 1 FROM VELNO_VEN.OCORRENCIA_TABELA_PRECO O\n"
                              "                    WHERE O.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO AND O.SITUACAO = 'B')\n"
                              " ORDER BY (SELECT COUNT(*) FROM VELNO_VEN.ITEM_PRECO IP\n"
                              "            WHERE IP.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO) DESC,\n"
                              "          T.SEQUENCIAL_TABELA_PRECO, CR.CODIGO_CLIENTE\n"
                              " FETCH FIRST 1 ROWS ONLY"));
        q.open();
        if (q.rowCount() == 0) {
            std::fprintf(stderr, "item_add_bench: no standard price table of company 1 sold by an agent with customers\n");
            return 2;
        }
        c.cliente = q.value(0, 0).toLongLong();
        c.agente = q.value(0, 1).toLongLong();
        c.tabela = q.value(0, 2).toLongLong();
        c.condicao = q.value(0, 3).toLongLong();
    }

    Silent ninguem;
    sales::TDMTelemarketing dm(conn, ninguem, sales::DMOwner::Atendimento);
    sales::FontePrecosBanco precos(conn);
    Efeitos efeitos(dm, precos);
    sales::ItemPedidoFluxo fluxo(dm, efeitos);
    db::ClientDataSet lista(QStringLiteral("CDS_ConsultaPrecos"));
    abreLista(conn, c, lista);
    const int itens = std::min(kItens, lista.recordCount());
    if (itens == 0) {
        std::fprintf(stderr, "item_add_bench: table %lld prices no product\n", static_cast<long long>(c.tabela));
        return 2;
    }
    const qint64 pedido = novoPedido(dm, c);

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
    try {
        fluxo.limpaTempItem();
        apagaPedido(conn, pedido);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "item_add_bench: order %lld not removed: %s\n", static_cast<long long>(pedido), e.what());
        rc = 1;
    }
    db::TGlobal_Library::setInstance(nullptr);
    return rc;
}
