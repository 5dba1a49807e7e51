#include "TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    vantle::test::isolateEnvironment();
    // Listing the tests (ctest's discovery) happens without the test's own
    // environment; without a display it would abort.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    vantle::test::resetSandboxAfterEachTest();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
