/*
 * Implements a table view over a client dataset whose header can group columns under band
 * captions, whose row indicator marks the current row with an arrow, and whose footer shows a sum,
 * count, minimum or maximum per column. BandedGrid owns a DataSetModel, the BandHeader, the
 * GridFooter and a popup, and keeps column and band definitions in m_columns and m_bands. Each
 * change to column names or captions passes through m_model->setColumns, and the resulting model
 * reset runs applyColumns, which reapplies widths and hidden state. updateGeometries reserves the
 * footer's strip as a bottom viewport margin and places the footer under the rows. Filters are row
 * predicates installed on the dataset, and the current row is kept if it still passes.
 */
#include "framework/BandedGrid.h"

#include "framework/DisplayMask.h"
#include "db/FieldStorage.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

namespace fw {

namespace {

const QColor BorderDark(0x80, 0x80, 0x80);
const QColor BorderLight(0xFF, 0xFF, 0xFF);

// Raised 3D edge of header cells.
void drawRaised(QPainter* p, const QRect& r)
{
    p->setPen(BorderLight);
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.topLeft(), r.bottomLeft());
    p->setPen(BorderDark);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
}

// Sunken edge of footer summary cells.
void drawSunken(QPainter* p, const QRect& r)
{
    p->setPen(BorderDark);
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.topLeft(), r.bottomLeft());
    p->setPen(BorderLight);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
}

// "%needle%" without regard to letter case, for an ASCII needle already in
// lower case; the stored text is UTF-8 (its non-ASCII bytes never match an
// ASCII needle byte).
bool containsAsciiFold(std::string_view hay, const QByteArray& needle)
{
    const std::size_t n = std::size_t(needle.size());
    if (n == 0)
        return true;
    if (hay.size() < n)
        return false;
    // The first needle byte is checked alone before the inner loop, so most start positions cost
    // one comparison.
    const char first = needle[0];
    // Each start position with room for the whole needle is tried, and only A–Z bytes are folded.
    // For example, 'NATAL' matches 'tal' at offset 2.
    for (std::size_t i = 0; i + n <= hay.size(); ++i) {
        char c = hay[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != first)
            continue;
        std::size_t k = 1;
        for (; k < n; ++k) {
            char d = hay[i + k];
            if (d >= 'A' && d <= 'Z')
                d = char(d + 32);
            if (d != needle[int(k)])
                break;
        }
        if (k == n)
            return true;
    }
    return false;
}

// Row indicator: the current row gets a small arrow.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(BandedGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
    }
    // The fixed 14-pixel width leaves room for the arrow only.
    QSize sizeHint() const override { return QSize(14, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override
    {
        const GridStyle& s = m_grid->gridStyle();
        p->fillRect(rect, s.indicator);
        drawRaised(p, rect.adjusted(0, 0, -1, -1));
        // Only the current row's section gets the arrow; bindModelSignals repaints this header
        // whenever the current row changes.
        if (m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == logicalIndex) {
            const QPoint c = rect.center();
            // A triangle 4 pixels wide and 8 high pointing right, centred on the section.
            const QPolygon arrow({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)});
            p->setPen(Qt::NoPen);
            p->setBrush(s.indicatorText);
            p->drawPolygon(arrow);
        }
    }

private:
    BandedGrid* m_grid;
};

} // namespace

// ---------------------------------------------------------------------------
// BandHeader

BandHeader::BandHeader(BandedGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    // BandedGrid's constructor turns clicking back on, so titles sort.
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int BandHeader::bandRowHeight() const
{
    return QFontMetrics(m_grid->gridStyle().bandFont).height() + 6;
}

QSize BandHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The column-title row is the grid font height plus 8. The band row is added only while some
    // band is visible, for example 13 + 8 + 13 + 6 = 40 with both fonts 13 pixels high.
    const int columnRow = QFontMetrics(m_grid->gridStyle().font).height() + 8;
    s.setHeight(columnRow + (m_grid->hasBands() ? bandRowHeight() : 0));
    return s;
}

