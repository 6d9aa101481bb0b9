/*
 * Tests the Sintegra lookup in two layers: tables of cases for the rules SituacaoHabilitada,
 * ValidaResultado and EstadoComCodigo, then TF_Sintegra::ConsultarIE run end to end against
 * FakeStateSites on 127.0.0.1. A suite fixture opens one database connection and one site server
 * for every test, points each state's site_sintegra at that server, and clears the server's
 * request journal before each test. ConsultarIE blocks in modal stages, so each consultation first
 * arms a ModalSeam with what the agent does at the code stage and at the result stage. Assertions
 * then read the return code (0 enabled, 1 not enabled, -1 not consulted), the situation, the kept
 * page, the failure reason and the journal of requests the server received.
 */
#include "registration/TF_Sintegra.h"

#include "framework/Abort.h"
#include "tools/FakeStateSites.h"
#include "db/GlobalLibrary.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "test_sintegra_wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

using fakesites::FakeStateSites;
namespace ie = fakesites::ie;

namespace {

// ---------------------------------------------------------------- rules

TEST(SintegraRegras, SituacaoHabilitadaPorPalavraInteira)
{
    // Each case pairs a situation text with the expected verdict; together they show the match is
    // on whole words, ignoring case and surrounding spaces, with a negation (NÃO or NAO, spaced or
    // hyphenated) or a longer word (INATIVO, DESABILITADO, HABILITADOS) giving false, as does the
    // empty text.
    struct Caso { const char* situacao; bool habilitado; };
    const Caso casos[] = {
        {"HABILITADO", true},          {"Habilitado", true},           {"habilitado", true},
        {"ATIVO", true},               {"ativa", true},                {"  Ativa  ", true},
        {"HABILITADO - ATIVO", true},  {"ATIVO (NORMAL)", true},       {"NÃO HABILITADO", false},
        {"não habilitado", false},     {"Não Ativo", false},           {"NAO HABILITADO", false},
        {"NÃO-HABILITADO", false},     {"INATIVO", false},             {"Inativa", false},
        {"DESABILITADO", false},       {"HABILITADOS", false},         {"CANCELADO", false},
        {"SUSPENSO", false},           {"", false},                    {"ATIVIDADE SUSPENSA", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(SituacaoHabilitada(QString::fromUtf8(c.situacao)), c.habilitado) << c.situacao;
}

// ValidaResultado takes the state and the page's text elements in order and reports whether a
// known label was found, the trimmed situation it points to and the verdict on that situation.
TEST(SintegraRegras, ValidaResultadoLeApartirDoRotulo)
{
    // With the label at index 1, MG, PA and AL read index 5 (" NÃO HABILITADO ", trimmed), while
    // SP reads index 2 ("NORMAL - ATIVO"); the same list thus yields opposite verdicts depending
    // on the state.
    const QStringList mg = {QStringLiteral("Inscrição:"), QStringLiteral("  Situação Atual: "),
                            QStringLiteral("NORMAL - ATIVO"), QStringLiteral("Data:"), QStringLiteral("01/02/2020"),
                            QStringLiteral(" NÃO HABILITADO ")};
    // The state is matched without regard to case ("al" behaves as AL), while the PB cases show a
    // label missing its colon or differing in wording is not recognized.
    struct Caso { QString uf; QStringList fontes; bool encontrado; QString situacao; bool habilitado; };
    const Caso casos[] = {
        // four elements on for MG, PA, AL; one on for the rest
        {QStringLiteral("MG"), mg, true, QStringLiteral("NÃO HABILITADO"), false},
        {QStringLiteral("PA"), mg, true, QStringLiteral("NÃO HABILITADO"), false},
        {QStringLiteral("al"), mg, true, QStringLiteral("NÃO HABILITADO"), false},
        {QStringLiteral("SP"), mg, true, QStringLiteral("NORMAL - ATIVO"), true},
        // each of the four labels, exactly (after trimming)
        {QStringLiteral("SP"), {QStringLiteral("Situação Cadastral Vigente:"), QStringLiteral("ATIVO")}, true, QStringLiteral("ATIVO"), true},
        {QStringLiteral("CE"), {QStringLiteral("SITUAÇÃO CADASTRAL"), QStringLiteral("HABILITADO")}, true, QStringLiteral("HABILITADO"), true},
        {QStringLiteral("PB"), {QStringLiteral("Situação Cadastral Atual:"), QStringLiteral("ATIVA")}, true, QStringLiteral("ATIVA"), true},
        {QStringLiteral("PB"), {QStringLiteral("Situação Cadastral Atual"), QStringLiteral("ATIVA")}, false, QString(), false},
        {QStringLiteral("PB"), {QStringLiteral("situação atual:"), QStringLiteral("ATIVA")}, false, QString(), false},
        // a later label replaces an earlier one
        {QStringLiteral("SP"),
         {QStringLiteral("Situação Atual:"), QStringLiteral("CANCELADO"), QStringLiteral("SITUAÇÃO CADASTRAL"), QStringLiteral("ATIVA")},
         true, QStringLiteral("ATIVA"), true},
        // no label, or nothing after it: not read
        {QStringLiteral("SP"), {QStringLiteral("HABILITADO")}, false, QString(), false},
        {QStringLiteral("MG"), {QStringLiteral("Situação Atual:"), QStringLiteral("ATIVO")}, false, QString(), false},
        {QStringLiteral("SP"), {}, false, QString(), false},
    };
    for (const Caso& c : casos) {
        const ResultadoSintegra r = ValidaResultado(c.uf, c.fontes);
        // Failure messages join the elements with '|' so the offending case can be identified from
        // the output.
        EXPECT_EQ(r.encontrado, c.encontrado) << c.uf.toStdString() << " " << c.fontes.join('|').toStdString();
        EXPECT_EQ(r.situacao, c.situacao) << c.fontes.join('|').toStdString();
        EXPECT_EQ(r.habilitado, c.habilitado) << c.fontes.join('|').toStdString();
    }
}

TEST(SintegraRegras, EstadosComCodigo)
{
    // The states that need a typed code, case-insensitive; the negative list shows only an exact
    // two-letter state matches, so "SP/PR", "R/" and "/" are refused rather than matched by part.
    for (const char* uf : {"SP", "PR", "RJ", "RS", "RO", "sp"})
        EXPECT_TRUE(EstadoComCodigo(QString::fromLatin1(uf))) << uf;
    for (const char* uf : {"MG", "GO", "", "P", "R/", "SP/PR", "/"})
        EXPECT_FALSE(EstadoComCodigo(QString::fromLatin1(uf))) << uf;
}

// ---------------------------------------------------------------- against the fake sites

using testsupport::waitFor;

// What one consultation left behind; rc starts at -99 so it cannot be mistaken for any of the
// three results ConsultarIE returns.
struct Consulta {
    int rc = -99;
    QString situacao;
    QByteArray html;
    QString motivo;
    QImage imagem;
};

class Sintegra : public ::testing::Test {
protected:
    // When no database is available nothing is created, leaving tdb, lib and sites null; SetUp's
    // database check must therefore run before anything touches them.
    static void SetUpTestSuite()
    {
        if (!testsupport::databaseAvailable())
            return;
        tdb = new testsupport::TestDatabase();
        lib = new db::TGlobal_Library();
        // The library is installed as the process-wide instance before its connection is
        // configured and opened, and TearDownTestSuite removes it before deleting it.
        db::TGlobal_Library::setInstance(lib);
        lib->DBXConnection().setParams(tdb->params());
        lib->DBXConnection().open();
        sites = new FakeStateSites();
        // start() returns the listening port, 0 on failure; the state table is then repointed at
        // this server for the whole suite.
        ASSERT_NE(sites->start(), 0);
        tdb->adminExec(testsupport::sqlSitesFalsos(sites->baseUrl()));
    }
    static void TearDownTestSuite()
    {
        // The global instance is cleared first so nothing can reach the library after it is
        // deleted; the pointers are nulled so a later suite sees no stale objects.
        db::TGlobal_Library::setInstance(nullptr);
        delete sites;
        delete lib;
        delete tdb;
        sites = nullptr;
        lib = nullptr;
        tdb = nullptr;
    }
    void SetUp() override
    {
        VELNO_REQUIRE_DB();
        // Journal counts in each test start from zero because the server is shared by the whole
        // suite.
        sites->clearJournal();
    }

    static void esperaFechar(QDialog* d) { testsupport::esperaConsultaFechar(d); }
    // Types the code of the image the page shows and confirms.
    static void digitaCodigo(QDialog* d, const QString& uf)
    {
        // The code stage is ready only when the code field is enabled and the image has arrived;
        // on timeout the dialog's failure reason is printed.
        auto* f = qobject_cast<TF_Sintegra*>(d);
        ASSERT_TRUE(f);
        ASSERT_TRUE(waitFor([f] { return f->ED_Codigo->isEnabled() && !f->imagemCodigo().isNull(); }))
            << f->motivoFalha().toStdString();
        EXPECT_TRUE(f->PN_Codigo->isVisible());
        EXPECT_FALSE(f->LB_AguardeImagem->isVisible());
        // The code is typed in lower case and the field is expected to hold the code exactly as
        // the site has it, so the field's own case conversion is checked too.
        QTest::keyClicks(f->ED_Codigo, sites->codigoAtual(uf).toLower());
        EXPECT_EQ(f->ED_Codigo->text(), sites->codigoAtual(uf));
        testsupport::click(f, QStringLiteral("BT_OK"));
    }

    // One consultation with the lookup driven as an agent would.
    Consulta consulta(const QString& uf, const QString& inscricao, int timeoutMs = 0)
    {
        Consulta c;
        testsupport::ModalSeam seam;
        // Code states get an agent who types the code; other states must hide the code panel and
        // close the first stage by themselves.
        if (EstadoComCodigo(uf))
            seam.expect(QStringLiteral("F_Sintegra"), [uf](QDialog* d) { digitaCodigo(d, uf); });
        else
            seam.expect(QStringLiteral("F_Sintegra"), [](QDialog* d) {
                EXPECT_FALSE(static_cast<TF_Sintegra*>(d)->PN_Codigo->isVisible());
                esperaFechar(d);
            });
        seam.expect(QStringLiteral("F_Sintegra"), esperaFechar);
        TF_Sintegra f;
        // A timeout of 0 leaves the dialog's default in place.
        if (timeoutMs)
            f.setTimeoutMs(timeoutMs);
        c.rc = f.ConsultarIE(uf, inscricao, c.html, c.situacao);
        c.motivo = f.motivoFalha();
        c.imagem = f.imagemCodigo();
        // After a failure the result stage may never open, so the seam's failure reporter is
        // silenced before the seam goes out of scope at return.
        if (c.rc == -1)
            seam.setFailureReporter([](const QString&) {}); // the second stage may not come
        return c;
    }

    static testsupport::TestDatabase* tdb;
    static db::TGlobal_Library* lib;
    static FakeStateSites* sites;
};

testsupport::TestDatabase* Sintegra::tdb = nullptr;
db::TGlobal_Library* Sintegra::lib = nullptr;
FakeStateSites* Sintegra::sites = nullptr;

// Every state without a code, each consulted with the not-enabled registration, must return 1 and
// read "NÃO HABILITADO".
TEST_F(Sintegra, EveryStateWithoutCodeConfirmsByItselfAndReadsTheSituation)
{
    const QStringList estados = {"AC", "AL", "AP", "AM", "BA", "CE", "ES", "GO", "MA", "MT", "MS",
                                 "MG", "PA", "PB", "PE", "PI", "RN", "RR", "SC", "SE", "TO"};
    for (const QString& uf : estados) {
        const Consulta c = consulta(uf, ie::NaoHabilitado);
        EXPECT_EQ(c.rc, 1) << uf.toStdString() << " " << c.motivo.toStdString();
        EXPECT_EQ(c.situacao, QStringLiteral("NÃO HABILITADO")) << uf.toStdString();
        // the registration reached the site in the state's own field
        const auto r = sites->journal(uf, QStringLiteral("resultado"));
        ASSERT_EQ(r.size(), 1) << uf.toStdString();
        // The field name differs from state to state, so the check searches all submitted values
        // for the registration.
        EXPECT_TRUE(r[0].fields.values().contains(ie::NaoHabilitado)) << uf.toStdString();
        // the result page is kept: the body, trimmed, without the document around it
        EXPECT_TRUE(c.html.startsWith("<table>")) << uf.toStdString() << c.html.left(40).constData();
        EXPECT_TRUE(QString::fromUtf8(c.html).contains(QStringLiteral("NÃO HABILITADO")));
        EXPECT_FALSE(c.html.contains("<body"));
    }
}

TEST_F(Sintegra, CodeStatesShowThePagesOwnImageAndSubmitTheTypedCode)
{
    // RS needs a code too but is not among the states walked here.
    for (const QString uf : {"SP", "PR", "RJ", "RO"}) {
        sites->clearJournal();
        const Consulta c = consulta(uf, ie::Habilitado);
        EXPECT_EQ(c.rc, 0) << uf.toStdString() << " " << c.motivo.toStdString();
        EXPECT_EQ(c.situacao, QStringLiteral("HABILITADO"));
        // one download only: the picture is the very image the page holds
        EXPECT_EQ(sites->journal(uf, QStringLiteral("imagem")).size(), 1) << uf.toStdString();
        const QImage servida = QImage::fromData(sites->imagemAtual(uf)).convertToFormat(QImage::Format_RGB32);
        const QImage vista = c.imagem.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(vista.size(), servida.size()) << uf.toStdString();
        int diferentes = 0, maior = 0;
        for (int y = 0; y < vista.height(); ++y)
            for (int x = 0; x < vista.width(); ++x) {
                const QRgb a = vista.pixel(x, y), b = servida.pixel(x, y);
                // The difference of a pixel is its largest channel difference; for example
                // (10,20,30) against (10,25,28) gives max(0,5,2) = 5, which counts that pixel as
                // different and raises the largest difference to at least 5.
                const int d = qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))), qAbs(qBlue(a) - qBlue(b)));
                diferentes += d > 0;
                maior = qMax(maior, d);
            }
        EXPECT_EQ(diferentes, 0) << uf.toStdString() << " largest difference " << maior;
        const auto r = sites->journal(uf, QStringLiteral("resultado"));
        ASSERT_EQ(r.size(), 1);
        // The typed code must be among the values posted with the result request.
        EXPECT_TRUE(r[0].fields.values().contains(sites->codigoAtual(uf))) << uf.toStdString();
    }
}

