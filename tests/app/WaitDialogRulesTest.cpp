#include "app/WaitDialogRules.h"

#include <gtest/gtest.h>

namespace {

TEST(WaitDialogLayout, PlacesAnimationTextAndCancel) {
    struct Case {
        const char* name;
        QSize anim, closeNormal, cancelImage;
        QSize client;
        QRect animation, textBand, cancel;
    };
    const std::vector<Case> cases = {
        {"our skins", {64, 64}, {52, 30}, {28, 28}, {104, 104}, {20, 20, 64, 64}, {0, 84, 104, 20},
         {76, 0, 28, 28}},
        {"wide close picture", {100, 80}, {120, 120}, {28, 28}, {140, 120}, {20, 20, 100, 80},
         {0, 100, 140, 20}, {78, 0, 28, 28}},
        // A button picture larger than the dialog stays inside it.
        {"large button", {10, 10}, {52, 30}, {80, 70}, {50, 50}, {20, 20, 10, 10}, {0, 30, 50, 20},
         {0, 0, 50, 50}},
        {"no button pictures", {64, 64}, {}, {28, 28}, {104, 104}, {20, 20, 64, 64}, {0, 84, 104, 20},
         {}},
        // Without an animation the dialog keeps its template size and still shows the text.
        {"no animation", {}, {52, 30}, {28, 28}, {145, 178}, {}, {0, 158, 145, 20},
         {117, 0, 28, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto l = fs::WaitDialogLayout::Compute(c.anim, 40, c.closeNormal, c.cancelImage);
        EXPECT_EQ(l.client, c.client);
        EXPECT_EQ(l.animation, c.animation);
        EXPECT_EQ(l.textBand, c.textBand);
        EXPECT_EQ(l.cancel, c.cancel);
    }
}

TEST(WaitCloseGate, RefusesCloseUntilTheJobHasReturnedAndItsOffersAreDone) {
    fs::CWaitCloseGate g;
    EXPECT_FALSE(g.AcceptsCloseRequest());
    EXPECT_FALSE(g.ShouldCloseNow());

    // Two offers posted before the job's end; the first is done, the second still on its way.
    g.SetOffersPosted(2);
    g.OfferDone();
    g.JobReturned(true);
    EXPECT_FALSE(g.AcceptsCloseRequest());
    EXPECT_FALSE(g.ShouldCloseNow());
    g.OfferDone();
    EXPECT_TRUE(g.AcceptsCloseRequest());
    EXPECT_TRUE(g.ShouldCloseNow());
}

TEST(WaitCloseGate, AJobThatReturnsUnfinishedWaitsForARequest) {
    fs::CWaitCloseGate g;
    g.JobReturned(false);  // WMode_AutoFocusOn
    EXPECT_FALSE(g.ShouldCloseNow());
    EXPECT_TRUE(g.AcceptsCloseRequest());
}

}  // namespace
