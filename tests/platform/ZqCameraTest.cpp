// The device functions over the simulated camera: arrival and removal, frames, stills, controls,
// the still button, extension-unit keys, the HID panel stand-in and recording.

#include "platform/zq/Clock.h"
#include "platform/zq/Devices.h"
#include "platform/zq/ExtensionUnit.h"
#include "platform/zq/HidPanel.h"
#include "platform/zq/Images.h"
#include "platform/zq/PropertyDialog.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSlider>
#include <QTemporaryDir>

#include <opencv2/videoio.hpp>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

using namespace fs::zq;

namespace {

struct Event {
    int kind, index, event;
    std::thread::id thread;
};

struct Events {
    std::mutex mutex;
    std::vector<Event> list;
    static void callback(int kind, int index, int event, void* user) {
        auto* self = static_cast<Events*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->list.push_back({kind, index, event, std::this_thread::get_id()});
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return list.size();
    }
    Event at(size_t i) {
        std::lock_guard<std::mutex> lock(mutex);
        return list.at(i);
    }
};

struct Frames {
    std::atomic<int> count{0};
    std::atomic<int> width{0}, height{0};
    std::atomic<int> lastEvent{0};
    std::atomic<int> buttons{0};
    std::atomic<bool> otherThread{true};
    std::thread::id test = std::this_thread::get_id();
    static void frame(int dev, int image, int event, void* user) {
        auto* self = static_cast<Frames*>(user);
        self->width = zqGetImageProperty(image, ZQ_PROP_WIDTH);
        self->height = zqGetImageProperty(image, ZQ_PROP_HEIGHT);
        if (event)
            self->lastEvent = event;
        if (std::this_thread::get_id() == self->test || dev <= 0)
            self->otherThread = false;
        // The callback may turn the frame in place, as the camera view does.
        zqRotateImage(image, 90.0f, 1, 0, 0);
        ++self->count;
    }
    static void still(int, int, int event, void* user) {
        if (event == ZQ_EVENT_STILL_BUTTON)
            ++static_cast<Frames*>(user)->buttons;
    }
};

bool waitFor(const std::function<bool()>& pred, int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

SimCameraConfig smallCamera(uint16_t pid) {
    SimCameraConfig c;
    c.pid = pid;
    c.mjpegSizes = {{640, 480}, {320, 240}};
    c.yuyvSizes = {{320, 240}};
    c.stillSizes = {{1200, 900}, {800, 600}};
    c.fps = 30;
    return c;
}

class ZqCamera : public ::testing::Test {
protected:
    void SetUp() override {
        setCameraMode(CameraMode::Simulated);
        setAutoPlugSimulated(false);
        m_clock = std::make_shared<SkipClock>();
        setClock(m_clock);
        SimulatedCameras::unplugAll();
    }
    void TearDown() override {
        zqUninitDevs();
        SimulatedCameras::unplugAll();
        fs::hid::unplugAllSimulatedPanels();
        setClock(nullptr);
    }
    std::shared_ptr<SkipClock> m_clock;
};

QString pidOf(int dev) {
    char name[128];
    if (zqGetDevDisplayName(dev, name, sizeof(name)) <= 0)
        return {};
    // Parsed as the camera view does: the text after "pid_" up to the next "&".
    const QString s = QString::fromUtf8(name).toLower();
    const int at = s.indexOf(QLatin1String("pid_"));
    return at < 0 ? QString() : s.mid(at + 4, s.indexOf(QLatin1Char('&'), at) - at - 4);
}

}  // namespace

TEST_F(ZqCamera, ArrivalsComeAfterInitAndIndicesShiftOnRemoval) {
    const int a = SimulatedCameras::plug(smallCamera(0x0a01));
    const int b = SimulatedCameras::plug(smallCamera(0x0b02));
    Events ev;
    ASSERT_EQ(zqInitDevs(&Events::callback, &ev), 0);
    EXPECT_EQ(zqGetDevCount(ZQ_DEVKIND_CAMERA), 2);
    ASSERT_TRUE(waitFor([&] { return ev.size() == 2; }));
    EXPECT_EQ(ev.at(0).index, 0);
    EXPECT_EQ(ev.at(1).index, 1);
    EXPECT_EQ(ev.at(1).event, ZQ_DEV_ARRIVAL);
    EXPECT_EQ(ev.at(0).kind, ZQ_DEVKIND_CAMERA);
    EXPECT_NE(ev.at(0).thread, std::this_thread::get_id());

    const int c = SimulatedCameras::plug(smallCamera(0x0c03));
    ASSERT_TRUE(waitFor([&] { return ev.size() == 3; }));
    EXPECT_EQ(ev.at(2).index, 2);
    EXPECT_EQ(ev.at(2).event, ZQ_DEV_ARRIVAL);

    // A second listener hears of the cameras present now; the first hears nothing more.
    Events second;
    ASSERT_EQ(zqInitDevs(&Events::callback, &second), 0);
    ASSERT_TRUE(waitFor([&] { return second.size() == 3; }));
    EXPECT_EQ(second.at(2).index, 2);
    EXPECT_EQ(second.at(2).event, ZQ_DEV_ARRIVAL);
    ASSERT_EQ(zqInitDevs(&Events::callback, &ev), 0);
    ASSERT_TRUE(waitFor([&] { return ev.size() == 6; }));

    const int devB = zqCreateDevice(1, 1);
    ASSERT_NE(devB, 0);
    EXPECT_EQ(pidOf(devB), "0b02");
    ASSERT_TRUE(SimulatedCameras::unplug(b));
    ASSERT_TRUE(waitFor([&] { return ev.size() == 7; }));
    EXPECT_EQ(ev.at(6).index, 1);
    EXPECT_EQ(ev.at(6).event, ZQ_DEV_REMOVAL);
    EXPECT_EQ(second.size(), 3u);
    EXPECT_EQ(zqGetDevCount(1), 2);
    // The camera after the removed one moved down to index 1.
    const int devC = zqCreateDevice(1, 1);
    EXPECT_EQ(pidOf(devC), "0c03");
    EXPECT_EQ(zqCreateDevice(1, 2), 0);
    // A handle of an unplugged camera fails its calls but stays safe to use and release.
    EXPECT_EQ(zqGetImageFromDev(devB), 0);
    EXPECT_NE(zqStartPreview(devB, &Frames::frame, nullptr, 0, 0, 0, 2, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(zqReleaseDevice(devB), 1);
    EXPECT_EQ(zqReleaseDevice(devB), 0);
    zqReleaseDevice(devC);
    (void)a;
    (void)c;
}

TEST_F(ZqCamera, EmptySystemAndBadArguments) {
    Events ev;
    ASSERT_EQ(zqInitDevs(&Events::callback, &ev), 0);
    EXPECT_EQ(zqGetDevCount(1), 0);
    EXPECT_EQ(zqCreateDevice(1, 0), 0);
    EXPECT_EQ(zqCreateDevice(2, 0), 0);
    EXPECT_EQ(zqGetSubtype(0), -1);
    EXPECT_EQ(zqGetResolutionWidthEx(0, 1, 0), -1);
    EXPECT_EQ(zqPausePreview(0), -1);
    EXPECT_EQ(zqStopPreview(0), -1);
    EXPECT_EQ(zqGetCameraControl(0, ZQ_CTRL_EXPOSURE, ZQ_GET_AUTO), -1);
    EXPECT_EQ(zqGetFrameRate(0), 0);
    // Events go out in order: the first one to come is the arrival of a camera plugged now.
    SimulatedCameras::plug(smallCamera(0x0a01));
    ASSERT_TRUE(waitFor([&] { return ev.size() >= 1; }));
    EXPECT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev.at(0).index, 0);
    EXPECT_EQ(ev.at(0).event, ZQ_DEV_ARRIVAL);
}

TEST_F(ZqCamera, ListsPreviewOnTheCallbackThreadAndStills) {
    const int sim = SimulatedCameras::plug(smallCamera(0x0101));
    ASSERT_EQ(zqInitDevs(nullptr, nullptr), 0);
    const int dev = zqCreateDevice(1, 0);
    ASSERT_NE(dev, 0);
    EXPECT_EQ(zqGetSubtype(dev), 3);
    EXPECT_EQ(zqGetSDKtype(dev), ZQ_SDK_DEVICE_STILL);
    EXPECT_EQ(zqGetResolutionCountEx(dev, ZQ_RES_PREVIEW), 2);
    EXPECT_EQ(zqGetResolutionWidthEx(dev, ZQ_RES_PREVIEW, 1), 320);
    EXPECT_EQ(zqGetResolutionHeightEx(dev, ZQ_RES_STILL, 0), 900);
    EXPECT_EQ(zqGetResolutionCountEx(dev, ZQ_RES_YUY2), 1);
    EXPECT_EQ(zqGetResolutionWidthEx(dev, ZQ_RES_STILL, 5), -1);
    EXPECT_EQ(zqGetFrameRate(dev), 30);

    Frames f;
    ASSERT_EQ(zqStartPreview(dev, &Frames::frame, &f, 0, 0, 0, ZQ_CODEC_MJPG, &Frames::still, &f, 1, 2), 0);
    ASSERT_TRUE(waitFor([&] { return f.count > 5; }));
    EXPECT_TRUE(f.otherThread);
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    // A frame event from the camera reaches the callback.
    SimulatedCameras::sendFrameEvent(sim, 30);
    ASSERT_TRUE(waitFor([&] { return f.lastEvent == 30; }));
    // The still button.
    SimulatedCameras::pressStillButton(sim);
    ASSERT_TRUE(waitFor([&] { return f.buttons == 1; }));

    // Stills at the still size chosen at the start: index 1 -> 800 x 600.
    const int still = zqGetImageFromDev(dev);
    ASSERT_NE(still, 0);
    EXPECT_EQ(zqGetImageProperty(still, ZQ_PROP_WIDTH), 800);
    EXPECT_EQ(zqGetImageProperty(still, ZQ_PROP_HEIGHT), 600);
    zqReleaseImage(still);

    // Failing stills, then success.
    SimulatedCameras::failStills(sim, 2);
    EXPECT_EQ(zqGetImageFromDev(dev), 0);
    EXPECT_EQ(zqGetImageFromDev(dev), 0);
    const int third = zqGetImageFromDev(dev);
    EXPECT_NE(third, 0);
    zqReleaseImage(third);

    // YUY2 at its own list; an index past the end takes the last entry.
    ASSERT_EQ(zqStartPreview(dev, &Frames::frame, &f, 0, 0, 7, ZQ_CODEC_YUY2, nullptr, nullptr, 0, 0), 0);
    const int before = f.count;
    ASSERT_TRUE(waitFor([&] { return f.count > before + 3; }));
    EXPECT_EQ(f.width, 320);

    // Pause stops the frames (one already on its way may still come) while the camera goes on
    // streaming; stop succeeds.
    ASSERT_EQ(zqPausePreview(dev), 0);
    const int paused = f.count;
    const long streamed = SimulatedCameras::framesDelivered(sim);
    ASSERT_TRUE(waitFor([&] { return SimulatedCameras::framesDelivered(sim) > streamed + 3; }));
    EXPECT_LE(f.count, paused + 1);
    EXPECT_EQ(zqStopPreview(dev), 0);

    // Unplugging while previewing ends the frames without harm.
    ASSERT_EQ(zqStartPreview(dev, &Frames::frame, &f, 0, 0, 0, 2, nullptr, nullptr, 0, 0), 0);
    ASSERT_TRUE(waitFor([&] { return f.count > paused + 3; }));
    SimulatedCameras::unplug(sim);
    EXPECT_EQ(zqGetImageFromDev(dev), 0);
    zqReleaseDevice(dev);
}

TEST_F(ZqCamera, StillButtonReachesNoCallbackAfterStopOrRelease) {
    const int sim = SimulatedCameras::plug(smallCamera(0x0102));
    ASSERT_EQ(zqInitDevs(nullptr, nullptr), 0);
    const int dev = zqCreateDevice(1, 0);
    ASSERT_NE(dev, 0);
    Frames f;
    ASSERT_EQ(zqStartPreview(dev, &Frames::frame, &f, 0, 0, 0, ZQ_CODEC_MJPG, &Frames::still, &f, 0, 0), 0);
    ASSERT_TRUE(waitFor([&] { return f.count > 1; }));
    SimulatedCameras::pressStillButton(sim);
    ASSERT_TRUE(waitFor([&] { return f.buttons == 1; }));
    ASSERT_EQ(zqStopPreview(dev), 0);
    // Without a stream the simulated camera calls the handler at once, on a thread it joins.
    SimulatedCameras::pressStillButton(sim);
    EXPECT_EQ(f.buttons, 1) << "stopped";

    // A second handle on the same camera: releasing the first leaves the second one's button working.
    const int other = zqCreateDevice(1, 0);
    ASSERT_NE(other, 0);
    Frames g;
    ASSERT_EQ(zqStartPreview(other, &Frames::frame, &g, 0, 0, 0, ZQ_CODEC_MJPG, &Frames::still, &g, 0, 0), 0);
    ASSERT_TRUE(waitFor([&] { return g.count > 1; }));
    EXPECT_EQ(zqReleaseDevice(dev), 1);
    SimulatedCameras::pressStillButton(sim);
    ASSERT_TRUE(waitFor([&] { return g.buttons == 1; }));
    ASSERT_EQ(zqStopPreview(other), 0);
    EXPECT_EQ(zqReleaseDevice(other), 1);
    SimulatedCameras::pressStillButton(sim);
    EXPECT_EQ(g.buttons, 1) << "released";
    EXPECT_EQ(f.buttons, 1);
}

// Two handles on one camera: stopping or releasing the one that did not start the preview leaves
// the other's frames running; releasing the one that did ends the camera's stream, even while
// the other handle is still open.
TEST_F(ZqCamera, StopAndReleaseEndOnlyTheirOwnStream) {
    const int sim = SimulatedCameras::plug(smallCamera(0x0103));
    ASSERT_EQ(zqInitDevs(nullptr, nullptr), 0);
    const int a = zqCreateDevice(1, 0);
    const int b = zqCreateDevice(1, 0);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    Frames f;
    ASSERT_EQ(zqStartPreview(a, &Frames::frame, &f, 0, 0, 0, ZQ_CODEC_MJPG, nullptr, nullptr, 0, 0), 0);
    ASSERT_TRUE(waitFor([&] { return f.count > 1; }));

    for (const char* step : {"stop", "release"}) {
        if (std::string(step) == "stop")
            EXPECT_EQ(zqStopPreview(b), 0);
        else
            EXPECT_EQ(zqReleaseDevice(b), 1);
        const int before = f.count;
        EXPECT_TRUE(waitFor([&] { return f.count > before + 3; }, 60000)) << step;
    }

    const int c = zqCreateDevice(1, 0);  // open while a goes
    ASSERT_NE(c, 0);
    ASSERT_EQ(zqStartPreview(a, &Frames::frame, &f, 0, 0, 0, ZQ_CODEC_MJPG, nullptr, nullptr, 0, 0), 0);
    ASSERT_TRUE(SimulatedCameras::streaming(sim));
    EXPECT_EQ(zqReleaseDevice(a), 1);
    EXPECT_FALSE(SimulatedCameras::streaming(sim));
    // The camera still serves the handle left.
    Frames g;
    ASSERT_EQ(zqStartPreview(c, &Frames::frame, &g, 0, 0, 0, ZQ_CODEC_MJPG, nullptr, nullptr, 0, 0), 0);
    ASSERT_TRUE(waitFor([&] { return g.count > 1; }));
    EXPECT_EQ(zqStopPreview(c), 0);
    EXPECT_FALSE(SimulatedCameras::streaming(sim));
    zqReleaseDevice(c);
}

// Stills keep the camera's JPEG bytes, come in one buffer per handle that is filled again once
// nobody holds it, and a held still is never overwritten. Preview frames are decoded into one
// buffer too.
TEST_F(ZqCamera, StillsCarryTheCameraJpegAndReuseTheirBuffers) {
    SimCameraConfig cfg = smallCamera(0x0104);
    const int sim = SimulatedCameras::plug(cfg);
    ASSERT_EQ(zqInitDevs(nullptr, nullptr), 0);
    const int dev = zqCreateDevice(1, 0);
    ASSERT_NE(dev, 0);
    struct FrameBuffers {
        std::mutex mutex;
        std::set<const uint8_t*> seen;
        static void frame(int, int image, int, void* user) {
            auto* self = static_cast<FrameBuffers*>(user);
            const auto data = findImage(image);
            std::lock_guard<std::mutex> il(data->mutex);
            std::lock_guard<std::mutex> lock(self->mutex);
            self->seen.insert(data->mat.data);
        }
        size_t frames() {
            std::lock_guard<std::mutex> lock(mutex);
            return seen.size();
        }
    } buffers;
    ASSERT_EQ(zqStartPreview(dev, &FrameBuffers::frame, &buffers, 0, 0, 0, ZQ_CODEC_MJPG, nullptr, nullptr, 0, 2), 0);
    const long start = SimulatedCameras::framesDelivered(sim);
    ASSERT_TRUE(waitFor([&] { return SimulatedCameras::framesDelivered(sim) > start + 6; }));
    EXPECT_EQ(buffers.frames(), 1u) << "each frame decoded into a new buffer";

    std::shared_ptr<Still> first = grabStill(dev);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size, (FrameSize{1200, 900}));
    ASSERT_FALSE(first->jpeg.empty());
    EXPECT_FALSE(first->hasPixels);
    FrameSize inFile;
    ASSERT_TRUE(jpegSize(first->jpeg.data(), first->jpeg.size(), &inFile));
    EXPECT_EQ(inFile, first->size);
    ASSERT_TRUE(first->decode());
    EXPECT_EQ(first->pixels.size(), cv::Size(1200, 900));
    const Still* buffer = first.get();
    const uint8_t* pixels = first->pixels.data;
    const cv::Mat kept = first->pixels.clone();

    // Held: the next still goes into another buffer and the held one stays as it was.
    std::shared_ptr<Still> second = grabStill(dev);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.get(), buffer);
    EXPECT_EQ(cv::norm(first->pixels, kept, cv::NORM_INF), 0);
    first.reset();
    second.reset();  // one spare is kept: the first
    // Let go: the buffer, and its pixel memory, serve the next still.
    std::shared_ptr<Still> third = grabStill(dev);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third.get(), buffer);
    ASSERT_TRUE(third->decode());
    EXPECT_EQ(third->pixels.data, pixels);
    third.reset();

    // Through the image handles: the still's buffer is held while the image lives.
    const int image = zqGetImageFromDev(dev);
    ASSERT_NE(image, 0);
    std::shared_ptr<Still> during = grabStill(dev);
    ASSERT_NE(during, nullptr);
    ASSERT_TRUE(during->decode());
    EXPECT_NE(during->pixels.data, findImage(image)->mat.data);
    zqReleaseImage(image);

    // A camera without JPEG stills gives pixels.
    zqStopPreview(dev);
    zqReleaseDevice(dev);
    SimulatedCameras::unplug(sim);
    cfg.jpegStills = false;
    SimulatedCameras::plug(cfg);
    ASSERT_TRUE(waitFor([] { return zqGetDevCount(1) == 1; }));
    const int raw = zqCreateDevice(1, 0);
    std::shared_ptr<Still> plain = grabStill(raw);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->jpeg.empty());
    EXPECT_TRUE(plain->hasPixels);
    EXPECT_EQ(plain->pixels.size(), cv::Size(1200, 900));
    zqReleaseDevice(raw);

    // Unplugged: no still, and the caller learns why.
    bool gone = false;
    EXPECT_EQ(grabStill(424242, &gone), nullptr);
    EXPECT_FALSE(gone);
}

