// The call window's commercial selectors on the fixed test data: the price
// list loaded at the call's start, another table chosen from the dropped-down
// list or left with another key, a blocked table refused, the prompt in the
// grid's place, the campaign panel; and a picture of the "Atendimento" tab.
// Customer 1002 with agent 1: tables 1 (number 10, released, campaigns),
// 3 (number 30, blocked) and 6 (number 30, released, no campaign).
#include "test_callwindow_fixture.h"

#include "attendance/PainelListaProdutos.h"
#include "sales/ProductListStatements.h"
#include "sales/SelecaoComercial.h"
#include "framework/PesquisaGlobal.h"
#include "framework/vnPesquisa.h"
#include "testsupport/ModalSeam.h"

#include <QDir>
#include <QFocusEvent>

using attendance::PainelListaProdutos;

namespace {

int indiceDe(const fw::DBLookupComboBox* c, double chave)
{
    for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).toDouble() == chave)
            return i;
    return -1;
}

// A choice in the dropped-down list, as the toolkit makes it: the list
// closes first, then the chosen row becomes the selector's.
void escolheNaLista(fw::DBLookupComboBox* c, double chave)
{
    c->showPopup();
    QApplication::processEvents();
    const int i = indiceDe(c, chave);
    ASSERT_GE(i, 0) << chave;
    c->hidePopup();
    c->setCurrentIndex(i);
    emit c->activated(i);
}

QString aberta(const db::ClientDataSet& lista, const char* parametro)
{
    return lista.param(QString::fromLatin1(parametro)).toString();
}

} // namespace

TEST_F(CallWindowTest, ThePriceListLoadsAtTheStartAndFollowsTheTable)
{
    TF_TelemarketingAtendimento& f = abre(1002);
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    PainelListaProdutos* p = f.painelListaProdutos;
    ASSERT_TRUE(lista.isActive());
    EXPECT_EQ(aberta(lista, "SEQUENCIAL_TABELA_PRECO"), "1");
    EXPECT_EQ(f.DBLookupTabelaPreco->keyValue().toDouble(), 1);
    EXPECT_EQ(f.DBLookupComboBox1->keyValue().toDouble(), 1);
    EXPECT_TRUE(p->grdConsultaPrecos->isVisible());
    EXPECT_FALSE(f.pnlTabelaPreco->isVisible());
    // Number 10 has campaigns for the agent: "Nenhuma" selected.
    EXPECT_TRUE(f.Pnl_Campanha->isVisible());
    EXPECT_TRUE(f.DBLkC_CampanhaFIFO->isEnabled());
    EXPECT_EQ(f.DBLkC_CampanhaFIFO->currentText(), "Nenhuma");

    // While the table list is dropped down the grid gives way to the prompt.
    f.DBLookupTabelaPreco->showPopup();
    QApplication::processEvents();
    EXPECT_FALSE(p->grdConsultaPrecos->isVisible());
    EXPECT_TRUE(f.pnlTabelaPreco->isVisible());
    EXPECT_EQ(f.lblTabelaPreco->text(), "Selecione a tabela de preco...");
    // Closed without a choice: the grid again, nothing read.
    const quint64 antes = conn().statementCount();
    f.DBLookupTabelaPreco->hidePopup();
    QApplication::processEvents();
    EXPECT_TRUE(p->grdConsultaPrecos->isVisible());
    EXPECT_EQ(conn().statementCount(), antes);

    // Table 6 chosen: the list of table 6 with its first condition, without
    // campaigns; the item search offers its products.
    escolheNaLista(f.DBLookupTabelaPreco, 6);
    QApplication::processEvents();
    EXPECT_EQ(aberta(lista, "SEQUENCIAL_TABELA_PRECO"), "6");
    EXPECT_EQ(aberta(lista, "SEQUENCIAL_CONDICAO_PAGAMENTO"), "1");
    EXPECT_EQ(f.DBLookupTabelaPreco->keyValue().toDouble(), 6);
    EXPECT_TRUE(p->grdConsultaPrecos->isVisible());
    EXPECT_FALSE(f.Pnl_Campanha->isVisible());
    QList<int> produtos;
    for (double id : sales::lista::produtosDaLista(lista))
        produtos << int(id);
    std::sort(produtos.begin(), produtos.end());
    EXPECT_EQ(rascunho(12), produtos);

    // Back to table 1 with the keyboard: counted when the selector is left.
    const int i = indiceDe(f.DBLookupTabelaPreco, 1);
    f.DBLookupTabelaPreco->setCurrentIndex(i);
    emit f.DBLookupTabelaPreco->activated(i);
    EXPECT_EQ(aberta(lista, "SEQUENCIAL_TABELA_PRECO"), "6");
    QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(f.DBLookupTabelaPreco, &saida);
    EXPECT_EQ(aberta(lista, "SEQUENCIAL_TABELA_PRECO"), "1");
    EXPECT_TRUE(f.Pnl_Campanha->isVisible());
}

