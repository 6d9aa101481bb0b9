#include "GlobalLibrary.h"
#include "Dialect.h"
#include "Query.h"

#include <QFile>
#include <QLocale>
#include <QSettings>

namespace db {

namespace {
TGlobal_Library* g_instance = nullptr;
}

QString rolePasswordFromSettings()
{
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
    return QString::fromUtf8(f.readLine()).trimmed();
}

double companyFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t, &ok);
    return ok ? v : 0;
}

TGlobal_Library::TGlobal_Library()
{
    m_conn.setAfterConnect(&TGlobal_Library::DBXConnectionAfterConnect);
}

TGlobal_Library::~TGlobal_Library()
{
    m_conn.close();
    if (g_instance == this)
        g_instance = nullptr;
}

void TGlobal_Library::DBXConnectionAfterConnect(Connection& c)
{
    {
        Query q(c, Dialect::checkRolePassword());
        q.setParam(QStringLiteral("senha"), rolePasswordFromSettings());
        q.exec();
    }
    Query(c, Dialect::setRole()).exec();
    Query(c, Dialect::setNlsParameters()).exec();
    Query q(c, Dialect::setEmpresa());
    q.setParam(QStringLiteral("empresa"), companyFromText(c.params().extra.value(QStringLiteral("DEFAULT COMPANY"))));
    q.exec();
}

TGlobal_Library* TGlobal_Library::instance()
{
    return g_instance;
}

void TGlobal_Library::setInstance(TGlobal_Library* lib)
{
    g_instance = lib;
}

Connection& sharedConnection()
{
    if (!g_instance)
        throw DbError(QStringLiteral("Biblioteca global não carregada."));
    return g_instance->DBXConnection();
}

} // namespace db
