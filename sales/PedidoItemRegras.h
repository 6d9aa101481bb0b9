#pragma once
#include "db/Decimal.h"
#include "sales/PriceContext.h"
#include "sales/ValidacaoPrecoItem.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace db {
class ClientDataSet;
class Connection;
class Field;
} // namespace db

// The rules of the order item dialog ("Detalhes Itens") that need no window:
// the unit choice, the line's total and estimated weight, the minimum unit
// price on leaving the quantity, the product typed by code, the checks of
// "&Grava" and the stock figures. The dialog edits the current row of the
// call's price list (CDS_ConsultaPrecos); the window only wires its controls
// to these rules, tests drive them with an in-memory row.
namespace sales::pedido_item {

// Names of the edited row's fields (the call window passes the price list's).
struct CamposItem {
    QString codigoProduto = QStringLiteral("CODIGO_PRODUTO");
    QString descricao = QStringLiteral("DESCRICAO");
    QString tipoMedida = QStringLiteral("UNIDADE_MEDIDA_PEDIDO"); // "UN" / "KG"
    QString quantidade = QStringLiteral("QUANTIDADE");
    QString valorUnitario = QStringLiteral("VALOR_UNITARIO");
    QString valorTotal = QStringLiteral("VALOR_TOTAL");
    QString observacoes = QStringLiteral("OBSERVACAO_ITEM");
};

// How the line is ordered: in units ("Unidade", "UN") or in kilograms
// ("Quilos", "KG").
enum class Unidade { Unidade, Quilos };
QString valorUnidade(Unidade u);            // "UN" / "KG"
Unidade unidadeDoValor(const QString& v);   // "KG" -> Quilos, anything else -> Unidade
QString legendaUnidade(Unidade u);          // "Unidade" / "Quilos"
// What the order item being edited shows as its kind of unit: "Unidade" / "Peso".
QString descricaoTipoUnidade(Unidade u);
// Display format of the quantity: whole units, or kilograms with 3 decimals.
QString formatoQuantidade(Unidade u);       // "0" / ",0.000"
inline const QString kFormatoValorUnitario = QStringLiteral(",0.0000;-,0.0000");
inline const QString kFormatoValorTotal = QStringLiteral("#,##0.00");
inline const QString kFormatoPeso = QStringLiteral("#,###,###,##0.000");

// The product data the recalculation reads.
struct ProdutoItem {
    QString unidadeMedida;       // CODIGO_UNIDADE_MEDIDA
    QString unidadePeso;         // CODIGO_UNIDADE_PESO
    QString unidadeFaturamento;  // NVL(CODIGO_UNIDADE_PESO, CODIGO_UNIDADE_MEDIDA)
    db::Decimal quantidadeEmbalagem; // pieces per package (0 when none)
    db::Decimal pesoLiquido;     // PESO_LIQUIDO (0 when none): the weight the stored item is valued with
    db::Decimal pesoMedio;       // average weight of one unit: PESO_LIQUIDO, or the reserved stock's
                                 // average when the company reserves stock (0 when none)
    qint64 sequencialLinha = 0;  // SEQUENCIAL_LINHA
};

// Stock available for sale of the product ("Estoque Vendas").
struct EstoqueVendas {
    db::Decimal quantidade; // QTDE_DISPONIVEL_PRODUCAO
    db::Decimal peso;       // PESO_DISPONIVEL_PRODUCAO
};

// What the dialog reads and writes in the database.
class DadosItem {
public:
    virtual ~DadosItem() = default;
    // The product, nullopt when there is none with that id.
    virtual std::optional<ProdutoItem> produto(qint64 sequencialProduto) = 0;
    virtual EstoqueVendas estoqueVendas(qint64 sequencialProduto, qint64 idCampanhaFifo) = 0;
    // Stores the minimum unit price in the call's temporary item of the product.
    virtual void gravaPrecoMinimo(const db::Decimal& preco, qint64 sequencialProduto) = 0;
};

// The ERP database's answer. One statement per product read (the dialog
// keeps what it read for its lifetime), one for the stock, one update for
// the minimum. `utilizaEstoqueReservado`: UTILIZA_ESTOQUE_RESERVADO of the
// sales parameters is 1, so the average weight is the reserved stock's
// (pkg_item_pedido.peso_medio in the company's default warehouse).
class DadosItemBanco final : public DadosItem {
public:
    DadosItemBanco(db::Connection& conn, qint64 codigoEmpresa, bool utilizaEstoqueReservado);
    std::optional<ProdutoItem> produto(qint64 sequencialProduto) override;
    EstoqueVendas estoqueVendas(qint64 sequencialProduto, qint64 idCampanhaFifo) override;
    void gravaPrecoMinimo(const db::Decimal& preco, qint64 sequencialProduto) override;

