// Cancelling an order without a window, on the fixed test data: order 101
// (customer 1001, charge type 3 "CT" integrated with the fake checkout
// service, three items) and order 103 (charge type 1, cash). The default
// agent (mariana) may cancel orders.
#include "sales/CancelamentoPedido.h"
#include "sales/tests/OperacoesCheckoutTeste.h"

#include "CieloCheckout.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "tools/FakeCheckoutServer.h"

#include <QStringList>

using namespace sales;
using fakecheckout::FakeCheckoutServer;

namespace {

// SetUp starts the fake checkout server and points integration row 1 at its URL, so every payment
// request in these tests reaches the fake server.
class Cancelamento : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A return of 0 means the server did not start, and the ASSERT ends SetUp there.
        ASSERT_NE(server.start(), 0);
        tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET url = '%1' WHERE id_integracao_api = 1")
                           .arg(server.baseUrl()));
    }

    static OperacoesLink operacoes() { return operacoesCheckoutTeste(); }
    // Each call builds a new CancelamentoPedido on the fixture connection. Tests that need to
    // inject a failure pass altered link operations.
    CancelamentoPedido cancelamento(OperacoesLink link = operacoes())
    {
        EfeitosCancelamento e;
        e.link = std::move(link);
        return CancelamentoPedido(conn(), e);
    }

    // Order 101 with a live link; `pago`: the customer paid through it.
    QString linkPago(bool pago = true)
    {
        // linkPago creates the payment link for order 101 and reads the id_link stored on the
        // order. When pago is set, it registers a PAID payment of 66688 for that link. The journal
        // is then cleared, so link creation never shows up in pedidos().
        payment::TCieloCheckout c;
        QString r;
        EXPECT_EQ(c.CriarLinkPagamento(QStringLiteral("101"), r), QStringLiteral("OK"));
        const QString link = pedido(101, "id_link");
        if (pago) {
            FakeCheckoutServer::Payment p;
            p.status = QStringLiteral("PAID");
            p.price = 66688;
            p.orderNumber = QStringLiteral("ON-101");
            server.setPayment(link, p);
        }
        server.clearJournal();
        return link;
    }
    // The service's requests since the last clear, token requests left out.
    QStringList pedidos() const
    {
        QStringList r;
        // Only operation endpoints are kept, in the order they were called, so tests can compare
        // the exact sequence.
        for (const auto& j : server.journal())
            if (j.endpoint != QLatin1String("token"))
                r << j.endpoint;
        return r;
    }
    QString pedido(int id, const char* colunas)
    {
        // colunas goes into the SELECT list as written, so it may hold expressions. concat_ws
        // skips NULLs, which is why callers wrap nullable columns in coalesce(..., '-').
        return scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM velno_ven.pedido WHERE sequencial_pedido = %2")
                          .arg(QString::fromLatin1(colunas))
                          .arg(id));
    }

    FakeCheckoutServer server;
};

TEST_F(Cancelamento, ReasonsAreTheAgentsOnesAfterTheBlankEntry)
{
    db::Query q(conn(), CancelamentoPedido::sqlMotivos());
    q.open();
    ASSERT_GE(q.rowCount(), 3);
    // The first row is id 0 with a single blank description, and the agent's own reasons follow in
    // ascending id.
    EXPECT_EQ(q.value(0, 0).toInt(), 0);
    EXPECT_EQ(q.value(0, 1).toString(), QStringLiteral(" "));
    QList<int> ids;
    for (int r = 0; r < q.rowCount(); ++r)
        ids << q.value(r, 0).toInt();
    EXPECT_FALSE(ids.contains(1)) << "the ERP's own reason is never offered";
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST_F(Cancelamento, WithoutAReasonOrThePermissionNothingHappens)
{
    struct Caso {
        const char* nome;
        const char* preparo;
        qint64 motivo;
        CancelamentoPedido::Resultado esperado;
    } casos[] = {
        {"no reason", "", 0, CancelamentoPedido::Resultado::SemMotivo},
        {"permission 0", "UPDATE velno_rh.funcionario SET cancelar_pedido = 0 WHERE username = 'mariana'", 2,
         CancelamentoPedido::Resultado::SemPermissao},
        {"permission null", "UPDATE velno_rh.funcionario SET cancelar_pedido = NULL WHERE username = 'mariana'", 2,
         CancelamentoPedido::Resultado::SemPermissao},
        {"no employee row", "UPDATE velno_rh.funcionario SET username = 'outra' WHERE username = 'mariana'", 2,
         CancelamentoPedido::Resultado::SemPermissao},
    };
    // The link is created once. The prepared changes are not undone between cases, so each case
    // runs on the employee data left by the one before.
    const QString link = linkPago();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (*c.preparo)
            tdb->adminExec(QString::fromLatin1(c.preparo));
        // Motivo 0 means no reason. In every case the order keeps situacao E and card status P,
        // the link survives, and no request is sent.
        EXPECT_EQ(cancelamento().confirmar(101, c.motivo), c.esperado);
        EXPECT_EQ(pedido(101, "situacao, coalesce(cartao_situacao, '-')"), QStringLiteral("E|P"));
        EXPECT_TRUE(server.hasLink(link));
        EXPECT_TRUE(pedidos().isEmpty());
    }
    EXPECT_EQ(CancelamentoPedido::mensagemSemMotivo(), QStringLiteral("É Necessário Informar o Motivo de Cancelamento!"));
    EXPECT_EQ(CancelamentoPedido::mensagemSemPermissao(), QStringLiteral("Usuário sem pemissão para cancelar o pedido!"));
}

