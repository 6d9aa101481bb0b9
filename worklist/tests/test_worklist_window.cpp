/*
 * Drives the telemarketing work-list window against a fixed test database the way an agent would:
 * mouse clicks, key presses, accessibility actions and combo activations. It then compares what
 * the window shows with figures read straight from the list function. The fixture opens a fresh
 * window for each test and destroys it before the base teardown. count() queries the same function
 * for the week containing today, adding a WHERE fragment. Some tests insert schedules through
 * admin SQL before opening or before a reload. Filter changes wait on a debounce timer, so tests
 * flush every pending timer before reading the data set's filter.
 */
#include "worklist/DayPanel.h"
#include "worklist/TF_Telemarketing.h"
#include "worklist/WorkListActions.h"
#include "worklist/WorkListRules.h"

#include "db/ClientDataSet.h"
#include "framework/DebounceTimer.h"
#include "db/FilterFile.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "testsupport/TestProcess.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace worklist;

namespace {

// The work list on the fixed test data, as the default agent in company 1.
// Expected figures are read from the ERP's list function itself, so the
// test checks what the window makes of the rows, not the data set.
class WorkListWindow : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        // A skipped test or a failed base setup returns here, before any query is sent to a
        // connection that may not be usable.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Today comes from the server's clock, the same one the inserted schedules use through
        // velno.sysdate(), so expected dates and :hoje agree with the stored data.
        today = db::DataHoraServidor(conn()).date();
    }
    void TearDown() override
    {
        // The window goes first, so it is gone before the base fixture tears down. reset on an
        // empty pointer does nothing, so tests that never open a window pass through here too.
        w.reset();
        ModuleDatabaseTest::TearDown();
    }
    TF_Telemarketing& open()
    {
        w = std::make_unique<TF_Telemarketing>();
        w->show();
        return *w;
    }
    void reopen()
    {
        // Closing before destroying runs the window's close handling, which the filter-saving test
        // depends on to write the boxes before the new window reads them.
        w->close();
        w.reset();
        open();
    }
    // Rows of the list function matching `where`, for the current week.
    int count(const QString& where, int meus = 1)
    {
        db::Query q(conn(), QStringLiteral("SELECT count(*) FROM pkg_agenda_callcenter.ppl_clientes_telemarketing(:m, 'T', :d) P WHERE ")
                                + where);
        q.setParam(QStringLiteral("m"), meus);
        // :d is derived from today's weekday. For diaSemana(today) = 4, it is today minus 2 days,
        // one day after the first day panel's date (today minus 3).
        q.setParam(QStringLiteral("d"), today.addDays(2 - diaSemana(today)));
        // :hoje is bound only when the fragment names it, so fragments without it, such as the
        // search count, need no extra parameter.
        if (q.hasParam(QStringLiteral("hoje")))
            q.setParam(QStringLiteral("hoje"), today);
        q.open();
        return q.scalar().toInt();
    }
    // Counters are read back as numbers. Text that is not a number gives 0 through toInt.
    int label(QLabel* l) { return l->text().toInt(); }
    // What the planner shows: the seven day counts and today's counters.
    std::string planner(TF_Telemarketing& f)
    {
        // All eleven figures are joined into one string in a fixed order: seven day counts, a
        // separator, then the four today counters. One comparison then covers the whole planner.
        QStringList t;
        for (DayPanel* p : f.pnlDias)
            t << QString::number(p->count());
        t << QStringLiteral("| hoje");
        for (QLabel* l : {f.lblHojeAtrasados, f.lblHojeAgendados, f.lblHojeSemVendas, f.lblHojeFaltaAtender})
            t << l->text();
        return t.join(u' ').toStdString();
    }
    void pesquisarPor(TF_Telemarketing& f, int item)
    {
        f.cbPesquisarPor->setCurrentIndex(item);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices. It is
        // emitted by hand so the window's handler runs as it would for a selection.
        emit f.cbPesquisarPor->activated(item);
    }
    // Ticks or unticks a box as a screen reader does: the "Toggle" action
    // of its accessible interface.
    static void toggleAsScreenReader(QCheckBox* box)
    {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        // These are fatal assertions inside a helper, so a failure returns from the helper only
        // and the calling test goes on.
        ASSERT_TRUE(a && a->actionInterface()) << box->objectName().toStdString();
        ASSERT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }

    testsupport::ScopedConfigFolder tmp; // this test's filter file
    std::unique_ptr<TF_Telemarketing> w;
    QDate today;
};

