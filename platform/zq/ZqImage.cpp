// Image handles: load, save, clone, properties, resize, rotate, text.

#include "platform/FileReplace.h"
#include "platform/ImageConvert.h"
#include "platform/ImageFileInfo.h"
#include "platform/zq/Images.h"
#include "platform/zq/zq.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <unordered_map>

namespace fs::zq {

namespace {

// Maps integer handles to shared ImageData entries in one process-wide registry, with 0 meaning no
// image. A loaded file passes through readImageFile, normalised and addImage, so its pixels start
// out 8-bit and never two-channel. The zq functions that read or change a picture look it up with
// findImage, which lets go of the registry mutex before the picture's own mutex is taken. Saving
// runs the other way: encodeImageFile builds the bytes in memory, then they go to disk. The
// constant is one inch in metres, so dots per metre times it gives DPI, and DPI divided by it
// gives dots per metre.
constexpr double kInchPerMeter = 0.0254;

// The mutex guards the map and next, not the pixels; those are covered by the mutex inside
// ImageData.
struct ImageRegistry {
    std::mutex mutex;
    std::unordered_map<int, std::shared_ptr<ImageData>> images;
    int next = 1;
};

// Never destroyed: handles may still be released while the program's statics go away.
ImageRegistry& imageRegistry() {
    static ImageRegistry* r = new ImageRegistry;
    return *r;
}

// Compares the lower-cased suffix, so "scan.JPG" gives "jpeg". An unknown or absent suffix gives
// an empty array, which encodeImageFile treats as failure.
QByteArray formatForSuffix(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    if (s == "jpg" || s == "jpeg" || s == "jpe" || s == "jfif")
        return "jpeg";
    if (s == "png")
        return "png";
    if (s == "bmp" || s == "dib")
        return "bmp";
    if (s == "tif" || s == "tiff")
        return "tiff";
    return {};
}

// 8-bit grey, BGR or BGRA.
cv::Mat normalised(cv::Mat m) {
    if (m.empty())
        return m;
    if (m.depth() != CV_8U) {
        cv::Mat t;
        // Dividing by 257 maps the full 16-bit range onto 8 bits exactly: 65535 becomes 255 and 0
        // stays 0. Other depths keep their values and are saturated to 0..255.
        m.convertTo(t, CV_8U, m.depth() == CV_16U ? 1.0 / 257 : 1.0);
        m = t;
    }
    // Two-channel input keeps its first plane only, because toQImage has cases for 1, 3 and 4
    // channels and returns a null image for 2.
    if (m.channels() == 2) {
        std::vector<cv::Mat> planes;
        cv::split(m, planes);
        m = planes[0];
    }
    return m;
}

}  // namespace

void raiseReaderLimit() {
    static std::once_flag once;
    // Qt counts this limit in megabytes and applies it process-wide, so setting it once is enough.
    std::call_once(once, [] { QImageReader::setAllocationLimit(2048); });
}

// Returns a positive handle, or 0 for an empty picture. The owner is stored in the entry, so
// whatever it holds lives on with the entry. A resolution of zero or less becomes 96.
int addImage(cv::Mat mat, double dpiX, double dpiY, std::shared_ptr<const void> owner) {
    mat = normalised(std::move(mat));
    if (mat.empty())
        return 0;
    auto data = std::make_shared<ImageData>();
    data->mat = std::move(mat);
    data->owner = std::move(owner);
    data->dpiX = dpiX > 0 ? dpiX : 96;
    data->dpiY = dpiY > 0 ? dpiY : 96;
    ImageRegistry& r = imageRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    int h = r.next;
    // Skips numbers still in use. Since next then moves past the chosen one, a released handle is
    // not handed out again straight away.
    while (h <= 0 || r.images.count(h))
        h = h <= 0 ? 1 : h + 1;
    r.next = h + 1;
    r.images.emplace(h, std::move(data));
    return h;
}

// The returned shared_ptr keeps the picture alive even if another thread releases the handle
// meanwhile. Callers declare it before their lock_guard, so the picture's mutex is unlocked before
// the last reference can go.
std::shared_ptr<ImageData> findImage(int handle) {
    if (handle <= 0)
        return nullptr;
    ImageRegistry& r = imageRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.images.find(handle);
    return it == r.images.end() ? nullptr : it->second;
}

int imageCount() {
    ImageRegistry& r = imageRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<int>(r.images.size());
}

// Removes only the registry's reference; a call still working on the picture finishes with its
// own. A second release of the same handle returns false.
bool releaseImage(int handle) {
    ImageRegistry& r = imageRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.images.erase(handle) > 0;
}

bool readImageFile(const QString& path, cv::Mat* mat, double* dpiX, double* dpiY) {
    raiseReaderLimit();
    QImageReader reader(path);
    // The pixels keep their stored orientation; a rotation noted in the file's metadata is not
    // applied.
    reader.setAutoTransform(false);
    QImage img = reader.read();
    if (img.isNull())
        return false;
    const bool alpha = img.hasAlphaChannel();
    // Brings palette, 1-bit and similar formats without alpha to plain grey or RGB32 before the
    // conversion to a matrix. Pictures with alpha go on as they are.
    if (!alpha && img.format() != QImage::Format_Grayscale8 && img.format() != QImage::Format_RGB32)
        img = img.allGray() ? img.convertToFormat(QImage::Format_Grayscale8)
                            : img.convertToFormat(QImage::Format_RGB32);
    *mat = normalised(fs::matFromImage(img));
    *dpiX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() * kInchPerMeter : 96;
    *dpiY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() * kInchPerMeter : 96;
    return !mat->empty();
}

// Returns an image that owns its pixels. The resolution is rounded to whole dots per metre: 96 DPI
// becomes 3780, which reads back as about 96.01.
QImage toQImage(const cv::Mat& mat, double dpiX, double dpiY) {
    QImage img;
    switch (mat.channels()) {
    case 1:
        // A QImage built on foreign memory only points at it, so copy() is needed to outlive the
        // matrix. Passing step as the line length allows for padded rows.
        img = QImage(mat.data, mat.cols, mat.rows, static_cast<qsizetype>(mat.step),
                     QImage::Format_Grayscale8)
                  .copy();
        break;
    case 3: {
        cv::Mat bgra;
        cv::cvtColor(mat, bgra, cv::COLOR_BGR2BGRA);
        img = QImage(bgra.data, bgra.cols, bgra.rows, static_cast<qsizetype>(bgra.step),
                     QImage::Format_RGB32)
                  .copy();
        break;
    }
    case 4:
        img = QImage(mat.data, mat.cols, mat.rows, static_cast<qsizetype>(mat.step),
                     QImage::Format_ARGB32)
                  .copy();
        break;
    default:
        return {};
    }
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpiX / kInchPerMeter)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dpiY / kInchPerMeter)));
    return img;
}

