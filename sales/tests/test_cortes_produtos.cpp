// The cuts list of a customer without its window, on the fixed cuts of
// customer 1013 (erpdb/data/test/45_cortes.sql): pending 45001 (product 3,
// 4 units, no stock), 45002 (product 4, 5,5 kg, average weight 1,3) and
// 45005 (product 4, 2 units, no average weight); 45003 made up; 45004
// discarded.
#include "sales/CortesProdutos.h"

#include "db/ClientDataSet.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/FinalizacaoPedido.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <QStringList>

using namespace sales;

namespace {

// Parses decimal text into a Decimal wrapped in a QVariant, so rows appended to the list hold
// Decimal values like its Decimal fields.
QVariant dec(const char* t)
{
    return QVariant::fromValue(db::Decimal::fromUtf8(t));
}

// Fixture that opens the cut lists the way the window does and gives CortesProdutos effects that
// record every notice and question and answer each question with resposta.
class Cortes : public testsupport::ModuleDatabaseTest {
protected:
    // A list opened as the window opens it (query -> provider -> dataset).
    struct Lista {
        // Members are destroyed in reverse order, so cds goes first, before the provider and the
        // query it reads from.
        std::unique_ptr<db::Query> q;
        std::unique_ptr<db::Provider> p;
        db::ClientDataSet cds;
    };
    // Opens a list filtered by the customer parameter; FLAG is made writable so marca and
    // seleciona can set it, and a list without FLAG is left as it is.
    std::unique_ptr<Lista> abre(const StatementDef& s, int cliente = 1013)
    {
        auto l = std::make_unique<Lista>();
        l->q = std::make_unique<db::Query>(conn(), s.sql);
        l->p = std::make_unique<db::Provider>(*l->q);
        l->cds.setProvider(l->p.get());
        l->cds.setParam(QStringLiteral("CODIGO_CLIENTE"), cliente);
        l->cds.open();
        if (db::Field* f = l->cds.findField(u"FLAG"))
            f->setReadOnly(false);
        return l;
    }
    // Customer 0 lists the cuts of every customer.
    std::unique_ptr<Lista> pendentes(int cliente = 1013) { return abre(CortesProdutos::qPendentes(), cliente); }

    // Item keys in the order the dataset currently presents its rows, read through rowIdAt.
    static QList<int> itens(const db::ClientDataSet& ds)
    {
        QList<int> r;
        for (int i = 0; i < ds.recordCount(); ++i)
            r << ds.rowValue(ds.rowIdAt(i), ds.fieldIndex(u"SEQUENCIAL_ITEM_PEDIDO")).toInt();
        return r;
    }
    // Flags each given item with edit, set and post; a failed locate aborts only this helper, not
    // the calling test.
    static void marca(db::ClientDataSet& ds, std::initializer_list<int> ids)
    {
        for (int id : ids) {
            ASSERT_TRUE(ds.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), id)) << id;
            ds.edit();
            ds.fieldByName(u"FLAG").setValue(1);
            ds.post();
        }
    }
    // avisos and perguntas accumulate across every call of one test, so checks see the whole
    // history.
    CortesProdutos cortes()
    {
        CortesProdutos::Efeitos e;
        e.aviso = [this](const QString& t) { avisos << t; };
        e.pergunta = [this](const QString& t) {
            perguntas << t;
            return resposta;
        };
        return CortesProdutos(conn(), e);
    }
    // Reads the listed columns of one item joined by '|'; concat_ws skips nulls.
    QString item(int id, const char* colunas)
    {
        return scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM velno_ven.item_pedido WHERE sequencial_item_pedido = %2")
                          .arg(QString::fromLatin1(colunas))
                          .arg(id));
    }

    QStringList avisos, perguntas;
    // Questions are answered yes unless a test changes this.
    bool resposta = true;
};

