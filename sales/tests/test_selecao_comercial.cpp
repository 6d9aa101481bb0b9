// The order's commercial selections on the fixed test data (company 1):
// defaults at the start of the order part, the table, condition, campaign,
// category and agent selectors, the agreement they lead to and the price
// list they load. Customer 1002 has no tables of its own: agent 1 offers
// tables 1 (number 10, 'UN'), 3 (30, blocked) and 6 (30, 'CA', released);
// number 10 takes conditions 1 and 2, number 30 the same; campaigns 1 and 2
// are in force for agent 1 on number 10, campaign 4 for agent 2. Customer
// 1001 owns tables 3 (blocked) and 4 (number 40, no condition in company 1).
#include "test_dm_fixture.h"

#include "db/Query.h"
#include "sales/SelecaoComercial.h"

#include <QList>
#include <QPair>

#include <deque>

using namespace sales::atendimento;
using sales::DMOwner;
using sales::TDMTelemarketing;

namespace {

// The call window's screen, scripted: expected warnings (title, text) in
// order; an unexpected one fails the test.
class TelaRoteirizada : public InterfaceSelecao {
public:
    ~TelaRoteirizada() override
    {
        EXPECT_TRUE(esperados.empty()) << "warnings expected but not shown: " << esperados.size();
    }
    void espera(const QString& titulo, const QString& texto) { esperados.push_back({titulo, texto}); }
    void aviso(const QString& titulo, const QString& texto) override
    {
        if (esperados.empty()) {
            ADD_FAILURE() << "unexpected warning: " << texto.toStdString();
            return;
        }
        EXPECT_EQ(titulo, esperados.front().first);
        EXPECT_EQ(texto, esperados.front().second);
        esperados.pop_front();
    }
    void carregando(const QString& texto) override { avisosCarga << texto; }
    bool visivel() const override { return naTela; }

    std::deque<QPair<QString, QString>> esperados;
    QStringList avisosCarga;
    bool naTela = true;
};

class SelecaoTest : public DMTest {
protected:
    // The order part of a call of `cliente` with `agente` ("Insert" unless
    // `edicao`), started as the call window does.
    void inicia(int cliente, int agente = 1, InicioPedido p = {})
    {
        dm = novoModulo();
        dm->Query_State = p.edicao ? QStringLiteral("Edit") : QStringLiteral("Insert");
        p.codigoEmpresa = 1;
        p.codigoCliente = cliente;
        p.codigoRepresentante = agente;
        const TermosIniciais t = iniciaTermosComerciais(*dm, p);
        ASSERT_TRUE(t.temAgente);
        s = std::make_unique<SelecaoComercial>(*dm, tela, p);
        s->inicia(t);
    }

    db::ClientDataSet& lista() const { return dm->cds(u"ConsultaPrecos"); }

    // A value the price list was last opened with ("null" when none).
    QString aberta(const char* parametro) const
    {
        const QVariant v = lista().param(QString::fromLatin1(parametro));
        return v.isNull() ? QStringLiteral("null") : db::Decimal::fromString(v.toString()).normalized().toString();
    }

    quint64 comandos() { return conn().statementCount(); }

    QList<int> produtosDaLista() const
    {
        QList<int> ids;
        for (int i = 0; i < lista().recordCount(); ++i)
            ids << lista().value(i, lista().fieldIndex(u"SEQUENCIAL_PRODUTO")).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // An agreement rule; null keys written as NULL.
    void regra(int id, const char* empresa, const char* cliente, const char* condicao, const char* financeiro,
               int acrescido, int fifo = 0)
    {
        tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.condicao_desconto (id_condicao_desconto, codigo_empresa,"
                                      " codigo_cliente, sequencial_condicao_pagamento, incluir_rede, desconto_financeiro,"
                                      " desconto_financeiro_acrescido, desconto_instrucao, desconto_instrucao_acrescido,"
                                      " desconto_acrescido_fifo) VALUES (%1, %2, %3, %4, 0, %5, %6, 0, 0, %7)")
                           .arg(id)
                           .arg(QLatin1String(empresa), QLatin1String(cliente), QLatin1String(condicao),
                                QLatin1String(financeiro))
                           .arg(acrescido)
                           .arg(fifo));
    }

    TelaRoteirizada tela;
    std::unique_ptr<TDMTelemarketing> dm;
    std::unique_ptr<SelecaoComercial> s;
};

} // namespace

// ---------------------------------------------------------------- start

