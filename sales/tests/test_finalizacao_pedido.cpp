// Completing the order of a call and ending the call without a window, on the
// fixed test data: order 103 (company 1, customer 1003, charge type 1 "BL",
// cash) given one item here; order 101 (customer 1001, charge type 3, card
// link through the fake checkout service) with its three items. Occurrence
// types of erpdb/sql/72_worklist.sql (1 sale, 2 no interest; 3 is company
// 1's cancellation type) plus type 8 added here: a sale with a return call.
#include "sales/FinalizacaoPedido.h"
#include "sales/tests/OperacoesCheckoutTeste.h"

#include "CieloCheckout.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SharedRoutines.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "tools/FakeCheckoutServer.h"

#include <QStringList>

using namespace sales;
using fakecheckout::FakeCheckoutServer;
using fakecheckout::Fault;

namespace {

class Finalizacao : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(server.start(), 0);
        tdb->adminExec(QStringLiteral("UPDATE velno_mat.integracao_api SET url = '%1' WHERE id_integracao_api = 1")
                           .arg(server.baseUrl()));
        tdb->adminExec(QStringLiteral(
            "INSERT INTO velno_crm.tipo_ocorrencia (id_tipo_ocorrencia, descricao, exige_agendamento, acao,"
            "       ocorrencia_venda) VALUES (8, 'VENDA COM RETORNO', 1, 'VENDA', 1);"
            "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
            "       quantidade, valor_unitario, tipo_unidade_medida, expedido)"
            " VALUES (1101, 103, 3, 4, 8.75, 'U', 0);"
            // Calls of the two customers, started today and still open.
            "INSERT INTO velno_crm.atendimento_callcenter (id_atendimento_callcenter, codigo_empresa,"
            "       codigo_cliente, id_agente_vendas, inicio_atendimento)"
            " VALUES (900, 1, 1003, 1, velno.sysdate()), (901, 1, 1001, 1, velno.sysdate());"
            // An earlier invoiced order of customer 1003 with a cut of 6 units of product 3.
            "INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,"
            "       codigo_representante, sequencial_condicao_pagamento, id_especie_cobranca, situacao,"
            "       data_emissao, data_entrega, usuario_digitacao)"
            " VALUES (105, '105', 1, 1003, 1, 1, 1, 'F', velno_setup.hoje() - 30, velno_setup.hoje() - 28, 'mariana');"
            "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
            "       quantidade, valor_unitario, tipo_unidade_medida, expedido, quantidade_corte)"
            " VALUES (1105, 105, 3, 10, 8.75, 'U', 1, 6);"));
    }

    static ContextoFinalizacao contexto(qint64 pedido, double atendimento, double cliente)
    {
        ContextoFinalizacao c;
        c.sequencialPedido = pedido;
        c.itens = 1;
        c.totalQuantidade = db::Decimal::fromInt(4);
        c.dataEmissao = QDateTime(QDate::currentDate(), QTime(9, 0));
        c.dataEntrega = QDateTime(QDate::currentDate().addDays(2), QTime(0, 0));
        c.diasMaximoEntrega = 5;
        c.idAtendimentoCallcenter = atendimento;
        c.codigoCliente = cliente;
        c.codigoRepresentante = 1;
        c.codigoEmpresa = 1;
        c.idOcorrenciaCancelamento = 3;
        return c;
    }
    static ContextoFinalizacao dinheiro() { return contexto(103, 900, 1003); }
    static ContextoFinalizacao cartao() { return contexto(101, 901, 1001); }

    static OcorrenciaFinal ocorrencia(int tipo, bool venda, const QDateTime& agenda = {})
    {
        OcorrenciaFinal o;
        o.chamada = 'A';
        o.idTipoOcorrencia = tipo;
        o.ocorrenciaVenda = venda;
        o.observacao = QStringLiteral("Pedido fechado por telefone");
        o.dataAgenda = agenda.isValid() ? agenda : QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
        o.nomeContato = QStringLiteral("carlos pereira");
        o.telefone = QStringLiteral("(11)3222-1003");
        return o;
    }

    // The effects as the call window gives them: questions answered from a
    // script (each answer used once; an unexpected question fails), boxes
    // recorded, the payment service through the payment core.
    EfeitosFinalizacao efeitos()
    {
        EfeitosFinalizacao e;
        e.pergunta = [this](const QString& t) {
            perguntas << t;
            if (respostas.isEmpty()) {
                ADD_FAILURE() << "unexpected question: " << t.toStdString();
                return false;
            }
            return respostas.takeFirst();
        };
        e.erro = [this](const QString& t) { erros << t; };
        e.aviso = [this](const QString& t) { avisos << t; };
        e.excluiPedido = [this] { ++exclusoes; };
        e.criaLink = [](const QString& p) {
            payment::TCieloCheckout c;
            QString r;
            return c.CriarLinkPagamento(p, r);
        };
        const OperacoesLink desfaz = operacoesCheckoutTeste();
        e.consultaLink = desfaz.consulta;
        e.cancelaTransacao = desfaz.cancelaTransacao;
        e.excluiLink = desfaz.exclui;
        return e;
    }
    // The dialog: one OK with these data; a failed OK is shown as the host's
    // error box would and the dialog stays open (false).
    std::function<bool(FinalizacaoPedido&)> dialogo(const OcorrenciaFinal& o)
    {
        return [this, o](FinalizacaoPedido& f) { return ok(f, o); };
    }
    bool ok(FinalizacaoPedido& f, const OcorrenciaFinal& o)
    {
        try {
            return f.confirmaOcorrencia(o);
        } catch (const FalhaFinalizacao& ex) {
            erros << ex.mensagem();
        } catch (const db::DbError& ex) {
            erros << ex.message();
        }
        return false;
    }

    QString q(const QString& sql) { return scalar(sql); }
    QString pedido(int id, const char* colunas)
    {
        return q(QStringLiteral("SELECT concat_ws('|', %1) FROM velno_ven.pedido WHERE sequencial_pedido = %2")
                     .arg(QString::fromLatin1(colunas))
                     .arg(id));
    }
    int historicos(int atendimento)
    {
        return q(QStringLiteral("SELECT count(*) FROM velno_crm.historico_ocorrencia"
                                " WHERE id_atendimento_callcenter = %1").arg(atendimento)).toInt();
    }
    QString resgatado(int item)
    {
        return q(QStringLiteral("SELECT coalesce(trim_scale(quantidade_resgatada)::text, '-')"
                                "  FROM velno_ven.item_pedido WHERE sequencial_item_pedido = %1").arg(item));
    }
    int requests(const QString& endpoint)
    {
        int n = 0;
        for (const auto& j : server.journal())
            n += j.endpoint == endpoint;
        return n;
    }
    QString idLink(int id) { return q(QStringLiteral("SELECT id_link FROM velno_ven.pedido WHERE sequencial_pedido = %1").arg(id)); }

    FakeCheckoutServer server;
    QList<bool> respostas;
    QStringList perguntas, erros, avisos;
    int exclusoes = 0;
};

