// Stand-alone fake checkout service for the demo: prints its address and
// serves until killed. Credentials: velno-demo / demo-secret (as the
// stand-in's INTEGRACAO_API row).
//   velno_fakecheckout_server [--token-lifetime SECONDS] [--link-expiration ISO8601]
#include "tools/FakeCheckoutServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Reads the options, sets up the server, prints its address and runs the event loop until the
// process is killed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption vida(QStringLiteral("token-lifetime"),
                                  QStringLiteral("Seconds a token is valid (default 1200; short values exercise renewal)."),
                                  QStringLiteral("seconds"), QStringLiteral("1200"));
    const QCommandLineOption expira(QStringLiteral("link-expiration"),
                                    QStringLiteral("expirationDate of new links (ISO 8601); none by default."),
                                    QStringLiteral("iso8601"));
    cli.addOption(vida);
    cli.addOption(expira);
    // process() handles --help and exits with a message on unknown options, before any value is
    // read.
    cli.process(app);
    bool ok = false;
    const int segundos = cli.value(vida).toInt(&ok);
    // Non-numeric, zero and negative lifetimes are rejected ("abc", "0" and "-5" all fail). Exit
    // code 2 marks a bad argument, and 1 marks a server that did not start.
    if (!ok || segundos <= 0) {
        QTextStream(stderr) << "--token-lifetime: informe um número de segundos maior que zero.\n";
        return 2;
    }

    fakecheckout::FakeCheckoutServer server;
    server.setTokenLifetimeSeconds(segundos);
    // Without the option the expiration is never set, so new links carry none.
    if (cli.isSet(expira))
        server.setLinkExpiration(cli.value(expira));
    if (server.start() == 0) {
        QTextStream(stderr) << "Não foi possível abrir a porta do servidor de checkout.\n";
        return 1;
    }
    // The address is the only thing written to stdout, on a line of its own, so a calling script
    // can read it.
    QTextStream(stdout) << server.baseUrl() << Qt::endl;
    return app.exec();
}
