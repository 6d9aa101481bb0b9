// The call's product list without a window: the filter boxes, which
// products they show, the volume tiers, the search and the cell colours,
// over a list built in memory with the columns of Q_ConsultaPrecos.
#include "sales/ListaProdutosRegras.h"
#include "ListaProdutosEmMemoria.h"

#include "db/DbError.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

using namespace sales::lista;
using sales::lista::teste::Produto;

namespace {

EstadoFiltros estado(std::initializer_list<Caixa> marcadas)
{
    EstadoFiltros e;
    // Every box is cleared first, so the result holds only the boxes passed in, whatever a
    // default-built state ticks.
    e.marcada.fill(false);
    for (Caixa c : marcadas)
        e[c] = true;
    return e;
}

QString nomes(const EstadoFiltros& e)
{
    // One name per box index, in the order of Caixa, so the string lists the ticked boxes in index
    // order, as the expected strings in the tables are written.
    static const char* const n[] = {"TODOS", "Pedido", "Ultima", "Ja", "Nunca", "Promocoes", "Cortes"};
    QStringList l;
    for (int i = 0; i < kCaixas; ++i)
        if (e.marcada[std::size_t(i)])
            l << QString::fromLatin1(n[i]);
    return l.join(u' ');
}

// Products are reported by SEQUENCIAL_PRODUTO, not by code, so product 1 shows as "1" although its
// code is 1001.
QString produtos(const ProdutosVisiveis& v)
{
    if (v.todos)
        return QStringLiteral("todos");
    QList<qint64> l(v.produtos.cbegin(), v.produtos.cend());
    // The ids are sorted so the comparison does not depend on the container's iteration order; an
    // empty set gives an empty string, which is what "nothing ticked" expects.
    std::sort(l.begin(), l.end());
    QStringList t;
    for (qint64 p : l)
        t << QString::number(p);
    return t.join(u' ');
}

// Six products, each meeting one criterion; 12 and 123 share their digits.
class ListaTest : public ::testing::Test {
protected:
    // Each row meets one criterion: 1 has a quantity in the order, 12 a cut, 123 a promotional
    // price, 4 a last purchase by weight, 5 one by units, and 6 a stock weight of zero. Row ids
    // follow insertion order, so row 0 is product 1, row 2 is 123 and row 5 is 6. The descriptions
    // carry accents, "%", "_" and "'" for the search test.
    void SetUp() override
    {
        teste::criaLista(lista);
        teste::adiciona(lista, {.sequencial = 1, .codigo = 1001, .descricao = QStringLiteral("QUEIJO MUSSARELA"), .quantidade = "2.000"});
        teste::adiciona(lista, {.sequencial = 12, .codigo = 12, .descricao = QStringLiteral("PRESUNTO COZIDO"), .corteQtde = "3"});
        teste::adiciona(lista, {.sequencial = 123, .codigo = 123, .descricao = QStringLiteral("SALAME ITALIANO"), .promocional = "8.9000"});
        teste::adiciona(lista, {.sequencial = 4, .codigo = 1004, .descricao = QStringLiteral("PÃO DE QUEIJO 50% MAIS"), .ultimaPeso = "4.500"});
        teste::adiciona(lista, {.sequencial = 5, .codigo = 1005, .descricao = QStringLiteral("COPO D'ÁGUA 200_ML"), .ultimaQtde = "6"});
        teste::adiciona(lista, {.sequencial = 6, .codigo = 1006, .descricao = QStringLiteral("MORTADELA 500G"), .estoquePeso = "0"});
    }

    db::ClientDataSet lista{QStringLiteral("CDS_ConsultaPrecos")};
};

} // namespace

