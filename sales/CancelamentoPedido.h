#pragma once
#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>

namespace db {
class Connection;
} // namespace db

namespace sales {

// The payment service's link operations (TCieloCheckout's, each on a new
// instance): "OK" or the failure text. The query gives the payment's
// "orderNumber" ("" when none).
struct OperacoesLink {
    std::function<QString(const QString& pedido, QString& orderNumber)> consulta;
    std::function<QString(const QString& pedido)> cancelaTransacao;
    std::function<QString(const QString& pedido)> exclui;
};

// A link step the service refused or could not answer:
// "Erro ao comunicar com a Cielo \r" + the reason.
class FalhaLinkPagamento : public std::exception {
public:
    explicit FalhaLinkPagamento(QString mensagem) : m_mensagem(std::move(mensagem)), m_utf8(m_mensagem.toUtf8()) {}
    const QString& mensagem() const { return m_mensagem; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_mensagem;
    QByteArray m_utf8;
};

// CancelaLinkPagamento: undoes the card payment link of `pedido` at the
// service before the order is cancelled -- query (for the payment's order
// number, when the order has none yet), void, delete. Only an order whose
// charge type is a card ("CT") integrated with the service (TIPO_INTEGRACAO_API
// 1) can have a link; for any other order, a card charge type that is not
// integrated included, there is nothing to undo and the order is cancelled
// as any other.
//
// Every step is decided from the order's row, read again after the query
// (which may record the payment's fate), so a cancellation interrupted
// half-way is retried to the end: the query only while the order knows no
// order number and still has a link; the void only while the card situation
// is neither cancelled ('C') nor refused ('R'); the delete only while the
// order has a link. A step that fails throws FalhaLinkPagamento; what the
// service already did stays done and recorded. Runs with no transaction open
// (the payment core refuses otherwise).
void desfazLinkPagamento(db::Connection& c, qint64 pedido, const OperacoesLink& link);

QString prefixoCielo(); // "Erro ao comunicar com a Cielo \r"

// What the cancellation needs from outside: the permission of the user, the
// payment service and the ERP's cancellation. Missing ones take the
// defaults on the connection.
struct EfeitosCancelamento {
    // Whether the database user may cancel orders. Default: CANCELAR_PEDIDO
    // of VELNO_RH.FUNCIONARIO for TRIM(USER) (null or no row: no).
    std::function<bool(db::Connection&)> permissao;
    OperacoesLink link;
    // The ERP's cancellation with the server date and the reason, committed
    // on its own. Default: PKG_PEDIDO.CANCELAR in one transaction, which also
    // puts the reason and the date on an order the payment query had already
    // marked cancelled (the routine leaves a cancelled order as it is).
    std::function<void(db::Connection&, qint64 pedido, qint64 motivo)> cancela;
};

// "Motivo Cancelamento Pedido" without its window: the reason, the
// permission, the payment link undone, the ERP's cancellation.
class CancelamentoPedido {
public:
    enum class Resultado {
        Cancelado,   // the order was cancelled: the window closes
        SemMotivo,   // warning mensagemSemMotivo(); the window stays
        SemPermissao // warning mensagemSemPermissao(); the window stays
    };

    CancelamentoPedido(db::Connection& c, EfeitosCancelamento efeitos = {});

    // "&Confirmar" for order `pedido` and reason `motivo` (0: none chosen).
    // Throws FalhaLinkPagamento (the order is not cancelled; retrying carries
    // on where the service stopped) and db::DbError (the cancellation's
    // transaction rolled back; an unknown or invoiced order is refused before
    // anything is asked of the payment service).
    Resultado confirmar(qint64 pedido, qint64 motivo);

    static QString mensagemSemMotivo();    // "É Necessário Informar o Motivo de Cancelamento!"
    static QString mensagemSemPermissao(); // "Usuário sem pemissão para cancelar o pedido!"
    static QString mensagemFaturado(qint64 pedido);

    // Q_Motivo: the reasons an agent may give (all but the ERP's own reason
    // 1) and the blank entry 0 " ", by id.
    static QString sqlMotivos();

private:
    db::Connection& m_conn;
    EfeitosCancelamento m_ef;
};

} // namespace sales
