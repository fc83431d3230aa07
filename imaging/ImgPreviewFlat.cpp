// The page view's flattening: new captures on a worker, imports at once, manual flattening along
// the curve dots and pages kept as captured; the wait dialog's jobs that reach the page view.

#include "imaging/Dlg_ImgPreview.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJobServices.h"
#include "config/BookNode.h"
#include "config/BookTree.h"
#include "imaging/ColorModeSwitch.h"
#include "imaging/FlatServices.h"
#include "imaging/PageImageFile.h"
#include "platform/FileReplace.h"
#include "platform/OnGui.h"
#include "platform/folivue/Folivue.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <opencv2/imgproc.hpp>

#include <exception>
#include <memory>
#include <system_error>

using fs::flat::applyColorMode;
using fs::flat::FlatContext;
using fs::flat::FlatNames;
using fs::flat::processedThumbnail;
using fs::flat::stampResolution;

namespace fs::flat {

int FlatContext::Block() const { return BlockFromThresholdSetting(settings.m_strThreshold_FlatToBlackWhite); }
int FlatContext::PageOrder() const { return decimalValue(settings.m_strImageXuLie); }
// The switches are stored as decimal strings; a value above 0 counts as on.
bool FlatContext::RemoveEdge() const { return decimalValue(settings.m_strRemoveEdge) > 0; }
bool FlatContext::KeepLeft() const { return decimalValue(settings.m_strSaveLeftPage) > 0; }
bool FlatContext::KeepRight() const { return decimalValue(settings.m_strSaveRightPage) > 0; }
bool FlatContext::BlankCheck() const {
    return decimalValue(settings.m_strBlankPaperCheck) > 0 && KeepLeft() && KeepRight();
}
bool FlatContext::ColorPicture() const { return decimalValue(settings.m_strColorPicture) > 0; }
int FlatContext::CaptureSettingColorMode() const {
    return ColorModeFromRadio(decimalValue(settings.m_strCameraSetting_ClrMode));
}

void FlatContext::Log(const QString& line) const {
    // A context taken without a main window has no log, and the line is then dropped.
    if (pLog)
        pLog->Log(line);
}

FlatNames flatNames(const QString& source, const QString& sourceDir, const QString& processedDir) {
    // Both separators are looked for, as a source path may come in either form; with neither, cut
    // is -1 and the whole string is the file name. The folders are joined as they are, so they
    // must end in '/'. For example 0001.jpg with the processed folder D:/A/Processed/ gives
    // D:/A/Processed/0001_left.jpg and D:/A/Processed/KVThumbnail/0001_left.jpg.
    const qsizetype cut = std::max(source.lastIndexOf(QLatin1Char('/')), source.lastIndexOf(QLatin1Char('\\')));
    const PageFileName file = splitPageFileName(source.mid(cut + 1));
    FlatNames n;
    // All names stay empty in this case; AutoFlat and ManualFlat test names.left for it and give
    // up.
    if (file.name.isEmpty())
        return n;
    const auto half = [&](const QString& folder, const char* side) {
        return folder + file.name + QLatin1String(side) + file.extension;
    };
    n.left = half(processedDir, "_left");
    n.right = half(processedDir, "_right");
    n.srcLeft = half(sourceDir, "_left");
    n.srcRight = half(sourceDir, "_right");
    n.thumbLeft = half(processedDir + QStringLiteral("KVThumbnail/"), "_left");
    n.thumbRight = half(processedDir + QStringLiteral("KVThumbnail/"), "_right");
    return n;
}

}  // namespace fs::flat

