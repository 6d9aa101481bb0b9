// The agent's orders: status labels computed by the server, the agent
// option, the status boxes' filter, today's counter and the figures from
// the same rule, the period presets, a row's buttons and the reopening's
// refusals and effects.
#include "sales/MinhasVendas.h"

#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace sales::minhasvendas;

namespace {

// Orders of 10/03/2025 typed by the default agent (mariana, agent 1) in
// company 1, without the automatic cut; price table 1 sells by unit; charge
// type 1 of agent 1 has a minimum of 50.
class MinhasVendas : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // The minimum of 50 splits the closed orders: 9001 (165.00) reaches it and shows as
        // pending, while 9003 (20.00) falls short and shows as incomplete. The automatic cut is
        // turned off for company 1 in the same call.
        tdb->adminExec(QStringLiteral("UPDATE velno_fin.especie_cobranca_repres SET pedido_minimo = 50"
                                      " WHERE codigo_representante = 1 AND id_especie_cobranca = 1;"
                                      "UPDATE velno_ven.parametros SET corte_automatico_pedido = 0 WHERE codigo_empresa = 1"));
        // The seq also becomes the order number, inserted as text. fechado is 1 for a closed
        // order, and 9002 is the only open one.
        struct Pedido {
            int seq;
            const char* situacao;
            int fechado;
            int representante;
            const char* usuario;
        };
        // Nine orders belong to agent 1 and the default user, and they cover the situacao codes E,
        // A, C, F and R. 9010 belongs to agent 2, and 9011 was typed by another user.
        const Pedido pedidos[] = {{9001, "E", 1, 1, "mariana"}, {9002, "E", 0, 1, "mariana"}, {9003, "E", 1, 1, "mariana"},
                                  {9004, "A", 1, 1, "mariana"}, {9005, "A", 1, 1, "mariana"}, {9006, "A", 1, 1, "mariana"},
                                  {9007, "C", 1, 1, "mariana"}, {9008, "F", 1, 1, "mariana"}, {9009, "R", 1, 1, "mariana"},
                                  {9010, "A", 1, 2, "mariana"}, {9011, "A", 1, 1, "joao"}};
        // Every order gets customer 1001, price table 1, condition 1, charge type 1 and an issue
        // time of 2025-03-10 09:30, so only status, closure, agent, user and items tell them
        // apart.
        for (const Pedido& p : pedidos)
            tdb->adminExec(QStringLiteral(
                               "INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,"
                               " codigo_representante, sequencial_tabela_preco, sequencial_condicao_pagamento,"
                               " id_especie_cobranca, situacao, fechado, data_emissao, usuario_digitacao)"
                               " VALUES (%1, '%1', 1, 1001, %2, 1, 1, 1, '%3', %4, '2025-03-10 09:30', '%5')")
                               .arg(p.seq)
                               .arg(p.representante)
                               .arg(QLatin1String(p.situacao))
                               .arg(p.fechado)
                               .arg(QLatin1String(p.usuario)));
        // Product 3 is sold by the unit (2 kg each), product 1 by weight (1.3 kg).
        tdb->adminExec(QStringLiteral(
            "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,"
            " valor_unitario, tipo_unidade_medida, expedido, quantidade_peso, quantidade_expedido) VALUES"
            " (90011, 9001, 3, 10, 10, 'U', 0, NULL, NULL),"  // 100.00 >= 50: pending
            " (90012, 9001, 1, 10, 5, 'U', 0, NULL, NULL),"   // 10 x 1.3 kg x 5 = 65.00
            " (90021, 9002, 3, 10, 10, 'U', 0, NULL, NULL),"  // open: incomplete
            " (90031, 9003, 3, 2, 10, 'U', 0, NULL, NULL),"   // 20 < 50: incomplete
            " (90041, 9004, 1, 10, 4, 'U', 1, 12.5, NULL),"   // shipped by weight: 12.5 x 4 = 50.00
            " (90051, 9005, 3, 5, 10, 'U', 1, NULL, 3),"      // 3 of 5 shipped: 30.00
            " (90052, 9005, 3, 5, 10, 'U', 0, NULL, NULL),"
            " (90061, 9006, 3, 6, 10, 'U', 0, NULL, NULL),"
            " (90071, 9007, 3, 6, 10, 'U', 0, NULL, NULL),"
            " (90081, 9008, 3, 6, 10, 'U', 1, NULL, NULL),"
            " (90091, 9009, 3, 6, 10, 'U', 0, NULL, NULL),"
            " (90101, 9010, 3, 6, 10, 'U', 0, NULL, NULL),"
            " (90111, 9011, 3, 6, 10, 'U', 0, NULL, NULL)"));
    }

    // Opens qMinhasVendas for company 1 over a March 2025 window unless dates are given. It loads
    // the rows into a client dataset so the tests can read and filter them.
    std::unique_ptr<db::ClientDataSet> lista(int agente, QDate de = QDate(2025, 3, 1), QDate ate = QDate(2025, 3, 31))
    {
        db::Query q(conn(), qMinhasVendas().sql);
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), 1);
        q.setParam(QStringLiteral("DATA"), de);
        q.setParam(QStringLiteral("DATA_FINAL"), ate);
        // With 0, only the user's own agent orders are listed. With 1, orders of other agents
        // typed by the same user are added, so 9010 appears and 9011 never does.
        q.setParam(QStringLiteral("MINHAVENDAAGENTE"), agente);
        q.open();
        auto ds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_MinhasVendas"));
        ds->openFromResult(*q.result());
        return ds;
    }
    // Maps each order's sequence to the text of one column. QMap::insert replaces, so a repeated
    // sequence keeps its last row's value.
    static QMap<int, QString> rotulos(db::ClientDataSet& ds, const char* coluna = "SITUACAO_PED")
    {
        QMap<int, QString> m;
        const int seq = ds.fieldIndex(QStringLiteral("SEQUENCIAL_PEDIDO"));
        const int c = ds.fieldIndex(QString::fromLatin1(coluna));
        for (int r = 0; r < ds.recordCount(); ++r)
            m.insert(ds.value(r, seq).toInt(), ds.value(r, c).toString());
        return m;
    }
    // Reads the given columns of one order joined by '|'. concat_ws skips NULLs, so a missing
    // column shortens the string rather than leaving an empty slot.
    QString pedido(int seq, const char* colunas)
    {
        return scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM velno_ven.pedido WHERE sequencial_pedido = %2")
                          .arg(QLatin1String(colunas))
                          .arg(seq));
    }
};

