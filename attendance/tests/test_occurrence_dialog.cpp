// The occurrence dialog in registering mode, driven like an agent drives it
// (through the modal seam and the scripted boxes), and the rows it writes.
// Fixed test data: agent mariana = representative 1, company 1; customer
// 1001 has schedule 1 today at 14:00 and three entity phones; attendance 1
// belongs to 1004. Types: 4, 5 and 6 ask for a return call, 3 is company 1's
// cancellation type.
#include "attendance/TF_TelemarketingFinalizar.h"
#include "sales/tests/test_ocorrencia_fixture.h"

#include "db/ClientDataSet.h"
#include "db/SharedRoutines.h"
#include "framework/DbControls.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using sales::ContextoOcorrencia;
using sales::NovoAtendimento;
using testsupport::click;

namespace {

// Fixture helpers for these tests: building the work-list context, picking a type by its id,
// reading a combo's texts in model order, and reading one SQL value. tmp is deleted with the
// fixture, so pictures written there vanish unless VELNO_SCREENSHOT_DIR is set.
class OcorrenciaDialog : public OcorrenciaFixture {
protected:

    // The work list's "&Registar Ocorrência" on customer 1001's schedule 1.
    static ContextoOcorrencia listaTrabalho(double cliente = 1001, double agenda = 1)
    {
        // Schedule, agent, contact name and phone are the values the first test reads back from
        // the new atendimento_callcenter row ("1|1|1001|1|ROBERTO SILVA|(11) 3333-0000|A|t").
        // Changing them here means changing that expected string.
        NovoAtendimento a;
        a.idAgendaCallcenter = agenda;
        a.idAgenteVendas = 1;
        a.nomeContato = QStringLiteral("ROBERTO SILVA");
        a.telefone = QStringLiteral("(11) 3333-0000");
        // The defaults aim at customer 1001 and schedule 1. OneUseNeverLeaksIntoTheNext passes
        // 1002 and 2, and expects id_agenda_callcenter 2 back on the attendance it records.
        return ContextoOcorrencia::daListaTrabalho(cliente, 1, 1, a);
    }

