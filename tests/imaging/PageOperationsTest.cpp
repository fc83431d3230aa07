// The page operations on the files of a page: turning and mirroring, margins,
// saturation/contrast/sharpness and colour mode, each checked against what the pixels must be,
// with the thumbnails; and the batch modes of the wait dialog over a book of such pages: a page
// that cannot be written, a cancel in the middle, the count in page order.

#include "app/WaitJob.h"
#include "config/BookTree.h"
#include "imaging/PageFileOps.h"
#include "imaging/PageOperations.h"
#include "platform/ImageConvert.h"
#include "platform/OnGui.h"
#include "platform/zq/Images.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>

namespace {

using fs::CWaitJob;
using fs::JobOutcome;
using fs::PageFiles;
using fs::PageSnapshot;

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Loaded {
    cv::Mat img;
    double dpiX = 0, dpiY = 0;
};

Loaded load(const QString& path) {
    Loaded l;
    fs::zq::readImageFile(path, &l.img, &l.dpiX, &l.dpiY);
    return l;
}

void save(const QString& path, const cv::Mat& img, double dpiX = 300, double dpiY = 200) {
    ASSERT_TRUE(fs::zq::writeImageFile(path, img, dpiX, dpiY, 95)) << path.toStdString();
}

cv::Vec3b px(const cv::Mat& m, int x, int y) { return m.at<cv::Vec3b>(y, x); }

// A 400 x 300 page: four quadrants of their own colour, and a corner pixel of its own in each
// corner, so that where every corner went can be read off.
cv::Mat quadrantPage(int variant = 0) {
    cv::Mat m(300, 400, CV_8UC3);
    const int v = variant * 7;
    m(cv::Rect(0, 0, 200, 150)).setTo(cv::Scalar(200, 40 + v, 40));      // top left: blue
    m(cv::Rect(200, 0, 200, 150)).setTo(cv::Scalar(40, 200, 40 + v));    // top right: green
    m(cv::Rect(0, 150, 200, 150)).setTo(cv::Scalar(40 + v, 40, 200));    // bottom left: red
    m(cv::Rect(200, 150, 200, 150)).setTo(cv::Scalar(30, 220, 220));     // bottom right: yellow
    m.at<cv::Vec3b>(0, 0) = {1, 2, 3};
    m.at<cv::Vec3b>(0, 399) = {4, 5, 6};
    m.at<cv::Vec3b>(299, 0) = {7, 8, 9};
    m.at<cv::Vec3b>(299, 399) = {10, 11, 12};
    return m;
}

cv::Mat noisePage(int w, int h, unsigned seed) {
    cv::Mat m(h, w, CV_8UC3);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 200);  // never white
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(d(rng)), static_cast<uchar>(d(rng)),
                                              static_cast<uchar>(d(rng)));
    return m;
}

// The thumbnail shows its picture: 200 pixels on the longer side, and at the middle of each
// quarter of it the colour of the picture there.
void expectThumbnailOf(const QString& file) {
    SCOPED_TRACE(file.toStdString());
    const Loaded page = load(file);
    const Loaded thumb = load(fs::thumbnailPathOf(file));
    ASSERT_FALSE(page.img.empty());
    ASSERT_FALSE(thumb.img.empty());
    EXPECT_EQ(std::max(thumb.img.cols, thumb.img.rows), 200);
    EXPECT_NEAR(static_cast<double>(thumb.img.cols) / thumb.img.rows,
                static_cast<double>(page.img.cols) / page.img.rows, 0.02);
    cv::Mat a, b;
    fs::toBgr(page.img, a);
    fs::toBgr(thumb.img, b);
    for (double fx : {0.25, 0.75})
        for (double fy : {0.25, 0.75}) {
            const cv::Vec3b pa = px(a, static_cast<int>(fx * a.cols), static_cast<int>(fy * a.rows));
            const cv::Vec3b pb = px(b, static_cast<int>(fx * b.cols), static_cast<int>(fy * b.rows));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pa[c], pb[c], 12) << fx << "," << fy;
        }
}

