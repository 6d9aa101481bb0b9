/*
 * Builds the SQL statements of the user's sales screen, along with the small rules around them:
 * period shortcuts, status boxes, status colours, row buttons and reopening an order. statusSql is
 * the shared core. It wraps an order predicate in a derived table that adds item totals and a
 * computed status letter, SITUACAO_PED_FILTRO, and qMinhasVendas, qCardHoje and qResumoAgente each
 * select from it. The :CODIGO_EMPRESA, :DATA, :DATA_FINAL and :MINHAVENDAAGENTE parameters are
 * left for the caller to bind. reabrePedido runs all its refusal checks as plain reads before it
 * opens a transaction for the update.
 */
#include "sales/MinhasVendas.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/Query.h"

namespace sales::minhasvendas {

namespace {

// The order columns the list and the rules read.
const char* const kColunasPedido =
    "P.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO, P.CODIGO_EMPRESA, P.CODIGO_CLIENTE, P.CODIGO_REPRESENTANTE,\n"
    "       P.SEQUENCIAL_REGIAO_VENDA, P.SEQUENCIAL_CATEGORIA_PEDIDO, P.SEQUENCIAL_TABELA_PRECO,\n"
    "       P.SEQUENCIAL_CONDICAO_PAGAMENTO, P.ID_ESPECIE_COBRANCA, P.SITUACAO, P.FECHADO, P.REVALIDAR_PEDIDO,\n"
    "       P.DATA_EMISSAO, P.DATA_ENTREGA, P.DATA_CRIACAO, P.DATA_FATURAMENTO, P.DATA_ALTERACAO,\n"
    "       P.DATA_CANCELAMENTO, P.USUARIO_DIGITACAO, P.USUARIO_CRIACAO, P.USUARIO_ALTERACAO,\n"
    "       P.DESCONTO_PROMOCIONAL, P.DESCONTO_ESPECIAL, P.DESCONTO_DUPLICATA, P.DESCONTO_CONCEDIDO,\n"
    "       P.VALOR_FRETE, P.SEQUENCIAL_ROMANEIO, P.DISTRIBUICAO_REDE, P.SEQUENCIAL_PEDIDO_ORIGEM,\n"
    "       P.CARTAO_SITUACAO, P.ID_LINK, P.SITUACAO_SINTEGRA, P.PEDIDO_PLATAFORMA";

// One item's amount: weighed units by their weight, shipped items by what
// was shipped.
const char* const kValorItem = R"SQL(
  CASE WHEN IT.EXPEDIDO = 1 THEN
         CASE WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' AND NVL(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'
                THEN (CASE WHEN NVL(IT.QUANTIDADE_PESO, 0) <> 0 THEN IT.QUANTIDADE_PESO
                           ELSE IT.QUANTIDADE * PR.PESO_LIQUIDO END) * IT.VALOR_UNITARIO
              WHEN IT.TIPO_UNIDADE_MEDIDA = 'U'
                THEN (CASE WHEN NVL(IT.QUANTIDADE_EXPEDIDO, 0) <> 0 THEN IT.QUANTIDADE_EXPEDIDO
                           ELSE IT.QUANTIDADE END) * IT.VALOR_UNITARIO
              ELSE (CASE WHEN NVL(IT.QUANTIDADE_PESO, 0) <> 0 THEN IT.QUANTIDADE_PESO
                         ELSE IT.QUANTIDADE END) * IT.VALOR_UNITARIO END
       ELSE
         CASE WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' AND NVL(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'
                THEN IT.QUANTIDADE * PR.PESO_LIQUIDO * IT.VALOR_UNITARIO
              ELSE IT.QUANTIDADE * IT.VALOR_UNITARIO END
  END)SQL";

// Orders of the list: the company, the period, typed by the user, and
// either every one (:MINHAVENDAAGENTE = 1) or those whose agent is the user.
QString pedidosDoPeriodo()
{
    // Dates form the half-open range [DATA, DATA_FINAL + 1), so every time on the last day counts:
    // a DATA_FINAL of day D admits emissions up to, but not including, the midnight that starts
    // day D + 1. %1 is the dialect's expression for the connected user, not a bound parameter. The
    // EXISTS links the order's representative to the user's employee row through the
    // representative's entity.
    return QStringLiteral(
               "P.SEQUENCIAL_PEDIDO > 0 AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
               "   AND P.DATA_EMISSAO >= CAST(:DATA AS date)\n"
               "   AND P.DATA_EMISSAO < CAST(:DATA_FINAL AS date) + 1\n"
               "   AND P.USUARIO_DIGITACAO = %1\n"
               "   AND (CAST(:MINHAVENDAAGENTE AS integer) = 1\n"
               "        OR EXISTS (SELECT 1 FROM VELNO_FIN.REPRESENTANTE R\n"
               "                     JOIN VELNO_RH.FUNCIONARIO F ON F.ID_ENTIDADE = R.ID_ENTIDADE\n"
               "                    WHERE R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE\n"
               "                      AND F.USERNAME = P.USUARIO_DIGITACAO))")
        .arg(db::Dialect::currentUser());
}

} // namespace