TEST_F(MinhasVendas, StatusLabelsFollowTheOrdersDataAndTheAgentOption)
{
    // 9002 is open, so it is incomplete. 9004 has every item shipped and 9005 only one of two,
    // which gives the two shipping labels. C, F and R map to cancelled, invoiced and rejected.
    const QMap<int, QString> esperado{{9001, "Pendente"},  {9002, "Incompleto"}, {9003, "Incompleto"},
                                      {9004, "Expedido"},  {9005, "Em Expedição"}, {9006, "Aprovado"},
                                      {9007, "Cancelado"}, {9008, "Faturado"},   {9009, "Reprovado"}};
    // Option 0 lists only this agent's orders.
    auto meus = lista(0);
    EXPECT_EQ(rotulos(*meus), esperado); // 9010 is another agent's, 9011 another user's
    auto todos = lista(1);
    QMap<int, QString> comOutroAgente = esperado;
    comOutroAgente.insert(9010, QStringLiteral("Aprovado"));
    EXPECT_EQ(rotulos(*todos), comOutroAgente);
    // VALOR_TOTAL is read as text. 9001 is 10×10 + 10×1.3×5 = 165.00, because product 1 is valued
    // by its 1.3 kg weight. 9004 is valued by shipped weight, 12.5×4 = 50.00, not 10×1.3×4. 9005
    // is 3 shipped ×10 plus 5×10 = 80.00.
    const QMap<int, QString> valores = rotulos(*todos, "VALOR_TOTAL");
    EXPECT_EQ(valores[9001], QStringLiteral("165.00"));
    EXPECT_EQ(valores[9004], QStringLiteral("50.00"));
    EXPECT_EQ(valores[9005], QStringLiteral("80.00"));
    // Newest number first; a period without orders lists none.
    EXPECT_EQ(todos->value(0, todos->fieldIndex(QStringLiteral("NUMERO_PEDIDO"))).toString(), QStringLiteral("9010"));
    // The window starts the day after every order's issue date, so nothing is listed.
    EXPECT_EQ(lista(1, QDate(2025, 3, 11), QDate(2025, 3, 31))->recordCount(), 0);
}

