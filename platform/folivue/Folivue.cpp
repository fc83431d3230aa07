/*
 * Flattens photographed book pages from file to file and gives callers a plain integer interface
 * to that and to the colour and page-turn tools. The automatic and the manual entry points both
 * fill a FlatJob and run flattenFile, which reads the picture, gets a book model by detection or
 * from a view's dots, flattens, optionally blanks empty pages, and writes the results together.
 * Calls share two pieces of process-wide state, each behind a mutex: a spare picture buffer and
 * one page-turn detector. The detector's calls take the lock before touching it.
 */
#include "platform/folivue/Folivue.h"

#include "platform/FileReplace.h"
#include "platform/folivue/ColorModes.h"
#include "platform/folivue/CurveDotEditor.h"
#include "platform/folivue/Flatten.h"
#include "platform/folivue/ImageOps.h"
#include "platform/folivue/JpegFiles.h"
#include "platform/folivue/PageShape.h"
#include "platform/folivue/PageTurn.h"
#include "platform/folivue/ViewState.h"
#include "platform/zq/Clock.h"
#include "platform/zq/Images.h"
#include "platform/zq/zq.h"

#include <QFile>
#include <QFileInfo>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

using namespace fs::folivue;

constexpr int kJpegQuality = 95;
// A half is blank when less than this part of its inside is ink (as the blank-page test).
constexpr double kBlankInk = 0.001;
// The part of a page on each side that the blank check leaves out (page edges, shadows).
constexpr double kBlankMargin = 0.06;

struct FlatJob {
    bool doublePage = true;
    bool removeFinger = false;
    bool removeEdge = false;
    bool keepColours = false;
    bool blankCheck = false;
    int block = 51;
    int pageOrder = 1;
};

// Counts the zero pixels of the black-and-white image as ink. A 1000 x 1000 page loses 60 pixels
// on each side, leaving 880 x 880 = 774400, so it is blank with up to 774 ink pixels. A page too
// small to judge, or one that cannot be converted, counts as not blank, because a blank verdict
// lets makeBare overwrite its content.
bool isBlankInside(const cv::Mat& page, int block) {
    const int mx = static_cast<int>(kBlankMargin * page.cols);
    const int my = static_cast<int>(kBlankMargin * page.rows);
    const cv::Rect inner(mx, my, page.cols - 2 * mx, page.rows - 2 * my);
    if (inner.width < 8 || inner.height < 8)
        return false;
    cv::Mat bw;
    if (!blackWhite(page(inner), bw, block))
        return false;
    const double ink = static_cast<double>(bw.total() - static_cast<size_t>(cv::countNonZero(bw)));
    return ink / static_cast<double>(bw.total()) < kBlankInk;
}

// Bare paper in the page's own paper colour.
void makeBare(cv::Mat& page) {
    const cv::Mat grey = fs::toGrey(page);
    // Only pixels at 90 % of the paper level or brighter enter the mean, so ink does not darken
    // the fill: with a level of 200, those from 180 up. White is used if none qualify.
    cv::Mat paper = grey >= paperLevel(grey) * 0.9;
    const cv::Scalar colour = cv::countNonZero(paper) > 0 ? cv::mean(page, paper) : cv::Scalar::all(255);
    page.setTo(colour);
}

// The decoded picture's buffer is kept for the next one: a fresh buffer of a large picture
// costs about as much in page faults as decoding into it.
class PictureBuffers {
public:
    // Hands the buffer over by removing it from the list, so two threads cannot decode into the
    // same memory. An empty Mat means there is none to reuse.
    cv::Mat take() {
        std::lock_guard g(m_mutex);
        if (m_free.empty())
            return {};
        cv::Mat m = m_free.back();
        m_free.pop_back();
        return m;
    }
    // Holds at most one buffer, which bounds the memory kept between calls. The caller must be
    // done with the pixels, since the next take may overwrite them.
    void give(cv::Mat m) {
        std::lock_guard g(m_mutex);
        if (m_free.empty() && m.isContinuous())
            m_free.push_back(std::move(m));
    }

private:
    std::mutex m_mutex;
    std::vector<cv::Mat> m_free;
};

PictureBuffers& pictureBuffers() {
    static PictureBuffers b;
    return b;
}

