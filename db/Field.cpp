/*
 * Converts between QVariant values and the typed cells of a ColumnStore, and gives a Field its
 * readers and writer over the dataset's current record. Small helpers classify variants, render
 * them as text and coerce them to Decimal or bool. store() is the single write path: through
 * cellvalue::write it throws DbError on a value that does not fit, and through
 * cellvalue::writeExact it returns false instead. cellvalue::read and cellvalue::text turn a
 * stored cell back into a QVariant or its filter text. Each Field accessor asks
 * ClientDataSet::currentRecord() for a store and row on every call and returns a neutral value
 * when there is no record or the cell is null; setValue hands the write to the dataset.
 */
#include "db/Field.h"
#include "db/ClientDataSet.h"
#include "db/FieldStorage.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace db {

namespace {

// Decimal is a registered custom meta type, so it is matched by type identity rather than by an id
// in the QMetaType enum.
bool isDecimalVariant(const QVariant& v) { return v.metaType() == QMetaType::fromType<Decimal>(); }

// Accepts every built-in integer meta type, including the char kinds; Bool is not among them and
// callers test it separately.
bool isIntegerVariant(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

bool isFloatVariant(const QVariant& v)
{
    return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

QString dateText(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// A value whose time is exactly 00:00:00.000 prints as the date alone, while one second past
// midnight gets the full form.
QString dateTimeText(const QDateTime& dt)
{
    if (dt.time().msecsSinceStartOfDay() == 0)
        return dateText(dt.date());
    return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Gives the text used in error messages and for Text and Blob columns. Decimal is tested first
// because its custom meta type has no case in the switch.
QString variantText(const QVariant& v)
{
    if (isDecimalVariant(v))
        return v.value<Decimal>().toString();
    switch (v.metaType().id()) {
    case QMetaType::QDate: return dateText(v.toDate());
    case QMetaType::QDateTime: return dateTimeText(v.toDateTime());
    case QMetaType::Double:
    // Uses the shortest round-trip form, so 0.1 prints as "0.1" rather than with seventeen
    // significant digits.
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default: return v.toString();
    }
}

// Reads a number from a variant: exact for integers, Decimals and number texts.
std::optional<Decimal> numberOf(const QVariant& v)
{
    if (isDecimalVariant(v))
        return v.value<Decimal>();
    if (isIntegerVariant(v)) {
        // Unsigned values above INT64_MAX would wrap when read through toLongLong, so they are
        // refused; 2^63 gives nullopt.
        if (v.metaType().id() == QMetaType::ULongLong || v.metaType().id() == QMetaType::ULong) {
            const qulonglong u = v.toULongLong();
            if (u > qulonglong(std::numeric_limits<qint64>::max()))
                return std::nullopt;
        }
        return Decimal::fromInt(v.toLongLong());
    }
    if (isFloatVariant(v)) {
        const double d = v.toDouble();
        // NaN and infinities have no Decimal form. Any exception that fromDouble throws for a
        // finite value also becomes nullopt.
        if (!std::isfinite(d))
            return std::nullopt;
        try {
            return Decimal::fromDouble(d);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (v.metaType().id() == QMetaType::Bool)
        return Decimal::fromInt(v.toBool() ? 1 : 0);
    // A QByteArray is read through toString. The text is trimmed first, and tryParse yields
    // nullopt for anything it rejects.
    if (v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray)
        return Decimal::tryParse(v.toString().trimmed());
    return std::nullopt;
}

// A QString is matched only against the fixed word lists after trimming and upper-casing, so the
// text "2" gives nullopt while the int 2 gives true through the numeric branch, where any non-zero
// number counts as true.
std::optional<bool> boolOf(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (v.metaType().id() == QMetaType::QString) {
        const QString u = v.toString().trimmed().toUpper();
        if (u == u"T" || u == u"TRUE" || u == u"S" || u == u"SIM" || u == u"1")
            return true;
        if (u == u"F" || u == u"FALSE" || u == u"N" || u == u"NAO" || u == u"NÃO" || u == u"0")
            return false;
        return std::nullopt;
    }
    if (auto d = numberOf(v))
        return !d->isZero();
    return std::nullopt;
}

// Always throws. The message quotes the value through variantText and names the field, with the
// optional reason in parentheses.
[[noreturn]] void badValue(const FieldDef& def, const QVariant& v, const QString& why = {})
{
    QString msg = QStringLiteral("Valor '%1' inválido para o campo %2").arg(variantText(v), def.name);
    if (!why.isEmpty())
        msg += QStringLiteral(" (%1)").arg(why);
    throw DbError(msg + QLatin1Char('.'));
}

// Int64 and every non-integer type accept any qint64; only the three narrower integer types are
// bounded.
bool intRange(FieldType t, qint64 v)
{
    switch (t) {
    case FieldType::Int8: return v >= -128 && v <= 127;
    case FieldType::Int16: return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
    case FieldType::Int32: return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    default: return true;
    }
}

// Converts and stores; on failure throws (exact = false) or returns false.
bool store(ColumnStore& s, int r, int c, const FieldDef& def, const QVariant& v, bool exact)
{
    // In exact mode the lambda returns false. Otherwise badValue throws, so control never falls
    // off the lambda's end.
    auto refuse = [&](const QString& why = {}) -> bool {
        if (exact)
            return false;
        badValue(def, v, why);
    };
    // An invalid or null variant clears the cell before any type check, so null is accepted for
    // every field type.
    if (!v.isValid() || v.isNull()) {
        s.setNull(r, c);
        return true;
    }
    // Used only for non-text types. A Text field stores even a text of spaces unchanged, because
    // variantText does not trim.
    const bool blankText = v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty();
    switch (def.type) {
    case FieldType::Text:
    case FieldType::Unknown: {
        // Stores the UTF-8 of variantText, so a number or a date lands in its printed form; a
        // double 2.5 becomes "2.5".
        const QByteArray u = variantText(v).toUtf8();
        s.setText(r, c, std::string_view(u.constData(), std::size_t(u.size())));
        return true;
    }
    case FieldType::Blob: {
        // Byte arrays are stored raw; any other variant is stored as the UTF-8 of its text.
        const QByteArray b = v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : variantText(v).toUtf8();
        s.setText(r, c, std::string_view(b.constData(), std::size_t(b.size())));
        return true;
    }
    default: break;
    }
    if (blankText) {
        s.setNull(r, c); // an empty text clears a non-text field
        return true;
    }
    switch (def.type) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: {
        // Every source goes through Decimal first, so integers, doubles, bools and number texts
        // share one check. A value that Decimal::isInteger rejects is refused, then the range is
        // checked: 200 in an Int8 field is refused as out of range.
        const auto d = numberOf(v);
        if (!d)
            return refuse(QStringLiteral("não é um número inteiro"));
        if (!d->isInteger())
            return refuse(QStringLiteral("não é um número inteiro"));
        const qint64 x = d->toInt64Truncated();
        if (!intRange(def.type, x))
            return refuse(QStringLiteral("fora do intervalo do campo"));
        s.setInt(r, c, x);
        return true;
    }
    case FieldType::Decimal: {
        const auto d = numberOf(v);
        if (!d)
            return refuse(QStringLiteral("não é um número"));
        try {
            // Any exception from rescaled or setDecimal becomes a refusal, which in exact mode
            // means a false return. In write mode the full value is passed on and setDecimal
            // rounds it to the column's scale.
            const int sc = s.column(c).scale;
            if (exact && sc >= 0)
                s.setDecimal(r, c, d->rescaled(sc));
            else
                s.setDecimal(r, c, *d);
        } catch (const std::exception&) {
            return refuse(QStringLiteral("fora do intervalo do campo"));
        }
        return true;
    }
    case FieldType::Double: {
        double x = 0;
        // Doubles are taken as they are; other numeric variants and number texts are converted
        // through Decimal.
        if (isFloatVariant(v))
            x = v.toDouble();
        else if (auto d = numberOf(v))
            x = d->toDouble();
        else
            return refuse(QStringLiteral("não é um número"));
        s.setReal(r, c, x);
        return true;
    }
    case FieldType::Bool: {
        const auto b = boolOf(v);
        if (!b)
            return refuse(QStringLiteral("não é um valor lógico"));
        s.setBool(r, c, *b);
        return true;
    }
    // A date is kept as its Julian day number in the column's int64 slot.
    case FieldType::Date: {
        std::int64_t days = 0;
        switch (v.metaType().id()) {
        case QMetaType::QDate:
            if (!v.toDate().isValid())
                return refuse(QStringLiteral("data inválida"));
            days = v.toDate().toJulianDay();
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid())
                return refuse(QStringLiteral("data inválida"));
            // A non-local date-time is moved to local time before its date is taken, so the stored
            // day is the local calendar day.
            const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
            // In exact mode a date-time with a time part cannot equal a date-only cell, so the
            // lookup fails quietly. In write mode the time is dropped.
            if (exact && local.time().msecsSinceStartOfDay() != 0)
                return false;
            days = local.date().toJulianDay();
            break;
        }
        case QMetaType::QString:
            // parseUserDate accepts dd/mm/yyyy with one- or two-digit day and month, two-digit
            // years, and yyyy-mm-dd.
            if (!cell::parseUserDate(v.toString(), days))
                return refuse(QStringLiteral("data inválida"));
            break;
        default: return refuse(QStringLiteral("não é uma data"));
        }
        s.setInt(r, c, days);
        return true;
    }
    case FieldType::DateTime: {
        std::int64_t ms = 0;
        switch (v.metaType().id()) {
        case QMetaType::QDate:
            if (!v.toDate().isValid())
                return refuse(QStringLiteral("data inválida"));
            // A date becomes midnight of that day, that is its Julian day times kMsPerDay.
            ms = v.toDate().toJulianDay() * cell::kMsPerDay;
            break;
        case QMetaType::QDateTime:
            if (!v.toDateTime().isValid())
                return refuse(QStringLiteral("data inválida"));
            // fromDateTime also converts to the local wall clock, the same way as the Date branch.
            ms = cell::fromDateTime(v.toDateTime());
            break;
        case QMetaType::QString:
            if (!cell::parseUserDateTime(v.toString(), ms))
                return refuse(QStringLiteral("data inválida"));
            break;
        default: return refuse(QStringLiteral("não é uma data"));
        }
        s.setInt(r, c, ms);
        return true;
    }
    default: break;
    }
    // Refuses, without a reason, any type that no case above handles.
    return refuse();
}

} // namespace

namespace cellvalue {

// Returns an invalid QVariant for null. The three narrow integer types come back as int, Int64 as
// qlonglong, Blob as QByteArray, and Text and Unknown as QString decoded from UTF-8.
QVariant read(const ColumnStore& s, int r, int c, FieldType type)
{
    if (s.isNull(r, c))
        return {};
    switch (type) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32: return QVariant(int(s.intAt(r, c)));
    case FieldType::Int64: return QVariant(qlonglong(s.intAt(r, c)));
    case FieldType::Decimal: return QVariant::fromValue(s.decimalAt(r, c));
    case FieldType::Double: return QVariant(s.realAt(r, c));
    case FieldType::Bool: return QVariant(s.boolAt(r, c));
    case FieldType::Date: return QVariant(cell::toDate(s.intAt(r, c)));
    case FieldType::DateTime: return QVariant(cell::toDateTime(s.intAt(r, c)));
    case FieldType::Blob: {
        const std::string_view t = s.textAt(r, c);
        return QVariant(QByteArray(t.data(), qsizetype(t.size())));
    }
    case FieldType::Text:
    case FieldType::Unknown: break;
    }
    const std::string_view t = s.textAt(r, c);
    return QVariant(QString::fromUtf8(t.data(), qsizetype(t.size())));
}

// Uses the same formats as variantText, so a value prints alike before and after storing; booleans
// print as True and False.
QString text(const ColumnStore& s, int r, int c, FieldType type)
{
    if (s.isNull(r, c))
        return {};
    switch (type) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: return QString::number(s.intAt(r, c));
    case FieldType::Decimal: return s.decimalAt(r, c).toString();
    case FieldType::Double: return QString::number(s.realAt(r, c), 'g', QLocale::FloatingPointShortest);
    case FieldType::Bool: return s.boolAt(r, c) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date: return dateText(cell::toDate(s.intAt(r, c)));
    case FieldType::DateTime: return dateTimeText(cell::toDateTime(s.intAt(r, c)));
    default: break;
    }
    const std::string_view t = s.textAt(r, c);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

void write(ColumnStore& s, int r, int c, const FieldDef& def, const QVariant& v)
{
    // The result is discarded because a non-exact store throws rather than returning false.
    store(s, r, c, def, v, false);
}

bool writeExact(ColumnStore& s, int r, int c, const FieldDef& def, const QVariant& v)
{
    return store(s, r, c, def, v, true);
}

} // namespace cellvalue

// ---------------------------------------------------------------- Field

Field::Field(ClientDataSet* ds, const FieldDef& def, int index) : m_ds(ds), m_def(def), m_index(index)
{
    // Defaults apply only when the optional is empty. An explicitly empty set stays empty, and
    // providerFlags() can dereference the optional because it is always filled from here on.
    if (!m_def.providerFlags)
        m_def.providerFlags = m_def.kind == FieldKind::Data ? (ProviderFlag::InUpdate | ProviderFlag::InWhere) : ProviderFlags();
}

bool Field::isNull() const
{
    const auto rec = m_ds->currentRecord();
    // With no current record there is no store, and the field reads as null.
    return !rec.store || rec.store->isNull(rec.row, m_index);
}

QVariant Field::value() const
{
    const auto rec = m_ds->currentRecord();
    return rec.store ? cellvalue::read(*rec.store, rec.row, m_index, m_def.type) : QVariant();
}

QVariant Field::oldValue() const
{
    // The dataset keeps the row's pre-change values, so the lookup is delegated to it.
    return m_ds->fieldOldValue(*this);
}

QString Field::asString() const
{
    const auto rec = m_ds->currentRecord();
    return rec.store ? cellvalue::text(*rec.store, rec.row, m_index, m_def.type) : QString();
}

// Decimal rounds through toInt64Rounded, Double rounds to the nearest whole number, and text is
// parsed after trimming. Date, DateTime and Blob fields, and any failed conversion, reach the
// DbError at the end.
qint64 Field::asInteger() const
{
    const auto rec = m_ds->currentRecord();
    if (!rec.store || rec.store->isNull(rec.row, m_index))
        return 0;
    const ColumnStore& s = *rec.store;
    switch (m_def.type) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: return s.intAt(rec.row, m_index);
    case FieldType::Decimal:
        try {
            return s.decimalAt(rec.row, m_index).toInt64Rounded();
        } catch (const std::exception&) {
            break;
        }
    case FieldType::Double: {
        const double d = std::round(s.realAt(rec.row, m_index));
        // The bound keeps the cast defined. Since 9.2e18 lies below INT64_MAX (about 9.22e18),
        // doubles very close to that limit are refused as well.
        if (d >= -9.2e18 && d <= 9.2e18)
            return qint64(d);
        break;
    }
    case FieldType::Bool: return s.boolAt(rec.row, m_index) ? 1 : 0;
    case FieldType::Text:
    case FieldType::Unknown: {
        bool ok = false;
        const qint64 v = asString().trimmed().toLongLong(&ok);
        if (ok)
            return v;
        break;
    }
    default: break;
    }
    throw DbError(QStringLiteral("O valor '%1' do campo %2 não é um número inteiro válido.").arg(asString(), m_def.name));
}

// Null gives a default Decimal. A double that fromDouble cannot represent, and a text that
// tryParse rejects, fall through to the DbError.
Decimal Field::asDecimal() const
{
    const auto rec = m_ds->currentRecord();
    if (!rec.store || rec.store->isNull(rec.row, m_index))
        return Decimal();
    const ColumnStore& s = *rec.store;
    switch (m_def.type) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: return Decimal::fromInt(s.intAt(rec.row, m_index));
    case FieldType::Decimal: return s.decimalAt(rec.row, m_index);
    case FieldType::Double:
        try {
            return Decimal::fromDouble(s.realAt(rec.row, m_index));
        } catch (const std::exception&) {
            break;
        }
    case FieldType::Bool: return Decimal::fromInt(s.boolAt(rec.row, m_index) ? 1 : 0);
    case FieldType::Text:
    case FieldType::Unknown:
        if (auto d = Decimal::tryParse(asString().trimmed()))
            return *d;
        break;
    default: break;
    }
    throw DbError(QStringLiteral("O valor '%1' do campo %2 não é um número válido.").arg(asString(), m_def.name));
}

