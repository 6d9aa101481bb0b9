// The order query window on the orders of sales/tests/PedidosConsultaFixture.h, as
// mariana (who may release prices) in company 1.
#include "worklist/TF_TelemarketingConsultaPedido.h"

#include "db/ClientDataSet.h"
#include "framework/BandedGrid.h"
#include "framework/DataSetModel.h"
#include "payment/TF_HistoricoTransacaoPagamentoCRM.h"
#include "sales/ConsultaPedido.h"
#include "sales/tests/PedidosConsultaFixture.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Loads the order fixture on top of the module database. Each test then opens one order through
// the window's public consultar entry and checks the dialog while it is modal.
class ConsultaPedidoJanela : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        // Loads the fixture only when the base set-up neither skipped the test nor failed fatally,
        // so no SQL runs on a database that set-up did not prepare.
        if (!IsSkipped() && !HasFatalFailure())
            tdb->adminExec(testsupport::pedidosConsulta());
    }
    // Opens the order as "Consultar Pedido" does and runs `olha` while it is shown.
    void consulta(double pedido, const std::function<void(TF_TelemarketingConsultaPedido&)>& olha)
    {
        // The seam catches the dialog by its object name when it goes modal and runs the callback
        // inside its event loop. processEvents lets queued work settle before the checks. Clicking
        // B_Sair ends the loop so that consultar returns.
        testsupport::ModalSeam seam;
        seam.expect(QStringLiteral("F_TelemarketingConsultaPedido"), [&](QDialog* d) {
            auto* f = static_cast<TF_TelemarketingConsultaPedido*>(d);
            QApplication::processEvents();
            olha(*f);
            f->B_Sair->click();
        });
        // Opens the order for company 1 with no parent widget. The call returns only after the
        // seam's callback has closed the dialog.
        TF_TelemarketingConsultaPedido::consultar(conn(), pedido, 1, nullptr);
    }
    QColor corTexto(fw::BandedGrid* g, int linha) const
    {
        // Reads the row's text colour from the model's foreground role at column 0. An invalid
        // variant converts to an invalid QColor, which matches none of the expected colours.
        return g->model()->index(linha, 0).data(Qt::ForegroundRole).value<QColor>();
    }
    void salva(QWidget& w, const QString& nome)
    {
        // Screenshots go to VELNO_SCREENSHOT_DIR when it is set and non-empty, and otherwise into
        // the fixture's temporary directory. A failed save fails the test.
        const QString dir = qEnvironmentVariableIsEmpty("VELNO_SCREENSHOT_DIR") ? tmp.path()
                                                                                : qEnvironmentVariable("VELNO_SCREENSHOT_DIR");
        EXPECT_TRUE(w.grab().toImage().save(QDir(dir).filePath(nome)));
    }
    // QTemporaryDir removes itself and its contents when the fixture is destroyed, so default
    // screenshots do not outlive the test.
    QTemporaryDir tmp;
};

