/*
 * Keeps a number as the text of a line edit with a fixed count of decimals. Value() parses the
 * text again on every call, so the text is the only state, and setValue and setDecimals rewrite
 * it. keyPressEvent checks each typed character and turns it into a text edit or an insertion
 * through typeText, which goes straight to QLineEdit's own handler. Gaining the focus rewrites and
 * selects the text. Losing it with an out-of-range value pulls the focus back, and paintEvent
 * draws the formatted displayText whenever the edit lacks the focus.
 */
#include "framework/NumEdit.h"

#include "framework/Abort.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <cmath>

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(m_alignment | Qt::AlignVCenter);
    setValue(0);
}

QChar TNumEdit::decimalSeparator()
{
    const QString dp = QLocale().decimalPoint();
    // An empty decimal point falls back to a comma.
    return dp.isEmpty() ? QLatin1Char(',') : dp.at(0);
}

double TNumEdit::Value() const
{
    const QString t = text();
    const QChar sep = decimalSeparator();
    // Starting from "0" lets an empty or separator-only text parse: "" gives 0 and ",5" gives
    // "0.5". Only ASCII digits and the first separator are kept, so "1.234,5" in a comma locale
    // reads as 1234.5.
    QString number = QStringLiteral("0");
    bool haveSep = false;
    for (QChar c : t) {
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
        } else if (c == sep && !haveSep) {
            number += QLatin1Char('.');
            haveSep = true;
        }
    }
    bool ok = false;
    double v = number.toDouble(&ok);
    if (!ok)
        v = 0;
    // The minus counts only as the first character, and checking v != 0 keeps "-0" from giving
    // negative zero.
    if (t.startsWith(QLatin1Char('-')) && v != 0)
        v = -v;
    return v;
}

void TNumEdit::setValue(double value)
{
    QLocale plain;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Written without group separators so the focused text can be parsed back; 1234.5 with 2
    // decimals gives "1234,50" in a comma locale.
    setText(plain.toString(value, 'f', m_decimals));
    update();
}

void TNumEdit::setDecimals(int decimals)
{
    // Read before m_decimals changes, so the text is rewritten at the new precision: 1.234 shown
    // with 3 decimals becomes "1,23" after setDecimals(2).
    const double v = Value();
    m_decimals = std::clamp(decimals, 0, 255);
    setValue(v);
}

void TNumEdit::setShowSeparator(bool on)
{
    m_showSeparator = on;
    update();
}

void TNumEdit::setAlignment(Qt::Alignment alignment)
{
    // Only the horizontal part is kept, and the text is always centred vertically.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    QLineEdit::setAlignment(m_alignment | Qt::AlignVCenter);
    update();
}

QString TNumEdit::displayText() const
{
    QLocale locale;
    if (!m_showSeparator)
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(Value(), 'f', m_decimals);
}

void TNumEdit::beep()
{
    ++m_beeps;
    QApplication::beep();
}

void TNumEdit::typeText(const QString& text)
{
    // A key event with no key code and only the text, handed to QLineEdit's own handler. Selection
    // replacement and the cursor then behave as for real typing, and this class's filter does not
    // run again.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QLineEdit::keyPressEvent(&typed);
}

