/*
 * Builds the name, SQL text and display formats of the statements opened for the customer during a
 * call. They cover the customer record, occurrences, block history, returns, recent purchases,
 * finance and credit summaries, receivables, the chain's stores and the sales graphs. Shared SQL
 * fragments in the anonymous namespaces are pasted into each statement with QString::arg.
 * qClausulaInCredito and qClausulaInGraficos fill VELNO.CLAUSULA_IN scratch keys that
 * qDadosCredito and the three graph statements read. Those readers see whatever the keys hold, so
 * the fills have to run first. customerStatements builds every statement and attaches formats
 * found by client dataset name; the other two public functions search that list.
 */
#include "sales/SessionCustomerStatements.h"

#include "sales/DMChain.h"
#include "db/Dialect.h"
#include "sales/SqlFragments.h"

#include <QHash>

namespace sales::session {
namespace {

// Billing address of the customer under alias C. qCliente and purchaseRows show it as COBRANCA.
QString billingAddress(const QString& alias) { return fragments::composedAddress(alias, fragments::Address::Billing); }
// Main address under the given alias, shown by purchaseRows as LOCAL_ENTREGA.
QString mainAddress(const QString& alias) { return fragments::composedAddress(alias, fragments::Address::Main); }

// The weight unit of product alias PR, as SQL text built once. It is the kilogram test of
// invoicedQuantity and the UNIDADE_PESO column of purchaseRows.
const QString kWeightUnit = fragments::weightUnit(QStringLiteral("PR"));

// Quantity invoiced for an order item I of product PR (net weight per unit).
// The purchase lists compare the weight unit as stored, as their display
// columns (PESO_EXIBICAO) do; the order's totals upper-case it (DMStatements).
QString invoicedQuantity()
{
    // Passes the item alias I, the kilogram condition and the net weight column. The condition
    // compares the unit with 'KG' exactly as stored, with no upper-casing.
    return fragments::invoicedQuantity(QStringLiteral("I"), kWeightUnit + QStringLiteral(" = 'KG'"),
                                       QStringLiteral("PR.PESO_LIQUIDO"));
}

// Weight of an item for the graphs: kilograms as invoiced, units through the
// product's net weight. The graphs read the sales unit alone, not the weight
// unit, both to tell a kilogram item and to convert.
QString graphWeight()
{
    // A weight item (TIPO_UNIDADE_MEDIDA other than 'U') or a product sold in KG keeps the
    // invoiced quantity. Any other item is multiplied by the net weight. Example: a unit item
    // invoiced as 10 with PESO_LIQUIDO 0.5 weighs 5 in the graphs.
    return QStringLiteral("CASE WHEN I.TIPO_UNIDADE_MEDIDA <> 'U' OR PR.CODIGO_UNIDADE_MEDIDA = 'KG' THEN %1"
                          " ELSE (%1) * PR.PESO_LIQUIDO END")
        .arg(fragments::invoicedQuantity(QStringLiteral("I"), QStringLiteral("PR.CODIGO_UNIDADE_MEDIDA = 'KG'"),
                                         QStringLiteral("PR.PESO_LIQUIDO")));
}

// Customers of the graphs and of the credit summary's chain, under the
// instance's own scratch key (bound by the data module).
const QString kChainCustomers =
    QStringLiteral("(SELECT CI.NUMERO FROM VELNO.CLAUSULA_IN CI WHERE CI.CHAVE = :%1)").arg(QLatin1String(kChaveClientesRede));
// Only SQL text is kept here, so the database evaluates today and sysdate at each execution, not
// when the program starts. kToday anchors the day ranges, and kNow is their upper bound.
const QString kToday = db::Dialect::today();
const QString kNow = db::Dialect::sysdate();

// The date of the customer's latest block.
QString lastBlock(const QString& customer)
{
    // Returns null when the customer has never been blocked. qFinanceiro formats the result as
    // text; qFinanceiroRede returns it as is.
    return QStringLiteral("(SELECT MAX(HB.DATA) FROM VELNO_FIN.HISTORICO_BLOQUEIO_CLIENTE HB"
                          " WHERE HB.CODIGO_CLIENTE = %1 AND HB.TIPO = 'B')")
        .arg(customer);
}

// Head office's order limit: the customer whose CGC is the store's CGC_MATRIZ.
QString headOfficeOrderLimit(const QString& c)
{
    // When several customers carry that CGC, the lowest CODIGO_CLIENTE wins. The result is null
    // when the store has no CGC_MATRIZ or no customer matches, so LIMITE_PEDIDO is null then.
    return QStringLiteral("(SELECT M.LIMITE_PEDIDO FROM VELNO_FIN.CLIENTE M WHERE M.CGC = %1.CGC_MATRIZ"
                          " ORDER BY M.CODIGO_CLIENTE FETCH FIRST 1 ROWS ONLY)")
        .arg(c);
}

// Orders with their items and every per-order figure the purchase lists show;
// `orderFilter` narrows the orders and `orderCut` keeps some of them by their
// ORDEM_PEDIDO (1 = latest delivery) before the items join.
QString purchaseRows(const QString& orderFilter, const QString& orderCut)
{
    // Built once and pasted twice through %1: as QUANTIDADE_FATURADA and inside VALOR_TOTAL.
    const QString q = invoicedQuantity();
    // O0 ranks the customer's orders by delivery date (emission when there is no delivery), newest
    // = 1, with ties going to the higher order number. Because the ranking runs after the %5
    // filter, an order filtered alone ranks 1. The %6 cut applies to O0 before the items join, so
    // a cut of 3 keeps three whole orders, not three item rows. The inner joins give one row per
    // item. T then sums VALOR_TOTAL per order into VALOR_TOTAL_PEDIDO. TELEMARKETING and EXPEDIDO
    // are 1 when any occurrence or item lot exists. PEDIDO_MINIMO is 0 when the agent has none for
    // that charge type.
    return QStringLiteral(
               "SELECT T.*,"
               "       SUM(T.VALOR_TOTAL) OVER (PARTITION BY T.SEQUENCIAL_PEDIDO) AS VALOR_TOTAL_PEDIDO"
               "  FROM (SELECT O.*, I.SEQUENCIAL_ITEM_PEDIDO, PR.CODIGO_PRODUTO, PR.DESCRICAO AS DESCRICAO_PRODUTO, I.QUANTIDADE,"
               "               I.QUANTIDADE_ORIGINAL, PR.CODIGO_UNIDADE_MEDIDA, PR.CODIGO_UNIDADE_PESO,"
               "               PR.QUANTIDADE_EMBALAGEM, PR.PESO_LIQUIDO, I.VALOR_UNITARIO,"
               "               %1 AS QUANTIDADE_FATURADA,"
               "               CASE WHEN I.TIPO_UNIDADE_MEDIDA = 'U' THEN 'Unidade' ELSE 'Peso' END AS TIPO_UNIDADE_MEDIDA,"
               "               (%1) * I.VALOR_UNITARIO AS VALOR_TOTAL,"
               "               I.QUANTIDADE_CORTE, I.PESO_MEDIO_ESTOQUE, %2 AS UNIDADE_PESO"
               "          FROM (SELECT * FROM ("
               "                SELECT P.CODIGO_EMPRESA, P.SEQUENCIAL_PEDIDO, P.SEQUENCIAL_PEDIDO AS \"Pedido\","
               "                       ROW_NUMBER() OVER (ORDER BY COALESCE(P.DATA_ENTREGA, P.DATA_EMISSAO) DESC,"
               "                                                   P.SEQUENCIAL_PEDIDO DESC) AS ORDEM_PEDIDO,"
               "                       P.SEQUENCIAL_ROMANEIO, P.DATA_EMISSAO,"
               "                       COALESCE(P.DATA_ENTREGA, P.DATA_EMISSAO) AS DATA_ENTREGA,"
               "                       COALESCE(F.USERNAME, R.NOME_FANTASIA) AS \"Agente\", 0 AS \"Valor\","
               "                       CASE WHEN EXISTS (SELECT 1 FROM VELNO_CRM.HISTORICO_OCORRENCIA H"
               "                                          WHERE H.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)"
               "                            THEN 1 ELSE 0 END AS TELEMARKETING,"
               "                       P.CODIGO_REPRESENTANTE, P.CODIGO_CLIENTE, P.SEQUENCIAL_LOCAL_ENTREGA,"
               "                       P.SEQUENCIAL_CATEGORIA_PEDIDO, P.SEQUENCIAL_TABELA_PRECO, P.ID_ESPECIE_COBRANCA,"
               "                       P.ID_SECAO_COMERCIAL, P.SEQUENCIAL_CONDICAO_PAGAMENTO, P.DESCONTO_PROMOCIONAL,"
               "                       P.DESCONTO_ESPECIAL, P.DESCONTO_DUPLICATA, P.OBSERVACAO_NOTA, P.OBSERVACAO,"
               "                       P.OBSERVACAO_CORPO_NOTA, P.SEQUENCIAL_REGIAO_VENDA, P.SITUACAO,"
               "                       %3 AS COBRANCA, %4 AS LOCAL_ENTREGA,"
               "                       CP.DESCRICAO AS DESCRICAO_CATEGORIA, CD.DESCRICAO AS CONDICAO_PAGAMENTO,"
               "                       (SELECT COUNT(*) FROM VELNO_VEN.ITEM_PEDIDO I2"
               "                         WHERE I2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) AS QUANTIA_ITENS,"
               "                       COALESCE((SELECT ECR.PEDIDO_MINIMO FROM VELNO_FIN.ESPECIE_COBRANCA_REPRES ECR"
               "                                  WHERE ECR.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE"
               "                                    AND ECR.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA), 0) AS PEDIDO_MINIMO,"
               "                       CASE WHEN EXISTS (SELECT 1 FROM VELNO_VEN.ITEM_PEDIDO I3"
               "                                           JOIN VELNO_VEN.ITEM_PEDIDO_LOTE L"
               "                                             ON L.SEQUENCIAL_ITEM_PEDIDO = I3.SEQUENCIAL_ITEM_PEDIDO"
               "                                          WHERE I3.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)"
               "                            THEN 1 ELSE 0 END AS EXPEDIDO,"
               "                       RO.NUMERO_LACRE"
               "                  FROM VELNO_VEN.PEDIDO P"
               "                  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"
               "                  JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE"
               "                  LEFT JOIN VELNO_VEN.ROMANEIO RO ON RO.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO"
               "                  LEFT JOIN VELNO_RH.FUNCIONARIO F ON F.ID_ENTIDADE = R.ID_ENTIDADE"
               "                  LEFT JOIN VELNO_VEN.CATEGORIA_PEDIDO CP"
               "                    ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO"
               "                  LEFT JOIN VELNO_VEN.CONDICAO_PAGAMENTO CD"
               "                    ON CD.SEQUENCIAL_CONDICAO_PAGAMENTO = P.SEQUENCIAL_CONDICAO_PAGAMENTO"
               "                 WHERE P.CODIGO_CLIENTE = :CODIGO_CLIENTE %5"
               "                ) O0 WHERE %6) O"
               "          JOIN VELNO_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = O.SEQUENCIAL_PEDIDO"
               "          JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO) T")
        .arg(q, kWeightUnit, billingAddress(QStringLiteral("C")), mainAddress(QStringLiteral("C")), orderFilter,
             orderCut);
}

// Net weight over the package size, for products weighed in boxes (columns
// of purchaseRows).
const QString kPesoPecaCaixa = QStringLiteral("X.PESO_LIQUIDO / NULLIF(X.QUANTIDADE_EMBALAGEM, 0)");

// Weight and quantity shown for a purchased item (columns of purchaseRows).
// Unlike the graphs' weight, these read the weight unit and treat boxes
// ('CX', compared upper-cased) through the package size.
const QString kPesoExibicao =
    QStringLiteral("CASE WHEN X.TIPO_UNIDADE_MEDIDA = 'Peso' OR X.UNIDADE_PESO = 'KG' THEN X.QUANTIDADE_FATURADA"
                   " ELSE ROUND(X.QUANTIDADE_FATURADA * CASE WHEN UPPER(X.UNIDADE_PESO) = 'CX' THEN %1"
                   "                                         ELSE X.PESO_LIQUIDO END, 3) END")
        .arg(kPesoPecaCaixa);
// Weight items show a count only when the weight unit is a box. The count is the invoiced kilos
// over the piece weight, with +0.499 so almost any fraction rounds up. Example: 10 kg at 2.4 kg a
// piece is 4.167 + 0.499 = 4.666, which rounds to 5. Other weight items get null, because the
// inner CASE has no ELSE. Unit items sold by KG are divided by the net weight the same way, and
// the rest show the invoiced quantity. NULLIF turns a zero divisor into a null instead of an
// error.
const QString kQuantidadeExibicao =
    QStringLiteral("CASE WHEN X.TIPO_UNIDADE_MEDIDA = 'Peso' THEN"
                   "       CASE WHEN UPPER(X.UNIDADE_PESO) = 'CX'"
                   "            THEN ROUND(X.QUANTIDADE_FATURADA / NULLIF(%1, 0) + 0.499) END"
                   "     WHEN X.UNIDADE_PESO = 'KG' THEN ROUND(X.QUANTIDADE_FATURADA / NULLIF(X.PESO_LIQUIDO, 0) + 0.499)"
                   "     ELSE X.QUANTIDADE_FATURADA END")
        .arg(kPesoPecaCaixa);

} // namespace

// One row for the customer. :CODIGO_EMPRESA is used only by the name function. SUBSTR cuts
// LOCAL_ENTREGA to 200 characters and NOME_CLIENTE to 60, and a null IGNORAR_LIMITE_CREDITO_MATRIZ
// reads as 0.
StatementDef qCliente()
{
    return {QStringLiteral("Q_Cliente"),
            QStringLiteral("SELECT E.CPF_CNPJ, E.NOME, E.FANTASIA, E.RG_INSCRICAO, E.INSCRICAO_MUNICIPAL, E.CEP,"
                           "       E.ENDERECO, E.NUMERO, E.BAIRRO, E.CIDADE, E.UF, E.FONE, E.FAX, E.CELULAR,"
                           "       E.E_MAIL, E.CONTATO, E.TIPO_ENTIDADE, C.CODIGO_CLIENTE, C.SEQUENCIAL_REGIAO_VENDA,"
                           "       %1 AS COBRANCA,"
                           "       SUBSTR(PKG_CLIENTE.RETORNA_LOCAL_ENTREGA(C.CODIGO_CLIENTE, NULL), 1, 200)"
                           "         AS LOCAL_ENTREGA,"
                           "       C.CGC_MATRIZ,"
                           "       SUBSTR(PKG_CLIENTE.RETORNA_NOME_CLIENTE(C.CODIGO_CLIENTE, :CODIGO_EMPRESA), 1, 60)"
                           "         AS NOME_CLIENTE,"
                           "       COALESCE(C.IGNORAR_LIMITE_CREDITO_MATRIZ, 0) AS IGNORAR_LIMITE_CREDITO_MATRIZ"
                           "  FROM VELNO_VEN.ENTIDADE E"
                           "  JOIN VELNO_FIN.CLIENTE C ON C.ID_ENTIDADE = E.ID_ENTIDADE"
                           " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE")
                .arg(billingAddress(QStringLiteral("C")))};
}

// The date is the attendance's end, or its start while it is still open. Rows are newest first,
// with ties broken by the higher occurrence id. AGENTE is null when no agent matches, because of
// the left join.
StatementDef qOcorrencias()
{
    return {QStringLiteral("Q_Ocorrencias"),
            QStringLiteral("SELECT COALESCE(A.FINAL_ATENDIMENTO, A.INICIO_ATENDIMENTO) AS DATA,"
                           "       T.DESCRICAO AS DESCRICAO_OCORRENCIA, H.OBSERVACAO, A.NOME_CONTATO, A.TELEFONE,"
                           "       RP.NOME_FANTASIA AS AGENTE"
                           "  FROM VELNO_CRM.HISTORICO_OCORRENCIA H"
                           "  JOIN VELNO_CRM.TIPO_OCORRENCIA T ON T.ID_TIPO_OCORRENCIA = H.ID_TIPO_OCORRENCIA"
                           "  JOIN VELNO_CRM.ATENDIMENTO_CALLCENTER A"
                           "    ON A.ID_ATENDIMENTO_CALLCENTER = H.ID_ATENDIMENTO_CALLCENTER"
                           "  LEFT JOIN VELNO_FIN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = A.ID_AGENTE_VENDAS"
                           " WHERE A.CODIGO_CLIENTE = :codigo_cliente"
                           " ORDER BY 1 DESC, H.ID_HISTORICO_OCORRENCIA DESC")};
}

// Only 'B' reads as 'Bloqueado'; any other TIPO code reads as 'Desbloqueado'. SITUACAO_ANTERIOR is
// "code - description", or null when the row has no previous situation.
StatementDef qBloqueio()
{
    return {QStringLiteral("Q_Bloqueio"),
            QStringLiteral("SELECT H.ID_HISTORICO_BLOQUEIO, H.DATA, H.MOTIVO,"
                           "       CASE WHEN H.TIPO = 'B' THEN 'Bloqueado' ELSE 'Desbloqueado' END AS TIPO,"
                           "       H.USUARIO, S.CODIGO_SITUACAO || ' - ' || S.DESCRICAO AS SITUACAO_ANTERIOR"
                           "  FROM VELNO_FIN.HISTORICO_BLOQUEIO_CLIENTE H"
                           "  LEFT JOIN VELNO_FIN.SITUACAO_CLIENTE S"
                           "    ON S.SEQUENCIAL_SITUACAO_CLIENTE = H.SEQUENCIAL_SITUACAO_ANTERIOR"
                           " WHERE H.CODIGO_CLIENTE = :CODIGO_CLIENTE"
                           " ORDER BY H.DATA DESC, H.ID_HISTORICO_BLOQUEIO DESC")};
}

// The first half finds the invoice through the return's order. The second covers returns with no
// order, through the invoice the return itself names. Each half sums the item weights per return
// and invoice. The result is sorted by date, newest first, then by return id, then by exit date,
// newest first, then by invoice number.
StatementDef qBO()
{
    return {QStringLiteral("Q_BO"),
            QStringLiteral(
                "SELECT BO.DATA, BO.ID_BOLETIM_OCORRENCIA_DEV, M.DESCRICAO AS DESCRICAO_MOTIVO,"
                "       NS.NUMERO_NOTA AS NOTA_SAIDA, NS.DATA_SAIDA, SUM(BI.PESO) AS PESO"
                "  FROM VELNO_VEN.BOLETIM_OCORRENCIA_DEV BO"
                "  JOIN VELNO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI"
                "    ON BI.ID_BOLETIM_OCORRENCIA_DEV = BO.ID_BOLETIM_OCORRENCIA_DEV"
                "  JOIN VELNO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = BO.SEQUENCIAL_PEDIDO"
                "  LEFT JOIN VELNO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
                "  LEFT JOIN VELNO_VEN.MOTIVO_DEVOLUCAO_VENDA M"
                "    ON M.ID_MOTIVO_DEVOLUCAO_VENDA = BO.ID_MOTIVO_DEVOLUCAO_VENDA"
                " WHERE BO.CODIGO_CLIENTE = :codigo_cliente"
                " GROUP BY BO.DATA, BO.ID_BOLETIM_OCORRENCIA_DEV, M.DESCRICAO, NS.NUMERO_NOTA, NS.DATA_SAIDA"
                " UNION ALL "
                "SELECT BO.DATA, BO.ID_BOLETIM_OCORRENCIA_DEV, M.DESCRICAO,"
                "       NS.NUMERO_NOTA, NS.DATA_SAIDA, SUM(BI.PESO)"
                "  FROM VELNO_VEN.BOLETIM_OCORRENCIA_DEV BO"
                "  JOIN VELNO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI"
                "    ON BI.ID_BOLETIM_OCORRENCIA_DEV = BO.ID_BOLETIM_OCORRENCIA_DEV"
                "  LEFT JOIN VELNO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = BO.SEQUENCIAL_NOTA_SAIDA"
                "  LEFT JOIN VELNO_VEN.MOTIVO_DEVOLUCAO_VENDA M"
                "    ON M.ID_MOTIVO_DEVOLUCAO_VENDA = BO.ID_MOTIVO_DEVOLUCAO_VENDA"
                " WHERE BO.CODIGO_CLIENTE = :codigo_cliente AND BO.SEQUENCIAL_PEDIDO IS NULL"
                " GROUP BY BO.DATA, BO.ID_BOLETIM_OCORRENCIA_DEV, M.DESCRICAO, NS.NUMERO_NOTA, NS.DATA_SAIDA"
                " ORDER BY 1 DESC, 2, 5 DESC, 4")};
}

// :SEQUENCIAL_PEDIDO null or 0 means every order of the customer; otherwise only that order. :QTD
// null or 0 keeps every order; otherwise it keeps ORDEM_PEDIDO 1..QTD, e.g. QTD = 3 gives the
// three latest deliveries with all their items.
StatementDef qUltimasCompras()
{
    const QString rows = purchaseRows(
        QStringLiteral("AND (COALESCE(CAST(:SEQUENCIAL_PEDIDO AS numeric), 0) = 0"
                       "      OR P.SEQUENCIAL_PEDIDO = CAST(:SEQUENCIAL_PEDIDO AS numeric))"),
        QStringLiteral("COALESCE(CAST(:QTD AS numeric), 0) = 0 OR O0.ORDEM_PEDIDO <= CAST(:QTD AS numeric)"));
    // The cut in kilograms and in units (rounded up), through the item's
    // average stock weight; the _NULO copies are null unless positive.
    const QString pesoCorte = QStringLiteral(
        "CASE WHEN X.TIPO_UNIDADE_MEDIDA = 'Peso' THEN X.QUANTIDADE_CORTE"
        " ELSE ROUND(X.QUANTIDADE_CORTE * X.PESO_MEDIO_ESTOQUE, 3) END");
    // Rounded as in kQuantidadeExibicao. Examples: a unit item cut by 5 with an average of 1.2 kg
    // gives PESO_CORTE 6.000 and QTDE_CORTE 5. A weight item cut by 7 kg with an average of 2 kg
    // gives 3.5 + 0.499, which rounds to 4 units.
    const QString qtdeCorte = QStringLiteral(
        "CASE WHEN X.TIPO_UNIDADE_MEDIDA = 'Unidade' THEN X.QUANTIDADE_CORTE"
        " ELSE ROUND(X.QUANTIDADE_CORTE / NULLIF(X.PESO_MEDIO_ESTOQUE, 0) + 0.499) END");
    // The first matching WHEN wins. 'E' with items and a total at or above the minimum is
    // 'Pendente'. Any order not cancelled but below the minimum is 'Incompleto', even an approved
    // one, before the expedition checks. An approved order with lots reads 'Em Expedição' without
    // a seal and 'Expedido' with one. 'F' appends the order's invoices, or nothing when there are
    // none. Any other code gives a null situation. The approval column maps everything but C, R
    // and E to 'Aprovado'. The _NULO columns turn zero, negative and null cuts into null.
    return {QStringLiteral("Q_UltimasCompras"),
            QStringLiteral(
                "SELECT X.*,"
                "       %4 AS PESO_CORTE,"
                "       %5 AS QTDE_CORTE,"
                "       NULLIF(GREATEST(%4, 0), 0) AS PESO_CORTE_NULO,"
                "       NULLIF(GREATEST(%5, 0), 0) AS QTDE_CORTE_NULO,"
                "       CASE WHEN X.SITUACAO = 'E' AND X.QUANTIA_ITENS > 0 AND X.VALOR_TOTAL_PEDIDO >= X.PEDIDO_MINIMO"
                "            THEN 'Pendente'"
                "            WHEN X.SITUACAO <> 'C' AND (X.QUANTIA_ITENS = 0 OR X.VALOR_TOTAL_PEDIDO < X.PEDIDO_MINIMO)"
                "            THEN 'Incompleto'"
                "            WHEN X.EXPEDIDO = 1 AND X.SITUACAO = 'A' AND X.NUMERO_LACRE IS NULL THEN 'Em Expedição'"
                "            WHEN X.EXPEDIDO = 1 AND X.SITUACAO = 'A' THEN 'Expedido'"
                "            WHEN X.SITUACAO = 'A' THEN 'Aprovado'"
                "            WHEN X.SITUACAO = 'C' THEN 'Cancelado'"
                "            WHEN X.SITUACAO = 'F'"
                "            THEN 'Faturado' || ' NF: ' || COALESCE(VELNO_VEN.NOTAS_PEDIDO(X.SEQUENCIAL_PEDIDO), '')"
                "            WHEN X.SITUACAO = 'R' THEN 'Reprovado' END AS \"Situação\","
                "       CASE X.SITUACAO WHEN 'C' THEN 'Cancelado' WHEN 'R' THEN 'Reprovado' WHEN 'E' THEN 'Pendente'"
                "            ELSE 'Aprovado' END AS \"Situação Aprovação\","
                "       %1 AS PESO_EXIBICAO,"
                "       %2 AS QUANTIDADE_EXIBICAO"
                "  FROM (%3) X"
                " ORDER BY X.DATA_EMISSAO DESC, X.DESCRICAO_PRODUTO, X.SEQUENCIAL_PEDIDO DESC")
                .arg(kPesoExibicao, kQuantidadeExibicao, rows, pesoCorte, qtdeCorte)};
}

// Only invoiced orders, with no cut inside purchaseRows. NUMERO_LINHA is numbered after the
// product filter, so :NUMERO_LINHAS = 5 keeps that product's five latest lines by delivery date,
// and null or 0 keeps all. "Valor" here is the order's total, not the constant 0 of purchaseRows.
StatementDef qUltimasComprasProduto()
{
    const QString rows = purchaseRows(QStringLiteral("AND P.SITUACAO = 'F'"), QStringLiteral("1 = 1"));
    return {QStringLiteral("Q_UltimasComprasProduto"),
            QStringLiteral(
                "SELECT Y.* FROM ("
                "SELECT X.DATA_ENTREGA AS \"Data\", X.\"Pedido\", X.\"Agente\", X.VALOR_TOTAL_PEDIDO AS \"Valor\","
                "       X.CODIGO_PRODUTO AS \"Cod. Produto\", X.DESCRICAO_PRODUTO AS \"Descrição\","
                "       X.CODIGO_UNIDADE_MEDIDA AS \"Unid. Medida\", X.QUANTIDADE_FATURADA AS \"Quantidade\","
                "       X.VALOR_UNITARIO AS \"Valor Unitário\", X.VALOR_TOTAL AS \"Total\","
                "       X.DESCRICAO_CATEGORIA AS \"Descrição Categoria\","
                "       X.CONDICAO_PAGAMENTO AS \"Condição de Pagamento\","
                "       'Faturado' || ' NF: ' || COALESCE(VELNO_VEN.NOTAS_PEDIDO(X.SEQUENCIAL_PEDIDO), '') AS \"Situação\","
                "       X.SEQUENCIAL_PEDIDO, X.TIPO_UNIDADE_MEDIDA,"
                "       %1 AS PESO_EXIBICAO,"
                "       %2 AS QUANTIDADE_EXIBICAO,"
                "       ROW_NUMBER() OVER (ORDER BY X.DATA_ENTREGA DESC, X.DESCRICAO_PRODUTO,"
                "                                   X.SEQUENCIAL_PEDIDO DESC) AS NUMERO_LINHA"
                "  FROM (%3) X"
                " WHERE X.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS varchar)) Y"
                " WHERE COALESCE(CAST(:NUMERO_LINHAS AS numeric), 0) = 0"
                "    OR Y.NUMERO_LINHA <= CAST(:NUMERO_LINHAS AS numeric)"
                " ORDER BY Y.NUMERO_LINHA")
                .arg(kPesoExibicao, kQuantidadeExibicao, rows)};
}

// Null limits read as 0. The lateral computes debt and pending orders once per row, and SALDO
// reuses them. Example: 10000 − 2500 − 1200 = 6300. SALDO follows SQL arithmetic, so a null from
// either function makes it null. The last block is formatted as dd/mm/yyyy hh:mi text.
StatementDef qFinanceiro()
{
    return {QStringLiteral("Q_Financeiro"),
            QStringLiteral("SELECT COALESCE(C.LIMITE_CREDITO, 0) AS LIMITE_CREDITO,"
                           "       COALESCE(C.LIMITE_PEDIDO, 0) AS LIMITE_PEDIDO,"
                           "       X.LIMITE_DEBITO, X.PEDIDOS_PENDENTES,"
                           "       COALESCE(C.LIMITE_CREDITO, 0) - X.LIMITE_DEBITO - X.PEDIDOS_PENDENTES AS SALDO,"
                           "       TO_CHAR(%1, 'DD/MM/YYYY HH24:MI') AS ULTIMO_BLOQUIEO"
                           "  FROM VELNO_FIN.CLIENTE C"
                           " CROSS JOIN LATERAL"
                           "       (SELECT PKG_CLIENTE.VALOR_DEBITO(C.CODIGO_CLIENTE) AS LIMITE_DEBITO,"
                           "               PKG_CLIENTE.PEDIDOS_PENDENTES(C.CODIGO_CLIENTE, :CODIGO_EMPRESA)"
                           "                 AS PEDIDOS_PENDENTES) X"
                           " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE")
                .arg(lastBlock(QStringLiteral("C.CODIGO_CLIENTE")))};
}

// The credit limit comes from the package function rather than the column, and the order limit
// from the head office. Neither is replaced with 0, so a null credit limit makes SALDO null. The
// last block is returned as a date.
StatementDef qFinanceiroRede()
{
    return {QStringLiteral("Q_FinanceiroRede"),
            QStringLiteral("SELECT X.LIMITE_CREDITO, %1 AS LIMITE_PEDIDO, X.LIMITE_DEBITO, X.PEDIDOS_PENDENTES,"
                           "       X.LIMITE_CREDITO - X.LIMITE_DEBITO - X.PEDIDOS_PENDENTES AS SALDO,"
                           "       %2 AS ULTIMO_BLOQUIEO"
                           "  FROM VELNO_FIN.CLIENTE C"
                           " CROSS JOIN LATERAL"
                           "       (SELECT PKG_CLIENTE.LIMITE_CREDITO(C.CODIGO_CLIENTE) AS LIMITE_CREDITO,"
                           "               PKG_CLIENTE.VALOR_DEBITO(C.CODIGO_CLIENTE) AS LIMITE_DEBITO,"
                           "               PKG_CLIENTE.PEDIDOS_PENDENTES(C.CODIGO_CLIENTE, :CODIGO_EMPRESA)"
                           "                 AS PEDIDOS_PENDENTES) X"
                           " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE")
                .arg(headOfficeOrderLimit(QStringLiteral("C")), lastBlock(QStringLiteral("C.CODIGO_CLIENTE")))};
}

// Both halves keep only companies with PARTICIPA_CREDITO_COBRANCA = 1. Cheques take kNow as the
// date of their updated and open values. Titles carry null return columns. The window totals are
// computed after the outer WHERE, so they cover only the rows shown. :CODIGO_EMPRESA null or 0
// keeps every company. :LIQUIDADOS = 1 adds settled rows and :ABERTOS = 1 adds open ones; with
// neither, no row passes. Within a due date, TIPO DESC puts 'TIT' before 'CHE'.
StatementDef qTitulosReceber()
{
    // Titles and cheques share one shape; a cheque whose latest bank movement
    // of type 2 exists is a returned cheque and carries that return.
    return {QStringLiteral("Q_TitulosReceber"),
            QStringLiteral(
                "SELECT Z.*, COUNT(*) OVER () AS QUANTIDADE_TITULO, SUM(Z.VALOR) OVER () AS VALOR_TOTAL_TITULO,"
                "       SUM(Z.VALOR_ABERTO) OVER () AS TOTAL_ABERTO"
                "  FROM (SELECT 'TIT' AS TIPO, T.SEQUENCIAL_TITULO_RECEBER AS CHAVE, T.CODIGO_CLIENTE,"
                "               T.CODIGO_EMPRESA, T.DATA_VENCIMENTO, CAST(T.NUMERO_TITULO AS varchar) AS NUMERO_TITULO,"
                "               CAST(T.CODIGO_ESPECIE AS varchar) AS CODIGO_ESPECIE, T.DATA_EMISSAO,"
                "               T.CODIGO_REPRESENTANTE, R.RAZAO_SOCIAL AS RAZAO_SOCIAL_REPRESENTANTE, T.VALOR,"
                "               T.DATA_BAIXA, T.VALOR_RECEBIDO, T.SEQUENCIAL_TITULO_RECEBER,"
                "               PKG_TITULO_RECEBER.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_RECEBER) AS VALOR_ATUALIZADO,"
                "               PKG_TITULO_RECEBER.VALOR_ABERTO(T.SEQUENCIAL_TITULO_RECEBER) AS VALOR_ABERTO,"
                "               CAST(NULL AS timestamp(0)) AS DATA_DEVOLUCAO, CAST(NULL AS varchar) AS MOTIVO_DEVOLUCAO,"
                "               TB.DESCRICAO AS DESCRICAO_BAIXA,"
                "               (SELECT MAX(NS.NUMERO_NOTA)"
                "                  FROM VELNO_FIN.RELACIONAMENTO_TITULO_RECEBER RT"
                "                  JOIN VELNO_MAT.NOTA_SAIDA NS"
                "                    ON NS.SEQUENCIAL_PEDIDO = RT.SEQUENCIAL_PEDIDO"
                "                    OR NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA"
                "                 WHERE RT.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER) AS NOTA_SAIDA"
                "          FROM VELNO_FIN.TITULO_RECEBER T"
                "          JOIN VELNO_FIS.EMPRESA EM"
                "            ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND EM.PARTICIPA_CREDITO_COBRANCA = 1"
                "          LEFT JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = T.CODIGO_REPRESENTANTE"
                "          LEFT JOIN VELNO_FIN.TIPO_BAIXA TB ON TB.ID_TIPO_BAIXA = T.ID_TIPO_BAIXA"
                "         WHERE T.CODIGO_CLIENTE = :CODIGO_CLIENTE"
                "        UNION ALL "
                "        SELECT 'CHE', CH.SEQUENCIAL_CHEQUE_PRE, CH.CODIGO_CLIENTE, CH.CODIGO_EMPRESA, CH.VENCIMENTO,"
                "               CAST(CH.NUMERO_CHEQUE AS varchar), CAST('CHE' AS varchar), CH.DATA,"
                "               CH.CODIGO_REPRESENTANTE, R.RAZAO_SOCIAL, CH.VALOR, CH.DATA_BAIXA, CH.VALOR_BAIXADO,"
                "               CH.SEQUENCIAL_CHEQUE_PRE,"
                "               PKG_CHEQUE_PRE.VALOR_ATUALIZADO(CH.SEQUENCIAL_CHEQUE_PRE, %1),"
                "               PKG_CHEQUE_PRE.VALOR_ABERTO(CH.SEQUENCIAL_CHEQUE_PRE, %1),"
                "               DV.DATA, CAST(DV.DESCRICAO AS varchar), TB.DESCRICAO,"
                "               VELNO_VEN.NOTA_SAIDA_CHEQUE(CH.SEQUENCIAL_CHEQUE_PRE)"
                "          FROM VELNO_FIN.CHEQUE_PRE CH"
                "          JOIN VELNO_FIS.EMPRESA EM"
                "            ON EM.CODIGO_EMPRESA = CH.CODIGO_EMPRESA AND EM.PARTICIPA_CREDITO_COBRANCA = 1"
                "          LEFT JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = CH.CODIGO_REPRESENTANTE"
                "          LEFT JOIN VELNO_FIN.TIPO_BAIXA TB ON TB.ID_TIPO_BAIXA = CH.ID_TIPO_BAIXA"
                "          LEFT JOIN LATERAL (SELECT MV.DATA, MD.DESCRICAO"
                "                               FROM VELNO_FIN.MOVIMENTO_CHEQUE_PRE MV"
                "                               LEFT JOIN VELNO_FIN.MOTIVO_DEVOLUCAO MD"
                "                                 ON MD.ID_MOTIVO_DEVOLUCAO = MV.ID_MOTIVO_DEVOLUCAO"
                "                              WHERE MV.SEQUENCIAL_CHEQUE_PRE = CH.SEQUENCIAL_CHEQUE_PRE"
                "                                AND MV.TIPO = 2"
                "                              ORDER BY MV.DATA DESC, MV.ID_MOVIMENTO_CHEQUE_PRE DESC"
                "                              FETCH FIRST 1 ROWS ONLY) DV ON TRUE"
                "         WHERE CH.CODIGO_CLIENTE = :CODIGO_CLIENTE) Z"
                " WHERE (COALESCE(CAST(:CODIGO_EMPRESA AS numeric), 0) = 0"
                "        OR Z.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric))"
                "   AND ((CAST(:LIQUIDADOS AS numeric) = 1 AND Z.DATA_BAIXA IS NOT NULL)"
                "        OR (CAST(:ABERTOS AS numeric) = 1 AND Z.DATA_BAIXA IS NULL))"
                " ORDER BY Z.DATA_VENCIMENTO DESC, Z.TIPO DESC, Z.CHAVE")
                .arg(kNow)};
}

// One row for each customer under the kChaveCliente scratch key, which qClausulaInCredito fills
// with the single customer. The group is the customer itself plus, when it has a CGC_MATRIZ, every
// customer sharing that CGC_MATRIZ.
StatementDef qDadosCredito()
{
    // A store with a head office answers for its whole chain.
    const QString group = QStringLiteral(
        "(SELECT O.CODIGO_CLIENTE FROM VELNO_FIN.CLIENTE O"
        "  WHERE O.CODIGO_CLIENTE = C.CODIGO_CLIENTE"
        "     OR (C.CGC_MATRIZ IS NOT NULL AND O.CGC_MATRIZ = C.CGC_MATRIZ))");
    // MAIOR_COMPRA is the group's largest title, or 0 when there is none. ATRASO is the largest
    // gap in days between a settlement day and the extended due date, over the group's settled
    // titles and cheques in participating companies. Example: due on the 10th, extended to the
    // 12th and paid on the 15th gives 3. It is null when nothing was settled. LIMITE_DISPONIVEL
    // treats a null limit or debt as 0.
    return {QStringLiteral("Q_DadosCredito"),
            QStringLiteral(
                "SELECT C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, E.DATA_CADASTRO, S.DESCRICAO AS SITUACAO_CLIENTE,"
                "       COALESCE(PKG_CLIENTE.LIMITE_CREDITO(C.CODIGO_CLIENTE), 0) AS LIMITE_CREDITO,"
                "       PKG_CLIENTE.VALOR_DEBITO(C.CODIGO_CLIENTE) AS VALOR_DEBITO,"
                "       PKG_CLIENTE_ACUMULO_DEBITO.VALOR_DEBITO_VENCIDO(C.CODIGO_CLIENTE) AS VENCIDO,"
                "       PKG_CLIENTE_ACUMULO_DEBITO.VALOR_DEBITO_VINCENDO(C.CODIGO_CLIENTE) AS VINCENDO,"
                "       PKG_CLIENTE_ACUMULO_DEBITO.VALOR_DEBITO_A_VENCER(C.CODIGO_CLIENTE) AS A_VENCER,"
                "       COALESCE(PKG_CLIENTE.LIMITE_CREDITO(C.CODIGO_CLIENTE), 0)"
                "         - COALESCE(PKG_CLIENTE.VALOR_DEBITO(C.CODIGO_CLIENTE), 0) AS LIMITE_DISPONIVEL,"
                "       COALESCE(MC.VALOR, 0) AS MAIOR_COMPRA, MC.DATA_EMISSAO AS DATA_MAIOR_COMPRA,"
                "       PKG_CLIENTE_ACUMULO_DEBITO.VALOR_ULTIMA_COMPRA(C.CODIGO_CLIENTE) AS ULTIMA_COMPRA,"
                "       PKG_CLIENTE_ACUMULO_DEBITO.DATA_ULTIMA_COMPRA(C.CODIGO_CLIENTE) AS DATA_ULTIMA_COMPRA,"
                "       PKG_CLIENTE_ACUMULO_DEBITO.VALOR_MAIOR_ACUMULO(C.CODIGO_CLIENTE) AS MAIOR_ACUMULO,"
                "       PKG_CLIENTE_ACUMULO_DEBITO.DATA_MAIOR_ACUMULO(C.CODIGO_CLIENTE) AS DATA_MAIOR_ACUMULO,"
                "       AT.ATRASO,"
                "       PKG_CLIENTE.MEDIA_DIAS_ATRASO(C.CODIGO_CLIENTE, 'A') AS MEDIA_DIAS_ATRASO"
                "  FROM VELNO_FIN.CLIENTE C"
                "  JOIN VELNO_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE"
                "  LEFT JOIN VELNO_FIN.SITUACAO_CLIENTE S"
                "    ON S.SEQUENCIAL_SITUACAO_CLIENTE = C.SEQUENCIAL_SITUACAO_CLIENTE"
                "  LEFT JOIN LATERAL (SELECT T.VALOR, T.DATA_EMISSAO FROM VELNO_FIN.TITULO_RECEBER T"
                "                      WHERE T.CODIGO_CLIENTE IN %1"
                "                      ORDER BY T.VALOR DESC, T.DATA_EMISSAO DESC"
                "                      FETCH FIRST 1 ROWS ONLY) MC ON TRUE"
                "  LEFT JOIN LATERAL (SELECT MAX(CAST(date_trunc('day', B.DATA_BAIXA) AS date)"
                "                                - CAST(PKG_FINANCEIRO.VENCIMENTO_PRORROGADO(B.CODIGO_EMPRESA,"
                "                                                                            B.VENCIMENTO) AS date))"
                "                             AS ATRASO"
                "                       FROM (SELECT T.CODIGO_EMPRESA, T.DATA_VENCIMENTO AS VENCIMENTO, T.DATA_BAIXA"
                "                               FROM VELNO_FIN.TITULO_RECEBER T"
                "                              WHERE T.CODIGO_CLIENTE IN %1 AND T.DATA_BAIXA IS NOT NULL"
                "                             UNION ALL"
                "                             SELECT CH.CODIGO_EMPRESA, CH.VENCIMENTO, CH.DATA_BAIXA"
                "                               FROM VELNO_FIN.CHEQUE_PRE CH"
                "                              WHERE CH.CODIGO_CLIENTE IN %1 AND CH.DATA_BAIXA IS NOT NULL) B"
                "                       JOIN VELNO_FIS.EMPRESA EM"
                "                         ON EM.CODIGO_EMPRESA = B.CODIGO_EMPRESA"
                "                        AND EM.PARTICIPA_CREDITO_COBRANCA = 1) AT ON TRUE"
                " WHERE C.CODIGO_CLIENTE IN (SELECT CI.NUMERO FROM VELNO.CLAUSULA_IN CI WHERE CI.CHAVE = :%2)")
                .arg(group, QLatin1String(kChaveCliente))};
}

namespace {
// The stores of a chain (alias C): whose CGC or CGC_MATRIZ is :CGC or :CGC_MATRIZ.
const QString kLojasDaRede = QStringLiteral(
    "(C.CGC = CAST(:CGC AS varchar) OR C.CGC_MATRIZ = CAST(:CGC AS varchar)"
    " OR C.CGC = CAST(:CGC_MATRIZ AS varchar) OR C.CGC_MATRIZ = CAST(:CGC_MATRIZ AS varchar))");
} // namespace

// Matches a customer whose own CGC or whose CGC_MATRIZ equals either bound value. For a store
// bound with its CGC and its head office's CGC, the head office matches through C.CGC =
// :CGC_MATRIZ and sister stores through C.CGC_MATRIZ = :CGC_MATRIZ. DISTINCT drops stores matched
// twice. With both parameters null, nothing matches.
StatementDef qMatrizFilial()
{
    return {QStringLiteral("Q_MatrizFilial"),
            QStringLiteral("SELECT DISTINCT C.CODIGO_CLIENTE FROM VELNO_FIN.CLIENTE C WHERE %1"
                           " ORDER BY C.CODIGO_CLIENTE")
                .arg(kLojasDaRede)};
}

// The first key always gets the single customer. The second gets the chain's stores when
// :CGC_MATRIZ is not blank, and otherwise only the customer. TRIM and NULLIF make a CGC_MATRIZ of
// spaces count as none. The chain branch also needs :CGC bound, through kLojasDaRede. UNION drops
// a store that both branches would give.
StatementDef qClausulaInCredito()
{
    // One statement for both lists, so no statement per store; the old rows
    // of the two keys go in the same statement (its DELETE does not see the
    // rows it inserts).
    return {QStringLiteral("Q_ClausulaInCredito"),
            QStringLiteral("WITH APAGADOS AS (DELETE FROM VELNO.CLAUSULA_IN"
                           "                   WHERE CHAVE IN (CAST(:%1 AS integer), CAST(:%2 AS integer)))"
                           " INSERT INTO VELNO.CLAUSULA_IN (CHAVE, NUMERO)"
                           " SELECT CAST(:%1 AS integer), CAST(:CODIGO_CLIENTE AS numeric)"
                           " UNION ALL"
                           " SELECT CAST(:%2 AS integer), R.CODIGO_CLIENTE FROM ("
                           "   SELECT C.CODIGO_CLIENTE FROM VELNO_FIN.CLIENTE C"
                           "    WHERE NULLIF(TRIM(CAST(:CGC_MATRIZ AS varchar)), '') IS NOT NULL AND %3"
                           "   UNION"
                           "   SELECT CAST(:CODIGO_CLIENTE AS numeric)"
                           "    WHERE NULLIF(TRIM(CAST(:CGC_MATRIZ AS varchar)), '') IS NULL) R")
                .arg(QLatin1String(kChaveCliente), QLatin1String(kChaveClientesRede), kLojasDaRede)};
}

namespace {
// Registration columns of the credit check, common to both variants.
const QString kCreditoCadastro = QStringLiteral(
    "UPPER(TRIM(TRANSLATE(C.INSCRICAO_ESTADUAL, '.-/', ''))) AS INSCRICAO_ESTADUAL, C.UF, C.TIPO_PESSOA,"
    " S.DESCRICAO");
// The left join keeps a customer with no situation, with DESCRICAO null. In the shared columns,
// TRANSLATE strips '.', '-' and '/' from the state registration before trimming and upper-casing,
// e.g. "12.345-6/7" becomes "1234567".
const QString kCreditoFrom = QStringLiteral(
    "  FROM VELNO_FIN.CLIENTE C"
    "  LEFT JOIN VELNO_FIN.SITUACAO_CLIENTE S ON S.SEQUENCIAL_SITUACAO_CLIENTE = C.SEQUENCIAL_SITUACAO_CLIENTE");
} // namespace

// Debt is summed here as the open value of every title and cheque of the customer, with no company
// filter and cheques valued at kNow. SALDO is computed outside, so the three figures are evaluated
// once. A null PEDIDOS_PENDENTES makes SALDO null here, while qCreditoRede counts it as 0.
StatementDef qCreditoCliente()
{
    return {QStringLiteral("Q_Credito_Cliente"),
            QStringLiteral(
                "SELECT Y.*, Y.LIMITE_CREDITO - Y.LIMITE_DEBITO - Y.PEDIDOS_PENDENTES AS SALDO FROM ("
                "SELECT %1, COALESCE(C.LIMITE_CREDITO, 0) AS LIMITE_CREDITO,"
                "       COALESCE(C.LIMITE_PEDIDO, 0) AS LIMITE_PEDIDO,"
                "       COALESCE((SELECT SUM(PKG_TITULO_RECEBER.VALOR_ABERTO(T.SEQUENCIAL_TITULO_RECEBER))"
                "                   FROM VELNO_FIN.TITULO_RECEBER T WHERE T.CODIGO_CLIENTE = C.CODIGO_CLIENTE), 0)"
                "     + COALESCE((SELECT SUM(PKG_CHEQUE_PRE.VALOR_ABERTO(CH.SEQUENCIAL_CHEQUE_PRE, %3))"
                "                   FROM VELNO_FIN.CHEQUE_PRE CH WHERE CH.CODIGO_CLIENTE = C.CODIGO_CLIENTE), 0)"
                "         AS LIMITE_DEBITO,"
                "       PKG_CLIENTE.PEDIDOS_PENDENTES(C.CODIGO_CLIENTE, :CODIGO_EMPRESA, :SEQUENCIAL_PEDIDO)"
                "         AS PEDIDOS_PENDENTES"
                "%2"
                " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE) Y")
                .arg(kCreditoCadastro, kCreditoFrom, kNow)};
}

// Limit and debt come from package functions, and LIMITE_PEDIDO from the head office through
// headOfficeOrderLimit. SALDO counts null pending orders as 0.
StatementDef qCreditoRede()
{
    return {QStringLiteral("Q_Credito_Rede"),
            QStringLiteral(
                "SELECT Y.*, Y.LIMITE_CREDITO - Y.LIMITE_DEBITO - COALESCE(Y.PEDIDOS_PENDENTES, 0) AS SALDO FROM ("
                "SELECT %1, PKG_CLIENTE.LIMITE_CREDITO(C.CODIGO_CLIENTE) AS LIMITE_CREDITO,"
                "       %3 AS LIMITE_PEDIDO,"
                "       PKG_CLIENTE.VALOR_DEBITO(C.CODIGO_CLIENTE) AS LIMITE_DEBITO,"
                "       PKG_CLIENTE.PEDIDOS_PENDENTES(C.CODIGO_CLIENTE, :CODIGO_EMPRESA, :SEQUENCIAL_PEDIDO)"
                "         AS PEDIDOS_PENDENTES"
                "%2"
                " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE) Y")
                .arg(kCreditoCadastro, kCreditoFrom, headOfficeOrderLimit(QStringLiteral("C")))};
}

// Returns a row only when the customer's FORMA_ANALISE_CREDITO is 2 and its analysis type exists;
// otherwise it returns no row.
StatementDef qLogoTipoAnaliseCredito()
{
    return {QStringLiteral("Q_logoTipoAnaliseCredito"),
            QStringLiteral("SELECT T.ID_TIPO_ANALISE_CREDITO, T.SUPPLIER_LOGOTIPO"
                           "  FROM VELNO_FIN.CLIENTE C"
                           "  JOIN VELNO_FIN.TIPO_ANALISE_CREDITO T"
                           "    ON T.ID_TIPO_ANALISE_CREDITO = C.ID_TIPO_ANALISE_CREDITO"
                           " WHERE C.CODIGO_CLIENTE = :codigo_cliente AND C.FORMA_ANALISE_CREDITO = 2")};
}

// One row per day from today minus 335 days through today, inclusive, which is 336 rows. %2
// appears twice, for the delete and the insert.
StatementDef qClausulaInGraficos()
{
    // The earlier days go in the same statement (its DELETE does not see the
    // rows it inserts).
    return {QStringLiteral("Q_ClausulaInGraficos"),
            QStringLiteral("WITH APAGADOS AS (DELETE FROM VELNO.CLAUSULA_IN WHERE CHAVE = CAST(:%2 AS integer))"
                           " INSERT INTO VELNO.CLAUSULA_IN (CHAVE, DATA)"
                           " SELECT CAST(:%2 AS integer), CAST(D AS timestamp(0))"
                           "   FROM generate_series(%1 - interval '335 days', %1, interval '1 day') AS D")
                .arg(kToday, QLatin1String(kChaveDiasGrafico))};
}

namespace {
// Zero rows for every day of the graph period, so that every month shows.
const QString kZeroMonths = QStringLiteral(
    "SELECT TO_CHAR(CI.DATA, 'MM/YYYY'), CAST(TO_CHAR(CI.DATA, 'YYYYMM') AS numeric), 0"
    "  FROM VELNO.CLAUSULA_IN CI WHERE CI.CHAVE = :%1").arg(QLatin1String(kChaveDiasGrafico));

// Orders of the company for the customers of the chain's scratch key.
const QString kGraphOrders = QStringLiteral(
    "  FROM VELNO_VEN.PEDIDO P"
    "  JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE"
    "  JOIN VELNO_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO");

// The caller passes the date expression as SQL text, e.g. NS.DATA_EMISSAO. The invoice must not be
// cancelled ('C') and its date must fall from today minus `days` up to now.
QString validInvoiceSince(const QString& date, int days)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM VELNO_MAT.NOTA_SAIDA NS"
                          "         WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND NS.SITUACAO <> 'C'"
                          "           AND %1 >= %2 - interval '%3 days' AND %1 <= %4)")
        .arg(date, kToday, QString::number(days), kNow);
}
} // namespace

