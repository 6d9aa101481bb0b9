#pragma once
#include "db/Connection.h"
#include "payment/CheckoutWait.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <memory>

namespace payment {

// Authentication kinds of a request, in this order.
enum class TAutenticacao { BASIC, OAUTH2 };

// What the integration log records for one HTTP status.
struct SituacaoIntegracao {
    QString situacao;        // INTEGRACAO_LOG.SITUACAO
    QString ultimaMensagem;  // INTEGRACAO_RECURSO.ULTIMA_MENSAGEM
    int resolve = 1;         // INTEGRACAO_LOG.RESOLVE_INTEGRACAO
};

// What became of a request, for callers that must know whether the service
// may have acted on it (a payment link created without its answer reaching us).
enum class Entrega {
    NaoEnviada, // refused before sending, or the connection never opened
    Respondida, // the service answered (any status, a refused redirect too)
    Incerta,    // sent, but no usable answer: time-out, dropped, oversized
};

// One request to the checkout service, as RequestJson sends and logs it.
struct CheckoutRequest {
    QString idApi;          // ID_INTEGRACAO_API: address and credentials
    QString operacao;       // "I" POST, "U" PUT, "G" GET, "D" DELETE, anything else PATCH
    QString servico;        // the service's path (RetornaNomeServico)
    QString recurso;        // the resource whose log row records it
    QString chave;          // INTEGRACAO_LOG.CHAVE: what it is about (the order)
    QString corpo = QStringLiteral("{}"); // the body, JSON text sent as written
    QString parametro;      // appended to the path after "/"; may carry "?query"
    QString metodoLog;      // the letter of the log's label (see rotuloLog)
    TAutenticacao autenticacao = TAutenticacao::OAUTH2;
    // A query of a link: a 404 with an empty body while the order's
    // pre-authorization is no longer valid answers "expired" (JsonLinkExpirado).
    bool verificaVigencia = false;
    bool dataVigente = true;
    bool gravaLog = true;   // false for requests whose answer is a secret (the token)
};

// The compact JSON text of `o`, for CheckoutRequest::corpo.
QString corpoJson(const QJsonObject& o);

// What came of one request.
struct CheckoutResult {
    QString texto = QStringLiteral("OK"); // "OK" or the text of JsonErro(...)
    int status = 0;         // HTTP status; 0 when no answer came (500: no address)
    QString resposta;       // the answer's body (the expired answer, the error object)
    Entrega entrega = Entrega::NaoEnviada;
    bool ok() const { return texto == QStringLiteral("OK"); }
};

// The checkout connection (unit ValdorinCheckout.API.Conn): one instance per
// payment-link operation. It owns a database connection of its own (role and
// language set-up, no company; credentials of the shared connection), reads
// the API configuration and resources, sends one JSON request over HTTP and
// records it in the integration log.
//
// HTTP: synchronous for the caller (the installed EsperaResposta waits: a
// local event loop, with the busy cursor when the window side installed
// it), with one time-out for the whole exchange
// (setting "checkout/timeoutSeconds", default 30 s), TLS verified; plain http
// only to the loopback address. Redirects are followed by this class, not by
// the network layer (which would copy the Authorization header to any
// address): at most five, and only within the API's own origin (scheme, host
// and port); any other target is refused and named in the failure. A request
// goes out once: the network layer's own resend after a dropped connection is
// refused (see ultimaEntrega). An answer longer than the cap (setting
// "checkout/maxRespostaBytes", default 1 MiB) is cut off and is a failure.
// SENHA, TOKEN and Authorization headers never reach the log, the debug
// output or an error text.
class TValdorinCheckoutConn {
public:
    using Entrega = payment::Entrega;

    TValdorinCheckoutConn();
    ~TValdorinCheckoutConn();
    TValdorinCheckoutConn(const TValdorinCheckoutConn&) = delete;
    TValdorinCheckoutConn& operator=(const TValdorinCheckoutConn&) = delete;

    // The module's own connection, opened on first use. Throws DbError
    // "Não foi possível conectar ao banco de dados." without parameters.
    db::Connection& connection();

    bool RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso);
    // The resource's service path; ANomeRecurso itself when there is no row.
    // A non-numeric AIdAPI throws DbError "'x' não é um valor inteiro válido.".
    QString RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso);

    // Sends one request and logs it (unless pedido.gravaLog is false). A
    // failure is the result's text, the JsonErro object; see the .cpp for the steps.
    CheckoutResult RequestJson(const CheckoutRequest& pedido);

    // {"errorCode": "404", "status": "Erro", "message": ...}, members in this order.
    static QString JsonErro(const QString& mensagem);
    // A JSON string literal of `s`, quotes included.
    static QString JsonString(const QString& s);
    // The answer standing for a link whose payment expired (404 with an empty body).
    static QString JsonLinkExpirado();

    // One log row; a failure inside never reaches the caller (it goes to the
    // debug output). `causa`, when given, is kept as MENSAGEM_RETORNO: why a
    // request got no answer, which the caller's text does not say.
    void GravaLogIntegracao(const QString& AIdAPI, const QString& ARecurso, const QString& prefixo,
                            const QString& resposta, const QString& envio, const QString& chave, int status,
                            const QString& metodoLog, const QString& causa = {});

    // nextval of a sequence on this module's connection; "Sequence X não existe!".
    double ProximoSequencial(const QString& sequencia);

    // HTTP time-out of this instance, in milliseconds.
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Longest answer body accepted, in bytes.
    qint64 limiteResposta() const { return m_limiteResposta; }
    void setLimiteResposta(qint64 bytes) { m_limiteResposta = bytes; }
    // Of the last RequestJson of this instance (also in its result).
    Entrega ultimaEntrega() const { return m_entrega; }
    // How the caller waits for an answer; EsperaResposta::local() unless the
    // window side installs its own. Not owned: it must outlive this instance.
    void setEspera(EsperaResposta& espera) { m_espera = &espera; }

    // True when `destino` has the scheme, host and port of `origem` (the
    // default port of the scheme when none is written).
    static bool mesmaOrigem(const QUrl& origem, const QUrl& destino);

    static QString metodoHttp(const QString& operacao);  // "I" POST, "U" PUT, "G" GET, "D" DELETE, else PATCH
    static QString rotuloLog(const QString& operacao);   // "INCLUSÃO", "ALTERAÇÃO", "CONSULTA", "EXCLUSÃO", "PATCH"
    static SituacaoIntegracao situacaoPorStatus(int status);

private:
    struct Api {
        QString id, nome, url, usuario, senha, token;
        bool existe = false;
    };
    Api abreApi(const QString& AIdAPI);
    QString ocultaSegredos(const QString& texto) const;

    std::unique_ptr<db::Connection> m_conn;
    int m_timeoutMs = 30000;
    qint64 m_limiteResposta = 1 << 20;
    Entrega m_entrega = Entrega::NaoEnviada;
    EsperaResposta* m_espera = &EsperaResposta::local();
    QStringList m_segredos; // texts never written anywhere (password, token, basic credentials)
};

} // namespace payment
