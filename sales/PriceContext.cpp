/*
 * Builds the arguments of the price function PKG_TABELA_PRECO.PPL_TABELA_PRECO and asks for them,
 * either from the database or from an in-memory table for tests. The contexto_preco builders all
 * start from comum(), which copies the header and item fields every variant shares. Each builder
 * then overrides only the payment condition, weight, expected quantity, table or campaign for its
 * group of callers. FontePrecosBanco sends one context per statement through precos(), or every
 * context at once through precosLote(), and maps each answer row with precosDaLinha. Its
 * condicaoVista() caches the configured cash condition once and each table's price kind once, for
 * the life of the instance. FontePrecosFixa answers from a hash keyed by (table, product) and logs
 * each context it is asked.
 */
#include "sales/PriceContext.h"

#include "db/Query.h"
#include "sales/SessionLookupStatements.h"
#include "sales/ValorDecimal.h"
#include "sales/ValorItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace sales {

namespace {

// One row of the price function, by its column names.
PrecosItem precosDaLinha(const db::Query& q, int linha)
{
    // The function's columns are numbers: text in one is a fault, not 0.
    auto dec = [&](const char* name) { return decimalDeValor(q.value(linha, QLatin1String(name)), TextoInvalido::Erro); };
    auto id = [&](const char* name) { return idDeValor(q.value(linha, QLatin1String(name)), TextoInvalido::Erro); };
    PrecosItem p;
    // VENDA_LIBERADA and the base-table numbers fall back to 0 when null, so a null reads the same
    // as "not released" or "no base table".
    p.vendaLiberada = int(id("VENDA_LIBERADA").value_or(0));
    p.precoTabela = dec("PRECO_TABELA");
    p.precoMinimo = dec("PRECO_MINIMO");
    p.precoMinimoTabela = dec("PRECO_MINIMO_TABELA");
    p.precoMaximo = dec("PRECO_MAXIMO");
    p.precoLiberado = dec("PRECO_LIBERADO");
    p.precoAcordo = dec("PRECO_ACORDO");
    p.precoPromocao = dec("PRECO_PROMOCAO");
    p.precoFifo = dec("PRECO_FIFO");
    p.pesoMinimoNegociado = dec("PESO_MINIMO_NEGOCIADO");
    p.tabelaPrecoBase = id("TABELA_PRECO_BASE").value_or(0);
    // Kept as an optional rather than value_or(0), so callers can tell a null (the product is
    // missing from the base table) from a real value.
    p.sequencialProdutoBase = id("SEQUENCIAL_PRODUTO_BASE");
    p.numeroTabelaBase = id("NUMERO_TABELA_BASE").value_or(0);
    p.precoBase = dec("PRECO_BASE");
    return p;
}

// The weight the price function counts for an item: kilograms as they are
// for an item sold by weight, units × average weight otherwise.
db::Decimal pesoDoItem(const ItemPrecoEntrada& item)
{
    // Example: quantity 4 with pesoMedio 2.5 gives 10 for an item not sold by weight, while an
    // item sold by weight keeps 4 kilograms. A unit item whose product has no average weight (0)
    // gives weight 0.
    if (valor_item::vendidoPorPeso(item.tipoUnidadeMedida))
        return item.quantidade;
    return item.quantidade * item.pesoMedio;
}

// The arguments every variant takes from the header and the item alike.
PriceContext comum(const CabecalhoPreco& cabecalho, const ItemPrecoEntrada& item, const EstadoPreco& estado)
{
    PriceContext c;
    c.seqTabelaPreco = cabecalho.seqTabelaPreco;
    c.seqProduto = item.seqProduto;
    c.codigoEmpresa = estado.codigoEmpresa;
    c.codigoCliente = cabecalho.codigoCliente;
    c.seqCondicaoPagamento = cabecalho.seqCondicaoPagamento;
    c.data = cabecalho.dataEmissao;
    c.sequencialLinha = item.sequencialLinha;
    c.sequencialRegiaoVenda = cabecalho.sequencialRegiaoVenda;
    c.codigoRepresentante = cabecalho.codigoRepresentante;
    c.seqEspecieCobranca = cabecalho.idEspecieCobranca;
    c.idSecaoComercial = cabecalho.idSecaoComercial;
    c.sequencialItemPedido = item.sequencialItemPedido;
    c.idCampanhaFifo = item.idCampanhaFifo;
    return c;
}

} // namespace

