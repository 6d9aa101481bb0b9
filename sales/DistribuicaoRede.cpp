/*
 * Keeps each order's chain distribution: one VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE row per order
 * item, with fifty store slots that each hold a store code and a quantity. lojasDaRede lists the
 * stores of the customer's chain, each with its current slot and its blocked state. SelecaoLojas
 * records the user's checks. gravaLojasSelecionadas then works out the slots again under a row
 * lock and rewrites every row of the order. inserePedidoDistribuicao and incluiItem give items
 * that have no row a new one, copying the slots the order already uses. The grid helpers build
 * column captions and check the quantities typed per store against the item's QUANTIDADE.
 */
#include "sales/DistribuicaoRede.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Field.h"
#include "db/Query.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace sales {

namespace {

// Every per-slot loop, column name and slot array in this file runs over 1..kSlots.
constexpr int kSlots = DistribuicaoRede::kMaxLojas;
// Only slots 1..kSlotsComRazaoSocial get a RAZAO_SOCIAL_n column in the grid statement; the later
// slots carry only the fantasy name.
constexpr int kSlotsComRazaoSocial = 15;
// Quantities are kept in thousandths; totals start at this scale and typed values are rounded to
// it.
constexpr int kCasasQuantidade = 3;

// "CODIGO_CLIENTE_1, CODIGO_CLIENTE_2, ..." with `modelo` taking the slot
// number as %1 (the numbers are the fixed list 1..50, never data).
QString porSlot(const char* modelo, const QString& separador = QStringLiteral(", "))
{
    // The result joins one copy of `modelo` per slot. For example,
    // porSlot("COALESCE(PDR.QUANTIDADE_%1, 0)", " + ") gives "COALESCE(PDR.QUANTIDADE_1, 0) + ...
    // + COALESCE(PDR.QUANTIDADE_50, 0)". QString::arg fills every %1 in the model, so "(%1,
    // A.C%1)" becomes "(1, A.C1)".
    QStringList partes;
    partes.reserve(kSlots);
    for (int n = 1; n <= kSlots; ++n)
        partes << QString::fromLatin1(modelo).arg(n);
    return partes.join(separador);
}

// The order's slots: for each slot n the store found in it in the order's
// distribution rows (the first by code when rows disagree), as columns
// C1..C50 of one row. `pedido` is the SQL expression of the order's id.
QString slotsDoPedidoSql(const QString& pedido)
{
    // The query aggregates with no GROUP BY, so it always returns exactly one row. If the order
    // has no distribution rows, C1..C50 are all NULL. The multi-argument arg() fills %1 and %2 in
    // one pass, so a placeholder inside the text it inserts is left alone.
    return QStringLiteral("SELECT %1\n"
                          "  FROM VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE D\n"
                          "  JOIN VELNO_VEN.ITEM_PEDIDO IT ON IT.SEQUENCIAL_ITEM_PEDIDO = D.SEQUENCIAL_ITEM_PEDIDO\n"
                          " WHERE IT.SEQUENCIAL_PEDIDO = %2")
        .arg(porSlot("MIN(D.CODIGO_CLIENTE_%1) AS C%1"), pedido);
}

// Q_LocalizaColuna as a relation (COLUNA, CODIGO_CLIENTE): one row per
// store in a slot of the order, its first slot.
QString localizaColunaSql(const QString& pedido)
{
    // The one slots row is unpivoted into (slot, store) pairs, and empty slots are dropped. A
    // store found in several slots keeps the lowest one: C3 = 17 and C9 = 17 give the pair (3,
    // 17).
    return QStringLiteral("SELECT MIN(X.COLUNA) AS COLUNA, X.CODIGO_CLIENTE\n"
                          "  FROM (%1) A\n"
                          " CROSS JOIN LATERAL (VALUES %2) X(COLUNA, CODIGO_CLIENTE)\n"
                          " WHERE X.CODIGO_CLIENTE IS NOT NULL\n"
                          " GROUP BY X.CODIGO_CLIENTE")
        .arg(slotsDoPedidoSql(pedido), porSlot("(%1, A.C%1)"));
}

// A row's state after the block history: 'B' blocked, else 'D'.
QString situacaoSql(const char* cliente)
{
    // Only the latest history entry counts, by date and then by id when dates tie. A customer with
    // no history counts as 'D'; callers treat only 'B' as blocked.
    return QStringLiteral("COALESCE((SELECT H.TIPO FROM VELNO_FIN.HISTORICO_BLOQUEIO_CLIENTE H\n"
                          "            WHERE H.CODIGO_CLIENTE = %1\n"
                          "            ORDER BY H.DATA DESC, H.ID_HISTORICO_BLOQUEIO DESC\n"
                          "            FETCH FIRST 1 ROWS ONLY), 'D')")
        .arg(QLatin1String(cliente));
}

// The stores of the chain of the order's customer (CL), the order being P.
QString lojasDaRedeJuncao()
{
    // CLM is the order's customer. The chain is every client whose CGC_MATRIZ equals the
    // customer's CGC_MATRIZ, or the customer's own CGC when that is null. A client whose
    // CGC_MATRIZ is null never matches this join.
    return QStringLiteral("  JOIN VELNO_FIN.CLIENTE CLM ON CLM.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
                          "  JOIN VELNO_FIN.CLIENTE CL ON CL.CGC_MATRIZ = COALESCE(CLM.CGC_MATRIZ, CLM.CGC)\n");
}

// Database integers can come back as db::Decimal, which is rounded. Anything else goes through
// QVariant::toLongLong, so a null value gives 0.
qint64 inteiro(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<db::Decimal>())
        return v.value<db::Decimal>().toInt64Rounded();
    return v.toLongLong();
}

