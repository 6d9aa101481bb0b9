#pragma once
#include "framework/PesquisaGlobal.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QVariant>
#include <functional>

class QLineEdit;
class QKeyEvent;

namespace db {
class Connection;
}

// Type of a search parameter: decides how its value reaches the statement.
enum class TParamType { Unknown, SmallInt, Integer, Float, BCD, Date, DateTime, TimeStamp, String };

struct TValdorinParam {
    QString Name;
    TParamType DataType = TParamType::Unknown;
    QVariant Value;
    // Sets the value and takes the type from it (int -> Integer, double ->
    // Float, Decimal -> BCD, QDate -> Date, QDateTime -> DateTime, text ->
    // String); a null value keeps the type.
    void setValue(const QVariant& v);
};

// The ":NAME" parameters of a search statement, in list order.
class TValdorinParams {
public:
    void clear() { m_items.clear(); }
    TValdorinParam& add(const QString& name, TParamType type = TParamType::Unknown);
    int count() const { return int(m_items.size()); }
    TValdorinParam& at(int i) { return m_items[i]; }
    const TValdorinParam& at(int i) const { return m_items[i]; }
    TValdorinParam* find(const QString& name); // letter case ignored
    TValdorinParam& ParamByName(const QString& name); // throws db::DbError when absent

private:
    QList<TValdorinParam> m_items;
};

// A search statement ready to run: the text and the values bound to it.
struct TBoundStatement {
    QString sql;
    QList<QPair<QString, QVariant>> values;
};

// Options of a TvnPesquisa (ValdorinOptions).
class TValdorin : public QObject {
    Q_OBJECT
public:
    explicit TValdorin(QObject* parent = nullptr);

    // Design aid: true runs SQL once, tells "SQL Executado com Sucesso !" and
    // goes back to false.
    bool Active() const { return false; }
    void setActive(bool on);

    int PacketRecords = -1;
    db::Connection* Connection = nullptr;
    QString MsgNotFound = QStringLiteral("...Não Encontrado");
    int Result = 0;
    int ResultDesc = 0;
    int Default = 1;
    TOperador Operator = Contendo;
    QWidget* Description = nullptr; // QLabel or QLineEdit
    int Width = 468;
    TValdorinParams Params;

    // Runtime state.
    QVariant Codigo;
    bool PesquisaBanco = true;

    const QStringList& SQL() const { return m_sql; }
    // Assigning the statement rebuilds the parameter list from its ":NAME"
    // references (names end at a line break, blank, ')' or ',').
    void setSQL(const QStringList& lines);
    void setSQL(const QString& text) { setSQL(QStringList{text}); }
    QString sqlText() const { return m_sql.join(QStringLiteral("\r\n")); }

    QLineEdit* Return() const { return m_return; }
    void setReturn(QLineEdit* edit);

    // The statement with the parameters bound: for each parameter in list
    // order the first ":NAME" reference (whole name, letter case ignored)
    // receives its value; numbers as whole numbers, dates as whole days since
    // 30/12/1899, texts as they are; parameters of other types and later
    // references of the same name stay unbound (null).
    TBoundStatement boundStatement() const;

signals:
    void returnChanged(QLineEdit* previous, QLineEdit* current);

private:
    QStringList m_sql;
    QPointer<QLineEdit> m_return;
};

// A flat search button bound to an edit (ValdorinOptions->Return): opens the
// search dialog over the configured statement, writes the chosen code into
// the edit and a description into ValdorinOptions->Description, and checks a
// typed code against the database when the edit is left. F3 in the edit
// clicks the button.
class TvnPesquisa : public QToolButton {
    Q_OBJECT
public:
    explicit TvnPesquisa(QWidget* parent = nullptr);
    ~TvnPesquisa() override;

    TValdorin* ValdorinOptions() const { return m_options; }

    // Fired before every search and every check, so the window can fill
    // ValdorinOptions()->Params.
    std::function<void(TvnPesquisa*)> OnParam;
    // The button's own click handler: runs after the search.
    std::function<void()> OnClick;
    // The edit's own exit and key handlers, kept by the hooks.
    std::function<void()> OnReturnExit;
    std::function<void(QKeyEvent*)> OnReturnKeyDown;

    void Click();
    void Param();
    void ValidaParam();
    // Looks the typed code up and fills the description; shows MsgNotFound
    // when the statement does not return it.
    void DescricaoBanco();

    // The dialog of the search running now (for tests), else nullptr.
    TF_PesquisaGlobal_vn* dialog() const { return m_dialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hookReturn(QLineEdit* previous, QLineEdit* current);
    void writeReturn(const QVariant& value);
    void setDescription(const QString& text);
    void descriptionFromDialog(TF_PesquisaGlobal_vn& dlg);
    db::Connection& connection() const;

    TValdorin* m_options;
    TF_PesquisaGlobal_vn* m_dialog = nullptr;
};

// Text of a value as the module shows a code ("4", "12.50", a text).
QString variantText(const QVariant& v);