// Sums uncancelled invoice totals by month of invoice emission, over the last 360 days, for the
// company and the chain's customers. The kZeroMonths rows add 0 for each day of the graph period,
// so a month with no invoice still shows, as 0. ANO_MES is YYYYMM as a number, so 202512 sorts
// before 202601.
StatementDef qGraficoFaturamento()
{
    return {QStringLiteral("Q_GraficoFaturamento"),
            QStringLiteral("SELECT G.LABEL, G.ANO_MES, SUM(G.VALOR) AS VALOR FROM ("
                           "SELECT TO_CHAR(NS.DATA_EMISSAO, 'MM/YYYY') AS LABEL,"
                           "       CAST(TO_CHAR(NS.DATA_EMISSAO, 'YYYYMM') AS numeric) AS ANO_MES,"
                           "       COALESCE(NS.VALOR_TOTAL, 0) AS VALOR"
                           "%1"
                           "  JOIN VELNO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
                           " WHERE NS.SITUACAO <> 'C'"
                           "   AND NS.DATA_EMISSAO >= %2 - interval '360 days' AND NS.DATA_EMISSAO <= %5"
                           "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.CODIGO_CLIENTE IN %3"
                           " UNION ALL %4) G"
                           " GROUP BY G.LABEL, G.ANO_MES ORDER BY G.ANO_MES")
                .arg(kGraphOrders, kToday, kChainCustomers, kZeroMonths, kNow)};
}

