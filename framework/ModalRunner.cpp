#include "framework/ModalRunner.h"

#include "framework/Abort.h"

#include <QDebug>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace fw {

namespace {

struct State {
    ModalRunner::Hook hook;
    std::function<void(QDialog*)> leftOpen;
    int depth = 0;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

ModalRunner::HookScope::HookScope(Hook hook) : m_previous(std::move(state().hook))
{
    state().hook = std::move(hook);
}

ModalRunner::HookScope::~HookScope()
{
    state().hook = std::move(m_previous);
}

bool ModalRunner::hasHook()
{
    return static_cast<bool>(state().hook);
}

int ModalRunner::depth()
{
    return state().depth;
}

std::function<void(QDialog*)> ModalRunner::setLeftOpenReporter(std::function<void(QDialog*)> reporter)
{
    auto previous = std::move(state().leftOpen);
    state().leftOpen = std::move(reporter);
    return previous;
}

int ModalRunner::exec(QDialog* dialog)
{
    Q_ASSERT(dialog);
    ++state().depth;
    struct DepthGuard {
        ~DepthGuard() { --state().depth; }
    } depthGuard;

    if (!state().hook)
        return dialog->exec();

    // The hook runs from inside the dialog's own event loop, as the first
    // thing that loop does after the dialog was shown; a copy is taken so a
    // hook that replaces the hook (nested scopes) does not destroy itself.
    Hook hook = state().hook;
    QPointer<QDialog> guard(dialog);
    bool ran = false;
    QTimer driver;
    driver.setSingleShot(true);
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, dialog, [&] {
        ran = true;
        guardEvent([&] { hook(dialog); });
        if (guard && guard->isVisible()) {
            if (state().leftOpen)
                state().leftOpen(guard);
            else
                qWarning().noquote() << "modal window left open by the test hook:"
                                     << guard->metaObject()->className() << guard->objectName();
            guard->reject();
        }
    });
    driver.start();
    const int result = dialog->exec();
    driver.stop();
    Q_UNUSED(ran);
    return result;
}

} // namespace fw
