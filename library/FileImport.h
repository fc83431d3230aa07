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

#include <condition_variable>
#include <functional>
#include <mutex>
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
    // Files whose names are not valid UTF-8, which no path of ours can name: full paths with the
    // bytes that are not shown as \xNN, in name order.
    QStringList unnamed;
};
// The files directly in `folder` (hidden ones left out), in name order; with imagesOnly only
// image files.
FolderListing ListFolder(const QString& folder, bool imagesOnly);

// A file name as the user is shown it: UTF-8 characters as they are, every other byte as \xNN.
QString EscapedFileName(const QByteArray& name);

// Whether `folder` is the library folder `root` or lies inside it (links resolved).
bool IsInsideLibrary(const QString& folder, const QString& root);

// Reads a picture file into 8-bit BGR with the resolution it carries (0 when none). False, with
// the reason in *why, for a file that is no picture, cannot be read, is damaged (a JPEG or BMP
// that ends early among them) or holds more than kMaxPixels.
bool ReadPicture(const QString& path, cv::Mat& bgr, int* dpiX, int* dpiY, QString* why);

// The bytes ReadPicture's decoder holds for the file's pixels: width x height x the bytes per pixel
// of the form it decodes to, from the file's header; 0 when the header cannot be read.
qint64 DecodedBytes(const QString& path);

// The decoded bytes an import's workers hold at once. A worker takes a picture's share before it
// decodes it and gives it back once the picture's pages are written; it waits while the share
// does not fit. A picture larger than the whole budget waits until nothing is held, and then is
// the only one held.
class DecodeBudget {
public:
    explicit DecodeBudget(qint64 bytes) : m_nLimit(bytes) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    void Acquire(qint64 bytes);
    void Release(qint64 bytes);

    qint64 Limit() const { return m_nLimit; }
    qint64 InUse() const;
    qint64 Peak() const;    // the most ever held at once
    int Waiting() const;    // workers waiting for room now

private:
    const qint64 m_nLimit;
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    qint64 m_nInUse = 0;
    qint64 m_nPeak = 0;
    int m_nWaiting = 0;
};

// The budget of an import: a quarter of the machine's memory, at least 256 MB, at most 2 GB.
qint64 DefaultDecodeBudget();

struct SkippedFile {
    QString path;
    QString why;
};

struct ImportResult {
    int nFiles = 0;                    // files offered
    int nAdded = 0;                    // files that became pages
    std::vector<SkippedFile> skipped;  // files left out
    bool cancelled = false;            // files were left because of a cancel
    bool failed = false;               // a page could not be written, filed or saved: the import stopped
    bool saveFailed = false;           // what stopped it was a save of the pages filed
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
    // Saves the pages filed so far (the caller's thread), after each file whose pages were filed,
    // so that a crash loses no more than the pictures in hand. False stops the import.
    std::function<bool()> save;
    // "k/n" once the first k files are done (the caller's thread).
    std::function<void(int done, int total)> progress;
    // A line for the program's log (any thread).
    std::function<void(const QString&)> log;
};

// Imports `files` through the sink with `workers` threads (at least one; the caller's thread
// files) that share one budget of decoded bytes (DefaultDecodeBudget when none is given).
// cancelled() is asked before each file is taken: a cancel lets the files in hand finish and be
// filed, and takes no further one.
ImportResult ImportPictures(const QStringList& files, const ImportSink& sink,
                            const std::function<bool()>& cancelled, int workers,
                            DecodeBudget* budget = nullptr);

// Adds the files of a listing that cannot be opened by their names to a result, as skipped.
void AddUnnamedFiles(ImportResult& r, const QStringList& unnamed);

// The summary the log and the user get: "5 of 7 files imported, 2 skipped" and the skipped files
// with their reasons, one a line.
QString ImportSummary(const ImportResult& r);

}  // namespace fs::import
