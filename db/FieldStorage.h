#pragma once
#include "db/Decimal.h"
#include "db/Result.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <string_view>
#include <vector>

namespace db {

// How cells are kept in memory. Every column is one typed vector plus a null
// bitmap, never one QVariant per cell:
//   Int    -- whole numbers of every width; dates as Julian day numbers;
//             date-times as "wall clock" milliseconds (Julian day * 86400000 +
//             milliseconds of the day, no time zone); decimals as the mantissa
//             at the column's scale (or with a per-cell scale when the column's
//             scale is unconstrained)
//   Double -- double
//   Bool   -- one byte
//   Text   -- UTF-8 bytes in one arena per column; a cell is a 32-bit offset to
//             a length-prefixed string (texts, blobs and unknown types)
enum class StorageKind : quint8 { Int, Double, Bool, Text };
StorageKind storageKindOf(FieldType t);

namespace cell {
constexpr std::int64_t kMsPerDay = 86400000;
inline std::int64_t fromDate(QDate d) { return d.toJulianDay(); }
inline QDate toDate(std::int64_t days) { return QDate::fromJulianDay(days); }
std::int64_t fromDateTime(const QDateTime& dt); // local wall clock
QDateTime toDateTime(std::int64_t ms);
// Fast parsers for the server's text forms. Return false when the text is not
// in the expected form.
bool parseInt64(const char* s, int len, std::int64_t& out);
bool parseIsoDate(const char* s, int len, std::int64_t& days);      // 2026-12-16
bool parseIsoDateTime(const char* s, int len, std::int64_t& ms);    // 2026-12-16 08:55:17[.123][+03]
// Dates as the module writes them: dd/mm/yyyy, optionally followed by
// hh:mm or hh:mm:ss; ISO text is accepted as well.
bool parseUserDate(QStringView s, std::int64_t& days);
bool parseUserDateTime(QStringView s, std::int64_t& ms);
std::int64_t daysFromCivil(int y, int m, int d); // Julian day number
}

struct ColumnSpec {
    FieldType type = FieldType::Text;
    int scale = 0; // decimals: places kept, -1 = each cell keeps its own
};

// A table of typed columns. Rows are addressed by index and only appended;
// the client dataset keeps its row bookkeeping on top of it.
class ColumnStore {
public:
    struct Column {
        FieldType type = FieldType::Text;
        StorageKind kind = StorageKind::Text;
        int scale = 0;
        std::vector<std::int64_t> ints;
        std::vector<std::int8_t> scales; // per-cell scale (unconstrained decimals)
        std::vector<double> reals;
        std::vector<std::uint8_t> bools;
        std::vector<std::uint32_t> offsets;
        std::vector<char> arena;
        std::size_t garbage = 0;
        std::vector<std::uint64_t> nulls; // bit set = null
    };

    void reset(const std::vector<ColumnSpec>& specs);
    void clearRows();
    void reserve(int rows);
    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_cols.size()); }
    const Column& column(int c) const { return m_cols[c]; }
    Column& column(int c) { return m_cols[c]; }

    int appendRow(); // every cell null

    bool isNull(int r, int c) const { return (m_cols[c].nulls[std::size_t(r) >> 6] >> (r & 63)) & 1; }
    void setNull(int r, int c);

    std::int64_t intAt(int r, int c) const { return m_cols[c].ints[r]; }
    double realAt(int r, int c) const { return m_cols[c].reals[r]; }
    bool boolAt(int r, int c) const { return m_cols[c].bools[r] != 0; }
    int scaleAt(int r, int c) const { const Column& k = m_cols[c]; return k.scale >= 0 ? k.scale : k.scales[r]; }
    Decimal decimalAt(int r, int c) const { return Decimal(m_cols[c].ints[r], scaleAt(r, c)); }
    std::string_view textAt(int r, int c) const
    {
        const Column& k = m_cols[c];
        const unsigned char* p = reinterpret_cast<const unsigned char*>(k.arena.data()) + k.offsets[r];
        std::uint32_t len = *p & 0x7f;
        if (*p++ & 0x80) {
            for (int shift = 7;; shift += 7) {
                len |= std::uint32_t(*p & 0x7f) << shift;
                if (!(*p++ & 0x80))
                    break;
            }
        }
        return {reinterpret_cast<const char*>(p), len};
    }

    void setInt(int r, int c, std::int64_t v) { m_cols[c].ints[r] = v; clearNull(r, c); }
    void setReal(int r, int c, double v) { m_cols[c].reals[r] = v; clearNull(r, c); }
    void setBool(int r, int c, bool v) { m_cols[c].bools[r] = v ? 1 : 0; clearNull(r, c); }
    // Stores `v` at the column's scale (rounded half away from zero when it has
    // more places; std::overflow_error when it does not fit).
    void setDecimal(int r, int c, const Decimal& v);
    void setText(int r, int c, std::string_view v);

    // Copies one row between stores of the same layout.
    void copyRow(const ColumnStore& src, int srcRow, int dstRow);
    void copyCell(const ColumnStore& src, int srcRow, int dstRow, int c);
    static bool cellEquals(const ColumnStore& a, int ra, const ColumnStore& b, int rb, int c) { return cellEquals(a, ra, c, b, rb, c); }
    // Columns of the same type in two stores (values compare, so 1.5 == 1.50).
    static bool cellEquals(const ColumnStore& a, int ra, int ca, const ColumnStore& b, int rb, int cb);
    // Hash agreeing with cellEquals.
    static std::uint64_t cellHash(const ColumnStore& s, int r, int c);
    // Total order used by sorting: nulls first, then by value.
    static int compareCells(const ColumnStore& a, int ra, const ColumnStore& b, int rb, int c);

    std::size_t memoryBytes() const;
    void compactTexts(); // drops text bytes of overwritten cells

    // Appends the rows of a server result: `sources[c]` is the result column
    // feeding column c (-1 leaves the column null). Throws DbError on a value
    // the column's type cannot hold.
    void appendResult(const Result& res, const std::vector<int>& sources, const QStringList& names);

    void clearNull(int r, int c) { m_cols[c].nulls[std::size_t(r) >> 6] &= ~(std::uint64_t(1) << (r & 63)); }

private:
    std::uint32_t appendText(Column& k, const char* p, std::size_t len);
    std::vector<Column> m_cols;
    int m_rows = 0;
};

} // namespace db
