// The wait dialog's job side without a window: the dispatcher, the page loop, cancel, the job
// thread and the progress texts.

#include "app/WaitJob.h"

#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "platform/OnGui.h"
#include "tests/support/TestSupport.h"

using fs::CWaitJob;
using fs::JobOutcome;
using fs::PageSnapshot;

namespace {

// Each text is different, so the status text alone tells which field the job used.
CLanguageTexts testTexts() {
    CLanguageTexts t;
    t.m_strWaittingDlg_Success = QStringLiteral("Success");
    t.m_strWaittingDlg_Fail = QStringLiteral("Fail");
    t.m_strWaittingDlg_Cancel = QStringLiteral("Cancel");
    t.m_strWaittingDlg_Exit = QStringLiteral("Exit");
    t.m_strWaittingDlg_Waitting = QStringLiteral("Wait");
    t.m_strSetting_Caption = QStringLiteral("Setting");
    t.m_strMessageBox_PagePropSetting = QStringLiteral("Page property");
    t.m_strScanOperator_DoublePage = QStringLiteral("double");
    t.m_strScanOperator_SinglePage = QStringLiteral("single");
    t.m_strMessageBox_Click_Tooltip = QStringLiteral("OK or Cancel");
    return t;
}

// Five pages; pages 1, 3 and 4 (ids 11, 13, 14) are checked.
fs::BookSnapshot fiveBook() {
    fs::BookSnapshot b;
    // An arbitrary identity number, not a real address. The paper type test checks that it comes
    // back unchanged.
    b.book = 0xb00c;
    b.strName = QStringLiteral("Book");
    for (int i = 0; i < 5; ++i) {
        PageSnapshot p;
        p.nID = 10 + i;
        // The unchecked pages lie before and between the checked ones, so a loop that counts
        // positions instead of checked pages gives wrong numbers.
        p.bChecked = i == 1 || i == 3 || i == 4;
        p.strSourcePath = QStringLiteral("/lib/Book/Source/p%1.jpg").arg(i);
        b.pages.push_back(p);
    }
    return b;
}

// A one-shot gate a worker waits at until the test opens it.
class Gate {
public:
    // The flag changes under the mutex, so a waiter cannot test it, miss the notification and then
    // sleep for good.
    void open() {
        std::lock_guard<std::mutex> l(m_m);
        m_open = true;
        m_cv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> l(m_m);
        // The predicate covers spurious wake-ups and a gate opened before the wait began, in which
        // case the call returns at once.
        m_cv.wait(l, [this] { return m_open; });
    }

private:
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Gives each test a fresh job with its services, the fixed texts and a log. The job keeps a
// pointer to services, which is declared before it and therefore destroyed after it. Tests that
// need several jobs make their own and borrow the services.
class WaitJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        job.m_pServices = &services;
        job.m_texts = testTexts();
        services.Log = [this](const QString& s) {
            // Log lines can come from the job thread while the test owns the vector, hence the
            // lock.
            std::lock_guard<std::mutex> l(logMutex);
            log.push_back(s);
        };
        // The status text is static and outlives a job, so what an earlier test left behind has to
        // be replaced.
        CWaitJob::SetStatusText(QStringLiteral("start"));
    }
    // log and logMutex are declared after job and so are destroyed before it. A thread still
    // running at that point could log into dead members, therefore it is joined here, also when a
    // test stopped early at a failed assertion.
    void TearDown() override { job.JoinJobThread(); }

    // Runs the job on its own thread and waits for it while handling GUI events.
    void runThreaded() {
        job.StartJobThread();
        // The job may hand work to the GUI thread, which is this one, so the wait has to keep
        // handling events. A failed ASSERT leaves just this helper and not the calling test;
        // TearDown then does the join.
        ASSERT_TRUE(fs::test::waitUntil([this] { return job.IsJobReturned(); }));
        job.JoinJobThread();
    }

    fs::WaitJobServices services;
    CWaitJob job;
    std::mutex logMutex;
    std::vector<QString> log;
};