TEST_F(Cancelamento, CardOrderIsQueriedVoidedAndItsLinkDeletedBeforeTheErpCancels)
{
    const QString link = linkPago();
    // The sequence is payments, void, delete. The order then holds reason 2, card status C, a
    // cleared id_link and the order number reported by the service.
    EXPECT_EQ(cancelamento().confirmar(101, 2), CancelamentoPedido::Resultado::Cancelado);
    EXPECT_EQ(pedidos(), QStringList({"payments", "void", "delete"}));
    EXPECT_FALSE(server.hasLink(link));
    EXPECT_EQ(pedido(101, "situacao, sequencial_motivo_cancelamento, cartao_situacao, coalesce(id_link, '-'),"
                          " order_number_link, (data_cancelamento IS NOT NULL)"),
              QStringLiteral("C|2|C|-|ON-101|t"));
}

TEST_F(Cancelamento, UnpaidLinkIsOnlyDeleted)
{
    // Without a payment registered at the server, the query finds nothing paid, so only the delete
    // follows it.
    const QString link = linkPago(false);
    EXPECT_EQ(cancelamento().confirmar(101, 4), CancelamentoPedido::Resultado::Cancelado);
    EXPECT_EQ(pedidos(), QStringList({"payments", "delete"}));
    EXPECT_EQ(pedido(101, "situacao, sequencial_motivo_cancelamento"), QStringLiteral("C|4"));
}

// The query finds the payment expired: it records the order cancelled, no
// void is sent, the link is deleted and the agent's reason goes on the order.
TEST_F(Cancelamento, AnExpiredPaymentIsNotVoidedAndTheOrderStillGetsTheReason)
{
    const QString link = linkPago(false);
    FakeCheckoutServer::Payment p;
    p.status = QStringLiteral("EXPIRED");
    p.price = 66688;
    p.orderNumber = QStringLiteral("ON-EXP");
    server.setPayment(link, p);
    // The service's EXPIRED status is recorded as card status C, and reason 6 is still written.
    EXPECT_EQ(cancelamento().confirmar(101, 6), CancelamentoPedido::Resultado::Cancelado);
    EXPECT_EQ(pedidos(), QStringList({"payments", "delete"}));
    EXPECT_EQ(pedido(101, "situacao, cartao_situacao, sequencial_motivo_cancelamento, (data_cancelamento IS NOT NULL)"),
              QStringLiteral("C|C|6|t"));
}

// An invoiced order is refused before its payment is touched at the service.
TEST_F(Cancelamento, AnInvoicedOrderIsRefusedBeforeThePaymentIsVoided)
{
    const QString link = linkPago();
    // The order is marked invoiced ('F') directly in the database before the cancellation runs.
    tdb->adminExec("UPDATE velno_ven.pedido SET situacao = 'F' WHERE sequencial_pedido = 101");
    try {
        // confirmar throws a DbError carrying mensagemFaturado(101) before any request is sent, so
        // the link and card status P remain.
        cancelamento().confirmar(101, 2);
        ADD_FAILURE() << "an invoiced order must be refused";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), CancelamentoPedido::mensagemFaturado(101));
    }
    EXPECT_TRUE(pedidos().isEmpty());
    EXPECT_TRUE(server.hasLink(link));
    EXPECT_EQ(pedido(101, "situacao, cartao_situacao"), QStringLiteral("F|P"));
}

