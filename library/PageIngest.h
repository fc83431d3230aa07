#pragma once
// The work of turning one picture into the files of new pages of a book, off the GUI thread.
//
// The page list takes a snapshot of what a capture needs (CaptureParams) on the GUI thread and
// hands it with the picture to WritePages on a worker; WritePages writes every file of the new
// pages and reports them (IngestOutcome); the page list then files the pages in the book on the
// GUI thread. Nothing here touches a widget, the book model or a setting.
//
// The picture is encoded once: the seal is blended and the documents are cut out in memory
// before the source file is written, the thumbnails are scaled from the picture in memory (or
// from an eighth-size decode of a file the camera made), and copies of a file are its bytes
// written again. A camera JPEG that needs no change and was written at least at the quality
// setting is written as it came.
//
// Files are created exclusively under time-stamp names and written through a temporary file
// renamed into place. A file that cannot be written removes every file of the capture: the
// outcome then names the file, and no page is added.

#include "imaging/PageTypes.h"
#include "platform/CapturedImage.h"
#include "platform/WinCompat.h"

#include <QDateTime>
#include <QString>

#include <opencv2/core.hpp>

#include <vector>

namespace fs::ingest {

// The stamp picture shown over the live view, and where it lies on the video area shown
// (`shown`, in the view's coordinates), so that it lands on the same place of the page.
struct Seal {
    cv::Mat stamp;        // BGR, or BGRA whose alpha is the stamp's opacity
    WinRect rect;         // the stamp's rectangle in the view
    WinRect shown;        // the video area (or the selection frame) the page was cut to
};

// What a capture needs of the settings and the capture panel, read on the GUI thread.
struct CaptureParams {
    int paperType = PaperType_KeepSrc;  // how the page is processed
    bool flatOption = false;
    int colorMode = kColorModeColor;    // applied to the processed page
    bool multi = false;                 // the multi-document box: several documents asked for
    bool deskew = false;                // one document is cut out (keep source, DeskewCrop on)
    bool multiDeskew = false;           // several are (keep source, MultiDeskewCrop on)
    int margin = 0;                     // DeskVal: the cut lies this far inside the document
    int quality = 95;                   // JPEG quality of files written
    // The resolution setting (DPIX, DPIY): pictures that carry none get it, and the processed
    // pages are stamped with it unless both are 96.
    int dpiX = 0, dpiY = 0;
    bool pageIndex = false;             // AddPageIndex: the processed pages are numbered
    // The page view's step: the kept source copied as the processed page, or flattened.
    bool process = true;
    // Per document where they differ (the replaced pages of a multi-document replace).
    std::vector<char> processEach;
    bool removeFinger = false;
    bool removeEdge = false;
    bool colorPicture = false;
    bool keepLeft = true, keepRight = true;
    int pageOrder = 1;
    int bwBlock = 51;                   // block of black and white (flattening threshold)
    bool blankCheck = false;            // BlankPaperCheck: new pages are tested for blank halves
    bool hasSeal = false;
    Seal seal;

    bool split() const { return paperType == PaperType_Double; }
    bool processes(std::size_t doc) const { return doc < processEach.size() ? processEach[doc] != 0 : process; }
};

// One new page, its files written.
struct NewPage {
    QString source;           // the page's file in the book's Source folder
    bool processed = false;   // the page view's step made its processed page(s)
    // The flattening's result when it ran: 0 or more done, -1 failed (the page stays as
    // captured, unprocessed), -2 written with a page left unflattened.
    int flatResult = 0;
    bool blankLeft = false;   // with blankCheck: the left (or only) half is blank
    bool blankRight = false;
};

struct IngestOutcome {
    std::vector<NewPage> pages;  // in the order the documents were found
    bool failed = false;         // nothing was added: failedPath could not be written
    QString failedPath;
    bool noDocument = false;     // several documents were asked for and none found
};

// Writes the new pages of the picture into the book folder (its Source and Processed folders
// must exist). now: the moment the capture arrived, for the names.
IngestOutcome WritePages(const CapturedImage& picture, const CaptureParams& params, const QString& bookDir,
                         const QDateTime& now);

// Every file WritePages may write for the page whose source file is `source`: the source and
// its thumbnail, its halves, the processed halves and their thumbnails.
std::vector<QString> PageFilesOf(const QString& source);

// ---- the steps, for the page list and the tests ----

// Blends the stamp into page (8-bit BGR) with its top-left corner at `at`; parts outside the
// page are dropped. A BGRA stamp is laid on by its alpha; a BGR stamp as ink (each channel
// multiplied), so that its white background leaves the paper as it is.
void OverlaySealImage(const cv::Mat& page, const cv::Mat& stamp, cv::Mat& out, cv::Point at);

// The seal's place and size on a page of pageSize, from where it lies on the view.
cv::Rect SealRectOnPage(const Seal& seal, cv::Size pageSize);

// The one document on the glass, straightened and cut `margin` pixels inside its edges. False
// (out untouched) when none is found or the cut has no area.
bool DeskewAndCrop(const cv::Mat& picture, int margin, cv::Mat& out);

// Every document on the glass, in the order found; empty when none is found.
std::vector<cv::Mat> DeskewAndCrop_Multi(const cv::Mat& picture, int margin);

// A thumbnail of 200 pixels on the longer side.
cv::Mat Thumbnail(const cv::Mat& picture);

// The colour mode of a processed page (colour leaves it as it is). False for an unknown mode.
bool ApplyColorMode(const cv::Mat& page, int colorMode, int bwBlock, cv::Mat& out);

// Whether a page is blank: less than 0.1 % of it is ink in its black and white.
bool IsBlankPicture(const cv::Mat& page);

// The page view's flattening of a page file into its processed halves (Folivue_AutoFlat), with
// the capture's flags: the result as NewPage::flatResult.
int FlattenPageFile(const QString& source, const QString& left, const QString& right, const CaptureParams& params);

}  // namespace fs::ingest
