/*
 * Builds the SQL of the product price list (Q_ConsultaPrecos) and of the customer's invoiced
 * products (Q_ItensComprados), and writes and reads the product ids kept in VELNO.CLAUSULA_IN.
 * qConsultaPrecos assembles one statement from helper fragments. regrasDaTabela picks the source
 * rows and their condition rule, and linhasDaTabela adds their net price. The band, last-purchase,
 * pending-cut, stock and blocked-material fragments are joined or filtered in by product or
 * material. The fragments share named parameters, so binding each name once serves every place it
 * appears. preencheProdutosDaLista replaces the stored ids under kChaveProdutosLista in one
 * statement, and produtosDaLista collects ids from a loaded list dataset.
 */
#include "sales/ProductListStatements.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Decimal.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "sales/SqlFragments.h"

#include <QStringList>

#include <cmath>

namespace sales::lista {
namespace {

// The source columns both price views share (the list reads them as "V").
const char* const kColunasV =
    "V.CODIGO_EMPRESA, V.SEQUENCIAL_TABELA_PRECO, V.NUMERO_TABELA, V.DESCRICAO_TABELA_PRECO, V.TIPO_PRECO,"
    " V.VARIACAO_UNIDADE_VENDIDA, V.SEQUENCIAL_CONDICAO_PAGAMENTO, V.SEQUENCIAL_PRODUTO, V.CODIGO_PRODUTO,"
    " V.NOME_PRODUTO, V.CODIGO_MATERIAL, V.CODIGO_UNIDADE_MEDIDA, V.TIPO_UNIDADE_EXPEDICAO,"
    " V.FORMA_EXPEDICAO_PADRAO, V.PERMITE_CARREGAR_PRODUCAO_DIA, V.SEQUENCIAL_LINHA, V.CODIGO_LINHA,"
    " V.DESCRICAO_LINHA, V.PRECO, V.DESCONTO_CONCEDIDO,"
    " V.FAIXA1, V.FAIXA2, V.FAIXA3, V.FAIXA4, V.FAIXA5, V.FAIXA6,"
    " V.VLR_DESCONTO_FAIXA, V.VLR_DESCONTO_FAIXA2, V.VLR_DESCONTO_FAIXA3, V.VLR_DESCONTO_FAIXA4,"
    " V.VLR_DESCONTO_FAIXA5, V.VLR_DESCONTO_FAIXA6";

// A bound number; null reads 0.
QString numero(const char* param)
{
    // Example: numero("ID_CAMPANHA_FIFO") gives COALESCE(CAST(:ID_CAMPANHA_FIFO AS numeric), 0),
    // so a null campaign compares as 0.
    return QStringLiteral("COALESCE(CAST(:%1 AS numeric), 0)").arg(QLatin1String(param));
}

// `valor` after the condition rule and granted discount of the row `alias`,
// rounded to 4 decimals: the price function's own rule
// (pkg_tabela_preco.ajusta), so the list shows what an order is priced at.
QString ajusta(const QString& valor, const char* alias = "X")
{
    // The default alias X is the outer list row. linhasDaTabela passes Y to read the rule columns
    // that regrasDaTabela adds next to the row's DESCONTO_CONCEDIDO.
    return QStringLiteral("PKG_TABELA_PRECO.AJUSTA(%1, %2.TIPO_REGRA, %2.ACRESCIMO, %2.PRECISAO, %2.DESCONTO_CONCEDIDO)")
        .arg(valor, QLatin1String(alias));
}

// A band limit as the captions write it: no trailing zeros, decimal comma.
QString limite(const QString& expr)
{
    // Example: a limit of 10.500 becomes '10,5' and 10.000 becomes '10', because TRIM_SCALE drops
    // trailing zeros before the point is replaced.
    return QStringLiteral("REPLACE(CAST(TRIM_SCALE(%1) AS varchar), '.', ',')").arg(expr);
}

QString faixa(int n) { return QStringLiteral("X.FAIXA%1").arg(n); }

// Caption of band n: bounded ("Até 10 Un.") while a next band exists, else
// open from just above the band before ("11 Un. ou mais"); band 1 alone is
// open from its own limit. Null for a band that does not exist.
QString tituloFaixa(int n)
{
    const QString aberta = QStringLiteral(" || ' Un. ou mais'");
    QString sql;
    // Band 6 has no next band, so its caption is always the open one, starting from band 5's limit
    // plus one.
    if (n == 6) {
        sql = QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE %2%3 END")
                  .arg(faixa(6), limite(faixa(5) + QStringLiteral(" + 1")), aberta);
    } else {
        // Example: FAIXA1 = 10, FAIXA2 = 20 and FAIXA3 null give band 1 'Até 10 Un.', band 2 '11
        // Un. ou mais' (band 1 plus one), and band 3 null. With only FAIXA1 = 10, band 1 reads '10
        // Un. ou mais'.
        const QString abertaDe = n == 1 ? faixa(1) : faixa(n - 1) + QStringLiteral(" + 1");
        sql = QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN %2 IS NULL THEN %3%4"
                             " ELSE 'Até ' || %5 || ' Un.' END")
                  .arg(faixa(n), faixa(n + 1), limite(abertaDe), aberta, limite(faixa(n)));
    }
    // The cast gives every caption column a fixed type and length, even when all its rows are
    // null.
    return QStringLiteral("CAST(%1 AS varchar(30)) AS TITULO_FAIXA%2").arg(sql).arg(n);
}

// Price of band n: 0 when the band does not exist, else the price an order in
// that band gets, ajusta(PRECO + the band's amount).
QString precoFaixa(int n)
{
    // Band 1's amount column has no number suffix; bands 2 to 6 carry theirs.
    const QString valor = n == 1 ? QStringLiteral("X.VLR_DESCONTO_FAIXA") : QStringLiteral("X.VLR_DESCONTO_FAIXA%1").arg(n);
    // Example: PRECO 50 with a band-2 amount of -2 gives AJUSTA(48, ...) when FAIXA2 exists and 0
    // when it is null. A null amount adds nothing.
    return QStringLiteral("CAST(CASE WHEN %1 IS NULL THEN 0 ELSE %2 END AS numeric(15,4)) AS PRECO_FAIXA%3")
        .arg(faixa(n), ajusta(QStringLiteral("X.PRECO + COALESCE(%1, 0)").arg(valor)))
        .arg(n);
}

QString colunasFaixas()
{
    // Columns come out in three groups of six: limits, captions, prices. The list places them last
    // in its select list.
    QStringList c;
    for (int n = 1; n <= 6; ++n)
        c << faixa(n);
    for (int n = 1; n <= 6; ++n)
        c << tituloFaixa(n);
    for (int n = 1; n <= 6; ++n)
        c << precoFaixa(n);
    return c.join(QStringLiteral(", "));
}

// Source rows: the table's rows without a campaign, else the campaign's rows
// in force today for the company. Of a product's item prices, the one for the
// condition, else the one without a condition (the price function's choice).
// 'CA' rows need a condition rule for the product's line or one without a
// line; the rule with the line wins, and a campaign ignores its ACRESCIMO.
QString regrasDaTabela()
{
    // The same bound campaign filters both halves of the UNION ALL. 0 keeps only the plain view's
    // rows; any other value keeps only that campaign's rows for the company that are in force
    // today, so the two never mix.
    const QString campanha = numero("ID_CAMPANHA_FIFO");
    // The dialect's current timestamp is cast to date, so the BETWEEN compares whole days and
    // includes both validity ends.
    const QString hoje = QStringLiteral("CAST(%1 AS date)").arg(db::Dialect::sysdate());
    // "UN" tables show condition 0 and 'TODAS', and the other kinds show the bound condition's
    // row. The rule columns are null outside "CA", and ACRESCIMO is also null on campaign rows.
    // The final filter keeps a row priced for the bound condition. It keeps a row with no
    // condition only when the product has no item price for that condition in this table.
    return QStringLiteral(
               "SELECT V.*,"
               "       CAST(CASE WHEN V.TIPO_PRECO = 'UN' THEN 0 ELSE CP.SEQUENCIAL_CONDICAO_PAGAMENTO END"
               "            AS numeric(10)) AS SEQUENCIAL_CONDICAO,"
               "       CAST(CASE WHEN V.TIPO_PRECO = 'UN' THEN 'TODAS' ELSE CP.DESCRICAO END AS varchar(60))"
               "            AS CODICAO_PAGAMENTO,"
               "       CASE WHEN V.TIPO_PRECO <> 'CA' THEN NULL WHEN RL.ID_TABELA_PRECO_CONDICAO IS NOT NULL"
               "            THEN RL.TIPO_REGRA ELSE R0.TIPO_REGRA END AS TIPO_REGRA,"
               "       CASE WHEN V.TIPO_PRECO <> 'CA' OR V.ID_CAMPANHA_FIFO IS NOT NULL THEN NULL"
               "            WHEN RL.ID_TABELA_PRECO_CONDICAO IS NOT NULL THEN RL.ACRESCIMO ELSE R0.ACRESCIMO END"
               "            AS ACRESCIMO,"
               "       CASE WHEN V.TIPO_PRECO <> 'CA' THEN NULL WHEN RL.ID_TABELA_PRECO_CONDICAO IS NOT NULL"
               "            THEN RL.PRECISAO ELSE R0.PRECISAO END AS PRECISAO"
               "  FROM (SELECT %1, CAST(NULL AS numeric(10)) AS ID_CAMPANHA_FIFO,"
               "               CAST(NULL AS numeric(15,4)) AS PRECO_PROMOCAO"
               "          FROM VELNO_VEN.V_TABELA_PRECO_VARIACAO V"
               "         WHERE V.SEQUENCIAL_TABELA_PRECO = CAST(:SEQUENCIAL_TABELA_PRECO AS numeric) AND %2 = 0"
               "        UNION ALL"
               "        SELECT %1, V.ID_CAMPANHA_FIFO, V.PRECO_PROMOCAO"
               "          FROM VELNO_VEN.V_TABELA_PRECO_VARIACAO_FIFO V"
               "         WHERE V.SEQUENCIAL_TABELA_PRECO = CAST(:SEQUENCIAL_TABELA_PRECO AS numeric) AND %2 <> 0"
               "           AND V.ID_CAMPANHA_FIFO = %2"
               "           AND V.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric)"
               "           AND %3 BETWEEN CAST(V.DATA_VIGENCIA_INICIAL AS date) AND CAST(V.DATA_VIGENCIA_FINAL AS date)) V"
               "  LEFT JOIN VELNO_VEN.CONDICAO_PAGAMENTO CP"
               "    ON CP.SEQUENCIAL_CONDICAO_PAGAMENTO = CAST(:SEQUENCIAL_CONDICAO_PAGAMENTO AS numeric)"
               "  LEFT JOIN VELNO_VEN.TABELA_PRECO_CONDICAO RL"
               "    ON RL.SEQUENCIAL_TABELA_PRECO = V.SEQUENCIAL_TABELA_PRECO"
               "   AND RL.SEQUENCIAL_CONDICAO_PAGAMENTO = CAST(:SEQUENCIAL_CONDICAO_PAGAMENTO AS numeric)"
               "   AND RL.SEQUENCIAL_LINHA = V.SEQUENCIAL_LINHA"
               "  LEFT JOIN VELNO_VEN.TABELA_PRECO_CONDICAO R0"
               "    ON R0.SEQUENCIAL_TABELA_PRECO = V.SEQUENCIAL_TABELA_PRECO"
               "   AND R0.SEQUENCIAL_CONDICAO_PAGAMENTO = CAST(:SEQUENCIAL_CONDICAO_PAGAMENTO AS numeric)"
               "   AND R0.SEQUENCIAL_LINHA IS NULL"
               " WHERE (V.TIPO_PRECO <> 'CA' OR RL.ID_TABELA_PRECO_CONDICAO IS NOT NULL"
               "        OR R0.ID_TABELA_PRECO_CONDICAO IS NOT NULL)"
               "   AND (V.SEQUENCIAL_CONDICAO_PAGAMENTO = CAST(:SEQUENCIAL_CONDICAO_PAGAMENTO AS numeric)"
               "        OR (V.SEQUENCIAL_CONDICAO_PAGAMENTO IS NULL"
               "            AND NOT EXISTS (SELECT 1 FROM VELNO_VEN.ITEM_PRECO IC"
               "                             WHERE IC.SEQUENCIAL_TABELA_PRECO = CAST(:SEQUENCIAL_TABELA_PRECO AS numeric)"
               "                               AND IC.SEQUENCIAL_PRODUTO = V.SEQUENCIAL_PRODUTO"
               "                               AND IC.SEQUENCIAL_CONDICAO_PAGAMENTO"
               "                                   = CAST(:SEQUENCIAL_CONDICAO_PAGAMENTO AS numeric))))")
        .arg(QLatin1String(kColunasV), campanha, hoje);
}

// The source rows with their net price.
QString linhasDaTabela()
{
    // PRECO_LIQUIDO is the row's PRECO after its own rule and discount. The outer list's PRECO
    // starts from it; the band prices start again from X.PRECO.
    return QStringLiteral("SELECT Y.*, %1 AS PRECO_LIQUIDO FROM (%2) Y")
        .arg(ajusta(QStringLiteral("Y.PRECO"), "Y"), regrasDaTabela());
}

// The customer's last invoiced order of the company (by invoicing day, else
// issue day), per product: kilograms and units. Weight per unit: the item's
// average stock weight, else the product's net weight.
QString ultimaCompra()
{
    // NULLIF turns a zero average weight into null, so the product's net weight is used instead.
    const QString pesoUnidade = QStringLiteral("COALESCE(NULLIF(I.PESO_MEDIO_ESTOQUE, 0), PR.PESO_LIQUIDO)");
    // Kilograms are turned into units, rounded to 3 places. A weight per unit of 0 or null yields
    // null instead of dividing by zero.
    const QString unidadesDoPeso = QStringLiteral("ROUND(I.QUANTIDADE / NULLIF(%1, 0), 3)").arg(pesoUnidade);
    // The latest order is chosen by invoicing or issue day, with a tie going to the higher order
    // number. Shipped items use the fragments' weighed and shipped amounts. Other unit items weigh
    // units × weight per unit. Other weight items count units from kilograms, at least 1. Example:
    // 12 kg at 2.5 kg per unit gives 4.8 units; a result below 1 or a null counts as 1.
    return QStringLiteral(
               "SELECT I.SEQUENCIAL_PRODUTO,"
               "       SUM(CASE WHEN I.EXPEDIDO = 1 THEN %1"
               "                WHEN I.TIPO_UNIDADE_MEDIDA = 'U' THEN I.QUANTIDADE * COALESCE(%2, 0)"
               "                ELSE I.QUANTIDADE END) AS PESO_ITEM_ULTIMA,"
               "       SUM(CASE WHEN I.EXPEDIDO = 1 THEN %3"
               "                WHEN I.TIPO_UNIDADE_MEDIDA = 'U' THEN COALESCE(I.QUANTIDADE, 1)"
               "                WHEN %4 >= 1 THEN %4 ELSE 1 END) AS QUANTIDADE_ITEM_ULTIMA"
               "  FROM (SELECT P.SEQUENCIAL_PEDIDO FROM VELNO_VEN.PEDIDO P"
               "         WHERE P.CODIGO_CLIENTE = CAST(:CODIGO_CLIENTE AS numeric)"
               "           AND P.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric) AND P.SITUACAO = 'F'"
               "         ORDER BY COALESCE(P.DATA_FATURAMENTO, P.DATA_EMISSAO) DESC, P.SEQUENCIAL_PEDIDO DESC"
               "         FETCH FIRST 1 ROWS ONLY) U"
               "  JOIN VELNO_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = U.SEQUENCIAL_PEDIDO"
               "  JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"
               " GROUP BY I.SEQUENCIAL_PRODUTO")
        .arg(fragments::weighedQuantity(QStringLiteral("I")), pesoUnidade, fragments::shippedQuantity(QStringLiteral("I")),
             unidadesDoPeso);
}

// Cuts of the agent's orders of the customer in the company not yet made up
// for nor discarded, per product: units and kilograms of the cut, the items' notes.
QString cortesPendentes()
{
    // Only items whose cut minus the amount made up is above 0 count. Weight items turn kilograms
    // into units by adding 0.499 before rounding: 7 kg at 2 kg per unit gives 3.5 + 0.499, which
    // rounds to 4, while 6 kg gives 3.499, which rounds to 3. Unit items turn units into kilograms
    // at the average weight, to 3 places. Notes are joined with commas in item order.
    return QStringLiteral(
        "SELECT I.SEQUENCIAL_PRODUTO,"
        "       SUM(CASE WHEN I.TIPO_UNIDADE_MEDIDA = 'U' THEN I.QUANTIDADE_CORTE"
        "                ELSE ROUND(I.QUANTIDADE_CORTE / NULLIF(I.PESO_MEDIO_ESTOQUE, 0) + 0.499) END) AS QTDE_CORTE_CAIXA,"
        "       SUM(CASE WHEN I.TIPO_UNIDADE_MEDIDA = 'U' THEN ROUND(I.QUANTIDADE_CORTE * I.PESO_MEDIO_ESTOQUE, 3)"
        "                ELSE I.QUANTIDADE_CORTE END) AS QTDE_CORTE_PESO,"
        "       STRING_AGG(I.OBSERVACAO_ITEM, ',' ORDER BY I.SEQUENCIAL_ITEM_PEDIDO) AS OBSERVACAO_ITEM"
        "  FROM VELNO_VEN.PEDIDO P"
        "  JOIN VELNO_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
        " WHERE P.CODIGO_REPRESENTANTE = CAST(:CODIGO_REPRESENTANTE AS numeric)"
        "   AND P.CODIGO_CLIENTE = CAST(:CODIGO_CLIENTE AS numeric)"
        "   AND P.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric)"
        "   AND COALESCE(I.QUANTIDADE_CORTE, 0) - COALESCE(I.QUANTIDADE_RESGATADA, 0) > 0"
        "   AND I.DATA_DESCARTE IS NULL AND I.USUARIO_DESCARTE IS NULL"
        " GROUP BY I.SEQUENCIAL_PRODUTO");
}

// Stock for production up to 90 days ahead, per product.
QString estoque()
{
    // The integrated stock rows are summed per product. The date goes up to the dialect's today
    // plus 90 days, and the campaign is the same bound ID_CAMPANHA_FIFO the list uses, with null
    // read as 0.
    return QStringLiteral("SELECT E.SEQUENCIAL_PRODUTO, SUM(E.QUANTIDADE) AS QUANTIDADE, SUM(E.PESO) AS PESO"
                          "  FROM PKG_ESTOQUE_INTEGRADO.PPL_ESTOQUE_INTEGRADO(CAST(:CODIGO_EMPRESA AS numeric),"
                          "         CAST(%1 AS date) + 90, 2, 0, 0, %2) E"
                          " GROUP BY E.SEQUENCIAL_PRODUTO")
        .arg(db::Dialect::sysdate(), numero("ID_CAMPANHA_FIFO"));
}

// Materials whose latest block row is a block (never null: the column is
// required), read once into a hashed list.
QString materiaisBloqueados()
{
    // ROW_NUMBER ranks each material's history by date, with ties going to the higher id. Only
    // materials whose top row has TIPO 'B' come out.
    return QStringLiteral(
        "SELECT B.CODIGO_MATERIAL FROM ("
        "  SELECT H.CODIGO_MATERIAL, H.TIPO,"
        "         ROW_NUMBER() OVER (PARTITION BY H.CODIGO_MATERIAL"
        "                            ORDER BY H.DATA DESC, H.ID_HISTORICO_BLOQUEIO_MATERIAL DESC) AS N"
        "    FROM VELNO_MAT.HISTORICO_BLOQUEIO_MATERIAL H) B"
        " WHERE B.N = 1 AND B.TIPO = 'B'");
}

} // namespace

