// The order datasets of the call session: the order's totals, the update
// rules of the order and its items, new-row defaults and the temporary items
// that belong to one database session.
#include "test_dm_fixture.h"

#include "sales/DMStatements.h"
#include "db/Provider.h"
#include "db/Query.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <postgresql/libpq-fe.h>

using sales::DMOwner;
using sales::TDMTelemarketing;

namespace {

// Column names between SET/INSERT list and WHERE of a provider statement.
QSet<QString> colunasEscritas(const QString& sql)
{
    // Collects the lower-case double-quoted identifiers that come before the first " WHERE ", so
    // the result is the set of columns the statement writes. For an INSERT there is no WHERE and
    // the whole statement is scanned; a set is returned, so a name that occurs twice counts once
    // and order does not matter.
    QSet<QString> s;
    // Static, so the pattern is built once for every call; it only matches quoted names made of
    // lower-case letters, digits and underscores, so unquoted or upper-case names are never
    // collected.
    static const QRegularExpression re(QStringLiteral("\"([a-z_0-9]+)\""));
    // For a part like SET "observacao" = :P1, "desconto_especial" = :P2 the result is {observacao,
    // desconto_especial}; the key after WHERE is left to condicao.
    const qsizetype where = sql.indexOf(QStringLiteral(" WHERE "));
    const QString parte = where < 0 ? sql : sql.left(where);
    for (auto it = re.globalMatch(parte); it.hasNext();) {
        const QString n = it.next().captured(1);
        // The check looks at the whole part, so a name is dropped whenever it appears anywhere in
        // it right after a dot, as a qualified name does.
        if (!parte.contains(QStringLiteral(".\"") + n + QLatin1Char('"'))) // skip schema/table names
            s.insert(n);
    }
    return s;
}

// Returns what follows the first " WHERE " (seven characters, hence the + 7), or an empty string
// when the statement has none, as an INSERT does.
QString condicao(const QString& sql)
{
    const qsizetype where = sql.indexOf(QStringLiteral(" WHERE "));
    return where < 0 ? QString() : sql.mid(where + 7);
}

} // namespace

// An order with a planned quantity and no items must open with every total at zero and the whole
// plan still remaining.
TEST_F(DMTest, OrderWithoutItemsHasZeroTotalsAndItsPlannedQuantityRemaining)
{
    // The planned quantity 12 goes into quantidade_prevista; the other arguments keep the
    // fixture's defaults (situation 'E', charge type 1, category 1, customer 1001).
    pedido(5001, QStringLiteral("12"));
    auto dm = novoModulo();
    db::ClientDataSet& ds = abrePedido(*dm, 5001);
    ASSERT_EQ(ds.recordCount(), 1);
    // num strips trailing zeros, so a zero total reads "0", not "0.00".
    EXPECT_EQ(num(ds, "VALOR_TOTAL"), "0");
    EXPECT_EQ(num(ds, "PESO_TOTAL"), "0");
    EXPECT_EQ(num(ds, "QTDE_TOTAL"), "0");
    // Remaining is the planned 12 minus the 0 units that no item consumes.
    EXPECT_EQ(num(ds, "RESTANTE_MIX_PRODUTO"), "12");
    EXPECT_EQ(ds.fieldByName(u"DESCRICAO_CATEGORIA").asString(), "VENDA");
    EXPECT_EQ(ds.fieldByName(u"VALOR_TOTAL").displayFormat(), "###,###0.00");
}

// Each case is checked in its own order, then all items together in one order, so both a single
// item's figures and their sum are pinned.
TEST_F(DMTest, OrderTotalsPerKindOfItem)
{
    // Products: 1 KG/KG net 1.3; 2 CX with weight unit KG, net 1.0; 3 UN net 2.0; 4 KG net 0.5.
    // Every order plans 10 units.
    struct Caso {
        const char* nome;
        Item item;
        const char* valor;
        const char* peso;
        const char* qtde;
        const char* restante;
    };
    // Traced: product 3 nets 2.0, so 4 units at 5 give value 20, weight 8, quantity 4, remaining
    // 10 - 4 = 6; product 4 nets 0.5, so 3.2 kg at 20 give value 64 and 3.2 / 0.5 = 6.4 units,
    // remaining 3.6. The 0.3 kg case shows quantity 1 yet remaining 9.4, because it consumes 0.6
    // of the plan.
    const Caso casos[] = {
        {"unit item, other unit", {3, 'U', "4", "5"}, "20", "8", "4", "6"},
        {"unit item sold in KG, average stock weight", {1, 'U', "2", "10", 0, "NULL", "NULL", "1.5"}, "30", "3", "2", "8"},
        {"unit item sold in KG, net weight", {1, 'U', "2", "10"}, "26", "2.6", "2", "8"},
        {"weight item", {4, 'P', "3.2", "20"}, "64", "3.2", "6.4", "3.6"},
        {"weight item under one unit", {4, 'P', "0.3", "20"}, "6", "0.3", "1", "9.4"},
        {"expedited unit item in KG, shipped weight", {2, 'U', "5", "10", 1, "4.8", "5"}, "48", "4.8", "5", "5"},
        {"expedited unit item, shipped quantity", {3, 'U', "5", "5", 1, "0", "4"}, "20", "5", "4", "6"},
        {"expedited weight item without shipped weight", {4, 'P', "2.5", "20", 1, "0", "0"}, "50", "2.5", "2.5", "7.5"},
    };
    // Each case gets order 5101, 5102 and so on, and its single item takes the same number as its
    // order.
    int seq = 5100;
    for (const Caso& c : casos) {
        ++seq;
        pedido(seq, QStringLiteral("10"));
        item(seq, seq, c.item);
    }
    // The module is created only after every row exists, and the one module is reused by reopening
    // Q_Pedido per order.
    auto dm = novoModulo();
    seq = 5100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The pre-increment walks the orders in the order they were inserted, so each case meets
        // its own order.
        db::ClientDataSet& ds = abrePedido(*dm, ++seq);
        ASSERT_EQ(ds.recordCount(), 1);
        EXPECT_EQ(num(ds, "VALOR_TOTAL"), c.valor);
        EXPECT_EQ(num(ds, "PESO_TOTAL"), c.peso);
        EXPECT_EQ(num(ds, "QTDE_TOTAL"), c.qtde);
        EXPECT_EQ(num(ds, "RESTANTE_MIX_PRODUTO"), c.restante);
    }

    // All items of one order add up; 0 lists every order of the customer.
    pedido(5200, QStringLiteral("20"));
    // The items of order 5200 take 5201 to 5208, clear of the per-case items 5101 to 5108.
    int n = 5200;
    for (const Caso& c : casos)
        item(++n, 5200, c.item);
    db::ClientDataSet& ds = abrePedido(*dm, 5200);
    // The sum of the eight case values: 20 + 30 + 26 + 64 + 6 + 48 + 20 + 50 = 264.
    EXPECT_EQ(num(ds, "VALOR_TOTAL"), "264");
    // The consumed units 4 + 2 + 2 + 6.4 + 0.6 + 5 + 4 + 2.5 add up to 26.5, more than the 20
    // planned, so the remainder goes negative rather than stopping at zero.
    EXPECT_EQ(num(ds, "RESTANTE_MIX_PRODUTO"), "-6.5"); // 20 - 26.5
    // Reopening with 0 refills the same dataset ds already refers to, so ds sees the new result
    // without being fetched again.
    abrePedido(*dm, 0);
    // The test-set order, the eight case orders and order 5200 make ten rows.
    EXPECT_EQ(ds.recordCount(), 1 + int(std::size(casos)) + 1); // test-set order 5 + ours
}

