#pragma once
#include "db/ClientDataSet.h"
#include "framework/DataSetModel.h"
#include "framework/GridExport.h"
#include "framework/GridStyles.h"

#include <QHeaderView>
#include <QTableView>
#include <functional>
#include <vector>

namespace fw {

class BandedGrid;

// What the footer shows under a column.
enum class SummaryKind { None, Sum, Count, Min, Max };

struct GridColumn {
    QString fieldName;
    QString caption;        // empty: the field's display label
    int band = -1;          // index from addBand(); -1: the caption fills both header rows
    int width = 0;          // pixels; 0: from the caption and the font
    bool visible = true;
    SummaryKind summary = SummaryKind::None;
    QString summaryFormat;  // display mask of the footer; empty: the field's display format
};

struct GridBand {
    QString caption;
    bool visible = true;
    // The band header's own colours (a band that stands out from the
    // others); invalid: the grid style's.
    QColor color;
    QColor textColor;
    bool boldText = false;
};

// Column header of the banded grid: a row of band captions, each spanning
// the columns of its band, above the row of column captions.
class BandHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit BandHeader(BandedGrid* grid);
    QSize sizeHint() const override;
    int bandRowHeight() const;
    // The band rectangle in viewport coordinates (empty when none of its
    // columns is visible).
    QRect bandRect(int band) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    BandedGrid* m_grid;
};

// The row-summary strip under the grid's rows; it follows the columns'
// widths, order and horizontal scrolling.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(BandedGrid* grid);
    // The summary box of a column, in footer coordinates (empty when the
    // column is hidden or has no summary).
    QRect cellRect(int logicalColumn) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BandedGrid* m_grid;
};

// A data grid over a ClientDataSet with bands, a footer of summaries, cell
// colours, hidden columns and a grid-side filter on top of the dataset's
// own filter. Columns are defined by field name; the grid follows the
// dataset cursor and moves it.
class BandedGrid : public QTableView {
    Q_OBJECT
public:
    explicit BandedGrid(QWidget* parent = nullptr);
    ~BandedGrid() override;

    void setDataSet(db::ClientDataSet* dataSet);
    db::ClientDataSet* dataSet() const { return m_model->dataSet(); }
    DataSetModel* dataModel() const { return m_model; }

    // --- bands and columns (define before or after the dataset opens)
    int addBand(const QString& caption);
    int addColumn(const GridColumn& column);
    void setColumns(const std::vector<GridBand>& bands, const std::vector<GridColumn>& columns);
    const std::vector<GridBand>& bands() const { return m_bands; }
    const std::vector<GridColumn>& gridColumns() const { return m_columns; }
    int columnOfField(const QString& fieldName) const; // -1 when not a column
    void setColumnVisible(const QString& fieldName, bool visible);
    // A column's caption, by field name (empty: the field's display label).
    void setColumnCaption(const QString& fieldName, const QString& caption);
    void setBandVisible(int band, bool visible);
    void setBandCaption(int band, const QString& caption);
    // Header colours of one band (invalid colours: the grid style's).
    void setBandColors(int band, const QColor& color, const QColor& textColor, bool boldText = false);
    bool hasBands() const;

    // --- footer
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    int footerHeight() const;
    // The text the footer shows under a column ("" without a summary).
    QString footerText(int column) const;
    GridFooter* footer() const { return m_footer; }

    // --- appearance
    void setGridStyle(const GridStyle& style);
    const GridStyle& gridStyle() const { return m_style; }
    void setCellColors(DataSetModel::CellColorFunction fn) { m_model->setCellColors(std::move(fn)); }
    void setPictureColumn(const QString& fieldName, DataSetModel::PictureFunction fn);

    // --- grid-side filter: applied on top of the dataset filter. The
    // current row stays current when it passes.
    using RowFilter = std::function<bool(const db::ClientDataSet&, db::RowId)>;
    void setGridFilter(RowFilter filter);
    void clearGridFilter() { setGridFilter(nullptr); }
    bool hasGridFilter() const { return m_hasGridFilter; }
    // Convenience: rows where any of `fields` contains `text` as it is shown
    // (display format applied), letter case ignored. Empty text clears.
    void setTextFilter(const QStringList& fields, const QString& text);
    // How setFieldFilter compares the stored value (not its display format)
    // with the text: Contains -- the text anywhere in it, letter case ignored
    // ("%text%"); Equal -- the whole value, a number as a number, anything
    // else by its text as it is.
    enum class FieldMatch { Contains, Equal };
    // Rows whose `fieldName` matches the trimmed `text`; empty text clears.
    // A search typed key by key: Contains on a text field with a plain-ASCII
    // text reads the stored text without building a value per row, so one
    // keystroke over 100,000 rows stays quick. Throws when the field is not
    // in the dataset.
    void setFieldFilter(const QString& fieldName, FieldMatch match, const QString& text);

    // --- context menu: the window's actions, then the export to CSV/XLSX
    GridPopup* popup() const { return m_popup; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void applyColumns();
    void bindModelSignals();

    DataSetModel* m_model;
    BandHeader* m_header;
    GridFooter* m_footer;
    GridPopup* m_popup;
    GridStyle m_style;
    std::vector<GridBand> m_bands;
    std::vector<GridColumn> m_columns;
    bool m_footerVisible = true;
    bool m_hasGridFilter = false;
};

} // namespace fw
