// The four base window classes: captions, buttons, menus, Enter handling,
// B_Novo and the modal results.
#include "framework/BaseForms.h"
#include "framework/ModalRunner.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

template <typename T = QWidget>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << "missing " << name;
    return c;
}

QAction* action(QWidget* w, const char* name)
{
    return child<QAction>(w, name);
}

// Showing a window does not make it active. Setting it active and waiting for it to be exposed
// lets key clicks and shortcuts reach it and lets its geometry settle before the checks. The
// wait's result is thrown away, so a window that is never exposed does not fail here.
void showAndActivate(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowExposed(w);
}

// A window of the module with edits, a memo and a plain grid.
class EntryForm : public TCF_Single_Form7 {
public:
    // Widgets are added top to bottom in the order edit1, edit2, memo, grid, lastEdit. The Enter
    // tests rely on this order. All widgets are parented to clientArea(), and the model is a
    // member the grid points at.
    EntryForm()
    {
        setObjectName(QStringLiteral("F_Entry"));
        auto* layout = new QVBoxLayout(clientArea());
        edit1 = new QLineEdit(clientArea());
        edit1->setObjectName(QStringLiteral("edtCodigo"));
        edit2 = new QLineEdit(clientArea());
        edit2->setObjectName(QStringLiteral("edtNome"));
        memo = new QPlainTextEdit(clientArea());
        memo->setObjectName(QStringLiteral("mmoObs"));
        grid = new QTableView(clientArea());
        grid->setObjectName(QStringLiteral("grdItens"));
        // A 3×4 grid lets the grid test walk columns 0 to 3 on one row and then wrap back to
        // column 0.
        model.setRowCount(3);
        model.setColumnCount(4);
        grid->setModel(&model);
        layout->addWidget(edit1);
        layout->addWidget(edit2);
        layout->addWidget(memo);
        layout->addWidget(grid);
        // A widget after the grid shows whether Enter in the grid leaks focus out of it, because
        // this edit would be the next focus target.
        lastEdit = new QLineEdit(clientArea());
        lastEdit->setObjectName(QStringLiteral("edtUltimo"));
        layout->addWidget(lastEdit);
    }
    QLineEdit* edit1;
    QLineEdit* edit2;
    QPlainTextEdit* memo;
    QTableView* grid;
    QLineEdit* lastEdit;
    QStandardItemModel model;
};

} // namespace

TEST(TCF_Global_Form7, LayoutCaptionAndToolBar)
{
    TCF_Global_Form7 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("<Inserir um Título>"));
    ASSERT_NE(form.toolBar(), nullptr);
    EXPECT_EQ(form.toolBar()->objectName(), QStringLiteral("ToolBar"));
    child(&form, "Panel_ToolBar");
    child(&form, "Panel_Top");
    auto* bevel = child<QFrame>(&form, "Bevel_ToolBar");
    EXPECT_EQ(bevel->frameShape(), QFrame::HLine);
    // The tool bar starts with a separator.
    auto* first = qobject_cast<QFrame*>(form.toolBar()->layout()->itemAt(0)->widget());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frameShape(), QFrame::VLine);

    form.resize(400, 300);
    showAndActivate(&form);
    // In Qt a fixed border shows up as equal minimum and maximum sizes. The resize made before
    // show() must still give exactly 400×300.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed border";
    EXPECT_EQ(form.size(), QSize(400, 300));
    const QRect screen = form.screen()->availableGeometry();
    // A 2-pixel tolerance allows for rounding when the frame size is odd. The centre is compared
    // with the available geometry, not the full screen.
    EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(form.frameGeometry().center().y() - screen.center().y()), 2);
}

