/*
 * Opens edit tools for the page shown in the selected view from a strip of nine buttons. The
 * constructor ties each button to its handler, and OnInitDialog sizes the strip from one skin
 * picture and lays the buttons out. Most handlers then go through one of two shared paths:
 * OpenToolBar for tools that work over the page view, OpenSidePanel for panels that take room
 * beside it. The handlers reach their tools through fs::mainWnd(), and without a main window no
 * tool is opened. The curve button takes a path of its own, because its tool needs its controls
 * filled first.
 */
#include "imaging/Dlg_Assist.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "platform/folivue/FolivueEdit.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

CDlg_Assist::CDlg_Assist() : CEditToolBar(IDD, QSize(274, 36)) {
    const std::pair<QAbstractButton*, void (CDlg_Assist::*)()> commands[] = {
        {&m_btnAIFill, &CDlg_Assist::OnBnClickedAIFill},
        {&m_btnCrop, &CDlg_Assist::OnBnClickedCrop},
        {&m_btnRotate, &CDlg_Assist::OnBnClickedRotate},
        {&m_btnPen, &CDlg_Assist::OnBnClickedPen},
        {&m_btnSCS, &CDlg_Assist::OnBnClickedSCS},
        {&m_btnWaterMark, &CDlg_Assist::OnBnClickedWaterMark},
        {&m_btnFillHole, &CDlg_Assist::OnBnClickedFillHole},
        {&m_btnCurve, &CDlg_Assist::OnBnClickedCurve},
        {&m_btnCancel, &CDlg_Assist::OnBnClickedCancel},
    };
    // The handler is copied into the lambda, because the table is local to the constructor and is
    // gone by the time a button is clicked.
    for (const auto& [button, handler] : commands)
        QObject::connect(button, &QAbstractButton::clicked, this, [this, h = handler] { (this->*h)(); });
}

void CDlg_Assist::OnInitDialog() {
    const QSize button = SkinSize(fs::skinFile(u"crop\\normal.png"));
    const QRect old = geometry();
    // The 22 is made of 3 pixels at the left, 8 gaps of 2 between the nine buttons and 3 at the
    // right, matching the steps in LayoutControls. With buttons 30 wide the strip becomes 9 * 30 +
    // 22 = 292. A further button needs its width and another gap here.
    fs::MoveWindow(*this, QRect(old.topLeft(), QSize(9 * button.width() + 22, button.height() + 8)));
    fs::setButtonSkin(m_btnAIFill, u"IntelligentFill\\1");
    fs::setButtonSkin(m_btnCrop, u"crop");
    fs::setButtonSkin(m_btnRotate, u"rotate\\ex");
    fs::setButtonSkin(m_btnPen, u"pen");
    fs::setButtonSkin(m_btnSCS, u"SaturationContrastSharpen");
    fs::setButtonSkin(m_btnWaterMark, u"WaterMark");
    fs::setButtonSkin(m_btnFillHole, u"FillHole");
    fs::setButtonSkin(m_btnCurve, u"curve\\new");
    fs::setButtonSkin(m_btnCancel, u"cancel");
    InitFrame({&m_btnAIFill, &m_btnCrop, &m_btnRotate, &m_btnPen, &m_btnSCS, &m_btnWaterMark,
               &m_btnFillHole, &m_btnCurve, &m_btnCancel});
    SetToolTips();
    LayoutControls();
}

// Each button gets a fixed slot whether it is visible or not, so hiding the curve or hole-filling
// button leaves its place empty and the others do not move.
void CDlg_Assist::LayoutControls() {
    const QSize button = SkinSize(fs::skinFile(u"crop\\normal.png"));
    const int top = (height() - button.height()) / 2;
    int x = 3;
    for (FButton* b : {&m_btnAIFill, &m_btnCrop, &m_btnRotate, &m_btnPen, &m_btnSCS, &m_btnWaterMark,
                       &m_btnFillHole, &m_btnCurve, &m_btnCancel}) {
        b->setGeometry(x, top, button.width(), button.height());
        x += button.width() + 2;
    }
}

std::vector<std::pair<QWidget*, QString>> CDlg_Assist::ToolTipTexts() const {
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return {};
    const CLanguageTexts& t = main->m_config.m_texts;
    // The method is const but the pairs hold non-const widget pointers, hence the cast; nothing is
    // changed through it here.
    auto* self = const_cast<CDlg_Assist*>(this);
    return {
        {&self->m_btnAIFill, t.m_strTooltip_Pen_AI_Fill},
        {&self->m_btnCrop, t.m_strTooltip_Crop},
        {&self->m_btnRotate, t.m_strTooltip_RotateManual},
        {&self->m_btnPen, t.m_strTooltip_Pen},
        {&self->m_btnSCS, t.m_strSetting_Saturation + QStringLiteral(", ") + t.m_strSetting_Contrast +
                              QStringLiteral(", ") + t.m_strSetting_Sharpen},
        {&self->m_btnWaterMark, t.m_strTooltip_WaterMark},
        {&self->m_btnFillHole, t.m_strTooltip_FillHole},
        {&self->m_btnCurve, t.m_strTooltip_Curve},
        {&self->m_btnCancel, t.m_strTooltip_Exit},
    };
}

void CDlg_Assist::ShowCurveButton(bool bShow) { m_btnCurve.setVisible(bShow); }

void CDlg_Assist::ShowFillHoleButton(bool bShow) { m_btnFillHole.setVisible(bShow); }

