/*
 * Shows the operator how automatic page-turn scanning stands: a coloured status text above a
 * countdown bar, with an exit button beside them. The worker's reports arrive as kMsgStatus in
 * OnMessage, which unpacks state and progress and hands them to ShowState. Texts are looked up in
 * the main window's configuration at the moment of use, so a changed language shows with the next
 * ApplyLanguage or report. Exit is left to the main window, which ends the mode.
 */
#include "capture/Dlg_AutoScanPage.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/LanguageTexts.h"
#include "ui/SkinImage.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kMargin = 12;
constexpr int kGap = 16;

}  // namespace

CDlg_AutoScanPage::CDlg_AutoScanPage() : ChildPanel(IDD, QSize(500, 60), QColor(70, 70, 70)) {
    m_btnExit.SetImages(fs::skinFile(u"OptionButton\\hover.png"), fs::skinFile(u"OptionButton\\btn_hover.png"),
                        fs::skinFile(u"OptionButton\\btn_down.png"), fs::skinFile(u"OptionButton\\hover.png"));
    m_btnExit.SetFontSize(10);
    m_btnExit.setFocusPolicy(Qt::NoFocus);
    connect(&m_btnExit, &FButton::clicked, this, [this] { OnBnClickedExit(); });
    m_stStatus.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    m_stStatus.SetTextAlign(0);  // left
    // Mouse events over the text go to the panel beneath, as if the label were not there.
    m_stStatus.setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress.setRange(0, fs::camera::AutoPageWorker::kProgressMax);
    m_progress.setValue(0);
    m_progress.setTextVisible(false);
    m_progress.setFocusPolicy(Qt::NoFocus);
    // The countdown in the strip's colours.
    m_progress.setStyleSheet(QStringLiteral(
        "QProgressBar { background: rgb(45,45,45); border: 1px solid rgb(100,100,100); border-radius: 3px; }"
        "QProgressBar::chunk { background: rgb(46,164,79); border-radius: 2px; }"));
    Layout();
}

// Null while there is no main window; callers then leave the present text as it is.
const CLanguageTexts* CDlg_AutoScanPage::Texts() const {
    const CVorlenDlg* main = fs::mainWnd();
    return main ? &main->m_config.m_texts : nullptr;
}

void CDlg_AutoScanPage::SetStatusText(const QString& text, fs::COLORREF colour) {
    m_stStatus.SetText(text);
    m_stStatus.SetTextColor(colour);
    m_stStatus.update();
}

void CDlg_AutoScanPage::SetProgress(int position) {
    m_progress.setValue(std::clamp(position, 0, fs::camera::AutoPageWorker::kProgressMax));
}

void CDlg_AutoScanPage::ApplyLanguage() {
    if (const CLanguageTexts* t = Texts())
        ApplyLanguage(*t);
}

void CDlg_AutoScanPage::ApplyLanguage(const CLanguageTexts& t) {
    m_btnExit.SetText(t.m_strScanOperator_AutoScan_Exit);
    m_btnExit.update();
    SetStatusText(t.m_strScanOperator_AutoScan_Ready, kReadyColor);
}

void CDlg_AutoScanPage::ShowState(fs::camera::AutoPageWorker::State state, int progress) {
    using State = fs::camera::AutoPageWorker::State;
    // The bar moves before the texts are looked up, so the countdown runs even when no language
    // texts can be had.
    SetProgress(progress);
    const CLanguageTexts* t = Texts();
    if (!t)
        return;
    switch (state) {
    case State::Ready: SetStatusText(t->m_strScanOperator_AutoScan_Ready, kReadyColor); break;
    case State::Scanning: SetStatusText(t->m_strScanOperator_AutoScan_Scanning, kScanningColor); break;
    case State::Turning: SetStatusText(t->m_strScanOperator_AutoScan_DetecTurnPage, kTurningColor); break;
    }
}

qintptr CDlg_AutoScanPage::OnMessage(const fs::Message& m) {
    if (m.msg == kMsgStatus) {
        ShowState(static_cast<fs::camera::AutoPageWorker::State>(m.wParam), static_cast<int>(m.lParam));
        return 0;
    }
    return ChildPanel::OnMessage(m);
}

void CDlg_AutoScanPage::resizeEvent(QResizeEvent* e) {
    ChildPanel::resizeEvent(e);
    Layout();
}

// Status text over the countdown bar on the left, the exit button on the right.
void CDlg_AutoScanPage::Layout() {
    const QSize s = size();
    const QSize button = fs::skinImageSize(fs::skinFile(u"OptionButton\\hover.png"));
    // At least 120 by 30, also when the skin picture is smaller. With a 500 by 60 strip and that
    // minimum, the button starts at 500 - 12 - 120 = 368 and y 15, and text and bar run from 12 to
    // 352, 340 wide.
    const int bw = std::max(button.width(), 120);
    const int bh = std::max(button.height(), 30);
    m_btnExit.setGeometry(s.width() - kMargin - bw, (s.height() - bh) / 2, bw, bh);
    const int left = kMargin;
    const int right = s.width() - kMargin - bw - kGap;
    m_stStatus.setGeometry(left, 6, std::max(0, right - left), 24);
    m_progress.setGeometry(left, 36, std::max(0, right - left), 12);
}

void CDlg_AutoScanPage::OnBnClickedExit() {
    // Without a main window there is no mode to leave, so the strip just hides itself.
    if (CVorlenDlg* main = fs::mainWnd())
        main->LeaveAutoScan();
    else
        ShowWindow(fs::SW_HIDE);
}
