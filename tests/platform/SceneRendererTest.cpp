// The scene renderer: pictures match the truth they report, for every kind of scene.

#include "platform/scene/SceneRenderer.h"
#include "platform/scene/SpreadKinds.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string>

using namespace fs::scene;

namespace {

double lumaAt(const cv::Mat& img, QPointF p) {
    const int x = std::clamp(static_cast<int>(p.x()), 0, img.cols - 1);
    const int y = std::clamp(static_cast<int>(p.y()), 0, img.rows - 1);
    const cv::Vec3b c = img.at<cv::Vec3b>(y, x);
    return 0.114 * c[0] + 0.587 * c[1] + 0.299 * c[2];
}

// Mean brightness over a small square around p.
double meanAround(const cv::Mat& img, QPointF p, int r = 2) {
    double sum = 0;
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx, ++n)
            sum += lumaAt(img, p + QPointF(dx, dy));
    return sum / n;
}

QPointF centroid(const std::vector<QPointF>& pts) {
    QPointF c;
    for (QPointF p : pts)
        c += p;
    return c / static_cast<double>(pts.size());
}

QPointF unitTowards(QPointF from, QPointF to) {
    const QPointF d = to - from;
    return d / std::hypot(d.x(), d.y());
}

// Text lines mapped into the picture are darker than the gaps between them.
void expectTextWhereTruthSaysSo(const cv::Mat& img, const PageTruth& page) {
    double onText = 0, between = 0;
    int nText = 0, nGap = 0;
    for (size_t i = 0; i + 1 < page.flat.lines.size(); ++i) {
        const QRectF a = page.flat.lines[i].box, b = page.flat.lines[i + 1].box;
        if (b.top() < a.bottom())
            continue;
        const double gapY = (a.bottom() + b.top()) / 2;
        for (int k = 1; k < 10; ++k) {
            const double x = a.left() + a.width() * k / 10.0;
            onText += lumaAt(img, page.toImage(QPointF(x, a.center().y())));
            ++nText;
            between += lumaAt(img, page.toImage(QPointF(x, gapY)));
            ++nGap;
        }
    }
    ASSERT_GT(nText, 20);
    EXPECT_LT(onText / nText + 25, between / nGap);
}

}  // namespace

TEST(SceneRenderer, PageLayoutIsDeterministicAndInsideThePage) {
    for (const char* lang : {"eng", "chi_sim", "chi_tra"}) {
        PageSpec spec;
        spec.language = lang;
        spec.seed = 42;
        spec.pageNumber = 7;
        const FlatPage a = renderPage(spec, 4.0);
        const FlatPage b = renderPage(spec, 4.0);
        ASSERT_EQ(a.image.size(), cv::Size(592, 840)) << lang;
        EXPECT_EQ(cv::norm(a.image, b.image, cv::NORM_INF), 0) << lang;
        ASSERT_GT(a.lines.size(), 15u) << lang;
        EXPECT_EQ(a.lines.back().text, "7");
        const QRectF pageRect(0, 0, a.image.cols, a.image.rows);
        for (const TextLine& l : a.lines) {
            EXPECT_TRUE(pageRect.contains(l.box)) << lang << " " << l.text.toStdString();
            EXPECT_FALSE(l.text.isEmpty());
        }
        if (QString(lang).startsWith("chi")) {
            EXPECT_GE(a.lines[3].text.at(0).unicode(), 0x4E00) << lang;
        }
        // Another seed gives other words.
        spec.seed = 43;
        EXPECT_NE(renderPage(spec, 4.0).lines[2].text, a.lines[2].text);
    }
}

