#pragma once
#include "db/DbError.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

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

// How long a connection may wait and how a TCP link is secured. Every value
// is a setting of the installation (connectionSettingsFromInstallation() in
// GlobalLibrary.h); these defaults hold when none is set. Zero turns a
// time-out off.
//
// What a silent network drop costs with the defaults: a connect gives up
// after 10 s; an idle or waiting link is declared dead after about 60 s
// (keepalive probes after 30 s idle, every 10 s, 3 lost), data the server
// never acknowledges after 60 s. On the server side a statement is
// cancelled after 60 s and a session left idle inside a transaction ends
// after 60 s, so a vanished workstation never keeps rows locked.
//
// The host's connection text wins for every libpq keyword it names itself
// (connect_timeout, keepalives*, tcp_user_timeout, sslmode, sslrootcert);
// its "options" come after ours, so its own "-c statement_timeout=..." wins
// too. user, password, client_encoding and application_name are always the
// module's.
struct ConnectionSettings {
    int connectTimeoutSeconds = 10;
    int keepalivesIdleSeconds = 30;
    int keepalivesIntervalSeconds = 10;
    int keepalivesCount = 3;
    int tcpUserTimeoutSeconds = 60;
    int statementTimeoutSeconds = 60;
    int idleInTransactionTimeoutSeconds = 60;
    // TCP links only: a unix socket never leaves the machine.
    QString sslMode = QStringLiteral("verify-full");
    QString sslRootCert; // empty: libpq's default (~/.postgresql/root.crt)
};

// The libpq keywords and values a connect uses (expand_dbname off), in
// order. Exposed so the precedence rules above can be checked without a
// server. Throws DbError for a connection text libpq cannot parse.
QList<QPair<QByteArray, QByteArray>> connectKeywords(const ConnectionParams& p, const ConnectionSettings& s);
// True when the connection text (or PGHOST/PGHOSTADDR when it names no host)
// reaches the server over TCP rather than a unix socket.
bool usesTcp(const ConnectionParams& p);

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
    // Time-outs and TLS of the next open(). Without a call, open() reads the
    // installation's settings every time.
    void setSettings(const ConnectionSettings& s) { m_settings = s; }
    void useInstallationSettings() { m_settings.reset(); }
    // Runs after every successful connect; an exception makes open() fail
    // and leaves the connection closed.
    void setAfterConnect(AfterConnect fn) { m_afterConnect = std::move(fn); }

    void open();  // throws DbError with the server's own message
    void close();
    bool isOpen() const;

    // Reconnection of a lost session (the module's shared connection turns
    // it on). A loss is found on the next statement: before a statement is
    // sent, whatever the server said meanwhile is read, so a session ended
    // while idle (backend terminated, server restarted) is noticed before
    // anything leaves. Then:
    //  - outside a transaction, the connection opens again with the full
    //    session set-up (setAfterConnect), the reconnection listeners run,
    //    and the statement is sent on the new session: it never reached the
    //    old one;
    //  - inside a transaction, the server has rolled it back: the statement
    //    throws "not done" (08006) and so does every statement until the
    //    outermost Transaction of the lost session has ended, so nothing of
    //    the rest of the unit can slip through in auto-commit; the next
    //    statement after that reconnects;
    //  - lost while a statement was on its way, a read (a SELECT or WITH with
    //    no data-changing keyword and no schema-qualified routine call, which
    //    may write) is sent once more on the new session; anything else may
    //    or may not have been kept by the server (08007), and the caller
    //    re-reads instead of trusting what it holds;
    //  - a COMMIT, ROLLBACK or savepoint command is never sent again.
    // Messages are the module's own, never libpq's text (which goes to the
    // log). When the server cannot be reached, the statement throws 08001
    // saying what to do, and the next statement tries again.
    void setReconexaoAutomatica(bool on) { m_reconexaoAutomatica = on; }
    bool reconexaoAutomatica() const { return m_reconexaoAutomatica; }
    // Listeners run after every automatic reconnection, at depth 0, before
    // the statement that found the loss: they restore session state the
    // module keeps on the server (scratch lists, the call's temporary items)
    // and schedule what a person should see. They must not throw (a failure
    // is logged) and must not remove listeners while running.
    using Reconectado = std::function<void(Connection&)>;
    int onReconectado(Reconectado fn);
    void removeReconectado(int id);
    // Values of the session that an automatic reconnection's set-up restores
    // (the company set last); an explicit open() or close() forgets them, so
    // a new session starts from the connection's parameters.
    void setValorSessao(const QString& nome, const QString& valor) { m_valoresSessao.insert(nome, valor); }
    QString valorSessao(const QString& nome) const { return m_valoresSessao.value(nome); }
    bool temValorSessao(const QString& nome) const { return m_valoresSessao.contains(nome); }
    // Automatic reconnections so far.
    quint64 reconexoes() const { return m_reconexoes; }
    // What the agent is told after an automatic reconnection.
    static QString avisoReconexao() { return QStringLiteral("A conexão com o banco de dados foi restabelecida"); }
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

    // Whether a statement lost on its way may be sent again (see above).
    static bool leituraRepetivel(const QByteArray& sql);

    // Transaction depth as seen by the module (0 = auto-commit). A lost
    // connection ends every level at once: the server has rolled back.
    int transactionDepth() const { return m_depth; }

    // Work written inside a transaction is kept only if the outermost
    // transaction commits. State that follows what was written (a dataset's
    // change log) registers here at the current level and hears once how it
    // ended: true after the outermost COMMIT succeeded, false when this level
    // or one around it rolled back, a commit was refused, or the session
    // ended. A released savepoint hands its hooks to the level around it.
    // Rollbacks call hooks newest first, commits oldest first. Outside a
    // transaction the hook runs at once with true. Hooks must not throw.
    using SettledHook = std::function<void(bool committed)>;
    void onSettled(SettledHook hook);

