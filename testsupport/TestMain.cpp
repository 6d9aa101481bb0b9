#include "testsupport/ModalSeam.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestProcess.h"

#include <QApplication>
#include <gtest/gtest.h>

// One QApplication for every test binary (offscreen under CTest), so widget
// tests and database tests share the same start-up. A message box or modal
// window that no test expected is a failure and is answered / closed at
// once, so a faulty test never waits for a person.
int main(int argc, char** argv)
{
    const auto configHome = testsupport::prepareTestProcess();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The embedded browser (state registration lookup) runs in these
    // binaries too: it needs shared GL contexts before the application
    // exists, no sandbox when run as root (CI), and no GPU offscreen.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --disable-gpu").trimmed());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testsupport::setModuleLocale();
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::ScriptedDialogs unexpectedBoxes;
    testsupport::ModalSeam unexpectedWindows;
    return RUN_ALL_TESTS();
}
