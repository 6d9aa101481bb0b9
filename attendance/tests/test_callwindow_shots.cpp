// Pictures of the call window's three tabs (and its graphs), as an agent
// sees them, for anyone to look at: written to $VELNO_SHOTS_DIR when set
// (docs/ keeps the last ones), otherwise to a temporary folder. Run with a
// 1366x768 offscreen screen to get the agents' resolution.
#include "test_callwindow_fixture.h"

#include <QDir>
#include <QPixmap>

namespace {

QString pasta(const testsupport::ScopedConfigFolder& tmp)
{
    const QString d = qEnvironmentVariable("VELNO_SHOTS_DIR");
    return d.isEmpty() ? tmp.path() : d;
}

} // namespace

TEST_F(CallWindowTest, PicturesOfTheThreeTabs)
{
    historicoDeCompras(1002);
    attendance::ContextoAtendimento c = contexto(1002);
    c.inicioAtendimento = c.inicioAtendimento.addSecs(-187); // a call a few minutes old
    TF_TelemarketingAtendimento& f = abre(c);
    const QString dir = pasta(tmp);
    auto grava = [&](const QString& nome) {
        QApplication::processEvents();
        const QPixmap p = f.grab();
        EXPECT_FALSE(p.isNull());
        EXPECT_TRUE(p.save(QDir(dir).filePath(nome))) << nome.toStdString();
    };
    f.pgcAtendimento->setCurrentIndex(0);
    grava(QStringLiteral("callwindow-perfil.png"));
    f.pnlPerfil->PageControlDetalhePerfil->setCurrentIndex(1);
    grava(QStringLiteral("callwindow-graficos.png"));
    f.pnlPerfil->PageControlGraficos->setCurrentIndex(2);
    grava(QStringLiteral("callwindow-produtos.png"));
    f.pgcAtendimento->setCurrentIndex(1);
    grava(QStringLiteral("callwindow-atendimento.png"));
    f.pgcAtendimento->setCurrentIndex(2);
    grava(QStringLiteral("callwindow-resumo-novo.png"));

    // The summary of an order reopened for a change.
    tdb->adminExec("UPDATE velno_ven.pedido SET sequencial_local_entrega = NULL, observacao_pedido = 'Entregar pela manhã',"
                   " codigo_modalidade_frete = 0 WHERE sequencial_pedido = 9501");
    TF_TelemarketingAtendimento& e = abre(c, QStringLiteral("Edit"), 9501);
    e.pgcAtendimento->setCurrentIndex(2);
    QApplication::processEvents();
    const QPixmap p = e.grab();
    EXPECT_TRUE(p.save(QDir(dir).filePath(QStringLiteral("callwindow-resumo.png"))));
}
