/*
 * Keeps an in-memory table of rows, loaded from a provider's query result or created locally, with
 * a current-row cursor, an edit buffer, a filter and sort order, locate lookups, cached aggregates
 * and a change log that applyUpdates writes back through the provider. Rows live in m_data by row
 * id. m_order holds the ids in natural order, m_visible holds the filtered and sorted ids that the
 * cursor m_cur indexes, and m_rowState, m_origRow and m_orig track each row's pending change and
 * its original values. Editing runs from edit or insert, through writeField into m_buffer, to post
 * or cancel, and every change reaches observers through notify and the events handlers through
 * call. Generation counters let locate indexes and aggregate caches tell when they are stale, and
 * an apply inside an outer transaction is journaled so the change log can be put back if that
 * transaction does not commit.
 */
#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Provider.h"
#include "db/ProviderFlags.h"
#include "db/Query.h"
#include "db/Result.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace db {

namespace {

using i128 = __int128;

// Adapts a ColumnStore to the FilterRowReader interface, so a compiled filter reads cells by row
// id and column. It holds only a reference, so the store must outlive the reader.
class StoreReader final : public FilterRowReader {
public:
    explicit StoreReader(const ColumnStore& s) : m_s(s) {}
    bool isNull(int row, int col) const override { return m_s.isNull(row, col); }
    std::int64_t intValue(int row, int col) const override { return m_s.intAt(row, col); }
    int decimalScale(int row, int col) const override { return m_s.scaleAt(row, col); }
    double realValue(int row, int col) const override { return m_s.realAt(row, col); }
    bool boolValue(int row, int col) const override { return m_s.boolAt(row, col); }
    std::string_view textValue(int row, int col) const override { return m_s.textAt(row, col); }

private:
    const ColumnStore& m_s;
};

// Resolves filter field names through findField, so the filter matches names the same way the
// dataset does: exact case first, then upper case. An unknown name yields nullopt.
class FieldResolver final : public FilterFieldResolver {
public:
    explicit FieldResolver(const ClientDataSet& ds) : m_ds(ds) {}
    std::optional<FilterField> resolveField(QStringView name) const override
    {
        const Field* f = m_ds.findField(name);
        if (!f)
            return std::nullopt;
        // For Decimal fields the scale comes from the storage column, not the field definition. It
        // can be negative when each cell keeps its own scale, as sumDecimal handles.
        return FilterField{f->index(), f->type(), f->type() == FieldType::Decimal ? m_ds.storage().column(f->index()).scale : 0};
    }

private:
    const ClientDataSet& m_ds;
};

// Empty handlers are skipped, so every event in events is optional.
inline void call(const DataSetEvents::Handler& h, ClientDataSet& ds)
{
    if (h)
        h(ds);
}

// Unquoted names come from the server in lower case; the module names them in
// upper case (as the ERP's database reports them).
QString fieldNameFor(const QString& serverName)
{
    // Only names made of lower-case letters, digits, underscore, $ and #, starting with a letter
    // or underscore, are upper-cased. For example "cod_cli" becomes "COD_CLI", while "CodCli" or
    // "valor total" are kept as given.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_$#]*$"));
    return plain.match(serverName).hasMatch() ? serverName.toUpper() : serverName;
}

} // namespace

// While controls are disabled, no notification of any kind is delivered. Only a flag is kept, and
// enableControls later replays it as one full reset, so observers never see the individual inserts
// or changes they missed.
template<typename F>
void ClientDataSet::notify(F&& f)
{
    if (m_disabled > 0) {
        m_pendingReset = true;
        return;
    }
    if (m_observers.empty())
        return;
    const auto observers = m_observers; // an observer may unsubscribe while notified
    // The loop walks the copy but skips any observer that an earlier observer removed during this
    // same pass, so a removed observer is not called again.
    for (DataSetObserver* o : observers)
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            f(o);
}

// ================================================================ structure

ClientDataSet::ClientDataSet(const QString& name) : m_name(name)
{
    registerDecimalMetaType();
}

// The copy lets an observer call removeObserver from inside dataSetDestroyed without breaking the
// loop.
ClientDataSet::~ClientDataSet()
{
    const auto observers = m_observers;
    for (DataSetObserver* o : observers)
        o->dataSetDestroyed(*this);
}

// Only allowed while closed, because the column stores are laid out by field index. A field's
// index is its position in m_fields, and findField rejects a name that differs from an existing
// one only in case.
Field& ClientDataSet::addField(const FieldDef& def)
{
    if (isActive())
        throw DbError(QStringLiteral("Não é possível incluir o campo %1 com o conjunto de dados %2 aberto.").arg(def.name, m_name));
    if (def.name.trimmed().isEmpty())
        throw DbError(QStringLiteral("Campo sem nome no conjunto de dados %1.").arg(m_name));
    if (findField(def.name))
        throw DbError(QStringLiteral("Campo %1 duplicado no conjunto de dados %2.").arg(def.name, m_name));
    auto f = std::unique_ptr<Field>(new Field(this, def, int(m_fields.size())));
    // Persistent fields survive close. On the next open, buildFields matches them to result
    // columns by name, or keeps them as the columns when there is no result.
    f->m_persistent = true;
    Field& ref = *f;
    m_fields.push_back(std::move(f));
    m_fieldByName.insert(def.name, ref.m_index);
    m_fieldByUpper.insert(def.name.toUpper(), ref.m_index);
    return ref;
}

// Removes persistent fields too; only allowed while closed.
void ClientDataSet::clearFields()
{
    if (isActive())
        throw DbError(QStringLiteral("Não é possível remover os campos com o conjunto de dados %1 aberto.").arg(m_name));
    m_fields.clear();
    m_fieldByName.clear();
    m_fieldByUpper.clear();
}

// The exact-case map is tried first, then the upper-case one. For example "nome" finds a field
// named "NOME" through the second map; -1 when neither map has the name.
int ClientDataSet::fieldIndex(QStringView name) const
{
    auto it = m_fieldByName.constFind(name.toString());
    if (it != m_fieldByName.constEnd())
        return it.value();
    auto up = m_fieldByUpper.constFind(name.toString().toUpper());
    return up != m_fieldByUpper.constEnd() ? up.value() : -1;
}

Field* ClientDataSet::findField(QStringView name) const
{
    // Surrounding blanks are trimmed here, not in fieldIndex, so fieldIndex(" X") fails where
    // findField(" X") succeeds.
    const int i = fieldIndex(name.trimmed());
    return i < 0 ? nullptr : m_fields[std::size_t(i)].get();
}

Field& ClientDataSet::fieldByName(QStringView name) const
{
    Field* f = findField(name);
    if (!f)
        throw DbError(QStringLiteral("Campo '%1' não encontrado no conjunto de dados %2.").arg(name.toString(), m_name));
    return *f;
}

// One column spec per field in index order; this is the layout shared by m_data, m_orig, m_buffer,
// m_scratch and journal stores. Non-Decimal fields get scale 0.
std::vector<ColumnSpec> ClientDataSet::specs() const
{
    std::vector<ColumnSpec> out;
    out.reserve(m_fields.size());
    for (const auto& f : m_fields)
        out.push_back(ColumnSpec{f->type(), f->type() == FieldType::Decimal ? f->scale() : 0});
    return out;
}

bool ClientDataSet::hasCalcFields() const
{
    return m_hasCalc;
}

// Stamps every column with a new data generation. Every locate index and aggregate cache built
// earlier then counts as stale.
void ClientDataSet::touchAllColumns()
{
    ++m_dataGen;
    std::fill(m_colStamp.begin(), m_colStamp.end(), m_dataGen);
}

