#pragma once
#include "db/Decimal.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/PriceContext.h"
#include "sales/ValidacaoPrecoItem.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace db {
class ClientDataSet;
class Connection;
} // namespace db

namespace sales {

class TDMTelemarketing;

// What the call window knows of the order that the database does not hold.
struct EstadoChamadaItem {
    qint64 campanhaCabecalho = 0;     // the FIFO campaign selected in the header (0 = "Nenhuma")
    bool negociacaoPorPedido = false; // one quantity for the whole order (vExibirQtdeNegociadaMixProduto)
    qint64 tabelaSelecionada = 0;     // the table selector's current table (0: the header's)
};

// A refusal of the item price rules. The person has been told (the window's
// box went up before it was thrown); it carries the rule, the exact message
// and the field to focus, so the window ends the action without another box.
class PrecoRecusado : public ItemRecusado {
public:
    explicit PrecoRecusado(ResultadoValidacao r) : ItemRecusado(r.mensagem), m_resultado(std::move(r)) {}
    const ResultadoValidacao& resultado() const { return m_resultado; }
    CampoFoco foco() const { return m_resultado.foco; }

private:
    ResultadoValidacao m_resultado;
};

// The order header's values the rules read (CDS_Pedido's current row) with
// the call's own state.
struct CabecalhoItem {
    qint64 pedido = 0;    // SEQUENCIAL_PEDIDO
    qint64 empresa = 0;   // CODIGO_EMPRESA: the call's company
    qint64 categoria = 0; // SEQUENCIAL_CATEGORIA_PEDIDO
    CabecalhoValidacao validacao; // price terms; its campaign is the header's selection
    EstadoPreco estado;           // company, per-order negotiation

    static CabecalhoItem de(const db::ClientDataSet& pedido, const EstadoChamadaItem& chamada);
};

// An item row as the rules read it: the row fields and the codes the facts
// are looked up by.
struct LinhaItem {
    ItemValidacao item;               // product facts not yet filled in
    QString codigoFaturamento;        // CODIGO_PRODUTO_FATURAMENTO (empty: none)
    qint64 sequencialProduto = 0;     // the row's own SEQUENCIAL_PRODUTO
    db::Decimal valorTotal;           // the row's VALOR_TOTAL as posted

    // The row through a reader of its fields (a missing field or a null
    // reads as null).
    using LeCampo = std::function<QVariant(QStringView campo)>;
    static LinhaItem de(const LeCampo& campo);
    // The current record of a dataset (its edit buffer while editing).
    static LinhaItem atual(const db::ClientDataSet& ds);
    // A posted row of a dataset, by its physical id, without moving the cursor.
    static LinhaItem daLinha(const db::ClientDataSet& ds, int rowId);
};

// The facts of the order and its products that the rules read, read
// together in one statement: the products by code (id, line, net weight,
// units), the category's tolerance and credit block, the customer's order
// limit and its head office's, the charge type's kind, the ERP's setting for
// price-table rules and the company's for sales below the table, and the
// cash-condition inputs of the header's table and of the table selector's.
struct FatosPedido {
    QHash<QString, ProdutoValidacao> produtos; // by CODIGO_PRODUTO as text
    db::Decimal tolerancia;                    // TOLERANCIA of the category (percent)
    bool categoriaBloqueiaPorLimite = false;
    bool cobrancaCartao = false;               // the charge type's TIPO is "CT"
    db::Decimal limitePedidoCliente;
    db::Decimal limitePedidoMatriz;
    RegrasVenda regras;
    CondicaoVista vista;                       // of the header's table
    CondicaoVista vistaSelecionada;            // of the table selector's table

    std::optional<ProdutoValidacao> produto(const QString& codigo) const;
};

// Prices a caller already holds, answered without a statement; any other
// context goes to the source behind (so nothing is ever guessed). The cash
// condition comes from the facts when they were read for that table.
class FontePrecosLida final : public FontePrecos {
public:
    explicit FontePrecosLida(FontePrecos& atras) : m_atras(atras) {}
    void guarda(const PriceContext& contexto, const PrecosItem& precos);
    void guardaVista(qint64 seqTabelaPreco, const CondicaoVista& vista) { m_vistas.insert(seqTabelaPreco, vista); }
    PrecosItem precos(const PriceContext& contexto) override;
    CondicaoVista condicaoVista(qint64 seqTabelaPreco) override;

private:
    FontePrecos& m_atras;
    QList<QPair<PriceContext, PrecosItem>> m_precos;
    QHash<qint64, CondicaoVista> m_vistas;
};

// The item price rules (ValidacaoPrecoItem) fed from the ERP database, for
// the row being posted in an item dataset. Per item: one statement for the
// facts of the order and the product, one for the customer's credit
// (Q_LimiteCliente with the category's tolerance) and one for the price
// function — 3, whatever the number of items in the order (inside a caller's
// transaction each read runs under its own savepoint as well).
//
// The order's value for the credit is the current item dataset's (CDS_Item:
// the temporary items of a new order, the order's items when it is edited):
// VALOR_TOTAL of its rows of other products, plus this item's value. The
// values the rules set (line, ids, VALOR_TOTAL, VALOR_UNITARIO_TABELA,
// VALOR_UNITARIO_MINIMO, PESO_MINIMO_NEGOCIADO, the product to invoice)
// are written into the row only when the item is accepted.
class ValidacaoItemBanco {
public:
    // `dm` and `precos` outlive the instance.
    ValidacaoItemBanco(TDMTelemarketing& dm, FontePrecos& precos);

