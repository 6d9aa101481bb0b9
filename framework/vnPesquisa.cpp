/*
 * Implements the search button and its options. TValdorin holds the statement, collects its :NAME
 * parameters when the SQL is set, and binds their values into renamed references in
 * boundStatement. TvnPesquisa runs that bound statement two ways: Click opens the search dialog
 * and writes the chosen code back, and DescricaoBanco checks a typed code with a direct query when
 * the Return edit loses focus. Both paths call OnParam first so the window can fill Params, and
 * both write the description through setDescription. The event filter moves between edits on each
 * returnChanged signal.
 */
#include "framework/vnPesquisa.h"

#include "framework/Abort.h"
#include "framework/DbControls.h"
#include "db/Decimal.h"
#include "framework/Dialogs.h"
#include "db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <memory>

QString variantText(const QVariant& v)
{
    if (v.isNull())
        return {};
    // A Decimal uses its own text form rather than QVariant conversion; a null value gives an
    // empty text.
    if (v.metaType() == QMetaType::fromType<db::Decimal>())
        return v.value<db::Decimal>().toString();
    return v.toString();
}

// ---------------------------------------------------------------------------
// Parameters

void TValdorinParam::setValue(const QVariant& v)
{
    Value = v;
    // A null value keeps the previous DataType, and so does any type outside the switch that is
    // not a Decimal.
    if (v.isNull())
        return;
    switch (v.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
        DataType = TParamType::SmallInt;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        DataType = TParamType::Integer;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        DataType = TParamType::Float;
        break;
    case QMetaType::QDate:
        DataType = TParamType::Date;
        break;
    case QMetaType::QDateTime:
        DataType = TParamType::DateTime;
        break;
    case QMetaType::QString:
        DataType = TParamType::String;
        break;
    default:
        if (v.metaType() == QMetaType::fromType<db::Decimal>())
            DataType = TParamType::BCD;
        break;
    }
}

TValdorinParam& TValdorinParams::add(const QString& name, TParamType type)
{
    // Duplicates are not checked here; setSQL calls find() before adding.
    m_items.append(TValdorinParam{name, type, QVariant()});
    return m_items.last();
}

TValdorinParam* TValdorinParams::find(const QString& name)
{
    for (TValdorinParam& p : m_items)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TValdorinParam& TValdorinParams::ParamByName(const QString& name)
{
    if (TValdorinParam* p = find(name))
        return *p;
    throw db::DbError(QStringLiteral("Parâmetro '%1' não encontrado.").arg(name));
}

// ---------------------------------------------------------------------------
// TValdorin

TValdorin::TValdorin(QObject* parent) : QObject(parent) {}

void TValdorin::setSQL(const QStringList& lines)
{
    m_sql = lines;
    Params.clear();
    const QString text = sqlText();
    const int n = int(text.size());
    // Scans every ':' that is not part of a '::' cast. The name runs to the next line break,
    // blank, ')' or ',', and names already listed are skipped regardless of case. For example,
    // "WHERE A = :COD AND B = :cod)" yields one parameter, COD.
    for (int i = 0; i < n; ++i) {
        if (text.at(i) != QLatin1Char(':'))
            continue;
        if (i + 1 < n && text.at(i + 1) == QLatin1Char(':')) { // a "::" cast
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n) {
            const QChar c = text.at(j);
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(' ') || c == QLatin1Char(')')
                || c == QLatin1Char(','))
                break;
            ++j;
        }
        const QString name = text.mid(i + 1, j - i - 1).trimmed();
        if (!name.isEmpty() && !Params.find(name))
            Params.add(name);
        // Resuming at the terminator makes the search for ':' continue right after the name.
        i = j - 1;
    }
}

void TValdorin::setReturn(QLineEdit* edit)
{
    QLineEdit* previous = m_return;
    m_return = edit;
    emit returnChanged(previous, edit);
}

