/*
 * Renders numbers, dates and times through display masks, in Brazilian Portuguese, and fills edit
 * masks. The mask constructor splits the text on ';' outside quotes and parses each part into a
 * NumberFormat section. It also parses the whole text as a DateFormat, because the value's type is
 * only known when format is called. Both parsed forms are held through shared_ptr to const, so
 * copies of a mask share them. Every number is first turned into Digits (a sign plus integer and
 * fraction digit text) and is rounded on that text. An empty mask leaves both forms null, and each
 * format overload then falls back to its default display.
 */
#include "framework/DisplayMask.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace fw {

namespace {

// These are output characters only. In the mask syntax the roles are swapped: parseSection takes
// '.' as the point and ',' as the grouping switch.
const QChar DecimalSep = QLatin1Char(',');
const QChar GroupSep = QLatin1Char('.');

// This is a function-local static, built on the first call and then reused for every day and month
// name.
const QLocale& ptBR()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// An unsigned decimal number as digit text: intPart (no leading zeros,
// empty for 0) and fracPart (any length).
struct Digits {
    bool negative = false;
    // An empty intPart means an integer part of zero; generalText prints "0" for it and
    // renderSection pads it only up to minInt.
    std::string intPart;
    std::string fracPart;

    // The sign is ignored, and empty strings count as zero, so a default-constructed Digits is
    // zero.
    bool isZero() const
    {
        for (char c : intPart)
            if (c != '0')
                return false;
        for (char c : fracPart)
            if (c != '0')
                return false;
        return true;
    }

    // For example "007" becomes "7" and "0" becomes "", which keeps the "empty for 0" rule of
    // intPart.
    void stripIntZeros()
    {
        std::size_t i = 0;
        while (i < intPart.size() && intPart[i] == '0')
            ++i;
        intPart.erase(0, i);
    }

