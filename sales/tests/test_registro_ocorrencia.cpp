// Registering an occurrence without a window, on the fixed test data
// (agent mariana = representative 1, company 1; occurrence types 1-7 of
// erpdb/sql/72_worklist.sql, 3 being company 1's cancellation type; 4, 5
// and 6 ask for a return call).
#include "sales/RegistroOcorrencia.h"
#include "test_ocorrencia_fixture.h"

#include "db/ClientDataSet.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <QStringList>

using namespace sales;

namespace {

class Ocorrencia : public OcorrenciaFixture {
protected:
    QDateTime agora() { return db::DataHoraServidor(conn()); }

    // From the work list, on customer 1001's schedule 1 (today 14:00).
    static ContextoOcorrencia listaTrabalho1001()
    {
        NovoAtendimento a;
        a.idAgendaCallcenter = 1;
        a.idAgenteVendas = 1;
        a.nomeContato = QStringLiteral("ROBERTO SILVA");
        a.telefone = QStringLiteral("(11) 3333-0000");
        return ContextoOcorrencia::daListaTrabalho(1001, 2, 1, a);
    }
    static DadosOcorrencia dados(int tipo, const QDateTime& data = {})
    {
        DadosOcorrencia d;
        d.chamada = Chamada::Ativa;
        d.idTipoOcorrencia = tipo;
        d.observacao = QStringLiteral("Comprador pediu retorno");
        d.dataAgenda = data;
        d.nomeContato = QStringLiteral("ROBERTO SILVA");
        d.telefone = QStringLiteral("(11)3222-1001");
        return d;
    }

