/*
 * Tests the call-centre scheduling: the plain check, message and phone-list rules on a fixed
 * clock, then the agent choice, scheduling, purchase-day and future-schedules dialogs on the test
 * database, and finally the work list's buttons that open them. Each dialog runs modally.
 * `ModalSeam` catches it by object name and runs the scripted lambda while it is open, and
 * expectations queued on one seam are used in the order the dialogs appear. `ScriptedDialogs`
 * answers the expected message boxes. The `Scheduling` fixture opens a fresh test database and
 * installs its connection as the global library instance for the test. Results are read back
 * through the admin session's scalar queries.
 */
#include "worklist/TF_AgendamentoTelemarketing.h"
#include "worklist/TF_Telemarketing.h"
#include "worklist/TF_TelemarketingAgendamentos.h"
#include "worklist/TF_TelemarketingDiaCompra.h"
#include "worklist/TF_TelemarketingSelecionaAgente.h"
#include "worklist/WorkListActions.h"

#include "framework/BandedGrid.h"
#include "db/ClientDataSet.h"
#include "framework/DbControls.h"
#include "db/GlobalLibrary.h"
#include "testsupport/TestProcess.h"
#include "testsupport/ModalSeam.h"
#include "db/Query.h"
#include "testsupport/ScriptedDialogs.h"
#include "db/SharedRoutines.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace worklist;
using testsupport::click;