TEST_F(Cortes, PendingAndDiscardedCutsOfTheCustomer)
{
    auto p = pendentes();
    EXPECT_EQ(itens(p->cds), QList<int>({45001, 45002, 45005})) << "by product code, then by cut date";
    // Expected values per pending cut; "" means the field must be null.
    struct Linha {
        int item;
        const char *qtde, *peso, *unidade, *caixa, *kg;
    } linhas[] = {
        {45001, "4", "", "UN", "0", "0"},       // a product the stock function does not list: 0
        {45002, "5", "5.5", "KG", "36", "18"},  // 5,5 / 1,3 = 4,23 -> 5 whole boxes
        {45005, "2", "", "UN", "36", "18"},     // no average weight: no kilograms, no error
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.item);
        ASSERT_TRUE(p->cds.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), l.item));
        // A value, or "" for null, compared as numbers.
        auto confere = [&](const char16_t* f, const char* esperado) {
            const db::Field& c = p->cds.fieldByName(f);
            if (*esperado == 0)
                EXPECT_TRUE(c.isNull()) << QString::fromUtf16(f).toStdString();
            else
                EXPECT_EQ(c.asDecimal(), db::Decimal::fromUtf8(esperado)) << QString::fromUtf16(f).toStdString();
        };
        confere(u"QTDE_CORTE", l.qtde);
        confere(u"PESO_CORTE", l.peso);
        confere(u"DISPONIVEL_CAIXA", l.caixa);
        confere(u"DISPONIVEL_PESO", l.kg);
        EXPECT_EQ(p->cds.fieldByName(u"CODIGO_UNIDADE_MEDIDO").asString(), QString::fromLatin1(l.unidade));
        // A freshly opened list has no row flagged.
        EXPECT_EQ(p->cds.fieldByName(u"FLAG").asInteger(), 0);
    }

    // The stock function answers zeros, not no row, for a company without stock.
    EXPECT_EQ(scalar("SELECT concat_ws('|', sequencial_produto, qtde_disponivel_producao, peso_disponivel_producao)"
                     "  FROM pkg_saldo_estoque.ppl_saldo_disponivel(3, 0, 44, NULL)"),
              QStringLiteral("4|0|0"));

    // Only 45004 is discarded in the fixture, and mariana discarded it.
    auto d = abre(CortesProdutos::qDescartados());
    EXPECT_EQ(itens(d->cds), QList<int>{45004});
    EXPECT_EQ(d->cds.fieldByName(u"USUARIO_DESCARTE").asString(), QStringLiteral("mariana"));

    // Every customer (0); a cut recovered into the call's order (key 91) is
    // not pending any more; what is left of a cut partly made up is.
    tdb->adminExec("UPDATE velno_ven.item_pedido SET quantidade_resgatada = 3 WHERE sequencial_item_pedido = 45001");
    db::InsereClausulaIn(conn(), CortesProdutos::kChaveRecuperados, 45005);
    // Every customer: 45005 is dropped, being recorded under the recovery key; 45001 stays with 4
    // − 3 = 1 unit left after 3 were made up.
    auto todos = pendentes(0);
    EXPECT_TRUE(itens(todos->cds).contains(45001));
    EXPECT_FALSE(itens(todos->cds).contains(45005));
    ASSERT_TRUE(todos->cds.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), 45001));
    EXPECT_EQ(todos->cds.fieldByName(u"QTDE_CORTE").asDecimal(), db::Decimal::fromInt(1));
}

TEST_F(Cortes, SelectionButtonsActOnTheRowsTheGridShows)
{
    auto p = pendentes();
    db::ClientDataSet& ds = p->cds;
    // The product column index is captured once so the row predicate compares values directly.
    const int cProduto = ds.fieldIndex(u"SEQUENCIAL_PRODUTO");
    // The grid shows product 4 only.
    ds.setRowPredicate([cProduto](const db::ClientDataSet& d, db::RowId id) { return d.rowValue(id, cProduto).toInt() == 4; });
    struct Passo {
        CortesProdutos::Selecao s;
        int mudados;
        QList<qint64> marcados;
    } passos[] = {
        {CortesProdutos::Selecao::Todos, 2, {45002, 45005}},
        {CortesProdutos::Selecao::Todos, 0, {45002, 45005}},
        {CortesProdutos::Selecao::Nenhum, 2, {}},
    };
    for (const Passo& s : passos)
        EXPECT_EQ(CortesProdutos::seleciona(ds, s.s), s.mudados);
    // Without the predicate all three rows show; with only 45002 flagged, Inverte changes all 3,
    // leaving 45001 and 45005 flagged.
    ds.setRowPredicate(nullptr);
    marca(ds, {45002});
    EXPECT_EQ(CortesProdutos::seleciona(ds, CortesProdutos::Selecao::Inverte), 3);
    EXPECT_EQ(CortesProdutos::marcados(ds), QList<qint64>({45001, 45005}));
}

