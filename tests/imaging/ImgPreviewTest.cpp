// The page view in the real main window: its layout, showing the pages of a book through the
// page list's entry, stepping through the book from the view, selecting and switching views,
// asking before a view's edits are lost, and the main window's page commands on it: the arrow
// keys, saving a view as a file, and flattening the current page.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJobServices.h"
#include "config/BookNode.h"
#include "config/BookTree.h"
#include "imaging/Dlg_ImgPreview.h"
#include "imaging/PreviewLayout.h"
#include "platform/OnGui.h"
#include "platform/Paths.h"
#include "platform/folivue/FolivueView.h"
#include "platform/folivue/FolivueViews.h"
#include "platform/zq/Images.h"
#include "platform/zq/Log.h"
#include "tests/imaging/PreviewFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/MessageBox.h"
#include "ui/SaveFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <thread>

namespace {

using fs::folivue::FolivueView;
using fs::preview::ShowFlags;
using fs::test::Book;
using fs::test::ImgPreviewTest;
using fs::test::waitUntil;

TEST(PreviewLayout, ViewRectanglesForEachShowFlags) {
    struct Case {
        ShowFlags shown;
        int minWhole;  // the tool bar over the whole picture
        fs::WinRect whole, left, right;
    };
    const fs::WinRect client{0, 0, 1001, 600};
    const Case cases[] = {
        // Four tenths for the whole picture, the rest halved (300.5 cut to 300).
        {{true, true, true}, 0, {0, 0, 400, 600}, {400, 0, 700, 600}, {700, 0, 1001, 600}},
        {{true, true, true}, 380, {0, 0, 400, 600}, {400, 0, 700, 600}, {700, 0, 1001, 600}},
        // A wider bar widens the whole picture, the pages halve what is left.
        {{true, true, true}, 514, {0, 0, 514, 600}, {514, 0, 757, 600}, {757, 0, 1001, 600}},
        // The pages keep a third of the panel.
        {{true, true, true}, 900, {0, 0, 668, 600}, {668, 0, 834, 600}, {834, 0, 1001, 600}},
        {{false, true, true}, 514, client, {0, 0, 500, 600}, {500, 0, 1001, 600}},
        {{false, true, false}, 0, client, client, client},
        {{false, false, true}, 0, client, client, client},
        {{true, false, false}, 514, client, client, client},
    };
    for (const Case& c : cases) {
        const fs::preview::ViewRects r = fs::preview::viewRects(client, c.shown, c.minWhole);
        EXPECT_EQ(r.whole, c.whole);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.right, c.right);
    }
}

TEST_F(ImgPreviewTest, EachKindOfPageShowsInTheViewsItNeeds) {
    book.add(Book::Spread, QStringLiteral("p1"));
    book.add(Book::Single, QStringLiteral("p2"));
    book.add(Book::Unflattened, QStringLiteral("p3"));
    CPageItem& cut = book.add(Book::Spread, QStringLiteral("p4"));
    QFile::remove(book.half(QStringLiteral("p4"), false));
    start();
    // A spread: its two pages side by side, each fitted into its half of the panel.
    EXPECT_EQ(shown(), (ShowFlags{false, true, true}));
    EXPECT_EQ(view(1).imagePath(), book.half(QStringLiteral("p1"), true));
    EXPECT_EQ(view(2).imagePath(), book.half(QStringLiteral("p1"), false));
    EXPECT_EQ(preview().m_strImagePath[2], book.source(QStringLiteral("p1")));
    EXPECT_EQ(view(1).geometry().width(), preview().width() / 2);
    EXPECT_FALSE(view(1).shownPicture().isNull());
    EXPECT_TRUE(view(1).zoom().isFitted());

    struct Case {
        int row;
        ShowFlags flags;
        int shownView;  // the view that shows the page
        QString file;
        int selected;
    };
    const Case cases[] = {
        // One page alone over the whole panel, selected.
        {1, {false, true, false}, 1, book.half(QStringLiteral("p2"), true), 1},
        // Never flattened: the captured picture in the whole view.
        {2, {true, false, false}, 0, book.source(QStringLiteral("p3")), 0},
        // Back to a spread: the left page is selected again.
        {0, {false, true, true}, 1, book.half(QStringLiteral("p1"), true), 1},
    };
    preview().m_nSelView = kImgViewRight;
    preview().DrawSelFrame(false, false, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        dlg->m_dlgFileList.m_lbFileList.SetCurSel(c.row);
        EXPECT_EQ(dlg->m_dlgFileList.ShowItemInPreview(dlg->m_dlgFileList.GetCurItem()), 1);
        settle();
        EXPECT_EQ(shown(), c.flags);
        EXPECT_EQ(view(c.shownView).imagePath(), c.file);
        if (c.flags != ShowFlags{false, true, true}) {
            EXPECT_EQ(view(c.shownView).geometry(), preview().rect());
        }
        EXPECT_FALSE(view(c.shownView).shownPicture().isNull());
        EXPECT_EQ(preview().GetSelView(), c.selected);
        EXPECT_TRUE(view(c.selected).hasSelFrame());
    }
    // A spread whose right page is missing: the view stays empty and the log says why.
    EXPECT_EQ(dlg->m_dlgFileList.ShowItemInPreview(&cut), 1);
    settle();
    EXPECT_EQ(shown(), (ShowFlags{false, true, true}));
    EXPECT_TRUE(view(2).shownPicture().isNull());
    EXPECT_TRUE(logText().contains(book.half(QStringLiteral("p4"), false) + ": no such file"));
    EXPECT_EQ(dlg->m_dlgFileList.ShowItemInPreview(nullptr), 0);
}

