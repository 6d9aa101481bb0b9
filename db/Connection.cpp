#include "db/Connection.h"
#include "db/GlobalLibrary.h"
#include "db/Result.h"

#include <libpq-fe.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDb, "velno.db")

namespace db {

namespace {

using Keywords = QList<QPair<QByteArray, QByteArray>>;

QString serverMessage(PGconn* c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

// libpq's own rule for "this dbname is a whole connection string".
bool isConnectionString(const QString& text)
{
    return text.contains(u'=') || text.startsWith(QLatin1String("postgresql://"))
        || text.startsWith(QLatin1String("postgres://"));
}

// The keywords the host's connection text sets, in libpq's order. A plain
// word is a database name.
Keywords parseServer(const QString& server)
{
    const QString text = server.trimmed();
    Keywords out;
    if (text.isEmpty())
        return out;
    if (!isConnectionString(text)) {
        out.append({QByteArray("dbname"), text.toUtf8()});
        return out;
    }
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(text.toUtf8().constData(), &err);
    if (!opts) {
        // libpq quotes the offending piece, which may be part of a password.
        QString why = err ? QString::fromUtf8(err).trimmed() : QStringLiteral("sem memória");
        if (err)
            PQfreemem(err);
        why.replace(QRegularExpression(QStringLiteral("\"[^\"]*\"")), QStringLiteral("\"...\""));
        throw DbError(QStringLiteral("Texto de conexão com o banco de dados inválido: %1").arg(why), QStringLiteral("08001"));
    }
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val)
            out.append({QByteArray(o->keyword), QByteArray(o->val)});
    PQconninfoFree(opts);
    return out;
}

QByteArray valueOf(const Keywords& kw, const char* key)
{
    for (const auto& [k, v] : kw)
        if (k == key)
            return v;
    return {};
}

bool hasKey(const Keywords& kw, const char* key)
{
    return std::any_of(kw.begin(), kw.end(), [key](const auto& e) { return e.first == key; });
}

bool isTcpHostList(const QByteArray& hosts)
{
    for (const QByteArray& h : hosts.split(',')) {
        const QByteArray t = h.trimmed();
        if (!t.isEmpty() && !t.startsWith('/') && !t.startsWith('@'))
            return true;
    }
    return false;
}

bool tcpFor(const Keywords& host)
{
    if (!valueOf(host, "hostaddr").trimmed().isEmpty())
        return true;
    QByteArray h = valueOf(host, "host");
    if (h.trimmed().isEmpty() && !hasKey(host, "host")) {
        h = qgetenv("PGHOST");
        if (h.trimmed().isEmpty())
            return !qgetenv("PGHOSTADDR").trimmed().isEmpty();
    }
    return isTcpHostList(h);
}

QByteArray number(int v)
{
    return QByteArray::number(std::max(v, 0));
}

PGconn* connectWith(const Keywords& kw)
{
    std::vector<const char*> k, v;
    for (const auto& [key, val] : kw) {
        k.push_back(key.constData());
        v.push_back(val.constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    return PQconnectdbParams(k.data(), v.data(), 0);
}

const QString kTransacaoPerdida = QStringLiteral(
    "A conexão com o banco de dados foi perdida no meio da operação: ela não foi concluída e nada dela foi gravado. "
    "Refaça a operação.");
const QString kSemReconexao = QStringLiteral(
    "A conexão com o banco de dados foi perdida e não pôde ser restabelecida. Verifique a rede e se o servidor de banco "
    "de dados está no ar e tente de novo; o que não foi confirmado não foi gravado.");
const QString kGravacaoIncerta = QStringLiteral(
    "A conexão com o banco de dados foi perdida enquanto uma gravação era enviada; não é possível saber se ela foi "
    "feita. Os dados são relidos do banco: confira antes de continuar.");
const QString kLeituraPerdida = QStringLiteral(
    "A conexão com o banco de dados foi perdida durante uma consulta. Tente de novo.");

bool resultOk(PGresult* r)
{
    const auto st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY;
}

QString resultText(PGresult* r, PGconn* c)
{
    QString t = r ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : QString();
    return t.isEmpty() && c ? serverMessage(c) : t;
}

} // namespace

bool Connection::leituraRepetivel(const QByteArray& sql)
{
    // Comments and string literals could hide or fake keywords; a statement
    // holding either is simply not repeated.
    if (sql.contains("--") || sql.contains("/*") || sql.contains('\'') || sql.contains(';'))
        return false;
    const QString text = QString::fromUtf8(sql).trimmed();
    static const QRegularExpression cifrao(QStringLiteral("\\$(?![0-9])")); // dollar quoting; $1 is a parameter
    if (cifrao.match(text).hasMatch())
        return false;
    static const QRegularExpression inicio(QStringLiteral("^(SELECT|WITH)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression escrita(
        QStringLiteral("\\b(INSERT|UPDATE|DELETE|MERGE|CALL|NEXTVAL|SETVAL|INTO|FOR\\s+UPDATE|FOR\\s+SHARE|LOCK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // A routine named with its schema or package may write (the ERP's
    // packages do both); plain built-ins (NVL, COALESCE, SUM) do not.
    static const QRegularExpression rotina(QStringLiteral("\\b\\w+\\s*\\.\\s*\\w+\\s*\\("));
    return inicio.match(text).hasMatch() && !escrita.match(text).hasMatch() && !rotina.match(text).hasMatch();
}

bool usesTcp(const ConnectionParams& p)
{
    return tcpFor(parseServer(p.server));
}

QList<QPair<QByteArray, QByteArray>> connectKeywords(const ConnectionParams& p, const ConnectionSettings& s)
{
    const Keywords host = parseServer(p.server);
    Keywords out;
    auto byDefault = [&](const char* key, const QByteArray& value) {
        if (!hasKey(host, key))
            out.append({QByteArray(key), value});
    };
    // A zero connect time-out is libpq's "wait for ever".
    if (s.connectTimeoutSeconds > 0)
        byDefault("connect_timeout", number(s.connectTimeoutSeconds));
    byDefault("keepalives", "1");
    byDefault("keepalives_idle", number(s.keepalivesIdleSeconds));
    byDefault("keepalives_interval", number(s.keepalivesIntervalSeconds));
    byDefault("keepalives_count", number(s.keepalivesCount));
    byDefault("tcp_user_timeout", number(s.tcpUserTimeoutSeconds * 1000));
    if (tcpFor(host)) {
        if (!s.sslMode.trimmed().isEmpty())
            byDefault("sslmode", s.sslMode.trimmed().toUtf8());
        if (!s.sslRootCert.trimmed().isEmpty())
            byDefault("sslrootcert", s.sslRootCert.trimmed().toUtf8());
    }
    // Later "-c" switches win, so the host's own options come last.
    QByteArray options = "-c statement_timeout=" + number(s.statementTimeoutSeconds) + "s"
                         " -c idle_in_transaction_session_timeout=" + number(s.idleInTransactionTimeoutSeconds) + "s";
    const QByteArray hostOptions = valueOf(host, "options").trimmed();
    if (!hostOptions.isEmpty())
        options += ' ' + hostOptions;
    out.append({QByteArray("options"), options});

    static const char* const mine[] = {"options", "user", "password", "client_encoding", "application_name"};
    for (const auto& e : host)
        if (std::none_of(std::begin(mine), std::end(mine), [&](const char* m) { return e.first == m; }))
            out.append(e);
    // user and password travel as values of their own, never spliced into text.
    const QByteArray user = p.user.isEmpty() ? valueOf(host, "user") : p.user.toUtf8();
    const QByteArray password = p.password.isEmpty() ? valueOf(host, "password") : p.password.toUtf8();
    if (!user.isEmpty())
        out.append({"user", user});
    if (!password.isEmpty())
        out.append({"password", password});
    out.append({QByteArray("client_encoding"), QByteArray("UTF8")});
    out.append({QByteArray("application_name"), QByteArray("velno-telemarketing")});
    return out;
}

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
    abre(false);
}

void Connection::abre(bool manterSessao)
{
    if (isOpen())
        return;
    const QMap<QString, QString> valores = m_valoresSessao;
    close();
    if (manterSessao)
        m_valoresSessao = valores;
    m_perdida = false;
    m_transacaoPerdida = false;
    const Keywords kw = connectKeywords(m_params, m_settings ? *m_settings : connectionSettingsFromInstallation());
    PGconn* c = connectWith(kw);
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
    m_perdida = false;
    m_transacaoPerdida = false;
    m_valoresSessao.clear();
    endAllLevels();
}

int Connection::onReconectado(Reconectado fn)
{
    const int id = m_proximoOuvinte++;
    m_ouvintes.emplace_back(id, std::move(fn));
    return id;
}

void Connection::removeReconectado(int id)
{
    m_ouvintes.erase(std::remove_if(m_ouvintes.begin(), m_ouvintes.end(), [id](const auto& o) { return o.first == id; }),
                     m_ouvintes.end());
}

// The session is gone: the server rolled back whatever was open. The handle
// is dropped; the next statement reconnects (or says why it cannot).
void Connection::perdeSessao(const QString& causa)
{
    qCWarning(lcDb) << "connection lost:" << causa << "(transaction depth" << m_depth << ")";
    if (m_depth > 0)
        m_transacaoPerdida = true;
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    m_perdida = true;
    endAllLevels();
}

void Connection::reconecta()
{
    // A server that is starting up or refusing for a moment (a restart)
    // answers at once: try again for a few seconds. A network that does not
    // answer costs one connect time-out only.
    QElapsedTimer relogio;
    relogio.start();
    for (int tentativa = 1;; ++tentativa) {
        QElapsedTimer esta;
        esta.start();
        try {
            abre(true);
            break;
        } catch (const DbError& e) {
            m_perdida = true;
            qCWarning(lcDb) << "reconnect attempt" << tentativa << "failed:" << e.message();
            if (esta.elapsed() < 1000 && relogio.elapsed() < 8000) {
                QThread::msleep(500);
                continue;
            }
            throw DbError(kSemReconexao, QStringLiteral("08001"));
        }
    }
    ++m_reconexoes;
    qCInfo(lcDb) << "connection re-established";
    const auto ouvintes = m_ouvintes;
    for (const auto& o : ouvintes) {
        try {
            o.second(*this);
        } catch (const std::exception& e) {
            qCCritical(lcDb) << "reconnection listener failed:" << e.what();
        }
    }
}

// The server holds nothing of ours any more (session ended, or the block was
// closed behind our back): every level ends as rolled back, and Transaction
// objects opened before go inert.
void Connection::endAllLevels()
{
    ++m_session;
    m_depth = 0;
    settle(1, false);
}

void Connection::checkUsable(Reenvio r)
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK) {
        // What the server said while we were idle: a session ended by the
        // server leaves its notice and the end of the stream here, read
        // before anything is sent (the second read sees the end).
        for (int i = 0; i < 2 && PQstatus(m_conn) == CONNECTION_OK; ++i)
            if (!PQconsumeInput(m_conn))
                break;
    }
    if (m_conn && PQstatus(m_conn) != CONNECTION_OK)
        perdeSessao(serverMessage(m_conn));
    if (m_transacaoPerdida)
        throw DbError(kTransacaoPerdida, QStringLiteral("08006"));
    if (m_conn)
        return;
    if (!m_perdida)
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta."), QStringLiteral("08003"));
    if (!m_reconexaoAutomatica || r == Reenvio::Nunca)
        throw DbError(QStringLiteral("A conexão com o banco de dados foi perdida; a transação em andamento, se havia uma, foi desfeita."),
                      QStringLiteral("08003"));
    reconecta();
}

std::shared_ptr<Result> Connection::run(Reenvio r, const std::function<PGresult*()>& send)
{
    checkUsable(r);
    ++m_statements;
    PGresult* res = send();
    if (resultOk(res))
        return std::make_shared<Result>(res);
    if (PQstatus(m_conn) == CONNECTION_OK)
        throwResultError(res);
    // Lost while the statement was on its way.
    const bool emTransacao = m_depth > 0;
    perdeSessao(resultText(res, m_conn));
    if (res)
        PQclear(res);
    if (emTransacao)
        throw DbError(kTransacaoPerdida, QStringLiteral("08006"));
    if (r != Reenvio::Leitura)
        throw DbError(kGravacaoIncerta, QStringLiteral("08007"));
    if (!m_reconexaoAutomatica)
        throw DbError(kLeituraPerdida, QStringLiteral("08006"));
    reconecta();
    ++m_statements;
    res = send();
    if (resultOk(res))
        return std::make_shared<Result>(res);
    if (PQstatus(m_conn) == CONNECTION_OK)
        throwResultError(res);
    perdeSessao(resultText(res, m_conn));
    if (res)
        PQclear(res);
    throw DbError(kSemReconexao, QStringLiteral("08006"));
}

void Connection::throwResultError(PGresult* r)
{
    QString msg = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (msg.isEmpty() && r)
        msg = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    if (msg.isEmpty())
        msg = serverMessage(m_conn);
    QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    const QString detail = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) : QString();
    if (r)
        PQclear(r);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The server has rolled back whatever was open; the next open()
        // starts a fresh session (company back to the default one).
        qCWarning(lcDb) << "connection lost:" << msg;
        endAllLevels();
        if (state.isEmpty())
            state = QStringLiteral("08006");
    }
    throw DbError(msg, state, detail);
}

std::shared_ptr<Result> Connection::execParams(const QByteArray& sql, const QList<QByteArray>& values,
                                               const QList<bool>& nulls, const QList<unsigned>& types,
                                               const QList<int>& formats)
{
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
    const Reenvio reenvio = leituraRepetivel(sql) ? Reenvio::Leitura : Reenvio::SeNaoEnviado;
    return run(reenvio, [&] {
        return PQexecParams(m_conn, sql.constData(), n, oids.data(), vals.data(), lens.data(), fmts.data(), 0);
    });
}

std::shared_ptr<Result> Connection::exec(const QString& sql)
{
    // Simple protocol: a fixed text may hold several statements.
    const QByteArray text = sql.toUtf8();
    const Reenvio reenvio = leituraRepetivel(text) ? Reenvio::Leitura : Reenvio::SeNaoEnviado;
    return run(reenvio, [&] { return PQexec(m_conn, text.constData()); });
}

// A transaction-control statement; returns the server's command tag. Sent
// on the session it belongs to or not at all: a COMMIT on a new session
// would answer COMMIT for nothing.
QByteArray Connection::control(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    const auto r = run(Reenvio::Nunca, [&] { return PQexec(m_conn, text.constData()); });
    return QByteArray(PQcmdStatus(r->handle()));
}

void Connection::onSettled(SettledHook hook)
{
    if (!hook)
        return;
    if (m_depth == 0) {
        hook(true);
        return;
    }
    m_hooks.push_back({m_depth, std::move(hook)});
}

// Ends the hooks of `fromLevel` and deeper.
void Connection::settle(int fromLevel, bool committed)
{
    std::vector<Hook> ending;
    auto keep = std::stable_partition(m_hooks.begin(), m_hooks.end(), [fromLevel](const Hook& h) { return h.level < fromLevel; });
    std::move(keep, m_hooks.end(), std::back_inserter(ending));
    m_hooks.erase(keep, m_hooks.end());
    if (!committed)
        std::reverse(ending.begin(), ending.end());
    for (Hook& h : ending) {
        try {
            h.fn(committed);
        } catch (const std::exception& e) {
            qCCritical(lcDb) << "transaction hook failed:" << e.what();
        }
    }
}

void Connection::begin()
{
    if (m_depth == 0) {
        // Nothing is open yet, so a lost session may be replaced first.
        checkUsable(Reenvio::SeNaoEnviado);
        control(QStringLiteral("BEGIN"));
    } else {
        checkUsable();
        control(QStringLiteral("SAVEPOINT velno_sp%1").arg(m_depth));
    }
    ++m_depth;
}

void Connection::commitLevel()
{
    if (m_depth <= 0)
        return;
    checkUsable();
    const int level = m_depth;
    const PGTransactionStatusType ts = PQtransactionStatus(m_conn);
    if (ts == PQTRANS_INERROR) {
        // The server would answer COMMIT with ROLLBACK and no error.
        rollbackLevel();
        throw DbError(level == 1 ? QStringLiteral("A transação foi desfeita: um comando dentro dela falhou, e nada do que "
                                                  "ela gravou foi mantido.")
                                 : QStringLiteral("A parte aninhada da transação foi desfeita: um comando dentro dela falhou."),
                      QStringLiteral("25P02"));
    }
    if (ts != PQTRANS_INTRANS) {
        endAllLevels();
        throw DbError(QStringLiteral("A transação foi encerrada fora do controle do módulo; não se sabe o que foi gravado."),
                      QStringLiteral("25000"));
    }
    --m_depth;
    if (m_depth == 0) {
        QByteArray tag;
        try {
            tag = control(QStringLiteral("COMMIT"));
        } catch (...) {
            settle(1, false); // a failed COMMIT ends the transaction
            throw;
        }
        if (tag != "COMMIT") {
            settle(1, false);
            throw DbError(QStringLiteral("O banco de dados desfez a transação em vez de gravá-la (resposta %1).")
                              .arg(QString::fromLatin1(tag)),
                          QStringLiteral("40000"));
        }
        settle(1, true);
        return;
    }
    try {
        control(QStringLiteral("RELEASE SAVEPOINT velno_sp%1").arg(m_depth));
    } catch (...) {
        settle(level, false);
        if (isOpen()) {
            try {
                control(QStringLiteral("ROLLBACK TO SAVEPOINT velno_sp%1; RELEASE SAVEPOINT velno_sp%1").arg(m_depth));
            } catch (const DbError& e) {
                qCWarning(lcDb) << "savepoint not rolled back:" << e.message();
            }
        }
        throw;
    }
    for (Hook& h : m_hooks)
        if (h.level == level)
            h.level = level - 1;
}

void Connection::rollbackLevel()
{
    if (m_depth <= 0)
        return;
    const int level = m_depth;
    --m_depth;
    settle(level, false);
    if (!isOpen()) {
        if (m_conn)
            endAllLevels();
        return;
    }
    if (m_depth == 0)
        control(QStringLiteral("ROLLBACK"));
    else
        // Released as well, so failures in a long loop do not pile up savepoints.
        control(QStringLiteral("ROLLBACK TO SAVEPOINT velno_sp%1; RELEASE SAVEPOINT velno_sp%1").arg(m_depth));
}

Transaction::Transaction(Connection& c) : m_conn(c)
{
    m_conn.begin();
    m_level = m_conn.m_depth;
    m_session = m_conn.m_session;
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
    if (m_session != m_conn.m_session) {
        m_done = true;
        if (m_level == 1)
            m_conn.fimDaTransacaoPerdida();
        throw DbError(QStringLiteral("A conexão com o banco de dados foi perdida; a transação foi desfeita pelo servidor e "
                                     "nada foi gravado."),
                      QStringLiteral("08006"));
    }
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
    if (m_session != m_conn.m_session) {
        if (m_level == 1)
            m_conn.fimDaTransacaoPerdida();
        return; // the server ended it with the session
    }
    // Unwind any inner level left open by an exception first.
    while (m_conn.m_depth > m_level)
        m_conn.rollbackLevel();
    m_conn.rollbackLevel();
}

} // namespace db
