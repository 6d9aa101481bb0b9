// The work list with the windows the module installs: work list -> agent
// choice -> call window, and work list -> agent choice -> occurrence dialog,
// driven through the modal seam; every row the flows write is checked.
#include "host/Module.h"

#include "attendance/EncerramentoAtendimento.h"
#include "attendance/TF_TelemarketingAtendimento.h"
#include "attendance/TF_TelemarketingFinalizar.h"
#include "db/ClientDataSet.h"
#include "framework/DbControls.h"
#include "worklist/AcoesCliente.h"
#include "worklist/TF_Telemarketing.h"
#include "testsupport/TestProcess.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using testsupport::click;

namespace {

// The fixture builds a work list with the module's customer windows. Its helpers select a
// customer, read scalar SQL results, count rows and insert call-center schedules.
class StartCall : public testsupport::ModuleDatabaseTest {
protected:
    void TearDown() override
    {
        w.reset();
        ModuleDatabaseTest::TearDown();
    }
    TF_Telemarketing& open()
    {
        w = std::make_unique<TF_Telemarketing>();
        w->setJanelasCliente(host::janelasCliente());
        w->show();
        return *w;
    }
    void seleciona(double cliente)
    {
        // A fatal assertion here ends only this helper, not the calling test, which continues
        // afterwards.
        ASSERT_TRUE(w->CDS_Telemarketing()->locate(QStringLiteral("CODIGO_CLIENTE"), cliente)) << cliente << " not listed";
    }
    QString row(const QString& sql) { return scalar(sql); }
    // fromWhere follows "FROM" directly, so callers pass a table name, optionally followed by a
    // WHERE clause.
    int count(const QString& fromWhere) { return scalar(QStringLiteral("SELECT count(*) FROM ") + fromWhere).toInt(); }
    // Inserts a schedule for company 1 and agent 1 at the server's current time truncated to whole
    // seconds plus `dias` days; a negative count lies in the past. It returns the new id as text.
    QString agenda(int cliente, int dias)
    {
        return scalar(QStringLiteral("INSERT INTO velno_crm.agenda_callcenter (codigo_empresa, id_agente_vendas, codigo_cliente, data_agenda)"
                                     " VALUES (1, 1, %1, CAST(velno.sysdate() AS timestamp(0)) + interval '%2 days')"
                                     " RETURNING id_agenda_callcenter")
                          .arg(cliente)
                          .arg(dias));
    }
    // The agent choice of customer 1002 (agents 1 and 2): the first one offered.
    static void escolheAgente(QDialog* d)
    {
        // B_Ok accepts the agent the choice window offers first.
        click(d, QStringLiteral("B_Ok"));
    }

