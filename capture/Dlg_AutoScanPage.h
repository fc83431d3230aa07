#pragma once
// CDlg_AutoScanPage: the status strip of automatic page-turn scanning, under the camera view: what
// the page-turn detection sees (ready, a page being turned, the countdown before a capture), the
// countdown's progress and the exit button that returns to the camera view. The detection's
// worker reports through kMsgStatus; everything here runs on the GUI thread.

#include "capture/AutoPage.h"
#include "platform/WinCompat.h"
#include "ui/ChildPanel.h"
#include "ui/FButton.h"
#include "ui/FStatic.h"

#include <QProgressBar>

class CLanguageTexts;

class CDlg_AutoScanPage : public fs::ChildPanel {
public:
    static constexpr int IDD = 171;
    static constexpr int IDC_EXIT = 1006;
    static constexpr int IDC_STATUS = 1007;
    static constexpr int IDC_PROGRESS = 1088;
    // wParam the AutoPageWorker::State, lParam the countdown's progress.
    static constexpr unsigned kMsgStatus = fs::WM_USER + 2110;

    static constexpr fs::COLORREF kReadyColor = 0xFFFFFF;     // white
    static constexpr fs::COLORREF kScanningColor = 0x00FF00;  // green
    static constexpr fs::COLORREF kTurningColor = 0x00FFFF;   // yellow (0x00BBGGRR)

    CDlg_AutoScanPage();

    void SetStatusText(const QString& text, fs::COLORREF colour);
    // Clamped to 0..30.
    void SetProgress(int position);
    // The exit button's text and the ready text.
    void ApplyLanguage();
    void ApplyLanguage(const CLanguageTexts& t);
    // The state the worker reported, in the current language.
    void ShowState(fs::camera::AutoPageWorker::State state, int progress);

    // Exit: back to the camera view with its capture tool bar; the detection stops.
    void OnBnClickedExit();

    FButton m_btnExit{this};
    FStatic m_stStatus{this};
    QProgressBar m_progress{this};

protected:
    qintptr OnMessage(const fs::Message& m) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    const CLanguageTexts* Texts() const;
    void Layout();
};
