/*
 * Holds small helpers that each build one statement, mostly from texts supplied by Dialect, bind
 * their values through Query and turn the first cell of the result into the caller's type. A few
 * helpers do no database work at all. Each Query is a local, so its result is released when the
 * helper returns. The tabela, chave and coluna names are checked by requireIdentifier before they
 * are spliced into statement text. ProximoSequencial is the one helper that replaces the error it
 * catches.
 */
#include "db/SharedRoutines.h"
#include "db/Dialect.h"
#include "db/Query.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace db {

namespace {

// Identifiers that routines splice into statement text come from program
// code; refuse anything that is not a plain (optionally qualified) name so a
// mistake can never turn into injected SQL.
void requireIdentifier(const QString& s, const char* what)
{
    // Accepts one name or a schema-qualified name such as "VELNO.CONFIG_VELNO"; blanks around it
    // are ignored by the check.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    if (!re.match(s.trimmed()).hasMatch())
        throw DbError(QStringLiteral("Nome inválido para %1: %2").arg(QLatin1String(what), s));
}

} // namespace

QString UsuarioBanco(Connection& c)
{
    Query q(c, Dialect::usuarioBanco());
    q.open();
    return q.value(0, QStringLiteral("USER")).toString();
}

QVariant BuscaValor(Connection& c, const QString& tabela, const QString& campo, const QString& chave,
                    const QString& condicao, const QVariant& valor)
{
    requireIdentifier(tabela, "tabela");
    requireIdentifier(chave, "chave");
    // The key value is parameter ":1", bound below with setParam("1"). When condicao is given, it
    // is appended as an extra AND clause in parentheses.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :1").arg(campo, tabela, chave);
    if (!condicao.isEmpty())
        sql += QStringLiteral("\nAND (%1)").arg(condicao);
    Query q(c, sql);
    q.setParam(QStringLiteral("1"), valor);
    q.open();
    if (q.rowCount() == 0)
        return {};
    const auto& r = q.result();
    if (r->isNull(0, 0))
        return QVariant(QString()); // a row with a null value reads as empty text
    // The answer is text taken from the raw cell, whatever the column type: no row gives
    // QVariant(), a null cell gives empty text, and a number comes back as its digits, e.g. "42".
    return QVariant(QString::fromUtf8(r->raw(0, 0), r->rawLength(0, 0)));
}

QVariant BuscaConfig(Connection& c, const QString& coluna)
{
    requireIdentifier(coluna, "coluna");
    Query q(c, QStringLiteral("SELECT %1 FROM VELNO.CONFIG_VELNO").arg(coluna));
    q.open();
    // A missing configuration row yields QVariant(); otherwise the cell keeps the type
    // Result::value gives it.
    return q.rowCount() ? q.value(0, 0) : QVariant();
}

int EmpresaAtual(Connection& c)
{
    Query q(c, Dialect::getEmpresa());
    q.open();
    // The cell is taken as a Decimal and truncated to a whole number.
    return q.value(0, QStringLiteral("EMPRESA")).value<Decimal>().toInt64Truncated();
}

double ProximoSequencial(Connection& c, const QString& sequencia)
{
    const QString nome = sequencia.trimmed();
    try {
        // Inside a transaction a failure must not doom the caller's work
        // before it decides what to do: run the read under a savepoint.
        std::unique_ptr<Transaction> sp;
        if (c.transactionDepth() > 0)
            sp = std::make_unique<Transaction>(c);
        Query q(c, Dialect::nextSequenceValue());
        q.setParam(QStringLiteral("sequencia"), nome);
        q.open();
        const QVariant v = q.value(0, QStringLiteral("SEQUENCIAL"));
        // The savepoint is committed only after the value has been read; if the query throws,
        // commit is never reached.
        if (sp)
            sp->commit();
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return v.value<Decimal>().toDouble();
        return v.toDouble();
    } catch (const DbError& e) {
        // Any DbError, from the savepoint or from the query, is replaced by the "não existe"
        // message but keeps its SQLSTATE.
        throw DbError(QStringLiteral("Sequence %1 não existe!").arg(nome), e.sqlState());
    }
}

