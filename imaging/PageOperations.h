#pragma once
// The page operations as the rest of the program reaches them: the wait dialog's jobs (the batch
// modes over the checked pages and the current page's colour mode) and the main window's turn of
// the current page. The file work is imaging/PageFileOps.h; this side finds the pages, keeps the
// book model and refreshes the page list and the page view.

#include "imaging/PageFileOps.h"

#include <functional>
#include <vector>

class CPageItem;
class CVorlenDlg;

namespace fs {

struct WaitJobServices;

// What the batch page entries need of the book model and the settings; both run on the GUI
// thread (the entries go through onGui).
struct PageModelHooks {
    std::function<PageOpSettings()> Settings;
    // The page of the selected book with this id now has this colour mode (its processed
    // files are made anew: no edits on them any more).
    std::function<void(int nID, int nColorMode)> SetPageColorMode;
};

// Installs the batch page entries ChangePageColorMode, RotatePage, CropPageMargins and
// SaturationContrastSharpenPage; they are safe to run on several pages at once.
void WirePageFileOperations(WaitJobServices& s, PageModelHooks hooks);

// The batch page entries on the main window's settings and selected book, SetPagesEdited on that
// book, and ChangeCurPageColorMode on its current page. The window outlives every job.
void WirePageOperations(WaitJobServices& s, CVorlenDlg& main);
// Takes them out again.
void UnwirePageOperations(WaitJobServices& s);

// A colour-mode change makes the processed pages anew from the copies beside the source: the
// pages among these that it would change (not in that mode yet) and that hold edits, saved or,
// for the current page, still in the page view. GUI thread.
int PagesLosingEdits(const CVorlenDlg& main, const std::vector<const CPageItem*>& pages, int nColorMode);
// Asks before the edits on that many pages are lost: true to go on (also when there are none).
bool AskToDropEdits(CVorlenDlg& main, int nPages);

}  // namespace fs
