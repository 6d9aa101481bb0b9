// Quantity bands of an order negotiated per order on the stand-in: what
// remains of the expected quantity, the minimum-price column with its
// highlight, and "&Calcular" with its question, its refusal and its
// repricing.
//
// Table 7 ('CA', quantity bands; condition 1 adds nothing) prices, per item:
//   product 1 (1001, weighed in kg, 1,3 kg a unit): minimum 37,00 up to 10
//     units, 36,00 up to 50, 34,50 beyond; maximum 48,00;
//   product 3 (1003, 6 units count as one): minimum 8,50 up to 5, 8,20 beyond;
//   product 4 (1004, weighed in kg, 0,5 kg a unit): minimum 17,10, no bands.
#include "ItemBancoFixture.h"

#include "sales/FaixasPedido.h"

#include <deque>

using namespace itembanco;
using sales::ColunaPrecoMinimo;
using sales::FaixasPedido;
using sales::ResultadoCalcular;

namespace {

class Pessoa : public sales::EfeitosFaixas {
public:
    QStringList perguntas;
    std::deque<bool> respostas;
    QList<sales::ResultadoValidacao> recusas;

    bool pergunta(const QString& texto) override
    {
        perguntas << texto;
        return proximaResposta(respostas, texto);
    }
    void mostraRecusa(const sales::ResultadoValidacao& r) override { recusas << r; }
};

class FaixasPedidoTest : public ItemBancoTest {
protected:
    void SetUp() override
    {
        ItemBancoTest::SetUp();
        if (IsSkipped())
            return;
        chamada.negociacaoPorPedido = true;
        faixas = std::make_unique<FaixasPedido>(efeitos->validacao(), pessoa);
        dm->eventosJanela.CDS_TempItemPedidoAfterOpen = [this](db::ClientDataSet&) { faixas->atualizaRestante(); };
    }
    void TearDown() override
    {
        faixas.reset();
        ItemBancoTest::TearDown();
    }

    // An order of table 7 negotiated for `prevista` units with three items
    // at band-1 prices: 30 units of product 1, 60 of product 3 (10 counted)
    // and 10 of product 4: 50 counted in all.
    qint64 pedidoComTresItens(const char* prevista)
    {
        const qint64 p = novoPedido({.tabela = 7, .prevista = prevista, .fechado = "0"});
        inclui(1, "30", "40");
        inclui(3, "60", "9");
        inclui(4, "10", "18");
        return p;
    }
    // "product:unit price" of every order item, by product.
    QString precosDoPedido(qint64 pedido) const
    {
        return scalar(QStringLiteral("SELECT string_agg(sequencial_produto || ':' || trim_scale(valor_unitario), ' '"
                                     " ORDER BY sequencial_produto) FROM velno_ven.item_pedido WHERE sequencial_pedido = %1")
                          .arg(pedido));
    }
    QString cabecalho(const char* campo) const
    {
        const db::Field& f = dm->CDS_Pedido().fieldByName(QString::fromLatin1(campo));
        return f.isNull() ? QStringLiteral("null") : f.asDecimal().normalized().toString();
    }

