#pragma once
#include "framework/BaseForms.h"
#include "db/ClientDataSet.h"
#include "db/Provider.h"
#include "db/Query.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QWidget;

namespace fw {
class DataSetModel;
}

// Operators of the search dialog, in the order of its operator box.
enum TOperador { Iniciado, Finalizado, Contendo, Igual, Menor, MenorIgual, Maior, MaiorIgual, Diferente };
// pgSingle: the list only; pgWordSearch: the list with the search panel.
enum pgStyle { pgSingle, pgWordSearch };

namespace fw::pesquisa {

// A statement split into its double-quoted column aliases and the statement
// without them (a preceding AS goes with its alias). Quoted texts, comments
// and single-quoted strings are read over, not searched.
struct Aliases {
    QString select;      // the statement without the aliases
    QStringList campos;  // aliases in order of first appearance, no repeats
};
Aliases splitAliases(const QString& sql);

// A name written between double quotes (inner quotes doubled).
QString quoteIdentifier(const QString& name);

// The operator box's items: "Iniciado" ... "<>".
const QStringList& operatorItems();

// The search condition sent to the database: the text after the column
// expression (with the bound parameter :PESQUISA_PALAVRA) and the value bound
// to it. LIKE patterns are bound whole.
struct Condition {
    QString text;
    QVariant value;
};
inline const QString wordParam = QStringLiteral("PESQUISA_PALAVRA");
Condition predicadoBanco(const QString& operatorText, const QString& word);
// The same condition written for the in-memory filter: the word between
// single quotes, as typed (a quote in it makes the filter unreadable).
QString predicadoFiltro(const QString& operatorText, const QString& word);

// Marker lines of the statement layout sent to the database.
inline const QString markerWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString markerOrderBy = QStringLiteral("/* Clausula ORDER BY */");

} // namespace fw::pesquisa

// The code look-up dialog ("Pesquisa "): the rows of a statement handed in
// by the caller, a search panel that narrows them by one column, and one
// column of the chosen row as the result. This base holds what the three
// members share: the search panel, the buttons and menus, the statement
// layout and the database search.
class TF_PesquisaGlobalBase : public TCF_Dialog_Form7 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobalBase(db::Connection& connection, QWidget* parent = nullptr);
    ~TF_PesquisaGlobalBase() override;

    // Values for the ":NAME" references of the caller's statement (bound,
    // never written into the text); names the statement does not use are
    // ignored. Set before Open.
    void setStatementParams(const QList<QPair<QString, QVariant>>& params) { m_statementParams = params; }

    // Runs the search (the "&Localizar" button, Enter in the word, F3).
    void Localizar();

    // State, named as the dialog names it.
    QString Select;
    QStringList Campos;
    int Tag = 0;
    // Lines of the statement sent to the database.
    const QStringList& sqlLines() const { return m_lines; }
    QString statementText() const { return m_lines.join(QLatin1Char('\n')); }

    db::Query qryPesquisa;
    db::Provider dsp;
    db::ClientDataSet cdsPesquisa;
    fw::DataSetModel* dtsPesquisa;

    // Controls (objectName = member name).
    QWidget* pnlPesquisa;
    QLabel* lblCampo;
    QComboBox* cbCampo;
    QLabel* lblOperador;
    QComboBox* cbOperador;
    QLabel* lblProcurar;
    QLineEdit* edtProcurar;
    QRadioButton* rbMaiusculas;
    QRadioButton* rbMinusculas;
    QRadioButton* rbIdentico;
    QToolButton* B_Localizar;
    QTableView* grdPesquisa = nullptr;
    QMenu* PopupMenu;
    QAction* mnuLocalizar; // "&Localizar" (F3)
    QAction* mnuOK;        // "OK" (Enter)
    QAction* mnuCancela;   // "Cancela" (Esc)
    QMenu* PopupProcurar;
    QAction* mnuProcurarLocalizar; // "Localizar" (Enter)

    // The value returned by the last Open (null after a cancel).
    const QVariant& resultado() const { return m_result; }

protected:
    // Builds the layout and opens the rows; packetSize -1 = in memory.
    QVariant runOpen(const QString& statement, int resultField, const QString& orderField, int packetSize,
                     pgStyle style, int defaultOperator, int defaultField);
    // The grid of the member; created by the subclass constructor.
    void setGrid(QTableView* grid);
    bool inMemory() const { return m_packetSize == -1; }
    // Reopens the database statement with the grid's updates held back.
    void reopen();
    // Rebuilds the ORDER BY part from field names (each followed by ASC when
    // `ascending`) and reopens.
    void orderBy(const QStringList& fields, bool ascending = true);
    // Fills the field box and selects the defaults.
    void fillFieldBox(const QStringList& items, int defaultField, int defaultOperator);

    virtual void searchInMemory(const QString& word);
    void searchInDatabase(const QString& word);
    // After a database search (the older members close on a single match).
    virtual void afterSearch() {}
    // Enter in the search word.
    virtual void enterInWord() { Localizar(); }
    // After each opening (the older members hide ROWID columns).
    virtual void afterOpen() {}

    void B_OKClick() override;
    void B_CancelaClick() override;
    bool previewKeyPress(QKeyEvent* event) override;
    void FormShow();

    QString caseWord(const QString& word) const;

    db::Connection& m_conn;
    QStringList m_lines;
    int m_packetSize = -1;
    int m_resultField = 1;
    QVariant m_result;
    QList<QPair<QString, QVariant>> m_statementParams;
    QVariant m_wordValue; // the bound search value of the current statement
    bool m_hasWord = false;

private:
    void bindAndOpen();
};

// The dialog the search buttons open (one per use): in-memory search on every
// keystroke with packet size -1, database search otherwise.
class TF_PesquisaGlobal_vn : public TF_PesquisaGlobalBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal_vn(db::Connection& connection, QWidget* parent = nullptr);

    QVariant Open(const QString& statement, int resultField, const QString& orderField, int packetSize,
                  pgStyle style, int defaultOperator, int defaultField);

    // The grid's sorting changed (paged mode): the new ORDER BY.
    void gridSortChanged(const QStringList& fieldNames);

protected:
    void afterOpen() override;
};

// The older members (one instance each for the whole module): plain data
// grid, field box from the dataset's field names, always a database search,
// a single match chosen at once, a click on a column title orders by it.
class TF_PesquisaGlobal7 : public TF_PesquisaGlobalBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(db::Connection& connection, QWidget* parent = nullptr);

    QVariant Open(const QString& statement, int resultField, const QString& orderField, pgStyle style,
                  int defaultOperator, int defaultField);

    void titleClick(int column);

protected:
    void afterSearch() override;
    void enterInWord() override;
    void afterOpen() override;
};

class TF_PesquisaGlobalXE : public TF_PesquisaGlobal7 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobalXE(db::Connection& connection, QWidget* parent = nullptr);
};
