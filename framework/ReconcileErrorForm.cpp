/*
 * Builds the window that shows one change the database refused and turns the user's choice into a
 * ReconcileAction. The constructor fills the window from the ReconcileError: the kind label, the
 * message box, and a table with one row per written field. selectedAction reads the three radio
 * buttons back, and selectAction sets them. ReconcileErrorDialog logs the refusal and shows the
 * window modally over the active modal widget or active window. It returns Abort unless the window
 * is accepted. InstallReconcileErrorDialog registers that function as the dataset's reconcile
 * handler.
 */
#include "framework/ReconcileErrorForm.h"
#include "framework/DisplayMask.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fw {

namespace {

// Both the refusal (as a warning) and the user's answer (as info) are logged under this category,
// so they can be switched on or filtered together.
Q_LOGGING_CATEGORY(lcReconcile, "velno.reconcile")

const QString kNull = QStringLiteral("<nulo>");

// Builds one cell of the value table. An invalid QVariant (no value) is shown as the "<nulo>" text
// in the palette's disabled text colour. Any other value goes through DisplayMask's formatting. A
// changed value is set in bold.
QTableWidgetItem* valueItem(const QVariant& v, bool changed)
{
    auto* item = new QTableWidgetItem(v.isValid() ? DisplayMask().format(v) : kNull);
    // Without ItemIsEditable the cell stays read-only even apart from the table's edit triggers.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (!v.isValid())
        item->setForeground(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    if (changed) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    return item;
}

} // namespace

// Unmodified falls out of the switch and returns an empty string, which leaves the kind label
// blank.
QString TReconcileErrorForm::updateKindText(db::UpdateStatus kind)
{
    switch (kind) {
    case db::UpdateStatus::Modified: return QStringLiteral("Alteração");
    case db::UpdateStatus::Inserted: return QStringLiteral("Inclusão");
    case db::UpdateStatus::Deleted: return QStringLiteral("Exclusão");
    case db::UpdateStatus::Unmodified: break;
    }
    return QString();
}

TReconcileErrorForm::TReconcileErrorForm(const db::ClientDataSet& dataSet, const db::ReconcileError& error, QWidget* parent)
    : TCF_Dialog_Form7(parent)
{
    setObjectName(QStringLiteral("TReconcileErrorForm"));
    setWindowTitle(QStringLiteral("Erro de atualização - %1").arg(dataSet.name()));
    setEnterNavigation(false);

    auto* lay = new QVBoxLayout(clientArea());

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("Tipo de atualização:")));
    UpdateType = new QLabel(updateKindText(error.kind));
    UpdateType->setObjectName(QStringLiteral("UpdateType"));
    QFont bold = UpdateType->font();
    bold.setBold(true);
    UpdateType->setFont(bold);
    kindRow->addWidget(UpdateType);
    kindRow->addStretch();
    lay->addLayout(kindRow);

    lay->addWidget(new QLabel(QStringLiteral("Mensagem de erro:")));
    ErrorMsg = new QPlainTextEdit(error.error.message());
    ErrorMsg->setObjectName(QStringLiteral("ErrorMsg"));
    ErrorMsg->setReadOnly(true);
    // The height is fixed at four text lines plus 12 pixels, so a long message scrolls inside the
    // box instead of pushing the table down.
    ErrorMsg->setFixedHeight(ErrorMsg->fontMetrics().lineSpacing() * 4 + 12);
    lay->addWidget(ErrorMsg);

    // Creates one row per field of the error and three columns, all filled by the loop below.
    UpdateData = new QTableWidget(int(error.fields.size()), 3);
    UpdateData->setObjectName(QStringLiteral("UpdateData"));
    UpdateData->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Valor original"), QStringLiteral("Valor novo")});
    UpdateData->verticalHeader()->hide();
    UpdateData->setSelectionBehavior(QAbstractItemView::SelectRows);
    UpdateData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < error.fields.size(); ++r) {
        const db::ReconcileField& f = error.fields[r];
        // The field's label is shown when it has one; otherwise its name is used.
        auto* name = new QTableWidgetItem(f.label.isEmpty() ? f.name : f.label);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        UpdateData->setItem(r, 0, name);
        UpdateData->setItem(r, 1, valueItem(f.original, false));
        // The new value is bolded only for a changed field in a change that is not a deletion. A
        // deleted row's new values are never highlighted.
        UpdateData->setItem(r, 2, valueItem(f.current, f.changed && error.kind != db::UpdateStatus::Deleted));
    }
    UpdateData->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    UpdateData->setMinimumSize(460, 180);
    // The stretch factor 1 gives any extra window height to the table rather than to the label
    // rows or the action box.
    lay->addWidget(UpdateData, 1);

    auto* box = new QGroupBox(QStringLiteral("Ação"));
    box->setObjectName(QStringLiteral("ActionGroup"));
    auto* boxLay = new QHBoxLayout(box);
    RB_Skip = new QRadioButton(QStringLiteral("&Ignorar (manter pendente)"));
    RB_Skip->setObjectName(QStringLiteral("RB_Skip"));
    RB_Abort = new QRadioButton(QStringLiteral("&Abortar"));
    RB_Abort->setObjectName(QStringLiteral("RB_Abort"));
    RB_Cancel = new QRadioButton(QStringLiteral("Cancelar a al&teração"));
    RB_Cancel->setObjectName(QStringLiteral("RB_Cancel"));
    // The group is owned by the form and keeps the three buttons mutually exclusive as one set.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* b : {RB_Skip, RB_Abort, RB_Cancel}) {
        group->addButton(b);
        boxLay->addWidget(b);
    }
    // Skip is preselected, so pressing OK without touching the buttons answers Skip.
    RB_Skip->setChecked(true);
    lay->addWidget(box);
}

