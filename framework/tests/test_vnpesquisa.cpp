// The search button: parameters bound by first reference, the choice written
// back with its description, the typed-code check and the edit's hooks.
#include "framework/BaseForms.h"
#include "framework/DbControls.h"
#include "db/GlobalLibrary.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "framework/vnPesquisa.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Placed in Qt's namespace so gtest finds it through argument-dependent lookup and prints failing
// QString values as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Each parameter is listed once, in the order of its first appearance, keeping the case it was
// first written in. The cast w::text is not read as a parameter. Lookup by name ignores case, and
// an unknown name throws DbError. New parameters start with type Unknown.
TEST(TValdorin, ParameterListFromTheStatement)
{
    TValdorin o;
    o.setSQL(QStringList{"SELECT a \"A\" FROM t WHERE x = :EMPRESA AND y IN (:Tipo, :X)",
                         "AND z = :EMPRESA AND w::text = :Fim"});
    QStringList names;
    for (int i = 0; i < o.Params.count(); ++i) {
        names << o.Params.at(i).Name;
        EXPECT_EQ(o.Params.at(i).DataType, TParamType::Unknown);
    }
    EXPECT_EQ(names, (QStringList{"EMPRESA", "Tipo", "X", "Fim"}));
    EXPECT_EQ(o.Params.ParamByName(QStringLiteral("tipo")).Name, QStringLiteral("Tipo"));
    EXPECT_THROW(o.Params.ParamByName(QStringLiteral("NADA")), db::DbError);
}

