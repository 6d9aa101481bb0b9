#pragma once
#include <QString>

namespace payment {

class TValdorinCheckoutConn;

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

    // Message of a voided transaction that the service did not confirm.
    static QString mensagemCancelamentoNaoConfirmado(int status);

private:
    struct Pedido;
    enum class Operacao { Criar, Consultar, Cancelar, Excluir };
    QString executa(Operacao op, const QString& AIdPedido, QString& AJsonRetorno);
    // `avisoReserva`: why the order's claim on a new link could not be ended.
    QString executa(Operacao op, const QString& AIdPedido, QString& AJsonRetorno, QString& avisoReserva);
    void ValidaToken(TValdorinCheckoutConn& conn, const QString& idApi);
    void configura(TValdorinCheckoutConn& conn) const;

    int m_timeoutMs = 0;
};

} // namespace payment
