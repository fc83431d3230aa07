// The page list panel in the main window: a book of real page files selected through the tree,
// driven as a user drives it (clicks on the rows and the buttons, the context menu, the arrow
// keys), with the book's folder and Config.xml compared after every change.

#include "app/Dlg_Waitting.h"
#include "app/WaitJob.h"
#include "app/WaitJobServices.h"
#include "app/WaittingMode.h"
#include "config/AppConfig.h"
#include "config/LibraryFs.h"
#include "imaging/PageTypes.h"
#include "library/Dlg_FileList.h"
#include "library/PageFileChange.h"
#include "platform/CapturedImage.h"
#include "platform/FileReplace.h"
#include "platform/Messages.h"
#include "output/Dlg_Export.h"
#include "tests/library/LibraryFixture.h"
#include "ui/TickSource.h"

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QImageReader>
#include <QRegularExpression>
#include <QWheelEvent>
#include <opencv2/core.hpp>

#include <map>

#include <sys/stat.h>

namespace {

using fs::test::readAll;
using fs::test::waitUntil;
using fs::test::WhenModal;

// KeepSrc and Unflattened become the same paper type in Config.xml and differ in their files
// alone: a KeepSrc page gets a left page under Processed, while an Unflattened page has nothing
// there yet. A test on file lists therefore has to name the right one of the two.
enum Kind { Spread, Single, KeepSrc, Unflattened };

// A page of the fixture book: its name and how it was captured.
struct PageSpec {
    // The name goes without its extension. startWith and pageFiles add ".jpg" themselves, and the
    // "_left" and "_right" names are built from it.
    QString name;
    Kind kind = Spread;
};

// Writes one page entry as Config.xml holds it. The file name includes its extension and is put in
// unescaped, so it must hold no XML special characters and no "%2" or "%3", which the later arg
// calls would replace. PaperType is 1 for a spread and 0 otherwise, while ScanPaperType carries
// the full value.
QByteArray pageElement(const QString& file, int scanPaperType) {
    return QStringLiteral("<Node name=\"%1\" type=\"3\" Seal=\"0\" PaperType=\"%2\" "
                          "ScanPaperType=\"%3\" ColorMode=\"0\" ItemType=\"0\" "
                          "ShenFenZhengType=\"1\"/>\r\n")
        .arg(file)
        .arg(scanPaperType == PaperType_Double ? 1 : 0)
        .arg(scanPaperType)
        .toUtf8();
}

// The tests compare these values as text: a spread reads back as "0", a single page as "1", and
// both KeepSrc and Unflattened as "2".
int scanPaperTypeOf(Kind k) {
    switch (k) {
    case Spread: return PaperType_Double;
    case Single: return PaperType_Single;
    default: return PaperType_KeepSrc;
    }
}

// Every file below folder (hidden ones too), relative, sorted.
QStringList filesBelow(const QString& folder) {
    QStringList out;
    // Folders are not listed, so an empty result means no files, not that the folder tree is gone.
    // The Hidden flag makes files set aside under hidden names show up, and the System flag lets
    // entries such as a FIFO appear in the list too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // A directory iterator promises no order. Sorting here, and in filesOfPages, is what lets the
    // two lists be compared with a plain equality.
    out.sort();
    return out;
}

// Sets up a book on disk, starts the window on it and offers the gestures of a user. A test calls
// startWith first, then sets answer, the reply a question gets, before the click that raises it.
// The messages pile up in asked and the files opened with the desktop in opened, so tests clear
// these before counting.
struct PageList : fs::test::LibraryWindowTest {
    // Both book folders end in a slash, so callers append "Source/..." or "Processed/..."
    // directly.
    QString book() const { return lib + "/Books/Letters/1921/"; }
    QString other() const { return lib + "/Books/Letters/1922/"; }

    // A picture with a colour of its own, so that a file's contents tell where it came from.
    void picture(const QString& path, QColor colour) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colour);
        // The parent folder is made on the way, so callers need not prepare Source, Processed or
        // their KVThumbnail folders. ASSERT_TRUE returns from the function it stands in, which is
        // why a helper using it has to return void.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(img.save(path));
    }

    // The files a page has after its capture, as the ingest and the flattening leave them.
    void pageFiles(const QString& bookDir, const PageSpec& p, int n) {
        // The hue steps by 37 degrees a page: page 0 gets 0, page 9 gets 333 and page 10 wraps to
        // 10. As 37 and 360 share no factor, a hue comes back only after 360 pages. The left half
        // is made lighter and the right one darker, so the halves of one page differ as well.
        const QColor c = QColor::fromHsv((n * 37) % 360, 200, 200);
        picture(bookDir + "Source/" + p.name + ".jpg", c);
        picture(bookDir + "Source/KVThumbnail/" + p.name + ".jpg", c);
        if (p.kind == Unflattened)
            return;
        picture(bookDir + "Processed/" + p.name + "_left.jpg", c.lighter());
        picture(bookDir + "Processed/KVThumbnail/" + p.name + "_left.jpg", c.lighter());
        // The right half and the two source halves belong to spreads alone. A Single or KeepSrc
        // page has its one processed page under the "_left" name. filesOfPages repeats these same
        // rules, so a change here needs the same change there.
        if (p.kind == Spread) {
            picture(bookDir + "Processed/" + p.name + "_right.jpg", c.darker());
            picture(bookDir + "Processed/KVThumbnail/" + p.name + "_right.jpg", c.darker());
            picture(bookDir + "Source/" + p.name + "_left.jpg", c.lighter());
            picture(bookDir + "Source/" + p.name + "_right.jpg", c.darker());
        }
    }

    // The library with the book 1921 (these pages) and the empty book 1922, 1921 selected, the
    // window in the browse view.
    void startWith(const std::vector<PageSpec>& pages) {
        QByteArray elements;
        int n = 0;
        // The pictures are written before the configuration and the start of the window, so the
        // book's files are in place when it is first shown. The counter n does no more than give
        // the pages different colours.
        for (const PageSpec& p : pages) {
            pageFiles(book(), p, n++);
            elements += pageElement(p.name + ".jpg", scanPaperTypeOf(p.kind));
        }
        startWithElements(elements);
    }
    // The same with the book's page elements as given (their files made by the caller).
    void startWithElements(const QByteArray& elements) {
        // The book 1922 gets a Source folder and nothing else. A test that captures into it makes
        // the thumbnail folders first.
        ASSERT_TRUE(QDir().mkpath(other() + "Source"));
        // The createTime values double as node keys in these tests: "b" stands for 1921, "c" for
        // Letters and "d" for 1922. The closing "b" names the book to be selected at start, and
        // the assertion after start() holds the window to that.
        writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n"
                    "<Node name=\"Letters\" type=\"1\" createTime=\"c\">\r\n"
                    "<Node name=\"1921\" type=\"2\" createTime=\"b\">\r\n" +
                        elements +
                        "</Node>\r\n<Node name=\"1922\" type=\"2\" createTime=\"d\">\r\n</Node>\r\n"
                        "</Node>\r\n</Node>\r\n",
                    "b");
        start();
        ASSERT_EQ(tree().GetSelectedNode(), bookNode());
        box().SetTickSource(std::make_unique<fs::ManualTickSource>());
    }
    // Names count from one while rows count from zero: pages(3) gives p1, p2 and p3, and row 1 is
    // p2. The tests mix both, so keep this in mind when following a click.
    std::vector<PageSpec> pages(int count, Kind kind = Spread) {
        std::vector<PageSpec> out;
        for (int i = 1; i <= count; ++i)
            out.push_back({QStringLiteral("p%1").arg(i), kind});
        return out;
    }

    CDlg_FileList& list() { return dlg->m_dlgFileList; }
    FListBox& box() { return dlg->m_dlgFileList.m_lbFileList; }
    // Walks down by position, root Books, then its first child Letters, then that one's first
    // child 1921, so it is independent of the selection and of the book's name. A missing root
    // gives nullptr, but the two levels below are taken for granted.
    CBookNode* bookNode() {
        CBookNode* root = config().GetRoot();
        return root ? root->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(0) : nullptr;
    }

    // The page names of the book in memory and on disk (by source file); pagesInFile gives
    // Config.xml's.
    QStringList pagesInModel() {
        QStringList out;
        for (const auto& p : bookNode()->m_arrItems)
            out << p->m_strName;
        return out;
    }
    // Reads the paper types from Config.xml and not from memory, in page order, so a change that
    // was made but never saved shows up as a difference.
    QStringList scanTypesInFile() {
        return pageFieldInFile([](const CPageItem& p) { return QString::number(p.m_nScanPaperType); });
    }
    QStringList pagesOnDisk() {
        QStringList out;
        for (const QString& f : QDir(book() + "Source").entryList({"*.jpg"}, QDir::Files, QDir::Name))
            if (!f.contains('_'))
                out << QFileInfo(f).completeBaseName();
        return out;
    }
    // Every file of the book, hidden ones included: nothing set aside stays behind.
    QStringList bookFiles() { return filesBelow(book()); }
    // The two lists run in parallel, and kinds needs an entry for each name. A Spread yields eight
    // files, a Single or KeepSrc page four and an Unflattened page two. The names may come in a
    // different order from the book's, since the result is sorted.
    QStringList filesOfPages(const QStringList& names, const std::vector<Kind>& kinds) {
        QStringList out;
        for (int i = 0; i < names.size(); ++i) {
            const QString& n = names[i];
            out << "Source/" + n + ".jpg" << "Source/KVThumbnail/" + n + ".jpg";
            if (kinds[static_cast<std::size_t>(i)] == Unflattened)
                continue;
            out << "Processed/" + n + "_left.jpg" << "Processed/KVThumbnail/" + n + "_left.jpg";
            if (kinds[static_cast<std::size_t>(i)] == Spread)
                out << "Processed/" + n + "_right.jpg" << "Processed/KVThumbnail/" + n + "_right.jpg"
                    << "Source/" + n + "_left.jpg" << "Source/" + n + "_right.jpg";
        }
        out.sort();
        return out;
    }

    // A click on a row, away from its delete button, as the user gives it; its messages handled.
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton) {
        // The row is brought into view before its parts are asked for, so the click point comes
        // from the layout as it stands after scrolling.
        box().EnsureVisible(box().GetItem(row));
        const fs::ListRowParts parts = box().Layout().Parts(row, box().m_bThumbnailMode != 0);
        QTest::mouseClick(&box(), button, {}, parts.text.center());
        QCoreApplication::processEvents();
    }
    void clickDelete(int row) {
        box().EnsureVisible(box().GetItem(row));
        // The same layout that clickRow uses, but aimed at the delete button. The row's question
        // is answered from the answer member during this call, so set answer beforehand.
        const fs::ListRowParts parts = box().Layout().Parts(row, box().m_bThumbnailMode != 0);
        QTest::mouseClick(&box(), Qt::LeftButton, {}, parts.deleteButton.center());
        QCoreApplication::processEvents();
    }
    void click(QAbstractButton& b) {
        // A hidden button fails here with its name, where otherwise the test would give it a click
        // that no user could.
        ASSERT_TRUE(b.isVisible()) << b.objectName().toStdString();
        QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(b.width() / 2, b.height() / 2));
        // Messages posted by the click wait in the event queue. They are handled here, so a test
        // can look at the result right after the call.
        QCoreApplication::processEvents();
    }
    // Looked up from the current page itself and not remembered, so the number follows the page
    // when it is moved to another row.
    int currentRow() { return box().GetItemIndex(list().GetCurItem()); }
    QString currentName() {
        // No current page gives an empty name, which compares equal to the "" in the tables of
        // expected values.
        const CPageItem* p = list().GetCurItem();
        return p ? p->m_strName : QString();
    }
    // Gives row numbers and not page names. That is how the tests can tell a mark that stays on
    // its row from one that travels with the page.
    QStringList checkedRows() {
        QStringList out;
        for (int i = 0; i < box().GetCount(); ++i)
            if (box().GetItem(i)->m_bChecked)
                out << QString::number(i);
        return out;
    }
    // The context menu a right click opens: its entries (text, offered) and, when asked, one
    // of them chosen.
    struct MenuSeen {
        // In menu order: the command id and whether the entry is enabled. The order matters, as
        // the tests compare whole lists and look at the last entry.
        std::vector<std::pair<int, bool>> entries;
    };
    // The click runs inside answerPopupMenu, which reads the open menu and answers it. A row below
    // zero means a click on empty space, and a choose of 0, the default, picks no entry, so the
    // menu can be looked at without a command running.
    MenuSeen rightClick(int row, int choose = 0) {
        MenuSeen seen;
        seen.entries = fs::test::answerPopupMenu([&] {
            if (row >= 0) {
                clickRow(row, Qt::RightButton);
            } else {
                // Below the last row.
                const QRect content = box().Layout().ContentRect();
                // Two pixels above the lower edge of the content is empty space only while the
                // rows leave room there. The test that clicks here has a book of two pages.
                QTest::mouseClick(&box(), Qt::RightButton, {}, QPoint(content.center().x(), content.bottom() - 2));
                QCoreApplication::processEvents();
            }
        }, choose);
        return seen;
    }
};

