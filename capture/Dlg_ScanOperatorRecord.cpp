// CDlg_ScanOperator: recording the live picture with its elapsed time, and the temporary
// captures of an image merge.

#include "capture/Dlg_ScanOperator.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/CaptureFlags.h"
#include "config/SettingValues.h"
#include "library/PageIngest.h"
#include "platform/Paths.h"
#include "platform/zq/Clock.h"
#include "platform/zq/Images.h"
#include "platform/zq/zq.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QTimerEvent>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>

namespace {

// Recording is refused above this still size (2592 x 1944).
constexpr long long kMaxRecordPixels = 5038848;

QString elapsedText(std::chrono::microseconds elapsed) {
    const long long s = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    return QString::asprintf("[%02lld:%02lld:%02lld]", s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

// ---- recording ----

void CDlg_ScanOperator::OnBnClickedStartVideo() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !m_bRecordReady || m_bRecording)
        return;
    CDlg_Camera& cam = main->m_dlgCamera;
    if (!cam.IsDevOpened())
        return;
    const int type = cam.m_nDevType;
    if (type == 1 || type == 2 || type == 4) {
        // The still size at the chosen index (list 2, else list 0) says whether the device can
        // record at all.
        const int dev = cam.GetDevHandle();
        const int index = fs::decimalValue(main->m_config.m_settings.m_strResolutionIndex);
        long long w = zqGetResolutionWidthEx(dev, 2, index);
        long long h = zqGetResolutionHeightEx(dev, 2, index);
        if (w < 0 || h < 0) {
            w = zqGetResolutionWidthEx(dev, 0, index);
            h = zqGetResolutionHeightEx(dev, 0, index);
        }
        if (w < 0 || h < 0) {
            w = zqGetResolutionWidthEx(dev, 2, index);
            h = zqGetResolutionHeightEx(dev, 2, index);
        }
        if (w * h > kMaxRecordPixels) {
            const CLanguageTexts& t = main->m_config.m_texts;
            fs::askUser(t.m_strMessageBox_Warning, t.m_strMainDialog_StartVideotip, false, 1, main);
            return;
        }
    }
    if (!cam.StartRecordVideo())
        return;
    m_bRecording = true;
    main->m_devCtrlPanelQX10P.SetRecording(true);
    ShowCaptureControls(false);
    if (m_chkSelFrame.GetCheck())
        cam.ToggleSelFrameMode();
    m_btnStopVideo.setGeometry(m_btnStartVideo.geometry());
    main->m_dlgCameraSetting.ShowCaptureFeatures(false);
    m_btnStartVideo.hide();
    m_btnStopVideo.show();
    m_stRecordTime.SetText(QStringLiteral("[00:00:00]"));
    m_stRecordTime.show();
    m_stRecordTime.update();
    // The elapsed time runs on the imaging library's clock, as the recorder does.
    m_recordStart = fs::zq::clock()->now();
    m_timer1.start(1000, this);
    main->m_nViewMode = ViewMode_VideoRecord;
    main->m_btnMainHome.SetDisabled(true);
    main->m_btnMainHome.repaint();
}

void CDlg_ScanOperator::OnBnClickedStopVideo() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    main->m_btnMainHome.SetDisabled(false);
    main->m_btnMainHome.repaint();
    // Nothing to stop, or a stop under way.
    if (!m_bRecordReady || !m_bRecording)
        return;
    m_bRecordReady = 0;
    CDlg_Camera& cam = main->m_dlgCamera;
    ShowCaptureControls(true);
    if (m_chkSelFrame.GetCheck())
        cam.ToggleSelFrameMode();
    m_btnStartVideo.setGeometry(m_btnStopVideo.geometry());
    m_btnStartVideo.show();
    m_btnStopVideo.hide();
    m_stRecordTime.hide();
    m_timer1.stop();
    m_bRecording = false;
    cam.StopRecordVideo();
    main->m_nViewMode = ViewMode_Camera;
    main->m_devCtrlPanelQX10P.SetRecording(false);
    m_bRecordReady = 1;
    main->m_dlgCameraSetting.ShowCaptureFeatures(true);
}