qint64 CondicaoVista::aplicada(qint64 condicaoCabecalho) const
{
    // Only table kinds "CA" and "CO" substitute, compared exactly. With a configured 5 and a
    // header 12: kind "CA" gives 5, kind "UN" gives 12, and "CA" with no configured condition also
    // gives 12.
    const bool porCondicao = tipoPrecoTabela == QLatin1String("CA") || tipoPrecoTabela == QLatin1String("CO");
    return porCondicao && condicaoConfigurada ? *condicaoConfigurada : condicaoCabecalho;
}

namespace contexto_preco {

PriceContext validacao(const CabecalhoPreco& cabecalho, const ItemPrecoEntrada& item, const EstadoPreco& estado,
                       ItensPedido itens, const CondicaoVista& vista)
{
    PriceContext c = comum(cabecalho, item, estado);
    c.seqCondicaoPagamento = vista.aplicada(cabecalho.seqCondicaoPagamento);
    // Per-order negotiation prices the whole order's quantity, so weight is zeroed and the
    // expected quantity carries the value. Per-item pricing does the reverse: it sends the item's
    // weight and expected quantity 0.
    if (estado.negociacaoPorPedido) {
        c.peso = db::Decimal();
        c.quantidadePrevista =
            itens == ItensPedido::Temporarios ? cabecalho.quantidadePrevista : item.totalQuantidadeItem;
    } else {
        c.peso = pesoDoItem(item);
        c.quantidadePrevista = db::Decimal();
    }
    return c;
}

PriceContext faixa(const CabecalhoPreco& cabecalho, const ItemPrecoEntrada& item, const EstadoPreco& estado,
                   ItensPedido itens, qint64 tabelaSelecionada)
{
    PriceContext c = comum(cabecalho, item, estado);
    // For temporary items, the table selector's current table and the header's campaign replace
    // what comum copied. Edited items keep the header's table and the item's own campaign.
    if (itens == ItensPedido::Temporarios) {
        c.seqTabelaPreco = tabelaSelecionada;
        c.idCampanhaFifo = cabecalho.idCampanhaFifo;
    }
    c.peso = db::Decimal();
    // Example: the header expects 100 and the row totals 120, so per-order negotiation sends 120.
    // Otherwise the row's QUANTIDADE_ITEM_FATOR sets the band.
    c.quantidadePrevista = estado.negociacaoPorPedido
                               ? std::max(cabecalho.quantidadePrevista, item.totalQuantidadeItem)
                               : item.quantidadeItemFator;
    return c;
}

PriceContext recalculo(const CabecalhoPreco& cabecalho, const ItemPrecoEntrada& item, const EstadoPreco& estado,
                       const CondicaoVista& vistaSelecionada)
{
    PriceContext c = comum(cabecalho, item, estado);
    // The cash condition follows the selector's table kind (vistaSelecionada), while the table
    // passed stays the header's one set by comum.
    c.seqCondicaoPagamento = vistaSelecionada.aplicada(cabecalho.seqCondicaoPagamento);
    c.peso = db::Decimal();
    c.quantidadePrevista = cabecalho.quantidadePrevista;
    return c;
}

} // namespace contexto_preco

// ---------------------------------------------------------------- database

FontePrecosBanco::FontePrecosBanco(db::Connection& conn) : m_conn(conn) {}

PrecosItem FontePrecosBanco::precos(const PriceContext& c)
{
    db::Query q(m_conn, session::qPplTabelaPreco().sql);
    q.setParam(QStringLiteral("SEQ_TABELA_PRECO"), c.seqTabelaPreco);
    q.setParam(QStringLiteral("SEQ_PRODUTO"), c.seqProduto);
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), c.codigoEmpresa);
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), c.codigoCliente);
    q.setParam(QStringLiteral("SEQ_CONDICAO_PAGAMENTO"), c.seqCondicaoPagamento);
    // An invalid date is bound as a null parameter rather than a date value.
    q.setParam(QStringLiteral("DATA"), c.data.isValid() ? QVariant(c.data) : QVariant());
    q.setParam(QStringLiteral("SEQUENCIAL_LINHA"), c.sequencialLinha);
    q.setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), c.sequencialRegiaoVenda);
    q.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), c.codigoRepresentante);
    q.setParam(QStringLiteral("SEQ_ESPECIE_COBRANCA"), c.seqEspecieCobranca);
    q.setParam(QStringLiteral("ID_SECAO_COMERCIAL"), c.idSecaoComercial);
    q.setParam(QStringLiteral("PESO"), QVariant::fromValue(c.peso));
    q.setParam(QStringLiteral("QUANTIDADE_PREVISTA"), QVariant::fromValue(c.quantidadePrevista));
    q.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), c.sequencialItemPedido);
    q.setParam(QStringLiteral("ID_CAMPANHA_FIFO"), c.idCampanhaFifo);
    q.requireBound();
    q.open();

    // No row leaves a default PrecosItem, whose vendaLiberada is 0, so the item reads as not
    // released.
    return q.rowCount() == 0 ? PrecosItem() : precosDaLinha(q, 0);
}

