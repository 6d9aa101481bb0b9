/*
 * Tests the checkout connection against a fake checkout server and a test database. The table
 * tests call only static members: operation letters, log situations, the error object, the expired
 * answer and the origin check. The CheckoutConn fixture gives each test a fresh connection with a
 * 1.5 s time-out, and reads log and resource rows back through admin queries. Most tests first
 * call storeToken, because later bearer requests need the stored token. They then script faults on
 * the server's endpoints and check the result text, status, delivery, the newest log row, and that
 * no credential reached the log.
 */
#include "payment/ValdorinCheckoutConn.h"

#include "CheckoutFixture.h"
#include "tools/FakeCheckoutServer.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "testsupport/TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <optional>

using namespace payment;
using fakecheckout::Fault;
using fakecheckout::FakeCheckoutServer;

namespace {

// The password expected for API 1. It is searched for in logs and answers, and paired with the
// user name to build the expected Basic credentials.
const QString kSenha = QStringLiteral("demo-secret");

// Pure table test: no database or server. "Inclui" shows that only the leading letter decides. "g"
// shows the match is case-sensitive. An empty operation falls through to PATCH, like any unknown
// letter.
TEST(CheckoutTables, OperationLettersAndLogSituations)
{
    struct Letra { const char* op; const char* metodo; QString rotulo; };
    // Each row pairs an operation with its HTTP method and its log label; the label is what later
    // appears as the log row's identificador.
    const Letra letras[] = {{"I", "POST", QStringLiteral("INCLUSÃO")},   {"U", "PUT", QStringLiteral("ALTERAÇÃO")},
                            {"G", "GET", QStringLiteral("CONSULTA")},    {"D", "DELETE", QStringLiteral("EXCLUSÃO")},
                            {"Inclui", "POST", QStringLiteral("INCLUSÃO")}, {"P", "PATCH", QStringLiteral("PATCH")},
                            {"g", "PATCH", QStringLiteral("PATCH")},     {"", "PATCH", QStringLiteral("PATCH")}};
    for (const Letra& l : letras) {
        EXPECT_EQ(TValdorinCheckoutConn::metodoHttp(QString::fromLatin1(l.op)), QString::fromLatin1(l.metodo)) << l.op;
        EXPECT_EQ(TValdorinCheckoutConn::rotuloLog(QString::fromLatin1(l.op)), l.rotulo) << l.op;
    }
    // Expected SITUACAO texts, matched exactly, accents and capitals included, since the log
    // stores them as written.
    const QString ok = QStringLiteral("Integração Concluida"), cli = QStringLiteral("Integração Pendente (Cliente)"),
                  srv = QStringLiteral("Integração Pendente (Servidor)"), desc = QStringLiteral("ERRO DESCONHECIDO"),
                  rec = QStringLiteral("Conexão Recusada (Servidor não está online)");
    // Expected ULTIMA_MENSAGEM texts of the resource row: OK only for 2xx, "Não Houve" only for
    // the refused-connection code.
    const QString mOk = QStringLiteral("Integração OK"), mPend = QStringLiteral("Integração com pendências"),
                  mNao = QStringLiteral("Não Houve Integração");
    struct Caso { int status; QString situacao, mensagem; int resolve; };
    // Boundaries traced: 199 and 0 are unknown, 200–299 concluded with resolve 0, 300–414
    // client-pending, 415–499 unknown, 500–511 server-pending, 512 unknown. Every status but 2xx
    // keeps resolve 1. The value 10061 alone maps to the refused-connection situation.
    const Caso casos[] = {{200, ok, mOk, 0},     {204, ok, mOk, 0},      {299, ok, mOk, 0},     {300, cli, mPend, 1},
                          {404, cli, mPend, 1},  {414, cli, mPend, 1},   {415, desc, mPend, 1}, {499, desc, mPend, 1},
                          {500, srv, mPend, 1},  {511, srv, mPend, 1},   {512, desc, mPend, 1}, {0, desc, mPend, 1},
                          {199, desc, mPend, 1}, {10061, rec, mNao, 1}};
    for (const Caso& c : casos) {
        const SituacaoIntegracao s = TValdorinCheckoutConn::situacaoPorStatus(c.status);
        EXPECT_EQ(s.situacao, c.situacao) << c.status;
        EXPECT_EQ(s.ultimaMensagem, c.mensagem) << c.status;
        EXPECT_EQ(s.resolve, c.resolve) << c.status;
    }
}

// Checks the exact text of the error object and the shape and timestamp of the expired answer.
TEST(CheckoutTables, ErrorObjectAndExpiredAnswer)
{
    // The quotes inside the message are escaped in the JSON literal, and the members come out
    // compact, in the order errorCode, status, message.
    EXPECT_EQ(TValdorinCheckoutConn::JsonErro(QStringLiteral("Falhou \"x\"")),
              QStringLiteral("{\"errorCode\":\"404\",\"status\":\"Erro\",\"message\":\"Falhou \\\"x\\\"\"}"));
    const QString exp = TValdorinCheckoutConn::JsonLinkExpirado();
    const QJsonObject o = QJsonDocument::fromJson(exp.toUtf8()).object();
    ASSERT_FALSE(o.isEmpty()) << exp.toStdString();
    // Checked on the raw text, because a parsed object would not show member order.
    EXPECT_TRUE(exp.startsWith(QStringLiteral("{\"$id\":\"1\",\"productId\":\"\",\"createdDate\":\"")));
    // The expired answer nests the order under "orders"[0] and its payment under "payment"; every
    // value is a string, numbers included.
    const QJsonObject order = o.value(QStringLiteral("orders")).toArray().at(0).toObject();
    const QJsonObject pay = order.value(QStringLiteral("payment")).toObject();
    EXPECT_EQ(order.value(QStringLiteral("$id")).toString(), QStringLiteral("2"));
    EXPECT_EQ(pay.value(QStringLiteral("status")).toString(), QStringLiteral("EXPIRED"));
    EXPECT_EQ(pay.value(QStringLiteral("price")).toString(), QStringLiteral("0"));
    EXPECT_EQ(pay.value(QStringLiteral("numberOfPayments")).toString(), QStringLiteral("1"));
    // createdDate must parse as ISO with milliseconds and lie within 5 s of the current UTC time.
    // A local time merely labelled as UTC would be off by the zone's offset and fail.
    const QDateTime stamp = QDateTime::fromString(pay.value(QStringLiteral("createdDate")).toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(stamp.isValid());
    EXPECT_LE(qAbs(stamp.secsTo(QDateTime::currentDateTimeUtc())), 5); // a true UTC stamp
}

// Fixture for tests that need the database and the fake server; the connection under test lives in
// `conn`.
class CheckoutConn : public paytest::CheckoutFixture {
protected:
    void SetUp() override
    {
        CheckoutFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn = std::make_unique<TValdorinCheckoutConn>();
        // Short time-out so fault cases end quickly; the no-answer and delivery tests lower it
        // further to 600 ms.
        conn->setTimeoutMs(1500);
    }
    void TearDown() override
    {
        // Destroyed before the base TearDown, so the connection's own database connection is gone
        // before the base class tears down the test database.
        conn.reset();
        CheckoutFixture::TearDown();
    }
    // Returned as text because adminScalar returns text; tests compare with "0", "2" and so on.
    QString logCount() { return tdb->adminScalar(QStringLiteral("SELECT count(*) FROM velno_mat.integracao_log")); }
    // MENSAGEM_RETORNO of the newest log row.
    QString lastMensagem()
    {
        // The newest row is the one with the highest id_integracao_log, so this reads the row
        // written by the last logged request.
        return tdb->adminScalar(QStringLiteral(
            "SELECT mensagem_retorno FROM velno_mat.integracao_log ORDER BY id_integracao_log DESC LIMIT 1"));
    }
    // The newest log row as "identificador|chave|situacao|resolve|json_envio|json_retorno=mensagem".
    QString lastLog()
    {
        // concat_ws joins the columns with "|". The last field is json_retorno when it equals
        // mensagem_retorno, else the literal DIFERENTES. For example, a time-out row ends in
        // DIFERENTES because the cause kept as MENSAGEM_RETORNO differs from the logged answer.
        return tdb->adminScalar(QStringLiteral(
            "SELECT concat_ws('|', identificador, chave, situacao, resolve_integracao, json_envio,"
            "                 CASE WHEN json_retorno = mensagem_retorno THEN json_retorno ELSE 'DIFERENTES' END)"
            "  FROM velno_mat.integracao_log ORDER BY id_integracao_log DESC LIMIT 1"));
    }
    // Obtains a token with the Basic credentials and stores it as the API's token.
    void storeToken()
    {
        // Basic authentication with gravaLog false, so the token request adds no log row;
        // dataVigente false only fills the field.
        ASSERT_EQ(conn->RequestJson({.idApi = "1", .operacao = "I", .servico = conn->RetornaNomeServico("1", "Token"),
                                     .recurso = "Token", .metodoLog = "I", .autenticacao = TAutenticacao::BASIC,
                                     .dataVigente = false, .gravaLog = false})
                      .texto,
                  QStringLiteral("OK"));
        // The token is stored padded with spaces on both sides, so the later Bearer check proves
        // the connection trims it before sending.
        tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET token = '  %1 ' WHERE id_integracao_api = 1")
                           .arg(server.lastToken()));
    }
    // Everything secret must be absent from every log row and resource row.
    void expectNoSecrets()
    {
        // Read back and searched here, so that neither a statement nor a
        // failure message carries the secret itself.
        const QString logs = tdb->adminScalar(QStringLiteral(
            "SELECT string_agg(concat(l.identificador, l.chave, l.situacao, l.json_envio, l.json_retorno,"
            "                         l.mensagem_retorno), ' ') FROM velno_mat.integracao_log l"));
        // Empty texts are skipped, since an empty string would be found in any text. The "Basic "
        // and "Bearer " entries catch an Authorization header written to the log, whatever its
        // value. The search ignores case.
        const struct { const char* nome; QString texto; } segredos[] = {
            {"password", kSenha},
            {"token", server.lastToken()},
            {"basic credentials", QString::fromLatin1(QByteArray("velno-demo:demo-secret").toBase64())},
            {"Basic header", QStringLiteral("Basic ")},
            {"Bearer header", QStringLiteral("Bearer ")}};
        for (const auto& s : segredos)
            EXPECT_FALSE(!s.texto.isEmpty() && logs.contains(s.texto, Qt::CaseInsensitive))
                << "integration log holds the " << s.nome;
    }

    // Created in SetUp after the fixture has pointed API 1 at the fake server, and reset in
    // TearDown.
    std::unique_ptr<TValdorinCheckoutConn> conn;
};

// Checks the session set-up of the module's own database connection, its sequence helper, and its
// failure when there is nothing to connect with.
TEST_F(CheckoutConn, OwnConnectionHasRoleAndLanguageButNoCompany)
{
    // The connection() call opens the module's connection on first use; these settings show its
    // role, company and session options.
    db::Query q(conn->connection(), QStringLiteral(
        "SELECT current_user AS u, pkg_velno.get_empresa() AS e, current_setting('TimeZone') AS tz,"
        "       current_setting('lock_timeout') AS lt"));
    q.open();
    EXPECT_EQ(q.value(0, QStringLiteral("u")).toString(), QStringLiteral("velno_user"));
    // Zero means no company is set on this session.
    EXPECT_EQ(q.value(0, QStringLiteral("e")).toInt(), 0);
    EXPECT_EQ(q.value(0, QStringLiteral("tz")).toString(), QStringLiteral("America/Sao_Paulo"));
    // A row held by another session fails the payment write fast instead of freezing the window.
    EXPECT_EQ(q.value(0, QStringLiteral("lt")).toString(), QStringLiteral("5s"));
    // The fixture keeps the shared connection closed, and opening the module's own must not open
    // it.
    EXPECT_FALSE(lib->DBXConnection().isOpen()); // the shared connection is not opened by it
    const double primeiro = conn->ProximoSequencial(QStringLiteral("velno_mat.sq_integracao_log"));
    // Two nextval calls on the same sequence differ by one, so the value comes from the sequence
    // itself and is not cached.
    EXPECT_EQ(conn->ProximoSequencial(QStringLiteral("velno_mat.sq_integracao_log")), primeiro + 1);
    try {
        conn->ProximoSequencial(QStringLiteral("velno_mat.sq_nao_existe"));
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        // A missing sequence is reported with its qualified name in this fixed text.
        EXPECT_EQ(e.message(), QStringLiteral("Sequence velno_mat.sq_nao_existe não existe!"));
    }

    // With no global library instance there are no shared credentials to copy, so the fresh
    // connection below cannot connect and throws the fixed message.
    db::TGlobal_Library::setInstance(nullptr);
    TValdorinCheckoutConn semBanco;
    try {
        semBanco.connection();
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível conectar ao banco de dados."));
    }
}

// Resource names match regardless of case. A resource needs a row and an address to count as
// enabled, and a non-numeric API id throws.
TEST_F(CheckoutConn, ResourcesMatchRegardlessOfCaseAndNeedAnAddress)
{
    EXPECT_TRUE(conn->RecursoHabilitado("1", "criarlinkpagamento"));
    EXPECT_TRUE(conn->RecursoHabilitado("1", "CANCELARTRANSACAO"));
    EXPECT_FALSE(conn->RecursoHabilitado("1", "Inexistente"));
    // API 2 has no enabled Token resource in the test data.
    EXPECT_FALSE(conn->RecursoHabilitado("2", "Token"));
    EXPECT_EQ(conn->RetornaNomeServico("1", "tOkEn"), QStringLiteral("api/public/v2/token"));
    // With no resource row the name itself is returned, so the request would go to a path of that
    // name.
    EXPECT_EQ(conn->RetornaNomeServico("1", "Inexistente"), QStringLiteral("Inexistente"));
    try {
        // The id is parsed as an integer before any lookup; "um" throws the database's conversion
        // message.
        conn->RetornaNomeServico("um", "Token");
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'um' não é um valor inteiro válido."));
    }
    // A null URL is written as SQL NULL; with no address even an existing resource reads as
    // disabled.
    setUrl(QString());
    EXPECT_FALSE(conn->RecursoHabilitado("1", "Token"));
}

// Walks one Basic token request and two bearer requests through sending and logging, then checks
// that a stale token fails as a client error.
TEST_F(CheckoutConn, BasicThenBearerRequestsAreSentAndLogged)
{
    storeToken();
    // Exactly one request so far: storeToken's.
    ASSERT_EQ(server.journal().size(), 1);
    const auto tokenReq = server.journal().at(0);
    // The base URL was stored with a trailing "/", and the service path is joined without doubling
    // it.
    EXPECT_EQ(tokenReq.path, QStringLiteral("/api/public/v2/token")); // no "//" from the trailing "/"
    EXPECT_EQ(tokenReq.status, 201);
    // gravaLog false, so the token request leaves no row.
    EXPECT_EQ(logCount(), QStringLiteral("0")); // the token request is not logged

    const QJsonObject corpo{{QStringLiteral("name"), QStringLiteral("Pedido 42")}, {QStringLiteral("price"), 12345}};
    // corpoJson gives compact text, which is sent as written and logged as json_envio.
    CheckoutResult r = conn->RequestJson({.idApi = "1", .operacao = "I",
                                          .servico = conn->RetornaNomeServico("1", "CriarLinkPagamento"),
                                          .recurso = "criarlinkpagamento", .chave = "42", .corpo = corpoJson(corpo),
                                          .metodoLog = "I", .dataVigente = false});
    EXPECT_EQ(r.texto, QStringLiteral("OK"));
    EXPECT_EQ(r.status, 201);
    const QString ret = r.resposta;
    const QString id = QJsonDocument::fromJson(ret.toUtf8()).object().value(QStringLiteral("id")).toString();
    ASSERT_TRUE(server.hasLink(id)) << ret.toStdString();
    const auto create = server.journal().last();
    EXPECT_EQ(create.method, QStringLiteral("POST"));
    // Compared without printing: a failure message must not show the token.
    EXPECT_TRUE(create.authorization == "Bearer " + server.lastToken().toUtf8()) << "Bearer token not sent trimmed";
    EXPECT_EQ(create.contentType, "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(create.body).object(), corpo);
    // Expected row: INCLUSÃO from log letter "I", key 42, concluded, resolve 0, the compact body,
    // and the answer logged as both json_retorno and mensagem_retorno.
    EXPECT_EQ(lastLog(), QStringLiteral("INCLUSÃO|42|Integração Concluida|0|%1|%2")
                             .arg(QString::fromUtf8(QJsonDocument(corpo).toJson(QJsonDocument::Compact)), ret));
    // The resource row gets ULTIMA_MENSAGEM "Integração OK" and a non-null pointer after the
    // successful request.
    EXPECT_EQ(tdb->adminScalar(QStringLiteral(
                  "SELECT ultima_mensagem || '|' || (ponteiro_integracao IS NOT NULL)"
                  "  FROM velno_mat.integracao_recurso WHERE id_integracao_recurso = 2")),
              QStringLiteral("Integração OK|true"));

    // The parameter goes after "/"; the log letter is the caller's, not the method's.
    r = conn->RequestJson({.idApi = "1", .operacao = "G", .servico = "api/public/v1/products",
                           .recurso = "ConsultarPagamentoIDLink", .chave = "42", .parametro = id, .metodoLog = "U",
                           .verificaVigencia = true, .dataVigente = false});
    EXPECT_EQ(r.texto, QStringLiteral("OK"));
    // The parameter follows the service path after "/", so the path ends in the new link's id.
    EXPECT_EQ(server.journal().last().path, QStringLiteral("/api/public/v1/products/") + id);
    EXPECT_EQ(server.journal().last().method, QStringLiteral("GET"));
    EXPECT_EQ(r.status, 200);
    // A GET sends the default body "{}", and that is what is logged as json_envio.
    EXPECT_TRUE(lastLog().startsWith(QStringLiteral("ALTERAÇÃO|42|Integração Concluida|0|{}|")));

    // A stale bearer token is refused by the service and logged as a client failure.
    server.expireToken();
    // After expireToken the stored bearer token is refused.
    r = conn->RequestJson({.idApi = "1", .operacao = "D", .servico = "api/public/v1/products",
                           .recurso = "ExcluirLinkPagamento", .chave = "42", .parametro = id, .metodoLog = "D",
                           .dataVigente = false});
    // The failure text is "Erro ao executar " followed by the service's answer body, wrapped in
    // the error object.
    EXPECT_EQ(r.texto,
              TValdorinCheckoutConn::JsonErro(QStringLiteral("Erro ao executar {\"message\":\"Unauthorized\"}")));
    EXPECT_EQ(r.status, 401);
    // 401 falls in 300–414, hence client-pending with resolve 1.
    EXPECT_TRUE(lastLog().startsWith(QStringLiteral("EXCLUSÃO|42|Integração Pendente (Cliente)|1|")));
    expectNoSecrets();
}

// The service checks the Basic credentials and accepts only the last token issued.
TEST_F(CheckoutConn, TokenNeedsTheCredentialsAndOnlyTheLastTokenIsAccepted)
{
    // The service checks the Basic credentials and accepts only the last token issued.
    storeToken();
    // A logged link request, reused below with the stored token.
    const CheckoutRequest link{.idApi = "1", .operacao = "I", .servico = "api/public/v1/products",
                               .recurso = "CriarLinkPagamento", .chave = "3",
                               .corpo = corpoJson({{QStringLiteral("name"), QStringLiteral("x")}}), .metodoLog = "I",
                               .dataVigente = false};
    // The token request, reused below; it is never logged because gravaLog is false.
    const CheckoutRequest token{.idApi = "1", .operacao = "I", .servico = "api/public/v2/token", .recurso = "Token",
                                .metodoLog = "I", .autenticacao = TAutenticacao::BASIC, .dataVigente = false,
                                .gravaLog = false};
    // The stored token is still the newest, so the link request succeeds.
    EXPECT_EQ(conn->RequestJson(link).texto, QStringLiteral("OK"));
    // A newer token makes the stored one useless.
    EXPECT_EQ(conn->RequestJson(token).texto, QStringLiteral("OK"));
    // The token issued just above replaced the stored one, so the link request fails with 401.
    CheckoutResult r = conn->RequestJson(link);
    EXPECT_EQ(r.texto,
              TValdorinCheckoutConn::JsonErro(QStringLiteral("Erro ao executar {\"message\":\"Unauthorized\"}")));
    EXPECT_EQ(r.status, 401);
    // Changes the stored password, so the next Basic request carries wrong credentials.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET senha = 'errada' WHERE id_integracao_api = 1"));
    r = conn->RequestJson(token);
    EXPECT_EQ(r.texto, TValdorinCheckoutConn::JsonErro(
                           QStringLiteral("Erro ao executar {\"message\":\"Invalid client credentials\"}")));
    EXPECT_EQ(r.status, 401);
    const auto j = server.journal();
    // Five requests: storeToken's token, link, token, link, and the token with the wrong password.
    ASSERT_EQ(j.size(), 5);
    // Basic credentials are base64 of "user:password", built here from the changed password;
    // compared without printing.
    EXPECT_TRUE(j.at(4).authorization == "Basic " + QByteArray("velno-demo:errada").toBase64())
        << "Basic credentials not sent";
    // Only the two link requests are logged; all three token requests had gravaLog false.
    EXPECT_EQ(logCount(), QStringLiteral("2")); // the two link requests, not the token requests
    expectNoSecrets();
}

// Scripted faults of the query endpoint: what the caller gets and what is logged.
TEST_F(CheckoutConn, FaultsGiveTheErrorObjectOrTheExpiredAnswer)
{
    // Scripted faults of the query endpoint: what the caller gets, and what is logged, in each
    // case.
    storeToken();
    struct Caso {
        const char* nome;
        Fault fault;
        bool verifica, vigente;
        QString resultado;  // "OK" or the message of the error object
        int status;
        QString situacao;
        bool expirado;
    };
    // Builds a fault with a status, a body kind and optional JSON text; other fields keep their
    // defaults.
    auto f = [](int status, Fault::Body body, QByteArray json = {}) {
        Fault x;
        x.status = status;
        x.body = body;
        x.json = json;
        return x;
    };
    const QString html = QStringLiteral("<html><head><title>500 Internal Server Error</title></head><body><h1>"
                                        "Internal Server Error</h1></body></html>");
    // Only a 404 with an empty body, checked for validity (verifica) while the pre-authorization
    // is no longer valid (vigente false), turns into the expired answer with text "OK". The same
    // 404 with a valid pre-authorization, without the check, or with a body stays an error. 410
    // empty is an error too, and 422 falls in 415–499, logged as unknown.
    const Caso casos[] = {
        {"404 vazio, sem pré-autorização", f(404, Fault::Body::Empty), true, false, QStringLiteral("OK"), 404,
         QStringLiteral("Integração Pendente (Cliente)"), true},
        {"404 vazio, pré-autorização vigente", f(404, Fault::Body::Empty), true, true,
         QStringLiteral("Erro ao executar "), 404, QStringLiteral("Integração Pendente (Cliente)"), false},
        {"404 vazio, sem verificação", f(404, Fault::Body::Empty), false, false, QStringLiteral("Erro ao executar "),
         404, QStringLiteral("Integração Pendente (Cliente)"), false},
        {"404 com corpo", f(404, Fault::Body::Json, "{\"code\":\"NF\"}"), true, false,
         QStringLiteral("Erro ao executar {\"code\":\"NF\"}"), 404, QStringLiteral("Integração Pendente (Cliente)"),
         false},
        {"500 HTML", f(500, Fault::Body::Html), true, false, QStringLiteral("Erro ao executar ") + html, 500,
         QStringLiteral("Integração Pendente (Servidor)"), false},
        {"410 vazio", f(410, Fault::Body::Empty), true, false, QStringLiteral("Erro ao executar "), 410,
         QStringLiteral("Integração Pendente (Cliente)"), false},
        {"422 JSON", f(422, Fault::Body::Json), false, false,
         QStringLiteral("Erro ao executar {\"message\":\"Scripted failure\"}"), 422, QStringLiteral("ERRO DESCONHECIDO"),
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case replaces the query endpoint's fault before the request.
        server.setFault(QStringLiteral("query"), c.fault);
        const CheckoutResult res = conn->RequestJson({.idApi = "1", .operacao = "G", .servico = "api/public/v1/products",
                                                      .recurso = "ConsultarPagamentoIDLink", .chave = "7",
                                                      .parametro = "abc", .metodoLog = "G",
                                                      .verificaVigencia = c.verifica, .dataVigente = c.vigente});
        const QString& r = res.texto;
        const QString& ret = res.resposta;
        // An "OK" case expects the plain text; the others expect their message wrapped by
        // JsonErro.
        const QString esperado = c.resultado == QStringLiteral("OK") ? c.resultado
                                                                     : TValdorinCheckoutConn::JsonErro(c.resultado);
        EXPECT_EQ(r, esperado);
        EXPECT_EQ(res.status, c.status);
        if (c.expirado)
            EXPECT_TRUE(ret.contains(QStringLiteral("\"status\":\"EXPIRED\""))) << ret.toStdString();
        const QString log = lastLog();
        // Every case is logged as CONSULTA with key 7, resolve 1 and the default body "{}", even
        // the expired one, whose status stays 404.
        EXPECT_TRUE(log.startsWith(QStringLiteral("CONSULTA|7|%1|1|{}|").arg(c.situacao))) << log.toStdString();
        // Logged answer: the expired object, or the caller's result.
        EXPECT_TRUE(log.endsWith(c.expirado ? ret : r)) << log.toStdString();
    }
    expectNoSecrets();
}

// No answer at all: the status is 0, the log
// reads "ERRO DESCONHECIDO", the caller gets the fixed "Erro ao executar "
// and the log row's message says what happened.
TEST_F(CheckoutConn, NoAnswerTimeOutClosedOrRefused)
{
    // Cases where no answer reaches the caller: a time-out, a dropped connection, a refused
    // redirect and a refused connection.
    storeToken();
    // Shorter than the 3000 ms delay below, so the wait must end on the time-out.
    conn->setTimeoutMs(600);
    Fault lento;
    lento.passThrough = true;
    lento.delayMs = 3000;
    Fault fecha;
    fecha.closeConnection = true;
    struct Caso { const char* nome; Fault fault; QString motivo; };
    // The expected causes, filled with the fake server's port; 600 ms is written as "0.6 s".
    const Caso casos[] = {{"tempo esgotado", lento, QStringLiteral("(sem resposta de 127.0.0.1:%1 em 0.6 s)")},
                          {"conexão fechada", fecha, QStringLiteral("(conexão encerrada por 127.0.0.1:%1 sem resposta)")}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The fault on the create endpoint applies to the link request below.
        server.setFault(QStringLiteral("create"), c.fault);
        const CheckoutResult r = conn->RequestJson(
            {.idApi = "1", .operacao = "I", .servico = "api/public/v1/products", .recurso = "CriarLinkPagamento",
             .chave = "9", .corpo = corpoJson({{QStringLiteral("name"), QStringLiteral("x")}}), .metodoLog = "I",
             .dataVigente = false});
        // The slow answer would be a success: a failure proves the time-out ended the wait.
        EXPECT_EQ(r.texto, TValdorinCheckoutConn::JsonErro(QStringLiteral("Erro ao executar ")));
        // Status 0 means no HTTP answer was used.
        EXPECT_EQ(r.status, 0);
        // Unknown situation with resolve 1. DIFERENTES shows that the cause kept as
        // mensagem_retorno differs from the logged answer.
        EXPECT_TRUE(lastLog().startsWith(QStringLiteral("INCLUSÃO|9|ERRO DESCONHECIDO|1|{\"name\":\"x\"}|DIFERENTES")))
            << lastLog().toStdString();
        // MENSAGEM_RETORNO holds the fixed text followed by the cause in parentheses, which the
        // caller's text lacks.
        EXPECT_EQ(lastMensagem(), QStringLiteral("Erro ao executar ")
                                      + c.motivo.arg(QString::number(server.serverPorts().value(0))));
    }

    // A redirect to plain http elsewhere is not followed; the failure names the target.
    Fault redireciona;
    // A 302 to plain http on another host; it is refused and never followed.
    redireciona.status = 302;
    redireciona.location = "http://pagamentos.example.invalid/api/public/v1/products";
    server.setFault(QStringLiteral("create"), redireciona);
    {
        // The failure names both the refused target and the API's origin, with the fake server's
        // port.
        const QString falha = QStringLiteral("Erro ao executar (redirecionamento recusado: "
                                             "http://pagamentos.example.invalid/api/public/v1/products não é a origem "
                                             "da API, http://127.0.0.1:%1)").arg(server.serverPorts().value(0));
        const CheckoutResult r =
            conn->RequestJson({.idApi = "1", .operacao = "I", .servico = "api/public/v1/products",
                               .recurso = "CriarLinkPagamento", .chave = "9", .metodoLog = "I", .dataVigente = false});
        EXPECT_EQ(r.texto, TValdorinCheckoutConn::JsonErro(falha));
        EXPECT_EQ(r.status, 0);
        // The refusal reason is also the log row's message.
        EXPECT_EQ(lastMensagem(), falha);
    }

    // Listening on port 0 takes a free port; closing it at once leaves a port that refuses
    // connections.
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    // Points API 1 at the closed port, so the request fails at connect time.
    setUrl(QStringLiteral("http://127.0.0.1:%1").arg(porta));
    const CheckoutResult r = conn->RequestJson({.idApi = "1", .operacao = "G", .servico = "api/public/v1/products",
                                                .recurso = "ConsultarPagamentoIDLink", .chave = "9", .parametro = "x",
                                                .metodoLog = "G", .verificaVigencia = true, .dataVigente = false});
    EXPECT_EQ(r.texto, TValdorinCheckoutConn::JsonErro(QStringLiteral("Erro ao executar ")));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(lastLog().startsWith(QStringLiteral("CONSULTA|9|ERRO DESCONHECIDO|1|")));
    // A refused connection is named with the address and port it tried.
    EXPECT_EQ(lastMensagem(), QStringLiteral("Erro ao executar (conexão recusada por 127.0.0.1:%1)").arg(porta));
    expectNoSecrets();
}

// Three cases: a resource without a row, a plain-http address on another host, and no address at
// all.
TEST_F(CheckoutConn, MissingAddressUnsafeAddressAndResourceWithoutRow)
{
    // A resource without a row: the request is sent, nothing is logged.
    EXPECT_EQ(conn->RequestJson({.idApi = "1", .operacao = "I", .servico = "api/public/v2/token",
                                 .recurso = "RecursoSemLinha", .chave = "5", .metodoLog = "I",
                                 .autenticacao = TAutenticacao::BASIC, .dataVigente = false})
                  .texto,
              QStringLiteral("OK"));
    // The request went out, because a missing resource row does not stop sending.
    EXPECT_EQ(server.journal().size(), 1);
    // With no resource row, no log row is written.
    EXPECT_EQ(logCount(), QStringLiteral("0"));

    // Plain http to another machine is refused before anything is sent.
    setUrl(QStringLiteral("http://pagamentos.example.invalid/"));
    // The address is checked before sending; plain http is accepted only for 127.0.0.1.
    const QString r = conn->RequestJson({.idApi = "1", .operacao = "G", .servico = "api/public/v1/products",
                                         .recurso = "ConsultarPagamentoIDLink", .chave = "5", .parametro = "x",
                                         .metodoLog = "G", .dataVigente = false})
                          .texto;
    // The message quotes the full target: base address, service and parameter.
    EXPECT_EQ(r, TValdorinCheckoutConn::JsonErro(QStringLiteral(
                     "Endereço da API inválido ou inseguro: http://pagamentos.example.invalid/api/public/v1/products/x "
                     "(use https; http só para 127.0.0.1).")));
    // Still one request in the journal, so nothing was sent to the unsafe address.
    EXPECT_EQ(server.journal().size(), 1);
    // The refusal is still logged, as unknown with resolve 1.
    EXPECT_TRUE(lastLog().startsWith(QStringLiteral("CONSULTA|5|ERRO DESCONHECIDO|1|")));

    // No address: status 500, the error object as answer and result, logged.
    setUrl(QString());
    // With no address the result is this error object, also used as the answer with status 500.
    const QString erro = TValdorinCheckoutConn::JsonErro(QStringLiteral("URL API não informado."));
    const CheckoutResult semEndereco = conn->RequestJson(
        {.idApi = "1", .operacao = "U", .servico = "api/public/v1/products", .recurso = "CriarLinkPagamento",
         .chave = "5", .corpo = corpoJson({{QStringLiteral("a"), 1}}), .metodoLog = "U", .dataVigente = false});
    EXPECT_EQ(semEndereco.texto, erro);
    EXPECT_EQ(semEndereco.status, 500);
    EXPECT_EQ(semEndereco.resposta, erro);
    // Status 500 falls in 500–511, hence server-pending. The error object is both json_retorno and
    // mensagem_retorno, so the columns match.
    EXPECT_EQ(lastLog(), QStringLiteral("ALTERAÇÃO|5|Integração Pendente (Servidor)|1|{\"a\":1}|") + erro);
    EXPECT_EQ(server.journal().size(), 1);
    // Two rows: the unsafe address and the missing address.
    EXPECT_EQ(logCount(), QStringLiteral("2"));
}

// The network layer copies every header to a redirect's target: credentials
// may follow a redirect only within the API's own origin (scheme, host, port).
TEST_F(CheckoutConn, RedirectsAreFollowedOnlyWithinTheOrigin)
{
    // A second fake server on another loopback port, standing for any other origin.
    FakeCheckoutServer outro; // a third party on another loopback port
    ASSERT_NE(outro.start(), 0);
    storeToken();
    const quint16 porta = server.serverPorts().value(0);
    // The API's origin as the failure text names it: scheme, host and port, with no path.
    const QString origem = QStringLiteral("http://127.0.0.1:%1").arg(porta);
    struct Caso {
        const char* nome;
        const char* endpoint;
        TAutenticacao autenticacao;
        int status;
        QString location;
        QString recusado; // the target named in the failure; empty: followed
    };
    const QString produtos = QStringLiteral("/api/public/v1/products");
    const QString alheio = outro.baseUrl() + produtos;
    const Caso casos[] = {
        {"307 para outra porta, Bearer", "create", TAutenticacao::OAUTH2, 307, alheio, alheio},
        {"302 para outro nome do mesmo servidor", "create", TAutenticacao::OAUTH2, 302,
         QStringLiteral("http://localhost:%1%2").arg(porta).arg(produtos),
         QStringLiteral("http://localhost:%1%2").arg(porta).arg(produtos)},
        {"308 para https no mesmo endereço", "create", TAutenticacao::OAUTH2, 308,
         QStringLiteral("https://127.0.0.1:%1%2").arg(porta).arg(produtos),
         QStringLiteral("https://127.0.0.1:%1%2").arg(porta).arg(produtos)},
        {"307 na mesma origem", "create", TAutenticacao::OAUTH2, 307, origem + produtos, QString()},
        {"307 relativo", "create", TAutenticacao::OAUTH2, 307, produtos, QString()},
        // Last: the token endpoint issues a new token even when its answer is replaced.
        {"307 para outra porta, Basic", "token", TAutenticacao::BASIC, 307,
         outro.baseUrl() + QStringLiteral("/api/public/v2/token"), outro.baseUrl() + QStringLiteral("/api/public/v2/token")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts with an empty journal so the request count below is that case's own.
        server.clearJournal();
        Fault f;
        f.status = c.status;
        f.location = c.location.toUtf8();
        // The fault fires once, so the followed request gets the normal answer.
        f.times = 1; // the repeated request gets the normal answer
        server.setFault(QString::fromLatin1(c.endpoint), f);
        // Only the token case uses Basic; the others send the link request with the stored bearer
        // token.
        const bool token = c.autenticacao == TAutenticacao::BASIC;
        const CheckoutResult res =
            token ? conn->RequestJson({.idApi = "1", .operacao = "I", .servico = "api/public/v2/token",
                                       .recurso = "Token", .chave = "8", .metodoLog = "I",
                                       .autenticacao = TAutenticacao::BASIC, .dataVigente = false, .gravaLog = false})
                  : conn->RequestJson({.idApi = "1", .operacao = "I", .servico = "api/public/v1/products",
                                       .recurso = "CriarLinkPagamento", .chave = "8",
                                       .corpo = corpoJson({{QStringLiteral("name"), QStringLiteral("x")}}),
                                       .metodoLog = "I", .dataVigente = false});
        const QString& r = res.texto;
        if (c.recusado.isEmpty()) {
            EXPECT_EQ(r, QStringLiteral("OK"));
            EXPECT_EQ(res.status, 201);
            const auto j = server.journal();
            // Two requests in the journal: the redirected one and the one that followed it.
            ASSERT_EQ(j.size(), 2);
            // The credentials reached the API's own origin twice, and nothing else.
            EXPECT_TRUE(j.at(1).authorization == j.at(0).authorization && j.at(1).authorization.startsWith("Bearer "))
                << "the repeated request lacks the token";
            // Equal bodies show the followed request repeats the POST body.
            EXPECT_EQ(j.at(1).body, j.at(0).body); // 307 repeats the POST with its body
        } else {
            EXPECT_EQ(r, TValdorinCheckoutConn::JsonErro(QStringLiteral(
                             "Erro ao executar (redirecionamento recusado: %1 não é a origem da API, %2)")
                                                            .arg(c.recusado, origem)));
            EXPECT_EQ(res.status, 0);
            // A refused redirect is still an answer from the service, so delivery is Respondida
            // even though status is 0.
            EXPECT_EQ(conn->ultimaEntrega(), TValdorinCheckoutConn::Entrega::Respondida);
            // Only the first request reached the server; the redirect target got none.
            EXPECT_EQ(server.journal().size(), 1); // not repeated on another name of the same server
        }
        server.clearFaults();
    }
    // A service that redirects to itself for ever: five are followed, then it fails.
    {
        // The create endpoint always redirects to itself, with no times limit.
        server.clearJournal();
        Fault circulo;
        circulo.status = 307;
        circulo.location = (origem + produtos).toUtf8();
        server.setFault(QStringLiteral("create"), circulo);
        EXPECT_EQ(conn->RequestJson({.idApi = "1", .operacao = "I", .servico = "api/public/v1/products",
                                     .recurso = "CriarLinkPagamento", .chave = "8", .metodoLog = "I",
                                     .dataVigente = false})
                      .texto,
                  TValdorinCheckoutConn::JsonErro(
                      QStringLiteral("Erro ao executar (mais de 5 redirecionamentos; o último para %1)").arg(origem + produtos)));
        // Six requests: the original plus five followed redirects; the sixth redirect is refused.
        EXPECT_EQ(server.journal().size(), 6);
        server.clearFaults();
    }
    // The third party never received a request, let alone an Authorization header.
    EXPECT_TRUE(outro.journal().isEmpty());
    for (const auto& e : outro.journal())
        EXPECT_TRUE(e.authorization.isEmpty()) << "credentials reached another origin";
    expectNoSecrets();
}

// Origin comparison: the scheme, host and port decide, with the default port when none is written.
TEST(CheckoutOrigin, SchemeHostAndPortDecide)
{
    const QUrl api(QStringLiteral("https://api.example.com/api/public/v1/products"));
    struct Caso { const char* destino; bool mesma; };
    // ":443" equals the https default, and the host ignores case. User info does not matter. A
    // longer host ending, a host inside the path, a relative URL and an empty URL all differ.
    const Caso casos[] = {
        {"https://api.example.com/outro/caminho?x=1", true}, {"https://API.example.com:443/x", true},
        {"https://api.example.com:8443/x", false},           {"http://api.example.com/x", false},
        {"https://api.example.com.evil.test/x", false},      {"https://evil.test/api.example.com", false},
        {"https://user:pw@api.example.com/x", true},         {"/relativo", false},
        {"", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TValdorinCheckoutConn::mesmaOrigem(api, QUrl(QString::fromLatin1(c.destino))), c.mesma) << c.destino;
}

// An answer is read up to a cap: past it, the request fails without keeping
// the body, whether the service announced the length or not.
TEST_F(CheckoutConn, AnswersLongerThanTheCapAreRefused)
{
    // Answers are read up to a cap; past it the request fails without keeping the body, with or
    // without a declared length.
    storeToken();
    // 1 << 20 is 1 MiB, 1048576 bytes.
    EXPECT_EQ(conn->limiteResposta(), 1 << 20); // the default
    // 2 << 20 is 2 MiB of "x" inside a JSON message, twice the default cap.
    const QByteArray enorme = "{\"message\":\"" + QByteArray(2 << 20, 'x') + "\"}";
    const QByteArray pequeno = "{\"id\":\"abc\"}";
    struct Caso { const char* nome; QByteArray corpo; bool semTamanho; qint64 limite; bool aceito; };
    // The small body {"id":"abc"} is 12 bytes: a limit of 12 accepts it and a limit of 11 refuses
    // it, with or without Content-Length.
    const Caso casos[] = {
        {"2 MiB com Content-Length", enorme, false, 1 << 20, false},
        {"2 MiB sem Content-Length", enorme, true, 1 << 20, false},
        {"no limite", pequeno, true, pequeno.size(), true},
        {"um byte além", pequeno, true, pequeno.size() - 1, false},
        {"um byte além, com Content-Length", pequeno, false, pequeno.size() - 1, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Fault f;
        f.status = 200;
        f.body = Fault::Body::Json;
        f.json = c.corpo;
        // Lets a case omit Content-Length, so the cap must be enforced while reading and not only
        // from the declared length.
        f.noContentLength = c.semTamanho;
        server.setFault(QStringLiteral("query"), f);
        // Set per case; each case writes its own limit before its request.
        conn->setLimiteResposta(c.limite);
        const CheckoutResult res = conn->RequestJson({.idApi = "1", .operacao = "G", .servico = "api/public/v1/products",
                                                      .recurso = "ConsultarPagamentoIDLink", .chave = "6",
                                                      .parametro = "abc", .metodoLog = "G"});
        const QString& r = res.texto;
        const QString& ret = res.resposta;
        if (c.aceito) {
            EXPECT_EQ(r, QStringLiteral("OK"));
            EXPECT_EQ(ret, QString::fromUtf8(c.corpo));
            EXPECT_EQ(res.status, 200);
            continue;
        }
        // The failure quotes the server's address and the limit in bytes, e.g. "limite de 11
        // bytes".
        const QString falha = QStringLiteral("Erro ao executar (resposta de 127.0.0.1:%1 maior que o limite de %2 bytes)")
                                  .arg(server.serverPorts().value(0))
                                  .arg(c.limite);
        EXPECT_EQ(r, TValdorinCheckoutConn::JsonErro(falha));
        // Nothing of an oversized answer is kept.
        EXPECT_TRUE(ret.isEmpty()) << ret.size();
        EXPECT_EQ(res.status, 0);
        // The request was sent but its answer was unusable, so delivery is uncertain.
        EXPECT_EQ(conn->ultimaEntrega(), TValdorinCheckoutConn::Entrega::Incerta);
        EXPECT_TRUE(lastLog().startsWith(QStringLiteral("CONSULTA|6|ERRO DESCONHECIDO|1|"))) << lastLog().left(80).toStdString();
        EXPECT_EQ(lastMensagem(), falha);
    }
}

// Whether the service may have acted on the last request: it decides, for a
// payment link, between releasing the order and keeping it claimed.
TEST_F(CheckoutConn, DeliveryOfTheLastRequest)
{
    // Delivery of the last request decides, for a payment link, between releasing the order and
    // keeping it claimed.
    storeToken();
    conn->setTimeoutMs(600);
    using E = TValdorinCheckoutConn::Entrega;
    Fault lento;
    lento.passThrough = true;
    lento.delayMs = 3000;
    Fault fecha;
    fecha.closeConnection = true;
    Fault erro500;
    erro500.status = 500;
    erro500.body = Fault::Body::Json;
    struct Caso { const char* nome; std::optional<Fault> fault; QString url; E entrega; };
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost, 0));
    // The address of a port that was freed again, so connecting to it is refused.
    const QString recusa = QStringLiteral("http://127.0.0.1:%1").arg(fechado.serverPort());
    fechado.close();
    // Any HTTP answer, a 500 too, is Respondida. A time-out or a connection closed after sending
    // is Incerta. A refused connection, an unsafe address or a missing address is NaoEnviada.
    const Caso casos[] = {
        {"respondida", std::nullopt, QString(), E::Respondida},
        {"erro 500", erro500, QString(), E::Respondida},
        {"tempo esgotado", lento, QString(), E::Incerta},
        {"conexão fechada sem resposta", fecha, QString(), E::Incerta},
        {"conexão recusada", std::nullopt, recusa, E::NaoEnviada},
        {"endereço inseguro", std::nullopt, QStringLiteral("http://pagamentos.example.invalid"), E::NaoEnviada},
        {"sem endereço", std::nullopt, QStringLiteral(""), E::NaoEnviada},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        server.clearFaults();
        if (c.fault)
            server.setFault(QStringLiteral("create"), *c.fault);
        // A null url keeps the fake server. An empty one, as in "sem endereço", becomes a null
        // text, so setUrl writes NULL. Any other text is written as the address.
        setUrl(c.url.isNull() ? server.baseUrl() : c.url.isEmpty() ? QString() : c.url);
        const CheckoutResult r = conn->RequestJson(
            {.idApi = "1", .operacao = "I", .servico = "api/public/v1/products", .recurso = "CriarLinkPagamento",
             .chave = "4", .corpo = corpoJson({{QStringLiteral("name"), QStringLiteral("x")}}), .metodoLog = "I",
             .dataVigente = false});
        // The instance's last delivery and the result's field must agree.
        EXPECT_EQ(conn->ultimaEntrega(), c.entrega);
        EXPECT_EQ(r.entrega, c.entrega);
    }
}

// Secrets in answers (a logged token request, an echoing service) never reach the log.
TEST_F(CheckoutConn, SecretsNeverReachTheLog)
{
    // A token request that is logged, as no caller does.
    const CheckoutRequest token{.idApi = "1", .operacao = "I", .servico = "api/public/v2/token", .recurso = "Token",
                                .chave = "1", .metodoLog = "I", .autenticacao = TAutenticacao::BASIC,
                                .dataVigente = false};
    // A logged token request: the caller receives the token, but the log row must not contain it.
    const CheckoutResult res = conn->RequestJson(token);
    EXPECT_EQ(res.texto, QStringLiteral("OK"));
    ASSERT_TRUE(res.resposta.contains(server.lastToken())); // the caller gets it
    // The access_token value is replaced by "***" in the logged answer.
    EXPECT_TRUE(lastLog().contains(QStringLiteral("\"access_token\":\"***\""))); // not printed: it may hold the token
    Fault eco;
    eco.status = 400;
    eco.body = Fault::Body::Json;
    // An error answer that echoes the password back, plus a "senha" member.
    eco.json = "{\"detail\":\"bad password demo-secret for velno-demo\",\"senha\":\"x\"}";
    server.setFault(QStringLiteral("token"), eco);
    const QString r = conn->RequestJson(token).texto;
    // The caller's error text must not contain the password either, not only the log.
    EXPECT_FALSE(r.contains(kSenha)); // not printed: it would show the password
    // The password is replaced by "***" inside the text while the surrounding words and the user
    // name stay.
    EXPECT_TRUE(r.contains(QStringLiteral("bad password *** for velno-demo")));
    expectNoSecrets();
}

} // namespace