TEST(SceneRenderer, BarcodesKeepTextOutOfTheirPlace) {
    PageSpec spec;
    spec.barcodes.push_back({"QRCode", "folio-1", QRectF(20, 60, 40, 40)});
    spec.barcodes.push_back({"Code128", "AB-1234", QRectF(20, 150, 90, 18)});
    spec.barcodes.push_back({"NoSuchFormat", "x", QRectF(20, 120, 20, 20)});
    const FlatPage page = renderPage(spec, 5.0);
    ASSERT_EQ(page.barcodes.size(), 2u);  // the unknown format is left out
    for (const BarcodeMark& b : page.barcodes)
        for (const TextLine& l : page.lines)
            EXPECT_FALSE(b.box.intersects(l.box)) << l.text.toStdString();
    // The QR code's centre has black modules.
    cv::Mat grey;
    cv::cvtColor(page.image, grey, cv::COLOR_BGR2GRAY);
    const QRectF qr = page.barcodes[0].box;
    double minV = 0;
    cv::minMaxLoc(grey(cv::Rect(static_cast<int>(qr.x()), static_cast<int>(qr.y()),
                                static_cast<int>(qr.width()), static_cast<int>(qr.height()))),
                  &minV);
    EXPECT_LT(minV, 40);
}

namespace {

// How a laid-out page is illustrated, told from its pictures and paper.
enum class Layout { TextOnly, Inside, WithinMargins, FullBleed, Bleeding, DarkPage };

Layout layoutOf(const PageSpec& laid) {
    const QRectF page(QPointF(0, 0), laid.sizeMm);
    if (laid.paper.lightness() < 100)
        return Layout::DarkPage;
    if (laid.pictures.empty())
        return Layout::TextOnly;
    const QRectF r = laid.pictures.front().rectMm;
    if (r.contains(page))
        return Layout::FullBleed;
    if (!page.contains(r))
        return Layout::Bleeding;
    return r.height() > 0.7 * page.height() ? Layout::WithinMargins : Layout::Inside;
}

// Colourfulness (max - min of the channels) averaged over a rectangle of a page image.
double chroma(const cv::Mat& img, const QRectF& r) {
    const cv::Rect box = cv::Rect(cvRound(r.x()), cvRound(r.y()), cvRound(r.width()), cvRound(r.height())) &
                         cv::Rect(0, 0, img.cols, img.rows);
    double sum = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) {
            const cv::Vec3b c = img.at<cv::Vec3b>(y, x);
            sum += std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
        }
    return sum / std::max(1, box.area());
}

}  // namespace

TEST(SceneRenderer, IllustratedPagesShowTheirPicturesWhereTheTruthSaysAndKeepTextOut) {
    // Every layout turns up among the first seeds; each page is drawn as its layout says.
    std::map<Layout, int> seen;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        PageSpec spec;
        spec.seed = seed;
        spec.pageNumber = 12;
        spec.illustrated = true;
        const PageSpec laid = laidOutPage(spec);
        EXPECT_EQ(laidOutPage(spec).pictures.size(), laid.pictures.size()) << "the same every time";
        const Layout layout = layoutOf(laid);
        ++seen[layout];
        const FlatPage page = renderPage(spec, 1.2);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", layout " + std::to_string(static_cast<int>(layout)));
        ASSERT_EQ(page.pictures.size(), laid.pictures.size());
        const QRectF whole(0, 0, page.image.cols, page.image.rows);
        for (const QRectF& pic : page.pictures) {
            EXPECT_TRUE(whole.contains(pic));
            for (const TextLine& l : page.lines)
                EXPECT_FALSE(pic.intersects(l.box)) << l.text.toStdString();
        }
        cv::Mat grey;
        cv::cvtColor(page.image, grey, cv::COLOR_BGR2GRAY);
        switch (layout) {
        case Layout::TextOnly:
            EXPECT_GT(page.lines.size(), 15u);
            EXPECT_LT(chroma(page.image, whole), 12);
            break;
        case Layout::FullBleed:
            EXPECT_EQ(page.pictures.front(), whole);
            EXPECT_LE(page.lines.size(), 1u) << "no text on a plate";
            break;
        case Layout::DarkPage:
            EXPECT_LT(cv::mean(grey)[0], 110);
            break;
        case Layout::Inside:
        case Layout::WithinMargins:
        case Layout::Bleeding:
            break;
        }
        if (!page.pictures.empty() && layout != Layout::DarkPage) {
            const QRectF pic = page.pictures.front();
            // A picture is not paper: coloured or darker than the page around it.
            cv::Scalar mean = cv::mean(grey(cv::Rect(cvRound(pic.x()), cvRound(pic.y()), cvRound(pic.width()),
                                                     cvRound(pic.height()))));
            EXPECT_TRUE(chroma(page.image, pic) > 25 || mean[0] < 200) << chroma(page.image, pic) << " " << mean[0];
        }
    }
    for (Layout l : {Layout::TextOnly, Layout::Inside, Layout::WithinMargins, Layout::FullBleed, Layout::Bleeding,
                     Layout::DarkPage})
        EXPECT_GE(seen[l], 2) << "layout " << static_cast<int>(l);
    // A page of a text-only book has none.
    PageSpec plain;
    plain.seed = 5;
    EXPECT_TRUE(renderPage(plain, 1.2).pictures.empty());
}

