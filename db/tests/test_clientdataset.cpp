// Conformance suite of the client dataset. Every behaviour runs twice: over a
// dataset built in memory and over one opened from the database through a
// Provider; where a database is behind it, the tests also look at the table.

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Provider.h"
#include "db/ProviderFlags.h"
#include "db/Query.h"
#include "testsupport/TestDatabase.h"

#include <QDate>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using db::ClientDataSet;
using db::DataSetState;
using db::Decimal;
using db::DbError;
using db::FieldDef;
using db::FieldKind;
using db::FieldType;
using db::ProviderFlag;
using db::ProviderFlags;
using db::UpdateStatus;

namespace db {
// gtest finds this overload by argument-dependent lookup, so it must live in namespace db; failure
// messages then print a Decimal as its text instead of raw bytes.
void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString().toStdString(); }
}

namespace {

// Builds expected numbers from text so they keep their exact digits and scale instead of passing
// through a double.
Decimal D(const char* s) { return Decimal::fromUtf8(s); }
// The same value wrapped in a QVariant, for comparing against value(), oldValue(), row cells and
// aggregate results.
QVariant dec(const char* s) { return QVariant::fromValue(D(s)); }
// A default QVariant is invalid; it stands for SQL NULL in the rows below and as a locate key.
const QVariant Null;

// The rows both backends start with, in key order.
struct Agenda {
    int id;
    QVariant tipo, nome, valor, data, observacao;
};
// Built once on first call; DatabaseBackend inserts the same six rows by SQL, so both backends
// start alike. Row 4 has null VALOR and date but an empty OBSERVACAO, which the tests use to tell
// empty text from null.
const std::vector<Agenda>& agenda()
{
    static const std::vector<Agenda> rows{
        {1, "A", "ANA", dec("10.50"), QDate(2026, 12, 16), Null},
        {2, "B", "BRUNO", dec("0.29"), QDate(2026, 12, 16), "ligar cedo"},
        {3, "N", "CARLA", dec("100.00"), QDate(2026, 12, 17), Null},
        {4, "A", "DAVI", Null, Null, ""},
        {5, "C", "ELISA", dec("5.25"), QDate(2026, 12, 16), Null},
        {6, "L", QString::fromUtf8("FÁBIO"), dec("28.50"), QDate(2026, 12, 18), Null},
    };
    return rows;
}

// What the windows do after opening an editable dataset: computed columns
// get no flags, the table's key identifies the rows.
void windowFlags(ClientDataSet& ds)
{
    // Empty flags keep the two computed columns out of every INSERT, UPDATE and DELETE the
    // provider builds.
    db::SetFlagField(ds, {QStringLiteral("NOME_MAIUSCULO"), QStringLiteral("VALOR_DOBRO")}, {});
    // Per the first test, the key column ends up with allProviderFlags() while the other table
    // columns keep InUpdate only.
    db::SetFlagKey(ds, QStringLiteral("ID_AGENDA_CALLCENTER"));
}

// ------------------------------------------------------------ backends

struct MemoryBackend {
    // Read through if constexpr to skip tests that write back and to pick the expectations that
    // depend on a real table.
    static constexpr bool hasDatabase = false;
    static const char* name() { return "memory"; }
    void setUp() {}
    void open(ClientDataSet& ds)
    {
        // Mirrors the columns of the database query, including the two computed ones, so the same
        // tests run unchanged over both backends.
        ds.createDataSet({
            FieldDef{.name = "ID_AGENDA_CALLCENTER", .type = FieldType::Int32},
            FieldDef{.name = "TIPO", .type = FieldType::Text, .size = 1},
            FieldDef{.name = "NOME", .type = FieldType::Text, .size = 60},
            FieldDef{.name = "VALOR", .type = FieldType::Decimal, .precision = 12, .scale = 2},
            FieldDef{.name = "DATA_AGENDA", .type = FieldType::Date},
            FieldDef{.name = "OBSERVACAO", .type = FieldType::Text, .size = 200},
            FieldDef{.name = "NOME_MAIUSCULO", .type = FieldType::Text},
            FieldDef{.name = "VALOR_DOBRO", .type = FieldType::Decimal, .scale = -1},
        });
        for (const Agenda& a : agenda()) {
            // Row 4 has no VALOR, so its double stays null, just as valor * 2 yields NULL in SQL;
            // row 1 gives 10.50 * 2 = 21.
            const QVariant dobro = a.valor.isValid() ? QVariant::fromValue(a.valor.value<Decimal>() * D("2")) : Null;
            // toUpper gives the same text as the query's upper(nome), so NOME_MAIUSCULO matches
            // between backends.
            ds.appendRecord({a.id, a.tipo, a.nome, a.valor, a.data, a.observacao, a.nome.toString().toUpper(), dobro});
        }
        // Merging turns the loaded rows into the base data: changeCount() starts at 0, and
        // cancelUpdates() later returns to these rows instead of emptying the dataset.
        ds.mergeChangeLog();
        // The opened dataset must sit on the first row; the tests expect recNo() 1.
        ds.first();
        // Applied after the rows exist, like the database backend's afterOpen hook, so both
        // backends end with the same provider flags.
        windowFlags(ds);
    }
    // No table here, so tableRow() reads "" and admin statements do nothing; tests that need the
    // table check hasDatabase first.
    QString dbScalar(const QString&) const { return {}; }
    void adminExec(const QString&) const {}
    db::Provider* provider() { return nullptr; }
    // Lets the shared test bodies name backend.conn for both backends; the memory case returns
    // before it is ever used.
    db::Connection conn; // never opened
};

struct DatabaseBackend {
    static constexpr bool hasDatabase = true;
    static const char* name() { return "database"; }
    std::unique_ptr<testsupport::TestDatabase> tdb;
    db::Connection conn;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<db::Provider> prov;

    void setUp()
    {
        // A fresh TestDatabase for each test, so no test sees another's writes.
        tdb = std::make_unique<testsupport::TestDatabase>();
        // Column sizes and numeric(12,2) match the memory field definitions, which is why VALOR
        // reads as "10.50" in both backends.
        tdb->adminExec(QStringLiteral(
            "CREATE TABLE public.ds_agenda (id_agenda_callcenter integer PRIMARY KEY, tipo varchar(1),"
            " nome varchar(60) NOT NULL, valor numeric(12,2), data_agenda date, observacao varchar(200))"));
        // Grants the four row operations that applying inserts, updates and deletes issues against
        // the table.
        tdb->grantToAgents(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), QStringLiteral("public.ds_agenda"));
        tdb->adminExec(QStringLiteral(
            "INSERT INTO public.ds_agenda VALUES (1,'A','ANA',10.50,'2026-12-16',NULL), (2,'B','BRUNO',0.29,'2026-12-16','ligar cedo'),"
            " (3,'N','CARLA',100,'2026-12-17',NULL), (4,'A','DAVI',NULL,NULL,''), (5,'C','ELISA',5.25,'2026-12-16',NULL),"
            " (6,'L','FÁBIO',28.50,'2026-12-18',NULL)"));
        conn.setParams(tdb->params());
        conn.open();
        // The two computed columns exist only in the query, not in the table; ORDER BY gives the
        // key order the tests expect from a fresh open.
        query = std::make_unique<db::Query>(conn, QStringLiteral(
            "SELECT a.id_agenda_callcenter, a.tipo, a.nome, a.valor, a.data_agenda, a.observacao,"
            " upper(a.nome) AS nome_maiusculo, a.valor * 2 AS valor_dobro"
            " FROM ds_agenda a ORDER BY a.id_agenda_callcenter"));
        prov = std::make_unique<db::Provider>(*query);
        // Every statement the provider builds then names public.ds_agenda, as the applied SQL in
        // the write-back tests shows.
        prov->setUpdateTable(QStringLiteral("public.ds_agenda"));
    }
    void open(ClientDataSet& ds)
    {
        ds.setProvider(prov.get());
        // afterOpen runs once the fields exist, so the flags can be set before any test touches
        // them; clearing it afterwards keeps later opens from reapplying them.
        ds.events.afterOpen = windowFlags;
        ds.open();
        ds.events.afterOpen = nullptr;
    }
    QString dbScalar(const QString& sql) const { return tdb->adminScalar(sql); }
    void adminExec(const QString& sql) const { tdb->adminExec(sql); }
    db::Provider* provider() { return prov.get(); }
};

