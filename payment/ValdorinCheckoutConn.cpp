/*
 * Sends JSON requests to an external checkout API whose address and credentials are read from the
 * database, and records each exchange in an integration log. RequestJson calls abreApi, which also
 * refills the list of secrets to mask, and builds a Basic or Bearer header. envia then checks the
 * address, trocaNaOrigem runs executaUma once per hop and follows only same-origin redirects, and
 * avalia turns the outcome into a CheckoutResult plus an optional failure. ocultaSegredos masks
 * secrets before anything reaches the log table or the debug output. connection() creates the
 * database connection lazily, and every query reuses it.
 */
#include "payment/ValdorinCheckoutConn.h"

#include "db/Dialect.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QtDebug>
#include <cstring>
#include <memory>
#include <optional>

namespace payment {

namespace {

// A JSON string literal of `s`, with its quotes.
QString jsonString(const QString& s)
{
    // Qt serializes only whole documents, so the string is wrapped in a one-element array and the
    // brackets are cut off. For example, a"b becomes ["a\"b"], which leaves "a\"b".
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

QString textOf(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool isLoopback(const QUrl& u)
{
    // Matches the literal name localhost or any address that parses as loopback. Other names are
    // not resolved, so a host name that points to loopback does not count.
    const QString h = u.host().toLower();
    if (h == QStringLiteral("localhost"))
        return true;
    QHostAddress a;
    return a.setAddress(h) && a.isLoopback();
}

// Member names whose values are secrets wherever they appear in a body.
bool chaveSecreta(const QString& k)
{
    static const QStringList nomes{QStringLiteral("access_token"), QStringLiteral("refresh_token"),
                                   QStringLiteral("token"),        QStringLiteral("senha"),
                                   QStringLiteral("password"),     QStringLiteral("client_secret"),
                                   QStringLiteral("authorization")};
    // The key is lowercased before the exact comparison, so Token and ACCESS_TOKEN match, but
    // api_token does not.
    return nomes.contains(k.toLower());
}

// Replaces the values of secret members; `mudou` tells whether any was found.
QJsonValue ocultaJson(const QJsonValue& v, bool& mudou)
{
    // Recurses through objects and arrays. A secret member's whole value becomes *** even when
    // that value is an object or an array. mudou is only ever set and never cleared, so the caller
    // must start it at false.
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (chaveSecreta(it.key())) {
                it.value() = QStringLiteral("***");
                mudou = true;
            } else {
                it.value() = ocultaJson(it.value(), mudou);
            }
        }
        return o;
    }
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i)
            a[i] = ocultaJson(a[i], mudou);
        return a;
    }
    return v;
}

// A setting out of range keeps the default (a huge value must not overflow
// the conversion to milliseconds).
int timeoutFromSettings()
{
    QSettings s(QStringLiteral("VELNO"), QStringLiteral("Telemarketing"));
    bool ok = false;
    const double seg = s.value(QStringLiteral("checkout/timeoutSeconds")).toDouble(&ok);
    // The value is read each time an object is constructed. Example: 2.5 gives 2500 ms, while 0, a
    // negative number, anything over 3600 or a non-numeric value gives 30000 ms.
    return ok && seg > 0 && seg <= 3600 ? int(seg * 1000) : 30000;
}

qint64 limiteRespostaFromSettings()
{
    QSettings s(QStringLiteral("VELNO"), QStringLiteral("Telemarketing"));
    bool ok = false;
    const qint64 n = s.value(QStringLiteral("checkout/maxRespostaBytes")).toLongLong(&ok);
    // Accepts values from 1 byte up to 64 MiB (64 << 20); anything else falls back to 1 MiB.
    return ok && n > 0 && n <= (qint64(64) << 20) ? n : qint64(1) << 20;
}

int portaDe(const QUrl& u)
{
    return u.port(u.scheme() == QStringLiteral("https") ? 443 : u.scheme() == QStringLiteral("http") ? 80 : -1);
}

