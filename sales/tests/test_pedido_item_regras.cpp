// The order item dialog's rules without a window: a price list built in
// memory, the product data and the stock from a table, prices from the
// fixture price source; and the database side of the dialog on the stand-in.
#include "sales/PedidoItemRegras.h"

#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "sales/tests/ListaItemDialogo.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

using db::Decimal;
using namespace sales;
using namespace sales::pedido_item;

namespace {

// Builds decimals from text, so expected values are exact and never pass through binary floating
// point.
Decimal d(const char* texto)
{
    return Decimal::fromUtf8(texto);
}
// Wraps the decimal in a QVariant for setValue and locate.
QVariant dv(const char* texto)
{
    return QVariant::fromValue(d(texto));
}

// The products of the tests:
//  10 code 1010 QUEIJO PRATO PEÇA: measured and billed in KG, 3,500 kg a piece;
//  20 code 1020 IOGURTE: a unit, boxes of 12, 0,170 kg each;
//  30 code 1030 BANDEJA: a unit without a package size;
//  40 code 1040 LINGUIÇA: measured in KG but weighed and billed by the box
//     (CX), boxes of 4 pieces, 5 kg a piece; its reserved stock weighs 4,800
//     a piece on average.
class DadosFixos : public DadosItem {
public:
    // The fields go in order: order unit, weighing unit, billing unit, package size, net weight of
    // a piece, average weight, product line. Product 40's average of 4.800 differs from its 5.000
    // net weight.
    DadosFixos()
    {
        produtos.insert(10, {QStringLiteral("KG"), QStringLiteral("KG"), QStringLiteral("KG"), d("1"), d("3.500"), d("3.500"), 7});
        produtos.insert(20, {QStringLiteral("UN"), QString(), QStringLiteral("UN"), d("12"), d("0.170"), d("0.170"), 8});
        // Product 30 has a null package size, which is the case where no weight can be estimated.
        produtos.insert(30, {QStringLiteral("UN"), QString(), QStringLiteral("UN"), Decimal(), d("0.400"), d("0.400"), 8});
        produtos.insert(40, {QStringLiteral("KG"), QStringLiteral("CX"), QStringLiteral("CX"), d("4"), d("5.000"), d("4.800"), 7});
        // Only product 10 has stock: 12 units weighing 42 kg.
        estoque.insert(10, {d("12"), d("42.000")});
    }
    std::optional<ProdutoItem> produto(qint64 seq) override
    {
        // An unknown sequence gives no product, as the database source does.
        if (!produtos.contains(seq))
            return std::nullopt;
        return produtos.value(seq);
    }
    EstoqueVendas estoqueVendas(qint64 seq, qint64 campanha) override
    {
        // Records every campaign asked for, so tests can check which campaign the rules used.
        // Products without stock give a default-valued EstoqueVendas from QHash::value.
        campanhasDoEstoque << campanha;
        return estoque.value(seq);
    }
    // Records (product, price) instead of writing to a temporary item.
    void gravaPrecoMinimo(const Decimal& preco, qint64 seq) override { minimos << qMakePair(seq, preco); }

    QHash<qint64, ProdutoItem> produtos;
    QHash<qint64, EstoqueVendas> estoque;
    QList<QPair<qint64, Decimal>> minimos;
    QList<qint64> campanhasDoEstoque;
};

// Builds a price set with the sale released, the minimum given and every other price defaulting to
// "0".
PrecosItem precosCom(const char* minimo, const char* tabela = "0", const char* liberado = "0", const char* acordo = "0",
                     const char* promocao = "0")
{
    PrecosItem p;
    p.vendaLiberada = 1;
    p.precoMinimo = d(minimo);
    p.precoTabela = d(tabela);
    p.precoLiberado = d(liberado);
    p.precoAcordo = d(acordo);
    p.precoPromocao = d(promocao);
    return p;
}

// An in-memory product list plus a header for table 3, customer 1001, condition 2 and an expected
// quantity of 300 in company 1. Every product is priced with a minimum of 9.5 and a table price of
// 10 unless a test redefines it.
class ItemRegras : public ::testing::Test {
protected:
    static constexpr qint64 kTabela = 3;

    void SetUp() override
    {
        using db::FieldDef;
        using db::FieldType;
        // Integers are stored as decimals with scale 0.
        auto inteiro = [](const char* n) { return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Decimal, .precision = 10, .scale = 0}; };
        auto texto = [](const char* n) { return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Text, .size = 100}; };
        auto decimal = [](const char* n, int escala) { return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Decimal, .precision = 15, .scale = escala}; };
        lista.createDataSet({inteiro("SEQUENCIAL_PRODUTO"), FieldDef{.name = QStringLiteral("CODIGO_PRODUTO"), .type = FieldType::Decimal, .scale = -1},
                             texto("DESCRICAO"), texto("UNIDADE_MEDIDA_PEDIDO"), decimal("QUANTIDADE", 3),
                             decimal("VALOR_UNITARIO", 4), decimal("VALOR_TOTAL", 2), texto("OBSERVACAO_ITEM"),
                             inteiro("ID_CAMPANHA_FIFO"), decimal("TOTAL_QUANTIDADE_ITEM", 3)});
        linha(10, 1010, "QUEIJO PRATO PEÇA", "KG");
        linha(20, 1020, "IOGURTE NATURAL 170G", "UN");
        linha(30, 1030, "BANDEJA DE FRIOS", "UN");
        // Product 40's row starts in UN even though it is measured in KG.
        linha(40, 1040, "LINGUIÇA TOSCANA", "UN");
        lista.first();

        ctx.cabecalho.seqTabelaPreco = kTabela;
        ctx.cabecalho.codigoCliente = 1001;
        ctx.cabecalho.seqCondicaoPagamento = 2;
        ctx.cabecalho.quantidadePrevista = d("300");
        ctx.estado.codigoEmpresa = 1;
        // The table's unit is UN, the unit the price requests normally work in.
        precos.defineTabela(kTabela, QStringLiteral("UN"));
        for (qint64 p : {10, 20, 30, 40})
            precos.define(kTabela, p, precosCom("9.5000", "10.0000"));
    }

    void linha(qint64 seq, qint64 codigo, const char* descricao, const char* unidade)
    {
        lista.appendRecord({QVariant::fromValue(Decimal::fromInt(seq)), QVariant::fromValue(Decimal::fromInt(codigo)),
                            QString::fromUtf8(descricao), QString::fromLatin1(unidade), QVariant(), QVariant(),
                            QVariant(), QVariant(), QVariant()});
    }

    // The caller's part: the product's row current and in edit, the rules made.
    PedidoItemRegras& regras(qint64 codigo = 1010)
    {
        // Locating makes the product's row current. EXPECT lets a missing code report without
        // stopping the test.
        EXPECT_TRUE(lista.locate(QStringLiteral("CODIGO_PRODUTO"), QVariant::fromValue(Decimal::fromInt(codigo))));
        // The row is put in edit before the rules are built, because the rules write straight into
        // it.
        lista.edit();
        // Each call replaces the previous rules object. r owns the new one, so the returned
        // reference stays valid until the next call.
        r = std::make_unique<PedidoItemRegras>(lista, CamposItem{}, ctx, dados, precos, efeitos);
        return *r;
    }
    void set(const char* campo, const QVariant& v) { lista.fieldByName(QString::fromLatin1(campo)).setValue(v); }
    Decimal get(const char* campo) const { return lista.fieldByName(QString::fromLatin1(campo)).asDecimal(); }
    QString texto(const char* campo) const { return lista.fieldByName(QString::fromLatin1(campo)).asString(); }

    // The product list the rules read and write, one row per product.
    db::ClientDataSet lista;
    ContextoItem ctx;
    DadosFixos dados;
    // The fixed price source also records every price context requested, which pedidos() returns.
    FontePrecosFixa precos;
    EfeitosItem efeitos;
    std::unique_ptr<PedidoItemRegras> r;
};

