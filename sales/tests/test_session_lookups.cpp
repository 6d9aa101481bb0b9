// Commercial lookups of the call session against the fixed commercial data
// (erpdb/data/test/42_comercial.sql).
#include "sales/SessionLookupStatements.h"
#include "test_session_customer_fixture.h"

#include <QDate>
#include <QStringList>

using sales::session::lookupStatement;
using sales::session::lookupStatements;

namespace {

// Fixture for the catalogue's lookup statements. It builds on SessionCustomerTest and adds helpers
// that open a statement by name and flatten its result into strings, so each case can compare one
// literal.
class Lookup : public SessionCustomerTest {
protected:
    // Finds the definition by name and runs it with the given parameters. An unknown name gives an
    // empty SQL text, which is what the check below relies on.
    db::Query open(const char* name, const QVariantMap& params)
    {
        const sales::StatementDef s = lookupStatement(QString::fromLatin1(name));
        // This is a non-fatal check, so a missing statement is reported under its name and the run
        // still goes ahead.
        EXPECT_FALSE(s.sql.isEmpty()) << name;
        return run(s, params);
    }
    // One column of every row, joined by "|".
    static QString column(const db::Query& q, const QString& col)
    {
        // The values keep the query's row order. No rows give an empty string, which is why "" in
        // the case tables means an empty result. Rows of 1, 3 and 4 give "1|3|4".
        QStringList out;
        for (int r = 0; r < q.rowCount(); ++r)
            out << num(q, r, col);
        return out.join(QLatin1Char('|'));
    }
    // The names are upper-cased so that lower-case SQL aliases match the upper-case names the
    // cases expect. Repeats are kept so that callers can count them.
    static QStringList columnNames(const db::Query& q)
    {
        QStringList names;
        for (int c = 0; c < q.result()->columnCount(); ++c)
            names << q.result()->column(c).name.toUpper();
        return names;
    }
};

// ---------------------------------------------------------------- every statement

TEST_F(Lookup, EveryStatementOpensWithItsColumns)
{
    // The listed columns only have to be present, so extra columns pass. The row count is the one
    // the fixed commercial data gives for these parameters.
    struct Case {
        const char* name;
        QVariantMap params;
        QStringList columns;
        int rows;
    };
    const QVariantMap empresa{{"CODIGO_EMPRESA", 1}};
    // There is one entry per catalogue statement. Adding a statement to the catalogue without
    // adding a case here fails the count assertion below.
    const QList<Case> cases{
        {"Q_ParametroVenda", empresa,
         {"HABILITA_CRITERIO_FATURAMENTO", "CONSULTA_SINTEGRA", "CONSULTA_SINTEGRA_MARCHANT", "CORTE_AUTOMATICO_PEDIDO",
          "TABELA_PRECO_DESCENTRALIZADA"},
         1},
        {"Q_ParametrosVendas", empresa,
         {"HABILITA_CRITERIO_FATURAMENTO", "CONSULTA_SINTEGRA", "CONSULTA_SINTEGRA_MARCHANT", "UTILIZA_FRETE_PEDIDO",
          "CORTE_AUTOMATICO_PEDIDO", "ALMOXARIFADO_PADRAO", "LAYOUT_EXPORTACAO_DADOS", "BUSCA_ESPECIE_COBRANCA_VENDA",
          "ID_ESPECIE_COBRANCA_PADRAO", "TABELA_PRECO_DESCENTRALIZADA", "ITEM_PEDIDO_ABAIXO_TABELA",
          "DIAS_MAXIMO_ENTREGA", "UTILIZA_ESTOQUE_RESERVADO"},
         1},
        {"Q_Parametro", empresa, {"CODIGO_EMPRESA", "ID_TIPO_OCORRENCIA_VENDA", "ALTERA_CATEGORIA_PEDIDO"}, 1},
        {"Q_ParametroCallcenter", empresa, {"ID_TIPO_OCORRENCIA_VENDA"}, 1},
        {"Q_Parametros", empresa,
         {"SEQUENCIAL_TABELA_PRECO", "NUMERO_TABELA", "DESCRICAO_TABELA_PRECO", "SEQUENCIAL_CATEGORIA_PEDIDO",
          "DESCRICAO_CATEGORIA", "SEQUENCIAL_CONDICAO_PAGAMENTO", "CODIGO_CONDICAO_PAGAMENTO", "DESCRICAO_CONDICAO",
          "ID_ESPECIE_COBRANCA", "DESCRICAO_ESPECIE_COBRANCA", "ALTERA_TABELA_PRECO", "ALTERA_CONDICAO_PAGAMENTO",
          "ALTERA_ESPECIE_COBRANCA", "ALTERA_CATEGORIA_PEDIDO"},
         1},
        {"Q_VerificaTabelaPrecoCliente", {{"CODIGO_CLIENTE", 1001}, {"SEQUENCIAL_TABELA_PRECO", 1}},
         {"NUMERO_TABELA", "DESCRICAO", "SEQUENCIAL_TABELA_PRECO", "VARIACAO_UNIDADE_VENDIDA", "TIPO_QTDE_NEGOCIADA",
          "PADRAO", "SITUACAO"},
         3},
        {"Q_CondicaoPagamento", {{"codigo_cliente", 1001}, {"codigo_empresa", 1}, {"numero_tabela", "10"}},
         {"DESCRICAO", "CODIGO_CONDICAO_PAGAMENTO", "SEQUENCIAL_CONDICAO_PAGAMENTO", "SEQUENCIAL_SITUACAO_CLIENTE",
          "PRINCIPAL"},
         2},
        {"Q_Cobranca",
         {{"CODIGO_CLIENTE", 1001}, {"CODIGO_REPRESENTANTE", 1}, {"ID_ESPECIE_COBRANCA", 0},
          {"SEQUENCIAL_CONDICAO_PAGAMENTO", 1}},
         {"DESCRICAO", "ID_ESPECIE_COBRANCA", "TIPO"},
         2},
        {"Q_EspecieCobranca", {{"ID_ESPECIE_COBRANCA", 3}},
         {"TIPO", "ID_INTEGRACAO_API", "TIPO_INTEGRACAO_API", "ID_AUTO_TEXTO_INTEGRACAO"},
         1},
        {"Q_Categoria_Limite", {{"SEQUENCIAL_CATEGORIA_PEDIDO", 3}},
         {"BLOQUEIO_POR_LIMITE", "NECESSITA_APROVACAO", "SUB_OPERACAO", "GERAR_NOTA_REMESSA",
          "INFORMAR_QTDE_AUX_MOV_ESTOQUE"},
         1},
        {"Q_AcordoComercial",
         {{"codigo_empresa", 1}, {"codigo_cliente", 1001}, {"codigo_representante", 1}, {"seq_especie_cobranca", 1},
          {"seq_condicao_pagamento", 1}, {"id_secao_comercial", 0}},
         {"REDE", "CONDICAO_DESCONTO_VALOR", "CONDICAO_DESCONTO_ACRESCER", "DESCONTO_ACRESCIDO_FIFO", "CODIGO_EMPRESA",
          "CODIGO_CLIENTE", "CODIGO_REPRESENTANTE", "ID_ESPECIE_COBRANCA", "SEQUENCIAL_CONDICAO_PAGAMENTO"},
         3},
        {"Q_PPL_TABELA_PRECO",
         {{"SEQ_TABELA_PRECO", 1}, {"SEQ_PRODUTO", 1}, {"CODIGO_EMPRESA", 1}, {"CODIGO_CLIENTE", 1001},
          {"SEQ_CONDICAO_PAGAMENTO", 1}, {"DATA", QDate(2026, 3, 2)}, {"SEQUENCIAL_LINHA", 1},
          {"SEQUENCIAL_REGIAO_VENDA", 1}, {"CODIGO_REPRESENTANTE", 1}, {"SEQ_ESPECIE_COBRANCA", 1},
          {"ID_SECAO_COMERCIAL", 0}, {"PESO", 0}, {"QUANTIDADE_PREVISTA", 0}, {"SEQUENCIAL_ITEM_PEDIDO", 0},
          {"ID_CAMPANHA_FIFO", 0}},
         {"VENDA_LIBERADA", "PRECO_FIFO", "PRECO_TABELA", "PRECO_LIBERADO", "PRECO_ACORDO", "PRECO_MINIMO",
          "PRECO_MINIMO_TABELA", "PESO_MINIMO_NEGOCIADO", "TABELA_PRECO_BASE", "SEQUENCIAL_PRODUTO_BASE",
          "NUMERO_TABELA_BASE", "PRECO_BASE", "PRECO_PROMOCAO", "PRECO_MAXIMO"},
         1},
        {"Q_LimiteCliente", {{"TOLERANCIA", 10}, {"SEQUENCIAL_PEDIDO", 0}, {"CLIENTE", 1001}},
         {"BLOQUEIO_LIMITE", "DISPONIVEL"},
         1},
        {"Q_Linha", {{"codigo_produto", "1002"}}, {"SEQUENCIAL_LINHA"}, 1},
        {"Q_ValorTotalPedido", {{"SEQUENCIAL_PRODUTO", 1}}, {"VALOR_TOTAL"}, 1},
        {"Q_ItemPedido", {{"p_sequencial_pedido", 101}}, {"SEQUENCIAL_ITEM_PEDIDO", "VALOR_UNITARIO", "PRECO_MINIMO"}, 3},
        {"Q_Agente", {{"CODIGO_CLIENTE", 1002}}, {"CODIGO_REPRESENTANTE", "RAZAO_SOCIAL"}, 2},
        {"Q_ClientePedido", {{"ATENDIMENTO", "S"}, {"PEDIDO", "N"}, {"CODIGO_CLIENTE", 1001}},
         {"CODIGO_CLIENTE", "RAZAO_SOCIAL", "NOME_FANTAZIA", "ORDEM"},
         1},
        {"Q_LocalEntrega", {{"CODIGO_CLIENTE", 1001}}, {"SEQUENCIAL_LOCAL_ENTREGA", "LOCAL_ENTREGA"}, 2},
        {"Q_ModalidadePadrao", {{"CODIGO_EMPRESA", 1}, {"CODIGO_CLIENTE", 1001}},
         {"CODIGO_MODALIDADE_FRETE", "DESC_MODALIDADE", "PADRAO", "COBRAR_FRETE_VENDA"},
         6},
        {"Q_Campanha", {{"CODIGO_ENTIDADE_REPRESENTANTE", 1}, {"NUMERO_TABELA", "10"}, {"CODIGO_EMPRESA", 1}},
         {"ID_FAIXA_FIFO", "ID_CAMPANHA_FIFO", "DESCRICAO", "DATA_VIGENCIA_INICIAL"},
         3},
        {"Q_ClienteSintegra", {{"CODIGO_CLIENTE", 1100}}, {"CODIGO_REPRESENTANTE", "COMPOSICAO", "DESCRICAO"}, 1},
        {"Q_Representante", {{"CODIGO_REPRESENTANTE", 1}}, {"CODIGO_REPRESENTANTE", "COMPOSICAO", "DESCRICAO"}, 1},
    };
    // This compares only the two sizes. It is fatal, so nothing is opened when they differ.
    ASSERT_EQ(cases.size(), lookupStatements().size()); // every statement of the catalogue is opened here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call gets a fresh result from the helper, whose expectation also flags a name
        // missing from the catalogue.
        db::Query q = open(c.name, c.params);
        EXPECT_EQ(q.rowCount(), c.rows);
        QStringList names = columnNames(q);
        for (const QString& col : c.columns)
            EXPECT_TRUE(names.contains(col)) << col.toStdString();
        // removeDuplicates returns how many entries it dropped. Zero means no column name appears
        // twice after upper-casing, so "preco_minimo" and "PRECO_MINIMO" would count as a repeat.
        EXPECT_EQ(names.removeDuplicates(), 0);
    }
}