// Each image download makes the site hold a new code, so a second download here leaves the agent
// with a code the site no longer accepts.
TEST_F(Sintegra, SecondImageDownloadIsCaughtBySite)
{
    // What a lookup that fetched the image again would cause: the code the
    // agent read is stale and the site shows no situation.
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_Sintegra"), [](QDialog* d) {
        auto* f = static_cast<TF_Sintegra*>(d);
        ASSERT_TRUE(waitFor([f] { return f->ED_Codigo->isEnabled() && !f->imagemCodigo().isNull(); }));
        const QString visto = sites->codigoAtual(QStringLiteral("PR"));
        QNetworkAccessManager nam;
        // The reply is declared after the manager, so it is destroyed before the manager at the
        // end of the lambda.
        std::unique_ptr<QNetworkReply> again(nam.get(QNetworkRequest(QUrl(sites->baseUrl() + QStringLiteral("/pr/imagem")))));
        ASSERT_TRUE(waitFor([&] { return again->isFinished(); }));
        EXPECT_NE(sites->codigoAtual(QStringLiteral("PR")), visto);
        QTest::keyClicks(f->ED_Codigo, visto);
        testsupport::click(f, QStringLiteral("BT_OK"));
    });
    seam.expect(QStringLiteral("F_Sintegra"), esperaFechar);
    TF_Sintegra f;
    QByteArray html;
    QString situacao;
    // The stale code yields no situation, so the result is -1 and the journal shows two image
    // requests.
    EXPECT_EQ(f.ConsultarIE(QStringLiteral("PR"), ie::Habilitado, html, situacao), -1);
    EXPECT_EQ(sites->journal(QStringLiteral("PR"), QStringLiteral("imagem")).size(), 2);
    EXPECT_TRUE(situacao.isEmpty());
}

