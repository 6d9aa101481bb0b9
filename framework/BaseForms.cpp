/*
 * Builds the module's base windows: a dialog with a toolbar strip of fixed-size text buttons above
 * a client panel, and subclasses that add standard buttons plus popup menus whose items click
 * those buttons. A single application-wide event filter hands each key press to the window's
 * dispatchKeyPreview once, at the focused control, so the window can consume keys before its
 * controls do. With enter navigation on, Enter moves to the next visible column of a plain table
 * view, or to the next focus child elsewhere. Toolbar buttons write pending edits when pressed,
 * and handlers are connected through guarded wrappers. At first show a window is sized, optionally
 * fixed, and centred on a screen.
 */
#include "framework/BaseForms.h"

#include "framework/Abort.h"
#include "framework/DbControls.h"
#include "framework/ModalRunner.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw {

// The layout starts with only a stretch, so everything added later packs to the left in insertion
// order.
ToolBar::ToolBar(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
}

// Inserts at count() - 1, where the trailing stretch sits; with two buttons already added the
// count is 3, so the new widget goes to index 2.
void ToolBar::addWidget(QWidget* widget)
{
    // Keep the trailing stretch last.
    m_layout->insertWidget(m_layout->count() - 1, widget);
}

// Widgets added after this call sit to its right; free width is shared between this stretch and
// the trailing one, since both have factor 1.
void ToolBar::addStretch()
{
    m_layout->insertStretch(m_layout->count() - 1, 1);
}

// The button is parented to the toolbar and returned unconnected, so the caller wires its clicked
// signal.
QToolButton* ToolBar::addButton(const QString& objectName, const QString& text, const QString& hint)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(ButtonWidth, ButtonHeight);
    setHint(button, hint);
    // Tool buttons never take the focus, so an edit being typed in would
    // not write its text before the button's handler runs: write it now.
    connect(button, &QToolButton::pressed, button, [button] { commitDataControls(button->window()); });
    addWidget(button);
    return button;
}

// The separator is as tall as a button, so it lines up with the buttons in the row.
QFrame* ToolBar::addSeparator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedSize(8, ButtonHeight);
    addWidget(line);
    return line;
}

// One text serves both as the hover tooltip and as the status tip.
void setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

// The action is parented to the window, not the menu, so it lives as long as the window does.
QAction* addMenuItem(QWidget* window, QMenu* menu, const QString& objectName, const QString& text,
                     const QList<QKeySequence>& shortcuts)
{
    auto* action = new QAction(text, window);
    action->setObjectName(objectName);
    action->setShortcuts(shortcuts);
    // WindowShortcut limits the keys to the window holding the action, so two open forms that both
    // bind F9 do not clash.
    action->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(action);
    window->addAction(action); // shortcuts work while the menu is closed
    return action;
}

namespace {

// One application-wide filter gives every TCF_Global_Form7 the key presses
// of its controls before the controls see them.
class KeyPreviewFilter : public QObject {
public:
    using QObject::QObject;

    // The function-local static makes installation happen once per process; before a QApplication
    // exists nothing is installed, and a later call tries again. The filter is parented to qApp,
    // so it goes away with it.
    static void ensureInstalled()
    {
        static KeyPreviewFilter* filter = nullptr;
        if (!filter && qApp) {
            filter = new KeyPreviewFilter(qApp);
            qApp->installEventFilter(filter);
        }
    }

protected:
    // Returning true stops the key from reaching the control. Events other than key presses,
    // receivers that are not widgets, and windows that are not TCF_Global_Form7 pass through
    // untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* form = qobject_cast<TCF_Global_Form7*>(widget->window());
        if (!form || !isFirstReceiver(form, widget))
            return false;
        return form->dispatchKeyPreview(static_cast<QKeyEvent*>(event));
    }

private:
    // A key press is offered to the focused control and then, while
    // nobody accepts it, to its parents; and composite controls forward
    // keys to their inner parts. The window previews it once, at the
    // control that has the focus.
    static bool isFirstReceiver(TCF_Global_Form7* form, QWidget* receiver)
    {
        // Without a focus widget the form itself is the anchor. Parents of the anchor (the key
        // propagating upward) and its descendants (keys forwarded to inner parts) are rejected, so
        // the preview runs once per press; a receiver unrelated to the anchor counts as first.
        QWidget* anchor = form->focusWidget();
        if (!anchor)
            anchor = form;
        if (receiver == anchor)
            return true;
        return !anchor->isAncestorOf(receiver) && !receiver->isAncestorOf(anchor);
    }
};