// Fields of an open: the result's columns (persistent fields keep their
// properties), then the persistent Calculated and Internal fields.
void ClientDataSet::buildFields(const Result* res)
{
    // The current fields move to old. takePersistent pulls a persistent field out by
    // case-insensitive name and leaves a null slot in old, so each field is taken at most once.
    std::vector<std::unique_ptr<Field>> old;
    old.swap(m_fields);
    auto takePersistent = [&](const QString& name) -> std::unique_ptr<Field> {
        for (auto& f : old)
            if (f && f->m_persistent && f->name().compare(name, Qt::CaseInsensitive) == 0)
                return std::move(f);
        return nullptr;
    };
    std::vector<std::unique_ptr<Field>> fresh;
    try {
        if (res) {
            for (int c = 0; c < res->columnCount(); ++c) {
                const ColumnInfo& ci = res->column(c);
                const QString name = fieldNameFor(ci.name);
                std::unique_ptr<Field> f = takePersistent(name);
                // A persistent Calculated or Internal field whose name matches a result column is
                // rejected rather than being fed with data.
                if (f && f->kind() != FieldKind::Data)
                    throw DbError(QStringLiteral("O campo %1 do conjunto de dados %2 não é de dados, mas veio na consulta.")
                                      .arg(f->name(), m_name));
                // A column with no persistent field gets a fresh, non-persistent field. Its index
                // is set later, after the whole list is built.
                if (!f) {
                    FieldDef d;
                    d.name = name;
                    f = std::unique_ptr<Field>(new Field(this, d, 0));
                }
                // The result's type, size, precision and scale always override a persistent
                // field's definition. An Unknown type is stored as Text.
                f->m_def.type = ci.type == FieldType::Unknown ? FieldType::Text : ci.type;
                f->m_def.size = ci.size;
                f->m_def.precision = ci.precision;
                f->m_def.scale = ci.type == FieldType::Decimal ? ci.scale : 0;
                // The origin keeps the server's spelling, so activate can find the result column
                // even after fieldNameFor upper-cased the field name.
                f->m_def.origin = ci.name;
                fresh.push_back(std::move(f));
            }
            // Any persistent data field still in old had no matching column in the result.
            for (auto& f : old)
                if (f && f->m_persistent && f->kind() == FieldKind::Data)
                    throw DbError(QStringLiteral("Campo '%1' do conjunto de dados %2 não encontrado na consulta.").arg(f->name(), m_name));
        } else {
            // With no result, as in createDataSet, the persistent data fields are themselves the
            // columns, in their existing order.
            for (auto& f : old)
                if (f && f->m_persistent && f->kind() == FieldKind::Data)
                    fresh.push_back(std::move(f));
        }
        // What is left are the persistent non-data fields, which always come after the data
        // fields. Data ones either threw above or were already moved.
        for (auto& f : old)
            if (f && f->m_persistent)
                fresh.push_back(std::move(f));
    } catch (...) {
        // Put the persistent fields back as they were.
        for (auto& f : fresh)
            if (f->m_persistent)
                old.push_back(std::move(f));
        // Persistent fields go back into m_fields and the non-persistent ones made in this pass
        // are dropped. Indexes are renumbered to match positions.
        for (auto& f : old)
            if (f && f->m_persistent)
                m_fields.push_back(std::move(f));
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            m_fields[i]->m_index = int(i);
        throw;
    }
    // The index maps are rebuilt from scratch. The duplicate check uses upper case: a quoted
    // server column "A" and an unquoted "a" both become "A" and are rejected.
    m_fields.swap(fresh);
    m_fieldByName.clear();
    m_fieldByUpper.clear();
    m_hasCalc = false;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        Field& f = *m_fields[i];
        f.m_index = int(i);
        if (m_fieldByUpper.contains(f.name().toUpper()))
            throw DbError(QStringLiteral("Campo %1 duplicado no conjunto de dados %2.").arg(f.name(), m_name));
        m_fieldByName.insert(f.name(), int(i));
        m_fieldByUpper.insert(f.name().toUpper(), int(i));
        // runCalcFields uses this flag to skip all calculation work when no field is Calculated.
        m_hasCalc = m_hasCalc || f.kind() == FieldKind::Calculated;
    }
}

// Loads fields and rows from a result, or none, into fresh stores and resets the cursor, change
// log, natural order, sort and filter. The steps run in order: fields, stores, rows, calculated
// fields, sort, filter, visible list, then observer notifications.
void ClientDataSet::activate(const Result* res)
{
    // Journals refer to row ids. Once they are dropped, a transaction that settles later finds its
    // weak pointer expired and changes nothing.
    m_journals.clear(); // row ids start afresh
    buildFields(res);
    const auto sp = specs();
    m_data.reset(sp);
    m_orig.reset(sp);
    m_buffer.reset(sp);
    // The buffer and the scratch store each hold exactly one row. The buffer is the record being
    // edited; scratch keeps a single cell so writeField can roll back a value that fails
    // validation.
    m_buffer.appendRow();
    m_scratch.reset(sp);
    m_scratch.appendRow();
    m_colStamp.assign(m_fields.size(), 0);
    touchAllColumns();
    // Maps each field to its result column. Non-data fields get -1, so their cells stay null after
    // appendResult.
    std::vector<int> sources(m_fields.size(), -1);
    QStringList names;
    for (const auto& f : m_fields)
        names << f->name();
    int rows = 0;
    if (res) {
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i]->kind() == FieldKind::Data)
                sources[i] = res->columnIndex(m_fields[i]->origin());
        rows = res->rowCount();
        m_data.reserve(rows);
        m_data.appendResult(*res, sources, names);
    }
    // Every loaded row starts Unmodified with no original copy, and natural order is load order:
    // ids 0 through rows-1.
    m_rowState.assign(std::size_t(rows), RowUnmodified);
    m_origRow.assign(std::size_t(rows), -1);
    m_changeOrder.clear();
    m_order.resize(std::size_t(rows));
    std::iota(m_order.begin(), m_order.end(), 0);
    m_applyErrors.clear();
    m_state = DataSetState::Browse;
    m_modified = false;
    try {
        // Calculated fields are filled once per loaded row, with each row in turn as the
        // calculation context.
        if (m_hasCalc && events.onCalcFields)
            for (int r = 0; r < rows; ++r)
                runCalcFields(m_data, r);
        m_sort.clear();
        // The names are copied before the call because setIndexFieldNames assigns m_indexNames
        // again while it builds sort keys against the new fields.
        if (!m_indexNames.isEmpty()) {
            const QString names = m_indexNames;
            m_indexNames.clear();
            setIndexFieldNames(names);
        }
        // The stored filter text is compiled against the new fields. A compile error propagates
        // from here.
        m_filterCompiled = false;
        if (m_filtered)
            compileFilter();
    } catch (...) {
        // A failure in calculation, sort or filter leaves the dataset Inactive with an empty row
        // store, while the fields built above remain.
        m_state = DataSetState::Inactive;
        m_data.reset({});
        throw;
    }
    rebuildVisible();
    // The cursor lands on the first visible row with BOF set. EOF is set only when nothing is
    // visible.
    m_cur = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    notify([&](DataSetObserver* o) { o->aboutToReset(*this); });
    notify([&](DataSetObserver* o) { o->rowsReset(*this); });
    notify([&](DataSetObserver* o) { o->stateChanged(*this); });
    notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
}

// Opens with no result, so rows start empty and the fields are the persistent ones. An open
// dataset is closed first.
void ClientDataSet::createDataSet()
{
    close();
    call(events.beforeOpen, *this);
    activate(nullptr);
    call(events.afterOpen, *this);
    call(events.afterScroll, *this);
}

// Replaces every field definition. A blank or duplicate name throws from addField, and the
// definitions before it stay added.
void ClientDataSet::createDataSet(const QList<FieldDef>& defs)
{
    close();
    clearFields();
    for (const FieldDef& d : defs)
        addField(d);
    createDataSet();
}

// Does nothing if already open. beforeOpen runs before the fetch, so a throwing fetch leaves the
// dataset closed and afterOpen is never called.
void ClientDataSet::open()
{
    if (isActive())
        return;
    if (!m_provider)
        throw DbError(QStringLiteral("O conjunto de dados %1 não tem provedor de dados.").arg(m_name));
    call(events.beforeOpen, *this);
    const std::shared_ptr<Result> res = m_provider->fetch();
    activate(res.get());
    call(events.afterOpen, *this);
    call(events.afterScroll, *this);
}

// Like open, but with a result already in hand; an open dataset is closed and reopened.
void ClientDataSet::openFromResult(const Result& res)
{
    close();
    call(events.beforeOpen, *this);
    activate(&res);
    call(events.afterOpen, *this);
    call(events.afterScroll, *this);
}

// Drops all rows, pending changes and non-persistent fields. Index names, filter text and the
// filtered flag stay for the next open.
void ClientDataSet::close()
{
    if (!isActive())
        return;
    call(events.beforeClose, *this);
    // Observers are told before the stores are emptied, so they can still read the old rows.
    notify([&](DataSetObserver* o) { o->aboutToReset(*this); });
    m_state = DataSetState::Inactive;
    m_modified = false;
    m_journals.clear();
    m_data.reset({});
    m_orig.reset({});
    m_buffer.reset({});
    m_scratch.reset({});
    m_rowState.clear();
    m_origRow.clear();
    m_changeOrder.clear();
    m_order.clear();
    m_visible.clear();
    m_locateIndexes.clear();
    m_aggCache.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_filterCompiled = false;
    // Only the compiled filter is discarded. m_filterText and m_filtered are kept and compiled
    // again by activate.
    m_filter = FilterExpression();
    // Fields made by the open go away; persistent ones stay for the next open.
    std::vector<std::unique_ptr<Field>> keep;
    for (auto& f : m_fields)
        if (f->m_persistent)
            keep.push_back(std::move(f));
    m_fields.swap(keep);
    m_fieldByName.clear();
    m_fieldByUpper.clear();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->m_index = int(i);
        m_fieldByName.insert(m_fields[i]->name(), int(i));
        m_fieldByUpper.insert(m_fields[i]->name().toUpper(), int(i));
    }
    touchVisible();
    notify([&](DataSetObserver* o) { o->rowsReset(*this); });
    notify([&](DataSetObserver* o) { o->stateChanged(*this); });
    call(events.afterClose, *this);
}

// Forwards to the provider's query; the value takes effect at the next fetch.
void ClientDataSet::setParam(const QString& name, const QVariant& v)
{
    if (!m_provider)
        throw DbError(QStringLiteral("O conjunto de dados %1 não tem provedor de dados.").arg(m_name));
    m_provider->query().setParam(name, v);
}

QVariant ClientDataSet::param(const QString& name) const
{
    return m_provider ? m_provider->query().param(name) : QVariant();
}