// RJ needs one more step: after the result the lookup must send a POST with field ac set to
// "retorno".
TEST_F(Sintegra, RioReturnPostIsSent)
{
    const Consulta c = consulta(QStringLiteral("RJ"), ie::Inativo);
    EXPECT_EQ(c.rc, 1) << c.motivo.toStdString();
    EXPECT_EQ(c.situacao, QStringLiteral("INATIVO"));
    const auto r = sites->journal(QStringLiteral("RJ"), QStringLiteral("retorno"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].method, QStringLiteral("POST"));
    EXPECT_EQ(r[0].fields.value(QStringLiteral("ac")), QStringLiteral("retorno"));
}

TEST_F(Sintegra, SituationsOfTheResultPages)
{
    // Registrations given their own situation texts so the table can cover mixed case and
    // negations as real pages write them.
    sites->setSituacao(QStringLiteral("200000001"), QStringLiteral("Ativa"));
    sites->setSituacao(QStringLiteral("200000002"), QStringLiteral("não habilitado"));
    sites->setSituacao(QStringLiteral("200000003"), QStringLiteral("Não Ativo"));
    struct Caso { QString uf; QString ie; int rc; QString situacao; };
    const Caso casos[] = {
        {QStringLiteral("BA"), ie::Habilitado, 0, QStringLiteral("HABILITADO")},
        {QStringLiteral("BA"), QStringLiteral("200000001"), 0, QStringLiteral("Ativa")},
        {QStringLiteral("CE"), QStringLiteral("200000002"), 1, QStringLiteral("não habilitado")},
        {QStringLiteral("PB"), QStringLiteral("200000003"), 1, QStringLiteral("Não Ativo")},
        {QStringLiteral("SE"), ie::Inativo, 1, QStringLiteral("INATIVO")},
        {QStringLiteral("TO"), ie::Desabilitado, 1, QStringLiteral("DESABILITADO")},
        {QStringLiteral("MS"), ie::DoisRotulos, 0, QStringLiteral("ATIVA")},
        {QStringLiteral("AL"), ie::DoisRotulos, 0, QStringLiteral("ATIVA")},
        {QStringLiteral("AC"), ie::Latin1, 1, QStringLiteral("Não Habilitado")},
        // unreadable pages are "not consulted", never "not enabled"
        {QStringLiteral("AC"), ie::SemRotulo, -1, QString()},
        {QStringLiteral("PI"), ie::Erro500, -1, QString()},
    };
    for (const Caso& k : casos) {
        const Consulta c = consulta(k.uf, k.ie);
        EXPECT_EQ(c.rc, k.rc) << k.uf.toStdString() << " " << k.ie.toStdString() << " " << c.motivo.toStdString();
        EXPECT_EQ(c.situacao, k.situacao) << k.ie.toStdString();
        // A failure reason is set exactly when the result is -1, and is empty for both readable
        // verdicts.
        EXPECT_EQ(c.motivo.isEmpty(), k.rc != -1) << c.motivo.toStdString();
        if (k.ie == ie::Erro500)
            EXPECT_TRUE(c.motivo.contains(QStringLiteral("HTTP 500"))) << c.motivo.toStdString();
    }
}

