// fs-mainwin-demo: the program's main window without the start-up picture, put into a view and a
// frame state by the same commands a user gives, for screenshots.
//   --home DIR          program folder (as the program takes it)
//   --language NAME     the language of the user interface (English, 中文, ...)
//   --library           a library of several categories and books in DIR/Library, a book selected
//   --browse            the main-page command: from the camera view to the browse view
//   --restore           the maximise/restore command: the 1100 x 700 window
//   --tree-hidden       the tree switch: the tree panel collapsed (browse view)
//   --menu              the context menu of the selected book, open
//   --edit-label        the label of the selected book being edited
//   --wizard folder|book  the library-folder or the create-book wizard, open
//   --book              a book of two rendered pages in the page list: a spread photographed on
//                       the table and flattened into its two pages, and a single page; the first
//                       is shown (with --browse)
//   --single            the single page of the book shown instead
//   --zoom N            N zoom steps on the page view's selected view (the left page)
//   --edit TOOL         an edit tool on the page (with --book --browse): "strip" the assist
//                       strip over the left page, "rotate" its rotate bar with the page turned
//                       by 7 degrees, "crop" its crop bar with the frame, "curve" assisted
//                       processing with the curve bar and the automatic dots on the spread
//   --shot FILE         the window grabbed into FILE (PNG) once it has settled, then closed

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItem>

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/AppConfig.h"
#include "config/TimestampName.h"
#include "library/Dlg_CreateBookNode.h"
#include "library/Dlg_SetOutputDir.h"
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

namespace {

QString argValue(const QStringList& args, const QString& name) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// Config.xml with the language and, when asked, a library of several categories and books.
void prepareConfig(const QString& home, const QString& language, bool library) {
    CAppConfig config;
    config.Load(home + QStringLiteral("/Config.xml"));
    if (!language.isEmpty()) {
        config.m_settings.m_strLanguageMode = language;
        config.LoadLanguage(language);
    }
    if (library && !config.GetRoot()) {
        config.m_settings.m_strOutputDir = home + QStringLiteral("/Library");
        QDir().mkpath(config.m_settings.m_strOutputDir);
        QDateTime t(QDate(2024, 3, 7), QTime(9, 0));
        const auto key = [&t] {
            t = t.addSecs(1);
            return fs::NodeCreateKey(t);
        };
        CBookNode* root = config.CreateNode(config.m_texts.m_strMainDialog_RootName,
                                            NodeType_Root, nullptr, key());
        const std::pair<QString, QStringList> shelves[] = {
            {QStringLiteral("Letters"), {QStringLiteral("1921"), QStringLiteral("1922"),
                                         QStringLiteral("Correspondence with the parish council")}},
            {QStringLiteral("Parish Registers"), {QStringLiteral("Baptisms 1850-1870"),
                                                  QStringLiteral("Marriages")}},
            {QStringLiteral("古籍善本"), {QStringLiteral("史记 卷一"), QStringLiteral("诗经")}},
            {QStringLiteral("Maps"), {}},
        };
        for (const auto& [category, books] : shelves) {
            CBookNode* cat = config.CreateNode(category, NodeType_Category, root, key());
            for (const QString& book : books)
                config.CreateNode(book, NodeType_Book, cat, key());
        }
        const CBookNode* selected = root->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(1);
        config.m_settings.m_strlastSelNode = selected->m_strCreateTime;
    }
    config.SaveAll();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));
    fs::installFontFallbacks();
    prepareConfig(fs::CPaths::instance().programDir(), argValue(args, QStringLiteral("--language")),
                  args.contains(QLatin1String("--library")));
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
        CDlg_tree& tree = dlg.m_dlgTree;
        const QList<QTreeWidgetItem*> selected = tree.m_tree.selectedItems();
        if (args.contains(QLatin1String("--edit-label")))
            tree.OnRenameNode();
        if (args.contains(QLatin1String("--menu")) && !selected.isEmpty()) {
            // Opened after the window has settled; exec keeps it open.
            QTimer::singleShot(300, &dlg, [&tree, item = selected.first()] {
                tree.OnNMRClick(tree.m_tree.visualItemRect(item).center());
            });
        }
        const QString wizard = argValue(args, QStringLiteral("--wizard"));
        QTimer::singleShot(300, &dlg, [wizard] {
            if (wizard == QLatin1String("folder")) {
                CDlg_SetOutputDir w;
                w.DoModal();
            } else if (wizard == QLatin1String("book")) {
                CDlg_CreateBookNode w;
                w.DoModal();
            }
        });
        if (book) {
            dlg.m_dlgImgPreview.m_nSelView = kImgViewLeft;
            dlg.m_dlgImgPreview.DrawSelFrame(false, true, false);
        }
        // The zoom and the edit tool once the pictures are there and the window has its size.
        const QString edit = argValue(args, QStringLiteral("--edit"));
        const QString shot = argValue(args, QStringLiteral("--shot"));
        QTimer::singleShot(1500, &dlg, [&dlg, zoom, edit, shot] {
            if (!shot.isEmpty()) {
                QTimer::singleShot(3000, &dlg, [&dlg, shot] {
                    dlg.grab().save(shot);
                    dlg.OnClose();
                });
            }
            for (int i = 0; i < zoom; ++i)
                dlg.OnCommand(CVorlenDlg::IDC_ZOOMIN);
            CDlg_ImgPreview& preview = dlg.m_dlgImgPreview;
            if (edit == QLatin1String("curve")) {
                dlg.OnCommand(CVorlenDlg::IDC_ASSIST);
                return;
            }
            if (edit.isEmpty())
                return;
            preview.ShowAssistToolbar(true);
            if (edit == QLatin1String("rotate")) {
                preview.m_dlgAssist.OnBnClickedRotate();
                preview.m_dlgRotate.m_editStep.setText(QStringLiteral("7"));
                preview.m_dlgRotate.OnBnClickedRight();
            } else if (edit == QLatin1String("crop")) {
                preview.m_dlgAssist.OnBnClickedCrop();
            }
        });
    });
    dlg.DoModal();
    if (book)
        dlg.m_dlgFileList.m_lbFileList.SetItemArray(nullptr, {});
    fs::setMainWnd(nullptr);
    return 0;
}
