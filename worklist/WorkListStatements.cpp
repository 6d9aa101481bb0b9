/*
 * Builds the SQL statements of the work-list window as named StatementDef values and gathers them
 * into one list. Each builder passes a dataset name and text to def(), first filling the %N
 * markers with QString::arg from dialect fragments such as the server date, the current company,
 * the current user and the legend expression. Named :PARAMETERS stay in the text for the window to
 * bind. The fragments are filled in on every call, so each call returns freshly assembled SQL.
 */
#include "worklist/WorkListStatements.h"
#include "worklist/WorkListRules.h"

#include "db/Dialect.h"
#include "sales/MinhasVendas.h"

namespace worklist {

namespace {

// The name is read as Latin-1. Formats defaults to empty for statements that carry no display
// formats.
StatementDef def(const char* name, const QString& sql, QList<FieldFormat> formats = {})
{
    // This is positional aggregate initialisation, so its order must follow StatementDef's
    // members. The third member is left value-initialised, and the formats list is moved into the
    // fourth.
    return {QString::fromLatin1(name), sql, {}, std::move(formats)};
}

} // namespace

// The multi-argument arg replaces every %1, %2 and %3, so the server date feeds HOJE and both arms
// of DATA_AGENDA_FILTRO. A schedule two days overdue gets today as its DATA_AGENDA_FILTRO and
// joins today's partition, while one three days ahead forms its own partition. ATRASADOS counts
// days strictly before HOJE. FALTA_ATENDER counts days up to and including HOJE, but only for TIPO
// 'A' or 'B'. Each T_ counter repeats its rule without MEU_CLIENTE = 1. When there is no open call
// row, EC is all NULL, so ATENDIMENTO_INTERROMPIDO is 0.
StatementDef qTelemarketing()
{
    // Counters are window sums over the rows that share DATA_AGENDA_FILTRO;
    // "today" is the server's date.
    return def("Q_Telemarketing", QStringLiteral(R"SQL(
SELECT T.*,
       TO_CHAR(T.DATA_ATENDIMENTO, 'HH24:MI:SS') AS HORA_ATENDIMENTO,
       SUM(CASE WHEN T.DATA_AGENDA IS NOT NULL AND CAST(T.DATA_AGENDA AS date) >= T.HOJE
                 AND T.TIPO NOT IN ('L','M','X','Z') AND T.MEU_CLIENTE = 1 THEN 1 ELSE 0 END)
           OVER (PARTITION BY T.DATA_AGENDA_FILTRO) AS QTDE_AGENDAMENTO_DATA,
       SUM(CASE WHEN T.DATA_AGENDA IS NOT NULL AND CAST(T.DATA_AGENDA AS date) <= T.HOJE
                 AND T.TIPO IN ('A','B') AND T.MEU_CLIENTE = 1 THEN 1 ELSE 0 END)
           OVER (PARTITION BY T.DATA_AGENDA_FILTRO) AS FALTA_ATENDER,
       SUM(CASE WHEN T.DATA_AGENDA IS NOT NULL AND CAST(T.DATA_AGENDA AS date) < T.HOJE
                 AND T.TIPO NOT IN ('L','M','X','Z') AND T.MEU_CLIENTE = 1 THEN 1 ELSE 0 END)
           OVER (PARTITION BY T.DATA_AGENDA_FILTRO) AS QTDE_ATRASADOS_DATA,
       SUM(CASE WHEN T.DATA_AGENDA IS NOT NULL AND T.TIPO = 'L' AND T.MEU_CLIENTE = 1 THEN 1 ELSE 0 END)
           OVER (PARTITION BY T.DATA_AGENDA_FILTRO) AS QTDE_NEGATIVADOS_DATA,
       SUM(CASE WHEN T.DATA_AGENDA IS NOT NULL AND CAST(T.DATA_AGENDA AS date) >= T.HOJE THEN 1 ELSE 0 END)
           OVER (PARTITION BY T.DATA_AGENDA_FILTRO) AS T_QTDE_AGENDAMENTO_DATA,
       SUM(CASE WHEN T.DATA_AGENDA IS NOT NULL AND CAST(T.DATA_AGENDA AS date) <= T.HOJE
                 AND T.TIPO IN ('A','B') THEN 1 ELSE 0 END)
           OVER (PARTITION BY T.DATA_AGENDA_FILTRO) AS T_FALTA_ATENDER,
       SUM(CASE WHEN T.DATA_AGENDA IS NOT NULL AND CAST(T.DATA_AGENDA AS date) < T.HOJE THEN 1 ELSE 0 END)
           OVER (PARTITION BY T.DATA_AGENDA_FILTRO) AS T_QTDE_ATRASADOS_DATA,
       SUM(CASE WHEN T.DATA_AGENDA IS NOT NULL AND T.TIPO = 'L' THEN 1 ELSE 0 END)
           OVER (PARTITION BY T.DATA_AGENDA_FILTRO) AS T_QTDE_NEGATIVADOS_DATA
  FROM (SELECT P.*,
               CAST(%1 AS date) AS HOJE,
               CASE WHEN CAST(P.DATA_AGENDA AS date) > CAST(%1 AS date)
                    THEN CAST(P.DATA_AGENDA AS date) ELSE CAST(%1 AS date) END AS DATA_AGENDA_FILTRO,
               %2 AS LEGENDA,
               CASE WHEN EC.RETOMAR THEN EC.TEXTO_INTERROMPIDO WHEN EC.VIVA THEN EC.TEXTO_EM_ATENDIMENTO END
                   AS EM_ATENDIMENTO,
               CASE WHEN EC.RETOMAR THEN 1 ELSE 0 END AS ATENDIMENTO_INTERROMPIDO
          FROM pkg_agenda_callcenter.ppl_clientes_telemarketing(:MEUS_CLIENTES, :P_TIPO_VISUALIZACAO,
                                                                :P_DATA_INICIO_SEMANA) P
          -- The customer's newest call without an end: another agent's live
          -- one, or one to resume (the agent's own, or expired).
          LEFT JOIN LATERAL (
               SELECT S.VIVA, S.TEXTO_EM_ATENDIMENTO, S.TEXTO_INTERROMPIDO,
                      (NOT S.VIVA OR lower(S.USUARIO) = lower(velno.usuario())) AS RETOMAR
                 FROM VELNO_CRM.ATENDIMENTO_EM_CURSO S
                WHERE S.CODIGO_CLIENTE = P.CODIGO_CLIENTE AND S.CODIGO_EMPRESA = %3
                  AND S.FINAL_ATENDIMENTO IS NULL
                ORDER BY S.TOMADA_EM DESC, S.ID_ATENDIMENTO_CALLCENTER DESC
                LIMIT 1) EC ON TRUE) T
 ORDER BY T.TIPO, T.DATA_AGENDA_ORDENACAO, T.NOME_FANTASIA
)SQL")
                                      .arg(db::Dialect::sysdate(), legendaSql(), db::Dialect::currentCompany()),
               {{QStringLiteral("LIMITE_CREDITO"), QStringLiteral("#,###,###,##0.00")},
                {QStringLiteral("DATA_AGENDA"), QStringLiteral("dd/mm/yyyy")},
                {QStringLiteral("ULTIMA_COMPRA"), QStringLiteral("dd/mm/yyyy")}});
}

// Only companies listed in EMPRESAS_PERMITIDAS appear. 'FM09' zero-pads the code to two digits
// without a sign space, so company 1 reads (01) before its name. The left join keeps a company
// that has no PARAMETROS row. NVL then reports 'F', and because NULL = 'R' is not true, the
// description falls to Nome Fantasia.
StatementDef qEmpresa()
{
    return def("Q_Empresa", QStringLiteral(
        "SELECT E.CODIGO_EMPRESA, '(' || TO_CHAR(E.CODIGO_EMPRESA, 'FM09') || ') ' || E.RAZAO_SOCIAL AS \"Razão Social\",\n"
        "       NVL(P.TIPO_NOME_CLIENTE, 'F') AS TIPO_NOME_CLIENTE,\n"
        "       CASE WHEN P.TIPO_NOME_CLIENTE = 'R' THEN 'Razão Social' ELSE 'Nome Fantasia' END AS DESC_NOME_CLIENTE\n"
        "  FROM VELNO_FIS.EMPRESA E\n"
        "  LEFT JOIN VELNO_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
        " WHERE E.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM VELNO.EMPRESAS_PERMITIDAS EP)\n"
        " ORDER BY E.CODIGO_EMPRESA"));
}

// Returns no row when the company has no parameter row. When the row exists but TIPO_VISUALIZACAO
// is NULL, the query reports 'T'.
StatementDef qParametroCRM()
{
    return def("Q_parametroCRM", QStringLiteral(
        "SELECT VISUALIZAR_TODOS_CLIENTES, PERMITIR_SALVAR_PED_SEM_FECHAR, ID_TIPO_OCORRENCIACANCELAMENTO,\n"
        "       NVL(TIPO_VISUALIZACAO, 'T') AS TIPO_VISUALIZACAO\n"
        "  FROM VELNO_CRM.PARAMETRO_CALLCENTER WHERE CODIGO_EMPRESA = :p_codigo_empresa"));
}

// The user is spliced into the text from db::Dialect::currentUser(), while the company stays a
// bound parameter. The inner join yields no row unless the company has both a PARAMETROS row and a
// permission row for that user.
StatementDef qValidaUsuario()
{
    return def("Q_ValidaUsuario", QStringLiteral(
        "SELECT P.ATIVAR_CONTROLE_ANALI_CREDITO, AC.SOLICITAR_CREDITO\n"
        "  FROM VELNO_VEN.PARAMETROS P\n"
        "  JOIN VELNO_VEN.PERMISSAO_ANALISE_CREDITO AC ON AC.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND AC.USUARIO = %1").arg(db::Dialect::currentUser()));
}

// Returns the sales definition unchanged, so its dataset name, parameter and formats are the ones
// the sales module gives.
StatementDef qCardHoje()
{
    // One status rule for the counter and the "Minhas Vendas" list.
    return sales::minhasvendas::qCardHoje();
}

// Builds each statement anew on every call, so dialect values are read at call time.
QList<StatementDef> workListStatements()
{
    return {qTelemarketing(), qEmpresa(), qParametroCRM(), qValidaUsuario(), qCardHoje()};
}

} // namespace worklist
