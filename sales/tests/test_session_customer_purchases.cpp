// The customer's recent purchases: the orders cut by count or picked by
// number, the status labels, the invoiced quantity and the cut columns.
#include "test_session_customer_fixture.h"

#include <QSet>

using sales::session::customerStatement;

namespace {

// Tests the customer's recent purchases in Q_UltimasCompras and Q_UltimasComprasProduto. SetUp
// seeds nine orders of customer 2001, dated 20 to 100 days back and each in a different state,
// with one item on each but the newest. It also adds a boxed product, two load lists, a minimum
// order, lots, three invoices of order 9202 (one cancelled) and an occurrence on order 9201.
// compras() runs the list for one order or a count. pedidos() reduces its item rows to distinct
// orders in row order, and rowOfItem() finds one item's row.
class Compras : public SessionCustomerTest {
protected:
    void SetUp() override
    {
        SessionCustomerTest::SetUp();
        // Inserts nothing when the base SetUp was skipped or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A product sold by the box whose weight unit is the box: 6 units of 12 kg.
        tdb->adminExec("INSERT INTO velno_mat.produto (sequencial_produto, codigo_produto, descricao,"
                       " codigo_unidade_medida, codigo_unidade_peso, peso_liquido, quantidade_embalagem)"
                       " VALUES (9101, '9101', 'COXA DE FRANGO CAIXA', 'CX', 'CX', 12, 6)");
        // Load list 9001 has no seal and 9002 has one. Orders 9203 and 9204 ride on them and are
        // expected to read Em Expedição and Expedido.
        tdb->adminExec("INSERT INTO velno_ven.romaneio (sequencial_romaneio, numero_lacre) VALUES (9001, NULL), (9002, 'L123')");
        // ON CONFLICT overwrites any existing row for representative 1 and kind 2, so the minimum
        // is known to be 1000.
        tdb->adminExec("INSERT INTO velno_fin.especie_cobranca_repres (codigo_representante, id_especie_cobranca,"
                       " pedido_minimo) VALUES (1, 2, 1000)"
                       " ON CONFLICT (codigo_representante, id_especie_cobranca) DO UPDATE SET pedido_minimo = 1000");
        order(9201, 'E', 30);
        order(9202, 'F', 40);
        order(9203, 'A', 50, ", sequencial_romaneio", ", 9001");
        order(9204, 'A', 60, ", sequencial_romaneio", ", 9002");
        order(9205, 'A', 70);
        order(9206, 'C', 80);
        order(9207, 'R', 90);
        order(9208, 'E', 100, ", id_especie_cobranca", ", 2"); // 20,00 below the minimum of 1.000,00
        order(9209, 'E', 20);
        // Order 9205 loses its delivery date, which the status test then expects to read as its
        // issue date.
        tdb->adminExec("UPDATE velno_ven.pedido SET data_entrega = NULL WHERE sequencial_pedido = 9205");
        // Orders 9201 to 9208 each get one item of 2 units of product 3, keyed order x 10, so
        // 92030 belongs to 9203. Order 9209 is left empty for later tests to fill.
        for (int p = 9201; p <= 9208; ++p)
            item(p * 10, p, 3, 'U', "2");
        tdb->adminExec("INSERT INTO velno_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, lote,"
                       " quantidade) VALUES (9001, 92030, 'A1', 2), (9002, 92040, 'A2', 2)");
        // Order 9202 gets invoices 5002 and 5001 plus a cancelled 5000. The label is expected to
        // list only the first two, ascending: Faturado NF: 5001, 5002.
        invoice(9001, 9202, 5002, 39);
        invoice(9002, 9202, 5001, 39);
        invoice(9003, 9202, 5000, 39, "100", 'C');
        // This occurrence on order 9201 goes with TELEMARKETING reading 1 for that order and 0 for
        // 9202.
        tdb->adminExec("INSERT INTO velno_crm.historico_ocorrencia (id_historico_ocorrencia, id_tipo_ocorrencia,"
                       " sequencial_pedido, codigo_empresa, codigo_cliente) VALUES (9001, 1, 9201, 1, 2001)");
    }

