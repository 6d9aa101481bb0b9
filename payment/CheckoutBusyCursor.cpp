/*
 * Waits for a checkout reply through the core's local waiter, showing the busy cursor only when
 * called on the application's own thread.
 */
#include "payment/CheckoutBusyCursor.h"

#include "framework/BusyCursor.h"

#include <QCoreApplication>
#include <QThread>
#include <optional>

namespace payment {

void EsperaComCursor::aguarda(QNetworkReply& reply)
{
    // Stays empty unless emplaced; when set, the cursor lasts until the wait returns.
    std::optional<fw::BusyCursor> cursor;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        cursor.emplace();
    EsperaResposta::local().aguarda(reply);
}

EsperaComCursor& EsperaComCursor::instancia()
{
    static EsperaComCursor espera;
    return espera;
}

} // namespace payment
