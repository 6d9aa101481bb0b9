// The price context of an item (the three variants of the builder) and the
// price sources: one conformance suite over the fixture and the stand-in.
#include "sales/PriceContext.h"

#include "CenarioPrecos.h"

#include <gtest/gtest.h>

using cenario::D;
using namespace sales;

namespace {

CabecalhoPreco cabecalho()
{
    CabecalhoPreco c;
    c.seqTabelaPreco = 3;
    c.codigoCliente = 1001;
    c.seqCondicaoPagamento = 2;
    c.dataEmissao = QDate(2026, 3, 10);
    c.sequencialRegiaoVenda = 4;
    c.codigoRepresentante = 1;
    c.idEspecieCobranca = 3;
    c.idSecaoComercial = 5;
    c.quantidadePrevista = D("100");
    c.idCampanhaFifo = 7;
    return c;
}

ItemPrecoEntrada item(const char* tipo = "U")
{
    ItemPrecoEntrada i;
    i.seqProduto = 11;
    i.sequencialLinha = 2;
    i.tipoUnidadeMedida = QString::fromLatin1(tipo);
    i.quantidade = D("4");
    i.pesoMedio = D("1.250");
    i.totalQuantidadeItem = D("120");
    i.quantidadeItemFator = D("2.000");
    i.sequencialItemPedido = 901;
    i.idCampanhaFifo = 8;
    return i;
}

EstadoPreco estado(bool porPedido = false) { return EstadoPreco{1, porPedido}; }

// ---------------------------------------------------------------- builder

TEST(PriceContextValidacao, PassesTheFifteenArgumentsOfTheItem)
{
    PriceContext esperado;
    esperado.seqTabelaPreco = 3;
    esperado.seqProduto = 11;
    esperado.codigoEmpresa = 1;
    esperado.codigoCliente = 1001;
    esperado.seqCondicaoPagamento = 2;
    esperado.data = QDate(2026, 3, 10);
    esperado.sequencialLinha = 2;
    esperado.sequencialRegiaoVenda = 4;
    esperado.codigoRepresentante = 1;
    esperado.seqEspecieCobranca = 3;
    esperado.idSecaoComercial = 5;
    esperado.peso = D("5.000");          // 4 units of 1,25 kg
    esperado.quantidadePrevista = D("0");
    esperado.sequencialItemPedido = 901;
    esperado.idCampanhaFifo = 8;          // the item's campaign, not the header's
    // With an empty CondicaoVista the header's condition 2 passes through unchanged, while the
    // header's expected quantity of 100 is dropped to 0 because the state is per item and the
    // campaign comes from the item (8), not the header (7).
    EXPECT_EQ(contexto_preco::validacao(cabecalho(), item(), estado(), ItensPedido::Temporarios, {}), esperado);
}

TEST(PriceContextValidacao, CashConditionReplacesTheHeadersOnTablesPricedByCondition)
{
    struct Caso {
        const char* tipo;
        std::optional<qint64> configurada;
        qint64 condicao;
    };
    // Only the table types CA and CO, with a configured condition, swap the header's condition 2
    // for the configured 9; a UN table, a missing configured condition or an empty type all leave
    // 2 in place.
    const Caso casos[] = {
        {"CA", 9, 9}, {"CO", 9, 9}, {"UN", 9, 2}, {"CA", std::nullopt, 2}, {"", 9, 2},
    };
    for (const Caso& c : casos) {
        const CondicaoVista vista{QString::fromLatin1(c.tipo), c.configurada};
        EXPECT_EQ(contexto_preco::validacao(cabecalho(), item(), estado(), ItensPedido::Temporarios, vista)
                      .seqCondicaoPagamento,
                  c.condicao)
            << c.tipo << " " << c.configurada.value_or(-1);
    }
}

TEST(PriceContextValidacao, WeightAndExpectedQuantityFollowTheNegotiation)
{
    struct Caso {
        const char* nome;
        bool porPedido;
        ItensPedido itens;
        const char* tipo;
        const char* peso;
        const char* prevista;
    };
    // Per-item negotiation fills the weight and leaves the expected quantity at 0: a "U" item
    // weighs 4 x 1.250 = 5, while "P" and "KG" items use the quantity 4 directly. Per-order
    // negotiation zeroes the weight and takes 100 from the header for a new order, or the row's
    // 120 for an edited one.
    const Caso casos[] = {
        {"per item, unit item: units x average weight", false, ItensPedido::Temporarios, "U", "5", "0"},
        {"per item, weight item: its kilograms", false, ItensPedido::Temporarios, "P", "4", "0"},
        {"per item, the price list's KG: its kilograms", false, ItensPedido::Temporarios, "KG", "4", "0"},
        {"per item, edited order: the same", false, ItensPedido::Edicao, "U", "5", "0"},
        {"per order, new order: the header's expected quantity", true, ItensPedido::Temporarios, "U", "0", "100"},
        {"per order, edited order: the row's total", true, ItensPedido::Edicao, "P", "0", "120"},
    };
    for (const Caso& c : casos) {
        const PriceContext ctx = contexto_preco::validacao(cabecalho(), item(c.tipo), estado(c.porPedido), c.itens, {});
        EXPECT_EQ(ctx.peso, D(c.peso)) << c.nome;
        EXPECT_EQ(ctx.quantidadePrevista, D(c.prevista)) << c.nome;
    }
}

TEST(PriceContextFaixa, HeaderConditionAsItIsWithTheBandQuantity)
{
    struct Caso {
        const char* nome;
        bool porPedido;
        ItensPedido itens;
        const char* prevista; // header's expected quantity
        qint64 tabela, campanha;
        const char* quantidade;
    };
    // Per order, the band quantity is the larger of the header's expected quantity and the row's
    // 120: 150 against 120 gives 150, and 100 against 120 gives 120. Per item it is the row's
    // factor, 2.
    const Caso casos[] = {
        {"per order, expected above the items", true, ItensPedido::Temporarios, "150", 30, 7, "150"},
        {"per order, items above the expected", true, ItensPedido::Temporarios, "100", 30, 7, "120"},
        {"per item: the row's factor", false, ItensPedido::Temporarios, "100", 30, 7, "2"},
        {"edited order: header table, row campaign", false, ItensPedido::Edicao, "100", 3, 8, "2"},
    };
    for (const Caso& c : casos) {
        CabecalhoPreco cab = cabecalho();
        cab.quantidadePrevista = D(c.prevista);
        // The last argument, 30, is the band table. It replaces the header's table 3 and keeps the
        // header's campaign 7, except for an edited order, which keeps table 3 and takes the row's
        // campaign 8.
        const PriceContext ctx = contexto_preco::faixa(cab, item(), estado(c.porPedido), c.itens, 30);
        EXPECT_EQ(ctx.seqCondicaoPagamento, 2) << c.nome;
        EXPECT_EQ(ctx.peso, D("0")) << c.nome;
        EXPECT_EQ(ctx.quantidadePrevista, D(c.quantidade)) << c.nome;
        EXPECT_EQ(ctx.seqTabelaPreco, c.tabela) << c.nome;
        EXPECT_EQ(ctx.idCampanhaFifo, c.campanha) << c.nome;
    }
}

TEST(PriceContextRecalculo, SelectedTablesCashConditionHeaderExpectedQuantityNoWeight)
{
    // Recalculation keeps the header's table 3 and swaps in the cash condition 9 of the CA table.
    // Because the state is per order it takes the header's 100, and its weight is 0 even though
    // the item is a "P" weight item.
    const PriceContext ctx =
        contexto_preco::recalculo(cabecalho(), item("P"), estado(true), CondicaoVista{QStringLiteral("CA"), 9});
    EXPECT_EQ(ctx.seqTabelaPreco, 3);
    EXPECT_EQ(ctx.seqCondicaoPagamento, 9);
    EXPECT_EQ(ctx.peso, D("0"));
    EXPECT_EQ(ctx.quantidadePrevista, D("100"));
    EXPECT_EQ(ctx.idCampanhaFifo, 8);
    EXPECT_EQ(ctx.sequencialItemPedido, 901);
}

// ---------------------------------------------------------------- the sources

template <typename Backend>
class FontePrecosConformance : public cenario::SobreCadaFonte<Backend> {};
// Each typed test runs once for every backend listed in cenario::Fontes, so all of them must give
// the same answers.
TYPED_TEST_SUITE(FontePrecosConformance, cenario::Fontes);

TYPED_TEST(FontePrecosConformance, AnswersEveryColumnAsExactDecimals)
{
    using cenario::FatosPreco;
    struct Caso {
        const char* nome;
        FatosPreco fatos;
        bool comCampanha;
    };
    // Each variant copies an earlier one and adds one fact. For example, campanha is
    // acordoAcrescido plus a FIFO price, so it still carries the 2.5 agreement percentage with its
    // surcharge flag set.
    FatosPreco simples;
    simples.preco = D("12.3456");
    simples.minimo = D("11.0001");
    simples.maximo = D("15.9999");
    simples.pesoMinimo = D("2.500");
    FatosPreco liberado = simples;
    liberado.liberado = D("10.5000");
    liberado.pesoLiberado = D("30.000");
    liberado.promocao = D("11.5000");
    FatosPreco acordo = simples;
    acordo.acordoPercentual = D("2.5");
    FatosPreco acordoAcrescido = acordo;
    acordoAcrescido.acordoAcresce = true;
    FatosPreco campanha = acordoAcrescido;
    campanha.fifo = D("9.9000");
    FatosPreco base = simples;
    base.base = FatosPreco::Base::ComProduto;
    base.precoBase = D("13.0000");
    FatosPreco foraBase = simples;
    foraBase.base = FatosPreco::Base::SemProduto;
    const Caso casos[] = {
        {"table prices", simples, false},
        {"released price and promotion", liberado, false},
        {"agreement discount", acordo, false},
        {"agreement surcharge", acordoAcrescido, false},
        {"FIFO price, agreement on it", campanha, true},
        {"campaign not asked: no FIFO price", campanha, false},
        {"base table pricing the product", base, false},
        {"base table without the product", foraBase, false},
    };
    // The pre-incremented counter gives each case its own arrangement number, from 1 to 8, on the
    // same backend.
    int n = 0;
    for (const Caso& c : casos) {
        const cenario::Arranjo a = this->backend.arranja(c.fatos, ++n, c.comCampanha);
        const PrecosItem p = this->backend.fonte().precos(
            cenario::contexto(a, this->backend.hoje(), c.comCampanha ? a.campanha : 0));
        // The expected PrecosItem is built from the same facts and arrangement, so every column is
        // compared as an exact decimal and not just the table price.
        EXPECT_EQ(p, cenario::respostaEsperada(c.fatos, a, c.comCampanha)) << c.nome;
    }
}

TYPED_TEST(FontePrecosConformance, ProductOutsideTheTableIsNotReleased)
{
    cenario::FatosPreco fatos;
    // With the product left out of the table, every price column must come back as zero and the
    // sale is not released.
    fatos.naTabela = false;
    const cenario::Arranjo a = this->backend.arranja(fatos, 1, false);
    const PrecosItem p = this->backend.fonte().precos(cenario::contexto(a, this->backend.hoje()));
    EXPECT_EQ(p.vendaLiberada, 0);
    EXPECT_EQ(p.precoTabela, D("0"));
    EXPECT_EQ(p.precoMinimo, D("0"));
    EXPECT_EQ(p.precoMaximo, D("0"));
}

TYPED_TEST(FontePrecosConformance, CashConditionOfTablesPricedByCondition)
{
    // With 2 configured, aplicada(5) gives 2 for the CA and CO tables and falls back to the passed
    // 5 for a UN table and for 9799, which was never registered.
    this->backend.condicaoConfigurada(2);
    this->backend.tipoTabela(9701, QStringLiteral("CA"));
    this->backend.tipoTabela(9702, QStringLiteral("CO"));
    this->backend.tipoTabela(9703, QStringLiteral("UN"));
    FontePrecos& f = this->backend.fonte();
    EXPECT_EQ(f.condicaoVista(9701).aplicada(5), 2);
    EXPECT_EQ(f.condicaoVista(9702).aplicada(5), 2);
    EXPECT_EQ(f.condicaoVista(9703).aplicada(5), 5);
    EXPECT_EQ(f.condicaoVista(9799).aplicada(5), 5) << "a table that does not exist";
}

TYPED_TEST(FontePrecosConformance, NoConfiguredCashConditionKeepsTheHeaders)
{
    // Without a configured condition, even a CA table keeps the condition passed to aplicada.
    this->backend.condicaoConfigurada(std::nullopt);
    this->backend.tipoTabela(9701, QStringLiteral("CA"));
    EXPECT_EQ(this->backend.fonte().condicaoVista(9701).aplicada(5), 5);
}

} // namespace