// The order predicate is spliced in as %3 twice. The first copy sits inside the item aggregate,
// which joins PEDIDO P so the predicate's P. columns resolve, and the second sits on the outer
// scan of orders, so items are summed only for the orders listed. Orders without items still
// appear through the LEFT JOIN, with totals and counts set to 0 by NVL. The result is a
// parenthesised derived table that callers place after FROM.
QString statusSql(const QString& pedidos)
{
    return QStringLiteral(R"SQL(
(SELECT D.*,
        CASE D.SITUACAO_PED_FILTRO WHEN 'P' THEN 'Pendente' WHEN 'I' THEN 'Incompleto' WHEN 'E' THEN 'Expedido'
             WHEN 'X' THEN 'Em Expedição' WHEN 'A' THEN 'Aprovado' WHEN 'C' THEN 'Cancelado'
             WHEN 'F' THEN 'Faturado' WHEN 'R' THEN 'Reprovado' END AS SITUACAO_PED
   FROM (SELECT B.*,
                CASE WHEN NVL(B.FECHADO, 0) = 1 AND B.SITUACAO = 'E' AND B.QUANTIA_ITENS > 0
                          AND (B.PEDIDO_MIX = 0 OR (B.PEDIDO_MIX = 1 AND NVL(B.FECHADO, 0) = 1))
                          AND (B.VT >= B.PEDIDO_MINIMO OR B.CORTE_AUTOMATICO_PEDIDO = 1) THEN 'P'
                     WHEN B.SITUACAO NOT IN ('C', 'F', 'R')
                          AND (NVL(B.FECHADO, 0) = 0 OR B.QUANTIA_ITENS = 0
                               OR (B.VT < B.PEDIDO_MINIMO AND B.CORTE_AUTOMATICO_PEDIDO = 0)
                               OR B.SITUACAO_SINTEGRA = 'N') THEN 'I'
                     WHEN B.SITUACAO = 'A' AND B.QUANTIA_ITENS = B.COUNT_EXPEDIDO THEN 'E'
                     WHEN B.SITUACAO = 'A' AND (B.QUANTIDADE_EXPEDIDO <> 0 OR B.QUANTIDADE_PESO <> 0) THEN 'X'
                     ELSE B.SITUACAO END AS SITUACAO_PED_FILTRO,
                ROUND(B.VT, 2) AS VALOR_TOTAL
           FROM (SELECT %1,
                        NVL(I.VT, 0) AS VT,
                        NVL(ECR.PEDIDO_MINIMO, 0) AS PEDIDO_MINIMO,
                        NVL(I.QUANTIA_ITENS, 0) AS QUANTIA_ITENS,
                        NVL(I.COUNT_EXPEDIDO, 0) AS COUNT_EXPEDIDO,
                        NVL(I.QUANTIDADE_PESO, 0) AS QUANTIDADE_PESO,
                        NVL(I.QUANTIDADE_EXPEDIDO, 0) AS QUANTIDADE_EXPEDIDO,
                        NVL(I.MODO_EMBARQUE, 0) AS MODO_EMBARQUE,
                        NVL(I.PESO, 0) AS PESO,
                        CASE WHEN TP.TIPO_QTDE_NEGOCIADA = 'P' AND NVL(TP.VARIACAO_UNIDADE_VENDIDA, 0) = 1 THEN 1
                             ELSE 0 END AS PEDIDO_MIX,
                        NVL(PA.CORTE_AUTOMATICO_PEDIDO, 0) AS CORTE_AUTOMATICO_PEDIDO
                   FROM VELNO_VEN.PEDIDO P
                   LEFT JOIN (SELECT IT.SEQUENCIAL_PEDIDO,
                                     SUM(NVL(%2, 0)) AS VT,
                                     COUNT(*) AS QUANTIA_ITENS,
                                     SUM(CASE WHEN IT.EXPEDIDO = 1 THEN 1 ELSE 0 END) AS COUNT_EXPEDIDO,
                                     SUM(NVL(IT.QUANTIDADE_PESO, 0)) AS QUANTIDADE_PESO,
                                     SUM(NVL(IT.QUANTIDADE_EXPEDIDO, 0)) AS QUANTIDADE_EXPEDIDO,
                                     SUM(CASE WHEN IT.MODO_EMBARQUE = 'B' THEN 1 ELSE 0 END) AS MODO_EMBARQUE,
                                     SUM(CASE WHEN IT.TIPO_UNIDADE_MEDIDA = 'P' THEN IT.QUANTIDADE
                                              ELSE PR.PESO_LIQUIDO * IT.QUANTIDADE END) AS PESO
                                FROM VELNO_VEN.ITEM_PEDIDO IT
                                JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO
                                JOIN VELNO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = IT.SEQUENCIAL_PEDIDO
                               WHERE %3
                               GROUP BY IT.SEQUENCIAL_PEDIDO) I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
                   LEFT JOIN VELNO_FIN.ESPECIE_COBRANCA_REPRES ECR
                          ON ECR.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE
                         AND ECR.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA
                   LEFT JOIN VELNO_VEN.TABELA_PRECO TP ON TP.SEQUENCIAL_TABELA_PRECO = P.SEQUENCIAL_TABELA_PRECO
                   LEFT JOIN VELNO_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = P.CODIGO_EMPRESA
                  WHERE %3) B) D))SQL")
        .arg(QLatin1String(kColunasPedido), QLatin1String(kValorItem), pedidos);
}

