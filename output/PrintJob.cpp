/*
 * Sets a printer up for full-page output and paints pictures on it in device pixels: one image
 * laid out by sheet settings, or a list of files with one A4 sheet each. The paper is set before
 * the painter begins and before any pixel size is computed, so that the job starts on the right
 * page. Placement comes from placeOnSheet for the single sheet and from the global DrawImage for
 * the batch.
 */
#include "output/PrintJob.h"

#include "platform/ImageFileInfo.h"
#include "platform/zq/Images.h"
#include "ui/SkinGeometry.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace fs::print {

namespace {

void setPaper(QPrinter& printer, const QPageSize& size, bool landscape) {
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size,
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
}

}  // namespace

QRect printableArea(const QRect& paper, const QMarginsF& unprintableMm, int dpiX, int dpiY) {
    // Whole pixels that reach at least as far in as the printer's own edges.
    const auto px = [](double mm, int dpi) { return static_cast<int>(std::ceil(mm * dpi / 25.4)); };
    const QRect inside = paper.marginsRemoved(QMargins(px(unprintableMm.left(), dpiX), px(unprintableMm.top(), dpiY),
                                                       px(unprintableMm.right(), dpiX),
                                                       px(unprintableMm.bottom(), dpiY)));
    // Margins that meet or cross leave an invalid rectangle. The whole paper then keeps a usable
    // target.
    return inside.isValid() ? inside : paper;
}

QImage readPrintImage(const QString& path) {
    zq::raiseReaderLimit();
    return decodeImageFile(path);
}

void drawImageOnSheet(QPainter& dc, const QImage& image, const QRect& target, QSize paperPx,
                      const SheetSettings& s) {
    if (image.isNull())
        return;
    const Placement p = placeOnSheet(image.size(), target, paperPx, s.hAlign, s.vAlign, s.scaleMode);
    // Besides missing sizes, a natural-size image scaled down to zero pixels ends here.
    if (p.dest.isEmpty())
        return;
    // The caller's painter gets its own render hints back afterwards.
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
    const QRect paper(QPoint(0, 0), paperSizePixels({210, 297}, printer.logicalDpiX(), printer.logicalDpiY()));
    QPageLayout layout = printer.pageLayout();
    // pageLayout() returns a copy, so the unit change affects only this reading. printableArea
    // divides by 25.4 and needs millimetres.
    layout.setUnits(QPageLayout::Millimeter);
    const QRect page = printableArea(paper, layout.minimumMargins(), printer.logicalDpiX(), printer.logicalDpiY());
    QPainter dc;
    int sheets = 0;
    for (const QString& file : files) {
        if (!QFileInfo(file).isFile())
            continue;
        const QImage image = readPrintImage(file);
        if (image.isNull())
            continue;
        // The job begins at the first readable picture, so a list without one starts nothing and
        // returns 0. begin() already provides the first page; newPage() is for later ones. Three
        // files with an unreadable second give two sheets and no blank between.
        if (sheets == 0) {
            if (!dc.begin(&printer))
                return -1;
            dc.setRenderHint(QPainter::SmoothPixmapTransform);
        } else if (!printer.newPage()) {
            // The sheets painted so far still count, and the job is ended below.
            break;
        }
        // As the print dialog places a picture: fitted, proportions kept, centred.
        ::DrawImage(dc, image, page, true);
        ++sheets;
    }
    if (sheets > 0)
        dc.end();
    return sheets;
}

}  // namespace fs::print