// Removes every row, pending changes included, without touching the provider. Fields, filter and
// sort stay.
void ClientDataSet::emptyDataSet()
{
    checkActive();
    // A pending edit or insert is dropped directly, without the cancel events.
    if (m_state != DataSetState::Browse) {
        m_state = DataSetState::Browse;
        m_modified = false;
    }
    notify([&](DataSetObserver* o) { o->aboutToReset(*this); });
    m_journals.clear();
    m_data.clearRows();
    m_orig.clearRows();
    m_rowState.clear();
    m_origRow.clear();
    m_changeOrder.clear();
    m_order.clear();
    m_visible.clear();
    touchVisible();
    touchAllColumns();
    m_cur = -1;
    m_bof = m_eof = true;
    notify([&](DataSetObserver* o) { o->rowsReset(*this); });
    notify([&](DataSetObserver* o) { o->stateChanged(*this); });
    notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
}

void ClientDataSet::checkActive() const
{
    if (!isActive())
        throw DbError(QStringLiteral("O conjunto de dados %1 está fechado.").arg(m_name));
}

// ================================================================ record access

ClientDataSet::RecordRef ClientDataSet::currentRecord() const
{
    // The current record is chosen in this order: the row being calculated inside onCalcFields,
    // then the edit buffer in Edit or Insert, then the current visible row of m_data. Otherwise an
    // empty reference is returned.
    checkActive();
    if (m_calc)
        return {m_calc->store, m_calc->row};
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return {&m_buffer, 0};
    // A negative visible entry is the pending insert, which has no row in m_data.
    if (m_cur >= 0 && m_cur < int(m_visible.size()) && m_visible[std::size_t(m_cur)] >= 0)
        return {&m_data, m_visible[std::size_t(m_cur)]};
    return {};
}

// The bookmark of a pending insert is negative, so such a row has no old value and an empty
// QVariant is returned.
QVariant ClientDataSet::fieldOldValue(const Field& f) const
{
    checkActive();
    const RowId id = bookmark();
    if (id < 0)
        return {};
    return originalValue(id, f.index());
}

// Calculated cells are nulled first, so a handler that skips a field leaves it null rather than
// stale. m_calc points at the row during the handler and is restored even on throw, so nested
// calls are allowed.
void ClientDataSet::runCalcFields(ColumnStore& store, int row)
{
    if (!m_hasCalc || !events.onCalcFields)
        return;
    for (const auto& f : m_fields)
        if (f->kind() == FieldKind::Calculated)
            store.setNull(row, f->index());
    // Reads and writes of fields inside the handler go to this store row through currentRecord and
    // writeField.
    CalcContext ctx{&store, row};
    CalcContext* prev = m_calc;
    m_calc = &ctx;
    try {
        events.onCalcFields(*this);
    } catch (...) {
        m_calc = prev;
        throw;
    }
    m_calc = prev;
}

// Inside onCalcFields only calculated fields may be written, straight into the row being
// calculated. Otherwise the dataset must be in Edit or Insert, and the value goes into the buffer.
void ClientDataSet::writeField(Field& f, const QVariant& v)
{
    checkActive();
    const int c = f.index();
    if (m_calc) {
        if (f.kind() != FieldKind::Calculated)
            throw DbError(QStringLiteral("Em onCalcFields só campos calculados podem receber valor (campo %1).").arg(f.name()));
        cellvalue::write(*m_calc->store, m_calc->row, c, f.def(), v);
        return;
    }
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw DbError(QStringLiteral("O conjunto de dados %1 não está em modo de edição ou inserção.").arg(m_name));
    if (f.kind() == FieldKind::Calculated)
        throw DbError(QStringLiteral("O campo calculado %1 não pode ser alterado.").arg(f.name()));
    if (f.isReadOnly())
        throw DbError(QStringLiteral("O campo %1 não pode ser modificado.").arg(f.name()));
    // The old cell is kept in scratch, so a throwing onValidate puts the buffer back and the
    // rejected value never shows.
    m_scratch.copyCell(m_buffer, 0, 0, c);
    cellvalue::write(m_buffer, 0, c, f.def(), v);
    if (f.onValidate) {
        try {
            f.onValidate(f, cellvalue::read(m_buffer, 0, c, f.type()));
        } catch (...) {
            m_buffer.copyCell(m_scratch, 0, 0, c);
            throw;
        }
    }
    // Calculated fields are refreshed from the new buffer before observers hear of the change.
    // onChange runs last; if it throws, the value stays written.
    m_modified = true;
    runCalcFields(m_buffer, 0);
    notify([&](DataSetObserver* o) { o->fieldChanged(*this, f); });
    notify([&](DataSetObserver* o) { o->rowChanged(*this, m_cur); });
    if (f.onChange)
        f.onChange(f);
}

// ================================================================ states

void ClientDataSet::setState(DataSetState s)
{
    // Observers are notified only when the state actually changes.
    if (m_state == s)
        return;
    m_state = s;
    notify([&](DataSetObserver* o) { o->stateChanged(*this); });
}

// Leaves Edit or Insert by posting when something was written and cancelling otherwise. A failing
// post throws and keeps the edit state.
void ClientDataSet::checkBrowseMode()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

void ClientDataSet::edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    // Editing an empty dataset starts an insert instead.
    if (m_visible.empty()) {
        insert();
        return;
    }
    call(events.beforeEdit, *this);
    // The buffer starts as a copy of the current row; m_data is untouched until post.
    m_buffer.copyRow(m_data, m_visible[std::size_t(m_cur)], 0);
    m_modified = false;
    setState(DataSetState::Edit);
    call(events.afterEdit, *this);
}

void ClientDataSet::insert()
{
    startInsert(false);
}

void ClientDataSet::append()
{
    startInsert(true);
}

// A new record before the current row (insert) or after the last (append).
// A failing on-new-record handler takes the pending row out again.
void ClientDataSet::startInsert(bool atEnd)
{
    checkActive();
    checkBrowseMode();
    call(events.beforeInsert, *this);
    call(events.beforeScroll, *this);
    // insert goes at the current position, or 0 with no current row, and append goes after the
    // last row. m_insertNaturalBefore records which row id the new row precedes in natural order,
    // or -1 for the end. For example, visible [7,3,9] with the cursor on 3 means the row is placed
    // before id 3.
    const int pos = atEnd ? int(m_visible.size()) : std::max(m_cur, 0);
    m_insertNaturalBefore = pos < int(m_visible.size()) ? m_visible[std::size_t(pos)] : -1;
    // The new record starts all null; defaults come from onNewRecord.
    for (int c = 0; c < m_buffer.columnCount(); ++c)
        m_buffer.setNull(0, c);
    notify([&](DataSetObserver* o) { o->aboutToInsertRow(*this, pos); });
    // The pending row is a marker in m_visible, with no storage of its own, until post gives it a
    // real id.
    m_visible.insert(m_visible.begin() + pos, kPendingRow);
    touchVisible();
    m_cur = pos;
    m_bof = m_eof = false;
    notify([&](DataSetObserver* o) { o->rowInserted(*this, pos); });
    setState(DataSetState::Insert);
    notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
    try {
        call(events.onNewRecord, *this);
        runCalcFields(m_buffer, 0);
    } catch (...) {
        notify([&](DataSetObserver* o) { o->aboutToRemoveRow(*this, pos); });
        m_visible.erase(m_visible.begin() + pos);
        touchVisible();
        m_cur = m_visible.empty() ? -1 : std::min(pos, int(m_visible.size()) - 1);
        notify([&](DataSetObserver* o) { o->rowRemoved(*this, pos); });
        setState(DataSetState::Browse);
        throw;
    }
    // Cleared after onNewRecord, so defaults alone do not count as a change: leaving such a record
    // cancels it instead of posting.
    m_modified = false;
    call(events.afterInsert, *this);
    call(events.afterScroll, *this);
}

// Required non-calculated fields are checked first; a failure throws and keeps the edit state. An
// edit copies only the changed cells into m_data, while an insert appends a new row id and places
// it in natural order.
void ClientDataSet::post()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    call(events.beforePost, *this);
    for (const auto& f : m_fields)
        if (f->isRequired() && f->kind() != FieldKind::Calculated && m_buffer.isNull(0, f->index()))
            throw DbError(QStringLiteral("O campo '%1' deve ser preenchido.").arg(f->displayLabel()));
    const int pos = m_cur;
    int id;
    if (m_state == DataSetState::Edit) {
        id = m_visible[std::size_t(pos)];
        std::vector<int> changed;
        // Calculated fields are never compared or copied from the buffer; they are recomputed on
        // the stored row.
        for (const auto& f : m_fields)
            if (f->kind() != FieldKind::Calculated && !ColumnStore::cellEquals(m_buffer, 0, m_data, id, f->index()))
                changed.push_back(f->index());
        if (!changed.empty()) {
            // Only the first change to an Unmodified row saves its original into m_orig and logs
            // it. Modified rows keep their first snapshot, so originals are always the values as
            // loaded; inserted rows have none.
            if (m_rowState[std::size_t(id)] == RowUnmodified) {
                const int o = m_orig.appendRow();
                m_orig.copyRow(m_data, id, o);
                m_origRow[std::size_t(id)] = o;
                m_rowState[std::size_t(id)] = RowModified;
                m_changeOrder.push_back(id);
            }
            // Only the changed columns are stamped, so only locate indexes over those columns are
            // rebuilt.
            for (int c : changed) {
                m_data.copyCell(m_buffer, 0, id, c);
                touchColumn(c);
            }
            runCalcFields(m_data, id);
        }
    } else {
        // The new id is the next row of m_data; m_rowState and m_origRow grow in step and stay
        // parallel to its rows.
        id = m_data.appendRow();
        m_data.copyRow(m_buffer, 0, id);
        m_rowState.push_back(RowInserted);
        m_origRow.push_back(-1);
        m_changeOrder.push_back(id);
        // Natural order puts the new row just before the row that was at the insert position. If
        // that id is not found, find returns end and the row goes last.
        if (m_insertNaturalBefore < 0) {
            m_order.push_back(id);
        } else {
            auto it = std::find(m_order.begin(), m_order.end(), m_insertNaturalBefore);
            m_order.insert(it, id);
        }
        m_visible[std::size_t(pos)] = id;
        touchVisible();
        // A new row affects every column's indexes and aggregates, so all columns are stamped.
        touchAllColumns();
        runCalcFields(m_data, id);
    }
    m_modified = false;
    // The state is set without a notification here; stateChanged goes out after placePosted, when
    // the row is at its final place.
    m_state = DataSetState::Browse;
    placePosted(pos, id);
    notify([&](DataSetObserver* o) { o->stateChanged(*this); });
    // With auto-apply, changes are written at once with no allowed errors. A failure throws after
    // the change is already logged, and afterPost is not called.
    if (m_autoApply)
        autoApplyNow();
    call(events.afterPost, *this);
}

