/*
 * Paints a bitmap skin over a real scroll bar, which goes on doing the scrolling. Attach makes the
 * skin a child of the scroll area and watches the bar and its container; their events lead to
 * UpdatePosition, which keeps the skin on top of the bar. On each paint, Info asks the widget
 * style where thumb and arrows are, treeBarPieces turns that into rectangles, and the cached
 * bitmaps are stretched into them.
 */
#include "ui/ScrollBarTree.h"

#include "ui/SkinImage.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace fs {

QString treeBarBitmapPath(int id) {
    return QStringLiteral("ScrollBarTree/%1.bmp").arg(id);
}

// paintEvent falls back on these sizes when a bitmap is null, so the layout does not depend on the
// files. An unknown id gives an invalid size.
QSize treeBarBitmapSize(int id) {
    switch (id) {
    case kTreeVArrowDown:
    case kTreeVArrowUp:
    case kTreeHArrowLeft:
    case kTreeHArrowRight:
        return {15, 15};
    case kTreeVTrack:
    case kTreeVThumbTop:
    case kTreeVThumbBottom:
    case kTreeVThumbMiddle:
        return {15, 4};
    case kTreeVGrip:
        return {15, 8};
    case kTreeHTrack:
    case kTreeHThumbLeft:
    case kTreeHThumbMiddle:
    case kTreeHThumbRight:
        return {4, 15};
    case kTreeHGrip:
        return {8, 15};
    default:
        return {};
    }
}

// Rectangles are relative to the bar's top left corner, and thumbEnd is one past the thumb's last
// pixel. The order of the list is the painting order: the thumb must follow the track and the grip
// must follow the thumb, or they would be covered.
std::vector<TreeBarPiece> treeBarPieces(bool vertical, const TreeBarInfo& info,
                                        const std::function<QSize(int)>& bitmapSize) {
    std::vector<TreeBarPiece> out;
    const int width = info.bar.width();
    const int height = info.bar.height();
    const int ts = info.thumbStart;
    const int te = info.thumbEnd;
    const int t = info.arrowAcross;  // the thumb is as thick as the line buttons
    if (vertical) {
        const int w = info.arrowAcross;
        int h = info.arrowAlong;
        // Keeps at least one pixel of track between the arrows: at height 20 with 15-pixel arrows,
        // h becomes 9, the arrows start at 0 and 11, and the track gets 2 pixels.
        if (height < 2 * h + 1)
            h = (height - 1) / 2;
        out.push_back({kTreeVArrowUp, QRect(0, 0, w, h)});
        out.push_back({kTreeVArrowDown, QRect(0, height - h, w, h)});
        out.push_back({kTreeVTrack, QRect(0, h, width, height - 2 * h)});
        if (height > 45) {
            const int cTop = bitmapSize(kTreeVThumbTop).height();
            const int cMid = bitmapSize(kTreeVThumbMiddle).height();
            const int cBottom = bitmapSize(kTreeVThumbBottom).height();
            const int cGrip = bitmapSize(kTreeVGrip).height();
            out.push_back({kTreeVThumbTop, QRect(0, ts, t, cTop)});
            // With a thumb from 20 to 60 and parts 4 high, the top covers 20 to 24, the middle 24
            // to 56 and the bottom 56 to 60; an 8-pixel grip starts at 36. A thumb shorter than
            // two parts gives a negative height here, which paintEvent skips.
            out.push_back({kTreeVThumbMiddle, QRect(0, ts + cMid, t, te - ts - 2 * cMid)});
            out.push_back({kTreeVThumbBottom, QRect(0, te - cBottom, t, cBottom)});
            out.push_back({kTreeVGrip, QRect(0, (ts + te) / 2 - cGrip / 2, t, cGrip)});
        }
    } else {
        // The same steps with the axes exchanged; a change to one branch needs its counterpart in
        // the other to keep both bars alike.
        int w = info.arrowAlong;
        const int h = info.arrowAcross;
        if (width < 2 * w + 1)
            w = (width - 1) / 2;
        out.push_back({kTreeHArrowLeft, QRect(0, 0, w, h)});
        out.push_back({kTreeHArrowRight, QRect(width - w, 0, w, h)});
        out.push_back({kTreeHTrack, QRect(w, 0, width - 2 * w, height)});
        if (width > 45) {
            const int cLeft = bitmapSize(kTreeHThumbLeft).width();
            const int cMid = bitmapSize(kTreeHThumbMiddle).width();
            const int cRight = bitmapSize(kTreeHThumbRight).width();
            const int cGrip = bitmapSize(kTreeHGrip).width();
            out.push_back({kTreeHThumbLeft, QRect(ts, 0, cLeft, t)});
            out.push_back({kTreeHThumbMiddle, QRect(ts + cMid, 0, te - ts - 2 * cMid, t)});
            out.push_back({kTreeHThumbRight, QRect(te - cRight, 0, cRight, t)});
            out.push_back({kTreeHGrip, QRect((ts + te) / 2 - cGrip / 2, 0, cGrip, t)});
        }
    }
    return out;
}

namespace {

// The bitmaps are read once and kept for the process (GUI thread only).
const QImage& treeBitmap(int id) {
    // A null image is cached as well, so a bitmap that failed to load is not tried again. Use the
    // returned reference before asking for another id, since an insertion may move the entries.
    static QHash<int, QImage> cache;
    auto it = cache.find(id);
    if (it == cache.end())
        it = cache.insert(id, loadSkinImage(skinFile(treeBarBitmapPath(id))));
    return *it;
}

}  // namespace

}  // namespace fs