template<typename B>
class DataSetConformance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the database case needs a running cluster; GTEST_SKIP in SetUp also skips the test
        // body.
        if constexpr (B::hasDatabase) {
            if (!testsupport::databaseAvailable())
                GTEST_SKIP() << "no test cluster (run through ./test.sh)";
        }
        // setUp must come first: the database backend's open() needs the provider that setUp()
        // builds.
        backend.setUp();
        backend.open(ds);
    }
    // A table row as text ("" when absent), read behind the dataset's back.
    QString tableRow(int id)
    {
        // concat_ws leaves out NULL parts, so a null TIPO, VALOR or date simply vanishes from the
        // text, while OBSERVACAO is shown as <null>. For example, a row with only NOME and VALOR
        // set reads "O'HARA|3.33|<null>". A missing row reads "".
        return backend.dbScalar(QStringLiteral(
            "SELECT concat_ws('|', tipo, nome, valor, data_agenda, coalesce(observacao, '<null>')) FROM public.ds_agenda"
            " WHERE id_agenda_callcenter = %1").arg(id));
    }
    // fieldByName throws DbError on an unknown name, so a misspelt field fails the test loudly.
    db::Field& f(const char* name) { return ds.fieldByName(QString::fromLatin1(name)); }
    // Returns false and leaves the cursor where it was when no visible row has that key.
    bool go(int id) { return ds.locate(QStringLiteral("ID_AGENDA_CALLCENTER"), id); }
    // Reads rows 0..recordCount()-1 in display order, so the result reflects the filter, the index
    // order and the row predicate together.
    std::vector<int> visibleIds()
    {
        std::vector<int> out;
        const int c = f("ID_AGENDA_CALLCENTER").index();
        for (int r = 0; r < ds.recordCount(); ++r)
            out.push_back(ds.value(r, c).toInt());
        return out;
    }
    // Records every event of the dataset, in order.
    std::vector<std::string> log;
    void recordEvents()
    {
        // Each handler captures its name as a pointer to a string literal, which outlives the
        // dataset.
        auto rec = [this](const char* n) { return [this, n](ClientDataSet&) { log.push_back(n); }; };
        auto& e = ds.events;
        e.beforeInsert = rec("beforeInsert");
        e.afterInsert = rec("afterInsert");
        e.beforeEdit = rec("beforeEdit");
        e.afterEdit = rec("afterEdit");
        e.beforePost = rec("beforePost");
        e.afterPost = rec("afterPost");
        e.beforeCancel = rec("beforeCancel");
        e.afterCancel = rec("afterCancel");
        e.beforeDelete = rec("beforeDelete");
        e.afterDelete = rec("afterDelete");
        e.beforeScroll = rec("beforeScroll");
        e.afterScroll = rec("afterScroll");
        e.onNewRecord = rec("onNewRecord");
    }

    // Declared before ds, so ds is destroyed first, while the provider it points to still exists.
    B backend;
    ClientDataSet ds{QStringLiteral("CDS_Agenda")};
};

using Backends = ::testing::Types<MemoryBackend, DatabaseBackend>;
// Names the instantiations "memory" and "database" instead of their index numbers.
struct BackendNames {
    template<typename T>
    static std::string GetName(int) { return T::name(); }
};
TYPED_TEST_SUITE(DataSetConformance, Backends, BackendNames);

// ------------------------------------------------------------ structure and values

TYPED_TEST(DataSetConformance, OpensTypedFieldsWithTheWindowsProviderFlags)
{
    ClientDataSet& ds = this->ds;
    // Six table columns plus the two computed ones.
    ASSERT_EQ(ds.fieldCount(), 8);
    struct Expect { const char* name; FieldType type; ProviderFlags flags; };
    const ProviderFlags upd(ProviderFlag::InUpdate);
    const Expect fields[] = {
        {"ID_AGENDA_CALLCENTER", FieldType::Int32, db::allProviderFlags()},
        {"TIPO", FieldType::Text, upd},
        {"NOME", FieldType::Text, upd},
        {"VALOR", FieldType::Decimal, upd},
        {"DATA_AGENDA", FieldType::Date, upd},
        {"OBSERVACAO", FieldType::Text, upd},
        {"NOME_MAIUSCULO", FieldType::Text, {}},
        {"VALOR_DOBRO", FieldType::Decimal, {}},
    };
    for (int i = 0; i < 8; ++i) {
        const db::Field& fld = ds.field(i);
        EXPECT_EQ(fld.name(), QString::fromLatin1(fields[i].name));
        EXPECT_EQ(fld.type(), fields[i].type) << fields[i].name;
        EXPECT_EQ(fld.providerFlags(), fields[i].flags) << fields[i].name;
        // Looking up the lowercase name must return the very same Field object, not a copy.
        EXPECT_EQ(&ds.fieldByName(QString::fromLatin1(fields[i].name).toLower()), &fld) << "names ignore case";
    }
    EXPECT_EQ(ds.field(1).size(), 1);
    EXPECT_EQ(ds.field(3).scale(), 2);
    // findField reports a missing name with nullptr, while fieldByName throws.
    EXPECT_EQ(ds.findField(u"NAO_EXISTE"), nullptr);
    EXPECT_THROW(ds.fieldByName(u"NAO_EXISTE"), DbError);

    ASSERT_EQ(ds.recordCount(), 6);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(this->f("NOME").asString(), QStringLiteral("ANA"));
    // Decimals compare by value, so 10.50 equals 10.5, while asString keeps the field's two
    // places.
    EXPECT_EQ(this->f("VALOR").asDecimal(), D("10.5"));
    EXPECT_EQ(this->f("VALOR").asString(), QStringLiteral("10.50"));
    EXPECT_EQ(this->f("VALOR_DOBRO").asDecimal(), D("21"));
    EXPECT_EQ(this->f("DATA_AGENDA").asDate(), QDate(2026, 12, 16));
    // Dates display as day/month/year.
    EXPECT_EQ(this->f("DATA_AGENDA").asString(), QStringLiteral("16/12/2026"));
    EXPECT_TRUE(this->f("OBSERVACAO").isNull());
    ASSERT_TRUE(this->go(4));
    EXPECT_FALSE(this->f("OBSERVACAO").isNull()) << "empty text is not null";
    EXPECT_EQ(this->f("OBSERVACAO").value(), QVariant(QString()));
    EXPECT_TRUE(this->f("VALOR").isNull());
    // A null decimal reads as 0 through asDecimal, but value() stays an invalid QVariant.
    EXPECT_EQ(this->f("VALOR").asDecimal(), D("0"));
    EXPECT_FALSE(this->f("VALOR").value().isValid());
    ASSERT_TRUE(this->go(6));
    EXPECT_EQ(this->f("NOME").asString(), QString::fromUtf8("FÁBIO"));
    EXPECT_EQ(this->f("NOME_MAIUSCULO").asString(), QString::fromUtf8("FÁBIO"));
    // value(row, column) is zero-based: row 5 is id 6 and column 3 is VALOR.
    EXPECT_EQ(ds.value(5, 3), dec("28.5"));
    EXPECT_EQ(ds.value(6, 3), QVariant()) << "out of range";
}

