#pragma once
#include "db/ProviderFlags.h"

#include <QDialog>
#include <QKeySequence>
#include <functional>

class QAction;
class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QMenu;
class QTableView;
class QToolButton;

namespace fw {

// The strip of tool buttons across the top of every window. Buttons are
// plain QToolButtons laid out left to right (hiding one with setVisible
// closes the gap), 70 x 26 pixels, not focusable, text only.
class ToolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 70;
    static constexpr int ButtonHeight = 26;

    explicit ToolBar(QWidget* parent = nullptr);
    QToolButton* addButton(const QString& objectName, const QString& text, const QString& hint);
    QFrame* addSeparator();
    void addWidget(QWidget* widget);
    void addStretch();

private:
    QHBoxLayout* m_layout;
};

// Sets a control's hint (tool tip and status tip).
void setHint(QWidget* widget, const QString& hint);
QAction* addMenuItem(QWidget* window, QMenu* menu, const QString& objectName, const QString& text,
                     const QList<QKeySequence>& shortcuts = {});

} // namespace fw

// Base of every window of the module: caption "<Inserir um Título>", fixed
// size once shown, centred on the screen, the tool bar panel on top and the
// client area below it. The window sees key presses before its controls
// (previewKeyPress); the base handling of Enter moves through the window
// like Tab does, or, in a plain data grid, to the grid's next column.
//
// Modal use goes through showModal() (the ModalRunner seam). Handlers
// connected with fw::guarded never let an exception escape.
class TCF_Global_Form7 : public QDialog {
    Q_OBJECT
public:
    explicit TCF_Global_Form7(QWidget* parent = nullptr);
    ~TCF_Global_Form7() override;

    // Shows the window modally through fw::ModalRunner; returns the modal
    // result (QDialog::Accepted / Rejected or the code given to done()).
    int showModal();

    fw::ToolBar* toolBar() const { return m_toolBar; }
    // Where subclasses put their controls (give it a layout).
    QWidget* clientArea() const { return m_client; }

    // Enter moving to the next control / grid column; on by default. A
    // window that gives Enter its own meaning switches it off.
    void setEnterNavigation(bool on) { m_enterNavigation = on; }
    bool enterNavigation() const { return m_enterNavigation; }

    // The window keeps the size it has when first shown (fixed border).
    // A window that may be resized by the user switches this off before
    // it is shown.
    void setResizable(bool on) { m_resizable = on; }
    bool isResizable() const { return m_resizable; }

    bool hasFormShow() const { return static_cast<bool>(m_formShow); }

    // Provider flags of a dataset's fields (which columns the provider
    // writes and how it finds the row):
    // each named field gets exactly `flags` and stops being required;
    static void SetFlagField(db::ClientDataSet& dataSet, const QStringList& fields, db::ProviderFlags flags)
    {
        db::SetFlagField(dataSet, fields, flags);
    }
    // the key field gets all three flags, every other field loses InWhere.
    static void SetFlagKey(db::ClientDataSet& dataSet, const QString& keyField) { db::SetFlagKey(dataSet, keyField); }

    // Called by the key-preview filter; not for general use.
    bool dispatchKeyPreview(QKeyEvent* event);

    void setVisible(bool visible) override;

protected:
    // The window's key handling, before the focused control sees the key.
    // Return true to consume the key. Overrides should call the base for
    // the keys they do not handle.
    virtual bool previewKeyPress(QKeyEvent* event);

    // The window's on-show handler, run (under guardEvent) each time the
    // window is shown. A subclass that has one registers it in its
    // constructor: setFormShow([this] { FormShow(); });
    void setFormShow(std::function<void()> handler) { m_formShow = std::move(handler); }
    void runFormShow();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Enter in a plain data grid: the next visible column of the current
    // row, from the last back to the first.
    static void moveToNextColumn(QTableView* grid);
    // The plain data grid the focus is in (also while one of its cells is
    // being edited), or nullptr.
    static QTableView* plainGridOf(QWidget* focus);

    QFrame* m_panelToolBar;
    QFrame* m_panelTop;
    QFrame* m_bevel;
    fw::ToolBar* m_toolBar;
    QWidget* m_client;

private:
    std::function<void()> m_formShow;
    bool m_enterNavigation = true;
    bool m_resizable = false;
    bool m_placed = false;
};

// A window with a close button and the main pop-up menu.
class TCF_Single_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_Single_Form7(QWidget* parent = nullptr);

    QToolButton* B_Sair;
    QMenu* Main_PopupMenu;
    QAction* mnuLocalizar;     // "Localizar" (F9), hidden at creation
    QAction* mnuLimparFiltro;  // "Limpar Filtro" (F10), hidden at creation
    QAction* mnuSair;          // "&Sair" (Ctrl+F4), clicks B_Sair

protected:
    virtual void B_SairClick();
};

// A dialog with OK and Cancel.
class TCF_Dialog_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_Dialog_Form7(QWidget* parent = nullptr);

    QToolButton* B_OK;
    QToolButton* B_Cancela;

protected:
    virtual void B_OKClick();
    virtual void B_CancelaClick();
};

// A detail window that edits one record: New, Save, Close.
class TCF_DetailGrid7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_DetailGrid7(QWidget* parent = nullptr);

    QToolButton* B_Novo;
    QToolButton* B_Grava;
    QToolButton* B_Sair;
    QMenu* Detail_PopupMenu;
    QAction* mnuNovo;      // "&Novo" (Ins), clicks B_Novo
    QAction* mnuGrava;     // "&Grava" (Ctrl+S), clicks B_Grava
    QAction* mnuSair;      // "&Sair" (Ctrl+F4), clicks B_Sair
    QMenu* Child_PopupMenu;
    QAction* mnuAdiciona;  // "&Adiciona" (Ctrl+Ins)
    QAction* mnuModifica;  // "&Modifica" (Ctrl+Enter)
    QAction* mnuExclui;    // "&Exclui" (Ctrl+Del)

protected:
    // Starts a new record the way the window started when shown: runs the
    // on-show handler again; a window without one ignores it.
    virtual void B_NovoClick();
    virtual void B_GravaClick() {}
    virtual void B_SairClick();
};