namespace {

// ---------------------------------------------------------------------------
// Plain rules

TEST(SchedulingRules, ChecksComeInOrderAndTheClockOnlyForNewOrMovedDates)
{
    // A fixed clock lets the rules be checked apart from the server's time.
    const QDateTime agora(QDate(2026, 12, 16), QTime(10, 0, 0));
    const QDate hoje = agora.date();
    // Each case gives the occurrence type, the schedule's date, whether the schedule is new,
    // whether its date was changed, and the first failure expected.
    struct Caso {
        QVariant tipo;
        QDateTime data;
        bool novo, alterada;
        FalhaAgendamento esperado;
    } casos[] = {
        {QVariant(), QDateTime(), true, true, FalhaAgendamento::TipoOcorrencia},
        {QVariant(), agora.addDays(1), true, false, FalhaAgendamento::TipoOcorrencia},
        {4, QDateTime(), true, false, FalhaAgendamento::DataAgenda},
        {4, QDateTime(hoje, QTime(0, 0)), true, true, FalhaAgendamento::SemHorario},       // today 00:00 asks for the time
        {4, QDateTime(hoje.addDays(3), QTime(0, 0)), false, false, FalhaAgendamento::SemHorario},
        {4, agora.addSecs(-60), true, true, FalhaAgendamento::DataPassada},
        {4, agora.addSecs(-60), false, true, FalhaAgendamento::DataPassada},
        {4, agora.addSecs(-60), false, false, FalhaAgendamento::Nenhuma},                 // unchanged date of an old schedule
        {4, agora.addSecs(60), true, true, FalhaAgendamento::Nenhuma},
        {4, agora, true, true, FalhaAgendamento::Nenhuma},                               // not later than the clock
    };
    // The cases show the order of the checks. A missing type is reported before a missing date. A
    // midnight time is refused even for an old, unchanged schedule. A past date is refused only
    // when the schedule is new or its date was changed.
    for (const Caso& c : casos)
        EXPECT_EQ(checaAgendamento(c.tipo, c.data, c.novo, c.alterada, agora), c.esperado)
            << c.data.toString(Qt::ISODate).toStdString() << " novo=" << c.novo << " alterada=" << c.alterada;
    EXPECT_EQ(mensagemAgendamento(FalhaAgendamento::TipoOcorrencia), QStringLiteral("Tipo Ocorrência não informado!"));
    EXPECT_EQ(mensagemAgendamento(FalhaAgendamento::DataAgenda), QStringLiteral("Data do Agendamento não informada!"));
    EXPECT_EQ(mensagemAgendamento(FalhaAgendamento::DataPassada),
              QStringLiteral("Data do Agendamento tem que ser maior que a data e hora atual!"));
    EXPECT_EQ(mensagemAgendamento(FalhaAgendamento::SemHorario), QStringLiteral("É necessário informar o Horário do Agendamento!"));
}

// A phone without its own area code takes the second argument, so "(55)" comes from "55". Whether
// the trade-name column is used depends on both the search item and the type letter: "Código" is
// false with "R" and true with "F".
TEST(SchedulingRules, PhonesNamesAndListParameters)
{
    EXPECT_EQ(textoTelefone(QStringLiteral("11"), QStringLiteral("55"), QStringLiteral("3222-1001")), QStringLiteral("(11)3222-1001"));
    EXPECT_EQ(textoTelefone(QString(), QStringLiteral("55"), QStringLiteral("3222-9999")), QStringLiteral("(55)3222-9999"));
    const std::pair<const char*, const char*> tipos[] = {{"PR", "Principal"}, {"CO", "Comercial"}, {"RS", "Residencial"},
                                                         {"CE", "Celular"},   {"OU", "Outros"},    {"RC", "Recado"},
                                                         {"FX", "Fax"}};
    for (auto [codigo, nome] : tipos)
        EXPECT_EQ(tipoTelefone(QLatin1String(codigo)), QString::fromUtf8(nome));

    struct {
        const char* item;
        const char* tipo;
        bool fantasia;
    } nomes[] = {{"Nome Fantasia", "R", true}, {"Razão Social", "F", false}, {"Código", "R", false},
                 {"Código", "F", true},        {"CNPJ", "", true}};
    for (const auto& n : nomes)
        EXPECT_EQ(colunaNomeFantasia(QString::fromUtf8(n.item), QLatin1String(n.tipo)), n.fantasia) << n.item << "/" << n.tipo;
    // The flag picks the first name (trade name) when true and the second otherwise. The
    // representative is passed to the query only when its flag is set, else 0.
    EXPECT_EQ(nomeClienteAgendamento(true, QStringLiteral("F"), QStringLiteral("R")), QStringLiteral("F"));
    EXPECT_EQ(nomeClienteAgendamento(false, QStringLiteral("F"), QStringLiteral("R")), QStringLiteral("R"));
    EXPECT_EQ(representanteConsulta(true, 7), 7);
    EXPECT_EQ(representanteConsulta(false, 7), 0);
}

// The schedule's own phone heads the list once, with the type it has in the
// offered list; written another way it is still the same phone.
TEST(SchedulingRules, TheSchedulesPhoneIsListedOnce)
{
    // "(11)3222-1001" appears twice with different types and once without its area code, so the
    // cases can show which copies are merged with the current phone.
    const QList<TelefoneOferecido> oferecidos{{QStringLiteral("(11)3222-1001"), QStringLiteral("Comercial")},
                                              {QStringLiteral("(11)3222-1001"), QStringLiteral("Principal")},
                                              {QStringLiteral("3222-1001"), QStringLiteral("Principal")},
                                              {QStringLiteral("(55)3222-9999"), QStringLiteral("Principal")}};
    auto texto = [](const QList<TelefoneOferecido>& l) {
        QStringList t;
        for (const TelefoneOferecido& o : l)
            t << o.telefone + u'/' + o.tipo;
        return t.join(QStringLiteral(", ")).toStdString();
    };
    // The current phone always heads the list as written, taking the type of its first match
    // (Comercial). Every other copy that counts as the same phone, even one written with a space,
    // is dropped. "3222-1001", lacking the area code, is a different phone and stays. An unmatched
    // or free-text current phone is added with an empty type. An empty one adds nothing.
    struct Caso {
        const char* atual;
        const char* esperado;
    } casos[] = {
        {"(11)3222-1001", "(11)3222-1001/Comercial, 3222-1001/Principal, (55)3222-9999/Principal"},
        {"(11) 3222-1001", "(11) 3222-1001/Comercial, 3222-1001/Principal, (55)3222-9999/Principal"},
        {"(11)9999-0000", "(11)9999-0000/, (11)3222-1001/Comercial, (11)3222-1001/Principal, 3222-1001/Principal, (55)3222-9999/Principal"},
        {"", "(11)3222-1001/Comercial, (11)3222-1001/Principal, 3222-1001/Principal, (55)3222-9999/Principal"},
        {"RECADO", "RECADO/, (11)3222-1001/Comercial, (11)3222-1001/Principal, 3222-1001/Principal, (55)3222-9999/Principal"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(texto(listaTelefones(QString::fromUtf8(c.atual), oferecidos)), c.esperado) << c.atual;
    // Letter case and surrounding spaces do not make two phones different, but a missing area code
    // does.
    EXPECT_TRUE(mesmoTelefone(QStringLiteral("recado"), QStringLiteral(" RECADO")));
    EXPECT_FALSE(mesmoTelefone(QStringLiteral("(11)3222-1001"), QStringLiteral("3222-1001")));
}

// ---------------------------------------------------------------------------
// Windows on the fixed test data (default agent mariana = representative 1,
// company 1).

class Scheduling : public ::testing::Test {
protected:
    // Each test gets its own database and connection. The connection is made the global library
    // instance so the dialogs under test find it.
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
        lib = connect();
        db::TGlobal_Library::setInstance(lib.get());
    }
    // The global instance is cleared here, before `lib` itself is destroyed with the fixture's
    // members.
    void TearDown() override
    {
        db::TGlobal_Library::setInstance(nullptr);
    }
    // With no agent name, the default agent's login (mariana) is used. Naming one, such as "joao",
    // opens a second, separate session.
    std::unique_ptr<db::TGlobal_Library> connect(const QString& agent = {})
    {
        auto l = std::make_unique<db::TGlobal_Library>();
        l->DBXConnection().setParams(tdb->params(agent));
        l->DBXConnection().open();
        return l;
    }
    db::Connection& conn() { return lib->DBXConnection(); }
    QString scalar(const QString& sql) { return tdb->adminScalar(sql); }
    int agendas() { return scalar(QStringLiteral("SELECT count(*) FROM velno_crm.agenda_callcenter")).toInt(); }
    QDateTime agora() { return db::DataHoraServidor(conn()); }

    // The code starts at -1 so a choice that never wrote it can be told apart from a returned 0.
    struct Escolha {
        double codigo = -1;
        QString nome;
        bool cancelar = false;
    };
    Escolha escolhe(double cliente, double ultimaVenda) { return escolhe(conn(), cliente, ultimaVenda); }
    // The choice window is built on the given connection, so the offered agents depend on whose
    // session it is.
    Escolha escolhe(db::Connection& c, double cliente, double ultimaVenda)
    {
        Escolha e;
        TF_TelemarketingSelecionaAgente w(c);
        w.selecionarRepresentante(cliente, ultimaVenda, e.codigo, e.nome, e.cancelar);
        return e;
    }

    testsupport::ScopedConfigFolder tmp; // this test's filter file
    std::unique_ptr<testsupport::TestDatabase> tdb;
    std::unique_ptr<db::TGlobal_Library> lib;
};

// The agents offered and what comes out of the choice.
TEST_F(Scheduling, AgentChoiceOffersTheUsersOwnRepresentativeFirstAndSkipsTheWindowForOne)
{
    testsupport::ModalSeam seam;
    testsupport::ScriptedDialogs boxes;
    // 1002: mariana (the user) and joao, who made the last sale: mariana first.
    QList<double> offered;
    // The check runs while the window is open. The offered list and the preselected agent are read
    // before OK is pressed.
    seam.expect(QStringLiteral("F_TelemarketingSelecionaAgente"), [&](QDialog* d) {
        auto* w = static_cast<TF_TelemarketingSelecionaAgente*>(d);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Selecione o Agente de Vendas"));
        db::ClientDataSet& ds = *w->CDS_SelecionaAgente();
        for (int r = 0; r < ds.recordCount(); ++r)
            offered << ds.value(r, ds.fieldIndex(QStringLiteral("CODIGO_REPRESENTANTE"))).toDouble();
        // The user's own representative, 1, is preselected even though agent 2 made the last sale.
        EXPECT_EQ(w->cbAgente->keyValue().toDouble(), 1.0);
        EXPECT_EQ(w->cbAgente->currentText(),
                  scalar(QStringLiteral("SELECT nome_fantasia FROM velno_fin.representante WHERE codigo_representante = 1")));
        click(d, QStringLiteral("B_Ok"));
    });
    Escolha e = escolhe(1002, 2);
    EXPECT_EQ(offered, (QList<double>{1, 2}));
    EXPECT_EQ(e.codigo, 1);
    EXPECT_FALSE(e.cancelar);

    // One agent: no window.
    e = escolhe(1003, 0);
    EXPECT_EQ(e.codigo, 2);
    EXPECT_FALSE(e.nome.isEmpty());
    EXPECT_FALSE(e.cancelar);

    // Cancelled after choosing the second: that one comes back, cancelled.
    seam.expect(QStringLiteral("F_TelemarketingSelecionaAgente"), [&](QDialog* d) {
        auto* w = static_cast<TF_TelemarketingSelecionaAgente*>(d);
        w->cbAgente->setKeyValue(2);
        click(d, QStringLiteral("B_Cancelar"));
    });
    e = escolhe(1002, 2);
    EXPECT_EQ(e.codigo, 2);
    EXPECT_TRUE(e.cancelar);

    // No agent: the message, code 0, cancelled.
    boxes.expect(fw::DialogKind::Warning, QStringLiteral("Atenção"),
                 QStringLiteral("Atenção! Não existe nenhum agente de vendas configurado para o cliente selecionado!\r"
                                "Para configurar acesse o Cadastro de Entidades - Clientes - Aba \"Agente de Vendas\""));
    // Customer 1011 has no agent. The warning is shown instead of the window, and the result is
    // code 0, an empty name and cancelled.
    e = escolhe(1011, 0);
    EXPECT_EQ(e.codigo, 0);
    EXPECT_TRUE(e.nome.isEmpty());
    EXPECT_TRUE(e.cancelar);
    // Zero pending means every window the seam expected actually opened.
    EXPECT_EQ(seam.pending(), 0);
}

TEST_F(Scheduling, AgentChoiceForAnotherUserPutsTheLastSaleAgentFirst)
{
    // joao is not linked to 1015 (carla, mariana): carla made the last sale.
    auto joao = connect(QStringLiteral("joao"));
    testsupport::ModalSeam seam;
    QList<double> offered;
    seam.expect(QStringLiteral("F_TelemarketingSelecionaAgente"), [&](QDialog* d) {
        db::ClientDataSet& ds = *static_cast<TF_TelemarketingSelecionaAgente*>(d)->CDS_SelecionaAgente();
        for (int r = 0; r < ds.recordCount(); ++r)
            offered << ds.value(r, ds.fieldIndex(QStringLiteral("CODIGO_REPRESENTANTE"))).toDouble();
        // Return in the window works as OK and returns the first offered agent.
        QTest::keyClick(d, Qt::Key_Return); // Enter confirms
    });
    Escolha e = escolhe(joao->DBXConnection(), 1015, 3);
    EXPECT_EQ(offered, (QList<double>{3, 1}));
    EXPECT_EQ(e.codigo, 3);
    EXPECT_FALSE(e.cancelar);
}

// A new schedule: the proposed date, the lists, the buttons and the row written.
TEST_F(Scheduling, NewScheduleTakesTheProposedDateAndIsWrittenOnGravar)
{
    testsupport::ModalSeam seam;
    const int antes = agendas();
    QDateTime proposta;
    double id = 0;
    seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
        auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
        // The dialog is made the active window so that focus changes are delivered. Leaving the
        // occurrence-type field is what fills in its description and proposed date.
        QApplication::setActiveWindow(w);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Agendamento"));
        EXPECT_TRUE(w->B_Gravar->isEnabled());
        EXPECT_TRUE(w->B_Cancelar->isEnabled());
        // In a new schedule, exit is disabled and only save or cancel can end the dialog.
        EXPECT_FALSE(w->B_Sair->isEnabled());
        EXPECT_EQ(w->B_Gravar->toolTip(), QStringLiteral("Gravar o Agendamento"));
        EXPECT_EQ(w->B_Cancelar->toolTip(), QStringLiteral("Cancelar o Agendamento"));
        EXPECT_EQ(w->focusWidget(), w->edtTipoOcorrencia);
        EXPECT_FALSE(w->edtCliente->isEnabled());
        EXPECT_EQ(w->edtNomeCliente->text(), QStringLiteral("Supermercado Bom Preço"));
        EXPECT_EQ(w->edtNomeAgente->text(), QStringLiteral("Mariana"));
        db::ClientDataSet& ds = *w->CDS_Agenda();
        // The id is assigned when the new record is set up, before anything is saved. It lies
        // above the fixed data's ids and is used below to find the written row.
        id = ds.fieldByName(QStringLiteral("ID_AGENDA_CALLCENTER")).asDouble();
        EXPECT_GT(id, 9);
        // Contacts of schedules, attendances and the entity; phones of the
        // entity's list first, then the single columns, typed.
        EXPECT_GE(w->cbContato->findText(QStringLiteral("ROBERTO SILVA")), 0);
        EXPECT_EQ(w->cbTelefone->itemText(0), QStringLiteral("(11)3222-1001"));
        EXPECT_EQ(w->cbTelefone->model()->index(0, 1).data().toString(), QStringLiteral("Comercial"));
        EXPECT_GE(w->cbTelefone->findText(QStringLiteral("(55)3222-9999")), 0);
        // The phone is the agent's choice: the first one is a key away.
        EXPECT_TRUE(ds.fieldByName(QStringLiteral("TELEFONE")).isNull());
        // The phone is still null after the list is filled. The first Down key takes the list's
        // first entry into the field.
        QTest::keyClick(w->cbTelefone, Qt::Key_Down);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("TELEFONE")).asString(), QStringLiteral("(11)3222-1001"));
        // Type 4 typed and left: the ERP's date comes in.
        w->edtTipoOcorrencia->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(w->edtTipoOcorrencia, QStringLiteral("4"));
        w->cbContato->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(w->edtDescTipoOcorrencia->text(), QStringLiteral("RETORNAR LIGAÇÃO"));
        // The proposed date is captured here and later compared with the server package's own
        // answer for type 4 and customer 1001.
        proposta = ds.fieldByName(QStringLiteral("DATA_AGENDA")).asDateTime();
        QTest::keyClicks(w->cbContato->lineEdit(), QStringLiteral("dona rosa"));
        // The contact typed in lower case is stored in upper case.
        EXPECT_EQ(ds.fieldByName(QStringLiteral("NOME_CONTATO")).asString(), QStringLiteral("DONA ROSA"));
        click(w, QStringLiteral("B_Gravar"));
    });
    TF_AgendamentoTelemarketing w(conn());
    w.incluirAgendamento(0, 1001, 2, QStringLiteral("Supermercado Bom Preço"), 1, QStringLiteral("Mariana"));
    EXPECT_EQ(seam.pending(), 0);
    // The database function is asked the same question the dialog asked, so the test does not
    // depend on what date the ERP proposes.
    db::Query q(conn(), QStringLiteral("SELECT pkg_historico_ocorrencia.retorna_data_agendamento(4, 1001)"));
    q.open();
    EXPECT_EQ(proposta, q.scalar().toDateTime());
    EXPECT_EQ(agendas(), antes + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT concat_ws('|', codigo_empresa, id_agente_vendas, codigo_cliente, id_tipo_ocorrencia, "
                                    "to_char(data_agenda, 'YYYY-MM-DD HH24:MI:SS'), nome_contato, telefone) "
                                    "FROM velno_crm.agenda_callcenter WHERE id_agenda_callcenter = %1")
                         .arg(id)),
              QStringLiteral("1|1|1001|4|%1|DONA ROSA|(11)3222-1001").arg(proposta.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

// Every check refuses the save, shows its message, focuses its field and
// writes nothing; the next minute is accepted.
TEST_F(Scheduling, RefusedSavesWriteNothingAndTheServerClockDecides)
{
    // `now` comes from the server clock, not the local one. The dialog checks against the server's
    // time, as the test's name says.
    const int antes = agendas();
    const QDateTime now = agora();
    struct Caso {
        QVariant tipo;
        QVariant data;
        const char* mensagem;
        const char* foco;
    } casos[] = {
        {QVariant(), QVariant(now.addDays(1)), "Tipo Ocorrência não informado!", "edtTipoOcorrencia"},
        {4, QVariant(), "Data do Agendamento não informada!", "dtpDataAgenda"},
        {4, QVariant(QDateTime(now.date(), QTime(0, 0))), "É necessário informar o Horário do Agendamento!", "dtpDataAgenda"},
        {4, QVariant(now.addSecs(-60)), "Data do Agendamento tem que ser maior que a data e hora atual!", "dtpDataAgenda"},
    };
    // A seam and a box script per case keep each expectation tied to its own case. Each case ends
    // with "&Cancelar" so the modal call returns.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        testsupport::ModalSeam seam;
        testsupport::ScriptedDialogs boxes;
        boxes.expect(fw::DialogKind::Warning, QStringLiteral("Atenção"), QString::fromUtf8(c.mensagem));
        seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
            auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
            QApplication::setActiveWindow(w);
            db::ClientDataSet& ds = *w->CDS_Agenda();
            // Type and date are set straight in the dataset so each case reaches exactly one
            // failing check.
            ds.fieldByName(QStringLiteral("ID_TIPO_OCORRENCIA")).setValue(c.tipo);
            ds.fieldByName(QStringLiteral("DATA_AGENDA")).setValue(c.data);
            click(w, QStringLiteral("B_Gravar"));
            EXPECT_TRUE(w->isVisible()) << "a refused save keeps the dialog open";
            // Each failure puts focus on the field it is about: the type field for a missing type
            // and the date field for the three date checks.
            EXPECT_EQ(w->focusWidget() ? w->focusWidget()->objectName() : QString(), QLatin1String(c.foco));
            EXPECT_TRUE(w->B_Gravar->isEnabled());
            click(w, QStringLiteral("B_Cancelar"));
        });
        TF_AgendamentoTelemarketing w(conn());
        w.incluirAgendamento(0, 1003, 1, QStringLiteral("Açougue Estrela"), 2, QStringLiteral("João"));
        // A refused save followed by cancel writes no row.
        EXPECT_EQ(agendas(), antes);
    }
    // One minute ahead of the server's clock is accepted.
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
        auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
        w->CDS_Agenda()->fieldByName(QStringLiteral("ID_TIPO_OCORRENCIA")).setValue(5);
        // The server clock is asked again when the dialog is filled rather than reusing `now`.
        // Time spent on the earlier cases therefore cannot push "one minute ahead" into the past.
        w->CDS_Agenda()->fieldByName(QStringLiteral("DATA_AGENDA")).setValue(agora().addSecs(60));
        click(w, QStringLiteral("B_Gravar"));
    });
    TF_AgendamentoTelemarketing w(conn());
    w.incluirAgendamento(0, 1003, 1, QStringLiteral("Açougue Estrela"), 2, QStringLiteral("João"));
    EXPECT_EQ(agendas(), antes + 1);
}

