// Chain-store distribution on the stand-in: the stores of the chain, the
// slots a confirmation gives them, the quantity checks of a row, the rows of
// items added later and the ERP's generation of the stores' orders.
//
// Order 7001 of customer 1008 (head office of the chain 1008, 1009, 1010),
// distributed, with two items: 10 units of product 3 and 4,5 kg of product 1.
#include "test_dm_fixture.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "sales/DMChain.h"
#include "sales/DistribuicaoRede.h"

using sales::DistribuicaoRede;
using sales::LojaRede;
using sales::SelecaoLojas;

namespace {

constexpr int kPedido = 7001;

class DistribuicaoRedeTest : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        if (IsSkipped())
            return;
        pedido(kPedido, QStringLiteral("NULL"), 'E', QStringLiteral("1"), 1, 1008);
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET distribuicao_rede = 1, valor_total = 143.5"
                                      " WHERE sequencial_pedido = %1").arg(kPedido));
        item(7101, kPedido, {3, 'U', "10", "9.25"});
        item(7102, kPedido, {1, 'P', "4.5", "11.33"});
        tdb->adminExec("UPDATE velno_ven.item_pedido SET valor_total = round(quantidade * valor_unitario, 2)"
                       " WHERE sequencial_pedido = 7001");
        dist = std::make_unique<DistribuicaoRede>(conn());
    }

    // The dialog's list with the stores of `codigos` ticked.
    QList<LojaRede> escolhe(std::initializer_list<qint64> codigos, std::initializer_list<qint64> tirar = {})
    {
        QList<LojaRede> lojas = dist->lojasDaRede(kPedido);
        for (LojaRede& l : lojas) {
            if (std::find(codigos.begin(), codigos.end(), l.codigoCliente) != codigos.end())
                l.selecionada = true;
            if (std::find(tirar.begin(), tirar.end(), l.codigoCliente) != tirar.end())
                l.selecionada = false;
        }
        return lojas;
    }
    void confirma(std::initializer_list<qint64> codigos, std::initializer_list<qint64> tirar = {})
    {
        dist->gravaLojasSelecionadas(kPedido, escolhe(codigos, tirar));
    }

    // "slot:code" of the order's non-free slots, per item, items in id order
    // ("7101=1:1009,2:1010 7102=...").
    QString ocupados() const
    {
        return scalar(QStringLiteral(
            "SELECT string_agg(d.sequencial_item_pedido || '=' || coalesce(s.txt, ''), ' '"
            "                  ORDER BY d.sequencial_item_pedido)"
            "  FROM velno_ven.pedido_distribuicao_rede d"
            "  LEFT JOIN LATERAL (SELECT string_agg(x.n || ':' || x.c, ',' ORDER BY x.n) AS txt"
            "                       FROM (SELECT n, to_jsonb(d) ->> ('codigo_cliente_' || n) AS c"
            "                               FROM generate_series(1, 50) n) x WHERE x.c IS NOT NULL) s ON true"
            " WHERE d.sequencial_item_pedido IN (SELECT sequencial_item_pedido FROM velno_ven.item_pedido"
            "                                     WHERE sequencial_pedido = 7001)"));
    }
    QString quantidade(int item, int slot) const
    {
        return scalar(QStringLiteral("SELECT coalesce(trim_scale(quantidade_%1)::text, 'null')"
                                     "  FROM velno_ven.pedido_distribuicao_rede WHERE sequencial_item_pedido = %2")
                          .arg(slot)
                          .arg(item));
    }
    void poeQuantidade(int item, int slot, const char* valor)
    {
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido_distribuicao_rede SET quantidade_%1 = %2"
                                      " WHERE sequencial_item_pedido = %3")
                           .arg(slot)
                           .arg(QLatin1String(valor))
                           .arg(item));
    }
    // Q_ItemDistribuicaoRede of the order, on the row of `item`; posts run
    // the row check.
    db::ClientDataSet& lista(sales::TDMTelemarketing& dm, int item)
    {
        dm.eventosJanela.CDS_ItemDistribuicaoRedeBeforePost = [](db::ClientDataSet& ds) {
            DistribuicaoRede::verificaLinha(ds);
        };
        dm.chain(u"Q_ItemDistribuicaoRede").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), double(kPedido)}});
        db::ClientDataSet& ds = dm.cds(u"ItemDistribuicaoRede");
        EXPECT_TRUE(ds.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item));
        return ds;
    }
    // 50 more stores of the chain: 3001..3050.
    void cinquentaLojas()
    {
        tdb->adminExec("INSERT INTO velno_fin.cliente"
                       " SELECT (jsonb_populate_record(NULL::velno_fin.cliente, to_jsonb(c)"
                       "   || jsonb_build_object('codigo_cliente', g, 'cgc', 'L' || g, 'razao_social', 'Loja ' || g))).*"
                       "   FROM velno_fin.cliente c CROSS JOIN generate_series(3001, 3050) g WHERE c.codigo_cliente = 1009");
    }

    std::unique_ptr<DistribuicaoRede> dist;
};