// Accepts Return or keypad Enter with Shift allowed; Ctrl+Enter or Alt+Enter is not Enter here,
// which leaves Ctrl+Enter to the Modifica shortcut of detail windows.
bool isEnter(const QKeyEvent* e)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    // Keypad Enter carries KeypadModifier; masking it and Shift means plain Enter, keypad Enter
    // and Shift+Enter all give NoModifier.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return mods == Qt::NoModifier;
}

} // namespace

} // namespace fw

using namespace fw;

// ---------------------------------------------------------------------------
// TCF_Global_Form7

TCF_Global_Form7::TCF_Global_Form7(QWidget* parent) : QDialog(parent)
{
    // Installed on the first form construction; later forms reuse the same filter.
    KeyPreviewFilter::ensureInstalled();
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(false);

    // Toolbar panel on top, then the client panel with stretch 1, so the client takes all extra
    // height.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_panelToolBar = new QFrame(this);
    m_panelToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    auto* panelLayout = new QVBoxLayout(m_panelToolBar);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    m_panelTop = new QFrame(m_panelToolBar);
    m_panelTop->setObjectName(QStringLiteral("Panel_Top"));
    auto* topLayout = new QHBoxLayout(m_panelTop);
    topLayout->setContentsMargins(2, 2, 2, 2);
    topLayout->setSpacing(0);
    m_toolBar = new ToolBar(m_panelTop);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    topLayout->addWidget(m_toolBar);
    // Buttons that subclasses add later are inserted before the trailing stretch, so they appear
    // after this separator.
    m_toolBar->addSeparator();

    m_bevel = new QFrame(m_panelToolBar);
    m_bevel->setObjectName(QStringLiteral("Bevel_ToolBar"));
    m_bevel->setFrameShape(QFrame::HLine);
    m_bevel->setFrameShadow(QFrame::Sunken);

    panelLayout->addWidget(m_panelTop);
    panelLayout->addWidget(m_bevel);
    root->addWidget(m_panelToolBar);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("Panel_Client"));
    root->addWidget(m_client, 1);
}

TCF_Global_Form7::~TCF_Global_Form7() = default;

int TCF_Global_Form7::showModal()
{
    return ModalRunner::exec(this);
}

void TCF_Global_Form7::setVisible(bool visible)
{
    // Placement runs only on the first show (m_placed) and never while already visible. Without an
    // explicit resize the window takes its layout's size; a non-resizable window is then fixed at
    // that size grown to the minimum hint, e.g. 300x200 with a hint of 320x180 becomes 320x200.
    if (visible && !m_placed && !isVisible()) {
        m_placed = true;
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        if (!m_resizable)
            setFixedSize(size().expandedTo(minimumSizeHint()));
        // Centred on the screen (not on the parent window).
        QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            // The frame rectangle is centred, and move() then places the frame's top-left corner
            // there.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::setVisible(visible);
}

void TCF_Global_Form7::runFormShow()
{
    // The handler is copied before the call, so it can replace or clear m_formShow while it runs
    // without destroying the callable being executed.
    if (m_formShow) {
        auto handler = m_formShow;
        handler();
    }
}

void TCF_Global_Form7::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // only shows the program triggers run the handler, so restoring does not rerun it.
    if (!event->spontaneous() && m_formShow)
        guardEvent([this] { runFormShow(); });
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent* event)
{
    // QDialog would click the default button on Enter and reject on Esc;
    // the module's windows give those keys their own meaning.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TCF_Global_Form7::dispatchKeyPreview(QKeyEvent* event)
{
    bool consumed = false;
    if (!guardEvent([&] { consumed = previewKeyPress(event); }))
        consumed = true; // the handler failed or aborted: the key is spent
    return consumed;
}

bool TCF_Global_Form7::previewKeyPress(QKeyEvent* event)
{
    // Only Enter is handled, and only with m_enterNavigation set. Returning true in both branches
    // means the control never sees that Enter, so it acts like Tab or a column step instead.
    if (!m_enterNavigation || !isEnter(event))
        return false;
    QWidget* focus = focusWidget();
    if (QTableView* grid = plainGridOf(focus)) {
        moveToNextColumn(grid);
        return true;
    }
    focusNextChild();
    return true;
}

QTableView* TCF_Global_Form7::plainGridOf(QWidget* focus)
{
    // Walks up from the focus to the nearest table view without leaving the window. Focus inside
    // that view but outside its viewport, such as its header, yields null. inherits() checks the
    // class name through the meta-object.
    for (QWidget* w = focus; w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* view = qobject_cast<QTableView*>(w)) {
            // The banded grids are not plain data grids.
            if (view->inherits("fw::BandedGrid"))
                return nullptr;
            // The grid itself, or an editor inside its viewport.
            if (w == focus || view->viewport()->isAncestorOf(focus))
                return view;
            return nullptr;
        }
    }
    return nullptr;
}

