/*
 * Runs tests that need Qt's core but no windows.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    vantle::test::isolateEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    vantle::test::resetSandboxAfterEachTest();
    // Lives until RUN_ALL_TESTS() returns, as applicationDirPath() needs it.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