TEST_F(ZqCamera, ControlsAndPropertyDialog) {
    SimulatedCameras::plug(smallCamera(0x0101));
    ASSERT_EQ(zqInitDevs(nullptr, nullptr), 0);
    const int dev = zqCreateDevice(1, 0);
    EXPECT_EQ(zqGetCameraControl(dev, ZQ_CTRL_EXPOSURE, ZQ_GET_MIN), -13);
    EXPECT_EQ(zqGetCameraControl(dev, ZQ_CTRL_EXPOSURE, ZQ_GET_MAX), -1);
    EXPECT_EQ(zqGetCameraControl(dev, ZQ_CTRL_EXPOSURE, ZQ_GET_AUTO), 1);
    ASSERT_EQ(zqSetCameraControl(dev, ZQ_CTRL_EXPOSURE, -7, 0), 0);
    EXPECT_EQ(zqGetCameraControl(dev, ZQ_CTRL_EXPOSURE, ZQ_GET_CURRENT), -7);
    EXPECT_EQ(zqGetCameraControl(dev, ZQ_CTRL_EXPOSURE, ZQ_GET_AUTO), 0);
    ASSERT_EQ(zqSetCameraControl(dev, ZQ_CTRL_FOCUS, 0, 1), 0);
    EXPECT_EQ(zqGetCameraControl(dev, ZQ_CTRL_FOCUS, ZQ_GET_AUTO), 1);
    EXPECT_EQ(zqGetCameraControl(dev, 99, ZQ_GET_CURRENT), -1);
    ASSERT_EQ(zqSetVideoProcAmp(dev, ZQ_AMP_GAIN, 150, ZQ_AMP_SET_VALUE), 0);
    EXPECT_EQ(zqGetVideoProcAmp(dev, ZQ_AMP_GAIN, ZQ_GET_CURRENT), 150);
    EXPECT_EQ(zqGetVideoProcAmp(dev, 3, ZQ_GET_CURRENT), -1);

    // The dialog edits the camera's controls.
    CameraPropertyDialog dialog(cameraOf(dev));
    auto* gain = qobject_cast<QSlider*>(dialog.editorFor(static_cast<uint32_t>(CamControl::Gain) + 1));
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->value(), 150);
    gain->setValue(90);
    EXPECT_EQ(zqGetVideoProcAmp(dev, ZQ_AMP_GAIN, ZQ_GET_CURRENT), 90);
    auto* focusAuto =
        qobject_cast<QCheckBox*>(dialog.editorFor(static_cast<uint32_t>(CamControl::FocusAuto) + 1));
    ASSERT_NE(focusAuto, nullptr);
    focusAuto->setChecked(false);
    EXPECT_EQ(zqGetCameraControl(dev, ZQ_CTRL_FOCUS, ZQ_GET_AUTO), 0);
    zqReleaseDevice(dev);
}