    // Chooses a type in the selector as the keyboard would (the state
    // changes, not a click).
    static void escolhe(TF_TelemarketingFinalizar* w, int tipo)
    {
        // Ids are matched by exact double comparison against itemData, which holds because type
        // ids are whole numbers (tipo 4 matches data 4.0). setCurrentIndex makes the selector emit
        // its change, so the dialog reacts as it would to the keyboard.
        for (int i = 0; i < w->DBLookupComboBox1->count(); ++i)
            if (w->DBLookupComboBox1->itemData(i).toDouble() == tipo) {
                w->DBLookupComboBox1->setCurrentIndex(i);
                return;
            }
        // A non-fatal failure that leaves the selection unchanged, so asking for a type the
        // selector hides (such as the cancellation type 3) fails the test instead of silently
        // testing the previous type.
        ADD_FAILURE() << "tipo " << tipo << " not offered";
    }
    // Texts in row order, so comparisons against a QStringList also check the order the dialog
    // offers.
    static QStringList itens(QComboBox* c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
    // Tests build one concat_ws string per row, so a whole row compares in one assertion and a
    // mismatch prints every column.
    QString linha(const QString& sql) { return scalar(sql); }

    QTemporaryDir tmp;
};

// From the work list: the dialog as it opens, a return-call type chosen,
// the inputs typed, OK -- and every row the OK writes.
TEST_F(OcorrenciaDialog, FromTheWorkListOkRecordsTheAttendanceTheOccurrenceAndTheReturnCall)
{
    // The seam runs the lambda once the dialog reaches its modal run, instead of blocking;
    // pending() reaching 0 afterwards shows the dialog really opened.
    testsupport::ModalSeam seam;
    // No box is scripted, so the OK path below is expected to raise no message box.
    testsupport::ScriptedDialogs boxes;
    // Row counts before the dialog opens, compared after OK to prove exactly one row of each kind
    // was added.
    const int h = historicos(), a = atendimentos(), g = agendas();
    // Filled inside the lambda from the chosen type, because the expected return date of the rows
    // can only be known once type 4 is picked.
    QDateTime proposta;
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* w) {
        // Makes the dialog the active window, so focusWidget() and visibility reflect what an
        // agent would see.
        QApplication::setActiveWindow(w);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Registrar Ocorrência"));
        // The window has no close button, so OK and Cancel are the only ways out.
        EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(w->pnlFinalizarVendaSemFecharPedido->isVisible());
        EXPECT_TRUE(w->rbPassiva->isChecked());
        EXPECT_EQ(w->focusWidget(), w->DBLookupComboBox1);
        // Every type but the cancellation type, by description; the first
        // asks for no return call, so the group is hidden.
        EXPECT_EQ(itens(w->DBLookupComboBox1),
                  (QStringList{"CLIENTE COM ESTOQUE", "CLIENTE NÃO ATENDEU", "CLIENTE SEM INTERESSE", "COMPRADOR AUSENTE",
                               "RETORNAR LIGAÇÃO", "VENDA REALIZADA"}));
        EXPECT_EQ(w->DBLookupComboBox1->currentText(), QStringLiteral("CLIENTE COM ESTOQUE"));
        EXPECT_FALSE(w->GroupBox1->isVisible());
        // Without a return-call type the schedule group is hidden and the window takes the smaller
        // fixed height.
        EXPECT_EQ(w->height(), TF_TelemarketingFinalizar::AlturaSemAgendamento);

        // Type 4 asks for a return call: the group appears and the window grows to
        // AlturaComAgendamento.
        escolhe(w, 4);
        EXPECT_TRUE(w->GroupBox1->isVisible());
        EXPECT_EQ(w->height(), TF_TelemarketingFinalizar::AlturaComAgendamento);
        // The type proposes a return date and time. The edits show its date, and its time cut to
        // minutes: a proposal at 14:37:52 shows 14:37.
        proposta = w->registro()->tipoEscolhido()->data;
        EXPECT_EQ(w->edtdata->date(), proposta.date());
        EXPECT_EQ(w->edthora->time(), QTime(proposta.time().hour(), proposta.time().minute()));
        // The attendance's contact is offered in the list, but the box starts empty so the agent
        // must choose or type one.
        EXPECT_EQ(itens(w->ComboBox1), QStringList{QStringLiteral("ROBERTO SILVA")});
        EXPECT_EQ(w->ComboBox1->currentText(), QString());
        // The entity's phones in order; column 1 of the model carries the phone's kind, here
        // "Celular" for the second.
        EXPECT_EQ(itens(w->cxLookupComboBox1),
                  (QStringList{"(11)3222-1001", "(11)98888-1001", "(55)3222-9999"}));
        EXPECT_EQ(w->cxLookupComboBox1->model()->index(1, 1).data().toString(), QStringLiteral("Celular"));

        // Moves away from the default rbPassiva; the attendance row still reads 'A'.
        click(w, QStringLiteral("rbAtiva"));
        w->Memo1->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(w->Memo1, QStringLiteral("Comprador viaja amanh"));
        w->Memo1->insertPlainText(QStringLiteral("ã")); // the key simulator types ASCII only
        QTest::keyClick(w->Memo1, Qt::Key_Return); // moves on, no line break
        EXPECT_NE(w->focusWidget(), w->Memo1);
        EXPECT_EQ(w->Memo1->toPlainText(), QStringLiteral("Comprador viaja amanhã"));
        // Typed in lower case, it comes out upper case, as the history and schedule rows expect
        // "DONA ROSA".
        QTest::keyClicks(w->ComboBox1->lineEdit(), QStringLiteral("dona rosa"));
        EXPECT_EQ(w->ComboBox1->currentText(), QStringLiteral("DONA ROSA"));
        // The second phone, "(11)98888-1001", is the one the history row must carry; the
        // attendance keeps the context's own phone.
        w->cxLookupComboBox1->setCurrentIndex(1);
        // Only the time changes; the date stays the proposed one, so the expected return is
        // proposta.date() at 16:45.
        w->edthora->setTime(QTime(16, 45));
        click(w, QStringLiteral("B_OK"));
    });
    TF_TelemarketingFinalizar dlg;
    // True only because OK recorded; finalizar is the flag the caller reads afterwards.
    EXPECT_TRUE(dlg.registrarOcorrencia(listaTrabalho()));
    EXPECT_TRUE(dlg.finalizar);
    EXPECT_EQ(seam.pending(), 0);
    // Depth 0 after OK: the write's transaction was committed and none is left open.
    EXPECT_EQ(conn().transactionDepth(), 0);