namespace {

bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// Turns the path of a missing file into an empty one, which the callers hand to the views to clear
// them.
QString ifFile(const QString& path) { return isFile(path) ? path : QString(); }

void removeIfFile(const QString& path) {
    if (isFile(path))
        QFile::remove(path);
}

// Large imports are flattened smaller: above 20,000,000 pixels at five sevenths of each side,
// above 15,000,000 at three quarters; the file is written back so (its resolution with it, so
// that the page keeps its printed size).
void shrinkLargeImport(const FlatContext& c, const QString& path) {
    cv::Mat img;
    double dpiX = 96, dpiY = 96;
    if (!fs::pagefile::readImage(path, img, &dpiX, &dpiY))
        return;
    // Widened before multiplying, so that the product of two large sides does not overflow an int.
    const long long pixels = static_cast<long long>(img.cols) * img.rows;
    cv::Size to = img.size();
    // The division comes first and drops the remainder: 6000 x 4000 is 24,000,000 pixels and
    // becomes 857 * 5 = 4285 by 571 * 5 = 2855. Exactly 20,000,000 pixels still fall to the
    // three-quarter step.
    if (pixels > 20'000'000)
        to = {img.cols / 7 * 5, img.rows / 7 * 5};
    else if (pixels > 15'000'000)
        to = {img.cols / 4 * 3, img.rows / 4 * 3};
    if (to == img.size())
        return;
    cv::Mat small;
    cv::resize(img, small, to, 0, 0, cv::INTER_AREA);
    // The resolution shrinks by the ratio really reached on each side: 300 dpi at 4285 of 6000
    // columns becomes 214.25. If writing fails this is only logged and the flattening goes on.
    if (!fs::pagefile::writeImage(path, small, dpiX * to.width / img.cols, dpiY * to.height / img.rows))
        c.Log(QStringLiteral("AutoFlat: the import %1 could not be written smaller").arg(path));
}

}  // namespace

void fs::flat::applyColorMode(const FlatContext& c, const QString& path, int mode) {
    // Modes at or below colour leave here, which covers the -1 of a capture setting that names no
    // mode.
    if (mode <= kColorModeColor || !isFile(path))
        return;
    const int r = fs::SwitchForMode(mode, c.settings.m_strThreshold_FlatToBlackWhite).SwitchMode(path, mode, 2);
    if (r != 0)
        c.Log(QStringLiteral("%1 could not be turned into colour mode %2 (%3)").arg(path).arg(mode).arg(r));
}


// ---- what the flattening reads --------------------------------------------------------------

FlatContext CDlg_ImgPreview::TakeFlatContext() {
    // Everything is read in one go on the GUI thread and returned by value, so a worker can use
    // the result without touching a widget, and a setting changed meanwhile does not split one
    // flattening between two states.
    return fs::onGui([this] {
        FlatContext c;
        // The image path and view handle are filled in before the main window is looked up, so
        // they may be set while bValid is still false; callers must test both.
        c.strWhole = m_strImagePath[2];
        c.hView = GetViewHandle(m_nSelView);
        CVorlenDlg* main = fs::mainWnd();
        if (!main)
            return c;
        c.bValid = true;
        c.pLog = &main->m_log;
        c.nViewMode = main->m_nViewMode;
        c.strSourceDir = main->m_dlgTree.GetSourcePath();
        c.strProcessedDir = main->m_dlgTree.GetProcessedPath();
        // The current page's book is the one the page list shows.
        const QString listed = main->m_dlgFileList.m_lbFileList.m_strBookFolder;
        // The folder of the listed book overrides the tree's selection set above, since the two
        // can differ. A listed folder D:/Books/A gives D:/Books/A/Source/ and
        // D:/Books/A/Processed/.
        if (!listed.isEmpty()) {
            const QString folder = listed.endsWith(QLatin1Char('/')) ? listed : listed + QLatin1Char('/');
            c.strSourceDir = folder + QStringLiteral("Source/");
            c.strProcessedDir = folder + QStringLiteral("Processed/");
        }
        c.settings = main->m_config.m_settings;
        if (const CPageItem* page = main->m_dlgFileList.GetCurItem()) {
            c.bCurPage = true;
            c.nCurScanPaperType = page->m_nScanPaperType;
            c.nCurColorMode = page->m_nColorMode;
        }
        const CDlg_CameraSetting& capture = main->m_dlgCameraSetting;
        c.nCapturePaperType = capture.m_nPaperType;
        c.nCaptureClrMode = capture.m_nClrMode;
        c.nAddMode = capture.m_nAddMode;
        c.bDeskew = capture.IsDeskewChecked();
        c.bMultiDeskew = capture.IsMultiDeskewChecked();
        c.bCaptureFlag = main->m_bCaptureFlag != 0;
        c.bImageMerge = main->m_bImageMergeFlag != 0;
        c.nRotateAngle = main->m_dlgCamera.m_nRotateAngle;
        c.nDevType = main->m_dlgCamera.m_nDevType;
        return c;
    });
}

// ---- AutoFlat --------------------------------------------------------------------------------

