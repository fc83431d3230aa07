/*
 * Draws synthetic BGR pages whose ink positions are known, runs the Folivue image conversions on
 * them and judges the results by pixel statistics, not by stored reference pictures. The masks
 * made along with a page say where text and stamp lie: eroded, they select the cores of the
 * strokes; dilated, they keep blurred rims out of the paper. The conversions write to a separate
 * output and return 0, or -1 for a rejected image. The saturation, contrast and sharpness
 * adjustment works in place, so its tests keep a clone or the source page to compare with.
 */
#include "platform/folivue/ColorModes.h"
#include "platform/folivue/Folivue.h"
#include "tests/platform/FolivuePictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

using fs::test::textPage;
using fs::test::unevenLight;

// Counts every zero pixel as ink, so the picture must have one channel and must not be empty, or
// the division has no meaning.
double inkFraction(const cv::Mat& bw) {
    return 1.0 - static_cast<double>(cv::countNonZero(bw)) / static_cast<double>(bw.total());
}

cv::Mat blankPage(cv::Size size = {600, 800}) {
    cv::Mat page(size, CV_8UC3, cv::Scalar(215, 228, 236));
    unevenLight(page, 0.6, 3.0);
    return page;
}

TEST(FolivueBlackWhite, BlankPaperStaysBlankUnderUnevenLightAndNoise) {
    for (int block : {3, 21, 35, 51, 101}) {
        cv::Mat bw;
        ASSERT_EQ(Folivue_bw(blankPage(), bw, block), 0);
        ASSERT_EQ(bw.type(), CV_8UC1);
        // On 600 x 800 = 480000 pixels this lets fewer than 96 stray black pixels through.
        EXPECT_LT(inkFraction(bw), 0.0002) << "block " << block;
    }
}

TEST(FolivueBlackWhite, SmallMarksStayBlack) {
    cv::Mat page = blankPage();
    std::vector<cv::Point> specks;
    for (int i = 0; i < 12; ++i) {
        // The last speck lies at (535, 643), still inside the 600 x 800 page, and the steps of 45
        // and 53 pixels keep the discs apart.
        const cv::Point c(40 + 45 * i, 60 + 53 * i);
        cv::circle(page, c, 2, cv::Scalar(70, 70, 70), cv::FILLED);
        specks.push_back(c);
    }
    cv::Mat bw;
    ASSERT_EQ(Folivue_bw(page, bw, 35), 0);
    for (const cv::Point& c : specks)
        EXPECT_EQ(bw.at<uchar>(c), 0) << c;
    // Only the specks: 12 discs of radius 2 (13 pixels each) and a rim at most.
    EXPECT_GT(inkFraction(bw), 12 * 9.0 / static_cast<double>(bw.total()));
    // The upper bound is 360 black pixels on the whole page, so noise in the paper would fail here
    // as well as swollen specks.
    EXPECT_LT(inkFraction(bw), 12 * 30.0 / static_cast<double>(bw.total()));
}

TEST(FolivueBlackWhite, TextIsBlackAndPaperWhite) {
    cv::Mat mask;
    cv::Mat page = textPage({600, 800}, 14, {215, 228, 236}, {40, 40, 40}, &mask);
    // The light goes on before the bar is drawn, so the bar keeps its flat value of 30.
    unevenLight(page, 0.6, 3.0);
    // A bold bar wider than the block stays solid.
    cv::rectangle(page, cv::Rect(100, 700, 300, 60), cv::Scalar(30, 30, 30), cv::FILLED);
    // The bar must be in the mask too, otherwise its 18000 pixels would count as extra black and
    // not as ink.
    cv::rectangle(mask, cv::Rect(100, 700, 300, 60), cv::Scalar(255), cv::FILLED);
    cv::Mat bw;
    ASSERT_EQ(Folivue_bw(page, bw, 21), 0);
    const cv::Mat black = bw == 0;
    const double inkPixels = cv::countNonZero(mask);
    const double found = cv::countNonZero(black & mask);
    const double extra = cv::countNonZero(black & ~mask);
    EXPECT_GT(found / inkPixels, 0.9);
    EXPECT_LT(extra / inkPixels, 0.25);  // anti-aliased rims only
    // The checked area is inset 20 pixels at the sides and 10 at top and bottom, so only the bar's
    // inside counts, and no white pixel is allowed there.
    EXPECT_EQ(cv::countNonZero(bw(cv::Rect(120, 710, 260, 40))), 0) << "bar hollow";
}

