#pragma once
// Where the exports meet the rest of the program: the wait dialog's export modes and the entry
// points of the page list's export commands.

#include "output/Dlg_Export.h"

#include <functional>

class CAppConfig;
class CBookNode;
class QWidget;

namespace fs {

struct WaitJobServices;

// Wires WMode_ExportSelected, WMode_ExportAll, WMode_ExportNode and WMode_ExportPart's page
// choice into the services. The pages come from the services' SelectedBookPages; selectedBook
// gives the tree's selected node for the page choice (GUI thread). config must outlive every job.
void WireExportServices(WaitJobServices& s, CAppConfig& config,
                        std::function<CBookNode*()> selectedBook);

// Runs an export job behind the wait dialog: WMode_ExportSelected (the checked pages) or
// WMode_ExportAll, with the flags of the page list's buttons. GUI thread.
void RunExportWaitJob(int mode);

// The page list's export command once a page is checked: ExportType becomes images, the
// settings are saved and the export settings dialog runs; its Confirm starts the export through
// hooks.StartExport, which is RunExportWaitJob(WMode_ExportSelected) when not given. GUI thread.
void OpenExportSettings(CAppConfig& config, ExportDialogHooks hooks = {});

}  // namespace fs