// The request body as the network layer reads it. After a connection that
// closed without an answer the network layer sends the request again on its
// own, POST included, while the service may already have acted on the first
// copy (a second payment link). This body cannot be rewound once read, so the
// request ends with ContentReSendError instead of going out twice. (A
// redirect is a new request with a body of its own.)
class CorpoUnico : public QIODevice {
public:
    // The device has to be open before it is handed to the network layer, so it opens itself here.
    explicit CorpoUnico(QByteArray dados) : m_dados(std::move(dados)) { open(QIODevice::ReadOnly); }
    qint64 tamanho() const { return m_dados.size(); }

    // Reporting a fixed, known size lets the full body length be declared up front.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_dados.size(); }
    // Only a seek to the current position succeeds. Before the first read, reset to 0 still works;
    // after any read, the position cannot move back, so a resend fails.
    bool seek(qint64 pos) override { return pos == this->pos() && QIODevice::seek(pos); }
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 de = pos();
        // The count is clamped, so a read at or past the end returns 0 rather than a negative
        // number.
        const qint64 n = qMax<qint64>(0, qMin(maxSize, qint64(m_dados.size()) - de));
        memcpy(data, m_dados.constData() + de, size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_dados;
};

// One HTTP exchange, without following redirects.
struct Resposta {
    QVariant status;       // HTTP status; invalid when no answer came
    QByteArray corpo;      // empty when over the cap
    QUrl redireciona;      // the resolved Location of a 3xx answer
    bool esgotado = false; // the time-out ended the wait
    bool excedeu = false;  // the body was longer than the cap
    QNetworkReply::NetworkError erro = QNetworkReply::NoError;
};

// Sends one request and blocks until it finishes, times out or exceeds the cap. The result carries
// the status, the body and any redirect target, but follows nothing.
Resposta executaUma(const QNetworkRequest& pedido, const QByteArray& verbo, const QByteArray& corpo, qint64 limite,
                    const QDeadlineTimer& prazo, EsperaResposta& espera)
{
    QNetworkAccessManager nam;
    // With manual policy, a 3xx arrives as an ordinary answer and the caller decides whether to
    // follow it.
    nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest req(pedido);
    CorpoUnico envio(corpo);
    // An explicit Content-Length plus unbuffered upload makes the network layer stream from
    // CorpoUnico instead of keeping its own copy that it could send again.
    req.setHeader(QNetworkRequest::ContentLengthHeader, envio.tamanho());
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, verbo, &envio));
    // Keeps little data unread inside the reply, so the body accumulates in r.corpo, where le
    // enforces the cap.
    reply->setReadBufferSize(64 * 1024);

    Resposta r;
    QTimer timer;
    timer.setSingleShot(true);
    // esgotado is set before the abort, so the finished reply is read as timed out rather than as
    // an ordinary abort.
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&] {
        r.esgotado = true;
        reply->abort();
    });
    // The body is read as it arrives and cut off past the cap, so a hostile
    // or broken service cannot fill the memory.
    auto le = [&] {
        if (r.excedeu || !reply->isOpen())
            return;
        // Reads at most one byte more than the room left, which is just enough to notice an
        // overflow. Example: with limite 1000 and 990 bytes held, it reads up to 11 bytes, and a
        // total of 1001 trips the cap.
        r.corpo += reply->read(limite - r.corpo.size() + 1);
        if (r.corpo.size() > limite) {
            r.excedeu = true;
            r.corpo.clear();
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), le);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
        const QVariant n = reply->header(QNetworkRequest::ContentLengthHeader);
        // Rejects the answer as soon as the declared Content-Length exceeds the cap, before any
        // body arrives. The !excedeu test prevents a second abort.
        if (n.isValid() && n.toLongLong() > limite && !r.excedeu) {
            r.excedeu = true;
            reply->abort();
        }
    });
    // The deadline is shared by every hop, so each request gets only the time that remains. An
    // expired deadline starts a zero-length timer that fires once waiting begins.
    timer.start(std::max<qint64>(prazo.remainingTime(), 0));
    if (!reply->isFinished())
        espera.aguarda(*reply);
    timer.stop();
    le(); // what arrived together with the end

    r.erro = reply->error();
    // After a timeout the status stays invalid even if headers had arrived, so avalia treats the
    // exchange as having no answer.
    if (!r.esgotado)
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int st = r.status.toInt();
    const QByteArray location = reply->rawHeader("Location");
    if (!r.excedeu && st >= 300 && st <= 399 && st != 304 && !location.isEmpty())
        r.redireciona = req.url().resolved(QUrl::fromEncoded(location));
    return r;
}

