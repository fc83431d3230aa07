/*
 * Checks the conversions between Qt and OpenCV pictures, between Windows and Qt rectangles and
 * colours, and from Windows font names to installed families. The picture tests compare data
 * pointers as well as pixels, because whether a result shares its source's memory is part of what
 * callers get. Unsupported pictures must come back as an empty Mat, a null QImage or false. The
 * font test depends on the fonts of the machine it runs on.
 */
#include "platform/Fonts.h"
#include "platform/ImageConvert.h"
#include "platform/WinCompat.h"

#include <QFontDatabase>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

TEST(ImageConvert, MatViewSharesPixelsForTheDirectFormats) {
    struct Case {
        QImage::Format fmt;
        int type;
    } cases[] = {{QImage::Format_Grayscale8, CV_8UC1},
                 {QImage::Format_BGR888, CV_8UC3},
                 {QImage::Format_ARGB32, CV_8UC4},
                 {QImage::Format_RGB32, CV_8UC4}};
    for (const auto& c : cases) {
        QImage img(5, 3, c.fmt);  // odd width: rows are padded
        img.fill(Qt::black);
        const cv::Mat m = fs::matView(img);
        EXPECT_EQ(m.type(), c.type);
        EXPECT_EQ(m.cols, 5);
        EXPECT_EQ(m.rows, 3);
        EXPECT_EQ(m.data, img.constBits()) << "no copy";
        // QImage pads rows to four bytes: five grey pixels take 8 bytes and five BGR pixels 16, so
        // the step cannot be worked out from the width.
        EXPECT_EQ(m.step[0], static_cast<size_t>(img.bytesPerLine()));
    }
    // One bit per pixel has no matching Mat type, so there is nothing to view.
    EXPECT_TRUE(fs::matView(QImage(2, 2, QImage::Format_Mono)).empty());
}

TEST(ImageConvert, ColoursSurviveTheRoundTrip) {
    QImage rgb(4, 2, QImage::Format_RGB888);
    rgb.fill(QColor(10, 20, 30));
    rgb.setPixelColor(3, 1, QColor(200, 100, 50));
    const cv::Mat bgr = fs::matFromImage(rgb);
    ASSERT_EQ(bgr.type(), CV_8UC3);
    EXPECT_EQ(bgr.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));
    // Qt addresses pixels as (x, y) and OpenCV as (row, column), so (3, 1) becomes (1, 3), with
    // red and blue swapped.
    EXPECT_EQ(bgr.at<cv::Vec3b>(1, 3), cv::Vec3b(50, 100, 200));
    const QImage back = fs::imageFromMat(bgr);
    EXPECT_EQ(back.pixelColor(3, 1), QColor(200, 100, 50));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(10, 20, 30));

    QImage argb(2, 2, QImage::Format_ARGB32);
    argb.fill(QColor(1, 2, 3, 128));
    const cv::Mat bgra = fs::matFromImage(argb);
    ASSERT_EQ(bgra.type(), CV_8UC4);
    EXPECT_EQ(bgra.at<cv::Vec4b>(0, 0), cv::Vec4b(3, 2, 1, 128));
    EXPECT_EQ(fs::imageFromMat(bgra).pixelColor(1, 1), QColor(1, 2, 3, 128));

    // Nine pixels need a second byte in each row, so reading column 8 checks that unpacking goes
    // past the first.
    QImage mono(9, 2, QImage::Format_Mono);
    mono.fill(1);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.setPixel(0, 0, 0);
    const cv::Mat grey = fs::matFromImage(mono);
    ASSERT_EQ(grey.type(), CV_8UC1);
    EXPECT_EQ(grey.at<uchar>(0, 0), 0);
    EXPECT_EQ(grey.at<uchar>(1, 8), 255);
}

TEST(ImageConvert, ImageFromMatKeepsTheBufferAliveAndHandlesRoisAndDepths) {
    QImage img;
    {
        // big ends with this block, so the image read afterwards must keep the pixels alive
        // itself. The view is 4 wide in rows of 10, so a conversion that ignored the step would
        // pick up zeros.
        cv::Mat big(10, 10, CV_8UC1, cv::Scalar(0));
        big(cv::Rect(2, 3, 4, 5)).setTo(77);
        img = fs::imageFromMat(big(cv::Rect(2, 3, 4, 5)));  // a non-continuous view
    }
    ASSERT_EQ(img.size(), QSize(4, 5));
    EXPECT_EQ(img.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(img.pixel(3, 4)), 77);

    // Full scale is 1.0 for floats and 65535 for 16 bits; both become 255.
    cv::Mat f(1, 1, CV_32FC1, cv::Scalar(1.0));
    EXPECT_EQ(qGray(fs::imageFromMat(f).pixel(0, 0)), 255);
    cv::Mat w(1, 1, CV_16UC1, cv::Scalar(65535));
    EXPECT_EQ(qGray(fs::imageFromMat(w).pixel(0, 0)), 255);
    EXPECT_TRUE(fs::imageFromMat(cv::Mat()).isNull());
    EXPECT_TRUE(fs::imageFromMat(cv::Mat(2, 2, CV_8UC2)).isNull());
}

