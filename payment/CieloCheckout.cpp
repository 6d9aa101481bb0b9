#include "payment/CieloCheckout.h"

#include "db/Dialect.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "payment/ValdorinCheckoutConn.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QUrl>
#include <QtDebug>

#include <cmath>
#include <limits>
#include <optional>

namespace payment {

namespace {

const QString kOK = QStringLiteral("OK");
const QString kRetornoVazio = QStringLiteral("Retorno da API vazio. Por favor verifique.");
const QString kPedidoNaoEncontrado = QStringLiteral("Pedido não foi encontrado, Verifique.");
const QString kEspecieNaoConfigurada =
    QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique.");
const QString kIdLinkNaoLocalizado = QStringLiteral("ID Link Checkout Cielo não localizado, Verifique.");
const QString kFalhaToken = QStringLiteral("Falha ao gerar novo token.");

const QString rCriar = QStringLiteral("CriarLinkPagamento");
const QString rConsultar = QStringLiteral("ConsultarPagamentoIDLink");
const QString rCancelar = QStringLiteral("CancelarTransacao");
const QString rExcluir = QStringLiteral("ExcluirLinkPagamento");
const QString rToken = QStringLiteral("Token");

// A failure whose text is the operation's result.
struct Falha {
    QString mensagem;
};

QJsonObject objetoDe(const QString& texto)
{
    QJsonParseError erro;
    const QJsonDocument d = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !d.isObject())
        throw Falha{QStringLiteral("Retorno da API não é um objeto JSON válido: %1.").arg(erro.errorString())};
    return d.object();
}

QJsonValue membro(const QJsonObject& o, const QString& nome)
{
    const auto it = o.constFind(nome);
    if (it == o.constEnd() || it->isUndefined())
        throw Falha{QStringLiteral("Campo \"%1\" não encontrado no retorno da API.").arg(nome)};
    return *it;
}

// A JSON number as a whole number, when it is one that a 64-bit integer
// holds. Checked before any cast: converting an out-of-range double to an
// integer is undefined behaviour.
std::optional<qint64> inteiroExato(double d)
{
    // 2^63 is exact as a double; every double below it converts exactly.
    constexpr double limite = 9223372036854775808.0;
    if (!std::isfinite(d) || d < -limite || d >= limite || std::trunc(d) != d)
        return std::nullopt;
    return qint64(d);
}

QString textoMembro(const QJsonObject& o, const QString& nome)
{
    const QJsonValue v = membro(o, nome);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        if (const auto n = inteiroExato(v.toDouble()))
            return QString::number(*n);
    throw Falha{QStringLiteral("Campo \"%1\" do retorno da API não é um texto.").arg(nome)};
}

// A whole number between `minimo` and `maximo`, sent as a JSON number or as
// digits in a string ("price" is both, depending on the answer).
qint64 inteiroMembro(const QJsonObject& o, const QString& nome, qint64 minimo, qint64 maximo)
{
    const QJsonValue v = membro(o, nome);
    std::optional<qint64> n;
    if (v.isDouble()) {
        const double d = v.toDouble();
        n = inteiroExato(d);
        if (!n && std::isfinite(d) && std::trunc(d) == d)
            throw Falha{QStringLiteral("Campo \"%1\" do retorno da API fora do intervalo de %2 a %3: %4.")
                            .arg(nome)
                            .arg(minimo)
                            .arg(maximo)
                            .arg(d, 0, 'g', 17)};
    } else if (v.isString()) {
        bool ok = false;
        const qint64 x = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            n = x;
    }
    if (!n)
        throw Falha{QStringLiteral("Campo \"%1\" do retorno da API não é um número inteiro.").arg(nome)};
    if (*n < minimo || *n > maximo)
        throw Falha{QStringLiteral("Campo \"%1\" do retorno da API fora do intervalo de %2 a %3: %4.")
                        .arg(nome)
                        .arg(minimo)
                        .arg(maximo)
                        .arg(*n)};
    return *n;
}

// Ranges of the numbers read from the answers: cents that VALOR
// (numeric(15,2)) holds, a status code, a token's lifetime (up to a year).
constexpr qint64 kCentavosMax = 999999999999999;
constexpr qint64 kStatusMin = std::numeric_limits<int>::min();
constexpr qint64 kStatusMax = std::numeric_limits<int>::max();
constexpr qint64 kValidadeTokenMax = 366LL * 24 * 3600;

// One path segment made of an identifier that the service gave (a link id,
// an order number): percent-encoded, so that a "/", "?" or "#" inside cannot
// send the request, and its token, to another address; "." and ".." and
// control characters are refused outright.
QString segmento(const QString& id, const QString& nome)
{
    bool valido = !id.trimmed().isEmpty() && id != QStringLiteral(".") && id != QStringLiteral("..");
    for (const QChar c : id)
        valido = valido && c.unicode() >= 0x20 && c.unicode() != 0x7f;
    if (!valido)
        throw Falha{QStringLiteral("%1 Checkout Cielo inválido para o endereço da API: \"%2\", Verifique.")
                        .arg(nome, id.left(100))};
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// An ISO 8601 stamp of the service as a UTC stamp text for the database,
// which turns it into its own local time. A stamp without an offset is UTC.
QString carimboUtc(const QString& iso, const QString& nome)
{
    QDateTime d = QDateTime::fromString(iso.trimmed(), Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(iso.trimmed(), Qt::ISODate);
    if (!d.isValid())
        throw Falha{QStringLiteral("Campo \"%1\" do retorno da API não é uma data ISO 8601: %2.").arg(nome, iso)};
    if (d.timeSpec() == Qt::LocalTime)
        d.setTimeZone(QTimeZone::utc());
    return d.toUTC().toString(Qt::ISODateWithMs);
}

// UTC stamp text -> the server's local time.
const char* kLocal = "CAST(CAST(CAST(%1 AS varchar) AS timestamptz) AS timestamp(0))";
QString local(const QString& param)
{
    return QString::fromLatin1(kLocal).arg(param);
}

QString textoJsonString(const QString& s)
{
    return TValdorinCheckoutConn::JsonString(s);
}

// Depth-first search of a member in a JSON text that is already known to be
// valid, visiting the members in the order they are written (a parsed
// QJsonObject would visit them sorted by name).
class BuscaJson {
public:
    BuscaJson(const QString& texto, const QString& nome) : m_t(texto), m_nome(nome) {}
    QString valor()
    {
        QString r;
        procura(r);
        return r;
    }

private:
    // Reads one value; in `achado` the first non-empty match inside it.
    // Returns the value's own text when it is a scalar.
    QString procura(QString& achado)
    {
        espacos();
        const QChar c = m_t.at(m_i);
        if (c == QLatin1Char('{')) {
            ++m_i;
            espacos();
            if (m_t.at(m_i) == QLatin1Char('}')) {
                ++m_i;
                return {};
            }
            for (;;) {
                espacos();
                const QString chave = texto();
                espacos();
                ++m_i; // ':'
                espacos();
                const QChar v = m_t.at(m_i);
                const bool escalar = v != QLatin1Char('{') && v != QLatin1Char('[');
                QString dentro;
                const QString valor = procura(dentro);
                if (achado.isEmpty()) {
                    if (!escalar)
                        achado = dentro;
                    else if (chave.trimmed().compare(m_nome, Qt::CaseInsensitive) == 0)
                        achado = valor;
                }
                espacos();
                if (m_t.at(m_i++) == QLatin1Char('}'))
                    return {};
            }
        }
        if (c == QLatin1Char('[')) {
            ++m_i;
            espacos();
            if (m_t.at(m_i) == QLatin1Char(']')) {
                ++m_i;
                return {};
            }
            // Only the first element is searched.
            for (bool primeiro = true;; primeiro = false) {
                QString dentro;
                procura(dentro);
                if (primeiro && achado.isEmpty())
                    achado = dentro;
                espacos();
                if (m_t.at(m_i++) == QLatin1Char(']'))
                    return {};
            }
        }
        if (c == QLatin1Char('"'))
            return texto();
        const int inicio = m_i;
        while (m_i < m_t.size() && !QStringLiteral(",}] \t\r\n").contains(m_t.at(m_i)))
            ++m_i;
        const QString literal = m_t.mid(inicio, m_i - inicio);
        return literal == QStringLiteral("null") ? QString() : literal;
    }
    QString texto()
    {
        QString r;
        ++m_i; // opening quote
        while (m_t.at(m_i) != QLatin1Char('"')) {
            QChar c = m_t.at(m_i++);
            if (c == QLatin1Char('\\')) {
                const QChar e = m_t.at(m_i++);
                switch (e.unicode()) {
                case 'b': c = QLatin1Char('\b'); break;
                case 'f': c = QLatin1Char('\f'); break;
                case 'n': c = QLatin1Char('\n'); break;
                case 'r': c = QLatin1Char('\r'); break;
                case 't': c = QLatin1Char('\t'); break;
                case 'u': c = QChar(char16_t(m_t.mid(m_i, 4).toUShort(nullptr, 16))); m_i += 4; break;
                default: c = e;
                }
            }
            r += c;
        }
        ++m_i;
        return r;
    }
    void espacos()
    {
        while (m_i < m_t.size() && m_t.at(m_i).isSpace())
            ++m_i;
    }

    const QString& m_t;
    QString m_nome;
    int m_i = 0;
};

} // namespace

// The order as the operations read it (query TPedido). Amounts are whole
// cents and the weight whole grams, computed by the database from exact
// decimals.
struct TCieloCheckout::Pedido {
    qint64 sequencial = 0;  // SEQUENCIAL_PEDIDO as bound (0 for a text that is no number)
    QString chave;          // the order id as the caller gave it: the log's key
    QString numeroPedido, idLink, orderNumberLink, situacao, cartaoSituacao, idIntegracaoApi;
    int tipoIntegracaoApi = 0;
    qint64 valorTotal = 0, peso = 0, valorEnviado = 0, valorTotalNota = 0;
    QString descricaoProdutos;
    int parcelas = 0;
};

namespace {

// TPedido: one row, or none for an unknown order or an order without charge type.
// The items' text reaches the customer: weight and value are written the
// Brazilian way (" 1.234,500", "R$ 12,50") whatever the session's numeric
// settings, in the widths of the masks 9G999D000 and L999G999D00: ',' and '.'
// in a format are the literal separators, swapped afterwards. A zero before
// the decimal comma is kept ("0,50", not ",50").
const char* kTPedido = R"(
SELECT P.NUMERO_PEDIDO, P.SEQUENCIAL_PEDIDO, P.ID_LINK, P.ORDER_NUMBER_LINK, P.SITUACAO, P.CARTAO_SITUACAO,
       E.PREC_ACRESC_PRE_AUTORIZADO, CAST(E.TIPO_INTEGRACAO_API AS integer) AS TIPO_INTEGRACAO_API,
       CAST(E.ID_INTEGRACAO_API AS bigint) AS ID_INTEGRACAO_API, E.ID_AUTO_TEXTO_INTEGRACAO,
       CAST(round(NVL(pkg_pedido.busca_valor_pre_autorizacao(P.SEQUENCIAL_PEDIDO), 0) * 100) AS bigint) AS VALOR_TOTAL,
       CAST(round(NVL(I.PESO, 0) * 1000) AS bigint) AS PESO,
       CAST(round(NVL(H.VALOR, 0) * 100) AS bigint) AS VALOR_ENVIADO,
       CAST(round(CASE WHEN T.TITULOS > 0 THEN T.VALOR ELSE NVL(H.VALOR, 0) END * 100) AS bigint) AS VALOR_TOTAL_NOTA,
       replace(substr(I.DESCRICAO, 1, 512), '|,', '|') AS DESCRICAO_PRODUTOS,
       CAST((SELECT count(*) FROM VELNO_VEN.CONDICAO_PAGAMENTO C
               JOIN VELNO_VEN.PARCELA_CONDICAO PC ON PC.SEQUENCIAL_CONDICAO_PAGAMENTO = C.SEQUENCIAL_CONDICAO_PAGAMENTO
              CROSS JOIN VELNO_FIN.ESPECIE_TITULO ET
              WHERE C.SEQUENCIAL_CONDICAO_PAGAMENTO = P.SEQUENCIAL_CONDICAO_PAGAMENTO
                AND ET.CODIGO_ESPECIE = 'TIT'
                AND (NVL(C.TIPO_PAGAMENTO, ' ') <> 'D'
                     OR EXTRACT(DAY FROM P.DATA_EMISSAO) BETWEEN PC.EMISSAO_INICIAL AND PC.EMISSAO_FINAL))
            AS integer) AS PARCELAS
  FROM VELNO_VEN.PEDIDO P
  JOIN VELNO_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA
  LEFT JOIN LATERAL (
       SELECT sum(X.PESO_TOTAL) AS PESO,
              string_agg(concat(rpad(substr(X.DESCRICAO, 1, 20), 20), ' - ',
                                translate(to_char(X.PESO_DESCRICAO, '9,990.000'), ',.', '.,'), '(KG) - R$ ',
                                ltrim(translate(to_char(round(X.VALOR, 2), '999,990.00'), ',.', '.,')), '|'), ','
                         ORDER BY X.SEQUENCIAL_ITEM_PEDIDO) AS DESCRICAO
         FROM (SELECT IP.SEQUENCIAL_ITEM_PEDIDO, PR.DESCRICAO,
                      NVL(CASE WHEN IP.EXPEDIDO = 1 THEN NVL(NULLIF(IP.QUANTIDADE_PESO, 0), IP.QUANTIDADE)
                               WHEN IP.TIPO_UNIDADE_MEDIDA = 'U'
                                 THEN IP.QUANTIDADE * NVL(IP.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0))
                               ELSE NVL(IP.QUANTIDADE, 0) END, 0) AS PESO_TOTAL,
                      NVL(CASE WHEN IP.EXPEDIDO = 1 AND IP.EMBALAGEM = 'L'
                                 THEN NVL(NULLIF(IP.QUANTIDADE_PESO, 0), IP.QUANTIDADE)
                               WHEN IP.TIPO_UNIDADE_MEDIDA = 'U'
                                 THEN IP.QUANTIDADE * NVL(IP.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0))
                               ELSE NVL(IP.QUANTIDADE, 0) END, 0) AS PESO_DESCRICAO,
                      NVL(CASE
                            WHEN IP.EXPEDIDO = 1 AND IP.TIPO_UNIDADE_MEDIDA = 'U'
                                 AND NVL(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'
                              THEN NVL(NULLIF(IP.QUANTIDADE_PESO, 0),
                                       IP.QUANTIDADE * NVL(IP.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0)))
                            WHEN IP.EXPEDIDO = 1 AND IP.TIPO_UNIDADE_MEDIDA = 'U'
                              THEN NVL(NULLIF(IP.QUANTIDADE_EXPEDIDO, 0), IP.QUANTIDADE)
                            WHEN IP.EXPEDIDO = 1 THEN NVL(NULLIF(IP.QUANTIDADE_PESO, 0), IP.QUANTIDADE)
                            WHEN IP.TIPO_UNIDADE_MEDIDA = 'U'
                                 AND NVL(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'
                              THEN IP.QUANTIDADE * NVL(IP.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0))
                            ELSE NVL(IP.QUANTIDADE, 0)
                          END * IP.VALOR_UNITARIO, 0) AS VALOR
                 FROM VELNO_VEN.ITEM_PEDIDO IP
                 JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO
                WHERE IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) X) I ON true
  LEFT JOIN LATERAL (
       SELECT HT.VALOR FROM VELNO_VEN.HISTORICO_TRANSACAO_CARTAO HT
        WHERE HT.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
        ORDER BY HT.ID_HISTORICO_TRANSACAO_CARTAO DESC FETCH FIRST 1 ROWS ONLY) H ON true
  LEFT JOIN LATERAL (
       SELECT count(*) AS TITULOS, sum(TR.VALOR) AS VALOR
         FROM VELNO_FIN.RELACIONAMENTO_TITULO_RECEBER RT
         JOIN VELNO_FIN.TITULO_RECEBER TR ON TR.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER
        WHERE RT.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) T ON true
 WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO)";

