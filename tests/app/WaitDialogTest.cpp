// The wait dialog with its window: questions from the job, close requests, the status text on
// screen, cancel, the result offer, and the job thread's end before DoModal returns.

#include "app/Dlg_Waitting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

#include "platform/Paths.h"
#include "platform/ShellOpen.h"
#include "tests/support/TestSupport.h"
#include "ui/MessageBox.h"

using fs::CWaitJob;
using fs::JobOutcome;
using fs::PageSnapshot;

namespace {

// Set when the thread that filled it ends (thread-local objects die before join returns).
struct ExitMark {
    // Stays null in a thread that never sets it, so that thread's end touches nothing. A thread
    // that does set it must end before the flag it points to goes out of scope.
    std::atomic<bool>* flag = nullptr;
    ~ExitMark() {
        if (flag)
            flag->store(true);
    }
};
// Every thread gets its own copy. A job that writes to it marks the job thread, not the GUI thread
// where the test body runs.
thread_local ExitMark t_exitMark;

// Gives null when no modal widget is active and also when the active one is the wait dialog
// itself, because the cast fails. Steps can therefore poll it to learn that a question is on
// screen.
CDlg_MessageBox* openBox() {
    return qobject_cast<CDlg_MessageBox*>(QApplication::activeModalWidget());
}

class WaitDialogTest : public ::testing::Test {
protected:
    // The status text is static and outlives a dialog, so it is set to a known value before each
    // test; otherwise a text left by the test before could satisfy a wait too early. The path
    // instance is also replaced before the dialog is constructed.
    void SetUp() override {
        fs::CPaths::setInstance(fs::CPaths(home.path(), fs::test::resourceDir()));
        CWaitJob::SetStatusText(QStringLiteral("start"));
        dlg = std::make_unique<CDlg_Waitting>();
        dlg->m_pServices = &services;
        dlg->m_texts.m_strWaittingDlg_Success = QStringLiteral("Success");
        dlg->m_texts.m_strWaittingDlg_Fail = QStringLiteral("Fail");
        dlg->m_texts.m_strWaittingDlg_Cancel = QStringLiteral("Cancel");
        dlg->m_texts.m_strWaittingDlg_Exit = QStringLiteral("Exit");
        dlg->m_texts.m_strMessageBox_Tooltip = QStringLiteral("Tip");
        dlg->m_texts.m_strMessageBox_OKOpenFileElseCancel = QStringLiteral("Open it?");
    }
    // The release comes first so that a job still looping on it can end before the dialog is
    // destroyed. The responder and the opener are not part of the fixture and would carry over
    // into the next test if they were not emptied here.
    void TearDown() override {
        release.store(true);
        dlg.reset();
        fs::setMessageBoxResponder({});
        fs::setFileOpener({});
    }

    // One step of a script played inside the dialog's modal loop: when ready holds (and afterMs
    // have passed since the step before), act runs once. Steps never wait inside themselves, so
    // the modal loops they cause (message boxes) are left to the event loop.
    struct Step {
        // An empty function counts as ready, which leaves afterMs as the sole condition.
        std::function<bool()> ready;
        std::function<void()> act;
        int afterMs = 0;
    };

