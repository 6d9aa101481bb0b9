// The "&Minhas Vendas" tab: loaded when first shown with today's orders,
// status boxes refiltering the loaded rows (none checked: no row), colours
// and footer, "Personalizado", the row's buttons through the installed
// windows, a refused reopening, today's counter; a picture of the tab.
#include "worklist/MinhasVendasAba.h"
#include "worklist/TF_Telemarketing.h"

#include "db/ClientDataSet.h"
#include "db/SharedRoutines.h"
#include "framework/BandedGrid.h"
#include <QDateEdit>
#include "sales/MinhasVendas.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using worklist::JanelasVendas;
using worklist::PainelMinhasVendas;

namespace {

// Today's orders of the default agent (mariana) in company 1, without the
// automatic cut: pending, in shipment, cancelled and approved.
class MinhasVendasAba : public testsupport::ModuleDatabaseTest {
protected:
    // Makes today's set of orders fixed for every test. Automatic cut is turned off for company 1.
    // Any order mariana already has from yesterday or today is moved a year back, so "Hoje" and
    // "Ontem" see only the four inserted here. Orders 9101 to 9104 are stored with codes E, A, C
    // and A. Order 9102 gets two items, one of them shipped with quantity 4 of 10.
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        // A skipped or failed base setup leaves no database to write to, so the seeding is not
        // attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        tdb->adminExec(QStringLiteral(
            "UPDATE velno_ven.parametros SET corte_automatico_pedido = 0 WHERE codigo_empresa = 1;"
            // The fixed data's orders of today move a year back.
            "UPDATE velno_ven.pedido SET data_emissao = data_emissao - INTERVAL '1 year'"
            " WHERE usuario_digitacao = 'mariana' AND data_emissao >= CAST(velno.sysdate() AS date) - 1;"
            "INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,"
            " codigo_representante, sequencial_tabela_preco, sequencial_condicao_pagamento, id_especie_cobranca,"
            " situacao, fechado, data_emissao, usuario_digitacao, usuario_criacao) VALUES"
            " (9101, '9101', 1, 1001, 1, 1, 1, 1, 'E', 1, velno.sysdate(), 'mariana', 'mariana'),"
            " (9102, '9102', 1, 1001, 1, 1, 1, 1, 'A', 1, velno.sysdate(), 'mariana', 'mariana'),"
            " (9103, '9103', 1, 1002, 1, 1, 1, 1, 'C', 1, velno.sysdate(), 'mariana', 'mariana'),"
            " (9104, '9104', 1, 1002, 1, 1, 1, 1, 'A', 1, velno.sysdate(), 'mariana', 'mariana');"
            "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,"
            " valor_unitario, tipo_unidade_medida, expedido, quantidade_expedido) VALUES"
            " (91011, 9101, 3, 100, 10, 'U', 0, NULL), (91021, 9102, 3, 10, 10, 'U', 1, 4),"
            " (91022, 9102, 3, 10, 10, 'U', 0, NULL), (91031, 9103, 3, 10, 10, 'U', 0, NULL),"
            " (91041, 9104, 3, 12, 10, 'U', 0, NULL)"));
    }
    // The window is destroyed before the base fixture tears the database down.
    void TearDown() override
    {
        w.reset();
        ModuleDatabaseTest::TearDown();
    }
    // Builds the work list with fake sales windows that only record what they were called with in
    // `chamadas`. The fakes must be installed before the window is shown. Index 1 of the page
    // control is the "&Minhas Vendas" tab, and switching to it makes its first load happen.
    PainelMinhasVendas& abre()
    {
        w = std::make_unique<TF_Telemarketing>();
        JanelasVendas j;
        j.consultar = [this](TF_Telemarketing&, double p, double e) { chamadas << QStringLiteral("consultar %1 %2").arg(p).arg(e); };
        j.cancelar = [this](TF_Telemarketing&, double p) { chamadas << QStringLiteral("cancelar %1").arg(p); };
        // Only whether the entity id is positive is recorded, so the expected text does not depend
        // on which entity id the fixed data gives customer 1002.
        j.alterar = [this](TF_Telemarketing& f, const worklist::InicioChamada& i) {
            chamadas << QStringLiteral("alterar %1 cliente %2 empresa %3 agente %4 entidade %5")
                            .arg(i.sequencialPedidoRetomado)
                            .arg(i.codigoCliente)
                            .arg(i.codigoEmpresa)
                            .arg(f.codigoRepresentante)
                            .arg(i.idEntidade > 0 ? 1 : 0);
        };
        w->setJanelasVendas(j);
        w->show();
        w->pgcTelemarketing->setCurrentIndex(1);
        return *w->pnlMinhasVendas;
    }
    // One "number status" string per row, in the dataset's current order and filter, so a test can
    // compare what is shown in one step.
    QStringList situacoes(PainelMinhasVendas& p)
    {
        QStringList s;
        db::ClientDataSet* ds = p.CDS_MinhasVendas();
        for (int r = 0; r < ds->recordCount(); ++r)
            s << ds->text(r, ds->fieldIndex(QStringLiteral("NUMERO_PEDIDO"))) + u' '
                     + ds->text(r, ds->fieldIndex(QStringLiteral("SITUACAO_PED")));
        return s;
    }
    // An ASSERT inside a void helper ends only the helper. The calling test goes on, with the
    // failure recorded.
    void seleciona(PainelMinhasVendas& p, const QString& numero)
    {
        ASSERT_TRUE(p.CDS_MinhasVendas()->locate(QStringLiteral("NUMERO_PEDIDO"), numero));
    }
    std::unique_ptr<TF_Telemarketing> w;
    QStringList chamadas;
};