// Takes the period's orders through statusSql, then joins customer, price table, payment
// condition, representative and the newest invoice. The OVER () windows run over the whole result,
// so every row carries the same grand totals and order count.
StatementDef qMinhasVendas()
{
    // NF keeps only the newest invoice of the order, but COUNT(*) OVER () is computed before FETCH
    // FIRST, so NOTAS counts all of the order's invoices. NOTA_SAIDA is 0 without any.
    // CONDICAO_PEDIDO is FATURADO when an invoice exists or a 100 special discount comes with
    // situation F, and otherwise ABERTO or EXPEDIDO depending on whether a romaneio is set.
    // SITUACAO_PEDIDO is 'C' only for an order with items whose rounded total reaches the minimum.
    const QString sql = QStringLiteral(R"SQL(
SELECT S.*,
       EC.CODIGO_ENTIDADE AS CODIGO_ENTIDADE_CLIENTE, EC.CPF_CNPJ AS CGC_CLIENTE,
       EC.FANTASIA AS NOME_FANTASIA_CLIENTE, EC.NOME AS RAZAO_SOCIAL_CLIENTE,
       EC.CEP AS CLIENTE_CEP, EC.CIDADE AS CLIENTE_CIDADE, EC.UF AS CLIENTE_UF,
       C.ID_ENTIDADE AS ID_ENTIDADE_CLIENTE, C.SEQUENCIAL_SITUACAO_CLIENTE, C.TABELA_CLIENTE, C.CGC_MATRIZ, C.UF,
       CASE WHEN C.TIPO_PESSOA = 'F' THEN 'Física' ELSE 'Jurídica' END AS TIPO_PESSOA,
       SC.DESCRICAO AS DESCRICAO_SITUACAO_CLIENTE,
       TP.NUMERO_TABELA, TP.DESCRICAO AS DESCRICAO_TABELA_PRECO,
       CP.CODIGO_CONDICAO_PAGAMENTO, CP.DESCRICAO AS DESCRICAO_CONDICAO_PAGAMENTO,
       ESP.DESCRICAO AS DESCRICAO_ESPECIE_COBRANCA,
       CAT.DESCRICAO AS DESCRICAO_CATEGORIA, CAT.TOLERANCIA, CAT.BLOQUEIO_POR_LIMITE,
       CAT.NECESSITA_APROVACAO AS CATG_NECESSITA_APROVACAO,
       RV.DESCRICAO AS REGIAO_VENDA,
       ER.CODIGO_ENTIDADE AS CODIGO_ENTIDADE_REPRESENTANTE, ER.NOME AS RAZAO_SOCIAL_REPRESENTANTE,
       R.NOME_FANTASIA AS NOME_FANTASIA_REPRESENTANTE, ER.CPF_CNPJ AS CGC_CPF_REPRESENTANTE, R.ID_ENTIDADE,
       FU.USERNAME AS FUNCIONARIO_USERNAME,
       RO.NUMERO_LACRE,
       NF.ESPECIE, NF.SERIE, NF.NR_NF, NF.MODELO_NF,
       CASE WHEN NF.SEQUENCIAL_NOTA_SAIDA IS NULL THEN NULL
            WHEN NF.SITUACAO = 'G' THEN 'Gerada' WHEN NF.SITUACAO = 'I' THEN 'Autorizada'
            WHEN NF.SITUACAO = 'C' THEN 'Cancelada' WHEN NF.SITUACAO = 'R' THEN 'Denegada'
            ELSE 'Divergente' END AS SITUACAO_NF,
       NVL(NF.NOTAS, 0) AS NOTA_SAIDA,
       0 AS CODIGO_EQUIPE_VENDA, ' ' AS DESCRICAO_EQUIPE_VENDA,
       NVL(S.DESCONTO_PROMOCIONAL, 0) + NVL(S.DESCONTO_CONCEDIDO, 0) + NVL(S.DESCONTO_ESPECIAL, 0)
         + NVL(S.DESCONTO_DUPLICATA, 0) AS TOTAL_DESCONTOS,
       CASE S.SITUACAO_SINTEGRA WHEN 'N' THEN 'Não foi possível consultar...' WHEN 'H' THEN 'HABILITADO'
            WHEN 'B' THEN 'NÃO HABILITADO - VENDA BLOQUEADA!' WHEN 'F' THEN 'HABILITADO PELO USUÁRIO'
       END AS DESCRICAO_SITUACAO_SINTEGRA,
       CASE WHEN S.SITUACAO = 'C' THEN 'CA'
            WHEN S.QUANTIA_ITENS > 0 AND S.VALOR_TOTAL >= S.PEDIDO_MINIMO THEN 'C' ELSE 'E' END AS SITUACAO_PEDIDO,
       CASE WHEN S.SITUACAO = 'C' THEN 'CANCELADO'
            WHEN NVL(NF.NOTAS, 0) > 0 OR (NVL(S.DESCONTO_ESPECIAL, 0) = 100 AND S.SITUACAO = 'F') THEN 'FATURADO'
            WHEN S.SEQUENCIAL_ROMANEIO IS NULL THEN 'ABERTO' ELSE 'EXPEDIDO' END AS CONDICAO_PEDIDO,
       SUM(S.VALOR_TOTAL) OVER () AS VALOR_TOTAL_GERAL,
       SUM(S.PESO) OVER () AS TOTAL_PESO,
       COUNT(*) OVER () AS TOTAL_PEDIDO,
       1 AS QTD_PEDIDOS,
       TO_CHAR(NVL(S.DATA_CRIACAO, S.DATA_EMISSAO), 'DD/MM/YYYY HH24:MI:SS') AS DATA_CRIACAO_TRATADA
  FROM %1 S
  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE
  JOIN VELNO_VEN.ENTIDADE EC ON EC.ID_ENTIDADE = C.ID_ENTIDADE
  LEFT JOIN VELNO_FIN.SITUACAO_CLIENTE SC ON SC.SEQUENCIAL_SITUACAO_CLIENTE = C.SEQUENCIAL_SITUACAO_CLIENTE
  LEFT JOIN VELNO_VEN.TABELA_PRECO TP ON TP.SEQUENCIAL_TABELA_PRECO = S.SEQUENCIAL_TABELA_PRECO
  LEFT JOIN VELNO_VEN.CONDICAO_PAGAMENTO CP ON CP.SEQUENCIAL_CONDICAO_PAGAMENTO = S.SEQUENCIAL_CONDICAO_PAGAMENTO
  LEFT JOIN VELNO_FIN.ESPECIE_COBRANCA ESP ON ESP.ID_ESPECIE_COBRANCA = S.ID_ESPECIE_COBRANCA
  LEFT JOIN VELNO_VEN.CATEGORIA_PEDIDO CAT ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = S.SEQUENCIAL_CATEGORIA_PEDIDO
  LEFT JOIN VELNO_VEN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = S.SEQUENCIAL_REGIAO_VENDA
  LEFT JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = S.CODIGO_REPRESENTANTE
  LEFT JOIN VELNO_VEN.ENTIDADE ER ON ER.ID_ENTIDADE = R.ID_ENTIDADE
  LEFT JOIN VELNO_RH.FUNCIONARIO FU ON FU.ID_ENTIDADE = R.ID_ENTIDADE AND FU.USERNAME = %2
  LEFT JOIN VELNO_VEN.ROMANEIO RO ON RO.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO
  LEFT JOIN LATERAL (SELECT N.SEQUENCIAL_NOTA_SAIDA, 'NF' AS ESPECIE, N.SERIE, N.NUMERO_NOTA AS NR_NF,
                            '55' AS MODELO_NF, N.SITUACAO, COUNT(*) OVER () AS NOTAS
                       FROM VELNO_MAT.NOTA_SAIDA N
                      WHERE N.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO
                      ORDER BY N.SEQUENCIAL_NOTA_SAIDA DESC
                      FETCH FIRST 1 ROWS ONLY) NF ON TRUE
 ORDER BY S.NUMERO_PEDIDO DESC
)SQL")
                            .arg(statusSql(pedidosDoPeriodo()), db::Dialect::currentUser());
    // Name, SQL, an empty third member, then pairs of field names and display masks.
    return {QStringLiteral("Q_MinhasVendas"),
            sql,
            {},
            {{QStringLiteral("DESCONTO_PROMOCIONAL"), QStringLiteral(",0.000000")},
             {QStringLiteral("DESCONTO_ESPECIAL"), QStringLiteral(",0.00")},
             {QStringLiteral("DESCONTO_DUPLICATA"), QStringLiteral(",0.00")},
             {QStringLiteral("VALOR_FRETE"), QStringLiteral(",0.00")},
             {QStringLiteral("PESO"), QStringLiteral(",0.000;(,0.000)")},
             {QStringLiteral("TOTAL_DESCONTOS"), QStringLiteral(",0.00;(,0.00)")},
             {QStringLiteral("VALOR_TOTAL"), QStringLiteral(",0.00;(,0.00)")},
             {QStringLiteral("DATA_ENTREGA"), QStringLiteral("dd/mm/yyyy")},
             {QStringLiteral("DATA_FATURAMENTO"), QStringLiteral("dd/mm/yyyy")},
             {QStringLiteral("DATA_ALTERACAO"), QStringLiteral("dd/mm/yyyy hh:nn:ss")}}};
}