TEST_F(WorkListWindow, OpensOnTodayWithItsRowsCountersAndPlanner)
{
    TF_Telemarketing& f = open();
    // Rows with no schedule, or a schedule on or before today: what the list holds right after
    // opening.
    const QString onToday = QStringLiteral("(P.data_agenda IS NULL OR CAST(P.data_agenda AS date) <= CAST(:hoje AS date))");
    // With zero rows, the equalities below would hold without proving anything.
    ASSERT_GT(count(onToday), 0) << "the fixed data must list customers today";
    EXPECT_EQ(f.CDS_Telemarketing()->recordCount(), count(onToday));
    // Each today counter is checked against its own condition on the same function output, so a
    // wrong condition in the window shows up as a mismatch on one label.
    EXPECT_EQ(label(f.lblHojeAtrasados),
              count(QStringLiteral("CAST(P.data_agenda AS date) < CAST(:hoje AS date) AND P.tipo NOT IN ('L','M','X','Z') AND P.meu_cliente = 1")));
    EXPECT_EQ(label(f.lblHojeFaltaAtender),
              count(QStringLiteral("CAST(P.data_agenda AS date) <= CAST(:hoje AS date) AND P.tipo IN ('A','B') AND P.meu_cliente = 1")));
    EXPECT_EQ(label(f.lblHojeAgendados),
              count(QStringLiteral("CAST(P.data_agenda AS date) = CAST(:hoje AS date) AND P.tipo NOT IN ('L','M','X','Z') AND P.meu_cliente = 1")));
    const int hoje = diaSemana(today);
    EXPECT_EQ(f.btnSemanaSelecionado, f.pnlDias[hoje - 1]);
    EXPECT_EQ(f.pnlDias[hoje - 1]->count(), label(f.lblHojeAgendados));
    for (int k = 0; k < 7; ++k) {
        // Days before today are disabled; today and later days are enabled. For diaSemana(today) =
        // 4, panels 0 to 2 are disabled and panels 3 to 6 are enabled, each dated today plus (k +
        // 1 - 4) days.
        EXPECT_EQ(f.pnlDias[k]->isEnabled(), k >= hoje - 1) << "day " << k + 1;
        EXPECT_EQ(f.pnlDias[k]->date(), today.addDays(k + 1 - hoje));
    }
    // The current week is the earliest one reachable, so the previous-week button starts disabled.
    EXPECT_FALSE(f.btnSemanaAnterior->isEnabled());
    // Without the windows the module installs (call window, occurrence
    // dialog), and the profile until it is built: disabled, saying so.
    for (QToolButton* b : {f.B_IniciarAtendimento, f.B_RegistrarOcorrencia, f.B_PerfilCliente}) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(b->toolTip().endsWith(QStringLiteral(" (disponível em breve)"))) << b->toolTip().toStdString();
    }
    EXPECT_TRUE(f.B_SolicitarCredito->isVisibleTo(&f)); // credit control on, the agent may request
    EXPECT_TRUE(f.B_SolicitarCredito->isEnabled());
    // Keys: Esc goes to the search text, Tab between it and the grid; Enter
    // with the action unavailable does nothing.
    QApplication::setActiveWindow(&f);
    f.gridClientes()->setFocus();
    QTest::keyClick(f.gridClientes(), Qt::Key_Escape);
    EXPECT_EQ(f.focusWidget(), f.edtPesquisa);
    QTest::keyClick(f.edtPesquisa, Qt::Key_Tab);
    EXPECT_EQ(f.focusWidget(), f.gridClientes());
    // No expectation follows. The test needs only the key press to return without anything else
    // taking over.
    QTest::keyClick(f.gridClientes(), Qt::Key_Return);
}