// Not integrated with the service, a card order can have no link: it is
// cancelled like any other order, without a request.
TEST_F(Cancelamento, OrdersWithoutAnIntegratedCardAreCancelledWithoutTheService)
{
    struct Caso {
        const char* nome;
        int pedido;
        const char* preparo;
    } casos[] = {
        {"card, not integrated", 101, "UPDATE velno_fin.especie_cobranca SET tipo_integracao_api = 0"
                                      " WHERE id_especie_cobranca = 3"},
        {"cash", 103, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // An empty preparo means the case needs no data change.
        if (*c.preparo)
            tdb->adminExec(QString::fromLatin1(c.preparo));
        // Order 101 with integration type 0, and cash order 103, are both cancelled with reason 5
        // and no service request.
        EXPECT_EQ(cancelamento().confirmar(c.pedido, 5), CancelamentoPedido::Resultado::Cancelado);
        EXPECT_EQ(pedido(c.pedido, "situacao, sequencial_motivo_cancelamento"), QStringLiteral("C|5"));
    }
    EXPECT_TRUE(pedidos().isEmpty());
}

// A cancellation that failed half-way is retried to the end: what the
// service did is not asked for again.
TEST_F(Cancelamento, RetriedAfterAFailureInTheMiddleItCarriesOnWhereTheServiceStopped)
{
    const QString link = linkPago();
    // The service cannot be reached for the delete, once.
    OperacoesLink o = operacoes();
    int tentativas = 0;
    // The original delete is copied before it is replaced, because the wrapper calls it.
    const auto exclui = o.exclui;
    // The first call returns the timeout text without reaching the server, and later calls go to
    // the real delete. The lambda captures tentativas by reference, so c must not be used after
    // this test ends.
    o.exclui = [&](const QString& p) {
        return ++tentativas == 1 ? QStringLiteral("Tempo de conexão esgotado.") : exclui(p);
    };
    CancelamentoPedido c = cancelamento(o);
    try {
        c.confirmar(101, 2);
        ADD_FAILURE() << "the failed delete must stop the cancellation";
    } catch (const FalhaLinkPagamento& e) {
        // The text returned by the failed operation is shown after prefixoCielo().
        EXPECT_EQ(e.mensagem(), prefixoCielo() + QStringLiteral("Tempo de conexão esgotado."));
    }
    EXPECT_EQ(pedidos(), QStringList({"payments", "void"}));
    // After the failure the order is voided (card status C) but keeps its link, and situacao is A,
    // not C.
    EXPECT_EQ(pedido(101, "situacao, cartao_situacao, coalesce(id_link, '-')"), QStringLiteral("A|C|") + link)
        << "paid, voided, still linked, not cancelled";

    server.clearJournal();
    // The same object is retried. Only the delete is sent, because the void is already recorded on
    // the order.
    EXPECT_EQ(c.confirmar(101, 2), CancelamentoPedido::Resultado::Cancelado);
    EXPECT_EQ(pedidos(), QStringList({"delete"})) << "neither queried nor voided again";
    EXPECT_EQ(pedido(101, "situacao, sequencial_motivo_cancelamento, coalesce(id_link, '-')"), QStringLiteral("C|2|-"));
    EXPECT_FALSE(server.hasLink(link));

    // Once more: nothing left to undo, and the ERP keeps its first cancellation.
    server.clearJournal();
    // A third confirmar sends nothing and still reports Cancelado.
    EXPECT_EQ(c.confirmar(101, 2), CancelamentoPedido::Resultado::Cancelado);
    EXPECT_TRUE(pedidos().isEmpty());
}

TEST_F(Cancelamento, AVoidTheServiceRefusedLeavesTheOrderAsItWas)
{
    linkPago();
    // The fault makes the server answer one void request with status 500 and a JSON message. After
    // that, void works again.
    fakecheckout::Fault f;
    f.status = 500;
    f.body = fakecheckout::Fault::Body::Json;
    f.json = R"({"message":"indisponível"})";
    f.times = 1;
    server.setFault(QStringLiteral("void"), f);
    CancelamentoPedido c = cancelamento();
    EXPECT_THROW(c.confirmar(101, 2), FalhaLinkPagamento);
    // The refused void leaves the order uncancelled.
    EXPECT_NE(pedido(101, "situacao"), QStringLiteral("C"));
    EXPECT_EQ(c.confirmar(101, 2), CancelamentoPedido::Resultado::Cancelado);
    // The retry sends a second void and then the delete. The payment is not queried again: only
    // one payments request appears.
    EXPECT_EQ(pedidos(), QStringList({"payments", "void", "void", "delete"}));
    EXPECT_EQ(pedido(101, "situacao, cartao_situacao"), QStringLiteral("C|C"));
}

} // namespace
