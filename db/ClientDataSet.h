#pragma once
#include "db/DbError.h"
#include "db/Decimal.h"
#include "db/Field.h"
#include "db/FieldStorage.h"
#include "db/FilterExpression.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {

class Connection;
class Provider;
class Result;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

// Physical id of a row while the dataset stays open; it survives filters,
// sorting and edits of other rows (bookmarks).
using RowId = int;

// Views subscribe to a dataset through this interface (the framework's model
// adapter, data-aware widgets). Row numbers are positions among the visible
// rows. "aboutTo" calls come before the change, the others after it.
// Notifications are held back between disableControls() and
// enableControls(), which then reports one reset.
class DataSetObserver {
public:
    virtual ~DataSetObserver() = default;
    virtual void aboutToReset(ClientDataSet&) {}
    virtual void rowsReset(ClientDataSet&) {}
    virtual void aboutToInsertRow(ClientDataSet&, int /*row*/) {}
    virtual void rowInserted(ClientDataSet&, int /*row*/) {}
    virtual void aboutToRemoveRow(ClientDataSet&, int /*row*/) {}
    virtual void rowRemoved(ClientDataSet&, int /*row*/) {}
    virtual void rowChanged(ClientDataSet&, int /*row*/) {}
    virtual void currentChanged(ClientDataSet&, int /*row*/) {}
    virtual void stateChanged(ClientDataSet&) {}
    virtual void fieldChanged(ClientDataSet&, Field&) {}
    virtual void dataSetDestroyed(ClientDataSet&) {}
};

// Dataset events. Plain callbacks: a "before" handler cancels the operation by
// throwing (the exception reaches the caller and the dataset stays as it was,
// e.g. a throwing beforePost leaves the row in Edit with its edits).
struct DataSetEvents {
    using Handler = std::function<void(ClientDataSet&)>;
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeInsert, afterInsert, beforeEdit, afterEdit;
    Handler beforePost, afterPost, beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete, beforeScroll, afterScroll;
    Handler onNewRecord;  // Insert state: set default values here
    Handler onCalcFields; // set the Calculated fields of the current record
};

// What to do with a pending change the database refused (see
// ClientDataSet::setReconcileHandler).
enum class ReconcileAction {
    Skip,   // keep the change pending and go on with the other rows
    Abort,  // raise the database's error
    Cancel, // drop the change: the row goes back to its original values
};

// One written field of a refused row. `original` is invalid for an inserted
// row, `current` for a deleted one.
struct ReconcileField {
    int index = -1;
    QString name;
    QString label;
    QVariant original;
    QVariant current;
    bool changed = false;
};

// A pending change the database refused: the row, what was being done, the
// fields the provider writes (with their original and new values) and the
// database's error.
struct ReconcileError {
    RowId row = -1;
    UpdateStatus kind = UpdateStatus::Unmodified;
    QList<ReconcileField> fields;
    DbError error{QString()};
};

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// The in-memory dataset every window works on: rows of a query (through a
// Provider) or built in memory, a cursor, edit states, its own filter,
// aggregates, locate, and the change log that applyUpdates() writes back.
//
// Storage is columnar (FieldStorage.h). Rows are kept in their natural order
// (query order, inserted rows where they were inserted); the visible rows are
// those passing the filter, in the index order when one is set.
class ClientDataSet {
public:
    explicit ClientDataSet(const QString& name = {});
    ~ClientDataSet();
    ClientDataSet(const ClientDataSet&) = delete;
    ClientDataSet& operator=(const ClientDataSet&) = delete;

    const QString& name() const { return m_name; }
    DataSetEvents events;

