// The work list's "Solicitar &Crédito" with the module's customer windows:
// refused without a row, otherwise the credit-request window for the row's
// customer, whose "&Grava" records one pending request.
#include "host/Module.h"

#include "attendance/TF_Solicita_Alteracao_Credito.h"
#include "db/ClientDataSet.h"
#include "framework/DbControls.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestProcess.h"
#include "worklist/TF_Telemarketing.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test gets its own config folder, scripted message boxes and modal seam as members, plus the
// work list that abre creates.
class SolicitarCredito : public testsupport::ModuleDatabaseTest {
protected:
    void TearDown() override
    {
        // The work list is destroyed before the base class's TearDown runs.
        w.reset();
        ModuleDatabaseTest::TearDown();
    }
    TF_Telemarketing& abre()
    {
        w = std::make_unique<TF_Telemarketing>();
        // Installs the module's customer windows into the work list, so the button opens the real
        // credit-request window.
        w->setJanelasCliente(host::janelasCliente());
        w->show();
        // Events queued by show are handled before the button is forced visible and enabled below.
        QApplication::processEvents();
        // Shown and enabled by the company's credit control and the user's
        // permission; here the action itself is under test.
        w->B_SolicitarCredito->setVisible(true);
        w->B_SolicitarCredito->setEnabled(true);
        return *w;
    }
    testsupport::ScopedConfigFolder pasta;
    testsupport::ScriptedDialogs dialogs;
    testsupport::ModalSeam seam;
    std::unique_ptr<TF_Telemarketing> w;
};

TEST_F(SolicitarCredito, TheRowsCustomerGetsOnePendingRequest)
{
    TF_Telemarketing& f = abre();
    // Puts the data set's cursor on customer 1001, whose code the credit window must display.
    ASSERT_TRUE(f.CDS_Telemarketing()->locate(QStringLiteral("CODIGO_CLIENTE"), 1001));
    // Inside the modal window: the value is typed as keystrokes and then committed so the field
    // holds it before "&Grava". The reason is set directly.
    seam.expect(QStringLiteral("F_Solicita_Alteracao_Credito"), [](QDialog* d) {
        auto* j = static_cast<TF_Solicita_Alteracao_Credito*>(d);
        EXPECT_EQ(j->findChild<QLabel*>(QStringLiteral("dbCodigoCliente"))->text(), QStringLiteral("1001"));
        auto* valor = j->edtValorSolicitado;
        valor->setFocus();
        QTest::keyClicks(valor, QStringLiteral("5000"));
        valor->commit();
        j->mmoMotivo->setPlainText(QStringLiteral("Pedido maior"));
        j->B_Grava->click();
    });
    f.B_SolicitarCredito->click();
    // Exactly one row is expected: customer, value with two decimals, situation P, origin TE and
    // the reason, joined by "|".
    EXPECT_EQ(scalar("SELECT concat_ws('|', codigo_cliente, valor_solicitado, situacao, origem, motivo)"
                     "  FROM velno_fin.limite_solicitacao"),
              QStringLiteral("1001|5000.00|P|TE|Pedido maior"));
}

TEST_F(SolicitarCredito, RefusedWithoutARow)
{
    TF_Telemarketing& f = abre();
    // A filter no customer matches leaves the data set with no current row.
    f.CDS_Telemarketing()->setFilter(QStringLiteral("CODIGO_CLIENTE = -1"));
    f.CDS_Telemarketing()->setFiltered(true);
    dialogs.expect(fw::DialogKind::Error, QString(), QStringLiteral("Por Favor, Selecione um Cliente para Solicitar Crédito"));
    f.B_SolicitarCredito->click();
    // Only the error box appears; no request row is written.
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_fin.limite_solicitacao"), QStringLiteral("0"));
}

} // namespace
