// The work list's "&Iniciar Atendimento" and "&Registar Ocorrência" with the
// windows they open replaced by recorders: the checks, what is written
// before the call window and what the windows are handed.
#include "worklist/AcoesCliente.h"
#include "worklist/TF_Telemarketing.h"

#include "db/ClientDataSet.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "framework/BandedGrid.h"
#include "sales/TDMTelemarketing.h"
#include "testsupport/TestProcess.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractItemModel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace worklist;

namespace {

// The caption shared by every message box these tests expect.
const QString kAtencao = QStringLiteral("Atenção");

// Drives the real work-list window while its call window and occurrence dialog are replaced by
// recorders. The fields below steer what those recorders do.
class CustomerActions : public testsupport::ModuleDatabaseTest {
protected:
    void TearDown() override
    {
        // Destroys the window first, so nothing it owns outlives the base fixture's tear-down.
        w.reset();
        ModuleDatabaseTest::TearDown();
    }
    // The work list with recorders in place of the call window and the
    // occurrence dialog.
    TF_Telemarketing& open()
    {
        w = std::make_unique<TF_Telemarketing>();
        // JanelasCliente carries the two functions the window calls instead of opening the real
        // windows. Each recorder below stores what it was handed.
        JanelasCliente j;
        j.atender = [this](TF_Telemarketing& f, const InicioChamada& i) {
            chamadas.push_back(i);
            // What the call window finds when it opens.
            contextoNaAbertura = {f.id_atendimento_callcenter, f.codigoRepresentante};
            // Counts the customer's attendances at opening time. The first test expects the new
            // attendance to be included already.
            atendimentosNaAbertura = count(QStringLiteral("velno_crm.atendimento_callcenter WHERE codigo_cliente = %1").arg(i.codigoCliente));
            // When semFim is set, UPDATE is revoked from the application's role before the failure
            // below is thrown, so the window cannot stamp the end.
            if (semFim)
                tdb->adminExec(QStringLiteral("REVOKE UPDATE ON velno_crm.atendimento_callcenter FROM velno_user"));
            // Simulates a call window that fails to open, to check how the window ends the
            // attendance and reports the error.
            if (falhaAbertura)
                throw db::DbError(QStringLiteral("falha simulada ao abrir a chamada"));
        };
        j.registrarOcorrencia = [this](TF_Telemarketing&, const sales::ContextoOcorrencia& c) {
            ocorrencias.push_back(c);
            // Tells the window whether the dialog recorded an occurrence, which decides whether
            // the window reloads.
            return ocorrenciaGravada;
        };
        w->setJanelasCliente(j);
        w->show();
        return *w;
    }
    void seleciona(double cliente)
    {
        // Moves the dataset cursor to the customer, and aborts the test with the code when the
        // list does not show that customer.
        ASSERT_TRUE(w->CDS_Telemarketing()->locate(QStringLiteral("CODIGO_CLIENTE"), cliente)) << cliente << " not listed";
    }
    QVariant valor(const char* campo) { return w->CDS_Telemarketing()->fieldByName(QString::fromLatin1(campo)).value(); }
    // fromWhere is the rest of the statement after FROM, so a WHERE clause can be appended to it.
    int count(const QString& fromWhere) { return scalar(QStringLiteral("SELECT count(*) FROM ") + fromWhere).toInt(); }
    // A schedule of the customer `dias` days from now (agent 1), its id.
    QString agenda(int cliente, int dias)
    {
        // Inserts a schedule for company 1 and agent 1 at the server date, truncated to seconds,
        // plus dias days. A negative count gives a past schedule. The new id is returned as text
        // so it can be spliced into later SQL.
        return scalar(QStringLiteral("INSERT INTO velno_crm.agenda_callcenter (codigo_empresa, id_agente_vendas, codigo_cliente, data_agenda)"
                                     " VALUES (1, 1, %1, CAST(velno.sysdate() AS timestamp(0)) + interval '%2 days')"
                                     " RETURNING id_agenda_callcenter")
                          .arg(cliente)
                          .arg(dias));
    }
    // Resets of the customer list's model from now on; recarga() is what
    // one reload makes.
    std::unique_ptr<QSignalSpy> recargas()
    {
        // Calibrates once by spying on a real CarregaClientes, because one reload may reset the
        // model more than once. Later checks compare spy counts with multiples of that number.
        if (porRecarga < 0) {
            QSignalSpy uma(w->gridClientes()->model(), &QAbstractItemModel::modelReset);
            w->CarregaClientes();
            porRecarga = int(uma.count());
        }
        // The returned spy counts only resets made after this point, so the calibration reload is
        // excluded.
        return std::make_unique<QSignalSpy>(w->gridClientes()->model(), &QAbstractItemModel::modelReset);
    }
    // The expected resets for n reloads: 0 reloads give 0, and 1 reload gives porRecarga.
    int recarga(int n) const { return n * porRecarga; }

