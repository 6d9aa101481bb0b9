#pragma once
#include "framework/BaseForms.h"

#include <functional>
#include <memory>

class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TF_TelemarketingAtendimento;

namespace db {
class ClientDataSet;
class Connection;
class Provider;
class Query;
} // namespace db
namespace fw {
class BandedGrid;
}
namespace sales {
class CortesProdutos;
}

namespace attendance {

// The order of the call the cuts are recovered into: the call's price list,
// the order's payment condition and the call's item entry.
struct PedidoDaChamada {
    db::ClientDataSet* lista = nullptr; // CDS_ConsultaPrecos
    qint64 condicao = 0;                // the order's SEQUENCIAL_CONDICAO_PAGAMENTO
    // Stores the list's current row in the order (the item dialog's save).
    std::function<void(db::ClientDataSet& lista)> insere;
    // After the recovery: the call window follows its items again.
    std::function<void()> itensGravados;
};

// The call window's "&Cortes": the cuts list of the call's customer, modal,
// owned by the call window.
void abreListaCortes(TF_TelemarketingAtendimento& janela);

} // namespace attendance

// "Lista de Cortes de Produtos": the customer's cuts still to be made up
// ("Pendentes") and the discarded ones ("Descartados"); the agent discards
// flagged cuts or recovers them into the call's order. Rules in
// sales::CortesProdutos.
class TF_TelemarketingListaCortesProdutos : public TCF_Single_Form7 {
    Q_OBJECT
public:
    TF_TelemarketingListaCortesProdutos(db::Connection& conn, double codigoCliente, attendance::PedidoDaChamada pedido,
                                        QWidget* parent = nullptr);
    ~TF_TelemarketingListaCortesProdutos() override;

    db::ClientDataSet& CDS_Pendentes() const { return *m_pendentes; }
    db::ClientDataSet& CDS_Descartados() const { return *m_descartados; }

    QTabWidget* pgcCortes;
    fw::BandedGrid* grdPendentes;
    fw::BandedGrid* grdDescartados;
    QWidget* pnlSelecao;
    QPushButton* btnSelecionarTodos;
    QPushButton* btnDesmarcarTodos;
    QPushButton* btnInverterSelecao;
    QToolButton* B_Recuperar;
    QToolButton* B_Descartar;

    void B_DescartarClick();
    void B_RecuperarClick();
    // Toggles the flag of the pending row at the grid's visible row `linha`.
    void alternaMarca(int linha);

private:
    void FormShow();
    void abreListas();
    void habilitaControles();

    db::Connection& m_conn;
    double m_cliente;
    attendance::PedidoDaChamada m_pedido;
    std::unique_ptr<sales::CortesProdutos> m_regras;
    std::unique_ptr<db::Query> m_qPendentes, m_qDescartados;
    std::unique_ptr<db::Provider> m_pPendentes, m_pDescartados;
    std::unique_ptr<db::ClientDataSet> m_pendentes, m_descartados;
};