TEST(FolivueColourModes, RejectEmptyAndUnsupportedImages) {
    cv::Mat dst;
    EXPECT_EQ(Folivue_bw(cv::Mat(), dst, 35), -1);
    EXPECT_EQ(Folivue_bw(cv::Mat(10, 10, CV_16UC1, cv::Scalar(0)), dst, 35), -1);
    EXPECT_EQ(Folivue_DelBackground(cv::Mat(), dst), -1);
    EXPECT_EQ(Folivue_bzyz(cv::Mat(10, 10, CV_8UC2, cv::Scalar(0)), dst), -1);
    // The adjustment takes its picture by reference to change it, so the empty case needs a named
    // variable.
    cv::Mat img;
    EXPECT_EQ(Folivue_SaturaionContrastSharpen2(img, 1, 1, 1), -1);
    // Grey and four-channel pictures are accepted.
    EXPECT_EQ(Folivue_bw(cv::Mat(40, 40, CV_8UC1, cv::Scalar(200)), dst, 35), 0);
    EXPECT_EQ(Folivue_DelBackground(cv::Mat(40, 40, CV_8UC4, cv::Scalar(200, 200, 200, 255)), dst), 0);
    EXPECT_EQ(dst.type(), CV_8UC3);
}

// A page with blue ink text and a red round stamp, under uneven light.
cv::Mat stampedPage(cv::Mat* textMask, cv::Mat* stampMask) {
    cv::Mat page = textPage({600, 800}, 12, {200, 222, 232}, {150, 60, 20}, textMask);
    cv::Mat stamp(page.size(), CV_8UC1, cv::Scalar(0));
    cv::circle(stamp, {420, 560}, 70, cv::Scalar(255), 8);
    cv::circle(stamp, {420, 560}, 22, cv::Scalar(255), cv::FILLED);
    // The stamp overwrites any text below it, but the text mask still marks those pixels; tests of
    // the text colour have to take the stamp out of the mask.
    page.setTo(cv::Scalar(50, 40, 200), stamp);
    // Applied last, so that paper, text and stamp are all shaded.
    unevenLight(page, 0.7, 2.0);
    *stampMask = stamp;
    return page;
}