QDateTime DataHoraServidor(Connection& c)
{
    Query q(c, Dialect::serverClock());
    q.open();
    return q.value(0, QStringLiteral("Data")).toDateTime();
}

void LimpaClausulaIn(Connection& c, int chave)
{
    Query q(c, Dialect::deleteClausulaIn());
    q.setParam(QStringLiteral("Chave"), chave);
    q.exec();
}

const char* clausulaInColumnFor(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return nullptr;
    // Decimal, short, int, unsigned char, float and double go to NUMERO, dates and date-times to
    // DATA, and texts and byte arrays to CARACTER; any other type, such as qlonglong, gives
    // nullptr.
    if (valor.metaType() == QMetaType::fromType<Decimal>())
        return "NUMERO"; // the currency type of the original mapping
    switch (valor.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double: return "NUMERO";
    case QMetaType::QDateTime:
    case QMetaType::QDate: return "DATA";
    case QMetaType::QString:
    case QMetaType::QByteArray: return "CARACTER";
    default: return nullptr;
    }
}

void InsereClausulaIn(Connection& c, int chave, const QVariant& valor)
{
    const char* col = clausulaInColumnFor(valor);
    if (!col)
        throw DbError(QStringLiteral("Tipo de dado inválido!"));
    Query q(c, Dialect::insertClausulaIn(col));
    q.setParam(QStringLiteral("CHAVE"), chave);
    // Byte arrays are bound as Latin-1 text, so they go to the CARACTER column as text instead of
    // being sent by encodeParam as binary bytea.
    q.setParam(QStringLiteral("DADOS"),
               valor.metaType().id() == QMetaType::QByteArray ? QVariant(QString::fromLatin1(valor.toByteArray()))
                                                               : valor);
    q.exec();
}

int EntidadeAtiva(Connection& c, double idEntidade)
{
    Query q(c, Dialect::entidadeAtiva());
    q.setParam(QStringLiteral("id_entidade"), idEntidade);
    q.open();
    if (q.rowCount() == 0)
        return 0;
    const QVariant v = q.value(0, 0);
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return int(v.value<Decimal>().toInt64Truncated());
    return v.toInt();
}

QString SubstituiTexto(const QString& texto, const QString& busca, const QString& troca)
{
    // An empty search text returns the input unchanged; matching it would never move the search
    // forward.
    if (busca.isEmpty())
        return texto;
    QString out;
    out.reserve(texto.size());
    qsizetype from = 0;
    for (;;) {
        // Matches are replaced left to right without overlap: replacing "aa" by "b" in "aaa" gives
        // "ba".
        const qsizetype at = texto.indexOf(busca, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        out += QStringView(texto).mid(from, at - from);
        out += troca;
        from = at + busca.size();
    }
    out += QStringView(texto).mid(from);
    return out;
}

int LocalizaNaLista(const QStringList& lista, const QString& busca, int primeiro, int ultimo)
{
    if (lista.isEmpty())
        return -1;
    // Any negative or reversed bound makes the whole list be searched. The upper bound is then
    // clamped, so (0, 99) on a five-item list checks items 0 to 4. An item matches when it
    // contains the search text, case-sensitive, and the first match found is returned.
    if (primeiro < 0 || ultimo < 0 || ultimo < primeiro) {
        primeiro = 0;
        ultimo = int(lista.size()) - 1;
    }
    ultimo = std::min(ultimo, int(lista.size()) - 1);
    for (int i = primeiro; i <= ultimo; ++i)
        if (lista[i].contains(busca, Qt::CaseSensitive))
            return i;
    return -1;
}

QString PastaTemporaria()
{
    QString p = QDir::toNativeSeparators(QDir::tempPath());
    if (!p.endsWith(QDir::separator()))
        p += QDir::separator();
    // The path is cut to 255 characters, counting the trailing separator.
    return p.left(255);
}

} // namespace db