db::Decimal dec(const char* s) { return db::Decimal::fromUtf8(s); }

TEST_F(DistribuicaoRedeTest, TheStoreListShowsTheChainWithChosenStoresFirstAndBlockedOnesMarked)
{
    tdb->adminExec("INSERT INTO velno_fin.historico_bloqueio_cliente (codigo_cliente, data, tipo, motivo, tipo_motivo)"
                   " VALUES (1009, TIMESTAMP '2025-01-01 10:00', 'B', 'teste', 9)");
    confirma({1010});
    const QList<LojaRede> lojas = dist->lojasDaRede(kPedido);
    QStringList vistas;
    for (const LojaRede& l : lojas)
        vistas << QStringLiteral("%1:%2:%3:%4").arg(l.codigoCliente).arg(l.coluna).arg(int(l.selecionada)).arg(l.descricaoSituacao());
    EXPECT_EQ(vistas.join(u' '), "1010:1:1:Desbloqueado 1008:0:0:Desbloqueado 1009:0:0:Bloqueado");

    // Ticking the blocked store is refused and it stays unticked.
    SelecaoLojas selecao(lojas);
    EXPECT_EQ(selecao.qtdeAdicionada(), 1);
    EXPECT_EQ(selecao.marca(2, true), DistribuicaoRede::mensagemBloqueado());
    EXPECT_FALSE(selecao.lojas()[2].selecionada);
    EXPECT_EQ(selecao.marca(1, true), std::nullopt);
    EXPECT_EQ(selecao.marca(0, false), std::nullopt);
    EXPECT_EQ(selecao.qtdeAdicionada(), 1);

    // A blocked store that reaches the confirmation anyway writes nothing.
    const QString antes = ocupados();
    EXPECT_THROW(confirma({1009}), sales::RecusaDistribuicao);
    EXPECT_EQ(ocupados(), antes);
}

TEST_F(DistribuicaoRedeTest, TwoStoresInOneConfirmationTakeTwoSlotsInEveryRowInOneShortTransaction)
{
    const QList<LojaRede> lojas = escolhe({1009, 1010});
    const quint64 antes = conn().statementCount();
    dist->gravaLojasSelecionadas(kPedido, lojas);
    EXPECT_LE(conn().statementCount() - antes, 4u);
    EXPECT_EQ(conn().transactionDepth(), 0);
    EXPECT_EQ(ocupados(), "7101=1:1009,2:1010 7102=1:1009,2:1010");

    // A later store takes the first free slot; the others keep theirs.
    confirma({1008}, {1009});
    EXPECT_EQ(ocupados(), "7101=1:1008,2:1010 7102=1:1008,2:1010");
}

TEST_F(DistribuicaoRedeTest, ADeselectedStoreTakesItsQuantitiesAndComesBackWithNone)
{
    confirma({1009, 1010});
    poeQuantidade(7101, 1, "3");
    poeQuantidade(7101, 2, "2.5");
    confirma({}, {1009});
    EXPECT_EQ(ocupados(), "7101=2:1010 7102=2:1010");
    EXPECT_EQ(quantidade(7101, 1), "null");
    EXPECT_EQ(quantidade(7101, 2), "2.5");
    confirma({1009});
    EXPECT_EQ(ocupados(), "7101=1:1009,2:1010 7102=1:1009,2:1010");
    EXPECT_EQ(quantidade(7101, 1), "null");

    // No store left: the order's rows go.
    confirma({}, {1009, 1010});
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.pedido_distribuicao_rede"), "0");
}