    // Half away from zero to `places` decimals (the sign is separate, so
    // rounding the magnitude up is "away from zero").
    Digits rounded(int places) const
    {
        // Only the first dropped digit decides the direction: "0.449" to 1 place looks at '4' and
        // gives "0.4". A carry runs over the integer and fraction digits as one string. For
        // intPart "9", fracPart "96" and places 1, the digit '6' rounds up, "99" becomes "100",
        // and the result is intPart "10", fracPart "0".
        Digits r = *this;
        // A fraction that is already short enough is returned as it is, without padding;
        // renderSection pads later.
        if (static_cast<int>(r.fracPart.size()) <= places)
            return r;
        const bool up = r.fracPart[places] >= '5';
        r.fracPart.resize(places);
        if (up) {
            std::string all = r.intPart + r.fracPart;
            int i = static_cast<int>(all.size()) - 1;
            while (i >= 0 && all[i] == '9') {
                all[i] = '0';
                --i;
            }
            if (i >= 0)
                ++all[i];
            else
                all.insert(all.begin(), '1');
            // A carry can only lengthen the integer side, so the split is taken from the right by
            // `places`. For example intPart "" with fracPart "95" at 1 place gives "10", which
            // splits into "1" and "0".
            const std::size_t intLen = all.size() - places;
            r.intPart = all.substr(0, intLen);
            r.fracPart = all.substr(intLen);
        }
        r.stripIntZeros();
        return r;
    }
};

// The value is mantissa × 10^-scale. Mantissa -12345 with scale 2 gives intPart "123" and fracPart
// "45". Mantissa 5 with scale 4 is padded to "00005", giving intPart "" and fracPart "0005".
// Mantissa 12 with scale -3 gives "12000".
Digits digitsOf(std::int64_t mantissa, int scale)
{
    Digits d;
    d.negative = mantissa < 0;
    // The magnitude is built as -(m+1)+1 in unsigned arithmetic, so INT64_MIN does not overflow a
    // signed negation.
    const std::uint64_t magnitude = d.negative ? static_cast<std::uint64_t>(-(mantissa + 1)) + 1u
                                               : static_cast<std::uint64_t>(mantissa);
    std::string text = std::to_string(magnitude);
    if (scale > 0) {
        if (static_cast<int>(text.size()) <= scale)
            text.insert(0, static_cast<std::size_t>(scale) - text.size() + 1, '0');
        d.intPart = text.substr(0, text.size() - scale);
        d.fracPart = text.substr(text.size() - scale);
    } else {
        d.intPart = text;
        if (scale < 0)
            d.intPart.append(static_cast<std::size_t>(-scale), '0');
    }
    d.stripIntZeros();
    return d;
}

Digits digitsOf(double value)
{
    Digits d;
    // The `!= 0.0` test keeps -0.0 from being marked negative.
    d.negative = std::signbit(value) && value != 0.0;
    // Fixed notation of extreme finite doubles runs to a few hundred characters: about 309 integer
    // digits near the maximum, and over 320 fraction digits near the smallest subnormal. NaN and
    // infinities are handled by format(double) before this is called.
    char buf[400];
    // Shortest text that reads back as the same double, in fixed notation.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string text(buf, res.ptr);
    const auto dot = text.find('.');
    if (dot == std::string::npos) {
        d.intPart = text;
    } else {
        d.intPart = text.substr(0, dot);
        d.fracPart = text.substr(dot + 1);
    }
    d.stripIntZeros();
    return d;
}

// Default display of a number: no grouping, decimals without trailing zeros.
QString generalText(const Digits& d)
{
    // Trailing zeros are dropped: Decimal 1.50 (mantissa 150, scale 2) prints "1,5". The sign is
    // written only for non-zero values, so -0.00 prints "0".
    std::string frac = d.fracPart;
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    QString out;
    if (d.negative && !d.isZero())
        out += QLatin1Char('-');
    out += d.intPart.empty() ? QStringLiteral("0") : QString::fromLatin1(d.intPart.c_str());
    if (!frac.empty()) {
        out += DecimalSep;
        out += QString::fromLatin1(frac.c_str());
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Number masks

struct DisplayMask::NumberFormat {
    // A mask section becomes a list of tokens. IntDigit and FracDigit are the placeholders before
    // and after the first '.'. Literal holds merged copied text, and Point marks the decimal
    // position.
    enum class Kind { Literal, IntDigit, Point, FracDigit };
    struct Token {
        Kind kind;
        bool zero = false; // '0' rather than '#'
        QString text;      // literal text
    };
    struct Section {
        std::vector<Token> tokens;
        bool thousands = false;
        // intPlaces and fracPlaces count the placeholders. minInt and minFrac count the ones that
        // must always show: from the first integer '0' to the point, and up to the last fraction
        // '0'.
        int intPlaces = 0;
        int minInt = 0;
        int fracPlaces = 0;
        int minFrac = 0;
        // A section is empty only when its text is empty. render then falls back to the first
        // section.
        bool empty = true;
    };
    std::vector<Section> sections;
    // All sections write into this one string, so the last section with an error sets it. render
    // throws when it is set.
    QString error; // set when the mask cannot render numbers

    static Section parseSection(const QString& text, QString& error);
    QString render(Digits value) const;
    static QString renderSection(const Section& s, const Digits& value, bool minus);
};

// For "#,##0.0#" this gives four IntDigits with thousands on, one Point, and two FracDigits. Then
// intPlaces is 4, minInt is 1 (counted from the '0' at index 3), fracPlaces is 2 and minFrac is 1.
DisplayMask::NumberFormat::Section DisplayMask::NumberFormat::parseSection(const QString& text, QString& error)
{
    Section s;
    s.empty = text.isEmpty();
    bool afterPoint = false;
    // Adjacent literal characters and quoted runs are merged into one token.
    auto literal = [&](const QString& t) {
        if (!s.tokens.empty() && s.tokens.back().kind == Kind::Literal)
            s.tokens.back().text += t;
        else
            s.tokens.push_back({Kind::Literal, false, t});
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = text.indexOf(c, i + 1);
            // A quote with no closing mark takes the rest of the section as literal text.
            if (end < 0) {
                literal(text.mid(i + 1));
                break;
            }
            literal(text.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            s.tokens.push_back({afterPoint ? Kind::FracDigit : Kind::IntDigit, c == QLatin1Char('0'), {}});
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            s.tokens.push_back({Kind::Point, false, {}});
        } else if (c == QLatin1Char(',')) {
            // ',' adds no token. Wherever it stands, it only turns on grouping, which
            // renderSection applies every three digits from the right.
            s.thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < text.size()
                   && (text.at(i + 1) == QLatin1Char('+') || text.at(i + 1) == QLatin1Char('-'))) {
            // Parsing goes on with the 'E' kept as a literal. The error only surfaces when render
            // is called.
            error = QStringLiteral("máscara de exibição com notação científica não suportada: \"%1\"").arg(text);
            literal(QString(c));
        } else {
            literal(QString(c));
        }
    }
    // A second pass over the tokens derives the counts from the positions of the '0' placeholders.
    int firstZero = -1, index = 0, lastFracZero = -1, fracIndex = 0;
    for (const Token& t : s.tokens) {
        if (t.kind == Kind::IntDigit) {
            if (t.zero && firstZero < 0)
                firstZero = index;
            ++index;
        } else if (t.kind == Kind::FracDigit) {
            if (t.zero)
                lastFracZero = fracIndex;
            ++fracIndex;
        }
    }
    s.intPlaces = index;
    // '#' left of the first '0' is optional. "##0" gives minInt 1, so zero shows "0", while "###"
    // gives minInt 0 and shows nothing for the integer part.
    s.minInt = firstZero < 0 ? 0 : index - firstZero;
    s.fracPlaces = fracIndex;
    s.minFrac = lastFracZero + 1;
    return s;
}

// `value` is already rounded to fracPlaces. The integer digits are padded to minInt, and the
// fraction is padded or cut to fracPlaces and then trimmed of trailing zeros down to minFrac. With
// "#,##0.0#" and 1234567.5, the first placeholder emits the surplus "1.23", the four placeholders
// finish "1.234.567", and the fraction "50" is trimmed to "5", giving "1.234.567,5".
QString DisplayMask::NumberFormat::renderSection(const Section& s, const Digits& value, bool minus)
{
    std::string intDigits = value.intPart;
    if (static_cast<int>(intDigits.size()) < s.minInt)
        intDigits.insert(0, static_cast<std::size_t>(s.minInt) - intDigits.size(), '0');
    std::string frac = value.fracPart;
    frac.resize(static_cast<std::size_t>(s.fracPlaces), '0');
    while (static_cast<int>(frac.size()) > s.minFrac && frac.back() == '0')
        frac.pop_back();

    const int len = static_cast<int>(intDigits.size());
    QString out;
    out.reserve(len + s.fracPlaces + 8);
    if (minus)
        out += QLatin1Char('-');
    // The separator is placed by the digit's distance from the right end of all integer digits, so
    // it does not depend on where the mask's ',' was written.
    auto emitDigit = [&](int i) { // i: index into intDigits
        out += QLatin1Char(intDigits[static_cast<std::size_t>(i)]);
        const int fromRight = len - 1 - i;
        if (s.thousands && fromRight > 0 && fromRight % 3 == 0)
            out += GroupSep;
    };
    int placeholder = 0;
    bool intEmitted = s.intPlaces > 0;
    int fracIndex = 0;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Kind::Literal:
            out += t.text;
            break;
        case Kind::IntDigit: {
            // Digits beyond the placeholder count are all written before the first integer
            // placeholder, so mask "0" with value 123 shows "123".
            if (placeholder == 0)
                for (int i = 0; i < len - s.intPlaces; ++i)
                    emitDigit(i);
            const int pos = s.intPlaces - 1 - placeholder; // position from the right
            // A placeholder whose position lies past the available digits is skipped. Required
            // places were already supplied by the minInt padding.
            if (pos < len)
                emitDigit(len - 1 - pos);
            ++placeholder;
            break;
        }
        case Kind::Point:
            // In a mask such as ".00" the integer digits are written at the point. Value 0.5 gives
            // intDigits "" and shows ",50".
            if (!intEmitted) { // a mask with no integer placeholders
                for (int i = 0; i < len; ++i)
                    emitDigit(i);
                intEmitted = true;
            }
            // The comma is written only when some fraction digit remains, so "0.##" with value 3
            // shows "3".
            if (!frac.empty())
                out += DecimalSep;
            break;
        case Kind::FracDigit:
            if (fracIndex < static_cast<int>(frac.size()))
                out += QLatin1Char(frac[static_cast<std::size_t>(fracIndex)]);
            ++fracIndex;
            break;
        }
    }
    return out;
}

// The negative section is used only when it is non-empty. Rounding uses the chosen section's
// fracPlaces. With "0.00;(0.00)", -1.5 shows "(1,50)" without a '-', and -0.004 rounds to zero and
// shows "0,00" from the first section.
QString DisplayMask::NumberFormat::render(Digits value) const
{
    if (!error.isEmpty())
        throw std::invalid_argument(error.toStdString());
    auto usable = [&](std::size_t i) { return i < sections.size() && !sections[i].empty; };
    // The constructor always pushes at least one part, so sections is never empty here.
    const Section& first = sections.front();
    const bool zero = value.isZero();
    if (zero) {
        value.negative = false;
        // Zero is always rendered unsigned, and a blank zero section falls back to the first
        // section.
        return renderSection(usable(2) ? sections[2] : first, value, false);
    }
    std::size_t index = value.negative && usable(1) ? 1 : 0;
    Digits r = value.rounded(sections[index].fracPlaces);
    if (r.isZero()) // rounds to zero: shown as zero, without sign
        return renderSection(usable(2) ? sections[2] : first, Digits{}, false);
    return renderSection(sections[index], r, value.negative && index == 0);
}

// ---------------------------------------------------------------------------
// Date/time masks

struct DisplayMask::DateFormat {
    // Each Kind maps to one letter run of the mask, or to an am/pm marker or literal text. render
    // emits them in order.
    enum class Kind {
        Literal, Day, Day2, DayShort, DayLong, ShortDate, LongDate, Month, Month2, MonthShort, MonthLong,
        Year2, Year4, Hour, Hour2, Minute, Minute2, Second, Second2, Milli, Milli3, ShortTime, LongTime,
        DateTime, AmPm, AP
    };
    struct Token {
        Kind kind;
        QString text;
    };
    std::vector<Token> tokens;
    // Set by any am/pm or a/p marker anywhere in the mask. It then changes every h and hh token in
    // the mask.
    bool twelveHour = false;

