// The state registration lookups reach the call window through the host:
// the host's table (the registration windows against the fake state sites
// on 127.0.0.1) installed in the module, the call opened from the work list
// with the module's windows, as velno-host does after loading the library.
#include "host/Module.h"

#include "attendance/EncerramentoAtendimento.h"
#include "attendance/TF_TelemarketingAtendimento.h"
#include "framework/Abort.h"
#include "registration/ConsultasParaModulo.h"
#include "registration/TF_TelemarketingSintegraMarchant.h"
#include "registration/tests/test_sintegra_wait.h"
#include "tools/FakeStateSites.h"
#include "worklist/TF_Telemarketing.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestProcess.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using testsupport::click;

namespace {

// A BA registration with valid check digits.
const QString kInscricaoBA = QStringLiteral("12345663");

class ConsultasDoHost : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(sites.start(), 0);
        tdb->adminExec(testsupport::sqlSitesFalsos(sites.baseUrl()));
        consultas = std::make_unique<registration::ConsultasParaModulo>([this]() -> db::Connection& { return conn(); });
    }
    void TearDown() override
    {
        host::Module::instance().instalaConsultasInscricao(nullptr);
        w.reset();
        ModuleDatabaseTest::TearDown();
    }

    // Customer 1002's call opened from the work list with the module's
    // windows; `naJanela` runs inside the open call window, which is then
    // closed without items (the closing occurrence recorded).
    void naChamada(const std::function<void(TF_TelemarketingAtendimento&)>& naJanela)
    {
        w = std::make_unique<TF_Telemarketing>();
        w->setJanelasCliente(host::janelasCliente());
        w->show();
        ASSERT_TRUE(w->CDS_Telemarketing()->locate(QStringLiteral("CODIGO_CLIENTE"), 1002));
        testsupport::ScriptedDialogs boxes;
        boxes.expectText(fw::DialogKind::Question, QString::fromUtf8(attendance::perguntaSemItens()), QMessageBox::Yes);
        seam.expect(QStringLiteral("F_TelemarketingSelecionaAgente"), [](QDialog* d) { click(d, QStringLiteral("B_Ok")); });
        seam.expect(QStringLiteral("F_TelemarketingAtendimento"), [&](QDialog* d) {
            auto* janela = qobject_cast<TF_TelemarketingAtendimento*>(d);
            ASSERT_TRUE(janela);
            naJanela(*janela);
            seam.expect(QStringLiteral("F_TelemarketingFinalizar"), [](QDialog* f) { click(f, QStringLiteral("B_OK")); });
            d->close();
        });
        QTest::mouseClick(w->B_IniciarAtendimento, Qt::LeftButton);
        EXPECT_EQ(seam.pending(), 0);
    }
    // A lookup of a state without a verification code closes by itself.
    void esperaConsultaSemCodigo(TF_TelemarketingAtendimento*& dono)
    {
        for (int etapa = 0; etapa < 2; ++etapa)
            seam.expect(QStringLiteral("F_Sintegra"), [&](QDialog* d) {
                EXPECT_EQ(d->parentWidget(), dono) << "shown over the call window";
                testsupport::esperaConsultaFechar(d);
            });
    }

    testsupport::ScopedConfigFolder tmp; // the work list's filter file
    fakesites::FakeStateSites sites;
    std::unique_ptr<registration::ConsultasParaModulo> consultas;
    std::unique_ptr<TF_Telemarketing> w;
    testsupport::ModalSeam seam;
};

