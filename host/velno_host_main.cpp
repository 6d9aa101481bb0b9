// velno-host: stands in for the ERP's desktop program. It loads the
// telemarketing module, hands it the connection parameter text, optionally
// sets a company, opens the work list and unloads the module again.
// With --check-ie UF IE it runs one state registration lookup against the
// configured sites instead and prints the result (a support tool).
// With --start-call CUSTOMER it starts that customer's call on the opened
// work list as an agent would (search by code, "&Iniciar Atendimento", the
// first agent offered), so --screenshot pictures the call window.
#include "framework/Abort.h"
#include "framework/Dialogs.h"
#include "db/Dialect.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "host/ParamText.h"
#include "registration/ConsultasParaModulo.h"
#include "registration/DigitosInscricao.h"
#include "registration/TF_Sintegra.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QCommandLineParser>
#include <QFile>
#include <QLibrary>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

using DBSyncXEFn = void (*)(void*, void*, const char*);
using SetEmpresaFn = void (*)(double);
using ExFn = void (*)(void*, unsigned char);
using LibExitFn = void (*)();
using LastErrorFn = const char* (*)();
using InstalaConsultasFn = void (*)(const VelnoConsultasInscricao*);

// The module's connection parameters as the data layer takes them.
db::ConnectionParams connectionParams(const QByteArray& paramText)
{
    const host::ParamText p = host::ParamText::parse(paramText);
    db::ConnectionParams cp;
    cp.server = p.value(QStringLiteral("SERVER NAME"));
    cp.user = p.value(QStringLiteral("USER NAME"));
    cp.password = p.value(QStringLiteral("PASSWORD"));
    cp.extra.insert(QStringLiteral("DEFAULT COMPANY"), p.value(QStringLiteral("DEFAULT COMPANY")));
    return cp;
}

// The registration lookups run in this program (the module library has no
// browser) on a session of their own with the module's parameters and
// company, opened when the first lookup starts: a day without lookups costs
// no connection. The module calls them only outside its own transactions.
class ConexaoConsultas {
public:
    ConexaoConsultas(const QByteArray& paramText, std::optional<double> empresa) : m_empresa(empresa)
    {
        m_lib.DBXConnection().setParams(connectionParams(paramText));
        db::TGlobal_Library::setInstance(&m_lib);
    }
    ~ConexaoConsultas() { db::TGlobal_Library::setInstance(nullptr); }
    db::Connection& conexao()
    {
        db::Connection& c = m_lib.DBXConnection();
        if (!c.isOpen()) {
            c.open();
            if (m_empresa) {
                db::Query q(c, db::Dialect::setEmpresa());
                q.setParam(QStringLiteral("empresa"), *m_empresa);
                q.exec();
            }
        }
        return c;
    }

private:
    db::TGlobal_Library m_lib;
    std::optional<double> m_empresa;
};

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
// With `encerraProcesso` (a started call) the run ends right after the
// picture: closing the call window would ask how the call ends, and nobody is
// there to answer; the call is left as interrupted and resumes on its next start.
void scheduleScreenshot(const QString& png, int delayMs, bool encerraProcesso = false)
{
    QTimer::singleShot(delayMs, [png, encerraProcesso] {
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
        if (encerraProcesso) {
            std::fflush(stderr);
            std::_Exit(ok ? 0 : 3);
        }
        target->close();
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) w->close();
        });
    });
}

// The top-level window of the module named `name`, visible (nullptr when none).
QWidget* visibleWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

// Header role of the module's grids that names a column's field.
constexpr int kFieldNameRole = Qt::UserRole + 2;

// Puts the work list's cursor on `cliente` through its search by code;
// false when the customer is not listed.
bool selectCustomer(QWidget* workList, const QString& cliente)
{
    auto* por = workList->findChild<QComboBox*>(QStringLiteral("cbPesquisarPor"));
    auto* texto = workList->findChild<QLineEdit*>(QStringLiteral("edtPesquisa"));
    auto* grid = workList->findChild<QTableView*>(QStringLiteral("cxGridTelemarketing"));
    if (!por || !texto || !grid || !grid->model())
        return false;
    const int codigo = por->findText(QStringLiteral("Código"));
    if (codigo < 0)
        return false;
    por->setCurrentIndex(codigo);
    QMetaObject::invokeMethod(por, "activated", Q_ARG(int, codigo));
    texto->setText(cliente);
    QMetaObject::invokeMethod(texto, "textEdited", Q_ARG(QString, cliente));
    QAbstractItemModel* m = grid->model();
    int col = -1;
    for (int c = 0; c < m->columnCount() && col < 0; ++c)
        if (m->headerData(c, Qt::Horizontal, kFieldNameRole).toString() == QLatin1String("CODIGO_CLIENTE"))
            col = c;
    if (col < 0)
        return false;
    for (int r = 0; r < m->rowCount(); ++r)
        if (!grid->isRowHidden(r) && m->index(r, col).data(Qt::EditRole).toString() == cliente) {
            grid->setCurrentIndex(m->index(r, col));
            return true;
        }
    return false;
}