    // ---- structure
    void setProvider(Provider* p) { m_provider = p; }
    Provider* provider() const { return m_provider; }
    // A field that persists across opens, keeping its properties. Data fields
    // must come in the query's result; Calculated and Internal ones are added
    // after the result's columns.
    Field& addField(const FieldDef& def);
    void clearFields(); // closed datasets only
    // Opens an empty in-memory dataset with the persistent fields, or with `defs`.
    void createDataSet();
    void createDataSet(const QList<FieldDef>& defs);

    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int i) const { return *m_fields.at(std::size_t(i)); }
    Field* findField(QStringView name) const; // letter case ignored; nullptr if absent
    Field& fieldByName(QStringView name) const; // throws DbError if absent
    int fieldIndex(QStringView name) const;     // -1 if absent

    // ---- open / close
    void open(); // through the provider: beforeOpen, fetch, load, afterOpen
    void close();
    bool isActive() const { return m_state != DataSetState::Inactive; }
    void setActive(bool a) { a ? open() : close(); }
    // Loads the rows of a result as an open (no provider involved; for callers
    // that already ran the statement). Events as open().
    void openFromResult(const Result& res);
    // Parameters of the provider's query (":NAME").
    void setParam(const QString& name, const QVariant& v);
    QVariant param(const QString& name) const;
    void emptyDataSet(); // removes every row and the change log

    // ---- states
    DataSetState state() const { return m_state; }
    bool isModified() const { return m_modified; }
    void edit();   // on an empty dataset: insert()
    void insert(); // before the current row
    void append(); // after the last row
    void post();
    void cancel();
    void deleteRecord();
    void checkBrowseMode(); // posts a modified edit, cancels an untouched one
    // append(), set the fields in order (extra fields stay null), post().
    void appendRecord(const QVariantList& values);

    // ---- cursor over the visible rows
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int currentRow() const { return m_cur; } // 0-based, -1 when there is none
    int recNo() const { return m_cur + 1; }  // 1-based, 0 when there is none
    void setRecNo(int n) { moveTo(n - 1); }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row); // clamps to the visible rows
    void moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    RowId bookmark() const; // -1 when there is no current (posted) row
    bool bookmarkValid(RowId id) const;
    bool gotoBookmark(RowId id); // false when that row is not visible
    RowId rowIdAt(int row) const;
    int rowOf(RowId id) const; // visible position, -1 when hidden

    // ---- cell access for views (visible positions; out of range -> QVariant())
    QVariant value(int row, int col) const;
    bool isNull(int row, int col) const;
    QString text(int row, int col) const; // as Field::asString
    // By physical row, for row predicates and the provider.
    QVariant rowValue(RowId id, int col) const;
    QVariant originalValue(RowId id, int col) const; // before the pending change
    UpdateStatus updateStatus(RowId id) const;
    UpdateStatus updateStatus() const { return updateStatus(bookmark()); }

    // ---- filter and order
    // Compiles at once when the dataset is open (FilterError leaves the old
    // filter in place), otherwise when it opens.
    void setFilter(const QString& text);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    // A second, code-side filter (the grid's); applied whether or not
    // isFiltered(). Pass nullptr to remove it.
    using RowPredicate = std::function<bool(const ClientDataSet&, RowId)>;
    void setRowPredicate(RowPredicate p);
    const RowPredicate& rowPredicate() const { return m_predicate; }
    // "CAMPO1;CAMPO2 DESC": stable sort of the visible rows; empty = natural order.
    void setIndexFieldNames(const QString& names);
    const QString& indexFieldNames() const { return m_indexNames; }
    // Re-evaluates filter, predicate and order (e.g. after the predicate's
    // inputs changed). The cursor goes to the first row.
    void refilter();

    // ---- locate: first visible row whose fields ("A;B") equal the values.
    // Exact searches use a hash index built on first use and kept until a row
    // or the visible set changes.
    bool locate(const QString& keyFields, const QVariant& value, LocateOptions opts = {});
    bool locate(const QString& keyFields, const QVariantList& values, LocateOptions opts = {});
    // The value of `resultField` in the first row matching, without moving.
    QVariant lookup(const QString& keyFields, const QVariantList& values, const QString& resultField);

    // ---- aggregates over the visible rows (posted values)
    // Whole numbers and decimals sum to an exact Decimal, doubles to a double.
    QVariant sum(const QString& field) const;
    Decimal sumDecimal(const QString& field) const; // throws for a double or non-numeric field
    double sumDouble(const QString& field) const;
    int countNonNull(const QString& field) const;
    QVariant minValue(const QString& field) const; // null when there is no value
    QVariant maxValue(const QString& field) const;

    // ---- change log and provider
    int changeCount() const { return int(m_changeOrder.size()); }
    void mergeChangeLog();
    void cancelUpdates(); // every pending change undone
    void revertRecord();  // the current row's pending change undone
    // Write-back contract. applyUpdates() writes the pending changes through
    // the provider (key from the original values, changed columns only) in
    // one transaction, or under a savepoint when the connection already has
    // one. maxErrors = 0: the first error rolls all back, keeps every change
    // pending and is thrown. maxErrors > 0 (or -1 for no limit): each row is
    // written under its own savepoint; failing rows are skipped and stay
    // pending, the others are written; more errors than allowed roll all back
    // and throw the first. A lost connection stops the apply at once and is
    // thrown; nothing is marked saved. Returns the number of rows that failed.
    //
    // A row leaves the change log only for work the database keeps: when the
    // apply opened the transaction, after its COMMIT succeeded; inside a
    // caller's transaction, the written rows are merged at once (so the rest
    // of that transaction edits and applies against what it wrote) but the
    // log as it was before the apply is kept aside, and put back exactly -
    // order, states, original values, later edits kept as pending - if the
    // caller's transaction (or the savepoint around the apply) rolls back,
    // fails to commit or loses its session. Only the outermost COMMIT makes
    // the merge final. So after any ending, rows shown as unmodified hold
    // what the table holds, and a pending row's original values are the
    // table's.
    int applyUpdates(int maxErrors = 0);
    const QList<DbError>& lastApplyErrors() const { return m_applyErrors; }
    // Apply after every post and delete. A failing apply makes post() /
    // deleteRecord() throw; the row keeps its pending change.
    void setAutoApply(bool on) { m_autoApply = on; }
    bool autoApply() const { return m_autoApply; }
    // Asked once for every row an apply could not write. With a handler each
    // row is written under its own savepoint, the rows that succeed are
    // committed (the limit of applyUpdates(maxErrors) is not used), and only
    // then, with no transaction of ours open, the handler answers each failed
    // row: Skip keeps it pending, Cancel reverts it, Abort throws that row's
    // error (the remaining failed rows stay pending). Inside a caller's
    // transaction the handler is asked before that transaction ends: keep
    // such transactions free of applies that can ask a person. Without a
    // handler (nullptr, the default) applies behave as described above.
    using ReconcileHandler = std::function<ReconcileAction(ClientDataSet&, const ReconcileError&)>;
    void setReconcileHandler(ReconcileHandler h) { m_reconcile = std::move(h); }
    bool hasReconcileHandler() const { return static_cast<bool>(m_reconcile); }

    // ---- observers
    void addObserver(DataSetObserver* o);
    void removeObserver(DataSetObserver* o);
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    std::size_t memoryBytes() const;
    const ColumnStore& storage() const { return m_data; }

