// CDlg_Camera: painting (the live picture, outlines, cross-hair, trackers, stamp, hints, zoom
// badge, the no-device screen), zoom and panning, the selection frame and the stamp's drag.

#include "capture/Dlg_Camera.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/CaptureFlags.h"
#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "platform/Paths.h"
#include "platform/zq/zq.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Shared by PaintFrame, for the area around the picture, and PaintNoDevice, for the whole view.
const QColor kBackground(70, 70, 70);

// Uses the steady clock, so a change of the system time cannot make a latency negative.
double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Moves each edge inwards: 0, 0, 640, 480 shrunk by 50 becomes 50, 50, 590, 430.
fs::WinRect shrunk(const fs::WinRect& r, int by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

}  // namespace

// Takes a waiting frame, if there is one, then draws in layers: picture, outlines, overlays. An
// empty slot means a plain repaint, which draws m_shown again at the current zoom and is not
// counted in the statistics. The slot is read before the device check, so a waiting frame is
// adopted even when the no-device screen is painted.
void CDlg_Camera::paintEvent(QPaintEvent*) {
    const double start = ThreadCpuMs();
    bool newFrame = false;
    if (std::optional<ShownFrame> f = m_slot.Take()) {
        AdoptFrame(std::move(*f));
        newFrame = true;
    }
    QPainter p(this);
    if (!m_bDevPresent) {
        PaintNoDevice(p);
        return;
    }
    PaintFrame(p);
    PaintOutlines(p);
    PaintOverlays(p);
    if (newFrame) {
        // Ending the painter first puts its closing work inside the measured time and outside the
        // lock. guiMs adds up the difference between two ThreadCpuMs readings, while the latency
        // runs on the steady clock from the frame's delivered stamp to this point.
        p.end();
        std::lock_guard<std::mutex> lock(m_statsMutex);
        ++m_stats.shown;
        m_stats.guiMs += ThreadCpuMs() - start;
        const double latency = msSince(m_shown.delivered);
        m_stats.latencyMs += latency;
        m_stats.maxLatencyMs = std::max(m_stats.maxLatencyMs, latency);
    }
}

// A new picture from the frame thread: the geometry follows its frame size.
void CDlg_Camera::AdoptFrame(ShownFrame frame) {
    // Copied before the move below empties frame. The local fs does not disturb fs::WinRect
    // further down, because a name before :: is looked up only among namespaces and types.
    const QSize fs = frame.frameSize;
    m_shown = std::move(frame);
    // Frames of an unchanged size leave zoom and position alone. On a change the client size is
    // set before the frame size, and the new view is published afterwards so that the frame thread
    // works from it.
    if (m_geo.FrameWidth() != fs.width() || m_geo.FrameHeight() != fs.height()) {
        m_geo.SetClient(size());
        m_geo.OnFrame(fs.width(), fs.height());
        PublishView();
    }
    // The exchange reads and clears the request in one step, so it is carried out once and a
    // request set by another thread in between is not lost.
    if (m_bResetFrameTracker.exchange(0)) {
        const fs::WinRect img = m_geo.Image();
        m_trackerFrame.SetRect(shrunk(img, 50), img);
    }
}

