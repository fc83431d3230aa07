// Colour-mode conversion of page files in place and the blank-page test.

#include "imaging/ColorModeSwitch.h"
#include "imaging/PageImageFile.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"
#include "platform/ImageConvert.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

using fs::test::readAll;

namespace {

// Light falling off from the top-left corner to `dark` of its brightness in the far corner.
void unevenLight(cv::Mat& bgr, double dark) {
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x) {
            const double d = std::hypot(x / double(bgr.cols), y / double(bgr.rows)) / std::sqrt(2.0);
            bgr.at<cv::Vec3b>(y, x) *= 1.0 - (1.0 - dark) * d;
        }
}

// A page of paper with black bars of text, a red seal and patches of pure colours, under uneven
// light; where each of them lies.
struct Fixture {
    cv::Mat image;
    cv::Rect bar{80, 120, 440, 24};       // a black stroke, wider than any block
    cv::Point seal{300, 520};             // centre of a solid red disc
    int sealRadius = 60;
    cv::Point paper{60, 700};             // bare paper near the dark corner
    struct Patch {
        cv::Rect rect;
        cv::Vec3b bgr;
    };
    std::vector<Patch> patches;
};

Fixture makeFixture() {
    Fixture f;
    f.image = cv::Mat(800, 600, CV_8UC3, cv::Scalar(228, 236, 242));
    cv::rectangle(f.image, f.bar, cv::Scalar(25, 25, 25), cv::FILLED);
    for (int i = 0; i < 6; ++i)
        cv::rectangle(f.image, cv::Rect(80, 180 + 30 * i, 300 + 20 * i, 8), cv::Scalar(30, 30, 30), cv::FILLED);
    cv::circle(f.image, f.seal, f.sealRadius, cv::Scalar(40, 40, 205), cv::FILLED);
    unevenLight(f.image, 0.7);
    // The patches go on after the light, so that their colours are exact.
    const cv::Vec3b colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {40, 120, 200}, {128, 128, 128}};
    for (int i = 0; i < 5; ++i) {
        const cv::Rect r(40 + 105 * i, 640, 50, 40);
        f.image(r).setTo(cv::Scalar(colours[i][0], colours[i][1], colours[i][2]));
        f.patches.push_back({r, colours[i]});
    }
    return f;
}

class ColorModeFile : public ::testing::Test {
protected:
    QString write(const cv::Mat& img, const QString& name = QStringLiteral("page.png"), double dpi = 300) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(fs::zq::writeImageFile(path, img, dpi, dpi));
        return path;
    }
    cv::Mat read(const QString& path, double* dpiX = nullptr, double* dpiY = nullptr) {
        cv::Mat m;
        EXPECT_TRUE(fs::pagefile::readImage(path, m, dpiX, dpiY));
        return m;
    }
    QTemporaryDir dir;
};

TEST(ColorModeSwitch, BlockIsMadeUsable) {
    const std::pair<int, int> cases[] = {{1, 3}, {2, 3}, {3, 3}, {50, 51}, {51, 51}, {100, 101},
                                         {0, 21}, {-7, 21}, {101, 21}, {150, 21}};
    for (const auto& [given, used] : cases)
        EXPECT_EQ(CColorModeSwitch(given).GetBlock(), used) << given;
    EXPECT_EQ(CColorModeSwitch().GetBlock(), 51);
    // Through the threshold setting a value outside 1 to 100 is 51 before the switch sees it.
    const std::pair<const char*, int> settings[] = {{"0", 51}, {"150", 51}, {"", 51}, {"x", 51},
                                                    {"35", 35}, {"1", 3}, {"100", 101}};
    for (const auto& [setting, used] : settings)
        EXPECT_EQ(fs::SwitchForMode(kColorModeBW, QString::fromLatin1(setting)).GetBlock(), used) << setting;
    EXPECT_EQ(fs::SwitchForMode(kColorModeGray, QStringLiteral("35")).GetBlock(), 51);
}

TEST(ColorModeSwitch, RadioOrderMapsToColourModes) {
    const std::pair<int, int> cases[] = {{0, kColorModeColor}, {1, kColorModeGray}, {2, kColorModeBW},
                                         {3, kColorModeRemoveBG}, {4, kColorModeWhitePaperSeal},
                                         {5, -1}, {-1, -1}};
    for (const auto& [radio, mode] : cases)
        EXPECT_EQ(fs::ColorModeFromRadio(radio), mode) << radio;
}

// Grey: every patch takes the grey level of its colour by the usual luma weights.
TEST_F(ColorModeFile, GreyGivesTheLumaOfEachColour) {
    const Fixture f = makeFixture();
    const QString path = write(f.image);
    ASSERT_EQ(CColorModeSwitch().SwitchMode(path, kColorModeGray, 2), 0);
    const cv::Mat grey = read(path);
    ASSERT_EQ(grey.channels(), 1);
    ASSERT_EQ(grey.size(), f.image.size());
    for (const Fixture::Patch& p : f.patches) {
        const double luma = 0.299 * p.bgr[2] + 0.587 * p.bgr[1] + 0.114 * p.bgr[0];
        const cv::Rect inner(p.rect.x + 5, p.rect.y + 5, p.rect.width - 10, p.rect.height - 10);
        double lo, hi;
        cv::minMaxLoc(grey(inner), &lo, &hi);
        EXPECT_NEAR(lo, luma, 1.0) << p.bgr;
        EXPECT_NEAR(hi, luma, 1.0) << p.bgr;
    }
}