    db::Query compras(const QVariant& pedido, const QVariant& qtd)
    {
        return run(customerStatement("Q_UltimasCompras"),
                   {{"CODIGO_CLIENTE", 2001}, {"SEQUENCIAL_PEDIDO", pedido}, {"QTD", qtd}});
    }
    // The statement returns one row per item, so orders are deduplicated while keeping the order
    // of first appearance.
    static QList<int> pedidos(const db::Query& q)
    {
        QList<int> out;
        for (int r = 0; r < q.rowCount(); ++r)
            if (!out.contains(q.value(r, "SEQUENCIAL_PEDIDO").toInt()))
                out << q.value(r, "SEQUENCIAL_PEDIDO").toInt();
        return out;
    }
    // Returns -1 when the item is absent; callers assert r >= 0 before reading.
    static int rowOfItem(const db::Query& q, int item)
    {
        for (int r = 0; r < q.rowCount(); ++r)
            if (q.value(r, "SEQUENCIAL_ITEM_PEDIDO").toInt() == item)
                return r;
        return -1;
    }
};

TEST_F(Compras, CountCutsTheLatestOrdersAndAnOrderNumberPicksThatOrderAlone)
{
    // Order 0 with a count of 0 or null lists every order. Order 0 with 3 takes the three newest,
    // 9209 (20 days), 9201 and 9202, and 9209 shows no row. A nonzero order returns only that
    // order, whatever the count.
    struct Case {
        QVariant pedido, qtd;
        QList<int> esperado;
    } cases[] = {
        // 9209, the latest, has no item: it shows no row but still counts in the cut.
        {0, 0, {9201, 9202, 9203, 9204, 9205, 9206, 9207, 9208}},
        {0, QVariant(), {9201, 9202, 9203, 9204, 9205, 9206, 9207, 9208}},
        {0, 3, {9201, 9202}},
        {9207, 1, {9207}},
        {9207, 0, {9207}},
        {9207, 5, {9207}},
        // Codes travel as floating-point numbers from the windows.
        {9207.0, 1.0, {9207}},
        {0.0, 3.0, {9201, 9202}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.pedido.toString() + " / " + c.qtd.toString()).toStdString());
        EXPECT_EQ(pedidos(compras(c.pedido, c.qtd)), c.esperado);
    }
}

TEST_F(Compras, StatusLabelsFirstMatchingRuleWins)
{
    // Order 9208 has state 'E' like 9201, yet it reads Incompleto because its 2 x 10 = 20 is under
    // the 1000 minimum. The minimum rule therefore decides before the plain pending one.
    struct Case {
        int pedido;
        const char *situacao, *aprovacao;
    } cases[] = {
        {9201, "Pendente", "Pendente"},
        {9202, "Faturado NF: 5001, 5002", "Aprovado"},
        {9203, "Em Expedição", "Aprovado"},
        {9204, "Expedido", "Aprovado"},
        {9205, "Aprovado", "Aprovado"},
        {9206, "Cancelado", "Cancelado"},
        {9207, "Reprovado", "Reprovado"},
        {9208, "Incompleto", "Pendente"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pedido);
        db::Query q = compras(c.pedido, 0);
        // Each of these orders has a single item, so exactly one row is expected.
        ASSERT_EQ(q.rowCount(), 1);
        EXPECT_EQ(text(q, 0, "Situação"), QString::fromUtf8(c.situacao));
        EXPECT_EQ(text(q, 0, "Situação Aprovação"), QString::fromUtf8(c.aprovacao));
    }
    db::Query q = compras(9201, 0);
    EXPECT_EQ(text(q, 0, "Agente"), "mariana");
    EXPECT_EQ(num(q, 0, "TELEMARKETING"), "1");
    EXPECT_EQ(num(q, 0, "Pedido"), "9201");
    EXPECT_EQ(num(q, 0, "QUANTIA_ITENS"), "1");
    EXPECT_EQ(num(compras(9202, 0), 0, "TELEMARKETING"), "0");
    EXPECT_EQ(num(compras(9203, 0), 0, "EXPEDIDO"), "1");
    EXPECT_EQ(num(compras(9208, 0), 0, "PEDIDO_MINIMO"), "1000");
    // Without a delivery date the issue date stands in.
    db::Query s = compras(9205, 0);
    EXPECT_EQ(s.value(0, "DATA_ENTREGA"), s.value(0, "DATA_EMISSAO"));
}

