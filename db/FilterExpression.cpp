/*
 * Compiles a typed filter text into a tree of nodes and evaluates it per row with three-valued
 * logic (false, true, unknown). tokenize splits the whole text into tokens carrying 1-based
 * positions; Parser descends from OR to AND to NOT to a single comparison, resolves field names
 * through FilterFieldResolver, and for each comparison picks a node and a value domain (Int, Dec,
 * Dbl or Text) from the field types. Constants are converted once to the form the cells use (dates
 * to Julian days, fixed-scale decimals to mantissas), so most rows are tested with plain 64-bit
 * comparisons through FilterRowReader. Every syntax or type error throws FilterError with a
 * position, and matches accepts a row only when the root yields true.
 */
#include "db/FilterExpression.h"
#include "db/FieldStorage.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace db {

// The message carries the position only when it is positive; tokens always give 1-based positions,
// so a position of zero or less drops the "(posição …)" part.
FilterError::FilterError(const QString& detail, int position)
    : DbError(position > 0 ? QStringLiteral("Expressão de filtro inválida: %1 (posição %2).").arg(detail).arg(position)
                           : QStringLiteral("Expressão de filtro inválida: %1.").arg(detail)),
      m_detail(detail), m_position(position)
{
}

// Three-valued logic: false, true, unknown (a comparison with a null).
enum : std::uint8_t { kFalse = 0, kTrue = 1, kUnknown = 2 };

// Every node answers kFalse, kTrue or kUnknown for one row. Nodes are held through shared pointers
// to const, so a built tree is never changed while it is evaluated.
struct FilterExpression::Node {
    virtual ~Node() = default;
    virtual std::uint8_t eval(const FilterRowReader& rd, int row) const = 0;
};

namespace {

using Node = FilterExpression::Node;
using NodePtr = std::shared_ptr<const Node>;

// ---------------------------------------------------------------- tokens

enum class Tok { End, Ident, String, Number, LParen, RParen, Comma, Op, And, Or, Not, Like, In, Is, Null, True, False };

// The tokenizer always ends its list with an End token whose position is one past the text's last
// character (text length + 1).
struct Token {
    Tok kind = Tok::End;
    QString text; // identifier (unquoted), string value, number text, operator
    int pos = 0;  // 1-based
};

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

// Used when a constant stands on the left and a field on the right, so the field can be moved to
// the left: "5 < A" becomes "A > 5". Eq and Ne are symmetric and pass through unchanged.
Op flip(Op op)
{
    switch (op) {
    case Op::Lt: return Op::Gt;
    case Op::Le: return Op::Ge;
    case Op::Gt: return Op::Lt;
    case Op::Ge: return Op::Le;
    default: return op;
    }
}

// Turns a three-way result into kFalse or kTrue; it never yields kUnknown, which callers decide
// before comparing. The trailing return only covers an out-of-range Op value.
inline std::uint8_t apply(Op op, int cmp)
{
    switch (op) {
    case Op::Eq: return cmp == 0;
    case Op::Ne: return cmp != 0;
    case Op::Lt: return cmp < 0;
    case Op::Le: return cmp <= 0;
    case Op::Gt: return cmp > 0;
    case Op::Ge: return cmp >= 0;
    }
    return kFalse;
}

// Needs only operator<; values that are neither less nor greater count as equal (0).
template<typename T>
inline int cmp3(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Every syntax and type error goes through here; being [[noreturn]] lets the helpers that end in
// fail(...) omit a return.
[[noreturn]] void fail(const QString& detail, int pos) { throw FilterError(detail, pos); }

// An identifier starts with a letter or underscore; "$" and "#" are allowed only after the first
// character.
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// Tokenizes the whole text up front, so a lexical error anywhere is reported before any parse
// error. Spaces are skipped between tokens and never produce tokens of their own.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && s[i].isSpace())
            ++i;
        Token t;
        // 1-based position of the token's first character, used in every error message.
        t.pos = int(i) + 1;
        if (i >= n) {
            out.push_back(t);
            return out;
        }
        const QChar c = s[i];
        // Single-quoted text; a doubled quote stands for one quote, so 'it''s' yields it's. A
        // missing closing quote is reported at the opening quote's position.
        if (c == u'\'') {
            QString v;
            ++i;
            while (true) {
                if (i >= n)
                    fail(QStringLiteral("texto sem aspas de fechamento"), t.pos);
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        v += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            t.kind = Tok::String;
            t.text = v;
        } else if (c == u'"' || c == u'[') {
            const QChar close = c == u'"' ? u'"' : u']';
            const qsizetype end = s.indexOf(close, i + 1);
            if (end < 0)
                fail(QStringLiteral("nome de campo sem %1 de fechamento").arg(close), t.pos);
            t.kind = Tok::Ident;
            t.text = s.mid(i + 1, end - i - 1).trimmed();
            if (t.text.isEmpty())
                fail(QStringLiteral("nome de campo vazio"), t.pos);
            i = end + 1;
        } else if (c.isDigit() || ((c == u'.' || c == u'-' || c == u'+') && i + 1 < n
                                   && (s[i + 1].isDigit() || (s[i + 1] == u'.' && c != u'.' && i + 2 < n && s[i + 2].isDigit())))) {
            const qsizetype start = i;
            if (c == u'-' || c == u'+')
                ++i;
            bool point = false;
            // At most one decimal point is taken. In "1.2.3" the loop stops at the second point,
            // and the check below rejects it, quoting "1.2." (the offending character included).
            while (i < n && (s[i].isDigit() || (s[i] == u'.' && !point))) {
                point = point || s[i] == u'.';
                ++i;
            }
            // A number glued to letters, digits of an identifier or a further point ("12abc",
            // "1.2.3") is rejected instead of being split into two tokens.
            if (i < n && (isIdentChar(s[i]) || s[i] == u'.'))
                fail(QStringLiteral("número inválido '%1'").arg(s.mid(start, i - start + 1)), t.pos);
            t.kind = Tok::Number;
            t.text = s.mid(start, i - start);
        } else if (isIdentStart(c)) {
            const qsizetype start = i;
            while (i < n && isIdentChar(s[i]))
                ++i;
            t.text = s.mid(start, i - start);
            // Keywords are recognised case-insensitively ("and", "And" → And); a field whose name
            // is a keyword must be written quoted, since only unquoted words are checked.
            const QString up = t.text.toUpper();
            t.kind = up == u"AND"     ? Tok::And
                     : up == u"OR"    ? Tok::Or
                     : up == u"NOT"   ? Tok::Not
                     : up == u"LIKE"  ? Tok::Like
                     : up == u"IN"    ? Tok::In
                     : up == u"IS"    ? Tok::Is
                     : up == u"NULL"  ? Tok::Null
                     : up == u"TRUE"  ? Tok::True
                     : up == u"FALSE" ? Tok::False
                                      : Tok::Ident;
        } else if (c == u'(') {
            t.kind = Tok::LParen;
            ++i;
        } else if (c == u')') {
            t.kind = Tok::RParen;
            ++i;
        } else if (c == u',') {
            t.kind = Tok::Comma;
            ++i;
        } else if (c == u'=' ) {
            t.kind = Tok::Op;
            t.text = QStringLiteral("=");
            ++i;
        } else if (c == u'<' || c == u'>' || c == u'!') {
            t.kind = Tok::Op;
            if (i + 1 < n && (s[i + 1] == u'=' || (c == u'<' && s[i + 1] == u'>'))) {
                t.text = s.mid(i, 2);
                i += 2;
            } else if (c == u'!') {
                fail(QStringLiteral("caractere inesperado '!'"), t.pos);
            } else {
                t.text = QString(c);
                ++i;
            }
        } else {
            fail(QStringLiteral("caractere inesperado '%1'").arg(c), t.pos);
        }
        out.push_back(t);
    }
}

// ---------------------------------------------------------------- operands

enum class Cls { Text, Int, Dec, Dbl, Bool, Date, DateTime };

// Groups storage types into comparison classes; all integer widths behave alike, and every type
// not listed (texts, blobs, unknown) is treated as text.
Cls classOf(FieldType t)
{
    switch (t) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: return Cls::Int;
    case FieldType::Decimal: return Cls::Dec;
    case FieldType::Double: return Cls::Dbl;
    case FieldType::Bool: return Cls::Bool;
    case FieldType::Date: return Cls::Date;
    case FieldType::DateTime: return Cls::DateTime;
    default: return Cls::Text;
    }
}

