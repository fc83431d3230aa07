// The simulated camera and its backend.

#include "platform/zq/SimCamera.h"

#include "platform/zq/Clock.h"
#include "platform/zq/Threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <utility>
#include <map>
#include <mutex>
#include <thread>

namespace fs::zq {

// The length is given because the array has no closing zero; the result is a copy of the 16 bytes.
QByteArray SimCameraConfig::defaultExtensionUnitGuid() {
    static const unsigned char guid[16] = {0x3e, 0x2d, 0x9f, 0x41, 0x6c, 0x2a, 0x4b, 0x8e,
                                           0x91, 0x4f, 0x0a, 0x57, 0xc3, 0x21, 0x6b, 0x10};
    return QByteArray(reinterpret_cast<const char*>(guid), 16);
}

namespace {

// All there is to one simulated camera. The registry, the open devices and the stream thread share
// it, so it lives on after an unplug until the last of them lets go. id and cfg are set before the
// camera is registered and only read afterwards; the atomics are read without a lock, and what
// follows mutex is guarded by it up to streamMutex.
struct SimState {
    int id = 0;
    SimCameraConfig cfg;
    std::atomic<bool> plugged{true};
    std::atomic<long> frames{0};

    std::mutex mutex;
    std::shared_ptr<const scene::Scene> scene;
    int framesPerSceneFrame = 4;
    // Set by the stream thread for each frame and read by captureStill, so a still shows the same
    // scene frame as the stream.
    int sceneFrame = 0;
    int failStills = 0;
    int stillsRequested = 0;
    // 255 stands for no key; reading a key puts it back to 255.
    int xuKey = 255;
    int xuFailAfterKey = 0;  // reads to fail once the key has been read
    // Reads that are still to fail, counted down by extensionGet.
    int xuFailing = 0;
    // Stays -1 until a light value is set, which lightValue reports but extensionGet turns into 0.
    int light = -1;
    // Both pending fields go out with the next frame and are cleared as they are taken.
    int pendingEvent = 0;
    bool pendingButton = false;
    std::function<void()> button;
    std::map<CamControl, int> values{{CamControl::Exposure, -6}, {CamControl::ExposureAuto, 1},
                                     {CamControl::Focus, 300},   {CamControl::FocusAuto, 1},
                                     {CamControl::Gain, 100},    {CamControl::GainAuto, 0}};
    // Encoded frames and stills, by format, size, scene frame and noise variant.
    std::map<std::tuple<int, int, int, int, int>, std::shared_ptr<const std::vector<uint8_t>>> encoded;
    struct StillPicture {
        cv::Mat pixels;
        std::shared_ptr<const std::vector<uint8_t>> jpeg;  // for cameras with JPEG stills
    };
    // Keyed by width, height and scene frame.
    std::map<std::tuple<int, int, int>, StillPicture> stills;
    bool holdStills = false;
    std::condition_variable changed;  // stills asked for, held or let go, unplugged

    std::mutex streamMutex;  // start and stop
    std::thread stream;
    std::atomic<bool> streaming{false};

    // Chooses the scene at first use and keeps it. It takes mutex, which is not recursive, so
    // callers must not hold it; captureStill, frameBytes and run call it before they lock.
    std::shared_ptr<const scene::Scene> currentScene() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!scene) {
            // FOLIOSCRIBE_SCENE names what a camera without a scene of its own looks at; an open
            // book when it is not set or names no kind.
            static const std::shared_ptr<const scene::Scene> standard = [] {
                std::shared_ptr<const scene::Scene> named =
                    scene::makeSceneOfKind(QString::fromUtf8(qgetenv("FOLIOSCRIBE_SCENE")).trimmed().toLower());
                return named ? named : scene::makeSceneOfKind(QStringLiteral("book"));
            }();
            // setScene with a null pointer leads back here, and so to the configured scene or the
            // standard one.
            scene = cfg.scene ? cfg.scene : standard;
        }
        return scene;
    }
};

