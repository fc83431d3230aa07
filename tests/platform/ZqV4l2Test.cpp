// The V4L2 backend as far as a machine without a camera allows: enumeration of an empty system,
// UVC descriptors and the format and control tables of a made-up camera.

#include "platform/zq/Camera.h"
#include "platform/zq/Uvc.h"
#include "platform/zq/zq.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

using namespace fs::zq;

namespace {

// Builds descriptors byte by byte.
struct Blob {
    QByteArray b;
    // Appends the low byte of each value and returns the object, so that a descriptor can be
    // written as one chain of calls.
    Blob& add(std::initializer_list<int> bytes) {
        for (int x : bytes)
            b += static_cast<char>(x);
        return *this;
    }
    // Low byte first, the byte order of USB: 0x2d3e is stored as 3E 2D.
    Blob& u16(int v) { return add({v & 0xFF, (v >> 8) & 0xFF}); }
    Blob& u32(uint32_t v) { return add({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)}); }
};

const unsigned char kGuid[16] = {0xa9, 0x4c, 0x5d, 0x1f, 0x11, 0xde, 0x87, 0x44,
                                 0x84, 0x0d, 0x50, 0x93, 0x3c, 0x8e, 0xc8, 0xd1};

// A camera with a control interface (with an extension unit) and a streaming interface
// offering MJPEG (two frames and a still descriptor) and YUY2 (one frame).
QByteArray cameraDescriptors() {
    Blob d;
    // The first byte of a descriptor is its own length, and a parser uses it to find the next one.
    // It has to match the bytes written: here 2 + 2 + 4 + 2 + 2 + 2 + 4 = 18. ParsesUvcDescriptors
    // also relies on the offsets that follow from these lengths, so adding or resizing an entry
    // moves its cut points.
    d.add({18, 1}).u16(0x0200).add({0xEF, 2, 1, 64}).u16(0x2d3e).u16(0x0101).u16(0x0100).add({1, 2, 3, 1});
    d.add({9, 2}).u16(0).add({2, 1, 0, 0x80, 250});  // configuration (total length unchecked)
    d.add({8, 11, 0, 2, 0x0E, 3, 0, 2});             // interface association
    d.add({9, 4, 0, 0, 1, 0x0E, 1, 0, 2});           // video control interface
    d.add({13, 0x24, 1}).u16(0x0100).u16(0x50).u32(48000000).add({1, 1});  // VC header
    d.add({18, 0x24, 2, 1}).u16(0x0201).add({0, 0}).u16(0).u16(0).u16(0).add({3, 0, 0, 0});  // camera
    // Extension unit 4: GUID, 16 controls, one input pin (1), control bitmap of 2 bytes.
    d.add({27, 0x24, 6, 4});
    for (unsigned char c : kGuid)
        d.add({c});
    d.add({16, 1, 1, 2, 0xFF, 0xFF, 0});
    d.add({7, 5, 0x83, 3}).u16(16).add({8});  // interrupt endpoint
    d.add({9, 4, 1, 0, 0, 0x0E, 2, 0, 0});   // video streaming interface
    d.add({14, 0x24, 1, 2}).u16(0x200).add({0x81, 0, 3, 0, 0, 0, 1, 0});  // VS input header
    d.add({11, 0x24, 6, 1, 2, 1, 0, 1, 0, 0, 0});                        // MJPEG format
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}}) {
        d.add({30, 0x24, 7, 1, 0}).u16(w).u16(h).u32(0).u32(0).u32(0).u32(333333).add({1}).u32(333333);
    }
    // Still image frame: endpoint 0, two sizes, no compression patterns.
    d.add({14, 0x24, 3, 0, 2}).u16(4000).u16(3000).u16(2592).u16(1944).add({0});
    d.add({27, 0x24, 4, 2, 1, 'Y', 'U', 'Y', '2', 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71,
           16, 1, 0, 0, 0, 0});
    d.add({30, 0x24, 5, 1, 0}).u16(640).u16(480).u32(0).u32(0).u32(0).u32(333333).add({1}).u32(333333);
    return d.b;
}

// A made-up V4L2 node: formats, frame sizes and controls from tables.
class FakeIo : public V4l2Io {
public:
    // One pixel format with its frame sizes, in the order the node reports them. The same fourcc
    // should appear once, since the size query stops at the first entry that matches.
    struct Fmt {
        uint32_t fourcc;
        std::vector<v4l2_frmsizeenum> sizes;
    };
    std::vector<Fmt> formats;
    // Ordered by id, which the walk over the controls in VIDIOC_QUERYCTRL depends on.
    std::map<uint32_t, v4l2_queryctrl> controls;
    // Current values, kept apart from the ranges in controls; addControl fills both.
    std::map<uint32_t, int> values;
    // Menu texts by control id and entry index. An index without an entry is a gap in the menu and
    // is answered with EINVAL.
    std::map<std::pair<uint32_t, uint32_t>, const char*> menus;

