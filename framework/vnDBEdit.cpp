/*
 * Implements a data-aware edit that filters and rewrites typed characters according to its
 * Tvaldorin options, and checks a CPF or CNPJ on focus-out before the ordinary data-aware exit.
 * The options object is a child of the edit created in the constructor, and both handlers read its
 * Types, Number and Validate fields on every event. m_checking guards the focus-out against
 * re-entry while its warning is open.
 */
#include "framework/vnDBEdit.h"

#include "framework/Abort.h"
#include "framework/Dialogs.h"
#include "framework/NumEdit.h"
#include "framework/ValidaDocumento.h"

#include <QFocusEvent>
#include <QKeyEvent>

bool Tvaldorin::ValidaCNPJ(const QString& text) const
{
    return fw::ValidaCNPJ(text);
}

bool Tvaldorin::ValidaCPF(const QString& text) const
{
    return fw::ValidaCPF(text);
}

TvnDBEdit::TvnDBEdit(QWidget* parent) : fw::DBEdit(parent), m_options(new Tvaldorin(this))
{
    m_options->setObjectName(QStringLiteral("ValdorinOptions"));
}

QString TvnDBEdit::msgCnpjInvalido()
{
    return QStringLiteral("O CNPJ Informado é Inválido !");
}

QString TvnDBEdit::msgCpfInvalido()
{
    return QStringLiteral("O CPF Informado é Inválido !");
}

void TvnDBEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Ctrl and Alt chords and keys that carry no text are not filtered, so shortcuts and editing
    // keys reach the base edit untouched.
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // A CNPJ may hold letters (alphanumeric CNPJ), always kept in upper case
    // so that the stored text compares equal however it was typed; the
    // digits-only mode keeps them too.
    if (printable && m_options->Types == TTipo::Cnpj && fw::CaractereCNPJ(typed.at(0))
        && !(typed.at(0) >= QLatin1Char('0') && typed.at(0) <= QLatin1Char('9'))) {
        // A letter accepted by fw::CaractereCNPJ is resent as a new key event carrying the
        // upper-case character. This branch runs before the Number check, so it also applies in
        // digits-only mode.
        QKeyEvent upper(QEvent::KeyPress, event->key(), event->modifiers(), QString(typed.at(0).toUpper()));
        fw::DBEdit::keyPressEvent(&upper);
        return;
    }
    if (!m_options->Number || !printable) {
        // Backspace, Enter and the keys that type nothing keep their meaning.
        fw::DBEdit::keyPressEvent(event);
        return;
    }
    QChar c = typed.at(0);
    const QChar sep = TNumEdit::decimalSeparator();
    // Either ',' or '.' becomes TNumEdit's decimal separator.
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        c = sep;
    if (c == sep) {
        // A second separator is dropped unless the selection, which the typed key replaces, holds
        // the present one. With separator ',' and text "12,5", typing '.' is refused; with "2,5"
        // selected it is accepted.
        if (text().contains(sep) && !selectedText().contains(sep))
            return;
    } else if (!(c.unicode() >= '0' && c.unicode() <= '9')) {
        return;
    }
    QKeyEvent converted(QEvent::KeyPress, event->key(), event->modifiers(), QString(c));
    fw::DBEdit::keyPressEvent(&converted);
}

void TvnDBEdit::focusOutEvent(QFocusEvent* event)
{
    bool refused = false;
    // Validation is skipped when focus leaves because the window deactivates or a popup opens. It
    // is also skipped while m_checking is set, since the warning dialog takes focus and would fire
    // this handler again.
    if (m_options->Validate && !m_checking && event->reason() != Qt::ActiveWindowFocusReason
        && event->reason() != Qt::PopupFocusReason) {
        QString message;
        if (m_options->Types == TTipo::Cnpj && !m_options->ValidaCNPJ(text()))
            message = msgCnpjInvalido();
        else if (m_options->Types == TTipo::Cpf && !m_options->ValidaCPF(text()))
            message = msgCpfInvalido();
        if (!message.isEmpty()) {
            refused = true;
            m_checking = true;
            fw::guardEvent([&] { fw::Dialogs::warning(QString(), message); });
            m_checking = false;
        }
    }
    // The ordinary data-aware exit: the text reaches the field even when it
    // was refused.
    fw::DBEdit::focusOutEvent(event);
    // After the base handler runs, a refused text gets focus back and is selected so the user can
    // retype it.
    if (refused) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}