TEST_F(Lookup, UnknownNameGivesAnEmptyDefinition)
{
    // A name outside the catalogue yields a definition with empty SQL rather than an error.
    EXPECT_TRUE(lookupStatement("Q_Inexistente").sql.isEmpty());
    // The lookup ignores case: the lower-case name resolves to the definition spelled
    // "Q_Cobranca".
    EXPECT_EQ(lookupStatement("q_cobranca").name, "Q_Cobranca");
}

// The updates build on one another within this test. Case 1 points at table 1. Case 2 points
// table, condition and charge type at missing rows, yet one row still comes back with nulls. Case
// 3 leaves those and points the category at a missing row, which removes the row. So only the
// category join is required.
TEST_F(Lookup, CallCentreDefaultsNeedTheirCategoryButNotTheirOtherDefaults)
{
    struct Case {
        // A raw SET fragment, substituted into the UPDATE below as it stands.
        const char* update; // of company 1's call-centre parameters
        int rows;
        // The string "null" is how the helpers render a null column.
        const char *numero, *condicao, *especie;
    } cases[] = {
        {"sequencial_tabela_preco = 1", 1, "10", "001", "BOLETO BANCÁRIO"},
        {"sequencial_tabela_preco = 999, sequencial_condicao_pagamento = 999, id_especie_cobranca = 999", 1,
         "null", "null", "null"},
        {"sequencial_categoria_pedido = 999", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        tdb->adminExec(QStringLiteral("UPDATE velno_crm.parametro_callcenter SET %1 WHERE codigo_empresa = 1")
                           .arg(QLatin1String(c.update)));
        db::Query q = open("Q_Parametros", {{"CODIGO_EMPRESA", 1}});
        // This is fatal so that row 0 is only read when the case expects a row.
        ASSERT_EQ(q.rowCount(), c.rows);
        if (c.rows) {
            EXPECT_EQ(num(q, 0, "NUMERO_TABELA"), c.numero);
            EXPECT_EQ(text(q, 0, "CODIGO_CONDICAO_PAGAMENTO"), c.condicao);
            // fromUtf8 is needed because the expected description has non-ASCII letters.
            EXPECT_EQ(text(q, 0, "DESCRICAO_ESPECIE_COBRANCA"), QString::fromUtf8(c.especie));
            // The category description stays "VENDA" in every case that returns a row, since no
            // case changes the category to another existing one.
            EXPECT_EQ(text(q, 0, "DESCRICAO_CATEGORIA"), "VENDA");
        }
    }
    // A search for the charge type that was never set reads as 0.
    tdb->adminExec("UPDATE velno_ven.parametros SET busca_especie_cobranca_venda = NULL WHERE codigo_empresa = 1");
    // The value is read through num, so a NULL column in the table must come back as the text "0".
    EXPECT_EQ(num(open("Q_ParametrosVendas", {{"CODIGO_EMPRESA", 1}}), 0, "BUSCA_ESPECIE_COBRANCA_VENDA"), "0");
}

// ---------------------------------------------------------------- price tables

TEST_F(Lookup, CustomerTablesWithTheGivenTableOneRowEachWithItsHighestDefault)
{
    // Per customer and given table, these are the expected table sequences, default flags and
    // situations, each joined by "|" in row order.
    struct Case {
        int cliente, tabela;
        const char *seqs, *padrao, *situacao;
    } cases[] = {
        // 3 is the default and blocked by its latest occurrence; 4 has a null default.
        {1001, 1, "1|3|4", "0|1|0", "L|B|L"},
        // The given table is one of the customer's: its own default wins.
        {1001, 3, "3|4", "1|0", "B|L"},
        // A customer without tables gets the given one alone, or nothing.
        {1002, 2, "2", "0", "L"},
        {1002, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.cliente).arg(c.tabela).toStdString());
        // A given table of 0 matches no table. So a customer with no tables of its own gets no
        // rows, as the last case shows.
        db::Query q = open("Q_VerificaTabelaPrecoCliente", {{"CODIGO_CLIENTE", c.cliente}, {"SEQUENCIAL_TABELA_PRECO", c.tabela}});
        EXPECT_EQ(column(q, "SEQUENCIAL_TABELA_PRECO"), c.seqs);
        EXPECT_EQ(column(q, "PADRAO"), c.padrao);
        EXPECT_EQ(column(q, "SITUACAO"), c.situacao);
    }
    // By the first case, row 1 of this result is table 3.
    db::Query q = open("Q_VerificaTabelaPrecoCliente", {{"CODIGO_CLIENTE", 1001}, {"SEQUENCIAL_TABELA_PRECO", 1}});
    EXPECT_EQ(text(q, 1, "DESCRICAO"), "30-TABELA ATACADO");
}