QRect BandHeader::bandRect(int band) const
{
    // The span starts empty (left > right) and each visible column of the band widens it. A band
    // with no visible columns therefore gives an empty rect, and viewport positions make the rect
    // follow horizontal scrolling.
    int left = INT_MAX, right = INT_MIN;
    const auto& columns = m_grid->gridColumns();
    for (int logical = 0; logical < count() && logical < static_cast<int>(columns.size()); ++logical) {
        if (columns[static_cast<std::size_t>(logical)].band != band || isSectionHidden(logical))
            continue;
        const int x = sectionViewportPosition(logical);
        left = std::min(left, x);
        right = std::max(right, x + sectionSize(logical));
    }
    if (left > right)
        return {};
    return QRect(left, 0, right - left, bandRowHeight());
}

void BandHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const
{
    const GridStyle& s = m_grid->gridStyle();
    const auto& columns = m_grid->gridColumns();
    QRect r = rect;
    // Columns inside a band leave the top row to paintEvent's band caption and fill only the part
    // below it. Columns with band < 0 fill the full height.
    const bool inBand = m_grid->hasBands() && logicalIndex < static_cast<int>(columns.size())
                        && columns[static_cast<std::size_t>(logicalIndex)].band >= 0;
    if (inBand)
        r.setTop(rect.top() + bandRowHeight());
    p->save();
    p->fillRect(r, s.header);
    drawRaised(p, r.adjusted(0, 0, -1, -1));
    p->setFont(s.font);
    p->setPen(s.headerText);
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QRect textRect = r.adjusted(4, 0, -4, 0);
    QRect captionRect = textRect;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        // A small triangle at the right: up ascending, down descending.
        const int h = 4;
        const QPoint c(textRect.right() - h, r.center().y());
        const QPolygon tri = sortIndicatorOrder() == Qt::AscendingOrder
                                 ? QPolygon({QPoint(c.x() - h, c.y() + h / 2), QPoint(c.x() + h, c.y() + h / 2),
                                             QPoint(c.x(), c.y() - h / 2)})
                                 : QPolygon({QPoint(c.x() - h, c.y() - h / 2), QPoint(c.x() + h, c.y() - h / 2),
                                             QPoint(c.x(), c.y() + h / 2)});
        p->setBrush(s.headerText);
        p->drawPolygon(tri);
        // The caption is shortened by the triangle's width (2 * h) plus 4 pixels, so text never
        // runs under the triangle.
        captionRect.setRight(textRect.right() - 2 * h - 4);
    }
    // A caption may have several lines (a code above a name): each is elided on its own.
    QStringList linhas = text.split(u'\n');
    for (QString& linha : linhas)
        linha = QFontMetrics(s.font).elidedText(linha, Qt::ElideRight, captionRect.width());
    p->drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter, linhas.join(u'\n'));
    p->restore();
}

void BandHeader::paintEvent(QPaintEvent* event)
{
    // Band captions are painted after the base header so they cover the top strip of their
    // columns' sections.
    QHeaderView::paintEvent(event);
    if (!m_grid->hasBands())
        return;
    const GridStyle& s = m_grid->gridStyle();
    QPainter p(viewport());
    p.setFont(s.bandFont);
    const auto& bands = m_grid->bands();
    for (int b = 0; b < static_cast<int>(bands.size()); ++b) {
        const GridBand& band = bands[static_cast<std::size_t>(b)];
        if (!band.visible)
            continue;
        const QRect r = bandRect(b);
        if (r.isEmpty())
            continue;
        // An invalid band colour falls back to the style's band colours.
        p.fillRect(r, band.color.isValid() ? band.color : s.bandHeader);
        drawRaised(&p, r.adjusted(0, 0, -1, -1));
        p.setPen(band.textColor.isValid() ? band.textColor : s.bandHeaderText);
        QFont font = s.bandFont;
        font.setBold(band.boldText);
        p.setFont(font);
        // Centred on the part of the band that is in view, so a band half
        // scrolled away keeps its caption readable.
        const QRect textRect = r.intersected(viewport()->rect()).adjusted(4, 0, -4, 0);
        p.drawText(textRect, Qt::AlignCenter, QFontMetrics(font).elidedText(band.caption, Qt::ElideRight, textRect.width()));
    }
}

