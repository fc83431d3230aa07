// The main window's look: start-up rectangle, window region, background, skins of its own
// controls and their start-up places.

#include "app/MainLayout.h"
#include "app/VorlenDlg.h"

#include "ui/Skin.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QPainter>
#include <QRegion>

// The window starts in its maximized state. startRects works out both rectangles from the work
// area: r.window is applied at once, and r.restore is kept in m_rcRestore for leaving that state
// later. LoadSkins relies on the same start when it gives the maximize button its restore
// pictures.
void CVorlenDlg::InitWindowRect() {
    resize(fs::layout::kRestoreWidth, fs::layout::kRestoreHeight);
    // The flag stays 0 while the rectangles are being set and becomes 1 only at the end, so code
    // that runs on these size changes does not yet see a maximized window.
    m_bMaximized = 0;
    const fs::layout::StartRects r = fs::layout::startRects(fs::toWinRect(WorkArea()));
    m_rcRestore = fs::toQRect(r.restore);
    setGeometry(fs::toQRect(r.window));
    update();
    m_bMaximized = 1;
}

// The mask is built from the current width and height, so it fits just that size and has to be set
// again after a resize. An old mask would clip a window that has grown.
void CVorlenDlg::SetRoundRegion() {
    // A rounded rectangle with 3 x 3 corner ellipses: the corner pixel of each corner is cut.
    const int w = width();
    // The last column and row are w - 1 and h - 1. In a window of 100 x 50 the pixels cut are
    // (0,0), (99,0), (0,49) and (99,49).
    const int h = height();
    QRegion region(0, 0, w, h);
    region -= QRegion(0, 0, 1, 1);
    region -= QRegion(w - 1, 0, 1, 1);
    region -= QRegion(0, h - 1, 1, 1);
    region -= QRegion(w - 1, h - 1, 1, 1);
    setMask(region);
}

// The rectangle follows from the window size and the size of the panel picture, so the first call
// may load that picture. DrawBackground paints the panel here and LayoutToolButtons places the
// tools against the same rectangle, which keeps buttons and picture together.
QRect CVorlenDlg::GetOperatorPanelRect() const {
    return fs::toQRect(fs::layout::operatorPanelRect(size(), OperatorPanelImage().size()));
}

// The background pictures are read once and drawn on every resize.
const QImage& CVorlenDlg::BackgroundImage() const {
    // A null image means not loaded yet. While it stays null each call reads the file again, so
    // callers still have to test the result with isNull before drawing.
    if (m_imgBackground.isNull())
        m_imgBackground = fs::loadSkinImage(fs::skinFile(u"bg\\bg.png"));
    return m_imgBackground;
}

// Same load on first use as BackgroundImage. The reference points at the member, so it must not be
// kept beyond the life of the window.
const QImage& CVorlenDlg::OperatorPanelImage() const {
    if (m_imgOperatorPanel.isNull())
        m_imgOperatorPanel = fs::loadSkinImage(fs::skinFile(u"OperatorPanel\\OperatorPanel.png"));
    return m_imgOperatorPanel;
}

// Paints the background into m_memDC instead of onto the screen. LoadSkins hands this same buffer
// to the controls as their parent background, so what is drawn here is also what they have to show
// behind themselves. It must run again after a resize, because both the pieces and the panel
// position depend on size().
void CVorlenDlg::DrawBackground() {
    const QImage& bg = BackgroundImage();
    // Init comes before Draw, so the buffer is tied to this window before anything is painted into
    // it.
    m_memDC.Init(this);
    m_memDC.Draw([&](QPainter& p) {
        if (!bg.isNull())
            fs::drawPieces(p, bg, fs::layout::backgroundPieces(bg.size(), size()));
        // The panel goes on after the background pieces, otherwise they would cover it. It is
        // drawn unscaled from its top left corner, and a missing picture just leaves the plain
        // background.
        if (!m_bHideOperatorPanel) {
            const QImage& panel = OperatorPanelImage();
            if (!panel.isNull())
                p.drawImage(GetOperatorPanelRect().topLeft(), panel);
        }
    });
}

