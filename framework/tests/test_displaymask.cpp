// Display masks rendered in pt_BR.
#include "framework/DisplayMask.h"
#include "framework/ValidaDocumento.h"

#include <gtest/gtest.h>
#include <limits>

using db::Decimal;
using fw::DisplayMask;

namespace {

struct NumberCase {
    const char* mask;
    Decimal value;
    const char* expected;
};

} // namespace

// The expected texts are pt_BR: '.' groups thousands and ',' separates decimals, whatever ',' and
// '.' mean inside the mask. Decimal(m, s) reads as m scaled down by s places. Rounding is half
// away from zero on those exact digits, and a value that rounds to zero loses its sign. For
// example, Decimal(-4, 3) is -0,004, which becomes 0,00 under two decimals.
TEST(DisplayMask, DecimalsWithTheModulesMasks)
{
    // ';' splits the mask into positive, negative and zero sections. The zero section is chosen
    // after rounding, so -0,001 shows 'zero'. An empty negative section falls back to the first
    // section with a leading minus. Quoted text in ' or " is copied as is, and '#' on zero prints
    // nothing. The last two rows cover the ends of int64: the minimum must print in full, and the
    // maximum with scale 18 must round to 9,22.
    const NumberCase cases[] = {
        {"#,###,###,##0.00", Decimal(1234567891, 3), "1.234.567,89"},
        {"#,###,###,##0.00", Decimal(0, 0), "0,00"},
        {"#,###,###,##0.00", Decimal(-4, 3), "0,00"},         // rounds to zero: no sign
        {"#,###,###,##0.00", Decimal(-1234567895, 3), "-1.234.567,90"},
        {"#,##0.00", Decimal(0, 2), "0,00"},
        {"#,##0.00", Decimal(5, 3), "0,01"},                   // half away from zero
        {"#,##0.00", Decimal(-5, 3), "-0,01"},
        {"#,##0.00", Decimal(4, 3), "0,00"},
        {"#,##0.00", Decimal(2675, 3), "2,68"},                // the exact digits, not binary
        {"#,##0.00", Decimal(999995, 3), "1.000,00"},          // carry into a new group
        {"#,##0.00", Decimal(100000000000000LL, 0), "100.000.000.000.000,00"},
        {",0.000;(,0.000)", Decimal(-15, 1), "(1,500)"},
        {",0.000;(,0.000)", Decimal(15, 1), "1,500"},
        {",0.000;(,0.000)", Decimal(-12345678, 3), "(12.345,678)"},
        {",0.000;(,0.000)", Decimal(-4, 4), "0,000"},
        {",0.00;(,0.00)", Decimal(-1000, 0), "(1.000,00)"},
        {",0.0000;-,0.0000", Decimal(-25, 1), "-2,5000"},
        {",0.000000", Decimal(1234567, 6), "1,234567"},
        {"###,##0.0000", Decimal(123456789, 4), "12.345,6789"},
        {"###,##0.0000", Decimal(12345678951LL, 6), "12.345,6790"},
        {"###,###0.000", Decimal(1234567, 0), "1.234.567,000"},  // any ',' groups by three
        {"###,###0", Decimal(1234, 0), "1.234"},
        {"#,####0.00", Decimal(12, 1), "1,20"},
        {"0", Decimal(15, 1), "2"},
        {"0", Decimal(-15, 1), "-2"},
        {"0", Decimal(-4, 1), "0"},
        {"#,##0", Decimal(1234567, 0), "1.234.567"},
        {"##,###,##0.##", Decimal(15, 1), "1,5"},               // optional decimals
        {"##,###,##0.##", Decimal(2, 0), "2"},                  // no decimals, no comma
        {"##,###,##0.##", Decimal(1005, 3), "1,01"},
        {"0.0#", Decimal(1, 0), "1,0"},
        {"#.##", Decimal(5, 1), ",5"},
        {"#", Decimal(0, 0), ""},
        {"00000", Decimal(42, 0), "00042"},
        {"0.00%", Decimal(125, 1), "12,50%"},                   // '%' is plain text
        {"\"R$ \"#,##0.00", Decimal(123456, 2), "R$ 1.234,56"},
        {"'Total: '0", Decimal(7, 0), "Total: 7"},
        {"0.00;(0.00);'zero'", Decimal(0, 0), "zero"},
        {"0.00;(0.00);'zero'", Decimal(-1, 3), "zero"},
        {"0.00;;'zero'", Decimal(-1, 0), "-1,00"},              // empty negative section
        {"000-000", Decimal(123456, 0), "123-456"},
        {"0", Decimal(std::numeric_limits<std::int64_t>::min(), 0), "-9223372036854775808"},
        {"#,##0.00", Decimal(std::numeric_limits<std::int64_t>::max(), 18), "9,22"},
    };
    // Each case builds a new DisplayMask from the mask text, so parsing and formatting are checked
    // together. SCOPED_TRACE tags any failure with the mask and the value.
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " <- " + c.value.toString().toStdString());
        EXPECT_EQ(DisplayMask(QString::fromUtf8(c.mask)).format(c.value).toStdString(), std::string(c.expected));
    }
}

