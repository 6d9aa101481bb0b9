/*
 * Implements a record search dialog over a caller's SELECT statement, along with the SQL text
 * helpers it uses. runOpen splits the double-quoted aliases out of the statement, builds a
 * wrapping SELECT as a list of lines and opens cdsPesquisa through dsp and qryPesquisa. It then
 * fills the field and operator boxes and shows the dialog modally. When inMemory() holds, a search
 * sets a filter on the already opened dataset. Otherwise it rewrites the WHERE slot between two
 * marker lines and reopens with the word bound as a parameter. Subclasses attach the grid and
 * supply afterOpen, afterSearch, enterInWord and the sorting, and Tag 1 marks word-search mode for
 * the keys, the menu and the focus.
 */
#include "framework/PesquisaGlobal.h"

#include "framework/Abort.h"
#include "framework/BusyCursor.h"
#include "framework/DataGrid.h"
#include "framework/DataSetModel.h"
#include "framework/GridStyles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw::pesquisa {

namespace {

// Removes a trailing " AS" (any letter case) left in front of an alias.
void dropTrailingAs(QString& out)
{
    // Group 1 requires the start or a character that cannot end an identifier before "AS". So
    // "SELECT NOME AS " loses its "AS", but "SELECT ALIAS " is left alone, and cutting at group 2
    // keeps the space in front.
    static const QRegularExpression as(QStringLiteral("(^|[^A-Za-z0-9_$\"])([Aa][Ss])\\s*$"));
    const QRegularExpressionMatch m = as.match(out);
    if (m.hasMatch())
        out.truncate(m.capturedStart(2));
}

} // namespace

// Copies the statement into select while lifting each double-quoted name into campos. A "" inside
// is read as one quote, any "AS" in front is removed, and a repeated name is listed once. String
// constants and comments are copied verbatim, so quotes inside them are not taken as aliases.
// Example: SELECT NOME AS "Nome", COD "Código" FROM T gives select SELECT NOME , COD  FROM T and
// campos Nome, Código. Any double-quoted name is taken this way, wherever it stands.
Aliases splitAliases(const QString& sql)
{
    Aliases a;
    QString& out = a.select;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) { // string constant, '' inside
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Moves past the closing quote, or to the end of the text for an unterminated
            // constant.
            j = std::min(j + 1, n);
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // A line comment runs up to the newline but not including it; the next pass copies the
            // newline.
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            j = j < 0 ? n : j;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            // An unclosed block comment takes the rest of the text.
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('"')) {
            QString alias;
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('"')) {
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('"')) {
                        alias += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    break;
                }
                alias += sql.at(j);
                ++j;
            }
            // Skips the closing quote; the alias text itself is never copied into the select.
            i = std::min(j + 1, n);
            dropTrailingAs(out);
            if (!a.campos.contains(alias))
                a.campos << alias;
        } else {
            out += c;
            ++i;
        }
    }
    return a;
}

// Doubles inner quotes, so a"b becomes "a""b".
QString quoteIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

const QStringList& operatorItems()
{
    // The order matters, because fillFieldBox selects by 1-based position: a default operator of 3
    // picks Contendo, and the first three entries are the LIKE forms.
    static const QStringList items{QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                                   QStringLiteral("Contendo"), QStringLiteral("="),
                                   QStringLiteral("<"),        QStringLiteral("<="),
                                   QStringLiteral(">"),        QStringLiteral(">="),
                                   QStringLiteral("<>")};
    return items;
}

