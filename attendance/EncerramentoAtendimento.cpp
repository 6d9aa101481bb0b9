#include "attendance/EncerramentoAtendimento.h"

#include "attendance/TF_TelemarketingAtendimento.h"
#include "attendance/TF_TelemarketingFinalizar.h"
#include "db/ClientDataSet.h"
#include "framework/Abort.h"
#include "framework/Dialogs.h"
#include "sales/RegistroOcorrencia.h"
#include "sales/TDMTelemarketing.h"

#include <QMessageBox>

namespace attendance {

const char* perguntaSemItens()
{
    return "Atenção! Não foram informados itens para o atendimento. Confirma o encerramento do atendimento?";
}

namespace {

bool temItens(TF_TelemarketingAtendimento& janela)
{
    const db::ClientDataSet* itens = janela.dm().CDS_Item;
    return itens && itens->isActive() && !itens->isEmpty();
}

} // namespace

bool encerraAtendimentoSemPedido(TF_TelemarketingAtendimento& janela)
{
    try {
        if (!temItens(janela) &&
            fw::Dialogs::question(QString(), QString::fromUtf8(perguntaSemItens()), QMessageBox::Yes | QMessageBox::No) !=
                QMessageBox::Yes)
            return false;
        if (janela.modoEdicao())
            return true;
        // The closing occurrence; OK writes it and the call's end in one
        // transaction, Cancel leaves the call open.
        const ContextoAtendimento& c = janela.contexto();
        TF_TelemarketingFinalizar dialogo(&janela);
        if (!dialogo.registrarOcorrencia(sales::ContextoOcorrencia::daChamada(
                c.codigoCliente, c.codigoRepresentante, int(c.codigoEmpresa), c.idAtendimentoCallcenter, true)))
            return false;
        janela.paraTempo();
        return true;
    } catch (const fw::SilentAbort&) {
        fw::Dialogs::error(QString(), QStringLiteral("Falha ao finalizar o Atendimento!\r\nOperation aborted"));
    } catch (const std::exception& e) {
        fw::Dialogs::error(QString(), QStringLiteral("Falha ao finalizar o Atendimento!\r\n") + QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace attendance