TEST_F(DMTest, OrderShowsTheCustomersAddressesComposedAsTheRegistrationDoes)
{
    // 2004 has a number but no street (the number goes with the street); 2003's
    // billing address loses its number.
    tdb->adminExec("UPDATE velno_fin.cliente SET numero_cobranca = NULL WHERE codigo_cliente = 2003");
    struct Caso {
        int cliente;
        const char* cobranca;
        const char* local;
    };
    const Caso casos[] = {
        {2001, "Endereço: Rua Augusta 12 Bairro: Consolação Cidade: São Paulo UF: SP",
         "Endereço: Avenida Paulista 1000 Bairro: Bela Vista Cidade: São Paulo UF: SP"},
        {2003, "Endereço: Rua Barão de Jaguara Bairro: Centro Cidade: Campinas UF: SP",
         "Endereço: Rua Conceição 77 Bairro: Cambuí Cidade: Campinas UF: SP"},
        {2004, "Cidade: Curitiba UF: PR", "Cidade: Curitiba UF: PR"},
    };
    // One module serves all three customers; each gets its own order, numbered from 5251.
    auto dm = novoModulo();
    int seq = 5250;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cliente);
        pedido(++seq, QStringLiteral("NULL"), 'E', QStringLiteral("1"), 1, c.cliente);
        // abrePedido fixes customer 1001, so Q_Pedido is reopened here with the case's customer,
        // which the statement filters by.
        sales::DMChain& p = dm->chain(u"Q_Pedido");
        p.reopen({{QStringLiteral("CODIGO_CLIENTE"), double(c.cliente)},
                  {QStringLiteral("CODIGO_EMPRESA"), 1.0},
                  {QStringLiteral("SEQUENCIAL_PEDIDO"), double(seq)}});
        ASSERT_EQ(p.cds().recordCount(), 1);
        // The registration's own texts for the same customer, to compare the order's with.
        sales::DMChain& cli = dm->chain(u"Q_Cliente");
        cli.reopen({{QStringLiteral("CODIGO_EMPRESA"), 1.0}, {QStringLiteral("CODIGO_CLIENTE"), double(c.cliente)}});
        ASSERT_EQ(cli.cds().recordCount(), 1);
        // The texts become std::string so a failing comparison prints both values readably.
        auto texto = [](const sales::DMChain& ch, const char16_t* campo) {
            return ch.cds().fieldByName(QStringView(campo)).asString().toStdString();
        };
        EXPECT_EQ(texto(p, u"COBRANCA"), c.cobranca);
        EXPECT_EQ(texto(p, u"LOCAL_ENTREGA"), c.local);
        // The order's texts are the registration's, whatever is missing.
        EXPECT_EQ(texto(p, u"COBRANCA"), texto(cli, u"COBRANCA"));
        EXPECT_EQ(texto(p, u"LOCAL_ENTREGA"), texto(cli, u"LOCAL_ENTREGA"));
    }
}

// For each order dataset, every field's provider flags must follow its rule: written unless listed
// as never written, and located by the key alone.
TEST_F(DMTest, UpdateRulesSendOnlyChangedWritableColumnsByKey)
{
    // The item gives the item edition dataset a row to open with.
    pedido(5301, QStringLiteral("10"));
    item(5302, 5301, {1, 'U', "2", "10"});
    auto dm = novoModulo();

    struct Caso {
        const char* stem;
        sales::dm::RegraGravacao regra;
        const char* schema;
        const char* tabela;
    };
    const Caso casos[] = {
        {"Pedido", sales::dm::regraPedido(), "velno_ven", "pedido"},
        {"TempItemPedido", sales::dm::regraTempItemPedido(), "velno_crm", "temp_item_pedido"},
        {"ItemPedidoEdicao", sales::dm::regraItemPedidoEdicao(), "velno_ven", "item_pedido"},
    };
    // All three chains are opened before the loop so each dataset has its fields when the flags
    // are read.
    abrePedido(*dm, 5301);
    dm->chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), 1.0}});
    dm->chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), 5301.0}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.stem);
        // The dataset is looked up by its bare stem; "Pedido" reaches the same dataset as
        // CDS_Pedido.
        db::ClientDataSet& ds = dm->cds(QString::fromLatin1(c.stem));
        // information_schema gives lower-case column names, hence the lowered field name further
        // down.
        const QStringList tabela = colunas(QString::fromLatin1(c.schema), QString::fromLatin1(c.tabela));
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const db::Field& f = ds.field(i);
            const bool chave = f.name().compare(c.regra.chave, Qt::CaseInsensitive) == 0;
            const bool nunca = c.regra.nuncaGravados.contains(f.name(), Qt::CaseInsensitive);
            const db::ProviderFlags fl = f.providerFlags();
            // Only the rule's key is in the key and in the WHERE, so an update or delete finds its
            // row by that column and nothing else.
            EXPECT_EQ(fl.testFlag(db::ProviderFlag::InUpdate), !nunca) << f.name().toStdString();
            EXPECT_EQ(fl.testFlag(db::ProviderFlag::InKey), chave) << f.name().toStdString();
            EXPECT_EQ(fl.testFlag(db::ProviderFlag::InWhere), chave) << f.name().toStdString();
            // A field that is never written must not be required either.
            if (nunca)
                EXPECT_FALSE(f.isRequired()) << f.name().toStdString();
            // Whatever may be written is a column of the table.
            if (!nunca)
                EXPECT_TRUE(tabela.contains(f.name().toLower())) << f.name().toStdString();
        }
        // Posts are applied at once, which is why the database can be read right after post below.
        EXPECT_TRUE(ds.autoApply());
        EXPECT_EQ(ds.provider()->updateTable(), c.regra.tabela);
    }

    // An edit of the order writes the changed columns only, by key, at once.
    db::ClientDataSet& ped = dm->CDS_Pedido();
    ped.edit();
    ped.fieldByName(u"OBSERVACAO").setValue(QStringLiteral("Entregar pela manhã"));
    ped.fieldByName(u"DESCONTO_ESPECIAL").setValue(1.5);
    // The post is applied at once; the provider keeps the statements it ran, and the last one is
    // this update.
    ped.post();
    const QString upd = ped.provider()->appliedStatements().last();
    EXPECT_EQ(colunasEscritas(upd), (QSet<QString>{"observacao", "desconto_especial"})) << upd.toStdString();
    // The two changed values take :P1 and :P2, so the key comes third as :P3.
    EXPECT_EQ(condicao(upd), "\"sequencial_pedido\" = :P3") << upd.toStdString();
    // desconto_especial keeps four decimals in the table, so 1.5 reads back as 1.5000.
    EXPECT_EQ(scalar("SELECT observacao || '|' || desconto_especial FROM velno_ven.pedido WHERE sequencial_pedido = 5301"),
              "Entregar pela manhã|1.5000");
}

