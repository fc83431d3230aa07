#pragma once
// Picture files brought into a book as new pages: the files are read and their pages written on
// several threads (each file stands alone until it is filed), and filed in the book one after the
// other in the order given, on the caller's thread. A file that is no picture, cannot be read,
// is damaged or too large is left out, named and counted; the import goes on with the next one.
// Nothing here touches a widget or the book model: the sink does.

#include "library/PageIngest.h"

#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include <functional>
#include <vector>

namespace fs::import {

// Pictures above this many pixels are not imported (a decoded page of 250 million pixels takes
// 750 MB).
constexpr qint64 kMaxPixels = 250'000'000;

// Image files by their extension: "jpg", "jpeg", "png" or "bmp", whatever the case and the
// blanks around it.
bool IsImageFileName(const QString& name);

struct FolderListing {
    bool listed = false;   // false: the folder could not be read
    QStringList files;     // full paths, in name order
    int nSubFolders = 0;   // sub-folders whose names do not start with "."
};
// The files directly in `folder` (hidden ones left out), in name order; with imagesOnly only
// image files.
FolderListing ListFolder(const QString& folder, bool imagesOnly);

// Whether `folder` is the library folder `root` or lies inside it (links resolved).
bool IsInsideLibrary(const QString& folder, const QString& root);

// Reads a picture file into 8-bit BGR with the resolution it carries (0 when none). False, with
// the reason in *why, for a file that is no picture, cannot be read, is damaged (a JPEG that ends
// early) or holds more than kMaxPixels.
bool ReadPicture(const QString& path, cv::Mat& bgr, int* dpiX, int* dpiY, QString* why);

struct SkippedFile {
    QString path;
    QString why;
};

struct ImportResult {
    int nFiles = 0;                    // files offered
    int nAdded = 0;                    // files that became pages
    std::vector<SkippedFile> skipped;  // files left out
    bool cancelled = false;            // files were left because of a cancel
    bool failed = false;               // a page could not be written or filed: the import stopped
    QString failedPath;

    int nSkipped() const { return static_cast<int>(skipped.size()); }
    bool complete() const { return !cancelled && !failed && skipped.empty(); }
};

// Where the pages go.
struct ImportSink {
    // Writes the pages of the picture of file `index` (any thread, several at once).
    std::function<ingest::IngestOutcome(const CapturedImage& picture, int index)> write;
    // Files the written pages of file `index` (the caller's thread, in file order). False: they
    // were not filed (their files are gone) and the import stops.
    std::function<bool(int index, ingest::IngestOutcome& outcome)> file;
    // "k/n" once the first k files are done (the caller's thread).
    std::function<void(int done, int total)> progress;
    // A line for the program's log (any thread).
    std::function<void(const QString&)> log;
};

// Imports `files` through the sink with `workers` threads (at least one; the caller's thread
// files). cancelled() is asked before each file is taken: a cancel lets the files in hand finish
// and be filed, and takes no further one.
ImportResult ImportPictures(const QStringList& files, const ImportSink& sink,
                            const std::function<bool()>& cancelled, int workers);

// The summary the log and the user get: "5 of 7 files imported, 2 skipped" and the skipped files
// with their reasons, one a line.
QString ImportSummary(const ImportResult& r);

}  // namespace fs::import
