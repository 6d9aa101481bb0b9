#include "Dialogs.h"

#include <QApplication>
#include <QWidget>

namespace fw {

namespace {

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

Dialogs::Button MessageBoxDialogs::show(DialogKind kind, const QString& title, const QString& text,
                                        Buttons buttons, Button defaultButton)
{
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(iconOf(kind), title, displayText(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // A box with a single button closes on Esc with that button.
    if (buttons == QMessageBox::Ok)
        box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<Button>(box.exec());
}

} // namespace fw
