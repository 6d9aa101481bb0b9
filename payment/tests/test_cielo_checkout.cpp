/*
 * Tests TCieloCheckout against a local HTTP server that journals every request and can inject
 * faults, and against a test database read back with admin SQL. The two pure helpers are tested
 * first: the payment status table and the JSON field search. The Cielo fixture then drives the
 * four operations (create a link, query its payment, void, delete the link) and checks the order
 * row, its card history, the integration log, the order's claim columns and the journal. Its
 * helpers join several columns with "|" so that one comparison checks a whole row. Query, void and
 * delete read the link id and order number that earlier creation and query steps wrote, so each
 * test runs them in that order. TearDown also checks that no written row holds a credential.
 */
#include "payment/CieloCheckout.h"

#include "CheckoutFixture.h"
#include "tools/FakeCheckoutServer.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "testsupport/TestDatabase.h"
#include "payment/ValdorinCheckoutConn.h"
#include "payment/CheckoutWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <latch>
#include <optional>

using namespace payment;
using fakecheckout::FakeCheckoutServer;
using fakecheckout::Fault;

namespace {

// Builds the JSON error object that the operations return, so expected failures can be compared as
// whole strings rather than by their message alone.
QString erro(const QString& m) { return TValdorinCheckoutConn::JsonErro(m); }

// Each status text, in either language and in any ASCII letter case, maps to one code, and each
// code maps back to its Portuguese name; unknown text gives 0 and an empty name.
TEST(CieloTables, StatusTextsAndCodes)
{
    struct Caso { QString texto; int codigo; QString nome; };
    // Several spellings share a code: "PAID" and "Paid" both give 2, and CANCELADO, CANCELED,
    // ANULADO and "voided" all give 5. " PAID" gives 0, so the text is not trimmed before lookup,
    // and an empty text gives 0 too.
    const Caso casos[] = {
        {QStringLiteral("PENDENTE"), 1, QStringLiteral("Pendente")},   {QStringLiteral("pending"), 1, QStringLiteral("Pendente")},
        {QStringLiteral("PAGO"), 2, QStringLiteral("Pago")},           {QStringLiteral("Paid"), 2, QStringLiteral("Pago")},
        {QStringLiteral("NEGADO"), 3, QStringLiteral("Negado")},       {QStringLiteral("DENIED"), 3, QStringLiteral("Negado")},
        {QStringLiteral("EXPIRADO"), 4, QStringLiteral("Expirado")},   {QStringLiteral("EXPIRED"), 4, QStringLiteral("Expirado")},
        {QStringLiteral("CANCELADO"), 5, QStringLiteral("Cancelado")}, {QStringLiteral("CANCELED"), 5, QStringLiteral("Cancelado")},
        {QStringLiteral("ANULADO"), 5, QStringLiteral("Cancelado")},   {QStringLiteral("voided"), 5, QStringLiteral("Cancelado")},
        {QStringLiteral("NÃO FINALIZADO"), 6, QStringLiteral("Não Finalizado")},
        {QStringLiteral("not finished"), 6, QStringLiteral("Não Finalizado")},
        {QStringLiteral("AUTORIZADO"), 7, QStringLiteral("Autorizado")}, {QStringLiteral("AUTHORIZED"), 7, QStringLiteral("Autorizado")},
        {QStringLiteral("CHARGEBACK"), 8, QStringLiteral("Chargeback")},
        // Only ASCII letters are upper-cased: "ã" stays small and does not match.
        {QStringLiteral("não finalizado"), 0, QString()},
        {QStringLiteral(" PAID"), 0, QString()},  {QString(), 0, QString()}, {QStringLiteral("REFUNDED"), 0, QString()},
    };
    // Both directions are checked for every row; the rows with code 0 also show that code 0 has no
    // description.
    for (const Caso& c : casos) {
        EXPECT_EQ(TCieloCheckout::CodigoStatusPagamento(c.texto), c.codigo) << c.texto.toStdString();
        EXPECT_EQ(TCieloCheckout::DescricaoStatusPagamento(c.codigo), c.nome) << c.codigo;
    }
    // 9 is one past the last code (8), so the name lookup ends there.
    EXPECT_EQ(TCieloCheckout::DescricaoStatusPagamento(9), QString()); // not "Chargeback"
}

// The search returns the first string or number found under a member of that name, walking nested
// objects in the order they are written; objects themselves are never the answer.
TEST(CieloTables, FieldsFoundDepthFirst)
{
    // The top-level "orderNumber" is an object, so the search passes it by (though "x" inside it
    // is still found) and reaches "ON-77" in the first order; "ON-2" later in the array is never
    // the answer. The price 6668 comes back as text.
    const QString resposta = QStringLiteral(
        R"({"productId":"p-1","orderNumber":{"x":"objeto"},"orders":[{"orderNumber":"ON-77","payment":)"
        R"({"status":"PAID","price":6668}},{"orderNumber":"ON-2"}],"descrição":"ação"})");
    struct Caso { const char* campo; QString valor; };
    // " ORDERNUMBER " also finds "ON-77": the name is compared after trimming and without regard
    // to letter case.
    const Caso casos[] = {{"orderNumber", QStringLiteral("ON-77")}, {" ORDERNUMBER ", QStringLiteral("ON-77")},
                          {"status", QStringLiteral("PAID")},       {"price", QStringLiteral("6668")},
                          {"productId", QStringLiteral("p-1")},     {"inexistente", QString()},
                          {"x", QStringLiteral("objeto")}};
    for (const Caso& c : casos)
        EXPECT_EQ(TCieloCheckout::getCamposJsonString(resposta, QString::fromLatin1(c.campo)), c.valor) << c.campo;
    // Non-ASCII characters become "?" before parsing.
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(resposta, QStringLiteral("descri??o")), QStringLiteral("a??o"));
    // Text that is not JSON yields an empty result rather than an error.
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(QStringLiteral("<html>"), QStringLiteral("status")), QString());
    // Members are visited as written, not sorted by name; an empty value does not stop the search.
    const QString ordem = QStringLiteral(
        R"({"z":{"status":"PRIMEIRO"},"a":{"status":"SEGUNDO"},"n":null,"e":"","lista":[1,{"n":"x"}],)"
        R"("n2":{"n":2.50,"e":"achado \"aspas\" \u00e9"}})");
    // "z" comes before "a" in the text, so its "status" wins even though "a" would sort first.
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(ordem, QStringLiteral("status")), QStringLiteral("PRIMEIRO"));
    // The null under the top-level "n" is passed over, and the number written 2.50 comes back with
    // its written digits, not as 2.5.
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(ordem, QStringLiteral("n")), QStringLiteral("2.50"));
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(ordem, QStringLiteral("e")),
              QStringLiteral("achado \"aspas\" \u00e9"));
    // The object lacks its closing brace, so nothing is found even though "a" appears in the text.
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(QStringLiteral("{\"a\":1"), QStringLiteral("a")), QString());
}

