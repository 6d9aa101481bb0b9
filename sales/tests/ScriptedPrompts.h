#pragma once
#include "sales/SessionPrompts.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include <deque>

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
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        const bool a = m_answers.front();
        m_answers.pop_front();
        return a;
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
