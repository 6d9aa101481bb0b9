/*
 * Tests the filter language of ClientDataSet: setFilter parses and type-checks the text against
 * the data set's fields, setFiltered turns it on, and the cursor then visits only matching rows.
 * Each case fills the same six rows and collects the visible IDs, so the expected sets can be
 * checked by hand against fill. Comparisons follow SQL three-valued logic, so a null makes a
 * condition unknown and the row is left out. A malformed filter throws FilterError with a 1-based
 * position and keeps the previous filter. Nesting depth is capped at kMaxNesting, while AND and OR
 * chains are unbounded.
 */
#include "db/ClientDataSet.h"
#include "db/FilterExpression.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

#include <set>

using db::ClientDataSet;
using db::Decimal;
using db::FieldDef;
using db::FieldType;

namespace {

QVariant dec(const char* s) { return QVariant::fromValue(Decimal::fromUtf8(s)); }
QVariant dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, mi, s)); }

// Six rows covering every type, nulls, empty text, accents and quotes.
void fill(ClientDataSet& ds)
{
    // PESO is declared with scale -1, and its rows keep different written scales (1.5, 2.250,
    // 28.50), which the cases below compare by value.
    ds.createDataSet({
        FieldDef{.name = "ID", .type = FieldType::Int32},
        FieldDef{.name = "TIPO", .type = FieldType::Text, .size = 1},
        FieldDef{.name = "NOME", .type = FieldType::Text, .size = 60},
        FieldDef{.name = "VALOR", .type = FieldType::Decimal, .precision = 12, .scale = 2},
        FieldDef{.name = "PESO", .type = FieldType::Decimal, .scale = -1},
        FieldDef{.name = "PRECO", .type = FieldType::Double},
        FieldDef{.name = "ATIVO", .type = FieldType::Bool},
        FieldDef{.name = "DATA_AGENDA_FILTRO", .type = FieldType::Date},
        FieldDef{.name = "MOMENTO", .type = FieldType::DateTime},
        FieldDef{.name = "CODIGO", .type = FieldType::Text},
        FieldDef{.name = "GRANDE", .type = FieldType::Int64},
    });
    // A default QVariant is a null value; each appendRecord lists values in the field order above.
    const QVariant N;
    ds.appendRecord({1, "A", "ABC LTDA", dec("10.50"), dec("1.5"), 2.5, true, QDate(2026, 12, 16), dt(2026, 12, 16, 8, 55, 17), "0123", qlonglong(5000000000LL)});
    ds.appendRecord({2, "B", "abc ltda", dec("0.29"), dec("2.250"), 0.1, false, QDate(2026, 12, 17), dt(2026, 12, 16), "45", N});
    ds.appendRecord({3, "N", QString::fromUtf8("José ÁGUA"), dec("-3"), N, N, N, QDate(2026, 12, 16), N, "X1", qlonglong(-1)});
    ds.appendRecord({4, "C", "", dec("100"), dec("0"), 1e6, true, N, dt(2026, 12, 17, 10, 0), N, N});
    ds.appendRecord({5, N, "O'Brien", N, dec("10"), -1.0, false, QDate(2026, 12, 15), dt(2026, 12, 15, 23, 59, 59), "7", N});
    ds.appendRecord({6, "A", "XABCX", dec("28.5"), dec("28.50"), 28.5, true, QDate(2026, 12, 16), dt(2026, 12, 17), " 12 ", N});
}

std::set<int> idsOf(ClientDataSet& ds)
{
    std::set<int> out;
    // With a filter active, first and next skip rows that do not match, so the set holds exactly
    // the visible IDs.
    for (ds.first(); !ds.eof(); ds.next())
        out.insert(int(ds.fieldByName(u"ID").asInteger()));
    return out;
}

struct Case {
    const char* filter;
    std::set<int> ids;
};

class FilterRows : public ::testing::TestWithParam<Case> {};