TEST_F(DistribuicaoRedeTest, FiftyStoresAtMostAndATakenSlotIsNeverOverwritten)
{
    cinquentaLojas();
    // The dialog: the 51st tick is refused.
    SelecaoLojas selecao(dist->lojasDaRede(kPedido));
    ASSERT_EQ(selecao.lojas().size(), 53);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(selecao.marca(i, true), std::nullopt) << i;
    EXPECT_EQ(selecao.marca(50, true), DistribuicaoRede::mensagemLimiteLojas());
    EXPECT_FALSE(selecao.lojas()[50].selecionada);
    EXPECT_EQ(selecao.qtdeAdicionada(), 50);
    dist->gravaLojasSelecionadas(kPedido, selecao.lojas());
    const QString cheios = ocupados();
    EXPECT_TRUE(cheios.contains(QStringLiteral(",50:"))) << cheios.toStdString();

    // Another agent's view of the order still sees free places: its new
    // store finds no slot, and nothing changes.
    QList<LojaRede> outra = dist->lojasDaRede(kPedido);
    for (LojaRede& l : outra)
        if (!l.selecionada) {
            l.selecionada = true;
            break;
        }
    try {
        dist->gravaLojasSelecionadas(kPedido, outra);
        ADD_FAILURE() << "a 51st store was written";
    } catch (const sales::RecusaDistribuicao& e) {
        EXPECT_EQ(e.mensagem(), DistribuicaoRede::mensagemLimiteLojas());
    }
    EXPECT_EQ(ocupados(), cheios);
    EXPECT_EQ(conn().transactionDepth(), 0);
}

TEST_F(DistribuicaoRedeTest, ATotalEqualToTheItemsQuantityIsAcceptedAThousandthMoreIsNot)
{
    confirma({1009, 1010});
    auto dm = novoModulo();
    db::ClientDataSet& ds = lista(*dm, 7102); // 4,5 kg
    EXPECT_EQ(ds.fieldByName(u"TIPO_UNIDADE_MEDIDA").asString(), "KG");
    EXPECT_EQ(ds.fieldByName(u"TOTAL_DISTRIBUIDO").displayFormat(), "###,###0.000");

    ds.edit();
    ds.fieldByName(u"QUANTIDADE_1").setAsDecimal(dec("1.2"));
    EXPECT_EQ(DistribuicaoRede::recusaQuantidade(ds, dec("3.3"), 2), std::nullopt);
    EXPECT_EQ(DistribuicaoRede::recusaQuantidade(ds, dec("3.301"), 2), DistribuicaoRede::mensagemQuantidade());
    EXPECT_EQ(DistribuicaoRede::recusaQuantidade(ds, dec("-0.001"), 2), DistribuicaoRede::mensagemNegativa());
    EXPECT_EQ(DistribuicaoRede::recusaQuantidade(ds, std::nullopt, 1), std::nullopt); // an emptied cell is 0
    EXPECT_EQ(DistribuicaoRede::calculaTotalDistribuido(ds, std::nullopt, 1), dec("0"));

    // The row check: a thousandth above is refused and nothing is written;
    // exactly the quantity is written with its total.
    ds.fieldByName(u"QUANTIDADE_2").setAsDecimal(dec("3.301"));
    EXPECT_THROW(ds.post(), sales::RecusaDistribuicao);
    EXPECT_EQ(quantidade(7102, 1), "null");
    ds.fieldByName(u"QUANTIDADE_2").setAsDecimal(dec("3.3"));
    ds.post();
    EXPECT_EQ(ds.fieldByName(u"TOTAL_DISTRIBUIDO").asDecimal(), dec("4.5"));
    EXPECT_EQ(quantidade(7102, 1), "1.2");
    EXPECT_EQ(quantidade(7102, 2), "3.3");

    ds.edit();
    ds.fieldByName(u"QUANTIDADE_2").setAsDecimal(dec("-1"));
    EXPECT_THROW(ds.post(), sales::RecusaDistribuicao);
    ds.cancel();
}

TEST_F(DistribuicaoRedeTest, EachItemShowsItsUnitsAndWeight)
{
    // Product 1 weighs 1,3 kg a unit, product 2 1 kg.
    item(7103, kPedido, {1, 'P', "0.5", "11.33"});
    item(7104, kPedido, {2, 'U', "3", "25.5", 0, "NULL", "NULL", "0.8"});
    item(7105, kPedido, {2, 'U', "3", "25.5", 1, "0", "7"});
    item(7106, kPedido, {4, 'P', "2", "18", 1, "2.2", "0"});
    struct Caso {
        int item;
        const char* peso;
        const char* unidades;
        const char* unidade;
    };
    const Caso casos[] = {
        {7102, "4.5", "3.462", "KG"}, // kilograms; kilograms over the unit weight
        {7103, "0.5", "1", "KG"},     // less than one unit counts one
        {7104, "2.4", "3", "UN"},     // units x the item's average weight in stock
        {7101, "20", "10", "UN"},     // units x the product's net weight
        {7105, "3", "7", "UN"},       // shipped: the quantity when no weight, the units shipped
        {7106, "2.2", "2", "KG"},     // shipped: the weight shipped, the quantity when no units
    };
    auto dm = novoModulo();
    for (const Caso& c : casos) {
        db::ClientDataSet& ds = lista(*dm, c.item);
        EXPECT_EQ(ds.fieldByName(u"PESO_ITEM").asDecimal(), dec(c.peso)) << c.item;
        EXPECT_EQ(ds.fieldByName(u"QUANTIDADE_ITEM").asDecimal().roundedTo(3), dec(c.unidades)) << c.item;
        EXPECT_EQ(ds.fieldByName(u"TIPO_UNIDADE_MEDIDA").asString(), c.unidade) << c.item;
        EXPECT_TRUE(ds.fieldByName(u"ID_PEDIDO_DISTRIBUICAO_REDE").isNull()) << c.item;
    }
}

