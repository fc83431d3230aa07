// The page list's ingest: a capture or an added picture becomes pages of a book. The files are
// written by fs::ingest::WritePages (on a worker for captures, on the caller's thread for
// AppendFile); the pages are filed in the book on the GUI thread.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/AppConfig.h"
#include "config/BookTree.h"
#include "config/SettingValues.h"
#include "imaging/ColorModeSwitch.h"
#include "library/Dlg_FileList.h"
#include "library/IngestJob.h"
#include "library/PageIngest.h"
#include "platform/ImageConvert.h"
#include "platform/Messages.h"
#include "platform/OnGui.h"
#include "platform/zq/zq.h"
#include "ui/MessageBox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// The lookup goes by id, not by pointer, because a job keeps only the id of its anchor page and
// that page may have been deleted while the files were written. A null book, a negative id and an
// id no longer in the book all give -1, and each caller decides what -1 means for its own mode.
int rowInBook(const CBookNode* book, int id) {
    if (!book || id < 0)
        return -1;
    for (std::size_t i = 0; i < book->m_arrItems.size(); ++i)
        if (book->m_arrItems[i]->m_nID == id)
            return static_cast<int>(i);
    return -1;
}

// Every file a page written by the ingest may have, for taking a capture back.
void removePageFiles(const QString& source) {
    // PageFilesOf turns the one source path into the paths of the page's whole set, so a NewPage
    // needs to carry only its source. The result of each removal is ignored, so a file that was
    // never written does no harm here.
    for (const QString& f : fs::ingest::PageFilesOf(source))
        QFile::remove(f);
}

}  // namespace

// ---- the settings of a new page ------------------------------------------------------------------

fs::ingest::CaptureParams CDlg_FileList::SnapshotParams(bool append, bool capture) const {
    // Everything the worker needs is copied into this value while the dialogs can be read, so
    // WritePages works from the job alone and a setting changed during the write does not affect
    // the pages under way. It reads widgets, so it has to run on the GUI thread; PrepareAppend
    // enters it through onGui for that reason. Without a main window the defaults of CaptureParams
    // are returned.
    fs::ingest::CaptureParams p;
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return p;
    const CSettingValues& v = main->m_config.m_settings;
    const CDlg_CameraSetting& panel = main->m_dlgCameraSetting;
    // Pages added at the end take paper type and colour mode from the stored settings, the other
    // modes from the panel as it stands. The stored colour mode passes through std::max, so a
    // value below kColorModeColor becomes kColorModeColor.
    if (append) {
        p.paperType = fs::decimalValue(v.m_strCameraSetting_ImageProcessType);
        p.colorMode = std::max(int(kColorModeColor), fs::ColorModeFromRadio(fs::decimalValue(v.m_strCameraSetting_ClrMode)));
    } else {
        p.paperType = panel.GetPaperType();
        p.colorMode = panel.m_nClrMode;
    }
    // A stored number outside the known paper types falls back to keeping the picture as it is, so
    // later code can rely on the range.
    if (p.paperType < PaperType_Double || p.paperType > PaperType_KeepSrc)
        p.paperType = PaperType_KeepSrc;
    p.flatOption = panel.GetFlatOptionFlag();
    p.multi = panel.IsMultiDeskewChecked();
    // Documents are cut out only from pictures kept as captured, never during an image merge.
    const bool cut = !main->m_bImageMergeFlag && panel.m_nPaperType == PaperType_KeepSrc;
    p.deskew = cut && fs::decimalValue(v.m_strCameraSetting_DeskewCrop) > 0;
    p.multiDeskew = cut && fs::decimalValue(v.m_strCameraSetting_MultiDeskewCrop) > 0;
    p.margin = fs::decimalValue(v.m_strDeskVal);
    // The clamp keeps a missing or odd setting usable: 0 becomes 1 and 250 becomes 100.
    p.quality = std::clamp(fs::decimalValue(v.m_strImageQuality), 1, 100);
    p.process = true;
    p.removeFinger = main->m_config.IsRemoveFinger();
    p.removeEdge = fs::decimalValue(v.m_strRemoveEdge) > 0;
    p.colorPicture = fs::decimalValue(v.m_strColorPicture) > 0;
    p.keepLeft = fs::decimalValue(v.m_strSaveLeftPage) > 0;
    p.keepRight = fs::decimalValue(v.m_strSaveRightPage) > 0;
    p.pageOrder = fs::decimalValue(v.m_strImageXuLie);
    // Only 1 to 100 is accepted, both ends included. A stored 0 or 150 gives 51, while 100 is
    // kept.
    const int threshold = fs::decimalValue(v.m_strThreshold_FlatToBlackWhite);
    p.bwBlock = threshold >= 1 && threshold <= 100 ? threshold : 51;
    p.blankCheck = fs::decimalValue(v.m_strBlankPaperCheck) >= 1;
    p.dpiX = fs::decimalValue(v.m_strDPIX);
    p.dpiY = fs::decimalValue(v.m_strDPIY);
    p.pageIndex = fs::decimalValue(v.m_strAddPageIndex) > 0;
    // The stamp shown over the live view, on captures only (those added at the end too).
    const CDlg_Camera& cam = main->m_dlgCamera;
    // A stamp goes into the page only if the user can see it: camera view, stamp display on, a
    // picture loaded and at least one frame placed. PrepareAppend passes capture as false, so
    // pictures added by the program are never stamped here.
    if (capture && !main->m_bImageMergeFlag && main->m_nViewMode == ViewMode_Camera && cam.m_bShowStamp &&
        !cam.StampPicture().isNull() && cam.m_trackerStamp.GetSize() > 0) {
        p.hasSeal = true;
        p.seal.stamp = fs::matFromImage(cam.StampPicture());
        // A grey stamp is widened to three channels so that it has the same layout as a BGR page.
        if (p.seal.stamp.channels() == 1)
            cv::cvtColor(p.seal.stamp, p.seal.stamp, cv::COLOR_GRAY2BGR);
        p.seal.rect = cam.m_trackerStamp.GetFrameRect();
        // The stamp's rectangle is kept together with the area it was placed over, the selection
        // frame if that is shown and the whole video area if not. Without that area its position
        // on the page could not be worked out from view coordinates.
        p.seal.shown = cam.m_bShowSelFrame ? cam.m_trackerFrame.GetFrameRect() : cam.VideoShowRect();
    }
    return p;
}

