// Receivables, credit summary and checks, chain lookup, return reports,
// credit-analysis logo and the sales graphs.
#include "test_session_customer_fixture.h"

#include <QSet>

using sales::session::customerStatement;

namespace {

// Tests the session's customer credit statements: the receivables list, the credit summary and
// chain lookup, the customer and chain credit checks, the return reports, the credit-analysis logo
// and the monthly sales graphs. Each test seeds its own rows, either through the fixture's order,
// item and invoice helpers or through admin inserts into the financial and sales tables. It then
// runs a statement by name through run() and compares the values read back with num() and text().
// The table velno.clausula_in carries key lists between statements: scratch() files a customer
// under a key, and the summary, chain and graph statements take that key as a parameter.
class Credito : public SessionCustomerTest {
protected:
    // Scratch rows are private to the module's session: written through it.
    void scratch(int chave, int numero)
    {
        // Later statements read these rows through run() on the same conn(), so the insert must
        // use that connection and not tdb. The CHAVE written here is the number those statements
        // get as a parameter, for example 1 for Q_DadosCredito or 19 for the graphs.
        db::Query q(conn(), "INSERT INTO velno.clausula_in (chave, numero) VALUES (:CHAVE, :NUMERO)");
        q.setParam("CHAVE", chave);
        q.setParam("NUMERO", numero);
        q.exec();
    }
    QDate serverToday()
    {
        // Takes the date from the server's velno.sysdate(), truncated to the day. Expected dates
        // then follow the database clock that CURRENT_DATE in the seeded rows also uses, not the
        // test machine's own date.
        db::Query q(conn(), "SELECT CAST(date_trunc('day', velno.sysdate()) AS date)");
        q.open();
        return q.scalar().toDate();
    }
    void titles(const QString& values)
    {
        // values is spliced verbatim after VALUES, so it must hold whole parenthesised rows in the
        // twelve-column order listed here, separated by commas.
        tdb->adminExec("INSERT INTO velno_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_cliente,"
                       " codigo_representante, numero_titulo, codigo_especie, data_emissao, data_vencimento, valor,"
                       " data_baixa, valor_recebido, id_tipo_baixa) VALUES " + values);
    }
};

TEST_F(Credito, ReceivablesOfParticipatingCompaniesBySettlementChoice)
{
    // Order 9301 gets invoices 6001 and 6003, and order 9302 gets invoice 6010. A title linked by
    // order therefore shows 6003, the highest invoice of that order, and one linked to invoice
    // 9303 shows 6010.
    order(9301, 'F', 60);
    order(9302, 'F', 70);
    invoice(9301, 9301, 6001, 59);
    invoice(9302, 9301, 6003, 59);
    invoice(9303, 9302, 6010, 69);
    // Title 9301 is open, and 9302 was settled five days ago with settlement type 1. Title 9303 is
    // open but belongs to company 2, which is dropped from credit collection below. Title 9304 is
    // open and was due 30 days ago.
    titles("(9301, 1, 2001, 1, '6001/1', 'DM', CURRENT_DATE - 59, CURRENT_DATE + 10, 1000, NULL, NULL, NULL),"
           "(9302, 1, 2001, 1, '5000/1', 'DM', CURRENT_DATE - 40, CURRENT_DATE - 10, 500, CURRENT_DATE - 5, 500, 1),"
           "(9303, 2, 2001, 3, '7000/1', 'DM', CURRENT_DATE - 40, CURRENT_DATE - 10, 900, NULL, NULL, NULL),"
           "(9304, 1, 2001, 1, '6010/1', 'DM', CURRENT_DATE - 69, CURRENT_DATE - 30, 300, NULL, NULL, NULL)");
    // Title 9301 is linked by order and title 9304 by invoice. Title 9302 has no link, so its
    // NOTA_SAIDA reads null.
    tdb->adminExec("INSERT INTO velno_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_pedido,"
                   " sequencial_nota_saida) VALUES (9301, 9301, NULL), (9304, NULL, 9303)");
    // Cheque 9301 is open and paid order 9301. Cheque 9302 has no order and fell due 16 days ago.
    tdb->adminExec("INSERT INTO velno_fin.cheque_pre (sequencial_cheque_pre, codigo_empresa, codigo_cliente,"
                   " codigo_representante, sequencial_pedido, numero_cheque, data, vencimento, valor) VALUES"
                   " (9301, 1, 2001, 1, 9301, 123456, CURRENT_DATE - 20, CURRENT_DATE + 20, 800),"
                   " (9302, 1, 2001, 1, NULL, 654321, CURRENT_DATE - 30, CURRENT_DATE - 16, 400)");
    // Cheque 9302 has two tipo-2 movements with reasons 11 and 12. The expectation is the later
    // one, 8 days back, together with its reason.
    tdb->adminExec("INSERT INTO velno_fin.movimento_cheque_pre (id_movimento_cheque_pre, sequencial_cheque_pre, tipo,"
                   " data, id_motivo_devolucao) VALUES (9301, 9302, 1, CURRENT_DATE - 15, NULL),"
                   " (9302, 9302, 2, CURRENT_DATE - 12, 11), (9303, 9302, 2, CURRENT_DATE - 8, 12),"
                   " (9304, 9301, 1, CURRENT_DATE - 3, NULL)");
    // With participation cleared, title 9303 of company 2 appears in none of the cases below.
    tdb->adminExec("UPDATE velno_fis.empresa SET participa_credito_cobranca = 0 WHERE codigo_empresa = 2");

    struct Case {
        int liquidados, abertos;
        QStringList chaves;
        // Worked: with both flags set, the rows sum to 800 + 1000 + 500 + 400 + 300 = 3000, and
        // the open total is 3000 less the settled 500, which is 2500. Open only drops TIT9302, so
        // the total is 2500. Settled only keeps just that title, so the total is 500 with nothing
        // open.
        const char *total, *aberto;
    } cases[] = {
        {1, 1, {"CHE9301", "TIT9301", "TIT9302", "CHE9302", "TIT9304"}, "3000", "2500"},
        {0, 1, {"CHE9301", "TIT9301", "CHE9302", "TIT9304"}, "2500", "2500"},
        {1, 0, {"TIT9302"}, "500", "0"},
        {0, 0, {}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The trace reads 11, 1, 10 or 0: the settled flag in the tens and the open flag in the
        // units.
        SCOPED_TRACE(c.liquidados * 10 + c.abertos);
        db::Query q = run(customerStatement("Q_TitulosReceber"), {{"CODIGO_CLIENTE", 2001}, {"CODIGO_EMPRESA", 0},
                                                                  {"LIQUIDADOS", c.liquidados}, {"ABERTOS", c.abertos}});
        QStringList chaves;
        for (int r = 0; r < q.rowCount(); ++r)
            chaves << text(q, r, "TIPO") + num(q, r, "CHAVE");
        EXPECT_EQ(chaves, c.chaves);
        // Totals are read from row 0 only. The empty case has no row 0, so it is skipped by its
        // null total.
        if (c.total) {
            EXPECT_EQ(num(q, 0, "QUANTIDADE_TITULO"), QString::number(c.chaves.size()));
            EXPECT_EQ(num(q, 0, "VALOR_TOTAL_TITULO"), c.total);
            EXPECT_EQ(num(q, 0, "TOTAL_ABERTO"), c.aberto);
        }
    }

    // Rerun with both flags to check single columns. The row order is CHE9301, TIT9301, TIT9302,
    // CHE9302, TIT9304, as fixed by the first case.
    db::Query q = run(customerStatement("Q_TitulosReceber"),
                      {{"CODIGO_CLIENTE", 2001}, {"CODIGO_EMPRESA", 0}, {"LIQUIDADOS", 1}, {"ABERTOS", 1}});
    ASSERT_EQ(q.rowCount(), 5);
    // The open cheque: its number as text and the highest invoice of the order it paid.
    EXPECT_EQ(QStringList({text(q, 0, "NUMERO_TITULO"), text(q, 0, "CODIGO_ESPECIE"), num(q, 0, "NOTA_SAIDA"),
                           num(q, 0, "VALOR_ABERTO"), text(q, 0, "MOTIVO_DEVOLUCAO")}),
              QStringList({"123456", "CHE", "6003", "800", "null"}));
    EXPECT_EQ(num(q, 1, "NOTA_SAIDA"), "6003"); // by the order: its highest invoice
    EXPECT_EQ(text(q, 1, "RAZAO_SOCIAL_REPRESENTANTE"), "Mariana Souza Lima");
    // Row 2 is the settled title 9302. Settlement type 1 gives its description; it has no link, so
    // it has no invoice; and its received amount is the 500 inserted.
    EXPECT_EQ(text(q, 2, "DESCRICAO_BAIXA"), "PAGAMENTO EM BANCO");
    EXPECT_EQ(num(q, 2, "NOTA_SAIDA"), "null");
    EXPECT_EQ(num(q, 2, "VALOR_RECEBIDO"), "500");
    // Returned cheque: the latest return and its reason; 16 days late at 1 % a month.
    EXPECT_EQ(text(q, 3, "MOTIVO_DEVOLUCAO"), "CHEQUE SEM FUNDOS - 2ª APRESENTAÇÃO");
    EXPECT_EQ(q.value(3, "DATA_DEVOLUCAO").toDate(), serverToday().addDays(-8));
    // Worked: 400 x 1 % x 16 / 30 days = 2.13, giving 402.13.
    EXPECT_EQ(num(q, 3, "VALOR_ATUALIZADO"), "402.13");
    EXPECT_EQ(num(q, 4, "NOTA_SAIDA"), "6010"); // by the invoice
    // Same rate: 300 x 1 % x 30 / 30 days = 3, giving 303.
    EXPECT_EQ(num(q, 4, "VALOR_ATUALIZADO"), "303");
}

TEST_F(Credito, CreditSummaryOfAStoreAnswersForItsChain)
{
    // Head office 2002: a title due on a Saturday, extended to Monday 09/03,
    // settled ten days later.
    titles("(9401, 1, 2002, 1, 'A', 'DM', TIMESTAMP '2026-02-05 00:00:00', TIMESTAMP '2026-03-07 00:00:00', 5000,"
           " TIMESTAMP '2026-03-19 00:00:00', 5000, 1),"
           "(9402, 1, 2003, 1, 'B', 'DM', TIMESTAMP '2026-05-01 00:00:00', CURRENT_DATE + 60, 1200, NULL, NULL, NULL),"
           "(9403, 1, 2003, 1, 'C', 'DM', TIMESTAMP '2026-04-01 00:00:00', CURRENT_DATE - 5, 300, NULL, NULL, NULL),"
           "(9404, 1, 2003, 1, 'D', 'DM', TIMESTAMP '2026-06-01 00:00:00', CURRENT_DATE + 10, 200, NULL, NULL, NULL)");
    // Store 2003 is filed under key 1, the CHAVE_CLIENTE passed next. The row is for 2003 yet
    // reflects the head office's settled title too, as MAIOR_COMPRA 5000 and ATRASO 10 show.
    scratch(1, 2003);
    db::Query q = run(customerStatement("Q_DadosCredito"), {{"CHAVE_CLIENTE", 1}});
    ASSERT_EQ(q.rowCount(), 1);
    // Worked: LIMITE_DISPONIVEL is 80000 less the 1700 owed, which is 78300. ATRASO is 19/03 less
    // the extended due date 09/03, which is 10 days, not the 12 counted from the Saturday.
    const QList<std::pair<const char*, const char*>> esperado{
        {"CODIGO_CLIENTE", "2003"}, {"SITUACAO_CLIENTE", "Ativo"},  {"LIMITE_CREDITO", "80000"},
        {"VALOR_DEBITO", "1700"},   {"VENCIDO", "300"},             {"VINCENDO", "200"},
        {"A_VENCER", "1200"},       {"LIMITE_DISPONIVEL", "78300"}, {"MAIOR_COMPRA", "5000"},
        {"ULTIMA_COMPRA", "0"},     {"MAIOR_ACUMULO", "1700"},      {"ATRASO", "10"},
        {"MEDIA_DIAS_ATRASO", "0"},
    };
    for (const auto& [col, v] : esperado)
        EXPECT_EQ(num(q, 0, col), v) << col;
    EXPECT_EQ(q.value(0, "DATA_MAIOR_COMPRA").toDate(), QDate(2026, 2, 5));
    // The date of the largest accumulated debt is 01/06, the issue date of title 9404, the newest
    // of the store's open titles.
    EXPECT_EQ(q.value(0, "DATA_MAIOR_ACUMULO").toDate(), QDate(2026, 6, 1));
    EXPECT_EQ(q.value(0, "DATA_CADASTRO").toDateTime(), QDateTime(QDate(2021, 7, 8), QTime(9, 0)));
    EXPECT_TRUE(q.value(0, "DATA_ULTIMA_COMPRA").isNull());

    // The stores of a chain: customers whose CGC or CGC_MATRIZ is either document.
    db::Query doc(conn(), "SELECT codigo_cliente, cgc, cgc_matriz FROM velno_fin.cliente"
                          " WHERE codigo_cliente IN (2001, 2003) ORDER BY 1");
    doc.open();
    // Each case passes one or both documents, with a null QVariant for a missing one, and lists
    // the customers expected in order. Store 2003's two documents find 2002 and 2003, and its own
    // CGC alone finds only 2003. Its CGC_MATRIZ alone finds both, 2001's documents find only 2001,
    // and two nulls find nobody.
    struct Case {
        QVariant cgc, matriz;
        QList<int> clientes;
    } cases[] = {
        {doc.value(1, "CGC"), doc.value(1, "CGC_MATRIZ"), {2002, 2003}},
        {doc.value(1, "CGC"), QVariant(), {2003}},
        {QVariant(), doc.value(1, "CGC_MATRIZ"), {2002, 2003}},
        {doc.value(0, "CGC"), doc.value(0, "CGC_MATRIZ"), {2001}}, // outside a chain
        {QVariant(), QVariant(), {}},
    };
    for (const Case& c : cases) {
        db::Query m = run(customerStatement("Q_MatrizFilial"), {{"CGC", c.cgc}, {"CGC_MATRIZ", c.matriz}});
        QList<int> got;
        for (int r = 0; r < m.rowCount(); ++r)
            got << m.value(r, 0).toInt();
        EXPECT_EQ(got, c.clientes);
    }
}

TEST_F(Credito, CreditChecksOfTheCustomerAndOfTheChainLeaveTheSavedOrderOut)
{
    // Open titles: 900 on head office 2002 and 1200 on store 2003, of which 200 has been received,
    // leaving 1000 on the store.
    titles("(9401, 1, 2002, 1, 'A', 'DM', CURRENT_DATE - 9, CURRENT_DATE + 20, 900, NULL, NULL, NULL),"
           "(9402, 1, 2003, 1, 'B', 'DM', CURRENT_DATE - 9, CURRENT_DATE + 20, 1200, NULL, 200, NULL)");
    // Cheque 9401 of 350 is open. Cheque 9402 was settled in full and adds nothing to the debt.
    tdb->adminExec("INSERT INTO velno_fin.cheque_pre (sequencial_cheque_pre, codigo_empresa, codigo_cliente,"
                   " numero_cheque, data, vencimento, valor, data_baixa, valor_baixado) VALUES"
                   " (9401, 1, 2003, 1, CURRENT_DATE - 9, CURRENT_DATE + 9, 350, NULL, NULL),"
                   " (9402, 1, 2003, 2, CURRENT_DATE - 9, CURRENT_DATE - 1, 999, CURRENT_DATE - 1, 999)");
    // Order 9501 of 100 is the order being saved and goes in as SEQUENCIAL_PEDIDO, so it is left
    // out. Order 9502 of 40 is the only pending order counted.
    order(9501, 'E', 30, ", valor_total", ", 100", 2003);
    order(9502, 'A', 30, ", valor_total", ", 40", 2003);
    const QVariantMap p{{"CODIGO_CLIENTE", 2003}, {"CODIGO_EMPRESA", 1}, {"SEQUENCIAL_PEDIDO", 9501}};
    // Worked: SALDO is the limit less the debt less pending orders. For the store that is 5000 -
    // 1350 - 40 = 3610; for the chain it is 80000 - 2250 - 40 = 77710.
    struct Case {
        const char *stmt, *limite, *pedido, *debito, *saldo;
    } cases[] = {
        {"Q_Credito_Cliente", "5000", "1000", "1350", "3610"}, // 1.000 + 350 of its own
        {"Q_Credito_Rede", "80000", "20000", "2250", "77710"}, // the head office's 900 too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stmt);
        db::Query q = run(customerStatement(c.stmt), p);
        ASSERT_EQ(q.rowCount(), 1);
        EXPECT_EQ(text(q, 0, "INSCRICAO_ESTADUAL"), "244109118119");
        EXPECT_EQ(text(q, 0, "UF"), "SP");
        EXPECT_EQ(text(q, 0, "TIPO_PESSOA"), "J");
        EXPECT_EQ(text(q, 0, "DESCRICAO"), "Ativo");
        EXPECT_EQ(num(q, 0, "LIMITE_CREDITO"), c.limite);
        EXPECT_EQ(num(q, 0, "LIMITE_PEDIDO"), c.pedido);
        EXPECT_EQ(num(q, 0, "LIMITE_DEBITO"), c.debito);
        EXPECT_EQ(num(q, 0, "PEDIDOS_PENDENTES"), "40");
        EXPECT_EQ(num(q, 0, "SALDO"), c.saldo);
    }
}

TEST_F(Credito, ReturnReportsWithAndWithoutAnOrder)
{
    order(9701, 'F', 60);
    order(9702, 'F', 61);
    invoice(9701, 9701, 7001, 59);
    invoice(9702, 9702, 7002, 60);
    // Report 9001 names its order and report 9002 names its invoice, yet both show an invoice
    // number (7001 and 7002). Report 9003 belongs to customer 2002 and is not returned.
    tdb->adminExec("INSERT INTO velno_ven.boletim_ocorrencia_dev (id_boletim_ocorrencia_dev, data, codigo_cliente,"
                   " sequencial_pedido, sequencial_nota_saida, id_motivo_devolucao_venda) VALUES"
                   " (9001, TIMESTAMP '2026-02-10 00:00:00', 2001, 9701, NULL, 1),"
                   " (9002, TIMESTAMP '2026-02-12 00:00:00', 2001, NULL, 9702, 2),"
                   " (9003, TIMESTAMP '2026-02-13 00:00:00', 2002, NULL, NULL, 2)");
    // Item weights sum per report: 1.5 + 2.25 = 3.75 for report 9001, and 4 for report 9002.
    tdb->adminExec("INSERT INTO velno_ven.boletim_ocorrencia_dev_item (id_boletim_ocorrencia_dev_item,"
                   " id_boletim_ocorrencia_dev, sequencial_produto, peso) VALUES"
                   " (1, 9001, 1, 1.5), (2, 9001, 4, 2.25), (3, 9002, 1, 4), (4, 9003, 1, 9)");
    db::Query q = run(customerStatement("Q_BO"), {{"codigo_cliente", 2001}});
    ASSERT_EQ(q.rowCount(), 2);
    // The newest report comes first: 9002, dated 12/02, before 9001, dated 10/02.
    EXPECT_EQ(QStringList({num(q, 0, "ID_BOLETIM_OCORRENCIA_DEV"), text(q, 0, "DESCRICAO_MOTIVO"),
                           num(q, 0, "NOTA_SAIDA"), num(q, 0, "PESO")}),
              QStringList({"9002", "PRODUTO VENCIDO", "7002", "4"}));
    EXPECT_EQ(QStringList({num(q, 1, "ID_BOLETIM_OCORRENCIA_DEV"), text(q, 1, "DESCRICAO_MOTIVO"),
                           num(q, 1, "NOTA_SAIDA"), num(q, 1, "PESO")}),
              QStringList({"9001", "PRODUTO AVARIADO", "7001", "3.75"}));
}

TEST_F(Credito, SupplierLogoOnlyForCreditAnalysedOutside)
{
    // Customer 2003 has analysis type 1 in the fixed data, and its single row carries the supplier
    // logo bytes.
    db::Query q = run(customerStatement("Q_logoTipoAnaliseCredito"), {{"codigo_cliente", 2003}});
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(num(q, 0, "ID_TIPO_ANALISE_CREDITO"), "1");
    EXPECT_EQ(q.value(0, "SUPPLIER_LOGOTIPO").toByteArray(), QByteArray::fromHex("89504e470d0a1a0a"));
    // Giving 2001 the same type still yields no row, so the type alone is not enough to return a
    // logo.
    tdb->adminExec("UPDATE velno_fin.cliente SET id_tipo_analise_credito = 1 WHERE codigo_cliente = 2001");
    EXPECT_EQ(run(customerStatement("Q_logoTipoAnaliseCredito"), {{"codigo_cliente", 2001}}).rowCount(), 0);
}

TEST_F(Credito, GraphsListEveryMonthOfThePeriod)
{
    tdb->adminExec("INSERT INTO velno_ven.categoria_pedido (sequencial_categoria_pedido, descricao)"
                   " VALUES (901, 'VENDA GRAFICO')");
    order(9601, 'F', 40);
    order(9602, 'F', 100);
    order(9603, 'F', 50);                                        // its invoice was cancelled
    order(9604, 'F', 45);                                        // another company (below)
    order(9605, 'F', 45, {}, {}, 2002);                          // another customer
    // All five orders share category 901, so only company, customer and invoice state tell them
    // apart.
    tdb->adminExec("UPDATE velno_ven.pedido SET sequencial_categoria_pedido = 901 WHERE sequencial_pedido BETWEEN 9601 AND 9605");
    tdb->adminExec("UPDATE velno_ven.pedido SET codigo_empresa = 2 WHERE sequencial_pedido = 9604");
    // Orders 9603 to 9605 each get 50 kg of product 1. None of it may appear in any graph: the
    // first has a cancelled invoice, the second another company and the third another customer.
    for (int p = 9603; p <= 9605; ++p)
        item(p * 10, p, 1, 'P', "50");
    // Order 9601 weighs 10 kg plus 2 x 2 kg = 14. Order 9602 weighs 4 x 0.5 kg = 2.
    item(96011, 9601, 1, 'P', "10");
    item(96012, 9601, 3, 'U', "2");  // 2 units of 2 kg
    item(96021, 9602, 4, 'U', "4");  // kg product by unit: 4 x 0,5 kg
    invoice(9601, 9601, 8001, 39, "1000");
    invoice(9602, 9602, 8002, 99, "500");
    invoice(9603, 9603, 8003, 49, "7000", 'C');
    invoice(9604, 9604, 8004, 44, "7000");
    invoice(9605, 9605, 8005, 44, "7000");
    // Key 19 lists customer 2001 alone and is the CHAVE_CLIENTES_REDE given to every graph.
    scratch(19, 2001);
    // The day-list statement is run with exec() on its sql, not through run(), because it writes
    // rows under CHAVE_DIAS_GRAFICO rather than returning any.
    db::Query fill(conn(), customerStatement("Q_ClausulaInGraficos").sql);
    fill.setParam("CHAVE_DIAS_GRAFICO", 20);
    fill.exec();
    fill.exec(); // filling twice keeps one row per day
    db::Query dias(conn(), "SELECT COUNT(*) FROM velno.clausula_in WHERE chave = 20");
    dias.open();
    // 336 rows: one for today and one for each of the 335 days before.
    EXPECT_EQ(dias.scalar().toInt(), 336);

    const QDate hoje = serverToday();
    QStringList meses;
    // Walks those 336 days oldest first and keeps each new MM/yyyy. This is the label list each
    // graph must return, including months with no sales.
    for (QDate d = hoje.addDays(-335); d <= hoje; d = d.addDays(1))
        if (!meses.contains(d.toString("MM/yyyy")))
            meses << d.toString("MM/yyyy");
    // mes(n) names the month n days back. Billing is expected under invoice dates (39, 99) and
    // weight under order dates (40, 100), which can fall in different months.
    auto mes = [&](int dias) { return hoje.addDays(-dias).toString("MM/yyyy"); };

    struct Case {
        const char* stmt;
        QMap<QString, QString> valores;
    } cases[] = {
        {"Q_GraficoFaturamento", {{mes(39), "1000"}, {mes(99), "500"}}},
        {"Q_GraficoProdutoMes", {{mes(40), "14"}, {mes(100), "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stmt);
        db::Query q = run(customerStatement(c.stmt),
                          {{"CODIGO_EMPRESA", 1}, {"CHAVE_CLIENTES_REDE", 19}, {"CHAVE_DIAS_GRAFICO", 20}});
        QStringList labels;
        for (int r = 0; r < q.rowCount(); ++r) {
            const QString label = text(q, r, "LABEL");
            labels << label;
            // ANO_MES is the label as yyyyMM; for example, 03/2026 gives 202603.
            EXPECT_EQ(num(q, r, "ANO_MES"), label.mid(3) + label.left(2));
            // A month without data must read 0, neither null nor missing.
            EXPECT_EQ(num(q, r, "VALOR"), c.valores.value(label, "0")) << label.toStdString();
        }
        EXPECT_EQ(labels, meses);
    }

    // Same company and customer filters, without the day list. The expected weights are 10 for
    // product 1, 4 for product 3 and 2 for product 4, in that order.
    db::Query p = run(customerStatement("Q_GraficoProdutos"), {{"CODIGO_EMPRESA", 1}, {"CHAVE_CLIENTES_REDE", 19}});
    QStringList got;
    for (int r = 0; r < p.rowCount(); ++r)
        got << text(p, r, "DESCRICAO_GRAFICO") + "=" + num(p, r, "PESO_GRAFICO");
    EXPECT_EQ(got, QStringList({"PICANHA BOVINA RESFR - 1001=10", "REFRIGERANTE COLA 2L - 1003=4",
                                "QUEIJO MUSSARELA FAT - 1004=2"}));
}

} // namespace
