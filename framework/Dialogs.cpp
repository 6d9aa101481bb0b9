/*
 * Sends warning, error, information and question boxes through one replaceable Dialogs object. The
 * static helpers call instance().show. That uses the object given to setInstance or, when none is
 * set, a MessageBoxDialogs that builds a modal QMessageBox with Portuguese captions. setInstance
 * returns the previous object so a caller can restore it.
 */
#include "framework/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace fw {

namespace {

// Null means no replacement object is installed.
Dialogs*& currentInstance()
{
    static Dialogs* current = nullptr;
    return current;
}

MessageBoxDialogs& defaultInstance()
{
    static MessageBoxDialogs instance;
    return instance;
}

} // namespace

QMessageBox::Icon iconOf(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning: return QMessageBox::Warning;
    case DialogKind::Error: return QMessageBox::Critical;
    case DialogKind::Information: return QMessageBox::Information;
    case DialogKind::Question: return QMessageBox::Question;
    }
    // Fallback for values outside the enumerators, as in kindName and defaultTitle.
    return QMessageBox::NoIcon;
}

QString kindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning: return QStringLiteral("warning");
    case DialogKind::Error: return QStringLiteral("error");
    case DialogKind::Information: return QStringLiteral("information");
    case DialogKind::Question: return QStringLiteral("question");
    }
    return QStringLiteral("?");
}

Dialogs& Dialogs::instance()
{
    Dialogs* current = currentInstance();
    return current ? *current : defaultInstance();
}

Dialogs* Dialogs::setInstance(Dialogs* dialogs)
{
    Dialogs* previous = currentInstance();
    currentInstance() = dialogs;
    return previous;
}

// "\r\n" is replaced first, so "a\r\nb" becomes "a\nb". Replacing '\r' first would give "a\n\nb".
QString Dialogs::displayText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

Dialogs::Button Dialogs::warning(const QString& title, const QString& text, Buttons buttons, Button defaultButton)
{
    return instance().show(DialogKind::Warning, title, text, buttons, defaultButton);
}

Dialogs::Button Dialogs::error(const QString& title, const QString& text, Buttons buttons, Button defaultButton)
{
    return instance().show(DialogKind::Error, title, text, buttons, defaultButton);
}

Dialogs::Button Dialogs::information(const QString& title, const QString& text, Buttons buttons, Button defaultButton)
{
    return instance().show(DialogKind::Information, title, text, buttons, defaultButton);
}

Dialogs::Button Dialogs::question(const QString& title, const QString& text, Buttons buttons, Button defaultButton)
{
    return instance().show(DialogKind::Question, title, text, buttons, defaultButton);
}

QString defaultTitle(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning: return QStringLiteral("Aviso");
    case DialogKind::Error: return QStringLiteral("Erro");
    case DialogKind::Information: return QStringLiteral("Informação");
    case DialogKind::Question: return QStringLiteral("Confirmação");
    }
    return {};
}

QString buttonText(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return QStringLiteral("OK");
    case QMessageBox::Cancel: return QStringLiteral("Cancelar");
    case QMessageBox::Yes: return QStringLiteral("&Sim");
    case QMessageBox::No: return QStringLiteral("&Não");
    case QMessageBox::Abort: return QStringLiteral("&Abortar");
    case QMessageBox::Retry: return QStringLiteral("&Repetir");
    case QMessageBox::Ignore: return QStringLiteral("&Ignorar");
    case QMessageBox::YesToAll: return QStringLiteral("Sim para &Todos");
    case QMessageBox::NoToAll: return QStringLiteral("N&ão para Todos");
    case QMessageBox::Close: return QStringLiteral("&Fechar");
    case QMessageBox::Help: return QStringLiteral("&Ajuda");
    default: return {};
    }
}

Dialogs::Button MessageBoxDialogs::show(DialogKind kind, const QString& title, const QString& text,
                                        Buttons buttons, Button defaultButton)
{
    // Parents the box to the modal dialog in front or else to the active window, so it stacks
    // above it. If neither exists, the box has no parent.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(iconOf(kind), title.isEmpty() ? defaultTitle(kind) : title, displayText(text), buttons, parent);
    // Plain text, so markup characters in messages appear literally.
    box.setTextFormat(Qt::PlainText);
    // Portuguese captions whatever translations the host loaded.
    for (QAbstractButton* b : box.buttons()) {
        const QString caption = buttonText(box.standardButton(b));
        // Buttons with no caption in buttonText keep Qt's own text.
        if (!caption.isEmpty())
            b->setText(caption);
    }
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // A box with a single button closes on Esc with that button.
    if (buttons == QMessageBox::Ok)
        box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // exec returns the clicked standard button, which is cast back to Button.
    return static_cast<Button>(box.exec());
}

} // namespace fw