// ---------------------------------------------------------------- the line

struct CasoLinha {
    const char* caso;
    qint64 codigo;
    const char* unidade;
    const char* quantidade;
    const char* preco;
    const char* total;               // VALOR_TOTAL written (the stored item's value)
    bool mostraPeso;
    // nullopt when the line's weight cannot be estimated.
    std::optional<const char*> peso; // estimated weight of the line
};

class Linha : public ItemRegras, public ::testing::WithParamInterface<CasoLinha> {};

TEST_P(Linha, TotalAndEstimatedWeight)
{
    const CasoLinha& c = GetParam();
    PedidoItemRegras& regra = regras(c.codigo);
    set("UNIDADE_MEDIDA_PEDIDO", QString::fromLatin1(c.unidade));
    set("QUANTIDADE", dv(c.quantidade));
    set("VALOR_UNITARIO", dv(c.preco));
    // recalcula writes VALOR_TOTAL into the row and returns the same total along with the weight
    // display.
    const Recalculo rec = regra.recalcula();
    EXPECT_EQ(get("VALOR_TOTAL"), d(c.total)) << c.caso;
    EXPECT_EQ(rec.valorTotal, d(c.total)) << c.caso;
    EXPECT_EQ(rec.mostraPeso, c.mostraPeso) << c.caso;
    if (c.peso)
        EXPECT_EQ(rec.pesoEstimado, std::optional<Decimal>(d(*c.peso))) << c.caso;
    else
        EXPECT_EQ(rec.pesoEstimado, std::nullopt) << c.caso;
}

INSTANTIATE_TEST_SUITE_P(
    PedidoItem, Linha,
    ::testing::Values(
        // A product weighed in kilograms sold in pieces: price × pieces × weight of a piece.
        CasoLinha{"kg product in units", 1010, "UN", "3", "10.0000", "105.00", true, "10.500"},
        CasoLinha{"kg product in kilos", 1010, "KG", "2.5", "10.0000", "25.00", false, std::nullopt},
        CasoLinha{"unit product", 1020, "UN", "24", "2.3456", "56.29", true, "0.34"},
        // Cents are rounded the way the stored item's are: halves to even.
        CasoLinha{"half cent down to even", 1020, "UN", "1", "0.1250", "0.12", true, "0.014167"},
        CasoLinha{"half cent up to even", 1020, "UN", "1", "0.1350", "0.14", true, "0.014167"},
        // No package size: the weight cannot be estimated (and nothing is divided by 0).
        CasoLinha{"no package size", 1030, "UN", "5", "3.0000", "15.00", true, std::nullopt},
        // Weighed by the box: the stored item (and so the dialog) values it by
        // its quantity; the estimate uses the reserved stock's average weight.
        CasoLinha{"weighed in boxes", 1040, "UN", "2", "10.0000", "20.00", true, "2.4"},
        CasoLinha{"nothing typed", 1020, "UN", "0", "0", "0.00", true, "0"}),
    [](const auto& info) { return QString::fromLatin1(info.param.caso).replace(u' ', u'_').replace(u',', u'_').toStdString(); });

TEST_F(ItemRegras, NullQuantityAndPriceAreWrittenAsZero)
{
    PedidoItemRegras& regra = regras(1020);
    // Neither quantity nor price was set, yet both come back non-null and the total is zero.
    regra.recalcula();
    EXPECT_FALSE(lista.fieldByName(QStringLiteral("QUANTIDADE")).isNull());
    EXPECT_FALSE(lista.fieldByName(QStringLiteral("VALOR_UNITARIO")).isNull());
    EXPECT_EQ(get("VALOR_TOTAL"), d("0"));
}

// ---------------------------------------------------------------- unit choice

