// The order query read without a window, on the fixed orders 4701..4705
// (sales/tests/PedidosConsultaFixture.h), as mariana in company 1.
#include "sales/ConsultaPedido.h"

#include "db/ClientDataSet.h"
#include "db/Decimal.h"
#include "sales/tests/PedidosConsultaFixture.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <gtest/gtest.h>

namespace {

using sales::consulta::ConsultaPedido;
using sales::consulta::EntradaDescontos;
using sales::consulta::visualizaDescontos;

// Fixture that loads the order-query rows into the test database before each test and keeps the
// last opened query in c, so that col can read that query's datasets afterwards.
class ConsultaPedidoTest : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        // The base SetUp can skip the test or fail to reach the database; the fixture rows are
        // loaded only when the test will actually run.
        if (!IsSkipped() && !HasFatalFailure())
            tdb->adminExec(testsupport::pedidosConsulta());
    }
    // Builds a new query on the current connection and opens the given order for company 1, so
    // updates made with adminExec between calls are always reread; resetting c destroys the
    // previous query, so a reference returned by an earlier call must not be used after the next
    // call.
    ConsultaPedido& abre(double pedido)
    {
        c = std::make_unique<ConsultaPedido>(conn());
        c->abre(pedido, 1);
        return *c;
    }
    // Reads one cell of the named dataset of the last opened query (row 0 by default) as text;
    // Decimal values are normalized first, so trailing zeros drop and 39.50 compares as "39.5". It
    // needs abre to have run, since c is dereferenced.
    QString col(const QString& ds, const char* coluna, int linha = 0) const
    {
        const db::ClientDataSet& d = c->ds(ds);
        const QVariant v = d.value(linha, d.fieldIndex(QString::fromLatin1(coluna)));
        if (v.metaType() == QMetaType::fromType<db::Decimal>())
            return v.value<db::Decimal>().normalized().toString();
        return v.toString();
    }
    std::unique_ptr<ConsultaPedido> c;
};

TEST_F(ConsultaPedidoTest, OpenOrderItemsTotalsAndMinimumPricesInOneRead)
{
    ConsultaPedido& q = abre(4701);
    // ASSERT stops the test when the order is not visible, because every later check reads rows
    // that would then be missing.
    ASSERT_TRUE(q.temPedido());
    EXPECT_EQ(col("Q_DetalhesPedido", "SITUACAO_PED"), QStringLiteral("Incompleto"));
    EXPECT_EQ(q.corSituacaoPedido, QStringLiteral("#FF0000"));
    EXPECT_TRUE(q.permiteLiberarPrecoVenda);
    const db::ClientDataSet& itens = q.ds(QStringLiteral("Q_Item_Pedido"));
    ASSERT_EQ(itens.recordCount(), 4);
    // 10 kg × 38,00 + 5 × 9,25 + 0; the cancelled item counts for nothing.
    EXPECT_EQ(col("Q_Item_Pedido", "VALOR_TOTAL_GERAL_PEDIDO"), QStringLiteral("426.25"));
    // Normalization turns a line total with zero cents into a whole number, hence "62" rather than
    // "62.00".
    EXPECT_EQ(col("Q_Item_Pedido", "VALOR_TOTAL", 2), QStringLiteral("62"));
    // Minimum prices of the standard table; only the first row is below it.
    EXPECT_EQ(col("Q_Item_Pedido", "PRECO_MINIMO", 0), QStringLiteral("39.5"));
    EXPECT_EQ(col("Q_Item_Pedido", "PRECO_MINIMO", 1), QStringLiteral("8.5"));
    // Expected below-minimum flag for each item row, in dataset order; the streamed r names the
    // failing row.
    const bool abaixo[] = {true, false, false, false};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(q.abaixoDoMinimo(r), abaixo[r]) << r;
    EXPECT_TRUE(q.algumAbaixoDoMinimo());

    // Delivery at another place, re-delivered once; observations; limit row.
    EXPECT_EQ(q.ds(QStringLiteral("Q_LocalEntrega")).recordCount(), 2);
    // True because the order is re-delivered and has history rows; the later test shows
    // re-delivery without rows keeps it false.
    EXPECT_TRUE(q.reentregaComHistorico);
    EXPECT_EQ(col("Q_HistoricoReentrega", "MOTIVO_OCORRENCIA"), QStringLiteral("1 - PRODUTO AVARIADO"));
    EXPECT_EQ(col("Q_HistoricoReentrega", "ROMANEIO"), QStringLiteral("88"));
    EXPECT_EQ(col("Q_Observacoes", "OBSERVACAO_NOTA"), QStringLiteral("Entregar pela manhã"));
    EXPECT_EQ(q.rotuloLimite, QStringLiteral("Limite p/ Pedido"));
    // These four flags stay off for this plain order; the later tests switch each one on.
    EXPECT_FALSE(q.colunaRede);
    EXPECT_FALSE(q.distribuicaoRede);
    EXPECT_FALSE(q.pais5860);
    EXPECT_FALSE(q.totaisTresDecimais);
}

