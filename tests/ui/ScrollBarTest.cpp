#include "platform/Messages.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FScrollBar.h"
#include "ui/ScrollModel.h"
#include "ui/SkinImage.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

using fs::ScrollModel;

// A vertical bar 13 x 226: arrows of 13, a 200-pixel track.
ScrollModel bar(int min, int max, unsigned page, int pos) {
    ScrollModel m(true);
    m.Layout(QSize(13, 226));
    m.SetRange(min, max);
    m.SetPage(page);
    m.SetPos(pos);
    return m;
}

TEST(ScrollModel, LineStepsStopAtTheLastPage) {
    ScrollModel m = bar(0, 1000, 200, 790);
    auto e = m.ScrollDown(false);
    EXPECT_EQ(m.GetPos(), 795);
    EXPECT_EQ(e.report, 795);
    e = m.ScrollDown(false);
    EXPECT_EQ(m.GetPos(), 800);
    EXPECT_EQ(e.report, 800);
    // At the end: the current position is reported again, unchanged.
    e = m.ScrollDown(false);
    EXPECT_EQ(m.GetPos(), 800);
    EXPECT_EQ(e.report, 800);
}

TEST(ScrollModel, PageStepsAreTenUnitsAndReportsAreClamped) {
    ScrollModel m = bar(0, 1000, 200, 798);
    auto e = m.Scroll(fs::SB_PAGEDOWN);
    EXPECT_EQ(m.GetPos(), 808);  // the bar itself only keeps [min, max]
    EXPECT_EQ(e.report, 800);    // the owner gets [0, max - page]

    m.SetPos(3);
    e = m.Scroll(fs::SB_LINEUP);
    EXPECT_EQ(m.GetPos(), 0);
    EXPECT_EQ(e.report, 0);
    e = m.ScrollUp(true);  // already at 0: SB_TOP
    EXPECT_EQ(e.report, 0);

    // A thumb track reports without moving the bar.
    e = m.Scroll(fs::SB_THUMBTRACK, 450);
    EXPECT_EQ(e.report, 450);
    EXPECT_EQ(m.GetPos(), 0);
    e = m.Scroll(fs::SB_THUMBPOSITION, 450);
    EXPECT_EQ(m.GetPos(), 450);
}

TEST(ScrollModel, ScrollInfoKeepsMaxAndPositionInRange) {
    ScrollModel m = bar(0, 100, 10, 50);
    m.SetRange(200, 100);
    EXPECT_EQ(m.Info().nMax, 200);
    EXPECT_EQ(m.GetPos(), 200);
    m.SetRange(0, 100);
    EXPECT_EQ(m.GetPos(), 100);
    EXPECT_EQ(m.SetPos(500), 100);  // returns the previous position
    EXPECT_EQ(m.GetPos(), 100);
    EXPECT_EQ(m.GetMaxScrollPos(), 90);
    EXPECT_EQ(m.SetPos(-5), 100);
    EXPECT_EQ(m.GetPos(), 0);
}

TEST(ScrollModel, ThumbLengthAndPlace) {
    // Page not smaller than the range: the thumb fills the track.
    EXPECT_EQ(bar(0, 100, 100, 0).ThumbLen(), 200);
    EXPECT_EQ(bar(0, 0, 0, 0).ThumbLen(), 200);
    // No page: 20 pixels.
    EXPECT_EQ(bar(0, 1000, 0, 0).ThumbLen(), 20);
    // Proportional, but at least 20: 200 x 100 / 10000 = 2 -> 20.
    EXPECT_EQ(bar(0, 10000, 100, 0).ThumbLen(), 20);
    ScrollModel m = bar(0, 1000, 200, 400);
    EXPECT_EQ(m.ThumbLen(), 40);
    // Start = 13 + (200 - 40) x 400 / 800.
    EXPECT_EQ(m.Thumb(), QRect(0, 93, 13, 40));
    m.SetPos(1000);  // beyond max - page: drawn at the end
    EXPECT_EQ(m.Thumb().top(), 173);
    EXPECT_EQ(m.Track(), QRect(0, 13, 13, 200));
    EXPECT_EQ(m.Arrow2(), QRect(0, 213, 13, 13));
}

TEST(ScrollModel, HitTest) {
    ScrollModel m = bar(0, 1000, 200, 400);  // thumb 93..132
    EXPECT_EQ(m.HitTest({6, 5}), SP_Arrow1);
    EXPECT_EQ(m.HitTest({6, 220}), SP_Arrow2);
    EXPECT_EQ(m.HitTest({6, 50}), SP_PageBefore);
    EXPECT_EQ(m.HitTest({6, 100}), SP_Thumb);
    EXPECT_EQ(m.HitTest({6, 150}), SP_PageAfter);
    EXPECT_EQ(m.HitTest({20, 100}), SP_None);
}