TEST_F(Cortes, DiscardAsksAndWritesOnlyTheFlaggedItemsWithoutTouchingScratchKey19)
{
    // Another window's scratch list under the fixed key 19 stays as it is.
    db::InsereClausulaIn(conn(), 19, 777);
    auto p = pendentes();
    CortesProdutos c = cortes();

    // Nothing flagged: one notice, no question, and 0 written.
    EXPECT_EQ(c.descartar(p->cds), 0);
    EXPECT_EQ(avisos, QStringList{CortesProdutos::mensagemNadaMarcado()});
    EXPECT_TRUE(perguntas.isEmpty());

    marca(p->cds, {45001, 45005});
    // Answering no returns 0, and the only discarded item is still the fixture's 45004.
    resposta = false;
    EXPECT_EQ(c.descartar(p->cds), 0);
    EXPECT_EQ(perguntas, QStringList{CortesProdutos::mensagemConfirmaDescarte()});
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.item_pedido WHERE data_descarte IS NOT NULL"), QStringLiteral("1"))
        << "No keeps everything";

    resposta = true;
    // Answering yes writes the user and today's date on the two flagged items only.
    EXPECT_EQ(c.descartar(p->cds), 2);
    for (int id : {45001, 45005})
        EXPECT_EQ(item(id, "usuario_descarte, CAST(data_descarte AS date) = CAST(velno.sysdate() AS date)"),
                  QStringLiteral("mariana|t"));
    EXPECT_EQ(item(45002, "coalesce(usuario_descarte, '-')"), QStringLiteral("-"));
    // Only 45002 remains pending, the discarded list grows to 3, and the list under key 19 is
    // untouched.
    EXPECT_EQ(itens(pendentes()->cds), QList<int>{45002});
    EXPECT_EQ(itens(abre(CortesProdutos::qDescartados())->cds).size(), 3);
    EXPECT_EQ(rascunho(19), QList<int>{777});

    // A discard is final: discarding again keeps the first one.
    tdb->adminExec("UPDATE velno_ven.item_pedido SET usuario_descarte = 'joao' WHERE sequencial_item_pedido = 45001");
    // descarta takes item keys directly; 45001 is already discarded, so nothing is written and the
    // first user stays.
    EXPECT_EQ(c.descarta({45001}), 0);
    EXPECT_EQ(item(45001, "usuario_descarte"), QStringLiteral("joao"));
}

// The call's price list as far as the recovery reads it: product 3 and 4 for
// condition 1 (4 ordered by weight), product 4 for condition 2.
void criaLista(db::ClientDataSet& l)
{
    using db::FieldDef;
    using db::FieldType;
    // Only the columns the recovery reads; scales follow quantity (3), unit price (4) and total
    // (2).
    l.createDataSet({FieldDef{.name = QStringLiteral("SEQUENCIAL_PRODUTO"), .type = FieldType::Decimal, .precision = 10},
                     FieldDef{.name = QStringLiteral("SEQUENCIAL_CONDICAO"), .type = FieldType::Decimal, .precision = 10},
                     FieldDef{.name = QStringLiteral("UNIDADE_MEDIDA_PEDIDO"), .type = FieldType::Text, .size = 2},
                     FieldDef{.name = QStringLiteral("QUANTIDADE"), .type = FieldType::Decimal, .precision = 15, .scale = 3},
                     FieldDef{.name = QStringLiteral("VALOR_UNITARIO"), .type = FieldType::Decimal, .precision = 15, .scale = 4},
                     FieldDef{.name = QStringLiteral("VALOR_TOTAL"), .type = FieldType::Decimal, .precision = 15, .scale = 2}});
    l.appendRecord({dec("3"), dec("1"), QStringLiteral("UN"), dec("0"), dec("0"), dec("0")});
    l.appendRecord({dec("4"), dec("2"), QStringLiteral("KG"), dec("0"), dec("0"), dec("0")});
    // Product 4 under condition 1 is the weight row, already holding 1 kg at 30.
    l.appendRecord({dec("4"), dec("1"), QStringLiteral("KG"), dec("1"), dec("30"), dec("30")});
}

