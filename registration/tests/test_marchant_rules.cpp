/*
 * Tests the consult's rules directly on in-memory data: which action acaoLinha picks for a row,
 * the order observation text, number cleaning, the consultaSelecionados walk, ContagemMarchant's
 * counts and marcaTodos. carrega fills a data set with the columns the walk reads and writes.
 * Efeitos turns its answer and block tables into EfeitosConsulta callbacks and records each
 * lookup, attachment and block the walk asks for. The tests then read the rows back with celula
 * and compare them with the expected state.
 */
#include "registration/MarchantRules.h"
#include "test_marchant_fixture.h"

#include "db/ClientDataSet.h"

#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

// The consult's rules on in-memory lists, without a window or a database.

using namespace registration;
using marchanttest::celula;

namespace {

TEST(MarchantRules, WhatTheConsultDoesWithARow)
{
    // Each case is the latest block type ("B" blocked, "D" released, empty none), the person type
    // (J legal, F natural), the registration as typed, and the state.
    struct Caso {
        const char* bloqueio;
        const char* pessoa;
        const char* ie;
        const char* uf;
        AcaoLinha esperado;
    } casos[] = {
        {"B", "J", "111222333444", "SP", AcaoLinha::PulaBloqueado},
        {"B", "J", "10987654-3", "GO", AcaoLinha::PulaBloqueado}, // blocked wins over the state
        {"D", "J", "111222333444", "SP", AcaoLinha::Consulta},    // released later
        {"", "J", "062.307.904/0081", "MG", AcaoLinha::Consulta},
        {"", "J", "12345678", "rj", AcaoLinha::Consulta},
        {"", "J", "109876543", "GO", AcaoLinha::SemConsultaOnline},
        {"", "J", "0712345600178", "DF", AcaoLinha::SemConsultaOnline},
        {"", "J", "0961234567", "rs", AcaoLinha::SemConsultaOnline},
        {"", "J", "032141840", "PE", AcaoLinha::SemConsultaOnline},
        {"", "J", "Isento", "SP", AcaoLinha::NaoSeAplica},
        {"", "J", "", "SP", AcaoLinha::NaoSeAplica},
        {"", "F", "111222333444", "SP", AcaoLinha::NaoSeAplica},
    };
    // Two cases pass the state in lower case (rj, rs) and still get their state's action, so the
    // states are compared case-insensitively.
    for (const Caso& c : casos)
        EXPECT_EQ(acaoLinha(QLatin1String(c.bloqueio), QLatin1String(c.pessoa), QString::fromUtf8(c.ie), QLatin1String(c.uf)),
                  c.esperado)
            << c.bloqueio << "/" << c.pessoa << "/" << c.ie << "/" << c.uf;

    // 39 is the length of "Consulta Sintegra referente ao Pedido: ", trailing space included: 8 +
    // 1 + 8 + 1 + 9 + 1 + 2 + 1 + 7 + 1.
    EXPECT_EQ(prefixoObservacaoPedido().size(), 39);
    EXPECT_EQ(observacaoPedido(900001), QStringLiteral("Consulta Sintegra referente ao Pedido: 900001"));
    // Punctuation is dropped and letters are upper-cased, as the isento case shows.
    EXPECT_EQ(limpaInscricao(QStringLiteral("07.123.456/001-78")), QStringLiteral("0712345600178"));
    EXPECT_EQ(limpaInscricao(QStringLiteral("isento")), QStringLiteral("ISENTO"));
}

// An in-memory customer list as the dialog loads it.
struct Linha {
    qint64 cliente;
    const char* uf;
    const char* ie;
    // 1 marks the row as ticked in the Consultar column.
    int consultar;
    const char* status;
    int bloqueado = 0;
};

// Every row is a legal person with situation ATV and HABILITADO NaoConsultado, as the dialog loads
// it before any consult.
void carrega(db::ClientDataSet& ds, std::initializer_list<Linha> linhas)
{
    using db::FieldDef;
    using db::FieldType;
    ds.createDataSet({FieldDef{.name = "CODIGO_CLIENTE", .type = FieldType::Int64},
                      FieldDef{.name = "INSCRICAO_ESTADUAL", .type = FieldType::Text},
                      FieldDef{.name = "UF", .type = FieldType::Text},
                      FieldDef{.name = "TIPO_PESSOA", .type = FieldType::Text},
                      FieldDef{.name = "CODIGO_SITUACAO", .type = FieldType::Text},
                      FieldDef{.name = "CONSULTAR", .type = FieldType::Int32},
                      FieldDef{.name = "STATUS", .type = FieldType::Text},
                      FieldDef{.name = "HABILITADO", .type = FieldType::Int32},
                      FieldDef{.name = "BLOQUEADO", .type = FieldType::Int32}});
    for (const Linha& l : linhas)
        ds.appendRecord({l.cliente, QLatin1String(l.ie), QLatin1String(l.uf), QStringLiteral("J"), QStringLiteral("ATV"),
                         l.consultar, QLatin1String(l.status), int(NaoConsultado), l.bloqueado});
    // Leaves the cursor on the first record, where the dialog's list also starts.
    ds.first();
}

// Records every effect; the lookup answers from a table keyed "UF/IE".
struct Efeitos {
    // Keys use the registration exactly as stored in the row, punctuation included, because the
    // walk passes it to the lookup in that form.
    QMap<QString, int> respostas;
    QMap<qint64, QString> bloqueios; // block history
    QStringList consultas, anexos, bloqueados;