// Each test gets a fresh test database and server from CheckoutFixture, plus its own
// TCieloCheckout.
class Cielo : public paytest::CheckoutFixture {
protected:
    void SetUp() override
    {
        CheckoutFixture::SetUp();
        // 1.5 s per request unless a test sets another limit; the tests that inject delays lower
        // or raise it.
        cielo.setTimeoutMs(1500);
    }
    void TearDown() override
    {
        // The secrets check needs the database library, so it runs only when lib is set.
        if (lib)
            expectNoSecrets();
        CheckoutFixture::TearDown();
    }
    // Runs one admin query and returns its single value as text; a NULL result compares equal to
    // an empty QString.
    QString q(const QString& sql) { return tdb->adminScalar(sql); }
    // "id_link set|url_link|order_number_link|situacao|cartao_situacao|data_alteracao set"
    QString pedido(int id)
    {
        // A freshly created link reads e.g. "true|<url>|-|E|P|false": link id present, its URL, no
        // order number from the service yet, situation E, card situation P, never altered. The
        // coalesce to "-" keeps one slot per column when a value is NULL.
        return q(QStringLiteral("SELECT concat_ws('|', CAST(id_link IS NOT NULL AS text), coalesce(url_link, '-'),"
                                " coalesce(order_number_link, '-'), situacao, coalesce(cartao_situacao, '-'),"
                                " CAST(data_alteracao IS NOT NULL AS text)) FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(id));
    }
    // History rows by id: "operacao|valor|status|link|vigencia - data (hours or '-')".
    QString historico(int id)
    {
        // The last field is the validity in whole hours: a creation row valid for 15 days shows
        // 360. With no rows, string_agg yields NULL, so the result is empty.
        return q(QStringLiteral(
            "SELECT string_agg(concat_ws('|', operacao, coalesce(CAST(valor AS text), '-'), status,"
            "       coalesce(link_preautorizacao, '-'),"
            "       coalesce(CAST(EXTRACT(EPOCH FROM vigencia_autorizacao - data) / 3600 AS integer)::text, '-')),"
            "       ';' ORDER BY id_historico_transacao_cartao)"
            "  FROM velno_ven.historico_transacao_cartao WHERE sequencial_pedido = %1").arg(id));
    }
    // Log rows by id: "identificador|chave|situacao".
    QString logs()
    {
        // The token request writes no log row, so after one creation this reads
        // "INCLUSÃO|101|Integração Concluida" alone.
        return q(QStringLiteral("SELECT string_agg(concat_ws('|', identificador, chave, situacao), ';'"
                                " ORDER BY id_integracao_log) FROM velno_mat.integracao_log"));
    }
    // The order's claim on a new link: "situacao|usuario", "-" when free.
    QString reserva(int id)
    {
        // Concatenating with || gives NULL when either column is NULL, so an order with no claim
        // reads "-"; the tests see "E|<agent>" while a request is out and "I|<agent>" when its
        // outcome is unknown.
        return q(QStringLiteral("SELECT coalesce(link_reserva_situacao || '|' || link_reserva_usuario, '-')"
                                "  FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(id));
    }
    // The user name the operations record as the claim's owner.
    QString agente() const { return tdb->agents().value(0); }
    // When the order was claimed, as the refusals write it.
    QString reservadoEm(int id)
    {
        // Minute precision, matching the time printed in the refusal messages.
        return q(QStringLiteral("SELECT to_char(link_reserva, 'DD/MM/YYYY HH24:MI') FROM velno_ven.pedido"
                                " WHERE sequencial_pedido = %1").arg(id));
    }
    QString idLink(int id)
    {
        return q(QStringLiteral("SELECT id_link FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(id));
    }
    // Counts the journal entries for one endpoint; each match adds the bool as 0 or 1.
    int requests(const QString& endpoint)
    {
        int n = 0;
        for (const auto& e : server.journal())
            n += e.endpoint == endpoint;
        return n;
    }
    // Returns the link id read back from the order row, so a caller only gets an id that was
    // actually recorded.
    QString cria(int id = 101)
    {
        QString ret;
        const QString r = cielo.CriarLinkPagamento(QString::number(id), ret);
        EXPECT_EQ(r, QStringLiteral("OK")) << ret.toStdString();
        return idLink(id);
    }
    // Sets the payment the server reports for the link id stored on order id, so cria must run
    // first. The default 13:04:05 UTC is expected back as 10:04:05 in the server's local time.
    void paga(int id, const QString& status, qint64 preco, const QString& orderNumber = QStringLiteral("ON-1"),
              const QString& criado = QStringLiteral("2026-03-05T13:04:05.000Z"))
    {
        FakeCheckoutServer::Payment p;
        p.status = status;
        p.price = preco;
        p.orderNumber = orderNumber;
        p.createdDate = criado;
        server.setPayment(idLink(id), p);
    }
    // No password, token or basic credentials in any row the operations write.
    // Read back and searched here, so that neither a statement nor a failure
    // message carries the secret itself.
    void expectNoSecrets()
    {
        // Everything the operations write in the four tables (log, card history, order link
        // columns, resource messages), joined into one text.
        const QString escrito = q(QStringLiteral(
            "SELECT concat((SELECT string_agg(concat(l.identificador, l.chave, l.situacao, l.json_envio,"
            "                      l.json_retorno, l.mensagem_retorno), ' ') FROM velno_mat.integracao_log l), ' ',"
            "              (SELECT string_agg(concat(h.link_preautorizacao, h.motivo), ' ')"
            "                 FROM velno_ven.historico_transacao_cartao h), ' ',"
            "              (SELECT string_agg(concat(p.id_link, p.url_link, p.order_number_link), ' ')"
            "                 FROM velno_ven.pedido p), ' ',"
            "              (SELECT string_agg(r.ultima_mensagem, ' ') FROM velno_mat.integracao_recurso r))"));
        // Only the request and answer bodies; the header prefixes and the token member name are
        // searched here alone.
        const QString logs = q(QStringLiteral("SELECT string_agg(concat(json_envio, json_retorno), ' ')"
                                              "  FROM velno_mat.integracao_log"));
        // Each entry refers to the text it is searched in; escrito and logs outlive the array.
        const struct { const char* nome; QString texto; const QString& onde; } segredos[] = {
            {"password", QStringLiteral("demo-secret"), escrito},
            {"basic credentials", QString::fromLatin1(QByteArray("velno-demo:demo-secret").toBase64()), escrito},
            {"token", server.lastToken(), escrito},
            {"Basic header", QStringLiteral("Basic "), logs},
            {"Bearer header", QStringLiteral("Bearer "), logs},
            {"access_token member", QStringLiteral("access_token"), logs}};
        // An empty secret is skipped, since QString::contains is true for an empty needle;
        // lastToken is empty when no token was issued.
        for (const auto& s : segredos)
            EXPECT_FALSE(!s.texto.isEmpty() && s.onde.contains(s.texto, Qt::CaseInsensitive))
                << "a written row holds the " << s.nome;
    }

    // Operations under test; SetUp sets its time-out.
    TCieloCheckout cielo;
};

// A creation asks for a token first, then posts the product; its amounts are the items' total plus
// the pre-authorization share, sent as text in cents and thousandths.
TEST_F(Cielo, LinkCreatedForTheOrderWithItsAmountsInCents)
{
    QString ret;
    ASSERT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret), QStringLiteral("OK")) << ret.toStdString();
    const auto j = server.journal();
    // No token is stored yet, so the token request comes first and the create request second.
    ASSERT_EQ(j.size(), 2);
    EXPECT_EQ(j.at(0).endpoint, QStringLiteral("token"));
    EXPECT_EQ(j.at(1).endpoint, QStringLiteral("create"));
    EXPECT_EQ(j.at(1).path, QStringLiteral("/api/public/v1/products"));
    const QJsonObject corpo = QJsonDocument::fromJson(j.at(1).body).object();
    // Members in the service's documented order.
    EXPECT_TRUE(j.at(1).body.startsWith("{\"Type\":\"Asset\",\"name\":\"Pedido (101)\",\"description\":\"PICANHA"));
    EXPECT_TRUE(j.at(1).body.endsWith(",\"showDescription\":\"true\",\"price\":\"66688\",\"weight\":\"20250\","
                                      "\"shipping\":{\"type\":\"Free\"},\"SoftDescriptor\":\"Pedido101\"}"))
        << j.at(1).body.toStdString();
    // 606,25 of items + 10 % pre-authorization = 666,875 -> 666,88; 12,5 + 3 x 1,25 + 2 x 2 kg.
    EXPECT_EQ(corpo.value(QStringLiteral("price")).toString(), QStringLiteral("66688"));
    // 12,5 + 3,75 + 4 = 20,25 kg, sent as 20250.
    EXPECT_EQ(corpo.value(QStringLiteral("weight")).toString(), QStringLiteral("20250"));
    EXPECT_EQ(corpo.value(QStringLiteral("Type")).toString(), QStringLiteral("Asset"));
    EXPECT_EQ(corpo.value(QStringLiteral("name")).toString(), QStringLiteral("Pedido (101)"));
    EXPECT_EQ(corpo.value(QStringLiteral("SoftDescriptor")).toString(), QStringLiteral("Pedido101"));
    EXPECT_EQ(corpo.value(QStringLiteral("showDescription")).toString(), QStringLiteral("true"));
    EXPECT_EQ(corpo.value(QStringLiteral("shipping")).toObject(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("Free")}}));
    const QString desc = corpo.value(QStringLiteral("description")).toString();
    // Brazilian numbers in the widths of the masks; the pieces joined without ",".
    EXPECT_EQ(desc, QStringLiteral("PICANHA BOVINA RESFR -     12,500(KG) - R$ 498,75|"
                                   "FILE DE TILAPIA CONG -      3,750(KG) - R$ 90,00|"
                                   "REFRIGERANTE COLA 2L -      4,000(KG) - R$ 17,50|"));
    // The share applied to the price is stored on the order.
    EXPECT_EQ(q(QStringLiteral("SELECT perc_pre_autorizacao FROM velno_ven.pedido WHERE sequencial_pedido = 101")),
              QStringLiteral("10.0000"));

    const QString shortUrl = QJsonDocument::fromJson(ret.toUtf8()).object().value(QStringLiteral("shortUrl")).toString();
    // The order records the returned short URL but no order number yet; it stays in situation E
    // with card situation P, and data_alteracao stays NULL.
    EXPECT_EQ(pedido(101), QStringLiteral("true|%1|-|E|P|false").arg(shortUrl));
    EXPECT_TRUE(server.hasLink(idLink(101)));
    // Creation row: operation A, the charged 666.88, status 1 (Pendente in the status table), the
    // URL, valid 360 hours.
    EXPECT_EQ(historico(101), QStringLiteral("A|666.88|1|%1|360").arg(shortUrl));
    EXPECT_EQ(q(QStringLiteral("SELECT url_link FROM velno_ven.notificacao_link_pagamento WHERE sequencial_pedido = 101")),
              shortUrl);
    EXPECT_EQ(logs(), QStringLiteral("INCLUSÃO|101|Integração Concluida")); // the token request is not logged
    // Compared without printing: a failure message must not show the token.
    EXPECT_TRUE(q(QStringLiteral("SELECT token FROM velno_mat.integracao_api WHERE id_integracao_api = 1"))
                == server.lastToken()) << "the new token is not stored";
    // The stored validity must lie ahead of the database clock, or the next operation would fetch
    // another token.
    EXPECT_EQ(q(QStringLiteral("SELECT validade_token > velno.sysdate() FROM velno_mat.integracao_api"
                               " WHERE id_integracao_api = 1")),
              QStringLiteral("true"));
}

TEST_F(Cielo, ExpirationDateOfTheServiceIsStoredInLocalTime)
{
    // 15:00 UTC is expected back as 12:00: the value is converted to the database's local time
    // before it is stored.
    server.setLinkExpiration(QStringLiteral("2030-01-10T15:00:00Z"));
    cria(102);
    EXPECT_EQ(q(QStringLiteral("SELECT to_char(vigencia_autorizacao, 'YYYY-MM-DD HH24:MI:SS') FROM velno_ven.historico_transacao_cartao"
                               " WHERE sequencial_pedido = 102")),
              QStringLiteral("2030-01-10 12:00:00"));
    // No items: the order's total plus the charge type's 10 %.
    EXPECT_EQ(QJsonDocument::fromJson(server.journal().last().body).object().value(QStringLiteral("price")).toString(),
              QStringLiteral("135795"));
}

// A token is fetched only when the stored one has lapsed locally, and then once; a refusal by the
// service does not trigger a renewal.
TEST_F(Cielo, ValidTokenReusedExpiredTokenRenewedOnce)
{
    cria();
    EXPECT_EQ(requests(QStringLiteral("token")), 1);
    QString ret;
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_EQ(requests(QStringLiteral("token")), 1); // still valid: reused
    const QString primeiro = server.lastToken();

    // Backdates the validity by one second so the next call must renew.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET validade_token = velno.sysdate() - interval '1 second'"));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
    // The first of the two calls renews; the second reuses the renewed token.
    EXPECT_EQ(requests(QStringLiteral("token")), 2); // renewed once
    EXPECT_NE(server.lastToken(), primeiro);
    EXPECT_TRUE(q(QStringLiteral("SELECT token FROM velno_mat.integracao_api")) == server.lastToken())
        << "the renewed token is not stored";
    // The last request carries the renewed token as a Bearer header, so it was both stored and
    // used.
    EXPECT_TRUE(server.journal().last().authorization == "Bearer " + server.lastToken().toUtf8())
        << "the renewed token is not sent";

    // A token the service refuses while it is still valid locally: the request fails, nothing renews it.
    server.expireToken();
    // The service's own answer body ends up in the error message.
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret),
              erro(QStringLiteral("Erro ao executar {\"message\":\"Unauthorized\"}")));
    EXPECT_EQ(requests(QStringLiteral("token")), 2);

