// The item price rules, table-driven over the fixture price source and, the
// same table, over the stand-in's price function.
#include "sales/ValidacaoPrecoItem.h"

#include "CenarioPrecos.h"

#include <functional>
#include <gtest/gtest.h>

using cenario::Arranjo;
using cenario::D;
using cenario::FatosPreco;
using namespace sales;

namespace sales {
// Lets GoogleTest print a rule by name in failure messages instead of a bare number. It sits in
// namespace sales so that argument-dependent lookup finds it for RegraValidacao.
inline void PrintTo(RegraValidacao r, std::ostream* os)
{
    // The array is indexed by the enumerator's value, so the names must keep the enum's
    // declaration order and cover each enumerator.
    static const char* const nomes[] = {"Aceito",     "Quantidade", "ValorZerado", "SemProduto",
                                        "LimiteCredito", "LimitePedido", "NaoLiberado", "PisoFifo",
                                        "PisoAcordo", "ProdutoSemTabelaBase", "PisoMinimo", "Maximo"};
    *os << nomes[int(r)];
}
} // namespace sales

namespace {

// Set only on the header. It differs from the 9100 + n ids the cases are given, so the item never
// counts as that campaign's.
constexpr qint64 kOutraCampanha = 77;
// Put in place of %P in the expected messages. It must equal the code and description that
// entradaBase gives the item, joined by " - ".
const char* const kProdutoTexto = "1001 - PICANHA BOVINA RESFRIADA PECA";

// A weight item of 2 kg of product 1 on a new order, every credit check off,
// the ERP using the table rules.
EntradaValidacao entradaBase(const Arranjo& a, const QDate& hoje, const char* valorUnitario)
{
    EntradaValidacao e;
    // Temporarios is the new-order mode. The cases that test an edited order switch it to Edicao,
    // which changes how the quantity rule treats the item.
    e.itens = ItensPedido::Temporarios;
    CabecalhoPreco& c = e.cabecalho.precos;
    c.seqTabelaPreco = a.tabela;
    c.codigoCliente = cenario::kCliente;
    c.seqCondicaoPagamento = cenario::kCondicao;
    c.dataEmissao = hoje;
    c.codigoRepresentante = cenario::kRepresentante;
    ItemValidacao& i = e.item;
    i.codigoProduto = QStringLiteral("1001");
    i.descricao = QStringLiteral("PICANHA BOVINA RESFRIADA PECA");
    i.produto = ProdutoValidacao{cenario::kProduto, 1, D("1.300"), true};
    i.sequencialLinha = 1;
    i.tipoUnidadeMedida = QStringLiteral("P");
    // At 2 kg, an item priced at the minimum of 45.50 is worth 91.00, the figure the credit cases
    // build on.
    i.quantidade = D("2.000");
    i.valorUnitario = D(valorUnitario);
    // "-$" is the text that tipoAcrescimoDesconto turns into "DV".
    i.descTipoAcrescimoDesconto = QStringLiteral("-$");
    e.estado = EstadoPreco{cenario::kEmpresa, false};
    // Sales below the table are off and the table rules are on. The "below the table" and "no
    // table rules" cases flip these two flags.
    e.regras = RegrasVenda{false, true};
    // Kept far above any order here. creditoBloqueado lowers it to 1000 when it turns the credit
    // checks on.
    e.credito.disponivel = D("100000");
    return e;
}

using Ajuste = std::function<void(EntradaValidacao&, const Arranjo&)>;

// The item is of the order's FIFO campaign.
void itemDaCampanha(EntradaValidacao& e, const Arranjo& a)
{
    // Setting the campaign on both header and item is what makes the item the campaign's own. A
    // campaign set only on the header, as with kOutraCampanha, leaves the table's floors on the
    // item.
    e.cabecalho.precos.idCampanhaFifo = a.campanha;
    e.item.idCampanhaFifo = a.campanha;
}
// Turns on both credit blocks with 1000 available and 50.00 of other items. With this item at
// 45.50 the order is 50.00 + 91.00 = 141.00, so it passes. Each credit case then lowers the credit
// or sets an order limit. Both order limits stay 0, which means no order limit applies.
void creditoBloqueado(EntradaValidacao& e, const Arranjo&)
{
    e.credito.categoriaBloqueiaPorLimite = true;
    e.credito.clienteBloqueiaPorLimite = true;
    e.credito.disponivel = D("1000");
    e.valorOutrosItens = D("50.00"); // + this item's 91,00
}

// One row of the table: the price facts the source answers with, the typed unit price, an optional
// change to the input, and the rule, message and focus expected back.
struct Caso {
    const char* nome;
    FatosPreco fatos;
    const char* valorUnitario;
    Ajuste ajuste;
    RegraValidacao regra;
    QString mensagem;       // "%P": the product's code and description; "%B": the base table's number
    // Cases that expect no focus leave this as Nenhum.
    CampoFoco foco = CampoFoco::Nenhum;
    // What the item stores when accepted (nullptr: nothing).
    const char* minimo = nullptr;
    // Like minimo, this is checked only when the expected rule is Aceito. A nullptr means the
    // result must carry no value for that field.
    const char* tabela = nullptr;
    const char* peso = nullptr;
};

const FatosPreco kTabela{.minimo = D("45.5000"), .maximo = D("60.0000"), .pesoMinimo = D("10.000")};

// Cases are grouped by rule and each stands on its own. However, a case's position sets the ids it
// is given, so reordering changes the tables and campaigns each case gets.
QList<Caso> casos()
{
    using R = RegraValidacao;
    const QString minimo = QStringLiteral("Valor unitário do produto (%P) não pode ser menor que %1 !");
    const QString acordo = QStringLiteral("Valor unitário não pode ser menor que %1 !");
    // The double space before "é" is part of the expected text. It tells this message apart from
    // the released ceiling's message, which has one space.
    const QString maximo = QStringLiteral("O valor máximo permitido do produto (%P)  é de R$ %1");
    const QString maximoLiberado = QStringLiteral("O valor máximo permitido do produto (%P) é de R$ %1");
    const QString fifo =
        QStringLiteral("Valor unitário não pode ser menor que o valor cadastrado na Campanha Fifo (R$ %1 ) !");
    const CampoFoco grade = CampoFoco::ValorUnitarioGrade;

    // The product is in a base table priced at 50. At or above that price no floor holds; below
    // it, the minimum, a promotion or a released price is the floor.
    FatosPreco base = kTabela;
    base.base = FatosPreco::Base::ComProduto;
    base.precoBase = D("50.0000");
    FatosPreco baseAbaixoMinimo = base;
    baseAbaixoMinimo.precoBase = D("40.0000");
    FatosPreco basePromocao = base;
    basePromocao.promocao = D("44.0000");
    FatosPreco baseLiberado = basePromocao;
    baseLiberado.liberado = D("41.0000");
    baseLiberado.pesoLiberado = D("30.000");
    FatosPreco foraBase = kTabela;
    foraBase.base = FatosPreco::Base::SemProduto;
    FatosPreco liberadoAcima = kTabela;
    liberadoAcima.liberado = D("70.0000");
    FatosPreco semMaximo = kTabela;
    semMaximo.maximo = D("0");
    // A minimum of 45.5001 against a typed 45.50005. Rounded half to even at four decimals, the
    // price becomes 45.5000, which is below the minimum, so it is refused. Rounding the half up
    // would have given 45.5001 and passed.
    FatosPreco meioPar = kTabela;
    meioPar.minimo = D("45.5001");
    // 9,0910 + 10 % = 10,0001 exactly.
    FatosPreco acordoAcrescido{.preco = D("9.0910"), .maximo = D("5.0000"), .acordoPercentual = D("10"),
                               .acordoAcresce = true};
    // The released price of 12 replaces the agreement's 10.0001 as the floor. When accepted, the
    // item stores the released weight 25 and no minimum.
    FatosPreco acordoLiberado = acordoAcrescido;
    acordoLiberado.liberado = D("12.0000");
    acordoLiberado.pesoLiberado = D("25.000");
    FatosPreco campanha = kTabela;
    campanha.fifo = D("30.0000");
    // Off the table, the product is refused as not released, and the expected text keeps its
    // trailing space.
    FatosPreco foraDaTabela = kTabela;
    foraDaTabela.naTabela = false;

    // With the header's surcharge condition on, the agreement price 9.0910 plus 10 % gives a floor
    // of 10.0001, and the maximum of 5 is not checked. A typed 10.00009 is cut, not rounded, to
    // 10.0000, so it is refused.
    const Ajuste acordoNoCabecalho = [](EntradaValidacao& e, const Arranjo&) {
        e.cabecalho.condicaoDescontoAcrescer = true;
    };
    // Below-table sales have no floor and no ceiling, and the accepted item stores the table price
    // 45.5 instead of a minimum.
    const Ajuste abaixoTabela = [](EntradaValidacao& e, const Arranjo&) { e.regras.itemPedidoAbaixoTabela = true; };

    return {
        // floors of the table rules
        {"minimum equal passes", kTabela, "45.5000", {}, R::Aceito, {}, {}, "45.5", nullptr, "10"},
        {"one ten-thousandth below the minimum fails", kTabela, "45.4999", {}, R::PisoMinimo, minimo.arg("45,5000"), grade},
        {"a half rounds to the even ten-thousandth", meioPar, "45.50005", {}, R::PisoMinimo, minimo.arg("45,5001"), grade},
        {"not released", foraDaTabela, "45.5000", {}, R::NaoLiberado,
         QStringLiteral("Este produto não está liberado na tabela de preço ! ")},
        // maximum
        {"maximum equal passes", kTabela, "60.0000", {}, R::Aceito, {}, {}, "45.5", nullptr, "10"},
        {"above the maximum fails", kTabela, "60.0001", {}, R::Maximo, maximo.arg("60,0000")},
        {"maximum 0 is no maximum", semMaximo, "1000.0000", {}, R::Aceito, {}, {}, "45.5", nullptr, "10"},
        {"a released price raises the ceiling", liberadoAcima, "70.0000", {}, R::Aceito, {}, {}, "45.5", nullptr, "10"},
        {"above the released ceiling fails", liberadoAcima, "70.0001", {}, R::Maximo, maximoLiberado.arg("70,0000")},
        // base table
        {"product missing from the base table", foraBase, "55.0000", {}, R::ProdutoSemTabelaBase,
         QStringLiteral("O Produto 1001 não está informado na Tabela Base %B .Verifique!"), grade},
        {"at or above the base price no floor holds", baseAbaixoMinimo, "40.0000", {}, R::Aceito, {}, {}, "45.5",
         nullptr, "10"},
        {"below the base price the minimum holds", base, "45.4999", {}, R::PisoMinimo, minimo.arg("45,5000"), grade},
        {"below the base price a promotion is the floor", basePromocao, "44.0000", {}, R::Aceito, {}, {}, "45.5",
         nullptr, "10"},
        {"below the promotion fails", basePromocao, "43.9999", {}, R::PisoMinimo, minimo.arg("44,0000"), grade},
        {"below the base price a released price is the floor", baseLiberado, "40.9999", {}, R::PisoMinimo,
         minimo.arg("41,0000"), grade},
        // agreement with surcharge
        {"agreement price equal passes, no maximum", acordoAcrescido, "10.0001", acordoNoCabecalho, R::Aceito},
        {"agreement compares the price cut to 4 decimals", acordoAcrescido, "10.00009", acordoNoCabecalho,
         R::PisoAcordo, acordo.arg("10,0001")},
        {"agreement with a released price", acordoLiberado, "12.0000", acordoNoCabecalho, R::Aceito, {}, {}, nullptr,
         nullptr, "25"},
        {"below the released price of an agreement", acordoLiberado, "11.9999", acordoNoCabecalho, R::PisoAcordo,
         acordo.arg("12,0000")},
        // sales below the table, no table rules
        {"below the table: no floor, no ceiling, the table price stored", kTabela, "1.0000", abaixoTabela, R::Aceito,
         {}, {}, nullptr, "45.5"},
        {"no table rules in the ERP", kTabela, "1.0000",
         [](EntradaValidacao& e, const Arranjo&) { e.regras.utilizaTabelaPreco = false; }, R::Aceito},
        // FIFO campaign
        {"below the campaign's price fails", campanha, "29.9999", itemDaCampanha, R::PisoFifo, fifo.arg("30,0000")},
        {"the campaign lifts the minimum of its item", campanha, "30.0000", itemDaCampanha, R::Aceito, {}, {}, "45.5",
         nullptr, "10"},
        {"the campaign lifts the maximum of its item", campanha, "80.0000", itemDaCampanha, R::Aceito, {}, {}, "45.5",
         nullptr, "10"},
        {"the header's campaign keeps the floors of other items", kTabela, "40.0000",
         [](EntradaValidacao& e, const Arranjo&) { e.cabecalho.precos.idCampanhaFifo = kOutraCampanha; },
         R::PisoMinimo, minimo.arg("45,5000"), grade},
        {"the campaign's floor holds below the table", campanha, "29.9999",
         [](EntradaValidacao& e, const Arranjo& a) {
             itemDaCampanha(e, a);
             e.regras.itemPedidoAbaixoTabela = true;
         },
         R::PisoFifo, fifo.arg("30,0000")},
        // quantity and price of the row
        {"quantity 0", kTabela, "45.5000", [](EntradaValidacao& e, const Arranjo&) { e.item.quantidade = D("0"); },
         R::Quantidade, QStringLiteral("Valor inválido para o campo quantidade.\rValor informado: 0"),
         CampoFoco::QuantidadeDialogo},
        {"negative quantity", kTabela, "45.5000",
         [](EntradaValidacao& e, const Arranjo&) { e.item.quantidade = D("-1.500"); }, R::Quantidade,
         QStringLiteral("Valor inválido para o campo quantidade.\rValor informado: -1,5"), CampoFoco::QuantidadeDialogo},
        {"unit price 0", kTabela, "0", {}, R::ValorZerado,
         QStringLiteral("O item está com o valor unitário zerado. Verifique!")},
        {"edited item without quantity passes the quantity rule", kTabela, "45.5000",
         [](EntradaValidacao& e, const Arranjo&) {
             // In edit mode a quantity of 0 passes the quantity rule, while a price of -1 is still
             // refused as a zero price.
             e.itens = ItensPedido::Edicao;
             e.item.quantidade = D("0");
         },
         R::Aceito, {}, {}, "45.5", nullptr, "10"},
        {"edited item with a negative price", kTabela, "-1.0000",
         [](EntradaValidacao& e, const Arranjo&) { e.itens = ItensPedido::Edicao; }, R::ValorZerado,
         QStringLiteral("O item está com o valor unitário zerado. Verifique!")},
        {"no product with the code", kTabela, "45.5000",
         [](EntradaValidacao& e, const Arranjo&) { e.item.produto.reset(); }, R::SemProduto,
         QStringLiteral("É necessário informar um produto!")},
        // credit: this item is worth 91,00, the other items 50,00
        {"over the credit available", kTabela, "45.5000",
         [](EntradaValidacao& e, const Arranjo& a) {
             creditoBloqueado(e, a);
             // 140.99 is one cent less than the 141.00 order, so the credit rule refuses it. The
             // next case, at 141.00, is accepted, because only an order above the credit is
             // refused.
             e.credito.disponivel = D("140.99");
         },
         R::LimiteCredito, QStringLiteral("Pedido Ultrapassou o limite de Crédito do Cliente !")},
        {"credit equal to the order passes", kTabela, "45.5000",
         [](EntradaValidacao& e, const Arranjo& a) {
             creditoBloqueado(e, a);
             e.credito.disponivel = D("141.00");
         },
         R::Aceito, {}, {}, "45.5", nullptr, "10"},
        {"a card charge skips the credit checks", kTabela, "45.5000",
         [](EntradaValidacao& e, const Arranjo& a) {
             // With a card charge, even no credit at all and an order limit of 1 are let through.
             creditoBloqueado(e, a);
             e.credito.disponivel = D("0");
             e.credito.limitePedidoCliente = D("1");
             e.cobrancaCartao = true;
         },
         R::Aceito, {}, {}, "45.5", nullptr, "10"},
        {"a category without the block skips them", kTabela, "45.5000",
         [](EntradaValidacao& e, const Arranjo& a) {
             // Turning off the category's block alone switches the checks off, even with the
             // customer's block on and nothing available.
             creditoBloqueado(e, a);
             e.credito.disponivel = D("0");
             e.credito.categoriaBloqueiaPorLimite = false;
         },
         R::Aceito, {}, {}, "45.5", nullptr, "10"},
        {"customer limit 0 falls back to the head office's", kTabela, "45.5000",
         [](EntradaValidacao& e, const Arranjo& a) {
             creditoBloqueado(e, a);
             // The customer's limit stays 0, so the head office's 140.99 applies, and the 141.00
             // order exceeds it.
             e.credito.limitePedidoMatriz = D("140.99");
         },
         R::LimitePedido, QStringLiteral("Valor do Pedido Ultrapassou o limite por Pedido do Cliente !")},
        {"the customer's own limit wins over the head office's", kTabela, "45.5000",
         [](EntradaValidacao& e, const Arranjo& a) {
             creditoBloqueado(e, a);
             // The customer limit of 141.00 is used instead of the head office's 100.00, so the
             // order fits.
             e.credito.limitePedidoCliente = D("141.00");
             e.credito.limitePedidoMatriz = D("100.00");
         },
         R::Aceito, {}, {}, "45.5", nullptr, "10"},
        {"both limits 0: no order limit", kTabela, "45.5000", creditoBloqueado, R::Aceito, {}, {}, "45.5", nullptr,
         "10"},
    };
}

// Runs the one table over each price source in cenario::Fontes, each answering through the backend
// that SobreCadaFonte provides.
template <typename Backend>
class ValidacaoPrecoItemTest : public cenario::SobreCadaFonte<Backend> {};
TYPED_TEST_SUITE(ValidacaoPrecoItemTest, cenario::Fontes);

TYPED_TEST(ValidacaoPrecoItemTest, EveryRuleInItsOrder)
{
    // The case's position, counted from 1. It keeps the ids the backend gives each case distinct.
    int n = 0;
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        ++n;
        // The fixture answers as the function would for the campaign the
        // item is asked with.
        EntradaValidacao e = entradaBase(Arranjo{}, this->backend.hoje(), c.valorUnitario);
        // A provisional arrangement handed to the adjustments, which run before the backend is
        // arranged. Its last value is 9100 + n only when the case has a FIFO price and 0
        // otherwise, so only those cases get a nonzero campaign to copy.
        Arranjo provisorio{9100 + n, 0, c.fatos.fifo.isZero() ? 0 : 9100 + n};
        if (c.ajuste)
            c.ajuste(e, provisorio);
        // The backend is arranged only after the adjustment, so it knows whether the item ended up
        // in a campaign. Its table then replaces the one entradaBase set from an empty
        // arrangement.
        const Arranjo a = this->backend.arranja(c.fatos, n, e.item.idCampanhaFifo != 0);
        e.cabecalho.precos.seqTabelaPreco = a.tabela;

        // A new rules object is built for each case, so nothing carries over from one case to the
        // next.
        ValidacaoPrecoItem regras(this->backend.fonte());
        const ResultadoValidacao r = regras.valida(e);

        QString mensagem = c.mensagem;
        // %B takes the base table number that this case's arrangement produced.
        mensagem.replace(QStringLiteral("%P"), QString::fromUtf8(kProdutoTexto))
            .replace(QStringLiteral("%B"), QString::number(a.numeroTabelaBase));
        EXPECT_EQ(r.regra, c.regra);
        EXPECT_EQ(r.mensagem, mensagem);
        EXPECT_EQ(r.foco, c.foco);
        // What the item stores is checked only for accepted cases. A nullptr in the case means
        // that field must be left empty.
        if (c.regra == RegraValidacao::Aceito) {
            auto esperado = [](const char* v) { return v ? std::optional<db::Decimal>(D(v)) : std::nullopt; };
            EXPECT_EQ(r.alteracoes.valorUnitarioMinimo, esperado(c.minimo));
            EXPECT_EQ(r.alteracoes.valorUnitarioTabela, esperado(c.tabela));
            EXPECT_EQ(r.alteracoes.pesoMinimoNegociado, esperado(c.peso));
        }
    }
}