    // Answers as the system call does: 0 on success, or -1 with the reason in errno.
    int xioctl(unsigned long request, void* arg) override {
        switch (request) {
        case VIDIOC_ENUM_FMT: {
            auto* f = static_cast<v4l2_fmtdesc*>(arg);
            // V4L2 lists have no count: the caller raises the index until it gets EINVAL.
            if (f->index >= formats.size())
                return fail(EINVAL);
            f->pixelformat = formats[f->index].fourcc;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* s = static_cast<v4l2_frmsizeenum*>(arg);
            for (const Fmt& f : formats)
                if (f.fourcc == s->pixel_format) {
                    if (s->index >= f.sizes.size())
                        return fail(EINVAL);
                    // The assignment below overwrites the whole structure, and the table entries
                    // carry zero for index and pixel format. The index is saved first and both
                    // fields are written back, so the caller sees its own request answered.
                    const uint32_t index = s->index;
                    *s = f.sizes[index];
                    s->index = index;
                    s->pixel_format = f.fourcc;
                    return 0;
                }
            return fail(EINVAL);
        }
        case VIDIOC_QUERYCTRL: {
            auto* q = static_cast<v4l2_queryctrl*>(arg);
            // With this flag the caller asks for the first control whose id is greater than the
            // one given. Starting at 0 and passing back the id it received, it walks through the
            // controls in ascending order until EINVAL.
            if (q->id & V4L2_CTRL_FLAG_NEXT_CTRL) {
                const auto it = controls.upper_bound(q->id & ~V4L2_CTRL_FLAG_NEXT_CTRL);
                if (it == controls.end())
                    return fail(EINVAL);
                *q = it->second;
                return 0;
            }
            const auto it = controls.find(q->id);
            if (it == controls.end())
                return fail(EINVAL);
            *q = it->second;
            return 0;
        }
        case VIDIOC_QUERYMENU: {
            auto* m = static_cast<v4l2_querymenu*>(arg);
            // A reference cannot bind to a packed field, and the key for the lookup is built
            // through references.
            const uint32_t id = m->id, index = m->index;  // packed fields: copy first
            const auto it = menus.find({id, index});
            if (it == menus.end())
                return fail(EINVAL);
            std::strncpy(reinterpret_cast<char*>(m->name), it->second, sizeof(m->name) - 1);
            return 0;
        }
        case VIDIOC_G_CTRL: {
            auto* c = static_cast<v4l2_control*>(arg);
            if (!values.count(c->id))
                return fail(EINVAL);
            c->value = values[c->id];
            return 0;
        }
        case VIDIOC_S_CTRL: {
            auto* c = static_cast<v4l2_control*>(arg);
            if (!controls.count(c->id))
                return fail(EINVAL);
            const v4l2_queryctrl& q = controls[c->id];
            // An out-of-range value is refused and not clamped, so a test that sets one and
            // succeeds shows that the code under test did the clamping.
            if (c->value < q.minimum || c->value > q.maximum)
                return fail(ERANGE);
            values[c->id] = c->value;
            return 0;
        }
        // ENOTTY is what a driver answers to a request it does not implement.
        default: return fail(ENOTTY);
        }
    }
    void addControl(uint32_t id, const char* name, uint32_t type, int min, int max, int def) {
        v4l2_queryctrl q{};
        q.id = id;
        q.type = type;
        // The structure starts zeroed and one byte is left out of the copy, so the name stays
        // terminated even when it is cut.
        std::strncpy(reinterpret_cast<char*>(q.name), name, sizeof(q.name) - 1);
        q.minimum = min;
        q.maximum = max;
        q.step = 1;
        q.default_value = def;
        controls[id] = q;
        // A new control starts at its default value.
        values[id] = def;
    }

private:
    static int fail(int e) {
        errno = e;
        return -1;
    }
};

// Index and pixel format stay zero; the nodes that hand the structure out fill them in.
v4l2_frmsizeenum discrete(uint32_t w, uint32_t h) {
    v4l2_frmsizeenum s{};
    s.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    s.discrete.width = w;
    s.discrete.height = h;
    return s;
}

// What a made-up streaming node saw, kept apart from the node so that it can be read after the
// node has been closed.
struct StreamLog {
    std::mutex mutex;
    bool closed = false;
    int streamOns = 0;
    int streamOffs = 0;
    int mapped = 0;
    int unmapped = 0;
    std::vector<std::string> faults;  // calls a real driver would refuse or that would crash
    // Takes the mutex itself, so it must not be called by code that already holds it: the mutex is
    // not recursive.
    void fault(const std::string& f) {
        std::lock_guard<std::mutex> lock(mutex);
        faults.push_back(f);
    }
};

// How the made-up driver lays out its frames: MJPEG, or YUYV with rows padded to a longer
// stride; and how many bytes more than the buffer holds it claims to have filled.
struct FakeDriver {
    // rowPadding is in bytes and applies to YUYV. claimedExtra changes the reported byte count
    // alone, not what is copied into the buffer.
    bool yuyv = false;
    int rowPadding = 0;
    uint32_t claimedExtra = 0;
};

// The picture the made-up node streams: colour bands across, so that a row read at the wrong
// stride shows.
cv::Mat fakePicture() {
    cv::Mat img(48, 64, CV_8UC3);
    // The first channel rises from 30 to 219 and the third falls from 220 to 31, three levels a
    // column, without leaving the byte range. A row read 32 bytes off is shifted by 16 pixels and
    // so differs by about 48 levels.
    for (int x = 0; x < 64; ++x)
        img.col(x).setTo(cv::Scalar(30 + 3 * x, 90, 220 - 3 * x));
    return img;
}