    testsupport::ScopedConfigFolder tmp; // this test's filter file
    std::unique_ptr<TF_Telemarketing> w;
    std::vector<InicioChamada> chamadas;
    std::vector<sales::ContextoOcorrencia> ocorrencias;
    std::pair<double, double> contextoNaAbertura{};
    int atendimentosNaAbertura = -1;
    bool falhaAbertura = false;
    bool semFim = false; // the end of the call cannot be stamped
    bool ocorrenciaGravada = false;
    // Stays -1 until recargas() has calibrated.
    int porRecarga = -1;
};

// Starting the call must delete the past unattended schedule that is not on the row. The answered
// schedule, the future one and the row's own schedule must remain.
TEST_F(CustomerActions, StartingRecordsTheAttendanceRemovesPastUnattendedSchedulesThenOpensTheCallAndReloadsOnce)
{
    // Customer 1001 (one agent: no choice window): two past schedules nobody
    // answered (the row answers one of them), a past one that was answered,
    // and a future one.
    const QString passada1 = agenda(1001, -5);
    const QString passada2 = agenda(1001, -2);
    const QString atendida = agenda(1001, -5);
    tdb->adminExec(QStringLiteral("INSERT INTO velno_crm.atendimento_callcenter (codigo_empresa, id_agenda_callcenter, codigo_cliente,"
                                  " id_agente_vendas, inicio_atendimento) VALUES (1, %1, 1001, 1, velno.sysdate() - interval '5 days')")
                       .arg(atendida));
    const QString futura = agenda(1001, 3);
    TF_Telemarketing& f = open();
    seleciona(1001);
    const QString daLinha = valor("ID_AGENDA_CALLCENTER").toString();
    ASSERT_FALSE(daLinha.isEmpty());
    // Both past schedules are unattended, so the row may carry either. The other one is the
    // schedule expected to be deleted.
    ASSERT_TRUE(daLinha == passada1 || daLinha == passada2) << daLinha.toStdString();
    const QString passada = daLinha == passada1 ? passada2 : passada1;
    const QString contato = valor("NOME_CONTATO").toString();
    const QString telefone = valor("TELEFONE").toString();
    const int antes = count(QStringLiteral("velno_crm.atendimento_callcenter"));
    auto spy = recargas();
    {
        testsupport::ScriptedDialogs boxes; // none expected
        QTest::mouseClick(f.B_IniciarAtendimento, Qt::LeftButton);
    }
    ASSERT_EQ(chamadas.size(), 1u);
    const InicioChamada& c = chamadas.front();
    EXPECT_EQ(c.codigoCliente, 1001);
    EXPECT_EQ(c.codigoEmpresa, 1);
    EXPECT_EQ(c.codigoRepresentante, 1);
    EXPECT_GT(c.idAtendimentoCallcenter, 0);
    EXPECT_EQ(contextoNaAbertura.first, c.idAtendimentoCallcenter) << "the work list's context names the new attendance";
    // Two is the attendance inserted for atendida plus the new one, which must already be visible
    // when the call window opens.
    EXPECT_EQ(atendimentosNaAbertura, 2) << "the attendance is committed before the window opens";
    EXPECT_EQ(count(QStringLiteral("velno_crm.atendimento_callcenter")), antes + 1);
    const QString id = QString::number(c.idAtendimentoCallcenter, 'f', 0);
    // concat_ws joins the stored fields, and PostgreSQL prints booleans as t. The trailing t|t
    // therefore means the attendance is still open and started at the instant handed to the call
    // window.
    EXPECT_EQ(scalar(QStringLiteral("SELECT concat_ws('|', codigo_empresa, id_agenda_callcenter, codigo_cliente, id_agente_vendas,"
                                    " nome_contato, telefone, final_atendimento IS NULL, inicio_atendimento = TIMESTAMP '%2')"
                                    " FROM velno_crm.atendimento_callcenter WHERE id_atendimento_callcenter = %1")
                         .arg(id, c.inicioAtendimento.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))))
                  .toStdString(),
              QStringLiteral("1|%1|1001|1|%2|%3|t|t").arg(daLinha, contato, telefone).toStdString());
    auto existe = [&](const QString& agendaId) {
        return count(QStringLiteral("velno_crm.agenda_callcenter WHERE id_agenda_callcenter = %1").arg(agendaId)) == 1;
    };
    EXPECT_FALSE(existe(passada)) << "past schedule without attendance";
    EXPECT_TRUE(existe(atendida));
    EXPECT_TRUE(existe(futura));
    EXPECT_TRUE(existe(daLinha));
    EXPECT_EQ(spy->count(), recarga(1)) << "one reload after the call window closed";
}