StatementDef qConsultaPrecos()
{
    // The agreement adds its percentage to a row when its flag says so: the
    // campaign flag on a campaign row, the other on the rest.
    const QString acrescer = numero("CONDICAO_DESCONTO_ACRESCER");
    // Example: a plain row with CONDICAO_DESCONTO_ACRESCER = 1 and CONDICAO_DESCONTO_VALOR = 10
    // turns a net 20 into TRUNC(20 + 20 × 10 / 100, 4) = 22.0000. A row whose flag is not 1 keeps
    // its net price.
    const QString acresce = QStringLiteral("CASE WHEN X.ID_CAMPANHA_FIFO IS NULL THEN %1 ELSE %2 END = 1")
                                .arg(acrescer, numero("COND_DESCONTO_ACRESCER_FIFO"));
    // The first arg call fills %1 to %9. The second call fills %10 (last purchase) and %11
    // (pending cuts), the lowest placeholders left in the text.
    const QString liquido = QStringLiteral("X.PRECO_LIQUIDO");
    // PRECO_PROMOCIONAL is the campaign's promotion price on campaign rows. On the rest it is 0
    // when the agreement flag is 1, else the representative's promotion price. Rows survive only
    // for lines of the bound representative and for materials not blocked, with a null material
    // compared as -1. All rows vanish when the company has no PARAMETRO_CALLCENTER row.
    // QUANTIDADE, the values and DESCRICAO_QTDE_PEDIDO start zeroed or blank.
    const QString sql =
        QStringLiteral(
            "SELECT CAST(X.CODIGO_EMPRESA AS numeric(4)) AS CODIGO_EMPRESA,"
            "       CAST(X.SEQUENCIAL_TABELA_PRECO AS numeric(10)) AS SEQUENCIAL_TABELA_PRECO,"
            "       CAST(X.NUMERO_TABELA AS numeric(10)) AS NUMERO_TABELA,"
            "       CAST(X.DESCRICAO_TABELA_PRECO AS varchar(60)) AS NOME_TABELA,"
            "       CAST(X.SEQUENCIAL_PRODUTO AS numeric(10)) AS SEQUENCIAL_PRODUTO,"
            "       CAST(X.SEQUENCIAL_LINHA AS numeric(10)) AS SEQUENCIAL_LINHA,"
            "       CAST(X.CODIGO_MATERIAL AS numeric(10)) AS CODIGO_MATERIAL,"
            "       CAST(X.CODIGO_LINHA AS varchar(10)) AS CODIGO_LINHA,"
            "       CAST(X.DESCRICAO_LINHA AS varchar(60)) AS LINHA,"
            "       CAST(X.TIPO_PRECO AS char(2)) AS TIPO_PRECO,"
            "       CAST(X.CODIGO_UNIDADE_MEDIDA AS varchar(5)) AS CODIGO_UNIDADE_MEDIDA,"
            "       CAST(X.FORMA_EXPEDICAO_PADRAO AS varchar(2)) AS FORMA_EXPEDICAO_PADRAO,"
            "       CAST(X.VARIACAO_UNIDADE_VENDIDA AS numeric(1)) AS VARIACAO_UNIDADE_VENDIDA,"
            "       CAST(X.ID_CAMPANHA_FIFO AS numeric(10)) AS ID_CAMPANHA_FIFO,"
            "       CAST(VELNO.SO_NUMERO(X.CODIGO_PRODUTO) AS numeric(20)) AS CODIGO_PRODUTO,"
            "       CAST(X.NOME_PRODUTO AS varchar(120)) AS DESCRICAO,"
            "       CAST(CASE WHEN X.TIPO_UNIDADE_EXPEDICAO = 'U' THEN 'UN' ELSE 'KG' END AS varchar(2))"
            "            AS UNIDADE_MEDIDA_PEDIDO,"
            "       X.SEQUENCIAL_CONDICAO, X.CODICAO_PAGAMENTO,"
            "       CAST(CASE WHEN %1 THEN TRUNC(%2 + %2 * %3 / 100, 4) ELSE %2 END AS numeric(15,4)) AS PRECO,"
            "       CAST(CASE WHEN X.ID_CAMPANHA_FIFO IS NOT NULL THEN X.PRECO_PROMOCAO"
            "                 WHEN %4 = 1 THEN 0 ELSE PR.PRECO_PROMOCIONAL END AS numeric(15,4)) AS PRECO_PROMOCIONAL,"
            "       CAST(PR.DATA_FINAL AS timestamp(0)) AS VALIDADE_PROMOCAO,"
            "       CAST(CASE WHEN PR.SEQUENCIAL_PRODUTO IS NULL THEN 0 ELSE 1 END AS numeric(1)) AS PROMOCOES,"
            "       CAST(PV.ALMOXARIFADO_PADRAO AS numeric(10)) AS ALMOXARIFADO_PADRAO,"
            "       CAST(X.PERMITE_CARREGAR_PRODUCAO_DIA AS numeric(1)) AS PRODUCAO_DIA,"
            "       CAST(COALESCE(EST.QUANTIDADE, 0) AS numeric(15,3)) AS QTDE_DISPONIVEL_PRODUCAO,"
            "       CAST(COALESCE(EST.PESO, 0) AS numeric(15,3)) AS PESO_DISPONIVEL_PRODUCAO,"
            "       CAST(0 AS numeric(15,3)) AS QUANTIDADE,"
            "       CAST(0 AS numeric(15,4)) AS VALOR_UNITARIO,"
            "       CAST(0 AS numeric(15,2)) AS VALOR_TOTAL,"
            "       CAST('          ' AS varchar(10)) AS DESCRICAO_QTDE_PEDIDO,"
            "       CAST(UC.QUANTIDADE_ITEM_ULTIMA AS numeric(15,3)) AS QUANTIDADE_ITEM_ULTIMA,"
            "       CAST(UC.PESO_ITEM_ULTIMA AS numeric(15,3)) AS PESO_ITEM_ULTIMA,"
            "       CAST(CO.QTDE_CORTE_CAIXA AS numeric(15,3)) AS QTDE_CORTE_CAIXA,"
            "       CAST(CO.QTDE_CORTE_PESO AS numeric(15,3)) AS QTDE_CORTE_PESO,"
            "       CAST(CASE WHEN CO.SEQUENCIAL_PRODUTO IS NULL THEN 0 ELSE 1 END AS numeric(1)) AS CORTES,"
            "       CAST(CO.OBSERVACAO_ITEM AS varchar(4000)) AS OBSERVACAO_ITEM,"
            "       %5"
            "  FROM (%6) X"
            "  LEFT JOIN VELNO_VEN.PARAMETROS PV ON PV.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric)"
            "  LEFT JOIN PKG_PROMOCAO.PPL_PROMOCAO_REPRESENTANTE(CAST(:CODIGO_REPRESENTANTE AS numeric), %8) PR"
            "    ON PR.SEQUENCIAL_TABELA_PRECO = X.SEQUENCIAL_TABELA_PRECO"
            "   AND PR.SEQUENCIAL_PRODUTO = X.SEQUENCIAL_PRODUTO"
            "  LEFT JOIN (%9) EST ON EST.SEQUENCIAL_PRODUTO = X.SEQUENCIAL_PRODUTO"
            "  LEFT JOIN (%10) UC ON UC.SEQUENCIAL_PRODUTO = X.SEQUENCIAL_PRODUTO"
            "  LEFT JOIN (%11) CO ON CO.SEQUENCIAL_PRODUTO = X.SEQUENCIAL_PRODUTO"
            " WHERE X.SEQUENCIAL_LINHA IN (SELECT LR.SEQUENCIAL_LINHA FROM VELNO_VEN.LINHA_REPRESENTANTE LR"
            "                               WHERE LR.CODIGO_REPRESENTANTE = CAST(:CODIGO_REPRESENTANTE AS numeric))"
            "   AND COALESCE(X.CODIGO_MATERIAL, -1) NOT IN (%7)"
            "   AND EXISTS (SELECT 1 FROM VELNO_CRM.PARAMETRO_CALLCENTER PC"
            "                WHERE PC.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric))"
            " ORDER BY SEQUENCIAL_TABELA_PRECO, CODIGO_PRODUTO, DESCRICAO")
            .arg(acresce, liquido, numero("CONDICAO_DESCONTO_VALOR"), acrescer, colunasFaixas(), linhasDaTabela(),
                 materiaisBloqueados(), db::Dialect::sysdate(), estoque())
            .arg(ultimaCompra(), cortesPendentes());

    // The fourth member holds display formats per column: four decimals for prices, three for
    // weights, two for the total, and whole units for the last purchase. The third member is left
    // empty.
    return {QStringLiteral("Q_ConsultaPrecos"),
            sql,
            {},
            {{QStringLiteral("PRECO"), QStringLiteral("#,##0.0000")},
             {QStringLiteral("PRECO_PROMOCIONAL"), QStringLiteral("#,##0.0000")},
             {QStringLiteral("VALOR_UNITARIO"), QStringLiteral("#,##0.0000")},
             {QStringLiteral("PESO_DISPONIVEL_PRODUCAO"), QStringLiteral("#,###,###,##0.000")},
             {QStringLiteral("PESO_ITEM_ULTIMA"), QStringLiteral("#,###,###,##0.000")},
             {QStringLiteral("VALOR_TOTAL"), QStringLiteral("#,##0.00")},
             {QStringLiteral("PRECO_FAIXA1"), QStringLiteral(",0.0000")},
             {QStringLiteral("PRECO_FAIXA2"), QStringLiteral(",0.0000")},
             {QStringLiteral("PRECO_FAIXA3"), QStringLiteral(",0.0000")},
             {QStringLiteral("PRECO_FAIXA4"), QStringLiteral(",0.0000")},
             {QStringLiteral("PRECO_FAIXA5"), QStringLiteral(",0.0000")},
             {QStringLiteral("PRECO_FAIXA6"), QStringLiteral(",0.0000")},
             {QStringLiteral("QUANTIDADE_ITEM_ULTIMA"), QStringLiteral("#,###,###,##0")}}};
}

