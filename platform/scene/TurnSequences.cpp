// Page-turning sequences: a timeline of the sheet's angle and the hand's place, rendered at any
// moment, with the disturbances of a real camera laid over the picture.

#include "platform/scene/TurnSequences.h"

#include "platform/scene/TurningBook.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <numbers>

namespace fs::scene {

namespace {


// ---- the timeline ----------------------------------------------------------------------------

// Where the hand is: finger tips in book millimetres, pointing along an angle in the book's plane
// (0 to the right, 90 down the page).
struct HandPose {
    // When false the other fields mean nothing and no hand is drawn.
    bool present = false;
    bool onSheet = false;      // the tips hold the turning sheet's outer edge
    // A fixed angle keeps the hand where the sheet was after the sheet has moved on or been
    // counted as laid.
    double sheetAngle = -1;    // onSheet: at this angle of the sheet (< 0: where the sheet is now)
    // x runs from the spine, positive over the right page and negative over the left; y runs down
    // the page and z is the height. While onSheet is set, all four are replaced when the pose is
    // resolved.
    double x = 0, y = 0, z = 0, dirDeg = 200;
};

struct Moment {
    // A landed sheet is counted here with angle back at 0, so the angle then belongs to the sheet
    // after it.
    int turned = 0;        // sheets already laid on the left
    double angle = 0;      // the next sheet
    HandPose hand;
};

enum class Ease { Linear, Smooth, Fall };

// The clamp lets callers pass times before the start or past the end: the motion then stays at its
// first or last position. At a quarter of the time Smooth has covered about 0.16 of the way; at
// half the time Fall has covered 0.25.
double ease(Ease e, double s) {
    s = std::clamp(s, 0.0, 1.0);
    switch (e) {
    case Ease::Linear: return s;
    case Ease::Smooth: return s * s * (3 - 2 * s);
    case Ease::Fall: return s * s;  // let go: speeding up as it falls
    }
    return s;
}

struct Segment {
    double start = 0, length = 0;
    // May be shorter than the segment; the sheet then waits at its final angle while the hand goes
    // on moving.
    double sheetLength = 0;  // the sheet's move takes this long from the segment's start
    // The number of turned sheets is taken from the start moment alone, so it can change only from
    // one segment to the next, never within one.
    Moment from, to;
    Ease handEase = Ease::Smooth, sheetEase = Ease::Smooth;
    TurnPhase phase = TurnPhase::Resting;
    // Becomes the opposite of the truth's stable flag. A hand holding still is not moving, even
    // with a sheet held upright.
    bool moving = false;
};

// The places a hand goes to, for a book of page width W and height H (millimetres).
struct Places {
    HandPose home, homeLow, grip, touch, far;
};

// Lays the actions end to end as segments without gaps, starting at 0, and is not changed after
// construction. A moment is found by searching the start times.
class Timeline {
public:
    // The geometry is used only to work out the places in millimetres and is not kept. The places
    // must exist before build() copies them into segments.
    Timeline(const TurnSequenceSpec& spec, const BookGeometry& g) : m_spec(spec) {
        const double W = g.pageWidthMm, H = g.pageHeightMm;
        auto onRight = [&](double arc, double y, double lift, double dir) {  // on the right page
            HandPose p;
            p.present = true;
            // The arc is measured along the paper, so the curved resting sheet tells where that
            // point lies across the book. For a 148 mm page the grip is 144 / 148 = 0.97 of the
            // way out.
            p.x = g.sheet(arc / W, 0).x();
            p.y = y;
            p.z = g.surface(p.x) + lift;
            p.dirDeg = dir;
            return p;
        };
        // Heights here are absolute, because these places lie beyond the book or high above it,
        // where no page surface is to be followed.
        auto away = [](double x, double y, double z, double dir) {
            HandPose p;
            p.present = true;
            p.x = x, p.y = y, p.z = z, p.dirDeg = dir;
            return p;
        };
        m_places.home = away(W + 260, H + 90, 70, 200);
        m_places.homeLow = away(0.2 * W, H + 330, 70, 250);
        // Height on the page, lift and direction equal those of a hand on the sheet, so the switch
        // from gripping to holding moves the tips only by the 4 mm to the outer edge.
        m_places.grip = onRight(W - 4, 0.72 * H, 4, 200);
        m_places.touch = onRight(0.55 * W, 0.5 * H, 3, 205);
        m_places.far = away(-(W + 330), -0.2 * H, 90, 195);
        m_restOnLaid = onRight(W - 35, 0.7 * H, 2, 200);
        // Only x is mirrored. The direction stays 200 degrees, so the hand lies on the left page
        // but still reaches over from the right.
        m_restOnLaid.x = -m_restOnLaid.x;
        build();
    }

    double duration() const { return m_end; }
    int turns() const { return m_turns; }