    static DateFormat parse(const QString& mask);
    QString render(const QDate& date, const QTime& time, bool hasTime) const;
};

// Letters are matched case-insensitively and in greedy runs. A run longer than a kind's maximum is
// split, so seven d's give LongDate followed by Day. 'm' and 'mm' right after an hour token mean
// minutes, so "hh:mm" gives Hour2, ':' and Minute2, while "dd/mm" gives Month2.
DisplayMask::DateFormat DisplayMask::DateFormat::parse(const QString& mask)
{
    DateFormat f;
    auto literal = [&](const QString& t) {
        if (!f.tokens.empty() && f.tokens.back().kind == Kind::Literal)
            f.tokens.back().text += t;
        else
            f.tokens.push_back({Kind::Literal, t});
    };
    // Counts the letters at `i` that equal `letter` ignoring case; the result is at least 1 when
    // called at a matching letter.
    auto run = [&](int i, QChar letter) {
        int n = 0;
        while (i + n < mask.size() && mask.at(i + n).toLower() == letter)
            ++n;
        return n;
    };
    bool lastWasHour = false;
    for (int i = 0; i < mask.size();) {
        const QChar c = mask.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = mask.indexOf(c, i + 1);
            literal(end < 0 ? mask.mid(i + 1) : mask.mid(i + 1, end - i - 1));
            i = end < 0 ? mask.size() : end + 1;
            continue;
        }
        // am/pm and a/p are tested before the letter switch, so their 'a', 'm' and 'p' are not
        // read as other tokens.
        if (mask.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            f.tokens.push_back({Kind::AmPm, {}});
            f.twelveHour = true;
            i += 5;
            continue;
        }
        if (mask.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            f.tokens.push_back({Kind::AP, {}});
            f.twelveHour = true;
            i += 3;
            continue;
        }
        int n = 1;
        bool hour = false;
        switch (lc.unicode()) {
        case 'd':
            n = std::min(run(i, lc), 6);
            f.tokens.push_back({n == 1 ? Kind::Day : n == 2 ? Kind::Day2 : n == 3 ? Kind::DayShort
                                    : n == 4 ? Kind::DayLong : n == 5 ? Kind::ShortDate : Kind::LongDate, {}});
            break;
        case 'm':
            n = std::min(run(i, lc), 4);
            // "mmm" and longer always mean the month, even after an hour.
            if (lastWasHour && n <= 2)
                f.tokens.push_back({n == 1 ? Kind::Minute : Kind::Minute2, {}});
            else
                f.tokens.push_back({n == 1 ? Kind::Month : n == 2 ? Kind::Month2 : n == 3 ? Kind::MonthShort
                                                                                          : Kind::MonthLong, {}});
            break;
        case 'y':
            n = std::min(run(i, lc), 4);
            f.tokens.push_back({n <= 2 ? Kind::Year2 : Kind::Year4, {}});
            break;
        case 'h':
            n = std::min(run(i, lc), 2);
            f.tokens.push_back({n == 1 ? Kind::Hour : Kind::Hour2, {}});
            hour = true;
            break;
        case 'n':
            n = std::min(run(i, lc), 2);
            f.tokens.push_back({n == 1 ? Kind::Minute : Kind::Minute2, {}});
            break;
        case 's':
            n = std::min(run(i, lc), 2);
            f.tokens.push_back({n == 1 ? Kind::Second : Kind::Second2, {}});
            break;
        case 'z':
            // A run of one or two z's consumes one letter, so "zz" gives two Milli tokens; three
            // or more consume three.
            n = run(i, lc) >= 3 ? 3 : 1;
            f.tokens.push_back({n == 1 ? Kind::Milli : Kind::Milli3, {}});
            break;
        case 't':
            n = std::min(run(i, lc), 2);
            f.tokens.push_back({n == 1 ? Kind::ShortTime : Kind::LongTime, {}});
            break;
        case 'c':
            f.tokens.push_back({Kind::DateTime, {}});
            break;
        default:
            literal(QString(c)); // '/', ':', spaces and any other character
            if (c.isSpace() || c == QLatin1Char(':'))
                hour = lastWasHour; // "hh:mm" still means minutes
            break;
        }
        lastWasHour = hour;
        i += n;
    }
    return f;
}

