// The "Distribuição Rede" tab and the "Rede Lojas" dialog on the stand-in,
// driven as an agent drives them (modal seam, scripted boxes), with pictures
// written to $VELNO_SHOTS_DIR when set (otherwise a temporary folder).
//
// Order 7001 of customer 1008 (head office of the chain 1008, 1009, 1010 and,
// here, the blocked store 3001), distributed, with 10 units of product 3 and
// 4,5 kg of product 1.
#include "attendance/PainelDistribuicaoRede.h"
#include "attendance/TF_RedeLojas.h"
#include "sales/tests/test_dm_fixture.h"

#include "framework/BandedGrid.h"
#include "framework/Dialogs.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QPixmap>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

using sales::DistribuicaoRede;
using testsupport::click;

namespace {

constexpr int kPedido = 7001;

// Each test gets order 7001 with two items, plus store 3001 as a copy of customer 1009 that has a
// blocking history row, then a fresh module and panel bound to that order.
class DistribuicaoJanelaTest : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        // When the base fixture skipped (no database), return before any SQL or widget is built.
        if (IsSkipped())
            return;
        pedido(kPedido, QStringLiteral("NULL"), 'E', QStringLiteral("1"), 1, 1008);
        // The literal 7001 here must stay equal to kPedido; this flags the order as distributed.
        tdb->adminExec("UPDATE velno_ven.pedido SET distribuicao_rede = 1 WHERE sequencial_pedido = 7001");
        // Item 7101 carries 10 units of product 3, and 7102 carries 4.5 of product 1; every
        // quantity cap checked below comes from these two rows.
        item(7101, kPedido, {3, 'U', "10", "9.25"});
        item(7102, kPedido, {1, 'P', "4.5", "11.33"});
        // The new row copies every column of customer 1009 and overrides only code, cgc and name,
        // so the dialog lists 3001 beside 1008, 1009 and 1010 (four rows). The 'B' history row
        // then makes it show as blocked.
        tdb->adminExec("INSERT INTO velno_fin.cliente"
                       " SELECT (jsonb_populate_record(NULL::velno_fin.cliente, to_jsonb(c)"
                       "   || jsonb_build_object('codigo_cliente', 3001, 'cgc', '78.901.236/0004-03',"
                       "                         'nome_fantazia', 'Rede Econômica - Loja 4'))).*"
                       "   FROM velno_fin.cliente c WHERE c.codigo_cliente = 1009;"
                       " INSERT INTO velno_fin.historico_bloqueio_cliente (codigo_cliente, data, tipo, motivo, tipo_motivo)"
                       " VALUES (3001, TIMESTAMP '2025-01-01 10:00', 'B', 'teste', 9)");
        // The module is created only after the data is in place, so it reads the extra store and
        // the items.
        dm = novoModulo();
        painel = std::make_unique<PainelDistribuicaoRede>(*dm);
        painel->setPedido(kPedido);
        painel->resize(1100, 260);
    }
    void TearDown() override
    {
        // The panel was built on *dm, so it is released before the module.
        painel.reset();
        dm.reset();
        DMTest::TearDown();
    }

    void foto(QWidget* w, const QString& nome)
    {
        // Pending events are processed first so layout and paint settle before the grab; the
        // failure message names the file.
        QApplication::processEvents();
        const QString d = qEnvironmentVariable("VELNO_SHOTS_DIR");
        const QPixmap p = w->grab();
        EXPECT_FALSE(p.isNull());
        EXPECT_TRUE(p.save(QDir(d.isEmpty() ? tmp.path() : d).filePath(nome))) << nome.toStdString();
    }
    // Walks the model's selection by row index and returns the first row whose store has this
    // customer code, or -1 if none does.
    static int linhaDe(const ModeloRedesLojas& m, qint64 codigo)
    {
        for (int i = 0; i < m.rowCount(); ++i)
            if (m.selecao().lojas()[i].codigoCliente == codigo)
                return i;
        return -1;
    }
    static void marca(TF_TelemarketingAtendimentoRede* d, qint64 codigo)
    {
        // The check goes through the grid's own model, on column 0, as a click on the box would.
        QAbstractItemModel* m = d->grdRedesLojas->model();
        const int linha = linhaDe(d->modelo(), codigo);
        // A failing ASSERT only leaves this helper; the caller goes on.
        ASSERT_GE(linha, 0) << codigo;
        m->setData(m->index(linha, 0), Qt::Checked, Qt::CheckStateRole);
    }
    // One group per item row, ordered by item, with the three store slots joined by '/'. An empty
    // slot adds nothing, so two filled slots read "1009/1010/".
    QString ocupados() const
    {
        return scalar("SELECT string_agg(concat(codigo_cliente_1, '/', codigo_cliente_2, '/', codigo_cliente_3), ' '"
                      " ORDER BY sequencial_item_pedido) FROM velno_ven.pedido_distribuicao_rede");
    }

    std::unique_ptr<sales::TDMTelemarketing> dm;
    std::unique_ptr<PainelDistribuicaoRede> painel;
    QTemporaryDir tmp;
};

