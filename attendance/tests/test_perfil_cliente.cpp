// The customer profile window on the fixed test data, as the default agent
// in company 1: customer 1001 (a company with two orders), 1009 (a store of
// the "Rede Econômica" chain) and 1011 (a person).
#include "attendance/PainelPerfilCliente.h"
#include "attendance/TF_TelemarketingPedidoCancelamento.h"
#include "attendance/TF_TelemarketingPerfilCliente.h"
#include "attendance/DBText.h"

#include "db/CallContext.h"
#include "db/ClientDataSet.h"
#include "framework/BandedGrid.h"
#include "sales/PerfilCliente.h"
#include "sales/TDMTelemarketing.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using attendance::PainelPerfilCliente;

// Tests of the customer profile window on fixed test data. A table test first checks the mask
// helpers on their own. The fixture then opens the window the way the work list does, with a modal
// seam that catches the dialog, runs the test's checks while it is shown, and closes it with
// B_Sair so the modal call returns. While the window is shown it owns the telemarketing data
// module, which the global accessor points to until the window closes. Order cancellation goes
// either through an injected callback or through the real cancellation window.
TEST(PerfilRegras, EditMaskOfTheRegistration)
{
    // Each row is a mask, a raw value and the expected text. For "1234" on the CPF mask, the dot
    // after three digits is written because a fourth digit follows, and output stops once the
    // digits run out, giving "123.4".
    struct Caso {
        const char* mascara;
        const char* valor;
        const char* esperado;
    } casos[] = {
        {"99.999.999/9999-99;0;_", "11222333000181", "11.222.333/0001-81"},
        {"999.999.999-99;0;_", "12345678909", "123.456.789-09"},
        {"999.999.999-99;0;_", "1234", "123.4"},                             // short: as far as it goes
        {"99.999.999/9999-99;0;_", "11.222.333/0001-81", "11.222.333/0001-81"}, // stored with literals: as it is
        {"", "11222333000181", "11222333000181"},                              // no mask
        {"\\C99", "12", "C12"},                                                // a quoted literal
    };
    // The streamed mask and value name the failing row.
    for (const Caso& c : casos)
        EXPECT_EQ(sales::perfil::aplicaMascara(QString::fromUtf8(c.mascara), QString::fromUtf8(c.valor)),
                  QString::fromUtf8(c.esperado))
            << c.mascara << " " << c.valor;
    // The person type picks the mask: "J" gives the first, "F" the second, and any other type an
    // empty string.
    EXPECT_EQ(sales::perfil::mascaraDocumento("J", "cnpj", "cpf"), "cnpj");
    EXPECT_EQ(sales::perfil::mascaraDocumento("F", "cnpj", "cpf"), "cpf");
    EXPECT_EQ(sales::perfil::mascaraDocumento("E", "cnpj", "cpf"), QString());
}

class PerfilClienteTest : public testsupport::ModuleDatabaseTest {
protected:
    QString cgc(int cliente) const
    {
        return scalar(QStringLiteral("SELECT cgc FROM velno_fin.cliente WHERE codigo_cliente = %1").arg(cliente)).trimmed();
    }
    // coalesce turns a null head-office CNPJ into an empty string before it is trimmed.
    QString cgcMatriz(int cliente) const
    {
        return scalar(QStringLiteral("SELECT coalesce(cgc_matriz, '') FROM velno_fin.cliente WHERE codigo_cliente = %1")
                          .arg(cliente))
            .trimmed();
    }
    // Opens the profile as the work list does and runs `olha` while it is shown.
    void abre(int cliente, const QString& matriz, const std::function<void(TF_TelemarketingPerfilCliente&)>& olha,
              TF_TelemarketingPerfilCliente::Cancelamento cancelamento = {})
    {
        // The launcher window shows the profile modally, so the seam must be armed before the load
        // call below, or that call would block.
        TF_TelemarketingPerfilCliente w(conn());
        if (cancelamento)
            w.setCancelamento(std::move(cancelamento));
        testsupport::ModalSeam seam;
        seam.expect(QStringLiteral("F_TelemarketingPerfilCliente"), [&](QDialog* d) {
            // Pending events are processed first so the panel's loads and layout are done before
            // the checks run.
            QApplication::processEvents();
            olha(*static_cast<TF_TelemarketingPerfilCliente*>(d));
            // Closing here ends the modal loop, and the load call then returns.
            static_cast<TF_TelemarketingPerfilCliente*>(d)->B_Sair->click();
        });
        w.carregaTelemarketingPerfilCliente(cliente, 10, 1, cgc(cliente), matriz);
    }
    // Screenshot folder used when no folder is set in the environment; it is removed with the
    // fixture.
    QTemporaryDir tmp;
};