// Today's card counts the user's orders dated on the database's current date, without the agent
// condition of the period list, and leaves out cancelled and incomplete statuses.
StatementDef qCardHoje()
{
    // The day is bounded the same half-open way as the period filter, by the server's date and not
    // the client's clock.
    const QString hoje = QStringLiteral(
                             "P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.USUARIO_DIGITACAO = %1\n"
                             "   AND P.DATA_EMISSAO >= CAST(%2 AS date) AND P.DATA_EMISSAO < CAST(%2 AS date) + 1")
                             .arg(db::Dialect::currentUser(), db::Dialect::sysdate());
    return {QStringLiteral("Q_CardHOJE"),
            QStringLiteral("SELECT COUNT(*) AS TOTAL_VENDAS_DIA FROM %1 S WHERE S.SITUACAO_PED_FILTRO NOT IN ('C', 'I')")
                .arg(statusSql(hoje))};
}

// V and L are single-row subqueries joined by a comma, so the result is one row. CONVERSAO is
// orders per call as a percentage: 3 orders over 12 calls gives 25.00. With no calls it is null
// rather than a division by zero, and TICKET_MEDIO is null likewise with no orders.
StatementDef qResumoAgente()
{
    // Calls: the attendances of the user's agents in the company and period.
    const QString sql = QStringLiteral(R"SQL(
SELECT L.LIGACOES, V.PEDIDOS, V.VALOR,
       CASE WHEN L.LIGACOES > 0 THEN ROUND(100.0 * V.PEDIDOS / L.LIGACOES, 2) END AS CONVERSAO,
       CASE WHEN V.PEDIDOS > 0 THEN ROUND(V.VALOR / V.PEDIDOS, 2) END AS TICKET_MEDIO
  FROM (SELECT COUNT(*) AS PEDIDOS, NVL(SUM(S.VALOR_TOTAL), 0) AS VALOR
          FROM %1 S WHERE S.SITUACAO_PED_FILTRO NOT IN ('C', 'I')) V,
       (SELECT COUNT(*) AS LIGACOES
          FROM VELNO_CRM.ATENDIMENTO_CALLCENTER A
         WHERE A.CODIGO_EMPRESA = :CODIGO_EMPRESA
           AND A.INICIO_ATENDIMENTO >= CAST(:DATA AS date)
           AND A.INICIO_ATENDIMENTO < CAST(:DATA_FINAL AS date) + 1
           AND A.ID_AGENTE_VENDAS IN (SELECT R.CODIGO_REPRESENTANTE FROM VELNO_FIN.REPRESENTANTE R
                                        JOIN VELNO_RH.FUNCIONARIO F ON F.ID_ENTIDADE = R.ID_ENTIDADE
                                       WHERE F.USERNAME = %2)) L
)SQL")
                            .arg(statusSql(pedidosDoPeriodo()), db::Dialect::currentUser());
    // Only the summary's money and percentage columns get masks.
    return {QStringLiteral("Q_ResumoAgente"),
            sql,
            {},
            {{QStringLiteral("VALOR"), QStringLiteral(",0.00")},
             {QStringLiteral("CONVERSAO"), QStringLiteral(",0.00")},
             {QStringLiteral("TICKET_MEDIO"), QStringLiteral(",0.00")}}};
}