// An address as a failure text names it: no user, password or query (a
// query may carry a token), at most 200 characters.
QString enderecoVisivel(const QUrl& u)
{
    return u.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).left(200);
}

} // namespace

TValdorinCheckoutConn::TValdorinCheckoutConn()
    : m_timeoutMs(timeoutFromSettings()), m_limiteResposta(limiteRespostaFromSettings())
{
}

bool TValdorinCheckoutConn::mesmaOrigem(const QUrl& origem, const QUrl& destino)
{
    return destino.isValid() && !destino.isRelative() && origem.scheme() == destino.scheme()
           && origem.host().compare(destino.host(), Qt::CaseInsensitive) == 0 && portaDe(origem) == portaDe(destino);
}

TValdorinCheckoutConn::~TValdorinCheckoutConn()
{
    // Closes only the connection that connection() created for this object.
    if (m_conn)
        m_conn->close();
}

db::Connection& TValdorinCheckoutConn::connection()
{
    if (!m_conn) {
        // The connection object is created on first use only; later calls reopen the same object
        // if it has been closed.
        m_conn = std::make_unique<db::Connection>();
        // Role and language set-up of the shared connection, without the company.
        m_conn->setAfterConnect([](db::Connection& c) {
            {
                // The role password check runs first, in its own scope, and then the role and
                // session settings are applied, in that order.
                db::Query q(c, db::Dialect::checkRolePassword());
                q.setParam(QStringLiteral("senha"), db::rolePasswordFromSettings());
                q.exec();
            }
            db::Query(c, db::Dialect::setRole()).exec();
            db::Query(c, db::Dialect::setNlsParameters()).exec();
        });
    }
    if (!m_conn->isOpen()) {
        db::TGlobal_Library* lib = db::TGlobal_Library::instance();
        // Without a shared library connection that names a server, no connection is attempted and
        // DbError is thrown. Callers such as RequestJson and GravaLogIntegracao catch it.
        if (!lib || lib->DBXConnection().params().server.isEmpty())
            throw db::DbError(QStringLiteral("Não foi possível conectar ao banco de dados."));
        const db::ConnectionParams& shared = lib->DBXConnection().params();
        // Only server, user and password are copied from the shared connection; every other
        // parameter keeps its default.
        db::ConnectionParams p;
        p.server = shared.server;
        p.user = shared.user;
        p.password = shared.password;
        m_conn->setParams(p);
        m_conn->open();
    }
    return *m_conn;
}

QString TValdorinCheckoutConn::metodoHttp(const QString& operacao)
{
    const QChar c = operacao.isEmpty() ? QChar() : operacao.at(0);
    if (c == QLatin1Char('I'))
        return QStringLiteral("POST");
    if (c == QLatin1Char('U'))
        return QStringLiteral("PUT");
    if (c == QLatin1Char('G'))
        return QStringLiteral("GET");
    if (c == QLatin1Char('D'))
        return QStringLiteral("DELETE");
    return QStringLiteral("PATCH");
}

QString TValdorinCheckoutConn::rotuloLog(const QString& operacao)
{
    // Uses the same first-letter rule as metodoHttp, so the log label always matches the HTTP
    // method that was chosen.
    const QChar c = operacao.isEmpty() ? QChar() : operacao.at(0);
    if (c == QLatin1Char('I'))
        return QStringLiteral("INCLUSÃO");
    if (c == QLatin1Char('U'))
        return QStringLiteral("ALTERAÇÃO");
    if (c == QLatin1Char('G'))
        return QStringLiteral("CONSULTA");
    if (c == QLatin1Char('D'))
        return QStringLiteral("EXCLUSÃO");
    return QStringLiteral("PATCH");
}