// Works out where the held picture belongs in the view, fills only the area around it, then draws
// it. With no picture the target stays empty and the background covers the whole view.
void CDlg_Camera::PaintFrame(QPainter& p) {
    const fs::WinRect v = m_geo.Show();
    QRect target;
    if (!m_shown.image.isNull()) {
        if (m_shown.show == v) {
            target = fs::toQRect(m_shown.visible);
        } else {
            // Zoomed or moved since this picture was made: put it where its part of the frame is
            // now, until the next frame comes.
            const fs::WinRect was = m_shown.show;
            // Maps the picture from the view it was made for to the present one. If that view ran
            // from 0 to 800 and now runs from -400 to 1200, sx is 2 and a visible part of 0 to 800
            // lands on -400 to 1200. An old side of zero length gives factor 1 instead of a
            // division by zero.
            const double sx = was.Width() > 0 ? static_cast<double>(v.Width()) / was.Width() : 1;
            const double sy = was.Height() > 0 ? static_cast<double>(v.Height()) / was.Height() : 1;
            const int l = v.left + static_cast<int>((m_shown.visible.left - was.left) * sx);
            const int t = v.top + static_cast<int>((m_shown.visible.top - was.top) * sy);
            const int r = v.left + static_cast<int>((m_shown.visible.right - was.left) * sx);
            const int b = v.top + static_cast<int>((m_shown.visible.bottom - was.top) * sy);
            target = QRect(l, t, r - l, b - t);
        }
    }
    // The target is cut out of the region, so no pixel under the picture is painted twice.
    QRegion outside(rect());
    if (!target.isEmpty())
        outside -= target;
    for (const QRect& r : outside)
        p.fillRect(r, kBackground);
    if (target.isEmpty())
        return;
    // Equal sizes need no scaling, which is the usual case when the view has not changed since the
    // picture was made.
    if (target.size() == m_shown.image.size())
        p.drawImage(target.topLeft(), m_shown.image);
    else
        p.drawImage(target, m_shown.image);
}

// Draws the latest outlines only while live deskew is on. They are converted with the frame size
// they were found in, not that of the shown picture, and with the current view, so they follow
// zoom and panning at once.
void CDlg_Camera::PaintOutlines(QPainter& p) {
    const int mode = m_nLiveDeskew;
    if (!mode || !m_geo.HasFrame())
        return;
    const fs::camera::Outline o = m_outline.Latest();
    if (o.documents.empty() || o.frameSize.isEmpty())
        return;
    const fs::WinRect v = m_geo.Show();
    // Save and restore keep the antialiasing and the red pen from reaching the overlays painted
    // next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    for (const fs::DeskewCorners& c : o.documents) {
        QPolygon poly;
        for (const cv::Point& pt : c)
            poly << fs::camera::pictureToView(pt.x, pt.y, v, o.frameSize.width(), o.frameSize.height());
        p.drawPolygon(poly);
    }
    p.restore();
}

