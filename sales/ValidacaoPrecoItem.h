#pragma once
#include "db/Decimal.h"
#include "sales/PriceContext.h"

#include <QList>
#include <QString>
#include <optional>

namespace sales {

// The rule that refused an item (Aceito when none did), in the order the
// rules run.
enum class RegraValidacao {
    Aceito,
    Quantidade,           // quantity 0 or less (temporary items)
    ValorZerado,          // unit price 0 (temporary items) or below 0 (any item)
    SemProduto,           // no product has the item's code
    LimiteCredito,        // the order value exceeds the credit available
    LimitePedido,         // the order value exceeds the order limit
    NaoLiberado,          // the product is not released in the price table
    PisoFifo,             // below the FIFO campaign's price
    PisoAcordo,           // below the agreement (or released) price of an agreement with surcharge
    ProdutoSemTabelaBase, // the table's base table does not price the product
    PisoMinimo,           // below the minimum, promotional or released price
    Maximo,               // above the maximum (or released) price
};

// Where the window puts the focus after the message.
enum class CampoFoco {
    Nenhum,
    QuantidadeDialogo,  // the item dialog's quantity box, when the dialog is visible and the box can take it
    ValorUnitarioGrade, // the unit-price column of the order item grid
};

enum class TipoMensagem { Aviso, Erro };

// What set a floor or a ceiling, so an agent can say why a price is what it is.
enum class OrigemLimite {
    Tabela,   // the price table's minimum or maximum
    Faixa,    // the table's minimum of the quantity's band (not band 1's)
    Condicao, // the table's price for the configured cash condition, not the header's
    Acordo,   // the commercial agreement's price
    Promocao, // the product's promotion
    Campanha, // the FIFO campaign's price
    Liberado, // a price a supervisor released for the customer
};

// Which of the rule sets governs the item's floors and ceiling.
enum class RegimePreco {
    AbaixoTabela,   // the company sells below the table (ITEM_PEDIDO_ABAIXO_TABELA): no floor, no ceiling
    Acordo,         // agreement with surcharge: the agreement (or released) price is the floor, no ceiling
    Tabela,         // the table's rules: minimum, base table, promotion, released price, maximum
    SemRegraTabela, // the ERP does not use price-table rules (UTILIZA_TABELA_PRECO not 1): no floor, no ceiling
};

// One floor of the item's unit price. The FIFO campaign's floor holds in
// every regime; the regime's own floors come after it.
struct PisoPreco {
    OrigemLimite origem = OrigemLimite::Tabela;
    db::Decimal valor;
    // The floor holds only for prices below the base table's price
    // (R4(PRECO_BASE) > R4(price)); nullopt: always.
    std::optional<db::Decimal> somenteAbaixoDe;
    RegraValidacao regra = RegraValidacao::PisoMinimo; // the refusal when the price is below it
};

// The floors and the ceiling the rules set for one price answer.
struct LimitesPreco {
    RegimePreco regime = RegimePreco::Tabela;
    // Floors and the maximum are lifted for the item by the order's FIFO
    // campaign: the header's campaign is the item's and the campaign prices
    // the product (PRECO_FIFO > 0). Its FIFO floor still holds.
    bool isentoPorCampanha = false;
    QList<PisoPreco> pisos;                 // in the order they are checked
    // The table's base table does not price the product: refused before the
    // regime's floors (regime Tabela only).
    bool produtoForaTabelaBase = false;
    std::optional<db::Decimal> teto;        // highest unit price allowed; nullopt: no ceiling
    OrigemLimite origemTeto = OrigemLimite::Tabela;