// ---- the four capture messages ----------------------------------------------------------------

qintptr CDlg_FileList::Custom_ScanFront_ImgBack(const fs::CapturedImage& bitmap) {
    return BeginCapture(CDlg_Camera::AddMode_InsertFront, bitmap);
}

qintptr CDlg_FileList::Custom_ScanReplace_ImgBack(const fs::CapturedImage& bitmap) {
    return BeginCapture(CDlg_Camera::AddMode_Replace, bitmap);
}

qintptr CDlg_FileList::Custom_ScanAfter_ImgBack(const fs::CapturedImage& bitmap) {
    return BeginCapture(CDlg_Camera::AddMode_InsertAfter, bitmap);
}

qintptr CDlg_FileList::Custom_ScanAppend_ImgBack(const fs::CapturedImage& bitmap) {
    // The matching end line is written by OnIngestDone once the pages are filed. A capture refused
    // in BeginCapture therefore leaves a start line without an end line in the log.
    zqWriteInfo(2, "(%s) ---Custom_ScanAppend_ImgBack start----", "CDlg_FileList::Custom_ScanAppend_ImgBack");
    return BeginCapture(CDlg_Camera::AddMode_Append, bitmap);
}

// Checks the capture, records in an IngestJob all that must be fixed now, and starts the worker. A
// return of 0 means only that writing has begun; the pages enter the book later, when
// kMsgIngestDone reaches OnIngestDone. A return of -1 means that no job was started. At most one
// job exists at a time, and a non-null m_ingest is the sign of it.
qintptr CDlg_FileList::BeginCapture(int addMode, const fs::CapturedImage& bitmap) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return -1;
    const CLanguageTexts& t = main->m_config.m_texts;
    // This return does not go through refuse: the capture flags and the held picture are left for
    // OnIngestDone to reset when the running job ends.
    if (m_ingest) {
        // The camera takes no picture while one is filed; one that comes anyway is not lost
        // silently.
        main->m_log.Log(QStringLiteral("(CDlg_FileList::BeginCapture) a capture arrived while another was filed"));
        return -1;
    }
    // Every refusal after this point must leave through here. No worker will run, so no
    // OnIngestDone will come to reset the camera flags and the scan button, and the camera would
    // stay in its capturing state.
    const auto refuse = [&](bool tellNoPage) {
        if (tellNoPage)
            fs::askUser(t.m_strMessageBox_Tooltip, t.m_strMessageBox_NoImageSelected, false, 0);
        EndCaptureFlags();
        ReleaseCaptureImage();
        return qintptr{-1};
    };
    CBookNode* book = main->m_dlgTree.GetSelectedNode();
    if (bitmap.isNull() || !book || book->m_nType != NodeType_Book) {
        if (addMode == CDlg_Camera::AddMode_Append)
            main->m_log.Log(bitmap.isNull() ? QStringLiteral("pbmp == NULL") : QStringLiteral("parr == NULL"));
        return refuse(false);
    }
    auto job = std::make_unique<IngestJob>();
    job->addMode = addMode;
    job->image = bitmap;
    job->book = book;
    job->bookDir = CBookTree::GetNodePath(book, main->m_config.GetOutputDir());
    job->bookText = main->m_dlgTree.GetSelectedItemText();
    job->params = SnapshotParams(addMode == CDlg_Camera::AddMode_Append, true);
    job->arrived = QDateTime::currentDateTime();
    // The list's current page counts only if the list shows the book selected in the tree.
    // Otherwise current is null, and inserting before or after a page, or replacing a single one,
    // is refused, since the page would belong to another book. Appending needs no current page and
    // goes on.
    const bool bound = m_pBook == book;
    CPageItem* current = bound ? CurrentItem() : nullptr;
    const auto hadHalves = [&](const CPageItem* page) {
        return page && QFileInfo::exists(GetItemFilePath(page, false, true));
    };
    switch (addMode) {
    case CDlg_Camera::AddMode_InsertFront:
    case CDlg_Camera::AddMode_InsertAfter:
        if (!current)
            return refuse(true);
        // The id is stored rather than the pointer, because the page may be deleted before the
        // worker is done and a pointer would then dangle.
        job->anchorId = current->m_nID;
        break;
    case CDlg_Camera::AddMode_Replace:
        job->multiReplace = job->params.multi;
        if (job->multiReplace) {
            job->replaceIds = m_arrReplaceIds;
            if (job->replaceIds.empty())
                return refuse(true);
            // One flag for each target, in the order of replaceIds: a new page is processed if the
            // page it replaces had a processed picture or automatic flattening is on. With targets
            // 4 and 7, only page 4 processed and automatic flattening off, the flags are 1, 0.
            job->params.processEach.clear();
            for (int id : job->replaceIds)
                job->params.processEach.push_back(
                    hadHalves(m_lbFileList.GetItemByID(id)) || main->m_config.IsAutoFlat() ? 1 : 0);
        } else {
            if (!current)
                return refuse(true);
            job->anchorId = current->m_nID;
            job->params.process = hadHalves(current) || main->m_config.IsAutoFlat();
        }
        break;
    default: break;
    }
    if (job->bookDir.isEmpty())
        return refuse(false);
    // The job moves into the member before the thread starts, because the worker uses it through a
    // plain pointer. It must stay in m_ingest until OnIngestDone has joined the thread. The worker
    // touches only the job and posts its message last, so the outcome is complete when the message
    // arrives.
    m_ingest = std::move(job);
    IngestJob* work = m_ingest.get();
    m_ingestThread = std::thread([this, work] {
        work->outcome = fs::ingest::WritePages(work->image, work->params, work->bookDir, work->arrived);
        fs::PostMessage(this, kMsgIngestDone);
    });
    return 0;
}

