#pragma once
// CDlg_ImgPreview: the page view of the browse view, with its whole, left and right views and
// their edit tool bars.
//
// The views and tool bars are not built yet: the panel shows its background. It keeps the state
// the main window reads and writes (selected view, show flags, the file of each view); the calls
// on views and tool bars change nothing until they exist.

#include "ui/ChildPanel.h"

#include <QString>

#include <array>
#include <cstdint>

class CDlg_ImgPreview : public fs::ChildPanel {
public:
    static constexpr int IDD = 138;
    CDlg_ImgPreview() : ChildPanel(IDD, QSize(800, 600), QColor(50, 50, 50)) {}

    // The selected view: -1 none, 0 whole, 1 left page, 2 right page.
    int GetSelView() const { return m_nSelView; }

    // Each view's file: stored and shown once the view exists; before that nothing happens.
    void SetImage_Whole(const QString& path) { Q_UNUSED(path); }
    void SetImage_Left(const QString& path) { Q_UNUSED(path); }
    void SetImage_Right(const QString& path) { Q_UNUSED(path); }

    void ShowCurveToolbar(bool bShow) { Q_UNUSED(bShow); }
    void HideAllToolbars() {}
    // Leaves the edit mode of the selected view.
    void ExitOperatorMode() {}
    // The tool bars centred on the selected view, 2 pixels above the page view's bottom.
    void PlaceCurveToolbar() {}
    void PlacePenFillToolbar() {}
    void PlaceRotateToolbar() {}
    void PlaceCropToolbar() {}
    void PlaceAssistToolbar() {}
    void PlaceAIFillToolbar() {}
    // Draws or removes the selection frame of each view.
    void DrawSelFrame(bool bWhole, bool bLeft, bool bRight) {
        Q_UNUSED(bWhole);
        Q_UNUSED(bLeft);
        Q_UNUSED(bRight);
    }
    void ShrinkWholeView() {}

    int m_nSelView = 1;
    std::uint8_t m_bShowWhole = 0;
    std::uint8_t m_bShowLeft = 1;
    std::uint8_t m_bShowRight = 1;
    std::array<QString, 3> m_strImagePath;  // left page, right page, whole image
    std::array<std::uint8_t, 3> m_bModified{};  // whole, left, right
};
