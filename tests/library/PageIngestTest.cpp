// The ingest's files without a window: the names of captures that arrive in the same millisecond,
// the camera's file written as it came or encoded once, documents cut from the glass with the
// margin, the seal blend, a disk that refuses a file, the quality judged from a JPEG file, the
// resolution of sources and processed pages, page numbers and the thumbnails of colour modes.

#include "library/PageIngest.h"

#include "app/PageIndexStamp.h"
#include "config/BookTree.h"
#include "platform/FileReplace.h"
#include "platform/ImageFileInfo.h"
#include "platform/folivue/JpegFiles.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Camera.h"
#include "tests/config/ConfigTestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

namespace {

using fs::ingest::CaptureParams;
using fs::ingest::WritePages;
using fs::ingest::IngestOutcome;

struct PageIngest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        book = home.path() + "/Books/B/";
        CBookTree::CreateBookDirs(book);
    }
    QStringList files() const {
        QStringList out;
        QDirIterator it(book, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(book).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static fs::CapturedImage jpegCapture(const cv::Mat& bgr, int quality) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(fs::folivue::encodeJpeg(bgr, 300, 300, quality, bytes));
        return fs::CapturedImage::fromJpeg(std::make_shared<const std::vector<uint8_t>>(bytes),
                                           QSize(bgr.cols, bgr.rows), 300, 300);
    }
    static cv::Mat glass(int documents, QSize size = QSize(1600, 1200)) {
        return fs::scene::makeGlass(fs::scene::defaultGlass(7, documents))->render(size).image;
    }
    static cv::Mat spread() {
        return fs::scene::makeSpread(fs::scene::defaultSpread(3))->render(QSize(1200, 900), 0, 3).image;
    }
    // The resolution written in a file, "x*y".
    static QString dpiOf(const QString& path) {
        fs::ImageFileInfo info;
        if (!fs::readImageFileInfo(path, &info))
            return QStringLiteral("unreadable");
        return QStringLiteral("%1*%2").arg(info.dpiX).arg(info.dpiY);
    }
    // A file of the page whose source is `source`: "Source/_left", "Processed/_right", ...
    QString fileOf(const QString& source, const QString& folder, const QString& half) const {
        return book + folder + "/" + QFileInfo(source).completeBaseName() + half + ".jpg";
    }
    static cv::Mat decoded(const QString& path) { return cv::imread(path.toStdString(), cv::IMREAD_COLOR); }
    QTemporaryDir home;
    QString book;
    const QDateTime moment{QDate(2026, 3, 4), QTime(5, 6, 7, 999)};
};

TEST_F(PageIngest, CapturesOfTheSameMillisecondGetTwoPagesOfTheirOwn) {
    const cv::Mat picture(300, 400, CV_8UC3, cv::Scalar(200, 210, 220));
    CaptureParams p;
    const auto a = WritePages(fs::CapturedImage::fromPixels(picture), p, book, moment);
    const auto b = WritePages(fs::CapturedImage::fromPixels(picture), p, book, moment);
    ASSERT_FALSE(a.failed);
    ASSERT_FALSE(b.failed);
    ASSERT_EQ(a.pages.size(), 1u);
    ASSERT_EQ(b.pages.size(), 1u);
    EXPECT_EQ(QFileInfo(a.pages[0].source).fileName(), "20260304_050607_999.jpg");
    EXPECT_EQ(QFileInfo(b.pages[0].source).fileName(), "20260304_050608_000.jpg");
    // A kept source: its picture, the copy beside it, the processed page and both thumbnails.
    EXPECT_EQ(files(), (QStringList{"Processed/20260304_050607_999_left.jpg", "Processed/20260304_050608_000_left.jpg",
                                    "Processed/KVThumbnail/20260304_050607_999_left.jpg",
                                    "Processed/KVThumbnail/20260304_050608_000_left.jpg",
                                    "Source/20260304_050607_999.jpg", "Source/20260304_050607_999_left.jpg",
                                    "Source/20260304_050608_000.jpg", "Source/20260304_050608_000_left.jpg",
                                    "Source/KVThumbnail/20260304_050607_999.jpg",
                                    "Source/KVThumbnail/20260304_050608_000.jpg"}));
    const cv::Mat thumb = cv::imread((book + "Processed/KVThumbnail/20260304_050607_999_left.jpg").toStdString());
    EXPECT_EQ(thumb.size(), cv::Size(200, 150));
}

