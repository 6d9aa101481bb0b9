// The code look-up dialog: statement layout, in-memory and database search,
// results, the older members' differences, hostile search words.
#include "framework/Dialogs.h"
#include "db/GlobalLibrary.h"
#include "testsupport/ModalSeam.h"
#include "framework/PesquisaGlobal.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace fw::pesquisa;

// Gives GoogleTest a readable printer for QString in failure messages. It is declared in Qt's
// namespace so argument-dependent lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// --- pieces without a database ----------------------------------------------------

TEST(PesquisaAliases, SplitsAliasesFromTheStatement)
{
    // splitAliases removes each double-quoted alias, and an AS before it, leaving the surrounding
    // whitespace. For example, `id "Código", descricao "Descrição" FROM t` becomes `id , descricao
    // FROM t`. Captions are collected in order without repeats. Quotes inside string literals or
    // comments are not aliases, a doubled quote inside an alias becomes one quote, and "gas"
    // ending in "as" is not taken as AS.
    const struct {
        const char* sql;
        const char* select;
        QStringList campos;
    } cases[] = {
        {R"(SELECT id "Código", descricao "Descrição" FROM t)", "SELECT id , descricao  FROM t",
         {"Código", "Descrição"}},
        {R"(SELECT id AS "Código", nome as "Nome" FROM t)", "SELECT id , nome  FROM t", {"Código", "Nome"}},
        {R"(SELECT a "X", b "Y", c "X" FROM t)", "SELECT a , b , c  FROM t", {"X", "Y"}},        // no repeats
        {R"(SELECT a "Nome", b "Nome Fantasia" FROM t)", "SELECT a , b  FROM t", {"Nome", "Nome Fantasia"}},
        {R"(SELECT 'a "b"' "T" FROM t WHERE x = 'it''s')", R"(SELECT 'a "b"'  FROM t WHERE x = 'it''s')", {"T"}},
        {"SELECT a -- \"not\"\n, b /* \"no\" */ \"B\" FROM t", "SELECT a -- \"not\"\n, b /* \"no\" */  FROM t", {"B"}},
        {R"(SELECT alias "a""b" FROM t)", "SELECT alias  FROM t", {"a\"b"}},
        {"SELECT id, gas \"G\" FROM t", "SELECT id, gas  FROM t", {"G"}}, // "gas" is not "AS"
        {"SELECT id FROM t", "SELECT id FROM t", {}},
    };
    for (const auto& c : cases) {
        const Aliases a = splitAliases(QString::fromUtf8(c.sql));
        EXPECT_EQ(a.select, QString::fromUtf8(c.select)) << c.sql;
        EXPECT_EQ(a.campos, c.campos) << c.sql;
    }
}

TEST(PesquisaPredicado, BoundForTheDatabaseQuotedForTheFilter)
{
    // For the database, the word never enters the statement text: it goes into the bound value,
    // trimmed and wrapped in % according to the operator (" ab " with Iniciado gives "ab%"). The
    // filter form writes the same pattern between single quotes as given, as the last case shows.
    const struct {
        const char* op;
        const char* word;
        const char* dbText;
        const char* bound;
        const char* filter;
    } cases[] = {
        {"Iniciado", " ab ", "LIKE :PESQUISA_PALAVRA", "ab%", "LIKE 'ab%'"},
        {"Finalizado", "ab", "LIKE :PESQUISA_PALAVRA", "%ab", "LIKE '%ab'"},
        {"Contendo", "ab", "LIKE :PESQUISA_PALAVRA", "%ab%", "LIKE '%ab%'"},
        {"=", "5", "= :PESQUISA_PALAVRA", "5", "= '5'"},
        {"<", "5", "< :PESQUISA_PALAVRA", "5", "< '5'"},
        {"<=", "5", "<= :PESQUISA_PALAVRA", "5", "<= '5'"},
        {">", "5", "> :PESQUISA_PALAVRA", "5", "> '5'"},
        {">=", "5", ">= :PESQUISA_PALAVRA", "5", ">= '5'"},
        {"<>", "5", "<> :PESQUISA_PALAVRA", "5", "<> '5'"},
        {"Contendo", "x'; DROP TABLE t; --", "LIKE :PESQUISA_PALAVRA", "%x'; DROP TABLE t; --%",
         "LIKE '%x'; DROP TABLE t; --%'"},
    };
    for (const auto& c : cases) {
        const Condition cond = predicadoBanco(QString::fromUtf8(c.op), QString::fromUtf8(c.word));
        EXPECT_EQ(cond.text, QString::fromUtf8(c.dbText));
        EXPECT_EQ(cond.value.toString(), QString::fromUtf8(c.bound));
        EXPECT_EQ(predicadoFiltro(QString::fromUtf8(c.op), QString::fromUtf8(c.word)), QString::fromUtf8(c.filter));
    }
    // An operator that is not one of operatorItems is rejected with db::DbError.
    EXPECT_THROW(predicadoBanco(QStringLiteral("OR 1=1 --"), QStringLiteral("x")), db::DbError);
    // The operator enum values (Iniciado, Contendo, MaiorIgual, ...) are used as cbOperador
    // indexes below, so they depend on this order.
    EXPECT_EQ(operatorItems(), (QStringList{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}));
}

