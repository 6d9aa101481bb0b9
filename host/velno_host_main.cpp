// velno-host: stands in for the ERP's desktop program. It loads the
// telemarketing module, hands it the connection parameter text, optionally
// sets a company, opens the work list and unloads the module again.
// With --check-ie UF IE it runs one state registration lookup against the
// configured sites instead and prints the result (a support tool).
#include "framework/Abort.h"
#include "framework/Dialogs.h"
#include "db/GlobalLibrary.h"
#include "host/ParamText.h"
#include "registration/TF_Sintegra.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QLibrary>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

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

// One lookup on the module's own kind of connection: prints
// "<code> <situation>" (0 enabled, 1 not enabled, -1 not consulted and why).
int checkIe(const QByteArray& paramText, const QString& uf, const QString& inscricao)
{
    const host::ParamText p = host::ParamText::parse(paramText);
    db::TGlobal_Library lib;
    db::TGlobal_Library::setInstance(&lib);
    struct Reset {
        ~Reset() { db::TGlobal_Library::setInstance(nullptr); }
    } reset;
    db::ConnectionParams cp;
    cp.server = p.value(QStringLiteral("SERVER NAME"));
    cp.user = p.value(QStringLiteral("USER NAME"));
    cp.password = p.value(QStringLiteral("PASSWORD"));
    cp.extra.insert(QStringLiteral("DEFAULT COMPANY"), p.value(QStringLiteral("DEFAULT COMPANY")));
    lib.DBXConnection().setParams(cp);
    QByteArray html;
    QString situacao;
    int rc = -1;
    QString motivo;
    try {
        lib.DBXConnection().open();
        TF_Sintegra f;
        rc = f.ConsultarIE(uf, inscricao, html, situacao);
        motivo = f.motivoFalha();
    } catch (const fw::SilentAbort&) {
        std::fprintf(stderr, "velno-host: %s: site not configured (VELNO_MAT.ESTADO.SITE_SINTEGRA)\n", qPrintable(uf));
        return 1;
    } catch (...) {
        std::fprintf(stderr, "velno-host: check-ie: %s\n", qPrintable(fw::currentExceptionText()));
        return 1;
    }
    QTextStream out(stdout);
    out << rc << ' ' << (rc == -1 ? motivo : situacao) << Qt::endl;
    return rc == -1 ? 1 : 0;
}

// The embedded browser of the registration lookup: shared GL contexts
// before the application exists; no sandbox as root (Chromium refuses it);
// no GPU without a display.
void prepareBrowser()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --disable-gpu").trimmed());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace

int main(int argc, char** argv)
{
    prepareBrowser();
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
    QCommandLineOption checkIeOpt(QStringLiteral("check-ie"),
                                  QStringLiteral("Look up the state registration IE of state UF (arguments: UF IE) and print "
                                                 "the result code and the situation."),
                                  QStringLiteral("UF"));
    cli.addOptions({paramsOpt, companyOpt, modelessOpt, shotOpt, delayOpt, libOpt, checkIeOpt});
    cli.process(app);
    if (!cli.isSet(paramsOpt)) {
        std::fprintf(stderr, "velno-host: --params-file is required\n");
        return 2;
    }
    const QByteArray params = readParams(cli.value(paramsOpt));

    if (cli.isSet(checkIeOpt)) {
        if (cli.positionalArguments().size() != 1) {
            std::fprintf(stderr, "velno-host: --check-ie UF IE\n");
            return 2;
        }
        if (cli.isSet(shotOpt))
            scheduleScreenshot(cli.value(shotOpt), cli.value(delayOpt).toInt());
        return checkIe(params, cli.value(checkIeOpt), cli.positionalArguments().at(0));
    }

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
