// CDlg_Camera: the frame path (library thread), the still and preview-frame captures and the post
// of a capture to its receiver.

#include "capture/Dlg_Camera.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/CameraModels.h"
#include "capture/CaptureFlags.h"
#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "platform/Messages.h"
#include "platform/zq/Camera.h"
#include "platform/zq/Clock.h"
#include "platform/zq/Devices.h"
#include "platform/zq/Images.h"
#include "platform/zq/zq.h"
#include "ui/MessageBox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

#include <time.h>

// ---- frames ----

void CDlg_Camera::viewCallback(int dev, int image, int event, void* user) {
    static_cast<CDlg_Camera*>(user)->viewCallback_2(dev, image, event);
}

void CDlg_Camera::stillImageCallback(int dev, int, int, void* user) {
    zqWriteInfo(ZQ_LOG_INFO, "(%s)(id=%d)", "CDlg_Camera::stillImageCallback", dev);
    // The GUI thread decides whether the key counts; the library's thread goes on at once.
    if (user)
        fs::PostMessage(static_cast<CDlg_Camera*>(user), kMsgDeviceKey, static_cast<quintptr>(dev));
}

double CDlg_Camera::ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void CDlg_Camera::viewCallback_2(int dev, int image, int event) {
    const auto delivered = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuMs();
    if (m_bFirstFrameAfterRestart.exchange(0))
        fs::PostMessage(this, kMsgFirstFrame);
    if (m_bSkipFrame)
        return;
    FocusEvent(dev, event);
    const std::shared_ptr<fs::zq::ImageData> data = fs::zq::findImage(image);
    if (!data)
        return;
    std::lock_guard<std::mutex> frameLock(data->mutex);
    const cv::Mat& frame = data->mat;
    if (frame.empty())
        return;
    // A frame decoded reduced serves the picture shown only.
    const bool whole = data->fullSize.empty() || data->fullSize == frame.size();
    cv::Size full = whole ? frame.size() : data->fullSize;
    if (!whole) {
        std::lock_guard<std::mutex> lock(m_statsMutex);
        ++m_stats.reduced;
    }
    if (g_bAutoPageOn && !m_bCapturing && whole)
        m_autoPage.OfferFrame(frame, std::chrono::duration<double, std::milli>(fs::zq::clock()->now()).count());
    // The picture as the view shows it: turned, then in the live colour mode.
    const cv::Mat* picture = &frame;
    int angle = m_nRotateAngle;
    if (angle > 0) {
        angle = fs::camera::normaliseRotation(angle);
        m_nRotateAngle = angle;
        int quarters = 0;
        if (fs::zq::rotatePicture(frame, angle, true, 0, m_rotated, &quarters)) {
            picture = &m_rotated;
            if (quarters % 2 != 0)
                full = cv::Size(full.height, full.width);
            else if (quarters < 0)
                full = whole ? m_rotated.size()
                             : cv::Size(m_rotated.cols * full.width / frame.cols, m_rotated.rows * full.height / frame.rows);
        }
    }
    int colour;
    {
        std::lock_guard<std::mutex> lock(m_viewMutex);
        colour = m_frameView.colourPreview;
    }
    if (colour == 1) {
        // Grey with the weights the preview has always used (blue 0.144), saturated.
        static const cv::Matx13f weights(0.144f, 0.587f, 0.299f);
        cv::transform(*picture, m_coloured, weights);
        picture = &m_coloured;
    } else if (colour == 0) {
        cv::cvtColor(*picture, m_scaled, cv::COLOR_BGR2GRAY);
        cv::adaptiveThreshold(m_scaled, m_coloured, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 51, 15);
        picture = &m_coloured;
    }
    RenderForView(*picture, full, delivered);
    const int live = m_nLiveDeskew;
    if (live && m_outline.Offer(*picture, live)) {
        std::lock_guard<std::mutex> lock(m_statsMutex);
        ++m_stats.outlines;
    }
    // A capture waits for a whole frame (the request has asked for them).
    if (whole)
        ScanCallBack(*picture);
    std::lock_guard<std::mutex> lock(m_statsMutex);
    m_stats.frameMs += ThreadCpuMs() - cpu;
}

