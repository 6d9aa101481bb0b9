// Data-aware controls bound to a ClientDataSet.
#include "framework/BaseForms.h"
#include "framework/ControlHelpers.h"
#include "framework/DbControls.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using db::Decimal;
using db::FieldDef;
using db::FieldType;

namespace {

// Row 0 has every field filled; row 1 has nulls, 0 and false. CODIGO_EMPRESA is 2 in row 0 and 1
// in row 1, so the lookup shows a different list row for each.
std::unique_ptr<db::ClientDataSet> schedule()
{
    auto ds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Cliente"));
    ds->createDataSet({
        FieldDef{.name = "CODIGO_CLIENTE", .type = FieldType::Int32},
        FieldDef{.name = "NOME_CONTATO", .type = FieldType::Text, .size = 10},
        FieldDef{.name = "LIMITE", .type = FieldType::Decimal, .precision = 15, .scale = 2,
                 .displayFormat = "#,###,###,##0.00"},
        FieldDef{.name = "COMPRA_SEG", .type = FieldType::Int8},
        FieldDef{.name = "DATA_AGENDA", .type = FieldType::DateTime},
        FieldDef{.name = "CODIGO_EMPRESA", .type = FieldType::Int32},
        FieldDef{.name = "ATIVO", .type = FieldType::Bool},
    });
    ds->appendRecord({1, "Ana", QVariant::fromValue(Decimal(123456, 2)), 1,
                      QDateTime(QDate(2024, 3, 7), QTime(14, 30)), 2, true});
    ds->appendRecord({2, QVariant(), QVariant(), 0, QVariant(), 1, false});
    ds->first();
    return ds;
}

// The list source for the lookup combo maps CODIGO_EMPRESA keys to display texts.
std::unique_ptr<db::ClientDataSet> companies()
{
    auto ds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Empresa"));
    ds->createDataSet({
        FieldDef{.name = "CODIGO_EMPRESA", .type = FieldType::Int32},
        FieldDef{.name = "RAZAO_SOCIAL", .type = FieldType::Text},
    });
    ds->appendRecord({1, "(01) Matriz"});
    ds->appendRecord({2, "(02) Filial Norte"});
    ds->first();
    return ds;
}

// ds and list are declared before form, so they are built first and destroyed after it. The
// controls are children of the form's client area, so they go away before the datasets they are
// bound to.
struct Window {
    Window()
    {
        auto* layout = new QVBoxLayout(form.clientArea());
        // The pointers are assigned inside the initializer list. Adding each widget to the layout
        // parents it to the client area, which then owns it.
        for (QWidget* w : std::initializer_list<QWidget*>{name = new fw::DBEdit, limit = new fw::DBEdit,
                                                          monday = new fw::DBCheckBox, when = new fw::DBDateEdit,
                                                          company = new fw::DBLookupComboBox, active = new fw::DBCheckBox})
            layout->addWidget(w);
        name->setObjectName(QStringLiteral("edtContato"));
        limit->setObjectName(QStringLiteral("edtLimite"));
        name->setDataField(ds.get(), QStringLiteral("NOME_CONTATO"));
        limit->setDataField(ds.get(), QStringLiteral("LIMITE"));
        monday->setDataField(ds.get(), QStringLiteral("COMPRA_SEG"));
        when->setDataField(ds.get(), QStringLiteral("DATA_AGENDA"));
        company->setListSource(list.get(), QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));
        company->setDataField(ds.get(), QStringLiteral("CODIGO_EMPRESA"));
        active->setDataField(ds.get(), QStringLiteral("ATIVO"));
        form.show();
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowExposed(&form);
    }
    std::unique_ptr<db::ClientDataSet> ds = schedule();
    std::unique_ptr<db::ClientDataSet> list = companies();
    TCF_DetailGrid7 form;
    fw::DBEdit* name;
    fw::DBEdit* limit;
    fw::DBCheckBox* monday;
    fw::DBDateEdit* when;
    fw::DBLookupComboBox* company;
    fw::DBCheckBox* active;
};

} // namespace