// The quadrant page at another size with a grain of noise over it (never white).
cv::Mat grainyQuadrants(int w, int h, unsigned seed) {
    cv::Mat m;
    cv::resize(quadrantPage(), m, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    cv::Mat grain = noisePage(w, h, seed) / 20;
    return m + grain;
}

// A book folder with pages of two halves (PNG, so that pixels stay exact).
class BookFolder {
public:
    BookFolder() {
        dir = tmp.path() + QStringLiteral("/Lib/Book/");
        for (const QString& sub : fs::bookFolders())
            QDir().mkpath(dir + sub);
    }
    // A page "p<i>" with its processed halves, their thumbnails and the source side's copies.
    PageSnapshot addPage(int i, const cv::Mat& left, const cv::Mat& right, const QString& ext = ".png") {
        PageSnapshot p;
        p.nID = 100 + i;
        p.bChecked = true;
        p.strName = QStringLiteral("p%1").arg(i);
        p.strFileName = p.strName + ext;
        p.strBookDir = dir;
        p.strSourcePath = dir + QStringLiteral("Source/") + p.strFileName;
        const PageFiles f = fs::pageFilesOf(p);
        save(f.left, left);
        save(f.right, right);
        save(f.sourceLeft, left);
        save(f.sourceRight, right);
        cv::Mat whole;
        if (left.rows == right.rows)
            cv::hconcat(left, right, whole);
        else
            whole = left;
        save(f.source, whole);
        for (const QString& half : {f.left, f.right})
            EXPECT_TRUE(CBookTree::SaveThumbnail(half));
        pages.push_back(p);
        return p;
    }
    QTemporaryDir tmp;
    QString dir;
    std::vector<PageSnapshot> pages;
};

// ---- one page -------------------------------------------------------------------------------

TEST(PageOperations, TurnsAndMirrorsMoveEveryCornerWhereItBelongs) {
    // Corners in the order top left, top right, bottom left, bottom right, as numbered by
    // quadrantPage: where each corner of the result comes from.
    struct Case {
        int op;
        std::array<int, 4> from;
        bool quarter;
    };
    const Case cases[] = {
        {kRotateLeft90, {1, 3, 0, 2}, true},    // counter-clockwise
        {kRotateRight90, {2, 0, 3, 1}, true},   // clockwise
        {kRotate180, {3, 2, 1, 0}, false},
        {kFlipVertical, {2, 3, 0, 1}, false},   // upside down
        {kFlipHorizontal, {1, 0, 3, 2}, false}, // mirrored
    };
    const cv::Vec3b corner[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        BookFolder book;
        const PageSnapshot p = book.addPage(1, quadrantPage(), quadrantPage(1));
        const PageFiles f = fs::pageFilesOf(p);
        ASSERT_TRUE(fs::RotatePageFiles(f, c.op));
        for (const QString& half : {f.left, f.right}) {
            const Loaded r = load(half);
            ASSERT_EQ(r.img.type(), CV_8UC3);
            EXPECT_EQ(r.img.cols, c.quarter ? 300 : 400);
            EXPECT_EQ(r.img.rows, c.quarter ? 400 : 300);
            const int w = r.img.cols - 1, h = r.img.rows - 1;
            EXPECT_EQ(px(r.img, 0, 0), corner[c.from[0]]);
            EXPECT_EQ(px(r.img, w, 0), corner[c.from[1]]);
            EXPECT_EQ(px(r.img, 0, h), corner[c.from[2]]);
            EXPECT_EQ(px(r.img, w, h), corner[c.from[3]]);
            // No row or column of black came in at any border.
            EXPECT_GT(cv::mean(r.img.row(1))[0] + cv::mean(r.img.row(1))[1], 100);
            EXPECT_GT(cv::mean(r.img.col(w - 1))[1] + cv::mean(r.img.col(w - 1))[2], 100);
            // The resolution turns with the page.
            EXPECT_NEAR(r.dpiX, c.quarter ? 200 : 300, 0.5);
            EXPECT_NEAR(r.dpiY, c.quarter ? 300 : 200, 0.5);
            expectThumbnailOf(half);
        }
    }
}

TEST(PageOperations, TurningLeftThenRightGivesThePageBackExactly) {
    BookFolder book;
    const cv::Mat left = noisePage(123, 77, 1), right = noisePage(80, 77, 2);
    const PageFiles f = fs::pageFilesOf(book.addPage(1, left, right));
    ASSERT_TRUE(fs::RotatePageFiles(f, kRotateLeft90));
    ASSERT_TRUE(fs::RotatePageFiles(f, kRotateRight90));
    EXPECT_EQ(cv::norm(load(f.left).img, left, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(load(f.right).img, right, cv::NORM_INF), 0);
}

TEST(PageOperations, MarginsAreCutOrWhitenedAndTooWideMarginsKeepThePage) {
    struct Case {
        int op;
        int l, r, t, b;
        bool ok;
    };
    const Case cases[] = {
        {kMarginRemove, 20, 30, 10, 5, true},
        {kMarginSetWhite, 20, 30, 10, 5, true},
        {kMarginSetWhite, 0, 0, 0, 12, true},
        {kMarginRemove, 100, 100, 0, 0, false},  // nothing left of a 200 pixel width
        {kMarginSetWhite, 0, 0, 90, 90, false},  // more than the 160 pixel height
        {kMarginRemove, -5, 0, 0, 0, false},
        {7, 1, 1, 1, 1, false},                  // no such mode
    };
    const cv::Mat src = grainyQuadrants(200, 160, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " " << c.l << " " << c.r << " " << c.t << " " << c.b);
        BookFolder book;
        const PageFiles f = fs::pageFilesOf(book.addPage(1, src, src));
        const QByteArray before = bytesOf(f.left), thumbBefore = bytesOf(fs::thumbnailPathOf(f.left));
        ASSERT_EQ(fs::CropPageMarginFiles(f, c.op, c.l, c.r, c.t, c.b), c.ok);
        if (!c.ok) {
            EXPECT_EQ(bytesOf(f.left), before);
            EXPECT_EQ(bytesOf(fs::thumbnailPathOf(f.left)), thumbBefore);
            EXPECT_EQ(fs::CropMarginsOfFile(f.right, c.op, c.l, c.r, c.t, c.b), -1);
            EXPECT_EQ(bytesOf(f.right), before);
            continue;
        }
        const cv::Rect inner(c.l, c.t, 200 - c.l - c.r, 160 - c.t - c.b);
        for (const QString& half : {f.left, f.right}) {
            const cv::Mat r = load(half).img;
            if (c.op == kMarginRemove) {
                ASSERT_EQ(r.size(), inner.size());
                EXPECT_EQ(cv::norm(r, src(inner), cv::NORM_INF), 0);
            } else {
                ASSERT_EQ(r.size(), src.size());
                EXPECT_EQ(cv::norm(r(inner), src(inner), cv::NORM_INF), 0);
                cv::Mat band(r.size(), CV_8U, cv::Scalar(255));
                band(inner).setTo(0);
                // Every pixel of the band is white, and the band is exactly as wide as asked.
                cv::Mat white;
                cv::inRange(r, cv::Scalar::all(255), cv::Scalar::all(255), white);
                EXPECT_EQ(cv::countNonZero(white & band), cv::countNonZero(band));
                EXPECT_EQ(cv::countNonZero(white & ~band), 0);
            }
            expectThumbnailOf(half);
        }
    }
}

TEST(PageOperations, SaturationContrastAndSharpnessChangeThePixelsTheirWay) {
    // A colourful ramp with a sharp edge in the middle.
    cv::Mat src(120, 160, CV_8UC3);
    for (int y = 0; y < src.rows; ++y)
        for (int x = 0; x < src.cols; ++x)
            src.at<cv::Vec3b>(y, x) = x < 80 ? cv::Vec3b(60, 90 + y / 2, 150) : cv::Vec3b(170, 120, 80 + y / 2);
    const auto spread = [](const cv::Mat& m) {  // mean distance of the channels from their grey
        double s = 0;
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x) {
                const cv::Vec3b p = m.at<cv::Vec3b>(y, x);
                s += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            }
        return s / static_cast<double>(m.total());
    };
    const auto stddev = [](const cv::Mat& m) {
        cv::Mat g;
        cv::cvtColor(m, g, cv::COLOR_BGR2GRAY);
        cv::Scalar mean, sd;
        cv::meanStdDev(g, mean, sd);
        return sd[0];
    };
    const auto edge = [](const cv::Mat& m) {  // the step across the edge, one pixel either side
        return cv::norm(cv::Vec3d(m.at<cv::Vec3b>(60, 81)) - cv::Vec3d(m.at<cv::Vec3b>(60, 78)));
    };
    struct Case {
        int s, c, sh;
        std::function<bool(const cv::Mat& before, const cv::Mat& after)> expect;
    };
    const Case cases[] = {
        {3, 0, 0, [&](const cv::Mat& a, const cv::Mat& b) { return spread(b) > spread(a) * 1.3; }},
        {-3, 0, 0, [&](const cv::Mat& a, const cv::Mat& b) { return spread(b) < spread(a) * 0.5; }},
        {0, 2, 0, [&](const cv::Mat& a, const cv::Mat& b) { return stddev(b) > stddev(a) * 1.3; }},
        {0, -2, 0, [&](const cv::Mat& a, const cv::Mat& b) { return stddev(b) < stddev(a) * 0.8; }},
        {0, 0, -3, [&](const cv::Mat& a, const cv::Mat& b) { return edge(b) < edge(a) * 0.9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " " << c.c << " " << c.sh);
        BookFolder book;
        const PageFiles f = fs::pageFilesOf(book.addPage(1, src, src));
        ASSERT_TRUE(fs::AdjustPageFiles(f, c.s, c.c, c.sh));
        const cv::Mat after = load(f.left).img;
        ASSERT_EQ(after.size(), src.size());
        EXPECT_TRUE(c.expect(src, after));
        expectThumbnailOf(f.left);
    }
    // Nothing asked for: the files are not written again.
    BookFolder book;
    const PageFiles f = fs::pageFilesOf(book.addPage(1, src, src));
    const QByteArray before = bytesOf(f.left);
    ASSERT_TRUE(fs::AdjustPageFiles(f, 0, 0, 0));
    EXPECT_EQ(bytesOf(f.left), before);
}

TEST(PageOperations, ColourModeRemakesThePageFromItsSourceFiles) {
    const cv::Mat colour = quadrantPage();
    struct Case {
        int mode;
        int channels;
    };
    for (const Case c : {Case{kColorModeGray, 1}, Case{kColorModeBW, 1}, Case{kColorModeRemoveBG, 3},
                         Case{kColorModeWhitePaperSeal, 3}, Case{kColorModeColor, 3}}) {
        SCOPED_TRACE(c.mode);
        BookFolder book;
        const PageFiles f = fs::pageFilesOf(book.addPage(1, colour, colour));
        // The processed halves were edited since: the new mode starts from the source side.
        save(f.left, cv::Mat(300, 400, CV_8UC3, cv::Scalar(9, 9, 9)));
        fs::PageOpSettings settings;
        settings.nDpiX = 250;
        settings.nDpiY = 150;
        ASSERT_TRUE(fs::ChangeColorModeFiles(f, c.mode, settings));
        for (const QString& file : {f.left, f.right, f.whole}) {
            SCOPED_TRACE(file.toStdString());
            const Loaded r = load(file);
            ASSERT_EQ(r.img.channels(), c.channels);
            const bool whole = file == f.whole;
            EXPECT_EQ(r.img.cols, whole ? 800 : 400);
            // The halves take the resolution of the settings, the whole picture keeps its own.
            EXPECT_NEAR(r.dpiX, whole ? 300 : 250, 0.5);
            EXPECT_NEAR(r.dpiY, whole ? 200 : 150, 0.5);
            const cv::Vec3b blue = px(colour, 100, 70);
            if (c.mode == kColorModeGray) {
                const double lum = 0.114 * blue[0] + 0.587 * blue[1] + 0.299 * blue[2];
                EXPECT_NEAR(r.img.at<uchar>(70, 100), lum, 1.0);
            } else if (c.mode == kColorModeBW) {
                cv::Mat notBinary;
                cv::inRange(r.img, 1, 254, notBinary);
                EXPECT_EQ(cv::countNonZero(notBinary), 0);
            } else if (c.mode == kColorModeColor) {
                EXPECT_EQ(px(r.img, 100, 70), blue);
            }
        }
        expectThumbnailOf(f.left);
        expectThumbnailOf(f.right);
    }
}

// A processed half whose source-side copy is missing is never deleted: the page keeps it.
TEST(PageOperations, ColourModeKeepsAHalfWithoutSourceCopy) {
    BookFolder book;
    const PageFiles f = fs::pageFilesOf(book.addPage(1, quadrantPage(), quadrantPage()));
    QFile::remove(f.sourceLeft);
    QFile::remove(f.sourceRight);
    const QByteArray before = bytesOf(f.left);
    EXPECT_FALSE(fs::ChangeColorModeFiles(f, kColorModeGray, {}));
    EXPECT_EQ(bytesOf(f.left), before);
    EXPECT_TRUE(QFileInfo::exists(f.right));

    // With the right copy there, the right half changes and the left one stays.
    save(f.sourceRight, quadrantPage());
    EXPECT_TRUE(fs::ChangeColorModeFiles(f, kColorModeGray, {}));
    EXPECT_EQ(bytesOf(f.left), before);
    EXPECT_EQ(load(f.right).img.channels(), 1);
}

TEST(PageOperations, JpegPagesTurnWithTheirResolution) {
    BookFolder book;
    const PageFiles f = fs::pageFilesOf(book.addPage(1, quadrantPage(), quadrantPage(), ".jpg"));
    ASSERT_TRUE(fs::RotatePageFiles(f, kRotateRight90));
    const Loaded r = load(f.left);
    EXPECT_EQ(r.img.size(), cv::Size(300, 400));
    EXPECT_NEAR(r.dpiX, 200, 0.5);
    EXPECT_NEAR(r.dpiY, 300, 0.5);
    // Bottom left (red) is now top left.
    const cv::Vec3b tl = px(r.img, 20, 20);
    EXPECT_GT(tl[2], 150);
    EXPECT_LT(tl[0], 90);
    expectThumbnailOf(f.left);
}

// ---- the batch modes ------------------------------------------------------------------------

CLanguageTexts jobTexts() {
    CLanguageTexts t;
    t.m_strWaittingDlg_Success = QStringLiteral("Success");
    t.m_strWaittingDlg_Fail = QStringLiteral("Fail");
    t.m_strWaittingDlg_Cancel = QStringLiteral("Cancel");
    t.m_strWaittingDlg_Exit = QStringLiteral("Exit");
    return t;
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::PageModelHooks hooks;
        hooks.Settings = [] { return fs::PageOpSettings{}; };
        hooks.SetPageColorMode = [this](int id, int mode) {
            EXPECT_TRUE(fs::isGuiThread());
            modes[id] = mode;
        };
        fs::WirePageFileOperations(services, hooks);
        services.SetPagesEdited = [this](const std::vector<int>& ids) {
            EXPECT_TRUE(fs::isGuiThread());
            edited.insert(ids.begin(), ids.end());
        };
        services.SelectedBookPages = [this] {
            fs::BookSnapshot b;
            b.book = 1;
            b.pages = book.pages;
            return std::optional<fs::BookSnapshot>(b);
        };
        job.m_pServices = &services;
        job.m_texts = jobTexts();
        job.m_nPageWorkers = 4;
    }
    // Pages named from p<first> on, each of its own size.
    void addPages(int n, int first = 0) {
        for (int i = 0; i < n; ++i) {
            const cv::Mat page = noisePage(90 + i, 60, static_cast<unsigned>(i));
            book.addPage(first + i, page, page);
            originals.push_back(page);
        }
    }
    // Whether the page's halves are both as they were or both turned (kRotateRight90), with
    // thumbnails that show them.
    enum class State { Old, New, Mixed };
    State stateOf(int i) {
        const PageFiles f = fs::pageFilesOf(book.pages[static_cast<size_t>(i)]);
        cv::Mat turned;
        cv::rotate(originals[static_cast<size_t>(i)], turned, cv::ROTATE_90_CLOCKWISE);
        int old = 0, neu = 0;
        for (const QString& half : {f.left, f.right}) {
            const cv::Mat m = load(half).img;
            if (m.size() == originals[static_cast<size_t>(i)].size() &&
                cv::norm(m, originals[static_cast<size_t>(i)], cv::NORM_INF) == 0)
                ++old;
            else if (m.size() == turned.size() && cv::norm(m, turned, cv::NORM_INF) == 0)
                ++neu;
            const cv::Mat thumb = load(fs::thumbnailPathOf(half)).img;
            EXPECT_EQ(thumb.cols > thumb.rows, m.cols > m.rows) << "thumbnail of page " << i;
        }
        return old == 2 ? State::Old : neu == 2 ? State::New : State::Mixed;
    }

    BookFolder book;
    std::vector<cv::Mat> originals;
    fs::WaitJobServices services;
    CWaitJob job;
    std::map<int, int> modes;
    std::set<int> edited;  // the pages recorded as edited
};

