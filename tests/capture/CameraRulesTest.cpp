// The camera view's rules without a window: the model table and the start indices, the
// resolution list, the display name's ids, the view geometry with zoom and panning, the crop
// mapping, the newest-frame slot and the live outline's search.

#include "capture/CameraModels.h"
#include "capture/CameraViewGeometry.h"
#include "capture/Dlg_Camera.h"
#include "capture/FrameSlot.h"
#include "capture/LiveOutline.h"
#include "platform/scene/SceneRenderer.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fs::camera;

namespace {

struct StartCase {
    const char* name;
    int type;
    const char* pid;
    const char* stored;
    int preview, still;
    bool writeBack;
};

}  // namespace

TEST(CameraModels, StartIndicesFollowTheModelsRules) {
    const StartCase cases[] = {
        // A stored index of -1 starts a model without a rule at preview 0.
        {"no rule, -1", 1, "0ff0", "-1", 0, 1, false},
        {"no rule", 1, "0ff0", "3", 3, 1, false},
        {"P = R", 1, "0102", "4", 4, 1, false},
        {"P = max(R, 2)", 3, "0103", "1", 2, 1, false},
        {"P = max(R, 2), R 3", 3, "0103", "3", 3, 1, false},
        // The rule P = R - 1 with R = 0 starts at preview 0.
        {"P = R - 1, R 0", 5, "0104", "0", 0, 1, false},
        {"P = R - 1", 5, "0104", "4", 3, 1, false},
        {"P = 0 below 2", 7, "0105", "1", 0, 1, false},
        {"P = R - 1 from 2", 7, "0105", "3", 2, 1, false},
        {"P = 2", 1, "0106", "7", 2, 1, false},
        {"P = 0", 3, "0107", "7", 0, 1, false},
        // A device-still model outside the still list with R = 7 starts with P = 7 and S = 7.
        {"device still outside the list", 2, "0101", "7", 7, 7, false},
        {"device still outside the list, small R", 2, "0101", "1", 5, 1, false},
        {"still list P5S0", 4, "0108", "3", 5, 3, true},
        {"still list floor 6", 6, "0109", "0", 6, 1, true},
        {"still list floor 6, large R", 6, "0109", "8", 8, 8, true},
        {"still list P 6", 2, "010b", "8", 6, 8, true},
        {"still list S >= 2", 8, "010a", "0", 6, 2, true},
        {"still list S 2 at most 3", 2, "010c", "3", 5, 2, true},
        {"still list S 1 below 2", 4, "010d", "0", 5, 1, true},
        {"still list skip 2", 4, "010d", "5", 7, 7, true},
        {"still list P = R, lower to 3", 6, "010e", "5", 5, 3, true},
        {"still list P = R, lower to 3 from 7", 6, "010e", "7", 7, 6, true},
        {"still list P = R, lower", 8, "010f", "6", 6, 5, true},
        {"still list P = R, R 0", 8, "010f", "0", 5, 0, true},
        {"still list two or four", 2, "0110", "6", 6, 4, true},
        {"still list two or four, small", 2, "0110", "1", 5, 2, true},
        {"still list S 0", 4, "0111", "4", 5, 0, true},
        {"type 15", 15, "0116", "4", 2, 2, false},
        {"type 13", 13, "0114", "4", 4, 0, false},
    };
    for (const StartCase& c : cases) {
        const StartIndices s = startIndices(c.type, QStringLiteral("2d3e"), QString::fromLatin1(c.pid),
                                            QString::fromLatin1(c.stored));
        EXPECT_EQ(s.preview, c.preview) << c.name;
        EXPECT_EQ(s.still, c.still) << c.name;
        EXPECT_EQ(s.codec, 2) << c.name;
        EXPECT_EQ(s.writeBack, c.writeBack) << c.name;
        if (c.writeBack) {
            EXPECT_EQ(s.stillWritten, QString::fromLatin1(c.stored).toInt()) << c.name;
        }
    }
    // The stored text is read as the settings read numbers: " 08" is 8.
    EXPECT_EQ(startIndices(2, "2d3e", "0101", " 08").still, 8);
}

