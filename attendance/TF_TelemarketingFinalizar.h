#pragma once
#include "framework/BaseForms.h"
#include "sales/RegistroOcorrencia.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QTimeEdit;
namespace db {
class Connection;
}
namespace fw {
class DBLookupComboBox;
}
namespace sales {
class FinalizacaoPedido;
}

// The occurrence dialog: how a call ended (the occurrence type), notes,
// whether the call was made or received and, for types that ask for one,
// when to call back, whom and at which number.
//
// Registering mode: the occurrence alone is recorded, during a call, or
// from the work list without a call.
//
// Finishing mode (finalizarAtendimento): the call ends. The occurrence's OK
// is the completion's (sales::FinalizacaoPedido::confirmaOcorrencia): with an
// order, the sale types come first, "Finalizar Venda sem Fechar Pedido" is
// offered where the work list allows it, a non-sale type or a refused
// validation asks before the order is cancelled, and the call's direction
// and end, the occurrence and the order's closing or cancellation are
// written together. Without an order (no items, or the agent ends the call
// despite errors) the caption stays "Registrar Ocorrência" and the OK writes
// the occurrence with the call's end. The rules and the writes are sales::RegistroOcorrencia;
// the window collects the inputs and shows what the rules say. Nothing is
// written until OK, and then in one short transaction (see
// sales/RegistroOcorrencia.h); Cancel therefore has nothing to undo.
//
// Every use starts from scratch: preparing the dialog makes a new
// RegistroOcorrencia for the context given, sets `finalizar` false and the
// order number to 0, and refills the lists, the notes, the contact, the phone
// and the check box. Only the call direction ("Ativa"/"Passiva") is kept
// from one use to the next, as agents work in series of the same kind.
class TF_TelemarketingFinalizar : public TCF_Dialog_Form7 {
    Q_OBJECT
public:
    // Heights of the window with and without the group "Agendamento".
    static constexpr int AlturaComAgendamento = 335;
    static constexpr int AlturaSemAgendamento = 235;

    explicit TF_TelemarketingFinalizar(QWidget* parent = nullptr);
    ~TF_TelemarketingFinalizar() override;

    // ---- entry points (registering mode)

    // Modally: the work list's "&Registar Ocorrência" (context from
    // ContextoOcorrencia::daListaTrabalho) and the end of a call without an
    // order (daChamada(..., true)). True when the occurrence was recorded;
    // `finalizar` says the same afterwards. The lists are read before the
    // window shows: a database error there propagates and no window opens.
    bool registrarOcorrencia(const sales::ContextoOcorrencia& contexto);
    // Without waiting: the call window's "&Registrar Ocorrência"
    // (daChamada(..., false)). `janelaChamada` (the modal call window)
    // becomes the parent, as a window without one would be blocked by the
    // modal call; nullptr keeps the parent the dialog has. While the dialog
    // is still open from an earlier click it is only brought to the front,
    // keeping what was typed. ocorrenciaRegistrada() follows a recorded OK
    // (the call window may reload its occurrences).
    void mostrarRegistro(const sales::ContextoOcorrencia& contexto, QWidget* janelaChamada = nullptr);

    // ---- entry point (finishing mode)

    // Modally, for the closing sequence `finalizacao` (which says whether an
    // order is being closed). `permiteSemFechar`: the work list allows a
    // sale to end without closing its order. True when the occurrence was
    // recorded. A question answered No, or a failed OK (its error box
    // shown), keeps the dialog open with what was typed.
    bool finalizarAtendimento(sales::FinalizacaoPedido& finalizacao, const sales::ContextoOcorrencia& contexto,
                              bool permiteSemFechar);

    // The current use's rules and outcome (nullptr before the first use).
    const sales::RegistroOcorrencia* registro() const { return m_registro.get(); }

    // ---- fields of the dialog
    // The mode: false registers. OK sets it true, Cancel false, so a caller
    // that showed the dialog modally reads the confirmation from it.
    bool finalizar = false;
    // Set when an order failed its validation and the agent accepted its
    // cancellation (closing an order); cleared at every OK.
    bool ConfirmaFechamentoPedido = false;
    // The order of the call (closing an order); 0 in registering mode.
    double sequencial_pedido = 0;

    // ---- controls, top to bottom
    QRadioButton* rbAtiva;
    QRadioButton* rbPassiva;
    QLabel* Label1;
    fw::DBLookupComboBox* DBLookupComboBox1;
    QLabel* lblObservacoes;
    QPlainTextEdit* Memo1;
    QFrame* pnlFinalizarVendaSemFecharPedido;
    QCheckBox* ckbFinalizarVendaSemFecharPedido;
    QGroupBox* GroupBox1;
    QDateEdit* edtdata;
    QTimeEdit* edthora;
    QComboBox* ComboBox1;
    QComboBox* cxLookupComboBox1;

signals:
    void ocorrenciaRegistrada(double idAtendimentoCallcenter);

public slots:
    void done(int result) override;

protected:
    void B_OKClick() override;
    void B_CancelaClick() override;

private:
    void prepara(const sales::ContextoOcorrencia& contexto, sales::FinalizacaoPedido* finalizacao = nullptr,
                 bool permiteSemFechar = false);
    // OK in finishing mode.
    void confirmaFinalizacao();
    void FormShow();
    void inicializa_formulario();
    // The choice of an occurrence (the selector changed, or the first type
    // at preparation).
    void escolheOcorrencia(bool inicial);
    void mostraAgendamento(bool mostra);
    void corContatoTelefone(bool branco);
    sales::DadosOcorrencia dadosDigitados() const;
    db::Connection& conn() const;

    std::unique_ptr<sales::RegistroOcorrencia> m_registro;
    sales::FinalizacaoPedido* m_finalizacao = nullptr; // finishing mode: the closing sequence of this use
    bool m_preparando = false;
};