// An image file as 8-bit BGR with its resolution; JPEG files straight into BGR.
bool readBgr(const QString& path, cv::Mat& bgr, double* dpiX, double* dpiY) {
    if (isJpegPath(path)) {
        cv::Mat img = pictureBuffers().take();
        // A file that the JPEG reader refuses is not given up yet: control falls through to the
        // general image reader below.
        if (readJpeg(path, img, dpiX, dpiY)) {
            if (img.channels() == 3) {
                // Shares the pixels instead of copying them, so bgr now refers to the pooled
                // buffer and flattenFile can give it back later.
                bgr = img;
                return true;
            }
            return fs::toBgr(img, bgr);
        }
    }
    cv::Mat img;
    return fs::zq::readImageFile(path, &img, dpiX, dpiY) && fs::toBgr(img, bgr);
}

// Writes the pages to their paths (empty paths skipped), all or nothing: each is encoded into
// a hidden file beside its target, by its extension and with the resolution, and put in place
// only when all are written; an existing file is kept when anything fails. Pages of other
// formats on threads of their own, JPEG pages one after the other: each is itself encoded in
// bands on all threads.
bool writeAll(const std::vector<std::pair<QString, cv::Mat>>& outputs, double dpiX, double dpiY) {
    std::vector<std::pair<QString, QString>> files;  // temporary -> target
    std::vector<const cv::Mat*> images;
    for (const auto& [path, img] : outputs) {
        if (path.isEmpty())
            continue;
        // The name is stored even when it comes back empty. That marks a temporary that could not
        // be created, and the check below then drops the whole set.
        files.emplace_back(fs::createTempBeside(path), path);
        // Points into outputs, which outlives every use here, so no image header is copied.
        images.push_back(&img);
    }
    const auto dropTemporaries = [&files] {
        for (const auto& [tmp, target] : files)
            if (!tmp.isEmpty())
                QFile::remove(tmp);
        return false;
    };
    if (files.empty())
        return false;
    if (std::any_of(files.begin(), files.end(), [](const auto& f) { return f.first.isEmpty(); }))
        return dropTemporaries();
    // Bytes rather than vector<bool>, whose packed bits would make threads writing neighbouring
    // entries race.
    std::vector<char> written(files.size(), 0);
    cv::parallel_for_(cv::Range(0, static_cast<int>(files.size())), [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (!isJpegPath(files[k].second))
                written[k] = fs::zq::fillImageFile(files[k].first, *images[k], dpiX, dpiY, kJpegQuality);
        }
    });
    for (size_t k = 0; k < files.size(); ++k)
        if (isJpegPath(files[k].second))
            written[k] = writeJpeg(files[k].first, *images[k], dpiX, dpiY, kJpegQuality);
    if (std::all_of(written.begin(), written.end(), [](char w) { return w != 0; }))
        return fs::replaceAllWithFinished(files);
    return dropTemporaries();
}

