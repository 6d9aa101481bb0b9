// HabilitaControles and MarcaCheckBoxSemEvento.
#include "framework/ControlHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Empty subclasses let the tests tell apart rules that match only the exact class from rules that
// also cover derived classes.
class DataAwareEdit : public QLineEdit {};
class DataAwareCheck : public QCheckBox {};

} // namespace

TEST(HabilitaControles, RulesByControlClassNestedContainersFirst)
{
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    // Nested: a tab page inside a group box inside a scroll area.
    auto* scroll = new QScrollArea(&root);
    auto* scrolled = new QWidget;
    scroll->setWidget(scrolled);
    auto* group = new QGroupBox(scrolled);
    auto* tabs = new QTabWidget(group);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("Página"));
    layout->addWidget(scroll);

    struct Case {
        const char* name;
        QWidget* widget;
        // ReadOnly means read-only follows !flag while the control stays enabled. Enabled means
        // enabled follows flag. Unchanged means the control stays enabled whatever the flag.
        enum Effect { ReadOnly, Enabled, Unchanged } effect;
    };
    // An input mask moves a QLineEdit out of the read-only rule and into the enable rule.
    auto* masked = new QLineEdit(page);
    masked->setInputMask(QStringLiteral("99/99/9999"));
    auto* combo = new QComboBox(page);
    combo->setEditable(true);
    const Case cases[] = {
        {"line edit", new QLineEdit(&root), Case::ReadOnly},
        {"data-aware edit (subclass)", new DataAwareEdit, Case::ReadOnly},
        {"nested line edit", new QLineEdit(page), Case::ReadOnly},
        {"masked edit", masked, Case::Enabled},
        {"memo", new QPlainTextEdit(page), Case::Enabled},
        {"rich memo", new QTextEdit(group), Case::Enabled},
        {"push button", new QPushButton(page), Case::Enabled},
        {"tool button", new QToolButton(group), Case::Enabled},
        {"check box", new QCheckBox(page), Case::Enabled},
        {"data-aware check box", new DataAwareCheck, Case::Enabled},
        {"radio button", new QRadioButton(group), Case::Enabled},
        {"date edit", new QDateEdit(page), Case::Enabled},
        {"time edit", new QTimeEdit(page), Case::Enabled},
        {"label", new QLabel(page), Case::Unchanged},
        {"combo box", combo, Case::Unchanged},
        {"spin box", new QSpinBox(page), Case::Unchanged},
        {"group box", group, Case::Unchanged},
    };
    // The two subclass instances are created without a parent inside the table. They are parented
    // here so they sit in the tree and are owned by it.
    cases[1].widget->setParent(scrolled);
    cases[9].widget->setParent(group);

    // Running false, true, false proves each call sets state from the flag instead of toggling it,
    // and that false after true restores the disabled and read-only state.
    for (bool flag : {false, true, false}) {
        HabilitaControles(&root, flag);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (flag ? " / true" : " / false"));
            switch (c.effect) {
            case Case::ReadOnly:
                // The static_cast holds only because every ReadOnly case is a QLineEdit or a
                // subclass of it.
                EXPECT_EQ(static_cast<QLineEdit*>(c.widget)->isReadOnly(), !flag);
                EXPECT_TRUE(c.widget->isEnabled());
                break;
            case Case::Enabled:
                EXPECT_EQ(c.widget->isEnabled(), flag);
                break;
            case Case::Unchanged:
                EXPECT_TRUE(c.widget->isEnabled());
                break;
            }
        }
    }
    // The inner parts of composite controls are never touched.
    EXPECT_FALSE(combo->lineEdit()->isReadOnly());
    // cases[11] is the date edit. Its internal QLineEdit must keep read-only off, like the
    // editable combo's inner edit.
    auto* dateInner = cases[11].widget->findChild<QLineEdit*>();
    ASSERT_NE(dateInner, nullptr);
    EXPECT_FALSE(dateInner->isReadOnly());
    EXPECT_TRUE(scroll->isEnabled());
    EXPECT_TRUE(tabs->isEnabled());
}

TEST(MarcaCheckBoxSemEvento, SetsOnlyExactCheckBoxesWithoutRunningHandlers)
{
    QCheckBox plain;
    DataAwareCheck subclass;
    QRadioButton radio;
    int handlerRuns = 0;
    // clicked and toggled are counted on all three buttons, and stateChanged on the plain box as
    // well. Any signal emitted during the helper calls would raise the count.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{&plain, &subclass, &radio}) {
        QObject::connect(b, &QAbstractButton::clicked, [&] { ++handlerRuns; });
        QObject::connect(b, &QAbstractButton::toggled, [&] { ++handlerRuns; });
    }
    QObject::connect(&plain, &QCheckBox::stateChanged, [&] { ++handlerRuns; });

    MarcaCheckBoxSemEvento(true, &plain);
    EXPECT_TRUE(plain.isChecked());
    // Repeating the same state and then clearing it must still emit nothing.
    MarcaCheckBoxSemEvento(true, &plain); // unchanged state, still silent
    MarcaCheckBoxSemEvento(false, &plain);
    EXPECT_FALSE(plain.isChecked());
    EXPECT_FALSE(plain.signalsBlocked()) << "signals must be unblocked again";

    // Only an exact QCheckBox is acted on. A subclass and a radio button keep their unchecked
    // state.
    MarcaCheckBoxSemEvento(true, &subclass);
    EXPECT_FALSE(subclass.isChecked()) << "a subclass is left alone";
    MarcaCheckBoxSemEvento(true, &radio);
    EXPECT_FALSE(radio.isChecked());
    QLabel label;
    // A widget that is not a check box and a null pointer are both accepted with no effect.
    MarcaCheckBoxSemEvento(true, &label);
    MarcaCheckBoxSemEvento(true, nullptr);
    EXPECT_EQ(handlerRuns, 0);

    // A real click still runs the handlers afterwards.
    plain.click();
    EXPECT_GT(handlerRuns, 0);
}
