/*
 * Builds the plain data grid, which owns its model and its pop-up menu and links the row selection
 * to the dataset cursor.
 */
#include "framework/DataGrid.h"

#include <QContextMenuEvent>
#include <QHeaderView>

namespace fw {

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent), m_model(new DataSetModel(this)), m_popup(new GridPopup(this))
{
    setModel(m_model);
    // setModel must come first, because linkSelection throws unless the view's selection model is
    // over m_model.
    m_model->linkSelection(selectionModel());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    applyGridStyle(this, GridStyle::Default());
    // The row height is the style font's line height plus 5 pixels.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(GridStyle::Default().font).height() + 5);
}

void DataGrid::contextMenuEvent(QContextMenuEvent* event)
{
    m_popup->popup(event->globalPos());
    event->accept();
}

} // namespace fw