TEST_F(Lookup, PriceFunctionReadsTheConditionPriceAndTellsABlockedTable)
{
    // A PRECO_MINIMO_TABELA equal to PRECO_MINIMO is expected in every case, so one field serves
    // both checks.
    struct Case {
        int tabela, produto, condicao;
        const char *liberada, *preco, *minimo, *maximo;
    } cases[] = {
        {1, 1, 1, "1", "42.9", "39.5", "49.9"},
        {4, 1, 3, "1", "46.2", "45", "0"},   // kind 'CO': the condition's own price
        {4, 1, 2, "1", "44", "0", "0"},      // no price for the condition: the general one
        {3, 1, 1, "0", "40", "38", "0"},     // blocked by its latest occurrence
        {5, 1, 1, "0", "0", "0", "0"},       // cancelled, no price
        {1, 99, 1, "0", "0", "0", "0"},      // unknown product: still one row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.tabela).arg(c.produto).arg(c.condicao).toStdString());
        // Only table, product and condition vary. Company, customer, a fixed date, line, region,
        // agent, charge type and the zeroed quantities are kept constant so that the differences
        // come from those three keys.
        QVariantMap p{{"SEQ_TABELA_PRECO", c.tabela}, {"SEQ_PRODUTO", c.produto}, {"CODIGO_EMPRESA", 1},
                      {"CODIGO_CLIENTE", 1001}, {"SEQ_CONDICAO_PAGAMENTO", c.condicao}, {"DATA", QDate(2026, 3, 2)},
                      {"SEQUENCIAL_LINHA", 1}, {"SEQUENCIAL_REGIAO_VENDA", 1}, {"CODIGO_REPRESENTANTE", 1},
                      {"SEQ_ESPECIE_COBRANCA", 1}, {"ID_SECAO_COMERCIAL", 0}, {"PESO", 0},
                      {"QUANTIDADE_PREVISTA", 0}, {"SEQUENCIAL_ITEM_PEDIDO", 0}, {"ID_CAMPANHA_FIFO", 0}};
        db::Query q = open("Q_PPL_TABELA_PRECO", p);
        // Even a blocked table or an unknown product must give exactly one row, with zeros where
        // no price exists. The assertion guards the row-0 reads.
        ASSERT_EQ(q.rowCount(), 1);
        EXPECT_EQ(num(q, 0, "VENDA_LIBERADA"), c.liberada);
        EXPECT_EQ(num(q, 0, "PRECO_TABELA"), c.preco);
        EXPECT_EQ(num(q, 0, "PRECO_MINIMO"), c.minimo);
        EXPECT_EQ(num(q, 0, "PRECO_MINIMO_TABELA"), c.minimo);
        EXPECT_EQ(num(q, 0, "PRECO_MAXIMO"), c.maximo);
    }
}

