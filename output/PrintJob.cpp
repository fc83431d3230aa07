#include "output/PrintJob.h"

#include "platform/ImageFileInfo.h"
#include "platform/zq/Images.h"
#include "ui/SkinGeometry.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace fs::print {

namespace {

void setPaper(QPrinter& printer, const QPageSize& size, bool landscape) {
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size,
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
}

}  // namespace

QImage readPrintImage(const QString& path) {
    zq::raiseReaderLimit();
    return decodeImageFile(path);
}

void drawImageOnSheet(QPainter& dc, const QImage& image, const QRect& target, QSize paperPx,
                      const SheetSettings& s) {
    if (image.isNull())
        return;
    const Placement p = placeOnSheet(image.size(), target, paperPx, s.hAlign, s.vAlign, s.scaleMode);
    if (p.dest.isEmpty())
        return;
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(p.dest, image, p.source);
    dc.restore();
}

void setJobPaper(QPrinter& printer, const SheetSettings& s) {
    setPaper(printer, pageSizeOf(s.paperIndex), s.landscape);
}

bool printImageOnSheet(QPrinter& printer, const QImage& image, const SheetSettings& s) {
    if (image.isNull())
        return false;
    printer.setDocName(QStringLiteral("My Printer"));
    setJobPaper(printer, s);
    const QSize paper = paperSizePixels(paperSizeMm(s.paperIndex, s.landscape), printer.logicalDpiX(),
                                        printer.logicalDpiY());
    QPainter dc;
    if (!dc.begin(&printer))
        return false;
    drawImageOnSheet(dc, image, QRect(QPoint(0, 0), paper), paper, s);
    return dc.end();
}

int printFilesOnA4(QPrinter& printer, const QStringList& files) {
    printer.setDocName(QStringLiteral("szPicturePrint"));
    setPaper(printer, QPageSize(QPageSize::A4), false);
    const QRect page(QPoint(0, 0), paperSizePixels({210, 297}, printer.logicalDpiX(), printer.logicalDpiY()));
    QPainter dc;
    int sheets = 0;
    for (const QString& file : files) {
        if (!QFileInfo(file).isFile())
            continue;
        const QImage image = readPrintImage(file);
        if (image.isNull())
            continue;
        if (sheets == 0) {
            if (!dc.begin(&printer))
                return -1;
            dc.setRenderHint(QPainter::SmoothPixmapTransform);
        } else if (!printer.newPage()) {
            break;
        }
        ::DrawImage(dc, image, page, false);
        ++sheets;
    }
    if (sheets > 0)
        dc.end();
    return sheets;
}

}  // namespace fs::print
