/*
 * Checks the worklist rule helpers against fixed dates and literal expected strings. The helpers
 * cover the filter text built from status boxes and search text, and which box is rechecked when
 * one of the first three is cleared. They also cover Sunday-to-Saturday week building and
 * navigation, and the legend code chosen from type and status.
 */
#include "worklist/WorkListRules.h"

#include <gtest/gtest.h>

using namespace worklist;

TEST(WorkListFilter, BuildsTheTypeListAndTheDayUnlessSearching)
{
    const QDate day(2026, 12, 16);
    StatusBoxes all;
    // Default boxes give all eight type letters, plus the day formatted as dd/MM/yyyy.
    EXPECT_EQ(filterText(all, {}, day),
              QStringLiteral(" TIPO IN ( 'A' , 'B' , 'N' , 'C' , 'M' , 'X' , 'Z' , 'L' ) AND DATA_AGENDA_FILTRO = '16/12/2026'"));
    StatusBoxes some{true, false, false, false, true};
    // Search text that is not blank drops the date clause.
    EXPECT_EQ(filterText(some, QStringLiteral("  abc "), day), QStringLiteral(" TIPO IN ( 'A' , 'L' ) "));
    StatusBoxes none{false, false, false, false, false};
    // Whitespace-only search keeps the date clause, and with no boxes checked the IN list holds
    // only '0', so it is never empty.
    EXPECT_EQ(filterText(none, QStringLiteral(" "), day),
              QStringLiteral(" TIPO IN ( '0' ) AND DATA_AGENDA_FILTRO = '16/12/2026'"));
}

TEST(WorkListStatusBoxes, TheLastOfTheFirstThreeCannotBeUnchecked)
{
    EXPECT_EQ(boxToRecheck({false, false, false, true, true}, 0), 2); // Agendados off -> Sem Agenda
    EXPECT_EQ(boxToRecheck({false, false, false, true, true}, 1), 2); // Atrasados off -> Sem Agenda
    EXPECT_EQ(boxToRecheck({false, false, false, true, true}, 2), 0); // Sem Agenda off -> Agendados
    // While another of the first three boxes stays checked, -1 means nothing is rechecked.
    EXPECT_EQ(boxToRecheck({false, true, false, true, true}, 0), -1);
}

TEST(WorkListPlanner, WeeksRunSundayToSaturdayAndNavigate)
{
    const QDate wed(2026, 12, 16);
    // Days are numbered Sunday 1 to Saturday 7, so Wednesday the 16th gives 4.
    EXPECT_EQ(diaSemana(wed), 4);
    EXPECT_EQ(diaSemana(QDate(2026, 12, 13)), 1);
    EXPECT_EQ(diaSemana(QDate(2026, 12, 19)), 7);
    const auto cur = montaSemana(0, wed, {});
    EXPECT_EQ(cur[0], QDate(2026, 12, 13));
    EXPECT_EQ(cur[6], QDate(2026, 12, 19));
    EXPECT_TRUE(isCurrentWeek(cur, wed));
    const auto next = montaSemana(1, wed, cur);
    EXPECT_EQ(next[1], QDate(2026, 12, 21));
    EXPECT_FALSE(isCurrentWeek(next, wed));
    // Mode 1 moves forward seven days and mode 2 moves back, returning the starting week.
    EXPECT_EQ(montaSemana(2, wed, next), cur);
    // Sunday itself starts its own week.
    EXPECT_EQ(montaSemana(0, QDate(2026, 12, 13), {})[0], QDate(2026, 12, 13));
}

TEST(WorkListLegend, FirstMatchingRuleWins)
{
    struct Case { const char* tipo; const char* status; const char* out; };
    // A "Bloqueado" status maps A, L and M to BL, SV and VR, but "Bloqueado " with a trailing
    // space on Z yields NH.
    for (const Case c : {Case{"A", "Bloqueado", "BL"}, {"L", "Bloqueado", "SV"}, {"M", "Bloqueado", "VR"},
                         {"A", "Ativo", "AG"}, {"C", "", "AG"}, {"B", "", "AT"}, {"N", "", "NH"},
                         {"X", "", "NH"}, {"Z", "Bloqueado ", "NH"}})
        EXPECT_EQ(legenda(QString::fromLatin1(c.tipo), QString::fromLatin1(c.status)), QString::fromLatin1(c.out))
            << c.tipo << "/" << c.status;
}