// ---------------------------------------------------------------- without a price source

class ValidacaoSemBanco : public ::testing::Test {
protected:
    // Arranges the source always as case 1, then validates the input against it.
    ResultadoValidacao valida(const FatosPreco& fatos, EntradaValidacao e)
    {
        const Arranjo a = backend.arranja(fatos, 1, e.item.idCampanhaFifo != 0);
        e.cabecalho.precos.seqTabelaPreco = a.tabela;
        return ValidacaoPrecoItem(backend.fonte()).valida(e);
    }
    EntradaValidacao entrada(const char* valor) { return entradaBase(Arranjo{}, backend.hoje(), valor); }
    cenario::BackendFixo backend;
};

TEST_F(ValidacaoSemBanco, MessageKindsTitlesAndTheRowsNormalisation)
{
    EntradaValidacao e = entrada("45.5000");
    e.item.descTipoAcrescimoDesconto = QStringLiteral("+%");
    e.item.sequencialLinha = 9;
    e.item.sequencialProdutoFaturamento = 4;
    const ResultadoValidacao ok = valida(kTabela, e);
    ASSERT_TRUE(ok.aceito());
    EXPECT_EQ(ok.alteracoes.tipoAcrescimoDesconto, QStringLiteral("AP"));
    EXPECT_EQ(ok.alteracoes.sequencialLinha, 1) << "the product's line";
    EXPECT_EQ(ok.alteracoes.sequencialProduto, cenario::kProduto);
    EXPECT_EQ(ok.alteracoes.pesoMedio, D("1.3"));
    EXPECT_EQ(ok.alteracoes.valorTotal, D("91.00"));
    EXPECT_EQ(ok.alteracoes.sequencialProdutoFaturamento, 4);

    // A zero price is an error, while a price over the maximum and a credit refusal are warnings
    // titled ".:Aviso:.".
    e = entrada("0");
    EXPECT_EQ(valida(kTabela, e).tipo, TipoMensagem::Erro);
    e = entrada("60.0001");
    const ResultadoValidacao max = valida(kTabela, e);
    EXPECT_EQ(max.titulo, QStringLiteral(".:Aviso:."));
    EXPECT_EQ(max.tipo, TipoMensagem::Aviso);
    e = entrada("45.5000");
    creditoBloqueado(e, {});
    e.credito.disponivel = D("1");
    EXPECT_EQ(valida(kTabela, e).titulo, QStringLiteral(".:Aviso:."));
}