// Each mode calls its operation with the flags in the order the operation takes them, and its
// last text follows the result: a failed operation never ends with the success text.
TEST_F(WaitJobTest, DispatcherCallsEachOperationAndReportsItsResult) {
    struct Case {
        const char* name;
        int mode;
        int returned;          // what the operation returns
        const char* wantCall;  // the call as recorded
        const char* wantText;  // last status text
        JobOutcome want;
        int wantResult;        // m_nResult
    };
    // "start" as the wanted text means that the mode leaves the status text alone. Results are
    // judged per mode: auto flat takes 3 as a success, while curve fails on 1 and barcode on 2.
    // For auto flat the codes -1 and -2 are kept in m_nResult, but -5 ends as Failed with 0. Modes
    // without a job end with None.
    const std::vector<Case> cases = {
        {"auto flat -2", WMode_AutoFlat, -2, "AutoFlat 0 1 1 0 1", "start", JobOutcome::Failed, -2},
        {"auto flat -1", WMode_AutoFlat, -1, "AutoFlat 0 1 1 0 1", "start", JobOutcome::Failed, -1},
        {"auto flat -5", WMode_AutoFlat, -5, "AutoFlat 0 1 1 0 1", "start", JobOutcome::Failed, 0},
        {"auto flat ok", WMode_AutoFlat, 3, "AutoFlat 0 1 1 0 1", "start", JobOutcome::Success, 0},
        {"curve ok", WMode_AutoCurve, 0, "SetCurveDotAuto 1", "Success", JobOutcome::Success, 0},
        {"curve fails", WMode_AutoCurve, 1, "SetCurveDotAuto 1", "Fail", JobOutcome::Failed, 0},
        {"manual ok", WMode_ManualFlat, 0, "ManualFlat 0 1 1", "Success", JobOutcome::Success, 0},
        {"manual -1", WMode_ManualFlat, -1, "ManualFlat 0 1 1", "Fail", JobOutcome::Failed, 0},
        {"manual -3", WMode_ManualFlat, -3, "ManualFlat 0 1 1", "Fail", JobOutcome::Failed, 0},
        {"barcode ok", WMode_Barcode, 0, "Barcode", "Success", JobOutcome::Success, 0},
        {"barcode fails", WMode_Barcode, 2, "Barcode", "Fail", JobOutcome::Failed, 0},
        {"preview ok", WMode_FlatPreview, 0, "FlatPreview 0 a b c 0 2 1 1 0 1", "Success",
         JobOutcome::Success, 0},
        {"preview -1", WMode_FlatPreview, -1, "FlatPreview 0 a b c 0 2 1 1 0 1", "Fail",
         JobOutcome::Failed, 0},
        {"colour mode", WMode_ColorMode, 0, "ChangeCurPageColorMode 3 text Wait", "Success",
         JobOutcome::Success, 0},
        {"colour mode fails", WMode_ColorMode, -1, "ChangeCurPageColorMode 3 text Wait", "Fail",
         JobOutcome::Failed, 0},
        {"export part ok", WMode_ExportPart, fs::IDOK, "ExportPartDialog Export 0", "exported",
         JobOutcome::Success, 0},
        {"export part cancelled", WMode_ExportPart, fs::IDCANCEL, "ExportPartDialog", "Cancel",
         JobOutcome::Cancelled, 0},
        {"export selected", WMode_ExportSelected, 0, "Export 0", "exported", JobOutcome::Success, 0},
        {"export all", WMode_ExportAll, 0, "Export 1", "exported", JobOutcome::Success, 0},
        {"show text", WMode_ShowText, 0, "", "Success", JobOutcome::Success, 0},
        {"tree import", WMode_TreeImportFolder, 0, "TreeImportFolder", "Success",
         JobOutcome::Success, 0},
        {"tree import cancelled", WMode_TreeImportFolder, 1, "TreeImportFolder", "Cancel",
         JobOutcome::Cancelled, 0},
        {"mode 1", 1, 0, "", "start", JobOutcome::None, 0},
        {"mode 14", 14, 0, "", "start", JobOutcome::None, 0},
        {"mode 27", 27, 0, "", "start", JobOutcome::None, 0},
        {"mode 31", 31, 0, "", "start", JobOutcome::None, 0},
        {"mode -7", -7, 0, "", "start", JobOutcome::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaitJob::SetStatusText(QStringLiteral("start"));
        QString call;
        fs::WaitJobServices s;
        // Joins the calls with blanks, so an export after the dialog reads "ExportPartDialog
        // Export 0" and a missing or additional call shows up as a different string. The job
        // thread writes it and the test reads it after the join, so it needs no lock.
        auto rec = [&call](const QString& what) { call += (call.isEmpty() ? "" : " ") + what; };
        // Writes each bool as 0 or 1, so {false, true, true} becomes "0 1 1".
        auto flags = [](std::initializer_list<bool> f) {
            QStringList l;
            for (bool b : f)
                l << QString::number(b);
            return l.join(' ');
        };
        s.AutoFlat = [&](bool a, bool b, bool c3, bool d, bool e) {
            // The job record below holds the flags 1, 0, 1, 0, 1, but the expected call is 0 1 1 0
            // 1: the dispatcher does not simply pass them on in record order.
            rec("AutoFlat " + flags({a, b, c3, d, e}));
            return c.returned;
        };
        s.SetCurveDotAuto = [&](bool p1) {
            rec("SetCurveDotAuto " + flags({p1}));
            return c.returned;
        };
        s.ManualFlat = [&](bool a, bool b, bool c3) {
            rec("ManualFlat " + flags({a, b, c3}));
            return c.returned;
        };
        s.ProcessBarcodeRecognition = [&](CWaitJob&) {
            rec("Barcode");
            return c.returned;
        };
        s.AutoFlat_FlatPreview = [&](int z, const QString& s1, const QString& s2, const QString& s3,
                                     bool a, int two, bool b, bool c3, bool d, bool e) {
            // The fixed numbers are recorded with the rest, so the whole call must read
            // "FlatPreview 0 a b c 0 2 1 1 0 1".
            rec(QStringLiteral("FlatPreview %1 %2 %3 %4 %5 %6 %7")
                    .arg(z).arg(s1, s2, s3).arg(int(a)).arg(two)
                    .arg(flags({b, c3, d, e})));
            return c.returned;
        };
        s.ChangeCurPageColorMode = [&](int mode) {
            // Records the status text at the moment of the call, which proves that the waiting
            // text is set before the work starts and not after it.
            rec(QStringLiteral("ChangeCurPageColorMode %1 text %2").arg(mode).arg(CWaitJob::GetStatusText()));
            return c.returned;
        };
        s.ExportPartDialog = [&]() {
            // The dialog has to open on the GUI thread although the job runs on its own, which is
            // why each case is run threaded.
            EXPECT_TRUE(fs::isGuiThread());
            rec("ExportPartDialog");
            // Here the case's result is the dialog's answer: IDOK leads on to Export with all = 0,
            // IDCANCEL ends the job without an export.
            return c.returned;
        };
        s.Export = [&](CWaitJob&, bool all) {
            rec(QStringLiteral("Export %1").arg(int(all)));
            // The export writes its own closing text, and the dispatcher must not replace it with
            // the general success text.
            CWaitJob::SetStatusText(QStringLiteral("exported"));
            return JobOutcome::Success;
        };
        s.TreeImportFolder = [&](CWaitJob&) {
            rec("TreeImportFolder");
            // None from the import means that it ran through. The dispatcher turns it into Success
            // and writes the success text; just Cancelled is passed on as it is.
            return c.returned ? JobOutcome::Cancelled : JobOutcome::None;
        };

        CWaitJob j;
        j.m_pServices = &s;
        j.m_texts = testTexts();
        j.SetWaittingJob({c.mode, "a", "b", "c", 1, 0, 1, 0, 1});
        // Arrives as the argument of ChangeCurPageColorMode, the 3 in the expected call.
        j.m_nJobParam = 3;
        j.StartJobThread();
        ASSERT_TRUE(fs::test::waitUntil([&j] { return j.IsJobReturned(); }));
        // The outcome and the result are read after the join, when the job thread can no longer
        // write them.
        j.JoinJobThread();

        EXPECT_EQ(call.toStdString(), c.wantCall);
        EXPECT_EQ(CWaitJob::GetStatusText().toStdString(), c.wantText);
        EXPECT_EQ(fs::jobOutcomeName(j.m_outcome), fs::jobOutcomeName(c.want));
        EXPECT_EQ(j.m_nResult, c.wantResult);
        // Holds for the modes that do nothing as well, so the owner sees those jobs as finished
        // too.
        EXPECT_TRUE(j.m_bFinished.load());
    }
}

// Until a subsystem wires in its operation, its modes say so and fail; nothing pretends to work.
TEST_F(WaitJobTest, ModesWithoutTheirOperationReportNotAvailable) {
    const int modes[] = {WMode_AutoFlat, WMode_ImportFiles, WMode_ImportFolder, WMode_TreeImportFolder,
                         WMode_BatchFlat, WMode_ExportSelected, WMode_AutoCurve, WMode_ExportNode,
                         WMode_ExportPart, WMode_ExportAll, WMode_Barcode, WMode_ManualFlat,
                         WMode_Ocr, WMode_WaitCamera, WMode_FlatPreview, WMode_SetPaperType,
                         WMode_ColorMode, WMode_BatchColorMode, WMode_BatchRotate, WMode_BatchCrop,
                         WMode_BatchSCS, WMode_BatchRefresh, WMode_AutoFocusOn};
    for (int mode : modes) {
        SCOPED_TRACE(fs::waittingModeName(mode));
        CWaitJob::SetStatusText(QStringLiteral("start"));
        log.clear();
        CWaitJob j;
        fs::WaitJobServices none;
        // Just the log is wired; the operations stay empty, which is the state the job has to
        // notice before it calls one.
        none.Log = services.Log;
        j.m_pServices = &none;
        j.m_texts = testTexts();
        j.SetWaittingMode(mode, 1, 1, 1, 0, 0);
        // Runs the job body on the calling thread, so the results can be read right away.
        j.ProcessWaittingModeJob();
        EXPECT_EQ(j.m_outcome, JobOutcome::NotAvailable);
        EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Fail"));
        // Exactly three lines: the End line must be written even though the mode failed, and the
        // reason stands between the two.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0], QStringLiteral("ProcessWaittingModeJob() begin"));
        EXPECT_TRUE(log[1].contains(QLatin1String("not available")));
        EXPECT_EQ(log[2], QStringLiteral("ProcessWaittingModeJob() End"));
    }
}

// A job body that reports a failure or a cancel after writing the success text does not end on it.
TEST_F(WaitJobTest, UnsuccessfulJobNeverEndsOnTheSuccessText) {
    for (JobOutcome o : {JobOutcome::Failed, JobOutcome::Cancelled, JobOutcome::Success}) {
        // The body writes the success text itself, as a real job might do just before it finds out
        // that it failed. The dispatcher must then overwrite it according to the returned outcome
        // and leave it standing for Success alone.
        services.ImportFilesJob = [o](CWaitJob& j) {
            CWaitJob::SetStatusText(j.m_texts.m_strWaittingDlg_Success);
            return o;
        };
        job.m_nWaittingMode = WMode_ImportFiles;
        job.ProcessWaittingModeJob();
        const char* want = o == JobOutcome::Failed ? "Fail" : o == JobOutcome::Cancelled ? "Cancel" : "Success";
        EXPECT_EQ(CWaitJob::GetStatusText().toStdString(), want);
    }
}

// A new job has mode -1 until a setter is called. It returns before the begin line is logged, so
// an unset job leaves no trace.
TEST_F(WaitJobTest, ModeMinusOneRunsNothingNotEvenTheLog) {
    job.ProcessWaittingModeJob();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(job.m_outcome, JobOutcome::None);
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("start"));
}

