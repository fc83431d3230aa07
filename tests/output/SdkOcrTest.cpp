// The imaging library's OCR as the main window holds it and as the page view's OCR job uses it.

#include "output/SdkOcrHolder.h"
#include "output/SdkOcrJob.h"

#include "app/WaitJob.h"
#include "config/LogFile.h"
#include "platform/zq/zq.h"
#include "tests/output/OcrTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using fs::JobOutcome;

namespace {

// The seed also names the file, so seed 40 gives page40.png and pages with different seeds can
// share one folder. A failed write is recorded as a test failure, but the path is still returned
// and the caller carries on.
QString renderedPage(const QTemporaryDir& dir, uint64_t seed, QString* truth) {
    const QString path = dir.filePath(QStringLiteral("page%1.png").arg(seed));
    EXPECT_TRUE(fs::test::writeRenderedPage(path, "eng", seed, truth));
    return path;
}

using fs::test::OfferWindow;
using fs::test::readFile;

TEST(SdkOcrHolder, StopsARecognitionAndReleasesTheLibrarysOcrWhenItGoes) {
    QTemporaryDir dir;
    QString truth;
    CLogFile log;
    // Logging has to be on before the holder exists, because the last check of this test reads the
    // release from this file.
    log.SetEnable(true);
    ASSERT_TRUE(log.SetLogFile(dir.filePath("tavro.log")));
    auto holder = std::make_unique<CSdkOcrHolder>(log);

    ASSERT_EQ(zqInitOcr(), 0);
    ASSERT_EQ(zqSetOcrLanguageName("English"), 0);
    for (uint64_t i = 0; i < 3; ++i)
        ASSERT_EQ(zqAddOcrImage(renderedPage(dir, 40 + i, &truth).toUtf8().constData()), 0);
    // Recognition is started here and collected by zqWaitOcrDiscern, which leaves room between the
    // two calls to stop it. The wait then gives 1 for the stopped run, against 0 for the one below
    // that finishes.
    ASSERT_EQ(zqDiscernOcr(3, 0, 1, nullptr, nullptr), 0);
    holder->StopOcrDiscern();
    EXPECT_EQ(zqWaitOcrDiscern(), 1);
    holder->StopOcrDiscern();  // nothing running: harmless

    // A finished recognition can be saved while the library's OCR is held...
    ASSERT_EQ(zqReleaseOcrImages(), 0);
    ASSERT_EQ(zqAddOcrImage(renderedPage(dir, 50, &truth).toUtf8().constData()), 0);
    ASSERT_EQ(zqDiscernOcr(3, 0, 1, nullptr, nullptr), 0);
    ASSERT_EQ(zqWaitOcrDiscern(), 0);
    EXPECT_EQ(zqSaveOcr(dir.filePath("a.txt").toUtf8().constData(), 0), 0);
    // ...and no more once the holder has released it.
    holder.reset();
    // The same save succeeded just before the reset, so the refusal comes from the release and not
    // from a lack of results.
    EXPECT_NE(zqSaveOcr(dir.filePath("b.txt").toUtf8().constData(), 0), 0);
    EXPECT_TRUE(readFile(dir.filePath("tavro.log")).contains("zqrDeinitOcr"));
}

TEST(SdkOcrJob, ViewsAndLanguages) {
    // 0 picks the last picture, 1 the first and 2 the second; another value such as -1 gives an
    // empty name.
    EXPECT_EQ(fs::selectedViewImage(0, "l", "r", "w"), "w");
    EXPECT_EQ(fs::selectedViewImage(1, "l", "r", "w"), "l");
    EXPECT_EQ(fs::selectedViewImage(2, "l", "r", "w"), "r");
    EXPECT_EQ(fs::selectedViewImage(-1, "l", "r", "w"), "");
    // ChinesePRC is appended when it is absent. A list that already has it keeps its order and
    // gains no second entry.
    EXPECT_EQ(fs::sdkOcrLanguages("English"), "English,ChinesePRC");
    EXPECT_EQ(fs::sdkOcrLanguages("ChinesePRC,English"), "ChinesePRC,English");
    // Names the library does not know are left out rather than failing the recognition.
    EXPECT_EQ(fs::sdkOcrLanguages("3"), "ChinesePRC");
}

class SdkOcrJobRun : public ::testing::Test {
protected:
    void SetUp() override {
        job.m_pServices = &services;
        job.m_texts.m_strWaittingDlg_Success = "Success";
        job.m_texts.m_strWaittingDlg_Fail = "Fail";
        job.m_texts.m_strWaittingDlg_Cancel = "Cancel";
        job.m_texts.m_strWaittingDlg_ExitEngine = "ExitEngine";
        job.m_texts.m_strMessageBox_FileHasOpenYet = "held";
        // The question is answered at once and its text kept, so a test can check what was asked
        // without a dialog.
        job.m_ask = [this](const QString&, const QString& text, bool, int) {
            asked << text;
            return fs::IDOK;
        };
        job.m_pWindow = &window;
        in.bHasCurrentPage = true;
        in.strPageName = "page7";
        in.strOcrLanguage = "English";
        // The status text is static, so it outlives each job and must be reset to keep one test's
        // text out of the next.
        fs::CWaitJob::SetStatusText("Processing...");
    }
    // Runs the job through the dispatcher, as the wait dialog does.
    JobOutcome dispatch(const QString& answer) {
        // The callback refers to the answer of this call, so it is valid only while dispatch runs;
        // each dispatch installs a new one before processing the job.
        services.OcrJob = [&](fs::CWaitJob& j) {
            return fs::Proc_WMode_Ocr(
                j, in,
                [&](const QString& name) {
                    offeredName = name;
                    return answer;
                },
                [] { return QDateTime(QDate(2024, 3, 9), QTime(7, 5, 2)); });
        };
        job.SetWaittingMode(WMode_Ocr, 1, 1, 1, 0, 0);
        job.ProcessWaittingModeJob();
        return job.m_outcome;
    }

