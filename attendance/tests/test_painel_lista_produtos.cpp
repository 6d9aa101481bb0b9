// The call's product list panel over a list built in memory: the filter
// boxes and their timer, the search, the volume tiers, the colours, and the
// way to the add-product action; and a picture of it to look at.
#include "attendance/PainelListaProdutos.h"
#include "sales/ProductListStatements.h"
#include "sales/tests/ListaProdutosEmMemoria.h"

#include "db/DbError.h"
#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/DebounceTimer.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

using attendance::PainelListaProdutos;
using sales::lista::teste::Produto;

namespace {

// The panel and a quantity box named edtQuantidadePretendida live in one shown window over an
// in-memory list. The panel's purchases reader returns comprados and counts each read in
// leiturasCompras.
class PainelListaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        janela.resize(1300, 420);
        auto* v = new QVBoxLayout(&janela);
        painel = new PainelListaProdutos(&janela);
        qtde = new QLineEdit(&janela);
        qtde->setObjectName(QStringLiteral("edtQuantidadePretendida"));
        v->addWidget(painel);
        v->addWidget(qtde);
        // The rows exist before setLista, so the panel starts over a filled list.
        preenche();
        painel->setLista(&lista);
        // Each read returns the current comprados and is counted, so tests can assert that
        // purchases are read only once until esqueceComprados.
        painel->setLeitorComprados([this] {
            ++leiturasCompras;
            return comprados;
        });
        painel->setCaixaQuantidadePretendida(qtde);
        // Shown and processed so the grid has geometry for visualRect and mouse events.
        janela.show();
        QApplication::processEvents();
    }

    // Products meeting one criterion each; 12 and 123 share their digits.
    void preenche(std::array<int, 6> faixas = {}, const char* promocao123 = "8.9000")
    {
        // All-zero tiers mean a single-price table; a first tier above 0, as in {10, 20, 30},
        // marks every product as having tiers.
        const bool variacao = faixas[0] > 0;
        // criaLista starts the list over, so preenche can be called again mid-test to stand for
        // another price table.
        sales::lista::teste::criaLista(lista);
        auto p = [&](Produto x) {
            x.faixas = faixas;
            x.variacao = variacao;
            sales::lista::teste::adiciona(lista, x);
        };
        p({.sequencial = 1, .codigo = 1001, .descricao = QStringLiteral("QUEIJO MUSSARELA FATIADO KG"), .quantidade = "2.000"});
        p({.sequencial = 12, .codigo = 12, .descricao = QStringLiteral("PRESUNTO COZIDO SADIA"), .corteQtde = "3", .cortePeso = "1.500"});
        p({.sequencial = 123, .codigo = 123, .descricao = QStringLiteral("SALAME ITALIANO"), .promocional = promocao123});
        p({.sequencial = 4, .codigo = 1004, .descricao = QStringLiteral("PÃO DE QUEIJO CONGELADO 1KG"), .ultimaPeso = "4.500"});
        p({.sequencial = 5, .codigo = 1005, .descricao = QStringLiteral("ÁGUA MINERAL D'ÁGUA 500ML"), .ultimaQtde = "6"});
        p({.sequencial = 6, .codigo = 1006, .descricao = QStringLiteral("MORTADELA BOLOGNA"), .estoquePeso = "0"});
        // Leaves row 0 (product 1) current, which the colour test relies on.
        lista.first();
    }

    // Sequences of the rows the grid shows, in order.
    QString visiveis() const
    {
        // recordCount covers only the rows that pass the filter, so this lists what the grid
        // shows. The numeric sort gives "1 4 5 6 12 123" where a text sort would give "1 12 123 4
        // 5 6".
        QStringList l;
        const int c = lista.fieldIndex(u"SEQUENCIAL_PRODUTO");
        for (int r = 0; r < lista.recordCount(); ++r)
            l << QString::number(sales::lista::numero(lista, lista.rowIdAt(r), c)->toInt64Truncated());
        std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return l.join(u' ');
    }

    // Texts of the ticked boxes in caixasFiltro order, e.g. "Promoções|Cortes".
    QString caixasMarcadas() const
    {
        QStringList l;
        for (QCheckBox* c : painel->caixasFiltro())
            if (c->isChecked())
                l << c->text();
        return l.join(u'|');
    }

    int coluna(const char* campo) const { return painel->grdConsultaPrecos->columnOfField(QString::fromLatin1(campo)); }
    QModelIndex celula(int linha, const char* campo) const
    {
        return painel->grdConsultaPrecos->model()->index(linha, coluna(campo));
    }
    QColor texto(int linha, const char* campo) const
    {
        // The foreground brush's colour of one cell, as the grid's model reports it.
        return celula(linha, campo).data(Qt::ForegroundRole).value<QBrush>().color();
    }
    QColor fundo(int linha, const char* campo) const
    {
        const QVariant v = celula(linha, campo).data(Qt::BackgroundRole);
        // An invalid QColor when the cell sets no background, so tests can assert that nothing is
        // highlighted.
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }
    int linhaDoProduto(qint64 sequencial) const
    {
        const int c = lista.fieldIndex(u"SEQUENCIAL_PRODUTO");
        for (int r = 0; r < lista.recordCount(); ++r)
            if (sales::lista::numero(lista, lista.rowIdAt(r), c)->toInt64Truncated() == sequencial)
                return r;
        // -1 when the product is filtered out.
        return -1;
    }
    void duploClique(int linha)
    {
        QTableView* g = painel->grdConsultaPrecos;
        const QRect r = g->visualRect(celula(linha, "DESCRICAO"));
        // A person's double click: a click, then the second press as a
        // double click (QTest sends only the latter).
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        // Using the description cell's centre keeps the click on a data cell whatever the column
        // widths.
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    // Its folder is the fallback for the panel picture when VELNO_SHOTS_DIR is unset.
    testsupport::ScopedConfigFolder config;
    QWidget janela;
    PainelListaProdutos* painel = nullptr;
    QLineEdit* qtde = nullptr;
    db::ClientDataSet lista{QStringLiteral("CDS_ConsultaPrecos")};
    // Products 4 and 6 count as bought: "Já Comprados" shows "4 6" and "Nunca Comprados" the other
    // four.
    QSet<qint64> comprados{4, 6};
    int leiturasCompras = 0;
};

} // namespace