// One side of a comparison as parsed; a number keeps both its written text (for messages) and its
// Decimal value, and a field keeps its name as written plus the resolved column, type and scale.
struct Operand {
    enum Kind { Field, String, Number, Boolean, Null } kind = Null;
    int pos = 0;
    QString name;       // field name as written
    FilterField field;
    QString text;       // string constant, or number text
    Decimal number;
    bool boolean = false;
};

// How one side of a comparison is read, in the comparison's domain.
struct Getter {
    // isField selects between reading the cell of column col and returning the constant; for a
    // constant only the member matching the node's domain (i, d, r or s) is filled, and constNull
    // makes it read as null.
    bool isField = false;
    int col = -1;
    FieldType type = FieldType::Unknown;
    int scale = 0;
    // Applied to Int-domain cell values: when a Date field meets date-times, its Julian day is
    // multiplied by kMsPerDay so both sides are wall-clock milliseconds (day 2460000 becomes
    // 2460000 × 86400000, that day's midnight).
    std::int64_t mult = 1; // Int domain: a date compared with date-times
    bool constNull = false;
    std::int64_t i = 0;
    Decimal d;
    double r = 0;
    std::string s;
};

// Builds the field side of a node from the resolved field; mult defaults to 1 and is only set for
// dates compared with date-times.
Getter fieldGetter(const Operand& o, std::int64_t mult = 1)
{
    Getter g;
    g.isField = true;
    g.col = o.field.column;
    g.type = o.field.type;
    g.scale = o.field.scale;
    g.mult = mult;
    return g;
}

// Returns false for a null cell (or a null constant), which nodes report as kUnknown. Bool cells
// are read through boolValue as 0 or 1, so Bool fields can share the Int domain; mult scales only
// integer cells.
inline bool readInt(const Getter& g, const FilterRowReader& rd, int row, std::int64_t& out)
{
    if (!g.isField) {
        out = g.i;
        return !g.constNull;
    }
    if (rd.isNull(row, g.col))
        return false;
    out = g.type == FieldType::Bool ? std::int64_t(rd.boolValue(row, g.col)) : rd.intValue(row, g.col) * g.mult;
    return true;
}

// Converts Int, Dec, Bool and Text cells to a Decimal. Decimal columns with scale -1 take each
// cell's own scale from the reader. Date and date-time cells are not numbers here and read as
// unknown.
inline bool readDec(const Getter& g, const FilterRowReader& rd, int row, Decimal& out)
{
    if (!g.isField) {
        out = g.d;
        return !g.constNull;
    }
    if (rd.isNull(row, g.col))
        return false;
    switch (classOf(g.type)) {
    case Cls::Int: out = Decimal(rd.intValue(row, g.col), 0); return true;
    case Cls::Dec:
        out = Decimal(rd.intValue(row, g.col), g.scale >= 0 ? g.scale : rd.decimalScale(row, g.col));
        return true;
    case Cls::Bool: out = Decimal(rd.boolValue(row, g.col) ? 1 : 0, 0); return true;
    case Cls::Text: {
        const std::string_view t = rd.textValue(row, g.col);
        try {
            out = Decimal::fromUtf8(t.data(), int(t.size()));
            return true;
        } catch (const std::exception&) {
            // Treated like a null: the comparison becomes kUnknown, so neither the condition nor
            // its NOT matches that row.
            return false; // a text that is not a number matches nothing
        }
    }
    default: return false;
    }
}

// Reads a cell as double. For text cells, surrounding spaces and one leading '+' are stripped,
// because from_chars does not accept a '+', and the whole remaining text must parse: " +2.5 "
// gives 2.5, while "2.5x" or an empty text reads as unknown.
inline bool readDbl(const Getter& g, const FilterRowReader& rd, int row, double& out)
{
    if (!g.isField) {
        out = g.r;
        return !g.constNull;
    }
    if (rd.isNull(row, g.col))
        return false;
    switch (classOf(g.type)) {
    case Cls::Int: out = double(rd.intValue(row, g.col)); return true;
    case Cls::Dec:
        out = Decimal(rd.intValue(row, g.col), g.scale >= 0 ? g.scale : rd.decimalScale(row, g.col)).toDouble();
        return true;
    case Cls::Dbl: out = rd.realValue(row, g.col); return true;
    case Cls::Text: {
        std::string_view t = rd.textValue(row, g.col);
        while (!t.empty() && t.front() == ' ')
            t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        if (!t.empty() && t.front() == '+')
            t.remove_prefix(1);
        auto res = std::from_chars(t.data(), t.data() + t.size(), out);
        return res.ec == std::errc() && res.ptr == t.data() + t.size() && !t.empty();
    }
    default: return false;
    }
}

// Writes exactly two digits; callers pass day, month, hour, minute or second values, all below
// 100.
void appendTwo(std::string& b, int v)
{
    b += char('0' + v / 10);
    b += char('0' + v % 10);
}

