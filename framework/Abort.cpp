#include "framework/Abort.h"

#include "db/DbError.h"
#include "framework/Dialogs.h"

#include <QDebug>
#include <QString>

namespace fw {

const char* const ErrorBoxTitle = "Erro";

QString currentExceptionText()
{
    try {
        throw;
    } catch (const db::DbError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

bool guardEvent(const std::function<void()>& fn) noexcept
{
    try {
        fn();
        return true;
    } catch (const SilentAbort&) {
        return false;
    } catch (...) {
        QString text = currentExceptionText();
        try {
            Dialogs::error(QString::fromUtf8(ErrorBoxTitle), text);
        } catch (...) {
            // The error box itself failed (e.g. a scripted one threw):
            // never let that escape into the event loop.
            qCritical().noquote() << "error box failed for:" << text;
        }
        return false;
    }
}

} // namespace fw
