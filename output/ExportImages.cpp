// The image writer: numbered image files, byte copies and one multi-page TIFF.

#include "output/ExportJob.h"

#include "config/BookTree.h"
#include "output/ExportNaming.h"
#include "output/OcrExportJob.h"
#include "output/TiffWriter.h"
#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace fs {

namespace {

// Metres in one inch: dpi divided by it gives the dots per metre that QImage stores.
constexpr double kInchPerMeter = 0.0254;
// How many names PlaceUnderFreeName tries before it gives up.
constexpr int kNameTries = 100000;

// Used to undo an export; a file that is already gone is passed over.
void removeAll(const std::vector<QString>& files) {
    for (const QString& f : files)
        QFile::remove(f);
}

}  // namespace

// The result can be empty, so callers test it before they look for the file.
QString CExportJob::ProcessedPath(const BookSnapshot& book, const PageSnapshot& page, bool left) {
    return processedHalfPath(book.strProcessedDir, page, left);
}

bool CExportJob::CopyRawFile(const QString& source, const QString& target) {
    return copyFileBytes(source, target);
}

// Tries nameFor(0), nameFor(1) and so on until a name is free. *placed is set only on success;
// after a failure the callers delete the finished file themselves, since it may still exist.
bool CExportJob::PlaceUnderFreeName(const QString& finished,
                                    const std::function<QString(int)>& nameFor, QString* placed) {
    for (int i = 0; i < kNameTries; ++i) {
        const QString target = nameFor(i);
        // The placing itself reports a taken name. A separate check beforehand would leave a gap
        // in which another program could create the file.
        switch (placeAsNew(finished, target)) {
        case PlaceResult::Placed:
            *placed = target;
            return true;
        case PlaceResult::TargetExists:
            continue;
        case PlaceResult::Failed:
            return false;
        }
    }
    QFile::remove(finished);
    return false;
}

// Fills target in the wanted format. On failure r names the source when it cannot be read and the
// target when it cannot be written, which ExportImageFile relies on.
bool CExportJob::WriteImageAs(const QString& source, const QString& target, ImageFormat format,
                              ExportResult& r) {
    // Returns false so that it can end a return expression, as in "ok || failed(...)".
    const auto failed = [&r](const QString& path, const QString& why) {
        r.strFailedPath = path;
        r.strError = why;
        return false;
    };
    // Comes before the header check: a raw copy needs no readable image and takes no export
    // resolution.
    if (format == ImageFormat_Raw)
        return CopyRawFile(source, target) || failed(target, QStringLiteral("byte copy failed"));

    ImageFileInfo info;
    if (!readImageFileInfo(source, &info))
        return failed(source, QStringLiteral("not a readable image"));
    double dpiX = 0, dpiY = 0;
    ExportResolution(&dpiX, &dpiY);
    if (format == ImageFormat_Jpg && info.format == ImageFileFormat::Jpeg) {
        // A JPEG page goes out as it is, only its header taking the resolution: decoding and
        // encoding again would only lose detail.
        const bool ok = copyJpegWithResolution(source, target, static_cast<int>(std::lround(dpiX)),
                                               static_cast<int>(std::lround(dpiY)));
        return ok || failed(target, QStringLiteral("copy failed"));
    }
    QImage img = decodeImageFile(source);
    if (img.isNull())
        return failed(source, QStringLiteral("cannot be decoded"));
    if (format == ImageFormat_Tif) {
        CTiffWriter tiff(target);
        // Close counts as part of the writing, so its failure fails the page as well.
        if (!tiff.AddPage(img, dpiX, dpiY) || !tiff.Close())
            return failed(target, tiff.LastError());
        return true;
    }
    QByteArray encoder;
    CBookTree::GetEncoderClsid(imageFormatText(format), &encoder);
    // Set on the only copy: on a shared image Qt would copy the pixels first.
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpiX / kInchPerMeter)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dpiY / kInchPerMeter)));
    QByteArray bytes;
    QString why;
    // Encoded in memory first, so an encoder error leaves nothing half-written in the target.
    if (!encodeImage(img, encoder, &bytes, -1, -1, &why))
        return failed(target, why);
    return fillFile(target, bytes) || failed(target, QStringLiteral("write failed"));
}