// Steps through visual order on the same row, wraps, and skips hidden columns: with 4 columns and
// the current one at visual 3, step 1 gives visual 0. Without a current index, fromVisual is -1,
// so it lands on visual 0 of row 0. With every column hidden nothing changes, and an empty model
// returns at once.
void TCF_Global_Form7::moveToNextColumn(QTableView* grid)
{
    QAbstractItemModel* model = grid->model();
    if (!model || model->rowCount() == 0)
        return;
    QHeaderView* header = grid->horizontalHeader();
    const int count = header->count();
    QModelIndex current = grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int fromVisual = current.isValid() ? header->visualIndex(current.column()) : -1;
    for (int step = 1; step <= count; ++step) {
        const int visual = (fromVisual + step) % count;
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || grid->isColumnHidden(logical))
            continue;
        grid->setCurrentIndex(model->index(row, logical));
        grid->scrollTo(grid->currentIndex());
        // Focus moves to the grid only when neither the grid nor a widget inside its viewport
        // holds it.
        if (!grid->hasFocus() && !grid->viewport()->isAncestorOf(QApplication::focusWidget()))
            grid->setFocus(Qt::OtherFocusReason);
        return;
    }
}

// ---------------------------------------------------------------------------
// TCF_Single_Form7

TCF_Single_Form7::TCF_Single_Form7(QWidget* parent) : TCF_Global_Form7(parent)
{
    B_Sair = m_toolBar->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    connect(B_Sair, &QToolButton::clicked, this, guarded([this] { B_SairClick(); }));

    Main_PopupMenu = new QMenu(this);
    Main_PopupMenu->setObjectName(QStringLiteral("Main_PopupMenu"));
    mnuLocalizar = addMenuItem(this, Main_PopupMenu, QStringLiteral("mnuLocalizar"), QStringLiteral("Localizar"),
                               {QKeySequence(Qt::Key_F9)});
    mnuLimparFiltro = addMenuItem(this, Main_PopupMenu, QStringLiteral("mnuLimparFiltro"),
                                  QStringLiteral("Limpar Filtro"), {QKeySequence(Qt::Key_F10)});
    Main_PopupMenu->addSeparator();
    mnuSair = addMenuItem(this, Main_PopupMenu, QStringLiteral("mnuSair"), QStringLiteral("&Sair"),
                          {QKeySequence(Qt::CTRL | Qt::Key_F4)});
    // click() emits pressed as well as clicked, so the menu item commits the data controls and
    // runs the guarded handler exactly as a mouse click does.
    connect(mnuSair, &QAction::triggered, B_Sair, &QToolButton::click);
    // Hidden actions are left out of the menu and their F9/F10 shortcuts do not fire until
    // something shows them.
    mnuLocalizar->setVisible(false);
    mnuLimparFiltro->setVisible(false);

    // With a custom policy a right-click emits the signal with a position in form coordinates,
    // hence mapToGlobal before popping up the menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Main_PopupMenu->popup(mapToGlobal(pos)); });
}

void TCF_Single_Form7::B_SairClick()
{
    close();
}