// The server's column origins are compared, field by field, against the table each dataset
// updates.
TEST_F(DMTest, NoWritableFieldIsAnExpression)
{
    // The server tells which result column is a plain column of which table;
    // an expression (a CASE, a COALESCE, a function, a sum) comes from none.
    // Every field an order dataset may write must be that same column of the
    // table it updates, or the provider would store a computed value.
    pedido(5901, QStringLiteral("10"));
    item(5902, 5901, {1, 'U', "2", "10"});
    auto dm = novoModulo();
    // The temporary row is written through the same connection the module uses, so
    // Q_TempItemPedido finds it.
    db::Query temp(conn(), QStringLiteral("INSERT INTO VELNO_CRM.TEMP_ITEM_PEDIDO (SEQUENCIAL_PRODUTO,"
                                          " TIPO_UNIDADE_MEDIDA, QUANTIDADE) VALUES (1, 'U', 1)"));
    temp.exec();
    struct Caso {
        const char* chain;
        QVariantMap params;
        sales::dm::RegraGravacao regra;
    } casos[] = {
        {"Q_Pedido",
         {{QStringLiteral("CODIGO_CLIENTE"), 1001.0}, {QStringLiteral("CODIGO_EMPRESA"), 1.0},
          {QStringLiteral("SEQUENCIAL_PEDIDO"), 5901.0}},
         sales::dm::regraPedido()},
        {"Q_TempItemPedido", {{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), 1.0}}, sales::dm::regraTempItemPedido()},
        {"Q_ItemPedidoEdicao", {{QStringLiteral("SEQUENCIAL_PEDIDO"), 5901.0}}, sales::dm::regraItemPedidoEdicao()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chain);
        sales::DMChain& ch = dm->chain(QString::fromLatin1(c.chain));
        ch.reopen(c.params);
        ASSERT_EQ(ch.cds().recordCount(), 1);
        // The same statement with the same values, for the server's column origins.
        db::Query q(conn(), ch.query().sql());
        for (const QString& p : q.paramNames())
            q.setParam(p, ch.query().param(p));
        q.open();
        // The raw PGresult gives access to PQftable and PQftablecol for each result column.
        PGresult* res = q.result()->handle();
        // Casting the rule's table name to regclass and then to oid gives the table's oid as text,
        // ready to compare with PQftable.
        const QString tabela = scalar(QStringLiteral("SELECT CAST(CAST(lower('%1') AS regclass) AS oid)").arg(c.regra.tabela));
        QHash<int, QString> colunasTabela; // attnum -> name
        // Builds attnum to name from pg_attribute; attnum > 0 leaves out the system columns. Each
        // piece reads "number=name", for instance "3=codigo_cliente".
        for (const QString& a : scalar(QStringLiteral("SELECT string_agg(attnum || '=' || attname, ',') FROM pg_attribute"
                                                      " WHERE attrelid = %1 AND attnum > 0").arg(tabela))
                                    .split(u','))
            colunasTabela.insert(a.section(u'=', 0, 0).toInt(), a.section(u'=', 1));
        int gravaveis = 0;
        for (int i = 0; i < ch.cds().fieldCount(); ++i) {
            const db::Field& f = ch.cds().field(i);
            // Fields the provider never writes may be expressions; only the written ones are
            // checked.
            if (!f.providerFlags().testFlag(db::ProviderFlag::InUpdate))
                continue;
            ++gravaveis;
            const int col = q.result()->columnIndex(f.name());
            ASSERT_GE(col, 0) << f.name().toStdString();
            // PQftablecol gives 0 for a result column that is not a plain table column, and no
            // attribute has number 0 here, so an expression yields an empty name and fails the
            // next check.
            const QString origem = colunasTabela.value(PQftablecol(res, col));
            // PQftable gives 0 for an expression, and otherwise the oid of the table the column
            // comes from, which must be the rule's table.
            EXPECT_EQ(QString::number(PQftable(res, col)), tabela) << f.name().toStdString() << " is not a column of "
                                                                   << c.regra.tabela.toStdString();
            EXPECT_EQ(origem, f.name().toLower()) << f.name().toStdString();
        }
        // More than five written fields are required, so the check cannot pass with a nearly empty
        // update list.
        EXPECT_GT(gravaveis, 5);
    }
}