TEST_F(ZqCamera, ExtensionUnitKeysAndLight) {
    const int sim = SimulatedCameras::plug(smallCamera(0x0101));
    const auto cams = presentCameras();
    ASSERT_EQ(cams.size(), 1u);
    auto xu = ExtensionUnit::open(cams[0], SimCameraConfig::defaultExtensionUnitGuid());
    ASSERT_NE(xu, nullptr);
    int32_t key = 0;
    ASSERT_EQ(xu->get(kSimXuKey, &key, 4), 0);
    EXPECT_EQ(key, 255);
    SimulatedCameras::pressExtensionKey(sim, 6);
    ASSERT_EQ(xu->get(kSimXuKey, &key, 4), 0);
    EXPECT_EQ(key, 6);
    ASSERT_EQ(xu->get(kSimXuKey, &key, 4), 0);
    EXPECT_EQ(key, 255);  // read once
    const int32_t on = 1;
    ASSERT_EQ(xu->set(kSimXuLight, &on, 4), 0);
    EXPECT_EQ(SimulatedCameras::lightValue(sim), 1);
    EXPECT_LT(xu->get(kSimXuKey, &key, 2), 0);  // wrong size
    EXPECT_EQ(ExtensionUnit::open(cams[0], QByteArray(16, 'x'))->get(kSimXuKey, &key, 4), -1);
    EXPECT_EQ(ExtensionUnit::open(cams[0], QByteArray(3, 'x')), nullptr);
    SimulatedCameras::unplug(sim);
    EXPECT_LT(xu->get(kSimXuKey, &key, 4), 0);

    // GUID text to descriptor bytes.
    const QByteArray g = guidBytes(QStringLiteral("{01020304-0506-0708-090a-0b0c0d0e0f10}"));
    ASSERT_EQ(g.size(), 16);
    EXPECT_EQ(static_cast<uint8_t>(g[0]), 0x04);
    EXPECT_EQ(static_cast<uint8_t>(g[4]), 0x06);
    EXPECT_EQ(static_cast<uint8_t>(g[6]), 0x08);
    EXPECT_EQ(static_cast<uint8_t>(g[8]), 0x09);
    EXPECT_TRUE(guidBytes(QStringLiteral("not a guid")).isEmpty());
}

