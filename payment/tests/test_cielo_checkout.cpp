#include "CieloCheckout.h"

#include "CheckoutFixture.h"
#include "FakeCheckoutServer.h"
#include "GlobalLibrary.h"
#include "Query.h"
#include "TestDatabase.h"
#include "ValdorinCheckoutConn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace payment;
using fakecheckout::FakeCheckoutServer;
using fakecheckout::Fault;

namespace {

QString erro(const QString& m) { return TValdorinCheckoutConn::JsonErro(m); }

TEST(CieloTables, StatusTextsAndCodes)
{
    struct Caso { QString texto; int codigo; QString nome; };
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
    for (const Caso& c : casos) {
        EXPECT_EQ(TCieloCheckout::CodigoStatusPagamento(c.texto), c.codigo) << c.texto.toStdString();
        EXPECT_EQ(TCieloCheckout::DescricaoStatusPagamento(c.codigo), c.nome) << c.codigo;
    }
    EXPECT_EQ(TCieloCheckout::DescricaoStatusPagamento(9), QString()); // not "Chargeback"
}

TEST(CieloTables, FieldsFoundDepthFirst)
{
    const QString resposta = QStringLiteral(
        R"({"productId":"p-1","orderNumber":{"x":"objeto"},"orders":[{"orderNumber":"ON-77","payment":)"
        R"({"status":"PAID","price":6668}},{"orderNumber":"ON-2"}],"descrição":"ação"})");
    struct Caso { const char* campo; QString valor; };
    const Caso casos[] = {{"orderNumber", QStringLiteral("ON-77")}, {" ORDERNUMBER ", QStringLiteral("ON-77")},
                          {"status", QStringLiteral("PAID")},       {"price", QStringLiteral("6668")},
                          {"productId", QStringLiteral("p-1")},     {"inexistente", QString()},
                          {"x", QStringLiteral("objeto")}};
    for (const Caso& c : casos)
        EXPECT_EQ(TCieloCheckout::getCamposJsonString(resposta, QString::fromLatin1(c.campo)), c.valor) << c.campo;
    // Non-ASCII characters become "?" before parsing.
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(resposta, QStringLiteral("descri??o")), QStringLiteral("a??o"));
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(QStringLiteral("<html>"), QStringLiteral("status")), QString());
    // Members are visited as written, not sorted by name; an empty value does not stop the search.
    const QString ordem = QStringLiteral(
        R"({"z":{"status":"PRIMEIRO"},"a":{"status":"SEGUNDO"},"n":null,"e":"","lista":[1,{"n":"x"}],)"
        R"("n2":{"n":2.50,"e":"achado \"aspas\" \u00e9"}})");
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(ordem, QStringLiteral("status")), QStringLiteral("PRIMEIRO"));
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(ordem, QStringLiteral("n")), QStringLiteral("2.50"));
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(ordem, QStringLiteral("e")),
              QStringLiteral("achado \"aspas\" \u00e9"));
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(QStringLiteral("{\"a\":1"), QStringLiteral("a")), QString());
}

