// The work list marks a customer whose call is in progress: another agent's
// live call by name and time, a call to resume (the agent's own, or one whose
// program stopped renewing it) as interrupted, and nothing once it ended.
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/RegistroOcorrencia.h"
#include "sales/SessaoAtendimento.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "worklist/WorkListStatements.h"

#include <gtest/gtest.h>

namespace sa = sales::sessao_atendimento;

namespace {

class AtendimentoEmCurso : public testsupport::ModuleDatabaseTest {
protected:
    // "EM_ATENDIMENTO|ATENDIMENTO_INTERROMPIDO" of the customer's row in the
    // work list of the session `c`.
    static QString marca(db::Connection& c, int cliente)
    {
        db::Query q(c, worklist::qTelemarketing().sql);
        q.setParam(QStringLiteral("MEUS_CLIENTES"), 0);
        q.setParam(QStringLiteral("P_TIPO_VISUALIZACAO"), QStringLiteral("T"));
        q.setParam(QStringLiteral("P_DATA_INICIO_SEMANA"), db::DataHoraServidor(c).date());
        q.open();
        for (int i = 0; i < q.rowCount(); ++i)
            if (q.value(i, QStringLiteral("CODIGO_CLIENTE")).toInt() == cliente)
                return q.value(i, QStringLiteral("EM_ATENDIMENTO")).toString() + u'|' +
                       q.value(i, QStringLiteral("ATENDIMENTO_INTERROMPIDO")).toString();
        return QStringLiteral("customer not listed");
    }
};

TEST_F(AtendimentoEmCurso, TheWorkListMarksACallInProgressUntilItEnds)
{
    db::Connection joao;
    joao.setParams(tdb->params(tdb->agents().value(1)));
    joao.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
    joao.open();
    ASSERT_EQ(marca(joao, 1003), QStringLiteral("|0"));

    double id = 0;
    {
        db::Transaction tx(conn());
        id = sales::registraAtendimento(conn(), 1003, 1, sales::NovoAtendimento{0, 1, {}, {}}, db::DataHoraServidor(conn()), false);
        sa::toma(conn(), id, 1, 1003);
        tx.commit();
    }
    const sa::Chamada chamada = sa::chamadas(joao, 1, 1003).value(0);
    ASSERT_FALSE(chamada.texto.isEmpty());
    EXPECT_EQ(marca(joao, 1003), chamada.texto + QStringLiteral("|0")) << "another agent's live call: by whom, since when";
    EXPECT_TRUE(marca(conn(), 1003).endsWith(QStringLiteral("|1"))) << "the agent's own call is one to resume";

    tdb->adminExec(QStringLiteral("UPDATE velno_crm.sessao_atendimento SET renovada_em = renovada_em - interval '%1 seconds'")
                       .arg(sa::kValidadeSegundos + 5));
    const QString interrompido = marca(joao, 1003);
    EXPECT_TRUE(interrompido.startsWith(QStringLiteral("Interrompido (início "))) << interrompido.toStdString();
    EXPECT_TRUE(interrompido.endsWith(QStringLiteral("|1")));

    sa::libera(conn(), id);
    EXPECT_EQ(marca(joao, 1003), QStringLiteral("|0"));
}

} // namespace