// Two ways a page cannot be written: its halves are links into a folder that refuses new
// files, or a folder stands where the thumbnail of its right half goes. The page keeps every
// file; the others are done; the batch ends on Fail.
TEST_F(BatchTest, APageThatCannotBeWrittenKeepsItsFilesAndTheBatchEndsOnFail) {
    for (const bool viaLink : {true, false}) {
        SCOPED_TRACE(viaLink ? "read-only folder behind links" : "folder in the way");
        book.pages.clear();
        originals.clear();
        addPages(5, viaLink ? 0 : 10);
        const PageFiles blocked = fs::pageFilesOf(book.pages[2]);
        QTemporaryDir elsewhere;
        std::unique_ptr<fs::test::ReadOnlyFolder> readOnly;
        if (viaLink) {
            for (const QString& half : {blocked.left, blocked.right}) {
                const QString kept = elsewhere.path() + "/" + QFileInfo(half).fileName();
                ASSERT_TRUE(QFile::rename(half, kept));
                ASSERT_TRUE(QFile::link(kept, half));
            }
            readOnly = std::make_unique<fs::test::ReadOnlyFolder>(elsewhere.path());
            if (!readOnly->ok())
                GTEST_SKIP() << "this user can write into a read-only folder";
        } else {
            const QString thumb = fs::thumbnailPathOf(blocked.right);
            QFile::remove(thumb);
            ASSERT_TRUE(QDir().mkpath(thumb));
        }
        const QByteArray leftBefore = bytesOf(blocked.left);
        const QByteArray rightBefore = bytesOf(blocked.right);
        const QByteArray thumbBefore = bytesOf(fs::thumbnailPathOf(blocked.left));

        CWaitJob j;
        j.m_pServices = &services;
        j.m_texts = jobTexts();
        j.m_nPageWorkers = 3;
        j.m_nWaittingMode = WMode_BatchRotate;
        j.m_nRotateOp = kRotateRight90;
        edited.clear();
        j.ProcessWaittingModeJob();
        readOnly.reset();
        // The pages turned are recorded as edited; the one that kept its files is not.
        std::set<int> turned;
        for (int i : {0, 1, 3, 4})
            turned.insert(book.pages[static_cast<size_t>(i)].nID);
        EXPECT_EQ(edited, turned);

        EXPECT_EQ(j.m_outcome, JobOutcome::Failed);
        EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Fail"));
        EXPECT_EQ(bytesOf(blocked.left), leftBefore);
        EXPECT_EQ(bytesOf(blocked.right), rightBefore);
        EXPECT_EQ(bytesOf(fs::thumbnailPathOf(blocked.left)), thumbBefore);
        for (int i : {0, 1, 3, 4})
            EXPECT_EQ(stateOf(i), State::New) << "page " << i;
        // No temporary file is left behind.
        const QStringList hidden =
            QDir(book.dir + "Processed").entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot);
        for (const QString& name : hidden)
            EXPECT_FALSE(name.startsWith(".~")) << name.toStdString();
    }
}