TEST_P(FilterRows, SelectsExactlyTheseRows)
{
    ClientDataSet ds(QStringLiteral("CDS"));
    fill(ds);
    ds.setFilter(QString::fromUtf8(GetParam().filter));
    ds.setFiltered(true);
    EXPECT_EQ(idsOf(ds), GetParam().ids) << GetParam().filter;
    // recordCount must count only the visible rows, matching the walk done by idsOf.
    EXPECT_EQ(ds.recordCount(), int(GetParam().ids.size()));
}

// Dates in text are day/month/year. The first case keeps rows 1 and 6 because row 2 is TIPO B but
// dated 17/12. In the last case, '5' against an integer field compares as a number.
INSTANTIATE_TEST_SUITE_P(
    Module, FilterRows,
    ::testing::Values(
        // the filters the windows write
        Case{" TIPO IN ( 'A' , 'B' ) AND DATA_AGENDA_FILTRO = '16/12/2026'", {1, 6}},
        Case{"TIPO IN ( '0' )", {}},
        Case{"ID IN (1 , 2)", {1, 2}},
        Case{"NOME LIKE '%ABC%'", {1, 6}},
        Case{"ID = 5", {5}},
        Case{"ID = '5'", {5}}));

// LIKE is case-sensitive, and _ matches exactly one character, accented ones included. NOME > 'X'
// keeps 'abc ltda' because lower-case letters sort after upper case. Row 5's null TIPO fails both
// = and <>. For CODIGO > 10, the spaces around ' 12 ' are ignored, and 'X1' simply does not match.
INSTANTIATE_TEST_SUITE_P(
    Texts, FilterRows,
    ::testing::Values(
        Case{"NOME LIKE 'ABC%'", {1}},
        Case{"NOME LIKE '%LTDA'", {1}},
        Case{"NOME LIKE 'abc%'", {2}},                  // case matters
        Case{"NOME LIKE 'Jos_ _GUA'", {3}},             // _ is one character, accented ones too
        Case{"NOME LIKE '%G_A'", {3}},
        Case{"NOME LIKE 'X%X'", {6}},
        Case{"NOME LIKE '%'", {1, 2, 3, 4, 5, 6}},
        Case{"NOME NOT LIKE '%B%'", {2, 3, 4}},
        Case{"NOME = ''", {4}},                         // empty text is not null
        Case{"NOME IS NULL", {}},
        Case{"NOME = 'O''Brien'", {5}},
        Case{"NOME > 'X'", {2, 6}},                     // byte order: lower case after upper case
        Case{"NOME < 'ABC LTDA'", {4}},
        Case{"[NOME] = 'XABCX'", {6}},
        Case{"\"nome\" = 'XABCX'", {6}},
        Case{"nome like '%LTDA' and tipo = 'A'", {1}}, // names and keywords ignore case
        Case{"TIPO IS NULL", {5}},
        Case{"TIPO IS NOT NULL", {1, 2, 3, 4, 6}},
        Case{"TIPO <> 'A'", {2, 3, 4}},                 // null is neither equal nor different
        Case{"NOT (TIPO = 'A')", {2, 3, 4}},
        Case{"TIPO != 'A' OR TIPO IS NULL", {2, 3, 4, 5}},
        // numbers against a text field compare as numbers
        Case{"CODIGO = 123", {1}},
        Case{"CODIGO > 10", {1, 2, 6}},                 // '0123', '45', ' 12 '; 'X1' is no number
        Case{"CODIGO IN (7, 45)", {2, 5}}));