TEST_F(ItemRegras, ChoosingTheUnitWritesItClearsTheQuantityAndShowsInTheEditedOrderItem)
{
    // A one-field order item stands in for the item being edited. Its unit description changes
    // only while it is in edit.
    db::ClientDataSet itemEdicao;
    itemEdicao.createDataSet({db::FieldDef{.name = QStringLiteral("DESC_TIPO_UNIDADE_MEDIDA"), .type = db::FieldType::Text, .size = 10}});
    itemEdicao.appendRecord({QStringLiteral("Unidade")});
    itemEdicao.edit();
    // The rules reach this dataset through a pointer, so it must outlive them.
    efeitos.itemPedidoEdicao = &itemEdicao;
    PedidoItemRegras& regra = regras(1010);
    set("QUANTIDADE", dv("3"));
    set("VALOR_UNITARIO", dv("10"));

    // Switching to kilos writes KG and zeroes the quantity, which drops the total from 30 to 0.
    // The weight line is hidden and the quantity takes three decimals.
    Recalculo rec = regra.escolheUnidade(Unidade::Quilos);
    EXPECT_EQ(texto("UNIDADE_MEDIDA_PEDIDO"), QStringLiteral("KG"));
    EXPECT_EQ(regra.unidade(), Unidade::Quilos);
    EXPECT_EQ(get("QUANTIDADE"), d("0"));
    EXPECT_EQ(get("VALOR_TOTAL"), d("0"));
    EXPECT_FALSE(rec.mostraPeso);
    EXPECT_EQ(itemEdicao.fieldByName(QStringLiteral("DESC_TIPO_UNIDADE_MEDIDA")).asString(), QStringLiteral("Peso"));
    EXPECT_EQ(formatoQuantidade(regra.unidade()), QStringLiteral(",0.000"));

    set("QUANTIDADE", dv("2"));
    // Back to unit: UN, quantity cleared again, weight shown and whole-number format.
    rec = regra.escolheUnidade(Unidade::Unidade);
    EXPECT_EQ(texto("UNIDADE_MEDIDA_PEDIDO"), QStringLiteral("UN"));
    EXPECT_EQ(get("QUANTIDADE"), d("0"));
    EXPECT_TRUE(rec.mostraPeso);
    EXPECT_EQ(itemEdicao.fieldByName(QStringLiteral("DESC_TIPO_UNIDADE_MEDIDA")).asString(), QStringLiteral("Unidade"));
    EXPECT_EQ(formatoQuantidade(regra.unidade()), QStringLiteral("0"));

    // Browsing, the order item is left alone.
    itemEdicao.post();
    regra.escolheUnidade(Unidade::Quilos);
    EXPECT_EQ(itemEdicao.fieldByName(QStringLiteral("DESC_TIPO_UNIDADE_MEDIDA")).asString(), QStringLiteral("Unidade"));
}

// ---------------------------------------------------------------- minimum price

// The dialog proposes the validation's own minimum: the same price context
// (in the order's mode) and the same floors, so the price it proposes is
// never one the validation refuses.
struct CasoMinimo {
    const char* caso;
    PrecosItem precos;
    RegrasVenda regras;
    bool acordoAcrescer;
    const char* minimo;
};

class Minimo : public ItemRegras, public ::testing::WithParamInterface<CasoMinimo> {};

TEST_P(Minimo, TheProposedMinimumIsTheOneTheRulesHold)
{
    const CasoMinimo& c = GetParam();
    // The rules and the agreement flag are set before the rules object is built by regras().
    ctx.regras = c.regras;
    ctx.condicaoDescontoAcrescer = c.acordoAcrescer;
    precos.define(kTabela, 20, c.precos);
    PedidoItemRegras& regra = regras(1020);
    set("QUANTIDADE", dv("12"));
    EXPECT_EQ(regra.calculaPrecoMinimo(), d(c.minimo)) << c.caso;
    // The proposed minimum is also stored for product 20.
    EXPECT_EQ(dados.minimos.last(), qMakePair(qint64(20), d(c.minimo))) << c.caso;
}

// The three flag combinations the cases use: no table rules, table rules, and table rules allowing
// sales below the table.
const RegrasVenda kSemRegraTabela{false, false};
const RegrasVenda kRegrasTabela{false, true};
const RegrasVenda kAbaixoTabela{true, true};

// Without table rules, the released 11 is proposed over the agreement 12 and the promotion 13.
// Table rules raise a promotion of 8.5 to the table's minimum of 9, while selling below the table
// keeps 8.5. With a surcharge agreement, 12 is proposed. With no minimum, the table price 10 is
// used. 9.00005 rounds half away from zero to 9.0001, unlike cents.
INSTANTIATE_TEST_SUITE_P(
    PedidoItem, Minimo,
    ::testing::Values(
        CasoMinimo{"released wins without table rules", precosCom("9", "10", "11", "12", "13"), kSemRegraTabela, false, "11"},
        CasoMinimo{"promotion when nothing else", precosCom("9", "10", "0", "0", "13"), kSemRegraTabela, false, "13"},
        CasoMinimo{"a promotion below the table's minimum is raised to it", precosCom("9", "10", "0", "0", "8.5"),
                   kRegrasTabela, false, "9"},
        CasoMinimo{"selling below the table holds no floor", precosCom("9", "10", "0", "0", "8.5"), kAbaixoTabela,
                   false, "8.5"},
        CasoMinimo{"the agreement with surcharge", precosCom("9", "10", "0", "12"), kRegrasTabela, true, "12"},
        CasoMinimo{"table price when no minimum", precosCom("0", "10"), kRegrasTabela, false, "10"},
        CasoMinimo{"4 places, halves away from zero", precosCom("9.00005", "10"), kRegrasTabela, false, "9.0001"}),
    [](const auto& info) { return QString::fromLatin1(info.param.caso).replace(u' ', u'_').replace(u',', u'_').replace(u'\'', u'_').toStdString(); });

// Per-order negotiation: a new order's item is priced for the header's
// expected quantity, an edited order's item for the order's total on its row.
TEST_F(ItemRegras, TheMinimumIsAskedInTheOrdersMode)
{
    ctx.estado.negociacaoPorPedido = true;
    precos.define(kTabela, 20, precosCom("2.1000", "2.5000"));
    // A new order's temporary item is priced for the header's 300, an edited order's item for the
    // row's TOTAL_QUANTIDADE_ITEM of 120, and weight is 0 both times.
    for (const auto& [itens, esperado] : {std::pair{ItensPedido::Temporarios, "300"}, std::pair{ItensPedido::Edicao, "120"}}) {
        ctx.itens = itens;
        PedidoItemRegras& regra = regras(1020);
        set("QUANTIDADE", dv("12"));
        set("TOTAL_QUANTIDADE_ITEM", dv("120"));
        regra.calculaPrecoMinimo();
        // Every price request is kept, so last() is this pass's request.
        ASSERT_FALSE(precos.pedidos().isEmpty());
        EXPECT_EQ(precos.pedidos().last().quantidadePrevista, d(esperado)) << esperado;
        EXPECT_EQ(precos.pedidos().last().peso, d("0")) << esperado;
        // Discards the row's edits, because regras() edits it again on the next pass.
        lista.cancel();
    }
}

// Leaving the quantity: the minimum is computed (and stored with the
// temporary item); the typed price stays only when the quantity did not
// change, or in the per-order mix.
struct CasoSaida {
    const char* caso;
    const char* precoAntes;
    const char* quantidadeAntes;
    const char* quantidadeDepois;
    bool mix;
    const char* precoDepois;
};

class SaidaQuantidade : public ItemRegras, public ::testing::WithParamInterface<CasoSaida> {};