// ------------------------------------------------------------ states and events

TYPED_TEST(DataSetConformance, StatesMoveAsEditingGoesAndEventsComeInOrder)
{
    ClientDataSet& ds = this->ds;
    auto& log = this->log;
    this->recordEvents();
    using L = std::vector<std::string>;

    EXPECT_THROW(this->f("NOME").setValue(QStringLiteral("X")), DbError) << "browse state refuses writes";
    ds.edit();
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_FALSE(ds.isModified());
    this->f("NOME").setValue(QStringLiteral("ANA PAULA"));
    EXPECT_TRUE(ds.isModified());
    // value() on the current row shows the edit buffer before it is posted.
    EXPECT_EQ(ds.value(0, this->f("NOME").index()).toString(), QStringLiteral("ANA PAULA")) << "views see the edit";
    ds.cancel();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(this->f("NOME").asString(), QStringLiteral("ANA"));
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(log, (L{"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}));

    log.clear();
    ds.edit();
    // 1.005 rounds to 1.01, checked below after the post.
    this->f("VALOR").setValue(dec("1.005")); // the field keeps 2 places: half away from zero
    ds.next(); // moving on posts
    EXPECT_EQ(log, (L{"beforeEdit", "afterEdit", "beforePost", "afterPost", "beforeScroll", "afterScroll"}));
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recNo(), 2);
    ASSERT_TRUE(this->go(1));
    EXPECT_EQ(this->f("VALOR").asString(), QStringLiteral("1.01"));
    // oldValue keeps the loaded value until the change is applied or merged.
    EXPECT_EQ(this->f("VALOR").oldValue(), dec("10.50"));
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(ds.changeCount(), 1);

    log.clear();
    // moveTo takes a zero-based row, so recNo() becomes 3; the insert then opens a new row at that
    // position.
    ds.moveTo(2);
    ds.insert(); // before the current row
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    EXPECT_EQ(ds.recordCount(), 7);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_TRUE(this->f("NOME").isNull());
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 6);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(this->f("ID_AGENDA_CALLCENTER").asInteger(), 3);
    // The insert scrolls to the new row; the cancel drops it without scroll events, leaving row 3
    // current again.
    EXPECT_EQ(log, (L{"beforeScroll", "afterScroll", "beforeInsert", "beforeScroll", "onNewRecord", "afterInsert",
                      "afterScroll", "beforeCancel", "afterCancel"}));

    log.clear();
    ds.edit();
    // No field changed, so moving on cancels instead of posting, and the change count stays at 1.
    ds.next(); // untouched edit: cancelled, not posted
    EXPECT_EQ(log, (L{"beforeEdit", "afterEdit", "beforeCancel", "afterCancel", "beforeScroll", "afterScroll"}));
    EXPECT_EQ(ds.changeCount(), 1);

    log.clear();
    ds.append();
    this->f("ID_AGENDA_CALLCENTER").setValue(7);
    this->f("NOME").setValue(QStringLiteral("GUSTAVO"));
    ds.post();
    // append puts the row at the end, so after the post it is the seventh record.
    EXPECT_EQ(ds.recNo(), 7);
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Inserted);
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(this->go(5));
    log.clear();
    ds.deleteRecord();
    EXPECT_EQ(log, (L{"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}));
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(this->f("ID_AGENDA_CALLCENTER").asInteger(), 6) << "the next row becomes current";
    // Three pending changes: the edit of row 1, the insert of 7 and the delete of 5.
    EXPECT_EQ(ds.changeCount(), 3);

    // deleting a row inserted since the last apply just forgets it
    ASSERT_TRUE(this->go(7));
    // Removing a row that is only inserted drops its insert entry (3 changes become 2); the cursor
    // lands on the last remaining row, the fifth.
    ds.deleteRecord();
    EXPECT_EQ(ds.changeCount(), 2);
    EXPECT_EQ(ds.recNo(), 5);

    // Reverts every pending change: row 5 returns and row 1's VALOR is 10.5 again.
    ds.cancelUpdates();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(this->go(1));
    EXPECT_EQ(this->f("VALOR").asDecimal(), D("10.5"));

    // edit on an empty dataset inserts
    ds.setFilter(QStringLiteral("TIPO = 'Z'"));
    ds.setFiltered(true);
    ASSERT_TRUE(ds.isEmpty());
    ds.edit();
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    ds.cancel();
    // With no row to delete, deleteRecord throws.
    EXPECT_THROW(ds.deleteRecord(), DbError);
}

TYPED_TEST(DataSetConformance, AbortingBeforePostKeepsTheEditAndTheDatabaseUntouched)
{
    ClientDataSet& ds = this->ds;
    // Auto apply only where a table exists, so a successful post writes through at once.
    ds.setAutoApply(TypeParam::hasDatabase);
    const QString before = this->tableRow(2);
    // An exception thrown in beforePost aborts the post.
    ds.events.beforePost = [](ClientDataSet& d) {
        if (d.fieldByName(u"VALOR").asDecimal() > D("50"))
            throw DbError(QStringLiteral("Valor acima do limite."));
    };
    ASSERT_TRUE(this->go(2));
    ds.edit();
    this->f("VALOR").setValue(dec("75"));
    this->f("OBSERVACAO").setValue(QStringLiteral("acima"));
    try {
        ds.post();
        FAIL() << "post went through";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Valor acima do limite."));
    }
    // The refused post leaves the edit state, the buffer and the change log as they were.
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_TRUE(ds.isModified());
    EXPECT_EQ(this->f("VALOR").asDecimal(), D("75"));
    EXPECT_EQ(this->f("OBSERVACAO").asString(), QStringLiteral("acima"));
    EXPECT_EQ(ds.changeCount(), 0);
    // Moving away first tries to post, and the same handler refuses it again.
    EXPECT_THROW(ds.next(), DbError) << "moving away posts, and the post is refused again";
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(this->tableRow(2), before);

    this->f("VALOR").setValue(dec("45.5"));
    ds.post();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    // With auto apply the post wrote row 2 and nothing stays pending; in memory the change waits
    // in the log.
    if constexpr (TypeParam::hasDatabase) {
        EXPECT_EQ(this->tableRow(2), QStringLiteral("B|BRUNO|45.50|2026-12-16|acima"));
        EXPECT_EQ(ds.changeCount(), 0);
    } else {
        EXPECT_EQ(ds.changeCount(), 1);
    }
}

TYPED_TEST(DataSetConformance, RequiredFieldsAndFieldValidationRefuseValues)
{
    ClientDataSet& ds = this->ds;
    this->f("NOME").setRequired(true);
    this->f("NOME").setDisplayLabel(QStringLiteral("Nome"));
    ds.append();
    this->f("ID_AGENDA_CALLCENTER").setValue(9);
    try {
        ds.post();
        FAIL() << "posted without the required field";
    } catch (const DbError& e) {
        // The message uses the display label set above, not the field name.
        EXPECT_EQ(e.message(), QStringLiteral("O campo 'Nome' deve ser preenchido."));
    }
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    // Each refused conversion throws: text into an integer, a fraction into an integer, an
    // impossible date, and a comma as decimal separator.
    EXPECT_THROW(this->f("ID_AGENDA_CALLCENTER").setValue(QStringLiteral("nove")), DbError);
    EXPECT_THROW(this->f("ID_AGENDA_CALLCENTER").setValue(QStringLiteral("9.5")), DbError);
    EXPECT_THROW(this->f("DATA_AGENDA").setValue(QStringLiteral("31/02/2026")), DbError);
    EXPECT_THROW(this->f("VALOR").setValue(QStringLiteral("1,5")), DbError) << "C notation only";
    EXPECT_EQ(this->f("ID_AGENDA_CALLCENTER").asInteger(), 9) << "a refused value leaves the old one";
    // onValidate receives the field and the proposed value; throwing refuses the value before it
    // is stored.
    this->f("NOME").onValidate = [](db::Field& fld, const QVariant& v) {
        if (v.toString().size() < 3)
            throw DbError(QStringLiteral("Nome curto demais para %1.").arg(fld.name()));
    };
    EXPECT_THROW(this->f("NOME").setValue(QStringLiteral("JO")), DbError);
    EXPECT_TRUE(this->f("NOME").isNull());
    this->f("NOME").setValue(QStringLiteral("JOANA"));
    this->f("DATA_AGENDA").setValue(QStringLiteral("05/01/2027"));
    // Empty text stores null in a numeric field instead of failing to convert.
    this->f("VALOR").setValue(QStringLiteral(""));
    ds.post();
    EXPECT_EQ(this->f("DATA_AGENDA").asDate(), QDate(2027, 1, 5));
    EXPECT_TRUE(this->f("VALOR").isNull()) << "empty text clears a number";
    // Setting flags also clears required, so NOME no longer blocks a post.
    db::SetFlagField(ds, {QStringLiteral("NOME")}, ProviderFlag::InUpdate);
    EXPECT_FALSE(this->f("NOME").isRequired()) << "SetFlagField clears required";
    EXPECT_EQ(this->f("NOME").providerFlags(), ProviderFlags(ProviderFlag::InUpdate));
    // FALTA does not exist, so the whole call throws and NOME keeps the flags set above.
    EXPECT_THROW(db::SetFlagField(ds, {QStringLiteral("NOME"), QStringLiteral("FALTA")}, {}), DbError);
    EXPECT_EQ(this->f("NOME").providerFlags(), ProviderFlags(ProviderFlag::InUpdate)) << "all or nothing";
}

// ------------------------------------------------------------ cursor

TYPED_TEST(DataSetConformance, CursorBookmarksAndIndexOrder)
{
    ClientDataSet& ds = this->ds;
    const int id = this->f("ID_AGENDA_CALLCENTER").index();
    std::vector<int> seen;
    // next() on the last row sets eof and leaves the cursor there, hence recNo() 6 after the loop.
    for (ds.first(); !ds.eof(); ds.next())
        seen.push_back(int(this->f("ID_AGENDA_CALLCENTER").asInteger()));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ds.recNo(), 6);
    seen.clear();
    for (ds.last(); !ds.bof(); ds.prior())
        seen.push_back(ds.value(ds.currentRow(), id).toInt());
    EXPECT_EQ(seen, (std::vector<int>{6, 5, 4, 3, 2, 1}));
    // A row past the end clamps to the last row.
    ds.moveTo(100);
    EXPECT_EQ(ds.recNo(), 6);
    // setRecNo is one-based, unlike moveTo.
    ds.setRecNo(3);
    EXPECT_EQ(this->f("NOME").asString(), QStringLiteral("CARLA"));
    // A RowId bookmark keeps pointing at this row across reordering and filtering.
    const db::RowId carla = ds.bookmark();

    // Sorts by TIPO ascending, then VALOR descending, keeping load order among equal keys. Null
    // sorts lowest: in the A group id 1 (10.50) comes before id 4 (null) under DESC, and ascending
    // VALOR below puts id 4 first.
    ds.setIndexFieldNames(QStringLiteral("TIPO;VALOR DESC"));
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{1, 4, 2, 5, 6, 3})) << "stable, nulls first";
    EXPECT_EQ(this->f("NOME").asString(), QStringLiteral("CARLA")) << "the current row stays";
    ds.setIndexFieldNames(QStringLiteral("VALOR"));
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{4, 2, 5, 1, 6, 3}));
    ASSERT_TRUE(this->go(2));
    ds.edit();
    // 50 falls between 28.50 and 100, so id 2 moves to fifth place.
    this->f("VALOR").setValue(dec("50"));
    ds.post();
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{4, 5, 1, 6, 2, 3})) << "a posted row takes its place in the order";
    EXPECT_EQ(this->f("ID_AGENDA_CALLCENTER").asInteger(), 2);
    // An empty list returns the rows to key order.
    ds.setIndexFieldNames(QString());
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_THROW(ds.setIndexFieldNames(QStringLiteral("NADA")), DbError);

    ds.setFilter(QStringLiteral("DATA_AGENDA = '16/12/2026'"));
    ds.setFiltered(true);
    // Turning on a filter moves the cursor to the first visible row.
    EXPECT_EQ(ds.recNo(), 1) << "a new filter starts at the first row";
    // A bookmark to a row hidden by the filter fails, and succeeds again once the filter is off.
    EXPECT_FALSE(ds.gotoBookmark(carla)) << "CARLA is filtered out";
    ds.setFiltered(false);
    ASSERT_TRUE(ds.gotoBookmark(carla));
    EXPECT_EQ(this->f("NOME").asString(), QStringLiteral("CARLA"));
}