// The month is the order's emission month, while the 365-day bound applies to the invoice date
// through validInvoiceSince. An order invoiced within the bound therefore counts in its own
// emission month.
StatementDef qGraficoProdutoMes()
{
    return {QStringLiteral("Q_GraficoProdutoMes"),
            QStringLiteral("SELECT G.LABEL, G.ANO_MES, SUM(G.VALOR) AS VALOR FROM ("
                           "SELECT TO_CHAR(P.DATA_EMISSAO, 'MM/YYYY') AS LABEL,"
                           "       CAST(TO_CHAR(P.DATA_EMISSAO, 'YYYYMM') AS numeric) AS ANO_MES,"
                           "       %1 AS VALOR"
                           "%2"
                           "  JOIN VELNO_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
                           "  JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"
                           " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.CODIGO_CLIENTE IN %3 AND %4"
                           " UNION ALL %5) G"
                           " GROUP BY G.LABEL, G.ANO_MES ORDER BY G.ANO_MES")
                .arg(graphWeight(), kGraphOrders, kChainCustomers,
                     validInvoiceSince(QStringLiteral("NS.DATA_EMISSAO"), 365), kZeroMonths)};
}

// Totals the weight per product over orders emitted in the last 365 days that have any uncancelled
// invoice, with no date bound on the invoice. Heaviest products come first, with ties broken by
// code. The label is the first 20 characters of the description followed by the code. No zero rows
// are added here.
StatementDef qGraficoProdutos()
{
    return {QStringLiteral("Q_GraficoProdutos"),
            QStringLiteral("SELECT PR.CODIGO_PRODUTO, PR.DESCRICAO,"
                           "       SUBSTR(PR.DESCRICAO, 1, 20) || ' - ' || PR.CODIGO_PRODUTO AS DESCRICAO_GRAFICO,"
                           "       SUM(%1) AS PESO_GRAFICO"
                           "%2"
                           "  JOIN VELNO_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
                           "  JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"
                           " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.CODIGO_CLIENTE IN %3"
                           "   AND P.DATA_EMISSAO >= %4 - interval '365 days' AND P.DATA_EMISSAO <= %5"
                           "   AND EXISTS (SELECT 1 FROM VELNO_MAT.NOTA_SAIDA NS"
                           "                WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND NS.SITUACAO <> 'C')"
                           " GROUP BY PR.CODIGO_PRODUTO, PR.DESCRICAO"
                           " ORDER BY PESO_GRAFICO DESC, PR.CODIGO_PRODUTO")
                .arg(graphWeight(), kGraphOrders, kChainCustomers, kToday, kNow)};
}

