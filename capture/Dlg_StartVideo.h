#pragma once
// CDlg_StartVideo: the video settings dialog (opened from the options dialog). The operator
// chooses the format, frame size, frame rate, compression and folder of videos, and can start
// and stop a recording here, on the camera view's recorder and open camera. The settings are
// saved when the dialog is closed by its close button.
//
// Formats: the four items are written as FormatDescription says; an item this build cannot
// write is disabled. A recording that ends by itself (the camera goes, the disk fills up) is
// stopped here at once and told; its file is kept only when it reads back as a video.

#include "ui/FButton.h"
#include "ui/FStatic.h"
#include "capture/CaptureDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cstdint>

class CDlg_Camera;
class CSettingValues;

class CDlg_StartVideo : public CCaptureDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1055;

    // camera and settings: null for the main window's camera view and settings.
    explicit CDlg_StartVideo(QWidget* parent = nullptr, CDlg_Camera* camera = nullptr,
                             CSettingValues* settings = nullptr);
    ~CDlg_StartVideo() override;

    bool OnInitDialog() override;

    void OnFormatChanged(int index);
    void OnSizeChanged(int index);
    void OnFrameRateScroll(int position);
    void OnCompressionScroll(int position);
    void OnBnClickedBrowse();
    void OnBnClickedStart();
    void OnBnClickedStop();
    void OnBnClickedClose();
    // Looks whether the recording started here ended by itself, and stops it when it did.
    void CheckRecording();

    // The file the running (or last) recording of this dialog writes.
    QString RecordingPath() const { return m_strRecordFile; }

    std::uint8_t m_bRecording = 0;

    FButton m_btnClose{this};
    FStatic m_stTitle{this};
    FStatic m_stFormat{this};
    QComboBox m_cbFormat{this};
    FStatic m_stFormatNote{this};
    FStatic m_stSize{this};
    QComboBox m_cbSize{this};
    FStatic m_stFrameRate{this};
    QSlider m_sliderFrameRate{Qt::Horizontal, this};
    FStatic m_stFrameRateValue{this};
    FStatic m_stCompress{this};
    QSlider m_sliderCompress{Qt::Horizontal, this};
    FStatic m_stCompressDesc{this};
    FStatic m_stSavePath{this};
    QLineEdit m_editSavePath{this};
    QPushButton m_btnBrowse{this};
    QPushButton m_btnStart{this};
    QPushButton m_btnStop{this};

private:
    CSettingValues& Settings() const;
    void SetSettingsEnabled(bool enabled);
    // Ends the recording and tells how it went; `why` opens the message when it ended by itself.
    void FinishRecording(const QString& why);

    CSettingValues* m_pSettings = nullptr;
    QString m_strRecordFile;
    QTimer m_watch;
};