// A cancel while pages are in hand lets them finish and takes no other: every page is wholly
// old or wholly new, and the pages done are the first ones.
TEST_F(BatchTest, CancelInTheMiddleLeavesEveryPageWhollyOldOrWhollyNew) {
    addPages(12);
    std::atomic<int> done{0};
    const auto rotate = services.RotatePage;
    services.RotatePage = [&](const PageSnapshot& p, int op) {
        const bool ok = rotate(p, op);
        if (++done == 3)
            job.m_bCancel = true;
        return ok;
    };
    job.m_nWaittingMode = WMode_BatchRotate;
    job.m_nRotateOp = kRotateRight90;
    job.ProcessWaittingModeJob();
    EXPECT_EQ(job.m_outcome, JobOutcome::Cancelled);
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Cancel"));
    int newPages = 0;
    bool oldSeen = false;
    for (int i = 0; i < 12; ++i) {
        const State s = stateOf(i);
        ASSERT_NE(s, State::Mixed) << "page " << i;
        if (s == State::New) {
            EXPECT_FALSE(oldSeen) << "page " << i << " done after a page left out";
            ++newPages;
        } else {
            oldSeen = true;
        }
    }
    EXPECT_GE(newPages, 3);
    EXPECT_LE(newPages, 3 + job.m_nPageWorkers);  // the pages in hand when the cancel came
    EXPECT_EQ(newPages, done.load());
}

