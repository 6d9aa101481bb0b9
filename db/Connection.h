#pragma once
#include "DbError.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

typedef struct pg_conn PGconn;

namespace db {

class Result;

// Connection parameters as the host hands them over: database (server),
// user, password and extra named parameters such as "DEFAULT COMPANY".
struct ConnectionParams {
    QString server;   // libpq connection string or "host=... dbname=..." text
    QString user;
    QString password; // never logged
    QMap<QString, QString> extra;
};

// The one shared connection of the module (DBXConnection).
// Statements run in auto-commit unless a Transaction is open. Every
// statement is counted, so tests and benchmarks can track round trips.
class Connection {
public:
    using AfterConnect = std::function<void(Connection&)>;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setParams(const ConnectionParams& p) { m_params = p; }
    const ConnectionParams& params() const { return m_params; }
    ConnectionParams& params() { return m_params; }
    // Runs after every successful connect; an exception makes open() fail
    // and leaves the connection closed.
    void setAfterConnect(AfterConnect fn) { m_afterConnect = std::move(fn); }

    void open();  // throws DbError with the server's own message
    void close();
    bool isOpen() const;
    PGconn* handle() const { return m_conn; }

    // Low level: runs `sql` (already in $n form) with text-form parameters.
    // `types` holds the parameter type OIDs (0 = let the server infer).
    // Throws DbError; on success returns the result (may be empty).
    std::shared_ptr<Result> execParams(const QByteArray& sql, const QList<QByteArray>& values,
                                       const QList<bool>& nulls, const QList<unsigned>& types,
                                       const QList<int>& formats = {});
    // Convenience for fixed statements without parameters.
    std::shared_ptr<Result> exec(const QString& sql);

    quint64 statementCount() const { return m_statements; }

    // Transaction depth as seen by the module (0 = auto-commit).
    int transactionDepth() const { return m_depth; }

private:
    friend class Transaction;
    void begin();
    void commitLevel();
    void rollbackLevel();

    ConnectionParams m_params;
    AfterConnect m_afterConnect;
    PGconn* m_conn = nullptr;
    quint64 m_statements = 0;
    int m_depth = 0;
};

// Scoped transaction. The outermost opener owns BEGIN/COMMIT; nested users
// get a savepoint, so "ignore the failure and go on" inside a transaction
// rolls back only the nested part. Destroyed without commit() => rollback.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    bool isOutermost() const { return m_level == 1; }

private:
    Connection& m_conn;
    int m_level;
    bool m_done = false;
};

} // namespace db
