/*
 * Supplies the text of the no-items question, and closes a call with default
 * ParametrosEncerramento by handing the whole sequence to encerrarAtendimento.
 */
#include "attendance/EncerramentoAtendimento.h"

#include "attendance/FinalizacaoJanela.h"

namespace attendance {

const char* perguntaSemItens()
{
    return "Atenção! Não foram informados itens para o atendimento. Confirma o encerramento do atendimento?";
}

bool encerraAtendimentoSemPedido(TF_TelemarketingAtendimento& janela)
{
    return encerrarAtendimento(janela, {});
}

} // namespace attendance