TEST(DbControls, ShowTheCurrentRecordAndFollowTheCursor)
{
    Window w;
    struct State {
        const char* name;
        const char* limit;
        bool monday;
        QDate when;
        const char* company;
        bool active;
    };
    // Row 0's LIMITE of Decimal(123456, 2) formats as "1.234,56", and its key 2 shows the second
    // list row. Row 1's nulls show empty text, unchecked boxes and a null date. The Int8 value 1
    // shows as checked.
    const State rows[] = {
        {"Ana", "1.234,56", true, QDate(2024, 3, 7), "(02) Filial Norte", true},
        {"", "", false, QDate(), "(01) Matriz", false},
    };
    // Row 0 is visited again after row 1 to show that the controls refresh on coming back, not
    // only the first time.
    for (int r : {0, 1, 0}) {
        SCOPED_TRACE(r);
        w.ds->moveTo(r);
        const State& s = rows[r];
        EXPECT_EQ(w.name->text(), QString::fromUtf8(s.name));
        EXPECT_EQ(w.limit->text(), QString::fromUtf8(s.limit)) << "display format when unfocused";
        EXPECT_EQ(w.monday->isChecked(), s.monday);
        EXPECT_EQ(w.when->isNull(), !s.when.isValid());
        if (s.when.isValid())
            EXPECT_EQ(w.when->date(), s.when);
        EXPECT_EQ(w.company->currentText(), QString::fromUtf8(s.company));
        EXPECT_EQ(w.active->isChecked(), s.active);
    }
    // Focused, the plain value is edited.
    w.limit->setFocus();
    // A focused edit shows the plain value without grouping. maxLength comes from the field size
    // of 10.
    EXPECT_EQ(w.limit->text(), QStringLiteral("1234,56"));
    EXPECT_EQ(w.name->maxLength(), 10);

    // Changes made by code show at once; closing empties the controls.
    w.ds->edit();
    w.ds->fieldByName(QStringLiteral("NOME_CONTATO")).setValue(QStringLiteral("Bia"));
    EXPECT_EQ(w.name->text(), QStringLiteral("Bia"));
    w.ds->cancel();
    // Cancel restores the stored value. Close then clears each bound control.
    EXPECT_EQ(w.name->text(), QStringLiteral("Ana"));
    w.ds->close();
    EXPECT_EQ(w.name->text(), QString());
    EXPECT_FALSE(w.monday->isChecked());
}

TEST(DbControls, TypingEditsTheRecordAndIsWrittenOnLeavingOrByTheToolBar)
{
    Window w;
    w.limit->setFocus();
    w.limit->selectAll();
    // "2.500,5" is parsed as 2500.5. Typing puts the dataset in Edit, but the field keeps its old
    // value until the edit is left.
    QTest::keyClicks(w.limit, QStringLiteral("2.500,5"));
    EXPECT_EQ(w.ds->state(), db::DataSetState::Edit) << "typing puts the dataset in edit mode";
    EXPECT_EQ(w.ds->fieldByName(QStringLiteral("LIMITE")).asDecimal(), Decimal(123456, 2)) << "not written yet";
    QTest::keyClick(w.limit, Qt::Key_Return); // the window moves on: the edit writes
    // After Return the field holds Decimal(250050, 2), and the edit redisplays it with its format.
    EXPECT_EQ(w.ds->fieldByName(QStringLiteral("LIMITE")).asDecimal(), Decimal(250050, 2));
    EXPECT_EQ(w.limit->text(), QStringLiteral("2.500,50"));

    // A tool bar button never takes the focus: pressing it writes first.
    w.name->setFocus();
    w.name->selectAll();
    QTest::keyClicks(w.name, QStringLiteral("Carla"));
    QString seenByHandler;
    // The click handler reads the field and sees the typed text. This shows the pending typing was
    // written before the handler ran, even though the button never took focus.
    QObject::connect(w.form.B_Grava, &QToolButton::clicked, &w.form, [&] {
        seenByHandler = w.ds->fieldByName(QStringLiteral("NOME_CONTATO")).asString();
        w.ds->post();
    });
    w.form.B_Grava->click();
    EXPECT_EQ(seenByHandler, QStringLiteral("Carla"));
    EXPECT_EQ(w.ds->state(), db::DataSetState::Browse);

    // Emptying an edit writes null.
    w.name->setFocus();
    w.name->selectAll();
    // Clearing the text and pressing Return writes null, not an empty string.
    QTest::keyClick(w.name, Qt::Key_Delete);
    QTest::keyClick(w.name, Qt::Key_Return);
    EXPECT_TRUE(w.ds->fieldByName(QStringLiteral("NOME_CONTATO")).isNull());

    // A value the field refuses: the field's error, the text stays to be fixed.
    testsupport::ScriptedDialogs dialogs;
    QStringList errors;
    // The error box is unexpected here, so the reporter collects it instead of failing the test.
    dialogs.setFailureReporter([&](const QString& m) { errors << m; });
    w.limit->setFocus();
    w.limit->selectAll();
    QTest::keyClicks(w.limit, QStringLiteral("abc"));
    // commit returns false and leaves both the refused text and the modified flag, so the user can
    // correct the entry. Cancel then drops the typing.
    EXPECT_FALSE(w.limit->commit());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, fw::DialogKind::Error);
    EXPECT_EQ(w.limit->text(), QStringLiteral("abc"));
    EXPECT_TRUE(w.limit->isModified());
    w.ds->cancel();
    EXPECT_FALSE(w.limit->isModified()) << "a cancel discards the typing";
}

