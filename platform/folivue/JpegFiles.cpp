#include "platform/folivue/JpegFiles.h"

#include <QFile>
#include <QFileInfo>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace fs::folivue {

namespace {

constexpr double kCmPerInch = 2.54;

// libjpeg reports fatal errors through error_exit, which must not return: back to the caller
// through longjmp, from code that holds no C++ object with a destructor.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool truncated = false;  // the data ended before the picture did (the rest came out grey)
};

void errorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void quiet(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(cinfo->err)->truncated = true;
}

// The decoding proper: the header, then rows into a buffer of the right size.
struct DecodeTarget {
    int width = 0, height = 0, channels = 0;
    double dpiX = 96, dpiY = 96;
    cv::Mat* img = nullptr;
    int denominator = 1;  // 1, 2, 4 or 8: the picture is decoded at that fraction of its size
    bool truncated = false;
    // A band of a larger picture: img is already made, the band's row r is img's row
    // firstRow + r, and only the rows from keepFrom to keepTo are kept.
    bool part = false;
    int firstRow = 0, keepFrom = 0, keepTo = 0;
    // Only the header is read: the size, the channels and how the data is laid out.
    bool headerOnly = false;
    bool layered = false;       // progressive, or the channels in scans of their own
    unsigned restartInterval = 0;
    int blockW = 8, blockH = 8;  // the picture's pixels in one unit of coding (MCU)
};

bool decode(const unsigned char* data, unsigned long size, DecodeTarget& t) {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = quiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components == 3) {
        cinfo.out_color_space = JCS_EXT_BGR;
    } else if (cinfo.num_components == 1) {
        cinfo.out_color_space = JCS_GRAYSCALE;
    } else {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cinfo.saw_JFIF_marker && cinfo.X_density > 0 && cinfo.Y_density > 0) {
        if (cinfo.density_unit == 1) {
            t.dpiX = cinfo.X_density;
            t.dpiY = cinfo.Y_density;
        } else if (cinfo.density_unit == 2) {
            t.dpiX = cinfo.X_density * kCmPerInch;
            t.dpiY = cinfo.Y_density * kCmPerInch;
        }
    }
    if (t.headerOnly) {
        t.width = static_cast<int>(cinfo.image_width);
        t.height = static_cast<int>(cinfo.image_height);
        t.channels = cinfo.num_components;
        t.layered = cinfo.progressive_mode || cinfo.comps_in_scan != cinfo.num_components;
        t.restartInterval = cinfo.restart_interval;
        int maxH = 1, maxV = 1;
        for (int c = 0; c < cinfo.num_components; ++c) {
            maxH = std::max(maxH, cinfo.comp_info[c].h_samp_factor);
            maxV = std::max(maxV, cinfo.comp_info[c].v_samp_factor);
        }
        t.blockW = cinfo.num_components == 1 ? 8 : 8 * maxH;
        t.blockH = cinfo.num_components == 1 ? 8 : 8 * maxV;
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(t.denominator);
    jpeg_start_decompress(&cinfo);
    t.width = static_cast<int>(cinfo.output_width);
    t.height = static_cast<int>(cinfo.output_height);
    t.channels = cinfo.output_components;
    if (!t.part) {
        t.img->create(t.height, t.width, t.channels == 3 ? CV_8UC3 : CV_8UC1);
    } else if (t.width != t.img->cols || t.channels != t.img->channels() ||
               t.firstRow + t.height < t.keepTo) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Rows of a band that are not kept (the margins that give the upsampling its neighbours).
    thread_local std::vector<unsigned char> spare;
    if (t.part)
        spare.resize(static_cast<size_t>(t.width) * static_cast<size_t>(t.channels));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[8];
        int n = 0;
        for (; n < 8 && cinfo.output_scanline + static_cast<unsigned>(n) < cinfo.output_height; ++n) {
            const int y = t.firstRow + static_cast<int>(cinfo.output_scanline) + n;
            rows[n] = !t.part || (y >= t.keepFrom && y < t.keepTo) ? t.img->ptr<unsigned char>(y) : spare.data();
        }
        jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    t.truncated = err.truncated;
    return true;
}