TEST_F(ZqCamera, HidPanelStandIn) {
    const int panel = fs::hid::plugSimulatedPanel();
    const auto all = fs::hid::enumerate();
    const auto it = std::find_if(all.begin(), all.end(), [](const fs::hid::DeviceInfo& d) {
        return d.vid == 0x04D8 && d.pid == 0x003F;
    });
    ASSERT_NE(it, all.end());
    auto dev = fs::hid::open(it->path);
    ASSERT_NE(dev, nullptr);
    uint8_t buf[42];
    EXPECT_EQ(dev->readReport(buf, 42, 5), 0);  // nothing yet
    fs::hid::pressPanelKey(panel, 1, 2);
    ASSERT_EQ(dev->readReport(buf, 42, 1000), 42);
    const uint8_t expected[7] = {0x00, 0x5A, 0xA5, 0x01, 0x02, 0x0B, 0xB0};
    EXPECT_EQ(std::memcmp(buf, expected, 7), 0);
    EXPECT_EQ(buf[41], 0);
    fs::hid::unplugSimulatedPanel(panel);
    EXPECT_EQ(dev->readReport(buf, 42, 5), -1);
    EXPECT_EQ(fs::hid::open(QStringLiteral("sim-hid:999")), nullptr);
}

TEST(ZqHid, ReportIdsAndNormalisation) {
    // Usage page, usage, collection, report id 1, ..., end collection.
    const QByteArray numbered = QByteArray::fromHex("06a0ff0901a1018501150026ff0075089529098181c0");
    const QByteArray plain = QByteArray::fromHex("06a0ff0901a101150026ff0075089529098181c0");
    const QByteArray longItem = QByteArray::fromHex("fe02aa8501" "06a0ff");  // 0x85 inside long item data
    EXPECT_TRUE(fs::hid::descriptorHasReportIds(numbered));
    EXPECT_FALSE(fs::hid::descriptorHasReportIds(plain));
    EXPECT_FALSE(fs::hid::descriptorHasReportIds(longItem));
    EXPECT_FALSE(fs::hid::descriptorHasReportIds(QByteArray::fromHex("85")));  // cut short

    const uint8_t raw[3] = {0x5A, 0xA5, 0x02};
    uint8_t out[42];
    EXPECT_EQ(fs::hid::normaliseReport(raw, 3, false, out, 42), 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0x5A);
    const uint8_t withId[3] = {0x07, 0x5A, 0xA5};
    EXPECT_EQ(fs::hid::normaliseReport(withId, 3, true, out, 42), 3);
    EXPECT_EQ(out[0], 7);
    uint8_t small[2];
    EXPECT_EQ(fs::hid::normaliseReport(raw, 3, false, small, 2), 2);
}

