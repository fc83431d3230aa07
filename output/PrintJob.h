#pragma once
// Printing pictures: the print dialog's one sheet and the batch strip's A4 sheets. Both set the
// paper and the orientation on the job they print (never as the printer's defaults) and draw
// on the whole sheet. A printer set up to write a PDF file prints through the same code.

#include "output/PrintLayout.h"

#include <QImage>
#include <QMarginsF>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

namespace fs::print {

// What the print dialog chose for its one sheet.
struct SheetSettings {
    int paperIndex = kDefaultPaper;
    bool landscape = false;
    int hAlign = kHCenter;
    int vAlign = kVCenter;
    int scaleMode = kFit;
};

// A picture file read for printing (null when it cannot be read).
QImage readPrintImage(const QString& path);

// The image on a sheet of paperPx printer pixels fitted into target, as placeOnSheet places it.
// Nothing without an image or a sheet size.
void drawImageOnSheet(QPainter& dc, const QImage& image, const QRect& target, QSize paperPx,
                      const SheetSettings& settings);

// The paper and orientation of the settings on this job only, with no margins.
void setJobPaper(QPrinter& printer, const SheetSettings& settings);

// One sheet with the image on it for the paper's size in the printer's pixels; the document
// "My Printer". False when the image is null or the job could not be started or finished.
bool printImageOnSheet(QPrinter& printer, const QImage& image, const SheetSettings& settings);

// The part of paper (printer pixels) a printer reaches when its edges of unprintableMm cannot
// take ink; the whole paper when those leave nothing.
QRect printableArea(const QRect& paper, const QMarginsF& unprintableMm, int dpiX, int dpiY);

// Each existing file on an A4 sheet of its own, in the given order (missing files are left
// out): fitted into the sheet's printable area with its proportions kept, centred, as the
// print dialog places a picture. The document "szPicturePrint". The number of sheets printed,
// or -1 when the job could not be started.
int printFilesOnA4(QPrinter& printer, const QStringList& files);

}  // namespace fs::print
