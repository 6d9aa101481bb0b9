#pragma once
#include "sales/FinalizacaoPedido.h"

class TF_TelemarketingAtendimento;

namespace attendance {

// What the work list tells the closing of a call: whether a sale may end
// without closing its order (PERMITIR_SALVAR_PED_SEM_FECHAR) and the
// company's cancellation occurrence type.
struct ParametrosEncerramento {
    bool permiteFinalizarVendaSemFecharPedido = false;
    double idOcorrenciaCancelamento = 0;
};

// The call window's side of the completion sequence (sales::FinalizacaoPedido):
// the order and the call as the window holds them, and every effect the
// sequence asks for carried out on the window -- questions and boxes through
// fw::Dialogs, the header's posts through the call's data module (only
// changed columns reach the database), the order's deletion through the
// header's rule, the payment link operations through the payment core with
// the busy cursor, and the occurrence dialog in finishing mode, a new
// instance for every closing (never the one "&Registrar Ocorrência" shows).

// The order and the call of `janela` now.
sales::ContextoFinalizacao contextoFinalizacao(TF_TelemarketingAtendimento& janela, const ParametrosEncerramento& p);

// The effects on `janela` (which outlives the sequence).
sales::EfeitosFinalizacao efeitosFinalizacao(TF_TelemarketingAtendimento& janela, const ParametrosEncerramento& p);

// The stock of every item under the automatic cut, as the completion and
// the "Distribuição Rede" tab check it (only while the table negotiates
// quantities and the company cuts orders by stock): Recusa after the
// product's box; Aborta after the warning that a distributed order needs
// the box unticked; Segue otherwise.
sales::VerificacaoPedido verificaEstoqueItens(TF_TelemarketingAtendimento& janela);

// The card payment row's text while the order has no link.
QString textoAguardandoLink(); // "Aguardando geração do link."

// What the service says of the order's payment link now.
struct SituacaoLink {
    bool consultado = false;         // the service was asked and answered
    QString texto;                   // what the row shows ("Pagamento na operadora: Pago", ...)
    QString cartaoSituacao;          // the order's CARTAO_SITUACAO after the answer was recorded
    QString descricaoCartaoSituacao; // its text ("Financeiro Aprovado", ...)
};
// Asks the service for the payment of the order's link (the payment core
// records the answer on the order and in its history) and reads the order's
// status back. No link yet: nothing is asked. A refusal of the service is
// shown in a box and the row says the query failed.
SituacaoLink consultaSituacaoPagamento(TF_TelemarketingAtendimento& janela);

// "&Finalizar" and the window's close request: the whole closing sequence.
// True when the call may end; in "Insert" mode the occurrence was then
// recorded with the call's end and the window's elapsed time stops. Errors
// are shown as "Falha ao finalizar o Atendimento!" and keep the call open.
bool encerrarAtendimento(TF_TelemarketingAtendimento& janela, const ParametrosEncerramento& p);

} // namespace attendance
