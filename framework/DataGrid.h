#pragma once
#include "framework/DataSetModel.h"
#include "framework/GridExport.h"
#include "framework/GridStyles.h"

#include <QTableView>

namespace fw {

// The plain data grid: a table view over a ClientDataSet (visible fields as
// columns) with the shared `Default` style, whole-row selection linked to
// the dataset cursor. Enter in it walks the columns (TCF_Global_Form7).
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    void setDataSet(db::ClientDataSet* dataSet) { m_model->setDataSet(dataSet); }
    db::ClientDataSet* dataSet() const { return m_model->dataSet(); }
    DataSetModel* dataModel() const { return m_model; }
    // The context menu: the window's actions, then the export to CSV/XLSX.
    GridPopup* popup() const { return m_popup; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DataSetModel* m_model;
    GridPopup* m_popup;
};

} // namespace fw