    const sales::ResultadoOcorrencia& r = dlg.registro()->resultado();
    // Fatal on purpose: without a recorded row the id below would be meaningless.
    ASSERT_TRUE(r.gravada);
    // The id is a double; 'f' with 0 decimals prints 57.0 as "57", never an exponent form, so it
    // can be pasted into the SQL.
    const QString id = QString::number(r.idAtendimentoCallcenter, 'f', 0);
    const QDateTime retorno(proposta.date(), QTime(16, 45));
    EXPECT_EQ(atendimentos(), a + 1);
    // The last field is PostgreSQL's text for true: final_atendimento was set by the same OK.
    EXPECT_EQ(linha(QStringLiteral("SELECT concat_ws('|', codigo_empresa, id_agenda_callcenter, codigo_cliente,"
                                   " id_agente_vendas, nome_contato, telefone, tipo_atendimento,"
                                   " final_atendimento IS NOT NULL) FROM velno_crm.atendimento_callcenter"
                                   " WHERE id_atendimento_callcenter = %1").arg(id))
                  .toStdString(),
              "1|1|1001|1|ROBERTO SILVA|(11) 3333-0000|A|t");
    EXPECT_EQ(historicos(), h + 1);
    // The history carries type 4, the note with its accent, no order (sequencial_pedido IS NULL
    // gives t), the return time to the minute, the typed contact and the chosen phone.
    EXPECT_EQ(linha(QStringLiteral("SELECT concat_ws('|', id_tipo_ocorrencia, observacao, sequencial_pedido IS NULL,"
                                   " to_char(data_agenda, 'DD/MM/YYYY HH24:MI'), nome_contato, telefone, id_agente_vendas)"
                                   " FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = %1").arg(id))
                  .toStdString(),
              QStringLiteral("4|Comprador viaja amanhã|t|%1|DONA ROSA|(11)98888-1001|1")
                  .arg(retorno.toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                  .toStdString());
    // One new schedule for the return call, matched by customer, type, contact and the exact
    // timestamp.
    EXPECT_EQ(agendas(), g + 1);
    // Seconds are written as 00 because the edit only holds minutes, e.g. 16:45 becomes 16:45:00.
    EXPECT_EQ(conta(QStringLiteral("velno_crm.agenda_callcenter"),
                    QStringLiteral("codigo_cliente = 1001 AND id_tipo_ocorrencia = 4 AND nome_contato = 'DONA ROSA'"
                                   " AND data_agenda = TIMESTAMP '%1'")
                        .arg(retorno.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))),
              1);
}

