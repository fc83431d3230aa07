#pragma once
// The export job of the wait dialog. The pages of the selected book (the checked ones or all)
// leave the library as numbered image files, byte copies, one multi-page TIFF or one PDF; the
// books chosen in the node export's dialog leave it the same way, each into a folder of its own.
//
// It runs on the job thread and works on copies: the book's snapshot and the job's settings.
// Nothing reaches the target before it is complete. Every file is written under a hidden name
// in the target folder and put in place at the end without replacing anything there: numbered
// files take the next free number, time-stamped names the next free second. A PDF replaces an
// existing file only when the user chose that file in the save question (which asks first), an
// OCR document only when the user agrees to replace it (OcrExportJob.h).
// A cancel or a failure leaves the target as it was; nothing is written into the library.

#include "app/WaitJob.h"
#include "output/ExportTypes.h"
#include "platform/ImageFileInfo.h"
#include "platform/pdf/PdfLayer.h"
#include "ui/SaveFileDialog.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace fs {

// A book of the node export and its folders' path below the library root ("Category/Book").
struct ChosenBook {
    QString strRelPath;
    BookSnapshot book;
};

// What the job asks of the program around it. defaults() gives the program's own: the folder
// chooser, the save question, the desktop's opener, the clock and the progress text; the other
// two are wired by the owner of the configuration.
struct ExportHooks {
    std::function<QString(const QString& title)> ChooseFolder;      // any thread; empty: cancelled
    std::function<QString(const SaveFileRequest&)> ChooseSaveFile;  // any thread; empty: cancelled
    std::function<void(const QString&)> StoreExportDirectory;       // GUI: ExportDirectory in memory
    std::function<std::optional<std::vector<ChosenBook>>()> ChooseBooks;  // GUI; nullopt: cancelled
    std::function<bool(const QString&)> Open;                       // GUI: opens a file or folder
    std::function<QDateTime()> Now;
    // After each page (job thread): the wait dialog's "k/n" text.
    std::function<void(int index, int total)> Progress;

    static ExportHooks defaults();
};

// How one writer ended.
struct ExportResult {
    JobOutcome outcome = JobOutcome::None;
    QString strPath;        // the folder or the document written
    QString strFailedPath;  // what could not be read or written
    QString strError;       // for the log
    int nFiles = 0;         // files or PDF pages written
};

// The page options of a PDF page: size 0 x 0 and "adjustpage", so that each page takes the size
// of its placed image.
struct PdfPageOptions {
    int nWidth = 0;
    int nHeight = 0;
    QString strFitOptions = QStringLiteral("adjustpage");
    QString strPageOptions;
};

class CExportJob {
public:
    CExportJob(CWaitJob& job, ExportHooks hooks);

    // WMode_ExportSelected (false) and WMode_ExportAll (true): asks for the target by
    // ExportType and runs its writer on the selected book.
    JobOutcome Export(bool bAll);
    // WMode_ExportNode: the books chosen in their dialog, each into its own folder below one
    // chosen folder.
    JobOutcome ExportNodes();

    // Image writer: the processed halves of the pages that take part, into folder.
    ExportResult ExportImages(const BookSnapshot& book, int count, bool bAll, const QString& folder);
    // PDF branch: the source document when ImageType_SourceCheck is set, else the processed one,
    // written to path (replacing a file there only when overwrite is set).
    ExportResult ExportPdf(const BookSnapshot& book, int count, bool bAll, const QString& path,
                           bool overwrite);
    ExportResult WritePdf_Source(const BookSnapshot& book, bool bAll, const QString& path,
                                 bool overwrite);
    ExportResult WritePdf_Processed(const BookSnapshot& book, bool bAll, const QString& path,
                                    bool overwrite);
    static PdfPageOptions GetPdfPageOptions(int nPaperType);

    // The processed halves of a page ("_left", "_right") and its source file.
    static QString ProcessedPath(const BookSnapshot& book, const PageSnapshot& page, bool left);

    // Byte copy; true when every byte of source reached the new target.
    static bool CopyRawFile(const QString& source, const QString& target);

private:
    struct PdfImage {
        QString strPath;
        ImageFileInfo info;
        double dpiX = 0;
        double dpiY = 0;
    };

    bool TakesPart(const PageSnapshot& p, bool bAll) const { return bAll || p.bChecked; }
    bool Cancelled() const { return m_job.m_bCancel.load(); }
    void Progress(int index, int total) const;
    QString Text(QString CLanguageTexts::*member) const { return m_job.m_texts.*member; }
    const CSettingValues& Settings() const { return m_job.m_settings; }
    void StoreExportDirectory(const QString& value);
    // The resolution setting DPIX x DPIY, each value that is no number at its default: every
    // exported image file is written with it.
    void ExportResolution(double* dpiX, double* dpiY) const;
    // The size a PDF page gives an image: its file's resolution, else the setting.
    void ResolutionOf(const ImageFileInfo& info, double* dpiX, double* dpiY) const;
    QDateTime Now() const;
    // The folder question; empty when cancelled.
    QString AskFolder();
    // The end of a run whose ExportType has no writer here (OCR, or a value of no type).
    JobOutcome NoWriter(int type);

    // Writes the page's files into hidden files of folder; appends them in order.
    bool ExportImageFile(const PageSnapshot& page, const BookSnapshot& book, const QString& folder,
                         ImageFormat format, std::vector<QString>& written, ExportResult& r);
    bool WriteImageAs(const QString& source, const QString& target, ImageFormat format,
                      ExportResult& r);
    ExportResult ExportMultiTiff(const BookSnapshot& book, bool bAll, const QString& folder);
    ExportResult WritePdf(const std::vector<QString>& files, const QString& path, bool overwrite);
    bool AddPdfPage(pdf::PDF* p, const PdfImage& image, const PdfPageOptions& options, int x, int y,
                    double targetWidth);
    // Puts a finished file at folder/<name for the try>, trying names until one is free.
    bool PlaceUnderFreeName(const QString& finished, const std::function<QString(int)>& nameFor,
                            QString* placed);

    // The end of a run of Export or ExportNodes: last text, failure message, result offer.
    JobOutcome Finish(const ExportResult& r, bool folderResult);

    CWaitJob& m_job;
    ExportHooks m_hooks;
};

// The folders of a book below the library root, each name made safe as one folder name.
QString bookRelativePath(const QStringList& names);

}  // namespace fs