    // The segment of a moment and how far into it.
    const Segment& at(double t, double* into) const {
        // Finds the first segment starting after t and steps back one, so a moment exactly on a
        // border belongs to the later segment. With starts 0, 1.2 and 1.8, t = 1.5 gives the
        // second segment, 0.3 seconds in. Times outside the timeline give the first or last
        // segment, and ease() limits the rest.
        auto it = std::upper_bound(m_segments.begin(), m_segments.end(), t,
                                   [](double v, const Segment& s) { return v < s.start; });
        const Segment& s = it == m_segments.begin() ? m_segments.front() : *std::prev(it);
        *into = t - s.start;
        return s;
    }

private:
    // A pace of 2 halves the times. The floor prevents a division by zero and limits the
    // stretching to twentyfold. The rests between actions are not scaled.
    double scaled(double seconds) const { return seconds / std::max(0.05, m_spec.pace); }

    void add(double length, const Moment& from, const Moment& to, TurnPhase phase, bool moving,
             Ease handEase = Ease::Smooth, Ease sheetEase = Ease::Smooth, double sheetLength = -1) {
        Segment s;
        s.start = m_end;
        // A minimum length keeps the start times strictly rising for the search and gives later
        // divisions a divisor above zero.
        s.length = std::max(1e-3, length);
        // A negative value means the sheet moves for as long as the segment lasts.
        s.sheetLength = sheetLength < 0 ? s.length : std::max(1e-3, sheetLength);
        s.from = from;
        s.to = to;
        s.handEase = handEase;
        s.sheetEase = sheetEase;
        s.phase = phase;
        s.moving = moving;
        m_segments.push_back(s);
        m_end += s.length;
    }
    // The hand holding still (or the book alone when the hand is absent).
    void hold(double length, const Moment& m, TurnPhase phase) { add(length, m, m, phase, false); }

    Moment book(int turned, double angle = 0, HandPose hand = {}) const {
        Moment m;
        m.turned = turned;
        m.angle = angle;
        m.hand = hand;
        return m;
    }
    // Leaves the position unset, because it depends on the sheet's angle at the moment shown;
    // handAt() fills it in.
    static HandPose sheetHand(double atAngle = -1) {
        HandPose p;
        p.present = true;
        p.onSheet = true;
        p.sheetAngle = atAngle;
        return p;
    }

    // k counts the sheets already laid. Each action starts and ends with the book at rest and no
    // hand in the segment, so actions can follow one another in any order.
    void build() {
        const Places& P = m_places;
        int k = 0;
        // Guarantees at least one segment even without actions, which the search relies on.
        hold(m_spec.restSeconds, book(k), TurnPhase::Resting);
        int index = 0;
        for (TurnAction a : m_spec.actions) {
            // Hands leave in turns to the right and down towards the reader.
            const HandPose& exit = index++ % 2 == 0 ? P.home : P.homeLow;
            const HandPose grip = P.grip;
            switch (a) {
            case TurnAction::Turn:
            case TurnAction::PinchTurn:
            case TurnAction::RestOnPage:
            case TurnAction::HeldUpright:
            case TurnAction::SlowLift: {
                add(scaled(0.6), book(k, 0, P.home), book(k, 0, grip), TurnPhase::HandApproaching, true);
                if (a == TurnAction::PinchTurn)
                    hold(scaled(0.8), book(k, 0, grip), TurnPhase::HandApproaching);
                // The angle the sheet has already reached when the final sweep begins.
                double from = 0;
                if (a == TurnAction::SlowLift) {
                    hold(scaled(0.2), book(k, 0, grip), TurnPhase::HandApproaching);
                    // Thirty degrees in three seconds at an even speed, so neighbouring frames
                    // differ very little.
                    add(scaled(3.0), book(k, 0, sheetHand()), book(k, 30, sheetHand()), TurnPhase::Turning,
                        true, Ease::Linear, Ease::Linear);
                    from = 30;
                }
                if (a == TurnAction::HeldUpright) {
                    add(scaled(0.45), book(k, 0, sheetHand()), book(k, 90, sheetHand()), TurnPhase::Turning, true);
                    hold(scaled(1.2), book(k, 90, sheetHand()), TurnPhase::Turning);
                    from = 90;
                }
                // The time shrinks with the angle left to cover: 0.9 s from 0, 0.75 s from 30 and
                // 0.45 s from 90 degrees, before pace.
                add(scaled(0.9 * (180 - from) / 180), book(k, from, sheetHand()), book(k, 180, sheetHand()),
                    TurnPhase::Turning, true);
                // Pinned to 180 because the following moments already count the sheet as laid and
                // have angle 0. A hand following the current angle would jump back to the right
                // page.
                HandPose laid = sheetHand(180);
                if (a == TurnAction::RestOnPage) {
                    add(scaled(0.25), book(k + 1, 0, laid), book(k + 1, 0, m_restOnLaid), TurnPhase::HandLeaving, true);
                    hold(scaled(1.6), book(k + 1, 0, m_restOnLaid), TurnPhase::HandLeaving);
                    // The hand now leaves from where it rested, so the withdrawal below starts
                    // without a jump.
                    laid = m_restOnLaid;
                } else {
                    hold(scaled(0.15), book(k + 1, 0, laid), TurnPhase::HandLeaving);  // letting go
                }
                add(scaled(0.55), book(k + 1, 0, laid), book(k + 1, 0, exit), TurnPhase::HandLeaving, true);
                // Raised only after the leaving segments, which therefore name the new state as k
                // + 1.
                ++k;
                ++m_turns;
                hold(m_spec.restSeconds, book(k), TurnPhase::Settled);
                break;
            }
            case TurnAction::TouchOnly:
                add(scaled(0.6), book(k, 0, P.home), book(k, 0, P.touch), TurnPhase::HandApproaching, true);
                hold(scaled(1.0), book(k, 0, P.touch), TurnPhase::HandApproaching);
                add(scaled(0.5), book(k, 0, P.touch), book(k, 0, exit), TurnPhase::HandLeaving, true);
                hold(m_spec.restSeconds, book(k), TurnPhase::Resting);
                break;
            case TurnAction::PassOver:
                // An even speed, without slowing above the book: the hand crosses both pages and
                // ends beyond the left one.
                add(scaled(0.9), book(k, 0, P.home), book(k, 0, P.far), TurnPhase::HandApproaching, true,
                    Ease::Linear);
                add(scaled(0.8), book(k, 0, P.far), book(k, 0, exit), TurnPhase::HandLeaving, true, Ease::Linear);
                hold(m_spec.restSeconds, book(k), TurnPhase::Resting);
                break;
            case TurnAction::FallBack: {
                // Short of upright, so the sheet drops back to the right. The hand's start is
                // pinned to this angle, or it would follow the falling page; the page lands after
                // 0.35 s while the hand needs 0.6 s. Neither k nor the turn count changes.
                const double top = 75;
                add(scaled(0.6), book(k, 0, P.home), book(k, 0, grip), TurnPhase::HandApproaching, true);
                add(scaled(0.6), book(k, 0, sheetHand()), book(k, top, sheetHand()), TurnPhase::Turning, true);
                // Let go: the hand draws back while the page drops.
                add(scaled(0.6), book(k, top, sheetHand(top)), book(k, 0, exit), TurnPhase::HandLeaving, true,
                    Ease::Smooth, Ease::Fall, scaled(0.35));
                hold(m_spec.restSeconds, book(k), TurnPhase::Resting);
                break;
            }
            }
        }
    }

