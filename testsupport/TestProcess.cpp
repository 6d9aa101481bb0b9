/*
 * Sets up the test process environment: a default time zone when TZ is unset, a temporary XDG
 * configuration folder and a pt_BR default locale. ScopedConfigFolder swaps in a new folder for
 * one test, then restores the old value or unsets it.
 */
#include "testsupport/TestProcess.h"

#include <QFile>
#include <QLocale>
#include <ctime>

namespace testsupport {

std::unique_ptr<QTemporaryDir> prepareTestProcess()
{
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
    }
    auto configHome = std::make_unique<QTemporaryDir>();
    if (configHome->isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome->path()));
    return configHome;
}

ScopedConfigFolder::ScopedConfigFolder() : m_previous(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
}

ScopedConfigFolder::~ScopedConfigFolder()
{
    if (m_previous.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_previous);
}

void setModuleLocale()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

} // namespace testsupport
