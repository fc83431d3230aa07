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
//   --book              the selected book of the library (--library is implied) holds rendered
//                       pages: a spread photographed on the table and flattened into its two
//                       pages, a single page, then spreads up to --pages; the tree selects it
//                       and the first page is shown (with --browse). A library made once in DIR
//                       is used again by later runs.
//   --pages N           the book's number of pages (2 when not given)
//   --single            the single page of the book shown instead
//   --list-rows         the page list's text rows instead of thumbnails
//   --check 1,4,7       those rows checked, as clicks on them check them
//   --order-adjust      the page list's order-adjust mode on
//   --page-menu ROW     the page list's context menu of that row (-1: below the rows), open
//                       (with --edit, over the open tool)
//   --zoom N            N zoom steps on the page view's selected view (the left page)
//   --camera-scene NAME what the simulated camera looks at: spread (default), flat (one page on
//                       the table), glass (several documents on dark glass) or turning (a hand
//                       turning pages of an open book)
//   --auto-scan         the automatic page-turn view, entered once the window has settled; with
//                       --shot the window is grabbed once the countdown shows (or after 40 s)
//   --outline N         the camera view's live deskew outline: 1 one document, 2 several
//   --selection L,T,R,B a selection frame being drawn on the camera view, in its coordinates
//   --camera-zoom N     N zoom steps into the live picture
//   --help-menu         the help menu, open at the pointer
//   --about, --feedback the about box or the feedback form, open
//   --options           the options dialog, open
//   --edit TOOL         an edit tool on the page (with --book --browse): "strip" the assist
//                       strip over the left page, "rotate" its rotate bar with the page turned
//                       by 7 degrees, "crop" its crop bar with the frame, "curve" assisted
//                       processing with the curve bar and the automatic dots on the spread,
//                       "pen" the pen bar with a rectangle and an ellipse drawn, "aifill" the
//                       intelligent-fill bar with an area marked, "scs" the saturation/contrast/
//                       sharpness panel with its sliders moved, "fillhole" the hole-filling panel
//                       in its radius mode, "watermark" the watermark panel with a text turned by
//                       30 degrees
//   --stamp             a round red seal with transparency imported as the stamp picture,
//                       shown over the live picture
//   --dialog NAME       a capture dialog, open: "stamp" the stamp picture dialog, "video" the
//                       video settings, "merge" the image merge of two rendered captures
//   --import-setting    the import settings dialog of the page list, open
//   --import-folder DIR the tree's folder import of DIR under the selected node, running behind
//                       the wait dialog
//   --shot FILE         the window grabbed into FILE (PNG) once it has settled, then closed

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItem>

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/Dlg_AddStempel.h"
#include "capture/Dlg_StartVideo.h"
#include "imaging/Dlg_ImageMerge.h"
#include "config/AppConfig.h"
#include "config/TimestampName.h"
#include "library/Dlg_CreateBookNode.h"
#include "library/Dlg_LoadFilesSetting.h"
#include "ui/PathDialog.h"
#include "library/Dlg_SetOutputDir.h"
#include "config/BookNode.h"
#include "config/BookTree.h"
#include "imaging/PageTypes.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/FillTools.h"
#include "platform/folivue/FolivueView.h"
#include "platform/folivue/FolivueViews.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/scene/TurnSequences.h"
#include "platform/zq/Images.h"
#include "platform/zq/SimCamera.h"

#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace {

// A left-button drag on a view, as the user gives it.
void dragOn(QWidget& view, QPointF a, QPointF b) {
    const auto send = [&view](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &e);
    };
    send(QEvent::MouseButtonPress, a, Qt::LeftButton);
    send(QEvent::MouseMove, (a + b) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, b, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, b, Qt::NoButton);
}

