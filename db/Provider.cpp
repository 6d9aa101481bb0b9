/*
 * Builds and runs the SQL that writes a ClientDataSet's pending row changes back to a single
 * table. The table is either set explicitly, checked against a name pattern, or deduced from the
 * query's text when it is a plain one-table SELECT. statementFor turns a row's update status into
 * an UPDATE, INSERT or DELETE with numbered parameters, and picks the identifying fields by their
 * InKey flag, falling back to InWhere. applyRow runs that statement on the query's connection,
 * logs its SQL, and requires every update or delete to touch exactly one row. SetFlagField and
 * SetFlagKey set the field flags that drive these choices.
 */
#include "db/Provider.h"
#include "db/ProviderFlags.h"
#include "db/Query.h"
#include "db/Result.h"

#include <QRegularExpression>

namespace db {

namespace {

const QRegularExpression& tableNamePattern()
{
    // Accepts a bare name or schema.name made of letters, digits, "_", "$" and "#":
    // "vendas.cliente" passes, "cliente x" does not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
    return re;
}

QString quoted(const QString& name)
{
    QString q = name;
    // Embedded quotes are doubled: a"b becomes "a""b".
    q.replace(u'"', QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool writable(const Field& f)
{
    // Only FieldKind::Data fields ever appear in generated SQL.
    return f.kind() == FieldKind::Data;
}

} // namespace

Provider::Provider(Query& query) : m_query(query) {}

void Provider::setUpdateTable(const QString& table)
{
    const QString t = table.trimmed();
    // An empty name is allowed and means the table is deduced from the query's SELECT.
    if (!t.isEmpty() && !tableNamePattern().match(t).hasMatch())
        throw DbError(QStringLiteral("Nome de tabela de atualização inválido: '%1'.").arg(table));
    m_table = t;
}

QString Provider::updateTable() const
{
    return m_table.isEmpty() ? tableFromSelect(m_query.sql()) : m_table;
}

QString Provider::tableFromSelect(const QString& sql)
{
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression other(QStringLiteral("\\b(JOIN|UNION|INTERSECT|EXCEPT|MINUS)\\b|--|/\\*"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression simple(
        QStringLiteral("^\\s*SELECT\\b.*\\bFROM\\s+([A-Za-z_][A-Za-z0-9_$#]*(?:\\.[A-Za-z_][A-Za-z0-9_$#]*)?)"
                       "(?:\\s+(?:AS\\s+)?(?!(?:WHERE|ORDER|GROUP|FOR|FETCH|LIMIT|HAVING)\\b)[A-Za-z_][A-Za-z0-9_]*)?"
                       "\\s*(?:$|WHERE\\b|ORDER\\b|GROUP\\b|FOR\\b|FETCH\\b|LIMIT\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // A second FROM (for example from a subquery), a join, a set operator or a comment makes
    // deduction give up with an empty name. "SELECT * FROM t x ORDER BY a" gives "t", while
    // "SELECT * FROM a, b" matches nothing.
    if (sql.count(from) != 1 || other.match(sql).hasMatch())
        return {};
    const auto m = simple.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

std::shared_ptr<Result> Provider::fetch()
{
    m_query.open();
    std::shared_ptr<Result> r = m_query.result();
    m_query.close(); // the dataset keeps the rows; the server result goes with `r`
    if (!r)
        throw DbError(QStringLiteral("A consulta não retornou registros."));
    return r;
}

QString Provider::identifier(const Field& f) const
{
    if (!f.origin().isEmpty())
        return quoted(f.origin());
    // A field defined in code: the server folds unquoted names to lower case.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    // Origin names are quoted as given. A plain code-defined name such as "Nome" becomes "nome",
    // and names with other characters keep their case.
    return quoted(plain.match(f.name()).hasMatch() ? f.name().toLower() : f.name());
}

Provider::Statement Provider::statementFor(const ClientDataSet& ds, RowId id) const
{
    Statement s;
    const UpdateStatus st = ds.updateStatus(id);
    if (st == UpdateStatus::Unmodified)
        return s;
    const QString table = updateTable();
    if (table.isEmpty())
        throw DbError(QStringLiteral("Tabela de atualização não definida para o conjunto de dados %1.").arg(ds.name()));
    // Parameters are numbered P1, P2, … in the order they are bound; paramNames and values stay
    // parallel lists.
    auto bind = [&s](const QVariant& v) {
        const QString name = QStringLiteral("P%1").arg(s.paramNames.size() + 1);
        s.paramNames << name;
        s.values << v;
        return QLatin1Char(':') + name;
    };
    auto where = [&]() {
        // InWhere fields are used only when no field has InKey. Original values are compared so
        // the row is matched as it was read, and a null original becomes IS NULL.
        QList<const Field*> keys;
        for (int c = 0; c < ds.fieldCount(); ++c)
            if (writable(ds.field(c)) && ds.field(c).providerFlags().testFlag(ProviderFlag::InKey))
                keys << &ds.field(c);
        if (keys.isEmpty())
            for (int c = 0; c < ds.fieldCount(); ++c)
                if (writable(ds.field(c)) && ds.field(c).providerFlags().testFlag(ProviderFlag::InWhere))
                    keys << &ds.field(c);
        if (keys.isEmpty())
            throw DbError(QStringLiteral("Nenhum campo identifica os registros de %1 para gravar na tabela %2.").arg(ds.name(), table));
        QStringList parts;
        for (const Field* f : keys) {
            const QVariant v = ds.originalValue(id, f->index());
            parts << (v.isValid() ? identifier(*f) + QStringLiteral(" = ") + bind(v) : identifier(*f) + QStringLiteral(" IS NULL"));
        }
        return parts.join(QStringLiteral(" AND "));
    };
    switch (st) {
    case UpdateStatus::Modified: {
        // A negative index means there is no original copy of the row, so every updatable field is
        // written.
        const int o = ds.m_origRow[std::size_t(id)];
        QStringList sets;
        for (int c = 0; c < ds.fieldCount(); ++c) {
            const Field& f = ds.field(c);
            if (!writable(f) || !f.providerFlags().testFlag(ProviderFlag::InUpdate))
                continue;
            if (o >= 0 && ColumnStore::cellEquals(ds.m_orig, o, ds.m_data, id, c))
                continue;
            sets << identifier(f) + QStringLiteral(" = ") + bind(ds.rowValue(id, c));
        }
        if (sets.isEmpty())
            return s; // only unwritten fields changed
        // The WHERE clause is built after SET, so its parameters follow: "SET a = :P1 WHERE id =
        // :P2".
        const QString w = where();
        s.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), w);
        break;
    }
    case UpdateStatus::Inserted: {
        QStringList cols, vals;
        for (int c = 0; c < ds.fieldCount(); ++c) {
            const Field& f = ds.field(c);
            if (!writable(f) || !f.providerFlags().testFlag(ProviderFlag::InUpdate))
                continue;
            const QVariant v = ds.rowValue(id, c);
            if (!v.isValid())
                continue; // null: the column's default applies
            cols << identifier(f);
            vals << bind(v);
        }
        // When every updatable value is null, the statement becomes DEFAULT VALUES.
        s.sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        break;
    }
    case UpdateStatus::Deleted: s.sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where()); break;
    case UpdateStatus::Unmodified: break;
    }
    return s;
}

void Provider::applyRow(ClientDataSet& ds, RowId id)
{
    const Statement s = statementFor(ds, id);
    if (s.sql.isEmpty())
        return;
    Query q(m_query.connection(), s.sql);
    for (qsizetype i = 0; i < s.paramNames.size(); ++i)
        q.setParam(s.paramNames[i], s.values[i]);
    m_log << s.sql;
    q.exec();
    // Inserts skip the count check below; updates and deletes must affect exactly one row.
    const UpdateStatus st = ds.updateStatus(id);
    if (st == UpdateStatus::Modified || st == UpdateStatus::Deleted) {
        const long long n = q.rowsAffected();
        // Zero rows means the original key values no longer match any row; more than one means the
        // key is not unique in the table.
        if (n == 0)
            throw DbError(QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
        if (n > 1)
            throw DbError(QStringLiteral("A chave do registro identifica %1 linhas da tabela %2; nenhuma alteração foi gravada.")
                              .arg(n)
                              .arg(updateTable()));
    }
}

void SetFlagField(ClientDataSet& ds, const QStringList& fields, ProviderFlags flags)
{
    QList<Field*> found;
    for (const QString& name : fields)
        found << &ds.fieldByName(name); // all or nothing
    for (Field* f : found) {
        f->setProviderFlags(flags);
        // Fields given new flags are also made not required.
        f->setRequired(false);
    }
}

void SetFlagKey(ClientDataSet& ds, const QString& keyField)
{
    // The key field gets every flag. Every other field only loses InWhere and keeps its other
    // flags, InKey included.
    Field& key = ds.fieldByName(keyField);
    for (int c = 0; c < ds.fieldCount(); ++c) {
        Field& f = ds.field(c);
        if (&f == &key)
            f.setProviderFlags(allProviderFlags());
        else
            f.setProviderFlags(f.providerFlags() & ~ProviderFlags(ProviderFlag::InWhere));
    }
}

} // namespace db