// ---------------------------------------------------------------- plain rules

TEST(FinalizacaoDatas, DeliveryDateRulesCompareDays)
{
    const QDate d(2026, 12, 10);
    struct Caso {
        const char* nome;
        int layout;
        QDateTime entrega;
        bool remessa;
        const char* mensagem; // prefix; "" = passes
    } casos[] = {
        {"same day", 0, QDateTime(d, QTime(0, 0)), false, ""},
        {"limit day, late hour", 0, QDateTime(d.addDays(5), QTime(23, 59)), false, ""},
        {"one day past the limit", 0, QDateTime(d.addDays(6), QTime(0, 0)), false,
         "Data de Entrega ultrapassou o limite permitido de 5 dias ! Verificar o Parametro \"Dias Máximo Entrega\""},
        {"empty, layout 3", 3, QDateTime(), false, "É necessário informar a data de entrega!"},
        {"empty, other layout", 0, QDateTime(), false, "Data de Entrega ultrapassou o limite permitido de 5 dias"},
        {"before the issue", 0, QDateTime(d.addDays(-1), QTime(23, 0)), false,
         "Atenção a Data de Entrega não pode ser Menor que a Data de Emissão!"},
        {"consignee missing", 0, QDateTime(d, QTime(0, 0)), true, "Atenção! É necessário informar o Cliente na aba"},
    };
    for (const Caso& c : casos) {
        ContextoFinalizacao ctx;
        ctx.dataEmissao = QDateTime(d, QTime(15, 30));
        ctx.dataEntrega = c.entrega;
        ctx.layoutExportacaoDados = c.layout;
        ctx.diasMaximoEntrega = 5;
        ctx.remessaVisivel = c.remessa;
        const QString m = FinalizacaoPedido::verificaDatas(ctx);
        if (*c.mensagem == 0)
            EXPECT_TRUE(m.isEmpty()) << c.nome << ": " << m.toStdString();
        else
            EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.mensagem))) << c.nome << ": " << m.toStdString();
    }
}

// ---------------------------------------------------------------- the stand-in's routines

