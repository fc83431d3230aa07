// Turning and flipping page files in place: exact quarter turns, resolutions that follow the
// turn, and files left alone when they cannot be read.

#include "imaging/PageFileRotation.h"
#include "imaging/PageImageFile.h"
#include "platform/zq/Images.h"
#include "tests/config/ConfigTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <functional>

namespace {

// A 400 x 300 picture whose four corner pixels and whose edges are told apart: red top-left,
// green top-right, blue bottom-left, white bottom-right, on a grey that varies by position, so
// that a row or column of black or a pixel moved by one shows.
cv::Mat cornerPicture() {
    cv::Mat img(300, 400, CV_8UC3);
    for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x)
            img.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(60 + x % 97), static_cast<uchar>(60 + y % 89),
                                                static_cast<uchar>(90 + (x + y) % 71));
    img.at<cv::Vec3b>(0, 0) = {0, 0, 255};
    img.at<cv::Vec3b>(0, 399) = {0, 255, 0};
    img.at<cv::Vec3b>(299, 0) = {255, 0, 0};
    img.at<cv::Vec3b>(299, 399) = {255, 255, 255};
    return img;
}

enum Colour { Red, Green, Blue, White };
const cv::Vec3b kColours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};

TEST(PageFileRotation, QuarterTurnsAndFlipsMoveEveryPixelExactly) {
    struct Case {
        const char* name;
        std::function<bool(const QString&)> op;
        cv::Size size;
        Colour topLeft, topRight, bottomLeft, bottomRight;
        bool swapsResolution;
        // Where a source pixel (x, y) of the 400 x 300 picture lands.
        std::function<cv::Point(int x, int y)> to;
    };
    const Case cases[] = {
        {"90 counter-clockwise", RotateImageFile90, {300, 400}, Green, White, Red, Blue, true,
         [](int x, int y) { return cv::Point(y, 399 - x); }},
        {"270 (clockwise)", RotateImageFile270, {300, 400}, Blue, Red, White, Green, true,
         [](int x, int y) { return cv::Point(299 - y, x); }},
        {"180", RotateImageFile180, {400, 300}, White, Blue, Green, Red, false,
         [](int x, int y) { return cv::Point(399 - x, 299 - y); }},
        {"upside down", FlipImageFileVertical, {400, 300}, Blue, White, Red, Green, false,
         [](int x, int y) { return cv::Point(x, 299 - y); }},
        {"mirrored", FlipImageFileHorizontal, {400, 300}, Green, Red, White, Blue, false,
         [](int x, int y) { return cv::Point(399 - x, y); }},
    };
    const cv::Mat src = cornerPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.png"));
        ASSERT_TRUE(fs::zq::writeImageFile(path, src, 300, 150));
        ASSERT_TRUE(c.op(path));
        cv::Mat out;
        double dpiX = 0, dpiY = 0;
        ASSERT_TRUE(fs::pagefile::readImage(path, out, &dpiX, &dpiY));
        ASSERT_EQ(out.size(), c.size);
        EXPECT_EQ(out.at<cv::Vec3b>(0, 0), kColours[c.topLeft]);
        EXPECT_EQ(out.at<cv::Vec3b>(0, out.cols - 1), kColours[c.topRight]);
        EXPECT_EQ(out.at<cv::Vec3b>(out.rows - 1, 0), kColours[c.bottomLeft]);
        EXPECT_EQ(out.at<cv::Vec3b>(out.rows - 1, out.cols - 1), kColours[c.bottomRight]);
        EXPECT_NEAR(dpiX, c.swapsResolution ? 150 : 300, 0.5);
        EXPECT_NEAR(dpiY, c.swapsResolution ? 300 : 150, 0.5);
        int moved = 0;
        for (int y = 0; y < src.rows; ++y)
            for (int x = 0; x < src.cols; ++x)
                moved += out.at<cv::Vec3b>(c.to(x, y)) == src.at<cv::Vec3b>(y, x) ? 0 : 1;
        EXPECT_EQ(moved, 0) << "pixels not where the turn puts them";
    }
}

TEST(PageFileRotation, TurningLeftThenRightGivesTheFileBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.bmp"));
    const cv::Mat src = cornerPicture();
    ASSERT_TRUE(fs::zq::writeImageFile(path, src, 400, 200));
    ASSERT_TRUE(RotateImageFile90(path));
    ASSERT_TRUE(RotateImageFile270(path));
    cv::Mat out;
    double dpiX = 0, dpiY = 0;
    ASSERT_TRUE(fs::pagefile::readImage(path, out, &dpiX, &dpiY));
    ASSERT_EQ(out.size(), src.size());
    EXPECT_EQ(cv::norm(out, src, cv::NORM_INF), 0);
    EXPECT_NEAR(dpiX, 400, 0.5);
    EXPECT_NEAR(dpiY, 200, 0.5);
}

// A grey JPEG page stays grey and keeps its size when turned; an unreadable file stays as it is.
TEST(PageFileRotation, GreyPagesStayGreyAndBadFilesStay) {
    QTemporaryDir dir;
    const QString grey = dir.filePath(QStringLiteral("grey.jpg"));
    ASSERT_TRUE(fs::zq::writeImageFile(grey, cv::Mat(300, 400, CV_8UC1, cv::Scalar(200)), 300, 300));
    ASSERT_TRUE(RotateImageFile270(grey));
    cv::Mat out;
    ASSERT_TRUE(fs::pagefile::readImage(grey, out));
    EXPECT_EQ(out.channels(), 1);
    EXPECT_EQ(out.size(), cv::Size(300, 400));

    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    ASSERT_TRUE(fs::test::writeAll(text, "not a picture"));
    EXPECT_FALSE(RotateImageFile90(text));
    EXPECT_FALSE(FlipImageFileHorizontal(dir.filePath(QStringLiteral("missing.jpg"))));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a picture"));
}

// Other angles grow the canvas to hold the whole picture and leave black where it does not reach.
TEST(PageFileRotation, OtherAnglesGrowTheCanvas) {
    const cv::Mat src(300, 400, CV_8UC3, cv::Scalar(200, 200, 200));
    const cv::Mat out = RotateImage(src, 30);
    // 300 sin 30 + 400 cos 30 = 496.4; 400 sin 30 + 300 cos 30 = 459.8.
    EXPECT_EQ(out.size(), cv::Size(496, 459));
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(out.at<cv::Vec3b>(out.rows / 2, out.cols / 2), cv::Vec3b(200, 200, 200));
    EXPECT_TRUE(RotateImage(cv::Mat(), 90).empty());
}

}  // namespace
