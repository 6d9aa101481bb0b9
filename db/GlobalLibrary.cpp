/*
 * Reads the installation's database settings and sets up each new database session. Each setting
 * comes from an environment variable when that variable is set, otherwise from the QSettings store
 * of "VELNO"/"Telemarketing". TGlobal_Library owns the module's Connection and installs
 * DBXConnectionAfterConnect as its after-connect hook, so the role password check, the role, the
 * language settings and the company run on every connect, automatic reconnections included.
 * defineEmpresa records the chosen company among the connection's session values, and the hook
 * reads it back from there. The module-wide instance and the shared connection are both reached
 * through CallContext::module().
 */
#include "db/GlobalLibrary.h"

#include "db/CallContext.h"
#include "db/Dialect.h"
#include "db/Query.h"

#include <QFile>
#include <QLocale>
#include <QSettings>

namespace db {

namespace {
// The company set after connecting, kept for automatic reconnections.
const QString kEmpresaAtual = QStringLiteral("EMPRESA ATUAL");
} // namespace

QString rolePasswordFromSettings()
{
    // The environment variable wins: the settings entry is read only when the variable is unset or
    // empty.
    QString path = qEnvironmentVariable("VELNO_ROLE_PASSWORD_FILE");
    if (path.isEmpty()) {
        QSettings s(QStringLiteral("VELNO"), QStringLiteral("Telemarketing"));
        path = s.value(QStringLiteral("database/rolePasswordFile")).toString();
    }
    if (path.isEmpty())
        throw DbError(QStringLiteral("Senha do papel VELNO_USER não configurada (VELNO_ROLE_PASSWORD_FILE)."));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Não foi possível ler a senha do papel VELNO_USER em %1: %2")
                          .arg(path, f.errorString()));
    // Only the first line is used, trimmed of its line end and spaces. An empty file yields an
    // empty password without throwing here.
    return QString::fromUtf8(f.readLine()).trimmed();
}

namespace {

// The environment variable first, then the settings file.
QString installationValue(QSettings& s, const char* env, const QString& key)
{
    const QString e = qEnvironmentVariable(env);
    // The emptiness test is on the untrimmed variable, so a variable of only spaces still wins and
    // trims to empty. Callers then treat it as not configured.
    return e.isEmpty() ? s.value(key).toString().trimmed() : e.trimmed();
}

void readSeconds(QSettings& s, const char* env, const QString& key, int& out)
{
    const QString v = installationValue(s, env, key);
    // Nothing configured keeps the default already held in the ConnectionSettings field.
    if (v.isEmpty())
        return;
    bool ok = false;
    const int n = v.toInt(&ok);
    // "30" gives 30. "-1", "90000", "1.5" or "abc" throw, naming both the key and the variable.
    if (!ok || n < 0 || n > 86400)
        throw DbError(QStringLiteral("Configuração %1 (%2) inválida: '%3'; informe um número inteiro de 0 a 86400.")
                          .arg(key, QString::fromLatin1(env), v));
    out = n;
}

} // namespace

ConnectionSettings connectionSettingsFromInstallation()
{
    ConnectionSettings c;
    QSettings s(QStringLiteral("VELNO"), QStringLiteral("Telemarketing"));
    readSeconds(s, "VELNO_DB_CONNECT_TIMEOUT", QStringLiteral("database/connectTimeoutSeconds"), c.connectTimeoutSeconds);
    readSeconds(s, "VELNO_DB_KEEPALIVES_IDLE", QStringLiteral("database/keepalivesIdleSeconds"), c.keepalivesIdleSeconds);
    readSeconds(s, "VELNO_DB_KEEPALIVES_INTERVAL", QStringLiteral("database/keepalivesIntervalSeconds"), c.keepalivesIntervalSeconds);
    readSeconds(s, "VELNO_DB_KEEPALIVES_COUNT", QStringLiteral("database/keepalivesCount"), c.keepalivesCount);
    readSeconds(s, "VELNO_DB_TCP_USER_TIMEOUT", QStringLiteral("database/tcpUserTimeoutSeconds"), c.tcpUserTimeoutSeconds);
    readSeconds(s, "VELNO_DB_STATEMENT_TIMEOUT", QStringLiteral("database/statementTimeoutSeconds"), c.statementTimeoutSeconds);
    readSeconds(s, "VELNO_DB_IDLE_IN_TRANSACTION_TIMEOUT", QStringLiteral("database/idleInTransactionTimeoutSeconds"),
                c.idleInTransactionTimeoutSeconds);
    const QString mode = installationValue(s, "VELNO_DB_SSLMODE", QStringLiteral("database/sslMode"));
    if (!mode.isEmpty()) {
        static const QStringList known{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                       QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        // The match is case-sensitive, so "Require" is refused.
        if (!known.contains(mode))
            throw DbError(QStringLiteral("Configuração database/sslMode (VELNO_DB_SSLMODE) inválida: '%1'; use um de: %2.")
                              .arg(mode, known.join(QStringLiteral(", "))));
        c.sslMode = mode;
    }
    const QString root = installationValue(s, "VELNO_DB_SSLROOTCERT", QStringLiteral("database/sslRootCert"));
    if (!root.isEmpty())
        c.sslRootCert = root;
    return c;
}

double companyFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    // The C locale is tried first, so "12.0" gives 12. Text it rejects is retried with Brazilian
    // Portuguese rules, where the comma is the decimal separator.
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t, &ok);
    return ok ? v : 0;
}

TGlobal_Library::TGlobal_Library()
{
    // The hook is set in the constructor, before any open, so the very first connect runs it as
    // well.
    m_conn.setAfterConnect(&TGlobal_Library::DBXConnectionAfterConnect);
    m_conn.setReconexaoAutomatica(true);
}

TGlobal_Library::~TGlobal_Library()
{
    m_conn.close();
    // The module registration is cleared only when it still points at this object, so a newer
    // instance stays registered.
    if (CallContext::module().library() == this)
        CallContext::module().setLibrary(nullptr);
}

void TGlobal_Library::DBXConnectionAfterConnect(Connection& c)
{
    {
        // The password check, role, language settings and company queries run in this order on
        // every connect.
        Query q(c, Dialect::checkRolePassword());
        q.setParam(QStringLiteral("senha"), rolePasswordFromSettings());
        q.exec();
    }
    Query(c, Dialect::setRole()).exec();
    Query(c, Dialect::setNlsParameters()).exec();
    // A reconnection restores the company the host chose last, not the
    // connection's default.
    const QString empresa = c.temValorSessao(kEmpresaAtual) ? c.valorSessao(kEmpresaAtual)
                                                            : c.params().extra.value(QStringLiteral("DEFAULT COMPANY"));
    Query q(c, Dialect::setEmpresa());
    q.setParam(QStringLiteral("empresa"), companyFromText(empresa));
    q.exec();
}

void defineEmpresa(Connection& c, double empresa)
{
    Query q(c, Dialect::setEmpresa());
    q.setParam(QStringLiteral("empresa"), empresa);
    q.exec();
    // The company is kept without decimals (12.0 is kept as "12"), and the after-connect hook
    // turns it back into a number with companyFromText.
    c.setValorSessao(kEmpresaAtual, QString::number(empresa, 'f', 0));
}

TGlobal_Library* TGlobal_Library::instance()
{
    return CallContext::module().library();
}

void TGlobal_Library::setInstance(TGlobal_Library* lib)
{
    CallContext::module().setLibrary(lib);
}

Connection& sharedConnection()
{
    return CallContext::module().connection();
}

} // namespace db