// ---------------------------------------------------------------------------
// GridFooter

GridFooter::GridFooter(BandedGrid* grid) : QWidget(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("footer"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect GridFooter::cellRect(int logical) const
{
    QHeaderView* header = m_grid->horizontalHeader();
    const auto& columns = m_grid->gridColumns();
    // Only visible, defined columns that have a summary get a cell.
    if (logical < 0 || logical >= header->count() || header->isSectionHidden(logical)
        || logical >= static_cast<int>(columns.size())
        || columns[static_cast<std::size_t>(logical)].summary == SummaryKind::None)
        return {};
    // The footer also spans the area under the row indicator, so cell x positions are shifted by
    // its width. The 1–3 pixel insets leave room for the sunken edge.
    const int offset = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
    return QRect(offset + header->sectionViewportPosition(logical) + 1, 2, header->sectionSize(logical) - 3,
                 height() - 5);
}

void GridFooter::paintEvent(QPaintEvent*)
{
    const GridStyle& s = m_grid->gridStyle();
    QPainter p(this);
    p.fillRect(rect(), s.footer);
    const int offset = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
    p.setFont(s.font);
    // Clipping at the indicator's width stops cells scrolled to the left from painting into the
    // area under the row indicator.
    p.setClipRect(QRect(offset, 0, width() - offset, height()));
    for (int logical = 0; logical < m_grid->horizontalHeader()->count(); ++logical) {
        const QRect cell = cellRect(logical);
        if (cell.isEmpty() || cell.right() < offset || cell.left() > width())
            continue;
        drawSunken(&p, cell);
        p.setPen(s.footerText);
        p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, m_grid->footerText(logical));
    }
}

// ---------------------------------------------------------------------------
// BandedGrid

BandedGrid::BandedGrid(QWidget* parent)
    : QTableView(parent), m_model(new DataSetModel(this)), m_header(new BandHeader(this)), m_footer(new GridFooter(this)),
      m_popup(new GridPopup(this)), m_style(GridStyle::Default2())
{
    // The header and row indicator are installed before setModel so that they receive the model.
    // linkSelection then gets the selection model that setModel creates.
    setHorizontalHeader(m_header);
    setVerticalHeader(new RowIndicator(this));
    setModel(m_model);
    m_model->linkSelection(selectionModel());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setShowGrid(true);
    // m_style is already set in the initialiser; this call applies it to the widget, including the
    // row heights.
    setGridStyle(m_style);
    // A click on a column title sorts by it: ascending, descending, then back
    // to the order the rows came in.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_header->setSortIndicatorClearable(true);
    m_header->setSectionsClickable(true);
    setSortingEnabled(true);
    bindModelSignals();
}

BandedGrid::~BandedGrid() = default;

void BandedGrid::bindModelSignals()
{
    // Footer summaries depend on rows, values, widths and column order, so any of those changes
    // repaints the footer.
    auto refresh = [this] { m_footer->update(); };
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns(); // the header forgets widths and hidden sections on a reset
        m_footer->update();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, refresh);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, refresh);
    connect(m_model, &QAbstractItemModel::dataChanged, this, refresh);
    connect(m_header, &QHeaderView::sectionResized, this, refresh);
    connect(m_header, &QHeaderView::sectionMoved, this, refresh);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { verticalHeader()->viewport()->update(); });
}

void BandedGrid::setDataSet(db::ClientDataSet* dataSet)
{
    // applyColumns reapplies widths and hidden state to whatever columns the new dataset gives the
    // model.
    m_model->setDataSet(dataSet);
    applyColumns();
}

void BandedGrid::setGridStyle(const GridStyle& style)
{
    m_style = style;
    applyGridStyle(this, style);
    // The band header and the row indicator paint themselves.
    horizontalHeader()->setStyleSheet(QString());
    verticalHeader()->setStyleSheet(QString());
    // Row height is the grid font height plus 5, used both as the minimum and as the default
    // height.
    const int rowHeight = QFontMetrics(style.font).height() + 5;
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    updateGeometries();
    viewport()->update();
}