TEST(FiltroCaixas, EachChangeGivesTheBoxesAndWhenToFilter)
{
    using C = Caixa;
    // depois is the state with the click already applied, and alterada is the box that was
    // clicked; the reaction returns the corrected boxes and whether to filter now or after a
    // pause.
    struct Caso {
        EstadoFiltros depois;
        Caixa alterada;
        const char* estado;
        QuandoFiltrar quando;
    } casos[] = {
        // TODOS ticked unticks the six, at once.
        {estado({C::Todos, C::Promocoes, C::JaComprados}), C::Todos, "TODOS", QuandoFiltrar::Agora},
        // TODOS unticked ticks three of them and keeps the others, at once.
        {estado({}), C::Todos, "Pedido Ultima Cortes", QuandoFiltrar::Agora},
        {estado({C::Promocoes}), C::Todos, "Pedido Ultima Promocoes Cortes", QuandoFiltrar::Agora},
        // A criterion ticked unticks TODOS; the last one unticked ticks it.
        {estado({C::Todos, C::Promocoes}), C::Promocoes, "Promocoes", QuandoFiltrar::AposPausa},
        {estado({C::Promocoes, C::Cortes}), C::Cortes, "Promocoes Cortes", QuandoFiltrar::AposPausa},
        {estado({}), C::NuncaComprados, "TODOS", QuandoFiltrar::AposPausa},
        {estado({C::JaComprados}), C::Cortes, "Ja", QuandoFiltrar::AposPausa},
    };
    for (const Caso& c : casos) {
        const ReacaoCaixa r = caixaAlterada(c.depois, c.alterada);
        EXPECT_EQ(nomes(r.estado), QString::fromLatin1(c.estado)) << nomes(c.depois).toStdString() << " / " << int(c.alterada);
        EXPECT_EQ(r.quando, c.quando) << nomes(c.depois).toStdString() << " / " << int(c.alterada);
    }
}

TEST_F(ListaTest, BoxesShowTheUnionOfTheirCriteriaByExactProduct)
{
    // The purchase reader returns 4 and 6, so "Ja" shows exactly those and "Nunca" the other four.
    // Ticking both gives the union, all six.
    FiltroProdutos f([] { return QSet<qint64>{4, 6}; });
    using C = Caixa;
    struct Caso {
        EstadoFiltros caixas;
        const char* mostrados;
    } casos[] = {
        {estado({C::Todos}), "todos"},
        {estado({C::PedidoAtual}), "1"},
        {estado({C::Cortes}), "12"},
        {estado({C::Promocoes}), "123"},
        // 123 already in by one criterion does not keep 12 out, nor the reverse.
        {estado({C::Promocoes, C::Cortes}), "12 123"},
        {estado({C::UltimaCompra}), "4 5"}, // by weight or by units
        {estado({C::JaComprados}), "4 6"},
        {estado({C::NuncaComprados}), "1 5 12 123"},
        {estado({C::PedidoAtual, C::UltimaCompra, C::Cortes}), "1 4 5 12"},
        {estado({C::JaComprados, C::NuncaComprados}), "1 4 5 6 12 123"},
        {estado({}), ""}, // nothing ticked shows nothing
    };
    for (const Caso& c : casos)
        EXPECT_EQ(produtos(f.filtraProdutos(lista, c.caixas)), QString::fromLatin1(c.mostrados)) << nomes(c.caixas).toStdString();
}

TEST_F(ListaTest, ACustomerWhoNeverBoughtSeesEveryProductAsNeverBoughtAndNoneAsBought)
{
    // With an empty purchase set, every product counts as never bought.
    FiltroProdutos f([] { return QSet<qint64>{}; });
    EXPECT_EQ(produtos(f.filtraProdutos(lista, estado({Caixa::NuncaComprados}))), QStringLiteral("1 4 5 6 12 123"));
    EXPECT_EQ(produtos(f.filtraProdutos(lista, estado({Caixa::JaComprados}))), QString());
}

TEST_F(ListaTest, PurchasesAreReadOncePerCallUntilForgotten)
{
    int leituras = 0;
    QSet<qint64> comprados{4};
    // The counter shows how many times the filter asks for the purchases; the lambda captures
    // comprados by reference, so a later insert is seen only if the filter reads again.
    FiltroProdutos f([&] {
        ++leituras;
        return comprados;
    });
    // Cortes needs no purchases, so the reader is not called at all.
    f.filtraProdutos(lista, estado({Caixa::Cortes})); // needs no purchases
    EXPECT_EQ(leituras, 0);
    f.filtraProdutos(lista, estado({Caixa::JaComprados, Caixa::NuncaComprados}));
    // This and the previous filtering both need purchases, yet leituras stays at 1: the first read
    // is kept and reused.
    EXPECT_EQ(produtos(f.filtraProdutos(lista, estado({Caixa::JaComprados}))), QStringLiteral("4"));
    EXPECT_EQ(leituras, 1);

    // An order was completed: the next filtering reads the purchases again.
    comprados.insert(12);
    // After esqueceComprados the next filtering that needs purchases calls the reader again and
    // sees 12 as well.
    f.esqueceComprados();
    EXPECT_EQ(produtos(f.filtraProdutos(lista, estado({Caixa::JaComprados}))), QStringLiteral("4 12"));
    EXPECT_EQ(leituras, 2);
}