TEST_F(WorkListWindow, YesterdaysUnattendedScheduleFallsOnTodayAsOverdue)
{
    // One of the agent's customers with nothing planned or done gets a schedule for yesterday.
    db::Query q(conn(), QStringLiteral("SELECT min(P.codigo_cliente) FROM pkg_agenda_callcenter.ppl_clientes_telemarketing(1, 'T', "
                                       "CAST(NULL AS date)) P WHERE P.tipo = 'N' AND P.meu_cliente = 1"));
    q.open();
    const QString cliente = q.value(0, 0).toString();
    // An empty value means the fixed data has no such customer, and the test stops here.
    ASSERT_FALSE(cliente.isEmpty());
    TF_Telemarketing& f = open();
    // The counters are captured before the insert, so each should rise by exactly one after the
    // reload.
    const int atrasados = label(f.lblHojeAtrasados);
    const int falta = label(f.lblHojeFaltaAtender);
    // arg fills both %1 placeholders. The schedule is yesterday at 10:00, tied to the customer's
    // lowest representative code.
    tdb->adminExec(QStringLiteral("INSERT INTO velno_crm.agenda_callcenter (codigo_empresa, id_agente_vendas, codigo_cliente, data_agenda) "
                                  "SELECT 1, min(codigo_representante), %1, CAST(velno.sysdate() AS date) - 1 + time '10:00' "
                                  "FROM velno_fin.cliente_representante WHERE codigo_cliente = %1").arg(cliente));
    // Reloading the same window, rather than reopening it, keeps the before and after counters
    // from one instance.
    f.CarregaClientes();
    db::ClientDataSet& c = *f.CDS_Telemarketing();
    ASSERT_TRUE(c.locate(QStringLiteral("CODIGO_CLIENTE"), cliente.toInt())) << "not listed today";
    EXPECT_EQ(c.fieldByName(QStringLiteral("TIPO")).asString(), QStringLiteral("B"));
    // The schedule is dated yesterday, yet the row's filter date is today, so it falls on today's
    // list.
    EXPECT_EQ(c.fieldByName(QStringLiteral("DATA_AGENDA_FILTRO")).asDate(), today);
    EXPECT_EQ(c.fieldByName(QStringLiteral("LEGENDA")).asString(), QStringLiteral("AT"));
    EXPECT_EQ(label(f.lblHojeAtrasados), atrasados + 1);
    EXPECT_EQ(label(f.lblHojeFaltaAtender), falta + 1);
}

TEST_F(WorkListWindow, StatusBoxesKeepOneOfTheFirstThreeAndFilterAfterThePause)
{
    TF_Telemarketing& f = open();
    // Unticking Agendados and Atrasados leaves SemAgenda as the only one of the first three boxes
    // still ticked.
    QTest::mouseClick(f.ckbAgendados, Qt::LeftButton);
    QTest::mouseClick(f.ckbAtrasados, Qt::LeftButton);
    EXPECT_TRUE(f.ckbSemAgenda->isChecked());
    // Unticking the last of the three leaves it off and ticks Agendados instead, so one of the
    // three always stays on.
    QTest::mouseClick(f.ckbSemAgenda, Qt::LeftButton); // the last of the three
    EXPECT_FALSE(f.ckbSemAgenda->isChecked());
    EXPECT_TRUE(f.ckbAgendados->isChecked());
    // The filter is not applied on the click itself but after the debounce pause. flushAll runs
    // the pending timer at once.
    EXPECT_TRUE(f.tmrFiltro->isPending());
    fw::DebounceTimer::flushAll();
    EXPECT_EQ(f.CDS_Telemarketing()->filter(),
              filterText({true, false, false, true, true}, QString(), today));
    EXPECT_EQ(f.CDS_Telemarketing()->recordCount(),
              count(QStringLiteral("(P.data_agenda IS NULL OR CAST(P.data_agenda AS date) <= CAST(:hoje AS date)) "
                                   "AND P.tipo IN ('A','M','X','Z','L')")));
}