// Writes the halves of one page to temporary files and appends them to written, left before right;
// that order later decides their numbers. On failure the files already in written are left for the
// caller to remove.
bool CExportJob::ExportImageFile(const PageSnapshot& page, const BookSnapshot& book,
                                 const QString& folder, ImageFormat format,
                                 std::vector<QString>& written, ExportResult& r) {
    // The number 1 only gives the temporary file a pattern to sit beside; the real numbers are
    // handed out in ExportImages.
    const QString pattern = folder + QLatin1Char('/') +
                            numberedFileName(exportNamePrefix(Settings().m_strImageNamePrefix), 1,
                                             imageFormatText(format));
    // The right half only of a two-page spread.
    for (const bool left : {true, false}) {
        if (!left && !page.bPaperType)
            continue;
        const QString source = ProcessedPath(book, page, left);
        // A missing half is skipped without an error. ExportImages fails only when no page gave a
        // file.
        if (source.isEmpty() || !QFileInfo(source).isFile())
            continue;
        const QString temp = createTempBeside(pattern);
        if (temp.isEmpty()) {
            r.strFailedPath = folder;
            r.strError = lastWriteRefusal().isEmpty() ? QStringLiteral("cannot create a file") : lastWriteRefusal();
            return false;
        }
        if (!WriteImageAs(source, temp, format, r)) {
            // This file is not in written yet, so the caller's clean-up would miss it.
            QFile::remove(temp);
            if (r.strFailedPath == temp)
                r.strFailedPath = folder;  // the user knows the folder, not our hidden name
            return false;
        }
        written.push_back(temp);
    }
    return true;
}

// Works in two phases: first all pages go to temporary files, then the files get their final
// names. A failure or cancel in the first phase thus leaves no numbered file behind.
ExportResult CExportJob::ExportImages(const BookSnapshot& book, int count, bool bAll,
                                      const QString& folder) {
    const ImageFormat format = imageFormatOf(settingNumber(Settings().m_strExportSetting_Image));
    if (!makeFolderPath(folder))
        return {JobOutcome::Failed, {}, folder,
                lastWriteRefusal().isEmpty() ? QStringLiteral("cannot create the folder") : lastWriteRefusal(), 0};
    if (format == ImageFormat_MultiTiff)
        return ExportMultiTiff(book, bAll, folder);

    ExportResult r{JobOutcome::Success, folder, {}, {}, 0};
    std::vector<QString> written;
    int index = 1;
    for (const PageSnapshot& page : book.pages) {
        // Asked before each page, also before those that take no part; the second phase is not
        // interrupted.
        if (Cancelled()) {
            removeAll(written);
            return {JobOutcome::Cancelled, {}, {}, {}, 0};
        }
        if (!TakesPart(page, bAll))
            continue;
        if (!ExportImageFile(page, book, folder, format, written, r)) {
            removeAll(written);
            r.outcome = JobOutcome::Failed;
            return r;
        }
        // Counts pages, not files: a spread with two halves is one step.
        Progress(index++, count);
    }
    if (written.empty())
        return {JobOutcome::Failed, {}, book.strProcessedDir, QStringLiteral("no page file"), 0};

    // Every file is written: now they take their numbers, each the next free one.
    const QString prefix = exportNamePrefix(Settings().m_strImageNamePrefix);
    const QString text = imageFormatText(format);
    std::vector<QString> placed;
    // Runs on across all files and never goes back, which is why nameFor ignores its argument. If
    // number 2 is taken in the folder, three files become 1, 3 and 4.
    int number = 1;
    for (std::size_t i = 0; i < written.size(); ++i) {
        QString target;
        const auto nameFor = [&](int) {
            return folder + QLatin1Char('/') + numberedFileName(prefix, number++, text);
        };
        if (!PlaceUnderFreeName(written[i], nameFor, &target)) {
            removeAll(placed);
            // Files before i already have their final names and are in placed; from i on they
            // still have temporary names. With i = 2 of 5, two placed and three temporary files
            // are removed.
            removeAll(std::vector<QString>(written.begin() + static_cast<std::ptrdiff_t>(i), written.end()));
            return {JobOutcome::Failed, {}, folder, QStringLiteral("cannot put the files in place"), 0};
        }
        placed.push_back(target);
    }
    r.nFiles = static_cast<int>(placed.size());
    return r;
}