// One row of the card-transaction history, recorded now.
struct Historico {
    QString operacao;
    QString dataEventoUtc;          // the service's time (UTC stamp text); empty: now
    enum class Vigencia { Nenhuma, Padrao, Data } vigencia = Vigencia::Nenhuma; // Padrao: now + 360 hours
    QString vigenciaUtc;            // for Vigencia::Data
    QVariant centavos;              // null: no value
    int status = 0;
    QVariant link;
};

void gravaHistorico(db::Connection& c, qint64 pedido, const Historico& h)
{
    const QString evento = h.dataEventoUtc.isEmpty() ? db::Dialect::sysdate() : local(QStringLiteral(":DATA_EVENTO"));
    const QString vigencia = h.vigencia == Historico::Vigencia::Data     ? local(QStringLiteral(":VIGENCIA"))
                             : h.vigencia == Historico::Vigencia::Padrao ? db::Dialect::sysdate() + QStringLiteral(" + interval '360 hours'")
                                                                         : QStringLiteral("NULL");
    db::Query q(c, QStringLiteral(
                       "INSERT INTO VELNO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO,"
                       "  OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, LINK_PREAUTORIZACAO)"
                       " VALUES (nextval('velno_ven.sq_historico_transacao_cartao'), :SEQUENCIAL_PEDIDO, :OPERACAO,"
                       "  %3, %1, %2, CAST(CAST(:CENTAVOS AS varchar) AS numeric) / 100, :STATUS, :LINK)")
                       .arg(evento, vigencia, db::Dialect::sysdate()));
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
    q.setParam(QStringLiteral("OPERACAO"), h.operacao);
    q.setParam(QStringLiteral("CENTAVOS"), h.centavos);
    q.setParam(QStringLiteral("STATUS"), h.status);
    q.setParam(QStringLiteral("LINK"), h.link);
    if (!h.dataEventoUtc.isEmpty())
        q.setParam(QStringLiteral("DATA_EVENTO"), h.dataEventoUtc);
    if (h.vigencia == Historico::Vigencia::Data)
        q.setParam(QStringLiteral("VIGENCIA"), h.vigenciaUtc);
    q.exec();
}