// The GUI half of a capture: it joins the worker, files the pages or takes their files back,
// saves, tests for blank pages and finally frees the camera for the next picture.
void CDlg_FileList::OnIngestDone() {
    if (m_ingestThread.joinable())
        m_ingestThread.join();
    // Taking the job out leaves m_ingest empty, so BeginCapture accepts captures again from here
    // on. The join above has to come first, since the worker writes into this job.
    std::unique_ptr<IngestJob> job = std::move(m_ingest);
    CVorlenDlg* main = fs::mainWnd();
    if (!job || !main)
        return;
    fs::ingest::IngestOutcome& o = job->outcome;
    const auto takeBack = [&] {
        for (const fs::ingest::NewPage& p : o.pages)
            removePageFiles(p.source);
    };
    if (o.failed) {
        // The book pointer in the job may be stale by now, so the test against the library tree
        // stands before any code that reads the book.
        TellFailedSave(o.failedPath);
    } else if (!InLibrary(main->m_config.GetRoot(), job->book)) {
        // The book went while the files were written: they go with it.
        takeBack();
        main->m_log.Log(QStringLiteral("(CDlg_FileList::OnIngestDone) the book of a capture was deleted"));
    } else {
        const std::vector<CPageItem*> pages = FileNewPages(*job);
        if (pages.empty()) {
            takeBack();
        } else {
            main->m_config.SaveAll();
            const bool flatFailed = std::any_of(o.pages.begin(), o.pages.end(),
                                                [](const fs::ingest::NewPage& p) { return p.flatResult < 0; });
            if (flatFailed)
                ShowFlatFailedBox();
            // Only the pages this capture added are tested, by identity.
            std::vector<int> ids;
            // Ids are collected before the loop because BlankPageCheck can delete a page and free
            // its record. Each id is looked up again when its turn comes, and a page no longer
            // found arrives as null and is skipped.
            for (const CPageItem* p : pages)
                ids.push_back(p->m_nID);
            for (std::size_t i = 0; i < ids.size() && i < o.pages.size(); ++i)
                BlankPageCheck(m_lbFileList.GetItemByID(ids[i]), o.pages[i]);
        }
    }
    EndCaptureFlags();
    ReleaseCaptureImage();
    if (job->addMode == CDlg_Camera::AddMode_Append)
        zqWriteInfo(2, "(%s) ---Custom_ScanAppend_ImgBack end----", "CDlg_FileList::Custom_ScanAppend_ImgBack");
}