// The batch loop runs the page operation on the checked pages only, in page order, on the job
// thread, with the book taken on the GUI thread, and counts "k/n" after each page.
TEST_F(WaitJobTest, BatchLoopRunsCheckedPagesInOrderAndCounts) {
    services.SelectedBookPages = [] {
        EXPECT_TRUE(fs::isGuiThread());
        return std::optional<fs::BookSnapshot>(fiveBook());
    };
    std::vector<QString> seen;
    services.RotatePage = [&](const PageSnapshot& p, int op) {
        EXPECT_FALSE(fs::isGuiThread());
        // Captures the text as it stands before the page is done. The count moves on after the
        // operation returns, so the first page still sees "start" and the second sees "1/3".
        seen.push_back(QStringLiteral("%1 op%2 after '%3'").arg(p.nID).arg(op).arg(CWaitJob::GetStatusText()));
        return true;
    };
    job.m_nWaittingMode = WMode_BatchRotate;
    job.m_nRotateOp = 2;
    runThreaded();
    // The total is 3, the checked pages, and not the five pages of the book. The ids 10 and 12 are
    // unchecked and neither run nor count.
    EXPECT_EQ(seen, (std::vector<QString>{"11 op2 after 'start'", "13 op2 after '1/3'",
                                          "14 op2 after '2/3'"}));
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("3/3"));
    EXPECT_EQ(job.m_outcome, JobOutcome::Success);
}