    // The call's state at the time of a check (unset: no campaign, no
    // per-order negotiation).
    std::function<EstadoChamadaItem()> estadoChamada;

    // Runs the rules over the current record of `item` (in edit or insert)
    // and, when accepted, writes their values into it. A refusal is
    // returned, not thrown. `edicao`: an item of an existing order
    // (CDS_ItemPedidoEdicao), else a temporary item.
    ResultadoValidacao valida(db::ClientDataSet& item, bool edicao);

    // What the rules say of the current record of `itens` without changing
    // it or refusing it (3 statements): the floors and ceiling of its price
    // with what set them, the order's value and the credit left after it.
    // The credit checks are left out so that an item already over the limit
    // still shows its prices; creditoVerificado says whether they apply.
    ResultadoValidacao explica(const db::ClientDataSet& itens, bool edicao);
    // The credit left for the item of `codigoProduto` (SEQUENCIAL_PRODUTO
    // `sequencialProduto`, 0 when not known) before its own value: what the
    // customer has available less the order's other items — the figure the
    // validation checks the item against. nullopt when the credit is not
    // checked for the order (a card charge, or the customer or the category
    // does not block by limit). 2 statements.
    std::optional<db::Decimal> creditoAntesDoItem(const QString& codigoProduto, qint64 sequencialProduto);

    // The last result (what the window shows as floor, ceiling and credit).
    const std::optional<ResultadoValidacao>& ultimo() const { return m_ultimo; }

    // ---- the pieces, for callers that check many items at once
    EstadoChamadaItem chamada() const;
    CabecalhoItem cabecalho() const;
    // One statement whatever the number of codes. `tabelaSelecionada`: the
    // table selector's table (0: the header's).
    FatosPedido leFatos(const CabecalhoItem& c, const QStringList& codigos, qint64 tabelaSelecionada = 0);
    // Q_LimiteCliente with the category's tolerance: one statement.
    CreditoValidacao leCredito(const CabecalhoItem& c, const FatosPedido& f);
    // The rules' input for one row.
    static EntradaValidacao entrada(const CabecalhoItem& c, const FatosPedido& f, const CreditoValidacao& credito,
                                    const LinhaItem& linha, ItensPedido itens, const db::Decimal& valorOutrosItens);
    // VALOR_TOTAL of the visible rows of `itens` whose product is not
    // `sequencialProduto` (posted values; the row being edited counts as
    // posted, and it is this product's anyway).
    static db::Decimal valorOutrosItens(const db::ClientDataSet& itens, qint64 sequencialProduto);
    // Writes what the rules set into the current record (in edit or insert);
    // fields the dataset lacks are skipped.
    static void aplica(db::ClientDataSet& item, const AlteracoesItem& a);

    // The company's and the ERP's price settings alone (one statement), for
    // the item dialog's minimum.
    static RegrasVenda leRegrasVenda(db::Connection& conn, qint64 empresa);

    TDMTelemarketing& dm() const { return m_dm; }
    FontePrecos& fonte() const { return m_fonte; }

private:
    // The rules' input for the current record of `ds`, read as one item
    // check reads it (3 statements), valued against the rows of `itens`.
    struct Preparo {
        EntradaValidacao entrada;
        CreditoValidacao credito;
        bool cobrancaCartao = false;
        qint64 seqTabelaPreco = 0;
        CondicaoVista vista;
        ResultadoValidacao valida(FontePrecos& atras) const;
    };
    Preparo prepara(const db::ClientDataSet& ds, bool edicao, const db::ClientDataSet& itens);

    TDMTelemarketing& m_dm;
    FontePrecos& m_fonte;
    std::optional<ResultadoValidacao> m_ultimo;
};

// The call window's effects with the item price rules read from the
// database: the item flow's validaItem runs ValidacaoItemBanco and, on a
// refusal, shows it (mostraRecusa) and throws PrecoRecusado. The window (and
// the benchmark, and the tests) derive from it for the other effects.
class EfeitosItemPedidoBanco : public EfeitosItemPedido {
public:
    EfeitosItemPedidoBanco(TDMTelemarketing& dm, FontePrecos& precos) : m_validacao(dm, precos) {}

    void validaItem(db::ClientDataSet& item, bool edicao) override;
    // Shows a refusal: by default a warning without a title of its own as
    // mostraAviso, anything else as mostraErro with its title (empty: the
    // kind's usual one). The window overrides it to move the focus too.
    virtual void mostraRecusa(const ResultadoValidacao& r);

    ValidacaoItemBanco& validacao() { return m_validacao; }

private:
    ValidacaoItemBanco m_validacao;
};

} // namespace sales
