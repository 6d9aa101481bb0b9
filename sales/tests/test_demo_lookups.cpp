// The demo sells: every commercial lookup of the call session returns rows on
// the demo data. The test copies the template, empties it back to the rows
// every scale starts from and runs the demo generator in it, the same one
// that `velno-db init --scale demo` runs.
#include "SessionLookupStatements.h"
#include "db/Query.h"
#include "test_dm_fixture.h"

#include <QDate>
#include <QStringList>

using sales::session::lookupStatements;

namespace {

class DemoLookup : public DMTest {
protected:
    bool openConnection() const override { return false; }
    void SetUp() override
    {
        DMTest::SetUp();
        if (IsSkipped())
            return;
        tdb->adminExec(QStringLiteral("SELECT velno_setup.restaura_base()"));
        tdb->adminExec(QStringLiteral("SELECT velno_setup.gera_escala('demo')"));
        conn().open();
    }

    // The values of every parameter the lookups name, for one agent in one
    // company and one of its customers: the company's standard table (its
    // code is the company's), cash, boleto, product 1, today.
    QVariantMap valores(int agente, int empresa, int cliente)
    {
        const int regiao =
            scalar(QStringLiteral("SELECT sequencial_regiao_venda FROM velno_fin.cliente WHERE codigo_cliente = %1").arg(cliente))
                .toInt();
        // An order of the customer with items, else none.
        const int pedido = scalar(QStringLiteral("SELECT coalesce(min(p.sequencial_pedido), 0) FROM velno_ven.pedido p"
                                                 " WHERE p.codigo_cliente = %1 AND p.codigo_empresa = %2"
                                                 "   AND EXISTS (SELECT 1 FROM velno_ven.item_pedido i"
                                                 "                WHERE i.sequencial_pedido = p.sequencial_pedido)")
                                      .arg(cliente)
                                      .arg(empresa))
                               .toInt();
        const QDate hoje = QDate::fromString(scalar(QStringLiteral("SELECT CAST(velno.sysdate() AS date)")), Qt::ISODate);
        return {
            {"CODIGO_EMPRESA", empresa}, {"CODIGO_CLIENTE", cliente}, {"CLIENTE", cliente},
            {"CODIGO_REPRESENTANTE", agente}, {"CODIGO_ENTIDADE_REPRESENTANTE", agente},
            {"SEQUENCIAL_TABELA_PRECO", empresa}, {"SEQ_TABELA_PRECO", empresa}, {"NUMERO_TABELA", "10"},
            {"SEQUENCIAL_CONDICAO_PAGAMENTO", 1}, {"SEQ_CONDICAO_PAGAMENTO", 1},
            {"ID_ESPECIE_COBRANCA", 1}, {"SEQ_ESPECIE_COBRANCA", 1}, {"SEQUENCIAL_CATEGORIA_PEDIDO", 1},
            {"ID_SECAO_COMERCIAL", 0}, {"SEQUENCIAL_REGIAO_VENDA", regiao},
            {"SEQ_PRODUTO", 1}, {"SEQUENCIAL_PRODUTO", 1}, {"CODIGO_PRODUTO", "1001"}, {"SEQUENCIAL_LINHA", 1},
            {"DATA", hoje}, {"PESO", 0}, {"QUANTIDADE_PREVISTA", 0}, {"SEQUENCIAL_ITEM_PEDIDO", 0},
            {"ID_CAMPANHA_FIFO", 0}, {"TOLERANCIA", 10}, {"SEQUENCIAL_PEDIDO", pedido},
            {"P_SEQUENCIAL_PEDIDO", pedido}, {"ATENDIMENTO", "S"}, {"PEDIDO", "N"},
        };
    }