void TValdorin::setActive(bool on)
{
    // Setting false does nothing, and Active() always reads false, so every true runs the
    // statement again.
    if (!on)
        return;
    if (!Connection)
        throw db::DbError(QStringLiteral("Conexão não informada."));
    const TBoundStatement s = boundStatement();
    db::Query q(*Connection, s.sql);
    // Only the bound names that the query recognises get values.
    for (const auto& v : s.values)
        if (q.hasParam(v.first))
            q.setParam(v.first, v.second);
    q.open();
    fw::Dialogs::information(QString(), QStringLiteral("SQL Executado com Sucesso !"));
}

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Position of the first ":name" reference (whole name, letter case ignored)
// from `from`, outside string constants and comments; -1 when none.
int findReference(const QString& sql, const QString& name, int from = 0)
{
    const int n = int(sql.size());
    for (int i = from; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n && sql.at(i) != QLatin1Char('\''))
                ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
                ++i;
                continue;
            }
            // A match needs the whole name: for the name ID, ':ID)' matches but ':IDX' does not,
            // since X is a name character.
            const int end = i + 1 + int(name.size());
            if (end <= n && sql.mid(i + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0
                && (end == n || !isNameChar(sql.at(end))))
                return i;
        }
    }
    return -1;
}

} // namespace

TBoundStatement TValdorin::boundStatement() const
{
    TBoundStatement out;
    out.sql = sqlText();
    // Dates are sent as whole days from this base, so 1900-01-01 becomes 2.
    static const QDate base(1899, 12, 30);
    for (int i = 0; i < Params.count(); ++i) {
        const TValdorinParam& p = Params.at(i);
        QVariant value;
        switch (p.DataType) {
        // All numeric kinds are rounded to a 64-bit whole number with std::llround, so 12.5 binds
        // as 13 and -2.5 as -3; a null stays null.
        case TParamType::SmallInt:
        case TParamType::Integer:
        case TParamType::Float:
        case TParamType::BCD: {
            if (p.Value.isNull()) {
                value = QVariant();
            } else if (p.Value.metaType() == QMetaType::fromType<db::Decimal>()) {
                value = QVariant::fromValue(qint64(std::llround(p.Value.value<db::Decimal>().toDouble())));
            } else {
                value = QVariant::fromValue(qint64(std::llround(p.Value.toDouble())));
            }
            break;
        }
        case TParamType::Date:
        case TParamType::DateTime:
        case TParamType::TimeStamp: {
            // A QDateTime contributes only its date, and an invalid or null date binds as null.
            const QDate d = p.Value.metaType().id() == QMetaType::QDateTime ? p.Value.toDateTime().date()
                                                                           : p.Value.toDate();
            value = d.isValid() ? QVariant::fromValue(qint64(base.daysTo(d))) : QVariant();
            break;
        }
        case TParamType::String:
            value = p.Value.isNull() ? QVariant(QString()) : QVariant(p.Value.toString());
            break;
        case TParamType::Unknown:
            // Unknown parameters leave their reference untouched and add no bound value.
            continue; // stays as written
        }
        const int at = findReference(out.sql, p.Name);
        if (at < 0)
            continue;
        // Only the name after the ':' is rewritten, to a name unique to its list position. If COD
        // is the first parameter, ':COD' turns into ':VN_PARAM_1_'.
        const QString bound = QStringLiteral("VN_PARAM_%1_").arg(i + 1);
        out.sql.replace(at + 1, p.Name.size(), bound);
        out.values.append({bound, value});
    }
    return out;
}

// ---------------------------------------------------------------------------
// TvnPesquisa

TvnPesquisa::TvnPesquisa(QWidget* parent) : QToolButton(parent), m_options(new TValdorin(this))
{
    m_options->setObjectName(QStringLiteral("ValdorinOptions"));
    // The button takes no focus, so clicking it leaves focus in the Return edit.
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setText(QStringLiteral("..."));
    setToolTip(QStringLiteral("Pesquisa (F3)"));
    connect(m_options, &TValdorin::returnChanged, this,
            [this](QLineEdit* previous, QLineEdit* current) { hookReturn(previous, current); });
    // Clicks run through fw::guarded, so errors thrown by Click stop at the signal.
    connect(this, &QToolButton::clicked, this, fw::guarded([this] { Click(); }));
}

TvnPesquisa::~TvnPesquisa()
{
    // m_options is a child that is still alive during this body, so the filter on the Return edit
    // can be removed here.
    if (QLineEdit* r = m_options->Return())
        r->removeEventFilter(this);
}