TEST(SceneRenderer, FlatDocumentTruthMatchesThePicture) {
    for (double angle : {0.0, 12.0, -30.0}) {
        FlatDocumentSpec spec = defaultFlatDocument(3);
        spec.angleDeg = angle;
        spec.coverage = 0.7;
        const Rendered r = makeFlatDocument(spec)->render(QSize(800, 600));
        ASSERT_EQ(r.image.size(), cv::Size(800, 600));
        ASSERT_EQ(r.truth.pages.size(), 1u);
        const PageTruth& p = r.truth.pages[0];
        EXPECT_DOUBLE_EQ(p.angleDeg, angle);
        ASSERT_EQ(p.outline.size(), 4u);
        const QPointF c = centroid(p.outline);
        for (QPointF corner : p.outline) {
            const QPointF in = unitTowards(corner, c);
            EXPECT_GT(meanAround(r.image, corner + in * 8, 1), 150) << angle;
            EXPECT_LT(meanAround(r.image, corner - in * 8, 1), 80) << angle;
        }
        // The top edge turns counter-clockwise with a positive angle (y grows downwards).
        const QPointF top = p.outline[1] - p.outline[0];
        EXPECT_NEAR(std::atan2(-top.y(), top.x()) * 180 / M_PI, angle, 0.5);
        expectTextWhereTruthSaysSo(r.image, p);
    }
}

TEST(SceneRenderer, SameSeedSamePictureOtherNoiseSeedOnlyNoise) {
    const auto scene = makeFlatDocument(defaultFlatDocument(9));
    const Rendered a = scene->render(QSize(320, 240), 0, 5);
    const Rendered b = scene->render(QSize(320, 240), 0, 5);
    const Rendered c = scene->render(QSize(320, 240), 0, 6);
    EXPECT_EQ(cv::norm(a.image, b.image, cv::NORM_INF), 0);
    const double diff = cv::norm(a.image, c.image, cv::NORM_L1) / (320.0 * 240 * 3);
    EXPECT_GT(diff, 0.5);  // the noise changed
    EXPECT_LT(diff, 6.0);  // but nothing else
}

