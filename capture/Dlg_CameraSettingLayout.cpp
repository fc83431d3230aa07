// CDlg_CameraSetting: skins, texts and the layout of the panel in 25 rows of equal height.

#include "capture/Dlg_CameraSetting.h"

#include "app/DialogTexts.h"
#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/LanguageTexts.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// Dresses and arranges the capture settings panel. SetSkins gives the controls their pictures,
// ApplyLanguage gives them captions and fonts, and Layout places them by the panel's current size.
// ApplyLanguage ends in Layout because the three lower buttons are as wide as their captions need,
// and a resize runs Layout again. The process buttons are touched from both sides: SetSkins gives
// them their font size, and Layout changes that size and their text margins when the panel is low.
constexpr fs::COLORREF kGreen = fs::RGB(0, 255, 0);
constexpr QSize kTile{72, 60};  // the process buttons' pictures
constexpr int kTileGap = 4;

}  // namespace

void CDlg_CameraSetting::SetSkins() {
    for (FRadioButton& r : m_radioClrMode)
        fs::setRadioSkin(r);
    for (FRadioButton* r : AddModeRadios())
        fs::setRadioSkin(*r);
    // The folders are named here in full so that the resource test finds every picture.
    m_btnProcessDouble.SetImages(
        fs::skinFile(u"ProcessMode\\Double\\normal.png"), fs::skinFile(u"ProcessMode\\Double\\Normal_Selected.png"),
        fs::skinFile(u"ProcessMode\\Double\\hover.png"), fs::skinFile(u"ProcessMode\\Double\\Down_Selected.png"),
        fs::skinFile(u"ProcessMode\\Double\\disabled.png"));
    m_btnProcessSingle.SetImages(
        fs::skinFile(u"ProcessMode\\Single\\normal.png"), fs::skinFile(u"ProcessMode\\Single\\Normal_Selected.png"),
        fs::skinFile(u"ProcessMode\\Single\\hover.png"), fs::skinFile(u"ProcessMode\\Single\\Down_Selected.png"),
        fs::skinFile(u"ProcessMode\\Single\\disabled.png"));
    m_btnProcessKeepSrc.SetImages(
        fs::skinFile(u"ProcessMode\\KeepSrc\\normal.png"), fs::skinFile(u"ProcessMode\\KeepSrc\\Normal_Selected.png"),
        fs::skinFile(u"ProcessMode\\KeepSrc\\hover.png"), fs::skinFile(u"ProcessMode\\KeepSrc\\Down_Selected.png"),
        fs::skinFile(u"ProcessMode\\KeepSrc\\disabled.png"));
    // Colour and font of the process buttons are set here, while ApplyLanguage changes only their
    // captions. Calling SetSkins again later would bring back size 10 in a low panel until the
    // next Layout.
    for (FRadioButton_WithTextAlign* b : {&m_btnProcessDouble, &m_btnProcessSingle, &m_btnProcessKeepSrc}) {
        b->m_clrText = fs::RGB(255, 255, 255);
        b->m_strFontName = QStringLiteral("Tahoma");
        b->SetFontSize(10);
    }
    fs::setCheckBoxSkin(m_chkDeskew);
    fs::setCheckBoxSkin(m_chkMultiDeskew);
    for (FPictureCtrl& p : m_picSplit) {
        p.SetImage(fs::skinFile(u"splitLineH.png"));
        p.SetDrawMode(0);
    }
}