    TurnSequenceSpec m_spec;
    Places m_places;
    HandPose m_restOnLaid;
    std::vector<Segment> m_segments;
    double m_end = 0;
    int m_turns = 0;
};

// ---- the hand --------------------------------------------------------------------------------

struct Capsule {
    // A thick stroke with round ends: the centre line from a to b and the radius around it.
    QPointF a, b;
    double r = 0;
};

// A hand and forearm in picture pixels: finger tips at tip, pointing along dir (unit vector).
struct HandShape {
    std::vector<Capsule> fingers;
    Capsule thumb, arm;
    QPointF palm;
    cv::Size2d palmAxes;
    double palmAngleDeg = 0;
};

// Lays out the hand in millimetres and scales it by ppm, pixels per millimetre, which already
// includes the size of the hand. dir must have length 1, or the lengths would be scaled a second
// time.
HandShape handShape(QPointF tip, QPointF dir, double ppm) {
    const QPointF n(-dir.y(), dir.x());
    // Distances along run backwards from the tips towards the forearm, so 60 means 60 mm behind
    // the tip.
    auto at = [&](double along, double across) { return tip - dir * (along * ppm) + n * (across * ppm); };
    HandShape h;
    // How far each finger ends behind the foremost one. The second finger has 0 and so touches the
    // given tip.
    const double reach[4] = {4, 0, 1, 6};
    const double offs[4] = {-13.5, -4.5, 4.5, 13.0};
    for (int f = 0; f < 4; ++f)
        h.fingers.push_back({at(reach[f], offs[f]), at(reach[f] + 60, offs[f] * 1.1), 4.4 * ppm});
    h.thumb = {at(70, -30), at(105, -38), 5.2 * ppm};
    // With a half-length of 42 mm the palm begins 53 mm behind the tip, while the fingers reach
    // back to between 60 and 66 mm, so they overlap and no gap shows.
    h.palm = at(95, 0);
    h.palmAxes = cv::Size2d(42 * ppm, 36 * ppm);
    h.palmAngleDeg = std::atan2(dir.y(), dir.x()) * 180 / std::numbers::pi;
    h.arm = {at(150, 0), at(900, 0), 32 * ppm};
    return h;
}

cv::Point ipt(QPointF p) { return cv::Point(cvRound(p.x()), cvRound(p.y())); }

// Paints the shape: each part in its colour with a darker rim, or, with a one-channel image, 255
// where the shape is.
void paintHand(cv::Mat& img, const HandShape& h, const HandStyle& style) {
    // The channel count alone selects the mode. A mask ignores the colours and is drawn without
    // smoothed edges or rims, so its pixels are either untouched or 255.
    const bool mask = img.channels() == 1;
    auto colour = [mask](const QColor& c, double f) {
        return mask ? cv::Scalar(255) : cv::Scalar(c.blue() * f, c.green() * f, c.red() * f);
    };
    const int aa = mask ? cv::LINE_8 : cv::LINE_AA;
    auto capsule = [&](const Capsule& c, const QColor& col) {
        const int r = std::max(1, cvRound(c.r));
        // The dark stroke has the full width and a narrower bright one covers its middle. A radius
        // of 20 gives 40 and 35 pixels, leaving a rim of 2.5 on either side.
        cv::line(img, ipt(c.a), ipt(c.b), colour(col, 0.78), 2 * r, aa);
        if (!mask)
            cv::line(img, ipt(c.a), ipt(c.b), colour(col, 1.0), std::max(1, 2 * r - std::max(2, r / 4)), aa);
    };
    // Later parts cover earlier ones: the palm hides the end of the sleeve, and the fingers and
    // thumb lie over the palm with their rims visible.
    capsule(h.arm, style.sleeve);
    const cv::Size axes(std::max(1, cvRound(h.palmAxes.width)), std::max(1, cvRound(h.palmAxes.height)));
    const cv::Size inner(std::max(1, axes.width - std::max(2, axes.width / 14)),
                         std::max(1, axes.height - std::max(2, axes.height / 14)));
    cv::ellipse(img, ipt(h.palm), axes, h.palmAngleDeg, 0, 360, colour(style.colour, 0.78), cv::FILLED, aa);
    if (!mask)
        cv::ellipse(img, ipt(h.palm), inner, h.palmAngleDeg, 0, 360, colour(style.colour, 1.0), cv::FILLED, aa);
    for (const Capsule& f : h.fingers)
        capsule(f, style.colour);
    capsule(h.thumb, style.colour);
}

// Eight points around each end, 45 degrees apart. Their order does not matter because the callers
// take the convex hull.
std::vector<cv::Point2f> capsulePoints(const Capsule& c) {
    std::vector<cv::Point2f> pts;
    for (QPointF p : {c.a, c.b})
        for (int k = 0; k < 8; ++k) {
            const double a = k * std::numbers::pi / 4;
            pts.emplace_back(static_cast<float>(p.x() + std::cos(a) * c.r), static_cast<float>(p.y() + std::sin(a) * c.r));
        }
    return pts;
}

// Outlines of the hand and of the forearm (two convex polygons).
std::array<std::vector<cv::Point2f>, 2> handOutlines(const HandShape& h) {
    // Fingers, thumb and palm go into one hull, which also covers the gaps between the fingers.
    // The forearm stays separate, so that both outlines are convex, as the intersection with the
    // picture needs.
    std::vector<cv::Point2f> hand;
    for (const Capsule& f : h.fingers) {
        const auto p = capsulePoints(f);
        hand.insert(hand.end(), p.begin(), p.end());
    }
    const auto t = capsulePoints(h.thumb);
    hand.insert(hand.end(), t.begin(), t.end());
    const double ang = h.palmAngleDeg * std::numbers::pi / 180;
    const QPointF u(std::cos(ang), std::sin(ang)), v(-std::sin(ang), std::cos(ang));
    for (int k = 0; k < 16; ++k) {
        const double a = k * std::numbers::pi / 8;
        const QPointF p = h.palm + u * (std::cos(a) * h.palmAxes.width) + v * (std::sin(a) * h.palmAxes.height);
        hand.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()));
    }
    std::array<std::vector<cv::Point2f>, 2> out;
    cv::convexHull(hand, out[0]);
    cv::convexHull(capsulePoints(h.arm), out[1]);
    return out;
}