    // A statement of the catalogue opened with the values its parameters
    // name; a parameter without a demo value fails the test.
    db::Query open(const sales::StatementDef& s, const QVariantMap& v)
    {
        db::Query q(conn(), s.sql);
        for (const QString& p : q.paramNames()) {
            const auto it = v.constFind(p.toUpper());
            if (it == v.cend()) {
                ADD_FAILURE() << s.name.toStdString() << ": no demo value for :" << p.toStdString();
                continue;
            }
            q.setParam(p, it.value());
        }
        q.open();
        return q;
    }
    static sales::StatementDef statement(const char* name)
    {
        for (const sales::StatementDef& s : lookupStatements())
            if (s.name == QLatin1String(name))
                return s;
        ADD_FAILURE() << "no statement " << name;
        return {};
    }
};

TEST_F(DemoLookup, EveryCommercialLookupReturnsRowsForADemoCustomerOfTheFirstAgent)
{
    // Mariana (agent 1, company 1) and the first of her customers that has a
    // delivery place and an order with items in company 1.
    const QString cliente = scalar(QStringLiteral(
        "SELECT min(cr.codigo_cliente) FROM velno_fin.cliente_representante cr"
        " WHERE cr.codigo_representante = 1 AND cr.data_exclusao IS NULL"
        "   AND EXISTS (SELECT 1 FROM velno_fin.local_entrega l WHERE l.codigo_cliente = cr.codigo_cliente)"
        "   AND EXISTS (SELECT 1 FROM velno_ven.pedido p JOIN velno_ven.item_pedido i"
        "                 ON i.sequencial_pedido = p.sequencial_pedido"
        "                WHERE p.codigo_cliente = cr.codigo_cliente AND p.codigo_empresa = 1)"));
    ASSERT_FALSE(cliente.isEmpty()) << "no demo customer of agent 1 with delivery places and order items";
    // The customer who also buys as a distributor (an agent of its entity).
    const QString distribuidor = scalar(QStringLiteral("SELECT min(c.codigo_cliente) FROM velno_fin.cliente c"
                                                       " JOIN velno_fin.representante r ON r.id_entidade = c.id_entidade"));
    ASSERT_FALSE(distribuidor.isEmpty());
    const QVariantMap base = valores(1, 1, cliente.toInt());
    // A statement about the customer as a distributor asks for that customer.
    const QMap<QString, QVariantMap> proprios{
        {"Q_ClienteSintegra", {{"CODIGO_CLIENTE", distribuidor.toInt()}}},
    };

    const QList<sales::StatementDef> statements = lookupStatements();
    ASSERT_FALSE(statements.isEmpty());
    for (const sales::StatementDef& s : statements) {
        SCOPED_TRACE(s.name.toStdString());
        QVariantMap v = base;
        const QVariantMap own = proprios.value(s.name);
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            v.insert(it.key(), it.value());
        db::Query q = open(s, v);
        EXPECT_GE(q.rowCount(), 1) << "customer " << cliente.toStdString();

        // Beyond "some row": the rows that make the demo sell.
        if (s.name == QLatin1String("Q_PPL_TABELA_PRECO") && q.rowCount() == 1) {
            EXPECT_EQ(q.value(0, QStringLiteral("VENDA_LIBERADA")).toInt(), 1);
            EXPECT_GT(q.value(0, QStringLiteral("PRECO_TABELA")).toDouble(), 0);
            EXPECT_GT(q.value(0, QStringLiteral("PRECO_MAXIMO")).toDouble(), 0);
        }
        if (s.name == QLatin1String("Q_Campanha"))
            EXPECT_GE(q.rowCount(), 2) << "a campaign in force after \"Nenhuma\"";
    }
}

TEST_F(DemoLookup, EveryAgentHasTablesTermsCampaignsAndACategoryInItsCompany)
{
    // Every demo agent, in its home company, with its first customer.
    const QStringList linhas = scalar(QStringLiteral(
        "SELECT string_agg(concat_ws(':', r.codigo_representante, f.codigo_empresa,"
        "         (SELECT min(cr.codigo_cliente) FROM velno_fin.cliente_representante cr"
        "           WHERE cr.codigo_representante = r.codigo_representante AND cr.data_exclusao IS NULL)),"
        "        ' ' ORDER BY r.codigo_representante)"
        "  FROM velno_fin.representante r JOIN velno_rh.funcionario f ON f.id_entidade = r.id_entidade"))
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(linhas.size(), 6);
    auto dm = novoModulo();
    for (const QString& linha : linhas) {
        const QStringList c = linha.split(QLatin1Char(':'));
        ASSERT_EQ(c.size(), 3) << linha.toStdString() << ": an agent without customers";
        SCOPED_TRACE(linha.toStdString());
        const int agente = c[0].toInt(), empresa = c[1].toInt(), cliente = c[2].toInt();
        QVariantMap v = valores(agente, empresa, cliente);
        v.insert(QStringLiteral("ID_ESPECIE_COBRANCA"), 0); // the charge types of the customer or agent only
        EXPECT_GE(open(statement("Q_Cobranca"), v).rowCount(), 1);
        EXPECT_GE(open(statement("Q_CondicaoPagamento"), v).rowCount(), 1);
        EXPECT_GE(open(statement("Q_AcordoComercial"), v).rowCount(), 1);
        EXPECT_GE(open(statement("Q_Campanha"), v).rowCount(), 2);
        EXPECT_EQ(open(statement("Q_PPL_TABELA_PRECO"), v).value(0, QStringLiteral("VENDA_LIBERADA")).toInt(), 1);
        EXPECT_GE(scalar(QStringLiteral("SELECT count(*) FROM velno_ven.tabela_preco_representante"
                                        " WHERE codigo_representante = %1")
                             .arg(agente))
                      .toInt(),
                  4);
        EXPECT_GT(dm->buscaCategoriasPedido(empresa, agente, cliente), 0);
    }
}

} // namespace
