#pragma once
#include "worklist/AcoesCliente.h"

#include <QDate>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QToolButton;
class TF_Telemarketing;
namespace db {
class ClientDataSet;
class Connection;
} // namespace db
namespace fw {
class BandedGrid;
} // namespace fw

namespace worklist {

// The windows the "Minhas Vendas" buttons open, installed by the module
// like the work list's (JanelasCliente). Each shows its window modally and
// returns when it has closed; a button stays disabled without its window.
struct JanelasVendas {
    // The order query (TF_TelemarketingConsultaPedido) of an order.
    std::function<void(TF_Telemarketing&, double sequencialPedido, double codigoEmpresa)> consultar;
    // The cancellation dialog (TF_TelemarketingPedidoCancelamento).
    std::function<void(TF_Telemarketing&, double sequencialPedido)> cancelar;
    // The call window in "Edit" mode on an order already reopened
    // (InicioChamada::sequencialPedidoRetomado; no attendance record): the
    // work list's own "atender" serves. The work list's context fields hold
    // the order's customer, agent and terms.
    std::function<void(TF_Telemarketing&, const InicioChamada&)> alterar;
};

// The "&Minhas Vendas" tab of the work list: the orders the user typed in
// a company over a period, their status (computed by the server), the
// agent's figures for the period, and consult / change / cancel.
class PainelMinhasVendas : public QWidget {
    Q_OBJECT
public:
    PainelMinhasVendas(TF_Telemarketing& janela, QWidget* parent);
    ~PainelMinhasVendas() override;

    // Fills the company box (the rows of the work list's company list) and
    // the dates (end today, start today - 30); the period box keeps "Hoje".
    void inicia(const QDate& hoje, int empresa);
    void setJanelas(JanelasVendas janelas);
    // The tab became active: the list reloads when open, else the period
    // applies.
    void ativada();

    void AbreMinhasVendas();
    void FiltraMinhasVendas();
    void AplicaPeriodo();
    void consultarPedido();
    void alterarPedido();
    void cancelarPedido();

    db::ClientDataSet* CDS_MinhasVendas() const { return m_cds.get(); }
    fw::BandedGrid* grid() const { return m_grid; }
    int empresa() const;

    QComboBox* cbEmpresaMinhasVendas;
    QComboBox* cbPeriodo;
    // Date boxes; an empty box holds its minimum date (semVdata).
    QDateEdit* edtDataInicial;
    QDateEdit* edtDataFinal;
    static bool semData(const QDateEdit* e);
    std::array<QCheckBox*, 8> ckbSituacao{};
    QCheckBox* ckbVendaOutroAgente;
    QToolButton* B_CancelarPedido;
    QToolButton* B_AlterarPedido;
    QToolButton* B_ConsultarPedido;
    QLabel* lblResumo;

private:
    void linhaMudou();
    void ajustaColunasNome();
    void atualizaResumo();
    void habilitaBotoes();
    // The current row's value of a field (invalid without a row).
    QVariant valor(const char* campo) const;
    db::Connection& conn() const;

    TF_Telemarketing& m_janela;
    std::unique_ptr<db::ClientDataSet> m_cds;
    fw::BandedGrid* m_grid;
    JanelasVendas m_janelas;
    QDate m_hoje;
};

} // namespace worklist