// ---- periods

QStringList nomesPeriodos()
{
    // Seven names, one for each case aplicaPeriodo handles.
    return {QStringLiteral("Hoje"),         QStringLiteral("Ontem"),       QStringLiteral("Esta Semana"),
            QStringLiteral("Semana Passada"), QStringLiteral("Este Mês"),  QStringLiteral("Mês Passado"),
            QStringLiteral("Personalizado")};
}

Intervalo aplicaPeriodo(Periodo periodo, const QDate& hoje)
{
    // QDate::dayOfWeek gives 1 for Monday through 7 for Sunday; % 7 + 1 moves it to a Sunday-first
    // week, so Wednesday 3 becomes 4 and Sunday 7 becomes 1.
    const int diaSemana = hoje.dayOfWeek() % 7 + 1; // 1 = Sunday ... 7 = Saturday
    // Weeks run Sunday to Saturday: a Wednesday goes back 3 days to its Sunday, and a Sunday stays
    // put.
    const QDate domingo = hoje.addDays(1 - diaSemana);
    const QDate primeiroDoMes(hoje.year(), hoje.month(), 1);
    switch (periodo) {
    case Periodo::Hoje:
        return {hoje, hoje};
    case Periodo::Ontem:
        return {hoje.addDays(-1), hoje.addDays(-1)};
    case Periodo::EstaSemana:
        return {domingo, domingo.addDays(6)};
    case Periodo::SemanaPassada:
        return {domingo.addDays(-7), domingo.addDays(-1)};
    case Periodo::EsteMes:
        // The first of next month minus one day gives the month's last day, whether it has 28 or
        // 31 days.
        return {primeiroDoMes, primeiroDoMes.addMonths(1).addDays(-1)};
    case Periodo::MesPassado:
        // The previous month runs from its first day to the day before this month's first.
        return {primeiroDoMes.addMonths(-1), primeiroDoMes.addDays(-1)};
    case Periodo::Personalizado:
        break;
    }
    // Personalizado, or any value not listed, gives a default-constructed Intervalo.
    return {};
}