// The cameras plugged in and those who listen for changes, all under one mutex. Both counters
// start at 1 and only go up, so an id is not given to a second camera and 0 can stand for no
// listener.
struct CameraRegistry {
    std::mutex mutex;
    std::map<int, std::shared_ptr<SimState>> cameras;
    int next = 1;
    std::map<int, std::function<void(const DeviceInfo&, bool)>> listeners;
    int nextListener = 1;
};

// Never destroyed: camera threads may still look in while the program's statics go away.
CameraRegistry& cameraRegistry() {
    static CameraRegistry* r = new CameraRegistry;
    return *r;
}

// The pointer is copied under the lock and keeps the state alive after it, even if the camera is
// unplugged meanwhile. An unknown or unplugged id gives null.
std::shared_ptr<SimState> find(int id) {
    CameraRegistry& r = cameraRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.cameras.find(id);
    return it == r.cameras.end() ? nullptr : it->second;
}

// Camera 3 gets the key sim:3, which SimBackend::open takes apart again, and 0003 at the end of
// the string passed to displayNameFor. It reads only id and cfg, so no lock on the state is
// needed.
DeviceInfo infoOf(const SimState& s) {
    DeviceInfo i;
    i.key = QStringLiteral("sim:%1").arg(s.id);
    i.friendlyName = s.cfg.name;
    i.vid = s.cfg.vid;
    i.pid = s.cfg.pid;
    i.displayName = displayNameFor(s.cfg.vid, s.cfg.pid, 0, QStringLiteral("7&5153d0e&0&%1").arg(s.id, 4, 10, QLatin1Char('0')));
    return i;
}

void notify(const DeviceInfo& info, bool added) {
    std::vector<std::function<void(const DeviceInfo&, bool)>> ls;
    {
        CameraRegistry& r = cameraRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto& [id, l] : r.listeners)
            ls.push_back(l);
    }
    // The listeners run on a copy with the registry unlocked, so they may themselves call scan,
    // open or watch, which take that lock.
    for (auto& l : ls)
        l(info, added);
}

// A handle on a SimState. Stream, controls and button handler belong to the state, so two devices
// opened on one camera share them, and starting a stream on one ends the stream of the other.
class SimDevice : public CameraDevice {
public:
    explicit SimDevice(std::shared_ptr<SimState> s) : m_s(std::move(s)) {}
    ~SimDevice() override { stopStream(); }

    DeviceInfo info() const override { return infoOf(*m_s); }
    bool connected() const override { return m_s->plugged; }
    std::vector<FrameSize> sizes(PixelFormat f) const override {
        // Every format other than MJPEG gets the YUYV sizes.
        return f == PixelFormat::MJPEG ? m_s->cfg.mjpegSizes : m_s->cfg.yuyvSizes;
    }
    std::vector<FrameSize> stillSizes() const override { return m_s->cfg.stillSizes; }
    bool deliversStills() const override { return m_s->cfg.deliversStills; }
    int frameRate() const override { return m_s->cfg.fps; }

    bool startStream(PixelFormat format, FrameSize size, FrameSink sink) override {
        // Assigning to a std::thread that is still joinable ends the program, so an earlier stream
        // goes first. This happens before the lock, as stopStream takes streamMutex itself.
        stopStream();
        if (!m_s->plugged)
            return false;
        std::lock_guard<std::mutex> lock(m_s->streamMutex);
        m_s->streaming = true;
        // The thread holds its own pointer to the state and its own sink, and so does not depend
        // on this device object staying alive.
        m_s->stream = std::thread([s = m_s, format, size, sink = std::move(sink)] {
            run(s, format, size, sink);
        });
        return true;
    }

    void stopStream() override {
        // The thread is moved out under the lock but waited for outside it; a frame callback that
        // asks for streamMutex, as streaming() does, would otherwise block the wait for ever.
        std::thread t;
        {
            std::lock_guard<std::mutex> lock(m_s->streamMutex);
            m_s->streaming = false;
            t = std::move(m_s->stream);
        }
        // The stream thread may be asleep until its next frame is due; waking it lets it see the
        // cleared flag at once.
        clock()->wakeSleepers();
        endThread(t);  // stopped from its own frame callback, it ends by itself
    }