// Text form of a non-text cell (LIKE on numbers and dates).
void formatCell(const Getter& g, const FilterRowReader& rd, int row, std::string& buf)
{
    // Gives non-text cells the text that LIKE and text comparisons see: integers in decimal,
    // decimals through Decimal::toString, doubles in shortest form from to_chars, "True"/"False",
    // dates as dd/mm/yyyy and date-times with " hh:mm:ss" added (milliseconds dropped). tmp holds
    // any int64 or shortest double text.
    buf.clear();
    char tmp[40];
    switch (classOf(g.type)) {
    case Cls::Int: {
        auto r = std::to_chars(tmp, tmp + sizeof tmp, rd.intValue(row, g.col));
        buf.assign(tmp, r.ptr);
        break;
    }
    case Cls::Dec:
        buf = Decimal(rd.intValue(row, g.col), g.scale >= 0 ? g.scale : rd.decimalScale(row, g.col)).toString().toStdString();
        break;
    case Cls::Dbl: {
        auto r = std::to_chars(tmp, tmp + sizeof tmp, rd.realValue(row, g.col));
        buf.assign(tmp, r.ptr);
        break;
    }
    case Cls::Bool: buf = rd.boolValue(row, g.col) ? "True" : "False"; break;
    case Cls::Date:
    case Cls::DateTime: {
        std::int64_t v = rd.intValue(row, g.col);
        std::int64_t ms = 0;
        // A date-time cell is split into its Julian day and milliseconds of the day through
        // cell::toDateTime. Example: 30615123 ms of the day gives secs 30615, hence 08, 510 % 60 =
        // 30 and 15, written "08:30:15".
        if (g.type == FieldType::DateTime) {
            const QDateTime dt = cell::toDateTime(v);
            v = dt.date().toJulianDay();
            ms = dt.time().msecsSinceStartOfDay();
        }
        const QDate d = QDate::fromJulianDay(v);
        appendTwo(buf, d.day());
        buf += '/';
        appendTwo(buf, d.month());
        buf += '/';
        // The year is written as plain digits, without zero padding.
        buf += std::to_string(d.year());
        if (g.type == FieldType::DateTime) {
            const int secs = int(ms / 1000);
            buf += ' ';
            appendTwo(buf, secs / 3600);
            buf += ':';
            appendTwo(buf, secs / 60 % 60);
            buf += ':';
            appendTwo(buf, secs % 60);
        }
        break;
    }
    case Cls::Text: break;
    }
}

// Text cells come back as views into the reader's storage; other types are formatted into the
// caller's buf, so the view stays valid only until that buffer is written again.
inline bool readText(const Getter& g, const FilterRowReader& rd, int row, std::string& buf, std::string_view& out)
{
    if (!g.isField) {
        out = g.s;
        return !g.constNull;
    }
    if (rd.isNull(row, g.col))
        return false;
    if (classOf(g.type) == Cls::Text) {
        out = rd.textValue(row, g.col);
    } else {
        formatCell(g, rd, row, buf);
        out = buf;
    }
    return true;
}

// ---------------------------------------------------------------- nodes

struct ConstNode final : Node {
    // A node whose answer is fixed when parsing: comparisons between two constants, IS NULL on a
    // constant, and any comparison with NULL.
    std::uint8_t v;
    explicit ConstNode(std::uint8_t x) : v(x) {}
    std::uint8_t eval(const FilterRowReader&, int) const override { return v; }
};

// AND and OR keep their operands in one flat list, so a long chain
// ("A = 1 OR A = 2 OR ...") is walked in a loop, never by recursion.
struct AndNode final : Node {
    // Returns kFalse at the first false operand; an unknown operand is remembered, so unknown AND
    // true is unknown while unknown AND false is false.
    std::vector<NodePtr> items;
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        std::uint8_t out = kTrue;
        for (const NodePtr& n : items) {
            const std::uint8_t x = n->eval(rd, row);
            if (x == kFalse)
                return kFalse;
            if (x == kUnknown)
                out = kUnknown;
        }
        return out;
    }
};

struct OrNode final : Node {
    std::vector<NodePtr> items;
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        // Mirror of AND: the first true operand decides; unknown OR false stays unknown, unknown
        // OR true is true.
        std::uint8_t out = kFalse;
        for (const NodePtr& n : items) {
            const std::uint8_t x = n->eval(rd, row);
            if (x == kTrue)
                return kTrue;
            if (x == kUnknown)
                out = kUnknown;
        }
        return out;
    }
};

struct NotNode final : Node {
    NodePtr a;
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        const std::uint8_t x = a->eval(rd, row);
        // XOR with 1 swaps kFalse and kTrue; unknown stays unknown, as in SQL.
        return x == kUnknown ? kUnknown : std::uint8_t(x ^ 1);
    }
};

struct IsNullNode final : Node {
    int col;
    bool negate;
    IsNullNode(int c, bool n) : col(c), negate(n) {}
    // Never unknown: the null test itself is always decided, and negate turns IS NULL into IS NOT
    // NULL.
    std::uint8_t eval(const FilterRowReader& rd, int row) const override { return rd.isNull(row, col) != negate; }
};

// The value type both sides of a comparison are read in; it is chosen when parsing so evaluation
// does no per-row type dispatch.
enum class Domain { Int, Dec, Dbl, Text };

template<Domain D>
struct CmpNode final : Node {
    Getter a, b;
    Op op;
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        // In every domain a null or unreadable side on either hand makes the result kUnknown
        // before any comparison is made.
        if constexpr (D == Domain::Int) {
            std::int64_t x, y;
            if (!readInt(a, rd, row, x) || !readInt(b, rd, row, y))
                return kUnknown;
            return apply(op, cmp3(x, y));
        } else if constexpr (D == Domain::Dec) {
            Decimal x, y;
            if (!readDec(a, rd, row, x) || !readDec(b, rd, row, y))
                return kUnknown;
            return apply(op, compare(x, y));
        } else if constexpr (D == Domain::Dbl) {
            double x, y;
            if (!readDbl(a, rd, row, x) || !readDbl(b, rd, row, y))
                return kUnknown;
            return apply(op, cmp3(x, y));
        } else {
            // One buffer per side, because formatting the right side into the left side's buffer
            // would overwrite the text the left view points at. thread_local lets several threads
            // evaluate the same tree without sharing buffers and avoids an allocation per row.
            thread_local std::string ba, bb;
            std::string_view x, y;
            if (!readText(a, rd, row, ba, x) || !readText(b, rd, row, bb, y))
                return kUnknown;
            // Byte-wise comparison of the UTF-8 texts, so it is case-sensitive and folds no
            // accents.
            const int c = x.compare(y);
            return apply(op, c < 0 ? -1 : (c > 0 ? 1 : 0));
        }
    }
};

