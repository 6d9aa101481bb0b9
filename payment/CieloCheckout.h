#pragma once
#include <QString>

namespace db {
class Connection;
}

namespace payment {

class EsperaResposta;
class TValdorinCheckoutConn;
struct CheckoutRequest;

// The payment-link client (unit Cielo.API.Checkout): creates, queries, voids
// and deletes the payment link of an order charged to a card, and records
// every step on the order (VELNO_VEN.PEDIDO) and in its card-transaction
// history (VELNO_VEN.HISTORICO_TRANSACAO_CARTAO). All traffic and the
// integration log go through TValdorinCheckoutConn, one per operation.
//
// Every operation takes the order id as text, gives the service's answer in
// AJsonRetorno and returns "OK" or the failure text; it never throws.
//
// One payable link per order: CriarLinkPagamento claims the order (columns
// LINK_RESERVA* of VELNO_VEN.PEDIDO) with one conditional update, committed
// before the request, and refuses while the order has a live link
// (CARTAO_SITUACAO 'P', 'A' or 'R') or another creation holds the claim. The
// recording of the new link clears the claim in its own transaction; a
// creation that surely made nothing releases it; one that may have made a link
// the order does not know of (no answer, an unreadable answer, a link that
// could not be deleted again) leaves it marked 'I', and every later creation
// is refused until someone checked the service and cleared it.
// Money travels as whole cents; the service's time stamps are stored in the
// database server's local time.
//
// An operation runs in four steps: read the order (lePedido), check it and,
// for a new link, claim it (confere, which gives the request), send the
// request (envia) and record the answer (grava).
class TCieloCheckout {
public:
    TCieloCheckout() = default;

    QString CriarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoIDLink(const QString& AIdPedido, QString& AJsonRetorno);
    QString CancelarTransacao(const QString& AIdPedido, QString& AJsonRetorno);
    QString ExcluirLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);

    // The text of the first scalar member named `value` (trimmed, any
    // letter case) found depth first in `json`; "" when none.
    static QString getCamposJsonString(const QString& json, const QString& value);

    // Status text of the service -> code 1..8, 0 when unknown (only ASCII
    // letters are upper-cased before the comparison).
    static int CodigoStatusPagamento(const QString& status);
    // The history's name of a status code; "" for any other value.
    static QString DescricaoStatusPagamento(int codigo);

    // HTTP time-out of the operations' requests (0: the setting's).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // How the operations' requests are waited for (the window side's busy
    // cursor, payment/CheckoutBusyCursor.h); the core's own wait unless set.
    // Not owned: it must outlive this instance.
    void setEspera(EsperaResposta& espera) { m_espera = &espera; }

    // Message of a voided transaction that the service did not confirm.
    static QString mensagemCancelamentoNaoConfirmado(int status);

private:
    struct Pedido;
    class ReservaLink;
    enum class Operacao { Criar, Consultar, Cancelar, Excluir };
    QString executa(Operacao op, const QString& AIdPedido, QString& AJsonRetorno);
    // `avisoReserva`: why the order's claim on a new link could not be ended.
    QString executa(Operacao op, const QString& AIdPedido, QString& AJsonRetorno, QString& avisoReserva);

    // The steps. Each throws the failure that ends the operation.
    Pedido lePedido(db::Connection& c, Operacao op, const QString& AIdPedido) const;
    // `reserva`: the claim to take, for a new link only.
    CheckoutRequest confere(db::Connection& c, Operacao op, const Pedido& p, ReservaLink* reserva) const;
    // "OK" or the service's failure; the answer in `AJsonRetorno`.
    QString envia(TValdorinCheckoutConn& conn, const Pedido& p, CheckoutRequest pedido, ReservaLink* reserva,
                  QString& AJsonRetorno);
    void grava(TValdorinCheckoutConn& conn, Operacao op, const Pedido& p, const QString& resposta,
               ReservaLink* reserva);
    void gravaCriacao(TValdorinCheckoutConn& conn, const Pedido& p, const QString& resposta, ReservaLink& reserva);
    void gravaConsulta(db::Connection& c, const Pedido& p, const QString& resposta);
    void gravaCancelamento(db::Connection& c, const Pedido& p, const QString& resposta);
    void gravaExclusao(db::Connection& c, const Pedido& p);
    // Deletes a link the order could not record: "OK" or why it is still there.
    QString excluiLinkNaoGravado(TValdorinCheckoutConn& conn, const Pedido& p, const QString& id);

    void ValidaToken(TValdorinCheckoutConn& conn, const QString& idApi);
    void configura(TValdorinCheckoutConn& conn) const;

    int m_timeoutMs = 0;
    EsperaResposta* m_espera = nullptr; // null: the core's own wait
};

} // namespace payment
