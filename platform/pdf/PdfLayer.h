#pragma once
// The PDF layer: the calls the PDF writers make, in the form of the classic PDF library
// interface (an opaque object, option lists as text, -1 for a failure under the error policy
// "return"), written over libharu.
//
// What callers can rely on:
// - A document is written to a hidden file beside its path, every write and the flush checked,
//   and put in place by PDF_end_document only when all of it reached the disk; PDF_delete of a
//   document that was not ended leaves nothing behind.
// - An image is not held in memory: PDF_load_image reads its headers, and its data is read from
//   the file while PDF_end_document writes the document, one image at a time. A JPEG that a PDF
//   can carry as it is (ImageFileInfo::isPlainJpeg) goes in byte for byte; any other image is
//   decoded and stored without loss (Flate-compressed when compression is on). Image files must
//   stay in place until the document is ended.

#include <QString>

#include <memory>

namespace fs::pdf {

struct PDF;

// A new document object, or null when libharu cannot start.
PDF* PDF_new();
// Frees the object; an unfinished document's hidden file is removed.
void PDF_delete(PDF* p);

// "errorpolicy": only "return" is supported (every failure comes back as a result).
int PDF_set_parameter(PDF* p, const QString& key, const QString& value);
// Document information: "Creator", "Author", "Title", "Subject" or "Keywords" (Latin-1 text).
int PDF_set_info(PDF* p, const QString& key, const QString& value);
// "compress": 0 stores streams as they are, 1 to 9 compresses them.
int PDF_set_value(PDF* p, const QString& key, double value);

// Starts the document that PDF_end_document writes to filename; 1, or -1 when its folder takes
// no file. Option "overwrite" (default true): false makes PDF_end_document fail rather than
// replace an existing file.
int PDF_begin_document(PDF* p, const QString& filename, const QString& optlist);
// imagetype "auto", "jpeg", "png", "bmp" or "tiff"; no options. A handle above 0, or -1.
int PDF_load_image(PDF* p, const QString& imagetype, const QString& filename,
                   const QString& optlist);
// The handle can no longer be placed; what was placed stays in the document.
int PDF_close_image(PDF* p, int image);

// A page of width x height points; 0 x 0 leaves the size to fit_image's "adjustpage".
int PDF_begin_page_ext(PDF* p, double width, double height, const QString& optlist);
// Places the image with its lower left corner at (x, y). Its natural size is its pixels at its
// own resolution (72 dpi when it has none). Options: "boxsize {w h}", "fitmethod nofit|meet|
// entire" (nofit: natural size; meet: as large as fits the box, proportions kept; entire: the
// box exactly), "adjustpage" (the page becomes the placed image plus x and y).
int PDF_fit_image(PDF* p, int image, double x, double y, const QString& optlist);
int PDF_end_page_ext(PDF* p, const QString& optlist);
// Writes the document and puts it in place; 1, or -1 (nothing is left at the path then).
int PDF_end_document(PDF* p, const QString& optlist);

// The text of the last failure.
QString PDF_get_errmsg(PDF* p);

struct PdfDeleter {
    void operator()(PDF* p) const { PDF_delete(p); }
};
using PdfPtr = std::unique_ptr<PDF, PdfDeleter>;

// The largest and smallest page side a PDF allows, in points.
constexpr double kMaxPageSide = 14400;
constexpr double kMinPageSide = 3;

// Whether the PDF file ends with its end-of-file marker: a writer's last buffer reached the file.
bool isCompletePdf(const QString& path);

}  // namespace fs::pdf