// All three entry points must reach the same recorder. Every call after the first warns that agent
// 1 already attended the row's schedule, which is why two warnings are scripted.
TEST_F(CustomerActions, EnterDoubleClickAndThePopUpStartTheSameCall)
{
    TF_Telemarketing& f = open();
    for (QToolButton* b : {f.B_IniciarAtendimento, f.B_RegistrarOcorrencia}) {
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(b->toolTip().contains(QStringLiteral("em breve"))) << b->toolTip().toStdString();
    }
    seleciona(1001);
    // From the second call on, the row's schedule has an attendance (agent 1's).
    const QString jaAtendido = mensagemJaAtendido(
        scalar(QStringLiteral("SELECT nome_fantasia FROM velno_fin.representante WHERE codigo_representante = 1")));
    testsupport::ScriptedDialogs boxes;
    boxes.expect(fw::DialogKind::Warning, kAtencao, jaAtendido).expect(fw::DialogKind::Warning, kAtencao, jaAtendido);
    // The key click reaches the grid only when the window is active and the grid has focus.
    QApplication::setActiveWindow(&f);
    f.gridClientes()->setFocus();
    QTest::keyClick(f.gridClientes(), Qt::Key_Return);
    ASSERT_EQ(chamadas.size(), 1u);
    // The customer is reselected before each path so every call starts from that customer's row.
    seleciona(1001);
    const QModelIndex ix = f.gridClientes()->currentIndex();
    ASSERT_TRUE(ix.isValid());
    emit f.gridClientes()->doubleClicked(ix);
    ASSERT_EQ(chamadas.size(), 2u);
    QMenu* menu = f.popupClientes();
    ASSERT_TRUE(menu);
    // The pop-up menu is expected to hold only the start action.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("&Iniciar Atendimento"));
    seleciona(1001);
    menu->actions().front()->trigger();
    ASSERT_EQ(chamadas.size(), 3u);
    for (const InicioChamada& c : chamadas)
        EXPECT_EQ(c.codigoCliente, 1001);
}

