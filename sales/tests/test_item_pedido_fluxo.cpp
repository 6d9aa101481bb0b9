// Storing the items of the order taken in a call, without a window: the
// header before the first item, one item per product, the ERP's refusals,
// failures that keep what was stored, two agents at once, deleting, the
// automatic-cut guard and availability, the mirror into the price list.
#include "PedidoNovoFixture.h"
#include "test_dm_fixture.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/AtendimentoPedido.h"
#include "sales/CabecalhoPedido.h"
#include "sales/DMChain.h"
#include "sales/ItemPedidoFluxo.h"

#include <QStringList>

#include <deque>
#include <functional>

using sales::ItemPedidoFluxo;
using sales::ItemRecusado;
using sales::QuantidadeRecusada;
using sales::TDMTelemarketing;

namespace {

using pedidoteste::dec;
using pedidoteste::escolhe;

// The call window's side, scripted: messages are recorded as "title|text",
// delete confirmations answered from a queue. The item rules compute the
// line value (quantity x unit price, 2 places) and then run the test's own
// rule, when it has one.
class Efeitos : public sales::EfeitosItemPedido {
public:
    std::function<void()> gravaCabecalho;
    std::function<void(db::ClientDataSet&, bool)> regra;
    int cabecalhosGravados = 0;
    QStringList mensagens;
    std::deque<bool> respostas;

    bool confirmaExclusao(const QString& titulo, const QString& texto) override
    {
        mensagens << titulo + u'|' + texto;
        return proximaResposta(respostas, texto);
    }
    void mostraErro(const QString& titulo, const QString& texto) override { mensagens << titulo + u'|' + texto; }
    void mostraAviso(const QString& texto) override { mensagens << QStringLiteral("aviso|") + texto; }
    void validaItem(db::ClientDataSet& item, bool edicao) override
    {
        const db::Decimal q = item.fieldByName(u"QUANTIDADE").asDecimal();
        const db::Decimal v = item.fieldByName(u"VALOR_UNITARIO").asDecimal();
        item.fieldByName(u"VALOR_TOTAL").setAsDecimal((q * v).roundedTo(2));
        if (regra)
            regra(item, edicao);
    }
    void gravaCabecalhoPedido() override
    {
        ++cabecalhosGravados;
        gravaCabecalho();
    }
};

// The call's price list, with the production availability column (empty).
void criaLista(db::ClientDataSet& lista)
{
    pedidoteste::criaLista(lista, true);
}

class ItemFluxoTest : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        if (IsSkipped())
            return;
        dm = novoModulo();
        dm->usarItensPedidoNovo(true);
        fluxo = std::make_unique<ItemPedidoFluxo>(*dm, efeitos);
        criaLista(lista);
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

    // A new order of `cliente` for the agent `agente` in company 1: the header
    // row inserted in the data module, not yet written (the header's own
    // defaults and checks are the header's; this is the minimum the table
    // needs).
    static qint64 novoPedido(TDMTelemarketing& m, int cliente = 1001, int agente = 1)
    {
        return pedidoteste::novoPedido(m, {.cliente = cliente, .agente = agente});
    }

    // The agent chooses a product in the price list and saves the dialog.
    qint64 inclui(int produto, const char* quantidade, const char* valorUnitario, const char* unidade = "UN",
                  const char* observacao = nullptr)
    {
        return pedidoteste::inclui(*fluxo, lista, produto, quantidade, valorUnitario, unidade, observacao);
    }

    // "quantity|unit price|unit|item id" of the order's item of a product, or "".
    QString itemPedido(qint64 pedido, int produto) const
    {
        return scalar(QStringLiteral("SELECT concat_ws('|', trim_scale(quantidade), trim_scale(valor_unitario),"
                                     " tipo_unidade_medida, sequencial_item_pedido) FROM velno_ven.item_pedido"
                                     " WHERE sequencial_pedido = %1 AND sequencial_produto = %2")
                          .arg(pedido)
                          .arg(produto));
    }
    // The same of the session's temporary row, read on the module's connection.
    static QString temporario(db::Connection& c, int produto)
    {
        db::Query q(c, QStringLiteral("SELECT concat_ws('|', trim_scale(quantidade), trim_scale(valor_unitario),"
                                      " tipo_unidade_medida, sequencial_item_pedido) FROM velno_crm.temp_item_pedido"
                                      " WHERE sequencial_produto = :P"));
        q.setParam(QStringLiteral("P"), produto);
        q.open();
        return q.scalar().toString();
    }
    // The list row's "quantity|unit" of a product.
    QString linhaLista(int produto)
    {
        lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto);
        return (lista.fieldByName(u"QUANTIDADE").isNull() ? QStringLiteral("null") : num(lista, "QUANTIDADE")) + u'|' +
               lista.fieldByName(u"UNIDADE_MEDIDA_PEDIDO").asString();
    }

    Efeitos efeitos;
    std::unique_ptr<TDMTelemarketing> dm;
    std::unique_ptr<ItemPedidoFluxo> fluxo;
    db::ClientDataSet lista{QStringLiteral("CDS_ConsultaPrecos")};
};

} // namespace