// A screen reader ticks the boxes through the accessibility bus: the list
// follows the boxes as after a click, and the at-least-one rule's own check
// stays silent.
TEST_F(WorkListWindow, BoxesToggledThroughTheAccessibilityBusRefilterTheList)
{
    TF_Telemarketing& f = open();
    // Only one toggle of Agendados is expected across all steps, the automatic re-check. A second
    // would mean the at-least-one rule fired again.
    QSignalSpy agendados(f.ckbAgendados, &QCheckBox::toggled);
    struct Passo {
        QCheckBox* box;
        StatusBoxes depois;
    } passos[] = {
        {f.ckbVendas, {true, true, true, false, true}},
        {f.ckbAgendados, {false, true, true, false, true}},
        {f.ckbAtrasados, {false, false, true, false, true}},
        {f.ckbSemAgenda, {true, false, false, false, true}}, // the last of the three: "Agendados" comes back
        {f.ckbVendas, {true, false, false, true, true}},
    };
    // Each step arms the debounce timer, flushes it, and checks the filter text for the box states
    // listed with it.
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.box->objectName().toStdString());
        toggleAsScreenReader(p.box);
        EXPECT_TRUE(f.tmrFiltro->isPending());
        fw::DebounceTimer::flushAll();
        EXPECT_EQ(f.CDS_Telemarketing()->filter(), filterText(p.depois, QString(), today));
    }
    EXPECT_EQ(agendados.count(), 1) << "the automatic check of \"Agendados\" ran its change handling";
    EXPECT_EQ(f.CDS_Telemarketing()->recordCount(),
              count(QStringLiteral("(P.data_agenda IS NULL OR CAST(P.data_agenda AS date) <= CAST(:hoje AS date)) "
                                   "AND P.tipo IN ('A','M','X','Z','L')")));

    // "Todos" ticked by the reader: "Meus Clientes" goes off and the whole
    // company's list is loaded.
    toggleAsScreenReader(f.ckbTodos);
    EXPECT_FALSE(f.ckbMeusClientes->isChecked());
    EXPECT_EQ(f.CDS_Telemarketing()->recordCount(),
              count(QStringLiteral("(P.data_agenda IS NULL OR CAST(P.data_agenda AS date) <= CAST(:hoje AS date)) "
                                   "AND P.tipo IN ('A','M','X','Z','L')"),
                    0));
}