// The count goes up in page order, however the pages finish: while the first page is still in
// hand, the text counts nothing although the next three are done.
TEST_F(BatchTest, TheCountFollowsPageOrder) {
    addPages(4);
    std::mutex m;
    std::condition_variable cv;
    int finished = 0;
    QString textWhileFirstInHand;
    const auto rotate = services.RotatePage;
    services.RotatePage = [&](const PageSnapshot& p, int op) {
        if (p.nID == book.pages[0].nID) {
            std::unique_lock<std::mutex> l(m);
            // Waits for the others; the bound only keeps a broken loop from hanging the suite.
            const bool othersDone = cv.wait_for(l, std::chrono::seconds(30), [&] { return finished == 3; });
            EXPECT_TRUE(othersDone);
            textWhileFirstInHand = CWaitJob::GetStatusText();
        }
        const bool ok = rotate(p, op);
        if (p.nID != book.pages[0].nID) {
            std::lock_guard<std::mutex> l(m);
            ++finished;
            cv.notify_all();
        }
        return ok;
    };
    CWaitJob::SetStatusText(QStringLiteral("start"));
    job.m_nWaittingMode = WMode_BatchRotate;
    job.m_nRotateOp = kRotateRight90;
    job.ProcessWaittingModeJob();
    EXPECT_EQ(textWhileFirstInHand, QStringLiteral("start"));
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("4/4"));
    EXPECT_EQ(job.m_outcome, JobOutcome::Success);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stateOf(i), State::New);
}