// Every batch mode hands its own parameters to its page operation.
TEST_F(WaitJobTest, BatchModesPassTheirParameters) {
    services.SelectedBookPages = [] { return std::optional<fs::BookSnapshot>(fiveBook()); };
    QStringList calls;
    services.ChangePageColorMode = [&](const PageSnapshot& p, int m) {
        calls << QStringLiteral("colour %1 %2").arg(p.nID).arg(m);
        return true;
    };
    services.CropPageMargins = [&](const PageSnapshot& p, int op, int l, int r, int t, int b) {
        calls << QStringLiteral("crop %1 %2 %3 %4 %5 %6").arg(p.nID).arg(op).arg(l).arg(r).arg(t).arg(b);
        return true;
    };
    services.SaturationContrastSharpenPage = [&](const PageSnapshot& p, int s, int c, int sh) {
        calls << QStringLiteral("scs %1 %2 %3 %4").arg(p.nID).arg(s).arg(c).arg(sh);
        return true;
    };
    services.TouchPageFiles = [&](const PageSnapshot& p) {
        calls << QStringLiteral("touch %1").arg(p.nID);
        return true;
    };
    // The last call is compared, which belongs to id 14, the last checked page. The number of
    // calls is checked separately.
    const std::vector<std::pair<int, QString>> cases = {
        {WMode_BatchColorMode, "colour 14 4"},
        {WMode_BatchCrop, "crop 14 1 5 6 7 8"},
        {WMode_BatchSCS, "scs 14 -10 20 3"},
        {WMode_BatchRefresh, "touch 14"},
    };
    for (const auto& [mode, last] : cases) {
        calls.clear();
        CWaitJob j;
        j.m_pServices = &services;
        j.m_texts = testTexts();
        j.m_nWaittingMode = mode;
        j.m_nJobParam = 4;
        j.m_nMarginOp = 1;
        // The rectangle is ordered left, top, right, bottom, but the operation takes left, right,
        // top, bottom. With four different values {5, 7, 6, 8} must arrive as 5 6 7 8, and a
        // swapped pair would be noticed.
        j.m_rcMargins = {5, 7, 6, 8};  // left, top, right, bottom
        j.m_nSaturation = -10;
        j.m_nContrast = 20;
        j.m_nSharpness = 3;
        j.ProcessWaittingModeJob();
        // Has to be an ASSERT, since last() on an empty list is not allowed.
        ASSERT_EQ(calls.size(), 3) << fs::waittingModeName(mode);
        EXPECT_EQ(calls.last(), last);
        EXPECT_EQ(j.m_outcome, JobOutcome::Success);
    }
}

