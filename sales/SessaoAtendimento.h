#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace db {
class Connection;
}

class QTimer;

// Calls in progress (VELNO_CRM.SESSAO_ATENDIMENTO): while a call window is
// open its attendance holds a row that says which login holds the customer
// and when the program last said it is still there.
//
// - Two agents, one customer: other agents' work lists show the customer as
//   being attended (by whom, since when); starting a call on it says so and
//   asks. The row goes when the call ends.
// - Expiry: a row not renewed for kValidadeSegundos (the stand-in's
//   VELNO_CRM.VALIDADE_SESSAO_ATENDIMENTO, 2 minutes) is dead. The module
//   renews every kRenovacaoSegundos while the call is open, so only a program
//   that ended without closing its call (crash, power cut, host killed)
//   leaves a dead row, and nobody is locked out for longer than that.
// - Interrupted calls: a dead row whose attendance has no end, or any row of
//   the agent's own login, is a call to resume: starting the call again takes
//   the row over and reuses the attendance (its start, so the elapsed time
//   counts from the original start) and the open order the call left.
namespace sales::sessao_atendimento {

constexpr int kValidadeSegundos = 120;
constexpr int kRenovacaoSegundos = 30;

struct Chamada {
    double idAtendimento = 0;
    QString usuario;          // the login holding the call
    QString nome;             // the call's agent's name (the login when none)
    QDateTime desde;          // when the row was taken
    QDateTime inicioAtendimento;
    bool viva = false;        // renewed within the expiry time
    bool encerrada = false;   // the attendance has an end
    double idAgenteVendas = 0;
    double sequencialPedido = 0; // the open order the call left; 0 when none
    QString texto;            // "Nome desde 17/12/2026 14:05"
};

// The rows of a customer in a company, newest first (one statement).
QList<Chamada> chamadas(db::Connection& c, double codigoEmpresa, double codigoCliente);

enum class Decisao {
    Livre,         // start a new call
    EmAtendimento, // another login's live call: ask before starting anyway
    Interrompida,  // resume the call found
};
struct Situacao {
    Decisao decisao = Decisao::Livre;
    Chamada chamada;
};
// What starting a call on the customer does, from its rows and the login
// that starts: a row of the same login (its own interrupted call, even
// within the expiry time) or a dead row without an end resumes; another
// login's live row asks; anything else is free.
Situacao situacao(const QList<Chamada>& chamadas, const QString& usuario);

// The question asked before starting a call on a customer being attended.
QString perguntaEmAtendimento(const Chamada& c);
// What the agent is told when a call is resumed.
QString avisoRetomada(const Chamada& c);

// A new call's row (inside the caller's transaction when one is open).
void toma(db::Connection& c, double idAtendimento, double codigoEmpresa, double codigoCliente);
// Takes over the row of a call to resume: true when it was still as found
// (dead or this login's), false when another program took it meanwhile.
bool retoma(db::Connection& c, double idAtendimento);
// Renews the row; a row that is gone is not made again.
void renova(db::Connection& c, double idAtendimento);
// The call ended: its row goes.
void libera(db::Connection& c, double idAtendimento);

// Renews a call's row every kRenovacaoSegundos while it lives (the event
// loop of the call window runs it). A renewal never runs inside the module's
// open transaction (it waits for the next tick) and a failure is logged,
// never shown: the row then expires as a crashed program's would.
class Renovacao {
public:
    Renovacao(db::Connection& c, double idAtendimento);
    ~Renovacao();
    Renovacao(const Renovacao&) = delete;
    Renovacao& operator=(const Renovacao&) = delete;
    void renovaAgora();

private:
    db::Connection& m_conn;
    double m_id;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace sales::sessao_atendimento
