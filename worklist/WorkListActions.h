#pragma once
#include <QString>

class TF_Telemarketing;
namespace db {
class Connection;
}

namespace worklist {

// ---- plain rules

// Whether the name column shown is "Nome Fantasia" (else "Razão Social"):
// the search box's item "Nome Fantasia" or "Razão Social" decides; any
// other item follows the company's TIPO_NOME_CLIENTE ('R' = Razão Social).
bool colunaNomeFantasia(const QString& itemPesquisa, const QString& tipoNomeCliente);
// The customer name handed to the scheduling dialog.
QString nomeClienteAgendamento(bool nomeFantasiaVisivel, const QString& nomeFantasia, const QString& razaoSocial);
// :CODIGO_REPRESENTANTE of the future-schedule list: the row's agent when
// only "Meus Clientes" are listed, else 0 (every customer).
double representanteConsulta(bool meusClientes, double idAgenteVendas);

// The message when the future-schedule list is empty.
QString mensagemSemAgendamentos();

// ---- the work-list actions (tool bar of the work list, on the current row);
// the dialogs they open work on the work list's connection, `conn`.

// "&Novo Agendamento": agent choice, then the scheduling dialog; reloads.
void novoAgendamento(db::Connection& conn, TF_Telemarketing& f);
// "&Agenda Semanal": the purchase-day dialog; reloads when saved.
void agendaSemanal(db::Connection& conn, TF_Telemarketing& f);
// "Consulta A&gendamentos": the future schedules of the selected company.
void consultaAgendamentos(db::Connection& conn, TF_Telemarketing& f);

} // namespace worklist
