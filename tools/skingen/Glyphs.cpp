/*
 * Draws one symbol per call from strokes and fills, so the same coordinates serve boxes of
 * different sizes. drawGlyph maps the box to a field of 24 by 24 units, and one switch branch then
 * places lines, curves and dots through a Pen. The Pen sets the painter's pen and brush once; its
 * filled shapes change them only between a save and a restore, so strokes and fills can follow
 * each other in either order. Outlines needed by more than one branch have functions of their own,
 * and some symbols share a whole branch.
 */
#include "tools/skingen/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>
#include <initializer_list>

namespace fs::skin {

namespace {

// Line width in design units, so it grows with the box: at 48 by 48 pixels the scale is 2 and a
// line of weight 1 is 3.6 pixels wide.
constexpr double kStroke = 1.8;

// Drawing helpers in design units (0..24).
class Pen {
public:
    // Changes the painter's pen and brush and does not put them back; drawGlyph's own save and
    // restore take care of that. Without a brush, paths and rectangles stay outlines. The painter
    // is held by reference and must outlive this object.
    Pen(QPainter& p, const QColor& c, double weight) : m_p(p), m_c(c), m_w(kStroke * weight) {
        m_p.setPen(QPen(c, m_w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m_p.setBrush(Qt::NoBrush);
    }

    void line(double x1, double y1, double x2, double y2) {
        m_p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    // Joins the points in the order given. An open line ends in round caps, while closed adds the
    // edge back to the first point and a proper corner there.
    void poly(std::initializer_list<QPointF> pts, bool closed = false) {
        QPainterPath path;
        bool first = true;
        for (const QPointF& pt : pts) {
            if (first)
                path.moveTo(pt);
            else
                path.lineTo(pt);
            first = false;
        }
        if (closed)
            path.closeSubpath();
        m_p.drawPath(path);
    }
    void rect(double x, double y, double w, double h, double r = 0) {
        m_p.drawRoundedRect(QRectF(x, y, w, h), r, r);
    }
    void circle(double cx, double cy, double r) {
        m_p.drawEllipse(QPointF(cx, cy), r, r);
    }
    // A filled disc without an outline, so r is its full radius; a circle of the same r reaches
    // half a line width further out. The restore brings the stroke pen back for the next line.
    void dot(double cx, double cy, double r) {
        m_p.save();
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(m_c);
        m_p.drawEllipse(QPointF(cx, cy), r, r);
        m_p.restore();
    }
    // Fills with the stroke colour and no outline, then restores pen and brush as dot does.
    void fill(const QPainterPath& path) {
        m_p.save();
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(m_c);
        m_p.drawPath(path);
        m_p.restore();
    }
    void fillRect(double x, double y, double w, double h, double r = 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, w, h), r, r);
        fill(path);
    }
    void path(const QPainterPath& path) { m_p.drawPath(path); }

    // An arc around (cx, cy) from startDeg through sweepDeg (counter-clockwise positive, 0 at
    // three o'clock) with an arrow head at its end.
    void arcArrow(double cx, double cy, double r, double startDeg, double sweepDeg,
                  double head = 3.6) {
        // Moves to the start of the arc first; arcTo alone would join it to the path's origin with
        // a straight line.
        QPainterPath arc;
        const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
        arc.arcMoveTo(box, startDeg);
        arc.arcTo(box, startDeg, sweepDeg);
        m_p.drawPath(arc);
        // Screen y grows downwards while the angles run counter-clockwise, hence the minus sign
        // for y. Start 190 with sweep -200 ends at -10 degrees; around (12, 13) with r 7 the tip
        // is near (18.9, 14.2), and the direction (-0.17, 0.98) points down.
        const double end = qDegreesToRadians(startDeg + sweepDeg);
        const QPointF tip(cx + r * std::cos(end), cy - r * std::sin(end));
        // Direction of travel at the end, in screen coordinates.
        QPointF dir = sweepDeg < 0 ? QPointF(std::sin(end), std::cos(end))
                                   : QPointF(-std::sin(end), -std::cos(end));
        arrowHead(tip, dir, head);
    }
    // Draws two barbs from the tip, each turned 40 degrees away from the backward direction. For
    // the tip (12, 15), direction (0, 1) and length 4.5 they end near (14.9, 11.6) and (9.1,
    // 11.6). The length of dir does not matter, but a zero vector has no direction and draws
    // nothing.
    void arrowHead(QPointF tip, QPointF dir, double len) {
        const double n = std::hypot(dir.x(), dir.y());
        if (n <= 0)
            return;
        dir /= n;
        auto rot = [](QPointF v, double deg) {
            const double a = qDegreesToRadians(deg);
            return QPointF(v.x() * std::cos(a) - v.y() * std::sin(a),
                           v.x() * std::sin(a) + v.y() * std::cos(a));
        };
        const QPointF back(-dir.x(), -dir.y());
        const QPointF a = tip + rot(back, 40) * len;
        const QPointF b = tip + rot(back, -40) * len;
        // One path through the tip rather than two lines, so the barbs meet in a round join.
        poly({a, tip, b});
    }
    // A straight arrow from (x1, y1) to (x2, y2).
    void arrow(double x1, double y1, double x2, double y2, double head = 4.5) {
        line(x1, y1, x2, y2);
        // The unscaled difference of the end points is enough here, as arrowHead normalises it. If
        // both points are equal, no head is drawn.
        arrowHead(QPointF(x2, y2), QPointF(x2 - x1, y2 - y1), head);
    }
    // Four separate corner marks. The third and fourth arguments are the right and bottom edges,
    // not a width and height as in rect. With 3, 3, 21, 21, 5 the first mark runs from (3, 8)
    // through (3, 3) to (8, 3).
    void corners(double l, double t, double r, double b, double len) {
        poly({{l, t + len}, {l, t}, {l + len, t}});
        poly({{r - len, t}, {r, t}, {r, t + len}});
        poly({{r, b - len}, {r, b}, {r - len, b}});
        poly({{l + len, b}, {l, b}, {l, b - len}});
    }
    // A cubic curve that starts and ends on the outer points; the two middle points only pull it
    // towards them and usually do not lie on it.
    void curve(double x1, double y1, double c1x, double c1y, double c2x, double c2y, double x2,
               double y2) {
        QPainterPath path;
        path.moveTo(x1, y1);
        path.cubicTo(c1x, c1y, c2x, c2y, x2, y2);
        m_p.drawPath(path);
    }
    // An upright cross, 2r long in both directions.
    void sparkle(double cx, double cy, double r) {
        line(cx, cy - r, cx, cy + r);
        line(cx - r, cy, cx + r, cy);
    }

private:
    QPainter& m_p;
    QColor m_c;
    double m_w;
};

// Two page outlines, each the mirror of the other about x = 12 (7.5 against 16.5, 3 against 21).
// Both are left open at the spine, which the last line draws once.
void openBook(Pen& g) {
    QPainterPath left;
    left.moveTo(12, 7);
    left.quadTo(7.5, 4, 3, 5.5);
    left.lineTo(3, 18);
    left.quadTo(7.5, 16.5, 12, 19);
    QPainterPath right;
    right.moveTo(12, 7);
    right.quadTo(16.5, 4, 21, 5.5);
    right.lineTo(21, 18);
    right.quadTo(16.5, 16.5, 12, 19);
    g.path(left);
    g.path(right);
    g.line(12, 7, 12, 19);
}

// Lid, handle and a body that narrows downwards. The middle of the body stays empty, so that
// callers can add their own marks there.
void trashCan(Pen& g) {
    g.line(4, 7, 20, 7);
    g.poly({{9, 7}, {9.5, 4.5}, {14.5, 4.5}, {15, 7}});
    g.poly({{6, 7}, {7, 20}, {17, 20}, {18, 7}});
}

// A box without a top; the open side leaves room for an arrow along x = 12.
void tray(Pen& g) { g.poly({{4, 14}, {4, 20}, {20, 20}, {20, 14}}); }

// The arch of the curve tools, open at the bottom.
void arch(Pen& g) { g.curve(2.5, 16, 6, 2.5, 18, 2.5, 21.5, 16); }

}  // namespace

// A box that is not square stretches the symbol and its line widths. The switch has no default, so
// a value without a branch draws nothing.
void drawGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color, double weight) {
    if (glyph == Glyph::None)
        return;
    // Saved before the transform and the Pen change the painter. Branches have to leave with
    // break, because a return inside the switch would skip the matching restore.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Translation comes before scaling so that the box corner is taken in the caller's units; the
    // other way round it would be multiplied by the scale.
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    Pen g(p, color, weight);

    switch (glyph) {
    case Glyph::None:
        break;
    case Glyph::Close:
    case Glyph::Cross:
        g.line(6.5, 6.5, 17.5, 17.5);
        g.line(17.5, 6.5, 6.5, 17.5);
        break;
    case Glyph::Minimize:
        g.line(6, 13, 18, 13);
        break;
    case Glyph::Maximize:
        g.rect(6, 6, 12, 12, 1);
        break;
    case Glyph::Restore:
        g.rect(5, 9, 10, 10, 1);
        // Only the visible edges of the rear window. Nothing is filled here, so the front window
        // would not hide a full rectangle behind it.
        g.poly({{9, 9}, {9, 5}, {19, 5}, {19, 15}, {15, 15}});
        break;
    case Glyph::Gear: {
        // Eight teeth around a ring.
        QPainterPath gear;
        // Each tooth adds four points: up from radius 6.6 to 9.2, across the top and down again.
        // For the tooth at 0 degrees the angles are -16.5, -9, 9 and 16.5. The next tooth starts
        // at 28.5, so the line to it forms a 12 degree gap at the inner radius.
        for (int i = 0; i < 8; ++i) {
            const double base = i * 45.0;
            const double pts[4][2] = {{base - 22.5 + 6, 6.6}, {base - 9, 9.2}, {base + 9, 9.2},
                                      {base + 22.5 - 6, 6.6}};
            for (int k = 0; k < 4; ++k) {
                const double a = qDegreesToRadians(pts[k][0]);
                const QPointF pt(12 + pts[k][1] * std::cos(a), 12 + pts[k][1] * std::sin(a));
                if (i == 0 && k == 0)
                    gear.moveTo(pt);
                else
                    gear.lineTo(pt);
            }
        }
        gear.closeSubpath();
        g.path(gear);
        g.circle(12, 12, 2.8);
        break;
    }
    case Glyph::Question: {
        g.circle(12, 12, 9);
        QPainterPath q;
        // The hook of the question mark: one curve over the top to the right, a second one back to
        // the middle, ending above the dot.
        q.moveTo(9.3, 9.6);
        q.cubicTo(9.3, 6.4, 14.9, 6.4, 14.9, 9.6);
        q.cubicTo(14.9, 11.6, 12, 11.8, 12, 14.2);
        g.path(q);
        g.dot(12, 17.2, 1.2);
        break;
    }
    case Glyph::Camera:
        g.rect(3, 7.5, 18, 12.5, 2.5);
        g.poly({{8, 7.5}, {9.5, 4.5}, {14.5, 4.5}, {16, 7.5}});
        // The lens centre is the middle of the body: 7.5 + 12.5 / 2 = 13.75.
        g.circle(12, 13.75, 3.6);
        break;
    case Glyph::ScanDoc:
        g.corners(3, 3, 21, 21, 5);
        g.rect(7.5, 6.5, 9, 11, 1);
        g.line(5, 12, 19, 12);
        break;
    case Glyph::Home:
        g.poly({{3, 11.5}, {12, 4}, {21, 11.5}});
        g.poly({{6, 9.5}, {6, 20}, {18, 20}, {18, 9.5}});
        g.poly({{10, 20}, {10, 15}, {14, 15}, {14, 20}});
        break;
    case Glyph::PrevPage:
    case Glyph::ChevronLeft:
        g.poly({{14.5, 5.5}, {8, 12}, {14.5, 18.5}});
        break;
    case Glyph::NextPage:
    case Glyph::ChevronRight:
        g.poly({{9.5, 5.5}, {16, 12}, {9.5, 18.5}});
        break;
    case Glyph::ZoomIn:
    case Glyph::ZoomOut:
        g.circle(10.5, 10.5, 6.5);
        // The handle starts where the lens ends on the diagonal: 10.5 + 6.5 * 0.707 is about 15.1.
        g.line(15.3, 15.3, 20.5, 20.5);
        g.line(7.5, 10.5, 13.5, 10.5);
        if (glyph == Glyph::ZoomIn)
            g.line(10.5, 7.5, 10.5, 13.5);
        break;
    case Glyph::OneToOne:
        g.rect(2.5, 4.5, 19, 15, 2);
        // Two figures 1, the second being the first moved right by 8.4, with a colon between them.
        g.poly({{6.8, 9.5}, {8.8, 8}, {8.8, 16}});
        g.poly({{15.2, 9.5}, {17.2, 8}, {17.2, 16}});
        g.dot(12, 10.5, 1.1);
        g.dot(12, 14.5, 1.1);
        break;
    case Glyph::FitFrame:
        g.corners(3, 3, 21, 21, 5);
        g.rect(8, 9, 8, 6, 1);
        break;
    case Glyph::Redo:
        // Runs clockwise over the top from lower left to lower right, with the head pointing down.
        // Undo is its mirror image: its start is this arc's end and its sweep has the opposite
        // sign.
        g.arcArrow(12, 13, 7, 190, -200);
        break;
    case Glyph::Undo:
        g.arcArrow(12, 13, 7, -10, 200);
        break;
    case Glyph::Trash:
        trashCan(g);
        g.line(10, 10.5, 10, 16.5);
        g.line(14, 10.5, 14, 16.5);
        break;
    case Glyph::RotateLeft:
        // Counter-clockwise from -150 to 100 degrees, by way of the bottom and the right side, so
        // the head at the top points left. The missing 110 degrees keep it from looking like a
        // closed ring.
        g.arcArrow(12, 12.5, 7.5, -150, 250);
        break;
    case Glyph::RotateRight:
        g.arcArrow(12, 12.5, 7.5, -30, -250);
        break;
    case Glyph::RotateFree: {
        g.line(4.5, 18.5, 20, 18.5);
        g.line(4.5, 18.5, 15, 6);
        QPainterPath a;
        // The box of a circle of radius 9 around the corner where the two lines meet. The slanting
        // line rises 12.5 over 10.5, close to 50 degrees, so the arc ends on it; changing that
        // line means changing the sweep too.
        const QRectF box(4.5 - 9, 18.5 - 9, 18, 18);
        a.arcMoveTo(box, 0);
        a.arcTo(box, 0, 50);
        g.path(a);
        break;
    }
    case Glyph::SaveAs:
        // A floppy disk with its upper right corner cut off. Save further down is drawn as a tick
        // instead.
        g.poly({{4, 4}, {16.5, 4}, {20, 7.5}, {20, 20}, {4, 20}}, true);
        g.rect(8, 4, 7, 5, 0.5);
        g.rect(7, 13, 10, 7, 0.5);
        break;
    case Glyph::SourceImage:
    case Glyph::KeepSource:
        g.rect(3, 5, 18, 14, 2);
        g.poly({{5, 17}, {10, 11.5}, {14, 15.5}, {16, 13.5}, {19, 16.5}});
        g.dot(16, 9.5, 1.6);
        break;
    case Glyph::CurveNew:
        // A bent page edge with its three curve dots.
        g.curve(3, 17, 7, 5, 17, 5, 21, 17);
        g.line(3, 20.5, 21, 20.5);
        g.dot(3.5, 16.5, 2);
        // Lies near the crown of the curve, whose middle is at (12, 8): y is (17 + 3 * 5 + 3 * 5 +
        // 17) / 8. A change to the control points has to move this dot as well.
        g.dot(12, 8.2, 2);
        g.dot(20.5, 16.5, 2);
        break;
    case Glyph::Pen:
        g.poly({{5, 19}, {6, 14.5}, {15.5, 5}, {19, 8.5}, {9.5, 18}}, true);
        g.line(13.5, 7, 17, 10.5);
        break;
    case Glyph::Crop:
        g.poly({{7, 3}, {7, 17}, {21, 17}});
        g.poly({{3, 7}, {17, 7}, {17, 21}});
        break;
    case Glyph::AutoFlat:
    case Glyph::DoublePage:
    case Glyph::Book:
        openBook(g);
        break;
    case Glyph::AdjustAfterFlat:
        g.line(4, 7, 20, 7);
        g.line(4, 12, 20, 12);
        g.line(4, 17, 20, 17);
        g.dot(9, 7, 2.3);
        g.dot(15, 12, 2.3);
        g.dot(11, 17, 2.3);
        break;
    case Glyph::AssistMode:
        g.line(4, 20, 14.5, 9.5);
        g.sparkle(17.5, 6.5, 3.2);
        g.sparkle(9, 5, 1.6);
        g.sparkle(19.5, 15, 1.6);
        break;
    case Glyph::Manual:
        // A frame with its four handles, moved by hand.
        g.rect(5, 5, 14, 14, 0.5);
        // Each handle is 5 units wide and centred on a corner of the frame: 2.5 + 2.5 = 5 and 16.5
        // + 2.5 = 19.
        g.fillRect(2.5, 2.5, 5, 5, 1);
        g.fillRect(16.5, 2.5, 5, 5, 1);
        g.fillRect(2.5, 16.5, 5, 5, 1);
        g.fillRect(16.5, 16.5, 5, 5, 1);
        break;
    case Glyph::Ocr:
        g.corners(3, 3, 21, 21, 5);
        g.line(8, 8, 16, 8);
        g.line(12, 8, 12, 17);
        break;
    case Glyph::Print:
        g.poly({{7, 9}, {7, 4}, {17, 4}, {17, 9}});
        g.rect(3, 9, 18, 8, 2);
        g.rect(7, 14, 10, 6.5, 0.5);
        g.dot(17.5, 11.8, 1);
        break;
    case Glyph::CheckAll:
        g.rect(4, 4, 16, 16, 3);
        g.poly({{8, 12.2}, {11, 15.2}, {16.5, 9}});
        break;
    case Glyph::Remove:
        trashCan(g);
        g.line(9.8, 10.5, 14.2, 16.5);
        g.line(14.2, 10.5, 9.8, 16.5);
        break;
    case Glyph::LoadFiles:
        tray(g);
        g.arrow(12, 3.5, 12, 15);
        break;
    case Glyph::Export:
        tray(g);
        g.arrow(12, 15, 12, 3.5);
        break;
    case Glyph::ExportPart:
        g.rect(4, 3, 11, 15, 1);
        g.line(7, 7.5, 12, 7.5);
        g.line(7, 11, 10, 11);
        g.arrow(11, 15.5, 21, 15.5, 4);
        break;
    case Glyph::ExportAll:
        // Just the left and top edges of the rear sheet, since the unfilled front sheet would not
        // cover the rest.
        g.poly({{4, 15}, {4, 3}, {13, 3}});
        g.rect(7, 6, 11, 14, 1);
        g.arrow(14, 17, 21.5, 9.5, 4);
        break;
    case Glyph::ListView:
        g.line(9, 6, 20, 6);
        g.line(9, 12, 20, 12);
        g.line(9, 18, 20, 18);
        g.dot(4.8, 6, 1.4);
        g.dot(4.8, 12, 1.4);
        g.dot(4.8, 18, 1.4);
        break;
    case Glyph::ThumbnailView:
    case Glyph::Grid:
        g.rect(4, 4, 7, 7, 1.5);
        g.rect(13, 4, 7, 7, 1.5);
        g.rect(4, 13, 7, 7, 1.5);
        g.rect(13, 13, 7, 7, 1.5);
        break;
    case Glyph::MoveTop:
        g.line(5, 4, 19, 4);
        // The tip stops at 8, so the head stays clear of the bar at 4. MoveUp has no bar and can
        // use a longer shaft and a head of 6. The two downward symbols follow the same pattern.
        g.arrow(12, 20, 12, 8);
        break;
    case Glyph::MoveUp:
        g.arrow(12, 20, 12, 5, 6);
        break;
    case Glyph::MoveDown:
        g.arrow(12, 4, 12, 19, 6);
        break;
    case Glyph::MoveBottom:
        g.line(5, 20, 19, 20);
        g.arrow(12, 4, 12, 16);
        break;
    case Glyph::ScanFront:
        g.poly({{9, 6}, {4, 12}, {9, 18}});
        g.line(15, 8, 15, 16);
        g.line(11, 12, 19, 12);
        break;
    case Glyph::ScanAfter:
        // The mirror image of ScanFront about x = 12, plus sign included; keep the two in step.
        g.poly({{15, 6}, {20, 12}, {15, 18}});
        g.line(9, 8, 9, 16);
        g.line(5, 12, 13, 12);
        break;
    case Glyph::ScanReplace:
        // Two arcs of 150 degrees that start half a turn apart, at 100 and 280, leaving a gap of
        // 30 degrees after each head.
        g.arcArrow(12, 12, 7, 100, 150, 3.2);
        g.arcArrow(12, 12, 7, 280, 150, 3.2);
        break;
    case Glyph::Shutter: {
        g.circle(12, 12, 9);
        for (int i = 0; i < 6; ++i) {
            // Each blade edge runs from the rim to a point on an inner circle of radius 3.6, 100
            // degrees further on. The first goes from (21, 12) to about (11.4, 15.5); six steps of
            // 60 degrees complete the turn.
            const double a = qDegreesToRadians(i * 60.0);
            const double b = qDegreesToRadians(i * 60.0 + 100.0);
            g.line(12 + 9 * std::cos(a), 12 + 9 * std::sin(a), 12 + 3.6 * std::cos(b),
                   12 + 3.6 * std::sin(b));
        }
        break;
    }
    case Glyph::RotateVideo:
        g.rect(8, 9.5, 8, 5.5, 1);
        // Leaves the small frame untouched: its furthest corner is 5 units from the centre and the
        // arc has radius 8.
        g.arcArrow(12, 12, 8, 150, -280, 3.2);
        break;
    case Glyph::ReFocus:
        g.corners(3, 4, 21, 20, 4.5);
        g.circle(12, 12, 3.2);
        break;
    case Glyph::Video:
        g.rect(3, 7, 12, 10, 2);
        g.poly({{15, 10.5}, {21, 7}, {21, 17}, {15, 13.5}}, true);
        break;
    case Glyph::StopVideo:
        g.circle(12, 12, 9);
        g.fillRect(8, 8, 8, 8, 1.5);
        break;
    case Glyph::CurveRemoveAll:
        arch(g);
        g.line(9.5, 15, 14.5, 20);
        g.line(14.5, 15, 9.5, 20);
        break;
    case Glyph::CurveAdd:
    case Glyph::CurveRemove:
        arch(g);
        // Sits on the crown of the arch, which passes through (12, 5.9). The short line below is a
        // minus sign, and CurveAdd crosses it at its middle to make a plus.
        g.dot(12, 6.2, 2.4);
        g.line(8.5, 17.5, 15.5, 17.5);
        if (glyph == Glyph::CurveAdd)
            g.line(12, 14, 12, 21);
        break;
    case Glyph::CurveMove:
        // Four arrows from the centre outwards, each 8.5 long, with short heads of 3 so that they
        // fit beside the dot.
        g.arrow(12, 12, 12, 3.5, 3);
        g.arrow(12, 12, 12, 20.5, 3);
        g.arrow(12, 12, 3.5, 12, 3);
        g.arrow(12, 12, 20.5, 12, 3);
        g.dot(12, 12, 2.4);
        break;
    case Glyph::CurveAuto:
        g.curve(3, 18, 8, 8, 14, 8, 19, 16);
        g.dot(3.5, 17.5, 1.8);
        g.dot(11, 10.5, 1.8);
        g.dot(18.5, 15.5, 1.8);
        g.sparkle(18.5, 5.5, 3);
        break;
    case Glyph::CurveFlat: {
        QPainterPath top;
        top.moveTo(3, 8.5);
        top.quadTo(12, 2, 21, 8.5);
        g.path(top);
        g.arrow(12, 8.5, 12, 15.5, 3);
        g.line(3, 19, 21, 19);
        break;
    }
    case Glyph::Hand: {
        // Four fingers as single strokes whose round caps serve as fingertips. The palm below
        // joins the outer two, and the last short line is the thumb.
        g.line(8, 13, 8, 7);
        g.line(11, 12, 11, 4.5);
        g.line(14, 12, 14, 5);
        g.line(17, 13, 17, 7.5);
        QPainterPath palm;
        palm.moveTo(8, 12);
        palm.lineTo(8, 15);
        palm.quadTo(8, 20.5, 13, 20.5);
        palm.quadTo(17.5, 20.5, 17.5, 15.5);
        palm.lineTo(17.5, 12);
        g.path(palm);
        g.poly({{8, 15.5}, {5.2, 12.2}});
        break;
    }
    case Glyph::Cancel:
        g.circle(12, 12, 8.5);
        g.line(9, 9, 15, 15);
        g.line(15, 9, 9, 15);
        break;
    case Glyph::Save:
        g.poly({{5, 12.5}, {10, 17.5}, {19, 7}});
        break;
    case Glyph::Reset:
        // Counter-clockwise from 120 by way of the left, bottom and right to 60 degrees, which
        // leaves an opening of 60 degrees at the top.
        g.arcArrow(12, 12.5, 7.5, 120, 300);
        break;
    case Glyph::ColorPicker:
        g.line(4.5, 19.5, 14, 10);
        g.line(12, 6.5, 17.5, 12);
        g.dot(17.2, 6.8, 3);
        g.line(4.5, 19.5, 3.8, 20.2);
        break;
    case Glyph::IntelligentFill: {
        g.line(4, 20, 11.5, 12.5);
        // A square standing on its corner, built as a path because fillRect can only make upright
        // ones.
        QPainterPath brush;
        brush.moveTo(11, 11);
        brush.lineTo(14, 8);
        brush.lineTo(17, 11);
        brush.lineTo(14, 14);
        brush.closeSubpath();
        g.fill(brush);
        g.sparkle(18.5, 5, 2.6);
        break;
    }
    case Glyph::IntelligentFill2:
        // An area filled by itself: a frame with hatching and a spark.
        g.rect(3, 7, 14, 14, 1.5);
        g.line(3.5, 15.5, 9.5, 9.5);
        g.line(5.5, 19.5, 14.5, 10.5);
        g.line(11, 20, 16.5, 14.5);
        g.sparkle(19, 5, 3);
        break;
    case Glyph::Scs: {
        g.circle(12, 12, 8.5);
        QPainterPath half;
        half.moveTo(12, 3.5);
        // Sweeps clockwise from the top over the right side to the bottom. Closing the path adds
        // the vertical diameter, so the right half is filled. The box matches the circle above: 12
        // - 8.5 = 3.5, and 17 is twice the radius.
        half.arcTo(QRectF(3.5, 3.5, 17, 17), 90, -180);
        half.closeSubpath();
        g.fill(half);
        break;
    }
    case Glyph::WaterMark: {
        QPainterPath drop;
        drop.moveTo(12, 3);
        drop.cubicTo(10, 6.5, 5.5, 10.5, 5.5, 14.5);
        drop.cubicTo(5.5, 18.3, 8.4, 21, 12, 21);
        drop.cubicTo(15.6, 21, 18.5, 18.3, 18.5, 14.5);
        drop.cubicTo(18.5, 10.5, 14, 6.5, 12, 3);
        g.path(drop);
        QPainterPath shine;
        shine.moveTo(9, 14.5);
        shine.quadTo(9, 17.5, 11.5, 18);
        g.path(shine);
        break;
    }
    case Glyph::FillHole:
        g.rect(5, 3, 15, 18, 1.5);
        g.circle(9, 7.5, 1.4);
        g.circle(9, 12, 1.4);
        // The lowest of the three holes is solid, the two above it are open rings.
        g.dot(9, 16.5, 1.6);
        g.line(12.5, 9, 17, 9);
        g.line(12.5, 13, 17, 13);
        break;
    case Glyph::Batch:
        g.poly({{12, 4}, {21, 8.5}, {12, 13}, {3, 8.5}}, true);
        // The lower two layers show only their front edges, because the sheet above hides the rest
        // and nothing is filled to cover it.
        g.poly({{3, 12.5}, {12, 17}, {21, 12.5}});
        g.poly({{3, 16.5}, {12, 21}, {21, 16.5}});
        break;
    case Glyph::PageLeft:
    case Glyph::PageRight:
        g.rect(3, 5, 8.5, 14, 1);
        g.rect(12.5, 5, 8.5, 14, 1);
        break;
    case Glyph::SinglePage:
        g.poly({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}, true);
        g.poly({{14, 3}, {14, 8}, {19, 8}});
        g.line(9, 12, 16, 12);
        g.line(9, 16, 16, 16);
        break;
    case Glyph::Bulb: {
        QPainterPath bulb;
        bulb.moveTo(9, 16);
        bulb.cubicTo(9, 13, 5.5, 12, 5.5, 8.5);
        bulb.cubicTo(5.5, 5, 8.5, 2.5, 12, 2.5);
        bulb.cubicTo(15.5, 2.5, 18.5, 5, 18.5, 8.5);
        bulb.cubicTo(18.5, 12, 15, 13, 15, 16);
        // Closing the path draws the straight neck at y = 16; the two shorter lines beneath it
        // form the base.
        bulb.closeSubpath();
        g.path(bulb);
        g.line(9.5, 18.5, 14.5, 18.5);
        g.line(10.5, 21, 13.5, 21);
        break;
    }
    case Glyph::Warning:
        g.poly({{12, 3}, {21.5, 20}, {2.5, 20}}, true);
        g.line(12, 9, 12, 14);
        g.dot(12, 17, 1.1);
        break;
    }
    // Undoes the translation, the scale, the antialiasing hint and the Pen's settings in one step.
    p.restore();
}

}  // namespace fs::skin
