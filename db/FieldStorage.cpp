/*
 * Implements ColumnStore, a column-oriented table of dataset values, plus the cell:: date and time
 * helpers that it and Field share. Each field type maps to one storage kind: integers, decimal
 * mantissas, dates as Julian days and date-times as milliseconds share int64 vectors, while
 * doubles, bools and texts have their own. Nulls are a per-column bitmap of 64-bit words in which
 * a set bit means null. Texts live in a per-column arena as varint-length-prefixed bytes addressed
 * by 32-bit offsets, with offset 0 reserved for the empty text; replaced bytes are counted as
 * garbage and compacted once they pass half the arena. reset must define the columns before rows
 * are appended, one at a time or in bulk from a server Result through appendResult.
 */
#include "db/FieldStorage.h"
#include "db/DbError.h"

#include <QStringList>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace db {

// Decimal shares Int storage: its mantissa sits in ints, and its scale is either fixed per column
// or kept per cell in scales.
StorageKind storageKindOf(FieldType t)
{
    switch (t) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Decimal:
    case FieldType::Date:
    case FieldType::DateTime: return StorageKind::Int;
    case FieldType::Double: return StorageKind::Double;
    case FieldType::Bool: return StorageKind::Bool;
    case FieldType::Text:
    case FieldType::Blob:
    case FieldType::Unknown: break;
    }
    return StorageKind::Text;
}