// ---- the paths of a page --------------------------------------------------------------------

TEST_F(PageList, EveryFileOfAPageIsBuiltFromTheBookFolderAndItsName) {
    startWith(pages(1));
    struct Case {
        const char* what;
        QString fileName;
        QString name;
        std::vector<QString> files;  // source, source halves, processed halves, three thumbnails
    };
    const QString b = book();
    // The half's suffix goes between the name and the last extension: "a.b.tif" gives
    // "a.b_left.tif". Without an extension it simply ends the name, as in "scan_left". The empty
    // name in the last case shows that the file name serves as a fallback.
    const std::vector<Case> cases = {
        {"a spread", "s.jpg", "s",
         {b + "Source/s.jpg", b + "Source/s_left.jpg", b + "Source/s_right.jpg",
          b + "Processed/s_left.jpg", b + "Processed/s_right.jpg", b + "Source/KVThumbnail/s.jpg",
          b + "Processed/KVThumbnail/s_left.jpg", b + "Processed/KVThumbnail/s_right.jpg"}},
        {"a PNG page", "20240315_101500_001.png", "20240315_101500_001",
         {b + "Source/20240315_101500_001.png", b + "Source/20240315_101500_001_left.png",
          b + "Source/20240315_101500_001_right.png", b + "Processed/20240315_101500_001_left.png",
          b + "Processed/20240315_101500_001_right.png",
          b + "Source/KVThumbnail/20240315_101500_001.png",
          b + "Processed/KVThumbnail/20240315_101500_001_left.png",
          b + "Processed/KVThumbnail/20240315_101500_001_right.png"}},
        {"dots in the name", "a.b.tif", "a.b",
         {b + "Source/a.b.tif", b + "Source/a.b_left.tif", b + "Source/a.b_right.tif",
          b + "Processed/a.b_left.tif", b + "Processed/a.b_right.tif",
          b + "Source/KVThumbnail/a.b.tif", b + "Processed/KVThumbnail/a.b_left.tif",
          b + "Processed/KVThumbnail/a.b_right.tif"}},
        {"no extension", "scan", "scan",
         {b + "Source/scan", b + "Source/scan_left", b + "Source/scan_right",
          b + "Processed/scan_left", b + "Processed/scan_right", b + "Source/KVThumbnail/scan",
          b + "Processed/KVThumbnail/scan_left", b + "Processed/KVThumbnail/scan_right"}},
        {"a record without a name takes its file's", "n.jpg", "",
         {b + "Source/n.jpg", b + "Source/n_left.jpg", b + "Source/n_right.jpg",
          b + "Processed/n_left.jpg", b + "Processed/n_right.jpg", b + "Source/KVThumbnail/n.jpg",
          b + "Processed/KVThumbnail/n_left.jpg", b + "Processed/KVThumbnail/n_right.jpg"}},
    };
    // These pages belong to no book. The folder comes from the book the panel shows and the rest
    // from the page's two name fields.
    for (const Case& c : cases) {
        CPageItem page;
        page.m_strFileName = c.fileName;
        page.m_strName = c.name;
        EXPECT_EQ(list().ItemFiles(&page), c.files) << c.what;
        // The first flag picks the source picture and the second the left half. For the source the
        // half makes no difference, so (true, false) still gives the whole picture at index 0,
        // while (false, true) and (false, false) give the processed halves at 3 and 4.
        // GetThumbPath takes its flags in the same order.
        EXPECT_EQ(list().GetItemFilePath(&page, true, false), c.files[0]) << c.what;
        EXPECT_EQ(list().GetItemFilePath(&page, false, true), c.files[3]) << c.what;
        EXPECT_EQ(list().GetItemFilePath(&page, false, false), c.files[4]) << c.what;
        EXPECT_EQ(list().GetThumbPath(&page, true, true), c.files[5]) << c.what;
        EXPECT_EQ(list().GetThumbPath(&page, false, false), c.files[7]) << c.what;
    }
    // A single page and a kept source have their one page under the left names: the page view
    // gets them so.
    CPageItem kept;
    kept.m_strFileName = "k.jpg";
    kept.m_strName = "k";
    kept.m_nScanPaperType = PaperType_KeepSrc;
    const fs::preview::PageImages images = list().PageImagesOf(&kept);
    EXPECT_EQ(images.source, b + "Source/k.jpg");
    EXPECT_EQ(images.left, b + "Processed/k_left.jpg");
    EXPECT_FALSE(images.spread);
    // A null page is a valid argument here and gives an empty list or an empty path.
    EXPECT_TRUE(list().ItemFiles(nullptr).empty());
    EXPECT_EQ(list().GetItemFilePath(nullptr, true, true), QString());

    // Without a book there is no folder: no path at all, never one from the file-system root.
    tree().SelectItem(itemNamed("Letters"));
    CPageItem loose;
    loose.m_strFileName = "x.jpg";
    loose.m_strName = "x";
    // Joining an empty folder with the rest of a path would give "/Source/x.jpg", a real place
    // outside the library, and a deletion built on such a path would reach for it. The check rules
    // that form out and leaves open what is returned in its place.
    for (const QString& path : list().ItemFiles(&loose))
        EXPECT_FALSE(path.startsWith("/Source") || path.startsWith("/Processed")) << path.toStdString();
}

// ---- deleting pages -------------------------------------------------------------------------

