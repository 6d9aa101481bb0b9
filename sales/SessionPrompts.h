#pragma once
#include "db/ClientDataSet.h"

#include <QString>

namespace sales {

// What the call session needs a person for: a warning to read, a yes/no
// question, a change the database refused. The session never shows a box
// itself; the window side answers with the dialogs service and the
// update-error window, tests and the load simulation with a script.
class SessionPrompts {
public:
    virtual ~SessionPrompts() = default;
    // A warning with an OK button.
    virtual void warning(const QString& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool question(const QString& text) = 0;
    // A written change the database refused: what becomes of it.
    virtual db::ReconcileAction refusedApply(db::ClientDataSet& dataSet, const db::ReconcileError& error) = 0;
};

} // namespace sales