void TNumEdit::keyPressEvent(QKeyEvent* event)
{
    // Clipboard keys pass through unfiltered; Value() later ignores any pasted characters that are
    // not digits or the separator.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste)
        || event->matches(QKeySequence::Cut)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typedText = event->text();
    const bool backspace = event->key() == Qt::Key_Backspace;
    // Keys that type nothing (arrows, Home, Delete, Enter, Tab...) keep
    // their usual meaning.
    if (!backspace && (typedText.isEmpty() || !typedText.at(0).isPrint()
                       || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar sep = decimalSeparator();
    // Backspace is carried as QChar(8) so it passes the character checks below without matching
    // any typed character.
    QChar c = backspace ? QChar(8) : typedText.at(0);
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        c = sep;
    const bool digit = c.unicode() >= '0' && c.unicode() <= '9';
    const bool minus = c == QLatin1Char('-');
    if (!(digit || minus || c == sep || backspace)) {
        beep();
        return;
    }
    QString t = text();
    const int caret = cursorPosition();
    const bool selection = hasSelectedText();
    const bool allSelected = selection && selectedText() == t;
    // With a negative value and the caret in front of the '-', every key but '-' is refused, so
    // nothing can be typed or erased before the sign.
    if (Value() < 0 && caret == 0 && !selection && !minus) {
        beep();
        return;
    }
    if (c == sep && m_decimals == 0) {
        beep();
        return;
    }
    // '-' flips the sign and moves the caret one place so it stays beside the same digit; on a
    // zero value it does nothing. With the whole text selected it falls through to typeText and
    // replaces the selection.
    if (minus && !allSelected) {
        const double v = Value();
        if (v > 0) {
            setText(QLatin1Char('-') + t);
            setCursorPosition(caret + 1);
        } else if (v < 0) {
            // The first character is the '-' here, since Value() is negative only when the text
            // starts with it.
            t.remove(0, 1);
            setText(t);
            setCursorPosition(std::max(0, caret - 1));
        }
        return;
    }
    if (c == sep) {
        // A second separator is never typed; the caret jumps behind the existing one instead.
        const int at = t.indexOf(sep);
        if (at >= 0 && !allSelected) {
            setCursorPosition(at + 1);
            return;
        }
        // Typing the separator inside the digits would leave too many decimals, so the text is cut
        // first: "12345" with 2 decimals and the caret after "1" becomes "123" and then "1,23".
        if (!allSelected && t.size() - caret > m_decimals) {
            setText(t.left(caret + m_decimals));
            setCursorPosition(caret);
        }
        typeText(QString(sep));
        return;
    }
    if (!backspace) {
        const int at = t.indexOf(sep);
        // With every decimal place filled and the caret behind the separator, the last character
        // is dropped to make room: in "1,23" with the caret between 2 and 3, typing 9 gives
        // "1,29". At the very end the key is refused.
        if (at >= 0 && caret > at && !selection && t.size() - at - 1 >= m_decimals) {
            if (caret < t.size()) {
                t.chop(1);
                setText(t);
                setCursorPosition(caret);
            } else {
                beep();
                return;
            }
        }
        typeText(QString(c));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TNumEdit::focusInEvent(QFocusEvent* event)
{
    // Rewrites the text in full form on entry, so "1,5" becomes "1,50" with 2 decimals.
    setValue(Value());
    QLineEdit::focusInEvent(event);
    selectAll();
    // A click that gives the focus would place the caret; select after it.
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this] {
            // The focus may have moved on before this deferred call runs.
            if (hasFocus())
                selectAll();
        });
}

bool TNumEdit::outOfRange() const
{
    // When both limits are 0, no range is checked.
    if (m_min == 0 && m_max == 0)
        return false;
    const double v = Value();
    return v < m_min || v > m_max;
}

void TNumEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Losing the focus to another window or to a popup skips the check, so only moves inside the
    // window are held back.
    if (outOfRange() && event->reason() != Qt::ActiveWindowFocusReason
        && event->reason() != Qt::PopupFocusReason) {
        if (OnOutOfRange)
            fw::guardEvent([this] { OnOutOfRange(this); });
        else
            beep();
        selectAll();
        // Takes the focus back so the value has to be corrected; the early return skips the
        // repaint below.
        setFocus(Qt::OtherFocusReason);
        return;
    }
    update();
}

void TNumEdit::paintEvent(QPaintEvent* event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Without the focus, the style draws the frame and this code draws displayText in place of the
    // raw text, inset 2 pixels inside the contents rectangle.
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r.adjust(2, 0, -2, 0);
    // The Active colour group is used even in an inactive window, and a disabled edit draws grey.
    p.setPen(isEnabled() ? palette().color(QPalette::Active, QPalette::Text) : QColor(Qt::gray));
    p.drawText(r, int(m_alignment | Qt::AlignVCenter), displayText());
}
