/*
 * Tests the skinned buttons at three levels: fs functions that turn state flags into a picture,
 * check value, text format or rectangle; widgets rendered to an image whose pixels tell which
 * picture was used; and mouse events sent to live widgets. The painting tests set the state
 * through fields and setters, without events, and can tell pictures apart only because each has
 * its own colour. The input tests go the other way: they send events, then read the same state and
 * count clicked signals. Hover and double clicks are sent through a shown window, the other clicks
 * straight to the widget.
 */
#include "tests/ui/UiTestSupport.h"
#include "ui/ButtonRules.h"
#include "ui/FButton.h"
#include "ui/SkinText.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using fs::PushImage;
using fs::RadioImage;

TEST(ButtonRules, PushButtonPictureByState) {
    struct Case {
        bool pressed, hover, disabled;
        PushImage expected;
    };
    // All eight combinations of the three flags. Disabled beats pressed and pressed beats hover,
    // so {true, true, false} gives Down but {true, true, true} gives Disabled.
    const Case cases[] = {
        {false, false, false, PushImage::Normal}, {false, true, false, PushImage::Hover},
        {true, false, false, PushImage::Down},    {true, true, false, PushImage::Down},
        {false, false, true, PushImage::Disabled}, {false, true, true, PushImage::Disabled},
        {true, false, true, PushImage::Disabled}, {true, true, true, PushImage::Disabled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs::pushImageFor(c.pressed, c.hover, c.disabled), c.expected)
            << c.pressed << c.hover << c.disabled;
        // Unchecked, the toggle button follows the same table; checked it is always down.
        EXPECT_EQ(fs::checkStateImageFor(c.pressed, c.hover, c.disabled, false), c.expected);
        // The check outranks even the disabled flag: {true, true, true} gives Disabled in the
        // unchecked call above and Down here.
        EXPECT_EQ(fs::checkStateImageFor(c.pressed, c.hover, c.disabled, true), PushImage::Down);
    }
}

// The arguments are checked, hover and disabled, in that order.
TEST(ButtonRules, RadioPictureByState) {
    EXPECT_EQ(fs::radioImageFor(false, false, false), RadioImage::Unchecked);
    EXPECT_EQ(fs::radioImageFor(true, false, false), RadioImage::Checked);
    EXPECT_EQ(fs::radioImageFor(false, true, false), RadioImage::UncheckedHover);
    EXPECT_EQ(fs::radioImageFor(true, true, false), RadioImage::CheckedHover);
    // Disabled has a single picture for both check values, so a disabled radio button does not
    // show whether it is checked.
    for (bool checked : {false, true})
        for (bool hover : {false, true})
            EXPECT_EQ(fs::radioImageFor(checked, hover, true), RadioImage::Disabled);
}

// The first argument is the current check, the second picks the rule: true sets the check whatever
// it was, false inverts it. Only a checked toggle therefore ends up unchecked.
TEST(ButtonRules, PressSetsOrTogglesTheCheck) {
    EXPECT_TRUE(fs::checkAfterPress(false, true));
    EXPECT_TRUE(fs::checkAfterPress(true, true));
    EXPECT_TRUE(fs::checkAfterPress(false, false));
    EXPECT_FALSE(fs::checkAfterPress(true, false));
}