TEST_F(Sintegra, UnreachableSiteIsNotConsulted)
{
    // Listening on port 0 gets a free port; closing it right away leaves a port nothing answers
    // on.
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.estado SET site_sintegra = 'http://127.0.0.1:%1/' WHERE uf = 'RR'").arg(porta));
    const Consulta c = consulta(QStringLiteral("RR"), ie::Habilitado);
    // The RR site is restored before any assertion so later tests in the suite reach the local
    // server again.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.estado SET site_sintegra = '%1' WHERE uf = 'RR'")
                       .arg(sites->siteUrl(QStringLiteral("RR"))));
    EXPECT_EQ(c.rc, -1);
    EXPECT_TRUE(c.motivo.startsWith(QStringLiteral("página não carregada"))) << c.motivo.toStdString();
}

TEST_F(Sintegra, RegistrationReachesThePageAsText)
{
    // A registration full of quotes, a semicolon, a backslash and a closing script tag; the server
    // must receive it unchanged in txt_ie, and ES must still be read with result 0.
    const QString estranha = QStringLiteral("12'\");document.title='x';//\\ </script>");
    const Consulta c = consulta(QStringLiteral("ES"), estranha);
    EXPECT_EQ(c.rc, 0) << c.motivo.toStdString();
    const auto r = sites->journal(QStringLiteral("ES"), QStringLiteral("resultado"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].fields.value(QStringLiteral("txt_ie")), estranha);
}

