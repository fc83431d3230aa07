// Image handles of the imaging library: files with their resolution, geometry, text, threads.

#include "platform/zq/Images.h"
#include "platform/zq/zq.h"
#include "tests/config/ConfigTestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImageWriter>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <thread>

namespace {

// A picture whose four corners have different colours, so that turns can be told apart.
cv::Mat corners(int w, int h, int channels = 3) {
    // The grey of 128 fills the alpha channel too, while the corner blocks get alpha 255, so a
    // four-channel picture is not uniformly opaque. Both sides must be at least 4, or the corner
    // rectangles leave the matrix and OpenCV throws.
    cv::Mat m(h, w, channels == 1 ? CV_8UC1 : channels == 4 ? CV_8UC4 : CV_8UC3, cv::Scalar::all(128));
    // The values are in OpenCV's BGR order: top left is blue, top right green, bottom right red
    // and bottom left black.
    const cv::Scalar tl(255, 0, 0, 255), tr(0, 255, 0, 255), br(0, 0, 255, 255), bl(0, 0, 0, 255);
    const int s = 4;
    if (channels == 1) {
        m(cv::Rect(0, 0, s, s)) = 10;
        m(cv::Rect(w - s, 0, s, s)) = 80;
        m(cv::Rect(w - s, h - s, s, s)) = 160;
        m(cv::Rect(0, h - s, s, s)) = 240;
    } else {
        m(cv::Rect(0, 0, s, s)) = tl;
        m(cv::Rect(w - s, 0, s, s)) = tr;
        m(cv::Rect(w - s, h - s, s, s)) = br;
        m(cv::Rect(0, h - s, s, s)) = bl;
    }
    return m;
}

// Copies the pixels while holding the image's mutex, so the result shares nothing with the handle
// and stays usable after zqReleaseImage. An unknown handle gives an empty matrix.
cv::Mat matOf(int handle) {
    const auto img = fs::zq::findImage(handle);
    if (!img)
        return {};
    std::lock_guard<std::mutex> lock(img->mutex);
    return img->mat.clone();
}

}  // namespace

TEST(ZqImage, PropertiesAndResolutionSurviveEveryFormat) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int channels;
    };
    const Case cases[] = {{"a.jpg", 3}, {"a.jpeg", 1}, {"a.png", 3}, {"b.png", 4}, {"g.png", 1},
                          {"a.bmp", 3}, {"a.tif", 3},  {"b.tiff", 1}};
    for (const Case& c : cases) {
        const int h = fs::zq::addImage(corners(120, 80, c.channels));
        ASSERT_NE(h, 0);
        EXPECT_EQ(zqGetImageProperty(h, ZQ_PROP_WIDTH), 120);
        EXPECT_EQ(zqGetImageProperty(h, ZQ_PROP_HEIGHT), 80);
        // An image added without a resolution counts as 96 dpi.
        EXPECT_EQ(zqGetImageProperty(h, ZQ_PROP_DPI_X), 96);
        // The two axes get different values, so that a swap, or one value used for both, shows
        // after loading.
        ASSERT_EQ(zqSetImageProperty(h, ZQ_PROP_DPI_X, 300), 1);
        ASSERT_EQ(zqSetImageProperty(h, ZQ_PROP_DPI_Y, 200), 1);
        const QByteArray path = dir.filePath(c.name).toUtf8();
        ASSERT_EQ(zqSaveImage(h, path.constData(), 0), 1) << c.name;
        zqReleaseImage(h);

        const int back = zqLoadImage(path.constData(), 0);
        ASSERT_NE(back, 0) << c.name;
        EXPECT_EQ(zqGetImageProperty(back, ZQ_PROP_WIDTH), 120) << c.name;
        EXPECT_EQ(zqGetImageProperty(back, ZQ_PROP_HEIGHT), 80) << c.name;
        // PNG and BMP store whole pixels per metre: 300 dpi becomes 11811, which converts back to
        // 299.9994. The result has to be rounded, as cutting it off would give 299.
        EXPECT_EQ(zqGetImageProperty(back, ZQ_PROP_DPI_X), 300) << c.name;
        EXPECT_EQ(zqGetImageProperty(back, ZQ_PROP_DPI_Y), 200) << c.name;
        EXPECT_EQ(zqGetImageProperty(back, ZQ_PROP_CHANNELS), c.channels) << c.name;
        // Lossless formats keep the pixels.
        if (!QByteArray(c.name).contains("jp")) {
            // The infinity norm is the largest difference in a single channel of a single pixel,
            // so 0 means identical pixels, alpha included. corners() is deterministic and can be
            // called again for the expected picture.
            EXPECT_EQ(cv::norm(matOf(back), corners(120, 80, c.channels), cv::NORM_INF), 0) << c.name;
        }
        zqReleaseImage(back);
    }
}

