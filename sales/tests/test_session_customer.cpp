// Customer registration, financial position, blocks and call history.
#include "test_session_customer_fixture.h"

#include "sales/SqlFragments.h"

using sales::session::customerStatement;

namespace {

// Gives the customer tests a fixture of their own; run, text, num, order, conn and tdb, used
// below, come from SessionCustomerTest in the included fixture header.
class Cliente : public SessionCustomerTest {};

// Customer 2001 gets the same billing and delivery text in companies 1 and 2 but a different
// NOME_CLIENTE: "Frios Pi" in company 1 and "Frios Pi Comércio Ltda" in company 2. So the name
// depends on the company, while the addresses do not.
TEST_F(Cliente, ComposesTheAddressesAndNamesTheCustomerAsTheCompanyDoes)
{
    struct Case {
        int empresa, cliente;
        const char *cobranca, *local, *nome;
    } cases[] = {
        {1, 2001, "Endereço: Rua Augusta 12 Bairro: Consolação Cidade: São Paulo UF: SP",
         "Endereço: Avenida Paulista 1000 Bairro: Bela Vista Cidade: São Paulo UF: SP", "Frios Pi"},
        {2, 2001, "Endereço: Rua Augusta 12 Bairro: Consolação Cidade: São Paulo UF: SP",
         "Endereço: Avenida Paulista 1000 Bairro: Bela Vista Cidade: São Paulo UF: SP", "Frios Pi Comércio Ltda"},
        // No street and no district: neither label appears, nor a number
        // without its street, nor a blank before the first label.
        {1, 2004, "Cidade: Curitiba UF: PR", "Cidade: Curitiba UF: PR", "Áurea Proporção"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cliente);
        // Q_Cliente takes the company and the customer as parameters and must return exactly one
        // row for the pair.
        db::Query q = run(customerStatement("Q_Cliente"), {{"CODIGO_EMPRESA", c.empresa}, {"CODIGO_CLIENTE", c.cliente}});
        ASSERT_EQ(q.rowCount(), 1);
        EXPECT_EQ(text(q, 0, "COBRANCA"), QString::fromUtf8(c.cobranca));
        EXPECT_EQ(text(q, 0, "LOCAL_ENTREGA"), QString::fromUtf8(c.local));
        EXPECT_EQ(text(q, 0, "NOME_CLIENTE"), QString::fromUtf8(c.nome));
        EXPECT_EQ(num(q, 0, "IGNORAR_LIMITE_CREDITO_MATRIZ"), "0"); // null read as 0
        EXPECT_EQ(num(q, 0, "CODIGO_CLIENTE"), QString::number(c.cliente));
    }
}

// For each case, two SQL address expressions built by the module and the ERP function
// RETORNA_LOCAL_ENTREGA (called both without and with a delivery place) must render the same text,
// or all four must be null.
TEST_F(Cliente, OneAddressRuleForTheStatementsAndTheErpsDeliveryText)
{
    // The same five columns as the customer's main address, its billing
    // address and a delivery place; the module's text and the ERP's
    // RETORNA_LOCAL_ENTREGA must read alike. Values are SQL literals.
    struct Case {
        // Each field is spliced as raw SQL, so text needs its quotes ("'12'") and a null is
        // written "NULL".
        const char *nome, *rua, *numero, *bairro, *cidade, *uf;
        const char* texto; // nullptr = null
    } cases[] = {
        {"complete", "'Rua Augusta'", "'12'", "'Consolação'", "'São Paulo'", "'SP'",
         "Endereço: Rua Augusta 12 Bairro: Consolação Cidade: São Paulo UF: SP"},
        {"no number", "'Rua Augusta'", "NULL", "'Consolação'", "'São Paulo'", "'SP'",
         "Endereço: Rua Augusta Bairro: Consolação Cidade: São Paulo UF: SP"},
        {"a number without a street", "NULL", "'7'", "NULL", "'Curitiba'", "'PR'", "Cidade: Curitiba UF: PR"},
        {"a blank street", "'  '", "'7'", "'Batel'", "'Curitiba'", "'PR'", "Bairro: Batel Cidade: Curitiba UF: PR"},
        {"blanks around the values", "'Rua XV '", "' 30 '", "''", "'Curitiba '", "'PR'",
         "Endereço: Rua XV 30 Cidade: Curitiba UF: PR"},
        {"street alone, empty number", "'Rua XV'", "''", "NULL", "NULL", "NULL", "Endereço: Rua XV"},
        {"nothing", "NULL", "NULL", "' '", "NULL", "NULL", nullptr},
    };
    using sales::fragments::Address;
    // composedAddress returns an SQL expression over the alias "C", so the SELECT below must name
    // the customer table C for the expression to resolve.
    const QString principal = sales::fragments::composedAddress("C", Address::Main);
    const QString cobranca = sales::fragments::composedAddress("C", Address::Billing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // One admin batch puts the same literals in the main and billing columns and replaces
        // delivery place 901 with them. All four outputs therefore read identical input, and
        // %1..%5 are each used three times.
        tdb->adminExec(QStringLiteral("UPDATE velno_fin.cliente SET endereco = %1, numero = %2, bairro = %3,"
                                      " cidade = %4, uf = %5, endereco_cobranca = %1, numero_cobranca = %2,"
                                      " bairro_cobranca = %3, cidade_cobranca = %4, uf_cobranca = %5"
                                      " WHERE codigo_cliente = 2001;"
                                      " DELETE FROM velno_fin.local_entrega WHERE codigo_cliente = 2001;"
                                      " INSERT INTO velno_fin.local_entrega (sequencial_local_entrega, codigo_cliente,"
                                      " endereco, numero, bairro, cidade, uf) VALUES (901, 2001, %1, %2, %3, %4, %5)")
                           .arg(c.rua, c.numero, c.bairro, c.cidade, c.uf));
        // ERP_PRINCIPAL passes a null place and reads the customer's own address; ERP_LOCAL passes
        // place 901 inserted above.
        db::Query q(conn(), QStringLiteral("SELECT %1 AS PRINCIPAL, %2 AS COBRANCA,"
                                           " PKG_CLIENTE.RETORNA_LOCAL_ENTREGA(C.CODIGO_CLIENTE, NULL) AS ERP_PRINCIPAL,"
                                           " PKG_CLIENTE.RETORNA_LOCAL_ENTREGA(C.CODIGO_CLIENTE, 901) AS ERP_LOCAL"
                                           " FROM VELNO_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = 2001")
                                .arg(principal, cobranca));
        q.open();
        ASSERT_EQ(q.rowCount(), 1);
        // text() shows a null column as "null", so a case with no text expects that word. For
        // example, in "nothing" the street, number, city and state are NULL and the district is a
        // blank, so every column is null.
        const std::string esperado = c.texto ? c.texto : "null";
        // The column name is streamed into the failure so a mismatch tells which of the four
        // expressions differs.
        for (const char* col : {"PRINCIPAL", "COBRANCA", "ERP_PRINCIPAL", "ERP_LOCAL"})
            EXPECT_EQ(text(q, 0, col).toStdString(), esperado) << col;
    }
}

// Customer 2003 belongs to 2002's chain. Its figures combine its own titles with the head office's
// and count only pending orders.
TEST_F(Cliente, FinancialFiguresOfTheCustomerAndOfItsChain)
{
    // 2003 is a store of 2002's chain: the chain reads the head office's limits
    // and the debt of every store.
    tdb->adminExec("INSERT INTO velno_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_cliente,"
                   " numero_titulo, codigo_especie, data_emissao, data_vencimento, valor, data_baixa, valor_recebido)"
                   " VALUES (9001, 1, 2003, '9001/1', 'TIT', CURRENT_DATE - 40, CURRENT_DATE + 10, 1000, NULL, NULL),"
                   "        (9002, 1, 2002, '9002/1', 'TIT', CURRENT_DATE - 40, CURRENT_DATE + 10, 700, NULL, 200),"
                   "        (9003, 1, 2003, '9003/1', 'TIT', CURRENT_DATE - 90, CURRENT_DATE - 60, 999, CURRENT_DATE - 50, 999)");
    // Three orders of 2003 with totals 250, 50 and 5000; the third is invoiced, so pending orders
    // come to 250 + 50 = 300.
    order(9101, 'E', 30, ", valor_total", ", 250", 2003);
    order(9102, 'A', 30, ", valor_total", ", 50", 2003);
    order(9103, 'F', 30, ", valor_total", ", 5000", 2003); // invoiced: not pending

    // Title 9003 was settled 50 days ago and does not count. The debt is 1000 + (700 − 200) =
    // 1500, and SALDO is 5000 − 1500 − 300 = 3200.
    db::Query f = run(customerStatement("Q_Financeiro"), {{"CODIGO_EMPRESA", 1}, {"CODIGO_CLIENTE", 2003}});
    ASSERT_EQ(f.rowCount(), 1);
    EXPECT_EQ(num(f, 0, "LIMITE_CREDITO"), "5000");
    EXPECT_EQ(num(f, 0, "LIMITE_PEDIDO"), "1000");
    EXPECT_EQ(num(f, 0, "LIMITE_DEBITO"), "1500"); // 1000 + (700 - 200) of the head office
    EXPECT_EQ(num(f, 0, "PEDIDOS_PENDENTES"), "300");
    EXPECT_EQ(num(f, 0, "SALDO"), "3200");

    // The chain statement reads the head office's limits (80000 and 20000) with the same debt and
    // pending orders: 80000 − 1500 − 300 = 78200.
    db::Query r = run(customerStatement("Q_FinanceiroRede"), {{"CODIGO_EMPRESA", 1}, {"CODIGO_CLIENTE", 2003}});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(num(r, 0, "LIMITE_CREDITO"), "80000");
    EXPECT_EQ(num(r, 0, "LIMITE_PEDIDO"), "20000");
    EXPECT_EQ(num(r, 0, "SALDO"), "78200");

    // Outside a chain there is no head office.
    db::Query s = run(customerStatement("Q_FinanceiroRede"), {{"CODIGO_EMPRESA", 1}, {"CODIGO_CLIENTE", 2001}});
    ASSERT_EQ(s.rowCount(), 1);
    // 2001 is outside any chain, yet a row still comes back, with its own credit limit and a null
    // order limit.
    EXPECT_EQ(num(s, 0, "LIMITE_CREDITO"), "10000");
    EXPECT_EQ(text(s, 0, "LIMITE_PEDIDO"), "null");
}

TEST_F(Cliente, LatestBlockIsTextInOneFinancialDatasetAndADateTimeInTheOther)
{
    // 2002 has two blocks and a later unblock ('D'). The latest block is 9002 at 15:07:59, not the
    // unblock 9003 that follows it.
    tdb->adminExec("INSERT INTO velno_fin.historico_bloqueio_cliente (id_historico_bloqueio, codigo_cliente, data, tipo,"
                   " motivo, tipo_motivo, sequencial_situacao_anterior, sequencial_situacao_nova, usuario) VALUES"
                   " (9001, 2002, TIMESTAMP '2026-01-10 08:00:00', 'B', 'LIMITE EXCEDIDO', 2, 1, 2, 'mariana'),"
                   " (9002, 2002, TIMESTAMP '2026-03-04 15:07:59', 'B', 'CHEQUE DEVOLVIDO', 2, 1, 2, 'mariana'),"
                   " (9003, 2002, TIMESTAMP '2026-03-05 09:00:00', 'D', 'REGULARIZADO', 9, 2, 1, 'joao')");
    struct Case {
        int cliente;
        const char* texto;
        QDateTime data;
    } cases[] = {
        {2002, "04/03/2026 15:07", QDateTime(QDate(2026, 3, 4), QTime(15, 7, 59))},
        {2001, nullptr, QDateTime()}, // never blocked: empty in both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cliente);
        db::Query f = run(customerStatement("Q_Financeiro"), {{"CODIGO_EMPRESA", 1}, {"CODIGO_CLIENTE", c.cliente}});
        db::Query r = run(customerStatement("Q_FinanceiroRede"), {{"CODIGO_EMPRESA", 1}, {"CODIGO_CLIENTE", c.cliente}});
        ASSERT_EQ(f.rowCount(), 1);
        ASSERT_EQ(r.rowCount(), 1);
        if (c.texto) {
            EXPECT_EQ(f.value(0, "ULTIMO_BLOQUIEO").toString(), QString::fromUtf8(c.texto));
            EXPECT_EQ(r.value(0, "ULTIMO_BLOQUIEO").toDateTime(), c.data);
        } else {
            EXPECT_TRUE(f.value(0, "ULTIMO_BLOQUIEO").isNull());
            EXPECT_TRUE(r.value(0, "ULTIMO_BLOQUIEO").isNull());
        }
    }

    // Q_Bloqueio lists every history row of 2002, newest first. It spells the type out (B as
    // Bloqueado, D as Desbloqueado) and shows the previous situation as code and description.
    db::Query b = run(customerStatement("Q_Bloqueio"), {{"CODIGO_CLIENTE", 2002}});
    ASSERT_EQ(b.rowCount(), 3);
    const QStringList esperado{"9003|Desbloqueado|REGULARIZADO|joao|BLQ - Bloqueado pelo financeiro",
                               "9002|Bloqueado|CHEQUE DEVOLVIDO|mariana|ATV - Ativo",
                               "9001|Bloqueado|LIMITE EXCEDIDO|mariana|ATV - Ativo"};
    // The five columns of each row are joined with '|' so a whole row is compared in one
    // assertion; row order is part of the check.
    for (int r = 0; r < b.rowCount(); ++r)
        EXPECT_EQ(QStringList({num(b, r, "ID_HISTORICO_BLOQUEIO"), text(b, r, "TIPO"), text(b, r, "MOTIVO"),
                               text(b, r, "USUARIO"), text(b, r, "SITUACAO_ANTERIOR")})
                      .join('|'),
                  esperado[r]);
}

TEST_F(Cliente, PastCallsNewestFirstWithTheStartWhenTheCallHasNoEnd)
{
    // Call 9002 of 2001 has no end and no agent; call 9003 belongs to customer 1001 and must not
    // be listed.
    tdb->adminExec("INSERT INTO velno_crm.atendimento_callcenter (id_atendimento_callcenter, codigo_empresa,"
                   " codigo_cliente, id_agente_vendas, inicio_atendimento, final_atendimento, nome_contato, telefone)"
                   " VALUES (9001, 1, 2001, 1, TIMESTAMP '2026-02-01 09:00:00', TIMESTAMP '2026-02-01 09:10:00',"
                   "         'Ana Pi', '(11) 3100-2000'),"
                   "        (9002, 1, 2001, NULL, TIMESTAMP '2026-02-03 14:00:00', NULL, 'Caio', NULL),"
                   "        (9003, 1, 1001, 1, TIMESTAMP '2026-02-04 14:00:00', NULL, 'Outro', NULL)");
    tdb->adminExec("INSERT INTO velno_crm.historico_ocorrencia (id_historico_ocorrencia, id_atendimento_callcenter,"
                   " id_tipo_ocorrencia, observacao, codigo_empresa, codigo_cliente) VALUES"
                   " (9001, 9001, 1, 'pedido fechado', 1, 2001), (9002, 9002, 4, 'ligar amanhã', 1, 2001),"
                   " (9003, 9003, 2, 'outro cliente', 1, 1001)");
    // The parameter is given in lower case, as this statement names it.
    db::Query q = run(customerStatement("Q_Ocorrencias"), {{"codigo_cliente", 2001}});
    ASSERT_EQ(q.rowCount(), 2);
    // Call 9002 has no end, so its start (14:00 on the 3rd) is its date, and it comes before call
    // 9001, dated at its end (09:10 on the 1st).
    EXPECT_EQ(q.value(0, "DATA").toDateTime(), QDateTime(QDate(2026, 2, 3), QTime(14, 0)));
    EXPECT_EQ(text(q, 0, "DESCRICAO_OCORRENCIA"), "RETORNAR LIGAÇÃO");
    EXPECT_EQ(text(q, 0, "OBSERVACAO"), "ligar amanhã");
    EXPECT_EQ(text(q, 0, "AGENTE"), "null"); // no agent on the call
    EXPECT_EQ(q.value(1, "DATA").toDateTime(), QDateTime(QDate(2026, 2, 1), QTime(9, 10)));
    EXPECT_EQ(text(q, 1, "NOME_CONTATO"), "Ana Pi");
    EXPECT_EQ(text(q, 1, "TELEFONE"), "(11) 3100-2000");
    EXPECT_EQ(text(q, 1, "AGENTE"), "Mariana Lima");
}

// Looking up each name returns a statement carrying that same name. An unknown name gives an empty
// SQL text. Display formats exist for CDS_BO (exactly one) but not for CDS_Cliente.
TEST_F(Cliente, EveryStatementIsKnownByItsName)
{
    const QStringList nomes{"Q_Cliente", "Q_Ocorrencias", "Q_Bloqueio", "Q_BO", "Q_UltimasCompras",
                            "Q_UltimasComprasProduto", "Q_Financeiro", "Q_FinanceiroRede", "Q_TitulosReceber",
                            "Q_DadosCredito", "Q_MatrizFilial", "Q_Credito_Cliente", "Q_Credito_Rede",
                            "Q_logoTipoAnaliseCredito", "Q_ClausulaInCredito", "Q_ClausulaInGraficos",
                            "Q_GraficoFaturamento",
                            "Q_GraficoProdutoMes", "Q_GraficoProdutos"};
    for (const QString& n : nomes)
        EXPECT_EQ(customerStatement(n).name, n);
    EXPECT_TRUE(customerStatement("Q_Inexistente").sql.isEmpty());
    EXPECT_EQ(sales::session::customerDisplayFormats("CDS_BO").size(), 1);
    EXPECT_TRUE(sales::session::customerDisplayFormats("CDS_Cliente").isEmpty());
}

TEST_F(Cliente, EveryFormattedFieldIsAColumnOfItsStatement)
{
    // Each dataset's statement is found by dropping the four characters "CDS_" and prefixing "Q_",
    // e.g. "CDS_BO" becomes "Q_BO".
    const QStringList datasets{"CDS_UltimasCompras", "CDS_UltimasComprasProduto", "CDS_Financeiro",
                               "CDS_FinanceiroRede", "CDS_Credito_Cliente", "CDS_Credito_Rede",
                               "CDS_TitulosReceber", "CDS_DadosCredito", "CDS_BO"};
    for (const QString& cds : datasets) {
        SCOPED_TRACE(cds.toStdString());
        const sales::StatementDef s = customerStatement("Q_" + cds.mid(4));
        ASSERT_FALSE(s.sql.isEmpty());
        db::Query q(conn(), s.sql);
        // Every parameter is bound to 0 only so the statement can open; the rows do not matter,
        // only the result's columns.
        for (const QString& p : q.paramNames())
            q.setParam(p, 0);
        q.open();
        const QList<sales::session::FieldFormat> formats = sales::session::customerDisplayFormats(cds);
        EXPECT_FALSE(formats.isEmpty());
        // A column index of −1 would mean a display format names a field the statement does not
        // return.
        for (const sales::session::FieldFormat& f : formats)
            EXPECT_GE(q.result()->columnIndex(f.field), 0) << f.field.toStdString();
    }
}

} // namespace