TEST_F(PainelListaTest, ABurstOfBoxChangesFiltersOnceAfterThePause)
{
    EXPECT_EQ(caixasMarcadas(), QStringLiteral("TODOS"));
    // Baseline of filter runs, so the burst below can be shown to cost exactly one.
    const int antes = painel->tmrFiltro->runCount();
    // Four changes in a row; the last two cancel out, so the timer must end up filtering for
    // Promotions and Cuts only.
    painel->ckbFiltroPromocoes->setChecked(true);
    QTest::mouseClick(painel->ckbFiltroCortes, Qt::LeftButton);
    painel->ckbFiltroJaComprados->setChecked(true);
    painel->ckbFiltroJaComprados->setChecked(false);
    // TODOS went off with the first criterion; nothing is filtered yet.
    EXPECT_EQ(caixasMarcadas(), QStringLiteral("Promoções|Cortes"));
    // The boxes only restart the 500 ms timer; the list is untouched until it fires.
    EXPECT_TRUE(painel->tmrFiltro->isPending());
    EXPECT_EQ(painel->tmrFiltro->interval(), 500);
    EXPECT_EQ(visiveis(), QStringLiteral("1 4 5 6 12 123"));

    // Fires every pending debounce timer now instead of waiting out the interval.
    fw::DebounceTimer::flushAll();
    EXPECT_EQ(painel->tmrFiltro->runCount() - antes, 1);
    EXPECT_EQ(visiveis(), QStringLiteral("12 123")); // 123 by its promotion does not keep 12 out
    EXPECT_EQ(leiturasCompras, 0);                   // no purchases were needed

    // Unticking the last criterion ticks TODOS again: every product.
    painel->ckbFiltroPromocoes->setChecked(false);
    painel->ckbFiltroCortes->setChecked(false);
    EXPECT_EQ(caixasMarcadas(), QStringLiteral("TODOS"));
    fw::DebounceTimer::flushAll();
    EXPECT_EQ(visiveis(), QStringLiteral("1 4 5 6 12 123"));
}

