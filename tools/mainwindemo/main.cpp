// fs-mainwin-demo: the program's main window without the start-up picture, put into a view and a
// frame state by the same commands a user gives, for screenshots.
//   --home DIR      program folder (as the program takes it)
//   --browse        the main-page command: from the camera view to the browse view
//   --restore       the maximise/restore command: the 1100 x 700 window
//   --tree-hidden   the tree switch: the tree panel collapsed (browse view)

#include <QApplication>
#include <QTimer>

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));
    fs::installFontFallbacks();

    CVorlenDlg dlg;
    fs::setMainWnd(&dlg);
    QTimer::singleShot(0, &dlg, [&] {
        if (args.contains(QLatin1String("--browse")))
            dlg.OnCommand(CVorlenDlg::IDC_MAINHOME);
        if (args.contains(QLatin1String("--tree-hidden")))
            dlg.OnCommand(CVorlenDlg::IDC_TREESWITCH);
        if (args.contains(QLatin1String("--restore")))
            dlg.OnCommand(CVorlenDlg::IDC_MAXRESTORE);
    });
    dlg.DoModal();
    fs::setMainWnd(nullptr);
    return 0;
}