    Pessoa pessoa;
    std::unique_ptr<FaixasPedido> faixas;
};

TEST(Restante, NeverBelowZero)
{
    const struct {
        const char* prevista;
        const char* itens;
        const char* restante;
    } casos[] = {{"100", "50", "50"}, {"100", "100", "0"}, {"100", "120", "0"}, {"0", "3", "0"}};
    for (const auto& c : casos)
        EXPECT_EQ(FaixasPedido::restante(D(c.prevista), D(c.itens)), D(c.restante)) << c.prevista << " " << c.itens;
}

TEST_F(FaixasPedidoTest, RestanteFollowsTheItemsAndTheExpectedQuantity)
{
    novoPedido({.tabela = 7, .prevista = "100", .fechado = "0"});
    inclui(3, "60", "9"); // 10 counted
    EXPECT_EQ(cabecalho("RESTANTE_MIX_PRODUTO"), "90");
    inclui(1, "110", "40"); // 120 counted in all: nothing remains, never -20
    EXPECT_EQ(cabecalho("RESTANTE_MIX_PRODUTO"), "0");

    // The agent raises the expected quantity: the target box follows it.
    dm->CDS_Pedido().fieldByName(u"QUANTIDADE_PREVISTA").setValue(dec("150"));
    EXPECT_EQ(faixas->saiQuantidadePrevista(100), std::optional<qint64>(150));
    EXPECT_EQ(cabecalho("RESTANTE_MIX_PRODUTO"), "30");
    EXPECT_EQ(faixas->saiQuantidadePrevista(150), std::nullopt);
}

TEST_F(FaixasPedidoTest, TheTargetQuantityMarksTheHeaderAndPicksTheBand)
{
    novoPedido({.tabela = 7});
    db::ClientDataSet bandas;
    using db::FieldDef;
    auto numero = [](const char* n) { return FieldDef{.name = QString::fromLatin1(n), .type = db::FieldType::Decimal, .precision = 10}; };
    auto texto = [](const char* n) { return FieldDef{.name = QString::fromLatin1(n), .type = db::FieldType::Text, .size = 20}; };
    bandas.createDataSet({numero("VARIACAO_UNIDADE_VENDIDA"), numero("FAIXA1"), numero("FAIXA2"), numero("FAIXA3"),
                          texto("TITULO_FAIXA1"), texto("TITULO_FAIXA2"), texto("TITULO_FAIXA3")});
    EXPECT_EQ(faixas->saiQtdePretendida(bandas, 20), std::nullopt); // no rows: nothing changes
    EXPECT_EQ(cabecalho("FECHADO"), "null");

    bandas.appendRecord({dec("1"), dec("10"), dec("50"), dec("100"), QStringLiteral("ATÉ 10"), QStringLiteral("ATÉ 50"),
                         QStringLiteral("ATÉ 100")});
    const struct {
        qint64 quantidade;
        int faixa;
    } casos[] = {{10, 1}, {11, 2}, {50, 2}, {500, 3}};
    for (const auto& c : casos) {
        EXPECT_EQ(faixas->saiQtdePretendida(bandas, c.quantidade), std::optional<int>(c.faixa)) << c.quantidade;
        EXPECT_EQ(cabecalho("FECHADO"), "0");
        EXPECT_EQ(cabecalho("QUANTIDADE_PREVISTA"), QString::number(c.quantidade));
    }
    EXPECT_TRUE(faixas->configuraFaixas());

    // Another table, negotiated per item: no target, the header forgets it.
    chamada.negociacaoPorPedido = false;
    EXPECT_FALSE(faixas->configuraFaixas());
    EXPECT_EQ(cabecalho("FECHADO"), "null");
    EXPECT_EQ(cabecalho("QUANTIDADE_PREVISTA"), "null");
    EXPECT_EQ(faixas->saiQtdePretendida(bandas, 20), std::optional<int>(0));
    EXPECT_EQ(cabecalho("FECHADO"), "null");
}

TEST_F(FaixasPedidoTest, TheMinimumColumnInOneStatementWithTheItemsBelowIt)
{
    pedidoComTresItens("5");
    // The table's minimum of product 1 rises after it was sold.
    tdb->adminExec("UPDATE velno_ven.item_preco SET preco_minimo = 45 WHERE sequencial_tabela_preco = 7"
                   " AND sequencial_produto = 1");
    const quint64 antes = conn().statementCount();
    const ColunaPrecoMinimo col = faixas->preencheColunaPrecoMinimo();
    EXPECT_EQ(conn().statementCount() - antes, 1u);
    ASSERT_TRUE(col.preenchida);
    ASSERT_EQ(col.itens.size(), 3);

    // Priced for the items' 50 (more than the 5 expected): band 2.
    db::ClientDataSet& itens = dm->CDS_TempItemPedido();
    QStringList vistos;
    for (const sales::MinimoItem& m : col.itens) {
        ASSERT_TRUE(itens.gotoBookmark(m.rowId));
        vistos << QStringLiteral("%1:%2:%3:%4")
                      .arg(m.sequencialProduto)
                      .arg(itens.fieldByName(u"PRECO_MINIMO").asDecimal().toString(), m.minimo.normalized().toString())
                      .arg(m.abaixo);
    }
    vistos.sort();
    EXPECT_EQ(vistos, (QStringList{"1:44.0000:44:1", "3:8.2000:8.2:0", "4:17.1000:17.1:0"}));
    EXPECT_TRUE(col.algumAbaixo());
    EXPECT_EQ(faixas->verificaPrecoMinimo(), std::optional<bool>(true));
    // Display only: nothing pending, nothing written.
    EXPECT_EQ(itens.changeCount(), 0);
    EXPECT_EQ(temporario(1), "40|37|1560");

    // The highlight, only for a user who may release prices, not while editing.
    const auto estilo = [](bool permite, bool editando, bool selecionada, const char* valor) {
        return FaixasPedido::estiloItem(permite, editando, selecionada, D(valor), D("44"));
    };
    EXPECT_EQ(estilo(true, false, false, "40").cores.texto, sales::lista::Cor::Vermelho);
    EXPECT_TRUE(estilo(true, false, false, "40").mostraPainel);
    EXPECT_EQ(estilo(false, false, false, "40").cores.texto, sales::lista::Cor::Preto);
    EXPECT_FALSE(estilo(false, false, false, "40").mostraPainel);
    EXPECT_EQ(estilo(true, true, true, "40").cores, (sales::lista::CoresCelula{sales::lista::Cor::Branco, sales::lista::Cor::AzulEscuro}));
    EXPECT_EQ(estilo(true, false, false, "44").cores.texto, sales::lista::Cor::Preto);

    // A header that is not negotiated shows no column.
    dm->CDS_Pedido().fieldByName(u"FECHADO").setNull();
    EXPECT_FALSE(faixas->preencheColunaPrecoMinimo().preenchida);
    EXPECT_EQ(faixas->verificaPrecoMinimo(), std::nullopt);
}

TEST_F(FaixasPedidoTest, CalcularAnsweredNoChangesNothing)
{
    const qint64 pedido = pedidoComTresItens("100");
    const QString antes = precosDoPedido(pedido);
    EXPECT_EQ(antes, "1:40 3:9 4:18");
    pessoa.respostas = {false};

    const ResultadoCalcular r = faixas->calcular(&lista);
    EXPECT_EQ(r.fim, ResultadoCalcular::Fim::Desistiu);
    EXPECT_EQ(pessoa.perguntas,
              QStringList{"ATENÇÃO! A Quantidade Prevista Negociada não foi atingida. Deseja atualizar a quantidade "
                          "prevista e prosseguir?\r\n(Obs: O Valor Unitário Mínimo será calculado com base na nova "
                          "quantidade prevista)."});
    EXPECT_EQ(precosDoPedido(pedido), antes);
    EXPECT_EQ(temporario(3), "9|8.2|540");
    EXPECT_EQ(cabecalho("QUANTIDADE_PREVISTA"), "100");
    EXPECT_EQ(cabecalho("RESTANTE_MIX_PRODUTO"), "50");
    // The column was refilled.
    ASSERT_TRUE(dm->CDS_TempItemPedido().locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    EXPECT_EQ(dm->CDS_TempItemPedido().fieldByName(u"PRECO_MINIMO").asDecimal(), D("8.2"));
}

TEST_F(FaixasPedidoTest, ARefusalMidwayLeavesEveryPriceAsItWas)
{
    const qint64 pedido = pedidoComTresItens("100");
    // Product 3 may now be sold for at most 8,00: its new minimum, 8,20, is refused.
    tdb->adminExec("UPDATE velno_ven.item_preco SET preco_maximo = 8 WHERE sequencial_tabela_preco = 7"
                   " AND sequencial_produto = 3");
    pessoa.respostas = {true};

    const ResultadoCalcular r = faixas->calcular(&lista);
    EXPECT_EQ(r.fim, ResultadoCalcular::Fim::Recusado);
    EXPECT_EQ(r.codigoRecusado, "1003");
    ASSERT_EQ(pessoa.recusas.size(), 1);
    EXPECT_EQ(pessoa.recusas[0].regra, sales::RegraValidacao::Maximo);
    EXPECT_EQ(pessoa.recusas[0].mensagem,
              "Nenhum preço foi recalculado: o item 1003 - REFRIGERANTE COLA 2L foi recusado.\r"
              "O valor máximo permitido do produto (1003 - REFRIGERANTE COLA 2L)  é de R$ 8,0000");
    EXPECT_EQ(precosDoPedido(pedido), "1:40 3:9 4:18");
    EXPECT_EQ(temporario(1), "40|34.5|1560");
    EXPECT_EQ(temporario(4), "18|17.1|90");
    EXPECT_EQ(cabecalho("QUANTIDADE_PREVISTA"), "100");
    EXPECT_EQ(scalar(QStringLiteral("SELECT trim_scale(quantidade_prevista) FROM velno_ven.pedido WHERE sequencial_pedido = %1")
                         .arg(pedido)),
              "100");
    lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 1);
    EXPECT_EQ(lista.fieldByName(u"VALOR_UNITARIO").asDecimal(), D("40"));
}

TEST_F(FaixasPedidoTest, CalcularAnsweredYesRepricesEveryItemForTheItemsTotal)
{
    const qint64 pedido = pedidoComTresItens("100");
    pessoa.respostas = {true};

    const ResultadoCalcular r = faixas->calcular(&lista);
    EXPECT_EQ(r.fim, ResultadoCalcular::Fim::Recalculado);
    EXPECT_TRUE(pessoa.recusas.isEmpty());
    EXPECT_EQ(r.itensRecalculados, 3);
    // Band 2 of 50 units for products 1 and 3; product 4 has no bands.
    EXPECT_EQ(precosDoPedido(pedido), "1:36 3:8.2 4:17.1");
    EXPECT_EQ(itemPedido(pedido, 3), "60|8.2|8.2");
    EXPECT_EQ(temporario(1), "36|36|1404");
    EXPECT_EQ(temporario(3), "8.2|8.2|492");
    EXPECT_EQ(temporario(4), "17.1|17.1|85.5");
    EXPECT_EQ(cabecalho("QUANTIDADE_PREVISTA"), "50");
    EXPECT_EQ(cabecalho("RESTANTE_MIX_PRODUTO"), "0");
    EXPECT_EQ(scalar(QStringLiteral("SELECT trim_scale(quantidade_prevista) FROM velno_ven.pedido WHERE sequencial_pedido = %1")
                         .arg(pedido)),
              "50");
    // The items as stored, with their minimum shown; the price list follows.
    db::ClientDataSet& itens = dm->CDS_TempItemPedido();
    ASSERT_TRUE(itens.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 1));
    EXPECT_EQ(itens.fieldByName(u"VALOR_UNITARIO").asDecimal(), D("36"));
    EXPECT_EQ(itens.fieldByName(u"PRECO_MINIMO").asDecimal(), D("36"));
    EXPECT_TRUE(r.listaAlterada);
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 1));
    EXPECT_EQ(lista.fieldByName(u"VALOR_UNITARIO").asDecimal(), D("36"));
    EXPECT_EQ(lista.fieldByName(u"VALOR_TOTAL").asDecimal(), D("1404"));
    EXPECT_EQ(faixas->verificaPrecoMinimo(), std::optional<bool>(false));
}

} // namespace
