#pragma once
// The OCR export of the checked (or all) pages of the current book: the flattened halves of the
// pages go to the OCR program, whose progress lines become the wait dialog's status text; its
// document is put at the chosen path only when the program ended successfully, and is then
// offered to the user. A file at that path is replaced only when the user agrees; a failure is
// told with its cause, and leaves every file as it was.

#include "app/WaitJobServices.h"
#include "platform/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace fs {

class CWaitJob;
enum class JobOutcome;

// What the export needs, copied on the GUI thread.
struct OcrExportRequest {
    BookSnapshot book;          // the current book, pages in order
    bool bAllPages = false;     // all pages take part, not only the checked ones
    QString strCaption;         // the main window's caption
    QString strLanguages;       // engine language names joined by commas
    QString strOutputFile;      // the document the user chose; empty when none was chosen
    QString strProgram;         // the OCR program
    std::chrono::milliseconds grace{3000};  // a stopped program's time to end before it is killed
};

// The OCR program beside the running executable.
QString GetFREngineDllPath();
// Puts another program in its place (tests); an empty path restores it.
void setOcrProgram(const QString& path);

// The book's Processed folder (with a trailing separator) from its Source folder.
QString processedDirOf(const BookSnapshot& book);
// The flattened half of a page in the Processed folder: name, "_left" or "_right", and the
// extension of the page's file.
QString processedHalfPath(const QString& processedDir, const PageSnapshot& page, bool bLeft);
// The images of the pages that take part, in page order: each page's left half, then its right
// half, each only when its file exists.
QStringList collectOcrImages(const BookSnapshot& book, bool bAllPages);

// The status text for a progress percentage of the OCR program: nothing for 0, the saving text
// for 99, else "N%".
QString ocrPercentText(int percent);

// The job (job thread): checks the document and the pages, asks before an existing file is
// replaced, runs the program and offers the document. The program's run, when there was one, is
// left in *run.
JobOutcome RunOcrExport(CWaitJob& job, const OcrExportRequest& request,
                        ChildProcessResult* run = nullptr);

// The caption, languages, document and program of the main window's OCR export (GUI thread);
// nullopt without a main window.
std::optional<OcrExportRequest> ocrRequestFromMainWindow();

// The OCR branch of the export job (job thread), for the pages of book the job works on: the
// caption, the languages and the document come from the main window (through the GUI thread).
JobOutcome ExportOcr(CWaitJob& job, const BookSnapshot& book, bool bAllPages);

}  // namespace fs
