// The credit change request: the new pending row with origin "TE", the
// customer's credit situation, a request refused without its values, and a
// second request of the same customer.
#include "sales/SolicitacaoCredito.h"
#include "sales/DMChain.h"

#include "db/ClientDataSet.h"
#include "db/Decimal.h"
#include "db/SharedRoutines.h"
#include "testsupport/ModuleDatabaseTest.h"

using namespace sales::solicitacao;
using sales::DMChain;

namespace {

// Checks the two lookups that need no database. Kinds "F" and "J" each yield a pair of labels, and
// the trailing space is part of the expected text. Any other kind yields an empty result, which
// the caller must test before use. Situation codes "E" and "C" map to the texts the window shows.
TEST(SolicitacaoCredito, LabelsByKindOfPerson)
{
    const auto f = rotulosPorTipoPessoa(QStringLiteral("F"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->documento, QStringLiteral("CPF "));
    EXPECT_EQ(f->nome, QStringLiteral("Nome "));
    const auto j = rotulosPorTipoPessoa(QStringLiteral("J"));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->documento, QStringLiteral("CNPJ "));
    EXPECT_EQ(j->nome, QStringLiteral("Razão Social "));
    EXPECT_FALSE(rotulosPorTipoPessoa(QStringLiteral("X")));
    EXPECT_EQ(infoSituacao(QStringLiteral("E")), QStringLiteral("Em Avaliação"));
    EXPECT_EQ(infoSituacao(QStringLiteral("C")), QStringLiteral("Recusada"));
}

// Each test gets a fresh module database from ModuleDatabaseTest and one request chain over
// qSolicitarCredito, prepared once in SetUp. pede reuses that chain for every request a test
// makes, so several requests in one test go through the same dataset.
class SolicitacaoCreditoBanco : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        // A skip raised in the base SetUp stops here, before the chain is built. GoogleTest then
        // does not run the test body, so solicitacao is never used empty.
        if (IsSkipped())
            return;
        solicitacao = std::make_unique<DMChain>(conn(), qSolicitarCredito());
        // preparaSolicitacao has to run on the chain before preparaNovaSolicitacao can open a row
        // on it.
        preparaSolicitacao(*solicitacao);
    }
    // Opens a new request for the customer and types the value and reason into the row, as a user
    // would. Nothing reaches the table until a test calls grava. An invalid QVariant is passed as
    // is, which is how the refusal cases leave a field unfilled.
    void pede(double cliente, const QVariant& valor, const QVariant& motivo)
    {
        preparaNovaSolicitacao(conn(), *solicitacao, cliente);
        db::ClientDataSet& ds = solicitacao->cds();
        ds.fieldByName(QStringLiteral("VALOR_SOLICITADO")).setValue(valor);
        ds.fieldByName(QStringLiteral("MOTIVO")).setValue(motivo);
    }
    std::unique_ptr<DMChain> solicitacao;
};

// The customer's document, name and the "Pendente" text are filled in from customer 2101 before
// anything is saved. After grava, the row must hold the value with two decimals (12000.50),
// situation P, origin TE, the connected database user and the typed reason.
TEST_F(SolicitacaoCreditoBanco, NewRequestIsOnePendingRowFromTelemarketing)
{
    pede(2101, QVariant::fromValue(db::Decimal::fromString(u"12000.50")), QStringLiteral("Compra de fim de ano"));
    const db::ClientDataSet& ds = solicitacao->cds();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CGC")).asString(), QStringLiteral("12.ABC.345/01DE-35"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString(), QStringLiteral("Laticínios Letra Ltda"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("INFO_SITUACAO")).asString(), QStringLiteral("Pendente"));
    grava(conn(), solicitacao->cds());
    // concat_ws joins the six columns with '|' so that a single string comparison covers them all.
    // The check holds only while the table has just this one row.
    EXPECT_EQ(scalar("SELECT concat_ws('|', codigo_cliente, valor_solicitado, situacao, origem, usuario, motivo)"
                     "  FROM velno_fin.limite_solicitacao"),
              QStringLiteral("2101|12000.50|P|TE|%1|Compra de fim de ano").arg(db::UsuarioBanco(conn())));
    // The date is compared with the database's own clock rather than the test machine's, with a
    // tolerance of 60 seconds.
    EXPECT_EQ(scalar("SELECT abs(extract(epoch FROM data - velno.sysdate())) < 60 FROM velno_fin.limite_solicitacao"),
              QStringLiteral("true"));
}