// The part of a convex outline inside the picture, in pixels.
double areaInside(const std::vector<cv::Point2f>& outline, QSize size) {
    const std::vector<cv::Point2f> frame{{0, 0}, {static_cast<float>(size.width()), 0},
                                         {static_cast<float>(size.width()), static_cast<float>(size.height())},
                                         {0, static_cast<float>(size.height())}};
    std::vector<cv::Point2f> common;
    // The last argument makes an outline lying wholly inside the picture count in full. Without
    // any overlap the result is 0.
    return std::max(0.0, static_cast<double>(cv::intersectConvexConvex(outline, frame, common, true)));
}

// The hand over the picture with a soft shadow on the book beneath it; lift: the hand's height
// over the page, in picture pixels.
void drawHandOver(cv::Mat& img, const HandShape& shape, const HandStyle& style, double lift) {
    // The shadow is soft: drawn and blurred at a quarter of the size.
    const double q = 4;
    // Rounding up keeps at least one pixel in each direction for very small pictures.
    cv::Mat small(cvCeil(img.rows / q), cvCeil(img.cols / q), CV_8UC1, cv::Scalar(0));
    HandShape shadow = shape;
    // The higher the hand, the further its shadow moves right and down: a lift of 50 pixels gives
    // 19 and 26. Positions and radii are then divided by q to fit the small image.
    const QPointF offset(4 + 0.3 * lift, 6 + 0.4 * lift);
    for (Capsule* c : {&shadow.arm, &shadow.thumb}) {
        c->a = (c->a + offset) / q;
        c->b = (c->b + offset) / q;
        c->r /= q;
    }
    for (Capsule& c : shadow.fingers) {
        c.a = (c.a + offset) / q;
        c.b = (c.b + offset) / q;
        c.r /= q;
    }
    shadow.palm = (shadow.palm + offset) / q;
    shadow.palmAxes = shadow.palmAxes / q;
    paintHand(small, shadow, style);
    // The blur also grows with the lift: 50 pixels give (3 + 6) / 4 = 2.25 at the small size,
    // which is 9 in the full picture.
    cv::GaussianBlur(small, small, cv::Size(), std::max(0.7, (3 + 0.12 * lift) / q));
    // What the shadow leaves of the light, 255 for all of it.
    small.convertTo(small, CV_8U, -0.35, 255);
    cv::Mat keep;
    cv::resize(small, keep, img.size(), 0, 0, cv::INTER_LINEAR);
    cv::merge(std::vector<cv::Mat>(3, keep), keep);
    // The factor brings 255 back to 1. In full shadow keep is 166, so about 65 percent of the
    // light remains.
    cv::multiply(img, keep, img, 1 / 255.0);
    // Painted after the shadow, which would otherwise darken the hand itself.
    paintHand(img, shape, style);
}