// ---------------------------------------------------------------- conditions and charge types

TEST_F(Lookup, ConditionsOfTheSituationUsableWithTheTableNumber)
{
    struct Case {
        int cliente, empresa;
        // The table number is passed as text, like "10". The empty string stands for no table
        // chosen.
        const char *numero, *condicoes;
    } cases[] = {
        // Situation 'ATV': 1 (main, any company), 2 (company 1), 3 (company 2);
        // 5 has no instalment and never comes.
        {1001, 1, "10", "1|2"},  // 'UN': any condition of the situation
        {1001, 2, "20", "1|3"},
        {1001, 1, "30", "1|2"},  // 'CA' in both companies: links 1, 2 (co. 1) and 1 (co. 2)
        {1001, 1, "40", ""},     // 'CO' prices condition 3 only, which company 1 does not allow
        {1001, 2, "40", "3"},
        {1001, 1, "99", ""},     // no such table
        {1001, 1, "", ""},       // no table chosen
        {1020, 1, "10", ""},     // situation without conditions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.cliente).arg(c.empresa).arg(c.numero).toStdString());
        // These parameter keys are lower-case. They are looked up as written, unlike the
        // upper-case keys of other statements.
        db::Query q = open("Q_CondicaoPagamento",
                           {{"codigo_cliente", c.cliente}, {"codigo_empresa", c.empresa}, {"numero_tabela", c.numero}});
        EXPECT_EQ(column(q, "SEQUENCIAL_CONDICAO_PAGAMENTO"), c.condicoes);
    }
    // Row 0 of table 10 in company 1 is condition 1, which the cases above mark as the main one.
    db::Query q = open("Q_CondicaoPagamento", {{"codigo_cliente", 1001}, {"codigo_empresa", 1}, {"numero_tabela", "10"}});
    EXPECT_EQ(num(q, 0, "PRINCIPAL"), "1");
    EXPECT_EQ(text(q, 0, "DESCRICAO"), QString::fromUtf8("À VISTA"));
}

TEST_F(Lookup, ChargeTypesOfTheCustomerElseOfTheAgentWhenPermittedForTheCondition)
{
    struct Case {
        int cliente, representante, especie, condicao;
        // These are the expected charge-type ids in row order. The given type adds to the list
        // only when it is positive and permitted for the condition.
        const char* tipos;
    } cases[] = {
        {1001, 1, 0, 1, "1|3"},   // own types; the agent's 2 is not offered
        {1001, 1, 0, 4, "1"},     // 3 is restricted to conditions 1..3
        {1001, 1, 4, 1, "1|3|4"}, // the given type joins the list
        {1001, 1, 4, 2, "1|3"},   // ...when permitted for the condition
        {1002, 1, 0, 2, "1|2"},   // no own type: the agent's
        {1002, 2, 0, 2, "2"},
        {1011, 1, 0, 1, "1|2"},
        {1003, 2, 0, 2, ""},      // own type 4 not permitted: still no agent's type
        {1003, 2, 1, 2, "1"},     // ...unless the given type supplies one
        {1003, 2, 0, 1, "4"},
        {1002, 1, -1, 2, "1|2"},  // a non-positive given type adds nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3/%4").arg(c.cliente).arg(c.representante).arg(c.especie).arg(c.condicao).toStdString());
        // A given type of 0 or -1 adds nothing, as the last case shows. The customer's own types
        // are used, or the agent's when the customer has none. 1003 shows that an own type that is
        // not permitted still shuts out the agent's.
        db::Query q = open("Q_Cobranca", {{"CODIGO_CLIENTE", c.cliente}, {"CODIGO_REPRESENTANTE", c.representante},
                                          {"ID_ESPECIE_COBRANCA", c.especie}, {"SEQUENCIAL_CONDICAO_PAGAMENTO", c.condicao}});
        EXPECT_EQ(column(q, "ID_ESPECIE_COBRANCA"), c.tipos);
    }
    // Per the first case this yields types 1 and 3, so row 1 is type 3.
    db::Query q = open("Q_Cobranca", {{"CODIGO_CLIENTE", 1001}, {"CODIGO_REPRESENTANTE", 1},
                                      {"ID_ESPECIE_COBRANCA", 0}, {"SEQUENCIAL_CONDICAO_PAGAMENTO", 1}});
    // The description carries the type id as a prefix. TIPO comes from the type itself.
    EXPECT_EQ(text(q, 1, "DESCRICAO"), QString::fromUtf8("3 - CARTÃO DE CRÉDITO - LINK DE PAGAMENTO"));
    EXPECT_EQ(text(q, 1, "TIPO"), "CT");
}

// ---------------------------------------------------------------- agreements

