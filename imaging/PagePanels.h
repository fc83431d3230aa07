#pragma once
// The panels around the page view: the side panels (saturation, contrast and sharpness;
// watermark; hole filling) and the crop-margin dialog (the batch strip is Dlg_BatchProcess.h). Their controls
// are not built yet; each shows its background. A side panel that is open narrows the page view
// by its width.

#include "imaging/Dlg_BatchProcess.h"
#include "ui/ChildPanel.h"

#include <cstdint>

class CDlg_SaturationContrastSharpen : public fs::ChildPanel {
public:
    static constexpr int IDD = 168;
    CDlg_SaturationContrastSharpen() : ChildPanel(IDD, QSize(300, 600), QColor(0x46, 0x46, 0x46)) {}
    std::uint8_t m_bOpen = 0;
};

class CDlg_WaterMark : public fs::ChildPanel {
public:
    static constexpr int IDD = 170;
    CDlg_WaterMark() : ChildPanel(IDD, QSize(300, 600), QColor(0x46, 0x46, 0x46)) {}
    std::uint8_t m_bOpen = 0;
};

class CDlg_FillHole : public fs::ChildPanel {
public:
    static constexpr int IDD = 173;
    CDlg_FillHole() : ChildPanel(IDD, QSize(300, 600), QColor(0x46, 0x46, 0x46)) {}
    std::uint8_t m_bOpen = 0;
};

class CDlg_CropParamSetting : public fs::ChildPanel {
public:
    static constexpr int IDD = 169;
    CDlg_CropParamSetting()
        : ChildPanel(IDD, QSize(300, 200), QColor(0x46, 0x46, 0x46), Kind::Popup) {}
};