// An empty quantity cell counts as db::Decimal(), the same value the code compares against to find
// negatives.
db::Decimal quantidadeDe(const db::ClientDataSet& lista, int slot)
{
    const db::Field& f = lista.fieldByName(DistribuicaoRede::colunaQuantidade(slot));
    return f.isNull() ? db::Decimal() : f.asDecimal();
}

// The item's QUANTIDADE is the ceiling for the sum of the store quantities; an empty cell counts
// as db::Decimal().
db::Decimal quantidadeItem(const db::ClientDataSet& lista)
{
    const db::Field& f = lista.fieldByName(u"QUANTIDADE");
    return f.isNull() ? db::Decimal() : f.asDecimal();
}

} // namespace

// ---------------------------------------------------------------- stores

QString LojaRede::descricaoSituacao() const
{
    return bloqueada ? QStringLiteral("Bloqueado") : QStringLiteral("Desbloqueado");
}

// m_qtde starts as the number of stores already checked, and marca keeps it in step with every
// change.
SelecaoLojas::SelecaoLojas(QList<LojaRede> lojas) : m_lojas(std::move(lojas))
{
    for (const LojaRede& l : m_lojas)
        if (l.selecionada)
            ++m_qtde;
}

// Returns the text to show when a check is refused, and nullopt otherwise. Setting the state a row
// already has changes nothing. A row outside the list throws.
std::optional<QString> SelecaoLojas::marca(int linha, bool selecionada)
{
    if (linha < 0 || linha >= m_lojas.size())
        throw std::out_of_range("SelecaoLojas::marca: row out of range");
    LojaRede& l = m_lojas[linha];
    if (l.selecionada == selecionada)
        return std::nullopt;
    // Unchecking is always accepted, even for a blocked store.
    if (!selecionada) {
        l.selecionada = false;
        --m_qtde;
        return std::nullopt;
    }
    if (l.bloqueada)
        return DistribuicaoRede::mensagemBloqueado();
    // If kMaxLojas stores are already checked, checking another returns the limit text and leaves
    // the row unchecked.
    if (m_qtde + 1 > DistribuicaoRede::kMaxLojas)
        return DistribuicaoRede::mensagemLimiteLojas();
    l.selecionada = true;
    ++m_qtde;
    return std::nullopt;
}

// ---------------------------------------------------------------- statements

QString DistribuicaoRede::colunaCodigoCliente(int slot)
{
    // Throwing here stops a name for a column the statements never define from reaching SQL;
    // calculaTotalDistribuido uses this check to validate its slot.
    if (slot < 1 || slot > kSlots)
        throw std::out_of_range("store slot outside 1..50");
    return QStringLiteral("CODIGO_CLIENTE_%1").arg(slot);
}

QString DistribuicaoRede::colunaQuantidade(int slot)
{
    // Same range rule as colunaCodigoCliente.
    if (slot < 1 || slot > kSlots)
        throw std::out_of_range("store slot outside 1..50");
    return QStringLiteral("QUANTIDADE_%1").arg(slot);
}

