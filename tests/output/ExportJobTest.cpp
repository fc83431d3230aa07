// The export job's dispatcher and the node export: what is asked, what is stored, how a run ends;
// and the whole way from the wait dialog's modes to the files.

#include "tests/output/ExportFixture.h"

#include "app/WaitJob.h"
#include "config/AppConfig.h"
#include "output/ExportServices.h"
#include "platform/ShellOpen.h"
#include "tests/support/TestSupport.h"
#include "output/Dlg_ExportChoice.h"
#include "ui/PathDialog.h"

#include <QApplication>
#include <QTimer>

#include <QDir>

using namespace fs;
using namespace fs::test;

namespace {

// The empty subclass only gives these tests a suite name of their own. Each test fills the
// fixture's book with addPage, runs exportJob().Export, and then reads what the run left behind:
// files in target, counts and requests in folderQuestions, asked, saveRequests and opened. These
// records add up over several runs within one test, so a test that runs twice clears them or
// counts on the sum.
class ExportJobTest : public ExportFixture {};

// Export's flag decides between the checked pages (false) and all pages (true). With nothing
// checked the run counts as a success and ends before any question, so the user is not asked for a
// folder that would stay empty.
TEST_F(ExportJobTest, NothingCheckedAsksNothing) {
    addPage({.checked = false});
    EXPECT_EQ(exportJob().Export(false), JobOutcome::Success);
    EXPECT_EQ(folderQuestions, 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(folderEntries(target), QStringList{});
    // All pages are asked for: the unchecked page goes out.
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    EXPECT_EQ(folderEntries(target), QStringList{"Image0001.jpg"});
}

TEST_F(ExportJobTest, WithoutABookNothingHappens) {
    // Two ways of having no book give two outcomes: a service that returns an empty optional gives
    // None, while the null function set below, a service that was not wired, gives NotAvailable.
    // Both end before the folder question.
    services.SelectedBookPages = [] { return std::optional<BookSnapshot>(); };
    EXPECT_EQ(exportJob().Export(true), JobOutcome::None);
    services.SelectedBookPages = nullptr;
    EXPECT_EQ(exportJob().Export(true), JobOutcome::NotAvailable);
    EXPECT_EQ(folderQuestions, 0);
}

TEST_F(ExportJobTest, TypesWithoutAWriterAskNothingAndNeverSucceed) {
    addPage({});
    struct Case {
        int type;
        JobOutcome want;
    };
    // OCR without a main window to take the document's name from fails as well.
    for (const Case c : {Case{ExportType_Ocr, JobOutcome::Failed}, Case{3, JobOutcome::Failed},
                         Case{-1, JobOutcome::Failed}}) {
        SCOPED_TRACE(c.type);
        settings().m_strExportSetting_ExportType = QString::number(c.type);
        // The status text is static and outlives a run. Resetting it makes sure that "Fail" comes
        // from this case and not from the one before.
        CWaitJob::SetStatusText(QStringLiteral("start"));
        EXPECT_EQ(exportJob().Export(true), c.want);
        EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Fail"));
    }
    // Checked after the loop, so the zero covers all three types: the type is rejected before a
    // folder or a file name is asked for.
    EXPECT_EQ(folderQuestions, 0);
    EXPECT_TRUE(saveRequests.empty());
    EXPECT_EQ(folderEntries(target), QStringList{});
}

TEST_F(ExportJobTest, TheTargetIsStoredAndOfferedForOpening) {
    addPage({});
    // The chosen path comes with blanks around it. It has to be trimmed before it is stored, used
    // and opened, as the comparisons with the plain target show.
    chosenFolder = QStringLiteral("  ") + target + QStringLiteral(" ");
    answer = IDOK;
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    EXPECT_EQ(storedDirectory, target);
    EXPECT_EQ(settings().m_strExportSetting_ExportDirectory, target);
    // A fatal check, because asked[0] is read next and would be out of range in an empty list.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Tooltip"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Open folder?"));
    EXPECT_EQ(opened, std::vector<QString>{target});

    // A PDF export asks for a file instead of a folder, so the answer now comes from chosenFile,
    // and both the question and the path to open name that file.
    settings().m_strExportSetting_ExportType = QString::number(ExportType_Pdf);
    chosenFile = target + QStringLiteral("/b.pdf");
    asked.clear();
    opened.clear();
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    EXPECT_EQ(asked[0].text, QStringLiteral("Open file?"));
    EXPECT_EQ(opened, std::vector<QString>{chosenFile});

    // Declined: nothing is opened.
    answer = IDCANCEL;
    opened.clear();
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    EXPECT_TRUE(opened.empty());

    // Nothing on the desktop opens it: the user is told where it is.
    for (const int type : {ExportType_Image, ExportType_Pdf}) {
        settings().m_strExportSetting_ExportType = QString::number(type);
        chosenFile = target + QStringLiteral("/unopened.pdf");
        // What is offered for opening depends on the type: the document itself for a PDF, the
        // folder for images.
        const QString result = type == ExportType_Pdf ? chosenFile : target;
        answer = IDOK;
        openWorks = false;
        asked.clear();
        opened.clear();
        EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
        EXPECT_EQ(opened, std::vector<QString>{result});
        // Two boxes appear in order: asked[0] is the offer to open, asked[1] the notice that
        // opening failed. The notice leaves nothing to decide, so it has no Cancel button, and it
        // shows the path in the platform's own separators.
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_TRUE(asked[1].text.contains(QDir::toNativeSeparators(result))) << asked[1].text.toStdString();
        EXPECT_FALSE(asked[1].showCancel);
        EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Success")) << "the export itself succeeded";
    }
}

TEST_F(ExportJobTest, CancellingTheFolderQuestionWritesNothing) {
    addPage({});
    // An empty path is how the folder question reports a cancel. Nothing may be stored then, so
    // that the directory remembered from an earlier export survives.
    chosenFolder.clear();
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Cancelled);
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Cancel"));
    EXPECT_TRUE(storedDirectory.isEmpty());
    EXPECT_EQ(folderEntries(target), QStringList{});
}

TEST_F(ExportJobTest, TheNodeExportWritesEachBookIntoItsOwnFolder) {
    // A spread with both halves gives two files and the unchecked page below gives one, which
    // makes the three files expected in each book's folder.
    addPage({.right = true, .spread = true});
    addPage({.checked = false});  // books go out whole
    // A book without pages takes part in the choice but leaves no folder: "Cat" holds only "Book"
    // afterwards, and the run still succeeds.
    BookSnapshot empty;
    std::vector<ChosenBook> chosen = {{QStringLiteral("Cat/Book"), book},
                                      {QStringLiteral("Cat/Empty"), empty},
                                      {QStringLiteral("Other/Book"), book}};
    ExportHooks h = hooks();
    int dialogs = 0;
    h.ChooseBooks = [&] {
        ++dialogs;
        return std::optional<std::vector<ChosenBook>>(chosen);
    };
    answer = IDOK;
    // Raw output copies bytes, so the files can be compared directly with the processed pages.
    settings().m_strExportSetting_Image = QString::number(ImageFormat_Raw);
    EXPECT_EQ(CExportJob(job, h).ExportNodes(), JobOutcome::Success);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(folderEntries(target), (QStringList{"Cat", "Other"}));
    EXPECT_EQ(folderEntries(target + "/Cat"), QStringList{"Book"});
    for (const char* folder : {"/Cat/Book", "/Other/Book"})
        EXPECT_EQ(folderEntries(target + folder),
                  (QStringList{"Image0001.raw", "Image0002.raw", "Image0003.raw"}));
    // Number 2 is the right half of page 1, since the left half took number 1 and page 2 follows
    // with number 3.
    EXPECT_EQ(readAll(target + "/Other/Book/Image0002.raw"), readAll(rightOf(1)));
    EXPECT_EQ(opened, std::vector<QString>{target});

    // As PDF: one document per book, named by the time.
    settings().m_strExportSetting_ExportType = QString::number(ExportType_Pdf);
    // This removes the target folder itself, not just its contents; the export has to create the
    // whole path again.
    QDir(target).removeRecursively();
    EXPECT_EQ(CExportJob(job, h).ExportNodes(), JobOutcome::Success);
    EXPECT_EQ(folderEntries(target + "/Cat/Book"),
              QStringList{"Processed_[2024-03-07 21-05-07].pdf"});
    // One folder question for each run, however many books were chosen: two runs make two, and the
    // cancelled run below must leave it at two.
    EXPECT_EQ(folderQuestions, 2);

    // Cancelled in its dialog: nothing is asked or written.
    h.ChooseBooks = [] { return std::optional<std::vector<ChosenBook>>(); };
    QDir(target).removeRecursively();
    EXPECT_EQ(CExportJob(job, h).ExportNodes(), JobOutcome::Cancelled);
    EXPECT_EQ(folderQuestions, 2);
}

TEST(BookRelativePathTest, NamesBecomeOneFolderEach) {
    EXPECT_EQ(bookRelativePath({"Letters", "1921"}), QStringLiteral("Letters/1921"));
    // Each name must stay one path component. Separators inside a name become underscores ("a/b"
    // gives "a_b"), and "..", which would climb a level, and a blank name become "_", so four
    // names give exactly four folders.
    EXPECT_EQ(bookRelativePath({"a/b", "..", "c\\d", " "}), QStringLiteral("a_b/_/c_d/_"));
}

// From the wait dialog's mode to the files, through the services the main window wires.
class WiredExportTest : public ExportFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the lines below use its temporary folder.
        ExportFixture::SetUp();
        config.m_settings.m_strOutputDir = tmp.path() + QStringLiteral("/lib/");
        config.m_settings.m_strExportSetting_ExportType = QStringLiteral("0");
        config.m_settings.m_strExportSetting_Image = QString::number(ImageFormat_Raw);
        CBookNode* root = config.NewNode(QStringLiteral("Root"), NodeType_Root, nullptr, {});
        CBookNode* cat = config.NewNode(QStringLiteral("Cat"), NodeType_Category, root, {});
        node = config.NewNode(QStringLiteral("Book"), NodeType_Book, cat, {});
        // The general wiring runs first and the assignments after it replace single services, so
        // their order matters. The lambdas read node and config when they are called, so a
        // snapshot shows the check marks of that moment.
        WireExportServices(wired, config, [this] { return node; });
        wired.SelectedBookPages = [this] { return SnapshotBook(node, config.GetOutputDir()); };
        wired.Texts = [this] { return config.m_texts; };
        wired.Settings = [this] { return config.m_settings; };
        // The chooser, opener and message box hooks are set through free functions, not through
        // this object. They answer without showing a dialog, and IDOK accepts the offer to open
        // the result.
        setFolderChooser([this](const FolderRequest&) { return target; });
        setFileOpener([this](const QString& p) {
            opened.push_back(p);
            return true;
        });
        setMessageBoxResponder([this](const MessageBoxRequest& r) {
            asked.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override {
        // The hooks capture this, so they have to be removed before the fixture object is
        // destroyed.
        setFolderChooser({});
        setFileOpener({});
        setMessageBoxResponder({});
        ExportFixture::TearDown();
    }
    // The pages of the fixture's book, added to the tree's book.
    void addToTree() {
        // Pages are added in the order of the fixture's book, so m_arrItems[0] belongs to
        // leftOf(1), m_arrItems[1] to leftOf(2), and so on.
        for (const PageSnapshot& p : book.pages) {
            CPageItem* item = config.AddImage(p.strSourcePath, node, node->m_strName, p.bPaperType, 0, 0, 0, 0);
            item->m_bChecked = p.bChecked;
        }
    }
    // Runs one job as the wait dialog would. Services and mode are set before the snapshots, and
    // the snapshots are taken before the thread starts. The outcome is read only after the join,
    // when the worker can no longer be writing it.
    JobOutcome run(int mode) {
        CWaitJob w;
        w.m_pServices = &wired;
        w.SetWaittingMode(mode, 1, 1, 0, 0, 0);
        w.TakeSnapshots();
        w.StartJobThread();
        EXPECT_TRUE(waitUntil([&] { return w.IsJobReturned(); }));
        w.JoinJobThread();
        return w.m_outcome;
    }

    // Members are destroyed in reverse order, so the services in wired, which were set up with
    // config, go before config does.
    CAppConfig config;
    CBookNode* node = nullptr;
    WaitJobServices wired;
};

TEST_F(WiredExportTest, TheExportModesWriteTheBooksPages) {
    addPage({.checked = false});
    addPage({.right = true, .spread = true});
    addToTree();
    EXPECT_EQ(run(WMode_ExportSelected), JobOutcome::Success);
    // The checked page is a spread and gives two files; the unchecked single page is left out.
    // Exporting all pages below adds it in front, so Image0001 then belongs to page 1.
    EXPECT_EQ(folderEntries(target), (QStringList{"Image0001.raw", "Image0002.raw"}));
    EXPECT_EQ(config.m_settings.m_strExportSetting_ExportDirectory, target);
    EXPECT_EQ(opened, std::vector<QString>{target});

    // Without emptying the folder the second run would number its files after the ones already
    // there.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    EXPECT_EQ(run(WMode_ExportAll), JobOutcome::Success);
    EXPECT_EQ(folderEntries(target), (QStringList{"Image0001.raw", "Image0002.raw", "Image0003.raw"}));
    EXPECT_EQ(readAll(target + "/Image0001.raw"), readAll(leftOf(1)));
}

TEST_F(WiredExportTest, ThePartExportExportsThePagesChosenInItsDialog) {
    addPage({});
    addPage({.checked = false});
    addPage({.checked = false});
    addToTree();
    int repaints = 0;
    wired.RepaintPageList = [&repaints] { ++repaints; };
    // The dialog opens over the job: the second page is chosen instead of the first.
    QTimer poll;
    // With an interval of 0 the timer fires on each pass of the event loop, so the handler sees
    // the dialog soon after it opens; until then the cast gives null and the handler returns.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<CDlg_ExportPart*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before the dialog is touched, so the handler cannot run a second time while the
        // click is being handled.
        poll.stop();
        dlg->m_tree.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dlg->m_tree.topLevelItem(1)->setCheckState(0, Qt::Checked);
        dlg->m_btnConfirm.click();
    });
    poll.start();
    EXPECT_EQ(run(WMode_ExportPart), JobOutcome::Success);
    // Numbers count exported files, not positions in the book: page 2 goes out as Image0001.
    EXPECT_EQ(folderEntries(target), QStringList{"Image0001.raw"});
    EXPECT_EQ(readAll(target + "/Image0001.raw"), readAll(leftOf(2)));
    EXPECT_EQ(repaints, 1);
    // The choice made in the dialog is written back to the tree's pages, which is why the page
    // list is repainted once.
    EXPECT_EQ((std::vector<int>{node->m_arrItems[0]->m_bChecked, node->m_arrItems[1]->m_bChecked}),
              (std::vector<int>{0, 1}));
}

}  // namespace
