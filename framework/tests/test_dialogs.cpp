// Message-box service, its scripted stand-in and the event-boundary guard.
#include "framework/Abort.h"
#include "db/DbError.h"
#include "framework/Dialogs.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using fw::DialogKind;
using fw::Dialogs;
using testsupport::ScriptedDialogs;

namespace {

// Failures of the scripted Dialogs collected instead of failing the test.
struct Collected {
    // The reporter captures this, so a Collected must outlive the ScriptedDialogs it is attached
    // to. The tests declare it outside the inner block so failures reported when the dialogs are
    // destroyed still land in it.
    QStringList failures;
    void attach(ScriptedDialogs& d)
    {
        d.setFailureReporter([this](const QString& m) { failures << m; });
    }
};

} // namespace

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEveryBoxExactly)
{
    ScriptedDialogs dialogs;
    const QString text = QStringLiteral("Pedido gravado.\rDeseja imprimir?");
    // expect returns the object, so expectations chain and are answered in order. The warning has
    // no answer given, so it returns Ok.
    dialogs.expect(DialogKind::Question, QStringLiteral("Confirmação"), text, QMessageBox::No)
        .expect(DialogKind::Warning, QStringLiteral("Atenção"), QStringLiteral("Cliente bloqueado!"));

    EXPECT_EQ(Dialogs::question(QStringLiteral("Confirmação"), text), QMessageBox::No);
    EXPECT_EQ(Dialogs::warning(QStringLiteral("Atenção"), QStringLiteral("Cliente bloqueado!")), QMessageBox::Ok);

    ASSERT_EQ(dialogs.shown().size(), 2u);
    const auto& q = dialogs.shown()[0];
    EXPECT_EQ(q.kind, DialogKind::Question);
    EXPECT_EQ(q.title, QStringLiteral("Confirmação"));
    EXPECT_EQ(q.text, text); // the CR is kept as it was written
    // A question box is recorded with Yes and No as its buttons.
    EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(q.expected);
    EXPECT_EQ(fw::iconOf(q.kind), QMessageBox::Question);
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST(ScriptedDialogs, UnexpectedBoxFailsTheTestAndGetsTheSafeAnswer)
{
    // The failure is reported through gtest (checked with the spi macro),
    // and the safe answer of a Yes/No question is No.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs d;
            auto answer = Dialogs::question(QStringLiteral("Confirmação"), QStringLiteral("Excluir o item?"));
            EXPECT_EQ(answer, QMessageBox::No);
        },
        "unexpected question box, title \"Confirmação\", text \"Excluir o item?\"");
}