    // Token refused: the fixed text, no secret, the token request not logged.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET validade_token = NULL, senha = 'errada'"));
    const QString logAntes = logs();
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("Falha ao gerar novo token."));
    // The failed token request adds no log row.
    EXPECT_EQ(logs(), logAntes);
    // With the password right again but the "Token" resource row removed, renewal still fails with
    // the same text.
    tdb->adminExec(QStringLiteral("DELETE FROM velno_mat.integracao_recurso WHERE nome_recurso = 'Token';"
                                  "UPDATE velno_mat.integracao_api SET senha = 'demo-secret'"));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("Falha ao gerar novo token."));
}

// The wait that the window side installs on the operations serves every
// request of an operation, the token's included.
TEST_F(Cielo, EveryRequestWaitsThroughTheInstalledWait)
{
    // Counts each wait, then hands the reply to the default local wait so that the request still
    // completes.
    struct Contada final : EsperaResposta {
        int vezes = 0;
        void aguarda(QNetworkReply& reply) override
        {
            ++vezes;
            EsperaResposta::local().aguarda(reply);
        }
    } espera;
    cielo.setEspera(espera);
    cria();
    EXPECT_EQ(requests(QStringLiteral("token")), 1);
    EXPECT_EQ(requests(QStringLiteral("create")), 1);
    // One wait per journal entry: the token request passed through the installed wait as well as
    // the create.
    EXPECT_EQ(espera.vezes, server.journal().size());
}

