// Ending a call from the call window ("&Finalizar") on the fixed test data,
// as the agent does it: customer 1002 (agent 1, company 1), product 3
// REFRIGERANTE COLA 2L added through the item dialog, then the occurrence
// dialog in finishing mode driven through the modal seam. Occurrence types
// of the stand-in: 1 "VENDA REALIZADA" (a sale), 2 "CLIENTE SEM INTERESSE",
// 3 the company's cancellation type (never offered).
#include "test_callwindow_fixture.h"

#include "attendance/FinalizacaoJanela.h"
#include "attendance/TF_TelemarketingFinalizar.h"
#include "attendance/TF_TelemarketingPedidoItem.h"
#include "sales/DMChain.h"
#include "sales/FinalizacaoPedido.h"
#include "sales/RegistroOcorrencia.h"
#include "testsupport/ModalSeam.h"
#include "tools/FakeCheckoutServer.h"

#include "framework/vnDBEdit.h"

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QTimer>

using testsupport::click;

namespace {

class FinalizacaoJanelaTest : public CallWindowTest {
protected:
    void SetUp() override
    {
        CallWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The state registration is not looked up on these saves; the
        // company's cancellation type is 3.
        tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 0;"
                       "UPDATE velno_crm.parametro_callcenter SET id_tipo_ocorrenciacancelamento = 3");
    }

    // The call window of customer 1002 on a call record of its own, closed
    // by the real sequence with the work list's parameters.
    TF_TelemarketingAtendimento& abreChamada(bool permiteSemFechar = false)
    {
        attendance::ContextoAtendimento c = contexto(1002);
        c.idAtendimentoCallcenter = sales::registraAtendimento(conn(), 1002, 1, {}, c.inicioAtendimento, false);
        atendimento = QString::number(c.idAtendimentoCallcenter, 'f', 0);
        attendance::AcoesAtendimento acoes = acoesPresentes();
        acoes.encerrar = [permiteSemFechar](TF_TelemarketingAtendimento& janela) {
            return attendance::encerrarAtendimento(janela, {permiteSemFechar, 3});
        };
        return abre(c, QStringLiteral("Insert"), 0, acoes);
    }

    // Product 3 added with this quantity through "&Incluir Produto".
    void incluiItem(TF_TelemarketingAtendimento& f, const char* quantidade)
    {
        ASSERT_TRUE(f.dm().cds(u"ConsultaPrecos").locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
        seam.expect<TF_TelemarketingPedidoItem>(QStringLiteral("F_TelemarketingPedidoItem"),
                                                [=](TF_TelemarketingPedidoItem* d) {
                                                    QApplication::setActiveWindow(d);
                                                    QApplication::processEvents();
                                                    d->edtQuantidade->setFocus(Qt::TabFocusReason);
                                                    QApplication::processEvents();
                                                    if (auto* e = qobject_cast<QLineEdit*>(d->edtQuantidade))
                                                        e->selectAll();
                                                    QTest::keyClicks(d->edtQuantidade, QString::fromLatin1(quantidade));
                                                    QTest::keyClick(d->edtQuantidade, Qt::Key_Return);
                                                    QApplication::processEvents();
                                                    click(d, QStringLiteral("B_Grava"));
                                                });
        click(&f, QStringLiteral("btnIncluirProduto"));
        ASSERT_EQ(seam.pending(), 0);
        pedido = QString::number(f.dm().CDS_Pedido().fieldByName(u"SEQUENCIAL_PEDIDO").asInteger());
        ASSERT_EQ(scalar("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_pedido = " + pedido), "1");
        // The delivery typed in the header: two days after the issue, within
        // the company's limit (posted by the closing with the header's edits).
        tdb->adminExec("UPDATE velno_ven.parametros SET dias_maximo_entrega = 10 WHERE codigo_empresa = 1");
        db::ClientDataSet& cab = f.dm().CDS_Pedido();
        if (cab.state() == db::DataSetState::Browse)
            cab.edit();
        cab.fieldByName(u"DATA_ENTREGA").setValue(QDateTime(cab.fieldByName(u"DATA_EMISSAO").asDateTime().date().addDays(2), QTime(0, 0)));
    }

    static void escolhe(TF_TelemarketingFinalizar* d, int tipo)
    {
        for (int i = 0; i < d->DBLookupComboBox1->count(); ++i)
            if (d->DBLookupComboBox1->itemData(i).toDouble() == tipo) {
                d->DBLookupComboBox1->setCurrentIndex(i);
                return;
            }
        ADD_FAILURE() << "tipo " << tipo << " not offered";
    }
    static QStringList tipos(TF_TelemarketingFinalizar* d)
    {
        QStringList l;
        for (int i = 0; i < d->DBLookupComboBox1->count(); ++i)
            l << d->DBLookupComboBox1->itemText(i);
        return l;
    }

    QString doPedido(const char* colunas)
    {
        return scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM velno_ven.pedido WHERE sequencial_pedido = %2")
                          .arg(QString::fromLatin1(colunas), pedido));
    }
    QString ocorrencias()
    {
        return scalar("SELECT coalesce(string_agg(concat_ws('|', id_tipo_ocorrencia, coalesce(sequencial_pedido::text, '-'),"
                      " cancelar_fechamento_ped), ';' ORDER BY id_historico_ocorrencia), '') FROM velno_crm.historico_ocorrencia"
                      " WHERE id_atendimento_callcenter = " + atendimento);
    }
    QString fimAtendimento()
    {
        return scalar("SELECT final_atendimento IS NOT NULL FROM velno_crm.atendimento_callcenter"
                      " WHERE id_atendimento_callcenter = " + atendimento);
    }