TEST_F(Lookup, AgreementRulesMostSpecificFirstThenTheChainsHeadOffice)
{
    struct Case {
        int empresa, cliente, representante, especie, condicao, secao;
        // REDE is 1 on a rule reached through the customer's chain. The other two fields are the
        // discount value and the add-on flag, each joined by "|" in row order.
        const char *rede, *valor, *acrescer;
    } cases[] = {
        // The agent's rule of section 5 (4 %), then company 1 (instruction
        // 1,5 %), then any company (2 %): a null key last.
        {1, 1001, 1, 1, 1, 0, "0|0|0", "4|1.5|2", "0|1|1"},
        {1, 1001, 1, 1, 1, 5, "0", "4", "0"},
        {1, 1001, 1, 1, 1, 7, "", "", ""},
        {1, 1001, 2, 1, 1, 0, "0|0", "1.5|2", "1|1"},
        {2, 1001, 1, 1, 1, 0, "0", "2", "1"},
        // A store of the chain inherits the head office's chain rule only.
        {1, 1009, 1, 1, 1, 0, "1", "3", "0"},
        // The head office itself: its own rules, then its chain rule again.
        {1, 1008, 1, 1, 1, 0, "0|0|1", "6|3|3", "0|0|0"},
        {1, 1008, 1, 2, 1, 0, "0|1", "3|3", "0|0"},
        // Every key of a rule must match.
        {1, 1002, 2, 2, 2, 0, "0", "2.5", "0"},
        {1, 1002, 2, 2, 3, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3/%4/%5").arg(c.empresa).arg(c.cliente).arg(c.representante).arg(c.especie).arg(c.secao).toStdString());
        // Across these cases a section of 0 does not narrow the rules, while section 5 keeps only
        // the agent's section-5 rule and section 7 matches none.
        db::Query q = open("Q_AcordoComercial",
                           {{"codigo_empresa", c.empresa}, {"codigo_cliente", c.cliente},
                            {"codigo_representante", c.representante}, {"seq_especie_cobranca", c.especie},
                            {"seq_condicao_pagamento", c.condicao}, {"id_secao_comercial", c.secao}});
        EXPECT_EQ(column(q, "REDE"), c.rede);
        EXPECT_EQ(column(q, "CONDICAO_DESCONTO_VALOR"), c.valor);
        EXPECT_EQ(column(q, "CONDICAO_DESCONTO_ACRESCER"), c.acrescer);
    }
    // The first case again: agent rule, company-1 rule, then the any-company rule.
    db::Query q = open("Q_AcordoComercial", {{"codigo_empresa", 1}, {"codigo_cliente", 1001}, {"codigo_representante", 1},
                                             {"seq_especie_cobranca", 1}, {"seq_condicao_pagamento", 1},
                                             {"id_secao_comercial", 0}});
    // Row 0 is the agent's rule, so it names agent 1.
    EXPECT_EQ(num(q, 0, "CODIGO_REPRESENTANTE"), "1");
    EXPECT_EQ(num(q, 1, "CODIGO_EMPRESA"), "1");
    // Only the company-1 rule sets the FIFO add-on flag here.
    EXPECT_EQ(num(q, 1, "DESCONTO_ACRESCIDO_FIFO"), "1");
    // A key a rule leaves open is returned as null, not replaced by the request's value.
    EXPECT_EQ(text(q, 1, "CODIGO_REPRESENTANTE"), "null"); // keys keep their nulls
    EXPECT_EQ(text(q, 2, "CODIGO_EMPRESA"), "null");
}

TEST_F(Lookup, AgreementOfTheCustomerBeforeItsChainBeforeItsRegionAndANullKeyLast)
{
    // Rules of section 77 (no other rule has it) for store 2003 of 2002's
    // chain, region 1; each names one more key than the next, or one key
    // ranked higher. 909 names the region and the agent.
    tdb->adminExec("INSERT INTO velno_ven.condicao_desconto (id_condicao_desconto, codigo_empresa, codigo_cliente,"
                   " sequencial_regiao_venda, codigo_representante, id_especie_cobranca, sequencial_condicao_pagamento,"
                   " id_secao_comercial, incluir_rede, desconto_financeiro) VALUES"
                   " (908, NULL, NULL, NULL, NULL, NULL, NULL, 77, 0, 8),"
                   " (907, 1,    NULL, NULL, NULL, NULL, NULL, 77, 0, 7),"
                   " (906, NULL, NULL, NULL, NULL, NULL, 1,    77, 0, 6),"
                   " (905, NULL, NULL, NULL, NULL, 1,    NULL, 77, 0, 5),"
                   " (904, NULL, NULL, NULL, 1,    NULL, NULL, 77, 0, 4),"
                   " (903, NULL, NULL, 1,    NULL, NULL, NULL, 77, 0, 3),"
                   " (909, NULL, NULL, 1,    1,    NULL, NULL, 77, 0, 9),"
                   " (902, NULL, 2002, NULL, NULL, NULL, NULL, 77, 1, 2),"
                   " (901, NULL, 2003, NULL, NULL, NULL, NULL, 77, 0, 1)");
    // The key values are fixed and only the customer changes. Section 77 is used so that only the
    // rules inserted above match.
    auto ordem = [&](int cliente) {
        return column(open("Q_AcordoComercial", {{"codigo_empresa", 1}, {"codigo_cliente", cliente},
                                                 {"codigo_representante", 1}, {"seq_especie_cobranca", 1},
                                                 {"seq_condicao_pagamento", 1}, {"id_secao_comercial", 77}}),
                      "CONDICAO_DESCONTO_VALOR");
    };
    // First comes 901, the store's own rule. Then 902, the head office's rule with incluir_rede =
    // 1. Then 909, which has two keys, ahead of the single-key rules. Those are ranked region,
    // agent, charge type, condition, company, and the all-null 908 comes last.
    EXPECT_EQ(ordem(2003), "1|2|9|3|4|5|6|7|8");
    // The head office: its own chain rule is its own rule first, then the
    // same rule as the chain's.
    EXPECT_EQ(ordem(2002), "2|2|9|3|4|5|6|7|8");
    // Another region: the region's rules leave.
    tdb->adminExec("UPDATE velno_fin.cliente SET sequencial_regiao_venda = NULL WHERE codigo_cliente = 2003");
    // Without a region, 903 drops out, and so does 909, since it needs both region and agent to
    // match.
    EXPECT_EQ(ordem(2003), "1|2|4|5|6|7|8");
}

// ---------------------------------------------------------------- credit tolerance

TEST_F(Lookup, AvailableCreditCountsApprovedOrdersOfTheCustomerOrOfItsChain)
{
    // Each call expects exactly one row with BLOQUEIO_LIMITE 1 and returns DISPONIVEL as text. The
    // expectations here do not stop the caller.
    auto disponivel = [&](int cliente, const QVariant& pedido, const QVariant& tolerancia) {
        db::Query q = open("Q_LimiteCliente", {{"TOLERANCIA", tolerancia}, {"SEQUENCIAL_PEDIDO", pedido}, {"CLIENTE", cliente}});
        EXPECT_EQ(q.rowCount(), 1);
        EXPECT_EQ(num(q, 0, "BLOQUEIO_LIMITE"), "1");
        return num(q, 0, "DISPONIVEL");
    };
    // The baselines are taken before any order exists, so the cases below check only the
    // difference the new orders make, whatever the credit limit is.
    const QString chain0 = disponivel(1009, 0, 0);
    const QString alone0 = disponivel(1001, 0, 0);

    // Approved orders issued weeks back: 9201 of 1009 (2 units x 10,00 =
    // 20,00), 9202 of 1010, same chain (12,5 kg x 4,00 = 50,00), 9203 of 1009
    // pending, 9204 of 1001 (10 kg x 4,00 = 40,00).
    const char* orders[][3] = {{"9201", "1009", "A"}, {"9202", "1010", "A"}, {"9203", "1009", "E"}, {"9204", "1001", "A"}};
    // All orders are dated 45 days back. 9203 has situation 'E', the pending one that is not
    // counted.
    for (auto& o : orders)
        tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa,"
                                      " codigo_cliente, codigo_representante, situacao, data_emissao)"
                                      " VALUES (%1, '%1', 1, %2, 1, '%3', CURRENT_DATE - 45)")
                           .arg(o[0], o[1], o[2]));
    // Chain 1009/1010 owes 20 + 50 = 70 from 9201 and 9202. Customer 1001 owes 40 from 9204.
    item(9301, 9201, 3, 'U', "2", "NULL", "NULL", "10");
    item(9302, 9202, 1, 'P', "12.5", "NULL", "NULL", "4");
    item(9303, 9203, 1, 'P', "100", "NULL", "NULL", "4");
    item(9304, 9204, 1, 'P', "10", "NULL", "NULL", "4");

    // Customer 1009's limit from the package function, used to build the expected tolerance term.
    const QString credito = scalar("SELECT pkg_cliente.limite_credito(1009)");
    // The arithmetic is done in SQL numeric and trim_scale drops trailing zeros, so 120.50 becomes
    // 120.5, the same form the helper returns.
    auto minus = [&](const QString& base, const QString& expr) {
        return scalar(QStringLiteral("SELECT trim_scale(CAST(%1 AS numeric) %2)").arg(base, expr));
    };
    struct Case {
        int cliente;
        QVariant pedido, tolerancia;
        QString esperado;
    } cases[] = {
        {1009, 0, 0, minus(chain0, "- 70")},
        {1009, 9201, 0, minus(chain0, "- 50")},           // the order itself does not count
        {1009, QVariant(), QVariant(), minus(chain0, "- 70")}, // no order yet, no tolerance
        {1009, 0, 10, minus(chain0, QStringLiteral("+ %1 * 10 / 100 - 70").arg(credito))},
        {1001, 0, 0, minus(alone0, "- 40")},
        {1001, 9204, 0, minus(alone0, "")},
    };
    for (const Case& c : cases) {
        // The two-argument arg fills %2 and %3 at once. It takes the QVariant values as strings,
        // so a null QVariant shows as empty.
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.cliente).arg(c.pedido.toString(), c.tolerancia.toString()).toStdString());
        EXPECT_EQ(disponivel(c.cliente, c.pedido, c.tolerancia), c.esperado);
    }
}