SituacaoIntegracao TValdorinCheckoutConn::situacaoPorStatus(int status)
{
    // 2xx counts as concluded, 300 to 414 as pending on the client, 500 to 511 as pending on the
    // server, and 10061 has its own text. Everything else, including 0, 415 to 499 and 512 upward,
    // is unknown. The last value is 0 only for 2xx and 1 in every other case.
    if (status >= 200 && status <= 299)
        return {QStringLiteral("Integração Concluida"), QStringLiteral("Integração OK"), 0};
    if (status >= 300 && status <= 414)
        return {QStringLiteral("Integração Pendente (Cliente)"), QStringLiteral("Integração com pendências"), 1};
    if (status >= 500 && status <= 511)
        return {QStringLiteral("Integração Pendente (Servidor)"), QStringLiteral("Integração com pendências"), 1};
    if (status == 10061)
        return {QStringLiteral("Conexão Recusada (Servidor não está online)"), QStringLiteral("Não Houve Integração"), 1};
    return {QStringLiteral("ERRO DESCONHECIDO"), QStringLiteral("Integração com pendências"), 1};
}

QString TValdorinCheckoutConn::JsonString(const QString& s)
{
    return jsonString(s);
}

QString TValdorinCheckoutConn::JsonErro(const QString& mensagem)
{
    // jsonString escapes the message, so quotes or backslashes in it keep the JSON valid.
    // errorCode is always 404, whatever the failure.
    return QStringLiteral("{\"errorCode\":\"404\",\"status\":\"Erro\",\"message\":%1}").arg(jsonString(mensagem));
}

QString TValdorinCheckoutConn::JsonLinkExpirado()
{
    // A true UTC stamp, marked as such.
    const QString agora = jsonString(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // All three createdDate fields share the same stamp, with price 0 and status EXPIRED. avalia
    // uses this text in place of an empty 404 answer.
    return QStringLiteral("{\"$id\":\"1\",\"productId\":\"\",\"createdDate\":%1,\"orders\":[{\"$id\":\"2\","
                          "\"orderNumber\":\"\",\"createdDate\":%1,\"payment\":{\"$id\":\"3\",\"price\":\"0\","
                          "\"numberOfPayments\":\"1\",\"createdDate\":%1,\"status\":\"EXPIRED\"}}]}")
        .arg(agora);
}

bool TValdorinCheckoutConn::RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso)
{
    // True only when the resource is registered for this API and the API has a URL; resource names
    // compare case-insensitively.
    db::Query q(connection(), QStringLiteral(
        "SELECT 1 FROM velno_mat.integracao_recurso r"
        "  JOIN velno_mat.integracao_api a ON a.id_integracao_api = r.id_integracao_api"
        " WHERE upper(r.nome_recurso) = upper(CAST(:NomeRecurso AS varchar))"
        "   AND r.id_integracao_api = CAST(:IDIntegracaoAPI AS numeric)"
        "   AND a.url IS NOT NULL"
        " LIMIT 1"));
    q.setParam(QStringLiteral("NomeRecurso"), ANomeRecurso);
    q.setParam(QStringLiteral("IDIntegracaoAPI"), AIdAPI);
    q.open();
    return q.rowCount() > 0;
}

QString TValdorinCheckoutConn::RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso)
{
    bool ok = false;
    // The id is parsed before any query runs, so a value such as abc or 1.5 throws at once.
    // Surrounding spaces are allowed.
    const int id = AIdAPI.trimmed().toInt(&ok);
    if (!ok)
        throw db::DbError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(AIdAPI));
    db::Query q(connection(), QStringLiteral(
        "SELECT r.stored_procedure AS \"Servico\" FROM velno_mat.integracao_recurso r"
        " WHERE upper(r.nome_recurso) = upper(CAST(:NomeRecurso AS varchar))"
        "   AND r.id_integracao_api = :IDIntegracaoAPI"
        " ORDER BY r.id_integracao_recurso LIMIT 1"));
    q.setParam(QStringLiteral("NomeRecurso"), ANomeRecurso);
    q.setParam(QStringLiteral("IDIntegracaoAPI"), id);
    q.open();
    // With no matching row, the resource name itself is returned as the service name; with several
    // matches, the lowest id wins.
    if (q.rowCount() == 0)
        return ANomeRecurso;
    return q.value(0, QStringLiteral("Servico")).toString();
}