// Gives the controls their start-up pictures, texts and background buffer, but places none of
// them: positions come from LayoutCaptionButtons and the layout methods it calls. The pictures
// chosen here are those of the browse view in a maximized window, and later view changes swap them
// through the Set...Skin and SetProcessButton... methods.
void CVorlenDlg::LoadSkins() {
    // Passes the address of the window's own buffer, not a copy, so the controls refer to the
    // picture that DrawBackground repaints.
    const auto bk = [this](FButtonBase& control) { control.SetParentBkDC(&m_memDC); };
    // Shared look of the captions under buttons: centred white Tahoma, with only the text and the
    // point size differing. The text comes from the language texts, so a change of language needs
    // the labels to be set again.
    const auto label = [this, &bk](FStatic& st, const QString& text, int points) {
        st.SetText(text);
        st.SetTextAlign(fs::DT_CENTER);
        st.SetTextColor(fs::RGB(255, 255, 255));
        st.SetTextFont(QStringLiteral("Tahoma"), static_cast<float>(points), true, false, false);
        bk(st);
        st.update();
    };
    const CLanguageTexts& t = m_config.m_texts;

    fs::setCloseSkin(m_btnClose);
    bk(m_btnClose);
    // Matches m_bMaximized = 1 from InitWindowRect. The method sets the background buffer itself,
    // so no bk call follows.
    SetMaxRestoreSkin(true);
    // SetImages takes the pictures in the order normal, hover, down, disabled. This button has no
    // disabled picture of its own and repeats the normal one.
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
    // Green at rest, lighter green under the mouse: a grey plate would read as disabled.
    m_btnFAQ.SetImages(fs::skinFile(u"OptionButton\\btn_down.png"),
                       fs::skinFile(u"OptionButton\\btn_hover.png"),
                       fs::skinFile(u"OptionButton\\btn_hover.png"),
                       fs::skinFile(u"OptionButton\\btn_down.png"));
    m_btnFAQ.SetText(QStringLiteral("常见问题"));
    m_btnFAQ.SetFontSize(11);
    m_btnFAQ.SetFontBold(true);
    bk(m_btnFAQ);

    // The same four pictures that SetScanButtonSkin(true) sets, so the button starts with its
    // browse view look.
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

    // For buttons whose picture files are named one by one, such as the Zoom pair, where the
    // button's name is part of the file name. The setButtonSkin calls need only a folder.
    const auto tool = [&bk](FButton& b, const QString& n, const QString& h, const QString& d,
                            const QString& x) {
        b.SetImages(n, h, d, x);
        bk(b);
    };
    fs::setButtonSkin(m_btnPrevImage, u"FrontAfterImage\\FrontImage");
    bk(m_btnPrevImage);
    fs::setButtonSkin(m_btnNextImage, u"FrontAfterImage\\AfterImage");
    bk(m_btnNextImage);
    tool(m_btnZoomIn, fs::skinFile(u"Zoom\\ZoomIn_normal.png"), fs::skinFile(u"Zoom\\ZoomIn_hover.png"),
         fs::skinFile(u"Zoom\\ZoomIn_down.png"), fs::skinFile(u"Zoom\\ZoomIn_disabled.png"));
    tool(m_btnZoomOut, fs::skinFile(u"Zoom\\ZoomOut_normal.png"),
         fs::skinFile(u"Zoom\\ZoomOut_hover.png"), fs::skinFile(u"Zoom\\ZoomOut_down.png"),
         fs::skinFile(u"Zoom\\ZoomOut_disabled.png"));
    fs::setButtonSkin(m_btnSourceImageSize, u"SourceImageSize");
    bk(m_btnSourceImageSize);
    fs::setButtonSkin(m_btnFitFrame, u"FitFrame");
    bk(m_btnFitFrame);
    fs::setButtonSkin(m_btnRedo, u"redo");
    bk(m_btnRedo);
    fs::setButtonSkin(m_btnUndo, u"undo");
    bk(m_btnUndo);
    fs::setButtonSkin(m_btnDeleteImage, u"DeleteImage");
    bk(m_btnDeleteImage);
    // Show serves both at rest and under the mouse, and hide is the pressed picture.
    tool(m_btnTreeSwitch, fs::skinFile(u"Switch\\show.png"), fs::skinFile(u"Switch\\show.png"),
         fs::skinFile(u"Switch\\hide.png"), fs::skinFile(u"Switch\\disabled.png"));
    fs::setButtonSkin(m_btnRotateLeft, u"rotate\\left");
    bk(m_btnRotateLeft);
    fs::setButtonSkin(m_btnRotateRight, u"rotate\\right");
    bk(m_btnRotateRight);
    fs::setButtonSkin(m_btnRotateEx, u"rotate\\ex");
    bk(m_btnRotateEx);
    fs::setButtonSkin(m_btnSaveAs, u"SaveAs");
    bk(m_btnSaveAs);
    fs::setButtonSkin(m_btnSourceImage, u"SourceImage");
    bk(m_btnSourceImage);
    fs::setButtonSkin(m_btnCurve, u"curve\\new");
    bk(m_btnCurve);
    fs::setButtonSkin(m_btnPen, u"pen");
    bk(m_btnPen);
    fs::setButtonSkin(m_btnCrop, u"crop");
    bk(m_btnCrop);

    // A check box takes five pictures: normal, normal selected, hover, pressed selected and
    // disabled. Keep this order, since the paths are told apart by position alone.
    m_chkShowLeft.SetImages(fs::skinFile(u"showmode\\left\\normal.png"),
                            fs::skinFile(u"showmode\\left\\normal_sel.png"),
                            fs::skinFile(u"showmode\\left\\hover.png"),
                            fs::skinFile(u"showmode\\left\\down_sel.png"),
                            fs::skinFile(u"showmode\\left\\disabled.png"));
    // Both page sides start checked, this one and m_chkShowRight below.
    m_chkShowLeft.SetCheck(true);
    bk(m_chkShowLeft);
    m_chkShowRight.SetImages(fs::skinFile(u"showmode\\right\\normal.png"),
                             fs::skinFile(u"showmode\\right\\normal_sel.png"),
                             fs::skinFile(u"showmode\\right\\hover.png"),
                             fs::skinFile(u"showmode\\right\\down_sel.png"),
                             fs::skinFile(u"showmode\\right\\disabled.png"));
    m_chkShowRight.SetCheck(true);
    bk(m_chkShowRight);
    // True selects the camera pictures: the window starts in the browse view, and the button shows
    // the view it leads to.
    SetSwitchButtonSkin(true);

    fs::setButtonSkin(m_btnAutoFlat, u"AutoFlat");

    bk(m_btnAutoFlat);
    // These are the pictures for normal browsing. EnterAssistMode exchanges them through
    // SetProcessButtonManual, and ExitAssistMode brings them back through
    // SetProcessButtonAdjustAfterFlat.
    fs::setButtonSkin(m_btnImageProcess, u"AssistFunction\\AdjustAfterFlat");
    bk(m_btnImageProcess);
    fs::setButtonSkin(m_btnAssist, u"AssistFunction\\AssistMode");
    bk(m_btnAssist);
    fs::setButtonSkin(m_btnOcr, u"ocr");
    bk(m_btnOcr);
    fs::setButtonSkin(m_btnPrint, u"print");
    bk(m_btnPrint);

    label(m_stImageProcess, t.m_strTooltip_ImageProcess, 9);
    label(m_stCorrectMode, t.m_strTooltip_ShiXiaoXiuZheng, 9);
    InitColorModeButtons();

    // The main-page button and its label belong to the camera and assist views, which show them on
    // entry. At start the scan button is there instead.
    m_btnMainHome.hide();
    m_stStatus.hide();
}