// An existing schedule: kept date skips the clock check; closing saves an
// edit; "&Cancelar" discards it; closing a new one writes nothing.
TEST_F(Scheduling, ExistingScheduleSavesWithItsPastDateAndOnCloseButNotOnCancel)
{
    auto contato = [&](int id) {
        return scalar(QStringLiteral("SELECT nome_contato FROM velno_crm.agenda_callcenter WHERE id_agenda_callcenter = %1").arg(id));
    };
    struct Caso {
        const char* como; // how the dialog ends
        const char* contato;
        const char* esperado;
    } casos[] = {{"B_Gravar", "LUZIA F", "LUZIA F"}, {"close", "LUZIA G", "LUZIA G"}, {"B_Cancelar", "OUTRA", "LUZIA G"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        testsupport::ModalSeam seam;
        seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
            auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
            EXPECT_EQ(w->edtCodigo->text(), QStringLiteral("2"));
            // An existing schedule opens with save disabled and exit enabled. Editing a field
            // swaps them.
            EXPECT_FALSE(w->B_Gravar->isEnabled());
            EXPECT_TRUE(w->B_Sair->isEnabled());
            EXPECT_EQ(w->cbTelefone->itemText(0), QStringLiteral("(11) 3333-0000")); // the schedule's own phone first
            // Passing through the unchanged occurrence type keeps the schedule's date.
            QApplication::setActiveWindow(w);
            const QVariant data = w->CDS_Agenda()->fieldByName(QStringLiteral("DATA_AGENDA")).value();
            w->edtTipoOcorrencia->setFocus(Qt::TabFocusReason);
            w->cbContato->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            EXPECT_EQ(w->CDS_Agenda()->fieldByName(QStringLiteral("DATA_AGENDA")).value(), data);
            EXPECT_FALSE(w->B_Gravar->isEnabled());
            w->cbContato->lineEdit()->clear();
            QTest::keyClicks(w->cbContato->lineEdit(), QLatin1String(c.contato));
            EXPECT_TRUE(w->B_Gravar->isEnabled());
            EXPECT_FALSE(w->B_Sair->isEnabled());
            // Closing the window is one of the three ways to end the dialog. For an edited
            // existing schedule it saves, as "&Gravar" does.
            if (QLatin1String(c.como) == QLatin1String("close"))
                w->close();
            else
                click(w, QLatin1String(c.como));
            EXPECT_FALSE(w->isVisible());
        });
        TF_AgendamentoTelemarketing w(conn());
        w.incluirAgendamento(2, 1002, 1, QStringLiteral("Mercado Santa Luzia"), 1, QStringLiteral("Mariana"));
        EXPECT_EQ(contato(2), QLatin1String(c.esperado));
    }
    // Its date moved one minute into the past is refused; then closing discards nothing
    // silently: the refused close keeps the window until "&Cancelar".
    testsupport::ModalSeam seam;
    testsupport::ScriptedDialogs boxes;
    boxes.expect(fw::DialogKind::Warning, QStringLiteral("Atenção"),
                 QStringLiteral("Data do Agendamento tem que ser maior que a data e hora atual!"));
    seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
        auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
        // The record is put into edit before its date is moved a minute into the past.
        w->CDS_Agenda()->edit();
        w->CDS_Agenda()->fieldByName(QStringLiteral("DATA_AGENDA")).setValue(agora().addSecs(-60));
        // The close tries to save, the date check refuses it, and the window stays open. Only
        // "&Cancelar" then ends it without writing.
        w->close();
        EXPECT_TRUE(w->isVisible());
        click(w, QStringLiteral("B_Cancelar"));
    });
    const QString data = scalar(QStringLiteral("SELECT data_agenda FROM velno_crm.agenda_callcenter WHERE id_agenda_callcenter = 2"));
    TF_AgendamentoTelemarketing w(conn());
    w.incluirAgendamento(2, 1002, 1, QStringLiteral("Mercado Santa Luzia"), 1, QStringLiteral("Mariana"));
    // The stored date is read before and after, showing that the refused change never reached the
    // table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT data_agenda FROM velno_crm.agenda_callcenter WHERE id_agenda_callcenter = 2")), data);

    // A new schedule closed without saving leaves no row.
    const int antes = agendas();
    testsupport::ModalSeam seam2;
    // Unlike an edited existing schedule, a new one closed without saving writes no row.
    seam2.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) { d->close(); });
    TF_AgendamentoTelemarketing w2(conn());
    w2.incluirAgendamento(0, 1002, 1, QStringLiteral("Mercado Santa Luzia"), 1, QStringLiteral("Mariana"));
    EXPECT_EQ(agendas(), antes);
}

