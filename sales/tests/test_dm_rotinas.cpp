// The data module's routines: the order category to propose, the default
// charge type and the price-table list.
#include "test_dm_fixture.h"

#include "db/Query.h"
#include "sales/SessionLookupStatements.h"

#include <cmath>

using sales::TDMTelemarketing;

namespace {

// Sequences listed by the category selector, with the "Padrão" of each.
QString categorias(db::ClientDataSet& ds)
{
    // Walks the set from its first record to eof and writes each row as "sequence:Padrão", so a
    // default category 2 followed by a plain category 1 reads "2:1 1:0". The cursor is left at
    // eof.
    QStringList l;
    for (ds.first(); !ds.eof(); ds.next())
        l << QStringLiteral("%1:%2").arg(ds.fieldByName(u"SEQUENCIAL_CATEGORIA_PEDIDO").asInteger())
                 .arg(ds.fieldByName(u"Padrão").asInteger());
    return l.join(u' ');
}

// Same walk as categorias, keeping only the table sequence in the set's own order, e.g. "1 3 6".
QString tabelas(db::ClientDataSet& ds)
{
    QStringList l;
    for (ds.first(); !ds.eof(); ds.next())
        l << QString::number(ds.fieldByName(u"SEQUENCIAL_TABELA_PRECO").asInteger());
    return l.join(u' ');
}

} // namespace

class DMRotinasTest : public DMTest {
protected:
    void modo(const QString& valor) const
    {
        // The value goes into the statement as it stands, so "NULL" clears company 1's setting and
        // "7" stores a mode that has no statement.
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.parametros SET filtro_categoria_pedido = %1 WHERE codigo_empresa = 1")
                           .arg(valor));
    }
};

TEST_F(DMRotinasTest, CategoryProposedPerFilterMode)
{
    // Agent 1 links 1 and 2 (default); customer 1001 links 1 (default) and 3.
    struct Caso {
        const char* modo;
        double agente, cliente;
        double proposta;
        const char* lista;
    };
    // Mode 0 lists the agent's links and mode 1 the customer's. Mode 2 lists both with the agent's
    // first, and mode 3 lists both with the customer's first. The proposal in each case is the
    // default link of the source listed first.
    const Caso casos[] = {
        {"0", 1, 1001, 2, "2:1 1:0"},
        {"1", 1, 1001, 1, "1:1 3:0"},
        {"2", 1, 1001, 2, "2:1 1:0 3:0"}, // category 1 once, from the agent's link
        {"3", 1, 1001, 1, "1:1 3:0 2:1"}, // category 1 once, from the customer's link
        {"NULL", 1, 1001, 2, "2:1 1:0"},  // no setting: the agent's categories
    };
    // One module serves every mode, so each call must rebuild CDS_Categoria; rows from the
    // previous mode must not survive.
    auto dm = novoModulo();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        modo(QString::fromLatin1(c.modo));
        EXPECT_EQ(dm->buscaCategoriasPedido(1, c.agente, c.cliente), c.proposta);
        EXPECT_EQ(categorias(dm->CDS_Categoria()), c.lista);
    }
    // categorias left the cursor at eof. first() returns to the top row of the last case (NULL
    // mode), which is category 2.
    dm->CDS_Categoria().first();
    EXPECT_EQ(dm->CDS_Categoria().fieldByName(u"DESCRICAO").asString(), "2 - BONIFICAÇÃO");
}

TEST_F(DMRotinasTest, InactiveAndOtherCompaniesCategoriesAreNotProposed)
{
    // Agent 2's default link is an inactive category; agent 3 has only a
    // category of company 2.
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.categoria_pedido_representante SET \"default\" = 0"
                                  " WHERE codigo_representante = 2;"
                                  " INSERT INTO velno_ven.categoria_pedido_representante"
                                  " (codigo_representante, sequencial_categoria_pedido, \"default\") VALUES (2, 5, 1)"));
    // Mode 0 reads the agent's links. Category 5's row is not listed and category 3 is not listed
    // either, so the one remaining category, 1, is proposed even though its Padrão is 0.
    modo(QStringLiteral("0"));
    auto dm = novoModulo();
    EXPECT_EQ(dm->buscaCategoriasPedido(1, 2, 1001), 1);
    EXPECT_EQ(categorias(dm->CDS_Categoria()), "1:0");
}