// --start-call: once the work list shows, selects the customer and starts
// the call; the agent choice takes the first agent offered; a message box on
// the way is printed and answered, and ends the run. The screenshot (if
// asked) is taken `delayMs` after the call window shows.
void scheduleStartCall(const QString& cliente, const QString& png, int delayMs)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(200);
    QObject::connect(poll, &QTimer::timeout, [poll, cliente, png, delayMs] {
        QWidget* workList = visibleWindow(QStringLiteral("F_Telemarketing"));
        auto* iniciar = workList ? workList->findChild<QAbstractButton*>(QStringLiteral("B_IniciarAtendimento")) : nullptr;
        if (!iniciar || !iniciar->isEnabled())
            return; // still loading
        poll->stop();
        poll->deleteLater();
        if (!selectCustomer(workList, cliente)) {
            std::fprintf(stderr, "velno-host: customer %s is not on the work list\n", qPrintable(cliente));
            QApplication::exit(3);
            workList->close();
            return;
        }
        // Answers what the start shows modally until the call window is up.
        // Released after the click returns (never inside its own timeout).
        auto watch = std::make_unique<QTimer>();
        watch->setInterval(100);
        bool aberta = false;
        QObject::connect(watch.get(), &QTimer::timeout, [w = watch.get(), &aberta, png, delayMs] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (modal->objectName() == QLatin1String("F_TelemarketingSelecionaAgente")) {
                if (auto* ok = modal->findChild<QAbstractButton*>(QStringLiteral("B_Ok")))
                    ok->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                std::fprintf(stderr, "velno-host: start-call: %s\n", qPrintable(box->text()));
                box->accept();
            } else if (modal->objectName() == QLatin1String("F_TelemarketingAtendimento")) {
                w->stop();
                aberta = true;
                // Without a window manager (Xvfb) nothing maximises it.
                if (modal->screen() && modal->size() != modal->screen()->availableSize())
                    modal->setGeometry(modal->screen()->availableGeometry());
                std::printf("velno-host: call window open\n");
                std::fflush(stdout);
                if (!png.isEmpty())
                    scheduleScreenshot(png, delayMs, true);
            }
        });
        watch->start();
        iniciar->click(); // returns when the call window has closed
        watch->stop();
        if (!aberta)
            std::fprintf(stderr, "velno-host: the call window did not open\n");
        if (!png.isEmpty())
            QTimer::singleShot(0, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible()) w->close();
            });
    });
    poll->start();
}

// One lookup on the module's own kind of connection: prints
// "<code> <situation>" (0 enabled, 1 not enabled, -1 not consulted and why).
int checkIe(const QByteArray& paramText, const QString& uf, const QString& inscricao)
{
    db::TGlobal_Library lib;
    db::TGlobal_Library::setInstance(&lib);
    struct Reset {
        ~Reset() { db::TGlobal_Library::setInstance(nullptr); }
    } reset;
    lib.DBXConnection().setParams(connectionParams(paramText));
    const auto conferencia = registration::DigitosInscricao::confere(uf, inscricao);
    if (conferencia.recusada()) {
        QTextStream(stdout) << -1 << ' ' << registration::DigitosInscricao::mensagem(uf, inscricao, conferencia) << Qt::endl;
        return 1;
    }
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
    QCommandLineOption startCallOpt(QStringLiteral("start-call"),
                                    QStringLiteral("Start the call of CUSTOMER on the opened work list (with --screenshot: "
                                                   "a picture of the call window)."),
                                    QStringLiteral("CUSTOMER"));
    cli.addOptions({paramsOpt, companyOpt, modelessOpt, shotOpt, delayOpt, libOpt, checkIeOpt, startCallOpt});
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
    auto instalaConsultas = reinterpret_cast<InstalaConsultasFn>(lib.resolve("VelnoInstalaConsultasInscricao"));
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

    std::optional<double> empresa;
    if (cli.isSet(companyOpt))
        empresa = cli.value(companyOpt).toDouble();
    ConexaoConsultas conexaoConsultas(params, empresa);
    registration::ConsultasParaModulo consultas([&]() -> db::Connection& { return conexaoConsultas.conexao(); });

    dbSync(nullptr, nullptr, params.constData());
    if (check("DBSyncXE")) {
        bool ok = true;
        if (empresa) {
            setEmpresa(*empresa);
            ok = check("SetEmpresa");
        }
        // Without the lookups (an older module) orders are still taken; the
        // module says what that means on each save.
        if (ok && instalaConsultas) {
            instalaConsultas(consultas.tabela());
            ok = check("VelnoInstalaConsultasInscricao");
        } else if (ok) {
            std::fprintf(stderr, "velno-host: %s has no VelnoInstalaConsultasInscricao: state registration lookups are "
                                 "not available to its call windows\n", qPrintable(libPath));
        }
        if (ok) {
            const bool modeless = cli.isSet(modelessOpt);
            if (cli.isSet(startCallOpt))
                scheduleStartCall(cli.value(startCallOpt), cli.value(shotOpt), cli.value(delayOpt).toInt());
            else if (cli.isSet(shotOpt))
                scheduleScreenshot(cli.value(shotOpt), cli.value(delayOpt).toInt());
            exF(nullptr, modeless ? 0 : 1);
            if (check("Ex_F_Telemarketing") && modeless)
                app.exec();
        }
    }
    if (instalaConsultas)
        instalaConsultas(nullptr);
    libExit();
    check("LibExit");
    return rc;
}