TEST_F(Finalizacao, ValidationGivesTheFirstFailingReasonAndSetarIncompletoBelowTheMinimum)
{
    tdb->adminExec(QStringLiteral(
        "INSERT INTO velno_fin.especie_cobranca_repres (codigo_representante, id_especie_cobranca, pedido_minimo)"
        " VALUES (1, 1, 100) ON CONFLICT (codigo_representante, id_especie_cobranca)"
        " DO UPDATE SET pedido_minimo = 100"));
    struct Caso {
        const char* nome;
        int pedido;
        const char* preparo;
        const char* esperado; // "" = null
    } casos[] = {
        {"valid card order", 101, "", ""},
        {"unknown", 999, "", "Pedido 999 não encontrado."},
        {"no items", 102, "", "Pedido 102 não possui itens."},
        {"below minimum, no automatic cut", 103,
         "UPDATE velno_ven.parametros SET corte_automatico_pedido = 0 WHERE codigo_empresa = 1", "SETAR_INCOMPLETO"},
        {"below minimum, automatic cut", 103, "UPDATE velno_ven.parametros SET corte_automatico_pedido = 1 WHERE codigo_empresa = 1",
         "O valor do pedido 103 (R$ 35,00) não atinge o pedido mínimo da espécie de cobrança (R$ 100,00)."},
        {"item without price", 103, "UPDATE velno_ven.item_pedido SET valor_unitario = 0 WHERE sequencial_item_pedido = 1101",
         "O produto 1003 - REFRIGERANTE COLA 2L do pedido 103 está sem quantidade ou sem preço."},
        {"delivery before issue", 103, "UPDATE velno_ven.pedido SET data_entrega = data_emissao - interval '1 day' WHERE sequencial_pedido = 103",
         "A data de entrega do pedido 103 é anterior à emissão."},
        {"cancelled", 103, "UPDATE velno_ven.pedido SET situacao = 'C' WHERE sequencial_pedido = 103", "Pedido 103 está cancelado."},
    };
    for (const Caso& c : casos) {
        if (*c.preparo)
            tdb->adminExec(QString::fromUtf8(c.preparo));
        db::Query v(conn(), finalizacaoSql(QStringLiteral("Q_ValidaPedido")));
        v.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido);
        v.open();
        const QVariant r = v.scalar();
        if (*c.esperado == 0)
            EXPECT_TRUE(r.isNull()) << c.nome << ": " << r.toString().toStdString();
        else
            EXPECT_EQ(r.toString(), QString::fromUtf8(c.esperado)) << c.nome;
    }
}

// The order carries what is made up: at most its quantity, shared oldest cut
// first, converted with the cut's average weight or the product's net
// weight; a product without weights converts nothing.
TEST_F(Finalizacao, CutsAreMadeUpByWhatTheOrderCarriesAtMostItsQuantity)
{
    struct Caso {
        const char* nome;
        const char* itemPedido;  // the order 103's item of product 3 (unit, quantity)
        const char* cortes;      // VALUES of cut items of order 105: (id, unit, cut, redeemed, avg weight)
        const char* pesoProduto; // product 3's net weight
        const char* esperado;    // redeemed per cut, by id
    } casos[] = {
        {"order covers the cut", "'U', 10", "(2001,'U',6,NULL,NULL)", "2.000", "6"},
        {"order covers part of it", "'U', 4", "(2001,'U',6,NULL,NULL)", "2.000", "4"},
        {"two cuts, oldest first", "'U', 7", "(2001,'U',5,NULL,NULL),(2002,'U',5,NULL,NULL)", "2.000", "5 2"},
        {"only what was pending", "'U', 10", "(2001,'U',6,4,NULL)", "2.000", "6"},
        {"kg cut, units ordered, average weight", "'U', 2", "(2001,'P',5,NULL,1.5)", "2.000", "3"},
        {"kg cut, units ordered, net weight", "'U', 2", "(2001,'P',5,NULL,NULL)", "2.000", "4"},
        {"unit cut, kg ordered: whole units", "'P', 5", "(2001,'U',6,NULL,NULL)", "2.000", "2"},
        {"no weights at all", "'P', 5", "(2001,'U',6,NULL,NULL)", "NULL", "-"},
    };
    for (const Caso& c : casos) {
        tdb->adminExec(QStringLiteral(
                           "DELETE FROM velno_ven.item_pedido WHERE sequencial_item_pedido >= 2001;"
                           "UPDATE velno_mat.produto SET peso_liquido = %1 WHERE sequencial_produto = 3;"
                           "UPDATE velno_ven.item_pedido SET (tipo_unidade_medida, quantidade) = (%2)"
                           " WHERE sequencial_item_pedido = 1101;"
                           "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido,"
                           "       sequencial_produto, quantidade, valor_unitario, tipo_unidade_medida, expedido,"
                           "       quantidade_corte, quantidade_resgatada, peso_medio_estoque)"
                           " SELECT id, 105, 3, 10, 8.75, u, 1, corte, CAST(resg AS numeric), CAST(peso AS numeric)"
                           "   FROM (VALUES %3) v(id, u, corte, resg, peso)")
                           .arg(QString::fromLatin1(c.pesoProduto), QString::fromLatin1(c.itemPedido),
                                QString::fromLatin1(c.cortes)));
        db::LimpaClausulaIn(conn(), 91);
        for (const QString& id : {QStringLiteral("2001"), QStringLiteral("2002")})
            db::InsereClausulaIn(conn(), 91, id.toInt());
        FinalizacaoPedido::resgataCortes(conn(), 103);
        QStringList r;
        for (int id : {2001, 2002})
            if (q(QStringLiteral("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_item_pedido = %1").arg(id)) == "1")
                r << resgatado(id);
        EXPECT_EQ(r.join(u' ').toStdString(), c.esperado) << c.nome;
        EXPECT_TRUE(rascunho(91).isEmpty()) << c.nome;
    }
}