TEST_F(Lookup, AvailableCreditValuesAUnitItemByWeightOnlyWhenItIsWeighedInKilograms)
{
    // Products: 1 KG (net 1,3 kg), 3 UN (net 2 kg), 4 KG (net 0,5 kg); 2 is
    // made a box weighed in lower-case 'kg' (net 1,5) and 5 a box without a
    // weight unit (net 4).
    tdb->adminExec("UPDATE velno_mat.produto SET codigo_unidade_peso = 'kg', peso_liquido = 1.5"
                   " WHERE sequencial_produto = 2;"
                   " INSERT INTO velno_mat.produto (sequencial_produto, codigo_produto, descricao,"
                   " codigo_unidade_medida, codigo_unidade_peso, peso_liquido)"
                   " VALUES (905, '9905', 'CAIXA SORTIDA', 'CX', NULL, 4)");
    // Every case reads customer 1001 with no tolerance and no order left out, so only the new item
    // changes the value.
    auto disponivel = [&] {
        return num(open("Q_LimiteCliente", {{"TOLERANCIA", 0}, {"SEQUENCIAL_PEDIDO", 0}, {"CLIENTE", 1001}}), 0,
                   "DISPONIVEL");
    };
    const QString antes = disponivel();
    struct Case {
        const char* nome;
        int produto;
        char tipo;
        const char *quantidade, *valor, *devido;
    } cases[] = {
        {"unit item weighed in KG", 1, 'U', "2", "10", "26"},       // 2 x 1,3 kg x 10
        {"unit item weighed in kg (lower case)", 2, 'U', "2", "10", "30"}, // 2 x 1,5 kg x 10
        {"unit item of a KG product under 1 kg", 4, 'U', "4", "10", "20"}, // 4 x 0,5 kg x 10
        {"unit item sold in units", 3, 'U', "2", "10", "20"},       // by quantity, not 2 x 2 kg
        {"unit item of a box without weight unit", 905, 'U', "3", "10", "30"},
        {"weight item", 3, 'P', "2.5", "10", "25"},
    };
    // The counter is incremented before use, so the first order and item are 9401. Order and item
    // share the number.
    int seq = 9400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        ++seq;
        tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa,"
                                      " codigo_cliente, codigo_representante, situacao, data_emissao)"
                                      " VALUES (%1, '%1', 1, 1001, 1, 'A', CURRENT_DATE - 45)")
                           .arg(seq));
        // A 'U' item is a unit item and a 'P' item a weight item, as the case names say. The
        // expected amount is quantity × net weight × value only when the weight unit is kilograms
        // in either case, for example 2 × 1.3 × 10 = 26. Otherwise it is quantity × value, for
        // example 3 × 10 = 30.
        item(seq, seq, c.produto, c.tipo, c.quantidade, "NULL", "NULL", c.valor);
        // The difference is taken in SQL numeric, so "26" is compared with a trimmed decimal text.
        EXPECT_EQ(scalar(QStringLiteral("SELECT trim_scale(CAST(%1 AS numeric) - CAST(%2 AS numeric))")
                             .arg(antes, disponivel())),
                  c.devido);
        // The order is cancelled after its check, so the next case starts from the same baseline.
        // This relies on cancelled orders not counting.
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET situacao = 'C' WHERE sequencial_pedido = %1").arg(seq));
    }
}