db::Connection& TvnPesquisa::connection() const
{
    if (!m_options->Connection)
        throw db::DbError(QStringLiteral("Conexão da pesquisa não informada."));
    return *m_options->Connection;
}

void TvnPesquisa::Param()
{
    if (OnParam)
        OnParam(this);
}

void TvnPesquisa::ValidaParam()
{
    if (OnParam)
        OnParam(this);
}

void TvnPesquisa::hookReturn(QLineEdit* previous, QLineEdit* current)
{
    if (previous)
        previous->removeEventFilter(this);
    if (current)
        current->installEventFilter(this);
}

void TvnPesquisa::Click()
{
    Param();
    const TBoundStatement s = m_options->boundStatement();
    // The dialog is owned here and destroyed before OnClick runs. m_dialog exposes it only while
    // it exists and is cleared on every exit, including throws.
    auto dlg = std::make_unique<TF_PesquisaGlobal_vn>(connection(), window());
    dlg->resize(m_options->Width, dlg->height());
    dlg->setStatementParams(s.values);
    m_dialog = dlg.get();
    QVariant value;
    try {
        // The Operator enum is shifted by one for the dialog's operator argument.
        value = dlg->Open(s.sql, m_options->Result, QString(), m_options->PacketRecords, pgWordSearch,
                          int(m_options->Operator) + 1, m_options->Default);
    } catch (...) {
        m_dialog = nullptr;
        throw;
    }
    if (!value.isNull()) {
        writeReturn(value);
        m_options->Codigo = value;
        // PesquisaBanco is false while the description is read from the dialog, and it is set back
        // to true whether that succeeds or throws.
        m_options->PesquisaBanco = false;
        try {
            descriptionFromDialog(*dlg);
        } catch (...) {
            m_options->PesquisaBanco = true;
            m_dialog = nullptr;
            throw;
        }
        if (QLineEdit* r = m_options->Return())
            r->setFocus(Qt::OtherFocusReason);
    }
    m_dialog = nullptr;
    dlg.reset();
    if (OnClick)
        OnClick();
}

void TvnPesquisa::writeReturn(const QVariant& value)
{
    QLineEdit* r = m_options->Return();
    if (!r)
        return;
    // A data-aware edit linked to a field gets the value written to the field, and a browsing
    // dataset is put into edit first; any other edit gets the text form.
    if (auto* dbEdit = qobject_cast<fw::DBEdit*>(r)) {
        db::ClientDataSet* ds = dbEdit->link().dataSet();
        db::Field* f = dbEdit->link().field();
        if (ds && f) {
            if (ds->state() == db::DataSetState::Browse)
                ds->edit();
            f->setValue(value);
            return;
        }
    }
    r->setText(variantText(value));
}

void TvnPesquisa::setDescription(const QString& text)
{
    QWidget* d = m_options->Description;
    // Any other widget, or none, is left as it is.
    if (auto* label = qobject_cast<QLabel*>(d))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(d))
        edit->setText(text);
}

void TvnPesquisa::descriptionFromDialog(TF_PesquisaGlobal_vn& dlg)
{
    db::ClientDataSet& cds = dlg.cdsPesquisa;
    cds.open();
    // Result and ResultDesc are 1-based column numbers. A value of 0 gives -1 and skips the
    // look-up, though the dataset is still emptied and closed.
    const int result = m_options->Result - 1;
    const int desc = m_options->ResultDesc - 1;
    if (result >= 0 && result < cds.fieldCount()) {
        cds.setIndexFieldNames(cds.field(result).name());
        // The row nearest to the code: the first one not below it.
        int row = -1;
        const QVariant code = m_options->Codigo;
        // Picks the first row whose value does not compare below the code or whose text equals it,
        // and falls back to the last row. With codes 3, 5, 9 in that order, code 4 picks 5 and
        // code 10 picks 9.
        for (int r = 0; r < cds.recordCount(); ++r) {
            const QVariant v = cds.value(r, result);
            if (QVariant::compare(v, code) != QPartialOrdering::Less || variantText(v) == variantText(code)) {
                row = r;
                break;
            }
        }
        if (row < 0)
            row = cds.recordCount() - 1;
        if (row >= 0 && desc >= 0 && desc < cds.fieldCount())
            setDescription(cds.text(row, desc));
    }
    cds.emptyDataSet();
    cds.close();
    m_options->PesquisaBanco = true;
}