// The details of the scheduling dialog: a schedule deleted since the list was
// loaded is reported and not replaced by a new one; the schedule's own phone
// is listed once; a new schedule's phone stays empty until the agent chooses.
TEST_F(Scheduling, VanishedSchedulePhoneListedOnceAndPhoneOnlyWhenChosen)
{
    const int antes = agendas();
    {
        // An empty seam means any window that opened here would be unexpected.
        testsupport::ModalSeam seam; // no window may open
        testsupport::ScriptedDialogs boxes;
        boxes.expect(fw::DialogKind::Warning, QStringLiteral("Atenção"),
                     QStringLiteral("Agendamento 987654 não foi encontrado! Ele pode ter sido excluído por outro usuário."));
        TF_AgendamentoTelemarketing w(conn());
        // Id 987654 does not exist. The warning names it, no dialog opens, and the dataset is left
        // closed rather than turned into a new schedule.
        w.incluirAgendamento(987654, 1001, 1, QStringLiteral("Supermercado Bom Preço"), 1, QStringLiteral("Mariana"));
        EXPECT_TRUE(seam.shown().isEmpty());
        EXPECT_FALSE(w.CDS_Agenda()->isActive());
    }
    EXPECT_EQ(agendas(), antes) << "nothing created in its place";

    // Schedule 1 (customer 1001) keeps a phone chosen from the list earlier.
    tdb->adminExec(QStringLiteral("UPDATE velno_crm.agenda_callcenter SET telefone = '(11)3222-1001' WHERE id_agenda_callcenter = 1"));
    testsupport::ModalSeam seam;
    // Both expectations sit on one seam and are used in order: the first by the existing schedule,
    // the second by the new one.
    seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
        auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
        QStringList telefones;
        for (int i = 0; i < w->cbTelefone->count(); ++i)
            telefones << w->cbTelefone->itemText(i);
        EXPECT_EQ(telefones.count(QStringLiteral("(11)3222-1001")), 1) << telefones.join(u',').toStdString();
        EXPECT_EQ(w->cbTelefone->itemText(0), QStringLiteral("(11)3222-1001"));
        EXPECT_EQ(w->cbTelefone->model()->index(0, 1).data().toString(), QStringLiteral("Comercial"));
        EXPECT_EQ(w->cbTelefone->currentText(), QStringLiteral("(11)3222-1001"));
        click(w, QStringLiteral("B_Sair"));
    });
    // A new one for the same customer: neither the field nor the box holds a
    // phone, and saved so, it has none.
    double id = 0;
    seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
        auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
        db::ClientDataSet& ds = *w->CDS_Agenda();
        id = ds.fieldByName(QStringLiteral("ID_AGENDA_CALLCENTER")).asDouble();
        // The box has phones to choose from, but neither the field nor the box's text holds one.
        EXPECT_GT(w->cbTelefone->count(), 0);
        EXPECT_TRUE(ds.fieldByName(QStringLiteral("TELEFONE")).isNull());
        EXPECT_EQ(w->cbTelefone->currentText(), QString());
        ds.fieldByName(QStringLiteral("ID_TIPO_OCORRENCIA")).setValue(4);
        ds.fieldByName(QStringLiteral("DATA_AGENDA")).setValue(agora().addDays(1));
        click(w, QStringLiteral("B_Gravar"));
    });
    TF_AgendamentoTelemarketing existente(conn());
    existente.incluirAgendamento(1, 1001, 1, QStringLiteral("Supermercado Bom Preço"), 1, QStringLiteral("Mariana"));
    TF_AgendamentoTelemarketing novo(conn());
    novo.incluirAgendamento(0, 1001, 1, QStringLiteral("Supermercado Bom Preço"), 1, QStringLiteral("Mariana"));
    EXPECT_EQ(seam.pending(), 0);
    EXPECT_EQ(agendas(), antes + 1);
    // The new schedule was saved without touching the phone, so its column stays NULL, which
    // coalesce shows as 'nulo'.
    EXPECT_EQ(scalar(QStringLiteral("SELECT coalesce(telefone, 'nulo') FROM velno_crm.agenda_callcenter WHERE id_agenda_callcenter = %1")
                         .arg(id)),
              QStringLiteral("nulo"));
}

