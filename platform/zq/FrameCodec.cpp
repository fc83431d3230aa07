// Raw camera frames (MJPEG, YUYV) to pixels and back; names and units shared by the backends.

#include "platform/zq/Camera.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fs::zq {

// Numbers are zero-padded: vid 0x4D8 gives "04d8", and a negative interface number becomes "00".
QString displayNameFor(uint16_t vid, uint16_t pid, int interfaceNumber, const QString& instance) {
    return QStringLiteral("\\\\?\\usb#vid_%1&pid_%2&mi_%3#%4#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global")
        .arg(vid, 4, 16, QLatin1Char('0'))
        .arg(pid, 4, 16, QLatin1Char('0'))
        .arg(std::max(0, interfaceNumber), 2, 10, QLatin1Char('0'))
        .arg(instance);
}

// For MJPEG the size comes from the data and frameSize is ignored; for YUYV frameSize is required
// and reduce has no effect.
bool decodeFrame(const uint8_t* data, size_t size, PixelFormat format, FrameSize frameSize,
                 cv::Mat* out, int reduce) {
    if (!data || size == 0 || !out)
        return false;
    if (format == PixelFormat::MJPEG) {
        const cv::Mat raw(1, static_cast<int>(size), CV_8UC1, const_cast<uint8_t*>(data));
        // Values between the supported steps round down to the next one: 3 decodes at half size, 7
        // at a quarter.
        const int flags = reduce >= 8   ? cv::IMREAD_REDUCED_COLOR_8
                          : reduce >= 4 ? cv::IMREAD_REDUCED_COLOR_4
                          : reduce >= 2 ? cv::IMREAD_REDUCED_COLOR_2
                                        : cv::IMREAD_COLOR;
        return !cv::imdecode(raw, flags, out).empty();
    }
    if (frameSize.width <= 0 || frameSize.height <= 0)
        return false;
    const size_t row = static_cast<size_t>(frameSize.width) * 2;
    // With width 640, height 480 and 1344 bytes per line, a row needs 1280 bytes and the frame at
    // least 1344 * 479 + 1280 = 645056.
    const size_t stride = frameSize.bytesPerLine > 0 ? static_cast<size_t>(frameSize.bytesPerLine) : row;
    // The last row needs only its pixels, not the padding after them.
    if (stride < row || size < stride * static_cast<size_t>(frameSize.height - 1) + row)
        return false;
    const cv::Mat yuyv(frameSize.height, frameSize.width, CV_8UC2, const_cast<uint8_t*>(data), stride);
    cv::cvtColor(yuyv, *out, cv::COLOR_YUV2BGR_YUYV);
    return true;
}