    EfeitosConsulta efeitos()
    {
        EfeitosConsulta e;
        // A customer without an entry gets an empty string, which counts as never blocked.
        e.tipoBloqueio = [this](qint64 c) { return bloqueios.value(c); };
        e.consultaIE = [this](const QString& uf, const QString& ie, QByteArray& html, QString& situacao) {
            return marchanttest::respondeConsulta(respostas, consultas, uf, ie, html, situacao);
        };
        // The page passed in must be the one respondeConsulta built for the answer.
        e.gravaAnexo = [this](qint64 c, const QByteArray& html) {
            EXPECT_TRUE(html.contains("HABILITADO"));
            anexos << QString::number(c);
        };
        // The walk passes the row's current situation, which carrea sets to ATV for every row.
        e.bloqueia = [this](qint64 c, const QString& situacao) {
            EXPECT_EQ(situacao, QStringLiteral("ATV"));
            bloqueados << QString::number(c);
        };
        // The callbacks hold this, so the Efeitos object must outlive the walk that uses them.
        return e;
    }
};

TEST(MarchantRules, TheWalkConsultsTheSelectedRowsAndCountsDistinctCustomers)
{
    db::ClientDataSet ds;
    carrega(ds, {{1, "SP", "110.042.490.114", 1, ""},
                 {2, "PR", "123.45678-50", 1, ""},
                 {8, "RJ", "99.999.99-4", 1, ""}, // wrong check digit: never sent, the walk goes on
                 {3, "MG", "333", 0, ""},   // not selected
                 {4, "GO", "444", 1, ""},   // no online lookup
                 {5, "AM", "555", 1, ""},   // blocked
                 {6, "BA", "666", 0, "OK"}, // consulted earlier for this order
                 {7, "SC", "251.040.852", 1, ""}});
    Efeitos ef;
    // Customer 1 is answered enabled, 2 not enabled and 7 enabled; a lookup for any other key
    // would fail the test.
    ef.respostas = {{"SP/110.042.490.114", 0}, {"PR/123.45678-50", 1}, {"SC/251.040.852", 0}};
    // 5's latest entry is a block, so it is skipped; 7's is a release, so it is consulted.
    ef.bloqueios = {{5, "B"}, {7, "D"}};
    const ResultadoConsulta r = consultaSelecionados(ds, ef.efeitos());

    EXPECT_FALSE(r.interrompida);
    // 8 is refused before any lookup, 3 and 6 are unticked, 4 has no online lookup and 5 is
    // blocked.
    EXPECT_EQ(ef.consultas, (QStringList{"SP/110.042.490.114", "PR/123.45678-50", "SC/251.040.852"}));
    // The refusal names the customer, the registration as typed and the state, and the walk goes
    // on past it.
    EXPECT_EQ(r.recusadas, QStringList{QStringLiteral("Cliente 8: Inscrição Estadual \"99.999.99-4\" inválida para RJ: o "
                                                      "dígito verificador não confere. A consulta ao site do Estado não foi "
                                                      "feita.")});
    EXPECT_EQ(ef.anexos, (QStringList{"1", "7"}));
    EXPECT_EQ(ef.bloqueados, QStringList{"2"});
    // Three lookups answered, for customers 1, 2 and 7.
    EXPECT_EQ(r.consultados, 3);
    EXPECT_EQ(r.semConsultaOnline, 1);
    EXPECT_EQ(r.bloqueados, 1);
    const struct {
        qint64 cliente;
        int habilitado, bloqueado;
        const char* status;
    } esperado[] = {{1, Habilitado, 0, "OK"},         {2, NaoHabilitado, 0, "OK"}, {3, NaoConsultado, 0, ""},
                    {4, ConsultaDispensada, 0, "OK"}, {5, NaoConsultado, 1, ""},   {6, NaoConsultado, 0, "OK"},
                    {7, Habilitado, 0, "OK"},         {8, NaoConsultado, 0, ""}};
    for (const auto& e : esperado) {
        EXPECT_EQ(celula(ds, e.cliente, "HABILITADO").toInt(), e.habilitado) << e.cliente;
        EXPECT_EQ(celula(ds, e.cliente, "BLOQUEADO").toInt(), e.bloqueado) << e.cliente;
        EXPECT_EQ(celula(ds, e.cliente, "STATUS").toString(), QLatin1String(e.status)) << e.cliente;
    }

    ContagemMarchant contagem;
    // Counts rows with status OK as consulted, and those among them marked Habilitado (1 and 7) as
    // enabled, each customer once.
    contagem.conta(ds);
    EXPECT_EQ(contagem.consultou(), 5); // 1, 2, 4, 6, 7
    EXPECT_EQ(contagem.habilitados(), 2);
    contagem.conta(ds); // a second consult of the same list adds nobody
    EXPECT_EQ(contagem.consultou(), 5);
    // Resets both counts, so the next conta starts from nothing.
    contagem.zera();
    EXPECT_EQ(contagem.consultou(), 0);
    EXPECT_EQ(contagem.habilitados(), 0);
}

TEST(MarchantRules, ANotConsultedLookupStopsTheWalkAndKeepsWhatWasDone)
{
    db::ClientDataSet ds;
    carrega(ds, {{1, "SP", "110042490114", 1, ""}, {2, "RJ", "99999993", 1, ""}, {3, "PR", "333", 1, ""},
                 {4, "DF", "444", 1, ""}});
    Efeitos ef;
    // The -1 answer for RJ stops the walk, so 3 and 4 are never reached.
    ef.respostas = {{"SP/110042490114", 0}, {"RJ/99999993", -1}};
    const ResultadoConsulta r = consultaSelecionados(ds, ef.efeitos());
    EXPECT_TRUE(r.interrompida);
    EXPECT_EQ(ef.consultas, (QStringList{"SP/110042490114", "RJ/99999993"}));
    EXPECT_EQ(ef.anexos, QStringList{"1"});
    EXPECT_TRUE(ef.bloqueados.isEmpty()); // -1 is never "not enabled"
    EXPECT_EQ(celula(ds, 2, "HABILITADO").toInt(), int(NaoConsultado));
    EXPECT_EQ(celula(ds, 2, "STATUS").toString(), QString());
    EXPECT_EQ(celula(ds, 4, "STATUS").toString(), QString()); // after the stop: untouched
    ContagemMarchant contagem;
    contagem.conta(ds);
    // Only customer 1 got OK before the stop, so it is the only one consulted and enabled.
    EXPECT_EQ(contagem.consultou(), 1);
    EXPECT_EQ(contagem.habilitados(), 1);
}

TEST(MarchantRules, SelectAllAndNoneSetTheSelectionColumnOnly)
{
    db::ClientDataSet ds;
    // Customer 1 already has status OK, to show that selecting leaves STATUS alone.
    carrega(ds, {{1, "SP", "111", 0, "OK"}, {2, "RJ", "222", 1, ""}, {3, "PR", "333", 0, ""}});
    marcaTodos(ds, true);
    for (qint64 c : {1, 2, 3})
        EXPECT_EQ(celula(ds, c, "CONSULTAR").toInt(), 1);
    EXPECT_EQ(celula(ds, 1, "STATUS").toString(), QStringLiteral("OK"));
    marcaTodos(ds, false);
    for (qint64 c : {1, 2, 3})
        EXPECT_EQ(celula(ds, c, "CONSULTAR").toInt(), 0);
    EXPECT_EQ(celula(ds, 1, "STATUS").toString(), QStringLiteral("OK"));
    // marcaTodos leaves the cursor on the first record.
    EXPECT_EQ(ds.recNo(), 1);
}

} // namespace