TEST_P(SaidaQuantidade, PriceKeptOrReplacedByTheMinimum)
{
    const CasoSaida& c = GetParam();
    ctx.estado.negociacaoPorPedido = c.mix;
    precos.define(kTabela, 20, precosCom("2.1000", "2.5000"));
    PedidoItemRegras& regra = regras(1020);
    set("QUANTIDADE", dv(c.quantidadeAntes));
    set("VALOR_UNITARIO", dv(c.precoAntes));
    // Entering the quantity remembers its value, so that leaving it can tell whether it changed.
    regra.entraQuantidade();
    set("QUANTIDADE", dv(c.quantidadeDepois));
    regra.saiQuantidade();
    EXPECT_EQ(get("VALOR_UNITARIO"), d(c.precoDepois)) << c.caso;
    // The total is always the resulting price × quantity rounded to cents, for example 2.1×24 =
    // 50.40.
    EXPECT_EQ(get("VALOR_TOTAL"), (d(c.precoDepois) * d(c.quantidadeDepois)).roundedTo(2)) << c.caso;
    // The minimum from precosCom, 2.1000, is kept in the rules.
    EXPECT_EQ(regra.FValorUnitarioMinimo, d("2.1")) << c.caso;
    // The remembered quantity moves to the new value, so leaving again without a change keeps the
    // price.
    EXPECT_EQ(regra.FQuantidadeOLD, d(c.quantidadeDepois)) << c.caso;
    ASSERT_FALSE(dados.minimos.isEmpty()) << c.caso;
    EXPECT_EQ(dados.minimos.last(), qMakePair(qint64(20), d("2.1"))) << c.caso;
}

// From 12 to 24 the typed 2.90 is replaced by 2.10, at 12 to 12 it stays, and in the mix it stays
// even when the quantity changes. A row with no price takes the minimum in either mode.
INSTANTIATE_TEST_SUITE_P(
    PedidoItem, SaidaQuantidade,
    ::testing::Values(CasoSaida{"no price yet", "0", "0", "12", false, "2.1000"},
                      CasoSaida{"quantity changed", "2.9000", "12", "24", false, "2.1000"},
                      CasoSaida{"only the price was edited", "2.9000", "12", "12", false, "2.9000"},
                      CasoSaida{"quantity changed in the mix", "2.9000", "12", "24", true, "2.9000"},
                      CasoSaida{"no price in the mix", "0", "0", "24", true, "2.1000"}),
    [](const auto& info) { return QString::fromLatin1(info.param.caso).replace(u' ', u'_').toStdString(); });

// The price function is asked with the validation's context: the cash
// condition, the weight of the line by the net weight of a piece, the row's
// campaign; in the mix, weight 0 and the order's expected quantity.
TEST_F(ItemRegras, TheMinimumIsAskedWithTheValidationsContext)
{
    // A table in CA and a configured condition 9 make the request use condition 9 instead of the
    // header's 2.
    precos.defineTabela(kTabela, QStringLiteral("CA"));
    precos.defineCondicaoConfigurada(9);
    PedidoItemRegras& regra = regras(1010);
    set("ID_CAMPANHA_FIFO", dv("5"));
    set("UNIDADE_MEDIDA_PEDIDO", QStringLiteral("UN"));
    set("QUANTIDADE", dv("4"));
    regra.calculaPrecoMinimo();
    ASSERT_EQ(precos.pedidos().size(), 1);
    PriceContext c = precos.pedidos().last();
    EXPECT_EQ(c.seqProduto, 10);
    EXPECT_EQ(c.sequencialLinha, 7);
    EXPECT_EQ(c.seqCondicaoPagamento, 9);
    // 4 pieces × 3.500 kg net weight of product 10.
    EXPECT_EQ(c.peso, d("14")); // 4 pieces of 3,500 kg
    EXPECT_EQ(c.quantidadePrevista, d("0"));
    EXPECT_EQ(c.idCampanhaFifo, 5);

    set("UNIDADE_MEDIDA_PEDIDO", QStringLiteral("KG"));
    regra.calculaPrecoMinimo();
    // In KG the weight is the quantity itself.
    EXPECT_EQ(precos.pedidos().last().peso, d("4"));

    ctx.estado.negociacaoPorPedido = true;
    // The row is cancelled so that regras() can locate it and put it in edit again.
    lista.cancel();
    regras(1010).calculaPrecoMinimo();
    c = precos.pedidos().last();
    // In the per-order mix the weight is 0 and the header's 300 is the expected quantity.
    EXPECT_EQ(c.peso, d("0"));
    EXPECT_EQ(c.quantidadePrevista, d("300"));
}

// A row without a campaign column takes the call's campaign.
TEST_F(ItemRegras, ARowWithoutACampaignColumnTakesTheCallsCampaign)
{
    // Rebuilds the list without the campaign column, so its rows hold only sequence, code,
    // description and unit.
    listaitem::criaLista(lista, listaitem::Campanha::Sem);
    lista.appendRecord({10, 1010, QStringLiteral("QUEIJO"), QStringLiteral("UN")});
    // Campaign 2 of the call then reaches both the price request and the stock lookup.
    ctx.idCampanhaChamada = 2;
    PedidoItemRegras& regra = regras(1010);
    regra.calculaPrecoMinimo();
    EXPECT_EQ(precos.pedidos().last().idCampanhaFifo, 2);
    regra.atualizaEstoqueVendas();
    EXPECT_EQ(dados.campanhasDoEstoque.last(), 2);
}

// ---------------------------------------------------------------- opening

TEST_F(ItemRegras, OpeningShowsTheRowsUnitFocusesTheQuantityAndReadsTheStock)
{
    PedidoItemRegras& regra = regras(1010);
    set("UNIDADE_MEDIDA_PEDIDO", QStringLiteral("KG"));
    set("QUANTIDADE", dv("2.5"));
    set("VALOR_UNITARIO", dv("10"));
    // Preset to true to show that opening clears it.
    regra.gravar = true;
    // Opening reports product 10's code as text, the row's KG unit, focus on the quantity and an
    // editable price. It also returns the total 2.5×10 = 25 and product 10's stock, and remembers
    // 2.5 as the entry quantity.
    const Abertura a = regra.abre();
    EXPECT_FALSE(regra.gravar);
    EXPECT_EQ(a.codigo, QStringLiteral("1010"));
    EXPECT_EQ(a.unidade, Unidade::Quilos);
    EXPECT_EQ(a.foco, Foco::Quantidade);
    EXPECT_TRUE(a.precoEditavel);
    EXPECT_EQ(a.recalculo.valorTotal, d("25"));
    EXPECT_EQ(a.estoque.quantidade, d("12"));
    EXPECT_EQ(a.estoque.peso, d("42"));
    EXPECT_EQ(regra.FQuantidadeOLD, d("2.5"));
}