// Each status of the payment query: what the order and its history get.
TEST_F(Cielo, PaymentQueryRecordsByStatus)
{
    struct Caso { QString status; QString pedido; QString historico; };
    const QString nada;
    // Waiting states and REFUNDED (code 0) change nothing. PAID and Authorized mark the order A|A
    // and add a P row; DENIED marks C|R; EXPIRED, VOIDED and CHARGEBACK mark C|C, each with its
    // code. 123.45 is the price 12345 in cents.
    const Caso casos[] = {
        {QStringLiteral("PENDING"), QStringLiteral("-|E|P|false"), nada},
        {QStringLiteral("NOT FINISHED"), QStringLiteral("-|E|P|false"), nada},
        {QStringLiteral("REFUNDED"), QStringLiteral("-|E|P|false"), nada},
        {QStringLiteral("PAID"), QStringLiteral("ON-1|A|A|true"), QStringLiteral("P|123.45|2|-|360")},
        {QStringLiteral("Authorized"), QStringLiteral("ON-1|A|A|true"), QStringLiteral("P|123.45|7|-|360")},
        {QStringLiteral("DENIED"), QStringLiteral("ON-1|C|R|true"), QStringLiteral("C|123.45|3|-|360")},
        {QStringLiteral("EXPIRED"), QStringLiteral("ON-1|C|C|true"), QStringLiteral("C|123.45|4|-|360")},
        {QStringLiteral("VOIDED"), QStringLiteral("ON-1|C|C|true"), QStringLiteral("C|123.45|5|-|360")},
        {QStringLiteral("CHARGEBACK"), QStringLiteral("ON-1|C|C|true"), QStringLiteral("C|123.45|8|-|360")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status.toStdString());
        // A fresh order each time: no link yet.
        tdb->adminExec(QStringLiteral("DELETE FROM velno_ven.historico_transacao_cartao;"
                                      "UPDATE velno_ven.pedido SET data_alteracao = NULL, order_number_link = NULL,"
                                      "       cartao_situacao = NULL WHERE sequencial_pedido = 101"));
        cria();
        paga(101, c.status, 12345);
        QString ret;
        EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
        // The query goes to the payments of the link id the order holds.
        EXPECT_EQ(server.journal().last().path, QStringLiteral("/api/public/v1/products/%1/payments").arg(idLink(101)));
        EXPECT_TRUE(pedido(101).endsWith(c.pedido)) << pedido(101).toStdString();
        const QString h = historico(101);
        const QString criacao = h.section(QLatin1Char(';'), 0, 0);
        EXPECT_TRUE(criacao.startsWith(QStringLiteral("A|"))) << h.toStdString();
        // Everything after the creation row; empty for the statuses that add nothing.
        EXPECT_EQ(h.section(QLatin1Char(';'), 1), c.historico) << h.toStdString();
        // The single non-creation row carries the payment time converted from 13:04:05 UTC.
        if (!c.historico.isEmpty()) // the payment's UTC time in the server's local time
            EXPECT_EQ(q(QStringLiteral("SELECT to_char(data_evento, 'YYYY-MM-DD HH24:MI:SS') FROM velno_ven.historico_transacao_cartao"
                                       " WHERE operacao <> 'A'")),
                      QStringLiteral("2026-03-05 10:04:05"));
    }
    // The replication mode is off again on every connection (a fresh one sees the default).
    EXPECT_EQ(q(QStringLiteral("SELECT pkg_rpl.replication_mode()")), QStringLiteral("false"));
    EXPECT_TRUE(logs().endsWith(QStringLiteral("CONSULTA|101|Integração Concluida")));
}

// 404 with an empty body: the link's payment expired only when the pre-authorization is no longer valid.
TEST_F(Cielo, QueryOfAnUnknownLinkDependsOnThePreAuthorization)
{
    cria();
    ASSERT_EQ(historico(101).left(2), QStringLiteral("A|"));
    // An order number already on the order is expected to survive the expiry recorded below.
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET order_number_link = 'ON-9' WHERE sequencial_pedido = 101"));
    Fault vazio;
    vazio.status = 404;
    server.setFault(QStringLiteral("payments"), vazio);
    QString ret;
    // The creation row is still valid for 360 hours, so the 404 is returned as an error and
    // nothing is recorded.
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), erro(QStringLiteral("Erro ao executar ")));
    EXPECT_EQ(pedido(101), QStringLiteral("true|https://pay.example.invalid/1|ON-9|E|P|false"));
    EXPECT_EQ(historico(101).count(QLatin1Char(';')), 0);

    // With the pre-authorization and the delivery date both a day in the past, the same 404 is
    // answered as a payment with status EXPIRED.
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.historico_transacao_cartao SET vigencia_autorizacao = velno.sysdate() - interval '1 day';"
                                  "UPDATE velno_ven.pedido SET data_entrega = velno.sysdate() - interval '1 day'"));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_TRUE(ret.contains(QStringLiteral("\"status\":\"EXPIRED\""))) << ret.toStdString();
    // The order is closed C|C and altered, and it keeps the order number ON-9.
    EXPECT_EQ(pedido(101), QStringLiteral("true|https://pay.example.invalid/1|ON-9|C|C|true")); // number kept
    // There was no payment answer, so the expiry row has value 0.00 and status 4.
    EXPECT_EQ(historico(101).section(QLatin1Char(';'), 1), QStringLiteral("C|0.00|4|-|360"));
    // Both 404s are logged as pending on the client side, whether they ended in error or in
    // expiry.
    EXPECT_EQ(logs(), QStringLiteral("INCLUSÃO|101|Integração Concluida;CONSULTA|101|Integração Pendente (Cliente);"
                                     "CONSULTA|101|Integração Pendente (Cliente)"));

    // An order without any creation row has no valid pre-authorization either.
    tdb->adminExec(QStringLiteral("DELETE FROM velno_ven.historico_transacao_cartao;"
                                  "UPDATE velno_ven.pedido SET data_entrega = velno.sysdate() + interval '5 days'"));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_EQ(historico(101), QStringLiteral("C|0.00|4|-|360"));
}

