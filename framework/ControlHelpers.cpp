/*
 * Switches the data-entry controls of a widget tree between editable and locked, and sets a check
 * box's state without running its handlers. HabilitaControles walks each non-window child depth
 * first and only then applies the per-type rule to it, skipping the insides of composite controls
 * and Qt's own helper widgets. MarcaCheckBoxSemEvento blocks the box's signals only for the
 * duration of setChecked.
 */
#include "framework/ControlHelpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextEdit>
#include <typeinfo>

namespace {

// Controls whose children are their own inner parts, not separate controls.
bool isComposite(const QWidget* w)
{
    // Line edits and buttons are listed here so that their children are not walked as separate
    // controls.
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractButton*>(w);
}

// Qt's own helper widgets (tool bar extension button, scroll area viewport...).
bool isToolkitInternal(const QWidget* w)
{
    return w->objectName().startsWith(QLatin1String("qt_"));
}

void applyRule(QWidget* w, bool enabled)
{
    // A line edit without an input mask stays enabled and only turns read-only, so its text can
    // still be selected.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->inputMask().isEmpty())
            edit->setReadOnly(!enabled);
        else
            edit->setEnabled(enabled); // a masked edit counts as "other text edit"
        return;
    }
    if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
        w->setEnabled(enabled);
        return;
    }
    // inherits matches by class name, so a radio group is recognised without including its header.
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QDateTimeEdit*>(w)
        || w->inherits("fw::RadioGroup")) {
        w->setEnabled(enabled);
        return;
    }
}

} // namespace

void HabilitaControles(QWidget* container, bool enabled)
{
    if (!container)
        return;
    const QObjectList children = container->children();
    for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        // Child windows parented here are separate forms and are left alone.
        if (!w || w->isWindow())
            continue;
        // The recursion runs before applyRule, so descendants are handled before their container.
        // A composite still gets its own rule, but its inner parts are not visited.
        if (!isComposite(w))
            HabilitaControles(w, enabled);
        if (!isToolkitInternal(w))
            applyRule(w, enabled);
    }
}

void MarcaCheckBoxSemEvento(bool checked, QObject* component)
{
    // typeid compares the exact dynamic type, so a subclass is rejected even though qobject_cast
    // would accept it.
    if (!component || typeid(*component) != typeid(QCheckBox))
        return;
    auto* box = static_cast<QCheckBox*>(component);
    // The blocker restores the previous blocked state when it leaves scope.
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}
