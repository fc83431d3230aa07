// The main window's look: start-up rectangle, window region, background, skins of its own
// controls and their start-up places.

#include "app/MainLayout.h"
#include "app/VorlenDlg.h"

#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QPainter>
#include <QRegion>

namespace {

QSize pictureSize(const QString& path) { return fs::loadSkinImage(path).size(); }

}  // namespace

void CVorlenDlg::InitWindowRect() {
    resize(fs::layout::kRestoreWidth, fs::layout::kRestoreHeight);
    m_bMaximized = 0;
    const fs::layout::StartRects r = fs::layout::startRects(fs::toWinRect(WorkArea()));
    m_rcRestore = fs::toQRect(r.restore);
    setGeometry(fs::toQRect(r.window));
    update();
    m_bMaximized = 1;
}

void CVorlenDlg::SetRoundRegion() {
    // A rounded rectangle with 3 x 3 corner ellipses: the corner pixel of each corner is cut.
    const int w = width();
    const int h = height();
    QRegion region(0, 0, w, h);
    region -= QRegion(0, 0, 1, 1);
    region -= QRegion(w - 1, 0, 1, 1);
    region -= QRegion(0, h - 1, 1, 1);
    region -= QRegion(w - 1, h - 1, 1, 1);
    setMask(region);
}

QRect CVorlenDlg::GetOperatorPanelRect() const {
    const QSize panel = pictureSize(fs::skinFile(u"OperatorPanel\\OperatorPanel.png"));
    return fs::toQRect(fs::layout::operatorPanelRect(size(), panel));
}

void CVorlenDlg::DrawBackground() {
    const QImage bg = fs::loadSkinImage(fs::skinFile(u"bg\\bg.png"));
    m_memDC.Init(this);
    m_memDC.Draw([&](QPainter& p) {
        if (!bg.isNull())
            fs::drawPieces(p, bg, fs::layout::backgroundPieces(bg.size(), size()));
        if (!m_bHideOperatorPanel) {
            const QImage panel =
                fs::loadSkinImage(fs::skinFile(u"OperatorPanel\\OperatorPanel.png"));
            if (!panel.isNull())
                p.drawImage(GetOperatorPanelRect().topLeft(), panel);
        }
    });
}