TEST_F(ConsultaPedidoJanela, AnOpenOrderWithItsHighlightsDeliveryAndTabs)
{
    // Order 4701 is expected to show as incomplete, in red. The customer's per-order limit appears
    // in Brazilian number format, and the network limit is blank.
    consulta(4701, [&](TF_TelemarketingConsultaPedido& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Detalhe Pedido"));
        EXPECT_EQ(f.lblSituacao->text(), QStringLiteral("Incompleto"));
        EXPECT_EQ(f.lblSituacao->styleSheet(), QStringLiteral("color: #FF0000;"));
        EXPECT_EQ(f.texto(QStringLiteral("NUMERO_PEDIDO")), QStringLiteral("4701"));
        EXPECT_EQ(f.texto(QStringLiteral("RAZAO_SOCIAL")).left(5), QStringLiteral("(01) "));
        EXPECT_EQ(f.lblLimitePedido->text(), QStringLiteral("Limite p/ Pedido:"));
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lblCliente_VALOR_LIMITE_PEDIDO"))->text(), QStringLiteral("15.000,00"));
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lblRede_VALOR_LIMITE_PEDIDO_REDE"))->text(), QString());
        EXPECT_FALSE(f.pnlSituacaoPagamento->isVisibleTo(&f));

        // Items: the first below its minimum (red, with the notice), the
        // cancelled one red, the one cut to nothing green, the others black.
        EXPECT_EQ(f.PageControl1->currentWidget(), f.Tab_Produto);
        // The ASSERT ends the lambda if the item count differs, so the row-indexed colour checks
        // below never read past the model.
        ASSERT_EQ(f.cxGridItens->model()->rowCount(), 4);
        EXPECT_EQ(corTexto(f.cxGridItens, 0), QColor(Qt::red));
        EXPECT_EQ(corTexto(f.cxGridItens, 1), QColor(Qt::black));
        EXPECT_EQ(corTexto(f.cxGridItens, 2), QColor(Qt::red));
        EXPECT_EQ(corTexto(f.cxGridItens, 3), QColor(Qt::darkGreen));
        EXPECT_TRUE(f.pnlMensagemGrid->isVisibleTo(&f));
        // The footer is compared as formatted text, with a comma as the decimal separator.
        EXPECT_EQ(f.cxGridItens->footerText(f.cxGridItens->columnOfField(QStringLiteral("VALOR_TOTAL"))),
                  QStringLiteral("488,25"));

        // Delivery at another place, re-delivered with history; freight.
        EXPECT_TRUE(f.ckbOutro->isChecked());
        EXPECT_FALSE(f.ckbEnderecoPrincipal->isChecked());
        // The second delivery page is expected to be visible because this order was re-delivered.
        EXPECT_TRUE(f.pgcEntrega->isTabVisible(1));
        EXPECT_EQ(f.cbModalidadeFrete->currentData().toInt(), 9);
        EXPECT_EQ(f.texto(QStringLiteral("VALOR_FRETE")), QStringLiteral("35,50"));
        EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.Tab_Exp)));
        EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.tabDistribuicaoRede)));
        salva(f, QStringLiteral("consulta-pedido.png"));
        // Switching pages and processing events before the grab makes the second screenshot show
        // the re-delivery page.
        f.PageControl1->setCurrentWidget(f.TabEntrega);
        f.pgcEntrega->setCurrentIndex(1);
        QApplication::processEvents();
        salva(f, QStringLiteral("consulta-pedido-entrega.png"));
    });
}

TEST_F(ConsultaPedidoJanela, CardOrderLinkRefreshedAndItsHistory)
{
    // Order 4704 is paid by card link, so the payment panel is shown and its refresh button is
    // enabled.
    consulta(4704, [&](TF_TelemarketingConsultaPedido& f) {
        ASSERT_TRUE(f.pnlSituacaoPagamento->isVisibleTo(&f));
        EXPECT_EQ(f.lblSituacaoPagamento->text(), QStringLiteral("Financeiro Aprovado — Link: Pago"));
        EXPECT_TRUE(f.btnAtualizarPagamento->isEnabled());
        // The service says the link expired; the row follows at once.
        f.setConsultaLink([&](const QString&) {
            tdb->adminExec("UPDATE velno_ven.pedido SET cartao_situacao = 'C' WHERE sequencial_pedido = 4704;"
                           "INSERT INTO velno_ven.historico_transacao_cartao (id_historico_transacao_cartao,"
                           " sequencial_pedido, operacao, data, status) VALUES (4703, 4704, 'C', localtimestamp(0), 4)");
            return QStringLiteral("OK");
        });
        f.btnAtualizarPagamento->click();
        EXPECT_EQ(f.lblSituacaoPagamento->text(), QStringLiteral("Aprovação Cancelado — Link: Expirado"));
        // A failing query is said so; the row still shows what the order holds.
        f.setConsultaLink([](const QString&) { return QStringLiteral("Falha ao gerar novo token."); });
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(fw::DialogKind::Warning, QStringLiteral("Atenção"), QStringLiteral("Falha ao gerar novo token."));
        f.btnAtualizarPagamento->click();
        salva(f, QStringLiteral("consulta-pedido-cartao.png"));
        testsupport::ModalSeam seam;
        // Starts at -1 so the final check fails if the history dialog never opens.
        int linhas = -1;
        seam.expect(QStringLiteral("F_HistoricoTransacaoPagamentoCRM"), [&](QDialog* d) {
            auto* h = static_cast<TF_HistoricoTransacaoPagamentoCRM*>(d);
            QApplication::processEvents();
            EXPECT_EQ(h->sequencialPedido(), 4704);
            // The row count is taken inside the callback, because the dialog is already closed
            // when click returns.
            linhas = h->grdHistorico->model()->rowCount();
            h->B_Sair->click();
        });
        f.btnHistoricoPagamento->click();
        EXPECT_EQ(linhas, 3);
    });
}

} // namespace