StatementDef DistribuicaoRede::itemDistribuicaoRedeStatement()
{
    // Each slot adds its code, its quantity and its store's fantasy name. A separate LEFT JOIN per
    // slot, aliased CLn, leaves the names null for an empty slot.
    QStringList colunas;
    QString juncoes;
    for (int n = 1; n <= kSlots; ++n) {
        colunas << QStringLiteral("PDR.CODIGO_CLIENTE_%1").arg(n) << QStringLiteral("PDR.QUANTIDADE_%1").arg(n)
                << QStringLiteral("CL%1.NOME_FANTAZIA AS NOME_FANTASIA_%1").arg(n);
        if (n <= kSlotsComRazaoSocial)
            colunas << QStringLiteral("CL%1.RAZAO_SOCIAL AS RAZAO_SOCIAL_%1").arg(n);
        juncoes += QStringLiteral("  LEFT JOIN VELNO_FIN.CLIENTE CL%1 ON CL%1.CODIGO_CLIENTE = PDR.CODIGO_CLIENTE_%1\n").arg(n);
    }
    // The weight of one unit: the item's average in stock, else the
    // product's net weight, else 0 (a product without weights still lists).
    const QString pesoUnidade = QStringLiteral("COALESCE(IT.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO, 0)");
    // The LEFT JOIN to PDR keeps items that have no distribution row, with empty slots and
    // TOTAL_DISTRIBUIDO 0. For a shipped item, the shipped weight or quantity is used unless it is
    // 0 or null. For a weighed item, QUANTIDADE_ITEM is the weight divided by the unit weight: 7.5
    // with a unit weight of 2.5 gives 3. A result below 1, such as 1 / 2.5, gives 1, and so does a
    // unit weight of 0, because the division then yields null. A unit type other than 'U' or 'P'
    // shows as null.
    const QString sql =
        QStringLiteral(
            "SELECT PDR.ID_PEDIDO_DISTRIBUICAO_REDE, IT.SEQUENCIAL_ITEM_PEDIDO,\n"
            "       %1,\n"
            "       %2 AS TOTAL_DISTRIBUIDO,\n"
            "       PR.CODIGO_PRODUTO, PR.DESCRICAO,\n"
            "       CASE WHEN IT.EXPEDIDO = 1 THEN COALESCE(NULLIF(IT.QUANTIDADE_PESO, 0), IT.QUANTIDADE)\n"
            "            WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' THEN IT.QUANTIDADE * %3\n"
            "            ELSE COALESCE(IT.QUANTIDADE, 0) END AS PESO_ITEM,\n"
            "       CASE WHEN IT.EXPEDIDO = 1 THEN COALESCE(NULLIF(IT.QUANTIDADE_EXPEDIDO, 0), IT.QUANTIDADE)\n"
            "            WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' THEN COALESCE(IT.QUANTIDADE, 1)\n"
            "            WHEN IT.QUANTIDADE / NULLIF(%3, 0) >= 1 THEN IT.QUANTIDADE / NULLIF(%3, 0)\n"
            "            ELSE 1 END AS QUANTIDADE_ITEM,\n"
            "       IT.QUANTIDADE,\n"
            "       CASE IT.TIPO_UNIDADE_MEDIDA WHEN 'U' THEN 'UN' WHEN 'P' THEN 'KG' END AS TIPO_UNIDADE_MEDIDA\n"
            "  FROM VELNO_VEN.ITEM_PEDIDO IT\n"
            "  JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO\n"
            "  LEFT JOIN VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE PDR ON PDR.SEQUENCIAL_ITEM_PEDIDO = IT.SEQUENCIAL_ITEM_PEDIDO\n"
            "%4"
            " WHERE IT.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")
            .arg(colunas.join(QStringLiteral(",\n       ")), porSlot("COALESCE(PDR.QUANTIDADE_%1, 0)", QStringLiteral(" + ")),
                 pesoUnidade, juncoes);
    // The totals and the weight show three decimals; the unit count shows no decimals.
    QList<FieldFormat> formatos{{QStringLiteral("TOTAL_DISTRIBUIDO"), QStringLiteral("###,###0.000")},
                                {QStringLiteral("PESO_ITEM"), QStringLiteral("###,###0.000")},
                                {QStringLiteral("QUANTIDADE_ITEM"), QStringLiteral("###,###0")}};
    // The store columns are edited and shown with three decimals.
    for (int n = 1; n <= kSlots; ++n)
        formatos.append({colunaQuantidade(n), QStringLiteral(",0.000")});
    return StatementDef{QStringLiteral("Q_ItemDistribuicaoRede"), sql, {}, formatos};
}