TEST_F(ItemRegras, UnderAnAgreementThatAddsTheConditionThePriceCannotBeTyped)
{
    // An agreement that adds the condition makes the price box read-only.
    ctx.condicaoDescontoAcrescer = true;
    EXPECT_FALSE(regras(1010).abre().precoEditavel);
}

TEST_F(ItemRegras, ARowWithoutAProductCodeFocusesTheCodeBox)
{
    // The current row is product 10's, since the fixture ends on first(). Its code is nulled and
    // posted, then the row goes back into edit.
    lista.edit();
    lista.fieldByName(QStringLiteral("CODIGO_PRODUTO")).setNull();
    lista.post();
    lista.edit();
    // The rules are built directly, because regras() would have to locate a code.
    r = std::make_unique<PedidoItemRegras>(lista, CamposItem{}, ctx, dados, precos, efeitos);
    const Abertura a = r->abre();
    EXPECT_EQ(a.codigo, QString());
    EXPECT_EQ(a.foco, Foco::Codigo);
}

// ---------------------------------------------------------------- "&Grava"

struct CasoGrava {
    const char* caso;
    const char* quantidade;
    const char* preco;
    std::optional<Recusa> recusa;
};

class Grava : public ItemRegras, public ::testing::WithParamInterface<CasoGrava> {};

TEST_P(Grava, ChecksOfTheConfirmation)
{
    const CasoGrava& c = GetParam();
    PedidoItemRegras& regra = regras(1020);
    set("QUANTIDADE", dv(c.quantidade));
    set("VALOR_UNITARIO", dv(c.preco));
    // The code, quantity and price are passed as the texts typed in the boxes.
    const std::optional<Recusa> recusa = regra.grava(QStringLiteral("1020"), QString::fromLatin1(c.quantidade),
                                                     QString::fromLatin1(c.preco));
    EXPECT_EQ(recusa, c.recusa) << c.caso;
    // Only a confirmation leaves gravar true.
    EXPECT_EQ(regra.gravar, !c.recusa) << c.caso;
    // Refused: still being edited, nothing posted. Confirmed: posted, and in edit again.
    EXPECT_EQ(lista.state(), db::DataSetState::Edit) << c.caso;
    const int qtd = lista.fieldIndex(QStringLiteral("QUANTIDADE"));
    // Reads the posted row rather than the edit buffer. A refusal leaves it null because nothing
    // was posted, and a confirmation stores 6.
    EXPECT_EQ(lista.rowValue(lista.bookmark(), qtd).isNull(), bool(c.recusa)) << c.caso;
}

// Zero and negative quantities are warnings that quote the typed text and put the focus on the
// quantity. A zero price is an error with the focus on the price.
INSTANTIATE_TEST_SUITE_P(
    PedidoItem, Grava,
    ::testing::Values(
        CasoGrava{"confirmed", "6", "2.5", std::nullopt},
        CasoGrava{"no quantity", "0", "2.5",
                  Recusa{Recusa::Tipo::Aviso, QStringLiteral("Valor inválido para o campo quantidade.\rValor informado: [0]"), Foco::Quantidade}},
        CasoGrava{"negative quantity", "-1", "2.5",
                  Recusa{Recusa::Tipo::Aviso, QStringLiteral("Valor inválido para o campo quantidade.\rValor informado: [-1]"), Foco::Quantidade}},
        CasoGrava{"no price", "6", "0",
                  Recusa{Recusa::Tipo::Erro, QStringLiteral("O item está com o valor unitário [0] zerado. Verifique!"), Foco::ValorUnitario}}),
    [](const auto& info) { return QString::fromLatin1(info.param.caso).replace(u' ', u'_').toStdString(); });

TEST_F(ItemRegras, ConfirmingARowWithoutAUnitGivesItTheUnitShown)
{
    PedidoItemRegras& regra = regras(1020);
    set("UNIDADE_MEDIDA_PEDIDO", QVariant());
    set("QUANTIDADE", dv("6"));
    set("VALOR_UNITARIO", dv("2.5"));
    // The price text uses a decimal comma, and the empty code box still confirms the current row.
    ASSERT_EQ(regra.grava(QString(), QStringLiteral("6"), QStringLiteral("2,5000")), std::nullopt);
    EXPECT_EQ(texto("UNIDADE_MEDIDA_PEDIDO"), QStringLiteral("UN"));
    // 6 × 2.5 = 15.
    EXPECT_EQ(get("VALOR_TOTAL"), d("15"));
}

// Leaving without saving puts the row back; after a confirmation, back to
// what was confirmed.
TEST_F(ItemRegras, LeavingWithoutSavingPutsTheRowBack)
{
    PedidoItemRegras& regra = regras(1020);
    set("QUANTIDADE", dv("6"));
    set("VALOR_UNITARIO", dv("2.5"));
    // Leaving without saving cancels the edit, so the quantity goes back to null and the row is
    // browsing.
    regra.sai();
    EXPECT_FALSE(regra.gravar);
    EXPECT_EQ(lista.state(), db::DataSetState::Browse);
    EXPECT_TRUE(lista.fieldByName(QStringLiteral("QUANTIDADE")).isNull());

    lista.edit();
    set("QUANTIDADE", dv("6"));
    set("VALOR_UNITARIO", dv("2.5"));
    // Confirms 6, which becomes the value a later exit restores.
    ASSERT_EQ(regra.grava(QStringLiteral("1020"), QStringLiteral("6"), QStringLiteral("2,5")), std::nullopt);
    set("QUANTIDADE", dv("60"));
    // The 60 typed after the confirmation is dropped and 6 comes back.
    regra.sai();
    EXPECT_FALSE(regra.gravar);
    EXPECT_EQ(get("QUANTIDADE"), d("6"));
}

// ---------------------------------------------------------------- typed code