TEST(TValdorin, FirstReferenceOfEachParameterIsBound)
{
    // A float 2.7 is bound as 3, so it is rounded rather than truncated. A date becomes a whole
    // day count, 45292 for this case. Text with quotes and a statement separator is passed as a
    // bound value and never spliced into the SQL.
    const struct {
        const char* name;
        QVariant value;
        TParamType declared; // Unknown: taken from the value
        const char* sql;
        QVariant bound;      // invalid: nothing bound
    } cases[] = {
        {"integer", 7, TParamType::Unknown, "SELECT 1 FROM t WHERE a = :VN_PARAM_1_ OR b = :P", QVariant::fromValue(qint64(7))},
        {"float to a whole number", 2.7, TParamType::Unknown, "SELECT 1 FROM t WHERE a = :VN_PARAM_1_ OR b = :P", QVariant::fromValue(qint64(3))},
        {"date as days since 30/12/1899", QDate(2024, 1, 1), TParamType::Unknown,
         "SELECT 1 FROM t WHERE a = :VN_PARAM_1_ OR b = :P", QVariant::fromValue(qint64(45292))},
        {"text with quotes stays a value", QStringLiteral("O'Brien'); DROP TABLE t; --"), TParamType::Unknown,
         "SELECT 1 FROM t WHERE a = :VN_PARAM_1_ OR b = :P", QStringLiteral("O'Brien'); DROP TABLE t; --")},
        {"no type: stays as written", QVariant(), TParamType::Unknown, "SELECT 1 FROM t WHERE a = :p OR b = :P", QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TValdorin o;
        // :p and :P are one parameter. Only the first reference, :p, is renamed to a generated
        // name, and only when the value has a type. The later :P stays as written.
        o.setSQL(QStringLiteral("SELECT 1 FROM t WHERE a = :p OR b = :P"));
        o.Params.ParamByName(QStringLiteral("P")).setValue(c.value);
        const TBoundStatement s = o.boundStatement();
        EXPECT_EQ(s.sql, QString::fromUtf8(c.sql));
        if (c.bound.isValid()) {
            ASSERT_EQ(s.values.size(), 1);
            EXPECT_EQ(s.values[0].first, QStringLiteral("VN_PARAM_1_"));
            EXPECT_EQ(s.values[0].second, c.bound);
        } else {
            EXPECT_TRUE(s.values.isEmpty());
        }
    }
    // Whole names only, and never inside quoted text or comments.
    TValdorin o;
    // The number in the generated name follows the parameter's place in the list. The list here
    // also holds COD' read from the quoted text, so COD comes second and becomes VN_PARAM_2_. The
    // longer name :CODIGO is left alone.
    o.setSQL(QStringLiteral("SELECT ':COD' c, x -- :COD\nFROM t WHERE a = :CODIGO OR b = :COD"));
    o.Params.ParamByName(QStringLiteral("COD")).setValue(1);
    EXPECT_EQ(o.boundStatement().sql,
              QStringLiteral("SELECT ':COD' c, x -- :COD\nFROM t WHERE a = :CODIGO OR b = :VN_PARAM_2_")); // the list also read "COD'"
}

class VnPesquisa : public ::testing::Test {
protected:
    // The table is created once for the suite. Only SELECT is granted on it, and the tests read
    // without writing. Four rows, one of them with a quote in its sigla.
    static void SetUpTestSuite()
    {
        if (!testsupport::databaseAvailable())
            return;
        s_db = new testsupport::TestDatabase;
        s_db->adminExec(QStringLiteral(
            "CREATE TABLE public.pesquisa_codigo (codigo numeric(5) PRIMARY KEY, descricao varchar(60), sigla varchar(10))"));
        s_db->adminExec(QStringLiteral("GRANT SELECT ON public.pesquisa_codigo TO velno_user"));
        s_db->adminExec(QStringLiteral(
            "INSERT INTO public.pesquisa_codigo VALUES (1, 'UM', 'A'), (5, 'CINCO', 'B'), (15, 'QUINZE', 'B'),"
            " (20, 'VINTE', 'O''K')"));
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        conn.setParams(s_db->params());
        conn.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
        conn.open();
        auto* layout = new QVBoxLayout(form.clientArea());
        edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("edtCodigo"));
        button = new TvnPesquisa;
        button->setObjectName(QStringLiteral("vnpCodigo"));
        description = new QLabel(QStringLiteral("(antes)"));
        other = new QLineEdit;
        other->setObjectName(QStringLiteral("edtOutro"));
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button),
                           static_cast<QWidget*>(description), static_cast<QWidget*>(other)})
            layout->addWidget(w);
        // The statement references :SIGLA twice. Result 1 and ResultDesc 2 choose the code and
        // description columns, which is why the edit gets 15 and the label QUINZE.
        TValdorin* o = button->ValdorinOptions();
        o->Connection = &conn;
        o->setSQL(QStringLiteral(
            "SELECT codigo \"Código\", descricao \"Descrição\" FROM public.pesquisa_codigo WHERE sigla = :SIGLA"
            " OR codigo = :SIGLA"));
        o->Result = 1;
        o->ResultDesc = 2;
        o->Description = description;
        o->setReturn(edit);
        // Runs before each search and sets SIGLA from the fixture's sigla member, B by default.
        button->OnParam = [this](TvnPesquisa* sender) {
            EXPECT_EQ(sender, button);
            ++params;
            button->ValdorinOptions()->Params.ParamByName(QStringLiteral("SIGLA")).setValue(sigla);
        };
        // The form is shown and made active so that the focus moves in leave() produce real
        // focus-out events.
        form.show();
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowExposed(&form);
    }
    // Focusing the edit and then another widget, with events processed in between, makes the edit
    // lose focus. That loss of focus triggers the typed-code check.
    void leave(QWidget* from)
    {
        from->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    static testsupport::TestDatabase* s_db;
    db::Connection conn;
    TCF_Global_Form7 form;
    QLineEdit* edit;
    TvnPesquisa* button;
    QLabel* description;
    QLineEdit* other;
    QString sigla = QStringLiteral("B");
    int params = 0;
};
testsupport::TestDatabase* VnPesquisa::s_db = nullptr;