TValdorinCheckoutConn::Api TValdorinCheckoutConn::abreApi(const QString& AIdAPI)
{
    db::Query q(connection(), QStringLiteral(
        "SELECT id_integracao_api, nome, url, trim(usuario) AS usuario, trim(senha) AS senha,"
        "       trim(token) AS token"
        "  FROM pkg_integracao_api.credenciais(CAST(:id_integracao_api AS numeric))"));
    q.setParam(QStringLiteral("id_integracao_api"), AIdAPI);
    q.open();
    Api a;
    // An unknown id returns an Api with existe false and an empty URL, which envia reports as URL
    // API não informado.
    if (q.rowCount() == 0)
        return a;
    a.existe = true;
    a.id = q.value(0, QStringLiteral("id_integracao_api")).toString();
    a.nome = q.value(0, QStringLiteral("nome")).toString();
    a.url = q.value(0, QStringLiteral("url")).toString();
    if (a.url.endsWith(QLatin1Char('/')))
        a.url.chop(1);
    a.usuario = q.value(0, QStringLiteral("usuario")).toString();
    a.senha = q.value(0, QStringLiteral("senha")).toString();
    a.token = q.value(0, QStringLiteral("token")).toString();
    m_segredos.clear();
    // Values shorter than three characters are left out, so a one- or two-character secret does
    // not replace matching text everywhere.
    for (const QString& s : {a.senha, a.token})
        if (s.size() >= 3)
            m_segredos << s;
    if (!a.usuario.isEmpty() || !a.senha.isEmpty())
        m_segredos << QString::fromLatin1((a.usuario + QLatin1Char(':') + a.senha).toUtf8().toBase64());
    return a;
}

QString TValdorinCheckoutConn::ocultaSegredos(const QString& texto) const
{
    QString t = texto;
    // A JSON text is rewritten only when it holds a secret member, so the
    // order of members of every other text is kept as sent or received.
    const QJsonDocument d = QJsonDocument::fromJson(texto.toUtf8());
    bool mudou = false;
    if (d.isObject()) {
        const QJsonObject o = ocultaJson(d.object(), mudou).toObject();
        if (mudou)
            t = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    } else if (d.isArray()) {
        const QJsonArray a = ocultaJson(d.array(), mudou).toArray();
        if (mudou)
            t = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    }
    // Plain replacement covers secrets inside non-JSON text and inside members with ordinary
    // names. It runs after the JSON step, so it also sees any re-serialized text.
    for (const QString& s : m_segredos)
        t.replace(s, QStringLiteral("***"));
    return t;
}

QString corpoJson(const QJsonObject& o)
{
    // Uses compact serialization, so the body has no whitespace between members.
    return textOf(o);
}