    testsupport::ModalSeam seam;
    QString atendimento, pedido;
};

} // namespace

// A sale: the dialog opens as "Finalizar" with the sale types first; OK
// closes the order, records the occurrence with it and the call's end.
// A picture of the dialog is written to $VELNO_SHOTS_DIR when set.
TEST_F(FinalizacaoJanelaTest, ASaleOccurrenceClosesTheOrderAndEndsTheCall)
{
    TF_TelemarketingAtendimento& f = abreChamada();
    incluiItem(f, "4");
    ASSERT_FALSE(pedido.isEmpty());

    testsupport::ScriptedDialogs caixas; // any box fails the test
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* d) {
        EXPECT_EQ(d->parentWidget(), &f);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Finalizar"));
        EXPECT_EQ(d->sequencial_pedido, pedido.toDouble());
        const QStringList t = tipos(d);
        ASSERT_FALSE(t.isEmpty());
        EXPECT_EQ(t.first(), QStringLiteral("VENDA REALIZADA"));
        EXPECT_FALSE(t.contains(QStringLiteral("PEDIDO CANCELADO")));
        EXPECT_EQ(d->DBLookupComboBox1->keyValue().toInt(), 1);
        EXPECT_FALSE(d->pnlFinalizarVendaSemFecharPedido->isVisible()); // not allowed by the work list
        d->Memo1->setPlainText(QStringLiteral("Pedido fechado por telefone"));
        QApplication::processEvents();
        const QString dir = qEnvironmentVariable("VELNO_SHOTS_DIR");
        if (!dir.isEmpty())
            EXPECT_TRUE(d->grab().save(QDir(dir).filePath(QStringLiteral("finalizar-ocorrencia.png"))));
        click(d, QStringLiteral("B_OK"));
    });
    click(&f, QStringLiteral("B_Finalizar"));
    EXPECT_EQ(seam.pending(), 0);

    EXPECT_EQ(doPedido("coalesce(fechado, 0), situacao"), QStringLiteral("1|A"));
    EXPECT_EQ(ocorrencias(), QStringLiteral("1|%1|0").arg(pedido));
    EXPECT_EQ(fimAtendimento(), QStringLiteral("true"));
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.tmrTempo->isActive());
    EXPECT_EQ(conn().transactionDepth(), 0);
}