TEST_F(PainelListaTest, UntickingTodosTicksThreeCriteriaAndFiltersAtOnce)
{
    QTest::mouseClick(painel->ckbTodosProdutos, Qt::LeftButton);
    EXPECT_EQ(caixasMarcadas(), QStringLiteral("Pedido Atual|Ultima Compra|Cortes"));
    EXPECT_FALSE(painel->tmrFiltro->isPending());
    EXPECT_EQ(visiveis(), QStringLiteral("1 4 5 12"));
    // Ticking it again shows everything at once and unticks the six.
    painel->ckbTodosProdutos->setChecked(true);
    EXPECT_EQ(caixasMarcadas(), QStringLiteral("TODOS"));
    EXPECT_EQ(visiveis(), QStringLiteral("1 4 5 6 12 123"));
}

TEST_F(PainelListaTest, PurchasedBoxesReadThePurchasesOncePerCall)
{
    // With comprados {4, 6}, "Já Comprados" shows exactly those two.
    painel->ckbFiltroJaComprados->setChecked(true);
    fw::DebounceTimer::flushAll();
    EXPECT_EQ(visiveis(), QStringLiteral("4 6"));
    painel->ckbFiltroJaComprados->setChecked(false);
    // "Nunca Comprados" shows the complement, and the purchases read for the first box are reused:
    // one read in all.
    painel->ckbFiltroNuncaComprados->setChecked(true);
    fw::DebounceTimer::flushAll();
    EXPECT_EQ(visiveis(), QStringLiteral("1 5 12 123"));
    EXPECT_EQ(leiturasCompras, 1);
    // A completed order changes what the customer bought.
    comprados = {1};
    // Drops the kept purchases; filtraProdutos then filters at once, without the timer. Now only
    // product 1 counts as bought, so "Nunca Comprados" shows "4 5 6 12 123" after a second read.
    painel->esqueceComprados();
    painel->filtraProdutos();
    EXPECT_EQ(visiveis(), QStringLiteral("4 5 6 12 123"));
    EXPECT_EQ(leiturasCompras, 2);
}

TEST_F(PainelListaTest, AFailedPurchasesReadShowsItsErrorAndKeepsTheListAsItWas)
{
    painel->ckbFiltroPromocoes->setChecked(true);
    fw::DebounceTimer::flushAll();
    ASSERT_EQ(visiveis(), QStringLiteral("123"));
    // From now on every purchases read throws a database error.
    painel->setLeitorComprados([]() -> QSet<qint64> { throw db::DbError(QStringLiteral("conexão perdida")); });
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(fw::DialogKind::Error, QStringLiteral("Erro"), QStringLiteral("conexão perdida"));
    painel->ckbFiltroJaComprados->setChecked(true);
    fw::DebounceTimer::flushAll();
    // The failed read shows its message, and the rows stay as the last good filter left them.
    EXPECT_EQ(visiveis(), QStringLiteral("123"));
}

TEST_F(PainelListaTest, SearchByCodeIsExactAndByDescriptionIgnoresCaseAndTakesQuotesLiterally)
{
    EXPECT_EQ(painel->cbxCampoPesquisa->currentText(), QStringLiteral("Descrição"));
    testsupport::ScriptedDialogs dialogs; // no box may show
    // Index 0 searches by code, exactly: "12" shows only 12 although 123 starts with the same
    // digits, and typing "3" gives 123.
    painel->cbxCampoPesquisa->setCurrentIndex(0);
    QTest::keyClicks(painel->edtPesquisa, QStringLiteral("12"));
    EXPECT_EQ(visiveis(), QStringLiteral("12"));
    QTest::keyClicks(painel->edtPesquisa, QStringLiteral("3"));
    EXPECT_EQ(visiveis(), QStringLiteral("123"));
    painel->edtPesquisa->setText(QStringLiteral("0")); // "0" shows every row
    EXPECT_EQ(visiveis(), QStringLiteral("1 4 5 6 12 123"));

    // Index 1 searches the description.
    painel->cbxCampoPesquisa->setCurrentIndex(1);
    painel->edtPesquisa->clear();
    QTest::keyClicks(painel->edtPesquisa, QStringLiteral("d'"));
    // The accented letter goes as one key event carrying its text, so the box receives "á" itself.
    QTest::sendKeyEvent(QTest::Click, painel->edtPesquisa, Qt::Key_Aacute, QStringLiteral("á"), Qt::NoModifier);
    QTest::keyClicks(painel->edtPesquisa, QStringLiteral("gua"));
    EXPECT_EQ(painel->edtPesquisa->text(), QStringLiteral("D'ÁGUA")); // typed text is upper case
    // The apostrophe is matched as a plain character; only "ÁGUA MINERAL D'ÁGUA" contains
    // "D'ÁGUA".
    EXPECT_EQ(visiveis(), QStringLiteral("5"));
    painel->edtPesquisa->setText(QStringLiteral("QUEIJO"));
    // A match anywhere in the description: both QUEIJO products, 1 and 4.
    EXPECT_EQ(visiveis(), QStringLiteral("1 4"));
    painel->edtPesquisa->setText(QStringLiteral("100%"));
    // '%' is taken literally rather than as a wildcard, so "100%" matches no product.
    EXPECT_EQ(visiveis(), QString());

    // The search narrows what the boxes show.
    painel->edtPesquisa->setText(QStringLiteral("SA"));
    painel->ckbFiltroPromocoes->setChecked(true);
    painel->ckbFiltroCortes->setChecked(true);
    painel->filtraProdutos();
    EXPECT_EQ(visiveis(), QStringLiteral("12 123"));
    // "SAL" leaves only SALAME, and the boxes still apply.
    painel->edtPesquisa->setText(QStringLiteral("SAL"));
    EXPECT_EQ(visiveis(), QStringLiteral("123"));
    EXPECT_EQ(dialogs.shown().size(), 0u);
}