TEST_F(DMRotinasTest, NoCategoryWarnsWithTheModesHintAndGivesZero)
{
    struct Caso {
        const char* modo;
        double agente, cliente;
        const char* dica;
    };
    // Only the second hint line depends on the mode; modes 2 and 3 share the "Cliente ou Agente"
    // text.
    const Caso casos[] = {
        {"0", 3, 1003, "2) Se existe Categoria parametrizada para o Agente."},
        {"1", 3, 1003, "2) Se existe Categoria parametrizada para o Cliente."},
        {"2", 3, 1003, "2) Se existe Categoria parametrizada para o Cliente ou Agente."},
        {"3", 3, 1003, "2) Se existe Categoria parametrizada para o Cliente ou Agente."},
    };
    auto dm = novoModulo();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        modo(QString::fromLatin1(c.modo));
        scripted.expectWarning(QStringLiteral("Categoria de Pedido não localizada! \rVerifique: \r1) Se a Categoria está ativa\r") +
                               QString::fromUtf8(c.dica) +
                               QStringLiteral("\r3) Se a Categoria é permitida para a empresa do Pedido"));
        // Counting the boxes before the call proves each call shows exactly one warning, not one
        // per source, before returning 0.
        const qsizetype antes = scripted.shown().size();
        EXPECT_EQ(dm->buscaCategoriasPedido(1, c.agente, c.cliente), 0);
        ASSERT_EQ(scripted.shown().size(), antes + 1);
    }
}

TEST_F(DMRotinasTest, AnUnreadableFilterModeInsideATransactionLeavesItUsable)
{
    // The mode column no longer exists, so reading the mode fails. The list must still come from
    // the agent, as with no setting, and the commit must succeed, so the failed read may not leave
    // the open transaction unusable.
    tdb->adminExec(QStringLiteral("ALTER TABLE velno_ven.parametros RENAME COLUMN filtro_categoria_pedido TO filtro_antigo"));
    auto dm = novoModulo();
    db::Transaction t(conn());
    EXPECT_EQ(dm->buscaCategoriasPedido(1, 1, 1001), 2) << "the agent's categories, as when the mode is not set";
    EXPECT_EQ(categorias(dm->CDS_Categoria()), "2:1 1:0");
    EXPECT_NO_THROW(t.commit());
}

TEST_F(DMRotinasTest, AFilterModeWithoutAStatementIsReported)
{
    modo(QStringLiteral("7"));
    auto dm = novoModulo();
    try {
        dm->buscaCategoriasPedido(1, 1, 1001);
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        // The message names the unknown value, here 7, and the category set is left closed rather
        // than half-filled.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Filtro de categoria de pedido inválido (7)"))) << e.what();
    }
    EXPECT_FALSE(dm->CDS_Categoria().isActive());
}