// A non-sale type asks first: No keeps the dialog open with nothing
// recorded; Yes cancels the order (motive 3) and records the occurrence
// without it, with the call's end.
TEST_F(FinalizacaoJanelaTest, ANonSaleOccurrenceCancelsTheOrderAfterTheQuestion)
{
    TF_TelemarketingAtendimento& f = abreChamada();
    incluiItem(f, "4");
    ASSERT_FALSE(pedido.isEmpty());

    testsupport::ScriptedDialogs caixas;
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* d) {
        escolhe(d, 2);
        caixas.expectText(fw::DialogKind::Question, sales::FinalizacaoPedido::mensagemNaoVenda(), QMessageBox::No);
        click(d, QStringLiteral("B_OK"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ocorrencias(), QString());
        EXPECT_EQ(doPedido("coalesce(fechado, 0), situacao"), QStringLiteral("0|A"));

        caixas.expectText(fw::DialogKind::Question, sales::FinalizacaoPedido::mensagemNaoVenda(), QMessageBox::Yes);
        click(d, QStringLiteral("B_OK"));
    });
    click(&f, QStringLiteral("B_Finalizar"));
    EXPECT_EQ(seam.pending(), 0);
    EXPECT_EQ(caixas.pending(), 0);

    EXPECT_EQ(doPedido("fechado, situacao, sequencial_motivo_cancelamento"), QStringLiteral("0|C|3"));
    EXPECT_EQ(ocorrencias(), QStringLiteral("2|-|0"));
    EXPECT_EQ(fimAtendimento(), QStringLiteral("true"));
    EXPECT_FALSE(f.isVisible());
}

// Without items the question comes first; Yes opens the dialog in
// registering mode (no order, no box), and its OK ends the call.
TEST_F(FinalizacaoJanelaTest, WithoutItemsTheQuestionThenTheOccurrenceWithoutOrder)
{
    TF_TelemarketingAtendimento& f = abreChamada(true);
    testsupport::ScriptedDialogs caixas;
    caixas.expectText(fw::DialogKind::Question, sales::FinalizacaoPedido::mensagemSemItens(), QMessageBox::Yes);
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Registrar Ocorrência"));
        EXPECT_EQ(d->sequencial_pedido, 0.0);
        EXPECT_FALSE(d->pnlFinalizarVendaSemFecharPedido->isVisible());
        escolhe(d, 7);
        click(d, QStringLiteral("B_OK"));
    });
    click(&f, QStringLiteral("B_Finalizar"));
    EXPECT_EQ(seam.pending(), 0);
    EXPECT_EQ(caixas.pending(), 0);
    EXPECT_EQ(ocorrencias(), QStringLiteral("7|-|0"));
    EXPECT_EQ(fimAtendimento(), QStringLiteral("true"));
    EXPECT_FALSE(f.isVisible());
}