int CDlg_ImgPreview::AutoFlat(const QString& strSource, bool bRemoveFinger, bool bDoublePage,
                              bool bExtra1, bool bSeal, bool bExtra2) {
    // The path must be in place before the other overload runs, because that one takes its source
    // from m_strImagePath[2] through TakeFlatContext.
    fs::onGui([&] { m_strImagePath[2] = strSource; });
    return AutoFlat(bRemoveFinger, bDoublePage, bExtra1, bSeal, bExtra2);
}

// Decides the page's treatment and who does the work. Pages kept as captured and imports are
// finished when this returns, with the result of KeepSourceFlat or FlatAuto. For the rest 0 only
// means that a worker has started; its outcome arrives later in FinishFlat. -1 means no source, no
// main window or no usable name, and -3 that the thread could not start.
int CDlg_ImgPreview::AutoFlat(bool bRemoveFinger, bool bDoublePage, bool bExtra1, bool bSeal,
                              bool bExtra2) {
    const FlatContext c = TakeFlatContext();
    if (c.strWhole.isEmpty() || !c.bValid)
        return -1;
    c.Log(QStringLiteral("+++AutoFlat begin+++"));
    const FlatNames names = fs::flat::flatNames(c.strWhole, c.strSourceDir, c.strProcessedDir);
    if (names.left.isEmpty())
        return -1;
    fs::makeFolderPath(QFileInfo(names.left).absolutePath());
    fs::makeFolderPath(QFileInfo(names.srcLeft).absolutePath());
    // A view showing an output that is about to be replaced is emptied first. An output that does
    // not exist yet needs no such step.
    if (isFile(names.left))
        SetImage_Left({});
    if (isFile(names.right))
        SetImage_Right({});

    int paperType = PaperType_Double;
    int colorMode = kColorModeColor;
    // Later choices override earlier ones: defaults, then the current page, then the view mode.
    // The camera modes take the capture settings outright, while an import takes a setting only
    // when it is in range and otherwise keeps the value found so far.
    if (c.bCurPage) {
        paperType = c.nCurScanPaperType;
        colorMode = c.nCurColorMode;
    }
    if (c.nViewMode == ViewMode_Camera || c.nViewMode == ViewMode_AutoScan) {
        paperType = c.nCapturePaperType;
        colorMode = c.nCaptureClrMode;
    } else if (c.nViewMode == ViewMode_ImportFiles) {
        const int type = fs::decimalValue(c.settings.m_strCameraSetting_ImageProcessType);
        if (type >= PaperType_Double && type <= PaperType_KeepSrc)
            paperType = type;
        const int mode = c.CaptureSettingColorMode();
        if (mode >= 0)
            colorMode = mode;
    }
    // colorMode is used on this branch only. Flattened pages get their mode in Flat, from the
    // capture setting.
    if (paperType != PaperType_Double && paperType != PaperType_Single)
        return KeepSourceFlat(c, names, colorMode);

    if (c.nViewMode == ViewMode_ImportFiles) {
        // Rewrites the source file itself, so it has to come before the flattening, which reads
        // that file by its path.
        shrinkLargeImport(c, c.strWhole);
        // An empty path tells Flat that this half is not wanted, and Flat then removes what an
        // earlier run left of it.
        return FlatAuto(c.strWhole, c.KeepLeft() ? names.left : QString(),
                        c.KeepRight() ? names.right : QString(), 2, bRemoveFinger, bDoublePage,
                        bExtra1, bSeal, bExtra2, c.ColorPicture(), c);
    }

    // Held to the end of the function: it guards m_flatJob and m_flatThreads, and WaitFlatWorkers
    // takes the same lock before it empties the list.
    std::lock_guard lock(m_csFlat);
    m_flatJob = FlattenJob{};
    m_flatJob.m_strSrc = c.strWhole;
    m_flatJob.m_strLeft = names.left;
    m_flatJob.m_strRight = names.right;
    m_flatJob.m_nOutputFormat = 2;
    m_flatJob.m_bRemoveFinger = bRemoveFinger;
    m_flatJob.m_bDoublePage = bDoublePage;
    m_flatJob.m_bExtra1 = bExtra1;
    m_flatJob.m_bSeal = bSeal;
    m_flatJob.m_bExtra2 = bExtra2;
    m_flatJob.context = c;
    // Workers that have ended are joined here; the rest at close.
    std::erase_if(m_flatThreads, [](FlatWorker& w) {
        // Only workers whose flag is set are joined, and the flag is the last thing a worker sets,
        // so the join does not hold up the caller for the length of a flattening.
        if (!w.ended->load())
            return false;
        w.thread.join();
        return true;
    });
    try {
        // The flag is shared by the thread and its list entry, so it stays valid when the vector
        // moves or erases entries.
        auto ended = std::make_shared<std::atomic<bool>>(false);
        // The job is copied into the thread: the next call overwrites m_flatJob while this worker
        // may still be running.
        m_flatThreads.push_back({std::thread([this, job = m_flatJob, ended] {
                                     ThreadProc_Flat(job);
                                     ended->store(true);
                                 }),
                                 ended});
    } catch (const std::system_error&) {
        c.Log(QStringLiteral("开启展平线程失败！"));
        return -3;
    }
    return 0;
}