// --- against the database ---------------------------------------------------------

const QString kTipos = QStringLiteral(
    "SELECT id_tipo_ocorrencia \"Código\", descricao \"Descrição\", acao \"Ação\" FROM velno_crm.tipo_ocorrencia");

class Pesquisa : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // s_db stays null when no database is available, so SetUp must check VELNO_REQUIRE_DB
        // before touching it.
        if (!testsupport::databaseAvailable())
            return;
        s_db = new testsupport::TestDatabase;
        s_db->adminExec(QStringLiteral(
            "CREATE TABLE public.pesquisa_teste (codigo numeric(5) PRIMARY KEY, descricao varchar(4000))"));
        s_db->adminExec(QStringLiteral("GRANT SELECT ON public.pesquisa_teste TO velno_user"));
        // The rows hold characters that matter in LIKE and SQL (quote, %, _, --, ;). The NULL
        // description is why a "%" search later finds 7 of the 8 rows. Code 15 shows the
        // difference between comparing text and comparing numbers.
        s_db->adminExec(QStringLiteral(
            "INSERT INTO public.pesquisa_teste VALUES (1, 'COPO D''AGUA'), (2, '100% ALGODAO'), (3, 'A_B'),"
            " (4, 'X--Y;'), (5, 'AB'), (6, 'ABC'), (7, NULL), (15, 'QUINZE')"));
    }
    static void TearDownTestSuite()
    {
        // Deleting a null s_db, when the suite never created one, does nothing.
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        conn.setParams(s_db->params());
        // The after-connect hook is set before open so it runs on this connection.
        conn.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
        conn.open();
    }
    // selectAll makes the new text replace the old, and an empty text becomes a Backspace over the
    // selection, so every change goes through the edit like user input. Long texts, texts outside
    // Latin-1, and texts containing that one character go through setText, which is a single edit
    // and so a single filter attempt.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else if (text.size() > 200 || QString::fromLatin1(text.toLatin1()) != text || text.contains(QChar(0xE7)))
            edit->setText(text); // keyClicks types ASCII only, and slowly
        else
            QTest::keyClicks(edit, text);
    }
    // Collects one column's text for every record the dataset currently exposes, in its current
    // order, so filters and sorting show up in the result.
    static QStringList column(const db::ClientDataSet& ds, int col)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.text(r, col);
        return out;
    }
    // Only visible columns are listed, so hidden ones such as ROWID do not appear.
    static QStringList headers(QTableView* grid)
    {
        QStringList out;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                out << grid->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    static testsupport::TestDatabase* s_db;
    db::Connection conn;
};
testsupport::TestDatabase* Pesquisa::s_db = nullptr;

