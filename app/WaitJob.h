#pragma once
// The job side of the wait dialog: the job's parameters, the flags shared between the GUI thread
// and the job thread, the process-wide status text and the job thread itself. The dialog
// (CDlg_Waitting) adds the window; tests drive this class without one.

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/WaitJobServices.h"
#include "app/WaittingMode.h"
#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "platform/WinCompat.h"

namespace fs {

// A string that several threads read and write; every access takes the lock.
class CLockedText {
public:
    explicit CLockedText(QString initial) : m_text(std::move(initial)) {}
    CLockedText(const CLockedText&) = delete;
    CLockedText& operator=(const CLockedText&) = delete;

    void Set(const QString& s) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = s;
    }
    QString Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    mutable std::mutex m_mutex;
    QString m_text;
};

// The first status text of a wait dialog for the language setting.
QString firstStatusText(const QString& languageMode);

// What RunCheckedPages did.
struct PageLoopResult {
    int nChecked = 0;   // checked pages in the book
    int nDone = 0;      // processed and reported done by the operation
    int nFailed = 0;    // processed, the operation reported a failure
    bool bCancelled = false;  // a checked page was left because of a cancel
    std::vector<int> doneIds;  // the pages reported done, in page order
};

class CWaitJob {
public:
    CWaitJob();
    virtual ~CWaitJob();  // joins the job thread
    CWaitJob(const CWaitJob&) = delete;
    CWaitJob& operator=(const CWaitJob&) = delete;

    // Job flags p1 to p5; their meaning depends on the mode.
    std::uint8_t m_bParam1 = 1;
    std::uint8_t m_bParam2 = 1;
    std::uint8_t m_bParam3 = 1;
    std::uint8_t m_bParam4 = 0;
    std::uint8_t m_bParam5 = 0;
    QString m_strParam1;
    QString m_strParam2;
    QString m_strParam3;
    // Written by the cancel handler (GUI), polled by the job between items.
    std::atomic<bool> m_bCancel{false};
    // Written by the job thread when the job has returned (not for WMode_AutoFocusOn).
    std::atomic<bool> m_bFinished{false};
    // Written by the OCR engines' callbacks.
    std::atomic<int> m_nCurFile{0};
    std::atomic<int> m_nTotalFiles{0};
    int m_nWaittingMode = -1;
    int m_nJobParam = -1;
    int m_nScanPaperType = -1;
    // Written by the job, read by the caller after DoModal.
    int m_nResult = 0;
    int m_nRotateOp = 0;
    WinRect m_rcMargins;
    int m_nMarginOp = 0;
    int m_nSaturation = 0;
    int m_nContrast = 0;
    int m_nSharpness = 0;
    QString m_strOcrLanguages;

    // Shared by every wait dialog: written by jobs, the cancel handler and progress callbacks,
    // read by the dialog's painting.
    static CLockedText s_strStatusText;
    static std::atomic<int> s_nLastPercent;

    void SetWaittingMode(int mode, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3,
                         std::uint8_t p4, std::uint8_t p5);
    void SetWaittingJob(WaittingJobInfo info);

    static void SetStatusText(const QString& text);
    static QString GetStatusText();
    void SetProgressPercent(int percent, std::uint8_t done);
    void SetProgressText(int type, int percent);
    void SetCurrentFileIndex(int index);

    // The dispatcher: runs the job of m_nWaittingMode (on the job thread).
    void ProcessWaittingModeJob();

    // The cancel button: sets m_bCancel, stops what the mode needs stopped, shows the exit text.
    void RequestCancel();

    // Runs op on every checked page, taken in page order by nWorkers threads (op must then be
    // safe to run on several pages at once), writing "k/n" once the first k pages are done, so
    // the count goes up in page order. The cancel flag is read before each page is taken: a
    // cancel lets the pages in hand finish and takes no further page. Memory is that of the
    // pages in hand.
    PageLoopResult RunCheckedPages(const std::vector<PageSnapshot>& pages,
                                   const std::function<bool(const PageSnapshot&)>& op,
                                   int nWorkers = 1);
    // The threads the batch page jobs use: one takes the pages strictly one after the other;
    // 0 for one per core.
    int m_nPageWorkers = 1;

    // Offers path to the user when the job's window handles it (WM_OpenResultFile); the question
    // is asked on the GUI thread before the window goes away. Post it before the job returns.
    // False without a window.
    bool PostResultFile(const QString& path);
    // How many offers the job has posted.
    int OffersPosted() const { return m_nOffersPosted.load(); }

    // The user pointer the progress callbacks expect.
    void* CallbackUser() { return this; }

    // --- outcome, snapshots and injectable services of the job ---
    JobOutcome m_outcome{};       // written by the job thread, read after it has returned
    // Copies of the language texts and the settings, taken on the GUI thread before the job
    // starts (TakeSnapshots) and fixed while it runs.
    CLanguageTexts m_texts;
    CSettingValues m_settings;
    const WaitJobServices* m_pServices = &WaitJobServices::instance();
    QObject* m_pWindow = nullptr; // receives WM_OpenResultFile; outlives the job thread
    std::function<void(std::chrono::milliseconds)> m_sleep;  // the job's pauses
    // Asks the user with the program's message box (title, text, Cancel shown, icon type) and
    // returns IDOK or IDCANCEL; called on the job thread. askUser unless replaced.
    std::function<int(const QString&, const QString&, bool, int)> m_ask;

    // Copies the texts and the settings from the services that provide them (GUI thread).
    void TakeSnapshots();
    // Starts the job thread: the dispatcher, then m_bFinished (except WMode_AutoFocusOn). Resets
    // the flags first.
    void StartJobThread();
    // True once the dispatcher has returned on the job thread.
    bool IsJobReturned() const { return m_bJobReturned.load(); }
    // Waits for the job thread; on the GUI thread events go on being handled meanwhile, so a job
    // inside onGui can finish.
    void JoinJobThread();
    bool IsJobThreadRunning() const { return m_jobThread.joinable(); }

    // For the jobs: a line into the program's log, the status text of an outcome, and the number
    // of pages processed at once (m_nPageWorkers, else one per processor).
    void Log(const QString& line) const;
    void SetOutcomeText(JobOutcome o);
    int PageWorkers() const;

private:
    void RunJob();
    JobOutcome RunMode();
    // edits: the operation edits the processed files; the pages it did are recorded so.
    JobOutcome BatchLoop(const std::function<bool(const PageSnapshot&)>& op, bool edits = false);
    JobOutcome SetPaperTypeJob();
    JobOutcome WaitCameraJob();
    JobOutcome NotAvailable();

    std::thread m_jobThread;
    std::atomic<bool> m_bJobReturned{false};
    std::atomic<int> m_nOffersPosted{0};
};

}  // namespace fs

// Progress callbacks handed to the OCR engines; user is a fs::CWaitJob (CallbackUser()).
void OcrProgressCallback(int percent, std::uint8_t done, void* user);
void OcrFileIndexCallback(int index, void* user);
void SdkOcrProgressCallback(int type, int percent, void* user);