// ---- the worker --------------------------------------------------------------------------------

int CDlg_ImgPreview::ThreadProc_Flat(const FlattenJob& job) {
    // The body of a capture's worker: it works from the job's own context, flattens through
    // FlatAuto, and hands the result to FinishFlat on the GUI thread. It returns -1 for a failure
    // and 0 otherwise, also when a page was kept unflattened.
    const FlatContext& c = job.context;
    bool keepLeft = c.KeepLeft();
    const bool keepRight = c.KeepRight();
    if (!keepLeft && keepRight && !job.m_bDoublePage)
        keepLeft = true;
    QString left = job.m_strLeft;
    QString right = job.m_strRight;
    // Only a double page can lose a half to the settings: with the left page switched off, left
    // becomes empty and Flat makes the right one alone. A single page keeps its paths whatever the
    // settings say.
    if (job.m_bDoublePage) {
        if (!keepLeft)
            left.clear();
        if (!keepRight)
            right.clear();
    }
    if (c.nViewMode == ViewMode_Assist)
        SetImage_Left(ifFile(job.m_strLeft));

    int r = -1;
    try {
        // An exception that left the thread's function would end the program, so it is logged here
        // and becomes an ordinary failure.
        r = FlatAuto(job.m_strSrc, left, right, job.m_nOutputFormat, job.m_bRemoveFinger,
                     job.m_bDoublePage, job.m_bExtra1, job.m_bSeal, job.m_bExtra2, c.ColorPicture(), c);
    } catch (const std::exception& e) {
        c.Log(QStringLiteral("ThreadProc_Flat: %1").arg(QString::fromLocal8Bit(e.what())));
        r = -1;
    }
    // kFolivueFlatUnflattened counts as done, because output files exist then too; FinishFlat
    // still tells the user about it.
    if (r >= 0 || r == kFolivueFlatUnflattened) {
        // After the copies beside the source, which keep the resolution the pages came with.
        for (const QString& out : {left, right})
            if (isFile(out))
                stampResolution(out, c.settings);
    } else {
        r = -1;
    }
    fs::onGui([&] { FinishFlat(job, r, left, right); });
    return r == -1 ? -1 : 0;
}

// Runs on the GUI thread as a worker's last step, for failures as well: it reports, refreshes
// whatever shows the page, and resets the scan button. With no main window left there is nothing
// to update.
void CDlg_ImgPreview::FinishFlat(const FlattenJob& job, int nResult, const QString& strLeft,
                                 const QString& strRight) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    if (nResult < 0) {
        const FlatContext& c = job.context;
        c.Log(nResult == kFolivueFlatUnflattened
                  ? QStringLiteral("ThreadProc_Flat: a page of %1 could not be flattened and is kept unflattened").arg(job.m_strSrc)
                  : QStringLiteral("ThreadProc_Flat: %1 could not be flattened; the page keeps its picture as captured").arg(job.m_strSrc));
        // Set once the program is closing: a question opened then would hold up the shutdown,
        // which is waiting for this very worker.
        if (!m_bFlatClosing) {
            const CLanguageTexts& t = main->m_config.m_texts;
            if (fs::askUser(t.m_strMessageBox_Warning, t.m_strMessageBox_FlatFailTooltip, true, 0, main) == fs::IDOK)
                ShowFlatHint();
        }
    }
    if (main->m_nViewMode == ViewMode_Assist) {
        SetImage_Whole(job.m_strSrc);
        SetImage_Left(ifFile(strLeft));
        SetImage_Right(ifFile(strRight));
    } else {
        // The page, once it is in the list, shows what it has now when the page view shows it.
        CDlg_FileList& list = main->m_dlgFileList;
        // Both sides are normalised before they are compared, so that a doubled or native
        // separator does not hide a match: a//b.jpg and a/b.jpg are the same page.
        const QString source = QDir::cleanPath(job.m_strSrc);
        for (int i = 0; i < list.GetItemCount(); ++i) {
            CPageItem* page = list.m_lbFileList.GetItem(i);
            if (QDir::cleanPath(list.GetItemFilePath(page, true, true)) != source)
                continue;
            // The user may have moved to another page while the worker ran; the preview is then
            // left alone.
            if (QDir::cleanPath(m_strImagePath[2]) == source)
                list.ShowItemInPreview(page);
            break;
        }
    }
    main->m_dlgFileList.RedrawList();
    main->m_dlgScanOperator.SetBtnScanState(false);
}