// Slow, smooth wobble in -1..1 for camera shake, the same at any frame rate.
double wobble(double t, double phase) {
    // The weights add up to 1, which keeps the sum within its range. Different phases give
    // independent movements for the two directions.
    return 0.5 * std::sin(2 * std::numbers::pi * 1.7 * t + phase) + 0.3 * std::sin(2 * std::numbers::pi * 4.3 * t + 2.1 * phase) +
           0.2 * std::sin(2 * std::numbers::pi * 7.9 * t + 3.7 * phase);
}

// A hand's tremor in -1..1: a few hertz, never quite periodic.
double tremble(double t, double phase) {
    return 0.6 * std::sin(2 * std::numbers::pi * 8.3 * t + phase) + 0.4 * std::sin(2 * std::numbers::pi * 11.1 * t + 1.7 * phase);
}

}  // namespace

// ---- the scene -------------------------------------------------------------------------------

bool turnsPage(TurnAction action) {
    // Must agree with Timeline::build(), where the same five actions raise the turn count and the
    // other three leave it alone.
    switch (action) {
    case TurnAction::Turn:
    case TurnAction::PinchTurn:
    case TurnAction::RestOnPage:
    case TurnAction::HeldUpright:
    case TurnAction::SlowLift:
        return true;
    case TurnAction::TouchOnly:
    case TurnAction::PassOver:
    case TurnAction::FallBack:
        return false;
    }
    return false;
}

// Each row gives size, skin or glove colour, and sleeve colour. seededTurnSequence() picks by
// index, so a change in order or number changes the hands of existing seeds.
std::vector<HandStyle> sampleHands() {
    return {
        {1.0, QColor(224, 178, 150), QColor(52, 60, 84)},    // light skin, dark blue sleeve
        {1.0, QColor(188, 128, 96), QColor(150, 150, 146)},  // medium skin, grey sleeve
        {1.05, QColor(104, 68, 50), QColor(200, 196, 188)},  // dark skin, light sleeve
        {0.72, QColor(232, 190, 165), QColor(190, 60, 60)},  // a child's hand, red sleeve
        {1.25, QColor(200, 150, 118), QColor(40, 40, 44)},   // a large hand, black sleeve
        {1.0, QColor(214, 214, 208), QColor(70, 70, 74)},    // white cotton glove
        {1.0, QColor(34, 34, 38), QColor(34, 34, 38)},       // black glove and sleeve
        {1.0, QColor(80, 120, 205), QColor(200, 200, 205)},  // blue nitrile glove
    };
}

