/*
 * Builds the two statements of a customer's cuts list, pending and discarded order items, and acts
 * on a loaded pending dataset: it flags rows, collects flagged item ids, discards them in one
 * update and recovers them into a price-list dataset. Both statements share the cut columns, the
 * customer filter and the product ordering defined below. Recovery first copies the flagged cuts
 * that have stock. For each one it moves the price list to the product's row, adds the quantity,
 * posts, hands the row to the caller's `insere`, and only then records the item under the
 * recovered key, which the pending statement excludes. Warnings and the discard question go
 * through the Efeitos callbacks given at construction.
 */
#include "sales/CortesProdutos.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "sales/ValorDecimal.h"
#include "sales/ValorItem.h"

#include <QStringList>

namespace sales {

namespace {

// What is still pending of a cut, in the item's unit.
const QString kPendente = QStringLiteral("(NVL(IP.QUANTIDADE_CORTE, 0) - NVL(IP.QUANTIDADE_RESGATADA, 0))");

// The cut in kilograms and in whole units (boxes rounded up); a unit cut of
// a product without an average weight has no weight, and a weight cut no
// units, rather than a division by zero.
QString colunasCorte()
{
    // QString::arg fills every %1 with the pending expression. A unit item ('U') with 5 pending
    // and an average weight of 2.4 gives PESO_CORTE 12.000 and QTDE_CORTE 5. A weight item ('P')
    // with 10 pending and an average weight of 3 gives QTDE_CORTE ROUND(3.333 + 0.499) = 4, while
    // exactly 9 gives ROUND(3.499) = 3. The text ends in a comma, so a caller must follow it with
    // more columns.
    return QStringLiteral(
               "       PR.CODIGO_PRODUTO, PR.SEQUENCIAL_PRODUTO, PR.DESCRICAO AS DESCRICAO_PRODUTO, PD.NUMERO_PEDIDO,\n"
               "       CAST(CASE WHEN IP.TIPO_UNIDADE_MEDIDA = 'P' THEN %1\n"
               "                 ELSE ROUND(%1 * IP.PESO_MEDIO_ESTOQUE, 3) END AS numeric(15,3)) AS PESO_CORTE,\n"
               "       CAST(CASE WHEN IP.TIPO_UNIDADE_MEDIDA = 'U' THEN %1\n"
               "                 ELSE ROUND(%1 / NULLIF(IP.PESO_MEDIO_ESTOQUE, 0) + 0.499) END AS numeric(15,3))"
               " AS QTDE_CORTE,\n"
               "       CAST(CASE WHEN IP.TIPO_UNIDADE_MEDIDA = 'P' THEN 'KG' ELSE 'UN' END AS varchar(2))"
               " AS CODIGO_UNIDADE_MEDIDO,\n"
               "       IP.VALOR_UNITARIO,\n")
        .arg(kPendente);
}

// Both uses of the parameter are cast to numeric, so one bound value serves the "every customer"
// test and the per-order comparison alike.
const QString kDoCliente =
    QStringLiteral("(CAST(:CODIGO_CLIENTE AS numeric) = 0 OR PD.CODIGO_CLIENTE = CAST(:CODIGO_CLIENTE AS numeric))");

// Products sort by the number the SO_NUMERO function gives for the code, cast to 20 digits, and
// the code itself breaks ties between codes that give the same number.
const QString kOrdemProduto = QStringLiteral("CAST(VELNO.SO_NUMERO(PR.CODIGO_PRODUTO) AS numeric(20)), PR.CODIGO_PRODUTO");

// One format list serves both statements: four decimals for the unit price, three for weights,
// none for box counts.
const QList<FieldFormat> kFormatos{{QStringLiteral("VALOR_UNITARIO"), QStringLiteral("###,##0.0000")},
                                   {QStringLiteral("PESO_CORTE"), QStringLiteral("###,##0.000")},
                                   {QStringLiteral("DISPONIVEL_PESO"), QStringLiteral("###,##0.000")},
                                   {QStringLiteral("QTDE_CORTE"), QStringLiteral("###,##0")},
                                   {QStringLiteral("DISPONIVEL_CAIXA"), QStringLiteral("###,##0")},
                                   {QStringLiteral("DATA_CORTE"), QStringLiteral("dd/mm/yyyy")},
                                   {QStringLiteral("DATA_DESCARTE"), QStringLiteral("dd/mm/yyyy hh:nn")}};

// A negative column index gives the default Decimal without touching the row, and the callers
// compare against that same default.
db::Decimal decimal(const db::ClientDataSet& ds, db::RowId id, int col)
{
    return col < 0 ? db::Decimal() : decimalDeValor(ds.rowValue(id, col));
}

// Throws a DbError naming the dataset and the field, so a column missing from a statement stops an
// operation before any row is edited.
int coluna(const db::ClientDataSet& ds, QStringView nome)
{
    const int c = ds.fieldIndex(nome);
    if (c < 0)
        throw db::DbError(QStringLiteral("A lista %1 não tem o campo %2.").arg(ds.name(), nome.toString()));
    return c;
}

// Writes the ids as one array literal, for example {7, 42} as "{7,42}" and an empty list as "{}",
// which the update casts to numeric[].
QString arrayDe(const QList<qint64>& ids)
{
    QStringList t;
    t.reserve(ids.size());
    for (qint64 id : ids)
        t << QString::number(id);
    return QStringLiteral("{%1}").arg(t.join(u','));
}

} // namespace

// Only a reference to the connection is kept, so it must outlive this object. descartar and
// recuperar call both callbacks directly, so both must be set.
CortesProdutos::CortesProdutos(db::Connection& c, Efeitos efeitos) : m_conn(c), m_ef(std::move(efeitos)) {}

// FLAG starts at 0 on every row and is the column seleciona edits. The first .arg fills %1 to %3
// in one pass; each later .arg fills the lowest placeholder left, so %4 gets the recovered key and
// %5 the product ordering. The LEFT JOIN keeps a product that the stock function does not return.
StatementDef CortesProdutos::qPendentes()
{
    // The stock of the item's company available today; a product the stock
    // function does not list has none (0), never a missing row.
    return {QStringLiteral("Q_Pendentes"),
            QStringLiteral("SELECT CAST(0 AS numeric(1)) AS FLAG,\n%1"
                           "       IP.DATA_CORTE, IP.USUARIO_CORTE, IP.JUSTIFICATIVA_CORTE, IP.DATA_DESCARTE,\n"
                           "       IP.USUARIO_DESCARTE, IP.SEQUENCIAL_ITEM_PEDIDO,\n"
                           "       CAST(COALESCE(T.QTDE_DISPONIVEL_PRODUCAO, 0) AS numeric(15,3)) AS DISPONIVEL_CAIXA,\n"
                           "       CAST(COALESCE(T.PESO_DISPONIVEL_PRODUCAO, 0) AS numeric(15,3)) AS DISPONIVEL_PESO\n"
                           "  FROM VELNO_VEN.ITEM_PEDIDO IP\n"
                           "  JOIN VELNO_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO\n"
                           "  JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
                           "  LEFT JOIN LATERAL PKG_SALDO_ESTOQUE.PPL_SALDO_DISPONIVEL(\n"
                           "         PD.CODIGO_EMPRESA, 0, PR.CODIGO_MATERIAL, %2) T\n"
                           "    ON T.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO\n"
                           " WHERE %3\n"
                           "   AND IP.DATA_DESCARTE IS NULL AND IP.USUARIO_DESCARTE IS NULL\n"
                           "   AND NVL(IP.QUANTIDADE_CORTE, 0) - NVL(IP.QUANTIDADE_RESGATADA, 0) > 0\n"
                           "   AND NOT EXISTS (SELECT 1 FROM VELNO.CLAUSULA_IN K\n"
                           "                    WHERE K.CHAVE = %4 AND K.NUMERO = IP.SEQUENCIAL_ITEM_PEDIDO)\n"
                           " ORDER BY %5, IP.DATA_CORTE, IP.SEQUENCIAL_ITEM_PEDIDO")
                .arg(colunasCorte(), db::Dialect::today(), kDoCliente)
                .arg(kChaveRecuperados)
                .arg(kOrdemProduto),
            {},
            kFormatos};
}

// Lists items with both a discard date and a discard user, the most recent discard first within
// each product. It has no FLAG or stock columns and no condition on the pending quantity.
StatementDef CortesProdutos::qDescartados()
{
    return {QStringLiteral("Q_Descartados"),
            QStringLiteral("SELECT %1"
                           "       IP.DATA_DESCARTE, IP.USUARIO_DESCARTE, IP.SEQUENCIAL_ITEM_PEDIDO\n"
                           "  FROM VELNO_VEN.ITEM_PEDIDO IP\n"
                           "  JOIN VELNO_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO\n"
                           "  JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
                           " WHERE %2\n"
                           "   AND IP.DATA_DESCARTE IS NOT NULL AND IP.USUARIO_DESCARTE IS NOT NULL\n"
                           " ORDER BY %3, IP.DATA_DESCARTE DESC, IP.SEQUENCIAL_ITEM_PEDIDO")
                .arg(colunasCorte(), kDoCliente, kOrdemProduto),
            {},
            kFormatos};
}

int CortesProdutos::seleciona(db::ClientDataSet& pendentes, Selecao s)
{
    if (!pendentes.isActive())
        return 0;
    const int cFlag = coluna(pendentes, u"FLAG");
    // The current row is saved so that the cursor can be put back after the edits below move it.
    const db::RowId atual = pendentes.bookmark();
    int mudados = 0;
    // The visible rows now: a post never hides a row, so the list stays put.
    QList<db::RowId> linhas;
    for (int r = 0; r < pendentes.recordCount(); ++r)
        linhas << pendentes.rowIdAt(r);
    for (db::RowId id : linhas) {
        const bool marcado = pendentes.rowValue(id, cFlag).toInt() == 1;
        // Inverte wants the opposite of the stored flag; the other two choices ignore it.
        const bool quer = s == Selecao::Todos ? true : s == Selecao::Nenhum ? false : !marcado;
        if (quer == marcado)
            continue;
        // The row must be made current before edit, because fieldByName writes to the current
        // record.
        pendentes.gotoBookmark(id);
        pendentes.edit();
        pendentes.fieldByName(u"FLAG").setValue(quer ? 1 : 0);
        pendentes.post();
        ++mudados;
    }
    // When no row was current (negative bookmark), the cursor stays on the last row changed.
    if (atual >= 0)
        pendentes.gotoBookmark(atual);
    return mudados;
}

// Walks every stored row id rather than the visible rows, so flagged rows hidden by a filter are
// counted; ids the dataset reports as invalid are skipped. An inactive dataset gives an empty
// list.
QList<qint64> CortesProdutos::marcados(const db::ClientDataSet& pendentes)
{
    QList<qint64> ids;
    if (!pendentes.isActive())
        return ids;
    const int cFlag = coluna(pendentes, u"FLAG");
    const int cItem = coluna(pendentes, u"SEQUENCIAL_ITEM_PEDIDO");
    const int n = pendentes.storage().rowCount();
    for (db::RowId id = 0; id < n; ++id)
        if (pendentes.bookmarkValid(id) && pendentes.rowValue(id, cFlag).toInt() == 1)
            ids << pendentes.rowValue(id, cItem).toLongLong();
    return ids;
}

QString CortesProdutos::mensagemNadaMarcado()
{
    return QStringLiteral("Não há itens selecionados para realizar o descarte!");
}

QString CortesProdutos::mensagemConfirmaDescarte()
{
    return QStringLiteral("Os itens selecionados serão descartados e não aparecerão mais como corte a ser resgatado. "
                          "Confirma Operação?");
}

QString CortesProdutos::mensagemNadaRecuperado()
{
    return QStringLiteral("Não há itens selecionados ou estoque insuficiente para recuperar!");
}

// The warning returns before the question is asked; answering No returns 0 and writes nothing.
int CortesProdutos::descartar(const db::ClientDataSet& pendentes)
{
    const QList<qint64> itens = marcados(pendentes);
    if (itens.isEmpty()) {
        m_ef.aviso(mensagemNadaMarcado());
        return 0;
    }
    if (!m_ef.pergunta(mensagemConfirmaDescarte()))
        return 0;
    return descarta(itens);
}

// An empty list returns 0 without opening a transaction. Because the WHERE repeats the "not yet
// discarded" test, rowsAffected counts only newly discarded items: of 3 ids with one already
// discarded, it returns 2.
int CortesProdutos::descarta(const QList<qint64>& itens)
{
    if (itens.isEmpty())
        return 0;
    db::Transaction t(m_conn);
    db::Query q(m_conn, QStringLiteral("UPDATE VELNO_VEN.ITEM_PEDIDO\n"
                                       "   SET DATA_DESCARTE = %1, USUARIO_DESCARTE = %2\n"
                                       " WHERE SEQUENCIAL_ITEM_PEDIDO IN (SELECT L.ID FROM UNNEST(CAST(:ITENS AS numeric[])) AS L(ID))\n"
                                       "   AND DATA_DESCARTE IS NULL AND USUARIO_DESCARTE IS NULL")
                            .arg(db::Dialect::sysdate(), db::Dialect::currentUser()));
    // The ids are bound as one text array, so the statement text stays the same whatever the
    // number of items.
    q.setParam(QStringLiteral("ITENS"), arrayDe(itens));
    q.exec();
    const int n = q.rowsAffected();
    t.commit();
    return n;
}

// The NOT EXISTS guard makes a repeated call for the same item leave a single row under the key.
void CortesProdutos::listaRecuperado(qint64 item)
{
    db::Query q(m_conn, QStringLiteral("INSERT INTO VELNO.CLAUSULA_IN (CHAVE, NUMERO)\n"
                                       "SELECT CAST(:CHAVE AS integer), CAST(:ITEM AS numeric) FROM DUAL\n"
                                       " WHERE NOT EXISTS (SELECT 1 FROM VELNO.CLAUSULA_IN K\n"
                                       "                    WHERE K.CHAVE = CAST(:CHAVE AS integer)"
                                       " AND K.NUMERO = CAST(:ITEM AS numeric))"));
    q.setParam(QStringLiteral("CHAVE"), kChaveRecuperados);
    q.setParam(QStringLiteral("ITEM"), item);
    q.exec();
}

// An inactive pending dataset returns 0 before any warning. Cuts are copied out first, so the
// pending dataset is only read, and any edit happens on `lista`.
int CortesProdutos::recuperar(db::ClientDataSet& pendentes, db::ClientDataSet& lista, qint64 condicao,
                              const std::function<void(db::ClientDataSet& lista)>& insere)
{
    if (!pendentes.isActive())
        return 0;
    const int cFlag = coluna(pendentes, u"FLAG");
    const int cItem = coluna(pendentes, u"SEQUENCIAL_ITEM_PEDIDO");
    const int cProduto = coluna(pendentes, u"SEQUENCIAL_PRODUTO");
    const int cPeso = coluna(pendentes, u"PESO_CORTE");
    const int cQtde = coluna(pendentes, u"QTDE_CORTE");
    const int cValor = coluna(pendentes, u"VALOR_UNITARIO");
    const int cDispPeso = coluna(pendentes, u"DISPONIVEL_PESO");
    const int cDispCaixa = coluna(pendentes, u"DISPONIVEL_CAIXA");

    struct Corte {
        qint64 item, produto;
        db::Decimal peso, qtde, valor;
    };
    QList<Corte> cortes;
    // Storage row ids are walked, so flagged rows hidden by the grid's filter are recovered too.
    const int n = pendentes.storage().rowCount();
    for (db::RowId id = 0; id < n; ++id) {
        if (!pendentes.bookmarkValid(id) || pendentes.rowValue(id, cFlag).toInt() != 1)
            continue;
        // A cut is skipped unless both the available weight and the available boxes are above the
        // default value; a zero in either one is enough.
        if (!(decimal(pendentes, id, cDispPeso) > db::Decimal()) || !(decimal(pendentes, id, cDispCaixa) > db::Decimal()))
            continue;
        cortes.append({pendentes.rowValue(id, cItem).toLongLong(), pendentes.rowValue(id, cProduto).toLongLong(),
                       decimal(pendentes, id, cPeso), decimal(pendentes, id, cQtde), decimal(pendentes, id, cValor)});
    }

    // The list's row of the product for the order's condition, whatever the
    // list's filter shows; the filter is put back after.
    const db::ClientDataSet::RowPredicate filtro = lista.rowPredicate();
    // The Volta destructor restores the saved filter on every exit, including an exception thrown
    // by `insere`.
    lista.setRowPredicate(nullptr);
    struct Volta {
        db::ClientDataSet& l;
        db::ClientDataSet::RowPredicate f;
        ~Volta() { l.setRowPredicate(std::move(f)); }
    } volta{lista, filtro};

    // The row of the product for the condition; a table whose prices do not
    // vary with the condition lists its rows under condition 0 (or none).
    auto localiza = [&lista, condicao](qint64 produto) {
        // An inactive list finds nothing, and every cut is then skipped.
        if (!lista.isActive())
            return false;
        const int cProd = coluna(lista, u"SEQUENCIAL_PRODUTO");
        const int cCond = coluna(lista, u"SEQUENCIAL_CONDICAO");
        int geral = -1;
        for (int r = 0; r < lista.recordCount(); ++r) {
            const db::RowId id = lista.rowIdAt(r);
            if (lista.rowValue(id, cProd).toLongLong() != produto)
                continue;
            const QVariant cond = lista.rowValue(id, cCond);
            const qint64 k = cond.isNull() ? 0 : cond.toLongLong();
            // An exact condition match wins at once. Otherwise the first row under condition 0 is
            // used, with null read as 0. For product rows under conditions 0 and 3, condicao 3
            // picks the 3 row and condicao 7 the 0 row.
            if (k == condicao) {
                lista.moveTo(r);
                return true;
            }
            if (k == 0 && geral < 0)
                geral = r;
        }
        if (geral >= 0)
            lista.moveTo(geral);
        return geral >= 0;
    };

    int recuperados = 0;
    for (const Corte& c : cortes) {
        if (!localiza(c.produto))
            continue;
        // Any unit other than "UN" after trimming, an empty one included, counts as ordering by
        // weight.
        const bool porPeso = lista.fieldByName(u"UNIDADE_MEDIDA_PEDIDO").asString().trimmed() != QLatin1String("UN");
        // A weight cut of a product without an average weight has no units
        // (and the other way round): nothing to add then.
        const db::Decimal acrescimo = porPeso ? c.peso : c.qtde;
        if (!(acrescimo > db::Decimal()))
            continue;
        lista.edit();
        db::Field& quantidade = lista.fieldByName(u"QUANTIDADE");
        db::Field& valor = lista.fieldByName(u"VALOR_UNITARIO");
        // The cut is added to what the row already holds: quantity 10 plus a 2.5 kg cut gives
        // 12.5.
        const db::Decimal q = decimalDeValor(quantidade.value()) + acrescimo;
        quantidade.setValue(QVariant::fromValue(q));
        // A price already above the default is kept; only a price that is not positive takes the
        // cut's unit price.
        if (!(decimalDeValor(valor.value()) > db::Decimal()))
            valor.setValue(QVariant::fromValue(c.valor));
        // The total is the price times the new quantity, rounded to 2 decimals: 12.5 × 8.1234 =
        // 101.5425 gives 101.54.
        lista.fieldByName(u"VALOR_TOTAL")
            .setValue(QVariant::fromValue(valor_item::arredondarDecimais(2, decimalDeValor(valor.value()) * q)));
        // If `insere` throws, `lista` has already been posted with the added quantity, and
        // listaRecuperado is not reached for that cut.
        lista.post();
        insere(lista);
        listaRecuperado(c.item);
        ++recuperados;
    }
    // The warning appears only when no cut at all was recovered.
    if (recuperados == 0)
        m_ef.aviso(mensagemNadaRecuperado());
    return recuperados;
}

} // namespace sales