TEST_F(PainelListaTest, ClosingTheSearchFieldSelectorStartsANewSearch)
{
    painel->edtPesquisa->setText(QStringLiteral("SALAME"));
    ASSERT_EQ(visiveis(), QStringLiteral("123"));
    // Opening and closing the field selector clears the search and shows every row again.
    painel->cbxCampoPesquisa->showPopup();
    painel->cbxCampoPesquisa->hidePopup();
    EXPECT_TRUE(painel->edtPesquisa->text().isEmpty());
    EXPECT_EQ(visiveis(), QStringLiteral("1 4 5 6 12 123"));
}

TEST_F(PainelListaTest, TierColumnsCaptionsAndTheHighlightOfTheDesiredQuantity)
{
    fw::BandedGrid* g = painel->grdConsultaPrecos;
    // A table with one price: "Preço", no tiers.
    painel->listaAberta();
    EXPECT_FALSE(g->isColumnHidden(coluna("PRECO")));
    EXPECT_FALSE(g->bands()[std::size_t(painel->bandaFaixas)].visible);

    // Tiers 10, 20 and 30 with a desired quantity of 15 under a per-order negotiation.
    preenche({10, 20, 30});
    painel->setNegociaPorPedido(true);
    qtde->setText(QStringLiteral("15"));
    painel->listaAberta();
    EXPECT_TRUE(g->isColumnHidden(coluna("PRECO")));
    EXPECT_TRUE(g->bands()[std::size_t(painel->bandaFaixas)].visible);
    QStringList titulos;
    for (int n = 1; n <= 6; ++n) {
        const int c = coluna(QStringLiteral("PRECO_FAIXA%1").arg(n).toLatin1().constData());
        if (!g->isColumnHidden(c))
            titulos << g->model()->headerData(c, Qt::Horizontal).toString();
    }
    // The last tier is captioned from the one before it plus one: tiers 10, 20, 30 give "21 Un. ou
    // mais".
    EXPECT_EQ(titulos, QStringList({"Até 10 Un.", "Até 20 Un.", "21 Un. ou mais"}));
    // 15 falls in the second tier (11 to 20), so FAIXA 2 is highlighted.
    EXPECT_EQ(sales::lista::nomeColunaFaixa(painel->faixaDestacada()), QStringLiteral("FAIXA 2"));
    const QColor destaque(255, 255, 179);
    // Row 1 is used because row 0 is the selected row, painted with selection colours.
    EXPECT_EQ(fundo(1, "PRECO_FAIXA2"), destaque); // row 1: not the selected one
    EXPECT_FALSE(fundo(1, "PRECO_FAIXA1").isValid());

    // Leaving the box moves the highlight.
    qtde->setText(QStringLiteral("5"));
    // Emitted by hand to stand for leaving the box; 5 falls in the first tier.
    emit qtde->editingFinished();
    EXPECT_EQ(painel->faixaDestacada(), 1);
    EXPECT_EQ(fundo(1, "PRECO_FAIXA1"), destaque);
    // Without a per-order negotiation nothing is highlighted.
    painel->setNegociaPorPedido(false);
    // 0 means no highlighted tier.
    EXPECT_EQ(painel->faixaDestacada(), 0);
    EXPECT_FALSE(fundo(1, "PRECO_FAIXA1").isValid());
}