// ---------------------------------------------------------------- the dialog's stores

QList<LojaRede> DistribuicaoRede::lojasDaRede(qint64 sequencialPedido)
{
    // The chain stores come from the join, and the order's slots are LEFT JOINed to them. A store
    // that sits in a slot but is no longer in the chain is not listed. Stores in a slot come
    // first, by slot, then the rest by company name and code.
    db::Query q(m_conn,
                QStringLiteral("SELECT S.COLUNA, CL.CODIGO_CLIENTE, CL.CGC, CL.NOME_FANTAZIA, CL.RAZAO_SOCIAL,\n"
                               "       %1 AS SITUACAO_CLIENTE\n"
                               "  FROM VELNO_VEN.PEDIDO P\n"
                               "%2"
                               "  LEFT JOIN (%3) S ON S.CODIGO_CLIENTE = CL.CODIGO_CLIENTE\n"
                               " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                               " ORDER BY S.COLUNA NULLS LAST, CL.RAZAO_SOCIAL, CL.CODIGO_CLIENTE")
                    .arg(situacaoSql("CL.CODIGO_CLIENTE"), lojasDaRedeJuncao(),
                         localizaColunaSql(QStringLiteral("CAST(:SEQUENCIAL_PEDIDO AS numeric)"))));
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido);
    q.open();
    QList<LojaRede> lojas;
    lojas.reserve(q.rowCount());
    for (int i = 0; i < q.rowCount(); ++i) {
        LojaRede l;
        const QVariant coluna = q.value(i, QStringLiteral("COLUNA"));
        // A store in no slot gets 0. The starting check state, and selecaoOriginal, come from
        // having a slot, which lets gravaLojasSelecionadas tell added stores from removed ones.
        l.coluna = coluna.isNull() ? 0 : int(inteiro(coluna));
        l.codigoCliente = inteiro(q.value(i, QStringLiteral("CODIGO_CLIENTE")));
        l.cgc = q.value(i, QStringLiteral("CGC")).toString();
        l.nomeFantasia = q.value(i, QStringLiteral("NOME_FANTAZIA")).toString();
        l.razaoSocial = q.value(i, QStringLiteral("RAZAO_SOCIAL")).toString();
        l.bloqueada = q.value(i, QStringLiteral("SITUACAO_CLIENTE")).toString() == u"B";
        l.selecaoOriginal = l.selecionada = l.coluna > 0;
        lojas << l;
    }
    return lojas;
}