// A posted row may leave the filter or move in the index order.
void ClientDataSet::placePosted(int pos, int id)
{
    // The filter and predicate are checked on the stored row. A row that no longer passes leaves
    // only the visible list; it stays in m_data, m_order and the change log.
    if (!passes(id)) {
        notify([&](DataSetObserver* o) { o->aboutToRemoveRow(*this, pos); });
        m_visible.erase(m_visible.begin() + pos);
        touchVisible();
        m_cur = m_visible.empty() ? -1 : std::min(pos, int(m_visible.size()) - 1);
        m_eof = m_visible.empty() || m_eof;
        notify([&](DataSetObserver* o) { o->rowRemoved(*this, pos); });
        notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
        return;
    }
    // The row's new place is searched among the other visible rows. A move means one full reset;
    // staying put means a single rowChanged.
    if (!m_sort.empty()) {
        std::vector<int> rest(m_visible);
        rest.erase(rest.begin() + pos);
        auto it = std::upper_bound(rest.begin(), rest.end(), id,
                                   [this](int a, int b) { return b >= 0 && a >= 0 && lessBySort(a, b); });
        const int np = int(it - rest.begin());
        if (np != pos) {
            notify([&](DataSetObserver* o) { o->aboutToReset(*this); });
            rest.insert(rest.begin() + np, id);
            m_visible.swap(rest);
            touchVisible();
            m_cur = np;
            notify([&](DataSetObserver* o) { o->rowsReset(*this); });
            notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
            return;
        }
    }
    notify([&](DataSetObserver* o) { o->rowChanged(*this, pos); });
}

void ClientDataSet::cancel()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    call(events.beforeCancel, *this);
    const int pos = m_cur;
    // A cancelled insert only drops the marker from the view; nothing was stored.
    if (m_state == DataSetState::Insert) {
        notify([&](DataSetObserver* o) { o->aboutToRemoveRow(*this, pos); });
        m_visible.erase(m_visible.begin() + pos);
        touchVisible();
        m_cur = m_visible.empty() ? -1 : std::min(pos, int(m_visible.size()) - 1);
        m_bof = m_eof = m_visible.empty();
        notify([&](DataSetObserver* o) { o->rowRemoved(*this, pos); });
        m_modified = false;
        setState(DataSetState::Browse);
        notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
    } else {
        // m_data was never written during an edit, so cancelling only drops the buffer. rowChanged
        // makes views show the stored values again.
        m_modified = false;
        setState(DataSetState::Browse);
        notify([&](DataSetObserver* o) { o->rowChanged(*this, pos); });
    }
    call(events.afterCancel, *this);
}

// A pending insert is cancelled, and a pending edit is cancelled before the delete. Rows inserted
// but not applied vanish entirely; other rows become Deleted and stay in natural order and the
// change log, so they can be undone or applied.
void ClientDataSet::deleteRecord()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        cancel();
    if (m_visible.empty())
        throw DbError(QStringLiteral("Não há registro para excluir no conjunto de dados %1.").arg(m_name));
    call(events.beforeDelete, *this);
    call(events.beforeScroll, *this);
    const int pos = m_cur;
    const int id = m_visible[std::size_t(pos)];
    std::uint8_t& st = m_rowState[std::size_t(id)];
    if (st == RowInserted) {
        st = RowDead;
        m_changeOrder.erase(std::find(m_changeOrder.begin(), m_changeOrder.end(), id));
        m_order.erase(std::find(m_order.begin(), m_order.end(), id));
    } else {
        // A Modified row is already logged and keeps its place and its m_orig snapshot, so
        // applying the delete can still use the original values.
        if (st == RowUnmodified)
            m_changeOrder.push_back(id);
        st = RowDeleted;
    }
    notify([&](DataSetObserver* o) { o->aboutToRemoveRow(*this, pos); });
    m_visible.erase(m_visible.begin() + pos);
    touchVisible();
    touchAllColumns();
    m_cur = m_visible.empty() ? -1 : std::min(pos, int(m_visible.size()) - 1);
    m_bof = m_visible.empty();
    m_eof = m_visible.empty();
    notify([&](DataSetObserver* o) { o->rowRemoved(*this, pos); });
    notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
    if (m_autoApply)
        autoApplyNow();
    call(events.afterDelete, *this);
    call(events.afterScroll, *this);
}

// Values are assigned by field index and calculated fields are skipped. More values than fields is
// an error; fewer leave the remaining fields null or at onNewRecord defaults. Any failure cancels
// the insert and rethrows.
void ClientDataSet::appendRecord(const QVariantList& values)
{
    if (values.size() > fieldCount())
        throw DbError(QStringLiteral("%1 valores para os %2 campos do conjunto de dados %3.").arg(values.size()).arg(fieldCount()).arg(m_name));
    append();
    try {
        for (int i = 0; i < values.size() && i < fieldCount(); ++i)
            if (field(i).kind() != FieldKind::Calculated)
                field(i).setValue(values[i]);
        post();
    } catch (...) {
        if (m_state == DataSetState::Insert)
            cancel();
        throw;
    }
}

// ================================================================ cursor

int ClientDataSet::recordCount() const
{
    // A pending insert is counted, since it sits in m_visible.
    return isActive() ? int(m_visible.size()) : 0;
}

// Moves the cursor and notifies only. Callers set BOF/EOF and raise the scroll events.
void ClientDataSet::scrollTo(int row)
{
    if (row == m_cur)
        return;
    m_cur = row;
    notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
}

void ClientDataSet::first()
{
    checkActive();
    checkBrowseMode();
    call(events.beforeScroll, *this);
    scrollTo(m_visible.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.empty();
    call(events.afterScroll, *this);
}

void ClientDataSet::last()
{
    checkActive();
    checkBrowseMode();
    call(events.beforeScroll, *this);
    scrollTo(int(m_visible.size()) - 1);
    m_eof = true;
    m_bof = m_visible.empty();
    call(events.afterScroll, *this);
}

void ClientDataSet::next() { moveBy(1); }
void ClientDataSet::prior() { moveBy(-1); }

// The target is clamped to the visible rows, and BOF/EOF record the clamping. With 5 rows and the
// cursor at 3, moveBy(4) gives 7, clamped to 4 with EOF. The 64-bit sum keeps a distance near
// INT_MAX from wrapping.
void ClientDataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    // Moving forward at EOF or backward at BOF is a no-op without scroll events.
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return;
    call(events.beforeScroll, *this);
    const int n = int(m_visible.size());
    long long target = (long long)m_cur + distance;
    m_bof = m_eof = false;
    if (target >= n) {
        target = n - 1;
        m_eof = true;
    }
    if (target < 0) {
        target = n ? 0 : -1;
        m_bof = true;
    }
    if (n == 0)
        m_bof = m_eof = true;
    scrollTo(int(target));
    call(events.afterScroll, *this);
}

// Unlike first or last, BOF and EOF are set only when the dataset is empty, even when the target
// was clamped to an end.
void ClientDataSet::moveTo(int row)
{
    checkActive();
    checkBrowseMode();
    const int n = int(m_visible.size());
    const int target = n == 0 ? -1 : std::clamp(row, 0, n - 1);
    call(events.beforeScroll, *this);
    scrollTo(target);
    m_bof = m_eof = n == 0;
    call(events.afterScroll, *this);
}

// The row id of the current row stays valid through sorting and filtering. For a pending insert it
// is the negative marker.
RowId ClientDataSet::bookmark() const
{
    if (!isActive() || m_cur < 0 || m_cur >= int(m_visible.size()))
        return -1;
    return m_visible[std::size_t(m_cur)];
}

bool ClientDataSet::bookmarkValid(RowId id) const
{
    // A row hidden by the filter is still a valid bookmark, but gotoBookmark fails for it because
    // rowOf searches only visible rows.
    return isActive() && id >= 0 && id < m_data.rowCount() && m_rowState[std::size_t(id)] != RowDead
           && m_rowState[std::size_t(id)] != RowDeleted;
}