TEST_F(DistribuicaoJanelaTest, WithoutStoresTheTabShowsTheFixedColumnsOnly)
{
    painel->montarGridDistribuicaoRede();
    fw::BandedGrid* g = painel->cxGridDistribuicaoRede;
    // The two rows are the order's two items.
    EXPECT_EQ(g->model()->rowCount(), 2);
    EXPECT_FALSE(g->bands()[1].visible);
    for (int n = 1; n <= DistribuicaoRede::kMaxLojas; ++n)
        EXPECT_TRUE(g->isColumnHidden(g->columnOfField(DistribuicaoRede::colunaQuantidade(n)))) << n;
    EXPECT_EQ(painel->btnDestinos->toolTip(), "Adicionar Clientes Distribuição");
    painel->show();
    foto(painel.get(), QStringLiteral("distribuicao-sem-lojas.png"));
}

TEST_F(DistribuicaoJanelaTest, StoresChosenInTheDialogBecomeColumnsAndEachCellIsChecked)
{
    testsupport::ModalSeam seam;
    testsupport::ScriptedDialogs caixas;
    // This error box is the refusal expected when the blocked store 3001 is ticked.
    caixas.expect(fw::DialogKind::Error, QString(), DistribuicaoRede::mensagemBloqueado());
    seam.expect("F_TelemarketingAtendimentoRede", [&](QDialog* janela) {
        auto* d = qobject_cast<TF_TelemarketingAtendimentoRede*>(janela);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Rede Lojas");
        EXPECT_EQ(d->B_Adicionar->text(), "&Confirmar");
        EXPECT_EQ(d->modelo().rowCount(), 4);
        const int bloqueada = linhaDe(d->modelo(), 3001);
        EXPECT_EQ(d->modelo().data(d->modelo().index(bloqueada, 5)).toString(), "Bloqueado");
        EXPECT_EQ(d->modelo().data(d->modelo().index(bloqueada, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        marca(d, 3001); // refused: stays unticked
        EXPECT_EQ(d->modelo().data(d->modelo().index(bloqueada, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
        marca(d, 1009);
        marca(d, 1010);
        EXPECT_EQ(d->qtdeAdicionada(), 2);
        foto(d, QStringLiteral("distribuicao-rede-lojas.png"));
        click(d, QStringLiteral("B_Adicionar"));
    });
    painel->show();
    click(painel.get(), QStringLiteral("btnDestinos"));
    // A pending count of zero proves the dialog callback actually ran.
    EXPECT_EQ(seam.pending(), 0);
    // Both item rows get 1009 in slot 1 and 1010 in slot 2, with slot 3 empty.
    EXPECT_EQ(ocupados(), "1009/1010/ 1009/1010/");

    fw::BandedGrid* g = painel->cxGridDistribuicaoRede;
    EXPECT_TRUE(g->bands()[1].visible);
    const int c1 = g->columnOfField(DistribuicaoRede::colunaQuantidade(1));
    EXPECT_FALSE(g->isColumnHidden(c1));
    EXPECT_FALSE(g->isColumnHidden(g->columnOfField(DistribuicaoRede::colunaQuantidade(2))));
    // Only as many quantity columns show as stores were chosen, two here.
    EXPECT_TRUE(g->isColumnHidden(g->columnOfField(DistribuicaoRede::colunaQuantidade(3))));
    EXPECT_EQ(g->model()->headerData(c1, Qt::Horizontal).toString(), "1009\nRede Econôm");

    // Row of product 3 (10 units): 6 + 4 fills it, one thousandth more is refused.
    db::ClientDataSet& ds = dm->cds(u"ItemDistribuicaoRede");
    // gravaCelula writes to the data set's current record, so that record is positioned first.
    ASSERT_TRUE(ds.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), 7101));
    EXPECT_TRUE(painel->gravaCelula(1, QStringLiteral("6")));
    caixas.expect(fw::DialogKind::Error, QString(), DistribuicaoRede::mensagemQuantidade());
    // 6 + 4.001 = 10.001 exceeds the item's 10 units, so it is refused with the scripted error and
    // nothing is stored; the comma is the decimal separator.
    EXPECT_FALSE(painel->gravaCelula(2, QStringLiteral("4,001")));
    EXPECT_TRUE(painel->gravaCelula(2, QStringLiteral("4")));
    ASSERT_TRUE(ds.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), 7102));
    // Item 7102 has 4.5 kg, so 1.5 in the second store fits.
    EXPECT_TRUE(painel->gravaCelula(2, QStringLiteral("1,5")));
    // The second item's first quantity stays null and adds nothing, so the result reads "6/4
    // /1.5".
    EXPECT_EQ(scalar("SELECT string_agg(concat(trim_scale(quantidade_1), '/', trim_scale(quantidade_2)), ' '"
                     " ORDER BY sequencial_item_pedido) FROM velno_ven.pedido_distribuicao_rede"),
              "6/4 /1.5");
    EXPECT_EQ(caixas.pending(), 0);
    foto(painel.get(), QStringLiteral("distribuicao-rede.png"));

    // Typed in the grid: a refused value keeps the cell in edit with what
    // was typed; nothing is written.
    const QModelIndex celula = g->model()->index(0, g->columnOfField(DistribuicaoRede::colunaQuantidade(2)));
    g->setCurrentIndex(celula);
    g->edit(celula);
    QApplication::processEvents();
    auto editorAberto = [g]() -> QLineEdit* {
        for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    QLineEdit* editor = editorAberto();
    ASSERT_NE(editor, nullptr);
    // 6 + 5 = 11 exceeds 10, so this value must be refused.
    editor->setText(QStringLiteral("5"));
    caixas.expect(fw::DialogKind::Error, QString(), DistribuicaoRede::mensagemQuantidade());
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    QLineEdit* deNovo = editorAberto();
    ASSERT_NE(deNovo, nullptr);
    EXPECT_EQ(g->currentIndex(), celula);
    EXPECT_EQ(deNovo->text(), "5");
    EXPECT_EQ(scalar("SELECT trim_scale(quantidade_2) FROM velno_ven.pedido_distribuicao_rede"
                     " WHERE sequencial_item_pedido = 7101"),
              "4");
    // 6 + 3.5 = 9.5 fits within 10 and is stored as 3.5.
    deNovo->setText(QStringLiteral("3,5"));
    QTest::keyClick(deNovo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(scalar("SELECT trim_scale(quantidade_2) FROM velno_ven.pedido_distribuicao_rede"
                     " WHERE sequencial_item_pedido = 7101"),
              "3.5");
    EXPECT_EQ(caixas.pending(), 0);
}

} // namespace
