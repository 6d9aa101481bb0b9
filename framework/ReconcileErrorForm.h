#pragma once
#include "framework/BaseForms.h"
#include "db/ClientDataSet.h"

class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

namespace fw {

// The update-error window: which change the database refused, its message,
// the written fields with their original and new values, and what to do
// about it. OK returns the chosen action; Cancel (or closing) aborts.
class TReconcileErrorForm : public TCF_Dialog_Form7 {
    Q_OBJECT
public:
    TReconcileErrorForm(const db::ClientDataSet& dataSet, const db::ReconcileError& error, QWidget* parent = nullptr);

    // The action the radio buttons select now.
    db::ReconcileAction selectedAction() const;
    void selectAction(db::ReconcileAction action);

    QLabel* UpdateType;       // "Alteração", "Inclusão", "Exclusão"
    QPlainTextEdit* ErrorMsg; // the database's message, read-only
    QTableWidget* UpdateData; // Campo / Valor original / Valor novo
    QRadioButton* RB_Skip;
    QRadioButton* RB_Abort;
    QRadioButton* RB_Cancel;

    static QString updateKindText(db::UpdateStatus kind);
};

// Shows the window modally (through ModalRunner) and returns the answer:
// the chosen action on OK, Abort otherwise. The refusal is logged with the
// dataset, the row's kind and the database's message.
db::ReconcileAction ReconcileErrorDialog(db::ClientDataSet& dataSet, const db::ReconcileError& error);

// Makes the window the reconcile handler of `dataSet`.
void InstallReconcileErrorDialog(db::ClientDataSet& dataSet);

} // namespace fw