TEST_F(VnPesquisa, ChoiceWritesTheCodeAndTheDescription)
{
    int ownClick = 0;
    button->OnClick = [&] {
        ++ownClick;
        // The own OnClick runs only after the chosen code is already written.
        EXPECT_EQ(edit->text(), QStringLiteral("15")); // runs last
    };
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_PesquisaGlobal_vn"), [&](QDialog* d) {
        auto* dlg = static_cast<TF_PesquisaGlobal_vn*>(d);
        EXPECT_EQ(dlg->width(), 468);
        EXPECT_EQ(dlg->cbOperador->currentText(), QStringLiteral("Contendo"));
        EXPECT_EQ(dlg->cbCampo->currentText(), QStringLiteral("Código"));
        // Only the first :SIGLA got the value: the second compares with null.
        EXPECT_EQ(dlg->cdsPesquisa.recordCount(), 2);
        dlg->cdsPesquisa.moveTo(1);
        testsupport::click(dlg, QStringLiteral("B_OK"));
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(params, 1);
    EXPECT_EQ(ownClick, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("15"));
    EXPECT_EQ(description->text(), QStringLiteral("QUINZE"));
    // The code comes back as a Decimal with scale 0 from the numeric(5) column. PesquisaBanco is
    // set after a choice made from the database.
    EXPECT_EQ(button->ValdorinOptions()->Codigo.value<db::Decimal>(), db::Decimal(15, 0));
    EXPECT_TRUE(button->ValdorinOptions()->PesquisaBanco);
    EXPECT_EQ(form.focusWidget(), edit);
}

TEST_F(VnPesquisa, CancelChangesNothingAndF3Searches)
{
    edit->setText(QStringLiteral("1"));
    testsupport::ModalSeam seam;
    // F3 in the edit opens the search window and also calls OnReturnKeyDown once. Cancelling
    // leaves the text and the description as they were. No pending expectations confirms the
    // window did open.
    seam.expect(QStringLiteral("F_PesquisaGlobal_vn"), [](QDialog* d) { testsupport::click(d, "B_Cancela"); });
    int ownKeys = 0;
    button->OnReturnKeyDown = [&](QKeyEvent*) { ++ownKeys; };
    QTest::keyClick(edit, Qt::Key_F3);
    EXPECT_EQ(ownKeys, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    EXPECT_EQ(description->text(), QStringLiteral("(antes)"));
    EXPECT_EQ(seam.pending(), 0);
}

TEST_F(VnPesquisa, ChoiceIntoADataAwareEdit)
{
    db::ClientDataSet ds(QStringLiteral("CDS_Pedido"));
    ds.createDataSet({db::FieldDef{.name = "CODIGO", .type = db::FieldType::Int32}});
    ds.appendRecord({1});
    auto* dbEdit = new fw::DBEdit;
    form.clientArea()->layout()->addWidget(dbEdit);
    dbEdit->setDataField(&ds, QStringLiteral("CODIGO"));
    // setReturn moves the target to the data-aware edit. Choosing row 0, code 5, puts the data set
    // into Edit and writes 5 into the field.
    button->ValdorinOptions()->setReturn(dbEdit);
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_PesquisaGlobal_vn"), [](QDialog* d) {
        static_cast<TF_PesquisaGlobal_vn*>(d)->cdsPesquisa.moveTo(0);
        testsupport::click(d, "B_OK");
    });
    button->click();
    EXPECT_EQ(ds.state(), db::DataSetState::Edit);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CODIGO")).asInteger(), 5);
    EXPECT_EQ(description->text(), QStringLiteral("CINCO"));
    // The old edit is no longer hooked.
    QTest::keyClick(edit, Qt::Key_F3);
}