TEST_F(Scheduling, AgentSearchOnlyKnowsTheCustomersAgents)
{
    testsupport::ModalSeam seam;
    testsupport::ScriptedDialogs boxes;
    // The error box and the name field both carry the same "not found" text.
    boxes.expect(fw::DialogKind::Error, QString(), QStringLiteral("Agente Não Encontrado"));
    seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
        auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
        QApplication::setActiveWindow(w);
        w->edtAgente->setFocus(Qt::TabFocusReason);
        w->edtAgente->selectAll();
        // Agent 3 exists but is not one of customer 1001's agents, so the search does not find it.
        QTest::keyClicks(w->edtAgente, QStringLiteral("3")); // carla serves other customers
        w->cbContato->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(w->edtNomeAgente->text(), QStringLiteral("Agente Não Encontrado"));
        click(w, QStringLiteral("B_Cancelar"));
    });
    TF_AgendamentoTelemarketing w(conn());
    w.incluirAgendamento(0, 1001, 1, QStringLiteral("Supermercado Bom Preço"), 1, QStringLiteral("Mariana"));
}

// Two agents schedule the same customer at once, each on their own session.
TEST_F(Scheduling, TwoAgentsSchedulingTheSameCustomerAtOnceGetDistinctIds)
{
    auto joao = connect(QStringLiteral("joao"));
    const int antes = agendas();
    double idMariana = 0, idJoao = 0;
    testsupport::ModalSeam seam;
    // Fills a dialog's type and date and keeps the id it was given before saving.
    auto preenche = [&](TF_AgendamentoTelemarketing* w, double& id) {
        db::ClientDataSet& ds = *w->CDS_Agenda();
        id = ds.fieldByName(QStringLiteral("ID_AGENDA_CALLCENTER")).asDouble();
        ds.fieldByName(QStringLiteral("ID_TIPO_OCORRENCIA")).setValue(4);
        ds.fieldByName(QStringLiteral("DATA_AGENDA")).setValue(agora().addDays(1));
    };
    // The second expectation is used by joao's dialog, which opens inside mariana's. His save
    // happens while hers is still open and unsaved.
    seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
        auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
        preenche(w, idMariana);
        // Meanwhile joao opens and saves his own on his session.
        {
            TF_AgendamentoTelemarketing outro(joao->DBXConnection());
            outro.incluirAgendamento(0, 1002, 1, QStringLiteral("Mercado Santa Luzia"), 2, QStringLiteral("João"));
        }
        click(w, QStringLiteral("B_Gravar"));
    });
    seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
        auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
        preenche(w, idJoao);
        click(w, QStringLiteral("B_Gravar"));
    });
    TF_AgendamentoTelemarketing w(conn());
    w.incluirAgendamento(0, 1002, 1, QStringLiteral("Mercado Santa Luzia"), 1, QStringLiteral("Mariana"));
    // Ids taken by two sessions at once differ. Each row keeps its own session's agent, mariana 1
    // and joao 2, in id order.
    EXPECT_NE(idMariana, idJoao);
    EXPECT_EQ(agendas(), antes + 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(id_agente_vendas::text, ',' ORDER BY id_agenda_callcenter) "
                                    "FROM velno_crm.agenda_callcenter WHERE id_agenda_callcenter IN (%1, %2)")
                         .arg(idMariana)
                         .arg(idJoao)),
              idMariana < idJoao ? QStringLiteral("1,2") : QStringLiteral("2,1"));
}