TEST_F(ConsultaPedidoTest, ClosedOrderShowsEveryMinimumAtZeroAndNoHighlight)
{
    // Order 4702 is closed, so every minimum reads "0" after normalization and no row is flagged,
    // even though the user keeps the price-release right.
    ConsultaPedido& q = abre(4702);
    const db::ClientDataSet& itens = q.ds(QStringLiteral("Q_Item_Pedido"));
    ASSERT_EQ(itens.recordCount(), 2);
    for (int r = 0; r < itens.recordCount(); ++r)
        EXPECT_EQ(col("Q_Item_Pedido", "PRECO_MINIMO", r), QStringLiteral("0")) << r;
    EXPECT_FALSE(q.algumAbaixoDoMinimo());
}

TEST_F(ConsultaPedidoTest, UserWithoutThePriceReleaseRightNeverSeesTheHighlight)
{
    // With the right revoked, the same order that flags a row in the first test reports no
    // permission and no highlight at all.
    tdb->adminExec("UPDATE velno_rh.funcionario SET permite_liberar_preco_venda = 0 WHERE username = 'mariana'");
    ConsultaPedido& q = abre(4701);
    EXPECT_FALSE(q.permiteLiberarPrecoVenda);
    EXPECT_FALSE(q.algumAbaixoDoMinimo());
    // A FIFO campaign's item is never checked either.
    tdb->adminExec("UPDATE velno_rh.funcionario SET permite_liberar_preco_venda = 1 WHERE username = 'mariana'");
    // The right is restored and item 470101 is put in a FIFO campaign; the reopened query must
    // then not flag row 0.
    tdb->adminExec("UPDATE velno_ven.item_pedido SET id_campanha_fifo = 1 WHERE sequencial_item_pedido = 470101");
    EXPECT_FALSE(abre(4701).abaixoDoMinimo(0));
}