private:
    friend class Field;
    friend class Provider;

    enum RowState : std::uint8_t { RowUnmodified, RowModified, RowInserted, RowDeleted, RowDead };
    static constexpr int kPendingRow = -1; // the row being inserted, not yet posted

    struct RecordRef {
        const ColumnStore* store = nullptr;
        int row = -1;
    };
    struct SortKey {
        int col;
        bool desc;
    };

    void checkActive() const;
    RecordRef currentRecord() const;
    void writeField(Field& f, const QVariant& v);
    QVariant fieldOldValue(const Field& f) const;

    void buildFields(const Result* res);
    std::vector<ColumnSpec> specs() const;
    void runCalcFields(ColumnStore& store, int row);
    QVariant extremeValue(const QString& field, int sign) const;
    void startInsert(bool atEnd);
    bool cellSource(int row, int col, const ColumnStore*& store, int& storeRow) const;
    bool hasCalcFields() const;
    void compileFilter();
    bool passes(int id) const;
    void rebuildVisible();
    void sortVisible();
    bool lessBySort(int a, int b) const;
    void placePosted(int pos, int id);
    void activate(const Result* res);
    void afterFilterChange();
    void scrollTo(int row);
    void setState(DataSetState s);
    // keepOrder: a deleted row stays in the natural order (dead) so that a
    // rollback can bring it back where it was.
    void mergeRow(int id, bool keepOrder = false);
    struct ApplyJournal;
    void journalApplied(Connection& conn, const std::vector<int>& applied);
    void settleJournal(const std::shared_ptr<ApplyJournal>& j, bool committed);
    void restoreOriginal(int id, const ColumnStore& from, int row);
    void autoApplyNow();
    void undoRows(const std::vector<int>& ids);
    ReconcileError reconcileError(int id, const DbError& e) const;
    void reconcile(const std::vector<int>& failed, const QList<DbError>& errors);
    std::vector<int> resolveFields(const QString& names) const;
    int findRow(const std::vector<int>& cols, const QVariantList& values, LocateOptions opts);
    void touchVisible() { ++m_visibleGen; }
    void touchColumn(int c) { m_colStamp[std::size_t(c)] = ++m_dataGen; }
    void touchAllColumns();

    template<typename F>
    void notify(F&& f);

    QString m_name;
    Provider* m_provider = nullptr;
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldByName; // exact spelling
    QHash<QString, int> m_fieldByUpper;

    DataSetState m_state = DataSetState::Inactive;
    bool m_modified = false;
    ColumnStore m_data;     // every row ever loaded or posted
    ColumnStore m_orig;     // values before the pending change
    ColumnStore m_buffer;   // one row: the record being edited or inserted
    ColumnStore m_scratch;  // one row: a cell's previous value while a field validates
    std::vector<std::uint8_t> m_rowState;
    std::vector<int> m_origRow; // per physical row: row in m_orig or -1
    std::vector<int> m_changeOrder;
    std::vector<int> m_order;   // natural order of live rows (incl. pending deletes)
    std::vector<int> m_visible; // visible rows in view order
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    int m_insertNaturalBefore = -1; // natural-order anchor of the row being inserted

    struct CalcContext {
        ColumnStore* store;
        int row;
    };
    CalcContext* m_calc = nullptr;

    QString m_filterText;
    bool m_filtered = false;
    FilterExpression m_filter;
    bool m_filterCompiled = false;
    RowPredicate m_predicate;
    QString m_indexNames;
    std::vector<SortKey> m_sort;

    // Change stamps: m_visibleGen moves when the visible rows or their order
    // change, m_colStamp[c] when a posted value of column c changes.
    std::uint64_t m_visibleGen = 1, m_dataGen = 1;
    std::vector<std::uint64_t> m_colStamp;
    bool m_hasCalc = false;
    struct LocateIndex {
        std::vector<int> cols;
        std::uint64_t visibleGen = 0, builtAt = 0;
        std::vector<std::pair<std::uint64_t, int>> entries; // (hash, visible position), sorted
    };
    mutable std::vector<LocateIndex> m_locateIndexes;
    mutable std::unordered_map<std::uint64_t, QVariant> m_aggCache;
    mutable std::uint64_t m_aggVisibleGen = 0, m_aggDataGen = 0;
    const QVariant* cachedAggregate(std::uint64_t key) const;
    void storeAggregate(std::uint64_t key, const QVariant& v) const { m_aggCache[key] = v; }

    bool m_autoApply = false;
    // Applies merged inside a caller's transaction that has not ended yet,
    // oldest first (see applyUpdates()).
    std::vector<std::shared_ptr<ApplyJournal>> m_journals;
    QList<DbError> m_applyErrors;
    ReconcileHandler m_reconcile;

    std::vector<DataSetObserver*> m_observers;
    int m_disabled = 0;
    bool m_pendingReset = false;
};

} // namespace db
