/*
 * Connects Qt input widgets to fields of a db::ClientDataSet. Each control owns a FieldLink that
 * observes the dataset and calls the control back with a Record or Value change, and the control
 * then redraws itself. User input goes the other way through FieldLink::write, which puts a
 * browsing dataset into edit mode first. DBEdit holds typed text until commit, and every
 * DataControl sits in a static registry so commitDataControls can write pending edits inside one
 * window. The controls set m_loading around their own updates so those are not taken as user
 * input.
 */
#include "framework/DbControls.h"

#include "framework/Abort.h"
#include "framework/DisplayMask.h"

#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace fw {

// --- FieldLink ------------------------------------------------------------------

FieldLink::FieldLink(std::function<void(Change)> onChange) : m_onChange(std::move(onChange)) {}

// m_ds is already null once the dataset has reported its own destruction, so no detach is
// attempted then.
FieldLink::~FieldLink()
{
    if (m_ds)
        m_ds->removeObserver(this);
}

// Detaching first keeps a link an observer of at most one dataset. The Record callback runs even
// for a null dataSet, so the control clears itself.
void FieldLink::bind(db::ClientDataSet* dataSet, const QString& fieldName)
{
    if (m_ds)
        m_ds->removeObserver(this);
    m_ds = dataSet;
    m_fieldName = fieldName;
    if (m_ds)
        m_ds->addObserver(this);
    m_onChange(Change::Record);
}