// A double is formatted from its decimal digits, not its exact binary value, so 2.675 shows 2,68
// and 0.285*100 shows 28,50. An empty mask means general format with at most 15 significant
// digits, so 0.1+0.2 shows 0,3 and a whole value shows no decimals.
TEST(DisplayMask, DoublesAndIntegersUseTheirDecimalDigits)
{
    struct Case {
        const char* mask;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"#,###,###,##0.00", 1234567.891, "1.234.567,89"},
        {",0.000;(,0.000)", -1.5, "(1,500)"},
        {"#,##0.00", 0.0, "0,00"},
        {"#,##0.00", -0.0, "0,00"},
        {"#,##0.00", 2.675, "2,68"},     // 2.675 is 2.67499999... in binary
        {"#,##0.00", 1.005, "1,01"},
        {"#,##0.00", 0.285 * 100, "28,50"},
        {"0.0000", 1e-5, "0,0000"},
        {"0.0000", 5e-5, "0,0001"},
        {"#,##0", 1e15, "1.000.000.000.000.000"},
        {"", 1234.5, "1234,5"},
        {"", 0.1 + 0.2, "0,3"},          // general format: 15 significant digits
        {"", -2.0, "-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(DisplayMask(QString::fromUtf8(c.mask)).format(c.value).toStdString(), std::string(c.expected))
            << c.value;
    }
    // The integer overloads take the same masks. A default-built DisplayMask prints an int64
    // without grouping, and prints a Decimal with its trailing zeros dropped: 12,3450 becomes
    // 12,345.
    EXPECT_EQ(DisplayMask(QStringLiteral("#,##0")).format(std::int64_t(-1234567)), QStringLiteral("-1.234.567"));
    EXPECT_EQ(DisplayMask(QStringLiteral("###,###0")).format(42), QStringLiteral("42"));
    EXPECT_EQ(DisplayMask().format(std::int64_t(1234567)), QStringLiteral("1234567"));
    EXPECT_EQ(DisplayMask().format(Decimal(123450, 4)), QStringLiteral("12,345"));
}