TEST_F(CustomerActions, ABlockedCustomerIsAttendedOnlyWithAChargeTypeCT)
{
    // Customer 1001 has a 'CT' charge type, 1004 none; both blocked.
    tdb->adminExec(QStringLiteral("UPDATE velno_fin.cliente SET sequencial_situacao_cliente = 2 WHERE codigo_cliente IN (1001, 1004)"));
    // Both customers are blocked. Only the one with charge type CT passes; no attendance is
    // written for the other.
    struct Caso {
        double cliente;
        bool atende;
    };
    const Caso casos[] = {{1004, false}, {1001, true}};
    TF_Telemarketing& f = open();
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.cliente);
        chamadas.clear();
        seleciona(k.cliente);
        ASSERT_EQ(valor("STATUS").toString(), QStringLiteral("Bloqueado"));
        const int antes = count(QStringLiteral("velno_crm.atendimento_callcenter"));
        testsupport::ScriptedDialogs boxes;
        if (!k.atende)
            boxes.expect(fw::DialogKind::Error, kAtencao, mensagemClienteBloqueadoLista());
        f.iniciarAtendimento();
        EXPECT_EQ(chamadas.size(), k.atende ? 1u : 0u);
        EXPECT_EQ(count(QStringLiteral("velno_crm.atendimento_callcenter")), antes + (k.atende ? 1 : 0));
    }
}

TEST_F(CustomerActions, InactiveCustomerOrAgentStopsBeforeAnythingIsWritten)
{
    struct Caso {
        const char* quem;
        QString sql;
        QString mensagem;
    };
    const Caso casos[] = {
        {"customer", QStringLiteral("UPDATE velno_ven.entidade SET ativa = 0 WHERE id_entidade = (SELECT id_entidade FROM velno_fin.cliente WHERE codigo_cliente = 1001)"),
         mensagemClienteInativo()},
        {"agent", QStringLiteral("UPDATE velno_ven.entidade SET ativa = 0 WHERE id_entidade = (SELECT id_entidade FROM velno_fin.representante WHERE codigo_representante = 1)"),
         mensagemAgenteInativo()},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.quem);
        // Reactivates every entity first so the previous case's change does not leak. A fresh
        // window is then opened so the list reflects the update.
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.entidade SET ativa = 1"));
        tdb->adminExec(k.sql);
        TF_Telemarketing& f = open();
        seleciona(1001);
        const int antes = count(QStringLiteral("velno_crm.atendimento_callcenter"));
        // Both buttons must stop with the same error before any recorder runs or any attendance is
        // written.
        for (QToolButton* b : {f.B_IniciarAtendimento, f.B_RegistrarOcorrencia}) {
            testsupport::ScriptedDialogs boxes;
            boxes.expect(fw::DialogKind::Error, kAtencao, k.mensagem);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        EXPECT_TRUE(chamadas.empty());
        EXPECT_TRUE(ocorrencias.empty());
        EXPECT_EQ(count(QStringLiteral("velno_crm.atendimento_callcenter")), antes);
    }
}

TEST_F(CustomerActions, AScheduleAttendedByAnotherAgentWarnsWithItsNameAndTheCallStillStarts)
{
    TF_Telemarketing& f = open();
    seleciona(1001);
    const QString daLinha = valor("ID_AGENDA_CALLCENTER").toString();
    tdb->adminExec(QStringLiteral("INSERT INTO velno_crm.atendimento_callcenter (codigo_empresa, id_agenda_callcenter, codigo_cliente,"
                                  " id_agente_vendas, inicio_atendimento) VALUES (1, %1, 1001, 2, velno.sysdate())")
                       .arg(daLinha));
    const QString nome = scalar(QStringLiteral("SELECT nome_fantasia FROM velno_fin.representante WHERE codigo_representante = 2"));
    testsupport::ScriptedDialogs boxes;
    // The warning names agent 2 but does not stop the call.
    boxes.expect(fw::DialogKind::Warning, kAtencao,
                 QStringLiteral("Este Cliente já foi Atendido pelo Agente de Vendas \"") + nome + QStringLiteral("\" !"));
    f.iniciarAtendimento();
    EXPECT_EQ(chamadas.size(), 1u);
}