namespace {

bool isLikeOperator(const QString& op)
{
    return op == QLatin1String("Iniciado") || op == QLatin1String("Finalizado") || op == QLatin1String("Contendo");
}

// A comparison operator of the box, or an empty text for an unknown one.
QString comparison(const QString& op)
{
    static const QStringList ops{QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                 QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    return ops.contains(op) ? op : QString();
}

// For the word AB, Iniciado gives AB%, Finalizado gives %AB and any other operator gives %AB%.
QString likePattern(const QString& op, const QString& word)
{
    if (op == QLatin1String("Iniciado"))
        return word + QLatin1Char('%');
    if (op == QLatin1String("Finalizado"))
        return QLatin1Char('%') + word;
    return QLatin1Char('%') + word + QLatin1Char('%');
}

} // namespace

// Returns the SQL predicate text with the word as the named parameter wordParam, together with the
// value to bind, so the word never enters the statement text. Contendo with " ab " gives LIKE :
// followed by wordParam, and the value %ab%. An operator that is not in the box throws DbError.
Condition predicadoBanco(const QString& operatorText, const QString& word)
{
    const QString w = word.trimmed();
    if (isLikeOperator(operatorText))
        return {QStringLiteral("LIKE :") + wordParam, likePattern(operatorText, w)};
    const QString cmp = comparison(operatorText);
    if (cmp.isEmpty())
        throw db::DbError(QStringLiteral("Operador de pesquisa inválido: %1").arg(operatorText));
    return {cmp + QStringLiteral(" :") + wordParam, w};
}

// The dataset filter form instead writes the trimmed word into the text between single quotes: >=
// with 10 gives >= '10'.
QString predicadoFiltro(const QString& operatorText, const QString& word)
{
    const QString w = word.trimmed();
    if (isLikeOperator(operatorText))
        return QStringLiteral("LIKE '") + likePattern(operatorText, w) + QLatin1Char('\'');
    const QString cmp = comparison(operatorText);
    if (cmp.isEmpty())
        throw db::DbError(QStringLiteral("Operador de pesquisa inválido: %1").arg(operatorText));
    return cmp + QStringLiteral(" '") + w + QLatin1Char('\'');
}

} // namespace fw::pesquisa

using namespace fw::pesquisa;

namespace {

bool isEnterKey(const QKeyEvent* e)
{
    // Accepts plain Return or keypad Enter only; with Ctrl, Alt or Shift held, the key does not
    // count as Enter.
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
           && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
}

// A menu item whose key is only shown: the window's key handling runs it.
QAction* menuItem(QWidget* window, QMenu* menu, const QString& name, const QString& text, const QKeySequence& key)
{
    QAction* a = fw::addMenuItem(window, menu, name, text, {});
    // The action is taken off the window and bound only to its own widget. Its shortcut is then
    // shown in the menu, while previewKeyPress acts on the key.
    window->removeAction(a);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);
    return a;
}

// Holds a dataset's notifications back for a scope.
struct ControlsDisabled {
    // Notifications come back on every exit from the scope, including when reopening throws.
    explicit ControlsDisabled(db::ClientDataSet& ds) : ds(ds) { ds.disableControls(); }
    ~ControlsDisabled() { ds.enableControls(); }
    db::ClientDataSet& ds;
};

} // namespace

// ---------------------------------------------------------------------------
// TF_PesquisaGlobalBase

