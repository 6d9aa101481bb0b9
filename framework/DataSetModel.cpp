/*
 * Exposes a ClientDataSet as a Qt table model. It registers as the dataset's observer and turns
 * the reset, insert, remove and change notifications into the model's begin/end calls, keeping a
 * cached row count and a list that maps each column to a field index. Cell text goes through
 * per-column DisplayMask objects, rebuilt only when a field's display format changes. The
 * selection link runs both ways: a view's current-row change moves the dataset cursor, and
 * currentChanged moves every linked view. m_syncing and m_changing stop the two directions from
 * feeding back into each other and from reacting during structural changes.
 */
#include "framework/DataSetModel.h"

#include "framework/Abort.h"

#include <QBrush>
#include <QDebug>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTimer>

namespace fw {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::DataSetModel(db::ClientDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

DataSetModel::~DataSetModel()
{
    // The observer registration is dropped so the dataset does not notify a destroyed model.
    if (m_ds)
        m_ds->removeObserver(this);
}

void DataSetModel::setDataSet(db::ClientDataSet* dataSet)
{
    // Setting the same dataset again does nothing: there is no reset and no cursor re-sync.
    if (dataSet == m_ds)
        return;
    beginResetModel();
    if (m_ds)
        m_ds->removeObserver(this);
    m_ds = dataSet;
    if (m_ds)
        m_ds->addObserver(this);
    buildColumns();
    m_rows = m_ds ? m_ds->recordCount() : 0;
    endResetModel();
    // This runs after endResetModel, so the views already have the new rows when cursorMoved is
    // emitted and the selection is moved.
    if (m_ds)
        currentChanged(*m_ds, m_ds->currentRow());
}

void DataSetModel::setColumns(const QStringList& fieldNames, const QStringList& captions)
{
    m_columnNames = fieldNames;
    m_captions = captions;
    refreshColumns();
}

void DataSetModel::refreshColumns()
{
    beginResetModel();
    buildColumns();
    m_rows = m_ds ? m_ds->recordCount() : 0;
    endResetModel();
    if (m_ds)
        syncSelectionTo(m_ds->currentRow());
}

void DataSetModel::buildColumns()
{
    m_columns.clear();
    // Named columns keep their position even when the field is missing. For example,
    // setColumns({"ID","NOME"}) before the dataset opens gives two columns with field -1, which
    // fieldAt turns into nullptr.
    if (!m_columnNames.isEmpty()) {
        for (const QString& name : m_columnNames)
            m_columns.push_back({m_ds ? m_ds->fieldIndex(name) : -1, QString(), DisplayMask()});
        return;
    }
    if (!m_ds)
        return;
    {
        // Without named columns, only the fields visible at this moment become columns;
        // refreshColumns runs this again.
        for (int i = 0; i < m_ds->fieldCount(); ++i)
            if (m_ds->field(i).isVisible())
                m_columns.push_back({i, QString(), DisplayMask()});
    }
}

int DataSetModel::columnOfField(const QString& fieldName) const
{
    if (!m_columnNames.isEmpty()) {
        // With named columns the match is on the given name, case-insensitive, even when the
        // dataset lacks that field. "id" gives 0 for {"ID","NOME"}.
        for (int c = 0; c < m_columnNames.size(); ++c)
            if (m_columnNames[c].compare(fieldName, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    }
    if (!m_ds)
        return -1;
    // Otherwise the field index is searched among the built columns, so a hidden or unknown field
    // gives -1.
    const int f = m_ds->fieldIndex(fieldName);
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        if (f >= 0 && m_columns[c].field == f)
            return static_cast<int>(c);
    return -1;
}

db::Field* DataSetModel::fieldAt(int column) const
{
    if (!m_ds || column < 0 || column >= static_cast<int>(m_columns.size()))
        return nullptr;
    const int f = m_columns[static_cast<std::size_t>(column)].field;
    // The stored index is checked against the field count, because a named column may hold -1.
    return f >= 0 && f < m_ds->fieldCount() ? &m_ds->field(f) : nullptr;
}

void DataSetModel::setCellColors(CellColorFunction fn)
{
    m_colors = std::move(fn);
    // Every existing cell is repainted, for the two colour roles only. With no rows or no columns
    // there is nothing to signal.
    if (m_rows > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
}

void DataSetModel::setPictureColumn(const QString& fieldName, PictureFunction fn)
{
    m_pictureField = fieldName;
    m_picture = std::move(fn);
}

const DisplayMask& DataSetModel::maskFor(int column) const
{
    // m_columns is mutable so that this const accessor can cache the mask. The caller must pass a
    // column with a valid field, as displayText does through fieldAt.
    Column& c = m_columns[static_cast<std::size_t>(column)];
    const QString& format = m_ds->field(c.field).displayFormat();
    // Comparing against the stored text rebuilds the mask only when the format string changes, not
    // for every cell painted.
    if (format != c.formatText) { // display formats are set after opening
        c.formatText = format;
        try {
            c.mask = DisplayMask(format);
        } catch (const std::exception& e) {
            qWarning().noquote() << "field" << m_ds->field(c.field).name() << ":" << e.what();
            c.mask = DisplayMask();
        }
    }
    return c.mask;
}

Qt::Alignment DataSetModel::alignmentFor(db::FieldType type)
{
    if (db::isNumericType(type))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    if (!m_ds || !m_ds->isActive())
        return;
    // Called from the header's click: a refused post (the row being edited
    // fails its checks) is shown by the dataset's own path and leaves the order.
    fw::guardEvent([&] {
        // Any column out of range, -1 included, clears the index order. Column 2 on field NOME in
        // descending order sets "NOME DESC".
        if (column < 0 || column >= columnCount()) {
            m_ds->setIndexFieldNames(QString());
            return;
        }
        const QString name = m_ds->field(m_columns[static_cast<std::size_t>(column)].field).name();
        m_ds->setIndexFieldNames(order == Qt::DescendingOrder ? name + QStringLiteral(" DESC") : name);
    });
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QString DataSetModel::displayText(int row, int column) const
{
    db::Field* f = fieldAt(column);
    if (!f)
        return {};
    // Cells are read by row position and field index; painting never calls moveTo.
    const QVariant v = m_ds->value(row, f->index());
    try {
        return maskFor(column).format(v);
    } catch (const std::exception&) {
        return v.toString(); // a mask that cannot render this value type
    }
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // m_rows is the cached count, so an index beyond it gets an empty value.
    if (!m_ds || !index.isValid() || index.row() >= m_rows || index.column() >= columnCount())
        return {};
    db::Field* f = fieldAt(index.column());
    if (!f)
        return {};
    const int row = index.row();
    // The picture column is matched by field name, case-insensitive, and only when a picture
    // function is set. Its cell shows no text.
    const bool picture = m_picture && f->name().compare(m_pictureField, Qt::CaseInsensitive) == 0;
    switch (role) {
    case Qt::DisplayRole:
        return picture ? QVariant() : QVariant(displayText(row, index.column()));
    case Qt::EditRole: {
        const QVariant v = m_ds->value(row, f->index());
        if (v.isNull())
            return {};
        // A Decimal is offered to the editor with every '.' turned into ','; text 1234.50 becomes
        // 1234,50, which setData reads back.
        if (f->type() == db::FieldType::Decimal)
            return v.value<db::Decimal>().toString().replace(QLatin1Char('.'), QLatin1Char(','));
        if (f->type() == db::FieldType::Double)
            return DisplayMask().format(v.toDouble());
        return v;
    }
    case RawValueRole:
        return m_ds->value(row, f->index());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentFor(f->type()));
    case Qt::DecorationRole:
        if (picture)
            return m_picture(row);
        return {};
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!m_colors)
            return {};
        const CellColors colors = m_colors(row, index.column());
        const std::optional<QColor>& c = role == Qt::ForegroundRole ? colors.text : colors.background;
        // An unset CellColors member gives an invalid QVariant, so the view keeps the style's
        // colour for that role.
        return c ? QVariant(QBrush(*c)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Vertical headers number the rows from 1.
        if (role == Qt::DisplayRole && section >= 0 && section < m_rows)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    db::Field* f = fieldAt(section);
    switch (role) {
    case Qt::DisplayRole:
        // A caption wins over the display label only where it is given and not empty. A named
        // column whose field is missing shows its name.
        if (section < m_captions.size() && !m_captions[section].isEmpty())
            return m_captions[section];
        return f ? f->displayLabel() : (section < m_columnNames.size() ? m_columnNames[section] : QString());
    case FieldNameRole:
        return f ? f->name() : (section < m_columnNames.size() ? m_columnNames[section] : QString());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A cell is editable only after setEditable(true), and only for a field that exists, is
    // writable and is not calculated.
    if (m_editable)
        if (db::Field* f = fieldAt(index.column()); f && !f->isReadOnly() && f->kind() != db::FieldKind::Calculated)
            fl |= Qt::ItemIsEditable;
    return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags is consulted again, so a write is refused under the same rules that decide
    // editability.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    db::Field* f = fieldAt(index.column());
    if (!f)
        return false;
    // The move, edit and write run under guardEvent, and its result is setData's answer to the
    // view.
    return guardEvent([&] {
        // The value is written through the cursor, so the cursor is moved to the edited row first.
        if (m_ds->currentRow() != index.row())
            m_ds->moveTo(index.row());
        QVariant v = value;
        if (v.typeId() == QMetaType::QString && db::isNumericType(f->type())) {
            // Typed in the grid the Brazilian way: "1.234,56".
            QString t = v.toString().trimmed();
            // Thousands dots are removed and the comma becomes the decimal point: "1.234,56"
            // becomes "1234.56".
            t.remove(QLatin1Char('.'));
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            v = t;
        }
        // Only a browsing dataset is put into edit; one already inserting or editing keeps its
        // state.
        if (m_ds->state() == db::DataSetState::Browse)
            m_ds->edit();
        f->setValue(v);
    });
}

// --- cursor link -------------------------------------------------------------

void DataSetModel::linkSelection(QItemSelectionModel* selection)
{
    // The check guarantees that the index(row, col) calls in syncSelectionTo belong to this
    // selection model.
    if (!selection || selection->model() != this)
        throw std::logic_error("DataSetModel::linkSelection: the selection model is not over this model");
    m_selections.append(selection);
    QPointer<QItemSelectionModel> guard(selection);
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this, guard](const QModelIndex& current, const QModelIndex&) {
                // Current-row changes the views make by themselves while rows
                // come and go are not the user's moves.
                if (m_syncing || m_changing > 0 || !m_ds || !current.isValid() || !guard)
                    return;
                // A change to the row the cursor is already on needs no move.
                if (current.row() == m_ds->currentRow())
                    return;
                // m_syncing makes syncSelectionTo return at once, so the currentChanged raised by
                // this move does not push the views back mid-move.
                m_syncing = true;
                guardEvent([&] { m_ds->moveTo(current.row()); });
                m_syncing = false;
                if (m_ds && m_ds->currentRow() != current.row()) {
                    // Refused: back to the cursor, now and once the view has
                    // finished handling the click or key.
                    syncSelectionTo(m_ds->currentRow());
                    QTimer::singleShot(0, this, [this] {
                        if (m_ds)
                            syncSelectionTo(m_ds->currentRow());
                    });
                }
            });
    if (m_ds)
        syncSelectionTo(m_ds->currentRow());
}

void DataSetModel::syncSelectionTo(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    // Every linked view is moved. Dead pointers are skipped here and purged afterwards.
    for (const QPointer<QItemSelectionModel>& sel : m_selections) {
        if (!sel)
            continue;
        // With no valid row, or no column to place an index in, the view's current index and
        // selection are cleared.
        if (row < 0 || row >= m_rows || m_columns.empty()) {
            sel->clearCurrentIndex();
            sel->clearSelection();
            continue;
        }
        const QModelIndex cur = sel->currentIndex();
        // The view keeps its current column: moving the cursor to row 7 while the view is on
        // column 3 selects (7, 3). With no current index, column 0 is used.
        const int col = cur.isValid() ? cur.column() : 0;
        // A row that is already current and selected is left alone, so no extra currentRowChanged
        // is emitted.
        if (cur.row() == row && sel->isRowSelected(row))
            continue;
        sel->setCurrentIndex(index(row, col), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_selections.removeAll(QPointer<QItemSelectionModel>());
    m_syncing = false;
}

void DataSetModel::reloadKeepingCurrent(const std::function<void()>& reload)
{
    QVariantList key;
    int row = -1;
    if (m_ds && m_ds->isActive() && m_ds->currentRow() >= 0) {
        row = m_ds->currentRow();
        // The key values are read in the order of m_keyFields, with names trimmed and empty parts
        // skipped; "A;B" gives [A, B].
        if (!m_keyFields.isEmpty())
            for (const QString& name : m_keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                key << m_ds->fieldByName(name.trimmed()).value();
    }
    reload();
    // If the dataset is closed, empty or gone after the reload, or there was no current row
    // before, the cursor stays where the reload left it.
    if (!m_ds || !m_ds->isActive() || m_ds->isEmpty() || row < 0)
        return;
    if (!key.isEmpty() && m_ds->locate(m_keyFields, key))
        return;
    // The fallback is the old row number, clamped to the last row: old row 9 with 5 rows left goes
    // to row 4.
    m_ds->moveTo(std::min(row, m_ds->recordCount() - 1));
}

// --- dataset notifications ---------------------------------------------------

void DataSetModel::aboutToReset(db::ClientDataSet&)
{
    // m_resetting pairs this begin with the end in rowsReset, so a second aboutToReset does not
    // begin twice.
    if (!m_resetting) {
        m_resetting = true;
        ++m_changing;
        beginResetModel();
    }
}

void DataSetModel::rowsReset(db::ClientDataSet&)
{
    // A reset that arrives without aboutToReset still gets a matching begin, so begin/end and
    // m_changing stay balanced.
    if (!m_resetting) {
        ++m_changing;
        beginResetModel();
    }
    // The columns are rebuilt because a reopened dataset can bring other fields.
    buildColumns();
    m_rows = m_ds ? m_ds->recordCount() : 0;
    m_resetting = false;
    endResetModel();
    --m_changing;
}

void DataSetModel::aboutToInsertRow(db::ClientDataSet&, int row)
{
    // Each begin raises m_changing and the matching end lowers it. While it is above zero, the
    // selection handler ignores current-row changes made by the views.
    ++m_changing;
    beginInsertRows({}, row, row);
}

void DataSetModel::rowInserted(db::ClientDataSet&, int)
{
    // The cached count changes before endInsertRows, so rowCount already includes the new row when
    // the views react.
    ++m_rows;
    endInsertRows();
    --m_changing;
}

void DataSetModel::aboutToRemoveRow(db::ClientDataSet&, int row)
{
    ++m_changing;
    beginRemoveRows({}, row, row);
}

void DataSetModel::rowRemoved(db::ClientDataSet&, int)
{
    // The count drops before endRemoveRows, for the same reason.
    --m_rows;
    endRemoveRows();
    --m_changing;
}

void DataSetModel::rowChanged(db::ClientDataSet&, int row)
{
    // A changed row repaints all of its cells; a row outside the cached range is ignored.
    if (row >= 0 && row < m_rows && !m_columns.empty())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataSetModel::currentChanged(db::ClientDataSet&, int row)
{
    // cursorMoved is emitted before the linked views are moved.
    emit cursorMoved(row);
    syncSelectionTo(row);
}

void DataSetModel::dataSetDestroyed(db::ClientDataSet&)
{
    // The dataset no longer exists, so it is not unregistered; named columns remain as empty
    // columns with field -1.
    beginResetModel();
    m_ds = nullptr;
    buildColumns();
    m_rows = 0;
    endResetModel();
}

} // namespace fw