// Each button of the three window kinds is checked for its &-accelerated caption, an identical
// tool tip and status tip, the fixed 70×26 size and Qt::NoFocus. NoFocus keeps a click on the tool
// bar from taking focus away from the control being edited.
TEST(TCF_Global_Form7, ButtonsMenusTextsAndHints)
{
    struct ButtonCase {
        const char* name;
        const char* text;
        const char* hint;
    };
    TCF_Single_Form7 single;
    TCF_Dialog_Form7 dialog;
    TCF_DetailGrid7 detail;
    const std::pair<QWidget*, std::vector<ButtonCase>> windows[] = {
        {&single, {{"B_Sair", "&Sair", "Fechar a janela"}}},
        {&dialog, {{"B_OK", "&OK", "Confirma a operação"}, {"B_Cancela", "&Cancela", "Cancelar a operação"}}},
        {&detail,
         {{"B_Novo", "&Novo", "Gravar e inserir um registro"},
          {"B_Grava", "&Grava", "Gravar e fechar a tela"},
          {"B_Sair", "&Sair", "Fechar a janela"}}},
    };
    for (const auto& [window, buttons] : windows) {
        for (const ButtonCase& b : buttons) {
            SCOPED_TRACE(b.name);
            auto* button = child<QToolButton>(window, b.name);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
            EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.hint));
            EXPECT_EQ(button->statusTip(), QString::fromUtf8(b.hint));
            EXPECT_EQ(button->size(), QSize(70, 26));
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        }
    }
    // Detail window: B_Novo, B_Grava, a divider, B_Sair (after the leading separator).
    QLayout* bar = detail.toolBar()->layout();
    // These indexes assume the leading separator sits at 0. Inserting any widget before B_Novo
    // shifts every one of them.
    EXPECT_EQ(bar->itemAt(1)->widget()->objectName(), QStringLiteral("B_Novo"));
    EXPECT_EQ(bar->itemAt(2)->widget()->objectName(), QStringLiteral("B_Grava"));
    EXPECT_EQ(qobject_cast<QFrame*>(bar->itemAt(3)->widget())->frameShape(), QFrame::VLine);
    EXPECT_EQ(bar->itemAt(4)->widget()->objectName(), QStringLiteral("B_Sair"));

    struct MenuCase {
        QWidget* window;
        const char* menu;
        QStringList texts; // "-" = separator
        QList<QKeySequence> keys;
        QList<bool> visible;
    };
    // The single window's Localizar and Limpar Filtro items exist with F9 and F10 shortcuts but
    // must be invisible. In the detail window every item is visible.
    const MenuCase menus[] = {
        {&single, "Main_PopupMenu", {"Localizar", "Limpar Filtro", "-", "&Sair"},
         {QKeySequence(Qt::Key_F9), QKeySequence(Qt::Key_F10), {}, QKeySequence(Qt::CTRL | Qt::Key_F4)},
         {false, false, true, true}},
        {&detail, "Detail_PopupMenu", {"&Novo", "&Grava", "-", "&Sair"},
         {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_S), {}, QKeySequence(Qt::CTRL | Qt::Key_F4)},
         {true, true, true, true}},
        {&detail, "Child_PopupMenu", {"&Adiciona", "&Modifica", "&Exclui"},
         {QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_Return),
          QKeySequence(Qt::CTRL | Qt::Key_Delete)},
         {true, true, true}},
    };
    for (const MenuCase& m : menus) {
        SCOPED_TRACE(m.menu);
        auto* menu = child<QMenu>(m.window, m.menu);
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), m.texts.size());
        for (int i = 0; i < actions.size(); ++i) {
            // At separator positions the entries in keys and visible are placeholders that are
            // never read. They exist only so the three lists stay aligned by index.
            if (m.texts[i] == "-") {
                EXPECT_TRUE(actions[i]->isSeparator());
                continue;
            }
            EXPECT_EQ(actions[i]->text(), m.texts[i]);
            EXPECT_EQ(actions[i]->shortcut(), m.keys[i]);
            EXPECT_EQ(actions[i]->isVisible(), m.visible[i]);
        }
    }
}