QList<PrecosItem> FontePrecos::precosLote(const QList<PriceContext>& contextos)
{
    // The default batch makes one precos() call per context and appends in the contexts' order, so
    // result i always belongs to context i.
    QList<PrecosItem> r;
    r.reserve(contextos.size());
    for (const PriceContext& c : contextos)
        r.append(precos(c));
    return r;
}

QList<PrecosItem> FontePrecosBanco::precosLote(const QList<PriceContext>& contextos)
{
    // Starts with one default (not released) entry per context, so any context the query does not
    // fill keeps that answer and the sizes always match.
    QList<PrecosItem> r(contextos.size());
    if (contextos.isEmpty())
        return r;
    // Every argument travels as text inside one JSON document (never as SQL
    // text); the server reads each back with its column's type, so decimals
    // stay exact.
    QJsonArray linhas;
    for (qsizetype i = 0; i < contextos.size(); ++i) {
        const PriceContext& c = contextos.at(i);
        auto n = [](qint64 v) { return QJsonValue(QString::number(v)); };
        QJsonObject o;
        // "n" is the context's position in the list. The query returns it as C.N, orders by it,
        // and the loop below uses it to put each row back in its slot.
        o.insert(QStringLiteral("n"), n(i));
        o.insert(QStringLiteral("seq_tabela_preco"), n(c.seqTabelaPreco));
        o.insert(QStringLiteral("seq_produto"), n(c.seqProduto));
        o.insert(QStringLiteral("codigo_empresa"), n(c.codigoEmpresa));
        o.insert(QStringLiteral("codigo_cliente"), n(c.codigoCliente));
        o.insert(QStringLiteral("seq_condicao_pagamento"), n(c.seqCondicaoPagamento));
        // An invalid date becomes JSON null, which jsonb_to_recordset reads as a null DATA.
        o.insert(QStringLiteral("data"), c.data.isValid() ? QJsonValue(c.data.toString(Qt::ISODate)) : QJsonValue());
        o.insert(QStringLiteral("sequencial_linha"), n(c.sequencialLinha));
        o.insert(QStringLiteral("sequencial_regiao_venda"), n(c.sequencialRegiaoVenda));
        o.insert(QStringLiteral("codigo_representante"), n(c.codigoRepresentante));
        o.insert(QStringLiteral("seq_especie_cobranca"), n(c.seqEspecieCobranca));
        o.insert(QStringLiteral("id_secao_comercial"), n(c.idSecaoComercial));
        o.insert(QStringLiteral("peso"), c.peso.toString());
        o.insert(QStringLiteral("quantidade_prevista"), c.quantidadePrevista.toString());
        o.insert(QStringLiteral("sequencial_item_pedido"), n(c.sequencialItemPedido));
        o.insert(QStringLiteral("id_campanha_fifo"), n(c.idCampanhaFifo));
        linhas.append(o);
    }
    // LEFT JOIN LATERAL ... ON TRUE keeps a row even for a context the function returns nothing
    // for, with the function's columns null.
    db::Query q(m_conn, QStringLiteral(
        "SELECT C.N, F.*\n"
        "  FROM jsonb_to_recordset(CAST(:CONTEXTOS AS jsonb)) AS C(N integer, SEQ_TABELA_PRECO numeric,\n"
        "         SEQ_PRODUTO numeric, CODIGO_EMPRESA numeric, CODIGO_CLIENTE numeric, SEQ_CONDICAO_PAGAMENTO numeric,\n"
        "         DATA date, SEQUENCIAL_LINHA numeric, SEQUENCIAL_REGIAO_VENDA numeric, CODIGO_REPRESENTANTE numeric,\n"
        "         SEQ_ESPECIE_COBRANCA numeric, ID_SECAO_COMERCIAL numeric, PESO numeric, QUANTIDADE_PREVISTA numeric,\n"
        "         SEQUENCIAL_ITEM_PEDIDO numeric, ID_CAMPANHA_FIFO numeric)\n"
        "  LEFT JOIN LATERAL PKG_TABELA_PRECO.PPL_TABELA_PRECO(C.SEQ_TABELA_PRECO, C.SEQ_PRODUTO, C.CODIGO_EMPRESA,\n"
        "         C.CODIGO_CLIENTE, C.SEQ_CONDICAO_PAGAMENTO, CAST(C.DATA AS timestamp), C.SEQUENCIAL_LINHA,\n"
        "         C.SEQUENCIAL_REGIAO_VENDA, C.CODIGO_REPRESENTANTE, C.SEQ_ESPECIE_COBRANCA, C.ID_SECAO_COMERCIAL,\n"
        "         C.PESO, C.QUANTIDADE_PREVISTA, C.SEQUENCIAL_ITEM_PEDIDO, C.ID_CAMPANHA_FIFO) F ON TRUE\n"
        " ORDER BY C.N"));
    q.setParam(QStringLiteral("CONTEXTOS"), QString::fromUtf8(QJsonDocument(linhas).toJson(QJsonDocument::Compact)));
    q.open();
    for (int i = 0; i < q.rowCount(); ++i) {
        // An N outside 0..size-1 is skipped. If the function returned several rows for one
        // context, the last row read wins.
        const qsizetype n = q.value(i, QStringLiteral("N")).toInt();
        // A context the function answered with no row reads as not released.
        if (n >= 0 && n < r.size() && !q.value(i, QStringLiteral("VENDA_LIBERADA")).isNull())
            r[n] = precosDaLinha(q, i);
    }
    return r;
}