// Puts the written pages into the book's records according to the job's mode, then refreshes the
// list if it shows that book. It returns the new records, still owned by the book. An empty result
// means nothing was filed, and both callers then remove the written files. It does not save the
// configuration for the added pages; the callers do.
std::vector<CPageItem*> CDlg_FileList::FileNewPages(IngestJob& job) {
    CVorlenDlg* main = fs::mainWnd();
    std::vector<CPageItem*> added;
    if (!main)
        return added;
    const fs::ingest::CaptureParams& p = job.params;
    const std::vector<fs::ingest::NewPage>& pages = job.outcome.pages;
    CBookNode* book = job.book;
    const auto insert = [&](const fs::ingest::NewPage& page, int row) -> CPageItem* {
        // A page that was not processed is recorded as colour whatever mode was asked for, so its
        // record matches its picture.
        const int colour = page.processed ? p.colorMode : kColorModeColor;
        CPageItem* item = row < 0 ? main->m_config.AddImage(page.source, book, job.bookText, p.split() ? 1 : 0,
                                                            p.flatOption ? 1 : 0, 0, p.paperType, colour)
                                  : main->m_config.InsertImage(page.source, book, row, job.bookText,
                                                               p.split() ? 1 : 0, p.flatOption ? 1 : 0, 0,
                                                               p.paperType, colour);
        if (item)
            added.push_back(item);
        return item;
    };
    const CLanguageTexts& t = main->m_config.m_texts;
    int currentRow = -1;
    switch (job.addMode) {
    case CDlg_Camera::AddMode_InsertFront: {
        // Each document goes before the one inserted last: the page that was current follows them.
        int row = std::max(0, rowInBook(book, job.anchorId));
        for (const auto& page : pages)
            insert(page, row);
        currentRow = row;
        break;
    }
    case CDlg_Camera::AddMode_InsertAfter: {
        const int anchor = rowInBook(book, job.anchorId);
        // A vanished anchor sends the pages to the end of the book. Here too the row stays fixed
        // over the loop, so with the anchor at 3 the page inserted last ends up at row 4, directly
        // behind it, and is the one selected.
        const int row = anchor < 0 ? static_cast<int>(book->m_arrItems.size()) : anchor + 1;
        for (const auto& page : pages)
            insert(page, row);
        currentRow = row;
        break;
    }
    case CDlg_Camera::AddMode_Replace: {
        // The pages to replace are looked up now: those deleted or unchecked meanwhile are gone.
        std::vector<int> targets;
        if (job.multiReplace) {
            if (m_pBook == book) {
                for (int id : job.replaceIds)
                    if (std::find(m_arrReplaceIds.begin(), m_arrReplaceIds.end(), id) != m_arrReplaceIds.end())
                        targets.push_back(id);
            }
        } else if (rowInBook(book, job.anchorId) >= 0) {
            targets.push_back(job.anchorId);
        }
        // Nothing is replaced unless every new page has a target. Three documents with one of
        // three targets unchecked meanwhile leave two, so the user is told and the empty result
        // makes the caller take the files back. Spare targets are allowed: with two documents and
        // three targets the third page stays.
        if (targets.size() < pages.size() || m_pBook != book) {
            fs::askUser(t.m_strMessageBox_Tooltip, t.m_strMessageBox_NoImageSelected, false, 0);
            return added;
        }
        for (std::size_t i = 0; i < pages.size(); ++i) {
            CPageItem* old = m_lbFileList.GetItemByID(targets[i]);
            // The row is looked up afresh on each turn, because deleting and inserting for the
            // previous page can have shifted the rows.
            int row = FindRow(old);
            if (row < 0)
                continue;
            // A page whose files could not go stays (the user has been told); the new one follows it.
            if (!DeleteItemFiles(old))
                ++row;
            insert(pages[i], row);
            currentRow = row;
        }
        m_arrReplaceIds.clear();
        break;
    }
    default:
        for (const auto& page : pages)
            insert(page, -1);
        currentRow = static_cast<int>(book->m_arrItems.size()) - 1;
        break;
    }
    // With another book on show the pages are filed all the same, but the list, the selection and
    // the page view are left alone. Past this line the list holds at least one page, which
    // std::clamp needs: with no items its upper bound would be below its lower one.
    if (added.empty() || m_pBook != book)
        return added;
    m_lbFileList.SetItemArray(&book->m_arrItems, m_lbFileList.m_strBookFolder);
    UpdateListButtons();
    m_pCurItem = m_lbFileList.SetCurSel(std::clamp(currentRow, 0, GetItemCount() - 1));
    m_lbFileList.UpdateScrollBar();
    m_lbFileList.EnsureVisible(m_pCurItem);
    m_lbFileList.update();
    if (m_pCurItem) {
        ShowItemInPreview(m_pCurItem);
        g_nLastShownItemId = m_pCurItem->m_nID;
        ShowPageState(m_pCurItem);
    }
    UpdateMainToolButtons();
    main->m_dlgTree.UpdateSelectedItemText();
    return added;
}

