/*
 * Test fixture that opens the call window on the module's test database and reads and seeds the
 * data the tests need. `contexto` builds the work-list context from the customer's own rows, and
 * `abre` uses it to create, read and show the window in `w`. `filho` and `texto` then find the
 * window's widgets by object name, so they only work after `abre`. `historicoDeCompras` writes a
 * year of rows through the admin connection and must run before `abre` if the window is to read
 * them. `TearDown` releases the window before the base class's teardown.
 */
#pragma once
#include "attendance/DBText.h"
#include "attendance/PainelPerfilCliente.h"
#include "attendance/TF_TelemarketingAtendimento.h"

#include "db/CallContext.h"
#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "framework/BandedGrid.h"
#include "framework/DbControls.h"
#include "sales/TDMTelemarketing.h"
#include "testsupport/TestProcess.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

// The call window on the fixed test data, as the default agent (mariana,
// agent 1) in company 1. Customers: 1001 a plain company with its own price
// tables, 1008..1010 the "Rede Econômica" chain (1010 ignores the chain's
// limits), 1011 a customer without an agent.
class CallWindowTest : public testsupport::ModuleDatabaseTest {
protected:
    void TearDown() override
    {
        // The window was built on conn(), so it goes before the base teardown runs. On a test that
        // never opened it, reset on the empty pointer does nothing.
        w.reset();
        ModuleDatabaseTest::TearDown();
    }

    // The work list's context for a customer of company 1 with agent 1: its
    // documents as the work-list row has them; the call started now.
    attendance::ContextoAtendimento contexto(int cliente)
    {
        attendance::ContextoAtendimento c;
        c.codigoCliente = cliente;
        c.codigoEmpresa = 1;
        c.codigoRepresentante = 1;
        c.descNomeCliente = QStringLiteral("Nome Fantasia");
        // Trimmed of surrounding blanks, so the context's document matches the customer row's text
        // without padding.
        c.cgc = scalar(QStringLiteral("SELECT cgc FROM velno_fin.cliente WHERE codigo_cliente = %1").arg(cliente)).trimmed();
        // coalesce turns a customer without a head office into an empty string instead of a null.
        c.cgcMatriz =
            scalar(QStringLiteral("SELECT coalesce(cgc_matriz, '') FROM velno_fin.cliente WHERE codigo_cliente = %1").arg(cliente)).trimmed();
        // If the customer has no row, the empty scalar converts to 0.
        c.idEntidade =
            scalar(QStringLiteral("SELECT id_entidade FROM velno_fin.cliente WHERE codigo_cliente = %1").arg(cliente)).toDouble();
        // Zero: the context carries no existing call record.
        c.idAtendimentoCallcenter = 0;
        // The start time comes from the server's clock, not the test machine's.
        c.inicioAtendimento = db::DataHoraServidor(conn());
        return c;
    }

    // Every action present (a test that needs one to do something sets it).
    static attendance::AcoesAtendimento acoesPresentes()
    {
        attendance::AcoesAtendimento a;
        a.registrarOcorrencia = [](TF_TelemarketingAtendimento&) {};
        // The contact and address lookups return null, so they open nothing.
        a.contatos = [](TF_TelemarketingAtendimento&) { return nullptr; };
        a.enderecos = [](TF_TelemarketingAtendimento&) { return nullptr; };
        a.cortes = [](TF_TelemarketingAtendimento&) {};
        a.ultimasComprasProduto = [](TF_TelemarketingAtendimento&) {};
        return a;
    }

    // The window read and shown, as the work list opens it (without the
    // modal loop, so the test drives it directly).
    TF_TelemarketingAtendimento& abre(const attendance::ContextoAtendimento& c, const QString& modo = QStringLiteral("Insert"),
                                      double pedido = 0, const attendance::AcoesAtendimento& acoes = acoesPresentes())
    {
        // Assigning a new window destroys any earlier one from the same test, but only after the
        // new one is constructed.
        w = std::make_unique<TF_TelemarketingAtendimento>(conn(), c);
        // The actions and the query state are set before abre() reads the data, which is the order
        // the work list follows.
        w->setAcoes(acoes);
        w->setQueryState(modo, pedido);
        w->abre();
        w->show();
        // Lets the events queued by show() run, so the tests see laid-out, visible widgets.
        QApplication::processEvents();
        return *w;
    }
    // Shorthand for a new order (Insert, order 0) with the stub actions.
    TF_TelemarketingAtendimento& abre(int cliente) { return abre(contexto(cliente)); }

