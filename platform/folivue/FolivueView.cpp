/*
 * Shows one picture in a widget and keeps three things in step: the pixels read from the file, an
 * edited picture that takes their place on screen, and the zoom that maps picture to view.
 * setImage drops the old state and asks the loader, whose answers pass through onLoaded to
 * showPicture or fail. Zooming and resizing end in zoomChanged, which asks for finer pixels if
 * needed, sets the cursor and repaints. A non-zero ticket marks a read under way. The edit tool is
 * offered input before panning and zooming are.
 */
#include "platform/folivue/FolivueView.h"

#include "platform/Messages.h"
#include "platform/zq/zq.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace fs::folivue {

namespace {

const QColor kBackground{50, 50, 50};
// The selection frame: the interface's accent colour.
const QColor kSelFrame{0x3c, 0xc8, 0x6a};
constexpr int kSelFrameWidth = 2;
// One notch of a mouse wheel, in eighths of a degree.
constexpr int kWheelNotch = 120;
// How long the mouse rests after a wheel zoom or a drag before the picture is smoothed.
constexpr int kSettleMs = 150;

}  // namespace

FolivueView::FolivueView(QWidget* parent, int index, int handle, PictureLoader& loader)
    : QWidget(parent), m_index(index), m_handle(handle), m_loader(loader) {
    // Qt does not clear the background of an opaque widget, so paintView must fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    // The timer fires once, after the last movement. By then it is no longer active, so the
    // repaint it asks for comes out smooth.
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    QObject::connect(&m_settle, &QTimer::timeout, this, [this] { update(); });
}

// Starting a running timer restarts it, so a steady stream of movements keeps putting off the
// smooth repaint.
void FolivueView::interacted() { m_settle.start(); }

// The loader's callbacks hold this view's pointer, so no read may outlive it.
FolivueView::~FolivueView() { cancelLoads(); }

QSize FolivueView::deviceSize() const {
    // Reads are sized in device pixels, rounded up so that they never fall short: 801 wide at a
    // ratio of 1.25 is 1001.25 and gives 1002.
    const double dpr = devicePixelRatioF();
    return QSize(static_cast<int>(std::ceil(width() * dpr)),
                 static_cast<int>(std::ceil(height() * dpr)));
}

void FolivueView::post(unsigned msg) {
    fs::PostMessage(parentWidget(), msg, static_cast<quintptr>(m_index));
}

void FolivueView::toolFinished() { post(WM_ImgPreview_SelView); }

void FolivueView::cancelLoads() {
    if (m_loadTicket)
        m_loader.cancel(m_loadTicket);
    if (m_detailTicket)
        m_loader.cancel(m_detailTicket);
    m_loadTicket = m_detailTicket = 0;
}

void FolivueView::setImage(const QString& path) {
    // The old reads are cancelled before anything changes, so a late result cannot land in the new
    // file's view. The tool is told only after picture, edits and zoom are emptied. backToSource
    // passes m_path itself, so path may be the same object: clearing m_path first would lose the
    // name.
    cancelLoads();
    m_path = path;
    m_file = FileStamp();
    m_picture = Picture();
    m_editedImage = QImage();
    m_edited = Picture();
    m_failure.clear();
    m_dragging = false;
    m_zoom.setPictureSize(QSize());
    if (m_tool) {
        m_tool->fileSet(*this);
        m_tool->pictureChanged(*this);
    }
    if (!path.isEmpty())
        requestPicture();
    updateCursor();
    update();
}

void FolivueView::requestPicture() {
    // The stamp is taken before the read and kept, so that backToSource can tell whether the file
    // has changed since.
    m_file = FileStamp::of(m_path);
    if (!m_file.exists()) {
        fail(QStringLiteral("no such file"));
        return;
    }
    const Picture hit = m_loader.cached(m_file, deviceSize(), false);
    if (!hit.isNull()) {
        showPicture(hit);
        return;
    }
    m_loadTicket =
        m_loader.load(m_file, deviceSize(), false, [this](const PictureLoader::Result& r) {
            // The ticket is cleared before the result is handled: showPicture leads to
            // ensureDetail, which asks for nothing while a ticket is set.
            m_loadTicket = 0;
            onLoaded(r, false);
        });
}

void FolivueView::onLoaded(const PictureLoader::Result& r, bool detail) {
    // A failed first read empties the view, while a failed detail read only leaves the picture
    // coarser.
    if (r.picture.isNull()) {
        if (!detail) {
            fail(r.error);
            return;
        }
        // The picture stays at the detail it has; the log says why no more came.
        zqWriteInfo(2, "(%s) %s: %s", "FolivueView::ensureDetail", qUtf8Printable(m_path),
                    qUtf8Printable(r.error));
        return;
    }
    if (detail) {
        // A smaller reduction means finer pixels: going from 4 to 2 is taken, 2 to 2 is dropped.
        // Asking again only after a gain keeps a file that yields nothing finer from being
        // requested in an endless loop. The second request is for a zoom that grew during the
        // read.
        if (r.picture.reduction() < m_picture.reduction()) {
            m_picture = r.picture;
            update();
            ensureDetail();
        }
        return;
    }
    showPicture(r.picture);
}