TEST_F(ItemFluxoTest, TheFirstProductWritesTheHeaderLaterProductsDoNot)
{
    const qint64 pedido = novoPedido(*dm);
    EXPECT_FALSE(sales::CabecalhoPedido::pedidoGravado(*dm));

    const qint64 id = inclui(1, "2.5", "42.9", "KG");
    EXPECT_EQ(efeitos.cabecalhosGravados, 1);
    EXPECT_TRUE(sales::CabecalhoPedido::pedidoGravado(*dm));
    EXPECT_EQ(scalar(QStringLiteral("SELECT origem || situacao FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(pedido)), "TE");
    // The order item through the ERP's routine, priced by the price function;
    // the temporary row knows its id.
    EXPECT_EQ(itemPedido(pedido, 1), QStringLiteral("2.5|42.9|P|%1").arg(id));
    EXPECT_EQ(scalar(QStringLiteral("SELECT trim_scale(valor_unitario_tabela) || '|' || codigo_cliente || '|' ||"
                                    " forma_expedicao_padrao FROM velno_ven.item_pedido WHERE sequencial_item_pedido = %1")
                         .arg(id)),
              "42.9|1001|R");
    db::ClientDataSet& temp = dm->CDS_TempItemPedido();
    ASSERT_EQ(temp.recordCount(), 1);
    EXPECT_EQ(temp.fieldByName(u"SEQUENCIAL_ITEM_PEDIDO").asInteger(), id);
    EXPECT_EQ(num(temp, "VALOR_TOTAL"), "107.25");
    EXPECT_EQ(temp.fieldByName(u"DESCRICAO").asString(), "PICANHA BOVINA RESFRIADA PECA");

    inclui(3, "4", "9.25");
    EXPECT_EQ(efeitos.cabecalhosGravados, 1);
    EXPECT_EQ(temp.recordCount(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_pedido = %1").arg(pedido)), "2");
    // The header's selectors stay locked while items exist.
    EXPECT_FALSE(ItemPedidoFluxo::seletoresLiberados(temp));
    EXPECT_TRUE(efeitos.mensagens.isEmpty()) << efeitos.mensagens.join(u'\n').toStdString();
}

TEST_F(ItemFluxoTest, TheHeaderRulesWriteTheHeaderOfTheFirstItem)
{
    // The call as the window opens it: the commercial terms, a new header
    // with the header's own defaults, written by the header's first write.
    struct SemPessoa : sales::EfeitosCabecalho {
        QStringList vistos;
        void aviso(const QString& t) override { vistos << t; }
        void caixaAviso(const QString& t) override { vistos << t; }
        [[noreturn]] void abortaSilenciosamente() override { throw ItemRecusado(QStringLiteral("abortado")); }
        int consultaIE(const QString&, const QString&, QByteArray&, QString&) override { return -1; }
        sales::cabecalho::ContagemMarchant consultaMarchant(const sales::cabecalho::PedidoConsulta&) override { return {}; }
    } pessoa;
    tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 0");
    dm->Query_State = QStringLiteral("Insert");
    sales::atendimento::InicioPedido inicio;
    inicio.codigoEmpresa = 1;
    inicio.codigoCliente = 1002;
    inicio.codigoRepresentante = 1;
    const sales::atendimento::TermosIniciais termos = sales::atendimento::iniciaTermosComerciais(*dm, inicio);
    sales::atendimento::SelecaoPedido selecao;
    selecao.codigoEmpresa = 1;
    selecao.codigoCliente = 1002;
    selecao.codigoRepresentante = termos.agente;
    selecao.tabelaPreco = termos.tabelaPreco;
    selecao.condicaoPagamento = termos.condicaoPagamento;
    sales::atendimento::abreQuerys(*dm, selecao);
    sales::CabecalhoPedido cabecalho(*dm, pessoa, sales::ContextoCabecalho{1, 1002, 1});
    cabecalho.instalaEventos();
    dm->CDS_Pedido().insert();
    efeitos.gravaCabecalho = [&cabecalho] { cabecalho.gravaCabecalhoPedido({}); };

    inclui(3, "4", "9.25");
    const qint64 pedido = dm->CDS_Pedido().fieldByName(u"SEQUENCIAL_PEDIDO").asInteger();
    EXPECT_EQ(efeitos.cabecalhosGravados, 1);
    EXPECT_TRUE(cabecalho.pedidoGravado());
    EXPECT_EQ(itemPedido(pedido, 3).section(u'|', 0, 2), "4|9.25|U");
    EXPECT_EQ(scalar(QStringLiteral("SELECT codigo_cliente || '|' || codigo_empresa FROM velno_ven.item_pedido"
                                    " WHERE sequencial_pedido = %1").arg(pedido)),
              "1002|1");
    EXPECT_TRUE(pessoa.vistos.isEmpty()) << pessoa.vistos.join(u'\n').toStdString();
}

TEST_F(ItemFluxoTest, NothingIsAddedWhenThePriceListDidNotLoad)
{
    novoPedido(*dm);
    fluxo->FinalizaAtendimentoComErro = true;
    escolhe(lista, 1, "1", "42.9");
    EXPECT_EQ(fluxo->incluiProduto(lista), 0);
    EXPECT_EQ(efeitos.mensagens, QStringList{"aviso|Não foi Carregado lista de produtos!"});
    EXPECT_EQ(efeitos.cabecalhosGravados, 0);
}

TEST_F(ItemFluxoTest, TheSameProductTwiceIsOneItem)
{
    const qint64 pedido = novoPedido(*dm);
    const qint64 primeiro = inclui(3, "4", "9.25");
    const qint64 segundo = inclui(3, "6", "9.5", "UN", "sem gelo");
    EXPECT_EQ(segundo, primeiro);
    EXPECT_EQ(itemPedido(pedido, 3), QStringLiteral("6|9.5|U|%1").arg(primeiro));
    EXPECT_EQ(temporario(conn(), 3), QStringLiteral("6|9.5|U|%1").arg(primeiro));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) || '|' || max(observacao_item) FROM velno_ven.item_pedido"
                                    " WHERE sequencial_pedido = %1").arg(pedido)),
              "1|sem gelo");
    EXPECT_EQ(dm->CDS_TempItemPedido().recordCount(), 1);
}

TEST_F(ItemFluxoTest, TheErpsQuantityRefusalKeepsWhatWasStored)
{
    const qint64 pedido = novoPedido(*dm);
    tdb->adminExec("UPDATE velno_mat.produto SET quantidade_maxima_pedido = 10 WHERE sequencial_produto IN (1, 3)");
    const qint64 id = inclui(3, "4", "9.25");

    // A stored item asked for more than the ERP allows: refused by its
    // SQLSTATE with the facts of its detail; the stored quantity stays.
    escolhe(lista, 3, "12", "9.25");
    try {
        fluxo->incluiProduto(lista);
        ADD_FAILURE() << "the quantity was accepted";
    } catch (const QuantidadeRecusada& e) {
        EXPECT_EQ(e.sqlState(), "VL081");
        EXPECT_EQ(e.codigoProduto(), "1003");
        EXPECT_EQ(e.sequencialProduto(), 3);
        EXPECT_EQ(e.quantidade(), db::Decimal::fromUtf8("12"));
        EXPECT_EQ(e.quantidadeMaxima(), db::Decimal::fromUtf8("10"));
        EXPECT_TRUE(e.message().startsWith("ORA-20001: ATENÇÃO: A quantidade informada do produto 1003"))
            << e.message().toStdString();
    }
    EXPECT_EQ(itemPedido(pedido, 3), QStringLiteral("4|9.25|U|%1").arg(id));
    EXPECT_EQ(temporario(conn(), 3), QStringLiteral("4|9.25|U|%1").arg(id));
    EXPECT_EQ(dm->CDS_TempItemPedido().fieldByName(u"QUANTIDADE").asDecimal(), db::Decimal::fromUtf8("4"));
    EXPECT_EQ(dm->CDS_TempItemPedido().changeCount(), 0);
    EXPECT_EQ(linhaLista(3), "4|UN"); // the list shows what is stored

    // A new product refused: no order item, no temporary row, nothing in the list.
    escolhe(lista, 1, "13", "42.9", "KG"); // 13 kg of a 1.3 kg piece = 10 units: allowed
    fluxo->incluiProduto(lista);
    lista.post();
    escolhe(lista, 1, "13.1", "42.9", "KG");
    EXPECT_THROW(fluxo->incluiProduto(lista), QuantidadeRecusada);
    EXPECT_EQ(itemPedido(pedido, 1).section(u'|', 0, 0), "13");
    tdb->adminExec("UPDATE velno_mat.produto SET quantidade_maxima_pedido = 1 WHERE sequencial_produto = 2");
    escolhe(lista, 2, "2", "25.5");
    EXPECT_THROW(fluxo->incluiProduto(lista), QuantidadeRecusada);
    EXPECT_EQ(itemPedido(pedido, 2), "");
    EXPECT_EQ(temporario(conn(), 2), "");
    EXPECT_EQ(linhaLista(2), "null|");
    EXPECT_EQ(dm->CDS_TempItemPedido().recordCount(), 2);
}

TEST_F(ItemFluxoTest, AFailedWriteLeavesTheEarlierItemIntact)
{
    const qint64 pedido = novoPedido(*dm);
    const qint64 id = inclui(1, "2", "42.9", "KG");
    // The temporary row cannot take this note: the order item's update,
    // already made in the same transaction, goes back with it.
    tdb->adminExec("ALTER TABLE velno_crm.temp_item_pedido_dados"
                   " ADD CONSTRAINT nota_recusada CHECK (observacao_item IS DISTINCT FROM 'RECUSADA')");
    escolhe(lista, 1, "5", "44", "KG", "RECUSADA");
    EXPECT_THROW(fluxo->incluiProduto(lista), db::DbError);
    EXPECT_EQ(itemPedido(pedido, 1), QStringLiteral("2|42.9|P|%1").arg(id));
    EXPECT_EQ(temporario(conn(), 1), QStringLiteral("2|42.9|P|%1").arg(id));
    EXPECT_EQ(linhaLista(1), "2|KG");
    EXPECT_EQ(conn().transactionDepth(), 0);

    // Inside a caller's transaction the failure ends only the flow's part:
    // what the caller wrote before still commits.
    {
        db::Transaction chamador(conn());
        db::InsereClausulaIn(conn(), 77, 5);
        escolhe(lista, 3, "1", "9.25", "UN", "RECUSADA");
        EXPECT_THROW(fluxo->incluiProduto(lista), db::DbError);
        EXPECT_EQ(conn().transactionDepth(), 1);
        chamador.commit();
    }
    EXPECT_EQ(rascunho(77), QList<int>{5});
    EXPECT_EQ(itemPedido(pedido, 3), "");
    EXPECT_EQ(temporario(conn(), 3), "");
}

TEST_F(ItemFluxoTest, AnItemThatCannotReachTheOrderIsRefusedWithItsReason)
{
    const qint64 pedido = novoPedido(*dm);
    inclui(3, "4", "9.25");
    // Below-table pricing with no table floor leaves the item without a table price.
    efeitos.regra = [](db::ClientDataSet& item, bool) {
        if (item.fieldByName(u"SEQUENCIAL_PRODUTO").asInteger() == 2)
            item.fieldByName(u"VALOR_UNITARIO_TABELA").setAsDecimal(db::Decimal());
    };
    struct Caso {
        int produto;
        const char* quantidade;
        const char* mensagem;
    } casos[] = {
        {3, "0", ".:Aviso:.|O produto 1003 - REFRIGERANTE COLA 2L não foi gravado no pedido: a quantidade está zerada."},
        {2, "3", ".:Aviso:.|O produto 1002 - FILE DE TILAPIA CONGELADO não foi gravado no pedido: o preço de tabela do "
                 "item está zerado."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.produto);
        efeitos.mensagens.clear();
        escolhe(lista, c.produto, c.quantidade, "10");
        EXPECT_THROW(fluxo->incluiProduto(lista), ItemRecusado);
        EXPECT_EQ(efeitos.mensagens, QStringList{QString::fromUtf8(c.mensagem)});
    }
    EXPECT_EQ(itemPedido(pedido, 3).section(u'|', 0, 1), "4|9.25");
    EXPECT_EQ(itemPedido(pedido, 2), "");
    EXPECT_EQ(temporario(conn(), 2), "");
}

TEST_F(ItemFluxoTest, TheRulesRefusalLeavesNothingWritten)
{
    const qint64 pedido = novoPedido(*dm);
    inclui(3, "4", "9.25");
    struct Recusa {};
    efeitos.regra = [](db::ClientDataSet&, bool) { throw Recusa{}; };
    escolhe(lista, 3, "8", "1");
    EXPECT_THROW(fluxo->incluiProduto(lista), Recusa);
    EXPECT_EQ(itemPedido(pedido, 3).section(u'|', 0, 1), "4|9.25");
    EXPECT_EQ(linhaLista(3), "4|UN");
    EXPECT_EQ(dm->CDS_TempItemPedido().state(), db::DataSetState::Browse);
    EXPECT_EQ(dm->CDS_TempItemPedido().changeCount(), 0);
}

TEST_F(ItemFluxoTest, TwoAgentsAddingTheSameProductNeverSeeEachOthersRows)
{
    const QStringList agentes = tdb->agents();
    ASSERT_GE(agentes.size(), 2);
    db::Connection outra;
    outra.setParams(tdb->params(agentes[1]));
    outra.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
    outra.open();
    Efeitos efeitosDele;
    auto dmDele = std::make_unique<TDMTelemarketing>(outra, scripted, sales::DMOwner::Atendimento);
    dmDele->usarItensPedidoNovo(true);
    ItemPedidoFluxo fluxoDele(*dmDele, efeitosDele);
    efeitosDele.gravaCabecalho = [&] {
        dmDele->CDS_Pedido().post();
        dmDele->CDS_Pedido().edit();
    };
    db::ClientDataSet listaDele;
    criaLista(listaDele);

    const qint64 meu = novoPedido(*dm);
    const qint64 dele = novoPedido(*dmDele, 1003, 2);
    inclui(1, "2", "42.9", "KG");
    escolhe(listaDele, 1, "3", "43", "KG");
    fluxoDele.incluiProduto(listaDele);
    inclui(1, "4", "42.9", "KG");
    escolhe(listaDele, 3, "1", "9.25");
    fluxoDele.incluiProduto(listaDele);

    EXPECT_EQ(dm->CDS_TempItemPedido().recordCount(), 1);
    EXPECT_EQ(dmDele->CDS_TempItemPedido().recordCount(), 2);
    EXPECT_EQ(temporario(conn(), 1).section(u'|', 0, 0), "4");
    EXPECT_EQ(temporario(outra, 1).section(u'|', 0, 0), "3");
    EXPECT_EQ(temporario(conn(), 3), "");
    EXPECT_EQ(itemPedido(meu, 1).section(u'|', 0, 0), "4");
    EXPECT_EQ(itemPedido(dele, 1).section(u'|', 0, 0), "3");
    EXPECT_EQ(itemPedido(dele, 3).section(u'|', 0, 0), "1");
    fluxoDele.limpaTempItem();
    EXPECT_TRUE(ItemPedidoFluxo::seletoresLiberados(dmDele->CDS_TempItemPedido()));
    EXPECT_EQ(temporario(outra, 1), "");
    EXPECT_EQ(temporario(conn(), 1).section(u'|', 0, 0), "4");
}

TEST_F(ItemFluxoTest, DeletingAnItemTakesItsTemporaryRowAndOrderItem)
{
    const qint64 pedido = novoPedido(*dm);
    inclui(1, "2", "42.9", "KG");
    inclui(3, "4", "9.25");
    // A temporary row that never reached the order (a leftover without id).
    db::Query sobra(conn(), QStringLiteral("INSERT INTO VELNO_CRM.TEMP_ITEM_PEDIDO (SEQUENCIAL_PRODUTO,"
                                           " TIPO_UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO) VALUES (2, 'U', 1, 25.5)"));
    sobra.exec();
    db::ClientDataSet& temp = dm->CDS_TempItemPedido();
    dm->chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), 1.0}});
    ASSERT_EQ(temp.recordCount(), 3);

    const QString pergunta = QStringLiteral(".:Aviso:.|Deseja excluir o registro?");
    // "No" keeps it.
    ASSERT_TRUE(temp.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    efeitos.respostas = {false};
    EXPECT_FALSE(fluxo->excluiItemAtual());
    EXPECT_NE(itemPedido(pedido, 3), "");
    // The stored item: both rows go.
    ASSERT_TRUE(temp.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    efeitos.respostas = {true};
    EXPECT_TRUE(fluxo->excluiItemAtual());
    EXPECT_EQ(itemPedido(pedido, 3), "");
    EXPECT_EQ(temporario(conn(), 3), "");
    // The one that never reached the order: its temporary row goes.
    ASSERT_TRUE(temp.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 2));
    efeitos.respostas = {true};
    EXPECT_TRUE(fluxo->excluiItemAtual());
    EXPECT_EQ(temporario(conn(), 2), "");
    EXPECT_EQ(temp.recordCount(), 1);
    EXPECT_EQ(efeitos.mensagens, (QStringList{pergunta, pergunta, pergunta}));
    EXPECT_FALSE(ItemPedidoFluxo::seletoresLiberados(temp));

    // A delete the database refuses keeps the row and says so.
    tdb->adminExec("CREATE FUNCTION public.teste_nega_exclusao() RETURNS trigger LANGUAGE plpgsql AS"
                   " $$BEGIN RAISE EXCEPTION 'item preso'; END$$;"
                   " CREATE TRIGGER nega BEFORE DELETE ON velno_ven.item_pedido"
                   " FOR EACH ROW EXECUTE FUNCTION public.teste_nega_exclusao()");
    efeitos.mensagens.clear();
    ASSERT_TRUE(temp.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 1));
    efeitos.respostas = {true};
    EXPECT_FALSE(fluxo->excluiItemAtual());
    EXPECT_EQ(efeitos.mensagens, (QStringList{pergunta, QStringLiteral("Erro|O item não foi excluído.\ritem preso")}));
    EXPECT_NE(itemPedido(pedido, 1), "");
    EXPECT_NE(temporario(conn(), 1), "");
    EXPECT_EQ(temp.recordCount(), 1);
}

