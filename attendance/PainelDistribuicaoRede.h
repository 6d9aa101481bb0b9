#pragma once
#include "sales/DistribuicaoRede.h"
#include "sales/TDMTelemarketing.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace fw {
class BandedGrid;
}

// The "Distribuição Rede" tab of the call window: the button "Destinos" and
// the banded grid of the order's items over CDS_ItemDistribuicaoRede, a fixed
// band (product, description, units, weight, unit, distributed total, none
// editable) and the band "Distribuição" with one 3-decimal column per store
// of the order's slots (hidden, with the band, while no store is chosen).
//
// A typed quantity is checked against the row's item quantity before it is
// taken (DistribuicaoRede::recusaQuantidade): a refusal is shown and the
// cell keeps its value. An accepted cell is posted at once; the row check of
// every post (DistribuicaoRede::verificaLinha, installed on the data module
// for as long as the panel lives) shows its refusal and cancels the edit.
class PainelDistribuicaoRede : public QWidget {
    Q_OBJECT
public:
    PainelDistribuicaoRede(sales::TDMTelemarketing& dm, QWidget* parent = nullptr);
    ~PainelDistribuicaoRede() override;

    // The order shown (the header's SEQUENCIAL_PEDIDO).
    void setPedido(qint64 sequencialPedido) { m_pedido = sequencialPedido; }
    qint64 pedido() const { return m_pedido; }

    // montarGridDistribuicaoRede: completes the order's rows (items added
    // since get the order's stores), reopens the list and shows one column
    // per store of the first row.
    void montarGridDistribuicaoRede();
    // "Destinos": `antesDosDestinos` (the call window posts its header), the
    // "Rede Lojas" dialog for the order, then the grid rebuilt, also when the
    // dialog failed.
    void btnDestinosClick();
    std::function<void()> antesDosDestinos;

    // Takes a typed cell of store column `slot` on the current row: the
    // check, the value, the post. False when refused (after the message).
    bool gravaCelula(int slot, const QString& texto);

    QToolButton* btnDestinos;
    fw::BandedGrid* cxGridDistribuicaoRede;

private:
    sales::TDMTelemarketing& m_dm;
    sales::DistribuicaoRede m_regras;
    qint64 m_pedido = 0;
    int m_bandaDistribuicao = -1;
    sales::DMEventosJanela::Handler m_antesGravarAnterior;
};
