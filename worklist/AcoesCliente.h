#pragma once
#include "sales/EntidadesAtivas.h"
#include "sales/RegistroOcorrencia.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class TF_TelemarketingSelecionaAgente;
class TF_Telemarketing;
namespace db {
class Connection;
}

namespace worklist {

// What a started call hands the call window: the customer, the call's
// company (the work list's selected one) and agent, the row's documents and
// the attendance just recorded.
struct InicioChamada {
    double codigoCliente = 0;
    double codigoEmpresa = 0;
    QString descNomeCliente; // the company row's DESC_NOME_CLIENTE
    double codigoRepresentante = 0;
    QString cgc;
    QString cgcMatriz;
    double idEntidade = 0;
    double idAtendimentoCallcenter = 0;
    QDateTime inicioAtendimento;
    // A resumed call: the open order it left (0: a new order).
    double sequencialPedidoRetomado = 0;
};

// The customer a profile is asked for: the row's code, its CNPJ and its
// head office's ("" outside a chain).
struct PerfilSolicitado {
    double codigoCliente = 0;
    QString cgc;
    QString cgcMatriz;
};

// The windows the work list's customer actions open live above the work
// list (the call window, the occurrence dialog); the module installs them
// when it creates the work list. Without them both actions stay disabled.
struct JanelasCliente {
    // Shows the call window modally and returns when it has closed. A failed
    // opening throws with nothing left open.
    std::function<void(TF_Telemarketing&, const InicioChamada&)> atender;
    // The occurrence dialog modally; true when the occurrence was recorded.
    std::function<bool(TF_Telemarketing&, const sales::ContextoOcorrencia&)> registrarOcorrencia;
    // The customer profile modally (the 10 last orders, the session's company).
    std::function<void(TF_Telemarketing&, const PerfilSolicitado&)> perfilCliente;
    // The credit-request window modally for the customer.
    std::function<void(TF_Telemarketing&, double codigoCliente)> solicitarCredito;
};

// ---- plain rules

// A blocked customer is attended only when it has a charge type of kind 'CT'.
// `status` is the row's STATUS in any letter case.
bool statusBloqueado(const QString& status);
bool bloqueioImpedeAtendimento(const QString& status, bool temCobrancaCT);
QString mensagemClienteBloqueadoLista();
using sales::entidades::mensagemAgenteInativo;
using sales::entidades::mensagemClienteInativo;
// "Este Cliente já foi Atendido pelo Agente de Vendas "<nome>" !"
QString mensagemJaAtendido(const QString& nomeAgente);

// ---- checks on the database (read only)

// Whether the customer has a charge type of kind 'CT'.
bool temCobrancaCT(db::Connection& c, double codigoCliente);

// The customer's and the agent's entities (the order header's check).
using sales::entidades::checaEntidades;
using sales::entidades::Entidades;

// The agent's name that already attended the schedule (none when no
// attendance points to it, or for no schedule).
std::optional<QString> agenteQueAtendeu(db::Connection& c, double idAgendaCallcenter);

// The first order category the customer may buy with the agent in the
// company under the company's category filter, 0 when none, and the filter
// mode read. One statement. Throws db::DbError for a mode outside 0..3.
struct CategoriaPedido {
    int modo = 0;
    double categoria = 0;
};
CategoriaPedido categoriaPedido(db::Connection& c, double codigoEmpresa, double codigoRepresentante, double codigoCliente);

// Stamps the end of an attendance with the server clock (a call whose
// window failed to open).
void encerraAtendimento(db::Connection& c, double idAtendimentoCallcenter);

// ---- the actions (on the work list's current row)

// "&Iniciar Atendimento": the checks, the agent choice, the category check,
// the attendance record (with the removal of past unattended schedules, one
// transaction), then the call window; the list reloads once after it.
void iniciarAtendimento(db::Connection& conn, TF_Telemarketing& f, const JanelasCliente& janelas);
// "&Registar Ocorrência": refused without a schedule date (nothing read);
// the checks, the agent choice, then the occurrence dialog, which writes
// everything at OK; the list reloads after a recorded occurrence.
void registrarOcorrencia(db::Connection& conn, TF_Telemarketing& f, const JanelasCliente& janelas);
// "&Perfil do Cliente": the profile of the row's customer, or on "Minhas
// Vendas" of the selected order's customer.
void perfilCliente(TF_Telemarketing& f, const JanelasCliente& janelas);
// "Solicitar &Crédito": refused without a row (or with customer 0), else the
// credit-request window for the row's customer.
void solicitarCredito(TF_Telemarketing& f, const JanelasCliente& janelas);

} // namespace worklist
