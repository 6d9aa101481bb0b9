/*
 * Wraps one libpq result and describes each column once, at construction, by mapping the server's
 * type OID and type modifier to a FieldType; cells stay in text form and are converted to
 * QVariants on demand. The Result owns the PGresult and frees it in its destructor. raw() points
 * into that PGresult, so the pointer is valid only while the Result lives. The ISO date and bytea
 * helpers are shared with Query and the client dataset.
 */
#include "db/Result.h"

#include <libpq-fe.h>

#include <cstring>

namespace db {

namespace {

enum : Oid {
    OidBool = 16, OidBytea = 17, OidChar = 18, OidName = 19, OidInt8 = 20, OidInt2 = 21,
    OidInt4 = 23, OidText = 25, OidOid = 26, OidFloat4 = 700, OidFloat8 = 701,
    OidBpchar = 1042, OidVarchar = 1043, OidDate = 1082, OidTimestamp = 1114,
    OidTimestampTz = 1184, OidNumeric = 1700
};

ColumnInfo describe(PGresult* r, int c)
{
    ColumnInfo ci;
    ci.name = QString::fromUtf8(PQfname(r, c));
    const Oid t = PQftype(r, c);
    const int mod = PQfmod(r, c);
    switch (t) {
    case OidBool: ci.type = FieldType::Bool; break;
    case OidBytea: ci.type = FieldType::Blob; break;
    case OidInt2: ci.type = FieldType::Int16; break;
    case OidInt4: case OidOid: ci.type = FieldType::Int32; break;
    case OidInt8: ci.type = FieldType::Int64; break;
    case OidFloat4: case OidFloat8: ci.type = FieldType::Double; break;
    case OidDate: ci.type = FieldType::Date; break;
    case OidTimestamp: case OidTimestampTz: ci.type = FieldType::DateTime; break;
    case OidNumeric:
        // A modifier below 4 means no declared precision. Otherwise, after subtracting 4, the high
        // 16 bits hold the precision and the low 16 bits the scale: numeric(10,2) has modifier
        // 655366, so 655362 gives precision 10 and scale 2.
        if (mod >= 4) {
            ci.precision = ((mod - 4) >> 16) & 0xffff;
            ci.scale = (mod - 4) & 0xffff;
            // Whole numbers take the narrowest integer type that fits their digit count:
            // numeric(4,0) becomes Int16, while numeric(9,0) is past the 8-digit Int32 bound and
            // stays Decimal.
            if (ci.scale > 0)
                ci.type = FieldType::Decimal; // exact, never through double
            else if (ci.precision <= 2)
                ci.type = FieldType::Int8;
            else if (ci.precision <= 4)
                ci.type = FieldType::Int16;
            else if (ci.precision <= 8)
                ci.type = FieldType::Int32;
            else
                ci.type = FieldType::Decimal;
        } else {
            ci.scale = -1; // unconstrained: each value keeps its own scale
            ci.type = FieldType::Decimal;
        }
        break;
    case OidBpchar: case OidVarchar:
        ci.type = FieldType::Text;
        // A varchar(50) column has modifier 54, giving size 50; without a declared length the size
        // is 0.
        ci.size = mod >= 4 ? mod - 4 : 0;
        break;
    // Every other type, text and name included, is read as text.
    default: ci.type = FieldType::Text; break;
    }
    return ci;
}

int num(const char* s, int n)
{
    // Converts exactly n characters with no sign or digit checks; callers pass fixed-width slices
    // of an ISO text.
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

} // namespace

const char* fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Unknown: return "unknown";
    case FieldType::Text: return "text";
    case FieldType::Int8: return "int8";
    case FieldType::Int16: return "int16";
    case FieldType::Int32: return "int32";
    case FieldType::Int64: return "int64";
    case FieldType::Decimal: return "decimal";
    case FieldType::Double: return "double";
    case FieldType::Bool: return "bool";
    case FieldType::Date: return "date";
    case FieldType::DateTime: return "datetime";
    case FieldType::Blob: return "blob";
    }
    return "?";
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::Int8 || t == FieldType::Int16 || t == FieldType::Int32 || t == FieldType::Int64;
}