    // Runs DoModal while a timer plays the steps. A dialog that does not close within the limit
    // fails the test instead of hanging it.
    int runModal(std::vector<Step> steps) {
        // Index of the next step to play. The timer's lambda holds it and the steps by reference;
        // both live until runModal returns, and so does the timer.
        std::size_t next = 0;
        QElapsedTimer since;
        since.start();
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // A tick plays at most one step. If the time is not up, ready is not even called; the
            // next tick, 5 ms later, tries again.
            if (next >= steps.size() || since.elapsed() < steps[next].afterMs)
                return;
            if (steps[next].ready && !steps[next].ready())
                return;
            // The function is copied and the index moved on before act runs, so the step already
            // counts as played whatever act sets off in the dialog.
            const std::function<void()> act = steps[next++].act;
            // Restarted before act, so the next step's afterMs includes the time this act takes.
            since.restart();
            act();
        });
        driver.start();
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Frees both kinds of job used here: those that poll release and those that poll
        // m_bCancel. Without that, DoModal would still wait for the job thread after the loop had
        // ended.
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the wait dialog did not close";
            release.store(true);
            dlg->m_bCancel.store(true);
            // The qualified call goes straight to QDialog, past any handling the dialog's own
            // class adds to close requests.
            dlg->QDialog::done(0);
        });
        watchdog.start(120000);
        const int r = dlg->DoModal();
        // A dialog that closes before a step became ready leaves next short of the count. The
        // checks in the test body would then look at values the step never filled in.
        EXPECT_EQ(next, steps.size()) << "steps left unplayed";
        return r;
    }

    // A job that waits until the test releases it, without using the GUI thread.
    std::function<JobOutcome(CWaitJob&)> waitingJob(const QString& text = {}) {
        // Runs on the job thread, so it touches just the atomic flag and the static status text.
        // The text is captured by value because the argument is gone by the time the job starts.
        return [this, text](CWaitJob&) {
            if (!text.isEmpty())
                CWaitJob::SetStatusText(text);
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return JobOutcome::Success;
        };
    }

    QTemporaryDir home;
    // The dialog holds a pointer to this object, which is why tests can fill in the functions
    // after SetUp has made the dialog. Declared before dlg so that it is destroyed after it.
    fs::WaitJobServices services;
    std::unique_ptr<CDlg_Waitting> dlg;
    // Written by the GUI thread and polled by the job thread, hence atomic.
    std::atomic<bool> release{false};
};