// Decimal fields compare exactly: 10.505 does not equal the stored 10.50, and ID = 2.5 matches
// nothing rather than truncating. VALOR = PESO matches only row 6, where 28.5 and 28.50 meet
// across scales. PRECO, a double, equals the decimal 28.5 in the same row. Boolean fields accept
// TRUE, 'F' and 1.
INSTANTIATE_TEST_SUITE_P(
    Numbers, FilterRows,
    ::testing::Values(
        Case{"VALOR = 10.5", {1}},
        Case{"VALOR = 10.500", {1}},
        Case{"VALOR = 10.505", {}},
        Case{"VALOR > 10.499", {1, 4, 6}},
        Case{"VALOR >= 28.5", {4, 6}},
        Case{"VALOR < 0", {3}},
        Case{"VALOR > '10.49'", {1, 4, 6}},
        Case{"VALOR IN (0.29, 100, 5.555)", {2, 4}},
        Case{"PESO = 2.25", {2}},
        Case{"PESO IN (1.50, 28.5)", {1, 6}},
        Case{"PESO > 1.5", {2, 5, 6}},
        Case{"PRECO > 2", {1, 4, 6}},
        Case{"PRECO = 0.1", {2}},
        Case{"PRECO < -0.5", {5}},
        Case{"ID > -1", {1, 2, 3, 4, 5, 6}},
        Case{"ID = 2.0", {2}},
        Case{"ID = 2.5", {}},
        Case{"ID NOT IN (1, 2, 3)", {4, 5, 6}},
        Case{"ID IN (1.5, 6)", {6}},
        Case{"GRANDE = 5000000000", {1}},
        Case{"GRANDE < 0", {3}},
        Case{"VALOR = PESO", {6}},                      // field against field, across scales
        Case{"PRECO = VALOR", {6}},
        Case{"ATIVO = TRUE", {1, 4, 6}},
        Case{"ATIVO = 'F'", {2, 5}},
        Case{"ATIVO = 1", {1, 4, 6}}));

// A date-only field never equals a moment with a time, hence no rows for '16/12/2026 10:00'.
// MOMENTO > DATA_AGENDA_FILTRO keeps row 1, whose 08:55:17 is after midnight of the same day,
// keeps rows 5 and 6, drops row 2, and drops rows 3 and 4, which have a null side.
INSTANTIATE_TEST_SUITE_P(
    Dates, FilterRows,
    ::testing::Values(
        Case{"DATA_AGENDA_FILTRO = '16/12/2026'", {1, 3, 6}},
        Case{"DATA_AGENDA_FILTRO = '2026-12-16'", {1, 3, 6}},
        Case{"DATA_AGENDA_FILTRO > '15/12/2026' AND DATA_AGENDA_FILTRO < '17/12/2026'", {1, 3, 6}},
        Case{"DATA_AGENDA_FILTRO IN ('16/12/2026', '15/12/2026')", {1, 3, 5, 6}},
        Case{"DATA_AGENDA_FILTRO IS NULL", {4}},
        Case{"DATA_AGENDA_FILTRO = '16/12/2026 10:00'", {}},
        Case{"MOMENTO = '16/12/2026'", {2}},            // a date is its midnight
        Case{"MOMENTO >= '16/12/2026 08:55'", {1, 4, 6}},
        Case{"MOMENTO > '16/12/2026 08:55:17'", {4, 6}},
        Case{"MOMENTO < '16/12/2026'", {5}},
        Case{"MOMENTO = DATA_AGENDA_FILTRO", {}},
        Case{"MOMENTO > DATA_AGENDA_FILTRO", {1, 5, 6}},
        Case{"MOMENTO LIKE '16/12/2026%'", {1, 2}}));   // LIKE reads a date as the screen writes it