TEST_F(ItemRegras, AnUnknownCodeChangesNothingAndIsRefused)
{
    // Only products 10 and 20 are visible.
    lista.setFilter(QStringLiteral("SEQUENCIAL_PRODUTO IN (10 , 20)"));
    lista.setFiltered(true);
    ctx.codigoEditavel = true;
    PedidoItemRegras& regra = regras(1020);
    set("QUANTIDADE", dv("6"));
    // An unknown number, text, zero and a negative code are all refused. The current product, the
    // edit, the typed quantity and the filter all stay as they were.
    for (const char* codigo : {"9999", "ABC", "0", "-1020"}) {
        EXPECT_FALSE(regra.saiCodigo(QString::fromLatin1(codigo))) << codigo;
        EXPECT_EQ(regra.sequencialProduto(), 20) << codigo;
        EXPECT_EQ(lista.state(), db::DataSetState::Edit) << codigo;
        EXPECT_EQ(get("QUANTIDADE"), d("6")) << codigo;
        EXPECT_TRUE(lista.isFiltered()) << codigo;
        EXPECT_EQ(lista.recordCount(), 2) << codigo;
    }
    // "&Grava" with that code in the box: refused silently, focus on the code.
    EXPECT_EQ(regra.grava(QStringLiteral("9999"), QStringLiteral("6"), QStringLiteral("1")),
              std::optional<Recusa>(Recusa{Recusa::Tipo::Aviso, QString(), Foco::Codigo}));
    EXPECT_FALSE(regra.gravar);
    EXPECT_TRUE(dados.minimos.isEmpty());
}

// A code hidden from the grid (the list shows a set of products): found
// among every row, made visible through the list's own set, edited, given
// the minimum as its price.
TEST_F(ItemRegras, ATypedCodeBecomesTheEditedRowAndStaysVisible)
{
    // The products the grid shows. The row predicate hides every product not in this set.
    QSet<qint64> mostrados{20};
    const int seq = lista.fieldIndex(QStringLiteral("SEQUENCIAL_PRODUTO"));
    lista.setRowPredicate([&](const db::ClientDataSet& ds, db::RowId id) {
        // Reads the row's sequence and truncates the decimal to compare it with the set.
        return mostrados.contains(ds.rowValue(id, seq).value<Decimal>().toInt64Truncated());
    });
    ctx.codigoEditavel = true;
    QList<qint64> pedidos;
    // Adds the product to the shown set and re-filters the list, so the located row becomes
    // visible.
    efeitos.mostraProduto = [&](qint64 produto) {
        pedidos << produto;
        mostrados.insert(produto);
        lista.refilter();
    };
    precos.define(kTabela, 10, precosCom("31.0000", "33.0000"));
    PedidoItemRegras& regra = regras(1020);
    set("QUANTIDADE", dv("6"));
    // Surrounding spaces are ignored.
    ASSERT_TRUE(regra.saiCodigo(QStringLiteral(" 1010 ")));
    EXPECT_EQ(pedidos, QList<qint64>{10});
    EXPECT_EQ(regra.sequencialProduto(), 10);
    EXPECT_EQ(lista.state(), db::DataSetState::Edit);
    // The new product gets its minimum of 31 as its price, and that minimum is stored.
    EXPECT_EQ(get("VALOR_UNITARIO"), d("31"));
    EXPECT_EQ(dados.minimos.last(), qMakePair(qint64(10), d("31")));
    // The product left behind lost what was typed for it.
    lista.cancel();
    EXPECT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), dv("20")));
    EXPECT_TRUE(lista.fieldByName(QStringLiteral("QUANTIDADE")).isNull());
    // A product the list already shows leaves the list as it is.
    lista.edit();
    // Product 10 is already shown, so the hook is not called again.
    ASSERT_TRUE(regra.saiCodigo(QStringLiteral("1010")));
    EXPECT_EQ(pedidos, QList<qint64>{10});
    EXPECT_EQ(regra.sequencialProduto(), 10);
}

TEST_F(ItemRegras, WithoutTheListsHelpAHiddenProductIsShownUnfiltered)
{
    // Only product 20 is visible, and no hook is set for showing a product.
    lista.setFilter(QStringLiteral("SEQUENCIAL_PRODUTO IN (20)"));
    lista.setFiltered(true);
    ctx.codigoEditavel = true;
    PedidoItemRegras& regra = regras(1020);
    ASSERT_TRUE(regra.saiCodigo(QStringLiteral("1030")));
    EXPECT_EQ(regra.sequencialProduto(), 30);
    // Reaching the hidden product 30 switches the filter off.
    EXPECT_FALSE(lista.isFiltered());
}

TEST_F(ItemRegras, TheCodeAlreadyShownKeepsWhatWasTyped)
{
    ctx.codigoEditavel = true;
    PedidoItemRegras& regra = regras(1020);
    set("QUANTIDADE", dv("6"));
    // The current row's own code keeps the typed quantity and makes no price request.
    EXPECT_TRUE(regra.saiCodigo(QStringLiteral("1020")));
    EXPECT_EQ(get("QUANTIDADE"), d("6"));
    EXPECT_TRUE(precos.pedidos().isEmpty());
}

// "&Grava" with a code typed but not yet left: that product is the one saved.
TEST_F(ItemRegras, ConfirmingLocatesACodeTypedButNotLeft)
{
    ctx.codigoEditavel = true;
    precos.define(kTabela, 30, precosCom("3.0000"));
    PedidoItemRegras& regra = regras(1020);
    // The typed code 1030 is located before the checks, and the refusal then comes from the zero
    // quantity.
    const auto recusa = regra.grava(QStringLiteral("1030"), QStringLiteral("0"), QStringLiteral("3"));
    EXPECT_EQ(regra.sequencialProduto(), 30);
    ASSERT_TRUE(recusa); // its quantity is still to be typed
    EXPECT_EQ(recusa->foco, Foco::Quantidade);
}

TEST_F(ItemRegras, AReadOnlyCodeIsNeverLocated)
{
    // The code is not editable by default, so leaving it accepts the text but stays on product 20.
    PedidoItemRegras& regra = regras(1020);
    EXPECT_TRUE(regra.saiCodigo(QStringLiteral("1010")));
    EXPECT_EQ(regra.sequencialProduto(), 20);
}

// ---------------------------------------------------------------- why this price

// What the dialog's panel says: the floor the current price is held to and
// what set it, the ceiling and what set it, with the limits the validation
// enforces.
struct CasoExplicacao {
    const char* caso;
    PrecosItem precos;
    RegrasVenda regras;
    const char* minimo;
    const char* maximo;
};

class Explicacao : public ItemRegras, public ::testing::WithParamInterface<CasoExplicacao> {};

