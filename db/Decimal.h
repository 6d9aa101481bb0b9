#pragma once
#include <QMetaType>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace db {

// Exact fixed-point number: value = mantissa / 10^scale.
// Money, prices, quantities, weights and percentages travel as Decimal end
// to end; a double would turn 0.285 * 100 into 28.499999...
class Decimal {
public:
    static constexpr int MaxScale = 18;

    constexpr Decimal() = default;
    constexpr Decimal(std::int64_t mantissa, int scale) : m_mantissa(mantissa), m_scale(scale) {}
    static Decimal fromInt(std::int64_t v) { return Decimal(v, 0); }
    // Parses "-123.4500", "12", "+.5"; "1e3", "1,5" and "" are refused.
    // Throws std::invalid_argument for bad text and std::overflow_error when
    // the whole part does not fit; decimal places beyond what 64 bits (or
    // MaxScale) hold are rounded off half away from zero.
    static Decimal fromString(QStringView text);
    static Decimal fromUtf8(const char* text, int len = -1);
    static std::optional<Decimal> tryParse(QStringView text);
    // Nearest decimal with `scale` places (half away from zero). The double
    // is first read as its shortest round-trip decimal text, so 0.285 is
    // 0.285 (not 0.28499999999999998) and rounds to 0.29.
    static Decimal fromDouble(double v, int scale);
    // The shortest decimal that reads back as `v` (at most MaxScale places).
    static Decimal fromDouble(double v);

    std::int64_t mantissa() const { return m_mantissa; }
    int scale() const { return m_scale; }

    QString toString() const;            // "1234.50" (C locale, keeps the scale)
    double toDouble() const;
    std::int64_t toInt64Truncated() const;
    // Whole part rounded half away from zero; throws std::overflow_error.
    std::int64_t toInt64Rounded() const;
    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }
    bool isInteger() const;               // no non-zero decimal digit
    Decimal abs() const;
    // Same value with trailing fractional zeros removed ("1.500" -> "1.5").
    Decimal normalized() const;

    // Changes the scale with explicit rounding.
    Decimal roundedTo(int scale) const;   // half away from zero (ArredondarDecimais)
    Decimal truncatedTo(int scale) const; // toward zero (TruncarDecimais)
    Decimal rescaled(int scale) const;    // exact widening; throws if it would lose digits

    Decimal operator-() const { return Decimal(-m_mantissa, m_scale); }
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    // Product keeps the sum of scales (capped at MaxScale, rounded half away).
    // When that mantissa does not fit in 64 bits, decimal places are rounded
    // off (half away) down to the larger scale of the operands; past that the
    // product overflows. Every operation throws std::overflow_error rather
    // than wrap around.
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
    // Division to `scale` places, half away from zero; throws on division by zero.
    static Decimal divide(const Decimal& a, const Decimal& b, int scale);

    friend int compare(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend auto operator<=>(const Decimal& a, const Decimal& b) { return compare(a, b) <=> 0; }


private:
    std::int64_t m_mantissa = 0;
    int m_scale = 0;
};

// Registers Decimal with the meta-type system: QVariant::fromValue<Decimal>
// then compares by value across scales and converts to and from double,
// QString and the integer types. Runs at start-up; calling it again is
// harmless.
void registerDecimalMetaType();

// Equal values (across scales) hash equal.
std::size_t qHash(const Decimal& d, std::size_t seed = 0);

} // namespace db

Q_DECLARE_METATYPE(db::Decimal)
