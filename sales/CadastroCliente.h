#pragma once
#include "sales/StatementDef.h"

#include "db/ClientDataSet.h"
#include "db/DbError.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <span>

namespace db {
class Connection;
}

namespace sales {
class DMChain;
}

// The customer's registration as the call corrects it: main and billing
// addresses, delivery places, the entity's contacts and phones. Window-free:
// the details and contacts windows wire their controls to these rules.
//
// Write-back contract. Every save writes in one short transaction, and only
// over what the agent read: the rows to be written are locked and compared,
// column by column, with the values read; when another agent has committed a
// change since, nothing is written and ConflitoCadastro names the columns
// that changed (the agent reopens the window to see them). The providers
// identify the rows by the values read as well, so a write never lands on a
// row someone else changed. The customer's address copied to its entity is
// checked the same way against the entity's values read with the customer.
namespace sales::cadastro {

// ---- statements
StatementDef qCliente();          // :CODIGO_CLIENTE, the customer's registration columns
StatementDef qLocalEntrega();     // :CODIGO_CLIENTE, the delivery places
StatementDef qEntidadeEndereco(); // :ID_ENTIDADE, the entity columns the customer's save rewrites
StatementDef qEntidade();         // :ID_ENTIDADE, the contacts dialog's entity
StatementDef qTelefones();        // :ID_ENTIDADE, the entity's phones with DESCRICAO_TIPO

// Columns of the entity rewritten from the customer's main address.
const QStringList& colunasEntidadeEndereco();

// Sets the chain's update table and, at every open, its provider flags:
// every written column identifies the row by its value read (joined and
// computed columns are never written), and captions that name the columns.
void preparaCliente(DMChain& cliente);
void preparaLocalEntrega(DMChain& locais);
void preparaEntidadeEndereco(DMChain& entidade);
void preparaEntidade(DMChain& entidade);
void preparaTelefones(DMChain& telefones);

// ---- phone types, in the drop-down's order
struct TipoTelefone {
    const char* codigo;    // "RC"
    const char* descricao; // "Recado"
};
std::span<const TipoTelefone> tiposTelefone();
QStringList descricoesTipoTelefone();
// The code of a label; none for any other text.
std::optional<QString> codigoTipoTelefone(const QString& descricao);
QString mensagemTipoTelefoneInvalido(); // "Tipo de Telefone inválido!"

// ---- the CEP look-up (first row of VELNO_FIN.CEP joined to its city)
struct Cep {
    QString logradouro;
    QString uf;
    QString descricao; // the city's name
};
std::optional<Cep> buscaCep(db::Connection& c, const QString& cep);
// Whether leaving the CEP edit looks it up: the dataset is in edit and the
// CEP differs from the value it had when read.
bool cepAlterado(const QVariant& lido, const QVariant& atual);
// A found CEP fills street, city and state and clears number and district:
// of the main address (cobranca = false) or of the billing address.
void aplicaCep(db::ClientDataSet& cliente, const Cep& cep, bool cobranca);

// ---- checks on save, in the order the fields appear; the first failure
struct Recusa {
    QString mensagem;
    QString campo; // the field to focus
};
QString mensagemCnpjInvalido();  // "O CNPJ Informado é Inválido !"
QString mensagemCpfInvalido();   // "O CPF Informado é Inválido !"
QString mensagemCepInvalido();   // "O CEP Informado é Inválido !"
QString mensagemEmailInvalido(); // "O E-mail Informado é Inválido !"
QString mensagemFoneInvalido();  // "O Telefone Informado é Inválido !"
QString mensagemCnpjLocalIgualCliente(); // "CNPJ Inválido !"

// A CEP "99999-999" or eight digits; blank passes.
bool cepValido(const QString& cep);
// One address "nome@dominio.tld", no blanks; blank passes.
bool emailValido(const QString& email);
// A phone as agents type it: digits with blanks, '(', ')', '-', '+', '.';
// 8 to 15 digits; blank passes.
bool foneValido(const QString& fone);
// A CNPJ (numeric or alphanumeric) or, with 11 digits, a CPF; blank passes.
std::optional<QString> documentoInvalido(const QString& documento);

// The current row of each dataset.
std::optional<Recusa> validaCliente(const db::ClientDataSet& cliente);
// `aprovacaoLimiteCredito`: BuscaConfig('APROVACAO_LIMITE_CREDITO'); when 1 a
// place may not bill to the customer's own CNPJ (compared by its characters,
// punctuation and letter case aside).
std::optional<Recusa> validaLocalEntrega(const db::ClientDataSet& local, const QString& cgcCliente,
                                         const QVariant& aprovacaoLimiteCredito);
std::optional<Recusa> validaEntidade(const db::ClientDataSet& entidade);
std::optional<Recusa> validaTelefone(const db::ClientDataSet& telefone);
// Documents written as the module writes them: a CNPJ in upper case,
// punctuated; a CPF punctuated (the current row's fields, when valid).
void normalizaDocumento(db::Field& campo);

// ---- concurrent edits
// Another agent committed a change to the rows being saved since they were
// read: nothing was written.
class ConflitoCadastro : public db::DbError {
public:
    ConflitoCadastro(const QString& message, QStringList campos)
        : db::DbError(message, QStringLiteral("VL409")), m_campos(std::move(campos)) {}
    const QStringList& campos() const { return m_campos; }

private:
    QStringList m_campos;
};
// "Este cadastro foi alterado por outro usuário depois de aberto: <campos>.
// Nada foi gravado. Feche e abra novamente para ver os dados atuais." (or,
// for a row another agent deleted, that it no longer exists).
QString mensagemConflito(const QString& oque, const QStringList& campos);

// Locks the table's row of the dataset's row `id` (by `chave`, the key
// field) and gives the labels of the written columns whose value there
// differs from the value read; {"*"} when the row is gone. Run inside the
// saving transaction.
QStringList alteradosPorOutro(db::Connection& c, const db::ClientDataSet& ds, db::RowId id, const QString& tabela,
                              const QString& chave);

// ---- saves (each one transaction)
// The customer's pending change and the entity's copy of its main address
// (ENDERECO, BAIRRO, CIDADE, CEP, UF, E_MAIL, CAIXA_POSTAL, FONE, FAX).
// `entidadeLida`: the entity's row as read with the customer (reread after
// the save). Throws ConflitoCadastro, or DbError; nothing is written then
// and the change stays pending.
void gravaCliente(db::Connection& c, db::ClientDataSet& cliente, DMChain& entidadeLida);
// The current row's pending change (posted here when still in edit) of a
// delivery place, an entity or a phone.
void gravaLinha(db::Connection& c, db::ClientDataSet& ds, const QString& tabela, const QString& chave,
                const QString& oque);

// Deletes the current row of a delivery place or a phone in one transaction,
// refused (ConflitoCadastro, nothing deleted, the row back in the list)
// when another agent changed or deleted it since it was read.
void excluiLinha(db::Connection& c, db::ClientDataSet& ds, const QString& tabela, const QString& chave,
                 const QString& oque);

} // namespace sales::cadastro