// Recording runs on the library's clock alone: the camera delivers a frame each time the test
// moves the clock on by one frame period, so the recorded time does not depend on how fast the
// machine is.
TEST_F(ZqCamera, RecordsThreeSecondsOfPreview) {
    QTemporaryDir dir;
    const auto manual = std::make_shared<ManualClock>();
    setClock(manual);
    SimCameraConfig camera = smallCamera(0x0101);
    camera.fps = 10;
    const int sim = SimulatedCameras::plug(camera);
    // Moves the clock on by n frame periods, each time until the camera has delivered its frame.
    const auto play = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const long delivered = SimulatedCameras::framesDelivered(sim);
            manual->advance(std::chrono::milliseconds(100));
            ASSERT_TRUE(waitFor([&] { return SimulatedCameras::framesDelivered(sim) > delivered; }, 120000));
        }
    };
    ASSERT_EQ(zqInitDevs(nullptr, nullptr), 0);
    const int dev = zqCreateDevice(1, 0);
    ASSERT_EQ(zqVideoCapInit(), 0);
    const int cap = zqCreatVideoCap();
    ASSERT_NE(cap, 0);

    // Nothing recorded without a preview: no file, an error.
    ZqVideoCapParam p;
    const QByteArray empty = dir.filePath("empty.avi").toUtf8();
    std::strncpy(p.path, empty.constData(), sizeof(p.path) - 1);
    ASSERT_EQ(zqVideoCapAddVideoSrc(cap, dev, 0, 0, 320, 240, 255, 255), 0);
    ASSERT_EQ(zqVideoCapPreCap(cap, &p), 0);
    ASSERT_EQ(zqVideoCapStart(cap), 0);
    EXPECT_NE(zqVideoCapStop(cap), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.avi")));

    Frames f;
    ASSERT_EQ(zqStartPreview(dev, &Frames::frame, &f, 0, 0, 0, 2, nullptr, nullptr, 0, 0), 0);
    ASSERT_TRUE(waitFor([&] { return SimulatedCameras::framesDelivered(sim) == 1; }, 120000));
    for (const char* name : {"three.avi", "three.mp4"}) {
        const QByteArray path = dir.filePath(name).toUtf8();
        ZqVideoCapParam param;
        std::strncpy(param.path, path.constData(), sizeof(param.path) - 1);
        param.frameRate = 10;
        ASSERT_EQ(zqVideoCapRemoveAllVideoSrc(cap), 0);
        ASSERT_EQ(zqVideoCapAddVideoSrc(cap, dev, 0, 0, 320, 240, 255, 255), 0);
        ASSERT_EQ(zqVideoCapPreCap(cap, &param), 0) << name;
        ASSERT_EQ(zqVideoCapStart(cap), 0);
        play(30);
        ASSERT_EQ(zqVideoCapStop(cap), 0) << name;

        cv::VideoCapture video(path.toStdString());
        ASSERT_TRUE(video.isOpened()) << name;
        int frames = 0;
        cv::Mat frame;
        while (video.read(frame)) {
            EXPECT_EQ(frame.cols, 320);
            EXPECT_EQ(frame.rows, 240);
            ++frames;
        }
        EXPECT_NEAR(video.get(cv::CAP_PROP_FPS), 10.0, 0.01) << name;
        EXPECT_NEAR(frames / 10.0, 3.0, 0.25) << name;  // about 3 s at 10 frames a second
    }
    // A folder for a path gets a time-stamped AVI inside it.
    ZqVideoCapParam folder;
    const QByteArray d = dir.path().toUtf8();
    std::strncpy(folder.path, d.constData(), sizeof(folder.path) - 1);
    ASSERT_EQ(zqVideoCapPreCap(cap, &folder), 0);
    ASSERT_EQ(zqVideoCapStart(cap), 0);
    play(5);
    ASSERT_EQ(zqVideoCapStop(cap), 0);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.avi")}).size(), 2);

    // Bad use is an error, never a crash.
    ZqVideoCapParam bad;
    const QByteArray badPath = dir.filePath("x.mkv").toUtf8();
    std::strncpy(bad.path, badPath.constData(), sizeof(bad.path) - 1);
    EXPECT_NE(zqVideoCapPreCap(cap, &bad), 0);
    EXPECT_NE(zqVideoCapPreCap(cap, nullptr), 0);
    for (int null : {0, 424242}) {
        EXPECT_NE(zqVideoCapRemoveAllVideoSrc(null), 0);
        EXPECT_NE(zqVideoCapAddVideoSrc(null, dev, 0, 0, 320, 240, 255, 255), 0);
        EXPECT_NE(zqVideoCapPreCap(null, &p), 0);
        EXPECT_NE(zqVideoCapStart(null), 0);
        EXPECT_NE(zqVideoCapStop(null), 0);
        EXPECT_NE(zqDestroyVideoCap(null), 0);
    }
    EXPECT_NE(zqVideoCapAddVideoSrc(cap, 0, 0, 0, 320, 240, 255, 255), 0);
    EXPECT_NE(zqVideoCapStart(cap), 0);  // not prepared
    EXPECT_EQ(zqDestroyVideoCap(cap), 0);
    zqStopPreview(dev);
    zqReleaseDevice(dev);
}