namespace {

// Why a request failed: the text for the caller and, for the log and the
// debug output only, the cause when no answer came.
struct FalhaEnvio {
    QString texto;
    QString causa;
};

struct Limites {
    int timeoutMs;
    qint64 resposta;
};

// Redirects are followed here, not by the network layer (which would copy
// the Authorization header anywhere): only within the API's origin, at most
// five, all within the one time-out. `recusado`: the failure, when a
// redirect is not followed.
Resposta trocaNaOrigem(QNetworkRequest req, QByteArray verbo, QByteArray corpo, const Limites& limites,
                       EsperaResposta& espera, QString& recusado)
{
    const QUrl url = req.url();
    // One deadline, started here, covers the whole chain of hops.
    const QDeadlineTimer prazo(limites.timeoutMs);
    const QString destino = url.host() + QLatin1Char(':') + QString::number(portaDe(url));
    // redirecionamentos counts the hops already followed. When the sixth request is answered with
    // a redirect (count 5), the loop stops, so at most five redirects are followed and six
    // requests are sent.
    for (int redirecionamentos = 0;; ++redirecionamentos) {
        const Resposta r = executaUma(req, verbo, corpo, limites.resposta, prazo, espera);
        if (!r.redireciona.isValid())
            return r;
        if (!TValdorinCheckoutConn::mesmaOrigem(url, r.redireciona)) {
            // The failure names the refused target without user info or query, together with the
            // API's own origin.
            recusado = QStringLiteral("Erro ao executar (redirecionamento recusado: %1 não é a origem da API, %2)")
                           .arg(enderecoVisivel(r.redireciona), url.scheme() + QStringLiteral("://") + destino);
            return r;
        }
        if (redirecionamentos == 5) {
            recusado = QStringLiteral("Erro ao executar (mais de 5 redirecionamentos; o último para %1)")
                           .arg(enderecoVisivel(r.redireciona));
            return r;
        }
        // 303, and 301 or 302 after a POST, continue as a GET without body.
        const int st = r.status.toInt();
        // Other codes, such as 307 and 308, keep the original method and body.
        if (st == 303 || ((st == 301 || st == 302) && verbo == "POST")) {
            verbo = "GET";
            corpo.clear();
        }
        // req keeps its Authorization header, and it is sent only to targets that passed the
        // same-origin check.
        req.setUrl(r.redireciona);
    }
}

// What the exchange means for the caller: the answer, or the failure and,
// for the log only, why no answer came.
std::optional<FalhaEnvio> avalia(const Resposta& r, const QUrl& url, const QString& recusado,
                                 const CheckoutRequest& pedido, const Limites& limites, CheckoutResult& res)
{
    const QString destino = url.host() + QLatin1Char(':') + QString::number(portaDe(url));
    const QString corpo = QString::fromUtf8(r.corpo);
    res.resposta = corpo;
    // This is checked first, so a refused redirect takes precedence over every other outcome, and
    // its body is dropped.
    if (!recusado.isEmpty()) {
        // The service answered, with an address not to follow.
        res.entrega = Entrega::Respondida;
        res.resposta.clear();
        return FalhaEnvio{recusado, recusado};
    }
    // An answer over the cap counts as uncertain delivery, because the service may have acted even
    // though its answer was dropped.
    if (r.excedeu) {
        res.entrega = Entrega::Incerta;
        const QString falha = QStringLiteral("Erro ao executar (resposta de %1 maior que o limite de %2 bytes)")
                                  .arg(destino)
                                  .arg(limites.resposta);
        return FalhaEnvio{falha, falha};
    }
    // A status counts only when the wait did not time out, and any status below 300 is a success
    // with no failure.
    if (r.status.isValid() && !r.esgotado) {
        res.entrega = Entrega::Respondida;
        res.status = r.status.toInt();
        if (res.status < 300)
            return std::nullopt;
        // Applies only when the caller asked for the check and the link is no longer vigent. An
        // empty 404 is then replaced by the EXPIRED answer and treated as a success with status
        // 404.
        if (pedido.verificaVigencia && corpo.isEmpty() && res.status == 404 && !pedido.dataVigente) {
            res.resposta = TValdorinCheckoutConn::JsonLinkExpirado();
            return std::nullopt;
        }
        // Any other answered status uses the body as the failure text, with no cause, so nothing
        // goes to the debug output.
        return FalhaEnvio{QStringLiteral("Erro ao executar ") + corpo, {}};
    }
    // No answer at all, so no status.
    QString motivo;
    res.entrega = Entrega::Incerta;
    // Entrega stays Incerta for a timeout, a closed connection or an unlisted error, where the
    // request may have reached the service. A refused connection, an unknown host or a failed TLS
    // handshake becomes NaoEnviada.
    if (r.esgotado) {
        // The timeout is printed in seconds; for example, 30000 ms shows as 30 and 2500 ms as 2.5.
        motivo = QStringLiteral("(sem resposta de %1 em %2 s)").arg(destino).arg(limites.timeoutMs / 1000.0);
    } else if (r.erro == QNetworkReply::ConnectionRefusedError) {
        motivo = QStringLiteral("(conexão recusada por %1)").arg(destino);
        res.entrega = Entrega::NaoEnviada;
    } else if (r.erro == QNetworkReply::HostNotFoundError) {
        motivo = QStringLiteral("(endereço %1 não encontrado)").arg(destino);
        res.entrega = Entrega::NaoEnviada;
    } else if (r.erro == QNetworkReply::RemoteHostClosedError || r.erro == QNetworkReply::ContentReSendError) {
        motivo = QStringLiteral("(conexão encerrada por %1 sem resposta)").arg(destino);
    } else if (r.erro == QNetworkReply::SslHandshakeFailedError) {
        motivo = QStringLiteral("(certificado TLS de %1 não é válido)").arg(destino);
        res.entrega = Entrega::NaoEnviada;
    } else {
        motivo = QStringLiteral("(falha de rede com %1, código %2)").arg(destino).arg(int(r.erro));
    }
    // The caller gets the fixed text; the log row and the debug output say
    // why there was no answer.
    const QString falha = QStringLiteral("Erro ao executar ") + corpo;
    // The cause appends the reason to the fixed text; with an empty body it reads, for example,
    // Erro ao executar (conexão recusada por h:443).
    return FalhaEnvio{falha, falha + motivo};
}

// Checks the address, sends the request and weighs the answer.
std::optional<FalhaEnvio> envia(const QString& urlApi, const QByteArray& autorizacao, const CheckoutRequest& pedido,
                                const Limites& limites, EsperaResposta& espera, CheckoutResult& res)
{
    // A missing URL sets status 500 and an error JSON in resposta before any request is made.
    if (urlApi.isEmpty()) {
        res.status = 500;
        res.resposta = TValdorinCheckoutConn::JsonErro(QStringLiteral("URL API não informado."));
        return FalhaEnvio{QStringLiteral("URL API não informado."), {}};
    }
    QString recurso = pedido.servico;
    if (!pedido.parametro.isEmpty())
        recurso += QLatin1Char('/') + pedido.parametro;
    const QUrl url(urlApi + QLatin1Char('/') + recurso);
    // Only https, or plain http to a loopback host, is accepted, so the Authorization header goes
    // over plain http only to this machine.
    if (!url.isValid()
        || (url.scheme() != QStringLiteral("https") && !(url.scheme() == QStringLiteral("http") && isLoopback(url))))
        return FalhaEnvio{QStringLiteral("Endereço da API inválido ou inseguro: %1 (use https; http só para 127.0.0.1).")
                              .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)),
                          {}};
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setRawHeader("Authorization", autorizacao);
    QString recusado;
    const Resposta r = trocaNaOrigem(req, TValdorinCheckoutConn::metodoHttp(pedido.operacao).toLatin1(),
                                     pedido.corpo.toUtf8(), limites, espera, recusado);
    return avalia(r, url, recusado, pedido, limites, res);
}

} // namespace