// Draws book, hand, pace, disturbances and actions from one generator in a fixed order; a new draw
// placed in the middle alters everything after it. The frame rate is only stored and does not
// influence the draws.
TurnSequenceSpec seededTurnSequence(uint64_t seed, bool illustrated, double fps) {
    // The two constants start plain and illustrated books differently, so the same seed gives
    // unrelated sequences for them.
    std::mt19937_64 rng(seed * 0xD1B54A32D192ED03ull + (illustrated ? 0x5bd1e995 : 0x27d4eb2f));
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    // Moves each channel by at most the given amount either way; with 4 a channel of 252 lands
    // between 248 and 255 after the clamp.
    auto jitter = [&](QColor c, int by) {
        return QColor(std::clamp(c.red() + below(2 * by + 1) - by, 0, 255),
                      std::clamp(c.green() + below(2 * by + 1) - by, 0, 255),
                      std::clamp(c.blue() + below(2 * by + 1) - by, 0, 255));
    };
    TurnSequenceSpec s;
    s.fps = fps;
    s.spread = defaultSpread(1000 + seed);
    SpreadSpec& b = s.spread;
    const QSizeF sizes[] = {{148, 210}, {135, 205}, {170, 240}, {210, 280}, {156, 234}};
    const QColor papers[] = {{246, 244, 236}, {238, 228, 204}, {252, 252, 250}, {228, 226, 218}, {242, 236, 222}};
    const QColor tables[] = {{38, 38, 42}, {96, 70, 48}, {70, 72, 76}, {28, 32, 40}, {52, 60, 50}, {120, 110, 96}};
    const QColor covers[] = {{70, 35, 30}, {30, 40, 70}, {20, 20, 22}, {110, 20, 25}, {45, 45, 45}, {150, 130, 90}};
    const QString fonts[] = {"DejaVu Serif", "DejaVu Sans", "DejaVu Serif Condensed"};
    // The limits passed to below() are the lengths of the tables above and must be changed
    // together with them.
    const QSizeF size = sizes[below(5)];
    const QColor paper = jitter(papers[below(5)], 4);
    const QString font = fonts[below(3)];
    const double fontPt = uniform(9, 12.5), margin = uniform(0.08, 0.15);
    for (PageSpec* p : {&b.left, &b.right}) {
        p->sizeMm = size;
        p->paper = paper;
        p->fontFamily = font;
        p->fontPt = fontPt;
        p->margin = margin;
        p->illustrated = illustrated;
    }
    b.table = jitter(tables[below(6)], 6);
    b.cover = jitter(covers[below(6)], 6);
    b.curl = uniform(0.04, 0.14);
    b.gutterRise = uniform(0.07, 0.14);
    b.tiltDeg = uniform(-4, 4);
    b.coverage = uniform(0.78, 0.92);
    b.offset = QPointF(uniform(-0.03, 0.03), uniform(-0.025, 0.025));
    // A multiple of the open book's width: for 148 mm pages the camera stands between 355 and 562
    // mm high.
    b.cameraHeightMm = uniform(1.2, 1.9) * 2 * size.width();
    b.lighting.falloff = uniform(0.1, 0.35);
    b.lighting.lightCentre = QPointF(uniform(0.3, 0.7), uniform(0.3, 0.6));
    b.lighting.brightness = uniform(0.88, 1.05);

    const std::vector<HandStyle> hands = sampleHands();
    s.hand = hands[static_cast<size_t>(below(static_cast<int>(hands.size())))];
    s.hand.size *= uniform(0.9, 1.1);
    s.hand.colour = jitter(s.hand.colour, 10);
    s.hand.sleeve = jitter(s.hand.sleeve, 14);
    s.hand.tremorMm = uniform(0.2, 0.8);

    s.pace = uniform(0.7, 1.3);
    s.restSeconds = uniform(1.2, 2.5);
    // One sequence in three has no flicker at all; the shake below is dropped equally often,
    // independently of it.
    s.disturbance.flicker = below(3) == 0 ? 0 : uniform(0, 0.05);
    s.disturbance.drift = uniform(0, 0.1);
    s.disturbance.shakeMm = below(3) == 0 ? 0 : uniform(0, 0.5);
    s.disturbance.noiseSigma = uniform(2, 5);
    s.disturbance.autoExposure = below(4) != 0;

    const TurnAction turning[] = {TurnAction::Turn, TurnAction::PinchTurn, TurnAction::RestOnPage,
                                  TurnAction::HeldUpright, TurnAction::SlowLift};
    const TurnAction others[] = {TurnAction::TouchOnly, TurnAction::PassOver, TurnAction::FallBack};
    // Three or four turns plus one or two other actions, so four to six in all.
    const int turns = 3 + below(2);
    for (int i = 0; i < turns; ++i)
        s.actions.push_back(turning[below(5)]);
    // n is drawn once, in the loop's initialiser; in the condition it would be drawn again on
    // every pass.
    for (int i = 0, n = 1 + below(2); i < n; ++i)
        s.actions.push_back(others[below(3)]);
    std::shuffle(s.actions.begin(), s.actions.end(), rng);
    return s;
}

struct TurnSequence::Impl {
    TurnSequenceSpec spec;
    TurningBook book;
    std::unique_ptr<Timeline> timeline;
    // Guards both maps below, which change inside const methods, so that frames can be rendered
    // from several threads.
    mutable std::mutex lock;
    mutable std::map<std::array<int, 3>, Rendered> resting;  // width, height, sheets turned
    // Shared pointers let a caller go on using a geometry without holding the lock.
    mutable std::map<std::pair<int, int>, std::shared_ptr<const BookGeometry>> geometries;

    explicit Impl(const TurnSequenceSpec& s) : spec(s), book(s.spread) {
        // The timeline's places depend on the book's shape only, not on the picture size.
        timeline = std::make_unique<Timeline>(spec, book.geometry(QSize(1600, 1200)));
    }

