/*
 * A GUI test of the payment history window. It seeds card transaction rows, points the window at
 * one order and opens it modally. A ModalSeam callback then catches the dialog by its object name,
 * reads every header and cell of the grid's model, grabs a screenshot and clicks the exit button.
 * Once showModal returns, the test checks the titles, the rows and that the history dataset was
 * closed.
 */
#include "payment/TF_HistoricoTransacaoPagamentoCRM.h"

#include "framework/BandedGrid.h"
#include "db/ClientDataSet.h"
#include "db/GlobalLibrary.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class Historico : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        // The base fixture may skip the test, for instance when no test database is available;
        // seeding rows then would fail or be pointless.
        ModuleDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Rows inserted out of id order; one with a status code the system
        // does not know and one with a response code of the card network.
        tdb->adminExec(QStringLiteral(
            "INSERT INTO velno_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido,"
            "  operacao, data, data_evento, vigencia_autorizacao, valor, status, link_preautorizacao, motivo) VALUES"
            " (3, 101, 'C', '2026-12-16 11:30:00', '2026-12-16 11:30:00', NULL, 666.88, 5, NULL, NULL),"
            " (1, 101, 'A', '2026-12-16 09:12:40', '2026-12-16 09:12:40', '2027-01-01 09:12:40', 1666.88, 1,"
            "  'https://pay.example.invalid/1', NULL),"
            " (2, 101, 'P', '2026-12-16 10:05:00', '2026-12-16 07:04:05', '2027-01-01 10:05:00', 666.88, 2, NULL, '00'),"
            " (4, 101, 'V', '2026-12-16 11:45:00', '2026-12-16 11:45:00', NULL, 12.5, 9, NULL, '05'),"
            " (5, 101, 'F', '2026-12-16 11:50:00', '2026-12-16 11:50:00', NULL, NULL, NULL, NULL, '51'),"
            " (6, 102, 'A', '2026-12-16 11:50:00', '2026-12-16 11:50:00', NULL, 1.0, 1, NULL, NULL)"));
    }

    // Fallback folder for the screenshot when VELNO_SCREENSHOT_DIR is not set; it is removed with
    // the fixture.
    QTemporaryDir tmp;
};

TEST_F(Historico, ShowsTheOrdersEventsByIdWithTheirNames)
{
    TF_HistoricoTransacaoPagamentoCRM w(conn());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Histórico Transação Pagamento"));
    // Order 101 owns five of the seeded rows; the row of order 102 must not appear in the grid.
    w.SetSequencialPedido(101);
    testsupport::ModalSeam seam;
    QStringList linhas, titulos;
    QImage imagem;
    // The callback runs while the window's modal loop is active, so it is the only place the open
    // grid can be read.
    seam.expect(QStringLiteral("F_HistoricoTransacaoPagamentoCRM"), [&](QDialog* d) {
        auto* f = static_cast<TF_HistoricoTransacaoPagamentoCRM*>(d);
        // Lets pending events, such as the dataset load and the grid refresh, finish before the
        // model is read.
        QApplication::processEvents();
        QAbstractItemModel* m = f->grdHistorico->model();
        for (int c = 0; c < m->columnCount(); ++c)
            titulos << m->headerData(c, Qt::Horizontal).toString();
        // Each row is joined with '|' so a whole row compares as one string and a shifted column
        // shows up in the failure output.
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cels;
            for (int c = 0; c < m->columnCount(); ++c)
                cels << m->index(r, c).data().toString();
            linhas << cels.join(QLatin1Char('|'));
        }
        // The grab must happen before B_Sair closes the window.
        imagem = f->grab().toImage();
        f->B_Sair->click();
    });
    w.showModal();
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Operação"), QStringLiteral("Data"), QStringLiteral("Data Evento"),
                                    QStringLiteral("Vigência"), QStringLiteral("Valor"), QStringLiteral("Status"),
                                    QStringLiteral("Motivo")}));
    // The rows come in id order, not insert order. Null dates, values and statuses show as empty
    // cells, as does status 9. Values use a dot for thousands and a comma for decimals: 1666.88
    // becomes "1.666,88". Operation letters and response codes appear as their texts.
    const QStringList esperado{
        QStringLiteral("Pré-Autorização Crédito|16/12/2026 09:12:40|16/12/2026 09:12:40|01/01/2027 09:12:40|1.666,88|Pendente|"),
        QStringLiteral("Consulta Pré-Autorização|16/12/2026 10:05:00|16/12/2026 07:04:05|01/01/2027 10:05:00|666,88|Pago|"
                       "Transação autorizada com sucesso."),
        QStringLiteral("Cancelamento|16/12/2026 11:30:00|16/12/2026 11:30:00||666,88|Cancelado|"),
        QStringLiteral("Captura de Valor|16/12/2026 11:45:00|16/12/2026 11:45:00||12,50||"
                       "Não autorizada. Oriente o cliente a entrar em contato com o banco emissor do cartão."),
        QStringLiteral("Consulta Faturamento|16/12/2026 11:50:00|16/12/2026 11:50:00||||Saldo ou limite insuficiente."),
    };
    EXPECT_EQ(linhas, esperado);
    ASSERT_FALSE(imagem.isNull());
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SCREENSHOT_DIR") ? tmp.path()
                                                                             : qEnvironmentVariable("VELNO_SCREENSHOT_DIR");
    EXPECT_TRUE(imagem.save(QDir(dir).filePath(QStringLiteral("payment-history.png"))));
    // The window closes its dataset when it closes, so nothing stays open after showModal.
    EXPECT_FALSE(w.CDS_Historico()->isActive()); // closed with the window
}

} // namespace
