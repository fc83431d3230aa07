#pragma once
// The page operations as the rest of the program reaches them: the wait dialog's jobs (the batch
// modes over the checked pages and the current page's colour mode) and the main window's turn of
// the current page. The file work is imaging/PageFileOps.h; this side finds the pages, keeps the
// book model and refreshes the page list and the page view.

#include "imaging/PageFileOps.h"

#include <functional>

class CVorlenDlg;

namespace fs {

struct WaitJobServices;

// What the batch page entries need of the book model and the settings; both run on the GUI
// thread (the entries go through onGui).
struct PageModelHooks {
    std::function<PageOpSettings()> Settings;
    // The page of the selected book with this id now has this colour mode.
    std::function<void(int nID, int nColorMode)> SetPageColorMode;
};

// Installs the batch page entries ChangePageColorMode, RotatePage, CropPageMargins and
// SaturationContrastSharpenPage; they are safe to run on several pages at once.
void WirePageFileOperations(WaitJobServices& s, PageModelHooks hooks);

// The batch page entries on the main window's settings and selected book, and
// ChangeCurPageColorMode on its current page. The window outlives every job.
void WirePageOperations(WaitJobServices& s, CVorlenDlg& main);
// Takes them out again.
void UnwirePageOperations(WaitJobServices& s);

}  // namespace fs