TEST_F(PageIngest, PageFilesOfNamesEveryFileACaptureWrote) {
    const cv::Mat picture(300, 400, CV_8UC3, cv::Scalar(200, 210, 220));
    const auto o = WritePages(fs::CapturedImage::fromPixels(picture), CaptureParams{}, book, moment);
    ASSERT_EQ(o.pages.size(), 1u);
    ASSERT_FALSE(files().isEmpty());
    for (const QString& f : fs::ingest::PageFilesOf(o.pages[0].source))
        QFile::remove(f);
    EXPECT_EQ(files(), QStringList()) << "taking the capture back leaves nothing";
}

TEST_F(PageIngest, TheCamerasFileIsWrittenAsItCameOnlyWhenGoodEnough) {
    const cv::Mat picture = glass(1, QSize(800, 600));
    struct Case {
        int cameraQuality, setting;
        bool asItCame;
    } cases[] = {{92, 90, true}, {92, 92, true}, {80, 95, false}};
    for (const Case& c : cases) {
        const fs::CapturedImage capture = jpegCapture(picture, c.cameraQuality);
        CaptureParams p;
        p.quality = c.setting;
        const auto o = WritePages(capture, p, book, moment);
        ASSERT_EQ(o.pages.size(), 1u);
        const QByteArray written = bytesOf(o.pages[0].source);
        const QByteArray camera(reinterpret_cast<const char*>(capture.jpeg()->data()),
                                static_cast<qsizetype>(capture.jpeg()->size()));
        EXPECT_EQ(written == camera, c.asItCame) << c.cameraQuality << " " << c.setting;
        // The processed page is the same file either way.
        EXPECT_EQ(bytesOf(book + "Processed/" + QFileInfo(o.pages[0].source).completeBaseName() + "_left.jpg"),
                  written);
        double dpiX = 0, dpiY = 0;
        cv::Mat back;
        ASSERT_TRUE(fs::folivue::readJpeg(o.pages[0].source, back, &dpiX, &dpiY));
        EXPECT_EQ(dpiX, 300);
        EXPECT_EQ(back.size(), picture.size());
    }
}

