/*
 * Reads, takes, resumes, renews and releases a customer's rows of calls in progress, each through
 * one parameterised statement on the caller's connection. chamadas lists the rows newest first,
 * situacao turns that list into what starting a call should do, and the two text functions word
 * the question and the resume notice. toma inserts a new row, retoma takes one over only while it
 * is still dead or this login's, and libera deletes it. Renovacao keeps a row alive by calling
 * renova from a timer, between the connection's transactions.
 */
#include "sales/SessaoAtendimento.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSessaoAtendimento, "velno.sales.sessao_atendimento")

namespace sales::sessao_atendimento {

// VIVA and the end test come back as 0/1 columns, so each becomes a bool by comparing with 1. The
// ORDER BY puts the newest row first, and situacao relies on that order.
QList<Chamada> chamadas(db::Connection& c, double codigoEmpresa, double codigoCliente)
{
    db::Query q(c, QStringLiteral(
                       "SELECT ID_ATENDIMENTO_CALLCENTER, USUARIO, NOME_USUARIO, TOMADA_EM, INICIO_ATENDIMENTO,\n"
                       "       CASE WHEN VIVA THEN 1 ELSE 0 END AS VIVA,\n"
                       "       CASE WHEN FINAL_ATENDIMENTO IS NULL THEN 0 ELSE 1 END AS ENCERRADA,\n"
                       "       ID_AGENTE_VENDAS, SEQUENCIAL_PEDIDO, TEXTO_EM_ATENDIMENTO\n"
                       "  FROM VELNO_CRM.ATENDIMENTO_EM_CURSO\n"
                       " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                       " ORDER BY TOMADA_EM DESC, ID_ATENDIMENTO_CALLCENTER DESC"));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa);
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    q.open();
    QList<Chamada> out;
    for (int i = 0; i < q.rowCount(); ++i) {
        Chamada ch;
        ch.idAtendimento = q.value(i, QStringLiteral("ID_ATENDIMENTO_CALLCENTER")).toDouble();
        ch.usuario = q.value(i, QStringLiteral("USUARIO")).toString();
        ch.nome = q.value(i, QStringLiteral("NOME_USUARIO")).toString();
        ch.desde = q.value(i, QStringLiteral("TOMADA_EM")).toDateTime();
        ch.inicioAtendimento = q.value(i, QStringLiteral("INICIO_ATENDIMENTO")).toDateTime();
        ch.viva = q.value(i, QStringLiteral("VIVA")).toInt() == 1;
        ch.encerrada = q.value(i, QStringLiteral("ENCERRADA")).toInt() == 1;
        ch.idAgenteVendas = q.value(i, QStringLiteral("ID_AGENTE_VENDAS")).toDouble();
        ch.sequencialPedido = q.value(i, QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble();
        ch.texto = q.value(i, QStringLiteral("TEXTO_EM_ATENDIMENTO")).toString();
        out << ch;
    }
    return out;
}

Situacao situacao(const QList<Chamada>& chamadas, const QString& usuario)
{
    // The newest call to resume wins; then another login's live call.
    for (const Chamada& c : chamadas)
        if (!c.encerrada && (c.usuario.compare(usuario, Qt::CaseInsensitive) == 0 || !c.viva))
            return {Decisao::Interrompida, c};
    // This pass runs only when no row is to resume. Example: the only row is another login's, live
    // and open. The first pass skips it (viva is true and the login differs), so this pass returns
    // EmAtendimento. Closed rows match neither pass, so a customer with only closed rows is Livre.
    for (const Chamada& c : chamadas)
        if (c.viva && !c.encerrada)
            return {Decisao::EmAtendimento, c};
    // Livre with a default Chamada.
    return {};
}

QString perguntaEmAtendimento(const Chamada& c)
{
    // The text ends up in a message box, with "\r" breaking the line. Chamada::texto is used as
    // the view returned it.
    return QStringLiteral("Este cliente está em atendimento por %1.\rDeseja iniciar outro atendimento mesmo assim?")
        .arg(c.texto);
}

QString avisoRetomada(const Chamada& c)
{
    // %2 stays empty when the call left no order. Otherwise the order number is printed with no
    // decimals, e.g. 4512 gives " com o pedido 4512".
    return QStringLiteral("O atendimento deste cliente iniciado em %1 não foi encerrado e será retomado%2.")
        .arg(c.inicioAtendimento.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
             c.sequencialPedido > 0 ? QStringLiteral(" com o pedido %1").arg(c.sequencialPedido, 0, 'f', 0) : QString());
}

void toma(db::Connection& c, double idAtendimento, double codigoEmpresa, double codigoCliente)
{
    db::Query q(c, QStringLiteral("INSERT INTO VELNO_CRM.SESSAO_ATENDIMENTO (ID_ATENDIMENTO_CALLCENTER, CODIGO_EMPRESA,"
                                  " CODIGO_CLIENTE) VALUES (:ID, :CODIGO_EMPRESA, :CODIGO_CLIENTE)"));
    q.setParam(QStringLiteral("ID"), idAtendimento);
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa);
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    q.exec();
}

bool retoma(db::Connection& c, double idAtendimento)
{
    // One statement decides: only a row still dead, or still this login's,
    // is taken, so two programs resuming at once cannot both win.
    db::Query q(c, QStringLiteral(
                       "UPDATE VELNO_CRM.SESSAO_ATENDIMENTO S\n"
                       "   SET USUARIO = velno.usuario(), TOMADA_EM = velno.sysdate(), RENOVADA_EM = velno.sysdate()\n"
                       " WHERE S.ID_ATENDIMENTO_CALLCENTER = :ID\n"
                       "   AND (S.RENOVADA_EM < velno.sysdate() - VELNO_CRM.VALIDADE_SESSAO_ATENDIMENTO()\n"
                       "        OR lower(S.USUARIO) = lower(velno.usuario()))\n"
                       "   AND EXISTS (SELECT 1 FROM VELNO_CRM.ATENDIMENTO_CALLCENTER A\n"
                       "                WHERE A.ID_ATENDIMENTO_CALLCENTER = S.ID_ATENDIMENTO_CALLCENTER\n"
                       "                  AND A.FINAL_ATENDIMENTO IS NULL)"));
    q.setParam(QStringLiteral("ID"), idAtendimento);
    q.exec();
    // One affected row means this program took the row. Zero means the row is gone, was renewed by
    // another login within the expiry, or its attendance has ended.
    return q.rowsAffected() == 1;
}

void renova(db::Connection& c, double idAtendimento)
{
    db::Query q(c, QStringLiteral("UPDATE VELNO_CRM.SESSAO_ATENDIMENTO SET RENOVADA_EM = velno.sysdate()"
                                  " WHERE ID_ATENDIMENTO_CALLCENTER = :ID"));
    q.setParam(QStringLiteral("ID"), idAtendimento);
    q.exec();
}

void libera(db::Connection& c, double idAtendimento)
{
    db::Query q(c, QStringLiteral("DELETE FROM VELNO_CRM.SESSAO_ATENDIMENTO WHERE ID_ATENDIMENTO_CALLCENTER = :ID"));
    q.setParam(QStringLiteral("ID"), idAtendimento);
    q.exec();
}

Renovacao::Renovacao(db::Connection& c, double idAtendimento)
    : m_conn(c), m_id(idAtendimento), m_timer(std::make_unique<QTimer>())
{
    // 30 s × 1000 = 30000 ms, so about four renewals fall within the 120 s expiry.
    m_timer->setInterval(kRenovacaoSegundos * 1000);
    // The timer is both the sender and the context, and m_timer owns it. Destroying Renovacao
    // therefore deletes the timer, which drops the connection, and the lambda can no longer reach
    // a dead this.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { renovaAgora(); });
    m_timer->start();
}

Renovacao::~Renovacao() = default;

void Renovacao::renovaAgora()
{
    if (m_conn.transactionDepth() > 0)
        return; // never inside the call's own transaction: next tick
    // Exceptions are logged here so that a failed renewal never reaches the event loop. The row
    // then just waits for the next tick, or expires.
    try {
        renova(m_conn, m_id);
    } catch (const std::exception& e) {
        qCWarning(lcSessaoAtendimento) << "call" << QString::number(m_id, 'f', 0) << "not renewed:" << e.what();
    }
}

} // namespace sales::sessao_atendimento
