#pragma once
#include "framework/BaseForms.h"

#include <memory>

class QToolButton;
namespace db {
class ClientDataSet;
class Connection;
class Provider;
class Query;
} // namespace db
namespace fw {
class DBLookupComboBox;
}

// "Selecione o Agente de Vendas": the sales agent a customer is attended,
// scheduled or given an occurrence by. The logged-in agent's own
// representative comes first, then the agent of the customer's last sale,
// then the others linked to the customer.
class TF_TelemarketingSelecionaAgente : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_TelemarketingSelecionaAgente(db::Connection& conn, QWidget* parent = nullptr);
    ~TF_TelemarketingSelecionaAgente() override;

    // No agent: message, code 0, cancelar = true. One agent: chosen without
    // the window. Several: the window with the first one preselected; the
    // agent in the box when it closes is the result (also when cancelled).
    void selecionarRepresentante(double codigoCliente, double codigoRepresentanteUltimaVenda,
                                 double& codigoRepresentanteSelecionado, QString& nomeRepresentanteSelecionado,
                                 bool& cancelar);

    db::ClientDataSet* CDS_SelecionaAgente() const { return m_cds.get(); }

    fw::DBLookupComboBox* cbAgente;
    QToolButton* B_Ok;
    QToolButton* B_Cancelar;

protected:
    bool previewKeyPress(QKeyEvent* event) override;

private:
    void B_OkClick();
    void B_CancelarClick();

    db::Connection& m_conn;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<db::Provider> m_provider;
    std::unique_ptr<db::ClientDataSet> m_cds;
    bool m_cancelar = false;
};

// Text of the message shown when a customer has no agent.
QString mensagemSemAgente();
