#pragma once
#include "sales/SchedulingRules.h"
#include "sales/StatementDef.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace db {
class ClientDataSet;
class Connection;
} // namespace db

namespace sales {

class DMChain;

// Registering the outcome of a call (an occurrence) without a window: the
// lists the occurrence dialog offers, the checks of its OK and the writes.
//
// Write contract. Nothing is written before OK: opening reads the lists and
// the server clock only, and a person may keep the dialog open as long as
// they like without holding a transaction or a row lock. At OK the checks
// run first (no transaction); then everything the occurrence means is
// written in one short transaction:
//   - without a call (from the work list): the attendance record (start =
//     when the dialog opened, end = OK), the removal of the customer's past
//     schedules that never got an attendance, the call direction, the
//     occurrence and, for a type that asks for it, the return call;
//   - during a call: the direction of the call's attendance and the
//     occurrence (and its end time when the occurrence closes the call).
// A database error rolls back what this OK began (only that: a caller's
// open transaction becomes a savepoint level) and reaches the caller as
// db::DbError; the dialog stays usable and a later OK writes everything
// again, so a failed OK followed by a good one records exactly one
// occurrence. After a recorded OK, confirma() writes nothing more.
// Cancelling is simply not calling confirma(): nothing to undo.

// The direction of the call: the agent called ('A') or was called ('P').
enum class Chamada : char { Ativa = 'A', Passiva = 'P' };

// The attendance written at OK when the occurrence is registered from the
// work list, without a call: the work-list row's schedule, agent, contact
// and phone.
struct NovoAtendimento {
    double idAgendaCallcenter = 0; // the schedule answered; 0 or less: none
    double idAgenteVendas = 0;     // the row's agent, recorded on the attendance
    QString nomeContato;
    QString telefone;
};

// Whose occurrence it is, given by the caller before the dialog is shown.
struct ContextoOcorrencia {
    enum class Origem {
        ListaTrabalho,  // from the work list, without a call
        DuranteChamada, // during a call, which goes on
        FimChamada,     // the call ends with this occurrence: its end time is stamped at OK
    };
    Origem origem = Origem::ListaTrabalho;
    double codigoCliente = 0;
    double codigoRepresentante = 0;     // the agent of the occurrence (the one chosen for the call)
    int codigoEmpresa = 0;              // the call's company: the work list's selected company
    double idAtendimentoCallcenter = 0; // the call's attendance (during or at the end of a call)
    NovoAtendimento novoAtendimento;    // from the work list
    bool finalizando = false;           // an order is being closed: the sale types are listed first