TEST_F(PageList, TheRowsDeleteButtonDeletesThePageItsFilesAndItsEntryAfterAsking) {
    // One page of nearly each kind, so that successive deletions meet eight, four and two files.
    // Row 1 is deleted three times: first p2, then p3, then p4, as the later pages move up.
    startWith({{"p1", Spread}, {"p2", Single}, {"p3", Unflattened}, {"p4", Spread}});
    answer = fs::IDCANCEL;
    // With the answer set to cancel, the question must be the only effect of the click. The page
    // list checked below is still complete.
    clickDelete(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, config().m_texts.m_strMessageBox_Warning);
    EXPECT_TRUE(asked[0].text.endsWith(config().m_texts.m_strMessageBox_CannotRestore));
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p2", "p3", "p4"})) << "cancelled";

    answer = fs::IDOK;
    clickDelete(1);
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p3", "p4"}));
    EXPECT_EQ(pagesInFile(), pagesInModel()) << "saved at once";
    // Comparing the whole folder catches both kinds of mistake: a file of p2 left behind, perhaps
    // under a hidden name, and a file of another page taken by error.
    EXPECT_EQ(bookFiles(), filesOfPages({"p1", "p3", "p4"}, {Spread, Unflattened, Spread}));
    EXPECT_EQ(currentName(), "p3") << "the page that took its place";
    // Index 2 of the preview's paths is the source picture, and index 0 is the left processed
    // page. This shows that the page view moved on with the current page and does not keep the
    // path of a deleted file.
    EXPECT_EQ(dlg->m_dlgImgPreview.m_strImagePath[2], book() + "Source/p3.jpg");

    // A page whose flattening never ran has its picture and thumbnail only.
    clickDelete(1);
    // Nothing under Processed ever existed for p3, so this also shows that files missing from a
    // page's set do not stop its deletion.
    EXPECT_EQ(bookFiles(), filesOfPages({"p1", "p4"}, {Spread, Spread}));
    // The last row: the new last page becomes current.
    clickDelete(1);
    EXPECT_EQ(currentName(), "p1");
    clickDelete(0);
    EXPECT_EQ(pagesInFile(), QStringList());
    EXPECT_EQ(bookFiles(), QStringList());
    // The empty book: no check, delete, order or import and export buttons, the page view
    // empty, the scan button and its text back.
    for (QWidget* w : std::initializer_list<QWidget*>{&list().m_btnCheckAll, &list().m_btnDeleteChecked,
                                                      &list().m_chkOrderAdjust, &list().m_btnExport,
                                                      &list().m_btnExportAll, &list().m_btnExportPart,
                                                      &list().m_btnLoadFiles})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // A default array holds three empty strings, so the source and both page paths must be gone.
    EXPECT_EQ(dlg->m_dlgImgPreview.m_strImagePath, (std::array<QString, 3>{}));
    EXPECT_FALSE(dlg->m_btnStartScan.isHidden());
    EXPECT_FALSE(dlg->m_stStartScan.isHidden());
    EXPECT_TRUE(dlg->m_btnPrevImage.isHidden()) << "the page tool bar goes";
}

// Goes through the button's three cases in turn: refused, confirmed and with nothing checked. The
// confirmed one removes two pages that are not next to each other, so the rows shift while the
// deletion runs.
TEST_F(PageList, DeleteCheckedDeletesThemAndThePageBeforeTheLastOneBecomesCurrent) {
    startWith(pages(5));
    // A click on a row checks it (and makes it current).
    clickRow(1);
    clickRow(3);
    EXPECT_EQ(checkedRows(), (QStringList{"1", "3"}));
    answer = fs::IDCANCEL;
    click(list().m_btnDeleteChecked);
    EXPECT_EQ(pagesInModel().size(), 5);
    answer = fs::IDOK;
    // The refused question is still recorded, so it is cleared to let the next count start from
    // zero.
    asked.clear();
    click(list().m_btnDeleteChecked);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.startsWith(config().m_texts.m_strMessageBox_RemoveAll));
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p3", "p5"}));
    EXPECT_EQ(pagesInFile(), pagesInModel()) << "the shortened book is saved";
    EXPECT_EQ(bookFiles(), filesOfPages({"p1", "p3", "p5"}, {Spread, Spread, Spread}));
    // The last page deleted was p4 and the page in front of it was p3, which is now in row 1 of
    // the shorter list.
    EXPECT_EQ(currentName(), "p3");
    EXPECT_EQ(dlg->m_dlgImgPreview.m_strImagePath[2], book() + "Source/p3.jpg");

    // Nothing checked: told, nothing deleted.
    asked.clear();
    // The checked pages went with the deletion and none of the others was marked, so the second
    // press finds no checked page.
    click(list().m_btnDeleteChecked);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_NoExportImageSelected);
    EXPECT_EQ(pagesInModel().size(), 3);
}

TEST_F(PageList, AFileThatCannotBeRemovedKeepsThePageItsFilesAndItsEntry) {
    startWith(pages(3));
    // Taken before the folder is locked. The failed deletions must bring back exactly this list,
    // which includes leaving no extra hidden names.
    const QStringList files = bookFiles();
    clickRow(0);
    clickRow(2);
    {
        // The processed pages cannot leave their folder; the thumbnails and source pictures
        // could, and come back.
        fs::test::ReadOnlyFolder readOnly(book() + "Processed");
        // Some accounts, such as the superuser, may write whatever the permissions say. The
        // failure cannot be provoked then, so the test is skipped and does not fail.
        if (!readOnly.ok())
            GTEST_SKIP() << "the folder takes new files whatever its permissions";
        asked.clear();
        answer = fs::IDOK;
        click(list().m_btnDeleteChecked);
        // One entry is the question and the other the report, which has to name the file that
        // could not be moved.
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_TRUE(asked[1].text.contains("p1_left.jpg")) << asked[1].text.toStdString();
        EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p2", "p3"}));
        EXPECT_EQ(bookFiles(), files);

        asked.clear();
        // The same failure through the other way in: a row's own button, on p2, which is not
        // checked.
        clickDelete(1);
        EXPECT_EQ(asked.size(), 2u) << "asked, then told";
        EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p2", "p3"}));
        EXPECT_EQ(pagesInFile(), pagesInModel());
        EXPECT_EQ(bookFiles(), files);
        EXPECT_EQ(list().GetItemCount(), 3);
    }
    // The lock ended with its block. p1 and p3 still carry their check marks, yet the row's button
    // takes p2 alone.
    clickDelete(1);
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p3"})) << "the folder takes changes again";
}

TEST_F(PageList, ADeletionWhoseSaveFailsPutsThePagesAndTheirFilesBack) {
    startWith(pages(3));
    const QStringList files = bookFiles();
    // The bytes of the configuration are kept, so that the failed save can be shown to have left
    // the file untouched and not merely equivalent.
    const QByteArray before = readAll(configFile());
    clickRow(0);
    clickRow(1);
    {
        // Config.xml cannot be replaced in its folder.
        fs::test::ReadOnlyFolder readOnly(home.path());
        if (!readOnly.ok())
            GTEST_SKIP() << "the folder takes new files whatever its permissions";
        answer = fs::IDOK;
        asked.clear();
        click(list().m_btnDeleteChecked);
        EXPECT_GE(asked.size(), 2u) << "asked, then told that the save failed";
        EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p2", "p3"}));
        // The check marks have to return with the pages. The retry below depends on it, as it
        // presses the button again without a new click on the rows.
        EXPECT_EQ(checkedRows(), (QStringList{"0", "1"}));
        EXPECT_EQ(bookFiles(), files);
        EXPECT_EQ(readAll(configFile()), before);
    }
    click(list().m_btnDeleteChecked);
    EXPECT_EQ(pagesInFile(), (QStringList{"p3"}));
    EXPECT_EQ(bookFiles(), filesOfPages({"p3"}, {Spread}));
}

// A book renamed while it is shown is shown again from its new folder: its pictures are there,
// and deleting a page deletes its files there.
TEST_F(PageList, ARenamedBookIsShownAndChangedInItsNewFolder) {
    // The current page is p3 when the book is renamed. The paths held by the list box and the page
    // view both have to change with the folder.
    startWith(pages(3));
    ASSERT_TRUE(renameByTyping("1921 bis"));
    const QString renamed = lib + "/Books/Letters/1921 bis/";
    EXPECT_EQ(box().m_strBookFolder, renamed);
    EXPECT_EQ(list().GetItemCount(), 3);
    EXPECT_EQ(dlg->m_dlgImgPreview.m_strImagePath[2], renamed + "Source/p3.jpg") << "the last page, shown";
    answer = fs::IDOK;
    clickDelete(1);
    EXPECT_EQ(pagesInFile(), (QStringList{"p1", "p3"}));
    // bookFiles() would look in the old folder, since book() has the name 1921 built in, so the
    // renamed folder is listed directly.
    EXPECT_EQ(filesBelow(renamed), filesOfPages({"p1", "p3"}, {Spread, Spread}));
}

// Follows four rows over two sets of files down to an empty book. A file may go only when no
// remaining row needs it, whether that row names it as its source picture or reaches it as one of
// its halves.
TEST_F(PageList, AFileAnotherRowNamesStaysWhenOneRowGoes) {
    // Config.xml names p1.jpg twice, and p2's left source half as a page of its own.
    pageFiles(book(), {"p1", Spread}, 0);
    // The files are made by hand because the entries are not one to a set: two rows share the
    // files of p1, and the fourth row uses a file that the capture of p2 made.
    pageFiles(book(), {"p2", Spread}, 1);
    startWithElements(pageElement("p1.jpg", PaperType_Double) + pageElement("p2.jpg", PaperType_Double) +
                      pageElement("p1.jpg", PaperType_Double) + pageElement("p2_left.jpg", PaperType_KeepSrc));
    const QStringList all = bookFiles();
    answer = fs::IDOK;
    // Row 2 is the second entry for p1. The entry goes and is saved, while the file list stays as
    // it was.
    clickDelete(2);
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p2", "p2_left"}));
    EXPECT_EQ(pagesInFile(), pagesInModel());
    EXPECT_EQ(bookFiles(), all) << "the first row still names every file of p1";
    clickDelete(1);
    // After p2 is deleted its eight files are down to one, the source half that the row p2_left
    // uses as its own picture.
    QStringList left = filesOfPages({"p1"}, {Spread});
    left << "Source/p2_left.jpg";
    left.sort();
    EXPECT_EQ(bookFiles(), left) << "p2_left's picture stays with its row";
    // Row 1 is now p2_left and row 0 is p1, the last row for its files, so these two clicks empty
    // the folder.
    clickDelete(1);
    clickDelete(0);
    EXPECT_EQ(pagesInFile(), QStringList());
    EXPECT_EQ(bookFiles(), QStringList()) << "the last row naming a file takes it";
}

