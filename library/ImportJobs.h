#pragma once
// The wait dialog's jobs that bring pictures into a book or work on its checked pages in bulk:
// the import of chosen files, of a folder's pictures into the selected book, of a folder as a new
// book (the tree's), the flattening of the checked pages and the barcode report.
//
// Every import files its pages through the page list's ingest and saves Config.xml after each
// picture's pages and once more whatever ended it (done, cancelled, a file that could not be
// written), so that the pages on disk and the book agree, a crash half way included.

#include "library/FileImport.h"

#include <QString>
#include <QStringList>

#include <functional>

class CAppConfig;
class CBookNode;
class CDlg_FileList;
class CDlg_ImgPreview;
class CDlg_tree;

namespace fs {

class CWaitJob;
enum class JobOutcome;
struct WaitJobServices;

// Imports the files into `book` as its last pages, in the order given, on the job's page workers
// (one per core for 0), writing "k/n" as they are filed and saving Config.xml after each. Files
// that are no readable picture, and the files `unnamed` whose names no path can carry
// (FolderListing), are left out, logged and counted; the user is told of them once.
import::ImportResult ImportIntoBook(CWaitJob& job, CDlg_FileList& list, CBookNode* book,
                                    const QString& strBookText, const QStringList& files,
                                    const std::function<bool()>& cancelled,
                                    const QStringList& unnamed = {});

// The job bodies.
JobOutcome ImportFilesJob(CWaitJob& job, CDlg_FileList& list, CDlg_tree& tree, CAppConfig& config);
JobOutcome ImportFolderJob(CWaitJob& job, CDlg_FileList& list, CDlg_tree& tree, CAppConfig& config);
JobOutcome BatchFlatJob(CWaitJob& job, CDlg_FileList& list, CDlg_tree& tree, CDlg_ImgPreview& view,
                        CAppConfig& config);

// Wires ImportFilesJob, ImportFolderJob, TreeImportFolder, BatchFlatJob,
// ProcessBarcodeRecognition and CancelImportFolder; the panels and the configuration must
// outlive every job.
void WireImportServices(WaitJobServices& s, CDlg_FileList& list, CDlg_tree& tree, CDlg_ImgPreview& view,
                        CAppConfig& config);
void UnwireImportServices(WaitJobServices& s);

}  // namespace fs