// In twelve-hour mode hour 0 becomes 12 and 13 becomes 1, but only for h and hh. t, tt, c and the
// am/pm markers read time.hour() directly, on the 24-hour clock.
QString DisplayMask::DateFormat::render(const QDate& date, const QTime& time, bool hasTime) const
{
    const QLocale& loc = ptBR();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    int hour = time.hour();
    if (twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString out;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Kind::Literal: out += t.text; break;
        case Kind::Day: out += QString::number(date.day()); break;
        case Kind::Day2: out += two(date.day()); break;
        case Kind::DayShort: out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat); break;
        case Kind::DayLong: out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat); break;
        case Kind::ShortDate:
            out += two(date.day()) + QLatin1Char('/') + two(date.month()) + QLatin1Char('/')
                + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            break;
        case Kind::LongDate: out += loc.toString(date, QLocale::LongFormat); break;
        case Kind::Month: out += QString::number(date.month()); break;
        case Kind::Month2: out += two(date.month()); break;
        case Kind::MonthShort: out += loc.monthName(date.month(), QLocale::ShortFormat); break;
        case Kind::MonthLong: out += loc.monthName(date.month(), QLocale::LongFormat); break;
        // Year 2024 gives "24", and year 2005 gives "05" through the two-digit padding.
        case Kind::Year2: out += two(date.year() % 100); break;
        case Kind::Year4: out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')); break;
        case Kind::Hour: out += QString::number(hour); break;
        case Kind::Hour2: out += two(hour); break;
        case Kind::Minute: out += QString::number(time.minute()); break;
        case Kind::Minute2: out += two(time.minute()); break;
        case Kind::Second: out += QString::number(time.second()); break;
        case Kind::Second2: out += two(time.second()); break;
        case Kind::Milli: out += QString::number(time.msec()); break;
        case Kind::Milli3: out += QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')); break;
        case Kind::ShortTime: out += two(time.hour()) + QLatin1Char(':') + two(time.minute()); break;
        case Kind::LongTime:
            out += two(time.hour()) + QLatin1Char(':') + two(time.minute()) + QLatin1Char(':') + two(time.second());
            break;
        case Kind::DateTime:
            out += two(date.day()) + QLatin1Char('/') + two(date.month()) + QLatin1Char('/')
                + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            // c adds the time only when the caller marked the value as carrying one and the time
            // is not midnight.
            if (hasTime && time != QTime(0, 0))
                out += QLatin1Char(' ') + two(time.hour()) + QLatin1Char(':') + two(time.minute())
                    + QLatin1Char(':') + two(time.second());
            break;
        case Kind::AmPm: out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"); break;
        case Kind::AP: out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p"); break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------