// ---------------------------------------------------------------- the sequence

TEST_F(Finalizacao, CashOrderIsClosedWithASaleOccurrenceAReturnCallAndItsCutMadeUp)
{
    db::InsereClausulaIn(conn(), 91, 1105);
    const QDateTime retorno(QDate::currentDate().addDays(3), QTime(10, 30));
    EfeitosFinalizacao e = efeitos();
    e.dialogo = dialogo(ocorrencia(8, true, retorno));
    FinalizacaoPedido f(conn(), dinheiro(), e);

    ASSERT_TRUE(f.encerrarAtendimento()) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(erros.isEmpty() && perguntas.isEmpty() && avisos.isEmpty());
    EXPECT_EQ(pedido(103, "fechado, revalidar_pedido, situacao, coalesce(quantidade_prevista::text, '-')"),
              QStringLiteral("1|0|E|-"));
    EXPECT_EQ(q("SELECT concat_ws('|', tipo_atendimento, final_atendimento IS NOT NULL)"
                "  FROM velno_crm.atendimento_callcenter WHERE id_atendimento_callcenter = 900"),
              QStringLiteral("A|t"));
    EXPECT_EQ(q("SELECT concat_ws('|', id_tipo_ocorrencia, sequencial_pedido, cancelar_fechamento_ped)"
                "  FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = 900"),
              QStringLiteral("8|103|0"));
    EXPECT_EQ(q("SELECT concat_ws('|', to_char(data_agenda, 'YYYY-MM-DD HH24:MI'), nome_contato)"
                "  FROM velno_crm.agenda_callcenter WHERE codigo_cliente = 1003 AND id_tipo_ocorrencia = 8"),
              retorno.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral("|CARLOS PEREIRA"));
    EXPECT_EQ(resgatado(1105), QStringLiteral("4")); // the order carries 4 of the 6 units cut
    EXPECT_TRUE(rascunho(91).isEmpty());
    EXPECT_TRUE(server.journal().isEmpty()); // a cash order never calls the service
}

