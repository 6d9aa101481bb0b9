#pragma once
#include "framework/BaseForms.h"

#include <functional>
#include <memory>

namespace db {
class Connection;
}
namespace sales {
class TDMTelemarketing;
}

namespace attendance {
class DialogSessionPrompts;
class PainelPerfilCliente;
} // namespace attendance

// "Perfil do Cliente": one customer's standing outside a call, on the call
// window's own panel (attendance::PainelPerfilCliente) over a data-module
// instance of its own (created with the window, freed with it). Cancelling
// an order of the last purchases is the cancellation window's business
// (TF_TelemarketingPedidoCancelamento, or what setCancelamento hands in;
// an empty one withdraws "Cancelar Pedidos").
class TF_TelemarketingPerfilCliente : public TCF_Single_Form7 {
    Q_OBJECT
public:
    // Cancels one order modally (the cancellation window); returns when it
    // closed, whatever it did.
    using Cancelamento = std::function<void(double sequencialPedido, QWidget* parent)>;

    explicit TF_TelemarketingPerfilCliente(db::Connection& conn, QWidget* parent = nullptr);
    ~TF_TelemarketingPerfilCliente() override;

    void setCancelamento(Cancelamento cancelamento);

    // Reads the customer's standing and shows the window modally; returns
    // when it was closed. `quantidade` last orders (0 = all), the figures and
    // receivables of `codigoEmpresa`; `cnpjMatriz` empty outside a chain.
    void carregaTelemarketingPerfilCliente(double codigoCliente, int quantidade, double codigoEmpresa,
                                           const QString& cnpj, const QString& cnpjMatriz);

    sales::TDMTelemarketing& dm() const { return *m_dm; }
    attendance::PainelPerfilCliente* pnlPerfil;

protected:
    bool previewKeyPress(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void carrega();
    void FormShow();
    void reabreUltimasCompras();
    void cancelarPedido(double sequencialPedido);

    db::Connection& m_conn;
    std::unique_ptr<attendance::DialogSessionPrompts> m_prompts;
    std::unique_ptr<sales::TDMTelemarketing> m_dm;
    Cancelamento m_cancelamento;
    double m_codigoCliente = 0;
    int m_quantidade = 10;
    double m_codigoEmpresa = 0;
    double m_empresaSessao = 0; // graphs and the "Cortes" band
    QString m_cnpj;
    QString m_cnpjMatriz;
};
