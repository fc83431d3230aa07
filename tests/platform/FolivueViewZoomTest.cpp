#include "platform/folivue/ViewZoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fs::folivue::ViewZoom;

ViewZoom zoomOf(QSize picture, QSize view) {
    ViewZoom z;
    z.setViewSize(view);
    z.setPictureSize(picture);
    return z;
}

TEST(FolivueViewZoom, TheMouseIsTheNearestPixelCornerOnOrBesideThePicture) {
    // 400 x 300 shown at 2 view pixels per picture pixel from (350, 200) on.
    ViewZoom z = zoomOf({400, 300}, {1100, 700});
    z.setScale(2.0, z.viewCentre());
    ASSERT_EQ(z.toView(QPointF(0, 0)), QPointF(150, 50));
    struct Case {
        QPointF view;
        QPoint grid, onPicture;
    };
    const Case cases[] = {
        {{150, 50}, {0, 0}, {0, 0}},
        {{150.9, 50.9}, {0, 0}, {0, 0}},        // 0.45 of a pixel: the corner before it
        {{151.1, 51.1}, {1, 1}, {1, 1}},        // 0.55: the one after
        {{171, 60.99}, {11, 5}, {11, 5}},       // halves go up
        {{950, 650}, {400, 300}, {400, 300}},   // the far corner
        {{120, 20}, {-15, -15}, {0, 0}},        // beside the picture
        {{1000, 700}, {425, 325}, {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.x() << "," << c.view.y());
        EXPECT_EQ(z.toPictureGrid(c.view), c.grid);
        EXPECT_EQ(z.toPictureGrid(c.view, true), c.onPicture);
    }
}

TEST(FolivueViewZoom, FitAndZoomStepsTable) {
    // Zoom steps about the view's centre, one after the other, from the fitted picture.
    struct Case {
        QSize picture, view;
        std::vector<int> steps;
        double scale;
        QRectF inView;  // the whole picture in view coordinates
        bool fitted;
    };
    const Case cases[] = {
        // A camera spread in the 1100 x 700 window's view: the height limits the fit.
        {{5900, 4400}, {1100, 700}, {}, 0.159091, {80.682, 0, 938.636, 700}, true},
        {{5900, 4400}, {1100, 700}, {1}, 0.198864, {-36.648, -87.5, 1173.295, 875}, false},
        {{5900, 4400}, {1100, 700}, {3}, 0.310724, {-366.637, -333.594, 1833.274, 1367.188}, false},
        // Zooming out stops at the fit, which is a fit again.
        {{5900, 4400}, {1100, 700}, {-1}, 0.159091, {80.682, 0, 938.636, 700}, true},
        // Zooming in stops at 8 view pixels per picture pixel.
        {{5900, 4400}, {1100, 700}, {40}, 8.0, {-23050, -17250, 47200, 35200}, false},
        {{5900, 4400}, {1920, 1080}, {2, -1}, 0.306818, {54.886, -135, 1810.227, 1350}, false},
        // A portrait page in a half view: the height limits it too, centred across.
        {{2950, 4400}, {640, 900}, {}, 0.204545, {18.295, 0, 603.409, 900}, true},
        {{2950, 4400}, {640, 900}, {4}, 0.499379, {-416.583, -648.633, 1473.167, 2197.266}, false},
        // A picture smaller than the view is fitted larger, and zooms out to 1:1 at most.
        {{400, 300}, {1100, 700}, {-1}, 1.866667, {176.667, 70, 746.667, 560}, false},
        {{400, 300}, {1100, 700}, {-5}, 1.0, {350, 200, 400, 300}, false},
        {{400, 300}, {1100, 700}, {2}, 3.645833, {-179.167, -196.875, 1458.333, 1093.75}, false},
    };
    for (const Case& c : cases) {
        ViewZoom z = zoomOf(c.picture, c.view);
        for (int s : c.steps)
            z.zoomSteps(s, z.viewCentre());
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " in "
                                        << c.view.width() << "x" << c.view.height());
        EXPECT_NEAR(z.scale(), c.scale, 1e-5);
        const QRectF r = z.pictureInView();
        EXPECT_NEAR(r.x(), c.inView.x(), 1e-2);
        EXPECT_NEAR(r.y(), c.inView.y(), 1e-2);
        EXPECT_NEAR(r.width(), c.inView.width(), 1e-2);
        EXPECT_NEAR(r.height(), c.inView.height(), 1e-2);
        EXPECT_EQ(z.isFitted(), c.fitted);
    }
}