TEST_F(ImgPreviewTest, ATruncatedPageShowsNothingAndNoStalePicture) {
    book.add(Book::Spread, QStringLiteral("p1"));
    book.add(Book::Spread, QStringLiteral("p2"));
    const QString cut = book.half(QStringLiteral("p2"), true);
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(f.size() / 2);
    f.close();
    start();
    ASSERT_FALSE(view(1).shownPicture().isNull());
    dlg->OnBnClickedNextImage();
    settle();
    EXPECT_EQ(view(1).imagePath(), cut);
    EXPECT_TRUE(view(1).shownPicture().isNull());
    EXPECT_FALSE(view(2).shownPicture().isNull());
    EXPECT_TRUE(logText().contains(cut + ": the JPEG data is cut short"));
}

TEST_F(ImgPreviewTest, TheViewsStepThroughTheBookWithTheirNextAndPreviousMessages) {
    for (const char* name : {"p1", "p2", "p3"})
        book.add(Book::Spread, QString::fromLatin1(name));
    start();
    // The forward button on a view: the next page, its neighbours read ahead.
    clickView(2, Qt::ForwardButton);
    settle();
    EXPECT_EQ(dlg->m_dlgFileList.GetCurItem()->m_strName, QStringLiteral("p2"));
    EXPECT_EQ(view(1).imagePath(), book.half(QStringLiteral("p2"), true));
    EXPECT_EQ(view(2).imagePath(), book.half(QStringLiteral("p2"), false));
    const fs::folivue::PictureLoader* loader = fs::folivue::viewLoader();
    ASSERT_TRUE(waitUntil([&] { return loader->busyCount() == 0; }));
    for (const char* name : {"p1", "p3"})
        EXPECT_FALSE(loader->anyCached(fs::folivue::FileStamp::of(book.half(name, true))).isNull())
            << name;
    clickView(1, Qt::ForwardButton);
    settle();
    EXPECT_EQ(dlg->m_dlgFileList.GetCurItem()->m_strName, QStringLiteral("p3"));
    EXPECT_TRUE(asked.empty());
    // At the last page the page stays and the user is told.
    clickView(1, Qt::ForwardButton);
    EXPECT_EQ(dlg->m_dlgFileList.GetCurItem()->m_strName, QStringLiteral("p3"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, dlg->m_config.m_texts.m_strMessageBox_LastImageYet);
    // The main window's buttons step back.
    dlg->OnCommand(CVorlenDlg::IDC_PREVIMAGE);
    dlg->OnCommand(CVorlenDlg::IDC_PREVIMAGE);
    settle();
    EXPECT_EQ(view(1).imagePath(), book.half(QStringLiteral("p1"), true));
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ImgPreviewTest, ClicksSelectAndFrameViewsAndSwitchToOnePage) {
    book.add(Book::Spread, QStringLiteral("p1"));
    start();
    clickView(2);
    EXPECT_EQ(preview().GetSelView(), kImgViewRight);
    EXPECT_TRUE(view(2).hasSelFrame());
    EXPECT_FALSE(view(1).hasSelFrame());
    clickView(1, Qt::RightButton);
    EXPECT_EQ(preview().GetSelView(), kImgViewLeft);
    EXPECT_TRUE(view(1).hasSelFrame());
    EXPECT_FALSE(view(2).hasSelFrame());

    // A double click shows that page alone; another brings both back.
    QTest::mouseDClick(&view(2), Qt::LeftButton, {}, QPoint(30, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_SinglePage);
    EXPECT_EQ(dlg->m_bSinglePageView, 1);
    EXPECT_EQ(shown(), (ShowFlags{false, false, true}));
    EXPECT_EQ(view(2).geometry(), preview().rect());
    QTest::mouseDClick(&view(2), Qt::LeftButton, {}, QPoint(30, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Browse);
    EXPECT_EQ(shown(), (ShowFlags{false, true, true}));

    // With the whole view selected both page flags stay and the whole view goes.
    preview().SetViewsShown(true, true, true);
    preview().m_nSelView = kImgViewWhole;
    preview().SetImage_Whole(book.source(QStringLiteral("p1")));
    preview().OnSwitchPageView(kImgViewWhole);
    EXPECT_EQ(shown(), (ShowFlags{false, true, true}));
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_SinglePage);

    // Without a page in the book a click selects nothing.
    dlg->m_nViewMode = ViewMode_Browse;
    preview().SetViewsShown(false, true, true);
    dlg->m_dlgFileList.m_lbFileList.SetItemArray(nullptr, {});
    preview().m_nSelView = kImgViewLeft;
    preview().DrawSelFrame(false, true, false);
    clickView(2);
    EXPECT_EQ(preview().GetSelView(), kImgViewLeft);
    EXPECT_FALSE(view(2).hasSelFrame());
}

TEST_F(ImgPreviewTest, CommandsActOnTheSelectedView) {
    book.add(Book::Spread, QStringLiteral("p1"));
    start();
    clickView(2);
    dlg->OnCommand(CVorlenDlg::IDC_SOURCEIMAGESIZE);
    EXPECT_DOUBLE_EQ(view(2).zoom().scale(), 1.0);
    EXPECT_TRUE(view(1).zoom().isFitted());
    dlg->OnCommand(CVorlenDlg::IDC_ZOOMIN);
    EXPECT_DOUBLE_EQ(view(2).zoom().scale(), 1.25);
    dlg->OnCommand(CVorlenDlg::IDC_ZOOMOUT);
    dlg->OnCommand(CVorlenDlg::IDC_ZOOMOUT);
    EXPECT_DOUBLE_EQ(view(2).zoom().scale(), 0.8);
    dlg->OnCommand(CVorlenDlg::IDC_FITFRAME);
    EXPECT_TRUE(view(2).zoom().isFitted());

    const QString out = home.filePath(QStringLiteral("right.png"));
    EXPECT_EQ(preview().SaveAs(out), 1);
    EXPECT_EQ(QImageReader(out).size(), QSize(1200, 1600));
    EXPECT_EQ(preview().GetCurBitmap().size(), QSize(1200, 1600));
    // Without a selected view nothing is written.
    preview().m_nSelView = kImgViewNone;
    EXPECT_EQ(preview().SaveAs(home.filePath(QStringLiteral("none.png"))), -1);
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("none.png"))));
    EXPECT_TRUE(preview().GetCurBitmap().isNull());
    // A view whose file is gone takes no zoom command.
    preview().m_nSelView = kImgViewLeft;
    QFile::remove(book.half(QStringLiteral("p1"), true));
    dlg->OnCommand(CVorlenDlg::IDC_SOURCEIMAGESIZE);
    EXPECT_TRUE(view(1).zoom().isFitted());
}