TEST_F(ListaTest, AFailingPurchasesReadPropagatesAndKeepsNothing)
{
    bool falha = true;
    FiltroProdutos f([&] {
        if (falha)
            throw db::DbError(QStringLiteral("conexão perdida"));
        return QSet<qint64>{5};
    });
    // The DbError from the reader reaches the caller, and conheceComprados stays false. Because of
    // that, the next call retries the read and gets {5} instead of reusing a failed result.
    EXPECT_THROW(f.filtraProdutos(lista, estado({Caixa::JaComprados})), db::DbError);
    EXPECT_FALSE(f.conheceComprados());
    falha = false;
    EXPECT_EQ(produtos(f.filtraProdutos(lista, estado({Caixa::JaComprados}))), QStringLiteral("5"));
}

TEST_F(ListaTest, FilteringCountsEveryRowWhateverTheGridShows)
{
    // Built without a purchase reader; only boxes that need no purchases are used here.
    FiltroProdutos f;
    // The grid is limited to row 0 (product 1). Filtering still finds 12 and 123 in rows 1 and 2,
    // so it walks the stored rows, not the visible ones.
    lista.setRowPredicate([](const db::ClientDataSet&, db::RowId id) { return id == 0; });
    EXPECT_EQ(produtos(f.filtraProdutos(lista, estado({Caixa::Cortes, Caixa::Promocoes}))), QStringLiteral("12 123"));
}

namespace {

// A table of one row with the given tier limits.
ConfiguracaoFaixas faixas(std::array<int, 6> limites, bool variacao = true)
{
    db::ClientDataSet ds;
    teste::criaLista(ds);
    // Both rows get the same limits, so whichever row configuraFaixas reads, the tiers are the
    // same.
    teste::adiciona(ds, {.sequencial = 1, .codigo = 1, .descricao = QStringLiteral("X"), .faixas = limites, .variacao = variacao});
    teste::adiciona(ds, {.sequencial = 2, .codigo = 2, .descricao = QStringLiteral("Y"), .faixas = limites, .variacao = variacao});
    return configuraFaixas(ds);
}

QString colunas(const ConfiguracaoFaixas& c)
{
    QStringList l;
    // Only the captions of visible tiers are joined, with "|" between them.
    for (int n = 0; n < kFaixas; ++n)
        if (c.visivel[std::size_t(n)])
            l << c.titulo[std::size_t(n)];
    return l.join(u'|');
}

} // namespace

TEST(FaixasLista, TierColumnsAndCaptionsFromTheFirstRow)
{
    struct Caso {
        std::array<int, 6> limites;
        bool variacao;
        bool porVolume;
        // Zeros in the six limits are unused tiers. Each tier but the last reads "Até N Un."; the
        // last reads one more than the previous limit, "ou mais". For {10, 20, 30} that gives Até
        // 10, Até 20, 21 ou mais, so the last limit never appears. With one limit, the tier reads
        // "10 Un. ou mais".
        const char* colunas;
    } casos[] = {
        {{}, false, false, ""},
        {{10}, true, true, "10 Un. ou mais"},
        {{10, 20}, true, true, "Até 10 Un.|11 Un. ou mais"},
        {{10, 20, 30}, true, true, "Até 10 Un.|Até 20 Un.|21 Un. ou mais"},
        {{5, 10, 20, 40, 80, 160}, true, true, "Até 5 Un.|Até 10 Un.|Até 20 Un.|Até 40 Un.|Até 80 Un.|81 Un. ou mais"},
    };
    for (const Caso& c : casos) {
        const ConfiguracaoFaixas f = faixas(c.limites, c.variacao);
        EXPECT_EQ(f.porVolume, c.porVolume) << c.colunas;
        EXPECT_EQ(colunas(f), QString::fromUtf8(c.colunas));
    }
    db::ClientDataSet vazia;
    teste::criaLista(vazia);
    // With no row to read, the list is not priced by volume.
    EXPECT_FALSE(configuraFaixas(vazia).porVolume); // an empty list shows "Preço"
}

