// Panel layout and the tree panel's collapse and expand.

#include "app/MainLayout.h"
#include "app/VorlenDlg.h"

#include "platform/zq/zq.h"
#include "ui/SkinImage.h"

#include <QFontMetrics>

#include <vector>

// Delivers the rectangle through the parameter as well as the return value, so callers may ignore
// the latter. It is worked out from where the tree and the page list stand now, so both must be
// moved before anything that is laid out from this area.
QRect CVorlenDlg::GetWorkAreaRect(QRect& rect) const {
    std::vector<int> open;
    // Collects the widths of the side panels that exist and are open, and leaves the list empty
    // when there are none. With a watermark panel 200 wide and a fill-hole panel 180 wide open, it
    // holds 200 and 180.
    if (m_dlgWaterMark.IsCreated() && m_dlgWaterMark.m_bOpen)
        open.push_back(m_dlgWaterMark.width());
    if (m_dlgSaturationContrastSharpen.IsCreated() && m_dlgSaturationContrastSharpen.m_bOpen)
        open.push_back(m_dlgSaturationContrastSharpen.width());
    if (m_dlgFillHole.IsCreated() && m_dlgFillHole.m_bOpen)
        open.push_back(m_dlgFillHole.width());
    rect = fs::toQRect(fs::layout::workArea(WindowRectOf(m_dlgTree), WindowRectOf(m_dlgFileList), open));
    return rect;
}

// Fills the work area with the preview. For the assist view LayoutForClientSize moves the preview
// again afterwards, to AssistPreviewRect.
void CVorlenDlg::LayoutFolivue() {
    if (!m_dlgImgPreview.IsCreated())
        return;
    QRect work;
    GetWorkAreaRect(work);
    fs::MoveWindow(m_dlgImgPreview, work);
    m_dlgImgPreview.update();
}

void CVorlenDlg::LayoutCameraPanels() {
    if (!m_dlgCamera.IsCreated())
        return;
    QRect work;
    GetWorkAreaRect(work);
    const fs::layout::CameraPanels c =
        fs::layout::cameraPanels(fs::toWinRect(work), m_dlgCameraScale.height());
    MoveControl(m_dlgCamera, c.camera);
    if (m_dlgCameraSetting.IsCreated())
        MoveControl(m_dlgCameraSetting, c.setting);
    if (m_dlgCameraScale.IsCreated())
        MoveControl(m_dlgCameraScale, c.zoom);
    // These two come last: the switch button is placed from the camera panel's rectangle and the
    // operator bar from the zoom panel's, and both have just moved.
    LayoutSwitchButton();
    LayoutScanOperator();
}

void CVorlenDlg::LayoutScanOperator() {
    if (!m_dlgScanOperator.IsCreated())
        return;
    MoveControl(m_dlgScanOperator, fs::layout::centredInBandUnder(WindowRectOf(m_dlgCameraScale),
                                                                  m_dlgScanOperator.size()));
}

void CVorlenDlg::LayoutAutoScanPage() {
    if (!m_dlgAutoScanPage.IsCreated())
        return;
    // In the capture tool bar's place, which it takes while it is shown.
    MoveControl(m_dlgAutoScanPage, fs::layout::centredInBandUnder(WindowRectOf(m_dlgCameraScale),
                                                                  m_dlgAutoScanPage.size()));
}

// The button sits on whichever picture is in use: the preview in browse mode, the camera panel in
// capture mode. While the camera panel does not exist yet, the preview serves for both.
void CVorlenDlg::LayoutSwitchButton() {
    if (!m_dlgImgPreview.IsCreated())
        return;
    fs::WinRect reference = WindowRectOf(m_dlgImgPreview);
    if (!m_bBrowseMode && m_dlgCamera.IsCreated())
        reference = WindowRectOf(m_dlgCamera);
    const QSize button = fs::skinImageSize(fs::skinFile(u"SwitchBrownAndCamera\\normal_camera.png"));
    MoveControl(m_btnSwitchBrownAndCamera, fs::layout::switchButtonRect(reference, button));
}

void CVorlenDlg::LayoutShowModeChecks() {
    if (!m_dlgImgPreview.IsCreated())
        return;
    const QSize check = fs::skinImageSize(fs::skinFile(u"showmode\\left\\normal.png"));
    const fs::layout::ShowModeChecks c =
        fs::layout::showModeChecks(WindowRectOf(m_dlgImgPreview), check);
    MoveControl(m_chkShowRight, c.right);
    MoveControl(m_chkShowLeft, c.left);
}

