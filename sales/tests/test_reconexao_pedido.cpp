// The order taken in a call survives a lost database session: the agent's
// backend ended before, during or after an item is stored leaves exactly the
// committed items in the database, the new session's temporary items rebuilt
// from them, and the call's item list re-read from the database.
#include "PedidoNovoFixture.h"
#include "test_dm_fixture.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "sales/ItemPedidoFluxo.h"

#include <atomic>
#include <thread>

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