// A cancel while a page is being processed lets that page finish, leaves the rest untouched and
// ends with the cancel text.
TEST_F(WaitJobTest, CancelMidLoopStopsBeforeTheNextPage) {
    services.SelectedBookPages = [] { return std::optional<fs::BookSnapshot>(fiveBook()); };
    Gate release;
    std::atomic<bool> inSecond{false};
    std::vector<int> processed;
    services.RotatePage = [&](const PageSnapshot& p, int) {
        // Id 13 is the second of the three checked pages. The worker reports that it is inside the
        // operation and then waits at the gate, so the cancel certainly falls in the middle of a
        // page.
        if (p.nID == 13) {
            inSecond.store(true);
            release.wait();
        }
        processed.push_back(p.nID);
        return true;
    };
    job.m_nWaittingMode = WMode_BatchRotate;
    job.StartJobThread();
    // The job takes the book on the GUI thread first: keep handling events while waiting.
    ASSERT_TRUE(fs::test::waitUntil([&] { return inSecond.load(); }));
    job.RequestCancel();
    // Must be read before the gate opens. Afterwards the worker goes on and replaces this text
    // with the final cancel text.
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Exit"));
    // Without this the worker would stay at the gate and the join could not return.
    release.open();
    ASSERT_TRUE(fs::test::waitUntil([this] { return job.IsJobReturned(); }));
    job.JoinJobThread();
    // Page 13 was running when the cancel came and is still completed; 14 is not begun.
    EXPECT_EQ(processed, (std::vector<int>{11, 13}));
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Cancel"));
    EXPECT_EQ(job.m_outcome, JobOutcome::Cancelled);
    EXPECT_TRUE(job.m_bFinished.load());
}

