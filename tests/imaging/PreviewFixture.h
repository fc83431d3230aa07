/*
 * Builds a book on disk and a real CVorlenDlg around it, so that tests can drive the page view
 * with real files and real clicks. Pages go into Book before start(), which hands the book's item
 * array and folder to the list box and makes row 0 current. start() ends in settle(), so a test
 * begins once none of the three views is loading. The fixture replaces process-wide hooks (paths,
 * log file, message box responder, main window), and TearDown resets them after the window is
 * gone. EditToolTest builds on this state by selecting the left view and showing the assist strip.
 */
#pragma once
// The page view's tests: a book folder with its pages' files, and the real main window in the
// browse view showing that book.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJobServices.h"
#include "config/BookNode.h"
#include "config/BookTree.h"
#include "imaging/Dlg_ImgPreview.h"
#include "imaging/PreviewLayout.h"
#include "platform/Paths.h"
#include "platform/folivue/FolivueView.h"
#include "platform/folivue/FolivueViews.h"
#include "platform/zq/Images.h"
#include "platform/zq/Log.h"
#include "tests/support/TestSupport.h"
#include "ui/MessageBox.h"
#include "ui/SaveFileDialog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <vector>

namespace fs::test {

using fs::folivue::FolivueView;
using fs::preview::ShowFlags;

// A book folder with its pages' files and the records the page list shows.
class Book {
public:
    enum Kind { Spread, Single, Unflattened };

    Book() : m_node(QStringLiteral("Book"), NodeType_Book, nullptr, QStringLiteral("key")) {
        CBookTree::CreateBookDirs(folder());
    }
    // Ends in a slash, so callers append relative paths such as Source/p1.jpg directly.
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    CBookNode& node() { return m_node; }

