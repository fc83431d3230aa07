// UVC descriptors and the V4L2 format and control tables.

#include "platform/zq/Uvc.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fs::zq {

namespace uvc {

namespace {

// The values parseDescriptors compares: descriptor types at offset 1, interface class and subclass
// at offsets 5 and 6, subtypes at offset 2. A subtype has meaning only together with the subclass
// of the current interface: 0x06 is an extension unit under video control, but an MJPEG format
// under video streaming.
constexpr uint8_t kInterface = 0x04;
constexpr uint8_t kCsInterface = 0x24;
constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kVideoControl = 0x01;
constexpr uint8_t kVideoStreaming = 0x02;
constexpr uint8_t kVcExtensionUnit = 0x06;
constexpr uint8_t kVsStillImageFrame = 0x03;
constexpr uint8_t kVsFormatUncompressed = 0x04;
constexpr uint8_t kVsFrameUncompressed = 0x05;
constexpr uint8_t kVsFormatMjpeg = 0x06;
constexpr uint8_t kVsFrameMjpeg = 0x07;

// Little-endian and read bytewise, as p need not be aligned: 0x80 0x07 gives 0x0780 = 1920. The
// caller checks the length first.
int u16(const uint8_t* p) { return p[0] | (p[1] << 8); }

}  // namespace

// One walk over a flat list in which order alone tells what belongs together: subclass, fn and
// format remember the interface, function and format that later descriptors attach to. fn and
// format point into vectors that grow, so they are set anew after the push_back that could move
// their target.
std::vector<VideoFunction> parseDescriptors(const QByteArray& bytes) {
    std::vector<VideoFunction> out;
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int n = static_cast<int>(bytes.size());
    int subclass = 0;  // of the current interface: 1 control, 2 streaming, 0 other
    VideoFunction* fn = nullptr;
    Format* format = nullptr;
    for (int i = 0; i + 2 <= n;) {
        const int len = d[i];
        // A length of 0 would keep i in place for ever, and one past the end would read outside
        // the buffer.
        if (len < 2 || i + len > n)
            break;  // broken descriptor: stop with what we have
        const uint8_t type = d[i + 1];
        const uint8_t* p = d + i;
        if (type == kInterface && len >= 9) {
            subclass = p[5] == kVideoClass ? p[6] : 0;
            // Alternate settings repeat an interface number and must not open a second function. A
            // new function clears format, so that a stray frame descriptor cannot attach to the
            // previous camera.
            if (subclass == kVideoControl && (!fn || fn->controlInterface != p[2])) {
                out.push_back({});
                fn = &out.back();
                fn->controlInterface = p[2];
                format = nullptr;
            }
        } else if (type == kCsInterface && len >= 3 && fn) {
            const uint8_t sub = p[2];
            // The unit id is at offset 3, the GUID at 4 to 19 and the control count at 20.
            if (subclass == kVideoControl && sub == kVcExtensionUnit && len >= 22) {
                ExtensionUnit u;
                u.unitId = p[3];
                u.guid = QByteArray(reinterpret_cast<const char*>(p + 4), 16);
                u.numControls = p[20];
                fn->units.push_back(u);
            } else if (subclass == kVideoStreaming) {
                if ((sub == kVsFormatMjpeg || sub == kVsFormatUncompressed) && len >= 5) {
                    Format f;
                    f.format = sub == kVsFormatMjpeg ? PixelFormat::MJPEG : PixelFormat::YUYV;
                    f.index = p[3];
                    fn->formats.push_back(f);
                    format = &fn->formats.back();
                } else if ((sub == kVsFrameMjpeg || sub == kVsFrameUncompressed) && len >= 9 && format) {
                    format->frames.push_back({u16(p + 5), u16(p + 7)});
                } else if (sub == kVsStillImageFrame && len >= 5 && format) {
                    const int count = p[4];
                    // The count is the camera's claim, so the length limits it too: with count 3
                    // and len 14, k = 0 ends at byte 9 and k = 1 at 13, but k = 2 would need 17,
                    // which leaves two sizes.
                    for (int k = 0; k < count && 5 + 4 * k + 4 <= len; ++k)
                        format->stills.push_back({u16(p + 5 + 4 * k), u16(p + 7 + 4 * k)});
                }
            }
        }
        // Descriptors of no interest, such as the device's own, are passed over by their length.
        i += len;
    }
    return out;
}

// Compares raw bytes, so guid must be in descriptor order, not in the order of its printed form.
int extensionUnitId(const std::vector<VideoFunction>& functions, const QByteArray& guid) {
    for (const VideoFunction& f : functions)
        for (const ExtensionUnit& u : f.units)
            if (u.guid == guid)
                return u.unitId;
    return -1;
}

std::vector<FrameSize> stillSizes(const std::vector<VideoFunction>& functions) {
    // The format is the outer loop, so MJPEG stills of a later function win over YUYV stills of an
    // earlier one.
    for (PixelFormat want : {PixelFormat::MJPEG, PixelFormat::YUYV})
        for (const VideoFunction& f : functions)
            for (const Format& fmt : f.formats)
                if (fmt.format == want && !fmt.stills.empty())
                    return fmt.stills;
    return {};
}

}  // namespace uvc