// Sets the table's minimum for the first band and its maximum.
PrecosItem comFaixa(PrecosItem p, const char* minimoFaixa1, const char* maximo)
{
    p.precoMinimoTabela = d(minimoFaixa1);
    p.precoMaximo = d(maximo);
    return p;
}

TEST_P(Explicacao, FloorAndCeilingWithWhatSetThem)
{
    const CasoExplicacao& c = GetParam();
    ctx.regras = c.regras;
    precos.define(kTabela, 20, c.precos);
    PedidoItemRegras& regra = regras(1020);
    set("QUANTIDADE", dv("12"));
    set("VALOR_UNITARIO", dv("10"));
    const ExplicacaoPreco e = regra.explicaPreco();
    EXPECT_EQ(e.textoMinimo, QString::fromUtf8(c.minimo)) << c.caso;
    EXPECT_EQ(e.textoMaximo, QString::fromUtf8(c.maximo)) << c.caso;
}

// A minimum of 9.5 below the band's 9.9 is credited to the quantity band, and an equal one to the
// table. A zero maximum shows a dash. A released 13 above the maximum of 12 becomes the ceiling.
// Below-table selling and missing table rules show dashes for both limits.
INSTANTIATE_TEST_SUITE_P(
    PedidoItem, Explicacao,
    ::testing::Values(
        CasoExplicacao{"the quantity's band", comFaixa(precosCom("9.5", "10"), "9.9", "12"), kRegrasTabela,
                       "Preço mínimo: 9,5000 (faixa de quantidade)", "Preço máximo: 12,0000 (tabela)"},
        CasoExplicacao{"the table's own minimum and no maximum", comFaixa(precosCom("9.5", "10"), "9.5", "0"),
                       kRegrasTabela, "Preço mínimo: 9,5000 (tabela)", "Preço máximo: \u2014 (sem máximo)"},
        CasoExplicacao{"a released price above the maximum raises the ceiling",
                       comFaixa(precosCom("9.5", "10", "13"), "9.5", "12"), kRegrasTabela,
                       "Preço mínimo: 9,5000 (tabela)", "Preço máximo: 13,0000 (preço liberado)"},
        CasoExplicacao{"selling below the table", comFaixa(precosCom("9.5", "10"), "9.5", "12"), kAbaixoTabela,
                       "Preço mínimo: \u2014 (venda abaixo da tabela)", "Preço máximo: \u2014 (venda abaixo da tabela)"},
        CasoExplicacao{"no table rules", comFaixa(precosCom("9.5", "10"), "9.5", "12"), kSemRegraTabela,
                       "Preço mínimo: \u2014 (sem regras de tabela)", "Preço máximo: \u2014 (sem regras de tabela)"}),
    [](const auto& info) { return QString::fromLatin1(info.param.caso).replace(u' ', u'_').replace(u'\'', u'_').toStdString(); });

// The credit left once the item is in the order: what the call says is left
// for the item less the line's total, in reais; nothing when the call does
// not check credit.
TEST_F(ItemRegras, CreditLeftAfterTheItem)
{
    precos.define(kTabela, 20, precosCom("9.5", "10"));
    // The line costs 12×10 = 120, so 1354.56 leaves 1234.56 and 100.01 leaves −19.99. No credit
    // value gives a dash.
    for (const auto& [antes, texto] :
         {std::pair{std::optional<Decimal>(d("1354.56")), "Crédito disponível após o item: R$ 1.234,56"},
          std::pair{std::optional<Decimal>(d("100.01")), "Crédito disponível após o item: -R$ 19,99"},
          std::pair{std::optional<Decimal>(), "Crédito disponível após o item: \u2014"}}) {
        // Captures the optional by value, so each pass keeps its own credit.
        efeitos.creditoAntesDoItem = [antes] { return antes; };
        PedidoItemRegras& regra = regras(1020);
        set("QUANTIDADE", dv("12"));
        set("VALOR_UNITARIO", dv("10"));
        // Recalculating first makes the line total current before the credit is worked out.
        regra.recalcula();
        EXPECT_EQ(regra.explicaPreco().textoCredito, QString::fromUtf8(texto)) << texto;
        lista.cancel();
    }
}

// ---------------------------------------------------------------- database side

class ItemBanco : public testsupport::ModuleDatabaseTest {};

TEST_F(ItemBanco, ProductDataUnitsPackageLineAndWeights)
{
    // Gives product 3 a package size of 12 in the copied database.
    tdb->adminExec("UPDATE velno_mat.produto SET quantidade_embalagem = 12 WHERE sequencial_produto = 3");
    DadosItemBanco banco(conn(), 1, false);
    const std::optional<ProdutoItem> kg = banco.produto(2); // measured in boxes, billed in KG
    ASSERT_TRUE(kg);
    EXPECT_EQ(kg->unidadeMedida, QStringLiteral("CX"));
    EXPECT_EQ(kg->unidadeFaturamento, QStringLiteral("KG"));
    EXPECT_EQ(kg->sequencialLinha, 2);
    EXPECT_EQ(kg->pesoLiquido, d("1"));
    EXPECT_EQ(kg->pesoMedio, d("1"));
    const std::optional<ProdutoItem> un = banco.produto(3);
    ASSERT_TRUE(un);
    EXPECT_EQ(un->unidadeFaturamento, QStringLiteral("UN"));
    EXPECT_EQ(un->quantidadeEmbalagem, d("12"));
    // A sequence with no product gives nullopt.
    EXPECT_EQ(banco.produto(999999), std::nullopt);
}

// With reserved stock the average weight is the stock's, in the company's
// default warehouse only (warehouse 2: 16 units weighing 7,800 kg).
TEST_F(ItemBanco, ReservedStockGivesTheAverageWeightOfTheDefaultWarehouse)
{
    // Adds 10 units weighing 4.800 kg for product 4 in warehouse 2, which brings that warehouse to
    // 16 units and 7.800 kg.
    tdb->adminExec("INSERT INTO velno_mat.saldo_disponivel (codigo_empresa, sequencial_produto,"
                   " qtde_disponivel_producao, peso_disponivel_producao, codigo_almoxarifado) VALUES (1, 4, 10, 4.800, 2)");
    tdb->adminExec("UPDATE velno_ven.parametros SET utiliza_estoque_reservado = 1, almoxarifado_padrao = 2"
                   " WHERE codigo_empresa = 1");
    // When the third argument is false, the product's own weight of 0.5 is used.
    EXPECT_EQ(DadosItemBanco(conn(), 1, false).produto(4)->pesoMedio, d("0.5"));
    // When it is true, the weight is 7.800 / 16 = 0.4875, rounded to three places as 0.488.
    EXPECT_EQ(DadosItemBanco(conn(), 1, true).produto(4)->pesoMedio, d("0.488"));
}