// Draws the helpers from bottom to top: cross-hair, stamp, merge hint, zoom badge, selection
// rectangle. Each part sets the pen and font it needs, as the painter keeps what the part before
// has set.
void CDlg_Camera::PaintOverlays(QPainter& p) {
    const fs::WinRect img = m_geo.Image();
    if (img.Width() > 0 && img.Height() > 0) {
        // The centre cross-hair.
        QPen cross(QColor(0, 255, 0), 1, Qt::DashDotDotLine);
        p.setPen(cross);
        const int cx = img.left + img.Width() / 2;
        const int cy = img.top + img.Height() / 2;
        p.drawLine(img.left, cy, img.right, cy);
        p.drawLine(cx, img.top, cx, img.bottom);
        // Called only with a non-empty picture, since the trackers are placed and bounded by it,
        // and before the stamp part, which resizes a tracker that should have its bounds by then.
        InitTrackers();
    }
    // The stamp overlay.
    if (m_bShowStamp && !m_stampPicture.isNull()) {
        // Scales under 10 percent count as 10. m_nLastStampScale therefore never holds 0 after a
        // resize, which lets SetStampRect use 0 to demand one.
        const int scale = std::max(10, m_nStampScale);
        const fs::WinRect v = m_geo.Show();
        // Sized once a picture is shown (a stamp chosen before the first frame waits for it).
        if (scale != m_nLastStampScale && m_trackerStamp.GetSize() > 0 && v.Width() > 0 && v.Height() > 0) {
            const fs::WinRect r = m_trackerStamp.GetFrameRect();
            // The base rectangle (the picture's own size until one is set) at the scale.
            const bool based = m_rcStampOrig.Width() > 0 && m_rcStampOrig.Height() > 0;
            // The top left corner stays and the size comes from the base, not from the current
            // size, so repeated scaling does not add up. A base 200 wide at scale 150 with left 50
            // ends at 50 + 300 = 350, or at v.right if that is less.
            const int baseW = based ? m_rcStampOrig.Width() : m_stampPicture.width();
            const int baseH = based ? m_rcStampOrig.Height() : m_stampPicture.height();
            const int right = std::min(r.left + baseW * scale / 100, v.right);
            const int bottom = std::min(r.top + baseH * scale / 100, v.bottom);
            m_trackerStamp.SetDragRect(r.left, r.top, right, bottom);
            // Remembering the scale limits the resize to one paint per change.
            m_nLastStampScale = scale;
        }
        if (m_trackerStamp.GetSize() > 0) {
            p.drawImage(fs::toQRect(m_trackerStamp.GetFrameRect()), m_stampPicture);
            m_trackerStamp.Draw(&p, static_cast<float>(m_geo.Zoom()));
        }
    }
    // The image-merge hint.
    if (CVorlenDlg* main = fs::mainWnd(); main && main->m_nImageMergeStep == 1 && img.Width() > 0) {
        QFont f = m_font12;
        p.setFont(f);
        p.setPen(QColor(0, 255, 0));
        // This 16 point font is only measured: twice its height gives the strip at the top of the
        // picture, in which the text is centred in the font set above.
        QFont big = m_font12;
        big.setPointSize(16);
        const int h = 2 * QFontMetrics(big).height();
        p.drawText(QRect(img.left, img.top, img.Width(), h), Qt::AlignCenter | Qt::TextSingleLine,
                   Texts().m_strCameraSetting_ImageMerge_tooltip);
    }
    // The zoom badge.
    if (m_bShowZoomPercent && m_geo.HasFrame()) {
        const QRect box = fs::toQRect({0, 0, width(), height()});
        // The added 1 makes up for QRect::center() rounding down: in a box 800 wide it gives x
        // 399, so the badge starts at 340 and leaves 340 on both sides.
        const QRect badge(box.center().x() - 60 + 1, box.center().y() - 15 + 1, 120, 30);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawRoundedRect(badge, 8, 8);
        p.restore();
        p.setFont(m_font14);
        p.setPen(Qt::white);
        const QRect text(box.center().x() - 37 + 1, box.center().y() - 16 + 1, 75, 33);
        p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                   QString::asprintf("%.1f%%", m_geo.Zoom() * 100.0));
    }
    // The rectangle being drawn in selection-frame mode.
    if (m_bShowSelFrame && m_bDrawingSelFrame &&
        (m_rcSelFrame[0] != m_rcSelFrame[2] || m_rcSelFrame[1] != m_rcSelFrame[3])) {
        // The press point and the current point may lie in either order, so they are put through
        // normalisedRect before drawing.
        const fs::WinRect r =
            fs::camera::normalisedRect(m_rcSelFrame[0], m_rcSelFrame[1], m_rcSelFrame[2], m_rcSelFrame[3]);
        p.setPen(QPen(QColor(0, 255, 0), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(r.left, r.top, r.Width(), r.Height()));
    }
}

// The frame tracker from the stored rectangle on the first paints, and both trackers bounded by
// the picture.
void CDlg_Camera::InitTrackers() {
    const fs::WinRect img = m_geo.Image();
    // The counter rises only on paints that have a picture. During the first five the rectangle is
    // set anew each time; after that the tracker keeps whatever it has been given.
    if (m_nTrackerPaints < 5) {
        ++m_nTrackerPaints;
        const CSettingValues& s = Settings();
        const fs::WinRect stored{fs::decimalValue(s.m_strCameraTracker_Left), fs::decimalValue(s.m_strCameraTracker_Top),
                                 fs::decimalValue(s.m_strCameraTracker_Right),
                                 fs::decimalValue(s.m_strCameraTracker_Bottom)};
        // A stored rectangle without a positive width and height is replaced by the picture less
        // 50 on each side.
        if (stored.Width() > 0 && stored.Height() > 0)
            m_trackerFrame.SetRect(stored, img);
        else
            m_trackerFrame.SetRect(shrunk(img, 50), img);
    }
    // Renewed on each call, so the limits follow zooming and panning.
    m_trackerFrame.SetBoundRect(m_geo.Show());
    m_trackerStamp.SetBoundRect(m_geo.Show());
}

