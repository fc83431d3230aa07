// The PDF writers: one page per image, every page as wide as the images are on average.
//
// The average is taken over the images' widths at their resolutions, and each image is placed
// at the scale that gives it that width; its height follows. No image is decoded or encoded
// again for it.

#include "output/ExportJob.h"

#include <QFileInfo>

#include <algorithm>

namespace fs {

using namespace fs::pdf;

PdfPageOptions CExportJob::GetPdfPageOptions(int nPaperType) {
    Q_UNUSED(nPaperType);  // every paper type places its image the same way
    return PdfPageOptions{};
}

ExportResult CExportJob::ExportPdf(const BookSnapshot& book, int count, bool bAll,
                                   const QString& path, bool overwrite) {
    Q_UNUSED(count);  // each writer counts its own images
    if (settingNumber(Settings().m_strExportSetting_ImageType_SourceCheck) != 0)
        return WritePdf_Source(book, bAll, path, overwrite);
    return WritePdf_Processed(book, bAll, path, overwrite);
}

ExportResult CExportJob::WritePdf_Source(const BookSnapshot& book, bool bAll, const QString& path,
                                         bool overwrite) {
    std::vector<QString> files;
    for (const PageSnapshot& page : book.pages)
        if (TakesPart(page, bAll) && !page.strSourcePath.isEmpty())
            files.push_back(page.strSourcePath);
    return WritePdf(files, path, overwrite);
}

ExportResult CExportJob::WritePdf_Processed(const BookSnapshot& book, bool bAll,
                                            const QString& path, bool overwrite) {
    std::vector<QString> files;
    for (const PageSnapshot& page : book.pages) {
        if (!TakesPart(page, bAll))
            continue;
        for (const bool left : {true, false}) {
            const QString file = ProcessedPath(book, page, left);
            if (!file.isEmpty())
                files.push_back(file);
        }
    }
    return WritePdf(files, path, overwrite);
}

ExportResult CExportJob::WritePdf(const std::vector<QString>& files, const QString& path,
                                  bool overwrite) {
    const auto failed = [&path](const QString& what, const QString& why) {
        return ExportResult{JobOutcome::Failed, {}, what.isEmpty() ? path : what, why, 0};
    };
    const ExportResult cancelled{JobOutcome::Cancelled, {}, {}, {}, 0};

    PdfPtr p(PDF_new());
    if (!p)
        return failed(path, QStringLiteral("the PDF library cannot start"));
    PDF_set_parameter(p.get(), QStringLiteral("errorpolicy"), QStringLiteral("return"));
    PDF_set_info(p.get(), QStringLiteral("Creator"), QStringLiteral("Folioscribe"));
    PDF_set_info(p.get(), QStringLiteral("Author"), QStringLiteral("Folioscribe"));
    if (PDF_begin_document(p.get(), path, overwrite ? QString() : QStringLiteral("overwrite false")) != 1)
        return failed(path, PDF_get_errmsg(p.get()));
    PDF_set_value(p.get(), QStringLiteral("compress"),
                  std::clamp(settingNumber(Settings().m_strPDFQuality), 0, 9));

    // Pass 1: the images and their widths at their resolutions. A file that is not there is
    // left out; one that is there but cannot be read stops the export.
    std::vector<PdfImage> images;
    double widthSum = 0;
    for (const QString& file : files) {
        if (Cancelled())
            return cancelled;
        if (!QFileInfo(file).isFile())
            continue;
        PdfImage img;
        img.strPath = file;
        if (!readImageFileInfo(file, &img.info))
            return failed(file, QStringLiteral("not a readable image"));
        ResolutionOf(img.info, &img.dpiX, &img.dpiY);
        widthSum += img.info.width / img.dpiX;
        images.push_back(img);
    }
    if (images.empty())
        return failed(QFileInfo(path).absolutePath(), QStringLiteral("no page file"));
    const double targetWidth = widthSum / static_cast<double>(images.size()) * 72.0;

    // Pass 2: one page per image.
    const PdfPageOptions options = GetPdfPageOptions(0);
    const int total = static_cast<int>(images.size());
    for (int i = 0; i < total; ++i) {
        if (Cancelled())
            return cancelled;
        if (!AddPdfPage(p.get(), images[static_cast<std::size_t>(i)], options, 0, 0, targetWidth))
            return failed(images[static_cast<std::size_t>(i)].strPath, PDF_get_errmsg(p.get()));
        Progress(i + 1, total);
    }
    if (Cancelled())
        return cancelled;
    if (PDF_end_document(p.get(), QString()) != 1)
        return failed(path, PDF_get_errmsg(p.get()));
    return {JobOutcome::Success, path, {}, {}, total};
}

bool CExportJob::AddPdfPage(PDF* p, const PdfImage& image, const PdfPageOptions& options, int x,
                            int y, double targetWidth) {
    // The image's size at its resolution, scaled to the target width...
    const double naturalWidth = image.info.width * 72.0 / image.dpiX;
    const double naturalHeight = image.info.height * 72.0 / image.dpiY;
    double width = targetWidth;
    double height = naturalHeight * targetWidth / naturalWidth;
    // ...and kept within what a PDF page can be, proportions kept.
    const double over = std::max(width, height) / kMaxPageSide;
    if (over > 1) {
        width /= over;
        height /= over;
    }
    const double under = kMinPageSide / std::min(width, height);
    if (under > 1) {
        width = std::min(width * under, kMaxPageSide);
        height = std::min(height * under, kMaxPageSide);
    }

    const int handle = PDF_load_image(p, QStringLiteral("auto"), image.strPath, QString());
    if (handle == -1)
        return false;
    const QString fit = options.strFitOptions +
                        QStringLiteral(" boxsize {%1 %2} fitmethod entire")
                            .arg(width, 0, 'f', 4)
                            .arg(height, 0, 'f', 4);
    const bool ok = PDF_begin_page_ext(p, options.nWidth, options.nHeight, options.strPageOptions) == 1 &&
                    PDF_fit_image(p, handle, x, y, fit) == 1 &&
                    PDF_end_page_ext(p, QString()) == 1;
    PDF_close_image(p, handle);
    return ok;
}

}  // namespace fs