// ------------------------------------------------------------ filter and aggregates

TYPED_TEST(DataSetConformance, AggregatesFollowFilterEditsAndDeletes)
{
    ClientDataSet& ds = this->ds;
    // 10.50 + 0.29 + 100.00 + 5.25 + 28.50 = 144.54; row 4's null VALOR is skipped, so five values
    // are counted.
    EXPECT_EQ(ds.sum(QStringLiteral("VALOR")), dec("144.54"));
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("VALOR_DOBRO")), D("289.08")) << "per-value scales";
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("ID_AGENDA_CALLCENTER")), D("21"));
    EXPECT_DOUBLE_EQ(ds.sumDouble(QStringLiteral("VALOR")), 144.54);
    EXPECT_EQ(ds.countNonNull(QStringLiteral("VALOR")), 5);
    EXPECT_EQ(ds.minValue(QStringLiteral("VALOR")), dec("0.29"));
    EXPECT_EQ(ds.maxValue(QStringLiteral("DATA_AGENDA")), QVariant(QDate(2026, 12, 18)));
    // Summing a text column throws.
    EXPECT_THROW(ds.sum(QStringLiteral("NOME")), DbError);

    ds.setFilter(QStringLiteral("TIPO IN ('A', 'B')"));
    ds.setFiltered(true);
    // Types A and B keep ids 1, 2 and 4: 10.50 + 0.29 + null = 10.79 over three rows.
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("VALOR")), D("10.79"));
    EXPECT_EQ(ds.countNonNull(QStringLiteral("VALOR")), 2);
    EXPECT_EQ(ds.recordCount(), 3);

    ASSERT_TRUE(this->go(4));
    ds.edit();
    this->f("VALOR").setValue(dec("1.005"));
    // The edit buffer is not counted until the post; afterwards 10.79 + 1.01 = 11.80, and row 4
    // now adds a third non-null value.
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("VALOR")), D("10.79")) << "posted values only";
    ds.post();
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("VALOR")), D("11.80"));
    EXPECT_EQ(ds.countNonNull(QStringLiteral("VALOR")), 3);

    ASSERT_TRUE(this->go(2));
    ds.edit();
    this->f("TIPO").setValue(QStringLiteral("X")); // leaves the filter when posted
    ds.post();
    // Row 2 no longer matches the filter after its post: 11.80 - 0.29 = 11.51.
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("VALOR")), D("11.51"));

    ASSERT_TRUE(this->go(1));
    ds.deleteRecord();
    // Only row 4's 1.01 remains visible after row 1 is deleted.
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("VALOR")), D("1.01"));
    EXPECT_EQ(ds.minValue(QStringLiteral("VALOR")), dec("1.01"));
    ds.setFiltered(false);
    // 144.54 - 10.50 for the deleted row + 1.01 for row 4's new value = 135.05.
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("VALOR")), D("135.05"));
    EXPECT_EQ(ds.recordCount(), 5);

    // the grid's own filter comes on top of the dataset's
    const int nome = this->f("NOME").index();
    // The predicate sees stored rows by RowId and applies on top of the filter; it keeps names
    // containing a plain 'A'.
    ds.setRowPredicate([nome](const ClientDataSet& d, db::RowId r) { return d.rowValue(r, nome).toString().contains(u'A'); });
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{3, 4, 5})); // FÁBIO has no plain A
    ds.setFilter(QStringLiteral("VALOR < 10"));
    ds.setFiltered(true);
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{4, 5}));
    // With VALOR < 10 as well, ids 4 and 5 remain: 1.01 + 5.25 = 6.26. Without the predicate, id
    // 2's 0.29 comes back, making 6.55.
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("VALOR")), D("6.26"));
    ds.setRowPredicate(nullptr);
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("VALOR")), D("6.55"));
}

