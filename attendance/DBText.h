#pragma once
#include "framework/DbControls.h"

#include <QLabel>

namespace attendance {

// A read-only text bound to one field: the current record's value through
// the field's display format (Brazilian numbers and dates), empty without a
// record. Rebinding to another dataset (the customer's or the chain's
// figures) shows the new source at once.
class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);
    void setDataField(db::ClientDataSet* dataSet, const QString& fieldName);
    const fw::FieldLink& link() const { return m_link; }
    // Shows the field anew (after its display format was set by an open).
    void refresh();
    // Shows `text` instead of the field until the next rebinding or reload.
    void setFixedText(const QString& text);

    // A display format of this text's own, instead of the field's.
    void setDisplayFormat(const QString& format);
    // What shows while there is no value (no record or a null).
    void setEmptyText(const QString& text);

    // The text a field's current value shows.
    QString displayText(const db::Field* field) const;

private:
    fw::FieldLink m_link;
    QString m_formato;
    QString m_vazio;
    bool m_fixed = false;
};

// Shows every DBText inside `root` anew.
void refreshTexts(QWidget* root);

} // namespace attendance
