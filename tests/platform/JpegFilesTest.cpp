#include "platform/folivue/JpegFiles.h"
#include "tests/platform/FolivuePictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <vector>

namespace {

using namespace fs;

// Runs with the given number of OpenCV threads and puts the number back afterwards.
class Threads {
public:
    explicit Threads(int n) : m_before(cv::getNumThreads()) { cv::setNumThreads(n); }
    ~Threads() { cv::setNumThreads(m_before); }

private:
    int m_before;
};

cv::Mat noisyPage(cv::Size size, bool colour) {
    cv::Mat page = test::textPage(size, size.height / 40, {200, 214, 236}, {40, 30, 120});
    test::unevenLight(page, 0.7, 6.0);
    if (colour)
        return page;
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

size_t restartMarkers(const std::vector<uint8_t>& bytes) {
    size_t n = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        n += bytes[i] == 0xFF && bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7;
    return n;
}

bool writeBytes(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

// Large pictures are coded in bands on several threads and read back in bands: the file is the
// one a single thread writes, and every pixel the one a single thread reads (and OpenCV's
// reader) - at band borders too, where the colours are shared between rows.
TEST(FolivueJpegFiles, LargePicturesInBandsAreTheSameAsInOnePiece) {
    struct Case {
        cv::Size size;
        bool colour;
    };
    QTemporaryDir dir;
    for (const Case& c : {Case{{1400, 1100}, true}, Case{{1203, 1001}, true}, Case{{1300, 900}, false}}) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height << (c.colour ? " colour" : " grey"));
        const cv::Mat img = noisyPage(c.size, c.colour);
        std::vector<uint8_t> one, bands;
        {
            Threads t(1);
            ASSERT_TRUE(folivue::encodeJpeg(img, 300, 200, 95, one));
        }
        {
            Threads t(4);
            ASSERT_TRUE(folivue::encodeJpeg(img, 300, 200, 95, bands));
        }
        EXPECT_EQ(bands, one) << "the same file";
        EXPECT_GE(restartMarkers(bands), static_cast<size_t>(c.size.height / 16)) << "a marker after every row of blocks";

        const QString path = dir.filePath("p.jpg");
        ASSERT_TRUE(writeBytes(path, bands));
        cv::Mat fromOne, fromBands;
        double dx = 0, dy = 0;
        bool complete = false;
        {
            Threads t(1);
            ASSERT_TRUE(folivue::readJpeg(path, fromOne, &dx, &dy));
        }
        {
            Threads t(4);
            ASSERT_TRUE(folivue::readJpeg(path, fromBands, &dx, &dy, &complete));
        }
        EXPECT_TRUE(complete);
        EXPECT_NEAR(dx, 300, 0.5);
        EXPECT_NEAR(dy, 200, 0.5);
        ASSERT_EQ(fromBands.size(), img.size());
        ASSERT_EQ(fromBands.type(), img.type());
        EXPECT_EQ(cv::norm(fromBands, fromOne, cv::NORM_INF), 0);
        const cv::Mat byOpenCv = cv::imdecode(bands, c.colour ? cv::IMREAD_COLOR : cv::IMREAD_GRAYSCALE);
        EXPECT_EQ(cv::norm(fromBands, byOpenCv, cv::NORM_INF), 0);
        // As close to the picture written as OpenCV's own file of the same quality.
        std::vector<uint8_t> theirs;
        ASSERT_TRUE(cv::imencode(".jpg", img, theirs, {cv::IMWRITE_JPEG_QUALITY, 95}));
        const double ourError = cv::norm(fromBands, img, cv::NORM_L1);
        const double theirError = cv::norm(cv::imdecode(theirs, cv::IMREAD_UNCHANGED), img, cv::NORM_L1);
        EXPECT_LT(ourError, 1.05 * theirError);

        // Writing to a file gives the same bytes.
        const QString written = dir.filePath("w.jpg");
        {
            Threads t(4);
            ASSERT_TRUE(folivue::writeJpeg(written, img, 300, 200, 95));
        }
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray fileBytes = f.readAll();
        EXPECT_EQ(std::vector<uint8_t>(fileBytes.begin(), fileBytes.end()), bands);
    }
}

// Files from elsewhere: without restart markers, with markers that do not end rows of blocks,
// or cut short, are read in one piece as before.
TEST(FolivueJpegFiles, OtherFilesAreReadInOnePiece) {
    QTemporaryDir dir;
    const cv::Mat img = noisyPage({1400, 1000}, true);
    Threads t(4);
    for (const int interval : {0, 7}) {
        SCOPED_TRACE(testing::Message() << "restart interval " << interval);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(cv::imencode(".jpg", img, bytes, {cv::IMWRITE_JPEG_QUALITY, 92, cv::IMWRITE_JPEG_RST_INTERVAL, interval}));
        const QString path = dir.filePath("o.jpg");
        ASSERT_TRUE(writeBytes(path, bytes));
        cv::Mat back;
        double dx = 0, dy = 0;
        ASSERT_TRUE(folivue::readJpeg(path, back, &dx, &dy));
        EXPECT_EQ(cv::norm(back, cv::imdecode(bytes, cv::IMREAD_COLOR), cv::NORM_INF), 0);
    }
    // Cut short: the rows that are there, the rest grey, and said so.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(folivue::encodeJpeg(img, 96, 96, 95, bytes));
    cv::Mat whole, cut;
    double dx = 0, dy = 0;
    bool complete = true;
    ASSERT_TRUE(writeBytes(dir.filePath("whole.jpg"), bytes));
    ASSERT_TRUE(folivue::readJpeg(dir.filePath("whole.jpg"), whole, &dx, &dy));
    bytes.resize(bytes.size() * 2 / 3);
    ASSERT_TRUE(writeBytes(dir.filePath("cut.jpg"), bytes));
    ASSERT_TRUE(folivue::readJpeg(dir.filePath("cut.jpg"), cut, &dx, &dy, &complete));
    EXPECT_FALSE(complete);
    ASSERT_EQ(cut.size(), whole.size());
    EXPECT_EQ(cv::norm(cut.rowRange(0, 200), whole.rowRange(0, 200), cv::NORM_INF), 0);
}

}  // namespace
