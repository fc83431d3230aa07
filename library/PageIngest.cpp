/*
 * Turns one picture into the JPEG files of new pages under a book's Source and Processed folders.
 * WritePages first settles the documents in memory, or passes the camera's own bytes through, then
 * claims a name for each and derives the page's other names from it. One CaptureFiles lists the
 * paths as they come up, and its destructor deletes them unless the very last step keeps them. A
 * kept source becomes its processed page from memory, while flattening reads the source back from
 * disk, so that file must be complete first; finishOutput then colours, numbers and thumbnails
 * each half.
 */
#include "library/PageIngest.h"

#include "imaging/ColorModeSwitch.h"

#include "app/PageIndexStamp.h"
#include "config/BookTree.h"
#include "config/TimestampName.h"
#include "imaging/DeskewEngine.h"
#include "platform/FileReplace.h"
#include "platform/folivue/ColorModes.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/JpegFiles.h"
#include "platform/zq/Camera.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace fs::ingest {

namespace {

// Sets only the block factor in Thumbnail. The final size comes from thumbnailSize, so changing
// this number alone does not change how large thumbnails are.
constexpr int kThumbnailSide = 200;
constexpr int kThumbnailQuality = 75;

using Bytes = std::vector<uint8_t>;

// A resolution in dots per inch.
struct Dpi {
    // The last resort of sourceDpi, used when neither the picture nor the setting gives a
    // resolution.
    double x = 96, y = 96;
    bool operator==(const Dpi&) const = default;
};

// The resolution of the picture, or the setting's when it carries none.
Dpi sourceDpi(const CapturedImage& picture, const CaptureParams& p) {
    // Both axes must be positive: a picture with only one of them set counts as carrying none.
    if (picture.dpiX() > 0 && picture.dpiY() > 0)
        return {static_cast<double>(picture.dpiX()), static_cast<double>(picture.dpiY())};
    if (p.dpiX > 0 && p.dpiY > 0)
        return {static_cast<double>(p.dpiX), static_cast<double>(p.dpiY)};
    return {};
}

// Processed pages take the resolution setting unless both of its values are 96.
bool stampsResolution(const CaptureParams& p) {
    // A setting of 0 on either axis means not set. 300 x 300 and 96 x 300 are stamped, 96 x 96 is
    // not.
    return p.dpiX > 0 && p.dpiY > 0 && !(p.dpiX == 96 && p.dpiY == 96);
}

// The resolution of a processed page made from a picture of `own`.
Dpi processedDpi(Dpi own, const CaptureParams& p) {
    return stampsResolution(p) ? Dpi{static_cast<double>(p.dpiX), static_cast<double>(p.dpiY)} : own;
}

// The JPEG bytes with the resolution in their header, the picture data as it is.
bool withDensity(const Bytes& bytes, Dpi dpi, Bytes& out) {
    // Works on a copy, because the unstamped bytes are still written to other files. The
    // resolution is rounded to whole numbers, so 299.6 goes in as 300.
    out = bytes;
    return zq::stampJpegDensity(out, static_cast<int>(std::lround(dpi.x)), static_cast<int>(std::lround(dpi.y)));
}

// The number a processed page gets: the thumbnails of the book's processed pages plus one, its
// own counted when it is made before the number is drawn (as the page view numbers flattened
// pages).
int pageNumber(const QString& thumbnail, bool ownCounted) {
    // With four thumbnails in the folder the number is 5, or 6 with ownCounted. Both callers draw
    // the number before they write the page's own thumbnail; the other order would shift the count
    // by one.
    const QString folder = QFileInfo(thumbnail).absolutePath();
    return stamp::countFiles(folder, true) + (ownCounted ? 2 : 1);
}

// Writes the bytes as the file at path (through a temporary beside it).
bool writeBytes(const QString& path, const uint8_t* data, std::size_t size) {
    // fromRawData wraps the caller's buffer without copying it, so the buffer must stay alive and
    // unchanged until this call returns.
    return WriteFileAtomically(path, QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                             static_cast<qsizetype>(size)));
}