TEST_F(ItemFluxoTest, TheItemsChainDistributionGoesWithIt)
{
    // The chain distribution's table, as the distribution step keeps it.
    tdb->adminExec("CREATE TABLE IF NOT EXISTS velno_ven.pedido_distribuicao_rede (id_pedido_distribuicao_rede numeric(10) PRIMARY KEY,"
                   " sequencial_item_pedido numeric(10) REFERENCES velno_ven.item_pedido, codigo_cliente_1 numeric(10),"
                   " quantidade_1 numeric(15,3))");
    tdb->grantToAgents(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), QStringLiteral("velno_ven.pedido_distribuicao_rede"));
    novoPedido(*dm);
    const qint64 picanha = inclui(1, "2", "42.9", "KG");
    const qint64 refrigerante = inclui(3, "4", "9.25");
    tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.pedido_distribuicao_rede VALUES (1, %1, 2003, 1), (2, %2, 2003, 4)")
                       .arg(picanha)
                       .arg(refrigerante));
    ASSERT_TRUE(dm->CDS_TempItemPedido().locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    efeitos.respostas = {true};
    EXPECT_TRUE(fluxo->excluiItemAtual());
    EXPECT_EQ(scalar("SELECT string_agg(CAST(id_pedido_distribuicao_rede AS text), ',') FROM velno_ven.pedido_distribuicao_rede"), "1");
}

