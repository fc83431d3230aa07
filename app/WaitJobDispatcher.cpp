// The dispatcher of the wait dialog: one job per WaittingMode, run on the job thread.

#include "app/WaitJob.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "platform/OnGui.h"

namespace fs {

namespace {

// Runs the job that m_nWaittingMode selects and turns its result into a JobOutcome and a status
// text. ProcessWaittingModeJob calls RunMode, which hands the work to a function in m_pServices,
// to a job body here, or to BatchLoop, which feeds checked pages through RunCheckedPages. The job
// runs off the GUI thread, so the book model, the camera and the export dialog are reached through
// onGui. m_bCancel is shared with the cancel handler: it stops page loops between pages and tells
// Cancelled from Failed. Parameters and snapshots must be in place before the job starts.
JobOutcome fromResult(bool ok, const std::atomic<bool>& cancel) {
    // A job that succeeded stays a Success even when a cancel came in while it ran; the flag is
    // read only to explain a failure.
    if (ok)
        return JobOutcome::Success;
    return cancel.load() ? JobOutcome::Cancelled : JobOutcome::Failed;
}



}  // namespace

// Used for the log line of NotAvailable. A mode without a case gives an empty string rather than
// null, so the result can always be turned into a QString.
const char* waittingModeName(int mode) {
    switch (mode) {
    case WMode_AutoFlat: return "WMode_AutoFlat";
    case WMode_ImportFiles: return "WMode_ImportFiles";
    case WMode_ImportFolder: return "WMode_ImportFolder";
    case WMode_TreeImportFolder: return "WMode_TreeImportFolder";
    case WMode_BatchFlat: return "WMode_BatchFlat";
    case WMode_ShowText: return "WMode_ShowText";
    case WMode_ExportSelected: return "WMode_ExportSelected";
    case WMode_AutoCurve: return "WMode_AutoCurve";
    case WMode_ExportNode: return "WMode_ExportNode";
    case WMode_ExportPart: return "WMode_ExportPart";
    case WMode_ExportAll: return "WMode_ExportAll";
    case WMode_Barcode: return "WMode_Barcode";
    case WMode_ManualFlat: return "WMode_ManualFlat";
    case WMode_Ocr: return "WMode_Ocr";
    case WMode_WaitCamera: return "WMode_WaitCamera";
    case WMode_FlatPreview: return "WMode_FlatPreview";
    case WMode_SetPaperType: return "WMode_SetPaperType";
    case WMode_ColorMode: return "WMode_ColorMode";
    case WMode_BatchColorMode: return "WMode_BatchColorMode";
    case WMode_BatchRotate: return "WMode_BatchRotate";
    case WMode_BatchCrop: return "WMode_BatchCrop";
    case WMode_BatchSCS: return "WMode_BatchSCS";
    case WMode_BatchRefresh: return "WMode_BatchRefresh";
    case WMode_AutoFocusOn: return "WMode_AutoFocusOn";
    default: return "";
    }
}

// hardware_concurrency may return 0 when the count is unknown, and the max turns that into one
// worker. With m_nPageWorkers at 0, eight hardware threads give 8; a setting of 3 gives 3.
int CWaitJob::PageWorkers() const {
    return m_nPageWorkers > 0 ? m_nPageWorkers
                              : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// NotAvailable shares the failure text. None writes nothing, so whatever text was there before
// stays on show.
void CWaitJob::SetOutcomeText(JobOutcome o) {
    switch (o) {
    case JobOutcome::Success: SetStatusText(m_texts.m_strWaittingDlg_Success); break;
    case JobOutcome::Cancelled: SetStatusText(m_texts.m_strWaittingDlg_Cancel); break;
    case JobOutcome::Failed:
    case JobOutcome::NotAvailable: SetStatusText(m_texts.m_strWaittingDlg_Fail); break;
    case JobOutcome::None: break;
    }
}

void CWaitJob::ProcessWaittingModeJob() {
    // -1 is the initial value, meaning no mode was set: nothing is logged and the status text is
    // left alone.
    if (m_nWaittingMode == -1) {
        m_outcome = JobOutcome::None;
        return;
    }
    Log(QStringLiteral("ProcessWaittingModeJob() begin"));
    m_outcome = RunMode();
    // Whatever a job body wrote last, a job that did not succeed does not end on the success text.
    const bool unsuccessful = m_outcome == JobOutcome::Failed || m_outcome == JobOutcome::Cancelled ||
                              m_outcome == JobOutcome::NotAvailable;
    // Only an exact match with the success text is replaced, so a counter such as "3/10" or an
    // error text written by the job survives.
    if (unsuccessful && GetStatusText() == m_texts.m_strWaittingDlg_Success)
        SetOutcomeText(m_outcome);
    Log(QStringLiteral("ProcessWaittingModeJob() End"));
}

// Returns the outcome as well as logging it and setting the text, so a mode can leave with a
// single return statement.
JobOutcome CWaitJob::NotAvailable() {
    Log(QStringLiteral("%1 (%2) is not available in this build")
            .arg(QString::fromLatin1(waittingModeName(m_nWaittingMode)))
            .arg(m_nWaittingMode));
    SetOutcomeText(JobOutcome::NotAvailable);
    return JobOutcome::NotAvailable;
}

// Each mode tests its service entry before using it, because calling an empty std::function
// throws. Services differ in what they return, so each case maps its own result to an outcome.
JobOutcome CWaitJob::RunMode() {
    const WaitJobServices& s = *m_pServices;
    const bool p1 = m_bParam1, p2 = m_bParam2, p3 = m_bParam3, p4 = m_bParam4, p5 = m_bParam5;

    // A job whose last text follows its result.
    const auto finish = [this](bool ok) {
        // Wraps operations that only return a result code: the outcome and its text are set
        // together here.
        const JobOutcome o = fromResult(ok, m_bCancel);
        SetOutcomeText(o);
        return o;
    };
    // A whole job of another subsystem, which writes its own texts.
    const auto whole = [this](const std::function<JobOutcome(CWaitJob&)>& job) {
        return job ? job(*this) : NotAvailable();
    };

    switch (m_nWaittingMode) {
    case WMode_AutoFlat: {
        if (!s.AutoFlat)
            return NotAvailable();
        const int r = s.AutoFlat(p2, p1, p3, p4, p5);
        // Only -1 and -2 are passed on to the caller as they are. An r of -3 leaves m_nResult at 0
        // while the outcome is still Failed or Cancelled, so m_nResult alone does not show
        // success.
        m_nResult = (r == -1 || r == -2) ? r : 0;
        return fromResult(r >= 0, m_bCancel);  // the text stays as the operation left it
    }
    case WMode_ImportFiles: return whole(s.ImportFilesJob);
    case WMode_ImportFolder: return whole(s.ImportFolderJob);
    case WMode_TreeImportFolder: {
        if (!s.TreeImportFolder)
            return NotAvailable();
        JobOutcome o = s.TreeImportFolder(*this);
        // Unlike the jobs run through whole, an import that returns None is counted as a success,
        // and the outcome's text is written here.
        if (o == JobOutcome::None)
            o = JobOutcome::Success;
        SetOutcomeText(o);
        return o;
    }
    case WMode_BatchFlat: return whole(s.BatchFlatJob);
    case WMode_ShowText:
        SetOutcomeText(JobOutcome::Success);
        return JobOutcome::Success;
    case WMode_ExportSelected:
    case WMode_ExportAll:
        if (!s.Export)
            return NotAvailable();
        return s.Export(*this, m_nWaittingMode == WMode_ExportAll);
    case WMode_AutoCurve:
        if (!s.SetCurveDotAuto)
            return NotAvailable();
        // Zero is the only success value here and for the barcode job; the flattening and colour
        // operations accept any value from 0 up.
        return finish(s.SetCurveDotAuto(p1) == 0);
    case WMode_ExportNode: return whole(s.ExportNodes);
    case WMode_ExportPart: {
        if (!s.ExportPartDialog || !s.Export)
            return NotAvailable();
        // onGui hands back the dialog's answer, so the job thread waits until the user has chosen.
        // Any answer but IDCANCEL goes on to the same export as WMode_ExportSelected.
        if (onGui([&s]() { return s.ExportPartDialog(); }) == IDCANCEL) {
            SetOutcomeText(JobOutcome::Cancelled);
            return JobOutcome::Cancelled;
        }
        return s.Export(*this, false);
    }
    case WMode_Barcode:
        if (!s.ProcessBarcodeRecognition)
            return NotAvailable();
        return finish(s.ProcessBarcodeRecognition(*this) == 0);
    case WMode_ManualFlat:
        if (!s.ManualFlat)
            return NotAvailable();
        return finish(s.ManualFlat(p2, p1, true) >= 0);
    case WMode_Ocr: return whole(s.OcrJob);
    case WMode_WaitCamera: return WaitCameraJob();
    case WMode_FlatPreview:
        if (!s.AutoFlat_FlatPreview)
            return NotAvailable();
        return finish(s.AutoFlat_FlatPreview(0, m_strParam1, m_strParam2, m_strParam3, p2, 2, p3, p1,
                                             p4, p5) >= 0);
    case WMode_SetPaperType: return SetPaperTypeJob();
    case WMode_ColorMode:
        if (!s.ChangeCurPageColorMode)
            return NotAvailable();
        SetStatusText(m_texts.m_strWaittingDlg_Waitting);
        return finish(s.ChangeCurPageColorMode(m_nJobParam) >= 0);
    case WMode_BatchColorMode:
        if (!s.ChangePageColorMode)
            return NotAvailable();
        // The parameter is captured by value, so every page of the batch gets the same one. The
        // edits argument stays false, so these pages are not reported to SetPagesEdited.
        return BatchLoop([&s, mode = m_nJobParam](const PageSnapshot& p) {
            return s.ChangePageColorMode(p, mode);
        });
    case WMode_BatchRotate:
        if (!s.RotatePage)
            return NotAvailable();
        return BatchLoop([&s, op = m_nRotateOp](const PageSnapshot& p) { return s.RotatePage(p, op); }, true);
    case WMode_BatchCrop:
        if (!s.CropPageMargins)
            return NotAvailable();
        return BatchLoop(
            [&s, op = m_nMarginOp, rc = m_rcMargins](const PageSnapshot& p) {
                // The margins go in the order left, right, top, bottom, as the service entry
                // declares them.
                return s.CropPageMargins(p, op, rc.left, rc.right, rc.top, rc.bottom);
            },
            true);
    case WMode_BatchSCS:
        if (!s.SaturationContrastSharpenPage)
            return NotAvailable();
        return BatchLoop([&s, sa = m_nSaturation, co = m_nContrast, sh = m_nSharpness](
                             const PageSnapshot& p) { return s.SaturationContrastSharpenPage(p, sa, co, sh); },
                         true);
    case WMode_BatchRefresh:
        if (!s.TouchPageFiles)
            return NotAvailable();
        return BatchLoop([&s](const PageSnapshot& p) { return s.TouchPageFiles(p); });
    case WMode_AutoFocusOn:
        if (!s.SetAutoFocus)
            return NotAvailable();
        onGui([&s]() { s.SetAutoFocus(true); });
        return JobOutcome::Success;
    default:
        // An unknown mode ends without a status text.
        return JobOutcome::None;
    }
}

PageLoopResult CWaitJob::RunCheckedPages(const std::vector<PageSnapshot>& pages,
                                         const std::function<bool(const PageSnapshot&)>& op,
                                         int nWorkers) {
    // Holds pointers into pages, so the caller's vector must stay alive and unchanged until this
    // returns.
    std::vector<const PageSnapshot*> todo;
    for (const PageSnapshot& p : pages)
        if (p.bChecked)
            todo.push_back(&p);
    PageLoopResult r;
    r.nChecked = static_cast<int>(todo.size());

    std::mutex mutex;                         // guards r, state and shown
    std::vector<char> state(todo.size(), 0);  // 1 once a page is done, 2 when it went well
    std::size_t shown = 0;                    // pages done in order and counted in the text
    // fetch_add gives each index to exactly one thread, so no page is processed twice.
    std::atomic<std::size_t> next{0};
    const auto work = [&]() {
        for (;;) {
            if (m_bCancel.load())
                return;
            const std::size_t i = next.fetch_add(1);
            if (i >= todo.size())
                return;
            // Runs outside the lock; otherwise the workers would process pages one at a time.
            const bool ok = op(*todo[i]);
            std::lock_guard<std::mutex> lock(mutex);
            ++(ok ? r.nDone : r.nFailed);
            state[i] = ok ? 2 : 1;
            const std::size_t before = shown;
            // Advances over the unbroken run of finished pages, failed ones included. With 4
            // pages, if the second finishes first, shown stays 0 and no text is written; when the
            // first finishes, shown jumps to 2 and the text becomes "2/4". Writing the text under
            // the lock keeps a slower thread from putting back a lower count.
            while (shown < todo.size() && state[shown])
                ++shown;
            if (shown != before)
                SetStatusText(QString::asprintf("%d/%d", static_cast<int>(shown), r.nChecked));
        }
    };
    // This thread works too.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(nWorkers, 1)), todo.size());
    // The test keeps the unsigned subtraction from wrapping when no page is checked and threads is
    // 0. With 8 workers and 3 pages, threads is 3 and extra is 2.
    const std::size_t extra = threads > 1 ? threads - 1 : 0;
    std::vector<std::thread> helpers;
    helpers.reserve(extra);
    for (std::size_t k = 0; k < extra; ++k)
        helpers.emplace_back(work);
    work();
    // The helpers may wait in onGui: on the GUI thread events go on being handled.
    for (std::thread& t : helpers)
        joinPumping(t);
    // Judged by the pages left over, not by the flag. With 10 checked, 7 done and 1 failed, 8 < 10
    // means cancelled; if all 10 were processed, a late cancel does not count. The helpers have
    // been joined, so r and state can be read without the lock.
    r.bCancelled = r.nDone + r.nFailed < r.nChecked;
    // Walks the state by index, so the ids come out in page order whatever order the workers
    // finished in.
    for (std::size_t i = 0; i < todo.size(); ++i)
        if (state[i] == 2)
            r.doneIds.push_back(todo[i]->nID);
    return r;
}

JobOutcome CWaitJob::BatchLoop(const std::function<bool(const PageSnapshot&)>& op, bool edits) {
    const WaitJobServices& s = *m_pServices;
    if (!s.SelectedBookPages)
        return NotAvailable();
    // The snapshot is a copy, so the loop can read it off the GUI thread while the user goes on
    // working with the book.
    const std::optional<BookSnapshot> book = onGui([&s]() { return s.SelectedBookPages(); });
    if (!book || book->pages.empty())
        return JobOutcome::None;
    const PageLoopResult r = RunCheckedPages(book->pages, op, PageWorkers());
    // Cancelled or not, the pages changed hold edits now.
    if (edits && !r.doneIds.empty() && s.SetPagesEdited)
        onGui([&] { s.SetPagesEdited(r.doneIds); });
    // Pages exist but none is checked: this ends as None with the text unchanged, whereas
    // SetPaperTypeJob reports Cancelled in that case.
    if (r.nChecked == 0)
        return JobOutcome::None;
    // A cancel outranks failed pages: a run with both reports Cancelled.
    if (r.bCancelled || r.nFailed > 0) {
        const JobOutcome o = r.bCancelled ? JobOutcome::Cancelled : JobOutcome::Failed;
        SetOutcomeText(o);
        return o;
    }
    return JobOutcome::Success;  // the last counter stays
}

JobOutcome CWaitJob::SetPaperTypeJob() {
    const WaitJobServices& s = *m_pServices;
    if (!s.SelectedBookPages || !s.SetPagePaperType || !s.SaveAll || !m_ask)
        return NotAvailable();
    const std::optional<BookSnapshot> book = onGui([&s]() { return s.SelectedBookPages(); });
    if (!book || book->pages.empty())
        return JobOutcome::None;
    // Counted before the question, so the user is not asked to confirm a change that would touch
    // no page.
    const auto checked = std::count_if(book->pages.begin(), book->pages.end(),
                                       [](const PageSnapshot& p) { return p.bChecked; });
    if (checked == 0) {
        SetOutcomeText(JobOutcome::Cancelled);
        return JobOutcome::Cancelled;
    }

    const CLanguageTexts& t = m_texts;
    const QString question = t.m_strMessageBox_PagePropSetting + QStringLiteral(":") +
                             (m_bParam1 ? t.m_strScanOperator_DoublePage : t.m_strScanOperator_SinglePage) +
                             QStringLiteral("?\n") + t.m_strMessageBox_Click_Tooltip;
    // Nothing has been changed yet at this point, so any answer other than IDOK can leave without
    // saving.
    if (m_ask(t.m_strSetting_Caption, question, true, 0) != IDOK) {
        SetOutcomeText(JobOutcome::Cancelled);
        return JobOutcome::Cancelled;
    }

    const bool paperType = m_bParam1 != 0;
    const int scanPaperType = m_nScanPaperType;
    const quintptr id = book->book;
    // Runs with the default single worker, whatever m_nPageWorkers says, as each change is made on
    // the GUI thread anyway. One onGui call per page leaves room between pages for the cancel
    // handler to run there.
    const PageLoopResult r = RunCheckedPages(book->pages, [&](const PageSnapshot& p) {
        return onGui([&]() { return s.SetPagePaperType(id, p.nID, paperType, scanPaperType); });
    });
    // Pages already changed are kept, whatever ended the loop.
    const bool saved = onGui([&s]() { return s.SaveAll(); });
    if (s.RepaintPageList)
        onGui([&s]() { s.RepaintPageList(); });

    // Success needs every checked page changed and the save to have worked; a cancel is reported
    // ahead of either failure.
    JobOutcome o = JobOutcome::Success;
    if (r.bCancelled)
        o = JobOutcome::Cancelled;
    else if (!saved || r.nFailed > 0)
        o = JobOutcome::Failed;
    SetOutcomeText(o);
    return o;
}

JobOutcome CWaitJob::WaitCameraJob() {
    const WaitJobServices& s = *m_pServices;
    if (!s.SetAutoFocus || !s.GetDevType)
        return NotAvailable();
    onGui([&s]() { s.SetAutoFocus(true); });
    // The percentage follows elapsed time, not the camera: ten pauses of 100 ms take the text from
    // "10%" to "100%" in about a second.
    for (int i = 1; i <= 10; ++i) {
        m_sleep(std::chrono::milliseconds(100));
        SetStatusText(QString::asprintf("%d%%", i * 10));
    }
    // Read after the pause. Types 1 and 5 get a second focus before autofocus goes off, 3 and 7
    // only have it switched off, and any other type keeps the autofocus turned on above.
    const int devType = onGui([&s]() { return s.GetDevType(); });
    if (devType == 1 || devType == 5) {
        // Focus once more, then hold it where it is.
        onGui([&s]() {
            s.SetAutoFocus(true);
            s.SetAutoFocus(false);
        });
    } else if (devType == 3 || devType == 7) {
        onGui([&s]() { s.SetAutoFocus(false); });
    }
    // A fixed text, not one from m_texts, so it is the same in every language.
    SetStatusText(QStringLiteral("OK"));
    return JobOutcome::Success;
}

}  // namespace fs