// A V4L2 node with one size that streams the same small picture: buffers are queued, filled and
// dequeued as a driver does, and every use of an unmapped buffer, of a closed node or of a stream
// that is off is logged as a fault.
class FakeStreamNode : public V4l2Node {
public:
    explicit FakeStreamNode(std::shared_ptr<StreamLog> log, FakeDriver driver = {})
        : m_log(std::move(log)), m_driver(driver) {
        const cv::Mat img = driver.yuyv ? fakePicture() : cv::Mat(48, 64, CV_8UC3, cv::Scalar(30, 90, 160));
        const std::vector<uint8_t> packed = encodeFrame(img, driver.yuyv ? PixelFormat::YUYV : PixelFormat::MJPEG);
        if (!driver.yuyv) {
            m_frame = packed;
        } else {
            // Each row followed by padding the decoder must skip.
            m_stride = 64 * 2 + driver.rowPadding;
            // The filler 0xEE stands in the padding, so a decoder that reads it as pixels gets a
            // visibly wrong picture.
            m_frame.assign(static_cast<size_t>(m_stride) * 48, 0xEE);
            for (int y = 0; y < 48; ++y)
                std::memcpy(m_frame.data() + static_cast<size_t>(y) * m_stride, packed.data() + y * 128, 128);
        }
        // A buffer holds at least the 6144 bytes of an unpadded YUYV picture and in any case the
        // whole frame, so the copy in VIDIOC_DQBUF fits.
        m_length = std::max<size_t>(m_frame.size(), 64 * 48 * 2);
    }
    ~FakeStreamNode() override {
        // The log's mutex is already held here, so the fault is appended directly; calling fault()
        // would lock it a second time.
        std::lock_guard<std::mutex> lock(m_log->mutex);
        if (m_streaming)
            m_log->faults.push_back("closed while streaming");
        // Tests wait for this flag as the sign that the node has come to its end.
        m_log->closed = true;
    }

    int xioctl(unsigned long request, void* arg) override {
        // Guards the node's state, since the capture thread and the thread that starts or stops
        // the stream both call in. Where the log's mutex is needed too, it is taken second,
        // through fault().
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (request) {
        case VIDIOC_ENUM_FMT: {
            auto* f = static_cast<v4l2_fmtdesc*>(arg);
            if (f->index > 0)
                return fail(EINVAL);
            f->pixelformat = pixelFormat();
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* fs = static_cast<v4l2_frmsizeenum*>(arg);
            if (fs->index > 0 || fs->pixel_format != pixelFormat())
                return fail(EINVAL);
            *fs = discrete(64, 48);
            // discrete() returns a zero pixel format, so the requested one is put back.
            fs->pixel_format = pixelFormat();
            return 0;
        }
        case VIDIOC_S_FMT: {
            // The format cannot change while buffers exist. A camera that restarts must therefore
            // have given back its old buffers first.
            if (!m_buffers.empty())
                return fail(EBUSY);
            auto* f = static_cast<v4l2_format*>(arg);
            // The answer replaces whatever size and format were asked for, as a driver does that
            // has one mode.
            f->fmt.pix.width = 64;
            f->fmt.pix.height = 48;
            f->fmt.pix.pixelformat = pixelFormat();
            f->fmt.pix.bytesperline = static_cast<uint32_t>(m_stride);
            f->fmt.pix.sizeimage = static_cast<uint32_t>(m_frame.size());
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* r = static_cast<v4l2_requestbuffers*>(arg);
            if (m_streaming)
                return fail(EBUSY);
            if (r->count == 0) {
                // A count of zero frees the buffers. A buffer that still has an address at this
                // point was not unmapped first, which is logged, and the list is cleared all the
                // same.
                for (const Buffer& b : m_buffers)
                    if (b.address)
                        m_log->fault("buffers freed while mapped");
                m_buffers.clear();
                return 0;
            }
            // Grants exactly the number asked for, so the counts of mapped buffers seen in the
            // tests are the camera's own choice.
            m_buffers.assign(r->count, Buffer{});
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            if (b->index >= m_buffers.size())
                return fail(EINVAL);
            b->length = static_cast<uint32_t>(m_length);
            // The offset is a token that map() turns back into an index: with 6144 bytes a buffer,
            // buffer 2 gets 12288, and 12288 / 6144 is 2.
            b->m.offset = static_cast<uint32_t>(b->index * m_length);
            return 0;
        }
        case VIDIOC_QBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            // A buffer has to be mapped before it is queued; its address is null until map() has
            // run.
            if (b->index >= m_buffers.size() || !m_buffers[b->index].address) {
                m_log->fault("QBUF of an unmapped buffer");
                return fail(EINVAL);
            }
            m_buffers[b->index].queued = true;
            return 0;
        }
        case VIDIOC_DQBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            if (!m_streaming)
                return fail(EINVAL);
            // Takes the queued buffer with the lowest index, not the one that has waited longest.
            for (uint32_t i = 0; i < m_buffers.size(); ++i) {
                Buffer& buf = m_buffers[i];
                if (!buf.queued)
                    continue;
                // unmap() clears the address but leaves the queued mark, so a buffer unmapped
                // while queued is caught here.
                if (!buf.address) {
                    m_log->fault("DQBUF of an unmapped buffer");
                    return fail(EINVAL);
                }
                // The true frame size is copied and the exaggerated one is merely reported, so the
                // node itself stays inside its memory.
                std::memcpy(buf.address, m_frame.data(), m_frame.size());
                buf.queued = false;
                b->index = i;
                b->bytesused = static_cast<uint32_t>(m_frame.size()) + m_driver.claimedExtra;
                b->flags = 0;
                return 0;
            }
            // Nothing is queued, so there is nothing to fill; a non-blocking driver answers the
            // same way.
            return fail(EAGAIN);
        }
        case VIDIOC_STREAMON:
            m_streaming = true;
            ++m_log->streamOns;
            return 0;
        case VIDIOC_STREAMOFF:
            m_streaming = false;
            ++m_log->streamOffs;
            return 0;
        default: return fail(ENOTTY);
        }
    }
    void* map(size_t length, uint32_t offset) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        const size_t i = offset / m_length;
        // A wrong length or an offset past the last buffer gives a null pointer.
        if (length != m_length || i >= m_buffers.size())
            return nullptr;
        // Fresh memory for this mapping. The list of buffers does not change size until the next
        // VIDIOC_REQBUFS, so the address stays valid in between.
        m_buffers[i].memory.assign(m_length, 0);
        m_buffers[i].address = m_buffers[i].memory.data();
        ++m_log->mapped;
        return m_buffers[i].address;
    }
    void unmap(void* address, size_t) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Buffer& b : m_buffers)
            if (b.address == address) {
                b.address = nullptr;
                // Frees the memory at once, so that a late access to the frame does not quietly
                // find its old bytes.
                b.memory.clear();
                ++m_log->unmapped;
                return;
            }
        // A second unmap of the same address ends up here too, because the first one set the
        // address to null.
        m_log->fault("unmap of an unknown address");
    }
    // Ignores the timeout and answers at once, so a capture loop on this node runs without pauses
    // and a test gets its frames quickly.
    Wait waitFrame(int) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Reads and clears the wake mark in one step: one wake() ends one wait, even if it came
        // before the wait began.
        if (std::exchange(m_woken, false))
            return Wait::Idle;
        const bool ready = m_streaming && std::any_of(m_buffers.begin(), m_buffers.end(),
                                                      [](const Buffer& b) { return b.queued; });
        return ready ? Wait::Frame : Wait::Idle;
    }
    void wake() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }

    // The length of each buffer.
    size_t length() const { return m_length; }