void CDlg_ImgPreview::WaitFlatWorkers() {
    std::vector<FlatWorker> workers;
    {
        // The list is taken over under the lock and joined outside it, so that AutoFlat is not
        // blocked for as long as the workers run.
        std::lock_guard lock(m_csFlat);
        workers.swap(m_flatThreads);
    }
    // A worker ends with a call that runs on the GUI thread. A plain join made from that thread
    // would leave each waiting for the other.
    for (FlatWorker& w : workers)
        fs::joinPumping(w.thread);
}

void CDlg_ImgPreview::RegisterFlatWorkers() {
    CVorlenDlg* main = fs::mainWnd();
    // Without a main window the flag stays unset, so a later call can still register; after that,
    // repeated calls do nothing.
    if (m_bFlatRegistered || !main)
        return;
    m_bFlatRegistered = true;
    main->m_workers.Add(QStringLiteral("flattening"), [this] {
        // Must be set before the wait, since the workers being waited for pass through FinishFlat
        // and read it there.
        m_bFlatClosing = true;
        WaitFlatWorkers();
    });
}

// ---- one file ------------------------------------------------------------------------------

int CDlg_ImgPreview::FlatAuto(const QString& strSrc, const QString& strLeft, const QString& strRight,
                              int nOutputFormat, bool bRemoveFinger, bool bDoublePage, bool bExtra1,
                              bool bSeal, bool bExtra2, bool bColorPicture, const FlatContext& context) {
    // Flat takes the flags in another order: nOutputFormat and bExtra1 come before bDoublePage.
    // Bools and ints convert silently, so a slip here would compile.
    return Flat(true, strSrc, strLeft, strRight, bRemoveFinger, nOutputFormat, bExtra1, bDoublePage,
                bSeal, bExtra2, bColorPicture, context);
}