TEST_F(SelecaoTest, DefaultsAtStart)
{
    struct Caso {
        const char* nome;
        int cliente;
        bool edicao;
        double tabelaEdicao, condicaoEdicao;
        const char* preparo;  // admin statement run first, or nullptr
        double tabela, condicao;
        bool painelCampanha;
        const char* textoPainel;
    };
    const Caso casos[] = {
        {"released table with conditions", 1002, false, 0, 0, nullptr, 1, 1, true, ""},
        {"blocked table and table without conditions skipped", 1001, false, 0, 0, nullptr, 0, 0, false,
         "Selecione a tabela de preco..."},
        {"the same table released again", 1001, false, 0, 0,
         "INSERT INTO velno_ven.ocorrencia_tabela_preco (id_ocorrencia_tabela_preco, sequencial_tabela_preco, data,"
         " situacao, usuario) VALUES (50, 3, TIMESTAMP '2025-06-01 08:00:00', 'L', 'mariana')",
         3, 1, false, ""},
        {"an edited order keeps its blocked table and its condition", 1001, true, 3, 2, nullptr, 3, 2, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.preparo)
            tdb->adminExec(QString::fromLatin1(c.preparo));
        InicioPedido p;
        p.edicao = c.edicao;
        p.tabelaPrecoEdicao = c.tabelaEdicao;
        p.condicaoPagamentoEdicao = c.condicaoEdicao;
        inicia(c.cliente, 1, p);
        EXPECT_EQ(s->tabela(), c.tabela);
        EXPECT_EQ(s->condicao(), c.condicao);
        EXPECT_EQ(s->ultimaTabelaSelecionada, c.tabela);
        EXPECT_EQ(s->painelCampanhaVisivel(), c.painelCampanha);
        EXPECT_EQ(s->textoPainel(), QString::fromUtf8(c.textoPainel));
        const bool carregada = c.tabela > 0;
        EXPECT_EQ(s->gradeVisivel(), carregada);
        EXPECT_EQ(s->listaCarregada().aberta, carregada);
        if (carregada) {
            EXPECT_EQ(aberta("SEQUENCIAL_TABELA_PRECO"), QString::number(c.tabela));
            EXPECT_EQ(aberta("SEQUENCIAL_CONDICAO_PAGAMENTO"), QString::number(c.condicao));
            EXPECT_EQ(aberta("ID_CAMPANHA_FIFO"), "0");
            EXPECT_EQ(aberta("CODIGO_REPRESENTANTE"), "1");
            EXPECT_EQ(aberta("CODIGO_CLIENTE"), QString::number(c.cliente));
            EXPECT_EQ(aberta("CODIGO_EMPRESA"), "1");
            // The item dialog's search offers exactly the listed products.
            EXPECT_EQ(rascunho(12), produtosDaLista());
            EXPECT_EQ(tela.avisosCarga, QStringList{textoAguarde()});
        }
        tela.avisosCarga.clear();
    }
}

TEST_F(SelecaoTest, CampaignsOfTheAgentAndTableNumber)
{
    inicia(1002);
    // Number 10: "Nenhuma" and the two campaigns in force.
    EXPECT_TRUE(s->painelCampanhaVisivel());
    EXPECT_TRUE(s->campanhaHabilitada());
    EXPECT_EQ(s->campanha(), 0);
    EXPECT_EQ(dm->cds(u"Campanha").fieldByName(u"DESCRICAO").asString(), "Nenhuma");

    // A campaign chosen reloads the list with it; choosing it again does not.
    Resultado r = s->campanhaFechada(1);
    EXPECT_TRUE(r.listaRecarregada);
    EXPECT_EQ(aberta("ID_CAMPANHA_FIFO"), "1");
    const quint64 antes = comandos();
    EXPECT_FALSE(s->campanhaFechada(1).listaRecarregada);
    EXPECT_EQ(comandos(), antes);
    EXPECT_TRUE(s->campanhaFechada(0).listaRecarregada);
    EXPECT_EQ(aberta("ID_CAMPANHA_FIFO"), "0");

    // Number 30: only "Nenhuma", the panel goes.
    s->tabelaFechada(6);
    EXPECT_FALSE(s->painelCampanhaVisivel());
    EXPECT_EQ(s->campanha(), 0);
}

// ---------------------------------------------------------------- table

