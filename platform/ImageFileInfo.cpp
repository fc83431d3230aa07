/*
 * Reads format, size and resolution from image headers, decodes and encodes pictures through Qt,
 * and copies files block by block. readImageFileInfo picks a parser by the first bytes: JPEG, PNG
 * and BMP are parsed here, TIFF goes to libtiff and the rest to Qt. The parsers fill in one
 * ImageFileInfo as they go, so after a failure it may be partly set and the return value decides.
 * copyJpegWithResolution relies on the JFIF offset found by that scan to choose between
 * overwriting the density and inserting a segment.
 */
#include "platform/ImageFileInfo.h"

#include "platform/TiffFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QImageReader>
#include <QPainter>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace fs {

namespace {

constexpr double kInchPerMeter = 0.0254;
constexpr double kCmPerInch = 2.54;
constexpr qint64 kCopyChunk = 1 << 20;

// Resolutions stored as whole dots per metre come back a hair off the whole number of dots per
// inch they were written from (300 dpi is 11811 dots per metre, 299.9994 dpi): at most half a
// dot per metre, 0.0127 dpi.
double snapDpi(double dpi) {
    const double whole = std::round(dpi);
    // For example 3780 dots per metre is 96.012 dpi and becomes 96, while 72.5 dpi is too far from
    // a whole number and stays.
    return std::abs(dpi - whole) <= 0.5 * kInchPerMeter ? whole : dpi;
}

unsigned be16(const unsigned char* p) { return (unsigned(p[0]) << 8) | p[1]; }
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}
std::int32_t le32(const unsigned char* p) {
    // Assembled unsigned, so that a high top byte does not shift into a sign bit; the cast then
    // gives negative values, FF FF FF FF being -1.
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                     (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}

// A short read at the end of the file counts as a failure, so callers never look at a half-filled
// buffer.
bool readExactly(QFile& f, unsigned char* buf, qint64 n) {
    return f.read(reinterpret_cast<char*>(buf), n) == n;
}

bool isSofMarker(int m) {
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool readJpeg(QFile& f, ImageFileInfo* info) {
    info->format = ImageFileFormat::Jpeg;
    if (!f.seek(2))
        return false;
    // Walks the segments from the one after the start marker up to the frame header, which holds
    // the size. A JFIF segment is therefore noticed only if it comes before the frame header.
    for (;;) {
        const qint64 markerAt = f.pos();
        unsigned char b = 0;
        if (!readExactly(f, &b, 1) || b != 0xFF)
            return false;
        int marker = 0xFF;
        while (marker == 0xFF) {  // fill bytes
            if (!readExactly(f, &b, 1))
                return false;
            marker = b;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // no length
        if (marker == 0xD9 || marker == 0xDA)
            return false;  // image data before any frame header
        unsigned char len[2];
        if (!readExactly(f, len, 2))
            return false;
        const unsigned length = be16(len);
        if (length < 2)
            return false;
        const qint64 dataAt = f.pos();
        // The length counts its own two bytes, so 16 guarantees the 14 read here. The first JFIF
        // segment wins; later ones are skipped.
        if (marker == 0xE0 && info->jfifOffset < 0 && length >= 16) {
            unsigned char app[14];
            if (!readExactly(f, app, sizeof app))
                return false;
            if (std::equal(app, app + 5, "JFIF")) {  // "JFIF" and its NUL
                info->jfifOffset = markerAt;
                const unsigned units = app[7];
                const double x = be16(app + 8), y = be16(app + 10);
                // Units 0 gives just an aspect ratio and leaves the resolution at 0. With units 2,
                // 118 dots per cm becomes 299.72 dpi, which is too far from 300 to be snapped.
                if ((units == 1 || units == 2) && x > 0 && y > 0) {
                    const double k = units == 2 ? kCmPerInch : 1.0;
                    info->dpiX = snapDpi(x * k);
                    info->dpiY = snapDpi(y * k);
                }
            }
        } else if (isSofMarker(marker)) {
            unsigned char sof[6];
            if (length < 8 || !readExactly(f, sof, sizeof sof))
                return false;
            info->jpegFrame = marker;
            info->jpegPrecision = sof[0];
            info->height = static_cast<int>(be16(sof + 1));
            info->width = static_cast<int>(be16(sof + 3));
            info->jpegComponents = sof[5];
            // A height of 0, which JPEG allows when a later marker supplies the line count, is
            // refused.
            return info->width > 0 && info->height > 0;
        }
        // Seeks from dataAt, so it does not matter how much of the segment was read above. With
        // dataAt 6 and length 16 the next marker is at 20.
        if (!f.seek(dataAt + length - 2))
            return false;
    }
}

bool readPng(QFile& f, ImageFileInfo* info) {
    info->format = ImageFileFormat::Png;
    if (!f.seek(8))
        return false;
    bool header = false;
    for (;;) {
        unsigned char head[8];
        // A file cut off after a valid IHDR still counts as read, since its size is known.
        if (!readExactly(f, head, sizeof head))
            return header;
        const std::uint32_t length = be32(head);
        const QByteArray type(reinterpret_cast<const char*>(head + 4), 4);
        const qint64 dataAt = f.pos();
        if (type == "IHDR") {
            unsigned char d[8];
            if (length < 8 || !readExactly(f, d, sizeof d))
                return false;
            info->width = static_cast<int>(be32(d));
            info->height = static_cast<int>(be32(d + 4));
            // A size above the int range turns negative in the cast and is refused here.
            header = info->width > 0 && info->height > 0;
        } else if (type == "pHYs") {
            unsigned char d[9];
            // Unit 1 means dots per metre. A pHYs chunk with another unit, a zero density or too
            // few bytes is ignored and does not fail the file.
            if (length >= 9 && readExactly(f, d, sizeof d) && d[8] == 1 && be32(d) > 0 &&
                be32(d + 4) > 0) {
                info->dpiX = snapDpi(be32(d) * kInchPerMeter);
                info->dpiY = snapDpi(be32(d + 4) * kInchPerMeter);
            }
        } else if (type == "IDAT" || type == "IEND") {
            // PNG requires pHYs to come before the image data, so nothing of interest follows.
            return header;
        }
        // The length is widened to 64 bits first, so that a huge value cannot wrap around and send
        // the scan backwards.
        if (!f.seek(dataAt + qint64(length) + 4))  // data and CRC
            return header;
    }
}

bool readBmp(QFile& f, ImageFileInfo* info) {
    info->format = ImageFileFormat::Bmp;
    unsigned char h[46];
    // 26 bytes cover the 14-byte file header and the 12-byte core header. The longer headers need
    // 46, checked below by the file size, because the resolution fields end there.
    if (!f.seek(0) || f.read(reinterpret_cast<char*>(h), sizeof h) < 26)
        return false;
    const std::uint32_t dib = static_cast<std::uint32_t>(le32(h + 14));
    if (dib == 12) {  // OS/2 core header: 16-bit sizes, no resolution
        info->width = h[18] | (h[19] << 8);
        info->height = h[20] | (h[21] << 8);
    } else if (dib >= 40 && f.size() >= 46) {
        info->width = le32(h + 18);
        // A negative height marks rows stored from the top down; the size is its absolute value.
        info->height = std::abs(le32(h + 22));
        const std::int32_t xppm = le32(h + 38), yppm = le32(h + 42);
        if (xppm > 0 && yppm > 0) {
            info->dpiX = snapDpi(xppm * kInchPerMeter);
            info->dpiY = snapDpi(yppm * kInchPerMeter);
        }
    } else {
        return false;
    }
    return info->width > 0 && info->height > 0;
}

bool readTiff(const QString& path, ImageFileInfo* info) {
    info->format = ImageFileFormat::Tiff;
    TiffFile tif(path, "r");
    if (!tif.isOpen())
        return false;
    std::uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif.handle(), TIFFTAG_IMAGEWIDTH, &w) ||
        !TIFFGetField(tif.handle(), TIFFTAG_IMAGELENGTH, &h) || w == 0 || h == 0)
        return false;
    info->width = static_cast<int>(w);
    info->height = static_cast<int>(h);
    float xres = 0, yres = 0;
    // A missing unit tag counts as inches, which is the TIFF default; an explicit "no unit" leaves
    // the resolution at 0. In centimetres, 118.11 gives 299.9994 and snaps to 300.
    std::uint16_t unit = RESUNIT_INCH;
    if (TIFFGetField(tif.handle(), TIFFTAG_XRESOLUTION, &xres) &&
        TIFFGetField(tif.handle(), TIFFTAG_YRESOLUTION, &yres) &&
        TIFFGetFieldDefaulted(tif.handle(), TIFFTAG_RESOLUTIONUNIT, &unit) && xres > 0 &&
        yres > 0 && (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
        const double k = unit == RESUNIT_CENTIMETER ? kCmPerInch : 1.0;
        info->dpiX = snapDpi(xres * k);
        info->dpiY = snapDpi(yres * k);
    }
    return true;
}

// Copies count bytes from the current positions, or up to the end of the file when count is
// negative. A negative count is never changed, so that loop ends at the end of the file or on an
// error. buf must not be empty, as its size is the block size.
bool copyRange(QFile& from, QFile& to, qint64 count, std::vector<char>& buf) {
    while (count != 0) {
        const qint64 want = count < 0 ? qint64(buf.size()) : std::min<qint64>(count, buf.size());
        const qint64 got = from.read(buf.data(), want);
        if (got < 0)
            return false;
        if (got == 0)
            return count < 0;  // end of file: fine only when copying to the end
        if (to.write(buf.data(), got) != got)
            return false;
        if (count > 0)
            count -= got;
    }
    return true;
}

// Writes what is left in the copy's buffer and closes it, both checked.
bool finishCopy(QFile& out) {
    // Buffered bytes may reach the disk only now, so a full disk can show up here although the
    // earlier writes succeeded.
    if (!out.flush())
        return false;
    out.close();
    // close() returns nothing, so its outcome is read from error().
    return out.error() == QFileDevice::NoError;
}

}  // namespace

bool encodeImage(const QImage& img, const QByteArray& format, QByteArray* out, int quality,
                 int compression, QString* error) {
    // The buffer writes straight into *out, which is emptied here and again on failure, so that no
    // partial file is left in it.
    out->clear();
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Negative values leave the writer's own defaults in place.
    if (quality >= 0)
        writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    if (!img.isNull() && writer.write(img) && !out->isEmpty())
        return true;
    if (error)
        *error = img.isNull() ? QStringLiteral("no picture") : writer.errorString();
    out->clear();
    return false;
}

bool ImageFileInfo::isPlainJpeg() const {
    return format == ImageFileFormat::Jpeg &&
           (jpegFrame == 0xC0 || jpegFrame == 0xC1 || jpegFrame == 0xC2) && jpegPrecision == 8 &&
           (jpegComponents == 1 || jpegComponents == 3);
}

bool readImageFileInfo(const QString& path, ImageFileInfo* info) {
    *info = ImageFileInfo{};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    unsigned char magic[8] = {};
    const qint64 n = f.read(reinterpret_cast<char*>(magic), sizeof magic);
    // The third byte already belongs to the first segment's marker; readJpeg goes back to offset 2
    // and reads it again. Once a signature matches, a parser's failure is final and Qt's readers
    // are not tried.
    if (n >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
        return readJpeg(f, info);
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n == 8 && std::equal(magic, magic + 8, kPng))
        return readPng(f, info);
    if (n >= 2 && magic[0] == 'B' && magic[1] == 'M')
        return readBmp(f, info);
    if (n >= 4 && ((magic[0] == 'I' && magic[1] == 'I') || (magic[0] == 'M' && magic[1] == 'M'))) {
        // libtiff opens the path itself and also decides whether the two letters really begin a
        // TIFF file.
        f.close();
        return readTiff(path, info);
    }
    f.close();
    QImageReader reader(path);
    const QSize size = reader.size();
    // A format whose reader cannot tell the size without decoding ends up here with an invalid
    // size and is refused.
    if (!reader.canRead() || size.isEmpty())
        return false;
    info->format = ImageFileFormat::Other;
    info->width = size.width();
    info->height = size.height();
    return true;
}

QImage decodeImageFile(const QString& path) {
    // Pages of large cameras exceed Qt's default decoding limit.
    static std::once_flag limit;
    // The limit is in megabytes and holds for the whole process; call_once keeps threads that
    // decode at the same time from setting it together.
    std::call_once(limit, [] {
        if (QImageReader::allocationLimit() < 2048)
            QImageReader::setAllocationLimit(2048);
    });
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage img = reader.read();
    if (img.isNull())
        return img;
    if (img.format() == QImage::Format_Grayscale8)
        return img;
    // Grey formats and grey palettes (1-bit pages among them); direct colour stays colour.
    const bool indexed = img.colorCount() > 0;
    if (img.format() == QImage::Format_Grayscale16 ||
        (indexed && !img.hasAlphaChannel() && img.isGrayscale()))
        return img.convertToFormat(QImage::Format_Grayscale8);
    // The target has no alpha, so blending happens against the white fill: black at alpha 128
    // comes out as a grey of about 127.
    if (img.hasAlphaChannel()) {
        QImage flat(img.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, img);
        painter.end();
        return flat;
    }
    return img.convertToFormat(QImage::Format_RGB888);
}

// Source and target must be different files, because opening the target empties it before the copy
// starts.
bool copyJpegWithResolution(const QString& source, const QString& target, int dpiX, int dpiY) {
    ImageFileInfo info;
    if (!readImageFileInfo(source, &info) || info.format != ImageFileFormat::Jpeg)
        return false;
    // JFIF stores densities in 16 bits and does not allow 0, hence the range.
    const auto density = [](int dpi) { return static_cast<unsigned>(std::clamp(dpi, 1, 65535)); };
    const unsigned x = density(dpiX), y = density(dpiY);
    QFile in(source), out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::vector<char> buf(kCopyChunk);
    // Units 1 means dots per inch, and the high byte comes first: 300 is 0x012C and is written as
    // 01 2C.
    const char units[5] = {1, char(x >> 8), char(x & 0xff), char(y >> 8), char(y & 0xff)};
    if (info.jfifOffset >= 0) {
        // Units and densities follow the segment's marker, length, "JFIF\0" and version.
        const qint64 unitsAt = info.jfifOffset + 11;
        // The offset 11 is 2 + 2 + 5 + 2 bytes. For a segment at 2 the first 13 bytes are copied,
        // five are replaced and the copy resumes at 18.
        if (!copyRange(in, out, unitsAt, buf) || out.write(units, 5) != 5 || !in.seek(unitsAt + 5))
            return false;
    } else {
        // The new segment goes right after the two-byte start marker. Its length of 16 leaves out
        // the marker itself, and the last two zeros say that there is no thumbnail.
        const char app0[13] = {'\xFF', '\xE0', 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0};
        if (!copyRange(in, out, 2, buf) || out.write(app0, 11) != 11 || out.write(units, 5) != 5 ||
            out.write(app0 + 11, 2) != 2)
            return false;
    }
    // On failure the partly written target stays on disk; removing it is up to the caller.
    return copyRange(in, out, -1, buf) && finishCopy(out);
}

// As above, the two paths must differ, and a failed copy leaves its partial target behind.
bool copyFileBytes(const QString& source, const QString& target) {
    QFile in(source), out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::vector<char> buf(kCopyChunk);
    return copyRange(in, out, -1, buf) && finishCopy(out);
}

}  // namespace fs