TF_PesquisaGlobalBase::TF_PesquisaGlobalBase(db::Connection& connection, QWidget* parent)
    : TCF_Dialog_Form7(parent), qryPesquisa(connection), dsp(qryPesquisa),
      cdsPesquisa(QStringLiteral("cdsPesquisa")), m_conn(connection)
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    setEnterNavigation(false);
    // The chain runs from cdsPesquisa through dsp to qryPesquisa, so opening the client dataset
    // runs the query.
    cdsPesquisa.setProvider(&dsp);
    // Each subclass sets the model; the destructor and the header handlers use it.
    dtsPesquisa = nullptr;

    B_Localizar = m_toolBar->addButton(QStringLiteral("B_Localizar"), QStringLiteral("&Localizar"),
                                       QStringLiteral("Localiza um registro"));
    // Stays disabled until the search edit holds text; the textChanged handler below keeps it in
    // step.
    B_Localizar->setEnabled(false);

    pnlPesquisa = new QWidget;
    pnlPesquisa->setObjectName(QStringLiteral("pnlPesquisa"));
    auto* grid = new QGridLayout(pnlPesquisa);
    grid->setContentsMargins(0, 0, 0, 0);
    lblCampo = new QLabel(QStringLiteral("Campo"));
    lblCampo->setObjectName(QStringLiteral("lblCampo"));
    lblOperador = new QLabel(QStringLiteral("Operador"));
    lblOperador->setObjectName(QStringLiteral("lblOperador"));
    lblProcurar = new QLabel(QStringLiteral("Procurar por"));
    lblProcurar->setObjectName(QStringLiteral("lblProcurar"));
    cbCampo = new QComboBox;
    cbCampo->setObjectName(QStringLiteral("cbCampo"));
    cbOperador = new QComboBox;
    cbOperador->setObjectName(QStringLiteral("cbOperador"));
    cbOperador->addItems(operatorItems());
    edtProcurar = new QLineEdit;
    edtProcurar->setObjectName(QStringLiteral("edtProcurar"));
    lblCampo->setBuddy(cbCampo);
    lblOperador->setBuddy(cbOperador);
    lblProcurar->setBuddy(edtProcurar);
    grid->addWidget(lblCampo, 0, 0);
    grid->addWidget(lblOperador, 0, 1);
    grid->addWidget(lblProcurar, 0, 2);
    grid->addWidget(cbCampo, 1, 0);
    grid->addWidget(cbOperador, 1, 1);
    grid->addWidget(edtProcurar, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 4);

    auto* caseBox = new QWidget;
    caseBox->setObjectName(QStringLiteral("pnlCaixa"));
    auto* caseLayout = new QHBoxLayout(caseBox);
    caseLayout->setContentsMargins(0, 0, 0, 0);
    rbMaiusculas = new QRadioButton(QStringLiteral("&Maiúsculas"));
    rbMaiusculas->setObjectName(QStringLiteral("rbMaiusculas"));
    rbMinusculas = new QRadioButton(QStringLiteral("Mi&núsculas"));
    rbMinusculas->setObjectName(QStringLiteral("rbMinusculas"));
    rbIdentico = new QRadioButton(QStringLiteral("&Idêntico"));
    rbIdentico->setObjectName(QStringLiteral("rbIdentico"));
    // Upper case is the default mode read by caseWord and searchInDatabase.
    rbMaiusculas->setChecked(true);
    caseLayout->addWidget(rbMaiusculas);
    caseLayout->addWidget(rbMinusculas);
    caseLayout->addWidget(rbIdentico);
    caseLayout->addStretch();
    grid->addWidget(caseBox, 2, 0, 1, 3);

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(6, 6, 6, 6);
    // setGrid later adds the grid to this same layout, below the search panel.
    layout->addWidget(pnlPesquisa);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    mnuLocalizar = menuItem(this, PopupMenu, QStringLiteral("mnuLocalizar"), QStringLiteral("&Localizar"),
                            QKeySequence(Qt::Key_F3));
    mnuOK = menuItem(this, PopupMenu, QStringLiteral("mnuOK"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    mnuCancela = menuItem(this, PopupMenu, QStringLiteral("mnuCancela"), QStringLiteral("Cancela"),
                          QKeySequence(Qt::Key_Escape));
    PopupProcurar = new QMenu(this);
    PopupProcurar->setObjectName(QStringLiteral("PopupProcurar"));
    mnuProcurarLocalizar = menuItem(this, PopupProcurar, QStringLiteral("mnuProcurarLocalizar"),
                                    QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(mapToGlobal(pos)); });
    edtProcurar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edtProcurar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupProcurar->popup(edtProcurar->mapToGlobal(pos)); });

    connect(B_Localizar, &QToolButton::clicked, this, fw::guarded([this] { Localizar(); }));
    connect(mnuLocalizar, &QAction::triggered, this, fw::guarded([this] {
                // Searches only in word-search mode, Tag 1.
                if (Tag == 1)
                    Localizar();
            }));
    connect(mnuOK, &QAction::triggered, this, fw::guarded([this] { B_OKClick(); }));
    connect(mnuCancela, &QAction::triggered, this, fw::guarded([this] { B_CancelaClick(); }));
    connect(mnuProcurarLocalizar, &QAction::triggered, this, fw::guarded([this] { enterInWord(); }));
    connect(edtProcurar, &QLineEdit::textChanged, this, fw::guarded([this](const QString& text) {
                // In memory, every change of the text filters again; against the database, the
                // search waits for Localizar.
                B_Localizar->setEnabled(!text.isEmpty());
                if (inMemory() && Tag == 1 && cdsPesquisa.isActive())
                    Localizar();
            }));
    setFormShow([this] { FormShow(); });
    resize(468, 420);
}

