#pragma once
// CDlg_CameraSetting: the capture settings panel to the left of the live camera view. Its
// controls are not built yet; it shows its background. The capture path, the ingest and the
// flattening read what the next capture becomes from its members.

#include "ui/ChildPanel.h"
#include "ui/FButton.h"

#include <atomic>

class CDlg_CameraSetting : public fs::ChildPanel {
public:
    static constexpr int IDD = 163;
    CDlg_CameraSetting() : ChildPanel(IDD, QSize(245, 600), QColor(100, 100, 100)) {
        m_chkDeskew.hide();
        m_chkMultiDeskew.hide();
    }

    // The deskew and multi-document deskew boxes are checked.
    bool IsDeskewChecked() const { return m_chkDeskew.GetCheck(); }
    bool IsMultiDeskewChecked() const { return m_chkMultiDeskew.GetCheck(); }

    // Where the next capture goes (AddMode: 0 insert before, 1 replace, 2 insert after,
    // 3 append, 5 image merge).
    std::atomic<int> m_nAddMode{3};
    // The colour mode of captures (ImgColorMode) and what a capture becomes (PaperType: 0 a
    // spread flattened into two pages, 1 one page, 2 left as captured).
    std::atomic<int> m_nClrMode{0};
    std::atomic<int> m_nPaperType{0};
    FCheckBox m_chkDeskew{this};
    FCheckBox m_chkMultiDeskew{this};
};
