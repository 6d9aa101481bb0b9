/*
 * Builds the SQL of the order window's datasets (the order header, the session's temporary items
 * and an existing order's items), the category and price-table lookups, and the write rules that
 * give each dataset's table, key and never-written columns. Unit and weight conversions come from
 * the shared fragments. colunasItem gives both item datasets the same column list, so one
 * never-written list serves both. Each StatementDef bundles a name, the SQL, the optional
 * parameters that may stay unbound and the display formats, for a DMChain to run.
 */
#include "sales/DMStatements.h"

#include "db/Dialect.h"
#include "sales/SqlFragments.h"

namespace sales::dm {

namespace {

using fragments::minimumPriceFormat;

// Display formats of the order's items, new or edited.
QList<FieldFormat> formatosItem()
{
    // Shared by both item datasets; the minimum-price format comes from the shared fragments, and
    // the temporary-item statement adds one more format to this list.
    return {{QStringLiteral("VALOR_UNITARIO"), QStringLiteral("#,####0.0000")},
            {QStringLiteral("VALOR_ULTIMA_COMPRA"), QStringLiteral("#,####0.0000")},
            {QStringLiteral("VALOR_TOTAL"), QStringLiteral(",0.00")},
            {QStringLiteral("QUANTIDADE"), QStringLiteral(",0.000")},
            {QStringLiteral("PESO"), QStringLiteral(",0.000")},
            {QStringLiteral("PESO_DISPONIVEL_PRODUCAO"), QStringLiteral("#,###,###,##0.000")},
            {QStringLiteral("QTDE_UN"), QStringLiteral("#,###,###,##0.##")},
            {QStringLiteral("QTDE_UN_TOTAL"), QStringLiteral("#,###,###,##0.##")},
            {QStringLiteral("PESO_TOTAL"), QStringLiteral(",0.0")},
            {QStringLiteral("VALOR_TOTAL_PEDIDO"), QStringLiteral("#,####0.00")},
            minimumPriceFormat()};
}

// The order's own columns. VALOR_TOTAL is left out: the dataset's VALOR_TOTAL
// is the sum of the items, computed below.
const char* const kColunasPedido =
    "P.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO, P.CODIGO_EMPRESA, P.CODIGO_CLIENTE, P.CODIGO_REPRESENTANTE,\n"
    "       P.SEQUENCIAL_REGIAO_VENDA, P.SEQUENCIAL_CATEGORIA_PEDIDO, P.SEQUENCIAL_TABELA_PRECO,\n"
    "       P.SEQUENCIAL_CONDICAO_PAGAMENTO, P.ID_ESPECIE_COBRANCA, P.ID_SECAO_COMERCIAL, P.SITUACAO,\n"
    "       P.FECHADO, P.REVALIDAR_PEDIDO, P.MERCADO, P.ORIGEM, P.DATA_EMISSAO, P.DATA_CHEGADA, P.DATA_ENTREGA,\n"
    "       P.DATA_EMBARQUE, P.DATA_CRIACAO, P.DATA_FATURAMENTO, P.DATA_ALTERACAO, P.DATA_CANCELAMENTO,\n"
    "       P.SEQUENCIAL_MOTIVO_CANCELAMENTO, P.USUARIO_DIGITACAO, P.USUARIO_CRIACAO, P.USUARIO_ALTERACAO,\n"
    "       P.PERCENTUAL_FATURAMENTO, P.PERCENTUAL_RECEBIMENTO, P.ORDEM_CARREGAMENTO, P.DESCONTO_PROMOCIONAL,\n"
    "       P.DESCONTO_ESPECIAL, P.DESCONTO_DUPLICATA, P.DESCONTO_CONCEDIDO, P.TIPO_FRETE,\n"
    "       P.CODIGO_MODALIDADE_FRETE, P.COBRAR_FRETE_VENDA, P.VALOR_FRETE, P.PEDIDO_CLIENTE, P.OBS_CONT,\n"
    "       P.SEQUENCIAL_LOCAL_ENTREGA, P.CONDICAO_DESCONTO_VALOR, P.CONDICAO_DESCONTO_ACRESCER,\n"
    "       P.QUANTIDADE_PREVISTA, P.CODIGO_CLIENTE_REMESSA, P.OBSERVACAO_NOTA_REMESSA, P.OBSERVACAO,\n"
    "       P.OBSERVACAO_PEDIDO, P.OBSERVACAO_NOTA, P.OBSERVACAO_CORPO_NOTA, P.OBSERVACAO_CERTIFICADO,\n"
    "       P.OBSERVACAO_FRETE, P.DISTRIBUICAO_REDE, P.SEQUENCIAL_PEDIDO_ORIGEM, P.CARTAO_SITUACAO, P.ID_LINK,\n"
    "       P.URL_LINK, P.ORDER_NUMBER_LINK, P.ID_EQUIPE_VENDA, P.NOTA_DEVOLUCAO, P.SEQUENCIAL_PORTO,\n"
    "       P.NUMERO_RESERVADO_NOTA, P.SERIE_RESERVADO_NOTA, P.SEQUENCIAL_ROMANEIO, P.SITUACAO_SINTEGRA,\n"
    "       P.PEDIDO_PLATAFORMA, P.REENTREGA, P.EXPEDIDO, P.PERC_PRE_AUTORIZACAO, P.SEQUENCIAL_COTA,\n"
    "       P.SEQUENCIAL_TRANSPORTADORA, P.SEQUENCIAL_REDESPACHO, P.COMISSAO, P.DATA_APROVACAO,\n"
    "       P.PREFERENCIA_FATURAMENTO, P.CODIGO_NATUREZA_OPERACAO, P.CODIGO_NATUREZA_REMESSA,\n"
    "       P.SEQUENCIAL_FATURA, P.IMPRESSO, P.FORMA_PEDIDO, P.CODIGO_ERRO, P.HORA_CHEGADA, P.DATA_AGENDAMENTO,\n"
    "       P.USUARIO_AGENDAMENTO, P.MOTIVO_AGENDAMENTO, P.HORA_INICIAL, P.HORA_FINAL, P.REIMPRIMIR_NOTA,\n"
    "       P.DATA_IMPRESSAO_NOTA, P.MOTIVO_PENDENCIA, P.SEQUENCIAL_PEDIDO_PRINCIPAL, P.ID_MOVIMENTO_CHEQUE,\n"
    "       P.FORMATO_TROCA, P.ID_CHEQUE_TROCA, P.DATA_VENCIMENTO, P.ID_SAFRA_CULTURA, P.ID_PROPRIEDADE_RURAL,\n"
    "       P.ID_TIPO_FATURAMENTO, P.QUANTIDADE_ITENS, P.ENTREGA_IMEDIATA, P.VALOR_NEGOCIADO,\n"
    "       P.CODIGO_EMPRESA_TRANSFERENCIA, P.PERCENTUAL_FRETE, P.MARGEM_PEDIDO, P.ID_CONTRATO";

// The order datasets compare the weight unit upper-cased; the customer's
// purchase lists compare it as stored (SessionCustomerStatements).
QString unidadeKg(const QString& produto)
{
    // A thin wrapper, so every order dataset builds its kilogram test the same way.
    return fragments::soldInKg(produto);
}

// Units of an order item for the price factor and the planned mix: what was
// shipped once the item is expedited, else its quantity in units through
// `pesoUnidade`.
QString unidadesItemPedido(const QString& item, const QString& pesoUnidade)
{
    // With item "I", this gives a CASE that reads the shipped quantity when I.EXPEDIDO = 1 and
    // otherwise converts the quantity to units through the given weight per unit.
    return QStringLiteral("CASE WHEN %1.EXPEDIDO = 1 THEN %2 ELSE %3 END")
        .arg(item, fragments::shippedQuantity(item), fragments::quantityInUnits(item, pesoUnidade));
}

// The columns that the two item datasets share, read from the row alias T
// (TEMP_ITEM_PEDIDO or ITEM_PEDIDO), the product PR, the invoicing product
// PF and the stock figures S. `valorTabela`, `ultimaCompra`, `valorTotal`
// and `fator` are what differs between them. A column the item datasets
// write is read as stored, never through an expression (ACRESCIMO_DESCONTO
// too: the table and a new item start it at 0), so what is written back is
// what was read; computed columns are listed in nuncaGravadosItem.
QString colunasItem(const QString& valorTabela, const QString& ultimaCompra, const QString& valorTotal,
                    const QString& fator, const QString& campanha)
{
    // One multi-argument .arg fills %1 to %7 in a single pass: table value, last purchase, total,
    // factor, campaign, weight and fresh minimum price. QTDE_UN keeps a unit item's quantity and
    // divides a weight item's by the net weight: 10 kg at 3 gives 3.333, then 3.33. A net weight
    // of 0 gives null. Any discount type other than AP, AV or DP, null included, shows '-$'.
    return QStringLiteral(
               "PR.CODIGO_PRODUTO, PR.DESCRICAO, T.TIPO_UNIDADE_MEDIDA,\n"
               "       CASE WHEN T.TIPO_UNIDADE_MEDIDA = 'U' THEN 'Unidade' ELSE 'Peso' END AS DESC_TIPO_UNIDADE_MEDIDA,\n"
               "       CASE WHEN T.TIPO_UNIDADE_MEDIDA = 'U' THEN 'UN' ELSE 'KG' END AS UNIDADE_MEDIDA_PEDIDO,\n"
               "       T.SEQUENCIAL_PRODUTO, %2,\n"
               "       T.QUANTIDADE, T.VALOR_UNITARIO, %1 AS VALOR_UNITARIO_TABELA, T.FORMA_EXPEDICAO_PADRAO,\n"
               "       PR.SEQUENCIAL_LINHA, PR.CODIGO_UNIDADE_MEDIDA, %3 AS VALOR_TOTAL,\n"
               "       T.SEQUENCIAL_PRODUTO_FATURAMENTO, T.ACRESCIMO_DESCONTO,\n"
               "       T.TIPO_ACRESCIMO_DESCONTO,\n"
               "       CASE T.TIPO_ACRESCIMO_DESCONTO WHEN 'AP' THEN '+%' WHEN 'AV' THEN '+$' WHEN 'DP' THEN '-%'\n"
               "            ELSE '-$' END AS DESC_TIPO_ACRESCIMO_DESCONTO,\n"
               "       PF.CODIGO_PRODUTO AS CODIGO_PRODUTO_FATURAMENTO, PF.DESCRICAO AS NOME_PRODUTO_FATURAMENTO,\n"
               "       S.QTDE_DISPONIVEL_PRODUCAO, S.PESO_DISPONIVEL_PRODUCAO,\n"
               "       ROUND(%6, 3) AS PESO,\n"
               "       ROUND(CASE WHEN T.TIPO_UNIDADE_MEDIDA = 'U' THEN T.QUANTIDADE\n"
               "                  ELSE ROUND(T.QUANTIDADE / NULLIF(PR.PESO_LIQUIDO, 0), 3) END, 2) AS QTDE_UN,\n"
               "       T.PESO_MINIMO_NEGOCIADO, T.VALOR_UNITARIO_MINIMO, T.OBSERVACAO_ITEM,\n"
               "       %4 AS QUANTIDADE_ITEM_FATOR,\n"
               "       T.SEQUENCIAL_ITEM_PEDIDO, %7 AS PRECO_MINIMO, %5 AS ID_CAMPANHA_FIFO")
        .arg(valorTabela, ultimaCompra, valorTotal, fator, campanha,
             // QUANTIDADE has 3 decimals: rounding a weight item's changes nothing.
             fragments::itemWeight(QStringLiteral("T.TIPO_UNIDADE_MEDIDA"), QStringLiteral("T.QUANTIDADE"),
                                   QStringLiteral("PR.PESO_LIQUIDO")),
             fragments::freshMinimumPrice());
}

// Totals over every row, as the item grid's footer and labels show them.
QString totaisItens(const QString& fatorConta)
{
    // An empty OVER () repeats the same total on every row: rows with VALOR_TOTAL 10.00 and 5.50
    // both carry VALOR_TOTAL_PEDIDO 15.50. `fatorConta` decides what each row adds to
    // TOTAL_QUANTIDADE_ITEM.
    return QStringLiteral("SUM(X.QTDE_UN) OVER () AS QTDE_UN_TOTAL, SUM(X.PESO) OVER () AS PESO_TOTAL,\n"
                          "       SUM(X.VALOR_TOTAL) OVER () AS VALOR_TOTAL_PEDIDO,\n"
                          "       SUM(%1) OVER () AS TOTAL_QUANTIDADE_ITEM")
        .arg(fatorConta);
}

// Categories allowed for the company :CODIGO_EMPRESA (alias CP).
const char* const kCategoriaPermitida =
    "CP.ATIVA = 1\n"
    "   AND (CP.PERMISSAO_EMPRESA = 0\n"
    "        OR (CP.PERMISSAO_EMPRESA = 1\n"
    "            AND EXISTS (SELECT 1 FROM VELNO_VEN.CATEGORIA_PEDIDO_EMPRESA CE\n"
    "                         WHERE CE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO\n"
    "                           AND CE.CODIGO_EMPRESA = :CODIGO_EMPRESA)))";

// One list of linked categories: `tabela` the link table, `coluna` and
// `parametro` the owner of the link, `tipo` 'R' or 'C'.
QString categoriasDoVinculo(const char* tabela, const char* coluna, const char* parametro, const char* tipo)
{
    // `parametro` becomes the parameter name, so "CODIGO_CLIENTE" binds :CODIGO_CLIENTE. The
    // company test adds :CODIGO_EMPRESA as well. "Padrão" comes from the link table's "default"
    // column, and TIPO tags each row with the list it came from.
    return QStringLiteral("SELECT CP.SEQUENCIAL_CATEGORIA_PEDIDO,\n"
                          "       SUBSTR(CONCAT(CP.SEQUENCIAL_CATEGORIA_PEDIDO, ' - ', CP.DESCRICAO), 1, 35) AS DESCRICAO,\n"
                          "       CP.BLOQUEIO_POR_LIMITE, CP.GERAR_NOTA_REMESSA, V.\"default\" AS \"Padrão\",\n"
                          "       CP.CATEGORIA_DEFAULT AS \"Principal\", CAST('%4' AS varchar(1)) AS TIPO\n"
                          "  FROM VELNO_VEN.CATEGORIA_PEDIDO CP\n"
                          "  JOIN VELNO_VEN.%1 V ON V.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO\n"
                          " WHERE V.%2 = :%3\n"
                          "   AND %5")
        .arg(QLatin1String(tabela), QLatin1String(coluna), QLatin1String(parametro), QLatin1String(tipo),
             QLatin1String(kCategoriaPermitida));
}

} // namespace

StatementDef qPedido()
{
    // Per item I: E = expedited; weight per unit (PESO_UNIDADE) = average stock
    // weight, else net weight, else 0. Divisions by a weight guard against 0.
    const QString item = QStringLiteral("I");
    // The header's totals read the item subquery through alias I, so every fragment here is built
    // for that alias.
    const QString emKg = unidadeKg(item);
    const QString pesoUnidade = QStringLiteral("I.PESO_UNIDADE");
    // An expedited item's value counts what was invoiced.
    const QString faturado = fragments::invoicedQuantity(item, emKg, pesoUnidade);
    // Unexpedited items count their weight through PESO_UNIDADE, the average stock weight with the
    // net weight as fallback.
    const QString peso = fragments::itemWeight(QStringLiteral("I.TIPO_UNIDADE_MEDIDA"), QStringLiteral("I.QUANTIDADE"),
                                               pesoUnidade);
    // The planned mix counts units through the net weight alone.
    const QString unidadesMix = unidadesItemPedido(item, QStringLiteral("I.PESO_LIQUIDO"));
    // The lateral aggregate always returns one row, so an order with no items gets nulls that
    // COALESCE turns into 0. Each item's value is rounded to 2 decimals before summing. QTDE_TOTAL
    // counts an unexpedited weight item lighter than one unit as 1: 1.5 kg at 3 per unit counts 1,
    // while 7.5 kg counts 2.5. A null :QUERY_STATE reads as ' ', so it is not treated as Insert.
    const QString sql =
        QStringLiteral(
            "SELECT %1,\n"
            "       C.RAZAO_SOCIAL AS RAZAO_SOCIAL_CLIENTE, C.NOME_FANTAZIA,\n"
            "       CP.DESCRICAO AS DESCRICAO_CATEGORIA, TP.NUMERO_TABELA, TP.DESCRICAO AS DESCRICAO_TABELA,\n"
            "       EC.DESCRICAO AS ESPECIE_COBRANCA, CO.DESCRICAO AS DESCRICAO_CONDICAO,\n"
            "       %2 AS COBRANCA,\n"
            "       %3 AS LOCAL_ENTREGA,\n"
            "       COALESCE(TP.VARIACAO_UNIDADE_VENDIDA, 0) AS VARIACAO_UNIDADE_VENDIDA, TP.TIPO_QTDE_NEGOCIADA,\n"
            "       CONCAT(CP.SEQUENCIAL_CATEGORIA_PEDIDO, ' - ', CP.DESCRICAO) AS PED_DESCRICAO_CATEGORIA,\n"
            "       CONCAT(TP.NUMERO_TABELA, ' - ', TP.DESCRICAO) AS PED_DESCRICAO_TABELA_PRECO,\n"
            "       CO.CODIGO_CONDICAO_PAGAMENTO,\n"
            "       CONCAT(CO.CODIGO_CONDICAO_PAGAMENTO, ' - ', CO.DESCRICAO) AS PED_DESCRICAO_COND_PGTO,\n"
            "       EC.TIPO,\n"
            "       CASE P.CARTAO_SITUACAO WHEN 'P' THEN 'Aguardando Aprovação Financeira'\n"
            "                              WHEN 'A' THEN 'Financeiro Aprovado'\n"
            "                              WHEN 'R' THEN 'Financeiro Reprovado'\n"
            "                              WHEN 'C' THEN 'Aprovação Cancelado' END AS DESCRICAO_CARTAO_SITUACAO,\n"
            "       CR.RAZAO_SOCIAL AS RAZAO_CLIENTE_REMESSA, CR.NOME_FANTAZIA AS FANTASIA_CLIENTE_REMESSA,\n"
            "       COALESCE(IT.VALOR_TOTAL, 0) AS VALOR_TOTAL,\n"
            "       COALESCE(IT.PESO_TOTAL, 0) AS PESO_TOTAL,\n"
            "       COALESCE(IT.QTDE_TOTAL, 0) AS QTDE_TOTAL,\n"
            "       COALESCE(P.QUANTIDADE_PREVISTA, 0) - COALESCE(IT.QTDE_MIX, 0) AS RESTANTE_MIX_PRODUTO\n"
            "  FROM VELNO_VEN.PEDIDO P\n"
            "  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
            "  JOIN VELNO_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO\n"
            "  JOIN VELNO_VEN.TABELA_PRECO TP ON TP.SEQUENCIAL_TABELA_PRECO = P.SEQUENCIAL_TABELA_PRECO\n"
            "  LEFT JOIN VELNO_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
            "  LEFT JOIN VELNO_VEN.CONDICAO_PAGAMENTO CO ON CO.SEQUENCIAL_CONDICAO_PAGAMENTO = P.SEQUENCIAL_CONDICAO_PAGAMENTO\n"
            "  LEFT JOIN VELNO_FIN.CLIENTE CR ON CR.CODIGO_CLIENTE = P.CODIGO_CLIENTE_REMESSA\n"
            "  LEFT JOIN LATERAL (\n"
            "       SELECT ROUND(SUM(ROUND(CASE WHEN I.EXPEDIDO = 1 THEN %5\n"
            "                             WHEN I.TIPO_UNIDADE_MEDIDA = 'U' AND %4 THEN I.QUANTIDADE * I.PESO_UNIDADE\n"
            "                             ELSE I.QUANTIDADE END * I.VALOR_UNITARIO, 2)), 2) AS VALOR_TOTAL,\n"
            "              ROUND(SUM(CASE WHEN I.EXPEDIDO = 1 THEN %6\n"
            "                             ELSE %7 END), 3) AS PESO_TOTAL,\n"
            "              ROUND(SUM(CASE WHEN I.EXPEDIDO = 1 THEN %8\n"
            "                             WHEN I.TIPO_UNIDADE_MEDIDA = 'U' THEN COALESCE(I.QUANTIDADE, 1)\n"
            "                             WHEN I.QUANTIDADE / NULLIF(I.PESO_UNIDADE, 0) >= 1 THEN I.QUANTIDADE / I.PESO_UNIDADE\n"
            "                             ELSE 1 END), 3) AS QTDE_TOTAL,\n"
            "              ROUND(SUM(%9), 3) AS QTDE_MIX\n"
            "         FROM (SELECT IP.EXPEDIDO, IP.TIPO_UNIDADE_MEDIDA, IP.QUANTIDADE, IP.QUANTIDADE_PESO,\n"
            "                      IP.QUANTIDADE_EXPEDIDO, IP.VALOR_UNITARIO, PR.PESO_LIQUIDO,\n"
            "                      PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA,\n"
            "                      COALESCE(IP.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO, 0) AS PESO_UNIDADE\n"
            "                 FROM VELNO_VEN.ITEM_PEDIDO IP\n"
            "                 JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
            "                WHERE IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) I\n"
            "       ) IT ON TRUE\n"
            " WHERE P.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
            "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
            "   AND (P.SEQUENCIAL_PEDIDO = CAST(:SEQUENCIAL_PEDIDO AS numeric)\n"
            "        OR (CAST(:SEQUENCIAL_PEDIDO AS numeric) = 0\n"
            "            AND COALESCE(CAST(:QUERY_STATE AS varchar), ' ') <> 'Insert'))")
            .arg(QLatin1String(kColunasPedido),
                 fragments::composedAddress(QStringLiteral("C"), fragments::Address::Billing),
                 fragments::composedAddress(QStringLiteral("C"), fragments::Address::Main), emKg, faturado,
                 fragments::weighedQuantity(item), peso, fragments::shippedQuantity(item), unidadesMix);
    // A new order starts alone: in Insert mode 0 lists nothing, not every
    // order of the customer. :QUERY_STATE is the module's mode, which the
    // module binds itself.
    return {QStringLiteral("Q_Pedido"), sql, {QStringLiteral("QUERY_STATE")},
            {{QStringLiteral("DESCONTO_PROMOCIONAL"), QStringLiteral(",0.00")},
             {QStringLiteral("DESCONTO_ESPECIAL"), QStringLiteral(",0.00")},
             {QStringLiteral("DESCONTO_DUPLICATA"), QStringLiteral(",0.00")},
             {QStringLiteral("VALOR_FRETE"), QStringLiteral(",0.00")},
             {QStringLiteral("QTDE_TOTAL"), QStringLiteral("###,###0")},
             {QStringLiteral("PESO_TOTAL"), QStringLiteral("###,###0.0")},
             {QStringLiteral("VALOR_TOTAL"), QStringLiteral("###,###0.00")}}};
}

// Because :PESO_MEDIO is optional it may stay null, and the factor's unit count then falls back to
// the net weight and then to 0. DISTINCT collapses identical rows, and the stock is read for the
// session's current company.
StatementDef qTempItemPedido()
{
    // The table holds only this session's rows (see the stand-in's view).
    const QString colunas = colunasItem(
        QStringLiteral("T.VALOR_UNITARIO"),
        QStringLiteral("T.DATA_ULTIMA_COMPRA, T.VALOR_ULTIMA_COMPRA, TRUNC(T.QTDE_ULTIMA_COMPRA) AS QTDE_ULTIMA_COMPRA"),
        QStringLiteral("T.VALOR_TOTAL"),
        QStringLiteral("PKG_ITEM_PRECO.CALCULA_FATOR(:SEQUENCIAL_TABELA_PRECO, T.SEQUENCIAL_PRODUTO, %1)")
            .arg(fragments::quantityInUnits(QStringLiteral("T"),
                                            QStringLiteral("COALESCE(CAST(:PESO_MEDIO AS numeric), PR.PESO_LIQUIDO, 0)"))),
        QStringLiteral("T.ID_CAMPANHA_FIFO"));
    const QString sql = QStringLiteral(
                            "SELECT X.*,\n"
                            "       %2\n"
                            "  FROM (SELECT DISTINCT %1\n"
                            "          FROM VELNO_CRM.TEMP_ITEM_PEDIDO T\n"
                            "          JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO\n"
                            "          LEFT JOIN VELNO_MAT.PRODUTO PF ON PF.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO_FATURAMENTO\n"
                            "          LEFT JOIN LATERAL PKG_SALDO_ESTOQUE.PPL_SALDO_DISPONIVEL(%3, 0,\n"
                            "                      PR.CODIGO_MATERIAL, %4) S\n"
                            "            ON S.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO) X")
                            .arg(colunas, totaisItens(QStringLiteral("X.QUANTIDADE_ITEM_FATOR")),
                                 db::Dialect::currentCompany(), db::Dialect::today());
    // Only this dataset reads the last-purchase quantity from the row, so only it gets a format
    // for it.
    QList<FieldFormat> formatos = formatosItem();
    formatos << FieldFormat{QStringLiteral("QTDE_ULTIMA_COMPRA"), QStringLiteral(",0.00")};
    return {QStringLiteral("Q_TempItemPedido"), sql, {QStringLiteral("PESO_MEDIO")}, formatos};
}

StatementDef qItemPedidoEdicao()
{
    // Last purchase: the customer's other order of the company that has the
    // product, the one with the highest number; the order itself when none.
    const QString ultimaCompra = QStringLiteral("UC.DATA_ULTIMA_COMPRA, UC.VALOR_ULTIMA_COMPRA, UC.QTDE_ULTIMA_COMPRA");
    // A unit item sold in kilograms is worth quantity × net weight × price: 4 units at 2.5 kg and
    // 10 a kilogram give 100.00. Other unit items use the shipped quantity, and weight items use
    // quantity × price.
    const QString valorTotal =
        QStringLiteral("ROUND(CASE WHEN T.TIPO_UNIDADE_MEDIDA = 'U' AND %1 THEN T.QUANTIDADE * PR.PESO_LIQUIDO * T.VALOR_UNITARIO\n"
                       "                  WHEN T.TIPO_UNIDADE_MEDIDA = 'U' THEN %2 * T.VALOR_UNITARIO\n"
                       "                  ELSE T.QUANTIDADE * T.VALOR_UNITARIO END, 2)")
            .arg(unidadeKg(QStringLiteral("PR")), fragments::shippedQuantity(QStringLiteral("T")));
    // Unlike the temporary items, the weight per unit here has no 0 fallback; it is the average
    // stock weight, else the net weight.
    const QString fator =
        QStringLiteral("PKG_ITEM_PRECO.CALCULA_FATOR(P.SEQUENCIAL_TABELA_PRECO, T.SEQUENCIAL_PRODUTO, %1)")
            .arg(unidadesItemPedido(QStringLiteral("T"), QStringLiteral("COALESCE(T.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO)")));
    const QString colunas = colunasItem(QStringLiteral("T.VALOR_UNITARIO_TABELA"), ultimaCompra, valorTotal, fator,
                                        QStringLiteral("COALESCE(T.ID_CAMPANHA_FIFO, 0)"));
    // Last-purchase date, value and quantity are separate maxima over the chosen order's lines of
    // the product, so they can come from different lines. Items labelled CANCELADO add 0 to
    // TOTAL_QUANTIDADE_ITEM but still count in the other totals.
    const QString sql =
        QStringLiteral(
            "SELECT X.*,\n"
            "       %2\n"
            "  FROM (SELECT %1,\n"
            "               T.SEQUENCIAL_PEDIDO, T.ROTULO, T.CODIGO_EMPRESA, T.CODIGO_CLIENTE, T.QUANTIDADE_CORTE\n"
            "          FROM VELNO_VEN.ITEM_PEDIDO T\n"
            "          JOIN VELNO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = T.SEQUENCIAL_PEDIDO\n"
            "          JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO\n"
            "          LEFT JOIN VELNO_MAT.PRODUTO PF ON PF.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO_FATURAMENTO\n"
            "          LEFT JOIN LATERAL PKG_SALDO_ESTOQUE.PPL_SALDO_DISPONIVEL(P.CODIGO_EMPRESA, 0,\n"
            "                      PR.CODIGO_MATERIAL, %3) S\n"
            "            ON S.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO\n"
            "          LEFT JOIN LATERAL (\n"
            "               SELECT MAX(PA.DATA_EMISSAO) AS DATA_ULTIMA_COMPRA, MAX(IA.VALOR_UNITARIO) AS VALOR_ULTIMA_COMPRA,\n"
            "                      TRUNC(MAX(IA.QUANTIDADE)) AS QTDE_ULTIMA_COMPRA\n"
            "                 FROM VELNO_VEN.PEDIDO PA\n"
            "                 JOIN VELNO_VEN.ITEM_PEDIDO IA ON IA.SEQUENCIAL_PEDIDO = PA.SEQUENCIAL_PEDIDO\n"
            "                                              AND IA.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO\n"
            "                WHERE PA.SEQUENCIAL_PEDIDO = COALESCE(\n"
            "                        (SELECT MAX(PO.SEQUENCIAL_PEDIDO)\n"
            "                           FROM VELNO_VEN.PEDIDO PO\n"
            "                           JOIN VELNO_VEN.ITEM_PEDIDO IO ON IO.SEQUENCIAL_PEDIDO = PO.SEQUENCIAL_PEDIDO\n"
            "                          WHERE PO.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
            "                            AND PO.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
            "                            AND PO.SEQUENCIAL_PEDIDO <> P.SEQUENCIAL_PEDIDO\n"
            "                            AND IO.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO),\n"
            "                        P.SEQUENCIAL_PEDIDO)\n"
            "               ) UC ON TRUE\n"
            "         WHERE T.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO) X\n"
            " ORDER BY X.SEQUENCIAL_ITEM_PEDIDO")
            .arg(colunas,
                 totaisItens(QStringLiteral("CASE WHEN COALESCE(X.ROTULO, ' ') = 'CANCELADO' THEN 0 ELSE X.QUANTIDADE_ITEM_FATOR END")),
                 db::Dialect::today());
    return {QStringLiteral("Q_ItemPedidoEdicao"), sql, {}, formatosItem()};
}

// Returned in this order: header, temporary items, existing order's items.
QList<StatementDef> orderStatements() { return {qPedido(), qTempItemPedido(), qItemPedidoEdicao()}; }

// Mode 0 lists the representative's categories, mode 1 the customer's, and modes 2 and 3 both
// lists merged; any other mode gives an empty string.
QString categoriaSql(int modo)
{
    const QString rep = categoriasDoVinculo("CATEGORIA_PEDIDO_REPRESENTANTE", "CODIGO_REPRESENTANTE",
                                            "CODIGO_REPRESENTANTE", "R");
    const QString cli = categoriasDoVinculo("CATEGORIA_PEDIDO_CLIENTE", "CODIGO_CLIENTE", "CODIGO_CLIENTE", "C");
    // The "Padrão" rows come first and then the "Principal" ones; this order decides which
    // category leads the list.
    const QString ordemUnica = QStringLiteral("\"Padrão\" DESC, \"Principal\" DESC");
    switch (modo) {
    case 0:
        return rep + QStringLiteral("\n ORDER BY ") + ordemUnica;
    case 1:
        return cli + QStringLiteral("\n ORDER BY ") + ordemUnica;
    case 2:
    // Mode 2 sorts TIPO descending, so 'R' comes before 'C' and a category linked to both keeps
    // the representative's row; mode 3 keeps the customer's. Both of these modes need
    // :CODIGO_REPRESENTANTE and :CODIGO_CLIENTE.
    case 3: {
        // A category in both lists stays once: the row that sorts first.
        const QString ordem = QStringLiteral("TIPO %1, \"Padrão\" DESC, \"Principal\" DESC")
                                  .arg(modo == 2 ? QStringLiteral("DESC") : QStringLiteral("ASC"));
        // ROW_NUMBER uses the same ordering as the final sort, so the row kept for each category
        // is the one that would have been listed first.
        return QStringLiteral("SELECT SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, BLOQUEIO_POR_LIMITE, GERAR_NOTA_REMESSA,\n"
                              "       \"Padrão\", \"Principal\", TIPO\n"
                              "  FROM (SELECT L.*, ROW_NUMBER() OVER (PARTITION BY L.SEQUENCIAL_CATEGORIA_PEDIDO\n"
                              "                                     ORDER BY %3) AS ORDEM_VINCULO\n"
                              "          FROM (%1\n"
                              "                UNION ALL\n"
                              "                %2) L) U\n"
                              " WHERE ORDEM_VINCULO = 1\n"
                              " ORDER BY %3")
            .arg(rep, cli, ordem);
    }
    default:
        return {};
    }
}

// Lists the representative's tables that are not cancelled, plus the table
// :SEQUENCIAL_TABELA_PRECO even when it is cancelled or not linked. UNION merges a row that both
// halves return, and PADRAO is always 0.
QString tabelaPrecoRepresentanteSql(bool filtraEmpresa)
{
    // Situation of the table's latest occurrence; 'L' (released) without one.
    const QString situacao = QStringLiteral(
        "COALESCE((SELECT O.SITUACAO FROM VELNO_VEN.OCORRENCIA_TABELA_PRECO O\n"
        "                  WHERE O.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO\n"
        "                  ORDER BY O.DATA DESC, O.ID_OCORRENCIA_TABELA_PRECO DESC LIMIT 1), 'L')");
    const QString colunas = QStringLiteral(
        "SELECT T.NUMERO_TABELA, CONCAT(T.NUMERO_TABELA, '-', T.DESCRICAO) AS DESCRICAO, T.SEQUENCIAL_TABELA_PRECO,\n"
        "       T.VARIACAO_UNIDADE_VENDIDA, T.TIPO_QTDE_NEGOCIADA, T.CODIGO_EMPRESA, 0 AS PADRAO,\n"
        "       %1 AS SITUACAO\n"
        "  FROM VELNO_VEN.TABELA_PRECO T\n").arg(situacao);
    // The same column text fills both %1 placeholders, so the two halves match column for column,
    // as UNION requires.
    QString sql = QStringLiteral(
        "SELECT TMP.* FROM (\n"
        "%1"
        " WHERE T.SEQUENCIAL_TABELA_PRECO IN (SELECT R.SEQUENCIAL_TABELA_PRECO\n"
        "                                       FROM VELNO_VEN.TABELA_PRECO_REPRESENTANTE R\n"
        "                                      WHERE R.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE)\n"
        "   AND COALESCE(T.CANCELADO, 0) <> 1\n"
        "UNION\n"
        "%1"
        " WHERE T.SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO\n"
        ") TMP").arg(colunas);
    // The company filter wraps the union, so it applies to both halves, the current table
    // included.
    if (filtraEmpresa)
        sql += QStringLiteral("\nWHERE TMP.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    return sql + QStringLiteral("\nORDER BY TMP.NUMERO_TABELA, TMP.SEQUENCIAL_TABELA_PRECO");
}

// Table, key and the columns the order dataset never writes. Besides the joined, display and
// computed columns, the list includes order columns that the statement reads but does not write
// back, such as EXPEDIDO, CARTAO_SITUACAO and USUARIO_ALTERACAO.
RegraGravacao regraPedido()
{
    return {QStringLiteral("VELNO_VEN.PEDIDO"), QStringLiteral("SEQUENCIAL_PEDIDO"),
            {QStringLiteral("SEQUENCIAL_COTA"), QStringLiteral("SEQUENCIAL_TRANSPORTADORA"),
             QStringLiteral("SEQUENCIAL_REDESPACHO"), QStringLiteral("SEQUENCIAL_MOTIVO_CANCELAMENTO"),
             QStringLiteral("COMISSAO"), QStringLiteral("DATA_APROVACAO"), QStringLiteral("DATA_CANCELAMENTO"),
             QStringLiteral("PREFERENCIA_FATURAMENTO"), QStringLiteral("DATA_FATURAMENTO"),
             QStringLiteral("CODIGO_NATUREZA_OPERACAO"), QStringLiteral("CODIGO_NATUREZA_REMESSA"),
             QStringLiteral("SEQUENCIAL_FATURA"), QStringLiteral("IMPRESSO"), QStringLiteral("FORMA_PEDIDO"),
             QStringLiteral("CODIGO_ERRO"), QStringLiteral("HORA_CHEGADA"), QStringLiteral("DATA_AGENDAMENTO"),
             QStringLiteral("USUARIO_AGENDAMENTO"), QStringLiteral("MOTIVO_AGENDAMENTO"), QStringLiteral("HORA_INICIAL"),
             QStringLiteral("HORA_FINAL"), QStringLiteral("REIMPRIMIR_NOTA"), QStringLiteral("SEQUENCIAL_PEDIDO_ORIGEM"),
             QStringLiteral("DATA_IMPRESSAO_NOTA"), QStringLiteral("MOTIVO_PENDENCIA"),
             QStringLiteral("SEQUENCIAL_PEDIDO_PRINCIPAL"), QStringLiteral("ID_MOVIMENTO_CHEQUE"),
             QStringLiteral("FORMATO_TROCA"), QStringLiteral("ID_CHEQUE_TROCA"), QStringLiteral("DATA_VENCIMENTO"),
             QStringLiteral("ID_SAFRA_CULTURA"), QStringLiteral("ID_PROPRIEDADE_RURAL"),
             QStringLiteral("ID_TIPO_FATURAMENTO"), QStringLiteral("QUANTIDADE_ITENS"), QStringLiteral("ENTREGA_IMEDIATA"),
             QStringLiteral("VALOR_NEGOCIADO"), QStringLiteral("CODIGO_EMPRESA_TRANSFERENCIA"),
             QStringLiteral("PERCENTUAL_FRETE"), QStringLiteral("MARGEM_PEDIDO"), QStringLiteral("USUARIO_ALTERACAO"),
             QStringLiteral("ID_CONTRATO"), QStringLiteral("EXPEDIDO"), QStringLiteral("RAZAO_SOCIAL_CLIENTE"),
             QStringLiteral("DESCRICAO_CATEGORIA"), QStringLiteral("NUMERO_TABELA"), QStringLiteral("DESCRICAO_TABELA"),
             QStringLiteral("ESPECIE_COBRANCA"), QStringLiteral("DESCRICAO_CONDICAO"), QStringLiteral("COBRANCA"),
             QStringLiteral("LOCAL_ENTREGA"), QStringLiteral("RESTANTE_MIX_PRODUTO"),
             QStringLiteral("PED_DESCRICAO_CATEGORIA"), QStringLiteral("PED_DESCRICAO_TABELA_PRECO"),
             QStringLiteral("PED_DESCRICAO_COND_PGTO"), QStringLiteral("VALOR_TOTAL"), QStringLiteral("PESO_TOTAL"),
             QStringLiteral("QTDE_TOTAL"), QStringLiteral("CARTAO_SITUACAO"), QStringLiteral("DESCRICAO_CARTAO_SITUACAO"),
             QStringLiteral("TIPO"),
             // Joined columns of other tables: never columns of the order.
             QStringLiteral("NOME_FANTAZIA"), QStringLiteral("VARIACAO_UNIDADE_VENDIDA"),
             QStringLiteral("TIPO_QTDE_NEGOCIADA"), QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"),
             QStringLiteral("RAZAO_CLIENTE_REMESSA"), QStringLiteral("FANTASIA_CLIENTE_REMESSA")}};
}

namespace {
// Never written by either item dataset: columns of the product, the
// invoicing product and the stock; display texts; what the statement
// computes (the order unit, the factor quantity, the fresh minimum price,
// weights and units); totals over every row.
QStringList nuncaGravadosItem()
{
    // Applied to both item datasets; the existing-order rule adds its own computed columns on top
    // of this list.
    return {QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("VALOR_UNITARIO_TABELA"), QStringLiteral("DESCRICAO"),
            QStringLiteral("DESC_TIPO_UNIDADE_MEDIDA"), QStringLiteral("SEQUENCIAL_LINHA"),
            QStringLiteral("CODIGO_UNIDADE_MEDIDA"), QStringLiteral("DESC_TIPO_ACRESCIMO_DESCONTO"),
            QStringLiteral("CODIGO_PRODUTO_FATURAMENTO"), QStringLiteral("NOME_PRODUTO_FATURAMENTO"),
            QStringLiteral("QTDE_DISPONIVEL_PRODUCAO"), QStringLiteral("PESO_DISPONIVEL_PRODUCAO"),
            QStringLiteral("QTDE_ULTIMA_COMPRA"), QStringLiteral("QTDE_UN"), QStringLiteral("QTDE_UN_TOTAL"),
            QStringLiteral("PESO"),
            QStringLiteral("UNIDADE_MEDIDA_PEDIDO"), QStringLiteral("QUANTIDADE_ITEM_FATOR"),
            QStringLiteral("PRECO_MINIMO"),
            // Totals over every row: no column of the table.
            QStringLiteral("PESO_TOTAL"), QStringLiteral("VALOR_TOTAL_PEDIDO"), QStringLiteral("TOTAL_QUANTIDADE_ITEM")};
}
} // namespace

RegraGravacao regraTempItemPedido()
{
    // Temporary rows are keyed by SEQUENCIAL_PRODUTO, so a write-back finds a session's item by
    // its product.
    return {QStringLiteral("VELNO_CRM.TEMP_ITEM_PEDIDO"), QStringLiteral("SEQUENCIAL_PRODUTO"), nuncaGravadosItem()};
}

RegraGravacao regraItemPedidoEdicao()
{
    // An existing order's item also computes its total, reads its last
    // purchase from the customer's other orders and shows a missing FIFO
    // campaign as 0.
    QStringList nunca = nuncaGravadosItem();
    // The total, the last purchase and the campaign shown as 0 are computed or read from other
    // rows here, so writing them back would not store the item's own values.
    nunca << QStringLiteral("VALOR_TOTAL") << QStringLiteral("DATA_ULTIMA_COMPRA")
          << QStringLiteral("VALOR_ULTIMA_COMPRA") << QStringLiteral("ID_CAMPANHA_FIFO");
    return {QStringLiteral("VELNO_VEN.ITEM_PEDIDO"), QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), nunca};
}

RegraGravacao regraItemDistribuicaoRede()
{
    // The network distribution's computed and joined columns, plus the per-slot customer names
    // added below.
    QStringList nunca{QStringLiteral("TOTAL_DISTRIBUIDO"), QStringLiteral("CODIGO_PRODUTO"),
                      QStringLiteral("DESCRICAO"),        QStringLiteral("PESO_ITEM"),
                      QStringLiteral("QUANTIDADE_ITEM"),  QStringLiteral("QUANTIDADE"),
                      QStringLiteral("TIPO_UNIDADE_MEDIDA")};
    // Every slot adds NOME_FANTASIA_n, and only the first kSlotsComRazaoSocial slots add
    // RAZAO_SOCIAL_n: 4 slots with 2 of them having a razão social give RAZAO_SOCIAL_1 and _2 and
    // NOME_FANTASIA_1 to _4.
    for (int n = 1; n <= kSlotsDistribuicao; ++n) {
        if (n <= kSlotsComRazaoSocial)
            nunca << QStringLiteral("RAZAO_SOCIAL_%1").arg(n);
        nunca << QStringLiteral("NOME_FANTASIA_%1").arg(n);
    }
    return {QStringLiteral("VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE"), QStringLiteral("ID_PEDIDO_DISTRIBUICAO_REDE"), nunca};
}

} // namespace sales::dm