class Cielo : public paytest::CheckoutFixture {
protected:
    void SetUp() override
    {
        CheckoutFixture::SetUp();
        cielo.setTimeoutMs(1500);
    }
    void TearDown() override
    {
        if (lib)
            expectNoSecrets();
        CheckoutFixture::TearDown();
    }
    QString q(const QString& sql) { return tdb->adminScalar(sql); }
    // "id_link set|url_link|order_number_link|situacao|cartao_situacao|data_alteracao set"
    QString pedido(int id)
    {
        return q(QStringLiteral("SELECT concat_ws('|', CAST(id_link IS NOT NULL AS text), coalesce(url_link, '-'),"
                                " coalesce(order_number_link, '-'), situacao, coalesce(cartao_situacao, '-'),"
                                " CAST(data_alteracao IS NOT NULL AS text)) FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(id));
    }
    // History rows by id: "operacao|valor|status|link|vigencia - data (hours or '-')".
    QString historico(int id)
    {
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
        return q(QStringLiteral("SELECT string_agg(concat_ws('|', identificador, chave, situacao), ';'"
                                " ORDER BY id_integracao_log) FROM velno_mat.integracao_log"));
    }
    QString idLink(int id)
    {
        return q(QStringLiteral("SELECT id_link FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(id));
    }
    int requests(const QString& endpoint)
    {
        int n = 0;
        for (const auto& e : server.journal())
            n += e.endpoint == endpoint;
        return n;
    }
    QString cria(int id = 101)
    {
        QString ret;
        const QString r = cielo.CriarLinkPagamento(QString::number(id), ret);
        EXPECT_EQ(r, QStringLiteral("OK")) << ret.toStdString();
        return idLink(id);
    }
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
        const QString escrito = q(QStringLiteral(
            "SELECT concat((SELECT string_agg(concat(l.identificador, l.chave, l.situacao, l.json_envio,"
            "                      l.json_retorno, l.mensagem_retorno), ' ') FROM velno_mat.integracao_log l), ' ',"
            "              (SELECT string_agg(concat(h.link_preautorizacao, h.motivo), ' ')"
            "                 FROM velno_ven.historico_transacao_cartao h), ' ',"
            "              (SELECT string_agg(concat(p.id_link, p.url_link, p.order_number_link), ' ')"
            "                 FROM velno_ven.pedido p), ' ',"
            "              (SELECT string_agg(r.ultima_mensagem, ' ') FROM velno_mat.integracao_recurso r))"));
        const QString logs = q(QStringLiteral("SELECT string_agg(concat(json_envio, json_retorno), ' ')"
                                              "  FROM velno_mat.integracao_log"));
        const struct { const char* nome; QString texto; const QString& onde; } segredos[] = {
            {"password", QStringLiteral("demo-secret"), escrito},
            {"basic credentials", QString::fromLatin1(QByteArray("velno-demo:demo-secret").toBase64()), escrito},
            {"token", server.lastToken(), escrito},
            {"Basic header", QStringLiteral("Basic "), logs},
            {"Bearer header", QStringLiteral("Bearer "), logs},
            {"access_token member", QStringLiteral("access_token"), logs}};
        for (const auto& s : segredos)
            EXPECT_FALSE(!s.texto.isEmpty() && s.onde.contains(s.texto, Qt::CaseInsensitive))
                << "a written row holds the " << s.nome;
    }

    TCieloCheckout cielo;
};

TEST_F(Cielo, LinkCreatedForTheOrderWithItsAmountsInCents)
{
    QString ret;
    ASSERT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret), QStringLiteral("OK")) << ret.toStdString();
    const auto j = server.journal();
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
    EXPECT_EQ(corpo.value(QStringLiteral("weight")).toString(), QStringLiteral("20250"));
    EXPECT_EQ(corpo.value(QStringLiteral("Type")).toString(), QStringLiteral("Asset"));
    EXPECT_EQ(corpo.value(QStringLiteral("name")).toString(), QStringLiteral("Pedido (101)"));
    EXPECT_EQ(corpo.value(QStringLiteral("SoftDescriptor")).toString(), QStringLiteral("Pedido101"));
    EXPECT_EQ(corpo.value(QStringLiteral("showDescription")).toString(), QStringLiteral("true"));
    EXPECT_EQ(corpo.value(QStringLiteral("shipping")).toObject(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("Free")}}));
    const QString desc = corpo.value(QStringLiteral("description")).toString();
    EXPECT_TRUE(desc.startsWith(QStringLiteral("PICANHA BOVINA RESFR -     12.500(KG) - "))) << desc.toStdString();
    EXPECT_EQ(desc.count(QLatin1Char('|')), 3) << desc.toStdString();
    EXPECT_FALSE(desc.contains(QStringLiteral("|,")));
    EXPECT_EQ(q(QStringLiteral("SELECT perc_pre_autorizacao FROM velno_ven.pedido WHERE sequencial_pedido = 101")),
              QStringLiteral("10.0000"));

    const QString shortUrl = QJsonDocument::fromJson(ret.toUtf8()).object().value(QStringLiteral("shortUrl")).toString();
    EXPECT_EQ(pedido(101), QStringLiteral("true|%1|-|E|P|false").arg(shortUrl));
    EXPECT_TRUE(server.hasLink(idLink(101)));
    EXPECT_EQ(historico(101), QStringLiteral("A|666.88|1|%1|360").arg(shortUrl));
    EXPECT_EQ(q(QStringLiteral("SELECT url_link FROM velno_ven.notificacao_link_pagamento WHERE sequencial_pedido = 101")),
              shortUrl);
    EXPECT_EQ(logs(), QStringLiteral("INCLUSÃO|101|Integração Concluida")); // the token request is not logged
    // Compared without printing: a failure message must not show the token.
    EXPECT_TRUE(q(QStringLiteral("SELECT token FROM velno_mat.integracao_api WHERE id_integracao_api = 1"))
                == server.lastToken()) << "the new token is not stored";
    EXPECT_EQ(q(QStringLiteral("SELECT validade_token > velno.sysdate() FROM velno_mat.integracao_api"
                               " WHERE id_integracao_api = 1")),
              QStringLiteral("true"));
}