TEST_F(PerfilClienteTest, OwnInstanceMaskedRegistrationReceivablesAndPurchases)
{
    // A bare CNPJ is stored, so the panel has to apply the mask to show the punctuated form.
    tdb->adminExec("UPDATE velno_ven.entidade SET cpf_cnpj = '11222333000181' WHERE id_entidade = 1001");
    // One open receivable (9601, not settled) and one settled (9603): open only gives 1 row, both
    // boxes give 2, and settled only gives 1 row, "99/1".
    tdb->adminExec("INSERT INTO velno_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_cliente,"
                   " codigo_representante, numero_titulo, codigo_especie, data_emissao, data_vencimento, valor,"
                   " data_baixa, valor_recebido, id_tipo_baixa) VALUES"
                   " (9601, 1, 1001, 1, '100/1', 'DM', CURRENT_DATE - 30, CURRENT_DATE + 5, 1234.56, NULL, NULL, NULL),"
                   " (9603, 1, 1001, 1, '99/1', 'DM', CURRENT_DATE - 60, CURRENT_DATE - 20, 500.00, CURRENT_DATE - 15, 500, 1)");
    // The image is taken inside the callback because the window is gone once abre returns.
    QImage imagem;
    abre(1001, QString(), [&](TF_TelemarketingPerfilCliente& f) {
        PainelPerfilCliente& p = *f.pnlPerfil;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Perfil do Cliente"));
        EXPECT_EQ(sales::DMTelemarketing(), &f.dm());
        EXPECT_EQ(f.dm().owner(), sales::DMOwner::PerfilCliente);
        EXPECT_EQ(p.PageControlPerfil->currentIndex(), 0);
        EXPECT_EQ(p.pnlDescricaoLimite->title(), QStringLiteral("Limite Crédito - Cliente"));
        EXPECT_EQ(p.dbLimiteCredito->text(), QStringLiteral("50.000,00"));
        EXPECT_EQ(p.dbCpfCnpj->text(), QStringLiteral("11.222.333/0001-81"));
        EXPECT_EQ(p.grbUltimasCompras->title(), QStringLiteral("10 Últimas Compras"));
        EXPECT_TRUE(p.btnCancelarPedidos->isVisible()); // the cancellation window's

        // The receivables follow both boxes: open only, then settled too,
        // then settled only.
        db::ClientDataSet& titulos = f.dm().cds(u"TitulosReceber");
        EXPECT_EQ(titulos.recordCount(), 1);
        p.cb_Liquidados->setChecked(true);
        EXPECT_EQ(titulos.recordCount(), 2);
        // click() unticks the open box, so only the settled title remains.
        p.cb_EmAberto->click();
        ASSERT_EQ(titulos.recordCount(), 1);
        EXPECT_EQ(titulos.fieldByName(u"NUMERO_TITULO").asString(), QStringLiteral("99/1"));

        // "0" filters nothing; a description filters the loaded rows.
        db::ClientDataSet& compras = f.dm().cds(u"UltimasCompras");
        // The grid model's rows are counted because the description filter acts on the view, not
        // on the dataset.
        const int todas = p.cxdbUltimasCompras->dataModel()->rowCount();
        ASSERT_GT(todas, 0);
        const QString descricao = compras.fieldByName(u"DESCRICAO_PRODUTO").asString();
        p.edtDescricao->setText(QStringLiteral("0"));
        EXPECT_EQ(p.cxdbUltimasCompras->dataModel()->rowCount(), todas);
        p.edtDescricao->setText(QStringLiteral("nenhum produto assim"));
        EXPECT_EQ(p.cxdbUltimasCompras->dataModel()->rowCount(), 0);
        // A lower-case piece from inside the description shows that the match is a
        // case-insensitive substring.
        p.edtDescricao->setText(descricao.mid(1, 5).toLower());
        EXPECT_GT(p.cxdbUltimasCompras->dataModel()->rowCount(), 0);
        // Cleared so the reload below starts from the unfiltered rows.
        p.edtDescricao->clear();

        // Reloading all purchases drops the "10" from the title and sends 0 as QTD.
        p.b_ultimasCompras->click();
        EXPECT_EQ(p.grbUltimasCompras->title(), QStringLiteral("Últimas Compras"));
        EXPECT_EQ(f.dm().chain(u"Q_UltimasCompras").query().param("QTD").toInt(), 0);
        p.PageControlPerfil->setCurrentIndex(1);
        imagem = f.grab().toImage();
    });
    ASSERT_FALSE(imagem.isNull());
    // VELNO_SCREENSHOT_DIR, when set, keeps the image after the run.
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SCREENSHOT_DIR") ? tmp.path()
                                                                            : qEnvironmentVariable("VELNO_SCREENSHOT_DIR");
    EXPECT_TRUE(imagem.save(QDir(dir).filePath(QStringLiteral("perfil-cliente.png"))));
    // The instance went with the window.
    EXPECT_EQ(sales::DMTelemarketing(), nullptr);
}