TYPED_TEST(DataSetConformance, FilterErrorsAreLoudAndKeepTheFilterInForce)
{
    ClientDataSet& ds = this->ds;
    ds.setFilter(QStringLiteral("TIPO = 'A'"));
    ds.setFiltered(true);
    // Unterminated string, unknown field and unbalanced parenthesis are each refused.
    EXPECT_THROW(ds.setFilter(QStringLiteral("TIPO = 'A")), db::FilterError);
    EXPECT_THROW(ds.setFilter(QStringLiteral("CAMPO_QUALQUER = 1")), db::FilterError);
    EXPECT_THROW(ds.setFilter(QStringLiteral("(TIPO = 'A'")), db::FilterError);
    // Comparing a decimal with text fails with DbError when the filter is set.
    EXPECT_THROW(ds.setFilter(QStringLiteral("VALOR = 'dez'")), DbError);
    // Every refused filter leaves the previous one in force and its rows visible.
    EXPECT_EQ(ds.filter(), QStringLiteral("TIPO = 'A'"));
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{1, 4}));
}

// ------------------------------------------------------------ locate

TYPED_TEST(DataSetConformance, LocateFindsByKeyAndFollowsChanges)
{
    ClientDataSet& ds = this->ds;
    using db::LocateOption;
    EXPECT_TRUE(ds.locate(QStringLiteral("ID_AGENDA_CALLCENTER"), 5));
    EXPECT_EQ(ds.recNo(), 5);
    // Field names ignore case, and the text "3" converts to the integer key.
    EXPECT_TRUE(ds.locate(QStringLiteral("id_agenda_callcenter"), QStringLiteral("3")));
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_FALSE(ds.locate(QStringLiteral("ID_AGENDA_CALLCENTER"), 42));
    // 2.5 matches no integer key; it is not truncated to 2.
    EXPECT_FALSE(ds.locate(QStringLiteral("ID_AGENDA_CALLCENTER"), 2.5));
    EXPECT_EQ(ds.recNo(), 3) << "not found: the cursor stays";
    // Names are split on ';' and trimmed; a null key value matches a null column, which finds row
    // 4.
    EXPECT_TRUE(ds.locate(QStringLiteral("TIPO;  DATA_AGENDA"), QVariantList{"A", Null}));
    EXPECT_EQ(this->f("NOME").asString(), QStringLiteral("DAVI"));
    // Decimals match by value, so 5.250 finds 5.25, and the integer 100 finds 100.00.
    EXPECT_TRUE(ds.locate(QStringLiteral("VALOR"), dec("5.250")));
    EXPECT_EQ(this->f("NOME").asString(), QStringLiteral("ELISA"));
    EXPECT_TRUE(ds.locate(QStringLiteral("VALOR"), 100));
    EXPECT_EQ(this->f("NOME").asString(), QStringLiteral("CARLA"));
    // The default match is exact and case-sensitive; the two options together let a lowercase
    // fragment find row 6.
    EXPECT_FALSE(ds.locate(QStringLiteral("NOME"), QStringLiteral("fáb")));
    EXPECT_TRUE(ds.locate(QStringLiteral("NOME"), QStringLiteral("fáb"), LocateOption::CaseInsensitive | LocateOption::PartialKey));
    EXPECT_EQ(this->f("ID_AGENDA_CALLCENTER").asInteger(), 6);
    EXPECT_EQ(ds.lookup(QStringLiteral("ID_AGENDA_CALLCENTER"), {2}, QStringLiteral("NOME")), QVariant(QStringLiteral("BRUNO")));
    EXPECT_EQ(ds.recNo(), 6) << "lookup does not move";
    // Two field names with one value throws.
    EXPECT_THROW(ds.locate(QStringLiteral("TIPO;NOME"), QVariantList{"A"}), DbError);

    // the key index follows edits of the key and of the visible rows
    ASSERT_TRUE(this->go(2));
    ds.edit();
    // After the key changes, locate finds the row by its new value only.
    this->f("ID_AGENDA_CALLCENTER").setValue(20);
    ds.post();
    EXPECT_FALSE(this->go(2));
    EXPECT_TRUE(this->go(20));
    EXPECT_EQ(ds.recNo(), 2);
    ds.setFilter(QStringLiteral("TIPO <> 'A'"));
    ds.setFiltered(true);
    // The filter hides ids 1 and 4, so the visible rows are 20, 3, 5 and 6 and id 3 is second.
    EXPECT_FALSE(this->go(1)) << "locate searches the visible rows";
    EXPECT_TRUE(this->go(3));
    EXPECT_EQ(ds.recNo(), 2);
}

// ------------------------------------------------------------ writing back

