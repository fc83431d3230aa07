#pragma once
// Skins over the native scroll bars of a tree: CScrollBarEx paints fourteen small bitmaps over one
// scroll bar of a scroll area (mouse input passes through to the real bar underneath), and
// CScrollBarTree is a tree control carrying one over each of its bars.

#include <QRect>
#include <QSize>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractScrollArea;
class QScrollBar;

namespace fs {

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;

// The bitmaps of the tree bars, by their ids.
enum TreeBarBitmap {
    kTreeVArrowDown = 1026,
    kTreeVArrowUp = 1027,
    kTreeVTrack = 1028,
    kTreeVThumbTop = 1029,
    kTreeVThumbBottom = 1030,
    kTreeVThumbMiddle = 1031,
    kTreeVGrip = 1032,
    kTreeHArrowLeft = 1033,
    kTreeHArrowRight = 1034,
    kTreeHThumbMiddle = 1035,
    kTreeHThumbLeft = 1036,
    kTreeHGrip = 1037,
    kTreeHThumbRight = 1038,
    kTreeHTrack = 1039,
};

// The file of a tree-bar bitmap below the skin folder ("ScrollBarTree/1027.bmp").
QString treeBarBitmapPath(int id);

// What the system says about the covered bar: its size, the arrow button size across and along
// the bar, and the thumb's start and end along the bar.
struct TreeBarInfo {
    QSize bar;
    int arrowAcross = 0;
    int arrowAlong = 0;
    int thumbStart = 0;
    int thumbEnd = 0;
};

struct TreeBarPiece {
    int id;
    QRect rect;
};

// Where each bitmap is stretched to; bitmapSize gives a bitmap's own size. A bar shorter than
// 46 pixels shows no thumb; one shorter than two arrows gets two arrows of (length - 1) / 2.
std::vector<TreeBarPiece> treeBarPieces(bool vertical, const TreeBarInfo& info,
                                        const std::function<QSize(int)>& bitmapSize);

// The size each bitmap is drawn for (15 x 15 arrows, 15 x 4 track and thumb parts, 15 x 8 grip,
// and the same turned for the horizontal bar).
QSize treeBarBitmapSize(int id);

}  // namespace fs

class CScrollBarEx : public QWidget {
    Q_OBJECT
public:
    CScrollBarEx();

    // Lays the skin over the target's horizontal (SB_HORZ) or vertical (SB_VERT) bar.
    bool Attach(QAbstractScrollArea* target, int bar);
    // Follows the bar's current place and repaints.
    void UpdatePosition();

    QAbstractScrollArea* m_pTarget = nullptr;
    int m_nBar = fs::SB_HORZ;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QScrollBar* Bar() const;
    fs::TreeBarInfo Info() const;
};

class CScrollBarTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CScrollBarTree(QWidget* parent = nullptr);

    CScrollBarEx m_sbHorz;
    CScrollBarEx m_sbVert;
};