bool encodeImageFile(const QString& path, const cv::Mat& mat, double dpiX, double dpiY,
                     int jpegQuality, QByteArray* out) {
    // The suffix alone picks the format; the pixels have no say in it.
    const QByteArray format = formatForSuffix(path);
    if (format.isEmpty() || mat.empty())
        return false;
    QImage img;
    if (mat.channels() == 3 && format != "jpeg") {
        // Qt writes 24-bit files from RGB888 without an alpha plane.
        cv::Mat rgb;
        cv::cvtColor(mat, rgb, cv::COLOR_BGR2RGB);
        img = QImage(rgb.data, rgb.cols, rgb.rows, static_cast<qsizetype>(rgb.step),
                     QImage::Format_RGB888)
                  .copy();
        img.setDotsPerMeterX(static_cast<int>(std::lround(dpiX / kInchPerMeter)));
        img.setDotsPerMeterY(static_cast<int>(std::lround(dpiY / kInchPerMeter)));
    } else {
        img = toQImage(mat, dpiX, dpiY);
    }
    // JPEG has no alpha channel, so it is dropped here before encoding.
    if (format == "jpeg" && img.hasAlphaChannel())
        img = img.convertToFormat(QImage::Format_RGB32);
    return fs::encodeImage(img, format, out, format == "jpeg" ? jpegQuality : -1,
                           format == "tiff" ? 1 : -1);  // TIFF: LZW
}

// Differs from writeImageFile only in the last step, fillFile instead of WriteFileAtomically. In
// both, a failed encoding returns before the target is touched.
bool fillImageFile(const QString& path, const cv::Mat& mat, double dpiX, double dpiY,
                   int jpegQuality) {
    QByteArray bytes;
    return encodeImageFile(path, mat, dpiX, dpiY, jpegQuality, &bytes) && fs::fillFile(path, bytes);
}

