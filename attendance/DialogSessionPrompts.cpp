/*
 * Answers the session's prompts with modal dialogs. Warnings offer only OK, and questions offer
 * Yes and No, where only Yes returns true. A refused apply returns whatever action the
 * reconcile-error dialog gives back.
 */
#include "attendance/DialogSessionPrompts.h"

#include "framework/Dialogs.h"
#include "framework/ReconcileErrorForm.h"

namespace attendance {

void DialogSessionPrompts::warning(const QString& text)
{
    fw::Dialogs::warning(QString(), text, QMessageBox::Ok);
}

bool DialogSessionPrompts::question(const QString& text)
{
    return fw::Dialogs::question(QString(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

db::ReconcileAction DialogSessionPrompts::refusedApply(db::ClientDataSet& dataSet, const db::ReconcileError& error)
{
    return fw::ReconcileErrorDialog(dataSet, error);
}

} // namespace attendance