// A file that loses its last byte as it is closed (the disk full) is a failed write, and the file
// it was to replace keeps its contents.
TEST(ZqImage, AFileCutAtItsEndIsAFailedWrite) {
    QTemporaryDir dir;
    // Random pixels hardly compress, so the encoded file is much larger than the small picture it
    // is to replace.
    cv::Mat noise(200, 300, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    for (const char* ext : {"jpg", "png", "bmp", "tif"}) {
        SCOPED_TRACE(ext);
        const QString whole = dir.filePath(QStringLiteral("whole.") + QLatin1String(ext));
        ASSERT_TRUE(fs::zq::writeImageFile(whole, noise, 300, 300));
        // The first write serves to measure the encoded size. The same pixels and resolution are
        // written again below, so a limit of size - 1 holds back just the last byte.
        const qint64 size = QFileInfo(whole).size();
        const QString target = dir.filePath(QStringLiteral("target.") + QLatin1String(ext));
        ASSERT_TRUE(fs::zq::writeImageFile(target, corners(20, 10), 300, 300));
        const QByteArray before = fs::test::readAll(target);
        {
            // The limit has its own block so that it is gone before the next extension's files are
            // written in full.
            fs::test::FileSizeLimit limit(static_cast<rlim_t>(size - 1));
            EXPECT_FALSE(fs::zq::writeImageFile(target, noise, 300, 300));
        }
        EXPECT_EQ(fs::test::readAll(target), before);
        // The two files are whole and target. Hidden files are listed as well, so a temporary file
        // with a leading dot would be counted.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
        // Both files go before the next extension, since the count of 2 covers the whole folder.
        QFile::remove(whole);
        QFile::remove(target);
    }
}

TEST(ZqImage, FilesWithoutResolutionReadAs96AndBadInputFails) {
    QTemporaryDir dir;
    QImage plain(40, 30, QImage::Format_RGB32);
    plain.fill(Qt::white);
    plain.setDotsPerMeterX(0);
    plain.setDotsPerMeterY(0);
    const QString png = dir.filePath("plain.jpg");
    {
        // A JPEG whose density unit says nothing about inches.
        cv::Mat m(30, 40, CV_8UC3, cv::Scalar::all(255));
        std::vector<uchar> bytes;
        ASSERT_TRUE(cv::imencode(".jpg", m, bytes));
        // The start marker, the APP0 marker and the length take two bytes each, the identifier
        // five and the version two, which puts the units at offset 2 + 2 + 2 + 5 + 2 = 13.
        bytes[13] = 0;  // JFIF density units: none
        // The file closes at the end of this block, which flushes the bytes before zqLoadImage
        // opens the same path.
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    const int h = zqLoadImage(png.toUtf8().constData(), 0);
    ASSERT_NE(h, 0);
    EXPECT_EQ(zqGetImageProperty(h, ZQ_PROP_DPI_X), 96);
    // Unknown extension, missing folder, bad handle, missing file.
    EXPECT_EQ(zqSaveImage(h, dir.filePath("x.xyz").toUtf8().constData(), 0), 0);
    EXPECT_EQ(zqSaveImage(h, dir.filePath("no/such/dir/x.png").toUtf8().constData(), 0), 0);
    // Here the path is good and the handle is not. The two saves above fail on the path alone,
    // with a handle that still works.
    EXPECT_EQ(zqSaveImage(0, dir.filePath("y.png").toUtf8().constData(), 0), 0);
    EXPECT_EQ(zqLoadImage(dir.filePath("missing.png").toUtf8().constData(), 0), 0);
    EXPECT_EQ(zqLoadImage(nullptr, 0), 0);
    EXPECT_EQ(zqGetImageProperty(987654, ZQ_PROP_WIDTH), 0);
    EXPECT_EQ(zqReleaseImage(h), 1);
    // The first release ended the handle, so a second release and a resize both report 0.
    EXPECT_EQ(zqReleaseImage(h), 0);
    EXPECT_EQ(zqResizeImage(h, 10, 10, 0), 0);
}

TEST(ZqImage, RotationIsCounterClockwiseAndExactInQuarters) {
    struct Case {
        float degrees;
        int w, h;
        // Which source corner lands top-left: 0 tl, 1 tr, 2 br, 3 bl.
        int topLeftFrom;
    };
    // Turned by 90, the right edge becomes the top edge, so the top right corner lands top left
    // and 120 x 80 becomes 80 x 120. Angles beyond one turn and negative ones wrap: 450 acts as 90
    // and -90 as 270.
    const Case cases[] = {{90, 80, 120, 1}, {180, 120, 80, 2}, {270, 80, 120, 3},
                          {-90, 80, 120, 3}, {450, 80, 120, 1}, {360, 120, 80, 0}};
    const cv::Vec3b colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    for (const Case& c : cases) {
        // Unequal resolutions, 300 across and 150 down, make a swap visible: a width of 80 marks a
        // quarter turn, after which the horizontal value must be 150.
        const int h = fs::zq::addImage(corners(120, 80), 300, 150);
        ASSERT_EQ(zqRotateImage(h, c.degrees, 1, 0, 0), 1);
        const cv::Mat m = matOf(h);
        EXPECT_EQ(m.cols, c.w) << c.degrees;
        EXPECT_EQ(m.rows, c.h) << c.degrees;
        // The exact colour in the outermost pixel leaves no room for a border of fill or for
        // blending with it.
        EXPECT_EQ(m.at<cv::Vec3b>(0, 0), colours[c.topLeftFrom]) << c.degrees;
        // A quarter turn swaps the resolutions too.
        EXPECT_EQ(zqGetImageProperty(h, ZQ_PROP_DPI_X), c.w == 80 ? 150 : 300) << c.degrees;
        zqReleaseImage(h);
    }
    // Any other angle: the canvas grows to hold the whole picture, the corners get the fill.
    const int h = fs::zq::addImage(corners(120, 80));
    ASSERT_EQ(zqRotateImage(h, 30.0f, 1, 0x00FFFFFF, 0), 1);
    const cv::Mat m = matOf(h);
    // A turned rectangle needs w cos a + h sin a across and w sin a + h cos a down. For 120 x 80
    // at 30 degrees that is about 143.9 x 129.3, and the tolerance allows for rounding to whole
    // pixels.
    EXPECT_NEAR(m.cols, 120 * std::cos(M_PI / 6) + 80 * 0.5, 1.5);
    EXPECT_NEAR(m.rows, 120 * 0.5 + 80 * std::cos(M_PI / 6), 1.5);
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
    // Counter-clockwise: the top-left (blue) corner moves down the left side.
    cv::Mat blue;
    // The grey has a blue value of just 128, and the white fill has green and red at 255, so
    // neither passes this range. What remains is the blue block without the edge pixels that were
    // blended too far.
    cv::inRange(m, cv::Scalar(200, 0, 0), cv::Scalar(255, 60, 60), blue);
    const cv::Moments mo = cv::moments(blue, true);
    ASSERT_GT(mo.m00, 0);
    // The quotients are the mean x and y of the mask. Counter-clockwise, the corner touches the
    // left edge near y = 60, within the limits of about 29 for x and 39 for y. Clockwise it would
    // sit near x = 40, y = 0 and fail both checks.
    EXPECT_LT(mo.m10 / mo.m00, m.cols * 0.2);
    EXPECT_GT(mo.m01 / mo.m00, m.rows * 0.3);
    zqReleaseImage(h);
}

TEST(ZqImage, ResizeCloneAndDib) {
    const int h = fs::zq::addImage(corners(400, 300), 300, 300);
    const int c = zqCloneImage(h);
    ASSERT_NE(c, 0);
    ASSERT_EQ(zqResizeImage(h, 200, 150, 0), 1);
    EXPECT_EQ(zqGetImageProperty(h, ZQ_PROP_WIDTH), 200);
    EXPECT_EQ(zqGetImageProperty(c, ZQ_PROP_WIDTH), 400);  // the clone is its own
    EXPECT_EQ(zqGetImageProperty(c, ZQ_PROP_DPI_X), 300);
    EXPECT_EQ(zqResizeImage(h, 0, 10, 0), 0);

    const QImage dib = zqCreateDIB(c);
    ASSERT_FALSE(dib.isNull());
    EXPECT_EQ(dib.format(), QImage::Format_RGB32);
    EXPECT_EQ(dib.size(), QSize(400, 300));
    EXPECT_EQ(dib.pixelColor(0, 0), QColor(0, 0, 255));  // BGR blue corner, top row first
    // QImage keeps whole dots per metre, so 300 dpi is held as 11811 and comes back as 299.9994,
    // hence the tolerance.
    EXPECT_NEAR(dib.dotsPerMeterX() * 0.0254, 300, 0.5);
    const int grey = fs::zq::addImage(corners(10, 10, 1));
    EXPECT_EQ(zqCreateDIB(grey).format(), QImage::Format_Grayscale8);
    EXPECT_TRUE(zqCreateDIB(0).isNull());
    for (int x : {h, c, grey})
        zqReleaseImage(x);
}

TEST(ZqImage, DrawTextPutsTheTextBelowAndRightOfThePoint) {
    const int h = fs::zq::addImage(cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(255)));
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(80);
    font.setWeight(QFont::DemiBold);
    const QPoint pos(150, 120);
    ASSERT_EQ(zqDrawText(h, font, &pos, QStringLiteral("12"), 255, 0, 0), 1);
    const cv::Mat m = matOf(h);
    cv::Mat red;
    // The colour is passed as red, green, blue, but the matrix is BGR, so red is the third
    // channel. White has blue and green at 255 and drops out, while the limit of 110 still admits
    // partly blended glyph edges.
    cv::inRange(m, cv::Scalar(0, 0, 150), cv::Scalar(110, 110, 255), red);
    cv::Rect box = cv::boundingRect(red);
    // An empty mask gives a rectangle of area 0, so the test stops here when nothing was drawn.
    ASSERT_GT(box.area(), 200);
    EXPECT_GE(box.x, pos.x() - 2);
    EXPECT_GE(box.y, pos.y());
    // The font is 80 pixels high, so text hanging from y = 120 must end before 205. Text with its
    // baseline on the point would lie above it and fail the check before this one.
    EXPECT_LT(box.y + box.height, pos.y() + 85);
    EXPECT_EQ(zqDrawText(h, font, nullptr, QStringLiteral("x"), 0, 0, 0), 0);
    zqReleaseImage(h);
}

TEST(ZqImage, DifferentHandlesOnDifferentThreads) {
    std::vector<std::thread> threads;
    // The workers just count failures here, and the total is checked on the main thread after they
    // are joined.
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&bad, t] {
            for (int i = 0; i < 20; ++i) {
                // The widths differ by thread, 160 to 163, but the height is 120 for all, so a
                // quarter turn must give a width of 120 in each thread.
                const int h = fs::zq::addImage(corners(160 + t, 120));
                const int c = zqCloneImage(h);
                if (zqRotateImage(h, 90, 1, 0, 0) != 1 || zqResizeImage(c, 80, 60, 0) != 1 ||
                    zqGetImageProperty(h, ZQ_PROP_WIDTH) != 120 || zqCreateDIB(c).width() != 80)
                    ++bad;
                zqReleaseImage(h);
                zqReleaseImage(c);
            }
        });
    // The same handle from several threads at once is serialised, not corrupted.
    const int shared = fs::zq::addImage(corners(200, 100));
    for (auto& th : threads)
        th.join();
    std::vector<std::thread> same;
    for (int t = 0; t < 4; ++t)
        same.emplace_back([shared] {
            for (int i = 0; i < 10; ++i)
                zqRotateImage(shared, 90, 1, 0, 0);
        });
    for (auto& th : same)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    // Four threads make ten turns each, and an even number of quarter turns restores 200 x 100. A
    // single lost turn would leave 39 and a width of 100.
    EXPECT_EQ(zqGetImageProperty(shared, ZQ_PROP_WIDTH), 200);  // 40 quarter turns
    zqReleaseImage(shared);
}