TEST_F(PerfilClienteTest, ChainFiguresFollowTheHeadOfficesCnpj)
{
    // A store of a chain: the chain's figures. A head-office CNPJ of blanks
    // still titles the panel for the chain, but the graphs' customers are the
    // customer alone.
    struct Caso {
        QString matriz;
        QList<int> clientesGrafico;
    } casos[] = {{cgcMatriz(1009), {1008, 1009, 1010}}, {QStringLiteral("   "), {1009}}};
    for (const Caso& c : casos) {
        abre(1009, c.matriz, [&](TF_TelemarketingPerfilCliente& f) {
            EXPECT_EQ(f.pnlPerfil->pnlDescricaoLimite->title(), QStringLiteral("Limite Crédito - Rede"));
            // The limit field is bound to the chain's figures, not to the customer's own.
            EXPECT_EQ(f.pnlPerfil->dbLimiteCredito->link().dataSet(), &f.dm().cds(u"FinanceiroRede"));
            EXPECT_EQ(rascunho(f.dm().chavesRascunho().clientesRede), c.clientesGrafico) << c.matriz.toStdString();
        });
    }
}

TEST_F(PerfilClienteTest, CancellingAnOrderAsksFirstAndRereadsTheList)
{
    QList<double> cancelados;
    // Records each order it is given and then throws, so the error path is exercised.
    const TF_TelemarketingPerfilCliente::Cancelamento cancela = [&](double pedido, QWidget*) {
        cancelados << pedido;
        throw std::runtime_error("the cancellation window failed");
    };
    abre(1001, QString(), [&](TF_TelemarketingPerfilCliente& f) {
        PainelPerfilCliente& p = *f.pnlPerfil;
        ASSERT_TRUE(p.btnCancelarPedidos->isVisible());
        db::ClientDataSet& compras = f.dm().cds(u"UltimasCompras");
        ASSERT_GT(compras.recordCount(), 0);
        const double pedido = compras.fieldByName(u"SEQUENCIAL_PEDIDO").asDouble();
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(fw::DialogKind::Question, QStringLiteral("Confirmação"),
                       QStringLiteral("Deseja cancelar o pedido selecionado ?"), QMessageBox::No);
        // The statement count taken before answering No shows that a refusal sends nothing to the
        // server.
        const quint64 antes = conn().statementCount();
        p.btnCancelarPedidos->click();
        EXPECT_TRUE(cancelados.isEmpty());
        EXPECT_EQ(conn().statementCount(), antes); // No changes nothing

        // Yes: the dialog runs on the order; its failure reaches the error
        // box and the list is read again all the same.
        dialogs.expect(fw::DialogKind::Question, QStringLiteral("Confirmação"),
                       QStringLiteral("Deseja cancelar o pedido selecionado ?"), QMessageBox::Yes);
        // The exception's text must reach the error box.
        dialogs.expectText(fw::DialogKind::Error, QStringLiteral("the cancellation window failed"));
        p.btnCancelarPedidos->click();
        EXPECT_EQ(cancelados, QList<double>{pedido});
        // The list is read again even though the cancellation failed.
        EXPECT_GT(conn().statementCount(), antes);
    }, cancela);
}

// No callback is injected here, so the real cancellation window opens.
TEST_F(PerfilClienteTest, CancellingOpensTheCancellationWindowOnTheFocusedOrder)
{
    abre(1001, QString(), [&](TF_TelemarketingPerfilCliente& f) {
        db::ClientDataSet& compras = f.dm().cds(u"UltimasCompras");
        ASSERT_GT(compras.recordCount(), 1);
        // The second row is focused so the test shows that the focused order is used, not the
        // first one.
        compras.moveTo(1);
        const double pedido = compras.fieldByName(u"SEQUENCIAL_PEDIDO").asDouble();
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(fw::DialogKind::Question, QStringLiteral("Confirmação"),
                       QStringLiteral("Deseja cancelar o pedido selecionado ?"), QMessageBox::Yes);
        testsupport::ModalSeam seam;
        double aberto = 0;
        bool semDono = false;
        seam.expect(QStringLiteral("F_TelemarketingPedidoCancelamento"), [&](QDialog* d) {
            auto* c = static_cast<TF_TelemarketingPedidoCancelamento*>(d);
            aberto = c->pedido;
            // The cancellation window is opened without a parent widget.
            semDono = c->parentWidget() == nullptr;
            c->B_Sair->click();
        });
        f.pnlPerfil->btnCancelarPedidos->click();
        EXPECT_EQ(aberto, pedido);
        EXPECT_TRUE(semDono);
    });
}

} // namespace