// Scales the part of the picture the view shows into a buffer of the view's size and hands it to
// the GUI through the slot.
void CDlg_Camera::RenderForView(const cv::Mat& picture, cv::Size full,
                                std::chrono::steady_clock::time_point delivered) {
    fs::camera::ViewGeometry g;
    bool paused;
    {
        std::lock_guard<std::mutex> lock(m_viewMutex);
        g = m_frameView.geometry;
        paused = m_frameView.paused || m_bPauseShow;
    }
    if (paused)
        return;
    if (g.FrameWidth() != full.width || g.FrameHeight() != full.height)
        g.OnFrame(full.width, full.height);
    const fs::WinRect v = g.Show();
    const QSize c = g.Client();
    ShownFrame f;
    f.show = v;
    f.frameSize = QSize(full.width, full.height);
    f.delivered = delivered;
    f.visible = {std::max(v.left, 0), std::max(v.top, 0), std::min(v.right, c.width()), std::min(v.bottom, c.height())};
    if (f.visible.Width() > 0 && f.visible.Height() > 0 && v.Width() > 0 && v.Height() > 0) {
        // The visible part in picture pixels.
        const double sx = static_cast<double>(picture.cols) / v.Width();
        const double sy = static_cast<double>(picture.rows) / v.Height();
        const int x0 = std::clamp(static_cast<int>((f.visible.left - v.left) * sx), 0, picture.cols - 1);
        const int y0 = std::clamp(static_cast<int>((f.visible.top - v.top) * sy), 0, picture.rows - 1);
        const int x1 = std::clamp(static_cast<int>(std::ceil((f.visible.right - v.left) * sx)), x0 + 1, picture.cols);
        const int y1 = std::clamp(static_cast<int>(std::ceil((f.visible.bottom - v.top) * sy)), y0 + 1, picture.rows);
        const cv::Mat part = picture(cv::Rect(x0, y0, x1 - x0, y1 - y0));
        const cv::Size out(f.visible.Width(), f.visible.Height());
        f.pixels = m_viewBuffers.take();
        cv::Mat& dst = *f.pixels;
        const cv::Mat* scaled = &part;
        // Halved by averaging while the picture is more than twice the size shown (no text
        // flickers in a small view), then bilinear, which costs less than area averaging at a
        // factor that is not whole (bench/camera measures the time per frame).
        for (int i = 0; scaled->cols >= 2 * out.width && scaled->rows >= 2 * out.height; i ^= 1) {
            cv::resize(*scaled, m_halved[i], cv::Size(scaled->cols / 2, scaled->rows / 2), 0, 0, cv::INTER_AREA);
            scaled = &m_halved[i];
        }
        if (scaled->size() != out) {
            cv::resize(*scaled, m_scaled, out, 0, 0, cv::INTER_LINEAR);
            scaled = &m_scaled;
        }
        cv::cvtColor(*scaled, dst, scaled->channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
        f.image = QImage(dst.data, dst.cols, dst.rows, static_cast<qsizetype>(dst.step), QImage::Format_RGB32);
    }
    {
        std::lock_guard<std::mutex> lock(m_statsMutex);
        ++m_stats.delivered;
    }
    if (m_slot.Put(std::move(f)))
        fs::PostMessage(this, kMsgFrameReady);
}

// What the frame thread needs of the GUI's state, after every change of it.
void CDlg_Camera::PublishView() {
    {
        std::lock_guard<std::mutex> lock(m_viewMutex);
        m_frameView.geometry = m_geo;
        m_frameView.geometry.SetClient(size());
        m_frameView.paused = m_bPauseShow != 0;
        const CSettingValues& s = Settings();
        m_frameView.colourPreview = fs::decimalValue(s.m_strOutputImageFormat);
    }
    UpdateFrameReduction();
}

// GUI thread (the frame view's colour is written there only).
int CDlg_Camera::FrameReduction() const {
    if (m_nCapturePath != 0 || g_bScanFromPreview || g_bAutoPageOn || m_nLiveDeskew || !m_geo.HasFrame() ||
        m_frameView.colourPreview == 0)
        return 1;
    const fs::WinRect v = m_geo.Show();
    if (v.Width() <= 0 || v.Height() <= 0)
        return 1;
    for (const int d : {8, 4, 2})
        if (m_geo.FrameWidth() / d >= v.Width() && m_geo.FrameHeight() / d >= v.Height())
            return d;
    return 1;
}

void CDlg_Camera::UpdateFrameReduction() {
    if (IsDevOpened())
        fs::zq::setFrameReduction(GetDevHandle(), FrameReduction());
}

CDlg_Camera::FrameStats CDlg_Camera::Stats() const {
    std::lock_guard<std::mutex> lock(m_statsMutex);
    return m_stats;
}

void CDlg_Camera::ResetStats() {
    std::lock_guard<std::mutex> lock(m_statsMutex);
    m_stats = FrameStats{};
}

// ---- captures ----

// How the capture is cut, from the drawn rectangle or the frame tracker; decided when the capture
// is asked for, on the GUI thread.
CDlg_Camera::CropPlan CDlg_Camera::PlanCrop(bool previewFrame) {
    CropPlan plan;
    plan.show = m_geo.Show();
    const int x1 = m_rcSelFrame[0], y1 = m_rcSelFrame[1], x2 = m_rcSelFrame[2], y2 = m_rcSelFrame[3];
    const bool samePoint = x1 == x2 && y1 == y2;
    if (previewFrame && !(samePoint && x1 == 0)) {
        // A drawn rectangle: the grips must leave room in the frame tracker.
        const fs::WinRect t = m_trackerFrame.GetFrameRect();
        if (m_trackerFrame.m_nLeftGrip + m_trackerFrame.m_nRightGrip + 10 >= t.Width()) {
            plan.fail = true;
            return plan;
        }
    }
    if (samePoint && x1 == 0 && x2 == 0) {
        if (CVorlenDlg* main = fs::mainWnd())
            main->m_bCaptureFlag = 0;
        return plan;
    }
    if (samePoint) {
        plan.fail = true;
        return plan;
    }
    plan.crop = true;
    plan.rect = m_trackerFrame.GetFrameRect();
    if (m_bShowSelFrame) {
        plan.rect = fs::camera::normalisedRect(x1, y1, x2, y2);
        std::fill(std::begin(m_rcSelFrame), std::end(m_rcSelFrame), 0);
        m_bDrawingSelFrame = 0;
        update();
    }
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_bCaptureFlag = 1;
    return plan;
}

// The part of the picture the plan's rectangle covers (all of it without a rectangle), into out;
// what lies outside the picture is the view's grey. False for a rectangle without area.
bool CDlg_Camera::CutPicture(const cv::Mat& picture, const CropPlan& plan, cv::Mat& out) {
    if (!plan.crop) {
        picture.copyTo(out);
        return !out.empty();
    }
    const fs::WinRect r = fs::camera::viewRectInPicture(plan.rect, plan.show, picture.cols, picture.rows);
    if (r.Width() <= 0 || r.Height() <= 0)
        return false;
    out.create(r.Height(), r.Width(), picture.type());
    const cv::Rect whole(r.left, r.top, r.Width(), r.Height());
    const cv::Rect inside = whole & cv::Rect(0, 0, picture.cols, picture.rows);
    if (inside != whole)
        out.setTo(picture.channels() == 1 ? cv::Scalar(70) : cv::Scalar(70, 70, 70));
    if (inside.area() > 0)
        picture(inside).copyTo(out(cv::Rect(inside.x - r.left, inside.y - r.top, inside.width, inside.height)));
    return true;
}

void CDlg_Camera::RequestPreviewCapture(int nAddMode) {
    m_nCaptureAddMode = nAddMode;
    {
        std::lock_guard<std::mutex> lock(m_cropMutex);
        m_previewCrop = PlanCrop(true);
    }
    m_nCapturePath = 2;
    g_bScanFromPreview = 1;
    UpdateFrameReduction();
}

// The preview-frame capture, from the frame thread: the next frame after a request.
void CDlg_Camera::ScanCallBack(const cv::Mat& picture) {
    if (!g_bScanFromPreview)
        return;
    zqWriteInfo(ZQ_LOG_INFO, " ---------------------------ScanCallBack 1000p---------------------------------------------");
    g_bScanFromPreview = 0;
    if (m_bCapturing.exchange(1))
        return;
    CropPlan plan;
    {
        std::lock_guard<std::mutex> lock(m_cropMutex);
        plan = m_previewCrop;
    }
    CaptureResult r;
    r.addMode = m_nCaptureAddMode;
    if (plan.fail) {
        r.end = CaptureEnd::Failed;
    } else {
        // The frame buffers are filled again: the capture keeps a copy of its own.
        const std::shared_ptr<cv::Mat> buffer = m_captureBuffers.take();
        if (CutPicture(picture, plan, *buffer))
            r.image = fs::CapturedImage::fromPixels(*buffer, 0, 0, buffer);
        if (r.image.isNull())
            zqWriteInfo(ZQ_LOG_INFO, "error m_pBitmap == null");
        r.end = CaptureEnd::Posted;
    }
    {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        m_results.push_back(std::move(r));
    }
    fs::PostMessage(this, kMsgCaptureDone);
}

void CDlg_Camera::TakePicture() {
    if (m_vecDev.empty() || m_bStopped) {
        EndCapture(false);
        return;
    }
    if (m_bShowSelFrame) {
        const fs::WinRect t = m_trackerFrame.GetFrameRect();
        if (m_trackerFrame.m_nLeftGrip + m_trackerFrame.m_nRightGrip + 10 >= t.Width()) {
            EndCapture(false);
            return;
        }
    }
    if (m_bCapturing)
        return;  // the capture under way ends by its own path
    if (m_vecDev.front() == 0) {
        EndCapture(false);
        return;
    }
    m_bCapturing = 1;
    m_pBitmapStill = {};
    m_bSkipFrame = 1;
    StillJob job;
    job.dev = m_vecDev.front();
    job.rotate = fs::camera::normaliseRotation(m_nRotateAngle);
    m_nRotateAngle = job.rotate;
    const fs::camera::CameraModel* model = Model();
    job.to5900 = model && model->stillTo5900;
    job.crop = PlanCrop(false);
    const CSettingValues& s = Settings();
    job.dpiX = fs::decimalValue(s.m_strDPIX);
    job.dpiY = fs::decimalValue(s.m_strDPIY);
    job.addMode = AddMode_Append;
    if (CVorlenDlg* main = fs::mainWnd())
        job.addMode = main->m_dlgCameraSetting.m_nAddMode;
    m_nCaptureAddMode = job.addMode;
    if (job.crop.fail) {
        EndCapture(false);
        return;
    }
    JoinCaptureThread();
    m_nCapturePath = 1;
    m_captureThread = std::thread([this, job, sleep = m_fnSleep] {
        CaptureResult r = RunStill(job, sleep, m_captureBuffers);
        {
            std::lock_guard<std::mutex> lock(m_resultMutex);
            m_results.push_back(std::move(r));
        }
        fs::PostMessage(this, kMsgCaptureDone);
    });
}

// The still, off the GUI thread: up to three tries, the turn, the model's size, the cut and the
// resolution. A still that needs none of these keeps the camera's JPEG file as it came.
CDlg_Camera::CaptureResult CDlg_Camera::RunStill(const StillJob& job,
                                                 const std::function<void(std::chrono::milliseconds)>& sleep,
                                                 fs::zq::Recycler<cv::Mat>& buffers) {
    CaptureResult r;
    r.still = true;
    r.addMode = job.addMode;
    std::shared_ptr<fs::zq::Still> still;
    bool gone = false;
    for (int attempt = 0; attempt < 3 && !still && !gone; ++attempt) {
        still = fs::zq::grabStill(job.dev, &gone);
        if (still)
            break;
        zqWriteInfo(ZQ_LOG_DEBUG, "GetImageFromDev failed %d", attempt);
        if (attempt == 1 && !gone)
            sleep(std::chrono::milliseconds(100));
    }
    if (!still) {
        r.end = gone ? CaptureEnd::CameraGone : CaptureEnd::Failed;
        return r;
    }
    r.end = CaptureEnd::Failed;
    const bool turned = job.rotate % 360 != 0;
    if (!still->jpeg.empty() && !turned && !job.to5900 && !job.crop.crop) {
        if (!fs::zq::stampJpegDensity(still->jpeg, job.dpiX, job.dpiY))
            return r;
        const std::shared_ptr<const std::vector<uint8_t>> bytes(still, &still->jpeg);
        r.image = fs::CapturedImage::fromJpeg(bytes, QSize(still->size.width, still->size.height), job.dpiX, job.dpiY);
        r.end = r.image.isNull() ? CaptureEnd::Failed : CaptureEnd::Posted;
        return r;
    }
    if (!still->decode())
        return r;
    // Each step writes into a buffer of its own kind that is used again; the picture holds the
    // buffer it lies in.
    cv::Mat picture = still->pixels;
    std::shared_ptr<const void> owner = still;
    const auto step = [&](auto&& make) {
        const std::shared_ptr<cv::Mat> buffer = buffers.take();
        if (!make(*buffer))
            return false;
        picture = *buffer;
        owner = buffer;
        return true;
    };
    if (turned && !step([&](cv::Mat& out) { return fs::zq::rotatePicture(picture, job.rotate, true, 0, out); }))
        return r;
    if (job.to5900 && picture.size() != cv::Size(5900, 4400) && !step([&](cv::Mat& out) {
            cv::resize(picture, out, cv::Size(5900, 4400), 0, 0, cv::INTER_LINEAR);
            return true;
        }))
        return r;
    if (job.crop.crop && !step([&](cv::Mat& out) { return CutPicture(picture, job.crop, out); }))
        return r;
    r.image = fs::CapturedImage::fromPixels(picture, job.dpiX, job.dpiY, owner);
    r.end = r.image.isNull() ? CaptureEnd::Failed : CaptureEnd::Posted;
    return r;
}

void CDlg_Camera::JoinCaptureThread() {
    if (m_captureThread.joinable())
        m_captureThread.join();
}

void CDlg_Camera::OnCaptureDone(const CaptureResult& r) {
    if (r.still)
        JoinCaptureThread();
    m_nCapturePath = 0;
    if (m_bStopped)
        return;
    UpdateFrameReduction();
    switch (r.end) {
    case CaptureEnd::CameraGone: EndCapture(true); return;
    case CaptureEnd::Failed: EndCapture(false); return;
    case CaptureEnd::Posted: break;
    }
    if (r.still)
        m_pBitmapStill = r.image;
    else
        m_pBitmap = r.image;
    if (r.image.isNull() && r.still) {
        EndCapture(false);
        return;
    }
    if (!PostCapture(r.addMode, r.image))
        EndCapture(false);
}

// Posts the capture by add mode; false when the mode has no receiver.
bool CDlg_Camera::PostCapture(int addMode, const fs::CapturedImage& image) {
    unsigned msg;
    switch (addMode) {
    case AddMode_InsertFront: msg = fs::WM_ScanInsertFrontImage; break;
    case AddMode_Replace: msg = fs::WM_ScanReplaceImage; break;
    case AddMode_InsertAfter: msg = fs::WM_ScanInsertAfterImage; break;
    case AddMode_Append: msg = fs::WM_ScanAppendImage; break;
    case AddMode_ImageMerge: msg = fs::WM_ImageMergeCapture; break;
    default: return false;
    }
    QObject* receiver = nullptr;
    if (m_fnReceiverFor) {
        receiver = m_fnReceiverFor(addMode);
    } else if (CVorlenDlg* main = fs::mainWnd()) {
        receiver = addMode == AddMode_ImageMerge ? static_cast<QObject*>(&main->m_dlgScanOperator)
                                                 : static_cast<QObject*>(&main->m_dlgFileList);
    }
    if (!receiver)
        return false;
    return fs::PostMessage(receiver, msg, 0, 0, QVariant::fromValue(image));
}

// Every way a capture ends without a post: the flags go and the scan button works again.
void CDlg_Camera::EndCapture(bool tellUser) {
    m_nCapturePath = 0;
    UpdateFrameReduction();
    m_bCapturing = 0;
    m_bSkipFrame = 0;
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_dlgScanOperator.SetBtnScanState(false);
    else
        m_bPhotographing = false;
    if (tellUser) {
        const CLanguageTexts& t = Texts();
        fs::askUser(t.m_strMessageBox_Warning, t.m_strMessageBox_CameraDetect, false, 1, this);
    }
}