bool writeImageFile(const QString& path, const cv::Mat& mat, double dpiX, double dpiY,
                    int jpegQuality) {
    QByteArray bytes;
    return encodeImageFile(path, mat, dpiX, dpiY, jpegQuality, &bytes) &&
           fs::WriteFileAtomically(path, bytes);
}

// Positive angles turn counter-clockwise. Quarter turns are done exactly, without interpolation,
// and swap width and height on odd turns whatever expand says. If quarters is given, it receives 0
// to 3, or -1 for any other angle; it is not set when the angle is not finite.
bool rotatePicture(const cv::Mat& src, double degrees, bool expand, int fill, cv::Mat& out,
                   int* quarters) {
    if (!std::isfinite(degrees))
        return false;
    // Brings the angle into one positive turn: -90 becomes 270, which is three quarters and so
    // ends as 90 degrees clockwise.
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    const double q = d / 90.0;
    if (std::abs(q - std::round(q)) < 1e-9) {
        // The modulo matters just below a full turn, where q rounds to 4 and must count as no
        // rotation.
        const int turns = static_cast<int>(std::lround(q)) % 4;
        if (quarters)
            *quarters = turns;
        switch (turns) {
        case 0: src.copyTo(out); break;
        case 1: cv::rotate(src, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
        case 2: cv::rotate(src, out, cv::ROTATE_180); break;
        default: cv::rotate(src, out, cv::ROTATE_90_CLOCKWISE); break;
        }
        return true;
    }
    if (quarters)
        *quarters = -1;
    const cv::Point2f centre(src.cols / 2.0f, src.rows / 2.0f);
    cv::Mat m = cv::getRotationMatrix2D(centre, d, 1.0);  // positive: counter-clockwise
    cv::Size size = src.size();
    if (expand) {
        const double a = d * CV_PI / 180.0;
        const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
        // Size of the box around the turned picture: 200x100 at 30 degrees needs 173.2 + 50 =
        // 223.2, so 224 wide, and 100 + 86.6 = 186.6, so 187 high.
        size = cv::Size(static_cast<int>(std::ceil(src.cols * c + src.rows * s)),
                        static_cast<int>(std::ceil(src.cols * s + src.rows * c)));
        // Moves the rotation centre to the middle of the larger canvas, in the example by 12 and
        // 43.5 pixels; otherwise corners would be cut off.
        m.at<double>(0, 2) += (size.width - src.cols) / 2.0;
        m.at<double>(1, 2) += (size.height - src.rows) / 2.0;
    }
    // Bits 16 to 23 go to channel 0, which is blue in BGR data, and the low byte goes to red. A
    // grey picture uses channel 0 only. The 255 makes the filled corners opaque in BGRA.
    const cv::Scalar colour((fill >> 16) & 0xff, (fill >> 8) & 0xff, fill & 0xff, 255);
    cv::warpAffine(src, out, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, colour);
    return true;
}

}  // namespace fs::zq

using fs::zq::findImage;
using fs::zq::ImageData;

int zqLoadImage(const char* path, int) {
    if (!path || !*path)
        return 0;
    cv::Mat mat;
    double dx = 96, dy = 96;
    if (!fs::zq::readImageFile(QString::fromUtf8(path), &mat, &dx, &dy))
        return 0;
    return fs::zq::addImage(std::move(mat), dx, dy);
}

// The picture stays locked during encoding and writing, so no other call can change it halfway
// through the save.
int zqSaveImage(int image, const char* path, int) {
    const auto img = findImage(image);
    if (!img || !path || !*path)
        return 0;
    std::lock_guard<std::mutex> lock(img->mutex);
    return fs::zq::writeImageFile(QString::fromUtf8(path), img->mat, img->dpiX, img->dpiY) ? 1 : 0;
}

int zqReleaseImage(int image) { return fs::zq::releaseImage(image) ? 1 : 0; }

int zqCloneImage(int image) {
    const auto img = findImage(image);
    if (!img)
        return 0;
    cv::Mat copy;
    double dx, dy;
    {
        std::lock_guard<std::mutex> lock(img->mutex);
        // A plain Mat assignment would share the pixels, so clone() makes a real copy. The new
        // handle is registered after this lock is released.
        copy = img->mat.clone();
        dx = img->dpiX;
        dy = img->dpiY;
    }
    return fs::zq::addImage(std::move(copy), dx, dy);
}

