#pragma once
#include "db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

// The small routines every window uses. Each runs its own statement on the
// given connection (the module's shared one by default) and lets database
// errors reach the caller unchanged, except where noted.

QString UsuarioBanco(Connection& c);
// First column of the first row as text; QVariant() (null) when no row.
// `tabela`, `campo`, `chave` and `condicao` are program constants, never
// user text; the key value is bound with its own type.
QVariant BuscaValor(Connection& c, const QString& tabela, const QString& campo, const QString& chave,
                    const QString& condicao, const QVariant& valor);
// Value of one column of the configuration row, with its own type.
QVariant BuscaConfig(Connection& c, const QString& coluna);
int EmpresaAtual(Connection& c);
// Throws DbError("Sequence <nome> não existe!") on any failure.
double ProximoSequencial(Connection& c, const QString& sequencia);
QDateTime DataHoraServidor(Connection& c);
void LimpaClausulaIn(Connection& c, int chave);
// Throws DbError("Tipo de dado inválido!") before any statement for an
// unsupported value type.
void InsereClausulaIn(Connection& c, int chave, const QVariant& valor);
int EntidadeAtiva(Connection& c, double idEntidade);

// Column of VELNO.CLAUSULA_IN chosen by the value's type, or nullptr.
const char* clausulaInColumnFor(const QVariant& valor);

// No database access.
QString SubstituiTexto(const QString& texto, const QString& busca, const QString& troca);
int LocalizaNaLista(const QStringList& lista, const QString& busca, int primeiro, int ultimo);
QString PastaTemporaria();

} // namespace db