TEST_F(DMTest, NewItemsGetTheirDefaultsAndAreWrittenAtOnce)
{
    pedido(5401);
    auto dm = novoModulo();

    // A new order's item: the defaults, then one INSERT of what has a value.
    db::ClientDataSet& temp = dm->CDS_TempItemPedido();
    dm->chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), 1.0}});
    temp.append();
    EXPECT_EQ(temp.fieldByName(u"DESC_TIPO_UNIDADE_MEDIDA").asString(), "Unidade");
    EXPECT_EQ(temp.fieldByName(u"TIPO_UNIDADE_MEDIDA").asString(), "U");
    EXPECT_EQ(temp.fieldByName(u"DESC_TIPO_ACRESCIMO_DESCONTO").asString(), "-$");
    EXPECT_EQ(temp.fieldByName(u"TIPO_ACRESCIMO_DESCONTO").asString(), "DV");
    EXPECT_EQ(num(temp, "ACRESCIMO_DESCONTO"), "0");
    temp.fieldByName(u"SEQUENCIAL_PRODUTO").setValue(1);
    temp.fieldByName(u"QUANTIDADE").setValue(2);
    temp.fieldByName(u"VALOR_UNITARIO").setValue(42.9);
    temp.post();
    const QString ins = temp.provider()->appliedStatements().last();
    EXPECT_TRUE(ins.startsWith(QStringLiteral("INSERT"))) << ins.toStdString();
    // The three typed values plus the three defaults are inserted; description fields such as
    // DESC_TIPO_UNIDADE_MEDIDA are not.
    EXPECT_EQ(colunasEscritas(ins), (QSet<QString>{"sequencial_produto", "quantidade", "valor_unitario",
                                                   "tipo_unidade_medida", "tipo_acrescimo_desconto",
                                                   "acrescimo_desconto"}))
        << ins.toStdString();

    // Read back with the product's columns, the stock of the session's
    // company and the computed ones.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.produto SET codigo_material = 77 WHERE sequencial_produto = 1;"
                                  " INSERT INTO velno_mat.saldo_disponivel VALUES (1, 1, 12, 15.6), (2, 1, 99, 99)"));
    // Reopened with a null price table, and the inserted item is still read back, as the single
    // row shows.
    dm->chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), QVariant()}});
    ASSERT_EQ(temp.recordCount(), 1);
    EXPECT_EQ(temp.fieldByName(u"DESCRICAO").asString(), "PICANHA BOVINA RESFRIADA PECA");
    // 2 units of product 1, which nets 1.3 kg a unit, give 2.6.
    EXPECT_EQ(num(temp, "PESO"), "2.6");
    EXPECT_EQ(num(temp, "QTDE_UN"), "2");
    EXPECT_EQ(num(temp, "PRECO_MINIMO"), "0");
    EXPECT_EQ(num(temp, "QUANTIDADE_ITEM_FATOR"), "2");
    EXPECT_EQ(num(temp, "PESO_TOTAL"), "2.6");
    EXPECT_EQ(num(temp, "QTDE_DISPONIVEL_PRODUCAO"), "12");
    EXPECT_EQ(num(temp, "PESO_DISPONIVEL_PRODUCAO"), "15.6");
    EXPECT_EQ(temp.fieldByName(u"PESO_DISPONIVEL_PRODUCAO").displayFormat(), "#,###,###,##0.000");

    // Deleting applies at once as well, by the product alone.
    temp.deleteRecord();
    const QString del = temp.provider()->appliedStatements().last();
    EXPECT_EQ(condicao(del), "\"sequencial_produto\" = :P1") << del.toStdString();
    // The rows end up in temp_item_pedido_dados, which is empty again after the delete.
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_crm.temp_item_pedido_dados"), "0");

    // An existing order's item takes its number from the item sequence.
    const qint64 proximo = scalar("SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM velno_ven.sq_item_pedido").toLongLong();
    db::ClientDataSet& edicao = dm->CDS_ItemPedidoEdicao();
    dm->chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), 5401.0}});
    edicao.append();
    // At least that value, since the sequence may also be advanced elsewhere before the append
    // takes its number.
    EXPECT_GE(edicao.fieldByName(u"SEQUENCIAL_ITEM_PEDIDO").asInteger(), proximo);
    EXPECT_EQ(edicao.fieldByName(u"TIPO_ACRESCIMO_DESCONTO").asString(), "DV");
    edicao.fieldByName(u"SEQUENCIAL_PEDIDO").setValue(5401);
    edicao.fieldByName(u"SEQUENCIAL_PRODUTO").setValue(3);
    edicao.fieldByName(u"QUANTIDADE").setValue(6);
    edicao.fieldByName(u"VALOR_UNITARIO").setValue(9.25);
    edicao.post();
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_pedido = 5401 AND quantidade = 6"), "1");
}

// The minimum price must be numeric with four decimals both in the tables and in each dataset that
// reads it.
TEST_F(DMTest, MinimumPriceIsANumberFromTheTableToTheScreen)
{
    // The columns that keep it...
    for (const char* tabela : {"velno_ven.item_pedido", "velno_crm.temp_item_pedido"}) {
        SCOPED_TRACE(tabela);
        const QStringList t = QString::fromLatin1(tabela).split(u'.');
        // data_type followed by the scale, e.g. "numeric(4)" for a numeric column with four
        // decimals.
        EXPECT_EQ(scalar(QStringLiteral("SELECT data_type || '(' || numeric_scale || ')' FROM information_schema.columns"
                                        " WHERE table_schema = '%1' AND table_name = '%2'"
                                        " AND column_name = 'preco_minimo'")
                             .arg(t[0], t[1])),
                  "numeric(4)");
    }
    // ...and every statement that returns it: a number with four decimals,
    // formatted for display only.
    pedido(5801);
    item(5802, 5801, {1, 'U', "2", "10"});
    auto dm = novoModulo();
    // A temporary item gives Q_TempItemPedido its one row; order 5801 with item 5802 gives the
    // other two statements theirs.
    db::Query temp(conn(), QStringLiteral("INSERT INTO VELNO_CRM.TEMP_ITEM_PEDIDO (SEQUENCIAL_PRODUTO, TIPO_UNIDADE_MEDIDA,"
                                          " QUANTIDADE, PRECO_MINIMO) VALUES (1, 'U', 1, 41.25)"));
    temp.exec();
    struct Caso {
        const char* chain;
        QVariantMap params;
    } casos[] = {
        {"Q_TempItemPedido", {{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), 1.0}}},
        {"Q_ItemPedidoEdicao", {{QStringLiteral("SEQUENCIAL_PEDIDO"), 5801.0}}},
        {"Q_ItemPedido", {{QStringLiteral("p_sequencial_pedido"), 5801.0}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chain);
        sales::DMChain& ch = dm->chain(QString::fromLatin1(c.chain));
        ch.reopen(c.params);
        ASSERT_EQ(ch.cds().recordCount(), 1);
        const db::Field& f = ch.cds().fieldByName(u"PRECO_MINIMO");
        // The field is a decimal with scale 4, not a float, so four-decimal prices keep every
        // digit.
        EXPECT_EQ(f.type(), db::FieldType::Decimal);
        EXPECT_EQ(f.scale(), 4);
        EXPECT_EQ(num(ch.cds(), "PRECO_MINIMO"), "0"); // fresh: the price checks fill it
        EXPECT_EQ(f.displayFormat(), "###,##0.0000");
    }
}

