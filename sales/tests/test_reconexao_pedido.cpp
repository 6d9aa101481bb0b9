// No call lost. The order taken in a call survives a lost database session:
// the agent's backend ended before, during or after an item is stored leaves
// exactly the committed items in the database, the new session's temporary
// items rebuilt from them, and the call's item list re-read from the
// database. A call whose program was killed is resumed with its attendance,
// order and items; two agents on one customer see each other's call, and a
// call left by a dead program expires and is taken.
#include "PedidoNovoFixture.h"
#include "ScriptedPrompts.h"
#include "test_dm_fixture.h"

#include "db/Connection.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/RegistroOcorrencia.h"
#include "sales/SessaoAtendimento.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <iostream>
#include <thread>

namespace sa = sales::sessao_atendimento;

namespace {

// The window's side of storing an item: the line value, the header written
// with the first item, messages recorded.
class Efeitos : public sales::EfeitosItemPedido {
public:
    std::function<void()> gravaCabecalho;
    QStringList mensagens;
    bool confirmaExclusao(const QString&, const QString& texto) override
    {
        ADD_FAILURE() << "unexpected question: " << texto.toStdString();
        return false;
    }
    void mostraErro(const QString& titulo, const QString& texto) override { mensagens << titulo + u'|' + texto; }
    void mostraAviso(const QString& texto) override { mensagens << QStringLiteral("aviso|") + texto; }
    void validaItem(db::ClientDataSet& item, bool) override
    {
        const db::Decimal q = item.fieldByName(u"QUANTIDADE").asDecimal();
        const db::Decimal v = item.fieldByName(u"VALOR_UNITARIO").asDecimal();
        item.fieldByName(u"VALOR_TOTAL").setAsDecimal((q * v).roundedTo(2));
    }
    void gravaCabecalhoPedido() override { gravaCabecalho(); }
};

enum class Quando { AntesDoItem, DuranteOItem, DepoisDoItem };

class ReconexaoPedido : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        if (IsSkipped())
            return;
        dm = novoModulo();
        dm->usarItensPedidoNovo(true);
        dm->aoReconectar = [this] { ++avisos; };
        fluxo = std::make_unique<sales::ItemPedidoFluxo>(*dm, efeitos);
        pedidoteste::criaLista(lista, true);
        efeitos.gravaCabecalho = [this] {
            db::ClientDataSet& p = dm->CDS_Pedido();
            p.post();
            p.edit();
        };
    }
    void TearDown() override
    {
        fluxo.reset();
        dm.reset();
        DMTest::TearDown();
    }
    QString pid() { return conn().exec(QStringLiteral("SELECT pg_backend_pid()"))->value(0, 0).toString(); }
    void terminate(const QString& p) { tdb->adminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 30000)").arg(p)); }
    // "product:quantity" of the order's stored items, read behind the module's back.
    QString itensGravados(qint64 pedido) const
    {
        return scalar(QStringLiteral("SELECT coalesce(string_agg(sequencial_produto || ':' || trim_scale(quantidade), ','"
                                     " ORDER BY sequencial_produto), '') FROM velno_ven.item_pedido WHERE sequencial_pedido = %1")
                          .arg(pedido));
    }
    // The same of the module's session's temporary items, with their values.
    QString temporarios()
    {
        db::Query q(conn(), QStringLiteral("SELECT coalesce(string_agg(sequencial_produto || ':' || trim_scale(quantidade)"
                                           " || ':' || trim_scale(valor_total), ',' ORDER BY sequencial_produto), '')"
                                           " FROM velno_crm.temp_item_pedido WHERE sequencial_item_pedido IS NOT NULL"));
        q.open();
        return q.scalar().toString();
    }
    // The call's item list as the window shows it.
    QString listaDeItens()
    {
        db::ClientDataSet& t = dm->CDS_TempItemPedido();
        QStringList out;
        for (int i = 0; i < t.recordCount(); ++i) {
            t.moveTo(i);
            out << QString::number(t.fieldByName(u"SEQUENCIAL_PRODUTO").asInteger()) + u':' +
                       t.fieldByName(u"QUANTIDADE").asDecimal().normalized().toString();
        }
        out.sort();
        return out.join(u',');
    }

    Efeitos efeitos;
    std::unique_ptr<sales::TDMTelemarketing> dm;
    std::unique_ptr<sales::ItemPedidoFluxo> fluxo;
    db::ClientDataSet lista{QStringLiteral("CDS_ConsultaPrecos")};
    int avisos = 0;
};

} // namespace

