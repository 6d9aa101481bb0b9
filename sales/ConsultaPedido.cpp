/*
 * Builds the read-only statements of the order inquiry and runs them for one order.
 * `ConsultaPedido::abre` opens the order's details first, then feeds their columns as parameters
 * to the company, customer, credit, notes, item, freight, delivery, re-delivery, discount and
 * chain-distribution statements. Each result is kept as a client dataset under its statement's
 * name. From these rows it derives the flags, labels, display formats and colour the window shows,
 * and `visualizaDescontos` decides which discount fields appear. `valorItem` and `descricaoCartao`
 * are SQL fragments shared by several statements, so the header total and card labels agree with
 * the item grid.
 */
#include "sales/ConsultaPedido.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/DistribuicaoRede.h"
#include "sales/MinhasVendas.h"
#include "sales/ValorDecimal.h"

namespace sales::consulta {

namespace {

// Wraps a name, SQL text and display formats into a `StatementDef`, leaving its third member
// default-constructed.
StatementDef def(const char* nome, const QString& sql, QList<FieldFormat> formatos = {})
{
    return {QString::fromLatin1(nome), sql, {}, std::move(formatos)};
}

// The amount of one item of alias IT (product PR, unit weight W): Part of the
// order's total and the item grid's "Total". Weighed items by their weight,
// unit items by their units, unit items of a product weighed in kilograms by
// their weight (shipped) or units × W; rounded to 2 decimals. `tres`: the
// quantities rounded to 3 decimals before they are multiplied.
QString valorItem(const QString& w, const QString& tres)
{
    // `tres` is pasted into the SQL as an expression. The literal "0" always takes the unrounded
    // branch, while "O.MOEDA3" decides per order. The rounded or raw quantity expressions then
    // replace %1 and %2 of the amount below.
    const QString q = QStringLiteral("CASE WHEN %1 = 1 THEN ROUND(IT.QUANTIDADE, 3) ELSE IT.QUANTIDADE END").arg(tres);
    const QString qp = QStringLiteral("CASE WHEN %1 = 1 THEN ROUND(IT.QUANTIDADE_PESO, 3) ELSE IT.QUANTIDADE_PESO END").arg(tres);
    // Example: a unit item of a product weighed in KG, 10 units, W = 1.5, unit price 4.00.
    // Unshipped it gives 10 × 1.5 × 4.00 = 60.00. Shipped with `QUANTIDADE_PESO` 14.2 it gives
    // 14.2 × 4.00 = 56.80. A shipped weight or shipped quantity of 0 falls back through `NULLIF`
    // to the ordered figure, and a null product gives 0.
    return QStringLiteral(
               "ROUND(COALESCE(CASE WHEN IT.EXPEDIDO = 1 THEN\n"
               "         CASE WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' AND COALESCE(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'\n"
               "                   THEN COALESCE(NULLIF(%2, 0), %1 * %3)\n"
               "              WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' THEN COALESCE(NULLIF(IT.QUANTIDADE_EXPEDIDO, 0), %1)\n"
               "              ELSE COALESCE(NULLIF(%2, 0), %1) END\n"
               "       ELSE CASE WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' AND COALESCE(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'\n"
               "                 THEN %1 * %3 ELSE %1 END END * IT.VALOR_UNITARIO, 0), 2)")
        .arg(q, qp, w);
}

// The unit weight W: the item's average stock weight, else the product's net weight, else 0. A 0
// makes units × W zero, and the divisions below turn it into a null through `NULLIF`.
const QString kPeso = QStringLiteral("COALESCE(IT.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO, 0)");

// The card approval of an order (CARTAO_SITUACAO of alias P) as the agent reads it.
QString descricaoCartao()
{
    // Situations other than 'P', 'A', 'R' and 'C', and a null one, give a null description.
    return QStringLiteral("CASE P.CARTAO_SITUACAO WHEN 'P' THEN 'Aguardando Aprovação Financeira'"
                          " WHEN 'A' THEN 'Financeiro Aprovado' WHEN 'R' THEN 'Financeiro Reprovado'"
                          " WHEN 'C' THEN 'Aprovação Cancelado' END");
}

} // namespace

// %1 is the unrounded item amount and %2 the unit weight, both used inside lateral D, which sums
// and counts the order's items; %3 is the card description. In `SITUACAO_PED` the first matching
// branch wins. Example: situation 'A' with 5 items, all shipped, gives "Expedido"; with some
// shipped quantity or weight it gives "Em Expedição"; with neither it gives "Aprovado". For
// company country code 5860, the price table's description gets the index description appended.
// `RESTANTE_MIX_PRODUTO` is the expected quantity minus the summed price factors.
StatementDef qDetalhesPedido()
{
    // The two ways a user sees an order: orders without a sales team by the
    // user's employee row (all, or the regions given to the user; all of
    // them, or only those the user typed or represents), and the orders of
    // the sales teams the user belongs to.
    return def(
        "Q_DetalhesPedido",
        QStringLiteral(
            "SELECT P.*, NVL(P.FECHADO, 0) AS FECHADO_PEDIDO,\n"
            "       CASE WHEN P.FECHADO = 1 AND P.SITUACAO = 'E' AND D.QUANTIA_ITENS > 0\n"
            "             AND (D.PEDIDO_MIX = 0 OR P.FECHADO = 1)\n"
            "             AND (D.VALOR_TOTAL >= D.PEDIDO_MINIMO OR D.CORTE_AUTOMATICO_PEDIDO = 1) THEN 'Pendente'\n"
            "            WHEN P.SITUACAO NOT IN ('C', 'F', 'R')\n"
            "             AND (NVL(P.FECHADO, 0) = 0 OR D.QUANTIA_ITENS = 0\n"
            "                  OR (D.ESPCOB_CLIENTE <> 1 AND D.VALOR_TOTAL < D.PEDIDO_MINIMO AND D.CORTE_AUTOMATICO_PEDIDO = 0)\n"
            "                  OR P.SITUACAO_SINTEGRA = 'N') THEN 'Incompleto'\n"
            "            WHEN P.SITUACAO = 'A' AND D.QUANTIA_ITENS = D.COUNT_EXPEDIDO THEN 'Expedido'\n"
            "            WHEN P.SITUACAO = 'A' AND (D.QTDE_EXPEDIDO <> 0 OR D.QTDE_PESO <> 0) THEN 'Em Expedição'\n"
            "            WHEN P.SITUACAO = 'A' THEN 'Aprovado'\n"
            "            WHEN P.SITUACAO = 'C' THEN 'Cancelado'\n"
            "            WHEN P.SITUACAO = 'F' THEN 'Faturado'\n"
            "            WHEN P.SITUACAO = 'R' THEN 'Reprovado' END AS SITUACAO_PED,\n"
            "       D.VALOR_TOTAL AS VALOR_TOTAL_PEDIDO,\n"
            "       SUBSTR(PKG_CLIENTE.RETORNA_NOME_CLIENTE(P.CODIGO_CLIENTE, :CODIGO_EMPRESA), 1, 60) AS NOME_CLIENTE,\n"
            "       EC.CODIGO_ENTIDADE AS CODIGO_ENTIDADE_CLIENTE, ER.CODIGO_ENTIDADE AS CODIGO_ENTIDADE_REPRESENTANTE,\n"
            "       R.NOME_FANTASIA AS NOME_FANTASIA_REPRESENTANTE,\n"
            "       TP.NUMERO_TABELA, TP.TIPO_QTDE_NEGOCIADA, TP.VARIACAO_UNIDADE_VENDIDA, TP.ID_INDICE,\n"
            "       CASE WHEN CF.CODIGO_PAIS_EMPRESA = 5860 AND IX.DESCRICAO IS NOT NULL\n"
            "            THEN CONCAT(TP.DESCRICAO, ' - ', IX.DESCRICAO) ELSE TP.DESCRICAO END AS DESCRICAO_TABELA_PRECO,\n"
            "       CP.CODIGO_CONDICAO_PAGAMENTO, CP.DESCRICAO AS DESCRICAO_CONDICAO_PAGAMENTO,\n"
            "       CAT.DESCRICAO AS DESCRICAO_CATEGORIA, ES.DESCRICAO AS DESCRICAO_ESPECIE_COBRANCA,\n"
            "       ES.TIPO AS TIPO_ESPECIE_COBRANCA,\n"
            "       %3 AS DESCRICAO_CARTAO_SITUACAO,\n"
            "       TO_CHAR(NVL(P.DATA_CRIACAO, P.DATA_EMISSAO), 'DD/MM/YYYY HH24:MI:SS') AS CRIACAO,\n"
            "       RV.DESCRICAO AS REGIAO_VENDA, SCL.DESCRICAO AS DESCRICAO_SITUACAO_CLIENTE,\n"
            "       CR.RAZAO_SOCIAL AS RAZAO_CLIENTE_REMESSA,\n"
            "       CASE WHEN NE.SEQUENCIAL_NOTA_ENTRADA IS NOT NULL\n"
            "            THEN CONCAT('Nota: ', NE.NUMERO, ' Série: ', NE.SERIE) END AS DESC_ENTRADA_DEV,\n"
            "       NVL(P.QUANTIDADE_PREVISTA, 0) - NVL(D.TOTAL_FATOR, 0) AS RESTANTE_MIX_PRODUTO,\n"
            "       NVL(P.REENTREGA, 0) AS REENTREGA_PEDIDO,\n"
            "       CASE WHEN EV.ID_EQUIPE_VENDA IS NULL THEN '' ELSE CAST(EV.CODIGO_EQUIPE_VENDA AS varchar) END\n"
            "         AS CODIGO_EQUIPE_VENDA,\n"
            "       NVL(EV.DESCRICAO, '') AS DESCRICAO_EQUIPE_VENDA,\n"
            "       CF.CODIGO_PAIS_EMPRESA, CF.MOEDA_ESTRANGEIRA1, PM.FILTRO_DIGITACAO_PEDIDO,\n"
            "       (SELECT NVL(FU.PERMITE_LIBERAR_PRECO_VENDA, 0) FROM VELNO_RH.FUNCIONARIO FU\n"
            "         WHERE FU.USERNAME = SESSION_USER FETCH FIRST 1 ROWS ONLY) AS PERMITE_LIBERAR_PRECO_VENDA\n"
            "  FROM VELNO_VEN.PEDIDO P\n"
            "  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
            "  LEFT JOIN VELNO_VEN.ENTIDADE EC ON EC.ID_ENTIDADE = C.ID_ENTIDADE\n"
            "  LEFT JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE\n"
            "  LEFT JOIN VELNO_VEN.ENTIDADE ER ON ER.ID_ENTIDADE = R.ID_ENTIDADE\n"
            "  LEFT JOIN VELNO_VEN.TABELA_PRECO TP ON TP.SEQUENCIAL_TABELA_PRECO = P.SEQUENCIAL_TABELA_PRECO\n"
            "  LEFT JOIN VELNO_FIN.INDICE IX ON IX.CODIGO_INDICE = TP.ID_INDICE\n"
            "  LEFT JOIN VELNO_VEN.CONDICAO_PAGAMENTO CP ON CP.SEQUENCIAL_CONDICAO_PAGAMENTO = P.SEQUENCIAL_CONDICAO_PAGAMENTO\n"
            "  LEFT JOIN VELNO_VEN.CATEGORIA_PEDIDO CAT ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO\n"
            "  LEFT JOIN VELNO_FIN.SITUACAO_CLIENTE SCL ON SCL.SEQUENCIAL_SITUACAO_CLIENTE = C.SEQUENCIAL_SITUACAO_CLIENTE\n"
            "  LEFT JOIN VELNO_FIN.ESPECIE_COBRANCA ES ON ES.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
            "  LEFT JOIN VELNO_VEN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA\n"
            "  LEFT JOIN VELNO_FIN.CLIENTE CR ON CR.CODIGO_CLIENTE = P.CODIGO_CLIENTE_REMESSA\n"
            "  LEFT JOIN VELNO_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = P.NOTA_DEVOLUCAO\n"
            "  LEFT JOIN VELNO_VEN.PARAMETROS PM ON PM.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
            "  LEFT JOIN VELNO_VEN.EQUIPE_VENDA EV ON EV.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA\n"
            "  CROSS JOIN VELNO.CONFIG_VELNO CF\n"
            "  CROSS JOIN LATERAL (\n"
            "    SELECT NVL(SUM(%1), 0) AS VALOR_TOTAL, COUNT(IT.SEQUENCIAL_ITEM_PEDIDO) AS QUANTIA_ITENS,\n"
            "           COUNT(CASE WHEN IT.EXPEDIDO = 1 THEN 1 END) AS COUNT_EXPEDIDO,\n"
            "           NVL(SUM(IT.QUANTIDADE_EXPEDIDO), 0) AS QTDE_EXPEDIDO, NVL(SUM(IT.QUANTIDADE_PESO), 0) AS QTDE_PESO,\n"
            "           SUM(PKG_ITEM_PRECO.CALCULA_FATOR(P.SEQUENCIAL_TABELA_PRECO, IT.SEQUENCIAL_PRODUTO,\n"
            "                 CASE WHEN IT.EXPEDIDO = 1 THEN COALESCE(NULLIF(IT.QUANTIDADE_EXPEDIDO, 0), IT.QUANTIDADE)\n"
            "                      WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' THEN NVL(IT.QUANTIDADE, 0)\n"
            "                      ELSE IT.QUANTIDADE / NULLIF(%2, 0) END)) AS TOTAL_FATOR,\n"
            "           NVL((SELECT ECR.PEDIDO_MINIMO FROM VELNO_FIN.ESPECIE_COBRANCA_REPRES ECR\n"
            "                 WHERE ECR.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE\n"
            "                   AND ECR.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA FETCH FIRST 1 ROWS ONLY), 0) AS PEDIDO_MINIMO,\n"
            "           (SELECT COUNT(*) FROM VELNO_FIN.ESPECIE_COBRANCA_CLIENTE ECC\n"
            "             WHERE ECC.CODIGO_CLIENTE = P.CODIGO_CLIENTE) AS ESPCOB_CLIENTE,\n"
            "           NVL(PM.CORTE_AUTOMATICO_PEDIDO, 0) AS CORTE_AUTOMATICO_PEDIDO,\n"
            "           CASE WHEN TP.TIPO_QTDE_NEGOCIADA = 'P' AND TP.VARIACAO_UNIDADE_VENDIDA = 1 THEN 1 ELSE 0 END AS PEDIDO_MIX\n"
            "      FROM VELNO_VEN.ITEM_PEDIDO IT\n"
            "      JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO\n"
            "     WHERE IT.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND IT.SEQUENCIAL_ITEM_PEDIDO > 0\n"
            "     GROUP BY PM.CORTE_AUTOMATICO_PEDIDO, TP.TIPO_QTDE_NEGOCIADA, TP.VARIACAO_UNIDADE_VENDIDA) D\n"
            " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
            "   AND ((P.ID_EQUIPE_VENDA IS NULL AND EXISTS (\n"
            "          SELECT 1 FROM VELNO_RH.FUNCIONARIO FU\n"
            "           WHERE FU.USERNAME = SESSION_USER\n"
            "             AND (FU.VISUALIZAR_PEDIDOS = 1\n"
            "                  OR (FU.VISUALIZAR_PEDIDOS = 0 AND EXISTS (\n"
            "                        SELECT 1 FROM VELNO_FIN.REGIAO_USUARIO RU\n"
            "                         WHERE RU.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA\n"
            "                           AND RU.USERNAME = SESSION_USER)))\n"
            "             AND (FU.VISUALIZA_PEDIDOS_USUARIO = 0\n"
            "                  OR (FU.VISUALIZA_PEDIDOS_USUARIO = 1\n"
            "                      AND (P.USUARIO_DIGITACAO = SESSION_USER OR R.ID_ENTIDADE = FU.ID_ENTIDADE)))))\n"
            "     OR (P.ID_EQUIPE_VENDA IS NOT NULL AND EXISTS (\n"
            "          SELECT 1 FROM VELNO_VEN.EQUIPE_VENDA_USUARIO EVU\n"
            "           WHERE EVU.ID_EQUIPE_VENDA = P.ID_EQUIPE_VENDA AND EVU.USERNAME = SESSION_USER)))")
            .arg(valorItem(kPeso, QStringLiteral("0")), kPeso, descricaoCartao()),
        {{QStringLiteral("VALOR_TOTAL_PEDIDO"), QStringLiteral("#,###,###,##0.00")},
         {QStringLiteral("DESCONTO_PROMOCIONAL"), QStringLiteral(",0.000000")},
         {QStringLiteral("DESCONTO_ESPECIAL"), QStringLiteral(",0.00")},
         {QStringLiteral("DESCONTO_DUPLICATA"), QStringLiteral(",0.00")},
         {QStringLiteral("VALOR_FRETE"), QStringLiteral(",0.00")}});
}

StatementDef qEmpresas()
{
    // A company is listed only when it appears among the permitted companies and has sales
    // parameters. Its label puts the code in two digits before the name, e.g. code 7 gives "(07) "
    // followed by the company name.
    return def("Q_Empresas",
               QStringLiteral("SELECT E.CODIGO_EMPRESA, CONCAT('(', TO_CHAR(E.CODIGO_EMPRESA, 'FM09'), ') ', E.RAZAO_SOCIAL) AS RAZAO_SOCIAL\n"
                              "  FROM VELNO_FIS.EMPRESA E\n"
                              " WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                              "   AND EXISTS (SELECT 1 FROM VELNO.EMPRESAS_PERMITIDAS EP WHERE EP.CODIGO_EMPRESA = E.CODIGO_EMPRESA)\n"
                              "   AND EXISTS (SELECT 1 FROM VELNO_VEN.PARAMETROS PA WHERE PA.CODIGO_EMPRESA = E.CODIGO_EMPRESA)"));
}

StatementDef qCliente()
{
    // Selects by entity code with a left join, so an entity that is not a customer still gives a
    // row with null customer columns. `TEM_SECAO` counts the customer's commercial sections.
    return def("Q_Cliente",
               QStringLiteral("SELECT E.ID_ENTIDADE, C.CGC_MATRIZ, C.TIPO_LIMITE_PEDIDO, C.CODIGO_CLIENTE, C.EXIGE_INF_PEDIDO_COMPRA_XML,\n"
                              "       (SELECT COUNT(*) FROM VELNO_VEN.SECAO_COMERCIAL_CLIENTE S WHERE S.CODIGO_CLIENTE = C.CODIGO_CLIENTE) AS TEM_SECAO,\n"
                              "       NVL(C.IGNORAR_LIMITE_CREDITO_MATRIZ, 0) AS IGNORAR_LIMITE_CREDITO_MATRIZ\n"
                              "  FROM VELNO_VEN.ENTIDADE E\n"
                              "  LEFT JOIN VELNO_FIN.CLIENTE C ON C.ID_ENTIDADE = E.ID_ENTIDADE\n"
                              " WHERE E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE"));
}

StatementDef qCreditoCliente()
{
    // One money format, applied to every credit amount listed below.
    const QString m = QStringLiteral("#,###,###,##0.00");
    QList<FieldFormat> f;
    for (const char* c : {"VALOR_LIMITE_PEDIDO", "VALOR_LIMITE_PEDIDO_REDE", "VALOR_CREDITO_TOTAL", "VALOR_TOLERANCIA_CTG",
                          "VALOR_DEBITO_FINANCEIRO", "VALOR_DEBITO_PEDIDOS_PENDENTES", "VALOR_DEBITO_PED_EXIBICAO",
                          "VALOR_DEBITO_TOTAL", "VALOR_DISPONIVEL", "VALOR_DISPONIVEL_EXIBICAO"})
        f << FieldFormat{QString::fromLatin1(c), m};
    // Available credit = credit limit + category tolerance − financial debt − pending orders.
    // Example: limit 10000, tolerance 10 % (1000), debt 3000, pending 2500 gives 5500. The
    // tolerance is already 0 when either the limit or the category is missing. The state
    // registration is shown upper-cased with '.', '-' and '/' removed.
    return def("Q_Credito_Cliente",
               QStringLiteral(
                   "SELECT X.*, NVL(X.DEBITO, 0) + NVL(X.PENDENTES, 0) AS VALOR_DEBITO_TOTAL,\n"
                   "       NVL(X.VALOR_CREDITO_TOTAL, 0) + X.VALOR_TOLERANCIA_CTG - NVL(X.DEBITO, 0) - NVL(X.PENDENTES, 0) AS VALOR_DISPONIVEL,\n"
                   "       NVL(X.VALOR_CREDITO_TOTAL, 0) + X.VALOR_TOLERANCIA_CTG - NVL(X.DEBITO, 0) - NVL(X.PENDENTES, 0) AS VALOR_DISPONIVEL_EXIBICAO,\n"
                   "       X.DEBITO AS VALOR_DEBITO_FINANCEIRO, X.PENDENTES AS VALOR_DEBITO_PEDIDOS_PENDENTES,\n"
                   "       X.PENDENTES AS VALOR_DEBITO_PED_EXIBICAO\n"
                   "  FROM (SELECT SC.DESCRICAO AS DESCRICAO_SITUACAO, NVL(C.LIMITE_PEDIDO, 0) AS VALOR_LIMITE_PEDIDO,\n"
                   "               NVL((SELECT M.LIMITE_PEDIDO FROM VELNO_FIN.CLIENTE M WHERE M.CGC = C.CGC_MATRIZ\n"
                   "                     FETCH FIRST 1 ROWS ONLY), 0) AS VALOR_LIMITE_PEDIDO_REDE,\n"
                   "               PKG_CLIENTE.LIMITE_CREDITO(C.CODIGO_CLIENTE) AS VALOR_CREDITO_TOTAL,\n"
                   "               NVL(PKG_CLIENTE.LIMITE_CREDITO(C.CODIGO_CLIENTE), 0)\n"
                   "                 * NVL((SELECT CT.TOLERANCIA / 100 FROM VELNO_VEN.CATEGORIA_PEDIDO CT\n"
                   "                         WHERE CT.SEQUENCIAL_CATEGORIA_PEDIDO = :SEQUENCIAL_CATEGORIA_PEDIDO), 0) AS VALOR_TOLERANCIA_CTG,\n"
                   "               PKG_CLIENTE.VALOR_DEBITO(C.CODIGO_CLIENTE) AS DEBITO,\n"
                   "               PKG_CLIENTE.PEDIDOS_PENDENTES(C.CODIGO_CLIENTE, 0, 0) AS PENDENTES,\n"
                   "               SUBSTR(PKG_PEDIDO.VENCIMENTO_TITULOS(CAST(:DATA_ENTREGA AS timestamp), :SEQUENCIAL_CONDICAO_PAGAMENTO,\n"
                   "                                                    :CODIGO_EMPRESA), 1, 100) AS VENCIMENTOS,\n"
                   "               UPPER(TRANSLATE(TRIM(C.INSCRICAO_ESTADUAL), 'x.-/', 'x')) AS INSCRICAO_ESTADUAL, C.UF, C.TIPO_PESSOA,\n"
                   "               C.BLOQUEIO_LIMITE AS BLOQUEIO_LIMITE_CLIENTE, C.FORMA_ANALISE_CREDITO, C.CODIGO_CLIENTE\n"
                   "          FROM VELNO_FIN.CLIENTE C\n"
                   "          LEFT JOIN VELNO_FIN.SITUACAO_CLIENTE SC ON SC.SEQUENCIAL_SITUACAO_CLIENTE = C.SEQUENCIAL_SITUACAO_CLIENTE\n"
                   "         WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE) X"),
               f);
}

StatementDef qObservacoes()
{
    // The second branch yields a row of blanks when the order does not exist, so this dataset
    // always has exactly one row for the notes tab.
    return def("Q_Observacoes",
               QStringLiteral("SELECT P.OBSERVACAO, P.OBSERVACAO_NOTA, P.OBSERVACAO_CORPO_NOTA, P.OBSERVACAO_CERTIFICADO,\n"
                              "       P.OBSERVACAO_FRETE, P.OBSERVACAO_PEDIDO, P.OBSERVACAO_NOTA_REMESSA\n"
                              "  FROM VELNO_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                              "UNION ALL\n"
                              "SELECT ' ', ' ', ' ', ' ', ' ', ' ', ' '\n"
                              " WHERE NOT EXISTS (SELECT 1 FROM VELNO_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO)"));
}

StatementDef qItemPedido()
{
    // The minimum price of every item comes from the price function inside
    // this statement (one call per row on the server, no statement per
    // item); a closed order skips it and shows 0.
    return def(
        "Q_Item_Pedido",
        QStringLiteral(
            "WITH O AS (\n"
            "  SELECT P.SEQUENCIAL_PEDIDO, P.SEQUENCIAL_TABELA_PRECO, P.CODIGO_EMPRESA, P.CODIGO_CLIENTE,\n"
            "         P.SEQUENCIAL_CONDICAO_PAGAMENTO, P.DATA_EMISSAO, P.SEQUENCIAL_REGIAO_VENDA, P.CODIGO_REPRESENTANTE,\n"
            "         P.ID_ESPECIE_COBRANCA, P.ID_SECAO_COMERCIAL, NVL(P.QUANTIDADE_PREVISTA, 0) AS QUANTIDADE_PREVISTA,\n"
            "         NVL(P.FECHADO, 0) AS FECHADO,\n"
            "         CASE WHEN TP.TIPO_QTDE_NEGOCIADA = 'P' AND TP.VARIACAO_UNIDADE_VENDIDA = 1 THEN 1 ELSE 0 END AS MIX,\n"
            "         CASE WHEN CF.CODIGO_PAIS_EMPRESA = 5860 AND CF.MOEDA_ESTRANGEIRA1 = CAST(:V_INDICE_DOLAR AS numeric)\n"
            "              THEN 1 ELSE 0 END AS MOEDA3\n"
            "    FROM VELNO_VEN.PEDIDO P\n"
            "    LEFT JOIN VELNO_VEN.TABELA_PRECO TP ON TP.SEQUENCIAL_TABELA_PRECO = P.SEQUENCIAL_TABELA_PRECO\n"
            "    CROSS JOIN VELNO.CONFIG_VELNO CF\n"
            "   WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO),\n"
            "I AS (\n"
            "  SELECT IT.SEQUENCIAL_ITEM_PEDIDO, IT.SEQUENCIAL_PRODUTO, IT.VALOR_UNITARIO, IT.ROTULO, IT.QUANTIDADE_EXPEDIDO,\n"
            "         ROUND(IT.QUANTIDADE, 3) AS QUANTIDADE, ROUND(IT.QUANTIDADE_ORIGINAL, 3) AS QUANTIDADE_ORIGINAL,\n"
            "         NVL(IT.QUANTIDADE_CORTE, 0) AS QUANTIDADE_CORTE, NVL(IT.ID_CAMPANHA_FIFO, 0) AS ID_CAMPANHA_FIFO,\n"
            "         PR.CODIGO_PRODUTO, PR.DESCRICAO AS NOME, PR.SEQUENCIAL_LINHA,\n"
            "         CASE IT.TIPO_UNIDADE_MEDIDA WHEN 'U' THEN 'UN' WHEN 'P' THEN 'KG' END AS TIPO_UNIDADE_MEDIDA,\n"
            "         CAST(NULL AS date) AS DATA_VALIDADE,\n"
            "         %1 AS VALOR_TOTAL,\n"
            "         NVL(CASE WHEN IT.EXPEDIDO = 1 THEN COALESCE(NULLIF(IT.QUANTIDADE_PESO, 0), IT.QUANTIDADE)\n"
            "                  WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' THEN IT.QUANTIDADE * %2\n"
            "                  ELSE IT.QUANTIDADE END, 0) AS PESO_ITEM,\n"
            "         CASE WHEN IT.EXPEDIDO = 1 THEN COALESCE(NULLIF(IT.QUANTIDADE_EXPEDIDO, 0), IT.QUANTIDADE)\n"
            "              WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' THEN NVL(IT.QUANTIDADE, 1)\n"
            "              WHEN IT.QUANTIDADE / NULLIF(%2, 0) >= 1 THEN IT.QUANTIDADE / NULLIF(%2, 0)\n"
            "              ELSE 1 END AS QUANTIDADE_ITEM,\n"
            "         PKG_ITEM_PRECO.CALCULA_FATOR(O.SEQUENCIAL_TABELA_PRECO, IT.SEQUENCIAL_PRODUTO,\n"
            "           CASE WHEN IT.EXPEDIDO = 1 THEN COALESCE(NULLIF(IT.QUANTIDADE_EXPEDIDO, 0), IT.QUANTIDADE)\n"
            "                WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' THEN NVL(IT.QUANTIDADE, 0)\n"
            "                ELSE IT.QUANTIDADE / NULLIF(%2, 0) END) AS QUANTIDADE_ITEM_FATOR,\n"
            "         O.SEQUENCIAL_TABELA_PRECO, O.FECHADO, O.MIX, O.QUANTIDADE_PREVISTA\n"
            "    FROM O\n"
            "    JOIN VELNO_VEN.ITEM_PEDIDO IT ON IT.SEQUENCIAL_PEDIDO = O.SEQUENCIAL_PEDIDO AND IT.SEQUENCIAL_ITEM_PEDIDO > 0\n"
            "    JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO),\n"
            "T AS (\n"
            "  SELECT I.*, ROW_NUMBER() OVER (ORDER BY I.SEQUENCIAL_ITEM_PEDIDO) - 1 AS NUM_LINHA,\n"
            "         SUM(CASE WHEN NVL(I.ROTULO, ' ') <> 'CANCELADO' THEN I.VALOR_TOTAL END) OVER () AS VALOR_TOTAL_GERAL_PEDIDO,\n"
            "         SUM(CASE WHEN NVL(I.ROTULO, ' ') <> 'CANCELADO' THEN I.QUANTIDADE_ITEM_FATOR END) OVER () AS TOTAL_QUANTIDADE_ITEM\n"
            "    FROM I)\n"
            "SELECT T.*,\n"
            "       CASE WHEN T.FECHADO > 0 THEN CAST(0 AS numeric(15,4)) ELSE NVL((\n"
            "         SELECT F.PRECO_MINIMO FROM O, PKG_TABELA_PRECO.PPL_TABELA_PRECO(\n"
            "                  T.SEQUENCIAL_TABELA_PRECO, T.SEQUENCIAL_PRODUTO, O.CODIGO_EMPRESA, O.CODIGO_CLIENTE,\n"
            "                  O.SEQUENCIAL_CONDICAO_PAGAMENTO, O.DATA_EMISSAO, T.SEQUENCIAL_LINHA, O.SEQUENCIAL_REGIAO_VENDA,\n"
            "                  O.CODIGO_REPRESENTANTE, O.ID_ESPECIE_COBRANCA, O.ID_SECAO_COMERCIAL, 0,\n"
            "                  CASE WHEN T.MIX = 1 THEN GREATEST(T.QUANTIDADE_PREVISTA, NVL(T.TOTAL_QUANTIDADE_ITEM, 0))\n"
            "                       ELSE T.QUANTIDADE_ITEM_FATOR END,\n"
            "                  T.SEQUENCIAL_ITEM_PEDIDO, T.ID_CAMPANHA_FIFO) F\n"
            "          FETCH FIRST 1 ROWS ONLY), 0) END AS PRECO_MINIMO\n"
            "  FROM T ORDER BY T.SEQUENCIAL_ITEM_PEDIDO")
            .arg(valorItem(kPeso, QStringLiteral("O.MOEDA3")), kPeso),
        {{QStringLiteral("VALOR_UNITARIO"), QStringLiteral("###,##0.0000")},
         {QStringLiteral("QUANTIDADE_EXPEDIDO"), QStringLiteral("###,###0.000")},
         {QStringLiteral("PESO_ITEM"), QStringLiteral("###,###0.000")},
         {QStringLiteral("QUANTIDADE_ITEM"), QStringLiteral("###,###0")},
         {QStringLiteral("PRECO_MINIMO"), QStringLiteral("###,##0.0000")}});
}

StatementDef qModalidadePadrao()
{
    // Lists every freight mode except the customer's own. `PADRAO` is 1 for the company's default
    // mode, and the customer's mode is added with `PADRAO` 1 and its own `COBRAR_FRETE_VENDA`.
    // Rows are sorted by `PADRAO` descending, then by code. Modes 3 and 4 appear only when the
    // invoice XML version starts with 4 or more. `IS DISTINCT FROM` keeps every mode when the
    // customer has none.
    return def(
        "Q_ModalidadePadrao",
        QStringLiteral(
            "SELECT M.CODIGO_MODALIDADE_FRETE, SUBSTR(CONCAT(M.CODIGO_MODALIDADE_FRETE, ' - ', M.DESCRICAO), 1, 120) AS DESC_MODALIDADE,\n"
            "       CASE WHEN M.CODIGO_MODALIDADE_FRETE = PA.FRETE_PADRAO THEN 1 ELSE 0 END AS PADRAO, 0 AS COBRAR_FRETE_VENDA\n"
            "  FROM VELNO_FIS.MODALIDADE_FRETE_NFE M\n"
            "  JOIN VELNO_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
            " WHERE (CAST(SUBSTR(NVL(PA.VERSAO_XML_NFE, '0'), 1, 1) AS integer) >= 4 OR M.CODIGO_MODALIDADE_FRETE NOT IN (3, 4))\n"
            "   AND M.CODIGO_MODALIDADE_FRETE IS DISTINCT FROM (SELECT C.CODIGO_MODALIDADE_FRETE FROM VELNO_FIN.CLIENTE C\n"
            "                                                  WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE)\n"
            "UNION ALL\n"
            "SELECT M.CODIGO_MODALIDADE_FRETE, SUBSTR(CONCAT(M.CODIGO_MODALIDADE_FRETE, ' - ', M.DESCRICAO), 1, 120), 1,\n"
            "       C.COBRAR_FRETE_VENDA\n"
            "  FROM VELNO_FIN.CLIENTE C JOIN VELNO_FIS.MODALIDADE_FRETE_NFE M ON M.CODIGO_MODALIDADE_FRETE = C.CODIGO_MODALIDADE_FRETE\n"
            " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
            " ORDER BY 3 DESC, 1"));
}

StatementDef qLocalEntrega()
{
    // Builds `CASE WHEN L.BAIRRO IS NOT NULL THEN CONCAT('Bairro: ', L.BAIRRO) END`-style text, so
    // a missing column stays null instead of showing a bare label.
    auto linha = [](const char* rotulo, const char* coluna, const char* alias) {
        return QStringLiteral("CASE WHEN %1 IS NOT NULL THEN CONCAT('%2', %1) END").arg(QString::fromLatin1(alias) + QLatin1Char('.') + QString::fromLatin1(coluna), QString::fromUtf8(rotulo));
    };
    // A delivery-place line is null for every row when `:LOCAL_ENTREGA` is 0, so only the
    // customer's own address lines show.
    auto local = [&](const char* rotulo, const char* coluna) {
        return QStringLiteral("CASE WHEN :LOCAL_ENTREGA = 0 THEN NULL ELSE %1 END").arg(linha(rotulo, coluna, "L"));
    };
    // The left join gives one row per delivery place, or a single row with the customer's address
    // when it has none. `:SEQUENCIAL_LOCAL_ENTREGA` 0 keeps every place; any other value keeps
    // only that place.
    return def("Q_LocalEntrega",
               QStringLiteral(
                   "SELECT CASE WHEN CL.ENDERECO IS NOT NULL THEN CONCAT('Endereço: ', CL.ENDERECO, ' ', CL.NUMERO) END AS ENDERECO_CLIENTE,\n"
                   "       %1 AS BAIRRO_CLIENTE, %2 AS CIDADE_CLIENTE, %3 AS CEP_CLIENTE, %4 AS UF_CLIENTE,\n"
                   "       L.SEQUENCIAL_LOCAL_ENTREGA,\n"
                   "       CASE WHEN :LOCAL_ENTREGA = 0 OR L.ENDERECO IS NULL THEN NULL\n"
                   "            ELSE CONCAT('Endereço: ', L.ENDERECO, ' ', L.NUMERO) END AS ENDERECO_LOCAL_ENTREGA,\n"
                   "       %5 AS BAIRRO_LOCAL_ENTREGA, %6 AS CIDADE_LOCAL_ENTREGA, %7 AS CEP_LOCAL_ENTREGA, %8 AS UF_LOCAL_ENTREGA\n"
                   "  FROM VELNO_FIN.CLIENTE CL\n"
                   "  LEFT JOIN VELNO_FIN.LOCAL_ENTREGA L ON L.CODIGO_CLIENTE = CL.CODIGO_CLIENTE\n"
                   " WHERE CL.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                   "   AND (:SEQUENCIAL_LOCAL_ENTREGA = 0 OR NVL(L.SEQUENCIAL_LOCAL_ENTREGA, 0) = :SEQUENCIAL_LOCAL_ENTREGA)\n"
                   " ORDER BY L.SEQUENCIAL_LOCAL_ENTREGA")
                   .arg(linha("Bairro: ", "BAIRRO", "CL"), linha("Cidade: ", "CIDADE", "CL"), linha("Cep: ", "CEP", "CL"),
                        linha("UF: ", "UF", "CL"), local("Bairro: ", "BAIRRO"), local("Cidade: ", "CIDADE"),
                        local("Cep: ", "CEP"), local("UF: ", "UF")));
}

StatementDef qHistoricoReentrega()
{
    // One row per re-delivery occurrence of the order, newest delivery-control date first.
    return def("Q_HistoricoReentrega",
               QStringLiteral("SELECT CP.SEQUENCIAL_ROMANEIO_REENTREGA AS ROMANEIO, B.ID_BOLETIM_OCORRENCIA_DEV,\n"
                              "       CONCAT(M.ID_MOTIVO_DEVOLUCAO_VENDA, ' - ', M.DESCRICAO) AS MOTIVO_OCORRENCIA,\n"
                              "       B.OBSERVACAO, CP.USUARIO, CP.DATA\n"
                              "  FROM VELNO_VEN.BOLETIM_OCORRENCIA_DEV B\n"
                              "  JOIN VELNO_VEN.MOTIVO_DEVOLUCAO_VENDA M ON M.ID_MOTIVO_DEVOLUCAO_VENDA = B.ID_MOTIVO_DEVOLUCAO_VENDA\n"
                              "  JOIN VELNO_VEN.CONTROLE_PEDIDO_ENTREGAS CP ON CP.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO\n"
                              "       AND CP.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV\n"
                              " WHERE B.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                              " ORDER BY CP.DATA DESC, B.ID_BOLETIM_OCORRENCIA_DEV"));
}

StatementDef qDescontos()
{
    // The representative's discount rights and the customer's special-discount permission come
    // with the condition-based discount values. `ALIQUOTA_SUFRAMA` is the largest rate for the
    // order's category and the region of the customer's state.
    return def("Q_Descontos",
               QStringLiteral(
                   "SELECT NVL(R.DESCONTO_PROMOCIONAL, 0) AS DESCONTO_PROMOCIONAL, NVL(R.DESCONTO_CONCEDIDO, 0) AS DESCONTO_CONCEDIDO,\n"
                   "       NVL(R.DESCONTO_ESPECIAL, 0) AS DESCONTO_ESPECIAL, NVL(C.PERMITIR_DESCONTO_ESPECIAL, 0) AS CLIENTE_PERMITE_ESPECIAL,\n"
                   "       PKG_CONDICAO_DESCONTO.DESCONTO_PROMOCIONAL(:CODIGO_EMPRESA, :CODIGO_REPRESENTANTE, :CODIGO_CLIENTE,\n"
                   "         :ESPECIE_COBRANCA, :CONDICAO_PAGAMENTO) AS VALOR_DESCONTO_PROMOCIONAL,\n"
                   "       PKG_CONDICAO_DESCONTO.DESCONTO_ESPECIAL(:CODIGO_EMPRESA, :CODIGO_REPRESENTANTE, :CODIGO_CLIENTE,\n"
                   "         :ESPECIE_COBRANCA, :CONDICAO_PAGAMENTO) AS VALOR_DESCONTO_ESPECIAL,\n"
                   "       PKG_CONDICAO_DESCONTO.DESCONTO_FINANCEIRO(:CODIGO_EMPRESA, :CODIGO_REPRESENTANTE, :CODIGO_CLIENTE,\n"
                   "         :ESPECIE_COBRANCA, :CONDICAO_PAGAMENTO) AS DESCONTO_FINANCEIRO,\n"
                   "       C.SUFRAMA, C.DATA_VALIDADE_SUFRAMA,\n"
                   "       (SELECT MAX(G.DESCONTO_SUFRAMA) FROM VELNO_VEN.ITEM_GRUPO_ICMS G\n"
                   "         WHERE G.SEQUENCIAL_CATEGORIA_PEDIDO = :SEQUENCIAL_CATEGORIA_PEDIDO\n"
                   "           AND G.DESTINO = E.CODIGO_REGIAO_UF) AS ALIQUOTA_SUFRAMA\n"
                   "  FROM VELNO_FIN.CLIENTE C\n"
                   "  LEFT JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE\n"
                   "  LEFT JOIN VELNO_MAT.ESTADO E ON E.UF = C.UF\n"
                   " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE"));
}

StatementDef qSituacaoLink()
{
    // `ULTIMO_STATUS` is the status of the order's card history row with the highest id; `EVENTOS`
    // counts all of its history rows.
    return def("Q_SituacaoLink",
               QStringLiteral(
                   "SELECT P.ID_LINK, P.CARTAO_SITUACAO,\n"
                   "       %1 AS DESCRICAO_CARTAO_SITUACAO,\n"
                   "       (SELECT H.STATUS FROM VELNO_VEN.HISTORICO_TRANSACAO_CARTAO H WHERE H.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
                   "         ORDER BY H.ID_HISTORICO_TRANSACAO_CARTAO DESC FETCH FIRST 1 ROWS ONLY) AS ULTIMO_STATUS,\n"
                   "       (SELECT COUNT(*) FROM VELNO_VEN.HISTORICO_TRANSACAO_CARTAO H WHERE H.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)\n"
                   "         AS EVENTOS\n"
                   "  FROM VELNO_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")
                   .arg(descricaoCartao()));
}

QList<StatementDef> catalogo()
{
    // The eleven statements of the inquiry; the chain-distribution statement is opened separately
    // in `abre`.
    return {qDetalhesPedido(),   qEmpresas(),          qCliente(),   qCreditoCliente(),
            qObservacoes(),      qItemPedido(),        qModalidadePadrao(), qLocalEntrega(),
            qHistoricoReentrega(), qDescontos(),       qSituacaoLink()};
}

QString corSituacao(const QString& s)
{
    // The same colours as the agent's order list.
    const unsigned cor = sales::minhasvendas::corSituacao(s);
    // A colour of 0 gives an empty string; any other value becomes six upper-case hex digits, e.g.
    // 0xff8000 gives "#FF8000".
    return cor ? QStringLiteral("#%1").arg(cor, 6, 16, QLatin1Char('0')).toUpper() : QString();
}

Descontos visualizaDescontos(const EntradaDescontos& e)
{
    Descontos d;
    const db::Decimal zero;
    // The tab is hidden only when there is no promotional or conceded right, no positive
    // promotional or financial value, no valid SUFRAMA, and the customer-permits-special and
    // special-right flags are not both 1. A hidden tab leaves every other member as
    // default-constructed.
    d.aba = !(e.direitoPromocional != 1 && !(e.valorPromocional > zero) && e.direitoConcedido != 1
              && !(e.valorFinanceiro > zero) && !e.suframaValido
              && (e.clientePermiteEspecial != 1 || e.direitoEspecial != 1));
    if (!d.aba)
        return d;
    // A valid SUFRAMA checks the promotional field and marks the SUFRAMA note without setting
    // `promocionalHabilitado` here.
    if (e.suframaValido) {
        d.promocional = true;
        d.notaSuframa = true;
    } else {
        d.promocional = e.direitoPromocional == 1;
        d.promocionalHabilitado = d.promocional;
    }
    // A positive value already on the order checks the field and disables it. This holds whatever
    // the right was, and it overrides the SUFRAMA branch's enabled state.
    if (e.valorPromocional > zero) {
        d.promocional = true;
        d.promocionalHabilitado = false;
    }
    d.financeiro = e.direitoConcedido == 1;
    d.financeiroHabilitado = d.financeiro;
    if (e.valorFinanceiro > zero) {
        d.financeiro = true;
        d.financeiroHabilitado = false;
    }
    // The special discount needs both the customer's permission and the representative's right; a
    // positive special value alone checks it while the tab is shown.
    d.especial = e.clientePermiteEspecial == 1 && e.direitoEspecial == 1;
    d.especialHabilitado = d.especial;
    if (e.valorEspecial > zero) {
        d.especial = true;
        d.especialHabilitado = false;
    }
    // The query changes nothing: a field shown enabled is still read only;
    // "enabled" only says the representative could have typed it.
    return d;
}

QString SituacaoLink::texto() const
{
    // No link status shows the card description alone (possibly empty). No card description gives
    // e.g. "Link: Pago". Both give e.g. "Financeiro Aprovado — Link: Pago".
    if (ultimoStatus.isEmpty())
        return cartaoSituacao;
    if (cartaoSituacao.isEmpty())
        return QStringLiteral("Link: %1").arg(ultimoStatus);
    return QStringLiteral("%1 — Link: %2").arg(cartaoSituacao, ultimoStatus);
}

// ---------------------------------------------------------------- ConsultaPedido

ConsultaPedido::ConsultaPedido(db::Connection& conn) : m_conn(conn) {}
ConsultaPedido::~ConsultaPedido() = default;

db::ClientDataSet& ConsultaPedido::ds(const QString& nome) const
{
    // Throws `std::out_of_range` for a statement never opened through `abreDs`, so every reader
    // here needs `abre` to have run first.
    const auto it = m_ds.find(nome);
    if (it == m_ds.end())
        throw std::out_of_range(("ConsultaPedido: no dataset " + nome).toStdString());
    return *it->second;
}

// Binds every named parameter, then reloads the one dataset kept under the statement's name.
// References returned earlier keep pointing at the same object after a reopen.
db::ClientDataSet& ConsultaPedido::abreDs(const StatementDef& d, const std::map<QString, QVariant>& params)
{
    db::Query q(m_conn, d.sql);
    for (const auto& [nome, valor] : params)
        q.setParam(nome, valor);
    q.open();
    auto& slot = m_ds[d.name];
    if (!slot)
        slot = std::make_unique<db::ClientDataSet>(d.name);
    slot->openFromResult(*q.result());
    // Formats are set after each load, and only on fields the result actually has.
    for (const FieldFormat& f : d.formats)
        if (db::Field* campo = slot->findField(f.field))
            campo->setDisplayFormat(f.format);
    return *slot;
}

bool ConsultaPedido::temPedido() const
{
    return !ds(QStringLiteral("Q_DetalhesPedido")).isEmpty();
}

void ConsultaPedido::abre(double sequencialPedido, double codigoEmpresa)
{
    // Kept for `situacaoLink`, which reopens the link statement for the same order.
    m_pedido = sequencialPedido;
    db::ClientDataSet& p = abreDs(qDetalhesPedido(), {{QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido},
                                                      {QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa}});
    // With no visible order every column read through `v` is a null variant, so `n` gives 0 and
    // every flag derived below is false.
    const bool tem = !p.isEmpty();
    auto v = [&](const char* c) -> QVariant {
        const int i = p.fieldIndex(QString::fromLatin1(c));
        return tem && i >= 0 ? p.value(0, i) : QVariant();
    };
    auto n = [&](const char* c) { return v(c).toDouble(); };
    painelEquipeVenda = v("FILTRO_DIGITACAO_PEDIDO").toString() == QLatin1String("E");
    permiteLiberarPrecoVenda = n("PERMITE_LIBERAR_PRECO_VENDA") == 1;
    // The company comes from the order row when there is one, else from the argument.
    const double empresa = tem ? n("CODIGO_EMPRESA") : codigoEmpresa;
    abreDs(qEmpresas(), {{QStringLiteral("CODIGO_EMPRESA"), empresa}});
    pais5860 = tem && n("CODIGO_PAIS_EMPRESA") == 5860;
    indiceMoeda = pais5860 ? qint64(n("ID_INDICE")) : 0;
    // Three-decimal totals apply only for country code 5860 when the price table's index is set
    // and equals the configured foreign currency 1.
    totaisTresDecimais = pais5860 && indiceMoeda != 0 && qint64(n("MOEDA_ESTRANGEIRA1")) == indiceMoeda;

    // The customer is found through its entity code from the details row; `codigoCliente` is 0
    // when no customer row is found.
    db::ClientDataSet& cli = abreDs(qCliente(), {{QStringLiteral("CODIGO_ENTIDADE"), n("CODIGO_ENTIDADE_CLIENTE")}});
    const bool temCli = !cli.isEmpty();
    auto vc = [&](const char* c) -> QVariant {
        const int i = cli.fieldIndex(QString::fromLatin1(c));
        return temCli && i >= 0 ? cli.value(0, i) : QVariant();
    };
    const double codigoCliente = vc("CODIGO_CLIENTE").toDouble();
    abreDs(qCreditoCliente(), {{QStringLiteral("CODIGO_CLIENTE"), codigoCliente},
                               {QStringLiteral("DATA_ENTREGA"), v("DATA_ENTREGA")},
                               {QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), n("SEQUENCIAL_CONDICAO_PAGAMENTO")},
                               {QStringLiteral("CODIGO_EMPRESA"), empresa},
                               {QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), n("SEQUENCIAL_CATEGORIA_PEDIDO")}});
    abreDs(qObservacoes(), {{QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido}});
    exibirQtdeNegociadaMix = v("TIPO_QTDE_NEGOCIADA").toString() == QLatin1String("P") && n("VARIACAO_UNIDADE_VENDIDA") == 1;
    // The index is passed for `MOEDA3`, which switches the item amounts to quantities rounded to 3
    // decimals; other countries pass 0.
    abreDs(qItemPedido(), {{QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido},
                           {QStringLiteral("V_INDICE_DOLAR"), pais5860 ? QVariant(indiceMoeda) : QVariant(0)}});
    db::ClientDataSet& itens = ds(QStringLiteral("Q_Item_Pedido"));
    // The item and grand-total formats replace any earlier ones and follow `totaisTresDecimais`,
    // e.g. 1234.5 shows as 1,234.500 rather than 1,234.50.
    const QString total = totaisTresDecimais ? QStringLiteral("###,###0.000") : QStringLiteral("#,###,###,##0.00");
    if (db::Field* f = itens.findField(QStringLiteral("VALOR_TOTAL")))
        f->setDisplayFormat(total);
    if (db::Field* f = itens.findField(QStringLiteral("VALOR_TOTAL_GERAL_PEDIDO")))
        f->setDisplayFormat(totaisTresDecimais ? QStringLiteral("###,##0.000") : QStringLiteral("###,##0.00"));
    abreDs(qModalidadePadrao(), {{QStringLiteral("CODIGO_EMPRESA"), empresa}, {QStringLiteral("CODIGO_CLIENTE"), n("CODIGO_CLIENTE")}});

    // Limit type "D" labels the limit per day; any other value, null included, labels it per
    // order.
    rotuloLimite = vc("TIPO_LIMITE_PEDIDO").toString() == QLatin1String("D") ? QStringLiteral("Limite p/ Dia")
                                                                             : QStringLiteral("Limite p/ Pedido");
    // The chain column shows only when the customer has a parent CNPJ and is not set to ignore the
    // parent's credit limit.
    colunaRede = !vc("CGC_MATRIZ").toString().trimmed().isEmpty() && vc("IGNORAR_LIMITE_CREDITO_MATRIZ").toInt() != 1;
    corSituacaoPedido = corSituacao(v("SITUACAO_PED").toString());

    // Must follow the details statement, whose row supplies the discount parameters.
    leDescontos();

    // Delivery: every delivery place of the customer, the order's own marked.
    const bool outroLocal = !v("SEQUENCIAL_LOCAL_ENTREGA").isNull();
    abreDs(qLocalEntrega(), {{QStringLiteral("CODIGO_CLIENTE"), n("CODIGO_CLIENTE")},
                             {QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"), 0},
                             {QStringLiteral("LOCAL_ENTREGA"), outroLocal ? 1 : 0}});
    // The re-delivery history is opened only for re-delivered orders; otherwise the flag stays
    // false and that dataset is not reopened here.
    reentregaComHistorico = false;
    if (n("REENTREGA_PEDIDO") == 1)
        reentregaComHistorico =
            !abreDs(qHistoricoReentrega(), {{QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido}}).isEmpty();

    // Tabs by category.
    db::Query cat(m_conn, QStringLiteral("SELECT SUB_OPERACAO, NVL(GERAR_NOTA_REMESSA, 0) AS GERAR_NOTA_REMESSA,\n"
                                         "       NVL(UTILIZA_NUMERACAO_NF_RESERVADA, 0) AS RESERVADA\n"
                                         "  FROM VELNO_VEN.CATEGORIA_PEDIDO WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :SEQUENCIAL_CATEGORIA_PEDIDO"));
    cat.setParam(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), n("SEQUENCIAL_CATEGORIA_PEDIDO"));
    cat.open();
    // The category columns are read by position: sub-operation, remittance-note flag,
    // reserved-numbering flag. With no category row all three tabs stay off.
    categoriaLida = cat.rowCount() > 0;
    abaExportacao = categoriaLida && cat.value(0, 0).toString() == QLatin1String("EXP");
    abaRemessa = categoriaLida && cat.value(0, 1).toInt() == 1;
    numeroReservado = pais5860 && categoriaLida && cat.value(0, 2).toInt() == 1;

    // The chain distribution, when the order has it.
    distribuicaoRede = n("DISTRIBUICAO_REDE") == 1;
    // Cleared on every open, so an order without chain distribution shows no stores from an
    // earlier order.
    lojasDistribuicao.clear();
    if (distribuicaoRede) {
        db::ClientDataSet& dist = abreDs(DistribuicaoRede::itemDistribuicaoRedeStatement(),
                                         {{QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido}});
        // Store slots run from 1 to `kMaxLojas`; a slot is listed only when its customer-code
        // column exists and is not null.
        if (!dist.isEmpty())
            for (int s = 1; s <= DistribuicaoRede::kMaxLojas; ++s) {
                const int c = dist.fieldIndex(DistribuicaoRede::colunaCodigoCliente(s));
                const int nome = dist.fieldIndex(QStringLiteral("NOME_FANTASIA_%1").arg(s));
                // The store's label is its customer code, a carriage return, then the first 11
                // characters of its trade name.
                if (c >= 0 && !dist.value(0, c).isNull())
                    lojasDistribuicao.append({s, dist.text(0, c) + QLatin1Char('\r') + dist.text(0, nome).left(11)});
            }
    }
}

void ConsultaPedido::leDescontos()
{
    // Throws when `Q_DetalhesPedido` was never opened; an empty details row passes null
    // parameters.
    const db::ClientDataSet& p = ds(QStringLiteral("Q_DetalhesPedido"));
    auto v = [&](const char* c) -> QVariant {
        const int i = p.fieldIndex(QString::fromLatin1(c));
        return !p.isEmpty() && i >= 0 ? p.value(0, i) : QVariant();
    };
    db::ClientDataSet& d = abreDs(qDescontos(), {{QStringLiteral("CODIGO_EMPRESA"), v("CODIGO_EMPRESA")},
                                                 {QStringLiteral("CODIGO_REPRESENTANTE"), v("CODIGO_REPRESENTANTE")},
                                                 {QStringLiteral("CODIGO_CLIENTE"), v("CODIGO_CLIENTE")},
                                                 {QStringLiteral("ESPECIE_COBRANCA"), v("ID_ESPECIE_COBRANCA")},
                                                 {QStringLiteral("CONDICAO_PAGAMENTO"), v("SEQUENCIAL_CONDICAO_PAGAMENTO")},
                                                 {QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), v("SEQUENCIAL_CATEGORIA_PEDIDO")}});
    EntradaDescontos e;
    // No discount row leaves `EntradaDescontos` at its defaults.
    if (!d.isEmpty()) {
        auto i = [&](const char* c) { return d.value(0, d.fieldIndex(QString::fromLatin1(c))).toInt(); };
        auto dec = [&](const char* c) { return decimalDeValor(d.value(0, d.fieldIndex(QString::fromLatin1(c)))); };
        e.direitoPromocional = i("DESCONTO_PROMOCIONAL");
        e.direitoConcedido = i("DESCONTO_CONCEDIDO");
        e.direitoEspecial = i("DESCONTO_ESPECIAL");
        e.clientePermiteEspecial = i("CLIENTE_PERMITE_ESPECIAL");
        e.valorPromocional = dec("VALOR_DESCONTO_PROMOCIONAL");
        e.valorEspecial = dec("VALOR_DESCONTO_ESPECIAL");
        e.valorFinanceiro = dec("DESCONTO_FINANCEIRO");
        const QVariant suframa = d.value(0, d.fieldIndex(u"SUFRAMA"));
        const QVariant validade = d.value(0, d.fieldIndex(u"DATA_VALIDADE_SUFRAMA"));
        const QDate emissao = v("DATA_EMISSAO").toDate();
        // SUFRAMA is valid when the registration is not blank and either there is no validity date
        // or the order's issue date is on or before it.
        e.suframaValido = !suframa.isNull() && !suframa.toString().trimmed().isEmpty()
                          && (validade.isNull() || emissao <= validade.toDate());
    }
    descontos = visualizaDescontos(e);
}