TEST_F(PageIngest, QualityIsJudgedFromTheQuantisationTable) {
    const cv::Mat picture = glass(1, QSize(320, 240));
    for (int q : {30, 60, 75, 92, 100}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(fs::folivue::encodeJpeg(picture, 96, 96, q, bytes));
        EXPECT_NEAR(fs::zq::jpegQuality(bytes.data(), bytes.size()), q, 1) << q;
    }
    const uint8_t notJpeg[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(fs::zq::jpegQuality(notJpeg, sizeof notJpeg), -1);
}

TEST_F(PageIngest, DocumentsAreCutWithTheMarginInsideTheirEdges) {
    const cv::Mat picture = glass(1);
    cv::Mat exact, inside;
    ASSERT_TRUE(fs::ingest::DeskewAndCrop(picture, 0, exact));
    ASSERT_TRUE(fs::ingest::DeskewAndCrop(picture, 10, inside));
    EXPECT_EQ(inside.cols, exact.cols - 20);
    EXPECT_EQ(inside.rows, exact.rows - 20);

    CaptureParams p;
    p.deskew = true;
    p.margin = 10;
    const auto o = WritePages(fs::CapturedImage::fromPixels(picture), p, book, moment);
    ASSERT_EQ(o.pages.size(), 1u);
    EXPECT_EQ(cv::imread(o.pages[0].source.toStdString()).size(), inside.size());
}

TEST_F(PageIngest, EveryDocumentOnTheGlassBecomesAPageAndNoneFoundKeepsTheCapture) {
    CaptureParams p;
    p.multi = true;
    p.multiDeskew = true;
    const auto three = WritePages(fs::CapturedImage::fromPixels(glass(3)), p, book, moment);
    EXPECT_FALSE(three.noDocument);
    ASSERT_EQ(three.pages.size(), 3u);
    QStringList names;
    for (const auto& page : three.pages)
        names << QFileInfo(page.source).fileName();
    EXPECT_EQ(names, (QStringList{"20260304_050607_999.jpg", "20260304_050608_000.jpg", "20260304_050608_001.jpg"}));

    const cv::Mat empty = glass(0);
    const auto none = WritePages(fs::CapturedImage::fromPixels(empty), p, book, moment);
    EXPECT_TRUE(none.noDocument);
    ASSERT_EQ(none.pages.size(), 1u);
    EXPECT_EQ(cv::imread(none.pages[0].source.toStdString()).size(), empty.size()) << "the whole capture";
}

TEST_F(PageIngest, AFileThatCannotBeWrittenLeavesNothingOfTheCapture) {
    // One folder of the book is a file: the files written beside the one that fails are removed.
    for (const char* blocked : {"Processed", "Processed/KVThumbnail", "Source/KVThumbnail"}) {
        SCOPED_TRACE(blocked);
        CBookTree::CreateBookDirs(book);
        ASSERT_TRUE(QDir(book + blocked).removeRecursively());
        QFile blocker(book + blocked);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QStringList before = files();
        const auto o =
            WritePages(fs::CapturedImage::fromPixels(glass(1, QSize(400, 300))), CaptureParams{}, book, moment);
        EXPECT_TRUE(o.failed);
        EXPECT_TRUE(o.pages.empty());
        EXPECT_TRUE(o.failedPath.contains(blocked)) << o.failedPath.toStdString();
        EXPECT_EQ(files(), before);
        ASSERT_TRUE(QFile::remove(book + blocked));
    }

    // No Source folder at all (the book's folder went behind the program's back).
    ASSERT_TRUE(QDir(book).removeRecursively());
    const auto gone = WritePages(fs::CapturedImage::fromPixels(glass(1, QSize(400, 300))), CaptureParams{}, book, moment);
    EXPECT_TRUE(gone.failed);
    EXPECT_FALSE(QFileInfo::exists(book));
}

TEST_F(PageIngest, TheSealIsBlendedWhereItLiesAndClippedAtThePage) {
    const cv::Mat page(40, 60, CV_8UC3, cv::Scalar(200, 200, 200));
    // An ink stamp: red on white; white leaves the paper alone.
    cv::Mat ink(10, 10, CV_8UC3, cv::Scalar(255, 255, 255));
    ink(cv::Rect(2, 2, 6, 6)).setTo(cv::Scalar(0, 0, 255));
    cv::Mat out;
    fs::ingest::OverlaySealImage(page, ink, out, cv::Point(-5, 35));
    EXPECT_EQ(out.at<cv::Vec3b>(36, 0), cv::Vec3b(200, 200, 200)) << "white of the stamp";
    EXPECT_EQ(out.at<cv::Vec3b>(38, 2), cv::Vec3b(0, 0, 200)) << "red ink, clipped at the left and bottom";
    EXPECT_EQ(out.at<cv::Vec3b>(10, 10), cv::Vec3b(200, 200, 200));
    // A stamp with alpha: opaque pixels replace the paper, transparent ones leave it.
    cv::Mat alpha(4, 4, CV_8UC4, cv::Scalar(255, 0, 0, 0));
    alpha.at<cv::Vec4b>(1, 1) = cv::Vec4b(255, 0, 0, 255);
    alpha.at<cv::Vec4b>(2, 2) = cv::Vec4b(0, 0, 0, 128);
    fs::ingest::OverlaySealImage(page, alpha, out, cv::Point(58, 0));
    EXPECT_EQ(out.at<cv::Vec3b>(0, 58), cv::Vec3b(200, 200, 200));
    EXPECT_EQ(out.at<cv::Vec3b>(1, 59), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(page.at<cv::Vec3b>(1, 59), cv::Vec3b(200, 200, 200)) << "the page itself is untouched";

    // Where the stamp lies on the view, scaled to the page.
    fs::ingest::Seal seal;
    seal.shown = {100, 50, 500, 350};
    seal.rect = {150, 100, 250, 150};
    EXPECT_EQ(fs::ingest::SealRectOnPage(seal, cv::Size(800, 600)), cv::Rect(100, 100, 200, 100));
}

// Sources keep the resolution they came with (the setting's when the camera gave none, as a
// preview frame does); processed pages take the setting unless it is 96 x 96, their copies
// beside the source keep the source's.
TEST_F(PageIngest, ProcessedPagesTakeTheResolutionSettingAndSourcesTheirOwn) {
    const cv::Mat page = glass(1, QSize(800, 600));
    const cv::Mat openBook = spread();
    struct Case {
        const char* name;
        fs::CapturedImage picture;
        int paperType, colorMode, dpiX, dpiY;
        QString source, sourceHalves, processed;
    };
    const Case cases[] = {
        {"preview frame", fs::CapturedImage::fromPixels(page), PaperType_KeepSrc, kColorModeColor, 300, 600,
         "300*600", "300*600", "300*600"},
        {"still as it came", jpegCapture(page, 97), PaperType_KeepSrc, kColorModeColor, 400, 500, "300*300",
         "300*300", "400*500"},
        {"grey", fs::CapturedImage::fromPixels(page), PaperType_KeepSrc, kColorModeGray, 300, 600, "300*600",
         "300*600", "300*600"},
        {"96 keeps the picture's", fs::CapturedImage::fromPixels(page, 200, 200), PaperType_KeepSrc,
         kColorModeColor, 96, 96, "200*200", "200*200", "200*200"},
        {"one value 96", fs::CapturedImage::fromPixels(page, 200, 200), PaperType_KeepSrc, kColorModeColor, 300,
         96, "200*200", "200*200", "300*96"},
        {"flattened", fs::CapturedImage::fromPixels(openBook, 200, 200), PaperType_Double, kColorModeColor, 300,
         600, "200*200", "200*200", "300*600"},
        {"flattened grey", fs::CapturedImage::fromPixels(openBook, 200, 200), PaperType_Double, kColorModeGray,
         300, 600, "200*200", "200*200", "300*600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureParams p;
        p.paperType = c.paperType;
        p.colorMode = c.colorMode;
        p.dpiX = c.dpiX;
        p.dpiY = c.dpiY;
        const auto o = WritePages(c.picture, p, book, moment);
        ASSERT_FALSE(o.failed);
        ASSERT_EQ(o.pages.size(), 1u);
        ASSERT_TRUE(o.pages[0].processed);
        const QString source = o.pages[0].source;
        EXPECT_EQ(dpiOf(source), c.source);
        QStringList halves = {"_left"};
        if (c.paperType == PaperType_Double)
            halves << "_right";
        for (const QString& half : halves) {
            EXPECT_EQ(dpiOf(fileOf(source, "Source", half)), c.sourceHalves) << half.toStdString();
            EXPECT_EQ(dpiOf(fileOf(source, "Processed", half)), c.processed) << half.toStdString();
        }
        if (c.paperType == PaperType_KeepSrc && c.colorMode == kColorModeColor) {
            // Only the header differs: the picture is not encoded again.
            EXPECT_EQ(bytesOf(fileOf(source, "Processed", "_left")).size(), bytesOf(source).size());
        }
    }
}

// Pixels of the page number's red in a part of a picture.
int redPixels(const cv::Mat& bgr, cv::Rect part) {
    int n = 0;
    const cv::Mat in = bgr(part & cv::Rect(0, 0, bgr.cols, bgr.rows));
    for (int y = 0; y < in.rows; ++y)
        for (int x = 0; x < in.cols; ++x) {
            const cv::Vec3b px = in.at<cv::Vec3b>(y, x);
            n += px[2] > 160 && px[1] < 90 && px[0] < 90;
        }
    return n;
}

// The number drawn into a page: the reference is the page's unnumbered copy with that number.
int numberIn(const cv::Mat& numbered, const cv::Mat& plain) {
    int best = -1;
    double least = 1e18;
    for (int n = 1; n <= 12; ++n) {
        cv::Mat expected = plain.clone();
        if (!fs::stamp::drawIndex(expected, n))
            return -1;
        const cv::Rect band(numbered.cols / 2 - 60, numbered.rows - 90, 200, 90);
        const double d = cv::norm(numbered(band), expected(band), cv::NORM_L1);
        if (d < least) {
            least = d;
            best = n;
        }
    }
    // An unnumbered page is closer to itself than to any number.
    return cv::norm(numbered, plain, cv::NORM_L1) < least ? 0 : best;
}

// With AddPageIndex the processed pages of new pages carry the book's processed thumbnails plus
// one, as the page view numbers them: a kept source before its thumbnail is made, a flattened
// half after it. The source and the copies beside it stay unnumbered.
TEST_F(PageIngest, NewProcessedPagesAreNumberedAfterTheBooksThumbnails) {
    const cv::Mat page = glass(1, QSize(800, 600));
    const cv::Mat openBook = spread();
    for (const char* earlier : {"a_left.jpg", "a_right.jpg", "b_left.jpg"})
        ASSERT_TRUE(fs::test::writeAll(book + "Processed/KVThumbnail/" + earlier, "thumbnail"));
    struct Case {
        const char* name;
        cv::Mat picture;
        int paperType, colorMode;
        bool numbered;
        int left, right;
    };
    // Each page adds its thumbnails to the three of the book.
    const Case cases[] = {
        {"off", page, PaperType_KeepSrc, kColorModeColor, false, 0, 0},
        {"kept source", page, PaperType_KeepSrc, kColorModeColor, true, 5, 0},        // 4 thumbnails
        {"kept source in grey", page, PaperType_KeepSrc, kColorModeGray, true, 6, 0},  // 5
        {"spread", openBook, PaperType_Double, kColorModeColor, true, 8, 9},             // 6, and its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureParams p;
        p.paperType = c.paperType;
        p.colorMode = c.colorMode;
        p.pageIndex = c.numbered;
        const auto o = WritePages(fs::CapturedImage::fromPixels(c.picture), p, book, moment);
        ASSERT_FALSE(o.failed);
        ASSERT_EQ(o.pages.size(), 1u);
        const QString source = o.pages[0].source;
        std::vector<std::pair<QString, int>> halves = {{"_left", c.left}};
        if (c.paperType == PaperType_Double)
            halves.emplace_back("_right", c.right);
        for (const auto& [half, number] : halves) {
            cv::Mat plain = decoded(fileOf(source, "Source", half));
            if (c.colorMode == kColorModeGray) {
                cv::cvtColor(plain, plain, cv::COLOR_BGR2GRAY);
                cv::cvtColor(plain, plain, cv::COLOR_GRAY2BGR);
            }
            EXPECT_EQ(numberIn(decoded(fileOf(source, "Processed", half)), plain), number) << half.toStdString();
            // The thumbnail shows the page as it is now.
            const cv::Mat thumb = decoded(fileOf(source, "Processed/KVThumbnail", half));
            cv::Mat now, before;
            cv::resize(decoded(fileOf(source, "Processed", half)), now, thumb.size(), 0, 0, cv::INTER_AREA);
            cv::resize(plain, before, thumb.size(), 0, 0, cv::INTER_AREA);
            if (number > 0) {
                EXPECT_LT(cv::norm(thumb, now, cv::NORM_L1), cv::norm(thumb, before, cv::NORM_L1));
            }
        }
        const cv::Mat s = decoded(source);
        EXPECT_EQ(redPixels(s, cv::Rect(s.cols / 2 - 60, s.rows - 90, 200, 90)), 0) << "the source stays as captured";
    }
}

// A page kept as captured or flattened in grey or black and white has its processed pages and
// their thumbnails in that mode; its source, the copies beside it and the source's thumbnail
// stay in colour.
TEST_F(PageIngest, ANewPageInAColourModeHasItsThumbnailsInThatMode) {
    const cv::Mat orange(300, 400, CV_8UC3, cv::Scalar(0, 140, 255));
    // An open book on light orange paper: its flattened halves go through the same colour modes.
    fs::scene::SpreadSpec orangePaper = fs::scene::defaultSpread(3);
    orangePaper.left.paper = orangePaper.right.paper = QColor(250, 220, 180);
    const cv::Mat orangeBook = fs::scene::makeSpread(orangePaper)->render(QSize(1200, 900), 0, 3).image;
    // The largest difference between the colour channels of any pixel.
    const auto colourfulness = [](const cv::Mat& bgr) {
        int most = 0;
        for (int y = 0; y < bgr.rows; ++y)
            for (int x = 0; x < bgr.cols; ++x) {
                const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
                most = std::max({most, std::abs(p[0] - p[1]), std::abs(p[1] - p[2]), std::abs(p[0] - p[2])});
            }
        return most;
    };
    struct Case {
        const char* name;
        cv::Mat picture;
        int paperType;
        QStringList halves;
    };
    const Case cases[] = {{"kept", orange, PaperType_KeepSrc, {"_left"}},
                          {"flattened", orangeBook, PaperType_Double, {"_left", "_right"}}};
    for (const Case& c : cases) {
        for (const int mode : {kColorModeGray, kColorModeBW}) {
            SCOPED_TRACE(testing::Message() << c.name << " in mode " << mode);
            CaptureParams p;
            p.paperType = c.paperType;
            p.colorMode = mode;
            const auto o = WritePages(fs::CapturedImage::fromPixels(c.picture), p, book, moment);
            ASSERT_EQ(o.pages.size(), 1u);
            ASSERT_TRUE(o.pages[0].processed);
            const QString source = o.pages[0].source;
            for (const QString& half : c.halves) {
                SCOPED_TRACE(half.toStdString());
                EXPECT_GT(colourfulness(decoded(fileOf(source, "Source", half))), 50);
                EXPECT_LE(colourfulness(decoded(fileOf(source, "Processed", half))), 2);
                EXPECT_LE(colourfulness(decoded(fileOf(source, "Processed/KVThumbnail", half))), 2);
            }
            EXPECT_GT(colourfulness(decoded(source)), 50);
            EXPECT_GT(colourfulness(decoded(book + "Source/KVThumbnail/" + QFileInfo(source).fileName())), 50);
        }
    }
}

// WritePages with the disk refusing every file whose path holds `part` (its temporary files
// are named after it).
IngestOutcome writeRefusing(const QByteArray& part, const fs::CapturedImage& picture, const CaptureParams& p,
                            const QString& book, const QDateTime& moment) {
    const fs::FileSync previous = fs::setFileSync([part](int fd) {
        char path[4096] = {};
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), path,
                                     sizeof path - 1);
        return n <= 0 || !QByteArray(path, static_cast<int>(n)).contains(part);
    });
    const IngestOutcome o = WritePages(picture, p, book, moment);
    fs::setFileSync(previous);
    return o;
}

// When a later document of a capture cannot be written, the documents written before it go too:
// nothing of the capture stays.
TEST_F(PageIngest, ALaterDocumentThatCannotBeWrittenTakesTheEarlierOnesWithIt) {
    CaptureParams p;
    p.multi = true;
    p.multiDeskew = true;
    // The disk refuses every file of the second document (named a millisecond after the first),
    // then of the last.
    for (const char* refused : {"20260304_050608_000", "20260304_050608_001"}) {
        SCOPED_TRACE(refused);
        const auto o = writeRefusing(refused, fs::CapturedImage::fromPixels(glass(3)), p, book, moment);
        EXPECT_TRUE(o.failed);
        EXPECT_TRUE(o.pages.empty());
        EXPECT_TRUE(o.failedPath.contains(QLatin1String(refused))) << o.failedPath.toStdString();
        EXPECT_EQ(files(), QStringList()) << "the earlier documents' files went with the capture";
    }
    // Without the refusal the same capture gives three pages.
    EXPECT_EQ(WritePages(fs::CapturedImage::fromPixels(glass(3)), p, book, moment).pages.size(), 3u);
}

// A thumbnail the disk refuses fails the capture as its page would: no page without its
// thumbnail, nothing of the capture left.
TEST_F(PageIngest, AThumbnailThatCannotBeWrittenFailsTheCapture) {
    const cv::Mat page = glass(1, QSize(800, 600));
    const cv::Mat openBook = spread();
    struct Case {
        const char* refused;
        cv::Mat picture;
        int paperType, colorMode;
    };
    const Case cases[] = {
        {"Processed/KVThumbnail/", openBook, PaperType_Double, kColorModeColor},
        {"Processed/KVThumbnail/", openBook, PaperType_Double, kColorModeGray},
        {"Processed/KVThumbnail/", page, PaperType_KeepSrc, kColorModeColor},
        {"Processed/KVThumbnail/", page, PaperType_KeepSrc, kColorModeGray},
        {"Source/KVThumbnail/", page, PaperType_KeepSrc, kColorModeColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refused << " paper type " << c.paperType << " mode " << c.colorMode);
        CaptureParams p;
        p.paperType = c.paperType;
        p.colorMode = c.colorMode;
        const auto o = writeRefusing(c.refused, fs::CapturedImage::fromPixels(c.picture), p, book, moment);
        EXPECT_TRUE(o.failed);
        EXPECT_TRUE(o.pages.empty());
        EXPECT_TRUE(o.failedPath.contains(QLatin1String(c.refused))) << o.failedPath.toStdString();
        EXPECT_EQ(files(), QStringList());
    }
}

}  // namespace
TEST_F(PageIngest, OnlyBarePaperIsTestedBlank) {
    fs::scene::FlatDocumentSpec paper;
    paper.page.sizeMm = {200, 150};  // the picture's shape: paper everywhere
    paper.coverage = 1.3;
    const cv::Mat printed = fs::scene::makeFlatDocument(paper)->render(QSize(800, 600)).image;
    paper.page.ink = paper.page.paper;
    const cv::Mat bare = fs::scene::makeFlatDocument(paper)->render(QSize(800, 600)).image;
    CaptureParams p;
    p.blankCheck = true;
    EXPECT_TRUE(WritePages(fs::CapturedImage::fromPixels(bare), p, book, moment).pages.at(0).blankLeft);
    EXPECT_FALSE(WritePages(fs::CapturedImage::fromPixels(printed), p, book, moment).pages.at(0).blankLeft);
    EXPECT_FALSE(fs::ingest::IsBlankPicture(glass(0, QSize(400, 300)))) << "dark glass is no paper";
}