TEST_F(MinhasVendas, StatusBoxesFilterTheLoadedRows)
{
    // Loaded with option 1, so the filter works on all ten orders.
    auto ds = lista(1);
    struct Caso {
        std::array<bool, kCaixas> caixas;
        QStringList rotulos;
    };
    // Box positions follow the code order P, I, X, E, A, C, F, R. For example, boxes 0, 1 and 5
    // give pending, incomplete and cancelled, and no box gives no rows.
    const Caso casos[] = {
        {{false, false, false, false, false, false, false, false}, {}},
        {{false, false, true, false, false, false, false, false}, {"Em Expedição"}},
        {{false, false, false, true, false, false, false, false}, {"Expedido"}},
        {{true, true, false, false, false, true, false, false}, {"Pendente", "Incompleto", "Cancelado"}},
    };
    for (const Caso& c : casos) {
        // The filter reads SITUACAO_PED_FILTRO, so the query has to supply that column beside the
        // label.
        ds->setFilter(filtroSituacao(c.caixas));
        ds->setFiltered(true);
        QStringList vistos;
        for (int r = 0; r < ds->recordCount(); ++r) {
            const QString s = ds->value(r, ds->fieldIndex(QStringLiteral("SITUACAO_PED"))).toString();
            // Only distinct labels are kept, and both lists are sorted, so row order does not
            // affect the comparison.
            if (!vistos.contains(s))
                vistos << s;
        }
        vistos.sort();
        QStringList esperado = c.rotulos;
        esperado.sort();
        EXPECT_EQ(vistos, esperado) << filtroSituacao(c.caixas).toStdString();
    }
    // An all-false array still produces a non-empty IN list, and the all-off case above shows that
    // it matches no row.
    EXPECT_EQ(filtroSituacao({}), QStringLiteral("SITUACAO_PED_FILTRO IN ('VAZIO')"));
    // All boxes on list every code in box order.
    EXPECT_EQ(filtroSituacao({true, true, true, true, true, true, true, true}),
              QStringLiteral("SITUACAO_PED_FILTRO IN ('P','I','X','E','A','C','F','R')"));
}

TEST_F(MinhasVendas, TodaysCounterAndTheFiguresUseTheSameRule)
{
    // Reads today's counter for company 1 from the first column of the first row.
    auto contador = [&] {
        db::Query q(conn(), qCardHoje().sql);
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), 1);
        q.open();
        return q.value(0, 0).toInt();
    };
    // The baseline absorbs any orders the copied database already has for today.
    const int antes = contador();
    // Today: one pending, one incomplete, one cancelled.
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET data_emissao = velno.sysdate()"
                                  " WHERE sequencial_pedido IN (9001, 9002, 9007)"));
    // Of the three orders moved to today, only the pending 9001 is counted; the incomplete 9002
    // and the cancelled 9007 are not.
    EXPECT_EQ(contador(), antes + 1);

    // Ten call records for agent 1 on 10/03/2025, with ids 90001 to 90010.
    tdb->adminExec(QStringLiteral(
        "INSERT INTO velno_crm.atendimento_callcenter (id_atendimento_callcenter, codigo_empresa, codigo_cliente,"
        " id_agente_vendas, inicio_atendimento) SELECT 90000 + g, 1, 1001, 1, TIMESTAMP '2025-03-10 08:00'"
        " FROM generate_series(1, 10) g"));
    db::Query q(conn(), qResumoAgente().sql);
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), 1);
    q.setParam(QStringLiteral("DATA"), QDate(2025, 3, 1));
    q.setParam(QStringLiteral("DATA_FINAL"), QDate(2025, 3, 31));
    // The summary uses the same agent option as the list, here only the agent's own orders.
    q.setParam(QStringLiteral("MINHAVENDAAGENTE"), 0);
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    // 9003..9009 without the incomplete 9003 and the cancelled 9007 (9001,
    // 9002 moved to today): 9004 9005 9006 9008 9009.
    EXPECT_EQ(q.value(0, QStringLiteral("LIGACOES")).toInt(), 10);
    EXPECT_EQ(q.value(0, QStringLiteral("PEDIDOS")).toInt(), 5);
    // 9004 50 + 9005 80 + 9006 60 + 9008 60 + 9009 60 = 310.00. The rejected 9009 is still
    // counted.
    EXPECT_EQ(q.value(0, QStringLiteral("VALOR")).toString(), QStringLiteral("310.00"));
    // 5 orders over 10 calls gives 50.00.
    EXPECT_EQ(q.value(0, QStringLiteral("CONVERSAO")).toString(), QStringLiteral("50.00"));
    // 310.00 / 5 orders = 62.00.
    EXPECT_EQ(q.value(0, QStringLiteral("TICKET_MEDIO")).toString(), QStringLiteral("62.00"));
}