// A type without return call hides the group and clears what was typed,
// the notes included.
TEST_F(OcorrenciaDialog, ATypeWithoutReturnCallHidesTheGroupAndClearsTheNotes)
{
    testsupport::ModalSeam seam;
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* w) {
        // Type 5 asks for a return call, so the group shows before the notes and contact are typed
        // into it.
        escolhe(w, 5);
        ASSERT_TRUE(w->GroupBox1->isVisible());
        w->Memo1->setPlainText(QStringLiteral("anotação"));
        w->ComboBox1->setEditText(QStringLiteral("FULANO"));
        // Type 2 asks for none: the group hides and the notes and contact typed for type 5 are
        // cleared, not kept hidden.
        escolhe(w, 2);
        EXPECT_FALSE(w->GroupBox1->isVisible());
        EXPECT_EQ(w->height(), TF_TelemarketingFinalizar::AlturaSemAgendamento);
        EXPECT_TRUE(w->Memo1->toPlainText().isEmpty());
        EXPECT_TRUE(w->ComboBox1->currentText().isEmpty());
        // Cancel makes registrarOcorrencia return false.
        click(w, QStringLiteral("B_Cancela"));
    });
    TF_TelemarketingFinalizar dlg;
    EXPECT_FALSE(dlg.registrarOcorrencia(listaTrabalho()));
}

// Cancel after everything was typed: no attendance, no occurrence, no
// schedule removed or added, and the caller reads "not confirmed".
TEST_F(OcorrenciaDialog, RegisterThenCancelLeavesNothing)
{
    // An older open schedule for the same customer, three days back by the server clock, so the
    // test proves Cancel neither removes it nor adds a new one.
    tdb->adminExec(QStringLiteral(
        "INSERT INTO velno_crm.agenda_callcenter (id_agenda_callcenter, codigo_empresa, id_agente_vendas, codigo_cliente,"
        " data_agenda, id_tipo_ocorrencia) VALUES (101, 1, 1, 1001, velno.sysdate() - interval '3 days', 4)"));
    const int h = historicos(), a = atendimentos(), g = agendas();
    testsupport::ModalSeam seam;
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* w) {
        escolhe(w, 4);
        w->Memo1->setPlainText(QStringLiteral("não vai"));
        EXPECT_EQ(conn().transactionDepth(), 0); // nothing held while the agent types
        click(w, QStringLiteral("B_Cancela"));
    });
    TF_TelemarketingFinalizar dlg;
    // False on Cancel, with finalizar untouched and no row of any kind written.
    EXPECT_FALSE(dlg.registrarOcorrencia(listaTrabalho()));
    EXPECT_FALSE(dlg.finalizar);
    EXPECT_EQ(historicos(), h);
    EXPECT_EQ(atendimentos(), a);
    EXPECT_EQ(agendas(), g);
    EXPECT_EQ(conn().transactionDepth(), 0);
}

// The scheduling checks at OK: a warning, the dialog stays open with the
// focus on the date, nothing written.
TEST_F(OcorrenciaDialog, AReturnDateInThePastOrWithoutTimeIsRefusedAndTheDialogStays)
{
    const int h = historicos();
    // The server's clock, not the test machine's, decides what "past" means, so the dates below
    // are built from it.
    const QDateTime agora = db::DataHoraServidor(conn());
    testsupport::ModalSeam seam;
    testsupport::ScriptedDialogs boxes;
    // The two warnings are scripted in the order the two refused OKs raise them.
    boxes.expect(fw::DialogKind::Warning, QStringLiteral("Atenção"),
                 QStringLiteral("Data do Agendamento tem que ser maior que a data e hora atual!"));
    boxes.expect(fw::DialogKind::Warning, QStringLiteral("Atenção"),
                 QStringLiteral("É necessário informar o Horário do Agendamento!"));
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* w) {
        QApplication::setActiveWindow(w);
        escolhe(w, 5);
        // Yesterday is refused with the first warning, and the focus goes back to the date edit.
        w->edtdata->setDate(agora.date().addDays(-1));
        click(w, QStringLiteral("B_OK"));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->focusWidget(), w->edtdata);
        // Tomorrow at 00:00 is refused with the second warning: a midnight time counts as no time
        // given.
        w->edtdata->setDate(agora.date().addDays(1));
        w->edthora->setTime(QTime(0, 0));
        click(w, QStringLiteral("B_OK"));
        EXPECT_TRUE(w->isVisible());
        // A refused OK leaves the dialog open and finalizar false, so Cancel is still the way out.
        EXPECT_FALSE(w->finalizar);
        click(w, QStringLiteral("B_Cancela"));
    });
    TF_TelemarketingFinalizar dlg;
    EXPECT_FALSE(dlg.registrarOcorrencia(listaTrabalho()));
    // Both warnings were actually shown.
    EXPECT_EQ(boxes.pending(), 0);
    EXPECT_EQ(historicos(), h);
}