TF_PesquisaGlobalBase::~TF_PesquisaGlobalBase()
{
    // QObject children outlive this body and the cdsPesquisa member, so the model is unlinked
    // before the dataset is destroyed.
    if (dtsPesquisa)
        dtsPesquisa->setDataSet(nullptr);
}

void TF_PesquisaGlobalBase::setGrid(QTableView* grid)
{
    grdPesquisa = grid;
    grid->setObjectName(QStringLiteral("grdPesquisa"));
    // Allows one row at a time and no editing; a double click accepts like OK.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    clientArea()->layout()->addWidget(grid);
    connect(grid, &QAbstractItemView::doubleClicked, this, fw::guarded([this] { B_OKClick(); }));
}

QString TF_PesquisaGlobalBase::caseWord(const QString& word) const
{
    if (rbMaiusculas->isChecked())
        return word.toUpper();
    if (rbMinusculas->isChecked())
        return word.toLower();
    return word;
}

void TF_PesquisaGlobalBase::bindAndOpen()
{
    // Binds only the parameters the new statement actually has, then the search word if a search
    // set one. Closing first makes open run the new SQL.
    qryPesquisa.setSql(statementText());
    for (const auto& p : m_statementParams)
        if (qryPesquisa.hasParam(p.first))
            qryPesquisa.setParam(p.first, p.second);
    if (m_hasWord && qryPesquisa.hasParam(wordParam))
        qryPesquisa.setParam(wordParam, m_wordValue);
    cdsPesquisa.close();
    cdsPesquisa.open();
    afterOpen();
}

void TF_PesquisaGlobalBase::reopen()
{
    // Holds the dataset's notifications back while the statement is swapped and reopened.
    ControlsDisabled hold(cdsPesquisa);
    bindAndOpen();
}

QVariant TF_PesquisaGlobalBase::runOpen(const QString& statement, int resultField, const QString& orderField,
                                        int packetSize, pgStyle style, int defaultOperator, int defaultField)
{
    // Each call resets the result, word and settings of the previous run, so one dialog can be
    // opened again and again.
    m_result = QVariant();
    m_packetSize = packetSize;
    m_resultField = resultField;
    m_hasWord = false;
    m_wordValue = QVariant();
    const Aliases a = splitAliases(statement);
    Select = a.select;
    Campos = a.campos;
    const QString order = orderField.trimmed();
    // In memory, the alias-free select is wrapped once. Otherwise the caller's statement is
    // wrapped, and two marker lines hold the WHERE and ORDER BY slots. SELECT A FROM T ordered by
    // A gives the lines SELECT * FROM (, SELECT A FROM T, ) PESQUISA, markerWhere, markerOrderBy
    // and ORDER BY "A".
    if (inMemory()) {
        QString text = QStringLiteral("SELECT * FROM (") + Select + QStringLiteral(") PESQUISA");
        if (!order.isEmpty())
            text += QStringLiteral(" ORDER BY ") + quoteIdentifier(order);
        m_lines = QStringList{text};
    } else {
        m_lines = QStringList{QStringLiteral("SELECT * FROM ("), statement, QStringLiteral(") PESQUISA"),
                              markerWhere, markerOrderBy};
        if (!order.isEmpty())
            m_lines << QStringLiteral("ORDER BY ") + quoteIdentifier(order);
    }
    // Clears any filter and index left by an earlier run before reopening.
    cdsPesquisa.setFiltered(false);
    cdsPesquisa.setFilter(QString());
    cdsPesquisa.setIndexFieldNames(QString());
    {
        fw::BusyCursor busy;
        reopen();
    }

    QStringList items = Campos;
    // The field box lists the aliases, or the dataset's field names when the statement had none.
    if (items.isEmpty())
        for (int i = 0; i < cdsPesquisa.fieldCount(); ++i)
            items << cdsPesquisa.field(i).name();
    if (style == pgWordSearch) {
        pnlPesquisa->show();
        B_Localizar->show();
        mnuLocalizar->setVisible(true);
        fillFieldBox(items, defaultField, defaultOperator);
        Tag = 1;
    } else {
        pnlPesquisa->hide();
        B_Localizar->hide();
        mnuLocalizar->setVisible(false);
        Tag = 0;
    }
    const int r = showModal();
    // Only an accepted dialog returns the picked value; Cancel gives a null QVariant.
    return r == QDialog::Accepted ? m_result : QVariant();
}

