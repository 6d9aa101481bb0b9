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
#include "bench/BenchSupport.h"
#include "db/ClientDataSet.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/DMChain.h"
#include "sales/FaixasPedido.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/PriceContext.h"
#include "sales/SessionPrompts.h"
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

class Silent : public sales::SessionPrompts {
public:
    void warning(const QString& text) override { std::fprintf(stderr, "warning: %s\n", qPrintable(text)); }
    bool question(const QString&) override { return false; }
    db::ReconcileAction refusedApply(db::ClientDataSet&, const db::ReconcileError&) override
    {
        return db::ReconcileAction::Abort;
    }
};

// The call window's side: boxes to stderr, the header posted before the
// first item, "&Calcular"'s question answered Yes.
class Janela : public sales::EfeitosItemPedidoBanco, public sales::EfeitosFaixas {
public:
    Janela(sales::TDMTelemarketing& dm, sales::FontePrecos& precos) : EfeitosItemPedidoBanco(dm, precos), m_dm(dm) {}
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
    bool pergunta(const QString&) override { return true; }
    void mostraRecusa(const sales::ResultadoValidacao& r) override
    {
        std::fprintf(stderr, "recusa: %s\n", qPrintable(r.mensagem));
    }

private:
    sales::TDMTelemarketing& m_dm;
};

struct Contexto {
    qint64 cliente = 0, agente = 0, tabela = 0, condicao = 0;
};

// The company's open standard table with the most priced products, a
// customer of an agent who sells it, a condition.
bool escolhe(db::Connection& conn, Contexto& c)
{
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
    if (q.rowCount() == 0)
        return false;
    c.cliente = q.value(0, 0).toLongLong();
    c.agente = q.value(0, 1).toLongLong();
    c.tabela = q.value(0, 2).toLongLong();
    c.condicao = q.value(0, 3).toLongLong();
    return true;
}

// The table's products as the call's price list shows them, priced at the
// table's price.
void abreLista(db::Connection& conn, const Contexto& c, db::ClientDataSet& lista)
{
    db::Query q(conn, QStringLiteral(
                          "SELECT PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO, PR.SEQUENCIAL_LINHA,\n"
                          "       CAST(NULL AS numeric(15,3)) AS QUANTIDADE, CAST('UN' AS varchar(2)) AS UNIDADE_MEDIDA_PEDIDO,\n"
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

// A new order negotiated per order (FECHADO 0), not yet written.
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
    p.fieldByName(u"FECHADO").setValue(0);
    p.fieldByName(u"QUANTIDADE_PREVISTA").setValue(2 * kItens * 3);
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
    const auto params = bench::clusterParams("calcular_bench");
    if (!params)
        return 2;

    db::TGlobal_Library lib;
    db::TGlobal_Library::setInstance(&lib);
    db::Connection& conn = lib.DBXConnection();
    conn.setParams(*params);
    conn.open();

    Contexto c;
    if (!escolhe(conn, c)) {
        std::fprintf(stderr, "calcular_bench: no standard price table of company 1 sold by an agent with customers\n");
        return 2;
    }

    Silent ninguem;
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
    abreLista(conn, c, lista);
    const int itens = std::min(kItens, lista.recordCount());
    if (itens == 0) {
        std::fprintf(stderr, "calcular_bench: table %lld prices no product\n", static_cast<long long>(c.tabela));
        return 2;
    }
    const qint64 pedido = novoPedido(dm, c);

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
    try {
        fluxo.limpaTempItem();
        apagaPedido(conn, pedido);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "calcular_bench: order %lld not removed: %s\n", static_cast<long long>(pedido), e.what());
        rc = 1;
    }
    db::TGlobal_Library::setInstance(nullptr);
    return rc;
}