TEST_F(Cortes, RecoveredCutsGoIntoTheOrderAndAreMadeUpAtCompletion)
{
    db::ClientDataSet lista;
    criaLista(lista);
    auto p = pendentes();
    CortesProdutos c = cortes();
    QStringList inseridos;
    auto insere = [&](db::ClientDataSet& l) {
        inseridos << QStringLiteral("%1:%2").arg(l.fieldByName(u"SEQUENCIAL_PRODUTO").asInteger())
                         .arg(l.fieldByName(u"QUANTIDADE").asDecimal().toString());
    };

    // Nothing flagged, or only a cut without stock: nothing to recover.
    EXPECT_EQ(c.recuperar(p->cds, lista, 1, insere), 0);
    marca(p->cds, {45001});
    // 45001 has no stock, so nothing is recovered; each empty attempt adds the same notice.
    EXPECT_EQ(c.recuperar(p->cds, lista, 1, insere), 0);
    EXPECT_EQ(avisos, QStringList(2, CortesProdutos::mensagemNadaRecuperado()));
    EXPECT_TRUE(inseridos.isEmpty());

    // 45002 (5,5 kg) into the row of condition 1, which orders by weight and
    // has its price; 45005 has no weight to add to a weight row.
    marca(p->cds, {45002, 45005});
    // Only 45002 is recovered: the weight row for condition 1 goes from 1 to 1 + 5.5 = 6.5 kg, and
    // its total to 6.5 × 30 = 195.00; 45005 has no weight to add.
    EXPECT_EQ(c.recuperar(p->cds, lista, 1, insere), 1);
    EXPECT_EQ(inseridos, QStringList{QStringLiteral("4:6.500")});
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO;SEQUENCIAL_CONDICAO"), QVariantList{4, 1}));
    EXPECT_EQ(lista.fieldByName(u"VALOR_UNITARIO").asDecimal(), db::Decimal::fromUtf8("30"));
    EXPECT_EQ(lista.fieldByName(u"VALOR_TOTAL").asDecimal(), db::Decimal::fromUtf8("195.00"));
    // The recovered item is recorded under the recovery key, which drops it from the pending list.
    EXPECT_EQ(rascunho(CortesProdutos::kChaveRecuperados), QList<int>{45002});
    EXPECT_EQ(itens(pendentes()->cds), QList<int>({45001, 45005}));

    // The order carries 4 kg of product 4: the completion makes up 4 of the
    // 5,5 kg (never more than the order carries) and empties key 91.
    tdb->adminExec("INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,"
                   " codigo_representante, sequencial_condicao_pagamento, id_especie_cobranca, situacao, data_emissao)"
                   " VALUES (4510, '4510', 1, 1013, 1, 1, 1, 'E', velno.sysdate());"
                   "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
                   " quantidade, valor_unitario, tipo_unidade_medida, expedido) VALUES (45010, 4510, 4, 4, 30, 'P', 0)");
    // Completing order 4510, which carries 4 kg of product 4, makes up min(5.5, 4) = 4 kg of 45002
    // and clears the recovery key.
    EXPECT_EQ(FinalizacaoPedido::resgataCortes(conn(), 4510), 1);
    EXPECT_EQ(item(45002, "trim_scale(quantidade_resgatada)"), QStringLiteral("4"));
    EXPECT_TRUE(rascunho(CortesProdutos::kChaveRecuperados).isEmpty());
    // 1,5 kg is still pending.
    auto depois = pendentes();
    ASSERT_TRUE(depois->cds.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), 45002));
    // 5.5 − 4 = 1.5 kg stays pending.
    EXPECT_EQ(depois->cds.fieldByName(u"PESO_CORTE").asDecimal(), db::Decimal::fromUtf8("1.5"));
}

TEST_F(Cortes, ACutWhoseItemWasRefusedStaysPending)
{
    db::ClientDataSet lista;
    criaLista(lista);
    auto p = pendentes();
    marca(p->cds, {45002});
    CortesProdutos c = cortes();
    // The insert callback throws, and the error propagates out of recuperar.
    EXPECT_THROW(c.recuperar(p->cds, lista, 1, [](db::ClientDataSet&) { throw db::DbError(QStringLiteral("recusado")); }),
                 db::DbError);
    // After the failure nothing is recorded under the recovery key, so all three cuts are still
    // pending.
    EXPECT_TRUE(rascunho(CortesProdutos::kChaveRecuperados).isEmpty());
    EXPECT_EQ(itens(pendentes()->cds), QList<int>({45001, 45002, 45005}));
}

} // namespace