TEST_F(Pesquisa, InMemoryWordSearch)
{
    TF_PesquisaGlobal_vn dlg(conn);
    testsupport::ModalSeam seam;
    // All these checks run inside the dialog's modal loop, driven by the seam; the driver ends by
    // clicking B_OK so that Open can return.
    seam.expect(QStringLiteral("F_PesquisaGlobal_vn"), [&](QDialog*) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Pesquisa "));
        EXPECT_EQ(dlg.Tag, 1);
        EXPECT_TRUE(dlg.pnlPesquisa->isVisible());
        EXPECT_EQ(dlg.focusWidget(), dlg.edtProcurar);
        EXPECT_FALSE(dlg.B_Localizar->isEnabled());
        EXPECT_EQ(dlg.B_Localizar->toolTip(), QStringLiteral("Localiza um registro"));
        // Captions from the aliases, fields with the underlying names.
        EXPECT_EQ(headers(dlg.grdPesquisa), (QStringList{"Código", "Descrição", "Ação"}));
        // In this mode, captions come from the aliases while the dataset fields keep the
        // upper-cased column names.
        EXPECT_EQ(dlg.cdsPesquisa.field(0).name(), QStringLiteral("ID_TIPO_OCORRENCIA"));
        EXPECT_EQ(dlg.cdsPesquisa.field(1).name(), QStringLiteral("DESCRICAO"));
        EXPECT_EQ(items(dlg.cbCampo), (QStringList{"Código", "Descrição", "Ação"}));
        EXPECT_EQ(dlg.cbCampo->currentText(), QStringLiteral("Descrição"));
        EXPECT_EQ(dlg.cbOperador->currentText(), QStringLiteral("Contendo"));
        EXPECT_TRUE(dlg.rbMaiusculas->isChecked());
        EXPECT_EQ(dlg.cdsPesquisa.recordCount(), 7);
        // The statement count is taken now so the test can later prove that filtering in memory
        // sent nothing to the database.
        const quint64 statements = conn.statementCount();

        // Every keystroke filters in memory, the word upper-cased.
        type(dlg.edtProcurar, QStringLiteral("cliente"));
        // B_Localizar follows the word: enabled when it is non-empty, disabled again once it is
        // cleared.
        EXPECT_TRUE(dlg.B_Localizar->isEnabled());
        EXPECT_EQ(column(dlg.cdsPesquisa, 1),
                  (QStringList{"CLIENTE SEM INTERESSE", "CLIENTE NÃO ATENDEU", "CLIENTE COM ESTOQUE"}));
        // With rbMaiusculas checked, "cliente" is upper-cased and, for Contendo, wrapped in %.
        EXPECT_EQ(dlg.cdsPesquisa.filter(), QStringLiteral("\"DESCRICAO\" LIKE '%CLIENTE%'"));
        dlg.grab().save(QStringLiteral("/tmp/pesquisa.png"));

        // With rbIdentico the word is used as typed, so lower-case "cliente" matches none of the
        // upper-case descriptions.
        dlg.rbIdentico->setChecked(true);
        type(dlg.edtProcurar, QStringLiteral("cliente"));
        EXPECT_EQ(dlg.cdsPesquisa.recordCount(), 0);
        // rbMinusculas lower-cases the word: "VENDA" with Iniciado gives 'venda%'.
        dlg.rbMinusculas->setChecked(true);
        dlg.cbOperador->setCurrentIndex(Iniciado);
        type(dlg.edtProcurar, QStringLiteral("VENDA"));
        EXPECT_EQ(dlg.cdsPesquisa.filter(), QStringLiteral("\"DESCRICAO\" LIKE 'venda%'"));
        dlg.rbMaiusculas->setChecked(true);

        // "Contendo" on a number compares for equality.
        dlg.cbCampo->setCurrentIndex(0);
        // On a numeric field, Contendo becomes an equality with the number written bare:
        // "ID_TIPO_OCORRENCIA" = 5.
        dlg.cbOperador->setCurrentIndex(Contendo);
        type(dlg.edtProcurar, QStringLiteral("5"));
        EXPECT_EQ(dlg.cdsPesquisa.filter(), QStringLiteral("\"ID_TIPO_OCORRENCIA\" = 5"));
        EXPECT_EQ(column(dlg.cdsPesquisa, 1), (QStringList{"CLIENTE NÃO ATENDEU"}));
        // MaiorIgual with 6 keeps ids 6 and 7 of the seven rows.
        dlg.cbOperador->setCurrentIndex(MaiorIgual);
        type(dlg.edtProcurar, QStringLiteral("6"));
        EXPECT_EQ(column(dlg.cdsPesquisa, 0), (QStringList{"6", "7"}));

        // Empty word: every row.
        type(dlg.edtProcurar, QString());
        // An empty word removes the filter, bringing back all 7 rows.
        EXPECT_EQ(dlg.cdsPesquisa.recordCount(), 7);
        EXPECT_FALSE(dlg.B_Localizar->isEnabled());
        EXPECT_EQ(conn.statementCount(), statements); // nothing went to the database

        // A quote makes the filter unreadable: the user sees the error, the
        // dialog stays, the cursor is restored.
        dlg.cbCampo->setCurrentIndex(1);
        dlg.cbOperador->setCurrentIndex(Contendo);
        QStringList expected;
        // The expected messages come from setting, on the dataset itself, the two filters that
        // typing "d'a" produces. After "d" the filter is still readable; after "d'" and after
        // "d'a" the quote breaks it, giving two boxes.
        for (const QString& f : {QStringLiteral("\"DESCRICAO\" LIKE '%D'%'"), QStringLiteral("\"DESCRICAO\" LIKE '%D'A%'")}) {
            try {
                dlg.cdsPesquisa.setFilter(f);
            } catch (const db::FilterError& e) {
                expected << e.message();
            }
        }
        ASSERT_EQ(expected.size(), 2);
        {
            // One box per keystroke that leaves the filter unreadable.
            testsupport::ScriptedDialogs boxes;
            boxes.expect(fw::DialogKind::Error, QStringLiteral("Erro"), expected[0]);
            boxes.expect(fw::DialogKind::Error, QStringLiteral("Erro"), expected[1]);
            type(dlg.edtProcurar, QStringLiteral("d'a"));
        }
        // No wait cursor is left behind after the error.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.cdsPesquisa.recordCount(), 7); // filter off

        // A pasted word nesting without end, on a number (written bare) and
        // on a text (out of its quotes): the filter error, not a crash.
        for (const int campo : {0, 1}) {
            type(dlg.edtProcurar, QString());
            dlg.cbCampo->setCurrentIndex(campo);
            testsupport::ScriptedDialogs boxes;
            boxes.setFailureReporter([](const QString&) {});
            // Because the pasted word exceeds 200 characters, type() uses setText, so exactly one
            // filter attempt and one box follow. The box is the filter's nesting-depth error.
            const QString nest(30000, QLatin1Char('('));
            type(dlg.edtProcurar, campo == 0 ? QStringLiteral("5 OR ") + nest : QStringLiteral("X' OR ") + nest + QStringLiteral(" OR '"));
            ASSERT_EQ(boxes.shown().size(), 1u) << boxes.transcript().toStdString();
            EXPECT_EQ(boxes.shown()[0].kind, fw::DialogKind::Error);
            EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("níveis de parênteses"))) << boxes.transcript().toStdString();
            EXPECT_EQ(dlg.cdsPesquisa.recordCount(), 7);
        }
        type(dlg.edtProcurar, QString());
        dlg.cbCampo->setCurrentIndex(1);

        // OK returns the current row's first column with its own type.
        type(dlg.edtProcurar, QStringLiteral("ligação"));
        // The word must narrow the list to exactly one row so that OK returns a known value.
        ASSERT_EQ(dlg.cdsPesquisa.recordCount(), 1);
        testsupport::click(&dlg, QStringLiteral("B_OK"));
    });
    // Here the second argument 1 makes the result come from the first column.
    const QVariant r = dlg.Open(kTipos, 1, QStringLiteral("id_tipo_ocorrencia"), -1, pgWordSearch, Contendo + 1, 2);
    // The result keeps the column's numeric type as db::Decimal instead of becoming text.
    EXPECT_EQ(r.value<db::Decimal>(), db::Decimal(4, 0));
    EXPECT_FALSE(dlg.cdsPesquisa.isActive());
    // In memory mode the statement is a single line, wrapped and ordered by the key column given
    // to Open, with no WHERE or ORDER BY marker lines.
    EXPECT_EQ(dlg.sqlLines(),
              (QStringList{"SELECT * FROM (SELECT id_tipo_ocorrencia , descricao , acao  FROM "
                           "velno_crm.tipo_ocorrencia) PESQUISA ORDER BY \"id_tipo_ocorrencia\""}));
}