TEST_F(PainelListaTest, CellColoursFollowTheRowAndTheBand)
{
    ASSERT_EQ(lista.currentRow(), 0);
    const QColor azulEscuro(10, 36, 106);
    // The selected row (product 1, in the order): white on dark blue.
    EXPECT_EQ(fundo(0, "DESCRICAO"), azulEscuro);
    EXPECT_EQ(texto(0, "DESCRICAO"), QColor(Qt::white));
    EXPECT_EQ(texto(linhaDoProduto(123), "DESCRICAO"), QColor(0x00, 0x80, 0x00)); // promotion in stock
    EXPECT_EQ(texto(linhaDoProduto(6), "DESCRICAO"), QColor(0xFF, 0x00, 0x00));   // no stock
    EXPECT_EQ(texto(linhaDoProduto(12), "DESCRICAO"), QColor(Qt::black));
    EXPECT_EQ(texto(linhaDoProduto(12), "QUANTIDADE"), QColor(0x80, 0x80, 0x80)); // "Pedido" without quantity
    EXPECT_EQ(fundo(linhaDoProduto(4), "PESO_ITEM_ULTIMA"), QColor(0xFF, 0xFF, 0xE1));
    EXPECT_EQ(fundo(linhaDoProduto(4), "PESO_DISPONIVEL_PRODUCAO"), QColor(0xDC, 0xEB, 0xFF));
    // Selecting product 12: its empty "Pedido" cells vanish into the background.
    lista.moveTo(linhaDoProduto(12));
    EXPECT_EQ(texto(linhaDoProduto(12), "QUANTIDADE"), azulEscuro);
    EXPECT_EQ(fundo(linhaDoProduto(12), "QUANTIDADE"), azulEscuro);
    // Row 0 is no longer selected: blue text because product 1 is in the order, yellow on its
    // quantity.
    EXPECT_EQ(texto(0, "DESCRICAO"), QColor(0x00, 0x00, 0xFF)); // product 1 is in the order
    EXPECT_EQ(texto(0, "QUANTIDADE"), QColor(0xFF, 0xFF, 0x00));
}