// Runs one UPDATE of the order whose only parameter is :SEQUENCIAL_PEDIDO.
void atualizaPedido(db::Connection& c, qint64 pedido, const QString& sql)
{
    db::Query u(c, sql);
    u.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
    u.exec();
}

// Whether the order's pre-authorization (or, without one, its delivery
// date) is still valid by the server's clock.
bool preAutorizacaoVigente(db::Connection& c, qint64 pedido)
{
    db::Query v(c, QStringLiteral(
        "SELECT NVL(MAX(TRUNC(H.VIGENCIA_AUTORIZACAO)), P.DATA_ENTREGA) AS VIGENCIA"
        "  FROM VELNO_VEN.PEDIDO P"
        "  JOIN VELNO_VEN.HISTORICO_TRANSACAO_CARTAO H ON H.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
        "   AND H.OPERACAO = 'A'"
        " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"
        " GROUP BY P.DATA_ENTREGA"
        " HAVING NVL(MAX(H.VIGENCIA_AUTORIZACAO), P.DATA_ENTREGA) >= %1").arg(db::Dialect::sysdate()));
    v.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
    v.open();
    return v.rowCount() > 0;
}

} // namespace

// The order's claim on a new payment link (columns LINK_RESERVA* of the
// order). Taken by one conditional update, committed at once, before the
// request: of two clicks, two windows or two agents only one gets it, and
// none while the order has a live link (CARTAO_SITUACAO 'P', 'A' or 'R').
// No transaction stays open across the request.
//
// How it ends: the recording clears it in the transaction that writes the
// link; when the service surely created nothing (refused, answered with an
// error, nothing sent, or the link was deleted again) it is released; when
// the service may have created a link that the order does not know of (no
// answer, an unreadable answer, a link that could not be deleted) it stays,
// marked 'I', and refuses every new link until someone has checked the
// service and cleared it. Never released on a guess.
class TCieloCheckout::ReservaLink {
public:
    ReservaLink(db::Connection& c, qint64 pedido, QString& aviso) : m_c(c), m_pedido(pedido), m_aviso(aviso) {}
    ReservaLink(const ReservaLink&) = delete;
    ReservaLink& operator=(const ReservaLink&) = delete;
    ~ReservaLink()
    {
        if (!m_tomada || m_concluida)
            return;
        try {
            if (m_linkPodeExistir)
                marcaSemResposta();
            else
                libera();
        } catch (const db::DbError& e) {
            // Said to the agent with the operation's result: a claim left
            // behind blocks the next link of this order.
            m_aviso = QStringLiteral("(A reserva do pedido para o link de pagamento não pôde ser %1: %2)")
                          .arg(m_linkPodeExistir ? QStringLiteral("marcada") : QStringLiteral("liberada"), e.message());
            qWarning().noquote() << "Checkout: reserva do pedido" << m_pedido << m_aviso;
        }
    }