CScrollBarEx::CScrollBarEx() : QWidget(nullptr) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It has no parent yet and would appear as a window of its own if shown.
    hide();
}

bool CScrollBarEx::Attach(QAbstractScrollArea* target, int bar) {
    // A refused call leaves an earlier attachment as it was.
    if (!target || (bar != fs::SB_HORZ && bar != fs::SB_VERT))
        return false;
    if (m_pTarget) {
        // Bar() reads m_pTarget and m_nBar, so the old bar has to be released before these are
        // overwritten below.
        QScrollBar* old = Bar();
        old->removeEventFilter(this);
        if (old->parentWidget())
            old->parentWidget()->removeEventFilter(this);
        disconnect(old, nullptr, this, nullptr);
    }
    m_pTarget = target;
    m_nBar = bar;
    // The skin lies over the scroll area as a child of it, above the bar's container. The scroll
    // area shows and hides the container, not the bar: both are watched.
    setParent(target);
    QScrollBar* sb = Bar();
    sb->installEventFilter(this);
    if (sb->parentWidget() && sb->parentWidget() != target)
        sb->parentWidget()->installEventFilter(this);
    // A new value only moves the thumb, so a repaint is enough; a new range can also make the bar
    // appear or vanish, hence UpdatePosition.
    connect(sb, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(sb, &QScrollBar::rangeChanged, this, &CScrollBarEx::UpdatePosition);
    // setParent leaves the skin hidden, and the filters report only later changes, so the first
    // placement is done here.
    UpdatePosition();
    return true;
}

QScrollBar* CScrollBarEx::Bar() const {
    if (!m_pTarget)
        return nullptr;
    return m_nBar == fs::SB_VERT ? m_pTarget->verticalScrollBar()
                                 : m_pTarget->horizontalScrollBar();
}

void CScrollBarEx::UpdatePosition() {
    QScrollBar* sb = Bar();
    if (!sb)
        return;
    // Asks whether the bar would be visible once the target is, so the skin can be set up before
    // the window is shown.
    if (!sb->isVisibleTo(m_pTarget)) {
        hide();
        return;
    }
    // The bar's own position is relative to its container, so it is mapped into the scroll area,
    // the skin's parent.
    setGeometry(QRect(sb->mapTo(m_pTarget, QPoint(0, 0)), sb->size()));
    show();
    // This does not loop back through eventFilter, because the filters sit on the bar and its
    // container, not on the skin.
    raise();
    update();
}

bool CScrollBarEx::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:  // the scroll area raises its bars' containers when it re-lays out
        UpdatePosition();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

// Needs an attached bar; paintEvent checks that first. The option is filled by hand because
// QScrollBar's initStyleOption is protected.
fs::TreeBarInfo CScrollBarEx::Info() const {
    QScrollBar* sb = Bar();
    fs::TreeBarInfo info;
    info.bar = sb->size();
    QStyleOptionSlider opt;
    opt.initFrom(sb);
    opt.subControls = QStyle::SC_All;
    opt.orientation = sb->orientation();
    opt.minimum = sb->minimum();
    opt.maximum = sb->maximum();
    opt.sliderPosition = sb->sliderPosition();
    opt.sliderValue = sb->value();
    opt.singleStep = sb->singleStep();
    opt.pageStep = sb->pageStep();
    opt.upsideDown = false;
    // Added after initFrom, which sets the state afresh.
    if (sb->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    const QRect slider =
        sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, sb);
    const QRect subLine =
        sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, sb);
    if (m_nBar == fs::SB_VERT) {
        info.arrowAcross = sb->width();
        info.arrowAlong = subLine.height();
        info.thumbStart = slider.top();
        // QRect::bottom() would be one less: top 20 and height 40 give 60 here, so thumbEnd -
        // thumbStart is the full length.
        info.thumbEnd = slider.top() + slider.height();
    } else {
        info.arrowAcross = sb->height();
        info.arrowAlong = subLine.width();
        info.thumbStart = slider.left();
        info.thumbEnd = slider.left() + slider.width();
    }
    return info;
}

void CScrollBarEx::paintEvent(QPaintEvent*) {
    if (!Bar())
        return;
    QPainter dc(this);
    const auto pieces = fs::treeBarPieces(m_nBar == fs::SB_VERT, Info(), [](int id) {
        const QImage& img = fs::treeBitmap(id);
        return img.isNull() ? fs::treeBarBitmapSize(id) : img.size();
    });
    for (const fs::TreeBarPiece& p : pieces) {
        const QImage& img = fs::treeBitmap(p.id);
        // A missing bitmap or an empty rectangle is left out, and the real bar shows through
        // there.
        if (!img.isNull() && p.rect.width() > 0 && p.rect.height() > 0)
            dc.drawImage(p.rect, img);
    }
}

CScrollBarTree::CScrollBarTree(QWidget* parent) : QTreeWidget(parent) {
    // The skins are both members and children of the tree. Members are destroyed before the
    // QTreeWidget base, so they have left its child list by the time it deletes its children.
    m_sbHorz.Attach(this, fs::SB_HORZ);
    m_sbVert.Attach(this, fs::SB_VERT);
}