    testsupport::ScopedConfigFolder tmp; // this test's filter file
    std::unique_ptr<TF_Telemarketing> w;
};

TEST_F(StartCall, TheCallWindowOpensOnTheRecordedAttendanceAndTheOccurrenceIsRecordedFromTheWorkList)
{
    // Customer 1002: two agents (the choice window), a schedule in the past;
    // one more past schedule nobody answered and a future one.
    const QString passada = agenda(1002, -1);
    const QString futura = agenda(1002, 2);
    TF_Telemarketing& f = open();
    seleciona(1002);
    const QString daLinha = f.CDS_Telemarketing()->fieldByName(QStringLiteral("ID_AGENDA_CALLCENTER")).asString();
    const QString agenteLinha = f.CDS_Telemarketing()->fieldByName(QStringLiteral("ID_AGENTE_VENDAS")).asString();
    ASSERT_FALSE(daLinha.isEmpty());
    // The past schedule that the row does not show: the fixture's schedule with id 2 if the row
    // shows the one inserted here, otherwise the inserted one.
    const QString outraPassada = daLinha == passada ? QStringLiteral("2") : passada;
    // Counts taken before the flows, so later checks compare against them.
    const int atendimentos = count(QStringLiteral("velno_crm.atendimento_callcenter"));
    const int historicos = count(QStringLiteral("velno_crm.historico_ocorrencia"));

    // 1. Start: agent choice, then the call window, closed by the agent:
    // no items (confirmed), then the closing occurrence, recorded with the
    // call's end.
    double idChamada = 0;
    {
        testsupport::ScriptedDialogs boxes;
        // Answering Yes to the question about having no items lets the call window close without
        // items.
        boxes.expectText(fw::DialogKind::Question, QString::fromUtf8(attendance::perguntaSemItens()), QMessageBox::Yes);
        testsupport::ModalSeam seam;
        seam.expect(QStringLiteral("F_TelemarketingSelecionaAgente"), escolheAgente);
        // Takes the id of the attendance the window opened on and checks the window's context
        // against the work list's state. Closing the window then brings up the closing dialog,
        // whose parent is the call window.
        seam.expect(QStringLiteral("F_TelemarketingAtendimento"), [&](QDialog* d) {
            auto* janela = qobject_cast<TF_TelemarketingAtendimento*>(d);
            ASSERT_TRUE(janela);
            const attendance::ContextoAtendimento& c = janela->contexto();
            idChamada = c.idAtendimentoCallcenter;
            EXPECT_EQ(c.codigoCliente, 1002);
            EXPECT_EQ(c.codigoEmpresa, 1);
            EXPECT_EQ(c.idAtendimentoCallcenter, f.id_atendimento_callcenter);
            EXPECT_EQ(c.codigoRepresentante, f.codigoRepresentante);
            EXPECT_EQ(janela->parentWidget(), &f);
            d->close();
        });
        seam.expect(QStringLiteral("F_TelemarketingFinalizar"), [&](QDialog* d) {
            EXPECT_EQ(d->parentWidget()->objectName(), QStringLiteral("F_TelemarketingAtendimento"));
            click(d, QStringLiteral("B_OK"));
        });
        // The click returns only after every modal step has run; zero pending means each expected
        // window appeared.
        QTest::mouseClick(f.B_IniciarAtendimento, Qt::LeftButton);
        EXPECT_EQ(seam.pending(), 0);
    }
    ASSERT_GT(idChamada, 0);
    EXPECT_EQ(count(QStringLiteral("velno_crm.atendimento_callcenter")), atendimentos + 1);
    // The new attendance row: company 1, the row's schedule, the customer, the chosen agent and a
    // start time. The double id is formatted with no decimals.
    EXPECT_EQ(row(QStringLiteral("SELECT concat_ws('|', codigo_empresa, id_agenda_callcenter, codigo_cliente, id_agente_vendas,"
                                 " inicio_atendimento IS NOT NULL) FROM velno_crm.atendimento_callcenter"
                                 " WHERE id_atendimento_callcenter = %1").arg(idChamada, 0, 'f', 0))
                  .toStdString(),
              QStringLiteral("1|%1|1002|%2|t").arg(daLinha, QString::number(f.codigoRepresentante, 'f', 0)).toStdString());
    EXPECT_EQ(count(QStringLiteral("velno_crm.agenda_callcenter WHERE id_agenda_callcenter = %1").arg(outraPassada)), 0)
        << "the other past schedule nobody answered is removed";
    EXPECT_EQ(count(QStringLiteral("velno_crm.agenda_callcenter WHERE id_agenda_callcenter IN (%1, %2)").arg(daLinha, futura)), 2);
    EXPECT_EQ(count(QStringLiteral("velno_crm.historico_ocorrencia")), historicos + 1);
    EXPECT_EQ(count(QStringLiteral("velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = %1").arg(idChamada, 0, 'f', 0)), 1);
    EXPECT_EQ(row(QStringLiteral("SELECT final_atendimento IS NOT NULL FROM velno_crm.atendimento_callcenter"
                                 " WHERE id_atendimento_callcenter = %1").arg(idChamada, 0, 'f', 0)),
              QStringLiteral("true"));

    // 2. Register an occurrence on the same row: the schedule now has an
    // attendance (warning), the dialog is cancelled -- nothing is written.
    seleciona(1002);
    // The chosen agent's name, which appears in the "already attended" warning.
    const QString nomeAgente = row(QStringLiteral("SELECT nome_fantasia FROM velno_fin.representante WHERE codigo_representante = %1")
                                       .arg(f.codigoRepresentante, 0, 'f', 0));
    // Runs cancel first, then OK. After cancel, only the call's own attendance and occurrence
    // exist. OK adds one more of each, hence +2 and +1+1.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancela");
        testsupport::ScriptedDialogs boxes;
        boxes.expect(fw::DialogKind::Warning, QStringLiteral("Atenção"), worklist::mensagemJaAtendido(nomeAgente));
        testsupport::ModalSeam seam;
        seam.expect(QStringLiteral("F_TelemarketingSelecionaAgente"), escolheAgente);
        seam.expect(QStringLiteral("F_TelemarketingFinalizar"), [&](QDialog* d) {
            auto* dlg = qobject_cast<TF_TelemarketingFinalizar*>(d);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->parentWidget(), &f);
            // The occurrence dialog opens with "CLIENTE COM ESTOQUE" already chosen.
            EXPECT_EQ(dlg->DBLookupComboBox1->currentText(), QStringLiteral("CLIENTE COM ESTOQUE"));
            click(d, ok ? QStringLiteral("B_OK") : QStringLiteral("B_Cancela"));
        });
        QTest::mouseClick(f.B_RegistrarOcorrencia, Qt::LeftButton);
        EXPECT_EQ(seam.pending(), 0);
        // No transaction is left open on either path.
        EXPECT_EQ(conn().transactionDepth(), 0);
        EXPECT_EQ(count(QStringLiteral("velno_crm.atendimento_callcenter")), atendimentos + (ok ? 2 : 1));
        EXPECT_EQ(count(QStringLiteral("velno_crm.historico_ocorrencia")), historicos + 1 + (ok ? 1 : 0));
    }
    // The occurrence's own attendance: the row's schedule and agent, both
    // times stamped; the occurrence is the chosen agent's.
    const QString idOcorrencia = row(QStringLiteral("SELECT max(id_atendimento_callcenter) FROM velno_crm.atendimento_callcenter"));
    EXPECT_EQ(row(QStringLiteral("SELECT concat_ws('|', codigo_empresa, id_agenda_callcenter, codigo_cliente, id_agente_vendas,"
                                 " inicio_atendimento IS NOT NULL, final_atendimento IS NOT NULL)"
                                 " FROM velno_crm.atendimento_callcenter WHERE id_atendimento_callcenter = %1").arg(idOcorrencia))
                  .toStdString(),
              QStringLiteral("1|%1|1002|%2|t|t").arg(daLinha, agenteLinha).toStdString());
    // The occurrence written by the OK pass: type 7, customer 1002 and the work list's agent.
    EXPECT_EQ(row(QStringLiteral("SELECT concat_ws('|', id_tipo_ocorrencia, codigo_cliente, id_agente_vendas)"
                                 " FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = %1").arg(idOcorrencia))
                  .toStdString(),
              QStringLiteral("7|1002|%1").arg(f.codigoRepresentante, 0, 'f', 0).toStdString());
}

// Cancelling the agent choice stops both buttons' flows before any attendance row is written.
TEST_F(StartCall, CancellingTheAgentChoiceWritesNothing)
{
    TF_Telemarketing& f = open();
    seleciona(1002);
    const int atendimentos = count(QStringLiteral("velno_crm.atendimento_callcenter"));
    for (QToolButton* b : {f.B_IniciarAtendimento, f.B_RegistrarOcorrencia}) {
        SCOPED_TRACE(b->objectName().toStdString());
        testsupport::ScriptedDialogs boxes;
        testsupport::ModalSeam seam;
        seam.expect(QStringLiteral("F_TelemarketingSelecionaAgente"), [](QDialog* d) { click(d, QStringLiteral("B_Cancelar")); });
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(seam.pending(), 0);
    }
    EXPECT_EQ(count(QStringLiteral("velno_crm.atendimento_callcenter")), atendimentos);
}

} // namespace
