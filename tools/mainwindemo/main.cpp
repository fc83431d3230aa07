// fs-mainwin-demo: the program's main window without the start-up picture, put into a view and a
// frame state by the same commands a user gives, for screenshots.
//   --home DIR      program folder (as the program takes it)
//   --browse        the main-page command: from the camera view to the browse view
//   --restore       the maximise/restore command: the 1100 x 700 window
//   --tree-hidden   the tree switch: the tree panel collapsed (browse view)
//   --scene NAME    what the simulated camera looks at: spread (default), flat (one page on the
//                   table) or glass (several documents on dark glass)
//   --outline N     the live deskew outline: 1 one document, 2 several
//   --selection L,T,R,B   a selection frame being drawn on the camera view, in its coordinates
//   --zoom N        zoom steps into the live picture

#include <QApplication>
#include <QTimer>

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/SimCamera.h"

#include <QMouseEvent>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));
    fs::installFontFallbacks();

    const auto option = [&](const char* name) {
        const int at = static_cast<int>(args.indexOf(QLatin1String(name)));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    // The scene goes in before the camera arrives, so its first frames show it.
    const QString sceneName = option("--scene");
    std::shared_ptr<const fs::scene::Scene> scene;
    if (sceneName == QLatin1String("flat")) {
        fs::scene::FlatDocumentSpec flat = fs::scene::defaultFlatDocument(4);
        flat.angleDeg = 7;
        flat.coverage = 0.7;
        scene = fs::scene::makeFlatDocument(flat);
    } else if (sceneName == QLatin1String("glass")) {
        scene = fs::scene::makeGlass(fs::scene::defaultGlass(4, 3));
    }
    if (scene) {
        fs::zq::SimCameraConfig camera;
        camera.scene = scene;
        fs::zq::SimulatedCameras::plug(camera);
    }

    CVorlenDlg dlg;
    fs::setMainWnd(&dlg);
    QTimer::singleShot(0, &dlg, [&] {
        CDlg_Camera& cam = dlg.m_dlgCamera;
        if (const int outline = option("--outline").toInt())
            cam.SetLiveDeskew(outline);
        for (int i = option("--zoom").toInt(); i > 0; --i)
            cam.ZoomIn();
        const QStringList sel = option("--selection").split(QLatin1Char(','));
        if (sel.size() == 4) {
            if (!cam.m_bShowSelFrame)
                cam.ToggleSelFrameMode();
            // Pressed at one corner and moved to the other, not yet let go.
            const QPointF from(sel[0].toInt(), sel[1].toInt()), to(sel[2].toInt(), sel[3].toInt());
            QMouseEvent press(QEvent::MouseButtonPress, from, cam.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&cam, &press);
            QMouseEvent move(QEvent::MouseMove, to, cam.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&cam, &move);
        }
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