// ---------------------------------------------------------------------------
// TCF_Dialog_Form7

TCF_Dialog_Form7::TCF_Dialog_Form7(QWidget* parent) : TCF_Global_Form7(parent)
{
    B_OK = m_toolBar->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QStringLiteral("Confirma a operação"));
    B_Cancela = m_toolBar->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"),
                                     QStringLiteral("Cancelar a operação"));
    connect(B_OK, &QToolButton::clicked, this, guarded([this] { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this, guarded([this] { B_CancelaClick(); }));
}

void TCF_Dialog_Form7::B_OKClick()
{
    // done() ends the dialog with Accepted as its result code; Cancela ends it with Rejected.
    done(QDialog::Accepted);
}

void TCF_Dialog_Form7::B_CancelaClick()
{
    done(QDialog::Rejected);
}

// ---------------------------------------------------------------------------
// TCF_DetailGrid7

TCF_DetailGrid7::TCF_DetailGrid7(QWidget* parent) : TCF_Global_Form7(parent)
{
    // Title bar: system menu (with its close button) and minimise only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    B_Novo = m_toolBar->addButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                                  QStringLiteral("Gravar e inserir um registro"));
    B_Grava = m_toolBar->addButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                                   QStringLiteral("Gravar e fechar a tela"));
    m_toolBar->addSeparator();
    B_Sair = m_toolBar->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    connect(B_Novo, &QToolButton::clicked, this, guarded([this] { B_NovoClick(); }));
    connect(B_Grava, &QToolButton::clicked, this, guarded([this] { B_GravaClick(); }));
    connect(B_Sair, &QToolButton::clicked, this, guarded([this] { B_SairClick(); }));

    Detail_PopupMenu = new QMenu(this);
    Detail_PopupMenu->setObjectName(QStringLiteral("Detail_PopupMenu"));
    mnuNovo = addMenuItem(this, Detail_PopupMenu, QStringLiteral("mnuNovo"), QStringLiteral("&Novo"),
                          {QKeySequence(Qt::Key_Insert)});
    mnuGrava = addMenuItem(this, Detail_PopupMenu, QStringLiteral("mnuGrava"), QStringLiteral("&Grava"),
                           {QKeySequence(Qt::CTRL | Qt::Key_S)});
    Detail_PopupMenu->addSeparator();
    mnuSair = addMenuItem(this, Detail_PopupMenu, QStringLiteral("mnuSair"), QStringLiteral("&Sair"),
                          {QKeySequence(Qt::CTRL | Qt::Key_F4)});
    connect(mnuNovo, &QAction::triggered, B_Novo, &QToolButton::click);
    connect(mnuGrava, &QAction::triggered, B_Grava, &QToolButton::click);
    connect(mnuSair, &QAction::triggered, B_Sair, &QToolButton::click);

    // Ctrl+Insert, Ctrl+Enter and Ctrl+Delete work as window shortcuts because addMenuItem also
    // adds each action to the window. Ctrl+Enter is not taken by Enter navigation, which allows no
    // modifier other than Shift or keypad.
    Child_PopupMenu = new QMenu(this);
    Child_PopupMenu->setObjectName(QStringLiteral("Child_PopupMenu"));
    mnuAdiciona = addMenuItem(this, Child_PopupMenu, QStringLiteral("mnuAdiciona"), QStringLiteral("&Adiciona"),
                              {QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    mnuModifica = addMenuItem(this, Child_PopupMenu, QStringLiteral("mnuModifica"), QStringLiteral("&Modifica"),
                              {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    mnuExclui = addMenuItem(this, Child_PopupMenu, QStringLiteral("mnuExclui"), QStringLiteral("&Exclui"),
                            {QKeySequence(Qt::CTRL | Qt::Key_Delete)});

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Detail_PopupMenu->popup(mapToGlobal(pos)); });
}

// Novo runs the same handler a programmatic show runs, so the window starts a new record the way
// it was set up when first shown.
void TCF_DetailGrid7::B_NovoClick()
{
    if (hasFormShow())
        runFormShow();
}

// close() goes through the normal close path, so the window's close handling applies just as with
// the title-bar button.
void TCF_DetailGrid7::B_SairClick()
{
    close();
}