TEST_F(SelecaoTest, BlockedTableChosenByHandRevertsWithTheMessage)
{
    inicia(1002);
    const QString bloqueada = QStringLiteral(
        "Não é possível realizar esta operação com uma Tabela Bloqueada! Tabela de Preço (30-TABELA ATACADO).");
    // Closing the list on it and leaving the selector with it alike.
    for (int saindo = 0; saindo < 2; ++saindo) {
        SCOPED_TRACE(saindo ? "exit" : "close-up");
        tela.espera(QString(), bloqueada);
        const quint64 antes = comandos();
        const Resultado r = saindo ? s->tabelaSaiu(3) : s->tabelaFechada(3);
        EXPECT_EQ(s->tabela(), 1);
        EXPECT_EQ(dm->cds_tabelapreco().fieldByName(u"SEQUENCIAL_TABELA_PRECO").asDouble(), 1);
        EXPECT_EQ(s->condicao(), 1);
        EXPECT_FALSE(r.listaRecarregada);
        EXPECT_EQ(comandos(), antes); // back on the loaded list's table: nothing read
        EXPECT_TRUE(s->gradeVisivel());
    }
}

TEST_F(SelecaoTest, SameTableAsTheLoadedListReadsNothing)
{
    inicia(1002);
    s->condicaoFechada(2);
    const quint64 antes = comandos();
    const Resultado r = s->tabelaFechada(1);
    EXPECT_EQ(comandos(), antes);
    EXPECT_FALSE(r.listaRecarregada);
    EXPECT_TRUE(r.cabecalho.isEmpty());
    // The loaded list's condition stays selected.
    EXPECT_EQ(s->condicao(), 2);
    EXPECT_EQ(dm->cds(u"CondicaoPagamento").fieldByName(u"SEQUENCIAL_CONDICAO_PAGAMENTO").asDouble(), 2);
    EXPECT_TRUE(s->tabelaSaiu(1).cabecalho.isEmpty());
    EXPECT_EQ(comandos(), antes);
}

TEST_F(SelecaoTest, AnotherTableReloadsTheListWithItsFirstCondition)
{
    inicia(1002);
    s->condicaoFechada(2);
    const Resultado r = s->tabelaFechada(6);
    EXPECT_TRUE(r.listaRecarregada);
    EXPECT_EQ(s->tabela(), 6);
    EXPECT_EQ(s->ultimaTabelaSelecionada, 6);
    EXPECT_EQ(s->condicao(), 1);
    EXPECT_EQ(aberta("SEQUENCIAL_TABELA_PRECO"), "6");
    EXPECT_EQ(aberta("SEQUENCIAL_CONDICAO_PAGAMENTO"), "1");
    // What the header being edited takes.
    const QList<ValorCabecalho> esperado{{"SEQUENCIAL_CONDICAO_PAGAMENTO", 1.0},
                                         {"PED_DESCRICAO_COND_PGTO", "À VISTA"},
                                         {"SEQUENCIAL_TABELA_PRECO", 6.0},
                                         {"PED_DESCRICAO_TABELA_PRECO", "30-TABELA ATACADO RJ"}};
    EXPECT_EQ(r.cabecalho, esperado);
    // Number 30's first table (3) sells by bands: the item columns show.
    EXPECT_EQ(s->colunasFaixaVisiveis(), std::optional<bool>(true));
}

TEST_F(SelecaoTest, TableWithoutConditionsClosesTheListWithTheWarning)
{
    // Agent 2 offers table 4 (number 40), whose only condition is company 2's.
    inicia(1002, 2);
    ASSERT_EQ(s->tabela(), 1);
    ASSERT_FALSE(rascunho(12).isEmpty());
    tela.espera(QStringLiteral("Atenção"), mensagemCondicaoInvalida());
    s->tabelaFechada(4);
    EXPECT_EQ(s->condicao(), 0);
    EXPECT_FALSE(lista().isActive());
    EXPECT_TRUE(rascunho(12).isEmpty());
    EXPECT_FALSE(s->gradeVisivel());
    EXPECT_EQ(s->textoPainel(), "Selecione a condição de pagamento...");
    // Its list closed again without a choice: no second warning, nothing read.
    const quint64 antes = comandos();
    s->tabelaFechada(4);
    EXPECT_EQ(comandos(), antes);
    // Back to a table with conditions: listed again.
    EXPECT_TRUE(s->tabelaFechada(1).listaRecarregada);
    EXPECT_TRUE(s->gradeVisivel());
}