// The result page is kept as the attachment: one past the cap is not
// consulted, rather than read and stored whatever its size.
TEST_F(Sintegra, ResultPageOverTheCapIsNotConsulted)
{
    // The oversized page fails with -1, the exact message naming the state and kLimitePaginaBytes,
    // and empty outputs; one result request is still logged, so the limit is applied to the page
    // after it was requested.
    const Consulta grande = consulta(QStringLiteral("BA"), ie::Enorme);
    EXPECT_EQ(grande.rc, -1);
    EXPECT_EQ(grande.motivo, QStringLiteral("página de resultado de BA maior que o limite de %1 bytes")
                                 .arg(TF_Sintegra::kLimitePaginaBytes));
    EXPECT_TRUE(grande.situacao.isEmpty());
    EXPECT_TRUE(grande.html.isEmpty());
    EXPECT_EQ(sites->journal(QStringLiteral("BA"), QStringLiteral("resultado")).size(), 1);

    // The same site with a page of the usual size is read and kept.
    const Consulta normal = consulta(QStringLiteral("BA"), ie::Habilitado);
    EXPECT_EQ(normal.rc, 0) << normal.motivo.toStdString();
    EXPECT_GT(normal.html.size(), 0);
    EXPECT_LE(normal.html.size(), TF_Sintegra::kLimitePaginaBytes);
}