TYPED_TEST(DataSetConformance, SetFlagKeyUpdatesByTheKeyAlone)
{
    if constexpr (!TypeParam::hasDatabase)
        GTEST_SKIP() << "writing back needs a database";
    ClientDataSet& ds = this->ds;
    db::Provider& p = *this->backend.provider();
    // Someone else changes other columns of the row: a key-only update still finds it.
    this->backend.adminExec(QStringLiteral("UPDATE public.ds_agenda SET valor = 0.30, observacao = 'outro' WHERE id_agenda_callcenter = 2"));
    ASSERT_TRUE(this->go(2));
    ds.edit();
    this->f("NOME").setValue(QStringLiteral("BRUNA"));
    // The computed field accepts the value in the buffer, but having no flags it is left out of
    // the UPDATE.
    this->f("NOME_MAIUSCULO").setValue(QStringLiteral("IGNORADO")); // computed: never written
    ds.post();
    p.clearAppliedStatements();
    // With 0 errors allowed a failure throws, so a return of 0 means every change was applied.
    EXPECT_EQ(ds.applyUpdates(0), 0);
    // SET lists only the changed column, and WHERE only the key.
    EXPECT_EQ(p.appliedStatements(),
              QStringList{QStringLiteral("UPDATE public.ds_agenda SET \"nome\" = :P1 WHERE \"id_agenda_callcenter\" = :P2")});
    // Only nome was written, so the other session's valor and observacao survive.
    EXPECT_EQ(this->tableRow(2), QStringLiteral("B|BRUNA|0.30|2026-12-16|outro"));
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Unmodified);

    // Without a key every InWhere column identifies the row (nulls as IS NULL):
    // the change behind the dataset's back is then noticed.
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (ds.field(i).providerFlags() != ProviderFlags())
            ds.field(i).setProviderFlags(ProviderFlag::InUpdate | ProviderFlag::InWhere);
    ASSERT_TRUE(this->go(1));
    ds.edit();
    this->f("TIPO").setValue(QStringLiteral("B"));
    ds.post();
    // statementFor builds the statement for one row without running it.
    const auto st = p.statementFor(ds, ds.bookmark());
    // WHERE compares each InWhere column with its old value. The null OBSERVACAO becomes IS NULL
    // with no parameter, which is why six values go with seven comparisons.
    EXPECT_EQ(st.sql, QStringLiteral("UPDATE public.ds_agenda SET \"tipo\" = :P1 WHERE \"id_agenda_callcenter\" = :P2 AND \"tipo\" = :P3"
                                     " AND \"nome\" = :P4 AND \"valor\" = :P5 AND \"data_agenda\" = :P6 AND \"observacao\" IS NULL"));
    EXPECT_EQ(st.values, (QVariantList{"B", 1, "A", "ANA", dec("10.50"), QDate(2026, 12, 16)}));
    // Changes a column the WHERE checks, so the UPDATE matches no row and the apply throws.
    this->backend.adminExec(QStringLiteral("UPDATE public.ds_agenda SET nome = 'ANNA' WHERE id_agenda_callcenter = 1"));
    try {
        ds.applyUpdates(0);
        FAIL() << "applied over another user's change";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
    }
    // The refused change stays pending, and the table keeps the other session's value.
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(this->tableRow(1), QStringLiteral("A|ANNA|10.50|2026-12-16|<null>"));
}

TYPED_TEST(DataSetConformance, InsertAndDeleteWriteOnlyRealColumns)
{
    if constexpr (!TypeParam::hasDatabase)
        GTEST_SKIP() << "writing back needs a database";
    ClientDataSet& ds = this->ds;
    db::Provider& p = *this->backend.provider();
    ds.append();
    ds.fieldByName(u"ID_AGENDA_CALLCENTER").setValue(7);
    ds.fieldByName(u"NOME").setValue(QStringLiteral("O'HARA"));
    // The field keeps two places, so 3.333 is stored as 3.33.
    ds.fieldByName(u"VALOR").setValue(dec("3.333"));
    ds.fieldByName(u"VALOR_DOBRO").setValue(dec("6.66"));
    ds.fieldByName(u"NOME_MAIUSCULO").setValue(QStringLiteral("X"));
    ds.post();
    ASSERT_TRUE(this->go(3));
    ds.deleteRecord();
    p.clearAppliedStatements();
    ds.applyUpdates(0);
    // The INSERT lists only the three columns that got values, never the computed ones; the DELETE
    // identifies the row by the key alone.
    EXPECT_EQ(p.appliedStatements(),
              (QStringList{QStringLiteral("INSERT INTO public.ds_agenda (\"id_agenda_callcenter\", \"nome\", \"valor\") VALUES (:P1, :P2, :P3)"),
                           QStringLiteral("DELETE FROM public.ds_agenda WHERE \"id_agenda_callcenter\" = :P1")}));
    // TIPO and the date are null, so concat_ws drops them and only the name and value remain.
    EXPECT_EQ(this->tableRow(7), QStringLiteral("O'HARA|3.33|<null>"));
    EXPECT_EQ(this->tableRow(3), QString());
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(this->visibleIds(), (std::vector<int>{1, 2, 4, 5, 6, 7}));
    // deleting the row inserted and applied before deletes it in the table
    ASSERT_TRUE(this->go(7));
    // This insert was already merged by the apply, so deleting the row now issues a real DELETE.
    ds.deleteRecord();
    ds.applyUpdates(0);
    EXPECT_EQ(this->tableRow(7), QString());
}

TYPED_TEST(DataSetConformance, AFailedApplyLeavesEveryChangePendingAndTheTableUntouched)
{
    ClientDataSet& ds = this->ds;
    ASSERT_TRUE(this->go(1));
    ds.edit();
    this->f("OBSERVACAO").setValue(QStringLiteral("primeiro"));
    ds.post();
    ds.append();
    // Reuses row 2's key, so the table will refuse this insert.
    this->f("ID_AGENDA_CALLCENTER").setValue(2); // the key of an existing row
    this->f("NOME").setValue(QStringLiteral("DUPLICADO"));
    ds.post();
    if constexpr (!TypeParam::hasDatabase) {
        // Without a provider the apply throws and both changes stay pending.
        EXPECT_THROW(ds.applyUpdates(0), DbError) << "no provider to write through";
        EXPECT_EQ(ds.changeCount(), 2);
        return;
    }
    try {
        ds.applyUpdates(0);
        FAIL() << "duplicate key applied";
    } catch (const DbError& e) {
        // 23505 is PostgreSQL's unique-violation SQLSTATE.
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
    }
    EXPECT_EQ(ds.changeCount(), 2);
    // With no errors allowed the whole apply is rolled back, including the valid update of row 1.
    EXPECT_EQ(this->tableRow(1), QStringLiteral("A|ANA|10.50|2026-12-16|<null>")) << "the good row was rolled back too";
    EXPECT_EQ(this->backend.conn.transactionDepth(), 0);

    // Allowing errors: the good row is written and merged, the bad one stays pending.
    EXPECT_EQ(ds.applyUpdates(-1), 1);
    ASSERT_EQ(ds.lastApplyErrors().size(), 1);
    EXPECT_EQ(ds.lastApplyErrors().first().sqlState(), QStringLiteral("23505"));
    EXPECT_EQ(this->tableRow(1), QStringLiteral("A|ANA|10.50|2026-12-16|primeiro"));
    EXPECT_EQ(ds.changeCount(), 1);
    // The cursor is still on the duplicate row, which remains an insert.
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Inserted);

    // With auto apply a failing post throws and keeps the row's change pending.
    ds.setAutoApply(true);
    ds.edit();
    this->f("NOME").setValue(QStringLiteral("AINDA DUPLICADO"));
    // Unlike a beforePost refusal, a failed auto apply leaves the dataset in Browse with the
    // change pending.
    EXPECT_THROW(ds.post(), DbError);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.changeCount(), 1);
    ds.edit();
    // A free key lets the pending insert go through; null columns drop out of tableRow's text.
    this->f("ID_AGENDA_CALLCENTER").setValue(8);
    ds.post();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(this->tableRow(8), QStringLiteral("AINDA DUPLICADO|<null>"));

    // Inside the caller's transaction the apply is a savepoint: rolling the
    // caller back undoes it.
    {
        // While the caller's transaction is open, the apply runs inside it, so the depth reads 1
        // after the post.
        db::Transaction outer(this->backend.conn);
        ASSERT_TRUE(this->go(5));
        ds.edit();
        this->f("TIPO").setValue(QStringLiteral("Z"));
        ds.post();
        EXPECT_EQ(this->backend.conn.transactionDepth(), 1);
        outer.rollback();
    }
    EXPECT_EQ(this->tableRow(5), QStringLiteral("C|ELISA|5.25|2026-12-16|<null>"));
    // Rolling back the outer transaction undoes the write, and the dataset brings the change back
    // as pending.
    EXPECT_EQ(ds.changeCount(), 1) << "the rolled-back row is pending again";
    ASSERT_TRUE(this->go(5));
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Modified);
}