// The void: the sent value against the invoice value; only a cancelled answer counts.
TEST_F(Cielo, VoidWithAndWithoutAmount)
{
    struct Caso { const char* nome; QString titulos; QString query; QString resultado; QString historico; };
    // titulos are invoice values linked to the order. When they sum to the paid 666.88, or there
    // are none, the full void sends no amount. A smaller invoice (600.00) sends amount=60000 in
    // cents and records 600.00. A larger one is refused before any request.
    const Caso casos[] = {
        {"sem nota: valor enviado", QString(), QString(), QStringLiteral("OK"), QStringLiteral("C|666.88|5|-|-")},
        {"nota igual", QStringLiteral("600.00,66.88"), QString(), QStringLiteral("OK"), QStringLiteral("C|666.88|5|-|-")},
        {"nota menor", QStringLiteral("600.00"), QStringLiteral("amount=60000"), QStringLiteral("OK"),
         QStringLiteral("C|600.00|5|-|-")},
        {"nota maior", QStringLiteral("700.00"), QString(),
         QStringLiteral("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de Crédito, "
                        "Verifique."),
         QString()},
    };
    // n gives each case its own order number (ON-11, ON-12...). titulo keeps invoice ids unique,
    // since the loop deletes only the link rows and the titulo_receber rows stay.
    int n = 0, titulo = 0;
    for (const Caso& c : casos) {
        ++n;
        SCOPED_TRACE(c.nome);
        // Resets the links, history and card situation so each case starts from a fresh creation.
        tdb->adminExec(QStringLiteral("DELETE FROM velno_fin.relacionamento_titulo_receber;"
                                      "DELETE FROM velno_ven.historico_transacao_cartao;"
                                      "UPDATE velno_ven.pedido SET cartao_situacao = NULL WHERE sequencial_pedido = 101"));
        for (const QString& v : c.titulos.split(QLatin1Char(','), Qt::SkipEmptyParts))
            tdb->adminExec(QStringLiteral(
                "INSERT INTO velno_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_cliente, valor)"
                " VALUES (%1, 1, 1001, %2);"
                "INSERT INTO velno_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_pedido)"
                " VALUES (%1, 101)").arg(++titulo).arg(v));
        cria();
        const QString on = QStringLiteral("ON-%1").arg(n + 10);
        paga(101, QStringLiteral("PAID"), 66688, on);
        QString ret;
        // The query records the order number that the void's address needs.
        ASSERT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
        const int antes = server.journal().size();
        EXPECT_EQ(cielo.CancelarTransacao(QStringLiteral("101"), ret), c.resultado);
        const QString h = historico(101);
        if (c.historico.isEmpty()) {
            EXPECT_EQ(server.journal().size(), antes); // refused before any request
            // Only the creation and payment rows remain: one separator.
            EXPECT_EQ(h.count(QLatin1Char(';')), 1);
            continue;
        }
        const auto v = server.journal().last();
        EXPECT_EQ(v.endpoint, QStringLiteral("void"));
        EXPECT_EQ(v.method, QStringLiteral("PUT"));
        EXPECT_EQ(v.path, QStringLiteral("/api/public/v2/orders/%1/void").arg(on));
        EXPECT_EQ(v.query, c.query);
        // The third row is the void: operation C, the voided value, status 5, no link, no
        // validity.
        EXPECT_EQ(h.section(QLatin1Char(';'), 2), c.historico) << h.toStdString();
        // The situation stays A while the card situation becomes C.
        EXPECT_TRUE(pedido(101).endsWith(QStringLiteral("|A|C|true"))) << pedido(101).toStdString();
        EXPECT_TRUE(logs().endsWith(QStringLiteral("ALTERAÇÃO|101|Integração Concluida")));
        // Already cancelled: refused.
        EXPECT_EQ(cielo.CancelarTransacao(QStringLiteral("101"), ret),
                  QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique."));
    }
}

TEST_F(Cielo, VoidAnswerThatIsNotACancellationIsAFailure)
{
    // After creation only the link id is known; the order number comes with the first payment
    // query.
    cria();
    QString ret;
    // No order number of the service yet: the void would go to another address.
    EXPECT_EQ(cielo.CancelarTransacao(QStringLiteral("101"), ret),
              QStringLiteral("Número do pedido Checkout Cielo não localizado, Verifique."));
    EXPECT_EQ(requests(QStringLiteral("void")), 0);
    paga(101, QStringLiteral("PAID"), 66688);
    ASSERT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
    // Pending, paid, authorized, 0 and an unknown 9 are all refusals of the void: the order stays
    // A|A and no void row is added.
    for (int status : {2, 7, 1, 0, 9}) {
        server.setVoidStatus(status);
        EXPECT_EQ(cielo.CancelarTransacao(QStringLiteral("101"), ret),
                  TCieloCheckout::mensagemCancelamentoNaoConfirmado(status));
        EXPECT_TRUE(pedido(101).endsWith(QStringLiteral("|A|A|true")));
        EXPECT_EQ(historico(101).count(QLatin1Char(';')), 1);
    }
    EXPECT_EQ(TCieloCheckout::mensagemCancelamentoNaoConfirmado(2),
              QStringLiteral("A Cielo não confirmou o cancelamento da transação (situação 2 - Pago), Verifique."));
    server.setVoidStatus(8);
    // The service's 8 is accepted as a completed void and recorded with that status.
    EXPECT_EQ(cielo.CancelarTransacao(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_EQ(historico(101).section(QLatin1Char(';'), 2), QStringLiteral("C|666.88|8|-|-"));
}

// Deletion sends DELETE for the link, clears the link columns, marks the card situation C and adds
// a cancellation row without value; without its resource row it sends nothing.
TEST_F(Cielo, DeleteLinkAndDeleteWithoutResource)
{
    const QString id = cria();
    QString ret;
    EXPECT_EQ(cielo.ExcluirLinkPagamento(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_EQ(server.journal().last().method, QStringLiteral("DELETE"));
    EXPECT_EQ(server.journal().last().path, QStringLiteral("/api/public/v1/products/") + id);
    EXPECT_FALSE(server.hasLink(id));
    // The link id, URL and order number are cleared; the situation stays E.
    EXPECT_EQ(pedido(101), QStringLiteral("false|-|-|E|C|false"));
    EXPECT_EQ(historico(101).section(QLatin1Char(';'), 1), QStringLiteral("C|-|5|-|-"));
    EXPECT_TRUE(logs().endsWith(QStringLiteral("EXCLUSÃO|101|Integração Concluida")));
    // The cleared link id makes a second deletion fail before any request.
    EXPECT_EQ(cielo.ExcluirLinkPagamento(QStringLiteral("101"), ret),
              QStringLiteral("ID Link Checkout Cielo não localizado, Verifique."));

    // Without the resource row nothing is sent and nothing is recorded.
    const QString outro = cria();
    // Renaming the row hides the resource; the lookup is case-insensitive, so a different letter
    // case alone would not hide it.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_recurso SET nome_recurso = 'Desativado' || nome_recurso"
                                  " WHERE upper(nome_recurso) = 'EXCLUIRLINKPAGAMENTO'"));
    const int pedidos = server.journal().size();
    const QString r = cielo.ExcluirLinkPagamento(QStringLiteral("101"), ret);
    EXPECT_TRUE(r.startsWith(QStringLiteral("Recurso ExcluirLinkPagamento não configurado"))) << r.toStdString();
    EXPECT_EQ(server.journal().size(), pedidos);
    EXPECT_TRUE(server.hasLink(outro));
    EXPECT_EQ(pedido(101), QStringLiteral("true|https://pay.example.invalid/2|-|E|P|false"));
}

// The service deleted the link but its answer never came: the order still
// names the link, and the retry meets a 404. The link is gone, so the retry
// records the deletion like a confirmed one.
TEST_F(Cielo, DeleteAnsweredNotFoundCountsTheLinkAsGone)
{
    const QString id = cria();
    fakecheckout::Fault semResposta;
    // The server deletes the link but closes the connection instead of answering, once.
    semResposta.closeConnection = true;
    semResposta.times = 1;
    server.setFault(QStringLiteral("delete"), semResposta);
    QString ret;
    EXPECT_NE(cielo.ExcluirLinkPagamento(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_FALSE(server.hasLink(id));
    // Without an answer, the order still names the link.
    EXPECT_TRUE(pedido(101).startsWith(QStringLiteral("true|"))) << pedido(101).toStdString();

    EXPECT_EQ(cielo.ExcluirLinkPagamento(QStringLiteral("101"), ret), QStringLiteral("OK"));
    // The retry meets a 404, which counts as the link already being gone.
    EXPECT_EQ(server.journal().last().status, 404);
    EXPECT_EQ(pedido(101), QStringLiteral("false|-|-|E|C|false"));
    EXPECT_EQ(historico(101).section(QLatin1Char(';'), 1), QStringLiteral("C|-|5|-|-"));
}

TEST_F(Cielo, ChecksOfTheOrderAndMissingResources)
{
    struct Caso { const char* id; QString mensagem; };
    // 103 has a charge type without checkout configuration; 104, a non-number and an unknown
    // number are all not found. Each of the four operations gives the same message.
    const Caso casos[] = {
        {"103", QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique.")},
        {"104", QStringLiteral("Pedido não foi encontrado, Verifique.")},
        {"abc", QStringLiteral("Pedido não foi encontrado, Verifique.")},
        {"9999", QStringLiteral("Pedido não foi encontrado, Verifique.")},
    };
    for (const Caso& c : casos) {
        QString ret;
        const QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(cielo.CriarLinkPagamento(id, ret), c.mensagem) << c.id;
        EXPECT_EQ(cielo.ConsultarPagamentoIDLink(id, ret), c.mensagem) << c.id;
        EXPECT_EQ(cielo.CancelarTransacao(id, ret), c.mensagem) << c.id;
        EXPECT_EQ(cielo.ExcluirLinkPagamento(id, ret), c.mensagem) << c.id;
    }
    QString ret;
    // Order 101 exists but has no link yet, so the query stops there.
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret),
              QStringLiteral("ID Link Checkout Cielo não localizado, Verifique."));
    // None of these checks sent a request.
    EXPECT_TRUE(server.journal().isEmpty());

    // A resource name in other letter case is the same resource.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_recurso SET nome_recurso = upper(nome_recurso)"));
    cria();
    EXPECT_EQ(logs(), QStringLiteral("INCLUSÃO|101|Integração Concluida"));

    // Creation and query without their resource rows: nothing is sent.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_recurso SET nome_recurso = 'Desativado' || nome_recurso"
                                  " WHERE nome_recurso IN ('CRIARLINKPAGAMENTO', 'CONSULTARPAGAMENTOIDLINK')"));
    const int antes = server.journal().size();
    // A missing resource yields the empty-answer message, and nothing is sent.
    EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("102"), ret), QStringLiteral("Retorno da API vazio. Por favor verifique."));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret),
              QStringLiteral("Retorno da API vazio. Por favor verifique."));
    EXPECT_EQ(server.journal().size(), antes);
    // Order 102 is untouched: no link and no card situation.
    EXPECT_EQ(pedido(102), QStringLiteral("false|-|-|E|-|false"));
}