    // Waits while stills are held, then fails if the camera is unplugged or a failure is due, and
    // otherwise delivers from the cache or renders anew. The request is counted before the wait,
    // so stillsRequested shows a still that is being held.
    bool captureStill(FrameSize size, Still* out) override {
        std::shared_ptr<const scene::Scene> sc = m_s->currentScene();
        int frame;
        out->reset();
        {
            std::unique_lock<std::mutex> lock(m_s->mutex);
            ++m_s->stillsRequested;
            m_s->changed.notify_all();
            // Unplugging also ends the wait, so a held still cannot outlast its camera.
            m_s->changed.wait(lock, [&] { return !m_s->holdStills || !m_s->plugged; });
            if (!m_s->plugged)
                return false;
            if (m_s->failStills > 0) {
                --m_s->failStills;
                return false;
            }
            frame = m_s->sceneFrame;
            const auto it = m_s->stills.find({size.width, size.height, frame});
            if (it != m_s->stills.end())
                return deliverStill(it->second, size, out);
        }
        // The lock is released while the picture is rendered and encoded, so the stream and the
        // controls can go on.
        SimState::StillPicture still;
        still.pixels = sc->render(QSize(size.width, size.height), frame, 977).image;
        if (m_s->cfg.jpegStills)
            still.jpeg = std::make_shared<const std::vector<uint8_t>>(encodeFrame(still.pixels, PixelFormat::MJPEG, 92));
        std::lock_guard<std::mutex> lock(m_s->mutex);
        // The cache is emptied as a whole when it already holds five pictures, and the new one
        // then starts it again.
        if (m_s->stills.size() > 4)
            m_s->stills.clear();
        m_s->stills[{size.width, size.height, frame}] = still;
        return deliverStill(still, size, out);
    }

    void setButtonHandler(std::function<void()> handler) override {
        std::lock_guard<std::mutex> lock(m_s->mutex);
        m_s->button = std::move(handler);
    }

    // The order is lowest, highest, step and default. The automatic switches share the last case,
    // and controls() recognises them as check boxes by their range of 0 to 1.
    bool controlRange(CamControl c, ControlRange* r) override {
        switch (c) {
        case CamControl::Exposure: *r = {-13, -1, 1, -6}; return true;
        case CamControl::Focus: *r = {0, 1023, 1, 300}; return true;
        case CamControl::Gain: *r = {0, 255, 1, 100}; return true;
        default: *r = {0, 1, 1, 1}; return true;
        }
    }
    bool getControl(CamControl c, int* v) override {
        std::lock_guard<std::mutex> lock(m_s->mutex);
        *v = m_s->values[c];
        return m_s->plugged;
    }
    bool setControl(CamControl c, int v) override {
        ControlRange r;
        controlRange(c, &r);
        std::lock_guard<std::mutex> lock(m_s->mutex);
        if (!m_s->plugged)
            return false;
        // Values out of range are moved to the nearest limit and not refused: exposure 5 is stored
        // as -1.
        m_s->values[c] = std::clamp(v, r.min, r.max);
        return true;
    }
    // The table fixes the order in which the controls are listed; the ids come from the enum, so
    // moving a line does not change them.
    std::vector<ControlInfo> controls() override {
        static const std::pair<CamControl, const char*> list[] = {
            {CamControl::ExposureAuto, "Exposure, Auto"}, {CamControl::Exposure, "Exposure (log2 s)"},
            {CamControl::FocusAuto, "Focus, Auto"},       {CamControl::Focus, "Focus"},
            {CamControl::GainAuto, "Gain, Auto"},         {CamControl::Gain, "Gain"}};
        std::vector<ControlInfo> out;
        for (const auto& [c, name] : list) {
            ControlInfo ci;
            // Ids start at 1; setControlValue subtracts the 1 again.
            ci.id = static_cast<uint32_t>(c) + 1;
            ci.name = QString::fromLatin1(name);
            ControlRange r;
            controlRange(c, &r);
            ci.type = r.max == 1 && r.min == 0 ? ControlInfo::Type::Boolean : ControlInfo::Type::Integer;
            ci.min = r.min;
            ci.max = r.max;
            ci.step = r.step;
            ci.def = r.def;
            getControl(c, &ci.value);
            out.push_back(ci);
        }
        return out;
    }
    bool setControlValue(uint32_t id, int value) override {
        // The limit 6 matches the six controls listed above and has to change along with them.
        if (id < 1 || id > 6)
            return false;
        return setControl(static_cast<CamControl>(id - 1), value);
    }

