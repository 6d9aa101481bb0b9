#include "db/Dialect.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "testsupport/TestDatabase.h"

#include <gtest/gtest.h>

using namespace db;

// The ERP role's privileges reach a session only through the module's set-up
// (role password check, then SET ROLE): a login that takes the role by hand
// gets nothing that matters, and a session works only for its login's
// companies. joao works for company 1 only; company 0 means "no company".

namespace {

class SecurityBoundary : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
    }
    // The module's own set-up, as every module connection runs it.
    std::unique_ptr<Connection> module(const QString& company)
    {
        auto c = std::make_unique<Connection>();
        c->setParams(tdb->params(QStringLiteral("joao"), company));
        c->setAfterConnect(&TGlobal_Library::DBXConnectionAfterConnect);
        c->open();
        return c;
    }
    // The agent's login taking the role without the password check.
    std::unique_ptr<Connection> roleOnly()
    {
        auto c = std::make_unique<Connection>();
        c->setParams(tdb->params(QStringLiteral("joao")));
        c->open();
        c->exec(QStringLiteral("SET ROLE velno_user"));
        return c;
    }
    // "" when the statement ran, else the SQLSTATE it failed with.
    static QString outcome(Connection& c, const QString& sql)
    {
        try {
            c.exec(sql);
            return {};
        } catch (const DbError& e) {
            return e.sqlState();
        }
    }
    QString admin(const QString& sql) const { return tdb->adminScalar(sql); }

    std::unique_ptr<testsupport::TestDatabase> tdb;
};

TEST_F(SecurityBoundary, RoleTakenWithoutThePasswordCheckGetsNothingThatMatters)
{
    // A session of the same login that did pass the check is open meanwhile:
    // the proof belongs to that session only.
    auto checked = module(QStringLiteral("1"));
    auto bare = roleOnly();
    struct Case { const char* what; const char* sql; };
    const Case cases[] = {
        {"update a customer", "UPDATE velno_fin.cliente SET observacao = 'x' WHERE codigo_cliente = 1001"},
        {"write through a routine", "CALL pkg_cliente.bloqueio_desbloqueio_manual(1101, 'x', 9, 'B', NULL, 1)"},
        {"read the credentials", "SELECT senha FROM pkg_integracao_api.credenciais(1)"},
        {"renew the token", "CALL pkg_integracao_api.grava_token(1, 'roubado', 3600)"},
        {"read the API address", "SELECT url FROM velno_mat.integracao_api"},
        {"update the API address", "UPDATE velno_mat.integracao_api SET url = 'https://example.org'"},
        {"read a state site", "SELECT site_sintegra FROM velno_mat.estado WHERE uf = 'SP'"},
        {"update a state site", "UPDATE velno_mat.estado SET site_sintegra = 'https://example.org' WHERE uf = 'SP'"},
        {"set a company", "CALL pkg_velno.set_empresa(1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(*bare, QString::fromUtf8(c.sql)), QStringLiteral("42501")) << c.what;
    EXPECT_EQ(admin(QStringLiteral("SELECT concat_ws('|', coalesce(c.observacao, '-'), coalesce(e.site_sintegra, '-'),"
                                   " coalesce(a.url, '-'), coalesce(a.token, '-'))"
                                   "  FROM velno_fin.cliente c, velno_mat.estado e, velno_mat.integracao_api a"
                                   " WHERE c.codigo_cliente = 1001 AND e.uf = 'SP' AND a.id_integracao_api = 1")),
              QStringLiteral("-|-|-|-"));

    EXPECT_EQ(outcome(*checked, QStringLiteral("UPDATE velno_fin.cliente SET observacao = 'ok' WHERE codigo_cliente = 1001")),
              QString());
    EXPECT_EQ(admin(QStringLiteral("SELECT observacao FROM velno_fin.cliente WHERE codigo_cliente = 1001")),
              QStringLiteral("ok"));
}

TEST_F(SecurityBoundary, CheckedSessionReadsCredentialsOnlyThroughTheRoutineAndNeverChangesTheConfiguration)
{
    auto c = module(QStringLiteral("1"));
    EXPECT_EQ(c->exec(QStringLiteral("SELECT concat_ws('|', usuario, senha) FROM pkg_integracao_api.credenciais(1)"))
                  ->value(0, 0).toString(),
              QStringLiteral("velno-demo|demo-secret"));
    struct Case { const char* what; const char* sql; };
    const Case refused[] = {
        {"read the password column", "SELECT senha FROM velno_mat.integracao_api"},
        {"read the token column", "SELECT token FROM velno_mat.integracao_api"},
        {"update the password", "UPDATE velno_mat.integracao_api SET senha = 'x'"},
        {"update the token", "UPDATE velno_mat.integracao_api SET token = 'x'"},
        {"update a service path", "UPDATE velno_mat.integracao_recurso SET stored_procedure = 'x'"},
        {"rewrite the log", "DELETE FROM velno_mat.integracao_log"},
        {"update a state site", "UPDATE velno_mat.estado SET site_sintegra = 'https://example.org' WHERE uf = 'SP'"},
    };
    for (const Case& r : refused)
        EXPECT_EQ(outcome(*c, QString::fromUtf8(r.sql)), QStringLiteral("42501")) << r.what;

    // The token renewal writes the token and its validity, nothing else.
    Query q(*c, QStringLiteral("CALL pkg_integracao_api.grava_token(CAST(:id AS numeric), CAST(:token AS varchar),"
                               " CAST(:segundos AS bigint))"));
    q.setParam(QStringLiteral("id"), 1);
    q.setParam(QStringLiteral("token"), QStringLiteral("novo-token"));
    q.setParam(QStringLiteral("segundos"), 600);
    q.exec();
    EXPECT_EQ(admin(QStringLiteral("SELECT concat_ws('|', token, validade_token > velno.sysdate(), usuario, senha,"
                                   " coalesce(url, '-'))"
                                   "  FROM velno_mat.integracao_api WHERE id_integracao_api = 1")),
              QStringLiteral("novo-token|t|velno-demo|demo-secret|-"));
}

TEST_F(SecurityBoundary, CompanyOutsideTheLoginsCompaniesIsRefused)
{
    EXPECT_EQ(EmpresaAtual(*module(QString())), 0) << "an empty default company stays company 0";
    EXPECT_EQ(EmpresaAtual(*module(QStringLiteral("1"))), 1);
    try {
        module(QStringLiteral("2"));
        FAIL() << "opened in another user's company";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42501")) << e.message().toStdString();
    }

    auto c = module(QStringLiteral("1"));
    for (double company : {2.0, 99.0}) {
        Query q(*c, Dialect::setEmpresa());
        q.setParam(QStringLiteral("empresa"), company);
        try {
            q.exec();
            ADD_FAILURE() << "company " << company << " accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("42501")) << company;
        }
        EXPECT_EQ(EmpresaAtual(*c), 1) << "a refused company keeps the session's";
    }
    // The setting itself is open to every session; a forged value is refused
    // where it is read.
    c->exec(QStringLiteral("SET velno.empresa = '2'"));
    try {
        EmpresaAtual(*c);
        ADD_FAILURE() << "forged company read back";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42501"));
    }
}

} // namespace