bool BandedGrid::hasBands() const
{
    // The band row appears only when the style enables it and at least one band is visible.
    if (!m_style.hasBandHeader)
        return false;
    for (const GridBand& b : m_bands)
        if (b.visible)
            return true;
    return false;
}

int BandedGrid::addBand(const QString& caption)
{
    // A new band starts visible, and its index is what addColumn expects in GridColumn::band.
    m_bands.push_back({caption, true});
    updateGeometries();
    return static_cast<int>(m_bands.size()) - 1;
}

int BandedGrid::addColumn(const GridColumn& column)
{
    // Only indexes at or past the end are refused; a negative band means the column belongs to no
    // band.
    if (column.band >= static_cast<int>(m_bands.size()))
        throw std::out_of_range("BandedGrid::addColumn: band " + std::to_string(column.band) + " does not exist");
    m_columns.push_back(column);
    QStringList names, captions;
    for (const GridColumn& c : m_columns) {
        names << c.fieldName;
        captions << c.caption;
    }
    m_model->setColumns(names, captions); // resets; applyColumns follows
    return static_cast<int>(m_columns.size()) - 1;
}

void BandedGrid::setColumns(const std::vector<GridBand>& bands, const std::vector<GridColumn>& columns)
{
    // Every column is checked before anything is assigned, so a bad band index leaves the current
    // layout as it was.
    for (const GridColumn& c : columns)
        if (c.band >= static_cast<int>(bands.size()))
            throw std::out_of_range("BandedGrid::setColumns: column " + c.fieldName.toStdString()
                                    + " refers to a missing band");
    m_bands = bands;
    m_columns = columns;
    QStringList names, captions;
    for (const GridColumn& c : m_columns) {
        names << c.fieldName;
        captions << c.caption;
    }
    // The model reset that follows runs applyColumns, which applies the new widths and hidden
    // state.
    m_model->setColumns(names, captions);
}

int BandedGrid::columnOfField(const QString& fieldName) const
{
    // The match ignores letter case, and the first match wins.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void BandedGrid::setColumnVisible(const QString& fieldName, bool visible)
{
    const int c = columnOfField(fieldName);
    if (c < 0)
        throw std::invalid_argument("BandedGrid: no column for field " + fieldName.toStdString());
    m_columns[static_cast<std::size_t>(c)].visible = visible;
    applyColumns();
}

void BandedGrid::setColumnCaption(const QString& fieldName, const QString& caption)
{
    const int c = columnOfField(fieldName);
    if (c < 0)
        throw std::invalid_argument("BandedGrid: no column for field " + fieldName.toStdString());
    // An unchanged caption returns early, which avoids a model reset.
    if (m_columns[static_cast<std::size_t>(c)].caption == caption)
        return;
    m_columns[static_cast<std::size_t>(c)].caption = caption;
    QStringList names, captions;
    for (const GridColumn& col : m_columns) {
        names << col.fieldName;
        captions << col.caption;
    }
    m_model->setColumns(names, captions); // resets; applyColumns follows
}

void BandedGrid::setBandVisible(int band, bool visible)
{
    // at() throws std::out_of_range for a band index that does not exist.
    m_bands.at(static_cast<std::size_t>(band)).visible = visible;
    applyColumns();
    // Hiding the last visible band removes the band row, so the header height has to be
    // recomputed.
    updateGeometries();
}

void BandedGrid::setBandCaption(int band, const QString& caption)
{
    m_bands.at(static_cast<std::size_t>(band)).caption = caption;
    m_header->viewport()->update();
}

void BandedGrid::setBandColors(int band, const QColor& color, const QColor& textColor, bool boldText)
{
    GridBand& b = m_bands.at(static_cast<std::size_t>(band));
    b.color = color;
    b.textColor = textColor;
    b.boldText = boldText;
    m_header->viewport()->update();
}

void BandedGrid::applyColumns()
{
    if (m_columns.empty())
        return; // columns straight from the dataset's visible fields
    const QFontMetrics fm(m_style.font);
    // The loop is bounded by both lists, since the model's column count may differ from m_columns.
    for (int i = 0; i < static_cast<int>(m_columns.size()) && i < m_model->columnCount(); ++i) {
        const GridColumn& c = m_columns[static_cast<std::size_t>(i)];
        // A column in a hidden band is hidden as well, whatever its own visible flag says.
        const bool bandHidden = c.band >= 0 && !m_bands[static_cast<std::size_t>(c.band)].visible;
        setColumnHidden(i, !c.visible || bandHidden);
        int width = c.width;
        // A width of 0 or less means automatic: the title's width plus 16, but at least 48 pixels.
        // For example, a title 60 pixels wide gets 76.
        if (width <= 0)
            width = std::max(fm.horizontalAdvance(m_model->headerData(i, Qt::Horizontal).toString()) + 16, 48);
        setColumnWidth(i, width);
    }
    m_header->viewport()->update();
    m_footer->update();
}

void BandedGrid::setPictureColumn(const QString& fieldName, DataSetModel::PictureFunction fn)
{
    m_model->setPictureColumn(fieldName, std::move(fn));
    viewport()->update();
}

// --- footer ------------------------------------------------------------------

void BandedGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    updateGeometries();
}