// Installed by the host, both lookups are the call window's: the single
// lookup goes to the state's site and answers with its page; the consult
// opens over the call window for the call's order and gives its counts.
TEST_F(ConsultasDoHost, ACallWindowOpenedAfterTheHostInstalledThemUsesTheHostsLookups)
{
    sites.setSituacao(kInscricaoBA, QStringLiteral("HABILITADO"));
    host::Module::instance().instalaConsultasInscricao(consultas->tabela());
    TF_TelemarketingAtendimento* dono = nullptr;
    naChamada([&](TF_TelemarketingAtendimento& janela) {
        dono = &janela;
        const attendance::AcoesAtendimento& acoes = janela.acoes();
        ASSERT_TRUE(acoes.consultaIE);
        ASSERT_TRUE(acoes.consultaMarchant);

        esperaConsultaSemCodigo(dono);
        QByteArray pagina;
        QString situacao;
        EXPECT_EQ(acoes.consultaIE(QStringLiteral("BA"), kInscricaoBA, pagina, situacao), 0);
        EXPECT_EQ(situacao, QStringLiteral("HABILITADO"));
        EXPECT_TRUE(pagina.contains("HABILITADO"));
        const auto pedidos = sites.journal(QStringLiteral("BA"), QStringLiteral("resultado"));
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_TRUE(pedidos.first().fields.values().contains(kInscricaoBA));

        // The consult of customer 1100's representatives for order 900001,
        // nobody selected: 1115 was consulted earlier for this order.
        seam.expect<TF_TelemarketingSintegraMarchant>(QStringLiteral("F_TelemarketingSintegraMarchant"),
                                                      [&](TF_TelemarketingSintegraMarchant* m) {
                                                          EXPECT_EQ(m->parentWidget(), dono);
                                                          EXPECT_EQ(m->pedido().sequencialPedido, 900001);
                                                          click(m, QStringLiteral("B_Consultar"));
                                                          click(m, QStringLiteral("B_Sair"));
                                                      });
        const sales::cabecalho::ContagemMarchant c = acoes.consultaMarchant({1100, 1, 900001, 1});
        EXPECT_EQ(c.consultou, 1);
        EXPECT_EQ(c.habilitados, 0);
    });
    ASSERT_TRUE(dono);
}

// A number whose check digits fail is refused at once with its reason and
// never reaches the host's lookup: the state's site saw no request.
TEST_F(ConsultasDoHost, ANumberWithWrongCheckDigitsIsReportedAndNeverSent)
{
    host::Module::instance().instalaConsultasInscricao(consultas->tabela());
    naChamada([&](TF_TelemarketingAtendimento& janela) {
        testsupport::ScriptedDialogs boxes;
        boxes.expect(fw::DialogKind::Warning, QStringLiteral("Atenção"),
                     QStringLiteral("Inscrição Estadual \"123456-64\" inválida para BA: o dígito verificador não confere. "
                                    "A consulta ao site do Estado não foi feita."));
        QByteArray pagina = "antes";
        QString situacao = QStringLiteral("antes");
        EXPECT_EQ(janela.acoes().consultaIE(QStringLiteral("BA"), QStringLiteral("123456-64"), pagina, situacao), -1);
        EXPECT_TRUE(pagina.isEmpty());
        EXPECT_TRUE(situacao.isEmpty());
    });
    EXPECT_TRUE(sites.journal().isEmpty());
}

// The host's lookup ending in its own message (a state without a site)
// ends the save silently, as the lookup does inside one program.
TEST_F(ConsultasDoHost, TheHostsSilentAbortReachesTheCallWindowAsTheSilentAbort)
{
    tdb->adminExec("UPDATE velno_mat.estado SET site_sintegra = NULL WHERE uf = 'BA'");
    host::Module::instance().instalaConsultasInscricao(consultas->tabela());
    naChamada([&](TF_TelemarketingAtendimento& janela) {
        testsupport::ScriptedDialogs boxes;
        boxes.expectText(fw::DialogKind::Information, QStringLiteral("Site não cadastrado para o EstadoBA"));
        QByteArray pagina;
        QString situacao;
        EXPECT_THROW(janela.acoes().consultaIE(QStringLiteral("BA"), kInscricaoBA, pagina, situacao), fw::SilentAbort);
        EXPECT_TRUE(sites.journal(QStringLiteral("BA"), QStringLiteral("consulta")).isEmpty());
    });
}

// Without a host table (removed again) the window has no lookup, as before:
// a single lookup counts as not consulted, the consult is refused by the
// header saying it is not available.
TEST_F(ConsultasDoHost, WithoutTheHostsTableTheCallWindowHasNoLookup)
{
    host::Module::instance().instalaConsultasInscricao(consultas->tabela());
    host::Module::instance().instalaConsultasInscricao(nullptr);
    naChamada([&](TF_TelemarketingAtendimento& janela) {
        EXPECT_FALSE(janela.acoes().consultaIE);
        EXPECT_FALSE(janela.acoes().consultaMarchant);
    });
}

} // namespace
