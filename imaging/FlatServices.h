#pragma once
// The page view's flattening as the wait dialog's jobs reach it.

class CDlg_ImgPreview;

namespace fs {

struct WaitJobServices;

// Installs AutoFlat, ManualFlat, SetCurveDotAuto and AutoFlat_FlatPreview on the page view,
// which outlives every job.
void WireFlattening(WaitJobServices& s, CDlg_ImgPreview& view);
// Takes them out again.
void UnwireFlattening(WaitJobServices& s);

}  // namespace fs