std::vector<uint8_t> encodeFrame(const cv::Mat& bgr, PixelFormat format, int jpegQuality) {
    std::vector<uint8_t> out;
    if (bgr.empty())
        return out;
    if (format == PixelFormat::MJPEG) {
        cv::imencode(".jpg", bgr, out, {cv::IMWRITE_JPEG_QUALITY, jpegQuality});
        return out;
    }
    // BT.601 limited range, as cameras send it and as the decoder expects it.
    const int w = bgr.cols & ~1;
    out.assign(static_cast<size_t>(bgr.cols) * bgr.rows * 2, 0);
    // Adding 0.5 before the cast cuts off the fraction rounds to nearest; the clamp keeps the
    // result within a byte.
    auto clamp8 = [](double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
    for (int y = 0; y < bgr.rows; ++y) {
        const auto* s = bgr.ptr<cv::Vec3b>(y);
        uint8_t* d = out.data() + static_cast<size_t>(y) * bgr.cols * 2;
        for (int x = 0; x < w; x += 2) {
            // Two neighbouring pixels share one U and one V, so their chroma is summed here and
            // halved below. The bytes of a pair are Y0 U Y1 V; two grey pixels of 100 give 102 128
            // 102 128.
            double u = 0, v = 0;
            for (int k = 0; k < 2; ++k) {
                const double B = s[x + k][0], G = s[x + k][1], R = s[x + k][2];
                d[2 * (x + k)] = clamp8(16 + 0.257 * R + 0.504 * G + 0.098 * B);
                u += 128 - 0.148 * R - 0.291 * G + 0.439 * B;
                v += 128 + 0.439 * R - 0.368 * G - 0.071 * B;
            }
            d[2 * x + 1] = clamp8(u / 2);
            d[2 * x + 3] = clamp8(v / 2);
        }
    }
    return out;
}

// Decodes at most once with success: later calls return the kept pixels. After a failure hasPixels
// stays false, so the next call tries again.
bool Still::decode() {
    if (hasPixels)
        return true;
    if (jpeg.empty() || !decodeFrame(jpeg.data(), jpeg.size(), PixelFormat::MJPEG, size, &pixels))
        return false;
    hasPixels = true;
    // The decoded picture decides the size, whatever was announced before.
    size = {pixels.cols, pixels.rows};
    return true;
}

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kDht = 0xC4;
constexpr uint8_t kSos = 0xDA;

int be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

// Calls f(marker, offset of the marker, segment length) for every segment before the scan data;
// stops when f returns false. False for bytes that are not a JPEG file up to the scan.
template <class F>
bool walkSegments(const uint8_t* d, size_t n, F f) {
    if (n < 4 || d[0] != kMarker || d[1] != kSoi)
        return false;
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != kMarker)
            return false;
        const uint8_t marker = d[i + 1];
        // A marker may be preceded by several 0xFF bytes; stepping one byte at a time finds the
        // last of them.
        if (marker == kMarker) {  // fill byte
            ++i;
            continue;
        }
        // The length counts its own two bytes but not the marker's two, so a segment at offset 2
        // with length 16 ends at 20, where the next begins. A length below 2 is malformed.
        const size_t len = static_cast<size_t>(be16(d + i + 2));
        if (len < 2 || i + 2 + len > n)
            return false;
        // Stopping early still counts as success, so callers record what they found in captured
        // variables.
        if (!f(marker, i, len))
            return true;
        if (marker == kSos)
            return true;
        i += 2 + len;
    }
    return false;
}

bool isFrameHeader(uint8_t marker) {
    // Start-of-frame markers share the range C0 to CF with three that carry no frame size: C4
    // (Huffman tables), C8 (reserved) and CC (arithmetic coding conditioning).
    return marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != 0xC8 && marker != 0xCC;
}

// The Huffman table segments of a file written with the standard tables.
const std::vector<uint8_t>& standardHuffmanTables() {
    // Built on first use and then shared; the language makes this initialisation thread-safe.
    static const std::vector<uint8_t> tables = [] {
        std::vector<uint8_t> file, out;
        // With optimisation off the encoder writes its default tables instead of ones fitted to
        // the picture. A colour image is used so that the chroma tables are written as well as the
        // luminance ones.
        cv::imencode(".jpg", cv::Mat(16, 16, CV_8UC3, cv::Scalar(90, 120, 150)), file,
                     {cv::IMWRITE_JPEG_OPTIMIZE, 0});
        walkSegments(file.data(), file.size(), [&](uint8_t marker, size_t at, size_t len) {
            // Copies each segment whole, with its marker and length, so the result can be inserted
            // into another file unchanged.
            if (marker == kDht)
                out.insert(out.end(), file.begin() + static_cast<long>(at),
                           file.begin() + static_cast<long>(at + 2 + len));
            return true;
        });
        return out;
    }();
    return tables;
}

}  // namespace

bool jpegSize(const uint8_t* data, size_t size, FrameSize* out) {
    bool found = false;
    walkSegments(data, size, [&](uint8_t marker, size_t at, size_t len) {
        // After marker and length come one byte of precision, then height and width, two bytes
        // each. Length 7 is the least that covers them, which keeps the reads below inside the
        // segment.
        if (!isFrameHeader(marker) || len < 7)
            return true;
        out->height = be16(data + at + 5);
        out->width = be16(data + at + 7);
        // A zero dimension makes the result false, although *out has been written by then.
        found = out->width > 0 && out->height > 0;
        return false;
    });
    return found;
}