// The button states are worked out on every showing, so a change of view mode or camera since the
// last time takes effect when the strip appears again.
void CDlg_Assist::showEvent(QShowEvent* e) {
    CEditToolBar::showEvent(e);
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    m_btnSCS.setVisible(main->m_nViewMode != ViewMode_Assist);
    const int devType = main->m_dlgCamera.m_nDevType;
    ShowFillHoleButton(devType == 11 || devType == 12);
}

// Without a main window the strip stays visible and nothing is marked. The flag is set after enter
// has returned, so it ends as 1 even if entering the tool changed it.
void CDlg_Assist::OpenToolBar(const std::function<void(CVorlenDlg&)>& enter) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    hide();
    main->m_dlgBatchProcess.ShowWindow(fs::SW_HIDE);
    enter(*main);
    m_bToolActive = 1;
}

void CDlg_Assist::OnBnClickedAIFill() {
    OpenToolBar([](CVorlenDlg& main) { main.m_dlgImgPreview.StartAIFill(); });
}

// A pointer to a member function fits the std::function parameter: it is called on the main window
// that OpenToolBar passes in.
void CDlg_Assist::OnBnClickedCrop() { OpenToolBar(&CVorlenDlg::OnBnClickedCrop); }

void CDlg_Assist::OnBnClickedRotate() { OpenToolBar(&CVorlenDlg::OnBnClickedRotateEx); }

void CDlg_Assist::OnBnClickedPen() { OpenToolBar(&CVorlenDlg::OnBnClickedPen); }

void CDlg_Assist::OpenSidePanel(CSidePanel& panel, void (*enterMode)(int)) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CDlg_ImgPreview& preview = main->m_dlgImgPreview;
    main->m_dlgBatchProcess.ShowWindow(fs::SW_HIDE);
    // The panel is marked open before the work area is measured and the page view laid out further
    // down.
    panel.m_bOpen = 1;
    // enterMode is null for a tool without a mode of its own, and a view handle of 0 means there
    // is no view to switch; the panel opens in both cases.
    if (enterMode) {
        if (const int h = preview.GetCurViewHandle())
            enterMode(h);
    }
    m_bToolActive = 1;
    hide();
    for (QWidget* w : std::initializer_list<QWidget*>{&main->m_btnImageProcess, &main->m_stImageProcess,
                                                      &main->m_btnAssist, &main->m_stCorrectMode,
                                                      &main->m_btnStartScan, &main->m_stStartScan})
        w->hide();
    QRect work;
    main->GetWorkAreaRect(work);
    const QRect list = main->m_dlgFileList.geometry();
    // The panel fills the space between the work area and the file list. QRect takes both corner
    // points as inside, so with work.right() 799 and list.left() 1000 it runs from 800 to 999 and
    // is 200 wide.
    fs::MoveWindow(panel, QRect(QPoint(work.right() + 1, work.top()), QPoint(list.left() - 1, work.bottom())));
    panel.show();
    panel.raise();
    // In the browse view only the selected view stays shown beside the panel; with any other
    // selection the shown views are left as they are. In the single-page view the preview is
    // instead fitted to the work area, measured again at this point.
    if (main->m_nViewMode == ViewMode_Browse) {
        main->HideTreePanel();
        if (preview.GetSelView() == kImgViewLeft)
            preview.SetViewsShown(false, true, false);
        else if (preview.GetSelView() == kImgViewRight)
            preview.SetViewsShown(false, false, true);
    } else if (main->m_nViewMode == ViewMode_SinglePage) {
        main->GetWorkAreaRect(work);
        fs::MoveWindow(preview, work);
    }
    main->LayoutFolivue();
}

void CDlg_Assist::OnBnClickedSCS() {
    if (CVorlenDlg* main = fs::mainWnd()) {
        OpenSidePanel(main->m_dlgSaturationContrastSharpen, nullptr);
        // The sliders are reset after the panel has opened, so each opening starts from their
        // reset position.
        main->m_dlgSaturationContrastSharpen.ResetSliders();
    }
}

void CDlg_Assist::OnBnClickedWaterMark() {
    if (CVorlenDlg* main = fs::mainWnd()) {
        OpenSidePanel(main->m_dlgWaterMark, Folivue_Watermark_Entry);
        // The cameras of device types 5 to 8 take no angle or transparency.
        const int devType = main->m_dlgCamera.m_nDevType;
        main->m_dlgWaterMark.ShowAngleAlphaControls(devType < 5 || devType > 8);
        main->m_dlgWaterMark.OnShown();
    }
}

void CDlg_Assist::OnBnClickedFillHole() {
    if (CVorlenDlg* main = fs::mainWnd())
        OpenSidePanel(main->m_dlgFillHole, Folivue_FillHole_Entry);
}

// The flat-mode list and the finger check box are filled before the main window opens the curve
// tool. The two button handlers called afterwards act on the opened tool, automatic curve first
// and hand second, so the order of the calls matters.
void CDlg_Assist::OnBnClickedCurve() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CDlg_ImgOperator_AlphaBK& curve = main->m_dlgImgPreview.m_dlgCurve;
    curve.FillFlatModeCombo();
    curve.LoadRemoveFingerCheck();
    hide();
    main->OnBnClickedCurve();
    curve.OnBnClickedAutoCurve();
    curve.OnBnClickedHand();
}

// The strip goes away even without a main window; with one, the flag that the edit tools are shown
// is cleared too.
void CDlg_Assist::OnBnClickedCancel() {
    hide();
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_bEditToolsShown = 0;
}