private:
    uint32_t pixelFormat() const { return m_driver.yuyv ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_MJPEG; }
    struct Buffer {
        std::vector<uint8_t> memory;
        // Null while the buffer is not mapped; otherwise it points into memory.
        void* address = nullptr;
        bool queued = false;
    };
    static int fail(int e) {
        errno = e;
        return -1;
    }
    std::shared_ptr<StreamLog> m_log;
    FakeDriver m_driver;
    int m_stride = 0;
    size_t m_length = 0;
    std::mutex m_mutex;
    std::vector<Buffer> m_buffers;
    std::vector<uint8_t> m_frame;
    bool m_streaming = false;
    bool m_woken = false;
};

}  // namespace

TEST(ZqV4l2, EnumeratesAnEmptySystem) {
    // Device nodes are listed only with QDir::System. On a machine that has them the counts below
    // would depend on its hardware, so the test is skipped.
    if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
        GTEST_SKIP() << "this machine has video devices";
    setCameraMode(CameraMode::V4l2);
    ASSERT_EQ(zqInitDevs(nullptr, nullptr), 0);
    EXPECT_EQ(zqGetDevCount(ZQ_DEVKIND_CAMERA), 0);
    // Without a device the call returns 0 in place of a handle.
    EXPECT_EQ(zqCreateDevice(ZQ_DEVKIND_CAMERA, 0), 0);
    EXPECT_TRUE(makeV4l2Backend()->scan().empty());
    zqUninitDevs();
    // The mode is shared by the process, so it is switched back for the tests that follow.
    setCameraMode(CameraMode::Simulated);
}

TEST(ZqV4l2, ParsesUvcDescriptors) {
    const auto fns = uvc::parseDescriptors(cameraDescriptors());
    // The control and the streaming interface are reported as one function, which carries both the
    // units and the formats.
    ASSERT_EQ(fns.size(), 1u);
    ASSERT_EQ(fns[0].units.size(), 1u);
    EXPECT_EQ(fns[0].units[0].unitId, 4);
    EXPECT_EQ(fns[0].units[0].numControls, 16);
    const QByteArray guid(reinterpret_cast<const char*>(kGuid), 16);
    EXPECT_EQ(uvc::extensionUnitId(fns, guid), 4);
    EXPECT_EQ(uvc::extensionUnitId(fns, QByteArray(16, '\0')), -1);
    ASSERT_EQ(fns[0].formats.size(), 2u);
    EXPECT_EQ(fns[0].formats[0].format, PixelFormat::MJPEG);
    // The parentheses around the vector keep the commas inside its braces from splitting the
    // macro's arguments.
    EXPECT_EQ(fns[0].formats[0].frames, (std::vector<FrameSize>{{1920, 1080}, {1280, 720}}));
    EXPECT_EQ(fns[0].formats[1].format, PixelFormat::YUYV);
    EXPECT_EQ(fns[0].formats[1].frames, (std::vector<FrameSize>{{640, 480}}));
    EXPECT_EQ(uvc::stillSizes(fns), (std::vector<FrameSize>{{4000, 3000}, {2592, 1944}}));

    // Truncated and broken input gives what came before the fault, never a crash.
    const QByteArray all = cameraDescriptors();
    // Steps of seven bytes cut at descriptor borders as well as inside descriptors. The results
    // are not looked at; the calls have to return.
    for (int cut = 0; cut < all.size(); cut += 7)
        uvc::parseDescriptors(all.left(cut));
    // The extension unit fills bytes 75 to 101 and the streaming interface ends at byte 117. A cut
    // at 120 leaves two bytes of the next header, so the unit is known and no format is.
    const auto head = uvc::parseDescriptors(all.left(120));
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].units.size(), 1u);
    EXPECT_TRUE(head[0].formats.empty());
    QByteArray broken = all;
    // Byte 18 is the length byte of the configuration descriptor, right after the 18 bytes of the
    // device descriptor. A walk that added zero would stay on the spot for ever.
    broken[18] = 0;  // a zero length stops the walk
    EXPECT_TRUE(uvc::parseDescriptors(broken).empty());
}