// Looks the field up by name on each call instead of caching it. A closed, unbound or nameless
// link gives nullptr.
db::Field* FieldLink::field() const
{
    if (!m_ds || !m_ds->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return m_ds->findField(m_fieldName);
}

bool FieldLink::canModify() const
{
    const db::Field* f = field();
    // Calculated fields are refused even when they are not flagged read-only.
    return f && !f->isReadOnly() && f->kind() != db::FieldKind::Calculated;
}

QVariant FieldLink::value() const
{
    const db::Field* f = field();
    return f ? f->value() : QVariant();
}

// Editing or inserting already counts as success. Otherwise the dataset's edit() runs under
// guardEvent and its result is returned.
bool FieldLink::edit()
{
    if (!m_ds)
        return false;
    if (m_ds->state() == db::DataSetState::Edit || m_ds->state() == db::DataSetState::Insert)
        return true;
    return guardEvent([this] { m_ds->edit(); });
}

void FieldLink::write(const QVariant& value)
{
    // Unlike edit(), failures here propagate as exceptions, and callers wrap the call in
    // guardEvent.
    db::Field* f = field();
    if (!f)
        throw db::DbError(QStringLiteral("Campo %1 não disponível para edição.").arg(m_fieldName));
    if (m_ds->state() == db::DataSetState::Browse)
        m_ds->edit();
    // m_writing makes rowChanged ignore the notification caused by this setValue, so the control
    // gets a single Value callback, after the write. The catch clears it so that a rejected value
    // does not silence later notifications.
    m_writing = true;
    try {
        f->setValue(value);
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_onChange(Change::Value);
}

void FieldLink::rowsReset(db::ClientDataSet&) { m_onChange(Change::Record); }
void FieldLink::rowRemoved(db::ClientDataSet&, int) { m_onChange(Change::Record); }
void FieldLink::currentChanged(db::ClientDataSet&, int) { m_onChange(Change::Record); }

void FieldLink::rowChanged(db::ClientDataSet& ds, int row)
{
    if (!m_writing && row == ds.currentRow())
        m_onChange(Change::Value);
}

void FieldLink::stateChanged(db::ClientDataSet& ds)
{
    // Back to browsing: posted or cancelled, show what the record holds.
    if (ds.state() == db::DataSetState::Browse || ds.state() == db::DataSetState::Inactive)
        m_onChange(Change::Record);
}

void FieldLink::dataSetDestroyed(db::ClientDataSet&)
{
    m_ds = nullptr;
    m_onChange(Change::Record);
}

// --- DataControl registry ---------------------------------------------------------

namespace {
// A function-local static exists before the first DataControl registers, whatever the static
// initialization order.
std::vector<DataControl*>& dataControls()
{
    static std::vector<DataControl*> all;
    return all;
}
} // namespace

DataControl::DataControl()
{
    dataControls().push_back(this);
}

DataControl::~DataControl()
{
    auto& all = dataControls();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool commitDataControls(QWidget* window)
{
    bool ok = true;
    // The loop runs over a copy, so controls that register or unregister during a commit do not
    // disturb it. A null window commits nothing and returns true.
    const auto all = dataControls();
    for (DataControl* c : all)
        if (c->isModified() && window && (c->widget() == window || window->isAncestorOf(c->widget())))
            ok = c->commit() && ok;
    return ok;
}

// --- DBEdit -------------------------------------------------------------------------

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), m_link([this](FieldLink::Change c) { refresh(c); })
{
    // The first keystroke puts the dataset into edit mode. If the field cannot be modified or the
    // dataset refuses, the field's value is shown again and the typed character disappears.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_loading)
            return;
        if (!m_link.canModify() || !m_link.edit()) {
            m_modified = false;
            showValue(); // nothing to edit: the typing is undone
            return;
        }
        m_modified = true;
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { commit(); });
}

void DBEdit::setDataField(db::ClientDataSet* dataSet, const QString& fieldName)
{
    m_modified = false;
    m_link.bind(dataSet, fieldName);
}

// Builds the text for editing, not for display. Null gives an empty string, decimals get a comma
// ("1234.56" becomes "1234,56"), and a date-time at midnight drops its time.
QString DBEdit::editText(const db::Field& field, const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (field.type()) {
    case db::FieldType::Decimal:
        return value.value<db::Decimal>().toString().replace(QLatin1Char('.'), QLatin1Char(','));
    case db::FieldType::Double:
        return DisplayMask().format(value.toDouble());
    case db::FieldType::Date:
        return DisplayMask(QStringLiteral("dd/mm/yyyy")).format(value);
    case db::FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        return DisplayMask(dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:nn:ss"))
            .format(dt);
    }
    default:
        return DisplayMask().format(value);
    }
}

// Focused, the edit shows editText, so the user types in the format commit() parses. Unfocused, it
// applies the field's display format and falls back to editText when that format throws.
void DBEdit::showValue()
{
    m_loading = true;
    const db::Field* f = m_link.field();
    if (!f) {
        setText(QString());
    } else {
        const QVariant v = f->value();
        if (hasFocus())
            setText(editText(*f, v));
        else {
            QString shown;
            try {
                shown = DisplayMask(f->displayFormat()).format(v);
            } catch (const std::exception&) {
                shown = editText(*f, v);
            }
            setText(shown);
        }
        if (f->type() == db::FieldType::Text && f->size() > 0)
            setMaxLength(f->size());
    }
    setCursorPosition(0);
    m_loading = false;
}

// A Value change is ignored while typed text is unwritten. A Record change (another record, a
// reload, a post or a cancel) discards the typing.
void DBEdit::refresh(FieldLink::Change change)
{
    if (change == FieldLink::Change::Value && m_modified)
        return; // keep what the user is typing
    m_modified = false;
    showValue();
}

bool DBEdit::commit()
{
    if (!m_modified)
        return true;
    const db::Field* f = m_link.field();
    QVariant v;
    QString t = text();
    if (t.trimmed().isEmpty()) {
        v = QVariant();
    } else if (f && db::isNumericType(f->type())) {
        t = t.trimmed();
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        v = t;
    } else {
        v = t;
    }
    const bool ok = guardEvent([&] { m_link.write(v); });
    // On failure m_modified stays set, so the typed text remains and isModified() still reports
    // the pending edit.
    if (ok) {
        m_modified = false;
        showValue();
    }
    return ok;
}

void DBEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!m_modified)
        showValue();
}

void DBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_modified)
        commit();
    else
        showValue();
}

// --- DBCheckBox -----------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), m_link([this](FieldLink::Change) { refresh(); })
{
    connect(this, &QCheckBox::clicked, this, [this](bool checked) { userToggled(checked); });
}

void DBCheckBox::setDataField(db::ClientDataSet* dataSet, const QString& fieldName)
{
    m_link.bind(dataSet, fieldName);
}