TEST_F(WaitJobTest, BatchLoopEdgeCases) {
    // Describes one run of the refresh loop: the book it is given, how the page operation answers,
    // whether the cancel flag is already set, and the text, outcome and number of operation calls
    // expected at the end.
    struct Case {
        const char* name;
        std::optional<fs::BookSnapshot> book;
        std::function<bool(const PageSnapshot&)> op;
        bool cancelFirst;
        const char* wantText;
        JobOutcome want;
        int wantCalls;
    };
    fs::BookSnapshot noneChecked = fiveBook();
    for (auto& p : noneChecked.pages)
        p.bChecked = false;
    fs::BookSnapshot empty = fiveBook();
    empty.pages.clear();
    const auto ok = [](const PageSnapshot&) { return true; };
    // Nothing to do is neither success nor failure: without a book, pages or checked pages the
    // outcome stays None and the text untouched. The failing page 13 still leads to three calls,
    // so page 14 is processed, and the job as a whole then ends as Failed.
    const std::vector<Case> cases = {
        {"no book", std::nullopt, ok, false, "start", JobOutcome::None, 0},
        {"book without pages", empty, ok, false, "start", JobOutcome::None, 0},
        {"nothing checked", noneChecked, ok, false, "start", JobOutcome::None, 0},
        // A failing page does not stop the loop, but the job does not end as a success.
        {"second page fails", fiveBook(), [](const PageSnapshot& p) { return p.nID != 13; }, false,
         "Fail", JobOutcome::Failed, 3},
        {"cancelled before the start", fiveBook(), ok, true, "Cancel", JobOutcome::Cancelled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaitJob::SetStatusText(QStringLiteral("start"));
        int calls = 0;
        services.SelectedBookPages = [&c] { return c.book; };
        services.TouchPageFiles = [&](const PageSnapshot& p) {
            ++calls;
            return c.op(p);
        };
        CWaitJob j;
        j.m_pServices = &services;
        j.m_texts = testTexts();
        j.m_nWaittingMode = WMode_BatchRefresh;
        // Sets the flag directly instead of calling RequestCancel, which would also write the exit
        // text. The job must respect a flag set before it starts and not clear it.
        j.m_bCancel.store(c.cancelFirst);
        j.ProcessWaittingModeJob();
        EXPECT_EQ(calls, c.wantCalls);
        EXPECT_EQ(CWaitJob::GetStatusText().toStdString(), c.wantText);
        EXPECT_EQ(j.m_outcome, c.want);
    }
}

// Page properties: the question names the page type; the pages change by identity on the GUI
// thread, and the model is saved even when the loop was cancelled.
TEST_F(WaitJobTest, SetPaperTypeAsksAndChangesCheckedPages) {
    // Each case gives the requested type, the user's answer and what goes wrong on the way. A
    // cancel before the loop and one inside it differ in wantSaved: declining saves nothing,
    // stopping after the first page saves the change already made.
    struct Case {
        const char* name;
        std::uint8_t p1;
        int answer;
        bool saveOk;
        bool cancelInLoop;
        const char* wantQuestion;
        std::vector<int> wantChanged;
        const char* wantText;
        JobOutcome want;
        bool wantSaved;
    };
    // The question is put together from the texts: "Page property", a colon, "double" for 1 or
    // "single" for 0, a question mark, and the click hint on a second line.
    const std::vector<Case> cases = {
        {"double, OK", 1, fs::IDOK, true, false, "Page property:double?\nOK or Cancel", {11, 13, 14},
         "Success", JobOutcome::Success, true},
        {"single, OK", 0, fs::IDOK, true, false, "Page property:single?\nOK or Cancel", {11, 13, 14},
         "Success", JobOutcome::Success, true},
        {"declined", 1, fs::IDCANCEL, true, false, "Page property:double?\nOK or Cancel", {}, "Cancel",
         JobOutcome::Cancelled, false},
        {"save fails", 1, fs::IDOK, false, false, "Page property:double?\nOK or Cancel", {11, 13, 14},
         "Fail", JobOutcome::Failed, true},
        {"cancel after the first page", 1, fs::IDOK, true, true, "Page property:double?\nOK or Cancel",
         {11}, "Cancel", JobOutcome::Cancelled, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> changed;
        bool saved = false;
        QString asked;
        CWaitJob j;
        services.SelectedBookPages = [] { return std::optional<fs::BookSnapshot>(fiveBook()); };
        services.SetPagePaperType = [&](quintptr book, int id, bool paperType, int scanType) {
            EXPECT_TRUE(fs::isGuiThread());
            EXPECT_EQ(book, quintptr(0xb00c));
            EXPECT_EQ(paperType, c.p1 != 0);
            // The two values run opposite to each other: double is paperType true with scanType 0,
            // single is false with scanType 1.
            EXPECT_EQ(scanType, c.p1 ? 0 : 1);
            changed.push_back(id);
            // Cancels from inside the first change. That change still counts, so {11} is the
            // expected list, and the loop stops before id 13.
            if (c.cancelInLoop)
                j.RequestCancel();
            return true;
        };
        services.SaveAll = [&] {
            EXPECT_TRUE(fs::isGuiThread());
            saved = true;
            // When saving fails, the outcome is Failed even though all three pages were changed.
            return c.saveOk;
        };
        j.m_pServices = &services;
        j.m_texts = testTexts();
        j.m_ask = [&](const QString& title, const QString& text, bool showCancel, int icon) {
            EXPECT_EQ(title, QStringLiteral("Setting"));
            EXPECT_EQ(icon, 0);
            EXPECT_TRUE(showCancel);
            asked = text;
            // Stands in for the message box and returns the user's choice, so the test needs no
            // window.
            return c.answer;
        };
        j.SetWaittingMode(WMode_SetPaperType, c.p1, 1, 1, 0, 0);
        // The scan type comes from this field and not from the mode's flags, so it has to be set
        // to match p1.
        j.m_nScanPaperType = c.p1 ? 0 : 1;
        j.StartJobThread();
        ASSERT_TRUE(fs::test::waitUntil([&j] { return j.IsJobReturned(); }));
        j.JoinJobThread();
        EXPECT_EQ(asked.toStdString(), c.wantQuestion);
        EXPECT_EQ(changed, c.wantChanged);
        EXPECT_EQ(saved, c.wantSaved);
        EXPECT_EQ(CWaitJob::GetStatusText().toStdString(), c.wantText);
        EXPECT_EQ(j.m_outcome, c.want);
    }
}

// Unlike the batch loops, which end with None and leave the text alone when nothing is checked,
// this mode ends as a cancel.
TEST_F(WaitJobTest, SetPaperTypeWithoutCheckedPagesEndsWithCancelAndAsksNothing) {
    fs::BookSnapshot b = fiveBook();
    for (auto& p : b.pages)
        p.bChecked = false;
    services.SelectedBookPages = [&b] { return std::optional<fs::BookSnapshot>(b); };
    // The change and the save are wired although neither should be needed; with an operation
    // absent the job could end as not available and the test would prove nothing about the pages.
    services.SetPagePaperType = [](quintptr, int, bool, int) { return true; };
    services.SaveAll = [] { return true; };
    bool asked = false;
    job.m_ask = [&](const QString&, const QString&, bool, int) {
        asked = true;
        return fs::IDOK;
    };
    job.m_nWaittingMode = WMode_SetPaperType;
    job.ProcessWaittingModeJob();
    EXPECT_FALSE(asked);
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Cancel"));
    EXPECT_EQ(job.m_outcome, JobOutcome::Cancelled);
}

// Focusing takes ten steps of 100 ms and then fixes or keeps the focus by device type.
TEST_F(WaitJobTest, WaitCameraFocusesForOneSecondByDeviceType) {
    // The first "on" is common to the six types. Types 1 and 5 add another "on" and then "off", 3
    // and 7 just the "off", while 2 and 0 keep the focus on.
    const std::vector<std::pair<int, QString>> cases = {
        {1, "on on off"}, {5, "on on off"}, {3, "on off"}, {7, "on off"}, {2, "on"}, {0, "on"}};
    for (const auto& [devType, want] : cases) {
        SCOPED_TRACE(devType);
        QStringList focus;
        services.SetAutoFocus = [&](bool on) {
            EXPECT_TRUE(fs::isGuiThread());
            focus << (on ? "on" : "off");
        };
        // The init capture makes a copy under the same name, because C++17 does not let a lambda
        // capture a structured binding directly.
        services.GetDevType = [devType = devType] { return devType; };
        std::vector<QString> steps;
        CWaitJob j;
        j.m_pServices = &services;
        j.m_texts = testTexts();
        // Replaces the real sleep, so the test does not take a second per device, and notes the
        // text shown before each step.
        j.m_sleep = [&](std::chrono::milliseconds d) {
            steps.push_back(QStringLiteral("%1ms after '%2'").arg(d.count()).arg(CWaitJob::GetStatusText()));
        };
        CWaitJob::SetStatusText(QStringLiteral("start"));
        j.m_nWaittingMode = WMode_WaitCamera;
        j.StartJobThread();
        ASSERT_TRUE(fs::test::waitUntil([&j] { return j.IsJobReturned(); }));
        j.JoinJobThread();
        ASSERT_EQ(steps.size(), 10u);
        EXPECT_EQ(steps[0], QStringLiteral("100ms after 'start'"));
        // Each step adds ten percent after its sleep: the first sleep still sees "start", the
        // tenth sees 90%.
        EXPECT_EQ(steps[9], QStringLiteral("100ms after '90%'"));
        EXPECT_EQ(focus.join(' '), want);
        EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("OK"));
    }
}

// Returned and finished are two different states: here the thread has ended but m_bFinished stays
// false. Code that waits for the thread has to use IsJobReturned.
TEST_F(WaitJobTest, AutoFocusOnLeavesTheJobUnfinished) {
    int calls = 0;
    services.SetAutoFocus = [&](bool on) {
        EXPECT_TRUE(on);
        ++calls;
    };
    job.m_nWaittingMode = WMode_AutoFocusOn;
    runThreaded();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(job.IsJobReturned());
    EXPECT_FALSE(job.m_bFinished.load());
}

// A job that throws ends as a failure; the thread still returns.
TEST_F(WaitJobTest, ThrowingJobEndsAsFailure) {
    // The explicit return type is needed: a body that just throws would be deduced as void, which
    // does not fit the function's type.
    services.OcrJob = [](CWaitJob&) -> JobOutcome { throw std::runtime_error("engine gone"); };
    job.m_nWaittingMode = WMode_Ocr;
    runThreaded();
    EXPECT_EQ(job.m_outcome, JobOutcome::Failed);
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Fail"));
    EXPECT_TRUE(job.m_bFinished.load());
    std::lock_guard<std::mutex> l(logMutex);
    ASSERT_FALSE(log.empty());
    // The exception's text has to be in the last log line, so nothing may be logged after it, not
    // even an End line.
    EXPECT_TRUE(log.back().contains(QLatin1String("engine gone")));
}

// Setting the cancel flag is enough for a page loop, which looks at it between pages. Modes whose
// work runs inside a longer call need an additional stop: text recognition and export of
// everything call StopOcr, the tree import calls CancelImportFolder, and batch rotate calls
// neither.
TEST_F(WaitJobTest, CancelStopsWhatTheModeNeedsStopped) {
    struct Case {
        int mode;
        int wantStopOcr;
        int wantCancelImport;
    };
    for (const Case c : {Case{WMode_Ocr, 1, 0}, Case{WMode_ExportAll, 1, 0},
                         Case{WMode_TreeImportFolder, 0, 1}, Case{WMode_BatchRotate, 0, 0}}) {
        SCOPED_TRACE(c.mode);
        int stop = 0, cancelImport = 0;
        services.StopOcr = [&] { ++stop; };
        services.CancelImportFolder = [&] { ++cancelImport; };
        CWaitJob j;
        j.m_pServices = &services;
        j.m_texts = testTexts();
        j.m_nWaittingMode = c.mode;
        // No job is running here; the request alone has to set the flag, call the hook for the
        // mode and show the exit text.
        j.RequestCancel();
        EXPECT_TRUE(j.m_bCancel.load());
        EXPECT_EQ(stop, c.wantStopOcr);
        EXPECT_EQ(cancelImport, c.wantCancelImport);
        EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Exit"));
    }
}

TEST_F(WaitJobTest, ParametersFromModeAndJobRecord) {
    CWaitJob j;
    EXPECT_EQ(j.m_nWaittingMode, -1);
    EXPECT_EQ((std::vector<int>{j.m_bParam1, j.m_bParam2, j.m_bParam3, j.m_bParam4, j.m_bParam5}),
              (std::vector<int>{1, 1, 1, 0, 0}));
    // The record's numbers are cut to their low byte and not turned into 0 or 1: 0x101 becomes 1,
    // 0x200 becomes 0, and 3 and 0xff stay as they are. So a nonzero value such as 0x200 can end
    // up as a cleared flag.
    j.SetWaittingJob({WMode_FlatPreview, "src", "left", "right", 0x101, 0x200, 3, 0, 0xff});
    EXPECT_EQ(j.m_nWaittingMode, WMode_FlatPreview);
    EXPECT_EQ((std::vector<int>{j.m_bParam1, j.m_bParam2, j.m_bParam3, j.m_bParam4, j.m_bParam5}),
              (std::vector<int>{1, 0, 3, 0, 0xff}));
    // The mode setter keeps the strings.
    j.SetWaittingMode(WMode_ManualFlat, 0, 1, 0, 1, 0);
    EXPECT_EQ(j.m_nWaittingMode, WMode_ManualFlat);
    EXPECT_EQ(j.m_strParam1, QStringLiteral("src"));
    EXPECT_EQ(j.m_strParam3, QStringLiteral("right"));
    EXPECT_EQ((std::vector<int>{j.m_bParam1, j.m_bParam2, j.m_bParam3, j.m_bParam4, j.m_bParam5}),
              (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST_F(WaitJobTest, ProgressTexts) {
    // With a single file the text is the bare percentage; the file count is added once there is
    // more than one.
    job.m_nTotalFiles = 1;
    OcrProgressCallback(45, 0, job.CallbackUser());
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("45%"));
    job.m_nTotalFiles = 3;
    // The file index starts at 0 while the text counts from 1, so index 1 of 3 is shown as
    // "(2/3)".
    OcrFileIndexCallback(1, job.CallbackUser());
    OcrProgressCallback(45, 0, job.CallbackUser());
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("45% (2/3)"));
    // The second argument tells the end: with 0 the percentage is shown, with 1 the success text
    // takes its place.
    OcrProgressCallback(100, 1, job.CallbackUser());
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Success"));

    // Type 2 skips a percentage it has just shown; type 1 is the end.
    CWaitJob::s_nLastPercent = -1;
    // The type comes first and the percentage second here. The last percentage is static and
    // shared between jobs; it was reset to -1 so that 0 counts as new and is shown.
    SdkOcrProgressCallback(2, 0, job.CallbackUser());
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("0%"));
    // A different text makes the skip visible: if the repeated 0 were written again, "other" would
    // be gone.
    CWaitJob::SetStatusText(QStringLiteral("other"));
    SdkOcrProgressCallback(2, 0, job.CallbackUser());
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("other"));
    SdkOcrProgressCallback(2, 30, job.CallbackUser());
    // No file count is added although m_nTotalFiles is still 3; this callback shows just the
    // percentage.
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("30%"));
    SdkOcrProgressCallback(1, 100, job.CallbackUser());
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Success"));

    // Without a user pointer the callbacks do nothing.
    CWaitJob::SetStatusText(QStringLiteral("kept"));
    OcrProgressCallback(10, 0, nullptr);
    OcrFileIndexCallback(5, nullptr);
    SdkOcrProgressCallback(2, 77, nullptr);
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("kept"));
}