TEST_F(MinhasVendas, ReopeningRefusesAndChangesNothing)
{
    // This sets up one reason for refusal per order. 9004 gets charge type 3 with card status P,
    // 9005 gets a transfer order, and 9007 and 9008 become chain distribution parents.
    tdb->adminExec(QStringLiteral(
        "UPDATE velno_ven.pedido SET id_especie_cobranca = 3, cartao_situacao = 'P' WHERE sequencial_pedido = 9004;"
        "INSERT INTO velno_pcp.ordem_transferencia (transf_sequencial_pedido) VALUES (9005);"
        "UPDATE velno_ven.pedido SET distribuicao_rede = 1 WHERE sequencial_pedido IN (9007, 9008)"));
    // semPermissao clears the user's reopening right for that case. aviso is the expected kind of
    // refusal.
    struct Caso {
        int seq;
        const char* codigo;
        bool semPermissao;
        QString mensagem;
        bool aviso;
    };
    // Only 9006 is refused for lacking the right, and only that refusal is a warning. The others
    // have the right and are stopped by the card, the transfer or a closed chain order.
    const Caso casos[] = {
        {9006, "A", true, mensagemSemPermissao(), true},
        {9004, "E", false, mensagemCartao(), false},
        {9005, "X", false, mensagemTransferencia(), false},
        {9007, "C", false, mensagemEncerrado(), false}, // a cancelled chain order
        {9008, "F", false, mensagemEncerrado(), false}, // an invoiced chain order
    };
    for (const Caso& c : casos) {
        // The right is set again on every pass, because the cases differ in it.
        tdb->adminExec(QStringLiteral("UPDATE velno_rh.funcionario SET permite_reabrir_pedido = %1 WHERE username = 'mariana'")
                           .arg(c.semPermissao ? 0 : 1));
        // Snapshot of status, closure and revalidation flag, compared after the refused call.
        const QString antes = pedido(c.seq, "situacao, fechado, revalidar_pedido");
        PedidoReabrir p;
        p.sequencialPedido = c.seq;
        p.codigoSituacao = QLatin1String(c.codigo);
        // The request carries the order's own stored values, read back from the database.
        p.situacao = pedido(c.seq, "situacao");
        p.idEspecieCobranca = pedido(c.seq, "id_especie_cobranca").toDouble();
        p.cartaoSituacao = pedido(c.seq, "cartao_situacao");
        p.distribuicaoRede = pedido(c.seq, "distribuicao_rede").toInt();
        const Reabertura r = reabrePedido(conn(), p);
        EXPECT_FALSE(r.reaberto) << c.seq;
        EXPECT_EQ(r.mensagem, c.mensagem) << c.seq;
        EXPECT_EQ(r.aviso, c.aviso) << c.seq;
        // A refusal must leave the order exactly as it was.
        EXPECT_EQ(pedido(c.seq, "situacao, fechado, revalidar_pedido"), antes) << c.seq;
    }
    // Without the right, an incomplete order still reopens.
    tdb->adminExec(QStringLiteral("UPDATE velno_rh.funcionario SET permite_reabrir_pedido = 0 WHERE username = 'mariana'"));
    // Incomplete order 9003, with stored situation E, is reopened while the right is switched off.
    PedidoReabrir incompleto{9003, QStringLiteral("I"), QStringLiteral("E"), 1, {}, 0, 0};
    EXPECT_TRUE(reabrePedido(conn(), incompleto).reaberto);
    // The order stays E, becomes open (fechado 0) and is flagged for revalidation.
    EXPECT_EQ(pedido(9003, "situacao, fechado, revalidar_pedido"), QStringLiteral("E|0|1"));
}

