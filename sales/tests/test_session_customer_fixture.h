/*
 * Shared fixture for the customer statement tests. run() binds a map of parameters to a named
 * statement and opens it on the module connection. order(), item() and invoice() insert sales rows
 * through the admin connection. num() and text() turn result values into plain strings, with null
 * read as the word null, so expectations can be string literals. invoice() takes its customer from
 * the order row, so order() must run first for the same order.
 */
#pragma once
#include "sales/SessionCustomerStatements.h"

#include "db/Decimal.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "db/Query.h"

#include <QDateTime>
#include <QVariantMap>
#include <gtest/gtest.h>

// Runs the session's customer statements on a copied test database. The
// customers 2001..2004 come from the fixed data; each test adds the rows it
// reads (orders and invoices dated weeks back, away from the work list's week).
class SessionCustomerTest : public testsupport::ModuleDatabaseTest {
protected:
    db::Query run(const sales::StatementDef& s, const QVariantMap& params)
    {
        // Binds each entry of params by key, then opens the query. The query comes back open,
        // ready for value(row, col) reads.
        db::Query q(conn(), s.sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
        return q;
    }

    // A number read back, without trailing zeros ("8500"), or "null".
    static QString num(const db::Query& q, int row, const QString& col)
    {
        const QVariant v = q.value(row, col);
        if (v.isNull())
            return QStringLiteral("null");
        // Worked: a decimal 8500.00 reads 8500 and 3.750 reads 3.75; other types use QVariant's
        // own string form.
        if (v.metaType() == QMetaType::fromType<db::Decimal>())
            return v.value<db::Decimal>().normalized().toString();
        return v.toString();
    }
    static QString text(const db::Query& q, int row, const QString& col)
    {
        const QVariant v = q.value(row, col);
        return v.isNull() ? QStringLiteral("null") : v.toString();
    }

    // A representative's order of customer 2001 in company 1, `days` back.
    void order(int seq, char situacao, int days, const QString& extra = {}, const QString& values = {},
               int cliente = 2001)
    {
        // extra and values are spliced after the last column and the last value, so each must
        // start with a comma, as in ", valor_total" and ", 100". The delivery date falls one day
        // after the issue date.
        tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa,"
                                      " codigo_cliente, codigo_representante, situacao, data_emissao, data_entrega%1)"
                                      " VALUES (%2, '%2', 1, %3, 1, '%4', CURRENT_DATE - %5, CURRENT_DATE - %5 + 1%6)")
                           .arg(extra)
                           .arg(seq)
                           .arg(cliente)
                           .arg(QLatin1Char(situacao))
                           .arg(days)
                           .arg(values));
    }
    // One item: tipo 'U' or 'P', quantities as SQL literals.
    void item(int seq, int pedido, int produto, char tipo, const QString& qtd, const QString& qtdPeso = "NULL",
              const QString& qtdExpedido = "NULL", const QString& valor = "10", const QString& corte = "NULL",
              const QString& pesoMedio = "NULL")
    {
        // Quantities and optional columns go in as raw SQL text, so passing "NULL" leaves that
        // column empty.
        tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido,"
                                      " sequencial_produto, tipo_unidade_medida, quantidade, quantidade_peso,"
                                      " quantidade_expedido, valor_unitario, quantidade_corte, peso_medio_estoque)"
                                      " VALUES (%1, %2, %3, '%4', %5, %6, %7, %8, %9, %10)")
                           .arg(seq)
                           .arg(pedido)
                           .arg(produto)
                           .arg(QLatin1Char(tipo))
                           .arg(qtd, qtdPeso, qtdExpedido, valor, corte, pesoMedio));
    }
    // INSERT ... SELECT copies codigo_cliente from the order row, so no invoice is inserted when
    // that order does not exist. The tests pass situacao 'C' for a cancelled invoice and otherwise
    // take the default 'N'.
    void invoice(int seq, int pedido, int numero, int days, const QString& valor = "100", char situacao = 'N')
    {
        tdb->adminExec(QStringLiteral("INSERT INTO velno_mat.nota_saida (sequencial_nota_saida, codigo_empresa,"
                                      " numero_nota, sequencial_pedido, codigo_cliente, data_emissao, data_saida,"
                                      " situacao, valor_total)"
                                      " SELECT %1, 1, %2, %3, codigo_cliente, CURRENT_DATE - %4, CURRENT_DATE - %4,"
                                      " '%5', %6 FROM velno_ven.pedido WHERE sequencial_pedido = %3")
                           .arg(seq)
                           .arg(numero)
                           .arg(pedido)
                           .arg(days)
                           .arg(QLatin1Char(situacao))
                           .arg(valor));
    }
};