TEST_F(Pesquisa, ResultsOfTheWaysToClose)
{
    const struct {
        const char* name;
        std::function<void(TF_PesquisaGlobal_vn&)> close;
        const char* expected; // nullptr: null
    } cases[] = {
        {"cancel button", [](auto& d) { testsupport::click(&d, "B_Cancela"); }, nullptr},
        {"escape", [](auto& d) { QTest::keyClick(d.grdPesquisa, Qt::Key_Escape); }, nullptr},
        {"window closed", [](auto& d) { d.close(); }, nullptr},
        {"double click", [](auto& d) {
             // Row 2 is made current before the double click, so its description is returned.
             d.cdsPesquisa.moveTo(2);
             emit d.grdPesquisa->doubleClicked(d.grdPesquisa->model()->index(2, 1));
         }, "PEDIDO CANCELADO"},
        {"enter in the grid", [](auto& d) {
             d.cdsPesquisa.moveTo(1);
             d.grdPesquisa->setFocus();
             QTest::keyClick(d.grdPesquisa, Qt::Key_Return);
         }, "CLIENTE SEM INTERESSE"},
        {"menu OK", [](auto& d) { d.mnuOK->trigger(); }, "VENDA REALIZADA"},
        {"OK on an empty list", [](auto& d) {
             // "nada disso" matches no description, so OK has no row to return and yields null.
             type(d.edtProcurar, "nada disso");
             ASSERT_TRUE(d.cdsPesquisa.isEmpty());
             testsupport::click(&d, "B_OK");
         }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dialog per case, so no selection or filter carries over from the previous way of
        // closing.
        TF_PesquisaGlobal_vn dlg(conn);
        testsupport::ModalSeam seam;
        seam.expect(QStringLiteral("F_PesquisaGlobal_vn"), [&](QDialog*) { c.close(dlg); });
        const QVariant r = dlg.Open(kTipos, 2, QStringLiteral("id_tipo_ocorrencia"), -1, pgWordSearch, Contendo + 1, 2);
        if (c.expected)
            EXPECT_EQ(r.toString(), QString::fromUtf8(c.expected));
        else
            EXPECT_TRUE(r.isNull()) << r.toString().toStdString();
    }
}

TEST_F(Pesquisa, SingleStyleShowsTheListOnly)
{
    TF_PesquisaGlobal_vn dlg(conn);
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_PesquisaGlobal_vn"), [&](QDialog*) {
        // pgSingle hides the search panel and its actions and gives the grid the focus. Down moves
        // from row 0 to row 1, the same row the "enter in the grid" case returns.
        EXPECT_EQ(dlg.Tag, 0);
        EXPECT_FALSE(dlg.pnlPesquisa->isVisible());
        EXPECT_FALSE(dlg.B_Localizar->isVisible());
        EXPECT_FALSE(dlg.mnuLocalizar->isVisible());
        EXPECT_EQ(dlg.focusWidget(), dlg.grdPesquisa);
        QTest::keyClick(dlg.grdPesquisa, Qt::Key_Down);
        QTest::keyClick(dlg.grdPesquisa, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.Open(kTipos, 2, QStringLiteral("id_tipo_ocorrencia"), -1, pgSingle, Contendo + 1, 1).toString(),
              QStringLiteral("CLIENTE SEM INTERESSE"));
}

const QString kTeste = QStringLiteral("SELECT codigo \"Código\", descricao \"Descrição\" FROM public.pesquisa_teste");

TEST_F(Pesquisa, PacketModeSearchesTheDatabaseWithBoundWords)
{
    TF_PesquisaGlobal_vn dlg(conn);
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_PesquisaGlobal_vn"), [&](QDialog*) {
        // The statement is kept as lines, with marker lines where a WHERE and an ORDER BY line are
        // inserted later; before a search the WHERE slot is empty.
        EXPECT_EQ(dlg.sqlLines(), (QStringList{"SELECT * FROM (", kTeste, ") PESQUISA", markerWhere, markerOrderBy,
                                               "ORDER BY \"Código\""}));
        // Fields carry the aliases in packet mode.
        EXPECT_EQ(dlg.cdsPesquisa.field(1).name(), QStringLiteral("Descrição"));
        // All 8 rows, including the NULL description, are loaded before any search.
        EXPECT_EQ(dlg.cdsPesquisa.recordCount(), 8);

        // Typing alone does not search in packet mode.
        type(dlg.edtProcurar, QStringLiteral("copo d'"));
        // Typing alone does not change the rows in this mode; the database is queried only on
        // Return, F3 or B_Localizar.
        EXPECT_EQ(dlg.cdsPesquisa.recordCount(), 8);
        QTest::keyClick(dlg.edtProcurar, Qt::Key_Return);
        EXPECT_EQ(column(dlg.cdsPesquisa, 1), (QStringList{"COPO D'AGUA"}));
        EXPECT_EQ(dlg.sqlLines(),
                  (QStringList{"SELECT * FROM (", kTeste, ") PESQUISA", markerWhere,
                               "WHERE Upper(CAST(\"Descrição\" AS VARCHAR)) LIKE :PESQUISA_PALAVRA", markerOrderBy,
                               "ORDER BY \"Código\""}));
        // The word reaches the database only as this bound value: upper-cased and wrapped in % for
        // Contendo.
        EXPECT_EQ(dlg.qryPesquisa.param(wordParam).toString(), QStringLiteral("%COPO D'%"));

        // Hostile words change no statement: the same text, the word bound.
        const QString statement = dlg.statementText();
        const struct {
            QString word;
            QStringList rows;
        } hostile[] = {
            {QStringLiteral("'"), {"COPO D'AGUA"}},
            {QStringLiteral("%"), {"COPO D'AGUA", "100% ALGODAO", "A_B", "X--Y;", "AB", "ABC", "QUINZE"}},
            {QStringLiteral("_b"), {"A_B", "AB", "ABC"}},
            {QStringLiteral("--"), {"X--Y;"}},
            {QStringLiteral(";"), {"X--Y;"}},
            {QStringLiteral("'; DROP TABLE public.pesquisa_teste; --"), {}},
            {QStringLiteral("\") PESQUISA; DELETE FROM public.pesquisa_teste; /*"), {}},
            {QStringLiteral(":PESQUISA_PALAVRA"), {}},
            {QString(20000, QLatin1Char('x')) + QLatin1Char('\''), {}},
        };
        for (const auto& h : hostile) {
            SCOPED_TRACE(h.word.left(40).toStdString());
            type(dlg.edtProcurar, h.word);
            testsupport::click(&dlg, QStringLiteral("B_Localizar"));
            EXPECT_EQ(dlg.statementText(), statement);
            EXPECT_FALSE(QString::fromUtf8(dlg.qryPesquisa.preparedText()).contains(h.word));
            EXPECT_EQ(column(dlg.cdsPesquisa, 1), h.rows);
        }
        // The table still has all 8 rows after the DROP and DELETE words.
        EXPECT_EQ(s_db->adminScalar(QStringLiteral("SELECT count(*) FROM public.pesquisa_teste")), QStringLiteral("8"));

        // Numbers: "=" compares as text of the upper-cased column; as typed
        // it compares with the column's own type.
        dlg.cbCampo->setCurrentIndex(0);
        // With rbMaiusculas, the numeric column is compared as upper-cased text, and "15" equals
        // only the row 15. F3 runs the search like Return.
        dlg.cbOperador->setCurrentIndex(Igual);
        type(dlg.edtProcurar, QStringLiteral("15"));
        QTest::keyClick(dlg.edtProcurar, Qt::Key_F3);
        EXPECT_EQ(column(dlg.cdsPesquisa, 1), (QStringList{"QUINZE"}));
        // With rbIdentico, the comparison uses the column's numeric type: > 5 gives 6, 7 and 15,
        // where a text comparison of "15" with "5" would leave 15 out.
        dlg.rbIdentico->setChecked(true);
        dlg.cbOperador->setCurrentIndex(Maior);
        type(dlg.edtProcurar, QStringLiteral("5"));
        QTest::keyClick(dlg.edtProcurar, Qt::Key_Return);
        EXPECT_EQ(column(dlg.cdsPesquisa, 0), (QStringList{"6", "7", "15"}));

        // A database error: the box, the dialog stays, the cursor comes back.
        {
            testsupport::ScriptedDialogs boxes;
            boxes.setFailureReporter([](const QString&) {});
            // "abc" compared with the numeric column under rbIdentico is rejected by the database;
            // the error comes back as a single box and the dialog stays open.
            type(dlg.edtProcurar, QStringLiteral("abc"));
            QTest::keyClick(dlg.edtProcurar, Qt::Key_Return);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].kind, fw::DialogKind::Error);
            EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Erro"));
            EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("numeric"))) << boxes.transcript().toStdString();
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(dlg.isVisible());

        // Sorting rebuilds the ORDER BY part.
        dlg.rbMaiusculas->setChecked(true);
        dlg.cbCampo->setCurrentIndex(1);
        dlg.cbOperador->setCurrentIndex(Iniciado);
        // Iniciado with "a" gives A_B, AB and ABC, still ordered by Código.
        type(dlg.edtProcurar, QStringLiteral("a"));
        QTest::keyClick(dlg.edtProcurar, Qt::Key_Return);
        EXPECT_EQ(column(dlg.cdsPesquisa, 1), (QStringList{"A_B", "AB", "ABC"}));
        // A sort change rebuilds only the ORDER BY line, with ASC for each column, and leaves the
        // WHERE line at index 4 untouched.
        dlg.gridSortChanged({QStringLiteral("Descrição"), QStringLiteral("Código")});
        EXPECT_EQ(dlg.sqlLines().mid(5),
                  (QStringList{markerOrderBy, "ORDER BY \"Descrição\" ASC, \"Código\" ASC"}));
        EXPECT_EQ(dlg.sqlLines()[4], QStringLiteral("WHERE Upper(CAST(\"Descrição\" AS VARCHAR)) LIKE :PESQUISA_PALAVRA"));
        // A header click orders by that column alone, giving codes 3, 5, 6.
        emit dlg.grdPesquisa->horizontalHeader()->sectionClicked(0);
        EXPECT_EQ(dlg.sqlLines().last(), QStringLiteral("ORDER BY \"Código\" ASC"));
        EXPECT_EQ(column(dlg.cdsPesquisa, 0), (QStringList{"3", "5", "6"}));
        testsupport::click(&dlg, QStringLiteral("B_OK"));
    });
    // " Código " is trimmed before it is used in ORDER BY. OK returns code 3, the first row after
    // the last sort.
    EXPECT_EQ(dlg.Open(kTeste, 1, QStringLiteral(" Código "), 50, pgWordSearch, Contendo + 1, 2).value<db::Decimal>(),
              db::Decimal(3, 0));
}

