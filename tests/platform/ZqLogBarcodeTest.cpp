// The library log and barcode reading.

#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"
#include "platform/zq/Log.h"
#include "platform/zq/zq.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <set>
#include <thread>

TEST(ZqLog, LinesAreWholeAndMessagesNeverBecomeFormats) {
    QTemporaryDir dir;
    // The folder "log" does not exist yet, so the log has to create it before a line can arrive.
    const QString file = dir.filePath("log/zq.log");
    fs::zq::setLogFile(file);
    // The last argument holds %s and %n on purpose. It is data for the second %s and must reach
    // the file unchanged; using the finished message as a format again would look for arguments
    // that were never passed.
    EXPECT_GT(zqWriteInfo(ZQ_LOG_INFO, "(%s) %s", "CVorlenDlg::DrawIndexToImage", "100%s %n done"), 0);
    EXPECT_GT(zqWriteInfo(ZQ_LOG_DEBUG, "GetImageFromDev failed %d", 2), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Each line carries its thread and line number for the tally below, and 300 filler
            // characters that make a torn or shortened line easy to detect.
            for (int i = 0; i < 50; ++i)
                zqWriteInfo(ZQ_LOG_INFO, "(%s) thread %d line %d %s", "T", t, i,
                            std::string(300, 'x').c_str());
        });
    for (auto& th : threads)
        th.join();
    // The threads are joined before the log target is cleared, so no message is still being
    // written when the file is read.
    fs::zq::setLogFile({});

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 203);  // 202 lines and the empty rest after the last line end
    EXPECT_TRUE(lines[0].contains("[2]"));
    EXPECT_TRUE(lines[0].endsWith("(CVorlenDlg::DrawIndexToImage) 100%s %n done"));
    EXPECT_TRUE(lines[1].contains("[4]"));
    EXPECT_TRUE(lines[1].endsWith("GetImageFromDev failed 2"));
    std::set<std::pair<int, int>> seen;
    // The first two lines were written before the threads started, so their places are fixed. The
    // 4 x 50 = 200 others may come in any order and are therefore parsed, not compared by
    // position.
    for (int i = 2; i < 202; ++i) {
        int t = -1, n = -1;
        const int at = lines[i].indexOf("(T) thread ");
        ASSERT_GE(at, 0) << lines[i].constData();
        ASSERT_EQ(std::sscanf(lines[i].constData() + at, "(T) thread %d line %d", &t, &n), 2);
        EXPECT_TRUE(lines[i].endsWith(QByteArray(300, 'x')));
        seen.insert({t, n});
    }
    // 200 different pairs from 200 lines mean that no line was lost or written twice.
    EXPECT_EQ(seen.size(), 200u);
}

namespace {

// Sends the picture through a file, so that the codes are read from saved pixels, with JPEG loss
// when the path asks for it. The caller must release the returned handle, which is 0 if loading
// failed. A failed save is recorded but does not stop the caller.
int loadRendered(const fs::scene::Rendered& r, const QString& path) {
    const int h = fs::zq::addImage(r.image);
    EXPECT_EQ(zqSaveImage(h, path.toUtf8().constData(), 0), 1);
    zqReleaseImage(h);
    return zqLoadImage(path.toUtf8().constData(), 0);
}

}  // namespace

