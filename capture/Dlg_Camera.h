#pragma once
// CDlg_Camera: the live camera view of the main window.
//
// Devices: the view registers with the imaging library for device events; each camera present or
// plugged in arrives as WM_DevChangeFromSdk, on which the view opens it (m_vecDev, element 0 the
// camera in use), finds its type in the model table and starts its preview; a removal releases
// its handle, and the camera in use going shows the no-device screen until one comes back.
//
// Frames: the library calls viewCallback on its capture thread for every frame. There the frame
// is turned, given the live colour preview and scaled to what the view shows, into a buffer that
// is used again; the newest such picture waits in one slot for the GUI thread, which is woken once
// per waiting picture and paints it. The live deskew outline is found on a thread of its own from
// the newest frame it can take. Captures (a still from the device, with its retries, or the next
// preview frame) are made off the GUI thread and posted by add mode to their receiver; every way
// a capture ends clears the capture flags and enables the scan button again.
//
// Every thread the view starts, and the library's calls into it, end in StopCamera, before the
// view is destroyed.

#include "capture/AutoPage.h"
#include "capture/CameraModels.h"
#include "capture/CameraViewGeometry.h"
#include "capture/FrameSlot.h"
#include "capture/LiveOutline.h"
#include "platform/CapturedImage.h"
#include "platform/zq/Recycler.h"
#include "ui/ChildPanel.h"
#include "platform/CropTracker.h"

#include <QBasicTimer>
#include <QFont>
#include <QImage>
#include <QString>

#include <opencv2/core.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QComboBox;
class CLanguageTexts;
class CSettingValues;

class CDlg_Camera : public fs::ChildPanel {
public:
    static constexpr int IDD = 139;

    // Add modes of a capture.
    static constexpr int AddMode_InsertFront = 0;
    static constexpr int AddMode_Replace = 1;
    static constexpr int AddMode_InsertAfter = 2;
    static constexpr int AddMode_Append = 3;
    static constexpr int AddMode_ImageMerge = 5;

    CDlg_Camera();
    ~CDlg_Camera() override;

    // Gives the view its window and registers it for device events (the camera present then
    // arrives as a message), then initialises it.
    void Create(QWidget* parent);

    // ---- devices ----
    // Starts the preview of element 0 with the model's indices; -1 when no handle was created.
    int StartCamera();
    // Reads the ids of the open camera and sets the device type from the model table.
    void SetDevType();
    // The product and vendor ids of the open device, from its display name after "pid_" and
    // "vid_"; both left as they are without an open handle.
    void ReadDevPidVid(QString& strPid, QString& strVid) const;
    int GetDevHandle() const;
    // True when the view holds an open device: its device list is not empty and the first
    // handle is not 0.
    bool IsDevOpened() const;
    int PausePreview();
    int StopPreview();
    bool IsSpecialModel() const;
    // Stop and resume painting the preview frames (the device keeps running).
    void PauseShow() { m_bPauseShow = 1; }
    void ResumeShow();
    bool GetExposureRange(int& nMin, int& nMax) const;
    bool GetFocusRange(int& nMin, int& nMax) const;
    int GetExposure() const;
    int GetFocus() const;
    bool IsAutoExposure() const;
    bool IsAutoFocus() const;
    void SetExposure(int value);
    void SetFocus(int value);
    int SetAutoExposure(bool bAuto);
    int SetAutoFocus(bool bAuto);
    void ShowDevProperty();
    int GetFrameRate() const;
    int GetVideoCapHandle() const { return m_hVideoCap; }
    void InitVideoCap();
    bool StartRecordVideo();
    // Starts the recorder on the open device into file (its ending chooses the format) at the
    // size, frame rate and compression; source is the record's source field. 0 when it runs.
    int RecordTo(const QString& file, QSize size, int fps, int compression, int source);
    void StopRecordVideo();
    void ReleaseVideoCap();
    // The options dialog's resolution list: list kind 1, 2 or 4 (others: 2).
    void FillResolutionCombo(int nKind, QComboBox* combo);

    // ---- frames and captures ----
    static void devCallback(int kind, int index, int event, void* user);
    static void viewCallback(int dev, int image, int event, void* user);
    static void stillImageCallback(int dev, int image, int event, void* user);
    void viewCallback_2(int dev, int image, int event);
    // The still capture (device-still models).
    void TakePicture();
    // The next preview frame becomes a capture with this add mode.
    void RequestPreviewCapture(int nAddMode);
    // Automatic page-turn capture (capture/AutoPage.h): starts the detection on the live frames;
    // stops it (a countdown that runs still ends with its capture).
    void StartAutoPage();
    void StopAutoPage();