// Reads the API, sends the request, then gives the result and logs it with
// every secret hidden.
CheckoutResult TValdorinCheckoutConn::RequestJson(const CheckoutRequest& pedido)
{
    CheckoutResult res;
    // Reset first, so a call that fails before sending leaves NaoEnviada rather than the previous
    // call's value.
    m_entrega = Entrega::NaoEnviada;
    Api api;
    try {
        api = abreApi(pedido.idApi);
    } catch (const db::DbError& e) {
        res.texto = JsonErro(e.message());
        return res;
    }
    // BASIC sends usuario:senha in base64; every other mode sends the token as Bearer.
    const QByteArray autorizacao =
        pedido.autenticacao == TAutenticacao::BASIC
            ? QByteArray("Basic " + (api.usuario + QLatin1Char(':') + api.senha).toUtf8().toBase64())
            : QByteArray("Bearer " + api.token.toUtf8());
    const std::optional<FalhaEnvio> falha =
        envia(api.url, autorizacao, pedido, {m_timeoutMs, m_limiteResposta}, *m_espera, res);
    // m_entrega keeps this call's delivery state after the call returns.
    m_entrega = res.entrega;

    if (!falha) {
        // The answer is passed on as received, because GravaLogIntegracao masks what it stores.
        if (pedido.gravaLog)
            GravaLogIntegracao(pedido.idApi, pedido.recurso, {}, res.resposta, pedido.corpo, pedido.chave, res.status,
                               pedido.metodoLog);
        return res;
    }
    // The failure text is masked before it is wrapped, so a secret echoed back by the service does
    // not reach the caller.
    res.texto = JsonErro(ocultaSegredos(falha->texto));
    // Only failures without an answer, with a refused redirect or over the cap carry a cause, so
    // only those reach the debug output.
    if (!falha->causa.isEmpty())
        qWarning().noquote() << "Checkout:" << ocultaSegredos(falha->causa);
    if (pedido.gravaLog)
        GravaLogIntegracao(pedido.idApi, pedido.recurso, {}, res.texto, pedido.corpo, pedido.chave, res.status,
                           pedido.metodoLog, falha->causa);
    return res;
}