    // The floor a price must reach: the highest floor that holds for it
    // (somenteAbaixoDe counted), nullopt when none.
    std::optional<PisoPreco> pisoPara(const db::Decimal& valorUnitario) const;
};

// The order header's values the rules read.
struct CabecalhoValidacao {
    CabecalhoPreco precos;               // the price function's values (its campaign: the header's selection)
    bool condicaoDescontoAcrescer = false; // CONDICAO_DESCONTO_ACRESCER = 1
};

// The product of the item's CODIGO_PRODUTO, as the lookups read it.
struct ProdutoValidacao {
    qint64 sequencialProduto = 0;
    std::optional<qint64> sequencialLinha; // the product's line (nullopt: the row keeps its own)
    db::Decimal pesoLiquido;               // PESO_LIQUIDO (0 when null)
    bool emKg = false;                     // valor_item::produtoEmKg of its units
};

// The item row being posted.
struct ItemValidacao {
    QString codigoProduto;
    QString descricao;
    std::optional<ProdutoValidacao> produto; // nullopt: no product has CODIGO_PRODUTO
    qint64 sequencialLinha = 0;              // the row's SEQUENCIAL_LINHA
    QString tipoUnidadeMedida;               // "U" units, "P" weight
    db::Decimal quantidade;
    db::Decimal valorUnitario;
    QString descTipoAcrescimoDesconto;       // "+%", "+$", "-%", "-$"
    QString tipoAcrescimoDesconto;           // the row's TIPO_ACRESCIMO_DESCONTO
    db::Decimal totalQuantidadeItem;         // TOTAL_QUANTIDADE_ITEM
    db::Decimal quantidadeItemFator;         // QUANTIDADE_ITEM_FATOR
    qint64 sequencialItemPedido = 0;
    qint64 idCampanhaFifo = 0;
    // SEQUENCIAL_PRODUTO of CODIGO_PRODUTO_FATURAMENTO; nullopt when the row
    // names no product to invoice (the row's id is then cleared).
    std::optional<qint64> sequencialProdutoFaturamento;
};

// The credit figures of the customer and the order (read by the caller:
// Q_LimiteCliente with the order category's tolerance, Q_Categoria_Limite,
// CDS_Credito_Cliente, CDS_Credito_Rede).
struct CreditoValidacao {
    db::Decimal disponivel;                 // DISPONIVEL
    bool clienteBloqueiaPorLimite = false;  // the customer's BLOQUEIO_LIMITE = 1
    bool categoriaBloqueiaPorLimite = false; // the category's BLOQUEIO_POR_LIMITE = 1
    db::Decimal limitePedidoCliente;        // the customer's LIMITE_PEDIDO (null as 0)
    db::Decimal limitePedidoMatriz;         // the head office's LIMITE_PEDIDO (null as 0)
};

// Settings of the company and the ERP.
struct RegrasVenda {
    bool itemPedidoAbaixoTabela = false; // sales parameter ITEM_PEDIDO_ABAIXO_TABELA non-zero
    bool utilizaTabelaPreco = false;     // CONFIG_VELNO.UTILIZA_TABELA_PRECO = 1 (null or unreadable: false)
};

struct EntradaValidacao {
    ItensPedido itens = ItensPedido::Temporarios;
    CabecalhoValidacao cabecalho;
    ItemValidacao item;
    EstadoPreco estado;
    RegrasVenda regras;
    bool cobrancaCartao = false; // the charge type's TIPO is "CT"
    // VALOR_TOTAL of every other row (another SEQUENCIAL_PRODUTO) of the item
    // dataset being posted: the temporary items of a new order, the items of
    // an edited order.
    db::Decimal valorOutrosItens;
    CreditoValidacao credito;
};

// What the rules write into the row. Applied only when the item is accepted
// (a refused post is cancelled); the fields the rules did not reach keep the
// row's values (nullopt / as given).
struct AlteracoesItem {
    QString tipoAcrescimoDesconto;
    qint64 sequencialLinha = 0;
    std::optional<qint64> sequencialProduto;   // nullopt: no product (the item is then refused)
    db::Decimal pesoMedio;                     // xPeso: the product's net weight
    std::optional<db::Decimal> valorTotal;     // VALOR_TOTAL (valor_item::valorTotal)
    std::optional<db::Decimal> valorUnitarioTabela; // VALOR_UNITARIO_TABELA = PRECO_MINIMO_TABELA (sales below the table)
    std::optional<db::Decimal> pesoMinimoNegociado; // PESO_MINIMO_NEGOCIADO
    std::optional<db::Decimal> valorUnitarioMinimo; // VALOR_UNITARIO_MINIMO = PRECO_MINIMO
    std::optional<qint64> sequencialProdutoFaturamento; // nullopt: cleared
};

struct ResultadoValidacao {
    RegraValidacao regra = RegraValidacao::Aceito;
    TipoMensagem tipo = TipoMensagem::Aviso;
    QString titulo;   // empty: the message kind's usual title
    QString mensagem; // exact text, CR line breaks
    CampoFoco foco = CampoFoco::Nenhum;
    bool aceito() const { return regra == RegraValidacao::Aceito; }

    AlteracoesItem alteracoes;

    // Reached the price function: the context it was asked with, its answer
    // and the floors and ceiling the rules drew from it.
    std::optional<PriceContext> contexto;
    std::optional<PrecosItem> precos;
    std::optional<LimitesPreco> limites;