// An empty file counts as a failure, just like one that cannot be opened; in the latter case out
// is left as it was.
bool readBytes(const QString& path, Bytes& out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    out.assign(all.begin(), all.end());
    return !out.empty();
}

// The files of one capture: all of them stay, or none.
class CaptureFiles {
public:
    // Runs on every early return of WritePages, so the failure paths need no clean-up of their
    // own. A listed path that was never created, or is listed twice, does no harm: QFile::remove
    // just returns false for it.
    ~CaptureFiles() {
        if (!m_kept)
            for (const QString& f : m_files)
                QFile::remove(f);
    }
    // Lists a path for removal without writing it. This is needed for files made elsewhere: the
    // one CreateTimestampFile creates and the halves the flattening writes.
    void add(const QString& path) { m_files.push_back(path); }
    bool write(const QString& path, const Bytes& bytes) {
        add(path);
        return fail(writeBytes(path, bytes.data(), bytes.size()), path);
    }
    // The JPEG goes into the caller's buffer when one is passed, otherwise into a local one. An
    // encoding failure is recorded under the same path as a failed write.
    bool writeJpeg(const QString& path, const cv::Mat& img, Dpi dpi, int quality, Bytes* encoded = nullptr) {
        Bytes local;
        Bytes& bytes = encoded ? *encoded : local;
        if (!folivue::encodeJpeg(img, dpi.x, dpi.y, quality, bytes))
            return fail(false, path);
        return write(path, bytes);
    }
    // Writes each file on a thread of its own; false, naming the first that failed, when any did.
    bool writeSideBySide(const std::vector<std::pair<QString, const Bytes*>>& batch) {
        // The first file is written on the calling thread and each other one on its own, so three
        // files start two threads. The lists and m_failed are touched by the calling thread only
        // and need no lock.
        std::vector<std::future<bool>> others;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            add(batch[i].first);
            if (i > 0)
                others.push_back(std::async(std::launch::async, [&entry = batch[i]] {
                    // The entry is captured by reference, so the batch and the buffers it points
                    // to must not change or go away until the futures have been collected below.
                    return writeBytes(entry.first, entry.second->data(), entry.second->size());
                }));
        }
        bool ok = batch.empty() || fail(writeBytes(batch[0].first, batch[0].second->data(), batch[0].second->size()),
                                         batch[0].first);
        // get() stands left of && so that it runs even after an earlier failure; swapped, the loop
        // would skip the results of the remaining writes. others[i] belongs to batch[i + 1], as
        // entry 0 has no future.
        for (std::size_t i = 0; i < others.size(); ++i)
            ok = fail(others[i].get(), batch[i + 1].first) && ok;
        return ok;
    }
    // Passes ok through, so a step can be wrapped inside a condition. Only the first failing path
    // is remembered; later ones do not replace it.
    bool fail(bool ok, const QString& path) {
        if (!ok && m_failed.isEmpty())
            m_failed = path;
        return ok;
    }
    void keep() { m_kept = true; }
    const QString& failed() const { return m_failed; }

private:
    std::vector<QString> m_files;
    QString m_failed;
    // While this is false the destructor deletes the listed files, so success has to be declared
    // and failure is the default.
    bool m_kept = false;
};

struct PageNames {
    QString source, sourceLeft, sourceRight, processedLeft, processedRight, sourceThumb, leftThumb,
        rightThumb;
};

// Pure path arithmetic, with no look at the disk. /b/Source/p1.jpg gives /b/Source/p1_left.jpg,
// /b/Processed/p1_left.jpg and /b/Processed/KVThumbnail/p1_left.jpg, among others.
PageNames namesOf(const QString& sourcePath) {
    const QFileInfo fi(sourcePath);
    const QString book = fi.absoluteDir().absolutePath();  // …/Source
    const QString root = QFileInfo(book).absolutePath();   // the book
    // Only the last suffix is taken off: a.b.jpg has the base a.b and the extension .jpg, so the
    // halves keep the whole stem.
    const QString base = fi.completeBaseName();
    const QString ext = QStringLiteral(".") + fi.suffix();
    PageNames n;
    n.source = sourcePath;
    n.sourceLeft = book + QLatin1Char('/') + base + QLatin1String("_left") + ext;
    n.sourceRight = book + QLatin1Char('/') + base + QLatin1String("_right") + ext;
    n.processedLeft = root + QLatin1String("/Processed/") + base + QLatin1String("_left") + ext;
    n.processedRight = root + QLatin1String("/Processed/") + base + QLatin1String("_right") + ext;
    n.sourceThumb = book + QLatin1String("/KVThumbnail/") + fi.fileName();
    n.leftThumb = root + QLatin1String("/Processed/KVThumbnail/") + base + QLatin1String("_left") + ext;
    n.rightThumb = root + QLatin1String("/Processed/KVThumbnail/") + base + QLatin1String("_right") + ext;
    return n;
}