TEST(SceneRenderer, SpreadIsCurvedAndItsTruthFollowsTheText) {
    SpreadSpec spec = defaultSpread(5);
    spec.tiltDeg = 4;
    const Rendered r = makeSpread(spec)->render(QSize(1000, 750));
    ASSERT_EQ(r.truth.pages.size(), 2u);
    EXPECT_EQ(r.truth.pages[0].pageNumber + 1, r.truth.pages[1].pageNumber);
    for (const PageTruth& p : r.truth.pages) {
        expectTextWhereTruthSaysSo(r.image, p);
        // Just inside the top edge is paper; above it is the cover or the table.
        const QPointF mid = p.topEdge[p.topEdge.size() / 2];
        const QPointF down = unitTowards(mid, p.bottomEdge[p.bottomEdge.size() / 2]);
        EXPECT_GT(meanAround(r.image, mid + down * 4, 1), 140);
        EXPECT_LT(meanAround(r.image, mid - down * 12, 1), 100);
        // The top edge bulges: its middle lies well off the chord between its ends.
        const QLineF chord(p.topEdge.front(), p.topEdge.back());
        double maxDev = 0;
        for (QPointF q : p.topEdge) {
            const QPointF d = chord.p2() - chord.p1();
            const double dev = std::abs((q.x() - chord.p1().x()) * d.y() -
                                        (q.y() - chord.p1().y()) * d.x()) /
                               std::hypot(d.x(), d.y());
            maxDev = std::max(maxDev, dev);
        }
        EXPECT_GT(maxDev, 4.0);
    }
    // The gutter lies between the pages.
    EXPECT_LT(r.truth.pages[0].topEdge.back().x(), r.truth.spine.p1().x());
    EXPECT_GT(r.truth.pages[1].topEdge.back().x(), r.truth.spine.p1().x());
    EXPECT_TRUE(r.truth.hands.empty());

    spec.fingers = true;
    const Rendered f = makeSpread(spec)->render(QSize(1000, 750));
    ASSERT_EQ(f.truth.hands.size(), 2u);
    for (const auto& hand : f.truth.hands) {
        // Most of the outline is skin: reddish, unlike paper, cover and table.
        std::vector<cv::Point> poly;
        for (QPointF q : hand)
            poly.emplace_back(static_cast<int>(q.x()), static_cast<int>(q.y()));
        cv::Mat mask = cv::Mat::zeros(f.image.size(), CV_8UC1);
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, 255);
        int inside = 0, skin = 0;
        for (int y = 0; y < mask.rows; ++y)
            for (int x = 0; x < mask.cols; ++x)
                if (mask.at<uchar>(y, x)) {
                    ++inside;
                    const cv::Vec3b c = f.image.at<cv::Vec3b>(y, x);
                    skin += c[2] > c[0] + 40 && c[2] > 150;
                }
        ASSERT_GT(inside, 100);
        EXPECT_GT(skin, inside / 3);
    }
}

TEST(SceneRenderer, GlassDocumentsLieAtTheirAngles) {
    const GlassSpec spec = defaultGlass(2, 4);
    const Rendered r = makeGlass(spec)->render(QSize(840, 630));
    ASSERT_EQ(r.truth.pages.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const PageTruth& p = r.truth.pages[i];
        EXPECT_DOUBLE_EQ(p.angleDeg, spec.documents[i].angleDeg);
        const QPointF c = centroid(p.outline);
        EXPECT_NEAR(c.x(), spec.documents[i].centreMm.x() * 2.0, 1.0);
        EXPECT_NEAR(c.y(), spec.documents[i].centreMm.y() * 2.0, 1.0);
        const QPointF top = p.outline[1] - p.outline[0];
        EXPECT_NEAR(std::atan2(-top.y(), top.x()) * 180 / M_PI, p.angleDeg, 0.5);
        for (QPointF corner : p.outline)
            EXPECT_GT(meanAround(r.image, corner + unitTowards(corner, c) * 6, 1), 150);
    }
    EXPECT_LT(meanAround(r.image, QPointF(420, 315), 3), 50);  // glass between them
}