void FolivueView::showPicture(const Picture& picture) {
    // The zoom is set anew only for a picture of another full size, and not while edits are shown,
    // because it then follows the edited picture's size. After setImage the old picture is null,
    // so a new file counts as fresh.
    const bool fresh = m_picture.isNull() || m_picture.fullSize() != picture.fullSize();
    m_picture = picture;
    m_failure.clear();
    if (fresh && m_edited.isNull())
        m_zoom.setPictureSize(picture.fullSize());
    if (m_tool)
        m_tool->pictureChanged(*this);
    zoomChanged();
}

void FolivueView::fail(const QString& reason) {
    // The zoom is emptied along with the picture, so nothing is painted or panned. The reason
    // stays in m_failure until a picture is shown or another file is set.
    m_picture = Picture();
    m_failure = reason;
    m_zoom.setPictureSize(QSize());
    zqWriteInfo(2, "(%s) %s: %s", "FolivueView::setImage", qUtf8Printable(m_path),
                qUtf8Printable(reason));
    updateCursor();
    update();
}

void FolivueView::ensureDetail() {
    // Edits are already held at full resolution, and one read at a time is enough because onLoaded
    // checks again when it ends.
    if (m_picture.isNull() || !m_edited.isNull() || m_loadTicket || m_detailTicket)
        return;
    // The screen's pixel ratio counts too: a scale of 0.5 on a screen with ratio 2 needs one file
    // pixel for every picture pixel.
    if (m_picture.detailedEnoughFor(m_zoom.scale() * devicePixelRatioF()))
        return;
    // A fitted picture in a larger view needs a larger reduced read; a zoom, the whole file.
    m_detailTicket = m_loader.load(m_file, deviceSize(), !m_zoom.isFitted(),
                                   [this](const PictureLoader::Result& r) {
                                       m_detailTicket = 0;
                                       onLoaded(r, true);
                                   });
}

void FolivueView::setSelFrame(bool draw) {
    if (m_bSelFrame == draw)
        return;
    m_bSelFrame = draw;
    update();
}

void FolivueView::fitShow() {
    m_zoom.fit();
    zoomChanged();
}

void FolivueView::actualSizeShow() {
    m_zoom.actualSize();
    zoomChanged();
}

void FolivueView::zoomIn() {
    m_zoom.zoomIn(m_zoom.viewCentre());
    zoomChanged();
}

void FolivueView::zoomOut() {
    m_zoom.zoomOut(m_zoom.viewCentre());
    zoomChanged();
}

void FolivueView::zoomTo(double scale) {
    m_zoom.setScale(scale, m_zoom.viewCentre());
    zoomChanged();
}

void FolivueView::setShownSize(QSize size) {
    if (size == m_zoom.pictureSize() || size.isEmpty())
        return;
    if (m_zoom.isFitted() || m_zoom.isEmpty()) {
        m_zoom.setPictureSize(size);
    } else {
        // The point at the view's centre, from the canvas' centre, stays at the centre.
        const QSize old = m_zoom.pictureSize();
        // Measured from the canvas centre, because the canvas grows evenly around it. With a
        // 1000x800 canvas and (600, 400) in the middle of the view, this is (100, 0); on a
        // 1400x1200 canvas the target becomes (800, 600).
        const QPointF fromCentre =
            m_zoom.toPicture(m_zoom.viewCentre()) - QPointF(old.width() / 2.0, old.height() / 2.0);
        // The scale is read before the size changes and set again after it, so the new size cannot
        // alter it.
        const double scale = m_zoom.scale();
        m_zoom.setPictureSize(size);
        m_zoom.setScale(scale, m_zoom.viewCentre());
        const QPointF target = QPointF(size.width() / 2.0, size.height() / 2.0) + fromCentre;
        // The pan is in view pixels: the way from where the target now lies to the view's centre.
        m_zoom.panBy(m_zoom.viewCentre() - m_zoom.toView(target));
    }
    zoomChanged();
}

void FolivueView::showSource() {
    backToSource();
    fitShow();
}

