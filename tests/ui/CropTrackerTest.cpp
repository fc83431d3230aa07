// The crop-frame tracker: points, hit codes, handle drags, grips and bounds.

#include "platform/CropTracker.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using fs::WinRect;
using T = CCropTracker;

// The frame (100, 100, 300, 200) inside (0, 0, 640, 480).
CCropTracker tracker(WinRect frame = {100, 100, 300, 200}, WinRect bound = {0, 0, 640, 480}) {
    // The default frame is 200 x 100 with room on every side, and the numbers in the tests below
    // are worked out from it. Only SetRect is called here; tests that want the limits applied
    // without a drag call Constrain themselves.
    CCropTracker t;
    t.SetRect(frame, bound);
    return t;
}

TEST(CropTracker, PointsOfARectangle) {
    CCropTracker t;
    // A tracker that was never given a rectangle has no points; hit tests and drags must cope with
    // that.
    EXPECT_EQ(t.GetSize(), 0);
    EXPECT_EQ(t.HitTest(150, 150), T::kHitNone);
    t.MoveHandle(T::kHitInside, 5, 5, 0, 0);  // nothing without points
    EXPECT_EQ(t.GetSize(), 0);

    t = tracker();
    // Clockwise from the top-left corner, corners at even indexes and edge middles at odd ones,
    // with code = index + 2. The top middle is at x (100 + 300) / 2 = 200.
    const CCropHandlePoint expected[] = {
        {100, 100, 2}, {200, 100, 3}, {300, 100, 4}, {300, 150, 5},
        {300, 200, 6}, {200, 200, 7}, {100, 200, 8}, {100, 150, 9},
    };
    // Stops the test here on a wrong count, since the loop reads eight points.
    ASSERT_EQ(t.GetSize(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t.GetAt(i).x, expected[i].x) << i;
        EXPECT_EQ(t.GetAt(i).y, expected[i].y) << i;
        EXPECT_EQ(t.GetAt(i).code, expected[i].code) << i;
    }
    EXPECT_EQ(t.GetFrameRect(), (WinRect{100, 100, 300, 200}));
    EXPECT_EQ(t.m_nBoundWidth, 640);
    EXPECT_EQ(t.m_nBoundHeight, 480);
    t.RemoveAllPoints();
    EXPECT_EQ(t.GetSize(), 0);
}

TEST(CropTracker, HandleSquaresLieInsideTheFrame) {
    const CCropTracker t = tracker();
    // Each square is 6 x 6 with right and bottom exclusive. Its offset from its point depends on
    // the side: 0 at the left and top, -5 at the right and bottom, -3 along the top middle and -2
    // along the other middles. The right-hand squares thus end with pixel 300, the frame's own
    // edge.
    const WinRect expected[] = {
        {100, 100, 106, 106}, {197, 100, 203, 106}, {295, 100, 301, 106}, {295, 148, 301, 154},
        {295, 195, 301, 201}, {198, 195, 204, 201}, {100, 195, 106, 201}, {100, 148, 106, 154},
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.GetHandleRect(t.GetAt(i)), expected[i]) << i;
    // A grip's box ends at its grip line: left 100 + grip 10 = 110, and on the other side right
    // 300 - 10 = 290.
    EXPECT_EQ(t.GetLeftGripRect(), (WinRect{100, 150, 110, 160}));
    EXPECT_EQ(t.GetRightGripRect(), (WinRect{290, 150, 300, 160}));
}