// Failures of the service: the error object, the log row, the order untouched.
TEST_F(Cielo, ServiceFailuresLeaveTheOrderUntouched)
{
    // Creating for 102 stores a token first, so the faulted request below is the create itself.
    cria(102); // a valid token for what follows
    Fault html;
    html.status = 500;
    html.body = Fault::Body::Html;
    Fault lento;
    lento.passThrough = true;
    lento.delayMs = 3000;
    // The injected delay (3 s) exceeds this 0.5 s limit.
    cielo.setTimeoutMs(500);
    struct Caso { const char* nome; Fault fault; QString inicio; QString situacao; };
    const Caso casos[] = {
        {"500 HTML", html, QStringLiteral("Erro ao executar <html><head><title>500 Internal Server Error"),
         QStringLiteral("Integração Pendente (Servidor)")},
        {"tempo esgotado", lento, QStringLiteral("Erro ao executar "), QStringLiteral("ERRO DESCONHECIDO")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        server.setFault(QStringLiteral("create"), c.fault);
        QString ret;
        const QString r = cielo.CriarLinkPagamento(QStringLiteral("101"), ret);
        const QString msg = QJsonDocument::fromJson(r.toUtf8()).object().value(QStringLiteral("message")).toString();
        // The time-out gives the fixed text alone (its cause goes to the log row).
        EXPECT_TRUE(c.fault.passThrough ? msg == c.inicio : msg.startsWith(c.inicio)) << r.toStdString();
        // Both failures come back in the same error object, whose leading members are checked
        // here.
        EXPECT_TRUE(r.startsWith(QStringLiteral("{\"errorCode\":\"404\",\"status\":\"Erro\"")));
        EXPECT_EQ(pedido(101), QStringLiteral("false|-|-|E|-|false"));
        EXPECT_EQ(historico(101), QString());
        // A 500 is logged as pending on the server side, the time-out as an unknown error.
        EXPECT_TRUE(logs().endsWith(QStringLiteral("INCLUSÃO|101|") + c.situacao)) << logs().toStdString();
    }
    server.clearFaults();

    // Connection refused, with a token still valid: logged "ERRO DESCONHECIDO".
    QTcpServer fechado;
    // Listens on a free port and closes it at once, so connections to that port are refused.
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    // Points the operations at the closed port; the stored token is still valid, so only the query
    // request is attempted.
    setUrl(QStringLiteral("http://127.0.0.1:%1").arg(porta));
    QString ret;
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("102"), ret),
              erro(QStringLiteral("Erro ao executar ")));
    EXPECT_TRUE(logs().endsWith(QStringLiteral("CONSULTA|102|ERRO DESCONHECIDO")));
    EXPECT_TRUE(pedido(102).endsWith(QStringLiteral("|-|E|P|false")));
}

// A link the order could not record is deleted at the service, or reported with its id.
TEST_F(Cielo, LinkNotRecordedIsDeletedOrReported)
{
    // Any history value of 1 or more violates this constraint, so recording the new link fails
    // after the service has created it.
    tdb->adminExec(QStringLiteral("ALTER TABLE velno_ven.historico_transacao_cartao"
                                  " ADD CONSTRAINT teste_falha CHECK (valor < 1)"));
    QString ret;
    const QString r = cielo.CriarLinkPagamento(QStringLiteral("101"), ret);
    // The created link's id still reaches ret, which lets the test check that this link was
    // removed.
    const QString id = QJsonDocument::fromJson(ret.toUtf8()).object().value(QStringLiteral("id")).toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(r.endsWith(QStringLiteral("O link de pagamento %1 criado na Cielo não foi gravado no pedido e foi "
                                          "excluído.").arg(id))) << r.toStdString();
    // The database's message, naming the constraint, is part of the result.
    EXPECT_TRUE(r.contains(QStringLiteral("teste_falha"))) << r.toStdString();
    EXPECT_FALSE(server.hasLink(id));
    EXPECT_EQ(pedido(101), QStringLiteral("false|-|-|E|-|false")); // the order's update rolled back too
    EXPECT_EQ(reserva(101), QStringLiteral("-")); // deleted again: the order is free
    // The cleanup deletion is logged as a normal EXCLUSÃO.
    EXPECT_EQ(logs(), QStringLiteral("INCLUSÃO|101|Integração Concluida;EXCLUSÃO|101|Integração Concluida"));

    // An answer without "shortUrl" for a link the service cannot delete: reported with its id.
    tdb->adminExec(QStringLiteral("ALTER TABLE velno_ven.historico_transacao_cartao DROP CONSTRAINT teste_falha"));
    Fault semUrl;
    semUrl.status = 201;
    semUrl.body = Fault::Body::Json;
    // Accepted with status 201 but without "shortUrl"; the id is unknown to the server, so the
    // cleanup deletion fails as well.
    semUrl.json = "{\"id\":\"fantasma-1\",\"price\":66688}";
    server.setFault(QStringLiteral("create"), semUrl);
    EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret),
              QStringLiteral("Campo \"shortUrl\" não encontrado no retorno da API. O link de pagamento fantasma-1 "
                             "criado na Cielo não foi gravado no pedido e NÃO pôde ser excluído (%1); exclua-o na Cielo.")
                  .arg(erro(QStringLiteral("Erro ao executar "))));
    EXPECT_EQ(pedido(101), QStringLiteral("false|-|-|E|-|false"));
    // The live link the order does not know of keeps the order claimed.
    EXPECT_EQ(reserva(101), QStringLiteral("I|") + agente());
}

TEST_F(Cielo, RefusedWhileTheSharedConnectionHasATransaction)
{
    // Opens the library's shared connection so that a transaction can be started on it.
    lib->DBXConnection().open();
    {
        db::Transaction t(lib->DBXConnection());
        QString ret;
        // Refused before any row is touched or any request is sent.
        EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret),
                  QStringLiteral("Há uma transação aberta na conexão principal; conclua-a antes de operar o link de "
                                 "pagamento."));
    }
    EXPECT_TRUE(server.journal().isEmpty());

    // The order held by another session: the write gives up after the lock
    // time-out with the server's message, before anything is sent.
    db::Connection outra;
    outra.setParams(tdb->params());
    outra.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
    outra.open();
    {
        db::Transaction t(outra);
        outra.exec(QStringLiteral("UPDATE velno_ven.pedido SET observacao = 'em edição' WHERE sequencial_pedido = 101"));
        QString ret;
        // The claim waits for the lock until the lock time-out, then reports the server's message.
        EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret),
                  QStringLiteral("O pedido está em uso por outro usuário ou janela; conclua a alteração pendente e tente "
                                 "novamente. (canceling statement due to lock timeout)"));
    }
    EXPECT_TRUE(server.journal().isEmpty());
    // With both transactions ended, creation succeeds.
    cria();
}

// ---------------------------------------------------------------- one payable link per order

// A live link (waiting, paid or refused) refuses a second; a cancelled one does not.
TEST_F(Cielo, AnOrderWithALiveLinkGetsNoSecond)
{
    // A card situation of P, A or R refuses a second link and names the existing URL; C lets a new
    // one through.
    cria();
    const QString url = q(QStringLiteral("SELECT url_link FROM velno_ven.pedido WHERE sequencial_pedido = 101"));
    struct Caso { const char* cartao; QString resultado; };
    const Caso casos[] = {
        {"P", QStringLiteral("Pedido já possui link de pagamento Checkout Cielo aguardando pagamento (%1), Verifique.").arg(url)},
        {"A", QStringLiteral("Pedido já possui link de pagamento Checkout Cielo pago (%1), Verifique.").arg(url)},
        {"R", QStringLiteral("Pedido já possui link de pagamento Checkout Cielo com pagamento negado (%1), Verifique.").arg(url)},
        {"C", QStringLiteral("OK")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cartao);
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET cartao_situacao = '%1' WHERE sequencial_pedido = 101")
                           .arg(QLatin1String(c.cartao)));
        QString ret;
        EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret), c.resultado);
        // A refusal leaves no claim behind.
        EXPECT_EQ(reserva(101), QStringLiteral("-"));
    }
    // The first link plus the one made after C.
    EXPECT_EQ(requests(QStringLiteral("create")), 2); // the first link and the one after the cancellation
    EXPECT_EQ(server.linkIds().size(), 2);
}