private:
    friend class Transaction;
    void begin();
    void commitLevel();
    void rollbackLevel();
    // How a statement may be re-sent after a loss.
    enum class Reenvio { Nunca, SeNaoEnviado, Leitura };
    void checkUsable(Reenvio r = Reenvio::Nunca);
    std::shared_ptr<Result> run(Reenvio r, const std::function<PGresult*()>& send);
    void abre(bool manterSessao);
    void perdeSessao(const QString& causa);
    void reconecta();
    void fimDaTransacaoPerdida() { m_transacaoPerdida = false; }
    void endAllLevels();
    void settle(int fromLevel, bool committed);
    QByteArray control(const QString& sql);
    [[noreturn]] void throwResultError(PGresult* r);

    struct Hook {
        int level;
        SettledHook fn;
    };

    ConnectionParams m_params;
    std::optional<ConnectionSettings> m_settings;
    AfterConnect m_afterConnect;
    PGconn* m_conn = nullptr;
    quint64 m_statements = 0;
    int m_depth = 0;
    quint64 m_session = 0; // moves whenever every level ends at once
    std::vector<Hook> m_hooks;
    bool m_reconexaoAutomatica = false;
    bool m_perdida = false;          // lost; the next statement reconnects
    bool m_transacaoPerdida = false; // lost inside a transaction not yet ended
    quint64 m_reconexoes = 0;
    QMap<QString, QString> m_valoresSessao;
    int m_proximoOuvinte = 1;
    std::vector<std::pair<int, Reconectado>> m_ouvintes;
};

// Scoped transaction. The outermost opener owns BEGIN/COMMIT; nested users
// get a savepoint, so "ignore the failure and go on" inside a transaction
// rolls back only the nested part. Destroyed without commit() => rollback.
//
// commit() never reports success for work the server did not keep: a
// transaction (or savepoint) in which a statement failed is rolled back and
// commit() throws (SQLSTATE 25P02), as it does when the server answers
// COMMIT with anything but COMMIT, or when the session was lost meanwhile
// (08006). A caller that catches a database error and goes on must have run
// the failing part under its own nested Transaction.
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
    quint64 m_session;
    bool m_done = false;
};

// Runs `fn` under a savepoint when a transaction is open, directly otherwise,
// so a caller may catch the failure of `fn` and go on without dooming the
// transaction around it.
template<typename F>
auto underSavepoint(Connection& c, F&& fn) -> decltype(fn())
{
    if (c.transactionDepth() == 0)
        return fn();
    Transaction sp(c);
    if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        sp.commit();
    } else {
        auto r = fn();
        sp.commit();
        return r;
    }
}

} // namespace db