TEST(SceneRenderer, SceneKindsByName) {
    struct Case {
        const char* kind;
        size_t pages;
        bool spine;
    };
    const Case cases[] = {{"book", 2, true}, {"page", 1, false}, {"documents", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::unique_ptr<Scene> scene = makeSceneOfKind(QString::fromLatin1(c.kind), 3);
        ASSERT_TRUE(scene);
        const Rendered r = scene->render(QSize(1600, 1200));
        ASSERT_EQ(r.truth.pages.size(), c.pages);
        EXPECT_EQ(!r.truth.spine.isNull(), c.spine);
        for (const PageTruth& p : r.truth.pages)
            expectTextWhereTruthSaysSo(r.image, p);
    }
    // The same kind and seed give the same picture.
    EXPECT_EQ(cv::norm(makeSceneOfKind("documents", 3)->render(QSize(320, 240)).image,
                       makeSceneOfKind("documents", 3)->render(QSize(320, 240)).image, cv::NORM_INF),
              0);
    for (const char* unknown : {"", "Book", "glass", "documents "})
        EXPECT_FALSE(makeSceneOfKind(QString::fromLatin1(unknown))) << unknown;
}

TEST(SceneRenderer, PageTurnRunsThroughItsPhases) {
    PageTurnSpec spec;
    spec.spread = defaultSpread(7);
    spec.frames = 20;
    const auto scene = makePageTurn(spec);
    ASSERT_EQ(scene->frameCount(), 20);
    const int first = spec.spread.left.pageNumber;
    std::vector<TurnPhase> phases;
    cv::Mat firstImage;
    for (int i = 0; i < 20; ++i) {
        const Rendered r = scene->render(QSize(400, 300), i);
        if (phases.empty() || phases.back() != r.truth.phase)
            phases.push_back(r.truth.phase);
        EXPECT_EQ(r.truth.stable, r.truth.hands.empty()) << i;
        if (i == 0) {
            firstImage = r.image;
            EXPECT_EQ(r.truth.pages[0].pageNumber, first);
            EXPECT_EQ(r.truth.pages[1].pageNumber, first + 1);
        }
        if (i == 19) {
            EXPECT_EQ(r.truth.pages[0].pageNumber, first + 2);
            EXPECT_EQ(r.truth.pages[1].pageNumber, first + 3);
            EXPECT_DOUBLE_EQ(r.truth.turnAngleDeg, 180);
        }
        if (r.truth.phase == TurnPhase::Turning) {
            EXPECT_GT(cv::norm(r.image, firstImage, cv::NORM_L1) / (400.0 * 300), 5.0) << i;
        }
    }
    const std::vector<TurnPhase> expected{TurnPhase::Resting, TurnPhase::HandApproaching,
                                          TurnPhase::Turning, TurnPhase::HandLeaving,
                                          TurnPhase::Settled};
    EXPECT_EQ(phases, expected);
}

TEST(SceneRenderer, RendersAnySize) {
    const auto scene = makeFlatDocument(defaultFlatDocument(1));
    for (QSize size : {QSize(64, 48), QSize(5900, 4400)}) {
        const Rendered r = scene->render(size);
        ASSERT_EQ(r.image.cols, size.width());
        ASSERT_EQ(r.image.rows, size.height());
        const PageTruth& p = r.truth.pages[0];
        // The default page covers 85% of the height.
        EXPECT_NEAR(p.outline[3].y() - p.outline[0].y(), 0.85 * size.height(), 1.0);
        const QPointF margin = p.outline[0] + (centroid(p.outline) - p.outline[0]) * 0.05;
        EXPECT_GT(meanAround(r.image, margin, 0), 150);
    }
}

namespace {

bool leavesPicture(const std::vector<QPointF>& edge, QSize size) {
    return std::any_of(edge.begin(), edge.end(),
                       [&](QPointF p) { return p.y() < 0 || p.y() > size.height(); });
}

}  // namespace

// Every hard kind of spread shows its text where its truth says; the kinds said to run past the
// border do, the others keep their pages inside the picture.
TEST(SceneRenderer, SpreadKindsShowWhatTheirTruthSays) {
    const QSize size(900, 672);
    QStringList names;
    for (const SpreadKind& k : spreadKinds()) {
        SCOPED_TRACE(k.name.toStdString());
        names << k.name;
        const Rendered r = makeSpread(k.spec)->render(size, 0, 3);
        ASSERT_EQ(r.truth.pages.size(), 2u);
        bool cut = false;
        for (const PageTruth& p : r.truth.pages) {
            expectTextWhereTruthSaysSo(r.image, p);
            cut = cut || leavesPicture(p.topEdge, size) || leavesPicture(p.bottomEdge, size);
            // The outer corners and the spine's ends stay inside: what leaves is the bulge.
            for (QPointF q : {p.topEdge.front(), p.topEdge.back(), p.bottomEdge.front(), p.bottomEdge.back()}) {
                EXPECT_GE(q.y(), 0);
                EXPECT_LE(q.y(), size.height());
            }
        }
        EXPECT_EQ(cut, k.name.contains("past the border"));
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), static_cast<int>(spreadKinds().size()));
}

