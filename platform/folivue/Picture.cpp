/*
 * Turns image files into pyramids of ever smaller copies for painting, and writes edited images
 * back. readPicture checks the file, picks a decode size with reductionFor and hands the decoded
 * image to the Picture constructor, which halves it level by level; levelFor later picks the level
 * to paint. The levels are kept in 32-bit formats, because the halving works on four bytes a
 * pixel.
 */
#include "platform/folivue/Picture.h"

#include "platform/ImageConvert.h"
#include "platform/zq/Images.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace fs::folivue {

namespace {

constexpr double kInchPerMeter = 0.0254;
// No halving is made below this length of the longer side.
constexpr int kCoarsestSide = 512;
// The end of a JPEG file that is searched for its last markers.
constexpr qint64 kJpegTail = 64 * 1024;
// Qt's JPEG reader is told to decode fast (integer transform, plain chroma upsampling) below this
// quality; at a reduced size the difference does not show.
constexpr int kReducedDecodeQuality = 25;

// The pixels of a 32-bit image, shared for reading.
cv::Mat pixels(const QImage& img) {
    // The Mat only borrows the buffer, so the image must outlive it. The line length is passed
    // along because a QImage line may be padded.
    return cv::Mat(img.height(), img.width(), CV_8UC4, const_cast<uchar*>(img.constBits()),
                   static_cast<size_t>(img.bytesPerLine()));
}

QImage paintable(QImage img) {
    const QImage::Format f =
        img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return img.format() == f ? img : img.convertToFormat(f);
}

// The result is written straight into dst: out already has the size and type that resize produces,
// so OpenCV does not allocate another buffer. Odd lengths round down, 1001 to 500, and a length of
// 1 stays 1.
QImage halved(const QImage& src) {
    QImage dst(std::max(1, src.width() / 2), std::max(1, src.height() / 2), src.format());
    cv::Mat out(dst.height(), dst.width(), CV_8UC4, dst.bits(),
                static_cast<size_t>(dst.bytesPerLine()));
    cv::resize(pixels(src), out, out.size(), 0, 0, cv::INTER_AREA);
    return dst;
}

// A file that states no resolution counts as 96 dpi.
double dpiOf(int dotsPerMeter) { return dotsPerMeter > 0 ? dotsPerMeter * kInchPerMeter : 96.0; }

}  // namespace

FileStamp FileStamp::of(const QString& path) {
    FileStamp s;
    s.path = path;
    struct stat st {};
    // A missing path, a failed stat and anything but a regular file leave the size at -1, so
    // exists() is false while the path is still set.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return s;
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::int64_t>(st.st_size);
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

Picture::Picture(QImage finest, QSize fullSize, int reduction, double dpiX, double dpiY)
    : m_fullSize(fullSize), m_reduction(std::max(1, reduction)), m_dpiX(dpiX), m_dpiY(dpiY) {
    if (finest.isNull())
        return;
    m_levels.push_back(paintable(std::move(finest)));
    // Stops before the longer side would fall below the limit: 4000 x 3000 gets levels 4000, 2000
    // and 1000 wide, as 500 is less than 512.
    while (std::max(m_levels.back().width(), m_levels.back().height()) / 2 >= kCoarsestSide)
        m_levels.push_back(halved(m_levels.back()));
}

const QImage& Picture::levelFor(double displayScale, double* levelScale) const {
    int chosen = 0;
    // Goes from the coarsest level to the finer ones. With reduction 2 and three levels the scales
    // are 0.5, 0.25 and 0.125; for a display scale of 0.2 level 1 is taken. Level 0 is the
    // fallback and is read unchecked, so the picture must not be null.
    for (int i = levelCount() - 1; i > 0; --i) {
        if (finestScale() / (1 << i) >= displayScale) {
            chosen = i;
            break;
        }
    }
    const QImage& img = level(chosen);
    if (levelScale)
        *levelScale = static_cast<double>(img.width()) / std::max(1, m_fullSize.width());
    // Measured from the real width, because rounding down makes a level slightly smaller than its
    // nominal scale.
    return img;
}

bool Picture::detailedEnoughFor(double displayScale) const {
    // The file's own pixels are all the detail there is; a reduced decode is a few pixels short
    // of 1/reduction, which is detail enough.
    return !isNull() && (m_reduction == 1 || finestScale() * 1.001 >= displayScale);
}

std::size_t Picture::bytes() const {
    std::size_t n = 0;
    for (const QImage& img : m_levels)
        n += static_cast<std::size_t>(img.sizeInBytes());
    return n;
}

int reductionFor(QSize fullSize, QSize viewSize) {
    if (viewSize.isEmpty() || fullSize.isEmpty())
        return 1;
    const double fit = std::min(static_cast<double>(viewSize.width()) / fullSize.width(),
                                static_cast<double>(viewSize.height()) / fullSize.height());
    // Rounds to the nearest pixel, halves down. A plain ceil would turn a tiny floating-point
    // excess over 1000 into 1001 and refuse a reduction that fits.
    const int needW = static_cast<int>(std::ceil(fullSize.width() * fit - 0.5));
    const int needH = static_cast<int>(std::ceil(fullSize.height() * fit - 0.5));
    // The strongest reduction that suffices wins: 4000 x 3000 in a 1000 x 800 view needs 1000 x
    // 750, which 8 misses (500 x 375) and 4 meets exactly.
    for (int r : {8, 4, 2})
        if (fullSize.width() / r >= needW && fullSize.height() / r >= needH)
            return r;
    return 1;
}

QImage withResolution(QImage image, double dpiX, double dpiY) {
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpiX / kInchPerMeter)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpiY / kInchPerMeter)));
    return image;
}