TEST_F(WorkListWindow, FilterBoxesAreSavedOnCloseAndRestoredAndNoneCheckedShowsNothing)
{
    TF_Telemarketing& f = open();
    // Unticking Vendas and reopening shows that the box state survives a close and a new window.
    QTest::mouseClick(f.ckbVendas, Qt::LeftButton);
    reopen();
    EXPECT_FALSE(w->ckbVendas->isChecked());
    // Only the clicked box changes; SemVendas keeps its ticked state across the reopen.
    EXPECT_TRUE(w->ckbSemVendas->isChecked());
    w->close();

    // The filter file is written by hand at the default path inside this test's config folder,
    // with all five status boxes set to False.
    QFile file(db::FilterFile::defaultPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray text = "<TF_Telemarketing>\r\n<componentes>\r\n";
    for (const char* n : {"ckbAgendados", "ckbAtrasados", "ckbSemAgenda", "ckbVendas", "ckbSemVendas"})
        text += QByteArray("componente valor=\"False\">") + n + "</componente>\r\n";
    text += "</componentes>\r\n</TF_Telemarketing>\r\n";
    file.write(text);
    file.close();
    // The window was already closed above. It is reset rather than passed through reopen(), which
    // would close it again and could save the boxes over the hand-written file.
    w.reset();
    open();
    EXPECT_FALSE(w->ckbAgendados->isChecked());
    // With no status box ticked, the list is empty, not unfiltered.
    EXPECT_EQ(w->CDS_Telemarketing()->recordCount(), 0);
}

TEST_F(WorkListWindow, SearchCoversEveryDayAndClearingReturnsToTheDay)
{
    TF_Telemarketing& f = open();
    const int hojeRows = f.CDS_Telemarketing()->recordCount();
    // Choosing a search item swaps the planner for the search panel.
    f.cbPesquisarPor->setCurrentIndex(2); // "Nome Fantasia"
    emit f.cbPesquisarPor->activated(2);
    EXPECT_TRUE(f.pnlPesquisa->isVisibleTo(&f));
    EXPECT_FALSE(f.pnlPlanner->isVisibleTo(&f));
    // Each key press refilters. The count after "an" is checked against a case-insensitive
    // substring on the whole list, with no date condition, so the search covers every day.
    QTest::keyClicks(f.edtPesquisa, QStringLiteral("a"));
    QTest::keyClicks(f.edtPesquisa, QStringLiteral("n"));
    EXPECT_EQ(f.CDS_Telemarketing()->recordCount(), count(QStringLiteral("P.nome_fantasia ILIKE '%an%'")));
    f.edtPesquisa->selectAll();
    // Clearing the text returns the list to the day's rows counted on opening.
    QTest::keyClick(f.edtPesquisa, Qt::Key_Backspace);
    EXPECT_EQ(f.CDS_Telemarketing()->recordCount(), hojeRows);
    // Hostile text is only text.
    QTest::keyClicks(f.edtPesquisa, QStringLiteral("x' OR '1'='1"));
    // Zero rows show that the quotes stay inside the search value instead of changing the filter.
    EXPECT_EQ(f.CDS_Telemarketing()->recordCount(), 0);
}

// The planner counts the whole list whatever the search hides: a search
// that hides every row, then each way back to the planner, a reload of
// "Todos", or another search field (a cleared box is a cleared search).
TEST_F(WorkListWindow, PlannerCountsTheWholeListWhateverTheSearchHides)
{
    TF_Telemarketing& f = open();
    const int hojeRows = f.CDS_Telemarketing()->recordCount();
    // The agent's planner is captured, then the company-wide one, then the agent's again, which
    // must match the first capture.
    const std::string meus = planner(f);
    QTest::mouseClick(f.ckbTodos, Qt::LeftButton);
    const std::string todos = planner(f);
    QTest::mouseClick(f.ckbMeusClientes, Qt::LeftButton);
    ASSERT_EQ(planner(f), meus);
    // All zeros would make every planner comparison below pass without proving anything.
    ASSERT_NE(meus, "0 0 0 0 0 0 0 | hoje 0 0 0 0") << "the fixed data must give the planner figures";
    ASSERT_NE(meus, todos);

    enum class Volta { Data, BotaoVoltar, Todos, OutroCampo };
    struct Caso {
        const char* nome;
        int item;         // the search field
        const char* texto; // matches no row
        Volta volta;
    } casos[] = {
        {"Data chosen again", 2, "zzzz", Volta::Data},
        {"back button", 0, "999999", Volta::BotaoVoltar},
        {"Todos reloads", 2, "zzzz", Volta::Todos},
        {"another search field", 2, "zzzz", Volta::OutroCampo},
    };
    // Each case types text that matches no row, then goes back to the planner by a different
    // route. Afterwards the planner, the rows and the selected day must be the agent's day view
    // again.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pesquisarPor(f, c.item);
        QTest::keyClicks(f.edtPesquisa, QLatin1String(c.texto));
        ASSERT_EQ(f.CDS_Telemarketing()->recordCount(), 0);
        switch (c.volta) {
        case Volta::Data:
            pesquisarPor(f, 6);
            break;
        case Volta::BotaoVoltar:
            QTest::mouseClick(f.btnVoltar, Qt::LeftButton);
            break;
        case Volta::Todos:
            QTest::mouseClick(f.ckbTodos, Qt::LeftButton);
            EXPECT_EQ(planner(f), todos);
            EXPECT_EQ(f.CDS_Telemarketing()->recordCount(), 0) << "the search in the box still holds";
            EXPECT_EQ(f.edtPesquisa->text(), QLatin1String(c.texto));
            QTest::mouseClick(f.ckbMeusClientes, Qt::LeftButton);
            pesquisarPor(f, 6);
            break;
        case Volta::OutroCampo:
            // Switching to another search field empties the box, and the list goes back to the
            // day's rows.
            pesquisarPor(f, 5); // "Cidade"
            EXPECT_TRUE(f.edtPesquisa->text().isEmpty());
            EXPECT_EQ(f.CDS_Telemarketing()->recordCount(), hojeRows) << "the cleared box still filters";
            pesquisarPor(f, 6);
            break;
        }
        EXPECT_EQ(planner(f), meus);
        EXPECT_EQ(f.CDS_Telemarketing()->recordCount(), hojeRows);
        EXPECT_EQ(f.btnSemanaSelecionado, f.pnlDias[diaSemana(today) - 1]);
    }
}