// Each text maps to its kind whatever the current kind is, as "-$" over "AP" gives "DV". A text
// that is none of the four keeps the current kind, "DP" here.
TEST_F(ValidacaoSemBanco, SurchargeKindFromItsText)
{
    const struct {
        const char* texto;
        const char* atual;
        const char* tipo;
    } casos[] = {{"+%", "", "AP"}, {"+$", "", "AV"}, {"-%", "", "DP"}, {"-$", "AP", "DV"}, {"?", "DP", "DP"}};
    for (const auto& c : casos)
        EXPECT_EQ(ValidacaoPrecoItem::tipoAcrescimoDesconto(QString::fromUtf8(c.texto), QString::fromUtf8(c.atual)),
                  QString::fromUtf8(c.tipo))
            << c.texto;
}

// With 500.00 available and a head office limit of 300.00, the 141.00 order (50.00 + 91.00) leaves
// 500 − 141 = 359 of credit. It also leaves 300 − 141 = 159 of the order limit, since the
// customer's own limit is 0.
TEST_F(ValidacaoSemBanco, CreditHeadroomAfterTheItem)
{
    EntradaValidacao e = entrada("45.5000");
    creditoBloqueado(e, {});
    e.credito.disponivel = D("500.00");
    e.credito.limitePedidoMatriz = D("300.00");
    const ResultadoValidacao r = valida(kTabela, e);
    ASSERT_TRUE(r.aceito());
    EXPECT_TRUE(r.creditoVerificado);
    EXPECT_EQ(r.valorPedido, D("141.00"));
    EXPECT_EQ(r.folgaCredito, D("359.00"));
    EXPECT_EQ(r.limitePedido, D("300.00"));
    EXPECT_EQ(r.folgaLimitePedido, D("159.00"));

    // A card charge skips the credit check, but the headroom is still worked out for display.
    e.cobrancaCartao = true;
    const ResultadoValidacao cartao = valida(kTabela, e);
    EXPECT_FALSE(cartao.creditoVerificado);
    EXPECT_EQ(cartao.folgaCredito, D("359.00")) << "still shown";
}

