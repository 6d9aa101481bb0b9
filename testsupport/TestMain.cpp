#include "ModalSeam.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

// One QApplication for every test binary (offscreen under CTest), so widget
// tests and database tests share the same start-up. A message box or modal
// window that no test expected is a failure and is answered / closed at
// once, so a faulty test never waits for a person.
int main(int argc, char** argv)
{
    // The agents' desktops run on the ERP server's wall clock (Brazil).
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The embedded browser (state registration lookup) runs in these
    // binaries too: it needs shared GL contexts before the application
    // exists, no sandbox when run as root (CI), and no GPU offscreen.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --disable-gpu").trimmed());
    // What tests save in the user's configuration folder (the filter file,
    // settings) goes to a folder of this run, never the user's own.
    QTemporaryDir configHome;
    if (configHome.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::ScriptedDialogs unexpectedBoxes;
    testsupport::ModalSeam unexpectedWindows;
    return RUN_ALL_TESTS();
}