// Returns the elapsed milliseconds when every page came out flat. Otherwise it returns -1 for
// unusable arguments, source or dots or when no page is found, kFolivueFlatFailed when flattening
// or writing fails, and kFolivueFlatUnflattened when the files were written but some page stayed
// unflattened.
int flattenFile(const QString& src, const QString& left, const QString& right, const FlatJob& job,
                const CurveDots* dots) {
    const auto start = std::chrono::steady_clock::now();
    // One target is enough for a spread, and the other page is then skipped on writing. A single
    // page goes only to left, so left must be given.
    if (src.isEmpty() || (left.isEmpty() && (right.isEmpty() || !job.doublePage)) ||
        !QFileInfo(src).isFile())
        return -1;
    cv::Mat img;
    double dpiX = 0, dpiY = 0;
    if (!readBgr(src, img, &dpiX, &dpiY))
        return -1;
    // Returns the picture's buffer on every exit from here on. The model, results and pages are
    // declared later and so are destroyed first; nothing local still uses the pixels when the
    // buffer goes back to the pool.
    struct GiveBack {
        cv::Mat& m;
        ~GiveBack() { pictureBuffers().give(m); }
    } giveBack{img};

    BookModel model;
    if (dots) {
        if (static_cast<int>(dots->pages.size()) != (job.doublePage ? 2 : 1) ||
            !modelFromDots(*dots, img.size(), model))
            return -1;
        // Dots bring no text widths from which a focal length could be measured, so a prior
        // derived from the model stands in.
        model.focal = focalPrior(model);
    } else if (!detectBook(img, job.doublePage, model)) {
        return -1;
    }
    FlattenOptions opt;
    opt.doublePage = job.doublePage;
    opt.removeFinger = job.removeFinger;
    opt.removeEdge = job.removeEdge;
    opt.evenLight = !job.keepColours;
    std::vector<FlatResult> flat = flattenPages(img, model, opt);
    if (flat.size() != (job.doublePage ? 2u : 1u))
        return kFolivueFlatFailed;
    std::vector<cv::Mat> pages;
    bool allFlat = true;
    for (size_t i = 0; i < flat.size(); ++i) {
        // An unflattened page is still kept and written; it only changes the return value, after
        // the files are in place.
        if (!flat[i].flattened) {
            allFlat = false;
            zqWriteInfo(2, "(Folivue_AutoFlat) page %d of %s kept unflattened: %s", static_cast<int>(i) + 1,
                        qPrintable(src), flat[i].why.c_str());
        }
        pages.push_back(flat[i].page);
    }
    if (job.blankCheck)
        for (cv::Mat& p : pages)
            if (isBlankInside(p, job.block))
                makeBare(p);

    std::vector<std::pair<QString, cv::Mat>> outputs;
    if (job.doublePage) {
        // Order 2 exchanges the targets, so the picture's right page goes to the left path. Any
        // other value keeps the picture's order.
        const bool swap = job.pageOrder == 2;
        outputs.emplace_back(left, pages[swap ? 1 : 0]);
        outputs.emplace_back(right, pages[swap ? 0 : 1]);
    } else {
        outputs.emplace_back(left, pages[0]);
    }
    if (!writeAll(outputs, dpiX, dpiY))
        return kFolivueFlatFailed;
    if (!allFlat)
        return kFolivueFlatUnflattened;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return static_cast<int>(ms.count());
}

// Brings a caller's threshold to an odd block size of at least 3: 0 and 150 become 51, 50 becomes
// 51, 100 becomes 101, and 1 becomes 3.
int normalisedBlock(int threshold) {
    if (threshold < 1 || threshold > 100)
        threshold = 51;
    return std::max(3, threshold | 1);
}

std::mutex& pageTurnLock() {
    static std::mutex m;
    return m;
}

// The one detector that all the page-turn calls share, so they must come from a single stream of
// frames. Hold pageTurnLock for as long as it is in use.
PageTurnDetector& pageTurn() {
    static PageTurnDetector d;
    return d;
}

}  // namespace

int Folivue_AutoFlat(int /*view*/, const QString& src, const QString& left, const QString& right,
                     int bRemoveFinger, int /*nOutputFormat*/, int /*bExtra1*/, int bDoublePage,
                     int bSeal, int /*bExtra2*/, int threshold, int pageOrder, int bRemoveEdge,
                     int /*reserved*/, int bBlankCheck, int bColorPicture) {
    FlatJob job;
    job.doublePage = bDoublePage != 0;
    job.removeFinger = bRemoveFinger != 0;
    job.removeEdge = bRemoveEdge != 0;
    // Either flag switches off the evening out of light, which would otherwise bring the paper to
    // one colour.
    job.keepColours = bColorPicture != 0 || bSeal != 0;
    job.blankCheck = bBlankCheck != 0;
    job.block = normalisedBlock(threshold);
    job.pageOrder = pageOrder;
    return flattenFile(src, left, right, job, nullptr);
}

// Works like the automatic call but takes the pages from the view's dots instead of detecting
// them. The blank check stays off, as FlatJob's default has it.
int Folivue_ManualFlat(int view, const QString& src, const QString& left, const QString& right,
                       int bRemoveFinger, int /*nOutputFormat*/, int bDoublePage, int bSeal,
                       int /*bExtra2*/, int threshold, int pageOrder, int bRemoveEdge,
                       int /*reserved1*/, int /*reserved2*/) {
    FlatJob job;
    job.doublePage = bDoublePage != 0;
    job.removeFinger = bRemoveFinger != 0;
    job.removeEdge = bRemoveEdge != 0;
    job.keepColours = bSeal != 0;
    job.block = normalisedBlock(threshold);
    job.pageOrder = pageOrder;
    // Dots placed for the other kind of page are split at the spine or joined.
    const CurveDots dots = dotsForPages(viewCurveDots(view), job.doublePage ? 2 : 1);
    return flattenFile(src, left, right, job, &dots);
}