// Decoding at an eighth avoids the full picture: 4000 x 3000 comes out as 500 x 375, still larger
// than the thumbnail. Bytes that do not decode give an empty picture, which the callers take as
// "no thumbnail", not as a failure.
cv::Mat thumbnailOfBytes(const Bytes& bytes) {
    cv::Mat small;
    if (!folivue::decodeJpegScaled(bytes.data(), bytes.size(), 8, small))
        return {};
    return Thumbnail(small);
}

// A flattened output: its source-side copy (as the flattening made it), its colour mode, the
// resolution setting, its page number and its thumbnail. False when a file could not be written.
bool finishOutput(CaptureFiles& files, const QString& output, const QString& sourceCopy, const QString& thumb,
                  const CaptureParams& p, bool testBlank, bool& blank) {
    files.add(output);
    Bytes bytes;
    // FlattenPageFile passes no path for a half that is not kept, so a missing file is a success
    // and gets neither a source-side copy nor a thumbnail.
    if (!QFileInfo(output).isFile())
        return true;  // not kept
    if (!files.fail(readBytes(output, bytes), output))
        return false;
    if (!files.write(sourceCopy, bytes))
        return false;
    cv::Mat page;
    Dpi own;  // the resolution the flattening wrote: the source's
    // A colour page with no blank test and no number is never decoded. own then stays at 96 x 96,
    // which can reach only the thumbnail's header, since the page file is either left alone or
    // stamped with the setting.
    const bool decode = p.colorMode != kColorModeColor || testBlank || p.pageIndex;
    if (decode && !folivue::readJpeg(output, page, &own.x, &own.y))
        return files.fail(false, output);
    // Tested before the colour mode and the number are applied, because a drawn number would count
    // as ink.
    if (testBlank)
        blank = IsBlankPicture(page);
    const Dpi dpi = processedDpi(own, p);
    bool redrawn = false;
    if (p.colorMode != kColorModeColor) {
        cv::Mat converted;
        // A mode that cannot be applied is no failure: the page goes on in colour.
        if (ApplyColorMode(page, p.colorMode, p.bwBlock, converted)) {
            page = converted;
            redrawn = true;
        }
    }
    if (p.pageIndex && stamp::drawIndex(page, pageNumber(thumb, true)))
        redrawn = true;
    // Three ways out: changed pixels are encoded again, a mere change of resolution rewrites the
    // header around the same picture data, and otherwise the flattening's file stays as it is.
    // This avoids a needless second JPEG loss.
    if (redrawn) {
        if (!files.writeJpeg(output, page, dpi, p.quality, &bytes))
            return false;
    } else if (stampsResolution(p)) {
        Bytes stamped;
        if (!files.fail(withDensity(bytes, dpi, stamped), output) || !files.write(output, stamped))
            return false;
        bytes = std::move(stamped);
    }
    // A redrawn page is scaled from its pixels, so the thumbnail shows the new colours and the
    // number.
    const cv::Mat t = redrawn ? Thumbnail(page) : thumbnailOfBytes(bytes);
    return t.empty() || files.writeJpeg(thumb, t, dpi, kThumbnailQuality);
}

}  // namespace

// All eight names are returned whether or not the files exist. A new kind of page file must be
// added here as well as in namesOf.
std::vector<QString> PageFilesOf(const QString& source) {
    const PageNames n = namesOf(source);
    return {n.source,         n.sourceThumb,    n.sourceLeft, n.sourceRight,
            n.processedLeft, n.processedRight, n.leftThumb,  n.rightThumb};
}

