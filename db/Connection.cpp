#include "Connection.h"
#include "Result.h"

#include <libpq-fe.h>

#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcDb, "velno.db")

namespace db {

namespace {

QString serverMessage(PGconn* c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

// libpq keyword/value pairs; the "server" text is itself a conninfo string
// ("host=/run/x dbname=velno") so it is expanded, and user/password are
// passed as separate values (never spliced into a string).
PGconn* connectWith(const ConnectionParams& p)
{
    QList<QByteArray> keys{"dbname", "user", "password", "client_encoding", "application_name"};
    QList<QByteArray> vals{p.server.toUtf8(), p.user.toUtf8(), p.password.toUtf8(), "UTF8",
                           "velno-telemarketing"};
    std::vector<const char*> k, v;
    for (int i = 0; i < keys.size(); ++i) {
        if (i < 3 && vals[i].isEmpty() && i != 0)
            continue;
        k.push_back(keys[i].constData());
        v.push_back(vals[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    // expand_dbname = 1: the dbname value may be a full connection string.
    return PQconnectdbParams(k.data(), v.data(), 1);
}

} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

bool Connection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void Connection::open()
{
    if (isOpen())
        return;
    close();
    PGconn* c = connectWith(m_params);
    if (!c)
        throw DbError(QStringLiteral("Sem memória para abrir a conexão com o banco de dados."));
    if (PQstatus(c) != CONNECTION_OK) {
        QString msg = serverMessage(c);
        PQfinish(c);
        qCWarning(lcDb) << "connect failed for user" << m_params.user << ":" << msg;
        throw DbError(msg, QStringLiteral("08001"));
    }
    m_conn = c;
    m_depth = 0;
    // Server notices go to the log, not to the terminal.
    PQsetNoticeProcessor(c, [](void*, const char* message) { qCDebug(lcDb) << QString::fromUtf8(message).trimmed(); }, nullptr);
    if (m_afterConnect) {
        try {
            m_afterConnect(*this);
        } catch (...) {
            close();
            throw;
        }
    }
}

void Connection::close()
{
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    m_depth = 0;
}

std::shared_ptr<Result> Connection::execParams(const QByteArray& sql, const QList<QByteArray>& values,
                                               const QList<bool>& nulls, const QList<unsigned>& types,
                                               const QList<int>& formats)
{
    if (!m_conn)
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta."), QStringLiteral("08003"));
    const int n = int(values.size());
    std::vector<const char*> vals(n);
    std::vector<int> lens(n), fmts(n);
    std::vector<Oid> oids(n);
    for (int i = 0; i < n; ++i) {
        vals[i] = nulls.value(i) ? nullptr : values[i].constData();
        lens[i] = int(values[i].size());
        fmts[i] = formats.value(i, 0);
        oids[i] = types.value(i, 0);
    }
    ++m_statements;
    PGresult* r = PQexecParams(m_conn, sql.constData(), n, oids.data(), vals.data(), lens.data(),
                               fmts.data(), 0);
    if (!r)
        throw DbError(serverMessage(m_conn), QStringLiteral("08006"));
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
        QString msg = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
        if (msg.isEmpty())
            msg = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        const QString state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        PQclear(r);
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // A lost connection is reported as such; the next open() starts a
            // fresh session (company back to the default one).
            qCWarning(lcDb) << "connection lost:" << msg;
        }
        throw DbError(msg.isEmpty() ? serverMessage(m_conn) : msg, state);
    }
    return std::make_shared<Result>(r);
}

std::shared_ptr<Result> Connection::exec(const QString& sql)
{
    if (!m_conn)
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta."), QStringLiteral("08003"));
    // Simple protocol: a fixed text may hold several statements.
    ++m_statements;
    PGresult* r = PQexec(m_conn, sql.toUtf8().constData());
    const auto st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
        QString msg = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
        const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
        if (r)
            PQclear(r);
        throw DbError(msg.isEmpty() ? serverMessage(m_conn) : msg, state);
    }
    return std::make_shared<Result>(r);
}

void Connection::begin()
{
    if (m_depth == 0)
        exec(QStringLiteral("BEGIN"));
    else
        exec(QStringLiteral("SAVEPOINT velno_sp%1").arg(m_depth));
    ++m_depth;
}

void Connection::commitLevel()
{
    if (m_depth <= 0)
        return;
    --m_depth;
    if (m_depth == 0)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE SAVEPOINT velno_sp%1").arg(m_depth));
}

void Connection::rollbackLevel()
{
    if (m_depth <= 0)
        return;
    --m_depth;
    if (!isOpen())
        return;
    if (m_depth == 0)
        exec(QStringLiteral("ROLLBACK"));
    else
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT velno_sp%1").arg(m_depth));
}

Transaction::Transaction(Connection& c) : m_conn(c)
{
    m_conn.begin();
    m_level = m_conn.m_depth;
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            rollback();
        } catch (const std::exception& e) {
            qCWarning(lcDb) << "rollback failed:" << e.what();
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_conn.m_depth != m_level)
        throw DbError(QStringLiteral("Transação aninhada ainda aberta."));
    m_done = true;
    m_conn.commitLevel();
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    // Unwind any inner level left open by an exception first.
    while (m_conn.m_depth > m_level)
        m_conn.rollbackLevel();
    m_conn.rollbackLevel();
}

} // namespace db
