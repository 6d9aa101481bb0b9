#pragma once
#include "db/ClientDataSet.h"
#include "db/Decimal.h"
#include "db/GlobalLibrary.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "ScriptedPrompts.h"
#include "sales/TDMTelemarketing.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

// The call-session data module on a copied test database. Orders the tests
// add belong to customer 1001 of company 1 and are dated in 2024, away from
// the work list's week.
class DMTest : public testsupport::ModuleDatabaseTest {
protected:
    // The person answering the session's prompts; the window-side tests
    // put the dialogs in its place.
    virtual sales::SessionPrompts& prompts() { return scripted; }
    ScriptedPrompts scripted;

    std::unique_ptr<sales::TDMTelemarketing> novoModulo(sales::DMOwner dono = sales::DMOwner::Atendimento)
    {
        return std::make_unique<sales::TDMTelemarketing>(conn(), prompts(), dono);
    }

    // An order of customer 1001 (agent 1, category 1, price table 1).
    void pedido(int seq, const QString& prevista = QStringLiteral("NULL"), char situacao = 'E',
                const QString& especie = QStringLiteral("1"), int categoria = 1, int cliente = 1001,
                const QString& criacao = QStringLiteral("2024-01-10 10:00"))
    {
        tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa,"
                                      " codigo_cliente, codigo_representante, sequencial_categoria_pedido,"
                                      " sequencial_tabela_preco, sequencial_condicao_pagamento, id_especie_cobranca,"
                                      " situacao, data_emissao, data_criacao, quantidade_prevista)"
                                      " VALUES (%1, '%1', 1, %2, 1, %3, 1, 1, %4, '%5', DATE '2024-01-10',"
                                      " TIMESTAMP '%6', %7)")
                           .arg(seq)
                           .arg(cliente)
                           .arg(categoria)
                           .arg(especie)
                           .arg(QLatin1Char(situacao))
                           .arg(criacao, prevista));
    }

    struct Item {
        int produto;
        char tipo;             // 'U' unit, 'P' weight
        const char* quantidade;
        const char* valor;
        int expedido = 0;
        const char* qtdPeso = "NULL";
        const char* qtdExpedido = "NULL";
        const char* pesoMedio = "NULL";
    };
    void item(int seq, int pedido, const Item& i)
    {
        tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido,"
                                      " sequencial_produto, tipo_unidade_medida, quantidade, valor_unitario, expedido,"
                                      " quantidade_peso, quantidade_expedido, peso_medio_estoque, codigo_empresa, codigo_cliente)"
                                      " VALUES (%1, %2, %3, '%4', %5, %6, %7, %8, %9, %10, 1, 1001)")
                           .arg(seq)
                           .arg(pedido)
                           .arg(i.produto)
                           .arg(QLatin1Char(i.tipo))
                           .arg(QLatin1String(i.quantidade), QLatin1String(i.valor))
                           .arg(i.expedido)
                           .arg(QLatin1String(i.qtdPeso), QLatin1String(i.qtdExpedido), QLatin1String(i.pesoMedio)));
    }

    // Q_Pedido of customer 1001 in company 1 opened for the order `seq`.
    static db::ClientDataSet& abrePedido(sales::TDMTelemarketing& dm, int seq)
    {
        sales::DMChain& c = dm.chain(u"Q_Pedido");
        c.reopen({{QStringLiteral("CODIGO_CLIENTE"), 1001.0},
                  {QStringLiteral("CODIGO_EMPRESA"), 1.0},
                  {QStringLiteral("SEQUENCIAL_PEDIDO"), double(seq)}});
        return c.cds();
    }

    // A number of the current record without trailing zeros ("162.5"), or "null".
    static QString num(const db::ClientDataSet& ds, const QString& campo)
    {
        const db::Field& f = ds.fieldByName(campo);
        if (f.isNull())
            return QStringLiteral("null");
        return f.asDecimal().normalized().toString();
    }

    // Columns of a table or view, lower case.
    QStringList colunas(const QString& schema, const QString& tabela) const
    {
        return scalar(QStringLiteral("SELECT string_agg(column_name, ',') FROM information_schema.columns"
                                     " WHERE table_schema = '%1' AND table_name = '%2'")
                          .arg(schema, tabela))
            .split(u',');
    }
};
