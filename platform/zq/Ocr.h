#pragma once
// Text recognition over Tesseract and the documents it writes. The imaging library's OCR calls
// and the OCR program share this code.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace fs::ocr {

// The folder of the installed tessdata files (TESSDATA_PREFIX first).
QString tessdataDir();
// Tessdata names of the installed languages ("eng", "chi_sim", ...), without "osd".
QStringList installedLanguages();
// "English" -> "eng", "ChinesePRC" -> "chi_sim", "ChineseTaiwan" -> "chi_tra", ...; a tessdata
// name stands for itself. Empty for an unknown name.
QString tessLanguage(const QString& name);
// A comma-separated list of names -> "eng+chi_sim". False with a message naming the language
// that is unknown or whose data is not installed.
bool resolveLanguages(const QString& names, QString* tess, QString* error);

struct Word {
    QString text;
    QRect box;
    float confidence = 0;
};
struct Line {
    QString text;
    QRect box;
    std::vector<Word> words;
};
struct Page {
    QString imagePath;
    QSize size;
    int dpi = 0;
    std::vector<Line> lines;
    QString text() const;  // lines joined by '\n'
};

enum class DocFormat { Unknown, Text, Pdf, Xlsx, Rtf, Docx };
// By extension: .txt, .pdf, .xlsx/.xls, .doc/.rtf, .docx.
DocFormat formatForPath(const QString& path);

struct Options {
    QString languages = QStringLiteral("eng");  // tessdata form, "eng+chi_sim"
    int pageSegMode = 3;                          // automatic page segmentation
    int threads = 1;                              // engines reading in parallel; 0: one per core
};

// How many engines a run of that many pages starts.
int workerCount(const Options& options, int pages);

// Called with the overall percentage (0..100) as recognition advances, never going back; calls
// come from the reading threads one at a time.
using Progress = std::function<void(int percent)>;
// Polled during recognition, from every reading thread at once; true stops it.
using Cancelled = std::function<bool()>;

// What stopped a run that failed.
enum class Failure { None, Image, Recognition, Write };

// Recognises the images into pages in their order, with options.threads engines reading pages
// side by side. With pdfPath set, a searchable PDF of the pages is written there in page order as
// they are read, into a private temporary beside it that takes its name only when complete.
// Returns false on an error (message in *error, its kind in *failure: an image that cannot be
// read, a recognition that failed, a PDF that cannot be written); a cancelled run returns true
// with the pages read so far and *cancelled set, and writes no PDF.
bool recognise(const QStringList& images, const Options& options, std::vector<Page>* pages,
               const QString& pdfPath, const Progress& progress, const Cancelled& cancel,
               bool* cancelled, QString* error, Failure* failure = nullptr);

// Writes recognised pages as a text, spreadsheet or word-processor document (not PDF). The file
// is replaced only when complete.
bool writeDocument(const std::vector<Page>& pages, const QString& path, DocFormat format,
                   QString* error);

// Why a document could not be written to path: the refusal of the last write on this thread (a
// symbolic link on the way, ...), else "Cannot write <path>" with the system's reason for
// `error`, an errno value taken just after the call that failed (none for 0).
QString cannotWriteText(const QString& path, int error);
// A message with the system's reason for `error` after it (none for 0).
QString withSystemReason(const QString& message, int error);

}  // namespace fs::ocr