// Each mode on the same page: what becomes of the paper, the black text and the red seal.
TEST_F(ColorModeFile, EachModeTreatsPaperTextAndSealAsItsName) {
    const Fixture f = makeFixture();
    struct Case {
        int mode;
        int channels;
        bool sealRed;    // the seal keeps its red
        bool twoLevels;  // black and white only
    };
    const Case cases[] = {
        {kColorModeBW, 1, false, true},
        {kColorModeRemoveBG, 3, true, false},
        {kColorModeWhitePaperSeal, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString path = write(f.image, QStringLiteral("mode%1.png").arg(c.mode));
        ASSERT_EQ(CColorModeSwitch().SwitchMode(path, c.mode, 2), 0);
        cv::Mat out = read(path);
        ASSERT_EQ(out.channels(), c.channels);
        ASSERT_EQ(out.size(), f.image.size());
        if (c.twoLevels) {
            EXPECT_EQ(cv::countNonZero((out != 0) & (out != 255)), 0);
        }
        cv::Mat bgr;
        ASSERT_TRUE(fs::toBgr(out, bgr));
        // Paper is white even in the dark corner; the bar is black.
        const cv::Vec3b paper = bgr.at<cv::Vec3b>(f.paper);
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(paper[k], 245) << "paper " << paper;
        const cv::Vec3b bar = bgr.at<cv::Vec3b>(f.bar.y + f.bar.height / 2, f.bar.x + f.bar.width / 2);
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(bar[k], 90) << "text " << bar;
        const cv::Vec3b seal = bgr.at<cv::Vec3b>(f.seal);
        if (c.sealRed) {
            EXPECT_GE(seal[2], 150) << "seal " << seal;
            EXPECT_GE(seal[2] - std::max(seal[0], seal[1]), 80) << "seal " << seal;
        } else {
            EXPECT_EQ(seal[0], seal[2]) << "no colour in black and white";
        }
    }
}

TEST_F(ColorModeFile, BlankPageStaysBlankInEveryMode) {
    cv::Mat blank(600, 450, CV_8UC3, cv::Scalar(220, 232, 240));
    unevenLight(blank, 0.65);
    for (int mode : {kColorModeBW, kColorModeRemoveBG, kColorModeWhitePaperSeal}) {
        const QString path = write(blank, QStringLiteral("blank%1.png").arg(mode));
        ASSERT_EQ(CColorModeSwitch().SwitchMode(path, mode, 2), 0);
        cv::Mat grey = fs::toGrey(read(path));
        double lo;
        cv::minMaxLoc(grey, &lo);
        EXPECT_GE(lo, 240) << mode;
        EXPECT_TRUE(IsBlankPage(path)) << mode;
    }
}

TEST_F(ColorModeFile, FailuresLeaveTheFileAsItWas) {
    const Fixture f = makeFixture();
    const QString path = write(f.image);
    const QByteArray before = readAll(path);
    EXPECT_EQ(CColorModeSwitch().SwitchMode(QString(), kColorModeGray, 2), -2);
    EXPECT_EQ(CColorModeSwitch().SwitchMode(dir.filePath(QStringLiteral("none.jpg")), kColorModeGray, 2), -1);
    for (int mode : {static_cast<int>(kColorModeColor), 5, -1})
        EXPECT_EQ(CColorModeSwitch().SwitchMode(path, mode, 2), -1) << mode;
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    ASSERT_TRUE(fs::test::writeAll(text, "not a picture"));
    EXPECT_EQ(CColorModeSwitch().SwitchMode(text, kColorModeGray, 2), -1);
    EXPECT_EQ(readAll(text), QByteArray("not a picture"));
    {
        fs::test::ReadOnlyFolder locked(dir.path());
        if (locked.ok()) {
            EXPECT_EQ(CColorModeSwitch().SwitchMode(path, kColorModeGray, 2), -1);
        }
    }
    EXPECT_EQ(readAll(path), before);
    EXPECT_FALSE(IsBlankPage(dir.filePath(QStringLiteral("none.jpg"))));
}

// Large pictures are converted smaller and brought back to their size only when asked; a page
// left smaller keeps its printed size through its resolution.
TEST_F(ColorModeFile, LargePicturesAreConvertedSmallerAndRestoredWhenAsked) {
    struct Case {
        cv::Size size;
        int restore;
        cv::Size written;
        double dpi;
    };
    const Case cases[] = {
        {{6000, 4000}, 2, {6000, 4000}, 400},   // 24,000,000 pixels: at half, restored
        {{6000, 4000}, 0, {3000, 2000}, 200},
        {{4500, 3500}, 1, {3375, 2625}, 300},   // 15,750,000 pixels: at three quarters
        {{3800, 3900}, 0, {3800, 3900}, 400},   // 14,820,000 pixels: as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width * c.size.height);
        cv::Mat page(c.size, CV_8UC3, cv::Scalar(230, 235, 240));
        cv::rectangle(page, cv::Rect(c.size.width / 4, c.size.height / 2, c.size.width / 2, 40),
                      cv::Scalar(20, 20, 20), cv::FILLED);
        const QString path = write(page, QStringLiteral("large.jpg"), 400);
        ASSERT_EQ(CColorModeSwitch().SwitchMode(path, kColorModeGray, c.restore), 0);
        double dx = 0, dy = 0;
        const cv::Mat out = read(path, &dx, &dy);
        EXPECT_EQ(out.size(), c.written);
        EXPECT_NEAR(dx, c.dpi, 1);
        EXPECT_NEAR(dy, c.dpi, 1);
        // The bar is still where it was, in proportion.
        EXPECT_LT(out.at<uchar>(c.written.height / 2 + 20 * c.written.height / c.size.height,
                                c.written.width / 2), 80);
    }
}

// Black and white of a picture over 20,000,000 pixels is made at half its size: brought back to
// its own size it is still ink on paper, not its negative, in two levels only.
TEST_F(ColorModeFile, ALargePictureInBlackAndWhiteIsRestoredInkBlackPaperWhite) {
    const cv::Size size(6000, 4000);
    cv::Mat page(size, CV_8UC3, cv::Scalar(226, 234, 240));
    const cv::Rect bar(1500, 1800, 3000, 60);
    cv::rectangle(page, bar, cv::Scalar(25, 25, 25), cv::FILLED);
    for (int i = 0; i < 8; ++i)
        cv::rectangle(page, cv::Rect(1500, 2000 + 80 * i, 2400, 24), cv::Scalar(30, 30, 30), cv::FILLED);
    const QString path = write(page, QStringLiteral("large-bw.png"), 400);
    ASSERT_EQ(CColorModeSwitch().SwitchMode(path, kColorModeBW, 2), 0);
    double dx = 0, dy = 0;
    const cv::Mat out = read(path, &dx, &dy);
    ASSERT_EQ(out.size(), size);
    ASSERT_EQ(out.channels(), 1);
    EXPECT_NEAR(dx, 400, 1);
    EXPECT_NEAR(dy, 400, 1);
    EXPECT_EQ(cv::countNonZero((out != 0) & (out != 255)), 0) << "two levels";
    // Ink black inside the strokes, paper white around them and in the corners.
    EXPECT_EQ(cv::countNonZero(out(cv::Rect(bar.x + 20, bar.y + 15, bar.width - 40, bar.height - 30))), 0);
    for (const cv::Rect& paper : {cv::Rect(0, 0, 800, 600), cv::Rect(5200, 3400, 800, 600), cv::Rect(1500, 1500, 3000, 200)})
        EXPECT_EQ(cv::countNonZero(out(paper)), paper.area()) << paper;
    // Mostly paper, as the page is.
    EXPECT_GT(cv::countNonZero(out), static_cast<int>(out.total() * 0.95));
}

// Blank is under 0.1 % of ink: bare paper and a page with only its number are blank, a printed
// page is not; specks just under and just over the limit.
TEST(BlankPage, BlankNearlyBlankAndPrintedPages) {
    QTemporaryDir dir;
    auto pageOf = [](bool text, int number) {
        fs::scene::PageSpec spec;
        spec.heading = text;
        spec.pageNumber = number;
        if (!text)
            spec.paragraphs = QStringList{QString()};
        cv::Mat img = fs::scene::renderPage(spec, 6.0).image;
        fs::scene::Lighting light;
        light.falloff = 0.3;
        fs::scene::applyLighting(img, light, 7);
        return img;
    };
    auto specks = [](int count) {
        cv::Mat img(1000, 1000, CV_8UC3, cv::Scalar(236, 240, 244));
        for (int i = 0; i < count; ++i)
            img(cv::Rect(50 + (i % 10) * 90, 50 + (i / 10) * 90, 4, 4)).setTo(cv::Scalar(40, 40, 40));
        return img;
    };
    struct Case {
        const char* name;
        cv::Mat image;
        bool blank;
    };
    const Case cases[] = {
        {"bare paper", pageOf(false, 0), true},
        {"page number only", pageOf(false, 27), true},
        {"printed page", pageOf(true, 27), false},
        {"56 specks, 0.09 %", specks(56), true},
        {"70 specks, 0.11 %", specks(70), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBlankImage(c.image), c.blank) << c.name;
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(QString::fromLatin1(c.name)));
        ASSERT_TRUE(fs::zq::writeImageFile(path, c.image, 300, 300));
        EXPECT_EQ(IsBlankPage(path), c.blank) << c.name;
    }
    EXPECT_FALSE(IsBlankImage(cv::Mat()));
}

}  // namespace