int CDlg_ImgPreview::Flat(bool bAuto, const QString& strSrc, const QString& strLeft,
                          const QString& strRight, bool bRemoveFinger, int nOutputFormat, bool bExtra1,
                          bool bDoublePage, bool bSeal, bool bExtra2, bool bColorPicture,
                          const FlatContext& c) {
    // Built from the source again rather than from strLeft and strRight, because these may be
    // empty while the old files of that half must still be found and removed.
    const FlatNames names = fs::flat::flatNames(strSrc, c.strSourceDir, c.strProcessedDir);
    int r = -1;
    if (bAuto) {
        c.Log(QStringLiteral("Folivue_AutoFlat start"));
        // bExtra1 and bColorPicture reach only this automatic call; manual flattening ignores
        // them.
        r = Folivue_AutoFlat(c.hView, strSrc, strLeft, strRight, bRemoveFinger, nOutputFormat, bExtra1,
                             bDoublePage, bSeal, bExtra2, c.Block(), c.PageOrder(), c.RemoveEdge(), 0,
                             c.BlankCheck(), bColorPicture);
    } else {
        r = Folivue_ManualFlat(c.hView, strSrc, strLeft, strRight, bRemoveFinger, nOutputFormat,
                               bDoublePage, bSeal, bExtra2, c.Block(), c.PageOrder(), c.RemoveEdge(), 0, 0);
    }
    // The library writes all or nothing: on failure the page keeps the files it had.
    if (r < 0 && r != kFolivueFlatUnflattened)
        return -1;
    // A page really made, with the places of its copy beside the source and of its thumbnail.
    struct Output {
        QString path, source, thumb;
    };
    std::vector<Output> outputs;
    if (isFile(strLeft))
        outputs.push_back({strLeft, names.srcLeft, names.thumbLeft});
    // A right half counts only for a double page, so a single page has at most one output.
    if (bDoublePage && isFile(strRight))
        outputs.push_back({strRight, names.srcRight, names.thumbRight});
    // Comes before the removals below: when nothing was made, the page keeps its earlier files.
    if (outputs.empty())
        return -1;
    // The halves not made this time are the page's no more.
    if (strLeft.isEmpty())
        for (const QString& stale : {names.left, names.thumbLeft, names.srcLeft})
            removeIfFile(stale);
    // A page once flattened as double and now as single loses its _right file in all three places:
    // processed, thumbnail and the copy beside the source.
    if (strRight.isEmpty() || !bDoublePage)
        for (const QString& stale : {names.right, names.thumbRight, names.srcRight})
            removeIfFile(stale);

    // The copies beside the source are the pages as flattened: later colour-mode changes start
    // from them.
    for (const Output& o : outputs)
        if (!fs::pagefile::copyFile(o.path, o.source))
            c.Log(QStringLiteral("Flat: the copy %1 could not be written").arg(o.source));

    // Imports take the capture colour mode here; captures take it with their thumbnails.
    const bool import = c.nViewMode == ViewMode_ImportFiles;
    // The mode is applied after the copies were taken, so they stay as flattened.
    if (bAuto && import) {
        const int mode = c.CaptureSettingColorMode();
        for (const Output& o : outputs)
            applyColorMode(c, o.path, mode);
    }
    // Each page takes a colour mode by one route: automatic imports just above, automatic captures
    // with their thumbnail, and manual flattening in neither place, as ManualFlat applies the
    // page's own mode afterwards.
    const bool applyCapture = bAuto && !import;
    // Called once the colour mode is in the page, so the number's pixels are not converted with
    // it. The second thumbnail passes false, as applying the mode again would turn the page twice.
    const auto number = [&](const QString& path) {
        // The thumbnail follows the number drawn into its page.
        if (DrawPageNumber(path, -1) != 0)
            processedThumbnail(path, false, c);
    };
    if (bDoublePage) {
        for (const Output& o : outputs) {
            processedThumbnail(o.path, applyCapture, c);
            number(o.path);
        }
    } else {
        for (const Output& o : outputs)
            processedThumbnail(o.path, applyCapture, c);
        for (const Output& o : outputs)
            number(o.path);
    }
    c.Log(QStringLiteral("ThreadProc_Flat  end"));
    // May be kFolivueFlatUnflattened, so callers must not take every negative value for a failure.
    return r;
}

// ---- pages kept as captured ---------------------------------------------------------------------