void FolivueView::backToSource() {
    // This must be read before the edits are cleared below, since it decides whether the zoom has
    // to return to the file's size.
    const bool hadEdits = hasEdits();
    m_editedImage = QImage();
    m_edited = Picture();
    if (!m_path.isEmpty() && FileStamp::of(m_path) != m_file) {
        // The file changed on disk since it was read: read it again.
        setImage(m_path);
        return;
    }
    // After a crop from 1000x800 to 600x400 the zoom is given 1000x800 again; an edit that kept
    // the size leaves zoom and position untouched.
    if (hadEdits && !m_picture.isNull() && m_zoom.pictureSize() != m_picture.fullSize())
        m_zoom.setPictureSize(m_picture.fullSize());
    if (m_tool)
        m_tool->pictureChanged(*this);
    zoomChanged();
}

void FolivueView::setEditedImage(const QImage& image) {
    // A null image is ignored and does not remove earlier edits. m_editedImage and m_edited are
    // set together here and cleared together elsewhere, because hasEdits tests the first and
    // shownPicture the second. An edit of the same size keeps the zoom.
    if (image.isNull())
        return;
    // An edit keeps the resolution of the file it was made from.
    m_editedImage =
        m_picture.isNull() ? image : withResolution(image, m_picture.dpiX(), m_picture.dpiY());
    m_edited = pictureOf(m_editedImage);
    if (m_zoom.pictureSize() != image.size())
        m_zoom.setPictureSize(image.size());
    zoomChanged();
}

QImage FolivueView::currentImage() {
    if (m_tool) {
        // A tool's pending result goes before stored edits; when the tool has none, the base image
        // is the answer.
        const QImage pending = m_tool->pendingImage(*this);
        if (!pending.isNull())
            return m_picture.isNull() ? pending
                                      : withResolution(pending, m_picture.dpiX(), m_picture.dpiY());
    }
    return baseImage();
}

QImage FolivueView::baseImage() {
    if (hasEdits())
        return m_editedImage;
    if (m_picture.isNull())
        return {};
    // This read runs on the calling thread and blocks until it is done. Its result replaces the
    // reduced picture, so the next call need not read again, and a detail read still under way is
    // then dropped in onLoaded as no finer. On failure the view goes on showing the reduced
    // picture, but the caller gets a null image.
    if (m_picture.reduction() > 1) {
        // Saving needs every pixel of the file: read it now.
        ReadResult full = readPicture(m_path, QSize());
        if (full.picture.isNull()) {
            zqWriteInfo(2, "(%s) %s: %s", "FolivueView::currentImage", qUtf8Printable(m_path),
                        qUtf8Printable(full.error));
            return {};
        }
        m_picture = full.picture;
    }
    return withResolution(m_picture.level(0), m_picture.dpiX(), m_picture.dpiY());
}

int FolivueView::saveAs(const QString& path) {
    const QImage img = currentImage();
    if (img.isNull())
        return 2;
    return writePicture(path, img) ? 1 : 0;
}

void FolivueView::setTool(std::unique_ptr<EditTool> tool) {
    // The former tool is destroyed here without being asked for its pending image; only exitTool
    // turns a preview into edits. Ending the drag keeps a pan begun earlier from running on under
    // the new tool.
    m_tool = std::move(tool);
    m_dragging = false;
    // Tools show what lies under the mouse (a dot, a handle) before a button is pressed.
    setMouseTracking(m_tool != nullptr);
    updateCursor();
    update();
}

void FolivueView::exitTool() {
    if (!m_tool)
        return;
    // What the tool previewed stays as the view's edits: the view keeps showing it.
    const QImage pending = m_tool->pendingImage(*this);
    m_tool.reset();
    if (!pending.isNull())
        setEditedImage(pending);
    setMouseTracking(false);
    // A preview the tool showed goes with it.
    const QSize shown = shownPicture().fullSize();
    // A rotation preview may have widened the zoom's canvas to 1400x1200 over a 1000x800 picture.
    // Without a pending result the zoom has to go back to the picture's own size.
    if (!shown.isEmpty() && shown != m_zoom.pictureSize())
        m_zoom.setPictureSize(shown);
    zoomChanged();
}

bool FolivueView::handleKey(QKeyEvent* e) {
    // The tool may take any key, Page Up and Page Down included. False tells keyPressEvent to pass
    // the key on to QWidget.
    if (m_tool && m_tool->keyPress(*this, e))
        return true;
    switch (e->key()) {
    case Qt::Key_PageUp:
        post(WM_ImgPreview_PrevImage);
        return true;
    case Qt::Key_PageDown:
        post(WM_ImgPreview_NextImage);
        return true;
    default:
        return false;
    }
}

void FolivueView::zoomChanged() {
    ensureDetail();
    updateCursor();
    update();
}

