#pragma once
#include "db/Decimal.h"
#include "sales/ListaProdutosRegras.h"
#include "sales/ValidacaoItemBanco.h"

#include <QList>
#include <QString>

#include <optional>

namespace db {
class ClientDataSet;
} // namespace db

// Quantity bands of the order: the target quantity ("Quantidade Pretendida")
// and the order's expected quantity ("Quantidade Prevista") with what remains
// of it ("Restante"), the minimum unit price shown for every order item
// ("Preço Mínimo") with its highlight, and "&Calcular", which reprices the
// items for a new expected quantity. A plain class over the call's data
// module (the order header CDS_Pedido and the current items CDS_Item: the
// temporary items of a new order, the order's items when it is edited); the
// window wires the boxes, the grid and the button to it.
//
// The band rule is the price list's (lista::faixaDaQuantidade); every price
// comes from the one price context of each caller (contexto_preco::faixa for
// the column, contexto_preco::recalculo and the validation's for
// "&Calcular"), asked for the whole order in one statement.
namespace sales {

// What the window shows and asks during the bands' work.
class EfeitosFaixas {
public:
    virtual ~EfeitosFaixas() = default;
    // A Yes/No question: true for Yes.
    virtual bool pergunta(const QString& texto) = 0;
    // An item refused while repricing (the message names it); nothing was
    // repriced.
    virtual void mostraRecusa(const ResultadoValidacao& r) = 0;
};

// One order item's minimum price, as the column shows it.
struct MinimoItem {
    int rowId = -1;              // the row in the item dataset
    qint64 sequencialProduto = 0;
    db::Decimal minimo;          // PRECO_MINIMO of the item's band (0: the function gave none)
    bool abaixo = false;         // the unit price is below it (compared as numbers)
};

struct ColunaPrecoMinimo {
    // False when the header does not negotiate (FECHADO null or above 0):
    // nothing was asked and the column keeps what it shows.
    bool preenchida = false;
    // The header's table varies its price with the quantity
    // (VARIACAO_UNIDADE_VENDIDA > 0): the window hides the message panel
    // before painting the rows again.
    bool ocultaPainel = false;
    QList<MinimoItem> itens;
    bool algumAbaixo() const;
};

// How an order item row is drawn (grdItemPedido's cells).
struct EstiloItem {
    lista::CoresCelula cores;
    bool mostraPainel = false; // "* Preço unitário venda menor que o preço mínimo permitido"
};

struct ResultadoCalcular {
    enum class Fim {
        Recalculado, // every item with a minimum got it as its price
        Recusado,    // an item was refused: no price changed (recusa says which and why)
        Desistiu,    // the question was answered No: the column was refilled, nothing else
    };
    Fim fim = Fim::Recalculado;
    std::optional<ResultadoValidacao> recusa;
    QString codigoRecusado, descricaoRecusado; // the refused item
    int itensRecalculados = 0;
    // The price list's rows got the new prices: the window reapplies the
    // list's filter ("TODOS" off and on).
    bool listaAlterada = false;
};

class FaixasPedido {
public:
    // `validacao` (its data module, price source and call state) and
    // `efeitos` outlive the instance.
    FaixasPedido(ValidacaoItemBanco& validacao, EfeitosFaixas& efeitos);

    // ---- target and expected quantity
    // configuraFaixas (order start, table change): whether the target box
    // and its label show (the table negotiates per order). Otherwise the
    // window removes the bands' highlight and, when the header is in edit or
    // insert, its FECHADO and QUANTIDADE_PREVISTA are cleared here.
    bool configuraFaixas();
    // EdtQtdePretendidaExit: with a price list that has rows, the band to
    // highlight for the target quantity (0: none, the table negotiates per
    // item or has no bands) and, for a per-order table, the header's FECHADO
    // = 0 and QUANTIDADE_PREVISTA = the target (the header is put in edit).
    // nullopt (nothing changes) when the list has no rows.
    std::optional<int> saiQtdePretendida(const db::ClientDataSet& lista, qint64 quantidadePretendida);
    // edtQuantidadePrevistaExit, only while the header's FECHADO is 0: the
    // value the target box takes when it differs from QUANTIDADE_PREVISTA
    // (nullopt: keep the box), and "Restante" recomputed when the header is
    // in edit or insert (0 without items).
    std::optional<qint64> saiQuantidadePrevista(qint64 caixaPretendida);
    // After the temporary items are opened or an item is posted: "Restante"
    // of a per-order table in "Insert" mode with the header in edit or
    // insert. True when it was written.
    bool atualizaRestante();
    // QUANTIDADE_PREVISTA − the items' TOTAL_QUANTIDADE_ITEM, never below 0.
    static db::Decimal restante(const db::Decimal& prevista, const db::Decimal& totalItens);