void TF_PesquisaGlobalBase::fillFieldBox(const QStringList& items, int defaultField, int defaultOperator)
{
    // Blocked so that clearing the edit does not fire the textChanged search.
    const QSignalBlocker block(edtProcurar);
    edtProcurar->clear();
    B_Localizar->setEnabled(false);
    cbCampo->clear();
    cbCampo->addItems(items);
    // defaultField is 1-based, so 0 leaves no field selected. ROWID entries are removed
    // afterwards, walking from the end so the indexes stay valid.
    cbCampo->setCurrentIndex(defaultField - 1);
    for (int i = cbCampo->count() - 1; i >= 0; --i)
        if (cbCampo->itemText(i).compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0)
            cbCampo->removeItem(i);
    cbOperador->setCurrentIndex(defaultOperator - 1);
}

void TF_PesquisaGlobalBase::FormShow()
{
    if (Tag == 1) {
        edtProcurar->setFocus(Qt::OtherFocusReason);
        edtProcurar->selectAll();
    } else if (grdPesquisa) {
        grdPesquisa->setFocus(Qt::OtherFocusReason);
    }
}

void TF_PesquisaGlobalBase::Localizar()
{
    fw::BusyCursor busy;
    if (inMemory())
        searchInMemory(edtProcurar->text());
    else
        searchInDatabase(edtProcurar->text());
}

void TF_PesquisaGlobalBase::searchInMemory(const QString& typed)
{
    // Turns the filter off first, so an empty word shows all rows. The column is found by the
    // chosen name's position in Campos, which matches an alias to the dataset field at the same
    // index, or else by field name. An unknown name throws DbError.
    const QString word = caseWord(typed);
    cdsPesquisa.setFiltered(false);
    if (word.isEmpty())
        return;
    const QString chosen = cbCampo->currentText();
    int index = int(Campos.indexOf(chosen));
    if (index < 0 || index >= cdsPesquisa.fieldCount())
        index = cdsPesquisa.fieldIndex(chosen);
    if (index < 0)
        throw db::DbError(QStringLiteral("Campo de pesquisa não encontrado: %1").arg(chosen));
    const db::Field& field = cdsPesquisa.field(index);
    const QString op = cbOperador->currentText();
    QString filter;
    // A LIKE operator on a numeric field becomes an equality with the word as written: Contendo
    // with 42 on COD gives "COD" = 42.
    if (db::isNumericType(field.type()) && (op == QLatin1String("Iniciado") || op == QLatin1String("Finalizado")
                                            || op == QLatin1String("Contendo")))
        filter = quoteIdentifier(field.name()) + QStringLiteral(" = ") + word;
    else
        filter = quoteIdentifier(field.name()) + QLatin1Char(' ') + predicadoFiltro(op, word);
    cdsPesquisa.setFilter(filter);
    cdsPesquisa.setFiltered(true);
}

void TF_PesquisaGlobalBase::searchInDatabase(const QString& typed)
{
    // Both markers must exist, with markerOrderBy after markerWhere. Erasing from markerWhere up
    // to markerOrderBy drops the previous WHERE line, and then the marker is put back. A blank
    // word adds no WHERE, so all rows come back.
    int where = int(m_lines.indexOf(markerWhere));
    const int orderAt = int(m_lines.indexOf(markerOrderBy));
    if (where < 0 || orderAt < where)
        throw db::DbError(QStringLiteral("Instrução de pesquisa sem as marcas de cláusula."));
    m_lines.erase(m_lines.begin() + where, m_lines.begin() + orderAt);
    m_lines.insert(where, markerWhere);
    m_hasWord = false;
    m_wordValue = QVariant();
    if (!typed.trimmed().isEmpty()) {
        const QString op = cbOperador->currentText();
        const bool like = op == QLatin1String("Iniciado") || op == QLatin1String("Finalizado")
                          || op == QLatin1String("Contendo");
        const QString column = quoteIdentifier(cbCampo->currentText());
        // Upper/Lower and LIKE read the column as text whatever its type.
        const QString asText = QStringLiteral("CAST(") + column + QStringLiteral(" AS VARCHAR)");
        QString expression;
        QString word;
        if (rbMaiusculas->isChecked()) {
            expression = QStringLiteral("Upper(") + asText + QLatin1Char(')');
            word = typed.toUpper();
        } else if (rbMinusculas->isChecked()) {
            expression = QStringLiteral("Lower(") + asText + QLatin1Char(')');
            word = typed.toLower();
        } else {
            // In Idêntico mode, comparisons use the raw column so they follow the column's own
            // type, while LIKE still needs the text form.
            expression = like ? asText : column;
            word = typed;
        }
        const Condition c = predicadoBanco(op, word);
        // Placed right after markerWhere and before markerOrderBy.
        m_lines.insert(where + 1, QStringLiteral("WHERE ") + expression + QLatin1Char(' ') + c.text);
        m_wordValue = c.value;
        m_hasWord = true;
    }
    reopen();
    // afterSearch runs after the rows are reopened, so it sees the new record count.
    afterSearch();
}

