/*
 * Turns picture files on disk into library pages in three stages: list a folder, check and decode
 * each file, then write and file the results. ImportPictures drives the last two, with helper
 * threads that decode and write pages while the calling thread hands them to the sink in the order
 * of the file list. The two sides share a table of slots under one mutex, and a DecodeBudget
 * limits how many decoded bytes the helpers hold together. A file that cannot be read is recorded
 * with its reason and the run goes on, whereas a failed write, filing or save ends it.
 */
#include "library/FileImport.h"

#include "imaging/PageImageFile.h"
#include "platform/ImageConvert.h"
#include "platform/ImageFileInfo.h"
#include "platform/OnGui.h"
#include "platform/folivue/JpegFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

namespace fs::import {

// Goes by the extension alone, in any case and with surrounding blanks ignored, so "scan.JPG "
// passes. The content is checked only in ReadPicture.
bool IsImageFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot + 1).trimmed().toLower();
    return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png") ||
           ext == QLatin1String("bmp");
}

namespace {

// The length of the UTF-8 character at name[i], 0 when the bytes there are none (overlong forms
// and surrogates included).
int utf8CharLength(const QByteArray& name, qsizetype i) {
    // Past the end this yields 0, which is no continuation byte, so a character cut off by the end
    // of the name gives length 0 without a bounds check in each branch.
    const auto at = [&](qsizetype k) { return k < name.size() ? static_cast<unsigned char>(name[k]) : 0u; };
    const auto follows = [&](qsizetype k) { return (at(k) & 0xC0) == 0x80; };
    const unsigned b = at(i);
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return follows(i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned b1 = at(i + 1);
        // After E0 a second byte below A0 would be an overlong form; after ED one from A0 up would
        // be a surrogate.
        if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0))
            return 0;
        return follows(i + 1) && follows(i + 2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned b1 = at(i + 1);
        // After F0 a second byte below 90 is overlong; after F4 one from 90 up lies beyond
        // U+10FFFF.
        if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90))
            return 0;
        return follows(i + 1) && follows(i + 2) && follows(i + 3) ? 4 : 0;
    }
    return 0;
}