    std::shared_ptr<const BookGeometry> geometry(QSize size) const {
        // Held while the geometry is computed, so each picture size is worked out once even when
        // several threads ask together.
        std::lock_guard g(lock);
        auto& slot = geometries[{size.width(), size.height()}];
        if (!slot)
            slot = std::make_shared<const BookGeometry>(book.geometry(size));
        return slot;
    }

    // The book at a moment; resting books are drawn once per picture size.
    Rendered bookAt(QSize size, int turned, double angle) const {
        // A sheet in the air looks different at each angle, so these pictures are not stored.
        if (angle > 0 && angle < 180)
            return book.render(size, turned, angle);
        // A sheet at 180 degrees is the same as one more sheet laid, so both use one stored
        // picture.
        if (angle >= 180)
            ++turned;
        const std::array<int, 3> key{size.width(), size.height(), turned};
        {
            std::lock_guard g(lock);
            auto it = resting.find(key);
            // Copying a cv::Mat shares its pixels. Without the clone, the hand and the
            // disturbances painted by render() would end up in the stored picture.
            if (it != resting.end())
                return Rendered{it->second.image.clone(), it->second.truth};
        }
        // Drawn without holding the lock, so other threads can go on; two of them may draw the
        // same book, and the later one then replaces the entry.
        Rendered r = book.render(size, turned, 0);
        std::lock_guard g(lock);
        // Bounds the memory: the store holds at most seven pictures, then starts afresh.
        if (resting.size() > 6)
            resting.clear();
        resting[key] = Rendered{r.image.clone(), r.truth};
        return r;
    }

    // The hand's place in millimetres at a moment of a segment.
    HandPose handAt(const Segment& s, double into, double angle, const BookGeometry& g) const {
        auto resolve = [&](HandPose p) {
            if (p.onSheet) {
                // A pinned angle wins over the sheet's current one, which keeps a hand that has
                // let go from following the page.
                const double a = p.sheetAngle >= 0 ? p.sheetAngle : angle;
                // 1.0 is the sheet's outer edge. The point's x is the place across the book and
                // its y is the height, to which 4 mm are added for the tips.
                const QPointF xz = g.sheet(1.0, a);
                p.x = xz.x();
                p.z = xz.y() + 4;
                p.y = 0.72 * g.pageHeightMm;
                p.dirDeg = 200;
            }
            return p;
        };
        // Both ends are resolved at the current angle before blending, so a hand holding the sheet
        // at both ends stays exactly on its edge.
        const HandPose a = resolve(s.from.hand), b = resolve(s.to.hand);
        if (!a.present && !b.present)
            return a;
        if (!a.present || !b.present)
            return a.present ? a : b;
        const double k = ease(s.handEase, into / s.length);
        HandPose p = a;
        p.x = a.x + (b.x - a.x) * k;
        p.y = a.y + (b.y - a.y) * k;
        p.z = a.z + (b.z - a.z) * k;
        // Blended as plain numbers without wrapping at 360, which suits the directions in use, 195
        // to 250 degrees.
        p.dirDeg = a.dirDeg + (b.dirDeg - a.dirDeg) * k;
        return p;
    }

    double angleAt(const Segment& s, double into) const {
        // Divides by the sheet's own length, so the sheet can land before the segment ends.
        return s.from.angle + (s.to.angle - s.from.angle) * ease(s.sheetEase, into / s.sheetLength);
    }

    // The hand drawn where a pose puts it in the picture, or nothing.
    std::optional<HandShape> shapeOf(const HandPose& p, const BookGeometry& g) const {
        if (!p.present)
            return std::nullopt;
        const QPointF tip = g.project(p.x, p.y, p.z);
        const double rad = p.dirDeg * std::numbers::pi / 180;
        // A second point 1 mm ahead of the tips. Its distance from the tip in the picture gives
        // both the direction and the local scale: 6 pixels apart means 6 pixels per millimetre at
        // that place and height.
        const QPointF ahead = g.project(p.x + std::cos(rad), p.y + std::sin(rad), p.z);
        QPointF dir = ahead - tip;
        const double ppm = std::hypot(dir.x(), dir.y());
        // The lower bound avoids a division by zero when both points fall on the same spot.
        dir /= std::max(1e-9, ppm);
        return handShape(tip, dir, ppm * std::max(0.3, spec.hand.size));
    }

    // Fraction of the picture the hand covered a little before t (the exposure lags behind).
    double coverage(double t, QSize size, const BookGeometry& g) const {
        double into = 0;
        // The caller passes a time slightly in the past, which is negative for the first frames;
        // those use the start of the timeline.
        const Segment& s = timeline->at(std::max(0.0, t), &into);
        const auto shape = shapeOf(handAt(s, into, angleAt(s, into), g), g);
        if (!shape)
            return 0;
        double area = 0;
        for (const auto& o : handOutlines(*shape))
            area += areaInside(o, size);
        // Hand and forearm outlines overlap at the wrist and are simply added, so the sum is
        // limited to the whole picture.
        return std::min(1.0, area / (static_cast<double>(size.width()) * size.height()));
    }
};

