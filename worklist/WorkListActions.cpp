/*
 * Holds the work list's toolbar actions and the small rules they use. Each action reads the
 * current row of TF_Telemarketing's CDS_Telemarketing through valorLinha and opens a dialog on
 * `conn`. novoAgendamento chains the agent choice into the scheduling dialog, and it writes the
 * chosen customer and agent back into the form's codigo_cliente and codigoRepresentante.
 * agendaSemanal and novoAgendamento reload the list through CarregaClientes afterwards.
 */
#include "worklist/WorkListActions.h"

#include "framework/BandedGrid.h"
#include "db/ClientDataSet.h"
#include "worklist/DayPanel.h"
#include "framework/Dialogs.h"
#include "worklist/TF_AgendamentoTelemarketing.h"
#include "worklist/TF_Telemarketing.h"
#include "worklist/TF_TelemarketingAgendamentos.h"
#include "worklist/TF_TelemarketingDiaCompra.h"
#include "worklist/TF_TelemarketingSelecionaAgente.h"
#include "worklist/WorkListRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <memory>

namespace worklist {

bool colunaNomeFantasia(const QString& itemPesquisa, const QString& tipoNomeCliente)
{
    if (itemPesquisa == textoPesquisa(PesquisarPor::NomeFantasia))
        return true;
    if (itemPesquisa == textoPesquisa(PesquisarPor::RazaoSocial))
        return false;
    // Any other item uses the company setting. For example, "Cidade" with " R " trims to "R" and
    // gives false; an empty setting gives true.
    return tipoNomeCliente.trimmed() != QLatin1String("R");
}

QString nomeClienteAgendamento(bool nomeFantasiaVisivel, const QString& nomeFantasia, const QString& razaoSocial)
{
    return nomeFantasiaVisivel ? nomeFantasia : razaoSocial;
}

double representanteConsulta(bool meusClientes, double idAgenteVendas)
{
    // For example, an unticked "Meus Clientes" gives 0 whatever the row's agent is.
    return meusClientes ? idAgenteVendas : 0;
}

QString mensagemSemAgendamentos()
{
    return QStringLiteral("Não existe(m) agendamento(s) para a empresa selecionada! ");
}

namespace {

// A value of the work list's current row (null without one).
QVariant valorLinha(TF_Telemarketing& f, const QString& campo)
{
    db::ClientDataSet* ds = f.CDS_Telemarketing();
    if (!ds || !ds->isActive() || ds->currentRow() < 0)
        return {};
    const int c = ds->fieldIndex(campo);
    return c < 0 ? QVariant() : ds->value(ds->currentRow(), c);
}

bool temLinha(TF_Telemarketing& f)
{
    db::ClientDataSet* ds = f.CDS_Telemarketing();
    return ds && ds->isActive() && ds->currentRow() >= 0;
}

// Whether the list shows the trade name (the name the agent sees).
bool nomeFantasiaVisivel(TF_Telemarketing& f)
{
    // The visibility of the first NOME_FANTASIA column decides. A grid without that column counts
    // as visible.
    for (const auto& c : f.gridClientes()->gridColumns())
        if (c.fieldName == QLatin1String("NOME_FANTASIA"))
            return c.visible;
    return true;
}

} // namespace

void novoAgendamento(db::Connection& conn, TF_Telemarketing& f)
{
    if (!temLinha(f))
        return;
    // These are stored on the form, and selecionarRepresentante may overwrite
    // f.codigoRepresentante through its reference parameter.
    f.codigo_cliente = valorLinha(f, QStringLiteral("CODIGO_CLIENTE")).toDouble();
    f.codigoRepresentante = valorLinha(f, QStringLiteral("ID_AGENTE_VENDAS")).toDouble();
    const double agenteUltimaVenda = valorLinha(f, QStringLiteral("CODIGO_AGENTE_ULTIMA_COMPRA")).toDouble();
    const QString nomeCliente = nomeClienteAgendamento(nomeFantasiaVisivel(f), valorLinha(f, QStringLiteral("NOME_FANTASIA")).toString(),
                                                       valorLinha(f, QStringLiteral("RAZAO_SOCIAL")).toString());
    const double idAgenda = valorLinha(f, QStringLiteral("ID_AGENDA_CALLCENTER")).toDouble(); // null counts as 0

    QString nomeRepresentante;
    bool cancelar = false;
    {
        // The selector lives only inside this block, so it is destroyed before the scheduling
        // dialog opens.
        auto sel = std::make_unique<TF_TelemarketingSelecionaAgente>(conn, &f);
        sel->selecionarRepresentante(f.codigo_cliente, agenteUltimaVenda, f.codigoRepresentante, nomeRepresentante, cancelar);
    }
    // A cancelled or empty agent choice leaves without the dialog and without reloading.
    if (cancelar)
        return;

    auto dlg = std::make_unique<TF_AgendamentoTelemarketing>(conn, &f);
    dlg->incluirAgendamento(idAgenda, f.codigo_cliente, f.cbEmpresa->currentData().toDouble(), nomeCliente, f.codigoRepresentante,
                            nomeRepresentante);
    // The list reloads after the scheduling dialog closes, whatever happened in it.
    f.CarregaClientes();
}

void agendaSemanal(db::Connection& conn, TF_Telemarketing& f)
{
    if (!temLinha(f))
        return;
    auto dlg = std::make_unique<TF_TelemarketingDiaCompra>(conn, &f);
    // setarDiaCompra throws for an unknown customer. That skips both the reload and the day
    // reselection below.
    if (dlg->setarDiaCompra(valorLinha(f, QStringLiteral("CODIGO_CLIENTE")).toDouble()))
        f.CarregaClientes();
    // The day panel is selected again, saved or not. V_SemanaSelecionada counts from 1, and an
    // index outside pnlDias, or an empty slot, is skipped.
    const int k = f.V_SemanaSelecionada - 1;
    if (k >= 0 && k < int(f.pnlDias.size()) && f.pnlDias[std::size_t(k)])
        f.SelecionaDia(f.pnlDias[std::size_t(k)]);
}

void consultaAgendamentos(db::Connection& conn, TF_Telemarketing& f)
{
    auto dlg = std::make_unique<TF_TelemarketingAgendamentos>(conn, &f);
    db::ClientDataSet* ds = dlg->CDS_Agentamentos();
    ds->setParam(QStringLiteral("CODIGO_EMPRESA"), f.cbEmpresa->currentData().toDouble());
    // There is no check for a current row here. With no row the agent is 0, which lists every
    // customer's schedules.
    ds->setParam(QStringLiteral("CODIGO_REPRESENTANTE"),
                 representanteConsulta(f.ckbMeusClientes->isChecked(), valorLinha(f, QStringLiteral("ID_AGENTE_VENDAS")).toDouble()));
    ds->open();
    if (!ds->isEmpty())
        dlg->showModal();
    else
        fw::Dialogs::information(QString(), mensagemSemAgendamentos());
}

} // namespace worklist