TEST_F(ItemBanco, StockForSaleOfTheProductInTheCompany)
{
    DadosItemBanco banco(conn(), 1, false);
    // Campaign 0 for product 4 in company 1.
    const EstoqueVendas e = banco.estoqueVendas(4, 0);
    // Company 1: 10 + 6 units available now, 20 more from 5 March 2026 (within 90 days or past).
    const QString qtde = scalar("SELECT sum(quantidade) FROM pkg_estoque_integrado.ppl_estoque_integrado("
                                "1, date_trunc('day', velno.sysdate()) + INTERVAL '90 days', 2, 4, 0, 0)");
    // Expected to equal the integrated stock function called directly with a 90-day horizon from
    // today.
    EXPECT_EQ(e.quantidade, Decimal::fromString(qtde));
    EXPECT_GE(e.quantidade, d("16"));
    // Product 1 has no stock for sale.
    EXPECT_EQ(banco.estoqueVendas(1, 0).quantidade, d("0"));
    // The same product in company 2 has 99.
    EXPECT_EQ(DadosItemBanco(conn(), 2, false).estoqueVendas(4, 0).quantidade, d("99"));
}

// The minimum goes to this session's temporary rows of the product only.
TEST_F(ItemBanco, MinimumPriceStoredInTheTemporaryItemOfTheProduct)
{
    db::Query ins(conn(), QStringLiteral("INSERT INTO velno_crm.temp_item_pedido (sequencial_produto, quantidade)"
                                         " VALUES (:P, 1)"));
    // Temporary rows for products 1 and 2, so the write can be seen to touch only one product.
    for (int p : {1, 2}) {
        ins.setParam(QStringLiteral("P"), p);
        ins.exec();
    }
    DadosItemBanco(conn(), 1, false).gravaPrecoMinimo(d("39.5000"), 1);
    db::Query q(conn(), QStringLiteral("SELECT sequencial_produto, valor_unitario_minimo FROM velno_crm.temp_item_pedido"
                                       " ORDER BY sequencial_produto"));
    q.open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.value(0, 1).value<Decimal>(), d("39.5"));
    // Product 2's row keeps a null minimum.
    EXPECT_TRUE(q.value(1, 1).isNull());
}

// The search offers the products of the call's price list (scratch key 12)
// and nothing else; the key is a bound value.
TEST_F(ItemBanco, TheProductSearchOffersThePriceListsProducts)
{
    // A row under another session with the same key must not reach the search.
    tdb->adminExec("INSERT INTO velno.clausula_in_dados (sessao, chave, numero) VALUES ('outra', 12, 3)");
    db::Query ins(conn(), QStringLiteral("INSERT INTO VELNO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:C, :N)"));
    // Key 12 holds numbers 1 and 4, and key 13 holds number 2, which must stay out.
    for (auto [chave, numero] : {std::pair{12, 1}, std::pair{12, 4}, std::pair{13, 2}}) {
        ins.setParam(QStringLiteral("C"), chave);
        ins.setParam(QStringLiteral("N"), numero);
        ins.exec();
    }
    // The key is bound as :CHAVE, not written into the SQL text.
    ASSERT_TRUE(sqlPesquisaProduto().contains(QStringLiteral(":CHAVE")));
    db::Query q(conn(), sqlPesquisaProduto() + QStringLiteral(" ORDER BY 1"));
    q.setParam(QStringLiteral("CHAVE"), kChaveProdutosLista);
    q.open();
    ASSERT_EQ(q.rowCount(), 2);
    // The first column is titled Código.
    EXPECT_EQ(q.result()->column(0).name, QStringLiteral("Código"));
    EXPECT_EQ(q.value(0, 0).toString(), QStringLiteral("1001"));
    EXPECT_EQ(q.value(1, 0).toString(), QStringLiteral("1004"));
    EXPECT_EQ(q.value(1, 1).toString(), QStringLiteral("QUEIJO MUSSARELA FATIADO"));
}

// The whole rule on the stand-in: leaving the quantity asks the ERP's price
// function and stores its minimum with the temporary item.
TEST_F(ItemBanco, LeavingTheQuantityStoresTheFunctionsMinimum)
{
    // The temporary item for product 3 is where the minimum will be written.
    db::Query(conn(), QStringLiteral("INSERT INTO velno_crm.temp_item_pedido (sequencial_produto, quantidade)"
                                     " VALUES (3, 1)"))
        .exec();
    db::ClientDataSet lista;
    listaitem::criaLista(lista);
    lista.appendRecord({3, 1003, QStringLiteral("REFRIGERANTE COLA 2L"), QStringLiteral("UN")});
    lista.edit();
    ContextoItem ctx;
    // The header fields the database price function is asked with, including today's issue date.
    ctx.cabecalho.seqTabelaPreco = 1; // table 10: product 3 at 9,25, minimum 8,50
    ctx.cabecalho.codigoCliente = 1002;
    ctx.cabecalho.seqCondicaoPagamento = 1;
    ctx.cabecalho.codigoRepresentante = 1;
    ctx.cabecalho.dataEmissao = QDate::currentDate();
    ctx.estado.codigoEmpresa = 1;
    DadosItemBanco dados(conn(), 1, false);
    FontePrecosBanco precos(conn());
    // Built without the effects argument.
    PedidoItemRegras regra(lista, CamposItem{}, ctx, dados, precos);
    // Opening, entering the quantity, typing 10 and leaving it is the same sequence the in-memory
    // tests use.
    regra.abre();
    regra.entraQuantidade();
    lista.fieldByName(QStringLiteral("QUANTIDADE")).setValue(10);
    regra.saiQuantidade();
    // With no price typed, the row takes the database minimum of 8.50, and 10 × 8.5 = 85.
    EXPECT_EQ(lista.fieldByName(QStringLiteral("VALOR_UNITARIO")).asDecimal(), d("8.5"));
    EXPECT_EQ(lista.fieldByName(QStringLiteral("VALOR_TOTAL")).asDecimal(), d("85"));
    EXPECT_EQ(Decimal::fromString(scalar("SELECT valor_unitario_minimo FROM velno_crm.temp_item_pedido_dados"
                                         " WHERE sequencial_produto = 3")),
              d("8.5"));
}

} // namespace
