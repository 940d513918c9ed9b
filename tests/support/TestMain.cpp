// SPDX-License-Identifier: Apache-2.0
// Test entry point: a Qt application object for the whole run, so that
// signals, timers and sockets work in the tests as in the program.
#include <gtest/gtest.h>

#ifdef VESIKON_GUI_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Windows are tested without a display unless a test run says otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program re-executes itself: Tesseract's OpenMP threads only
    // slow a read down. OpenMP reads this when Tesseract is loaded, which is
    // later than here.
    if (qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT"))
        qputenv("OMP_THREAD_LIMIT", "1");
    // The test run's virtual card reader belongs to the chip tests that lay
    // their cards in it (they name their chip files); a window reading a
    // card it finds there after a zone read would race them, so the others
    // see no PC/SC service.
    if (qEnvironmentVariableIsEmpty("VESIKON_TEST_CHIPS"))
        qputenv("PCSCLITE_CSOCK_NAME", "/nonexistent/pcscd.comm");
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