    static ContextoOcorrencia daListaTrabalho(double codigoCliente, double codigoRepresentante, int codigoEmpresa,
                                              const NovoAtendimento& atendimento);
    static ContextoOcorrencia daChamada(double codigoCliente, double codigoRepresentante, int codigoEmpresa,
                                        double idAtendimentoCallcenter, bool encerraChamada);
};

// One occurrence type offered: a row of CDS_Ocorrencia.
struct TipoOcorrencia {
    QVariant id;
    QString descricao;
    bool exigeAgendamento = false; // the type asks for a return call
    bool ocorrenciaVenda = false;  // the type means a sale
    QString acao;
    QDateTime data;                // the row's DATA: the date sent with the occurrence
};

// What the dialog collected.
struct DadosOcorrencia {
    Chamada chamada = Chamada::Passiva;
    QVariant idTipoOcorrencia;
    QString observacao;
    QDateTime dataAgenda; // the return call's date and time (types that ask for one)
    QString nomeContato;
    QString telefone;
};

// What an OK did.
struct ResultadoOcorrencia {
    bool gravada = false;
    // A check refused the OK (nothing written): which one and its message.
    FalhaAgendamento falha = FalhaAgendamento::Nenhuma;
    QString mensagem;
    double idAtendimentoCallcenter = 0; // the attendance the occurrence belongs to
    QDateTime dataAgenda;               // DATA_AGENDA as sent
};

// One phone of the customer as the phone list shows it.
struct TelefoneCliente {
    QString telefone; // "(DDD)NUMBER", "(DDI)NUMBER" without DDD
    QString tipo;     // "Comercial", "Celular", ...
};

// The work list registers an occurrence only on a row that has a schedule
// date. Checked before anything else: no statement, no transaction.
bool linhaPermiteRegistro(const QVariant& dataAgenda);
QString mensagemRegistroSemAgendamento();

// The statements of the occurrence dialog, by the names the dialog knows.
QList<StatementDef> ocorrenciaStatements();

// Writes the attendance record of a customer's call, and, when it answers a
// schedule, removes the customer's other past schedules that never got an
// attendance -- both or neither (its own transaction, a savepoint inside a
// caller's). `inicio` is the call's start by the server clock; `encerrada`
// stamps its end with the server clock as well. Returns the new id
// (VELNO_CRM.SQ_ATENDIMENTO_CALLCENTER).
double registraAtendimento(db::Connection& c, double codigoCliente, int codigoEmpresa, const NovoAtendimento& a,
                           const QDateTime& inicio, bool encerrada);

// One use of the occurrence dialog: make a new one for every use, so
// nothing of an earlier occurrence (customer, attendance, lists, result)
// can reach the next.
class RegistroOcorrencia {
public:
    RegistroOcorrencia(db::Connection& c, const ContextoOcorrencia& contexto);
    ~RegistroOcorrencia();
    RegistroOcorrencia(const RegistroOcorrencia&) = delete;
    RegistroOcorrencia& operator=(const RegistroOcorrencia&) = delete;

    const ContextoOcorrencia& contexto() const { return m_ctx; }

    // Before the dialog: the types (CDS_Ocorrencia: every type but the
    // company's cancellation type, by DESCRICAO; the first one current and
    // chosen), the customer's contacts and phones, and, without a call, the
    // server clock as the attendance's start.
    void abre();

    db::ClientDataSet& CDS_Ocorrencia() const;
    QList<TipoOcorrencia> tipos() const;
    const QStringList& contatos() const { return m_contatos; }
    const QList<TelefoneCliente>& telefones() const { return m_telefones; }

    // The agent chose a type: its row becomes current; a type that asks
    // for a return call gets the date proposed for this customer
    // (RETORNA_DATA_AGENDAMENTO) as its date. Nothing for a type not offered.
    std::optional<TipoOcorrencia> escolheTipo(const QVariant& id);
    std::optional<TipoOcorrencia> tipoEscolhido() const;

    // OK. The checks: a type that is offered; for a type that asks for a
    // return call, the scheduling checks of its date (given, with a time of
    // day, not before the server clock). A refused check writes nothing and
    // says why. Then the one transaction of the write contract above.
    // DATA_AGENDA is the date given for a type that asks for a return call
    // and the type's DATA for any other. Throws db::DbError when the
    // database refuses (nothing of this OK is kept).
    ResultadoOcorrencia confirma(const DadosOcorrencia& dados);

    // The last OK's outcome (gravada once recorded).
    const ResultadoOcorrencia& resultado() const { return m_resultado; }

private:
    std::optional<TipoOcorrencia> tipoDaLinha(int row) const;
    int linhaDoTipo(const QVariant& id) const;
    FalhaAgendamento checa(const TipoOcorrencia& tipo, const QDateTime& data) const;
    // The one transaction of an OK; returns the attendance's id.
    double grava(const DadosOcorrencia& dados, const TipoOcorrencia& tipo, const QDateTime& data);

    db::Connection& m_conn;
    ContextoOcorrencia m_ctx;
    std::unique_ptr<DMChain> m_ocorrencia;
    QStringList m_contatos;
    QList<TelefoneCliente> m_telefones;
    QDateTime m_aberto; // server clock when the dialog opened (start of a work-list attendance)
    std::optional<TipoOcorrencia> m_escolhido; // the chosen type, with its proposed return date
    ResultadoOcorrencia m_resultado;
};

} // namespace sales