// Each batch mode changes the files of the checked pages only; the colour mode is recorded in
// the book model, on the GUI thread, and a page already in that mode is left alone.
TEST_F(BatchTest, BatchModesWorkOnTheCheckedPagesOnly) {
    addPages(4);
    book.pages[1].bChecked = false;
    book.pages[3].nColorMode = kColorModeGray;
    const PageFiles unchecked = fs::pageFilesOf(book.pages[1]);
    const PageFiles already = fs::pageFilesOf(book.pages[3]);
    const QByteArray uncheckedBefore = bytesOf(unchecked.left), alreadyBefore = bytesOf(already.left);

    job.m_nWaittingMode = WMode_BatchColorMode;
    job.m_nJobParam = kColorModeGray;
    job.ProcessWaittingModeJob();
    EXPECT_EQ(job.m_outcome, JobOutcome::Success);
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("3/3"));
    EXPECT_EQ(load(fs::pageFilesOf(book.pages[0]).left).img.channels(), 1);
    EXPECT_EQ(load(fs::pageFilesOf(book.pages[2]).right).img.channels(), 1);
    EXPECT_EQ(bytesOf(unchecked.left), uncheckedBefore);
    EXPECT_EQ(bytesOf(already.left), alreadyBefore);
    EXPECT_EQ(modes, (std::map<int, int>{{100, kColorModeGray}, {102, kColorModeGray}}));
    EXPECT_TRUE(edited.empty()) << "a colour mode made anew is no edit";

    CWaitJob crop;
    crop.m_pServices = &services;
    crop.m_texts = jobTexts();
    crop.m_nPageWorkers = 2;
    crop.m_nWaittingMode = WMode_BatchCrop;
    crop.m_nMarginOp = kMarginRemove;
    crop.m_rcMargins = {5, 4, 3, 2};  // left, top, right, bottom
    crop.ProcessWaittingModeJob();
    EXPECT_EQ(crop.m_outcome, JobOutcome::Success);
    EXPECT_EQ(load(fs::pageFilesOf(book.pages[2]).left).img.size(), cv::Size(92 - 8, 60 - 6));
    EXPECT_EQ(load(unchecked.left).img.size(), cv::Size(91, 60));

    // The refresh visits the checked pages and writes nothing.
    edited.clear();
    const QByteArray croppedBefore = bytesOf(fs::pageFilesOf(book.pages[2]).left);
    CWaitJob refresh;
    refresh.m_pServices = &services;
    refresh.m_texts = jobTexts();
    refresh.m_nWaittingMode = WMode_BatchRefresh;
    refresh.ProcessWaittingModeJob();
    EXPECT_EQ(refresh.m_outcome, JobOutcome::Success);
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("3/3"));
    EXPECT_EQ(bytesOf(fs::pageFilesOf(book.pages[2]).left), croppedBefore);
    EXPECT_TRUE(edited.empty());
}

TEST_F(BatchTest, TheEditingModesRecordThePagesTheyChanged) {
    addPages(4);
    book.pages[1].bChecked = false;
    struct Case {
        const char* name;
        int mode;
    };
    const Case cases[] = {{"rotate", WMode_BatchRotate}, {"margins", WMode_BatchCrop}, {"adjust", WMode_BatchSCS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edited.clear();
        CWaitJob batch;
        batch.m_pServices = &services;
        batch.m_texts = jobTexts();
        batch.m_nPageWorkers = 2;
        batch.m_nWaittingMode = c.mode;
        batch.m_nRotateOp = kRotateRight90;
        batch.m_nMarginOp = kMarginSetWhite;
        batch.m_rcMargins = {5, 4, 3, 2};
        batch.m_nSaturation = 2;
        batch.ProcessWaittingModeJob();
        EXPECT_EQ(batch.m_outcome, JobOutcome::Success);
        EXPECT_EQ(edited, (std::set<int>{100, 102, 103}));
    }
}

}  // namespace