// Where the work list lets a sale end without closing its order, the box is
// offered and the validation runs at the dialog's OK: its error asks whether
// to cancel (No keeps the dialog, Yes cancels with the occurrence carrying
// the order and the cancellation); ticked, no validation runs and the order
// stays open. A picture of the dialog with the box is written to
// $VELNO_SHOTS_DIR when set.
TEST_F(FinalizacaoJanelaTest, WithoutClosingAllowedTheValidationErrorAsksAndTheBoxLeavesTheOrderOpen)
{
    for (const bool marcado : {false, true}) {
        SCOPED_TRACE(marcado ? "box ticked" : "validation error");
        TF_TelemarketingAtendimento& f = abreChamada(true);
        incluiItem(f, "4");
        ASSERT_FALSE(pedido.isEmpty());
        // An item without price: the ERP's validation refuses the order.
        tdb->adminExec("UPDATE velno_ven.item_pedido SET valor_unitario = 0 WHERE sequencial_pedido = " + pedido);
        const QString erro = QStringLiteral("O produto 1003 - REFRIGERANTE COLA 2L do pedido %1 está sem quantidade ou sem preço.")
                                 .arg(pedido);

        testsupport::ScriptedDialogs caixas;
        seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Finalizar"));
            EXPECT_TRUE(d->pnlFinalizarVendaSemFecharPedido->isVisible());
            EXPECT_EQ(d->DBLookupComboBox1->keyValue().toInt(), 1);
            if (marcado) {
                d->ckbFinalizarVendaSemFecharPedido->setChecked(true);
                QApplication::processEvents();
                const QString dir = qEnvironmentVariable("VELNO_SHOTS_DIR");
                if (!dir.isEmpty())
                    EXPECT_TRUE(d->grab().save(QDir(dir).filePath(QStringLiteral("finalizar-sem-fechar.png"))));
                click(d, QStringLiteral("B_OK"));
                return;
            }
            const QString pergunta = sales::FinalizacaoPedido::mensagemErroValidacao(erro, pedido.toLongLong());
            caixas.expectText(fw::DialogKind::Question, pergunta, QMessageBox::No);
            click(d, QStringLiteral("B_OK"));
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(ocorrencias(), QString());
            // The validation ran once: the second OK asks again without running it.
            caixas.expectText(fw::DialogKind::Question, pergunta, QMessageBox::Yes);
            click(d, QStringLiteral("B_OK"));
            EXPECT_TRUE(d->ConfirmaFechamentoPedido);
        });
        click(&f, QStringLiteral("B_Finalizar"));
        EXPECT_EQ(seam.pending(), 0);
        EXPECT_EQ(caixas.pending(), 0);
        if (marcado) {
            EXPECT_EQ(doPedido("coalesce(fechado, 0), situacao"), QStringLiteral("0|A"));
            EXPECT_EQ(ocorrencias(), QStringLiteral("1|%1|0").arg(pedido));
        } else {
            EXPECT_EQ(doPedido("coalesce(fechado, 0), situacao, sequencial_motivo_cancelamento"), QStringLiteral("0|C|3"));
            // The stand-in records the cancellation type's occurrence beside the sale's.
            EXPECT_EQ(ocorrencias(), QStringLiteral("1|%1|1;3|%1|1").arg(pedido));
        }
        EXPECT_EQ(fimAtendimento(), QStringLiteral("true"));
        EXPECT_FALSE(f.isVisible());
        w.reset();
    }
}

// An order above the customer's limit per order, where the category and the
// customer block by limit: the warning box, then nothing further; the order
// stays open, nothing is recorded and the call goes on.
TEST_F(FinalizacaoJanelaTest, AnOrderAboveTheCustomersLimitIsRefusedWithTheWarningOnly)
{
    TF_TelemarketingAtendimento& f = abreChamada();
    incluiItem(f, "4"); // 4 x 9,25 = 37,00
    ASSERT_FALSE(pedido.isEmpty());
    // The limit lowered once the item is in (the item's own check passed).
    tdb->adminExec("UPDATE velno_fin.cliente SET limite_pedido = 10, bloqueio_limite = 1 WHERE codigo_cliente = 1002;"
                   "UPDATE velno_ven.categoria_pedido SET bloqueio_por_limite = 1");
    // The customer's credit row read again, as the header reads it.
    f.dm().chain(u"Q_Credito_Cliente").reopen({{QStringLiteral("CODIGO_CLIENTE"), 1002},
                                                {QStringLiteral("SEQUENCIAL_PEDIDO"), pedido.toDouble()},
                                                {QStringLiteral("CODIGO_EMPRESA"), 1}});

    testsupport::ScriptedDialogs caixas;
    caixas.expect(fw::DialogKind::Warning, QStringLiteral(".:Aviso:."),
                  QStringLiteral("Valor do Pedido Ultrapassou o limite por Pedido do Cliente !"));
    click(&f, QStringLiteral("B_Finalizar"));
    EXPECT_EQ(caixas.pending(), 0);
    EXPECT_EQ(doPedido("coalesce(fechado, 0), situacao"), QStringLiteral("0|A"));
    EXPECT_EQ(ocorrencias(), QString());
    EXPECT_EQ(fimAtendimento(), QStringLiteral("false"));
    EXPECT_TRUE(f.isVisible());
}