    // The statements, for the tests that check them.
    static QString sqlProduto(bool utilizaEstoqueReservado);
    static QString sqlEstoqueVendas();
    static QString sqlGravaPrecoMinimo();

private:
    db::Connection& m_conn;
    qint64 m_empresa;
    bool m_reservado;
};

// The product search of the code box: the products of the call's price
// list (scratch key 12 of VELNO.CLAUSULA_IN, filled by the call window), the
// key bound as :CHAVE.
inline constexpr int kChaveProdutosLista = 12;
QString sqlPesquisaProduto();
QString mensagemProdutoNaoLocalizado();

// The estimated weight of a line ordered in units: average weight × units
// for a product billed in kilograms, average weight × (units ÷ pieces per
// package) otherwise; nullopt when a package size is needed and there is
// none (nothing is divided by 0).
std::optional<db::Decimal> pesoEstimado(const ProdutoItem& produto, const db::Decimal& quantidade);

// What the call lends the dialog (read once when the dialog is prepared).
struct ContextoItem {
    CabecalhoPreco cabecalho;   // the order header's values
    EstadoPreco estado;         // company; negociacaoPorPedido = vExibirQtdeNegociadaMixProduto
    // The order's mode: the temporary items of a new order or the items of
    // an edited one (the price context differs for per-order negotiation).
    ItensPedido itens = ItensPedido::Temporarios;
    // The company's and the ERP's price settings, as the item validation
    // reads them (ValidacaoItemBanco::leRegrasVenda): the minimum proposed is
    // raised to the floors the validation enforces with them.
    RegrasVenda regras;
    qint64 idCampanhaChamada = 0; // the campaign selected for the call, for rows without one
    // vCondicaoDescontoAcrescer = 1: the agreement adds the condition's
    // discount or surcharge to the price, which may then not be typed.
    bool condicaoDescontoAcrescer = false;
    // A new product is being added: the code may be typed.
    bool codigoEditavel = false;
};

// Effects on the call that the dialog causes.
struct EfeitosItem {
    // The order item being edited (CDS_ItemPedidoEdicao): when it is in edit
    // state a change of unit shows there too. May be null.
    db::ClientDataSet* itemPedidoEdicao = nullptr;
    // Keep this product visible in the price list's filter (the list keeps a
    // set of ids). Without it the list is left unfiltered while the product
    // is hidden by the filter.
    std::function<void(qint64 sequencialProduto)> mostraProduto;
    // The dialog closed: the call window refreshes the minimum prices of the
    // order items.
    std::function<void()> aoFechar;
    // The customer's credit left for this item: the credit available less the
    // order's other items (the value the validation checks the item
    // against); nullopt when the credit is not checked for the order (card
    // charge, or neither the customer nor the category blocks by limit).
    // Without it the dialog shows no credit figure.
    std::function<std::optional<db::Decimal>()> creditoAntesDoItem;
};

// After a recalculation: the figures the dialog shows beside the row.
struct Recalculo {
    db::Decimal pesoMedio;                     // FPesoMedio: average weight of one unit
    bool mostraPeso = false;                   // "Peso Médio" shows (line ordered in units)
    std::optional<db::Decimal> pesoEstimado;   // the line's estimated weight
    db::Decimal valorTotal;                    // what VALOR_TOTAL now holds (stored as is)
};

// Why the item's price is what it is, as the dialog shows it: the floor the
// current price is held to and what set it, the ceiling and what set it,
// and the credit left once the item is in the order. The same limits the
// validation enforces (ValidacaoPrecoItem::limites over the validation's
// context).
struct ExplicacaoPreco {
    RegimePreco regime = RegimePreco::Tabela;
    bool isentoPorCampanha = false;
    std::optional<PisoPreco> piso;           // nullopt: no floor holds for the price
    std::optional<db::Decimal> teto;         // nullopt: no ceiling
    OrigemLimite origemTeto = OrigemLimite::Tabela;
    std::optional<db::Decimal> folgaCredito; // nullopt: credit not checked / not known
    // "Preço mínimo: 39,5000 (faixa de quantidade)", "Preço máximo: — (sem máximo)",
    // "Crédito disponível após o item: R$ 1.234,56".
    QString textoMinimo;
    QString textoMaximo;
    QString textoCredito;
};
// What set a floor or a ceiling, in the agent's words ("tabela", "faixa de quantidade", ...).
QString textoOrigem(OrigemLimite origem);
// Currency with two decimals, halves away from zero: "R$ 1.234,56", "-R$ 0,50".
QString moeda2(const db::Decimal& v);
// An explanation from the limits the rules drew for the item (nullopt: no
// price answer), its unit price, the credit left after it (nullopt: not
// checked or not known) and the quantity band its price is of (0: not
// known; named in the floor's origin, "faixa de quantidade 2"). The one
// wording for the item dialog and the order's items.
ExplicacaoPreco explicacao(const std::optional<LimitesPreco>& limites, const db::Decimal& valorUnitario,
                           const std::optional<db::Decimal>& folgaCredito, int faixa = 0);

// Where a refused confirmation puts the focus.
enum class Foco { Nenhum, Codigo, Quantidade, ValorUnitario };

// A refused "&Grava": the box and where the focus goes.
struct Recusa {
    enum class Tipo { Aviso, Erro };
    Tipo tipo = Tipo::Aviso;
    QString mensagem;
    Foco foco = Foco::Nenhum;
    friend bool operator==(const Recusa&, const Recusa&) = default;
};
QString mensagemQuantidadeInvalida(const QString& texto);  // "Valor inválido para o campo quantidade.\rValor informado: [x]"
QString mensagemValorUnitarioZerado(const QString& texto); // "O item está com o valor unitário [x] zerado. Verifique!"

// How the dialog opens.
struct Abertura {
    Unidade unidade = Unidade::Unidade;
    QString codigo;             // the code box's text
    Foco foco = Foco::Quantidade; // Quantidade (a product is shown) or Codigo (none yet)
    bool precoEditavel = true;  // false under an agreement that adds the condition
    Recalculo recalculo;
    EstoqueVendas estoque;
};

// One dialog's rules over the current row of `lista`. The caller has put
// that row in edit state. The total is the stored item's (sales/ValorItem:
// the net weight of a unit, cents rounded halves to even): the dialog shows
// the value that will be stored. The average weight (FPesoMedio, the
// reserved stock's when the company reserves stock) only estimates the
// line's weight.
class PedidoItemRegras {
public:
    PedidoItemRegras(db::ClientDataSet& lista, CamposItem campos, ContextoItem contexto, DadosItem& dados,
                     FontePrecos& precos, EfeitosItem efeitos = {});