TEST_F(ImgPreviewTest, AskSaveViewOffersToSaveTheViewItNames) {
    book.add(Book::Spread, QStringLiteral("p1"));
    start();
    const QString leftFile = book.half(QStringLiteral("p1"), true);
    const QString rightFile = book.half(QStringLiteral("p1"), false);
    const QString sourceFile = book.source(QStringLiteral("p1"));
    preview().SetViewsShown(true, true, true);
    preview().SetImage_Whole(sourceFile);
    settle();
    const CLanguageTexts& t = dlg->m_config.m_texts;
    // An edit: the picture painted one colour, at a size of its own.
    const auto edit = [&](int index, Qt::GlobalColor colour) {
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(colour);
        view(index).setEditedImage(img);
        preview().m_bModified[static_cast<size_t>(index)] = 1;
    };
    const auto fileSize = [](const QString& path) { return QImageReader(path).size(); };

    struct Case {
        int view;
        bool edited;
        int answer;
        int result;
        QString text;  // the question; empty: none asked
        QString file;  // the view's file
        bool written;  // the edited picture went into the file
    };
    const Case cases[] = {
        {0, false, fs::IDOK, 1, {}, sourceFile, false},
        {1, false, fs::IDOK, 1, {}, leftFile, false},
        {2, false, fs::IDCANCEL, 1, {}, rightFile, false},
        {0, true, fs::IDCANCEL, 0, t.m_strMessageBox_SourceSave_Tooltip, sourceFile, false},
        {1, true, fs::IDCANCEL, 0, t.m_strMessageBox_ProcessedSave_Tooltip, leftFile, false},
        {2, true, fs::IDCANCEL, 0, t.m_strMessageBox_ProcessedSave_Tooltip, rightFile, false},
        {2, true, fs::IDOK, 1, t.m_strMessageBox_ProcessedSave_Tooltip, rightFile, true},
        {1, true, fs::IDOK, 1, t.m_strMessageBox_ProcessedSave_Tooltip, leftFile, true},
        {0, true, fs::IDOK, 1, t.m_strMessageBox_SourceSave_Tooltip, sourceFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "view " << c.view << (c.edited ? " edited" : "") << " answer " << c.answer);
        // Another view is selected and edited too: only the named one is acted on.
        const int other = c.view == kImgViewLeft ? kImgViewRight : kImgViewLeft;
        preview().m_nSelView = other;
        edit(other, Qt::blue);
        if (c.edited)
            edit(c.view, Qt::red);
        const QString otherFile = other == kImgViewLeft ? leftFile : rightFile;
        const QSize before = fileSize(c.file), otherBefore = fileSize(otherFile);
        asked.clear();
        answer = c.answer;
        EXPECT_EQ(preview().AskSaveView(c.view), c.result);
        settle();
        EXPECT_EQ(preview().m_bModified[static_cast<size_t>(c.view)], 0);
        if (c.text.isEmpty()) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, c.text);
            EXPECT_EQ(asked[0].title, t.m_strMessageBox_Warning);
            EXPECT_TRUE(asked[0].showCancel);
        }
        EXPECT_EQ(fileSize(c.file), c.written ? QSize(320, 240) : before);
        if (c.written) {
            EXPECT_GT(QImage(c.file).pixelColor(5, 5).red(), 240);
            EXPECT_LT(QImage(c.file).pixelColor(5, 5).blue(), 15);
            EXPECT_TRUE(QFile::exists(QFileInfo(c.file).path() + QStringLiteral("/KVThumbnail/") +
                                      QFileInfo(c.file).fileName()));
        }
        // The view asked about no longer holds the edits: saved and shown again, or dropped.
        EXPECT_FALSE(view(c.view).hasEdits());
        // The other view keeps its edits and its flag; the selection is as it was.
        EXPECT_EQ(preview().GetSelView(), other);
        EXPECT_TRUE(view(other).hasEdits());
        EXPECT_EQ(preview().m_bModified[static_cast<size_t>(other)], 1);
        EXPECT_EQ(fileSize(otherFile), otherBefore);
        view(other).backToSource();
        preview().m_bModified[static_cast<size_t>(other)] = 0;
    }
}

