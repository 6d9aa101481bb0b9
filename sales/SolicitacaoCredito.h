#pragma once
#include "sales/StatementDef.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace db {
class Connection;
class ClientDataSet;
}

namespace sales {
class DMChain;
}

// A request for a new credit limit, made from telemarketing: one pending row
// of VELNO_FIN.LIMITE_SOLICITACAO with origin "TE", and the customer's credit
// situation the agent sees beside it. Approving or refusing happens
// elsewhere in the ERP. Window-free: TF_Solicita_Alteracao_Credito wires its
// controls to these rules.
namespace sales::solicitacao {

StatementDef qSolicitarCredito(); // :CODIGO_CLIENTE (optional: null lists nothing)
StatementDef qSituacaoCliente();  // :CODIGO_CLIENTE, :SEQUENCIAL_CATEGORIA_PEDIDO (optional)

// Update table and provider flags of the request's chain: written by its
// key; the customer's columns (CGC, RAZAO_SOCIAL, NOME_FANTAZIA) and the
// situation's label are never written.
void preparaSolicitacao(DMChain& solicitacao);
// The credit situation's chain: its money columns shown with their format.
void preparaSituacao(DMChain& situacao);

// The new request row of `dadosCliente` on the (re)opened, empty dataset:
// id from VELNO_FIN.SQ_LIMITE_SOLICITACAO, the server's time, the database
// user, SITUACAO 'P', ORIGEM "TE", the customer and its CGC, RAZAO_SOCIAL,
// NOME_FANTAZIA, TIPO_PESSOA. A failing sequence stops before any row.
void preparaNovaSolicitacao(db::Connection& c, DMChain& solicitacao, double codigoCliente);

// The label of SITUACAO.
QString infoSituacao(const QString& situacao);

// Labels and mask by the customer's kind of person: "F" -> "CPF ", "Nome ",
// the CPF mask; "J" -> "CNPJ ", "Razão Social ", the CNPJ mask (which takes
// alphanumeric CNPJs); any other value: none (the window keeps its own).
struct Rotulos {
    QString documento;
    QString nome;
    QString mascara;
};
std::optional<Rotulos> rotulosPorTipoPessoa(const QString& tipoPessoa);

// The "Rede" column shows only for a chain store (head-office CNPJ set).
bool mostraRede(const QVariant& cgcMatriz);

// Checks before the request is written: the limit asked for (above zero)
// and the reason. The first missing value's message and field.
struct Recusa {
    QString mensagem;
    QString campo;
};
QString mensagemLimiteNaoInformado(); // "Informe o Limite Solicitado !"
QString mensagemMotivoNaoInformado(); // "Informe o Motivo da Solicitação !"
std::optional<Recusa> validaSolicitacao(const db::ClientDataSet& solicitacao);

// "&Grava": posts and writes the request in one transaction. Throws
// RecusaSolicitacao (nothing written, the row stays pending) or DbError.
class RecusaSolicitacao : public std::runtime_error {
public:
    explicit RecusaSolicitacao(Recusa r) : std::runtime_error(r.mensagem.toStdString()), recusa(std::move(r)) {}
    Recusa recusa;
};
void grava(db::Connection& c, db::ClientDataSet& solicitacao);

} // namespace sales::solicitacao