// Temporary items belong to one database session, and each call-session instance empties them when
// it is created and again when it is freed.
TEST_F(DMTest, TemporaryItemsArePrivateToTheSessionAndEmptiedByEachInstance)
{
    // The insert runs on the module's own connection, so the row belongs to that module's session.
    auto insere = [](TDMTelemarketing& dm, int produto) {
        db::Query q(dm.connection(), QStringLiteral("INSERT INTO VELNO_CRM.TEMP_ITEM_PEDIDO (SEQUENCIAL_PRODUTO,"
                                                    " TIPO_UNIDADE_MEDIDA, QUANTIDADE) VALUES (:P, 'U', 1)"));
        q.setParam(QStringLiteral("P"), produto);
        q.exec();
    };
    // Reopening with a null price table and counting the rows gives how many temporary items the
    // module's session sees.
    auto itens = [](TDMTelemarketing& dm) {
        dm.chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), QVariant()}});
        return dm.CDS_TempItemPedido().recordCount();
    };

    // A second agent's session on the same database.
    db::Connection outra;
    outra.setParams(tdb->params());
    outra.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
    outra.open();

    auto meu = novoModulo();
    insere(*meu, 1);
    insere(*meu, 2);
    auto dele = std::make_unique<TDMTelemarketing>(outra, prompts(), DMOwner::Atendimento);
    // My two rows are invisible to the other session.
    EXPECT_EQ(itens(*dele), 0);
    insere(*dele, 3);
    EXPECT_EQ(itens(*meu), 2); // creating the other instance did not touch my rows
    EXPECT_EQ(itens(*dele), 1);

    // A new instance of mine starts empty; freeing it empties again.
    auto outroMeu = novoModulo();
    // Creating a second instance on my own connection emptied my session's two items.
    EXPECT_EQ(itens(*outroMeu), 0);
    insere(*outroMeu, 4);
    outroMeu.reset();
    // Freeing that instance emptied my session again, taking item 4; the other session keeps its
    // item 3.
    EXPECT_EQ(itens(*meu), 0);
    EXPECT_EQ(itens(*dele), 1);
    dele.reset();
    // Once the other instance is freed as well, no session has any row left in the underlying
    // table.
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_crm.temp_item_pedido_dados"), "0");
}

// Which orders Q_Pedido returns depends on the module's mode together with the order number.
TEST_F(DMTest, ANewOrderOpensAloneNotWithEveryOrderOfTheCustomer)
{
    pedido(6001);
    pedido(6002);
    auto dm = novoModulo();
    struct Caso {
        const char* modo;
        int sequencial, linhas;
    } casos[] = {
        {"Insert", 0, 0},    // a new order: the header starts empty
        {"Insert", 6001, 1}, // ...and shows itself once it has a number
        {"Edit", 0, 3},      // every order of the customer: the test set's and ours
        {"Edit", 6002, 1},
        {"", 0, 3},          // no mode yet
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(QString::fromLatin1(c.modo)).arg(c.sequencial).toStdString());
        // The mode is set on the module before each reopen; the case with an empty mode sees the
        // same three rows as Edit.
        dm->Query_State = QString::fromLatin1(c.modo);
        EXPECT_EQ(abrePedido(*dm, c.sequencial).recordCount(), c.linhas);
    }
    // The mode is the module's: a caller's value does not replace it.
    dm->Query_State = QStringLiteral("Insert");
    dm->chain(u"Q_Pedido").reopen({{QStringLiteral("CODIGO_CLIENTE"), 1001.0},
                                   {QStringLiteral("CODIGO_EMPRESA"), 1.0},
                                   {QStringLiteral("SEQUENCIAL_PEDIDO"), 0.0},
                                   {QStringLiteral("QUERY_STATE"), QStringLiteral("Edit")}});
    EXPECT_EQ(dm->CDS_Pedido().recordCount(), 0);
}

TEST_F(DMTest, ScratchDataBelongsToTheWindowThatOwnsIt)
{
    // Counts the rows of CLAUSULA_IN under one key, the scratch table the instances keep their
    // lists in.
    auto contaChave = [this](int chave) {
        db::Query q(conn(), QStringLiteral("SELECT count(*) FROM VELNO.CLAUSULA_IN WHERE CHAVE = :CHAVE"));
        q.setParam(QStringLiteral("CHAVE"), chave);
        q.open();
        return q.scalar().toInt();
    };
    auto itensTemporarios = [this] { return scalar("SELECT count(*) FROM velno_crm.temp_item_pedido_dados").toInt(); };
    // Reopens the credit data of the instance and gives its customer, or 0 when it has no row.
    auto creditoDe = [](TDMTelemarketing& dm) {
        dm.chain(u"Q_DadosCredito").reopen();
        return dm.cds(u"DadosCredito").isEmpty() ? 0 : dm.cds(u"DadosCredito").fieldByName(u"CODIGO_CLIENTE").asInteger();
    };
    const QString cgc2003 = scalar("SELECT cgc FROM velno_fin.cliente WHERE codigo_cliente = 2003");
    const QString matriz2003 = scalar("SELECT cgc_matriz FROM velno_fin.cliente WHERE codigo_cliente = 2003");
    const QString cgc2001 = scalar("SELECT cgc FROM velno_fin.cliente WHERE codigo_cliente = 2001");

    // The work list's list of redeemed cuts (a fixed key of another window).
    db::Query cortes(conn(), QStringLiteral("INSERT INTO VELNO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (91, 1001)"));
    // The row under key 91 must outlive every instance freed in this test.
    cortes.exec();

    // The call: two items of the order being taken, a store of 2002's chain.
    auto chamada = novoModulo(DMOwner::Atendimento);
    // Prepared here but run only after the call instance exists, because creating an Atendimento
    // instance empties the session's temporary items.
    db::Query itens(conn(), QStringLiteral("INSERT INTO VELNO_CRM.TEMP_ITEM_PEDIDO (SEQUENCIAL_PRODUTO,"
                                           " TIPO_UNIDADE_MEDIDA, QUANTIDADE) VALUES (1, 'U', 1), (2, 'U', 1)"));
    itens.exec();
    // The credit customers for 2003 are filled from its own cgc and its head office's cgc; the
    // next line expects two rows under the call's clientesRede key.
    chamada->preencheClientesCredito(2003, cgc2003, matriz2003);
    chamada->preencheDiasGrafico();
    // The keys under which this instance keeps its scratch lists; the other instances must get
    // different ones.
    const sales::ChavesRascunho chaves = chamada->chavesRascunho();
    ASSERT_EQ(creditoDe(*chamada), 2003);
    ASSERT_EQ(contaChave(chaves.clientesRede), 2);
    ASSERT_EQ(contaChave(chaves.diasGrafico), 336);

    // A second window opened meanwhile: the customer profile, or a work list
    // proposing a category.
    for (DMOwner outro : {DMOwner::PerfilCliente, DMOwner::Nenhum}) {
        SCOPED_TRACE(int(outro));
        auto segundo = novoModulo(outro);
        const sales::ChavesRascunho proprias = segundo->chavesRascunho();
        for (int k : {proprias.cliente, proprias.clientesRede, proprias.diasGrafico}) {
            // Each key of the second instance must differ from all of the call's and from the
            // fixed keys of other windows.
            EXPECT_FALSE(QList<int>({chaves.cliente, chaves.clientesRede, chaves.diasGrafico}).contains(k)) << k;
            EXPECT_FALSE(QList<int>({1, 12, 19, 20, 91}).contains(k)) << k; // fixed keys of other windows
        }
        // With no head office cgc, only 2001 itself is listed, so its key holds one row.
        segundo->preencheClientesCredito(2001, cgc2001, QString());
        segundo->preencheDiasGrafico();
        EXPECT_EQ(creditoDe(*segundo), 2001);
        EXPECT_EQ(contaChave(proprias.clientesRede), 1);
        segundo.reset();
        // Nothing of the call's moved.
        EXPECT_EQ(itensTemporarios(), 2);
        EXPECT_EQ(creditoDe(*chamada), 2003);
        EXPECT_EQ(contaChave(chaves.clientesRede), 2);
        EXPECT_EQ(contaChave(chaves.diasGrafico), 336);
        // The freed instance took its own lists with it.
        EXPECT_EQ(contaChave(proprias.cliente) + contaChave(proprias.clientesRede) + contaChave(proprias.diasGrafico), 0);
    }
    EXPECT_EQ(contaChave(91), 1);

    // Freeing the call discards its items and its lists, and nothing else.
    chamada.reset();
    EXPECT_EQ(itensTemporarios(), 0);
    EXPECT_EQ(contaChave(chaves.cliente) + contaChave(chaves.clientesRede) + contaChave(chaves.diasGrafico), 0);
    EXPECT_EQ(contaChave(91), 1);
}