// A card order (charge type 3, paid through the link service, the fake
// checkout service on loopback): the payment row shows for the card type;
// "&Finalizar" creates the link once before the occurrence dialog; while the
// dialog is open the customer pays and "Atualizar" asks the service, which
// answers paid (the order's card status becomes approved); the sale closes
// the order. A picture of the call window with the row is written.
TEST_F(FinalizacaoJanelaTest, ACardOrderGetsItsLinkAndShowsItPaid)
{
    fakecheckout::FakeCheckoutServer server;
    ASSERT_NE(server.start(), 0);
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET url = '%1' WHERE id_integracao_api = 1;"
                                  "INSERT INTO velno_fin.especie_cobranca_repres (codigo_representante, id_especie_cobranca,"
                                  " pedido_minimo) VALUES (1, 3, 0)")
                       .arg(server.baseUrl()));
    TF_TelemarketingAtendimento& f = abreChamada();
    f.pgcAtendimento->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_FALSE(f.pnlSituacaoPagamento->isVisibleTo(&f)); // a bank slip by default
    // The agent picks the card type in the selector.
    fw::DBLookupComboBox* cobranca = f.DBLookupComboBox5;
    int indice = -1;
    for (int i = 0; i < cobranca->count(); ++i)
        if (cobranca->itemData(i).toDouble() == 3)
            indice = i;
    ASSERT_GE(indice, 0);
    cobranca->setCurrentIndex(indice);
    emit cobranca->activated(indice);
    QApplication::processEvents();
    ASSERT_EQ(f.dm().CDS_Pedido().fieldByName(u"ID_ESPECIE_COBRANCA").asInteger(), 3);
    EXPECT_TRUE(f.pnlSituacaoPagamento->isVisibleTo(&f));
    EXPECT_EQ(f.dbSituacaoPagamento->text(), QStringLiteral("Aguardando geração do link."));
    incluiItem(f, "4");
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_TRUE(f.pnlSituacaoPagamento->isVisibleTo(&f)) << "after the item";
    // The selector keeps showing the agent's choice once the header is written.
    EXPECT_TRUE(f.DBLookupComboBox5->currentText().startsWith(QStringLiteral("3 - ")))
        << f.DBLookupComboBox5->currentText().toStdString();
    // Without a link nothing is asked of the service.
    click(&f, QStringLiteral("btnAtualizaSituacaoPagamento"));
    EXPECT_EQ(f.lblSituacaoLink->text(), QStringLiteral("Aguardando geração do link."));
    EXPECT_TRUE(server.journal().isEmpty());

    testsupport::ScriptedDialogs caixas; // any box fails the test
    const QString dir = qEnvironmentVariable("VELNO_SHOTS_DIR");
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* d) {
        const QString link = scalar("SELECT coalesce(id_link, '') FROM velno_ven.pedido WHERE sequencial_pedido = " + pedido);
        ASSERT_FALSE(link.isEmpty());
        EXPECT_TRUE(server.hasLink(link));
        fakecheckout::FakeCheckoutServer::Payment pago;
        pago.status = QStringLiteral("PAID");
        pago.orderNumber = QStringLiteral("ON-42");
        pago.price = 3700;
        server.setPayment(link, pago);
        click(&f, QStringLiteral("btnAtualizaSituacaoPagamento"));
        EXPECT_TRUE(f.lblSituacaoLink->text().startsWith(QStringLiteral("Pagamento na operadora: Pago")))
            << f.lblSituacaoLink->text().toStdString();
        EXPECT_EQ(doPedido("cartao_situacao"), QStringLiteral("A"));
        EXPECT_EQ(f.dbSituacaoPagamento->text(), QStringLiteral("Financeiro Aprovado"));
        EXPECT_TRUE(f.pnlSituacaoPagamento->isVisibleTo(&f)) << "in the dialog";
        QApplication::processEvents();
        if (!dir.isEmpty())
            EXPECT_TRUE(f.grab().save(QDir(dir).filePath(QStringLiteral("callwindow-situacao-pagamento.png"))));
        click(d, QStringLiteral("B_OK"));
    });
    click(&f, QStringLiteral("B_Finalizar"));
    EXPECT_EQ(seam.pending(), 0);
    int criados = 0;
    for (const auto& j : server.journal())
        criados += j.endpoint == QLatin1String("create");
    EXPECT_EQ(criados, 1);
    EXPECT_EQ(doPedido("coalesce(fechado, 0), situacao, cartao_situacao"), QStringLiteral("1|A|A"));
    EXPECT_EQ(ocorrencias(), QStringLiteral("1|%1|0").arg(pedido));
    EXPECT_FALSE(f.isVisible());
}
