// Stand-alone fake checkout service for the demo: prints its address and
// serves until killed. Credentials: velno-demo / demo-secret (as the
// stand-in's INTEGRACAO_API row).
#include "FakeCheckoutServer.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fakecheckout::FakeCheckoutServer server;
    if (server.start() == 0) {
        QTextStream(stderr) << "Não foi possível abrir a porta do servidor de checkout.\n";
        return 1;
    }
    QTextStream(stdout) << server.baseUrl() << Qt::endl;
    return app.exec();
}