// A database error at OK is shown, not swallowed; the dialog keeps what
// was typed, and the second OK records exactly one occurrence.
TEST_F(OcorrenciaDialog, ADatabaseErrorIsShownAndTheRetryRecordsExactlyOneOccurrence)
{
    // A trigger on historico_ocorrencia raises 'histórico indisponível' while
    // public.falha_ocorrencia has a row. Deleting that row later turns the failure off without
    // touching the trigger, mid-dialog.
    tdb->adminExec(QStringLiteral(
        "CREATE TABLE public.falha_ocorrencia (x int);"
        "INSERT INTO public.falha_ocorrencia VALUES (1);"
        "CREATE FUNCTION public.tg_falha_ocorrencia() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$"
        " BEGIN IF EXISTS (SELECT 1 FROM public.falha_ocorrencia) THEN"
        "   RAISE EXCEPTION 'histórico indisponível' USING ERRCODE = 'VL999'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER falha BEFORE INSERT ON velno_crm.historico_ocorrencia"
        " FOR EACH ROW EXECUTE FUNCTION public.tg_falha_ocorrencia();"));
    const int h = historicos(), a = atendimentos();
    testsupport::ModalSeam seam;
    testsupport::ScriptedDialogs boxes;
    // The box shows the database's own message text.
    boxes.expect(fw::DialogKind::Error, QStringLiteral("Erro"), QStringLiteral("histórico indisponível"));
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* w) {
        // Type 2 asks for no return call, so OK writes the attendance and the history but no
        // schedule.
        escolhe(w, 2);
        w->Memo1->setPlainText(QStringLiteral("sem interesse agora"));
        click(w, QStringLiteral("B_OK"));
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->finalizar);
        EXPECT_EQ(w->Memo1->toPlainText(), QStringLiteral("sem interesse agora"));
        // The failed OK left neither a history nor an attendance row: the attendance insert went
        // back with the failing history insert.
        EXPECT_EQ(historicos(), h);
        EXPECT_EQ(atendimentos(), a);
        // With the row gone the trigger lets inserts through, so the second OK succeeds.
        tdb->adminExec(QStringLiteral("DELETE FROM public.falha_ocorrencia"));
        click(w, QStringLiteral("B_OK"));
    });
    TF_TelemarketingFinalizar dlg;
    EXPECT_TRUE(dlg.registrarOcorrencia(listaTrabalho()));
    EXPECT_EQ(boxes.pending(), 0);
    EXPECT_EQ(historicos(), h + 1);
    EXPECT_EQ(atendimentos(), a + 1);
    // Exactly one row with the note: the failed first OK left no duplicate behind the successful
    // retry.
    EXPECT_EQ(conta(QStringLiteral("velno_crm.historico_ocorrencia"),
                    QStringLiteral("observacao = 'sem interesse agora'")),
              1);
}