TEST_F(Scheduling, PurchaseDaysAreSavedOnGravarAndDiscardedOnCancelar)
{
    auto dias = [&] {
        // concat_ws skips NULLs. The untouched customer, with Monday and Saturday 0 and no Monday
        // time, therefore reads "0|0".
        return scalar(QStringLiteral("SELECT concat_ws('|', compra_seg, to_char(compra_seg_horario, 'YYYY-MM-DD HH24:MI'), compra_sab) "
                                     "FROM velno_fin.cliente WHERE codigo_cliente = 1010"));
    };
    const QString antes = dias();
    ASSERT_EQ(antes, QStringLiteral("0|0"));
    // Cancel runs first and leaves the row as it was, so the save case starts from the same data.
    for (const char* botao : {"B_Cancelar", "B_Sair"}) {
        SCOPED_TRACE(botao);
        testsupport::ModalSeam seam;
        seam.expect(QStringLiteral("F_TelemarketingDiaCompra"), [&](QDialog* d) {
            auto* w = static_cast<TF_TelemarketingDiaCompra*>(d);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Dia de Compra do Cliente"));
            // The button named B_Sair is the one labelled "&Gravar". It saves, while "&Cancelar"
            // discards.
            EXPECT_EQ(w->B_Sair->text(), QStringLiteral("&Gravar"));
            EXPECT_EQ(w->ckbDias[0]->text(), QStringLiteral("Segunda - Feira"));
            EXPECT_EQ(w->ckbDias[5]->text(), QStringLiteral("Sábado"));
            // The customer record is already in edit when the dialog opens, so ticking a box needs
            // no extra step.
            EXPECT_EQ(w->CDS_Cliente()->state(), db::DataSetState::Edit);
            QTest::mouseClick(w->ckbDias[0], Qt::LeftButton);
            w->edtHorarios[0]->setTime(QTime(9, 30));
            click(w, QLatin1String(botao));
        });
        TF_TelemarketingDiaCompra w(conn());
        const bool gravou = w.setarDiaCompra(1010);
        EXPECT_EQ(gravou, QLatin1String(botao) == QLatin1String("B_Sair"));
        // The time-only value comes back with 1899-12-30 as its date part.
        EXPECT_EQ(dias(), gravou ? QStringLiteral("1|1899-12-30 09:30|0") : antes);
    }
}