int BandedGrid::footerHeight() const
{
    // The footer is the grid font height plus 10 when shown, otherwise 0, which also removes its
    // margin.
    return m_footerVisible ? QFontMetrics(m_style.font).height() + 10 : 0;
}

QString BandedGrid::footerText(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return {};
    const GridColumn& c = m_columns[static_cast<std::size_t>(column)];
    db::ClientDataSet* ds = dataSet();
    if (c.summary == SummaryKind::None || !ds || !ds->isActive())
        return {};
    db::Field* f = ds->findField(c.fieldName);
    if (!f)
        return {};
    try {
        // Without a summaryFormat, Sum, Min and Max use the field's own display format, while
        // Count always uses summaryFormat, empty or not.
        const DisplayMask mask(c.summaryFormat.isEmpty() && c.summary != SummaryKind::Count ? f->displayFormat()
                                                                                            : c.summaryFormat);
        switch (c.summary) {
        case SummaryKind::Sum:
            return mask.format(ds->sum(c.fieldName));
        case SummaryKind::Count:
            return mask.format(static_cast<std::int64_t>(ds->countNonNull(c.fieldName)));
        case SummaryKind::Min:
            return mask.format(ds->minValue(c.fieldName));
        case SummaryKind::Max:
            return mask.format(ds->maxValue(c.fieldName));
        case SummaryKind::None:
            break;
        }
    } catch (const std::exception& e) {
        // An error from the dataset or the mask is logged and leaves the cell blank, so painting
        // the footer never throws.
        qWarning().noquote() << "footer of" << c.fieldName << ":" << e.what();
    }
    return {};
}

// --- geometry ----------------------------------------------------------------

void BandedGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Stops here while m_footer is still unset.
    if (!m_footer)
        return;
    // Room for the footer under the rows (QTableView sets the other margins).
    QMargins margins = viewportMargins();
    const int fh = footerHeight();
    // Margins are set only when they differ, because setViewportMargins lays out the scroll area
    // again.
    if (margins.bottom() != fh) {
        margins.setBottom(fh);
        setViewportMargins(margins);
    }
    const QRect vg = viewport()->geometry();
    // The row indicator is refitted to the shortened viewport so that it ends above the footer.
    if (verticalHeader()->isVisible())
        verticalHeader()->setGeometry(vg.left() - verticalHeader()->width(), vg.top(), verticalHeader()->width(),
                                      vg.height());
    // Rows scroll per pixel: the range follows the shortened viewport.
    const int contentHeight = verticalHeader()->length();
    verticalScrollBar()->setPageStep(vg.height());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - vg.height()));
    const int left = verticalHeader()->isVisible() ? vg.left() - verticalHeader()->width() : vg.left();
    // The footer starts at the indicator's left edge and sits just below the viewport, spanning to
    // its right edge.
    m_footer->setGeometry(left, vg.bottom() + 1, vg.right() - left + 1, fh);
    m_footer->setVisible(fh > 0);
    m_footer->raise();
    m_footer->update();
}