// Writes into the file when one is given, else into memory (*out, *outSize: malloc'd by libjpeg,
// freed by the caller).
bool encode(std::FILE* file, unsigned char** out, unsigned long* outSize, const cv::Mat& img, double dpiX,
            double dpiY, int quality) {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = quiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    if (file)
        jpeg_stdio_dest(&cinfo, file);
    else
        jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(img.cols);
    cinfo.image_height = static_cast<JDIMENSION>(img.rows);
    cinfo.input_components = img.channels();
    cinfo.in_color_space = img.channels() == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // A restart marker after every row of blocks: the file can then be decoded in bands side by
    // side (and is written that way), for a few bytes a row.
    cinfo.restart_in_rows = 1;
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(std::clamp(std::lround(dpiX), 1L, 65535L));
    cinfo.Y_density = static_cast<UINT16>(std::clamp(std::lround(dpiY), 1L, 65535L));
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[8];
        int n = 0;
        for (; n < 8 && cinfo.next_scanline + static_cast<unsigned>(n) < cinfo.image_height; ++n)
            rows[n] = const_cast<unsigned char*>(img.ptr<unsigned char>(static_cast<int>(cinfo.next_scanline) + n));
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Where the parts of a baseline JPEG stream lie: the headers up to the end of the SOS
// segment, the offset of the frame's height, and the data of each restart interval (the markers
// between them left out).
struct StreamLayout {
    size_t heightAt = 0;
    size_t scanStart = 0;
    std::vector<std::pair<size_t, size_t>> intervals;  // [begin, end) of each interval's data
};

bool readLayout(const unsigned char* d, size_t n, StreamLayout& l) {
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    size_t p = 2;
    bool frame = false;
    for (;;) {
        while (p < n && d[p] == 0xFF && p + 1 < n && d[p + 1] == 0xFF)
            ++p;
        if (p + 4 > n || d[p] != 0xFF)
            return false;
        const unsigned char m = d[p + 1];
        const size_t len = (static_cast<size_t>(d[p + 2]) << 8) | d[p + 3];
        if (len < 2 || p + 2 + len > n)
            return false;
        if (m == 0xC0 || m == 0xC1) {
            if (len < 8)
                return false;
            l.heightAt = p + 5;
            frame = true;
        } else if ((m >= 0xC2 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) || m == 0xD9) {
            return false;  // progressive, lossless or arithmetic coding; or no scan at all
        } else if (m == 0xDA) {
            l.scanStart = p + 2 + len;
            break;
        }
        p += 2 + len;
    }
    if (!frame)
        return false;
    l.intervals.clear();
    size_t begin = l.scanStart;
    p = begin;
    for (;;) {
        const void* ff = p < n ? std::memchr(d + p, 0xFF, n - p) : nullptr;
        if (!ff)
            return false;  // the data ends before its end marker
        const size_t j = static_cast<size_t>(static_cast<const unsigned char*>(ff) - d);
        if (j + 1 >= n)
            return false;
        const unsigned char b = d[j + 1];
        if (b == 0x00 || b == 0xFF) {
            p = j + 1 + (b == 0x00);
        } else if (b >= 0xD0 && b <= 0xD7) {
            l.intervals.emplace_back(begin, j);
            begin = p = j + 2;
        } else if (b == 0xD9) {
            l.intervals.emplace_back(begin, j);
            return true;
        } else {
            return false;  // another scan follows
        }
    }
}

// The headers of a stream with the frame's height changed, then the given restart intervals
// numbered from 0, then the end marker.
void joinIntervals(const unsigned char* head, const StreamLayout& l, int height,
                   const std::vector<std::pair<const unsigned char*, size_t>>& parts, std::vector<unsigned char>& out) {
    size_t total = l.scanStart + 2;
    for (const auto& part : parts)
        total += part.second + 2;
    out.clear();
    out.reserve(total);
    out.insert(out.end(), head, head + l.scanStart);
    out[l.heightAt] = static_cast<unsigned char>(height >> 8);
    out[l.heightAt + 1] = static_cast<unsigned char>(height & 0xFF);
    for (size_t k = 0; k < parts.size(); ++k) {
        out.insert(out.end(), parts[k].first, parts[k].first + parts[k].second);
        if (k + 1 < parts.size()) {
            out.push_back(0xFF);
            out.push_back(static_cast<unsigned char>(0xD0 + (k & 7)));
        }
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
}

// Below this many pixels a picture is coded in one piece.
constexpr double kBandMinPixels = 1e6;

// Decodes a stream whose restart intervals are whole rows of blocks in bands side by side:
// each band is a stream of its own, with one interval more above and below it so that the
// upsampling of its first and last rows sees the same neighbours as in one piece. False when
// the stream is not made that way (the caller decodes it in one piece).
bool decodeInBands(const unsigned char* data, unsigned long size, DecodeTarget& t) {
    const int threads = cv::getNumThreads();
    if (t.denominator != 1 || threads < 2)
        return false;
    DecodeTarget head;
    head.headerOnly = true;
    if (!decode(data, size, head) || head.layered || head.restartInterval == 0 ||
        static_cast<double>(head.width) * head.height < kBandMinPixels)
        return false;
    const int width = head.width, height = head.height, comps = head.channels, blockH = head.blockH;
    const unsigned interval = head.restartInterval;
    const unsigned perRow = static_cast<unsigned>((width + head.blockW - 1) / head.blockW);
    if (interval % perRow != 0)
        return false;
    const int rowsPer = static_cast<int>(interval / perRow) * blockH;  // picture rows per interval
    const int count = (height + rowsPer - 1) / rowsPer;
    StreamLayout l;
    if (count < 4 || !readLayout(data, size, l) || static_cast<int>(l.intervals.size()) != count)
        return false;
    t.img->create(height, width, comps == 3 ? CV_8UC3 : CV_8UC1);
    const int bands = std::min(count / 2, threads);
    std::vector<char> ok(static_cast<size_t>(bands), 0), truncated(static_cast<size_t>(bands), 0);
    std::vector<DecodeTarget> parts(static_cast<size_t>(bands));
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& r) {
        std::vector<std::pair<const unsigned char*, size_t>> pieces;
        thread_local std::vector<unsigned char> stream;
        for (int b = r.start; b < r.end; ++b) {
            const int i0 = count * b / bands, i1 = count * (b + 1) / bands;
            const int a = std::max(0, i0 - 1), z = std::min(count, i1 + 1);
            pieces.clear();
            for (int i = a; i < z; ++i) {
                const auto& iv = l.intervals[static_cast<size_t>(i)];
                pieces.emplace_back(data + iv.first, iv.second - iv.first);
            }
            joinIntervals(data, l, std::min(height, z * rowsPer) - a * rowsPer, pieces, stream);
            DecodeTarget& part = parts[static_cast<size_t>(b)];
            part.img = t.img;
            part.part = true;
            part.firstRow = a * rowsPer;
            part.keepFrom = i0 * rowsPer;
            part.keepTo = std::min(height, i1 * rowsPer);
            ok[static_cast<size_t>(b)] = decode(stream.data(), static_cast<unsigned long>(stream.size()), part);
            truncated[static_cast<size_t>(b)] = part.truncated;
        }
    });
    for (int b = 0; b < bands; ++b)
        if (!ok[static_cast<size_t>(b)] || truncated[static_cast<size_t>(b)])
            return false;
    t.width = width;
    t.height = height;
    t.channels = comps;
    t.dpiX = head.dpiX;
    t.dpiY = head.dpiY;
    return true;
}