TEST_F(PageList, APageFileThatIsAFolderIsNeverTakenAway) {
    startWith(pages(2));
    // Where p1's left source half should be, a folder with a file in it.
    const QString folder = book() + "Source/p1_left.jpg";
    // The file has to go first, as a folder cannot take a name that is in use.
    ASSERT_TRUE(QFile::remove(folder) && QDir().mkpath(folder));
    // filesBelow lists files and no folders, so the file inside is what makes a loss of this
    // folder visible in the comparison below.
    ASSERT_TRUE(fs::test::writeFile(folder + "/inside.jpg", "x"));
    const QStringList files = bookFiles();
    answer = fs::IDOK;
    asked.clear();
    clickDelete(0);
    ASSERT_EQ(asked.size(), 2u) << "asked, then told";
    EXPECT_TRUE(asked[1].text.contains("p1_left.jpg")) << asked[1].text.toStdString();
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p2"}));
    EXPECT_EQ(pagesInFile(), pagesInModel());
    EXPECT_EQ(bookFiles(), files);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// ---- one half of a spread -------------------------------------------------------------------

TEST_F(PageList, DeletingOneHalfLeavesTheOtherUnderTheLeftNamesAndASinglePage) {
    startWith(pages(2));
    // The three right-hand files are read before the command, because afterwards their contents
    // exist under the left names only. The two halves have different colours, so equal bytes prove
    // that the right one moved and that the left one did not simply stay.
    const QByteArray right = readAll(book() + "Processed/p1_right.jpg");
    const QByteArray rightThumb = readAll(book() + "Processed/KVThumbnail/p1_right.jpg");
    const QByteArray rightSource = readAll(book() + "Source/p1_right.jpg");
    const MenuSeen seen = rightClick(0, CDlg_FileList::ID_DELETELEFTHALF);
    ASSERT_FALSE(seen.entries.empty());
    // The left half was chosen, and the right-half entry is the last in the menu and enabled, as
    // both are for a spread.
    EXPECT_EQ(seen.entries.back(), std::make_pair(int(CDlg_FileList::ID_DELETERIGHTHALF), true));
    EXPECT_EQ(readAll(book() + "Processed/p1_left.jpg"), right);
    EXPECT_EQ(readAll(book() + "Processed/KVThumbnail/p1_left.jpg"), rightThumb);
    EXPECT_EQ(readAll(book() + "Source/p1_left.jpg"), rightSource);
    QStringList expected = filesOfPages({"p2"}, {Spread});
    // Written out by hand because this page fits no Kind: it is single now, but it keeps one
    // source half, which filesOfPages does not give to a Single page.
    expected << "Source/p1.jpg" << "Source/KVThumbnail/p1.jpg" << "Source/p1_left.jpg"
             << "Processed/p1_left.jpg" << "Processed/KVThumbnail/p1_left.jpg";
    expected.sort();
    EXPECT_EQ(bookFiles(), expected);
    EXPECT_EQ(bookNode()->m_arrItems.GetAt(0)->m_nScanPaperType, PaperType_Single);
    // p1 went from "0" to "1" in Config.xml, and p2 is still a spread.
    EXPECT_EQ(scanTypesInFile(), (QStringList{"1", "0"})) << "saved";
    // A single page has no halves to delete.
    const MenuSeen single = rightClick(0);
    for (const auto& [id, enabled] : single.entries)
        EXPECT_TRUE(id != CDlg_FileList::ID_DELETELEFTHALF && id != CDlg_FileList::ID_DELETERIGHTHALF);

    // The right half of the second page.
    const QByteArray left = readAll(book() + "Processed/p2_left.jpg");
    // Deleting the right half needs no renaming, as the left half already has the names a single
    // page uses. That is why the left file is checked to be unchanged.
    rightClick(1, CDlg_FileList::ID_DELETERIGHTHALF);
    EXPECT_EQ(readAll(book() + "Processed/p2_left.jpg"), left);
    EXPECT_FALSE(QFileInfo::exists(book() + "Processed/p2_right.jpg"));
    EXPECT_FALSE(QFileInfo::exists(book() + "Processed/KVThumbnail/p2_right.jpg"));
    EXPECT_FALSE(QFileInfo::exists(book() + "Source/p2_right.jpg"));
    EXPECT_EQ(scanTypesInFile(), (QStringList{"1", "1"}));
}

TEST_F(PageList, AHalfThatCannotBeDeletedLeavesThePageAsItWas) {
    startWith(pages(1));
    const QStringList files = bookFiles();
    {
        // Locks the thumbnail folder and nothing above it. The other files of the half can still
        // move, so the page comes back whole only if the steps already taken are undone.
        fs::test::ReadOnlyFolder readOnly(book() + "Processed/KVThumbnail");
        if (!readOnly.ok())
            GTEST_SKIP() << "the folder takes new files whatever its permissions";
        asked.clear();
        rightClick(0, CDlg_FileList::ID_DELETELEFTHALF);
        // One message, the report. Deleting a half asks no question first, unlike deleting a page,
        // so answer is not set here.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.contains("p1_left.jpg"));
        EXPECT_EQ(bookFiles(), files);
        EXPECT_EQ(bookNode()->m_arrItems.GetAt(0)->m_nScanPaperType, PaperType_Double);
    }
}

TEST_F(PageList, AHalfDeletionWhoseSaveFailsLeavesThePageAndItsFilesAsTheyWere) {
    startWith(pages(2));
    const QStringList files = bookFiles();
    const QByteArray before = readAll(configFile());
    {
        // Config.xml cannot be replaced in its folder.
        fs::test::ReadOnlyFolder readOnly(home.path());
        if (!readOnly.ok())
            GTEST_SKIP() << "the folder takes new files whatever its permissions";
        asked.clear();
        rightClick(0, CDlg_FileList::ID_DELETELEFTHALF);
        // The count of one again means that no question came first. The files had already changed
        // places when the save failed, so both halves must return to their own names and the page
        // must be a spread again.
        ASSERT_EQ(asked.size(), 1u) << "told that the save failed";
        EXPECT_TRUE(asked[0].text.contains("could not be saved")) << asked[0].text.toStdString();
        EXPECT_EQ(bookFiles(), files);
        EXPECT_EQ(bookNode()->m_arrItems.GetAt(0)->m_nScanPaperType, PaperType_Double);
        EXPECT_EQ(readAll(configFile()), before);
    }
    // With the folder writable again the same command goes through.
    rightClick(0, CDlg_FileList::ID_DELETELEFTHALF);
    EXPECT_EQ(scanTypesInFile(), (QStringList{"1", "0"}));
    EXPECT_FALSE(QFileInfo::exists(book() + "Processed/p1_right.jpg"));
}

// ---- previous and next ----------------------------------------------------------------------

TEST_F(PageList, TheArrowKeysStepThroughTheBookAndSayWhenAnEndIsReached) {
    startWith({{"p1", Spread}, {"p2", Single}, {"p3", KeepSrc}});
    EXPECT_EQ(currentName(), "p3") << "selecting a book makes its last page current";
    clickRow(2);  // the list has the focus, as after any click on it
    asked.clear();
    // The last page is current, so Down has nowhere to go. The list does not wrap round to the
    // first page: it says so and stays.
    QTest::keyClick(&box(), Qt::Key_Down);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_LastImageYet);
    EXPECT_EQ(currentName(), "p3");
    QTest::keyClick(&box(), Qt::Key_Up);
    EXPECT_EQ(currentName(), "p2");
    EXPECT_EQ(dlg->m_dlgImgPreview.m_strImagePath[2], book() + "Source/p2.jpg");
    // pageElement writes ColorMode 0 for the pages, which is the first of the colour mode
    // controls.
    EXPECT_TRUE(dlg->m_stClrMode[0].GetCheck()) << "the page's colour mode";
    EXPECT_TRUE(dlg->m_btnAssist.isEnabled());
    QTest::keyClick(&box(), Qt::Key_Left);
    EXPECT_EQ(currentName(), "p1");
    // The count is still one from the key pressed at the end of the book. Steps between pages
    // raise no message.
    EXPECT_EQ(asked.size(), 1u);
    QTest::keyClick(&box(), Qt::Key_Left);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, config().m_texts.m_strMessageBox_FirstImageYet);
    EXPECT_EQ(currentName(), "p1");
    // Sent to the panel and not to the list box, since the keys have to work with the focus on
    // either of them.
    QTest::keyClick(&list(), Qt::Key_Right);
    QTest::keyClick(&list(), Qt::Key_Right);
    EXPECT_EQ(currentName(), "p3");
    EXPECT_FALSE(dlg->m_btnAssist.isEnabled()) << "a page left as captured";
    // This mark comes from the click that gave the list its focus. Seven key presses later it is
    // still the only one.
    EXPECT_EQ(checkedRows(), QStringList{"2"}) << "the keys check nothing";
}