// Fast form of the most common filter: an integer-stored field against a constant.
struct IntFieldConstNode final : Node {
    // The constant is already in the cell's stored form (integer, mantissa at the column scale,
    // Julian day or milliseconds); mult is kMsPerDay only when a Date field is compared with a
    // date-time constant. Bool fields never use this node, since it reads cells through intValue.
    int col;
    std::int64_t mult, value;
    Op op;
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        if (rd.isNull(row, col))
            return kUnknown;
        return apply(op, cmp3(rd.intValue(row, col) * mult, value));
    }
};

// A text field against a quoted constant, held as UTF-8 so each row is a single byte-wise compare.
struct TextFieldConstNode final : Node {
    int col;
    std::string value;
    Op op;
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        if (rd.isNull(row, col))
            return kUnknown;
        const int c = rd.textValue(row, col).compare(value);
        return apply(op, c < 0 ? -1 : (c > 0 ? 1 : 0));
    }
};

// LIKE with % and _ over UTF-8 text; _ takes one whole character.
class LikePattern {
public:
    // Classifies the pattern once so the common shapes avoid the general matcher: "" is Exact
    // empty, "%%" is Any, "abc%" is Starts, "%abc" is Ends, "%abc%" is Contains. There is no
    // escape character, so % and _ are always wildcards.
    explicit LikePattern(const std::string& p) : m_p(p)
    {
        if (p.empty()) {
            m_kind = Exact;
            return;
        }
        if (p.find_first_not_of('%') == std::string::npos) {
            m_kind = Any;
            return;
        }
        const bool lead = p.front() == '%';
        const bool trail = p.size() > 1 && p.back() == '%';
        std::string_view core(p);
        if (lead)
            core.remove_prefix(1);
        if (trail)
            core.remove_suffix(1);
        // After one leading and one trailing % are stripped, any wildcard left ("a_c", "%%abc",
        // "a%c") keeps the General kind.
        if (core.find_first_of("%_") != std::string_view::npos)
            return; // General
        m_lit = std::string(core);
        m_kind = lead && trail ? Contains : lead ? Ends : trail ? Starts : Exact;
    }
    bool match(std::string_view s) const
    {
        switch (m_kind) {
        case Any: return true;
        case Exact: return s == m_lit;
        case Starts: return s.substr(0, m_lit.size()) == m_lit;
        case Ends: return s.size() >= m_lit.size() && s.substr(s.size() - m_lit.size()) == m_lit;
        case Contains: return s.find(m_lit) != std::string_view::npos;
        case General: break;
        }
        return general(s);
    }

private:
    // Length of a UTF-8 sequence from its lead byte; continuation or invalid bytes count as one,
    // so the matcher always moves forward.
    static std::size_t charLen(unsigned char c)
    {
        return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    }
    // % first matches nothing and records where to resume; on a mismatch the text position after
    // the last % moves by one whole character. Example "a%c" against "abxc": 'a' matches, %
    // records text index 1, then 'c' fails on 'b' and on 'x', resumes at index 3 and matches 'c',
    // leaving pattern and text both consumed: true.
    bool general(std::string_view s) const
    {
        // Greedy matcher with one back-track point per '%'.
        std::size_t pi = 0, si = 0, starP = std::string::npos, starS = 0;
        const std::string& p = m_p;
        while (si < s.size()) {
            if (pi < p.size() && p[pi] == '%') {
                starP = ++pi;
                starS = si;
            } else if (pi < p.size() && p[pi] == '_') {
                ++pi;
                // _ takes one whole UTF-8 character, clamped so a truncated sequence at the end
                // does not step past the text.
                si += std::min(charLen(static_cast<unsigned char>(s[si])), s.size() - si);
            } else if (pi < p.size() && p[pi] == s[si]) {
                ++pi;
                ++si;
            } else if (starP != std::string::npos) {
                pi = starP;
                starS += charLen(static_cast<unsigned char>(s[starS]));
                si = starS;
            } else {
                return false;
            }
        }
        // Trailing % signs match the empty rest of the text.
        while (pi < p.size() && p[pi] == '%')
            ++pi;
        return pi == p.size();
    }
    enum Kind { General, Any, Exact, Starts, Ends, Contains } m_kind = General;
    std::string m_p, m_lit;
};

// Non-text fields are matched against their formatted text, so a date field can be filtered with
// LIKE '%/12/%'. A null cell gives unknown for both LIKE and NOT LIKE.
struct LikeNode final : Node {
    Getter a;
    LikePattern pat;
    bool negate;
    LikeNode(Getter g, const std::string& p, bool n) : a(std::move(g)), pat(p), negate(n) {}
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        thread_local std::string buf;
        std::string_view x;
        if (!readText(a, rd, row, buf, x))
            return kUnknown;
        return pat.match(x) != negate;
    }
};

// IN: short lists are scanned, long ones hashed.
constexpr std::size_t kHashFrom = 12;

// finish must run after the list is filled: it sorts and removes duplicates, and builds the hash
// set once 12 or more distinct values remain. As in SQL, a value not found in a list containing
// NULL gives unknown, so A NOT IN (1, NULL) is never true.
struct InIntNode final : Node {
    Getter a;
    std::vector<std::int64_t> list;
    std::unordered_set<std::int64_t> set;
    bool hasNull = false, negate = false;
    void finish()
    {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        if (list.size() >= kHashFrom)
            set.insert(list.begin(), list.end());
    }
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        std::int64_t x;
        if (!readInt(a, rd, row, x))
            return kUnknown;
        const bool found = set.empty() ? std::find(list.begin(), list.end(), x) != list.end() : set.count(x) != 0;
        if (found)
            return negate ? kFalse : kTrue;
        return hasNull ? kUnknown : (negate ? kTrue : kFalse);
    }
};

// No duplicate removal here; the hash set holds views into the list's strings, so the list must
// not change after finish.
struct InTextNode final : Node {
    Getter a;
    std::vector<std::string> list;
    std::unordered_set<std::string_view> set;
    bool hasNull = false, negate = false;
    void finish()
    {
        if (list.size() >= kHashFrom)
            for (const std::string& s : list)
                set.insert(s);
    }
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        thread_local std::string buf;
        std::string_view x;
        if (!readText(a, rd, row, buf, x))
            return kUnknown;
        const bool found = set.empty() ? std::find(list.begin(), list.end(), x) != list.end() : set.count(x) != 0;
        if (found)
            return negate ? kFalse : kTrue;
        return hasNull ? kUnknown : (negate ? kTrue : kFalse);
    }
};