// Overwrites every caption and font it handles, so it can be repeated whenever the language
// changes.
void CDlg_CameraSetting::ApplyLanguage() {
    const CLanguageTexts& t = fs::mainWindowTexts();
    for (FStatic* heading : {&m_stClrMode, &m_stScanType, &m_stScanMode}) {
        heading->SetTextColor(kGreen);
        heading->SetTextAlign(fs::DT_LEFT);
        heading->SetTextFont(QStringLiteral("Tahoma"), 10, true, false, false);
    }
    m_stClrMode.SetText(t.m_strScanOperator_ClrMode);
    m_stScanType.SetText(t.m_strScanOperator_ScanType);
    m_stScanMode.SetText(t.m_strScanOperator_ScanMode);
    // The position in this array is the colour mode: radio i runs OnColorRadio(i), so the captions
    // must stay in the order colour, grey, black and white, background removed, white paper with
    // seal.
    const QString colours[5] = {t.m_strScanOperator_ClrMode_clr, t.m_strScanOperator_ClrMode_gray,
                                t.m_strScanOperator_ClrMode_bw, t.m_strScanOperator_ClrMode_RemoveBG,
                                t.m_strScanOperator_ClrMode_WhitePaperSeal};
    const QFont panelFont = fs::makeFont(QStringLiteral("Tahoma"), 10, fs::FW_NORMAL, false, false, this);
    for (int i = 0; i < 5; ++i) {
        m_radioClrMode[i].setText(colours[i]);
        m_radioClrMode[i].setFont(panelFont);
    }
    m_radioAppend.setText(t.m_strScanOperator_Append);
    m_radioInsertFront.setText(t.m_strScanOperator_InsertFront);
    m_radioInsertAfter.setText(t.m_strScanOperator_InsertAfter);
    m_radioReplace.setText(t.m_strScanOperator_Replace);
    for (FRadioButton* r : AddModeRadios())
        r->setFont(panelFont);
    m_btnProcessDouble.SetText(t.m_strScanOperator_DoublePage);
    m_btnProcessSingle.SetText(t.m_strScanOperator_SinglePage);
    m_btnProcessKeepSrc.SetText(t.m_strScanOperator_KeepSrc);
    m_chkDeskew.setText(t.m_strCameraSetting_DeskewAndCrop);
    m_chkMultiDeskew.setText(t.m_strCameraSetting_MultiDeskewAndCrop);
    m_chkDeskew.setFont(panelFont);
    m_chkMultiDeskew.setFont(panelFont);
    const std::pair<FButton*, QString> buttons[] = {{&m_btnAutoScan, t.m_strCameraSetting_StartAutoScan},
                                                    {&m_btnImageMerge, t.m_strCameraSetting_ImageMerge},
                                                    {&m_btnAddStempel, t.m_strCameraSetting_AddStempel}};
    // Layout measures these captions with the font name and size set here, so both must be in
    // place before it runs.
    for (const auto& [b, text] : buttons) {
        b->SetImages(fs::skinFile(u"OptionButton\\hover.png"), fs::skinFile(u"OptionButton\\btn_down.png"),
                     fs::skinFile(u"OptionButton\\btn_down.png"), fs::skinFile(u"OptionButton\\hover.png"));
        b->SetText(text);
        b->m_strFontName = QStringLiteral("Tahoma");
        b->SetFontSize(10);
        b->m_clrText = fs::RGB(255, 255, 255);
    }
    Layout();
    update();
}

void CDlg_CameraSetting::resizeEvent(QResizeEvent* e) {
    ChildPanel::resizeEvent(e);
    Layout();
}

