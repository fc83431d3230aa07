// Folioscribe: entry point.

#include <QApplication>

#include "app/VorlenApp.h"
#include "platform/Paths.h"

namespace {

// --quit-after MS closes the main window that many milliseconds after it has started, through
// the normal shut-down (smoke tests, screenshots).
int quitAfterMs(const QStringList& args) {
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--quit-after"))
            return args[i + 1].toInt();
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folioscribe"));
    QApplication::setOrganizationName(QStringLiteral("Folioscribe"));

    const QStringList args = QApplication::arguments().mid(1);
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));

    CVorlenApp theApp;
    theApp.m_nQuitAfterMs = quitAfterMs(args);
    return theApp.Run();
}
