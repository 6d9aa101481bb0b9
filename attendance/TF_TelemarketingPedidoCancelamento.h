#pragma once
#include "framework/BaseForms.h"

#include <memory>

class QToolButton;

namespace db {
class ClientDataSet;
class Connection;
class Provider;
class Query;
} // namespace db
namespace fw {
class DBLookupComboBox;
}
namespace sales {
struct OperacoesLink;
}

namespace attendance {
// The payment link operations through the payment core, a new client for
// each and the busy cursor over its wait; the orderNumber of the query's
// answer is handed back.
sales::OperacoesLink operacoesLinkCheckout();
} // namespace attendance

// "Motivo Cancelamento Pedido": the reason of an order's cancellation, the
// user's permission, the card payment link undone at the service and the
// ERP's cancellation (sales::CancelamentoPedido). Opened modally without an
// owner by the work list's sales tab (through the host's callback) and by the
// customer profile, which set the order before showing it and release the
// window afterwards. A failure of the payment service is shown as
// "Erro ao comunicar com a Cielo " and the reason; the window stays open and
// "&Confirmar" again carries on where the service stopped.
class TF_TelemarketingPedidoCancelamento : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_TelemarketingPedidoCancelamento(db::Connection& conn, QWidget* parent = nullptr);
    ~TF_TelemarketingPedidoCancelamento() override;

    double pedido = 0; // SEQUENCIAL_PEDIDO of the order to cancel
    void setPedido(double sequencialPedido) { pedido = sequencialPedido; }
    // Whether the order was cancelled when the window closed.
    bool cancelado() const { return m_cancelado; }

    // The payment service's operations (the payment core's, with the busy
    // cursor, unless a caller gives others).
    void setOperacoesLink(const sales::OperacoesLink& link);

    fw::DBLookupComboBox* DBLkC_Motivo;
    QToolButton* B_Confirmar;
    db::ClientDataSet& CDS_Motivo() const { return *m_motivos; }

    void B_ConfirmarClick();

    // Cancels order `sequencialPedido` through the window, modally; true
    // when it was cancelled.
    static bool cancelaPedido(db::Connection& conn, double sequencialPedido, QWidget* parent = nullptr);

private:
    void FormShow();

    db::Connection& m_conn;
    std::unique_ptr<sales::OperacoesLink> m_link;
    std::unique_ptr<db::Query> m_qMotivo;
    std::unique_ptr<db::Provider> m_pMotivo;
    std::unique_ptr<db::ClientDataSet> m_motivos;
    bool m_cancelado = false;
};
