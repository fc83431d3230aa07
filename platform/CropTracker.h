#pragma once
// CCropTracker: the geometry of a rectangular frame with eight drag handles and two inner grips,
// kept inside a bounding rectangle. It holds no window and no image: the owner passes mouse
// positions in its own coordinates, moves the frame with the hit code it got, and draws it.
//
// The eight points are stored clockwise from the top-left corner; their codes are the tracker's
// hit codes (kHitTopLeft .. kHitLeft). Rectangles are (left, top, right, bottom) with the right
// and bottom corner coordinates as given; a point is inside when left <= x < right and
// top <= y < bottom.

#include "platform/WinCompat.h"

#include <vector>

class QPainter;

// One drag handle: its anchor point and its hit code (2 to 9).
struct CCropHandlePoint {
    int x = 0;
    int y = 0;
    int code = 0;
};

class CCropTracker {
public:
    // Hit codes.
    static constexpr int kHitNone = 0;
    static constexpr int kHitInside = 1;
    static constexpr int kHitTopLeft = 2;
    static constexpr int kHitTop = 3;
    static constexpr int kHitTopRight = 4;
    static constexpr int kHitRight = 5;
    static constexpr int kHitBottomRight = 6;
    static constexpr int kHitBottom = 7;
    static constexpr int kHitBottomLeft = 8;
    static constexpr int kHitLeft = 9;
    static constexpr int kHitLeftGrip = 10;
    static constexpr int kHitRightGrip = 11;

    static constexpr int kMinGrip = 10;      // narrowest grip, and the grips' start value
    static constexpr int kMinHeight = 10;    // lowest frame
    static constexpr int kGripSize = 10;     // side of a grip's square
    static constexpr int kGripTop = 50;      // grip squares' distance below the frame's top

    CCropTracker() = default;

    // The points (none until a rectangle is set).
    int GetSize() const { return static_cast<int>(m_points.size()); }
    const CCropHandlePoint& GetAt(int i) const { return m_points.at(static_cast<std::size_t>(i)); }

    void RemoveAllPoints() { m_points.clear(); }
    // The eight points of the rectangle: corners, and edge middles at the integer halves.
    void CreatePoints(int left, int top, int right, int bottom);
    // The frame, the bounds, and both grips back to 10.
    void SetRect(const fs::WinRect& frame, const fs::WinRect& bound);
    void SetBoundRect(const fs::WinRect& bound);
    // From the top-left to the bottom-right corner (empty without points).
    fs::WinRect GetFrameRect() const;
    // The handle's square, inside the frame at its corner or edge.
    fs::WinRect GetHandleRect(const CCropHandlePoint& pt) const;
    // The grips' squares (empty without points).
    fs::WinRect GetLeftGripRect() const;
    fs::WinRect GetRightGripRect() const;

    // Handles first (in point order), then the left and the right grip, then inside or outside.
    int HitTest(int x, int y) const;
    // A drag with the hit code: dx, dy the mouse movement since the last call, x, y the mouse.
    void MoveHandle(int code, int dx, int dy, int x, int y);
    // Rubber band of a new frame drawn from the fixed top-left corner.
    void SetDragRect(int left, int top, int right, int bottom);
    // The four edge middles recomputed from the corners.
    void UpdateMidPoints();
    // Pushes the frame back inside the bounds, keeping its size where it fits.
    void Constrain();
    // Constrain, UpdateMidPoints, then the green outline (1 / zoom pixels wide, at least 1).
    // Handles and grips are the owner's to draw. A null painter draws nothing.
    void Draw(QPainter* dc, float zoom);

    int m_nHandleSize = 6;
    int m_nBoundWidth = 0;
    int m_nBoundHeight = 0;
    fs::WinRect m_rcBound;
    int m_nLeftGrip = kMinGrip;
    int m_nRightGrip = kMinGrip;

private:
    enum Index { TL = 0, TM, TR, RM, BR, BM, BL, LM };
    CCropHandlePoint& P(Index i) { return m_points[i]; }
    const CCropHandlePoint& P(Index i) const { return m_points[i]; }

    std::vector<CCropHandlePoint> m_points;
};