TEST_F(ImgPreviewTest, AFailedSaveOfEditsIsToldAndKeepsThemUnsaved) {
    book.add(Book::Spread, QStringLiteral("p1"));
    start();
    QImage img(100, 80, QImage::Format_RGB32);
    img.fill(Qt::green);
    view(1).setEditedImage(img);
    preview().m_bModified[1] = 1;
    // Where the left page's file was, a folder now stands: no file can be put there.
    const QString left = book.half(QStringLiteral("p1"), true);
    ASSERT_TRUE(QFile::remove(left));
    ASSERT_TRUE(QDir().mkdir(left));
    answer = fs::IDOK;
    EXPECT_EQ(preview().AskSaveView(kImgViewLeft), 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, dlg->m_config.m_texts.m_strMessageBox_ProcessedSave_Tooltip);
    EXPECT_EQ(asked[1].text, dlg->m_config.m_texts.m_strMessageBox_FailToSave);
    // Still unsaved, still in the view: leaving the page asks again.
    EXPECT_EQ(preview().m_bModified[1], 1);
    EXPECT_TRUE(view(1).hasEdits());
    EXPECT_TRUE(QFileInfo(left).isDir());
}

TEST_F(ImgPreviewTest, AnEditedPageKeepsTheFormatOfItsFile) {
    // A page imported as PNG: its source picture stays a PNG file when an edit is saved.
    CPageItem& page = book.add(Book::Spread, QStringLiteral("p1"));
    page.m_strFileName = QStringLiteral("p1.png");
    const QString source = book.folder() + QStringLiteral("Source/p1.png");
    book.write(QStringLiteral("Source/p1.png"), {2400, 1600});
    start();
    preview().SetViewsShown(true, true, true);
    preview().SetImage_Whole(source);
    settle();
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    view(kImgViewWhole).setEditedImage(img);
    preview().m_bModified[kImgViewWhole] = 1;
    answer = fs::IDOK;
    EXPECT_EQ(preview().AskSaveView(kImgViewWhole), 1);
    QImageReader saved(source);
    EXPECT_EQ(saved.format(), "png");
    EXPECT_EQ(saved.size(), QSize(640, 480));
    EXPECT_NEAR(saved.read().dotsPerMeterX() * 0.0254, 300, 0.5);
}

