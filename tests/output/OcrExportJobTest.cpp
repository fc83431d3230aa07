// The OCR export job: which page images go to the OCR program, the argument list it receives, its
// progress lines in the status text, the document put in place only on success, and the program
// stopped, crashed, failing or talking nonsense.

#include "output/OcrExportJob.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJob.h"
#include "platform/OcrProtocol.h"
#include "platform/zq/Log.h"
#include "tests/output/OcrTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include <sys/wait.h>

using fs::JobOutcome;

namespace {

// The texts are short and differ from one another, so a wrong one shows at once in a comparison.
// The title "Warning" also matters to the fixture, which recognises the question about replacing a
// file by it.
CLanguageTexts testTexts() {
    CLanguageTexts t;
    t.m_strWaittingDlg_Success = QStringLiteral("Success");
    t.m_strWaittingDlg_Fail = QStringLiteral("Fail");
    t.m_strWaittingDlg_Cancel = QStringLiteral("Cancel");
    t.m_strWaittingDlg_ExitEngine = QStringLiteral("ExitEngine");
    t.m_strMessageBox_OCRExportError = QStringLiteral("No page for OCR");
    t.m_strMessageBox_Error = QStringLiteral("Error");
    t.m_strMessageBox_Warning = QStringLiteral("Warning");
    t.m_strMessageBox_Tooltip = QStringLiteral("Notice");
    t.m_strMessageBox_FailToSave = QStringLiteral("Failed to save");
    t.m_strMessageBox_ReplaceFile = QStringLiteral("%1 exists. Replace?");
    t.m_strMessageBox_NothingWritten = QStringLiteral("Nothing written");
    t.m_strMessageBox_OCRExportFailed = QStringLiteral("OCR failed");
    t.m_strMessageBox_NoOCRDocument = QStringLiteral("No OCR document");
    return t;
}

using fs::test::OfferWindow;
using fs::test::readFile;

// True only when the file opened and took every byte. The file is closed on return, so its
// contents are there for the next reader.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A process that has been waited for is gone: no zombie is left.
bool reaped(pid_t pid) {
    // waitpid would return 0 for a child still running and its pid for one that had just ended
    // without being waited for. Only -1 with ECHILD says that no such child is left. Clearing
    // errno first keeps an older error from counting.
    errno = 0;
    return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// The job gets services, texts, a question hook and a window that all record into the fixture. A
// test adds pages, builds a request, calls run(), and then compares the outcome with the questions
// asked, the log, the output folder and what is known of the child process in last.
class OcrExportJob : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // A library folder with blanks and Chinese in its path.
        bookDir = tmp.filePath(QStringLiteral("书 库/My Book"));
        ASSERT_TRUE(QDir().mkpath(bookDir + "/Source"));
        ASSERT_TRUE(QDir().mkpath(bookDir + "/Processed"));
        outDir = tmp.filePath(QStringLiteral("结果 目录"));
        ASSERT_TRUE(QDir().mkpath(outDir));
        book.strName = QStringLiteral("My Book");
        // The book is told only its source folder. The Processed folder is found beside it, which
        // is why both were created under the same parent.
        book.strSourceDir = bookDir + "/Source/";
        services.Log = [this](const QString& line) {
            // Lines can be logged by the worker thread of the cancel test, so the list is changed
            // only under the lock and read through logged().
            std::lock_guard<std::mutex> lock(logMutex);
            log << line;
        };
        job.m_pServices = &services;
        job.m_texts = testTexts();
        // A question becomes "title|text", with "|cancel" added when the box offers that button.
        // Only the box titled Warning gets the answer a test has chosen; the others are answered
        // with OK.
        job.m_ask = [this](const QString& title, const QString& text, bool showCancel, int) {
            asked << title + "|" + text + (showCancel ? "|cancel" : "");
            return title == "Warning" ? replaceAnswer : fs::IDOK;
        };
        job.m_pWindow = &window;
        // The status text is shared by the whole process. Setting it here keeps a "Fail" or
        // "Cancel" left by an earlier test from satisfying a check in this one.
        fs::CWaitJob::SetStatusText(QStringLiteral("Processing..."));
    }

