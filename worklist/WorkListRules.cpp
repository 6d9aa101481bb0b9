#include "worklist/WorkListRules.h"

namespace worklist {

QString filterText(const StatusBoxes& b, const QString& searchText, const QDate& day)
{
    QStringList codes;
    if (b.agendados) codes << QStringLiteral("'A'");
    if (b.atrasados) codes << QStringLiteral("'B'");
    if (b.semAgenda) codes << QStringLiteral("'N'") << QStringLiteral("'C'");
    if (b.vendas) codes << QStringLiteral("'M'") << QStringLiteral("'X'") << QStringLiteral("'Z'");
    if (b.semVendas) codes << QStringLiteral("'L'");
    if (codes.isEmpty())
        codes << QStringLiteral("'0'"); // matches nothing
    QString f = QStringLiteral(" TIPO IN ( ") + codes.join(QStringLiteral(" , ")) + QStringLiteral(" ) ");
    if (searchText.trimmed().isEmpty())
        f += QStringLiteral("AND DATA_AGENDA_FILTRO = '") + day.toString(QStringLiteral("dd/MM/yyyy")) + u'\'';
    return f;
}

int boxToRecheck(const StatusBoxes& b, int changed)
{
    const bool first3[3] = {b.agendados, b.atrasados, b.semAgenda};
    if (first3[0] || first3[1] || first3[2])
        return -1;
    return changed == 2 ? 0 : 2;
}

int diaSemana(const QDate& d)
{
    return d.dayOfWeek() % 7 + 1; // Qt: Monday = 1 ... Sunday = 7
}

std::array<QDate, 7> montaSemana(int mode, const QDate& dataAtual, const std::array<QDate, 7>& shown)
{
    std::array<QDate, 7> out{};
    for (int k = 0; k < 7; ++k) {
        if (mode == 0)
            out[k] = dataAtual.addDays(k + 1 - diaSemana(dataAtual));
        else
            out[k] = shown[k].addDays(mode == 1 ? 7 : -7);
    }
    return out;
}

bool isCurrentWeek(const std::array<QDate, 7>& week, const QDate& dataAtual)
{
    return week[0] == dataAtual.addDays(1 - diaSemana(dataAtual));
}

QString legenda(const QString& tipo, const QString& status)
{
    if (tipo != QLatin1String("L") && tipo != QLatin1String("M") && status == QLatin1String("Bloqueado"))
        return QStringLiteral("BL");
    if (tipo == QLatin1String("A") || tipo == QLatin1String("C"))
        return QStringLiteral("AG");
    if (tipo == QLatin1String("B"))
        return QStringLiteral("AT");
    if (tipo == QLatin1String("L"))
        return QStringLiteral("SV");
    if (tipo == QLatin1String("M"))
        return QStringLiteral("VR");
    return QStringLiteral("NH");
}

QString workListSql()
{
    // Counters are window sums over the rows that share DATA_AGENDA_FILTRO;
    // "today" is the server's date.
    return QStringLiteral(R"SQL(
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
               CAST(velno.sysdate() AS date) AS HOJE,
               CASE WHEN CAST(P.DATA_AGENDA AS date) > CAST(velno.sysdate() AS date)
                    THEN CAST(P.DATA_AGENDA AS date) ELSE CAST(velno.sysdate() AS date) END AS DATA_AGENDA_FILTRO,
               CASE WHEN P.TIPO NOT IN ('L','M') AND P.STATUS = 'Bloqueado' THEN 'BL'
                    WHEN P.TIPO IN ('A','C') THEN 'AG'
                    WHEN P.TIPO = 'B' THEN 'AT'
                    WHEN P.TIPO = 'L' THEN 'SV'
                    WHEN P.TIPO = 'M' THEN 'VR'
                    ELSE 'NH' END AS LEGENDA
          FROM pkg_agenda_callcenter.ppl_clientes_telemarketing(:MEUS_CLIENTES, :P_TIPO_VISUALIZACAO,
                                                                :P_DATA_INICIO_SEMANA) P) T
 ORDER BY T.TIPO, T.DATA_AGENDA_ORDENACAO, T.NOME_FANTASIA
)SQL");
}

} // namespace worklist
