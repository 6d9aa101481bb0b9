#pragma once
#include "framework/BaseForms.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
namespace attendance {
class DBText;
}
namespace db {
class Connection;
}
namespace fw {
class DBEdit;
}
namespace sales {
class DMChain;
}

// "Detalhes Solicitação Limite de Crédito": one new request for a customer's
// credit limit (pending, origin "TE") beside the customer's credit situation.
// The work list's "Solicitar &Crédito" opens it through its customer
// windows (the module installs them; the work list links no attendance
// window), and any window of the call can open it the same way:
//   TF_Solicita_Alteracao_Credito w(conn, parent);
//   w.dadosCliente(codigo);   // may throw: nothing shown then
//   w.showModal();
// "&Grava" checks the limit and the reason and writes the row in one
// transaction; "&Sair" writes nothing.
class TF_Solicita_Alteracao_Credito : public TCF_DetailGrid7 {
    Q_OBJECT
public:
    explicit TF_Solicita_Alteracao_Credito(db::Connection& conn, QWidget* parent = nullptr);
    ~TF_Solicita_Alteracao_Credito() override;

    // Prepares the new request for the customer (before showing).
    void dadosCliente(double ACodigoCliente);

    QLabel* lblDocumento;
    QLabel* lblNome;
    QLabel* lblDocumentoValor;
    fw::DBEdit* edtValorSolicitado;
    QPlainTextEdit* mmoMotivo;
    QGroupBox* gbSituacao;
    QGroupBox* gbEstaSolicitacao;
    QLabel* lblRede;

    sales::DMChain& solicitacao() const { return *m_solicitacao; }
    sales::DMChain& situacao() const { return *m_situacao; }

    void B_GravaClick() override;

private:
    void FormShow();
    void aplicaRotulos(const QString& tipoPessoa);

    db::Connection& m_conn;
    std::unique_ptr<sales::DMChain> m_solicitacao;
    std::unique_ptr<sales::DMChain> m_situacao;
    QList<attendance::DBText*> m_rede;
    QString m_mascara;
};