// Shows the help picture for the chosen language, or one line of text when it could not be loaded
// or the view is too small for it.
void CDlg_Camera::PaintNoDevice(QPainter& p) {
    p.fillRect(rect(), kBackground);
    const QString language = Settings().m_strLanguageMode;
    QString file = QStringLiteral("doc/FAQ/tavro_en_FAQ.jpg");
    if (language == QStringLiteral("中文"))
        file = QStringLiteral("doc/FAQ/tavro_chi_sim_FAQ.jpg");
    else if (language == QStringLiteral("繁体"))
        file = QStringLiteral("doc/FAQ/tavro_chi_tra_FAQ.png");
    // The file name is noted before loading, so a failed load is not tried again on each paint.
    // The old picture is dropped as well, so a language change cannot leave the previous one on
    // screen.
    if (file != m_strHelpFile) {
        m_strHelpFile = file;
        m_helpPicture = QImage();
        const QString path = fs::CPaths::instance().resource(file);
        if (const int help = path.isEmpty() ? 0 : zqLoadImage(path.toUtf8().constData(), 0)) {
            if (zqGetImageProperty(help, ZQ_PROP_WIDTH) > 0)
                m_helpPicture = zqCreateDIB(help);
            // The handle is released whether or not it yielded a picture; from here on only
            // m_helpPicture is used.
            zqReleaseImage(help);
        }
    }
    // The margins are fixed: a view of 1000 by 500 gives a picture of 180 by 270 at 450, 150. At a
    // width of 820 or a height of 230 nothing would be left.
    if (!m_helpPicture.isNull() && width() > 820 && height() > 230) {
        p.drawImage(QRect(450, 150, width() - 820, height() - 230), m_helpPicture);
        return;
    }
    p.setPen(Qt::white);
    p.setFont(m_font12);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
               language == QStringLiteral("中文") ? QStringLiteral("未识别到设备，请确认设备已正确连接")
                                                  : QStringLiteral("No device found. Please make sure the device is properly connected"));
}

void CDlg_Camera::resizeEvent(QResizeEvent* e) {
    ChildPanel::resizeEvent(e);
    m_geo.SetClient(e->size());
    PublishView();
}

// ---- zoom ----

void CDlg_Camera::ShowZoomBadge() {
    m_bShowZoomPercent = 1;
    m_bZoomBadgeTimer = 1;
    // Each zoom action starts the count again, so the badge stays up while the operator keeps
    // zooming.
    m_nBadgeTicks = 0;
}

namespace {
// Brings the zoom strip in line after a zoom that did not come from it. Without a main window
// there is no strip to move.
void syncSlider(double zoom) {
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_dlgCameraScale.SetZoomFromFactor(zoom);
}
}  // namespace

// The badge appears even when ZoomStep reports no change, so the operator still sees the current
// factor; the view is published only on a change.
void CDlg_Camera::ZoomIn() {
    ShowZoomBadge();
    if (m_geo.ZoomStep(true))
        PublishView();
    syncSlider(m_geo.Zoom());
    update();
}

void CDlg_Camera::ZoomOut() {
    ShowZoomBadge();
    if (m_geo.ZoomStep(false))
        PublishView();
    syncSlider(m_geo.Zoom());
    update();
}

// The slider is the source of this zoom, so unlike the other zoom methods this one does not set it
// again.
void CDlg_Camera::ZoomToSlider(int position) {
    ShowZoomBadge();
    if (m_geo.ZoomToSlider(position))
        PublishView();
    update();
}