void TF_PesquisaGlobalBase::orderBy(const QStringList& fields, bool ascending)
{
    // Does nothing without markerOrderBy, as in memory. Everything from the marker on is dropped
    // and the marker is added back, so the new order replaces the previous one. ascending only
    // adds ASC, and an empty list leaves no ORDER BY.
    const int at = int(m_lines.indexOf(markerOrderBy));
    if (at < 0)
        return;
    while (m_lines.size() > at)
        m_lines.removeLast();
    m_lines << markerOrderBy;
    if (!fields.isEmpty()) {
        QStringList parts;
        for (const QString& f : fields)
            parts << quoteIdentifier(f) + (ascending ? QStringLiteral(" ASC") : QString());
        m_lines << QStringLiteral("ORDER BY ") + parts.join(QStringLiteral(", "));
    }
    fw::BusyCursor busy;
    reopen();
}

void TF_PesquisaGlobalBase::B_OKClick()
{
    m_result = QVariant();
    // resultField is 1-based. The value is read from the current row before the filter is cleared
    // and the dataset is closed.
    if (cdsPesquisa.isActive() && cdsPesquisa.currentRow() >= 0 && m_resultField >= 1
        && m_resultField <= cdsPesquisa.fieldCount())
        m_result = cdsPesquisa.value(cdsPesquisa.currentRow(), m_resultField - 1);
    cdsPesquisa.setFiltered(false);
    cdsPesquisa.setFilter(QString());
    cdsPesquisa.close();
    done(QDialog::Accepted);
}

void TF_PesquisaGlobalBase::B_CancelaClick()
{
    m_result = QVariant();
    done(QDialog::Rejected);
}

bool TF_PesquisaGlobalBase::previewKeyPress(QKeyEvent* event)
{
    if (isEnterKey(event)) {
        // Enter in the search edit in word-search mode searches; anywhere else it accepts.
        if (Tag == 1 && focusWidget() == edtProcurar)
            enterInWord();
        else
            B_OKClick();
        return true;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        B_CancelaClick();
        return true;
    }
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        // F3 is consumed even outside word-search mode, where it does nothing.
        if (Tag == 1)
            Localizar();
        return true;
    }
    return TCF_Dialog_Form7::previewKeyPress(event);
}

// ---------------------------------------------------------------------------
// TF_PesquisaGlobal_vn

TF_PesquisaGlobal_vn::TF_PesquisaGlobal_vn(db::Connection& connection, QWidget* parent)
    : TF_PesquisaGlobalBase(connection, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal_vn"));
    auto* grid = new QTableView;
    fw::applyGridStyle(grid, fw::GridStyle::Default());
    // The model is a child of the dialog and serves as the grid's model.
    dtsPesquisa = new fw::DataSetModel(&cdsPesquisa, this);
    grid->setModel(dtsPesquisa);
    dtsPesquisa->linkSelection(grid->selectionModel());
    setGrid(grid);
    grid->horizontalHeader()->setSectionsClickable(true);
    // A header click sorts by that column's field, through an index in memory or an ORDER BY
    // reopen otherwise. The ascending indicator is shown either way.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, fw::guarded([this](int column) {
                db::Field* f = dtsPesquisa->fieldAt(column);
                if (!f)
                    return;
                if (inMemory())
                    cdsPesquisa.setIndexFieldNames(f->name());
                else
                    gridSortChanged({f->name()});
                grdPesquisa->horizontalHeader()->setSortIndicatorShown(true);
                grdPesquisa->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
            }));
}