TEST_F(ConsultaPedidoTest, TheTwoWaysAnOrderIsSeen)
{
    // Each case names a visibility rule, gives the SQL that sets it up (empty for none), the order
    // to open and whether the user may see it.
    struct Caso {
        const char* nome;
        const char* preparo;
        double pedido;
        bool visto;
    } casos[] = {
        {"every order without a team", "", 4701, true},
        {"a team the user is not in", "", 4703, false},
        {"a team member", "INSERT INTO velno_ven.equipe_venda_usuario VALUES (47, 'mariana')", 4703, true},
        {"regions only, none given", "UPDATE velno_rh.funcionario SET visualizar_pedidos = 0 WHERE username = 'mariana'",
         4701, false},
        {"regions only, the order's given",
         "UPDATE velno_rh.funcionario SET visualizar_pedidos = 0 WHERE username = 'mariana';"
         "INSERT INTO velno_fin.regiao_usuario VALUES (1, 'mariana')",
         4701, true},
        {"own orders only, typed by the user",
         "UPDATE velno_rh.funcionario SET visualiza_pedidos_usuario = 1, id_entidade = NULL WHERE username = 'mariana'",
         4701, true},
        {"own orders only, typed and represented by others",
         "UPDATE velno_rh.funcionario SET visualiza_pedidos_usuario = 1, id_entidade = NULL WHERE username = 'mariana';"
         "UPDATE velno_ven.pedido SET usuario_digitacao = 'joao' WHERE sequencial_pedido = 4701",
         4701, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Each case starts on a new database: the connection closes, a fresh TestDatabase replaces
        // tdb, the connection takes its parameters and reopens, and the fixture is reloaded, so
        // one case's preparation never leaks into the next.
        lib->DBXConnection().close();
        tdb = std::make_unique<testsupport::TestDatabase>();
        lib->DBXConnection().setParams(tdb->params());
        lib->DBXConnection().open();
        tdb->adminExec(testsupport::pedidosConsulta());
        // A non-empty first character means there is preparation SQL; several statements separated
        // by ';' go through one adminExec.
        if (*k.preparo)
            tdb->adminExec(QString::fromUtf8(k.preparo));
        ConsultaPedido& q = abre(k.pedido);
        EXPECT_EQ(q.temPedido(), k.visto);
        // Team columns are checked only for order 4703, the order tied to a team, and only when it
        // is visible.
        if (k.visto && k.pedido == 4703) {
            EXPECT_EQ(col("Q_DetalhesPedido", "CODIGO_EQUIPE_VENDA"), QStringLiteral("470"));
            EXPECT_EQ(col("Q_DetalhesPedido", "DESCRICAO_EQUIPE_VENDA"), QStringLiteral("EQUIPE NORTE"));
        }
        if (!k.visto) // nothing depends on a row that is not there
            EXPECT_EQ(q.ds(QStringLiteral("Q_Cliente")).recordCount(), 0);
    }
}

TEST_F(ConsultaPedidoTest, Country5860ShowsTheTablesCurrencyWithThreeDecimals)
{
    // Two indices, price table 1 tied to index 7 and category 1 using reserved numbering hold for
    // all three cases below.
    tdb->adminExec("INSERT INTO velno_fin.indice VALUES (7, 'DÓLAR'), (8, 'EURO');"
                   "UPDATE velno_ven.tabela_preco SET id_indice = 7 WHERE sequencial_tabela_preco = 1;"
                   "UPDATE velno_ven.categoria_pedido SET utiliza_numeracao_nf_reservada = 1 WHERE sequencial_categoria_pedido = 1");
    struct Caso {
        int pais;
        int moeda;
        bool tres;
        const char* formato;
        const char* tabela;
        bool reservado;
    } casos[] = {{5860, 7, true, "###,###0.000", "TABELA PADRÃO SP - DÓLAR", true},
                 {5860, 8, false, "#,###,###,##0.00", "TABELA PADRÃO SP - DÓLAR", true},
                 {1058, 7, false, "#,###,###,##0.00", "TABELA PADRÃO SP", false}};
    for (const Caso& k : casos) {
        // Each case overwrites the previous case's configuration, and abre rereads it.
        tdb->adminExec(QStringLiteral("UPDATE velno.config_velno SET codigo_pais_empresa = %1, moeda_estrangeira1 = %2")
                           .arg(k.pais)
                           .arg(k.moeda));
        ConsultaPedido& q = abre(4701);
        EXPECT_EQ(q.totaisTresDecimais, k.tres) << k.pais << " " << k.moeda;
        const db::ClientDataSet& itens = q.ds(QStringLiteral("Q_Item_Pedido"));
        EXPECT_EQ(itens.fieldByName(u"VALOR_TOTAL").displayFormat(), QString::fromLatin1(k.formato));
        EXPECT_EQ(col("Q_DetalhesPedido", "DESCRICAO_TABELA_PRECO"), QString::fromUtf8(k.tabela));
        EXPECT_EQ(q.numeroReservado, k.reservado);
        // The grand-total format follows the same three-decimal switch as the line totals, with
        // its own pattern.
        EXPECT_EQ(itens.fieldByName(u"VALOR_TOTAL_GERAL_PEDIDO").displayFormat(),
                  k.tres ? QStringLiteral("###,##0.000") : QStringLiteral("###,##0.00"));
    }
}

TEST_F(ConsultaPedidoTest, ChainStoreCreditColumnAndDistributionWithoutRows)
{
    // Order 4705 has a chain column and chain distribution but no distribution rows, so no store
    // columns are listed.
    ConsultaPedido& q = abre(4705);
    EXPECT_TRUE(q.colunaRede);
    EXPECT_TRUE(q.distribuicaoRede);
    EXPECT_TRUE(q.lojasDistribuicao.isEmpty());
    // A store that ignores its chain's limits is shown as a customer alone.
    tdb->adminExec("UPDATE velno_ven.pedido SET codigo_cliente = 1010 WHERE sequencial_pedido = 4705");
    // After the order moves to customer 1010, the chain column disappears.
    EXPECT_FALSE(abre(4705).colunaRede);
    // With a store in the first row's slot 1, one column titled by it.
    tdb->adminExec("INSERT INTO velno_ven.pedido_distribuicao_rede (sequencial_item_pedido, codigo_cliente_1, quantidade_1)"
                   " VALUES (470501, 1008, 12)");
    // One distribution row with store 1008 in slot 1 yields one entry: the slot number 1 and a
    // title that starts with the store code followed by a carriage return.
    ConsultaPedido& d = abre(4705);
    ASSERT_EQ(d.lojasDistribuicao.size(), 1);
    EXPECT_EQ(d.lojasDistribuicao[0].first, 1);
    EXPECT_TRUE(d.lojasDistribuicao[0].second.startsWith(QStringLiteral("1008\r")));
}

TEST_F(ConsultaPedidoTest, PaymentLinkStatusRefreshedWithoutReopeningTheOrder)
{
    ConsultaPedido& q = abre(4704);
    EXPECT_EQ(col("Q_DetalhesPedido", "TIPO_ESPECIE_COBRANCA"), QStringLiteral("CT"));
    // s is filled from the order's current link state; atualizaLink receives s and the test
    // expects it rewritten in place.
    sales::consulta::SituacaoLink s = q.situacaoLink();
    EXPECT_TRUE(s.temLink);
    EXPECT_EQ(s.texto(), QStringLiteral("Financeiro Aprovado — Link: Pago"));
    // The service answers that the link expired (the payment core records it).
    const QString r = q.atualizaLink(
        [&](const QString& pedido) {
            EXPECT_EQ(pedido, QStringLiteral("4704"));
            tdb->adminExec("UPDATE velno_ven.pedido SET cartao_situacao = 'C' WHERE sequencial_pedido = 4704;"
                           "INSERT INTO velno_ven.historico_transacao_cartao (id_historico_transacao_cartao,"
                           " sequencial_pedido, operacao, data, status) VALUES (4703, 4704, 'C', localtimestamp(0), 4)");
            return QStringLiteral("OK");
        },
        s);
    EXPECT_EQ(r, QStringLiteral("OK"));
    EXPECT_EQ(s.texto(), QStringLiteral("Aprovação Cancelado — Link: Expirado"));
    // A failure comes back as it came; the status is read all the same.
    EXPECT_EQ(q.atualizaLink([](const QString&) { return QStringLiteral("Falha ao gerar novo token."); }, s),
              QStringLiteral("Falha ao gerar novo token."));
    // The failing callback wrote nothing, so the reread status stays the expired one from the
    // previous call.
    EXPECT_EQ(s.ultimoStatus, QStringLiteral("Expirado"));
    // An order without a link offers neither refresh nor history.
    abre(4701);
    // c now holds order 4701's query, which has no link.
    EXPECT_FALSE(c->situacaoLink().temLink);
}

TEST_F(ConsultaPedidoTest, ReDeliveryWithoutHistoryAndFreeZoneDiscount)
{
    // Re-delivered but no history rows: the history page stays hidden.
    tdb->adminExec("UPDATE velno_ven.pedido SET reentrega = 1 WHERE sequencial_pedido = 4702");
    // Re-delivery is flagged, but there are no history rows, so the history stays hidden.
    EXPECT_FALSE(abre(4702).reentregaComHistorico);
    // A free-zone registration valid at the issue date shows the discount
    // tab (the promotional field disabled, with its note) though the
    // representative has no discount right; expired before the order was
    // issued (400 days ago), it does not.
    tdb->adminExec("UPDATE velno_fin.representante SET desconto_promocional = 0, desconto_concedido = 0,"
                   " desconto_especial = 0 WHERE codigo_representante = 1");
    // The registration is valid 30 days from today; the representative's three discount rights
    // were zeroed just before.
    tdb->adminExec("UPDATE velno_fin.cliente SET suframa = '200400001', data_validade_suframa = CAST(velno.sysdate() AS date) + 30"
                   " WHERE codigo_cliente = 1001");
    const auto d = abre(4701).descontos;
    EXPECT_TRUE(d.aba);
    EXPECT_TRUE(d.promocional);
    EXPECT_FALSE(d.promocionalHabilitado);
    EXPECT_TRUE(d.notaSuframa);
    // Expiry moves 401 days back, one day before the order's issue date, so the tab is gone.
    tdb->adminExec("UPDATE velno_fin.cliente SET data_validade_suframa = CAST(velno.sysdate() AS date) - 401 WHERE codigo_cliente = 1001");
    EXPECT_FALSE(abre(4701).descontos.aba);
}

// Pure rule checks with no database: each EntradaDescontos goes through visualizaDescontos alone.
TEST(ConsultaPedidoRegras, DiscountTabAndFields)
{
    // A nonzero granted promotional value, used where no right is given.
    const db::Decimal um = db::Decimal::fromInt(1);
    // Designated initializers set only the named inputs; all the others keep their defaults, which
    // the first case leaves wholly untouched.
    struct Caso {
        const char* nome;
        EntradaDescontos e;
        bool aba, promocional, promocionalHabilitado, suframa, financeiro, especial;
    } casos[] = {
        {"no right, nothing granted", {}, false, false, false, false, false, false},
        {"a valid free-zone registration alone shows the tab", {.suframaValido = true}, true, true, false, true, false, false},
        {"promotional right", {.direitoPromocional = 1}, true, true, true, false, false, false},
        {"granted promotional, no right", {.valorPromocional = um}, true, true, false, false, false, false},
        {"special needs both rights", {.direitoEspecial = 1}, false, false, false, false, false, false},
        {"special with both", {.direitoEspecial = 1, .clientePermiteEspecial = 1}, true, false, false, false, false, true},
        {"financial right", {.direitoConcedido = 1}, true, false, false, false, true, false},
    };
    for (const Caso& k : casos) {
        const auto d = visualizaDescontos(k.e);
        EXPECT_EQ(d.aba, k.aba) << k.nome;
        EXPECT_EQ(d.promocional, k.promocional) << k.nome;
        EXPECT_EQ(d.promocionalHabilitado, k.promocionalHabilitado) << k.nome;
        EXPECT_EQ(d.notaSuframa, k.suframa) << k.nome;
        EXPECT_EQ(d.financeiro, k.financeiro) << k.nome;
        EXPECT_EQ(d.especial, k.especial) << k.nome;
    }
    // Known status text maps to a colour; unknown text gives an empty string.
    EXPECT_EQ(sales::consulta::corSituacao(QStringLiteral("Em Expedição")), QStringLiteral("#3CB371"));
    EXPECT_EQ(sales::consulta::corSituacao(QStringLiteral("Outro")), QString());
}

} // namespace
