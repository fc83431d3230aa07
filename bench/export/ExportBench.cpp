// export-bench: the export writers as whole runs, to be timed from outside (run.sh) against
// other programs that do the same on the same files.
//
//   export-bench pages DIR N        N text pages, A4 at 300 dpi, as JPEG files in DIR
//   export-bench tiffs DIR OUT      the pages of DIR as single-page, uncompressed TIFFs in OUT
//   export-bench pdf OUT.pdf FILES  one PDF of the files, as the processed export writes it
//   export-bench tiff OUT FILES     one multi-page TIFF of the files in folder OUT
//
// The writers run on a book made of links to the files, the way the export job sees a book.

#include "app/WaitJob.h"
#include "output/ExportJob.h"
#include "platform/ImageFileInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstdio>

using namespace fs;

namespace {

constexpr int kWidth = 2480;   // A4 at 300 dpi
constexpr int kHeight = 3508;
constexpr int kDpm = 11811;    // 300 dpi

int makePages(const QString& dir, int count) {
    QDir().mkpath(dir);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(42);
    for (int n = 1; n <= count; ++n) {
        QImage page(kWidth, kHeight, QImage::Format_RGB32);
        page.fill(QColor(250, 248, 240));
        page.setDotsPerMeterX(kDpm);
        page.setDotsPerMeterY(kDpm);
        QPainter p(&page);
        p.setFont(font);
        p.setPen(QColor(20, 20, 20));
        // Lines of text with a different word order on every page.
        for (int line = 0; line < 60; ++line) {
            QString text;
            for (int w = 0; w < 14; ++w)
                text += QStringLiteral("%1lorem ").arg((n * 7 + line * 3 + w * 11) % 97);
            p.drawText(220, 300 + line * 52, text);
        }
        p.fillRect(220, 3300, 400, 60, QColor(180, 30, 30));
        p.end();
        QImageWriter w(QStringLiteral("%1/page%2.jpg").arg(dir).arg(n, 4, 10, QLatin1Char('0')));
        w.setQuality(90);
        if (!w.write(page)) {
            std::fprintf(stderr, "cannot write page %d\n", n);
            return 1;
        }
    }
    return 0;
}

int makeTiffs(const QString& dir, const QString& out) {
    QDir().mkpath(out);
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        const QImage img = decodeImageFile(dir + QLatin1Char('/') + name);
        TIFF* t = TIFFOpen(QFile::encodeName(out + QLatin1Char('/') + QFileInfo(name).completeBaseName() +
                                             QStringLiteral(".tif"))
                               .constData(),
                           "w");
        if (!t || img.isNull())
            return 1;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(img.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(img.height()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 32);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        std::vector<uchar> row(static_cast<std::size_t>(img.width()) * 3);
        for (int y = 0; y < img.height(); ++y) {
            std::copy_n(img.constScanLine(y), row.size(), row.begin());
            TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0);
        }
        TIFFClose(t);
    }
    return 0;
}

// A book whose processed left halves are links to the files.
BookSnapshot bookOf(const QStringList& files, const QString& folder) {
    BookSnapshot book;
    book.strProcessedDir = folder + QStringLiteral("/Processed/");
    QDir().mkpath(book.strProcessedDir);
    int n = 0;
    for (const QString& f : files) {
        PageSnapshot p;
        p.nID = ++n;
        p.strName = QStringLiteral("p%1").arg(n, 5, 10, QLatin1Char('0'));
        p.strFileName = p.strName + QLatin1Char('.') + QFileInfo(f).suffix();
        p.bChecked = true;
        p.bPaperType = 0;
        QFile::link(QFileInfo(f).absoluteFilePath(),
                    book.strProcessedDir + p.strName + QStringLiteral("_left.") + QFileInfo(f).suffix());
        book.pages.push_back(p);
    }
    return book;
}

int writeExport(bool pdf, const QString& out, const QStringList& files) {
    QTemporaryDir tmp;
    const BookSnapshot book = bookOf(files, tmp.path());
    CWaitJob job;
    job.m_settings.m_strExportSetting_Image = QString::number(ImageFormat_MultiTiff);
    job.m_ask = [](const QString&, const QString&, bool, int) { return IDCANCEL; };
    ExportHooks hooks;
    hooks.Now = [] { return QDateTime::currentDateTime(); };
    CExportJob e(job, hooks);
    const ExportResult r = pdf ? e.WritePdf_Processed(book, true, out, true)
                               : e.ExportImages(book, static_cast<int>(files.size()), true, out);
    if (r.outcome != JobOutcome::Success) {
        std::fprintf(stderr, "export failed at %s: %s\n", qPrintable(r.strFailedPath), qPrintable(r.strError));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString what = args.value(0);
    if (what == QLatin1String("pages") && args.size() == 3)
        return makePages(args[1], args[2].toInt());
    if (what == QLatin1String("tiffs") && args.size() == 3)
        return makeTiffs(args[1], args[2]);
    if ((what == QLatin1String("pdf") || what == QLatin1String("tiff")) && args.size() >= 3)
        return writeExport(what == QLatin1String("pdf"), args[1], args.mid(2));
    std::fprintf(stderr, "usage: export-bench pages DIR N | tiffs DIR OUT | pdf OUT.pdf FILES... | tiff OUT FILES...\n");
    return 2;
}