// Lets Decimal be a key of unordered_set through its qHash overload.
struct DecHash {
    std::size_t operator()(const Decimal& d) const { return qHash(d); }
};

// Always hashed, whatever the list's size; used for decimals with a per-cell scale and for numbers
// against text fields.
struct InDecNode final : Node {
    Getter a;
    std::unordered_set<Decimal, DecHash> set;
    bool hasNull = false, negate = false;
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        Decimal x;
        if (!readDec(a, rd, row, x))
            return kUnknown;
        if (set.count(x))
            return negate ? kFalse : kTrue;
        return hasNull ? kUnknown : (negate ? kTrue : kFalse);
    }
};

// Matches by exact double equality after each constant is converted once, so 0.1 in the list
// becomes the nearest double and only a cell holding that same double matches.
struct InDblNode final : Node {
    Getter a;
    std::unordered_set<double> set;
    bool hasNull = false, negate = false;
    std::uint8_t eval(const FilterRowReader& rd, int row) const override
    {
        double x;
        if (!readDbl(a, rd, row, x))
            return kUnknown;
        if (set.count(x))
            return negate ? kFalse : kTrue;
        return hasNull ? kUnknown : (negate ? kTrue : kFalse);
    }
};

// ---------------------------------------------------------------- parser

class Parser {
public:
    // The resolver is kept by reference, so it must outlive the parser; compile uses both only
    // within one call.
    Parser(const QString& text, const FilterFieldResolver& fields) : m_toks(tokenize(text)), m_fields(fields) {}

    // After a full expression only End may remain; a stray ')' gets its own message, any other
    // leftover token is quoted in the error.
    NodePtr parse()
    {
        NodePtr n = parseOr();
        if (peek().kind == Tok::RParen)
            fail(QStringLiteral("parêntese ')' sem abertura"), peek().pos);
        if (peek().kind != Tok::End)
            fail(QStringLiteral("texto inesperado '%1'").arg(describe(peek())), peek().pos);
        return n;
    }

private:
    const Token& peek() const { return m_toks[m_at]; }
    // Never steps past the End token, so peek() stays valid after the text is exhausted; tokenize
    // always appends End, so the list is never empty.
    const Token& take() { return m_toks[m_at < m_toks.size() - 1 ? m_at++ : m_at]; }
    bool accept(Tok k)
    {
        if (peek().kind != k)
            return false;
        take();
        return true;
    }

    // Token text for error messages; strings are shown with their quotes, End as "end of text".
    static QString describe(const Token& t)
    {
        switch (t.kind) {
        case Tok::End: return QStringLiteral("fim do texto");
        case Tok::String: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
        case Tok::LParen: return QStringLiteral("(");
        case Tok::RParen: return QStringLiteral(")");
        case Tok::Comma: return QStringLiteral(",");
        default: return t.text;
        }
    }

    // OR binds loosest, then AND, then NOT: "A=1 OR B=2 AND C=3" becomes OR[A=1, AND[B=2, C=3]]. A
    // single operand is returned without a wrapping node.
    NodePtr parseOr()
    {
        NodePtr first = parseAnd();
        if (peek().kind != Tok::Or)
            return first;
        auto n = std::make_shared<OrNode>();
        n->items.push_back(std::move(first));
        while (accept(Tok::Or))
            n->items.push_back(parseAnd());
        return n;
    }

    NodePtr parseAnd()
    {
        NodePtr first = parseNot();
        if (peek().kind != Tok::And)
            return first;
        auto n = std::make_shared<AndNode>();
        n->items.push_back(std::move(first));
        while (accept(Tok::And))
            n->items.push_back(parseNot());
        return n;
    }

    // One more level of parentheses or NOT; typed text can nest without end,
    // and each level is a few frames of this parser's stack (and of the
    // tree's evaluation), so the depth is bounded.
    class Nested {
    public:
        // Scope guard for one nesting level: the constructor refuses to go past kMaxNesting, and
        // the destructor restores the depth even when parsing below throws.
        Nested(Parser& p, int pos) : m_p(p)
        {
            if (m_p.m_depth >= FilterExpression::kMaxNesting)
                fail(QStringLiteral("mais de %1 níveis de parênteses ou NOT aninhados").arg(FilterExpression::kMaxNesting),
                     pos);
            ++m_p.m_depth;
        }
        ~Nested() { --m_p.m_depth; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Parser& m_p;
    };

    // NOT may repeat ("NOT NOT A = 1"); each NOT counts one level towards the nesting limit.
    NodePtr parseNot()
    {
        if (peek().kind == Tok::Not) {
            const Nested level(*this, take().pos);
            auto n = std::make_shared<NotNode>();
            n->a = parseNot();
            return n;
        }
        return parsePrimary();
    }

    // Either a parenthesised sub-expression or an operand followed by IS [NOT] NULL, [NOT] LIKE,
    // [NOT] IN or a comparison operator.
    NodePtr parsePrimary()
    {
        if (peek().kind == Tok::LParen) {
            const int open = take().pos;
            const Nested level(*this, open);
            NodePtr n = parseOr();
            if (!accept(Tok::RParen))
                fail(QStringLiteral("parêntese aberto na posição %1 não foi fechado").arg(open), peek().pos);
            return n;
        }
        const Operand left = parseOperand();
        const Token& t = peek();
        switch (t.kind) {
        case Tok::Is: {
            take();
            const bool negate = accept(Tok::Not);
            if (!accept(Tok::Null))
                fail(QStringLiteral("esperado NULL após IS"), peek().pos);
            // IS NULL on a constant is decided now: NULL IS NULL is true, 5 IS NOT NULL is true.
            if (left.kind != Operand::Field)
                return std::make_shared<ConstNode>((left.kind == Operand::Null) != negate);
            return std::make_shared<IsNullNode>(left.field.column, negate);
        }
        case Tok::Not: {
            take();
            if (peek().kind == Tok::Like)
                return parseLike(left, true);
            if (peek().kind == Tok::In)
                return parseIn(left, true);
            // fail never returns, so this case cannot fall through into Like.
            fail(QStringLiteral("esperado LIKE ou IN após NOT"), peek().pos);
        }
        case Tok::Like: return parseLike(left, false);
        case Tok::In: return parseIn(left, false);
        case Tok::Op: {
            const Token op = take();
            const Operand right = parseOperand();
            return comparison(left, toOp(op.text), right, op.pos);
        }
        default:
            fail(QStringLiteral("esperado um operador de comparação após '%1', encontrado '%2'")
                     .arg(left.kind == Operand::Field ? left.name : left.text, describe(t)),
                 t.pos);
        }
    }

