#pragma once
#include "sales/SessionPrompts.h"

namespace attendance {

// The call session's prompts answered by the agent: warnings and questions
// through the dialogs service, a refused change through the update-error
// window.
class DialogSessionPrompts : public sales::SessionPrompts {
public:
    void warning(const QString& text) override;
    bool question(const QString& text) override;
    db::ReconcileAction refusedApply(db::ClientDataSet& dataSet, const db::ReconcileError& error) override;
};

} // namespace attendance
