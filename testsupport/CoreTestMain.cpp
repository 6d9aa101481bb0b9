#include "testsupport/TestProcess.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The main of test binaries without windows (the data layer, the sales
// core): no GUI library is loaded.
int main(int argc, char** argv)
{
    const auto configHome = testsupport::prepareTestProcess();
    QCoreApplication app(argc, argv);
    testsupport::setModuleLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