void DBCheckBox::setValues(const QString& checked, const QString& unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    refresh();
}

// Bool fields use their boolean value. Other fields are checked when their text equals m_checked,
// ignoring case, so "s" matches "S". Null, or no field at all, shows unchecked.
void DBCheckBox::refresh()
{
    m_loading = true;
    const db::Field* f = m_link.field();
    bool on = false;
    if (f && !f->isNull()) {
        if (f->type() == db::FieldType::Bool)
            on = f->asBoolean();
        else
            on = f->asString().compare(m_checked, Qt::CaseInsensitive) == 0;
    }
    setChecked(on);
    m_loading = false;
}

void DBCheckBox::userToggled(bool checked)
{
    if (m_loading)
        return;
    const db::Field* f = m_link.field();
    // Without a modifiable field no write is tried. Any refusal re-reads the field, so the box
    // returns to the stored state.
    const bool ok = f && m_link.canModify() && guardEvent([&] {
        if (f->type() == db::FieldType::Bool)
            m_link.write(checked);
        else
            m_link.write(checked ? m_checked : m_unchecked);
    });
    if (!ok)
        refresh(); // refused: show the field's value again
}

// --- DBDateEdit -------------------------------------------------------------------

namespace {
// NullDate is also the editor's minimum, and Qt shows specialValueText at the minimum. A field
// holding this date therefore shows blank, and choosing it writes null.
const QDate NullDate(1900, 1, 1);
}

DBDateEdit::DBDateEdit(QWidget* parent) : QDateEdit(parent), m_link([this](FieldLink::Change) { refresh(); })
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setMinimumDate(NullDate);
    setSpecialValueText(QStringLiteral(" "));
    setDate(NullDate);
    // Connected after the initial setDate, so constructing the widget writes nothing.
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate& d) { userChanged(d); });
}

void DBDateEdit::setDataField(db::ClientDataSet* dataSet, const QString& fieldName)
{
    m_link.bind(dataSet, fieldName);
}

void DBDateEdit::refresh()
{
    m_loading = true;
    const db::Field* f = m_link.field();
    QDate d;
    if (f && !f->isNull())
        d = f->type() == db::FieldType::DateTime ? f->asDateTime().date() : f->asDate();
    // Null fields and invalid dates both show as NullDate.
    setDate(d.isValid() ? d : NullDate);
    m_loading = false;
}

void DBDateEdit::clearDate()
{
    // If the date actually changes, dateChanged reaches userChanged, which writes null.
    setDate(NullDate);
}

void DBDateEdit::userChanged(const QDate& date)
{
    if (m_loading)
        return;
    const db::Field* f = m_link.field();
    const bool ok = f && m_link.canModify() && guardEvent([&] {
        if (date == NullDate) {
            m_link.write(QVariant());
        } else if (f->type() == db::FieldType::DateTime) {
            // Keeps the old time of day on the new date, so 14:30 stays 14:30. Without a valid old
            // value the time becomes midnight.
            const QDateTime old = f->asDateTime();
            m_link.write(QDateTime(date, old.isValid() ? old.time() : QTime(0, 0)));
        } else {
            m_link.write(date);
        }
    });
    if (!ok)
        refresh();
}

