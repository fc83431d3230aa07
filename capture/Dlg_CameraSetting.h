#pragma once
// CDlg_CameraSetting: the capture settings panel to the left of the live camera view. Its
// controls are not built yet; it shows its background. The capture path reads the add mode of
// the next capture from it, and the ingest the colour mode, the process mode and the two deskew
// boxes, which until the controls exist hold what the settings stored (LoadSettings).

#include "imaging/PageTypes.h"
#include "ui/ChildPanel.h"

#include <atomic>

class CSettingValues;

class CDlg_CameraSetting : public fs::ChildPanel {
public:
    static constexpr int IDD = 163;
    CDlg_CameraSetting() : ChildPanel(IDD, QSize(245, 600), QColor(100, 100, 100)) {}

    // The colour mode, process mode and deskew boxes as the settings stored them (ClrMode,
    // ImageProcessType, DeskewCrop, MultiDeskewCrop); values out of range leave a member as it is.
    void LoadSettings(const CSettingValues& s);

    // The process mode (PaperType) of the next capture.
    int GetPaperType() const { return m_nPaperType; }
    bool IsDeskewChecked() const { return m_bDeskew; }
    bool IsMultiDeskewChecked() const { return m_bMultiDeskew; }
    bool GetFlatOptionFlag() const { return false; }

    // Where the next capture goes (AddMode: 0 insert before, 1 replace, 2 insert after,
    // 3 append, 5 image merge).
    std::atomic<int> m_nAddMode{3};
    int m_nClrMode = kColorModeColor;
    int m_nPaperType = PaperType_Double;
    bool m_bDeskew = false;
    bool m_bMultiDeskew = false;
};
