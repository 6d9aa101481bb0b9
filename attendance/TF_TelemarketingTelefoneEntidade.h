#pragma once
#include "framework/BaseForms.h"

#include <memory>

class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace db {
class Connection;
}
namespace fw {
class DataGrid;
}
namespace sales {
class DMChain;
}

// "Contatos": the e-mail, phones and contact of the customer's entity and
// its list of phone numbers, shown during the call without blocking it and
// released with the call window. Saves go through sales::cadastro: each
// phone row is checked and written when it is posted, the entity on
// "&Gravar"; a stale edit is refused naming what another agent changed.
class TF_TelemarketingTelefoneEntidade : public TCF_Single_Form7 {
    Q_OBJECT
public:
    TF_TelemarketingTelefoneEntidade(db::Connection& conn, double idEntidade, QWidget* parent = nullptr);
    ~TF_TelemarketingTelefoneEntidade() override;

    // Adding, deleting and editing phones follow the registration permission
    // (the call window's "Contatos" link sets it before showing).
    void habilitaCadastro(bool permite);

    QToolButton* B_Gravar;
    QPlainTextEdit* mmoContato;
    fw::DataGrid* grdTelefones;
    QPushButton* btnNovaLinha; // "Clique aqui para inserir um novo registro"
    QToolButton* btnIncluir;
    QToolButton* btnExcluir;

    sales::DMChain& entidade() const { return *m_entidade; }
    sales::DMChain& telefones() const { return *m_telefones; }

    void B_GravarClick();
    void incluirTelefone();
    void excluirTelefone();

protected:
    void done(int r) override;

private:
    void FormShow();
    void antesDeGravarTelefone(db::ClientDataSet& ds);
    void gravaTelefone();
    bool gravaEntidade();

    db::Connection& m_conn;
    double m_idEntidade;
    std::unique_ptr<sales::DMChain> m_entidade;
    std::unique_ptr<sales::DMChain> m_telefones;
    bool m_permite = true;
    bool m_fechando = false;
};