TEST_F(Finalizacao, CardOrderGetsItsLinkOnceAndIsClosed)
{
    EfeitosFinalizacao e = efeitos();
    e.dialogo = [this](FinalizacaoPedido& f) {
        // The first OK fails in the database; the retry records one occurrence.
        tdb->adminExec(QStringLiteral("UPDATE velno_crm.atendimento_callcenter SET id_atendimento_callcenter = 9901"
                                      " WHERE id_atendimento_callcenter = 901"));
        EXPECT_FALSE(ok(f, ocorrencia(1, true)));
        tdb->adminExec(QStringLiteral("UPDATE velno_crm.atendimento_callcenter SET id_atendimento_callcenter = 901"
                                      " WHERE id_atendimento_callcenter = 9901"));
        return ok(f, ocorrencia(1, true));
    };
    FinalizacaoPedido f(conn(), cartao(), e);
    ASSERT_TRUE(f.encerrarAtendimento()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(erros, QStringList{QStringLiteral("Atendimento 901 não encontrado.")});
    EXPECT_EQ(requests(QStringLiteral("create")), 1);
    EXPECT_EQ(pedido(101, "fechado, cartao_situacao, situacao"), QStringLiteral("1|P|E"));
    EXPECT_TRUE(server.hasLink(idLink(101)));
    EXPECT_EQ(historicos(901), 1);

    // A second completion of the same order finds the link on the order's row.
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET fechado = 0 WHERE sequencial_pedido = 101"));
    FinalizacaoPedido outra(conn(), cartao(), e);
    ASSERT_TRUE(outra.finalizarPedido());
    EXPECT_EQ(requests(QStringLiteral("create")), 1);
}

// A non-sale occurrence cancels the order with motive 3 after the link is
// undone at the service: queried, voided when paid, deleted.
TEST_F(Finalizacao, NonSaleOccurrenceUndoesTheLinkAndCancelsTheOrder)
{
    for (const bool pago : {false, true}) {
        SCOPED_TRACE(pago ? "paid" : "pending");
        tdb->adminExec(QStringLiteral(
            "UPDATE velno_ven.pedido SET cartao_situacao = NULL, id_link = NULL, url_link = NULL,"
            " order_number_link = NULL, situacao = 'E', fechado = 0, data_cancelamento = NULL,"
            " sequencial_motivo_cancelamento = NULL, link_reserva = NULL, link_reserva_usuario = NULL,"
            " link_reserva_situacao = NULL WHERE sequencial_pedido = 101;"
            "DELETE FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = 901;"
            "UPDATE velno_crm.atendimento_callcenter SET final_atendimento = NULL WHERE id_atendimento_callcenter = 901"));
        server.clearJournal();
        respostas = {true};
        perguntas.clear();
        EfeitosFinalizacao e = efeitos();
        e.dialogo = [&](FinalizacaoPedido& f) {
            const QString link = idLink(101);
            if (pago) {
                FakeCheckoutServer::Payment p;
                p.status = QStringLiteral("PAID");
                p.price = 66688;
                p.orderNumber = QStringLiteral("ON-101");
                server.setPayment(link, p);
            }
            const bool r = ok(f, ocorrencia(2, false));
            EXPECT_FALSE(server.hasLink(link));
            return r;
        };
        FinalizacaoPedido f(conn(), cartao(), e);
        ASSERT_TRUE(f.encerrarAtendimento()) << erros.join(u'\n').toStdString();
        EXPECT_EQ(perguntas, QStringList{FinalizacaoPedido::mensagemNaoVenda()});
        EXPECT_EQ(requests(QStringLiteral("void")), pago ? 1 : 0);
        EXPECT_EQ(requests(QStringLiteral("delete")), 1);
        EXPECT_EQ(pedido(101, "situacao, sequencial_motivo_cancelamento, fechado, cartao_situacao,"
                              " coalesce(id_link, '-')"),
                  QStringLiteral("C|3|0|C|-"));
        // The occurrence of a non-sale type carries no order.
        EXPECT_EQ(q("SELECT concat_ws('|', id_tipo_ocorrencia, coalesce(sequencial_pedido::text, '-'))"
                    "  FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = 901"),
                  QStringLiteral("2|-"));
    }
}

// When the sale may end without closing, the validation runs at OK (once):
// an error asks; No keeps the dialog with nothing recorded, Yes cancels the
// order and records the occurrence with its cancellation row.
TEST_F(Finalizacao, ValidationErrorAnsweredNoKeepsTheDialogAndYesCancels)
{
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.item_pedido SET valor_unitario = 0"
                                  " WHERE sequencial_item_pedido = 1101"));
    db::InsereClausulaIn(conn(), 91, 1105);
    ContextoFinalizacao ctx = dinheiro();
    ctx.permiteFinalizarVendaSemFecharPedido = true;
    int validacoes = 0;
    EfeitosFinalizacao e = efeitos();
    e.valida = [&validacoes](db::Connection& c, qint64 p) {
        ++validacoes;
        db::Query v(c, finalizacaoSql(QStringLiteral("Q_ValidaPedido")));
        v.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), p);
        v.open();
        return v.scalar().toString();
    };
    e.dialogo = [this](FinalizacaoPedido& f) {
        respostas = {false};
        EXPECT_FALSE(ok(f, ocorrencia(1, true)));
        EXPECT_EQ(historicos(900), 0);
        EXPECT_EQ(pedido(103, "situacao"), QStringLiteral("E"));
        respostas = {true};
        return ok(f, ocorrencia(1, true));
    };
    FinalizacaoPedido f(conn(), ctx, e);
    ASSERT_TRUE(f.encerrarAtendimento()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(validacoes, 1);
    const QString pergunta = FinalizacaoPedido::mensagemErroValidacao(
        QStringLiteral("O produto 1003 - REFRIGERANTE COLA 2L do pedido 103 está sem quantidade ou sem preço."), 103);
    EXPECT_EQ(perguntas, (QStringList{pergunta, pergunta}));
    EXPECT_EQ(pedido(103, "situacao, sequencial_motivo_cancelamento, fechado"), QStringLiteral("C|3|0"));
    EXPECT_EQ(q("SELECT string_agg(concat_ws('/', id_tipo_ocorrencia, sequencial_pedido, cancelar_fechamento_ped),"
                " ' ' ORDER BY id_historico_ocorrencia) FROM velno_crm.historico_ocorrencia"
                " WHERE id_atendimento_callcenter = 900"),
              QStringLiteral("1/103/1 3/103/1"));
    EXPECT_EQ(resgatado(1105), QStringLiteral("-")); // a cancelled sale makes up no cut
    EXPECT_TRUE(rascunho(91).isEmpty());
}