TEST(ZqV4l2, FormatTablesOfAMadeUpCamera) {
    FakeIo io;
    v4l2_frmsizeenum step{};
    step.type = V4L2_FRMSIZE_TYPE_STEPWISE;
    // Widths 320 to 1280 and heights 240 to 960, both in steps of 16. 640x480 fits, as 320 / 16 =
    // 20 and 240 / 16 = 15. 800x600 does not, as 600 - 240 = 360 is no multiple of 16. 1280x960 is
    // the upper end of the range.
    step.stepwise = {320, 1280, 16, 240, 960, 16};
    io.formats = {{V4L2_PIX_FMT_H264, {discrete(1920, 1080)}},
                  {V4L2_PIX_FMT_MJPEG, {discrete(2592, 1944), discrete(1920, 1080), discrete(1920, 1080),
                                        discrete(640, 480)}},
                  {V4L2_PIX_FMT_YUYV, {step}}};
    const V4l2Formats f = enumerateFormats(io);
    // Driver order, duplicates dropped, other codecs ignored.
    EXPECT_EQ(f.mjpeg, (std::vector<FrameSize>{{2592, 1944}, {1920, 1080}, {640, 480}}));
    // A range offers the common sizes that fit its steps, and its largest size.
    EXPECT_EQ(f.yuyv, (std::vector<FrameSize>{{640, 480}, {1024, 768}, {1280, 720}, {1280, 960}}));

    FakeIo none;
    const V4l2Formats empty = enumerateFormats(none);
    EXPECT_TRUE(empty.mjpeg.empty());
    EXPECT_TRUE(empty.yuyv.empty());
}