TEST_F(ImgPreviewTest, JobsSetTheViewsFilesFromTheirThreads) {
    book.add(Book::Spread, QStringLiteral("p1"));
    book.add(Book::Spread, QStringLiteral("p2"));
    start();
    int handle = 0;
    std::thread job([&] {
        preview().SetImage_Left(book.half(QStringLiteral("p2"), true));
        preview().SetImage_Right(QString());
        handle = preview().GetCurViewHandle();
    });
    fs::joinPumping(job);
    settle();
    EXPECT_EQ(view(1).imagePath(), book.half(QStringLiteral("p2"), true));
    EXPECT_EQ(preview().m_strImagePath[0], book.half(QStringLiteral("p2"), true));
    EXPECT_TRUE(view(2).imagePath().isEmpty());
    EXPECT_EQ(handle, preview().GetViewHandle(preview().GetSelView()));
}

// ---- the main window's page commands ----

QString curName(CVorlenDlg& d) {
    const CPageItem* page = d.m_dlgFileList.GetCurItem();
    return page ? page->m_strName : QString();
}

TEST_F(ImgPreviewTest, ArrowKeysStepThroughTheBookWhereverTheyArePressed) {
    for (const char* name : {"p1", "p2", "p3"})
        book.add(Book::Spread, QString::fromLatin1(name));
    start();
    struct Press {
        QWidget* target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* after;
    };
    const Press presses[] = {
        {&preview(), Qt::Key_Right, Qt::NoModifier, "p2"},
        {dlg.get(), Qt::Key_Down, Qt::NoModifier, "p3"},
        {&dlg->m_dlgFileList, Qt::Key_Up, Qt::NoModifier, "p2"},
        {&view(1), Qt::Key_Left, Qt::NoModifier, "p1"},
        {dlg.get(), Qt::Key_Down, Qt::KeypadModifier, "p2"},
        // A shortcut with the arrow is not a page step.
        {dlg.get(), Qt::Key_Right, Qt::ControlModifier, "p2"},
        {dlg.get(), Qt::Key_Left, Qt::AltModifier, "p2"},
    };
    for (const Press& p : presses) {
        QTest::keyClick(p.target, p.key, p.modifiers);
        settle();
        EXPECT_EQ(curName(*dlg), QString::fromLatin1(p.after))
            << p.target->metaObject()->className() << " key " << p.key;
    }
    EXPECT_TRUE(asked.empty());
}

