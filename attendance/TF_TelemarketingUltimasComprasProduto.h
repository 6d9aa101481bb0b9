#pragma once
#include "framework/BaseForms.h"

class QComboBox;
class QLabel;
class TF_TelemarketingAtendimento;

namespace db {
class ClientDataSet;
}
namespace fw {
class BandedGrid;
}
namespace sales {
class TDMTelemarketing;
}

namespace attendance {
// The call window's "&Últimas Compras": the last sales of the price list's
// current product to the call's customer, modal.
void abreUltimasComprasProduto(TF_TelemarketingAtendimento& janela);
} // namespace attendance

// "Últimas Comras Produto": the customer's last invoiced sales of the product
// the call's price list is on (the data module's CDS_UltimasComprasProduto),
// the last 10, 20, 50 or all of them, with the averages of the unit value
// and of the weight.
class TF_TelemarketingUltimasComprasProduto : public TCF_Single_Form7 {
    Q_OBJECT
public:
    TF_TelemarketingUltimasComprasProduto(sales::TDMTelemarketing& dm, double codigoCliente, QWidget* parent = nullptr);

    QComboBox* cbVendas;
    fw::BandedGrid* grdUltimasCompras;
    QLabel* lblMediaValorUnitario;
    QLabel* lblMediaPeso;

    // Reads the list again for the combo's choice (closing the combo does).
    void atualiza();
    // NUMERO_LINHAS of the combo's item: 10, 20, 50, 0 for "Todas".
    int numeroLinhas() const;

private:
    void mostraMedias();

    sales::TDMTelemarketing& m_dm;
    double m_cliente;
};
