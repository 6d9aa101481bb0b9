#pragma once
#include "framework/BaseForms.h"
#include "db/ClientDataSet.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;

namespace db {
class Connection;
}

// Turns ordinary buttons into insert, edit, delete and save commands on a
// client dataset (MainTable), with an optional detail window created on first
// use and reused. Assigning a button takes over its click: the component's
// command and the button's own handler (`own`) run in the order each button
// needs. Errors reach the event boundary (an error box); nothing throws
// through a signal.
class TvnDataControl : public QObject {
    Q_OBJECT
public:
    explicit TvnDataControl(QWidget* owner);
    ~TvnDataControl() override;

    db::ClientDataSet* MainTable = nullptr;
    // The detail window's class: a factory the window assigns when created.
    std::function<TCF_Global_Form7*(QWidget* parent)> FormDetail;
    // The connection of the delete's transaction; null = the shared one.
    db::Connection* Connection = nullptr;

    void setButtonInsert(QAbstractButton* button, std::function<void()> own = {});
    void setButtonEdit(QAbstractButton* button, std::function<void()> own = {});
    void setButtonDelete(QAbstractButton* button, std::function<void()> own = {});
    void setButtonPost(QAbstractButton* button, std::function<void()> own = {});
    void setButtonPostInsert(QAbstractButton* button, std::function<void()> own = {});

    QWidget* FirstTabField() const { return m_firstTabField; } // null once destroyed
    void setFirstTabField(QWidget* w) { m_firstTabField = w; }

    void Insert(bool showFormDetail);
    void Edit();
    // "Deseja excluir registro?"; the delete is applied in a transaction; any
    // error rolls back, cancels the pending updates and is thrown.
    void Delete();
    // Posts and applies the pending change (only in edit or insert).
    void Post();
    void CreateFormDetail();
    void OpenDataSet();
    void FirstFucus();

    TCF_Global_Form7* formDetail() const { return m_detail; }

    static QString msgExcluir();  // "Deseja excluir registro?"
    static QString msgGravar();   // "Deseja gravar os dados alterados ?"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool editing() const;
    void take(QPointer<QAbstractButton>& slot, QAbstractButton* button, std::function<void()> action);
    db::Connection& connection() const;

    QWidget* m_owner;
    QPointer<QWidget> m_firstTabField;
    QPointer<TCF_Global_Form7> m_detail;
    QPointer<QAbstractButton> m_insert, m_edit, m_delete, m_post, m_postInsert;
    QList<QMetaObject::Connection> m_connections;
};