void CDlg_CameraSetting::Layout() {
    const int W = width();
    // One unit is a 25th of the height, rounded down and at least 1. The first 11 units hold the
    // colour and add-mode groups, the last 5 the three buttons, and the process group gets what
    // lies between.
    const int u = std::max(1, height() / 25);
    // Radios stop growing at 26 pixels; in taller units they sit at the top of their row and the
    // rest stays empty.
    const int rowH = std::min(u, 26);
    const auto row = [&](QWidget& w, int left, int top, int h) { w.setGeometry(left, top, W - left - 4, h); };
    // The line takes the last two pixels above y, so it belongs to the group that ends there.
    const auto split = [&](int index, int y) { m_picSplit[index].setGeometry(0, y - 2, W, 2); };

    // Colours: the heading and five radios in six rows.
    row(m_stClrMode, 10, 0, u);
    for (int i = 0; i < 5; ++i)
        row(m_radioClrMode[i], 15, (i + 1) * u, rowH);
    split(0, 6 * u);

    // Add mode: the heading and four radios.
    row(m_stScanType, 10, 6 * u, u);
    FRadioButton* add[4] = {&m_radioAppend, &m_radioInsertFront, &m_radioInsertAfter, &m_radioReplace};
    for (int i = 0; i < 4; ++i)
        row(*add[i], 15, (7 + i) * u, rowH);
    split(1, 11 * u);

    // Process: the heading, the three buttons, the two deskew boxes at the bottom.
    const int top = 11 * u;
    // Measured from the real height, so the pixels lost in rounding the unit go to the process
    // group: a height of 774 gives units of 30 and a bottom of 624, not 600.
    const int bottom = height() - 5 * u;
    row(m_stScanMode, 10, top, u);
    // The boxes are stacked upwards from the bottom, two pixels clear of it for the dividing line,
    // and never get lower than 18 pixels even when the rows do.
    const int boxH = std::max(18, rowH);
    m_chkDeskew.setGeometry(20, bottom - 2 * boxH - 2, W - 24, boxH);
    m_chkMultiDeskew.setGeometry(20, bottom - boxH - 2, W - 24, boxH);
    const int tilesTop = top + u;
    const int tilesBottom = bottom - 2 * boxH - 6;
    const int tileH = kTile.height() + 2;
    // Display order, with single before double; the skins and captions are set with double first.
    FRadioButton_WithTextAlign* tiles[3] = {&m_btnProcessSingle, &m_btnProcessDouble, &m_btnProcessKeepSrc};
    // The column needs 3 * 62 + 2 * 4 = 194 pixels. At height 800 the tiles run from 384 to 582,
    // which is 198, so the column fits with gaps of 6. At height 750 they have only 182 and the
    // low form is used.
    if (tilesBottom - tilesTop >= 3 * tileH + 2 * kTileGap) {
        // Room for the three in a column: the caption right of each picture.
        const int gap = (tilesBottom - tilesTop - 3 * tileH) / 2;
        for (int i = 0; i < 3; ++i) {
            FRadioButton_WithTextAlign& b = *tiles[i];
            b.setGeometry(10, tilesTop + i * (tileH + gap), W - 10, tileH);
            b.m_nTextMarginLeft = kTile.width() + 8;
            b.m_nTextMarginTop = 0;
            b.m_nTextMarginBottom = 0;
            // Both side margins are counted from the picture's width, and the right one also
            // follows the panel's: at W = 200 it is -114. It has to be worked out again at each
            // new width.
            b.m_nTextMarginRight = -(W - 10 - kTile.width() - 4);
            b.SetTextAlign(1);
        }
    } else {
        // A low panel: single and double side by side above keep source, the captions in the
        // pictures under their signs.
        const int y1 = std::max(tilesTop, tilesBottom - 2 * tileH - kTileGap);
        m_btnProcessSingle.setGeometry(10, y1, kTile.width() + 2, tileH);
        m_btnProcessDouble.setGeometry(10 + kTile.width() + 2 + kTileGap, y1, kTile.width() + 2, tileH);
        m_btnProcessKeepSrc.setGeometry(10, y1 + tileH + kTileGap, W - 10, tileH);
        for (int i = 0; i < 3; ++i) {
            FRadioButton_WithTextAlign& b = *tiles[i];
            b.m_nTextMarginLeft = 2;
            b.m_nTextMarginTop = 32;
            b.m_nTextMarginRight = 2;
            b.m_nTextMarginBottom = 2;
            b.SetTextAlign(1);
            b.SetFontSize(8);
        }
        // Keep source has the whole width to itself, so its caption goes beside the picture again,
        // undoing the margins and the small font the loop has just given it.
        m_btnProcessKeepSrc.m_nTextMarginLeft = kTile.width() + 8;
        m_btnProcessKeepSrc.m_nTextMarginTop = 0;
        m_btnProcessKeepSrc.m_nTextMarginBottom = 0;
        m_btnProcessKeepSrc.m_nTextMarginRight = -(W - 10 - kTile.width() - 4);
        m_btnProcessKeepSrc.SetFontSize(10);
    }
    split(2, bottom);

    // The three buttons in quarter rows of the last five units: each as wide as its caption with
    // 50 pixels on either side, within the panel.
    const int quarter = 5 * u / 4;
    const int buttonH = std::min(30, quarter - 2);
    FButton* buttons[3] = {&m_btnAddStempel, &m_btnAutoScan, &m_btnImageMerge};
    for (int i = 0; i < 3; ++i) {
        FButton& b = *buttons[i];
        const QFont f = fs::makeFont(b.m_strFontName, b.m_nFontSize, fs::FW_NORMAL, false, false, &b);
        const int w = std::min(QFontMetrics(f).horizontalAdvance(b.m_strText) + 100, W - 13);
        const int left = std::max(3, (W - w) / 2);
        // The width is limited a second time once the left edge is known. At W = 200 a caption of
        // 120 pixels asks for 220, is cut to 187, starts at 6 and ends up 184 wide.
        b.setGeometry(left, bottom + 4 + i * quarter + (quarter - buttonH) / 2, std::min(w, W - 10 - left), buttonH);
    }
    // Qt does not repaint a child whose rectangle stays the same, yet its text margins or font may
    // have changed above, so each direct child is asked to repaint.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->update();
}