db::ReconcileAction TReconcileErrorForm::selectedAction() const
{
    // Cancel is tested first, then Abort. Anything else, including no button checked, answers
    // Skip.
    if (RB_Cancel->isChecked())
        return db::ReconcileAction::Cancel;
    if (RB_Abort->isChecked())
        return db::ReconcileAction::Abort;
    return db::ReconcileAction::Skip;
}

void TReconcileErrorForm::selectAction(db::ReconcileAction action)
{
    switch (action) {
    case db::ReconcileAction::Skip: RB_Skip->setChecked(true); break;
    case db::ReconcileAction::Abort: RB_Abort->setChecked(true); break;
    case db::ReconcileAction::Cancel: RB_Cancel->setChecked(true); break;
    }
}

db::ReconcileAction ReconcileErrorDialog(db::ClientDataSet& dataSet, const db::ReconcileError& error)
{
    // The refusal is logged before the window opens, so it is on record whatever the user then
    // answers.
    qCWarning(lcReconcile).noquote() << "apply refused:" << dataSet.name() << TReconcileErrorForm::updateKindText(error.kind)
                                     << "row" << error.row << "sqlstate" << error.error.sqlState() << error.error.message();
    // The window is parented to the modal dialog already up, if any, so it stacks above it.
    // Otherwise it goes on the active window, and it may end up with no parent at all.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    TReconcileErrorForm form(dataSet, error, parent);
    // The radio buttons are read only when the window is accepted. Every other showModal result
    // counts as Abort.
    const db::ReconcileAction a = form.showModal() == QDialog::Accepted ? form.selectedAction() : db::ReconcileAction::Abort;
    qCInfo(lcReconcile) << "answer for" << dataSet.name() << "row" << error.row << int(a);
    return a;
}

void InstallReconcileErrorDialog(db::ClientDataSet& dataSet)
{
    // Registers the free function, not a form. A new TReconcileErrorForm is built and destroyed
    // inside each call of ReconcileErrorDialog.
    dataSet.setReconcileHandler(&ReconcileErrorDialog);
}

} // namespace fw