CondicaoVista FontePrecosBanco::condicaoVista(qint64 seqTabelaPreco)
{
    // The configuration is read on the first call only. An empty table leaves the condition
    // nullopt, and the flag is still set, so the query is not repeated.
    if (!m_configLida) {
        db::Query q(m_conn, QStringLiteral("SELECT C.CONDICAO_PAGAMENTO_VISTA FROM VELNO.CONFIG_VELNO C"));
        q.open();
        m_condicaoConfigurada = q.rowCount() > 0 ? idDeValor(q.value(0, 0), TextoInvalido::Erro) : std::nullopt;
        m_configLida = true;
    }
    // A table absent from TABELA_PRECO is cached as an empty kind, which aplicada treats like any
    // kind other than "CA"/"CO". TIPO_PRECO is trimmed so a padded value still matches.
    auto it = m_tipoPreco.constFind(seqTabelaPreco);
    if (it == m_tipoPreco.cend()) {
        db::Query q(m_conn, QStringLiteral("SELECT T.TIPO_PRECO FROM VELNO_VEN.TABELA_PRECO T"
                                           " WHERE T.SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO"));
        q.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), seqTabelaPreco);
        q.open();
        it = m_tipoPreco.insert(seqTabelaPreco, q.rowCount() > 0 ? q.value(0, 0).toString().trimmed() : QString());
    }
    return {*it, m_condicaoConfigurada};
}

// ---------------------------------------------------------------- fixture

void FontePrecosFixa::define(qint64 seqTabelaPreco, qint64 seqProduto, const PrecosItem& precos)
{
    // Defining the same (table, product) again replaces the earlier answer.
    m_precos.insert({seqTabelaPreco, seqProduto}, precos);
}

void FontePrecosFixa::defineTabela(qint64 seqTabelaPreco, const QString& tipoPreco)
{
    m_tipoPreco.insert(seqTabelaPreco, tipoPreco);
}

void FontePrecosFixa::defineCondicaoConfigurada(std::optional<qint64> condicao)
{
    m_condicaoConfigurada = condicao;
}

PrecosItem FontePrecosFixa::precos(const PriceContext& contexto)
{
    // Each call is logged before answering, including contexts with no defined answer, which get a
    // default (not released) PrecosItem.
    m_pedidos.append(contexto);
    return m_precos.value({contexto.seqTabelaPreco, contexto.seqProduto});
}

CondicaoVista FontePrecosFixa::condicaoVista(qint64 seqTabelaPreco)
{
    // A table never defined gives an empty price kind, so aplicada keeps the header's condition.
    return {m_tipoPreco.value(seqTabelaPreco), m_condicaoConfigurada};
}

} // namespace sales