    // ---- display ----
    void ZoomIn();
    void ZoomOut();
    // The zoom slider's position (CDlg_CameraScale).
    void ZoomToSlider(int position);
    void ToggleSelFrameMode();
    // The stamp overlay: the stamp picture dialog's picture, rectangle and size value.
    void SetStampPicture(const QImage& picture, int scale);
    void SetStampRect(const fs::WinRect& rect);
    // The stamp's size in percent of its picture (the stamp dialog's slider).
    void SetStampScale(int scale);
    void ResetStampTracker();
    // The stamp picture shown over the live view (null when none was chosen).
    const QImage& StampPicture() const { return m_stampPicture; }
    // Live deskew outlines: 0 off, 1 one document, 2 several documents (the capture settings
    // panel sets it from its paper type and deskew boxes).
    void SetLiveDeskew(int mode);
    const fs::WinRect& VideoShowRect() const { return m_geo.Show(); }
    const fs::WinRect& ImageRect() const { return m_geo.Image(); }
    double ZoomFactor() const { return m_geo.Zoom(); }

    // Stops the preview and the recorder and joins every thread of the view; once is enough,
    // more is harmless.
    void StopCamera();

    // ---- members read and written by the main window and the other panels ----
    std::vector<int> m_vecDev;
    int m_nDevType = 0;
    int m_nDevVideoCodeType = 2;
    QString m_strPid;
    QString m_strVid;
    std::uint8_t m_bDevPresent = 0;
    int m_hVideoCap = 0;
    QString m_strVideoFile;
    std::atomic<std::uint8_t> m_bSkipFrame{0};
    std::atomic<std::uint8_t> m_bCapturing{0};
    std::atomic<std::uint8_t> m_bPauseShow{0};
    std::atomic<std::uint8_t> m_bStopAutoPage{0};
    std::atomic<int> m_nCaptureAddMode{0};
    std::atomic<int> m_nRotateAngle{0};
    std::atomic<std::uint8_t> m_bResetFrameTracker{0};
    // The last captures posted (preview frame, still); let go when the next one of the same kind
    // starts, or by the receiver.
    fs::CapturedImage m_pBitmap;
    fs::CapturedImage m_pBitmapStill;
    // The page-turn detection; its hooks are the main window's (the strip's status, the capture).
    fs::camera::AutoPageWorker m_autoPage;

    // Selection frame, trackers, stamp, zoom badge.
    bool m_bShowSelFrame = false;
    int m_rcSelFrame[4] = {0, 0, 0, 0};
    int m_bDrawingSelFrame = 0;
    CCropTracker m_trackerFrame;
    CCropTracker m_trackerStamp;
    fs::WinRect m_rcStamp;
    fs::WinRect m_rcStampOrig;
    int m_bShowStamp = 0;
    int m_nLastStampScale = 0;
    int m_bDragging = 0;
    int m_bStampDrag = 0;
    int m_enumPointType = 0;
    QPoint m_ptLast;
    int m_bShowZoomPercent = 0;
    int m_bZoomBadgeTimer = 0;

    // Where a capture of an add mode goes (the page list, or the capture tool bar for image
    // merge); the main window's panels unless set. Null: the mode posts nothing.
    std::function<QObject*(int nAddMode)> m_fnReceiverFor;
    // The capture tool bar's scan command, run when a rectangle has been drawn in selection-frame
    // mode; set by the tool bar.
    std::function<void()> m_fnScanCommand;
    // The wait between still retries.
    std::function<void(std::chrono::milliseconds)> m_fnSleep;

    // What the preview has done, for the benchmarks and the status of the view.
    struct FrameStats {
        long delivered = 0;    // frames the library handed over while shown
        long shown = 0;        // frames painted
        double guiMs = 0;      // GUI thread's processor time spent painting frames
        double frameMs = 0;    // the frame thread's processor time in the view, per frame summed
        double latencyMs = 0;  // summed: from the library's call to the end of the paint
        double maxLatencyMs = 0;
        long outlines = 0;     // frames searched for the live outline
        long reduced = 0;      // frames decoded smaller than they are (for a small view)
    };
    FrameStats Stats() const;
    void ResetStats();

    // View-private messages.
    static constexpr unsigned kMsgFrameReady = fs::WM_USER + 2100;
    static constexpr unsigned kMsgFirstFrame = fs::WM_USER + 2101;
    static constexpr unsigned kMsgCaptureDone = fs::WM_USER + 2102;
    static constexpr unsigned kMsgDeviceKey = fs::WM_USER + 2103;

protected:
    qintptr OnMessage(const fs::Message& m) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    friend class CameraViewTestAccess;

    // A picture of the frame as the view shows it (the visible part, at view scale, BGRA).
    struct ShownFrame {
        std::shared_ptr<cv::Mat> pixels;
        QImage image;
        fs::WinRect visible;
        fs::WinRect show;
        QSize frameSize;
        std::chrono::steady_clock::time_point delivered;
    };
    // How a capture is cut: decided on the GUI thread when it is asked for.
    struct CropPlan {
        bool fail = false;       // the drawn points make no rectangle: the capture ends
        bool crop = false;
        fs::WinRect rect;        // in the view
        fs::WinRect show;        // the show rectangle at that moment
    };
    // What the frame thread reads of the GUI's state.
    struct FrameView {
        fs::camera::ViewGeometry geometry;
        int colourPreview = 2;
        bool paused = false;
    };
    // What a still capture needs, taken on the GUI thread.
    struct StillJob {
        int dev = 0;
        int rotate = 0;
        bool to5900 = false;
        CropPlan crop;
        int dpiX = 0;
        int dpiY = 0;
        int addMode = 0;
    };
    // The end of a capture as it comes back to the GUI thread.
    enum class CaptureEnd { Posted, Failed, CameraGone };
    struct CaptureResult {
        fs::CapturedImage image;
        int addMode = 0;
        bool still = false;
        CaptureEnd end = CaptureEnd::Failed;
    };