// In edit mode the other items' value still counts: 910.00 + 91.00 = 1001.00. That is one cent
// over the 1000.99 available, so the credit rule refuses.
TEST_F(ValidacaoSemBanco, TheOrderValueIsTheItemDatasetsInEditModeToo)
{
    EntradaValidacao e = entrada("45.5000");
    e.itens = ItensPedido::Edicao;
    creditoBloqueado(e, {});
    e.valorOutrosItens = D("910.00");
    e.credito.disponivel = D("1000.99");
    const ResultadoValidacao r = valida(kTabela, e);
    EXPECT_EQ(r.regra, RegraValidacao::LimiteCredito);
    EXPECT_EQ(r.valorPedido, D("1001.00"));
}

// limites works out, from the item's prices and the sale rules, the regime, the floors with their
// origin, and the ceiling with its origin. Each case reads the highest floor at a price of 1, and
// the ceiling.
TEST(LimitesPreco, WhichRuleSetsTheFloorAndTheCeiling)
{
    PrecosItem p;
    p.vendaLiberada = 1;
    p.precoTabela = D("50");
    p.precoMinimo = D("45");
    p.precoMinimoTabela = D("45");
    p.precoMaximo = D("60");
    const RegrasVenda tabela{false, true};
    struct Caso {
        const char* nome;
        PrecosItem precos;
        RegrasVenda regras;
        bool acordo;
        qint64 campanhaCabecalho, campanhaItem;
        bool substituida;
        RegimePreco regime;
        std::optional<OrigemLimite> piso; // the highest floor at a price of 1
        const char* valorPiso;
        std::optional<OrigemLimite> teto;
        const char* valorTeto;
    };
    // A band minimum of 43 under the table's 45 makes the band's value the floor.
    PrecosItem faixa = p;
    faixa.precoMinimo = D("43");
    // A released 65 above the maximum of 60 becomes the ceiling, while the floor stays the table's
    // 45.
    PrecosItem liberado = p;
    liberado.precoLiberado = D("65");
    // With the same campaign on header and item (7, 7), the campaign's 30 is the floor and there
    // is no ceiling. With a different item campaign (7, 8), the table's limits stay.
    PrecosItem campanha = p;
    campanha.precoFifo = D("30");
    PrecosItem acordo = p;
    acordo.precoAcordo = D("52");
    PrecosItem semMaximo = p;
    semMaximo.precoMaximo = D("0");
    // The base price 55 is above the test price of 1, so the promotion's 44 is the floor there.
    PrecosItem promocao = p;
    promocao.tabelaPrecoBase = 90;
    promocao.sequencialProdutoBase = 1;
    promocao.precoBase = D("55");
    promocao.precoPromocao = D("44");
    using O = OrigemLimite;
    const Caso casos[] = {
        {"table", p, tabela, false, 0, 0, false, RegimePreco::Tabela, O::Tabela, "45", O::Tabela, "60"},
        {"band", faixa, tabela, false, 0, 0, false, RegimePreco::Tabela, O::Faixa, "43", O::Tabela, "60"},
        {"cash condition", p, tabela, false, 0, 0, true, RegimePreco::Tabela, O::Condicao, "45", O::Condicao, "60"},
        {"released price above the maximum", liberado, tabela, false, 0, 0, false, RegimePreco::Tabela, O::Tabela,
         "45", O::Liberado, "65"},
        {"campaign", campanha, tabela, false, 7, 7, false, RegimePreco::Tabela, O::Campanha, "30", std::nullopt,
         nullptr},
        {"campaign of another item", campanha, tabela, false, 7, 8, false, RegimePreco::Tabela, O::Tabela, "45",
         O::Tabela, "60"},
        {"agreement", acordo, tabela, true, 0, 0, false, RegimePreco::Acordo, O::Acordo, "52", std::nullopt, nullptr},
        {"promotion below the base price", promocao, tabela, false, 0, 0, false, RegimePreco::Tabela, O::Promocao,
         "44", O::Tabela, "60"},
        {"no maximum", semMaximo, tabela, false, 0, 0, false, RegimePreco::Tabela, O::Tabela, "45", std::nullopt,
         nullptr},
        {"below the table", p, {true, true}, false, 0, 0, false, RegimePreco::AbaixoTabela, std::nullopt, nullptr,
         std::nullopt, nullptr},
        {"no table rules", p, {false, false}, false, 0, 0, false, RegimePreco::SemRegraTabela, std::nullopt, nullptr,
         std::nullopt, nullptr},
    };
    for (const Caso& c : casos) {
        const LimitesPreco l = ValidacaoPrecoItem::limites(c.precos, c.regras, c.acordo, c.campanhaCabecalho,
                                                           c.campanhaItem, c.substituida);
        EXPECT_EQ(l.regime, c.regime) << c.nome;
        // Asking at a price of 1 puts it below every base price in these cases, so the floor
        // reported is the one that holds under the base price.
        const std::optional<PisoPreco> piso = l.pisoPara(D("1"));
        ASSERT_EQ(piso.has_value(), c.piso.has_value()) << c.nome;
        if (piso) {
            EXPECT_EQ(piso->origem, *c.piso) << c.nome;
            EXPECT_EQ(piso->valor, D(c.valorPiso)) << c.nome;
        }
        ASSERT_EQ(l.teto.has_value(), c.teto.has_value()) << c.nome;
        if (l.teto) {
            EXPECT_EQ(l.origemTeto, *c.teto) << c.nome;
            EXPECT_EQ(*l.teto, D(c.valorTeto)) << c.nome;
        }
    }
}