TEST_F(SelecaoTest, TheConditionMessageReadsExactly)
{
    EXPECT_EQ(mensagemCondicaoInvalida(),
              QStringLiteral("Atenção!\rCondição de Pagamento inválida ou não informada no cadastro de clientes.\r"
                             "Verfique a condição de pagamento relacionada ao campo Situação no cadastro de Entidades - "
                             "Clientes - Aba Dados Pessoais\rEsta condição de pagamento deve ter pelo menos uma "
                             "parcelada cadastrada"));
}

// ---------------------------------------------------------------- condition and agreement

TEST_F(SelecaoTest, ConditionChangeReloadsWithTheAgreement)
{
    // 1002 has no agreement of its own for condition 1; 5 % added for 2.
    regra(60, "1", "1002", "2", "5", 1, 1);
    inicia(1002);
    EXPECT_EQ(aberta("CONDICAO_DESCONTO_VALOR"), "0");
    EXPECT_EQ(aberta("CONDICAO_DESCONTO_ACRESCER"), "0");

    const Resultado r = s->condicaoFechada(2);
    EXPECT_TRUE(r.listaRecarregada);
    EXPECT_EQ(s->vCondicaoDescontoValor, db::Decimal(5, 0));
    EXPECT_EQ(s->vCondicaoDescontoAcrescer, 1);
    EXPECT_EQ(s->vCondicaoDescontoAcrescerFifo, 1);
    EXPECT_EQ(aberta("SEQUENCIAL_CONDICAO_PAGAMENTO"), "2");
    EXPECT_EQ(aberta("CONDICAO_DESCONTO_VALOR"), "5");
    EXPECT_EQ(aberta("CONDICAO_DESCONTO_ACRESCER"), "1");
    EXPECT_EQ(aberta("COND_DESCONTO_ACRESCER_FIFO"), "1");
    EXPECT_EQ(s->ultimaCondicaoPagamentoSelecionada, 2);

    // The loaded condition again: nothing read.
    const quint64 antes = comandos();
    EXPECT_FALSE(s->condicaoFechada(2).listaRecarregada);
    EXPECT_EQ(comandos(), antes);
}

