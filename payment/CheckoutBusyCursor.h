#pragma once
#include "payment/CheckoutWait.h"

namespace payment {

// The window side's wait for a checkout request: the core's wait with the
// busy cursor over it while the request is out. The cursor belongs to the
// user-interface thread; a request from another thread waits without it.
// A window that runs the link operations installs it:
//     checkout.setEspera(EsperaComCursor::instancia());
class EsperaComCursor final : public EsperaResposta {
public:
    void aguarda(QNetworkReply& reply) override;
    // One shared, stateless instance.
    static EsperaComCursor& instancia();
};

} // namespace payment