// ---- status

QStringList nomesCaixas()
{
    // The eight labels follow the order of kCodigos in filtroSituacao, so box i stands for code i.
    return {QStringLiteral("Pendentes"), QStringLiteral("Incompletos"), QStringLiteral("Em Expedição"),
            QStringLiteral("Expedidos"), QStringLiteral("Aprovados"),   QStringLiteral("Cancelados"),
            QStringLiteral("Faturados"), QStringLiteral("Reprovados")};
}

QString filtroSituacao(const std::array<bool, kCaixas>& marcadas)
{
    // The codes are the SITUACAO_PED_FILTRO letters statusSql produces.
    static const char kCodigos[kCaixas] = {'P', 'I', 'X', 'E', 'A', 'C', 'F', 'R'};
    QStringList codigos;
    for (int i = 0; i < kCaixas; ++i)
        if (marcadas[std::size_t(i)])
            codigos << QStringLiteral("'%1'").arg(QLatin1Char(kCodigos[i]));
    // With no box ticked a literal outside the codes keeps the IN list from being empty, which SQL
    // rejects. With the Pendentes and Faturados boxes ticked the result is SITUACAO_PED_FILTRO IN
    // ('P','F').
    if (codigos.isEmpty())
        codigos << QStringLiteral("'VAZIO'");
    return QStringLiteral("SITUACAO_PED_FILTRO IN (%1)").arg(codigos.join(u','));
}