    // Gives 0 on success and -1 on failure, and works only with values of four bytes. A key
    // pressed with value 3 and two failing reads gives 3, then -1 twice, then 255. A key pressed
    // during the failing reads is kept until they are over.
    int extensionGet(const QByteArray& guid, int selector, void* data, int size) override {
        if (!m_s->plugged || guid != m_s->cfg.extensionUnitGuid || !data || size != 4)
            return -1;
        int32_t v;
        std::lock_guard<std::mutex> lock(m_s->mutex);
        if (selector == kSimXuKey) {
            if (m_s->xuFailing > 0) {
                --m_s->xuFailing;
                return -1;
            }
            v = std::exchange(m_s->xuKey, 255);
            if (v != 255)
                m_s->xuFailing = std::exchange(m_s->xuFailAfterKey, 0);
        } else if (selector == kSimXuLight) {
            v = m_s->light < 0 ? 0 : m_s->light;
        } else {
            return -1;
        }
        std::memcpy(data, &v, 4);
        return 0;
    }
    // Only the light can be set, and its value is stored as it comes, without a range check.
    int extensionSet(const QByteArray& guid, int selector, const void* data, int size) override {
        if (!m_s->plugged || guid != m_s->cfg.extensionUnitGuid || !data || size != 4 ||
            selector != kSimXuLight)
            return -1;
        int32_t v;
        std::memcpy(&v, data, 4);
        std::lock_guard<std::mutex> lock(m_s->mutex);
        m_s->light = v;
        return 0;
    }

private:
    // Copies the picture into the caller's still, because the cached one may be handed out again.
    // Cameras with JPEG stills fill only jpeg, the others only pixels; an empty picture counts as
    // a failure.
    bool deliverStill(const SimState::StillPicture& still, FrameSize size, Still* out) const {
        out->size = size;
        if (still.jpeg) {
            out->jpeg.assign(still.jpeg->begin(), still.jpeg->end());
            return !out->jpeg.empty();
        }
        still.pixels.copyTo(out->pixels);
        out->hasPixels = !out->pixels.empty();
        return out->hasPixels;
    }