    // Takes the claim or throws the reason why the order cannot have a new link.
    void toma()
    {
        // Twice: a claim released between the update and the read is taken on the second pass.
        for (int tentativa = 0; tentativa < 2; ++tentativa) {
            db::Query u(m_c, QStringLiteral(
                "UPDATE VELNO_VEN.PEDIDO SET LINK_RESERVA = %1, LINK_RESERVA_USUARIO = TRIM(%2),"
                "       LINK_RESERVA_SITUACAO = 'E'"
                " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND LINK_RESERVA_SITUACAO IS NULL"
                "   AND NVL(CARTAO_SITUACAO, ' ') NOT IN ('P', 'A', 'R')")
                                 .arg(db::Dialect::sysdate(), db::Dialect::currentUser()));
            u.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), m_pedido);
            u.exec();
            if (u.rowsAffected() == 1) {
                m_tomada = true;
                return;
            }
            db::Query q(m_c, QStringLiteral(
                "SELECT LINK_RESERVA_SITUACAO, LINK_RESERVA, LINK_RESERVA_USUARIO, CARTAO_SITUACAO, ID_LINK, URL_LINK"
                "  FROM VELNO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"));
            q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), m_pedido);
            q.open();
            if (q.rowCount() == 0)
                throw Falha{kPedidoNaoEncontrado};
            const QString situacao = q.value(0, QStringLiteral("LINK_RESERVA_SITUACAO")).toString().trimmed();
            const QString quando = q.value(0, QStringLiteral("LINK_RESERVA")).toDateTime().toString(
                QStringLiteral("dd/MM/yyyy HH:mm"));
            const QString quem = q.value(0, QStringLiteral("LINK_RESERVA_USUARIO")).toString().trimmed();
            const QString cartao = q.value(0, QStringLiteral("CARTAO_SITUACAO")).toString().trimmed();
            if (situacao == QStringLiteral("E"))
                throw Falha{QStringLiteral("O link de pagamento Checkout Cielo deste pedido já está sendo gerado por "
                                           "%1 desde %2, Verifique.").arg(quem, quando)};
            if (situacao == QStringLiteral("I"))
                throw Falha{QStringLiteral("A geração do link de pagamento Checkout Cielo deste pedido por %1 em %2 "
                                           "ficou sem resposta da Cielo e o link pode ter sido criado. Confira na "
                                           "Cielo e peça a liberação do pedido antes de gerar outro link, Verifique.")
                                .arg(quem, quando)};
            if (cartao == QStringLiteral("P") || cartao == QStringLiteral("A") || cartao == QStringLiteral("R")) {
                QString link = q.value(0, QStringLiteral("URL_LINK")).toString().trimmed();
                if (link.isEmpty())
                    link = q.value(0, QStringLiteral("ID_LINK")).toString().trimmed();
                throw Falha{QStringLiteral("Pedido já possui link de pagamento Checkout Cielo %1 (%2), Verifique.")
                                .arg(cartao == QStringLiteral("P")   ? QStringLiteral("aguardando pagamento")
                                     : cartao == QStringLiteral("A") ? QStringLiteral("pago")
                                                                     : QStringLiteral("com pagamento negado"),
                                     link)};
            }
        }
        throw Falha{QStringLiteral("O pedido está em uso por outro usuário ou janela; tente novamente.")};
    }

    // The request went out and was accepted: from now on a failure may leave
    // a link at the service.
    void linkPodeExistir() { m_linkPodeExistir = true; }
    // The service created nothing after all (or the link was deleted again).
    void nenhumLink() { m_linkPodeExistir = false; }
    // The recording cleared the claim in its own transaction.
    void concluida() { m_concluida = true; }

    // The columns the recording clears, for its UPDATE of the order.
    static QString limpa()
    {
        return QStringLiteral("LINK_RESERVA = NULL, LINK_RESERVA_USUARIO = NULL, LINK_RESERVA_SITUACAO = NULL");
    }

