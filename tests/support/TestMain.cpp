// main() of every test executable: a QApplication (offscreen unless a platform is set), so that
// widget tests, queued messages and onGui work.

#include <QApplication>
#include <gtest/gtest.h>

#include <opencv2/core/utility.hpp>

#include "platform/Fonts.h"
#include "platform/zq/Devices.h"
#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // A child process started by a test runs its entry point instead of the tests.
    if (const int code = fs::test::runChildIfAsked(QApplication::arguments()); code >= 0)
        return code;
    fs::installFontFallbacks();
    // Tests meet no camera of the machine and no stand-in: a test that needs a camera plugs a
    // simulated one.
    fs::zq::setCameraMode(fs::zq::CameraMode::Simulated);
    fs::zq::setAutoPlugSimulated(false);
#if defined(__SANITIZE_THREAD__)
    // OpenCV's parallel loops run on TBB's threads, which the thread sanitizer cannot follow:
    // under it they run on the calling thread.
    cv::setNumThreads(0);
#endif
    return RUN_ALL_TESTS();
}
