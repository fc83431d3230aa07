// CDlg_ScanOperator: skins, texts, tooltips, the layout and which controls show.

#include "capture/Dlg_ScanOperator.h"

#include "app/DialogTexts.h"
#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/LanguageTexts.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <algorithm>

namespace {

constexpr fs::COLORREF kWhite = fs::RGB(255, 255, 255);

// Where each button lies in the bar's template, before the 50 pixels it is moved right.
constexpr int kRotateX = 0;
constexpr int kFocusX = 45;
// Starting and stopping share this place, as a recording swaps one button for the other.
constexpr int kRecordX = 90;
constexpr int kScanX = 150;

}  // namespace

void CDlg_ScanOperator::SetSkins() {
    fs::setButtonSkin(m_btnScan, u"TakePicture");
    fs::setButtonSkin(m_btnRotateVideo, u"RotateVideo");
    fs::setButtonSkin(m_btnReFocus, u"ReFocus");
    fs::setButtonSkin(m_btnStartVideo, u"VideoSetting");
    fs::setButtonSkin(m_btnStopVideo, u"VideoSetting\\StopVideo");
    fs::setCheckBoxSkin(m_chkSelFrame);
    m_stCropVideo.SetTextColor(kWhite);
    m_stCropVideo.SetTextAlign(fs::DT_LEFT);
    m_stCropVideo.SetTextFont(QStringLiteral("Tahoma"), 9, false, false, false);
    m_stRecordTime.SetTextColor(kWhite);
    m_stRecordTime.SetTextAlign(fs::DT_LEFT);
    m_stRecordTime.SetTextFont(QStringLiteral("Tahoma"), 14, true, false, false);
    m_stRecordTime.SetText(QStringLiteral("[00:00:00]"));
    // Layout() takes each button's size from its m_pImgNormal, so the skins have to be set before
    // it runs.
    Layout();
}

void CDlg_ScanOperator::Layout() {
    const int h = height();
    // Each button at its picture's size plus 2 by 3, vertically centred a little high.
    const auto place = [h](FButton& b, int x) {
        const QSize pic = b.m_pImgNormal.size();
        // In a bar 60 high, a picture 40 high gets top (60 - 40) / 2 - 8 = 2. A picture nearly as
        // high as the bar would come out negative, so the top stops at 0.
        const int top = std::max(0, (h - pic.height()) / 2 - 8);
        b.setGeometry(x + 50, top, pic.width() + 2, pic.height() + 3);
    };
    place(m_btnRotateVideo, kRotateX);
    place(m_btnReFocus, kFocusX);
    place(m_btnStartVideo, kRecordX);
    place(m_btnStopVideo, kRecordX);
    place(m_btnScan, kScanX);
    // The check box and its text hang off the scan button. QRect::right() is the last pixel
    // inside, so + 1 gives the edge: with a picture 60 wide the button covers 200 to 261, the
    // check box starts at 282 and the text at 302, taking the rest of the bar.
    const QRect scan = m_btnScan.geometry();
    m_chkSelFrame.setGeometry(scan.right() + 1 + 20, scan.top() + 15, 18, 18);
    m_stCropVideo.setGeometry(scan.right() + 1 + 40, scan.top() + 10, width() - (scan.right() + 1 + 40), 28);
    // While recording, the elapsed time stands where the capture controls were.
    m_stRecordTime.setGeometry(m_btnStartVideo.geometry().right() + 12, m_btnStartVideo.geometry().top(), 150,
                               m_btnStartVideo.height());
}

void CDlg_ScanOperator::ApplyLanguage() {
    const CLanguageTexts& t = fs::mainWindowTexts();
    m_stCropVideo.SetText(t.m_strScanOperator_CropVideo);
    m_stCropVideo.update();
    SetToolTips();
}

void CDlg_ScanOperator::SetToolTips() {
    CVorlenDlg* main = fs::mainWnd();
    // The tooltips are registered with the main window, so without one there is nothing to do.
    if (!main)
        return;
    const CLanguageTexts& t = main->m_config.m_texts;
    const std::pair<QWidget*, QString> tips[] = {{&m_btnScan, t.m_strScanOperator_Scan},
                                                 {&m_btnRotateVideo, t.m_strScanOperator_RotateVideo},
                                                 {&m_btnReFocus, t.m_strScanOperator_ReFocus},
                                                 {&m_btnStartVideo, t.m_strScanOperator_StartVideo},
                                                 {&m_btnStopVideo, t.m_strScanOperator_StopVideo}};
    for (const auto& [window, text] : tips)
        main->AddToolTip(window, text);
}

// Covers what is put away during a recording. The two video buttons and the time are left out,
// because the start and stop handlers switch those themselves.
void CDlg_ScanOperator::ShowCaptureControls(bool bShow) {
    for (QWidget* w : std::initializer_list<QWidget*>{&m_btnScan, &m_btnReFocus, &m_btnRotateVideo, &m_chkSelFrame,
                                                      &m_stCropVideo})
        w->setVisible(bShow);
}

// Works on two of the controls ShowCaptureControls() also sets, so the later call decides:
// stopping a recording shows both again even if they were hidden here.
void CDlg_ScanOperator::ShowFocusRotateButtons(bool bShow) {
    m_btnReFocus.setVisible(bShow);
    m_btnRotateVideo.setVisible(bShow);
}