// ---- the steps ------------------------------------------------------------------------------

void OverlaySealImage(const cv::Mat& page, const cv::Mat& stamp, cv::Mat& out, cv::Point at) {
    // page and out may be the same picture, which is then blended in place. The copy comes before
    // the checks, so an unusable stamp or page type leaves out as a plain copy of page.
    if (&out != &page)
        page.copyTo(out);
    if (page.empty() || stamp.empty() || page.type() != CV_8UC3 ||
        (stamp.type() != CV_8UC3 && stamp.type() != CV_8UC4))
        return;
    // Clipping keeps both pictures' indices in range. A 100 x 50 stamp at (-20, 10) covers page
    // columns 0 to 79, and column 0 reads stamp column 20.
    const cv::Rect onPage = cv::Rect(at, stamp.size()) & cv::Rect(0, 0, page.cols, page.rows);
    if (onPage.empty())
        return;
    const bool alpha = stamp.channels() == 4;
    for (int y = onPage.y; y < onPage.y + onPage.height; ++y) {
        auto* o = out.ptr<cv::Vec3b>(y);
        const uint8_t* s = stamp.ptr<uint8_t>(y - at.y);
        for (int x = onPage.x; x < onPage.x + onPage.width; ++x) {
            const uint8_t* sp = s + static_cast<std::size_t>(x - at.x) * stamp.channels();
            cv::Vec3b& px = o[x];
            if (alpha) {
                const int a = sp[3];
                if (a == 0)
                    continue;
                // Adding 127 rounds to the nearest value. Paper 200 under stamp 50 at alpha 128
                // gives (200 * 127 + 50 * 128 + 127) / 255 = 125.
                for (int c = 0; c < 3; ++c)
                    px[c] = static_cast<uint8_t>((px[c] * (255 - a) + sp[c] * a + 127) / 255);
            } else {
                // White (255) keeps the paper's value and black (0) makes it 0; paper 200 under
                // 128 gives 100.
                for (int c = 0; c < 3; ++c)
                    px[c] = static_cast<uint8_t>((px[c] * sp[c] + 127) / 255);
            }
        }
    }
}