namespace {

// Turns a range into a list to choose from: the common sizes on its grid, then its maximum unless
// already listed.
void addStepwise(std::vector<FrameSize>& out, const v4l2_frmsize_stepwise& s) {
    static const FrameSize common[] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},
                                       {1280, 960},  {1600, 1200}, {1920, 1080}, {2048, 1536},
                                       {2592, 1944}, {3264, 2448}, {4000, 3000}};
    auto fits = [&](FrameSize f) {
        // A step of 0 would divide by zero below. Steps count from the minimum, not from 0: with
        // minimum 640 and step 16, width 800 fits because 160 is a multiple of 16.
        const int sw = std::max<int>(1, static_cast<int>(s.step_width));
        const int sh = std::max<int>(1, static_cast<int>(s.step_height));
        return f.width >= static_cast<int>(s.min_width) && f.width <= static_cast<int>(s.max_width) &&
               f.height >= static_cast<int>(s.min_height) && f.height <= static_cast<int>(s.max_height) &&
               (f.width - static_cast<int>(s.min_width)) % sw == 0 &&
               (f.height - static_cast<int>(s.min_height)) % sh == 0;
    };
    for (FrameSize f : common)
        if (fits(f))
            out.push_back(f);
    const FrameSize biggest{static_cast<int>(s.max_width), static_cast<int>(s.max_height)};
    if (std::find(out.begin(), out.end(), biggest) == out.end())
        out.push_back(biggest);
}

struct ControlIds {
    uint32_t value, automatic;
};

// Both members of a pair give the same ids; the caller picks value or automatic by the control it
// was asked for.
ControlIds idsOf(CamControl c) {
    switch (c) {
    case CamControl::Exposure:
    case CamControl::ExposureAuto: return {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO};
    case CamControl::Focus:
    case CamControl::FocusAuto: return {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO};
    case CamControl::Gain:
    case CamControl::GainAuto: return {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN};
    }
    return {0, 0};
}

bool isAutoControl(CamControl c) {
    return c == CamControl::ExposureAuto || c == CamControl::FocusAuto || c == CamControl::GainAuto;
}

// Leaves *value untouched on failure.
bool getRaw(V4l2Io& io, uint32_t id, int* value) {
    v4l2_control ctl{};
    ctl.id = id;
    if (io.xioctl(VIDIOC_G_CTRL, &ctl) != 0)
        return false;
    *value = ctl.value;
    return true;
}

bool setRaw(V4l2Io& io, uint32_t id, int value) {
    v4l2_control ctl{};
    ctl.id = id;
    ctl.value = value;
    return io.xioctl(VIDIOC_S_CTRL, &ctl) == 0;
}

}  // namespace

// Asks by rising index until the driver refuses, for the formats and again for the sizes of one
// format.
V4l2Formats enumerateFormats(V4l2Io& io) {
    V4l2Formats out;
    for (uint32_t i = 0;; ++i) {
        v4l2_fmtdesc fd{};
        fd.index = i;
        fd.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (io.xioctl(VIDIOC_ENUM_FMT, &fd) != 0)
            break;
        std::vector<FrameSize>* list = nullptr;
        if (fd.pixelformat == V4L2_PIX_FMT_MJPEG || fd.pixelformat == V4L2_PIX_FMT_JPEG)
            list = &out.mjpeg;
        else if (fd.pixelformat == V4L2_PIX_FMT_YUYV)
            list = &out.yuyv;
        // MJPEG and JPEG share a list. The first of them to yield sizes fills it; the other is
        // skipped.
        if (!list || !list->empty())
            continue;
        for (uint32_t k = 0;; ++k) {
            v4l2_frmsizeenum fs{};
            fs.index = k;
            fs.pixel_format = fd.pixelformat;
            if (io.xioctl(VIDIOC_ENUM_FRAMESIZES, &fs) != 0)
                break;
            if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                const FrameSize f{static_cast<int>(fs.discrete.width), static_cast<int>(fs.discrete.height)};
                if (std::find(list->begin(), list->end(), f) == list->end())
                    list->push_back(f);
            } else {
                addStepwise(*list, fs.stepwise);
                break;  // a range is the only entry
            }
        }
    }
    return out;
}