// A second click (or window) while the first request is out: refused at once.
TEST_F(Cielo, SecondClickWhileTheFirstRequestIsOutIsRefused)
{
    // Delays only the first create, so the second attempt below finds it still out.
    Fault lento;
    lento.passThrough = true;
    lento.delayMs = 800; // the first request waits at the service
    lento.times = 1;
    server.setFault(QStringLiteral("create"), lento);
    cielo.setTimeoutMs(30000);
    QString segundo = QStringLiteral("não executado");
    QString desde;
    // Every 5 ms while the first call waits on its reply, the timer checks whether the request has
    // reached the server; then it makes one second attempt with its own TCieloCheckout.
    QTimer clique;
    clique.setInterval(5);
    QObject::connect(&clique, &QTimer::timeout, [&] {
        if (server.pendingAnswers() == 0)
            return;
        clique.stop();
        // While the request is out the order is claimed with E by this agent.
        EXPECT_EQ(reserva(101), QStringLiteral("E|") + agente());
        desde = reservadoEm(101);
        TCieloCheckout outra;
        QString ret;
        segundo = outra.CriarLinkPagamento(QStringLiteral("101"), ret);
    });
    clique.start();
    QString ret;
    EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret), QStringLiteral("OK")) << ret.toStdString();
    clique.stop();
    // The refusal names the claim's owner and its time.
    EXPECT_EQ(segundo, QStringLiteral("O link de pagamento Checkout Cielo deste pedido já está sendo gerado por %1 "
                                      "desde %2, Verifique.").arg(agente(), desde));
    EXPECT_EQ(requests(QStringLiteral("create")), 1);
    EXPECT_EQ(server.linkIds(), QStringList{idLink(101)});
    // The claim is cleared when the link is recorded.
    EXPECT_EQ(reserva(101), QStringLiteral("-")); // cleared with the recording
}

// No answer after the request went out: the service may have made the link,
// so the order stays claimed and a retry is refused until someone checked.
TEST_F(Cielo, RetryAfterALostReplyIsRefusedUntilTheOrderIsChecked)
{
    cielo.setTimeoutMs(500);
    Fault fecha;
    fecha.closeConnection = true;
    Fault lento;
    lento.passThrough = true;
    lento.delayMs = 3000;
    Fault grande;
    grande.status = 201;
    grande.body = Fault::Body::Json;
    // 2 << 20 is 2097152 bytes, twice the 1048576-byte limit named in the message.
    grande.json = "{\"id\":\"" + QByteArray(2 << 20, 'x') + "\"}";
    struct Caso { const char* nome; Fault fault; QString resultado; };
    const Caso casos[] = {
        {"conexão fechada", fecha, erro(QStringLiteral("Erro ao executar "))},
        {"tempo esgotado", lento, erro(QStringLiteral("Erro ao executar "))},
        {"resposta grande demais", grande,
         erro(QStringLiteral("Erro ao executar (resposta de 127.0.0.1:%1 maior que o limite de 1048576 bytes)")
                  .arg(server.serverPorts().value(0)))},
    };
    int criados = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        server.clearJournal();
        server.setFault(QStringLiteral("create"), c.fault);
        QString ret;
        EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret), c.resultado);
        // In each case the service did create the link, so the count grows by one.
        EXPECT_EQ(server.linkIds().size(), ++criados); // the service made it; the answer got lost
        server.clearFaults();
        // The outcome is unknown, so the claim stays with I.
        EXPECT_EQ(reserva(101), QStringLiteral("I|") + agente());
        // The retry is refused with the owner and the time, and sends nothing.
        EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret),
                  QStringLiteral("A geração do link de pagamento Checkout Cielo deste pedido por %1 em %2 ficou sem "
                                 "resposta da Cielo e o link pode ter sido criado. Confira na Cielo e peça a liberação "
                                 "do pedido antes de gerar outro link, Verifique.")
                      .arg(agente(), reservadoEm(101)));
        EXPECT_EQ(requests(QStringLiteral("create")), 1);
        EXPECT_EQ(pedido(101), QStringLiteral("false|-|-|E|-|false"));
        // Cleared by hand once the service was checked.
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET link_reserva = NULL, link_reserva_usuario = NULL,"
                                      "       link_reserva_situacao = NULL WHERE sequencial_pedido = 101"));
    }
    cria();
    EXPECT_EQ(reserva(101), QStringLiteral("-"));
}

// When the service surely made nothing, the claim is released.
TEST_F(Cielo, ClaimReleasedWhenTheServiceMadeNothing)
{
    // Stores a token first, so each case fails only at the create.
    cria(102); // a valid token for what follows
    Fault erro500;
    erro500.status = 500;
    erro500.body = Fault::Body::Json;
    Fault alheio;
    alheio.status = 307;
    alheio.location = "http://127.0.0.1:1/api/public/v1/products";
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost, 0));
    const QString recusa = QStringLiteral("http://127.0.0.1:%1").arg(fechado.serverPort());
    fechado.close();
    struct Caso { const char* nome; std::optional<Fault> fault; QString url; };
    // A 500 answer, a redirect to another address that is not followed, and a refused connection
    // each show that no link was made.
    const Caso casos[] = {
        {"erro 500", erro500, QString()},
        {"redirecionamento recusado", alheio, QString()},
        {"conexão recusada", std::nullopt, recusa},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        server.clearFaults();
        if (c.fault)
            server.setFault(QStringLiteral("create"), *c.fault);
        // An empty url means the server's own address.
        setUrl(c.url.isEmpty() ? server.baseUrl() : c.url);
        QString ret;
        EXPECT_NE(cielo.CriarLinkPagamento(QStringLiteral("101"), ret), QStringLiteral("OK"));
        EXPECT_EQ(reserva(101), QStringLiteral("-"));
    }
    server.clearFaults();
    setUrl(server.baseUrl());
    // Creation still works after the three failures.
    cria();
}