// ---------------------------------------------------------------- single values

TEST_F(Lookup, LineOfTheProductAndValueOfTheOtherTemporaryItems)
{
    // The product code is passed as text. An unknown code yields no row at all, not a null line.
    EXPECT_EQ(num(open("Q_Linha", {{"codigo_produto", "1002"}}), 0, "SEQUENCIAL_LINHA"), "2");
    EXPECT_EQ(open("Q_Linha", {{"codigo_produto", "X"}}).rowCount(), 0);

    // With no temporary items the total reads as 0 rather than null.
    EXPECT_EQ(num(open("Q_ValorTotalPedido", {{"SEQUENCIAL_PRODUTO", 1}}), 0, "VALOR_TOTAL"), "0");
    // The insert runs on the fixture's own connection through a direct query, not through
    // adminExec.
    db::Query ins(conn(), "INSERT INTO velno_crm.temp_item_pedido (sequencial_produto, valor_total)"
                          " VALUES (1, 100.50), (2, 20.25), (3, 3)");
    ins.exec();
    // Product 1's own 100.50 is left out: 20.25 + 3 = 23.25.
    EXPECT_EQ(num(open("Q_ValorTotalPedido", {{"SEQUENCIAL_PRODUTO", 1}}), 0, "VALOR_TOTAL"), "23.25");
    // A product with no item excludes nothing: 100.50 + 20.25 + 3 = 123.75.
    EXPECT_EQ(num(open("Q_ValorTotalPedido", {{"SEQUENCIAL_PRODUTO", 9}}), 0, "VALOR_TOTAL"), "123.75");
}

TEST_F(Lookup, OrderItemsCarryEveryItemColumnOnceAndAZeroMinimumPrice)
{
    db::Query q = open("Q_ItemPedido", {{"p_sequencial_pedido", 101}});
    ASSERT_EQ(q.rowCount(), 3);
    // This builds the table's full column list in the order the schema gives, joined by commas.
    const QString cols = scalar("SELECT string_agg(upper(column_name), ',' ORDER BY ordinal_position)"
                                " FROM information_schema.columns"
                                " WHERE table_schema = 'velno_ven' AND table_name = 'item_pedido'");
    QStringList expected = cols.split(',');
    QStringList names = columnNames(q);
    // Both lists are sorted, so the check ignores column order but still fails on any missing,
    // extra or repeated name.
    expected.sort();
    names.sort();
    EXPECT_EQ(names, expected); // PRECO_MINIMO once: the stored value gives way to the fresh one
    // The minimum price keeps a decimal type and is not turned into text by the statement.
    EXPECT_EQ(q.result()->column(q.result()->columnIndex(u"PRECO_MINIMO")).type, db::FieldType::Decimal);
    EXPECT_EQ(num(q, 0, "PRECO_MINIMO"), "0"); // a number, formatted for display only
    // The display mask is the first format entry of the definition and is applied outside the
    // query.
    EXPECT_EQ(lookupStatement("Q_ItemPedido").formats.value(0).format, "###,##0.0000");
    // Items come back in ascending item sequence.
    EXPECT_EQ(column(q, "SEQUENCIAL_ITEM_PEDIDO"), "1001|1002|1003");
}

// ---------------------------------------------------------------- order header

TEST_F(Lookup, AgentsOfTheCustomerWithoutRemovedLinks)
{
    struct Case {
        int cliente;
        // Codes and names are joined by "|" in the same row order. Names need UTF-8 for accented
        // letters.
        const char *codigos, *nomes;
    } cases[] = {
        {1002, "1|2", "Mariana Lima|João Almeida"},
        {1010, "1", "Mariana Lima"}, // the link to joao was removed
        {1011, "", ""},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE accepts the int directly, as gtest streams it into the trace.
        SCOPED_TRACE(c.cliente);
        db::Query q = open("Q_Agente", {{"CODIGO_CLIENTE", c.cliente}});
        EXPECT_EQ(column(q, "CODIGO_REPRESENTANTE"), c.codigos);
        EXPECT_EQ(column(q, "RAZAO_SOCIAL"), QString::fromUtf8(c.nomes));
    }
}

TEST_F(Lookup, OrderCustomerListByTheTwoFlags)
{
    // The total number of customers, which is what the lists open to every customer must return.
    const int total = scalar("SELECT count(*) FROM velno_fin.cliente").toInt();
    struct Case {
        const char *atendimento, *pedido;
        int rows;
    } cases[] = {{"S", "N", 1}, {"N", "N", 0}, {"N", "S", total}, {"S", "S", total}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1%2").arg(c.atendimento, c.pedido).toStdString());
        db::Query q = open("Q_ClientePedido", {{"ATENDIMENTO", c.atendimento}, {"PEDIDO", c.pedido}, {"CODIGO_CLIENTE", 1005}});
        ASSERT_EQ(q.rowCount(), c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(num(q, 0, "CODIGO_CLIENTE"), "1005"); // the customer itself first, once
            EXPECT_EQ(num(q, 0, "ORDEM"), "0");
            EXPECT_EQ(text(q, 0, "NOME_FANTAZIA"), "Padaria Nova Era");
            // This counts '0' characters in the joined ORDEM text. Exactly one is expected: the
            // customer's own first row.
            EXPECT_EQ(column(q, "ORDEM").count('0'), 1);
        }
    }
}

TEST_F(Lookup, DeliveryPlacesComposeTheirAddresses)
{
    db::Query q = open("Q_LocalEntrega", {{"CODIGO_CLIENTE", 1001}});
    EXPECT_EQ(column(q, "SEQUENCIAL_LOCAL_ENTREGA"), "1|2");
    // An empty part is left out with its label, as the second place has no "Bairro:".
    EXPECT_EQ(text(q, 0, "LOCAL_ENTREGA"),
              QString::fromUtf8("Endereço: Rua das Palmeiras 120 Bairro: Centro Cidade: São Paulo UF: SP"));
    EXPECT_EQ(text(q, 1, "LOCAL_ENTREGA"), QString::fromUtf8("Endereço: Avenida Brasil Cidade: Campinas UF: SP"));
    // A customer without delivery places gets no rows.
    EXPECT_EQ(open("Q_LocalEntrega", {{"CODIGO_CLIENTE", 1002}}).rowCount(), 0);
}

