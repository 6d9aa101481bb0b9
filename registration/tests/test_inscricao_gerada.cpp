// The generated data's state registrations pass the module's own check-digit
// rules, so a demo customer reaches the state's site instead of the "invalid
// number" warning: the generator's function for every state over many seeds,
// and every customer of the demo as `velno-db init --scale demo` makes it
// (generated here in a copy of the template, emptied to the common rows).
#include "registration/DigitosInscricao.h"
#include "testsupport/TestDatabase.h"

#include <QSet>
#include <QStringList>

#include <memory>

using registration::DigitosInscricao;
using Situacao = DigitosInscricao::Situacao;

namespace {

class InscricaoGerada : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        tdb = std::make_unique<testsupport::TestDatabase>();
    }

    // "UF|number" pairs of a query that returns them as rows of one column.
    QStringList pares(const QString& sql) const
    {
        return tdb->adminScalar(QStringLiteral("SELECT string_agg(par, ';') FROM (%1) x(par)").arg(sql))
            .split(u';', Qt::SkipEmptyParts);
    }

    // Each pair is accepted by its state's rule; returns the states seen.
    static QSet<QString> confereTodos(const QStringList& lista)
    {
        QSet<QString> estados;
        for (const QString& par : lista) {
            const QString uf = par.section(u'|', 0, 0);
            const QString ie = par.section(u'|', 1);
            const auto c = DigitosInscricao::confere(uf, ie);
            EXPECT_TRUE(c.situacao == Situacao::Valida || c.situacao == Situacao::Isenta)
                << par.toStdString() << ": " << c.motivo.toStdString();
            estados << uf;
        }
        return estados;
    }

    std::unique_ptr<testsupport::TestDatabase> tdb;
};

TEST_F(InscricaoGerada, EveryStatesGeneratedNumbersPassItsCheckDigits)
{
    // 1500 seeds reach the states' special ranges too (AP's two, GO's).
    const QStringList lista =
        pares(QStringLiteral("SELECT e || '|' || velno_setup.inscricao_valida(e, s)"
                             "  FROM unnest(ARRAY['AC','AL','AP','AM','BA','CE','DF','ES','GO','MA','MT','MS','MG',"
                             "                    'PA','PB','PR','PE','PI','RJ','RN','RS','RO','RR','SC','SP','SE','TO']) e,"
                             "       generate_series(1, 1500) s"));
    const QSet<QString> estados = confereTodos(lista);
    EXPECT_EQ(estados.size(), 27);
    // The other digits come from the seed: not one number per state.
    EXPECT_NE(tdb->adminScalar(QStringLiteral("SELECT velno_setup.inscricao_valida('SP', 1)")),
              tdb->adminScalar(QStringLiteral("SELECT velno_setup.inscricao_valida('SP', 2)")));
}

TEST_F(InscricaoGerada, AStateWithoutARuleIsAnErrorNotAnEmptyNumber)
{
    EXPECT_THROW(tdb->adminExec(QStringLiteral("SELECT velno_setup.inscricao_valida('EX', 1)")), std::exception);
}

TEST_F(InscricaoGerada, EveryDemoCustomersRegistrationPassesItsState)
{
    tdb->adminExec(QStringLiteral("SELECT velno_setup.restaura_base()"));
    tdb->adminExec(QStringLiteral("SELECT velno_setup.gera_escala('demo')"));
    const QStringList lista = pares(QStringLiteral("SELECT uf || '|' || inscricao_estadual FROM velno_fin.cliente"
                                                   " WHERE inscricao_estadual IS NOT NULL"));
    ASSERT_FALSE(lista.isEmpty());
    confereTodos(lista);
    // Legal persons still get exemptions now and then, besides numbers.
    EXPECT_TRUE(lista.filter(QStringLiteral("|ISENTO")).size() < lista.size());
}

} // namespace