// ------------------------------------------------------------ in-memory specifics

class RecordingObserver : public db::DataSetObserver {
public:
    // Each notice is logged in the order the dataset sends it, with the row index or field name it
    // carries.
    std::vector<std::string> log;
    void aboutToReset(ClientDataSet&) override { log.push_back("aboutToReset"); }
    void rowsReset(ClientDataSet&) override { log.push_back("reset"); }
    void aboutToInsertRow(ClientDataSet&, int r) override { log.push_back("aboutToInsert " + std::to_string(r)); }
    void rowInserted(ClientDataSet&, int r) override { log.push_back("inserted " + std::to_string(r)); }
    void aboutToRemoveRow(ClientDataSet&, int r) override { log.push_back("aboutToRemove " + std::to_string(r)); }
    void rowRemoved(ClientDataSet&, int r) override { log.push_back("removed " + std::to_string(r)); }
    void rowChanged(ClientDataSet&, int r) override { log.push_back("changed " + std::to_string(r)); }
    void currentChanged(ClientDataSet&, int r) override { log.push_back("current " + std::to_string(r)); }
    // The state is logged as the integer value of DataSetState.
    void stateChanged(ClientDataSet& d) override { log.push_back("state " + std::to_string(int(d.state()))); }
    void fieldChanged(ClientDataSet&, db::Field& f) override { log.push_back("field " + f.name().toStdString()); }
};

TEST(DataSetObservers, HearEveryChangeOnceAndOnlyWhenControlsAreEnabled)
{
    ClientDataSet ds(QStringLiteral("CDS"));
    // A temporary backend is enough here, since open() only fills the dataset.
    MemoryBackend().open(ds);
    RecordingObserver a, b;
    ds.addObserver(&a);
    ds.addObserver(&b);
    using L = std::vector<std::string>;
    ds.moveTo(1);
    ds.insert();
    ds.fieldByName(u"NOME").setValue(QStringLiteral("NOVO"));
    ds.post();
    // moveTo, the insert at row 1, the field write and the post each notify in order; the post
    // sends the row change again before the state returns.
    EXPECT_EQ(a.log, (L{"current 1", "aboutToInsert 1", "inserted 1", "state 3", "current 1", "field NOME", "changed 1",
                        "changed 1", "state 1"}));
    // Each registered observer receives the same sequence.
    EXPECT_EQ(a.log, b.log);
    a.log.clear();
    ds.deleteRecord();
    // After the delete, the next row moves into index 1 and becomes current.
    EXPECT_EQ(a.log, (L{"aboutToRemove 1", "removed 1", "current 1"}));
    ds.removeObserver(&b);
    a.log.clear();
    b.log.clear();
    // While controls are disabled, the filter and the move send nothing; enableControls replaces
    // them with one reset, the state and the current row.
    ds.disableControls();
    ds.setFilter(QStringLiteral("TIPO = 'A'"));
    ds.setFiltered(true);
    ds.last();
    EXPECT_TRUE(a.log.empty());
    ds.enableControls();
    EXPECT_EQ(a.log, (L{"aboutToReset", "reset", "state 1", "current 1"}));
    // b was removed before the disable, so it hears nothing.
    EXPECT_TRUE(b.log.empty());
}

TEST(DataSetCalculatedFields, AreFilledForEveryRowAndFollowTheEditBuffer)
{
    ClientDataSet ds(QStringLiteral("CDS_Item"));
    // Fields added before a createDataSet() call with no arguments become its structure.
    ds.addField(FieldDef{.name = "QUANTIDADE", .type = FieldType::Decimal, .scale = 3});
    ds.addField(FieldDef{.name = "PRECO", .type = FieldType::Decimal, .scale = 4});
    ds.addField(FieldDef{.name = "TOTAL", .type = FieldType::Decimal, .scale = 2, .kind = FieldKind::Calculated});
    // An internal field can be written while editing, like a data field, and keeps no provider
    // flags.
    ds.addField(FieldDef{.name = "FLAG", .type = FieldType::Int16, .kind = FieldKind::Internal});
    int calls = 0;
    // Runs for each row as it is loaded and again while a field changes in the edit buffer. The
    // total is truncated to two places: 100 * 0.285 = 28.50 and 2.5 * 3.3333 = 8.33325, which
    // gives 8.33, so the two rows sum to 36.83.
    ds.events.onCalcFields = [&calls](ClientDataSet& d) {
        ++calls;
        const Decimal total = (d.fieldByName(u"QUANTIDADE").asDecimal() * d.fieldByName(u"PRECO").asDecimal()).truncatedTo(2);
        d.fieldByName(u"TOTAL").setValue(QVariant::fromValue(total));
        EXPECT_THROW(d.fieldByName(u"PRECO").setValue(1), DbError) << "only calculated fields inside onCalcFields";
    };
    ds.createDataSet();
    // Values fill the data fields in order; TOTAL is left to onCalcFields and FLAG stays null.
    ds.appendRecord({dec("100"), dec("0.285")});
    ds.appendRecord({dec("2.5"), dec("3.3333")});
    ds.first();
    EXPECT_EQ(ds.fieldByName(u"TOTAL").asString(), QStringLiteral("28.50"));
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("TOTAL")), D("36.83"));
    EXPECT_EQ(ds.fieldByName(u"TOTAL").providerFlags(), ProviderFlags());
    EXPECT_EQ(ds.fieldByName(u"FLAG").providerFlags(), ProviderFlags());
    ds.edit();
    // Outside onCalcFields a calculated field refuses writes, even in edit state.
    EXPECT_THROW(ds.fieldByName(u"TOTAL").setValue(1), DbError);
    ds.fieldByName(u"QUANTIDADE").setValue(dec("10"));
    // 10 * 0.285 = 2.85; after the post the sum is 2.85 + 8.33 = 11.18.
    EXPECT_EQ(ds.fieldByName(u"TOTAL").asString(), QStringLiteral("2.85")) << "recalculated while editing";
    ds.fieldByName(u"FLAG").setValue(1);
    ds.post();
    EXPECT_EQ(ds.sumDecimal(QStringLiteral("TOTAL")), D("11.18"));
    EXPECT_EQ(ds.fieldByName(u"FLAG").asInteger(), 1);
    // Called at least once per loaded row and again on the edit.
    EXPECT_GT(calls, 3);
}