    // The next insert into the occurrence history fails while the table
    // public.falha_ocorrencia has a row (a database error at the last
    // statement of an OK).
    void falhaNaOcorrencia()
    {
        tdb->adminExec(QStringLiteral(
            "CREATE TABLE public.falha_ocorrencia (x int);"
            "INSERT INTO public.falha_ocorrencia VALUES (1);"
            "CREATE FUNCTION public.tg_falha_ocorrencia() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$"
            " BEGIN IF EXISTS (SELECT 1 FROM public.falha_ocorrencia) THEN"
            "   RAISE EXCEPTION 'histórico indisponível' USING ERRCODE = 'VL999'; END IF; RETURN NEW; END $$;"
            "CREATE TRIGGER falha BEFORE INSERT ON velno_crm.historico_ocorrencia"
            " FOR EACH ROW EXECUTE FUNCTION public.tg_falha_ocorrencia();"));
    }
};

// ---------------------------------------------------------------- plain rules

TEST(OcorrenciaRegras, AWorkListRowWithoutScheduleDateIsRefusedBeforeAnyStatement)
{
    EXPECT_FALSE(linhaPermiteRegistro(QVariant()));
    EXPECT_FALSE(linhaPermiteRegistro(QVariant(QMetaType(QMetaType::QDateTime))));
    EXPECT_FALSE(linhaPermiteRegistro(QDateTime()));
    EXPECT_TRUE(linhaPermiteRegistro(QDateTime(QDate(2026, 12, 16), QTime(14, 0))));
    EXPECT_EQ(mensagemRegistroSemAgendamento(),
              QStringLiteral("Atenção! Não é permitido registrar Ocorrências para Clientes sem Agendamento! "));
}

// ---------------------------------------------------------------- the lists

// The cancellation type of the call's company is never offered; the rest
// come by DESCRICAO. A company without call-centre parameters offers all.
TEST_F(Ocorrencia, TypesLeaveOutTheCompanysCancellationTypeAndComeByDescription)
{
    tdb->adminExec(QStringLiteral("UPDATE velno_crm.parametro_callcenter SET id_tipo_ocorrenciacancelamento = 7"
                                  " WHERE codigo_empresa = 2"));
    struct Caso {
        int empresa;
        const char* ids;
    } casos[] = {
        // 7 CLIENTE COM ESTOQUE, 5 CLIENTE NÃO ATENDEU, 2 CLIENTE SEM INTERESSE,
        // 6 COMPRADOR AUSENTE, 3 PEDIDO CANCELADO, 4 RETORNAR LIGAÇÃO, 1 VENDA REALIZADA
        {1, "7 5 2 6 4 1"},
        {2, "5 2 6 3 4 1"},
        {99, "7 5 2 6 3 4 1"},
    };
    for (const Caso& c : casos) {
        RegistroOcorrencia r(conn(), ContextoOcorrencia::daChamada(1004, 1, c.empresa, 1, false));
        r.abre();
        QStringList ids;
        for (const TipoOcorrencia& t : r.tipos())
            ids << t.id.toString();
        EXPECT_EQ(ids.join(u' ').toStdString(), c.ids) << "empresa " << c.empresa;
        // The first type is the chosen one.
        ASSERT_TRUE(r.tipoEscolhido().has_value());
        EXPECT_EQ(r.tipoEscolhido()->id.toString(), ids.value(0));
    }
}

TEST_F(Ocorrencia, ContactsAndPhonesAreTheCustomersOwn)
{
    RegistroOcorrencia r(conn(), listaTrabalho1001());
    r.abre();
    EXPECT_EQ(r.contatos(), QStringList{QStringLiteral("ROBERTO SILVA")});
    QStringList fones;
    for (const TelefoneCliente& t : r.telefones())
        fones << t.telefone + u'/' + t.tipo;
    EXPECT_EQ(fones, (QStringList{QStringLiteral("(11)3222-1001/Comercial"), QStringLiteral("(11)98888-1001/Celular"),
                                  QStringLiteral("(55)3222-9999/Recado")}));
}

// A type that asks for a return call proposes the ERP's date; any other
// keeps the row's DATA (tomorrow by the server clock), which is what is sent.
TEST_F(Ocorrencia, ChoosingATypeProposesTheReturnDateOnlyWhenTheTypeAsksForOne)
{
    RegistroOcorrencia r(conn(), listaTrabalho1001());
    r.abre();
    const QDateTime amanha = agora().addDays(1);
    for (int id : {4, 5, 6}) {
        const auto t = r.escolheTipo(id);
        ASSERT_TRUE(t.has_value()) << id;
        EXPECT_TRUE(t->exigeAgendamento) << id;
        EXPECT_EQ(t->data, QDateTime::fromString(scalar(QStringLiteral(
                                "SELECT to_char(pkg_historico_ocorrencia.retorna_data_agendamento(%1, 1001),"
                                " 'YYYY-MM-DD\"T\"HH24:MI:SS')").arg(id)), Qt::ISODate))
            << id;
        EXPECT_EQ(r.tipoEscolhido()->data, t->data) << id;
    }
    const auto sem = r.escolheTipo(2);
    ASSERT_TRUE(sem.has_value());
    EXPECT_FALSE(sem->exigeAgendamento);
    EXPECT_LE(qAbs(sem->data.secsTo(amanha)), 60);
    EXPECT_FALSE(r.escolheTipo(3).has_value()); // the cancellation type is not offered
    EXPECT_EQ(r.tipoEscolhido()->id.toInt(), 2);
}

// ---------------------------------------------------------------- the checks of OK

// The scheduling dialog's checks, for types that ask for a return call
// only; a refused OK writes nothing.
TEST_F(Ocorrencia, OkChecksTheTypeAndTheReturnDateBeforeWritingAnything)
{
    const QDateTime t0 = agora();
    const QDate amanha = t0.date().addDays(1);
    struct Caso {
        const char* nome;
        QVariant tipo;
        QDateTime data;
        FalhaAgendamento falha;
    } casos[] = {
        {"no type", QVariant(), t0.addDays(1), FalhaAgendamento::TipoOcorrencia},
        {"cancellation type", 3, t0.addDays(1), FalhaAgendamento::TipoOcorrencia},
        {"unknown type", 99, t0.addDays(1), FalhaAgendamento::TipoOcorrencia},
        {"return call without date", 4, QDateTime(), FalhaAgendamento::DataAgenda},
        {"return call at midnight", 4, QDateTime(amanha, QTime(0, 0)), FalhaAgendamento::SemHorario},
        {"return call in the past", 5, t0.addSecs(-120), FalhaAgendamento::DataPassada},
    };
    const int h = historicos(), a = atendimentos(), g = agendas();
    for (const Caso& c : casos) {
        RegistroOcorrencia r(conn(), listaTrabalho1001());
        r.abre();
        DadosOcorrencia d = dados(0, c.data);
        d.idTipoOcorrencia = c.tipo;
        const ResultadoOcorrencia res = r.confirma(d);
        EXPECT_FALSE(res.gravada) << c.nome;
        EXPECT_EQ(res.falha, c.falha) << c.nome;
        EXPECT_EQ(res.mensagem, mensagemAgendamento(c.falha)) << c.nome;
        EXPECT_EQ(conn().transactionDepth(), 0) << c.nome;
    }
    EXPECT_EQ(historicos(), h);
    EXPECT_EQ(atendimentos(), a);
    EXPECT_EQ(agendas(), g);

    // A type without return call ignores the date given: a past one passes,
    // and the row's DATA is sent.
    RegistroOcorrencia r(conn(), listaTrabalho1001());
    r.abre();
    const ResultadoOcorrencia res = r.confirma(dados(2, t0.addDays(-3)));
    EXPECT_TRUE(res.gravada);
    for (const TipoOcorrencia& t : r.tipos())
        if (t.id.toInt() == 2)
            EXPECT_EQ(res.dataAgenda, t.data);
}

// ---------------------------------------------------------------- what OK writes

// From the work list: the attendance (start at opening, end at OK, the
// row's schedule, agent, contact and phone), the past unattended schedules
// removed, the direction, the occurrence and the return call -- and the
// work list shows the customer as attended today.
TEST_F(Ocorrencia, FromTheWorkListOkWritesTheAttendanceTheOccurrenceAndTheReturnCall)
{
    // 1001: a past schedule never attended (removed), a past one attended
    // (kept), a future one (kept).
    tdb->adminExec(QStringLiteral(
        "INSERT INTO velno_crm.agenda_callcenter (id_agenda_callcenter, codigo_empresa, id_agente_vendas, codigo_cliente,"
        " data_agenda, id_tipo_ocorrencia) VALUES"
        " (101, 1, 1, 1001, velno.sysdate() - interval '3 days', 4),"
        " (102, 1, 1, 1001, velno.sysdate() - interval '4 days', 4),"
        " (103, 1, 1, 1001, velno.sysdate() + interval '5 days', 4);"
        "INSERT INTO velno_crm.atendimento_callcenter (id_atendimento_callcenter, codigo_empresa, id_agenda_callcenter,"
        " codigo_cliente, id_agente_vendas, inicio_atendimento) VALUES (101, 1, 102, 1001, 1, velno.sysdate() - interval '4 days')"));
    const int h = historicos(), a = atendimentos(), g = agendas();

    RegistroOcorrencia r(conn(), listaTrabalho1001());
    r.abre();
    const QDateTime aberto = agora();
    const QDateTime retorno = QDateTime(aberto.date().addDays(2), QTime(10, 30));
    const ResultadoOcorrencia res = r.confirma(dados(4, retorno));
    ASSERT_TRUE(res.gravada) << res.mensagem.toStdString();
    EXPECT_EQ(conn().transactionDepth(), 0);
    const QString id = QString::number(res.idAtendimentoCallcenter, 'f', 0);

    EXPECT_EQ(atendimentos(), a + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT concat_ws('|', codigo_empresa, id_agenda_callcenter, codigo_cliente,"
                                    " id_agente_vendas, nome_contato, telefone, tipo_atendimento,"
                                    " final_atendimento >= inicio_atendimento AND inicio_atendimento <= velno.sysdate())"
                                    " FROM velno_crm.atendimento_callcenter WHERE id_atendimento_callcenter = %1").arg(id)),
              QStringLiteral("1|1|1001|1|ROBERTO SILVA|(11) 3333-0000|A|t"));
    EXPECT_EQ(conta(QStringLiteral("velno_crm.agenda_callcenter"), QStringLiteral("id_agenda_callcenter IN (101, 102, 103, 1)")), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM velno_crm.agenda_callcenter WHERE id_agenda_callcenter = 101")),
              QStringLiteral("0"));

