#pragma once
#include "db/Decimal.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace db {
class Connection;
}

namespace sales {

// The 15 arguments of the ERP's price function
// PKG_TABELA_PRECO.PPL_TABELA_PRECO, in the function's order.
//
// One context is built per item, by the builder below (contexto_preco), and
// every caller that prices the item — the item dialog, the validation, the
// minimum-price column, "&Calcular" — asks with the variant the builder
// names for it, so a minimum shown and the minimum enforced come from the
// same arguments. 0 stands for "none" in every id (region, charge type,
// section, order item, campaign).
struct PriceContext {
    qint64 seqTabelaPreco = 0;       // SEQ_TABELA_PRECO
    qint64 seqProduto = 0;           // SEQ_PRODUTO
    qint64 codigoEmpresa = 0;        // CODIGO_EMPRESA (the session's company)
    qint64 codigoCliente = 0;        // CODIGO_CLIENTE
    qint64 seqCondicaoPagamento = 0; // SEQ_CONDICAO_PAGAMENTO (after the cash substitution, when the variant makes it)
    QDate data;                      // DATA: the header's DATA_EMISSAO (a null date is the server's today)
    qint64 sequencialLinha = 0;      // SEQUENCIAL_LINHA
    qint64 sequencialRegiaoVenda = 0;
    qint64 codigoRepresentante = 0;
    qint64 seqEspecieCobranca = 0;   // SEQ_ESPECIE_COBRANCA: the header's ID_ESPECIE_COBRANCA
    qint64 idSecaoComercial = 0;
    db::Decimal peso;                // PESO
    db::Decimal quantidadePrevista;  // QUANTIDADE_PREVISTA
    qint64 sequencialItemPedido = 0; // 0 until the order item exists
    qint64 idCampanhaFifo = 0;       // 0 = no campaign

    friend bool operator==(const PriceContext&, const PriceContext&) = default;
};

// The price function's answer for one context: the columns the order rules
// read, every price an exact decimal. A column the function leaves null
// reads as 0, except SEQUENCIAL_PRODUTO_BASE, whose null means "the product
// is missing from the base table". No row at all reads as not released.
struct PrecosItem {
    int vendaLiberada = 0;           // VENDA_LIBERADA: 1 = the product may be sold in the table
    db::Decimal precoTabela;         // PRECO_TABELA
    db::Decimal precoMinimo;         // PRECO_MINIMO (the floor of the quantity's band)
    db::Decimal precoMinimoTabela;   // PRECO_MINIMO_TABELA (the floor of band 1)
    db::Decimal precoMaximo;         // PRECO_MAXIMO (0 = no maximum from the table)
    db::Decimal precoLiberado;       // PRECO_LIBERADO (> 0: a released price)
    db::Decimal precoAcordo;         // PRECO_ACORDO (agreement price)
    db::Decimal precoPromocao;       // PRECO_PROMOCAO
    db::Decimal precoFifo;           // PRECO_FIFO (the campaign's floor)
    db::Decimal pesoMinimoNegociado; // PESO_MINIMO_NEGOCIADO
    qint64 tabelaPrecoBase = 0;      // TABELA_PRECO_BASE (0 = the table has no base table)
    std::optional<qint64> sequencialProdutoBase; // SEQUENCIAL_PRODUTO_BASE
    qint64 numeroTabelaBase = 0;     // NUMERO_TABELA_BASE
    db::Decimal precoBase;           // PRECO_BASE

    friend bool operator==(const PrecosItem&, const PrecosItem&) = default;
};

// What the cash-condition substitution needs: the price kind of a table and
// VELNO.CONFIG_VELNO.CONDICAO_PAGAMENTO_VISTA.
struct CondicaoVista {
    QString tipoPrecoTabela;                  // TIPO_PRECO of the table ("CA", "CO", "UN", ...)
    std::optional<qint64> condicaoConfigurada; // CONDICAO_PAGAMENTO_VISTA (nullopt = null)

