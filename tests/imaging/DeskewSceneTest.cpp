// The deskew engine on rendered camera pictures: printed pages with text, uneven light, sensor
// noise and shadows, scored against the renderer's truth.

#include "imaging/DeskewEngine.h"
#include "tests/imaging/DeskewPictures.h"
#include "platform/scene/SceneRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using fs::test::describe;

namespace {

using fs::DeskewCorners;
using fs::DeskewEngine;
using fs::WinRect;

// The renderer turns pages counter-clockwise for positive angles; the engine reports the slope of
// the page's edge with y down, folded into +-45 degrees.
double engineDegrees(double sceneDegrees) {
    double d = -sceneDegrees;
    while (d > 45)
        d -= 90;
    while (d < -45)
        d += 90;
    return d;
}

double degrees(float radians) {
    return radians * 180.0 / std::numbers::pi;
}

// Largest distance from a true corner to the nearest found corner.
double cornerError(const DeskewCorners& found, const std::vector<QPointF>& outline) {
    double worst = 0;
    for (const QPointF& t : outline) {
        double best = 1e9;
        for (const cv::Point& p : found)
            best = std::min(best, std::hypot(p.x - t.x(), p.y - t.y()));
        worst = std::max(worst, best);
    }
    return worst;
}

TEST(DeskewScenes, OnePageOnTheTable) {
    const struct {
        double angle;
        QSize size;
        double tolerance;  // pixels
    } cases[] = {
        {7, {1280, 720}, 3}, {-12, {1280, 720}, 3}, {3, {1600, 1200}, 4}, {-20, {2400, 1800}, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        fs::scene::FlatDocumentSpec spec = fs::scene::defaultFlatDocument(11);
        spec.angleDeg = c.angle;
        spec.coverage = 0.7;
        const fs::scene::Rendered r = fs::scene::makeFlatDocument(spec)->render(c.size);
        ASSERT_EQ(r.truth.pages.size(), 1u);

        float angle = 0;
        DeskewCorners corners{};
        WinRect box{};
        ASSERT_EQ(DeskewEngine().auto_rotate(r.image, angle, corners, box, 0),
                  DeskewEngine::kFound);
        EXPECT_NEAR(degrees(angle), engineDegrees(c.angle), 0.5);
        EXPECT_LE(cornerError(corners, r.truth.pages[0].outline), c.tolerance) << describe(corners);
    }
}

TEST(DeskewScenes, SeveralDocumentsOnTheGlass) {
    for (const int documents : {3, 4}) {
        SCOPED_TRACE(documents);
        const fs::scene::GlassSpec spec = fs::scene::defaultGlass(5, documents);
        const fs::scene::Rendered r = fs::scene::makeGlass(spec)->render(QSize(1280, 960));
        ASSERT_EQ(r.truth.pages.size(), static_cast<size_t>(documents));

        int count = 0;
        std::array<int, 40> flags{};
        std::array<float, 40> angles{};
        std::array<DeskewCorners, 40> corners{};
        std::array<WinRect, 40> boxes{};
        ASSERT_EQ(DeskewEngine().multiAutoRotate(r.image, count, flags, angles, corners, boxes, 2),
                  DeskewEngine::kFound);
        ASSERT_EQ(count, documents);
        // Each true document is found once, with its own angle.
        for (const fs::scene::PageTruth& page : r.truth.pages) {
            int matches = 0;
            for (int i = 0; i < count; ++i) {
                if (cornerError(corners[static_cast<size_t>(i)], page.outline) > 4)
                    continue;
                ++matches;
                EXPECT_NEAR(degrees(angles[static_cast<size_t>(i)]), engineDegrees(page.angleDeg),
                            0.6);
            }
            EXPECT_EQ(matches, 1) << "document " << page.pageNumber;
        }
    }
}

}  // namespace