TEST_F(ItemFluxoTest, AnOrderItemsIdIsStoredOnceInItsTemporaryRow)
{
    const qint64 pedido = novoPedido(*dm);
    const qint64 id = inclui(3, "4", "9.25");
    db::Query semId(conn(), QStringLiteral("UPDATE VELNO_CRM.TEMP_ITEM_PEDIDO SET SEQUENCIAL_ITEM_PEDIDO = NULL"));
    semId.exec();
    EXPECT_EQ(fluxo->gravaSequencialItem(3, pedido), id);
    EXPECT_EQ(temporario(conn(), 3).section(u'|', 3), QString::number(id));
    // A row that has an id keeps it; a product the order lacks has none.
    db::Query outroId(conn(), QStringLiteral("UPDATE VELNO_CRM.TEMP_ITEM_PEDIDO SET SEQUENCIAL_ITEM_PEDIDO = 1"));
    outroId.exec();
    EXPECT_EQ(fluxo->gravaSequencialItem(3, pedido), id);
    EXPECT_EQ(temporario(conn(), 3).section(u'|', 3), "1");
    EXPECT_EQ(fluxo->gravaSequencialItem(2, pedido), 0);
}

TEST_F(ItemFluxoTest, AFullyCutItemIsNeverDeleted)
{
    pedido(7001);
    item(7002, 7001, {3, 'U', "0", "9.25"});
    item(7003, 7001, {1, 'U', "2", "42.9"});
    tdb->adminExec("UPDATE velno_ven.item_pedido SET quantidade_corte = 5 WHERE sequencial_item_pedido IN (7002, 7003)");
    dm->Query_State = QStringLiteral("Edit");
    abrePedido(*dm, 7001).edit();
    dm->usarItensPedidoNovo(false);
    db::ClientDataSet& itens = dm->CDS_ItemPedidoEdicao();
    dm->chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), 7001.0}});
    const QString corte = QStringLiteral(".:Aviso:.|Não é permitido deletar este produto pois o mesmo possui corte automático");

    // Through the item grid's button...
    ASSERT_TRUE(itens.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), 7002));
    efeitos.respostas = {true};
    EXPECT_FALSE(fluxo->excluiItemAtual());
    EXPECT_EQ(efeitos.mensagens.last(), corte);
    // ...and through the dataset.
    EXPECT_THROW(itens.deleteRecord(), ItemRecusado);
    EXPECT_EQ(efeitos.mensagens.last(), corte);
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_pedido = 7001"), "2");

    // A partly cut item still has a quantity: it may go.
    ASSERT_TRUE(itens.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), 7003));
    efeitos.respostas = {true};
    EXPECT_TRUE(fluxo->excluiItemAtual());
    EXPECT_EQ(scalar("SELECT string_agg(CAST(sequencial_item_pedido AS text), ',') FROM velno_ven.item_pedido"
                     " WHERE sequencial_pedido = 7001"),
              "7002");
    EXPECT_EQ(itens.recordCount(), 1);
}