TEST_F(ImgPreviewTest, SaveAsWritesTheSelectedViewAndSaysHowItWent) {
    book.add(Book::Spread, QStringLiteral("p1"));
    start();
    const CLanguageTexts& t = dlg->m_config.m_texts;
    struct Case {
        const char* name;
        int view;
        const char* chosen;  // nullptr: the user cancels
        bool emptyView;      // the view shows no picture
        QString title, text;
        bool written;
    };
    const Case cases[] = {
        {"no view selected", kImgViewNone, "never.jpg", false, t.m_strMessageBox_Warning,
         t.m_strMessageBox_NoImageSelected, false},
        {"cancelled", kImgViewLeft, nullptr, false, {}, {}, false},
        {"written", kImgViewRight, "right.png", false, t.m_strMessageBox_Tooltip,
         t.m_strMessageBox_SaveSuccess, true},
        {"unwritable", kImgViewLeft, "no-such-folder/out.jpg", false, t.m_strMessageBox_Tooltip,
         t.m_strMessageBox_FailToSave, false},
        {"no picture", kImgViewRight, "empty.jpg", true, t.m_strMessageBox_Warning,
         t.m_strMessageBox_InvalidImage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        std::vector<fs::SaveFileRequest> requests;
        const QString path = c.chosen ? home.filePath(QString::fromLatin1(c.chosen)) : QString();
        fs::setSaveFileChooser([&](const fs::SaveFileRequest& r) {
            requests.push_back(r);
            return path;
        });
        if (c.emptyView) {
            preview().SetImage_Right(QString());
            settle();
        }
        preview().m_nSelView = c.view;
        dlg->OnCommand(CVorlenDlg::IDC_SAVEAS);
        // The chooser is asked with a selected view only, for a JPEG named "image" by default.
        ASSERT_EQ(requests.size(), c.view == kImgViewNone ? 0u : 1u);
        if (!requests.empty()) {
            EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("jpg"));
            // Named "image" in the folder the choosers start in, never the working directory.
            const QFileInfo start(requests[0].startPath);
            EXPECT_EQ(start.fileName(), QStringLiteral("image"));
            EXPECT_TRUE(start.isAbsolute());
            EXPECT_TRUE(start.absoluteDir().exists());
            EXPECT_NE(start.absolutePath(), QDir::currentPath());
            EXPECT_TRUE(requests[0].filter.startsWith(
                QStringLiteral("Image File (*.jpeg *.jpg *.png *.bmp)")));
        }
        if (c.title.isEmpty()) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].title, c.title);
            EXPECT_EQ(asked[0].text, c.text);
            EXPECT_FALSE(asked[0].showCancel);
        }
        EXPECT_EQ(!path.isEmpty() && QFileInfo(path).isFile(), c.written);
        if (c.written) {
            EXPECT_EQ(QImageReader(path).size(), QSize(1200, 1600));
        }
    }
}

TEST_F(ImgPreviewTest, AutoFlatFlattensTheCurrentPageUnlessItWasLeftAsCaptured) {
    struct Flags {
        bool p2, p1, p3, p4, p5;
    };
    std::vector<Flags> calls;
    CPageItem& spread = book.add(Book::Spread, QStringLiteral("p1"));
    spread.m_bSeal = 1;
    CPageItem& single = book.add(Book::Single, QStringLiteral("p2"));
    single.m_bPaperType = 0;
    CPageItem& kept = book.add(Book::Unflattened, QStringLiteral("p3"));
    kept.m_nScanPaperType = PaperType_KeepSrc;
    start();
    EXPECT_TRUE(dlg->m_btnAutoFlat.isEnabled());
    // The job the button starts, seen in place of the page view's flattening.
    fs::WaitJobServices::instance().AutoFlat = [&](bool p2, bool p1, bool p3, bool p4, bool p5) {
        calls.push_back({p2, p1, p3, p4, p5});
        return 0;
    };
    struct Case {
        int row;
        bool runs;
        bool paperType, seal;
    };
    const Case cases[] = {{0, true, true, true}, {1, true, false, false}, {2, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        calls.clear();
        dlg->m_dlgFileList.SelectRow(c.row);
        dlg->OnCommand(CVorlenDlg::IDC_AUTOFLAT);
        ASSERT_EQ(calls.size(), c.runs ? 1u : 0u);
        if (!c.runs)
            continue;
        // Page type and seal from the page; the flattening of the current page.
        EXPECT_TRUE(calls[0].p2);
        EXPECT_EQ(calls[0].p1, c.paperType);
        EXPECT_FALSE(calls[0].p3);
        EXPECT_EQ(calls[0].p4, c.seal);
        EXPECT_FALSE(calls[0].p5);
    }
    // Without a current page nothing runs.
    calls.clear();
    dlg->m_dlgFileList.SelectRow(-1);
    dlg->OnCommand(CVorlenDlg::IDC_AUTOFLAT);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ImgPreviewTest, TheCorrectLabelOpensTheAssistViewThenFlattensInIt) {
    std::vector<bool> calls;
    book.add(Book::Spread, QStringLiteral("p1"));
    start();
    fs::WaitJobServices::instance().AutoFlat = [&](bool, bool p1, bool, bool, bool) {
        calls.push_back(p1);
        return 0;
    };
    dlg->OnCommand(CVorlenDlg::IDC_CORRECTMODE);
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Assist);
    EXPECT_TRUE(calls.empty());
    dlg->OnCommand(CVorlenDlg::IDC_CORRECTMODE);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ImgPreviewTest, LeavingAssistedProcessingShowsEachPageWithItsOwnViews) {
    book.add(Book::Spread, QStringLiteral("p1"));
    book.add(Book::Single, QStringLiteral("p2"));
    start();
    fs::WaitJobServices::instance().SetCurveDotAuto = [](bool) { return 0; };
    struct Case {
        int row;
        ShowFlags browse;
    };
    const Case cases[] = {{1, {false, true, false}}, {0, {false, true, true}}, {1, {false, true, false}}};
    FListBox& list = dlg->m_dlgFileList.m_lbFileList;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        list.SetCurSel(c.row);
        dlg->m_dlgFileList.ShowItemInPreview(list.GetItem(c.row));
        settle();
        ASSERT_EQ(shown(), c.browse);
        QTest::mouseClick(&dlg->m_btnAssist, Qt::LeftButton);
        settle();
        ASSERT_EQ(dlg->m_nViewMode, ViewMode_Assist);
        EXPECT_EQ(shown(), (ShowFlags{true, true, true}));
        QTest::mouseClick(&dlg->m_btnMainHome, Qt::LeftButton);
        settle();
        ASSERT_EQ(dlg->m_nViewMode, ViewMode_Browse);
        EXPECT_EQ(shown(), c.browse);
        // A single page takes the whole page view, the two pages of a spread half of it each.
        const int half = preview().width() / 2;
        EXPECT_NEAR(view(kImgViewLeft).width(), c.browse.right ? half : preview().width(), 2);
    }
    fs::WaitJobServices::instance().SetCurveDotAuto = {};
}