    // Only called with operator token texts; the one text not matched above is ">=".
    static Op toOp(const QString& s)
    {
        if (s == u"=")
            return Op::Eq;
        if (s == u"<>" || s == u"!=")
            return Op::Ne;
        if (s == u"<")
            return Op::Lt;
        if (s == u"<=")
            return Op::Le;
        if (s == u">")
            return Op::Gt;
        return Op::Ge;
    }

    // Fields are resolved here, so an unknown name is reported at its position. Every error case
    // throws before take(), so only a valid operand consumes its token.
    Operand parseOperand()
    {
        const Token& t = peek();
        Operand o;
        o.pos = t.pos;
        switch (t.kind) {
        case Tok::Ident: {
            o.kind = Operand::Field;
            o.name = t.text;
            const auto f = m_fields.resolveField(t.text);
            if (!f)
                fail(QStringLiteral("campo '%1' não encontrado").arg(t.text), t.pos);
            o.field = *f;
            break;
        }
        case Tok::String:
            o.kind = Operand::String;
            o.text = t.text;
            break;
        case Tok::Number:
            o.kind = Operand::Number;
            o.text = t.text;
            try {
                o.number = Decimal::fromString(t.text);
            } catch (const std::exception&) {
                // A number the Decimal type cannot hold is rejected at parse time instead of
                // failing per row.
                fail(QStringLiteral("número fora do intervalo '%1'").arg(t.text), t.pos);
            }
            break;
        case Tok::True:
        case Tok::False:
            o.kind = Operand::Boolean;
            o.boolean = t.kind == Tok::True;
            o.text = t.text;
            break;
        case Tok::Null: o.kind = Operand::Null; o.text = t.text; break;
        case Tok::End: fail(QStringLiteral("expressão incompleta, esperado um campo ou valor"), t.pos);
        case Tok::RParen: fail(QStringLiteral("parêntese ')' sem abertura ou valor ausente"), t.pos);
        default: fail(QStringLiteral("esperado um campo ou valor, encontrado '%1'").arg(describe(t)), t.pos);
        }
        take();
        return o;
    }

    // ---- type rules

    [[noreturn]] static void badConstant(const Operand& f, const Operand& c, const QString& what)
    {
        // String constants are quoted in the message so the user sees exactly the value that was
        // rejected.
        fail(QStringLiteral("valor %1 não é %2 para o campo %3")
                 .arg(c.kind == Operand::String ? QLatin1Char('\'') + c.text + QLatin1Char('\'') : c.text, what, f.name),
             c.pos);
    }

    // A number from a constant compared with a numeric field.
    static Decimal numberOf(const Operand& f, const Operand& c)
    {
        // Accepts a number as is, or a quoted text that parses after trimming, so A = '12' works
        // on a numeric field; anything else fails at parse time.
        if (c.kind == Operand::Number)
            return c.number;
        if (c.kind == Operand::String) {
            if (auto d = Decimal::tryParse(c.text.trimmed()))
                return *d;
        }
        badConstant(f, c, QStringLiteral("um número válido"));
    }

    static std::int64_t boolOf(const Operand& f, const Operand& c)
    {
        // Accepts TRUE/FALSE, the numbers 0 and 1, and the texts T, TRUE, S, 1, F, FALSE, N and 0
        // in any case after trimming; every other constant is an error.
        if (c.kind == Operand::Boolean)
            return c.boolean;
        if (c.kind == Operand::Number && (c.number == Decimal(0, 0) || c.number == Decimal(1, 0)))
            return c.number.isZero() ? 0 : 1;
        if (c.kind == Operand::String) {
            const QString u = c.text.trimmed().toUpper();
            if (u == u"T" || u == u"TRUE" || u == u"S" || u == u"1")
                return 1;
            if (u == u"F" || u == u"FALSE" || u == u"N" || u == u"0")
                return 0;
        }
        badConstant(f, c, QStringLiteral("um valor lógico válido"));
    }

    // Date constant for a Date field: {value, compare as milliseconds}.
    static std::pair<std::int64_t, bool> dateOf(const Operand& f, const Operand& c)
    {
        // A date-only text gives a Julian day; a text with a time gives milliseconds and second =
        // true, and the caller then scales the field's days by kMsPerDay so "A < '16/12/2026
        // 08:00'" compares against that day's midnight.
        std::int64_t v = 0;
        if (c.kind == Operand::String) {
            if (cell::parseUserDate(c.text, v))
                return {v, false};
            if (cell::parseUserDateTime(c.text, v))
                return {v, true};
        }
        badConstant(f, c, QStringLiteral("uma data válida"));
    }

    static std::int64_t dateTimeOf(const Operand& f, const Operand& c)
    {
        // Only the date-time parser is tried; its result is already in the cells' millisecond
        // form.
        std::int64_t v = 0;
        if (c.kind == Operand::String && cell::parseUserDateTime(c.text, v))
            return v;
        badConstant(f, c, QStringLiteral("uma data válida"));
    }

    // Builds the fast node comparing cell × mult with v.
    static NodePtr intConst(const Operand& f, Op op, std::int64_t v, std::int64_t mult = 1)
    {
        auto n = std::make_shared<IntFieldConstNode>();
        n->col = f.field.column;
        n->mult = mult;
        n->value = v;
        n->op = op;
        return n;
    }

    template<Domain D>
    static NodePtr cmp(Getter a, Op op, Getter b)
    {
        auto n = std::make_shared<CmpNode<D>>();
        n->a = std::move(a);
        n->b = std::move(b);
        n->op = op;
        return n;
    }

    // Any comparison with NULL is unknown, so both "A = NULL" and "NOT (A = NULL)" match no row. A
    // constant on the left is swapped with a field on the right and the operator flipped, so later
    // code always has the field first.
    NodePtr comparison(Operand a, Op op, Operand b, int opPos)
    {
        if (a.kind == Operand::Null || b.kind == Operand::Null)
            return std::make_shared<ConstNode>(kUnknown); // SQL: = NULL is never true
        if (a.kind != Operand::Field && b.kind == Operand::Field) {
            std::swap(a, b);
            op = flip(op);
        }
        if (a.kind != Operand::Field)
            return constComparison(a, op, b, opPos);
        if (b.kind == Operand::Field)
            return fieldComparison(a, op, b, opPos);
        return fieldConstComparison(a, op, b);
    }

