/*
 * Tests db::Decimal, a fixed-point number built from a 64-bit unscaled integer and a scale, which
 * counts decimal places and is at most 18. Parsing accepts plain signed notation, keeps the scale
 * as written, and rounds half away from zero any places beyond 18 or beyond what 64 bits hold.
 * Arithmetic keeps exact scales and throws overflow_error instead of wrapping. Division, rounding
 * and truncation take an explicit target scale. Equality, ordering and hashing go by value across
 * scales, including when a Decimal is stored in a QVariant.
 */
#include "db/Decimal.h"

#include <QVariant>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using db::Decimal;

namespace db {
// Lives in namespace db so gtest finds it by argument-dependent lookup and prints failed Decimal
// comparisons as text rather than raw bytes.
void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString().toStdString(); }
}

namespace {

// Shorthand used by every case; it throws on text that the tests below show is malformed or too
// large.
Decimal D(const char* s) { return Decimal::fromUtf8(s); }

TEST(Decimal, ParsesAndPrintsInCNotationKeepingTheScale)
{
    struct Case { const char* in; const char* out; int scale; };
    // Worked examples of the rounding rule: 0.1234567890123456789 has 19 places, so its last 9
    // rounds the 18th place up to ...679. The 19 nines round to -1 but keep scale 18.
    // 123456789.123456789123 keeps only 10 places because 9 whole digits plus 10 places is already
    // 19 digits.
    const Case cases[] = {
        {"0", "0", 0},
        {"-0.50", "-0.50", 2},
        {"123.4500", "123.4500", 4},
        {"+.5", "0.5", 1},
        {"-.05", "-0.05", 2},
        {"  12 ", "12", 0},
        {"007", "7", 0},
        {"9223372036854775807", "9223372036854775807", 0},
        {"-9223372036854775808", "-9223372036854775808", 0},
        {"-92233720368547758.08", "-92233720368547758.08", 2},
        // places beyond 18 (or beyond 64 bits) are rounded off half away from zero
        {"0.1234567890123456789", "0.123456789012345679", 18},
        {"-0.9999999999999999999", "-1.000000000000000000", 18},
        {"123456789.123456789123", "123456789.1234567891", 10},
    };
    for (const Case& c : cases) {
        const Decimal d = D(c.in);
        EXPECT_EQ(d.toString(), QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(d.scale(), c.scale) << c.in;
        // fromString must give the same value as fromUtf8, so both parse the same way.
        EXPECT_EQ(Decimal::fromString(QString::fromLatin1(c.in)), d) << c.in;
    }
}

TEST(Decimal, RefusesMalformedTextAndWholePartsTooLarge)
{
    // Malformed text is invalid_argument from the throwing parser and an empty optional from
    // tryParse; the second loop keeps overflow distinct from malformed.
    for (const char* bad : {"", " ", "-", ".", "1e3", "1,5", "abc", "1.2.3", "--1", "1 2", "0x10", "NaN"}) {
        EXPECT_THROW(D(bad), std::invalid_argument) << bad;
        EXPECT_FALSE(Decimal::tryParse(QString::fromLatin1(bad)).has_value()) << bad;
    }
    // Too large is judged on the whole part: the 20-digit whole part of the last case overflows
    // even with every place dropped.
    for (const char* big : {"9223372036854775808", "-9223372036854775809", "99999999999999999999.5"}) {
        EXPECT_THROW(D(big), std::overflow_error) << big;
        EXPECT_FALSE(Decimal::tryParse(QString::fromLatin1(big)).has_value()) << big;
    }
}

TEST(Decimal, RoundsHalfAwayFromZeroAndTruncatesTowardZero)
{
    struct Case { const char* in; int scale; const char* rounded; const char* truncated; };
    // Rounding may widen the scale, as 1.2 becoming 1.200, or carry, as 9.9999 becoming 10.000.
    // The last row starts from the int64 minimum at scale 3, and the result still fits once a
    // place is removed.
    const Case cases[] = {
        {"2.345", 2, "2.35", "2.34"},
        {"-2.345", 2, "-2.35", "-2.34"},
        {"2.3449", 2, "2.34", "2.34"},
        {"-2.3449", 2, "-2.34", "-2.34"},
        {"0.5", 0, "1", "0"},
        {"-0.5", 0, "-1", "0"},
        {"-0.4999", 0, "0", "0"},
        {"1.25", 1, "1.3", "1.2"},
        {"1.2", 3, "1.200", "1.200"},
        {"28.500", 2, "28.50", "28.50"},
        {"9.9999", 3, "10.000", "9.999"},
        {"-9223372036854775.808", 2, "-9223372036854775.81", "-9223372036854775.80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(D(c.in).roundedTo(c.scale).toString(), QString::fromLatin1(c.rounded)) << c.in;
        EXPECT_EQ(D(c.in).truncatedTo(c.scale).toString(), QString::fromLatin1(c.truncated)) << c.in;
    }
    // The case that doubles get wrong: 0.285 * 100 truncated to 2 places.
    EXPECT_EQ((D("0.285") * D("100")).truncatedTo(2).toString(), QStringLiteral("28.50"));
    EXPECT_EQ((D("0.285") * Decimal::fromInt(100)).truncatedTo(2), D("28.5"));
    // The result 0.29 shows the double is taken as 0.285 before rounding, not as the binary value
    // just below it, which would give 0.28.
    EXPECT_EQ(Decimal::fromDouble(0.285, 2).toString(), QStringLiteral("0.29"));
    EXPECT_EQ(Decimal::fromDouble(0.285 * 100).truncatedTo(2).toString(), QStringLiteral("28.49"))
        << "the double product is already below 28.5; only exact decimals avoid it";
    // Widening to scale 3 multiplies the unscaled value by 10, past the int64 maximum.
    EXPECT_THROW(D("92233720368547758.07").roundedTo(3), std::overflow_error);
    // 19 places is beyond the maximum scale of 18.
    EXPECT_THROW(D("1.5").roundedTo(19), std::invalid_argument);
    // rescaled refuses to drop a nonzero digit; going from 1.50 to scale 1 drops only a zero and
    // succeeds.
    EXPECT_THROW(D("1.5").rescaled(0), std::invalid_argument);
    EXPECT_EQ(D("1.50").rescaled(1), D("1.5"));
}

TEST(Decimal, ArithmeticKeepsExactScalesAndDetectsOverflow)
{
    struct Case { const char* a; char op; const char* b; const char* result; };
    // Sums take the larger scale and products add scales: 12.3456 times 7.891 gives 4+3=7 places.
    // A 19-place product is rounded to 18 places, giving ...001. In the last row, 21 places are
    // cut to 11, so that 8 whole digits plus 11 places fit in 19 digits.
    const Case cases[] = {
        {"1.10", '+', "2.005", "3.105"},
        {"1.10", '-', "2.005", "-0.905"},
        {"-0.5", '+', "0.5", "0.0"},
        {"0.285", '*', "100", "28.500"},
        {"1.25", '*', "-0.4", "-0.500"},
        {"12.3456", '*', "7.891", "97.4191296"},
        // scale capped at 18, rounded half away from zero
        {"0.0000000005", '*', "0.000000001", "0.000000000000000001"},
        // too many places for 64 bits: places are rounded off, not the value
        {"12345.123456789", '*', "1000.000000001", "12345123.45680134512"},
    };
    for (const Case& c : cases) {
        const Decimal a = D(c.a), b = D(c.b);
        const Decimal r = c.op == '+' ? a + b : c.op == '-' ? a - b : a * b;
        EXPECT_EQ(r.toString(), QString::fromLatin1(c.result)) << c.a << c.op << c.b;
    }
    const Decimal max(std::numeric_limits<std::int64_t>::max(), 0);
    EXPECT_THROW(max + Decimal(1, 0), std::overflow_error);
    EXPECT_THROW(-max - Decimal(2, 0), std::overflow_error);
    EXPECT_THROW(max * Decimal(2, 0), std::overflow_error);
    // 3037000500 is just above the square root of the int64 maximum, so this square cannot fit as
    // a whole number, whatever happens to its places.
    EXPECT_THROW(D("3037000500.5") * D("3037000500.5"), std::overflow_error) << "even at the operands' scale";
    EXPECT_THROW(Decimal(1, 0) + Decimal(std::numeric_limits<std::int64_t>::max(), 18) * Decimal(10, 0), std::overflow_error);
    EXPECT_THROW(D("92233720368547758.07") + D("0.001"), std::overflow_error) << "aligning the scales overflows";
    // The int64 minimum has no positive counterpart, so abs throws instead of wrapping.
    EXPECT_THROW(Decimal(std::numeric_limits<std::int64_t>::min(), 0).abs(), std::overflow_error);
}

TEST(Decimal, DividesToTheAskedScale)
{
    struct Case { const char* a; const char* b; int scale; const char* result; };
    // The quotient is rounded half away from zero at the asked scale: 7/2 is 3.5 and gives 4, and
    // 0.125 at 2 places gives 0.13, or -0.13 when negative.
    const Case cases[] = {
        {"1", "3", 4, "0.3333"},
        {"2", "3", 4, "0.6667"},
        {"-2", "3", 4, "-0.6667"},
        {"2", "-3", 4, "-0.6667"},
        {"10.5", "0.25", 2, "42.00"},
        {"1", "0.000000000000000001", 0, "1000000000000000000"},
        {"0.125", "1", 2, "0.13"},
        {"-0.125", "1", 2, "-0.13"},
        {"7", "2", 0, "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decimal::divide(D(c.a), D(c.b), c.scale).toString(), QString::fromLatin1(c.result)) << c.a << "/" << c.b;
    // A zero divisor at any scale is a domain_error, not an overflow.
    EXPECT_THROW(Decimal::divide(D("1"), D("0.00"), 2), std::domain_error);
    // 1000 divided by 10^-18 is 10^21, beyond int64 even at scale 0.
    EXPECT_THROW(Decimal::divide(D("1000"), D("0.000000000000000001"), 18), std::overflow_error);
}

TEST(Decimal, ComparesAcrossScalesAndHashesEqualValuesAlike)
{
    EXPECT_EQ(D("1.50"), D("1.5"));
    // Values that compare equal must hash equal for QHash and QSet, so the hash goes by value and
    // not by scale.
    EXPECT_EQ(qHash(D("1.50")), qHash(D("1.5")));
    EXPECT_EQ(qHash(D("0.000")), qHash(D("0")));
    EXPECT_LT(D("1.5"), D("1.51"));
    EXPECT_LT(D("-1"), D("0.5"));
    EXPECT_GT(D("92233720368547758.07"), D("92233720368547758"));
    // Compares the int64 minimum at scale 0 with the same unscaled value at scale 18, so the
    // comparison is checked where aligning the scales would overflow.
    EXPECT_LT(Decimal(std::numeric_limits<std::int64_t>::min(), 0), Decimal(std::numeric_limits<std::int64_t>::min(), 18));
    EXPECT_EQ(D("1.500").normalized().toString(), QStringLiteral("1.5"));
    EXPECT_EQ(D("-0.00").normalized().toString(), QStringLiteral("0"));
    EXPECT_TRUE(D("3.000").isInteger());
    EXPECT_FALSE(D("3.001").isInteger());
    // toInt64Rounded rounds half away from zero (-3), while toInt64Truncated goes toward zero
    // (-2).
    EXPECT_EQ(D("-2.5").toInt64Rounded(), -3);
    EXPECT_EQ(D("-2.5").toInt64Truncated(), -2);
    EXPECT_DOUBLE_EQ(D("-0.285").toDouble(), -0.285);
}

TEST(Decimal, TravelsInQVariantComparingByValue)
{
    const QVariant a = QVariant::fromValue(D("1.50"));
    const QVariant b = QVariant::fromValue(D("1.5"));
    const QVariant c = QVariant::fromValue(D("2"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // QVariant equality and ordering go by value, so 1.50 and 1.5 are equal inside variants too.
    EXPECT_EQ(QVariant::compare(a, c), QPartialOrdering::Less);
    EXPECT_EQ(a.value<Decimal>(), D("1.5"));
    EXPECT_DOUBLE_EQ(a.toDouble(), 1.5);
    // toString through the variant keeps the stored scale, 1.50, even though the value compares
    // equal to 1.5.
    EXPECT_EQ(a.toString(), QStringLiteral("1.50"));
    EXPECT_EQ(QVariant(QStringLiteral("12.30")).value<Decimal>(), D("12.3"));
    EXPECT_EQ(QVariant(7).value<Decimal>(), D("7"));
    EXPECT_EQ(QVariant(0.285).value<Decimal>(), D("0.285"));
    EXPECT_THROW(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(Decimal::fromDouble(1e300), std::overflow_error);
}

} // namespace