// Several agents at once from their own connections: one link, the others refused.
TEST_F(Cielo, AgentsAtOnceMakeOneLink)
{
    Fault lento;
    lento.passThrough = true;
    lento.delayMs = 300; // the claim is held while the others arrive
    server.setFault(QStringLiteral("create"), lento);
    constexpr int n = 4;
    // The four threads block here until all of them arrive, then call the operation together.
    std::latch largada(n);
    QString resultados[n];
    QList<QThread*> threads;
    for (int i = 0; i < n; ++i)
        threads << QThread::create([&, i] {
            // Each thread has its own TCieloCheckout, as separate agents would.
            TCieloCheckout agente;
            agente.setTimeoutMs(30000);
            QString ret;
            largada.arrive_and_wait();
            resultados[i] = agente.CriarLinkPagamento(QStringLiteral("101"), ret);
        });
    int terminados = 0;
    QEventLoop loop;
    for (QThread* t : threads) {
        // The loop quits once all four threads have finished.
        QObject::connect(t, &QThread::finished, &loop, [&] {
            if (++terminados == n)
                loop.quit();
        });
        t->start();
    }
    QTimer guarda; // against a hang only
    QObject::connect(&guarda, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A two-minute cap, so that a hang ends the test.
    guarda.start(120000);
    // The server needs this thread's event loop to answer the threads' requests.
    loop.exec(); // serves the fake service meanwhile
    ASSERT_EQ(terminados, n);
    for (QThread* t : threads) {
        // Each thread has finished, so it can be deleted once wait returns.
        t->wait();
        delete t;
    }
    int ok = 0;
    for (const QString& r : resultados) {
        ok += r == QStringLiteral("OK");
        // A loser either met the claim still held or arrived after the link was recorded.
        EXPECT_TRUE(r == QStringLiteral("OK")
                    || r.startsWith(QStringLiteral("O link de pagamento Checkout Cielo deste pedido já está sendo gerado por "))
                    || r.startsWith(QStringLiteral("Pedido já possui link de pagamento Checkout Cielo aguardando pagamento")))
            << r.toStdString();
    }
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(requests(QStringLiteral("create")), 1);
    EXPECT_EQ(server.linkIds(), QStringList{idLink(101)});
    // One creation row only.
    EXPECT_EQ(historico(101).count(QLatin1Char(';')), 0);
    EXPECT_EQ(reserva(101), QStringLiteral("-"));
}

// ---------------------------------------------------------------- bounded answers

// Numbers of the answers are checked against their ranges before any
// conversion: none reaches an integer out of range.
TEST_F(Cielo, NumbersOutOfRangeInAnswersAreRefused)
{
    cria();
    paga(101, QStringLiteral("PAID"), 66688);
    // The placeholders are replaced by raw JSON text, so numbers and quoted strings can both be
    // tried in the same slot.
    const QByteArray pagamento = R"({"$id":"1","productId":"p","orders":[{"orderNumber":%1,"payment":)"
                                 R"({"price":%2,"createdDate":"2026-03-05T13:04:05Z","status":"PAID"}}]})";
    auto consulta = [&](const char* orderNumber, const char* price) {
        QByteArray b = pagamento;
        b.replace("%1", orderNumber).replace("%2", price);
        return b;
    };
    struct Caso { const char* nome; const char* endpoint; QByteArray json; QString resultado; };
    const Caso casos[] = {
        {"número do pedido 1e300", "payments", consulta("1e300", "66688"),
         QStringLiteral("Campo \"orderNumber\" do retorno da API não é um texto.")},
        {"número do pedido fracionário", "payments", consulta("12.5", "66688"),
         QStringLiteral("Campo \"orderNumber\" do retorno da API não é um texto.")},
        {"preço acima de VALOR", "payments", consulta("\"ON-1\"", "1e16"),
         QStringLiteral("Campo \"price\" do retorno da API fora do intervalo de 0 a 999999999999999: 10000000000000000.")},
        {"preço 1e300", "payments", consulta("\"ON-1\"", "1e300"),
         QStringLiteral("Campo \"price\" do retorno da API fora do intervalo de 0 a 999999999999999: "
                        "1.0000000000000001e+300.")},
        {"preço negativo", "payments", consulta("\"ON-1\"", "-5"),
         QStringLiteral("Campo \"price\" do retorno da API fora do intervalo de 0 a 999999999999999: -5.")},
        {"preço em texto longo demais", "payments", consulta("\"ON-1\"", "\"99999999999999999999\""),
         QStringLiteral("Campo \"price\" do retorno da API não é um número inteiro.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Fault f;
        f.status = 200;
        f.body = Fault::Body::Json;
        f.json = c.json;
        server.setFault(QString::fromLatin1(c.endpoint), f);
        QString ret;
        EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), c.resultado);
        // Every refusal leaves the order as it was after creation.
        EXPECT_TRUE(pedido(101).endsWith(QStringLiteral("|-|E|P|false"))) << pedido(101).toStdString();
    }
    server.clearFaults();
    QString ret;
    ASSERT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));

    // A void status past the integer range would wrap to "voided" (5).
    Fault anulado;
    anulado.status = 200;
    anulado.body = Fault::Body::Json;
    // The amount matches the paid 66688; only the status is out of range.
    anulado.json = "{\"id\":\"ON-1\",\"amount\":66688,\"status\":4294967301}";
    server.setFault(QStringLiteral("void"), anulado);
    EXPECT_EQ(cielo.CancelarTransacao(QStringLiteral("101"), ret),
              QStringLiteral("Campo \"status\" do retorno da API fora do intervalo de -2147483648 a 2147483647: "
                             "4294967301."));
    // The refused void leaves the order paid.
    EXPECT_TRUE(pedido(101).endsWith(QStringLiteral("|A|A|true"))) << pedido(101).toStdString();

    // A link id that is a huge number: not turned into some other id.
    Fault criado;
    criado.status = 201;
    criado.body = Fault::Body::Json;
    // An id that is a number is not accepted as a text.
    criado.json = "{\"id\":1e300,\"shortUrl\":\"https://pay.example.invalid/x\",\"price\":100}";
    server.setFault(QStringLiteral("create"), criado);
    EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("102"), ret),
              QStringLiteral("Campo \"id\" do retorno da API não é um texto."));
    EXPECT_EQ(pedido(102), QStringLiteral("false|-|-|E|-|false"));
    // The service accepted the request, so order 102 stays claimed with I.
    EXPECT_EQ(reserva(102), QStringLiteral("I|") + agente()); // accepted by the service: a link may exist
}

// Ids the service gave go into addresses percent-encoded, one path segment each.
TEST_F(Cielo, IdsFromAnswersArePercentEncodedInAddresses)
{
    cria();
    server.clearJournal();
    // The stored link id holds "/", "..", "?", "=" and "#", and the order number holds a space,
    // "/" and "?".
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET id_link = 'a/../../v2/orders/X/void?amount=1#f',"
                                  "       order_number_link = 'ON 1/x?y' WHERE sequencial_pedido = 101"));
    // Every reserved character is percent-encoded, so the id stays one path segment and adds no
    // query or fragment.
    const QString id = QStringLiteral("a%2F..%2F..%2Fv2%2Forders%2FX%2Fvoid%3Famount%3D1%23f");
    QString ret;
    // The results are ignored; only the addresses in the journal are checked.
    cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret);
    cielo.CancelarTransacao(QStringLiteral("101"), ret);
    cielo.ExcluirLinkPagamento(QStringLiteral("101"), ret);
    const auto j = server.journal();
    ASSERT_EQ(j.size(), 3);
    struct Caso { const char* endpoint; QString path; };
    const Caso casos[] = {{"payments", QStringLiteral("/api/public/v1/products/%1/payments").arg(id)},
                          {"void", QStringLiteral("/api/public/v2/orders/ON%201%2Fx%3Fy/void")},
                          {"delete", QStringLiteral("/api/public/v1/products/") + id}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(j.at(i).endpoint, QString::fromLatin1(casos[i].endpoint));
        EXPECT_EQ(j.at(i).path, casos[i].path);
        // None of the ids leaked into a query string.
        EXPECT_TRUE(j.at(i).query.isEmpty()) << j.at(i).query.toStdString();
    }

    // Segments that no encoding makes harmless are refused before any request.
    for (const char* ruim : {".", "..", "a\tb"}) {
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET id_link = E'%1', cartao_situacao = 'P'"
                                      " WHERE sequencial_pedido = 101").arg(QString::fromLatin1(ruim).replace('\t', "\\t")));
        EXPECT_EQ(cielo.ExcluirLinkPagamento(QStringLiteral("101"), ret),
                  QStringLiteral("ID Link Checkout Cielo inválido para o endereço da API: \"%1\", Verifique.")
                      .arg(QString::fromLatin1(ruim)));
    }
    // Still only the three requests from above.
    EXPECT_EQ(server.journal().size(), 3);
}

// ---------------------------------------------------------------- Brazilian text

// The items' text that the customer reads: Brazilian numbers and currency.
TEST_F(Cielo, ItemDescriptionIsWrittenTheBrazilianWay)
{
    // 1234,5 kg at 10,00 gives 12.345,00 and 0,25 kg at 1,00 gives 0,25; the single unit of
    // product 3 is shown as 2,000 kg, as two units showed 4,000 earlier.
    tdb->adminExec(QStringLiteral(
        "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,"
        "       valor_unitario, tipo_unidade_medida, expedido) VALUES"
        " (2001, 102, 4, 1234.500, 10.00, 'P', 0), (2002, 102, 3, 1, 0.50, 'U', 0), (2003, 102, 4, 0.250, 1.00, 'P', 0)"));
    cria(102);
    const QString desc = QJsonDocument::fromJson(server.journal().last().body).object()
                             .value(QStringLiteral("description")).toString();
    // Thousands are grouped with "." and decimals follow ","; 1.234,500 fills the quantity width
    // that smaller amounts pad with spaces.
    EXPECT_EQ(desc, QStringLiteral("QUEIJO MUSSARELA FAT -  1.234,500(KG) - R$ 12.345,00|"
                                   "REFRIGERANTE COLA 2L -      2,000(KG) - R$ 0,50|"
                                   "QUEIJO MUSSARELA FAT -      0,250(KG) - R$ 0,25|"));
}

} // namespace