    // ---- minimum-price column
    // ItemPreenchePrecoMinimo: while the header negotiates (FECHADO not null,
    // not above 0), every item's minimum price in one statement (the band of
    // the greater of the expected quantity and the items' total for a
    // per-order table, else of the item's own quantity) written into the
    // rows' PRECO_MINIMO when the function gives one. The rows change for
    // display only: no rule runs and nothing is written to the database.
    ColunaPrecoMinimo preencheColunaPrecoMinimo();
    // verificaPrecoMinimo: while the header negotiates, whether some item's
    // unit price is below the minimum its row shows; nullopt otherwise (the
    // caller's flag keeps its value).
    std::optional<bool> verificaPrecoMinimo() const;
    // The below-minimum highlight: red text (and the panel) for a row below
    // its minimum, only for a user who may release sale prices and while the
    // items are not being edited; otherwise the selected row white on the
    // selection blue, the others black.
    static EstiloItem estiloItem(bool permiteLiberarPreco, bool itensEmEdicao, bool selecionada,
                                 const db::Decimal& valorUnitario, const db::Decimal& precoMinimo);

    // ---- "&Calcular"
    // Q_TempItemPedidoAfterScroll: the button is enabled for a per-order
    // table while the items have a current row.
    bool calcularHabilitado() const;
    // btnCalcularClick: pending edits of the items are cancelled; while
    // something remains of the expected quantity the question is asked. No:
    // the column is refilled (when there are items) and nothing else. Yes:
    // the new expected quantity is the items' total (header in edit or
    // insert). Then recalculaPrecoMinimo. `lista`: the call's price list
    // (may be null).
    ResultadoCalcular calcular(db::ClientDataSet* lista);
    // recalculaPrecoMinimo: each item's minimum for the expected quantity
    // (`novaPrevista`, else the header's) becomes its unit price. Every item
    // is checked by the item price rules with its new price (and the order
    // valued at the new prices) before anything is written; the first
    // refusal is shown naming the item and no price changes. Then one
    // transaction writes the order items (VALOR_UNITARIO,
    // PESO_MINIMO_NEGOCIADO, VALOR_UNITARIO_TABELA, VALOR_UNITARIO_MINIMO),
    // the temporary rows (price, minimums, value) and the header's new
    // expected quantity; after the commit the items are read again, the
    // header shows the new quantity with nothing remaining, the price list
    // rows of the items show the new price and value, and the column is
    // refilled. Statements: a fixed number, whatever the number of items.
    ResultadoCalcular recalculaPrecoMinimo(db::ClientDataSet* lista, std::optional<db::Decimal> novaPrevista = {});

    // ---- texts
    static QString perguntaCalcular();
    static QString dicaCalcular();       // "Calcula Preço Mínimo para os itens do pedido"
    static QString textoPainelMinimo();  // "* Preço unitário venda menor que o preço mínimo permitido"
    static QString mensagemRecusaCalculo(const QString& codigo, const QString& descricao, const QString& motivo);

private:
    bool edicao() const;
    db::ClientDataSet& itens() const;
    // The header negotiates one quantity: FECHADO not null and not above 0.
    bool negociando() const;
    db::Decimal totalItens() const;
    void escreveRestante(const db::Decimal& valor);

    ValidacaoItemBanco& m_validacao;
    EfeitosFaixas& m_efeitos;
};

} // namespace sales
