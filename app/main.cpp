// Folioscribe: entry point.

#include <QApplication>

#include <cstdio>
#include <cstring>

#include "app/VorlenApp.h"
#include "platform/HeapPolicy.h"
#include "platform/Paths.h"

namespace {

// --quit-after MS closes the main window that many milliseconds after it has started, through
// the normal shut-down (smoke tests, screenshots).
int quitAfterMs(const QStringList& args) {
    // Stopping one short of the end keeps args[i + 1] valid, so a trailing --quit-after without a
    // value counts as absent and gives -1. The first occurrence wins, and toInt turns a value that
    // is not a number into 0.
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--quit-after"))
            return args[i + 1].toInt();
    return -1;
}

constexpr char kUsage[] =
    "Usage: folioscribe [--home DIR] [--quit-after MS]\n"
    "Digitises books with an overhead USB document camera.\n"
    "\n"
    "  --home DIR       program folder: Config.xml, the log and the default library\n"
    "                   (also FOLIOSCRIBE_HOME; else the executable's folder when it is\n"
    "                   writable, else $XDG_DATA_HOME/folioscribe)\n"
    "  --quit-after MS  close the window MS milliseconds after it has started\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "FOLIOSCRIBE_CAMERA=simulated or v4l2 chooses the cameras; without it a simulated\n"
    "camera stands in when no camera is present. FOLIOSCRIBE_SCENE=book, page or\n"
    "documents chooses what the simulated camera shows (an open book by default).\n";

// --help and --version answer without a display and without starting the program.
bool answeredOnTheCommandLine(int argc, char* argv[]) {
    // Starts at 1 to skip the program name. The first match decides, so "--version --help" prints
    // only the version; other arguments are passed over without an error.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("folioscribe %s\n", FOLIOSCRIBE_VERSION);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Has to come before QApplication, whose constructor ends the process when it cannot reach a
    // display.
    if (answeredOnTheCommandLine(argc, argv))
        return 0;
    fs::KeepLargeBlocksMapped();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folioscribe"));
    QApplication::setOrganizationName(QStringLiteral("Folioscribe"));

    // Read through Qt rather than argv, so options QApplication has consumed itself are gone;
    // mid(1) drops the program name.
    const QStringList args = QApplication::arguments().mid(1);
    // Set before theApp is constructed, so that its constructor and Run already find the resolved
    // paths.
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));

    // Declared after app and therefore destroyed before it, while the QApplication still exists.
    CVorlenApp theApp;
    theApp.m_nQuitAfterMs = quitAfterMs(args);
    return theApp.Run();
}