bool ConsultaPedido::abaixoDoMinimo(int linha) const
{
    // Only users allowed to release sale prices see items below the minimum price.
    if (!permiteLiberarPrecoVenda)
        return false;
    const db::ClientDataSet& it = ds(QStringLiteral("Q_Item_Pedido"));
    const int fifo = it.fieldIndex(u"ID_CAMPANHA_FIFO");
    const int unit = it.fieldIndex(u"VALOR_UNITARIO");
    const int min = it.fieldIndex(u"PRECO_MINIMO");
    // Out-of-range rows and items of a FIFO campaign are never flagged.
    if (linha < 0 || linha >= it.recordCount() || it.value(linha, fifo).toInt() != 0)
        return false;
    const QVariant u = it.value(linha, unit), m = it.value(linha, min);
    if (u.isNull() || m.isNull())
        return false;
    // The comparison uses decimals, so prices are compared exactly. Closed orders carry a minimum
    // of 0 and are never flagged.
    return decimalDeValor(u) < decimalDeValor(m);
}

bool ConsultaPedido::algumAbaixoDoMinimo() const
{
    // True as soon as one row is flagged by `abaixoDoMinimo`, under the same rules.
    const int n = ds(QStringLiteral("Q_Item_Pedido")).recordCount();
    for (int r = 0; r < n; ++r)
        if (abaixoDoMinimo(r))
            return true;
    return false;
}