TEST_F(ReconexaoPedido, TheBackendEndedAroundAnItemLeavesExactlyTheCommittedItemsAndTheListReadFromTheDatabase)
{
    struct Case {
        Quando quando;
        const char* what;
        const char* gravados; // stored items after the second product
    } const cases[] = {
        {Quando::AntesDoItem, "before the item", "1:2.5,3:4"},
        {Quando::DuranteOItem, "while the item's transaction runs", "1:2.5"},
        {Quando::DepoisDoItem, "after the item", "1:2.5,3:4"},
    };
    // A slow check on stored items, so the session can be ended while the
    // item's transaction is under way.
    tdb->adminExec(QStringLiteral(
        "CREATE FUNCTION public.rx_item_lento() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN IF NEW.sequencial_produto = 3 AND current_setting('velno.rx_lento', true) = 'sim' THEN"
        " PERFORM pg_sleep(1.5); END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER rx_item_lento BEFORE INSERT ON velno_ven.item_pedido"
        " FOR EACH ROW EXECUTE FUNCTION public.rx_item_lento()"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dm.reset();
        fluxo.reset();
        dm = novoModulo();
        dm->usarItensPedidoNovo(true);
        dm->aoReconectar = [this] { ++avisos; };
        fluxo = std::make_unique<sales::ItemPedidoFluxo>(*dm, efeitos);
        avisos = 0;
        const qint64 pedido = pedidoteste::novoPedido(*dm, {.cliente = 1001, .agente = 1});
        pedidoteste::inclui(*fluxo, lista, 1, "2.5", "42.9", "KG");

        const QString antes = pid();
        if (c.quando == Quando::AntesDoItem) {
            terminate(antes);
            pedidoteste::inclui(*fluxo, lista, 3, "4", "9.25");
        } else if (c.quando == Quando::DuranteOItem) {
            conn().exec(QStringLiteral("SET velno.rx_lento = 'sim'"));
            std::thread t([&] {
                for (int i = 0; i < 200; ++i) {
                    if (scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND state = 'active'"
                                              " AND query ILIKE '%%INCLUIR_ITEM_PEDIDO%%'")
                                   .arg(antes))
                        == QStringLiteral("1")) {
                        terminate(antes);
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            try {
                pedidoteste::inclui(*fluxo, lista, 3, "4", "9.25");
                ADD_FAILURE() << "an item cut off was reported as stored";
            } catch (const db::DbError& e) {
                EXPECT_EQ(e.sqlState(), QStringLiteral("08006"));
                EXPECT_TRUE(e.message().contains(QStringLiteral("nada dela foi gravado"))) << e.message().toStdString();
            }
            t.join();
        } else {
            pedidoteste::inclui(*fluxo, lista, 3, "4", "9.25");
            terminate(antes);
        }
        // The window re-reads the items once the action has ended.
        dm->releItensPedido();
        EXPECT_EQ(avisos, 1) << "the window heard of the reconnection once";
        EXPECT_EQ(itensGravados(pedido), QString::fromLatin1(c.gravados));
        EXPECT_EQ(listaDeItens(), QString::fromLatin1(c.gravados));
        // The new session's temporary items are the stored ones, with the
        // line values the order's item list computes.
        EXPECT_EQ(temporarios(), QString::fromLatin1(c.gravados) == QLatin1String("1:2.5")
                                     ? QStringLiteral("1:2.5:107.25")
                                     : QStringLiteral("1:2.5:107.25,3:4:37"));
        EXPECT_NE(pid(), antes);
        // The call goes on: one more item is stored on the new session.
        pedidoteste::inclui(*fluxo, lista, 2, "1", "10");
        EXPECT_TRUE(itensGravados(pedido).contains(QStringLiteral("2:1")));
    }
    EXPECT_TRUE(efeitos.mensagens.isEmpty()) << efeitos.mensagens.join(u'\n').toStdString();
}

// The whole server restarted during a call (a private cluster only: the test
// runs when VELNO_TEST_REINICIA_CLUSTER names the cluster tool, erpdb/velno-db).
// The next item waits for the server to come back, and the call goes on with
// every stored item.
TEST_F(ReconexaoPedido, AServerRestartedDuringACallLosesNoStoredItem)
{
    const QString ferramenta = qEnvironmentVariable("VELNO_TEST_REINICIA_CLUSTER");
    if (ferramenta.isEmpty())
        GTEST_SKIP() << "restarts the cluster: set VELNO_TEST_REINICIA_CLUSTER=erpdb/velno-db on a private cluster";
    const QString pasta = qEnvironmentVariable("VELNO_DB_DIR");
    const qint64 pedido = pedidoteste::novoPedido(*dm, {.cliente = 1001, .agente = 1});
    pedidoteste::inclui(*fluxo, lista, 1, "2.5", "42.9", "KG");

    ASSERT_EQ(QProcess::execute(ferramenta, {QStringLiteral("stop"), pasta}), 0);
    QProcess inicio;
    inicio.start(ferramenta, {QStringLiteral("start"), pasta}); // comes up while the item waits
    pedidoteste::inclui(*fluxo, lista, 3, "4", "9.25");
    inicio.waitForFinished(120000);

    dm->releItensPedido();
    EXPECT_EQ(itensGravados(pedido), QStringLiteral("1:2.5,3:4"));
    EXPECT_EQ(listaDeItens(), QStringLiteral("1:2.5,3:4"));
    EXPECT_EQ(temporarios(), QStringLiteral("1:2.5:107.25,3:4:37"));
    EXPECT_EQ(avisos, 1);
}

namespace {

// A call as the work list starts it: the attendance and its row together.
double iniciaChamada(db::Connection& c, int cliente, int agente)
{
    db::Transaction tx(c);
    const double id = sales::registraAtendimento(c, cliente, 1, sales::NovoAtendimento{0, double(agente), {}, {}},
                                                 db::DataHoraServidor(c), false);
    sa::toma(c, id, 1, cliente);
    tx.commit();
    return id;
}

} // namespace

// Runs only as the child of the test below: a call with two items on the
// database it is given, then it waits to be killed.
TEST(ChamadaInterrompidaFilho, TakesACallAndWaits)
{
    if (qEnvironmentVariableIsEmpty("VELNO_FILHO_SERVER"))
        GTEST_SKIP() << "run by ReconexaoPedido.ACallWhoseProgramWasKilledIsResumedWithItsAttendanceOrderAndItems";
    db::Connection c;
    c.setParams({qEnvironmentVariable("VELNO_FILHO_SERVER"), qEnvironmentVariable("VELNO_FILHO_USER"),
                 qEnvironmentVariable("VELNO_FILHO_PASSWORD"), {{QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}}});
    c.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
    c.open();
    ScriptedPrompts prompts;
    sales::TDMTelemarketing dm(c, prompts, sales::DMOwner::Atendimento);
    dm.usarItensPedidoNovo(true);
    Efeitos efeitos;
    efeitos.gravaCabecalho = [&dm] {
        db::ClientDataSet& p = dm.CDS_Pedido();
        p.post();
        p.edit();
    };
    sales::ItemPedidoFluxo fluxo(dm, efeitos);
    db::ClientDataSet lista{QStringLiteral("CDS_ConsultaPrecos")};
    pedidoteste::criaLista(lista, true);
    const double atendimento = iniciaChamada(c, 1001, 1);
    const qint64 pedido = pedidoteste::novoPedido(dm, {.cliente = 1001, .agente = 1});
    pedidoteste::inclui(fluxo, lista, 1, "2.5", "42.9", "KG");
    pedidoteste::inclui(fluxo, lista, 3, "4", "9.25");
    std::cout << "PRONTO " << qint64(atendimento) << ' ' << pedido << std::endl;
    QThread::sleep(120); // killed long before
    ADD_FAILURE() << "the child was not killed";
}

TEST_F(ReconexaoPedido, ACallWhoseProgramWasKilledIsResumedWithItsAttendanceOrderAndItems)
{
    const db::ConnectionParams p = tdb->params();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELNO_FILHO_SERVER"), p.server);
    env.insert(QStringLiteral("VELNO_FILHO_USER"), p.user);
    env.insert(QStringLiteral("VELNO_FILHO_PASSWORD"), p.password);
    const auto pedidosDoCliente = [this] {
        return scalar(QStringLiteral("SELECT count(*) FROM velno_ven.pedido WHERE codigo_cliente = 1001")).toInt();
    };
    const int pedidosAntes = pedidosDoCliente();
    QProcess filho;
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::SeparateChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ChamadaInterrompidaFilho.*")});
    ASSERT_TRUE(filho.waitForStarted());
    QByteArray saida;
    const QDeadlineTimer limite(90000);
    while (!saida.contains('\n') || !saida.contains("PRONTO")) {
        if (limite.hasExpired() || filho.state() != QProcess::Running)
            break;
        filho.waitForReadyRead(500);
        saida += filho.readAllStandardOutput();
    }
    const QList<QByteArray> partes = saida.mid(saida.indexOf("PRONTO")).split('\n').value(0).split(' ');
    ASSERT_EQ(partes.size(), 3) << saida.constData() << filho.readAllStandardError().constData();
    const double atendimento = partes[1].toDouble();
    const double pedido = partes[2].toDouble();
    filho.kill(); // the host dies in the middle of the call
    filho.waitForFinished();
    const QString inicio = scalar(QStringLiteral("SELECT to_char(inicio_atendimento, 'YYYY-MM-DD HH24:MI:SS')"
                                                 " FROM velno_crm.atendimento_callcenter WHERE id_atendimento_callcenter = %1")
                                      .arg(atendimento));

    // The agent starts the customer again: the call is found, with its order.
    const sa::Situacao s = sa::situacao(sa::chamadas(conn(), 1, 1001), db::UsuarioBanco(conn()));
    EXPECT_EQ(s.decisao, sa::Decisao::Interrompida);
    EXPECT_EQ(s.chamada.idAtendimento, atendimento);
    EXPECT_EQ(s.chamada.sequencialPedido, pedido);
    EXPECT_EQ(s.chamada.inicioAtendimento.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), inicio)
        << "the elapsed time counts from the original start";
    ASSERT_TRUE(sa::retoma(conn(), atendimento));

    // One attendance, one order, the items intact.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) || '|' || count(*) FILTER (WHERE final_atendimento IS NULL)"
                                    " FROM velno_crm.atendimento_callcenter WHERE codigo_cliente = 1001")),
              QStringLiteral("1|1"));
    EXPECT_EQ(pedidosDoCliente(), pedidosAntes + 1);
    EXPECT_EQ(itensGravados(qint64(pedido)), QStringLiteral("1:2.5,3:4"));
    // The resumed call opens the order it left: its items from the database.
    dm->Query_State = QStringLiteral("Edit");
    dm->usarItensPedidoNovo(false);
    dm->chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), pedido}});
    EXPECT_EQ(dm->CDS_ItemPedidoEdicao().recordCount(), 2);
}