// Matches the full SITUACAO_PED labels, not the letters; an unknown or empty label gives 0.
unsigned corSituacao(const QString& s)
{
    static const struct {
        const char* rotulo;
        unsigned cor;
    } kCores[] = {{"Pendente", 0x1E90FF},  {"Incompleto", 0xFF0000}, {"Em Expedição", 0x3CB371},
                  {"Expedido", 0x008000},  {"Aprovado", 0x0000FF},   {"Cancelado", 0x8C008C},
                  {"Faturado", 0x808080},  {"Reprovado", 0xFF6F28}};
    for (const auto& c : kCores)
        if (s == QString::fromUtf8(c.rotulo))
            return c.cor;
    return 0;
}

// Cancelling is offered for every code but C. Altering is offered for a network distribution, or
// for an order with no origin that is neither cancelled nor invoiced. Origin 0 with code 'P'
// allows both; code 'F' allows only cancelling.
BotoesLinha botoesLinha(const QString& codigo, int distribuicaoRede, double origem)
{
    BotoesLinha b;
    b.cancelar = codigo != QLatin1String("C");
    b.alterar = distribuicaoRede == 1
                || (origem == 0 && codigo != QLatin1String("C") && codigo != QLatin1String("F"));
    return b;
}

// ---- reopening

QString mensagemSemPermissao()
{
    return QStringLiteral("Atenção! Usuário sem permissão para Reabrir pedido. Verifique!");
}

QString mensagemCartao()
{
    return QStringLiteral("Operação não permitida! Não é permitido Reabrir e/ou Alterar um Pedido que possui Pagamento "
                          "por meio de Cartão de Crédito, porque já foi enviado Requisição de Pré-Autorização para a "
                          "Operadora do Cartão!");
}

QString mensagemTransferencia()
{
    return QStringLiteral("Operação não permitida! O Pedido selecionado é proveniente de uma transferência e não pode "
                          "ser alterado nesta tela.");
}

QString mensagemEncerrado()
{
    return QStringLiteral("Operação não permitida! O Pedido selecionado está cancelado ou faturado e não pode ser "
                          "reaberto.");
}

bool possuiPedidosDistribuidos(db::Connection& conn, double sequencialPedido, double origem, int distribuicaoRede)
{
    // Only an order with no origin that is flagged for network distribution is looked up; any
    // other input returns false without a query.
    if (origem != 0 || distribuicaoRede != 1)
        return false;
    db::Query q(conn, QStringLiteral("SELECT 1 FROM VELNO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO_ORIGEM = :SEQUENCIAL_PEDIDO "
                                     "FETCH FIRST 1 ROWS ONLY"));
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido);
    q.open();
    // The FETCH limit makes the count 0 or 1.
    return q.rowCount() > 0;
}

