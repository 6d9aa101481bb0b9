/*
 * Binds buttons to insert, edit, delete and save commands on MainTable through take(), which wires
 * each click to a guarded lambda so that a thrown error stops at the signal. Insert and Edit open
 * the detail window, which the FormDetail factory creates once and which is shown modally each
 * time. The control filters that window's events to focus the first field on show and to ask about
 * unsaved changes on close. Post applies updates without a transaction, while Delete wraps its
 * apply in one on connection().
 */
#include "framework/vnDataControl.h"

#include "framework/Abort.h"
#include "db/Connection.h"
#include "framework/Dialogs.h"
#include "db/GlobalLibrary.h"

#include <QAbstractButton>
#include <QCloseEvent>

TvnDataControl::TvnDataControl(QWidget* owner) : QObject(owner), m_owner(owner) {}

TvnDataControl::~TvnDataControl()
{
    if (m_detail) {
        m_detail->removeEventFilter(this);
        delete m_detail.data();
    }
}

QString TvnDataControl::msgExcluir()
{
    return QStringLiteral("Deseja excluir registro?");
}

QString TvnDataControl::msgGravar()
{
    return QStringLiteral("Deseja gravar os dados alterados ?");
}

db::Connection& TvnDataControl::connection() const
{
    return Connection ? *Connection : db::sharedConnection();
}

bool TvnDataControl::editing() const
{
    return MainTable
           && (MainTable->state() == db::DataSetState::Edit || MainTable->state() == db::DataSetState::Insert);
}

void TvnDataControl::take(QPointer<QAbstractButton>& slot, QAbstractButton* button, std::function<void()> action)
{
    // Disconnecting the previous button first keeps a reassigned slot from firing the command from
    // two buttons.
    if (slot)
        disconnect(slot, nullptr, this, nullptr);
    slot = button;
    if (button)
        connect(button, &QAbstractButton::clicked, this, fw::guarded(std::move(action)));
}

void TvnDataControl::setButtonInsert(QAbstractButton* button, std::function<void()> own)
{
    // Here the own handler runs before the insert; edit and delete below run theirs after the
    // command.
    take(m_insert, button, [this, own] {
        if (own)
            own();
        Insert(true);
    });
}

void TvnDataControl::setButtonEdit(QAbstractButton* button, std::function<void()> own)
{
    take(m_edit, button, [this, own] {
        Edit();
        if (own)
            own();
    });
}

void TvnDataControl::setButtonDelete(QAbstractButton* button, std::function<void()> own)
{
    take(m_delete, button, [this, own] {
        Delete();
        if (own)
            own();
    });
}

void TvnDataControl::setButtonPost(QAbstractButton* button, std::function<void()> own)
{
    take(m_post, button, [this, own] {
        if (own)
            own();
        // If Post throws, the detail window is not closed and the error reaches the guarded click.
        Post();
        if (m_detail && m_detail->isVisible())
            m_detail->close();
    });
}

void TvnDataControl::setButtonPostInsert(QAbstractButton* button, std::function<void()> own)
{
    take(m_postInsert, button, [this, own] {
        // A pending edit is saved first, then a new record is inserted in place, with focus on the
        // first field rather than in the detail window.
        if (editing())
            Post();
        Insert(false);
        if (own)
            own();
    });
}

void TvnDataControl::OpenDataSet()
{
    if (!MainTable)
        throw db::DbError(QStringLiteral("Tabela principal não informada."));
    if (!MainTable->isActive())
        MainTable->open();
}

void TvnDataControl::FirstFucus()
{
    QWidget* field = m_firstTabField;
    if (!field)
        return;
    QWidget* window = field->window();
    // Focus is moved only when the field's window already holds a focus widget.
    if (window && window->focusWidget())
        field->setFocus(Qt::OtherFocusReason);
}

void TvnDataControl::Insert(bool showFormDetail)
{
    OpenDataSet();
    MainTable->insert();
    if (showFormDetail)
        CreateFormDetail();
    else
        FirstFucus();
}

void TvnDataControl::Edit()
{
    // Nothing opens unless the table is active and positioned on a record (recNo above zero).
    if (MainTable && MainTable->isActive() && MainTable->recNo() > 0)
        CreateFormDetail();
}

void TvnDataControl::Delete()
{
    if (!MainTable || !MainTable->isActive() || MainTable->recNo() == 0)
        return;
    if (fw::Dialogs::question(QString(), msgExcluir(), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    db::Connection& conn = connection();
    try {
        db::Transaction t(conn);
        MainTable->deleteRecord();
        // applyUpdates(-1) returns an error count. The first stored error is thrown, so the catch
        // below cancels the cached delete and rethrows.
        if (MainTable->applyUpdates(-1) > 0)
            throw MainTable->lastApplyErrors().first();
        t.commit();
    } catch (...) {
        // The transaction has rolled back on leaving its scope.
        MainTable->cancelUpdates();
        throw;
    }
}

void TvnDataControl::Post()
{
    if (!editing())
        return;
    MainTable->post();
    // Any apply error throws the first stored error; unlike Delete, this step has no transaction
    // or cancel around it.
    if (MainTable->applyUpdates(-1) > 0)
        throw MainTable->lastApplyErrors().first();
}

void TvnDataControl::CreateFormDetail()
{
    // The window is built and filtered only once and later calls reuse it. A factory that returns
    // null raises the same error as a missing factory.
    if (!m_detail) {
        if (!FormDetail)
            throw db::DbError(QStringLiteral("Janela de detalhe não informada."));
        m_detail = FormDetail(m_owner);
        if (!m_detail)
            throw db::DbError(QStringLiteral("Janela de detalhe não informada."));
        m_detail->installEventFilter(this);
    }
    m_detail->showModal();
}

bool TvnDataControl::eventFilter(QObject* watched, QEvent* event)
{
    // On show, the first field gets focus and the event is not consumed.
    if (watched == m_detail && event->type() == QEvent::Show) {
        FirstFucus();
        return false;
    }
    if (watched != m_detail || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    bool keepOpen = false;
    // Closing with pending changes asks Yes (post), No (cancel) or Cancel (stay open). A Post
    // failure makes guardEvent return false, which also keeps the window open by ignoring the
    // close.
    const bool ok = fw::guardEvent([&] {
        if (!editing())
            return;
        const auto answer = fw::Dialogs::question(QString(), msgGravar(),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes)
            Post();
        else if (answer == QMessageBox::No)
            MainTable->cancel();
        else
            keepOpen = true;
    });
    if (!ok || keepOpen) {
        event->ignore();
        return true;
    }
    return false; // the window's own close handler runs next
}