bool isUtf8(const QByteArray& name) {
    for (qsizetype i = 0; i < name.size();) {
        const int len = utf8CharLength(name, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// The entries of a folder whose names are not UTF-8 (Qt's listing leaves them out), as
// (escaped name, is a folder), in byte order of their names.
std::vector<std::pair<QString, bool>> nonUtf8Entries(const QString& folder) {
    std::vector<std::pair<QByteArray, bool>> raw;
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return {};
    if (DIR* dir = ::fdopendir(dirFd)) {
        while (const dirent* e = ::readdir(dir)) {
            // The name is copied because the next readdir may overwrite the entry.
            const QByteArray name(e->d_name);
            if (name.startsWith('.') || isUtf8(name))
                continue;
            struct stat st {};
            // Flag 0 follows links. An entry that cannot be examined, such as a broken link,
            // counts as a file and so is reported by name.
            const bool folderEntry = ::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            raw.emplace_back(name, folderEntry);
        }
        ::closedir(dir);  // closes dirFd
    } else {
        ::close(dirFd);
    }
    std::sort(raw.begin(), raw.end());
    std::vector<std::pair<QString, bool>> out;
    for (const auto& [name, isFolder] : raw)
        out.emplace_back(EscapedFileName(name), isFolder);
    return out;
}

}  // namespace

// Valid characters are kept and each invalid byte becomes \x and two hex digits: the bytes 61 FF
// 62 give the text a\xffb. Scanning resumes one byte after a bad one, so a valid character behind
// it survives. The result is for display; it does not open the file.
QString EscapedFileName(const QByteArray& name) {
    QString out;
    for (qsizetype i = 0; i < name.size();) {
        const int len = utf8CharLength(name, i);
        if (len == 0) {
            // The cast through unsigned char keeps a byte such as FF from becoming a negative
            // number and printing more than two digits.
            out += QStringLiteral("\\x%1").arg(static_cast<int>(static_cast<unsigned char>(name[i])), 2, 16, QLatin1Char('0'));
            ++i;
        } else {
            out += QString::fromUtf8(name.constData() + i, len);
            i += len;
        }
    }
    return out;
}

// `listed` stays false when the folder cannot be read, which tells that case from a readable
// folder with nothing in it.
FolderListing ListFolder(const QString& folder, bool imagesOnly) {
    FolderListing out;
    const QDir dir(folder);
    // An empty path must be refused here, since QDir takes it for the current directory.
    if (folder.isEmpty() || !dir.exists() || !QFileInfo(folder).isReadable())
        return out;
    out.listed = true;
    // System: broken links and other entries that are no plain files are listed too, so that
    // they are named as left out rather than passed over.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        const QString name = e.fileName();
        if (name.startsWith(QLatin1Char('.')))
            continue;
        if (e.isDir() && !e.isSymLink()) {
            ++out.nSubFolders;
            continue;
        }
        // What is still a folder at this point is a link to one; it is neither entered nor counted
        // as a subfolder.
        if (e.isDir())
            continue;
        if (imagesOnly && !IsImageFileName(name))
            continue;
        out.files << dir.filePath(name);
    }
    // These paths hold escaped names that match no file on disk, so they are kept apart from
    // `files` and must not be passed on for decoding.
    for (const auto& [name, isFolder] : nonUtf8Entries(folder)) {
        if (isFolder)
            ++out.nSubFolders;
        else if (!imagesOnly || IsImageFileName(name))
            out.unnamed << dir.filePath(name);
    }
    return out;
}

// Raises the total and the skipped list together so the counts in the summary still add up. It
// belongs after ImportPictures, which starts from a fresh result.
void AddUnnamedFiles(ImportResult& r, const QStringList& unnamed) {
    r.nFiles += static_cast<int>(unnamed.size());
    for (const QString& path : unnamed)
        r.skipped.push_back({path, QStringLiteral("the file name is not valid UTF-8")});
}

// Canonical paths resolve links and "..", so a link leading into the library counts as inside. A
// path that does not exist has no canonical form and gives false.
bool IsInsideLibrary(const QString& folder, const QString& root) {
    const QString f = QFileInfo(folder).canonicalFilePath();
    const QString r = QFileInfo(root).canonicalFilePath();
    if (f.isEmpty() || r.isEmpty())
        return false;
    // The slash is needed so that /data/library2 is not taken to be inside /data/library.
    return f == r || f.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/'));
}

// Checks run from cheap to costly, and the pixels are decoded only after the header has passed.
// `why` may be null, but dpiX and dpiY must not be; they are set only on success.
bool ReadPicture(const QString& path, cv::Mat& bgr, int* dpiX, int* dpiY, QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QFileInfo fi(path);
    if (!fi.isFile())
        return refuse(fi.exists() ? QStringLiteral("not a file") : QStringLiteral("not found"));
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be opened: %1").arg(probe.errorString()));
    probe.close();
    ImageFileInfo info;
    if (!readImageFileInfo(path, &info))
        return refuse(QStringLiteral("not a picture"));
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than an int holds. Testing
    // the header's size here avoids allocating memory for an oversized picture.
    if (static_cast<qint64>(info.width) * info.height > kMaxPixels)
        return refuse(QStringLiteral("too large (%1 x %2 pixels)").arg(info.width).arg(info.height));
    cv::Mat img;
    double dx = 0, dy = 0;
    if (info.format == ImageFileFormat::Jpeg && info.jpegComponents != 4) {
        // JPEG files are read by libjpeg alone, which tells a file that ends early.
        bool complete = true;
        if (!folivue::readJpeg(path, img, &dx, &dy, &complete))
            return refuse(QStringLiteral("damaged JPEG"));
        if (!complete)
            return refuse(QStringLiteral("damaged JPEG: the file ends before the picture"));
    } else if (info.format == ImageFileFormat::Bmp) {
        // Qt's reader gives what a cut BMP holds as a whole picture; OpenCV's refuses it.
        img = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
        if (img.empty())
            return refuse(QStringLiteral("damaged BMP: the picture cannot be read whole"));
        // imread returns pixels only, so the resolution comes from the header read earlier.
        dx = info.dpiX;
        dy = info.dpiY;
    } else if (!pagefile::readImage(path, img, &dx, &dy)) {
        return refuse(QStringLiteral("cannot be decoded"));
    }
    if (!toBgr(img, bgr) || bgr.empty())
        return refuse(QStringLiteral("cannot be decoded"));
    // The resolution only when the file carries one.
    *dpiX = info.hasResolution() ? qRound(dx) : 0;
    *dpiY = info.hasResolution() ? qRound(dy) : 0;
    return true;
}

// Estimates a picture's decoded size from its header: a three-component JPEG of 4000 x 3000 gives
// 36,000,000 bytes. An unreadable header gives 0, and ReadPicture then refuses the file on the
// same test.
qint64 DecodedBytes(const QString& path) {
    ImageFileInfo info;
    if (!readImageFileInfo(path, &info))
        return 0;
    int bytesPerPixel = 4;
    switch (info.format) {
    case ImageFileFormat::Jpeg:
        bytesPerPixel = info.jpegComponents == 4 ? 4 : std::max(1, info.jpegComponents);
        break;
    case ImageFileFormat::Bmp:
        bytesPerPixel = 3;  // read as 8-bit BGR
        break;
    default: {
        // Qt's readers tell the form they decode to from the header (16-bit RGBA: 8 bytes).
        const QImage::Format format = QImageReader(path).imageFormat();
        // Bits are rounded up to whole bytes, so a 1-bit picture counts one byte per pixel. If the
        // reader names no format, the default of 4 stands.
        if (format != QImage::Format_Invalid)
            bytesPerPixel = std::max(1, (QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8);
        break;
    }
    }
    return static_cast<qint64>(info.width) * info.height * bytesPerPixel;
}

// Blocks until the bytes fit. Each Acquire needs a Release of the same amount, or later callers
// may wait forever.
void DecodeBudget::Acquire(qint64 bytes) {
    std::unique_lock lock(m_mutex);
    ++m_nWaiting;
    // The first condition admits a picture larger than the whole limit once nothing else is held;
    // without it such a picture would never get its turn.
    m_room.wait(lock, [&] { return m_nInUse == 0 || m_nInUse + bytes <= m_nLimit; });
    --m_nWaiting;
    m_nInUse += bytes;
    m_nPeak = std::max(m_nPeak, m_nInUse);
}

void DecodeBudget::Release(qint64 bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_nInUse -= bytes;
    }
    // Waiters ask for different amounts, so all are woken and each tests whether its own share now
    // fits.
    m_room.notify_all();
}

qint64 DecodeBudget::InUse() const {
    std::lock_guard lock(m_mutex);
    return m_nInUse;
}

qint64 DecodeBudget::Peak() const {
    std::lock_guard lock(m_mutex);
    return m_nPeak;
}

int DecodeBudget::Waiting() const {
    std::lock_guard lock(m_mutex);
    return m_nWaiting;
}

// A quarter of physical memory, kept between 256 MiB and 2 GiB: 4 GiB of memory gives 1 GiB. If
// the system does not tell its memory size, the lower bound applies.
qint64 DefaultDecodeBudget() {
    constexpr qint64 kMiB = 1024 * 1024;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    const qint64 memory = pages > 0 && pageSize > 0 ? static_cast<qint64>(pages) * pageSize : 0;
    return std::clamp(memory / 4, 256 * kMiB, 2048 * kMiB);
}

// sink.write runs on the helper threads, possibly several at once; sink.file, save, log and
// progress run on the calling thread. Returns after the helpers have ended.
ImportResult ImportPictures(const QStringList& files, const ImportSink& sink,
                            const std::function<bool()>& cancelled, int workers, DecodeBudget* budget) {
    ImportResult r;
    const int n = static_cast<int>(files.size());
    r.nFiles = n;
    if (n == 0)
        return r;
    std::optional<DecodeBudget> ownBudget;
    if (!budget)
        budget = &ownBudget.emplace(DefaultDecodeBudget());
    struct Slot {
        int state = 0;  // 0 not taken, 1 in hand, 2 done
        bool read = false;
        QString why;
        ingest::IngestOutcome outcome;
    };
    // Sized once and never resized, so references to slots stay valid while other threads work.
    std::vector<Slot> items(static_cast<std::size_t>(n));
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    bool stop = false;  // no further file is taken

    const auto work = [&] {
        for (;;) {
            int i = 0;
            {
                std::lock_guard lock(mutex);
                // Asked under the mutex, so calls do not overlap. It must not wait for the calling
                // thread, which needs this mutex too.
                if (!stop && cancelled && cancelled())
                    stop = true;
                if (stop || next >= n) {
                    // Wakes the filing loop, which may be waiting for a slot that nobody will take
                    // any more.
                    changed.notify_all();
                    return;
                }
                i = next++;
                items[static_cast<std::size_t>(i)].state = 1;
            }
            Slot s;
            // The picture's pixels are held from its decoding until its pages are written.
            const qint64 share = DecodedBytes(files[i]);
            budget->Acquire(share);
            try {
                // Declared inside the try block so that the pixels are freed before the share is
                // released below.
                cv::Mat bgr;
                int dpiX = 0, dpiY = 0;
                if (ReadPicture(files[i], bgr, &dpiX, &dpiY, &s.why)) {
                    s.read = true;
                    s.outcome = sink.write(CapturedImage::fromPixels(std::move(bgr), dpiX, dpiY), i);
                }
            } catch (const std::exception& e) {
                // Out of memory and the like: this file is left out, the next one tried.
                s.read = false;
                s.why = QString::fromLocal8Bit(e.what());
            }
            budget->Release(share);
            s.state = 2;
            {
                std::lock_guard lock(mutex);
                items[static_cast<std::size_t>(i)] = std::move(s);
            }
            changed.notify_all();
        }
    };
    // n is at least 1 here because of the early return, which keeps the clamp's bounds in order.
    const int threads = std::clamp(workers, 1, n);
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads));
    for (int k = 0; k < threads; ++k)
        helpers.emplace_back(work);

    int filed = 0;  // files handled in order
    // Files are handled in list order whatever order they finish in: if the third is ready first,
    // it waits in its slot for the first two.
    for (; filed < n; ++filed) {
        Slot s;
        {
            std::unique_lock lock(mutex);
            Slot& slot = items[static_cast<std::size_t>(filed)];
            // A file already in hand is waited for even after a stop, so a cancel still files it.
            // Only an untaken slot ends the loop, and as slots are taken in order, those behind it
            // are untaken too.
            changed.wait(lock, [&] { return slot.state == 2 || (slot.state == 0 && stop); });
            if (slot.state != 2)
                break;
            s = std::move(slot);
            slot.state = 3;  // handed over
        }
        if (!s.read) {
            r.skipped.push_back({files[filed], s.why});
            if (sink.log)
                sink.log(QStringLiteral("Import: %1 left out: %2").arg(QDir::toNativeSeparators(files[filed]), s.why));
        } else if (s.outcome.failed) {
            r.failed = true;
            r.failedPath = s.outcome.failedPath;
        } else if (!sink.file(filed, s.outcome)) {
            r.failed = true;
            r.failedPath = files[filed];
        } else {
            ++r.nAdded;
            // Saved after each file, so an interruption leaves the earlier ones recorded. The file
            // is already counted as added if this save fails.
            if (sink.save && !sink.save()) {
                r.failed = true;
                r.saveFailed = true;
            }
        }
        if (sink.progress)
            sink.progress(filed + 1, n);
        if (r.failed) {
            std::lock_guard lock(mutex);
            stop = true;
            // The failing file counts as handled, so the cleanup below starts with the one after
            // it.
            ++filed;
            break;
        }
    }
    // The join must come before the cleanup: once the helpers have ended, no more pages appear and
    // the slots can be read without the mutex.
    for (std::thread& t : helpers)
        joinPumping(t);
    // Pages written after a failure stopped the import are not filed: their files go.
    for (int k = filed; k < n; ++k) {
        const Slot& s = items[static_cast<std::size_t>(k)];
        if (s.state == 2 && s.read)
            for (const ingest::NewPage& p : s.outcome.pages)
                for (const QString& f : ingest::PageFilesOf(p.source))
                    QFile::remove(f);
    }
    // A cancel that comes after the last file was taken changes nothing, since every file is still
    // handled and filed equals n.
    r.cancelled = !r.failed && filed < n;
    if (sink.log)
        sink.log(QStringLiteral("Import: ") + ImportSummary(r));
    return r;
}

// Gives one line of totals, then a line per skipped file with its reason, for example "3 of 5
// files imported, 2 skipped" followed by two lines.
QString ImportSummary(const ImportResult& r) {
    QString s = QStringLiteral("%1 of %2 files imported").arg(r.nAdded).arg(r.nFiles);
    if (!r.skipped.empty())
        s += QStringLiteral(", %1 skipped").arg(r.nSkipped());
    if (r.cancelled)
        s += QStringLiteral(", cancelled");
    // Tested before `failed`, because a failed save sets both flags and leaves failedPath empty.
    if (r.saveFailed)
        s += QStringLiteral(", stopped: the library could not be saved");
    else if (r.failed)
        s += QStringLiteral(", stopped: %1 could not be written").arg(QDir::toNativeSeparators(r.failedPath));
    for (const SkippedFile& f : r.skipped)
        s += QStringLiteral("\n%1: %2").arg(QFileInfo(f.path).fileName(), f.why);
    return s;
}

}  // namespace fs::import