// ---- order-adjust mode ----------------------------------------------------------------------

TEST_F(PageList, MovingPagesSwapsTheirContentsAndTheCheckMarksStayWithTheRows) {
    // Up and Down exchange the contents of two neighbouring rows, and the marks stay where they
    // are. Moving to the top or the bottom puts a new record in place of the old one and takes its
    // mark along. The test follows one book through both, so the expected orders build on each
    // other.
    startWith(pages(5));
    // Two pages hold edits: the record goes with them wherever they move.
    bookNode()->m_arrItems.GetAt(2)->m_bEdited = 1;
    bookNode()->m_arrItems.GetAt(4)->m_bEdited = 1;
    // Collects the names of the edited pages from memory and from Config.xml, requires the two to
    // agree and returns them. Both lists are sorted, so the helper tells which pages hold edits
    // and says nothing of their order.
    const auto edited = [this] {
        QStringList inModel;
        for (const auto& p : bookNode()->m_arrItems)
            if (p->m_bEdited)
                inModel << p->m_strName;
        inModel.sort();
        // Pages without edits give a null string, which the next step takes out, so that only the
        // names of edited pages are compared.
        QStringList inFile = pageFieldInFile([](const CPageItem& p) { return p.m_bEdited ? p.m_strName : QString(); });
        inFile.removeAll(QString());
        inFile.sort();
        EXPECT_EQ(inFile, inModel) << "Config.xml";
        return inModel;
    };
    click(list().m_chkOrderAdjust);
    EXPECT_EQ(config().m_settings.m_strOrderAdjust, "1");
    // With check boxes hidden a row click still toggles the mark: the third row checked.
    clickRow(2);
    EXPECT_EQ(currentName(), "p3");
    click(list().m_btnMoveUp);
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p3", "p2", "p4", "p5"}));
    // The current page is still p3, now one row higher. Its former row 2 holds p2 and keeps the
    // mark set by the click.
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(currentName(), "p3");
    EXPECT_EQ(checkedRows(), QStringList{"2"}) << "the mark stays on the third row";
    EXPECT_EQ(pagesInFile(), pagesInModel()) << "the order is saved";
    EXPECT_EQ(edited(), (QStringList{"p3", "p5"}));
    EXPECT_EQ(dlg->m_dlgImgPreview.m_strImagePath[2], book() + "Source/p3.jpg");
    // From p1 p3 p2 p4 p5 the first press gives p1 p2 p3 p4 p5 and the second p1 p2 p4 p3 p5. The
    // current page stays with p3, or the second press would move another one.
    click(list().m_btnMoveDown);
    click(list().m_btnMoveDown);
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p2", "p4", "p3", "p5"}));

    // The ends.
    clickRow(0);
    asked.clear();
    click(list().m_btnMoveUp);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_FirstImageYet);
    // Both buttons that lead upwards report the start of the book, and both that lead downwards
    // report its end, which makes four messages for the four presses.
    click(list().m_btnMoveTop);
    ASSERT_EQ(asked.size(), 2u);
    clickRow(4);
    click(list().m_btnMoveDown);
    click(list().m_btnMoveBottom);
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[3].text, config().m_texts.m_strMessageBox_LastImageYet);
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p2", "p4", "p3", "p5"}));
    // Row 2 was marked earlier, and the clicks on rows 0 and 4 added theirs.
    EXPECT_EQ(checkedRows(), (QStringList{"0", "2", "4"}));

    // To the top: a new record with a new id, the check mark with it.
    const int oldId = list().GetCurItem()->m_nID;
    click(list().m_btnMoveTop);
    EXPECT_EQ(pagesInModel(), (QStringList{"p5", "p1", "p2", "p4", "p3"}));
    EXPECT_EQ(currentRow(), 0);
    EXPECT_NE(list().GetCurItem()->m_nID, oldId);
    // p5 was marked in row 4 and brings the mark to row 0, whereas a move by one row would have
    // left it behind.
    EXPECT_TRUE(list().GetCurItem()->m_bChecked);
    EXPECT_EQ(pagesInFile(), pagesInModel());
    EXPECT_EQ(edited(), (QStringList{"p3", "p5"}));
    // The record that went is never reached again: every command on the current page works on
    // the new one.
    click(list().m_btnMoveDown);
    // Back from the top: Down gives p1 p5 p2 p4 p3, and Bottom then gives p1 p2 p4 p3 p5. A
    // pointer kept to the record that was replaced would show here, in the step up and in the
    // right click that follow.
    click(list().m_btnMoveBottom);
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p2", "p4", "p3", "p5"}));
    click(list().m_btnMoveUp);
    rightClick(3);
    EXPECT_EQ(pagesInFile(), (QStringList{"p1", "p2", "p4", "p5", "p3"}));
    EXPECT_EQ(bookFiles(), filesOfPages({"p1", "p2", "p3", "p4", "p5"},
                                        {Spread, Spread, Spread, Spread, Spread}))
        << "moves touch no file";
}

// A moved page takes what it is with it: a spread stays a spread and a single page single, in
// the list, in Config.xml and in what the page view is given.
TEST_F(PageList, AMovedPageKeepsItsKind) {
    startWith({{"p1", Spread}, {"p2", Single}, {"p3", KeepSrc}});
    click(list().m_chkOrderAdjust);
    clickRow(1);
    click(list().m_btnMoveUp);
    EXPECT_EQ(pagesInModel(), (QStringList{"p2", "p1", "p3"}));
    // The types moved with the names: the single page now comes first and the spread second. A
    // swap of names alone would have left "0", "1", "2".
    EXPECT_EQ(scanTypesInFile(), (QStringList{"1", "0", "2"}));
    QStringList inModel;
    for (const auto& p : bookNode()->m_arrItems)
        inModel << QString::number(p->m_nScanPaperType);
    EXPECT_EQ(inModel, scanTypesInFile());
    EXPECT_FALSE(list().PageImagesOf(list().GetCurItem()).spread) << "p2, single, is current";
    clickRow(2);
    click(list().m_btnMoveTop);
    EXPECT_EQ(pagesInModel(), (QStringList{"p3", "p2", "p1"}));
    EXPECT_EQ(scanTypesInFile(), (QStringList{"2", "1", "0"}));
    // Row 2 holds p1 after the move to the top pushed the others down, so the spread flag has
    // followed it through two kinds of move.
    EXPECT_TRUE(list().PageImagesOf(list().m_lbFileList.GetItem(2)).spread);
}

// ---- the buttons' visibility ----------------------------------------------------------------

TEST_F(PageList, EachButtonShowsWhereItsCommandMeansSomething) {
    startWith(pages(3));
    CDlg_FileList& l = list();
    struct Control {
        const char* name;
        QWidget* widget;
    };
    // The order of this table is the order of the characters in the strings compared below, so a
    // new control needs a new character in each of them.
    const std::vector<Control> controls = {
        {"list", &l.m_lbFileList},          {"list view", &l.m_btnListView},
        {"thumbnails", &l.m_btnThumbnailView}, {"load files", &l.m_btnLoadFiles},
        {"export", &l.m_btnExport},          {"export part", &l.m_btnExportPart},
        {"export all", &l.m_btnExportAll},   {"check all", &l.m_btnCheckAll},
        {"delete checked", &l.m_btnDeleteChecked}, {"order adjust", &l.m_chkOrderAdjust},
        {"to top", &l.m_btnMoveTop},         {"up", &l.m_btnMoveUp},
        {"down", &l.m_btnMoveDown},          {"to bottom", &l.m_btnMoveBottom},
    };
    // Draws the panel as one string, x for shown and a dot for hidden, so a single comparison
    // covers the whole set. isHidden() reports a widget's own state, whatever the visibility of
    // the windows around it.
    const auto shown = [&] {
        QString s;
        for (const Control& c : controls)
            s += c.widget->isHidden() ? '.' : 'x';
        return s.toStdString();
    };
    // Shown controls that cover one another (a covered button cannot be clicked).
    const auto overlapping = [&] {
        // Compares each pair of shown controls once. Their rectangles must not share a pixel,
        // while lying edge to edge is allowed.
        QStringList pairs;
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                if (!controls[i].widget->isHidden() && !controls[j].widget->isHidden() &&
                    controls[i].widget->geometry().intersects(controls[j].widget->geometry()))
                    pairs << QStringLiteral("%1/%2").arg(controls[i].name, controls[j].name);
        return pairs;
    };
    // list, list view, thumbnails, load, export, part, all, check all, delete, order, 4 moves
    EXPECT_EQ(shown(), "xxxxxxxxxx....") << "a book with pages";
    EXPECT_EQ(overlapping(), QStringList());
    click(l.m_chkOrderAdjust);
    // The eighth and ninth characters, check all and delete checked, give way to the four moves.
    // The box that switches the mode has to stay, as it is the way back.
    EXPECT_EQ(shown(), "xxxxxxx..xxxxx") << "order adjust: moves instead of checks, exports stay";
    EXPECT_EQ(overlapping(), QStringList());
    EXPECT_FALSE(box().m_bShowCheckBox);
    tree().SelectItem(itemNamed("1922"));
    EXPECT_EQ(shown(), "xxx...........") << "an empty book";
    tree().SelectItem(itemNamed("1921"));
    // Compared with switching the mode on inside a book, the load and export buttons are hidden
    // here as well. Switching it off, a few lines further down, brings the full set back.
    EXPECT_EQ(shown(), "xxx......xxxxx") << "a book selected while order adjust is on";
    click(l.m_chkOrderAdjust);
    EXPECT_EQ(shown(), "xxxxxxxxxx....");
    EXPECT_TRUE(box().m_bShowCheckBox);
    tree().SelectItem(itemNamed("Letters"));
    EXPECT_EQ(shown(), "..............") << "a category";
    tree().SelectItem(itemNamed("Books"));
    EXPECT_EQ(shown(), "..............") << "the root";
    tree().SelectItem(itemNamed("1921"));
    // Going through a category and the root must leave nothing behind: the book shows the same set
    // as at the start.
    EXPECT_EQ(shown(), "xxxxxxxxxx....");
    // The import of files is wired at start-up: its button is offered.
    EXPECT_TRUE(l.m_btnLoadFiles.isEnabled());
    EXPECT_TRUE(l.m_btnExport.isEnabled() && l.m_btnExportAll.isEnabled() &&
                l.m_btnExportPart.isEnabled());

    // The list and thumbnail switch.
    click(l.m_btnListView);
    // The two views differ in their row height and in the list box's mode flag, and the panel
    // keeps a flag of its own that has to agree.
    EXPECT_EQ(box().m_nItemHeight, CDlg_FileList::kTextRowHeight);
    EXPECT_FALSE(box().m_bThumbnailMode);
    EXPECT_EQ(l.m_bThumbnailView, 0);
    click(l.m_btnThumbnailView);
    EXPECT_EQ(box().m_nItemHeight, CDlg_FileList::kThumbnailRowHeight);
    EXPECT_TRUE(box().m_bThumbnailMode);
}

