#pragma once
// What the benchmarks of the window-free sales core share: nobody to answer
// the data module's prompts, and a new order of company 1 on its standard
// table with the most priced products, with items taken from that table's
// price list and removed again at the end.
#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/DMChain.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/SessionPrompts.h"
#include "sales/TDMTelemarketing.h"
#include "sales/ValidacaoItemBanco.h"

#include <QString>
#include <QVariantMap>

#include <cstdio>
#include <exception>
#include <optional>

namespace bench {

// Nobody answers: warnings go to stderr, questions are refused.
class SilentPrompts : public sales::SessionPrompts {
public:
    void warning(const QString& text) override { std::fprintf(stderr, "warning: %s\n", qPrintable(text)); }
    bool question(const QString&) override { return false; }
    db::ReconcileAction refusedApply(db::ClientDataSet&, const db::ReconcileError&) override
    {
        return db::ReconcileAction::Abort;
    }
};

// The call window's side of the item flow with the window's own item price
// rules: boxes to stderr, deletions refused, the header posted (and put back
// in edit) when the first item needs it.
class EfeitosItemBench : public sales::EfeitosItemPedidoBanco {
public:
    EfeitosItemBench(sales::TDMTelemarketing& dm, sales::FontePrecos& precos)
        : EfeitosItemPedidoBanco(dm, precos), m_dm(dm)
    {
    }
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

protected:
    sales::TDMTelemarketing& m_dm;
};

struct PedidoBench {
    qint64 cliente = 0, agente = 0, tabela = 0, condicao = 0;
};

// The company's open standard table with the most priced products, a
// customer of an agent who sells it, a condition. Nothing when there is none
// (a message naming `program`).
inline std::optional<PedidoBench> pedidoNaTabelaPadrao(db::Connection& conn, const char* program)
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
    if (q.rowCount() == 0) {
        std::fprintf(stderr, "%s: no standard price table of company 1 sold by an agent with customers\n", program);
        return std::nullopt;
    }
    PedidoBench c;
    c.cliente = q.value(0, 0).toLongLong();
    c.agente = q.value(0, 1).toLongLong();
    c.tabela = q.value(0, 2).toLongLong();
    c.condicao = q.value(0, 3).toLongLong();
    return c;
}

// How the price list's rows are sold: all in units, or by the kilogram where
// the product's unit is "KG".
enum class UnidadeLista { SempreUnidade, KgPeloProduto };

// The table's first 60 priced products as the call's price list shows them
// (the columns the item flow reads), priced at the table's price.
inline void abreListaPrecos(db::Connection& conn, const PedidoBench& c, UnidadeLista unidade, db::ClientDataSet& lista)
{
    const QString colunaUnidade =
        unidade == UnidadeLista::KgPeloProduto
            ? QStringLiteral("CAST(CASE WHEN PR.CODIGO_UNIDADE_MEDIDA = 'KG' THEN 'KG' ELSE 'UN' END AS varchar(2))")
            : QStringLiteral("CAST('UN' AS varchar(2))");
    db::Query q(conn, QStringLiteral(
                          "SELECT PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO, PR.SEQUENCIAL_LINHA,\n"
                          "       CAST(NULL AS numeric(15,3)) AS QUANTIDADE,\n"
                          "       %1 AS UNIDADE_MEDIDA_PEDIDO,\n"
                          "       IP.PRECO AS VALOR_UNITARIO, CAST(NULL AS numeric(15,2)) AS VALOR_TOTAL,\n"
                          "       PR.FORMA_EXPEDICAO_PADRAO, CAST(0 AS numeric(10)) AS ID_CAMPANHA_FIFO,\n"
                          "       CAST(NULL AS varchar(400)) AS OBSERVACAO_ITEM\n"
                          "  FROM VELNO_VEN.ITEM_PRECO IP\n"
                          "  JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
                          " WHERE IP.SEQUENCIAL_TABELA_PRECO = :TABELA AND IP.SEQUENCIAL_CONDICAO_PAGAMENTO IS NULL\n"
                          "   AND IP.PRECO > 0\n"
                          " ORDER BY PR.SEQUENCIAL_PRODUTO\n"
                          " FETCH FIRST 60 ROWS ONLY")
                          .arg(colunaUnidade));
    q.setParam(QStringLiteral("TABELA"), c.tabela);
    q.open();
    lista.openFromResult(*q.result());
}

// A new order of the call: the header row inserted in the data module (with
// `outrosCampos` set as well), not yet written, and the order's temporary
// items opened empty.
inline qint64 novoPedido(sales::TDMTelemarketing& dm, const PedidoBench& c, const QVariantMap& outrosCampos = {})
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
    for (auto it = outrosCampos.cbegin(); it != outrosCampos.cend(); ++it)
        p.fieldByName(it.key()).setValue(it.value());
    dm.usarItensPedidoNovo(true);
    dm.chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), c.tabela}});
    return seq;
}

// The order and its items, deleted in one transaction.
inline void apagaPedido(db::Connection& conn, qint64 pedido)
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

// The end of a run: the order's temporary items, then the order and its
// items. False (the cause on stderr, naming `program`) when they stay.
inline bool removePedido(sales::ItemPedidoFluxo& fluxo, db::Connection& conn, qint64 pedido, const char* program)
{
    try {
        fluxo.limpaTempItem();
        apagaPedido(conn, pedido);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: order %lld not removed: %s\n", program, static_cast<long long>(pedido), e.what());
        return false;
    }
}

} // namespace bench