cv::Rect SealRectOnPage(const Seal& seal, cv::Size pageSize) {
    const int w = seal.shown.Width();
    const int h = seal.shown.Height();
    if (w <= 0 || h <= 0 || pageSize.width <= 0 || pageSize.height <= 0)
        return {};
    // The edges are scaled, not the size. If the shown area starts at 10 and is 640 wide, and the
    // page is 3200 wide, the factor is 5 and a seal from 110 to 210 lands on 500 to 1000. The
    // result may reach past the page; OverlaySealImage clips it.
    const double sx = static_cast<double>(pageSize.width) / w;
    const double sy = static_cast<double>(pageSize.height) / h;
    const int left = static_cast<int>((seal.rect.left - seal.shown.left) * sx);
    const int top = static_cast<int>((seal.rect.top - seal.shown.top) * sy);
    const int right = static_cast<int>((seal.rect.right - seal.shown.left) * sx);
    const int bottom = static_cast<int>((seal.rect.bottom - seal.shown.top) * sy);
    // A seal scaled down to less than a pixel gives an empty rectangle, which makes WritePages
    // skip the seal.
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

bool DeskewAndCrop(const cv::Mat& picture, int margin, cv::Mat& out) {
    const DeskewEngine engine;
    float angle = 0;
    DeskewCorners corners{};
    WinRect box{};
    if (engine.auto_rotate(picture, angle, corners, box, 0) != DeskewEngine::kFound)
        return false;
    // A margin of 10 turns a box from 100 to 500 into 110 to 490. A negative margin widens the
    // box, which is refused once its left or top edge falls below 0.
    box = {box.left + margin, box.top + margin, box.right - margin, box.bottom - margin};
    if (box.Width() <= 0 || box.Height() <= 0 || box.left < 0 || box.top < 0)
        return false;
    // Cropped into a local picture, so that out changes only on success.
    cv::Mat page;
    if (engine.image_rotate_crop(picture, page, angle, box) != DeskewEngine::kCropDone)
        return false;
    out = std::move(page);
    return true;
}

std::vector<cv::Mat> DeskewAndCrop_Multi(const cv::Mat& picture, int margin) {
    const DeskewEngine engine;
    constexpr int n = DeskewEngine::kMaxDocuments;
    int count = 0;
    std::array<int, n> flags{};
    std::array<float, n> angles{};
    std::array<DeskewCorners, n> corners{};
    std::array<WinRect, n> boxes{};
    std::vector<cv::Mat> docs;
    if (engine.multiAutoRotate(picture, count, flags, angles, corners, boxes, 2) != DeskewEngine::kFound)
        return docs;
    // A document whose cut fails is skipped without giving up the others. Those after it move up,
    // and CaptureParams::processes goes by the position in this returned list, not by the engine's
    // index.
    for (int i = 0; i < count; ++i) {
        const WinRect& b = boxes[static_cast<std::size_t>(i)];
        const WinRect cut{b.left + margin, b.top + margin, b.right - margin, b.bottom - margin};
        cv::Mat page;
        if (cut.Width() > 0 && cut.Height() > 0 && cut.left >= 0 && cut.top >= 0 &&
            engine.image_rotate_crop(picture, page, angles[static_cast<std::size_t>(i)], cut) ==
                DeskewEngine::kCropDone)
            docs.push_back(std::move(page));
    }
    return docs;
}

cv::Mat Thumbnail(const cv::Mat& picture) {
    if (picture.empty())
        return {};
    const QSize t = thumbnailSize(QSize(picture.cols, picture.rows));
    const cv::Size size(t.width(), t.height());
    // Whole blocks averaged first (OpenCV's quick path needs a whole factor: the few pixels past
    // the last block are left out), the last fraction after.
    const int step = std::max(picture.cols, picture.rows) / (2 * kThumbnailSide);
    // Shares the pixels with picture; nothing is copied until a resize makes a new picture.
    cv::Mat work = picture;
    // For 4007 x 3005 the step is 10: the first 4000 x 3000 pixels shrink to 400 x 300, and the
    // last resize does the rest. A strip thinner than one block, such as 4000 x 8, goes straight
    // to that last resize.
    if (step >= 2 && picture.cols >= step && picture.rows >= step) {
        const cv::Size blocks(picture.cols / step, picture.rows / step);
        cv::Mat reduced;
        cv::resize(picture(cv::Rect(0, 0, blocks.width * step, blocks.height * step)), reduced, blocks, 0, 0,
                   cv::INTER_AREA);
        work = reduced;
    }
    cv::Mat out;
    cv::resize(work, out, size, 0, 0, cv::INTER_AREA);
    return out;
}

bool ApplyColorMode(const cv::Mat& page, int colorMode, int bwBlock, cv::Mat& out) {
    if (colorMode == kColorModeColor) {
        // out shares its pixels with page here, so drawing on one changes the other.
        out = page;
        return true;
    }
    return CColorModeSwitch(bwBlock).ConvertImage(page, out, colorMode) == 0;
}

bool IsBlankPicture(const cv::Mat& page) { return IsBlankImage(page); }

int FlattenPageFile(const QString& source, const QString& left, const QString& right, const CaptureParams& p) {
    bool keepLeft = p.keepLeft;
    // An unsplit page has only the left output. With keepLeft off and keepRight on it would get no
    // file at all, so the left one is used.
    if (!keepLeft && p.keepRight && !p.split())
        keepLeft = true;
    const QString l = keepLeft ? left : QString();
    const QString r = p.split() && p.keepRight ? right : QString();
    // Looks at the flags as they were set, not at the adjusted keepLeft.
    const bool blankCheck = p.blankCheck && p.keepLeft && p.keepRight;
    const int result = Folivue_AutoFlat(0, source, l, r, p.removeFinger, 2, 0, p.split(), p.flatOption, 0, p.bwBlock,
                                        p.pageOrder, p.removeEdge, 0, blankCheck, p.colorPicture);
    // Results above 0 become 0, while negative ones pass unchanged, so that the caller can tell a
    // failure from a page written unflattened.
    return result < 0 ? result : 0;
}

// ---- the whole road -------------------------------------------------------------------------

IngestOutcome WritePages(const CapturedImage& picture, const CaptureParams& p, const QString& bookDir,
                         const QDateTime& now) {
    IngestOutcome outcome;
    CaptureFiles files;
    // Pages already reported are dropped too, because their files go when `files` is destroyed.
    // When no file has been named, as with a null picture, the Source folder is reported instead.
    const auto failed = [&]() {
        outcome.pages.clear();
        outcome.failed = true;
        outcome.failedPath = files.failed().isEmpty() ? bookDir + QStringLiteral("Source") : files.failed();
        return outcome;
    };
    if (picture.isNull())
        return failed();
    const Dpi dpi = sourceDpi(picture, p);
    // Source files keep the picture's resolution and processed ones take the setting's: a 200 dpi
    // picture under a setting of 300 gives 200 in the source header and 300 in the processed one.
    const Dpi keptDpi = processedDpi(dpi, p);

    // The documents of the picture, in memory; none when the camera's file is written as it came.
    const std::shared_ptr<const Bytes> camera = picture.jpeg();
    // Only the flag that belongs to the mode counts: deskew is ignored when multi is on, and
    // multiDeskew when it is off.
    const bool changes = p.hasSeal || (p.multi ? p.multiDeskew : p.deskew);
    // With a setting of 95, a camera file of quality 95 passes through and one of 92 is decoded
    // and encoded again.
    const bool asItCame = camera && !changes && zq::jpegQuality(camera->data(), camera->size()) >= p.quality;
    std::vector<cv::Mat> docs;
    if (!asItCame) {
        cv::Mat whole = picture.pixels();
        if (whole.empty())
            return failed();
        if (p.hasSeal) {
            // Blended before the documents are cut out, so that the seal is turned and cropped
            // along with the page beneath it.
            const cv::Rect at = SealRectOnPage(p.seal, whole.size());
            if (!at.empty() && !p.seal.stamp.empty()) {
                cv::Mat stamp;
                cv::resize(p.seal.stamp, stamp, at.size(), 0, 0, cv::INTER_AREA);
                // A separate output keeps the blending out of the pixels `whole` came with, which
                // the picture may still share.
                cv::Mat sealed;
                OverlaySealImage(whole, stamp, sealed, at.tl());
                whole = sealed;
            }
        }
        if (p.multi) {
            if (p.multiDeskew)
                docs = DeskewAndCrop_Multi(whole, p.margin);
            // Nothing found: the capture is kept as one page.
            outcome.noDocument = docs.empty();
        } else if (p.deskew) {
            cv::Mat page;
            if (DeskewAndCrop(whole, p.margin, page))
                docs.push_back(std::move(page));
        }
        // From here on docs holds at least one picture. This has to follow the noDocument test
        // above, which relies on docs still being empty when nothing was found.
        if (docs.empty())
            docs.push_back(whole);
    } else {
        // With multi on, this branch is reached only when multiDeskew is off, so no search was
        // made and none counts as found.
        outcome.noDocument = p.multi;
    }

    const std::size_t count = asItCame ? 1 : docs.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Every document is given the same moment. The file is created at this point and listed
        // right after, so a later failure gives the name up again.
        const QString path = CreateTimestampFile(bookDir, QStringLiteral(".jpg"), now);
        if (path.isEmpty())
            return failed();
        files.add(path);
        const PageNames n = namesOf(path);
        NewPage page;
        page.source = path;

        // The source file and its thumbnail, with the kept source's copies as its processed page:
        // the same bytes, written side by side so that their flushes to disk overlap.
        Bytes encoded;
        // Points at the camera's bytes or at `encoded` below; both outlive the writes that use
        // them.
        const Bytes* bytes = camera.get();
        cv::Mat pixels;
        if (!asItCame) {
            pixels = docs[i];
            if (!folivue::encodeJpeg(pixels, dpi.x, dpi.y, p.quality, encoded)) {
                files.fail(false, path);
                return failed();
            }
            bytes = &encoded;
        }
        // Empty pixels mark a camera file written as it came; its thumbnail then needs no full
        // decode.
        const cv::Mat thumb = pixels.empty() ? thumbnailOfBytes(*bytes) : Thumbnail(pixels);
        Bytes thumbBytes;
        if (!thumb.empty() && !folivue::encodeJpeg(thumb, dpi.x, dpi.y, kThumbnailQuality, thumbBytes)) {
            files.fail(false, n.sourceThumb);
            return failed();
        }
        const bool keptCopies = p.processes(i) && p.paperType == PaperType_KeepSrc;
        // A kept source in colour and without a number is its own processed page, with the
        // resolution setting in its header.
        const bool keptAsItIs = keptCopies && p.colorMode == kColorModeColor && !p.pageIndex;
        Bytes keptBytes;
        // keptBytes stays empty when both resolutions agree, and the batch then writes the
        // source's own bytes as the processed page.
        if (keptAsItIs && keptDpi != dpi && !withDensity(*bytes, keptDpi, keptBytes)) {
            files.fail(false, n.processedLeft);
            return failed();
        }
        // Failures are looked at in the order of this list, so the source file is the one named
        // when several writes fail.
        std::vector<std::pair<QString, const Bytes*>> batch = {{path, bytes}};
        if (!thumbBytes.empty())
            batch.emplace_back(n.sourceThumb, &thumbBytes);
        if (keptCopies) {
            batch.emplace_back(n.sourceLeft, bytes);
            if (keptAsItIs) {
                batch.emplace_back(n.processedLeft, keptBytes.empty() ? bytes : &keptBytes);
                if (!thumbBytes.empty())
                    batch.emplace_back(n.leftThumb, &thumbBytes);
            }
        }
        if (!files.writeSideBySide(batch))
            return failed();

        if (p.processes(i)) {
            if (p.paperType == PaperType_KeepSrc) {
                // The kept source is its own processed page, in its colour mode and numbered
                // before its thumbnail is made.
                if (!keptAsItIs) {
                    // A camera file is decoded in full only now that its processed page differs
                    // from it.
                    if (pixels.empty())
                        pixels = picture.pixels();
                    cv::Mat kept;
                    if (!ApplyColorMode(pixels, p.colorMode, p.bwBlock, kept))
                        kept = pixels;
                    // Each earlier document's thumbnail is already on disk, so the documents of
                    // one capture are numbered in sequence: 5, then 6.
                    if (p.pageIndex)
                        stamp::drawIndex(kept, pageNumber(n.leftThumb, false));
                    if (!files.writeJpeg(n.processedLeft, kept, keptDpi, p.quality) ||
                        !files.writeJpeg(n.leftThumb, Thumbnail(kept), keptDpi, kThumbnailQuality))
                        return failed();
                }
                if (p.blankCheck) {
                    if (pixels.empty())
                        pixels = picture.pixels();
                    page.blankLeft = IsBlankPicture(pixels);
                }
                page.processed = true;
            } else {
                // Listed before the flattening runs, so that whatever it writes is removed if a
                // later step fails.
                files.add(n.processedLeft);
                files.add(n.processedRight);
                page.flatResult = FlattenPageFile(path, n.processedLeft, n.processedRight, p);
                // A failed flattening does not fail the capture: the page is still added, with
                // processed left false and the result for the caller to see.
                if (page.flatResult != kFolivueFlatFailed) {
                    if (!finishOutput(files, n.processedLeft, n.sourceLeft, n.leftThumb, p, p.blankCheck,
                                      page.blankLeft) ||
                        (p.split() && !finishOutput(files, n.processedRight, n.sourceRight, n.rightThumb, p,
                                                    p.blankCheck, page.blankRight)))
                        return failed();
                    page.processed = true;
                }
            }
        }
        outcome.pages.push_back(page);
    }
    // Reached only after the last document: if the third of three fails, the files of the first
    // two are removed as well.
    files.keep();
    return outcome;
}

}  // namespace fs::ingest