TEST_F(ItemFluxoTest, ItemsOfAnEditedOrderAreWrittenTogether)
{
    pedido(7101);
    item(7102, 7101, {3, 'U', "4", "9.25"});
    dm->Query_State = QStringLiteral("Edit");
    abrePedido(*dm, 7101).edit();
    dm->usarItensPedidoNovo(false);
    dm->chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), 7101.0}});
    ASSERT_TRUE(sales::CabecalhoPedido::pedidoGravado(*dm));

    QList<bool> validados;
    efeitos.regra = [&validados](db::ClientDataSet&, bool edicao) { validados << edicao; };
    inclui(3, "6", "9.5");
    inclui(1, "2", "42.9", "KG");
    EXPECT_EQ(efeitos.cabecalhosGravados, 0);
    EXPECT_EQ(scalar("SELECT string_agg(sequencial_produto || ':' || trim_scale(quantidade), ',' ORDER BY sequencial_produto)"
                     " FROM velno_ven.item_pedido WHERE sequencial_pedido = 7101"),
              "1:2,3:6");
    // The edited item kept its id; the order's items are read again.
    EXPECT_EQ(itemPedido(7101, 3).section(u'|', 3), "7102");
    EXPECT_EQ(dm->CDS_ItemPedidoEdicao().recordCount(), 2);
    // Every temporary row went through the rules again before the writes:
    // the first product's store and the rewrite of its row, then the second
    // product's store and the rewrite of both rows.
    EXPECT_EQ(validados.size(), (1 + 1) + (1 + 2));
    EXPECT_FALSE(validados.contains(true));
}