namespace {

// Formats of each statement, by its client dataset.
QList<FieldFormat> formatosDe(const QString& clientDataSet)
{
    // Shared by the four finance and credit datasets.
    static const QList<FieldFormat> limits{
        {QStringLiteral("LIMITE_CREDITO"), QStringLiteral("#,###,###,##0.00")},
        {QStringLiteral("LIMITE_PEDIDO"), QStringLiteral("#,###,###,##0.00")},
        {QStringLiteral("LIMITE_DEBITO"), QStringLiteral("#,###,###,##0.00")},
        {QStringLiteral("SALDO"), QStringLiteral("#,###,###,##0.00")},
        {QStringLiteral("PEDIDOS_PENDENTES"), QStringLiteral("#,###,###,##0.00")}};
    // Keys are client dataset names, and each value lists field names with their display masks.
    // The field names are used exactly as written here, in whatever case.
    static const QHash<QString, QList<FieldFormat>> formats{
        {QStringLiteral("CDS_UltimasCompras"),
         {{QStringLiteral("Valor"), QStringLiteral("#,###,###,##0.00")},
          {QStringLiteral("DESCONTO_PROMOCIONAL"), QStringLiteral(",0.00")},
          {QStringLiteral("DESCONTO_ESPECIAL"), QStringLiteral(",0.00")},
          {QStringLiteral("DESCONTO_DUPLICATA"), QStringLiteral(",0.00")},
          {QStringLiteral("Valor_Unitario"), QStringLiteral(",0.00")},
          {QStringLiteral("Valor_Total"), QStringLiteral(",0.00")},
          {QStringLiteral("PESO_EXIBICAO"), QStringLiteral(",0.000")},
          {QStringLiteral("QUANTIDADE_ORIGINAL"), QStringLiteral(",0.000")},
          {QStringLiteral("PESO_CORTE"), QStringLiteral(",0.000")},
          {QStringLiteral("QTDE_CORTE"), QStringLiteral(",0")}}},
        {QStringLiteral("CDS_Financeiro"), limits},
        {QStringLiteral("CDS_FinanceiroRede"), limits},
        {QStringLiteral("CDS_Credito_Cliente"), limits},
        {QStringLiteral("CDS_Credito_Rede"), limits},
        {QStringLiteral("CDS_TitulosReceber"),
         {{QStringLiteral("VALOR"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("VALOR_TOTAL_TITULO"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("VALOR_RECEBIDO"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("VALOR_ATUALIZADO"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("TOTAL_ABERTO"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("QUANTIDADE_TITULO"), QStringLiteral("##,###,##0")}}},
        {QStringLiteral("CDS_DadosCredito"),
         {{QStringLiteral("LIMITE_CREDITO"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("VENCIDO"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("VINCENDO"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("A_VENCER"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("LIMITE_DISPONIVEL"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("ULTIMA_COMPRA"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("MAIOR_ACUMULO"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("MAIOR_COMPRA"), QStringLiteral("##,###,##0.00")},
          {QStringLiteral("MEDIA_DIAS_ATRASO"), QStringLiteral("##,###,##0.##")}}},
        {QStringLiteral("CDS_UltimasComprasProduto"),
         {{QStringLiteral("Total"), QStringLiteral("#,###,###,##0.00")},
          {QStringLiteral("valor"), QStringLiteral("#,###,###,##0.00")},
          {QStringLiteral("peso_exibicao"), QStringLiteral("#,###0.000")}}},
        {QStringLiteral("CDS_BO"), {{QStringLiteral("PESO"), QStringLiteral("###,###0.0")}}},
    };
    // The dataset name is matched ignoring case, e.g. "cds_bo" finds CDS_BO. An unknown name gets
    // an empty list, so its fields keep the default display.
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        if (it.key().compare(clientDataSet, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

} // namespace

QList<StatementDef> customerStatements()
{
    // Every call builds all nineteen statements again. The list order is not the order in which
    // they run.
    QList<StatementDef> l{qCliente(),         qOcorrencias(),        qBloqueio(),        qBO(),
            qUltimasCompras(),  qUltimasComprasProduto(), qFinanceiro(),   qFinanceiroRede(),
            qTitulosReceber(),  qDadosCredito(),       qMatrizFilial(),    qCreditoCliente(),
            qCreditoRede(),     qLogoTipoAnaliseCredito(), qClausulaInCredito(), qClausulaInGraficos(),
            qGraficoFaturamento(),
            qGraficoProdutoMes(), qGraficoProdutos()};
    for (StatementDef& s : l)
        s.formats = formatosDe(QStringLiteral("CDS_") + DMChain::stemOf(s.name));
    return l;
}

StatementDef customerStatement(const QString& name)
{
    // Builds the whole list, then searches it by name.
    return findStatement(customerStatements(), name);
}

QList<FieldFormat> customerDisplayFormats(const QString& clientDataSet)
{
    // mid(4) drops the first four characters, the "CDS_" prefix, so "CDS_Financeiro" looks up
    // "Q_Financeiro".
    return customerStatement(QStringLiteral("Q_") + clientDataSet.mid(4)).formats;
}

} // namespace sales::session