// Rendered pages in the book's folder, as the ingest and the flattening leave them: the picture
// in Source, the flat pages in Processed, the thumbnails beside them; the pages in the model.
void fillBook(CAppConfig& config, CBookNode* book, int count) {
    const QString folder = CBookTree::GetNodePath(book, config.GetOutputDir());
    for (int i = 0; i < count; ++i) {
        // The first two are large (a spread and a single page); the others are spreads made
        // smaller so that a book of many pages is ready in a few seconds.
        const bool spread = i != 1;
        const QSize size = i < 2 ? (spread ? QSize(5900, 4400) : QSize(3300, 4400)) : QSize(2360, 1760);
        const auto seed = static_cast<uint64_t>(3 + 2 * i);
        const cv::Mat picture =
            spread ? fs::scene::makeSpread(fs::scene::defaultSpread(seed))->render(size).image
                   : fs::scene::makeFlatDocument(fs::scene::defaultFlatDocument(seed))->render(size).image;
        const QString name = QStringLiteral("20240315_1015%1_%2")
                                 .arg(i / 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60 * 10, 3, 10, QLatin1Char('0'));
        const QString source = folder + QStringLiteral("Source/") + name + QStringLiteral(".jpg");
        fs::zq::writeImageFile(source, picture, 300, 300);
        const QString processed = folder + QStringLiteral("Processed/") + name;
        const QString left = processed + QStringLiteral("_left.jpg");
        const QString right = spread ? processed + QStringLiteral("_right.jpg") : QString();
        Folivue_AutoFlat(0, source, left, right, 0, 2, 0, spread ? 1 : 0, 0, 0, 51, 1, 1, 0, 0, 0);
        for (const QString& file : {source, left, right})
            if (!file.isEmpty())
                CBookTree::CreateThumbnail(file);
        config.AddImage(source, book, book->m_strName, spread ? 1 : 0, 0, 0,
                        spread ? PaperType_Double : PaperType_Single, 0);
    }
}

}  // namespace

namespace {

QString argValue(const QStringList& args, const QString& name) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// Config.xml with the language and, when asked, a library of several categories and books.
void prepareConfig(const QString& home, const QString& language, bool library, int pages) {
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
        CBookNode* selected = root->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(1);
        config.m_settings.m_strlastSelNode = selected->m_strCreateTime;
        if (pages > 0)
            fillBook(config, selected, pages);
    }
    config.SaveAll();
}

}  // namespace

namespace {

// A round red seal on a transparent ground, as a stamp picture file.
QString writeSeal(const QString& folder) {
    QImage seal(520, 520, QImage::Format_ARGB32);
    seal.fill(Qt::transparent);
    QPainter p(&seal);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 20, 30, 230), 22));
    p.drawEllipse(QRectF(20, 20, 480, 480));
    p.setPen(QPen(QColor(200, 20, 30, 230), 8));
    p.drawEllipse(QRectF(70, 70, 380, 380));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 70, QFont::Bold));
    p.drawText(QRectF(20, 20, 480, 480), Qt::AlignCenter, QStringLiteral("SEAL"));
    p.end();
    const QString path = QDir(folder).filePath(QStringLiteral("seal.png"));
    seal.save(path);
    return path;
}

