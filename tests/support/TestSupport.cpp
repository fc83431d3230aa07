#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <map>
#include <string>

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

namespace {

std::map<std::string, ChildMain>& children() {
    static std::map<std::string, ChildMain> m;
    return m;
}

}  // namespace

ChildRegistrar::ChildRegistrar(const char* name, ChildMain main) { children()[name] = main; }

QString childProgram() { return QCoreApplication::applicationFilePath(); }

QStringList childArguments(const QString& name, const QStringList& args) {
    return QStringList{QStringLiteral("--fs-child"), name} + args;
}

int runChildIfAsked(const QStringList& arguments) {
    if (arguments.size() < 3 || arguments[1] != QLatin1String("--fs-child"))
        return -1;
    const auto it = children().find(arguments[2].toStdString());
    if (it == children().end())
        return 127;
    return it->second(arguments.mid(3));
}

}  // namespace fs::test
