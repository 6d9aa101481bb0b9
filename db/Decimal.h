#pragma once
#include <QMetaType>
#include <QString>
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
    // Parses "-123.4500", "12", "1e3" is refused. Throws std::invalid_argument.
    static Decimal fromString(QStringView text);
    static Decimal fromUtf8(const char* text, int len = -1);
    static std::optional<Decimal> tryParse(QStringView text);
    // Nearest decimal with `scale` places (half away from zero).
    static Decimal fromDouble(double v, int scale);

    std::int64_t mantissa() const { return m_mantissa; }
    int scale() const { return m_scale; }

    QString toString() const;            // "1234.50" (C locale, keeps the scale)
    double toDouble() const;
    std::int64_t toInt64Truncated() const;
    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }

    // Changes the scale with explicit rounding.
    Decimal roundedTo(int scale) const;   // half away from zero (ArredondarDecimais)
    Decimal truncatedTo(int scale) const; // toward zero (TruncarDecimais)
    Decimal rescaled(int scale) const;    // exact widening; throws if it would lose digits

    Decimal operator-() const { return Decimal(-m_mantissa, m_scale); }
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    // Product keeps the sum of scales (capped at MaxScale, rounded half away).
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Division to `scale` places, half away from zero; throws on division by zero.
    static Decimal divide(const Decimal& a, const Decimal& b, int scale);

    friend int compare(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend auto operator<=>(const Decimal& a, const Decimal& b) { return compare(a, b) <=> 0; }

private:
    std::int64_t m_mantissa = 0;
    int m_scale = 0;
};

} // namespace db

Q_DECLARE_METATYPE(db::Decimal)
