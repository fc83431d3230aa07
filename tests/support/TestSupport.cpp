#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace fs::test {

QString resourceDir() { return qEnvironmentVariable("FOLIOSCRIBE_RESOURCE_DIR"); }

QString sourceDir() { return qEnvironmentVariable("FOLIOSCRIBE_SOURCE_DIR"); }

QString fixture(const QString& relative) {
    return QDir(sourceDir()).filePath(QStringLiteral("tests/") + relative);
}

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace fs::test
