/*
 * Holds the SQL statements the call session uses to look up sales and call-center parameters,
 * price tables, payment conditions, charge types, discount agreements, credit room, order items
 * and order-header choices. Each function returns a fresh StatementDef that pairs a statement name
 * with SQL text whose :NAME parameters the caller binds. Some texts are put together with
 * QString::arg from the helpers of the anonymous namespace or from sales::fragments, and a
 * placeholder used several times gets the same text at every use. lookupStatements gathers them
 * all, and lookupStatement picks one by name from that list.
 */
#include "sales/SessionLookupStatements.h"

#include "db/Dialect.h"
#include "sales/SqlFragments.h"

namespace sales::session {
namespace {

// Pairs the Latin-1 name with the SQL text. The name is the key that lookupStatement passes to
// findStatement.
StatementDef def(const char* name, const QString& sql) { return {QString::fromLatin1(name), sql}; }

// Situation of a price table T: that of its latest occurrence, 'L' when none.
const QString kSituacaoTabela = QStringLiteral(
    "COALESCE((SELECT O.SITUACAO FROM VELNO_VEN.OCORRENCIA_TABELA_PRECO O"
    " WHERE O.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO"
    " ORDER BY O.DATA DESC, O.ID_OCORRENCIA_TABELA_PRECO DESC LIMIT 1), 'L')");

// A table number that arrives as text; an empty text matches no table.
QString numeroTabela(const char* param)
{
    // The %1 becomes the parameter's name, so numeroTabela("NUMERO_TABELA") reads :NUMERO_TABELA.
    // The value is cast to varchar first so that TRIM works on whatever was bound. For example, '
    // 12 ' becomes 12, while '' turns into NULL, and a comparison with NULL never holds.
    return QStringLiteral("CAST(NULLIF(TRIM(CAST(:%1 AS varchar)), '') AS numeric)").arg(QLatin1String(param));
}

// Agent code, commission composition and description; `from` names the
// agent R and the condition.
QString comissaoRepresentante(const QString& from)
{
    // The caller's text is appended after the column list. It must alias the agent as R and the
    // commission type as TC. Both callers left-join TC, so an agent without a commission type
    // still appears, with null composition and description.
    return QStringLiteral("SELECT R.CODIGO_REPRESENTANTE, TC.COMPOSICAO, TC.DESCRICAO %1").arg(from);
}

// Every column of VELNO_VEN.ITEM_PEDIDO but the stored minimum price, which
// the lookup returns as a fresh 0 instead (the price checks fill it).
const char* const kColunasItemPedido =
    "I.SEQUENCIAL_ITEM_PEDIDO, I.SEQUENCIAL_PEDIDO, I.SEQUENCIAL_PRODUTO, I.QUANTIDADE, I.QUANTIDADE_PESO,"
    " I.QUANTIDADE_EXPEDIDO, I.VALOR_UNITARIO, I.TIPO_UNIDADE_MEDIDA, I.EXPEDIDO, I.PESO_MEDIO_ESTOQUE,"
    " I.EMBALAGEM, I.CODIGO_EMPRESA, I.CODIGO_CLIENTE, I.ROTULO, I.QUANTIDADE_ORIGINAL, I.QUANTIDADE_CORTE,"
    " I.VALOR_UNITARIO_TABELA, I.UNIDADE_MEDIDA_PEDIDO, I.DATA_ULTIMA_COMPRA, I.VALOR_ULTIMA_COMPRA,"
    " I.FORMA_EXPEDICAO_PADRAO, I.VALOR_TOTAL, I.SEQUENCIAL_PRODUTO_FATURAMENTO, I.ACRESCIMO_DESCONTO,"
    " I.TIPO_ACRESCIMO_DESCONTO, I.PESO_MINIMO_NEGOCIADO, I.VALOR_UNITARIO_MINIMO, I.OBSERVACAO_ITEM,"
    " I.QUANTIDADE_ITEM_FATOR, I.ID_CAMPANHA_FIFO, I.QUANTIDADE_RESGATADA, I.DATA_CORTE, I.USUARIO_CORTE,"
    " I.JUSTIFICATIVA_CORTE, I.DATA_DESCARTE, I.USUARIO_DESCARTE, I.MODO_EMBARQUE";

} // namespace

// ---------------------------------------------------------------- parameters

StatementDef qParametroVenda()
{
    // Returns one row per PARAMETROS row of the company. All five of its columns also appear in
    // Q_ParametrosVendas.
    return def("Q_ParametroVenda",
               QStringLiteral("SELECT P.HABILITA_CRITERIO_FATURAMENTO, P.CONSULTA_SINTEGRA, P.CONSULTA_SINTEGRA_MARCHANT,"
                              " P.CORTE_AUTOMATICO_PEDIDO, P.TABELA_PRECO_DESCENTRALIZADA"
                              " FROM VELNO_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
}

StatementDef qParametrosVendas()
{
    // Only BUSCA_ESPECIE_COBRANCA_VENDA is wrapped in NVL, so a null there reads as 0. Every other
    // column comes back as stored and may be null.
    return def("Q_ParametrosVendas",
               QStringLiteral("SELECT P.HABILITA_CRITERIO_FATURAMENTO, P.CONSULTA_SINTEGRA, P.CONSULTA_SINTEGRA_MARCHANT,"
                              " P.UTILIZA_FRETE_PEDIDO, P.CORTE_AUTOMATICO_PEDIDO, P.ALMOXARIFADO_PADRAO,"
                              " P.LAYOUT_EXPORTACAO_DADOS,"
                              " NVL(P.BUSCA_ESPECIE_COBRANCA_VENDA, 0) AS BUSCA_ESPECIE_COBRANCA_VENDA,"
                              " P.ID_ESPECIE_COBRANCA_PADRAO, P.TABELA_PRECO_DESCENTRALIZADA,"
                              " P.ITEM_PEDIDO_ABAIXO_TABELA, P.DIAS_MAXIMO_ENTREGA, P.UTILIZA_ESTOQUE_RESERVADO,"
                              " P.CODIGO_EMPRESA, P.FILTRO_CATEGORIA_PEDIDO"
                              " FROM VELNO_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
}

StatementDef qParametro()
{
    // PC.* makes the returned fields follow whatever columns PARAMETRO_CALLCENTER has.
    return def("Q_Parametro", QStringLiteral("SELECT PC.* FROM VELNO_CRM.PARAMETRO_CALLCENTER PC"
                                             " WHERE PC.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
}

StatementDef qParametroCallcenter()
{
    // Reads only the sales occurrence type of the company's call-center parameters.
    return def("Q_ParametroCallcenter",
               QStringLiteral("SELECT PC.ID_TIPO_OCORRENCIA_VENDA FROM VELNO_CRM.PARAMETRO_CALLCENTER PC"
                              " WHERE PC.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
}

// When a default table, condition or charge type is missing, its descriptive columns come back
// null, but the row stays.
StatementDef qParametros()
{
    // The default category must exist (inner join); the other defaults may not.
    return def("Q_Parametros",
               QStringLiteral("SELECT PC.SEQUENCIAL_TABELA_PRECO, T.NUMERO_TABELA, T.DESCRICAO AS DESCRICAO_TABELA_PRECO,"
                              " PC.SEQUENCIAL_CATEGORIA_PEDIDO, CP.DESCRICAO AS DESCRICAO_CATEGORIA,"
                              " PC.SEQUENCIAL_CONDICAO_PAGAMENTO, CO.CODIGO_CONDICAO_PAGAMENTO,"
                              " CO.DESCRICAO AS DESCRICAO_CONDICAO,"
                              " PC.ID_ESPECIE_COBRANCA, EC.DESCRICAO AS DESCRICAO_ESPECIE_COBRANCA,"
                              " PC.ALTERA_TABELA_PRECO, PC.ALTERA_CONDICAO_PAGAMENTO, PC.ALTERA_ESPECIE_COBRANCA,"
                              " PC.ALTERA_CATEGORIA_PEDIDO"
                              " FROM VELNO_CRM.PARAMETRO_CALLCENTER PC"
                              " JOIN VELNO_VEN.CATEGORIA_PEDIDO CP"
                              "   ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = PC.SEQUENCIAL_CATEGORIA_PEDIDO"
                              " LEFT JOIN VELNO_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = PC.SEQUENCIAL_TABELA_PRECO"
                              " LEFT JOIN VELNO_VEN.CONDICAO_PAGAMENTO CO"
                              "   ON CO.SEQUENCIAL_CONDICAO_PAGAMENTO = PC.SEQUENCIAL_CONDICAO_PAGAMENTO"
                              " LEFT JOIN VELNO_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = PC.ID_ESPECIE_COBRANCA"
                              " WHERE PC.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
}

// ---------------------------------------------------------------- price tables

StatementDef qVerificaTabelaPrecoCliente()
{
    // X unites the customer's own tables with the table :SEQUENCIAL_TABELA_PRECO, so the table
    // asked for is listed even when it is not linked to the customer. A null PADRAO counts as 0.
    // When the asked table is also the customer's table with PADRAO 1, X holds (seq, 1) and (seq,
    // 0), and the GROUP BY with MAX merges them into one row with PADRAO 1. A sequence that
    // matches no table adds nothing. SITUACAO is evaluated for each T through kSituacaoTabela.
    return def("Q_VerificaTabelaPrecoCliente",
               QStringLiteral("SELECT T.NUMERO_TABELA, T.NUMERO_TABELA || '-' || T.DESCRICAO AS DESCRICAO,"
                              " T.SEQUENCIAL_TABELA_PRECO, T.VARIACAO_UNIDADE_VENDIDA, T.TIPO_QTDE_NEGOCIADA,"
                              " MAX(X.PADRAO) AS PADRAO, %1 AS SITUACAO"
                              " FROM (SELECT CT.SEQUENCIAL_TABELA_PRECO, NVL(CT.PADRAO, 0) AS PADRAO"
                              "         FROM VELNO_FIN.CLIENTE_TABELA_PRECO CT"
                              "        WHERE CT.CODIGO_CLIENTE = :CODIGO_CLIENTE"
                              "       UNION"
                              "       SELECT TP.SEQUENCIAL_TABELA_PRECO, 0 AS PADRAO FROM VELNO_VEN.TABELA_PRECO TP"
                              "        WHERE TP.SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO) X"
                              " JOIN VELNO_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = X.SEQUENCIAL_TABELA_PRECO"
                              " GROUP BY T.NUMERO_TABELA, T.DESCRICAO, T.SEQUENCIAL_TABELA_PRECO,"
                              " T.VARIACAO_UNIDADE_VENDIDA, T.TIPO_QTDE_NEGOCIADA"
                              " ORDER BY T.NUMERO_TABELA, T.SEQUENCIAL_TABELA_PRECO")
                   .arg(kSituacaoTabela));
}

// ---------------------------------------------------------------- payment conditions and charge types

StatementDef qCondicaoPagamento()
{
    // A table of the number: 'CA' links the condition, 'CO' prices the
    // condition, 'UN' takes any condition.
    const QString numero = numeroTabela("numero_tabela");
    // The conditions come from the customer's situation: those with no company or with
    // :codigo_empresa, and only those with at least one installment. arg fills all three %1 with
    // the same table-number expression. With an empty numero_tabela, none of the three EXISTS
    // tests can hold and the list is empty. Conditions marked PRINCIPAL sort first, then by
    // sequence.
    return def("Q_CondicaoPagamento",
               QStringLiteral(
                   "SELECT CP.DESCRICAO, CP.CODIGO_CONDICAO_PAGAMENTO, CP.SEQUENCIAL_CONDICAO_PAGAMENTO,"
                   " CS.SEQUENCIAL_SITUACAO_CLIENTE, CS.PRINCIPAL"
                   " FROM VELNO_FIN.CLIENTE C"
                   " JOIN VELNO_FIN.CONDICAO_SITUACAO CS ON CS.SEQUENCIAL_SITUACAO_CLIENTE = C.SEQUENCIAL_SITUACAO_CLIENTE"
                   " JOIN VELNO_VEN.CONDICAO_PAGAMENTO CP"
                   "   ON CP.SEQUENCIAL_CONDICAO_PAGAMENTO = CS.SEQUENCIAL_CONDICAO_PAGAMENTO"
                   " WHERE C.CODIGO_CLIENTE = :codigo_cliente"
                   "   AND (CS.CODIGO_EMPRESA IS NULL OR CS.CODIGO_EMPRESA = :codigo_empresa)"
                   "   AND EXISTS (SELECT 1 FROM VELNO_VEN.PARCELA_CONDICAO PA"
                   "                WHERE PA.SEQUENCIAL_CONDICAO_PAGAMENTO = CP.SEQUENCIAL_CONDICAO_PAGAMENTO)"
                   "   AND (EXISTS (SELECT 1 FROM VELNO_VEN.TABELA_PRECO T"
                   "                  JOIN VELNO_VEN.TABELA_PRECO_CONDICAO TC"
                   "                    ON TC.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO"
                   "                 WHERE T.NUMERO_TABELA = %1 AND T.TIPO_PRECO = 'CA'"
                   "                   AND TC.SEQUENCIAL_CONDICAO_PAGAMENTO = CP.SEQUENCIAL_CONDICAO_PAGAMENTO)"
                   "     OR EXISTS (SELECT 1 FROM VELNO_VEN.TABELA_PRECO T"
                   "                  JOIN VELNO_VEN.ITEM_PRECO IP ON IP.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO"
                   "                 WHERE T.NUMERO_TABELA = %1 AND T.TIPO_PRECO = 'CO'"
                   "                   AND IP.SEQUENCIAL_CONDICAO_PAGAMENTO = CP.SEQUENCIAL_CONDICAO_PAGAMENTO)"
                   "     OR EXISTS (SELECT 1 FROM VELNO_VEN.TABELA_PRECO T"
                   "                 WHERE T.NUMERO_TABELA = %1 AND T.TIPO_PRECO = 'UN'))"
                   " ORDER BY CS.PRINCIPAL DESC, CP.SEQUENCIAL_CONDICAO_PAGAMENTO")
                   .arg(numero));
}

// Candidates come from the customer's own types, the agent's types, and :ID_ESPECIE_COBRANCA
// itself when it is above 0. The last one keeps the current choice listed even when it is linked
// to neither. Each candidate must then pass ESPECIE_COBRANCA_PERMITIDA for the condition. For
// example, a customer with types 1 and 2, an agent with 3 and a current 5 gives candidates 1, 2
// and 5 before the permission filter.
StatementDef qCobranca()
{
    // The agent's types only for a customer without types of its own, even
    // when none of the customer's is permitted with the condition.
    return def("Q_Cobranca",
               QStringLiteral(
                   "SELECT E.ID_ESPECIE_COBRANCA || ' - ' || E.DESCRICAO AS DESCRICAO, E.ID_ESPECIE_COBRANCA, E.TIPO"
                   " FROM VELNO_FIN.ESPECIE_COBRANCA E"
                   " WHERE E.ID_ESPECIE_COBRANCA IN ("
                   "         SELECT ECC.ID_ESPECIE_COBRANCA FROM VELNO_FIN.ESPECIE_COBRANCA_CLIENTE ECC"
                   "          WHERE ECC.CODIGO_CLIENTE = :CODIGO_CLIENTE"
                   "         UNION"
                   "         SELECT ECR.ID_ESPECIE_COBRANCA FROM VELNO_FIN.ESPECIE_COBRANCA_REPRES ECR"
                   "          WHERE ECR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE"
                   "            AND NOT EXISTS (SELECT 1 FROM VELNO_FIN.ESPECIE_COBRANCA_CLIENTE OWN"
                   "                             WHERE OWN.CODIGO_CLIENTE = :CODIGO_CLIENTE)"
                   "         UNION"
                   "         SELECT EP.ID_ESPECIE_COBRANCA FROM VELNO_FIN.ESPECIE_COBRANCA EP"
                   "          WHERE EP.ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA AND EP.ID_ESPECIE_COBRANCA > 0)"
                   "   AND PKG_ESPECIE_COBRANCA.ESPECIE_COBRANCA_PERMITIDA(E.ID_ESPECIE_COBRANCA,"
                   "         :SEQUENCIAL_CONDICAO_PAGAMENTO) = 1"
                   " ORDER BY E.ID_ESPECIE_COBRANCA"));
}

StatementDef qEspecieCobranca()
{
    // Returns the kind and integration settings of one charge type; there is no row for an unknown
    // id.
    return def("Q_EspecieCobranca",
               QStringLiteral("SELECT E.TIPO, E.ID_INTEGRACAO_API, E.TIPO_INTEGRACAO_API, E.ID_AUTO_TEXTO_INTEGRACAO"
                              " FROM VELNO_FIN.ESPECIE_COBRANCA E WHERE E.ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA"));
}

// ---------------------------------------------------------------- categories

StatementDef qCategoriaLimite()
{
    // Returns the limit, approval, sub-operation, remittance and auxiliary-quantity settings of
    // one order category.
    return def("Q_Categoria_Limite",
               QStringLiteral("SELECT CP.BLOQUEIO_POR_LIMITE, CP.NECESSITA_APROVACAO, CP.SUB_OPERACAO,"
                              " CP.GERAR_NOTA_REMESSA, CP.INFORMAR_QTDE_AUX_MOV_ESTOQUE"
                              " FROM VELNO_VEN.CATEGORIA_PEDIDO CP"
                              " WHERE CP.SEQUENCIAL_CATEGORIA_PEDIDO = :SEQUENCIAL_CATEGORIA_PEDIDO"));
}

// ---------------------------------------------------------------- discounts, prices and limits

StatementDef qAcordoComercial()
{
    // Columns of one rule CD; `rede` tells the group.
    auto columns = [](int rede) {
        // The financial discount wins whenever it is above 0. Otherwise the instruction discount
        // is used, and CONDICAO_DESCONTO_ACRESCER follows the same choice so that both values come
        // from one pair. For example, a financial discount of null with an instruction discount of
        // 3 gives 3 together with DESCONTO_INSTRUCAO_ACRESCIDO. The first branch of the union
        // (REDE 0) takes the customer's rules and rules with no customer. The second branch (REDE
        // 1) takes rules with INCLUIR_REDE = 1 whose customer's CGC equals this customer's
        // CGC_MATRIZ. A customer with no CGC_MATRIZ therefore gets no REDE 1 rows. Binding
        // :id_secao_comercial to 0 lets every section through.
        return QStringLiteral(
                   "SELECT %1 AS REDE,"
                   " CASE WHEN NVL(CD.DESCONTO_FINANCEIRO, 0) > 0 THEN CD.DESCONTO_FINANCEIRO"
                   "      ELSE NVL(CD.DESCONTO_INSTRUCAO, 0) END AS CONDICAO_DESCONTO_VALOR,"
                   " CASE WHEN NVL(CD.DESCONTO_FINANCEIRO, 0) > 0 THEN NVL(CD.DESCONTO_FINANCEIRO_ACRESCIDO, 0)"
                   "      ELSE NVL(CD.DESCONTO_INSTRUCAO_ACRESCIDO, 0) END AS CONDICAO_DESCONTO_ACRESCER,"
                   " NVL(CD.DESCONTO_ACRESCIDO_FIFO, 0) AS DESCONTO_ACRESCIDO_FIFO,"
                   " CD.CODIGO_EMPRESA, CD.CODIGO_CLIENTE, CD.CODIGO_REPRESENTANTE, CD.ID_ESPECIE_COBRANCA,"
                   " CD.SEQUENCIAL_CONDICAO_PAGAMENTO, CD.SEQUENCIAL_REGIAO_VENDA, CD.ID_SECAO_COMERCIAL,"
                   " CD.ID_CONDICAO_DESCONTO")
            .arg(rede);
    };
    // Null key = any; the region is the customer's; the section only when
    // one is asked for.
    const QString otherKeys = QStringLiteral(
        "(CD.CODIGO_EMPRESA IS NULL OR CD.CODIGO_EMPRESA = :codigo_empresa)"
        " AND (CD.SEQUENCIAL_REGIAO_VENDA IS NULL OR CD.SEQUENCIAL_REGIAO_VENDA ="
        "      (SELECT RC.SEQUENCIAL_REGIAO_VENDA FROM VELNO_FIN.CLIENTE RC WHERE RC.CODIGO_CLIENTE = :codigo_cliente))"
        " AND (CD.CODIGO_REPRESENTANTE IS NULL OR CD.CODIGO_REPRESENTANTE = :codigo_representante)"
        " AND (CD.ID_ESPECIE_COBRANCA IS NULL OR CD.ID_ESPECIE_COBRANCA = :seq_especie_cobranca)"
        " AND (CD.SEQUENCIAL_CONDICAO_PAGAMENTO IS NULL"
        "      OR CD.SEQUENCIAL_CONDICAO_PAGAMENTO = :seq_condicao_pagamento)"
        " AND (CAST(:id_secao_comercial AS numeric) = 0"
        "      OR NVL(CD.ID_SECAO_COMERCIAL, 0) = CAST(:id_secao_comercial AS numeric))");
    // The caller takes the first row: the most specific rule. The customer's
    // own rule, then its chain's, then rules for any customer; then a rule
    // naming the region, the agent, the charge type, the condition, the
    // section, the company, each before one that leaves it empty; then the
    // oldest rule. The ERP's price function ranks agreements the same way
    // (PKG_CONDICAO_DESCONTO.ACORDO_VIGENTE).
    return def("Q_AcordoComercial",
               QStringLiteral("SELECT X.* FROM ("
                              "%1 FROM VELNO_VEN.CONDICAO_DESCONTO CD"
                              " WHERE (CD.CODIGO_CLIENTE IS NULL OR CD.CODIGO_CLIENTE = :codigo_cliente) AND %3"
                              " UNION ALL"
                              " %2 FROM VELNO_VEN.CONDICAO_DESCONTO CD"
                              " JOIN VELNO_FIN.CLIENTE M ON M.CODIGO_CLIENTE = CD.CODIGO_CLIENTE"
                              " WHERE CD.INCLUIR_REDE = 1"
                              "   AND M.CGC = (SELECT C.CGC_MATRIZ FROM VELNO_FIN.CLIENTE C"
                              "                 WHERE C.CODIGO_CLIENTE = :codigo_cliente)"
                              "   AND %3) X"
                              " ORDER BY CASE WHEN X.REDE = 0 AND X.CODIGO_CLIENTE IS NOT NULL THEN 0"
                              "               WHEN X.REDE = 1 THEN 1 ELSE 2 END,"
                              " CASE WHEN X.SEQUENCIAL_REGIAO_VENDA IS NULL THEN 1 ELSE 0 END,"
                              " CASE WHEN X.CODIGO_REPRESENTANTE IS NULL THEN 1 ELSE 0 END,"
                              " CASE WHEN X.ID_ESPECIE_COBRANCA IS NULL THEN 1 ELSE 0 END,"
                              " CASE WHEN X.SEQUENCIAL_CONDICAO_PAGAMENTO IS NULL THEN 1 ELSE 0 END,"
                              " CASE WHEN X.ID_SECAO_COMERCIAL IS NULL THEN 1 ELSE 0 END,"
                              " CASE WHEN X.CODIGO_EMPRESA IS NULL THEN 1 ELSE 0 END,"
                              " X.ID_CONDICAO_DESCONTO, X.REDE")
                   .arg(columns(0), columns(1), otherKeys));
}

StatementDef qPplTabelaPreco()
{
    // Passes fifteen parameters by position to PPL_TABELA_PRECO and returns every column of its
    // rows. The order must match the function's own parameter order. Only :DATA is cast, to
    // timestamp.
    return def("Q_PPL_TABELA_PRECO",
               QStringLiteral("SELECT * FROM PKG_TABELA_PRECO.PPL_TABELA_PRECO(:SEQ_TABELA_PRECO, :SEQ_PRODUTO,"
                              " :CODIGO_EMPRESA, :CODIGO_CLIENTE, :SEQ_CONDICAO_PAGAMENTO, CAST(:DATA AS timestamp),"
                              " :SEQUENCIAL_LINHA, :SEQUENCIAL_REGIAO_VENDA, :CODIGO_REPRESENTANTE,"
                              " :SEQ_ESPECIE_COBRANCA, :ID_SECAO_COMERCIAL, :PESO, :QUANTIDADE_PREVISTA,"
                              " :SEQUENCIAL_ITEM_PEDIDO, :ID_CAMPANHA_FIFO)"));
}

StatementDef qLimiteCliente()
{
    // Open orders: the approved orders other than this one (a null order, not
    // yet saved, excludes none), of the customer or of its whole chain.
    // A null tolerance adds nothing. An item is valued like every other
    // amount of an order: a unit item of a product weighed in kilograms by
    // its weight (net weight per unit), any other item by its quantity; times
    // its price, every null as 0.
    const QString quantidade = QStringLiteral("CASE WHEN I.TIPO_UNIDADE_MEDIDA = 'U' AND %1"
                                              " THEN NVL(I.QUANTIDADE, 0) * NVL(PR.PESO_LIQUIDO, 0)"
                                              " ELSE NVL(I.QUANTIDADE, 0) END")
                                   .arg(fragments::soldInKg(QStringLiteral("PR")));
    // DISPONIVEL is the limit, plus the limit times :TOLERANCIA / 100, minus the debt, minus the
    // value of open orders. For example, a limit of 10000, a tolerance of 10, a debt of 2500 and
    // open orders of 3000 give 10000 + 1000 - 2500 - 3000 = 5500. Four units of a kilogram product
    // with a net weight of 2.5 at 10 add 4 × 2.5 × 10 = 100 to the open orders. The chain counts
    // only when the customer has a CGC_MATRIZ. The customer is bound as :CLIENTE, not
    // :CODIGO_CLIENTE.
    return def("Q_LimiteCliente",
               QStringLiteral(
                   "SELECT C.BLOQUEIO_LIMITE,"
                   " NVL(PKG_CLIENTE.LIMITE_CREDITO(C.CODIGO_CLIENTE), 0)"
                   " + NVL(PKG_CLIENTE.LIMITE_CREDITO(C.CODIGO_CLIENTE), 0)"
                   "   * NVL(CAST(:TOLERANCIA AS numeric), 0) / 100"
                   " - NVL(PKG_CLIENTE.VALOR_DEBITO(C.CODIGO_CLIENTE), 0)"
                   " - NVL((SELECT SUM((%1) * NVL(I.VALOR_UNITARIO, 0))"
                   "          FROM VELNO_VEN.PEDIDO P"
                   "          JOIN VELNO_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
                   "          JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"
                   "          JOIN VELNO_FIN.CLIENTE PC ON PC.CODIGO_CLIENTE = P.CODIGO_CLIENTE"
                   "         WHERE P.SITUACAO = 'A'"
                   "           AND P.SEQUENCIAL_PEDIDO <> NVL(CAST(:SEQUENCIAL_PEDIDO AS numeric), 0)"
                   "           AND (P.CODIGO_CLIENTE = C.CODIGO_CLIENTE"
                   "                OR (C.CGC_MATRIZ IS NOT NULL AND PC.CGC_MATRIZ = C.CGC_MATRIZ))), 0)"
                   " AS DISPONIVEL"
                   " FROM VELNO_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = :CLIENTE")
                   .arg(quantidade));
}

StatementDef qLinha()
{
    // The bound code is cast to varchar before it is compared with CODIGO_PRODUTO. There is no row
    // when no product has that code.
    return def("Q_Linha", QStringLiteral("SELECT PR.SEQUENCIAL_LINHA FROM VELNO_MAT.PRODUTO PR"
                                         " WHERE PR.CODIGO_PRODUTO = CAST(:codigo_produto AS varchar)"));
}

// Every temporary row of :SEQUENCIAL_PRODUTO is left out, not just one item. So an order holding
// the product twice sums neither of those rows.
StatementDef qValorTotalPedido()
{
    // 0, not null, when no other item exists: the caller adds this item's value.
    return def("Q_ValorTotalPedido",
               QStringLiteral("SELECT NVL(SUM(T.VALOR_TOTAL), 0) AS VALOR_TOTAL FROM VELNO_CRM.TEMP_ITEM_PEDIDO T"
                              " WHERE T.SEQUENCIAL_PRODUTO <> :SEQUENCIAL_PRODUTO"));
}

StatementDef qItemPedido()
{
    // Items come in sequence order, and PRECO_MINIMO is appended after the listed columns.
    StatementDef s = def("Q_ItemPedido",
                         QStringLiteral("SELECT %1, %2 AS PRECO_MINIMO"
                                        " FROM VELNO_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = :p_sequencial_pedido"
                                        " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO")
                             .arg(QLatin1String(kColunasItemPedido), fragments::freshMinimumPrice()));
    // This replaces whatever formats def left with a single format, the one for the minimum price
    // column.
    s.formats = {fragments::minimumPriceFormat()};
    return s;
}

// ---------------------------------------------------------------- order header lookups

StatementDef qAgente()
{
    // A removed link (DATA_EXCLUSAO set) no longer ties the agent to the customer.
    return def("Q_Agente",
               QStringLiteral("SELECT CR.CODIGO_REPRESENTANTE, R.NOME_FANTASIA AS RAZAO_SOCIAL"
                              " FROM VELNO_FIN.CLIENTE_REPRESENTANTE CR"
                              " JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = CR.CODIGO_REPRESENTANTE"
                              " WHERE CR.CODIGO_CLIENTE = :CODIGO_CLIENTE AND CR.DATA_EXCLUSAO IS NULL"
                              " ORDER BY CR.CODIGO_REPRESENTANTE"));
}

// With :PEDIDO = 'S', every customer is listed, the given one first with ORDEM 0. The UNION merges
// its two identical rows into one. With only :ATENDIMENTO = 'S', just the given customer is
// listed. With neither, no rows come back.
StatementDef qClientePedido()
{
    return def("Q_ClientePedido",
               QStringLiteral("SELECT X.CODIGO_CLIENTE, X.RAZAO_SOCIAL, X.NOME_FANTAZIA, X.ORDEM FROM ("
                              " SELECT C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.NOME_FANTAZIA, 0 AS ORDEM"
                              "   FROM VELNO_FIN.CLIENTE C"
                              "  WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE"
                              "    AND (CAST(:ATENDIMENTO AS varchar) = 'S' OR CAST(:PEDIDO AS varchar) = 'S')"
                              " UNION"
                              " SELECT C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.NOME_FANTAZIA,"
                              "        CASE WHEN C.CODIGO_CLIENTE = :CODIGO_CLIENTE THEN 0 ELSE 1 END AS ORDEM"
                              "   FROM VELNO_FIN.CLIENTE C"
                              "  WHERE CAST(:PEDIDO AS varchar) = 'S') X"
                              " ORDER BY X.ORDEM, X.CODIGO_CLIENTE"));
}

// The description built by RETORNA_LOCAL_ENTREGA is cut to its first 200 characters. The places
// come in sequence order.
StatementDef qLocalEntrega()
{
    return def("Q_LocalEntrega",
               QStringLiteral("SELECT L.SEQUENCIAL_LOCAL_ENTREGA,"
                              " SUBSTR(PKG_CLIENTE.RETORNA_LOCAL_ENTREGA(L.CODIGO_CLIENTE, L.SEQUENCIAL_LOCAL_ENTREGA),"
                              " 1, 200) AS LOCAL_ENTREGA"
                              " FROM VELNO_FIN.LOCAL_ENTREGA L WHERE L.CODIGO_CLIENTE = :CODIGO_CLIENTE"
                              " ORDER BY L.SEQUENCIAL_LOCAL_ENTREGA"));
}

StatementDef qModalidadePadrao()
{
    // Invoice layouts before version 4 know no modalities 3 and 4, not even
    // as the customer's own.
    const QString permitida = QStringLiteral(
        "(M.CODIGO_MODALIDADE_FRETE NOT IN (3, 4)"
        " OR COALESCE((SELECT SUBSTR(NVL(PV.VERSAO_XML_NFE, '0'), 1, 1) FROM VELNO_VEN.PARAMETROS PV"
        "               WHERE PV.CODIGO_EMPRESA = :CODIGO_EMPRESA), '0') NOT IN ('0', '1', '2', '3'))");
    // Builds the display text "code - description", cut to 120 characters.
    const QString descricao =
        QStringLiteral("SUBSTR(M.CODIGO_MODALIDADE_FRETE || ' - ' || M.DESCRICAO, 1, 120) AS DESC_MODALIDADE");
    // The first branch lists each permitted modality other than the customer's own, with PADRAO 1
    // when it is the company's FRETE_PADRAO. Its COBRAR_FRETE_VENDA is always 0. The second branch
    // adds the customer's own modality with PADRAO 1 and the customer's COBRAR_FRETE_VENDA. For
    // example, an own modality of 1 and a company default of 0 sort as 0 and then 1, because codes
    // break the tie between PADRAO rows. The version test reads only the first character of
    // VERSAO_XML_NFE, and a missing company row or a null version counts as '0'.
    return def("Q_ModalidadePadrao",
               QStringLiteral("SELECT X.CODIGO_MODALIDADE_FRETE, X.DESC_MODALIDADE, X.PADRAO, X.COBRAR_FRETE_VENDA FROM ("
                              " SELECT M.CODIGO_MODALIDADE_FRETE, %2,"
                              "        CASE WHEN M.CODIGO_MODALIDADE_FRETE = P.FRETE_PADRAO THEN 1 ELSE 0 END AS PADRAO,"
                              "        0 AS COBRAR_FRETE_VENDA"
                              "   FROM VELNO_FIS.MODALIDADE_FRETE_NFE M"
                              "   LEFT JOIN VELNO_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = :CODIGO_EMPRESA"
                              "  WHERE NOT EXISTS (SELECT 1 FROM VELNO_FIN.CLIENTE CM"
                              "                     WHERE CM.CODIGO_CLIENTE = :CODIGO_CLIENTE"
                              "                       AND CM.CODIGO_MODALIDADE_FRETE = M.CODIGO_MODALIDADE_FRETE)"
                              "    AND %1"
                              " UNION ALL"
                              " SELECT M.CODIGO_MODALIDADE_FRETE, %2, 1 AS PADRAO, C.COBRAR_FRETE_VENDA"
                              "   FROM VELNO_FIN.CLIENTE C"
                              "   JOIN VELNO_FIS.MODALIDADE_FRETE_NFE M ON M.CODIGO_MODALIDADE_FRETE = C.CODIGO_MODALIDADE_FRETE"
                              "  WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE AND %1) X"
                              " ORDER BY X.PADRAO DESC, X.CODIGO_MODALIDADE_FRETE")
                   .arg(permitida, descricao));
}

StatementDef qCampanha()
{
    // The 'Nenhuma' row with zero ids is always returned, so the list is never empty. Real
    // campaigns must include today's date within their inclusive validity days. They must also be
    // linked to an agent whose entity code is :CODIGO_ENTIDADE_REPRESENTANTE and to a price table
    // with the given number. %1 is the table number and %2 is the dialect's current date, in the
    // order given to arg. An empty table number leaves only the 'Nenhuma' row.
    return def("Q_Campanha",
               QStringLiteral("SELECT X.ID_FAIXA_FIFO, X.ID_CAMPANHA_FIFO, X.DESCRICAO, X.DATA_VIGENCIA_INICIAL FROM ("
                              " SELECT CAST(0 AS numeric) AS ID_FAIXA_FIFO, CAST(0 AS numeric) AS ID_CAMPANHA_FIFO,"
                              "        CAST('Nenhuma' AS varchar) AS DESCRICAO,"
                              "        CAST(NULL AS timestamp(0)) AS DATA_VIGENCIA_INICIAL"
                              " UNION ALL"
                              " SELECT CF.ID_FAIXA_FIFO, CF.ID_CAMPANHA_FIFO, CF.DESCRICAO, CF.DATA_VIGENCIA_INICIAL"
                              "   FROM VELNO_VEN.CAMPANHA_FIFO CF"
                              "  WHERE CF.CODIGO_EMPRESA = :CODIGO_EMPRESA"
                              "    AND CAST(%2 AS date)"
                              "        BETWEEN CAST(CF.DATA_VIGENCIA_INICIAL AS date) AND CAST(CF.DATA_VIGENCIA_FINAL AS date)"
                              "    AND EXISTS (SELECT 1 FROM VELNO_VEN.CAMPANHA_FIFO_REPRESENTANTE CR"
                              "                  JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = CR.CODIGO_REPRESENTANTE"
                              "                  JOIN VELNO_VEN.ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE"
                              "                 WHERE CR.ID_CAMPANHA_FIFO = CF.ID_CAMPANHA_FIFO"
                              "                   AND E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE_REPRESENTANTE)"
                              "    AND EXISTS (SELECT 1 FROM VELNO_VEN.CAMPANHA_FIFO_TABELA_PRECO CT"
                              "                  JOIN VELNO_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = CT.SEQUENCIAL_TABELA_PRECO"
                              "                 WHERE CT.ID_CAMPANHA_FIFO = CF.ID_CAMPANHA_FIFO"
                              "                   AND T.NUMERO_TABELA = %1)) X"
                              " ORDER BY X.ID_FAIXA_FIFO, X.DATA_VIGENCIA_INICIAL")
                   .arg(numeroTabela("NUMERO_TABELA"), db::Dialect::sysdate()));
}

// ---------------------------------------------------------------- sales-agent checks

StatementDef qClienteSintegra()
{
    // Finds agents that share the customer's entity, one row per such agent in code order. A
    // customer that is not also an agent gets no rows.
    return def("Q_ClienteSintegra",
               comissaoRepresentante(QStringLiteral(
                   "FROM VELNO_FIN.CLIENTE C"
                   " JOIN VELNO_FIN.REPRESENTANTE R ON R.ID_ENTIDADE = C.ID_ENTIDADE"
                   " LEFT JOIN VELNO_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = R.ID_TIPO_COMISSAO"
                   " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE ORDER BY R.CODIGO_REPRESENTANTE")));
}

StatementDef qRepresentante()
{
    // Returns at most the one agent with :CODIGO_REPRESENTANTE, with null commission columns when
    // it has no commission type.
    return def("Q_Representante",
               comissaoRepresentante(QStringLiteral(
                   "FROM VELNO_FIN.REPRESENTANTE R"
                   " LEFT JOIN VELNO_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = R.ID_TIPO_COMISSAO"
                   " WHERE R.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE")));
}

QList<StatementDef> lookupStatements()
{
    // Builds every statement of this file anew on each call.
    return {qParametroVenda(),   qParametrosVendas(), qParametro(),        qParametroCallcenter(),
            qParametros(),       qVerificaTabelaPrecoCliente(), qCondicaoPagamento(), qCobranca(),
            qEspecieCobranca(),  qCategoriaLimite(),  qAcordoComercial(),  qPplTabelaPreco(),
            qLimiteCliente(),    qLinha(),            qValorTotalPedido(), qItemPedido(),
            qAgente(),           qClientePedido(),    qLocalEntrega(),     qModalidadePadrao(),
            qCampanha(),         qClienteSintegra(),  qRepresentante()};
}

StatementDef lookupStatement(const QString& name)
{
    // Rebuilds the whole list on each call and lets findStatement choose the statement by name.
    return findStatement(lookupStatements(), name);
}

} // namespace sales::session
