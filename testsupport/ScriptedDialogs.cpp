/*
 * Makes the object the current fw::Dialogs for its lifetime, keeping the instance it replaced.
 * show compares each box with the front of the expectation queue and returns the scripted answer,
 * or a safe one on a failure. Every box, matched or not, is added to the shown list that
 * transcript prints. The destructor restores the previous instance and reports each expectation
 * left. visibleText escapes CR, LF and tab and adds quotes, so messages show line breaks exactly.
 */
#include "testsupport/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace testsupport {

QString visibleText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else
            out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

ScriptedDialogs::ScriptedDialogs() : m_previous(fw::Dialogs::setInstance(this)) {}

ScriptedDialogs::~ScriptedDialogs()
{
    fw::Dialogs::setInstance(m_previous);
    for (const Expectation& e : m_expected)
        fail(QStringLiteral("expected %1 box never shown: title %2, text %3")
                 .arg(fw::kindName(e.kind), e.anyTitle ? QStringLiteral("<any>") : visibleText(e.title),
                      visibleText(e.text)));
}

ScriptedDialogs& ScriptedDialogs::expect(fw::DialogKind kind, const QString& title, const QString& text,
                                         Button answer, std::function<void()> whenShown)
{
    // A title given here must match exactly; only expectText sets anyTitle.
    m_expected.push_back({kind, false, title, text, answer, std::move(whenShown)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectText(fw::DialogKind kind, const QString& text, Button answer)
{
    m_expected.push_back({kind, true, QString(), text, answer, {}});
    return *this;
}

QString ScriptedDialogs::transcript() const
{
    QStringList lines;
    for (const Box& b : m_shown)
        lines << QStringLiteral("%1 %2: %3").arg(fw::kindName(b.kind), visibleText(b.title), visibleText(b.text));
    return lines.join(QLatin1Char('\n'));
}

void ScriptedDialogs::fail(const QString& message)
{
    if (m_report)
        m_report(message);
    else
        ADD_FAILURE() << message.toStdString();
}

// Cancel, No, Abort and Ok are tried in that order. Otherwise the lowest-bit standard button is
// used: Yes|Save gives Save (0x800 is below 0x4000). An empty set gives NoButton.
ScriptedDialogs::Button ScriptedDialogs::safeAnswer(Buttons buttons)
{
    for (Button b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Ok})
        if (buttons.testFlag(b))
            return b;
    for (int bit = 0; bit < 32; ++bit) {
        auto b = static_cast<Button>(1u << bit);
        // The range check skips bits that are not standard QMessageBox buttons.
        if (buttons.testFlag(b) && b >= QMessageBox::FirstButton && b <= QMessageBox::LastButton)
            return b;
    }
    return QMessageBox::NoButton;
}

ScriptedDialogs::Button ScriptedDialogs::show(fw::DialogKind kind, const QString& title, const QString& text,
                                              Buttons buttons, Button defaultButton)
{
    Box box{kind, title, text, buttons, defaultButton, safeAnswer(buttons), false};
    const QString actual = QStringLiteral("%1 box, title %2, text %3")
                               .arg(fw::kindName(kind), visibleText(title), visibleText(text));
    // An unexpected box leaves the queue untouched, is still recorded and gets the safe answer.
    if (m_expected.empty()) {
        m_shown.push_back(box);
        fail(QStringLiteral("unexpected %1").arg(actual));
        return box.answer;
    }
    // The expectation is used up even on a mismatch, so later boxes are compared with the ones
    // after it.
    Expectation e = std::move(m_expected.front());
    m_expected.pop_front();
    const bool matches = e.kind == kind && (e.anyTitle || e.title == title) && e.text == text;
    if (!matches) {
        m_shown.push_back(box);
        fail(QStringLiteral("%1\n  expected %2 box, title %3, text %4")
                 .arg(actual, fw::kindName(e.kind), e.anyTitle ? QStringLiteral("<any>") : visibleText(e.title),
                      visibleText(e.text)));
        return box.answer;
    }
    // An answer the box does not offer is reported but still returned, so the test goes on.
    if (!buttons.testFlag(e.answer))
        fail(QStringLiteral("%1: scripted answer %2 is not one of the box's buttons (0x%3)")
                 .arg(actual)
                 .arg(static_cast<int>(e.answer), 0, 16)
                 .arg(static_cast<int>(buttons), 0, 16));
    box.answer = e.answer;
    box.expected = true;
    m_shown.push_back(box);
    // whenShown runs after the box is recorded, so shown() already includes it.
    if (e.whenShown)
        e.whenShown();
    return e.answer;
}

} // namespace testsupport
