#pragma once
// The load run's database work done as the cluster's superuser: the run's own
// copy of a database, its agents, the checkout service's address, the
// backends ended on purpose, and the reads of the final audit.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <libpq-fe.h>

#include <stdexcept>
#include <vector>

namespace load {

// A superuser session on one database of the cluster (VELNO_TEST_PGHOST,
// VELNO_ADMIN_PASSWORD_FILE). Values are always bound.
class Admin {
public:
    Admin(const QString& host, const QString& banco, const QString& senha)
    {
        const QByteArray h = host.toUtf8(), b = banco.toUtf8(), s = senha.toUtf8();
        const char* k[] = {"host", "dbname", "user", "password", "application_name", nullptr};
        const char* v[] = {h.constData(), b.constData(), "postgres", s.constData(), "velno_load_controller", nullptr};
        m_c = PQconnectdbParams(k, v, 0);
        if (PQstatus(m_c) != CONNECTION_OK) {
            const std::string e = PQerrorMessage(m_c);
            PQfinish(m_c);
            throw std::runtime_error(e);
        }
    }
    ~Admin() { PQfinish(m_c); }
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    // Rows of `sql` with `$n` parameters, each value as text ("" for null).
    QList<QStringList> linhas(const QString& sql, const QStringList& params = {})
    {
        std::vector<QByteArray> bytes;
        std::vector<const char*> vals;
        for (const QString& p : params)
            bytes.push_back(p.toUtf8());
        for (const QByteArray& b : bytes)
            vals.push_back(b.constData());
        PGresult* r = PQexecParams(m_c, sql.toUtf8().constData(), int(vals.size()), nullptr, vals.data(), nullptr,
                                   nullptr, 0);
        const auto st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const std::string e = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(e);
        }
        QList<QStringList> out;
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList l;
            for (int j = 0; j < PQnfields(r); ++j)
                l.append(QString::fromUtf8(PQgetvalue(r, i, j)));
            out.append(l);
        }
        PQclear(r);
        return out;
    }
    QString valor(const QString& sql, const QStringList& params = {})
    {
        const auto l = linhas(sql, params);
        return l.isEmpty() || l.first().isEmpty() ? QString() : l.first().first();
    }
    void exec(const QString& sql, const QStringList& params = {}) { linhas(sql, params); }

private:
    PGconn* m_c = nullptr;
};

// An identifier the run makes itself (database names): letters, digits and
// underscores only, so it may be written into DDL.
inline bool identificadorSeguro(const QString& s)
{
    if (s.isEmpty() || s.size() > 60)
        return false;
    for (QChar ch : s)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != u'_')
            return false;
    return true;
}

} // namespace load