    // Gives the encoded frame from the cache or makes it. Rendering and encoding run without the
    // lock, so other calls on the camera need not wait for them.
    static std::shared_ptr<const std::vector<uint8_t>> frameBytes(const std::shared_ptr<SimState>& s,
                                                                 PixelFormat f, FrameSize size,
                                                                 int sceneFrame, int variant) {
        const auto key = std::make_tuple(static_cast<int>(f), size.width, size.height, sceneFrame, variant);
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            const auto it = s->encoded.find(key);
            if (it != s->encoded.end())
                return it->second;
        }
        const auto sc = s->currentScene();
        const cv::Mat img =
            sc->render(QSize(size.width, size.height), sceneFrame, 100 + static_cast<uint64_t>(variant)).image;
        auto bytes = std::make_shared<const std::vector<uint8_t>>(encodeFrame(img, f));
        std::lock_guard<std::mutex> lock(s->mutex);
        // Up to 49 encodings are kept, and the next new one empties the cache first. Callers hold
        // a shared pointer, so a frame in use survives that.
        if (s->encoded.size() > 48)
            s->encoded.clear();
        s->encoded[key] = bytes;
        return bytes;
    }

    // The body of the stream thread: sleeps until a frame is due, takes what is pending, reports
    // the button and then hands the frame to the sink. It ends when the stream is stopped or the
    // camera unplugged.
    static void run(const std::shared_ptr<SimState>& s, PixelFormat format, FrameSize size,
                    const FrameSink& sink) {
        const std::shared_ptr<Clock> clk = clock();
        // A rate of 30 gives 33333; a rate of 0 or less counts as 1, so the division holds.
        const Clock::Duration period(1000000 / std::max(1, s->cfg.fps));
        Clock::Duration next = clk->now();
        long n = 0;
        while (s->streaming && s->plugged) {
            clk->sleepUntil(next);
            // Stopping and unplugging both wake the sleepers, so the flags are looked at again
            // before a frame goes out.
            if (!s->streaming || !s->plugged)
                break;
            const Clock::Duration now = clk->now();
            if (now < next)
                continue;  // woken early
            next += period;
            // With a period of 33333 and a frame due at 100000, a wake-up at 120000 keeps the next
            // one at 133333. At 200000 that would be more than a period late, so the schedule
            // restarts from now.
            if (next < now - period)
                next = now;  // fell behind: do not deliver a burst
            int event = 0, sceneFrame = 0, frames = 1;
            bool button = false;
            std::function<void()> handler;
            const auto sc = s->currentScene();
            frames = sc->frameCount();
            {
                // Everything for this frame is taken in one go. The handler is copied and called
                // after the lock is gone, because it may call captureStill, which needs the same
                // mutex.
                std::lock_guard<std::mutex> lock(s->mutex);
                event = std::exchange(s->pendingEvent, 0);
                button = std::exchange(s->pendingButton, false);
                handler = s->button;
                const long step = std::max(1, s->framesPerSceneFrame);
                // With 4 stream frames to a scene frame and 3 scene frames, n from 0 to 3 shows 0,
                // 4 to 7 shows 1, and from 8 on the last one stays. n starts at 0 with each
                // stream.
                s->sceneFrame = static_cast<int>(std::min<long>(n / step, frames - 1));
                sceneFrame = s->sceneFrame;
            }
            if (button && handler)
                handler();
            // A scene of one frame goes through four variants, so successive frames differ while
            // at most four encodings for each format and size are needed. Longer scenes use
            // variant 0 alone.
            const int variant = frames == 1 ? static_cast<int>(n % 4) : 0;
            const auto bytes = frameBytes(s, format, size, sceneFrame, variant);
            sink(bytes->data(), bytes->size(), format, size, event);
            // Counted after the sink has returned, and over all streams of the camera, unlike n.
            ++s->frames;
            ++n;
        }
    }

    std::shared_ptr<SimState> m_s;
};

// The backend over the shared registry. Each instance has at most one listener, which its
// destructor removes.
class SimBackend : public CameraBackend {
public:
    ~SimBackend() override { stopWatching(); }
    std::vector<DeviceInfo> scan() override {
        std::vector<DeviceInfo> out;
        CameraRegistry& r = cameraRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (const auto& [id, s] : r.cameras)
            out.push_back(infoOf(*s));
        return out;
    }
    // Replaces an earlier listener. Only later changes are reported; cameras already plugged in
    // have to be asked for with scan.
    void watch(std::function<void(const DeviceInfo&, bool)> onChange) override {
        stopWatching();
        CameraRegistry& r = cameraRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        m_listener = r.nextListener++;
        r.listeners[m_listener] = std::move(onChange);
    }
    void stopWatching() override {
        if (!m_listener)
            return;
        CameraRegistry& r = cameraRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.listeners.erase(m_listener);
        m_listener = 0;
    }
    std::shared_ptr<CameraDevice> open(const DeviceInfo& info) override {
        if (!info.key.startsWith(QLatin1String("sim:")))
            return nullptr;
        // The number follows the four characters of sim: in the key. Text that is no number
        // becomes 0, an id that is not given out, and so opens nothing.
        const auto s = find(info.key.mid(4).toInt());
        if (!s || !s->plugged)
            return nullptr;
        return std::make_shared<SimDevice>(s);
    }

private:
    int m_listener = 0;
};

}  // namespace

std::unique_ptr<CameraBackend> makeSimulatedBackend() { return std::make_unique<SimBackend>(); }

// The state is filled in before it enters the registry, where other threads can find it. The
// listeners are told after the lock is released, and the returned id is what the other functions
// here take.
int SimulatedCameras::plug(const SimCameraConfig& config) {
    auto s = std::make_shared<SimState>();
    s->cfg = config;
    s->framesPerSceneFrame = config.framesPerSceneFrame;
    {
        CameraRegistry& r = cameraRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        s->id = r.next++;
        r.cameras[s->id] = s;
    }
    notify(infoOf(*s), true);
    return s->id;
}