bool isNumericType(FieldType t)
{
    return isIntegerType(t) || t == FieldType::Decimal || t == FieldType::Double;
}

QDate parseIsoDate(const char* s, int len)
{
    // Only the "YYYY-MM-DD" prefix is read; a shorter text, or one without dashes in those places,
    // yields an invalid QDate.
    if (len < 10 || s[4] != '-' || s[7] != '-')
        return {};
    return QDate(num(s, 4), num(s + 5, 2), num(s + 8, 2));
}

QDateTime parseIsoDateTime(const char* s, int len)
{
    const QDate d = parseIsoDate(s, len);
    if (!d.isValid())
        return {};
    int h = 0, mi = 0, se = 0, ms = 0;
    // The time is read only when the text reaches 19 characters; a shorter text yields midnight.
    if (len >= 19) {
        h = num(s + 11, 2);
        mi = num(s + 14, 2);
        se = num(s + 17, 2);
        if (len > 20 && s[19] == '.') {
            // At most three fraction digits are kept and missing ones are padded, so ".5" gives
            // 500 ms and ".123456" gives 123 ms; anything after the fraction is ignored.
            int digits = 0;
            for (int i = 20; i < len && digits < 3 && s[i] >= '0' && s[i] <= '9'; ++i, ++digits)
                ms = ms * 10 + (s[i] - '0');
            while (digits++ < 3)
                ms *= 10;
        }
    }
    return QDateTime(d, QTime(h, mi, se, ms));
}

QByteArray unescapeBytea(const char* s)
{
    size_t n = 0;
    unsigned char* p = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
    // PQunescapeBytea allocates with libpq's allocator, so the bytes are copied into the
    // QByteArray and the buffer is released with PQfreemem.
    QByteArray out(reinterpret_cast<const char*>(p), qsizetype(n));
    PQfreemem(p);
    return out;
}

Result::Result(PGresult* r) : m_res(r)
{
    const int n = PQnfields(r);
    m_columns.reserve(n);
    for (int c = 0; c < n; ++c)
        m_columns.append(describe(r, c));
}

Result::~Result()
{
    PQclear(m_res);
}

int Result::rowCount() const
{
    return PQntuples(m_res);
}

int Result::columnIndex(QStringView name) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

long long Result::affectedRows() const
{
    const char* t = PQcmdTuples(m_res);
    // PQcmdTuples gives an empty string for commands that report no row count, which is read as 0.
    return t && *t ? std::atoll(t) : 0;
}

bool Result::isNull(int row, int col) const
{
    return PQgetisnull(m_res, row, col);
}

const char* Result::raw(int row, int col) const
{
    return PQgetvalue(m_res, row, col);
}

int Result::rawLength(int row, int col) const
{
    return PQgetlength(m_res, row, col);
}

QVariant Result::value(int row, int col) const
{
    if (PQgetisnull(m_res, row, col))
        return {};
    const char* s = PQgetvalue(m_res, row, col);
    const int len = PQgetlength(m_res, row, col);
    switch (m_columns[col].type) {
    case FieldType::Int8:
    case FieldType::Int16:
    // Int8, Int16 and Int32 all come back as int.
    case FieldType::Int32: return QVariant(int(std::atol(s)));
    case FieldType::Int64: return QVariant(qlonglong(std::atoll(s)));
    case FieldType::Decimal: return QVariant::fromValue(Decimal::fromUtf8(s, len));
    case FieldType::Double: return QVariant(std::strtod(s, nullptr));
    // In text form a boolean arrives as "t" or "f".
    case FieldType::Bool: return QVariant(s[0] == 't');
    case FieldType::Date: return QVariant(parseIsoDate(s, len));
    case FieldType::DateTime: return QVariant(parseIsoDateTime(s, len));
    case FieldType::Blob: return QVariant(unescapeBytea(s));
    case FieldType::Text:
    case FieldType::Unknown: break;
    }
    // Text, Unknown and any type without a case are returned as UTF-8 text of the reported length.
    return QVariant(QString::fromUtf8(s, len));
}

} // namespace db