// Another week selects no day, so each of its days can be chosen, the one of
// today's weekday too, and shows its schedules.
TEST_F(WorkListWindow, AnotherWeekSelectsNoDayAndEachOfItsDaysShowsItsRows)
{
    // One of the agent's customers with nothing planned gets a schedule a week from today.
    db::Query q(conn(), QStringLiteral("SELECT min(P.codigo_cliente) FROM pkg_agenda_callcenter.ppl_clientes_telemarketing(1, 'T', "
                                       "CAST(NULL AS date)) P WHERE P.tipo = 'N' AND P.meu_cliente = 1"));
    q.open();
    const QString cliente = q.value(0, 0).toString();
    ASSERT_FALSE(cliente.isEmpty());
    // The schedule is set a week from today at 10:00, before the window opens, so the first load
    // already contains it.
    tdb->adminExec(QStringLiteral("INSERT INTO velno_crm.agenda_callcenter (codigo_empresa, id_agente_vendas, codigo_cliente, data_agenda) "
                                  "SELECT 1, min(codigo_representante), %1, CAST(velno.sysdate() AS date) + 7 + time '10:00' "
                                  "FROM velno_fin.cliente_representante WHERE codigo_cliente = %1").arg(cliente));
    TF_Telemarketing& f = open();
    // The zero-based panel index of today's weekday, which in the next week is dated today plus 7.
    const int hoje = diaSemana(today) - 1;
    QTest::mouseClick(f.btnProximaSemana, Qt::LeftButton);
    ASSERT_EQ(f.pnlDias[hoje]->date(), today.addDays(7));
    EXPECT_EQ(f.btnSemanaSelecionado, nullptr);
    for (DayPanel* p : f.pnlDias)
        EXPECT_FALSE(p->isSelected()) << p->objectName().toStdString();
    // In another week no day is selected, so no rows show, but the day panels still count their
    // schedules.
    EXPECT_EQ(f.CDS_Telemarketing()->recordCount(), 0);
    EXPECT_GE(f.pnlDias[hoje]->count(), 1);

    db::ClientDataSet& c = *f.CDS_Telemarketing();
    // Clicking a day selects its panel, and every listed row's filter date must be that panel's
    // date.
    auto mostra = [&](int k) {
        SCOPED_TRACE(k);
        QTest::mouseClick(f.pnlDias[k], Qt::LeftButton);
        EXPECT_EQ(f.btnSemanaSelecionado, f.pnlDias[k]);
        EXPECT_TRUE(f.pnlDias[k]->isSelected());
        const int fData = c.fieldIndex(QStringLiteral("DATA_AGENDA_FILTRO"));
        for (int r = 0; r < c.recordCount(); ++r)
            EXPECT_EQ(c.value(r, fData).toDate(), f.pnlDias[k]->date());
    };
    mostra(hoje);
    EXPECT_TRUE(c.locate(QStringLiteral("CODIGO_CLIENTE"), cliente.toInt())) << "the schedule's day shows it";
    // Uses panel 6 unless that is today's weekday, in which case panel 5, so the day chosen always
    // differs.
    mostra(hoje == 6 ? 5 : 6); // another day of that week
    mostra(hoje);
    EXPECT_TRUE(c.locate(QStringLiteral("CODIGO_CLIENTE"), cliente.toInt()));
    // A status box keeps the chosen day.
    QTest::mouseClick(f.ckbVendas, Qt::LeftButton);
    fw::DebounceTimer::flushAll();
    // Vendas is the only box changed, and the filter keeps the chosen day's date, today plus 7.
    EXPECT_EQ(c.filter(), filterText({true, true, true, false, true}, QString(), today.addDays(7)));
}

// The week ahead as an agent sees it (no day chosen, each day's count),
// written to $VELNO_SCREENSHOT_DIR (or a temporary folder) for a look.
TEST_F(WorkListWindow, WeekAheadRenders)
{
    TF_Telemarketing& f = open();
    QTest::mouseClick(f.btnProximaSemana, Qt::LeftButton);
    // The environment variable wins when it is set; otherwise the image goes to the fixture's
    // temporary folder.
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SCREENSHOT_DIR") ? tmp.path() : qEnvironmentVariable("VELNO_SCREENSHOT_DIR");
    // The window leaves its maximized or other state so the resize to 1366 by 768 takes effect, as
    // the width check confirms.
    f.setWindowState(Qt::WindowNoState); // the offscreen screen is small: the size of a workstation's
    f.resize(1366, 768);
    // Pending layout and paint events run before the grab, so the image shows the resized window.
    QApplication::processEvents();
    const QImage img = f.grab().toImage();
    EXPECT_EQ(img.width(), 1366);
    EXPECT_TRUE(img.save(dir + QStringLiteral("/worklist_semana_seguinte.png")));
}