// The pictures show what a click will do, not the present state: a maximized window gets the
// restore pictures, a normal one the max pictures. Call it whenever m_bMaximized changes, so that
// the button does not offer the state the window is already in.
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

// Pictures and tooltip change together, because the same button carries a different meaning during
// assisted processing. EnterAssistMode calls this, and SetProcessButtonAdjustAfterFlat is its
// counterpart on the way out.
void CVorlenDlg::SetProcessButtonManual() {
    m_btnImageProcess.SetImages(fs::skinFile(u"AssistFunction\\Manual\\normal.png"),
                                fs::skinFile(u"AssistFunction\\Manual\\hover.png"),
                                fs::skinFile(u"AssistFunction\\Manual\\down.png"),
                                fs::skinFile(u"AssistFunction\\Manual\\disabled.png"));
    m_btnImageProcess.update();
    UpdateToolTip(&m_btnImageProcess, m_config.m_texts.m_strTooltip_ManualAdjust);
}

// Undoes SetProcessButtonManual with the folder that LoadSkins used at start, and puts the
// matching tooltip back.
void CVorlenDlg::SetProcessButtonAdjustAfterFlat() {
    m_btnImageProcess.SetImages(fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\normal.png"),
                                fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\hover.png"),
                                fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\down.png"),
                                fs::skinFile(u"AssistFunction\\AdjustAfterFlat\\disabled.png"));
    m_btnImageProcess.update();
    UpdateToolTip(&m_btnImageProcess, m_config.m_texts.m_strTooltip_AdjustAfterFlat);
}

