#pragma once
#include "db/DbError.h"
#include "db/Decimal.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

namespace db {
class ClientDataSet;
class Query;
} // namespace db

namespace sales {

class TDMTelemarketing;

// A refusal the person has already been told about (the message was shown
// through EfeitosItemPedido): the window ends the action without another box.
class ItemRecusado : public std::runtime_error {
public:
    explicit ItemRecusado(const QString& motivo) : std::runtime_error(motivo.toStdString()), m_motivo(motivo) {}
    const QString& motivo() const { return m_motivo; }

private:
    QString m_motivo;
};

// The ERP refused a quantity (SQLSTATE VL081 of the item routines). The
// message is the ERP's own text, shown to the person as it comes; the facts
// come from the error's structured detail, never from positions in the text.
class QuantidadeRecusada : public db::DbError {
public:
    static constexpr const char* kSqlState = "VL081";
    // The refusal an error carries, or nothing for any other error.
    static std::optional<QuantidadeRecusada> de(const db::DbError& e);

    const QString& codigoProduto() const { return m_codigoProduto; }
    qint64 sequencialProduto() const { return m_sequencialProduto; }
    const db::Decimal& quantidade() const { return m_quantidade; }         // as written (units or kg)
    const db::Decimal& quantidadeMaxima() const { return m_quantidadeMaxima; } // units

private:
    explicit QuantidadeRecusada(const db::DbError& e) : db::DbError(e) {}
    QString m_codigoProduto;
    qint64 m_sequencialProduto = 0;
    db::Decimal m_quantidade, m_quantidadeMaxima;
};

// What the item flow needs from a person and from the rest of the call
// window. The window answers with its message boxes, the item price rules
// and the order header; tests and the load simulation with a script.
class EfeitosItemPedido {
public:
    virtual ~EfeitosItemPedido() = default;
    // The delete confirmation, Yes/No: true for Yes.
    virtual bool confirmaExclusao(const QString& titulo, const QString& texto) = 0;
    // A message box with that title and text (a refusal, a failed delete,
    // the automatic-cut availability).
    virtual void mostraErro(const QString& titulo, const QString& texto) = 0;
    // A warning with an OK button.
    virtual void mostraAviso(const QString& texto) = 0;
    // The item price rules of the row about to be posted (run by the item
    // dataset's before-post): they may set the row's derived columns
    // (VALOR_TOTAL, VALOR_UNITARIO_TABELA, VALOR_UNITARIO_MINIMO,
    // PESO_MINIMO_NEGOCIADO, SEQUENCIAL_PRODUTO_FATURAMENTO, ...) and refuse
    // by throwing once they have told the person why. `edicao`: the row is
    // an item of an existing order (CDS_ItemPedidoEdicao), else a temporary
    // item of a new order.
    virtual void validaItem(db::ClientDataSet& item, bool edicao) = 0;
    // Writes the order header (it is not yet in the database): the header's
    // own rules and post.
    virtual void gravaCabecalhoPedido() = 0;
};

// Adding, changing and deleting the items of the order taken in a call,
// without a window: the rules of the item storage over one data-module
// instance (its order header CDS_Pedido, its temporary items
// CDS_TempItemPedido and the items of an edited order CDS_ItemPedidoEdicao),
// with every question and message going through EfeitosItemPedido.
//
// Write contract. An item is validated in memory first, with no
// transaction open (the rules may show a message and wait for a person).
// Then one short transaction writes the order item (update of the item of
// that order and product, else the ERP's INCLUIR_ITEM_PEDIDO), the
// temporary row with the validated values and the order item's id, and
// commits; only the commit makes the item stored. Inside a caller's
// transaction the flow works under a savepoint and never ends the caller's
// transaction. Any failure rolls back what the flow began, so the temporary
// row and the order item stay exactly as they were before (an item stored
// earlier keeps its quantity and price), puts the datasets back as the
// database holds them and reaches the caller: db::DbError (an ERP quantity
// refusal as QuantidadeRecusada) for the window to show, or the rules'
// refusal as they threw it. An item that cannot reach the order (no
// quantity, no table price) is refused with a message (ItemRecusado),
// never kept as a temporary row alone.
//
// Deleting takes the temporary row, the order item and its chain
// distribution row together, or nothing: a fully cut item is refused, a
// failed delete keeps the row and says so.
//
// The instance installs the item datasets' before-post (validaItem) and the
// edited items' before-delete (the automatic-cut guard) on the data module,
// and removes them when it is destroyed.
class ItemPedidoFluxo {
public:
    ItemPedidoFluxo(TDMTelemarketing& dm, EfeitosItemPedido& efeitos);
    ~ItemPedidoFluxo();
    ItemPedidoFluxo(const ItemPedidoFluxo&) = delete;
    ItemPedidoFluxo& operator=(const ItemPedidoFluxo&) = delete;

    // State of the call window the flow reads.
    // The product price list failed to load: nothing may be added.
    bool FinalizaAtendimentoComErro = false;
    // The FIFO campaign selected in the header (0 = "Nenhuma"): new order
    // items of a new order take it.
    qint64 campanhaCabecalho = 0;

