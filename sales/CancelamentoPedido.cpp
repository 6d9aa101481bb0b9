/*
 * Cancels a sales order. `confirmar` checks the chosen reason, the user's permission and that the
 * order is not invoiced. It then undoes the order's card payment link at the payment service
 * through `desfazLinkPagamento`, and only after that runs the ERP's cancellation. The link steps
 * arrive as `OperacoesLink` functions: `chama` turns each result or thrown exception into text,
 * and `exige` turns any text but "OK" into `FalhaLinkPagamento`. When the caller gives no
 * permission check or cancellation, the constructor installs defaults that run on the same
 * connection. The default cancellation opens its own transaction after the link work is done.
 */
#include "sales/CancelamentoPedido.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/Query.h"

#include <QDebug>

namespace sales {

namespace {

// Parameter name shared by every statement here that selects one order.
const QString kPedido = QStringLiteral("SEQUENCIAL_PEDIDO");

// Q_Pedido: the order's link and its charge type (none: no row).
struct EstadoLink {
    bool integrado = false; // a card charge type integrated with the service
    QString idLink;
    QString orderNumber;
    QString cartaoSituacao;
};

// With no order row every member keeps its default, so `integrado` is false and the caller has
// nothing to undo.
EstadoLink leEstado(db::Connection& c, qint64 pedido)
{
    db::Query q(c, QStringLiteral("SELECT P.ID_LINK, P.ORDER_NUMBER_LINK, P.CARTAO_SITUACAO, E.TIPO,\n"
                                  "       NVL(E.TIPO_INTEGRACAO_API, 0) AS TIPO_INTEGRACAO_API\n"
                                  "  FROM VELNO_VEN.PEDIDO P\n"
                                  "  JOIN VELNO_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
                                  " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"));
    q.setParam(kPedido, pedido);
    q.open();
    EstadoLink e;
    if (q.rowCount() == 0)
        return e;
    // Only a charge type of kind "CT" whose `TIPO_INTEGRACAO_API` is 1 counts as integrated; a
    // null integration type reads as 0.
    e.integrado = q.value(0, QStringLiteral("TIPO")).toString().trimmed() == QLatin1String("CT")
                  && q.value(0, QStringLiteral("TIPO_INTEGRACAO_API")).toInt() == 1;
    e.idLink = q.value(0, QStringLiteral("ID_LINK")).toString().trimmed();
    e.orderNumber = q.value(0, QStringLiteral("ORDER_NUMBER_LINK")).toString().trimmed();
    e.cartaoSituacao = q.value(0, QStringLiteral("CARTAO_SITUACAO")).toString().trimmed();
    return e;
}

// One operation: its answer, or the text of whatever it threw.
template <typename Fn, typename... Args>
QString chama(const Fn& fn, Args&... args)
{
    if (!fn)
        return QStringLiteral("serviço de pagamento não configurado.");
    try {
        // A `std::exception` from the operation becomes its `what()` text, so the service's own
        // failures and thrown errors reach the agent the same way.
        return fn(args...);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    }
}

void exige(const QString& resultado)
{
    // Anything but the exact text "OK" is a failure. The message is `prefixoCielo()` followed by
    // the operation's text.
    if (resultado != QLatin1String("OK"))
        throw FalhaLinkPagamento(prefixoCielo() + resultado);
}

} // namespace

QString prefixoCielo()
{
    return QStringLiteral("Erro ao comunicar com a Cielo \r");
}

void desfazLinkPagamento(db::Connection& c, qint64 pedido, const OperacoesLink& link)
{
    const EstadoLink antes = leEstado(c, pedido);
    if (!antes.integrado)
        return; // no link can exist: nothing to undo at the service
    const QString id = QString::number(pedido);

    QString orderNumber = antes.orderNumber;
    // The query runs only when the row has no order number but still has a link id. It may write
    // the payment's order number into `orderNumber`.
    if (orderNumber.isEmpty() && !antes.idLink.isEmpty())
        exige(chama(link.consulta, id, orderNumber));
    // The query may have recorded the payment's fate (expired, refused,
    // cancelled): the next steps look at the row.
    const EstadoLink e = orderNumber.trimmed().isEmpty() ? antes : leEstado(c, pedido);
    // The row is reread whenever an order number is known. The void is then skipped for a card
    // situation of 'C' or 'R', so a retry after a half-done cancellation does not void twice.
    if (!orderNumber.trimmed().isEmpty() && e.cartaoSituacao != QLatin1String("C")
        && e.cartaoSituacao != QLatin1String("R"))
        exige(chama(link.cancelaTransacao, id));
    // The delete looks at the reread `idLink`, so a link the query already found gone is not
    // deleted again.
    if (!e.idLink.isEmpty())
        exige(chama(link.exclui, id));
}

// ---------------------------------------------------------------------------

CancelamentoPedido::CancelamentoPedido(db::Connection& c, EfeitosCancelamento efeitos)
    : m_conn(c), m_ef(std::move(efeitos))
{
    // Default permission: the `CANCELAR_PEDIDO` flag of the employee row whose `USERNAME` matches
    // the current database user; no row or a null flag means no permission.
    if (!m_ef.permissao) {
        m_ef.permissao = [](db::Connection& conn) {
            db::Query q(conn, QStringLiteral("SELECT NVL(F.CANCELAR_PEDIDO, 0) AS CANCELAR_PEDIDO\n"
                                             "  FROM VELNO_RH.FUNCIONARIO F\n"
                                             " WHERE F.USERNAME = TRIM(%1)")
                                  .arg(db::Dialect::currentUser()));
            q.open();
            return q.rowCount() > 0 && q.value(0, 0).toInt() != 0;
        };
    }
    if (!m_ef.cancela) {
        // Default cancellation. The ERP routine and the follow-up update share one transaction,
        // committed only after both have run.
        m_ef.cancela = [](db::Connection& conn, qint64 pedido, qint64 motivo) {
            db::Transaction t(conn);
            db::Query q(conn, QStringLiteral("CALL pkg_pedido.cancelar(:SEQUENCIAL_PEDIDO, %1, :SEQUENCIAL_MOTIVO)")
                                  .arg(db::Dialect::sysdate()));
            q.setParam(kPedido, pedido);
            q.setParam(QStringLiteral("SEQUENCIAL_MOTIVO"), motivo);
            q.exec();
            // The payment query may already have marked the order cancelled
            // (an expired or cancelled payment), which the ERP's routine then
            // leaves as it is: the agent's reason and the date still go on it.
            db::Query m(conn, QStringLiteral("UPDATE VELNO_VEN.PEDIDO\n"
                                             "   SET SEQUENCIAL_MOTIVO_CANCELAMENTO = :SEQUENCIAL_MOTIVO,\n"
                                             "       DATA_CANCELAMENTO = NVL(DATA_CANCELAMENTO, %1)\n"
                                             " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND SITUACAO = 'C'\n"
                                             "   AND SEQUENCIAL_MOTIVO_CANCELAMENTO IS NULL")
                                  .arg(db::Dialect::sysdate()));
            m.setParam(kPedido, pedido);
            m.setParam(QStringLiteral("SEQUENCIAL_MOTIVO"), motivo);
            m.exec();
            t.commit();
        };
    }
}

QString CancelamentoPedido::mensagemSemMotivo()
{
    return QStringLiteral("É Necessário Informar o Motivo de Cancelamento!");
}

QString CancelamentoPedido::mensagemSemPermissao()
{
    return QStringLiteral("Usuário sem pemissão para cancelar o pedido!");
}

QString CancelamentoPedido::mensagemFaturado(qint64 pedido)
{
    return QStringLiteral("O pedido %1 já foi faturado e não pode ser cancelado.").arg(pedido);
}

QString CancelamentoPedido::sqlMotivos()
{
    return QStringLiteral("SELECT SEQUENCIAL_MOTIVO_CANCELAMENTO, DESCRICAO FROM (\n"
                          "  SELECT M.SEQUENCIAL_MOTIVO_CANCELAMENTO, M.DESCRICAO\n"
                          "    FROM VELNO_VEN.MOTIVO_CANCELAMENTO M\n"
                          "   WHERE M.SEQUENCIAL_MOTIVO_CANCELAMENTO <> 1\n"
                          "  UNION ALL\n"
                          "  SELECT 0, ' ' FROM DUAL) X\n"
                          " ORDER BY SEQUENCIAL_MOTIVO_CANCELAMENTO");
}

CancelamentoPedido::Resultado CancelamentoPedido::confirmar(qint64 pedido, qint64 motivo)
{
    // The checks run in this order: reason, then permission, then the order's state. The first two
    // return a result for the window; the last one throws.
    if (motivo == 0)
        return Resultado::SemMotivo;
    if (!m_ef.permissao(m_conn))
        return Resultado::SemPermissao;
    // An invoiced order cannot be cancelled: refused before its payment is
    // voided at the service, never after.
    db::Query q(m_conn, QStringLiteral("SELECT SITUACAO FROM VELNO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"));
    q.setParam(kPedido, pedido);
    q.open();
    if (q.rowCount() == 0)
        throw db::DbError(QStringLiteral("Pedido %1 não encontrado.").arg(pedido));
    // Situation 'F' is refused here, before `desfazLinkPagamento`, so an invoiced order never
    // loses its payment at the service.
    if (q.value(0, 0).toString().trimmed() == QLatin1String("F"))
        throw db::DbError(mensagemFaturado(pedido));
    // A link failure is logged with the order number and rethrown unchanged, and the ERP's
    // cancellation is not reached.
    try {
        desfazLinkPagamento(m_conn, pedido, m_ef.link);
    } catch (const FalhaLinkPagamento& e) {
        qWarning().noquote() << "cancelamento: pedido" << pedido << e.mensagem();
        throw;
    }
    m_ef.cancela(m_conn, pedido, motivo);
    return Resultado::Cancelado;
}

} // namespace sales