// Four refusals: value absent, value zero, reason absent, and reason of only blanks. Each must
// raise RecusaSolicitacao carrying the message and the field to focus.
TEST_F(SolicitacaoCreditoBanco, RefusedWithoutItsValuesAndNothingWritten)
{
    const struct {
        QVariant valor;
        QVariant motivo;
        const char* mensagem;
        const char* campo;
    } casos[] = {
        {QVariant(), QStringLiteral("Motivo"), "Informe o Limite Solicitado !", "VALOR_SOLICITADO"},
        {QVariant::fromValue(db::Decimal::fromInt(0)), QStringLiteral("Motivo"), "Informe o Limite Solicitado !",
         "VALOR_SOLICITADO"},
        {QVariant::fromValue(db::Decimal::fromInt(500)), QVariant(), "Informe o Motivo da Solicitação !", "MOTIVO"},
        {QVariant::fromValue(db::Decimal::fromInt(500)), QStringLiteral("   "), "Informe o Motivo da Solicitação !",
         "MOTIVO"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        pede(2101, c.valor, c.motivo);
        // FAIL() ends the whole test, so a save that succeeds here also stops the remaining cases.
        try {
            grava(conn(), solicitacao->cds());
            FAIL() << "saved without its values";
        } catch (const RecusaSolicitacao& e) {
            EXPECT_EQ(e.recusa.mensagem, QString::fromUtf8(c.mensagem));
            EXPECT_EQ(e.recusa.campo, QString::fromLatin1(c.campo));
        }
        // After a refusal the row stays in Insert, so the user can correct it without typing it
        // again.
        EXPECT_EQ(solicitacao->cds().state(), db::DataSetState::Insert); // still being typed
    }
    // None of the four attempts left a row in the table.
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_fin.limite_solicitacao"), QStringLiteral("0"));
    // The table refuses such a row as well, whoever writes it.
    EXPECT_THROW(tdb->adminExec("INSERT INTO velno_fin.limite_solicitacao (id_limite_solicitacao, codigo_cliente, data,"
                                " usuario, valor_solicitado, motivo) VALUES (9999, 2101, now(), 'X', 0, 'm')"),
                 std::exception);
}

// Each request made is its own pending row: a second one for the same
// customer is recorded beside the first, which stays as it was.
TEST_F(SolicitacaoCreditoBanco, SecondPendingRequestIsRecordedBesideTheFirst)
{
    // Both requests go through the same chain, one after the other. The query orders by id, so the
    // first one saved comes first, and both keep situation P and origin TE.
    pede(2101, QVariant::fromValue(db::Decimal::fromInt(9000)), QStringLiteral("Primeira"));
    grava(conn(), solicitacao->cds());
    pede(2101, QVariant::fromValue(db::Decimal::fromInt(15000)), QStringLiteral("Segunda"));
    grava(conn(), solicitacao->cds());
    EXPECT_EQ(scalar("SELECT string_agg(concat_ws(':', valor_solicitado, situacao, origem, motivo), ', '"
                     " ORDER BY id_limite_solicitacao) FROM velno_fin.limite_solicitacao WHERE codigo_cliente = 2101"),
              QStringLiteral("9000.00:P:TE:Primeira, 15000.00:P:TE:Segunda"));
}

// Reopening the situation chain with CODIGO_CLIENTE replaces its row with that customer's figures,
// and 2003 must give exactly one row.
TEST_F(SolicitacaoCreditoBanco, CreditSituation)
{
    // 2003 is a store of 2002's chain: the chain's limit, the head office's
    // order limit under "Rede"; no category tolerance.
    DMChain situacao(conn(), qSituacaoCliente());
    situacao.reopen({{QStringLiteral("CODIGO_CLIENTE"), 2003}});
    const db::ClientDataSet& s = situacao.cds();
    ASSERT_EQ(s.recordCount(), 1);
    // mostraRede decides from CGC_MATRIZ whether the chain's figures are shown. It is true for
    // 2003, a store of a chain, and false for 2101.
    EXPECT_TRUE(mostraRede(s.fieldByName(QStringLiteral("CGC_MATRIZ")).value()));
    EXPECT_EQ(s.fieldByName(QStringLiteral("VALOR_LIMITE_PEDIDO")).asDecimal(), db::Decimal::fromInt(1000));
    EXPECT_EQ(s.fieldByName(QStringLiteral("VALOR_LIMITE_PEDIDO_REDE")).asDecimal(), db::Decimal::fromInt(20000));
    EXPECT_EQ(s.fieldByName(QStringLiteral("VALOR_CREDITO_TOTAL")).asDecimal(), db::Decimal::fromInt(80000));
    EXPECT_EQ(s.fieldByName(QStringLiteral("VALOR_TOLERANCIA_CTG")).asDecimal(), db::Decimal::fromInt(0));
    // The available amount is recomputed from its parts: total credit, less the financial debt,
    // less the displayed order debt. This way the check holds whatever debts the data gives 2003;
    // for example, a total of 80000 with debts of 5000 and 3000 would give 72000.
    const db::Decimal saldo = s.fieldByName(QStringLiteral("VALOR_CREDITO_TOTAL")).asDecimal()
                              - s.fieldByName(QStringLiteral("VALOR_DEBITO_FINANCEIRO")).asDecimal()
                              - s.fieldByName(QStringLiteral("VALOR_DEBITO_PED_EXIBICAO")).asDecimal();
    EXPECT_EQ(s.fieldByName(QStringLiteral("VALOR_DISPONIVEL_EXIBICAO")).asDecimal(), saldo);

    situacao.reopen({{QStringLiteral("CODIGO_CLIENTE"), 2101}});
    EXPECT_FALSE(mostraRede(situacao.cds().fieldByName(QStringLiteral("CGC_MATRIZ")).value()));
    EXPECT_EQ(situacao.cds().fieldByName(QStringLiteral("VALOR_CREDITO_TOTAL")).asDecimal(), db::Decimal::fromInt(7000));
}

} // namespace
