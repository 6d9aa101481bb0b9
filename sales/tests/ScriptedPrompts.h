#pragma once
#include "sales/SessionPrompts.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include <deque>

// The next scripted answer to a Yes/No question (true for Yes); a question
// with no answer left fails the test and is answered No.
inline bool proximaResposta(std::deque<bool>& respostas, const QString& pergunta)
{
    if (respostas.empty()) {
        ADD_FAILURE() << "unexpected question: " << pergunta.toStdString();
        return false;
    }
    const bool r = respostas.front();
    respostas.pop_front();
    return r;
}

// A person at the session, scripted: expected warnings are recorded, an
// unexpected one fails the test; questions and refused changes are answered
// from queues, and one with no answer left fails the test.
class ScriptedPrompts : public sales::SessionPrompts {
public:
    ~ScriptedPrompts() override
    {
        EXPECT_TRUE(m_warnings.empty()) << "warnings expected but not shown: " << m_warnings.size();
    }

    void expectWarning(const QString& text) { m_warnings.push_back(text); }
    void answerQuestion(bool yes) { m_answers.push_back(yes); }
    void answerRefusal(db::ReconcileAction a) { m_refusals.push_back(a); }

    const QList<QString>& shown() const { return m_shown; }

    void warning(const QString& text) override
    {
        m_shown << text;
        if (m_warnings.empty()) {
            ADD_FAILURE() << "unexpected warning: " << text.toStdString();
            return;
        }
        EXPECT_EQ(text, m_warnings.front());
        m_warnings.pop_front();
    }
    bool question(const QString& text) override
    {
        m_shown << text;
        return proximaResposta(m_answers, text);
    }
    db::ReconcileAction refusedApply(db::ClientDataSet&, const db::ReconcileError& e) override
    {
        m_shown << e.error.message();
        if (m_refusals.empty()) {
            ADD_FAILURE() << "unexpected refused change: " << e.error.message().toStdString();
            return db::ReconcileAction::Abort;
        }
        const db::ReconcileAction a = m_refusals.front();
        m_refusals.pop_front();
        return a;
    }

private:
    std::deque<QString> m_warnings;
    std::deque<bool> m_answers;
    std::deque<db::ReconcileAction> m_refusals;
    QList<QString> m_shown;
};
