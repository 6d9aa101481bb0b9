#pragma once

class QNetworkReply;

namespace payment {

// How the calling thread waits for the answer to one checkout request.
//
// A request is synchronous for its caller, but the network layer makes
// progress only while the calling thread handles its events: a waiter
// handles them until `reply` has finished. The request's time-out and the
// answer's size cap abort the reply, so it always finishes.
//
// The core's own waiter (local()) runs a local event loop that leaves user
// input queued; it serves any thread, so tests, a worker thread or a load
// simulation use it as it is. What a person sees while waiting (the busy
// cursor) belongs to the window side, which installs its own waiter
// (payment/CheckoutBusyCursor.h) through TCieloCheckout::setEspera or
// TValdorinCheckoutConn::setEspera.
class EsperaResposta {
public:
    virtual ~EsperaResposta() = default;
    // Returns once `reply` has finished. Called only with an unfinished reply.
    virtual void aguarda(QNetworkReply& reply) = 0;

    // The core's waiter: no cursor, nothing shown. One shared, stateless instance.
    static EsperaResposta& local();
};

} // namespace payment
