/*
 * Implements exact fixed-point arithmetic on a 64-bit mantissa and a decimal scale. Every
 * operation widens to 128-bit integers, computes the exact result, then narrows back to 64 bits,
 * throwing std::overflow_error rather than wrapping. A compile-time table of powers of ten and a
 * half-away-from-zero division helper underlie parsing, rescaling, multiplication, division and
 * rounding. One parser template serves both UTF-16 and 8-bit text. fromDouble goes through the
 * shortest round-trip text so binary noise never reaches the mantissa. A static object registers
 * the Qt meta-type converters when the library loads, and the registration runs its body at most
 * once per process.
 */
#include "db/Decimal.h"

#include <QByteArray>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace db {

namespace {

using i128 = __int128;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// 10^0 .. 10^38 (10^38 < 2^127).
struct Pow10Table {
    // Entries 0..38; 10^38 still fits in signed 128 bits.
    i128 v[39];
    constexpr Pow10Table() : v{}
    {
        v[0] = 1;
        for (int i = 1; i < 39; ++i)
            v[i] = v[i - 1] * 10;
    }
};
// constexpr means the table is constant-initialized, so it is ready before the static registrar
// below runs.
constexpr Pow10Table kPow10;

// No bounds check: n must be 0..38. Callers pass scale differences that the 0..MaxScale range
// keeps within 0..36.
inline i128 pow10(int n) { return kPow10.v[n]; }

[[noreturn]] void overflow(const char* what)
{
    throw std::overflow_error(std::string("Decimal overflow in ") + what);
}

void checkScale(int scale, const char* what)
{
    if (scale < 0 || scale > Decimal::MaxScale)
        throw std::invalid_argument(std::string("Decimal scale out of range in ") + what);
}

// Whether a 128-bit intermediate can be stored in the int64 mantissa.
inline bool fits(i128 v) { return v >= kMin && v <= kMax; }

inline std::int64_t narrow(i128 v, const char* what)
{
    if (!fits(v))
        overflow(what);
    return std::int64_t(v);
}

// n / d rounded half away from zero (d != 0).
inline i128 divRound(i128 n, i128 d)
{
    i128 q = n / d;
    i128 r = n % d;
    if (r != 0) {
        i128 ar = r < 0 ? -r : r;
        i128 ad = d < 0 ? -d : d;
        // C++ division truncates toward zero, so the quotient moves one step away from zero when
        // the remainder is at least half of d. For 25/10: q=2, r=5, 5>=5, giving 3. For -25/10:
        // q=-2, r=-5, the signs differ, giving -3. For 24/10: 4>=6 fails, giving 2.
        if (ar >= ad - ar) // 2|r| >= |d| without overflow
            q += ((n < 0) != (d < 0)) ? -1 : 1;
    }
    return q;
}

// Mantissa of `d` at a larger scale, exact (128 bits always suffice).
inline i128 widen(const Decimal& d, int scale)
{
    // Needs scale >= d.scale(). The factor is at most 10^18, so the product stays below 2^123.
    return i128(d.mantissa()) * pow10(scale - d.scale());
}

// Parses ASCII/Latin-1 text of either char width. Returns false for bad text.
template<typename Ch>
bool parseDecimal(const Ch* s, qsizetype n, Decimal& out)
{
    // Leading and trailing spaces and tabs are ignored; any other stray character refuses the
    // text.
    qsizetype i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    bool neg = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    i128 mant = 0;
    int scale = 0;
    int digits = 0;        // significant digits kept in `mant`
    bool any = false;
    bool point = false;
    bool roundUp = false;  // first dropped digit >= 5
    bool dropped = false;
    for (; i < n; ++i) {
        const Ch c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            const int dgt = int(c - '0');
            if (!point) {
                mant = mant * 10 + dgt;
                if (mant != 0)
                    ++digits;
                // The bound allows kMax+1 so that "-9223372036854775808" parses; a positive value
                // that large is caught by fits() after the sign is applied.
                if (mant > i128(kMax) + 1)
                    overflow("parse");
            } else if (!dropped && scale < Decimal::MaxScale && (mant * 10 + dgt) <= i128(kMax) + 1) {
                // A fractional digit is kept only while scale < MaxScale and the mantissa stays
                // within kMax+1. The first digit that cannot be kept decides the rounding. Later
                // digits are still checked for validity but otherwise ignored, so
                // "0.1234567890123456789" keeps 18 places and its 19th digit, 9, rounds up.
                mant = mant * 10 + dgt;
                ++scale;
            } else if (!dropped) {
                dropped = true;
                roundUp = dgt >= 5;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    (void)digits;
    // A sign or point without digits ("-", ".") is refused; "+.5" has a digit and is accepted.
    if (!any)
        return false;
    if (roundUp)
        mant += 1;
    if (neg)
        mant = -mant;
    // For "9223372036854775807.5", the 5 is dropped with round-up, giving kMax+1 at scale 0, which
    // throws.
    if (!fits(mant)) {
        // Rounding up at the last kept place overflowed: drop one more place.
        if (scale == 0)
            overflow("parse");
        // Dividing by 10 with rounding removes one decimal place and brings the value back into
        // range.
        mant = divRound(mant, 10);
        --scale;
    }
    out = Decimal(std::int64_t(mant), scale);
    return true;
}

// Folds the seed into the value, then scrambles the bits with shifts and a multiply, so nearby
// mantissas spread over hash buckets.
std::size_t mix(std::uint64_t x, std::size_t seed)
{
    x ^= seed + 0x9e3779b97f4a7c15ULL + (x << 6) + (x >> 2);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return std::size_t(x);
}

struct MetaTypeRegistrar {
    MetaTypeRegistrar() { registerDecimalMetaType(); }
};
// Constructed during static initialization of this library, so QVariant conversions work before
// any caller asks for them.
const MetaTypeRegistrar registrar;

} // namespace

Decimal Decimal::fromString(QStringView text)
{
    Decimal d;
    // Bad characters come back as false and throw std::invalid_argument here; an overflow inside
    // the parser propagates as std::overflow_error.
    if (!parseDecimal(text.utf16(), text.size(), d))
        throw std::invalid_argument("Invalid decimal text: " + text.toString().toStdString());
    return d;
}

Decimal Decimal::fromUtf8(const char* text, int len)
{
    if (!text)
        throw std::invalid_argument("Invalid decimal text: null");
    // A negative len means the text is NUL-terminated.
    const qsizetype n = len < 0 ? qsizetype(std::char_traits<char>::length(text)) : len;
    Decimal d;
    if (!parseDecimal(text, n, d))
        throw std::invalid_argument("Invalid decimal text: " + std::string(text, size_t(n)));
    return d;
}

std::optional<Decimal> Decimal::tryParse(QStringView text)
{
    Decimal d;
    try {
        // Both refused text and std::overflow_error end in nullopt.
        if (parseDecimal(text.utf16(), text.size(), d))
            return d;
    } catch (const std::overflow_error&) {
    }
    return std::nullopt;
}

Decimal Decimal::fromDouble(double v)
{
    if (!std::isfinite(v))
        throw std::invalid_argument("Decimal from a non-finite double");
    char buf[64];
    // Shortest text that reads back as v; fixed notation never uses exponents.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        overflow("fromDouble");
    return fromUtf8(buf, int(res.ptr - buf));
}

Decimal Decimal::fromDouble(double v, int scale)
{
    checkScale(scale, "fromDouble");
    // Parses at up to MaxScale places first, then rounds once to the requested scale.
    return fromDouble(v).roundedTo(scale);
}

QString Decimal::toString() const
{
    char buf[48];
    char* end = buf + sizeof buf;
    char* p = end;
    // Work on the magnitude as unsigned so INT64_MIN prints correctly.
    std::uint64_t mag = m_mantissa < 0 ? std::uint64_t(0) - std::uint64_t(m_mantissa) : std::uint64_t(m_mantissa);
    int placed = 0;
    // Digits are written right to left, with the point inserted after exactly m_scale digits.
    // Mantissa 5 at scale 3 gives ".005", and the step below prefixes the "0".
    do {
        *--p = char('0' + mag % 10);
        mag /= 10;
        ++placed;
        if (placed == m_scale)
            *--p = '.';
    } while (mag != 0 || placed < m_scale);
    if (m_scale > 0 && *p == '.')
        *--p = '0';
    if (m_mantissa < 0)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

double Decimal::toDouble() const
{
    // Both operands are exact doubles for |mantissa| < 2^53, so the quotient
    // is the correctly rounded value.
    return double(m_mantissa) / double(pow10(m_scale));
}

std::int64_t Decimal::toInt64Truncated() const
{
    // Truncates toward zero: -2.7 gives -2. Dividing cannot grow the magnitude.
    return std::int64_t(i128(m_mantissa) / pow10(m_scale));
}

std::int64_t Decimal::toInt64Rounded() const
{
    // -2.5 gives -3 and 2.5 gives 3.
    return narrow(divRound(m_mantissa, pow10(m_scale)), "toInt64Rounded");
}

bool Decimal::isInteger() const
{
    // At scale 0 this divides by 1 and is always true.
    return i128(m_mantissa) % pow10(m_scale) == 0;
}

Decimal Decimal::abs() const
{
    // The magnitude of INT64_MIN has no int64 value.
    if (m_mantissa == kMin)
        overflow("abs");
    return Decimal(m_mantissa < 0 ? -m_mantissa : m_mantissa, m_scale);
}

Decimal Decimal::normalized() const
{
    std::int64_t m = m_mantissa;
    int s = m_scale;
    if (m == 0)
        return Decimal(0, 0);
    // (1500, 3) becomes (15, 1). Zero was mapped to scale 0 above, so every zero normalizes to the
    // same value.
    while (s > 0 && m % 10 == 0) {
        m /= 10;
        --s;
    }
    return Decimal(m, s);
}

Decimal Decimal::roundedTo(int scale) const
{
    checkScale(scale, "roundedTo");
    if (scale >= m_scale)
        return rescaled(scale);
    // The rounded quotient never exceeds the mantissa in magnitude, so the cast keeps every bit.
    return Decimal(std::int64_t(divRound(m_mantissa, pow10(m_scale - scale))), scale);
}

Decimal Decimal::truncatedTo(int scale) const
{
    checkScale(scale, "truncatedTo");
    if (scale >= m_scale)
        return rescaled(scale);
    return Decimal(std::int64_t(i128(m_mantissa) / pow10(m_scale - scale)), scale);
}

Decimal Decimal::rescaled(int scale) const
{
    checkScale(scale, "rescaled");
    // Widening can overflow: 10^18 at scale 0 cannot be held at scale 2.
    if (scale >= m_scale)
        return Decimal(narrow(widen(*this, scale), "rescaled"), scale);
    const i128 div = pow10(m_scale - scale);
    // Narrowing is allowed only when the dropped digits are zero: 1.50 to scale 1 gives 1.5, while
    // 1.55 throws.
    if (i128(m_mantissa) % div != 0)
        throw std::invalid_argument("Decimal rescale would lose digits");
    return Decimal(std::int64_t(i128(m_mantissa) / div), scale);
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    // Both operands are aligned to the larger scale. Their 128-bit sum cannot overflow, so only
    // the narrowing can throw.
    const int s = std::max(a.m_scale, b.m_scale);
    return Decimal(narrow(widen(a, s) + widen(b, s), "addition"), s);
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    const int s = std::max(a.m_scale, b.m_scale);
    return Decimal(narrow(widen(a, s) - widen(b, s), "subtraction"), s);
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    i128 p = i128(a.m_mantissa) * i128(b.m_mantissa); // |p| < 2^126
    int s = a.m_scale + b.m_scale;
    // Scales 10 and 12 would give 22 places; the product is rounded to 18.
    if (s > Decimal::MaxScale) {
        p = divRound(p, pow10(s - Decimal::MaxScale));
        s = Decimal::MaxScale;
    }
    // Places are dropped only down to the larger operand scale, never below it.
    const int floor = std::max(a.m_scale, b.m_scale);
    while (!fits(p) && s > floor) {
        // Drop one place at a time from the exact value would compound the
        // rounding; recompute from the exact product instead.
        --s;
        p = divRound(i128(a.m_mantissa) * i128(b.m_mantissa), pow10(a.m_scale + b.m_scale - s));
    }
    return Decimal(narrow(p, "multiplication"), s);
}

Decimal Decimal::divide(const Decimal& a, const Decimal& b, int scale)
{
    checkScale(scale, "divide");
    if (b.m_mantissa == 0)
        throw std::domain_error("Decimal division by zero");
    // a/b * 10^scale = am * 10^(bs + scale - as) / bm
    const int e = b.m_scale + scale - a.m_scale;
    i128 num = a.m_mantissa;
    i128 den = b.m_mantissa;
    if (e >= 0) {
        // e <= 36; if this product overflows 128 bits, so does the quotient.
        if (__builtin_mul_overflow(num, pow10(e), &num))
            overflow("division");
    } else {
        den *= pow10(-e); // -e <= 18: fits
    }
    // narrow throws when the quotient exceeds the int64 range.
    return Decimal(narrow(divRound(num, den), "division"), scale);
}

int compare(const Decimal& a, const Decimal& b)
{
    // With equal scales the mantissas compare directly, without widening.
    if (a.m_scale == b.m_scale)
        return a.m_mantissa < b.m_mantissa ? -1 : (a.m_mantissa > b.m_mantissa ? 1 : 0);
    const int s = std::max(a.m_scale, b.m_scale);
    const i128 x = widen(a, s);
    const i128 y = widen(b, s);
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::size_t qHash(const Decimal& d, std::size_t seed)
{
    // Normalizing first makes 1.5 and 1.50 hash alike, matching operator==, which compares by
    // value.
    const Decimal n = d.normalized();
    return mix(std::uint64_t(n.mantissa()) * 31 + std::uint64_t(n.scale()), seed);
}

void registerDecimalMetaType()
{
    // A function-local static is initialized once, even under concurrent calls.
    static const bool done = [] {
        const QMetaType mt = QMetaType::fromType<Decimal>();
        mt.id(); // registers the type id
        // The host program and the module library each carry this code;
        // the converters are process-wide, so the second copy has no work.
        if (QMetaType::hasRegisteredConverterFunction<Decimal, double>())
            return true;
        QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
        QMetaType::registerConverter<Decimal, QString>(&Decimal::toString);
        QMetaType::registerConverter<Decimal, qlonglong>([](const Decimal& d) { return qlonglong(d.toInt64Rounded()); });
        QMetaType::registerConverter<Decimal, int>([](const Decimal& d) { return int(d.toInt64Rounded()); });
        // A QVariant conversion of unparsable text yields zero instead of throwing.
        QMetaType::registerConverter<QString, Decimal>([](const QString& s) {
            return Decimal::tryParse(s).value_or(Decimal());
        });
        QMetaType::registerConverter<double, Decimal>([](double v) {
            // NaN and infinities convert to zero.
            return std::isfinite(v) ? Decimal::fromDouble(v) : Decimal();
        });
        QMetaType::registerConverter<int, Decimal>([](int v) { return Decimal::fromInt(v); });
        QMetaType::registerConverter<qlonglong, Decimal>([](qlonglong v) { return Decimal::fromInt(v); });
        return true;
    }();
    (void)done;
}

} // namespace db