TEST_F(Cielo, ExpirationDateOfTheServiceIsStoredInLocalTime)
{
    server.setLinkExpiration(QStringLiteral("2030-01-10T15:00:00Z"));
    cria(102);
    EXPECT_EQ(q(QStringLiteral("SELECT to_char(vigencia_autorizacao, 'YYYY-MM-DD HH24:MI:SS') FROM velno_ven.historico_transacao_cartao"
                               " WHERE sequencial_pedido = 102")),
              QStringLiteral("2030-01-10 12:00:00"));
    // No items: the order's total plus the charge type's 10 %.
    EXPECT_EQ(QJsonDocument::fromJson(server.journal().last().body).object().value(QStringLiteral("price")).toString(),
              QStringLiteral("135795"));
}

TEST_F(Cielo, ValidTokenReusedExpiredTokenRenewedOnce)
{
    cria();
    EXPECT_EQ(requests(QStringLiteral("token")), 1);
    QString ret;
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_EQ(requests(QStringLiteral("token")), 1); // still valid: reused
    const QString primeiro = server.lastToken();

    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET validade_token = velno.sysdate() - interval '1 second'"));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_EQ(requests(QStringLiteral("token")), 2); // renewed once
    EXPECT_NE(server.lastToken(), primeiro);
    EXPECT_TRUE(q(QStringLiteral("SELECT token FROM velno_mat.integracao_api")) == server.lastToken())
        << "the renewed token is not stored";
    EXPECT_TRUE(server.journal().last().authorization == "Bearer " + server.lastToken().toUtf8())
        << "the renewed token is not sent";

    // A token the service refuses while it is still valid locally: the request fails, nothing renews it.
    server.expireToken();
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret),
              erro(QStringLiteral("Erro ao executar {\"message\":\"Unauthorized\"}")));
    EXPECT_EQ(requests(QStringLiteral("token")), 2);

    // Token refused: the fixed text, no secret, the token request not logged.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET validade_token = NULL, senha = 'errada'"));
    const QString logAntes = logs();
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("Falha ao gerar novo token."));
    EXPECT_EQ(logs(), logAntes);
    tdb->adminExec(QStringLiteral("DELETE FROM velno_mat.integracao_recurso WHERE nome_recurso = 'Token';"
                                  "UPDATE velno_mat.integracao_api SET senha = 'demo-secret'"));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("Falha ao gerar novo token."));
}

// Each status of the payment query: what the order and its history get.
TEST_F(Cielo, PaymentQueryRecordsByStatus)
{
    struct Caso { QString status; QString pedido; QString historico; };
    const QString nada;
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
        tdb->adminExec(QStringLiteral("DELETE FROM velno_ven.historico_transacao_cartao;"
                                      "UPDATE velno_ven.pedido SET data_alteracao = NULL, order_number_link = NULL"
                                      " WHERE sequencial_pedido = 101"));
        cria();
        paga(101, c.status, 12345);
        QString ret;
        EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
        EXPECT_EQ(server.journal().last().path, QStringLiteral("/api/public/v1/products/%1/payments").arg(idLink(101)));
        EXPECT_TRUE(pedido(101).endsWith(c.pedido)) << pedido(101).toStdString();
        const QString h = historico(101);
        const QString criacao = h.section(QLatin1Char(';'), 0, 0);
        EXPECT_TRUE(criacao.startsWith(QStringLiteral("A|"))) << h.toStdString();
        EXPECT_EQ(h.section(QLatin1Char(';'), 1), c.historico) << h.toStdString();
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
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET order_number_link = 'ON-9' WHERE sequencial_pedido = 101"));
    Fault vazio;
    vazio.status = 404;
    server.setFault(QStringLiteral("payments"), vazio);
    QString ret;
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), erro(QStringLiteral("Erro ao executar ")));
    EXPECT_EQ(pedido(101), QStringLiteral("true|https://pay.example.invalid/1|ON-9|E|P|false"));
    EXPECT_EQ(historico(101).count(QLatin1Char(';')), 0);

    tdb->adminExec(QStringLiteral("UPDATE velno_ven.historico_transacao_cartao SET vigencia_autorizacao = velno.sysdate() - interval '1 day';"
                                  "UPDATE velno_ven.pedido SET data_entrega = velno.sysdate() - interval '1 day'"));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_TRUE(ret.contains(QStringLiteral("\"status\":\"EXPIRED\""))) << ret.toStdString();
    EXPECT_EQ(pedido(101), QStringLiteral("true|https://pay.example.invalid/1|ON-9|C|C|true")); // number kept
    EXPECT_EQ(historico(101).section(QLatin1Char(';'), 1), QStringLiteral("C|0.00|4|-|360"));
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
    int n = 0, titulo = 0;
    for (const Caso& c : casos) {
        ++n;
        SCOPED_TRACE(c.nome);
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
        ASSERT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
        const int antes = server.journal().size();
        EXPECT_EQ(cielo.CancelarTransacao(QStringLiteral("101"), ret), c.resultado);
        const QString h = historico(101);
        if (c.historico.isEmpty()) {
            EXPECT_EQ(server.journal().size(), antes); // refused before any request
            EXPECT_EQ(h.count(QLatin1Char(';')), 1);
            continue;
        }
        const auto v = server.journal().last();
        EXPECT_EQ(v.endpoint, QStringLiteral("void"));
        EXPECT_EQ(v.method, QStringLiteral("PUT"));
        EXPECT_EQ(v.path, QStringLiteral("/api/public/v2/orders/%1/void").arg(on));
        EXPECT_EQ(v.query, c.query);
        EXPECT_EQ(h.section(QLatin1Char(';'), 2), c.historico) << h.toStdString();
        EXPECT_TRUE(pedido(101).endsWith(QStringLiteral("|A|C|true"))) << pedido(101).toStdString();
        EXPECT_TRUE(logs().endsWith(QStringLiteral("ALTERAÇÃO|101|Integração Concluida")));
        // Already cancelled: refused.
        EXPECT_EQ(cielo.CancelarTransacao(QStringLiteral("101"), ret),
                  QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique."));
    }
}