    // The condition the price function gets instead of the header's: the
    // configured cash condition for tables priced by condition ("CA", "CO")
    // when one is configured, else the header's own.
    qint64 aplicada(qint64 condicaoCabecalho) const;
};

// The order header's values the price function takes.
struct CabecalhoPreco {
    qint64 seqTabelaPreco = 0;        // SEQUENCIAL_TABELA_PRECO
    qint64 codigoCliente = 0;
    qint64 seqCondicaoPagamento = 0;  // SEQUENCIAL_CONDICAO_PAGAMENTO
    QDate dataEmissao;                // DATA_EMISSAO
    qint64 sequencialRegiaoVenda = 0;
    qint64 codigoRepresentante = 0;
    qint64 idEspecieCobranca = 0;
    qint64 idSecaoComercial = 0;
    db::Decimal quantidadePrevista;   // QUANTIDADE_PREVISTA (orders negotiated per order)
    qint64 idCampanhaFifo = 0;        // campaign selected in the header (0 = "Nenhuma")
};

// The item row's values the price function takes.
struct ItemPrecoEntrada {
    qint64 seqProduto = 0;
    qint64 sequencialLinha = 0;
    QString tipoUnidadeMedida;        // "U" (or "UN") sold in units, "P" (or "KG") sold by weight
    db::Decimal quantidade;           // units or kilograms
    db::Decimal pesoMedio;            // xPeso: net weight of one unit (0 when the product has none)
    db::Decimal totalQuantidadeItem;  // TOTAL_QUANTIDADE_ITEM
    db::Decimal quantidadeItemFator;  // QUANTIDADE_ITEM_FATOR
    qint64 sequencialItemPedido = 0;  // 0 until the order item exists
    qint64 idCampanhaFifo = 0;        // the item's campaign (0 = none)
};

// Which item dataset the item belongs to: the temporary items of a new order
// ("Insert" mode) or the items of an order being edited ("Edit" mode).
enum class ItensPedido { Temporarios, Edicao };

// The call's state the price function depends on.
struct EstadoPreco {
    qint64 codigoEmpresa = 0;
    // The price table negotiates one quantity for the whole order (mix of
    // products: VARIACAO_UNIDADE_VENDIDA = 1 and TIPO_QTDE_NEGOCIADA "P").
    bool negociacaoPorPedido = false;
};

// Builds the price context of one item. Each variant is the context one
// group of callers passes; they differ only where noted.
namespace contexto_preco {

// Item validation and the item dialog's minimum price: the cash condition
// replaces the header's; per-order negotiation passes weight 0 and the
// expected quantity (the header's for temporary items, the row's
// TOTAL_QUANTIDADE_ITEM for edited items); otherwise the item's weight
// (kilograms for "P" items, quantity × average weight for "U" items) and
// expected quantity 0. The item's own campaign.
PriceContext validacao(const CabecalhoPreco& cabecalho, const ItemPrecoEntrada& item, const EstadoPreco& estado,
                       ItensPedido itens, const CondicaoVista& vista);

// The minimum-price column of the order items: the header's condition as it
// is (no cash substitution), weight 0, the quantity that sets the band (per-
// order: the greater of the header's expected quantity and the row's
// TOTAL_QUANTIDADE_ITEM; otherwise the row's QUANTIDADE_ITEM_FATOR). Table and
// campaign: temporary items use `tabelaSelecionada` (the table selector's
// current row) and the header's campaign; edited items the header's table and
// the row's campaign.
PriceContext faixa(const CabecalhoPreco& cabecalho, const ItemPrecoEntrada& item, const EstadoPreco& estado,
                   ItensPedido itens, qint64 tabelaSelecionada);

// "&Calcular" repricing the items for a new expected quantity: the header's
// table, the cash condition of the table selector's table (`vistaSelecionada`),
// weight 0, the header's expected quantity, the item's campaign.
PriceContext recalculo(const CabecalhoPreco& cabecalho, const ItemPrecoEntrada& item, const EstadoPreco& estado,
                       const CondicaoVista& vistaSelecionada);

} // namespace contexto_preco

// Where prices come from. One instance serves one call window.
class FontePrecos {
public:
    virtual ~FontePrecos() = default;
    // The price function's row for the context.
    virtual PrecosItem precos(const PriceContext& contexto) = 0;
    // The rows of many contexts, in their order: by default one precos()
    // each; the database source asks for all of them in one statement.
    virtual QList<PrecosItem> precosLote(const QList<PriceContext>& contextos);
    // The cash-condition inputs of a price table.
    virtual CondicaoVista condicaoVista(qint64 seqTabelaPreco) = 0;
};

// Prices from the ERP database: one statement per precos() call (the
// catalogue's Q_PPL_TABELA_PRECO, every argument bound) and one per
// precosLote() call, however many contexts it carries. The configured cash
// condition is read once per instance and each table's price kind once per
// table, so items after the first cost no statement for it. Database errors
// propagate (db::DbError).
class FontePrecosBanco final : public FontePrecos {
public:
    explicit FontePrecosBanco(db::Connection& conn);
    PrecosItem precos(const PriceContext& contexto) override;
    QList<PrecosItem> precosLote(const QList<PriceContext>& contextos) override;
    CondicaoVista condicaoVista(qint64 seqTabelaPreco) override;

private:
    db::Connection& m_conn;
    bool m_configLida = false;
    std::optional<qint64> m_condicaoConfigurada;
    QHash<qint64, QString> m_tipoPreco;
};

// Prices from a table the test sets up: the answer defined for the
// context's (table, product), else "not released". Records every context it
// was asked, in order.
class FontePrecosFixa final : public FontePrecos {
public:
    void define(qint64 seqTabelaPreco, qint64 seqProduto, const PrecosItem& precos);
    void defineTabela(qint64 seqTabelaPreco, const QString& tipoPreco);
    void defineCondicaoConfigurada(std::optional<qint64> condicao);

    PrecosItem precos(const PriceContext& contexto) override;
    CondicaoVista condicaoVista(qint64 seqTabelaPreco) override;

    const QList<PriceContext>& pedidos() const { return m_pedidos; }

private:
    QHash<QPair<qint64, qint64>, PrecosItem> m_precos;
    QHash<qint64, QString> m_tipoPreco;
    std::optional<qint64> m_condicaoConfigurada;
    QList<PriceContext> m_pedidos;
};

} // namespace sales