// A book moved away from under the camera is seen from the camera above the picture's middle:
// what lies higher moves further in the picture, in proportion to how large it looks.
TEST(SceneRenderer, BookAwayFromTheMiddleIsSeenInPerspective) {
    SpreadSpec spec = defaultSpread(8);
    spec.curl = 0.25;
    const QSize size(1000, 750);
    const Rendered centred = makeSpread(spec)->render(size);
    spec.offset = QPointF(0.1, 0);
    const Rendered moved = makeSpread(spec)->render(size);
    const PageTruth& a = centred.truth.pages[1];
    const PageTruth& b = moved.truth.pages[1];
    // The page keeps its size (the same depth under the camera) wherever it lies.
    for (size_t i = 0; i < a.topEdge.size(); i += 8)
        EXPECT_NEAR(b.bottomEdge[i].y() - b.topEdge[i].y(), a.bottomEdge[i].y() - a.topEdge[i].y(), 0.5) << i;
    // At the spine (low) and a third of the way out (high on the bulge).
    const double h0 = a.bottomEdge[0].y() - a.topEdge[0].y();
    const size_t k = a.topEdge.size() / 3;
    const double hk = a.bottomEdge[k].y() - a.topEdge[k].y();
    ASSERT_GT(hk, h0 * 1.03) << "the bulge is nearer the camera";
    const double s0 = b.topEdge[0].x() - a.topEdge[0].x();
    const double sk = b.topEdge[k].x() - a.topEdge[k].x();
    EXPECT_NEAR(sk / s0, hk / h0, 0.01);
}

// Spreads drawn for seeds (the camera turned off vertical and its lens distorting, pages of many
// sizes, curl shapes and layouts): the same spread for the same seed, both pages inside the
// picture, and the text where the truth says, through the camera's turn and lens.
TEST(SceneRenderer, VariedSpreadsShowWhatTheirTruthSays) {
    const QSize size(960, 704);
    for (uint64_t seed : {3u, 8u, 11u, 5003u}) {
        SCOPED_TRACE(seed);
        const SpreadSpec spec = variedSpread(seed);
        EXPECT_NE(spec.pitchDeg, 0);
        EXPECT_NE(spec.lensK1, 0);
        const Rendered r = makeSpread(spec)->render(size, 0, 2);
        const Rendered again = makeSpread(variedSpread(seed))->render(size, 0, 2);
        EXPECT_EQ(cv::norm(r.image, again.image, cv::NORM_INF), 0);
        ASSERT_EQ(r.truth.pages.size(), 2u);
        for (const PageTruth& p : r.truth.pages) {
            expectTextWhereTruthSaysSo(r.image, p);
            EXPECT_FALSE(leavesPicture(p.topEdge, size) || leavesPicture(p.bottomEdge, size));
        }
    }
    // Chinese books, pictures, two columns, fingers and gloss all come up among few seeds.
    bool chinese = variedSpread(4, "chi_sim").left.language == "chi_sim", columns = false, pictures = false,
         fingers = false, gloss = false;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        const SpreadSpec s = variedSpread(seed);
        columns = columns || s.left.columns == 2;
        pictures = pictures || s.left.columnPictures > 0;
        fingers = fingers || s.fingers;
        gloss = gloss || s.lighting.gloss > 0;
    }
    EXPECT_TRUE(chinese && columns && pictures && fingers && gloss);
}