// One instance used twice: the second use starts from scratch -- order
// number 0, no notes, the second customer's lists -- and keeps only the
// call direction.
TEST_F(OcorrenciaDialog, OneUseNeverLeaksIntoTheNext)
{
    // One instance serves both runs, so anything the first run or the caller leaves in it would
    // show in the second.
    TF_TelemarketingFinalizar dlg;
    {
        // Scoped so this expectation is used and gone before the second seam is set up.
        testsupport::ModalSeam seam;
        seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* w) {
            escolhe(w, 4);
            click(w, QStringLiteral("rbAtiva"));
            w->Memo1->setPlainText(QStringLiteral("primeiro uso"));
            w->ComboBox1->setEditText(QStringLiteral("ROBERTO SILVA"));
            click(w, QStringLiteral("B_Cancela"));
        });
        EXPECT_FALSE(dlg.registrarOcorrencia(listaTrabalho()));
    }
    // State the second registrarOcorrencia must reset; the lambda below checks both are back to 0
    // and false.
    dlg.sequencial_pedido = 42; // as a caller closing an order would leave it
    dlg.ConfirmaFechamentoPedido = true;

    const int h = historicos();
    testsupport::ModalSeam seam;
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* w) {
        EXPECT_EQ(w->sequencial_pedido, 0);
        EXPECT_FALSE(w->ConfirmaFechamentoPedido);
        // The call direction is the one thing kept from the first run, where rbAtiva was clicked.
        EXPECT_TRUE(w->rbAtiva->isChecked());
        EXPECT_TRUE(w->Memo1->toPlainText().isEmpty());
        EXPECT_TRUE(w->ComboBox1->currentText().isEmpty());
        // The lists are reloaded for customer 1002, not left from 1001.
        EXPECT_EQ(itens(w->ComboBox1), QStringList{QStringLiteral("LUZIA FERREIRA")});
        EXPECT_EQ(itens(w->cxLookupComboBox1), QStringList{QStringLiteral("(19)3444-1002")});
        EXPECT_EQ(w->DBLookupComboBox1->currentText(), QStringLiteral("CLIENTE COM ESTOQUE"));
        EXPECT_FALSE(w->GroupBox1->isVisible());
        // OK with the default first type, "CLIENTE COM ESTOQUE", and no notes.
        click(w, QStringLiteral("B_OK"));
    });
    EXPECT_TRUE(dlg.registrarOcorrencia(listaTrabalho(1002, 2)));
    EXPECT_EQ(historicos(), h + 1);
    // Expected "1002|7|t|t|A|2": the default first type is recorded as 7, with no order and a NULL
    // note (empty notes are not stored as ''), on schedule 2.
    EXPECT_EQ(linha(QStringLiteral("SELECT concat_ws('|', h.codigo_cliente, h.id_tipo_ocorrencia, h.sequencial_pedido IS NULL,"
                                   " h.observacao IS NULL, a.tipo_atendimento, a.id_agenda_callcenter)"
                                   " FROM velno_crm.historico_ocorrencia h JOIN velno_crm.atendimento_callcenter a"
                                   " USING (id_atendimento_callcenter) WHERE h.id_atendimento_callcenter = %1")
                        .arg(dlg.registro()->resultado().idAtendimentoCallcenter))
                  .toStdString(),
              "1002|7|t|t|A|2");
}