StatementDef qItensComprados()
{
    // Each product appears once, ascending, across all invoiced ('F') orders of the customer in
    // the company, whatever their date.
    return {QStringLiteral("Q_ItensComprados"),
            QStringLiteral("SELECT DISTINCT I.SEQUENCIAL_PRODUTO"
                           "  FROM VELNO_VEN.PEDIDO P"
                           "  JOIN VELNO_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
                           " WHERE P.CODIGO_CLIENTE = CAST(:CODIGO_CLIENTE AS numeric)"
                           "   AND P.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric)"
                           "   AND P.SITUACAO = 'F'"
                           " ORDER BY I.SEQUENCIAL_PRODUTO")};
}

QList<StatementDef> productListStatements()
{
    return {qConsultaPrecos(), qItensComprados()};
}

void preencheProdutosDaLista(db::Connection& conn, const QList<double>& ids)
{
    // The ids travel as one array parameter ("{1,2,3}"), so the list costs one
    // statement whatever its size.
    QStringList texto;
    texto.reserve(ids.size());
    // Each id must be a finite whole number under 1e11 in magnitude. For example, 12.5, NaN or
    // 1e11 throw before any statement runs, leaving the stored ids untouched.
    for (double id : ids) {
        // CLAUSULA_IN.NUMERO holds 11 whole digits.
        if (!std::isfinite(id) || id != std::trunc(id) || std::fabs(id) >= 1e11)
            throw db::DbError(QStringLiteral("Código de produto inválido para a lista de produtos: %1").arg(id));
        // The 'f' format with 0 decimals writes the whole digits with no exponent, e.g. 123456789
        // rather than 1.23457e+08.
        texto << QString::number(id, 'f', 0);
    }
    // The DELETE inside the WITH and the INSERT run as one statement, replacing the key's rows,
    // and DISTINCT drops repeated ids. An empty list sends '{}', which only clears the key.
    db::Query q(conn, QStringLiteral("WITH APAGADOS AS (DELETE FROM VELNO.CLAUSULA_IN WHERE CHAVE = CAST(:CHAVE AS integer))"
                                     " INSERT INTO VELNO.CLAUSULA_IN (CHAVE, NUMERO)"
                                     " SELECT DISTINCT CAST(:CHAVE AS integer), L.ID"
                                     "   FROM UNNEST(CAST(:IDS AS numeric[])) AS L(ID)"));
    q.setParam(QStringLiteral("CHAVE"), kChaveProdutosLista);
    q.setParam(QStringLiteral("IDS"), QStringLiteral("{%1}").arg(texto.join(u',')));
    q.exec();
}

QList<double> produtosDaLista(const db::ClientDataSet& lista)
{
    QList<double> ids;
    // An inactive dataset gives an empty list rather than an error.
    if (!lista.isActive())
        return ids;
    const int col = lista.fieldIndex(u"SEQUENCIAL_PRODUTO");
    if (col < 0)
        throw db::DbError(QStringLiteral("A lista de produtos não tem o campo SEQUENCIAL_PRODUTO."));
    // Every row the list holds, whatever filter or search the grid shows it
    // through, in the order the rows came in.
    const int n = lista.storage().rowCount();
    ids.reserve(n);
    // Row ids run over the storage, not the grid's visible rows. Rows whose bookmark is not valid,
    // and rows with a null product id, are skipped.
    for (db::RowId id = 0; id < n; ++id) {
        if (!lista.bookmarkValid(id) || lista.storage().isNull(id, col))
            continue;
        const QVariant v = lista.rowValue(id, col);
        ids << (v.metaType() == QMetaType::fromType<db::Decimal>() ? v.value<db::Decimal>().toDouble() : v.toDouble());
    }
    return ids;
}

} // namespace sales::lista