TEST_F(CustomerActions, TwoWorkListsLoadedBeforeEitherStartsBothRecordTheCallAndTheSecondIsWarned)
{
    // Two agents' lists show customer 1001 on the same schedule; the first
    // starts, then the second from its list as it was loaded.
    const QString passada = agenda(1001, -4);
    TF_Telemarketing& primeira = open();
    // The second window has its own recorder, so its calls are kept apart from the fixture's.
    auto segunda = std::make_unique<TF_Telemarketing>();
    JanelasCliente j;
    std::vector<InicioChamada> chamadasSegunda;
    j.atender = [&](TF_Telemarketing&, const InicioChamada& i) { chamadasSegunda.push_back(i); };
    segunda->setJanelasCliente(j);
    segunda->show();
    seleciona(1001);
    ASSERT_TRUE(segunda->CDS_Telemarketing()->locate(QStringLiteral("CODIGO_CLIENTE"), 1001));
    const QString daLinha = valor("ID_AGENDA_CALLCENTER").toString();
    ASSERT_EQ(segunda->CDS_Telemarketing()->fieldByName(QStringLiteral("ID_AGENDA_CALLCENTER")).asString(), daLinha);
    // This is the past schedule that is not on the row. When the row carries passada, the later
    // check uses id 1 instead.
    const QString outra = daLinha == passada ? QStringLiteral("1") : passada;
    {
        testsupport::ScriptedDialogs boxes;
        primeira.iniciarAtendimento();
    }
    {
        testsupport::ScriptedDialogs boxes;
        boxes.expect(fw::DialogKind::Warning, kAtencao,
                     mensagemJaAtendido(scalar(QStringLiteral("SELECT nome_fantasia FROM velno_fin.representante WHERE codigo_representante = 1"))));
        ASSERT_TRUE(segunda->CDS_Telemarketing()->locate(QStringLiteral("CODIGO_CLIENTE"), 1001));
        // Starts from the row loaded before the first window started, so the warning must come
        // from a check made at start time.
        segunda->iniciarAtendimento();
    }
    ASSERT_EQ(chamadas.size(), 1u);
    ASSERT_EQ(chamadasSegunda.size(), 1u);
    EXPECT_NE(chamadas.front().idAtendimentoCallcenter, chamadasSegunda.front().idAtendimentoCallcenter);
    // Both starts are written against the same schedule, and that schedule is kept.
    EXPECT_EQ(count(QStringLiteral("velno_crm.atendimento_callcenter WHERE id_agenda_callcenter = %1").arg(daLinha)), 2);
    EXPECT_EQ(count(QStringLiteral("velno_crm.agenda_callcenter WHERE id_agenda_callcenter = %1").arg(daLinha)), 1);
    EXPECT_EQ(count(QStringLiteral("velno_crm.agenda_callcenter WHERE id_agenda_callcenter = %1 AND data_agenda < velno.sysdate()"
                                   " AND NOT EXISTS (SELECT 1 FROM velno_crm.atendimento_callcenter a"
                                   " WHERE a.id_agenda_callcenter = %1)").arg(outra)),
              0);
    // Destroyed here, before the fixture's own window and the base tear-down.
    segunda.reset();
}

// Mode 1 reads the customer's own categories. With none left, the start warns, and nothing is
// written, deleted or reloaded.
TEST_F(CustomerActions, NoOrderCategoryWarnsAndWritesNoAttendance)
{
    // Filter mode 1: the customer's categories; 1001 has none left.
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.parametros SET filtro_categoria_pedido = 1 WHERE codigo_empresa = 1;"
                                  " DELETE FROM velno_ven.categoria_pedido_cliente WHERE codigo_cliente = 1001"));
    TF_Telemarketing& f = open();
    seleciona(1001);
    const int antes = count(QStringLiteral("velno_crm.atendimento_callcenter"));
    const int agendas = count(QStringLiteral("velno_crm.agenda_callcenter"));
    auto spy = recargas();
    testsupport::ScriptedDialogs boxes;
    boxes.expect(fw::DialogKind::Warning, kAtencao, sales::TDMTelemarketing::mensagemCategoriaNaoLocalizada(1));
    f.iniciarAtendimento();
    EXPECT_TRUE(chamadas.empty());
    EXPECT_EQ(count(QStringLiteral("velno_crm.atendimento_callcenter")), antes);
    EXPECT_EQ(count(QStringLiteral("velno_crm.agenda_callcenter")), agendas);
    EXPECT_EQ(spy->count(), recarga(0));
}