// Two captures of the merge, as the capture tool bar leaves them in the temporary folder.
std::pair<QString, QString> writeMergeCaptures(const QString& folder) {
    QDir().mkpath(folder);
    const QString first = QDir(folder).filePath(QStringLiteral("Left_ImageMerge.jpg"));
    const QString second = QDir(folder).filePath(QStringLiteral("Right_ImgeMerge.jpg"));
    fs::zq::writeImageFile(first,
                           fs::scene::makeFlatDocument(fs::scene::defaultFlatDocument(5))->render({1200, 1600}).image,
                           300, 300);
    fs::zq::writeImageFile(second,
                           fs::scene::makeFlatDocument(fs::scene::defaultFlatDocument(8))->render({1000, 1300}).image,
                           300, 300);
    return {first, second};
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));
    fs::installFontFallbacks();
    const bool withBook = args.contains(QLatin1String("--book"));
    const int pages = withBook ? std::max(2, argValue(args, QStringLiteral("--pages")).toInt()) : 0;
    prepareConfig(fs::CPaths::instance().programDir(), argValue(args, QStringLiteral("--language")),
                  withBook || args.contains(QLatin1String("--library")), pages);
    app.installEventFilter(fs::folivue::messageFilter());

    const int zoomAt = static_cast<int>(args.indexOf(QLatin1String("--zoom")));
    const int zoom = zoomAt >= 0 && zoomAt + 1 < args.size() ? args[zoomAt + 1].toInt() : 0;

    // The camera's scene goes in before the camera arrives, so its first frames show it.
    const QString sceneName = argValue(args, QStringLiteral("--camera-scene"));
    std::shared_ptr<const fs::scene::Scene> scene;
    if (sceneName == QLatin1String("flat")) {
        fs::scene::FlatDocumentSpec flat = fs::scene::defaultFlatDocument(4);
        flat.angleDeg = 7;
        flat.coverage = 0.7;
        scene = fs::scene::makeFlatDocument(flat);
    } else if (sceneName == QLatin1String("glass")) {
        scene = fs::scene::makeGlass(fs::scene::defaultGlass(4, 3));
    } else if (sceneName == QLatin1String("turning")) {
        fs::scene::TurnSequenceSpec turning;
        turning.spread = fs::scene::defaultSpread(5);
        turning.actions = {fs::scene::TurnAction::Turn, fs::scene::TurnAction::Turn, fs::scene::TurnAction::Turn};
        turning.fps = 30;
        turning.restSeconds = 3;
        scene = std::make_shared<fs::scene::TurnSequence>(turning);
    }
    if (scene) {
        fs::zq::SimCameraConfig camera;
        camera.scene = scene;
        camera.framesPerSceneFrame = sceneName == QLatin1String("turning") ? 1 : camera.framesPerSceneFrame;
        fs::zq::SimulatedCameras::plug(camera);
    }

    CVorlenDlg dlg;
    fs::setMainWnd(&dlg);
    QTimer::singleShot(0, &dlg, [&] {
        CDlg_Camera& cam = dlg.m_dlgCamera;
        if (const int outline = argValue(args, QStringLiteral("--outline")).toInt())
            cam.SetLiveDeskew(outline);
        for (int i = argValue(args, QStringLiteral("--camera-zoom")).toInt(); i > 0; --i)
            cam.ZoomIn();
        const QStringList sel = argValue(args, QStringLiteral("--selection")).split(QLatin1Char(','));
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
        CDlg_FileList& list = dlg.m_dlgFileList;
        if (withBook) {
            // As clicks on the rows do: the page current, the rows checked.
            list.SelectRow(args.contains(QLatin1String("--single")) ? 1 : 0);
            for (const QString& row : argValue(args, QStringLiteral("--check")).split(QLatin1Char(','),
                                                                                 Qt::SkipEmptyParts))
                if (CPageItem* page = list.m_lbFileList.GetItem(row.toInt()))
                    list.OnCheckListItem(page);
            if (args.contains(QLatin1String("--list-rows")))
                list.OnBnClickedListView();
            if (args.contains(QLatin1String("--order-adjust"))) {
                list.m_chkOrderAdjust.SetCheck(true);
                list.OnBnClickedOrderAdjust();
            }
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
        // The help menu and the dialogs of its entries, opened once the window has settled.
        const std::pair<const char*, int> helpCommands[] = {{"--help-menu", CVorlenDlg::IDC_HELP},
                                                            {"--about", CVorlenDlg::ID_ABOUT},
                                                            {"--feedback", CVorlenDlg::ID_FEEDBACK},
                                                            {"--options", CVorlenDlg::IDC_OPTION}};
        for (const auto& [option, command] : helpCommands) {
            if (args.contains(QLatin1String(option)))
                QTimer::singleShot(300, &dlg, [&dlg, id = command] { dlg.OnCommand(id); });
        }
        static CDlg_AddStempel stamp;
        if (args.contains(QLatin1String("--stamp"))) {
            stamp.OnInitDialog();
            stamp.ImportFile(writeSeal(fs::CPaths::instance().programDir()));
        }
        const QString dialog = argValue(args, QStringLiteral("--dialog"));
        QTimer::singleShot(1200, &dlg, [&dlg, dialog] {
            if (dialog == QLatin1String("stamp")) {
                stamp.DoModal();
            } else if (dialog == QLatin1String("video")) {
                CDlg_StartVideo video(&dlg);
                video.DoModal();
            } else if (dialog == QLatin1String("merge")) {
                const auto [first, second] =
                    writeMergeCaptures(QDir(fs::CPaths::instance().programDir()).filePath(QStringLiteral("~Temp")));
                CDlg_ImageMerge::MergeCaptures(&dlg, first, second);
            }
        });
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
        if (withBook) {
            dlg.m_dlgImgPreview.m_nSelView = kImgViewLeft;
            dlg.m_dlgImgPreview.DrawSelFrame(false, true, false);
        }
        if (args.contains(QLatin1String("--import-setting")))
            QTimer::singleShot(300, &dlg, [&dlg] {
                CDlg_LoadFilesSetting w(nullptr, dlg.m_config);
                w.DoModal();
            });
        const QString importFolder = argValue(args, QStringLiteral("--import-folder"));
        if (!importFolder.isEmpty()) {
            fs::setFolderChooser([importFolder](const fs::FolderRequest&) { return importFolder; });
            QTimer::singleShot(600, &dlg, [&tree] { tree.OnImportFolder(); });
        }
        const QString menuRow = argValue(args, QStringLiteral("--page-menu"));
        if (!menuRow.isEmpty()) {
            // Opened where a right click on the row would open it, once the window has settled
            // (and after an edit tool asked for has opened).
            const int after = argValue(args, QStringLiteral("--edit")).isEmpty() ? 600 : 2500;
            QTimer::singleShot(after, &dlg, [&list, row = menuRow.toInt()] {
                FListBox& box = list.m_lbFileList;
                CPageItem* page = box.GetItem(row);
                if (page)
                    box.EnsureVisible(page);
                const QRect content = box.Layout().ContentRect();
                const QPoint at = page ? box.Layout().Parts(row, box.m_bThumbnailMode != 0).text.center()
                                       : QPoint(content.center().x(), content.bottom() - 20);
                QCursor::setPos(box.mapToGlobal(at));
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(box.mapToGlobal(at)),
                                  Qt::RightButton, Qt::RightButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&box, &press);
            });
        }
        // The zoom and the edit tool once the pictures are there and the window has its size.
        const QString edit = argValue(args, QStringLiteral("--edit"));
        const QString shot = argValue(args, QStringLiteral("--shot"));
        const bool autoScan = args.contains(QLatin1String("--auto-scan"));
        QTimer::singleShot(1500, &dlg, [&dlg, zoom, edit, shot, autoScan] {
            if (autoScan)
                dlg.EnterAutoScan();
            if (!shot.isEmpty() && autoScan) {
                // Grabbed in the middle of the countdown.
                auto* poll = new QTimer(&dlg);
                auto waited = std::make_shared<int>(0);
                QObject::connect(poll, &QTimer::timeout, &dlg, [&dlg, shot, poll, waited] {
                    *waited += 50;
                    if (dlg.m_dlgAutoScanPage.m_progress.value() < 20 && *waited < 40000)
                        return;
                    poll->stop();
                    dlg.grab().save(shot);
                    dlg.OnClose();
                });
                poll->start(50);
            } else if (!shot.isEmpty()) {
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
            } else if (edit == QLatin1String("pen")) {
                preview.m_dlgAssist.OnBnClickedPen();
                CDlg_PenFill& pen = preview.m_dlgPenFill;
                pen.m_comboWidth.setCurrentIndex(7);
                pen.OnBnClickedColor(pen.m_clrRed);
                auto* view = fs::folivue::viewOf(preview.GetViewHandle(kImgViewLeft));
                const QSizeF v = view->size();
                dragOn(*view, {v.width() * 0.2, v.height() * 0.25}, {v.width() * 0.75, v.height() * 0.4});
                pen.OnBnClickedColor(pen.m_clrBlue);
                pen.OnBnClickedEllipse();
                dragOn(*view, {v.width() * 0.3, v.height() * 0.5}, {v.width() * 0.7, v.height() * 0.7});
                preview.OnSelView(kImgViewLeft);
            } else if (edit == QLatin1String("aifill")) {
                preview.m_dlgAssist.OnBnClickedAIFill();
                auto* view = fs::folivue::viewOf(preview.GetViewHandle(kImgViewLeft));
                const QSizeF v = view->size();
                dragOn(*view, {v.width() * 0.25, v.height() * 0.3}, {v.width() * 0.7, v.height() * 0.45});
            } else if (edit == QLatin1String("scs")) {
                preview.m_dlgAssist.OnBnClickedSCS();
                dlg.m_dlgSaturationContrastSharpen.m_sliderSaturation.setValue(6);
                dlg.m_dlgSaturationContrastSharpen.m_sliderContrast.setValue(5);
                dlg.m_dlgSaturationContrastSharpen.m_sliderSharpen.setValue(5);
            } else if (edit == QLatin1String("fillhole")) {
                preview.m_dlgAssist.OnBnClickedFillHole();
                dlg.m_dlgFillHole.OnBnClickedManual();
            } else if (edit == QLatin1String("watermark")) {
                preview.m_dlgAssist.OnBnClickedWaterMark();
                CDlg_WaterMark& mark = dlg.m_dlgWaterMark;
                mark.m_comboType.setCurrentIndex(1);
                mark.m_editText.setText(QStringLiteral("Folioscribe"));
                mark.OnEnChangeText();
                mark.m_editFontSize.setText(QStringLiteral("48"));
                mark.OnEnChangeFontSize();
                mark.m_sliderAlpha.setValue(150);
                mark.m_sliderAngle.setValue(30);
            }
        });
    });
    dlg.DoModal();
    fs::setMainWnd(nullptr);
    return 0;
}
