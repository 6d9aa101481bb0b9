#pragma once
#include "framework/ModalRunner.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace testsupport {

// Scripts the modal windows a test expects, in the order they are shown.
// Each expectation names the window (objectName or exact class name) and a
// function that drives it and closes it (usually by clicking a button found
// by objectName). Windows opened modally from inside a driver are matched
// against the next expectation, so nested chains (work list -> agent choice
// -> call window -> ...) are scripted flat, in show order:
//
//   testsupport::ModalSeam seam;
//   seam.expect("TF_TelemarketingSelecionaAgente", [](QDialog* d) { click(d, "B_OK"); });
//
// An unexpected window, a name mismatch, a window the driver leaves open and
// expectations never met are test failures (ADD_FAILURE, or the reporter).
class ModalSeam {
public:
    using Driver = std::function<void(QDialog*)>;

    ModalSeam();
    ~ModalSeam();
    ModalSeam(const ModalSeam&) = delete;
    ModalSeam& operator=(const ModalSeam&) = delete;

    ModalSeam& expect(const QString& name, Driver driver);
    template <typename T>
    ModalSeam& expect(const QString& name, std::function<void(T*)> driver)
    {
        return expect(name, Driver([name, driver = std::move(driver)](QDialog* d) {
            T* typed = qobject_cast<T*>(d);
            if (!typed)
                throw std::logic_error("window " + name.toStdString() + " is not of the expected type");
            driver(typed);
        }));
    }

    // Names (objectName, else class name) of the windows shown so far.
    const QStringList& shown() const { return m_shown; }
    int pending() const { return static_cast<int>(m_expected.size()); }

    void setFailureReporter(std::function<void(const QString&)> reporter) { m_report = std::move(reporter); }

private:
    void run(QDialog* dialog);
    void fail(const QString& message);

    struct Expectation {
        QString name;
        Driver driver;
    };
    std::deque<Expectation> m_expected;
    QStringList m_shown;
    std::function<void(const QString&)> m_report;
    std::function<void(QDialog*)> m_previousLeftOpen;
    fw::ModalRunner::HookScope m_scope;
};

// Helpers for drivers: find a child by objectName (a failure names what is
// missing) and act on it.
QWidget* findChildWidget(QWidget* root, const QString& objectName);
// Clicks a button (QAbstractButton) found by objectName; fails if it is
// missing or disabled.
void click(QWidget* root, const QString& objectName);
// Types into a box and leaves it with Enter, as the agent does.
void digita(QWidget* caixa, const QString& texto);

} // namespace testsupport
