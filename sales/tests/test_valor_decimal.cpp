// A database or dataset value as an exact decimal: the one reading every
// price rule uses.
#include "sales/ValorDecimal.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace sales;

namespace {

// Builds the decimal from text so each expectation keeps the scale it is written with, e.g.
// "12.3450" keeps four decimals.
db::Decimal D(const char* t) { return db::Decimal::fromUtf8(t); }

TEST(DecimalDeValor, EveryKindOfValueReadsExactly)
{
    const struct {
        const char* caso;
        QVariant valor;
        const char* esperado;
    } casos[] = {
        {"null", QVariant(), "0"},
        {"typed null", QVariant(QMetaType::fromType<db::Decimal>()), "0"},
        {"decimal keeps its scale", QVariant::fromValue(D("12.3450")), "12.3450"},
        {"int", QVariant(int(-42)), "-42"},
        {"long long", QVariant(qlonglong(9007199254740993LL)), "9007199254740993"},
        {"double by its shortest text", QVariant(0.1), "0.1"},
        {"small double in fixed notation", QVariant(1e-05), "0.00001"},
        {"float", QVariant(float(0.5f)), "0.5"},
        {"text with blanks", QVariant(QStringLiteral(" 7.25 ")), "7.25"},
        {"text that is no number", QVariant(QStringLiteral("abc")), "0"},
        {"empty text", QVariant(QString()), "0"},
    };
    for (const auto& c : casos) {
        // All cases share one loop, so the trace names the case a failure comes from.
        SCOPED_TRACE(c.caso);
        const db::Decimal d = decimalDeValor(c.valor);
        EXPECT_EQ(d, D(c.esperado));
        // Comparing the text as well catches a result that prints differently, as 1e-05 must print
        // as 0.00001.
        EXPECT_EQ(d.toString(), D(c.esperado).toString());
    }
}

TEST(DecimalDeValor, StrictReadersRefuseTextThatIsNoNumber)
{
    // The default mode reads "abc" as 0; in strict mode it throws instead. Blanks are still
    // trimmed and null still reads as 0.
    EXPECT_THROW(decimalDeValor(QVariant(QStringLiteral("1,5")), TextoInvalido::Erro), std::invalid_argument);
    EXPECT_THROW(decimalDeValor(QVariant(QStringLiteral("abc")), TextoInvalido::Erro), std::invalid_argument);
    EXPECT_EQ(decimalDeValor(QVariant(QStringLiteral(" 3.5")), TextoInvalido::Erro), D("3.5"));
    EXPECT_EQ(decimalDeValor(QVariant(), TextoInvalido::Erro), D("0"));
}

TEST(DecimalDeValor, IdentifiersAreTheWholePartAndMayBeAbsent)
{
    // The whole part is cut toward zero: -17.9 gives -17, not -18.
    EXPECT_EQ(inteiroDeValor(QVariant::fromValue(D("17.9"))), 17);
    EXPECT_EQ(inteiroDeValor(QVariant::fromValue(D("-17.9"))), -17);
    EXPECT_EQ(inteiroDeValor(QVariant()), 0);
    // An absent value is told apart from zero: null gives nullopt, a decimal 0 gives 0.
    EXPECT_EQ(idDeValor(QVariant()), std::nullopt);
    EXPECT_EQ(idDeValor(QVariant(qlonglong(5))), std::optional<qint64>(5));
    EXPECT_EQ(idDeValor(QVariant::fromValue(D("0"))), std::optional<qint64>(0));
}

} // namespace
