#pragma once
#include "db/ClientDataSet.h"
#include "framework/DisplayMask.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QItemSelectionModel;

namespace fw {

// Colours of one cell; unset members keep the grid style's colours.
struct CellColors {
    std::optional<QColor> text;
    std::optional<QColor> background;
};

// A table model over a ClientDataSet: one row per visible dataset row (the
// dataset's own filter, order and row predicate decide), one column per
// visible field (or per field named in setColumns), captions from the
// display labels, texts through the fields' display formats (DisplayMask),
// numbers right-aligned. It follows the dataset's notifications, so any
// number of views stay in step with the data, and it can link a view's
// current row with the dataset cursor both ways.
class DataSetModel : public QAbstractTableModel, private db::DataSetObserver {
    Q_OBJECT
public:
    enum Role {
        RawValueRole = Qt::UserRole + 1, // the field's value as stored (QVariant; null = invalid)
        FieldNameRole,                   // header: the field's name
    };

    explicit DataSetModel(QObject* parent = nullptr);
    explicit DataSetModel(db::ClientDataSet* dataSet, QObject* parent = nullptr);
    ~DataSetModel() override;

    void setDataSet(db::ClientDataSet* dataSet);
    db::ClientDataSet* dataSet() const { return m_ds; }

    // The columns, by field name; empty = every visible field in field
    // order. A named column stays in place (empty) while the dataset lacks
    // its field (the fields of a query exist once it is open). `captions`
    // replace the display labels where given and not empty.
    void setColumns(const QStringList& fieldNames, const QStringList& captions = {});
    const QStringList& columns() const { return m_columnNames; }
    // Re-reads which fields are visible (after Field::setVisible) and their
    // captions.
    void refreshColumns();
    int columnOfField(const QString& fieldName) const; // -1 when not shown
    db::Field* fieldAt(int column) const;

    // Per-cell colours (for example a row drawn in red for a blocked
    // customer). Rows are dataset rows (visible positions).
    using CellColorFunction = std::function<CellColors(int row, int column)>;
    void setCellColors(CellColorFunction fn);

    // A column that shows a picture (DecorationRole) instead of its text.
    using PictureFunction = std::function<QIcon(int row)>;
    void setPictureColumn(const QString& fieldName, PictureFunction fn);

    // Cells of writable fields can be edited in the views (off by default).
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    // Links a view's current row with the dataset cursor: moving in the view
    // moves the cursor, and moving the cursor (also from code) moves the
    // view. A move the dataset refuses (a failing post or an aborting
    // before-scroll) brings the view back to the cursor.
    void linkSelection(QItemSelectionModel* selection);

    // Fields that identify a row ("ID" or "A;B"). reloadKeepingCurrent uses
    // them to find the current row again after a reload.
    void setKeyFields(const QString& names) { m_keyFields = names; }
    const QString& keyFields() const { return m_keyFields; }
    // Runs `reload` (close/open, a new parameter...) and then puts the cursor
    // back on the row with the key the current row had, when it is still
    // there; otherwise on the same row number, clamped.
    void reloadKeepingCurrent(const std::function<void()>& reload);

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // A click on a column title: the dataset's index order by that column
    // alone (the current row stays current); column -1 restores the order
    // the rows came in.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text a cell shows (display format applied).
    QString displayText(int row, int column) const;
    static Qt::Alignment alignmentFor(db::FieldType type);

signals:
    // The dataset cursor moved to `row` (-1: no current row).
    void cursorMoved(int row);

private:
    // db::DataSetObserver
    void aboutToReset(db::ClientDataSet&) override;
    void rowsReset(db::ClientDataSet&) override;
    void aboutToInsertRow(db::ClientDataSet&, int row) override;
    void rowInserted(db::ClientDataSet&, int row) override;
    void aboutToRemoveRow(db::ClientDataSet&, int row) override;
    void rowRemoved(db::ClientDataSet&, int row) override;
    void rowChanged(db::ClientDataSet&, int row) override;
    void currentChanged(db::ClientDataSet&, int row) override;
    void dataSetDestroyed(db::ClientDataSet&) override;

    struct Column {
        int field;            // index in the dataset
        QString formatText;   // display format the mask was built from
        DisplayMask mask;
    };
    void buildColumns();
    const DisplayMask& maskFor(int column) const;
    void syncSelectionTo(int row);

    db::ClientDataSet* m_ds = nullptr;
    QStringList m_columnNames;
    QStringList m_captions;
    mutable std::vector<Column> m_columns;
    int m_rows = 0;
    bool m_resetting = false;
    bool m_editable = false;
    CellColorFunction m_colors;
    QString m_pictureField;
    PictureFunction m_picture;
    QString m_keyFields;
    QList<QPointer<QItemSelectionModel>> m_selections;
    bool m_syncing = false;
    int m_changing = 0; // inside a structural change of the dataset
};

} // namespace fw
