/*
 * Turns a statement text with ":name" parameters into the numbered "$n" form the server expects,
 * keeps one value per distinct name, and converts each value to text plus a type OID when the
 * statement runs. setSql closes any open result and reparses, which discards all values and marks
 * every parameter unbound. setParam and clearParams then fill values, and open or exec encodes
 * them and hands them to the connection. The Result it gets back is kept until close, the next
 * exec or the next setSql, and the value readers answer from it, returning QVariant() when there
 * is none.
 */
#include "db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

} // namespace

void encodeParam(const QVariant& v, QByteArray& text, bool& isNull, unsigned& oid)
{
    isNull = false;
    // Only booleans and byte arrays get explicit OIDs, 16 and 17, which Result.cpp names bool and
    // bytea; every other value leaves its type to the server.
    oid = 0; // untyped: the server takes the type from the context
    text.clear();
    if (!v.isValid() || v.isNull()) {
        isNull = true;
        return;
    }
    // Decimal is checked before the switch because it is a user type with no fixed id among the
    // cases; its own text is sent, so no digits are lost through double.
    if (v.metaType() == QMetaType::fromType<Decimal>()) {
        text = v.value<Decimal>().toString().toLatin1();
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        text = v.toBool() ? "t" : "f";
        oid = 16;
        return;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        text = QByteArray::number(v.toLongLong());
        return;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        text = QByteArray::number(v.toULongLong());
        return;
    case QMetaType::Float:
    case QMetaType::Double: {
        // Infinity and NaN are refused. 17 significant digits let a double round-trip exactly, so
        // 0.1 is sent as "0.10000000000000001".
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw DbError(QStringLiteral("Tipo de dado inválido!"));
        text = QByteArray::number(d, 'g', 17);
        return;
    }
    case QMetaType::QString: {
        // libpq ends a text value at its first NUL, so the rest would be
        // dropped without a word: refused instead (the server stores no NUL).
        const QString s = v.toString();
        if (s.contains(QChar(0)))
            throw DbError(QStringLiteral("O texto informado contém um caractere nulo (NUL), que não pode ser gravado."),
                          QStringLiteral("22021"));
        text = s.toUtf8();
        return;
    }
    case QMetaType::QByteArray:
        text = v.toByteArray();
        // exec switches this parameter to binary format when it sees OID 17, so the bytes go as
        // they are, with no escaping.
        oid = 17; // bytea, sent in binary form
        return;
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate).toLatin1();
        return;
    case QMetaType::QDateTime:
        // Sent with milliseconds and no time-zone part.
        text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        return;
    case QMetaType::QTime:
        text = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        return;
    default:
        throw DbError(QStringLiteral("Tipo de dado inválido!"));
    }
}

Query::Query(Connection& c, const QString& sql) : m_conn(c)
{
    setSql(sql);
}

void Query::setSql(const QString& sql)
{
    close();
    m_sql = sql;
    parse();
}