TEST_F(WorkListWindow, TwoNextWeekClicksWithinThePauseMoveOneWeek)
{
    TF_Telemarketing& f = open();
    const QDate sunday = f.pnlDias[0]->date();
    // The second click falls within the pause, so the panels move one week, not two.
    QTest::mouseClick(f.btnProximaSemana, Qt::LeftButton);
    QTest::mouseClick(f.btnProximaSemana, Qt::LeftButton);
    EXPECT_EQ(f.pnlDias[0]->date(), sunday.addDays(7));
    EXPECT_EQ(f.CDS_Telemarketing()->recordCount(), 0) << "another week shows nothing until a day is chosen";
    // Once the week has moved, the way back is open.
    EXPECT_TRUE(f.btnSemanaAnterior->isEnabled());
    fw::DebounceTimer::flushAll(); // the 800 ms re-arm
    QTest::mouseClick(f.btnSemanaAnterior, Qt::LeftButton);
    EXPECT_EQ(f.pnlDias[0]->date(), sunday);
    // Back on the current week, the previous-week button is disabled again.
    EXPECT_FALSE(f.btnSemanaAnterior->isEnabled());
}

// The legend has one source. The statement's LEGENDA follows the legend
// rules for every TIPO and STATUS; on screen each row's text colour and
// picture are those of its LEGENDA, and the panel explains them.
TEST_F(WorkListWindow, LegendCodesColoursAndCaptionsComeFromTheLegendTable)
{
    // The SQL legend expression runs on a one-row derived table built from the parameters. Every
    // TIPO is checked against the C++ legenda() with five STATUS spellings, including a trailing
    // space, lowercase and empty.
    db::Query q(conn(), QStringLiteral("SELECT %1 FROM (SELECT CAST(:TIPO AS char(1)) AS TIPO, "
                                       "CAST(:STATUS AS varchar(20)) AS STATUS) P").arg(legendaSql()));
    for (const char* tipo : {"A", "B", "C", "N", "L", "M", "X", "Z"}) {
        for (const char* status : {"Ativo", "Bloqueado", "Bloqueado ", "bloqueado", ""}) {
            q.setParam(QStringLiteral("TIPO"), QLatin1String(tipo));
            q.setParam(QStringLiteral("STATUS"), QLatin1String(status));
            q.open();
            EXPECT_EQ(q.scalar().toString(), legenda(QLatin1String(tipo), QLatin1String(status))) << tipo << "/" << status;
        }
    }

    // The text colour of each legend.
    const QHash<QString, QString> cor{{QStringLiteral("AG"), QStringLiteral("#006200")}, {QStringLiteral("AT"), QStringLiteral("#8000ff")},
                                      {QStringLiteral("SV"), QStringLiteral("#c09601")}, {QStringLiteral("VR"), QStringLiteral("#0000ff")},
                                      {QStringLiteral("BL"), QStringLiteral("#ff0000")}, {QStringLiteral("NH"), QStringLiteral("#000000")}};
    TF_Telemarketing& f = open();
    // The whole company is loaded so that every legend code appears in the rows.
    QTest::mouseClick(f.ckbTodos, Qt::LeftButton); // every customer of the company
    db::ClientDataSet& c = *f.CDS_Telemarketing();
    QAbstractItemModel* m = f.gridClientes()->model();
    const int colLegenda = f.gridClientes()->columnOfField(QStringLiteral("LEGENDA"));
    const int colCliente = f.gridClientes()->columnOfField(QStringLiteral("CODIGO_CLIENTE"));
    QSet<QString> vistos;
    for (int r = 0; r < c.recordCount(); ++r) {
        const QString codigo = c.text(r, c.fieldIndex(QStringLiteral("LEGENDA")));
        SCOPED_TRACE(codigo.toStdString());
        vistos.insert(codigo);
        EXPECT_EQ(codigo, legenda(c.text(r, c.fieldIndex(QStringLiteral("TIPO"))), c.text(r, c.fieldIndex(QStringLiteral("STATUS")))));
        // The text colour of the code column must be the colour listed above for the row's legend
        // code.
        EXPECT_EQ(m->data(m->index(r, colCliente), Qt::ForegroundRole).value<QBrush>().color().name(), cor.value(codigo));
        // The icon is drawn at 16 by 16, and the pixel at (8, 4) must match the legend entry's
        // figure colour.
        const QImage figura = m->data(m->index(r, colLegenda), Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
        EXPECT_EQ(figura.pixelColor(8, 4), QColor::fromRgb(entradaLegenda(codigo).figura));
    }
    // The number of distinct codes seen must equal the legend table's size, or some colours and
    // pictures went unchecked.
    EXPECT_EQ(vistos.size(), tabelaLegenda().size()) << "the fixed data must show every legend";

    const std::pair<const char*, const char*> painel[] = {
        {"Legenda:", nullptr},         {"Agendamento Atrasado", "#8000ff"}, {"Agendados", "#006200"},
        {"Venda Realizada", "#0000ff"}, {"Atendimento", "#c09601"},          {"SEM VENDA", "#c09601"},
        {"Clientes Bloqueados", "#ff0000"}};
    // Only direct children count, in order. Each caption must match, and each with a colour must
    // carry it in its style sheet; the heading has none.
    const QList<QLabel*> labels = f.pnlLegenda->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), int(std::size(painel)));
    for (int i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i]->text(), QString::fromUtf8(painel[i].first));
        if (painel[i].second)
            EXPECT_TRUE(labels[i]->styleSheet().contains(QLatin1String(painel[i].second))) << painel[i].first;
    }
}