TEST_F(Scheduling, FutureSchedulesByCompanyAndRepresentative)
{
    // Everything in the future: one schedule per company and agent.
    tdb->adminExec(QStringLiteral("UPDATE velno_crm.agenda_callcenter SET data_agenda = velno.sysdate() + interval '2 hours' "
                                  "WHERE id_agenda_callcenter IN (1, 9)"));
    // The expected list comes from the same rules written in SQL: future schedules with no
    // attendance yet, ordered by date and then customer, narrowed by the case's extra condition.
    auto esperado = [&](const QString& where) {
        return scalar(QStringLiteral("SELECT string_agg(a.id_agenda_callcenter::text, ',' ORDER BY a.data_agenda, a.codigo_cliente) "
                                     "FROM velno_crm.agenda_callcenter a WHERE a.data_agenda >= velno.sysdate() AND NOT EXISTS "
                                     "(SELECT 1 FROM velno_crm.atendimento_callcenter t WHERE t.id_agenda_callcenter = a.id_agenda_callcenter) ")
                      + where);
    };
    struct Caso {
        int empresa, representante;
        QString where;
    } casos[] = {
        {0, 0, QString()},
        {1, 0, QStringLiteral("AND a.codigo_empresa = 1")},
        {2, 0, QStringLiteral("AND a.codigo_empresa = 2")},
        {1, 1, QStringLiteral("AND a.codigo_empresa = 1 AND EXISTS (SELECT 1 FROM velno_fin.cliente_representante r WHERE "
                              "r.codigo_cliente = a.codigo_cliente AND r.codigo_representante = 1 AND r.data_exclusao IS NULL)")},
    };
    for (const Caso& c : casos) {
        TF_TelemarketingAgendamentos w(conn());
        db::ClientDataSet& ds = *w.CDS_Agentamentos();
        ds.setParam(QStringLiteral("CODIGO_EMPRESA"), c.empresa);
        ds.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), c.representante);
        ds.open();
        QStringList ids;
        for (int r = 0; r < ds.recordCount(); ++r)
            ids << ds.text(r, ds.fieldIndex(QStringLiteral("ID_AGENDA_CALLCENTER")));
        EXPECT_EQ(ids.join(QLatin1Char(',')), esperado(c.where)) << c.empresa << "/" << c.representante;
        if (c.empresa == 0) {
            EXPECT_TRUE(ids.contains(QStringLiteral("1")) && ids.contains(QStringLiteral("9"))) << "both companies";
            const int r1 = int(ids.indexOf(QStringLiteral("1")));
            // The hour column holds eight characters.
            EXPECT_EQ(ds.text(r1, ds.fieldIndex(QStringLiteral("HORA_AGENDA"))).size(), 8);
            EXPECT_EQ(ds.text(r1, ds.fieldIndex(QStringLiteral("NOME_CONTATO"))), QStringLiteral("ROBERTO SILVA"));
        }
    }
}

// ---------------------------------------------------------------------------
// The three actions from the work list.

class SchedulingActions : public Scheduling {
protected:
    TF_Telemarketing& open()
    {
        w = std::make_unique<TF_Telemarketing>();
        w->show();
        return *w;
    }
    // The work list is destroyed before the base fixture clears the global library instance it
    // uses.
    void TearDown() override
    {
        w.reset();
        Scheduling::TearDown();
    }
    std::unique_ptr<TF_Telemarketing> w;
};

TEST_F(SchedulingActions, NewScheduleFromTheRowAndReload)
{
    TF_Telemarketing& f = open();
    EXPECT_TRUE(f.B_NovoAgendamento->isEnabled());
    // The tooltip must not announce the action as coming "breve".
    EXPECT_FALSE(f.B_NovoAgendamento->toolTip().contains(QStringLiteral("breve")));
    db::ClientDataSet& c = *f.CDS_Telemarketing();
    ASSERT_TRUE(c.locate(QStringLiteral("CODIGO_CLIENTE"), 1001));
    const int antes = agendas();
    testsupport::ModalSeam seam;
    // 1001 has one agent: straight to the dialog, editing the row's schedule 1.
    seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
        auto* a = static_cast<TF_AgendamentoTelemarketing*>(d);
        EXPECT_EQ(a->edtCodigo->text(), QStringLiteral("1"));
        a->CDS_Agenda()->edit();
        a->CDS_Agenda()->fieldByName(QStringLiteral("NOME_CONTATO")).setValue(QStringLiteral("ROBERTO S"));
        click(a, QStringLiteral("B_Gravar"));
    });
    QTest::mouseClick(f.B_NovoAgendamento, Qt::LeftButton);
    EXPECT_EQ(seam.pending(), 0);
    EXPECT_EQ(agendas(), antes);
    // The work list is located again because it was reloaded after the dialog closed. The reload
    // is what shows the edited contact.
    ASSERT_TRUE(c.locate(QStringLiteral("CODIGO_CLIENTE"), 1001));
    EXPECT_EQ(c.fieldByName(QStringLiteral("NOME_CONTATO")).asString(), QStringLiteral("ROBERTO S")) << "the list was reloaded";

    // 1002 has two agents: the choice first, then a new... its own schedule 2.
    ASSERT_TRUE(c.locate(QStringLiteral("CODIGO_CLIENTE"), 1002));
    // Customer 1002 has two agents, so the choice window comes first. Cancelling it opens no
    // scheduling dialog, and the empty pending count confirms nothing else was queued.
    seam.expect(QStringLiteral("F_TelemarketingSelecionaAgente"), [&](QDialog* d) { click(d, QStringLiteral("B_Cancelar")); });
    QTest::mouseClick(f.B_NovoAgendamento, Qt::LeftButton);
    EXPECT_EQ(seam.pending(), 0);
}

