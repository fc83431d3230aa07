#pragma once
// What the wait dialog's jobs use of the page list and the selected book: the book's pages as a
// snapshot, a page's paper type changed by its identity, and the list repainted.

class CAppConfig;
class CDlg_FileList;
class CDlg_tree;

namespace fs {

struct WaitJobServices;

// Wires SelectedBookPages, SetPagePaperType and RepaintPageList; the panels and the
// configuration must outlive every job.
void WirePageListServices(WaitJobServices& s, CDlg_FileList& list, CDlg_tree& tree,
                          CAppConfig& config);
// Takes them out again (the main window goes).
void UnwirePageListServices(WaitJobServices& s);

}  // namespace fs
