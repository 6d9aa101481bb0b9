#pragma once
// One simulated agent of the load run: its own process, connection and
// login, working the calls of its own work list through the window-free
// sales core, and telling the controller what happened (LoadEventos.h).
#include <QString>

namespace load {

struct OpcoesAgente {
    QString host;            // the cluster's socket folder
    QString banco;           // the load database
    QString login, senha;    // this agent
    QString vizinhoLogin, vizinhoSenha; // the colleague who holds its order in the contention case
    qint64 codigo = 0;       // agent code (representative)
    int chamadas = 3;
    quint32 semente = 1;
    int pausaMs = 150;       // the agent's mean pause between steps
    double partCartao = 0.4; // share of card orders
    double partContencao = 0.01; // share of item steps a colleague holds the order
    double partNaoVenda = 0.1;   // share of calls that end without a sale
    int timeoutCartaoMs = 3000;  // the payment requests' time-out
};

// Runs the agent's calls; the process's exit code.
int executaAgente(const OpcoesAgente& o);

} // namespace load