DisplayMask::DisplayMask() = default;
DisplayMask::~DisplayMask() = default;
DisplayMask::DisplayMask(const DisplayMask&) = default;
DisplayMask& DisplayMask::operator=(const DisplayMask&) = default;

// An empty mask leaves m_number and m_date null, and each format overload then uses its default.
// The split keeps the quote characters in each part for parseSection. A ';' inside quotes stays in
// the current part: "0' ; '0" is one section.
DisplayMask::DisplayMask(const QString& mask) : m_text(mask)
{
    if (mask.isEmpty())
        return;
    auto number = std::make_shared<NumberFormat>();
    // Split on ';' outside quotes.
    QStringList parts;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    // More than three sections is the only error thrown here. Scientific notation is recorded in
    // NumberFormat::error and thrown by render.
    if (parts.size() > 3)
        throw std::invalid_argument(
            QStringLiteral("máscara de exibição com mais de três seções: \"%1\"").arg(mask).toStdString());
    for (const QString& part : parts)
        number->sections.push_back(NumberFormat::parseSection(part, number->error));
    m_number = std::move(number);
    // The date parse gets the whole mask, ';' included, as ';' is copied as a literal.
    m_date = std::make_shared<DateFormat>(DateFormat::parse(mask));
}

QString DisplayMask::format(const db::Decimal& value) const
{
    const Digits d = digitsOf(value.mantissa(), value.scale());
    return m_number ? m_number->render(d) : generalText(d);
}