// All four buttons are placed from the image-process button with the width of the pen picture, so
// that button must be in its place first.
void CVorlenDlg::LayoutEditToolButtons() {
    const int w = fs::skinImageSize(fs::skinFile(u"Pen\\normal.png")).width();
    const fs::layout::EditToolButtons e =
        fs::layout::editToolButtons(WindowRectOf(m_btnImageProcess), w);
    MoveControl(m_btnCurve, e.curve);
    MoveControl(m_btnPen, e.pen);
    MoveControl(m_btnRotateEx, e.rotateEx);
    MoveControl(m_btnCrop, e.crop);
}

void CVorlenDlg::LayoutBatchProcessPanel() {
    if (!m_dlgBatchProcess.IsCreated())
        return;
    // Between the end of the caption's text and the caption buttons; without its label when the
    // strip with it would not fit there.
    const QString caption = m_stTitle.m_strLabel;
    const int titleRight =
        m_stTitle.x() + QFontMetrics(m_stTitle.font()).horizontalAdvance(caption) + fs::layout::kBandGap;
    const int buttonsLeft = WindowRectOf(m_btnFAQ).left - fs::layout::kBandGap;
    // The label stays only if the strip with it fits between caption and buttons. With the title
    // at x 60, a text 200 wide and a gap of 8, the strip may start at 268; with the FAQ button at
    // 700 it must end by 692, so a strip with label may be up to 424 wide.
    m_dlgBatchProcess.ShowLabel(m_dlgBatchProcess.ContentWidth(true) <= buttonsLeft - titleRight);
    const QSize strip = m_dlgBatchProcess.TemplateSize();
    MoveControl(m_dlgBatchProcess,
                fs::layout::batchPanelRect(size(), strip, m_dlgBatchProcess.ContentWidth(), titleRight,
                                           buttonsLeft));
}

void CVorlenDlg::LayoutColorModeButtons() {
    // What the view shows at the band's right: the buttons, and the labels' texts (centred in
    // their wide rectangles).
    std::vector<fs::WinRect> right;
    // isHidden() tells whether a control itself was hidden; isVisible() would also be false while
    // the window is not shown yet, and the band would then be laid out as if these controls were
    // absent.
    for (const QWidget* b : std::initializer_list<const QWidget*>{&m_btnMainHome, &m_btnStartScan})
        if (!b->isHidden())
            right.push_back(WindowRectOf(*b));
    for (const FStatic* label : {&m_stStatus, &m_stStartScan}) {
        if (label->isHidden())
            continue;
        const int text = QFontMetrics(label->font()).horizontalAdvance(label->m_strLabel);
        fs::WinRect r = WindowRectOf(*label);
        // Moves the left edge to where the centred text begins. A label 200 wide at 500 with a
        // text of 80 starts at 560; a text wider than its label gives a negative shift, which max
        // turns into 0.
        r.left += std::max(0, (r.Width() - text) / 2);
        right.push_back(r);
    }
    const fs::layout::BandLimits limits =
        fs::layout::colorModeLimits(size(), WindowRectOf(m_btnTreeSwitch), right);
    // The first button's size stands for all five, so the buttons are expected to be equally
    // large.
    const std::array<QPoint, 5> at =
        fs::layout::colorModeButtons(size(), m_stClrMode[0].size(), limits.left, limits.right);
    for (int i = 0; i < 5; ++i) {
        m_stClrMode[i].move(at[static_cast<std::size_t>(i)]);
        m_stClrMode[i].update();
    }
}

void CVorlenDlg::LayoutTreePanel() {
    if (!m_dlgTree.IsCreated())
        return;
    MoveControl(m_dlgTree, fs::layout::treePanelRect(size(), m_nTreeWidth, m_bTreeCollapsed != 0));
}

