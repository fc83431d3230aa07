// main() of every test executable: a QApplication (offscreen unless a platform is set), so that
// widget tests, queued messages and onGui work.

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <opencv2/core/utility.hpp>

#include "platform/Fonts.h"
#include "platform/zq/Devices.h"
#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
    // Each test process has a home folder of its own: the program's default library lies in the
    // documents folder, and processes running side by side must never share one (nor the user's).
    // Child processes started by a test keep their parent's.
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("FS_TEST_HOME")) {
        if (!home.isValid())
            return 2;
        qputenv("FS_TEST_HOME", home.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
            qunsetenv(name);
    }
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