TEST(CameraModels, DeviceTypesFromTheUsbIds) {
    EXPECT_EQ(deviceTypeFor("2d3e", "0101"), 2);
    EXPECT_EQ(deviceTypeFor("2d3e", "0103"), 3);
    EXPECT_EQ(deviceTypeFor("2D3E", "0116"), 15);
    EXPECT_EQ(deviceTypeFor("2d3e", "ffff"), 1) << "a product the table does not list";
    EXPECT_EQ(deviceTypeFor("1234", "0101"), 1) << "a vendor the table does not list";
    EXPECT_EQ(deviceTypeFor("", "0101"), 1);
    EXPECT_EQ(deviceTypeFor("2d3f", "0001"), 2);
    for (const CameraModel& m : cameraModels()) {
        EXPECT_GE(m.devType, 1);
        EXPECT_LE(m.devType, 15);
    }
    for (int t : {2, 4, 6, 8, 15})
        EXPECT_TRUE(isDeviceStillType(t)) << t;
    for (int t : {1, 3, 5, 7, 13, 14})
        EXPECT_FALSE(isDeviceStillType(t)) << t;
}

TEST(CameraModels, ResolutionListShowsTheModelsNominalSizes) {
    const std::vector<ReportedSize> big = {{4898, 3672}, {4656, 3496}, {4608, 3456}, {2320, 1744}, {2048, 1536}};
    const std::vector<ReportedSize> other = {{5312, 3984}, {4656, 3496}, {1920, 1080}};
    struct Case {
        const char* pid;
        std::vector<ReportedSize> sizes;
        QStringList expected;
    } cases[] = {
        {"0101", other, {"5312*3984", "4656*3496", "1920*1080"}},
        {"0109", big, {"5456*4092", "4656*3496", "4608*3456", "2320*1744", "2048*1536"}},
        {"010a", big, {"5880*4412", "4656*3496", "4608*3456", "2320*1744", "2048*1536"}},
        {"010b", big, {"4898*3672", "5456*4092", "4608*3456", "2320*1744", "2048*1536"}},
        {"010c", other, {"5776*4330", "5312*3984", "5776*4330", "4656*3496", "1920*1080"}},
        {"010d", big, {"4898*3672", "4656*3496", "5456*4092", "4608*3456", "2320*1744", "2048*1536"}},
        {"010e", other, {"5880*4412", "5312*3984", "4656*3496", "1920*1080"}},
        {"010f", other, {"4656*3496", "4656*3496", "1920*1080"}},
        {"0110", big, {"4898*3672", "4656*3496", "4608*3456"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolutionEntries("2d3e", QString::fromLatin1(c.pid), c.sizes), c.expected) << c.pid;
}

TEST(CameraModels, IdsFromTheDisplayName) {
    const QString name = QStringLiteral("\\\\?\\usb#VID_2D3E&PID_0103&mi_00#7&5153d0e&0&0001#{65e8773d}\\global");
    EXPECT_EQ(DevIdField(name, "vid_"), "2d3e");
    EXPECT_EQ(DevIdField(name, "pid_"), "0103");
    // Without "pid_" the product id is empty (the device type then stays as it was).
    EXPECT_EQ(DevIdField("\\\\?\\usb#vid_2d3e&mi_00#x", "pid_"), "");
    EXPECT_EQ(DevIdField("\\\\?\\usb#vid_2d3e&mi_00#x", "vid_"), "2d3e");
    EXPECT_EQ(DevIdField("no ids here", "vid_"), "");
}

// ---- geometry ----

TEST(CameraViewGeometry, PicturesFitCentreAndZoom) {
    ViewGeometry g;
    g.SetClient(QSize(800, 600));
    // A picture smaller than the view is shown at its size, centred.
    g.OnFrame(400, 300);
    EXPECT_EQ(g.Show(), (fs::WinRect{200, 150, 600, 450}));
    EXPECT_EQ(g.Image(), (fs::WinRect{0, 0, 800, 600}));
    // A larger one is fitted.
    g.OnFrame(1600, 900);
    EXPECT_EQ(g.Show(), (fs::WinRect{0, 75, 800, 525}));

    // Zooming out at factor 1 changes nothing.
    EXPECT_FALSE(g.ZoomStep(false));
    EXPECT_EQ(g.Zoom(), 1.0);
    EXPECT_EQ(g.Show(), (fs::WinRect{0, 75, 800, 525}));
    // In, about the centre; no gap opens.
    EXPECT_TRUE(g.ZoomStep(true));
    EXPECT_DOUBLE_EQ(g.Zoom(), 1.2);
    EXPECT_EQ(g.Show().Width(), 960);
    EXPECT_EQ(g.Show().Height(), 540);
    EXPECT_LE(g.Show().left, 0);
    EXPECT_GE(g.Show().right, 800);
    // Panned to the left edge and beyond: the picture stops at the client's left edge.
    g.Pan(1000, 0);
    EXPECT_EQ(g.Show().left, 0);
    g.Pan(-1000, 0);
    EXPECT_EQ(g.Show().right, 800);
    // Vertically it still fits: it stays centred, panning does not move it.
    const int top = g.Show().top;
    g.Pan(0, 50);
    EXPECT_EQ(g.Show().top, top);
    EXPECT_EQ(top, (600 - 540) / 2);

    // From 15, one step in gives 16; the slider's last position gives 16 too.
    ViewGeometry z;
    z.SetClient(QSize(800, 600));
    z.OnFrame(1600, 900);
    for (int i = 0; i < 15; ++i)
        z.ZoomStep(true);
    EXPECT_NEAR(z.Zoom(), std::pow(1.2, 15), 1e-9);
    EXPECT_GT(z.Zoom(), 15.0);
    z.ZoomStep(true);
    EXPECT_DOUBLE_EQ(z.Zoom(), 16.0);
    EXPECT_FALSE(z.ZoomStep(true));
    z.ZoomToSlider(0);
    EXPECT_DOUBLE_EQ(z.Zoom(), 1.0);
    z.ZoomToSlider(16);
    EXPECT_DOUBLE_EQ(z.Zoom(), 16.0);
    EXPECT_EQ(ViewGeometry::SliderPosForZoom(1.0), 0);
    EXPECT_EQ(ViewGeometry::SliderPosForZoom(1.2), 1);
    EXPECT_EQ(ViewGeometry::SliderPosForZoom(1.2 * 1.2), 2);
    EXPECT_EQ(ViewGeometry::SliderPosForZoom(1.2 * 1.2 * 1.2), 3);
    EXPECT_EQ(ViewGeometry::SliderPosForZoom(16.0), 16);
}

TEST(CameraViewGeometry, WheelZoomKeepsThePointUnderTheCursor) {
    ViewGeometry g;
    g.SetClient(QSize(800, 600));
    g.OnFrame(1600, 1200);
    const QPoint cursor(600, 200);
    const auto pictureAt = [&](QPoint c) {
        const fs::WinRect v = g.Show();
        return QPointF((c.x() - v.left) * 1600.0 / v.Width(), (c.y() - v.top) * 1200.0 / v.Height());
    };
    const QPointF before = pictureAt(cursor);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(g.WheelZoom(cursor, true));
        const QPointF now = pictureAt(cursor);
        EXPECT_NEAR(now.x(), before.x(), 3.0) << i;
        EXPECT_NEAR(now.y(), before.y(), 3.0) << i;
        EXPECT_LE(g.Show().left, 0);
        EXPECT_LE(g.Show().top, 0);
        EXPECT_GE(g.Show().right, 800);
        EXPECT_GE(g.Show().bottom, 600);
    }
    for (int i = 0; i < 10; ++i)
        g.WheelZoom(cursor, false);
    EXPECT_EQ(g.Show(), (fs::WinRect{0, 0, 800, 600}));
}

TEST(CameraViewGeometry, CropMapsTheDrawnRectangleOntoThePicture) {
    // Drawn from (300, 200) to (100, 50) on a 400 x 300 view of a 4000 x 3000 still.
    const fs::WinRect drawn = normalisedRect(300, 200, 100, 50);
    EXPECT_EQ(drawn, (fs::WinRect{100, 50, 300, 200}));
    EXPECT_EQ(viewRectInPicture(drawn, {0, 0, 400, 300}, 4000, 3000), (fs::WinRect{1000, 500, 3000, 2000}));
    // Zoomed and moved: the same mapping through the shown rectangle.
    EXPECT_EQ(viewRectInPicture({0, 0, 100, 100}, {-200, -100, 600, 500}, 800, 600), (fs::WinRect{200, 100, 300, 200}));
    EXPECT_EQ(pictureToView(1000, 500, {0, 0, 400, 300}, 4000, 3000), QPoint(100, 50));
    // The video's turn as stored: above 360 brought back, 360 itself kept.
    EXPECT_EQ(normaliseRotation(450), 90);
    EXPECT_EQ(normaliseRotation(360), 360);
    EXPECT_EQ(normaliseRotation(630), 270);
    EXPECT_EQ(normaliseRotation(270), 270);
}

// ---- the slot and the outline ----

TEST(CameraFrameSlot, HoldsOnlyTheNewestFrame) {
    FrameSlot<int> slot;
    int wakes = 0;
    for (int i = 1; i <= 10; ++i)
        wakes += slot.Put(i) ? 1 : 0;
    EXPECT_EQ(wakes, 1) << "the GUI is woken once for frames it has not taken";
    EXPECT_EQ(slot.Dropped(), 9);
    const std::optional<int> f = slot.Take();
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(*f, 10);
    EXPECT_FALSE(slot.Take().has_value());
    EXPECT_TRUE(slot.Put(11));
    EXPECT_EQ(slot.PutCount(), 11);
}

TEST(CameraLiveOutline, FindsTheDocumentsOnTheGlass) {
    fs::scene::GlassSpec spec = fs::scene::defaultGlass(3, 2);
    const auto scene = fs::scene::makeGlass(spec);
    const fs::scene::Rendered r = scene->render(QSize(1280, 960));
    LiveOutline outline;
    ASSERT_TRUE(outline.Offer(r.image, 2));
    ASSERT_TRUE(fs::test::waitUntil([&] { return outline.Latest().searches == 1; }, std::chrono::minutes(2)));
    Outline found = outline.Latest();
    EXPECT_EQ(found.frameSize, QSize(1280, 960));
    ASSERT_EQ(found.documents.size(), r.truth.pages.size());
    // Each document's outline lies on a document of the truth.
    for (const fs::scene::PageTruth& page : r.truth.pages) {
        QPointF centre;
        for (const QPointF& p : page.outline)
            centre += p / page.outline.size();
        bool matched = false;
        for (const fs::DeskewCorners& c : found.documents) {
            QPointF mid;
            for (const cv::Point& p : c)
                mid += QPointF(p.x, p.y) / 4.0;
            matched = matched || QLineF(mid, centre).length() < 20;
        }
        EXPECT_TRUE(matched) << "document at " << centre.x() << "," << centre.y();
    }
    // Switched off: the outline goes at once, and no search starts.
    EXPECT_FALSE(outline.Offer(r.image, 0));
    EXPECT_TRUE(outline.Latest().documents.empty());
    EXPECT_EQ(outline.Latest().searches, 1);
    // One document.
    ASSERT_TRUE(outline.Offer(r.image, 1));
    ASSERT_TRUE(fs::test::waitUntil([&] { return outline.Latest().searches == 2; }, std::chrono::minutes(2)));
    // Nothing on the glass: the outline goes.
    const cv::Mat empty(960, 1280, CV_8UC3, cv::Scalar(24, 22, 22));
    ASSERT_TRUE(outline.Offer(empty, 2));
    ASSERT_TRUE(fs::test::waitUntil([&] { return outline.Latest().searches == 3; }, std::chrono::minutes(2)));
    EXPECT_TRUE(outline.Latest().documents.empty());
    outline.Stop();
}
