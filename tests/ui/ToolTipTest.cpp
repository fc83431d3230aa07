// The tooltip control: registered windows, their texts, and tips drawn in the skin's colours.

#include "ui/SkinPalette.h"
#include "ui/ToolTipCtrl.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

QWidget* shownTip() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return w;
    return nullptr;
}

TEST(ToolTipCtrl, OnlyRegisteredWindowsChangeTheirText) {
    fs::ToolTipCtrl ctrl;
    ctrl.Create();
    QWidget a, b;
    ctrl.AddTool(&a, QStringLiteral("first"));
    ctrl.UpdateTipText(&a, QStringLiteral("second"));
    ctrl.UpdateTipText(&b, QStringLiteral("never"));
    EXPECT_EQ(ctrl.TextOf(&a), QStringLiteral("second"));
    EXPECT_TRUE(b.toolTip().isEmpty());
    EXPECT_FALSE(ctrl.IsRegistered(&b));
}

TEST(ToolTipCtrl, TipsAreDrawnInTheSkinsColours) {
    // The platform's own look first, as before the control exists.
    QToolTip::setPalette(QApplication::palette());
    fs::ToolTipCtrl ctrl;
    ctrl.Create();
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    ctrl.AddTool(&owner, QStringLiteral("Next page"));
    QToolTip::showText(owner.mapToGlobal(QPoint(20, 20)), owner.toolTip(), &owner);
    ASSERT_TRUE(fs::test::waitUntil([] { return shownTip() != nullptr; }));
    const QImage tip = shownTip()->grab().toImage();
    ASSERT_FALSE(tip.isNull());
    // Inside the frame, away from the text: the panels' dark grey.
    EXPECT_EQ(tip.pixelColor(2, tip.height() / 2).rgb(), fs::kWindowBackground.rgb());
    // The text is light on it.
    bool light = false;
    for (int y = 0; y < tip.height() && !light; ++y)
        for (int x = 0; x < tip.width() && !light; ++x)
            light = tip.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(light);
    QToolTip::hideText();
}

}  // namespace