void CDlg_Camera::wheelEvent(QWheelEvent* e) {
    const QPoint pos = e->position().toPoint();
    e->accept();
    // A purely horizontal wheel movement has a y delta of 0 and must not be taken for zooming out.
    if (pos.x() < 0 || pos.y() < 0 || e->angleDelta().y() == 0)
        return;
    ShowZoomBadge();
    // Only the sign of the delta counts: 15 and 120 both ask for one step inwards.
    if (m_geo.WheelZoom(pos, e->angleDelta().y() > 0))
        PublishView();
    syncSlider(m_geo.Zoom());
    update();
}

void CDlg_Camera::timerEvent(QTimerEvent* e) {
    if (e->timerId() != m_timer1.timerId()) {
        ChildPanel::timerEvent(e);
        return;
    }
    // The settings the frame thread follows (the options dialog may change them).
    PublishView();
    if (!m_bZoomBadgeTimer)
        return;
    // The third tick since the last zoom action takes the badge away and stops the counting.
    if (++m_nBadgeTicks >= 3 && m_bShowZoomPercent) {
        m_bShowZoomPercent = 0;
        m_bZoomBadgeTimer = 0;
        m_nBadgeTicks = 0;
        update();
    }
}

// ---- selection frame, stamp, panning ----

void CDlg_Camera::ToggleSelFrameMode() {
    m_bShowSelFrame = !m_bShowSelFrame;
    update();
}

// Modes outside 0 to 2 are brought to the nearest end, so 5 becomes 2. UpdateLiveDeskew in the
// settings panel passes 1 for a single document and 2 for several.
void CDlg_Camera::SetLiveDeskew(int mode) {
    m_nLiveDeskew = std::clamp(mode, 0, 2);
    if (!m_nLiveDeskew)
        m_outline.Offer(cv::Mat(), 0);
    UpdateFrameReduction();
    update();
}

// A null picture hides the stamp. The tracker is not touched here; its rectangle comes from
// SetStampRect.
void CDlg_Camera::SetStampPicture(const QImage& picture, int scale) {
    m_stampPicture = picture;
    m_nStampScale = scale;
    m_bShowStamp = picture.isNull() ? 0 : 1;
    update();
}

// Only stores the scale: the next paint compares it with m_nLastStampScale and resizes the
// tracker.
void CDlg_Camera::SetStampScale(int scale) {
    m_nStampScale = scale;
    update();
}

// Needs a picture set beforehand, otherwise the rectangle is ignored. It becomes the base for
// later scaling.
void CDlg_Camera::SetStampRect(const fs::WinRect& rect) {
    if (m_stampPicture.isNull())
        return;
    m_rcStamp = rect;
    m_rcStampOrig = rect;
    m_trackerStamp.SetRect(rect, m_geo.Show());
    // No scale in use equals 0, so the next paint applies the current one: a rectangle 200 wide at
    // scale 50 shrinks to 100.
    m_nLastStampScale = 0;
    update();
}

// Puts the tracker back on the base rectangle within the bounds it already has. Without a base
// there is nothing to return to.
void CDlg_Camera::ResetStampTracker() {
    if (m_rcStampOrig.Width() <= 0 || m_rcStampOrig.Height() <= 0)
        return;
    m_trackerStamp.RemoveAllPoints();
    m_trackerStamp.SetRect(m_rcStampOrig, m_trackerStamp.m_rcBound);
    update();
}

void CDlg_Camera::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    if (m_bShowSelFrame) {
        if (!m_bDrawingSelFrame) {
            // Both corners start on the same point, so a click without movement leaves an empty
            // rectangle, which is neither drawn nor scanned.
            m_rcSelFrame[0] = m_rcSelFrame[2] = pos.x();
            m_rcSelFrame[1] = m_rcSelFrame[3] = pos.y();
            m_bDrawingSelFrame = 1;
        } else {
            m_rcSelFrame[2] = pos.x();
            m_rcSelFrame[3] = pos.y();
            g_bScanFromPreview = 1;
        }
        return;
    }
    // With the grab, moves and the release arrive here even outside the view. mouseReleaseEvent
    // must give it back.
    grabMouse();
    m_ptLast = pos;
    // A drag moves the stamp when it starts on it, otherwise it pans a zoomed picture.
    m_bDragging = 1;
    m_bStampDrag = m_bShowStamp ? 1 : 0;
    // The hit is decided once, at the press, and holds for the whole drag. With no stamp shown it
    // is 0, which makes mouseMoveEvent pan.
    m_enumPointType = m_bShowStamp ? m_trackerStamp.HitTest(pos.x(), pos.y()) : 0;
}