TEST_F(DMRotinasTest, DefaultChargeType)
{
    // 1001: own types 1 (default, any condition) and 3 (conditions 1..3);
    // 1003: own type 4 (condition 1 only). Company 1's default type: 2.
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.parametros SET id_especie_cobranca_padrao = 2 WHERE codigo_empresa = 1"));
    auto dm = novoModulo();
    // Before Q_ParametrosVendas is added and opened, the company's default type cannot be read, so
    // the call throws.
    EXPECT_THROW(dm->buscaEspecieCobrancaPadrao(1, 1003, 1, 2), db::DbError); // sales parameters not read
    dm->adicionar(sales::session::qParametrosVendas());
    dm->chain(u"Q_ParametrosVendas").reopen({{QStringLiteral("CODIGO_EMPRESA"), 1.0}});

    // 1001 with condition 4 gets its own default type 1, which holds for any condition. 1003 with
    // condition 1 gets its own type 4. 1003 with condition 2 has no own type for that condition,
    // so the company's type 2 is used.
    EXPECT_EQ(dm->buscaEspecieCobrancaPadrao(1, 1001, 1, 4), 1);
    EXPECT_EQ(dm->buscaEspecieCobrancaPadrao(1, 1003, 1, 1), 4);
    EXPECT_EQ(dm->buscaEspecieCobrancaPadrao(1, 1003, 1, 2), 2); // nothing else: the company's default

    // The customer's latest invoiced order of the company and category.
    pedido(5701, QStringLiteral("NULL"), 'F', QStringLiteral("3"), 1, 1003, QStringLiteral("2024-01-10 10:00"));
    pedido(5702, QStringLiteral("NULL"), 'F', QStringLiteral("4"), 1, 1003, QStringLiteral("2024-02-01 10:00"));
    pedido(5703, QStringLiteral("NULL"), 'F', QStringLiteral("1"), 2, 1003, QStringLiteral("2024-03-01 10:00"));
    pedido(5704, QStringLiteral("NULL"), 'E', QStringLiteral("1"), 1, 1003, QStringLiteral("2024-04-01 10:00"));
    // 5703 belongs to company 2 and 5704 is in situation 'E', so both are skipped. Of the invoiced
    // company-1 orders, 5702 (February) is later than 5701, which gives 4.
    EXPECT_EQ(dm->buscaEspecieCobrancaPadrao(1, 1003, 1, 2), 4);
    // Each answer is one round trip, whichever source gives it.
    for (double cliente : {1001.0, 1003.0}) {
        // Whether the answer comes from the customer's own type (1001) or from the order history
        // (1003), the difference in the statement count must be exactly 1.
        const quint64 antes = conn().statementCount();
        dm->buscaEspecieCobrancaPadrao(1, cliente, 1, 2);
        EXPECT_EQ(conn().statementCount() - antes, 1u) << cliente;
    }
}