    EXPECT_EQ(historicos(), h + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT concat_ws('|', id_tipo_ocorrencia, observacao, coalesce(sequencial_pedido, -1),"
                                    " codigo_empresa, codigo_cliente, to_char(data_agenda, 'DD/MM HH24:MI'), nome_contato,"
                                    " telefone, id_agente_vendas, finalizar_venda_sem_fechar, cancelar_fechamento_ped)"
                                    " FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = %1").arg(id)),
              QStringLiteral("4|Comprador pediu retorno|-1|1|1001|%1|ROBERTO SILVA|(11)3222-1001|2|0|0")
                  .arg(retorno.toString(QStringLiteral("dd/MM HH:mm"))));
    // The return call: one new open schedule (one removed, one added).
    EXPECT_EQ(agendas(), g - 1 + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT concat_ws('|', codigo_empresa, id_agente_vendas, id_tipo_ocorrencia,"
                                    " nome_contato, telefone) FROM velno_crm.agenda_callcenter"
                                    " WHERE codigo_cliente = 1001 AND data_agenda = TIMESTAMP '%1'")
                         .arg(retorno.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))),
              QStringLiteral("1|2|4|ROBERTO SILVA|(11)3222-1001"));

    // The work list: 1001 is attended today, on its schedule 1.
    db::Query wl(conn(), QStringLiteral("SELECT tipo, id_agenda_callcenter, data_atendimento"
                                        "  FROM pkg_agenda_callcenter.ppl_clientes_telemarketing(1, 'T', NULL)"
                                        " WHERE codigo_cliente = 1001"));
    wl.open();
    ASSERT_EQ(wl.rowCount(), 1);
    EXPECT_EQ(wl.value(0, 0).toString(), QStringLiteral("L"));
    EXPECT_EQ(wl.value(0, 1).toInt(), 1);
    EXPECT_EQ(wl.value(0, 2).toDateTime(),
              QDateTime::fromString(scalar(QStringLiteral("SELECT to_char(inicio_atendimento, 'YYYY-MM-DD\"T\"HH24:MI:SS')"
                                                          " FROM velno_crm.atendimento_callcenter"
                                                          " WHERE id_atendimento_callcenter = %1").arg(id)),
                                    Qt::ISODate));

    // A second OK of the same use writes nothing more.
    const ResultadoOcorrencia de_novo = r.confirma(dados(2));
    EXPECT_TRUE(de_novo.gravada);
    EXPECT_EQ(de_novo.idAtendimentoCallcenter, res.idAtendimentoCallcenter);
    EXPECT_EQ(historicos(), h + 1);
    EXPECT_EQ(atendimentos(), a + 1);
}

