/*
 * Runs one long job on a thread of its own and lets the waiting window follow it. The owner sets a
 * mode and its parameters, StartJobThread resets the state and starts the thread, and RunJob turns
 * exceptions into a failed outcome. The two sides share atomic flags and counters, plus a locked
 * status text that the progress callbacks write. Cancelling is only a request: the flag is set and
 * the job has to notice it.
 */
#include "app/WaitJob.h"


#include "platform/Messages.h"
#include "ui/MessageBox.h"
#include "platform/OnGui.h"

namespace fs {

// Static, so jobs share one status text. The lock lets the job thread write it while another
// thread reads.
CLockedText CWaitJob::s_strStatusText(QStringLiteral("Processing..."));
// -1 is no real percentage, so the first report of a run always gets through.
std::atomic<int> CWaitJob::s_nLastPercent{-1};

WaitJobServices& WaitJobServices::instance() {
    static WaitJobServices services;
    return services;
}

const char* jobOutcomeName(JobOutcome o) {
    switch (o) {
    case JobOutcome::None: return "none";
    case JobOutcome::Success: return "success";
    case JobOutcome::Failed: return "failed";
    case JobOutcome::Cancelled: return "cancelled";
    case JobOutcome::NotAvailable: return "not available";
    }
    return "?";
}

QString firstStatusText(const QString& languageMode) {
    if (languageMode.toLower() == QStringLiteral("中文"))
        return QStringLiteral("处理中...");
    return QStringLiteral("Processing...");
}

// Sleeping and asking the user go through replaceable functions, and these are the defaults.
CWaitJob::CWaitJob()
    : m_sleep([](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }),
      m_ask([](const QString& title, const QString& text, bool showCancel, int iconType) {
          return askUser(title, text, showCancel, iconType);
      }) {}

// A std::thread destroyed while still joinable ends the program, so the thread has to be joined
// here.
CWaitJob::~CWaitJob() {
    if (m_jobThread.joinable()) {
        // Only reached when the owner did not wait for the job: ask it to stop and wait.
        m_bCancel.store(true);
        JoinJobThread();
    }
}

void CWaitJob::SetWaittingMode(int mode, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3,
                               std::uint8_t p4, std::uint8_t p5) {
    m_nWaittingMode = mode;
    m_bParam1 = p1;
    m_bParam2 = p2;
    m_bParam3 = p3;
    m_bParam4 = p4;
    m_bParam5 = p5;
}

// Each number keeps only its low byte: 1 stays 1, 257 also becomes 1, and 256 becomes 0.
void CWaitJob::SetWaittingJob(WaittingJobInfo info) {
    m_nWaittingMode = info.nMode;
    m_strParam1 = std::move(info.strParam1);
    m_strParam2 = std::move(info.strParam2);
    m_strParam3 = std::move(info.strParam3);
    m_bParam1 = static_cast<std::uint8_t>(info.nParam1 & 0xff);
    m_bParam2 = static_cast<std::uint8_t>(info.nParam2 & 0xff);
    m_bParam3 = static_cast<std::uint8_t>(info.nParam3 & 0xff);
    m_bParam4 = static_cast<std::uint8_t>(info.nParam4 & 0xff);
    m_bParam5 = static_cast<std::uint8_t>(info.nParam5 & 0xff);
}

void CWaitJob::SetStatusText(const QString& text) { s_strStatusText.Set(text); }

QString CWaitJob::GetStatusText() { return s_strStatusText.Get(); }

// A nonzero done shows the success text and ignores percent. Otherwise 45 percent in the second of
// three files gives "45% (2/3)", and a single file gives just "45%".
void CWaitJob::SetProgressPercent(int percent, std::uint8_t done) {
    if (done) {
        SetStatusText(m_texts.m_strWaittingDlg_Success);
        return;
    }
    QString text = QString::asprintf("%d%%", percent);
    const int total = m_nTotalFiles.load();
    if (total > 1)
        text += QString::asprintf(" (%d/%d)", m_nCurFile.load(), total);
    SetStatusText(text);
}

// Type 2 reports progress, type 1 the end, and other types are ignored. Exchange stores the new
// value and returns the old one in one step, so 40, 40, 41 writes the text twice.
void CWaitJob::SetProgressText(int type, int percent) {
    if (type == 2) {
        if (s_nLastPercent.exchange(percent) == percent)
            return;
        SetStatusText(QString::asprintf("%d%%", percent));
    } else if (type == 1) {
        SetStatusText(m_texts.m_strWaittingDlg_Success);
    }
}

// The index counts from 0 and the display from 1.
void CWaitJob::SetCurrentFileIndex(int index) { m_nCurFile.store(index + 1); }

// Sets the flag first, then also stops the OCR or folder import, if the mode uses one and the
// service offers a way. It does not wait for the thread.
void CWaitJob::RequestCancel() {
    m_bCancel.store(true);
    if ((m_nWaittingMode == WMode_Ocr || m_nWaittingMode == WMode_ExportAll) && m_pServices->StopOcr)
        m_pServices->StopOcr();
    if (m_nWaittingMode == WMode_TreeImportFolder && m_pServices->CancelImportFolder)
        m_pServices->CancelImportFolder();
    SetStatusText(m_texts.m_strWaittingDlg_Exit);
}

bool CWaitJob::PostResultFile(const QString& path) {
    if (!m_pWindow)
        return false;
    // Counted before it is posted: the window does not close while an offer is on its way.
    m_nOffersPosted.fetch_add(1);
    return PostMessage(m_pWindow, WM_OpenResultFile, 0, 0, path);
}

void CWaitJob::Log(const QString& line) const {
    if (m_pServices && m_pServices->Log)
        m_pServices->Log(line);
}

// Copies texts and settings, so the job works with fixed values. Without a provider the earlier
// copy stays.
void CWaitJob::TakeSnapshots() {
    if (m_pServices->Texts)
        m_texts = m_pServices->Texts();
    if (m_pServices->Settings)
        m_settings = m_pServices->Settings();
}

void CWaitJob::StartJobThread() {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier job is
    // joined first. The flags are reset only then, when no old job can write them any more.
    JoinJobThread();
    m_bCancel.store(false);
    m_bFinished.store(false);
    m_bJobReturned.store(false);
    m_nOffersPosted.store(0);
    s_nLastPercent.store(-1);
    m_jobThread = std::thread([this]() {
        RunJob();
        // Finished is stored before returned, so whoever sees the job returned also reads the
        // final value. WMode_AutoFocusOn returns without counting as finished.
        if (m_nWaittingMode != WMode_AutoFocusOn)
            m_bFinished.store(true);
        m_bJobReturned.store(true);
    });
}

void CWaitJob::RunJob() {
    // A job that throws (the OCR engines do) ends as a failure instead of ending the program.
    try {
        ProcessWaittingModeJob();
    } catch (const std::exception& e) {
        Log(QStringLiteral("wait job %1 failed: %2").arg(m_nWaittingMode).arg(QString::fromUtf8(e.what())));
        m_outcome = JobOutcome::Failed;
        SetOutcomeText(JobOutcome::Failed);
    } catch (...) {
        Log(QStringLiteral("wait job %1 failed").arg(m_nWaittingMode));
        m_outcome = JobOutcome::Failed;
        SetOutcomeText(JobOutcome::Failed);
    }
}

// May be called with no job started or after an earlier join, and then does nothing.
void CWaitJob::JoinJobThread() {
    if (m_jobThread.joinable())
        joinPumping(m_jobThread);
}

}  // namespace fs

namespace {
// The callbacks get the job back as a plain pointer, so it must be the CWaitJob itself and must
// live as long as reports can arrive.
fs::CWaitJob* jobOf(void* user) { return static_cast<fs::CWaitJob*>(user); }
}  // namespace

void OcrProgressCallback(int percent, std::uint8_t done, void* user) {
    if (user)
        jobOf(user)->SetProgressPercent(percent, done);
}

void OcrFileIndexCallback(int index, void* user) {
    if (user)
        jobOf(user)->SetCurrentFileIndex(index);
}

void SdkOcrProgressCallback(int type, int percent, void* user) {
    if (user)
        jobOf(user)->SetProgressText(type, percent);
}