// The checks run in order and stop at the first refusal: permission, card payment, transfer order,
// then cancelled or invoiced. Only the permission refusal sets aviso, and no check writes
// anything.
Reabertura reabrePedido(db::Connection& conn, const PedidoReabrir& p)
{
    auto recusa = [](bool aviso, const QString& m) { return Reabertura{false, aviso, m}; };
    // Incomplete orders skip the permission check; others need PERMITE_REABRIR_PEDIDO = 1 on the
    // user's employee row, and a missing row counts as no permission.
    if (p.codigoSituacao != QLatin1String("I")) {
        db::Query q(conn, QStringLiteral("SELECT PERMITE_REABRIR_PEDIDO FROM VELNO_RH.FUNCIONARIO WHERE USERNAME = %1")
                              .arg(db::Dialect::currentUser()));
        q.open();
        if (q.rowCount() == 0 || q.value(0, 0).toInt() != 1)
            return recusa(true, mensagemSemPermissao());
    }
    {
        db::Query q(conn, QStringLiteral("SELECT TIPO FROM VELNO_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA"));
        q.setParam(QStringLiteral("ID_ESPECIE_COBRANCA"), p.idEspecieCobranca);
        q.open();
        // A species missing its row skips this check; a 'CT' species, once trimmed, refuses only
        // when the order has a card status recorded.
        if (q.rowCount() && q.value(0, 0).toString().trimmed() == QLatin1String("CT") && !p.cartaoSituacao.isEmpty())
            return recusa(false, mensagemCartao());
    }
    {
        db::Query q(conn, QStringLiteral("SELECT 1 FROM VELNO_PCP.ORDEM_TRANSFERENCIA WHERE TRANSF_SEQUENCIAL_PEDIDO = "
                                         ":SEQUENCIAL_PEDIDO FETCH FIRST 1 ROWS ONLY"));
        q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), p.sequencialPedido);
        q.open();
        // Any transfer order that names this order refuses the reopening.
        if (q.rowCount())
            return recusa(false, mensagemTransferencia());
    }
    // A cancelled or invoiced order is never set back to open or approved
    // (the chain branch below would otherwise approve it again).
    if (p.situacao == QLatin1String("C") || p.situacao == QLatin1String("F"))
        return recusa(false, mensagemEncerrado());

    // Read before the transaction opens, through its own query.
    const bool distribuido = possuiPedidosDistribuidos(conn, p.sequencialPedido, p.sequencialPedidoOrigem, p.distribuicaoRede);
    // Both branches' statements run inside this transaction, and commit is reached only after
    // every exec has returned.
    db::Transaction t(conn);
    if (distribuido) {
        // A distributed order with no origin goes back to approved, with its cancellation cleared,
        // before the package routine undoes the distribution. The SITUACAO guard in the WHERE
        // repeats the cancelled or invoiced refusal at write time.
        db::Query u(conn, QStringLiteral(
                              "UPDATE VELNO_VEN.PEDIDO SET SITUACAO = 'A', DATA_CANCELAMENTO = NULL,\n"
                              "       SEQUENCIAL_MOTIVO_CANCELAMENTO = NULL, FECHADO = 0, REVALIDAR_PEDIDO = 1\n"
                              " WHERE SEQUENCIAL_PEDIDO = :S AND SITUACAO NOT IN ('C', 'F')"));
        u.setParam(QStringLiteral("S"), p.sequencialPedido);
        u.exec();
        db::Query d(conn, QStringLiteral("CALL pkg_pedido.desfaz_pedido_distrib_rede(:S)"));
        d.setParam(QStringLiteral("S"), p.sequencialPedido);
        d.exec();
    } else {
        // Otherwise only the closed flag is cleared and revalidation asked for; the status stays
        // as it was.
        db::Query u(conn, QStringLiteral("UPDATE VELNO_VEN.PEDIDO SET FECHADO = 0, REVALIDAR_PEDIDO = 1\n"
                                         " WHERE SEQUENCIAL_PEDIDO = :S AND SITUACAO NOT IN ('C', 'F')"));
        u.setParam(QStringLiteral("S"), p.sequencialPedido);
        u.exec();
    }
    t.commit();
    // Success: reopened, no warning, empty message.
    return {true, false, {}};
}

} // namespace sales::minhasvendas
