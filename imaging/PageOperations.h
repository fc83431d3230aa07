#pragma once
// The page operations as the rest of the program reaches them: the wait dialog's jobs (the batch
// modes over the checked pages and the current page's colour mode) and the main window's turn of
// the current page. The file work is imaging/PageFileOps.h; this side finds the pages, keeps the
// book model and refreshes the page list and the page view.

class CVorlenDlg;

namespace fs {

struct WaitJobServices;

// Installs ChangePageColorMode, RotatePage, CropPageMargins, SaturationContrastSharpenPage and
// ChangeCurPageColorMode. The page entries are safe to run on several pages at once from the
// job's threads; they reach the book model only through onGui. The window outlives every job.
void WirePageOperations(WaitJobServices& s, CVorlenDlg& main);
// Takes them out again.
void UnwirePageOperations(WaitJobServices& s);

}  // namespace fs