TEST_F(Sintegra, TimeOutGivesMinusOne)
{
    // A result that never comes, and a consultation page that never comes.
    const Consulta resultado = consulta(QStringLiteral("SC"), ie::SemResposta, 1500);
    EXPECT_EQ(resultado.rc, -1);
    EXPECT_TRUE(resultado.motivo.contains(QStringLiteral("tempo esgotado"))) << resultado.motivo.toStdString();
    EXPECT_TRUE(resultado.motivo.contains(QStringLiteral("o resultado"))) << resultado.motivo.toStdString();
    EXPECT_TRUE(resultado.situacao.isEmpty());

    // The query parameter makes the RR consultation page itself never answer; the reason must then
    // name the consultation page, with one consultation request and no result request.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.estado SET site_sintegra = '%1?semResposta=1' WHERE uf = 'RR'")
                       .arg(sites->siteUrl(QStringLiteral("RR"))));
    const Consulta pagina = consulta(QStringLiteral("RR"), ie::Habilitado, 1500);
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.estado SET site_sintegra = '%1' WHERE uf = 'RR'")
                       .arg(sites->siteUrl(QStringLiteral("RR"))));
    EXPECT_EQ(pagina.rc, -1);
    EXPECT_TRUE(pagina.motivo.contains(QStringLiteral("tempo esgotado"))) << pagina.motivo.toStdString();
    EXPECT_TRUE(pagina.motivo.contains(QStringLiteral("a página de consulta"))) << pagina.motivo.toStdString();
    EXPECT_EQ(sites->journal(QStringLiteral("RR"), QStringLiteral("consulta")).size(), 1);
    EXPECT_TRUE(sites->journal(QStringLiteral("RR"), QStringLiteral("resultado")).isEmpty());
}