// NaN and the infinities are answered before digitsOf, whose fixed-notation conversion is used
// only for finite values.
QString DisplayMask::format(double value) const
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Digits d = digitsOf(value);
    if (!m_number) {
        // General format: 15 significant digits, like the default display
        // of floating-point fields.
        Digits g = d;
        // In the general format, 15 significant digits are kept: a value with intLen 4 keeps 11
        // decimals. A value below 1 first skips its leading fraction zeros. For 0.1+0.2, whose
        // shortest text is 0.30000000000000004, this rounds to 15 places and generalText prints
        // "0,3".
        const int intLen = static_cast<int>(g.intPart.size());
        if (intLen > 0)
            g = g.rounded(std::max(0, 15 - intLen));
        else {
            std::size_t lead = 0;
            while (lead < g.fracPart.size() && g.fracPart[lead] == '0')
                ++lead;
            g = g.rounded(static_cast<int>(lead) + 15);
        }
        return generalText(g);
    }
    return m_number->render(d);
}

QString DisplayMask::format(std::int64_t value) const
{
    const Digits d = digitsOf(value, 0);
    return m_number ? m_number->render(d) : generalText(d);
}

QString DisplayMask::format(const QDate& value) const
{
    // An invalid date gives an empty string before any mask is used.
    if (!value.isValid())
        return {};
    // The default mask is parsed again on every call. hasTime is false, so a c token shows only
    // the date.
    if (!m_date)
        return DateFormat::parse(QStringLiteral("dd/mm/yyyy")).render(value, QTime(0, 0), false);
    return m_date->render(value, QTime(0, 0), false);
}