bool stampJpegDensity(std::vector<uint8_t>& jpeg, int dpiX, int dpiY) {
    bool jfif = false, tables = false, scan = false;
    size_t scanAt = 0;
    const bool ok = walkSegments(jpeg.data(), jpeg.size(), [&](uint8_t marker, size_t at, size_t len) {
        // Only a JFIF segment directly after the start marker counts, because the density is later
        // written at a fixed offset from there.
        if (marker == kApp0 && at == 2 && len >= 16 && std::memcmp(jpeg.data() + at + 4, "JFIF", 5) == 0)
            jfif = true;
        tables = tables || marker == kDht;
        if (marker == kSos) {
            scan = true;
            scanAt = at;
        }
        return true;
    });
    if (!ok || !scan)
        return false;
    // Frames without Huffman tables, as MJPEG allows, get the standard ones just before the scan.
    // This must come before the JFIF insertion, which would shift the scan and make scanAt stale.
    if (!tables) {
        const std::vector<uint8_t>& huffman = standardHuffmanTables();
        jpeg.insert(jpeg.begin() + static_cast<long>(scanAt), huffman.begin(), huffman.end());
    }
    const auto hi = [](int v) { return static_cast<uint8_t>((std::clamp(v, 1, 65535) >> 8) & 0xFF); };
    const auto lo = [](int v) { return static_cast<uint8_t>(std::clamp(v, 1, 65535) & 0xFF); };
    if (!jfif) {
        // The 18 bytes are the marker and a segment of length 16: identifier, version 1.1, density
        // fields filled in below, and no thumbnail.
        const uint8_t app0[18] = {kMarker, kApp0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
        jpeg.insert(jpeg.begin() + 2, app0, app0 + sizeof(app0));
    }
    // Taken only after both insertions, since they may move the vector's storage.
    uint8_t* d = jpeg.data() + 2 + 4 + 5 + 2;  // after the marker, length, "JFIF\0" and version
    d[0] = 1;  // dots per inch
    // Densities are big-endian and kept within 1 to 65535: 300 becomes 01 2C.
    d[1] = hi(dpiX);
    d[2] = lo(dpiX);
    d[3] = hi(dpiY);
    d[4] = lo(dpiY);
    return true;
}

int jpegQuality(const uint8_t* data, size_t size) {
    // The luminance table of the standard's annex K, which encoders scale by the quality.
    static constexpr int kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    if (!data)
        return -1;
    // Stays -1 when no table with id 0 turns up, which gives the result -1.
    long sum = -1;
    walkSegments(data, size, [&](uint8_t marker, size_t at, size_t len) {
        if (marker != 0xDB)
            return true;
        // One or more tables: a byte of precision and id, then 64 entries of 1 or 2 bytes.
        size_t i = at + 4;
        const size_t end = at + 2 + len;
        while (i < end) {
            const int precision = data[i] >> 4;
            const int id = data[i] & 0x0F;
            const size_t entry = precision ? 2 : 1;
            // A table that would run past its segment ends the search before any of its entries is
            // read.
            if (i + 1 + 64 * entry > end)
                return false;
            if (id == 0) {
                // Files store the entries in zigzag order while kLuma is in rows; comparing sums
                // makes the order irrelevant.
                sum = 0;
                for (int k = 0; k < 64; ++k)
                    sum += precision ? be16(data + i + 1 + 2 * k) : data[i + 1 + k];
                return false;
            }
            i += 1 + 64 * entry;
        }
        return true;
    });
    if (sum <= 0)
        return -1;
    if (sum == 64)
        return 100;  // every entry 1: nothing finer is possible
    long standard = 0;
    for (int v : kLuma)
        standard += v;
    // The scale in percent that made the table, then the quality that gives that scale.
    const double scale = 100.0 * static_cast<double>(sum) / static_cast<double>(standard);
    // Inverts the usual libjpeg scaling. kLuma adds up to 3688, so a sum of 1844 is scale 50 and
    // quality 75, and a sum of 7376 is scale 200 and quality 25.
    const double quality = scale <= 100.0 ? (200.0 - scale) / 2.0 : 5000.0 / scale;
    return std::clamp(static_cast<int>(std::lround(quality)), 1, 100);
}

int exposureToLog2(int hundredMicroseconds) {
    if (hundredMicroseconds <= 0)
        return -14;  // shorter than the shortest the unit can say
    // Rounds to the nearest power of two: 100 units are 0.01 s, whose log2 is about -6.64, giving
    // -7.
    return static_cast<int>(std::lround(std::log2(hundredMicroseconds * 1e-4)));
}

int exposureFromLog2(int log2Seconds) {
    // Going back is not exact: -7 gives 78 units, not the 100 it may have come from. The minimum
    // of 1 matters at -14, where about 0.61 s * 1e-4 is left.
    return std::max(1, static_cast<int>(std::lround(std::exp2(log2Seconds) * 1e4)));
}

}  // namespace fs::zq