void TValdorinCheckoutConn::GravaLogIntegracao(const QString& AIdAPI, const QString& ARecurso, const QString& prefixo,
                                               const QString& resposta, const QString& envio, const QString& chave,
                                               int status, const QString& metodoLog, const QString& causa)
{
    try {
        // When prefixo is given it goes before the label, for example X INCLUSÃO. Nothing is
        // logged if no resource row matches.
        QString identificador = rotuloLog(metodoLog);
        if (!prefixo.isEmpty())
            identificador = prefixo + QLatin1Char(' ') + identificador;
        const SituacaoIntegracao s = situacaoPorStatus(status);
        db::Connection& c = connection();
        db::Query r(c, QStringLiteral(
            "SELECT id_integracao_recurso FROM velno_mat.integracao_recurso"
            " WHERE upper(nome_recurso) = upper(CAST(:nome_recurso AS varchar))"
            "   AND id_integracao_api = CAST(:id_integracao_api AS numeric)"
            " ORDER BY id_integracao_recurso LIMIT 1"));
        r.setParam(QStringLiteral("nome_recurso"), ARecurso);
        r.setParam(QStringLiteral("id_integracao_api"), AIdAPI);
        r.open();
        if (r.rowCount() == 0)
            return;
        const QVariant idRecurso = r.value(0, 0);
        // The log id is drawn before the transaction starts.
        const double id = ProximoSequencial(QStringLiteral("velno_mat.sq_integracao_log"));
        const QString resp = ocultaSegredos(resposta);
        // The log insert and the resource update are committed together.
        db::Transaction t(c);
        db::Query ins(c, QStringLiteral(
            "INSERT INTO velno_mat.integracao_log (id_integracao_log, id_integracao_recurso, timestamp_log,"
            "  identificador, chave, situacao, resolve_integracao, json_envio, json_retorno, mensagem_retorno)"
            " VALUES (:id, :recurso, %1, :identificador, :chave, :situacao, :resolve,"
            "  :envio, :retorno, :mensagem)").arg(db::Dialect::sysdate()));
        ins.setParam(QStringLiteral("id"), qint64(id));
        ins.setParam(QStringLiteral("recurso"), idRecurso);
        ins.setParam(QStringLiteral("identificador"), identificador);
        ins.setParam(QStringLiteral("chave"), chave);
        ins.setParam(QStringLiteral("situacao"), s.situacao);
        ins.setParam(QStringLiteral("resolve"), s.resolve);
        ins.setParam(QStringLiteral("envio"), ocultaSegredos(envio));
        ins.setParam(QStringLiteral("retorno"), resp);
        // mensagem_retorno holds the masked cause when there is one; otherwise it holds the same
        // masked answer as json_retorno.
        ins.setParam(QStringLiteral("mensagem"), causa.isEmpty() ? resp : ocultaSegredos(causa));
        ins.exec();
        db::Query upd(c, QStringLiteral(
            "UPDATE velno_mat.integracao_recurso SET ponteiro_integracao = %1,"
            "       ultima_mensagem = :mensagem WHERE id_integracao_recurso = :recurso").arg(db::Dialect::sysdate()));
        // On the resource row, ultima_mensagem and ponteiro_integracao record the summary and time
        // of the latest outcome.
        upd.setParam(QStringLiteral("mensagem"), s.ultimaMensagem);
        upd.setParam(QStringLiteral("recurso"), idRecurso);
        upd.exec();
        t.commit();
    } catch (const db::DbError& e) {
        // The log never fails the request it records, but says why it is missing.
        qWarning().noquote() << "Checkout: registro de integração não gravado:" << ocultaSegredos(e.message());
    } catch (const std::exception& e) {
        qWarning().noquote() << "Checkout: registro de integração não gravado:" << ocultaSegredos(QString::fromUtf8(e.what()));
    } catch (...) {
        qWarning().noquote() << "Checkout: registro de integração não gravado (erro desconhecido).";
    }
}

double TValdorinCheckoutConn::ProximoSequencial(const QString& sequencia)
{
    // Delegates to the shared routine, using this object's own connection.
    return db::ProximoSequencial(connection(), sequencia);
}

} // namespace payment