void CVorlenDlg::LoadSkins() {
    const auto bk = [this](FButtonBase& control) { control.SetParentBkDC(&m_memDC); };
    const auto label = [this, &bk](FStatic& st, const QString& text, int points) {
        st.SetText(text);
        st.SetTextAlign(fs::DT_CENTER);
        st.SetTextColor(fs::RGB(255, 255, 255));
        st.SetTextFont(QStringLiteral("Tahoma"), static_cast<float>(points), true, false, false);
        bk(st);
        st.update();
    };
    const CLanguageTexts& t = m_config.m_texts;

    m_btnClose.SetImages(fs::skinFile(u"SystemButton\\close_normal.png"),
                         fs::skinFile(u"SystemButton\\close_hover.png"),
                         fs::skinFile(u"SystemButton\\close_down.png"),
                         fs::skinFile(u"SystemButton\\close_normal.png"));
    bk(m_btnClose);
    SetMaxRestoreSkin(true);
    m_btnMin.SetImages(fs::skinFile(u"SystemButton\\min_normal.png"),
                       fs::skinFile(u"SystemButton\\min_hover.png"),
                       fs::skinFile(u"SystemButton\\min_down.png"),
                       fs::skinFile(u"SystemButton\\min_normal.png"));
    bk(m_btnMin);
    m_btnOption.SetImages(fs::skinFile(u"SystemButton\\option_normal.png"),
                          fs::skinFile(u"SystemButton\\option_hover.png"),
                          fs::skinFile(u"SystemButton\\option_down.png"),
                          fs::skinFile(u"SystemButton\\option_normal.png"));
    bk(m_btnOption);
    m_btnHelp.SetImages(fs::skinFile(u"SystemButton\\faq_normal.png"),
                        fs::skinFile(u"SystemButton\\faq_hover.png"),
                        fs::skinFile(u"SystemButton\\faq_down.png"),
                        fs::skinFile(u"SystemButton\\faq_down.png"));
    bk(m_btnHelp);
    m_btnFAQ.SetImages(fs::skinFile(u"OptionButton\\btn_down.png"),
                       fs::skinFile(u"OptionButton\\hover.png"),
                       fs::skinFile(u"OptionButton\\hover.png"),
                       fs::skinFile(u"OptionButton\\btn_down.png"));
    m_btnFAQ.SetText(QStringLiteral("常见问题"));
    m_btnFAQ.SetFontSize(11);
    m_btnFAQ.SetFontBold(true);
    bk(m_btnFAQ);

    m_btnStartScan.SetImages(fs::skinFile(u"StartScan\\normalScan.png"),
                             fs::skinFile(u"StartScan\\hover.png"),
                             fs::skinFile(u"StartScan\\down.png"),
                             fs::skinFile(u"StartScan\\disabled.png"));
    bk(m_btnStartScan);
    label(m_stStartScan, t.m_strTooltip_StartScanEx, 11);
    m_btnMainHome.SetImages(fs::skinFile(u"MainHome\\normalScan.png"),
                            fs::skinFile(u"MainHome\\hover.png"),
                            fs::skinFile(u"MainHome\\down.png"),
                            fs::skinFile(u"MainHome\\disabled.png"));
    bk(m_btnMainHome);
    label(m_stStatus, t.m_strTooltip_MainMenu_AppendFile, 11);

    SetFaqButtonText();

    m_picLogo.SetImage(fs::skinFile(u"logo.ico"));
    bk(m_picLogo);

    const auto tool = [&bk](FButton& b, const QString& n, const QString& h, const QString& d,
                            const QString& x) {
        b.SetImages(n, h, d, x);
        bk(b);
    };
    tool(m_btnPrevImage, fs::skinFile(u"FrontAfterImage\\FrontImage\\normal.png"),
         fs::skinFile(u"FrontAfterImage\\FrontImage\\hover.png"),
         fs::skinFile(u"FrontAfterImage\\FrontImage\\down.png"),
         fs::skinFile(u"FrontAfterImage\\FrontImage\\disabled.png"));
    tool(m_btnNextImage, fs::skinFile(u"FrontAfterImage\\AfterImage\\normal.png"),
         fs::skinFile(u"FrontAfterImage\\AfterImage\\hover.png"),
         fs::skinFile(u"FrontAfterImage\\AfterImage\\down.png"),
         fs::skinFile(u"FrontAfterImage\\AfterImage\\disabled.png"));
    tool(m_btnZoomIn, fs::skinFile(u"Zoom\\ZoomIn_normal.png"), fs::skinFile(u"Zoom\\ZoomIn_hover.png"),
         fs::skinFile(u"Zoom\\ZoomIn_down.png"), fs::skinFile(u"Zoom\\ZoomIn_disabled.png"));
    tool(m_btnZoomOut, fs::skinFile(u"Zoom\\ZoomOut_normal.png"),
         fs::skinFile(u"Zoom\\ZoomOut_hover.png"), fs::skinFile(u"Zoom\\ZoomOut_down.png"),
         fs::skinFile(u"Zoom\\ZoomOut_disabled.png"));
    tool(m_btnSourceImageSize, fs::skinFile(u"SourceImageSize\\normal.png"),
         fs::skinFile(u"SourceImageSize\\hover.png"), fs::skinFile(u"SourceImageSize\\down.png"),
         fs::skinFile(u"SourceImageSize\\disabled.png"));
    tool(m_btnFitFrame, fs::skinFile(u"FitFrame\\normal.png"), fs::skinFile(u"FitFrame\\hover.png"),
         fs::skinFile(u"FitFrame\\down.png"), fs::skinFile(u"FitFrame\\disabled.png"));
    tool(m_btnRedo, fs::skinFile(u"redo\\normal.png"), fs::skinFile(u"redo\\hover.png"),
         fs::skinFile(u"redo\\down.png"), fs::skinFile(u"redo\\disabled.png"));
    tool(m_btnUndo, fs::skinFile(u"undo\\normal.png"), fs::skinFile(u"undo\\hover.png"),
         fs::skinFile(u"undo\\down.png"), fs::skinFile(u"undo\\disabled.png"));
    tool(m_btnDeleteImage, fs::skinFile(u"DeleteImage\\normal.png"),
         fs::skinFile(u"DeleteImage\\hover.png"), fs::skinFile(u"DeleteImage\\down.png"),
         fs::skinFile(u"DeleteImage\\disabled.png"));
    tool(m_btnTreeSwitch, fs::skinFile(u"Switch\\show.png"), fs::skinFile(u"Switch\\show.png"),
         fs::skinFile(u"Switch\\hide.png"), fs::skinFile(u"Switch\\disabled.png"));
    tool(m_btnRotateLeft, fs::skinFile(u"rotate\\left\\normal.png"),
         fs::skinFile(u"rotate\\left\\hover.png"), fs::skinFile(u"rotate\\left\\down.png"),
         fs::skinFile(u"rotate\\left\\disabled.png"));
    tool(m_btnRotateRight, fs::skinFile(u"rotate\\right\\normal.png"),
         fs::skinFile(u"rotate\\right\\hover.png"), fs::skinFile(u"rotate\\right\\down.png"),
         fs::skinFile(u"rotate\\right\\disabled.png"));
    tool(m_btnRotateEx, fs::skinFile(u"rotate\\ex\\normal.png"), fs::skinFile(u"rotate\\ex\\hover.png"),
         fs::skinFile(u"rotate\\ex\\down.png"), fs::skinFile(u"rotate\\ex\\disabled.png"));
    tool(m_btnSaveAs, fs::skinFile(u"SaveAs\\normal.png"), fs::skinFile(u"SaveAs\\hover.png"),
         fs::skinFile(u"SaveAs\\down.png"), fs::skinFile(u"SaveAs\\disabled.png"));
    tool(m_btnSourceImage, fs::skinFile(u"SourceImage\\normal.png"),
         fs::skinFile(u"SourceImage\\hover.png"), fs::skinFile(u"SourceImage\\down.png"),
         fs::skinFile(u"SourceImage\\disabled.png"));
    tool(m_btnCurve, fs::skinFile(u"curve\\new\\normal.png"), fs::skinFile(u"curve\\new\\hover.png"),
         fs::skinFile(u"curve\\new\\down.png"), fs::skinFile(u"curve\\new\\disabled.png"));
    tool(m_btnPen, fs::skinFile(u"pen\\normal.png"), fs::skinFile(u"pen\\hover.png"),
         fs::skinFile(u"pen\\down.png"), fs::skinFile(u"pen\\disabled.png"));
    tool(m_btnCrop, fs::skinFile(u"crop\\normal.png"), fs::skinFile(u"crop\\hover.png"),
         fs::skinFile(u"crop\\down.png"), fs::skinFile(u"crop\\disabled.png"));

    m_chkShowLeft.SetImages(fs::skinFile(u"showmode\\left\\normal.png"),
                            fs::skinFile(u"showmode\\left\\normal_sel.png"),
                            fs::skinFile(u"showmode\\left\\hover.png"),
                            fs::skinFile(u"showmode\\left\\down_sel.png"),
                            fs::skinFile(u"showmode\\left\\disabled.png"));
    m_chkShowLeft.SetCheck(true);
    bk(m_chkShowLeft);
    m_chkShowRight.SetImages(fs::skinFile(u"showmode\\right\\normal.png"),
                             fs::skinFile(u"showmode\\right\\normal_sel.png"),
                             fs::skinFile(u"showmode\\right\\hover.png"),
                             fs::skinFile(u"showmode\\right\\down_sel.png"),
                             fs::skinFile(u"showmode\\right\\disabled.png"));
    m_chkShowRight.SetCheck(true);
    bk(m_chkShowRight);
    SetSwitchButtonSkin(true);

    tool(m_btnAutoFlat, fs::skinFile(u"AutoFlat\\normal.png"), fs::skinFile(u"AutoFlat\\hover.png"),
         fs::skinFile(u"AutoFlat\\down.png"), fs::skinFile(u"AutoFlat\\disabled.png"));
    tool(m_btnImageProcess, fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\normal.png"),
         fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\hover.png"),
         fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\down.png"),
         fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\disabled.png"));
    tool(m_btnAssist, fs::skinFile(u"AssistFunction\\AssistMode\\normal.png"),
         fs::skinFile(u"AssistFunction\\AssistMode\\hover.png"),
         fs::skinFile(u"AssistFunction\\AssistMode\\down.png"),
         fs::skinFile(u"AssistFunction\\AssistMode\\disabled.png"));
    tool(m_btnOcr, fs::skinFile(u"ocr\\normal.png"), fs::skinFile(u"ocr\\hover.png"),
         fs::skinFile(u"ocr\\down.png"), fs::skinFile(u"ocr\\disabled.png"));
    tool(m_btnPrint, fs::skinFile(u"print\\normal.png"), fs::skinFile(u"print\\hover.png"),
         fs::skinFile(u"print\\down.png"), fs::skinFile(u"print\\disabled.png"));

    label(m_stImageProcess, t.m_strTooltip_ImageProcess, 9);
    label(m_stCorrectMode, t.m_strTooltip_ShiXiaoXiuZheng, 9);
    InitColorModeButtons();

    m_btnMainHome.hide();
    m_stStatus.hide();
}

void CVorlenDlg::SetMaxRestoreSkin(bool bMaximized) {
    if (bMaximized)
        m_btnMaxRestore.SetImages(fs::skinFile(u"systembutton\\restore_normal.png"),
                                  fs::skinFile(u"systembutton\\restore_hover.png"),
                                  fs::skinFile(u"systembutton\\restore_down.png"),
                                  fs::skinFile(u"systembutton\\restore_normal.png"));
    else
        m_btnMaxRestore.SetImages(fs::skinFile(u"systembutton\\max_normal.png"),
                                  fs::skinFile(u"systembutton\\max_hover.png"),
                                  fs::skinFile(u"systembutton\\max_down.png"),
                                  fs::skinFile(u"systembutton\\max_normal.png"));
    m_btnMaxRestore.SetParentBkDC(&m_memDC);
    m_btnMaxRestore.update();
}

void CVorlenDlg::SetProcessButtonManual() {
    m_btnImageProcess.SetImages(fs::skinFile(u"AssistFunction\\Manual\\normal.png"),
                                fs::skinFile(u"AssistFunction\\Manual\\hover.png"),
                                fs::skinFile(u"AssistFunction\\Manual\\down.png"),
                                fs::skinFile(u"AssistFunction\\Manual\\disabled.png"));
    m_btnImageProcess.update();
    UpdateToolTip(&m_btnImageProcess, m_config.m_texts.m_strTooltip_ManualAdjust);
}

void CVorlenDlg::SetProcessButtonAdjustAfterFlat() {
    m_btnImageProcess.SetImages(fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\normal.png"),
                                fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\hover.png"),
                                fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\down.png"),
                                fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\disabled.png"));
    m_btnImageProcess.update();
    UpdateToolTip(&m_btnImageProcess, m_config.m_texts.m_strTooltip_AdjustAfterFlat);
}

void CVorlenDlg::LayoutCaptionButtons() {
    const fs::layout::CaptionButtons c =
        fs::layout::captionButtons(ClientRect(), CaptionButtonWidth());
    MoveControl(m_btnClose, c.close);
    MoveControl(m_btnMin, c.min);
    MoveControl(m_btnOption, c.option);
    MoveControl(m_btnHelp, c.help);
    MoveControl(m_btnFAQ, c.faq);
    m_btnFAQ.show();
    m_btnMaxRestore.update();
    LayoutShowModeChecks();
    LayoutToolButtons();
    LayoutSwitchButton();
    LayoutColorModeButtons();
}

void CVorlenDlg::LayoutToolButtons() {
    fs::layout::ToolSizes s;
    s.fitFrame = pictureSize(fs::skinFile(u"FitFrame\\normal.png"));
    s.sourceImageSize = pictureSize(fs::skinFile(u"SourceImageSize\\normal.png"));
    s.rotate = pictureSize(fs::skinFile(u"rotate\\left\\normal.png"));
    s.prevImage = pictureSize(fs::skinFile(u"FrontAfterImage\\FrontImage\\normal.png"));
    s.nextImage = pictureSize(fs::skinFile(u"FrontAfterImage\\AfterImage\\normal.png"));
    s.print = pictureSize(fs::skinFile(u"print\\normal.png"));
    s.ocr = pictureSize(fs::skinFile(u"ocr\\normal.png"));
    s.assist = pictureSize(fs::skinFile(u"AutoFlat\\normal.png"));
    s.imageProcess = pictureSize(fs::skinFile(u"AssistFunction\\manual\\normal.png"));
    s.startScan = pictureSize(fs::skinFile(u"StartScan\\normal.png"));
    s.mainHome = pictureSize(fs::skinFile(u"MainHome\\normal.png"));
    s.treeSwitch = pictureSize(fs::skinFile(u"switch\\show.png"));
    s.penWidth = pictureSize(fs::skinFile(u"Pen\\normal.png")).width();
    const fs::layout::ToolButtons t =
        fs::layout::toolButtons(ClientRect(), fs::toWinRect(GetOperatorPanelRect()), s);

    MoveControl(m_btnFitFrame, t.fitFrame);
    MoveControl(m_btnSourceImageSize, t.sourceImageSize);
    MoveControl(m_btnRotateRight, t.rotateRight);
    MoveControl(m_btnRotateLeft, t.rotateLeft);
    MoveControl(m_btnPrevImage, t.prevImage);
    MoveControl(m_btnNextImage, t.nextImage);
    MoveControl(m_btnPrint, t.print);
    MoveControl(m_btnOcr, t.ocr);
    MoveControl(m_btnAssist, t.assist);
    MoveControl(m_stCorrectMode, t.correctModeLabel);
    MoveControl(m_btnImageProcess, t.imageProcess);
    MoveControl(m_stImageProcess, t.imageProcessLabel);
    MoveControl(m_btnStartScan, t.startScan);
    MoveControl(m_stStartScan, t.startScanLabel);
    MoveControl(m_btnMainHome, t.mainHome);
    MoveControl(m_stStatus, t.statusLabel);
    m_stStatus.hide();
    MoveControl(m_btnTreeSwitch, t.treeSwitch);
    LayoutEditToolButtons();
}