// Linear search over the visible list.
int ClientDataSet::rowOf(RowId id) const
{
    if (id < 0)
        return -1;
    auto it = std::find(m_visible.begin(), m_visible.end(), id);
    return it == m_visible.end() ? -1 : int(it - m_visible.begin());
}

bool ClientDataSet::gotoBookmark(RowId id)
{
    checkActive();
    checkBrowseMode();
    const int row = rowOf(id);
    if (row < 0)
        return false;
    call(events.beforeScroll, *this);
    scrollTo(row);
    m_bof = m_eof = false;
    call(events.afterScroll, *this);
    return true;
}

RowId ClientDataSet::rowIdAt(int row) const
{
    return row >= 0 && row < int(m_visible.size()) ? m_visible[std::size_t(row)] : -1;
}

// ================================================================ cells

// Where the cell of a visible row lives: the edit buffer for the record being
// edited or inserted, the row store otherwise. False when there is no such cell.
bool ClientDataSet::cellSource(int row, int col, const ColumnStore*& store, int& storeRow) const
{
    // Any out-of-range row or column, or a closed dataset, means no cell.
    if (!isActive() || row < 0 || row >= int(m_visible.size()) || col < 0 || col >= fieldCount())
        return false;
    const int id = m_visible[std::size_t(row)];
    // The pending insert and the row being edited read from the buffer, so views show unposted
    // values. The pending insert's marker is negative.
    if (id < 0 || (row == m_cur && m_state == DataSetState::Edit)) {
        store = &m_buffer;
        storeRow = 0;
    } else {
        store = &m_data;
        storeRow = id;
    }
    return true;
}

QVariant ClientDataSet::value(int row, int col) const
{
    const ColumnStore* st = nullptr;
    int r = 0;
    return cellSource(row, col, st, r) ? cellvalue::read(*st, r, col, m_fields[std::size_t(col)]->type()) : QVariant();
}

bool ClientDataSet::isNull(int row, int col) const
{
    const ColumnStore* st = nullptr;
    int r = 0;
    // A missing cell counts as null.
    return !cellSource(row, col, st, r) || st->isNull(r, col);
}

QString ClientDataSet::text(int row, int col) const
{
    const ColumnStore* st = nullptr;
    int r = 0;
    return cellSource(row, col, st, r) ? cellvalue::text(*st, r, col, m_fields[std::size_t(col)]->type()) : QString();
}

// Reads by row id straight from m_data, ignoring the edit buffer and visibility.
QVariant ClientDataSet::rowValue(RowId id, int col) const
{
    if (!isActive() || id < 0 || id >= m_data.rowCount() || col < 0 || col >= fieldCount())
        return {};
    return cellvalue::read(m_data, id, col, m_fields[std::size_t(col)]->type());
}

// Returns the first-change snapshot when the row has one, otherwise the current stored value.
QVariant ClientDataSet::originalValue(RowId id, int col) const
{
    if (!isActive() || id < 0 || id >= m_data.rowCount() || col < 0 || col >= fieldCount())
        return {};
    const int o = m_origRow[std::size_t(id)];
    const FieldType t = m_fields[std::size_t(col)]->type();
    return o >= 0 ? cellvalue::read(m_orig, o, col, t) : cellvalue::read(m_data, id, col, t);
}

UpdateStatus ClientDataSet::updateStatus(RowId id) const
{
    // The pending insert has no row in m_data, so it is recognized by its marker while in Insert.
    if (id == kPendingRow && m_state == DataSetState::Insert)
        return UpdateStatus::Inserted;
    if (!isActive() || id < 0 || id >= m_data.rowCount())
        return UpdateStatus::Unmodified;
    switch (m_rowState[std::size_t(id)]) {
    case RowModified: return UpdateStatus::Modified;
    case RowInserted: return UpdateStatus::Inserted;
    case RowDeleted: return UpdateStatus::Deleted;
    // Dead rows and unknown states fall to Unmodified.
    default: return UpdateStatus::Unmodified;
    }
}

// ================================================================ filter and order

void ClientDataSet::compileFilter()
{
    // A compile error throws before m_filterCompiled is set.
    FieldResolver resolver(*this);
    m_filter = FilterExpression::compile(m_filterText, resolver);
    m_filterCompiled = true;
}

// Applies the compiled filter, when filtering is on, and then the row predicate; used for a single
// posted or reverted row.
bool ClientDataSet::passes(int id) const
{
    if (m_filtered && !m_filter.isEmpty()) {
        const StoreReader rd(m_data);
        if (!m_filter.matches(rd, id))
            return false;
    }
    return !m_predicate || m_predicate(*this, id);
}

// Built from natural order: deleted and dead rows are skipped, then the filter and predicate are
// applied, then the sort keys. The pending-insert marker is never in m_order, so it disappears
// here.
void ClientDataSet::rebuildVisible()
{
    m_visible.clear();
    m_visible.reserve(m_order.size());
    const bool useFilter = m_filtered && !m_filter.isEmpty();
    const StoreReader rd(m_data);
    for (int id : m_order) {
        const std::uint8_t st = m_rowState[std::size_t(id)];
        if (st == RowDeleted || st == RowDead)
            continue;
        if (useFilter && !m_filter.matches(rd, id))
            continue;
        if (m_predicate && !m_predicate(*this, id))
            continue;
        m_visible.push_back(id);
    }
    sortVisible();
    touchVisible();
}

// Compares key by key, and desc flips only that key. Ties return false, so the stable sort keeps
// natural order among equal rows.
bool ClientDataSet::lessBySort(int a, int b) const
{
    for (const SortKey& k : m_sort) {
        const int c = ColumnStore::compareCells(m_data, a, m_data, b, k.col);
        if (c != 0)
            return k.desc ? c > 0 : c < 0;
    }
    return false;
}

void ClientDataSet::sortVisible()
{
    if (m_sort.empty())
        return;
    std::stable_sort(m_visible.begin(), m_visible.end(), [this](int a, int b) { return lessBySort(a, b); });
}

// Rebuilds the view and puts the cursor on the first row. afterScroll is raised without a matching
// beforeScroll.
void ClientDataSet::afterFilterChange()
{
    notify([&](DataSetObserver* o) { o->aboutToReset(*this); });
    rebuildVisible();
    m_cur = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    notify([&](DataSetObserver* o) { o->rowsReset(*this); });
    notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
    call(events.afterScroll, *this);
}

// While closed, the text is only stored and activate compiles it. While open, it is compiled
// before anything changes, and the view is rebuilt only when filtering is on.
void ClientDataSet::setFilter(const QString& text)
{
    if (!isActive()) {
        m_filterText = text;
        m_filterCompiled = false;
        return;
    }
    checkBrowseMode();
    FieldResolver resolver(*this);
    FilterExpression e = FilterExpression::compile(text, resolver); // throws, filter unchanged
    m_filterText = text;
    m_filter = std::move(e);
    m_filterCompiled = true;
    if (m_filtered)
        afterFilterChange();
}

void ClientDataSet::setFiltered(bool on)
{
    if (!isActive()) {
        m_filtered = on;
        return;
    }
    checkBrowseMode();
    // Compiling is deferred until filtering is turned on, so a bad text throws here and the
    // dataset stays unfiltered.
    if (on && !m_filterCompiled)
        compileFilter(); // throws, still unfiltered
    if (on == m_filtered)
        return;
    m_filtered = on;
    afterFilterChange();
}

// The predicate gets the dataset and a row id. When open, a pending edit is resolved first and the
// view is rebuilt at once.
void ClientDataSet::setRowPredicate(RowPredicate p)
{
    if (isActive())
        checkBrowseMode();
    m_predicate = std::move(p);
    if (isActive())
        afterFilterChange();
}

void ClientDataSet::refilter()
{
    checkActive();
    checkBrowseMode();
    afterFilterChange();
}

// Parses a list such as "NAME;DATE DESC" into keys NAME ascending and DATE descending; the
// direction word is case-insensitive. While closed the text is only stored for activate. While
// open, the current row is kept by bookmark across the rebuild.
void ClientDataSet::setIndexFieldNames(const QString& names)
{
    std::vector<SortKey> keys;
    if (isActive()) {
        for (const QString& part : names.split(u';', Qt::SkipEmptyParts)) {
            QString n = part.trimmed();
            bool desc = false;
            static const QRegularExpression dir(QStringLiteral("\\s+(ASC|DESC)$"), QRegularExpression::CaseInsensitiveOption);
            const auto m = dir.match(n);
            if (m.hasMatch()) {
                desc = m.captured(1).compare(u"DESC", Qt::CaseInsensitive) == 0;
                n = n.left(m.capturedStart()).trimmed();
            }
            if (n.isEmpty())
                continue;
            keys.push_back(SortKey{fieldByName(n).index(), desc});
        }
        // Names are resolved before the pending edit is resolved, so an unknown name throws before
        // any post or cancel.
        checkBrowseMode();
    }
    m_indexNames = names;
    if (!isActive())
        return;
    m_sort = std::move(keys);
    const RowId keep = bookmark();
    notify([&](DataSetObserver* o) { o->aboutToReset(*this); });
    rebuildVisible();
    const int row = rowOf(keep);
    m_cur = row >= 0 ? row : (m_visible.empty() ? -1 : 0);
    notify([&](DataSetObserver* o) { o->rowsReset(*this); });
    notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
}

