// Folioscribe: entry point.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "config/SingleInstance.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"

namespace {

// --quit-after MS ends the program after that many milliseconds (smoke tests, screenshots).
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
    const fs::CPaths paths = fs::CPaths::resolve(fs::CPaths::processInputs(args));
    fs::CPaths::setInstance(paths);

    // One copy per program folder: a later copy asks the running one to come forward and ends
    // here, before it loads Config.xml, opens a device or starts a thread.
    CSingleInstance instance;
    if (!instance.Acquire(paths.programDir()))
        return 0;
    fs::installFontFallbacks();

    // Until the main window exists, an empty top-level window stands for it.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Folioscribe"));
    window.resize(1100, 700);
    window.show();
    instance.Check(&window);

    const int quitMs = quitAfterMs(args);
    if (quitMs >= 0)
        QTimer::singleShot(quitMs, &app, &QApplication::quit);
    return app.exec();
}