TEST_F(ImgPreviewTest, InAssistedProcessingTheCurveBarLiesOverTheCapturedPicture) {
    book.add(Book::Spread, QStringLiteral("p1"));
    for (const QSize size : {QSize(1100, 700), QSize(1920, 1040)}) {
        SCOPED_TRACE(size.width());
        start(QRect(QPoint(0, 0), size));
        fs::WaitJobServices::instance().SetCurveDotAuto = [](bool) { return 0; };
        QTest::mouseClick(&dlg->m_btnAssist, Qt::LeftButton);
        settle();
        ASSERT_EQ(dlg->m_nViewMode, ViewMode_Assist);
        const QWidget& bar = preview().m_dlgCurve;
        ASSERT_TRUE(bar.isVisible());
        EXPECT_TRUE(view(kImgViewWhole).geometry().contains(bar.geometry()))
            << "bar " << bar.x() << "+" << bar.width() << ", picture " << view(kImgViewWhole).x() << "+"
            << view(kImgViewWhole).width();
        // The two pages keep their room beside it.
        EXPECT_GE(view(kImgViewLeft).width(), preview().width() / 6);
        EXPECT_EQ(view(kImgViewRight).geometry().right(), preview().width() - 1);
        dlg->m_dlgFileList.m_lbFileList.SetItemArray(nullptr, {});
        dlg.reset();
    }
    fs::WaitJobServices::instance().SetCurveDotAuto = {};
}