// ================================================================ locate

std::vector<int> ClientDataSet::resolveFields(const QString& names) const
{
    // Semicolon-separated field names; an unknown name throws, and an empty list is an error.
    std::vector<int> cols;
    for (const QString& part : names.split(u';', Qt::SkipEmptyParts)) {
        const QString n = part.trimmed();
        if (!n.isEmpty())
            cols.push_back(fieldByName(n).index());
    }
    if (cols.empty())
        throw DbError(QStringLiteral("Nenhum campo informado para localizar no conjunto de dados %1.").arg(m_name));
    return cols;
}

// Returns the visible position of the first matching row, or -1. Sought values are first converted
// into a one-row probe store typed like the columns, so matching compares stored representations.
// Exact searches use a cached hash index per column set; any option forces a linear scan.
int ClientDataSet::findRow(const std::vector<int>& cols, const QVariantList& values, LocateOptions opts)
{
    if (values.size() != qsizetype(cols.size()))
        throw DbError(QStringLiteral("Localizar em %1: %2 campos e %3 valores.").arg(m_name).arg(cols.size()).arg(values.size()));
    // The sought values in the fields' own types.
    std::vector<ColumnSpec> sp;
    for (int c : cols)
        sp.push_back(ColumnSpec{m_data.column(c).type, m_data.column(c).scale});
    ColumnStore probe;
    probe.reset(sp);
    probe.appendRow();
    // Any option set takes the folded-text path.
    const bool textual = opts != LocateOptions();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const Field& f = *m_fields[std::size_t(cols[i])];
        if (!cellvalue::writeExact(probe, 0, int(i), f.def(), values[qsizetype(i)]))
            return -1; // a value the field cannot hold equals no row
    }
    const int n = int(m_visible.size());
    if (!textual) {
        // At most four indexes are cached; the oldest is evicted when a new column set is
        // searched.
        LocateIndex* idx = nullptr;
        for (LocateIndex& li : m_locateIndexes)
            if (li.cols == cols)
                idx = &li;
        std::uint64_t newest = 0;
        for (int c : cols)
            newest = std::max(newest, m_colStamp[std::size_t(c)]);
        // An index is rebuilt when the visible list changed or any key column was written after it
        // was built.
        if (!idx || idx->visibleGen != m_visibleGen || idx->builtAt < newest) {
            if (!idx) {
                if (m_locateIndexes.size() >= 4)
                    m_locateIndexes.erase(m_locateIndexes.begin());
                m_locateIndexes.push_back(LocateIndex{cols, 0, 0, {}});
                idx = &m_locateIndexes.back();
            }
            idx->entries.clear();
            idx->entries.reserve(std::size_t(n));
            for (int p = 0; p < n; ++p) {
                const int id = m_visible[std::size_t(p)];
                // The pending insert is not indexed.
                if (id < 0)
                    continue;
                // Cell hashes are combined in column order. Entries are sorted (hash, position)
                // pairs, so rows with equal hashes sit together, lowest position first.
                std::uint64_t h = 0;
                for (int c : cols)
                    h = h * 0x100000001b3ULL ^ ColumnStore::cellHash(m_data, id, c);
                idx->entries.emplace_back(h, p);
            }
            std::sort(idx->entries.begin(), idx->entries.end());
            idx->visibleGen = m_visibleGen;
            idx->builtAt = m_dataGen;
        }
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < cols.size(); ++i)
            h = h * 0x100000001b3ULL ^ ColumnStore::cellHash(probe, 0, int(i));
        // Pairing the hash with -1 lands on the first entry with that hash. Each candidate is
        // confirmed cell by cell because different keys can share a hash.
        auto it = std::lower_bound(idx->entries.begin(), idx->entries.end(), std::make_pair(h, -1));
        for (; it != idx->entries.end() && it->first == h; ++it) {
            const int id = m_visible[std::size_t(it->second)];
            bool eq = true;
            for (std::size_t i = 0; i < cols.size() && eq; ++i)
                eq = ColumnStore::cellEquals(m_data, id, cols[i], probe, 0, int(i));
            if (eq)
                return it->second;
        }
        return -1;
    }
    // Case-insensitive and/or partial: texts compare as folded prefixes.
    const bool ci = opts.testFlag(LocateOption::CaseInsensitive);
    const bool partial = opts.testFlag(LocateOption::PartialKey);
    std::vector<QString> wanted(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (m_data.column(cols[i]).kind == StorageKind::Text && !probe.isNull(0, int(i))) {
            const std::string_view t = probe.textAt(0, int(i));
            wanted[i] = QString::fromUtf8(t.data(), qsizetype(t.size()));
            if (ci)
                wanted[i] = wanted[i].toCaseFolded();
        }
    for (int p = 0; p < n; ++p) {
        const int id = m_visible[std::size_t(p)];
        if (id < 0)
            continue;
        bool eq = true;
        for (std::size_t i = 0; i < cols.size() && eq; ++i) {
            const int c = cols[i];
            if (m_data.column(c).kind == StorageKind::Text && !probe.isNull(0, int(i))) {
                // A null stored text never matches a non-null key.
                if (m_data.isNull(id, c)) {
                    eq = false;
                    continue;
                }
                const std::string_view t = m_data.textAt(id, c);
                QString s = QString::fromUtf8(t.data(), qsizetype(t.size()));
                if (ci)
                    s = s.toCaseFolded();
                // A partial key matches by prefix: "Sil" finds "Silva", and with
                // case-insensitivity "sil" does too.
                eq = partial ? s.startsWith(wanted[i]) : s == wanted[i];
            } else {
                eq = ColumnStore::cellEquals(m_data, id, c, probe, 0, int(i));
            }
        }
        if (eq)
            return p;
    }
    return -1;
}

// A QVariantList value is taken as one value per key field.
bool ClientDataSet::locate(const QString& keyFields, const QVariant& value, LocateOptions opts)
{
    if (value.metaType().id() == QMetaType::QVariantList)
        return locate(keyFields, value.toList(), opts);
    return locate(keyFields, QVariantList{value}, opts);
}

bool ClientDataSet::locate(const QString& keyFields, const QVariantList& values, LocateOptions opts)
{
    checkActive();
    checkBrowseMode();
    const int row = findRow(resolveFields(keyFields), values, opts);
    if (row < 0)
        return false;
    call(events.beforeScroll, *this);
    scrollTo(row);
    m_bof = m_eof = false;
    call(events.afterScroll, *this);
    return true;
}

// Exact match only, and the cursor does not move. The result is read with value(), so a row being
// edited yields its buffer value.
QVariant ClientDataSet::lookup(const QString& keyFields, const QVariantList& values, const QString& resultField)
{
    checkActive();
    const int col = fieldByName(resultField).index();
    const int row = findRow(resolveFields(keyFields), values, {});
    return row < 0 ? QVariant() : value(row, col);
}

// ================================================================ aggregates

const QVariant* ClientDataSet::cachedAggregate(std::uint64_t key) const
{
    // The whole cache is dropped when either the visible list or the data generation changed. Keys
    // are the column shifted left by 4, OR a kind code: 1 decimal sum, 2 double sum, 3 count, 4
    // min, 5 max.
    if (m_aggVisibleGen != m_visibleGen || m_aggDataGen != m_dataGen) {
        m_aggCache.clear();
        m_aggVisibleGen = m_visibleGen;
        m_aggDataGen = m_dataGen;
    }
    auto it = m_aggCache.find(key);
    return it == m_aggCache.end() ? nullptr : &it->second;
}

QVariant ClientDataSet::sum(const QString& name) const
{
    // Double fields are summed as double; any other type goes to sumDecimal, which rejects inexact
    // types.
    const Field& f = fieldByName(name);
    if (f.type() == FieldType::Double)
        return sumDouble(name);
    return QVariant::fromValue(sumDecimal(name));
}

// Sums integer mantissas in 128 bits over the visible non-null cells. Integer fields use scale 0
// and Decimal fields use the column scale.
Decimal ClientDataSet::sumDecimal(const QString& name) const
{
    checkActive();
    const Field& f = fieldByName(name);
    const int c = f.index();
    if (!isIntegerType(f.type()) && f.type() != FieldType::Decimal)
        throw DbError(QStringLiteral("O campo %1 não é um número exato para somar.").arg(f.name()));
    const std::uint64_t key = std::uint64_t(c) << 4 | 1;
    if (const QVariant* v = cachedAggregate(key))
        return v->value<Decimal>();
    const ColumnStore::Column& k = m_data.column(c);
    int scale = f.type() == FieldType::Decimal ? k.scale : 0;
    // A negative column scale means each cell has its own scale; the sum then uses the largest
    // scale among visible non-null cells.
    if (scale < 0) {
        scale = 0;
        for (int id : m_visible)
            if (id >= 0 && !m_data.isNull(id, c))
                scale = std::max(scale, int(k.scales[std::size_t(id)]));
    }
    static const i128 p10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
                               10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
                               100000000000000LL, 1000000000000000LL, 10000000000000000LL,
                               100000000000000000LL, 1000000000000000000LL};
    i128 acc = 0;
    const bool perCell = f.type() == FieldType::Decimal && k.scale < 0;
    for (int id : m_visible) {
        if (id < 0 || m_data.isNull(id, c))
            continue;
        const i128 m = k.ints[std::size_t(id)];
        // Each per-cell mantissa is scaled up to the common scale: 1.5 (15, scale 1) plus 2.25
        // (225, scale 2) gives scale 2, 150 + 225 = 375, that is 3.75.
        acc += perCell ? m * p10[scale - k.scales[std::size_t(id)]] : m;
    }
    // The total must fit a 64-bit mantissa; otherwise it throws and nothing is cached.
    if (acc > i128(INT64_MAX) || acc < i128(INT64_MIN))
        throw DbError(QStringLiteral("A soma do campo %1 excede o limite numérico.").arg(f.name()));
    const Decimal result(std::int64_t(acc), scale);
    storeAggregate(key, QVariant::fromValue(result));
    return result;
}