void CDlg_ScanOperator::ShowRecordTime() {
    m_stRecordTime.SetText(elapsedText(fs::zq::clock()->now() - m_recordStart));
    m_stRecordTime.update();
}

void CDlg_ScanOperator::timerEvent(QTimerEvent* e) {
    if (e->timerId() == m_timer1.timerId())
        ShowRecordTime();
    else
        ChildPanel::timerEvent(e);
}

void CDlg_ScanOperator::FinishRecordingOnClose() {
    if (!m_bRecording)
        return;
    m_timer1.stop();
    m_bRecording = false;
    // The recorder writes what it has and closes the file; the camera view releases it later.
    if (CVorlenDlg* main = fs::mainWnd())
        if (const int cap = main->m_dlgCamera.GetVideoCapHandle())
            zqVideoCapStop(cap);
}

// ---- image merge ----

namespace {

// The end of a merge capture: the flags go and the scan button works again.
void endMergeCapture(CVorlenDlg& main) {
    main.m_dlgCamera.m_bCapturing = 0;
    main.m_dlgCamera.m_bSkipFrame = 0;
    main.m_dlgCamera.m_pBitmap = {};
    main.m_dlgCamera.m_pBitmapStill = {};
    main.m_dlgScanOperator.SetBtnScanState(false);
}

}  // namespace

qintptr CDlg_ScanOperator::OnImageMergeCapture(const fs::CapturedImage& bitmap) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return -1;
    if (bitmap.isNull()) {
        endMergeCapture(*main);
        return -1;
    }
    const QString folder = QDir(fs::CPaths::instance().programDir()).filePath(QStringLiteral("~Temp"));
    QDir().mkpath(folder);
    const QString left = QDir(folder).filePath(QStringLiteral("Left_ImageMerge.jpg"));
    const QString right = QDir(folder).filePath(QStringLiteral("Right_ImgeMerge.jpg"));
    if (main->m_nImageMergeStep == 0) {
        QFile::remove(left);
        QFile::remove(right);
    }
    const QString target = main->m_nImageMergeStep == 1 ? right : left;
    cv::Mat picture = bitmap.pixels();
    // A document on the glass is straightened and cut out as the page would be.
    if (main->m_dlgCameraSetting.IsDeskewChecked()) {
        cv::Mat cut;
        if (fs::ingest::DeskewAndCrop(picture, fs::decimalValue(main->m_config.m_settings.m_strDeskVal), cut))
            picture = cut;
    }
    // The capture's resolution, 96 dpi for a preview frame that carries none.
    const double dpiX = bitmap.dpiX() > 0 ? bitmap.dpiX() : 96;
    const double dpiY = bitmap.dpiY() > 0 ? bitmap.dpiY() : 96;
    if (picture.empty() || !fs::zq::writeImageFile(target, picture, dpiX, dpiY)) {
        endMergeCapture(*main);
        return -1;
    }
    main->m_nImageMergeStep = main->m_nImageMergeStep + 1;
    if (main->m_nImageMergeStep < 2) {
        // The operator takes the second picture.
        endMergeCapture(*main);
        return -1;
    }
    if (m_fnShowImageMerge)
        m_fnShowImageMerge(left, right);
    else
        main->m_log.Log(QStringLiteral("(CDlg_ScanOperator::OnImageMergeCapture) no image merge to hand the pictures to"));
    main->m_nImageMergeStep = 0;
    QFile::remove(left);
    QFile::remove(right);
    main->m_dlgCameraSetting.ShowCaptureFeatures(true);
    ShowWindow(fs::SW_SHOW);
    endMergeCapture(*main);
    return 0;
}