    void OnCreate();
    void OnInitDialog();
    void OnDevChange(int index, int event);
    void OnDeviceArrival(int index);
    void OnDeviceRemoval(int index);
    void RestartCamera();
    struct StartParams {
        int dev = 0;
        int preview = 0;
        int still = 0;
        int codec = 2;
        bool deviceStills = false;
    };
    StartParams ComputeStart();
    bool ControlRange(int property, int& nMin, int& nMax) const;
    int ReadControl(int property, int what) const;
    int StartPreviewWith(const StartParams& p);
    CSettingValues& Settings();
    const CLanguageTexts& Texts();
    const fs::camera::CameraModel* Model() const;

    // Frames.
    // picture: the frame as shown, perhaps decoded reduced; full: its size at full resolution.
    void RenderForView(const cv::Mat& picture, cv::Size full, std::chrono::steady_clock::time_point delivered);
    void ScanCallBack(const cv::Mat& picture);
    void FocusEvent(int dev, int event);
    void PublishView();
    // How much smaller than the frame the picture may be decoded (1, 2, 4, 8): as much as still
    // gives a pixel of picture for each pixel shown, while nothing needs the whole frame (a
    // capture waiting for a frame, page-turn detection, the live outline, the black-and-white
    // preview, whose threshold works on the frame's own pixels).
    int FrameReduction() const;
    void UpdateFrameReduction();
    void AdoptFrame(ShownFrame frame);
    // The calling thread's processor time (the statistics' measure: wall time would count the
    // time the thread waited for a processor).
    static double ThreadCpuMs();

    // Captures.
    CropPlan PlanCrop(bool previewFrame);
    static bool CutPicture(const cv::Mat& picture, const CropPlan& plan, cv::Mat& out);
    static CaptureResult RunStill(const StillJob& job, const std::function<void(std::chrono::milliseconds)>& sleep,
                                  fs::zq::Recycler<cv::Mat>& buffers);
    void OnCaptureDone(const CaptureResult& r);
    bool PostCapture(int addMode, const fs::CapturedImage& image);
    void EndCapture(bool tellUser);
    void JoinCaptureThread();

    // Display.
    void PaintFrame(QPainter& p);
    void PaintNoDevice(QPainter& p);
    void PaintOutlines(QPainter& p);
    void PaintOverlays(QPainter& p);
    void InitTrackers();
    void ShowZoomBadge();
    void SetCursorFor(QPoint pos);

    fs::camera::ViewGeometry m_geo;
    fs::camera::FrameSlot<ShownFrame> m_slot;
    ShownFrame m_shown;
    fs::zq::Recycler<cv::Mat> m_viewBuffers{3};
    // Captured pictures, turned and cut: filled again once their receivers have let go.
    fs::zq::Recycler<cv::Mat> m_captureBuffers{2};
    mutable std::mutex m_viewMutex;
    FrameView m_frameView;  // under m_viewMutex
    std::mutex m_cropMutex;
    CropPlan m_previewCrop;  // under m_cropMutex
    fs::camera::LiveOutline m_outline;
    std::atomic<int> m_nLiveDeskew{0};
    std::atomic<int> m_nFrameDevType{0};  // m_nDevType for the frame thread
    std::atomic<std::uint8_t> m_bFirstFrameAfterRestart{0};
    // Scratch pictures of the frame thread, filled frame after frame.
    cv::Mat m_rotated;
    cv::Mat m_coloured;
    cv::Mat m_scaled;
    cv::Mat m_halved[2];

    std::thread m_restartThread;
    std::thread m_captureThread;
    std::mutex m_resultMutex;
    std::vector<CaptureResult> m_results;  // under m_resultMutex, taken on kMsgCaptureDone
    int m_nCapturePath = 0;  // 1 a still is being taken, 2 a preview frame is awaited
    bool m_bCreated = false;
    bool m_bStopped = false;
    int m_nWorkerStep = 0;  // the main window's record of StopCamera
    int m_nAutoPageStep = 0;  // and of the page-turn detection

    mutable std::mutex m_statsMutex;
    FrameStats m_stats;

    QBasicTimer m_timer1;
    int m_nBadgeTicks = 0;
    int m_nTrackerPaints = 0;
    QFont m_font12;
    QFont m_font14;
    QImage m_stampPicture;
    QString m_strHelpFile;
    QImage m_helpPicture;
    int m_nStampScale = 100;
    std::unique_ptr<CSettingValues> m_ownSettings;
    std::unique_ptr<CLanguageTexts> m_ownTexts;
};

// The "pid_" or "vid_" field of a device's display name ("\\?\usb#vid_046d&pid_0825&mi_00#..."):
// the text after the key up to the next "&", in lower case; empty when the key is missing.
QString DevIdField(const QString& displayName, const QString& key);