std::vector<ControlInfo> enumerateControls(V4l2Io& io) {
    std::vector<ControlInfo> out;
    v4l2_queryctrl q{};
    // With this flag the driver answers with the next control above the given id, so the walk
    // needs no list of known ids and ends when the query fails.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (io.xioctl(VIDIOC_QUERYCTRL, &q) == 0) {
        const uint32_t id = q.id;
        if (!(q.flags & V4L2_CTRL_FLAG_DISABLED) && q.type != V4L2_CTRL_TYPE_CTRL_CLASS) {
            ControlInfo c;
            c.id = id;
            c.name = QString::fromUtf8(reinterpret_cast<const char*>(q.name),
                                       static_cast<int>(strnlen(reinterpret_cast<const char*>(q.name), sizeof(q.name))));
            c.min = q.minimum;
            c.max = q.maximum;
            c.step = std::max(1, q.step);
            c.def = q.default_value;
            // Inactive means that another control governs this one for now, as automatic exposure
            // does with the exposure time. The flag shows the state at the time of the call.
            c.readOnly = (q.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE)) != 0;
            switch (q.type) {
            case V4L2_CTRL_TYPE_BOOLEAN: c.type = ControlInfo::Type::Boolean; break;
            case V4L2_CTRL_TYPE_MENU:
            case V4L2_CTRL_TYPE_INTEGER_MENU: {
                c.type = ControlInfo::Type::Menu;
                // Menus may have gaps. A refused index still adds an empty entry, so that entry k
                // stands for value min + k: with range 0 to 3 and items 1 and 3, the menu is "",
                // item 1, "", item 3.
                for (int v = q.minimum; v <= q.maximum; ++v) {
                    v4l2_querymenu m{};
                    m.id = id;
                    m.index = static_cast<uint32_t>(v);
                    if (io.xioctl(VIDIOC_QUERYMENU, &m) == 0)
                        c.menu << (q.type == V4L2_CTRL_TYPE_MENU
                                       ? QString::fromUtf8(reinterpret_cast<const char*>(m.name))
                                       : QString::number(m.value));
                    else
                        c.menu << QString();
                }
                break;
            }
            case V4L2_CTRL_TYPE_BUTTON: c.type = ControlInfo::Type::Button; break;
            default: c.type = ControlInfo::Type::Integer; break;
            }
            // Buttons have no value to read. For the others an unreadable value falls back to the
            // default.
            if (c.type != ControlInfo::Type::Button && !getRaw(io, id, &c.value))
                c.value = c.def;
            out.push_back(c);
        }
        // The driver filled q with the last answer, so it starts clean, with the saved id as the
        // point to go on from.
        q = v4l2_queryctrl{};
        q.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return out;
}

bool v4l2ControlRange(V4l2Io& io, CamControl c, ControlRange* range) {
    // Automatic controls are a plain switch here, on by default, and the node is not asked.
    if (isAutoControl(c)) {
        *range = {0, 1, 1, 1};
        return true;
    }
    v4l2_queryctrl q{};
    q.id = idsOf(c).value;
    if (io.xioctl(VIDIOC_QUERYCTRL, &q) != 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED))
        return false;
    // The bounds move to the library's scale, where the driver's step no longer applies, so the
    // step is 1.
    if (c == CamControl::Exposure) {
        *range = {exposureToLog2(q.minimum), exposureToLog2(q.maximum), 1,
                  exposureToLog2(q.default_value)};
    } else {
        *range = {q.minimum, q.maximum, std::max(1, q.step), q.default_value};
    }
    return true;
}

bool v4l2GetControl(V4l2Io& io, CamControl c, int* value) {
    const ControlIds ids = idsOf(c);
    int raw = 0;
    // V4L2 has a menu here, not a switch. Manual and shutter priority both leave the exposure time
    // to the user and read as 0; the other modes read as 1.
    if (c == CamControl::ExposureAuto) {
        if (!getRaw(io, ids.automatic, &raw))
            return false;
        *value = raw == V4L2_EXPOSURE_MANUAL || raw == V4L2_EXPOSURE_SHUTTER_PRIORITY ? 0 : 1;
        return true;
    }
    if (!getRaw(io, isAutoControl(c) ? ids.automatic : ids.value, &raw))
        return false;
    *value = c == CamControl::Exposure ? exposureToLog2(raw) : raw;
    return true;
}

bool v4l2SetControl(V4l2Io& io, CamControl c, int value) {
    const ControlIds ids = idsOf(c);
    if (c == CamControl::ExposureAuto) {
        // Cameras offer automatic exposure as "aperture priority" or "auto".
        if (!value)
            return setRaw(io, ids.automatic, V4L2_EXPOSURE_MANUAL);
        // The second mode is tried when the camera refuses the first; failure means that it took
        // neither.
        return setRaw(io, ids.automatic, V4L2_EXPOSURE_APERTURE_PRIORITY) ||
               setRaw(io, ids.automatic, V4L2_EXPOSURE_AUTO);
    }
    if (isAutoControl(c))
        return setRaw(io, ids.automatic, value ? 1 : 0);
    ControlRange r;
    if (!v4l2ControlRange(io, c, &r))
        return false;
    // Clamped on the library's scale, the one r is in, and only then turned into driver units for
    // the exposure.
    const int v = std::clamp(value, r.min, r.max);
    return setRaw(io, ids.value, c == CamControl::Exposure ? exposureFromLog2(v) : v);
}

}  // namespace fs::zq