// The lookup as the agent sees it at the code stage, written to
// $VELNO_SCREENSHOT_DIR (or a temporary folder) for a look.
TEST_F(Sintegra, LookupDialogShowsTheCodePanelWithItsTexts)
{
    QTemporaryDir tmp;
    // QTemporaryDir removes its folder when the test ends, so the screenshot is kept only when
    // VELNO_SCREENSHOT_DIR is set.
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SCREENSHOT_DIR") ? tmp.path() : qEnvironmentVariable("VELNO_SCREENSHOT_DIR");
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_Sintegra"), [&](QDialog* d) {
        auto* f = static_cast<TF_Sintegra*>(d);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Consulta Sintegra"));
        EXPECT_EQ(f->LB_Aguarde->text(), QStringLiteral("Aguarde, processando consulta..."));
        EXPECT_EQ(f->LB_Codigo->text(), QStringLiteral("Digite o código \r\nda imagem ao lado"));
        EXPECT_EQ(f->LB_AguardeImagem->text(), QStringLiteral("Aguarde a imagem ser carregada..."));
        EXPECT_TRUE(f->ED_Codigo->text().isEmpty());
        EXPECT_FALSE(f->WB_Sintegra->isEnabled()); // the agent does not use the page itself
        ASSERT_TRUE(waitFor([f] { return f->ED_Codigo->isEnabled() && !f->imagemCodigo().isNull(); }));
        // Pending paint events are processed so grab() captures the image and texts as displayed.
        QApplication::processEvents();
        const QImage img = f->grab().toImage();
        EXPECT_GT(img.width(), 600);
        EXPECT_TRUE(img.save(dir + QStringLiteral("/sintegra_codigo.png")));
        QTest::keyClicks(f->ED_Codigo, sites->codigoAtual(QStringLiteral("RO")));
        testsupport::click(f, QStringLiteral("BT_OK"));
    });
    seam.expect(QStringLiteral("F_Sintegra"), esperaFechar);
    TF_Sintegra f;
    QByteArray html;
    QString situacao;
    EXPECT_EQ(f.ConsultarIE(QStringLiteral("RO"), ie::Habilitado, html, situacao), 0) << f.motivoFalha().toStdString();
}

TEST_F(Sintegra, ClosedWithoutOkGivesMinusOne)
{
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_Sintegra"), [](QDialog* d) {
        auto* f = static_cast<TF_Sintegra*>(d);
        // Waiting for BT_OK to be enabled means the code stage is ready before the dialog is
        // rejected.
        ASSERT_TRUE(waitFor([f] { return f->BT_OK->isEnabled(); }));
        d->reject();
    });
    TF_Sintegra f;
    QByteArray html = "antes";
    QString situacao = QStringLiteral("antes");
    EXPECT_EQ(f.ConsultarIE(QStringLiteral("RO"), ie::Habilitado, html, situacao), -1);
    // A rejected lookup leaves the caller's html untouched and sends no result request.
    EXPECT_EQ(html, QByteArray("antes"));
    EXPECT_TRUE(sites->journal(QStringLiteral("RO"), QStringLiteral("resultado")).isEmpty());

    // closed while the result is awaited
    testsupport::ModalSeam seam2;
    seam2.expect(QStringLiteral("F_Sintegra"), esperaFechar);
    // SC has no code stage, so the first stage closes by itself; the second is rejected only once
    // the server has logged the result request, while the answer is still pending.
    seam2.expect(QStringLiteral("F_Sintegra"), [](QDialog* d) {
        ASSERT_TRUE(waitFor([] { return !sites->journal(QStringLiteral("SC"), QStringLiteral("resultado")).isEmpty(); }));
        d->reject();
    });
    TF_Sintegra g;
    EXPECT_EQ(g.ConsultarIE(QStringLiteral("SC"), ie::SemResposta, html, situacao), -1);
    // The caller's situation keeps its previous value after the rejection.
    EXPECT_EQ(situacao, QStringLiteral("antes"));
}

TEST_F(Sintegra, StateWithoutSiteInformsAndAbortsSilently)
{
    // A state with no site informs the agent with the exact text and aborts with SilentAbort,
    // before any request reaches the server.
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.estado SET site_sintegra = NULL WHERE uf = 'TO'"));
    testsupport::ScriptedDialogs dialogs;
    dialogs.expectText(fw::DialogKind::Information, QStringLiteral("Site não cadastrado para o EstadoTO"));
    TF_Sintegra f;
    QByteArray html;
    QString situacao;
    EXPECT_THROW(f.ConsultarIE(QStringLiteral("TO"), ie::Habilitado, html, situacao), fw::SilentAbort);
    tdb->adminExec(QStringLiteral("UPDATE velno_mat.estado SET site_sintegra = '%1' WHERE uf = 'TO'")
                       .arg(sites->siteUrl(QStringLiteral("TO"))));
    EXPECT_TRUE(sites->journal().isEmpty());

    // a state the table does not know loads nothing and is not consulted
    TF_Sintegra g;
    // A state missing from the table returns -1 with a reason, without a dialog or an exception.
    EXPECT_EQ(g.ConsultarIE(QStringLiteral("XX"), ie::Habilitado, html, situacao), -1);
    EXPECT_FALSE(g.motivoFalha().isEmpty());
}

} // namespace