TEST(ZqBarcode, FindsEveryKindOnARenderedPage) {
    struct Kind {
        const char* format;
        const char* text;
        bool twoD;
    };
    // The EAN and UPC texts include their check digit, because the text read back is compared in
    // full. For 9780201379624 the digits before the last, weighted 1 and 3 in turn, add up to 96,
    // so the last one is 4.
    const Kind kinds[] = {
        {"QRCode", "https://example.org/folio/17", true}, {"DataMatrix", "FOLIO-0042", true},
        {"PDF417", "Library of pages 2024", true},        {"Aztec", "AZTEC 123", true},
        {"Code128", "BK-2024-0001", false},               {"Code39", "CODE39 TEST", false},
        {"Code93", "CODE93", false},                      {"Codabar", "A40156B", false},  // read: 40156
        {"EAN13", "9780201379624", false},                {"EAN8", "96385074", false},
        {"UPCA", "036000291452", false},                  {"UPCE", "01234565", false},
        {"ITF", "00012345678905", false},
    };
    QTemporaryDir dir;
    // Two pages: the matrix codes on one, the linear codes on the other.
    for (int twoD : {1, 0}) {
        // A new spec for each pass keeps the codes of one page off the other.
        fs::scene::FlatDocumentSpec spec = fs::scene::defaultFlatDocument(4);
        spec.page.paragraphs = QStringList{QStringLiteral("Barcodes.")};
        spec.page.heading = false;
        spec.angleDeg = 3;
        spec.page.sizeMm = QSizeF(210, 297);
        double y = 20;
        int i = 0;
        for (const Kind& k : kinds) {
            if (k.twoD != static_cast<bool>(twoD))
                continue;
            // Positions are in millimetres on the 210 x 297 page. The four matrix codes form a 2 x
            // 2 grid with 20 mm between columns. The nine linear codes are stacked 30 mm apart,
            // the last from y = 260 to 276.
            const QRectF r = twoD ? QRectF(i % 2 ? 115 : 25, 30 + (i / 2) * 120, 70, 70)
                                  : QRectF(35, y, 140, 16);
            spec.page.barcodes.push_back({k.format, k.text, r});
            y += 30;
            ++i;
        }
        const auto rendered = fs::scene::makeFlatDocument(spec)->render(QSize(2000, 2600));
        const int h = loadRendered(rendered, dir.filePath(QStringLiteral("codes%1.jpg").arg(twoD)));
        ASSERT_NE(h, 0);
        // The barcode calls report success as 0, unlike the image calls, where 0 means failure.
        ASSERT_EQ(zqInitBarcode(), 0);
        ASSERT_EQ(zqDiscernBarcode(h, 0), 0);
        std::set<std::pair<QString, QString>> found;
        for (int k = 0; k < zqGetBarcodeCount(); ++k) {
            // Without a buffer the call returns the length of the text without its terminator, so
            // the buffer below needs one element more.
            const int len = zqGetBarcodeData(k);
            ASSERT_GT(len, 0);
            std::vector<wchar_t> buf(static_cast<size_t>(len) + 1);
            ASSERT_EQ(zqGetBarcodeData(k, buf.data(), len + 1), len);
            // ZXing names some symbologies with a hyphen ("EAN-13").
            found.insert({zqGetBarcodeFormat(k).remove(QLatin1Char('-')), QString::fromWCharArray(buf.data())});
        }
        for (const Kind& k : kinds) {
            if (k.twoD != static_cast<bool>(twoD))
                continue;
            QString text = QString::fromLatin1(k.text);
            if (text == QLatin1String("A40156B"))
                text = QStringLiteral("40156");  // Codabar's start and stop characters are not data
            // Format and text are looked up as a pair, so the order in which the codes were found
            // does not matter.
            EXPECT_TRUE(found.count({QString::fromLatin1(k.format), text}))
                << k.format << " " << k.text;
        }
        zqReleaseImage(h);
    }
}

TEST(ZqBarcode, EdgeCases) {
    // A page without barcodes: success with none; a bad handle fails.
    const int blank = fs::zq::addImage(cv::Mat(200, 200, CV_8UC1, cv::Scalar(255)));
    EXPECT_EQ(zqDiscernBarcode(blank, 0), 0);
    EXPECT_EQ(zqGetBarcodeCount(), 0);
    // With no results even index 0 is out of range, which gives -1 and not a length of 0.
    EXPECT_EQ(zqGetBarcodeData(0), -1);
    EXPECT_NE(zqDiscernBarcode(0, 0), 0);
    zqReleaseImage(blank);

    // A short buffer gets a cut, terminated text.
    fs::scene::PageSpec page;
    page.paragraphs = QStringList{QStringLiteral("x")};
    page.barcodes.push_back({"QRCode", "0123456789ABCDEF", QRectF(20, 40, 50, 50)});
    const auto flat = fs::scene::renderPage(page, 6);
    const int h = fs::zq::addImage(flat.image);
    ASSERT_EQ(zqDiscernBarcode(h, 0), 0);
    ASSERT_EQ(zqGetBarcodeCount(), 1);
    EXPECT_EQ(zqGetBarcodeData(0), 16);
    wchar_t small[5];
    // The size counts the terminator, so five elements hold four of the sixteen characters, and
    // the return value is the number copied. The wstring below relies on that terminator.
    EXPECT_EQ(zqGetBarcodeData(0, small, 5), 4);
    EXPECT_EQ(std::wstring(small), L"0123");
    // A size of 0 has no room even for the terminator and is refused.
    EXPECT_EQ(zqGetBarcodeData(0, small, 0), -1);
    // Results belong to the thread that read them.
    std::thread([] { EXPECT_EQ(zqGetBarcodeCount(), 0); }).join();
    zqReleaseImage(h);
}