// precoMinimoDialogo proposes the price the dialog starts from. The inner loop checks that none of
// the floors found by limites would refuse that price.
TEST(LimitesPreco, TheDialogProposesNoPriceTheRulesRefuse)
{
    PrecosItem p;
    p.vendaLiberada = 1;
    p.precoTabela = D("50");
    p.precoMinimo = D("45.5");
    p.precoMinimoTabela = D("45.5");
    const RegrasVenda tabela{false, true};
    PrecosItem semMinimo = p;
    semMinimo.precoMinimo = semMinimo.precoMinimoTabela = D("0");
    PrecosItem promocao = p;
    promocao.precoPromocao = D("44");
    PrecosItem acordo = p;
    // 52.12345 at four decimals rounds half away from zero to 52.1235.
    acordo.precoAcordo = D("52.12345");
    // A released 41 with a base table priced at 50 is proposed as it is. Without a base table, in
    // the next case, the minimum of 45.5 is proposed instead.
    PrecosItem liberadoBase = p;
    liberadoBase.precoLiberado = D("41");
    liberadoBase.tabelaPrecoBase = 90;
    liberadoBase.sequencialProdutoBase = 1;
    liberadoBase.precoBase = D("50");
    PrecosItem liberadoSemBase = liberadoBase;
    liberadoSemBase.tabelaPrecoBase = 0;
    const struct {
        const char* nome;
        PrecosItem precos;
        bool acordoAcrescer;
        const char* proposto;
    } casos[] = {
        {"the table's minimum", p, false, "45.5"},
        {"no minimum: the table's price", semMinimo, false, "50"},
        {"a promotion below the minimum is raised to it", promocao, false, "45.5"},
        {"an agreement price above the minimum, half away from zero", acordo, false, "52.1235"},
        {"a released price below the base table's price", liberadoBase, false, "41"},
        {"a released price without a base table meets the minimum", liberadoSemBase, false, "45.5"},
        {"the agreement with surcharge", acordo, true, "52.1235"},
    };
    for (const auto& c : casos) {
        const LimitesPreco l = ValidacaoPrecoItem::limites(c.precos, tabela, c.acordoAcrescer, 0, 0, false);
        const db::Decimal proposto = ValidacaoPrecoItem::precoMinimoDialogo(c.precos, l);
        EXPECT_EQ(proposto, D(c.proposto)) << c.nome;
        for (const PisoPreco& piso : l.pisos)
            EXPECT_FALSE(ValidacaoPrecoItem::abaixoDoPiso(piso, proposto)) << c.nome;
    }
}

