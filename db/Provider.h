#pragma once
#include "db/ClientDataSet.h"
#include "db/DbError.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace db {

class Query;
class Result;

// Feeds a ClientDataSet from a Query and writes its changes back.
//
// Writing: one statement per changed row, values always bound:
//   UPDATE <table> SET <changed InUpdate columns> WHERE <key>
//   INSERT INTO <table> (<InUpdate columns with a value>) VALUES (...)
//   DELETE FROM <table> WHERE <key>
// The key is made of the InKey fields; when no field has InKey, of the InWhere
// fields (a null original value becomes IS NULL). Key values are the row's
// original values. Only Data fields are ever written; fields with empty flags
// (joined or computed columns) never appear. Column names are quoted as the
// server spells them. An UPDATE or DELETE must touch exactly one row.
class Provider {
public:
    explicit Provider(Query& query);

    Query& query() const { return m_query; }

    // "VELNO_CRM.AGENDA_CALLCENTER". Without it, the table of a simple
    // single-table "SELECT ... FROM table" query is used.
    void setUpdateTable(const QString& table); // throws DbError for a malformed name
    QString updateTable() const;               // empty when it cannot be told

    // Runs the query and hands over its rows (the query is closed again).
    std::shared_ptr<Result> fetch();

    struct Statement {
        QString sql; // empty: nothing to write for that row
        QStringList paramNames;
        QVariantList values;
    };
    Statement statementFor(const ClientDataSet& ds, RowId id) const;
    // Runs the statement of one row; throws DbError (the server's error, or
    // "Registro não encontrado ou alterado por outro usuário." when the key
    // found no row).
    void applyRow(ClientDataSet& ds, RowId id);

    // Statements run by applyRow, oldest first.
    const QStringList& appliedStatements() const { return m_log; }
    void clearAppliedStatements() { m_log.clear(); }

    // Derives the update table from a statement text; empty when the
    // statement is not a plain single-table select.
    static QString tableFromSelect(const QString& sql);

private:
    QString identifier(const Field& f) const;
    Query& m_query;
    QString m_table;
    QStringList m_log;
};

} // namespace db