// Scroll events of the temporary items reach only the call instance's handlers, the dataset's
// first and then the query's.
TEST_F(DMTest, TheTemporaryItemsQueryScrollReachesTheCallWindowWithItsRow)
{
    db::Query itens(conn(), QStringLiteral("INSERT INTO VELNO_CRM.TEMP_ITEM_PEDIDO (SEQUENCIAL_PRODUTO,"
                                           " TIPO_UNIDADE_MEDIDA, QUANTIDADE) VALUES (1, 'U', 1), (3, 'U', 2)"));
    auto chamada = novoModulo(DMOwner::Atendimento);
    itens.exec();
    // The profile instance is created after the items are inserted, and it leaves them in place,
    // so both instances see rows 1 and 3.
    auto perfil = novoModulo(DMOwner::PerfilCliente);
    QStringList vistos;
    for (auto* dm : {chamada.get(), perfil.get()}) {
        const QString quem = dm == chamada.get() ? QStringLiteral("chamada") : QStringLiteral("perfil");
        // Each instance tags what it records, so the list shows which owner's handlers ran.
        dm->eventosJanela.CDS_TempItemPedidoAfterScroll = [&vistos, quem](db::ClientDataSet& ds) {
            vistos << QStringLiteral("%1 CDS %2").arg(quem).arg(ds.fieldByName(u"SEQUENCIAL_PRODUTO").asInteger());
        };
        dm->eventosJanela.Q_TempItemPedidoAfterScroll = [&vistos, quem](db::ClientDataSet& ds) {
            vistos << QStringLiteral("%1 Q %2").arg(quem).arg(ds.fieldByName(u"SEQUENCIAL_PRODUTO").asInteger());
        };
        dm->chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), 1.0}});
        dm->CDS_TempItemPedido().last();
    }
    // Opening scrolls to product 1 and last() to product 3, each time dataset then query, all on
    // the call; the profile's handlers never run.
    EXPECT_EQ(vistos, QStringList({"chamada CDS 1", "chamada Q 1", "chamada CDS 3", "chamada Q 3"}));
}