TEST_F(CustomerActions, TheCategoryCheckAgreesWithTheCallSessionsSearchInEveryFilterMode)
{
    // Agent 1 links categories 1 and 2 (default); customer 1001 links 1
    // (default) and 3; agent 3 and customer 1003 link none usable.
    struct Caso {
        const char* modo;
        double agente, cliente;
        double categoria;
    };
    // Category 0 is expected for agent 3 with customer 1003 in every mode, and the NULL mode is
    // reported as mode 0.
    const Caso casos[] = {
        {"0", 1, 1001, 2}, {"1", 1, 1001, 1}, {"2", 1, 1001, 2}, {"3", 1, 1001, 1}, {"NULL", 1, 1001, 2},
        {"0", 3, 1003, 0}, {"1", 3, 1003, 0}, {"2", 3, 1003, 0}, {"3", 3, 1003, 0},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.modo) + " agent " + std::to_string(int(k.agente)));
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.parametros SET filtro_categoria_pedido = %1 WHERE codigo_empresa = 1")
                           .arg(QString::fromLatin1(k.modo)));
        const quint64 antes = conn().statementCount();
        const CategoriaPedido r = categoriaPedido(conn(), 1, k.agente, k.cliente);
        // The check must cost exactly one statement on the connection's counter.
        EXPECT_EQ(conn().statementCount() - antes, 1u) << "one statement";
        EXPECT_EQ(r.categoria, k.categoria);
        EXPECT_EQ(r.modo, QByteArray(k.modo) == "NULL" ? 0 : QByteArray(k.modo).toInt());
    }
    // An unknown filter mode makes categoriaPedido throw instead of picking a category.
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.parametros SET filtro_categoria_pedido = 7 WHERE codigo_empresa = 1"));
    EXPECT_THROW(categoriaPedido(conn(), 1, 1, 1001), db::DbError);
}

// When the call window throws, the error reaches the caller, the attendance gets an end no earlier
// than its start, and the list reloads once.
TEST_F(CustomerActions, ACallWindowThatFailsToOpenStampsTheAttendancesEndAndReloadsOnce)
{
    falhaAbertura = true;
    TF_Telemarketing& f = open();
    seleciona(1001);
    auto spy = recargas();
    EXPECT_THROW(f.iniciarAtendimento(), db::DbError);
    ASSERT_EQ(chamadas.size(), 1u);
    const QString id = QString::number(chamadas.front().idAtendimentoCallcenter, 'f', 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT final_atendimento IS NOT NULL AND final_atendimento >= inicio_atendimento"
                                    " FROM velno_crm.atendimento_callcenter WHERE id_atendimento_callcenter = %1").arg(id)),
              QStringLiteral("true"));
    EXPECT_EQ(spy->count(), recarga(1));
}

TEST_F(CustomerActions, AFailedStampAfterAFailedOpeningStillReportsTheOpeningsError)
{
    falhaAbertura = true;
    // With UPDATE revoked by the recorder, stamping the end fails as well. The error that reaches
    // the caller must still be the opening's error.
    semFim = true;
    TF_Telemarketing& f = open();
    seleciona(1001);
    try {
        f.iniciarAtendimento();
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("falha simulada ao abrir a chamada"));
    }
    ASSERT_EQ(chamadas.size(), 1u);
    // arg(double, 0, 'f', 0) prints the id with no decimals, so it matches the integer key.
    EXPECT_EQ(scalar(QStringLiteral("SELECT final_atendimento IS NULL FROM velno_crm.atendimento_callcenter"
                                    " WHERE id_atendimento_callcenter = %1")
                         .arg(chamadas.front().idAtendimentoCallcenter, 0, 'f', 0)),
              QStringLiteral("true"))
        << "the stamp was refused";
}