    QTemporaryDir dir;
    fs::WaitJobServices services;
    fs::CWaitJob job;
    OfferWindow window;
    fs::SdkOcrInputs in;
    QStringList asked;
    QString offeredName;
};

TEST_F(SdkOcrJobRun, RecognisesTheViewsPictureIntoTheChosenDocument) {
    QString truth;
    in.strImagePath = renderedPage(dir, 60, &truth);
    const QString doc = dir.filePath("结果 page.txt");
    ASSERT_EQ(dispatch(doc), JobOutcome::Success);
    // The name is the page name, a hyphen and the fixed clock's time, with each part padded to two
    // digits: hour 7 becomes 07.
    EXPECT_EQ(offeredName, "page7-20240309070502");
    const QString text = QString::fromUtf8(readFile(doc)).toLower();
    // One word, the fourth, is compared in lower case, so the test does not depend on a perfect
    // recognition of the whole page.
    const QString word = truth.toLower().split(' ', Qt::SkipEmptyParts).value(3);
    EXPECT_TRUE(text.contains(word)) << text.toStdString() << " / " << word.toStdString();
    EXPECT_EQ(fs::CWaitJob::GetStatusText(), "ExitEngine");
    // The offer may reach the window after the job has returned, so it is waited for before the
    // list is compared.
    ASSERT_TRUE(fs::test::waitUntil([this] { return !window.offered.isEmpty(); }));
    EXPECT_EQ(window.offered, QStringList{doc});
}

TEST_F(SdkOcrJobRun, EndsEarlyWithoutAPictureADocumentOrWithAHeldOne) {
    QString truth;
    const QString image = renderedPage(dir, 61, &truth);
    // A folder with the document's name cannot be opened as a file for writing, which stands in
    // for a document held by another program.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("held.txt")));
    // The outcome and text are the expected results. With no page or no picture the job ends as
    // None and leaves the status text as it was; an empty answer counts as a cancel.
    struct Case {
        const char* what;
        bool page;
        QString picture, answer;
        JobOutcome outcome;
        const char* text;
    };
    const Case cases[] = {
        {"no current page", false, image, dir.filePath("x.txt"), JobOutcome::None, "Processing..."},
        {"no picture", true, "", dir.filePath("x.txt"), JobOutcome::None, "Processing..."},
        {"a missing picture", true, dir.filePath("gone.png"), dir.filePath("x.txt"), JobOutcome::Failed, "Fail"},
        {"no document chosen", true, image, "", JobOutcome::Cancelled, "Cancel"},
        {"a held document", true, image, dir.filePath("held.txt"), JobOutcome::Failed, "Fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::CWaitJob::SetStatusText("Processing...");
        in.bHasCurrentPage = c.page;
        in.strImagePath = c.picture;
        EXPECT_EQ(dispatch(c.answer), c.outcome);
        EXPECT_EQ(fs::CWaitJob::GetStatusText(), c.text);
        EXPECT_FALSE(QFile::exists(dir.filePath("x.txt")));
    }
    // The list grows over all five cases, so a single entry shows that only the held document
    // raises a question; the missing picture fails without one.
    EXPECT_EQ(asked, QStringList{"held"});
    EXPECT_TRUE(window.offered.isEmpty());
}

}  // namespace