int CDlg_ImgPreview::KeepSourceFlat(const FlatContext& c, const FlatNames& names, int nColorMode) {
    // Makes the whole picture the left page without flattening it. It returns -2 when that page
    // cannot be written; later failures are only logged and the result is still 0.
    bool resolutionWritten = false;
    // These cases keep the file byte for byte. The others are read and written again, which lets
    // the resolution of the settings go in with the picture.
    if (c.bDeskew || c.bMultiDeskew || c.nViewMode == ViewMode_ImportFiles || c.bCaptureFlag) {
        if (!fs::pagefile::copyFile(c.strWhole, names.left)) {
            c.Log(QStringLiteral("AutoFlat CopyFile ret:%1  [0 is false]").arg(0));
            return -2;
        }
    } else {
        cv::Mat img;
        double dpiX = 96, dpiY = 96;
        if (!fs::pagefile::readImage(c.strWhole, img, &dpiX, &dpiY)) {
            c.Log(QStringLiteral("AutoFlat: %1 could not be read").arg(c.strWhole));
            return -2;
        }
        // Pictures keep their own size: no camera model here asks for another.
        const int settingX = fs::decimalValue(c.settings.m_strDPIX);
        const int settingY = fs::decimalValue(c.settings.m_strDPIY);
        // Needs both values to differ from 96. With 300 x 300 the resolution is written here and
        // not stamped again; 300 x 96 is left to stampResolution below, which passes over a pair
        // only when both are 96 or one is not positive.
        if (settingX != 96 && settingY != 96 && settingX > 0 && settingY > 0) {
            dpiX = settingX;
            dpiY = settingY;
            resolutionWritten = true;
        }
        // The source is written back with the same resolution only for a turned camera; angles of
        // 0 and 360 both count as not turned. A failure does not stop the processed page from
        // being made.
        if (c.nRotateAngle % 360 != 0 && c.nDevType == 2 && !c.bImageMerge &&
            !fs::pagefile::writeImage(c.strWhole, img, dpiX, dpiY))
            c.Log(QStringLiteral("AutoFlat: %1 could not be written").arg(c.strWhole));
        if (!fs::pagefile::writeImage(names.left, img, dpiX, dpiY)) {
            c.Log(QStringLiteral("AutoFlat: %1 could not be written").arg(names.left));
            return -2;
        }
    }
    // Counted before this page's own thumbnail is written: with 12 files there, the left page is
    // passed 13 and the right one 14. A missing folder counts as 0.
    const int pages = static_cast<int>(
        QDir(c.strProcessedDir + QStringLiteral("KVThumbnail")).entryList(QDir::Files).size());
    DrawPageNumber(names.left, pages + 1);
    DrawPageNumber(names.right, pages + 2);

    // Taken from the capture and not from the processed page, which may carry a drawn number by
    // now. An existing copy is kept.
    if (!isFile(names.srcLeft) && !fs::pagefile::copyFile(c.strWhole, names.srcLeft))
        c.Log(QStringLiteral("AutoFlat: the copy %1 could not be written").arg(names.srcLeft));
    if (!isFile(names.left) && !fs::pagefile::copyFile(names.srcLeft, names.left))
        c.Log(QStringLiteral("AutoFlat: %1 could not be written").arg(names.left));
    if (isFile(names.right) && !fs::pagefile::copyFile(names.srcRight, names.right))
        c.Log(QStringLiteral("AutoFlat: %1 could not be written").arg(names.right));

    applyColorMode(c, names.left, nColorMode);
    applyColorMode(c, names.right, nColorMode);
    for (const QString& out : {names.left, names.right}) {
        if (!isFile(out))
            continue;
        if (!resolutionWritten)
            stampResolution(out, c.settings);
        // Passes false because the colour mode was applied just above.
        processedThumbnail(out, false, c);
    }

    fs::onGui([&] {
        CVorlenDlg* main = fs::mainWnd();
        if (!main)
            return;
        if (c.nViewMode == ViewMode_Assist) {
            SetImage_Whole(c.strWhole);
            SetImage_Left(ifFile(names.left));
            SetImage_Right(ifFile(names.right));
        }
        main->m_dlgScanOperator.SetBtnScanState(false);
        // After an appended page the list moves to its end. m_pCurItem is read back after
        // SelectLast so that the current item matches the new selection, and then the
        // configuration is saved.
        if (c.nAddMode == AddMode_InsertAfter) {
            FListBox& list = main->m_dlgFileList.m_lbFileList;
            list.ScrollToBottom();
            list.SelectLast();
            main->m_dlgFileList.m_pCurItem = list.GetFirstSelItem();
            main->m_config.SaveAll();
        }
    });
    c.Log(QStringLiteral("AutoFlat end"));
    return 0;
}

// ---- manual flattening, previews, curve dots ---------------------------------------------------

int CDlg_ImgPreview::ManualFlat(bool bRemoveFinger, bool bDoublePage, bool bExtra1) {
    // Flattens on the calling thread, so the result is final when this returns. The colour mode
    // and paper type come from the current page and not from the capture settings; without a
    // current page, double and colour are assumed.
    const FlatContext c = TakeFlatContext();
    if (c.strWhole.isEmpty() || !c.bValid)
        return -1;
    const FlatNames names = fs::flat::flatNames(c.strWhole, c.strSourceDir, c.strProcessedDir);
    if (names.left.isEmpty())
        return -1;
    fs::makeFolderPath(QFileInfo(names.left).absolutePath());
    if (isFile(names.left))
        SetImage_Left({});
    if (isFile(names.right))
        SetImage_Right({});
    const int paperType = c.bCurPage ? c.nCurScanPaperType : PaperType_Double;
    const int colorMode = c.bCurPage ? c.nCurColorMode : kColorModeColor;

    const int r = Flat(false, c.strWhole, names.left, names.right, bRemoveFinger, 2, bExtra1, bDoublePage,
                       false, false, false, c);
    // Flat reports every failure as -1, so a page kept unflattened still gets its colour mode
    // here.
    if (r != -1) {
        // For a page of single type the right half's copy beside the source goes, even when
        // bDoublePage was passed as true.
        if (paperType == PaperType_Single)
            removeIfFile(names.srcRight);
        // Flat leaves manual pages in the colours they were flattened in. The thumbnail it made
        // shows those, so it is written again after the change.
        if (colorMode != kColorModeColor) {
            for (const QString& out : {names.left, names.right}) {
                applyColorMode(c, out, colorMode);
                if (isFile(out))
                    processedThumbnail(out, false, c);
            }
        }
    }
    // The views show the page's files: new ones, or the ones it kept when flattening failed.
    SetImage_Left(ifFile(names.left));
    SetImage_Right(ifFile(names.right));
    return r;
}