TEST(ScriptedDialogs, MismatchesAndUnmetExpectationsAreReportedWithTheActualText)
{
    struct Case {
        const char* name;
        DialogKind expectedKind;
        QString expectedTitle;
        QString expectedText;
        DialogKind kind;
        QString title;
        QString text;
    };
    // Each case differs from its expectation in exactly one of kind, title or text. Text is
    // compared exactly, so LF versus CR and a trailing space each count as a mismatch.
    const QString t = QStringLiteral("Linha 1\rLinha 2");
    const Case cases[] = {
        {"different text (LF instead of CR)", DialogKind::Warning, "Aviso", t, DialogKind::Warning, "Aviso",
         QStringLiteral("Linha 1\nLinha 2")},
        {"different title", DialogKind::Warning, "Aviso", t, DialogKind::Warning, "Atenção", t},
        {"different kind", DialogKind::Warning, "Aviso", t, DialogKind::Error, "Aviso", t},
        {"trailing space", DialogKind::Information, "Aviso", "Feito", DialogKind::Information, "Aviso", "Feito "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collected collected;
        {
            ScriptedDialogs d;
            collected.attach(d);
            d.expect(c.expectedKind, c.expectedTitle, c.expectedText, QMessageBox::Ok);
            Dialogs::instance().show(c.kind, c.title, c.text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::NoButton);
            ASSERT_EQ(d.shown().size(), 1u);
            // With Ok and Cancel offered, a mismatch gets Cancel, and the record is marked not
            // expected.
            EXPECT_EQ(d.shown()[0].answer, QMessageBox::Cancel) << "a mismatch gets the safe answer";
            EXPECT_FALSE(d.shown()[0].expected);
        }
        ASSERT_EQ(collected.failures.size(), 1) << collected.failures.join('\n').toStdString();
        // The failure message quotes the actual text as rendered by visibleText.
        EXPECT_TRUE(collected.failures[0].contains(testsupport::visibleText(c.text)))
            << collected.failures[0].toStdString();
    }

    // An expectation still pending when the dialogs are destroyed is reported then, quoting its
    // text and "never shown".
    Collected unmet;
    {
        ScriptedDialogs d;
        unmet.attach(d);
        d.expect(DialogKind::Information, QStringLiteral("Aviso"), QStringLiteral("Nunca mostrado"));
    }
    ASSERT_EQ(unmet.failures.size(), 1);
    EXPECT_TRUE(unmet.failures[0].contains(QStringLiteral("never shown")));
    EXPECT_TRUE(unmet.failures[0].contains(QStringLiteral("Nunca mostrado")));
}

TEST(ScriptedDialogs, SafeAnswerTable)
{
    using B = QMessageBox;
    // Per this table: Cancel wins when present, No answers Yes/No, Abort is taken over Retry and
    // Ignore, and a single button answers itself.
    const std::pair<QMessageBox::StandardButtons, QMessageBox::StandardButton> cases[] = {
        {B::Ok, B::Ok},
        {B::Yes | B::No, B::No},
        {B::Yes | B::No | B::Cancel, B::Cancel},
        {B::Ok | B::Cancel, B::Cancel},
        {B::Abort | B::Retry | B::Ignore, B::Abort},
        {B::Yes, B::Yes},
    };
    for (const auto& [buttons, safe] : cases)
        EXPECT_EQ(ScriptedDialogs::safeAnswer(buttons), safe) << std::hex << int(buttons);
}

TEST(ScriptedDialogs, InstallsItselfAndRestoresThePreviousInstance)
{
    Dialogs* before = &Dialogs::instance();
    {
        // Scope(nullptr) installs the default message-box service and restores the previous one on
        // exit. ScriptedDialogs instances nest like a stack: each restores the one before it.
        Dialogs::Scope scope(nullptr);
        EXPECT_NE(dynamic_cast<fw::MessageBoxDialogs*>(&Dialogs::instance()), nullptr) << "nullptr: the default";
    }
    EXPECT_EQ(&Dialogs::instance(), before);
    {
        ScriptedDialogs outer;
        EXPECT_EQ(&Dialogs::instance(), &outer);
        {
            ScriptedDialogs inner;
            EXPECT_EQ(&Dialogs::instance(), &inner);
        }
        EXPECT_EQ(&Dialogs::instance(), &outer);
    }
    EXPECT_EQ(&Dialogs::instance(), before);
}

TEST(MessageBoxDialogs, ShowsCrAsLineBreaksAndReturnsThePressedButton)
{
    // CR, CRLF and LF each become a single LF.
    EXPECT_EQ(Dialogs::displayText(QStringLiteral("a\rb\r\nc\nd")), QStringLiteral("a\nb\nc\nd"));
    fw::MessageBoxDialogs real; // the test main answers every box otherwise
    Dialogs::Scope scope(&real);

    // The real box, answered by a timer from inside its modal loop.
    QString seenText;
    QString seenTitle;
    QStringList captions;
    // The zero-delay timer fires inside the modal box's event loop. It reads the box's text, title
    // and button captions, then presses No so question() returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        seenTitle = box->windowTitle();
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            captions << box->button(b)->text();
        box->button(QMessageBox::No)->click();
    });
    const auto answer = Dialogs::question(QString(), QStringLiteral("Primeira\rSegunda"),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(answer, QMessageBox::No);
    EXPECT_EQ(seenText, QStringLiteral("Primeira\nSegunda"));
    // An empty title on a question gets the default title, and the buttons carry localized
    // captions.
    EXPECT_EQ(seenTitle, QStringLiteral("Confirmação")) << "default title of a question";
    EXPECT_EQ(captions, (QStringList{"&Sim", "&Não", "Cancelar"}));

    // Closing a box that has only Ok returns Ok.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(Dialogs::information(QStringLiteral("Aviso"), QStringLiteral("Feito.")), QMessageBox::Ok)
        << "Esc/close on a single-button box answers that button";
}

TEST(GuardEvent, SilentAbortShowsNothingOtherErrorsShowTheDefaultErrorBox)
{
    struct Case {
        const char* name;
        std::function<void()> fn;
        bool completes;
        QString box; // empty = no box
    };
    // guardEvent returns true only when fn finishes. A silent abort shows no box. Other exceptions
    // show one error box titled "Erro": a database error shows its message, what() of a standard
    // exception is read as UTF-8, and any other thrown type gets a fixed text.
    const Case cases[] = {
        {"normal end", [] {}, true, {}},
        {"silent abort", [] { fw::abortSilently(); }, false, {}},
        {"database error", [] { throw db::DbError(QStringLiteral("ORA-00001: restrição exclusiva violada"), "23505"); },
         false, QStringLiteral("ORA-00001: restrição exclusiva violada")},
        {"std exception (UTF-8)", [] { throw std::runtime_error("Sequence VELNO_CRM.SQ_X não existe!"); }, false,
         QStringLiteral("Sequence VELNO_CRM.SQ_X não existe!")},
        {"anything else", [] { throw 42; }, false, QStringLiteral("Erro desconhecido.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh ScriptedDialogs per case, so a box in one case cannot satisfy or break another.
        ScriptedDialogs dialogs;
        if (!c.box.isEmpty())
            dialogs.expect(DialogKind::Error, QStringLiteral("Erro"), c.box);
        EXPECT_EQ(fw::guardEvent(c.fn), c.completes);
    }
}

TEST(GuardEvent, GuardedSlotKeepsExceptionsOutOfTheSignalAndPassesArguments)
{
    ScriptedDialogs dialogs;
    dialogs.expect(DialogKind::Error, QStringLiteral("Erro"), QStringLiteral("falhou: abc"));
    QLabel label;
    QString received;
    // guarded keeps the exception from crossing emit and shows it as an error box, while passing
    // the signal's argument through. The second slot takes no arguments and still runs once, after
    // the first slot has thrown.
    QObject::connect(&label, &QLabel::linkActivated, &label, fw::guarded([&](const QString& link) {
                         received = link;
                         throw std::runtime_error(("falhou: " + link).toStdString());
                     }));
    int plainCalls = 0;
    QObject::connect(&label, &QLabel::linkActivated, &label, fw::guarded([&] { ++plainCalls; }));
    emit label.linkActivated(QStringLiteral("abc")); // must not throw through emit
    EXPECT_EQ(received, QStringLiteral("abc"));
    EXPECT_EQ(plainCalls, 1);
}
