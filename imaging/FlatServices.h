#pragma once
// The page view's flattening and colour mode as the wait dialog's jobs reach them.

class CDlg_ImgPreview;

namespace fs {

struct WaitJobServices;

// Installs AutoFlat, ManualFlat, SetCurveDotAuto, AutoFlat_FlatPreview and ChangeCurPageColorMode
// on the page view, which outlives every job.
void WireFlattening(WaitJobServices& s, CDlg_ImgPreview& view);
// Takes them out again.
void UnwireFlattening(WaitJobServices& s);

}  // namespace fs