// ---- the end of a capture ---------------------------------------------------------------------

void CDlg_FileList::EndCaptureFlags() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    main->m_dlgCamera.m_bCapturing = 0;
    main->m_dlgCamera.m_bSkipFrame = 0;
    main->m_dlgScanOperator.SetBtnScanState(false);
}

// Lets go of the camera's two pictures at the end of each capture, filed or refused, so that they
// do not stay in memory until the next one.
void CDlg_FileList::ReleaseCaptureImage() {
    if (CVorlenDlg* main = fs::mainWnd()) {
        main->m_dlgCamera.m_pBitmap = {};
        main->m_dlgCamera.m_pBitmapStill = {};
    }
}

void CDlg_FileList::TellFailedSave(const QString& path) const {
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    const CLanguageTexts& t = main->m_config.m_texts;
    fs::askUser(t.m_strMessageBox_Tooltip,
                t.m_strMessageBox_FailToSave + QStringLiteral("\\n") + QDir::toNativeSeparators(path), false, 1);
}

void CDlg_FileList::ShowFlatFailedBox() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    const CLanguageTexts& t = main->m_config.m_texts;
    // OK opens the scanning hints.
    if (fs::askUser(t.m_strMessageBox_Warning, t.m_strMessageBox_FlatFailTooltip, true, 1) == fs::IDOK)
        main->OnShowAttention();
}

// Removes a new page, or one half of it, when the ingest found it blank. The setting is read again
// here, so switching the check off while the files were written still counts. HoldsItem guards
// against a record that is not in the list on show, since the removal works on that list. The
// return value is always 0.
int CDlg_FileList::BlankPageCheck(CPageItem* item, const fs::ingest::NewPage& tested) {
    const CVorlenDlg* main = fs::mainWnd();
    if (!item || !main || !tested.processed || fs::decimalValue(main->m_config.m_settings.m_strBlankPaperCheck) < 1 ||
        !HoldsItem(item))
        return 0;
    // A page that is not a spread has one picture, stored under the left names, so only blankLeft
    // speaks for it.
    if (item->m_nScanPaperType != PaperType_Double) {
        if (tested.blankLeft)
            RemovePage(item);
        return 0;
    }
    if (tested.blankLeft && tested.blankRight)
        RemovePage(item);
    else if (tested.blankRight)
        RemoveHalf(item, false);
    else if (tested.blankLeft)
        RemoveHalf(item, true);
    return 0;
}