// The first case reads as ID = 1 OR (ID = 2 AND TIPO = 'X'), and NOT binds to the comparison right
// after it. TIPO NOT IN ('A', NULL) is false for the A rows and unknown for all others, so it
// matches nothing, while the IN form still keeps the A rows. A blank filter keeps every row.
INSTANTIATE_TEST_SUITE_P(
    Logic, FilterRows,
    ::testing::Values(
        Case{"ID = 1 OR ID = 2 AND TIPO = 'X'", {1}},   // AND binds tighter than OR
        Case{"(ID = 1 OR ID = 2) AND TIPO = 'B'", {2}},
        Case{"NOT ID = 1 AND NOT ID = 2", {3, 4, 5, 6}},
        Case{"NOT (ID = 1 OR ID = 2)", {3, 4, 5, 6}},
        Case{"((ID = 3))", {3}},
        Case{"1 = 1", {1, 2, 3, 4, 5, 6}},
        Case{"'a' = 'b'", {}},
        Case{"ID = NULL", {}},
        Case{"NOT (ID = NULL)", {}},
        Case{"TIPO NOT IN ('A', NULL)", {}},            // as SQL: unknown for every row
        Case{"TIPO IN ('A', NULL)", {1, 6}},
        Case{"PESO IS NULL OR PESO < 1", {3, 4}},
        Case{"   ", {1, 2, 3, 4, 5, 6}}));

TEST(FilterLongLists, HashedInListsMatchLikeShortOnes)
{
    ClientDataSet ds(QStringLiteral("CDS"));
    fill(ds);
    QStringList ids, texts;
    // 2002 items in each list, long enough for the hashed IN path named in the test, with the two
    // real matches appended at the end.
    for (int i = 1000; i < 3000; ++i) {
        ids << QString::number(i);
        texts << QStringLiteral("'T%1'").arg(i);
    }
    ids << QStringLiteral("3") << QStringLiteral("5");
    texts << QStringLiteral("'XABCX'") << QStringLiteral("''");
    ds.setFilter(QStringLiteral("ID IN (%1)").arg(ids.join(QStringLiteral(" , "))));
    ds.setFiltered(true);
    EXPECT_EQ(idsOf(ds), (std::set<int>{3, 5}));
    // The filter stays active, so a new setFilter applies at once; the empty-text item matches row
    // 4, whose NOME is '' and not null.
    ds.setFilter(QStringLiteral("NOME IN (%1)").arg(texts.join(QStringLiteral(","))));
    EXPECT_EQ(idsOf(ds), (std::set<int>{4, 6}));
    ds.setFilter(QStringLiteral("ID NOT IN (%1)").arg(ids.join(QStringLiteral(","))));
    // NOT IN with the same long list drops rows 3 and 5 and keeps the rest, since no ID here is
    // null.
    EXPECT_EQ(idsOf(ds), (std::set<int>{1, 2, 4, 6}));
}

struct ErrorCase {
    const char* filter;
    // The 1-based character index of the error, such as 8 for the opening quote in "NOME = 'abc",
    // or 6 for the end of "ID = ", one past its last character.
    int position;
    const char* detail; // part of the message
};

class FilterErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FilterErrors, AreReportedWithTheirPositionAndLeaveTheFilterAlone)
{
    ClientDataSet ds(QStringLiteral("CDS"));
    fill(ds);
    ds.setFilter(QStringLiteral("ID = 1"));
    ds.setFiltered(true);
    const ErrorCase& c = GetParam();
    try {
        ds.setFilter(QString::fromUtf8(c.filter));
        FAIL() << "accepted: " << c.filter;
    } catch (const db::FilterError& e) {
        EXPECT_EQ(e.position(), c.position) << c.filter << " -> " << e.message().toStdString();
        // Messages are in Portuguese, begin with a fixed prefix and repeat the position, so the
        // position appears both in the text and in position().
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Expressão de filtro inválida: "))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.detail))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("(posição %1)").arg(c.position))) << e.message().toStdString();
        // FilterError derives from DbError and carries the same message, so handlers written for
        // DbError also catch filter mistakes.
        const db::DbError& base = e; // callers catching DbError see it too
        EXPECT_EQ(base.message(), e.message());
    }
    // The failed setFilter must leave both the filter text and the visible rows of the earlier
    // filter unchanged.
    EXPECT_EQ(ds.filter(), QStringLiteral("ID = 1"));
    EXPECT_EQ(idsOf(ds), std::set<int>{1});
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, FilterErrors,
    ::testing::Values(
        ErrorCase{"NOME = 'abc", 8, "aspas"},
        ErrorCase{"NOME LIKE 'it's'", 16, "aspas"},
        ErrorCase{"XYZ = 1", 1, "campo 'XYZ' não encontrado"},
        ErrorCase{"ID = 1 AND FOO IS NULL", 12, "campo 'FOO'"},
        ErrorCase{"(ID = 1", 8, "parêntese aberto na posição 1"},
        ErrorCase{"ID IN (1, 2", 12, "parêntese"},
        ErrorCase{"ID = 1)", 7, "')'"},
        ErrorCase{"ID = ", 6, "incompleta"},
        ErrorCase{"ID = 1 AND", 11, "incompleta"},
        ErrorCase{"ID 1", 4, "operador de comparação"},
        ErrorCase{"ID = 1 ID = 2", 8, "texto inesperado"},
        ErrorCase{"ID = 1 ; DROP TABLE X", 8, "caractere inesperado ';'"},
        ErrorCase{"ID = 1.2.3", 6, "número inválido"},
        ErrorCase{"VALOR = 'abc'", 9, "não é um número válido para o campo VALOR"},
        ErrorCase{"DATA_AGENDA_FILTRO = '32/12/2026'", 22, "não é uma data válida"},
        ErrorCase{"DATA_AGENDA_FILTRO = 5", 22, "não é uma data válida"},
        ErrorCase{"ATIVO = 'talvez'", 9, "valor lógico"},
        ErrorCase{"NOME LIKE 5", 11, "LIKE exige um texto"},
        ErrorCase{"ID IN ()", 8, "lista de IN vazia"},
        ErrorCase{"ID IN (1, NOME)", 11, "apenas valores"},
        ErrorCase{"ID IS 1", 7, "NULL"},
        ErrorCase{"NOME = DATA_AGENDA_FILTRO", 6, "não se comparam"},
        ErrorCase{"'abc' = 1", 7, "tipos diferentes"},
        ErrorCase{"ID = abc", 6, "campo 'abc' não encontrado"}));