TEST_F(ImgPreviewTest, WithoutTheFlatteningJobItsButtonIsDisabledAndDoesNothing) {
    book.add(Book::Spread, QStringLiteral("p1"));
    start();
    // The window wires the flattening at start-up; without it the button follows.
    fs::WaitJobServices::instance().AutoFlat = {};
    dlg->UpdateJobCommands();
    EXPECT_FALSE(dlg->m_btnAutoFlat.isEnabled());
    int clicks = 0;
    QObject::connect(&dlg->m_btnAutoFlat, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    dlg->m_btnAutoFlat.show();
    QTest::mouseClick(&dlg->m_btnAutoFlat, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    // Called anyway (the assist view's label), no wait dialog opens.
    bool dialogOpened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            dialogOpened = true;
            w->close();
        }
    });
    poll.start(1);
    dlg->OnCommand(CVorlenDlg::IDC_AUTOFLAT);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogOpened);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ImgPreviewTest, TheRotateButtonsTurnEveryFileOfTheCurrentPage) {
    book.add(Book::Spread, QStringLiteral("p1"));
    book.add(Book::Spread, QStringLiteral("p2"));
    start();
    const auto sizes = [&](const QString& name) {
        return std::vector<QSize>{QImageReader(book.source(name)).size(), QImageReader(book.half(name, true)).size(),
                                  QImageReader(book.half(name, false)).size()};
    };
    const std::vector<QSize> upright = {{2400, 1600}, {1200, 1600}, {1200, 1600}};
    // The processed halves turn; the source is kept as captured.
    const std::vector<QSize> turned = {{2400, 1600}, {1600, 1200}, {1600, 1200}};
    // Without a selected view there is no file to act on.
    preview().m_nSelView = kImgViewNone;
    dlg->OnCommand(CVorlenDlg::IDC_ROTATERIGHT);
    EXPECT_EQ(sizes("p1"), upright);
    preview().m_nSelView = kImgViewLeft;
    dlg->OnCommand(CVorlenDlg::IDC_ROTATERIGHT);
    EXPECT_EQ(sizes("p1"), turned);
    EXPECT_EQ(sizes("p2"), upright) << "only the current page turns";
    // The turn is an edit a new colour mode would drop: recorded on that page only.
    EXPECT_EQ(book.node().m_arrItems.GetAt(0)->m_bEdited, 1);
    EXPECT_EQ(book.node().m_arrItems.GetAt(1)->m_bEdited, 0);
    settle();
    // The halves are shown again, turned.
    EXPECT_EQ(view(1).shownPicture().fullSize(), QSize(1600, 1200));
    dlg->OnCommand(CVorlenDlg::IDC_ROTATELEFT);
    EXPECT_EQ(sizes("p1"), upright);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ImgPreviewTest, DeleteAsksFirstAndRemovesTheCurrentPageOnlyWhenConfirmed) {
    book.add(Book::Spread, QStringLiteral("p1"));
    book.add(Book::Spread, QStringLiteral("p2"));
    start();
    // Pages are deleted only inside the library.
    dlg->m_config.m_settings.m_strOutputDir = QFileInfo(QDir(book.folder()).absolutePath()).path();
    const CLanguageTexts& t = dlg->m_config.m_texts;
    preview().m_nSelView = kImgViewNone;
    dlg->OnCommand(CVorlenDlg::IDC_DELETEIMAGE);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, t.m_strMessageBox_NoImageSelected);
    EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), 2);

    preview().m_nSelView = kImgViewWhole;
    for (const int reply : {fs::IDCANCEL, fs::IDOK}) {
        SCOPED_TRACE(reply);
        asked.clear();
        answer = reply;
        dlg->OnCommand(CVorlenDlg::IDC_DELETEIMAGE);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, t.m_strMessageBox_Tooltip);
        EXPECT_EQ(asked[0].text, t.m_strMessageBox_Remove_Tooltip + "\n" + t.m_strMessageBox_CannotRestore);
        EXPECT_TRUE(asked[0].showCancel);
        const bool gone = reply == fs::IDOK;
        EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), gone ? 1 : 2);
        EXPECT_EQ(QFileInfo::exists(book.source("p1")), !gone);
        EXPECT_TRUE(QFileInfo::exists(book.source("p2")));
    }
}

TEST_F(ImgPreviewTest, AColourButtonChangesTheCurrentPagesModeUnlessItHasItAlready) {
    CPageItem& page = book.add(Book::Spread, QStringLiteral("p1"));
    page.m_nColorMode = kColorModeGray;
    start();
    std::vector<int> jobs;
    fs::WaitJobServices::instance().ChangeCurPageColorMode = [&](int mode) {
        jobs.push_back(mode);
        return 0;
    };
    // Buttons with their place on the bar and the mode each asks for.
    struct Button {
        int id, place, mode;
    };
    const Button buttons[] = {{CVorlenDlg::IDC_CLRMODE0, 0, kColorModeColor},
                              {CVorlenDlg::IDC_CLRMODE2, 2, kColorModeBW},
                              {CVorlenDlg::IDC_CLRMODE3, 3, kColorModeRemoveBG},
                              {CVorlenDlg::IDC_CLRMODE4, 4, kColorModeWhitePaperSeal}};
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.place);
        jobs.clear();
        dlg->OnCommand(b.id);
        EXPECT_EQ(jobs, std::vector<int>{b.mode});
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(dlg->m_stClrMode[i].GetCheck(), i == b.place) << i;
    }
    // The page's own mode: no job.
    jobs.clear();
    dlg->SelectColorModeButton(kColorModeGray);
    dlg->OnCommand(CVorlenDlg::IDC_CLRMODE1);
    EXPECT_TRUE(jobs.empty());
    EXPECT_TRUE(dlg->m_stClrMode[1].GetCheck());
    fs::WaitJobServices::instance().ChangeCurPageColorMode = {};
}

}  // namespace
