// Stand-alone fake state registration sites for the demo and for trying
// `velno-host --check-ie`: serves until killed and prints, for each state,
// the address to put into VELNO_MAT.ESTADO.SITE_SINTEGRA.
//   velno_fakesites_server [--port N]
//   velno_fakesites_server --port N --sql   prints the UPDATE that points
//                                           every state at the sites and exits
#include "tools/FakeStateSites.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // The verification images are drawn with fonts; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    quint16 port = 0;
    const QStringList args = app.arguments();
    const int i = args.indexOf(QStringLiteral("--port"));
    if (i > 0 && i + 1 < args.size())
        port = static_cast<quint16>(args.at(i + 1).toUInt());
    if (args.contains(QStringLiteral("--sql"))) {
        // The port is a number, so the statement holds no outside text.
        QTextStream(stdout) << "UPDATE velno_mat.estado SET site_sintegra = 'http://127.0.0.1:" << port
                            << "/' || lower(uf) || '/consulta';" << Qt::endl;
        return port ? 0 : 2;
    }
    fakesites::FakeStateSites sites;
    if (sites.start(port) == 0) {
        QTextStream(stderr) << "Não foi possível abrir a porta dos sites de consulta.\n";
        return 1;
    }
    QTextStream out(stdout);
    out << sites.baseUrl() << Qt::endl;
    for (const QString& uf : fakesites::FakeStateSites::estados())
        out << uf << ' ' << sites.siteUrl(uf) << Qt::endl;
    return app.exec();
}
