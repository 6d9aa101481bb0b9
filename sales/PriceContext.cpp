#include "sales/PriceContext.h"

#include "db/Query.h"
#include "sales/SessionLookupStatements.h"
#include "sales/ValorItem.h"

#include <QVariant>

namespace sales {

namespace {

db::Decimal decimalOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.metaType() == QMetaType::fromType<db::Decimal>())
        return v.value<db::Decimal>();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return db::Decimal::fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return db::Decimal::fromDouble(v.toDouble());
    default:
        return db::Decimal::fromString(v.toString());
    }
}

std::optional<qint64> idOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return decimalOf(v).toInt64Truncated();
}

// The weight the price function counts for an item: kilograms as they are
// for an item sold by weight, units × average weight otherwise.
db::Decimal pesoDoItem(const ItemPrecoEntrada& item)
{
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
    const bool porCondicao = tipoPrecoTabela == QLatin1String("CA") || tipoPrecoTabela == QLatin1String("CO");
    return porCondicao && condicaoConfigurada ? *condicaoConfigurada : condicaoCabecalho;
}

namespace contexto_preco {

PriceContext validacao(const CabecalhoPreco& cabecalho, const ItemPrecoEntrada& item, const EstadoPreco& estado,
                       ItensPedido itens, const CondicaoVista& vista)
{
    PriceContext c = comum(cabecalho, item, estado);
    c.seqCondicaoPagamento = vista.aplicada(cabecalho.seqCondicaoPagamento);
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
    if (itens == ItensPedido::Temporarios) {
        c.seqTabelaPreco = tabelaSelecionada;
        c.idCampanhaFifo = cabecalho.idCampanhaFifo;
    }
    c.peso = db::Decimal();
    c.quantidadePrevista = estado.negociacaoPorPedido
                               ? std::max(cabecalho.quantidadePrevista, item.totalQuantidadeItem)
                               : item.quantidadeItemFator;
    return c;
}

PriceContext recalculo(const CabecalhoPreco& cabecalho, const ItemPrecoEntrada& item, const EstadoPreco& estado,
                       const CondicaoVista& vistaSelecionada)
{
    PriceContext c = comum(cabecalho, item, estado);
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

    PrecosItem p;
    if (q.rowCount() == 0)
        return p;
    auto col = [&](const char* name) { return q.value(0, QLatin1String(name)); };
    p.vendaLiberada = int(idOf(col("VENDA_LIBERADA")).value_or(0));
    p.precoTabela = decimalOf(col("PRECO_TABELA"));
    p.precoMinimo = decimalOf(col("PRECO_MINIMO"));
    p.precoMinimoTabela = decimalOf(col("PRECO_MINIMO_TABELA"));
    p.precoMaximo = decimalOf(col("PRECO_MAXIMO"));
    p.precoLiberado = decimalOf(col("PRECO_LIBERADO"));
    p.precoAcordo = decimalOf(col("PRECO_ACORDO"));
    p.precoPromocao = decimalOf(col("PRECO_PROMOCAO"));
    p.precoFifo = decimalOf(col("PRECO_FIFO"));
    p.pesoMinimoNegociado = decimalOf(col("PESO_MINIMO_NEGOCIADO"));
    p.tabelaPrecoBase = idOf(col("TABELA_PRECO_BASE")).value_or(0);
    p.sequencialProdutoBase = idOf(col("SEQUENCIAL_PRODUTO_BASE"));
    p.numeroTabelaBase = idOf(col("NUMERO_TABELA_BASE")).value_or(0);
    p.precoBase = decimalOf(col("PRECO_BASE"));
    return p;
}

CondicaoVista FontePrecosBanco::condicaoVista(qint64 seqTabelaPreco)
{
    if (!m_configLida) {
        db::Query q(m_conn, QStringLiteral("SELECT C.CONDICAO_PAGAMENTO_VISTA FROM VELNO.CONFIG_VELNO C"));
        q.open();
        m_condicaoConfigurada = q.rowCount() > 0 ? idOf(q.value(0, 0)) : std::nullopt;
        m_configLida = true;
    }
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
    m_pedidos.append(contexto);
    return m_precos.value({contexto.seqTabelaPreco, contexto.seqProduto});
}

CondicaoVista FontePrecosFixa::condicaoVista(qint64 seqTabelaPreco)
{
    return {m_tipoPreco.value(seqTabelaPreco), m_condicaoConfigurada};
}

} // namespace sales
