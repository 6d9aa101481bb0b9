/*
 * Sends every dialog shown modally, through the hook scope built in the constructor, to run, which
 * takes the next scripted expectation, checks the window's objectName or class name against it and
 * calls its driver. Unexpected or mismatched windows are reported and rejected; the left-open
 * reporter set at construction reports windows a driver did not close. The destructor puts the
 * previous reporter back and reports expectations never used. Failures go to the test's reporter
 * when one is set, else to ADD_FAILURE. The free helpers throw logic_error on a missing, disabled
 * or wrong widget, so run reports them as driver failures.
 */
#include "testsupport/ModalSeam.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace testsupport {

namespace {

QString nameOf(const QDialog* d)
{
    // Messages name the window by objectName, falling back to its class name when the objectName
    // is empty.
    return d->objectName().isEmpty() ? QString::fromLatin1(d->metaObject()->className()) : d->objectName();
}

} // namespace

ModalSeam::ModalSeam() : m_scope([this](QDialog* d) { run(d); })
{
    // The reporter it replaces is kept so the destructor can put it back.
    m_previousLeftOpen = fw::ModalRunner::setLeftOpenReporter([this](QDialog* d) {
        fail(QStringLiteral("modal window %1 was left open by its driver; rejected").arg(nameOf(d)));
    });
}

ModalSeam::~ModalSeam()
{
    fw::ModalRunner::setLeftOpenReporter(std::move(m_previousLeftOpen));
    for (const Expectation& e : m_expected)
        fail(QStringLiteral("expected modal window %1 was never shown").arg(e.name));
}

ModalSeam& ModalSeam::expect(const QString& name, Driver driver)
{
    m_expected.push_back({name, std::move(driver)});
    return *this;
}

void ModalSeam::fail(const QString& message)
{
    if (m_report)
        m_report(message);
    else
        ADD_FAILURE() << message.toStdString();
}

void ModalSeam::run(QDialog* dialog)
{
    const QString name = nameOf(dialog);
    m_shown << name;
    if (m_expected.empty()) {
        fail(QStringLiteral("unexpected modal window %1 (class %2); rejected")
                 .arg(name, QString::fromLatin1(dialog->metaObject()->className())));
        dialog->reject();
        return;
    }
    // The expectation is taken off the queue before its driver runs, so a window the driver opens
    // modally is matched against the next one.
    Expectation e = std::move(m_expected.front());
    m_expected.pop_front();
    // Either the objectName or the exact class name counts as a match.
    if (e.name != dialog->objectName() && e.name != QString::fromLatin1(dialog->metaObject()->className())) {
        fail(QStringLiteral("modal window %1 (class %2) shown where %3 was expected; rejected")
                 .arg(name, QString::fromLatin1(dialog->metaObject()->className()), e.name));
        dialog->reject();
        return;
    }
    // A driver's exception, including the logic_error from click or from the typed expect, becomes
    // a reported failure and does not leave run.
    try {
        e.driver(dialog);
    } catch (const std::exception& ex) {
        fail(QStringLiteral("driver of %1 threw: %2").arg(name, QString::fromUtf8(ex.what())));
    }
}

QWidget* findChildWidget(QWidget* root, const QString& objectName)
{
    if (!root)
        throw std::logic_error("findChildWidget on a null window");
    // The root itself can be the named widget, so a driver can act on the dialog directly.
    if (root->objectName() == objectName)
        return root;
    QWidget* w = root->findChild<QWidget*>(objectName);
    if (!w)
        throw std::logic_error(QStringLiteral("%1 has no widget named %2")
                                   .arg(QString::fromLatin1(root->metaObject()->className()), objectName)
                                   .toStdString());
    return w;
}

void click(QWidget* root, const QString& objectName)
{
    auto* button = qobject_cast<QAbstractButton*>(findChildWidget(root, objectName));
    if (!button)
        throw std::logic_error(QStringLiteral("%1 is not a button").arg(objectName).toStdString());
    if (!button->isEnabled())
        throw std::logic_error(QStringLiteral("button %1 is disabled").arg(objectName).toStdString());
    button->click();
}

void digita(QWidget* caixa, const QString& texto)
{
    caixa->setFocus(Qt::TabFocusReason);
    // Processing events here lets the focus change land before the keys arrive.
    QApplication::processEvents();
    // Selecting all in a line edit makes the typed text replace what the box held.
    if (auto* e = qobject_cast<QLineEdit*>(caixa))
        e->selectAll();
    QTest::keyClicks(caixa, texto);
    QTest::keyClick(caixa, Qt::Key_Return);
    QApplication::processEvents();
}

} // namespace testsupport
