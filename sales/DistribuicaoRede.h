#pragma once
#include "db/Decimal.h"
#include "sales/StatementDef.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace db {
class ClientDataSet;
class Connection;
} // namespace db

namespace sales {

// A distribution change refused with the message the person is shown; the
// data stays as it was before the change.
class RecusaDistribuicao : public std::runtime_error {
public:
    explicit RecusaDistribuicao(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    const QString& mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

// One store of the chain, as the "Rede Lojas" dialog lists it.
struct LojaRede {
    qint64 codigoCliente = 0;
    QString cgc, nomeFantasia, razaoSocial;
    bool bloqueada = false;       // SITUACAO_CLIENTE 'B'
    int coluna = 0;               // its slot, 0 without one
    bool selecaoOriginal = false; // OLD_SELECAO: it had a slot when read
    bool selecionada = false;     // SELECIONADO
    QString descricaoSituacao() const; // "Bloqueado" / "Desbloqueado"
};

// A store column of the distribution grid: its slot and caption (the code,
// a carriage return, the first 11 characters of the trade name).
struct ColunaLoja {
    int slot = 0;
    QString titulo;
};

// The stores chosen in the "Rede Lojas" dialog, before confirmation: the
// count of selected stores and the two refusals of a selection (blocked
// store, more than 50). Memory only.
class SelecaoLojas {
public:
    explicit SelecaoLojas(QList<LojaRede> lojas = {});
    const QList<LojaRede>& lojas() const { return m_lojas; }
    int qtdeAdicionada() const { return m_qtde; }
    // The selection of row `linha` changed to `selecionada`: nothing (the
    // change kept) or the refusal's message (the store stays unselected).
    std::optional<QString> marca(int linha, bool selecionada);

private:
    QList<LojaRede> m_lojas;
    int m_qtde = 0;
};

// The chain-store distribution of one order, without a window: the stores of
// the chain, the store slots of the order's distribution rows
// (VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE) and the quantity checks.
//
// Slots. A store takes one slot n (1..50) and holds it in every
// distribution row of the order; a slot holds one store. A newly selected
// store takes the first free slot; when none is free the confirmation is
// refused and nothing is written (a taken slot is never overwritten).
// Slot numbers reach SQL only as column names from the fixed list
// colunaCodigoCliente/colunaQuantidade (1..50); store codes and quantities
// are bound.
//
// Write contract of a confirmation (gravaLojasSelecionadas): one
// transaction of at most four statements (begin; read of the order's
// slots, locking the order's header so two confirmations of one order
// follow each other; one write; commit). The write gives every item of the
// order its distribution row, puts every chosen store in its slot of every
// row and clears what a removed store leaves: its code and its quantities,
// so a store selected again later starts from nothing. With no store left
// selected, the order's distribution rows are deleted. A failure rolls
// everything back.
//
// Quantities are exact decimals in thousandths; a negative quantity is
// refused, and so is a row whose quantities add up to more than its item's
// QUANTIDADE (equal is accepted).
class DistribuicaoRede {
public:
    static constexpr int kMaxLojas = 50;

    explicit DistribuicaoRede(db::Connection& conn) : m_conn(conn) {}

    // ---- statements
    // Q_ItemDistribuicaoRede (:SEQUENCIAL_PEDIDO): one row per item of the
    // order, its distribution row outer-joined, the stores' names, the
    // distributed total and the item's figures, with their display formats.
    static StatementDef itemDistribuicaoRedeStatement();
    // Column names of slot n; std::out_of_range outside 1..50.
    static QString colunaCodigoCliente(int slot);
    static QString colunaQuantidade(int slot);

    // ---- the "Rede Lojas" dialog
    // Q_RedesLojas: the stores of the chain of the order's customer, those
    // with a slot first in slot order, then by company name and code.
    QList<LojaRede> lojasDaRede(qint64 sequencialPedido);
    // gravaLojasSelecionadas: the write contract above. RecusaDistribuicao
    // (mensagemLimiteLojas) when the new stores find no free slot; a store
    // that is blocked or not of the order's chain is refused too.
    void gravaLojasSelecionadas(qint64 sequencialPedido, const QList<LojaRede>& lojas);

    // ---- rows
    // inserePedidoDistribuicao: every item of the order without a
    // distribution row gets one with the order's stores in their slots (one
    // statement). Items added later thus get the same stores.
    void inserePedidoDistribuicao(qint64 sequencialPedido);
    // The same for one new item (inside the caller's transaction, one
    // statement): its row with the stores of its order's rows (all slots
    // free when the order has none yet), when the order's header is
    // distributed; nothing otherwise, nor when the item has its row.
    // `cabecalhoDistribuido`: the header in memory says so, though its row
    // may not be written yet (an edited order whose box was just ticked).
    void incluiItem(qint64 sequencialItemPedido, bool cabecalhoDistribuido = false);

    // ---- the grid
    // montarGridDistribuicaoRede's columns: the slots with a store in the
    // list's first row, in slot order; none (no "Distribuição" band) for an
    // empty or closed list.
    static QList<ColunaLoja> colunasLojas(const db::ClientDataSet& lista);
    // calculaTotalDistribuido: the current row's fifty quantities (null as
    // 0) with slot `slot`'s replaced by `novo` (nothing = 0); 0 when the list
    // is closed or empty.
    static db::Decimal calculaTotalDistribuido(const db::ClientDataSet& lista, const std::optional<db::Decimal>& novo,
                                               int slot);
    // The check of a typed cell: the refusal's message, or nothing.
    static std::optional<QString> recusaQuantidade(const db::ClientDataSet& lista, const std::optional<db::Decimal>& novo,
                                                   int slot);
    // CDS_ItemDistribuicaoRedeBeforePost: refuses (RecusaDistribuicao) a
    // negative quantity or a total above QUANTIDADE; otherwise sets
    // TOTAL_DISTRIBUIDO.
    static void verificaLinha(db::ClientDataSet& linha);

    // ---- texts
    static QString mensagemQuantidade();   // total above the item's quantity
    static QString mensagemNegativa();     // a negative quantity
    static QString mensagemBloqueado();    // a blocked store selected
    static QString mensagemLimiteLojas();  // a 51st store

private:
    db::Connection& m_conn;
};

} // namespace sales