double ClientDataSet::sumDouble(const QString& name) const
{
    checkActive();
    const Field& f = fieldByName(name);
    const int c = f.index();
    // Non-Double numeric fields are summed exactly and then converted.
    if (f.type() != FieldType::Double) {
        if (!isNumericType(f.type()))
            throw DbError(QStringLiteral("O campo %1 não é numérico para somar.").arg(f.name()));
        return sumDecimal(name).toDouble();
    }
    const std::uint64_t key = std::uint64_t(c) << 4 | 2;
    if (const QVariant* v = cachedAggregate(key))
        return v->toDouble();
    double acc = 0;
    for (int id : m_visible)
        if (id >= 0 && !m_data.isNull(id, c))
            acc += m_data.realAt(id, c);
    storeAggregate(key, acc);
    return acc;
}

int ClientDataSet::countNonNull(const QString& name) const
{
    checkActive();
    const int c = fieldByName(name).index();
    const std::uint64_t key = std::uint64_t(c) << 4 | 3;
    if (const QVariant* v = cachedAggregate(key))
        return v->toInt();
    int n = 0;
    // The pending insert and null cells are not counted.
    for (int id : m_visible)
        n += id >= 0 && !m_data.isNull(id, c);
    storeAggregate(key, n);
    return n;
}

QVariant ClientDataSet::minValue(const QString& name) const
{
    return extremeValue(name, -1);
}

QVariant ClientDataSet::maxValue(const QString& name) const
{
    return extremeValue(name, 1);
}

// The smallest (sign -1) or largest (sign 1) non-null value of the visible rows.
QVariant ClientDataSet::extremeValue(const QString& name, int sign) const
{
    checkActive();
    const Field& f = fieldByName(name);
    const int c = f.index();
    const std::uint64_t key = std::uint64_t(c) << 4 | (sign < 0 ? 4 : 5);
    if (const QVariant* v = cachedAggregate(key))
        return *v;
    int best = -1;
    // The comparison is strict, so among equal extremes the first visible row wins.
    for (int id : m_visible)
        if (id >= 0 && !m_data.isNull(id, c) && (best < 0 || sign * ColumnStore::compareCells(m_data, id, m_data, best, c) > 0))
            best = id;
    const QVariant v = best < 0 ? QVariant() : cellvalue::read(m_data, best, c, f.type());
    storeAggregate(key, v);
    return v;
}

// ================================================================ change log

void ClientDataSet::mergeRow(int id, bool keepOrder)
{
    // Accepts a row's pending change locally. A deleted row becomes dead and leaves natural order
    // unless keepOrder is set; modified and inserted rows become unmodified. The link to the
    // m_orig snapshot is cleared.
    std::uint8_t& st = m_rowState[std::size_t(id)];
    if (st == RowDeleted) {
        st = RowDead;
        auto it = std::find(m_order.begin(), m_order.end(), id);
        if (it != m_order.end() && !keepOrder)
            m_order.erase(it);
    } else if (st == RowModified || st == RowInserted) {
        st = RowUnmodified;
    }
    m_origRow[std::size_t(id)] = -1;
}

// Accepts every pending change without writing anywhere. m_orig can be emptied because no row
// refers to it any more.
void ClientDataSet::mergeChangeLog()
{
    checkActive();
    for (int id : m_changeOrder)
        mergeRow(id);
    m_changeOrder.clear();
    m_orig.clearRows();
}

// Cancels a pending edit, then undoes every logged row.
void ClientDataSet::cancelUpdates()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        cancel();
    if (m_changeOrder.empty())
        return;
    undoRows(m_changeOrder);
}

// Puts the given pending rows back as they were loaded (inserted ones go) and
// drops them from the change log; views get one reset.
void ClientDataSet::undoRows(const std::vector<int>& ids)
{
    // The current row is kept by bookmark. Rows that were deleted come back into view because they
    // are Unmodified again when the view is rebuilt.
    const RowId keep = bookmark();
    for (int id : ids) {
        std::uint8_t& st = m_rowState[std::size_t(id)];
        const int o = m_origRow[std::size_t(id)];
        if (st == RowInserted) {
            st = RowDead;
            m_order.erase(std::find(m_order.begin(), m_order.end(), id));
        } else {
            // A row deleted without being modified has no snapshot, so its values are already the
            // loaded ones.
            if (o >= 0) {
                m_data.copyRow(m_orig, o, id);
                runCalcFields(m_data, id);
            }
            st = RowUnmodified;
        }
        m_origRow[std::size_t(id)] = -1;
    }
    // Undone rows are no longer pending, whatever their state was.
    m_changeOrder.erase(std::remove_if(m_changeOrder.begin(), m_changeOrder.end(),
                                       [this](int id) {
                                           const std::uint8_t st = m_rowState[std::size_t(id)];
                                           return st == RowUnmodified || st == RowDead;
                                       }),
                        m_changeOrder.end());
    // m_orig is emptied only when no row is pending, since remaining pending rows still refer into
    // it.
    if (m_changeOrder.empty())
        m_orig.clearRows();
    touchAllColumns();
    notify([&](DataSetObserver* o) { o->aboutToReset(*this); });
    rebuildVisible();
    const int row = rowOf(keep);
    m_cur = row >= 0 ? row : (m_visible.empty() ? -1 : 0);
    m_bof = m_eof = m_visible.empty();
    notify([&](DataSetObserver* o) { o->rowsReset(*this); });
    notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
}

// Acts only on the current row when it is Modified or Inserted; deleted rows are never visible, so
// they cannot be current.
void ClientDataSet::revertRecord()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        cancel();
    const int id = bookmark();
    if (id < 0)
        return;
    std::uint8_t& st = m_rowState[std::size_t(id)];
    if (st != RowModified && st != RowInserted)
        return;
    const int pos = m_cur;
    m_changeOrder.erase(std::find(m_changeOrder.begin(), m_changeOrder.end(), id));
    if (st == RowInserted) {
        st = RowDead;
        m_order.erase(std::find(m_order.begin(), m_order.end(), id));
        notify([&](DataSetObserver* o) { o->aboutToRemoveRow(*this, pos); });
        m_visible.erase(m_visible.begin() + pos);
        touchVisible();
        touchAllColumns();
        m_cur = m_visible.empty() ? -1 : std::min(pos, int(m_visible.size()) - 1);
        notify([&](DataSetObserver* o) { o->rowRemoved(*this, pos); });
        notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
        return;
    }
    // The snapshot's slot in m_orig stays allocated but is no longer referenced.
    m_data.copyRow(m_orig, m_origRow[std::size_t(id)], id);
    m_origRow[std::size_t(id)] = -1;
    st = RowUnmodified;
    runCalcFields(m_data, id);
    touchAllColumns();
    placePosted(pos, id);
}

void ClientDataSet::autoApplyNow()
{
    applyUpdates(0);
}

// Writes every logged row through the provider's applyRow, in change order, inside one
// transaction. With limit 0 the first error rolls everything back and throws. Otherwise each row
// runs in its own inner transaction, so a failure affects only that row. Returns the number of
// failed rows, which stay in the log.
int ClientDataSet::applyUpdates(int maxErrors)
{
    checkActive();
    checkBrowseMode();
    m_applyErrors.clear();
    if (m_changeOrder.empty())
        return 0;
    if (!m_provider)
        throw DbError(QStringLiteral("O conjunto de dados %1 não tem provedor para gravar as alterações.").arg(m_name));
    Connection& conn = m_provider->query().connection();
    const std::vector<int> rows = m_changeOrder;
    // A handler answers for every failed row, so none may stop the others.
    const int limit = m_reconcile ? -1 : maxErrors;
    std::vector<int> applied, failed;
    QList<DbError> errors;
    {
        Transaction tx(conn);
        for (int id : rows) {
            if (limit == 0) {
                m_provider->applyRow(*this, id); // the first error rolls everything back
                applied.push_back(id);
                continue;
            }
            try {
                Transaction sp(conn);
                m_provider->applyRow(*this, id);
                sp.commit();
                applied.push_back(id);
            } catch (const DbError& e) {
                // A closed connection rethrows at once instead of recording the row as failed.
                if (!conn.isOpen())
                    throw; // the session is gone with everything written so far
                errors.append(e);
                failed.push_back(id);
                // With maxErrors 2, the third error throws the first one. The outer transaction is
                // left uncommitted and the change log is untouched.
                if (limit > 0 && errors.size() > limit)
                    throw errors.first();
            }
        }
        tx.commit();
    }
    // Inside the caller's transaction the merge holds only if it commits.
    const bool provisional = conn.transactionDepth() > 0;
    // A provisional merge keeps dead rows in natural order, so a later rollback can restore them
    // as deleted.
    if (provisional)
        journalApplied(conn, applied);
    for (int id : applied)
        mergeRow(id, provisional);
    // The log keeps only rows that were not applied, in their original order.
    std::vector<int> pending;
    for (int id : m_changeOrder)
        if (std::find(applied.begin(), applied.end(), id) == applied.end())
            pending.push_back(id);
    m_changeOrder.swap(pending);
    if (m_changeOrder.empty())
        m_orig.clearRows();
    m_applyErrors = errors;
    // The handler runs after the transaction scope has closed.
    if (m_reconcile && !failed.empty())
        reconcile(failed, errors);
    return int(errors.size());
}

