#pragma once
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// What every test binary sets before its application object exists: the
// ERP server's time zone (the agents' desktops run on it) and a private
// configuration folder, so what tests save (the filter file, settings) never
// reaches the user's own. The folder lives as long as the returned object.
std::unique_ptr<QTemporaryDir> prepareTestProcess();

// A fresh configuration folder (the filter file, settings) for one test,
// the process's own folder back afterwards.
class ScopedConfigFolder {
public:
    ScopedConfigFolder();
    ~ScopedConfigFolder();
    ScopedConfigFolder(const ScopedConfigFolder&) = delete;
    ScopedConfigFolder& operator=(const ScopedConfigFolder&) = delete;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// After the application object exists: the module's pt_BR locale.
void setModuleLocale();

} // namespace testsupport
