// fs-mainwin-demo: the program's main window without the start-up picture, put into a view and a
// frame state by the same commands a user gives, for screenshots.
//   --home DIR      program folder (as the program takes it)
//   --browse        the main-page command: from the camera view to the browse view
//   --restore       the maximise/restore command: the 1100 x 700 window
//   --tree-hidden   the tree switch: the tree panel collapsed (browse view)
//   --book          a book of two rendered pages in the page list: a spread photographed on
//                   the table and flattened into its two pages, and a single page; the first
//                   is shown (with --browse)
//   --single        the single page of the book shown instead
//   --zoom N        N zoom steps on the page view's selected view (the left page)

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/BookNode.h"
#include "config/BookTree.h"
#include "imaging/PageTypes.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/FolivueViews.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"

#include <memory>

namespace {

// A book folder in dir with a flattened spread and a flattened single page, as the ingest
// leaves them: the picture in Source, the flat pages in Processed.
std::unique_ptr<CBookNode> makeBook(const QString& folder) {
    auto book = std::make_unique<CBookNode>(QStringLiteral("Demo"), NodeType_Book, nullptr,
                                            QStringLiteral("demo"));
    CBookTree::CreateBookDirs(folder);
    struct Page {
        QString name;
        cv::Mat picture;
        bool spread;
    };
    const Page pages[] = {
        {QStringLiteral("20240315_101500_001"),
         fs::scene::makeSpread(fs::scene::defaultSpread(3))->render(QSize(5900, 4400)).image, true},
        {QStringLiteral("20240315_101600_002"),
         fs::scene::makeFlatDocument(fs::scene::defaultFlatDocument(5))
             ->render(QSize(3300, 4400))
             .image,
         false},
    };
    for (const Page& p : pages) {
        const QString source = folder + QStringLiteral("Source/") + p.name + QStringLiteral(".jpg");
        fs::zq::writeImageFile(source, p.picture, 300, 300);
        const QString processed = folder + QStringLiteral("Processed/") + p.name;
        Folivue_AutoFlat(0, source, processed + QStringLiteral("_left.jpg"),
                         p.spread ? processed + QStringLiteral("_right.jpg") : QString(), 0, 2, 0,
                         p.spread ? 1 : 0, 0, 0, 51, 1, 1, 0, 0, 0);
        auto item = std::make_unique<CPageItem>();
        item->m_nID = book->m_arrItems.GetSize();
        item->m_strName = p.name;
        item->m_strFileName = p.name + QStringLiteral(".jpg");
        item->m_nScanPaperType = p.spread ? PaperType_Double : PaperType_Single;
        item->m_bPaperType = p.spread ? 1 : 0;
        book->m_arrItems.push_back(std::move(item));
    }
    return book;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));
    fs::installFontFallbacks();
    app.installEventFilter(fs::folivue::messageFilter());

    QTemporaryDir library;
    std::unique_ptr<CBookNode> book;
    if (args.contains(QLatin1String("--book")))
        book = makeBook(library.path() + QStringLiteral("/Demo/"));
    const int zoomAt = static_cast<int>(args.indexOf(QLatin1String("--zoom")));
    const int zoom = zoomAt >= 0 && zoomAt + 1 < args.size() ? args[zoomAt + 1].toInt() : 0;

    CVorlenDlg dlg;
    fs::setMainWnd(&dlg);
    QTimer::singleShot(0, &dlg, [&] {
        if (book) {
            FListBox& list = dlg.m_dlgFileList.m_lbFileList;
            list.SetItemArray(&book->m_arrItems, library.path() + QStringLiteral("/Demo/"));
            list.SetCurSel(args.contains(QLatin1String("--single")) ? 1 : 0);
        }
        if (args.contains(QLatin1String("--browse")))
            dlg.OnCommand(CVorlenDlg::IDC_MAINHOME);
        if (args.contains(QLatin1String("--tree-hidden")))
            dlg.OnCommand(CVorlenDlg::IDC_TREESWITCH);
        if (args.contains(QLatin1String("--restore")))
            dlg.OnCommand(CVorlenDlg::IDC_MAXRESTORE);
        if (book) {
            dlg.m_dlgImgPreview.m_nSelView = kImgViewLeft;
            dlg.m_dlgImgPreview.DrawSelFrame(false, true, false);
        }
        // The zoom once the pictures are there and the window has its size.
        QTimer::singleShot(1500, &dlg, [&dlg, zoom] {
            for (int i = 0; i < zoom; ++i)
                dlg.OnCommand(CVorlenDlg::IDC_ZOOMIN);
        });
    });
    dlg.DoModal();
    if (book)
        dlg.m_dlgFileList.m_lbFileList.SetItemArray(nullptr, {});
    fs::setMainWnd(nullptr);
    return 0;
}
