#pragma once
// Small value types that keep the program's stored and compared forms: dialog results,
// 0x00BBGGRR colours, rectangles with exclusive right and bottom edges.

#include <QColor>
#include <QRect>

#include <cstdint>

namespace fs {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xff); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xff); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xff); }

inline QColor toQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF toColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// A rectangle as (left, top, right, bottom) with right and bottom outside it.
struct WinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    friend constexpr bool operator==(const WinRect&, const WinRect&) = default;
};

// The one conversion in each direction; QRect's right()/bottom() are inclusive.
inline QRect toQRect(const WinRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline WinRect toWinRect(const QRect& r) {
    return WinRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

}  // namespace fs
