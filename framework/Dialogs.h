#pragma once
#include <QMessageBox>
#include <QString>

namespace fw {

// The kind of a message box; decides its icon.
enum class DialogKind { Warning, Error, Information, Question };

QMessageBox::Icon iconOf(DialogKind kind);
// Title used when a box is shown with an empty one: "Aviso", "Erro",
// "Informação", "Confirmação".
QString defaultTitle(DialogKind kind);
// Portuguese caption of a standard button ("&Sim", "&Não", "Cancelar"...).
QString buttonText(QMessageBox::StandardButton button);
QString kindName(DialogKind kind); // "warning", "error", ... for diagnostics

// Every message box of the module goes through the current Dialogs
// instance. The default one shows a modal QMessageBox over the active
// window; tests install a scripted one (testsupport/ScriptedDialogs.h)
// that checks the exact texts and answers in order.
//
// Texts use CR characters ("\r") as line breaks, as the module's messages
// are written; they are shown as line breaks.
class Dialogs {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    virtual ~Dialogs() = default;

    // Shows one box and returns the button pressed. `defaultButton` may be
    // NoButton (the box then picks its usual default).
    virtual Button show(DialogKind kind, const QString& title, const QString& text,
                        Buttons buttons, Button defaultButton) = 0;

    static Button warning(const QString& title, const QString& text,
                          Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button error(const QString& title, const QString& text,
                        Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button information(const QString& title, const QString& text,
                              Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button question(const QString& title, const QString& text,
                           Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                           Button defaultButton = QMessageBox::NoButton);

    // The current instance (the QMessageBox one unless something was installed).
    static Dialogs& instance();
    // Installs `dialogs` (nullptr = the default) and returns the previous one.
    static Dialogs* setInstance(Dialogs* dialogs);

    // Installs an instance for the lifetime of the guard and restores the
    // previous one afterwards.
    class Scope {
    public:
        explicit Scope(Dialogs* dialogs) : m_previous(setInstance(dialogs)) {}
        ~Scope() { setInstance(m_previous); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Dialogs* m_previous;
    };

    // "\r\n" and lone "\r" become "\n".
    static QString displayText(const QString& text);
};

// The production implementation: a modal QMessageBox parented to the
// active (modal) window.
class MessageBoxDialogs : public Dialogs {
public:
    Button show(DialogKind kind, const QString& title, const QString& text,
                Buttons buttons, Button defaultButton) override;
};

} // namespace fw