TEST_F(Cielo, VoidAnswerThatIsNotACancellationIsAFailure)
{
    cria();
    QString ret;
    // No order number of the service yet: the void would go to another address.
    EXPECT_EQ(cielo.CancelarTransacao(QStringLiteral("101"), ret),
              QStringLiteral("Número do pedido Checkout Cielo não localizado, Verifique."));
    EXPECT_EQ(requests(QStringLiteral("void")), 0);
    paga(101, QStringLiteral("PAID"), 66688);
    ASSERT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret), QStringLiteral("OK"));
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
    EXPECT_EQ(cielo.CancelarTransacao(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_EQ(historico(101).section(QLatin1Char(';'), 2), QStringLiteral("C|666.88|8|-|-"));
}

TEST_F(Cielo, DeleteLinkAndDeleteWithoutResource)
{
    const QString id = cria();
    QString ret;
    EXPECT_EQ(cielo.ExcluirLinkPagamento(QStringLiteral("101"), ret), QStringLiteral("OK"));
    EXPECT_EQ(server.journal().last().method, QStringLiteral("DELETE"));
    EXPECT_EQ(server.journal().last().path, QStringLiteral("/api/public/v1/products/") + id);
    EXPECT_FALSE(server.hasLink(id));
    EXPECT_EQ(pedido(101), QStringLiteral("false|-|-|E|C|false"));
    EXPECT_EQ(historico(101).section(QLatin1Char(';'), 1), QStringLiteral("C|-|5|-|-"));
    EXPECT_TRUE(logs().endsWith(QStringLiteral("EXCLUSÃO|101|Integração Concluida")));
    EXPECT_EQ(cielo.ExcluirLinkPagamento(QStringLiteral("101"), ret),
              QStringLiteral("ID Link Checkout Cielo não localizado, Verifique."));

    // Without the resource row nothing is sent and nothing is recorded.
    const QString outro = cria();
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_recurso SET nome_recurso = 'Desativado' || nome_recurso"
                                  " WHERE upper(nome_recurso) = 'EXCLUIRLINKPAGAMENTO'"));
    const int pedidos = server.journal().size();
    const QString r = cielo.ExcluirLinkPagamento(QStringLiteral("101"), ret);
    EXPECT_TRUE(r.startsWith(QStringLiteral("Recurso ExcluirLinkPagamento não configurado"))) << r.toStdString();
    EXPECT_EQ(server.journal().size(), pedidos);
    EXPECT_TRUE(server.hasLink(outro));
    EXPECT_EQ(pedido(101), QStringLiteral("true|https://pay.example.invalid/2|-|E|P|false"));
}

