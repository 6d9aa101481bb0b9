/*
 * Exposes the C-linkage entry points the host calls, each forwarding to the single Module instance
 * through guardedExport, which catches every exception, keeps its UTF-8 text in module-wide state
 * and logs it, so the host can read it afterwards through VelnoLastError; the module itself starts
 * when the library loads, from a static object's constructor.
 */
#include "host/Exports.h"
#include "host/Module.h"

#include "framework/Abort.h"
#include "db/DbError.h"

#include <QByteArray>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHost, "velno.host")

namespace {

QByteArray g_lastError;
bool g_hasError = false;

template <typename F>
void guardedExport(const char* name, F fn) noexcept
{
    // Reset first, so a failure from an earlier call never shows after this one succeeds.
    g_hasError = false;
    g_lastError.clear();
    try {
        fn();
        return;
    } catch (const fw::SilentAbort&) {
        // A silent abort counts as a normal end: no error text is kept.
        return;
    } catch (const db::DbError& e) {
        g_lastError = e.message().toUtf8();
    } catch (const std::exception& e) {
        g_lastError = QByteArray(e.what());
    } catch (...) {
        g_lastError = QByteArrayLiteral("Erro desconhecido no módulo de telemarketing.");
    }
    g_hasError = true;
    qCWarning(lcHost) << name << "failed:" << g_lastError;
}

// Module start when the library is loaded.
struct ModuleLoad {
    ModuleLoad() { host::Module::instance().start(); }
} g_load;

} // namespace

extern "C" {

void DBSyncXE(void*, void*, const char* params)
{
    // A null parameter text is parsed as empty text.
    guardedExport("DBSyncXE", [&] { host::Module::instance().DBSyncXE(QByteArray(params ? params : "")); });
}

void SetEmpresa(double empresa)
{
    guardedExport("SetEmpresa", [&] { host::Module::instance().SetEmpresa(empresa); });
}

void Ex_F_Telemarketing(void*, unsigned char modal)
{
    // Any nonzero byte opens the work list modally.
    guardedExport("Ex_F_Telemarketing", [&] { host::Module::instance().Ex_F_Telemarketing(modal != 0); });
}

void LibExit(void)
{
    guardedExport("LibExit", [&] { host::Module::instance().LibExit(); });
}

void VelnoInstalaConsultasInscricao(const VelnoConsultasInscricao* consultas)
{
    guardedExport("VelnoInstalaConsultasInscricao", [&] { host::Module::instance().instalaConsultasInscricao(consultas); });
}

const char* VelnoLastError(void)
{
    // The pointer stays valid only until the next export call clears or replaces the text.
    return g_hasError ? g_lastError.constData() : nullptr;
}
}