TEST_F(DMRotinasTest, TheCategoryModeOfOpenSalesParametersIsNotReadAgain)
{
    modo(QStringLiteral("1"));
    auto dm = novoModulo();
    struct Caso {
        const char* nome;
        // A value of 0 closes the parameters set instead of reopening it.
        double empresaAberta; // 0 = the parameters are not open
        int statements;
    } casos[] = {
        {"parameters of the company open", 1, 1},
        {"parameters of another company open", 2, 2},
        {"no parameters open", 0, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sales::DMChain& vendas = dm->chain(u"Q_ParametrosVendas");
        if (c.empresaAberta > 0)
            vendas.reopen({{QStringLiteral("CODIGO_EMPRESA"), c.empresaAberta}});
        else
            vendas.cds().close();
        const quint64 antes = conn().statementCount();
        // With company 1's parameters already open, the mode comes from them and only the list is
        // queried (1 statement). For another company, or with nothing open, the mode is read
        // again, which makes 2.
        EXPECT_EQ(dm->buscaCategoriasPedido(1, 1, 1001), 1); // mode 1: the customer's categories
        EXPECT_EQ(categorias(dm->CDS_Categoria()), "1:1 3:0");
        EXPECT_EQ(conn().statementCount() - antes, quint64(c.statements));
    }
}

TEST_F(DMRotinasTest, PriceTableListKeepsItsParametersAndBindsTheValues)
{
    // Agent 1: tables 1 and 3 (company 1), 5 (cancelled), 6 (company 2).
    // Customer 1001 has its own tables 3 (default, blocked) and 4.
    struct Caso {
        const char* nome;
        double cliente, descentralizada, sequencial;
        const char* lista;
        bool filtraEmpresa;
    };
    // The first case is decentralised with no table given, so only company 1's tables 1 and 3
    // remain. The central case also lists table 6 of company 2. An unknown table 999 falls back to
    // the agent's list without the company filter.
    const Caso casos[] = {
        {"no own table, decentralised, no table given", 1002, 1, 0, "1 3", true},
        {"no own table, central tables", 1002, 0, 0, "1 3 6", false},
        // The given table comes through the customer's list: no agent's tables.
        {"no own table, a table given", 1002, 1, 4, "4", false},
        {"no own table, an unknown table given", 1002, 1, 999, "1 3 6", false},
        {"own tables plus the given one", 1001, 1, 1, "1 3 4", false},
    };
    auto dm = novoModulo();
    dm->adicionar(sales::session::qVerificaTabelaPrecoCliente());
    const QVariantMap valoresDe{{QStringLiteral("CODIGO_REPRESENTANTE"), 1.0}, {QStringLiteral("CODIGO_EMPRESA"), 1.0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString sql = dm->ConsultaTabelaPreco(c.cliente, 1, c.descentralizada, 1, c.sequencial);
        const db::Query& q = dm->chain(u"Q_TabelaPreco").query();
        EXPECT_EQ(q.sql(), sql);
        // No value became text: the statement names its parameters and the
        // query holds the values.
        EXPECT_FALSE(sql.contains(QString::number(qint64(c.cliente)))) << sql.toStdString();
        EXPECT_FALSE(q.paramNames().isEmpty());
        QVariantMap esperado = valoresDe;
        esperado[QStringLiteral("CODIGO_CLIENTE")] = c.cliente;
        esperado[QStringLiteral("SEQUENCIAL_TABELA_PRECO")] = c.sequencial;
        // Every name the statement declares must be one of the expected keys, compared upper-case,
        // and must carry this case's value. An unexpected parameter fails at once.
        for (const QString& p : q.paramNames()) {
            ASSERT_TRUE(esperado.contains(p.toUpper())) << p.toStdString();
            EXPECT_EQ(q.param(p).toDouble(), esperado.value(p.toUpper()).toDouble()) << p.toStdString();
        }
        // Only the decentralised case without a given table filters on the company.
        EXPECT_EQ(sql.contains(QStringLiteral("WHERE TMP.CODIGO_EMPRESA = :CODIGO_EMPRESA")), c.filtraEmpresa)
            << sql.toStdString();
        EXPECT_EQ(tabelas(dm->cds_tabelapreco()), c.lista);
    }
    // A customer with tables of its own: the list is the check's own text.
    EXPECT_EQ(dm->ConsultaTabelaPreco(1001, 1, 1, 1, 1), sales::session::qVerificaTabelaPrecoCliente().sql);
    db::ClientDataSet& ds = dm->cds_tabelapreco();
    // Table 3 is listed even though it is blocked ('B'), and it is marked as the customer's
    // default.
    ASSERT_TRUE(ds.locate(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), 3));
    EXPECT_EQ(ds.fieldByName(u"PADRAO").asInteger(), 1);
    EXPECT_EQ(ds.fieldByName(u"SITUACAO").asString(), "B");
    // A value that is not a number stops the list before anything runs.
    const quint64 antes = conn().statementCount();
    // NaN in the customer and an infinite value in the fourth argument both throw before any
    // statement runs, so the count is unchanged.
    EXPECT_THROW(dm->ConsultaTabelaPreco(std::nan(""), 1, 1, 1, 1), db::DbError);
    EXPECT_THROW(dm->ConsultaTabelaPreco(1001, 1, 1, HUGE_VAL, 1), db::DbError);
    EXPECT_EQ(conn().statementCount(), antes);
}

TEST(DMTextoNumero, ProgramNumbersOnly)
{
    EXPECT_EQ(TDMTelemarketing::textoNumero(1001), "1001");
    EXPECT_EQ(TDMTelemarketing::textoNumero(0), "0");
    // A negative number comes out in parentheses, and a fraction keeps a dot as its decimal sign.
    // NaN and infinity are refused with DbError instead of being turned into text.
    EXPECT_EQ(TDMTelemarketing::textoNumero(-3), "(-3)");
    EXPECT_EQ(TDMTelemarketing::textoNumero(2.5), "2.5");
    EXPECT_THROW(TDMTelemarketing::textoNumero(std::nan("")), db::DbError);
    EXPECT_THROW(TDMTelemarketing::textoNumero(HUGE_VAL), db::DbError);
}