// Goes through the pages twice: first to collect the files and estimate the size, then to decode
// and write them one at a time.
ExportResult CExportJob::ExportMultiTiff(const BookSnapshot& book, bool bAll, const QString& folder) {
    // Both halves that exist, whatever the page's paper type; their sizes tell whether the file
    // may outgrow a classic TIFF.
    int count = 0;
    double rawBytes = 0;
    std::vector<std::vector<QString>> halves;
    for (const PageSnapshot& page : book.pages) {
        if (!TakesPart(page, bAll))
            continue;
        ++count;
        std::vector<QString> files;
        for (const bool left : {true, false}) {
            const QString source = ProcessedPath(book, page, left);
            ImageFileInfo info;
            if (source.isEmpty() || !QFileInfo(source).isFile())
                continue;
            // Three bytes per pixel, computed as double so that large sizes cannot overflow an
            // int. A 5000 x 7000 half counts 105 MB, so 41 of them pass the 4 GiB that classic
            // TIFF offsets reach. A file with an unreadable header still joins the list, and the
            // second pass then reports it.
            if (readImageFileInfo(source, &info))
                rawBytes += 3.0 * info.width * info.height;
            files.push_back(source);
        }
        // A page without files adds an empty list, so that the progress still reaches count.
        halves.push_back(files);
    }
    const QString temp = createTempBeside(folder + QStringLiteral("/ExportMultiTiff.tiff"));
    if (temp.isEmpty())
        return {JobOutcome::Failed, {}, folder,
                lastWriteRefusal().isEmpty() ? QStringLiteral("cannot create a file") : lastWriteRefusal(), 0};
    // The TIFF variant is fixed when the file is opened, hence the estimate beforehand.
    auto writer = std::make_unique<CTiffWriter>(temp, CTiffWriter::NeedsBigTiff(rawBytes));
    const auto fail = [&](const QString& path, const QString& why) {
        // The writer goes first, because Windows does not normally delete a file that is still
        // open.
        writer.reset();
        QFile::remove(temp);
        return ExportResult{JobOutcome::Failed, {}, path, why, 0};
    };
    if (!writer->IsOpen())
        return fail(folder, writer->LastError());

    double dpiX = 0, dpiY = 0;
    ExportResolution(&dpiX, &dpiY);
    int index = 1;
    for (const std::vector<QString>& files : halves) {
        if (Cancelled()) {
            writer.reset();
            QFile::remove(temp);
            return {JobOutcome::Cancelled, {}, {}, {}, 0};
        }
        for (const QString& source : files) {
            ImageFileInfo info;
            const QImage img = readImageFileInfo(source, &info) ? decodeImageFile(source) : QImage();
            if (img.isNull())
                return fail(source, QStringLiteral("cannot be decoded"));
            // Reports the folder, since the user does not know the temporary file's name.
            if (!writer->AddPage(img, dpiX, dpiY))
                return fail(folder, writer->LastError());
        }
        Progress(index++, count);
    }
    // Read while the writer still exists; it is released before the file is placed.
    const int pages = writer->PageCount();
    if (pages == 0)
        return fail(book.strProcessedDir, QStringLiteral("no page file"));
    if (!writer->Close())
        return fail(folder, writer->LastError());
    writer.reset();

    // Taken once, so each further try is exactly one second later: if the name for 10:15:30 is
    // taken, the next is that for 10:15:31.
    const QDateTime now = Now();
    QString target;
    const auto nameFor = [&](int i) {
        return folder + QStringLiteral("/ExportMultiTiff-") + exportTimeStamp(now.addSecs(i)) +
               QStringLiteral(".tiff");
    };
    if (!PlaceUnderFreeName(temp, nameFor, &target))
        return fail(folder, QStringLiteral("cannot put the file in place"));
    // The number returned is that of the images in the TIFF, although a single file was written.
    return {JobOutcome::Success, folder, {}, {}, pages};
}

}  // namespace fs