void FolivueView::updateCursor() {
    if (m_tool)
        return;  // the tool chooses its own
    const QRectF shown = m_zoom.pictureInView();
    // Half a pixel of slack keeps rounding in a fitted picture from showing the open hand: 800.3
    // wide in a view of 800 does not count as pannable.
    const bool pannable = !m_zoom.isEmpty() && !shownPicture().isNull() &&
                          (shown.width() > width() + 0.5 || shown.height() > height() + 0.5);
    if (m_dragging)
        setCursor(Qt::ClosedHandCursor);
    else if (pannable)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

void FolivueView::paintView(QPainter& p) {
    p.fillRect(rect(), kBackground);
    const Picture& pic = shownPicture();
    const QRectF visible = m_zoom.visiblePicture();
    // True means that the tool has drawn the picture itself, so the plain drawing below is
    // skipped. The tool's paint call follows in either case and lies on top.
    const bool toolPainted = m_tool && !pic.isNull() && m_tool->paintPicture(*this, p);
    if (!toolPainted && !pic.isNull() && !visible.isEmpty()) {
        const QImage& img = pic.levelFor(m_zoom.scale() * devicePixelRatioF(), nullptr);
        // The chosen level may be smaller than the full picture, while visible is in full-size
        // coordinates. With a full width of 4000 and a level of 1000, sx is 0.25 and a left edge
        // at 800 becomes 200 in the level.
        const double sx = static_cast<double>(img.width()) / pic.fullSize().width();
        const double sy = static_cast<double>(img.height()) / pic.fullSize().height();
        const QRectF src(visible.x() * sx, visible.y() * sy, visible.width() * sx,
                         visible.height() * sy);
        const QRectF dst(m_zoom.toView(visible.topLeft()), visible.size() * m_zoom.scale());
        p.setRenderHint(QPainter::SmoothPixmapTransform, !isInteracting());
        p.drawImage(dst, img, src);
    }
    if (m_tool)
        m_tool->paint(*this, p);
    if (m_bSelFrame) {
        QPen pen(kSelFrame, kSelFrameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the line, so an inset of half its width keeps the whole stroke
        // inside the widget. The frame is drawn last so that neither picture nor tool covers it.
        const double half = kSelFrameWidth / 2.0;
        p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
}

void FolivueView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintView(p);
}

void FolivueView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The zoom works in widget units, not device pixels, and gets the new size before the tool is
    // told, so the tool computes with the new mapping.
    m_zoom.setViewSize(size());
    if (m_tool)
        m_tool->viewResized(*this);
    zoomChanged();
}

void FolivueView::mousePressEvent(QMouseEvent* e) {
    // The message is posted whether or not the tool then takes the press, so the host hears of a
    // selection in every mode.
    switch (e->button()) {
    case Qt::LeftButton:
        post(WM_ImgPreview_SelView);
        break;
    case Qt::RightButton:
        post(WM_ImgPreview_SelFrame);
        break;
    case Qt::BackButton:
        post(WM_ImgPreview_PrevImage);
        break;
    case Qt::ForwardButton:
        post(WM_ImgPreview_NextImage);
        break;
    default:
        break;
    }
    if (m_tool && m_tool->mousePress(*this, e))
        return;
    // The middle button pans whatever the tool: a crop frame or dots can cover the whole view.
    if (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton) {
        m_dragging = true;
        m_lastDrag = e->position();
        updateCursor();
    }
}

void FolivueView::mouseMoveEvent(QMouseEvent* e) {
    if (m_tool && m_tool->mouseMove(*this, e))
        return;
    if (!m_dragging)
        return;
    // Each move pans by the step since the last one. The scale stays the same, so no finer pixels
    // are needed and a plain update is enough.
    const QPointF delta = e->position() - m_lastDrag;
    m_lastDrag = e->position();
    m_zoom.panBy(delta);
    interacted();
    update();
}

void FolivueView::mouseReleaseEvent(QMouseEvent* e) {
    if (m_tool && m_tool->mouseRelease(*this, e))
        return;
    if ((e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton) && m_dragging) {
        m_dragging = false;
        updateCursor();
    }
}

void FolivueView::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends a double click in place of the second press, so it is handed to the tool as a
    // press; otherwise the second of two quick clicks would be lost to it.
    if (m_tool && m_tool->mousePress(*this, e))
        return;
    if (e->button() == Qt::LeftButton)
        post(WM_ImgPreview_SwitchPageView);
}

void FolivueView::wheelEvent(QWheelEvent* e) {
    e->accept();
    // Fine wheels and touchpads send parts of a notch, which add up here: three events of 50 make
    // 150, that is one step with 30 left over. Division and remainder both keep the sign, so -150
    // gives -1 and -30.
    m_wheelEighths += e->angleDelta().y();
    const int steps = m_wheelEighths / kWheelNotch;
    m_wheelEighths %= kWheelNotch;
    if (steps == 0 || shownPicture().isNull())
        return;
    m_zoom.zoomSteps(steps, e->position());
    interacted();
    zoomChanged();
}

void FolivueView::keyPressEvent(QKeyEvent* e) {
    if (!handleKey(e))
        QWidget::keyPressEvent(e);
}

}  // namespace fs::folivue
