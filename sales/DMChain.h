#pragma once
#include "sales/StatementDef.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace db {
class ClientDataSet;
class Connection;
class Provider;
class Query;
} // namespace db

namespace sales {

// One dataset of the call session: the query Q_<stem>, the provider that
// reads it and writes changes back, and the client dataset CDS_<stem> that
// caches the rows. The windows' data-aware controls bind to the client
// dataset, which therefore also plays the data source.
class DMChain {
public:
    DMChain(db::Connection& conn, const StatementDef& def);
    ~DMChain();
    DMChain(const DMChain&) = delete;
    DMChain& operator=(const DMChain&) = delete;

    const QString& name() const { return m_name; } // "Q_Cliente"
    QString stem() const;                           // "Cliente"

    db::Query& query() const { return *m_query; }
    db::Provider& provider() const { return *m_provider; }
    db::ClientDataSet& cds() const { return *m_cds; }

    // Replaces the statement text (no optional parameters, no formats); the
    // client dataset is closed first.
    void setSql(const QString& sql);
    // Replaces text, optional parameters and formats; the name stays.
    void setStatement(const StatementDef& def);
    const QList<FieldFormat>& formats() const { return m_formats; }
    // Close, set the parameters the statement has (others are ignored: the
    // callers pass one set to statements that use part of it), open. Values
    // of an earlier open are not kept: a parameter of the statement that is
    // neither given nor optional is an error naming it. The owner's values
    // (below) are set last: a caller cannot replace them.
    void reopen(const QVariantMap& params = {});

    // Binds as reopen does and runs a statement that writes (a scratch list),
    // without the client dataset.
    void execute(const QVariantMap& params = {});

    // Values the owning module binds at every open, whatever the caller
    // passes: its mode, its own scratch keys. Read at each reopen and
    // execute, and bound at once too, so the bare query carries them.
    using OwnerParams = std::function<QVariantMap()>;
    void setOwnerParams(OwnerParams f);

    // "Q_Cliente", "CDS_Cliente", "DTS_Cliente", "Cliente": the stem.
    static QString stemOf(QStringView name);

private:
    void bindAll(const QVariantMap& params);
    void bindOwnerParams();

    QString m_name;
    QStringList m_optional;
    QList<FieldFormat> m_formats;
    OwnerParams m_ownerParams;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<db::Provider> m_provider;
    std::unique_ptr<db::ClientDataSet> m_cds;
};

} // namespace sales