TEST(FolivueViewZoom, ZoomKeepsThePointUnderTheAnchor) {
    ViewZoom z = zoomOf({5900, 4400}, {1100, 700});
    z.setScale(1.0, z.viewCentre());
    // Anywhere inside the view, as long as the picture need not be held at an edge.
    for (const QPointF anchor : {QPointF(200, 150), QPointF(900, 600), QPointF(550, 20)}) {
        for (int steps : {1, 2, -1, 3, -2}) {
            const QPointF before = z.toPicture(anchor);
            z.zoomSteps(steps, anchor);
            const QPointF after = z.toPicture(anchor);
            EXPECT_NEAR(after.x(), before.x(), 1e-6);
            EXPECT_NEAR(after.y(), before.y(), 1e-6);
        }
    }
    // Near an edge the picture stays within bounds instead: no gap opens.
    ViewZoom edge = zoomOf({5900, 4400}, {1100, 700});
    edge.zoomSteps(1, QPointF(0, 0));
    EXPECT_LE(edge.offset().x(), 0.0);
    EXPECT_GE(edge.pictureInView().right(), 1100.0);
}

TEST(FolivueViewZoom, PanningStopsAtThePictureEdges) {
    ViewZoom z = zoomOf({5900, 4400}, {1100, 700});
    z.actualSize();
    EXPECT_DOUBLE_EQ(z.scale(), 1.0);
    // 1:1 keeps the picture's centre in the view's centre.
    EXPECT_NEAR(z.toPicture(z.viewCentre()).x(), 2950, 1e-9);
    z.panBy({100000, 100000});
    EXPECT_EQ(z.offset(), QPointF(0, 0));
    z.panBy({-100000, -100000});
    EXPECT_EQ(z.offset(), QPointF(1100 - 5900, 700 - 4400));
    EXPECT_EQ(z.visiblePicture(), QRectF(4800, 3700, 1100, 700));
    // A fitted picture does not move at all.
    z.fit();
    const QPointF fitted = z.offset();
    z.panBy({-50, 30});
    EXPECT_EQ(z.offset(), fitted);
}

TEST(FolivueViewZoom, ResizingKeepsTheFitOrTheCentre) {
    ViewZoom fitted = zoomOf({5900, 4400}, {1100, 700});
    fitted.setViewSize({640, 900});
    EXPECT_TRUE(fitted.isFitted());
    EXPECT_NEAR(fitted.scale(), 640.0 / 5900, 1e-12);

    ViewZoom zoomed = zoomOf({5900, 4400}, {1100, 700});
    zoomed.setScale(0.5, QPointF(300, 200));
    const QPointF centre = zoomed.toPicture(zoomed.viewCentre());
    zoomed.setViewSize({1300, 800});
    EXPECT_DOUBLE_EQ(zoomed.scale(), 0.5);
    EXPECT_NEAR(zoomed.toPicture(zoomed.viewCentre()).x(), centre.x(), 1e-9);
    EXPECT_NEAR(zoomed.toPicture(zoomed.viewCentre()).y(), centre.y(), 1e-9);
    // A view that grows past the zoomed picture fits it.
    zoomed.setViewSize({6000, 4000});
    EXPECT_TRUE(zoomed.isFitted());

    // Without a picture nothing moves.
    ViewZoom empty = zoomOf({}, {1100, 700});
    empty.zoomSteps(3, {10, 10});
    EXPECT_DOUBLE_EQ(empty.scale(), 1.0);
    EXPECT_TRUE(empty.visiblePicture().isEmpty());
}

}  // namespace