TEST_F(DMTest, ThePriceListAndTheChainDistributionAreReadyForTheirStatements)
{
    auto perfil = novoModulo(DMOwner::PerfilCliente);
    auto chamada = novoModulo(DMOwner::Atendimento);
    // Both owners carry the six names of the price list and of the chain distribution, ready for
    // the statements added below.
    for (auto* dm : {perfil.get(), chamada.get()})
        for (const char* nome : {"Q_ConsultaPrecos", "CDS_ConsultaPrecos", "DTS_ConsultaPrecos", "Q_ItemDistribuicaoRede",
                                 "CDS_ItemDistribuicaoRede", "DTS_ItemDistribuicaoRede"})
            EXPECT_TRUE(dm->temChain(QString::fromLatin1(nome))) << nome;

    // The price list: its statement's formats, then the call window's handler.
    int listas = 0;
    for (auto* dm : {perfil.get(), chamada.get()}) {
        // The handler checks that the statement's PRECO format is already set when it runs, and
        // counts the runs.
        dm->eventosJanela.CDS_ConsultaPrecosAfterOpen = [&listas](db::ClientDataSet& ds) {
            EXPECT_EQ(ds.fieldByName(u"PRECO").displayFormat(), "#,##0.0000");
            ++listas;
        };
        // The fourth member maps PRECO to its display format; the WHERE makes the one row depend
        // on the parameter being 1.
        dm->adicionar(sales::StatementDef{QStringLiteral("Q_ConsultaPrecos"),
                                          QStringLiteral("SELECT CAST(42.9 AS numeric(15,4)) AS PRECO"
                                                         " WHERE CAST(:SEQUENCIAL_TABELA_PRECO AS numeric) = 1"),
                                          {},
                                          {{QStringLiteral("PRECO"), QStringLiteral("#,##0.0000")}}});
        dm->chain(u"Q_ConsultaPrecos").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), 1.0}});
        EXPECT_EQ(dm->cds(u"ConsultaPrecos").recordCount(), 1);
    }
    // Of the two instances only one ran the handler, so the event reaches one owner only.
    EXPECT_EQ(listas, 1);

    // The chain distribution: written by its id, only the store slots, after
    // the call window's check, whoever owns the instance.
    QStringList colunasTabela{QStringLiteral("id_pedido_distribuicao_rede numeric(10) PRIMARY KEY"),
                              QStringLiteral("sequencial_item_pedido numeric(10)")};
    QStringList selecao{QStringLiteral("D.ID_PEDIDO_DISTRIBUICAO_REDE"), QStringLiteral("D.SEQUENCIAL_ITEM_PEDIDO")};
    QStringList soma;
    // Each slot adds a customer and a quantity column to the table and selects the slot's customer
    // code, quantity and fantasy name; only the first kSlotsComRazaoSocial slots also get the
    // company name, and all quantities are summed with nulls as 0.
    for (int n = 1; n <= sales::dm::kSlotsDistribuicao; ++n) {
        colunasTabela << QStringLiteral("codigo_cliente_%1 numeric(10)").arg(n)
                      << QStringLiteral("quantidade_%1 numeric(15,3)").arg(n);
        selecao << QStringLiteral("D.CODIGO_CLIENTE_%1").arg(n) << QStringLiteral("D.QUANTIDADE_%1").arg(n)
                << QStringLiteral("L%1.NOME_FANTAZIA AS NOME_FANTASIA_%1").arg(n);
        if (n <= sales::dm::kSlotsComRazaoSocial)
            selecao << QStringLiteral("L%1.RAZAO_SOCIAL AS RAZAO_SOCIAL_%1").arg(n);
        soma << QStringLiteral("COALESCE(D.QUANTIDADE_%1, 0)").arg(n);
    }
    QString juncoes;
    for (int n = 1; n <= sales::dm::kSlotsDistribuicao; ++n)
        juncoes += QStringLiteral(" LEFT JOIN VELNO_FIN.CLIENTE L%1 ON L%1.CODIGO_CLIENTE = D.CODIGO_CLIENTE_%1").arg(n);
    // IF NOT EXISTS lets the statement run whether or not the table is already there; row 1 puts
    // customer 2002 with quantity 1 in slot 1 and customer 2003 in slot 2 of item 1001.
    tdb->adminExec(QStringLiteral("CREATE TABLE IF NOT EXISTS velno_ven.pedido_distribuicao_rede (%1);"
                                  " INSERT INTO velno_ven.pedido_distribuicao_rede (id_pedido_distribuicao_rede,"
                                  " sequencial_item_pedido, codigo_cliente_1, quantidade_1, codigo_cliente_2)"
                                  " VALUES (1, 1001, 2002, 1, 2003)")
                       .arg(colunasTabela.join(u',')));
    tdb->grantToAgents(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), QStringLiteral("velno_ven.pedido_distribuicao_rede"));
    const sales::StatementDef distribuicao{
        QStringLiteral("Q_ItemDistribuicaoRede"),
        QStringLiteral("SELECT %1, %2 AS TOTAL_DISTRIBUIDO, PR.CODIGO_PRODUTO, PR.DESCRICAO, I.QUANTIDADE AS PESO_ITEM,"
                       " I.QUANTIDADE AS QUANTIDADE_ITEM, I.QUANTIDADE,"
                       " CASE WHEN I.TIPO_UNIDADE_MEDIDA = 'U' THEN 'UN' ELSE 'KG' END AS TIPO_UNIDADE_MEDIDA"
                       "  FROM VELNO_VEN.ITEM_PEDIDO I"
                       "  JOIN VELNO_MAT.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"
                       "  LEFT JOIN VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE D ON D.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"
                       "%3 WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")
            .arg(selecao.join(u','), soma.join(QStringLiteral(" + ")), juncoes)};
    int verificados = 0;
    // Installed on the profile instance, and it still runs on post, so the distribution check does
    // not depend on the owner.
    perfil->eventosJanela.CDS_ItemDistribuicaoRedeBeforePost = [&verificados](db::ClientDataSet& ds) {
        ++verificados;
        if (ds.fieldByName(u"QUANTIDADE_2").asDouble() > ds.fieldByName(u"QUANTIDADE").asDouble())
            throw db::DbError(QStringLiteral("Operação não permitida!"));
    };
    perfil->adicionar(distribuicao);
    // Item 1001 is then located among the items of order 101.
    perfil->chain(u"Q_ItemDistribuicaoRede").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), 101.0}});
    db::ClientDataSet& ds = perfil->cds(u"ItemDistribuicaoRede");
    ASSERT_TRUE(ds.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), 1001));
    EXPECT_EQ(ds.fieldByName(u"NOME_FANTASIA_1").asString(), scalar("SELECT nome_fantazia FROM velno_fin.cliente WHERE codigo_cliente = 2002"));
    const double quantidade = ds.fieldByName(u"QUANTIDADE").asDouble();
    ds.edit();
    ds.fieldByName(u"QUANTIDADE_2").setValue(quantidade + 1);
    // A slot quantity above the item's is refused by the handler, and nothing is written.
    EXPECT_THROW(ds.post(), db::DbError);
    ds.fieldByName(u"QUANTIDADE_2").setValue(quantidade);
    ds.post();
    // Both posts went through the handler, the refused one and the accepted one.
    EXPECT_EQ(verificados, 2);
    const QString upd = ds.provider()->appliedStatements().last();
    // Only the slot that changed is written, located by the id, which comes second as :P2 after
    // the value.
    EXPECT_EQ(colunasEscritas(upd), QSet<QString>{"quantidade_2"}) << upd.toStdString();
    EXPECT_EQ(condicao(upd), "\"id_pedido_distribuicao_rede\" = :P2") << upd.toStdString();
    EXPECT_EQ(scalar("SELECT trim_scale(quantidade_2) FROM velno_ven.pedido_distribuicao_rede WHERE id_pedido_distribuicao_rede = 1"),
              QString::number(quantidade));
    // The total, the joined names up to slot 50 and company name 15, and the item's own columns
    // are read only.
    for (const char* nunca : {"TOTAL_DISTRIBUIDO", "NOME_FANTASIA_50", "RAZAO_SOCIAL_15", "CODIGO_PRODUTO", "PESO_ITEM",
                              "QUANTIDADE_ITEM", "QUANTIDADE", "TIPO_UNIDADE_MEDIDA", "DESCRICAO"})
        EXPECT_FALSE(ds.fieldByName(QString::fromLatin1(nunca)).providerFlags().testFlag(db::ProviderFlag::InUpdate)) << nunca;
}