TEST_F(CustomerActions, RegisteringOnARowWithoutScheduleIsRefusedBeforeAnyStatement)
{
    TF_Telemarketing& f = open();
    db::ClientDataSet& ds = *f.CDS_Telemarketing();
    bool achou = false;
    // Finds any row whose DATA_AGENDA is null. Registering on that row must warn without running a
    // single statement.
    for (int r = 0; r < ds.recordCount() && !achou; ++r) {
        ds.moveTo(r);
        achou = valor("DATA_AGENDA").isNull();
    }
    ASSERT_TRUE(achou) << "the fixed data lists a customer without a schedule today";
    const quint64 antes = conn().statementCount();
    testsupport::ScriptedDialogs boxes;
    boxes.expect(fw::DialogKind::Warning, kAtencao, sales::mensagemRegistroSemAgendamento());
    QTest::mouseClick(f.B_RegistrarOcorrencia, Qt::LeftButton);
    EXPECT_EQ(conn().statementCount(), antes) << "no statement, no transaction";
    EXPECT_TRUE(ocorrencias.empty());
}

TEST_F(CustomerActions, RegisteringHandsTheDialogTheRowsAttendanceAndReloadsOnlyWhenRecorded)
{
    TF_Telemarketing& f = open();
    seleciona(1001);
    const double idAgenda = valor("ID_AGENDA_CALLCENTER").toDouble();
    const QString contato = valor("NOME_CONTATO").toString();
    const QString telefone = valor("TELEFONE").toString();
    const int antes = count(QStringLiteral("velno_crm.atendimento_callcenter"));
    const int agendas = count(QStringLiteral("velno_crm.agenda_callcenter"));
    // Runs once with the dialog reporting nothing recorded and once with it recorded. Only the
    // second run reloads, and the cursor stays on the customer either way.
    for (bool gravada : {false, true}) {
        SCOPED_TRACE(gravada);
        ocorrencias.clear();
        ocorrenciaGravada = gravada;
        seleciona(1001);
        auto spy = recargas();
        f.registrarOcorrencia();
        ASSERT_EQ(ocorrencias.size(), 1u);
        const sales::ContextoOcorrencia& c = ocorrencias.front();
        EXPECT_EQ(c.origem, sales::ContextoOcorrencia::Origem::ListaTrabalho);
        EXPECT_EQ(c.codigoCliente, 1001);
        EXPECT_EQ(c.codigoEmpresa, 1);
        EXPECT_EQ(c.codigoRepresentante, 1);
        // The dialog receives the row's schedule, agent 1, and the row's contact and phone for the
        // attendance it may write.
        EXPECT_EQ(c.novoAtendimento.idAgendaCallcenter, idAgenda);
        EXPECT_EQ(c.novoAtendimento.idAgenteVendas, 1);
        EXPECT_EQ(c.novoAtendimento.nomeContato, contato);
        EXPECT_EQ(c.novoAtendimento.telefone, telefone);
        EXPECT_EQ(spy->count(), recarga(gravada ? 1 : 0));
        EXPECT_EQ(f.CDS_Telemarketing()->fieldByName(QStringLiteral("CODIGO_CLIENTE")).value().toDouble(), 1001);
    }
    // The dialog writes; the work list itself wrote nothing.
    EXPECT_EQ(count(QStringLiteral("velno_crm.atendimento_callcenter")), antes);
    EXPECT_EQ(count(QStringLiteral("velno_crm.agenda_callcenter")), agendas);
}

TEST(CustomerActionRules, BlockedStatusInAnyCaseStopsOnlyWithoutAChargeTypeCT)
{
    struct Caso {
        const char* status;
        bool ct;
        bool impede;
    };
    const Caso casos[] = {
        {"Bloqueado", false, true}, {"BLOQUEADO", false, true}, {"bloqueado", false, true}, {"Bloqueado", true, false},
        {"Liberado", false, false}, {"", false, false},
    };
    // A pure rule check that needs no database. Bloqueado in any letter case stops the call unless
    // charge type CT is present; any other or empty status never stops it.
    for (const Caso& c : casos)
        EXPECT_EQ(bloqueioImpedeAtendimento(QString::fromLatin1(c.status), c.ct), c.impede) << c.status << " ct=" << c.ct;
    // The already-attended message wraps the agent name in double quotes and ends with a space and
    // an exclamation mark.
    EXPECT_EQ(mensagemJaAtendido(QStringLiteral("ANA")), QStringLiteral("Este Cliente já foi Atendido pelo Agente de Vendas \"ANA\" !"));
}

} // namespace