QString DisplayMask::format(const QDateTime& value) const
{
    if (!value.isValid())
        return {};
    if (!m_date) {
        // Statics are parsed once, on first use. A midnight time picks the date-only form.
        static const DateFormat dateOnly = DateFormat::parse(QStringLiteral("dd/mm/yyyy"));
        static const DateFormat full = DateFormat::parse(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
        return (value.time() == QTime(0, 0) ? dateOnly : full).render(value.date(), value.time(), true);
    }
    return m_date->render(value.date(), value.time(), true);
}

QString DisplayMask::format(const QTime& value) const
{
    if (!value.isValid())
        return {};
    if (!m_date)
        return DateFormat::parse(QStringLiteral("hh:nn:ss")).render(QDate(1899, 12, 30), value, true);
    return m_date->render(QDate(1899, 12, 30), value, true);
}

QString DisplayMask::format(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    // db::Decimal has a registered type id that is not a constant, so it is tested before the
    // switch.
    if (type == qMetaTypeId<db::Decimal>())
        return format(value.value<db::Decimal>());
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
        return format(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
        return format(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Unsigned types up to 32 bits fit in int64 and go through the mask.
        return format(static_cast<std::int64_t>(value.toULongLong()));
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // 64-bit unsigned values may exceed int64, and are printed as plain numbers without the
        // mask.
        return QString::number(value.toULongLong());
    case QMetaType::QDate:
        return format(value.toDate());
    case QMetaType::QDateTime:
        return format(value.toDateTime());
    case QMetaType::QTime:
        return format(value.toTime());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

// Mask "999.999.999-99;0;_" with value "12345678901" (or "123.456.789-01", whose punctuation is
// dropped) gives "123.456.789-01". The value "1234" runs out at the fifth place, so it is returned
// as it is.
QString aplicaMascaraEdicao(const QString& mask, const QString& value)
{
    // Only the first section matters; the rest of the mask is ignored here.
    const QString pattern = mask.section(u';', 0, 0);
    QString chars;
    // Every character that is not a letter or digit is dropped, so punctuation already in the
    // value does not count against the places.
    for (QChar c : value)
        if (c.isLetterOrNumber())
            chars.append(c);
    QString out;
    int next = 0;
    enum class Caixa { Igual, Maiuscula, Minuscula } caixa = Caixa::Igual;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar m = pattern[i];
        // The case setting stays in force for all later places until the other marker appears.
        if (m == u'>') { caixa = Caixa::Maiuscula; continue; }
        if (m == u'<') { caixa = Caixa::Minuscula; continue; }
        // A backslash at the very end has no next character and is written as a literal by the
        // branch below.
        if (m == u'\\' && i + 1 < pattern.size()) {
            out.append(pattern[++i]);
            continue;
        }
        // '#' is accepted as a digit place too.
        const bool digito = m == u'9' || m == u'0' || m == u'#';
        const bool alfanum = m == u'A' || m == u'a';
        const bool letra = m == u'L' || m == u'l';
        const bool qualquer = m == u'C' || m == u'c';
        if (!digito && !alfanum && !letra && !qualquer) {
            out.append(m);
            continue;
        }
        if (next >= chars.size())
            return value;
        QChar c = chars[next++];
        // The place checks accept only ASCII letters and digits. A character such as 'é' survives
        // the filter above but makes the whole value return unchanged.
        const bool asciiDigito = c >= u'0' && c <= u'9';
        const bool asciiLetra = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if ((digito && !asciiDigito) || (alfanum && !asciiDigito && !asciiLetra) || (letra && !asciiLetra))
            return value;
        if (caixa == Caixa::Maiuscula)
            c = c.toUpper();
        else if (caixa == Caixa::Minuscula)
            c = c.toLower();
        out.append(c);
    }
    // Leftover value characters mean the value is longer than the places, so it is returned as it
    // is.
    return next == chars.size() ? out : value;
}

} // namespace fw
