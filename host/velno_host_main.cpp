// velno-host: stands in for the ERP's desktop program. It loads the
// telemarketing module, hands it the connection parameter text, optionally
// sets a company, opens the work list and unloads the module again.
#include "Dialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QLibrary>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

using DBSyncXEFn = void (*)(void*, void*, const char*);
using SetEmpresaFn = void (*)(double);
using ExFn = void (*)(void*, unsigned char);
using LibExitFn = void (*)();
using LastErrorFn = const char* (*)();

QByteArray readParams(const QString& path)
{
    if (path == QLatin1String("-")) {
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        return in.readAll();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "velno-host: cannot read %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        std::exit(2);
    }
    return f.readAll();
}

// Saves a picture of the first visible top-level window of the module, then
// closes it, so a run without a person still shows what an agent would see.
void scheduleScreenshot(const QString& png, int delayMs)
{
    QTimer::singleShot(delayMs, [png] {
        QWidget* target = QApplication::activeModalWidget();
        if (!target)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String("F_Telemarketing")) { target = w; break; }
        if (!target)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) { target = w; break; }
        if (!target) {
            std::fprintf(stderr, "velno-host: no window to capture\n");
            QApplication::exit(3);
            return;
        }
        const bool ok = target->grab().save(png);
        std::printf(ok ? "velno-host: screenshot written to %s\n" : "velno-host: could not write %s\n", qPrintable(png));
        std::fflush(stdout);
        target->close();
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) w->close();
        });
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velno-host"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Host of the VELNO telemarketing module"));
    cli.addHelpOption();
    QCommandLineOption paramsOpt(QStringLiteral("params-file"), QStringLiteral("Connection parameter text (- = stdin)."), QStringLiteral("FILE"));
    QCommandLineOption companyOpt(QStringLiteral("company"), QStringLiteral("Company passed to SetEmpresa."), QStringLiteral("N"));
    QCommandLineOption modelessOpt(QStringLiteral("modeless"), QStringLiteral("Open the work list non-modally."));
    QCommandLineOption shotOpt(QStringLiteral("screenshot"), QStringLiteral("Write a PNG of the opened window and close it."), QStringLiteral("PNG"));
    QCommandLineOption delayOpt(QStringLiteral("screenshot-delay"), QStringLiteral("Milliseconds before the screenshot."), QStringLiteral("MS"), QStringLiteral("2500"));
    QCommandLineOption libOpt(QStringLiteral("module"), QStringLiteral("Path of the module library."), QStringLiteral("SO"));
    cli.addOptions({paramsOpt, companyOpt, modelessOpt, shotOpt, delayOpt, libOpt});
    cli.process(app);
    if (!cli.isSet(paramsOpt)) {
        std::fprintf(stderr, "velno-host: --params-file is required\n");
        return 2;
    }
    const QByteArray params = readParams(cli.value(paramsOpt));

    QString libPath = cli.value(libOpt);
    if (libPath.isEmpty())
        libPath = QCoreApplication::applicationDirPath() + QStringLiteral("/libtelemarketing.so");
    QLibrary lib(libPath);
    if (!lib.load()) {
        std::fprintf(stderr, "velno-host: cannot load %s: %s\n", qPrintable(libPath), qPrintable(lib.errorString()));
        return 2;
    }
    auto dbSync = reinterpret_cast<DBSyncXEFn>(lib.resolve("DBSyncXE"));
    auto setEmpresa = reinterpret_cast<SetEmpresaFn>(lib.resolve("SetEmpresa"));
    auto exF = reinterpret_cast<ExFn>(lib.resolve("Ex_F_Telemarketing"));
    auto libExit = reinterpret_cast<LibExitFn>(lib.resolve("LibExit"));
    auto lastError = reinterpret_cast<LastErrorFn>(lib.resolve("VelnoLastError"));
    if (!dbSync || !setEmpresa || !exF || !libExit || !lastError) {
        std::fprintf(stderr, "velno-host: %s does not export the module's functions\n", qPrintable(libPath));
        return 2;
    }

    int rc = 0;
    // The host's default error box: the module's (database's) own message.
    auto check = [&](const char* what) {
        if (const char* e = lastError()) {
            const QString msg = QString::fromUtf8(e);
            std::fprintf(stderr, "velno-host: %s: %s\n", what, qPrintable(msg));
            if (!cli.isSet(shotOpt))
                fw::Dialogs::error(QStringLiteral("Erro"), msg);
            rc = 1;
            return false;
        }
        return true;
    };

    dbSync(nullptr, nullptr, params.constData());
    if (check("DBSyncXE")) {
        bool ok = true;
        if (cli.isSet(companyOpt)) {
            setEmpresa(cli.value(companyOpt).toDouble());
            ok = check("SetEmpresa");
        }
        if (ok) {
            const bool modeless = cli.isSet(modelessOpt);
            if (cli.isSet(shotOpt))
                scheduleScreenshot(cli.value(shotOpt), cli.value(delayOpt).toInt());
            exF(nullptr, modeless ? 0 : 1);
            if (check("Ex_F_Telemarketing") && modeless)
                app.exec();
        }
    }
    libExit();
    check("LibExit");
    return rc;
}
