#pragma once
#include "db/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace fw {

// Display masks as the windows write them ("#,###,###,##0.00",
// ",0.000;(,0.000)", "dd/mm/yyyy hh:nn"), rendered in Brazilian Portuguese
// ("1.234.567,89", "31/12/2024 08:05").
//
// Number masks: up to three sections separated by ';' (positive; negative;
// zero). An empty negative or zero section means "use the first one". In
// the first section a negative number gets a leading '-'; the negative
// section writes its own signs (for instance parentheses). '0' is a digit
// that is always shown, '#' one shown only when significant; the first '.'
// is the decimal point (shown as ','); any ',' turns on thousands
// separators ('.' every three digits); text in single or double quotes and
// every other character are copied as they are ('%' included, no scaling).
// The value is rounded half away from zero to the number of decimal
// placeholders; a value that rounds to zero is shown with the zero section.
// Decimals are rendered from their digits, never through double; doubles
// from their shortest exact decimal text.
//
// Date/time masks: d dd ddd dddd ddddd, m mm mmm mmmm (minutes right after
// an hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm, a/p, '/' and
// ':'; quotes for literal text. Letters are case-insensitive.
//
// An empty mask gives the default display: numbers in general format
// ("1234,5"), dates "dd/mm/yyyy", date-times "dd/mm/yyyy hh:nn:ss" (the
// time left out at midnight), times "hh:nn:ss".
class DisplayMask {
public:
    DisplayMask();
    // Throws std::invalid_argument for masks this renderer does not know
    // (scientific notation, more than three sections).
    explicit DisplayMask(const QString& mask);
    ~DisplayMask();
    DisplayMask(const DisplayMask&);
    DisplayMask& operator=(const DisplayMask&);

    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    QString format(const db::Decimal& value) const;
    QString format(double value) const;
    QString format(std::int64_t value) const;
    QString format(int value) const { return format(static_cast<std::int64_t>(value)); }
    QString format(const QDate& value) const;
    QString format(const QDateTime& value) const;
    QString format(const QTime& value) const;
    // Dispatches on the variant's type; null or invalid gives "".
    QString format(const QVariant& value) const;

    static QString apply(const QString& mask, const QVariant& value) { return DisplayMask(mask).format(value); }

    struct NumberFormat;
    struct DateFormat;

private:
    QString m_text;
    std::shared_ptr<const NumberFormat> m_number;
    std::shared_ptr<const DateFormat> m_date;
};

// Edit masks of the document edits ("999.999.999-99;0;_"): the value's
// letters and digits fill the mask's places in order and the mask's other
// characters are written between them. Places: '9', '0' a digit; 'A', 'a' a
// digit or a letter; 'L', 'l' a letter; 'C', 'c' any character; '>' turns
// what follows to upper case, '<' to lower case; '\' writes the next
// character as it is. The sections after the first ';' (whether literals are
// stored, the blank character) do not change what is shown. A value whose
// characters do not fit the places (a letter where a digit goes, too few or
// too many) is shown as it is.
QString aplicaMascaraEdicao(const QString& mask, const QString& value);

// The document masks are in framework/ValidaDocumento.h.

} // namespace fw