// During a call: the call's attendance gets the direction (and the end time
// only when the occurrence closes the call); a type without return call
// makes no schedule.
TEST_F(Ocorrencia, DuringACallOkRecordsOnTheCallsAttendance)
{
    struct Caso {
        bool encerra;
        Chamada chamada;
        const char* esperado; // tipo_atendimento | end time changed
    } casos[] = {
        {false, Chamada::Passiva, "P|f"},
        {true, Chamada::Ativa, "A|t"},
    };
    for (const Caso& c : casos) {
        tdb->adminExec(QStringLiteral("UPDATE velno_crm.atendimento_callcenter SET tipo_atendimento = NULL,"
                                      " final_atendimento = TIMESTAMP '2020-01-01 10:00' WHERE id_atendimento_callcenter = 1"));
        const int h = historicos(), a = atendimentos(), g = agendas();
        RegistroOcorrencia r(conn(), ContextoOcorrencia::daChamada(1004, 1, 1, 1, c.encerra));
        r.abre();
        DadosOcorrencia d = dados(7);
        d.chamada = c.chamada;
        ASSERT_TRUE(r.confirma(d).gravada);
        EXPECT_EQ(scalar(QStringLiteral("SELECT concat_ws('|', tipo_atendimento, final_atendimento <> TIMESTAMP '2020-01-01 10:00')"
                                        " FROM velno_crm.atendimento_callcenter WHERE id_atendimento_callcenter = 1")),
                  QString::fromLatin1(c.esperado));
        EXPECT_EQ(historicos(), h + 1);
        EXPECT_EQ(atendimentos(), a);
        EXPECT_EQ(agendas(), g);
        EXPECT_EQ(r.resultado().idAtendimentoCallcenter, 1);
    }
}

// The database's refusals reach the caller with their own message and
// nothing of the OK stays.
TEST_F(Ocorrencia, TheDatabasesRefusalReachesTheCallerAndNothingStays)
{
    struct Caso {
        const char* nome;
        double atendimento;
        double cliente;
        const char* sqlState;
        const char* mensagem;
    } casos[] = {
        {"no such attendance", 999, 1004, "", "Atendimento 999 não encontrado."},
        {"another customer's attendance", 2, 1004, "VL062", "O atendimento 2 não é do cliente 1004."},
    };
    const int h = historicos();
    for (const Caso& c : casos) {
        RegistroOcorrencia r(conn(), ContextoOcorrencia::daChamada(c.cliente, 1, 1, c.atendimento, false));
        r.abre();
        try {
            r.confirma(dados(7));
            ADD_FAILURE() << c.nome << ": no error";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.sqlState(), QString::fromLatin1(c.sqlState)) << c.nome;
            EXPECT_EQ(e.message(), QString::fromUtf8(c.mensagem)) << c.nome;
        }
        EXPECT_FALSE(r.resultado().gravada) << c.nome;
        EXPECT_EQ(conn().transactionDepth(), 0) << c.nome;
    }
    EXPECT_EQ(historicos(), h);
}

