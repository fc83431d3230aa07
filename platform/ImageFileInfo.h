#pragma once
// What an image file says about itself without being decoded: its format, its size in pixels,
// the resolution it carries (if any) and, for JPEG files, what a PDF reader needs to take the
// compressed data as it is.

#include <QImage>
#include <QString>

#include <cstdint>

namespace fs {

enum class ImageFileFormat { Unknown, Jpeg, Png, Bmp, Tiff, Other };

struct ImageFileInfo {
    ImageFileFormat format = ImageFileFormat::Unknown;
    int width = 0;
    int height = 0;
    // The resolution stored in the file in dots per inch; 0 when the file carries none (a JFIF
    // header with aspect units only, a PNG without pHYs, a TIFF without a resolution unit...).
    double dpiX = 0;
    double dpiY = 0;

    // JPEG only.
    int jpegFrame = -1;         // the SOF marker's low byte: 0xC0 baseline, 0xC2 progressive...
    int jpegPrecision = 0;      // bits per sample
    int jpegComponents = 0;
    std::int64_t jfifOffset = -1;  // where the JFIF APP0 segment starts, -1 when there is none

    bool hasResolution() const { return dpiX > 0 && dpiY > 0; }
    // A JPEG that a PDF page can carry byte for byte (DCT): baseline, extended or progressive
    // Huffman coding, 8 bits, grey or colour. CMYK and 12-bit files are not.
    bool isPlainJpeg() const;
};

// Reads the headers of path. False when the file cannot be read or is not an image this program
// reads; Other means a format known only to the image readers (its size comes from them).
bool readImageFileInfo(const QString& path, ImageFileInfo* info);

// Decodes an image file for output, as stored (no EXIF rotation): grey pictures as Grayscale8,
// all others as RGB888 with transparent parts over white. A null image when it cannot be read.
QImage decodeImageFile(const QString& path);

// The bytes of img as an image file of `format` ("jpeg", "png", "bmp", "tiff"), with the
// image's resolution; quality for JPEG and compression for TIFF (1: LZW) where not negative.
// Encoded in memory, so that the file itself is written by a path that checks every write.
// False, with the encoder's message in *error, when it cannot be encoded.
bool encodeImage(const QImage& img, const QByteArray& format, QByteArray* out, int quality = -1,
                 int compression = -1, QString* error = nullptr);

// Copies a JPEG file byte for byte, except that its JFIF header then carries dpiX x dpiY (a JFIF
// segment is inserted when the file has none). The target is created or truncated. False when
// the source is not a JPEG or a read or write fails.
bool copyJpegWithResolution(const QString& source, const QString& target, int dpiX, int dpiY);

// Copies a file byte for byte; false when anything was not read, written or closed.
bool copyFileBytes(const QString& source, const QString& target);

}  // namespace fs