TEST(ZqV4l2, ControlsInLibraryUnits) {
    FakeIo io;
    // The menu runs from 0 to 3 but gets texts for 1 and 3 alone, so entries 0 and 2 are gaps.
    io.addControl(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", V4L2_CTRL_TYPE_MENU, 0, 3, 3);
    io.menus[{V4L2_CID_EXPOSURE_AUTO, 1}] = "Manual Mode";
    io.menus[{V4L2_CID_EXPOSURE_AUTO, 3}] = "Aperture Priority Mode";
    io.addControl(V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", V4L2_CTRL_TYPE_INTEGER, 1, 5000, 156);
    io.addControl(V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute", V4L2_CTRL_TYPE_INTEGER, 0, 250, 0);
    io.addControl(V4L2_CID_FOCUS_AUTO, "Focus, Auto", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1);
    io.addControl(V4L2_CID_GAIN, "Gain", V4L2_CTRL_TYPE_INTEGER, 0, 255, 64);

    ControlRange r;
    ASSERT_TRUE(v4l2ControlRange(io, CamControl::Exposure, &r));
    // The library counts exposure in powers of two of a second, the device in units of 100 us. One
    // unit is 0.0001 s with a base-2 logarithm of -13.3, rounded to -13; 5000 units are 0.5 s, so
    // -1; 156 units are 0.0156 s, so -6.
    EXPECT_EQ(r.min, -13);  // 100 us
    EXPECT_EQ(r.max, -1);   // 0.5 s
    EXPECT_EQ(r.def, -6);   // 15.6 ms
    int v = 0;
    // The device has a menu and the library a switch: aperture priority, the default here, reads
    // as 1. Further down, 0 writes the manual entry and 1 writes aperture priority again.
    ASSERT_TRUE(v4l2GetControl(io, CamControl::ExposureAuto, &v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(v4l2SetControl(io, CamControl::ExposureAuto, 0));
    EXPECT_EQ(io.values[V4L2_CID_EXPOSURE_AUTO], V4L2_EXPOSURE_MANUAL);
    ASSERT_TRUE(v4l2SetControl(io, CamControl::Exposure, -8));
    // Two to the power of -8 is 3.906 ms, or 39.06 units, rounded to 39. Reading 39 back gives -8
    // again, so the rounding does not drift.
    EXPECT_EQ(io.values[V4L2_CID_EXPOSURE_ABSOLUTE], 39);  // 1/256 s in 100 us units
    ASSERT_TRUE(v4l2GetControl(io, CamControl::Exposure, &v));
    EXPECT_EQ(v, -8);
    // 32 s would be 320000 units. The node refuses values above 5000 with ERANGE, so the limit has
    // to be applied before the call.
    ASSERT_TRUE(v4l2SetControl(io, CamControl::Exposure, 5));  // clamped to the range
    EXPECT_EQ(io.values[V4L2_CID_EXPOSURE_ABSOLUTE], 5000);
    ASSERT_TRUE(v4l2SetControl(io, CamControl::ExposureAuto, 1));
    EXPECT_EQ(io.values[V4L2_CID_EXPOSURE_AUTO], V4L2_EXPOSURE_APERTURE_PRIORITY);
    ASSERT_TRUE(v4l2SetControl(io, CamControl::FocusAuto, 0));
    ASSERT_TRUE(v4l2SetControl(io, CamControl::Focus, 120));
    EXPECT_EQ(io.values[V4L2_CID_FOCUS_ABSOLUTE], 120);
    EXPECT_FALSE(v4l2GetControl(io, CamControl::GainAuto, &v));  // the camera has none

    const std::vector<ControlInfo> all = enumerateControls(io);
    ASSERT_EQ(all.size(), 5u);
    const auto menu = std::find_if(all.begin(), all.end(), [](const ControlInfo& c) {
        return c.id == V4L2_CID_EXPOSURE_AUTO;
    });
    ASSERT_NE(menu, all.end());
    EXPECT_EQ(menu->type, ControlInfo::Type::Menu);
    // The list is indexed by menu entry, so it has a place for each index from 0 to 3 and an empty
    // text in the gaps.
    ASSERT_EQ(menu->menu.size(), 4);
    EXPECT_EQ(menu->menu[1], "Manual Mode");
    EXPECT_TRUE(menu->menu[0].isEmpty());

    // Zero has no logarithm; it maps to -14, one below the value of the shortest exposure. In the
    // other direction 2^-13 s is 1.22 units and becomes 1.
    EXPECT_EQ(exposureToLog2(0), -14);
    EXPECT_EQ(exposureFromLog2(-13), 1);
}

TEST(ZqV4l2, DisplayNameCarriesTheUsbIds) {
    const QString name = displayNameFor(0x2d3e, 0x0a1b, 2, QStringLiteral("6&1234&0&0000"));
    EXPECT_TRUE(name.startsWith(QLatin1String("\\\\?\\usb#vid_2d3e&pid_0a1b&mi_02#")));
    const QString lower = name.toLower();
    // Takes the id out as a reader of such names would: from behind "vid_" up to the next "&".
    const int v = lower.indexOf(QLatin1String("vid_")) + 4;
    EXPECT_EQ(lower.mid(v, lower.indexOf(QLatin1Char('&'), v) - v), "2d3e");
}

TEST(ZqV4l2, FramesDecodeFromBothFormats) {
    cv::Mat img(48, 64, CV_8UC3, cv::Scalar(40, 120, 200));
    for (PixelFormat f : {PixelFormat::MJPEG, PixelFormat::YUYV}) {
        const std::vector<uint8_t> raw = encodeFrame(img, f);
        cv::Mat back;
        ASSERT_TRUE(decodeFrame(raw.data(), raw.size(), f, {64, 48}, &back));
        ASSERT_EQ(back.size(), img.size());
        // Both formats lose some colour precision, so the pictures are compared with a tolerance
        // and not for equality.
        EXPECT_LT(cv::norm(back, img, cv::NORM_INF), 12);
        // A third of the 6144 YUYV bytes cannot fill the picture and must be refused. A JPEG cut
        // short may still decode in part, so for MJPEG the call has to return but its answer is
        // left open.
        EXPECT_FALSE(decodeFrame(raw.data(), raw.size() / 3, f, {64, 48}, &back) && f == PixelFormat::YUYV);
    }
    cv::Mat out;
    EXPECT_FALSE(decodeFrame(nullptr, 0, PixelFormat::MJPEG, {64, 48}, &out));
    const uint8_t junk[16] = {1, 2, 3};
    EXPECT_FALSE(decodeFrame(junk, sizeof(junk), PixelFormat::MJPEG, {64, 48}, &out));
}

// A frame callback that stops the stream and drops the last reference to the camera: the capture
// thread finishes the frame it is in on a node and buffers that are still there, the stream is
// switched off and its buffers are given back once, and the node is closed only after that.
TEST(ZqV4l2, StreamStoppedFromItsFrameCallbackEndsCleanly) {
    const auto log = std::make_shared<StreamLog>();
    DeviceInfo info;
    info.key = QStringLiteral("/dev/video-fake");
    // The test keeps no reference of its own to the node, so the node closes as soon as the camera
    // and its thread let go of it.
    std::shared_ptr<CameraDevice> cam =
        makeV4l2Camera(std::make_shared<FakeStreamNode>(log), info, QString(), QByteArray());
    ASSERT_NE(cam, nullptr);
    ASSERT_EQ(cam->sizes(PixelFormat::MJPEG), (std::vector<FrameSize>{{64, 48}}));

    std::atomic<int> frames{0};
    std::atomic<bool> released{false};
    std::atomic<int> framesAfterRelease{0};
    ASSERT_TRUE(cam->startStream(PixelFormat::MJPEG, {64, 48},
                                 [&](const uint8_t* data, size_t size, PixelFormat f, FrameSize dims, int) {
                                     // Checked first, because cam is empty once released is set; a
                                     // later frame is counted and not touched further.
                                     if (released) {
                                         ++framesAfterRelease;
                                         return;
                                     }
                                     cv::Mat bgr;
                                     EXPECT_TRUE(decodeFrame(data, size, f, dims, &bgr));
                                     if (++frames < 3)
                                         return;
                                     // This runs on the capture thread, which cannot join itself,
                                     // so the call has to come back while the callback is still
                                     // active.
                                     cam->stopStream();
                                     cam.reset();  // the camera goes while its thread is in here
                                     released = true;
                                 }));
    // The callback uses locals of this test by reference, so the test must not go on until the
    // node is closed. The flag is read under the log's mutex because it is set on another thread.
    ASSERT_TRUE(fs::test::waitUntil([&] {
        std::lock_guard<std::mutex> lock(log->mutex);
        return log->closed;
    }, std::chrono::minutes(2)));
    std::lock_guard<std::mutex> lock(log->mutex);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(framesAfterRelease, 0);
    EXPECT_EQ(log->streamOns, 1);
    // Stopping and then dropping the camera both end the stream, yet the node may be switched off
    // just once.
    EXPECT_EQ(log->streamOffs, 1);
    EXPECT_EQ(log->mapped, 4);
    EXPECT_EQ(log->unmapped, 4);
    // The text after << is evaluated on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(log->faults.empty()) << log->faults.front();
}

// What the driver reports is not taken on trust: a frame never reaches past its buffer however
// many bytes the driver claims to have filled, and YUYV rows are read at the stride the driver
// set, padding skipped.
TEST(ZqV4l2, FramesStayInsideTheirBufferAndFollowTheDriversRows) {
    struct Case {
        const char* name;
        FakeDriver driver;
    };
    // The driver values are YUYV or not, the padding in bytes, and the extra bytes claimed. The
    // last case has a stride of 128 + 64 = 192 and a buffer of 9216 bytes, and reports over a
    // million more.
    const Case cases[] = {
        {"YUYV rows padded", {true, 32, 0}},
        {"MJPEG claiming more than the buffer", {false, 0, 4096}},
        {"YUYV padded and claiming more", {true, 64, 1 << 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto log = std::make_shared<StreamLog>();
        const auto node = std::make_shared<FakeStreamNode>(log, c.driver);
        const size_t length = node->length();
        auto cam = makeV4l2Camera(node, DeviceInfo{}, QString(), QByteArray());
        const PixelFormat format = c.driver.yuyv ? PixelFormat::YUYV : PixelFormat::MJPEG;
        ASSERT_EQ(cam->sizes(format), (std::vector<FrameSize>{{64, 48}}));
        // Guards sizes and last, which the capture thread writes while the test waits.
        std::mutex mutex;
        std::vector<size_t> sizes;
        cv::Mat last;
        ASSERT_TRUE(cam->startStream(format, {64, 48}, [&](const uint8_t* data, size_t size, PixelFormat f,
                                                            FrameSize dims, int) {
            cv::Mat bgr;
            const bool ok = decodeFrame(data, size, f, dims, &bgr);
            std::lock_guard<std::mutex> lock(mutex);
            sizes.push_back(size);
            if (ok)
                last = bgr.clone();
        }));
        ASSERT_TRUE(fs::test::waitUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return sizes.size() >= 3;
        }, std::chrono::minutes(2)));
        cam->stopStream();
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t n : sizes)
            EXPECT_LE(n, length);
        ASSERT_FALSE(last.empty()) << "the frame decodes";
        ASSERT_EQ(last.size(), cv::Size(64, 48));
        if (c.driver.yuyv) {
            // The bound of 16 leaves room for the colour conversion but not for a wrong stride: 32
            // bytes of padding read as pixels shift the bands by 16 columns, or 48 levels.
            EXPECT_LT(cv::norm(last, fakePicture(), cv::NORM_INF), 16) << "rows at the driver's stride";
        }
    }
}

// Stopping from another thread joins the capture thread: when stopStream returns no frame is
// being delivered and the buffers are back; the camera can stream again.
TEST(ZqV4l2, StreamStopsAndRestartsFromOutside) {
    const auto log = std::make_shared<StreamLog>();
    auto cam = makeV4l2Camera(std::make_shared<FakeStreamNode>(log), DeviceInfo{}, QString(), QByteArray());
    for (int round = 0; round < 2; ++round) {
        // The callback holds references to the locals of this round, so stopStream has to have
        // joined the thread before the round ends.
        std::atomic<int> frames{0};
        std::atomic<bool> inside{false};
        std::atomic<bool> overlapped{false};
        ASSERT_TRUE(cam->startStream(PixelFormat::MJPEG, {64, 48},
                                     [&](const uint8_t*, size_t, PixelFormat, FrameSize, int) {
                                         // The flag is up for the length of a callback. Finding it
                                         // already up means that two callbacks ran at the same
                                         // time.
                                         if (inside.exchange(true))
                                             overlapped = true;
                                         ++frames;
                                         inside = false;
                                     }));
        ASSERT_TRUE(fs::test::waitUntil([&] { return frames > 5; }, std::chrono::minutes(2)));
        cam->stopStream();
        EXPECT_FALSE(inside);
        const int stopped = frames;
        std::lock_guard<std::mutex> lock(log->mutex);
        // The log counts across rounds: after the second round there are two switch-offs and eight
        // unmapped buffers, four a round.
        EXPECT_EQ(log->streamOffs, round + 1);
        EXPECT_EQ(log->unmapped, 4 * (round + 1));
        EXPECT_EQ(frames, stopped);
        EXPECT_FALSE(overlapped);
    }
    cam.reset();
    // Locked after the reset, not before: the node's destructor takes the same mutex and would
    // wait for ever. With the capture thread already joined, the node closes within reset(), so
    // closed is checked without waiting.
    std::lock_guard<std::mutex> lock(log->mutex);
    EXPECT_TRUE(log->closed);
    EXPECT_TRUE(log->faults.empty()) << log->faults.front();
}

// A camera's JPEG bytes get a resolution (and, for MJPEG frames without them, the standard
// Huffman tables) without their picture data changing: any reader then takes the file.
TEST(ZqV4l2, JpegBytesGetTheirResolutionAndTablesWithoutReEncoding) {
    cv::Mat img(48, 64, CV_8UC3);
    // Noise fills the picture data with varied values, so a change to it is bound to show.
    cv::randu(img, 0, 255);
    const std::vector<uint8_t> full = encodeFrame(img, PixelFormat::MJPEG);
    FrameSize size;
    ASSERT_TRUE(jpegSize(full.data(), full.size(), &size));
    EXPECT_EQ(size, (FrameSize{64, 48}));

    // What cameras send: no JFIF header and no Huffman tables.
    std::vector<uint8_t> mjpeg{0xFF, 0xD8};
    size_t scanAt = 0;
    // Walks the segments after the two-byte start marker. The bound keeps the four bytes of marker
    // and length inside the data.
    for (size_t i = 2; i + 4 <= full.size();) {
        const uint8_t marker = full[i + 1];
        // The length has its high byte first and counts its own two bytes but not the marker,
        // hence the step of 2 + len: a length of 16 moves on by 18.
        const size_t len = (full[i + 2] << 8) | full[i + 3];
        // Start of scan. The compressed data behind it carries no length, so the walk has to end
        // here.
        if (marker == 0xDA) {
            scanAt = i;
            break;
        }
        // Drops the JFIF header (E0) and the Huffman tables (C4) and copies the other segments as
        // they are.
        if (marker != 0xE0 && marker != 0xC4)
            mjpeg.insert(mjpeg.end(), full.begin() + static_cast<long>(i), full.begin() + static_cast<long>(i + 2 + len));
        i += 2 + len;
    }
    ASSERT_GT(scanAt, 0u);
    mjpeg.insert(mjpeg.end(), full.begin() + static_cast<long>(scanAt), full.end());
    const std::vector<uint8_t> scan(full.begin() + static_cast<long>(scanAt), full.end());

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Taken by value, because stamping changes the bytes.
    for (Case c : {Case{"jfif", full}, Case{"mjpeg", mjpeg}}) {
        // Two different values, so that swapped directions would be noticed.
        ASSERT_TRUE(stampJpegDensity(c.bytes, 300, 600)) << c.name;
        QImage read;
        ASSERT_TRUE(read.loadFromData(c.bytes.data(), static_cast<int>(c.bytes.size()), "JPEG")) << c.name;
        EXPECT_EQ(read.size(), QSize(64, 48)) << c.name;
        EXPECT_NEAR(read.dotsPerMeterX() * 0.0254, 300, 1) << c.name;
        EXPECT_NEAR(read.dotsPerMeterY() * 0.0254, 600, 1) << c.name;
        ASSERT_GE(c.bytes.size(), scan.size());
        // The headers in front may grow, so the picture data is compared from the end of the file.
        // The size check above keeps the start of that range inside the buffer.
        EXPECT_TRUE(std::equal(scan.begin(), scan.end(), c.bytes.end() - static_cast<long>(scan.size())))
            << c.name << ": the picture data changed";
        cv::Mat back;
        ASSERT_TRUE(decodeFrame(c.bytes.data(), c.bytes.size(), PixelFormat::MJPEG, size, &back));
        cv::Mat first;
        ASSERT_TRUE(decodeFrame(full.data(), full.size(), PixelFormat::MJPEG, size, &first));
        // No tolerance here: both decode from the same compressed data. For the frame without
        // tables this also shows that the added ones decode as the encoder's do.
        EXPECT_EQ(cv::norm(back, first, cv::NORM_INF), 0) << c.name;
        // Stamping again only changes the numbers.
        const size_t before = c.bytes.size();
        ASSERT_TRUE(stampJpegDensity(c.bytes, 200, 200));
        EXPECT_EQ(c.bytes.size(), before);
    }
    std::vector<uint8_t> junk{1, 2, 3, 4, 5};
    EXPECT_FALSE(stampJpegDensity(junk, 300, 300));
    EXPECT_FALSE(jpegSize(junk.data(), junk.size(), &size));
    // Twenty bytes hold the start marker and a usual JFIF header of 18 bytes but no picture, which
    // must be refused.
    std::vector<uint8_t> cut(full.begin(), full.begin() + 20);
    EXPECT_FALSE(stampJpegDensity(cut, 300, 300));
}
