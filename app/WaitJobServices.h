#pragma once
// What the wait dialog's jobs use of the other subsystems, and the snapshots they work on.
//
// Every entry is empty until the subsystem that owns the operation wires it in (the main window
// does so at start-up; tests install their own). A mode whose operation is missing reports that it
// is not available instead of pretending to run. Entries marked "GUI" are called on the GUI thread
// (the dispatcher goes through onGui); the others run on the job thread.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CAppConfig;
class CBookNode;
class CLanguageTexts;
class CSettingValues;

namespace fs {

class CWaitJob;
enum class JobOutcome;

// One page of the selected book, copied on the GUI thread before a loop starts.
struct PageSnapshot {
    int nID = 0;                // identity within the book
    bool bChecked = false;
    QString strName;            // file name without extension
    QString strFileName;        // bare file name with extension
    QString strSourcePath;      // full path of the page's source image
    QString strBookDir;         // the book's folder, ending with '/'
    std::uint8_t bPaperType = 1;
    std::uint8_t bSeal = 0;
    std::uint8_t bAuxFlag = 0;
    int nScanPaperType = 0;
    int nColorMode = 0;
    int nItemType = 0;
};

// The selected book and its pages in page order.
struct BookSnapshot {
    quintptr book = 0;          // identity of the book node; only compared, never dereferenced off the GUI thread
    QString strName;
    QString strSourceDir;       // the book's Source folder
    QString strProcessedDir;    // the book's Processed folder
    std::vector<PageSnapshot> pages;
};

struct WaitJobServices {
    // The language texts and the settings (GUI); copied when a wait dialog opens.
    std::function<CLanguageTexts()> Texts;
    std::function<CSettingValues()> Settings;

    // Whole jobs that set their own status texts.
    std::function<JobOutcome(CWaitJob&)> ImportFilesJob;     // WMode_ImportFiles
    std::function<JobOutcome(CWaitJob&)> ImportFolderJob;    // WMode_ImportFolder
    std::function<JobOutcome(CWaitJob&)> TreeImportFolder;   // WMode_TreeImportFolder (the tree's import)
    std::function<JobOutcome(CWaitJob&)> BatchFlatJob;       // WMode_BatchFlat
    std::function<JobOutcome(CWaitJob&, bool bAll)> Export;  // WMode_ExportSelected, WMode_ExportAll
    std::function<JobOutcome(CWaitJob&)> ExportNodes;        // WMode_ExportNode
    std::function<JobOutcome(CWaitJob&)> OcrJob;             // WMode_Ocr
    std::function<int()> ExportPartDialog;                   // GUI; IDOK or IDCANCEL

    // Page view; results as the operations return them (negative: failed).
    std::function<int(bool, bool, bool, bool, bool)> AutoFlat;   // flags p2, p1, p3, p4, p5
    std::function<int(bool)> SetCurveDotAuto;
    std::function<int(bool, bool, bool)> ManualFlat;             // p2, p1, TRUE
    std::function<int(int, const QString&, const QString&, const QString&, bool, int, bool, bool,
                      bool, bool)>
        AutoFlat_FlatPreview;                                    // 0, strings 1-3, p2, 2, p3, p1, p4, p5
    std::function<int(int)> ChangeCurPageColorMode;              // ImgColorMode
    std::function<int(CWaitJob&)> ProcessBarcodeRecognition;     // 0: done

    // Page operations of the batch loop: true when the page was processed.
    std::function<bool(const PageSnapshot&, int nColorMode)> ChangePageColorMode;
    std::function<bool(const PageSnapshot&, int nRotateOp)> RotatePage;
    std::function<bool(const PageSnapshot&, int nMarginOp, int l, int r, int t, int b)> CropPageMargins;
    std::function<bool(const PageSnapshot&, int s, int c, int sh)> SaturationContrastSharpenPage;
    std::function<bool(const PageSnapshot&)> TouchPageFiles;
    // The pages of the selected book with these ids now hold edits on their processed files (GUI).
    std::function<void(const std::vector<int>& ids)> SetPagesEdited;

    // Book model and page list (GUI).
    std::function<std::optional<BookSnapshot>()> SelectedBookPages;  // nullopt: no book selected
    std::function<bool(quintptr book, int nID, bool bPaperType, int nScanPaperType)> SetPagePaperType;
    std::function<bool()> SaveAll;                                   // false: the save failed
    std::function<void()> RepaintPageList;

    // Camera (GUI).
    std::function<void(bool)> SetAutoFocus;
    std::function<int()> GetDevType;

    // Cancel side effects (called from the cancel handler on the GUI thread).
    std::function<void()> StopOcr;             // WMode_Ocr, WMode_ExportAll
    std::function<void()> CancelImportFolder;  // WMode_TreeImportFolder: posts to the tree panel

    // The program's file log (any thread).
    std::function<void(const QString&)> Log;

    // The services of this process, installed by the main window.
    static WaitJobServices& instance();
};

// Wires what the configuration object provides: the texts, the settings and SaveAll. The object
// must outlive every job.
void WireConfigServices(WaitJobServices& s, CAppConfig& config);

// The pages of a book as the jobs see them, their paths under the library root rootDir.
// Nothing for a null node or a node that is not a book. GUI thread.
std::optional<BookSnapshot> SnapshotBook(const CBookNode* node, const QString& rootDir);

}  // namespace fs