TEST(DataSetLoad, ReadsEveryServerTypeExactly)
{
    VELNO_REQUIRE_DB();
    testsupport::TestDatabase tdb;
    db::Connection c;
    c.setParams(tdb.params());
    c.open();
    // One row with a column of each server type, including bigint extremes, fixed, free and tiny
    // numerics, NaN, byte data, empty text and typed nulls.
    db::Query q(c, QStringLiteral(
        "SELECT (-9223372036854775807 - 1)::bigint AS b_min, 9223372036854775807::bigint AS b_max, (-32768)::smallint AS s,"
        " 123456 AS i, (-12.345)::numeric(10,3) AS d_fix, 1.5::numeric(10,3) AS d_pad, 1/3::numeric AS d_free,"
        " 12345678901234.5678::numeric AS d_big, -0.000001::numeric AS d_tiny, 0.1::float8 AS f, 'NaN'::float8 AS f_nan,"
        " true AS t, DATE '2026-12-16' AS dt, TIMESTAMP '2026-12-16 08:55:17.123456' AS ts,"
        " TIMESTAMPTZ '2026-12-16 08:55:17.5-03' AS tz, '\\x00ff'::bytea AS bl, ''::text AS vazio,"
        " NULL::text AS nulo, 'ação'::varchar(10) AS acento, NULL::numeric(5,2) AS d_nulo, NULL::date AS data_nula,"
        " 1234567890::numeric(10) AS n10, :P AS par"));
    // :P is bound before the provider opens the query.
    q.setParam(QStringLiteral("P"), QStringLiteral("x"));
    db::Provider p(q);
    ClientDataSet ds(QStringLiteral("CDS_Tipos"));
    ds.setProvider(&p);
    ds.open();
    auto F = [&](const char* n) -> db::Field& { return ds.fieldByName(QString::fromLatin1(n)); };
    EXPECT_EQ(F("B_MIN").asInteger(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(F("B_MAX").asInteger(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(F("S").value(), QVariant(-32768));
    EXPECT_EQ(F("I").type(), FieldType::Int32);
    // Fixed numerics keep their declared scale (1.5 reads "1.500"), and a free numeric keeps up to
    // 18 places.
    EXPECT_EQ(F("D_FIX").asDecimal().toString(), QStringLiteral("-12.345"));
    EXPECT_EQ(F("D_PAD").asDecimal().toString(), QStringLiteral("1.500"));
    EXPECT_EQ(F("D_FREE").asDecimal().toString(), QStringLiteral("0.333333333333333333")) << "18 places kept";
    EXPECT_EQ(F("D_BIG").asDecimal().toString(), QStringLiteral("12345678901234.5678"));
    EXPECT_EQ(F("D_TINY").asString(), QStringLiteral("-0.000001"));
    EXPECT_EQ(F("F").asDouble(), 0.1);
    EXPECT_TRUE(std::isnan(F("F_NAN").asDouble()));
    EXPECT_TRUE(F("T").asBoolean());
    EXPECT_EQ(F("DT").asDate(), QDate(2026, 12, 16));
    // The microseconds are cut to milliseconds, since QTime holds no finer precision.
    EXPECT_EQ(F("TS").asDateTime(), QDateTime(QDate(2026, 12, 16), QTime(8, 55, 17, 123)));
    EXPECT_EQ(F("TZ").asDateTime().time(), QTime(8, 55, 17, 500)) << "the server's wall clock";
    EXPECT_EQ(F("BL").value(), QVariant(QByteArray("\x00\xff", 2)));
    EXPECT_FALSE(F("VAZIO").isNull());
    EXPECT_TRUE(F("NULO").isNull());
    EXPECT_EQ(F("ACENTO").asString(), QString::fromUtf8("ação"));
    // The declared varchar length becomes the field size.
    EXPECT_EQ(F("ACENTO").size(), 10);
    EXPECT_TRUE(F("D_NULO").isNull());
    EXPECT_TRUE(F("DATA_NULA").isNull());
    EXPECT_EQ(F("N10").asDecimal(), D("1234567890"));
    EXPECT_EQ(F("PAR").asString(), QStringLiteral("x"));

    // A number no 64-bit mantissa holds stops the open, naming the field.
    db::Query big(c, QStringLiteral("SELECT 1 AS a, 99999999999999999999.99::numeric AS enorme"));
    db::Provider pb(big);
    ClientDataSet huge(QStringLiteral("CDS_Enorme"));
    huge.setProvider(&pb);
    try {
        huge.open();
        FAIL() << "opened a value that does not fit";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ENORME"))) << e.message().toStdString();
    }
    // The failed open leaves the dataset inactive.
    EXPECT_FALSE(huge.isActive());
}

TEST(ProviderTable, ComesFromASimpleSelectUnlessSetExplicitly)
{
    struct Case { const char* sql; const char* table; };
    // A single table with no join, subquery, function or union gives its name as written, without
    // alias or FOR UPDATE; anything else gives "".
    const Case cases[] = {
        {"SELECT * FROM VELNO_CRM.AGENDA_CALLCENTER WHERE ID = :ID", "VELNO_CRM.AGENDA_CALLCENTER"},
        {"select a.x, a.y\n  from velno_ven.pedido a\n order by 1", "velno_ven.pedido"},
        {"SELECT X FROM T AS Z", "T"},
        {"SELECT X FROM T FOR UPDATE", "T"},
        {"SELECT a.x, b.y FROM t a JOIN u b ON b.k = a.k", ""},
        {"SELECT x FROM t, u", ""},
        {"SELECT (SELECT max(y) FROM u) AS m, x FROM t", ""},
        {"SELECT x FROM pkg.ppl_lista(:a, :b)", ""},
        {"SELECT x FROM t UNION SELECT x FROM u", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::Provider::tableFromSelect(QString::fromLatin1(c.sql)), QString::fromLatin1(c.table)) << c.sql;

    // Provider construction, table detection and statement building need no open connection.
    db::Connection conn; // never opened
    db::Query q(conn, QStringLiteral("SELECT * FROM velno_crm.agenda_callcenter"));
    db::Provider p(q);
    EXPECT_EQ(p.updateTable(), QStringLiteral("velno_crm.agenda_callcenter"));
    p.setUpdateTable(QStringLiteral("VELNO_CRM.OUTRA"));
    EXPECT_EQ(p.updateTable(), QStringLiteral("VELNO_CRM.OUTRA"));
    // Semicolons, three-part names, quotes, a leading digit and spaces are refused, and the table
    // set before is kept.
    for (const char* bad : {"t; DROP TABLE x", "a.b.c", "\"t\"", "1abc", "t x"})
        EXPECT_THROW(p.setUpdateTable(QString::fromLatin1(bad)), DbError) << bad;
    EXPECT_EQ(p.updateTable(), QStringLiteral("VELNO_CRM.OUTRA"));

    // Without any table the write is refused loudly.
    db::Query joined(conn, QStringLiteral("SELECT a.x FROM t a JOIN u b ON b.k = a.k"));
    db::Provider pj(joined);
    ClientDataSet ds(QStringLiteral("CDS_Junta"));
    ds.createDataSet({FieldDef{.name = "X", .type = FieldType::Int32}});
    ds.appendRecord({1});
    try {
        // With no table found and none set, building a statement throws and names the dataset.
        pj.statementFor(ds, ds.bookmark());
        FAIL() << "no table, yet a statement";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tabela de atualização não definida para o conjunto de dados CDS_Junta."));
    }
}

} // namespace