// The sale is recorded and the order stays open without an error when the
// ERP answers 'SETAR_INCOMPLETO', and, where allowed, when the agent ticks
// "Finalizar Venda sem Fechar Pedido" (then nothing is validated). The cut
// is made up either way: the sale was confirmed.
TEST_F(Finalizacao, SaleLeftOpenBySetarIncompletoOrWithoutClosing)
{
    tdb->adminExec(QStringLiteral(
        "INSERT INTO velno_fin.especie_cobranca_repres (codigo_representante, id_especie_cobranca, pedido_minimo)"
        " VALUES (1, 1, 100) ON CONFLICT (codigo_representante, id_especie_cobranca)"
        " DO UPDATE SET pedido_minimo = 100;"
        "UPDATE velno_ven.parametros SET corte_automatico_pedido = 0 WHERE codigo_empresa = 1"));
    struct Caso {
        const char* nome;
        bool semFechar;
        Validacao validacao;
        const char* flag;
    } casos[] = {
        {"SETAR_INCOMPLETO", false, Validacao::Incompleto, "0"},
        {"without closing", true, Validacao::NaoExecutada, "1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        tdb->adminExec(QStringLiteral(
            "DELETE FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = 900;"
            "UPDATE velno_ven.item_pedido SET quantidade_resgatada = NULL WHERE sequencial_item_pedido = 1105"));
        db::InsereClausulaIn(conn(), 91, 1105);
        ContextoFinalizacao ctx = dinheiro();
        ctx.permiteFinalizarVendaSemFecharPedido = c.semFechar;
        OcorrenciaFinal o = ocorrencia(1, true);
        o.finalizarSemFecharPedido = c.semFechar;
        EfeitosFinalizacao e = efeitos();
        e.dialogo = dialogo(o);
        FinalizacaoPedido f(conn(), ctx, e);
        ASSERT_TRUE(f.encerrarAtendimento()) << erros.join(u'\n').toStdString();
        EXPECT_TRUE(erros.isEmpty() && perguntas.isEmpty());
        EXPECT_EQ(f.validacao(), c.validacao);
        EXPECT_EQ(pedido(103, "fechado, situacao"), QStringLiteral("0|E"));
        EXPECT_EQ(q("SELECT concat_ws('|', sequencial_pedido, finalizar_venda_sem_fechar)"
                    "  FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = 900"),
                  QStringLiteral("103|") + QString::fromLatin1(c.flag));
        EXPECT_EQ(resgatado(1105), QStringLiteral("4"));
    }
}

// A fault of the service at any step leaves nothing half-done: creating the
// link stops the completion before anything is recorded; undoing it stops the
// OK with nothing recorded, and the retry carries on where the service
// stopped and records exactly one occurrence.
TEST_F(Finalizacao, ACheckoutFailureAtEachStepLeavesNothingHalfDone)
{
    Fault falha;
    falha.status = 500;
    falha.body = Fault::Body::Json;
    falha.json = R"({"message":"indisponível"})";
    falha.times = 1;

    server.setFault(QStringLiteral("create"), falha);
    EfeitosFinalizacao e = efeitos();
    e.dialogo = [](FinalizacaoPedido&) {
        ADD_FAILURE() << "the dialog must not open after a failed link";
        return false;
    };
    {
        FinalizacaoPedido f(conn(), cartao(), e);
        EXPECT_FALSE(f.encerrarAtendimento());
    }
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros.at(0).startsWith(FinalizacaoPedido::mensagemFalha() + FinalizacaoPedido::prefixoCielo()))
        << erros.at(0).toStdString();
    EXPECT_EQ(pedido(101, "fechado, coalesce(cartao_situacao, '-'), situacao"), QStringLiteral("0|-|E"));
    EXPECT_EQ(historicos(901), 0);

    // The service's steps, each failing once after it did its work (the
    // fake acts, then answers 500). A query or a void retried goes through;
    // a delete that happened unconfirmed answers 404 on the retry, which
    // counts the link as gone, so the retry cancels the order too.
    for (const char* endpoint : {"payments", "void", "delete"}) {
        SCOPED_TRACE(endpoint);
        tdb->adminExec(QStringLiteral(
            "UPDATE velno_ven.pedido SET cartao_situacao = NULL, id_link = NULL, url_link = NULL,"
            " order_number_link = NULL, situacao = 'E', fechado = 0, data_cancelamento = NULL,"
            " sequencial_motivo_cancelamento = NULL, link_reserva = NULL, link_reserva_usuario = NULL,"
            " link_reserva_situacao = NULL WHERE sequencial_pedido = 101;"
            "DELETE FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = 901;"));
        erros.clear();
        respostas = {true, true};
        EfeitosFinalizacao e2 = efeitos();
        e2.dialogo = [&](FinalizacaoPedido& f) {
            FakeCheckoutServer::Payment p;
            p.status = QStringLiteral("PAID");
            p.price = 66688;
            p.orderNumber = QStringLiteral("ON-7");
            server.setPayment(idLink(101), p);
            server.setFault(QString::fromLatin1(endpoint), falha);
            EXPECT_FALSE(ok(f, ocorrencia(2, false)));
            EXPECT_EQ(historicos(901), 0);
            EXPECT_NE(pedido(101, "situacao"), QStringLiteral("C"));
            return ok(f, ocorrencia(2, false));
        };
        FinalizacaoPedido f(conn(), cartao(), e2);
        EXPECT_TRUE(f.encerrarAtendimento()) << erros.join(u'\n').toStdString();
        ASSERT_EQ(erros.size(), 1);
        EXPECT_TRUE(erros.at(0).startsWith(FinalizacaoPedido::prefixoCielo())) << erros.at(0).toStdString();
        EXPECT_EQ(historicos(901), 1);
        EXPECT_EQ(pedido(101, "situacao, cartao_situacao, coalesce(id_link, '-')"), QStringLiteral("C|C|-"));
    }
}