// The call window's "&Registrar Ocorrência": shown without waiting, over
// the call window; a second click keeps what was typed; OK records on the
// call's attendance and says so.
TEST_F(OcorrenciaDialog, DuringACallTheDialogIsShownWithoutWaiting)
{
    QWidget chamada;
    TF_TelemarketingFinalizar dlg;
    // Records each emission of ocorrenciaRegistrada, whose first argument is checked to be the
    // call's attendance id.
    QSignalSpy registrada(&dlg, &TF_TelemarketingFinalizar::ocorrenciaRegistrada);
    const int h = historicos(), a = atendimentos();
    // Attendance 1 already exists for customer 1004; the context ties the occurrence to it.
    const auto ctx = ContextoOcorrencia::daChamada(1004, 1, 1, 1, false);
    // Shows the dialog without a modal loop and returns at once, with the call window as parent.
    dlg.mostrarRegistro(ctx, &chamada);
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.isModal());
    EXPECT_EQ(dlg.parentWidget(), &chamada);
    // Type 7 asks for no return call, so OK writes only the history row.
    escolhe(&dlg, 7);
    dlg.Memo1->setPlainText(QStringLiteral("tem estoque até sexta"));
    // Asking again while it is open keeps the typed notes instead of starting over.
    dlg.mostrarRegistro(ctx, &chamada);
    EXPECT_EQ(dlg.Memo1->toPlainText(), QStringLiteral("tem estoque até sexta"));
    EXPECT_TRUE(dlg.windowFlags() & Qt::Dialog);
    // OK hides the dialog, sets finalizar and emits the signal once with attendance id 1.
    click(&dlg, QStringLiteral("B_OK"));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.finalizar);
    ASSERT_EQ(registrada.count(), 1);
    EXPECT_EQ(registrada.at(0).at(0).toDouble(), 1);
    EXPECT_EQ(historicos(), h + 1);
    // No new attendance: the history hangs on attendance 1, whose tipo_atendimento reads 'P'.
    EXPECT_EQ(atendimentos(), a);
    EXPECT_EQ(linha(QStringLiteral("SELECT concat_ws('|', tipo_atendimento, observacao) FROM velno_crm.atendimento_callcenter"
                                   " JOIN velno_crm.historico_ocorrencia USING (id_atendimento_callcenter)"
                                   " WHERE id_atendimento_callcenter = 1 AND id_tipo_ocorrencia = 7"
                                   " AND observacao LIKE 'tem estoque%'"))
                  .toStdString(),
              "P|tem estoque até sexta");
}

// The dialog as the agent sees it, written to $VELNO_SCREENSHOT_DIR (or a
// temporary folder): occurrence-dialog.png with a return call,
// occurrence-dialog-no-return.png without.
TEST_F(OcorrenciaDialog, Renders)
{
    // VELNO_SCREENSHOT_DIR when set, otherwise the fixture's temporary folder.
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SCREENSHOT_DIR") ? tmp.path()
                                                                             : qEnvironmentVariable("VELNO_SCREENSHOT_DIR");
    testsupport::ModalSeam seam;
    seam.expect<TF_TelemarketingFinalizar>(QStringLiteral("F_TelemarketingFinalizar"), [&](TF_TelemarketingFinalizar* w) {
        QApplication::setActiveWindow(w);
        escolhe(w, 4);
        click(w, QStringLiteral("rbAtiva"));
        w->Memo1->setPlainText(QStringLiteral("Comprador pediu retorno depois da reunião de compras."));
        // First contact and first phone, so the picture shows filled boxes.
        w->ComboBox1->setCurrentIndex(0);
        w->cxLookupComboBox1->setCurrentIndex(0);
        w->DBLookupComboBox1->setFocus(Qt::OtherFocusReason);
        // Lets pending layout and resize events run, so the grabbed image has the final height.
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        // The grabbed picture's height equals the dialog's fixed height with the schedule group.
        EXPECT_EQ(img.height(), TF_TelemarketingFinalizar::AlturaComAgendamento);
        EXPECT_TRUE(img.save(dir + QStringLiteral("/occurrence-dialog.png")));
        escolhe(w, 2); // no return call: the group goes, the window shrinks
        QApplication::processEvents();
        const QImage sem = w->grab().toImage();
        EXPECT_EQ(sem.height(), TF_TelemarketingFinalizar::AlturaSemAgendamento);
        EXPECT_TRUE(sem.save(dir + QStringLiteral("/occurrence-dialog-no-return.png")));
        click(w, QStringLiteral("B_Cancela"));
    });
    TF_TelemarketingFinalizar dlg;
    // The result is not checked; the lambda cancels after taking both pictures.
    dlg.registrarOcorrencia(listaTrabalho());
}

} // namespace