// Entry point for placing the window's own controls. It computes the caption row from the client
// rectangle and then calls the layouts of the check boxes, tools, switch button and colour mode
// buttons, so one call after a resize moves them together.
void CVorlenDlg::LayoutCaptionButtons() {
    const fs::layout::CaptionButtons c =
        fs::layout::captionButtons(ClientRect(), CaptionButtonWidth());
    MoveControl(m_btnClose, c.close);
    MoveControl(m_btnMin, c.min);
    MoveControl(m_btnOption, c.option);
    MoveControl(m_btnHelp, c.help);
    MoveControl(m_btnFAQ, c.faq);
    // The button is made visible on each layout, so hiding it elsewhere lasts only until the next
    // one.
    m_btnFAQ.show();
    m_btnMaxRestore.update();
    LayoutShowModeChecks();
    LayoutToolButtons();
    LayoutSwitchButton();
    LayoutColorModeButtons();
}

// Works in two steps: collect the picture sizes, then let toolButtons compute the rectangles from
// the client area, the operator panel and those sizes. The arithmetic stays in fs::layout, and
// this method only feeds it and applies the result.
void CVorlenDlg::LayoutToolButtons() {
    // Sizes are read from the picture files and not from the controls, so the result does not
    // depend on how large a control happens to be now. A replaced picture with other dimensions
    // shifts the layout by itself.
    fs::layout::ToolSizes s;
    s.fitFrame = fs::skinImageSize(fs::skinFile(u"FitFrame\\normal.png"));
    s.sourceImageSize = fs::skinImageSize(fs::skinFile(u"SourceImageSize\\normal.png"));
    // One size serves both rotate buttons, so the left and right pictures need equal dimensions.
    s.rotate = fs::skinImageSize(fs::skinFile(u"rotate\\left\\normal.png"));
    s.prevImage = fs::skinImageSize(fs::skinFile(u"FrontAfterImage\\FrontImage\\normal.png"));
    s.nextImage = fs::skinImageSize(fs::skinFile(u"FrontAfterImage\\AfterImage\\normal.png"));
    s.print = fs::skinImageSize(fs::skinFile(u"print\\normal.png"));
    s.ocr = fs::skinImageSize(fs::skinFile(u"ocr\\normal.png"));
    s.assist = fs::skinImageSize(fs::skinFile(u"AutoFlat\\normal.png"));
    s.imageProcess = fs::skinImageSize(fs::skinFile(u"AssistFunction\\manual\\normal.png"));
    s.startScan = fs::skinImageSize(fs::skinFile(u"StartScan\\normal.png"));
    s.mainHome = fs::skinImageSize(fs::skinFile(u"MainHome\\normal.png"));
    s.treeSwitch = fs::skinImageSize(fs::skinFile(u"switch\\show.png"));
    // Only the width of the pen picture enters the computation.
    s.penWidth = fs::skinImageSize(fs::skinFile(u"Pen\\normal.png")).width();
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
    // Each layout leaves the status label hidden. A view that needs it has to show it after the
    // layout has run.
    m_stStatus.hide();
    MoveControl(m_btnTreeSwitch, t.treeSwitch);
    LayoutEditToolButtons();
}