private:
    void libera()
    {
        db::Query u(m_c, QStringLiteral("UPDATE VELNO_VEN.PEDIDO SET %1"
                                        " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND LINK_RESERVA_SITUACAO = 'E'")
                             .arg(limpa()));
        u.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), m_pedido);
        u.exec();
    }
    void marcaSemResposta()
    {
        db::Query u(m_c, QStringLiteral("UPDATE VELNO_VEN.PEDIDO SET LINK_RESERVA_SITUACAO = 'I'"
                                        " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND LINK_RESERVA_SITUACAO = 'E'"));
        u.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), m_pedido);
        u.exec();
    }

    db::Connection& m_c;
    qint64 m_pedido;
    QString& m_aviso;
    bool m_tomada = false;
    bool m_linkPodeExistir = false;
    bool m_concluida = false;
};

int TCieloCheckout::CodigoStatusPagamento(const QString& status)
{
    QString s = status;
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    struct Par { const char16_t* texto; int codigo; };
    static const Par tabela[] = {
        {u"PENDENTE", 1},  {u"PENDING", 1},   {u"PAGO", 2},           {u"PAID", 2},
        {u"NEGADO", 3},    {u"DENIED", 3},    {u"EXPIRADO", 4},       {u"EXPIRED", 4},
        {u"CANCELADO", 5}, {u"CANCELED", 5},  {u"ANULADO", 5},        {u"VOIDED", 5},
        {u"NÃO FINALIZADO", 6}, {u"NOT FINISHED", 6}, {u"AUTORIZADO", 7}, {u"AUTHORIZED", 7},
        {u"CHARGEBACK", 8}};
    for (const Par& p : tabela)
        if (s == QString::fromUtf16(p.texto))
            return p.codigo;
    return 0;
}

QString TCieloCheckout::DescricaoStatusPagamento(int codigo)
{
    switch (codigo) {
    case 1: return QStringLiteral("Pendente");
    case 2: return QStringLiteral("Pago");
    case 3: return QStringLiteral("Negado");
    case 4: return QStringLiteral("Expirado");
    case 5: return QStringLiteral("Cancelado");
    case 6: return QStringLiteral("Não Finalizado");
    case 7: return QStringLiteral("Autorizado");
    case 8: return QStringLiteral("Chargeback");
    default: return {};
    }
}

QString TCieloCheckout::mensagemCancelamentoNaoConfirmado(int status)
{
    const QString d = DescricaoStatusPagamento(status);
    return QStringLiteral("A Cielo não confirmou o cancelamento da transação (situação %1%2), Verifique.")
        .arg(status)
        .arg(d.isEmpty() ? QString() : QStringLiteral(" - ") + d);
}

QString TCieloCheckout::getCamposJsonString(const QString& json, const QString& value)
{
    QString ascii = json;
    for (QChar& c : ascii)
        if (c.unicode() > 127)
            c = QLatin1Char('?');
    QJsonParseError erro;
    const QJsonDocument d = QJsonDocument::fromJson(ascii.toLatin1(), &erro);
    if (erro.error != QJsonParseError::NoError || (!d.isObject() && !d.isArray()))
        return {};
    return BuscaJson(ascii, value.trimmed()).valor();
}

void TCieloCheckout::configura(TValdorinCheckoutConn& conn) const
{
    if (m_timeoutMs > 0)
        conn.setTimeoutMs(m_timeoutMs);
    if (m_espera)
        conn.setEspera(*m_espera);
}

void TCieloCheckout::ValidaToken(TValdorinCheckoutConn& conn, const QString& idApi)
{
    db::Query dados(conn.connection(), QStringLiteral(
        "SELECT id_integracao_api, nome,"
        "       CASE WHEN %1 < validade_token THEN 1 ELSE 0 END AS vigente"
        "  FROM velno_mat.integracao_api WHERE id_integracao_api = CAST(:ID_INTEGRACAO_API AS numeric)")
                                        .arg(db::Dialect::sysdate()));
    dados.setParam(QStringLiteral("ID_INTEGRACAO_API"), idApi);
    dados.open();
    if (dados.rowCount() > 0 && dados.value(0, QStringLiteral("vigente")).toInt() == 1)
        return;

    // The cause goes to the log; the caller sees only the fixed text (the
    // answer holds the token itself).
    QString token;
    try {
        TValdorinCheckoutConn tokenConn;
        configura(tokenConn);
        if (!tokenConn.RecursoHabilitado(idApi, rToken))
            throw Falha{QStringLiteral("recurso Token não configurado para a API %1").arg(idApi)};
        // The answer holds the token: never logged.
        const CheckoutResult r = tokenConn.RequestJson({.idApi = idApi,
                                                        .operacao = QStringLiteral("I"),
                                                        .servico = tokenConn.RetornaNomeServico(idApi, rToken),
                                                        .metodoLog = QStringLiteral("I"),
                                                        .autenticacao = TAutenticacao::BASIC,
                                                        .gravaLog = false});
        if (!r.ok())
            throw Falha{r.texto};
        if (r.status < 200 || r.status > 299)
            throw Falha{QStringLiteral("status HTTP %1").arg(r.status)};
        const QJsonObject o = objetoDe(r.resposta);
        token = textoMembro(o, QStringLiteral("access_token"));
        textoMembro(o, QStringLiteral("token_type"));
        const qint64 expira = inteiroMembro(o, QStringLiteral("expires_in"), 1, kValidadeTokenMax);
        if (token.trimmed().isEmpty())
            throw Falha{QStringLiteral("token vazio")};
        db::Query upd(conn.connection(), QStringLiteral(
            "CALL pkg_integracao_api.grava_token(CAST(:ID_INTEGRACAO_API AS numeric), CAST(:TOKEN AS varchar),"
            "                                    CAST(:VALIDADE_TOKEN AS bigint))"));
        upd.setParam(QStringLiteral("TOKEN"), token);
        upd.setParam(QStringLiteral("VALIDADE_TOKEN"), expira);
        upd.setParam(QStringLiteral("ID_INTEGRACAO_API"), idApi);
        upd.exec();
    } catch (const Falha& f) {
        qWarning().noquote() << "Checkout: novo token não obtido:" << f.mensagem;
        throw Falha{kFalhaToken};
    } catch (const db::DbError& e) {
        // A refused row may be quoted in the message.
        QString m = e.message();
        if (!token.trimmed().isEmpty())
            m.replace(token, QStringLiteral("***"));
        qWarning().noquote() << "Checkout: novo token não gravado:" << m;
        throw Falha{kFalhaToken};
    }
}