TEST_F(Cielo, ChecksOfTheOrderAndMissingResources)
{
    struct Caso { const char* id; QString mensagem; };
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
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret),
              QStringLiteral("ID Link Checkout Cielo não localizado, Verifique."));
    EXPECT_TRUE(server.journal().isEmpty());

    // A resource name in other letter case is the same resource.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_recurso SET nome_recurso = upper(nome_recurso)"));
    cria();
    EXPECT_EQ(logs(), QStringLiteral("INCLUSÃO|101|Integração Concluida"));

    // Creation and query without their resource rows: nothing is sent.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_recurso SET nome_recurso = 'Desativado' || nome_recurso"
                                  " WHERE nome_recurso IN ('CRIARLINKPAGAMENTO', 'CONSULTARPAGAMENTOIDLINK')"));
    const int antes = server.journal().size();
    EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("102"), ret), QStringLiteral("Retorno da API vazio. Por favor verifique."));
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("101"), ret),
              QStringLiteral("Retorno da API vazio. Por favor verifique."));
    EXPECT_EQ(server.journal().size(), antes);
    EXPECT_EQ(pedido(102), QStringLiteral("false|-|-|E|-|false"));
}

// Failures of the service: the error object, the log row, the order untouched.
TEST_F(Cielo, ServiceFailuresLeaveTheOrderUntouched)
{
    cria(102); // a valid token for what follows
    Fault html;
    html.status = 500;
    html.body = Fault::Body::Html;
    Fault lento;
    lento.passThrough = true;
    lento.delayMs = 3000;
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
        EXPECT_TRUE(r.startsWith(QStringLiteral("{\"errorCode\":\"404\",\"status\":\"Erro\"")));
        EXPECT_EQ(pedido(101), QStringLiteral("false|-|-|E|-|false"));
        EXPECT_EQ(historico(101), QString());
        EXPECT_TRUE(logs().endsWith(QStringLiteral("INCLUSÃO|101|") + c.situacao)) << logs().toStdString();
    }
    server.clearFaults();

    // Connection refused, with a token still valid: logged "ERRO DESCONHECIDO".
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = fechado.serverPort();
    fechado.close();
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
    tdb->adminExec(QStringLiteral("ALTER TABLE velno_ven.historico_transacao_cartao"
                                  " ADD CONSTRAINT teste_falha CHECK (valor < 1)"));
    QString ret;
    const QString r = cielo.CriarLinkPagamento(QStringLiteral("101"), ret);
    const QString id = QJsonDocument::fromJson(ret.toUtf8()).object().value(QStringLiteral("id")).toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(r.endsWith(QStringLiteral("O link de pagamento %1 criado na Cielo não foi gravado no pedido e foi "
                                          "excluído.").arg(id))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("teste_falha"))) << r.toStdString();
    EXPECT_FALSE(server.hasLink(id));
    EXPECT_EQ(pedido(101), QStringLiteral("false|-|-|E|-|false")); // the order's update rolled back too
    EXPECT_EQ(logs(), QStringLiteral("INCLUSÃO|101|Integração Concluida;EXCLUSÃO|101|Integração Concluida"));

    // An answer without "shortUrl" for a link the service cannot delete: reported with its id.
    tdb->adminExec(QStringLiteral("ALTER TABLE velno_ven.historico_transacao_cartao DROP CONSTRAINT teste_falha"));
    Fault semUrl;
    semUrl.status = 201;
    semUrl.body = Fault::Body::Json;
    semUrl.json = "{\"id\":\"fantasma-1\",\"price\":66688}";
    server.setFault(QStringLiteral("create"), semUrl);
    EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret),
              QStringLiteral("Campo \"shortUrl\" não encontrado no retorno da API. O link de pagamento fantasma-1 "
                             "criado na Cielo não foi gravado no pedido e NÃO pôde ser excluído (%1); exclua-o na Cielo.")
                  .arg(erro(QStringLiteral("Erro ao executar "))));
    EXPECT_EQ(pedido(101), QStringLiteral("false|-|-|E|-|false"));
}

TEST_F(Cielo, RefusedWhileTheSharedConnectionHasATransaction)
{
    lib->DBXConnection().open();
    {
        db::Transaction t(lib->DBXConnection());
        QString ret;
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
        EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("101"), ret),
                  QStringLiteral("O pedido está em uso por outro usuário ou janela; conclua a alteração pendente e tente "
                                 "novamente. (canceling statement due to lock timeout)"));
    }
    EXPECT_TRUE(server.journal().isEmpty());
    cria();
}

} // namespace