TEST_F(MinhasVendas, ADistributedParentIsApprovedAgainWithItsDistributionUndone)
{
    // Makes 9006 a distributed parent in situation E, with derived order 9020 pointing back to it
    // through sequencial_pedido_origem.
    tdb->adminExec(QStringLiteral(
        "UPDATE velno_ven.pedido SET distribuicao_rede = 1, situacao = 'E' WHERE sequencial_pedido = 9006;"
        "INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,"
        " codigo_representante, situacao, fechado, data_emissao, usuario_digitacao, sequencial_pedido_origem)"
        " VALUES (9020, '9020', 1, 1002, 1, 'E', 1, '2025-03-10', 'mariana', 9006)"));
    // True for the parent, which has no origin and the distribution flag. False for 9020, whose
    // origin is 9006.
    EXPECT_TRUE(possuiPedidosDistribuidos(conn(), 9006, 0, 1));
    EXPECT_FALSE(possuiPedidosDistribuidos(conn(), 9020, 9006, 0)); // a derived order
    PedidoReabrir p{9006, QStringLiteral("P"), QStringLiteral("E"), 1, {}, 1, 0};
    EXPECT_TRUE(reabrePedido(conn(), p).reaberto);
    // The parent goes back to approved (A), becomes open and is flagged for revalidation.
    EXPECT_EQ(pedido(9006, "situacao, fechado, revalidar_pedido"), QStringLiteral("A|0|1"));
    // The derived orders are deleted along with the distribution.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM velno_ven.pedido WHERE sequencial_pedido_origem = 9006")),
              QStringLiteral("0"));
}

TEST(MinhasVendasRegras, PeriodPresetsCoverWholeWeeksAndMonths)
{
    struct Caso {
        Periodo periodo;
        QDate hoje, inicio, fim;
    };
    // Weeks run Sunday to Saturday, so 12/03/2025, a Wednesday, gives 9 to 15. Yesterday from 1
    // March crosses into February. Last month from 2024-03-15 ends on the leap day, and from
    // January it falls in the previous year's December.
    const Caso casos[] = {
        {Periodo::Hoje, {2025, 3, 12}, {2025, 3, 12}, {2025, 3, 12}},
        {Periodo::Ontem, {2025, 3, 1}, {2025, 2, 28}, {2025, 2, 28}},
        {Periodo::EstaSemana, {2025, 3, 12}, {2025, 3, 9}, {2025, 3, 15}},  // Wednesday
        {Periodo::EstaSemana, {2025, 3, 9}, {2025, 3, 9}, {2025, 3, 15}},   // Sunday
        {Periodo::EstaSemana, {2025, 3, 15}, {2025, 3, 9}, {2025, 3, 15}},  // Saturday
        {Periodo::SemanaPassada, {2025, 3, 12}, {2025, 3, 2}, {2025, 3, 8}},
        {Periodo::EsteMes, {2025, 2, 10}, {2025, 2, 1}, {2025, 2, 28}},
        {Periodo::MesPassado, {2025, 4, 30}, {2025, 3, 1}, {2025, 3, 31}}, // a 30-day month: all 31 days of March
        {Periodo::MesPassado, {2025, 3, 31}, {2025, 2, 1}, {2025, 2, 28}}, // in March: all of February
        {Periodo::MesPassado, {2024, 3, 15}, {2024, 2, 1}, {2024, 2, 29}},
        {Periodo::MesPassado, {2025, 1, 31}, {2024, 12, 1}, {2024, 12, 31}},
    };
    for (const Caso& c : casos) {
        const Intervalo i = aplicaPeriodo(c.periodo, c.hoje);
        EXPECT_EQ(i.inicio, c.inicio) << c.hoje.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(i.fim, c.fim) << c.hoje.toString(Qt::ISODate).toStdString();
    }
    // The custom preset gives invalid dates at both ends rather than a range.
    const Intervalo livre = aplicaPeriodo(Periodo::Personalizado, QDate(2025, 3, 12));
    EXPECT_FALSE(livre.inicio.isValid());
    EXPECT_FALSE(livre.fim.isValid());
}

TEST(MinhasVendasRegras, RowButtons)
{
    struct Caso {
        const char* codigo;
        int rede;
        double origem;
        bool cancelar, alterar;
    };
    // Cancel is allowed for A and F but not for C. Alter is allowed only for A without an origin,
    // and origin 77 blocks it. A distributed parent (rede 1) may be altered even when cancelled.
    const Caso casos[] = {
        {"A", 0, 0, true, true},   {"C", 0, 0, false, false}, {"F", 0, 0, true, false},
        {"A", 0, 77, true, false}, // a derived order of a chain distribution
        {"C", 1, 0, false, true},  // a distributed parent: the reopening decides
    };
    for (const Caso& c : casos) {
        const BotoesLinha b = botoesLinha(QLatin1String(c.codigo), c.rede, c.origem);
        EXPECT_EQ(b.cancelar, c.cancelar) << c.codigo << c.origem;
        EXPECT_EQ(b.alterar, c.alterar) << c.codigo << c.origem;
    }
}

} // namespace