// Typed or pasted text reaches the parser (the look-up dialog's in-memory
// search writes the word into the filter): nesting without end must be a
// filter error, never a stack overflow that kills the host.
TEST(FilterNesting, DeeperThanTheLimitIsAFilterErrorNotACrash)
{
    const int max = db::FilterExpression::kMaxNesting;
    const QString open30k(30000, u'(');
    const struct {
        const char* name;
        QString filter;
        // The "ID" = 5 OR prefix is 12 characters, so the first parenthesis is at 13 and the one
        // over the limit is at 13+max. Each "NOT " takes 4 characters, giving 4*max+1. Each "NOT
        // (" adds two levels in 5 characters, so the next level after max/2 of them starts at
        // 5*(max/2)+1.
        int position; // where the first level over the limit starts
    } cases[] = {
        {"30,000 balanced parentheses", open30k + QStringLiteral("ID = 1") + QString(30000, u')'), max + 1},
        {"a numeric search word", QStringLiteral("\"ID\" = 5 OR ") + open30k, 13 + max},
        {"a word breaking out of its quotes", QStringLiteral("NOME LIKE '%x' OR ") + open30k + QStringLiteral(" OR '%'"),
         19 + max},
        {"a NOT chain", QStringLiteral("NOT ").repeated(30000) + QStringLiteral("ID = 1"), 4 * max + 1},
        {"NOT and parentheses mixed", QStringLiteral("NOT (").repeated(15000) + QStringLiteral("ID = 1"), 5 * (max / 2) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientDataSet ds(QStringLiteral("CDS"));
        fill(ds);
        ds.setFilter(QStringLiteral("ID = 1"));
        ds.setFiltered(true);
        try {
            ds.setFilter(c.filter);
            ADD_FAILURE() << "accepted";
        } catch (const db::FilterError& e) {
            EXPECT_EQ(e.position(), c.position) << e.message().toStdString();
            // detail() is the message without its prefix and position, and it names the limit.
            EXPECT_EQ(e.detail(), QStringLiteral("mais de %1 níveis de parênteses ou NOT aninhados").arg(max));
        }
        EXPECT_EQ(ds.filter(), QStringLiteral("ID = 1"));
        EXPECT_EQ(idsOf(ds), std::set<int>{1});
    }
}

TEST(FilterNesting, UpToTheLimitParsesAndEvaluates)
{
    const int max = db::FilterExpression::kMaxNesting;
    const struct {
        QString filter;
        std::set<int> ids;
    } cases[] = {
        {QString(max, u'(') + QStringLiteral("ID = 1") + QString(max, u')'), {1}},
        {QStringLiteral("NOT ").repeated(max) + QStringLiteral("ID = 1"), {1}},          // an even count
        {QStringLiteral("NOT ").repeated(max - 1) + QStringLiteral("ID = 1"), {2, 3, 4, 5, 6}},
        {QStringLiteral("NOT (").repeated(max / 2) + QStringLiteral("ID = 1") + QString(max / 2, u')'), {1}},
        {QStringLiteral("(ID = 1) OR ").repeated(max) + QString(max, u'(') + QStringLiteral("ID = 2") + QString(max, u')'),
         {1, 2}}, // siblings do not add up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.left(60).toStdString());
        ClientDataSet ds(QStringLiteral("CDS"));
        fill(ds);
        ds.setFilter(c.filter);
        ds.setFiltered(true);
        EXPECT_EQ(idsOf(ds), c.ids);
    }
}

// Long chains are not nesting: they are accepted at any length, evaluated
// and freed without recursion.
TEST(FilterChains, LongAndOrChainsAreAcceptedAndEvaluated)
{
    const int n = 100000;
    const struct {
        QString filter;
        std::set<int> ids;
    } cases[] = {
        {QStringLiteral("ID = 9 OR ").repeated(n) + QStringLiteral("ID = 3 OR ID = 1"), {1, 3}},
        {QStringLiteral("ID > 0 AND ").repeated(n) + QStringLiteral("TIPO = 'A'"), {1, 6}},
        {QStringLiteral("ID > 0 AND ID < 6 OR ").repeated(n) + QStringLiteral("ID = 6 AND ATIVO = FALSE"), {1, 2, 3, 4, 5}},
        // unknown (a null TIPO) neither passes nor, under NOT, turns true
        {QStringLiteral("NOT (") + QStringLiteral("ID > 0 AND ").repeated(n) + QStringLiteral("TIPO = 'A')"), {2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.right(60).toStdString());
        ClientDataSet ds(QStringLiteral("CDS"));
        fill(ds);
        ds.setFilter(c.filter);
        ds.setFiltered(true);
        EXPECT_EQ(idsOf(ds), c.ids);
    }
}

TEST(FilterBeforeOpen, CompilesWhenTheDataSetOpensAndFailsTheOpenWhenMalformed)
{
    ClientDataSet ds(QStringLiteral("CDS"));
    // Before any fields exist, the filter is only stored; it is compiled when fill creates the
    // fields.
    ds.setFilter(QStringLiteral("TIPO = 'A'"));
    ds.setFiltered(true);
    fill(ds);
    EXPECT_EQ(idsOf(ds), (std::set<int>{1, 6}));
    ds.close();
    // The closed data set accepts an unknown field here, and the error surfaces only when fill
    // opens it, which leaves it inactive.
    ds.setFilter(QStringLiteral("NADA = 1"));
    EXPECT_THROW(fill(ds), db::FilterError);
    EXPECT_FALSE(ds.isActive());
}

} // namespace