// numero4 writes four decimals with a comma and no grouping. moeda4 adds "R$ " and groups
// thousands with dots.
TEST(ValidacaoTextos, NumbersAsTheAgentReadsThem)
{
    EXPECT_EQ(ValidacaoPrecoItem::numero4(D("1234.5")), QStringLiteral("1234,5000"));
    EXPECT_EQ(ValidacaoPrecoItem::moeda4(D("1234567.5")), QStringLiteral("R$ 1.234.567,5000"));
    EXPECT_EQ(ValidacaoPrecoItem::moeda4(D("1234567.12345")), QStringLiteral("R$ 1.234.567,1230"));
    // 0.00005 rounds half away from zero to 0,0001.
    EXPECT_EQ(ValidacaoPrecoItem::moeda4(D("0.00005")), QStringLiteral("R$ 0,0001"));
    EXPECT_EQ(ValidacaoPrecoItem::moeda4(D("60")), QStringLiteral("R$ 60,0000"));
    EXPECT_EQ(ValidacaoPrecoItem::moeda4(D("123")), QStringLiteral("R$ 123,0000"));
    // Quantities lose their trailing zeros, so 2.500 is written as 2,5.
    EXPECT_EQ(ValidacaoPrecoItem::quantidadeTexto(D("2.500")), QStringLiteral("2,5"));
}

} // namespace