TEST(WaitJobText, FirstTextByLanguage) {
    EXPECT_EQ(fs::firstStatusText(QStringLiteral("中文")), QStringLiteral("处理中..."));
    // The comparison is exact: an empty string and the Chinese name with a trailing blank both get
    // the English text.
    for (const char* other : {"English", "", "Chinese", "中文 "})
        EXPECT_EQ(fs::firstStatusText(QString::fromUtf8(other)), QStringLiteral("Processing...")) << other;
}

// Workers and callbacks write the status text while the GUI thread reads it (the thread
// sanitizer build checks the locking).
TEST_F(WaitJobTest, StatusTextIsSharedSafely) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([w, &stop] {
            // The writers run until they are told to stop, so reads and writes overlap however the
            // threads are scheduled. w is captured by value because the loop variable changes
            // while the threads start.
            for (int i = 0; !stop.load(); ++i)
                CWaitJob::SetStatusText(QStringLiteral("w%1 %2").arg(w).arg(i));
        });
    // Accepts the initial text or one complete text of one writer, such as "w2 17". A mixture of
    // two writes or a cut text does not match and counts as malformed.
    const QRegularExpression whole(QStringLiteral("^(start|w[0-2] [0-9]+)$"));
    int fromWriters = 0, malformed = 0;
    // Read until the writers have been seen many times (bounded, so a broken setter fails).
    for (int i = 0; i < 5'000'000 && fromWriters < 200; ++i) {
        const QString t = CWaitJob::GetStatusText();
        fromWriters += t.startsWith('w') ? 1 : 0;
        malformed += whole.match(t).hasMatch() ? 0 : 1;
    }
    // Has to come before the joins, as the writers' loops have no other end.
    stop.store(true);
    for (auto& t : writers)
        t.join();
    // Makes sure that the reads really met the writers; otherwise zero malformed texts could just
    // mean that "start" was read throughout.
    EXPECT_GE(fromWriters, 200);
    EXPECT_EQ(malformed, 0);
}

// A job that waits for the GUI thread (onGui) while the owner waits for the job does not lock up.
TEST_F(WaitJobTest, JoinWhileTheJobUsesTheGuiThread) {
    services.ExportNodes = [](CWaitJob&) {
        // The short sleep makes it likely that the owner is already inside JoinJobThread when the
        // job asks for the GUI thread, which is the case that could lock up.
        QThread::msleep(20);
        return fs::onGui([] { return JobOutcome::Success; });
    };
    job.m_nWaittingMode = WMode_ExportNode;
    job.StartJobThread();
    // Called at once, without waiting for the job to return first. The join itself must handle the
    // work posted to the GUI thread: if it simply blocked, the job would wait for this thread and
    // this thread for the job.
    job.JoinJobThread();
    EXPECT_FALSE(job.IsJobThreadRunning());
    EXPECT_EQ(job.m_outcome, JobOutcome::Success);
}

}  // namespace