QString TCieloCheckout::CriarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executa(Operacao::Criar, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::ConsultarPagamentoIDLink(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executa(Operacao::Consultar, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::CancelarTransacao(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executa(Operacao::Cancelar, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::ExcluirLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executa(Operacao::Excluir, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::executa(Operacao op, const QString& AIdPedido, QString& AJsonRetorno)
{
    QString avisoReserva;
    QString r = executa(op, AIdPedido, AJsonRetorno, avisoReserva);
    if (!avisoReserva.isEmpty())
        r += QLatin1Char(' ') + avisoReserva;
    return r;
}

QString TCieloCheckout::executa(Operacao op, const QString& AIdPedido, QString& AJsonRetorno, QString& avisoReserva)
{
    AJsonRetorno.clear();
    try {
        // The order is written on the checkout connection: a transaction left
        // open on the shared connection could hold the same row (and would
        // see these writes only after it ends).
        if (db::TGlobal_Library* lib = db::TGlobal_Library::instance();
            lib && lib->DBXConnection().isOpen() && lib->DBXConnection().transactionDepth() > 0)
            throw Falha{QStringLiteral("Há uma transação aberta na conexão principal; conclua-a antes de "
                                       "operar o link de pagamento.")};

        TValdorinCheckoutConn conn;
        configura(conn);
        db::Connection& c = conn.connection();
        const Pedido p = lePedido(c, op, AIdPedido);
        // A new link's claim on the order: taken by the check, ended by the
        // recording or, when the operation fails, as it goes out of scope.
        std::optional<ReservaLink> reserva;
        if (op == Operacao::Criar)
            reserva.emplace(c, p.sequencial, avisoReserva);
        ReservaLink* const r = reserva ? &*reserva : nullptr;
        const CheckoutRequest pedido = confere(c, op, p, r);
        const QString resultado = envia(conn, p, pedido, r, AJsonRetorno);
        if (resultado != kOK)
            return resultado;
        grava(conn, op, p, AJsonRetorno, r);
        return kOK;
    } catch (const Falha& f) {
        return f.mensagem;
    } catch (const db::DbError& e) {
        if (e.sqlState() == QStringLiteral("55P03"))
            return QStringLiteral("O pedido está em uso por outro usuário ou janela; conclua a alteração pendente e "
                                  "tente novamente. (%1)").arg(e.message());
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// Read: the order, its charge type and amounts (TPedido). A new link first
// brings the order's pre-authorization percentage up to date.
TCieloCheckout::Pedido TCieloCheckout::lePedido(db::Connection& c, Operacao op, const QString& AIdPedido) const
{
    bool ok = false;
    const qint64 idPedido = qint64(AIdPedido.trimmed().toDouble(&ok));
    Pedido p;
    p.sequencial = ok ? idPedido : 0;
    p.chave = AIdPedido;
    if (op == Operacao::Criar && !AIdPedido.trimmed().isEmpty() && AIdPedido.trimmed() != QStringLiteral("0")) {
        db::Query q(c, QStringLiteral(
            "CALL pkg_pedido.atualiza_perc_pre_autorizacao(CAST(:p_sequencial_pedido AS numeric))"));
        q.setParam(QStringLiteral("p_sequencial_pedido"), p.sequencial);
        q.exec();
    }

    db::Query tp(c, QString::fromLatin1(kTPedido));
    tp.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), p.sequencial);
    tp.open();
    if (tp.rowCount() == 0)
        throw Falha{kPedidoNaoEncontrado};
    auto txt = [&](const char* col) { return tp.value(0, QString::fromLatin1(col)).toString(); };
    auto num = [&](const char* col) { return tp.value(0, QString::fromLatin1(col)).toLongLong(); };
    p.numeroPedido = txt("NUMERO_PEDIDO");
    p.idLink = txt("ID_LINK");
    p.orderNumberLink = txt("ORDER_NUMBER_LINK");
    p.situacao = txt("SITUACAO");
    p.cartaoSituacao = txt("CARTAO_SITUACAO");
    p.idIntegracaoApi = txt("ID_INTEGRACAO_API");
    p.tipoIntegracaoApi = int(num("TIPO_INTEGRACAO_API"));
    p.valorTotal = num("VALOR_TOTAL");
    p.peso = num("PESO");
    p.valorEnviado = num("VALOR_ENVIADO");
    p.valorTotalNota = num("VALOR_TOTAL_NOTA");
    p.descricaoProdutos = txt("DESCRICAO_PRODUTOS");
    p.parcelas = int(num("PARCELAS"));
    return p;
}

// Check: the charge type, the claim of a new link, what each operation
// needs of the order; gives the request to send (its service path is the
// request step's).
CheckoutRequest TCieloCheckout::confere(db::Connection& c, Operacao op, const Pedido& p, ReservaLink* reserva) const
{
    if (p.tipoIntegracaoApi != 1)
        throw Falha{kEspecieNaoConfigurada};
    if (reserva)
        reserva->toma();

    CheckoutRequest pedido{.idApi = p.idIntegracaoApi, .chave = p.chave};
    switch (op) {
    case Operacao::Criar:
        pedido.recurso = rCriar;
        pedido.operacao = QStringLiteral("I");
        // Members in the service's documented order.
        pedido.corpo = QStringLiteral("{\"Type\":\"Asset\",\"name\":%1,\"description\":%2,\"showDescription\":\"true\","
                                      "\"price\":%3,\"weight\":%4,\"shipping\":{\"type\":\"Free\"},"
                                      "\"SoftDescriptor\":%5}")
                           .arg(textoJsonString(QStringLiteral("Pedido (%1)").arg(p.numeroPedido)),
                                textoJsonString(p.descricaoProdutos), textoJsonString(QString::number(p.valorTotal)),
                                textoJsonString(QString::number(p.peso)),
                                textoJsonString(QStringLiteral("Pedido") + p.numeroPedido));
        break;
    case Operacao::Consultar:
        pedido.recurso = rConsultar;
        pedido.operacao = QStringLiteral("G");
        if (p.idLink.trimmed().isEmpty())
            throw Falha{kIdLinkNaoLocalizado};
        pedido.parametro = segmento(p.idLink, QStringLiteral("ID Link")) + QStringLiteral("/payments");
        pedido.verificaVigencia = true;
        pedido.dataVigente = preAutorizacaoVigente(c, p.sequencial);
        break;
    case Operacao::Cancelar:
        pedido.recurso = rCancelar;
        pedido.operacao = QStringLiteral("U");
        if (p.cartaoSituacao == QStringLiteral("C"))
            throw Falha{QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique.")};
        if (p.valorEnviado < p.valorTotalNota)
            throw Falha{QStringLiteral("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento "
                                       "Cartão de Crédito, Verifique.")};
        // Without the service's order number the void would go to another address.
        if (p.orderNumberLink.trimmed().isEmpty())
            throw Falha{QStringLiteral("Número do pedido Checkout Cielo não localizado, Verifique.")};
        pedido.parametro = segmento(p.orderNumberLink, QStringLiteral("Número do pedido")) + QStringLiteral("/void");
        if (p.valorEnviado != p.valorTotalNota)
            pedido.parametro += QStringLiteral("?amount=") + QString::number(p.valorTotalNota);
        break;
    case Operacao::Excluir:
        pedido.recurso = rExcluir;
        pedido.operacao = QStringLiteral("D");
        if (p.idLink.trimmed().isEmpty())
            throw Falha{kIdLinkNaoLocalizado};
        pedido.parametro = segmento(p.idLink, QStringLiteral("ID Link"));
        break;
    }
    pedido.metodoLog = pedido.operacao;
    return pedido;
}

// Request: only through a configured resource and with a valid token. A
// resource that is not configured sends nothing (the recording then finds
// no answer), except for a deletion, which is refused.
QString TCieloCheckout::envia(TValdorinCheckoutConn& conn, const Pedido& p, CheckoutRequest pedido,
                              ReservaLink* reserva, QString& AJsonRetorno)
{
    if (!conn.RecursoHabilitado(p.idIntegracaoApi, pedido.recurso)) {
        // Recording a deletion that the service never saw would leave a
        // live link without any trace on the order.
        if (pedido.recurso == rExcluir)
            throw Falha{QStringLiteral("Recurso %1 não configurado para a API de Checkout %2; o link não foi "
                                       "excluído, Verifique a configuração da integração.")
                            .arg(pedido.recurso, p.idIntegracaoApi)};
        return kOK;
    }
    ValidaToken(conn, p.idIntegracaoApi);
    pedido.servico = conn.RetornaNomeServico(p.idIntegracaoApi, pedido.recurso);
    const CheckoutResult r = conn.RequestJson(pedido);
    AJsonRetorno = r.resposta;
    // The service no longer knows the link: a deletion whose answer was lost
    // is retried into a 404. The link is gone, so the deletion is recorded
    // instead of leaving the order stuck with a link nobody can remove.
    if (pedido.recurso == rExcluir && r.status == 404) {
        qInfo().noquote() << "Checkout: link of order" << p.sequencial << "already deleted at the service (404)";
        return kOK;
    }
    // Accepted, or sent without a usable answer: a link may exist now.
    if (reserva && (r.ok() || r.entrega == Entrega::Incerta))
        reserva->linkPodeExistir();
    return r.texto;
}

// Record: the service's answer on the order and in its history.
void TCieloCheckout::grava(TValdorinCheckoutConn& conn, Operacao op, const Pedido& p, const QString& resposta,
                           ReservaLink* reserva)
{
    switch (op) {
    case Operacao::Criar:
        gravaCriacao(conn, p, resposta, *reserva);
        break;
    case Operacao::Consultar:
        gravaConsulta(conn.connection(), p, resposta);
        break;
    case Operacao::Cancelar:
        gravaCancelamento(conn.connection(), p, resposta);
        break;
    case Operacao::Excluir:
        gravaExclusao(conn.connection(), p);
        break;
    }
}

// The new link on the order, in the transaction that ends the claim. A link
// the order could not record must not stay payable: it is deleted again, or
// the failure says that it could not be.
void TCieloCheckout::gravaCriacao(TValdorinCheckoutConn& conn, const Pedido& p, const QString& resposta,
                                  ReservaLink& reserva)
{
    if (resposta.trimmed().isEmpty())
        throw Falha{kRetornoVazio};
    const QJsonObject o = objetoDe(resposta);
    const QString id = textoMembro(o, QStringLiteral("id"));
    db::Connection& c = conn.connection();
    try {
        const QString shortUrl = textoMembro(o, QStringLiteral("shortUrl"));
        const qint64 preco = inteiroMembro(o, QStringLiteral("price"), 0, kCentavosMax);
        QString vigencia;
        const QJsonValue exp = o.value(QStringLiteral("expirationDate"));
        if (exp.isString() && !exp.toString().trimmed().isEmpty())
            vigencia = carimboUtc(exp.toString(), QStringLiteral("expirationDate"));
        db::Transaction t(c);
        db::Query u(c, QStringLiteral(
            "UPDATE VELNO_VEN.PEDIDO SET ID_LINK = :ID_LINK, URL_LINK = :URL_LINK, SITUACAO = 'E',"
            "       CARTAO_SITUACAO = 'P', %1 WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")
                           .arg(ReservaLink::limpa()));
        u.setParam(QStringLiteral("ID_LINK"), id);
        u.setParam(QStringLiteral("URL_LINK"), shortUrl);
        u.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), p.sequencial);
        u.exec();
        Historico h{.operacao = QStringLiteral("A"), .centavos = preco, .status = 1, .link = shortUrl};
        h.vigencia = vigencia.isEmpty() ? Historico::Vigencia::Padrao : Historico::Vigencia::Data;
        h.vigenciaUtc = vigencia;
        gravaHistorico(c, p.sequencial, h);
        db::Query n(c, QStringLiteral(
            "CALL pkg_pedido.inserir_notificacao_link_pgto(CAST(:SEQUENCIAL_PEDIDO AS numeric))"));
        n.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), p.sequencial);
        n.exec();
        t.commit();
        reserva.concluida();
    } catch (...) {
        QString motivo;
        try {
            throw;
        } catch (const Falha& f) {
            motivo = f.mensagem;
        } catch (const db::DbError& e) {
            motivo = e.message();
        }
        const QString exclusao = excluiLinkNaoGravado(conn, p, id);
        if (exclusao == kOK) {
            reserva.nenhumLink();
            throw Falha{QStringLiteral("%1 O link de pagamento %2 criado na Cielo não foi gravado no pedido "
                                       "e foi excluído.").arg(motivo, id)};
        }
        throw Falha{QStringLiteral("%1 O link de pagamento %2 criado na Cielo não foi gravado no pedido e "
                                   "NÃO pôde ser excluído (%3); exclua-o na Cielo.")
                        .arg(motivo, id, exclusao)};
    }
}

QString TCieloCheckout::excluiLinkNaoGravado(TValdorinCheckoutConn& conn, const Pedido& p, const QString& id)
{
    QString exclusao = QStringLiteral("recurso %1 não configurado").arg(rExcluir);
    try {
        const QString caminho = segmento(id, QStringLiteral("ID Link"));
        if (conn.RecursoHabilitado(p.idIntegracaoApi, rExcluir))
            exclusao = conn.RequestJson({.idApi = p.idIntegracaoApi,
                                         .operacao = QStringLiteral("D"),
                                         .servico = conn.RetornaNomeServico(p.idIntegracaoApi, rExcluir),
                                         .recurso = rExcluir,
                                         .chave = p.chave,
                                         .parametro = caminho,
                                         .metodoLog = QStringLiteral("D")})
                           .texto;
    } catch (const Falha& f) {
        exclusao = f.mensagem;
    } catch (const db::DbError& e) {
        exclusao = e.message();
    }
    return exclusao;
}

// The payment made through the link: the order's and the card's situation
// by the payment's status, and one history row. Nothing is recorded before
// a payment exists or for a status that changes nothing.
void TCieloCheckout::gravaConsulta(db::Connection& c, const Pedido& p, const QString& resposta)
{
    if (resposta.trimmed().isEmpty())
        throw Falha{kRetornoVazio};
    const QJsonObject o = objetoDe(resposta);
    membro(o, QStringLiteral("productId"));
    const QJsonArray orders = membro(o, QStringLiteral("orders")).toArray();
    if (orders.isEmpty())
        return;
    const QJsonObject order = orders.at(0).toObject();
    const QString orderNumber = textoMembro(order, QStringLiteral("orderNumber"));
    const QJsonObject pay = membro(order, QStringLiteral("payment")).toObject();
    const QString criado = carimboUtc(textoMembro(pay, QStringLiteral("createdDate")), QStringLiteral("createdDate"));
    const int codigo = CodigoStatusPagamento(textoMembro(pay, QStringLiteral("status")));
    const qint64 preco = inteiroMembro(pay, QStringLiteral("price"), 0, kCentavosMax);
    QString situacao, cartao, operacao;
    if (codigo == 2 || codigo == 7) {
        situacao = cartao = QStringLiteral("A");
        operacao = QStringLiteral("P");
    } else if (codigo == 3) {
        situacao = QStringLiteral("C");
        cartao = QStringLiteral("R");
        operacao = QStringLiteral("C");
    } else if (codigo == 4 || codigo == 5 || codigo == 8) {
        situacao = cartao = operacao = QStringLiteral("C");
    } else {
        return;
    }
    // Replication mode is switched off again whatever happens.
    struct Replicacao {
        db::Connection& c;
        bool ligada = false;
        ~Replicacao()
        {
            if (!ligada)
                return;
            try {
                c.exec(QStringLiteral("CALL pkg_rpl.disable_replication_mode()"));
            } catch (const db::DbError& e) {
                qWarning().noquote() << "Checkout: modo de replicação não desligado:" << e.message();
            }
        }
    } rpl{c};
    db::Transaction t(c);
    c.exec(QStringLiteral("CALL pkg_rpl.enable_replication_mode()"));
    rpl.ligada = true;
    db::Query u(c, QStringLiteral(
        "UPDATE VELNO_VEN.PEDIDO SET ORDER_NUMBER_LINK = NVL(NULLIF(CAST(:ORDER_NUMBER AS varchar), ''),"
        "       ORDER_NUMBER_LINK), SITUACAO = :SITUACAO, CARTAO_SITUACAO = :CARTAO_SITUACAO,"
        "       DATA_ALTERACAO = %1 WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO").arg(db::Dialect::sysdate()));
    u.setParam(QStringLiteral("ORDER_NUMBER"), orderNumber);
    u.setParam(QStringLiteral("SITUACAO"), situacao);
    u.setParam(QStringLiteral("CARTAO_SITUACAO"), cartao);
    u.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), p.sequencial);
    u.exec();
    gravaHistorico(c, p.sequencial,
                   {.operacao = operacao, .dataEventoUtc = criado, .vigencia = Historico::Vigencia::Padrao,
                    .centavos = preco, .status = codigo});
    t.commit();
}

void TCieloCheckout::gravaCancelamento(db::Connection& c, const Pedido& p, const QString& resposta)
{
    if (resposta.trimmed().isEmpty())
        throw Falha{kRetornoVazio};
    const QJsonObject o = objetoDe(resposta);
    const int status = int(inteiroMembro(o, QStringLiteral("status"), kStatusMin, kStatusMax));
    // Only a cancelled (voided), expired or charged-back transaction is
    // no longer payable; anything else is not a cancellation.
    if (status != 4 && status != 5 && status != 8)
        throw Falha{mensagemCancelamentoNaoConfirmado(status)};
    db::Transaction t(c);
    atualizaPedido(c, p.sequencial, QStringLiteral(
        "UPDATE VELNO_VEN.PEDIDO SET CARTAO_SITUACAO = 'C' WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"));
    gravaHistorico(c, p.sequencial, {.operacao = QStringLiteral("C"), .centavos = p.valorTotalNota, .status = status});
    t.commit();
}

void TCieloCheckout::gravaExclusao(db::Connection& c, const Pedido& p)
{
    db::Transaction t(c);
    atualizaPedido(c, p.sequencial, QStringLiteral(
        "UPDATE VELNO_VEN.PEDIDO SET ID_LINK = NULL, URL_LINK = NULL, CARTAO_SITUACAO = 'C'"
        " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"));
    gravaHistorico(c, p.sequencial, {.operacao = QStringLiteral("C"), .status = 5});
    t.commit();
}

} // namespace payment