TEST(ScrollModel, HoldingOnTheTrackPagesUntilTheThumbReachesTheCursor) {
    ScrollModel m = bar(0, 1000, 200, 0);
    const QPoint cursor(6, 163);
    auto e = m.Press(cursor);
    EXPECT_TRUE(m.TimerOn());
    EXPECT_EQ(e.report, 10);
    int reports = 1;
    for (int tick = 0; tick < 200; ++tick)
        if (m.Tick(cursor).report)
            ++reports;
    // The thumb (13 + pos / 5, 40 high) first covers y = 163 at position 560.
    EXPECT_EQ(m.GetPos(), 560);
    EXPECT_EQ(reports, 56);
    EXPECT_EQ(m.HitTest(cursor), SP_Thumb);
    m.Release(cursor);
    EXPECT_FALSE(m.TimerOn());
    EXPECT_EQ(m.PressedPart(), SP_None);
}

TEST(ScrollModel, HeldArrowRepeatsOnlyWhileTheCursorStaysOnIt) {
    ScrollModel m = bar(0, 1000, 200, 0);
    m.Press({6, 220});
    EXPECT_EQ(m.GetPos(), 5);
    m.Move({6, 100}, true);  // off the arrow: the repeat stops
    EXPECT_FALSE(m.TimerOn());
    EXPECT_FALSE(m.Tick({6, 100}).report);
    m.Move({6, 219}, true);  // back on it
    EXPECT_TRUE(m.TimerOn());
    EXPECT_EQ(m.Tick({6, 219}).report, 10);
    EXPECT_EQ(m.HoverState(), 2);
    m.Release({6, 219});
    EXPECT_EQ(m.HoverState(), 1);
}

TEST(ScrollModel, ThumbDragTracksAndSetsOnRelease) {
    ScrollModel m = bar(0, 1000, 200, 0);  // thumb 13..52, 160 pixels of travel
    m.Press({6, 20});
    EXPECT_EQ(m.PressedPart(), SP_Thumb);
    auto e = m.Move({6, 100}, true);  // 80 pixels down: 800 x 80 / 160
    EXPECT_EQ(e.report, 400);
    EXPECT_EQ(m.GetPos(), 0);  // not set while dragging
    EXPECT_EQ(m.TrackPos(), 400);
    e = m.Move({6, 500}, true);  // far below: clamped to max - page
    EXPECT_EQ(e.report, 800);
    e = m.Release({6, 500});
    EXPECT_EQ(e.report, 800);
    EXPECT_EQ(m.GetPos(), 800);

    // A page as large as the range: the thumb fills the track and a drag reports 0.
    ScrollModel full = bar(0, 100, 100, 0);
    full.Press({6, 100});
    EXPECT_FALSE(full.Move({6, 150}, true).report);
    EXPECT_EQ(full.Release({6, 150}).report, 0);
}

TEST(ScrollModel, HorizontalLayout) {
    ScrollModel m(false);
    m.Layout(QSize(226, 13));
    m.SetRange(0, 1000);
    m.SetPage(200);
    m.SetPos(400);
    EXPECT_EQ(m.Arrow1(), QRect(0, 0, 13, 13));
    EXPECT_EQ(m.Thumb(), QRect(93, 0, 40, 13));
    EXPECT_EQ(m.HitTest({50, 6}), SP_PageBefore);
}

// The owner of a bar: records the position messages it gets.
class ScrollOwner : public fs::MessageWindow<QWidget> {
public:
    std::vector<fs::Message> got;

protected:
    qintptr OnMessage(const fs::Message& m) override {
        got.push_back(m);
        return 0;
    }
};

TEST(FScrollBarWidget, ClicksArePostedToTheOwnerWithThePosition) {
    fs::test::useBuiltResources();
    ScrollOwner owner;
    owner.resize(260, 300);
    FScrollBar sb;
    ASSERT_TRUE(sb.Create(fs::SBS_VERT, QRect(0, 0, 13, 226), &owner, 20000));
    EXPECT_EQ(sb.parentWidget(), &owner);
    EXPECT_TRUE(sb.SetSkin(fs::skinFile(u"ScrollBar\\Vscroll.bmp")));
    EXPECT_FALSE(sb.SetSkin(fs::skinFile(u"ScrollBar\\missing.bmp")));
    sb.SetRange(0, 1000, false);
    sb.SetPage(200, false);
    sb.SetPos(0, true);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(6, 220));
    // A double click on the arrow counts as two presses.
    QTest::mouseDClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(6, 220));
    ASSERT_TRUE(fs::test::waitUntil([&] { return owner.got.size() >= 3; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(owner.got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(owner.got[i].msg, fs::WM_ScrollPosChanged);
        EXPECT_EQ(owner.got[i].wParam, 5u * (i + 1));
        EXPECT_EQ(owner.got[i].lParam, 0);
    }
    EXPECT_EQ(sb.GetPos(), 15);

    // A horizontal bar reports WM_HSCROLL.
    FScrollBar h;
    h.Create(0, QRect(0, 250, 226, 13), &owner, 20001);
    EXPECT_TRUE(h.IsHorizontal());
    h.SetRange(0, 100, false);
    h.SetPage(10, false);
    h.show();
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(220, 256));
    ASSERT_TRUE(fs::test::waitUntil([&] { return owner.got.size() >= 4; }));
    EXPECT_EQ(owner.got[3].msg, fs::WM_HSCROLL);
    EXPECT_EQ(owner.got[3].wParam, 5u);
}

}  // namespace