SituacaoLink ConsultaPedido::situacaoLink()
{
    db::ClientDataSet& l = abreDs(qSituacaoLink(), {{QStringLiteral("SEQUENCIAL_PEDIDO"), m_pedido}});
    SituacaoLink s;
    if (l.isEmpty())
        return s;
    auto v = [&](const char* c) { return l.value(0, l.fieldIndex(QString::fromLatin1(c))); };
    // A link counts as existing while the order holds a link id or has any card history row, even
    // after the id was cleared.
    s.temLink = !v("ID_LINK").toString().trimmed().isEmpty() || v("EVENTOS").toInt() > 0;
    s.cartaoSituacao = v("DESCRICAO_CARTAO_SITUACAO").toString();
    // Statuses 1 to 8 index this table; null, 0 and values above 8 leave `ultimoStatus` empty.
    static const char* const nomes[] = {"", "Pendente", "Pago", "Negado", "Expirado", "Cancelado", "Não Finalizado",
                                        "Autorizado", "Chargeback"};
    const QVariant st = v("ULTIMO_STATUS");
    if (!st.isNull() && st.toInt() >= 1 && st.toInt() <= 8)
        s.ultimoStatus = QString::fromUtf8(nomes[st.toInt()]);
    return s;
}

QString ConsultaPedido::atualizaLink(const std::function<QString(const QString&)>& consulta, SituacaoLink& situacao)
{
    // The service gets the order number as integer text, e.g. 12345.0 becomes "12345". The
    // situation is reread afterwards, because the query may record the payment's fate on the
    // order.
    const QString r = consulta(QString::number(qint64(m_pedido)));
    situacao = situacaoLink();
    return r;
}

} // namespace sales::consulta
