#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

// Rules of the work list that need no window: the filter text, the week of
// the planner and the status boxes' "at least one" rule.
namespace worklist {

struct StatusBoxes {
    bool agendados = true;
    bool atrasados = true;
    bool semAgenda = true;
    bool vendas = true;
    bool semVendas = true;
};

// " TIPO IN ( 'A' , 'B' ) AND DATA_AGENDA_FILTRO = '16/12/2026'" -- the
// dataset's own filter for the boxes, the search text and the day.
QString filterText(const StatusBoxes& boxes, const QString& searchText, const QDate& day);

// Which box the "at least one of the first three" rule checks when `changed`
// (0 = Agendados, 1 = Atrasados, 2 = Sem Agenda) has just been unchecked;
// -1 when nothing changes.
int boxToRecheck(const StatusBoxes& boxes, int changed);

// Weekday as the planner counts it: 1 = Sunday ... 7 = Saturday.
int diaSemana(const QDate& d);

// The seven dates of the planner. mode 0 = current week, 1 = next of
// `shown`, 2 = previous of `shown`.
std::array<QDate, 7> montaSemana(int mode, const QDate& dataAtual, const std::array<QDate, 7>& shown);
bool isCurrentWeek(const std::array<QDate, 7>& week, const QDate& dataAtual);

// LEGENDA of a row (the picture and colour of the row).
QString legenda(const QString& tipo, const QString& status);

// The work-list statement: the ERP's list function plus the window's own
// computed columns and counters.
QString workListSql();

} // namespace worklist