// Takes the camera out of the registry first, so that it can no longer be found or opened, then
// stops what is running on it and tells the listeners last. An id that is unknown or already
// unplugged gives false.
bool SimulatedCameras::unplug(int id) {
    std::shared_ptr<SimState> s;
    {
        CameraRegistry& r = cameraRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.cameras.find(id);
        if (it == r.cameras.end())
            return false;
        s = it->second;
        r.cameras.erase(it);
    }
    {
        // plugged is atomic, yet it changes under the mutex: a captureStill between its check and
        // its wait would otherwise miss the notification.
        std::lock_guard<std::mutex> lock(s->mutex);
        s->plugged = false;
        s->changed.notify_all();
    }
    // Wakes the stream thread so that it ends by itself; it is not waited for here.
    clock()->wakeSleepers();
    notify(infoOf(*s), false);
    return true;
}

void SimulatedCameras::unplugAll() {
    // plugged() returns a copy of the ids, so unplug may remove cameras during the loop.
    for (int id : plugged())
        unplug(id);
}

std::vector<int> SimulatedCameras::plugged() {
    CameraRegistry& r = cameraRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<int> ids;
    for (const auto& [id, s] : r.cameras)
        ids.push_back(id);
    return ids;
}

// The cache keys do not name the scene, so both caches must be emptied with the change. A running
// stream keeps its frame count, so a new scene of several frames starts where that count puts it
// and not at its first frame.
void SimulatedCameras::setScene(int id, std::shared_ptr<const scene::Scene> sc, int framesPerSceneFrame) {
    if (auto s = find(id)) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->scene = std::move(sc);
        s->framesPerSceneFrame = framesPerSceneFrame;
        s->encoded.clear();
        s->stills.clear();
    }
}

// The next n stills fail; 0 or less ends the failing. A still that is being held uses up one of
// them only once it is let go.
void SimulatedCameras::failStills(int id, int n) {
    if (auto s = find(id)) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->failStills = std::max(0, n);
    }
}

void SimulatedCameras::holdStills(int id, bool hold) {
    if (auto s = find(id)) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->holdStills = hold;
        s->changed.notify_all();
    }
}

// While streaming, presses before the next frame count as one. Otherwise the handler runs on a
// thread of its own, as it would on a stream, and the call returns when it has finished.
void SimulatedCameras::pressStillButton(int id) {
    auto s = find(id);
    if (!s)
        return;
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->streaming) {
            s->pendingButton = true;  // the camera's thread reports it with the next frame
            return;
        }
        handler = s->button;
    }
    if (handler)
        std::thread(handler).join();
}

// A new press replaces a key that has not been read yet.
void SimulatedCameras::pressExtensionKey(int id, int value, int failingReads) {
    if (auto s = find(id)) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->xuKey = value;
        s->xuFailAfterKey = std::max(0, failingReads);
    }
}

// -1 means either an unknown camera or a light that was never set.
int SimulatedCameras::lightValue(int id) {
    auto s = find(id);
    if (!s)
        return -1;
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->light;
}

// A second event before the next frame replaces the first.
void SimulatedCameras::sendFrameEvent(int id, int event) {
    if (auto s = find(id)) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->pendingEvent = event;
    }
}

// Gives 0 once the camera is unplugged, however many frames it had sent.
long SimulatedCameras::framesDelivered(int id) {
    auto s = find(id);
    return s ? s->frames.load() : 0;
}

bool SimulatedCameras::streaming(int id) {
    auto s = find(id);
    if (!s)
        return false;
    // Waits for a start that is under way and then goes by the thread itself, not by the streaming
    // flag.
    std::lock_guard<std::mutex> lock(s->streamMutex);
    return s->stream.joinable();
}

// Held and failed stills are counted too.
int SimulatedCameras::stillsRequested(int id) {
    auto s = find(id);
    if (!s)
        return 0;
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->stillsRequested;
}

}  // namespace fs::zq