    // Files a record and writes what its kind has on disk: a Spread gets a source and two halves,
    // a Single the source and the left half, an Unflattened page just the source.
    CPageItem& add(Kind kind, const QString& name) {
        auto page = std::make_unique<CPageItem>();
        // Taken before the push, so the ID equals the index the page is about to get: 0 for the
        // first page, 1 for the second.
        page->m_nID = m_node.m_arrItems.GetSize();
        page->m_strName = name;
        page->m_strFileName = name + QStringLiteral(".jpg");
        // A Spread and an Unflattened page both store 0 here; what tells them apart is which files
        // exist under Processed.
        page->m_nScanPaperType = kind == Single ? 1 : 0;
        write(QStringLiteral("Source/") + name + QStringLiteral(".jpg"), {2400, 1600});
        if (kind != Unflattened)
            write(QStringLiteral("Processed/") + name + QStringLiteral("_left.jpg"), {1200, 1600});
        if (kind == Spread)
            write(QStringLiteral("Processed/") + name + QStringLiteral("_right.jpg"), {1200, 1600});
        m_node.m_arrItems.push_back(std::move(page));
        return *m_node.m_arrItems.back();
    }
    QString source(const QString& name) const {
        return folder() + QStringLiteral("Source/") + name + QStringLiteral(".jpg");
    }
    QString half(const QString& name, bool left) const {
        return folder() + QStringLiteral("Processed/") + name +
               (left ? QStringLiteral("_left.jpg") : QStringLiteral("_right.jpg"));
    }
    // The path is drawn into the picture, so the two halves of a spread differ in their pixels
    // although their sizes are equal. A failed assertion returns from this function alone: add()
    // still files the record and the test runs on, marked as failed.
    void write(const QString& relative, cv::Size size) {
        cv::Mat img(size, CV_8UC3, cv::Scalar(230, 235, 240));
        cv::putText(img, relative.toStdString(), {20, 100}, cv::FONT_HERSHEY_SIMPLEX, 0.6,
                    cv::Scalar(20, 20, 20), 1);
        ASSERT_TRUE(fs::zq::writeImageFile(folder() + relative, img, 300, 300));
    }

private:
    QTemporaryDir m_dir;
    CBookNode m_node;
};

class ImgPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        fs::CPaths::setInstance(fs::CPaths(home.path(), fs::test::resourceDir()));
        fs::zq::setLogFile(home.filePath(QStringLiteral("zq.log")));
        // The responder reads `answer` when a box is shown, so a test can change it between two
        // steps. It captures this, which is why TearDown has to clear it.
        fs::setMessageBoxResponder([this](const fs::MessageBoxRequest& r) {
            asked.push_back(r);
            return answer;
        });
    }
    void TearDown() override {
        // The list box was given a pointer to the array inside `book`, so it is detached before
        // the window is destroyed. dlg is null in a test that did not call start().
        if (dlg)
            dlg->m_dlgFileList.m_lbFileList.SetItemArray(nullptr, {});
        dlg.reset();
        fs::WaitJobServices::instance().AutoFlat = {};
        fs::setSaveFileChooser({});
        fs::setMainWnd(nullptr);
        fs::setMessageBoxResponder({});
        fs::zq::setLogFile({});
        fs::CPaths::setInstance(saved);
    }

    // The main window in the browse view (covering the work area, 1920 x 1040 unless given) with
    // the book in its page list and its first page current.
    void start(const QRect& workArea = QRect(0, 0, 1920, 1040)) {
        dlg = std::make_unique<CVorlenDlg>();
        // The work area and the Documents folder are replaced before OnInitDialog, so that
        // initialisation already gets the test's values and not those of the real desktop and
        // user.
        dlg->m_fnWorkArea = [workArea] { return workArea; };
        const QString documents = home.filePath(QStringLiteral("Documents"));
        dlg->m_config.SetDocumentsFolderSource([documents] { return documents; });
        fs::setMainWnd(dlg.get());
        ASSERT_TRUE(dlg->OnInitDialog());
        dlg->show();
        FListBox& list = dlg->m_dlgFileList.m_lbFileList;
        list.SetItemArray(&book.node().m_arrItems, book.folder());
        list.SetCurSel(0);
        dlg->OnCommand(CVorlenDlg::IDC_MAINHOME);
        ASSERT_EQ(dlg->m_nViewMode, ViewMode_Browse);
        settle();
    }
    CDlg_ImgPreview& preview() { return dlg->m_dlgImgPreview; }
    FolivueView& view(int index) { return *fs::folivue::viewOf(preview().GetViewHandle(index)); }
    // Until no view reads any more.
    void settle() {
        ASSERT_TRUE(waitUntil(
            [&] { return !view(0).isLoading() && !view(1).isLoading() && !view(2).isLoading(); }));
        QCoreApplication::processEvents();
    }
    // isHidden() reports a widget's own state, whereas isVisible() would also depend on its
    // parents being shown.
    ShowFlags shown() { return {!view(0).isHidden(), !view(1).isHidden(), !view(2).isHidden()}; }
    QString logText() {
        QFile f(home.filePath(QStringLiteral("zq.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // A click on a view, as the user gives it; its message handled.
    void clickView(int index, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&view(index), button, {}, QPoint(30, 30));
        QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    // Initialised when the fixture is constructed, before SetUp installs the test's paths, so it
    // holds the instance to restore.
    fs::CPaths saved = fs::CPaths::instance();
    Book book;
    std::unique_ptr<CVorlenDlg> dlg;
    std::vector<fs::MessageBoxRequest> asked;
    int answer = fs::IDOK;
};

// The edit tools' tests: the book's first page, a spread, with the left view selected and the
// assist strip shown (further pages spreads too).
class EditToolTest : public ImgPreviewTest {
protected:
    void startOnLeftPage(int pages = 1) {
        for (int i = 1; i <= pages; ++i)
            book.add(Book::Spread, QStringLiteral("p%1").arg(i));
        start();
        clickView(kImgViewLeft);
        ASSERT_EQ(preview().GetSelView(), kImgViewLeft);
        preview().ShowAssistToolbar(true);
        ASSERT_TRUE(strip().isVisible());
    }
    CDlg_Assist& strip() { return preview().m_dlgAssist; }
    int handle(int index) { return preview().GetViewHandle(index); }
    static void click(QWidget& button) {
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 4));
        QCoreApplication::processEvents();
    }
    // The file's SHA-256: equal digests, the same bytes.
    static QByteArray digest(const QString& path) {
        // A file that cannot be opened gives an empty array, which differs from the 32 bytes of a
        // real digest; two unreadable files compare equal.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
};

}  // namespace fs::test