// ---- the rows' messages ---------------------------------------------------------------------

TEST_F(PageList, AClickOnARowChecksItAndShowsItsPageOnce) {
    startWith({{"p1", Spread}, {"p2", Single}, {"p3", KeepSrc}});
    // Set in memory before the page is shown, so that the colour mode controls have something
    // other than the default to display.
    bookNode()->m_arrItems.GetAt(1)->m_nColorMode = kColorModeBW;
    clickRow(1);
    EXPECT_EQ(currentName(), "p2");
    EXPECT_EQ(list().m_pCurItem, list().GetCurItem());
    EXPECT_EQ(checkedRows(), QStringList{"1"});
    EXPECT_EQ(dlg->m_dlgImgPreview.m_strImagePath[2], book() + "Source/p2.jpg");
    EXPECT_EQ(dlg->m_dlgImgPreview.m_strImagePath[0], book() + "Processed/p2_left.jpg");
    // This global remembers the page last handed to the page view. A second click on the same page
    // compares its id and stops there.
    EXPECT_EQ(g_nLastShownItemId, list().GetCurItem()->m_nID);
    EXPECT_TRUE(dlg->m_stClrMode[2].GetCheck()) << "black and white";
    EXPECT_FALSE(dlg->m_stClrMode[0].GetCheck());
    EXPECT_EQ(list().m_bChooseAll, 1) << "the button still offers to check every page";
    // A page already shown is not handed to the page view again.
    dlg->m_dlgImgPreview.m_strImagePath[2].clear();
    // The path was emptied just before. It stays empty after this click, which proves that the
    // page was not shown again, although the click still took the check mark away.
    clickRow(1);
    EXPECT_EQ(checkedRows(), QStringList());
    EXPECT_TRUE(dlg->m_dlgImgPreview.m_strImagePath[2].isEmpty());
    // Forgets the page last shown, so the next click on the same row fills the path in again.
    list().ResetShownItem();
    clickRow(1);
    EXPECT_EQ(dlg->m_dlgImgPreview.m_strImagePath[2], book() + "Source/p2.jpg");
    // Every page checked: the button turns to unchecking them.
    clickRow(0);
    clickRow(2);
    // Row 1 got its mark back with its third click, so these two complete the set. The value 0
    // means that the next press of the button unchecks.
    EXPECT_EQ(list().m_bChooseAll, 0);

    // A double click opens the page's flattened files with the desktop.
    opened.clear();
    const QPoint at = box().Layout().Parts(0, true).text.center();
    QTest::mouseDClick(&box(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    // Both halves are opened, the left one first, and not the source picture.
    EXPECT_EQ(opened, (QStringList{book() + "Processed/p1_left.jpg", book() + "Processed/p1_right.jpg"}));
}

// A press on a book's row in the tree, as the mouse gives it.
void clickTreeItem(CDlg_tree& tree, QTreeWidgetItem* item) {
    ASSERT_TRUE(item);
    // Scrolled first, because the rectangle asked for next depends on the scroll position. An item
    // that is not laid out, for instance under a closed parent, has an invalid rectangle and stops
    // the helper.
    tree.m_tree.scrollToItem(item);
    const QRect r = tree.m_tree.visualItemRect(item);
    ASSERT_TRUE(r.isValid());
    // An item view takes its mouse events through its viewport, and the rectangle is in the
    // viewport's coordinates.
    QTest::mouseClick(tree.m_tree.viewport(), Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
}

TEST_F(PageList, AClickOnABookInTheTreeShowsThatBookAndACaptureIsFiledInIt) {
    startWith(pages(3));
    struct Step {
        const char* click;
        const char* book;         // the book the list shows, "" for none
        int pages;                // its rows
        const char* currentPage;  // the page shown, "" for none
        const char* lastSel;      // the node remembered for the next start
    };
    // The last step leaves the empty book 1922 selected on purpose: the capture below has to land
    // there, and its row count starts from zero.
    const Step steps[] = {{"1922", "1922", 0, "", "d"},
                          {"1921", "1921", 3, "p3", "b"},
                          {"Letters", "", 0, "", "c"},
                          {"1922", "1922", 0, "", "d"}};
    for (const Step& s : steps) {
        clickTreeItem(tree(), itemNamed(s.click));
        EXPECT_EQ(tree().GetSelectedItemText(), s.click);
        const CBookNode* shown = list().GetBookNode();
        // A category gives no book node, which becomes an empty string here and matches the "" in
        // the table.
        EXPECT_EQ(shown ? shown->m_strName : QString(), s.book) << "after a click on " << s.click;
        EXPECT_EQ(list().GetItemCount(), s.pages) << s.click;
        EXPECT_EQ(currentName(), s.currentPage) << s.click;
        EXPECT_EQ(config().m_settings.m_strlastSelNode, s.lastSel) << s.click;
    }

    // A capture now lands in the book clicked last, on screen and on disk.
    for (const char* folder : {"Source/KVThumbnail", "Processed/KVThumbnail"})
        ASSERT_TRUE(QDir().mkpath(other() + folder));
    // 120 rows by 160 columns in three channels, so the picture is wider than it is high.
    cv::Mat pixels(120, 160, CV_8UC3, cv::Scalar(40, 160, 40));
    ASSERT_TRUE(fs::PostMessage(&list(), fs::WM_ScanAppendImage, 0, 0,
                                QVariant::fromValue(fs::CapturedImage::fromPixels(pixels))));
    // The message is posted and the capture is filed in the background, so the test waits for the
    // new row and for the end of the work. On a timeout the messages shown so far are printed, as
    // they are likely to name the cause.
    ASSERT_TRUE(waitUntil([&] { return list().GetItemCount() == 1 && !list().IsIngesting(); }))
        << askedTexts().join('|').toStdString();
    const CPageItem* page = list().GetCurItem();
    ASSERT_TRUE(page);
    EXPECT_TRUE(QFileInfo::exists(other() + "Source/" + page->m_strFileName));
    EXPECT_FALSE(QFileInfo::exists(book() + "Source/" + page->m_strFileName));
    EXPECT_EQ(pagesInModel(), (QStringList{"p1", "p2", "p3"})) << "the other book keeps its pages";
    CBookTree inFile;
    // Loaded into a tree of its own, so what is compared is the saved file and not the window's
    // memory. The place at(0), at(1) is the second book under Letters, and its name is checked
    // before its pages are.
    inFile.LoadTree(configFile());
    const CBookNode* clicked = inFile.GetRoot()->m_arrChildren.at(0)->m_arrChildren.at(1).get();
    ASSERT_EQ(clicked->m_strName, "1922");
    ASSERT_EQ(clicked->m_arrItems.size(), 1u);
    EXPECT_EQ(clicked->m_arrItems.at(0)->m_strFileName, page->m_strFileName);
}

TEST_F(PageList, CheckAllAlternatesBetweenCheckingAndUncheckingEveryPage) {
    startWith(pages(3));
    clickRow(0);
    // Selecting a book set the button to offer checking every page.
    click(list().m_btnCheckAll);
    // One page was already marked. The press marks the rest and does not reverse it.
    EXPECT_EQ(checkedRows(), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(list().m_bChooseAll, 0);
    EXPECT_EQ(dlg->m_toolTip.TextOf(&list().m_btnCheckAll), config().m_texts.m_strTooltip_ChooseNone);
    click(list().m_btnCheckAll);
    EXPECT_EQ(checkedRows(), QStringList());
    EXPECT_EQ(dlg->m_toolTip.TextOf(&list().m_btnCheckAll), config().m_texts.m_strTooltip_ChooseAll);
    // A panel that was never given a book starts by unchecking.
    CDlg_FileList fresh;
    EXPECT_EQ(fresh.m_bChooseAll, 0);
}

TEST_F(PageList, TheContextMenuOffersWhatTheClickedPlaceAllows) {
    startWith({{"p1", Spread}, {"p2", Single}});
    using L = CDlg_FileList;
    // The ids and their enabled states, in menu order. With nothing checked and no page under the
    // pointer, the two exports, choose none and the barcode entry are listed but disabled.
    const std::vector<std::pair<int, bool>> empty = {
        {L::ID_SHOWINEXPLORER, true}, {L::ID_EXPORTIMAGE, false}, {L::ID_IMPORTIMAGE, true},
        {L::ID_EXPORTOCR, false},     {L::ID_CHOOSEALL, true},     {L::ID_CHOOSENONE, false},
        {L::ID_BARCODE, false}};
    EXPECT_EQ(rightClick(-1).entries, empty) << "empty space, nothing checked";
    std::vector<std::pair<int, bool>> onSpread = empty;
    // Positions 1, 3, 5 and 6 are the image export, the text export, choose none and the barcode
    // entry. A page under the pointer is enough to enable them.
    for (int i : {1, 3, 5, 6})
        onSpread[static_cast<std::size_t>(i)].second = true;
    // Copied before the two half entries are added, so a single page gets the enabled list without
    // them.
    std::vector<std::pair<int, bool>> onSingle = onSpread;
    onSpread.push_back({L::ID_DELETELEFTHALF, true});
    onSpread.push_back({L::ID_DELETERIGHTHALF, true});
    EXPECT_EQ(rightClick(0).entries, onSpread);
    EXPECT_EQ(currentName(), "p1") << "the page clicked is current";
    EXPECT_EQ(checkedRows(), QStringList()) << "a right click checks nothing";
    EXPECT_EQ(rightClick(1).entries, onSingle);

    // Choose all from the menu, then the file manager on the current page's folder.
    rightClick(-1, L::ID_CHOOSEALL);
    EXPECT_EQ(checkedRows(), (QStringList{"0", "1"}));
    // Checked pages enable the same entries as a click on a page does, and the half entries stay
    // away since no single spread is meant.
    EXPECT_EQ(rightClick(-1).entries, onSingle) << "empty space with pages checked";
    rightClick(-1, L::ID_CHOOSENONE);
    EXPECT_EQ(checkedRows(), QStringList());
    opened.clear();
    rightClick(0, L::ID_SHOWINEXPLORER);
    EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    // For a page with processed files the folder opened is Processed and not Source.
    EXPECT_EQ(opened, QStringList{book() + "Processed"});
}

TEST_F(PageList, EachBookKeepsItsScrollPosition) {
    startWith(pages(12));
    // Five rows down in pixels. The book has twelve pages, so the list is long enough to be
    // scrolled that far and by one wheel step more.
    const int farDown = 5 * CDlg_FileList::kThumbnailRowHeight;
    // The scroll bar tells the panel where the list stands.
    fs::SendMessage(&box(), fs::WM_ScrollPosChanged, static_cast<quintptr>(farDown));
    // The field holds a scroll position in pixels, not the index of a row.
    EXPECT_EQ(bookNode()->m_nCurIndex, farDown);
    // The wheel moves the list without a word to the panel; leaving the book keeps it anyway.
    QWheelEvent wheel(QPointF(50, 100), box().mapToGlobal(QPointF(50, 100)), {}, QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box(), &wheel);
    const int there = box().GetScrollPos();
    // A wheel delta of -120 is one notch towards the user and moves the list by one step, which
    // gives a position the panel has not been told about.
    EXPECT_EQ(there, farDown + FListBox::kWheelStep);
    tree().SelectItem(itemNamed("1922"));
    // The empty book starts at its own position. The value of 1921 must not carry over to it.
    EXPECT_EQ(box().GetScrollPos(), 0);
    tree().SelectItem(itemNamed("1921"));
    EXPECT_EQ(box().GetScrollPos(), there);
}

// ---- export and the jobs ----------------------------------------------------------------------

TEST_F(PageList, ExportAsksForACheckedPageThenOpensTheSettings) {
    startWith(pages(3));
    asked.clear();
    click(list().m_btnExport);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_NoExportImageSelected);
    clickRow(1);
    // Set to another value first, so that the "0" found at the end can only come from opening the
    // export.
    config().m_settings.m_strExportSetting_ExportType = "1";
    bool opened = false;
    // Arranged before the click, because a modal dialog holds up the click until it is closed. The
    // object is kept in a variable so that it is still there when the dialog opens.
    const auto closeIt = WhenModal::on<CDlg_Export>([&](CDlg_Export& d) {
        opened = true;
        d.done(fs::IDCANCEL);
    });
    click(list().m_btnExport);
    EXPECT_TRUE(opened);
    EXPECT_EQ(config().m_settings.m_strExportSetting_ExportType, "0") << "images first";
}

TEST_F(PageList, TheJobsSeeTheSelectedBookAndChangeItsPagesByIdentity) {
    startWith(pages(3));
    clickRow(0);
    clickRow(2);
    fs::WaitJobServices& s = fs::WaitJobServices::instance();
    ASSERT_TRUE(s.SelectedBookPages);
    // The snapshot gives the marks and the full source paths of the pages as they are now. The
    // test keeps it until after the book is changed, to show that an old one does no harm.
    const std::optional<fs::BookSnapshot> snap = s.SelectedBookPages();
    ASSERT_TRUE(snap);
    ASSERT_EQ(snap->pages.size(), 3u);
    EXPECT_TRUE(snap->pages[0].bChecked && !snap->pages[1].bChecked && snap->pages[2].bChecked);
    EXPECT_EQ(snap->pages[1].strSourcePath, book() + "Source/p2.jpg");

    // The paper type of the checked pages, behind the wait job as the batch strip starts it.
    fs::CWaitJob job;
    job.SetWaittingMode(WMode_SetPaperType, 0, 1, 1, 0, 0);
    job.m_nScanPaperType = PaperType_Single;
    // The job's question is answered in code, so no message box opens.
    job.m_ask = [](const QString&, const QString&, bool, int) { return fs::IDOK; };
    // The order matters: the snapshot of the pages is taken before the worker starts, and the
    // outcome and Config.xml are read after it has been joined.
    job.TakeSnapshots();
    job.StartJobThread();
    job.JoinJobThread();
    EXPECT_EQ(job.m_outcome, fs::JobOutcome::Success);
    // p1 and p3 were checked and are single now. p2 keeps its "0".
    EXPECT_EQ(scanTypesInFile(), (QStringList{"1", "0", "1"}));

    // A page of a book that is no longer selected is not reached.
    tree().SelectItem(itemNamed("1922"));
    // The ids come from the snapshot of 1921 while 1922 is selected. The call returns false and
    // does not apply the change to a page of the book now shown.
    EXPECT_FALSE(s.SetPagePaperType(snap->book, snap->pages[1].nID, true, 0));
    EXPECT_TRUE(s.SelectedBookPages()->pages.empty());
}

// ---- new pages and replace targets ------------------------------------------------------------

TEST_F(PageList, AnAppendedPictureBecomesTheLastPageWithItsFileAndThumbnail) {
    startWith(pages(2));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    picture.setDotsPerMeterX(11811);  // 300 dpi
    picture.setDotsPerMeterY(11811);
    // The result 0 means that the page was added. The failing call further down returns -1.
    EXPECT_EQ(list().AppendFile(picture, bookNode(), QString(), "1921", false), 0);
    ASSERT_EQ(list().GetItemCount(), 3);
    const CPageItem* page = list().GetCurItem();
    EXPECT_EQ(currentRow(), 2);
    // The name is made from eight, six and three digits, in the form of 20240315_101500_001.jpg.
    EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{6}_\\d{3}\\.jpg$").match(page->m_strFileName).hasMatch())
        << page->m_strFileName.toStdString();
    const QString file = book() + "Source/" + page->m_strFileName;
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage back = reader.read();
    EXPECT_EQ(back.size(), QSize(300, 200));
    // A JPEG file stores its resolution in whole units, so the value may come back slightly off.
    // One dot per inch is about 39 dots per metre, which the tolerance of 40 allows for.
    EXPECT_NEAR(back.dotsPerMeterX(), 11811, 40) << "the resolution stays";
    EXPECT_TRUE(QFileInfo::exists(book() + "Source/KVThumbnail/" + page->m_strFileName));
    EXPECT_EQ(page->m_strBookName, "1921");
    EXPECT_EQ(page->m_nScanPaperType, PaperType_KeepSrc) << "the import setting's paper type";

    // A Source folder that takes no file: told, no page, no file.
    const QStringList files = bookFiles();
    {
        fs::test::ReadOnlyFolder readOnly(book() + "Source");
        if (!readOnly.ok())
            GTEST_SKIP() << "the folder takes new files whatever its permissions";
        asked.clear();
        EXPECT_EQ(list().AppendFile(picture, bookNode(), QString(), "1921", false), -1);
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(list().GetItemCount(), 3);
        // No part of the failed page may remain, neither a thumbnail nor a partly written picture.
        EXPECT_EQ(bookFiles(), files);
    }
}

TEST_F(PageList, ReplaceTargetsFollowThePagesNotTheirRows) {
    startWith(pages(5));
    bool replaceMode = false;
    // The panel asks this function for the current mode. The variable is captured by reference, so
    // assigning to it switches the mode without setting the function again.
    list().m_fnReplaceAddMode = [&] { return replaceMode; };
    clickRow(0);
    EXPECT_TRUE(list().ReplaceTargetRows().empty()) << "only while captures replace pages";
    replaceMode = true;
    clickRow(3);
    clickRow(1);
    // The order is that of the clicks and not of the rows. Row 0 is missing, since it was checked
    // before replacing was switched on.
    EXPECT_EQ(list().ReplaceTargetRows(), (std::vector<int>{3, 1}));
    clickRow(3);  // unchecked
    EXPECT_EQ(list().ReplaceTargetRows(), (std::vector<int>{1}));
    clickRow(4);
    // The page at row 1 moves to the top: a new record, still the target.
    click(list().m_chkOrderAdjust);
    clickRow(1);  // makes it current and unchecks it...
    clickRow(1);  // ...and checks it again
    // Row 4 was added after row 1. Taking row 1 out and checking it again puts it behind row 4.
    EXPECT_EQ(list().ReplaceTargetRows(), (std::vector<int>{4, 1}));
    click(list().m_btnMoveTop);
    // The page from row 1 is now in row 0, and its place in the order is unchanged. Row 4 lies
    // below both positions, so it did not shift.
    EXPECT_EQ(list().ReplaceTargetRows(), (std::vector<int>{4, 0}));
    click(list().m_chkOrderAdjust);
    answer = fs::IDOK;
    clickDelete(4);
    // The deleted page leaves the targets, and the other one keeps its row because it lies above
    // the gap.
    EXPECT_EQ(list().ReplaceTargetRows(), (std::vector<int>{0}));
    tree().SelectItem(itemNamed("1922"));
    tree().SelectItem(itemNamed("1921"));
    // Coming back to the first book does not restore them either.
    EXPECT_TRUE(list().ReplaceTargetRows().empty()) << "another book forgets them";
}

// ---- the change of page files on its own ------------------------------------------------------

TEST(PageFileChange, StepsAreUndoneInReverseAndNothingOutsideTheLibraryIsTouched) {
    QTemporaryDir tmp;
    const QString lib = tmp.filePath("Lib");
    const QString b = lib + "/Book/Processed/";
    ASSERT_TRUE(QDir().mkpath(b));
    ASSERT_TRUE(fs::test::writeFile(b + "a_left.jpg", "L"));
    ASSERT_TRUE(fs::test::writeFile(b + "a_right.jpg", "R"));
    ASSERT_TRUE(fs::test::writeFile(tmp.filePath("outside.jpg"), "O"));
    {
        // The change is given the library folder as its limit. Paths outside it are refused, and
        // the steps count for good only after Commit().
        fs::PageFileChange c(lib);
        EXPECT_TRUE(c.Remove(b + "a_left.jpg"));
        // Uses the name that the removal just freed. Undoing therefore has to go backwards: the
        // right file must leave this name before the removed left file can return to it.
        EXPECT_TRUE(c.Rename(b + "a_right.jpg", b + "a_left.jpg"));
        EXPECT_EQ(readAll(b + "a_left.jpg"), "R");
        EXPECT_TRUE(c.Remove(b + "missing.jpg")) << "a missing file is skipped";
        // A refused path makes this step fail without ending the change. The two steps before it
        // stay in force until the block ends.
        EXPECT_FALSE(c.Remove(tmp.filePath("outside.jpg")));
        EXPECT_EQ(c.FailedPath(), tmp.filePath("outside.jpg"));
        // Going out of scope undoes it.
    }
    EXPECT_EQ(readAll(b + "a_left.jpg"), "L");
    EXPECT_EQ(readAll(b + "a_right.jpg"), "R");
    // The listing includes hidden files, so it also shows that nothing set aside was left behind
    // after the undo.
    EXPECT_EQ(filesBelow(lib), (QStringList{"Book/Processed/a_left.jpg", "Book/Processed/a_right.jpg"}));
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("outside.jpg")));
    {
        fs::PageFileChange c(lib);
        // The target exists and nothing has freed its name. The change can still be used after
        // this refusal, and the removal that follows is committed.
        EXPECT_FALSE(c.Rename(b + "a_right.jpg", b + "a_left.jpg")) << "never over another file";
        EXPECT_TRUE(c.Remove(b + "a_right.jpg"));
        EXPECT_TRUE(c.Commit());
    }
    EXPECT_EQ(filesBelow(lib), QStringList{"Book/Processed/a_left.jpg"});
    // A link in the book stands for itself: removing it leaves what it points to.
    ASSERT_TRUE(QFile::link(tmp.filePath("outside.jpg"), b + "link.jpg"));
    {
        fs::PageFileChange c(lib);
        EXPECT_TRUE(c.Remove(b + "link.jpg"));
        EXPECT_TRUE(c.Commit());
    }
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("outside.jpg")));
    // Asked of the link itself, because following it would only tell something about the file it
    // points to.
    EXPECT_FALSE(QFileInfo(b + "link.jpg").isSymLink());
}