    // Both sides constant, decided now: two strings compare by UTF-8 bytes, two booleans as 0/1,
    // and anything else as numbers (texts parsed), so mixing TRUE with 1 is an error.
    static NodePtr constComparison(const Operand& a, Op op, const Operand& b, int opPos)
    {
        int c = 0;
        if (a.kind == Operand::String && b.kind == Operand::String) {
            c = a.text.toUtf8().compare(b.text.toUtf8());
        } else if (a.kind == Operand::Boolean && b.kind == Operand::Boolean) {
            c = int(a.boolean) - int(b.boolean);
        } else {
            auto num = [&](const Operand& o) -> Decimal {
                if (o.kind == Operand::Number)
                    return o.number;
                if (o.kind == Operand::String)
                    if (auto d = Decimal::tryParse(o.text.trimmed()))
                        return *d;
                fail(QStringLiteral("valores de tipos diferentes comparados"), opPos);
            };
            c = compare(num(a), num(b));
        }
        return std::make_shared<ConstNode>(apply(op, c));
    }

    NodePtr fieldConstComparison(const Operand& f, Op op, const Operand& c)
    {
        const int col = f.field.column;
        switch (classOf(f.field.type)) {
        // A quoted constant compares as text; a number makes every row's text read as a decimal,
        // rows whose text does not parse giving unknown. A boolean constant is rejected.
        case Cls::Text: {
            if (c.kind == Operand::String) {
                auto n = std::make_shared<TextFieldConstNode>();
                n->col = col;
                n->value = c.text.toStdString();
                n->op = op;
                return n;
            }
            if (c.kind == Operand::Number) {
                Getter k;
                k.d = c.number;
                return cmp<Domain::Dec>(fieldGetter(f), op, k);
            }
            badConstant(f, c, QStringLiteral("um texto válido"));
        }
        case Cls::Int: {
            const Decimal d = numberOf(f, c);
            // A whole constant uses the fast integer node; a fractional one such as 2.5 goes
            // through the Decimal domain, so a cell holding 3 satisfies A > 2.5.
            if (d.isInteger())
                return intConst(f, op, d.toInt64Truncated());
            Getter k;
            k.d = d;
            return cmp<Domain::Dec>(fieldGetter(f), op, k);
        }
        case Cls::Dec: {
            const Decimal d = numberOf(f, c);
            // With a fixed scale the constant is rescaled to the column's scale and compared as a
            // mantissa: at scale 2, 1.5 becomes 150. If rescaling throws (more places than the
            // column keeps, or out of range), the comparison falls back to the Decimal domain.
            if (f.field.scale >= 0) {
                try {
                    // Same scale as the cells: compare the stored mantissas.
                    return intConst(f, op, d.rescaled(f.field.scale).mantissa());
                } catch (const std::exception&) {
                }
            }
            Getter k;
            k.d = d;
            return cmp<Domain::Dec>(fieldGetter(f), op, k);
        }
        case Cls::Dbl: {
            Getter k;
            // The constant is converted to double once, not per row.
            k.r = numberOf(f, c).toDouble();
            return cmp<Domain::Dbl>(fieldGetter(f), op, k);
        }
        // Bool fields go through CmpNode because readInt reads them through boolValue as 0 or 1;
        // the fast node would read intValue instead.
        case Cls::Bool: {
            Getter k;
            k.i = boolOf(f, c);
            return cmp<Domain::Int>(fieldGetter(f), op, k);
        }
        case Cls::Date: {
            // A date constant compares with the Julian day directly; a date-time constant scales
            // the field's day by kMsPerDay, so a Date equals '16/12/2026 08:00' on no row but
            // compares as that day's midnight for < and >.
            const auto [v, asMs] = dateOf(f, c);
            return intConst(f, op, v, asMs ? cell::kMsPerDay : 1);
        }
        case Cls::DateTime: return intConst(f, op, dateTimeOf(f, c));
        }
        // Reached only for a class not listed above.
        return {};
    }

    // Two text fields compare as text. Numeric and text mixes use Dbl if either side is double,
    // Int if both are integers, Int on mantissas if both are decimals of the same fixed scale
    // (1.50 and 2.00 at scale 2 compare as 150 and 200), else Dec. Date with DateTime scales the
    // date side to milliseconds; Bool with Bool or Int uses Int; anything else is an error.
    static NodePtr fieldComparison(const Operand& a, Op op, const Operand& b, int opPos)
    {
        const Cls ca = classOf(a.field.type), cb = classOf(b.field.type);
        auto numeric = [](Cls c) { return c == Cls::Int || c == Cls::Dec || c == Cls::Dbl; };
        auto dateLike = [](Cls c) { return c == Cls::Date || c == Cls::DateTime; };
        if (ca == Cls::Text && cb == Cls::Text)
            return cmp<Domain::Text>(fieldGetter(a), op, fieldGetter(b));
        if ((numeric(ca) || ca == Cls::Text) && (numeric(cb) || cb == Cls::Text)) {
            if (ca == Cls::Dbl || cb == Cls::Dbl)
                return cmp<Domain::Dbl>(fieldGetter(a), op, fieldGetter(b));
            if (ca == Cls::Int && cb == Cls::Int)
                return cmp<Domain::Int>(fieldGetter(a), op, fieldGetter(b));
            if (ca == Cls::Dec && cb == Cls::Dec && a.field.scale >= 0 && a.field.scale == b.field.scale)
                return cmp<Domain::Int>(fieldGetter(a), op, fieldGetter(b));
            return cmp<Domain::Dec>(fieldGetter(a), op, fieldGetter(b));
        }
        if (dateLike(ca) && dateLike(cb)) {
            const bool ms = ca != cb;
            return cmp<Domain::Int>(fieldGetter(a, ms && ca == Cls::Date ? cell::kMsPerDay : 1), op,
                                    fieldGetter(b, ms && cb == Cls::Date ? cell::kMsPerDay : 1));
        }
        if ((ca == Cls::Bool || ca == Cls::Int) && (cb == Cls::Bool || cb == Cls::Int))
            return cmp<Domain::Int>(fieldGetter(a), op, fieldGetter(b));
        fail(QStringLiteral("os campos %1 e %2 têm tipos que não se comparam").arg(a.name, b.name), opPos);
    }

    // The pattern is read before the left side is checked; LIKE NULL is unknown, and only a quoted
    // text is accepted as pattern, so A LIKE 5 fails.
    NodePtr parseLike(const Operand& left, bool negate)
    {
        take(); // LIKE
        const Operand pat = parseOperand();
        if (left.kind != Operand::Field)
            fail(QStringLiteral("LIKE exige um campo à esquerda"), left.pos);
        if (pat.kind == Operand::Null)
            return std::make_shared<ConstNode>(kUnknown);
        if (pat.kind != Operand::String)
            fail(QStringLiteral("LIKE exige um texto entre aspas"), pat.pos);
        return std::make_shared<LikeNode>(fieldGetter(left), pat.text.toStdString(), negate);
    }

