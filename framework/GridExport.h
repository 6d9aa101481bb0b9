#pragma once
#include "db/Result.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class QTableView;

namespace fw {

// Exporting a data grid as the agent sees it: the visible columns in the
// order they are shown, the header captions (a banded grid's band caption
// before the column's), the texts with the display formats applied and only
// the rows that the dataset filter and the grid-side filter let through.
//
// CSV: UTF-8 with a byte-order mark (spreadsheets then read the accents),
// fields separated by ';' (the decimal comma of pt_BR is part of the texts),
// every field quoted by libcsv, lines ended by CR LF.
// XLSX (libxlsxwriter): one sheet, the header row frozen; numbers stay
// numbers with the column's display mask as the cell format, everything
// else is the text shown.
// Both are written to a temporary file beside the target and renamed over
// it, so a failed export never leaves a truncated file in its place.

enum class FormatoExportacao { Csv, Xlsx };

struct ColunaExportada {
    int coluna = 0;          // the model's column
    QString titulo;          // header of the exported column
    db::FieldType tipo = db::FieldType::Text; // Text when the model is not a dataset's
    QString mascara;         // the column's display mask ("" when none)
};

// The columns exported from `view`: the visible ones, in view order.
std::vector<ColunaExportada> colunasExportadas(const QTableView& view);
// The text the grid shows in a cell; a picture column gives its value.
QString textoCelula(const QTableView& view, int row, int coluna);

// Write the grid; the number of rows written. Throw std::runtime_error
// naming the cause (the target is then left as it was).
int exportaCsv(const QTableView& view, const QString& path);
int exportaXlsx(const QTableView& view, const QString& path);
// The spreadsheet number format of a display mask (",0.00;(,0.00)" ->
// "#,##0.00;(#,##0.00)"); "" when the mask has no plain number form.
QString formatoNumeroPlanilha(const QString& mascara);

// The whole action of the grid's menu: the save dialog (a QFileDialog
// named "dlgExportarGrade", run through ModalRunner so tests drive it), the
// question before replacing a file, the write under the busy cursor, and
// the message that says where the file went or why it was not written.
// True when a file was written.
bool exportaGrade(QTableView* view, FormatoExportacao formato);

// The context menu of a data grid: the window's own menu actions (when a
// window gives one), then "Exportar para CSV..." and "Exportar para Excel
// (XLSX)...". The grids own one each.
class GridPopup : public QObject {
    Q_OBJECT
public:
    explicit GridPopup(QTableView* view);
    // The window's actions shown above the export items; `antes` runs before
    // the menu shows (to enable or disable them).
    void setMenuJanela(QMenu* menu, std::function<void()> antes = {});
    // The menu as it would show now (rebuilt on every call).
    QMenu* menu();
    void popup(const QPoint& globalPos);
    QAction* acaoCsv() const { return m_csv; }
    QAction* acaoXlsx() const { return m_xlsx; }

private:
    QTableView* m_view;
    QMenu* m_menu;
    QMenu* m_janela = nullptr;
    std::function<void()> m_antes;
    QAction* m_csv;
    QAction* m_xlsx;
};

} // namespace fw
