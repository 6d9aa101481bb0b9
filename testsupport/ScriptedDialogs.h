#pragma once
#include "framework/Dialogs.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

namespace testsupport {

// A Dialogs for tests. While it lives it is the current instance; every box
// the module shows is recorded and must match the next expectation exactly
// (kind, title, text with its CR line breaks). The expectation's answer is
// returned. An unexpected box or a mismatch is a test failure (with the
// actual box in the message) and gets a safe answer (Cancel, else No, else
// the box's only/first button). Expectations still pending when the object
// is destroyed are failures too.
//
//   testsupport::ScriptedDialogs dialogs;
//   dialogs.expect(fw::DialogKind::Question, "Confirmação", "Deseja sair?", QMessageBox::Yes);
class ScriptedDialogs : public fw::Dialogs {
public:
    struct Box {
        fw::DialogKind kind;
        QString title;
        QString text;
        Buttons buttons;
        Button defaultButton;
        Button answer;       // what was returned
        bool expected;       // matched an expectation
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Queues one box. `whenShown` runs while the box is "open" (to look at
    // the screen state at that moment).
    ScriptedDialogs& expect(fw::DialogKind kind, const QString& title, const QString& text,
                            Button answer = QMessageBox::Ok, std::function<void()> whenShown = {});
    // Same, any title.
    ScriptedDialogs& expectText(fw::DialogKind kind, const QString& text,
                                Button answer = QMessageBox::Ok);

    const std::vector<Box>& shown() const { return m_shown; }
    int pending() const { return static_cast<int>(m_expected.size()); }
    // Texts of all boxes shown, one per line (for failure messages).
    QString transcript() const;

    // Where failures go; by default ADD_FAILURE(). Lets a test check this
    // class itself without failing.
    void setFailureReporter(std::function<void(const QString&)> reporter) { m_report = std::move(reporter); }

    Button show(fw::DialogKind kind, const QString& title, const QString& text,
                Buttons buttons, Button defaultButton) override;

    static Button safeAnswer(Buttons buttons);

private:
    struct Expectation {
        fw::DialogKind kind;
        bool anyTitle;
        QString title;
        QString text;
        Button answer;
        std::function<void()> whenShown;
    };
    void fail(const QString& message);

    std::deque<Expectation> m_expected;
    std::vector<Box> m_shown;
    std::function<void(const QString&)> m_report;
    fw::Dialogs* m_previous;
};

// Shows a text with its control characters visible ("\r" as \r), for
// failure messages.
QString visibleText(const QString& text);

} // namespace testsupport
