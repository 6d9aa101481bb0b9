/*
 * Provides the order cancellation window and the payment link operations it uses by default.
 * operacoesLinkCheckout wraps three payment client calls (query, cancel transaction, delete link)
 * as functions; the window copies them into the effects of a sales::CancelamentoPedido built at
 * each confirm. FormShow reloads the reasons and resets the choice. Confirmar passes the order and
 * the chosen reason to the rules, shows a service failure or a refusal and keeps the window open,
 * and on success records the cancellation and closes; cancelaPedido wraps the whole modal use.
 */
#include "attendance/TF_TelemarketingPedidoCancelamento.h"

#include "db/ClientDataSet.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "framework/Abort.h"
#include "framework/DbControls.h"
#include "framework/Dialogs.h"
#include "payment/CheckoutBusyCursor.h"
#include "payment/CieloCheckout.h"
#include "sales/CancelamentoPedido.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

namespace {

// One link operation at the payment service, a new client each time, the
// busy cursor over its wait.
template <typename Op>
QString operacao(Op op, const QString& pedido, QString& json)
{
    // The member pointer picks the operation; `json` receives the service's answer for callers
    // that read it.
    payment::TCieloCheckout checkout;
    checkout.setEspera(payment::EsperaComCursor::instancia());
    return (checkout.*op)(pedido, json);
}

} // namespace

sales::OperacoesLink attendance::operacoesLinkCheckout()
{
    sales::OperacoesLink o;
    // Only an "OK" answer fills orderNumber from the JSON; any other result leaves it untouched
    // and is returned as it came.
    o.consulta = [](const QString& pedido, QString& orderNumber) {
        QString json;
        const QString r = operacao(&payment::TCieloCheckout::ConsultarPagamentoIDLink, pedido, json);
        if (r == QLatin1String("OK"))
            orderNumber = payment::TCieloCheckout::getCamposJsonString(json, QStringLiteral("orderNumber"));
        return r;
    };
    // Cancel and delete discard the answer JSON and return only the status text.
    o.cancelaTransacao = [](const QString& pedido) {
        QString json;
        return operacao(&payment::TCieloCheckout::CancelarTransacao, pedido, json);
    };
    o.exclui = [](const QString& pedido) {
        QString json;
        return operacao(&payment::TCieloCheckout::ExcluirLinkPagamento, pedido, json);
    };
    return o;
}

TF_TelemarketingPedidoCancelamento::TF_TelemarketingPedidoCancelamento(db::Connection& conn, QWidget* parent)
    : TCF_Single_Form7(parent), m_conn(conn), m_link(std::make_unique<sales::OperacoesLink>(attendance::operacoesLinkCheckout()))
{
    setObjectName(QStringLiteral("F_TelemarketingPedidoCancelamento"));
    setWindowTitle(QStringLiteral("Motivo Cancelamento Pedido"));
    resize(420, 110);

    // "&Confirmar" at the left edge of the tool bar, "&Sair" right after it.
    B_Confirmar = toolBar()->addButton(QStringLiteral("B_Confirmar"), QStringLiteral("&Confirmar"),
                                       QStringLiteral("Confirmar Cancelamento"));
    // The buttons are rearranged only when the tool bar uses a box layout; otherwise Confirmar
    // stays where addButton placed it.
    if (auto* barra = qobject_cast<QBoxLayout*>(toolBar()->layout())) {
        barra->removeWidget(B_Confirmar);
        barra->insertWidget(0, B_Confirmar);
    }
    connect(B_Confirmar, &QToolButton::clicked, this, fw::guarded([this] { B_ConfirmarClick(); }));

    m_qMotivo = std::make_unique<db::Query>(m_conn, sales::CancelamentoPedido::sqlMotivos());
    m_pMotivo = std::make_unique<db::Provider>(*m_qMotivo);
    m_motivos = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Motivo"));
    m_motivos->setProvider(m_pMotivo.get());

    auto* lay = new QHBoxLayout(clientArea());
    lay->setContentsMargins(8, 8, 8, 8);
    auto* rotulo = new QLabel(QStringLiteral("Motivo"), clientArea());
    DBLkC_Motivo = new fw::DBLookupComboBox(clientArea());
    DBLkC_Motivo->setObjectName(QStringLiteral("DBLkC_Motivo"));
    DBLkC_Motivo->setMinimumWidth(320);
    rotulo->setBuddy(DBLkC_Motivo);
    lay->addWidget(rotulo);
    lay->addWidget(DBLkC_Motivo, 1);

    setFormShow([this] { FormShow(); });
}

TF_TelemarketingPedidoCancelamento::~TF_TelemarketingPedidoCancelamento() = default;

void TF_TelemarketingPedidoCancelamento::setOperacoesLink(const sales::OperacoesLink& link)
{
    *m_link = link;
}

void TF_TelemarketingPedidoCancelamento::FormShow()
{
    m_motivos->close();
    m_motivos->open();
    DBLkC_Motivo->setListSource(m_motivos.get(), QStringLiteral("SEQUENCIAL_MOTIVO_CANCELAMENTO"),
                                QStringLiteral("DESCRICAO"));
    // Resets the choice to key 0 at every showing, so a reason picked in an earlier use is not
    // carried over.
    DBLkC_Motivo->setKeyValue(0);
}

void TF_TelemarketingPedidoCancelamento::B_ConfirmarClick()
{
    // A null key, meaning nothing was chosen, becomes 0 and is passed to the rules like any other
    // reason.
    const QVariant chave = DBLkC_Motivo->keyValue();
    const qint64 motivo = chave.isNull() ? 0 : chave.toLongLong();
    sales::EfeitosCancelamento ef;
    ef.link = *m_link;
    sales::CancelamentoPedido c(m_conn, ef);
    sales::CancelamentoPedido::Resultado r;
    // A link failure shows its message and aborts silently, leaving m_cancelado false and the
    // window open; other exceptions pass through unchanged.
    try {
        r = c.confirmar(qint64(pedido), motivo);
    } catch (const sales::FalhaLinkPagamento& e) {
        fw::Dialogs::error(QString(), e.mensagem(), QMessageBox::Ok);
        fw::abortSilently();
    }
    // SemMotivo and SemPermissao each warn and abort, so only Cancelado reaches the lines that
    // mark and close.
    switch (r) {
    case sales::CancelamentoPedido::Resultado::SemMotivo:
        fw::Dialogs::warning(QStringLiteral("Atenção"), sales::CancelamentoPedido::mensagemSemMotivo(), QMessageBox::Ok);
        fw::abortSilently();
    case sales::CancelamentoPedido::Resultado::SemPermissao:
        fw::Dialogs::warning(QStringLiteral("Atenção"), sales::CancelamentoPedido::mensagemSemPermissao(),
                             QMessageBox::Ok);
        fw::abortSilently();
    case sales::CancelamentoPedido::Resultado::Cancelado:
        break;
    }
    m_cancelado = true;
    close();
}

// The window lives on the stack: showModal returns after it closes, and the result is read before
// `w` is destroyed.
bool TF_TelemarketingPedidoCancelamento::cancelaPedido(db::Connection& conn, double sequencialPedido, QWidget* parent)
{
    TF_TelemarketingPedidoCancelamento w(conn, parent);
    w.setPedido(sequencialPedido);
    w.showModal();
    return w.cancelado();
}
