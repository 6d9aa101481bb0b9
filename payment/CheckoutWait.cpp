#include "payment/CheckoutWait.h"

#include <QEventLoop>
#include <QNetworkReply>

namespace payment {

namespace {

class EsperaLocal final : public EsperaResposta {
public:
    void aguarda(QNetworkReply& reply) override
    {
        QEventLoop loop;
        QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Timers and the network keep running; what the agent types waits
        // until the answer is in.
        if (!reply.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
};

} // namespace

EsperaResposta& EsperaResposta::local()
{
    static EsperaLocal espera;
    return espera;
}

} // namespace payment
