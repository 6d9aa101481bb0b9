#pragma once
#include "framework/BaseForms.h"

#include <memory>
#include <span>

class QGroupBox;
class QToolButton;
class TvnDBEdit;
class TvnPesquisa;
namespace db {
class Connection;
}
namespace fw {
class DataGrid;
class DBEdit;
}
namespace sales {
class DMChain;
}

// "Local de Entrega": the current delivery place of the details window,
// shown modally by its add and change buttons. Closing it while the place
// is being edited asks whether to save (Yes saves, No drops the change,
// Cancel keeps the window open).
class TF_TelemarketingLocalEntrega : public TCF_DetailGrid7 {
    Q_OBJECT
public:
    // `gravar` saves the place (true when it was saved; it shows its own
    // messages).
    TF_TelemarketingLocalEntrega(sales::DMChain& locais, std::function<bool()> gravar, QWidget* parent = nullptr);

protected:
    void B_GravaClick() override;
    void done(int r) override;

private:
    sales::DMChain& m_locais;
    std::function<bool()> m_gravar;
};

// "Detalhes Cliente": the customer's main address, billing address and
// delivery places, shown during the call without blocking it. Every save
// goes through sales::cadastro: checked first, then written in one
// transaction only over what the agent read (a stale edit is refused naming
// what another agent changed; the change stays in the window).
class TF_TelemarketingDetalhesCliente : public TCF_DetailGrid7 {
    Q_OBJECT
public:
    TF_TelemarketingDetalhesCliente(db::Connection& conn, double codigoCliente, QWidget* parent = nullptr);
    ~TF_TelemarketingDetalhesCliente() override;

    // The call's links enable what the registration permission allows; the
    // window applies the permission again when shown.
    void habilitaCadastro(bool permite);

    QGroupBox* gbLocalEntrega;
    QGroupBox* gbCobranca;
    QGroupBox* gbPrincipal;
    fw::DataGrid* grdLocalEntrega;
    QToolButton* btnIncluir;
    QToolButton* btnExcluir;
    QToolButton* btnAlterar;
    TvnPesquisa* pesqCep;
    TvnPesquisa* pesqCepCobranca;
    TvnPesquisa* pesqUf;

    sales::DMChain& cliente() const { return *m_cliente; }
    sales::DMChain& locais() const { return *m_locais; }
    TF_TelemarketingLocalEntrega* janelaLocal() const { return m_janelaLocal; }

    // Actions of the buttons (public for the call window's tests).
    void B_GravaClick() override;
    void incluirLocal();
    void alterarLocal();
    void excluirLocal();

private:
    void FormShow();
    bool gravaCliente();
    bool gravaLocal();
    void cepSaiu(bool cobranca);
    fw::DBEdit* edit(const QString& campo, int largura = 0, bool documento = false);
    // One row of an address group: a field (with a second one beside it, or
    // its search button) under its caption.
    struct LinhaEndereco {
        const char* rotulo;
        const char* campo;
        int largura = 0;
        const char* segundo = nullptr;
        int larguraSegundo = 0;
        const char* rotuloSegundo = nullptr;
        TvnPesquisa* pesquisa = nullptr;
        bool documento = false; // a CNPJ (or CPF) edit
    };
    QGroupBox* grupoEndereco(const QString& nome, const QString& titulo, std::span<const LinhaEndereco> linhas);
    void pesquisaEscolheu(TvnPesquisa* p, const QString& campo);

    db::Connection& m_conn;
    double m_codigoCliente;
    std::unique_ptr<sales::DMChain> m_cliente;
    std::unique_ptr<sales::DMChain> m_entidade;
    std::unique_ptr<sales::DMChain> m_locais;
    TF_TelemarketingLocalEntrega* m_janelaLocal = nullptr;
    bool m_permite = false;
};