TEST_F(MinhasVendasAba, TodaysOrdersWithTheirStatusColoursAndFooter)
{
    PainelMinhasVendas& p = abre();
    EXPECT_EQ(p.cbPeriodo->currentText(), QStringLiteral("Hoje"));
    // Rows come in descending order number. The shown status is not the stored code: 9101, stored
    // 'E', shows Pendente, and 9102, stored 'A' but with a shipped item, shows Em Expedição.
    EXPECT_EQ(situacoes(p), (QStringList{"9104 Aprovado", "9103 Cancelado", "9102 Em Expedição", "9101 Pendente"}));
    fw::BandedGrid* g = p.grid();
    const int valor = g->columnOfField(QStringLiteral("VALOR_TOTAL"));
    EXPECT_EQ(g->footerText(g->columnOfField(QStringLiteral("NUMERO_PEDIDO"))), QStringLiteral("4 Pedidos"));
    // 1.360,00 adds up as 1000 (9101: 100 × 10), 140 (9102: its shipped item at 4 × 10 plus 10 ×
    // 10), 100 (9103) and 120 (9104).
    EXPECT_EQ(g->footerText(valor), QStringLiteral("1.360,00"));
    // Row 1 is the cancelled 9103. Its value is still listed, drawn in the foreground colour
    // checked below.
    const QModelIndex cancelado = g->model()->index(1, valor);
    EXPECT_EQ(g->model()->data(cancelado).toString(), QStringLiteral("100,00"));
    EXPECT_EQ(g->model()->data(cancelado, Qt::ForegroundRole).value<QBrush>().color(), QColor(0x8C, 0x00, 0x8C));
    const QString resumo = p.lblResumo->text();
    EXPECT_TRUE(resumo.contains(QStringLiteral("Pedidos: 3    "))) << resumo.toStdString();
    // The summary leaves the cancelled order out: 3 orders, 1360 − 100 = 1260, and 1260 / 3 = 420.
    EXPECT_TRUE(resumo.contains(QStringLiteral("Valor: R$ 1.260,00    Ticket Médio: R$ 420,00"))) << resumo.toStdString();
    // Today's counter on the Clientes tab counts the same orders.
    w->pgcTelemarketing->setCurrentIndex(0);
    // The counter on the Clientes tab also leaves out the cancelled 9103, so it reads 3 and not 4.
    EXPECT_EQ(w->lblHojeVendas->text(), QStringLiteral("3"));
}

TEST_F(MinhasVendasAba, StatusBoxesRefilterAndNoneShowsNoRow)
{
    PainelMinhasVendas& p = abre();
    for (QCheckBox* c : p.ckbSituacao)
        c->setChecked(false);
    // With no status box checked the filter keeps no row. The footer is then empty rather than "0
    // Pedidos", and with no current row the consult button is disabled.
    EXPECT_EQ(p.CDS_MinhasVendas()->recordCount(), 0);
    EXPECT_EQ(p.grid()->footerText(0), QString());
    EXPECT_FALSE(p.B_ConsultarPedido->isEnabled());
    p.ckbSituacao[2]->setChecked(true); // "Em Expedição"
    EXPECT_EQ(situacoes(p), QStringList{"9102 Em Expedição"});
    EXPECT_EQ(p.grid()->footerText(0), QStringLiteral("1 Pedidos"));
}