// A picture in one piece, or, when it is large, in bands of whole rows of blocks side by side,
// joined into one stream (each band's restart intervals renumbered in turn). out is malloc'd as
// with libjpeg's memory destination.
bool encodeAny(std::FILE* file, unsigned char** out, unsigned long* outSize, const cv::Mat& img, double dpiX,
               double dpiY, int quality) {
    const int threads = cv::getNumThreads();
    const int blockH = img.channels() == 3 ? 16 : 8;
    const int bandRows = std::max(blockH, (img.rows / std::max(1, threads) + blockH - 1) / blockH * blockH);
    const int bands = (img.rows + bandRows - 1) / bandRows;
    if (threads < 2 || static_cast<double>(img.total()) < kBandMinPixels || bands < 2)
        return encode(file, out, outSize, img, dpiX, dpiY, quality);
    struct Band {
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        StreamLayout layout;
        bool ok = false;
    };
    std::vector<Band> parts(static_cast<size_t>(bands));
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& r) {
        for (int b = r.start; b < r.end; ++b) {
            Band& part = parts[static_cast<size_t>(b)];
            const cv::Mat rows = img.rowRange(b * bandRows, std::min(img.rows, (b + 1) * bandRows));
            part.ok = encode(nullptr, &part.mem, &part.size, rows, dpiX, dpiY, quality) && part.mem &&
                      readLayout(part.mem, part.size, part.layout) &&
                      static_cast<int>(part.layout.intervals.size()) == (rows.rows + blockH - 1) / blockH;
        }
    });
    bool ok = std::all_of(parts.begin(), parts.end(), [](const Band& p) { return p.ok; });
    std::vector<unsigned char> joined;
    if (ok) {
        std::vector<std::pair<const unsigned char*, size_t>> pieces;
        for (const Band& part : parts)
            for (const auto& iv : part.layout.intervals)
                pieces.emplace_back(part.mem + iv.first, iv.second - iv.first);
        joinIntervals(parts[0].mem, parts[0].layout, img.rows, pieces, joined);
    }
    for (Band& part : parts)
        std::free(part.mem);
    if (!ok)
        return encode(file, out, outSize, img, dpiX, dpiY, quality);
    if (file)
        return std::fwrite(joined.data(), 1, joined.size(), file) == joined.size();
    *out = static_cast<unsigned char*>(std::malloc(joined.size()));
    if (!*out)
        return false;
    std::memcpy(*out, joined.data(), joined.size());
    *outSize = static_cast<unsigned long>(joined.size());
    return true;
}

}  // namespace