TEST(FolivueColourModes, BackgroundRemovalWhitensPaperAndKeepsInkColours) {
    cv::Mat text, stamp;
    const cv::Mat page = stampedPage(&text, &stamp);
    cv::Mat out;
    ASSERT_EQ(Folivue_DelBackground(page, out), 0);
    ASSERT_EQ(out.size(), page.size());
    cv::Mat ring;
    // A 9 x 9 kernel grows the ink by 4 pixels on each side, which keeps soft rims out of the
    // paper mean.
    cv::dilate(text | stamp, ring, cv::getStructuringElement(cv::MORPH_RECT, {9, 9}));
    const cv::Mat paper = ring == 0;
    const cv::Scalar paperMean = cv::mean(out, paper);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(paperMean[c], 250) << c;
    cv::Mat core;
    // Eroding by 3 x 3 drops the outermost pixel of the stamp, where its colour may mix with the
    // paper.
    cv::erode(stamp, core, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    const cv::Scalar s = cv::mean(out, core);
    EXPECT_GT(s[2], 150);
    EXPECT_LT(s[1], 110);
    cv::erode(text, core, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    const cv::Scalar t = cv::mean(out, core & ~stamp);
    // Channels are in BGR order: the mean blue must exceed the mean red by more than 60.
    EXPECT_GT(t[0], t[2] + 60) << "blue ink stays blue";
}

TEST(FolivueColourModes, RedSealSurvivesWhitePaperSeal) {
    cv::Mat text, stamp;
    const cv::Mat page = stampedPage(&text, &stamp);
    cv::Mat out;
    ASSERT_EQ(Folivue_bzyz(page, out), 0);
    ASSERT_EQ(out.type(), CV_8UC3);
    cv::Mat core;
    cv::erode(stamp, core, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    const cv::Scalar s = cv::mean(out, core);
    EXPECT_GT(s[2], 150);
    EXPECT_LT(s[0], 100);
    EXPECT_LT(s[1], 100);
    // Text away from the seal is black, neutral; paper is white.
    cv::erode(text, core, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    cv::Mat stampNear;
    cv::dilate(stamp, stampNear, cv::getStructuringElement(cv::MORPH_RECT, {9, 9}));
    // Text within 4 pixels of the seal is left out, since red there would spoil the check for
    // neutral black.
    const cv::Scalar t = cv::mean(out, core & ~stampNear);
    for (int c = 0; c < 3; ++c)
        EXPECT_LT(t[c], 40) << c;
    cv::Mat ring;
    cv::dilate(text | stamp, ring, cv::getStructuringElement(cv::MORPH_RECT, {9, 9}));
    const cv::Scalar p = cv::mean(out, ring == 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(p[c], 253) << c;
}

TEST(FolivueAdjust, ZeroStepsLeaveEveryKindOfImageUntouched) {
    cv::Mat grey(30, 40, CV_8UC1), bgr(30, 40, CV_8UC3), bgra(30, 40, CV_8UC4);
    cv::RNG rng(3);
    rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
    rng.fill(bgr, cv::RNG::UNIFORM, 0, 256);
    rng.fill(bgra, cv::RNG::UNIFORM, 0, 256);
    for (cv::Mat* m : {&grey, &bgr, &bgra}) {
        const cv::Mat before = m->clone();
        const uchar* data = m->data;
        ASSERT_EQ(Folivue_SaturaionContrastSharpen2(*m, 0, 0, 0), 0);
        // The same data pointer shows that the buffer was not replaced, which equal pixels alone
        // would not prove.
        EXPECT_EQ(m->data, data);
        EXPECT_EQ(cv::norm(*m, before, cv::NORM_INF), 0);
    }
}

// Mean of the HSV saturation channel, from 0 for pure grey to 255.
double chroma(const cv::Mat& bgr) {
    cv::Mat hsv;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    return cv::mean(hsv)[1];
}

// Spread of the Laplacian of the grey picture: stronger edges give larger positive and negative
// responses. The float output keeps the negative ones, which 8 bits would clip to 0.
double detail(const cv::Mat& img) {
    cv::Mat g, lap;
    cv::cvtColor(img, g, cv::COLOR_BGR2GRAY);
    cv::Laplacian(g, lap, CV_32F);
    cv::Scalar m, sd;
    cv::meanStdDev(lap, m, sd);
    return sd[0];
}

TEST(FolivueAdjust, EachStepMovesItsQuantityTheRightWay) {
    cv::Mat text;
    cv::Mat stamp;
    const cv::Mat page = stampedPage(&text, &stamp);
    cv::Scalar m0, sd0;
    cv::meanStdDev(page, m0, sd0);
    struct Case {
        int s, c, sh;
    };
    // Each case moves one step and leaves the others at 0, so a change in a measure comes from
    // that step alone.
    for (const Case& k : {Case{3, 0, 0}, Case{-3, 0, 0}, Case{0, 3, 0}, Case{0, -3, 0}, Case{0, 0, 3},
                          Case{0, 0, -3}}) {
        cv::Mat img = page.clone();
        ASSERT_EQ(Folivue_SaturaionContrastSharpen2(img, k.s, k.c, k.sh), 0);
        cv::Scalar m, sd;
        cv::meanStdDev(img, m, sd);
        if (k.s > 0) {
            EXPECT_GT(chroma(img), chroma(page) * 1.3);
        }
        if (k.s < 0) {
            EXPECT_LT(chroma(img), chroma(page) * 0.5);
        }
        if (k.c > 0) {
            // Contrast is measured as the standard deviation of the green channel.
            EXPECT_GT(sd[1], sd0[1] * 1.3);
        }
        if (k.c < 0) {
            EXPECT_LT(sd[1], sd0[1] * 0.8);
        }
        if (k.sh > 0) {
            EXPECT_GT(detail(img), detail(page) * 1.3);
        }
        if (k.sh < 0) {
            EXPECT_LT(detail(img), detail(page) * 0.7);
        }
    }
    // Out-of-range values act as the nearest step; an alpha channel is kept.
    cv::Mat a = page.clone(), b = page.clone();
    // 9, -9 and 5 have to give the same picture as 3, -3 and 3.
    Folivue_SaturaionContrastSharpen2(a, 9, -9, 5);
    Folivue_SaturaionContrastSharpen2(b, 3, -3, 3);
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0);
    cv::Mat bgra;
    cv::cvtColor(page, bgra, cv::COLOR_BGR2BGRA);
    cv::Mat alpha(page.size(), CV_8UC1);
    // Random alpha values reveal a change that a uniform channel could hide.
    cv::randu(alpha, 0, 256);
    cv::insertChannel(alpha, bgra, 3);
    ASSERT_EQ(Folivue_SaturaionContrastSharpen2(bgra, 2, 2, 2), 0);
    cv::Mat after;
    cv::extractChannel(bgra, after, 3);
    EXPECT_EQ(cv::norm(after, alpha, cv::NORM_INF), 0);
}

TEST(FolivueAdjust, PreviewOnASmallCopyLooksLikeTheAdjustedPage) {
    cv::Mat text, stamp;
    const cv::Mat page = stampedPage(&text, &stamp);
    for (int sh : {3, -3}) {
        cv::Mat full = page.clone();
        // The last argument matches the picture's scale: 1.0 for the full page, 0.25 for the
        // quarter-size copy. Adjusting and then shrinking must come close to shrinking and then
        // adjusting.
        fs::folivue::adjustSaturationContrastSharpness(full, 2, 1, sh, 1.0);
        cv::Mat fullSmall, preview;
        cv::resize(full, fullSmall, {}, 0.25, 0.25, cv::INTER_AREA);
        cv::resize(page, preview, {}, 0.25, 0.25, cv::INTER_AREA);
        fs::folivue::adjustSaturationContrastSharpness(preview, 2, 1, sh, 0.25);
        cv::Mat diff;
        cv::absdiff(preview, fullSmall, diff);
        // Only the blue channel's mean difference is compared.
        EXPECT_LT(cv::mean(diff)[0], 6.0) << sh;
    }
}

}  // namespace