TEST_F(PainelListaTest, TheCutsBandShowsOnlyWhenTheCompanyCutsAutomatically)
{
    fw::BandedGrid* g = painel->grdConsultaPrecos;
    // Hidden by default; setBandaCortesVisivel(true) shows both cut columns under a red band with
    // bold white text.
    EXPECT_TRUE(g->isColumnHidden(coluna("QTDE_CORTE_PESO")));
    painel->setBandaCortesVisivel(true);
    EXPECT_FALSE(g->isColumnHidden(coluna("QTDE_CORTE_PESO")));
    EXPECT_FALSE(g->isColumnHidden(coluna("QTDE_CORTE_CAIXA")));
    const fw::GridBand& b = g->bands()[std::size_t(painel->bandaCortes)];
    EXPECT_EQ(b.caption, QStringLiteral("Cortes"));
    EXPECT_EQ(b.color, QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(b.textColor, QColor(Qt::white));
    EXPECT_TRUE(b.boldText);
}

TEST_F(PainelListaTest, ADoubleClickStopsAtAMissingDesiredQuantityWithItsMessage)
{
    int incluidos = 0;
    bool abaMostrada = false;
    // The panel reaches the add-product action and the attendance tab only through these
    // callbacks.
    painel->incluirProduto = [&] { ++incluidos; };
    painel->mostraAbaAtendimento = [&] { abaMostrada = true; };
    painel->setNegociaPorPedido(true);
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(fw::DialogKind::Error, QStringLiteral("Atenção"),
                   QStringLiteral("Atenção!\rNão foi informado a \"Quantidade Pretendida\"\r"));
    // Under a per-order negotiation with the box empty, the double click shows the message, brings
    // the attendance tab forward and adds nothing.
    duploClique(2);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(incluidos, 0);
    EXPECT_TRUE(abaMostrada);

    // With 40 typed, the same double click adds the product.
    qtde->setText(QStringLiteral("40"));
    duploClique(2);
    EXPECT_EQ(incluidos, 1);
    // Without a per-order negotiation the box is not asked for.
    qtde->clear();
    painel->setNegociaPorPedido(false);
    duploClique(1);
    EXPECT_EQ(incluidos, 2);
}

TEST_F(PainelListaTest, AFailingAddCancelsThePendingEditsAndShowsItsError)
{
    bool itensCancelados = false;
    // The add puts the list into edit with a quantity of 7 and then fails, standing for an add
    // that breaks halfway.
    painel->incluirProduto = [&] {
        lista.edit();
        lista.fieldByName(u"QUANTIDADE").setValue(QVariant::fromValue(db::Decimal::fromInt(7)));
        throw db::DbError(QStringLiteral("produto sem preço na tabela"));
    };
    painel->cancelaEdicoesItem = [&] { itensCancelados = true; };
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(fw::DialogKind::Error, QStringLiteral("Erro"), QStringLiteral("produto sem preço na tabela"));
    duploClique(1);
    EXPECT_EQ(dialogs.pending(), 0);
    // The panel cancels the half-made edit, so the list is back in Browse and row 1 has no
    // quantity.
    EXPECT_EQ(lista.state(), db::DataSetState::Browse);
    EXPECT_TRUE(itensCancelados);
    EXPECT_FALSE(sales::lista::linhaLista(lista, lista.rowIdAt(1), false).temQuantidade);

    // An action that stopped after its own message shows nothing more.
    painel->incluirProduto = [] { fw::abortSilently(); };
    duploClique(1);
}

TEST_F(PainelListaTest, EnterInTheSearchBoxWithOneRowAddsIt)
{
    QList<qint64> incluidos;
    painel->incluirProduto = [&] {
        incluidos << sales::lista::numero(lista, lista.bookmark(), lista.fieldIndex(u"SEQUENCIAL_PRODUTO"))->toInt64Truncated();
    };
    painel->edtPesquisa->setText(QStringLiteral("QUEIJO"));
    // Enter adds only when the search leaves exactly one row; QUEIJO leaves two.
    QTest::keyClick(painel->edtPesquisa, Qt::Key_Return); // two rows: nothing
    EXPECT_TRUE(incluidos.isEmpty());
    painel->edtPesquisa->setText(QStringLiteral("MORTADELA"));
    QTest::keyClick(painel->edtPesquisa, Qt::Key_Return);
    EXPECT_EQ(incluidos, QList<qint64>({6}));
    // Enter on the grid adds its current row; on an empty list it is
    // "Incluir Produto"; Esc goes back to the search.
    QTest::keyClick(painel->grdConsultaPrecos, Qt::Key_Return);
    EXPECT_EQ(incluidos, QList<qint64>({6, 6}));
    int novos = 0;
    painel->incluirProdutoNovo = [&] { ++novos; };
    painel->edtPesquisa->setText(QStringLiteral("NADA ASSIM"));
    // The keypad Enter on an empty list calls incluirProdutoNovo instead of incluirProduto.
    QTest::keyClick(painel->grdConsultaPrecos, Qt::Key_Enter);
    EXPECT_EQ(novos, 1);
    EXPECT_EQ(incluidos.size(), 2);
    // The window must be active for the grid's focus and the Escape key to land.
    janela.activateWindow();
    QApplication::setActiveWindow(&janela);
    painel->grdConsultaPrecos->setFocus();
    QTest::keyClick(painel->grdConsultaPrecos, Qt::Key_Escape);
    EXPECT_TRUE(painel->edtPesquisa->hasFocus());
}

TEST_F(PainelListaTest, AReloadAppliesTheBoxesToTheNewRows)
{
    painel->ckbFiltroPromocoes->setChecked(true);
    painel->ckbFiltroJaComprados->setChecked(true);
    fw::DebounceTimer::flushAll();
    // Ticked boxes add to each other: purchased 4 and 6, plus 123 for its promotion.
    EXPECT_EQ(visiveis(), QStringLiteral("4 6 123"));
    // Another table: product 123 has no promotion there.
    preenche({}, nullptr);
    painel->listaAberta();
    EXPECT_EQ(visiveis(), QStringLiteral("4 6"));
    // The reload refilters with the purchases already read.
    EXPECT_EQ(leiturasCompras, 1); // the purchases were kept for the call
    EXPECT_EQ(caixasMarcadas(), QStringLiteral("Já Comprados|Promoções"));
    // The products the list offers (the item search's scratch list) are all
    // of them, whatever the boxes and the search show.
    painel->edtPesquisa->setText(QStringLiteral("MORTADELA"));
    EXPECT_EQ(visiveis(), QStringLiteral("6"));
    // The full product list in insertion order, ignoring both the search and the boxes.
    EXPECT_EQ(sales::lista::produtosDaLista(lista), (QList<double>{1, 12, 123, 4, 5, 6}));
}

// A picture with tiers, a highlighted tier, the cuts band and product 4 selected, saved to
// VELNO_SHOTS_DIR or the config folder.
TEST_F(PainelListaTest, PictureWithTiersPromotionsCutsAndStock)
{
    janela.resize(1366, 360);
    preenche({10, 20, 30});
    painel->setNegociaPorPedido(true);
    qtde->setText(QStringLiteral("15"));
    painel->setBandaCortesVisivel(true);
    painel->listaAberta();
    lista.moveTo(linhaDoProduto(4));
    QApplication::processEvents();
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SHOTS_DIR") ? config.path() : qEnvironmentVariable("VELNO_SHOTS_DIR");
    const QPixmap p = janela.grab();
    EXPECT_FALSE(p.isNull());
    EXPECT_TRUE(p.save(QDir(dir).filePath(QStringLiteral("productlist-panel.png"))));
}

// ---------------------------------------------------------------- in the call window

#include "test_callwindow_fixture.h"

namespace {

// The price list of the call's data module for a table and condition, as
// the order header opens it (no campaign, no agreement).
void abreLista(TF_TelemarketingAtendimento& f, double tabela, double condicao)
{
    // Reopening this chain runs the list's open handler, which refilters and sets up the tier
    // columns for the table given.
    f.dm().chain(u"Q_ConsultaPrecos")
        .reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), tabela},
                 {QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), condicao},
                 {QStringLiteral("CODIGO_EMPRESA"), 1},
                 {QStringLiteral("CODIGO_REPRESENTANTE"), 1},
                 {QStringLiteral("CODIGO_CLIENTE"), f.contexto().codigoCliente},
                 {QStringLiteral("ID_CAMPANHA_FIFO"), 0},
                 {QStringLiteral("CONDICAO_DESCONTO_VALOR"), 0},
                 {QStringLiteral("CONDICAO_DESCONTO_ACRESCER"), 0},
                 {QStringLiteral("COND_DESCONTO_ACRESCER_FIFO"), 0}});
}