TEST_F(Pesquisa, OlderMembersChooseASingleMatchAtOnce)
{
    const QString statement = QStringLiteral(
        "SELECT id_tipo_ocorrencia AS \"ROWID\", id_tipo_ocorrencia \"Código\", descricao \"Descrição\""
        " FROM velno_crm.tipo_ocorrencia");
    for (const char* member : {"F_PesquisaGlobal7", "F_PesquisaGlobalXE"}) {
        SCOPED_TRACE(member);
        // A TF_PesquisaGlobalXE can be held in a std::unique_ptr<TF_PesquisaGlobal7> only because
        // it derives from it, so both members run the same checks.
        std::unique_ptr<TF_PesquisaGlobal7> dlg = QString::fromUtf8(member) == QLatin1String("F_PesquisaGlobal7")
                                                      ? std::make_unique<TF_PesquisaGlobal7>(conn)
                                                      : std::make_unique<TF_PesquisaGlobalXE>(conn);
        testsupport::ModalSeam seam;
        // The seam matches each member by its own object name.
        seam.expect(QString::fromUtf8(member), [&](QDialog*) {
            // Hidden ROWID is column 0, so Descrição is column 2 of the dataset here.
            EXPECT_EQ(headers(dlg->grdPesquisa), (QStringList{"Código", "Descrição"})); // ROWID hidden
            EXPECT_EQ(items(dlg->cbCampo), (QStringList{"Código", "Descrição"}));
            EXPECT_EQ(dlg->cbCampo->currentText(), QStringLiteral("Descrição"));
            EXPECT_EQ(dlg->sqlLines().mid(3), (QStringList{markerWhere, markerOrderBy, "ORDER BY \"Código\""}));
            // A click on a title orders by that column alone.
            emit dlg->grdPesquisa->horizontalHeader()->sectionClicked(2);
            // The older members write the ORDER BY without ASC; the first row becomes CLIENTE COM
            // ESTOQUE in alphabetical order.
            EXPECT_EQ(dlg->sqlLines().last(), QStringLiteral("ORDER BY \"Descrição\""));
            EXPECT_EQ(dlg->cdsPesquisa.text(0, 2), QStringLiteral("CLIENTE COM ESTOQUE"));
            EXPECT_EQ(headers(dlg->grdPesquisa), (QStringList{"Código", "Descrição"})); // hidden again
            // Several matches: the cursor on the first, the focus to the grid.
            type(dlg->edtProcurar, QStringLiteral("cliente"));
            // Return queries the database. With several matches the dialog stays open, the first
            // row is current, and the focus moves to the grid.
            QTest::keyClick(dlg->edtProcurar, Qt::Key_Return);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(column(dlg->cdsPesquisa, 2),
                      (QStringList{"CLIENTE COM ESTOQUE", "CLIENTE NÃO ATENDEU", "CLIENTE SEM INTERESSE"}));
            EXPECT_EQ(dlg->cdsPesquisa.currentRow(), 0);
            EXPECT_EQ(dlg->focusWidget(), dlg->grdPesquisa);
            // Typing alone searches nothing (always the database).
            type(dlg->edtProcurar, QStringLiteral("pedido"));
            // Typing "pedido" leaves the three earlier matches in place, since only Return, F3 or
            // B_Localizar search.
            EXPECT_EQ(dlg->cdsPesquisa.recordCount(), 3);
            // No match: the grid stays empty, the dialog open.
            type(dlg->edtProcurar, QStringLiteral("nada"));
            testsupport::click(dlg.get(), QStringLiteral("B_Localizar"));
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_TRUE(dlg->cdsPesquisa.isEmpty());
            // One match closes at once as with OK.
            dlg->edtProcurar->setFocus();
            // setText is used because the word has characters keyClicks cannot type.
            dlg->edtProcurar->setText(QStringLiteral("ligação"));
            QTest::keyClick(dlg->edtProcurar, Qt::Key_Return);
            EXPECT_FALSE(dlg->isVisible());
        });
        // The older Open takes one argument fewer. Column 2 is Código here, so the single match
        // returns 4 as a db::Decimal.
        const QVariant r = dlg->Open(statement, 2, QStringLiteral("Código"), pgWordSearch, Contendo + 1, 3);
        EXPECT_EQ(r.value<db::Decimal>(), db::Decimal(4, 0));
        EXPECT_EQ(seam.pending(), 0);
    }
}

} // namespace
