/*
 * Turns left-button presses and drags into edits of a view's curve dots, and paints those dots
 * with their curves. Each edit works on a local copy: viewCurveDots reads it, the CurveDotEditor
 * functions change it, and setViewCurveDots must write it back or the change is lost. A press sets
 * m_dragged, moves follow that reference, and the release or a change of action clears it.
 * Handlers that return false leave the event to the view.
 */
#include "platform/folivue/CurveTool.h"

#include "platform/folivue/FolivueView.h"
#include "platform/folivue/ViewState.h"

#include <QMouseEvent>
#include <QPainterPath>

#include <algorithm>

namespace fs::folivue {

namespace {

const QColor kCurve{255, 176, 0};
const QColor kDotRing{214, 40, 40};
constexpr double kCurveWidth = 2.0;
constexpr double kDotRadius = 4.5;

QSize pictureSize(const FolivueView& view) { return view.shownPicture().fullSize(); }

// The mouse in picture pixels, kept on the picture.
QPointF onPicture(const FolivueView& view, QPointF at) {
    // A dot dragged past the border stops on it; the right and bottom limits are the full width
    // and height, not one pixel less.
    const QPointF p = view.zoom().toPicture(at);
    const QSize size = pictureSize(view);
    return {std::clamp(p.x(), 0.0, static_cast<double>(size.width())),
            std::clamp(p.y(), 0.0, static_cast<double>(size.height()))};
}

DotRef dotUnder(const FolivueView& view, const CurveDots& dots, QPointF at) {
    // The radius is in view pixels, so dividing by the scale keeps the target equally large on
    // screen: 8 becomes 16 picture pixels at scale 0.5 and 4 at scale 2.
    return dotNear(dots, view.zoom().toPicture(at), CurveTool::kHitRadius / view.zoom().scale());
}

}  // namespace

void CurveTool::setAction(FolivueView& view, CurveAction action) {
    m_action = action;
    m_dragged = {};
    view.setCursor(action == CurveAction::Hand ? Qt::OpenHandCursor : Qt::ArrowCursor);
    view.update();
}

bool CurveTool::mousePress(FolivueView& view, QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || m_action == CurveAction::Hand || view.shownPicture().isNull())
        return false;
    CurveDots dots = viewCurveDots(view.handle());
    const DotRef under = dotUnder(view, dots, e->position());
    switch (m_action) {
    case CurveAction::Add:
        // Pressing on an existing dot takes it instead of adding a second one there; addDot
        // returns where the new dot went, so the drag can follow it.
        m_dragged = under.valid() ? under : addDot(dots, onPicture(view, e->position()), pictureSize(view));
        setViewCurveDots(view.handle(), dots);
        break;
    case CurveAction::Move:
        if (!under.valid())
            return false;
        m_dragged = under;
        break;
    case CurveAction::Remove:
        if (!under.valid())
            return false;
        removeDot(dots, under);
        setViewCurveDots(view.handle(), dots);
        break;
    case CurveAction::Hand:
        return false;
    }
    view.update();
    return true;
}

bool CurveTool::mouseMove(FolivueView& view, QMouseEvent* e) {
    if (!m_dragged.valid()) {
        if (e->buttons() == Qt::NoButton)
            updateCursor(view, e->position());
        return false;
    }
    CurveDots dots = viewCurveDots(view.handle());
    // The page is tested before edgeDots is called with it, because the dots are read afresh on
    // each move and may have fewer pages than when the drag began.
    if (m_dragged.page >= static_cast<int>(dots.pages.size()) ||
        m_dragged.index >= static_cast<int>(edgeDots(dots, m_dragged).size())) {
        m_dragged = {};  // the dots were replaced meanwhile
        return true;
    }
    // The edge stays ordered from left to right, so dragging dot 1 past dot 2 changes its index;
    // with the old reference the next move would grab its neighbour.
    m_dragged = moveDot(dots, m_dragged, onPicture(view, e->position()));
    setViewCurveDots(view.handle(), dots);
    view.interacted();
    view.update();
    return true;
}

bool CurveTool::mouseRelease(FolivueView& view, QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !m_dragged.valid())
        return false;
    m_dragged = {};
    view.update();
    return true;
}

void CurveTool::updateCursor(FolivueView& view, QPointF at) {
    if (m_action == CurveAction::Hand) {
        view.setCursor(Qt::OpenHandCursor);
        return;
    }
    const bool onDot = dotUnder(view, viewCurveDots(view.handle()), at).valid();
    if (onDot)
        view.setCursor(m_action == CurveAction::Remove ? Qt::PointingHandCursor : Qt::SizeAllCursor);
    else
        view.setCursor(m_action == CurveAction::Add ? Qt::CrossCursor : Qt::ArrowCursor);
}

void CurveTool::paint(FolivueView& view, QPainter& p) {
    const CurveDots dots = viewCurveDots(view.handle());
    if (dotCount(dots) == 0)
        return;
    const ViewZoom& z = view.zoom();
    // Mapping the path instead of scaling the painter leaves line widths in view pixels. At scale
    // 0.5 and offset (10, 20), picture point (100, 50) lands on (60, 45).
    const QTransform toView(z.scale(), 0, 0, z.scale(), z.offset().x(), z.offset().y());
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen curvePen(kCurve, kCurveWidth);
    curvePen.setCosmetic(true);
    p.setBrush(Qt::NoBrush);
    p.setPen(curvePen);
    for (const PageCurves& pc : dots.pages)
        for (const auto* edge : {&pc.top, &pc.bottom})
            if (edge->size() >= 2)
                p.drawPath(toView.map(edgeCurve(*edge)));
    QPen ring(kDotRing, 2.0);
    p.setPen(ring);
    for (size_t page = 0; page < dots.pages.size(); ++page) {
        for (bool top : {true, false}) {
            const DotRef edgeRef{static_cast<int>(page), top, 0};
            const std::vector<cv::Point2f>& edge = edgeDots(dots, edgeRef);
            for (size_t i = 0; i < edge.size(); ++i) {
                const DotRef ref{static_cast<int>(page), top, static_cast<int>(i)};
                p.setBrush(ref == m_dragged ? kCurve : QColor(Qt::white));
                p.drawEllipse(z.toView(QPointF(edge[i].x, edge[i].y)), kDotRadius, kDotRadius);
            }
        }
    }
    p.restore();
}

}  // namespace fs::folivue
