#pragma once
#include "db/ClientDataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <functional>

namespace fw {

// Binds one control to one field of a dataset: the control shows the
// field's value in the current record and follows cursor moves, reloads and
// edits made elsewhere; what the user types is written to the field
// (putting the dataset in edit mode first). Used by the data-aware controls.
class FieldLink : private db::DataSetObserver {
public:
    enum class Change {
        Record, // another record, a reload, or the edit was posted/cancelled: show the field anew
        Value,  // a value of the current record changed (possibly this field)
    };
    explicit FieldLink(std::function<void(Change)> onChange);
    ~FieldLink() override;
    FieldLink(const FieldLink&) = delete;
    FieldLink& operator=(const FieldLink&) = delete;

    void bind(db::ClientDataSet* dataSet, const QString& fieldName);
    db::ClientDataSet* dataSet() const { return m_ds; }
    const QString& fieldName() const { return m_fieldName; }
    // The field while the dataset is open and has it, else nullptr.
    db::Field* field() const;
    // The dataset is open and the field can be written.
    bool canModify() const;
    // The current value (null without a current record).
    QVariant value() const;
    // Puts the dataset in edit mode when it browses (auto edit) and writes
    // the value. Throws what the dataset throws.
    void write(const QVariant& value);
    // Puts the dataset in edit mode (when it browses); false if it refused
    // (the error has been shown).
    bool edit();

private:
    void aboutToReset(db::ClientDataSet&) override {}
    void rowsReset(db::ClientDataSet&) override;
    void rowRemoved(db::ClientDataSet&, int) override;
    void rowChanged(db::ClientDataSet&, int row) override;
    void currentChanged(db::ClientDataSet&, int) override;
    void stateChanged(db::ClientDataSet&) override;
    void dataSetDestroyed(db::ClientDataSet&) override;

    db::ClientDataSet* m_ds = nullptr;
    QString m_fieldName;
    std::function<void(Change)> m_onChange;
    bool m_writing = false;
};

// Data-aware controls that have something typed but not yet written can be
// asked to write it (the tool bar buttons of the base windows do so before
// their handlers run, since they never take the focus).
class DataControl {
public:
    DataControl();
    virtual ~DataControl();
    // Writes a pending edit; false when the field refused it (error shown).
    virtual bool commit() = 0;
    virtual bool isModified() const = 0;
    virtual QWidget* widget() = 0;
};
// Commits every modified data control inside `window`; false if one failed.
bool commitDataControls(QWidget* window);

// A single-line edit bound to a field. Unfocused it shows the field's
// display text (display format applied); focused, the plain value to edit
// ("1234,56", "31/12/2024"). The text is written when the edit loses the
// focus, on Enter, or through commit(); an empty text writes null.
class DBEdit : public QLineEdit, public DataControl {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    void setDataField(db::ClientDataSet* dataSet, const QString& fieldName);
    const FieldLink& link() const { return m_link; }

    bool commit() override;
    bool isModified() const override { return m_modified; }
    QWidget* widget() override { return this; }

    static QString editText(const db::Field& field, const QVariant& value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh(FieldLink::Change change);
    void showValue();
    FieldLink m_link;
    bool m_modified = false;
    bool m_loading = false;
};

// A check box bound to a field: checked when the field's text equals the
// checked value ("1" unless set; true for Boolean fields). A click writes
// the checked or unchecked value at once; null shows unchecked.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    void setDataField(db::ClientDataSet* dataSet, const QString& fieldName);
    void setValues(const QString& checked, const QString& unchecked);
    const FieldLink& link() const { return m_link; }

private:
    void refresh();
    void userToggled(bool checked);
    FieldLink m_link;
    QString m_checked = QStringLiteral("1");
    QString m_unchecked = QStringLiteral("0");
    bool m_loading = false;
};

// A date edit (calendar pop-up) bound to a date or date-time field. A null
// date shows an empty box; Delete or Backspace on an empty selection
// writes null. A date-time field keeps its time of day.
class DBDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);
    void setDataField(db::ClientDataSet* dataSet, const QString& fieldName);
    const FieldLink& link() const { return m_link; }
    bool isNull() const { return date() == minimumDate(); }
    void clearDate();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void userChanged(const QDate& date);
    FieldLink m_link;
    bool m_loading = false;
};

// A drop-down list of the rows of a list dataset: shows `listField`, keeps
// `keyField`. Bound to a data field it writes the chosen key there and
// shows the row whose key the field holds; unbound it just offers
// keyValue(). closedUp() is emitted when the list closes.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    ~DBLookupComboBox() override;
    void setListSource(db::ClientDataSet* list, const QString& keyField, const QString& listField);
    void setDataField(db::ClientDataSet* dataSet, const QString& fieldName);
    QVariant keyValue() const;
    // Selects the row with this key (none when absent); does not write.
    void setKeyValue(const QVariant& key);
    void reloadList();
    void hidePopup() override;

signals:
    void keyChanged(const QVariant& key);
    void closedUp();

private:
    class ListObserver;
    void refresh();
    void userActivated(int index);
    FieldLink m_link;
    db::ClientDataSet* m_list = nullptr;
    QString m_keyField;
    QString m_listField;
    std::unique_ptr<ListObserver> m_listObserver;
    bool m_loading = false;
};

} // namespace fw