// 'mm' right after an hour token means minutes, like 'nn'; anywhere else it means the month.
// 'mmm', 'mmmm' and 'dddd' use pt_BR names. 'c' and an empty mask show the date and time, but drop
// the time at midnight and show only the time for a QTime. A null QVariant, or a QVariant holding
// a null QDate, gives an empty text.
TEST(DisplayMask, DatesAndTimes)
{
    const QDateTime dt(QDate(2024, 3, 7), QTime(8, 5, 9, 45));
    struct Case {
        const char* mask;
        QVariant value;
        const char* expected;
    };
    const Case cases[] = {
        {"dd/mm/yyyy", QDate(2024, 3, 7), "07/03/2024"},
        {"dd/mm/yyyy hh:nn", dt, "07/03/2024 08:05"},
        {"dd/mm/yyyy hh:nn:ss", dt, "07/03/2024 08:05:09"},
        {"hh:mm", dt, "08:05"},                         // m after an hour means minutes
        {"d/m/yy", dt, "7/3/24"},
        {"DD/MM/YYYY", dt, "07/03/2024"},
        {"dddd, d 'de' mmmm 'de' yyyy", dt, "quinta-feira, 7 de março de 2024"},
        {"mmm/yyyy", dt, "mar./2024"},
        {"hh:nn:ss.zzz", dt, "08:05:09.045"},
        {"h:nn am/pm", QDateTime(QDate(2024, 3, 7), QTime(15, 30)), "3:30 pm"},
        {"c", dt, "07/03/2024 08:05:09"},
        {"c", QDateTime(QDate(2024, 3, 7), QTime(0, 0)), "07/03/2024"},
        {"", QDate(2024, 12, 31), "31/12/2024"},
        {"", dt, "07/03/2024 08:05:09"},
        {"", QDateTime(QDate(2024, 12, 31), QTime(0, 0)), "31/12/2024"},
        {"", QTime(13, 4, 5), "13:04:05"},
        {"dd/mm/yyyy", QVariant(), ""},
        {"dd/mm/yyyy", QVariant(QMetaType::fromType<QDate>()), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(DisplayMask(QString::fromUtf8(c.mask)).format(c.value).toStdString(), std::string(c.expected));
    }
}

// format(QVariant) sends Decimal, double and qint64 values to number formatting and returns a
// string unchanged. More than three sections throws at construction. A scientific mask is accepted
// at construction and throws only when a value is formatted.
TEST(DisplayMask, VariantDispatchAndUnsupportedMasksFailLoudly)
{
    EXPECT_EQ(DisplayMask(QStringLiteral("#,##0.00")).format(QVariant::fromValue(Decimal(123456, 2))),
              QStringLiteral("1.234,56"));
    EXPECT_EQ(DisplayMask(QStringLiteral("#,##0.00")).format(QVariant(1234.5)), QStringLiteral("1.234,50"));
    EXPECT_EQ(DisplayMask(QStringLiteral("#,##0")).format(QVariant(qint64(1234))), QStringLiteral("1.234"));
    EXPECT_EQ(DisplayMask(QStringLiteral("#,##0")).format(QVariant(QStringLiteral("texto"))), QStringLiteral("texto"));

    EXPECT_THROW(DisplayMask(QStringLiteral("0;1;2;3")), std::invalid_argument);
    const DisplayMask scientific(QStringLiteral("0.00E+00"));
    EXPECT_THROW(scientific.format(1.0), std::invalid_argument);
}

// aplicaMascaraEdicao lays a document mask over the raw characters, and text that is already
// formatted comes out the same. A CNPJ may carry letters in its first twelve places, which are
// shown in upper case. Letters where the check digits go, a wrong length, or a letter in a CPF
// leave the text untouched.
TEST(EditMask, DocumentMasks)
{
    const struct {
        const QString& mask;
        const char* value;
        const char* shown;
    } cases[] = {
        {fw::kMascaraCNPJ, "11222333000181", "11.222.333/0001-81"},
        {fw::kMascaraCNPJ, "11.222.333/0001-81", "11.222.333/0001-81"},
        {fw::kMascaraCNPJ, "12abc34501de35", "12.ABC.345/01DE-35"},
        {fw::kMascaraCNPJ, "12ABC34501DEAB", "12ABC34501DEAB"}, // letters where check digits go: as it is
        {fw::kMascaraCNPJ, "1122233300018", "1122233300018"},   // too short: as it is
        {fw::kMascaraCPF, "12345678909", "123.456.789-09"},
        {fw::kMascaraCPF, "123.456.789-09", "123.456.789-09"},
        {fw::kMascaraCPF, "1234567890A", "1234567890A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fw::aplicaMascaraEdicao(c.mask, QString::fromUtf8(c.value)), QString::fromUtf8(c.shown)) << c.value;
    // The numeric-only mask keeps showing numeric CNPJs as before.
    EXPECT_EQ(fw::aplicaMascaraEdicao(QStringLiteral("99.999.999/9999-99;0;_"), QStringLiteral("11222333000181")),
              QStringLiteral("11.222.333/0001-81"));
}