TEST_F(ReconexaoPedido, ASecondAgentSeesTheFirstsCallAndTakesItOnlyOnceItHasExpired)
{
    const double id = iniciaChamada(conn(), 1002, 1);
    db::Connection joao;
    joao.setParams(tdb->params(tdb->agents().value(1)));
    joao.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
    joao.open();
    const QString loginJoao = db::UsuarioBanco(joao);
    auto situacaoDe = [](db::Connection& c, const QString& login) { return sa::situacao(sa::chamadas(c, 1, 1002), login); };

    // While the call is alive: the second agent is told by whom and since when.
    sa::Situacao s = situacaoDe(joao, loginJoao);
    ASSERT_EQ(s.decisao, sa::Decisao::EmAtendimento);
    EXPECT_EQ(s.chamada.idAtendimento, id);
    EXPECT_EQ(s.chamada.texto, QStringLiteral("%1 desde %2")
                                   .arg(scalar(QStringLiteral("SELECT nome_fantasia FROM velno_fin.representante"
                                                              " WHERE codigo_representante = 1")),
                                        s.chamada.desde.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    EXPECT_TRUE(sa::perguntaEmAtendimento(s.chamada).contains(s.chamada.texto));
    EXPECT_FALSE(sa::retoma(joao, id)) << "a live call is never taken";

    // Renewed while it lives; never inside the call's own transaction.
    auto atraso = [&] {
        tdb->adminExec(QStringLiteral("UPDATE velno_crm.sessao_atendimento SET renovada_em = renovada_em - interval '%1 seconds'"
                                      " WHERE id_atendimento_callcenter = %2")
                           .arg(sa::kValidadeSegundos + 5)
                           .arg(id));
    };
    sa::Renovacao renovacao(conn(), id);
    atraso();
    {
        db::Transaction tx(conn());
        renovacao.renovaAgora();
        tx.rollback();
    }
    EXPECT_EQ(situacaoDe(joao, loginJoao).decisao, sa::Decisao::Interrompida) << "not renewed inside a transaction";
    renovacao.renovaAgora();
    EXPECT_EQ(situacaoDe(joao, loginJoao).decisao, sa::Decisao::EmAtendimento);

    // The first program dies: its call expires and the second agent takes it.
    atraso();
    s = situacaoDe(joao, loginJoao);
    ASSERT_EQ(s.decisao, sa::Decisao::Interrompida);
    EXPECT_TRUE(sa::retoma(joao, id));
    EXPECT_FALSE(sa::retoma(conn(), id)) << "taken once";
    EXPECT_EQ(situacaoDe(conn(), db::UsuarioBanco(conn())).decisao, sa::Decisao::EmAtendimento);

    // The call ends: the customer is free again.
    sa::libera(joao, id);
    EXPECT_EQ(situacaoDe(conn(), db::UsuarioBanco(conn())).decisao, sa::Decisao::Livre);
}