    // A page whose halves exist as given; their contents are the bytes of the picture, if any.
    fs::PageSnapshot& addPage(const QString& name, bool checked, bool left, bool right,
                              const QByteArray& leftBytes = "x", const QByteArray& rightBytes = "x") {
        fs::PageSnapshot p;
        p.nID = static_cast<int>(book.pages.size()) + 1;
        p.bChecked = checked;
        p.strName = name;
        p.strFileName = name + ".png";
        if (left) {
            // Only the halves asked for are put on disk. The default content "x" is no picture,
            // which is enough for the fake program; the tests with the real program pass rendered
            // PNG files.
            EXPECT_TRUE(writeFile(bookDir + "/Processed/" + name + "_left.png", leftBytes));
        }
        if (right) {
            EXPECT_TRUE(writeFile(bookDir + "/Processed/" + name + "_right.png", rightBytes));
        }
        book.pages.push_back(p);
        return book.pages.back();
    }

    fs::OcrExportRequest request(const QString& behaviour, const QString& fileName,
                                 const QString& program = QStringLiteral(FS_FAKE_OCR_PROGRAM)) {
        fs::OcrExportRequest r;
        // The request takes the book as it is now, so pages have to be added before it is built.
        r.book = book;
        // The caption reaches the program as its first argument, and the fake program takes its
        // behaviour from it: "echo", "crash", "hang" and so on.
        r.strCaption = behaviour;
        r.strLanguages = QStringLiteral("English,ChinesePRC");
        r.strOutputFile = outDir + "/" + fileName;
        r.strProgram = program;
        // Long enough for a stopped program to end by itself on a loaded machine.
        r.grace = std::chrono::seconds(2);
        return r;
    }

    JobOutcome run(const fs::OcrExportRequest& r) { return fs::RunOcrExport(job, r, &last); }