QVariant TF_PesquisaGlobal_vn::Open(const QString& statement, int resultField, const QString& orderField,
                                    int packetSize, pgStyle style, int defaultOperator, int defaultField)
{
    return runOpen(statement, resultField, orderField, packetSize, style, defaultOperator, defaultField);
}

void TF_PesquisaGlobal_vn::gridSortChanged(const QStringList& fieldNames)
{
    // Several index fields are joined with semicolons.
    if (inMemory())
        cdsPesquisa.setIndexFieldNames(fieldNames.join(QLatin1Char(';')));
    else
        orderBy(fieldNames);
}

void TF_PesquisaGlobal_vn::afterOpen()
{
    QStringList names;
    for (int i = 0; i < cdsPesquisa.fieldCount(); ++i)
        names << cdsPesquisa.field(i).name();
    // The columns get the dataset's field names together with the alias list, and then the widths
    // fit the contents.
    dtsPesquisa->setColumns(names, Campos);
    grdPesquisa->setWordWrap(false);
    grdPesquisa->resizeColumnsToContents();
    grdPesquisa->horizontalHeader()->setStretchLastSection(true);
}

// ---------------------------------------------------------------------------
// TF_PesquisaGlobal7 / TF_PesquisaGlobalXE

TF_PesquisaGlobal7::TF_PesquisaGlobal7(db::Connection& connection, QWidget* parent)
    : TF_PesquisaGlobalBase(connection, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    auto* grid = new fw::DataGrid;
    grid->setDataSet(&cdsPesquisa);
    dtsPesquisa = grid->dataModel();
    setGrid(grid);
    grid->horizontalHeader()->setSectionsClickable(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            fw::guarded([this](int column) { titleClick(column); }));
}

QVariant TF_PesquisaGlobal7::Open(const QString& statement, int resultField, const QString& orderField,
                                  pgStyle style, int defaultOperator, int defaultField)
{
    // Always the database layout with every row; the field box holds the
    // dataset's own field names.
    m_result = QVariant();
    m_packetSize = 0;
    Campos.clear();
    return runOpen(statement, resultField, orderField, 0, style, defaultOperator, defaultField);
}

// Runs after every reopen, and the Campos.clear() below is what Open relies on. runOpen reads
// Campos after reopening, so the field box gets the dataset's own names, and searchInMemory falls
// back to looking fields up by name.
void TF_PesquisaGlobal7::afterOpen()
{
    // Own column titles: the field names; hide ROWID after every opening.
    Campos.clear();
    dtsPesquisa->setColumns({});
    for (int i = 0; i < cdsPesquisa.fieldCount(); ++i) {
        const QString& name = cdsPesquisa.field(i).name();
        const int column = dtsPesquisa->columnOfField(name);
        if (column >= 0)
            grdPesquisa->setColumnHidden(column, name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0);
    }
}

void TF_PesquisaGlobal7::titleClick(int column)
{
    db::Field* f = dtsPesquisa->fieldAt(column);
    // Passing false only leaves out ASC, so the database's default direction applies.
    if (f)
        orderBy({f->name()}, false);
}

void TF_PesquisaGlobal7::afterSearch()
{
    const int count = cdsPesquisa.recordCount();
    // A single match is accepted at once; with several matches, the current row goes to the first.
    if (count == 1) {
        cdsPesquisa.first();
        B_OKClick();
    } else if (count > 1) {
        cdsPesquisa.first();
    }
}

void TF_PesquisaGlobal7::enterInWord()
{
    Localizar();
    // The single-match case may already have closed the dialog. Otherwise the focus moves to the
    // grid, so the next Enter accepts.
    if (isVisible() && grdPesquisa)
        grdPesquisa->setFocus(Qt::OtherFocusReason);
}

TF_PesquisaGlobalXE::TF_PesquisaGlobalXE(db::Connection& connection, QWidget* parent)
    : TF_PesquisaGlobal7(connection, parent)
{
    // The same dialog as TF_PesquisaGlobal7, under its own object name.
    setObjectName(QStringLiteral("F_PesquisaGlobalXE"));
}
