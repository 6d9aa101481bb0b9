#pragma once
#include "db/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

typedef struct pg_result PGresult;

namespace db {

// Column types as the module receives them (the data-type mapping of the
// session): whole numbers keep their width, numbers with decimals are exact
// Decimals, dates and date-times are distinct.
enum class FieldType : quint8 {
    Unknown,
    Text,
    Int8,     // numeric(1..2, 0)
    Int16,    // numeric(3..4, 0), smallint
    Int32,    // numeric(5..8, 0), integer
    Int64,    // bigint
    Decimal,  // numeric with scale, or numeric(>8, 0) / unconstrained
    Double,   // float4/float8
    Bool,
    Date,
    DateTime,
    Blob,
};

const char* fieldTypeName(FieldType t);
bool isIntegerType(FieldType t);
bool isNumericType(FieldType t);

struct ColumnInfo {
    QString name;       // as the server spells it (unquoted names come lower case)
    FieldType type = FieldType::Unknown;
    int size = 0;       // varchar length when known
    int precision = 0;  // numeric precision when known
    int scale = 0;      // numeric scale when known (-1 = unconstrained)
};

// Owns one server result (libpq PGresult). Values come in text form; the
// client dataset reads them straight into typed columns, the other callers
// use value() which converts one cell to a QVariant.
class Result {
public:
    explicit Result(PGresult* r);
    ~Result();
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int rowCount() const;
    int columnCount() const { return int(m_columns.size()); }
    const ColumnInfo& column(int c) const { return m_columns[c]; }
    int columnIndex(QStringView name) const; // case-insensitive; -1 if absent
    long long affectedRows() const;

    bool isNull(int row, int col) const;
    const char* raw(int row, int col) const; // text form, NUL-terminated
    int rawLength(int row, int col) const;
    QVariant value(int row, int col) const;  // null -> QVariant() of no type

    PGresult* handle() const { return m_res; }

private:
    PGresult* m_res;
    QList<ColumnInfo> m_columns;
};

// Text conversions shared by Result, Query and the client dataset.
QDate parseIsoDate(const char* s, int len);
QDateTime parseIsoDateTime(const char* s, int len);
QByteArray unescapeBytea(const char* s);

} // namespace db