void BandedGrid::contextMenuEvent(QContextMenuEvent* event)
{
    m_popup->popup(event->globalPos());
    event->accept();
}

void BandedGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves footer cells; vertical scrolling leaves them where they are.
    if (dx != 0)
        m_footer->update();
}

// --- grid-side filter ----------------------------------------------------------

void BandedGrid::setGridFilter(RowFilter filter)
{
    db::ClientDataSet* ds = dataSet();
    // The flag follows the filter even when no dataset is bound yet.
    m_hasGridFilter = static_cast<bool>(filter);
    if (!ds) 
        return;
    // The current row is bookmarked before the predicate changes the visible rows, and it is
    // restored only when it still passes (rowOf >= 0).
    const db::RowId keep = ds->isActive() ? ds->bookmark() : -1;
    ds->setRowPredicate(std::move(filter));
    if (keep >= 0 && ds->isActive() && ds->rowOf(keep) >= 0)
        ds->gotoBookmark(keep);
    m_footer->update();
}

void BandedGrid::setTextFilter(const QStringList& fields, const QString& text)
{
    db::ClientDataSet* ds = dataSet();
    const QString needle = text.trimmed();
    // Blank text clears the filter instead of matching everything through a predicate.
    if (!ds || needle.isEmpty()) {
        setGridFilter(nullptr);
        return;
    }
    struct Col {
        int index;
        DisplayMask mask;
    };
    std::vector<Col> cols;
    for (const QString& name : fields) {
        db::Field& f = ds->fieldByName(name);
        // Display masks are built once here rather than for each row.
        cols.push_back({f.index(), DisplayMask(f.displayFormat())});
    }
    // A row matches when the displayed text of any listed field contains the needle, ignoring
    // case, so the filter matches what the user sees. Null values never match.
    setGridFilter([cols, needle](const db::ClientDataSet& d, db::RowId id) {
        for (const Col& c : cols) {
            const QVariant v = d.rowValue(id, c.index);
            if (!v.isNull() && c.mask.format(v).contains(needle, Qt::CaseInsensitive))
                return true;
        }
        return false;
    });
}

void BandedGrid::setFieldFilter(const QString& fieldName, FieldMatch match, const QString& text)
{
    db::ClientDataSet* ds = dataSet();
    const QString v = text.trimmed();
    if (!ds || v.isEmpty()) {
        setGridFilter(nullptr);
        return;
    }
    const db::Field& field = ds->fieldByName(fieldName);
    const int col = field.index();
    if (match == FieldMatch::Equal) {
        setGridFilter([col, v](const db::ClientDataSet& d, db::RowId id) {
            const QVariant x = d.rowValue(id, col);
            // Decimal fields compare by parsed value rather than by text, and text that does not
            // parse as a Decimal matches no Decimal row.
            if (x.metaType() == QMetaType::fromType<db::Decimal>()) {
                const auto n = db::Decimal::tryParse(v);
                return n && x.value<db::Decimal>() == *n;
            }
            // Values of every other type must equal the text exactly, case included.
            return x.toString() == v;
        });
        return;
    }
    const QByteArray needle = v.toUtf8().toLower();
    // For example, 'são' is 3 UTF-16 characters but 4 UTF-8 bytes. Equal sizes also mean that the
    // byte-wise toLower has lowered every character.
    const bool ascii = needle.size() == v.size(); // UTF-8 is longer for any other character
    if (field.type() == db::FieldType::Text && ascii) {
        setGridFilter([col, needle](const db::ClientDataSet& d, db::RowId id) {
            // This fast path scans the stored UTF-8 text in place, without building a QVariant or
            // QString for each row.
            const db::ColumnStore& st = d.storage();
            return !st.isNull(id, col) && containsAsciiFold(st.textAt(id, col), needle);
        });
    } else {
        // Other field types and non-ASCII text fall back to comparing the value converted to a
        // string, ignoring case.
        setGridFilter([col, v](const db::ClientDataSet& d, db::RowId id) {
            return d.rowValue(id, col).toString().contains(v, Qt::CaseInsensitive);
        });
    }
}

} // namespace fw