void DBDateEdit::keyPressEvent(QKeyEvent* event)
{
    // Clears only when the whole text is selected or the box is already blank. Otherwise the key
    // edits the current section as usual.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        && (lineEdit()->selectedText() == lineEdit()->text() || isNull())) {
        clearDate();
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

// --- DBLookupComboBox ---------------------------------------------------------------

class DBLookupComboBox::ListObserver : public db::DataSetObserver {
public:
    explicit ListObserver(DBLookupComboBox* box) : m_box(box) {}
    void rowsReset(db::ClientDataSet&) override { m_box->reloadList(); }
    void rowInserted(db::ClientDataSet&, int) override { m_box->reloadList(); }
    void rowRemoved(db::ClientDataSet&, int) override { m_box->reloadList(); }
    void rowChanged(db::ClientDataSet& ds, int) override
    {
        // Rebuilds only once the list is browsing, so a row is not listed while it is being edited
        // or inserted.
        if (ds.state() == db::DataSetState::Browse)
            m_box->reloadList();
    }
    void stateChanged(db::ClientDataSet& ds) override
    {
        if (ds.state() == db::DataSetState::Browse)
            m_box->reloadList();
    }
    void dataSetDestroyed(db::ClientDataSet&) override
    {
        // The pointer is dropped first, so reloadList finds no list and leaves the box empty.
        m_box->m_list = nullptr;
        m_box->reloadList();
    }

private:
    DBLookupComboBox* m_box;
};

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QComboBox(parent), m_link([this](FieldLink::Change) { refresh(); })
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int index) { userActivated(index); });
    // Emitted for user and programmatic selection changes alike, except while items are rebuilt or
    // refreshed from the field.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            emit keyChanged(keyValue());
    });
}

DBLookupComboBox::~DBLookupComboBox()
{
    if (m_list && m_listObserver)
        m_list->removeObserver(m_listObserver.get());
}

void DBLookupComboBox::setListSource(db::ClientDataSet* list, const QString& keyField, const QString& listField)
{
    if (m_list && m_listObserver)
        m_list->removeObserver(m_listObserver.get());
    m_list = list;
    m_keyField = keyField;
    m_listField = listField;
    if (!m_listObserver)
        m_listObserver = std::make_unique<ListObserver>(this);
    if (m_list)
        m_list->addObserver(m_listObserver.get());
    reloadList();
}

void DBLookupComboBox::setDataField(db::ClientDataSet* dataSet, const QString& fieldName)
{
    m_link.bind(dataSet, fieldName);
}

void DBLookupComboBox::reloadList()
{
    // The key is saved before clearing, so an unbound box can reselect it after the rebuild.
    const QVariant keep = keyValue();
    m_loading = true;
    clear();
    if (m_list && m_list->isActive()) {
        const int keyCol = m_list->fieldIndex(m_keyField);
        const int listCol = m_list->fieldIndex(m_listField);
        if (keyCol < 0 || listCol < 0)
            throw db::DbError(QStringLiteral("Lista %1 sem os campos %2 / %3.")
                                  .arg(m_list->name(), m_keyField, m_listField));
        const int n = m_list->recordCount();
        for (int r = 0; r < n; ++r) {
            const db::Field& lf = m_list->field(listCol);
            QString text;
            try {
                // Shows the list field through its display format, falling back to the dataset's
                // text when that throws. The key value becomes the item data.
                text = DisplayMask(lf.displayFormat()).format(m_list->value(r, listCol));
            } catch (const std::exception&) {
                text = m_list->text(r, listCol);
            }
            addItem(text, m_list->value(r, keyCol));
        }
    }
    // Bound boxes take the key from the field. Unbound boxes reselect the saved key if it is still
    // listed, which happens outside m_loading and so emits keyChanged.
    setCurrentIndex(-1);
    m_loading = false;
    if (m_link.dataSet())
        refresh();
    else if (keep.isValid())
        setKeyValue(keep);
}

QVariant DBLookupComboBox::keyValue() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void DBLookupComboBox::setKeyValue(const QVariant& key)
{
    int found = -1;
    if (key.isValid() && !key.isNull()) {
        for (int i = 0; i < count(); ++i) {
            const QVariant k = itemData(i);
            // Keys compare by value across integer/decimal/text types.
            if (k == key || (k.toString() == key.toString() && !k.toString().isEmpty())) {
                found = i;
                break;
            }
        }
    }
    setCurrentIndex(found);
}

void DBLookupComboBox::refresh()
{
    if (!m_link.dataSet())
        return;
    m_loading = true;
    setKeyValue(m_link.value());
    m_loading = false;
}

void DBLookupComboBox::userActivated(int index)
{
    if (!m_link.dataSet())
        return;
    // Refusal restores the row that matches the field's value.
    const bool ok = m_link.canModify() && guardEvent([&] { m_link.write(itemData(index)); });
    if (!ok)
        refresh();
}

void DBLookupComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit closedUp();
}

} // namespace fw
