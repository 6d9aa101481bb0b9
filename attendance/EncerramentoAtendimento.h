#pragma once

class TF_TelemarketingAtendimento;

namespace attendance {

// The call's closing sequence while orders cannot be taken yet (the call
// has no items): asks to end the call without items, then, for a new
// order's call, the closing occurrence, recorded at OK together with the
// call's end; an edited order's call closes at once. True when the call may
// end. Errors are shown as "Falha ao finalizar o Atendimento!" and keep the
// call open. The order-completion sequence replaces it.
bool encerraAtendimentoSemPedido(TF_TelemarketingAtendimento& janela);

// The question asked when the call has no items.
const char* perguntaSemItens();

} // namespace attendance