// Detects the pages in the view's picture and stores them as the view's dots, which
// Folivue_ManualFlat reads later. On failure it returns -1 before the view's dots are touched.
int Folivue_SetCurveDotAuto(int view, int bDoublePage, int bRemoveEdge, int /*reserved*/) {
    const QString path = viewImagePath(view);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return -1;
    cv::Mat img;
    double dpiX = 0, dpiY = 0;
    BookModel model;
    if (!readBgr(path, img, &dpiX, &dpiY) || !detectBook(img, bDoublePage != 0, model))
        return -1;
    if (bRemoveEdge) {
        // Keep the page's own edge out: move every edge a little into the page.
        for (PageEdges& e : model.pages) {
            // A 300th of the page's width, at least one pixel: a page from x0 = 100 to x1 = 1600
            // is inset by 5.
            const int inset = std::max(1, (e.x1 - e.x0) / 300);
            for (size_t i = 0; i < e.top.size(); ++i) {
                e.top[i] += static_cast<float>(inset);
                e.bottom[i] -= static_cast<float>(inset);
            }
            // The spine side stays put, since no outer edge shows there. For a left page from 100
            // to 1600, x0 becomes 105 and n becomes 1496.
            if (!e.spineLeft) e.x0 += inset;
            if (!e.spineRight) e.x1 -= inset;
            const size_t n = static_cast<size_t>(e.x1 - e.x0 + 1);
            // The samples are indexed by x - x0, so moving x0 means dropping as many from the
            // front; otherwise the edges would shift sideways. The resize then cuts what lies
            // beyond the new x1.
            if (!e.spineLeft) {
                e.top.erase(e.top.begin(), e.top.begin() + inset);
                e.bottom.erase(e.bottom.begin(), e.bottom.begin() + inset);
            }
            e.top.resize(n);
            e.bottom.resize(n);
        }
    }
    setViewCurveDots(view, dotsFromModel(model));
    return 0;
}

// The block is passed on as given, without the normalising that the flattening calls apply to
// their threshold.
int Folivue_bw(const cv::Mat& src, cv::Mat& dst, int block) {
    return blackWhite(src, dst, block) ? 0 : -1;
}

int Folivue_DelBackground(const cv::Mat& src, cv::Mat& dst) {
    return removeBackground(src, dst) ? 0 : -1;
}

int Folivue_bzyz(const cv::Mat& src, cv::Mat& dst) {
    return whitePaperSeal(src, dst) ? 0 : -1;
}

int Folivue_SaturaionContrastSharpen2(cv::Mat& img, int saturation, int contrast, int sharpness) {
    return adjustSaturationContrastSharpness(img, saturation, contrast, sharpness) ? 0 : -1;
}

// Returns 1 when the detector asks for a capture, while bPage reports separately whether a page is
// turning. A null frame is passed on as an empty picture, and either output pointer may be null.
int Folivue_AutoPage(const cv::Mat* frame, bool* bPage, float* fDif, int reset, double frameTimeMs) {
    std::lock_guard g(pageTurnLock());
    const PageTurnDetector::Result r = pageTurn().test(frame ? *frame : cv::Mat(), reset != 0, frameTimeMs);
    if (bPage)
        *bPage = r.turning;
    if (fDif)
        *fDif = r.difference;
    return r.capture ? 1 : 0;
}

// The result is inverted against the detector's flag: 1 means no page is turning, 0 that one is.
int Folivue_AutoPageHold(const cv::Mat* frame, float* fDif, double frameTimeMs) {
    std::lock_guard g(pageTurnLock());
    const PageTurnDetector::Result r = pageTurn().hold(frame ? *frame : cv::Mat(), frameTimeMs);
    if (fDif)
        *fDif = r.difference;
    return r.turning ? 0 : 1;
}

int Folivue_AutoPageClear(const cv::Mat* frame, double frameTimeMs) {
    std::lock_guard g(pageTurnLock());
    return pageTurn().clear(frame ? *frame : cv::Mat(), frameTimeMs) ? 1 : 0;
}

// For callers without frame times: stamps the frame with the current clock in milliseconds. The
// difference between times matters to a sequence, so avoid mixing it with calls whose times come
// from another clock.
int Folivue_AutoPage(const cv::Mat* frame, bool* bPage, float* fDif, int reset) {
    const auto now = std::chrono::duration<double, std::milli>(fs::zq::clock()->now());
    return Folivue_AutoPage(frame, bPage, fDif, reset, now.count());
}