bool isJpegPath(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    return s == QLatin1String("jpg") || s == QLatin1String("jpeg") || s == QLatin1String("jpe") ||
           s == QLatin1String("jfif");
}

bool readJpeg(const QString& path, cv::Mat& img, double* dpiX, double* dpiY, bool* complete) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size <= 0)
        return false;
    // The file's bytes are mapped rather than copied where the file system allows it.
    uchar* mapped = file.map(0, size);
    QByteArray bytes;
    if (!mapped) {
        bytes = file.readAll();
        mapped = reinterpret_cast<uchar*>(bytes.data());
    }
    DecodeTarget t;
    t.img = &img;
    const bool ok = decodeInBands(mapped, static_cast<unsigned long>(size), t) ||
                    decode(mapped, static_cast<unsigned long>(size), t);
    if (!ok)
        return false;
    *dpiX = t.dpiX;
    *dpiY = t.dpiY;
    if (complete)
        *complete = !t.truncated;
    return true;
}

bool writeJpeg(const QString& path, const cv::Mat& img, double dpiX, double dpiY, int quality) {
    if (img.empty() || img.depth() != CV_8U || (img.channels() != 3 && img.channels() != 1))
        return false;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const bool ok = encodeAny(file, nullptr, nullptr, img, dpiX, dpiY, quality);
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed) {
        QFile::remove(path);
        return false;
    }
    return true;
}

bool encodeJpeg(const cv::Mat& img, double dpiX, double dpiY, int quality, std::vector<uint8_t>& out) {
    out.clear();
    if (img.empty() || img.depth() != CV_8U || (img.channels() != 3 && img.channels() != 1))
        return false;
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    const bool ok = encodeAny(nullptr, &mem, &size, img, dpiX, dpiY, quality);
    if (ok && mem)
        out.assign(mem, mem + size);
    std::free(mem);
    return ok && !out.empty();
}

bool decodeJpegScaled(const uint8_t* data, size_t size, int denominator, cv::Mat& img) {
    if (!data || size == 0 || (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8))
        return false;
    DecodeTarget t;
    t.img = &img;
    t.denominator = denominator;
    return decode(data, static_cast<unsigned long>(size), t);
}

}  // namespace fs::folivue