TEST(ButtonRules, CaptionFormats) {
    using namespace fs;
    // Left and top have no bit of their own in the Win32 text flags, so a bare DT_SINGLELINE means
    // top-left, and code 3 below means top centre.
    EXPECT_EQ(captionFormat(0, false), DT_SINGLELINE);
    EXPECT_EQ(captionFormat(1, false), DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_EQ(captionFormat(2, false), DT_SINGLELINE | DT_RIGHT);
    EXPECT_EQ(captionFormat(3, false), DT_SINGLELINE | DT_CENTER);
    EXPECT_EQ(captionFormat(4, false), DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
    // Code 5 is bottom-left only where allowed; elsewhere, like any other code, centred.
    EXPECT_EQ(captionFormat(5, true), DT_SINGLELINE | DT_BOTTOM);
    // 0x25 is 0x20 | 0x4 | 0x1: one line, centred both ways, the same value that code 1 gives.
    EXPECT_EQ(captionFormat(5, false), 0x25u);
    EXPECT_EQ(captionFormat(9, true), 0x25u);
    EXPECT_EQ(captionFormat(-1, false), 0x25u);
}

TEST(ButtonRules, PicturePlacement) {
    // Draw mode 1: a 16 x 16 picture in a 20 x 12 control is fitted (scale 0.75, 12 x 12 at 4,0).
    EXPECT_EQ(fs::buttonPictureRect(QRect(0, 0, 20, 12), QSize(16, 16), 1), QRect(4, 0, 12, 12));
    EXPECT_EQ(fs::pictureCtrlRect(QRect(0, 0, 20, 12), QSize(16, 16), 1), QRect(4, 0, 12, 12));
    // In a 40 x 40 control the button centres it, the picture control puts it top-left.
    EXPECT_EQ(fs::buttonPictureRect(QRect(0, 0, 40, 40), QSize(16, 16), 1),
              QRect(12, 12, 16, 16));
    // Mode 1 shrinks but never enlarges here: 40 / 16 would allow a scale of 2.5, yet the picture
    // stays 16 x 16. The button's offset of 12 is (40 - 16) / 2.
    EXPECT_EQ(fs::pictureCtrlRect(QRect(0, 0, 40, 40), QSize(16, 16), 1), QRect(0, 0, 16, 16));
    // Any other mode stretches over the control.
    EXPECT_EQ(fs::buttonPictureRect(QRect(0, 0, 40, 30), QSize(16, 16), 0), QRect(0, 0, 40, 30));
    EXPECT_EQ(fs::pictureCtrlRect(QRect(0, 0, 40, 30), QSize(16, 16), 2), QRect(0, 0, 40, 30));
    // Radio pictures sit at the left, centred vertically.
    EXPECT_EQ(fs::radioPictureRect(QRect(0, 0, 120, 24), QSize(16, 16)), QRect(0, 4, 16, 16));
}

// Buttons skinned with one colour per state picture, to see which picture is drawn.
class SkinnedButtons : public ::testing::Test {
protected:
    // Must stay declared before the file names: members are initialised in order, and each
    // initialiser below writes its picture into this directory.
    QTemporaryDir dir;
    QString normal = fs::test::solidPng(dir, "n.png", Qt::red);
    QString hover = fs::test::solidPng(dir, "h.png", Qt::green);
    QString down = fs::test::solidPng(dir, "d.png", Qt::blue);
    QString disabled = fs::test::solidPng(dir, "x.png", Qt::yellow);
    QString checkedHover = fs::test::solidPng(dir, "ch.png", Qt::cyan);

    // Renders the whole widget and samples its middle pixel, (15, 15) for a 30 x 30 button, which
    // a picture covers whether it is stretched or centred.
    static QColor centre(QWidget& w) {
        const QImage img = fs::test::rendered(w);
        return img.pixelColor(img.width() / 2, img.height() / 2);
    }
};

TEST_F(SkinnedButtons, PushButtonDrawsThePictureOfItsState) {
    FButton b;
    b.resize(30, 30);
    b.SetImages(normal, hover, down, disabled);
    struct Case {
        bool pressed, hover, disabled;
        Qt::GlobalColor color;
    };
    const Case cases[] = {
        {false, false, false, Qt::red},  {false, true, false, Qt::green},
        {true, true, false, Qt::blue},   {false, true, true, Qt::yellow},
        {true, true, true, Qt::yellow},
    };
    for (const Case& c : cases) {
        // One button serves all the cases, so each case has to set all three flags or it would
        // inherit some from the case before.
        b.m_bPressed = c.pressed;
        b.m_bHover = c.hover;
        b.m_bDisabled = c.disabled;
        EXPECT_EQ(centre(b), QColor(c.color)) << c.pressed << c.hover << c.disabled;
    }
}

TEST_F(SkinnedButtons, DisabledButtonWhosePictureIsItsNormalOneIsDimmed) {
    FButton same;
    same.resize(30, 30);
    // The normal picture is also passed as the disabled one, so choosing a picture by state alone
    // would leave the disabled button looking enabled.
    same.SetImages(normal, hover, down, normal);
    const QColor enabled = centre(same);
    EXPECT_EQ(enabled, QColor(Qt::red));
    same.SetDisabled(true);
    const QColor dimmed = centre(same);
    // Only a difference is required; the exact shade is left open.
    EXPECT_NE(dimmed, enabled) << "a disabled button must not look clickable";

    // Its own disabled picture is drawn as it is.
    FButton own;
    own.resize(30, 30);
    own.SetImages(normal, hover, down, disabled);
    own.SetDisabled(true);
    EXPECT_EQ(centre(own), QColor(Qt::yellow));
}

TEST_F(SkinnedButtons, CheckedToggleButtonShowsDownEvenDisabled) {
    FButton_WithCheckState b;
    b.resize(30, 30);
    b.SetImages(normal, hover, down, disabled);
    EXPECT_EQ(centre(b), QColor(Qt::red));
    b.SetCheck(true);
    EXPECT_EQ(centre(b), QColor(Qt::blue));
    b.SetDisabled(true);
    EXPECT_EQ(centre(b), QColor(Qt::blue));
    // The disabled state was kept underneath the check: unchecking brings out yellow, not the red
    // of an enabled button.
    b.SetCheck(false);
    EXPECT_EQ(centre(b), QColor(Qt::yellow));
}

TEST_F(SkinnedButtons, RadioDrawsOneOfFivePictures) {
    FRadioButton r;
    r.resize(100, 24);
    // The order differs from FButton's: unchecked, checked, unchecked hover, checked hover,
    // disabled. Blue therefore means checked here and green means hover.
    r.SetImages(normal, down, hover, checkedHover, disabled);
    // In a control 24 high the 16 x 16 picture starts at y (24 - 16) / 2 = 4, so (8, 12) is its
    // middle. The widget's own centre would miss it.
    auto mark = [&] { return fs::test::rendered(r).pixelColor(8, 12); };
    EXPECT_EQ(mark(), QColor(Qt::red));
    r.m_bChecked = true;
    EXPECT_EQ(mark(), QColor(Qt::blue));
    r.m_bHover = true;
    EXPECT_EQ(mark(), QColor(Qt::cyan));
    // Hover is still set from the step before, hence green and not red.
    r.m_bChecked = false;
    EXPECT_EQ(mark(), QColor(Qt::green));
    r.SetDisabled(true);
    EXPECT_EQ(mark(), QColor(Qt::yellow));
    // The picture is 16 pixels wide at the left; the rest shows through.
    EXPECT_EQ(fs::test::rendered(r).pixelColor(60, 12).alpha(), 0);
}

TEST_F(SkinnedButtons, MissingPictureDrawsNothing) {
    FButton b;
    b.resize(30, 30);
    // No file of this name was written. The button does not borrow one of its other three
    // pictures, though they loaded.
    b.SetImages(dir.filePath("none.png"), hover, down, disabled);
    EXPECT_TRUE(b.m_pImgNormal.isNull());
    EXPECT_EQ(centre(b).alpha(), 0);
}

TEST(ButtonInput, ClickNotifiesOnceAndSetCheckNever) {
    FCheckBox box;
    box.resize(100, 20);
    QSignalSpy clicks(&box, &QAbstractButton::clicked);

    box.SetCheck(true);
    // Leaves the box unchecked, so that the first click below must turn it on.
    box.SetCheck(false);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(box.GetCheck());

    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(box.GetCheck());
    EXPECT_FALSE(box.m_bPressed);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_FALSE(box.GetCheck());
}

TEST(ButtonInput, RadioStaysCheckedOnSecondClick) {
    FRadioButton radio;
    radio.resize(100, 20);
    QSignalSpy clicks(&radio, &QAbstractButton::clicked);
    QTest::mouseClick(&radio, Qt::LeftButton);
    QTest::mouseClick(&radio, Qt::LeftButton);
    // A toggle would be off again after two clicks. The second click changes nothing but is still
    // signalled.
    EXPECT_TRUE(radio.GetCheck());
    EXPECT_EQ(clicks.count(), 2);
}

TEST(ButtonInput, DoubleClickTogglesTheCheckOnce) {
    QWidget top;
    top.resize(120, 40);
    // The parent owns the box and deletes it when top goes out of scope.
    auto* box = new FCheckBox(&top);
    box->setGeometry(0, 0, 100, 20);
    top.show();
    // The native window that windowHandle() returns is needed below, and it must be on screen
    // before mouse events are sent through it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    QSignalSpy clicks(box, &QAbstractButton::clicked);
    // Through the window, so that the second press arrives as a double click.
    QTest::mouseDClick(top.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    // Toggling on both presses would end unchecked, so this proves that the second press did not
    // count as another toggle.
    EXPECT_TRUE(box->GetCheck());
    // Whether the second half of the double click is signalled too is left open.
    EXPECT_GE(clicks.count(), 1);
}

TEST(ButtonInput, HoverFollowsTheMouseAndDisabledIgnoresIt) {
    QWidget top;
    top.resize(120, 60);
    auto* b = new FButton(&top);
    b->setGeometry(10, 10, 30, 30);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    // The button covers 10 to 39 both ways, so (20, 20) is over it and (100, 50) is not. Moving
    // through the window lets Qt produce the enter and leave events.
    QTest::mouseMove(top.windowHandle(), QPoint(20, 20));
    EXPECT_TRUE(b->m_bHover);
    QTest::mouseMove(top.windowHandle(), QPoint(100, 50));
    EXPECT_FALSE(b->m_bHover);

    QSignalSpy clicks(b, &QAbstractButton::clicked);
    b->SetDisabled(true);
    EXPECT_FALSE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    b->SetDisabled(false);
    EXPECT_TRUE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    // The same click now counts, which shows that the zero above came from the disabled state and
    // not from a click that missed.
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ButtonInput, PushButtonPressedOnlyWhileTheButtonIsDown) {
    FButton b;
    b.resize(30, 30);
    // Press and release are sent separately because mouseClick would leave no moment to look at
    // the pressed state in between.
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_TRUE(b.m_bPressed);
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_FALSE(b.m_bPressed);
}

}  // namespace