// The frame tracker is asked first, so where the two overlap its cursor wins over the stamp's.
// Code 0, a hit on neither, gives the arrow.
void CDlg_Camera::SetCursorFor(QPoint pos) {
    int code = m_trackerFrame.HitTest(pos.x(), pos.y());
    if (!code && m_bShowStamp)
        code = m_trackerStamp.HitTest(pos.x(), pos.y());
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (code) {
    case 1: shape = Qt::SizeAllCursor; break;
    case 2:
    case 6: shape = Qt::SizeFDiagCursor; break;
    case 3:
    case 7: shape = Qt::SizeVerCursor; break;
    case 4:
    case 8: shape = Qt::SizeBDiagCursor; break;
    case 5:
    case 9:
    case 10:
    case 11: shape = Qt::SizeHorCursor; break;
    default: break;
    }
    setCursor(shape);
}

void CDlg_Camera::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    const QPoint pos = e->position().toPoint();
    // While a rectangle is being drawn, moves only shift its second corner; cursor, panning and
    // focus are left alone.
    if (m_bDrawingSelFrame) {
        m_rcSelFrame[2] = pos.x();
        m_rcSelFrame[3] = pos.y();
        update();
        return;
    }
    SetCursorFor(pos);
    // Only while the button that started the drag is held.
    if (m_bDragging && (e->buttons() & Qt::LeftButton) && m_geo.HasFrame() && pos != m_ptLast) {
        const int dx = pos.x() - m_ptLast.x();
        const int dy = pos.y() - m_ptLast.y();
        // Updated on each move, so dx and dy are steps since the last move and not the distance
        // from the press.
        m_ptLast = pos;
        if (m_enumPointType && m_bShowStamp && m_bStampDrag) {
            zqWriteInfo(ZQ_LOG_INFO, "(%s) cx:%d, cy:%d,m_enumPointType:%d", "CDlg_Camera::OnMouseMove", -dx, -dy,
                        m_enumPointType);
            // A drag that began on the stamp but not in its inside does nothing: it neither
            // resizes the stamp nor pans the picture.
            if (m_enumPointType != CCropTracker::kHitInside) {
                zqWriteInfo(ZQ_LOG_INFO, "(%s) ----return-----", "CDlg_Camera::OnMouseMove");
                return;
            }
            m_trackerStamp.MoveHandle(CCropTracker::kHitInside, dx, dy, pos.x(), pos.y());
            zqWriteInfo(ZQ_LOG_INFO, "(%s) ===cx:%d, cy:%d,m_enumPointType:%d", "CDlg_Camera::OnMouseMove", -dx,
                        -dy, m_enumPointType);
        } else {
            m_geo.Pan(dx, dy);
            PublishView();
        }
        update();
    }
    if (!hasFocus())
        setFocus();
}

void CDlg_Camera::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    if (m_bShowSelFrame) {
        if (m_bDrawingSelFrame) {
            m_rcSelFrame[2] = pos.x();
            m_rcSelFrame[3] = pos.y();
            m_bDrawingSelFrame = 0;
            update();
        }
        // The scan starts after the drawing flag is cleared, and only if the corners differ in x
        // or y.
        if ((m_rcSelFrame[0] != m_rcSelFrame[2] || m_rcSelFrame[1] != m_rcSelFrame[3]) && m_fnScanCommand)
            m_fnScanCommand();
        return;
    }
    releaseMouse();
    m_enumPointType = 0;
    m_bDragging = 0;
    m_bStampDrag = 0;
}