    // Credit: the order value checked (other items + this one), whether the
    // checks applied (category and customer blocked by limit, not a card
    // charge), the credit left after the item and the order limit in force
    // (the customer's, else the head office's; nullopt when both are 0) with
    // what is left of it. Filled once the item's value is known.
    std::optional<db::Decimal> valorPedido;
    bool creditoVerificado = false;
    std::optional<db::Decimal> folgaCredito;
    std::optional<db::Decimal> limitePedido;
    std::optional<db::Decimal> folgaLimitePedido;
};

// The price rules of an order item, checked before the item is saved (the
// before-post of the temporary items and of an edited order's items). A
// plain class: it asks the price source for the item's prices, shows
// nothing and writes nothing; the caller shows the message, moves the focus
// and aborts the post when the result is a refusal, and applies the row's
// changes when it is accepted.
//
// The order of the checks: surcharge kind, product line, id and weight;
// quantity and unit price (temporary items only); item value; credit;
// prices; release; FIFO floor; then one regime (sales below the table,
// agreement with surcharge, or the table rules: base table, minimum,
// promotion, released price, maximum); the product to invoice.
// Prices are compared to 4 decimals (ArredondarDecimais, halves to even;
// in the agreement and FIFO rules the price is first cut to 4 decimals): a
// price equal to its floor passes, one ten-thousandth below fails.
class ValidacaoPrecoItem {
public:
    explicit ValidacaoPrecoItem(FontePrecos& fonte) : m_fonte(fonte) {}

    ResultadoValidacao valida(const EntradaValidacao& entrada);

    // The floors and ceiling for a price answer: the one definition the
    // validation checks and the windows show. `campanhaCabecalho` and
    // `campanhaItem` are the header's and the item's FIFO campaigns (0 = none);
    // `condicaoSubstituida`: the prices are those of the configured cash
    // condition.
    static LimitesPreco limites(const PrecosItem& precos, const RegrasVenda& regras, bool condicaoDescontoAcrescer,
                                qint64 campanhaCabecalho, qint64 campanhaItem, bool condicaoSubstituida);

    // The context the rules ask the price function with for an entry (the
    // validation variant, with the line and weight of the entry's product);
    // nullopt when the entry has no product. A caller that fetches prices
    // ahead for many items asks with exactly these contexts.
    static std::optional<PriceContext> contextoPreco(const EntradaValidacao& entrada, const CondicaoVista& vista);

    // Whether `valorUnitario` is below the floor, with that floor's comparison.
    static bool abaixoDoPiso(const PisoPreco& piso, const db::Decimal& valorUnitario);

    // The item dialog's minimum unit price (the price it proposes when the
    // quantity changes): the released price, else the agreement price, else
    // the promotion, else the table's minimum (its price when it records no
    // minimum), rounded half away from zero to 4 decimals — then raised to
    // every floor `limites` enforces at that price, so the dialog never
    // proposes a price the rules refuse. Ask with the validation's context
    // (contexto_preco::validacao) and the limits of that answer.
    static db::Decimal precoMinimoDialogo(const PrecosItem& precos, const LimitesPreco& limites);

    // TIPO_ACRESCIMO_DESCONTO from its display text; any other text keeps `atual`.
    static QString tipoAcrescimoDesconto(const QString& descricao, const QString& atual);

    // ---- texts
    static QString tituloAviso(); // ".:Aviso:."
    static QString mensagemQuantidade(const db::Decimal& quantidade);
    static QString mensagemValorZerado();
    static QString mensagemSemProduto();
    static QString mensagemLimiteCredito();
    static QString mensagemLimitePedido();
    static QString mensagemNaoLiberado();
    static QString mensagemPisoFifo(const db::Decimal& precoFifo);
    static QString mensagemPisoAcordo(const db::Decimal& piso);
    static QString mensagemForaTabelaBase(const QString& codigoProduto, qint64 numeroTabelaBase);
    static QString mensagemPisoMinimo(const QString& codigoProduto, const QString& descricao, const db::Decimal& piso);
    // `liberado`: the ceiling is a released price (one blank before "é"),
    // else the table's maximum (two blanks).
    static QString mensagemMaximo(const QString& codigoProduto, const QString& descricao, const db::Decimal& teto,
                                  bool liberado);
    // Number texts as the agent reads them: "%.4F" with a decimal comma
    // ("1234,5000"), the currency with 10 significant digits and 4 decimals
    // ("R$ 1.234,5000", "R$ 1.234.567,1230") and a quantity as typed ("1,5").
    static QString numero4(const db::Decimal& v);
    static QString moeda4(const db::Decimal& v);
    static QString quantidadeTexto(const db::Decimal& v);

private:
    FontePrecos& m_fonte;
};

} // namespace sales
