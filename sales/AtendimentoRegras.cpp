/*
 * Window-free rules of the call screen, plus a few one-query checks on a given connection. Button
 * layout, filler width, elapsed-time text, limit origin, limit panels and delivery place are pure
 * computations. The blocked-customer and permission checks each run a single statement; the
 * permission ones are keyed by the database's current user. RelogioAtendimento keeps the call's
 * age at the moment the server clock was read and adds local milliseconds to it.
 * RegraRedimensionamento is a one-shot flag that its first resize consumes.
 */
#include "sales/AtendimentoRegras.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/Query.h"

#include <algorithm>

namespace sales::atendimento {

// ---------------------------------------------------------------- tool bar

Botoes organizaBotoes(Aba aba, bool modoEdicao, bool corteAutomatico)
{
    Botoes b;
    b.registrarHabilitado = !modoEdicao;
    b.registrarVisivel = true; // on every tab
    // Only the Atendimento tab shows last purchases and the cut controls. The other tabs show just
    // the register button.
    if (aba == Aba::Atendimento) {
        b.ultimasComprasVisivel = true;
        b.cortesVisivel = corteAutomatico;
        b.bandaCortesVisivel = corteAutomatico;
    }
    return b;
}

int larguraPreenchimento(int larguraJanela, int larguraUsada, int larguraPainelPedido)
{
    // Example: 1280 - 900 - 300 - 10 = 70. With 1000 the sum is negative and the result is 0.
    return std::max(0, larguraJanela - larguraUsada - larguraPainelPedido - 10);
}

// ---------------------------------------------------------------- elapsed time

QString textoTempoDecorrido(qint64 segundos)
{
    const qint64 s = std::max<qint64>(0, segundos);
    // Example: 3725 s gives "01:02:05". The field width is a minimum, so 100 hours read
    // "100:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

RelogioAtendimento::RelogioAtendimento(const QDateTime& servidorAgora, const QDateTime& inicio)
    : m_msNaLeitura(servidorAgora.isValid() && inicio.isValid() ? inicio.msecsTo(servidorAgora) : 0)
{
}

qint64 RelogioAtendimento::segundos(qint64 msDesdeLeitura) const
{
    // Whole seconds, rounded down; negative spans stay negative here and
    // read 0 in the text.
    const qint64 ms = m_msNaLeitura + std::max<qint64>(0, msDesdeLeitura);
    // Negative values round away from zero so that they stay below zero: -1500 ms gives -2, while
    // 1500 ms gives 1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// ---------------------------------------------------------------- credit limit

OrigemLimite origemLimite(const QString& cgcMatriz, int ignorarLimiteCreditoMatriz)
{
    // The CGC is trimmed, so a CGC of spaces counts as blank.
    return !cgcMatriz.trimmed().isEmpty() && ignorarLimiteCreditoMatriz != 1 ? OrigemLimite::Rede
                                                                              : OrigemLimite::Cliente;
}

PainelLimite painelLimite(OrigemLimite origem)
{
    // Rede enables "Distribuição Rede" and zeroes the customer column; Cliente zeroes the chain
    // column instead.
    if (origem == OrigemLimite::Rede)
        return {QStringLiteral("Limite Crédito - Rede"), origem, true, true, false};
    return {QStringLiteral("Limite Crédito - Cliente"), origem, false, false, true};
}

// ---------------------------------------------------------------- blocked customer

bool bloqueadoNoHistorico(db::Connection& c, double codigoCliente)
{
    // NULLS LAST ranks undated entries below dated ones. Among equal dates the highest id wins.
    db::Query q(c, QStringLiteral("SELECT H.TIPO FROM VELNO_FIN.HISTORICO_BLOQUEIO_CLIENTE H"
                                  " WHERE H.CODIGO_CLIENTE = :CODIGO_CLIENTE"
                                  " ORDER BY H.DATA DESC NULLS LAST, H.ID_HISTORICO_BLOQUEIO DESC"
                                  " FETCH FIRST 1 ROWS ONLY"));
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    q.open();
    // With no history, or a latest entry of any type other than exactly "B", the customer is not
    // blocked.
    return q.rowCount() > 0 && q.value(0, 0).toString() == QLatin1String("B");
}

bool clienteBloqueado(db::Connection& c, double codigoCliente, const QString& tipoCobranca)
{
    // The card check runs before the query, so a card sale costs no database round trip.
    if (tipoCobranca == QLatin1String("CT"))
        return false; // a card sale is allowed even to a blocked customer
    return bloqueadoNoHistorico(c, codigoCliente);
}

// ---------------------------------------------------------------- permissions

bool permissaoCadastro(db::Connection& c)
{
    // MAX over all of the user's customer set-up items. With none, MAX is null, which reads as 0
    // and gives false.
    db::Query q(c, QStringLiteral("SELECT MAX(CASE WHEN I.PERMISSAO_FULL = 1 OR I.PERMISSAO_CADASTRO = 1"
                                  "                THEN 1 ELSE 0 END)"
                                  "  FROM VELNO_VEN.ITEM_SETUP_ENTIDADE I"
                                  "  JOIN VELNO_VEN.SETUP_ENTIDADE S ON S.ID_SETUP_ENTIDADE = I.ID_SETUP_ENTIDADE"
                                  " WHERE UPPER(S.USERNAME) = UPPER(%1) AND I.ID_TIPO_ENTIDADE = 1")
                       .arg(db::Dialect::currentUser()));
    q.open();
    return q.scalar().toInt() == 1;
}

namespace {

// A flag of the user's employee row; 0 without a row or with a null.
int flagFuncionario(db::Connection& c, const char* coluna)
{
    // COALESCE turns a missing employee row or a null flag into 0.
    db::Query q(c, QStringLiteral("SELECT COALESCE(MAX(F.%1), 0) FROM VELNO_RH.FUNCIONARIO F WHERE F.USERNAME = %2")
                       .arg(QLatin1String(coluna), db::Dialect::currentUser()));
    q.open();
    return q.scalar().toInt();
}

} // namespace

bool permiteLiberarPrecoVenda(db::Connection& c)
{
    // These two flags are read differently: a stored 2 allows seeing the freight (not 0) but not
    // releasing prices (not 1).
    return flagFuncionario(c, "PERMITE_LIBERAR_PRECO_VENDA") == 1;
}

bool visualizaFretePedido(db::Connection& c)
{
    return flagFuncionario(c, "VISUALIZA_FRETE_PEDIDO") != 0;
}

// ---------------------------------------------------------------- order summary

bool entregaNoEnderecoPrincipal(const QVariant& sequencialLocalEntrega)
{
    // A null or invalid value, or any value that reads as 0, means the main address.
    return sequencialLocalEntrega.isNull() || !sequencialLocalEntrega.isValid() ||
           sequencialLocalEntrega.toDouble() == 0;
}

// ---------------------------------------------------------------- resizing

bool RegraRedimensionamento::aceita()
{
    // The first call consumes the flag and returns true; every later call returns false.
    if (!m_permite)
        return false;
    m_permite = false;
    return true;
}

} // namespace sales::atendimento