TEST_F(MinhasVendasAba, PersonalizadoWaitsForBothDates)
{
    PainelMinhasVendas& p = abre();
    // Choosing "Personalizado" clears both dates and enables the final one. Nothing is loaded
    // until both dates are set and editing of the final date ends.
    p.cbPeriodo->setCurrentIndex(int(sales::minhasvendas::Periodo::Personalizado));
    emit p.cbPeriodo->activated(p.cbPeriodo->currentIndex());
    EXPECT_TRUE(PainelMinhasVendas::semData(p.edtDataInicial));
    EXPECT_TRUE(PainelMinhasVendas::semData(p.edtDataFinal));
    EXPECT_TRUE(p.edtDataFinal->isEnabled());
    EXPECT_FALSE(p.CDS_MinhasVendas()->isActive());
    const QDate hoje = db::DataHoraServidor(conn()).date();
    p.edtDataInicial->setDate(hoje.addDays(-1));
    p.edtDataFinal->setDate(hoje);
    emit p.edtDataFinal->editingFinished();
    // The range from yesterday to today holds all four of today's orders.
    EXPECT_EQ(p.CDS_MinhasVendas()->recordCount(), 4);
    // "Ontem": none of today's orders.
    p.cbPeriodo->setCurrentIndex(int(sales::minhasvendas::Periodo::Ontem));
    emit p.cbPeriodo->activated(p.cbPeriodo->currentIndex());
    // "Ontem" fixes the final date to yesterday and disables it. SetUp moved yesterday's orders a
    // year back, so no row is left.
    EXPECT_FALSE(p.edtDataFinal->isEnabled());
    EXPECT_EQ(p.edtDataFinal->date(), hoje.addDays(-1));
    EXPECT_EQ(p.CDS_MinhasVendas()->recordCount(), 0);
}

// Cancelling and altering the already cancelled 9103 are refused by disabled buttons. The recorded
// calls give the order's sequence number and company for consult, the number for cancel, and
// customer, company, agent and entity for alter.
TEST_F(MinhasVendasAba, ButtonsOpenTheInstalledWindowsAndTheListReloads)
{
    PainelMinhasVendas& p = abre();
    seleciona(p, QStringLiteral("9103"));
    EXPECT_FALSE(p.B_CancelarPedido->isEnabled()); // already cancelled
    EXPECT_FALSE(p.B_AlterarPedido->isEnabled());
    seleciona(p, QStringLiteral("9104"));
    ASSERT_TRUE(p.B_AlterarPedido->isEnabled());
    QTest::mouseClick(p.B_ConsultarPedido, Qt::LeftButton);
    {
        testsupport::ScriptedDialogs boxes;
        boxes.expect(fw::DialogKind::Question, QString(), QStringLiteral("Deseja cancelar o pedido selecionado ?"),
                     QMessageBox::Yes);
        // Cancelling reloads the list, so 9104 is located again before the alter button is
        // pressed.
        QTest::mouseClick(p.B_CancelarPedido, Qt::LeftButton);
    }
    seleciona(p, QStringLiteral("9104"));
    QTest::mouseClick(p.B_AlterarPedido, Qt::LeftButton);
    const QStringList esperadas{"consultar 9104 1", "cancelar 9104", "alterar 9104 cliente 1002 empresa 1 agente 1 entidade 1"};
    EXPECT_EQ(chamadas.join(u'/').toStdString(), esperadas.join(u'/').toStdString());
    // Reopening 9104 through the alter button leaves it approved ('A') but open (fechado 0) and
    // marked for revalidation.
    EXPECT_EQ(scalar(QStringLiteral("SELECT concat_ws('|', situacao, fechado, revalidar_pedido) FROM velno_ven.pedido"
                                    " WHERE sequencial_pedido = 9104")),
              QStringLiteral("A|0|1"));

    // Without the right to reopen: the warning, nothing changed, no call window.
    tdb->adminExec(QStringLiteral("UPDATE velno_rh.funcionario SET permite_reabrir_pedido = 0 WHERE username = 'mariana'"));
    seleciona(p, QStringLiteral("9101"));
    {
        testsupport::ScriptedDialogs boxes;
        boxes.expect(fw::DialogKind::Warning, QString(), sales::minhasvendas::mensagemSemPermissao());
        QTest::mouseClick(p.B_AlterarPedido, Qt::LeftButton);
    }
    // The refused reopening adds no call to the three earlier ones and leaves 9101 closed.
    EXPECT_EQ(chamadas.size(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT fechado FROM velno_ven.pedido WHERE sequencial_pedido = 9101")), QStringLiteral("1"));
}

// A picture of the tab, written to $VELNO_SCREENSHOT_DIR (or a temporary
// folder) for a look.
TEST_F(MinhasVendasAba, Renders)
{
    abre();
    // The temporary folder is removed when the test ends, so the picture is only kept when the
    // environment variable names a folder.
    QTemporaryDir tmp;
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SCREENSHOT_DIR") ? tmp.path() : qEnvironmentVariable("VELNO_SCREENSHOT_DIR");
    // The window state is cleared before resizing so the fixed 1366 × 768 size applies even if the
    // window was shown maximised.
    w->setWindowState(Qt::WindowNoState);
    w->resize(1366, 768);
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    EXPECT_TRUE(img.save(dir + QStringLiteral("/minhas_vendas.png")));
}

} // namespace
