// Pictures of the call window's three tabs (and its graphs), as an agent
// sees them, for anyone to look at: written to $VELNO_SHOTS_DIR when set
// (docs/ keeps the last ones), otherwise to a temporary folder. Run with a
// 1366x768 offscreen screen to get the agents' resolution.
#include "test_callwindow_fixture.h"

#include <QDir>
#include <QPixmap>

namespace {

QString pasta(const QTemporaryDir& tmp)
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
        std::fprintf(stderr, "%s %dx%d min %dx%d max %dx%d state %d\n", qPrintable(nome), f.width(), f.height(), f.minimumWidth(), f.minimumHeight(), f.maximumWidth(), f.maximumHeight(), int(f.windowState()));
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
    grava(QStringLiteral("callwindow-resumo.png"));
    for (QWidget* c : f.findChildren<QWidget*>())
        if (c->minimumSizeHint().width() > 100 && c->parentWidget() && (c->parentWidget()->objectName()=="tabResumoPedido" || c->parentWidget()->parentWidget() && c->parentWidget()->parentWidget()->objectName()=="tabResumoPedido"))
            std::fprintf(stderr, "%s %s msh %d min %d hint %d\n", c->metaObject()->className(), qPrintable(c->objectName()), c->minimumSizeHint().width(), c->minimumWidth(), c->sizeHint().width());
}