    // The list holds constants only: a field name inside it is rejected, as is an empty list; NULL
    // items are allowed and affect the result for values not found.
    NodePtr parseIn(const Operand& left, bool negate)
    {
        take(); // IN
        if (peek().kind != Tok::LParen)
            fail(QStringLiteral("esperado '(' após IN"), peek().pos);
        const int open = take().pos;
        std::vector<Operand> items;
        while (true) {
            const Token& t = peek();
            if (t.kind == Tok::Ident)
                fail(QStringLiteral("a lista de IN aceita apenas valores, encontrado '%1'").arg(t.text), t.pos);
            if (t.kind == Tok::RParen && items.empty())
                fail(QStringLiteral("lista de IN vazia"), t.pos);
            items.push_back(parseOperand());
            if (accept(Tok::Comma))
                continue;
            if (accept(Tok::RParen))
                break;
            if (peek().kind == Tok::End)
                fail(QStringLiteral("parêntese aberto na posição %1 não foi fechado").arg(open), peek().pos);
            fail(QStringLiteral("esperado ',' ou ')' na lista de IN, encontrado '%1'").arg(describe(peek())), peek().pos);
        }
        if (left.kind != Operand::Field)
            fail(QStringLiteral("IN exige um campo à esquerda"), left.pos);
        return inNode(left, items, negate);
    }

    // NULL items are taken out of the value list and kept as the hasNull flag, which turns "not
    // found" into unknown.
    NodePtr inNode(const Operand& f, const std::vector<Operand>& items, bool negate)
    {
        bool hasNull = false;
        std::vector<const Operand*> vals;
        for (const Operand& o : items) {
            if (o.kind == Operand::Null)
                hasNull = true;
            else
                vals.push_back(&o);
        }
        auto intNode = [&](std::int64_t mult = 1) {
            auto n = std::make_shared<InIntNode>();
            n->a = fieldGetter(f, mult);
            n->hasNull = hasNull;
            n->negate = negate;
            return n;
        };
        switch (classOf(f.field.type)) {
        case Cls::Text: {
            // If any item is a number, every item must be a number and the field's text is read as
            // a decimal, so A IN (1, 2) matches the text '2'; a mix of numbers and texts is an
            // error.
            const bool anyNumber = std::any_of(vals.begin(), vals.end(), [](const Operand* o) { return o->kind == Operand::Number; });
            if (anyNumber) {
                // Numbers against a text field compare numerically, as in a comparison.
                auto n = std::make_shared<InDecNode>();
                n->a = fieldGetter(f);
                n->hasNull = hasNull;
                n->negate = negate;
                for (const Operand* o : vals) {
                    if (o->kind != Operand::Number)
                        fail(QStringLiteral("a lista de IN mistura textos e números"), o->pos);
                    n->set.insert(o->number);
                }
                return n;
            }
            auto n = std::make_shared<InTextNode>();
            n->a = fieldGetter(f);
            n->hasNull = hasNull;
            n->negate = negate;
            for (const Operand* o : vals) {
                if (o->kind != Operand::String)
                    badConstant(f, *o, QStringLiteral("um texto válido"));
                n->list.push_back(o->text.toStdString());
            }
            n->finish();
            return n;
        }
        case Cls::Int: {
            auto n = intNode();
            for (const Operand* o : vals) {
                const Decimal d = numberOf(f, *o);
                // Fractional items are dropped: A IN (1, 1.5) behaves as A IN (1), and a list of
                // only fractions matches no row.
                if (d.isInteger()) // 1.5 can never equal a whole number
                    n->list.push_back(d.toInt64Truncated());
            }
            n->finish();
            return n;
        }
        case Cls::Dec: {
            // With a fixed scale the items become mantissas at that scale and the cells' stored
            // integers are looked up directly; items that cannot be rescaled are dropped.
            if (f.field.scale >= 0) {
                auto n = intNode();
                for (const Operand* o : vals) {
                    const Decimal d = numberOf(f, *o);
                    try {
                        n->list.push_back(d.rescaled(f.field.scale).mantissa());
                    } catch (const std::exception&) {
                        // more places than the column keeps: never equal
                    }
                }
                n->finish();
                return n;
            }
            auto n = std::make_shared<InDecNode>();
            n->a = fieldGetter(f);
            n->hasNull = hasNull;
            n->negate = negate;
            // Per-cell scales leave no common mantissa, so the items stay Decimals in a hash set.
            for (const Operand* o : vals)
                n->set.insert(numberOf(f, *o));
            return n;
        }
        case Cls::Dbl: {
            auto n = std::make_shared<InDblNode>();
            n->a = fieldGetter(f);
            n->hasNull = hasNull;
            n->negate = negate;
            for (const Operand* o : vals)
                n->set.insert(numberOf(f, *o).toDouble());
            return n;
        }
        case Cls::Bool: {
            auto n = intNode();
            for (const Operand* o : vals)
                n->list.push_back(boolOf(f, *o));
            n->finish();
            return n;
        }
        case Cls::Date: {
            auto n = intNode();
            // Date-only items are kept as days; a date-time item is kept only when it falls
            // exactly at midnight, as the day number, since any other time can never equal a date.
            for (const Operand* o : vals) {
                const auto [v, asMs] = dateOf(f, *o);
                if (!asMs)
                    n->list.push_back(v);
                else if (v % cell::kMsPerDay == 0)
                    n->list.push_back(v / cell::kMsPerDay);
            }
            n->finish();
            return n;
        }
        case Cls::DateTime: {
            auto n = intNode();
            for (const Operand* o : vals)
                n->list.push_back(dateTimeOf(f, *o));
            n->finish();
            return n;
        }
        }
        return {};
    }

    std::vector<Token> m_toks;
    // Index of the next token in m_toks; take() keeps it at most on the End token.
    std::size_t m_at = 0;
    // Current count of open parentheses and NOT levels, kept by Nested and checked against
    // kMaxNesting.
    int m_depth = 0;
    const FilterFieldResolver& m_fields;
};

} // namespace

// The special members are defined here, where Node is a complete type.
FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(const FilterExpression&) = default;
FilterExpression& FilterExpression::operator=(const FilterExpression&) = default;
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

// Blank or space-only text leaves no root, so the expression matches every row; the text is stored
// either way. Syntax and type errors propagate as FilterError from the parser.
FilterExpression FilterExpression::compile(const QString& text, const FilterFieldResolver& fields)
{
    FilterExpression e;
    e.m_text = text;
    if (text.trimmed().isEmpty())
        return e;
    Parser p(text, fields);
    e.m_root = p.parse();
    return e;
}

// Only kTrue accepts a row; false and unknown both reject it, so a row whose compared cell is null
// is filtered out.
bool FilterExpression::matches(const FilterRowReader& rows, int row) const
{
    return !m_root || m_root->eval(rows, row) == kTrue;
}

} // namespace db