// Rewrites ":name" into "$n", skipping quoted texts, quoted identifiers,
// comments, dollar-quoted bodies and "::" casts. A name used twice is the
// same parameter.
void Query::parse()
{
    m_names.clear();
    m_values.clear();
    QString out;
    out.reserve(m_sql.size() + 8);
    const QString& s = m_sql;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto copyUntil = [&](qsizetype end) {
        out += QStringView(s).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = s[i];
        // Single-quoted texts and double-quoted identifiers are copied whole. A doubled quote
        // inside is an escaped quote, so 'it''s :x' stays one text and :x is not a parameter. An
        // unterminated quote runs to the end of the text.
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            copyUntil(std::min(n, j + 1));
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            qsizetype j = s.indexOf(u'\n', i);
            copyUntil(j < 0 ? n : j);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            qsizetype j = s.indexOf(QStringLiteral("*/"), i + 2);
            copyUntil(j < 0 ? n : j + 2);
        } else if (c == u'$' && (i == 0 || !isNameChar(s[i - 1]))) {
            // $tag$ ... $tag$
            qsizetype j = i + 1;
            while (j < n && isNameChar(s[j]) && !s[j].isDigit()) ++j;
            // A body between "$tag$" (or "$$") and the next identical tag is copied whole; with no
            // closing tag it runs to the end.
            if (j < n && s[j] == u'$') {
                const QString tag = s.mid(i, j - i + 1);
                qsizetype end = s.indexOf(tag, j + 1);
                copyUntil(end < 0 ? n : end + tag.size());
            } else {
                // Digits cannot start a tag, so for a "$1" already in the text the scan stops at
                // once without a closing '$'. Only the '$' is copied, and the positional
                // placeholder passes through untouched.
                copyUntil(i + 1);
            }
        } else if (c == u':' && i + 1 < n && s[i + 1] == u':') {
            // Copying "::" as a pair keeps "x::int" from being read as a parameter named "int".
            copyUntil(i + 2);
        } else if (c == u':' && i + 1 < n && s[i + 1] == u'=') {
            copyUntil(i + 2);
        } else if (c == u':' && i + 1 < n && (isNameStart(s[i + 1]) || s[i + 1].isDigit())
                   && (i == 0 || !isNameChar(s[i - 1]))) {
            // A ':' right after a name character, as in "a:b", is not a parameter, while names may
            // start with a digit, which ":1" in BuscaValor uses. Lookup ignores case, so "a = :ID
            // OR b = :id" becomes "a = $1 OR b = $1" with the one name "ID", kept as first
            // written.
            qsizetype j = i + 1;
            while (j < n && isNameChar(s[j])) ++j;
            const QString name = s.mid(i + 1, j - i - 1);
            int idx = -1;
            for (int k = 0; k < m_names.size(); ++k)
                if (m_names[k].compare(name, Qt::CaseInsensitive) == 0) { idx = k; break; }
            if (idx < 0) {
                m_names.append(name);
                idx = int(m_names.size()) - 1;
            }
            out += u'$';
            out += QString::number(idx + 1);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    m_prepared = out.toUtf8();
    // Values and bound flags are resized to the names after every parse, so each parameter starts
    // unbound and reads as null.
    m_values = QList<QVariant>(m_names.size());
    m_bound = QList<bool>(m_names.size(), false);
}

QStringList Query::paramNames() const
{
    return m_names;
}

static int findName(const QStringList& names, const QString& name)
{
    for (int k = 0; k < names.size(); ++k)
        if (names[k].compare(name, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

bool Query::hasParam(const QString& name) const
{
    return findName(m_names, name) >= 0;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    const int k = findName(m_names, name);
    if (k < 0)
        throw DbError(QStringLiteral("Parâmetro '%1' não encontrado.").arg(name));
    m_values[k] = value;
    m_bound[k] = true;
}

void Query::unbindParams()
{
    for (auto& v : m_values)
        v = QVariant();
    m_bound.fill(false);
}

void Query::requireBound() const
{
    for (int k = 0; k < m_names.size(); ++k)
        if (!m_bound[k])
            throw DbError(QStringLiteral("Parâmetro '%1' sem valor.").arg(m_names[k]));
}

bool Query::isBound(const QString& name) const
{
    const int k = findName(m_names, name);
    return k >= 0 && m_bound[k];
}

QVariant Query::param(const QString& name) const
{
    const int k = findName(m_names, name);
    return k < 0 ? QVariant() : m_values[k];
}

void Query::clearParams()
{
    for (auto& v : m_values)
        v = QVariant();
    // Unlike unbindParams, this marks every parameter as given, so requireBound passes with all
    // values null.
    m_bound.fill(true);
}

void Query::open()
{
    exec();
}

void Query::exec()
{
    // The previous result is released before running, so isActive stays false until execParams
    // hands back a new one.
    close();
    QList<QByteArray> texts(m_values.size());
    QList<bool> nulls(m_values.size());
    QList<unsigned> oids(m_values.size());
    QList<int> formats(m_values.size());
    // Values are encoded in the order of m_names, so entry k fills "$k+1" in m_prepared.
    for (int k = 0; k < m_values.size(); ++k) {
        bool isNull = false;
        unsigned oid = 0;
        encodeParam(m_values[k], texts[k], isNull, oid);
        nulls[k] = isNull;
        oids[k] = oid;
        // Only bytea goes in binary format (1); every other value is sent as text (0).
        formats[k] = oid == 17 ? 1 : 0;
    }
    m_result = m_conn.execParams(m_prepared, texts, nulls, oids, formats);
}

void Query::close()
{
    m_result.reset();
}

QVariant Query::value(int row, const QString& column) const
{
    if (!m_result)
        return {};
    const int c = m_result->columnIndex(column);
    // An unknown column name throws, whereas with no result the method returns QVariant(); a row
    // or column out of range in the numeric overload also returns QVariant().
    if (c < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado.").arg(column));
    return value(row, c);
}

QVariant Query::value(int row, int column) const
{
    if (!m_result || row < 0 || row >= m_result->rowCount() || column < 0 || column >= m_result->columnCount())
        return {};
    return m_result->value(row, column);
}

QVariant Query::scalar() const
{
    if (!m_result || m_result->rowCount() == 0 || m_result->columnCount() == 0)
        return {};
    return m_result->value(0, 0);
}

} // namespace db