void DistribuicaoRede::gravaLojasSelecionadas(qint64 sequencialPedido, const QList<LojaRede>& lojas)
{
    // The lock, the reads, the slot checks and the write share this transaction, which is
    // committed only after the write succeeds.
    db::Transaction tx(m_conn);

    // Locks the order's header, then reads the order's slots (COLUNA > 0)
    // and the stores of its chain with their state (COLUNA 0).
    db::Query leitura(m_conn,
                      QStringLiteral("WITH TRAVA AS (SELECT P.SEQUENCIAL_PEDIDO, P.CODIGO_CLIENTE FROM VELNO_VEN.PEDIDO P\n"
                                     "                WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO FOR UPDATE)\n"
                                     "SELECT S.COLUNA, S.CODIGO_CLIENTE, 'D' AS SITUACAO_CLIENTE\n"
                                     "  FROM TRAVA T CROSS JOIN LATERAL (%1) S\n"
                                     "UNION ALL\n"
                                     "SELECT 0, CL.CODIGO_CLIENTE, %2\n"
                                     "  FROM TRAVA P\n"
                                     "%3")
                          .arg(localizaColunaSql(QStringLiteral("T.SEQUENCIAL_PEDIDO")), situacaoSql("CL.CODIGO_CLIENTE"),
                               lojasDaRedeJuncao()));
    // FOR UPDATE on the order's header makes concurrent saves of the same order wait for each
    // other. Slot rows come back with a fixed 'D', because the blocked state is only read for
    // chain stores (COLUNA 0).
    leitura.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido);
    leitura.open();

    // Indexed by slot number, so slot n is ocupados[n].
    std::array<qint64, kSlots + 1> ocupados{}; // 0 = free; index 0 unused
    QHash<qint64, bool> daRede;               // chain store -> blocked
    for (int i = 0; i < leitura.rowCount(); ++i) {
        const int coluna = int(inteiro(leitura.value(i, 0)));
        const qint64 codigo = inteiro(leitura.value(i, 1));
        // Rows with a slot outside 1..kSlots are ignored.
        if (coluna == 0)
            daRede.insert(codigo, leitura.value(i, 2).toString() == u"B");
        else if (coluna >= 1 && coluna <= kSlots)
            ocupados[coluna] = codigo;
    }

    // Removed stores leave their slots; new ones take the first free slot.
    QSet<qint64> removidas, novas;
    // Keeps the new stores in list order, so free slots are filled in the order the dialog lists
    // the stores; the set drops duplicates.
    QList<qint64> ordemNovas;
    // Set when any store in the list is checked, whether new or original; it decides between
    // deleting and rewriting.
    bool algumaSelecionada = false;
    for (const LojaRede& l : lojas) {
        algumaSelecionada = algumaSelecionada || l.selecionada;
        if (l.selecaoOriginal && !l.selecionada)
            removidas.insert(l.codigoCliente);
        else if (!l.selecaoOriginal && l.selecionada && !novas.contains(l.codigoCliente)) {
            novas.insert(l.codigoCliente);
            ordemNovas << l.codigoCliente;
        }
    }
    // Freed slots become 0 before new stores are placed, so a new store can take the slot a
    // removed store held.
    for (int n = 1; n <= kSlots; ++n)
        if (removidas.contains(ocupados[n]))
            ocupados[n] = 0;
    // The chain and the blocked state are checked again here against the rows read under the lock.
    // Example: slots 1 and 2 are held, slot 1's store is removed, and a new store A takes slot 1.
    for (qint64 codigo : ordemNovas) {
        if (std::find(ocupados.begin() + 1, ocupados.end(), codigo) != ocupados.end())
            continue; // already in a slot of the order
        const auto it = daRede.constFind(codigo);
        if (it == daRede.constEnd())
            throw db::DbError(QStringLiteral("O cliente %1 não é uma loja da rede do pedido %2.").arg(codigo).arg(sequencialPedido));
        if (it.value())
            throw RecusaDistribuicao(mensagemBloqueado());
        const auto livre = std::find(ocupados.begin() + 1, ocupados.end(), qint64(0));
        if (livre == ocupados.end())
            throw RecusaDistribuicao(mensagemLimiteLojas());
        *livre = codigo;
    }

    db::Query escrita(m_conn);
    // When nothing is checked, every distribution row of the order's items is deleted, and their
    // quantities with them.
    if (!algumaSelecionada) {
        escrita.setSql(QStringLiteral("DELETE FROM VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE D\n"
                                      " WHERE D.SEQUENCIAL_ITEM_PEDIDO IN (SELECT IT.SEQUENCIAL_ITEM_PEDIDO\n"
                                      "                                      FROM VELNO_VEN.ITEM_PEDIDO IT\n"
                                      "                                     WHERE IT.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO)"));
    } else {
        // New rows already carry the final slots (they are not seen by the
        // update, which works on the rows as they were before).
        escrita.setSql(
            QStringLiteral(
                "WITH ITENS AS (SELECT IT.SEQUENCIAL_ITEM_PEDIDO FROM VELNO_VEN.ITEM_PEDIDO IT\n"
                "                WHERE IT.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO),\n"
                "     NOVAS AS (INSERT INTO VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE (ID_PEDIDO_DISTRIBUICAO_REDE,\n"
                "                      SEQUENCIAL_ITEM_PEDIDO, %1)\n"
                "               SELECT nextval('velno_ven.sq_pedido_distribuicao_rede'), T.SEQUENCIAL_ITEM_PEDIDO, %2\n"
                "                 FROM ITENS T\n"
                "                WHERE NOT EXISTS (SELECT 1 FROM VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE D\n"
                "                                   WHERE D.SEQUENCIAL_ITEM_PEDIDO = T.SEQUENCIAL_ITEM_PEDIDO)\n"
                "               RETURNING 1)\n"
                "UPDATE VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE D\n"
                "   SET %3\n"
                " WHERE D.SEQUENCIAL_ITEM_PEDIDO IN (SELECT SEQUENCIAL_ITEM_PEDIDO FROM ITENS)")
                .arg(porSlot("CODIGO_CLIENTE_%1"), porSlot("CAST(:C%1 AS numeric)"),
                     porSlot("CODIGO_CLIENTE_%1 = CAST(:C%1 AS numeric),\n"
                             "       QUANTIDADE_%1 = CASE WHEN D.CODIGO_CLIENTE_%1 = CAST(:C%1 AS numeric)"
                             " THEN D.QUANTIDADE_%1 END",
                             QStringLiteral(",\n       "))));
        // A free slot is bound as null. The SET then clears both its code and, because comparing
        // with NULL never matches, its quantity.
        for (int n = 1; n <= kSlots; ++n)
            escrita.setParam(QStringLiteral("C%1").arg(n), ocupados[n] ? QVariant(ocupados[n]) : QVariant());
    }
    // Slot 4 holding store 17 with 2.000 keeps 2.000 if 17 stays there. If store 23 takes slot 4,
    // the code becomes 23 and QUANTIDADE_4 becomes NULL.
    escrita.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido);
    escrita.exec();
    tx.commit();
}

