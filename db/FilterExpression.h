#pragma once
#include "db/DbError.h"
#include "db/Result.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace db {

// A filter text the dataset cannot read. `position()` is the 1-based
// character where the problem starts (0 when it concerns the whole text).
class FilterError : public DbError {
public:
    FilterError(const QString& detail, int position);
    const QString& detail() const { return m_detail; }
    int position() const { return m_position; }

private:
    QString m_detail;
    int m_position;
};

// A field the expression refers to: where to read it and how it is typed.
struct FilterField {
    int column = -1;
    FieldType type = FieldType::Unknown;
    int scale = 0; // decimals: fixed places, or -1 when each cell has its own
};

class FilterFieldResolver {
public:
    virtual ~FilterFieldResolver() = default;
    // Name as written in the filter (already unquoted); letter case is the
    // resolver's business (the dataset ignores it).
    virtual std::optional<FilterField> resolveField(QStringView name) const = 0;
};

// Typed cell access used while evaluating, in the cell encodings of
// FieldStorage.h: whole numbers, decimal mantissas, Julian days for dates and
// wall-clock milliseconds for date-times all come through intValue().
class FilterRowReader {
public:
    virtual ~FilterRowReader() = default;
    virtual bool isNull(int row, int col) const = 0;
    virtual std::int64_t intValue(int row, int col) const = 0;
    virtual int decimalScale(int row, int col) const = 0;
    virtual double realValue(int row, int col) const = 0;
    virtual bool boolValue(int row, int col) const = 0;
    virtual std::string_view textValue(int row, int col) const = 0; // UTF-8
};

// A filter written the way windows write dataset filters, compiled once
// against the fields of a dataset and evaluated per row.
//
//   TIPO IN ( 'A' , 'B' ) AND DATA_AGENDA_FILTRO = '16/12/2026'
//   NOT (NOME LIKE '%ABC%') OR CODIGO >= 10
//
// Grammar: OR, AND, NOT (in rising precedence), parentheses; comparisons
// = <> != < <= > >=; [NOT] LIKE with % (any run) and _ (one character);
// [NOT] IN (list of constants); IS [NOT] NULL. Constants: 'text' ('' is a
// quote), numbers with '.' as decimal point, TRUE, FALSE, NULL. Field names
// ignore letter case and may be written "quoted" or [bracketed].
//
// Types follow the field: a text constant compared with a number field must
// read as a number, with a date field as a date (dd/mm/yyyy, optionally with
// hh:mm[:ss], or yyyy-mm-dd), otherwise compiling fails. A number compared
// with a text field compares numerically with the text read as a number
// (rows whose text is not a number do not match). Texts compare by their
// bytes, so case matters ('abc' <> 'ABC'). LIKE on a non-text field matches
// the field's text form (numbers with '.', dates dd/mm/yyyy).
//
// Nulls follow SQL: any comparison with a null is unknown, NOT unknown is
// unknown, and only rows for which the whole expression is true pass.
//
// Parentheses and NOT nest at most kMaxNesting deep (a deeper text is a
// FilterError, never a stack overflow); AND and OR chains of any length are
// kept flat.
class FilterExpression {
public:
    static constexpr int kMaxNesting = 100;

    FilterExpression();
    ~FilterExpression();
    FilterExpression(const FilterExpression&);
    FilterExpression& operator=(const FilterExpression&);
    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;

    // Throws FilterError. An empty or blank text accepts every row.
    static FilterExpression compile(const QString& text, const FilterFieldResolver& fields);

    const QString& text() const { return m_text; }
    bool isEmpty() const { return !m_root; }
    bool matches(const FilterRowReader& rows, int row) const;

    struct Node;

private:
    QString m_text;
    std::shared_ptr<const Node> m_root;
};

} // namespace db
