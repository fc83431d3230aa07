#pragma once
// The job that recognises the page the page view shows with the imaging library's OCR and saves
// the text as a document the user names (Word, Excel, searchable PDF or plain text).

#include <QDateTime>
#include <QString>

#include <functional>

namespace fs {

class CWaitJob;
enum class JobOutcome;

// What the job needs of the page view and the settings, taken on the GUI thread.
struct SdkOcrInputs {
    bool bHasCurrentPage = false;
    QString strImagePath;   // the file of the selected view; empty for none
    QString strPageName;    // the current page's name
    QString strOcrLanguage; // the setting OcrLanguage
};

// Asks for the document to write, offering a name; empty when the user cancelled (GUI thread).
using SaveDocumentChooser = std::function<QString(const QString& defaultName)>;

// The file of the page view's selected view: whole (0), left page (1) or right page (2), from
// the view files kept as left, right, whole.
QString selectedViewImage(int selView, const QString& left, const QString& right,
                          const QString& whole);

// The language list the library is given: the setting's names it knows, with ChinesePRC added
// when it is not among them.
QString sdkOcrLanguages(const QString& setting);

// The job (job thread). The document is offered only when it was written.
JobOutcome Proc_WMode_Ocr(CWaitJob& job, const SdkOcrInputs& in, const SaveDocumentChooser& choose,
                          const std::function<QDateTime()>& now);

// The same with the page view, the page list and the settings of the main window and the system's
// save dialog: what the wait dialog's WMode_Ocr runs.
JobOutcome Proc_WMode_Ocr(CWaitJob& job);

}  // namespace fs