    // ---- adding and changing
    // Before the item dialog opens: false (after the warning "Não foi
    // Carregado lista de produtos!") when the price list did not load; a
    // header not yet in the database (CabecalhoPedido::pedidoGravado) is
    // written first.
    bool preparaInclusao();
    // InsereProdutos: stores the product of the price list's current row
    // (its QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, UNIDADE_MEDIDA_PEDIDO,
    // FORMA_EXPEDICAO_PADRAO, ID_CAMPANHA_FIFO, OBSERVACAO_ITEM) as the
    // temporary item and the order item (the same product twice is one item)
    // and returns the order item's id. Statements for a new product: the
    // rules' own, then 5 (begin, item update, INCLUIR_ITEM_PEDIDO, temporary
    // row with the id, commit) and the reopen of the temporary items; one
    // less for a product already in the order. On failure the price list
    // row loses its pending edit and shows what is stored of the product.
    qint64 InsereProdutos(db::ClientDataSet& lista);
    // P_Incluir_item_Pedido: writes the order item of the temporary items'
    // current row (as stored, no validation) and its id, in one transaction;
    // the header's campaign for a new item. Returns the id.
    qint64 P_Incluir_item_Pedido();
    // InsereItemPedido ("Edit" mode): validates every temporary row, then
    // writes every one as an order item in one transaction, each with its
    // own campaign. All or nothing.
    void InsereItemPedido();
    // After the item dialog saved: InsereProdutos; in "Edit" mode also
    // InsereItemPedido and the order's items read again.
    qint64 gravaItem(db::ClientDataSet& lista);
    // A product added without a window: preparaInclusao, then gravaItem.
    // 0 (after the warning) when nothing may be added.
    qint64 incluiProduto(db::ClientDataSet& lista);
    // gravaSequencialItem: stores the id of the order item of (order,
    // product) in the product's temporary row when that row has none (one
    // statement; the datasets are not read again). Returns the order item's
    // id, 0 when the order has no item of the product.
    qint64 gravaSequencialItem(qint64 produto, qint64 pedido);

    // ---- deleting
    // "Excluir Registro" on the order items' current row (CDS_Item): after
    // the confirmation, excluirItemPedido, then the items read again. True
    // when the item was deleted; the caller then clears the price list row
    // and, when no item is left, unlocks the header's selectors.
    bool excluiItemAtual();
    // excluirItemPedido: deletes the product's temporary row, the order item
    // (by its id; without one, the order's item of the product) and the
    // item's chain distribution row, in one transaction. A fully cut item
    // (QUANTIDADE_CORTE > 0, QUANTIDADE 0) is refused with the
    // automatic-cut message; a failure is shown and nothing is deleted.
    // True when deleted.
    bool excluirItemPedido(qint64 sequencialItemPedido, qint64 sequencialProduto);
    // The edited items' before-delete: a fully cut item is refused (message,
    // then ItemRecusado).
    void CDS_ItemPedidoEdicaoBeforeDelete(db::ClientDataSet& item);
    // limpaTempItem ("Insert" mode): empties the session's temporary items
    // (one statement) and the dataset with them.
    void limpaTempItem();

    // ---- the price list and the stock
    // sincronizaListaProdutos: every order item's values into its product's
    // row of the price list (a row of another FIFO campaign is removed from
    // the list), with the list's filters lifted meanwhile and put back.
    void sincronizaListaProdutos(db::ClientDataSet& lista);
    // verificaDisponibilidade: whether the stock available in the company's
    // default warehouse plus the units of the product already in the order
    // covers `quantidade` units (one statement); otherwise the ".:Erro:."
    // box and false. `texto` is CODIGO_PRODUTO + "-" + DESCRICAO.
    bool verificaDisponibilidade(const QString& texto, qint64 pedido, qint64 produto, const db::Decimal& quantidade);

    // habilitaCabecalho: the condition, table, agent and category selectors
    // are enabled exactly when the temporary items are closed or empty.
    static bool seletoresLiberados(const db::ClientDataSet& itensTemporarios);

    // ---- texts
    static QString tituloAviso();            // ".:Aviso:."
    static QString tituloErro();             // ".:Erro:."
    static QString textoConfirmaExclusao();  // "Deseja excluir o registro?"
    static QString mensagemListaNaoCarregada(); // "Não foi Carregado lista de produtos!"
    static QString mensagemCorteAutomatico();
    static QString mensagemSemQuantidade(const QString& codigo, const QString& descricao);
    static QString mensagemSemPrecoTabela(const QString& codigo, const QString& descricao);
    static QString mensagemDisponibilidade(const QString& texto, qint64 quantidade, const db::Decimal& disponivel);

private:
    struct Cabecalho;
    struct Linha;
    Cabecalho cabecalho() const;
    db::ClientDataSet& temporarios();
    void abreTemporarios(const Cabecalho& c);
    void abreItens();
    Linha linhaAtual(db::ClientDataSet& item) const;
    void exigeAlcancavel(const Linha& l);
    qint64 gravaLinha(const Cabecalho& c, const Linha& l, qint64 campanha);
    void espelhaNaLista(db::ClientDataSet& lista, qint64 produto);
    bool existeDistribuicao();
    db::Query& query(std::unique_ptr<db::Query>& q, const char* sql);

    TDMTelemarketing& m_dm;
    EfeitosItemPedido& m_efeitos;
    std::optional<bool> m_temDistribuicao;
    std::unique_ptr<db::Query> m_qAtualizaItem, m_qIncluiItem, m_qGravaTemporario, m_qSequencial, m_qDisponivel;
};

} // namespace sales
