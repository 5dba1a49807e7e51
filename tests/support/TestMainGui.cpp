#include "TestEnvironment.h"

#include "ui/components/ApplicationStyle.h"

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
    // The program's own style, so screens are tested and pictured as it
    // draws them (its overlay scroll bars above all).
    QApplication::setStyle(new vantle::ApplicationStyle);
    return RUN_ALL_TESTS();
}