TEST_F(SchedulingActions, PurchaseDayAndFutureSchedulesFromTheWorkList)
{
    TF_Telemarketing& f = open();
    db::ClientDataSet& c = *f.CDS_Telemarketing();
    ASSERT_TRUE(c.locate(QStringLiteral("CODIGO_CLIENTE"), 1010));
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_TelemarketingDiaCompra"), [&](QDialog* d) {
        auto* w = static_cast<TF_TelemarketingDiaCompra*>(d);
        // Every one of the six day boxes is clicked, starting from the customer's unticked days,
        // and the flags add up to 6.
        for (fw::DBCheckBox* ck : w->ckbDias)
            QTest::mouseClick(ck, Qt::LeftButton);
        click(w, QStringLiteral("B_Sair"));
    });
    QTest::mouseClick(f.B_AgendaSemanal, Qt::LeftButton);
    EXPECT_EQ(scalar(QStringLiteral("SELECT compra_seg + compra_ter + compra_qua + compra_qui + compra_sex + compra_sab "
                                    "FROM velno_fin.cliente WHERE codigo_cliente = 1010")),
              QStringLiteral("6"));

    // The future schedules of company 1, only the agent's customers.
    f.ckbMeusClientes->setChecked(true);
    const int i = f.cbEmpresa->findData(1);
    ASSERT_GE(i, 0);
    f.cbEmpresa->setCurrentIndex(i);
    int linhas = -1;
    seam.expect(QStringLiteral("F_TelemarketingAgendamentos"), [&](QDialog* d) {
        auto* w = static_cast<TF_TelemarketingAgendamentos*>(d);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Telemarketing Agendamentos Futuros"));
        linhas = w->CDS_Agentamentos()->recordCount();
        auto visivel = [&](const char* campo) {
            for (const auto& col : w->grdAgendamentos->gridColumns())
                if (col.fieldName == QLatin1String(campo))
                    return col.visible;
            return false;
        };
        // For company 1 customers are named by trade name, so that column is shown and the
        // company-name column is hidden.
        EXPECT_TRUE(visivel("NOME_FANTASIA_CLIENTE")); // company 1 names customers by trade name
        EXPECT_FALSE(visivel("RAZAO_SOCIAL_CLIENTE"));
        click(w, QStringLiteral("B_Sair"));
    });
    QTest::mouseClick(f.B_ConsultaAgendamentos, Qt::LeftButton);
    EXPECT_GT(linhas, 0);

    // Nothing ahead: the information box instead of the window.
    tdb->adminExec(QStringLiteral("DELETE FROM velno_crm.agenda_callcenter a WHERE NOT EXISTS "
                                  "(SELECT 1 FROM velno_crm.atendimento_callcenter t WHERE t.id_agenda_callcenter = a.id_agenda_callcenter)"));
    testsupport::ScriptedDialogs boxes;
    boxes.expect(fw::DialogKind::Information, QString(),
                 QStringLiteral("Não existe(m) agendamento(s) para a empresa selecionada! "));
    QTest::mouseClick(f.B_ConsultaAgendamentos, Qt::LeftButton);
}

} // namespace

namespace {

// The three dialogs as an agent sees them, written to $VELNO_SCREENSHOT_DIR
// (or a temporary folder) for a look.
TEST_F(Scheduling, DialogsRender)
{
    // `tmp` is the fixture's temporary configuration folder. It serves as the picture folder when
    // no other is named.
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SCREENSHOT_DIR") ? tmp.path() : qEnvironmentVariable("VELNO_SCREENSHOT_DIR");
    auto salva = [&](QWidget* w, const QString& nome) {
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        // A width above 200 shows the dialog really drew something.
        EXPECT_GT(img.width(), 200) << nome.toStdString();
        EXPECT_TRUE(img.save(dir + QLatin1Char('/') + nome)) << nome.toStdString();
    };
    // The four expectations are used in the order the calls below open them: agent choice,
    // scheduling, purchase days, then future schedules.
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_TelemarketingSelecionaAgente"), [&](QDialog* d) {
        salva(d, QStringLiteral("seleciona_agente.png"));
        click(d, QStringLiteral("B_Ok"));
    });
    seam.expect(QStringLiteral("F_AgendamentoTelemarketing"), [&](QDialog* d) {
        auto* w = static_cast<TF_AgendamentoTelemarketing*>(d);
        QApplication::setActiveWindow(w);
        w->edtTipoOcorrencia->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(w->edtTipoOcorrencia, QStringLiteral("5"));
        w->cbContato->setFocus(Qt::TabFocusReason);
        salva(d, QStringLiteral("agendamento.png"));
        click(d, QStringLiteral("B_Cancelar"));
    });
    seam.expect(QStringLiteral("F_TelemarketingDiaCompra"), [&](QDialog* d) {
        salva(d, QStringLiteral("dia_compra.png"));
        click(d, QStringLiteral("B_Cancelar"));
    });
    seam.expect(QStringLiteral("F_TelemarketingAgendamentos"), [&](QDialog* d) {
        static_cast<TF_TelemarketingAgendamentos*>(d)->resize(1000, 360);
        salva(d, QStringLiteral("agendamentos.png"));
        click(d, QStringLiteral("B_Sair"));
    });
    Escolha e = escolhe(1002, 2);
    TF_AgendamentoTelemarketing a(conn());
    // The agent chosen in the first window feeds the scheduling dialog.
    a.incluirAgendamento(0, 1001, 1, QStringLiteral("Supermercado Bom Preço"), e.codigo, e.nome);
    TF_TelemarketingDiaCompra dc(conn());
    dc.setarDiaCompra(1009);
    TF_TelemarketingAgendamentos ag(conn());
    // The future-schedules window is opened by hand, with its dataset opened first, since no
    // work-list button is used here.
    ag.CDS_Agentamentos()->open();
    ag.showModal();
}

} // namespace