TEST(TCF_Global_Form7, EnterInAnEditMovesTheFocusAndNeverReachesTheEdit)
{
    EntryForm form;
    showAndActivate(&form);
    struct Case {
        QWidget* from;
        QWidget* to;
        Qt::Key key;
    };
    // The cases form a chain: each case's target is the next case's source, giving the focus path
    // edit1 → edit2 → memo → grid.
    const Case cases[] = {
        {form.edit1, form.edit2, Qt::Key_Return},
        {form.edit2, form.memo, Qt::Key_Enter}, // keypad Enter too
        {form.memo, form.grid, Qt::Key_Return},
    };
    // Counting returnPressed on edit1 proves the form takes Enter before the QLineEdit's own key
    // handling sees it.
    int returnPressed = 0;
    QObject::connect(form.edit1, &QLineEdit::returnPressed, [&] { ++returnPressed; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->objectName().toStdString());
        c.from->setFocus();
        ASSERT_EQ(form.focusWidget(), c.from);
        QTest::keyClick(c.from, c.key);
        EXPECT_EQ(form.focusWidget(), c.to);
    }
    EXPECT_EQ(returnPressed, 0) << "the edit saw the Enter";
    // The empty memo proves Enter is taken before QPlainTextEdit can insert a line break. Even in
    // a multi-line control, Enter moves on instead.
    EXPECT_TRUE(form.memo->toPlainText().isEmpty()) << "a line break reached the memo";
    EXPECT_TRUE(form.isVisible()) << "Enter must not close the window";

    // Typing still works and other keys pass unchanged.
    form.edit1->setFocus();
    // Ordinary characters still reach the edit, so only Enter is diverted. The text stays "12" and
    // focus then moves to edit2.
    QTest::keyClicks(form.edit1, QStringLiteral("12"));
    QTest::keyClick(form.edit1, Qt::Key_Return);
    EXPECT_EQ(form.edit1->text(), QStringLiteral("12"));
    EXPECT_EQ(form.focusWidget(), form.edit2);

    // Switched off: Enter reaches the control.
    form.setEnterNavigation(false);
    form.edit1->setFocus();
    QTest::keyClick(form.edit1, Qt::Key_Return);
    EXPECT_EQ(returnPressed, 1);
    EXPECT_EQ(form.focusWidget(), form.edit1);
}

TEST(TCF_Global_Form7, EnterInAPlainGridWalksTheColumnsAndWrapsInsideTheGrid)
{
    EntryForm form;
    // Hiding column 2 leaves 0, 1 and 3 visible. The walk must skip the hidden one.
    form.grid->setColumnHidden(2, true); // hidden columns are skipped
    showAndActivate(&form);
    form.grid->setFocus();
    form.grid->setCurrentIndex(form.model.index(1, 0));
    // Starting at (1,0), Enter goes 0→1, then 1→3 past the hidden column, then wraps from 3 to 0
    // on the same row, then 0→1. Focus never moves on to lastEdit.
    const int expectedColumns[] = {1, 3, 0, 1};
    for (int expected : expectedColumns) {
        QTest::keyClick(form.grid, Qt::Key_Return);
        EXPECT_EQ(form.grid->currentIndex().column(), expected);
        EXPECT_EQ(form.grid->currentIndex().row(), 1) << "the row never changes";
        EXPECT_EQ(form.focusWidget(), form.grid) << "Enter left the grid";
    }

    // While a cell is being edited the editor's Enter commits and moves on.
    form.grid->setCurrentIndex(form.model.index(0, 3));
    // edit() opens a delegate editor inside the viewport and gives it focus. The next keys
    // therefore go to the editor, not the view, as the ancestor check confirms.
    form.grid->edit(form.grid->currentIndex());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(form.grid->viewport()->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    // Enter in the editor first commits "xyz" to cell (0,3) and then advances. Column 3 is the
    // last visible one, so it wraps to column 0 on row 0.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(form.model.index(0, 3).data().toString(), QStringLiteral("xyz"));
    EXPECT_EQ(form.grid->currentIndex().column(), 0);
    EXPECT_EQ(form.grid->currentIndex().row(), 0);
}

TEST(TCF_Global_Form7, ShowModalGoesThroughTheSeamAndDialogButtonsSetTheResult)
{
    struct Case {
        const char* button;
        int result;
    };
    const Case cases[] = {{"B_OK", QDialog::Accepted}, {"B_Cancela", QDialog::Rejected}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TCF_Dialog_Form7 dialog;
        dialog.setObjectName(QStringLiteral("F_Dialogo"));
        // The seam catches the modal run for a dialog with the given object name. It calls the
        // callback while the dialog is up, acting as the user would, and showModal() returns the
        // result the clicked button set.
        testsupport::ModalSeam seam;
        bool wasVisible = false;
        // Visibility is captured inside the callback because by the time showModal() returns, the
        // dialog must already be hidden.
        seam.expect(QStringLiteral("F_Dialogo"), [&](QDialog* d) {
            wasVisible = d->isVisible();
            testsupport::click(d, QString::fromLatin1(c.button));
        });
        EXPECT_EQ(dialog.showModal(), c.result);
        EXPECT_TRUE(wasVisible);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Enter inside the dialog never triggers OK.
    TCF_Dialog_Form7 dialog;
    auto* edit = new QLineEdit(dialog.clientArea());
    new QVBoxLayout(dialog.clientArea());
    dialog.clientArea()->layout()->addWidget(edit);
    testsupport::ModalSeam seam;
    // No object name is set on this dialog, so this expectation relies on its default object name
    // being TCF_Dialog_Form7.
    seam.expect(QStringLiteral("TCF_Dialog_Form7"), [&](QDialog* d) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        // Escape, which a plain QDialog treats as reject, must not close the dialog either. Only
        // B_Cancela ends it, giving Rejected.
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible()) << "Enter/Esc closed the dialog";
        testsupport::click(d, QStringLiteral("B_Cancela"));
    });
    EXPECT_EQ(dialog.showModal(), QDialog::Rejected);
}