namespace cell {

// The month shift moves January and February to the end of a year counted from March, so leap days
// fall last; for m = 1, a = 1, yy = y + 4799 and mm = 10.
std::int64_t daysFromCivil(int y, int m, int d)
{
    // Julian day number of a proleptic Gregorian date (same numbering as QDate).
    const int a = (14 - m) / 12;
    const std::int64_t yy = std::int64_t(y) + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

namespace {

// Requires exactly n ASCII digits; any other character, including a sign or a space, wraps the
// unsigned difference above 9.
inline bool digits(const char* s, int n, int& out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned d = unsigned(s[i] - '0');
        if (d > 9)
            return false;
        v = v * 10 + int(d);
    }
    out = v;
    return true;
}

// Applies the Gregorian leap rule and requires a positive year, while setting no upper bound on
// the year.
inline bool validDate(int y, int m, int d)
{
    static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= dim[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Templated so that the same code reads char data from the server and char16_t data from QString
// input.
template<typename Ch>
bool parseTimeOfDay(const Ch* s, qsizetype n, std::int64_t& msOfDay, bool allowZone)
{
    // hh:mm[:ss[.fff...]] [zone]
    auto dig = [&](qsizetype i) { return i < n && s[i] >= '0' && s[i] <= '9'; };
    if (n < 5 || !dig(0) || !dig(1) || s[2] != ':' || !dig(3) || !dig(4))
        return false;
    const int h = int(s[0] - '0') * 10 + int(s[1] - '0');
    const int mi = int(s[3] - '0') * 10 + int(s[4] - '0');
    int se = 0, ms = 0;
    qsizetype i = 5;
    if (i < n && s[i] == ':') {
        if (!dig(i + 1) || !dig(i + 2))
            return false;
        se = int(s[i + 1] - '0') * 10 + int(s[i + 2] - '0');
        i += 3;
        if (i < n && s[i] == '.') {
            // Only the first three fraction digits are kept and the rest are skipped, and short
            // fractions are padded: ".5" gives 500 ms and ".1234" gives 123 ms.
            ++i;
            int count = 0;
            while (dig(i)) {
                if (count < 3) {
                    ms = ms * 10 + int(s[i] - '0');
                    ++count;
                }
                ++i;
            }
            while (count++ < 3)
                ms *= 10;
        }
    }
    if (i < n) {
        // A time-zone suffix (+03, -03:00) of a zoned timestamp: the session
        // prints it in the server's zone, and the module works with that wall
        // clock, so the suffix is read past.
        if (!allowZone || (s[i] != '+' && s[i] != '-'))
            return false;
        for (++i; i < n; ++i)
            if (!(dig(i) || s[i] == ':'))
                return false;
    }
    // Hour 24 and second 60 pass this check, so "24:00" yields 86,400,000 ms.
    if (h > 24 || mi > 59 || se > 60)
        return false;
    msOfDay = ((std::int64_t(h) * 60 + mi) * 60 + se) * 1000 + ms;
    return true;
}

} // namespace

// Returns milliseconds from Julian day 0 on the local wall clock; the zone is not kept.
std::int64_t fromDateTime(const QDateTime& dt)
{
    const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    return local.date().toJulianDay() * kMsPerDay + local.time().msecsSinceStartOfDay();
}

QDateTime toDateTime(std::int64_t ms)
{
    // Integer division truncates toward zero, so negative values are floored by hand: -1 ms
    // becomes day -1 with rest kMsPerDay - 1.
    std::int64_t day = ms / kMsPerDay;
    std::int64_t rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

bool parseInt64(const char* s, int len, std::int64_t& out)
{
    // The whole buffer must be consumed, so trailing text fails; out-of-range values fail through
    // result_out_of_range.
    auto r = std::from_chars(s, s + len, out);
    return r.ec == std::errc() && r.ptr == s + len;
}

// Accepts exactly ten characters in the yyyy-mm-dd form.
bool parseIsoDate(const char* s, int len, std::int64_t& days)
{
    int y, m, d;
    if (len != 10 || s[4] != '-' || s[7] != '-' || !digits(s, 4, y) || !digits(s + 5, 2, m) || !digits(s + 8, 2, d)
        || !validDate(y, m, d))
        return false;
    days = daysFromCivil(y, m, d);
    return true;
}

// The date may be followed by a space or 'T' and a time, and a trailing zone suffix is allowed and
// ignored; a bare date gives midnight.
bool parseIsoDateTime(const char* s, int len, std::int64_t& ms)
{
    std::int64_t days = 0, tod = 0;
    if (len < 10 || !parseIsoDate(s, 10, days))
        return false;
    if (len > 10) {
        if (s[10] != ' ' && s[10] != 'T')
            return false;
        if (!parseTimeOfDay(s + 11, len - 11, tod, true))
            return false;
    }
    ms = days * kMsPerDay + tod;
    return true;
}

// The ISO form is recognised by a '-' at position 4 when there are at least ten characters.
// Anything else must be day/month/year with one or two digits for the day and month and one to
// four digits for the year.
bool parseUserDate(QStringView s, std::int64_t& days)
{
    s = s.trimmed();
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    auto num = [&](qsizetype& i, int maxDigits, int& out) {
        int v = 0, count = 0;
        while (i < n && count < maxDigits && p[i] >= '0' && p[i] <= '9') {
            v = v * 10 + int(p[i] - '0');
            ++i;
            ++count;
        }
        out = v;
        return count > 0;
    };
    qsizetype i = 0;
    int a, b, c;
    if (n >= 10 && p[4] == '-') { // ISO
        // The i != 4 test makes the ISO year exactly four digits, and i != n rejects any trailing
        // characters.
        if (!num(i, 4, a) || i != 4 || p[i++] != '-' || !num(i, 2, b) || p[i++] != '-' || !num(i, 2, c) || i != n)
            return false;
        if (!validDate(a, b, c))
            return false;
        days = daysFromCivil(a, b, c);
        return true;
    }
    if (!num(i, 2, a) || i >= n || p[i++] != '/' || !num(i, 2, b) || i >= n || p[i++] != '/' || !num(i, 4, c) || i != n)
        return false;
    // With this pivot, 1/2/49 reads as the year 2049 and 1/2/50 as 1950; a year of three or four
    // digits is kept as written.
    if (c < 100) // two-digit years as the ERP's screens accept them
        c += c < 50 ? 2000 : 1900;
    if (!validDate(c, b, a))
        return false;
    days = daysFromCivil(c, b, a);
    return true;
}

// The date and the time are split at the first space, or else at the first 'T'. Unlike server
// text, a zone suffix is refused here, and without a separator the value is the date at midnight.
bool parseUserDateTime(QStringView s, std::int64_t& ms)
{
    s = s.trimmed();
    qsizetype sp = s.indexOf(u' ');
    if (sp < 0)
        sp = s.indexOf(u'T');
    std::int64_t days = 0, tod = 0;
    if (sp < 0)
        return parseUserDate(s, days) && ((ms = days * kMsPerDay), true);
    if (!parseUserDate(s.left(sp), days))
        return false;
    const QStringView t = s.mid(sp + 1).trimmed();
    if (!parseTimeOfDay(t.utf16(), t.size(), tod, false))
        return false;
    ms = days * kMsPerDay + tod;
    return true;
}

} // namespace cell

namespace {

// Rounds up to whole words: 64 rows need 1 word and 65 rows need 2.
inline std::size_t nullWords(int rows) { return (std::size_t(rows) + 63) / 64; }

// Counts the bytes of the 7-bit-group length prefix: 127 needs 1 byte, 128 needs 2, and 16384
// needs 3.
inline int varintSize(std::size_t len) { return len < 0x80 ? 1 : len < 0x4000 ? 2 : len < 0x200000 ? 3 : len < 0x10000000 ? 4 : 5; }

// Reads the server's decimal text straight into a mantissa at `scale`
// (-1: the text's own scale). False when the text needs the slow path.
inline bool fastDecimal(const char* s, int len, int scale, std::int64_t& mant, int& outScale)
{
    int i = 0;
    bool neg = false;
    if (i < len && s[i] == '-') {
        neg = true;
        ++i;
    }
    std::uint64_t v = 0;
    int intDigits = 0, fracDigits = 0;
    for (; i < len && s[i] != '.'; ++i) {
        const unsigned d = unsigned(s[i] - '0');
        if (d > 9)
            return false;
        v = v * 10 + d;
        // Eighteen decimal digits always fit in int64, so no overflow check is needed while
        // accumulating; longer numbers go to the Decimal::fromUtf8 path.
        if (++intDigits > 18)
            return false;
    }
    if (i < len) {
        ++i;
        for (; i < len; ++i) {
            const unsigned d = unsigned(s[i] - '0');
            if (d > 9)
                return false;
            v = v * 10 + d;
            ++fracDigits;
            if (intDigits + fracDigits > 18)
                return false;
        }
    }
    // A bare "-" or "." has no digits and is rejected, whereas "-.5" is read as mantissa -5 at
    // scale 1.
    if (intDigits + fracDigits == 0)
        return false;
    if (scale < 0) {
        outScale = fracDigits;
    } else {
        // Text with more fraction digits than the column keeps is left to the slow path, which
        // rounds. Shorter fractions are padded: "1.5" at scale 2 gives v = 15, then 150, with
        // outScale 2.
        if (fracDigits > scale)
            return false;
        for (int k = fracDigits; k < scale; ++k) {
            if (v > std::uint64_t(INT64_MAX) / 10)
                return false;
            v *= 10;
        }
        outScale = scale;
    }
    if (v > std::uint64_t(INT64_MAX))
        return false;
    mant = neg ? -std::int64_t(v) : std::int64_t(v);
    return true;
}

[[noreturn]] void badValue(const QString& column, FieldType t, const char* s, int len)
{
    // At most 60 bytes of the offending text are quoted, together with the column name and the
    // type's name.
    throw DbError(QStringLiteral("Valor \"%1\" inválido para o campo %2 (%3).")
                      .arg(QString::fromUtf8(s, qMin(len, 60)), column, QString::fromLatin1(fieldTypeName(t))));
}

} // namespace

// Only Decimal columns keep a scale, capped at Decimal::MaxScale; a negative scale stays and
// selects per-cell scales.
void ColumnStore::reset(const std::vector<ColumnSpec>& specs)
{
    m_cols.clear();
    m_cols.resize(specs.size());
    for (std::size_t c = 0; c < specs.size(); ++c) {
        Column& k = m_cols[c];
        k.type = specs[c].type;
        k.kind = storageKindOf(k.type);
        k.scale = k.type == FieldType::Decimal ? specs[c].scale : 0;
        if (k.scale > Decimal::MaxScale)
            k.scale = Decimal::MaxScale;
        if (k.kind == StorageKind::Text)
            k.arena.push_back(0); // offset 0: the empty text, shared by every empty or null cell
    }
    m_rows = 0;
}

// Keeps the column definitions and drops every row. The text arena returns to its single reserved
// byte, so offset 0 stays valid.
void ColumnStore::clearRows()
{
    for (Column& k : m_cols) {
        k.ints.clear();
        k.scales.clear();
        k.reals.clear();
        k.bools.clear();
        k.offsets.clear();
        k.nulls.clear();
        k.garbage = 0;
        if (k.kind == StorageKind::Text)
            k.arena.assign(1, 0);
    }
    m_rows = 0;
}

// The scales vector is reserved only for decimal columns with per-cell scale, matching where
// appendRow and appendResult grow it.
void ColumnStore::reserve(int rows)
{
    for (Column& k : m_cols) {
        switch (k.kind) {
        case StorageKind::Int:
            k.ints.reserve(rows);
            if (k.type == FieldType::Decimal && k.scale < 0)
                k.scales.reserve(rows);
            break;
        case StorageKind::Double: k.reals.reserve(rows); break;
        case StorageKind::Bool: k.bools.reserve(rows); break;
        case StorageKind::Text: k.offsets.reserve(rows); break;
        }
        k.nulls.reserve(nullWords(rows));
    }
}

// A new row starts null in every column with a zeroed slot. Every 64th row opens a null word
// filled with ones, and the other rows set their own bit in the last word.
int ColumnStore::appendRow()
{
    const int r = m_rows++;
    for (Column& k : m_cols) {
        switch (k.kind) {
        case StorageKind::Int:
            k.ints.push_back(0);
            if (k.type == FieldType::Decimal && k.scale < 0)
                k.scales.push_back(0);
            break;
        case StorageKind::Double: k.reals.push_back(0); break;
        case StorageKind::Bool: k.bools.push_back(0); break;
        case StorageKind::Text: k.offsets.push_back(0); break;
        }
        if ((r & 63) == 0)
            k.nulls.push_back(~std::uint64_t(0));
        else
            k.nulls.back() |= std::uint64_t(1) << (r & 63);
    }
    return r;
}

void ColumnStore::setNull(int r, int c)
{
    Column& k = m_cols[c];
    // The bit index is r / 64 for the word and r % 64 within it.
    k.nulls[std::size_t(r) >> 6] |= std::uint64_t(1) << (r & 63);
    switch (k.kind) {
    case StorageKind::Int: k.ints[r] = 0; break;
    case StorageKind::Double: k.reals[r] = 0; break;
    case StorageKind::Bool: k.bools[r] = 0; break;
    case StorageKind::Text:
        // The replaced text's bytes become garbage, and the cell points at the shared empty text
        // at offset 0.
        k.garbage += textAt(r, c).size();
        k.offsets[r] = 0;
        break;
    }
}

void ColumnStore::setDecimal(int r, int c, const Decimal& v)
{
    Column& k = m_cols[c];
    // A fixed-scale column rounds values of another scale to its own, while a per-cell column
    // stores mantissa and scale as given.
    if (k.scale >= 0) {
        k.ints[r] = v.scale() == k.scale ? v.mantissa() : v.roundedTo(k.scale).mantissa();
    } else {
        k.ints[r] = v.mantissa();
        k.scales[r] = std::int8_t(v.scale());
    }
    clearNull(r, c);
}

std::uint32_t ColumnStore::appendText(Column& k, const char* p, std::size_t len)
{
    // Empty texts take no arena space and share offset 0.
    if (len == 0)
        return 0;
    const std::size_t at = k.arena.size();
    const int vs = varintSize(len);
    // Offsets are 32-bit, so a column whose arena would pass UINT32_MAX throws DbError instead of
    // storing the text.
    if (at + len + std::size_t(vs) > std::size_t(UINT32_MAX))
        throw DbError(QStringLiteral("Volume de texto excede o limite de uma coluna do conjunto de dados."));
    // resize may reallocate, so views into the arena taken before this call can dangle; copyCell
    // relies on knowing this.
    k.arena.resize(at + std::size_t(vs) + len);
    unsigned char* d = reinterpret_cast<unsigned char*>(k.arena.data() + at);
    std::size_t n = len;
    // The length is written low 7 bits first, with the high bit marking that more bytes follow:
    // 300 is written as 0xAC 0x02.
    while (n > 0x7f) {
        *d++ = static_cast<unsigned char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *d++ = static_cast<unsigned char>(n);
    std::memcpy(d, p, len);
    return std::uint32_t(at);
}

void ColumnStore::setText(int r, int c, std::string_view v)
{
    Column& k = m_cols[c];
    if (!isNull(r, c))
        k.garbage += textAt(r, c).size();
    k.offsets[r] = appendText(k, v.data(), v.size());
    clearNull(r, c);
    // Compaction starts once garbage passes 4096 bytes and half the arena; compactTexts then
    // rebuilds every text column that has garbage, not only this one.
    if (k.garbage > 4096 && k.garbage > k.arena.size() / 2)
        compactTexts();
}

void ColumnStore::copyCell(const ColumnStore& src, int sr, int dr, int c)
{
    if (src.isNull(sr, c)) {
        setNull(dr, c);
        return;
    }
    const Column& s = src.m_cols[c];
    Column& d = m_cols[c];
    switch (d.kind) {
    case StorageKind::Int:
        // The raw mantissa is copied, so both stores must hold the column with the same scale
        // setup.
        d.ints[dr] = s.ints[sr];
        if (d.type == FieldType::Decimal && d.scale < 0)
            d.scales[dr] = s.scales[sr];
        clearNull(dr, c);
        break;
    case StorageKind::Double: setReal(dr, c, s.reals[sr]); break;
    case StorageKind::Bool: setBool(dr, c, s.bools[sr]); break;
    case StorageKind::Text: {
        const std::string_view t = src.textAt(sr, c);
        if (this == &src) {
            // The arena may move while appending: copy the bytes first.
            const std::string tmp(t);
            setText(dr, c, tmp);
        } else {
            setText(dr, c, t);
        }
        break;
    }
    }
}

void ColumnStore::copyRow(const ColumnStore& src, int sr, int dr)
{
    for (int c = 0; c < columnCount(); ++c)
        copyCell(src, sr, dr, c);
}

// A null cell equals only another null cell.
bool ColumnStore::cellEquals(const ColumnStore& a, int ra, int ca, const ColumnStore& b, int rb, int cb)
{
    const bool na = a.isNull(ra, ca), nb = b.isNull(rb, cb);
    if (na || nb)
        return na == nb;
    const Column& k = a.m_cols[ca];
    switch (k.kind) {
    case StorageKind::Int:
        // Mantissas are comparable only at a shared fixed scale; otherwise the two values are
        // compared as Decimals.
        if (k.type == FieldType::Decimal && (k.scale < 0 || b.m_cols[cb].scale != k.scale))
            return a.decimalAt(ra, ca) == b.decimalAt(rb, cb); // 1.5 equals 1.50
        return a.intAt(ra, ca) == b.intAt(rb, cb);
    case StorageKind::Double: return a.realAt(ra, ca) == b.realAt(rb, cb);
    case StorageKind::Bool: return a.boolAt(ra, ca) == b.boolAt(rb, cb);
    case StorageKind::Text: return a.textAt(ra, ca) == b.textAt(rb, cb);
    }
    return false;
}

std::uint64_t ColumnStore::cellHash(const ColumnStore& s, int r, int c)
{
    if (s.isNull(r, c))
        return 0x5bd1e9955bd1e995ULL;
    const Column& k = s.m_cols[c];
    std::uint64_t x = 0;
    switch (k.kind) {
    case StorageKind::Int:
        if (k.type == FieldType::Decimal) {
            // Normalising first makes 1.5 and 1.50 hash alike, which keeps the hash consistent
            // with cellEquals.
            const Decimal d = s.decimalAt(r, c).normalized();
            x = std::uint64_t(d.mantissa()) * 0x9e3779b97f4a7c15ULL + std::uint64_t(d.scale());
        } else {
            x = std::uint64_t(s.intAt(r, c));
        }
        break;
    case StorageKind::Double: {
        double v = s.realAt(r, c);
        if (v == 0)
            v = 0; // -0.0 and 0.0 hash alike
        std::memcpy(&x, &v, sizeof x);
        break;
    }
    case StorageKind::Bool: x = s.boolAt(r, c); break;
    case StorageKind::Text: x = std::hash<std::string_view>()(s.textAt(r, c)); break;
    }
    // The final shift-multiply steps mix the high bits of x into the low bits.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
}

int ColumnStore::compareCells(const ColumnStore& a, int ra, const ColumnStore& b, int rb, int c)
{
    const bool na = a.isNull(ra, c), nb = b.isNull(rb, c);
    // Nulls sort before every value.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const Column& k = a.m_cols[c];
    switch (k.kind) {
    case StorageKind::Int: {
        // Both sides read column c, so with a fixed scale the two mantissas share that scale and
        // compare directly; per-cell scales need a Decimal compare.
        if (k.type == FieldType::Decimal && k.scale < 0)
            return compare(a.decimalAt(ra, c), b.decimalAt(rb, c));
        const std::int64_t x = a.intAt(ra, c), y = b.intAt(rb, c);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case StorageKind::Double: {
        const double x = a.realAt(ra, c), y = b.realAt(rb, c);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case StorageKind::Bool: return int(a.boolAt(ra, c)) - int(b.boolAt(rb, c));
    case StorageKind::Text: {
        // Texts compare by their UTF-8 bytes, without any locale.
        const int r = a.textAt(ra, c).compare(b.textAt(rb, c));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    }
    return 0;
}

std::size_t ColumnStore::memoryBytes() const
{
    // Estimates the store's size from vector capacities; allocator overhead is not counted.
    std::size_t n = sizeof(*this) + m_cols.capacity() * sizeof(Column);
    for (const Column& k : m_cols)
        n += k.ints.capacity() * 8 + k.scales.capacity() + k.reals.capacity() * 8 + k.bools.capacity()
             + k.offsets.capacity() * 4 + k.arena.capacity() + k.nulls.capacity() * 8;
    return n;
}

void ColumnStore::compactTexts()
{
    for (Column& k : m_cols) {
        if (k.kind != StorageKind::Text || k.garbage == 0)
            continue;
        // The old arena and offsets are swapped out, and the live texts are appended again in row
        // order into a fresh arena that again starts with the reserved byte.
        std::vector<char> old;
        old.swap(k.arena);
        std::vector<std::uint32_t> offs;
        offs.swap(k.offsets);
        // The min keeps the subtraction from underflowing and leaves room for at least the
        // reserved byte.
        k.arena.reserve(old.size() - std::min(old.size() - 1, k.garbage));
        k.arena.push_back(0);
        k.offsets.resize(offs.size());
        // Decode from the old arena through a temporary view of this column.
        for (std::size_t r = 0; r < offs.size(); ++r) {
            if (offs[r] == 0) {
                k.offsets[r] = 0;
                continue;
            }
            const unsigned char* p = reinterpret_cast<const unsigned char*>(old.data()) + offs[r];
            std::uint32_t len = 0;
            // Decodes the varint length that appendText wrote, least significant group first.
            for (int shift = 0;; shift += 7) {
                len |= std::uint32_t(*p & 0x7f) << shift;
                if (!(*p++ & 0x80))
                    break;
            }
            k.offsets[r] = appendText(k, reinterpret_cast<const char*>(p), len);
        }
        k.garbage = 0;
    }
}

// sources gives each column's result column, and -1 leaves that column null for every loaded row;
// names are used only in error messages. The new rows are appended after the existing m_rows.
void ColumnStore::appendResult(const Result& res, const std::vector<int>& sources, const QStringList& names)
{
    const int n = res.rowCount();
    const int first = m_rows;
    const int total = first + n;

    // Sizes first: every column grows to `total` rows, all null.
    for (Column& k : m_cols) {
        k.nulls.resize(nullWords(total), ~std::uint64_t(0));
        // resize fills only new words, so in a partly used last word the bits from `first` upward
        // are set by hand.
        if (first & 63)
            k.nulls[std::size_t(first) >> 6] |= ~std::uint64_t(0) << (first & 63);
        switch (k.kind) {
        case StorageKind::Int:
            k.ints.resize(std::size_t(total), 0);
            if (k.type == FieldType::Decimal && k.scale < 0)
                k.scales.resize(std::size_t(total), 0);
            break;
        case StorageKind::Double: k.reals.resize(std::size_t(total), 0); break;
        case StorageKind::Bool: k.bools.resize(std::size_t(total), 0); break;
        case StorageKind::Text: k.offsets.resize(std::size_t(total), 0); break;
        }
    }

    // What each loaded column needs per cell, decided once.
    enum class Load : std::uint8_t { Int, Decimal, Date, DateTime, Double, Bool, Text, Blob };
    struct Job {
        Column* k;
        int col;
        int src;
        Load load;
    };
    std::vector<Job> jobs;
    for (int c = 0; c < columnCount(); ++c) {
        const int src = sources[std::size_t(c)];
        if (src < 0)
            continue;
        Column& k = m_cols[std::size_t(c)];
        Load l = Load::Text;
        switch (k.type) {
        case FieldType::Decimal: l = Load::Decimal; break;
        case FieldType::Date: l = Load::Date; break;
        case FieldType::DateTime: l = Load::DateTime; break;
        case FieldType::Double: l = Load::Double; break;
        case FieldType::Bool: l = Load::Bool; break;
        case FieldType::Blob: l = Load::Blob; break;
        case FieldType::Int8:
        case FieldType::Int16:
        case FieldType::Int32:
        case FieldType::Int64: l = Load::Int; break;
        default: l = Load::Text; break;
        }
        jobs.push_back(Job{&k, c, src, l});
    }

    // Text arenas: reserve from a sample of the rows; they grow if the sample
    // was short and are trimmed at the end.
    const int sample = std::min(n, 2000);
    for (const Job& j : jobs) {
        if (j.load != Load::Text || n == 0)
            continue;
        std::size_t bytes = 0;
        for (int i = 0; i < sample; ++i) {
            const int len = res.rawLength(i, j.src);
            if (len > 0)
                bytes += std::size_t(len) + std::size_t(varintSize(std::size_t(len)));
        }
        j.k->arena.reserve(j.k->arena.size() + std::size_t(double(bytes) * n / sample * 1.02) + 16);
    }

    // Row by row: the server's cells of one row lie together in memory.
    for (int i = 0; i < n; ++i) {
        const int r = first + i;
        for (const Job& j : jobs) {
            Column& k = *j.k;
            const int len = res.rawLength(i, j.src);
            // Numbers and dates are never empty texts: an empty one is a null.
            if (len == 0 && (j.load != Load::Text || res.isNull(i, j.src)))
                continue;
            const char* s = res.raw(i, j.src);
            bool ok = true;
            switch (j.load) {
            case Load::Int: {
                // Whole numbers as the server prints them: [-]digits.
                const char* p = s;
                const char* e = s + len;
                const bool neg = *p == '-';
                p += neg;
                std::uint64_t v = 0;
                // The fast path takes at most 18 digits; a 19-digit value, or anything else it
                // rejects, is retried with parseInt64, which also catches a bare "-".
                ok = p < e && e - p <= 18;
                for (; ok && p < e; ++p) {
                    const unsigned d = unsigned(*p - '0');
                    ok = d <= 9;
                    v = v * 10 + d;
                }
                std::int64_t x = neg ? -std::int64_t(v) : std::int64_t(v);
                if (!ok)
                    ok = cell::parseInt64(s, len, x); // 19 digits
                k.ints[std::size_t(r)] = x;
                break;
            }
            case Load::Decimal: {
                std::int64_t v = 0;
                int sc = 0;
                ok = fastDecimal(s, len, k.scale, v, sc);
                if (!ok) {
                    try {
                        Decimal d = Decimal::fromUtf8(s, len);
                        if (k.scale >= 0)
                            d = d.roundedTo(k.scale);
                        v = d.mantissa();
                        sc = d.scale();
                        ok = true;
                    } catch (const std::exception&) {
                        ok = false;
                    }
                }
                k.ints[std::size_t(r)] = v;
                if (k.scale < 0)
                    k.scales[std::size_t(r)] = std::int8_t(sc);
                break;
            }
            // Dates and date-times are parsed straight into the column's int64 slot as Julian days
            // and milliseconds.
            case Load::Date: ok = cell::parseIsoDate(s, len, k.ints[std::size_t(r)]); break;
            case Load::DateTime: ok = cell::parseIsoDateTime(s, len, k.ints[std::size_t(r)]); break;
            case Load::Double: {
                auto rc = std::from_chars(s, s + len, k.reals[std::size_t(r)]);
                ok = rc.ec == std::errc() && rc.ptr == s + len;
                break;
            }
            // Only a first byte of 't' reads as true; any other non-empty value stores false.
            case Load::Bool: k.bools[std::size_t(r)] = s[0] == 't' ? 1 : 0; break;
            case Load::Text: k.offsets[std::size_t(r)] = appendText(k, s, std::size_t(len)); break;
            case Load::Blob: {
                // Blob cells arrive in the escaped text form and are decoded by unescapeBytea
                // before their bytes are stored.
                const QByteArray b = unescapeBytea(s);
                k.offsets[std::size_t(r)] = appendText(k, b.constData(), std::size_t(b.size()));
                break;
            }
            }
            if (!ok)
                badValue(names.value(j.col), k.type, s, len);
            // The null bit is cleared only after a successful parse; a failure has already thrown.
            k.nulls[std::size_t(r) >> 6] &= ~(std::uint64_t(1) << (r & 63));
        }
    }
    // An arena is shrunk when its spare capacity exceeds 5% of its size plus 64 bytes, which is
    // what the sampled reserve can leave behind.
    for (const Job& j : jobs)
        if (j.load == Load::Text && j.k->arena.capacity() > j.k->arena.size() + j.k->arena.size() / 20 + 64)
            j.k->arena.shrink_to_fit();
    m_rows = total;
}

} // namespace db