TEST(FaixasLista, TheDesiredQuantityHighlightsItsTier)
{
    struct Caso {
        std::array<int, 6> limites;
        qint64 quantidade;
        // A quantity up to a tier's limit falls in that tier. With {10, 20, 30}, 0 and 10 give
        // tier 1, 11 and 15 give tier 2, and 31 stays in the last tier, 3. With six limits, 80 is
        // tier 5 (80 ≤ 80) and 81 tier 6.
        int faixa;
    } casos[] = {
        {{10, 20, 30}, 15, 2}, {{10, 20, 30}, 10, 1}, {{10, 20, 30}, 11, 2},  {{10, 20, 30}, 0, 1},
        {{10, 20, 30}, 31, 3}, {{10}, 500, 1},         {{10, 20}, 21, 2},      {{5, 10, 20, 40, 80, 160}, 81, 6},
        {{5, 10, 20, 40, 80, 160}, 80, 5},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(faixaDestacada(faixas(c.limites), true, c.quantidade), c.faixa) << c.quantidade;
    EXPECT_EQ(nomeColunaFaixa(faixaDestacada(faixas({10, 20, 30}), true, 15)), QStringLiteral("FAIXA 2"));
    // Only an order that negotiates one quantity for the whole order highlights.
    EXPECT_EQ(faixaDestacada(faixas({10, 20, 30}), false, 15), 0);
    EXPECT_EQ(faixaDestacada(faixas({}, false), true, 15), 0);
}

TEST_F(ListaTest, SearchIsAPredicateByExactCodeOrByDescriptionRegardlessOfCase)
{
    struct Caso {
        CampoBusca campo;
        const char* texto;
        const char* mostrados; // sequences; "todos" when the search shows every row
    } casos[] = {
        {CampoBusca::Codigo, "12", "12"},
        {CampoBusca::Codigo, " 123 ", "123"},
        {CampoBusca::Codigo, "0", "todos"},
        {CampoBusca::Codigo, "", "todos"},
        {CampoBusca::Codigo, "12A", ""},
        {CampoBusca::Descricao, "queijo", "1 4"},
        {CampoBusca::Descricao, "pão", "4"},
        {CampoBusca::Descricao, "d'água", "5"},
        {CampoBusca::Descricao, "50%", "4"},   // "%" is a character, not a wildcard
        {CampoBusca::Descricao, "200_", "5"},  // so is "_"
        {CampoBusca::Descricao, "0_M", "5"},
        {CampoBusca::Descricao, "'", "5"},
        {CampoBusca::Descricao, "0", "todos"},
    };
    for (const Caso& c : casos) {
        const auto b = BuscaProdutos::de(c.campo, QString::fromUtf8(c.texto));
        QStringList vistos;
        if (!b) {
            vistos << QStringLiteral("todos");
        } else {
            const int cSeq = lista.fieldIndex(u"SEQUENCIAL_PRODUTO");
            QList<qint64> ids;
            // aceita is called on every stored row directly, without setting it as the grid's
            // predicate.
            for (db::RowId id = 0; id < lista.storage().rowCount(); ++id)
                if (b->aceita(lista, id))
                    ids << numero(lista, id, cSeq)->toInt64Truncated();
            std::sort(ids.begin(), ids.end());
            for (qint64 i : ids)
                vistos << QString::number(i);
        }
        EXPECT_EQ(vistos.join(u' '), QString::fromLatin1(c.mostrados)) << c.texto;
    }
}

TEST_F(ListaTest, TheGridPredicateJoinsBoxesAndSearchAndOutlivesTheFieldsOfAnOpen)
{
    // Only 12 and 123 pass the boxes, and of those only SALAME contains "sal", so 123 alone is
    // shown.
    const auto p = predicadoLista(ProdutosVisiveis{false, {12, 123}}, BuscaProdutos::de(CampoBusca::Descricao, QStringLiteral("sal")));
    auto visiveis = [](db::ClientDataSet& ds) {
        QStringList l;
        const int c = ds.fieldIndex(u"SEQUENCIAL_PRODUTO");
        // recordCount and rowIdAt walk the rows the grid shows after the predicate, not the stored
        // rows.
        for (int r = 0; r < ds.recordCount(); ++r)
            l << QString::number(numero(ds, ds.rowIdAt(r), c)->toInt64Truncated());
        return l.join(u' ');
    };
    lista.setRowPredicate(p);
    EXPECT_EQ(visiveis(lista), QStringLiteral("123"));
    // The same predicate over rows whose fields come in another order.
    db::ClientDataSet outra;
    outra.createDataSet({db::FieldDef{.name = QStringLiteral("DESCRICAO"), .type = db::FieldType::Text},
                         db::FieldDef{.name = QStringLiteral("SEQUENCIAL_PRODUTO"), .type = db::FieldType::Int32}});
    outra.appendRecord({QStringLiteral("SALSICHA"), 7});
    outra.appendRecord({QStringLiteral("PRESUNTO"), 12});
    outra.appendRecord({QStringLiteral("SALAME"), 123});
    // Here the columns are in another order and SALSICHA (7) is not among the allowed products.
    // The same predicate still shows only 123.
    outra.setRowPredicate(p);
    EXPECT_EQ(visiveis(outra), QStringLiteral("123"));
    EXPECT_FALSE(predicadoLista(ProdutosVisiveis{}, std::nullopt)); // everything shown: no predicate
}

TEST(CoresLista, EachCellByRowStateAndBand)
{
    struct Caso {
        LinhaLista linha;
        bool pedido;
        // The first colour is the text, the second the background; nullopt means no background is
        // set.
        CoresCelula cores;
    } casos[] = {
        // selected row: white on dark blue; empty "Pedido" cells vanish
        {{.selecionada = true, .temEstoque = true}, false, {Cor::Branco, Cor::AzulEscuro}},
        {{.selecionada = true, .temQuantidade = true}, true, {Cor::Branco, Cor::AzulEscuro}},
        {{.selecionada = true, .temQuantidade = false}, true, {Cor::AzulEscuro, Cor::AzulEscuro}},
        // "Pedido" cells
        {{.temQuantidade = true}, true, {Cor::Amarelo, std::nullopt}},
        {{.temEstoque = true}, true, {Cor::Cinza, std::nullopt}},
        // other cells: in the order, promotion with stock, stock, no stock
        {{.temQuantidade = true, .temEstoque = false}, false, {Cor::Azul, std::nullopt}},
        {{.temEstoque = true, .temPromocao = true}, false, {Cor::Verde, std::nullopt}},
        {{.temEstoque = true}, false, {Cor::Preto, std::nullopt}},
        {{.temEstoque = false, .temPromocao = true}, false, {Cor::Vermelho, std::nullopt}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(corCelula(c.linha, c.pedido), c.cores)
            << c.linha.selecionada << c.linha.temQuantidade << c.linha.temEstoque << c.linha.temPromocao << c.pedido;
}

TEST_F(ListaTest, RowStateForTheColoursComesFromTheRow)
{
    auto linha = [&](db::RowId id) {
        // Rows that set no stock still report stock: row 0 gives "110" and row 2 "011". Only
        // product 6, with a stock weight of "0", reports none.
        const LinhaLista l = linhaLista(lista, id, false);
        return QString::fromLatin1("%1%2%3").arg(int(l.temQuantidade)).arg(int(l.temEstoque)).arg(int(l.temPromocao));
    };
    EXPECT_EQ(linha(0), QStringLiteral("110")); // in the order
    EXPECT_EQ(linha(2), QStringLiteral("011")); // promotion
    EXPECT_EQ(linha(5), QStringLiteral("000")); // no stock
}

TEST(QtdePretendida, MissingOnlyWhenShownNegotiatedPerOrderAndNotAboveZero)
{
    // Arguments follow the test name: shown, negotiated per order, and quantity. The quantity
    // counts as missing only when the first two are true and it is zero or less.
    EXPECT_TRUE(faltaQtdePretendida(true, true, 0));
    EXPECT_TRUE(faltaQtdePretendida(true, true, -3));
    EXPECT_FALSE(faltaQtdePretendida(true, true, 1));
    EXPECT_FALSE(faltaQtdePretendida(false, true, 0));
    EXPECT_FALSE(faltaQtdePretendida(true, false, 0));
    // The message separates its lines with "\r".
    EXPECT_EQ(mensagemQtdePretendida(), QStringLiteral("Atenção!\rNão foi informado a \"Quantidade Pretendida\"\r"));
}
