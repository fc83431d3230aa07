// main() of every test executable: a QApplication (offscreen unless a platform is set), so that
// widget tests, queued messages and onGui work.

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/Fonts.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    fs::installFontFallbacks();
    return RUN_ALL_TESTS();
}