// ---- pictures added by the program --------------------------------------------------------------

std::unique_ptr<CDlg_FileList::IngestJob> CDlg_FileList::PrepareAppend(CBookNode* book,
                                                                       const QString& strBookText) {
    // Builds the job for a picture that does not come from the camera. The caller may be on
    // another thread, so the library test, the folder and the settings are all read in one visit
    // to the GUI thread. Null means there is no usable book, and nothing has been written yet.
    if (!book)
        return nullptr;
    auto job = std::make_unique<IngestJob>();
    job->addMode = CDlg_Camera::AddMode_Append;
    job->book = book;
    job->bookText = strBookText;
    const bool ready = fs::onGui([&] {
        const CVorlenDlg* main = fs::mainWnd();
        if (!main || !InLibrary(main->m_config.GetRoot(), book) || book->m_nType != NodeType_Book)
            return false;
        job->bookDir = CBookTree::GetNodePath(book, main->m_config.GetOutputDir());
        job->params = SnapshotParams(true, false);
        return !job->bookDir.isEmpty();
    });
    return ready ? std::move(job) : nullptr;
}

// The counterpart of OnIngestDone for added pictures. The library is tested again because the book
// can be deleted between PrepareAppend and this call. Filing runs on the GUI thread; if it adds
// nothing, the written files are removed on the caller's thread.
bool CDlg_FileList::FileAppendedPages(IngestJob& job, bool bTellFlatFailure) {
    const bool added = fs::onGui([&] {
        CVorlenDlg* main = fs::mainWnd();
        if (!main || !InLibrary(main->m_config.GetRoot(), job.book) || FileNewPages(job).empty())
            return false;
        if (bTellFlatFailure && std::any_of(job.outcome.pages.begin(), job.outcome.pages.end(),
                                            [](const fs::ingest::NewPage& p) { return p.flatResult < 0; }))
            ShowFlatFailedBox();
        return true;
    });
    if (!added)
        for (const fs::ingest::NewPage& p : job.outcome.pages)
            removePageFiles(p.source);
    return added;
}

int CDlg_FileList::AppendFile(const QImage& image, CBookNode* book, const QString& strSourceDir,
                              const QString& strBookText, bool bWait) {
    // The page goes into the book it is given, under that book's own folder.
    Q_UNUSED(strSourceDir);
    if (image.isNull())
        return -1;
    std::unique_ptr<IngestJob> job = PrepareAppend(book, strBookText);
    if (!job)
        return -1;
    // Qt gives dots per metre and the ingest wants dots per inch: 11811 times 0.0254 is 299.9994,
    // which rounds to 300.
    const int dpiX = qRound(image.dotsPerMeterX() * 0.0254);
    const int dpiY = qRound(image.dotsPerMeterY() * 0.0254);
    cv::Mat bgr;
    if (!fs::toBgr(fs::matFromImage(image), bgr))
        return -1;
    const fs::CapturedImage picture = fs::CapturedImage::fromPixels(std::move(bgr), dpiX, dpiY);
    const auto write = [&] {
        job->outcome = fs::ingest::WritePages(picture, job->params, job->bookDir, QDateTime::currentDateTime());
    };
    // On the GUI thread with bWait set, a worker writes while joinPumping keeps messages going, so
    // the window still responds. The worker uses this function's locals by reference, so it has to
    // be joined before they go out of scope. In the other cases the caller's own thread writes.
    if (bWait && fs::isGuiThread()) {
        std::thread worker(write);
        fs::joinPumping(worker);
    } else {
        write();
    }
    if (job->outcome.failed) {
        fs::onGui([&] { TellFailedSave(job->outcome.failedPath); });
        return -1;
    }
    if (!FileAppendedPages(*job, true))
        return -1;
    // The new page is named in Config.xml before the caller goes on.
    const bool saved = fs::onGui([] {
        CVorlenDlg* main = fs::mainWnd();
        return main && main->m_config.SaveAll();
    });
    // The result is 0 only if the page was both filed and saved. When the save fails the caller
    // gets -1 although the page is already in the book in memory.
    return saved ? 0 : -1;
}