TEST_F(CallWindowTest, ABlockedTableIsRefusedAndTheLastTableComesBack)
{
    TF_TelemarketingAtendimento& f = abre(1002);
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");
    testsupport::ScriptedDialogs dialogs;
    dialogs.expectText(fw::DialogKind::Warning,
                       QStringLiteral("Não é possível realizar esta operação com uma Tabela Bloqueada! "
                                      "Tabela de Preço (30-TABELA ATACADO)."));
    const quint64 antes = conn().statementCount();
    escolheNaLista(f.DBLookupTabelaPreco, 3);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(f.DBLookupTabelaPreco->keyValue().toDouble(), 1);
    EXPECT_EQ(f.DBLookupTabelaPreco->currentText(), QStringLiteral("10-TABELA PADRÃO SP"));
    EXPECT_EQ(f.DBLookupComboBox1->keyValue().toDouble(), 1);
    EXPECT_EQ(aberta(lista, "SEQUENCIAL_TABELA_PRECO"), "1");
    EXPECT_EQ(conn().statementCount(), antes); // the loaded list stays
    EXPECT_TRUE(f.painelListaProdutos->grdConsultaPrecos->isVisible());
}

TEST_F(CallWindowTest, ACustomerWithoutAUsableTableSeesWhatToChoose)
{
    // 1001's own tables: 3 blocked, 4 without a condition in company 1.
    TF_TelemarketingAtendimento& f = abre(1001);
    EXPECT_FALSE(f.dm().cds(u"ConsultaPrecos").isActive());
    EXPECT_FALSE(f.painelListaProdutos->grdConsultaPrecos->isVisible());
    EXPECT_TRUE(f.pnlTabelaPreco->isVisible());
    EXPECT_EQ(f.lblTabelaPreco->text(), "Selecione a tabela de preco...");
    EXPECT_FALSE(f.Pnl_Campanha->isVisible());
}

TEST_F(CallWindowTest, PictureOfTheAttendanceTabWithItsSelections)
{
    historicoDeCompras(1002);
    TF_TelemarketingAtendimento& f = abre(1002);
    f.pgcAtendimento->setCurrentIndex(1);
    QApplication::processEvents();
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SHOTS_DIR") ? tmp.path() : qEnvironmentVariable("VELNO_SHOTS_DIR");
    EXPECT_TRUE(f.grab().save(QDir(dir).filePath(QStringLiteral("callwindow-selecao.png"))));

    // A customer without a usable table: the prompt in the grid's place.
    TF_TelemarketingAtendimento& g = abre(1001);
    g.pgcAtendimento->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(g.grab().save(QDir(dir).filePath(QStringLiteral("callwindow-selecao-sem-tabela.png"))));
}

// The "Remessa por Conta e Ordem" tab follows the order's category as soon
// as it is chosen (customer 1001: category 3 issues a consignment note),
// and its search offers the customers linked to the call's agent (agent 1:
// 1002 yes, 1003 -- agent 2's -- no); the one chosen becomes the order's
// consignee with its name.
TEST_F(CallWindowTest, TheConsignmentTabFollowsTheCategoryAndSearchesTheAgentsCustomers)
{
    tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 0");
    TF_TelemarketingAtendimento& f = abre(1001);
    constexpr int kAbaRemessa = 2; // of "Resumo do Pedido"
    EXPECT_FALSE(f.pgcResumo->isTabVisible(kAbaRemessa));
    escolheNaLista(f.DBLookupComboBox3, 3);
    QApplication::processEvents();
    ASSERT_EQ(f.selecao()->categoria(), 3);
    EXPECT_TRUE(f.pgcResumo->isTabVisible(kAbaRemessa));

    testsupport::ModalSeam seam;
    QStringList oferecidos;
    seam.expect(QStringLiteral("F_PesquisaGlobal_vn"), [&](QDialog* d) {
        auto* p = static_cast<TF_PesquisaGlobal_vn*>(d);
        for (int i = 0; i < p->cdsPesquisa.recordCount(); ++i)
            oferecidos << p->cdsPesquisa.text(i, 0);
        ASSERT_TRUE(p->cdsPesquisa.locate(p->cdsPesquisa.field(0).name(), QStringLiteral("1002")));
        testsupport::click(p, QStringLiteral("B_OK"));
    });
    f.btnClienteRemessa->Click();
    EXPECT_EQ(seam.pending(), 0);
    EXPECT_TRUE(oferecidos.contains(QStringLiteral("1002")));
    EXPECT_FALSE(oferecidos.contains(QStringLiteral("1003")));
    EXPECT_EQ(f.dm().CDS_Pedido().fieldByName(u"CODIGO_CLIENTE_REMESSA").asInteger(), 1002);
    EXPECT_EQ(filho<QLabel>("dbRazaoClienteRemessa")->text(), QStringLiteral("Mercado Santa Luzia Ltda - ME"));

    escolheNaLista(f.DBLookupComboBox3, 1);
    QApplication::processEvents();
    EXPECT_FALSE(f.pgcResumo->isTabVisible(kAbaRemessa));
}