// Toggles the tree between its strip and m_nTreeWidth. HideTreePanel and RestoreTreePanel use it
// too, setting m_bTreeCollapsed around the call.
void CVorlenDlg::OnBnClickedButton22() {
    if (!m_dlgTree.IsCreated())
        return;
    const fs::WinRect tree = WindowRectOf(m_dlgTree);
    // Must be computed before SetTreeSwitchSkin, which flips m_bTreeCollapsed. A collapsed tree at
    // left 0 with a stored width of 260 gets its right edge at 260.
    const int right = m_bTreeCollapsed ? tree.left + m_nTreeWidth : fs::layout::kCollapsedTreeRight;
    SetTreeSwitchSkin(m_bTreeCollapsed != 0);
    zqWriteInfo(ZQ_LOG_INFO, "(%s) nTreeHeigth:%d", "CVorlenDlg::OnBnClickedButton22",
                tree.Height());
    fs::MoveWindow(m_dlgTree, QRect(tree.left, tree.top, right - tree.left, tree.Height()));
    m_dlgTree.update();
}

// Takes the state the tree is about to have and records it in m_bTreeCollapsed; it does not move
// the tree. A caller that needs the old state reads it first.
void CVorlenDlg::SetTreeSwitchSkin(bool bExpanded) {
    const CLanguageTexts& t = m_config.m_texts;
    if (bExpanded) {
        m_btnTreeSwitch.SetImages(fs::skinFile(u"Switch\\show.png"),
                                  fs::skinFile(u"Switch\\hover_show.png"),
                                  fs::skinFile(u"Switch\\hide.png"),
                                  fs::skinFile(u"Switch\\disabled.png"));
        UpdateToolTip(&m_btnTreeSwitch, t.m_strTooltip_HideTreeDlg);
    } else {
        m_btnTreeSwitch.SetImages(fs::skinFile(u"Switch\\hide.png"),
                                  fs::skinFile(u"Switch\\hover_hide.png"),
                                  fs::skinFile(u"Switch\\show.png"),
                                  fs::skinFile(u"Switch\\disabled.png"));
        UpdateToolTip(&m_btnTreeSwitch, t.m_strTooltip_ShowTreeDlg);
    }
    m_btnTreeSwitch.update();
    m_bTreeCollapsed = bExpanded ? 0 : 1;
}

// A tree the user has collapsed is left alone here and in RestoreTreePanel, so it is still
// collapsed when the view comes back.
void CVorlenDlg::HideTreePanel() {
    m_btnTreeSwitch.hide();
    if (m_bTreeCollapsed == 0) {
        OnBnClickedButton22();
        // Hidden by the view, not by the user: it counts as expanded for RestoreTreePanel.
        m_bTreeCollapsed = 0;
    }
}

void CVorlenDlg::RestoreTreePanel() {
    m_btnTreeSwitch.show();
    if (m_bTreeCollapsed == 0) {
        // Pretends the tree is collapsed so that the toggle takes its expanding branch.
        m_bTreeCollapsed = 1;
        OnBnClickedButton22();
        m_bTreeCollapsed = 0;
    }
}

void CVorlenDlg::LayoutForClientSize() {
    // What each layout hides or shows by itself is put back as the view had it.
    const bool status = !m_stStatus.isHidden();
    // Read before the calls below, and by isHidden() so that the answer does not depend on the
    // window being on screen.
    const bool faq = !m_btnFAQ.isHidden();
    SetRoundRegion();
    DrawBackground();
    LayoutCaptionButtons();
    m_stStatus.setVisible(status);
    m_btnFAQ.setVisible(faq);
    if (m_dlgFileList.IsCreated())
        fs::MoveWindow(m_dlgFileList, fs::toQRect(fs::layout::pageListRect(size())));
    if (m_dlgTree.IsCreated()) {
        // The tree keeps its width (collapsed, hidden by a view or expanded) and reaches down to
        // the bottom band.
        const fs::WinRect tree = WindowRectOf(m_dlgTree);
        // Passes the present width and false instead of calling LayoutTreePanel: a tree hidden by
        // a view has m_bTreeCollapsed 0, and going by that flag would open it again.
        fs::WinRect r = fs::layout::treePanelRect(size(), tree.Width(), false);
        fs::MoveWindow(m_dlgTree, fs::toQRect(r));
    }
    // Comes after the page list and the tree have moved, since the work area is derived from their
    // rectangles. The steps after it build on the preview's new place.
    LayoutFolivue();
    if (m_nViewMode == ViewMode_Assist && m_dlgImgPreview.IsCreated())
        fs::MoveWindow(m_dlgImgPreview, AssistPreviewRect());
    LayoutShowModeChecks();
    LayoutCameraPanels();
    LayoutAutoScanPage();
    LayoutBatchProcessPanel();
    update();
}