TEST(TCF_Single_Form7, SairButtonAndCtrlF4CloseTheWindow)
{
    // A fresh form is built for each path, so the shortcut case does not start from a window the
    // button case already hid.
    for (bool viaShortcut : {false, true}) {
        SCOPED_TRACE(viaShortcut ? "Ctrl+F4" : "B_Sair");
        TCF_Single_Form7 form;
        showAndActivate(&form);
        ASSERT_TRUE(form.isVisible());
        if (viaShortcut)
            QTest::keyClick(&form, Qt::Key_F4, Qt::ControlModifier);
        else
            form.B_Sair->click();
        EXPECT_FALSE(form.isVisible());
    }
}

namespace {

// Registers FormShow as the on-show handler through setFormShow, so each run increments shows.
class DetailWithShow : public TCF_DetailGrid7 {
public:
    DetailWithShow() { setFormShow([this] { FormShow(); }); }
    void FormShow() { ++shows; }
    int shows = 0;
};

// Registers no on-show handler, so hasFormShow() is false. Only B_GravaClick is overridden, to
// count how many times Grava is triggered.
class DetailWithoutShow : public TCF_DetailGrid7 {
public:
    int grava = 0;

protected:
    void B_GravaClick() override { ++grava; }
};

} // namespace

TEST(TCF_DetailGrid7, NovoRerunsTheOnShowHandlerOrIsIgnored)
{
    DetailWithShow with;
    showAndActivate(&with);
    // Showing the window runs the handler once. B_Novo and the Insert shortcut then each run it
    // again, without closing the window.
    EXPECT_EQ(with.shows, 1) << "on-show ran when shown";
    with.B_Novo->click();
    EXPECT_EQ(with.shows, 2);
    // Insert is the shortcut of the Detail_PopupMenu "&Novo" item checked earlier, so the key goes
    // through the menu action to the button.
    QTest::keyClick(&with, Qt::Key_Insert); // the pop-up item "&Novo" clicks B_Novo
    EXPECT_EQ(with.shows, 3);
    EXPECT_TRUE(with.isVisible());

    DetailWithoutShow without;
    showAndActivate(&without);
    EXPECT_FALSE(without.hasFormShow());
    // Without a handler, both the B_Novo click and Insert are no-ops, and the window must stay
    // open.
    without.B_Novo->click(); // nothing happens, nothing fails
    QTest::keyClick(&without, Qt::Key_Insert);
    EXPECT_TRUE(without.isVisible());
    // Ctrl+S reaches the overridden B_GravaClick through "&Grava". A count of 1 shows the override
    // ran once.
    QTest::keyClick(&without, Qt::Key_S, Qt::ControlModifier); // "&Grava" clicks B_Grava
    EXPECT_EQ(without.grava, 1);
    QTest::keyClick(&without, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(without.isVisible());

    // Title bar: system menu and minimise, no maximise.
    EXPECT_TRUE(without.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(without.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(without.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(TCF_DetailGrid7, AnOnShowFailureIsShownAndTheWindowStays)
{
    class Failing : public TCF_DetailGrid7 {
    public:
        Failing() { setFormShow([] { throw std::runtime_error("Cliente não encontrado"); }); }
    };
    // Two identical error dialogs are queued, one for the handler run on show and one for the run
    // caused by B_Novo. The exception text becomes the dialog's message.
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(fw::DialogKind::Error, QStringLiteral("Erro"), QStringLiteral("Cliente não encontrado"))
        .expect(fw::DialogKind::Error, QStringLiteral("Erro"), QStringLiteral("Cliente não encontrado"));
    Failing form;
    showAndActivate(&form);
    form.B_Novo->click();
    // The exception thrown by the on-show handler is turned into an error dialog instead of
    // propagating, and the form stays visible.
    EXPECT_TRUE(form.isVisible());
}

TEST(TCF_Global_Form7, SetFlagKeyAndSetFlagFieldShapeWhatTheProviderWrites)
{
    using db::ProviderFlag;
    db::ClientDataSet ds(QStringLiteral("CDS_Agenda"));
    ds.createDataSet({
        db::FieldDef{.name = "ID_AGENDA_CALLCENTER", .type = db::FieldType::Int64},
        db::FieldDef{.name = "NOME_CONTATO", .type = db::FieldType::Text},
        db::FieldDef{.name = "RAZAO_SOCIAL_CLIENTE", .type = db::FieldType::Text, .required = true},
        db::FieldDef{.name = "TELEFONE", .type = db::FieldType::Text,
                     .providerFlags = db::ProviderFlags(ProviderFlag::InUpdate)},
    });
    // SetFlagKey leaves the named field with InUpdate, InWhere and InKey, as the first case below
    // expects. It takes the dataset by reference and changes its fields in place.
    TCF_Global_Form7::SetFlagKey(ds, QStringLiteral("ID_AGENDA_CALLCENTER"));
    // RAZAO_SOCIAL_CLIENTE is in the first list and the second list is empty. That field ends with
    // no provider flags and is no longer required.
    TCF_Global_Form7::SetFlagField(ds, {QStringLiteral("RAZAO_SOCIAL_CLIENTE")}, {});
    struct Case {
        const char* field;
        db::ProviderFlags flags;
        bool required;
    };
    // NOME_CONTATO keeps only InUpdate after losing InWhere. TELEFONE, which started with InUpdate
    // alone, keeps it.
    const Case cases[] = {
        {"ID_AGENDA_CALLCENTER", ProviderFlag::InUpdate | ProviderFlag::InWhere | ProviderFlag::InKey, false},
        {"NOME_CONTATO", ProviderFlag::InUpdate, false}, // loses InWhere, keeps InUpdate
        {"RAZAO_SOCIAL_CLIENTE", {}, false},             // never written, no longer required
        {"TELEFONE", ProviderFlag::InUpdate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const db::Field& f = ds.fieldByName(QString::fromLatin1(c.field));
        EXPECT_EQ(f.providerFlags(), c.flags);
        EXPECT_EQ(f.isRequired(), c.required);
    }
    // An unknown field name throws db::DbError. The earlier calls on the same dataset have already
    // been applied by then.
    EXPECT_THROW(TCF_Global_Form7::SetFlagKey(ds, QStringLiteral("NAO_EXISTE")), db::DbError);
}
