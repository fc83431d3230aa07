/*
 * Runs the bulk jobs of the wait dialog. Both import jobs pick their files, read the selected book
 * on the GUI thread and hand over to ImportIntoBook, which gives import::ImportPictures a sink of
 * callbacks for writing, filing, saving and reporting. BatchFlatJob works instead on a snapshot of
 * the book, whose checked pages RunCheckedPages passes to a lambda. Panels and configuration are
 * mostly reached through onGui, whose results the job waits for. WireImportServices must have
 * filled the service slots before a job can be started through them.
 */
#include "library/ImportJobs.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJob.h"
#include "config/AppConfig.h"
#include "config/BookNode.h"
#include "imaging/Dlg_ImgPreview.h"
#include "imaging/FlatJob.h"
#include "library/Dlg_FileList.h"
#include "library/Dlg_tree.h"
#include "library/IngestJob.h"
#include "platform/Messages.h"
#include "platform/folivue/Folivue.h"
#include "platform/OnGui.h"
#include "ui/OpenFilesDialog.h"
#include "ui/PathDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <thread>

namespace fs {

namespace {

// Sets the outcome's text on the job and passes the outcome through, so that a return statement
// can do both.
JobOutcome ended(CWaitJob& job, JobOutcome o) {
    job.SetOutcomeText(o);
    return o;
}

JobOutcome outcomeOf(const import::ImportResult& r) {
    // Failure outranks cancelling: an import cancelled after 10 files, one of them skipped, is
    // Failed and not Cancelled.
    if (r.failed || !r.skipped.empty())
        return JobOutcome::Failed;
    return r.cancelled ? JobOutcome::Cancelled : JobOutcome::Success;
}

// The main window's colour-mode marks follow the capture colour-mode setting.
void showCaptureColorMode(CAppConfig& config) {
    onGui([&config] {
        CVorlenDlg* main = mainWnd();
        if (!main)
            return;
        // A mode of 2 checks the third mark and clears the other four; a value outside 0 to 4
        // clears all five.
        const int mode = decimalValue(config.m_settings.m_strCameraSetting_ClrMode);
        for (int i = 0; i < 5; ++i)
            main->m_stClrMode[i].SetCheck(i == mode);
    });
}

}  // namespace

import::ImportResult ImportIntoBook(CWaitJob& job, CDlg_FileList& list, CBookNode* book,
                                    const QString& strBookText, const QStringList& files,
                                    const std::function<bool()>& cancelled, const QStringList& unnamed) {
    import::ImportResult r;
    // This count serves the early return below; otherwise the result of ImportPictures replaces
    // the whole of r.
    r.nFiles = static_cast<int>(files.size());
    const std::unique_ptr<CDlg_FileList::IngestJob> target = list.PrepareAppend(book, strBookText);
    if (!target) {
        r.failed = true;
        return r;
    }
    // The names follow the order of the files, whichever thread writes them first.
    const QDateTime start = QDateTime::currentDateTime();
    int flatFailed = 0;
    import::ImportSink sink;
    // The index is added to one common start time as milliseconds: with a start at 12:00:00.000,
    // the picture with index 7 is written as of 12:00:00.007. The time therefore depends on the
    // place in the list and not on when the picture is written.
    sink.write = [&](const CapturedImage& picture, int index) {
        return ingest::WritePages(picture, target->params, target->bookDir, start.addMSecs(index));
    };
    // Each picture gets a record of its own: the common fields are copied from target, which must
    // stay intact for the next picture, and the outcome is moved in. The anchor and the replace
    // ids keep their defaults. Failed flattenings are counted per page, so a picture with two such
    // pages adds 2.
    sink.file = [&](int, ingest::IngestOutcome& outcome) {
        CDlg_FileList::IngestJob one;
        one.addMode = target->addMode;
        one.book = target->book;
        one.bookDir = target->bookDir;
        one.bookText = target->bookText;
        one.params = target->params;
        one.outcome = std::move(outcome);
        flatFailed += static_cast<int>(std::count_if(one.outcome.pages.begin(), one.outcome.pages.end(),
                                                     [](const ingest::NewPage& p) { return p.flatResult < 0; }));
        return list.FileAppendedPages(one, false);
    };
    // As a capture does: each picture's pages are named in Config.xml before the next is filed.
    sink.save = [] {
        // Without a main window this yields false, which the final save below turns into a failed
        // import.
        return onGui([] {
            CVorlenDlg* main = mainWnd();
            return main && main->m_config.SaveAll();
        });
    };
    sink.progress = [](int done, int total) { CWaitJob::SetStatusText(QString::asprintf("%d/%d", done, total)); };
    sink.log = [&job](const QString& line) { job.Log(line); };
    r = import::ImportPictures(files, sink, cancelled, job.PageWorkers());
    import::AddUnnamedFiles(r, unnamed);
    for (const QString& path : unnamed)
        job.Log(QStringLiteral("Import: %1 left out: its name is not valid UTF-8").arg(QDir::toNativeSeparators(path)));

    // The pages filed so far are named in Config.xml, whatever ended the import (the settings the
    // import changed too); a save that failed (told by the configuration) fails the import.
    const bool saved = sink.save();
    if (!saved)
        r.failed = true;
    // One box stands for however many pages were not flattened, and r is not marked as failed for
    // them.
    if (flatFailed > 0)
        onGui([&list] { list.ShowFlatFailedBox(); });
    // The summary also appears when nothing was skipped but the last save failed. An import that
    // was only cancelled shows none.
    if (!r.skipped.empty() || r.failed) {
        const CLanguageTexts& t = job.m_texts;
        if (job.m_ask)
            job.m_ask(t.m_strMessageBox_Tooltip, import::ImportSummary(r), false, 1);
    }
    return r;
}

// ---- WMode_ImportFiles ---------------------------------------------------------------------

JobOutcome ImportFilesJob(CWaitJob& job, CDlg_FileList& list, CDlg_tree& tree, CAppConfig& config) {
    // The result code tells the endings apart: 0 when no book could be selected, 2 when no file
    // was chosen, -1 when the import failed or skipped a file, and 1 otherwise, a cancelled import
    // included.
    job.m_nResult = 0;
    const bool haveBook = onGui([] {
        CVorlenDlg* main = mainWnd();
        return main && main->EnsureBookSelected();
    });
    if (!haveBook)
        return ended(job, JobOutcome::Cancelled);
    CBookNode* book = nullptr;
    QString bookText;
    // The node and its text are read in one GUI call, so both belong to the same selection.
    onGui([&] {
        book = tree.GetSelectedNode();
        bookText = tree.GetSelectedItemText();
    });
    OpenFilesRequest request;
    request.filter = QStringLiteral(
        "Image File(*.jpeg *.jpg *.png *.bmp);;Jpeg File(*.jpeg);;Jpg File(*.jpg);;Png File(*.png);;"
        "Bmp File(*.bmp)");
    const QStringList files = chooseOpenFiles(request);
    JobOutcome o = JobOutcome::Cancelled;
    if (files.isEmpty()) {
        job.m_nResult = 2;
    } else {
        const import::ImportResult r =
            ImportIntoBook(job, list, book, bookText, files, [&job] { return job.m_bCancel.load(); });
        o = outcomeOf(r);
        job.m_nResult = r.failed || !r.skipped.empty() ? -1 : 1;
    }
    // Reached after an empty file choice too, but not when no book was selected.
    showCaptureColorMode(config);
    return ended(job, o);
}

// ---- WMode_ImportFolder --------------------------------------------------------------------

JobOutcome ImportFolderJob(CWaitJob& job, CDlg_FileList& list, CDlg_tree& tree, CAppConfig& config) {
    const QString folder = chooseFolder(QStringLiteral("请选择结果目录："));
    if (folder.isEmpty())
        return ended(job, JobOutcome::Cancelled);
    const QString root = onGui([&config] { return config.GetOutputDir(); });
    // Pictures under the output folder already belong to the library, so such a folder is refused
    // before it is listed.
    if (import::IsInsideLibrary(folder, root)) {
        if (job.m_ask)
            job.m_ask(job.m_texts.m_strMessageBox_Warning,
                      QStringLiteral("A folder inside the library cannot be imported:\n%1")
                          .arg(QDir::toNativeSeparators(folder)),
                      false, 1);
        return ended(job, JobOutcome::Failed);
    }
    const import::FolderListing listing = import::ListFolder(folder, true);
    CBookNode* book = nullptr;
    QString bookText;
    onGui([&] {
        book = tree.GetSelectedNode();
        bookText = tree.GetSelectedItemText();
    });
    // Only a node of type book can take pages; another selection, or a folder that could not be
    // listed, ends the job before anything is written.
    if (!book || book->m_nType != NodeType_Book || !listing.listed)
        return ended(job, JobOutcome::Failed);
    import::ImportResult r;
    // Unreadable names alone are reason enough to go on, since ImportIntoBook logs them. With
    // neither list filled, nothing is saved and r keeps its defaults.
    if (!listing.files.isEmpty() || !listing.unnamed.isEmpty())
        r = ImportIntoBook(job, list, book, bookText, listing.files, [&job] { return job.m_bCancel.load(); },
                           listing.unnamed);
    // Runs whatever the import's outcome, because pages filed before a cancel or a failure are in
    // the book already.
    onGui([&] {
        list.RedrawList();
        // The page view shows the current page as the list shows it.
        if (CPageItem* current = list.GetCurItem())
            list.ShowItemInPreview(current);
        list.UpdateMainToolButtons();
    });
    return ended(job, outcomeOf(r));
}

// ---- WMode_BatchFlat -----------------------------------------------------------------------

JobOutcome BatchFlatJob(CWaitJob& job, CDlg_FileList& list, CDlg_tree& tree, CDlg_ImgPreview& view,
                        CAppConfig& config) {
    // The snapshot is taken on the GUI thread, and the page loop then reads this copy instead of
    // the tree's live nodes.
    const std::optional<BookSnapshot> book =
        onGui([&] { return SnapshotBook(tree.GetSelectedNode(), config.GetOutputDir()); });
    // The one ending that sets no outcome text.
    if (!book || book->pages.empty())
        return JobOutcome::None;
    const auto checked = std::count_if(book->pages.begin(), book->pages.end(),
                                       [](const PageSnapshot& p) { return p.bChecked; });
    if (checked == 0)
        return ended(job, JobOutcome::Cancelled);
    const CLanguageTexts& t = job.m_texts;
    // A job that has no way to ask counts as a refusal, so nothing is flattened without an OK.
    if (!job.m_ask ||
        job.m_ask(t.m_strMessageBox_Flat_Caption,
                  t.m_strMessageBox_Flat_Tooltip + QStringLiteral("\n") + t.m_strMessageBox_Click_Tooltip, true,
                  0) != IDOK)
        return ended(job, JobOutcome::Cancelled);

    // Both views are emptied before the files behind them are rewritten; the GUI block after the
    // page loop loads the current page again.
    onGui([&] {
        view.SetImage_Left({});
        view.SetImage_Right({});
    });
    const bool removeFinger = onGui([&] { return config.IsRemoveFinger(); });
    flat::FlatContext c = view.TakeFlatContext();
    if (!c.bValid)
        return ended(job, JobOutcome::Failed);
    // The pages of this book, each turned into its own colour mode below, not the capture's.
    c.strSourceDir = book->strSourceDir;
    c.strProcessedDir = book->strProcessedDir;
    c.nViewMode = ViewMode_Browse;
    c.settings.m_strCameraSetting_ClrMode = QStringLiteral("0");

    // The lambda takes c and removeFinger by reference and all pages share them, so both have to
    // be final before the loop starts. It returns false for a page that failed and true for one
    // that is done or needs nothing.
    const PageLoopResult r = job.RunCheckedPages(
        book->pages,
        [&](const PageSnapshot& p) {
            // Pages that keep their source are left untouched and count as done.
            if (p.nScanPaperType == PaperType_KeepSrc)
                return true;
            const flat::FlatNames names = flat::flatNames(p.strSourcePath, c.strSourceDir, c.strProcessedDir);
            if (names.left.isEmpty() || !QFileInfo(p.strSourcePath).isFile())
                return false;
            QDir().mkpath(QFileInfo(names.left).absolutePath());
            // The flattening writes the halves, their copies beside the source and the thumbnails.
            const int made = view.FlatAuto(p.strSourcePath, names.left, names.right, 2, removeFinger,
                                           p.bPaperType != 0, false, p.bSeal != 0, p.bAuxFlag != 0, false, c);
            // A page that merely stayed unflattened is accepted and goes on to the colour step;
            // other negative results fail the page.
            if (made < 0 && made != kFolivueFlatUnflattened) {
                job.Log(QStringLiteral("BatchFlat: %1 could not be flattened").arg(p.strSourcePath));
                return false;
            }
            // A single page has no right half, so the right copy beside the source is removed.
            if (p.nScanPaperType == PaperType_Single && QFileInfo(names.srcRight).isFile())
                QFile::remove(names.srcRight);
            if (p.nColorMode != kColorModeColor) {
                // The colour mode is applied to the half's file first and the thumbnail made after
                // it, so that the thumbnail shows the converted picture. A half without a file,
                // such as a missing right one, is passed over.
                for (const QString& half : {names.left, names.right}) {
                    if (!QFileInfo(half).isFile())
                        continue;
                    flat::applyColorMode(c, half, p.nColorMode);
                    flat::processedThumbnail(half, false, c);
                }
            }
            return true;
        },
        job.PageWorkers());

    // Comes before the test for cancelling, so the configuration is saved and the list redrawn
    // even when only some of the pages were done.
    const bool saved = onGui([&] {
        if (CPageItem* current = list.GetCurItem()) {
            view.SetImage_Left(list.GetItemFilePath(current, false, true));
            view.SetImage_Right(list.GetItemFilePath(current, false, false));
        }
        const bool ok = config.SaveAll();
        list.ResetShownItem();
        list.RedrawList();
        return ok;
    });
    // Here cancelling outranks failure, unlike in outcomeOf: a run cancelled after 3 failed pages
    // is Cancelled.
    if (r.bCancelled)
        return ended(job, JobOutcome::Cancelled);
    return ended(job, r.nFailed > 0 || !saved ? JobOutcome::Failed : JobOutcome::Success);
}

// ---- wiring ----------------------------------------------------------------------------------

void WireImportServices(WaitJobServices& s, CDlg_FileList& list, CDlg_tree& tree, CDlg_ImgPreview& view,
                        CAppConfig& config) {
    // The lambdas hold references to the panels and not copies, so they must be cleared before a
    // panel goes away.
    s.ImportFilesJob = [&list, &tree, &config](CWaitJob& job) { return ImportFilesJob(job, list, tree, config); };
    s.ImportFolderJob = [&list, &tree, &config](CWaitJob& job) { return ImportFolderJob(job, list, tree, config); };
    s.TreeImportFolder = [&tree](CWaitJob& job) { return tree.ImportFolder(job); };
    s.BatchFlatJob = [&list, &tree, &view, &config](CWaitJob& job) {
        return BatchFlatJob(job, list, tree, view, config);
    };
    s.ProcessBarcodeRecognition = [&list](CWaitJob& job) { return list.ProcessBarcodeRecognition(job); };
    // The cancel is posted to the tree as a message, not called directly, so the caller does not
    // wait for the tree to handle it.
    s.CancelImportFolder = [&tree] { PostMessage(&tree, WM_CancelImportFolder); };
}

// Empties each slot that WireImportServices fills, and with them the references to the panels.
void UnwireImportServices(WaitJobServices& s) {
    s.ImportFilesJob = {};
    s.ImportFolderJob = {};
    s.TreeImportFolder = {};
    s.BatchFlatJob = {};
    s.ProcessBarcodeRecognition = {};
    s.CancelImportFolder = {};
}

}  // namespace fs