// One rule picks the name column: "Nome Fantasia" and "Razão Social" pick
// their own, any other search item follows the company (1 names customers by
// trade name, 2 by company name).
TEST_F(WorkListWindow, NameColumnFollowsTheSearchItemThenTheCompany)
{
    TF_Telemarketing& f = open();
    // Exactly one of the two name columns is visible. The lambda reports whether that one is the
    // trade-name column.
    auto fantasiaVisivel = [&] {
        const auto& cols = f.gridClientes()->gridColumns();
        const auto fantasia = std::find_if(cols.begin(), cols.end(), [](const auto& c) { return c.fieldName == u"NOME_FANTASIA"; });
        const auto razao = std::find_if(cols.begin(), cols.end(), [](const auto& c) { return c.fieldName == u"RAZAO_SOCIAL"; });
        EXPECT_NE(fantasia->visible, razao->visible);
        return fantasia->visible;
    };
    struct Caso {
        int empresa;
        PesquisarPor item;
        bool fantasia;
    } casos[] = {
        {1, PesquisarPor::Data, true},          {2, PesquisarPor::Data, false},
        {2, PesquisarPor::Codigo, false},       {2, PesquisarPor::NomeFantasia, true},
        {1, PesquisarPor::RazaoSocial, false},  {1, PesquisarPor::Cidade, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(textoPesquisa(c.item).toStdString() + " / company " + std::to_string(c.empresa));
        // The company is looked up by its data value, not its position, then activated as a user
        // choice would be.
        const int i = f.cbEmpresa->findData(c.empresa);
        ASSERT_GE(i, 0);
        f.cbEmpresa->setCurrentIndex(i);
        emit f.cbEmpresa->activated(i);
        // The enum value is used as the combo index, so each PesquisarPor value must match its
        // position in the list.
        pesquisarPor(f, int(c.item));
        EXPECT_EQ(f.cbPesquisarPor->currentText(), textoPesquisa(c.item));
        EXPECT_EQ(fantasiaVisivel(), c.fantasia);
        // The window's own answer must agree with the grid's visible column.
        EXPECT_EQ(f.colunaNomeFantasiaEscolhida(), c.fantasia);
    }
}

TEST_F(WorkListWindow, CompanyThatMayNotSeeAllCustomersHidesTodos)
{
    TF_Telemarketing& f = open();
    EXPECT_TRUE(f.ckbTodos->isVisibleTo(&f));
    const int i = f.cbEmpresa->findData(2);
    ASSERT_GE(i, 0) << "the default agent may work for company 2";
    f.cbEmpresa->setCurrentIndex(i);
    emit f.cbEmpresa->activated(i);
    EXPECT_FALSE(f.ckbTodos->isVisibleTo(&f));
    EXPECT_FALSE(f.ckbMeusClientes->isEnabled());
    EXPECT_TRUE(f.ckbMeusClientes->isChecked());
}

} // namespace