// A camera turned off vertical sees the book as a keystone: the page's far edge shorter than its
// near one; lens distortion bends straight edges. The text stays where the truth says.
TEST(SceneRenderer, TurnedCameraAndLensMoveThePagesAsTheirTruthSays) {
    const QSize size(1000, 750);
    SpreadSpec spec = defaultSpread(6);
    spec.curl = 0.05;
    const Rendered upright = makeSpread(spec)->render(size);
    struct Case {
        double pitch, roll, k1;
    };
    for (const Case c : {Case{4, 0, 0}, Case{0, -3, 0}, Case{0, 0, 0.03}, Case{-3, 2, -0.03}}) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.roll << " " << c.k1);
        spec.pitchDeg = c.pitch;
        spec.rollDeg = c.roll;
        spec.lensK1 = c.k1;
        const Rendered r = makeSpread(spec)->render(size);
        for (const PageTruth& p : r.truth.pages)
            expectTextWhereTruthSaysSo(r.image, p);
        // The outer edge's length (top to bottom corner) against the spine's, on each page.
        auto ratio = [](const PageTruth& p) {
            const QPointF s = p.bottomEdge.front() - p.topEdge.front(), o = p.bottomEdge.back() - p.topEdge.back();
            return std::hypot(o.x(), o.y()) / std::hypot(s.x(), s.y());
        };
        if (c.roll != 0) {
            // Turned along the width: one outer edge grows against the other.
            const double before = ratio(upright.truth.pages[1]) / ratio(upright.truth.pages[0]);
            const double after = ratio(r.truth.pages[1]) / ratio(r.truth.pages[0]);
            EXPECT_GT(std::abs(after / before - 1), 0.015);
        }
        if (c.pitch != 0) {
            // Turned along the height: the top edge's span against the bottom edge's changes.
            auto span = [](const Rendered& x) {
                return (x.truth.pages[1].topEdge.back().x() - x.truth.pages[0].topEdge.back().x()) /
                       (x.truth.pages[1].bottomEdge.back().x() - x.truth.pages[0].bottomEdge.back().x());
            };
            EXPECT_GT(std::abs(span(r) / span(upright) - 1), 0.015);
        }
        if (c.k1 != 0 && c.pitch == 0) {
            // The middle of the top edge against the chord between its ends: bent by the lens.
            const auto& top = r.truth.pages[1].topEdge;
            const auto& top0 = upright.truth.pages[1].topEdge;
            const QPointF m = top[top.size() / 2], m0 = top0[top0.size() / 2];
            const double sag = m.y() - (top.front().y() + top.back().y()) / 2;
            const double sag0 = m0.y() - (top0.front().y() + top0.back().y()) / 2;
            EXPECT_GT(std::abs(sag - sag0), 1.0);
        }
    }
}

// Two columns and pictures: the text runs in both columns and around the pictures, which are on
// the page; one column and no pictures draw the page as before.
TEST(SceneRenderer, TwoColumnsAndPicturesOnAPage) {
    PageSpec spec;
    spec.sizeMm = QSizeF(210, 297);
    spec.seed = 12;
    const FlatPage plain = renderPage(spec, 4.0);
    spec.columns = 2;
    const FlatPage twoColumns = renderPage(spec, 4.0);
    spec.columnPictures = 2;
    const FlatPage withPictures = renderPage(spec, 4.0);
    const double w = plain.image.cols;
    // Lines of the second column start right of the page's middle; none crosses the middle.
    // (The heading spans the page, the page number sits in its middle.)
    int second = 0;
    for (size_t i = 1; i + 1 < twoColumns.lines.size(); ++i) {
        const TextLine& l = twoColumns.lines[i];
        if (l.box.left() > w / 2)
            ++second;
        else
            EXPECT_LT(l.box.right(), w / 2 + 1) << l.text.toStdString();
    }
    EXPECT_GT(second, 10);
    EXPECT_LT(withPictures.lines.size(), twoColumns.lines.size()) << "text flows around the pictures";
    // The pictures are colourful where paper and text are not.
    cv::Mat hsv;
    cv::cvtColor(withPictures.image, hsv, cv::COLOR_BGR2HSV);
    std::vector<cv::Mat> ch;
    cv::split(hsv, ch);
    EXPECT_GT(cv::countNonZero(ch[1] > 60), 0.02 * withPictures.image.total());
    cv::cvtColor(twoColumns.image, hsv, cv::COLOR_BGR2HSV);
    cv::split(hsv, ch);
    EXPECT_EQ(cv::countNonZero(ch[1] > 60), 0);
}

// A glossy band lifts the picture towards white where it runs, by its strength there, and
// leaves the rest alone.
TEST(SceneRenderer, GlossLiftsABandTowardsWhite) {
    Lighting light;
    light.falloff = 0;
    light.noiseSigma = 0;
    light.gloss = 0.5;
    light.glossX = 0.25;
    light.glossWidth = 0.02;
    cv::Mat img(100, 400, CV_8UC3, cv::Scalar(100, 100, 100));
    applyLighting(img, light, 1);
    EXPECT_NEAR(img.at<cv::Vec3b>(50, 100)[1], 100 + 0.5 * 155, 2) << "the middle of the band";
    EXPECT_EQ(img.at<cv::Vec3b>(50, 300)[1], 100) << "far from it";
    EXPECT_GT(img.at<cv::Vec3b>(50, 100)[1], img.at<cv::Vec3b>(50, 110)[1]);
}
