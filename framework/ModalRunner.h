#pragma once
#include <functional>

class QDialog;

namespace fw {

// The one way the module runs a window modally. Without a hook it is
// QDialog::exec(). Tests install a hook: it is called with the dialog once
// the dialog is shown and its modal event loop runs, so it can drive the
// window by objectName like a user would (also opening further modal
// windows, whose hooks run nested) and close it. A dialog the hook leaves
// open is rejected, so a faulty test never hangs.
class ModalRunner {
public:
    using Hook = std::function<void(QDialog*)>;

    static int exec(QDialog* dialog);

    // Installs a hook for the lifetime of the guard; the previous one comes
    // back afterwards.
    class HookScope {
    public:
        explicit HookScope(Hook hook);
        ~HookScope();
        HookScope(const HookScope&) = delete;
        HookScope& operator=(const HookScope&) = delete;

    private:
        Hook m_previous;
    };

    static bool hasHook();
    // Depth of nested exec() calls currently running.
    static int depth();
    // Called (if set) when a hook leaves its dialog open; used by the
    // test helpers to report it. Returns the previous reporter.
    static std::function<void(QDialog*)> setLeftOpenReporter(std::function<void(QDialog*)> reporter);
};

} // namespace fw