// ---------------------------------------------------------------- rows

void DistribuicaoRede::inserePedidoDistribuicao(qint64 sequencialPedido)
{
    // Only items with no row get one. Their slots are copied from the order's existing rows, with
    // the lowest store per slot. If no row exists yet, the one-row aggregate copies fifty NULL
    // slots. No transaction is opened here, so the insert runs in whatever the connection has
    // open.
    db::Query q(m_conn,
                QStringLiteral("INSERT INTO VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE (ID_PEDIDO_DISTRIBUICAO_REDE,\n"
                               "       SEQUENCIAL_ITEM_PEDIDO, %1)\n"
                               "SELECT nextval('velno_ven.sq_pedido_distribuicao_rede'), I.SEQUENCIAL_ITEM_PEDIDO, %2\n"
                               "  FROM VELNO_VEN.ITEM_PEDIDO I\n"
                               " CROSS JOIN (%3) S\n"
                               " WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                               "   AND NOT EXISTS (SELECT 1 FROM VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE E\n"
                               "                    WHERE E.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO)")
                    .arg(porSlot("CODIGO_CLIENTE_%1"), porSlot("S.C%1"),
                         slotsDoPedidoSql(QStringLiteral("CAST(:SEQUENCIAL_PEDIDO AS numeric)"))));
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido);
    q.exec();
}

// LATERAL lets the slot query use each item's SEQUENCIAL_PEDIDO. Since the item has no row yet,
// its slots come from the order's other items.
void DistribuicaoRede::incluiItem(qint64 sequencialItemPedido, bool cabecalhoDistribuido)
{
    db::Query q(m_conn,
                QStringLiteral("INSERT INTO VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE (ID_PEDIDO_DISTRIBUICAO_REDE,\n"
                               "       SEQUENCIAL_ITEM_PEDIDO, %1)\n"
                               "SELECT nextval('velno_ven.sq_pedido_distribuicao_rede'), I.SEQUENCIAL_ITEM_PEDIDO, %2\n"
                               "  FROM VELNO_VEN.ITEM_PEDIDO I\n"
                               "  JOIN VELNO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO\n"
                               " CROSS JOIN LATERAL (%3) S\n"
                               " WHERE I.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO\n"
                               "   AND (P.DISTRIBUICAO_REDE = 1 OR CAST(:DISTRIBUIDO AS integer) = 1)\n"
                               "   AND NOT EXISTS (SELECT 1 FROM VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE E\n"
                               "                    WHERE E.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO)")
                    .arg(porSlot("CODIGO_CLIENTE_%1"), porSlot("S.C%1"), slotsDoPedidoSql(QStringLiteral("I.SEQUENCIAL_PEDIDO"))));
    q.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), sequencialItemPedido);
    // The row is only added when the header's DISTRIBUICAO_REDE in the database is 1 or the caller
    // passes true. The flag is bound as 0/1 and cast for the comparison.
    q.setParam(QStringLiteral("DISTRIBUIDO"), cabecalhoDistribuido ? 1 : 0);
    q.exec();
}

// ---------------------------------------------------------------- the grid