    db::ClientDataSet& lista() const { return m_lista; }
    const CamposItem& campos() const { return m_campos; }
    const ContextoItem& contexto() const { return m_ctx; }

    // ---- opening (FormShow): gravar false, the unit from the row, a
    // recalculation, where the focus goes, whether the price may be typed,
    // the stock; FQuantidadeOLD := the quantity.
    Abertura abre();

    // ---- CalculaTotalItem: null quantity / price written as 0; VALOR_TOTAL
    // := the stored item's value of the line (rounded to cents).
    Recalculo recalcula();

    // ---- CalculaPrecoMinimo: recalculates, asks the price function for the
    // row's product with the validation's context in the order's mode (the
    // minimum shown is the one the validation enforces), proposes the
    // validation's own dialog minimum (ValidacaoPrecoItem::precoMinimoDialogo:
    // released, agreement, promotion, table minimum, raised to every floor
    // the rules hold), stores it in the call's temporary item of the product
    // and returns it.
    db::Decimal calculaPrecoMinimo();

    // ---- the "why this price" panel: the current row's floor, ceiling and
    // credit left. Writes nothing; asks the price function only when the
    // row's price context changed since the last question.
    ExplicacaoPreco explicaPreco();

    // ---- quantity: entering keeps the quantity; leaving proposes the
    // minimum price when there was no price or the quantity changed (outside
    // the per-order mix), else keeps the typed price.
    void entraQuantidade();
    Recalculo saiQuantidade();
    // ---- unit price left.
    Recalculo saiValorUnitario() { return recalcula(); }
    // ---- the unit chosen: written to the row, the quantity cleared, the
    // order item being edited follows.
    Recalculo escolheUnidade(Unidade u);
    Unidade unidade() const;