// A link creation left unanswered (the claim marked 'I': the service may
// have made a link) holds the order: the next completion is refused with the
// payment core's message instead of closing a card order without its link.
TEST_F(Finalizacao, CardOrderWhoseLinkIsInDoubtIsNotClosedWithoutIt)
{
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET link_reserva_situacao = 'I', link_reserva = velno.sysdate(),"
                                  " link_reserva_usuario = 'joao' WHERE sequencial_pedido = 101"));
    EfeitosFinalizacao e = efeitos();
    e.dialogo = [](FinalizacaoPedido&) {
        ADD_FAILURE() << "the dialog must not open while the link is in doubt";
        return false;
    };
    FinalizacaoPedido f(conn(), cartao(), e);
    EXPECT_FALSE(f.encerrarAtendimento());
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros.at(0).startsWith(FinalizacaoPedido::mensagemFalha() + FinalizacaoPedido::prefixoCielo()))
        << erros.at(0).toStdString();
    EXPECT_EQ(requests(QStringLiteral("create")), 0);
    EXPECT_EQ(pedido(101, "fechado, coalesce(id_link, '-'), link_reserva_situacao"), QStringLiteral("0|-|I"));
    EXPECT_EQ(historicos(901), 0);
}

// Edit mode: no dialog; an order below its minimum price is validated but
// stays open; an edited card order is refused only once it has a link.
TEST_F(Finalizacao, EditModeClosesWithoutDialogUnlessBelowTheMinimum)
{
    for (const bool abaixo : {false, true}) {
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET fechado = 0 WHERE sequencial_pedido = 103"));
        ContextoFinalizacao ctx = dinheiro();
        ctx.modo = ModoPedido::Edit;
        EfeitosFinalizacao e = efeitos();
        e.abaixoPrecoMinimo = [abaixo] { return abaixo; };
        FinalizacaoPedido f(conn(), ctx, e);
        ASSERT_TRUE(f.encerrarAtendimento()) << erros.join(u'\n').toStdString();
        EXPECT_EQ(pedido(103, "fechado"), abaixo ? QStringLiteral("0") : QStringLiteral("1"));
        EXPECT_EQ(historicos(900), 0);
    }

    ContextoFinalizacao ctx = cartao();
    ctx.modo = ModoPedido::Edit;
    {
        FinalizacaoPedido f(conn(), ctx, efeitos());
        EXPECT_TRUE(f.finalizarPedido()); // no link yet: the link is created
    }
    EXPECT_EQ(requests(QStringLiteral("create")), 1);
    FinalizacaoPedido f(conn(), ctx, efeitos());
    EXPECT_FALSE(f.finalizarPedido());
    EXPECT_EQ(avisos, QStringList{FinalizacaoPedido::mensagemCartaoEditado()});
}