TEST_F(SelecaoTest, AgreementFiguresComeFromTheFirstRule)
{
    struct Caso {
        const char* nome;
        QList<int> regras;   // of the rules below
        const char* valor;
        int acrescer;
    };
    // 61: any company, 2 % added; 62: company 1, 3 % not added.
    const Caso casos[] = {
        {"no rule", {}, "0", 0},
        {"a rule for every company", {61}, "2", 1},
        {"the company's rule before the rule for every company", {61, 62}, "3", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        tdb->adminExec(QStringLiteral("DELETE FROM velno_ven.condicao_desconto WHERE id_condicao_desconto IN (61, 62)"));
        if (c.regras.contains(61))
            regra(61, "NULL", "1002", "NULL", "2", 1);
        if (c.regras.contains(62))
            regra(62, "1", "1002", "NULL", "3", 0);
        inicia(1002);
        EXPECT_EQ(s->vCondicaoDescontoValor.normalized().toString(), QString::fromLatin1(c.valor));
        EXPECT_EQ(s->vCondicaoDescontoAcrescer, c.acrescer);
        EXPECT_EQ(aberta("CONDICAO_DESCONTO_VALOR"), QString::fromLatin1(c.valor));
    }
}

TEST_F(SelecaoTest, ReloadKeepsTheFilterAndTheCurrentProduct)
{
    inicia(1002);
    lista().setFilter(QStringLiteral("SEQUENCIAL_PRODUTO IN (2, 3)"));
    lista().setFiltered(true);
    ASSERT_TRUE(lista().locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    ASSERT_TRUE(s->condicaoFechada(2).listaRecarregada);
    EXPECT_EQ(lista().filter(), "SEQUENCIAL_PRODUTO IN (2, 3)");
    EXPECT_TRUE(lista().isFiltered());
    EXPECT_EQ(lista().recordCount(), 2);
    EXPECT_EQ(lista().fieldByName(u"SEQUENCIAL_PRODUTO").asDouble(), 3);
    // The item search still offers every product of the list.
    lista().setFiltered(false);
    EXPECT_EQ(rascunho(12), produtosDaLista());
}

// ---------------------------------------------------------------- agent check and agent change

TEST_F(SelecaoTest, VerificaTabelaAgenteWithAndWithoutCustomerTables)
{
    struct Caso {
        const char* nome;
        int cliente, agente, empresa;
        const char* numero;
        int descentralizada;
        std::optional<bool> colunas;
    };
    const Caso casos[] = {
        {"customer's own banded table", 1001, 1, 1, "30", 0, true},
        {"agent's table ignored for a customer with tables", 1001, 1, 1, "10", 0, std::nullopt},
        {"agent's table without bands", 1002, 1, 1, "10", 0, false},
        {"first of the agent's tables of the number", 1002, 1, 1, "30", 0, true},
        {"decentralised: the company's table of the number", 1002, 1, 2, "30", 1, false},
        {"a number the agent does not have", 1002, 2, 1, "30", 0, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.parametros SET tabela_preco_descentralizada = %1").arg(c.descentralizada));
        auto modulo = novoModulo();
        InicioPedido p;
        p.codigoEmpresa = c.empresa;
        p.codigoCliente = c.cliente;
        p.codigoRepresentante = c.agente;
        SelecaoComercial sel(*modulo, tela, p);
        const quint64 antes = comandos();
        EXPECT_EQ(sel.verificaTabelaAgente(QString::fromLatin1(c.numero)), c.colunas);
        EXPECT_EQ(comandos(), antes + 1);
    }
}

TEST_F(SelecaoTest, DecentralisedTablesOfferOnlyTheCompanys)
{
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.parametros SET tabela_preco_descentralizada = 1"));
    inicia(1002);
    QList<double> tabelas;
    db::ClientDataSet& t = dm->cds_tabelapreco();
    for (int i = 0; i < t.recordCount(); ++i)
        tabelas << t.value(i, t.fieldIndex(u"SEQUENCIAL_TABELA_PRECO")).toDouble();
    EXPECT_EQ(tabelas, QList<double>({1, 3}));
    // Table 6 (company 2) cannot be chosen.
    EXPECT_FALSE(s->tabelaFechada(6).listaRecarregada);
    EXPECT_EQ(s->tabela(), 1);
}

TEST_F(SelecaoTest, AgentChangeReadsItsCampaignsAndReloadsTheList)
{
    inicia(1002);
    s->campanhaFechada(1);
    ASSERT_EQ(aberta("ID_CAMPANHA_FIFO"), "1");
    const Resultado r = s->agenteAlterado(2);
    EXPECT_EQ(s->agente(), 2);
    // Agent 2 has campaign 4 on number 10: "Nenhuma" selected again.
    EXPECT_TRUE(s->painelCampanhaVisivel());
    EXPECT_EQ(s->campanha(), 0);
    EXPECT_EQ(dm->cds(u"Campanha").recordCount(), 2);
    EXPECT_TRUE(r.listaRecarregada);
    EXPECT_EQ(aberta("CODIGO_REPRESENTANTE"), "2");
    EXPECT_EQ(aberta("ID_CAMPANHA_FIFO"), "0");
    // The same agent again changes nothing.
    const quint64 antes = comandos();
    EXPECT_FALSE(s->agenteAlterado(2).listaRecarregada);
    EXPECT_EQ(comandos(), antes);
}

// ---------------------------------------------------------------- category

TEST_F(SelecaoTest, CategoryChosenGoesToTheHeaderWithItsChargeType)
{
    // The company proposes the charge type (BUSCA_ESPECIE_COBRANCA_VENDA = 1):
    // 1002 has none of its own; its last invoiced order of category 1 was
    // charged with type 2.
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET id_especie_cobranca = 2 WHERE sequencial_pedido = 6"));
    inicia(1002);
    ASSERT_EQ(s->categoria(), 2); // the agent's default category
    const Resultado r = s->categoriaSaiu(1);
    const QList<ValorCabecalho> esperado{{"SEQUENCIAL_CATEGORIA_PEDIDO", 1.0},
                                         {"PED_DESCRICAO_CATEGORIA", "1 - VENDA"},
                                         {"ID_ESPECIE_COBRANCA", 2.0}};
    EXPECT_EQ(r.cabecalho, esperado);
    EXPECT_EQ(s->especieCobranca(), 2);
    EXPECT_EQ(dm->cds(u"Cobranca").fieldByName(u"ID_ESPECIE_COBRANCA").asDouble(), 2);
    EXPECT_EQ(s->ultimaCategoriaSelecionada, 1);
    // A reload keeps the agent's choice.
    ASSERT_TRUE(s->tabelaFechada(6).listaRecarregada);
    EXPECT_EQ(s->categoria(), 1);
    // Leaving it again on the same category does nothing.
    const quint64 antes = comandos();
    EXPECT_TRUE(s->categoriaSaiu(1).cabecalho.isEmpty());
    EXPECT_EQ(comandos(), antes);
}
