#pragma once

class TF_TelemarketingAtendimento;

namespace attendance {

// The call's closing sequence with the work list's defaults (a sale always
// closes its order; no cancellation type): attendance::encerrarAtendimento
// (FinalizacaoJanela.h). Callers that know the work list's parameters call
// that one.
bool encerraAtendimentoSemPedido(TF_TelemarketingAtendimento& janela);

// The question asked when the call has no items.
const char* perguntaSemItens();

} // namespace attendance