QImage zqCreateDIB(int image) {
    const auto img = findImage(image);
    if (!img)
        return {};
    std::lock_guard<std::mutex> lock(img->mutex);
    return fs::zq::toQImage(img->mat, img->dpiX, img->dpiY);
}

// An unknown handle and an unknown property both give 0. Resolutions are rounded, so 96.01 reads
// as 96.
int zqGetImageProperty(int image, int property) {
    const auto img = findImage(image);
    if (!img)
        return 0;
    std::lock_guard<std::mutex> lock(img->mutex);
    switch (property) {
    case ZQ_PROP_WIDTH: return img->mat.cols;
    case ZQ_PROP_HEIGHT: return img->mat.rows;
    case ZQ_PROP_CHANNELS: return img->mat.channels();
    case ZQ_PROP_DPI_X: return static_cast<int>(std::lround(img->dpiX));
    case ZQ_PROP_DPI_Y: return static_cast<int>(std::lround(img->dpiY));
    default: return 0;
    }
}

int zqSetImageProperty(int image, int property, int value) {
    const auto img = findImage(image);
    if (!img || value <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(img->mutex);
    switch (property) {
    case ZQ_PROP_DPI_X: img->dpiX = value; return 1;
    case ZQ_PROP_DPI_Y: img->dpiY = value; return 1;
    default: return 0;  // the size changes only through resize
    }
}

// The DPI values stay as they are. Asking for the current size succeeds without resampling.
int zqResizeImage(int image, int width, int height, int) {
    const auto img = findImage(image);
    if (!img || width <= 0 || height <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(img->mutex);
    if (img->mat.cols == width && img->mat.rows == height)
        return 1;
    // Area averaging is used only when both sides get smaller. Going from 200x100 to 100x150
    // shrinks one side only and takes linear interpolation.
    const bool shrink = width < img->mat.cols && height < img->mat.rows;
    cv::Mat out;
    cv::resize(img->mat, out, cv::Size(width, height), 0, 0,
               shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
    img->mat = out;
    return 1;
}

int zqRotateImage(int image, float degrees, int expand, int fill, int) {
    const auto img = findImage(image);
    if (!img || !std::isfinite(degrees))
        return 0;
    std::lock_guard<std::mutex> lock(img->mutex);
    cv::Mat out;
    int quarters = -1;
    if (!fs::zq::rotatePicture(img->mat, degrees, expand != 0, fill, out, &quarters))
        return 0;
    if (quarters == 0)
        return 1;
    // An odd quarter turn exchanges the axes, so the horizontal and vertical resolution must
    // change places too. Half turns and free angles keep them.
    if (quarters == 1 || quarters == 3)
        std::swap(img->dpiX, img->dpiY);
    img->mat = out;
    return 1;
}

int zqDrawText(int image, const QFont& font, const QPoint* pos, const QString& text, int r, int g,
               int b) {
    const auto img = findImage(image);
    if (!img || !pos)
        return 0;
    std::lock_guard<std::mutex> lock(img->mutex);
    QImage canvas = fs::zq::toQImage(img->mat, img->dpiX, img->dpiY);
    if (canvas.isNull())
        return 0;
    // On a grey canvas coloured text would lose its colour, so drawing happens in RGB.
    if (canvas.format() == QImage::Format_Grayscale8)
        canvas = canvas.convertToFormat(QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the canvas pixels are read back.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(QColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)));
        const QFontMetrics fm(font);
        // drawText expects the baseline, while pos marks the top of the line. With y = 10 and an
        // ascent of 12 the baseline lies at 22.
        p.drawText(QPoint(pos->x(), pos->y() + fm.ascent()), text);
    }
    cv::Mat drawn = fs::matFromImage(canvas);
    // A grey picture returns to one channel only if the text colour is grey as well; coloured text
    // leaves it a colour picture.
    if (img->mat.channels() == 1 && drawn.channels() == 3 && r == g && g == b)
        cv::cvtColor(drawn, drawn, cv::COLOR_BGR2GRAY);
    img->mat = drawn;
    return 1;
}