// What an apply inside the caller's transaction changed in the change log,
// to be put back if that transaction does not commit.
struct ClientDataSet::ApplyJournal {
    struct Entry {
        int id;
        std::uint8_t state; // before the merge
        int orig;           // row of `orig` with the original values, or -1
    };
    // The change log exactly as it was before the merge.
    std::vector<int> logBefore;
    std::vector<Entry> entries;
    ColumnStore orig;
};

// Must run before the merge loop, as applyUpdates does, because it reads each row's state and
// snapshot link before mergeRow clears them. Snapshots are copied into the journal's own store,
// since m_orig may be emptied afterwards.
void ClientDataSet::journalApplied(Connection& conn, const std::vector<int>& applied)
{
    if (applied.empty())
        return;
    auto j = std::make_shared<ApplyJournal>();
    j->logBefore = m_changeOrder;
    j->orig.reset(specs());
    for (int id : applied) {
        const int o = m_origRow[std::size_t(id)];
        int kept = -1;
        if (o >= 0) {
            kept = j->orig.appendRow();
            j->orig.copyRow(m_orig, o, kept);
        }
        j->entries.push_back({id, m_rowState[std::size_t(id)], kept});
    }
    m_journals.push_back(j);
    // The journal dies with the dataset or its rows (close, reopen, empty):
    // a transaction ending later finds nothing to do.
    std::weak_ptr<ApplyJournal> weak = j;
    conn.onSettled([this, weak](bool committed) {
        if (auto live = weak.lock())
            settleJournal(live, committed);
    });
}

// Puts a journaled snapshot back into m_orig, reusing the row's slot when it is still linked or
// appending a new one. A negative row means the row had no snapshot, so the link is cleared.
void ClientDataSet::restoreOriginal(int id, const ColumnStore& from, int row)
{
    int& o = m_origRow[std::size_t(id)];
    if (row < 0) {
        o = -1;
        return;
    }
    if (o < 0)
        o = m_orig.appendRow();
    m_orig.copyRow(from, row, o);
}

// Ignores journals already dropped. On commit, dead rows kept in natural order for a possible
// rollback can finally leave it. On rollback, states and snapshots are restored newest journal
// entry first.
void ClientDataSet::settleJournal(const std::shared_ptr<ApplyJournal>& j, bool committed)
{
    auto it = std::find(m_journals.begin(), m_journals.end(), j);
    if (it == m_journals.end())
        return;
    m_journals.erase(it);
    auto dropFromOrder = [this](int id) {
        auto at = std::find(m_order.begin(), m_order.end(), id);
        if (at != m_order.end())
            m_order.erase(at);
    };
    if (committed) {
        for (const auto& e : j->entries)
            if (m_rowState[std::size_t(e.id)] == RowDead)
                dropFromOrder(e.id);
        return;
    }
    // Newest first. The row's current values stay: they are what the person
    // wants; only what the table holds (original values, state) goes back.
    // Visibility never changes here (deleted and dead rows are both hidden).
    for (auto e = j->entries.rbegin(); e != j->entries.rend(); ++e) {
        std::uint8_t& st = m_rowState[std::size_t(e->id)];
        switch (e->state) {
        // A modified row gets its pre-apply original back. If it was not edited again it returns
        // to Modified; if it was edited again it stays Modified anyway.
        case RowModified:
            restoreOriginal(e->id, j->orig, e->orig);
            if (st == RowUnmodified)
                st = RowModified;
            break;
        case RowInserted:
            m_origRow[std::size_t(e->id)] = -1;
            // A row inserted, applied, and then deleted locally never reached the table once the
            // transaction rolled back, so it becomes dead.
            if (st == RowDeleted || st == RowDead) {
                st = RowDead; // deleted before it ever reached the table
                dropFromOrder(e->id);
            } else {
                st = RowInserted;
            }
            break;
        // The merge made the row dead but kept it in natural order; it is Deleted again, so it can
        // be undone or applied again.
        case RowDeleted:
            restoreOriginal(e->id, j->orig, e->orig);
            st = RowDeleted;
            break;
        default: break;
        }
    }
    // The log is rebuilt from the journal's old order first, then anything logged since, keeping
    // only pending rows once each. For example, before [4,7], now [9], gives [4,7,9].
    auto pending = [this](int id) {
        const std::uint8_t st = m_rowState[std::size_t(id)];
        return st == RowModified || st == RowInserted || st == RowDeleted;
    };
    std::vector<int> log;
    auto add = [&](int id) {
        if (pending(id) && std::find(log.begin(), log.end(), id) == log.end())
            log.push_back(id);
    };
    for (int id : j->logBefore)
        add(id);
    for (int id : m_changeOrder)
        add(id);
    m_changeOrder.swap(log);
    touchAllColumns();
    // Pending marks may have changed on many rows: views repaint once.
    notify([&](DataSetObserver* o) { o->aboutToReset(*this); });
    notify([&](DataSetObserver* o) { o->rowsReset(*this); });
    notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
}

// Lists every data field flagged InUpdate. Inserts have no original value and deletes no current
// one. changed is always true for inserts and deletes, and for modifications only when the two
// values differ.
ReconcileError ClientDataSet::reconcileError(int id, const DbError& e) const
{
    ReconcileError r;
    r.row = id;
    // The status is read after the apply; failed rows were not merged, so they still show their
    // pending state.
    r.kind = updateStatus(id);
    r.error = e;
    for (const auto& f : m_fields) {
        if (f->kind() != FieldKind::Data || !f->providerFlags().testFlag(ProviderFlag::InUpdate))
            continue;
        ReconcileField rf;
        rf.index = f->index();
        rf.name = f->name();
        rf.label = f->displayLabel();
        if (r.kind != UpdateStatus::Inserted)
            rf.original = originalValue(id, rf.index);
        if (r.kind != UpdateStatus::Deleted)
            rf.current = rowValue(id, rf.index);
        rf.changed = r.kind != UpdateStatus::Modified || rf.original != rf.current;
        r.fields << rf;
    }
    return r;
}

// Asked only after the transaction ended, so no lock is held while a person
// decides.
void ClientDataSet::reconcile(const std::vector<int>& failed, const QList<DbError>& errors)
{
    // The handler is asked once per failed row, in order. Cancel queues the row to be undone.
    // Abort undoes the rows queued so far and throws that row's error, so later failed rows are
    // never asked and stay logged. Any other answer leaves the row pending.
    std::vector<int> cancelled;
    for (std::size_t i = 0; i < failed.size(); ++i) {
        const ReconcileAction a = m_reconcile(*this, reconcileError(failed[i], errors[qsizetype(i)]));
        if (a == ReconcileAction::Cancel) {
            cancelled.push_back(failed[i]);
        } else if (a == ReconcileAction::Abort) {
            if (!cancelled.empty())
                undoRows(cancelled);
            throw errors[qsizetype(i)];
        }
    }
    if (!cancelled.empty())
        undoRows(cancelled);
}

// ================================================================ observers

void ClientDataSet::addObserver(DataSetObserver* o)
{
    // Null and duplicate observers are ignored. Observers are not owned and must remove themselves
    // before they are destroyed.
    if (o && std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
        m_observers.push_back(o);
}

void ClientDataSet::removeObserver(DataSetObserver* o)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), o), m_observers.end());
}

// Calls nest, and each must be paired with an enableControls.
void ClientDataSet::disableControls()
{
    ++m_disabled;
}

void ClientDataSet::enableControls()
{
    // An extra enableControls is ignored. The last one replays a single full reset, and only if
    // some notification was held back meanwhile.
    if (m_disabled == 0)
        return;
    if (--m_disabled > 0 || !m_pendingReset)
        return;
    m_pendingReset = false;
    notify([&](DataSetObserver* o) { o->aboutToReset(*this); });
    notify([&](DataSetObserver* o) { o->rowsReset(*this); });
    notify([&](DataSetObserver* o) { o->stateChanged(*this); });
    notify([&](DataSetObserver* o) { o->currentChanged(*this, m_cur); });
}

std::size_t ClientDataSet::memoryBytes() const
{
    // An estimate covering the stores and the capacities of the row vectors (m_rowState at one
    // byte per entry); fields, name maps, locate indexes and caches are not counted.
    return sizeof(*this) + m_data.memoryBytes() + m_orig.memoryBytes() + m_buffer.memoryBytes() + m_scratch.memoryBytes()
           + m_rowState.capacity() + (m_origRow.capacity() + m_changeOrder.capacity() + m_order.capacity() + m_visible.capacity()) * sizeof(int);
}

} // namespace db