    // ---- a code typed in the code box (adding a product) and left. Finds
    // the product among every row of the price list (whatever its filter or
    // the grid's search hide), drops the unsaved edits of the row shown and
    // makes the product's row the edited one, visible in the list (through
    // EfeitosItem::mostraProduto, else by lifting the list's filter),
    // proposing the minimum price when the row has none. The code of the row
    // already shown changes nothing. False when the list has no such product
    // (nothing changes: the row shown keeps its edits) or keeps it hidden:
    // the caller keeps the focus in the code box and stops silently.
    bool saiCodigo(const QString& texto);

    // ---- "&Grava": `codigoDigitado` is the code box's text (a code typed
    // but not yet left is located first), `textoQuantidade` /
    // `textoValorUnitario` what those boxes show (for the messages). Checks
    // the row; on success posts it, puts it back in edit state and sets
    // gravar. A code not in the list gives Recusa with an empty message
    // (silent, focus on the code).
    std::optional<Recusa> grava(const QString& codigoDigitado, const QString& textoQuantidade,
                                const QString& textoValorUnitario);

    // ---- leaving without saving ("&Sair", Esc): the row goes back to what
    // it held when the dialog opened (or was last confirmed).
    void sai();
    // ---- closing, in any case: the call window's refresh of the minimum prices.
    void fecha();

    // ---- AtualizarEstoqueVendas: the current row's product and campaign.
    EstoqueVendas atualizaEstoqueVendas();

    // State, named as the dialog names it.
    bool gravar = false;
    db::Decimal FPesoMedio;
    db::Decimal FValorUnitarioMinimo;
    db::Decimal FQuantidadeOLD;
    const EstoqueVendas& estoque() const { return m_estoque; }

    // The row's values as the rules read them (0 for null).
    db::Decimal quantidade() const;
    db::Decimal valorUnitario() const;
    qint64 sequencialProduto() const;

private:
    db::Field& campo(const QString& nome) const;
    db::Field* campoOpcional(const QString& nome) const;
    // The dataset is open with a current (or new) record.
    bool temLinha() const;
    void garanteEdicao();
    qint64 sequencialDaLinha(int rowId) const;
    // The row (physical id) of a product code among all rows, -1 when none.
    int linhaDoCodigo(const db::Decimal& codigo) const;
    const ProdutoItem& produtoAtual();
    qint64 campanhaDaLinha() const;
    // The row's prices and limits over the validation's context (nullopt:
    // no product); the last answer is kept for an unchanged context.
    struct PrecosLimites {
        PrecosItem precos;
        LimitesPreco limites;
    };
    std::optional<PrecosLimites> precosLimites();
    std::optional<PriceContext> m_ultimoContexto;
    PrecosLimites m_ultimosPrecos;

    db::ClientDataSet& m_lista;
    CamposItem m_campos;
    ContextoItem m_ctx;
    DadosItem& m_dados;
    FontePrecos& m_precos;
    EfeitosItem m_efeitos;
    QHash<qint64, ProdutoItem> m_produtos; // read once per product for the dialog's life
    EstoqueVendas m_estoque;
};

} // namespace sales::pedido_item
