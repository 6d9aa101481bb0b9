#pragma once
// Shared by the multi-customer consult tests.
#include "db/ClientDataSet.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace marchanttest {

// A lookup answering from a table keyed "UF/IE" (0 enabled, 1 not enabled,
// -1 not consulted); records the keys asked, in order.
inline int respondeConsulta(const QMap<QString, int>& respostas, QStringList& consultas, const QString& uf,
                            const QString& ie, QByteArray& html, QString& situacao)
{
    const QString chave = uf + QLatin1Char('/') + ie;
    consultas << chave;
    if (!respostas.contains(chave)) {
        ADD_FAILURE() << "unexpected lookup " << chave.toStdString();
        return -1;
    }
    const int r = respostas.value(chave);
    situacao = r == 0 ? QStringLiteral("HABILITADO") : QStringLiteral("NÃO HABILITADO");
    html = QStringLiteral("<table><tr><td><font>Situação Atual:</font></td><td><font>%1</font></td></tr></table>")
               .arg(situacao)
               .toUtf8();
    return r;
}

// The value of `campo` in the row of `cliente` (a failure when absent).
inline QVariant celula(const db::ClientDataSet& ds, qint64 cliente, const char* campo)
{
    const int c = ds.fieldIndex(QStringLiteral("CODIGO_CLIENTE"));
    for (int r = 0; r < ds.recordCount(); ++r)
        if (ds.text(r, c).toLongLong() == cliente)
            return ds.value(r, ds.fieldIndex(QString::fromLatin1(campo)));
    ADD_FAILURE() << "customer " << cliente << " not in the list";
    return {};
}

// A database copied from the template, the module's connection on it as
// mariana (representative 1, company 1). The customers that are looked up
// get numbers whose check digits hold (a number that fails is never sent);
// the cleaned numbers the lookups see are in the comments.
class ComBanco : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        tdb->adminExec(QStringLiteral(
            "UPDATE velno_fin.cliente c SET inscricao_estadual = v.ie"
            "  FROM (VALUES (1101, '111.222.330.343'),"    // SP/111222330343
            "               (1102, '90123456-63'),"        // PR/9012345663
            "               (1103, '12.345.674'),"         // RJ/12345674
            "               (1104, '0000000012345-5'),"    // RO/00000000123455
            "               (1106, '123456-63'),"          // BA/12345663
            "               (1115, '222.333.440.453'),"    // SP/222333440453
            "               (1116, '062.307.904/0162'))"   // MG/0623079040162
            "       AS v(codigo, ie)"
            " WHERE c.codigo_cliente = v.codigo"));
    }
};

} // namespace marchanttest