TEST_F(DistribuicaoRedeTest, TheGridShowsOneColumnPerStoreAndNoBandWithoutStores)
{
    auto dm = novoModulo();
    dist->inserePedidoDistribuicao(kPedido);
    db::ClientDataSet& ds = lista(*dm, 7101);
    ds.first();
    EXPECT_TRUE(DistribuicaoRede::colunasLojas(ds).isEmpty());

    confirma({1010});
    db::ClientDataSet& com = lista(*dm, 7101);
    com.first();
    const QList<sales::ColunaLoja> colunas = DistribuicaoRede::colunasLojas(com);
    ASSERT_EQ(colunas.size(), 1);
    EXPECT_EQ(colunas[0].slot, 1);
    EXPECT_EQ(colunas[0].titulo, QStringLiteral("1010\rRede Econôm"));
}

TEST_F(DistribuicaoRedeTest, AnItemAddedLaterGetsTheOrdersStores)
{
    confirma({1009, 1010});
    confirma({}, {1009}); // slot 1 free again, slot 2 taken
    item(7103, kPedido, {4, 'P', "2", "18"});
    dist->incluiItem(7103);
    EXPECT_EQ(ocupados(), "7101=2:1010 7102=2:1010 7103=2:1010");
    dist->incluiItem(7103); // once only
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.pedido_distribuicao_rede WHERE sequencial_item_pedido = 7103"), "1");

    // Rebuilding the grid completes any row still missing.
    item(7104, kPedido, {2, 'U', "1", "25.5"});
    dist->inserePedidoDistribuicao(kPedido);
    EXPECT_EQ(ocupados(), "7101=2:1010 7102=2:1010 7103=2:1010 7104=2:1010");

    // An order that is not distributed gets no row.
    tdb->adminExec("UPDATE velno_ven.pedido SET distribuicao_rede = 0 WHERE sequencial_pedido = 7001");
    item(7105, kPedido, {2, 'U', "2", "25.5"});
    dist->incluiItem(7105);
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.pedido_distribuicao_rede WHERE sequencial_item_pedido = 7105"), "0");
}

TEST_F(DistribuicaoRedeTest, GeneratingTheStoresOrdersTwiceGivesTheSameOrders)
{
    confirma({1009, 1010});
    poeQuantidade(7101, 1, "6");
    poeQuantidade(7101, 2, "4");
    poeQuantidade(7102, 2, "1.5");
    const QString resumo =
        QStringLiteral("SELECT string_agg(p.codigo_cliente || ':' || i.sequencial_produto || '=' || trim_scale(i.quantidade)"
                       "                  || '/' || i.valor_total, ' ' ORDER BY p.codigo_cliente, i.sequencial_produto)"
                       "  FROM velno_ven.pedido p JOIN velno_ven.item_pedido i ON i.sequencial_pedido = p.sequencial_pedido"
                       " WHERE p.sequencial_pedido_origem = 7001");
    db::Query gera(conn(), QStringLiteral("CALL pkg_pedido.gera_pedido_distribuicao_rede(:SEQUENCIAL_PEDIDO)"));
    gera.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), kPedido);
    gera.exec();
    // The stores' parts; what no store receives (3 kg) stays with the
    // head office's own customer.
    const QString esperado = QStringLiteral("1008:1=3/33.99 1009:3=6/55.50 1010:1=1.5/17.00 1010:3=4/37.00");
    EXPECT_EQ(scalar(resumo), esperado);
    gera.exec();
    EXPECT_EQ(scalar(resumo), esperado);
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.pedido WHERE sequencial_pedido_origem = 7001"), "3");
    // The parent order is left as it was.
    EXPECT_EQ(scalar("SELECT string_agg(trim_scale(quantidade)::text, ',' ORDER BY sequencial_item_pedido)"
                     "  FROM velno_ven.item_pedido WHERE sequencial_pedido = 7001"),
              "10,4.5");

    // Not distributed any more: no store orders.
    tdb->adminExec("UPDATE velno_ven.pedido SET distribuicao_rede = 0 WHERE sequencial_pedido = 7001");
    gera.exec();
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.pedido WHERE sequencial_pedido_origem = 7001"), "0");
}

} // namespace
