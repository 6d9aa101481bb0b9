// The multi-customer consult end to end: the real lookup dialog and its
// embedded browser against the fake state sites on 127.0.0.1.
#include "registration/TF_Sintegra.h"
#include "registration/TF_TelemarketingSintegraMarchant.h"
#include "test_marchant_fixture.h"
#include "test_sintegra_wait.h"

#include "db/ClientDataSet.h"
#include "tools/FakeStateSites.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using fakesites::FakeStateSites;
using testsupport::click;
using testsupport::waitFor;

namespace {

class MarchantSites : public marchanttest::ComBanco {
protected:
    void SetUp() override
    {
        ComBanco::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(sites.start(), 0);
        tdb->adminExec(testsupport::sqlSitesFalsos(sites.baseUrl()));
    }

    static void esperaFechar(QDialog* d) { testsupport::esperaConsultaFechar(d); }
    // The agent types the code of the image the page shows.
    void digitaCodigo(QDialog* d, const QString& uf)
    {
        auto* f = qobject_cast<TF_Sintegra*>(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->parentWidget(), dialogo); // owned by the consult dialog
        ASSERT_TRUE(waitFor([f] { return f->ED_Codigo->isEnabled() && !f->imagemCodigo().isNull(); }))
            << f->motivoFalha().toStdString();
        QTest::keyClicks(f->ED_Codigo, sites.codigoAtual(uf));
        click(f, QStringLiteral("BT_OK"));
    }

    FakeStateSites sites;
    QWidget* dialogo = nullptr;
};

// 1101 SP (code typed), 1105 MG (enabled), 1106 BA (not enabled), 1107 SC
// (result page without a situation: not consulted), 1108 GO (not reached).
TEST_F(MarchantSites, ConsultThroughTheRealLookupStopsAtAnUnreadablePageKeepingWhatWasDone)
{
    sites.setSituacao(QStringLiteral("111222330343"), QStringLiteral("HABILITADO"));
    sites.setSituacao(QStringLiteral("0623079040081"), QStringLiteral("ATIVO"));
    sites.setSituacao(QStringLiteral("12345663"), QStringLiteral("NÃO HABILITADO"));
    sites.setSemSituacao(QStringLiteral("251040852")); // 1107

    testsupport::ScriptedDialogs boxes;
    boxes.expectText(fw::DialogKind::Warning, QStringLiteral("Não foi possível consultar!"));
    testsupport::ModalSeam seam;
    TF_TelemarketingSintegraMarchant w(conn());
    dialogo = &w;
    w.setPedido({1100, 1, 900001, 1});
    seam.expect(QStringLiteral("F_TelemarketingSintegraMarchant"), [&](QDialog* d) {
        QAbstractItemModel* m = w.grdClientes->model();
        for (int row : {0, 4, 5, 6, 7}) // 1101, 1105, 1106, 1107, 1108
            EXPECT_TRUE(m->setData(m->index(row, 3), Qt::Checked, Qt::CheckStateRole));
        click(d, QStringLiteral("B_Consultar"));
        click(d, QStringLiteral("B_Sair"));
    });
    seam.expect(QStringLiteral("F_Sintegra"), [&](QDialog* d) { digitaCodigo(d, QStringLiteral("SP")); });
    for (int etapas = 0; etapas < 7; ++etapas) // SP result, MG x2, BA x2, SC x2
        seam.expect(QStringLiteral("F_Sintegra"), esperaFechar);
    w.showModal();

    EXPECT_EQ(sites.journal(QStringLiteral("SP"), QStringLiteral("resultado")).size(), 1);
    EXPECT_EQ(sites.journal(QStringLiteral("GO"), QStringLiteral("consulta")).size(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(codigo_cliente::text, ',' ORDER BY codigo_cliente) "
                                    "FROM velno_fin.anexo_cliente WHERE id_anexo > 3")),
              QStringLiteral("1101,1105"));
    // The page kept is the result page the site answered.
    EXPECT_EQ(scalar(QStringLiteral("SELECT convert_from(anexo, 'UTF8') LIKE '%ATIVO%' "
                                    "FROM velno_fin.anexo_cliente WHERE codigo_cliente = 1105 AND id_anexo > 3")),
              QStringLiteral("true"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(codigo_cliente::text, ',') "
                                    "FROM velno_fin.historico_bloqueio_cliente WHERE id_historico_bloqueio > 3")),
              QStringLiteral("1106"));
    EXPECT_EQ(w.consultou(), 4); // 1101, 1105, 1106 and 1115 (consulted earlier for this order)
    EXPECT_EQ(w.habilitados(), 2);
}

} // namespace
