#pragma once
#include "db/Connection.h"
#include "db/Result.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace db {

// A statement text with named parameters (":NAME", matched without regard
// to letter case; a name used twice is one parameter). Values are bound,
// never pasted into the text. Close / set parameters / reopen as windows do.
//
// Binding: QVariant types map to the server's types -- int types, double,
// db::Decimal, QString, QDate, QDateTime, bool, QByteArray (bytea); a null
// QVariant binds SQL NULL. Numbers, texts and dates travel untyped so the
// server takes the type from the context (as the ERP's database does); write
// CAST(:x AS type) where the context cannot tell.
// A parameter never given a value reads as null (the search components rely
// on it); callers that must not run with a forgotten value unbind first and
// call requireBound() before opening.
class Query {
public:
    explicit Query(Connection& c, const QString& sql = {});

    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    QStringList paramNames() const; // in order of first appearance, as written

    void setParam(const QString& name, const QVariant& value); // throws on unknown name
    bool isBound(const QString& name) const; // given a value (null included) since the text was set
    void unbindParams();                      // every value back to "never given"
    void requireBound() const;                // throws DbError naming the first parameter without a value
    QVariant param(const QString& name) const;
    bool hasParam(const QString& name) const;
    void clearParams(); // every value null (and given)

    void open();  // runs the statement and keeps its rows
    void exec();  // runs the statement; rows, if any, are kept as well
    void close();
    bool isActive() const { return bool(m_result); }

    const std::shared_ptr<Result>& result() const { return m_result; }
    int rowCount() const { return m_result ? m_result->rowCount() : 0; }
    QVariant value(int row, const QString& column) const;
    QVariant value(int row, int column) const;
    // First column of the first row, QVariant() when there is no row.
    QVariant scalar() const;
    long long rowsAffected() const { return m_result ? m_result->affectedRows() : 0; }

    Connection& connection() const { return m_conn; }

    // The statement as sent to the server ($1..$n); exposed for tests.
    const QByteArray& preparedText() const { return m_prepared; }

private:
    void parse();
    Connection& m_conn;
    QString m_sql;
    QByteArray m_prepared;
    QStringList m_names;          // as written, first appearance
    QList<QVariant> m_values;
    QList<bool> m_bound;
    std::shared_ptr<Result> m_result;
};

// Converts one QVariant to the text form and type OID sent to the server.
// Throws DbError("Tipo de dado inválido!") for types that cannot be bound.
void encodeParam(const QVariant& v, QByteArray& text, bool& isNull, unsigned& oid);

} // namespace db
