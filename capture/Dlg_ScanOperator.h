#pragma once
// CDlg_ScanOperator: the capture tool bar under the live camera view. Its scan command is the one
// way a picture is taken: the scan button, the camera's key, the control panels, the drawn
// selection rectangle and the page-turn detector all come through it. It also turns the video,
// focuses once, records the live picture with its elapsed time, takes the temporary captures of
// an image merge and switches the selection-frame mode.
//
// While a capture is in progress (m_bPhotographing) the scan button is disabled and every source
// is refused; each way a capture ends enables it again (SetBtnScanState(false)).

#include "platform/CapturedImage.h"
#include "platform/StopSignal.h"
#include "ui/ChildPanel.h"
#include "ui/FButton.h"
#include "ui/FStatic.h"

#include <QBasicTimer>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

class CDlg_ScanOperator : public fs::ChildPanel {
public:
    static constexpr int IDD = 157;
    // Control ids.
    static constexpr int IDC_CROPVIDEO_LABEL = 1003;
    static constexpr int IDC_ROTATEVIDEO = 1007;
    static constexpr int IDC_STARTVIDEO = 1009;
    static constexpr int IDC_STOPVIDEO = 1010;
    static constexpr int IDC_SCAN = 1011;
    static constexpr int IDC_SELFRAME = 1012;
    static constexpr int IDC_REFOCUS = 1013;
    static constexpr int IDC_AUTOFLAT = 1015;
    static constexpr int IDC_REMOVEFINGER = 1016;
    static constexpr int IDC_RECORDTIME = 1017;

    CDlg_ScanOperator();
    ~CDlg_ScanOperator() override;

    // Gives the bar its window and initialises it: skins, texts, tips, layout; the scan button
    // enabled, recording shown only with a recorder, the selection-frame mode off.
    void Create(QWidget* parent);

    // The scan command.
    void OnBnClickedScan();
    // Clears the page view and takes the next preview frame with this add mode.
    void RequestCapture(int nAddMode);
    // true: a capture is in progress (the scan button is disabled); false: it may start again,
    // and the camera view takes its frames again.
    void SetBtnScanState(bool bPhotographing);

    void OnBnClickedRotateVideo();
    // Focuses automatically once: the button comes back when the focus is fixed again.
    void OnBnClickedReFocus();
    void OnBnClickedStartVideo();
    void OnBnClickedStopVideo();
    // The selection-frame check box (and a click on its caption).
    void OnBnClickedSelFrame();
    // A capture of the image merge (add mode 5): kept in the program folder's "~Temp" folder;
    // the second opens the merge. 0 when the merge was handed on, -1 otherwise.
    qintptr OnImageMergeCapture(const fs::CapturedImage& bitmap);

    // Scan, focus, rotate and the selection-frame check box with its caption, together.
    void ShowCaptureControls(bool bShow);
    // Focus and rotate only.
    void ShowFocusRotateButtons(bool bShow);
    void ApplyLanguage();
    void SetToolTips();
    // The automatic-flattening and remove-finger boxes (never shown) from the settings.
    void UpdateFlatFingerChecks();
    // Hides the tool bar and shows the browse panels with the current page (browse view).
    void OnBnClickedSwitchToBrown();

    // A recording runs (started here and not yet stopped).
    bool IsRecording() const { return m_bRecording; }
    // The elapsed time shown while recording ("[00:00:00]").
    QString RecordTimeText() const { return m_stRecordTime.m_strLabel; }
    // The window closes: a running recording is finished into a playable file, quietly.
    void FinishRecordingOnClose();

    // The wait of the one-shot focus before the focus is fixed again (8 s).
    std::function<void(std::chrono::milliseconds)> m_fnFocusSleep;
    // Shows the image merge of the two temporary captures; set where the merge dialog exists.
    std::function<void(const QString& left, const QString& right)> m_fnShowImageMerge;

    FButton m_btnScan{this};
    FButton m_btnRotateVideo{this};
    FButton m_btnReFocus{this};
    FButton m_btnStartVideo{this};
    FButton m_btnStopVideo{this};
    FCheckBox m_chkSelFrame{this};
    FCheckBox m_chkAutoFlat{this};
    FCheckBox m_chkRemoveFinger{this};
    FStatic m_stCropVideo{this};
    FStatic m_stRecordTime{this};

    // No stop is under way (a second stop while one runs does nothing).
    std::uint8_t m_bRecordReady = 1;

protected:
    qintptr OnMessage(const fs::Message& m) override;
    void timerEvent(QTimerEvent* e) override;

private:
    void SetSkins();
    void Layout();
    void ShowRecordTime();
    void JoinFocusThread();
    // The special models' gain for the preview size of a double or single page.
    void SetGainForCapture();

    QBasicTimer m_timer1;
    std::chrono::microseconds m_recordStart{0};
    bool m_bRecording = false;
    std::thread m_focusThread;
    fs::StopSignal m_focusStop;
    int m_nWorkerStep = 0;
};