TEST(CropTracker, HitCodes) {
    const CCropTracker t = tracker();
    struct Case {
        int x, y, code;
    };
    // Handles are tried before grips: (102, 150) lies in both the left square and the left grip
    // box and gives kHitLeft. Ends are exclusive, so 105 is still in the corner square and 106 is
    // not, and y 160 is just below the grip box.
    const Case cases[] = {
        {100, 100, T::kHitTopLeft},  // a corner square wins over the inside
        {105, 105, T::kHitTopLeft},   {106, 106, T::kHitInside},
        {200, 103, T::kHitTop},       {298, 101, T::kHitTopRight},
        {300, 150, T::kHitRight},     {300, 200, T::kHitBottomRight},
        {200, 198, T::kHitBottom},    {101, 199, T::kHitBottomLeft},
        {102, 150, T::kHitLeft},
        {109, 155, T::kHitLeftGrip},  // 55 below the top, just left of the left grip line
        {110, 155, T::kHitInside},    {290, 159, T::kHitRightGrip},
        {289, 159, T::kHitInside},    {295, 160, T::kHitInside},
        {99, 150, T::kHitNone},       {301, 150, T::kHitNone},
        {200, 99, T::kHitNone},       {200, 201, T::kHitNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.HitTest(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST(CropTracker, HandleDrags) {
    struct Case {
        const char* name;
        // dx, dy is a movement and serves the whole-frame drag; x, y is the target point and
        // serves corners and edges. An edge uses just one coordinate of it: the top edge dragged
        // to (123, 40) takes only the 40.
        int code, dx, dy, x, y;
        WinRect frame;
    };
    // The side opposite the handle stays put, and the frame keeps at least 20 x 10. The 20 is the
    // two grips of 10 together. Top-left dragged to x 350 therefore stops at 300 - 20 = 280, and
    // dragged to y 260 it stops at 200 - 10 = 190.
    const Case cases[] = {
        {"top-left to a point", T::kHitTopLeft, 0, 0, 120, 90, {120, 90, 300, 200}},
        {"top-left past the top-right corner", T::kHitTopLeft, 0, 0, 350, 100,
         {280, 100, 300, 200}},
        {"top-left below the bottom", T::kHitTopLeft, 0, 0, 100, 260, {100, 190, 300, 200}},
        {"top-left beyond the bounds", T::kHitTopLeft, 0, 0, -20, -5, {0, 0, 300, 200}},
        {"top edge", T::kHitTop, 0, 0, 123, 40, {100, 40, 300, 200}},
        {"top edge below the bottom", T::kHitTop, 0, 0, 200, 400, {100, 190, 300, 200}},
        {"top-right past the left", T::kHitTopRight, 0, 0, 50, 120, {100, 120, 120, 200}},
        {"top-right beyond the bounds", T::kHitTopRight, 0, 0, 700, -3, {100, 0, 640, 200}},
        {"right edge", T::kHitRight, 0, 0, 400, 10, {100, 100, 400, 200}},
        {"right edge beyond the bounds", T::kHitRight, 0, 0, 900, 150, {100, 100, 640, 200}},
        {"bottom-right above the top", T::kHitBottomRight, 0, 0, 310, 50, {100, 100, 310, 110}},
        {"bottom-right beyond the bounds", T::kHitBottomRight, 0, 0, 650, 500,
         {100, 100, 640, 480}},
        {"bottom edge", T::kHitBottom, 0, 0, 0, 250, {100, 100, 300, 250}},
        {"bottom edge above the top", T::kHitBottom, 0, 0, 0, 20, {100, 100, 300, 110}},
        {"bottom edge beyond the bounds", T::kHitBottom, 0, 0, 0, 999, {100, 100, 300, 480}},
        {"bottom-left past the right", T::kHitBottomLeft, 0, 0, 299, 240, {280, 100, 300, 240}},
        {"bottom-left beyond the bounds", T::kHitBottomLeft, 0, 0, -8, 600, {0, 100, 300, 480}},
        {"left edge", T::kHitLeft, 0, 0, 60, 0, {60, 100, 300, 200}},
        {"left edge past the right", T::kHitLeft, 0, 0, 295, 0, {280, 100, 300, 200}},
        {"whole frame", T::kHitInside, 15, -20, 0, 0, {115, 80, 315, 180}},
        {"unknown code", 12, 15, -20, 0, 0, {100, 100, 300, 200}},
    };
    for (const Case& c : cases) {
        // A fresh tracker per case, because a drag changes the frame that the expected values
        // start from.
        CCropTracker t = tracker();
        t.MoveHandle(c.code, c.dx, c.dy, c.x, c.y);
        EXPECT_EQ(t.GetFrameRect(), c.frame) << c.name;
        // The corners stay an axis-aligned rectangle.
        EXPECT_EQ(t.GetAt(0).y, t.GetAt(2).y) << c.name;
        // Indexes 0, 2, 4 and 6 are the corners. A rectangle holds four numbers and the corners
        // eight, so one corner out of step could go unnoticed in GetFrameRect.
        EXPECT_EQ(t.GetAt(2).x, t.GetAt(4).x) << c.name;
        EXPECT_EQ(t.GetAt(4).y, t.GetAt(6).y) << c.name;
        EXPECT_EQ(t.GetAt(6).x, t.GetAt(0).x) << c.name;
    }
}

TEST(CropTracker, MovingAgainstABoundKeepsTheSize) {
    CCropTracker t = tracker();
    // The left side would land on -50, so the whole frame is pushed back by 50 and stays 200 wide.
    // The moves below continue from this position.
    t.MoveHandle(T::kHitInside, -150, 0, 0, 0);
    EXPECT_EQ(t.GetFrameRect(), (WinRect{0, 100, 200, 200}));
    t.MoveHandle(T::kHitInside, 1000, 1000, 0, 0);
    EXPECT_EQ(t.GetFrameRect(), (WinRect{440, 380, 640, 480}));
    t.MoveHandle(T::kHitInside, 0, -1000, 0, 0);
    EXPECT_EQ(t.GetFrameRect(), (WinRect{440, 0, 640, 100}));

    // A frame wider than the bounds is cut to the bounds' width.
    CCropTracker wide = tracker({-50, 10, 700, 60}, {0, 0, 640, 480});
    // 750 pixels cannot fit into 640 by shifting, so here the width gives way; the height already
    // fits and is kept.
    wide.Constrain();
    EXPECT_EQ(wide.GetFrameRect(), (WinRect{0, 10, 640, 60}));
}

TEST(CropTracker, Grips) {
    CCropTracker t = tracker();
    t.MoveHandle(T::kHitLeftGrip, 30, 0, 0, 0);
    EXPECT_EQ(t.m_nLeftGrip, 40);
    // With the grip at 40 its box has moved along to 130..140.
    EXPECT_EQ(t.HitTest(135, 155), T::kHitLeftGrip);
    t.MoveHandle(T::kHitLeftGrip, -100, 0, 0, 0);
    // 40 - 100 would be negative; a grip stops at its minimum of 10.
    EXPECT_EQ(t.m_nLeftGrip, 10);
    t.MoveHandle(T::kHitRightGrip, -50, 0, 0, 0);  // dragging left widens the right grip
    EXPECT_EQ(t.m_nRightGrip, 60);
    t.MoveHandle(T::kHitRightGrip, 500, 0, 0, 0);
    EXPECT_EQ(t.m_nRightGrip, 10);
    // Grips never reach past each other: together they are at most the frame's width.
    t.MoveHandle(T::kHitLeftGrip, 500, 0, 0, 0);
    // The frame is 200 wide and the right grip holds 10, which leaves 190. The right grip then has
    // no room to grow in the next step.
    EXPECT_EQ(t.m_nLeftGrip, 190);
    t.MoveHandle(T::kHitRightGrip, -500, 0, 0, 0);
    EXPECT_EQ(t.m_nRightGrip, 10);
    // The grips set the frame's narrowest width.
    t.MoveHandle(T::kHitRight, 0, 0, 0, 0);
    // The grips now need 190 + 10 = 200, the full width, so dragging the right edge to x 0 cannot
    // move it.
    EXPECT_EQ(t.GetFrameRect(), (WinRect{100, 100, 300, 200}));
    // SetRect brings the grips back.
    t.SetRect({10, 10, 100, 100}, {0, 0, 640, 480});
    EXPECT_EQ(t.m_nLeftGrip, 10);
    EXPECT_EQ(t.m_nRightGrip, 10);
}

TEST(CropTracker, NarrowBoundsShrinkTheGrips) {
    // Two grips of 10 need 20 pixels but the bounds offer 8. The grips yield, to 8 / 2 = 4 each,
    // so that the frame can stay within the bounds.
    CCropTracker t = tracker({0, 0, 100, 50}, {0, 0, 8, 100});
    t.Constrain();
    EXPECT_EQ(t.m_nLeftGrip, 4);
    EXPECT_EQ(t.m_nRightGrip, 4);
    EXPECT_EQ(t.GetFrameRect(), (WinRect{0, 0, 8, 50}));

    // With room, a handle drag leaves the grips at 10 and the frame 20 wide.
    CCropTracker wide = tracker({0, 0, 100, 50}, {0, 0, 640, 480});
    // x 3 is below the minimum width, so the edge stops at 20.
    wide.MoveHandle(T::kHitRight, 0, 0, 3, 0);
    wide.Constrain();
    EXPECT_EQ(wide.m_nLeftGrip, 10);
    EXPECT_EQ(wide.m_nRightGrip, 10);
    EXPECT_EQ(wide.GetFrameRect(), (WinRect{0, 0, 20, 50}));
}

TEST(CropTracker, RubberBand) {
    CCropTracker t = tracker({50, 60, 51, 61}, {0, 0, 640, 480});
    // The first pair is the corner where the drag began, the second the current one. The two other
    // corners are in neither pair, so points 6 and 2 are checked as well.
    t.SetDragRect(50, 60, 200, 150);
    EXPECT_EQ(t.GetFrameRect(), (WinRect{50, 60, 200, 150}));
    EXPECT_EQ(t.GetAt(6).x, 50);
    EXPECT_EQ(t.GetAt(2).y, 60);
    t.SetDragRect(50, 60, 900, 700);
    EXPECT_EQ(t.GetFrameRect(), (WinRect{50, 60, 640, 480}));
}

TEST(CropTracker, DrawsTheOutlineAfterConstraining) {
    QImage img(100, 80, QImage::Format_RGB32);
    img.fill(Qt::black);
    CCropTracker t = tracker({10, 10, 60, 50}, {0, 0, 100, 80});
    // The drag puts the top middle point at the cursor's x as well as its y.
    t.MoveHandle(T::kHitTop, 0, 0, 57, 20);  // the top middle is off its edge until drawn
    EXPECT_EQ(t.GetAt(1).x, 57);
    {
        // The painter has its own block so that it has finished before the pixels are read.
        QPainter p(&img);
        t.Draw(&p, 1.0f);
    }
    // Drawing constrains the frame first, which puts the point back in the middle: (10 + 60) / 2 =
    // 35.
    EXPECT_EQ(t.GetAt(1).x, 35);
    const QRgb green = qRgb(0, 255, 0);
    EXPECT_EQ(img.pixel(30, 20), green);  // top edge
    EXPECT_EQ(img.pixel(60, 35), green);  // right edge
    EXPECT_EQ(img.pixel(10, 35), green);  // left edge
    EXPECT_EQ(img.pixel(35, 35), qRgb(0, 0, 0));  // inside stays
    // Black here shows that the outline follows the dragged top at y 20 and not the one given to
    // SetRect.
    EXPECT_EQ(img.pixel(35, 10), qRgb(0, 0, 0));  // where the top was

    // A zoom of 0.25 draws 4 pixels wide; a null painter draws nothing.
    QImage zoomed(100, 80, QImage::Format_RGB32);
    zoomed.fill(Qt::black);
    {
        QPainter p(&zoomed);
        // The line width is 1 / zoom, so 1 / 0.25 = 4.
        t.Draw(&p, 0.25f);
    }
    // y 21 is one pixel below the top edge: the wide line covers it, while the line drawn at zoom
    // 1 leaves it black.
    EXPECT_EQ(zoomed.pixel(35, 21), green);
    EXPECT_EQ(img.pixel(35, 21), qRgb(0, 0, 0));
    // No result to compare: the test passes if the call returns.
    t.Draw(nullptr, 1.0f);
}

}  // namespace
