/*
 * Edits the stored pictures of a book page by reading, transforming and re-encoding them. The page
 * operations gather named writers in a PageWrite, and encoding starts only when commit hands the
 * list to SaveFilesAtomically, so an early return drops the list with no page file written.
 * Rotation, margin and tone changes go through changeHalves and rework the processed halves in
 * place, while the colour mode change reads the source pictures instead. The functions on cv::Mat
 * touch no files and hold no state, and the file functions call them for the pixel work.
 */
#include "imaging/PageFileOps.h"

#include "app/WaitJobServices.h"
#include "config/BookTree.h"
#include "config/SettingValues.h"
#include "platform/FileReplace.h"
#include "platform/ImageConvert.h"
#include "platform/ImageFileInfo.h"
#include "platform/Paths.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/JpegFiles.h"
#include "platform/zq/Images.h"

#include <QDir>
#include <QFileInfo>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <utility>
#include <vector>

namespace fs {

namespace {

// The quality of page files written as JPEG (as the flattening writes them).
constexpr int kJpegQuality = 95;

// Pixels together with their resolution, so a rewrite can carry the stored dpi along.
struct PageImage {
    cv::Mat img;
    double dpiX = 96;
    double dpiY = 96;
};

// A folder of that name does not count as a page file.
bool exists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// An image file as stored: grey stays one channel, colour is BGR (BGRA with transparency).
bool readPage(const QString& path, PageImage& out) {
    // A failed JPEG read is not final: the general reader below gets the same path, and its result
    // decides.
    if (folivue::isJpegPath(path) && folivue::readJpeg(path, out.img, &out.dpiX, &out.dpiY))
        return true;
    return zq::readImageFile(path, &out.img, &out.dpiX, &out.dpiY) && !out.img.empty();
}

// Encodes into the temporary file by the extension of its name (it keeps the target's).
FileWriter imageWriter(cv::Mat img, double dpiX, double dpiY) {
    // Capturing a cv::Mat shares its pixels through the reference count. They must not be altered
    // between building the writer and commit, or the altered picture is what gets encoded.
    return [img = std::move(img), dpiX, dpiY](const QString& temp) {
        return folivue::isJpegPath(temp) ? folivue::writeJpeg(temp, img, dpiX, dpiY, kJpegQuality)
                                         : zq::fillImageFile(temp, img, dpiX, dpiY, kJpegQuality);
    };
}

// The files one page operation writes, put in place together.
class PageWrite {
public:
    // The file and its thumbnail.
    void add(const QString& target, const cv::Mat& img, double dpiX, double dpiY) {
        addFile(target, imageWriter(img, dpiX, dpiY));
        addThumbnail(target, img);
    }
    void addFile(const QString& target, FileWriter write) { m_files.emplace_back(target, std::move(write)); }
    void addThumbnail(const QString& file, const cv::Mat& img) {
        const QString thumb = thumbnailPathOf(file);
        // The folder is made at once, not at commit, so it can remain after an operation that
        // fails later.
        makeFolderPath(QFileInfo(thumb).absolutePath());
        // The thumbnail is scaled here, but encoded at commit in the format of the page file,
        // because it has the same file name. Its resolution is fixed at 96 whatever the page's is.
        m_files.emplace_back(thumb, imageWriter(thumbnailOf(img), 96, 96));
    }
    bool commit() const { return SaveFilesAtomically(m_files); }

private:
    std::vector<std::pair<QString, FileWriter>> m_files;
};

// Runs change on each existing processed half and writes the results with their thumbnails as
// one step. A half that cannot be read or changed fails the page before anything is written.
template <class Change>
bool changeHalves(const PageFiles& page, Change change) {
    // Both halves stay in memory until commit; a failure on the right half therefore also discards
    // the finished left one.
    PageWrite write;
    for (const QString* half : {&page.left, &page.right}) {
        if (!exists(*half))
            continue;
        PageImage in;
        if (!readPage(*half, in))
            return false;
        PageImage out;
        // The resolution is preset from the input, so a change that leaves dpi alone needs to set
        // only out.img.
        out.dpiX = in.dpiX;
        out.dpiY = in.dpiY;
        if (!change(in, out))
            return false;
        write.add(*half, out.img, out.dpiX, out.dpiY);
    }
    return write.commit();
}

}  // namespace

PageFiles pageFilesOf(const QString& bookDir, const QString& name, const QString& fileName) {
    PageFiles f;
    const PageFileName file = splitPageFileName(fileNameOfAnyPath(fileName));
    // The extension comes from fileName even when name is given. It is appended as it is, so it
    // must bring its own dot: base "p1" with ".jpg" gives "Processed/p1_left.jpg" under the book
    // folder.
    const QString base = name.isEmpty() ? file.name : name;
    if (bookDir.isEmpty() || base.isEmpty())
        return f;
    QString dir = bookDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString processed = dir + QStringLiteral("Processed/") + base;
    const QString source = dir + QStringLiteral("Source/") + base;
    const QString& ext = file.extension;
    f.left = processed + QStringLiteral("_left") + ext;
    f.right = processed + QStringLiteral("_right") + ext;
    f.whole = processed + ext;
    f.sourceLeft = source + QStringLiteral("_left") + ext;
    f.sourceRight = source + QStringLiteral("_right") + ext;
    f.source = source + ext;
    return f;
}

PageFiles pageFilesOf(const PageSnapshot& page) {
    return pageFilesOf(page.strBookDir, page.strName, page.strFileName);
}

QString thumbnailPathOf(const QString& file) {
    const QFileInfo fi(file);
    // For "/b/Processed/p1_left.jpg" this gives "/b/Processed/KVThumbnail/p1_left.jpg". A relative
    // path is resolved against the current directory.
    return fi.absolutePath() + QStringLiteral("/KVThumbnail/") + fi.fileName();
}

PageOpSettings pageOpSettingsFrom(const CSettingValues& settings) {
    PageOpSettings s;
    const int block = decimalValue(settings.m_strThreshold_FlatToBlackWhite);
    // Values outside 1 to 100 fall back to 51: 0 and 101 become 51, while 100 is kept. The
    // resolutions below are taken unchecked; ChangeColorModeFiles tests them before use.
    s.nBwBlock = (block < 1 || block > 100) ? 51 : block;
    s.nDpiX = decimalValue(settings.m_strDPIX);
    s.nDpiY = decimalValue(settings.m_strDPIY);
    return s;
}

bool transformImage(const cv::Mat& src, cv::Mat& dst, int rotateOp) {
    if (src.empty())
        return false;
    switch (rotateOp) {
    case kRotateLeft90: cv::rotate(src, dst, cv::ROTATE_90_COUNTERCLOCKWISE); return true;
    case kRotateRight90: cv::rotate(src, dst, cv::ROTATE_90_CLOCKWISE); return true;
    case kRotate180: cv::rotate(src, dst, cv::ROTATE_180); return true;
    // Flip code 0 swaps top and bottom; code 1 swaps left and right.
    case kFlipVertical: cv::flip(src, dst, 0); return true;
    case kFlipHorizontal: cv::flip(src, dst, 1); return true;
    default: return false;
    }
}

void transformResolution(int rotateOp, double& dpiX, double& dpiY) {
    // A picture of 300 by 200 dpi becomes 200 by 300 after a quarter turn, which keeps its printed
    // proportions. Half turns and mirroring keep each axis where it was.
    if (rotateOp == kRotateLeft90 || rotateOp == kRotateRight90)
        std::swap(dpiX, dpiY);
}

int cropMargins(const cv::Mat& src, cv::Mat& dst, int marginOp, int left, int right, int top,
                int bottom) {
    if (src.empty() || left < 0 || right < 0 || top < 0 || bottom < 0)
        return -1;
    // The sum is done in 64 bits because large margins would overflow int: 1000 columns with two
    // margins of 2000000000 give -3999999000, which the test below rejects.
    const long long innerW = static_cast<long long>(src.cols) - left - right;
    const long long innerH = static_cast<long long>(src.rows) - top - bottom;
    if (innerW <= 0 || innerH <= 0)
        return -1;
    const cv::Rect inner(left, top, static_cast<int>(innerW), static_cast<int>(innerH));
    switch (marginOp) {
    case kMarginRemove:
        // A plain src(inner) would share pixels with the whole picture; the clone gives dst its
        // own compact copy.
        dst = src(inner).clone();
        return 0;
    case kMarginSetWhite: {
        // Scalar::all fills every channel, so with BGRA the margins also get alpha 255. Building
        // in a separate Mat keeps src intact until the inner part is copied, even if dst is the
        // same Mat.
        cv::Mat out(src.size(), src.type(), cv::Scalar::all(255));
        src(inner).copyTo(out(inner));
        dst = out;
        return 0;
    }
    default:
        return -1;
    }
}

bool convertColorMode(const cv::Mat& src, cv::Mat& dst, int mode, int bwBlock) {
    cv::Mat bgr;
    // Each mode starts from three-channel BGR, so grey and BGRA pictures are accepted as well and
    // transparency does not reach the result.
    if (!toBgr(src, bgr))
        return false;
    switch (mode) {
    case kColorModeColor: dst = bgr; return true;
    case kColorModeGray: cv::cvtColor(bgr, dst, cv::COLOR_BGR2GRAY); return true;
    case kColorModeRemoveBG: return Folivue_DelBackground(bgr, dst) == 0;
    case kColorModeBW: return Folivue_bw(bgr, dst, bwBlock) == 0;
    case kColorModeWhitePaperSeal: return Folivue_bzyz(bgr, dst) == 0;
    default: return false;
    }
}

cv::Mat thumbnailOf(const cv::Mat& img) {
    const QSize size = thumbnailSize(QSize(img.cols, img.rows));
    // cv::resize throws on a zero target size, so an empty size gives an empty Mat instead.
    if (size.isEmpty())
        return {};
    cv::Mat thumb;
    // INTER_AREA averages the source pixels under each target pixel, which avoids moiré on
    // shrunken text and line patterns.
    cv::resize(img, thumb, cv::Size(size.width(), size.height()), 0, 0, cv::INTER_AREA);
    return thumb;
}

// Works on a single path and, unlike the page operations, does not renew the thumbnail.
int CropMarginsOfFile(const QString& path, int marginOp, int left, int right, int top, int bottom) {
    PageImage in;
    if (path.isEmpty() || !readPage(path, in))
        return -1;
    cv::Mat out;
    if (cropMargins(in.img, out, marginOp, left, right, top, bottom) != 0)
        return -1;
    return SaveFilesAtomically({{path, imageWriter(out, in.dpiX, in.dpiY)}}) ? 0 : -1;
}

bool RotatePageFiles(const PageFiles& page, int rotateOp) {
    // The range test depends on the numeric order of the operation constants; a new operation must
    // lie between these two to get past it.
    if (rotateOp < kRotateLeft90 || rotateOp > kRotate180)
        return true;  // nothing to do
    return changeHalves(page, [rotateOp](const PageImage& in, PageImage& out) {
        // out already holds the input's resolution here, so swapping it in place is enough.
        transformResolution(rotateOp, out.dpiX, out.dpiY);
        return transformImage(in.img, out.img, rotateOp);
    });
}

bool CropPageMarginFiles(const PageFiles& page, int marginOp, int left, int right, int top,
                         int bottom) {
    return changeHalves(page, [=](const PageImage& in, PageImage& out) {
        return cropMargins(in.img, out.img, marginOp, left, right, top, bottom) == 0;
    });
}

bool AdjustPageFiles(const PageFiles& page, int saturation, int contrast, int sharpness) {
    // No change asked for: the files are not encoded again.
    if (saturation == 0 && contrast == 0 && sharpness == 0)
        return true;
    return changeHalves(page, [=](const PageImage& in, PageImage& out) {
        // The adjustment edits its picture in place, and assigning a cv::Mat would only share
        // pixels; the clone leaves the input unchanged.
        out.img = in.img.clone();
        return Folivue_SaturaionContrastSharpen2(out.img, saturation, contrast, sharpness) == 0;
    });
}

bool ChangeColorModeFiles(const PageFiles& page, int mode, const PageOpSettings& settings) {
    // Unlike an unknown rotation, which counts as done, an unknown mode is a failure.
    if (mode < kColorModeColor || mode > kColorModeWhitePaperSeal)
        return false;
    struct Pair {
        const QString* from;
        const QString* to;
        bool half;  // takes the resolution of the settings
    };
    const Pair pairs[] = {{&page.sourceLeft, &page.left, true},
                          {&page.sourceRight, &page.right, true},
                          {&page.source, &page.whole, false}};
    // 96 by 96 in the settings means keeping the source's resolution. With 96 by 300 both values
    // are written; with 0 by 300 the check in the loop fails and the source's stay.
    const bool setDpi = settings.nDpiX != 96 || settings.nDpiY != 96;
    PageWrite write;
    bool anyHalf = false;
    for (const Pair& p : pairs) {
        if (!exists(*p.from) || p.to->isEmpty())
            continue;
        anyHalf = anyHalf || p.half;
        PageImage in;
        if (!readPage(*p.from, in))
            return false;
        double dpiX = in.dpiX, dpiY = in.dpiY;
        // The whole picture keeps its source resolution whatever the settings say.
        if (p.half && setDpi && settings.nDpiX > 0 && settings.nDpiY > 0) {
            dpiX = settings.nDpiX;
            dpiY = settings.nDpiY;
        }
        cv::Mat out;
        if (!convertColorMode(in.img, out, mode, settings.nBwBlock))
            return false;
        // Colour from a JPEG is the source's own data with the resolution set: nothing is encoded
        // again.
        if (mode == kColorModeColor && folivue::isJpegPath(*p.from) && folivue::isJpegPath(*p.to)) {
            // The writer holds its own copy of the path and reads the source file at commit, not
            // here. The resolution is passed as whole numbers, so 299.7 becomes 300.
            const QString from = *p.from;
            const int dx = static_cast<int>(std::lround(dpiX)), dy = static_cast<int>(std::lround(dpiY));
            write.addFile(*p.to, [from, dx, dy](const QString& temp) {
                return copyJpegWithResolution(from, temp, dx, dy);
            });
            // The page file bypasses the decoded picture, but the thumbnail still needs it.
            if (p.half)
                write.addThumbnail(*p.to, out);
        } else if (p.half) {
            write.add(*p.to, out, dpiX, dpiY);
        } else {
            write.addFile(*p.to, imageWriter(out, dpiX, dpiY));
        }
    }
    // At least one half must have been converted. A page with only a source whole picture returns
    // false, and its queued file is not written.
    return anyHalf && write.commit();
}

}  // namespace fs