TEST_F(ItemFluxoTest, TheOrderItemRoutineRefusesWhatTheErpRefuses)
{
    pedido(7201);
    pedido(7202, QStringLiteral("NULL"), 'C');
    item(7203, 7201, {3, 'U', "1", "9.25"});
    struct Caso {
        const char* nome;
        int pedido;
        int produto;
        int cliente;
        const char* quantidade;
        const char* tipo;
        const char* sqlState;
    } casos[] = {
        {"an order that does not exist", 7299, 1, 1001, "1", "U", "VL082"},
        {"a cancelled order", 7202, 1, 1001, "1", "U", "VL082"},
        {"another customer's order", 7201, 1, 1002, "1", "U", "VL082"},
        {"a product that does not exist", 7201, 99, 1001, "1", "U", "VL083"},
        {"no quantity", 7201, 1, 1001, "0", "U", "VL084"},
        {"an unknown unit", 7201, 1, 1001, "1", "X", "VL084"},
        {"a product the order has", 7201, 3, 1001, "1", "U", "VL085"},
        {"a new item", 7201, 2, 1001, "3", "U", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db::Query q(conn(), QStringLiteral("CALL PKG_ATENDIMENTO_CALLCENTER.INCLUIR_ITEM_PEDIDO(1, :PRODUTO, 1, :CLIENTE,"
                                           " 1, DATE '2024-01-10', 0, 1, 1, :PEDIDO, NULL, :TIPO, 'R', 26, :QUANTIDADE,"
                                           " 0, 'DV', NULL, 24.5, NULL, 0)"));
        q.setParam(QStringLiteral("PRODUTO"), c.produto);
        q.setParam(QStringLiteral("CLIENTE"), c.cliente);
        q.setParam(QStringLiteral("PEDIDO"), c.pedido);
        q.setParam(QStringLiteral("TIPO"), QString::fromLatin1(c.tipo));
        q.setParam(QStringLiteral("QUANTIDADE"), dec(c.quantidade));
        QString estado;
        try {
            q.exec();
        } catch (const db::DbError& e) {
            estado = e.sqlState();
        }
        EXPECT_EQ(estado, c.sqlState);
    }
    // The new item: priced at the table's price, the values given.
    EXPECT_EQ(scalar("SELECT concat_ws('|', trim_scale(quantidade), trim_scale(quantidade_original), trim_scale(valor_unitario),"
                     " trim_scale(valor_unitario_tabela), trim_scale(valor_unitario_minimo), tipo_acrescimo_desconto, expedido,"
                     " id_campanha_fifo IS NULL) FROM velno_ven.item_pedido WHERE sequencial_pedido = 7201 AND sequencial_produto = 2"),
              "3|3|26|25.5|24.5|DV|0|t");
}

TEST_F(ItemFluxoTest, AvailabilityCountsTheDefaultWarehouseOfTheCompanyAndTheOrder)
{
    // Product 3 (units) and 1 (1.3 kg pieces) of material 55. Company 1's
    // default warehouse is 1; warehouse 2 and company 2 do not count.
    tdb->adminExec("UPDATE velno_mat.produto SET codigo_material = 55 WHERE sequencial_produto IN (1, 3);"
                   " INSERT INTO velno_mat.saldo_disponivel (codigo_empresa, sequencial_produto, qtde_disponivel_producao,"
                   " peso_disponivel_producao, codigo_almoxarifado) VALUES"
                   " (1, 3, 10, 20, 1), (1, 3, 50, 100, 2), (2, 3, 70, 140, 1), (1, 1, 4, 5.2, 1)");
    pedido(7301);
    item(7302, 7301, {1, 'P', "3.9", "42.9"}); // 3.9 kg = 3 pieces
    struct Caso {
        int pedido;
        int produto;
        const char* quantidade;
        bool disponivel;
    } casos[] = {
        {7301, 3, "10", true},   // exactly the stock
        {7301, 3, "11", false},
        {7301, 3, "10.4", true}, // rounded units
        {7301, 1, "7", true},    // 4 in stock + 3 already in the order
        {7301, 1, "8", false},
        {0, 1, "4", true},       // no order yet: the session's company
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.produto).arg(QString::fromLatin1(c.quantidade)).toStdString());
        efeitos.mensagens.clear();
        EXPECT_EQ(fluxo->verificaDisponibilidade(QStringLiteral("1003-REFRIGERANTE COLA 2L"), c.pedido, c.produto,
                                                 db::Decimal::fromUtf8(c.quantidade)),
                  c.disponivel);
        EXPECT_EQ(efeitos.mensagens.size(), c.disponivel ? 0 : 1);
    }
    fluxo->verificaDisponibilidade(QStringLiteral("1003-REFRIGERANTE COLA 2L"), 7301, 3, db::Decimal::fromUtf8("12"));
    EXPECT_EQ(efeitos.mensagens.last(),
              ".:Erro:.|Operação não permitida! Foram informadas 12 unidades para o produto (1003-REFRIGERANTE COLA 2L)"
              " e a digitação de pedidos está configurado para Corte Automático de Pedido e o Produto"
              " (1003-REFRIGERANTE COLA 2L) possui 10 no estoque.)");
}