bool writePicture(const QString& path, QImage image) {
    if (image.isNull())
        return false;
    // Rounding undoes the loss of whole dots per metre: 300 dpi is held as 11811, which comes back
    // as 299.9994.
    const double dpiX = std::round(dpiOf(image.dotsPerMeterX()));
    const double dpiY = std::round(dpiOf(image.dotsPerMeterY()));
    // An image with alpha keeps its format even when grey, since Grayscale8 would drop the
    // transparency.
    if (!image.hasAlphaChannel() && image.allGray())
        image = image.convertToFormat(QImage::Format_Grayscale8);
    return fs::zq::writeImageFile(path, fs::matFromImage(image), dpiX, dpiY);
}

bool jpegIsComplete(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    const qint64 from = std::max<qint64>(0, size - kJpegTail);
    if (!f.seek(from))
        return false;
    const QByteArray tail = f.read(size - from);
    // Inside compressed data a 0xFF byte is always followed by 0x00 or a restart marker, so the
    // end-of-image marker can only be the real one; a scan start after it means a cut file.
    const qsizetype eoi = tail.lastIndexOf("\xFF\xD9");
    const qsizetype sos = tail.lastIndexOf("\xFF\xDA");
    // When the last scan began before the tail, sos is -1 and an end marker alone is enough. Bytes
    // after the end marker do no harm as long as the marker lies within the tail.
    return eoi >= 0 && eoi > sos;
}

ReadResult readPicture(const QString& path, QSize viewSize) {
    ReadResult r;
    if (!QFileInfo(path).isFile()) {
        r.error = QStringLiteral("no such file");
        return r;
    }
    fs::zq::raiseReaderLimit();
    QImageReader reader(path);
    // The pixels stay as stored, so that they match the size read from the header, from which the
    // reduction is worked out.
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    if (!full.isValid() || !reader.canRead()) {
        r.error = QStringLiteral("not a readable picture (%1)").arg(reader.errorString());
        return r;
    }
    const bool jpeg = reader.format() == "jpeg";
    if (jpeg && !jpegIsComplete(path)) {
        r.error = QStringLiteral("the JPEG data is cut short");
        return r;
    }
    const int reduction = jpeg ? reductionFor(full, viewSize) : 1;
    if (reduction > 1) {
        reader.setQuality(kReducedDecodeQuality);
        // Must be set before read(). The division rounds down just as in reductionFor, so the
        // decoded size is the one tested there.
        reader.setScaledSize(QSize(full.width() / reduction, full.height() / reduction));
    }
    QImage img = reader.read();
    if (img.isNull()) {
        r.error = QStringLiteral("cannot decode the picture (%1)").arg(reader.errorString());
        return r;
    }
    // Taken before img is moved from on the next line.
    const double dpiX = dpiOf(img.dotsPerMeterX()), dpiY = dpiOf(img.dotsPerMeterY());
    r.picture = Picture(std::move(img), full, reduction, dpiX, dpiY);
    return r;
}

Picture pictureOf(const QImage& image) {
    if (image.isNull())
        return {};
    // Reduction 1 makes detailedEnoughFor true at every display scale.
    return Picture(image, image.size(), 1, dpiOf(image.dotsPerMeterX()),
                   dpiOf(image.dotsPerMeterY()));
}

}  // namespace fs::folivue