TEST_F(Lookup, FreightModalitiesByInvoiceVersionWithTheCustomersOwnFirst)
{
    struct Case {
        // The text is substituted raw into the UPDATE, so strings carry quotes and NULL has none.
        const char* versao; // SQL literal
        int frete, cliente;
        const char *codigos, *padrao, *cobrar;
    } cases[] = {
        // 1001's own modality is 0 (no freight charged), 1003's is 4 (charged).
        {"'4.00'", 0, 1001, "0|1|2|3|4|9", "1|0|0|0|0|0", "0|0|0|0|0|0"},
        {"'4.00'", 0, 1003, "0|4|1|2|3|9", "1|1|0|0|0|0", "0|1|0|0|0|0"},
        {"'4.00'", 9, 1003, "4|9|0|1|2|3", "1|1|0|0|0|0", "1|0|0|0|0|0"},
        {"'3.10'", 0, 1003, "0|1|2|9", "1|0|0|0", "0|0|0|0"}, // not even the customer's own 4
        {"'3.10'", 2, 1001, "0|2|1|9", "1|1|0|0", "0|0|0|0"},
        {"NULL", 9, 1001, "0|9|1|2", "1|1|0|0", "0|0|0|0"},   // no version reads as "0"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.versao).arg(c.cliente).toStdString());
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.parametros SET versao_xml_nfe = %1, frete_padrao = %2"
                                      " WHERE codigo_empresa = 1")
                           .arg(c.versao)
                           .arg(c.frete));
        db::Query q = open("Q_ModalidadePadrao", {{"CODIGO_EMPRESA", 1}, {"CODIGO_CLIENTE", c.cliente}});
        EXPECT_EQ(column(q, "CODIGO_MODALIDADE_FRETE"), c.codigos);
        EXPECT_EQ(column(q, "PADRAO"), c.padrao);
        EXPECT_EQ(column(q, "COBRAR_FRETE_VENDA"), c.cobrar);
    }
    // The loop leaves the last case's parameters (no version, default 9) in place. The list is
    // therefore 0|9|1|2, and row 1 is modality 9.
    db::Query q = open("Q_ModalidadePadrao", {{"CODIGO_EMPRESA", 1}, {"CODIGO_CLIENTE", 1001}});
    EXPECT_EQ(text(q, 1, "DESC_MODALIDADE"), QString::fromUtf8("9 - Sem ocorrência de transporte"));
}

TEST_F(Lookup, CampaignsInForceForTheAgentAndTableAfterNone)
{
    struct Case {
        int entidade;
        const char* numero;
        int empresa;
        // Expected campaign ids in row order, and the description of row 0.
        const char *ids, *descricao0;
    } cases[] = {
        // Band 1 before band 2; the expired one and joao's are left out.
        {1, "10", 1, "0|2|1", "Nenhuma"},
        {2, "10", 1, "0|4", "Nenhuma"},
        {3, "20", 2, "0|5", "Nenhuma"},
        {1, "20", 1, "0", "Nenhuma"},   // no campaign for the table
        {1, "10", 2, "0", "Nenhuma"},   // nor in the other company
        {1, "", 1, "0", "Nenhuma"},     // no table chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.entidade).arg(c.numero).arg(c.empresa).toStdString());
        db::Query q = open("Q_Campanha", {{"CODIGO_ENTIDADE_REPRESENTANTE", c.entidade}, {"NUMERO_TABELA", c.numero},
                                          {"CODIGO_EMPRESA", c.empresa}});
        EXPECT_EQ(column(q, "ID_CAMPANHA_FIFO"), c.ids);
        // Row 0 is always the "Nenhuma" entry with id 0, band 0 and a null start date. It appears
        // even when no campaign matches or no table is given.
        EXPECT_EQ(text(q, 0, "DESCRICAO"), c.descricao0);
        EXPECT_EQ(num(q, 0, "ID_FAIXA_FIFO"), "0");
        EXPECT_EQ(text(q, 0, "DATA_VIGENCIA_INICIAL"), "null");
    }
    // A campaign ending today is still in force; one that ended yesterday is not.
    tdb->adminExec("UPDATE velno_ven.campanha_fifo SET data_vigencia_final = CAST(velno.sysdate() AS date)"
                   " WHERE id_campanha_fifo = 1");
    tdb->adminExec("UPDATE velno_ven.campanha_fifo SET data_vigencia_final = CAST(velno.sysdate() AS date) - 1"
                   " WHERE id_campanha_fifo = 2");
    db::Query q = open("Q_Campanha", {{"CODIGO_ENTIDADE_REPRESENTANTE", 1}, {"NUMERO_TABELA", "10"}, {"CODIGO_EMPRESA", 1}});
    // Campaign 1, ending today, stays. Campaign 2, ended yesterday, goes, which leaves the entry 0
    // and 1.
    EXPECT_EQ(column(q, "ID_CAMPANHA_FIFO"), "0|1");
}

// ---------------------------------------------------------------- sales-agent checks

TEST_F(Lookup, CommissionCompositionOfTheAgentAndOfTheCustomerAsAgent)
{
    // Customer 1100 is also agent 40. The composition and its description come from the agent's
    // record.
    db::Query c = open("Q_ClienteSintegra", {{"CODIGO_CLIENTE", 1100}});
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_EQ(num(c, 0, "CODIGO_REPRESENTANTE"), "40");
    EXPECT_EQ(text(c, 0, "COMPOSICAO"), "R");
    EXPECT_EQ(text(c, 0, "DESCRICAO"), "REVENDA");
    // A customer that is not an agent yields no row rather than nulls.
    EXPECT_EQ(open("Q_ClienteSintegra", {{"CODIGO_CLIENTE", 1001}}).rowCount(), 0); // not an agent

    // The same three columns, looked up by agent code directly.
    db::Query r = open("Q_Representante", {{"CODIGO_REPRESENTANTE", 2}});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(text(r, 0, "COMPOSICAO"), "V");
    EXPECT_EQ(text(r, 0, "DESCRICAO"), QString::fromUtf8("COMISSÃO SOBRE VENDA"));
}

} // namespace