TEST_F(ItemFluxoTest, ThePriceListMirrorsTheOrderItems)
{
    novoPedido(*dm);
    inclui(1, "2", "42.9", "KG");
    inclui(3, "4", "9.25", "UN", "gelada");
    // The list as reloaded for another campaign: product 3's row is of campaign 2.
    criaLista(lista);
    lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3);
    lista.edit();
    lista.fieldByName(u"ID_CAMPANHA_FIFO").setValue(2);
    lista.post();
    lista.setFilter(QStringLiteral("SEQUENCIAL_PRODUTO = 4"));
    lista.setFiltered(true);
    lista.setRowPredicate([](const db::ClientDataSet& ds, db::RowId id) {
        return ds.rowValue(id, ds.fieldIndex(u"SEQUENCIAL_PRODUTO")).toInt() != 2;
    });

    fluxo->sincronizaListaProdutos(lista);
    EXPECT_TRUE(lista.isFiltered());
    EXPECT_TRUE(lista.rowPredicate());
    EXPECT_EQ(lista.recordCount(), 1);
    lista.setFiltered(false);
    lista.setRowPredicate(nullptr);
    EXPECT_EQ(lista.recordCount(), 3); // product 3's row of another campaign left the list
    EXPECT_EQ(linhaLista(1), "2|KG");
    EXPECT_EQ(num(lista, "VALOR_TOTAL"), "85.8");
    EXPECT_FALSE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    EXPECT_EQ(linhaLista(2), "null|");
}