// The global accessor always gives the most recently created instance that is still alive, or null
// when none is.
TEST_F(DMTest, TheCurrentInstanceIsTheNewestAliveOne)
{
    pedido(5501);
    EXPECT_EQ(sales::DMTelemarketing(), nullptr);
    auto chamada = novoModulo(DMOwner::Atendimento);
    auto perfil = novoModulo(DMOwner::PerfilCliente);
    EXPECT_EQ(sales::DMTelemarketing(), perfil.get());
    // The earlier instance keeps working for its owner.
    EXPECT_EQ(abrePedido(*chamada, 5501).recordCount(), 1);
    perfil.reset();
    // Freeing the newest makes the previous one current again.
    EXPECT_EQ(sales::DMTelemarketing(), chamada.get());
    chamada.reset();
    EXPECT_EQ(sales::DMTelemarketing(), nullptr);
}

TEST_F(DMTest, EventsReachOnlyTheOwnerTheyAreMeantFor)
{
    pedido(5601);
    auto perfil = novoModulo(DMOwner::PerfilCliente);
    auto chamada = novoModulo(DMOwner::Atendimento);
    int vistos = 0;
    for (auto* dm : {perfil.get(), chamada.get()}) {
        // Both instances get the same handler; the count shows how many really run it.
        dm->eventosJanela.CDS_PedidoBeforePost = [&vistos](db::ClientDataSet& ds) {
            ++vistos;
            if (ds.fieldByName(u"OBSERVACAO").asString() == QStringLiteral("recusar"))
                throw db::DbError(QStringLiteral("recusado pela janela"));
        };
    }
    for (auto* dm : {perfil.get(), chamada.get()}) {
        db::ClientDataSet& ds = abrePedido(*dm, 5601);
        ds.edit();
        ds.fieldByName(u"OBSERVACAO").setValue(QStringLiteral("ok"));
        ds.post();
    }
    // Posting through each instance ran one handler in all: the call's.
    EXPECT_EQ(vistos, 1); // the profile window does not handle the order

    // The call window's handler refuses: nothing is written, the edit stays.
    db::ClientDataSet& ds = chamada->CDS_Pedido();
    ds.edit();
    ds.fieldByName(u"OBSERVACAO").setValue(QStringLiteral("recusar"));
    // The handler's exception stops the post: the dataset stays in edit mode and the table still
    // holds the "ok" written earlier.
    EXPECT_THROW(ds.post(), db::DbError);
    EXPECT_EQ(ds.state(), db::DataSetState::Edit);
    EXPECT_EQ(scalar("SELECT observacao FROM velno_ven.pedido WHERE sequencial_pedido = 5601"), "ok");
}

// A statement added to the catalogue is reached under its Q_, DTS_, CDS_ and bare names, ignoring
// case.
TEST_F(DMTest, CatalogueStatementsOpenByAnyOfTheirNames)
{
    auto dm = novoModulo();
    EXPECT_THROW(dm->chain(u"Q_Desconhecido"), db::DbError);
    dm->adicionar(sales::StatementDef{QStringLiteral("Q_Teste"),
                               QStringLiteral("SELECT CODIGO_CLIENTE, LIMITE_CREDITO FROM VELNO_FIN.CLIENTE"
                                              " WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE")});
    // A parameter the statement does not name, OUTRO here, is ignored.
    dm->chain(u"DTS_Teste").reopen({{QStringLiteral("CODIGO_CLIENTE"), 1001.0}, {QStringLiteral("OUTRO"), 1}});
    EXPECT_EQ(dm->cds(u"cds_teste").recordCount(), 1);
    // A value is never carried over from an earlier open: a misspelt name
    // leaves the statement's own parameter without one, and that is named.
    try {
        // The misspelt name is not bound, and the value from the previous open is not reused.
        dm->chain(u"Q_Teste").reopen({{QStringLiteral("CODIGO_CLINTE"), 1001.0}});
        ADD_FAILURE() << "opened with :CODIGO_CLIENTE unbound";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Parâmetro 'CODIGO_CLIENTE' sem valor."));
    }
    // A failed open leaves the dataset closed.
    EXPECT_FALSE(dm->cds(u"Teste").isActive());
    dm->chain(u"Q_Teste").reopen({{QStringLiteral("CODIGO_CLIENTE"), 1001.0}});
    // The CDS_ name and the chain give the same dataset object, not a copy.
    EXPECT_EQ(&dm->cds(u"CDS_Teste"), &dm->chain(u"Q_Teste").cds());
    // The customer and lookup catalogues come with every instance.
    for (const char* n : {"Q_Cliente", "CDS_Financeiro", "Q_UltimasCompras", "Q_ParametrosVendas",
                          "Q_VerificaTabelaPrecoCliente", "DTS_Cobranca"})
        EXPECT_TRUE(dm->temChain(QString::fromLatin1(n))) << n;
    // CDS_Item points at the edition items when false and at the temporary items when true, so
    // item code follows whichever order is being taken.
    dm->usarItensPedidoNovo(false);
    EXPECT_EQ(dm->CDS_Item, &dm->CDS_ItemPedidoEdicao());
    dm->usarItensPedidoNovo(true);
    EXPECT_EQ(dm->CDS_Item, &dm->CDS_TempItemPedido());
}

// Both owners get the financial formats; the window's open handler runs for one of them only.
TEST_F(DMTest, FinancialFiguresGetTheirFormatsAndReachOnlyTheProfileWindow)
{
    int vistos = 0;
    for (DMOwner dono : {DMOwner::Atendimento, DMOwner::PerfilCliente}) {
        auto dm = novoModulo(dono);
        dm->eventosJanela.CDS_FinanceiroAfterOpen = [&vistos](db::ClientDataSet& ds) {
            // The module's formats are in place when the window's handler runs.
            EXPECT_EQ(ds.fieldByName(u"SALDO").displayFormat(), "#,###,###,##0.00");
            ++vistos;
        };
        dm->chain(u"Q_Financeiro").reopen({{QStringLiteral("CODIGO_EMPRESA"), 1.0}, {QStringLiteral("CODIGO_CLIENTE"), 1001.0}});
        // The module's format is on LIMITE_CREDITO as well, for either owner.
        EXPECT_EQ(dm->cds(u"CDS_Financeiro").fieldByName(u"LIMITE_CREDITO").displayFormat(), "#,###,###,##0.00");
    }
    // Of the two owners, only one ran the open handler.
    EXPECT_EQ(vistos, 1);
}