TEST(ImageConvert, GreyAndBgrOfEveryPictureKind) {
    struct Case {
        int type;
        cv::Scalar value;
        int grey;  // expected grey level
    };
    // BGR (40, 120, 200): grey 0.114 * 40 + 0.587 * 120 + 0.299 * 200 = 135.
    for (const Case& k : {Case{CV_8UC1, {135}, 135}, Case{CV_8UC3, {40, 120, 200}, 135},
                          Case{CV_8UC4, {40, 120, 200, 7}, 135}}) {
        SCOPED_TRACE(k.type);
        const cv::Mat src(4, 5, k.type, k.value);
        const cv::Mat grey = fs::toGrey(src);
        ASSERT_EQ(grey.type(), CV_8UC1);
        EXPECT_NEAR(grey.at<uchar>(2, 3), k.grey, 1);
        // A one-channel source comes back as the same buffer, so writing to the result would
        // change the source.
        EXPECT_EQ(grey.data == src.data, src.channels() == 1) << "grey is shared, not copied";
        cv::Mat bgr;
        ASSERT_TRUE(fs::toBgr(src, bgr));
        ASSERT_EQ(bgr.type(), CV_8UC3);
        EXPECT_EQ(bgr.data == src.data, src.channels() == 3);
        if (src.channels() > 1) {
            EXPECT_EQ(bgr.at<cv::Vec3b>(1, 1), cv::Vec3b(40, 120, 200));
        }
    }
    cv::Mat out;
    EXPECT_TRUE(fs::toGrey(cv::Mat(3, 3, CV_8UC2)).empty());
    EXPECT_FALSE(fs::toBgr(cv::Mat(3, 3, CV_8UC2), out));
    // Three channels are not enough: the depth must be 8 bits too.
    EXPECT_FALSE(fs::toBgr(cv::Mat(3, 3, CV_16UC3), out));
    EXPECT_FALSE(fs::toBgr(cv::Mat(), out));
}

TEST(WinCompat, RectanglesHaveExclusiveRightAndBottom) {
    const fs::WinRect r{10, 20, 110, 70};
    const QRect q = fs::toQRect(r);
    EXPECT_EQ(q, QRect(10, 20, 100, 50));
    // QRect::right() is left + width - 1, here 10 + 100 - 1 = 109, while the Windows edge is 110.
    // Converting back must use the width, not right().
    EXPECT_EQ(q.right(), 109);
    EXPECT_EQ(fs::toWinRect(q), r);
    EXPECT_EQ(fs::toWinRect(QRect()), (fs::WinRect{0, 0, 0, 0}));
}

TEST(WinCompat, ColorRefIsBlueGreenRed) {
    // Red sits in the lowest byte, so 0x12, 0x34, 0x56 reads backwards as 0x563412.
    EXPECT_EQ(fs::RGB(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(fs::toQColor(0x0000FF00u), QColor(0, 255, 0));
    EXPECT_EQ(fs::toQColor(fs::RGB(0x46, 0x46, 0x46)), QColor(0x46, 0x46, 0x46));
    EXPECT_EQ(fs::toColorRef(QColor(1, 2, 3)), fs::RGB(1, 2, 3));
}

TEST(Fonts, WindowsFamiliesResolveToInstalledFonts) {
    // The fallbacks are installed before any name is resolved.
    fs::installFontFallbacks();
    const QStringList installed = QFontDatabase::families();
    ASSERT_TRUE(installed.contains("DejaVu Sans"));
    for (const char* name : {"Tahoma", "tahoma", "MS Shell Dlg"})
        EXPECT_EQ(fs::resolvedFamily(name), "DejaVu Sans") << name;
    // A missing Chinese font fails the test with the package to install, rather than with a
    // puzzling family mismatch.
    if (installed.contains("WenQuanYi Micro Hei"))
        EXPECT_EQ(fs::resolvedFamily(QStringLiteral("微软雅黑")), "WenQuanYi Micro Hei");
    else
        ADD_FAILURE() << "fonts-wqy-microhei is not installed";
}

}  // namespace