// Goes straight to the library with the caller's view and paths: no copies, thumbnails, page
// numbers or removals follow, and the library's result is returned unchanged.
int CDlg_ImgPreview::AutoFlat_FlatPreview(int view, const QString& strSrc, const QString& strLeft,
                                          const QString& strRight, bool bRemoveFinger, int nOutputFormat,
                                          bool bExtra1, bool bDoublePage, bool bSeal, bool bExtra2) {
    const FlatContext c = TakeFlatContext();
    return Folivue_AutoFlat(view, strSrc, strLeft, strRight, bRemoveFinger, nOutputFormat, bExtra1,
                            bDoublePage, bSeal, bExtra2, c.Block(), c.PageOrder(), c.RemoveEdge(), 0,
                            c.BlankCheck(), c.ColorPicture());
}

int CDlg_ImgPreview::SetCurveDotAuto(bool bDoublePage) {
    const FlatContext c = TakeFlatContext();
    // Only 0 means that the dots were set; any other result is shown to the user and becomes -1.
    if (Folivue_SetCurveDotAuto(c.hView, bDoublePage, c.RemoveEdge(), 0) == 0)
        return 0;
    fs::onGui([] {
        if (CVorlenDlg* main = fs::mainWnd()) {
            const CLanguageTexts& t = main->m_config.m_texts;
            fs::askUser(t.m_strMessageBox_Error, t.m_strMessageBox_FailToAutoGenCurveDot, false, 0, main);
        }
    });
    return -1;
}

// ---- seams to the main window ---------------------------------------------------------------------

int CDlg_ImgPreview::DrawPageNumber(const QString& path, int nIndex) {
    // The main window stamps the book's page count (plus one); any thread.
    CVorlenDlg* main = fs::mainWnd();
    // 1 when the number was drawn, 0 when it was not or there is no main window. Flat redraws the
    // thumbnail on this answer.
    return main && main->DrawIndexToImage(0, path, nIndex, false) ? 1 : 0;
}

void CDlg_ImgPreview::ShowFlatHint() {
    fs::onGui([] {
        if (CVorlenDlg* main = fs::mainWnd())
            main->OnShowAttention();
    });
}

// ---- the wait dialog's jobs -------------------------------------------------------------------

namespace fs {

// The functions hold a reference to the view, so they must be taken out again before it is
// destroyed.
void WireFlattening(WaitJobServices& s, CDlg_ImgPreview& view) {
    s.AutoFlat = [&view](bool bRemoveFinger, bool bDoublePage, bool bExtra1, bool bSeal, bool bExtra2) {
        return view.AutoFlat(bRemoveFinger, bDoublePage, bExtra1, bSeal, bExtra2);
    };
    s.ManualFlat = [&view](bool bRemoveFinger, bool bDoublePage, bool bExtra1) {
        return view.ManualFlat(bRemoveFinger, bDoublePage, bExtra1);
    };
    s.SetCurveDotAuto = [&view](bool bDoublePage) { return view.SetCurveDotAuto(bDoublePage); };
    s.ChangeCurPageColorMode = [&view](int nColorMode) { return view.ChangeCurPageColorMode(nColorMode); };
    s.AutoFlat_FlatPreview = [&view](int v, const QString& src, const QString& left, const QString& right,
                                     bool bRemoveFinger, int nOutputFormat, bool bExtra1, bool bDoublePage,
                                     bool bSeal, bool bExtra2) {
        return view.AutoFlat_FlatPreview(v, src, left, right, bRemoveFinger, nOutputFormat, bExtra1,
                                         bDoublePage, bSeal, bExtra2);
    };
}

// Emptying the functions drops their references to the view; calling one afterwards is an error
// until it is wired again.
void UnwireFlattening(WaitJobServices& s) {
    s.AutoFlat = {};
    s.ManualFlat = {};
    s.SetCurveDotAuto = {};
    s.ChangeCurPageColorMode = {};
    s.AutoFlat_FlatPreview = {};
}

}  // namespace fs