TEST(PageFileChange, OnlyFilesAndLinksAreTakenAway) {
    QTemporaryDir tmp;
    const QString lib = tmp.filePath("lib");
    const QString b = lib + "/Book/Source/";
    // A folder with the name of a picture. The name alone must not decide what may be taken away.
    ASSERT_TRUE(QDir().mkpath(b + "folder.jpg"));
    ASSERT_TRUE(fs::test::writeFile(b + "file.jpg", "F"));
    ASSERT_TRUE(QFile::link(b + "file.jpg", b + "link.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(b + "fifo.jpg").constData(), 0600), 0);
    struct Case {
        const char* name;
        bool taken;
    } cases[] = {{"file.jpg", true}, {"link.jpg", true}, {"folder.jpg", false}, {"fifo.jpg", false}};
    // The loop ends by destroying both changes without a commit, so the next name is tried with
    // the folder in its starting state.
    for (const Case& k : cases) {
        fs::PageFileChange c(lib);
        EXPECT_EQ(c.Remove(b + k.name), k.taken) << k.name;
        EXPECT_EQ(fs::pathEntryExists(b + k.name), !k.taken) << k.name;
        if (!k.taken) {
            EXPECT_EQ(c.FailedPath(), b + k.name);
        }
        fs::PageFileChange r(lib);
        EXPECT_EQ(r.Rename(b + k.name, b + "renamed.jpg"), k.taken) << k.name;
        // Both undone as they go out of scope.
    }
    // The FIFO is in the list because filesBelow asks for system entries as well. The folder
    // cannot be in it, so it is checked separately below.
    EXPECT_EQ(filesBelow(lib), (QStringList{"Book/Source/fifo.jpg", "Book/Source/file.jpg", "Book/Source/link.jpg"}));
    EXPECT_TRUE(QFileInfo(b + "folder.jpg").isDir());
}

// Page files taken away by a change that a crash cut short, before Config.xml stopped naming them:
// the start-up sweep gives them back their names.
TEST(PageFileChange, FilesOfAChangeThatNeverEndedComeBackAtTheNextStart) {
    QTemporaryDir tmp;
    const QString lib = tmp.filePath("Lib");
    const QString book = lib + "/Book/";
    // In sorted order already, so the same list can be compared with the result of filesBelow at
    // the end. Each file's content is its own path, which would reveal files returned under one
    // another's names.
    const QStringList pageFiles = {"Processed/KVThumbnail/p.jpg", "Processed/p.jpg", "Source/p.jpg"};
    for (const QString& f : pageFiles)
        ASSERT_TRUE(fs::test::writeFile(book + f, f.toUtf8()));
    {
        // Made as by a process that has ended since.
        const long long previous = fs::setHiddenNameProcess(fs::test::endedProcess());
        fs::PageFileChange c(lib);
        for (const QString& f : pageFiles)
            EXPECT_TRUE(c.Remove(book + f));
        fs::setHiddenNameProcess(previous);
        for (const QString& f : pageFiles)
            EXPECT_FALSE(QFileInfo::exists(book + f));
        // The next start, while the change is neither committed nor undone.
        const fs::SweepCount swept =
            fs::SweepCrashedSaves(lib, book, fs::bookFolders(), {"p.jpg"}, QDateTime::currentDateTime());
        // The configuration given to the sweep still names p.jpg, so the files are put back and
        // none is deleted.
        EXPECT_EQ(swept.putBack, 3);
        EXPECT_EQ(swept.removed, 0);
    }
    // Checked after the change itself has gone out of scope. Its undo then found the files already
    // back in place and must not have disturbed them.
    EXPECT_EQ(filesBelow(lib), QStringList({"Book/" + pageFiles[0], "Book/" + pageFiles[1], "Book/" + pageFiles[2]}));
    for (const QString& f : pageFiles)
        EXPECT_EQ(readAll(book + f), f.toUtf8());
}

}  // namespace

// With no book selected the list is hidden: the panel shows its own background there, nothing
// left unpainted.
using PageListPanel = fs::test::LibraryWindowTest;

TEST_F(PageListPanel, WithoutABookItIsPaintedAllOver) {
    // The tree has a root and no book below it, so nothing can be selected that would show the
    // list.
    writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n</Node>\r\n");
    start();
    CDlg_FileList& panel = dlg->m_dlgFileList;
    // The panel has to be visible while its list is hidden, as that is the area the samples below
    // are taken from.
    ASSERT_TRUE(panel.isVisible());
    ASSERT_TRUE(panel.m_lbFileList.isHidden());
    const QImage shown = panel.grab().toImage();
    const QColor background(0x53, 0x53, 0x53);
    // Three samples spread over the area: the middle, a point up and to the left, and one near the
    // right edge. The colours must match exactly, as a plain background has no reason to vary.
    for (const QPoint at : {QPoint(shown.width() / 2, shown.height() / 2),
                            QPoint(shown.width() / 4, shown.height() / 3),
                            QPoint(shown.width() - 20, shown.height() * 2 / 3)})
        EXPECT_EQ(shown.pixelColor(at), background) << at.x() << "," << at.y();
}
