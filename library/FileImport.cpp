#include "library/FileImport.h"

#include "imaging/PageImageFile.h"
#include "platform/ImageConvert.h"
#include "platform/ImageFileInfo.h"
#include "platform/OnGui.h"
#include "platform/folivue/JpegFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace fs::import {

bool IsImageFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot + 1).trimmed().toLower();
    return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png") ||
           ext == QLatin1String("bmp");
}

FolderListing ListFolder(const QString& folder, bool imagesOnly) {
    FolderListing out;
    const QDir dir(folder);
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
        if (e.isDir())
            continue;
        if (imagesOnly && !IsImageFileName(name))
            continue;
        out.files << dir.filePath(name);
    }
    return out;
}

bool IsInsideLibrary(const QString& folder, const QString& root) {
    const QString f = QFileInfo(folder).canonicalFilePath();
    const QString r = QFileInfo(root).canonicalFilePath();
    if (f.isEmpty() || r.isEmpty())
        return false;
    return f == r || f.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/'));
}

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

ImportResult ImportPictures(const QStringList& files, const ImportSink& sink,
                            const std::function<bool()>& cancelled, int workers) {
    ImportResult r;
    const int n = static_cast<int>(files.size());
    r.nFiles = n;
    if (n == 0)
        return r;
    struct Slot {
        int state = 0;  // 0 not taken, 1 in hand, 2 done
        bool read = false;
        QString why;
        ingest::IngestOutcome outcome;
    };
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
                if (!stop && cancelled && cancelled())
                    stop = true;
                if (stop || next >= n) {
                    changed.notify_all();
                    return;
                }
                i = next++;
                items[static_cast<std::size_t>(i)].state = 1;
            }
            Slot s;
            try {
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
            s.state = 2;
            {
                std::lock_guard lock(mutex);
                items[static_cast<std::size_t>(i)] = std::move(s);
            }
            changed.notify_all();
        }
    };
    const int threads = std::clamp(workers, 1, n);
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads));
    for (int k = 0; k < threads; ++k)
        helpers.emplace_back(work);

    int filed = 0;  // files handled in order
    for (; filed < n; ++filed) {
        Slot s;
        {
            std::unique_lock lock(mutex);
            Slot& slot = items[static_cast<std::size_t>(filed)];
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
        }
        if (sink.progress)
            sink.progress(filed + 1, n);
        if (r.failed) {
            std::lock_guard lock(mutex);
            stop = true;
            ++filed;
            break;
        }
    }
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
    r.cancelled = !r.failed && filed < n;
    if (sink.log)
        sink.log(QStringLiteral("Import: ") + ImportSummary(r));
    return r;
}

QString ImportSummary(const ImportResult& r) {
    QString s = QStringLiteral("%1 of %2 files imported").arg(r.nAdded).arg(r.nFiles);
    if (!r.skipped.empty())
        s += QStringLiteral(", %1 skipped").arg(r.nSkipped());
    if (r.cancelled)
        s += QStringLiteral(", cancelled");
    if (r.failed)
        s += QStringLiteral(", stopped: %1 could not be written").arg(QDir::toNativeSeparators(r.failedPath));
    for (const SkippedFile& f : r.skipped)
        s += QStringLiteral("\n%1: %2").arg(QFileInfo(f.path).fileName(), f.why);
    return s;
}

}  // namespace fs::import