TEST_F(VnPesquisa, TypedCodeIsCheckedWhenTheEditIsLeft)
{
    int ownExit = 0;
    // OnReturnExit is called on every leave that has text, found or not.
    button->OnReturnExit = [&] { ++ownExit; };
    const struct {
        const char* typed;
        const char* description; // nullptr: not found
    } cases[] = {
        {"5", "CINCO"},
        {" 15 ", "QUINZE"},
        {"1", nullptr}, // not returned for sigla B (the second :SIGLA stays null)
        {"999", nullptr},
        {"abc", nullptr},
        {"'; DROP TABLE public.pesquisa_codigo; --", nullptr},
        {"5 OR 1=1", nullptr},
        {"%", nullptr},
        {"_", nullptr},
    };
    // A trimmed " 15 " still matches. Codes outside sigla B, text with SQL punctuation, and the
    // wildcards % and _ find nothing, so the typed text is compared as a plain value.
    int expectedExits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        testsupport::ScriptedDialogs boxes;
        // Set while the error box is showing, to prove the edit still held the typed text at that
        // moment.
        bool editKeptText = false;
        if (!c.description)
            boxes.expect(fw::DialogKind::Error, QString(), QStringLiteral("...Não Encontrado"), QMessageBox::Ok,
                         [&] { editKeptText = edit->text() == QString::fromUtf8(c.typed); });
        edit->setText(QString::fromUtf8(c.typed));
        leave(edit);
        ++expectedExits;
        EXPECT_EQ(ownExit, expectedExits);
        if (c.description) {
            EXPECT_EQ(description->text(), QString::fromUtf8(c.description));
            EXPECT_EQ(form.focusWidget(), other);
        } else {
            EXPECT_TRUE(editKeptText);
            EXPECT_EQ(description->text(), QStringLiteral("...Não Encontrado"));
            EXPECT_EQ(form.focusWidget(), edit);
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        }
    }
    // The table still has its four rows after every typed text.
    EXPECT_EQ(s_db->adminScalar(QStringLiteral("SELECT count(*) FROM public.pesquisa_codigo")), QStringLiteral("4"));

    // A text column: quotes and long texts are values like any other.
    button->ValdorinOptions()->setSQL(QStringLiteral(
        "SELECT sigla \"Sigla\", descricao \"Descrição\" FROM public.pesquisa_codigo"));
    // The new statement has no SIGLA, so the parameter handler is cleared. The quoted O'K finds
    // VINTE. A lone quote and a 5000-character text get the custom not-found message.
    button->OnParam = nullptr;
    button->ValdorinOptions()->MsgNotFound = QStringLiteral("Sigla não encontrada");
    for (const QString& typed : {QStringLiteral("O'K"), QStringLiteral("'"), QString(5000, QLatin1Char('x'))}) {
        testsupport::ScriptedDialogs boxes;
        if (typed != QLatin1String("O'K"))
            boxes.expect(fw::DialogKind::Error, QString(), QStringLiteral("Sigla não encontrada"));
        edit->setText(typed);
        leave(edit);
        if (typed == QLatin1String("O'K"))
            EXPECT_EQ(description->text(), QStringLiteral("VINTE"));
        else
            EXPECT_EQ(description->text(), QStringLiteral("Sigla não encontrada"));
    }

    // Leaving an empty edit: no box, the description stays, no exit handler.
    description->setText(QStringLiteral("(fica)"));
    // Leaving an empty edit runs no check and no exit handler.
    const int exits = ownExit;
    edit->clear();
    leave(edit);
    EXPECT_EQ(description->text(), QStringLiteral("(fica)"));
    EXPECT_EQ(ownExit, exits);
}

TEST_F(VnPesquisa, ActiveRunsTheStatementOnce)
{
    testsupport::ScriptedDialogs boxes;
    boxes.expect(fw::DialogKind::Information, QString(), QStringLiteral("SQL Executado com Sucesso !"));
    button->ValdorinOptions()->Params.ParamByName(QStringLiteral("SIGLA")).setValue(QStringLiteral("A"));
    // Setting Active runs the statement once and shows the success box, and Active reads false
    // afterwards.
    button->ValdorinOptions()->setActive(true);
    EXPECT_FALSE(button->ValdorinOptions()->Active());
}

} // namespace
