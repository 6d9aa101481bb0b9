#pragma once
#include "db/Decimal.h"
#include "sales/StatementDef.h"

#include <QList>
#include <QString>
#include <functional>

namespace db {
class ClientDataSet;
class Connection;
} // namespace db

namespace sales {

// The cuts list of a customer ("Lista de Cortes de Produtos") without its
// window: the pending and discarded cuts, the selection over the rows the
// grid shows, the discard and the recovery of cuts into the call's order.
//
// A cut's quantities are what is still pending of it (QUANTIDADE_CORTE less
// QUANTIDADE_RESGATADA), so a cut partly made up is never recovered twice.
// Write contract:
//  - "&Descartar" writes DATA_DESCARTE and USUARIO_DESCARTE of the flagged
//    items, ids bound as one array, in one statement that commits on its own;
//    an item already discarded (by another agent meanwhile) keeps its first
//    discard. No scratch list is involved, so nothing another window keeps
//    under a fixed key is touched.
//  - "&Recuperar" stores each recovered cut in the order through the call's
//    item entry (its own transaction per item) and only then lists the cut
//    under scratch key 91, which the order's completion reads to make the
//    cut up (at most what the completed order carries of the product). A cut
//    whose item could not be stored is not listed and stays pending.
class CortesProdutos {
public:
    // Scratch key of the cuts recovered into the call's order (read by the
    // order's completion).
    static constexpr int kChaveRecuperados = 91;

    struct Efeitos {
        // A warning box (the agent reads it and goes on).
        std::function<void(const QString& texto)> aviso;
        // A Yes/No question: true for Yes.
        std::function<bool(const QString& texto)> pergunta;
    };

    CortesProdutos(db::Connection& c, Efeitos efeitos);

    // Q_Pendentes / Q_Descartados (:CODIGO_CLIENTE, 0 = every customer).
    static StatementDef qPendentes();
    static StatementDef qDescartados();

    // The selection buttons over the rows the grid shows (the dataset's
    // visible rows, in view order): FLAG 1, 0 or the opposite, each change
    // posted; rows already as wanted are not touched. Returns how many rows
    // changed.
    enum class Selecao { Todos, Nenhum, Inverte };
    static int seleciona(db::ClientDataSet& pendentes, Selecao s);
    // The flagged rows' SEQUENCIAL_ITEM_PEDIDO, every row whatever the grid
    // shows.
    static QList<qint64> marcados(const db::ClientDataSet& pendentes);

    // "&Descartar": nothing flagged -> warning mensagemNadaMarcado(); else the
    // question mensagemConfirmaDescarte(), and on Yes the discard. Returns how
    // many items were discarded (0 when nothing was written). The caller
    // reopens both lists when something was written.
    int descartar(const db::ClientDataSet& pendentes);
    // The discard itself: items still pending and not discarded get today and
    // the database user. Returns how many.
    int descarta(const QList<qint64>& itens);

    // "&Recuperar": every flagged row with stock (DISPONIVEL_PESO and
    // DISPONIVEL_CAIXA above 0) whose product the call's price list `lista`
    // has for the payment condition `condicao` (else under condition 0, a
    // table whose prices do not vary with it) goes into the order: the
    // list's row gets the cut's quantity added (PESO_CORTE when the row
    // orders by weight, QTDE_CORTE otherwise), the cut's unit price when it
    // has none, its total, and is posted; `insere` then stores the list's
    // current row in the order (the call's item entry) and the cut is listed
    // under key 91. Returns how many cuts were recovered; 0 after the warning
    // mensagemNadaRecuperado(). An error of `insere` stops there: the cuts
    // stored before it stay recovered, and the error reaches the caller.
    int recuperar(db::ClientDataSet& pendentes, db::ClientDataSet& lista, qint64 condicao,
                  const std::function<void(db::ClientDataSet& lista)>& insere);

    static QString mensagemNadaMarcado();      // "Não há itens selecionados para realizar o descarte!"
    static QString mensagemConfirmaDescarte();
    static QString mensagemNadaRecuperado();   // "Não há itens selecionados ou estoque insuficiente para recuperar!"

private:
    void listaRecuperado(qint64 item);

    db::Connection& m_conn;
    Efeitos m_ef;
};

} // namespace sales