TEST(WaitDialogPlace, CentredOnItsOwnerWindowNotTheScreen) {
    QWidget owner;
    owner.setGeometry(40, 60, 700, 500);
    owner.show();
    // Another window of the program is the active one.
    QWidget other;
    other.setGeometry(900, 500, 300, 200);
    other.show();
    other.activateWindow();
    // Until the other window is really active, a dialog centred on the active window could pass as
    // well.
    ASSERT_TRUE(fs::test::waitUntil([&] { return QApplication::activeWindow() == &other; }));
    CDlg_Waitting dlg(&owner);
    dlg.PlaceOverOwner();
    // Leaves two pixels for rounding and odd sizes. Without window frames the owner's centre is
    // (389, 309) and the other window's (1049, 599), so a dialog placed over the wrong window
    // misses by far more.
    EXPECT_LE((dlg.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2)
        << "dialog at " << dlg.x() << "," << dlg.y();
}

TEST_F(WaitDialogTest, JobQuestionsAreAnsweredWhileTheDialogRuns) {
    int first = 0, second = 0;
    // Runs on the job thread, where askUser holds the job until the box is answered. The second
    // question thus appears only after the first has its answer, and both results can be read once
    // runModal is back.
    services.ExportNodes = [&](CWaitJob&) {
        first = fs::askUser(QStringLiteral("Export"), QStringLiteral("Overwrite?"), true, 1);
        second = fs::askUser(QStringLiteral("Export"), QStringLiteral("Go on?"), true, 0);
        return JobOutcome::Success;
    };
    dlg->m_nWaittingMode = WMode_ExportNode;
    bool dialogShownMeanwhile = false;
    QString firstText;
    // The second step compares the text, not just the presence of a box, so it cannot act on the
    // first question.
    const int r = runModal({
        {[] { return openBox() != nullptr; },
         [&] {
             dialogShownMeanwhile = dlg->isVisible();
             firstText = openBox()->m_strText;
             openBox()->m_btnCancel.click();
         }},
        {[] { return openBox() && openBox()->m_strText == QStringLiteral("Go on?"); },
         [] { openBox()->m_btnOK.click(); }},
    });
    EXPECT_EQ(r, fs::IDOK);
    EXPECT_TRUE(dialogShownMeanwhile);
    EXPECT_EQ(firstText, QStringLiteral("Overwrite?"));
    EXPECT_EQ(first, fs::IDCANCEL);
    EXPECT_EQ(second, fs::IDOK);
    EXPECT_EQ(dlg->m_outcome, JobOutcome::Success);
    EXPECT_FALSE(dlg->isVisible());
}

// The page-property job asks with the program's message box over the wait dialog and applies the
// answer to the checked pages.
TEST_F(WaitDialogTest, PagePropertiesAskThroughTheMessageBox) {
    fs::BookSnapshot book;
    book.book = 77;
    // Pages get the ids 10, 11 and 12, and the middle one is unchecked, so a job that ignored the
    // check marks would also report 11.
    for (int i = 0; i < 3; ++i) {
        PageSnapshot p;
        p.nID = 10 + i;
        p.bChecked = i != 1;
        book.pages.push_back(p);
    }
    services.SelectedBookPages = [&book] { return std::optional<fs::BookSnapshot>(book); };
    std::vector<int> changed;
    services.SetPagePaperType = [&changed](quintptr b, int id, bool paperType, int scanType) {
        EXPECT_EQ(b, quintptr(77));
        EXPECT_TRUE(paperType);
        EXPECT_EQ(scanType, 0);
        changed.push_back(id);
        return true;
    };
    int saves = 0;
    // Counts the call and reports success, since the count is above zero from the first call on.
    services.SaveAll = [&saves] { return ++saves > 0; };
    dlg->m_texts.m_strSetting_Caption = QStringLiteral("Setting");
    dlg->m_texts.m_strMessageBox_PagePropSetting = QStringLiteral("Page type");
    dlg->m_texts.m_strScanOperator_DoublePage = QStringLiteral("double page");
    dlg->m_texts.m_strMessageBox_Click_Tooltip = QStringLiteral("OK to go on");
    dlg->SetWaittingMode(WMode_SetPaperType, 1, 1, 1, 0, 0);
    dlg->m_nScanPaperType = 0;
    QString title, text;
    runModal({{[] { return openBox() != nullptr; },
               [&] {
                   title = openBox()->m_strTitle;
                   text = openBox()->m_strText;
                   QTest::mouseClick(&openBox()->m_btnOK, Qt::LeftButton);
               }}});
    EXPECT_EQ(title, QStringLiteral("Setting"));
    // Built from three of the texts set above: the setting, a colon, the page type and a question
    // mark, then the hint on a new line.
    EXPECT_EQ(text, QStringLiteral("Page type:double page?\nOK to go on"));
    EXPECT_EQ(changed, (std::vector<int>{10, 12}));
    // One save covers both changed pages; saving after each page would give 2.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(dlg->m_outcome, JobOutcome::Success);
    EXPECT_EQ(dlg->ShownStatusText(), QStringLiteral("Success"));
}

TEST_F(WaitDialogTest, CloseRequestsWaitForTheJobAndTheDialogClosesItself) {
    services.ExportNodes = waitingJob();
    dlg->m_nWaittingMode = WMode_ExportNode;
    bool stayed = false;
    runModal({
        {[&] { return dlg->isVisible(); },
         [&] {
             // The job is still looping while these arrive: a window close, keys sent to the
             // dialog, keys sent to its Cancel button, and a direct reject. The button gets keys
             // too because it may treat them differently from the dialog.
             dlg->close();
             QTest::keyClick(dlg.get(), Qt::Key_Escape);
             QTest::keyClick(dlg.get(), Qt::Key_Return);
             QTest::keyClick(&dlg->m_btnCancel, Qt::Key_Escape);
             QTest::keyClick(&dlg->m_btnCancel, Qt::Key_Enter);
             dlg->reject();
         }},
        {{},
         [&] {
             // Checked 150 ms later so that events queued by the requests have been handled.
             // m_bCancel must still be false: a refused close request is not a cancel.
             stayed = dlg->isVisible() && !dlg->IsJobReturned() && !dlg->m_bCancel.load();
             release.store(true);
         },
         150},
    });
    EXPECT_TRUE(stayed);
    // No step asks for a close after the release, so the dialog has ended by itself.
    EXPECT_TRUE(dlg->m_bFinished.load());
    EXPECT_EQ(dlg->m_outcome, JobOutcome::Success);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(WaitDialogTest, StatusTextWrittenByTheJobAppearsInTheDialog) {
    services.ExportNodes = waitingJob(QStringLiteral("7/9"));
    dlg->m_nWaittingMode = WMode_ExportNode;
    int lightPixels = 0;
    // Waits for the text to get from the job thread to the window before looking at pixels.
    runModal({{[&] { return dlg->ShownStatusText() == QStringLiteral("7/9"); },
                [&] {
                    // Taken before the release, while the dialog is certain to be on screen.
                    const QImage shot = dlg->grab().toImage();
                    const QRect band = dlg->Layout().textBand;
                    // QRect's bottom and right are inclusive, hence the <=. A band of {0, 84, 104,
                    // 20} covers y 84 to 103 and x 0 to 103. Gray runs from 0 to 255, so values
                    // above 180 count as light text.
                    for (int y = band.top(); y <= band.bottom(); ++y)
                        for (int x = band.left(); x <= band.right(); ++x)
                            lightPixels += qGray(shot.pixel(x, y)) > 180 ? 1 : 0;
                    release.store(true);
                }}});
    EXPECT_GT(lightPixels, 10) << "the text band shows no text";
    // The last text the job left is what the dialog shows when it ends.
    EXPECT_TRUE(dlg->ShowsFinalText());
    EXPECT_EQ(dlg->ShownStatusText(), QStringLiteral("7/9"));
}

TEST_F(WaitDialogTest, CancelButtonStopsTheLoopBeforeTheNextPage) {
    fs::BookSnapshot book;
    for (int i = 0; i < 3; ++i) {
        PageSnapshot p;
        p.nID = i + 1;
        p.bChecked = true;
        book.pages.push_back(p);
    }
    services.SelectedBookPages = [&book] { return std::optional<fs::BookSnapshot>(book); };
    std::atomic<bool> inSecond{false};
    std::vector<int> done;
    services.RotatePage = [&](const PageSnapshot& p, int) {
        // Holds the job inside page 2, so the click is sure to arrive in the middle of a page and
        // not between two.
        if (p.nID == 2) {
            inSecond.store(true);
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done.push_back(p.nID);
        return true;
    };
    dlg->m_nWaittingMode = WMode_BatchRotate;
    QString afterClick;
    bool cancelShown = false;
    runModal({{[&] { return inSecond.load(); },
               [&] {
                   cancelShown = dlg->m_btnCancel.isVisible();
                   QTest::mouseClick(&dlg->m_btnCancel, Qt::LeftButton);
                   // Read before the release: the job is still held, so it cannot yet replace this
                   // text with its own closing one.
                   afterClick = CWaitJob::GetStatusText();
                   release.store(true);
               }}});
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(afterClick, QStringLiteral("Exit"));
    // Page 2 was already under way and is completed; the cancel takes effect before page 3 starts.
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
    EXPECT_EQ(dlg->m_outcome, JobOutcome::Cancelled);
    EXPECT_EQ(dlg->ShownStatusText(), QStringLiteral("Cancel"));
}

// DoModal returns only after the job thread has ended, also when the modal loop was ended from
// outside (as when the application quits): then the job is told to stop.
TEST_F(WaitDialogTest, NoThreadOutlivesTheDialog) {
    struct Case {
        const char* name;
        bool endLoopFromOutside;
    };
    for (const Case c : {Case{"closes itself", false}, Case{"loop ended from outside", true}}) {
        SCOPED_TRACE(c.name);
        // Belongs to one pass of the loop, so the job thread that writes to it must have ended
        // before the pass does.
        std::atomic<bool> exited{false};
        dlg = std::make_unique<CDlg_Waitting>();
        dlg->m_pServices = &services;
        // The pass before may have left it true, which would let this job return at once.
        release.store(false);
        services.ExportNodes = [&](CWaitJob& j) {
            // First use in the job thread creates its mark, whose destructor sets exited when that
            // thread ends, later than the job's own return.
            t_exitMark.flag = &exited;
            // When the loop is ended from outside, the step leaves release false, so the job gets
            // out through m_bCancel alone. The Cancelled outcome then shows that it was told to
            // stop.
            while (!release.load() && !j.m_bCancel.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return j.m_bCancel.load() ? JobOutcome::Cancelled : JobOutcome::Success;
        };
        dlg->m_nWaittingMode = WMode_ExportNode;
        runModal({{[&] { return dlg->isVisible(); },
                   [&] {
                       if (c.endLoopFromOutside)
                           dlg->QDialog::done(0);
                       else
                           release.store(true);
                   }}});
        // Read right after DoModal with no wait, so a thread still finishing would be caught.
        EXPECT_TRUE(exited.load());
        EXPECT_FALSE(dlg->IsJobThreadRunning());
        EXPECT_EQ(dlg->m_outcome, c.endLoopFromOutside ? JobOutcome::Cancelled : JobOutcome::Success);
    }
}

// The job offers its result before it returns; the question comes while the dialog is still
// there, and the dialog goes away after the answer.
TEST_F(WaitDialogTest, ResultOfferIsAskedBeforeTheDialogGoesAway) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("result.txt"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    struct Case {
        const char* name;
        QString path;
        int answer;  // 0: no question expected
        bool wantOpened;
    };
    const std::vector<Case> cases = {
        {"accepted", existing, fs::IDOK, true},
        {"declined", existing, fs::IDCANCEL, false},
        {"no file written", dir.filePath(QStringLiteral("missing.txt")), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList opened;
        // Records the path in place of opening the file, so no outside program starts. Replaced in
        // each pass because it refers to that pass's list.
        fs::setFileOpener([&opened](const QString& p) {
            opened << p;
            return true;
        });
        dlg = std::make_unique<CDlg_Waitting>();
        dlg->m_pServices = &services;
        dlg->m_texts.m_strMessageBox_OKOpenFileElseCancel = QStringLiteral("Open it?");
        services.OcrJob = [&c](CWaitJob& j) {
            // Posting succeeds for the missing file as well; that case differs later, when no
            // question is asked and nothing is opened.
            EXPECT_TRUE(j.PostResultFile(c.path));
            return JobOutcome::Success;
        };
        dlg->m_nWaittingMode = WMode_Ocr;
        bool shownDuringQuestion = false;
        QString question;
        std::vector<Step> steps;
        // With no answer expected there are no steps, so the dialog must close without help.
        if (c.answer) {
            // The job has returned by then, yet the dialog waits for the answer.
            steps.push_back({[&] { return openBox() != nullptr && dlg->IsJobReturned(); }, [] {}});
            // The step before does nothing but start the clock: 100 ms after the job's return the
            // dialog must still be visible behind the question.
            steps.push_back({{},
                             [&] {
                                 shownDuringQuestion = dlg->isVisible();
                                 question = openBox()->m_strText;
                                 (c.answer == fs::IDOK ? openBox()->m_btnOK : openBox()->m_btnCancel)
                                     .click();
                             },
                             100});
        }
        runModal(steps);
        EXPECT_EQ(shownDuringQuestion, c.answer != 0);
        EXPECT_EQ(question, c.answer ? QStringLiteral("Open it?") : QString());
        EXPECT_EQ(opened, c.wantOpened ? QStringList{existing} : QStringList{});
        EXPECT_FALSE(dlg->isVisible());
    }
}

// A job that returns unfinished (WMode_AutoFocusOn) keeps the dialog until the user cancels.
TEST_F(WaitDialogTest, UnfinishedJobWaitsForCancel) {
    int focus = 0;
    services.SetAutoFocus = [&](bool) { ++focus; };
    dlg->m_nWaittingMode = WMode_AutoFocusOn;
    bool stillOpen = false;
    // The empty first step marks the moment the job has returned. The second looks 120 ms later,
    // time enough for a dialog that closes itself to have gone.
    runModal({{[&] { return dlg->IsJobReturned(); }, [] {}},
              {{},
               [&] {
                   stillOpen = dlg->isVisible();
                   QTest::mouseClick(&dlg->m_btnCancel, Qt::LeftButton);
               },
               120}});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(focus, 1);
    // Stays false although the job has returned, because the job did not report its work as
    // finished.
    EXPECT_FALSE(dlg->m_bFinished.load());
}

// The first text follows the language setting; the texts come from the services when the dialog
// opens.
TEST_F(WaitDialogTest, FirstTextByLanguageAndTextsFromTheServices) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("中文"), QStringLiteral("处理中...")},
        {QStringLiteral("English"), QStringLiteral("Processing...")},
        {QString(), QStringLiteral("Processing...")},
    };
    for (const auto& [language, first] : cases) {
        SCOPED_TRACE(language.toStdString());
        // The init-capture makes a copy of the structured binding, which a plain capture does not
        // accept in every C++ standard.
        services.Settings = [language = language] {
            CSettingValues s;
            s.m_strLanguageMode = language;
            return s;
        };
        services.Texts = [] {
            CLanguageTexts t;
            t.m_strWaittingDlg_Success = QStringLiteral("Done!");
            return t;
        };
        QString seenByJob;
        services.ExportNodes = [&seenByJob](CWaitJob& j) {
            // Read as the job's first act, so the opening text must be in place before the job
            // thread runs.
            seenByJob = CWaitJob::GetStatusText();
            CWaitJob::SetStatusText(j.m_texts.m_strWaittingDlg_Success);
            return JobOutcome::Success;
        };
        // A new dialog without the texts from SetUp, so "Done!" can come only from the services.
        dlg = std::make_unique<CDlg_Waitting>();
        dlg->m_pServices = &services;
        dlg->m_nWaittingMode = WMode_ExportNode;
        runModal({});
        EXPECT_EQ(seenByJob, first);
        EXPECT_EQ(dlg->ShownStatusText(), QStringLiteral("Done!"));
    }
}

TEST_F(WaitDialogTest, TakesTheAnimationsSizeAndPlaysIt) {
    services.ExportNodes = waitingJob();
    dlg->m_nWaittingMode = WMode_ExportNode;
    QSize size;
    runModal({{[&] { return dlg->isVisible(); },
               [&] {
                   size = dlg->size();
                   release.store(true);
               }}});
    // Reads the size from the file itself, so the test follows the picture in use. A file that
    // cannot be read gives an invalid size, which counts as empty and stops the test below.
    const QSize anim = QImageReader(fs::CPaths::instance().resource(QStringLiteral("image/loading/loading.gif"))).size();
    ASSERT_FALSE(anim.isEmpty()) << "the build made no animation";
    // The margin is 20 on each side: an animation of 64 by 64 gives a dialog of 104 by 104.
    EXPECT_EQ(size, anim + QSize(40, 40));
    EXPECT_EQ(dlg->Layout().animation, QRect(QPoint(20, 20), anim));
    // The layout leaves this rectangle empty when there are no button pictures, so this also shows
    // that they were found.
    EXPECT_FALSE(dlg->Layout().cancel.isEmpty());
}

}  // namespace