// All or nothing in one transaction: a failure at the occurrence (the last
// statement) leaves no attendance and no removed schedule; the retry of the
// same use then records exactly one of each.
TEST_F(Ocorrencia, AFailedOkLeavesNothingAndItsRetryRecordsExactlyOneOccurrence)
{
    tdb->adminExec(QStringLiteral(
        "INSERT INTO velno_crm.agenda_callcenter (id_agenda_callcenter, codigo_empresa, id_agente_vendas, codigo_cliente,"
        " data_agenda, id_tipo_ocorrencia) VALUES (101, 1, 1, 1001, velno.sysdate() - interval '3 days', 4)"));
    falhaNaOcorrencia();
    const int h = historicos(), a = atendimentos(), g = agendas();

    RegistroOcorrencia r(conn(), listaTrabalho1001());
    r.abre();
    const DadosOcorrencia d = dados(4, agora().addDays(2));
    try {
        r.confirma(d);
        ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("VL999"));
        EXPECT_EQ(e.message(), QStringLiteral("histórico indisponível"));
    }
    EXPECT_FALSE(r.resultado().gravada);
    EXPECT_EQ(conn().transactionDepth(), 0);
    EXPECT_EQ(historicos(), h);
    EXPECT_EQ(atendimentos(), a);
    EXPECT_EQ(agendas(), g); // the past schedule is still there, no return call

    tdb->adminExec(QStringLiteral("DELETE FROM public.falha_ocorrencia"));
    const ResultadoOcorrencia res = r.confirma(d);
    ASSERT_TRUE(res.gravada);
    EXPECT_EQ(historicos(), h + 1);
    EXPECT_EQ(atendimentos(), a + 1);
    EXPECT_EQ(agendas(), g - 1 + 1);
    EXPECT_EQ(conta(QStringLiteral("velno_crm.historico_ocorrencia"),
                    QStringLiteral("id_atendimento_callcenter = %1").arg(res.idAtendimentoCallcenter)),
              1);
}

// Only what the OK began is committed: inside a caller's transaction the
// occurrence goes with that transaction.
TEST_F(Ocorrencia, InsideACallersTransactionTheOccurrenceFollowsThatTransaction)
{
    const int h = historicos(), a = atendimentos();
    {
        db::Transaction chamador(conn());
        RegistroOcorrencia r(conn(), listaTrabalho1001());
        r.abre();
        ASSERT_TRUE(r.confirma(dados(2)).gravada);
        EXPECT_EQ(conn().transactionDepth(), 1);
        chamador.rollback();
    }
    EXPECT_EQ(historicos(), h);
    EXPECT_EQ(atendimentos(), a);
}

// Cancel is not confirming: opening, choosing types and leaving write
// nothing and leave no transaction open.
TEST_F(Ocorrencia, LeavingWithoutOkWritesNothing)
{
    const int h = historicos(), a = atendimentos(), g = agendas();
    {
        RegistroOcorrencia r(conn(), listaTrabalho1001());
        r.abre();
        r.escolheTipo(4);
        r.escolheTipo(2);
        EXPECT_EQ(conn().transactionDepth(), 0);
    }
    EXPECT_EQ(historicos(), h);
    EXPECT_EQ(atendimentos(), a);
    EXPECT_EQ(agendas(), g);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM velno_crm.agenda_callcenter WHERE id_agenda_callcenter = 1")),
              QStringLiteral("1"));
}

// The attendance record on its own (shared with starting a call): both
// writes or neither.
TEST_F(Ocorrencia, TheAttendanceRecordAndTheScheduleCleanUpGoTogether)
{
    tdb->adminExec(QStringLiteral(
        "INSERT INTO velno_crm.agenda_callcenter (id_agenda_callcenter, codigo_empresa, id_agente_vendas, codigo_cliente,"
        " data_agenda, id_tipo_ocorrencia) VALUES (101, 1, 1, 1001, velno.sysdate() - interval '3 days', 4)"));
    NovoAtendimento n;
    n.idAgendaCallcenter = 1;
    n.idAgenteVendas = 1;
    const int a = atendimentos();
    const double id = registraAtendimento(conn(), 1001, 1, n, agora(), false);
    EXPECT_EQ(atendimentos(), a + 1);
    EXPECT_EQ(conta(QStringLiteral("velno_crm.agenda_callcenter"), QStringLiteral("id_agenda_callcenter = 101")), 0);
    EXPECT_EQ(conta(QStringLiteral("velno_crm.atendimento_callcenter"),
                    QStringLiteral("id_atendimento_callcenter = %1 AND final_atendimento IS NULL").arg(id)),
              1);
}

} // namespace