TEST(DbControls, CheckBoxDateAndLookupWriteAtOnce)
{
    Window w;
    // Row 1 has COMPRA_SEG 0 and ATIVO false. Each check box click writes at once: the Int8 field
    // toggles between 1 and 0, and the Bool field becomes true.
    w.ds->moveTo(1);
    w.monday->click();
    EXPECT_EQ(w.ds->fieldByName(QStringLiteral("COMPRA_SEG")).asInteger(), 1);
    w.monday->click();
    EXPECT_EQ(w.ds->fieldByName(QStringLiteral("COMPRA_SEG")).asInteger(), 0);
    w.active->click();
    EXPECT_TRUE(w.ds->fieldByName(QStringLiteral("ATIVO")).asBoolean());

    // Row 1's date was null, so the written value gets midnight. Row 0 had 14:30, and changing
    // only its date keeps that time.
    w.when->setDate(QDate(2024, 5, 2));
    EXPECT_EQ(w.ds->fieldByName(QStringLiteral("DATA_AGENDA")).asDateTime(), QDateTime(QDate(2024, 5, 2), QTime(0, 0)));
    w.ds->post();
    w.ds->moveTo(0);
    w.when->setDate(QDate(2024, 3, 8));
    EXPECT_EQ(w.ds->fieldByName(QStringLiteral("DATA_AGENDA")).asDateTime(),
              QDateTime(QDate(2024, 3, 8), QTime(14, 30))) << "the time of day is kept";
    w.when->clearDate();
    EXPECT_TRUE(w.ds->fieldByName(QStringLiteral("DATA_AGENDA")).isNull());

    // The user picks a company: its key is written.
    emit w.company->activated(0);
    EXPECT_EQ(w.ds->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 1);
    w.ds->post();

    // The list follows its dataset; an unbound box only keeps the key.
    fw::DBLookupComboBox unbound;
    // An unbound box only lists the rows. Its count follows the list dataset from 2 to 3, and the
    // chosen key 2 survives the list change.
    unbound.setListSource(w.list.get(), QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));
    EXPECT_EQ(unbound.count(), 2);
    unbound.setKeyValue(2);
    EXPECT_EQ(unbound.currentText(), QStringLiteral("(02) Filial Norte"));
    w.list->appendRecord({3, "(03) Filial Sul"});
    EXPECT_EQ(unbound.count(), 3);
    EXPECT_EQ(unbound.keyValue().toInt(), 2) << "the choice survives a list reload";
    int closed = 0;
    // closedUp is emitted once when the popup is hidden.
    QObject::connect(&unbound, &fw::DBLookupComboBox::closedUp, [&] { ++closed; });
    unbound.showPopup();
    unbound.hidePopup();
    EXPECT_EQ(closed, 1);
}

TEST(DbControls, ReadOnlyFieldsRefuseAndHabilitaControlesAppliesItsRules)
{
    Window w;
    w.ds->fieldByName(QStringLiteral("NOME_CONTATO")).setReadOnly(true);
    w.name->setFocus();
    // Typing into a read-only field is undone and does not put the dataset into Edit.
    QTest::keyClicks(w.name, QStringLiteral("X"));
    EXPECT_EQ(w.name->text(), QStringLiteral("Ana")) << "typing into a read-only field is undone";
    EXPECT_EQ(w.ds->state(), db::DataSetState::Browse);

    // With false, edits become read-only but stay enabled, the data-aware check box and the date
    // edit are disabled, and combo boxes are left alone. With true, this is reversed.
    HabilitaControles(w.form.clientArea(), false);
    EXPECT_TRUE(w.limit->isReadOnly());
    EXPECT_TRUE(w.limit->isEnabled());
    EXPECT_FALSE(w.monday->isEnabled());   // data-aware check box
    EXPECT_FALSE(w.when->isEnabled());     // date edit
    EXPECT_TRUE(w.company->isEnabled());   // combo boxes are left alone
    HabilitaControles(w.form.clientArea(), true);
    EXPECT_FALSE(w.limit->isReadOnly());
    EXPECT_TRUE(w.monday->isEnabled());

    // monday is checked because row 0's COMPRA_SEG is 1, and this call leaves it that way.
    MarcaCheckBoxSemEvento(false, w.monday); // a subclass: untouched
    EXPECT_TRUE(w.monday->isChecked());
}