TurnSequence::TurnSequence(const TurnSequenceSpec& spec) : m(std::make_unique<Impl>(spec)) {}
TurnSequence::~TurnSequence() = default;

double TurnSequence::duration() const { return m->timeline->duration(); }
int TurnSequence::turns() const { return m->timeline->turns(); }
double TurnSequence::seconds(int frame) const { return frame / std::max(1.0, m->spec.fps); }
int TurnSequence::frameCount() const {
    // Rounding down keeps the last frame inside the timeline: 10.25 s at 12 frames per second give
    // 123 frames, the last at 10.17 s. Even a very short sequence has one frame.
    return std::max(1, static_cast<int>(std::floor(duration() * std::max(1.0, m->spec.fps))));
}

Rendered TurnSequence::render(QSize size, int frame, uint64_t noiseSeed) const {
    // Everything below depends on the time rather than the frame number. A frame past the end
    // shows the final state of the last segment.
    const double t = seconds(frame);
    double into = 0;
    const Segment& seg = m->timeline->at(t, &into);
    const double angle = m->angleAt(seg, into);
    const auto g = m->geometry(size);
    Rendered out = m->bookAt(size, seg.from.turned, angle);
    SceneTruth& truth = out.truth;
    truth.phase = seg.phase;
    truth.stable = !seg.moving;
    // At 0 and at 180 no sheet is in the air, and a landed one is already part of the resting
    // book.
    truth.turnAngleDeg = angle > 0 && angle < 180 ? angle : 0;

    HandPose pose = m->handAt(seg, into, angle, *g);
    // Added after the pose is resolved, so a hand holding the sheet trembles as well. The two
    // phases keep x and y from moving in step.
    if (pose.present && m->spec.hand.tremorMm > 0) {
        pose.x += m->spec.hand.tremorMm * tremble(t, 0.7);
        pose.y += m->spec.hand.tremorMm * tremble(t, 2.3);
    }
    if (const auto shape = m->shapeOf(pose, *g)) {
        for (const auto& o : handOutlines(*shape)) {
            // An outline wholly outside the picture is left out of the truth. If that holds for
            // both, drawing is skipped too.
            if (areaInside(o, size) <= 0)
                continue;
            std::vector<QPointF> q;
            for (const cv::Point2f& p : o)
                q.emplace_back(p.x, p.y);
            truth.hands.push_back(q);
        }
        if (!truth.hands.empty())
            drawHandOver(out.image, *shape, m->spec.hand, std::max(0.0, pose.z - g->surface(pose.x)) * g->pxPerMm);
    }

    const Disturbance& d = m->spec.disturbance;
    if (d.shakeMm > 0) {
        const double a = d.shakeMm * g->pxPerMm;
        // A pure shift, applied after the hand is drawn so that hand and book move together. The
        // border pixels are repeated into the strip that the shift uncovers.
        const cv::Matx23d shake(1, 0, a * wobble(t, 0.3), 0, 1, a * wobble(t, 1.9));
        cv::warpAffine(out.image, out.image, cv::Mat(shake), out.image.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    }
    if (d.flicker > 0 || d.drift > 0) {
        // Bands of the lamp's 100 Hz flicker rolling through the picture; colour drifting slowly.
        const double phase = 100.0 * t;
        std::array<double, 3> channel{};
        // The offset of 2.1 radians is about a third of a turn, so the channels rise and fall at
        // different times and the tint changes. A drift of 0.1 moves each by up to 3 percent.
        for (int c = 0; c < 3; ++c)
            channel[c] = 1.0 + 0.3 * d.drift * std::sin(2 * std::numbers::pi * t / 47.0 + 2.1 * c);
        cv::multiply(out.image, cv::Scalar(channel[0], channel[1], channel[2]), out.image);
        for (int y = 0; y < out.image.rows; ++y) {
            cv::Mat row = out.image.row(y);
            // The row shares the picture's memory and keeps its type, so this writes into the
            // picture. At 25 frames per second each step is four whole cycles and the bands stand
            // still; at 30 it is 3.33 and they roll.
            row.convertTo(row, -1, 1.0 + d.flicker * std::sin(2 * std::numbers::pi * (phase + 1.3 * y / out.image.rows)));
        }
    }
    // Works on a copy, so the spec stays unchanged for other frames. The noise level comes from
    // the disturbance and replaces the spread's own.
    Lighting light = m->spec.spread.lighting;
    light.noiseSigma = d.noiseSigma;
    light.brightness *= 1.0 + d.drift * std::sin(2 * std::numbers::pi * t / 61.0);
    // Uses the hand's place a quarter of a second ago, without the tremor. A hand covering 0.4 of
    // the picture then raises the brightness by 10 percent.
    if (d.autoExposure)
        light.brightness *= 1.0 + 0.25 * m->coverage(t - 0.25, size, *g);
    // Noise by the moment, so that the same moment looks the same at any frame rate.
    applyLighting(out.image, light, noiseSeed + static_cast<uint64_t>(std::llround(t * 1000)));
    return out;
}

}  // namespace fs::scene
