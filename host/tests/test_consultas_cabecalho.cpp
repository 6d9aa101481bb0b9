// The order header's save in a call window that got its lookups from the
// host's table: the first item writes the header, whose registration check
// goes through the host's lookup to the state's site (the fake state sites
// on 127.0.0.1), once for the order.
#include "attendance/tests/test_callwindow_fixture.h"

#include "attendance/TF_TelemarketingPedidoItem.h"
#include "framework/vnDBEdit.h"
#include "host/Module.h"
#include "registration/ConsultasParaModulo.h"
#include "registration/tests/test_sintegra_wait.h"
#include "tools/FakeStateSites.h"
#include "testsupport/ModalSeam.h"

#include <QLineEdit>
#include <QTest>

using testsupport::click;

namespace {

class CabecalhoComConsultaDoHost : public CallWindowTest {
protected:
    void SetUp() override
    {
        CallWindowTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(sites.start(), 0);
        tdb->adminExec(testsupport::sqlSitesFalsos(sites.baseUrl()));
        tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 1");
        consultas = std::make_unique<registration::ConsultasParaModulo>([this]() -> db::Connection& { return conn(); });
        host::Module::instance().instalaConsultasInscricao(consultas->tabela());
    }
    void TearDown() override
    {
        host::Module::instance().instalaConsultasInscricao(nullptr);
        CallWindowTest::TearDown();
    }

    // The item dialog of the list's current row: the quantity typed, "&Grava".
    void dialogo(const char* quantidade)
    {
        seam.expect<TF_TelemarketingPedidoItem>(QStringLiteral("F_TelemarketingPedidoItem"), [=](TF_TelemarketingPedidoItem* d) {
            QApplication::setActiveWindow(d);
            QApplication::processEvents();
            d->edtQuantidade->setFocus(Qt::TabFocusReason);
            d->edtQuantidade->selectAll();
            QTest::keyClicks(d->edtQuantidade, QString::fromLatin1(quantidade));
            QTest::keyClick(d->edtQuantidade, Qt::Key_Return);
            QApplication::processEvents();
            click(d, QStringLiteral("B_Grava"));
        });
    }
    // The lookup of a state without a verification code closes by itself.
    void consultaSemCodigo()
    {
        for (int etapa = 0; etapa < 2; ++etapa)
            seam.expect(QStringLiteral("F_Sintegra"), [this](QDialog* d) {
                EXPECT_EQ(d->parentWidget(), w.get()) << "shown over the call window";
                testsupport::esperaConsultaFechar(d);
            });
    }
    QString itens(qint64 pedido)
    {
        return scalar(QStringLiteral("SELECT coalesce(string_agg(trim_scale(quantidade)::text, ';'), '') FROM velno_ven.item_pedido"
                                     " WHERE sequencial_pedido = %1").arg(pedido));
    }

    fakesites::FakeStateSites sites;
    std::unique_ptr<registration::ConsultasParaModulo> consultas;
    testsupport::ModalSeam seam;
};

TEST_F(CabecalhoComConsultaDoHost, TheFirstItemsHeaderSaveAsksTheStatesSiteThroughTheHostOnce)
{
    tdb->adminExec("UPDATE velno_fin.cliente SET uf = 'BA', inscricao_estadual = '123456-63' WHERE codigo_cliente = 1002");
    sites.setSituacao(QStringLiteral("12345663"), QStringLiteral("HABILITADO"));
    attendance::AcoesAtendimento acoes = acoesPresentes();
    host::consultasDoHost(acoes);
    TF_TelemarketingAtendimento& f = abre(contexto(1002), QStringLiteral("Insert"), 0, acoes);
    const qint64 pedido = f.dm().CDS_Pedido().fieldByName(u"SEQUENCIAL_PEDIDO").asInteger();
    db::ClientDataSet& lista = f.dm().cds(u"ConsultaPrecos");

    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    consultaSemCodigo(); // the header is written before the item dialog opens
    dialogo("2");
    click(&f, QStringLiteral("btnIncluirProduto"));
    EXPECT_EQ(seam.pending(), 0);
    const auto pedidos = sites.journal(QStringLiteral("BA"), QStringLiteral("resultado"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos.first().fields.values().contains(QStringLiteral("12345663")));
    EXPECT_EQ(itens(pedido), QStringLiteral("2"));

    // A second product: the header is not looked up again.
    ASSERT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 1));
    dialogo("1");
    click(&f, QStringLiteral("btnIncluirProduto"));
    EXPECT_EQ(seam.pending(), 0);
    EXPECT_EQ(sites.journal(QStringLiteral("BA"), QStringLiteral("resultado")).size(), 1);
}

} // namespace

namespace {

// Without a host table the save goes on as before: the registration counts
// as not consulted (logged), the item is stored and no site is asked.
TEST_F(CabecalhoComConsultaDoHost, WithoutTheHostsTableTheHeaderSaveGoesOnNotConsulted)
{
    host::Module::instance().instalaConsultasInscricao(nullptr);
    tdb->adminExec("UPDATE velno_fin.cliente SET uf = 'BA', inscricao_estadual = '123456-63' WHERE codigo_cliente = 1002");
    attendance::AcoesAtendimento acoes = acoesPresentes();
    host::consultasDoHost(acoes);
    TF_TelemarketingAtendimento& f = abre(contexto(1002), QStringLiteral("Insert"), 0, acoes);
    const qint64 pedido = f.dm().CDS_Pedido().fieldByName(u"SEQUENCIAL_PEDIDO").asInteger();
    ASSERT_TRUE(f.dm().cds(u"ConsultaPrecos").locate(QStringLiteral("SEQUENCIAL_PRODUTO"), 3));
    dialogo("2");
    click(&f, QStringLiteral("btnIncluirProduto"));
    EXPECT_EQ(seam.pending(), 0);
    EXPECT_EQ(itens(pedido), QStringLiteral("2"));
    EXPECT_TRUE(sites.journal().isEmpty());
}

} // namespace