double Field::asDouble() const
{
    const auto rec = m_ds->currentRecord();
    if (!rec.store || rec.store->isNull(rec.row, m_index))
        return 0;
    if (m_def.type == FieldType::Double)
        return rec.store->realAt(rec.row, m_index);
    if (m_def.type == FieldType::Text || m_def.type == FieldType::Unknown) {
        bool ok = false;
        const double d = asString().trimmed().toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("O valor '%1' do campo %2 não é um número válido.").arg(asString(), m_def.name));
        return d;
    }
    return asDecimal().toDouble();
}

// Non-bool types go through value() and boolOf: numbers are tested against zero and texts are
// matched against the word lists. Date and blob values fail and throw.
bool Field::asBoolean() const
{
    const auto rec = m_ds->currentRecord();
    if (!rec.store || rec.store->isNull(rec.row, m_index))
        return false;
    if (m_def.type == FieldType::Bool)
        return rec.store->boolAt(rec.row, m_index);
    if (const auto b = boolOf(value()))
        return *b;
    throw DbError(QStringLiteral("O valor '%1' do campo %2 não é um valor lógico válido.").arg(asString(), m_def.name));
}

// A DateTime field gives the date part of its stored wall clock, and text is parsed as a user
// date. Numeric and blob fields throw.
QDate Field::asDate() const
{
    const auto rec = m_ds->currentRecord();
    if (!rec.store || rec.store->isNull(rec.row, m_index))
        return {};
    switch (m_def.type) {
    case FieldType::Date: return cell::toDate(rec.store->intAt(rec.row, m_index));
    case FieldType::DateTime: return cell::toDateTime(rec.store->intAt(rec.row, m_index)).date();
    case FieldType::Text:
    case FieldType::Unknown: {
        std::int64_t days = 0;
        if (cell::parseUserDate(asString(), days))
            return cell::toDate(days);
        break;
    }
    default: break;
    }
    throw DbError(QStringLiteral("O valor '%1' do campo %2 não é uma data válida.").arg(asString(), m_def.name));
}

QDateTime Field::asDateTime() const
{
    const auto rec = m_ds->currentRecord();
    if (!rec.store || rec.store->isNull(rec.row, m_index))
        return {};
    switch (m_def.type) {
    // A date field read as a date-time is midnight of that day in local time.
    case FieldType::Date: return QDateTime(cell::toDate(rec.store->intAt(rec.row, m_index)), QTime(0, 0));
    case FieldType::DateTime: return cell::toDateTime(rec.store->intAt(rec.row, m_index));
    case FieldType::Text:
    case FieldType::Unknown: {
        std::int64_t ms = 0;
        if (cell::parseUserDateTime(asString(), ms))
            return cell::toDateTime(ms);
        break;
    }
    default: break;
    }
    throw DbError(QStringLiteral("O valor '%1' do campo %2 não é uma data válida.").arg(asString(), m_def.name));
}

void Field::setValue(const QVariant& v)
{
    // State checks, conversion, onValidate and onChange are the dataset's part: writeField drives
    // them, presumably ending in cellvalue::write.
    m_ds->writeField(*this, v);
}

} // namespace db