QList<ColunaLoja> DistribuicaoRede::colunasLojas(const db::ClientDataSet& lista)
{
    // The captions describe the current record only: one column per occupied slot, showing the
    // store code, a carriage return, then the first eleven characters of the fantasy name. An
    // inactive or empty list gives no columns.
    QList<ColunaLoja> colunas;
    if (!lista.isActive() || lista.isEmpty())
        return colunas;
    for (int n = 1; n <= kSlots; ++n) {
        const db::Field& codigo = lista.fieldByName(colunaCodigoCliente(n));
        if (codigo.isNull())
            continue;
        const QString nome = lista.fieldByName(QStringLiteral("NOME_FANTASIA_%1").arg(n)).asString();
        colunas << ColunaLoja{n, QString::number(codigo.asDecimal().toInt64Rounded()) + u'\r' + nome.left(11)};
    }
    return colunas;
}

db::Decimal DistribuicaoRede::calculaTotalDistribuido(const db::ClientDataSet& lista,
                                                      const std::optional<db::Decimal>& novo, int slot)
{
    // Called only for its range check: a slot outside 1..kSlots throws before anything is read.
    colunaQuantidade(slot); // the slot is one of the fifty
    db::Decimal total(0, kCasasQuantidade);
    if (!lista.isActive() || lista.isEmpty())
        return total;
    // The slot being edited counts with the value being typed rather than its stored cell; nullopt
    // counts as empty. With slot 1 at 2.000, slot 2 at 1.500 and slot 2 being changed to 3, the
    // total is 5.000.
    for (int n = 1; n <= kSlots; ++n)
        total += n == slot ? novo.value_or(db::Decimal()) : quantidadeDe(lista, n);
    return total;
}

std::optional<QString> DistribuicaoRede::recusaQuantidade(const db::ClientDataSet& lista,
                                                          const std::optional<db::Decimal>& novo, int slot)
{
    // The column keeps thousandths: the value checked is the value stored.
    const std::optional<db::Decimal> valor =
        novo ? std::optional<db::Decimal>(novo->roundedTo(kCasasQuantidade)) : std::nullopt;
    // The sign is checked even when the list has no current row.
    if (valor && *valor < db::Decimal())
        return mensagemNegativa();
    if (!lista.isActive() || lista.isEmpty())
        return std::nullopt;
    // The check is against QUANTIDADE, not QUANTIDADE_ITEM or PESO_ITEM. With QUANTIDADE 10 and
    // the other slots at 7, typing 3.5 is refused (10.5), while 3 is accepted because a total
    // equal to the quantity passes.
    if (calculaTotalDistribuido(lista, valor, slot) > quantidadeItem(lista))
        return mensagemQuantidade();
    return std::nullopt;
}

// Checks a whole row before it is saved, throwing RecusaDistribuicao for a negative slot or a sum
// above QUANTIDADE. Otherwise it stores the sum in TOTAL_DISTRIBUIDO. The values are summed as
// they stand; nothing is rounded here.
void DistribuicaoRede::verificaLinha(db::ClientDataSet& linha)
{
    db::Decimal soma(0, kCasasQuantidade);
    for (int n = 1; n <= kSlots; ++n) {
        const db::Decimal q = quantidadeDe(linha, n);
        if (q < db::Decimal())
            throw RecusaDistribuicao(mensagemNegativa());
        soma += q;
    }
    if (quantidadeItem(linha) < soma)
        throw RecusaDistribuicao(mensagemQuantidade());
    linha.fieldByName(u"TOTAL_DISTRIBUIDO").setAsDecimal(soma);
}

// ---------------------------------------------------------------- texts

QString DistribuicaoRede::mensagemQuantidade()
{
    // The refusal texts are shared by SelecaoLojas, gravaLojasSelecionadas and the grid checks, so
    // a caller can compare a returned or thrown text with them.
    return QStringLiteral("Operação não permitida! A quantidade total distribuída não pode ultrapassar a quantidade do "
                          "pedido. Por favor verifique.");
}

QString DistribuicaoRede::mensagemNegativa()
{
    return QStringLiteral("Operação não permitida! A quantidade distribuída não pode ser negativa. Por favor verifique.");
}

QString DistribuicaoRede::mensagemBloqueado()
{
    return QStringLiteral("ATENÇÃO! O Cliente está Bloqueado. Por favor verifique.");
}

QString DistribuicaoRede::mensagemLimiteLojas()
{
    return QStringLiteral("ATENÇÃO! É permitido selecionar apenas 50 Lojas para a distribuição. Por favor verifique.");
}

} // namespace sales