    // Nothing of a failed run in the output folder: no document, no working folder.
    QStringList leftInOutput() const {
        // Hidden entries are listed too, because the working folder's name begins with a dot and
        // would otherwise be overlooked.
        return QDir(outDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QStringList logged() {
        // A copy is returned, so the caller can go through it without holding the lock.
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }

    QTemporaryDir tmp;
    QString bookDir, outDir;
    fs::BookSnapshot book;
    fs::WaitJobServices services;
    fs::CWaitJob job;
    OfferWindow window;
    QStringList asked;
    int replaceAnswer = fs::IDOK;  // to the question whether to replace a file
    std::mutex logMutex;
    QStringList log;
    // Written by RunOcrExport. Tests that run more than once reset it first, since a run that
    // starts no program could otherwise show the values of the run before.
    fs::ChildProcessResult last;
};

TEST_F(OcrExportJob, TakesTheExistingHalvesOfThePagesInPageOrder) {
    addPage("p1", true, true, true);
    addPage("p2", true, false, true);   // only the right half
    addPage("p3", true, false, false);  // never flattened
    addPage("p4", false, true, true);   // not checked
    const QString dir = bookDir + "/Processed/";
    EXPECT_EQ(fs::processedDirOf(book), dir);
    // The flag chooses between the checked pages and all pages. With true p4 joins although it is
    // not checked, while p3 adds nothing either way because it has no file. Within a page the left
    // half comes first.
    EXPECT_EQ(fs::collectOcrImages(book, false),
              QStringList({dir + "p1_left.png", dir + "p1_right.png", dir + "p2_right.png"}));
    EXPECT_EQ(fs::collectOcrImages(book, true),
              QStringList({dir + "p1_left.png", dir + "p1_right.png", dir + "p2_right.png",
                           dir + "p4_left.png", dir + "p4_right.png"}));
    // The extension is the page file's own.
    fs::PageSnapshot tif;
    // The name has a dot of its own. Only ".tif" may count as the extension; ".v2" belongs to the
    // name and has to stay before "_right".
    tif.strName = QStringLiteral("2024 scan.v2");
    tif.strFileName = QStringLiteral("2024 scan.v2.tif");
    EXPECT_EQ(fs::processedHalfPath(dir, tif, false), dir + "2024 scan.v2_right.tif");
}

TEST_F(OcrExportJob, NothingToRecogniseIsToldAndStartsNoProgram) {
    struct Case {
        const char* what;
        bool checked, halves;
    };
    // The first page has a right half but is not checked; the second is checked but has no half.
    for (const Case c : {Case{"no page checked", false, true}, Case{"no flattened half", true, false}}) {
        SCOPED_TRACE(c.what);
        book.pages.clear();
        asked.clear();
        // The page is named q0 in the first case and q1 in the second. Under one name the second
        // case would find the right half written by the first.
        addPage(QStringLiteral("q%1").arg(c.checked), c.checked, false, c.halves);
        last = {};
        EXPECT_EQ(run(request("echo", "out.txt")), JobOutcome::Failed);
        EXPECT_FALSE(last.started);
        // The message has no title, so nothing stands before the bar.
        EXPECT_EQ(asked, QStringList{"|No page for OCR"});
        EXPECT_EQ(fs::CWaitJob::GetStatusText(), "Fail");
        EXPECT_TRUE(leftInOutput().isEmpty());
    }
}

TEST_F(OcrExportJob, PassesItsArgumentsAsTheyAreAndOffersTheDocument) {
    // Many pages, names with blanks and Chinese, a caption and a target with blanks.
    QStringList names;
    for (int i = 0; i < 150; ++i) {
        names << QStringLiteral("页 %1").arg(i, 3, 10, QLatin1Char('0'));
        // Every third page, beginning with the first, lacks its right half. That makes 150 left
        // and 100 right halves, 250 images in all.
        addPage(names.back(), true, true, i % 3 != 0);
    }
    const QString target = outDir + "/识别 结果.txt";
    const JobOutcome o = run(request("echo", "识别 结果.txt"));
    ASSERT_EQ(o, JobOutcome::Success) << logged().join('\n').toStdString();

    // Six lines, then the image list that came on the program's standard input.
    const QStringList fields = QString::fromUtf8(readFile(target)).split('\n');
    // Each argument fills one line, so a count other than seven would mean that an argument was
    // split or lost, or that the list was not on a single line.
    ASSERT_EQ(fields.size(), 7) << fields.join('\n').toStdString();
    EXPECT_EQ(fields[0], "echo");
    EXPECT_EQ(fields[1], "English,ChinesePRC");
    // The program writes into a working folder beside the target, under the target's name.
    EXPECT_TRUE(fields[2].startsWith(outDir + "/.ocr-")) << fields[2].toStdString();
    EXPECT_TRUE(fields[2].endsWith("/识别 结果.txt"));
    QStringList files;
    for (int i = 0; i < 150; ++i) {
        files << names[i] + "_left.png";
        if (i % 3 != 0)
            files << names[i] + "_right.png";
    }
    // The count goes to the program as an argument of its own, next to the folder that all the
    // file names share.
    EXPECT_EQ(fields[3], QString::number(files.size()));
    EXPECT_EQ(fields[4], bookDir + "/Processed/");
    // The dash stands where the list would be and sends the program to its standard input.
    EXPECT_EQ(fields[5], "-");
    // Names are given without their folder, and each ends with a comma, the last one included.
    EXPECT_EQ(fields[6], files.join(',') + ",");
    EXPECT_EQ(job.m_nTotalFiles.load(), files.size());

    EXPECT_EQ(leftInOutput(), QStringList{"识别 结果.txt"});  // the working folder is gone
    EXPECT_TRUE(reaped(last.pid));
    EXPECT_EQ(fs::CWaitJob::GetStatusText(), "ExitEngine");
    // The offer can reach the window after run() has returned, so it is waited for. It has to name
    // the final document, not the file in the working folder.
    ASSERT_TRUE(fs::test::waitUntil([this] { return !window.offered.isEmpty(); }));
    EXPECT_EQ(window.offered, QStringList{target});
}

TEST_F(OcrExportJob, AnImageListLongerThanOneArgumentCanHoldReachesTheProgramWhole) {
    // Long names make a list of a few hundred halves longer than the 128 KiB of one argument.
    QStringList files;
    // A name has 234 characters. With "_left.png," and "_right.png," a page adds 244 + 245 = 489
    // bytes, and 320 pages make 156480, more than the 131072 of one argument. The longest file
    // name, 244 characters, still fits the usual limit of 255.
    for (int i = 0; i < 320; ++i) {
        const QString name =
            QStringLiteral("%1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(230, QLatin1Char('x'));
        addPage(name, true, true, true);
        files << name + "_left.png" << name + "_right.png";
    }
    const QByteArray list = (files.join(',') + ",").toUtf8();
    // Without this check the test could go on passing with a list too short to prove anything.
    ASSERT_GT(list.size(), 128 * 1024);
    ASSERT_EQ(run(request("echo", "long.txt")), JobOutcome::Success)
        << logged().join('\n').toStdString() << last.startError.toStdString();
    const QList<QByteArray> fields = readFile(outDir + "/long.txt").split('\n');
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[3], QByteArray::number(files.size()));
    EXPECT_EQ(fields[6], list);
}

TEST_F(OcrExportJob, AFailingProgramLeavesNoDocumentAndNoProcessAndSaysWhy) {
    addPage("p1", true, true, true);
    // An older document at the target stays as it was.
    const QString target = outDir + "/out.pdf";
    // Because the target exists, each run first asks whether to replace it. The fixture answers
    // OK, so the program does start.
    ASSERT_TRUE(writeFile(target, "the old document"));
    const QString replace = "Warning|" + target + " exists. Replace?|cancel";
    struct Case {
        const char* behaviour;
        const char* why;
        // Line breaks inside a message are the two characters backslash and n, not a real line
        // end, hence the doubled backslash in the expected texts.
        QString told;
    };
    // Each cause is told in its own way: the number of the signal (6 is SIGABRT), the program's
    // own error text, or, when it ended without a document, a sentence of the job.
    const Case cases[] = {
        {"crash", "signal", "Error|OCR failed\\nsignal 6\\nNothing written"},
        {"fail", "recognition failed", "Error|OCR failed\\nrecognition failed\\nNothing written"},
        {"garbage", "without writing",
         "Error|OCR failed\\nthe OCR program wrote no document\\nNothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        last = {};
        asked.clear();
        EXPECT_EQ(run(request(c.behaviour, "out.pdf")), JobOutcome::Failed);
        EXPECT_TRUE(last.started);
        EXPECT_EQ(asked, QStringList({replace, c.told}));
        EXPECT_EQ(fs::CWaitJob::GetStatusText(), "Fail");
        // The user had agreed to the replacement, and the old document is still there: the program
        // writes into the working folder, and the target is touched only after success.
        EXPECT_EQ(readFile(target), "the old document");
        EXPECT_EQ(leftInOutput(), QStringList{"out.pdf"});
        EXPECT_TRUE(reaped(last.pid));
        EXPECT_TRUE(logged().filter(c.why).size() > 0) << logged().join('\n').toStdString();
    }
    EXPECT_TRUE(window.offered.isEmpty());
    // The nonsense was ignored and logged, cut short where it was long.
    const QStringList ignored = logged().filter("ignored output line");
    // Progress lines are taken strictly. 101 is above the range, a leading blank spoils the line,
    // and a last piece without a line end is logged instead of being used.
    EXPECT_TRUE(ignored.contains("OCR: ignored output line: progress 101"));
    EXPECT_TRUE(ignored.contains("OCR: ignored output line:  progress 40"));
    EXPECT_TRUE(ignored.contains("OCR: ignored output line: no line end at the close"));
    for (const QString& l : ignored)
        EXPECT_LE(l.size(), 260);
}

TEST_F(OcrExportJob, CancelStopsTheProgramAfterShowingItsProgress) {
    addPage("p1", true, true, false);
    const QString zqLog = tmp.filePath("zq.log");
    // The log goes to a file in the temporary folder, so that it can be read once both cases have
    // run.
    fs::zq::setLogFile(zqLog);
    struct Case {
        const char* behaviour;
        // A program that ends within the grace time after the stop request is not killed; one that
        // does not react is, and last.killed tells the two apart.
        bool needsKill;
    };
    for (const Case c : {Case{"stoppable", false}, Case{"hang", true}}) {
        SCOPED_TRACE(c.behaviour);
        // The flag is still set from the case before and would cancel the new run at once.
        job.m_bCancel.store(false);
        last = {};
        JobOutcome o = JobOutcome::None;
        // The export blocks until the program has ended, so it runs in a thread of its own while
        // this one waits for the progress and then cancels. The outcome is read only after join().
        std::thread worker([&] { o = run(request(c.behaviour, "out.doc")); });
        // The program's progress reaches the status text; "progress 99" is the saving.
        const bool saving = fs::test::waitUntil(
            [] { return fs::CWaitJob::GetStatusText() == QStringLiteral("文件保存中..."); });
        // The run is cancelled and joined even when the wait above failed. Leaving the test with
        // the thread still joinable would end the whole process through std::terminate.
        job.m_bCancel.store(true);
        worker.join();
        ASSERT_TRUE(saving);
        EXPECT_EQ(o, JobOutcome::Cancelled);
        EXPECT_EQ(fs::CWaitJob::GetStatusText(), "Cancel");
        EXPECT_TRUE(last.stopRequested);
        EXPECT_EQ(last.killed, c.needsKill);
        EXPECT_TRUE(reaped(last.pid));
        EXPECT_TRUE(leftInOutput().isEmpty());
        // Only the plain spelling of a number counts: "progress 99" changed the status, while the
        // same value with a leading zero is ignored.
        EXPECT_TRUE(logged().contains("OCR: ignored output line: progress 099"));
    }
    // The imaging library's log has the percentages as numbers, in no language of the interface.
    const QString lines = QString::fromUtf8(readFile(zqLog));
    // The log file is set for the whole process, so it is reset before the temporary folder
    // disappears.
    fs::zq::setLogFile({});
    EXPECT_TRUE(lines.contains("OCR percent:99%")) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("文件保存中"))) << lines.toStdString();
}

TEST_F(OcrExportJob, AMissingProgramIsAFailureThatNamesIt) {
    addPage("p1", true, true, false);
    const QString program = tmp.filePath("no-such-program");
    EXPECT_EQ(run(request("echo", "out.txt", program)), JobOutcome::Failed);
    EXPECT_FALSE(last.started);
    EXPECT_TRUE(leftInOutput().isEmpty());
    EXPECT_FALSE(logged().filter("cannot start").isEmpty());
    // The message names the program by its full path and gives the system's own reason. Using
    // qt_error_string here too keeps the test free of the system's exact wording.
    EXPECT_EQ(asked, QStringList{"Error|OCR failed\\n" + program + ": " + qt_error_string(ENOENT) +
                                 "\\nNothing written"});
}

// An existing file is replaced only when the user agrees; otherwise nothing is written, and the
// user is told so.
TEST_F(OcrExportJob, AnExistingDocumentIsReplacedOnlyWhenTheUserAgrees) {
    addPage("p1", true, true, true);
    const QString target = outDir + "/out.txt";
    const QString question = "Warning|" + target + " exists. Replace?|cancel";
    struct Case {
        const char* what;
        // The answer to the question decides the rest. With IDCANCEL the outcome is Cancelled and
        // a second box says that nothing was written; with IDOK the question is the only box.
        int answer;
        JobOutcome outcome;
        QStringList told;
        bool replaced;
    };
    const Case cases[] = {
        {"kept", fs::IDCANCEL, JobOutcome::Cancelled, {question, "Notice|Nothing written"}, false},
        {"replaced", fs::IDOK, JobOutcome::Success, {question}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old document is written anew for each case, so neither depends on what the other
        // left behind.
        ASSERT_TRUE(writeFile(target, "the old document"));
        asked.clear();
        last = {};
        replaceAnswer = c.answer;
        EXPECT_EQ(run(request("echo", "out.txt")), c.outcome);
        EXPECT_EQ(asked, c.told);
        // The question comes before the program starts: after a refusal no process has been
        // started at all.
        EXPECT_EQ(last.started, c.replaced);
        EXPECT_EQ(readFile(target).startsWith("echo\n"), c.replaced);
        EXPECT_EQ(leftInOutput(), QStringList{"out.txt"});
    }
    // A new document asks nothing.
    asked.clear();
    EXPECT_EQ(run(request("echo", "new.txt")), JobOutcome::Success);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(leftInOutput(), QStringList({"new.txt", "out.txt"}));
    // Nor is a file replaced that another program put there while the OCR ran.
    asked.clear();
    // The target does not exist at the start, so no question is asked. The fake program then
    // creates it while it runs, and putting the document in place fails with EEXIST instead of
    // overwriting it. The run counts as failed although the recognition itself came to its end.
    EXPECT_EQ(run(request("race", "raced.txt")), JobOutcome::Failed);
    const QString raced = outDir + "/raced.txt";
    EXPECT_EQ(readFile(raced), "written meanwhile");
    EXPECT_EQ(asked, QStringList{"Error|Failed to save\\n" + raced + "\\n" + qt_error_string(EEXIST) +
                                 "\\nNothing written"});
    EXPECT_EQ(leftInOutput(), QStringList({"new.txt", "out.txt", "raced.txt"}));
}

// Without a document chosen (the program started anew) nothing runs and nothing is made, in the
// file system's root or the working folder; the user is told what to do.
TEST_F(OcrExportJob, WithoutAChosenDocumentNothingRunsAndTheUserIsTold) {
    addPage("p1", true, true, true);
    const QString workDir = tmp.filePath("working folder");
    ASSERT_TRUE(QDir().mkpath(workDir));
    const QString before = QDir::currentPath();
    // A relative target would be resolved against the current folder. Moving into an empty one
    // makes anything created by mistake visible.
    ASSERT_TRUE(QDir::setCurrent(workDir));
    // An empty name and both kinds of relative path are treated alike: only a full path counts as
    // a chosen document.
    for (const char* output : {"", "out.pdf", "sub/out.pdf"}) {
        SCOPED_TRACE(output);
        fs::OcrExportRequest r = request("echo", "x");
        // Set afterwards, because request() puts the output folder in front of the name and would
        // always give a full path.
        r.strOutputFile = QString::fromLatin1(output);
        asked.clear();
        last = {};
        EXPECT_EQ(run(r), JobOutcome::NotAvailable);
        EXPECT_FALSE(last.started);
        EXPECT_EQ(asked, QStringList{"Notice|No OCR document"});
    }
    // The current folder belongs to the whole process, so it is put back before the temporary
    // folder is removed.
    EXPECT_TRUE(QDir::setCurrent(before));
    EXPECT_TRUE(QDir(workDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(leftInOutput().isEmpty());
}

// A document that cannot be written (the disk full, here a file larger than the process may
// write) is told with the program's reason, and what was there stays.
TEST_F(OcrExportJob, ADocumentThatCannotBeWrittenIsToldWithItsCause) {
    addPage("p1", true, true, true);
    const QString target = outDir + "/out.txt";
    JobOutcome o = JobOutcome::None;
    {
        // The limit holds only within this block, so the checks that follow run without it.
        fs::test::FileSizeLimit limit(16);
        o = run(request("echo", "out.txt"));
    }
    EXPECT_EQ(o, JobOutcome::Failed);
    // This exit code makes the difference in the message: "Failed to save" in place of "OCR
    // failed".
    EXPECT_EQ(last.exitCode, fs::ocrproto::kExitWrite);
    ASSERT_EQ(asked.size(), 1);
    // The user is shown the target's path, although the program was writing into the working
    // folder.
    EXPECT_EQ(asked[0], "Error|Failed to save\\nCannot write " + target + ": " + qt_error_string(EFBIG) +
                            "\\nNothing written");
    EXPECT_EQ(fs::CWaitJob::GetStatusText(), "Fail");
    EXPECT_TRUE(leftInOutput().isEmpty());
}

TEST(OcrExportRequest, ComesFromTheMainWindow) {
    // Without a main window there is nothing to take the settings from, and the result is empty.
    fs::setMainWnd(nullptr);
    EXPECT_FALSE(fs::ocrRequestFromMainWindow());
    auto wnd = std::make_unique<CVorlenDlg>();
    wnd->m_config.m_texts.m_strMainDialog_Caption = QStringLiteral("Folio scribe");
    wnd->m_config.m_settings.m_strExporOcrLanguage = QStringLiteral("English,ChineseTaiwan");
    wnd->m_strOcrOutputFile = QStringLiteral("/home/u/文 档/a.pdf");
    fs::setMainWnd(wnd.get());
    const auto r = fs::ocrRequestFromMainWindow();
    // The window is only lent to setMainWnd, so the pointer is cleared before the window is
    // destroyed, and before the assertion, which could leave the test early. The request holds its
    // own values and stays usable.
    fs::setMainWnd(nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->strCaption, "Folio scribe");
    EXPECT_EQ(r->strLanguages, "English,ChineseTaiwan");
    EXPECT_EQ(r->strOutputFile, "/home/u/文 档/a.pdf");
    // The program lies beside the executable.
    EXPECT_EQ(r->strProgram, QCoreApplication::applicationDirPath() + "/OCRProcess");
}

TEST(OcrPercentText, FollowsTheProgramsPercentages) {
    // Percentages become a number with a sign, with two exceptions: 0 gives an empty text, and 99
    // gives the saving text. 100 is an ordinary number again.
    EXPECT_EQ(fs::ocrPercentText(0), "");
    EXPECT_EQ(fs::ocrPercentText(1), "1%");
    EXPECT_EQ(fs::ocrPercentText(98), "98%");
    EXPECT_EQ(fs::ocrPercentText(99), QStringLiteral("文件保存中..."));
    EXPECT_EQ(fs::ocrPercentText(100), "100%");
}

// ---- with the real OCR program -------------------------------------------------------------

QByteArray renderedPng(const QString& language, uint64_t seed, QString* truth) {
    // The page is drawn into a folder that vanishes on return, so only its bytes and the text in
    // truth remain; addPage writes the bytes out under the page's own name.
    QTemporaryDir dir;
    const QString path = dir.filePath("p.png");
    EXPECT_TRUE(fs::test::writeRenderedPage(path, language, seed, truth));
    return readFile(path);
}

QStringList latinWords(const QString& text) {
    QString t = text.toLower();
    // All but the letters a to z becomes a blank, and words under five letters are dropped, since
    // found() looks for parts of the text and short words would turn up by chance. "The
    // Quick-brown fox" gives "quick" and "brown".
    t.replace(QRegularExpression(QStringLiteral("[^a-z]")), QStringLiteral(" "));
    QStringList out;
    for (const QString& w : t.split(' ', Qt::SkipEmptyParts))
        if (w.size() >= 5)
            out << w;
    return out;
}

// How many of the words the text holds.
int found(const QString& text, const QStringList& words) {
    const QString t = text.toLower();
    int n = 0;
    // A word also counts when it is part of a longer one, and a word listed twice counts twice,
    // which matches the list size the result is compared with.
    for (const QString& w : words)
        n += t.contains(w) ? 1 : 0;
    return n;
}

// The text of an .xlsx: its shared strings (or inline strings) through the zip's XML.
QString xlsxText(const QString& path) {
    QProcess unzip;
    // The option -p sends the contents to standard output. Both parts are asked for, because the
    // cell text can be in either.
    unzip.start(QStringLiteral("unzip"), {"-p", path, "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"});
    unzip.waitForFinished(60000);
    QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    // Tags become blanks instead of vanishing, so that the words of neighbouring cells do not run
    // together.
    xml.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    return xml;
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {"-enc", "UTF-8", path, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// RTF's text: the \uN escapes decoded, control words dropped.
QString rtfText(const QByteArray& rtf) {
    QString out;
    const QString s = QString::fromLatin1(rtf);
    // A control word is a backslash, letters, an optional signed number and one optional blank.
    // That blank ends the word and is not text, so it is taken along.
    static const QRegularExpression word(QStringLiteral("^\\\\([a-z]+)(-?\\d+)? ?"));
    // The step is left to the body, because each branch moves on by a different length.
    for (int i = 0; i < s.size();) {
        if (s[i] == '\\') {
            const auto m = word.match(s.mid(i, 20));
            if (m.hasMatch()) {
                if (m.captured(1) == "u") {
                    // RTF writes the code unit as a signed 16-bit number, so values from 32768 up
                    // appear negative: -10179 becomes 55357. A character outside the basic plane
                    // arrives as two such units, which simply follow each other in the string.
                    out += QChar(static_cast<ushort>(static_cast<short>(m.captured(2).toInt())));
                    i += m.capturedLength();
                    // The question mark is the substitute for readers without Unicode. Kept, it
                    // would stand between the decoded characters and break up the words.
                    if (i < s.size() && s[i] == '?')
                        ++i;
                    continue;
                }
                if (m.captured(1) == "par")
                    out += '\n';
                i += m.capturedLength();
                continue;
            }
            // A backslash before anything but a small letter is skipped together with the
            // character that follows it.
            i += 2;
            continue;
        }
        // Braces only group in RTF and are no text.
        if (s[i] != '{' && s[i] != '}')
            out += s[i];
        ++i;
    }
    return out;
}

TEST_F(OcrExportJob, TheOcrProgramWritesEveryFormat) {
    QString truthLeft, truthRight;
    addPage("page one", true, true, true, renderedPng("eng", 3, &truthLeft),
            renderedPng("eng", 4, &truthRight));
    const QStringList left = latinWords(truthLeft), right = latinWords(truthRight);
    // With at least five words the demand for eight in ten means something: five words call for 5
    // * 8 / 10 = 4.
    ASSERT_GE(left.size(), 5);
    ASSERT_GE(right.size(), 5);

    struct Case {
        const char* file;
        std::function<QString(const QString&)> text;
        // The first bytes show the real format: RTF in the .doc, a zip archive for .xlsx, the PDF
        // header. Plain text has no mark, and an empty prefix fits any file.
        const char* magic;
    };
    const Case cases[] = {
        {"文档 一.doc", [](const QString& p) { return rtfText(readFile(p)); }, "{\\rtf1"},
        {"表格 一.xlsx", &xlsxText, "PK\x03\x04"},
        {"文本 一.txt", [](const QString& p) { return QString::fromUtf8(readFile(p)); }, ""},
        {"可搜索 一.pdf", &pdfText, "%PDF-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::OcrExportRequest r = request("Folioscribe 扫描", c.file, QStringLiteral(FS_OCR_PROGRAM));
        // The pages are drawn in English, so the Chinese that request() adds by default is left
        // out.
        r.strLanguages = QStringLiteral("English");
        ASSERT_EQ(run(r), JobOutcome::Success)
            << logged().join('\n').toStdString() << last.errorTail.toStdString();
        const QString path = outDir + "/" + c.file;
        EXPECT_TRUE(readFile(path).startsWith(c.magic));
        const QString text = c.text(path);
        // Most words of both halves are there, the left half's before the right half's.
        EXPECT_GE(found(text, left), left.size() * 8 / 10) << text.toStdString();
        EXPECT_GE(found(text, right), right.size() * 8 / 10) << text.toStdString();
        EXPECT_LT(text.toLower().indexOf(left.first()), text.toLower().indexOf(right.last()));
        EXPECT_TRUE(reaped(last.pid));
    }
    // One document for each format, and no working folder left among them.
    EXPECT_EQ(leftInOutput().size(), 4);
}

TEST_F(OcrExportJob, TheOcrProgramRefusesALanguageWithoutData) {
    QString truth;
    addPage("p1", true, true, false, renderedPng("eng", 3, &truth));
    fs::OcrExportRequest r = request("Folioscribe", "out.txt", QStringLiteral(FS_OCR_PROGRAM));
    // English has its data, so this shows that one language without data is enough to refuse the
    // whole run.
    r.strLanguages = QStringLiteral("English,Klingon");
    EXPECT_EQ(run(r), JobOutcome::Failed);
    // The refusal has an exit code of its own, and the program's error text names the language
    // that is missing.
    EXPECT_EQ(last.exitCode, fs::ocrproto::kExitLanguage);
    EXPECT_TRUE(last.errorTail.contains("Klingon"));
    EXPECT_TRUE(leftInOutput().isEmpty());
}

}  // namespace