TEST_F(ZqCamera, RecordingWhoseCameraWentBeforeItStartedEndsAsTheCameraGoing) {
    QTemporaryDir dir;
    SimulatedCameras::plug(smallCamera(0x0101));
    ASSERT_EQ(zqInitDevs(nullptr, nullptr), 0);
    const int dev = zqCreateDevice(1, 0);
    ASSERT_NE(dev, 0);
    ASSERT_EQ(zqVideoCapInit(), 0);
    const int cap = zqCreatVideoCap();
    ZqVideoCapParam p;
    const QByteArray path = dir.filePath("gone.avi").toUtf8();
    std::strncpy(p.path, path.constData(), sizeof(p.path) - 1);
    ASSERT_EQ(zqVideoCapAddVideoSrc(cap, dev, 0, 0, 320, 240, 255, 255), 0);
    ASSERT_EQ(zqVideoCapPreCap(cap, &p), 0);
    // The handle is gone: the recording has no frames to tap and ends at once, telling why.
    ASSERT_NE(zqReleaseDevice(dev), 0);
    ASSERT_EQ(zqVideoCapStart(cap), 0);
    EXPECT_EQ(zqVideoCapState(cap), ZQ_VIDEO_ENDED_DEVICE);
    EXPECT_NE(zqVideoCapStop(cap), 0);
    EXPECT_EQ(zqVideoCapState(cap), ZQ_VIDEO_IDLE);
    EXPECT_FALSE(QFile::exists(dir.filePath("gone.avi")));
    EXPECT_NE(zqVideoCapStop(cap), 0);  // stopped already
    EXPECT_EQ(zqDestroyVideoCap(cap), 0);
}