// A check that refuses asks whether to end the call anyway: No keeps the
// call, Yes ends it with an occurrence without the order, which stays open
// and untouched. A check that aborted after its own warning box shows
// nothing more. Neither creates a link or validates.
TEST_F(Finalizacao, RefusedOrAbortedChecksStopBeforeTheLinkAndTheValidation)
{
    struct Caso {
        const char* nome;
        VerificacaoPedido verificacao;
        QList<bool> respostas;
        bool encerra;
        int perguntas;
        int historicos;
    } casos[] = {
        {"refused, keep the call", VerificacaoPedido::Recusa, {false}, false, 1, 0},
        {"refused, end anyway", VerificacaoPedido::Recusa, {true}, true, 1, 1},
        {"aborted", VerificacaoPedido::Aborta, {}, false, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        tdb->adminExec(QStringLiteral("DELETE FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = 901"));
        perguntas.clear();
        erros.clear();
        respostas = c.respostas;
        int validacoes = 0;
        EfeitosFinalizacao e = efeitos();
        e.verificaPedido = [&c] { return c.verificacao; };
        e.valida = [&validacoes](db::Connection&, qint64) { ++validacoes; return QString(); };
        e.dialogo = [this](FinalizacaoPedido& f) {
            EXPECT_EQ(f.pedidoDialogo(), 0);
            EXPECT_FALSE(f.finalizando());
            return ok(f, ocorrencia(7, false));
        };
        FinalizacaoPedido f(conn(), cartao(), e);
        EXPECT_EQ(f.encerrarAtendimento(), c.encerra);
        EXPECT_EQ(perguntas.size(), c.perguntas);
        if (c.perguntas > 0)
            EXPECT_EQ(perguntas.at(0), FinalizacaoPedido::mensagemErrosDigitacao());
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        EXPECT_EQ(validacoes, 0);
        EXPECT_EQ(requests(QStringLiteral("create")), 0);
        EXPECT_EQ(historicos(901), c.historicos);
        EXPECT_EQ(pedido(101, "fechado, situacao, coalesce(cartao_situacao, '-')"), QStringLiteral("0|E|-"));
    }
}

// The chain-store orders are generated inside the closing transaction, only
// for a distributed order: when they fail, the order stays open and nothing
// of the OK is recorded; the retry closes it with one occurrence.
TEST_F(Finalizacao, ChainOrdersAreGeneratedInTheClosingTransaction)
{
    tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET distribuicao_rede = 1 WHERE sequencial_pedido = 103"));
    int chamadas = 0;
    bool falha = true;
    EfeitosFinalizacao e = efeitos();
    e.geraDistribuicao = [&](db::Connection& c, qint64 p) {
        ++chamadas;
        EXPECT_EQ(p, 103);
        EXPECT_GT(c.transactionDepth(), 0);
        if (falha)
            throw db::DbError(QStringLiteral("loja sem cadastro"), QStringLiteral("VL999"));
    };
    e.dialogo = [&](FinalizacaoPedido& f) {
        EXPECT_FALSE(ok(f, ocorrencia(1, true)));
        EXPECT_EQ(pedido(103, "fechado"), QStringLiteral("0"));
        EXPECT_EQ(historicos(900), 0);
        falha = false;
        return ok(f, ocorrencia(1, true));
    };
    FinalizacaoPedido f(conn(), dinheiro(), e);
    ASSERT_TRUE(f.encerrarAtendimento());
    EXPECT_EQ(erros, QStringList{QStringLiteral("loja sem cadastro")});
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(pedido(103, "fechado"), QStringLiteral("1"));
    EXPECT_EQ(historicos(900), 1);
}

// A failing cut redemption fails the OK: it is reported, nothing of the OK
// stays (order open, no occurrence) and the recovered cuts stay listed under
// key 91; the retry records everything once.
TEST_F(Finalizacao, AFailedCutRedemptionIsReportedAndKeepsTheRecoveredCuts)
{
    tdb->adminExec(QStringLiteral(
        "CREATE TABLE public.falha_resgate (x int);"
        "INSERT INTO public.falha_resgate VALUES (1);"
        "CREATE FUNCTION public.tg_falha_resgate() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$"
        " BEGIN IF EXISTS (SELECT 1 FROM public.falha_resgate) THEN"
        "   RAISE EXCEPTION 'corte bloqueado' USING ERRCODE = 'VL999'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER falha BEFORE UPDATE OF quantidade_resgatada ON velno_ven.item_pedido"
        " FOR EACH ROW EXECUTE FUNCTION public.tg_falha_resgate();"));
    db::InsereClausulaIn(conn(), 91, 1105);
    EfeitosFinalizacao e = efeitos();
    e.dialogo = [this](FinalizacaoPedido& f) {
        EXPECT_FALSE(ok(f, ocorrencia(1, true)));
        EXPECT_EQ(rascunho(91), QList<int>{1105});
        EXPECT_EQ(pedido(103, "fechado"), QStringLiteral("0"));
        EXPECT_EQ(historicos(900), 0);
        tdb->adminExec(QStringLiteral("DELETE FROM public.falha_resgate"));
        return ok(f, ocorrencia(1, true));
    };
    FinalizacaoPedido f(conn(), dinheiro(), e);
    ASSERT_TRUE(f.encerrarAtendimento());
    EXPECT_EQ(erros, QStringList{QStringLiteral("corte bloqueado")});
    EXPECT_EQ(resgatado(1105), QStringLiteral("4"));
    EXPECT_EQ(f.cortesResgatados(), 1);
    EXPECT_TRUE(rascunho(91).isEmpty());
    EXPECT_EQ(historicos(900), 1);
    EXPECT_EQ(pedido(103, "fechado"), QStringLiteral("1"));
}

} // namespace