    template <class T = QWidget>
    T* filho(const char* nome)
    {
        // findChild searches the whole widget tree under the window by objectName.
        T* c = w->findChild<T*>(QString::fromLatin1(nome));
        // A missing widget fails the test with its name, but execution goes on and null is
        // returned.
        EXPECT_TRUE(c) << nome;
        return c;
    }
    QString texto(const char* nome) { return filho<QLabel>(nome)->text(); }


    // A customer's history of one year: invoiced orders with items every
    // two months (sequences 9500 + n), an order waiting for approval, open
    // and settled titles, a block lifted later and two past calls.
    void historicoDeCompras(int cliente)
    {
        // Six orders, n = 0..5, sequences 9500..9505. Only n = 0 is 'E', dated five days ahead.
        // For example, n = 1 is order 9501, issued 55 days ago and delivered 54 days ago.
        tdb->adminExec(QStringLiteral(
            "INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,"
            " codigo_representante, sequencial_categoria_pedido, sequencial_tabela_preco, sequencial_condicao_pagamento,"
            " id_especie_cobranca, situacao, data_emissao, data_entrega, data_criacao)"
            " SELECT 9500 + n, CAST(9500 + n AS text), 1, %1, 1, 1, 1, 1, 1, CASE WHEN n = 0 THEN 'E' ELSE 'F' END,"
            "        CURRENT_DATE - 60 * n + 5, CURRENT_DATE - 60 * n + 6, CURRENT_DATE - 60 * n + 5"
            "   FROM generate_series(0, 5) n").arg(cliente));
        // Item ids are 95000 + 10n + p. Product 1's quantity is 18.5 + n, so order 9501 holds 19.5
        // of it. Product 3 in order 9502 (n = 2) is the only item with a cut of 4.
        tdb->adminExec(QStringLiteral(
            "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
            " tipo_unidade_medida, quantidade, valor_unitario, quantidade_corte, codigo_empresa, codigo_cliente)"
            " SELECT 95000 + 10 * n + p, 9500 + n, p, CASE WHEN p IN (1, 4) THEN 'P' ELSE 'U' END,"
            "        CASE p WHEN 1 THEN 18.5 + n WHEN 2 THEN 12 WHEN 3 THEN 24 ELSE 6.25 END,"
            "        CASE p WHEN 1 THEN 64.90 WHEN 2 THEN 38.50 WHEN 3 THEN 8.75 ELSE 42.30 END,"
            "        CASE WHEN p = 3 AND n = 2 THEN 4 END, 1, %1"
            "   FROM generate_series(0, 5) n CROSS JOIN generate_series(1, 4) p").arg(cliente));
        // Invoices exist only for n = 1..5, so order 9500 has none. Each invoice total is the
        // rounded sum of quantity × unit price of that order's items.
        tdb->adminExec(QStringLiteral(
            "INSERT INTO velno_mat.nota_saida (sequencial_nota_saida, codigo_empresa, numero_nota, sequencial_pedido,"
            " codigo_cliente, data_emissao, data_saida, situacao, valor_total)"
            " SELECT 9500 + n, 1, 46000 + n, 9500 + n, %1, CURRENT_DATE - 60 * n + 6, CURRENT_DATE - 60 * n + 6, 'N',"
            "        (SELECT round(sum(i.quantidade * i.valor_unitario), 2) FROM velno_ven.item_pedido i"
            "          WHERE i.sequencial_pedido = 9500 + n)"
            "   FROM generate_series(1, 5) n").arg(cliente));
        // Four titles: 9501 is settled four days after falling due, 9502 is open and due in 6
        // days, 9503 is open and 3 days overdue, and 9504 is open and due in 20 days.
        tdb->adminExec(QStringLiteral(
            "INSERT INTO velno_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_cliente,"
            " codigo_representante, numero_titulo, codigo_especie, data_emissao, data_vencimento, valor,"
            " data_baixa, valor_recebido, id_tipo_baixa) VALUES"
            " (9501, 1, %1, 1, '46001/1', 'DM', CURRENT_DATE - 54, CURRENT_DATE - 24, 2450.75, CURRENT_DATE - 20, 2450.75, 1),"
            " (9502, 1, %1, 1, '46001/2', 'DM', CURRENT_DATE - 54, CURRENT_DATE + 6, 2450.75, NULL, NULL, NULL),"
            " (9503, 1, %1, 1, '46002/1', 'DM', CURRENT_DATE - 114, CURRENT_DATE - 3, 1830.40, NULL, NULL, NULL),"
            " (9504, 1, %1, 1, '46003/1', 'DM', CURRENT_DATE - 10, CURRENT_DATE + 20, 12500.00, NULL, NULL, NULL)")
                           .arg(cliente));
        // A block ('B', situation 1 to 2) 90 days ago, lifted ('D', 2 back to 1) five days later.
        tdb->adminExec(QStringLiteral(
            "INSERT INTO velno_fin.historico_bloqueio_cliente (id_historico_bloqueio, codigo_cliente, data, tipo, motivo,"
            " tipo_motivo, sequencial_situacao_anterior, sequencial_situacao_nova, codigo_empresa, usuario) VALUES"
            " (9501, %1, CURRENT_DATE - 90 + interval '10 hours', 'B', 'TÍTULO VENCIDO HÁ MAIS DE 15 DIAS', 1, 1, 2, 1, 'mariana'),"
            " (9502, %1, CURRENT_DATE - 85 + interval '16 hours', 'D', 'PAGAMENTO CONFIRMADO', 9, 2, 1, 1, 'mariana')")
                           .arg(cliente));
        // Two past calls with the same contact, 7 and 65 days ago, lasting 12 and 5 minutes.
        tdb->adminExec(QStringLiteral(
            "INSERT INTO velno_crm.atendimento_callcenter (id_atendimento_callcenter, codigo_empresa, codigo_cliente,"
            " id_agente_vendas, inicio_atendimento, final_atendimento, nome_contato, telefone, tipo_atendimento) VALUES"
            " (9501, 1, %1, 1, CURRENT_DATE - 7 + interval '9 hours', CURRENT_DATE - 7 + interval '9 hours 12 minutes',"
            "  'ROBERTO SILVA', '(11) 3222-1001', 'A'),"
            " (9502, 1, %1, 1, CURRENT_DATE - 65 + interval '14 hours', CURRENT_DATE - 65 + interval '14 hours 5 minutes',"
            "  'ROBERTO SILVA', '(11) 3222-1001', 'A')").arg(cliente));
        // Each occurrence points at the call with the same id and is dated on that call's day.
        tdb->adminExec(QStringLiteral(
            "INSERT INTO velno_crm.historico_ocorrencia (id_historico_ocorrencia, id_atendimento_callcenter,"
            " id_tipo_ocorrencia, observacao, codigo_empresa, codigo_cliente, nome_contato, telefone, id_agente_vendas,"
            " data_ocorrencia, usuario) VALUES"
            " (9501, 9501, 2, 'Cliente com estoque até a próxima semana', 1, %1, 'ROBERTO SILVA', '(11) 3222-1001', 1,"
            "  CURRENT_DATE - 7, 'mariana'),"
            " (9502, 9502, 1, 'Pedido registrado por telefone', 1, %1, 'ROBERTO SILVA', '(11) 3222-1001', 1,"
            "  CURRENT_DATE - 65, 'mariana')").arg(cliente));
    }

    testsupport::ScopedConfigFolder tmp; // this test's filter file
    // Stays empty until abre() creates the window; filho and texto dereference it.
    std::unique_ptr<TF_TelemarketingAtendimento> w;
};