// Same as the fixture's visiveis, for a dataset outside it.
QString produtosVisiveis(const db::ClientDataSet& ds)
{
    QList<qint64> l;
    const int c = ds.fieldIndex(u"SEQUENCIAL_PRODUTO");
    for (int r = 0; r < ds.recordCount(); ++r)
        l << sales::lista::numero(ds, ds.rowIdAt(r), c)->toInt64Truncated();
    std::sort(l.begin(), l.end());
    QStringList t;
    for (qint64 p : l)
        t << QString::number(p);
    return t.join(u' ');
}

} // namespace

TEST_F(CallWindowTest, TheProductListPanelIsTheCallsList)
{
    // A customer without purchases, so "Já Comprados" must come out empty.
    TF_TelemarketingAtendimento& f = abre(1001); // a customer who never bought
    PainelListaProdutos* p = f.painelListaProdutos;
    // The call window keeps the panel's own boxes as its filter components.
    EXPECT_EQ(f.listaDeComponentesFiltro, p->caixasFiltro()); // the filter file keeps the panel's boxes
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    // The panel works on the data module's ConsultaPrecos dataset, not a copy.
    ASSERT_EQ(p->lista(), &lista);

    // The list's open handler: one price...
    abreLista(f, 1, 1);
    EXPECT_EQ(produtosVisiveis(lista), QStringLiteral("1 2 3 4"));
    EXPECT_FALSE(p->configuracaoFaixas().porVolume);
    EXPECT_FALSE(p->grdConsultaPrecos->isColumnHidden(p->grdConsultaPrecos->columnOfField(QStringLiteral("PRECO"))));

    // The purchases are read once for the call, whichever box asks.
    const quint64 antes = conn().statementCount();
    f.ckbFiltroJaComprados->setChecked(true);
    fw::DebounceTimer::flushAll();
    EXPECT_EQ(produtosVisiveis(lista), QString());
    f.ckbFiltroJaComprados->setChecked(false);
    f.ckbFiltroNuncaComprados->setChecked(true);
    fw::DebounceTimer::flushAll();
    EXPECT_EQ(produtosVisiveis(lista), QStringLiteral("1 2 3 4"));
    EXPECT_EQ(conn().statementCount() - antes, 1u);

    // An order of product 2 is invoiced meanwhile and the purchases are
    // forgotten (as a completed order does): coming back to the tab filters
    // again.
    f.pgcAtendimento->setCurrentIndex(0);
    // An invoiced order of product 2 for customer 1001, written straight to the database.
    tdb->adminExec(QStringLiteral(
        "INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,"
        " codigo_representante, sequencial_categoria_pedido, sequencial_tabela_preco, sequencial_condicao_pagamento,"
        " id_especie_cobranca, situacao, data_emissao, data_entrega, data_criacao)"
        " VALUES (9600, '9600', 1, 1001, 1, 1, 1, 1, 1, 'F', CURRENT_DATE, CURRENT_DATE + 1, CURRENT_DATE)"));
    tdb->adminExec(QStringLiteral(
        "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
        " tipo_unidade_medida, quantidade, valor_unitario, codigo_empresa, codigo_cliente)"
        " VALUES (96000, 9600, 2, 'U', 3, 25.50, 1, 1001)"));
    // Forgets the purchases, so the return to tab 1 reads them again and "Nunca Comprados" drops
    // product 2.
    p->esqueceComprados();
    f.pgcAtendimento->setCurrentIndex(1);
    EXPECT_EQ(produtosVisiveis(lista), QStringLiteral("1 3 4"));

    // ... then a table by volume: its tiers, and the boxes on its rows.
    abreLista(f, 7, 1);
    EXPECT_TRUE(p->configuracaoFaixas().porVolume);
    EXPECT_EQ(produtosVisiveis(lista), QStringLiteral("1 3 4"));
    QStringList titulos;
    for (int n = 1; n <= 6; ++n) {
        const int c = p->grdConsultaPrecos->columnOfField(QStringLiteral("PRECO_FAIXA%1").arg(n));
        if (!p->grdConsultaPrecos->isColumnHidden(c))
            titulos << p->grdConsultaPrecos->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titulos, QStringList({"Até 10 Un.", "Até 50 Un.", "51 Un. ou mais"}));

    // "Quantidade Pretendida" of a per-order negotiation: its tier, and no
    // product without it.
    p->setNegociaPorPedido(true);
    // 60 is above 50, so the third tier ("51 Un. ou mais") is highlighted.
    f.edtQuantidadePretendida->setText(QStringLiteral("60"));
    emit f.edtQuantidadePretendida->editingFinished();
    EXPECT_EQ(p->faixaDestacada(), 3);
    f.edtQuantidadePretendida->clear();
    f.pgcAtendimento->setCurrentIndex(0);
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(fw::DialogKind::Error, QStringLiteral("Atenção"),
                   QStringLiteral("Atenção!\rNão foi informado a \"Quantidade Pretendida\"\r"));
    // With the box empty, the check shows the message, brings the attendance tab forward and
    // aborts silently.
    EXPECT_THROW(f.validaQtdePretendida(), fw::SilentAbort);
    EXPECT_EQ(f.pgcAtendimento->currentIndex(), 1); // "Atendimento" comes forward
}

TEST_F(CallWindowTest, PictureOfTheListInTheCallWindow)
{
    // Purchases for 1001 before the window opens, so the picture shows last-purchase columns
    // filled.
    historicoDeCompras(1001);
    TF_TelemarketingAtendimento& f = abre(1001);
    abreLista(f, 1, 1);
    f.pgcAtendimento->setCurrentIndex(1);
    QApplication::processEvents();
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SHOTS_DIR") ? tmp.path() : qEnvironmentVariable("VELNO_SHOTS_DIR");
    EXPECT_TRUE(f.grab().save(QDir(dir).filePath(QStringLiteral("callwindow-lista-produtos.png"))));
}