void TvnPesquisa::DescricaoBanco()
{
    QLineEdit* r = m_options->Return();
    if (!r)
        return;
    ValidaParam();
    const TBoundStatement s = m_options->boundStatement();
    db::Connection& conn = connection();
    auto bind = [&](db::Query& q) {
        for (const auto& v : s.values)
            if (q.hasParam(v.first))
                q.setParam(v.first, v.second);
    };
    // The outer query with WHERE 1 = 0 returns no rows. It only reports the statement's columns
    // and their types, so a bad Result column is caught before the real look-up.
    db::Query shape(conn, QStringLiteral("SELECT * FROM (") + s.sql + QStringLiteral(") PESQUISA WHERE 1 = 0"));
    bind(shape);
    shape.open();
    const int result = m_options->Result - 1;
    if (result < 0 || result >= shape.result()->columnCount())
        throw db::DbError(QStringLiteral("Coluna de resultado %1 inexistente na pesquisa.").arg(m_options->Result));
    const db::ColumnInfo column = shape.result()->column(result);
    const QString typed = r->text();

    // Text and numeric columns take the typed text; a text that is no number
    // cannot match a numeric column; other types find nothing.
    bool searchable = column.type == db::FieldType::Text || db::isNumericType(column.type);
    if (searchable && db::isNumericType(column.type)) {
        QString t = typed.trimmed();
        bool ok = false;
        t.toDouble(&ok);
        if (!ok) {
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            t.toDouble(&ok);
        }
        searchable = ok;
    }
    QVariant found;
    bool haveRow = false;
    if (searchable) {
        db::Query q(conn, QStringLiteral("SELECT * FROM (") + s.sql + QStringLiteral(") PESQUISA WHERE ")
                              + fw::pesquisa::quoteIdentifier(column.name) + QStringLiteral(" = :PESQUISA_CAMPO"));
        bind(q);
        // The typed text is bound as a string; for numeric columns it is trimmed and ',' is
        // changed to '.'.
        QString value = typed;
        if (db::isNumericType(column.type))
            value = value.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
        q.setParam(QStringLiteral("PESQUISA_CAMPO"), value);
        q.open();
        if (q.rowCount() > 0) {
            haveRow = true;
            const int desc = m_options->ResultDesc - 1;
            // A found row without a valid ResultDesc column still counts as found and shows an
            // empty description.
            if (desc >= 0 && desc < q.result()->columnCount())
                found = q.value(0, desc);
        }
    }
    if (haveRow) {
        setDescription(variantText(found));
        return;
    }
    // When nothing is found, the message is shown both as an error box and as the description, and
    // focus returns to the edit.
    fw::Dialogs::error(QString(), m_options->MsgNotFound);
    setDescription(m_options->MsgNotFound);
    r->setFocus(Qt::OtherFocusReason);
}

bool TvnPesquisa::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* r = m_options->Return();
    if (watched != r || !r)
        return QToolButton::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or a popup does not trigger the check, and neither does an
        // empty edit.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        if (r->text().isEmpty())
            return false;
        // The edit's own focus-out (a data-aware edit writes its text)
        // runs first, then the look-up, then the window's exit handler.
        r->event(event);
        // The event was delivered to the edit directly, and returning true stops a second
        // delivery. OnReturnExit runs only when the look-up did not throw.
        if (fw::guardEvent([this] { DescricaoBanco(); }) && OnReturnExit)
            fw::guardEvent([this] { OnReturnExit(); });
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The window's key handler sees every key first. A plain F3 then clicks the button and is
        // consumed, while F3 with modifiers passes on.
        if (OnReturnKeyDown)
            fw::guardEvent([&] { OnReturnKeyDown(key); });
        if (key->key() == Qt::Key_F3 && key->modifiers() == Qt::NoModifier) {
            click();
            return true;
        }
    }
    return false;
}