TEST_F(Compras, InvoicedQuantityDisplayWeightAndCut)
{
    //   item   product                 type qty   weight exped.  cut  avg weight
    item(1, 9209, 1, 'U', "3", "0", "NULL", "10");                 // kg product by unit, no weight: 3 x 1,3
    item(2, 9209, 4, 'U', "3", "1.7", "NULL", "10");               // kg product by unit, weighed
    item(3, 9209, 3, 'U', "2", "NULL", "NULL", "10", "2", "1.5");  // unit product, not expedited
    item(4, 9209, 3, 'U', "2", "NULL", "5", "10");                 // unit product, 5 expedited
    item(5, 9209, 1, 'P', "12.5", "NULL", "NULL", "10", "3.2", "1.5");
    item(6, 9209, 1, 'P', "12.5", "12.8", "NULL", "10", "0", "1.5");
    item(7, 9209, 9101, 'P', "24", "NULL", "NULL", "10");          // by weight, boxes of 6 x 12 kg
    item(8, 9209, 9101, 'U', "3", "NULL", "NULL", "10");           // boxes by unit
    struct Case {
        int item;
        // faturada is expected to be the known weight, or units times average weight when none is
        // weighed: item 1 gives 3 x 1.3 = 3.9, and item 4 gives its 5 expedited units. For item 3,
        // the cut of 2 units at 1.5 average reads weight 3. The _NULO columns repeat the cut but
        // read null when it is zero, as item 6 shows.
        const char *faturada, *tipo, *peso, *quantidade, *pesoCorte, *qtdeCorte, *pesoNulo, *qtdeNulo;
    } cases[] = {
        {1, "3.9", "Unidade", "3.9", "3", "null", "null", "null", "null"},
        {2, "1.7", "Unidade", "1.7", "4", "null", "null", "null", "null"},
        {3, "2", "Unidade", "4", "2", "3", "2", "3", "2"},
        {4, "5", "Unidade", "10", "5", "null", "null", "null", "null"},
        {5, "12.5", "Peso", "12.5", "null", "3.2", "3", "3.2", "3"}, // 3,2 / 1,5 + 0,499 = 2,63 -> 3
        {6, "12.8", "Peso", "12.8", "null", "0", "0", "null", "null"},
        {7, "24", "Peso", "24", "12", "null", "null", "null", "null"},
        {8, "3", "Unidade", "6", "3", "null", "null", "null", "null"},
    };
    db::Query q = compras(9209, 0);
    ASSERT_EQ(q.rowCount(), 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const int r = rowOfItem(q, c.item);
        ASSERT_GE(r, 0);
        EXPECT_EQ(num(q, r, "QUANTIDADE_FATURADA"), c.faturada);
        EXPECT_EQ(text(q, r, "TIPO_UNIDADE_MEDIDA"), c.tipo);
        EXPECT_EQ(num(q, r, "PESO_EXIBICAO"), c.peso);
        EXPECT_EQ(num(q, r, "QUANTIDADE_EXIBICAO"), c.quantidade);
        EXPECT_EQ(num(q, r, "PESO_CORTE"), c.pesoCorte);
        EXPECT_EQ(num(q, r, "QTDE_CORTE"), c.qtdeCorte);
        EXPECT_EQ(num(q, r, "PESO_CORTE_NULO"), c.pesoNulo);
        EXPECT_EQ(num(q, r, "QTDE_CORTE_NULO"), c.qtdeNulo);
        // Every item has unit price 10, so each line total is faturada x 10.
        const db::Decimal total = db::Decimal::fromString(QString::fromUtf8(c.faturada)) * db::Decimal::fromInt(10);
        EXPECT_EQ(num(q, r, "VALOR_TOTAL"), total.normalized().toString());
    }
    // 3,9 + 1,7 + 2 + 5 + 12,5 + 12,8 + 24 + 3 = 64,9 units of 10,00
    EXPECT_EQ(num(q, 0, "VALOR_TOTAL_PEDIDO"), "649");
    // The order total repeats on the first and the last row.
    EXPECT_EQ(num(q, 7, "VALOR_TOTAL_PEDIDO"), "649");
}

TEST_F(Compras, InvoicedPurchasesOfOneProductNewestFirstCutToTheLineCount)
{
    // Product 1 is bought on order 9202 (invoiced, 40 days back) and on the new order 9210
    // (invoiced, 10 days back).
    item(1, 9202, 1, 'P', "10", "NULL", "NULL", "39.9");
    order(9210, 'F', 10);
    item(2, 9210, 1, 'P', "5", "5.2", "NULL", "40");
    item(3, 9210, 3, 'U', "1", "NULL", "NULL", "8");
    invoice(9004, 9210, 5004, 9);
    item(4, 9201, 1, 'P', "7", "NULL", "NULL", "40"); // pending order: not a purchase yet

    struct Case {
        int linhas;
        QList<int> pedidos;
    } cases[] = {{0, {9210, 9202}}, {1, {9210}}, {5, {9210, 9202}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linhas);
        db::Query q = run(customerStatement("Q_UltimasComprasProduto"),
                          {{"CODIGO_CLIENTE", 2001}, {"CODIGO_PRODUTO", "1001"}, {"NUMERO_LINHAS", c.linhas}});
        QList<int> got;
        for (int r = 0; r < q.rowCount(); ++r) {
            got << q.value(r, "Pedido").toInt();
            // NUMERO_LINHA counts rows from 1 in result order.
            EXPECT_EQ(q.value(r, "NUMERO_LINHA").toInt(), r + 1);
        }
        EXPECT_EQ(got, c.pedidos);
    }
    db::Query q = run(customerStatement("Q_UltimasComprasProduto"),
                      {{"CODIGO_CLIENTE", 2001}, {"CODIGO_PRODUTO", "1001"}, {"NUMERO_LINHAS", 1}});
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(text(q, 0, "Situação"), "Faturado NF: 5004");
    EXPECT_EQ(num(q, 0, "Quantidade"), "5.2");
    // Total covers only the product's line: the weighed 5.2 x 40 = 208.
    EXPECT_EQ(num(q, 0, "Total"), "208");
    EXPECT_EQ(num(q, 0, "Valor"), "216"); // 5,2 x 40 + 1 x 8 over the whole order
    EXPECT_EQ(text(q, 0, "Descrição"), "PICANHA BOVINA RESFRIADA PECA");
    EXPECT_EQ(text(q, 0, "Agente"), "mariana");
    EXPECT_EQ(num(q, 0, "PESO_EXIBICAO"), "5.2");
}

} // namespace
