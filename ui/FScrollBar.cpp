/*
 * Draws a scroll bar widget from a bitmap skin and turns mouse input into scroll messages for the
 * parent. The mouse handlers and the repeat timer hand widget coordinates to m_model, which
 * returns an Effect; Apply then posts the position, repaints and brings the timer in line with the
 * model. paintEvent reads part rectangles and hover state back from the model, so Layout has to
 * follow a change of size. Positions set through SetScrollInfo and its wrappers bypass Apply and
 * so are not posted to the parent.
 */
#include "ui/FScrollBar.h"

#include "platform/Messages.h"
#include "ui/SkinImage.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

FScrollBar::FScrollBar(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is down, and hover could not be
    // followed.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setInterval(m_nRepeatMs);
    connect(&m_timer, &QTimer::timeout, this, &FScrollBar::OnRepeat);
}

FScrollBar::~FScrollBar() { FreeSkin(); }

bool FScrollBar::Create(unsigned style, const QRect& rect, QWidget* parent, unsigned id) {
    setParent(parent);
    setObjectName(QStringLiteral("FScrollBar_Wnd"));
    m_nID = id;
    m_model.SetVertical((style & fs::SBS_VERT) != 0);
    setGeometry(rect);
    // Qt delays the resize event of a hidden widget until it is shown, so the model is laid out
    // here at once.
    m_model.Layout(size());
    // setParent hides the widget, hence the explicit show.
    show();
    return true;
}

bool FScrollBar::SetSkin(const QString& path) {
    QImage img = fs::loadSkinImage(path);
    // Each of the 5 x 4 cells needs at least one pixel. The check comes before FreeSkin so that a
    // failed load keeps the current skin.
    if (img.isNull() || img.width() < 5 || img.height() < 4)
        return false;
    FreeSkin();
    m_skin = img;
    // Integer division: a 52-pixel wide skin gives cells of 10, and its last 2 columns go unused.
    m_sizeCell = QSize(img.width() / 5, img.height() / 4);
    // The grip is copied with white as the transparent colour.
    m_grip = m_skin.copy(4 * m_sizeCell.width(), 0, m_sizeCell.width(), m_skin.height())
                 .convertToFormat(QImage::Format_ARGB32);
    // The test masks out alpha, and writing 0 makes the pixel fully transparent; this needs the
    // ARGB32 format chosen above.
    for (int y = 0; y < m_grip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_grip.scanLine(y));
        for (int x = 0; x < m_grip.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
    }
    update();
    return true;
}

void FScrollBar::FreeSkin() {
    m_skin = QImage();
    m_grip = QImage();
    m_sizeCell = QSize();
}

// A null si changes nothing in the model but still repaints if redraw is set.
bool FScrollBar::SetScrollInfo(const fs::ScrollInfo* si, bool redraw) {
    if (si)
        m_model.SetScrollInfo(*si);
    if (redraw)
        update();
    return true;
}

void FScrollBar::SetRange(int min, int max, bool redraw) {
    fs::ScrollInfo si;
    si.fMask = fs::SIF_RANGE;
    si.nMin = min;
    si.nMax = max;
    SetScrollInfo(&si, redraw);
}

void FScrollBar::SetPage(unsigned page, bool redraw) {
    fs::ScrollInfo si;
    si.fMask = fs::SIF_PAGE;
    si.nPage = page;
    SetScrollInfo(&si, redraw);
}

// Returns the position held before the call.
int FScrollBar::SetPos(int pos, bool redraw) {
    const int old = m_model.GetPos();
    fs::ScrollInfo si;
    si.fMask = fs::SIF_POS;
    si.nPos = pos;
    SetScrollInfo(&si, redraw);
    return old;
}

// Carries out what the model asks for after an input event or timer tick. A reported position of 0
// is posted too, since the test is for presence, not value.
void FScrollBar::Apply(const fs::ScrollModel::Effect& e) {
    if (e.report) {
        const unsigned msg = m_model.IsHorizontal() ? fs::WM_HSCROLL : fs::WM_ScrollPosChanged;
        fs::PostMessage(parentWidget(), msg, static_cast<quintptr>(*e.report), 0);
    }
    if (e.repaint)
        update();
    SyncTimer();
}

// Starts the timer only when it is idle: restarting it on each mouse move would keep pushing the
// next repeat back. A changed m_nRepeatMs takes effect at the next start.
void FScrollBar::SyncTimer() {
    if (m_model.TimerOn() && !m_timer.isActive()) {
        m_timer.start(m_nRepeatMs);
    } else if (!m_model.TimerOn() && m_timer.isActive()) {
        m_timer.stop();
    }
}

// The cursor is polled because a button held still produces no mouse events.
void FScrollBar::OnRepeat() { Apply(m_model.Tick(mapFromGlobal(QCursor::pos()))); }

void FScrollBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_model.Layout(size());
}

void FScrollBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    Apply(m_model.Press(e->position().toPoint()));
}

void FScrollBar::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second click of a double click is one more press.
    mousePressEvent(e);
}

void FScrollBar::mouseMoveEvent(QMouseEvent* e) {
    Apply(m_model.Move(e->position().toPoint(), (e->buttons() & Qt::LeftButton) != 0));
}

void FScrollBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(e);
    Apply(m_model.Release(e->position().toPoint()));
}

void FScrollBar::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    // While a part is pressed the model is not told of the leave, so a drag can go on outside the
    // bar.
    if (m_model.PressedPart() == SP_None)
        Apply(m_model.Leave());
}

QRect FScrollBar::Cell(int column, int row) const {
    return QRect(column * m_sizeCell.width(), row * m_sizeCell.height(), m_sizeCell.width(),
                 m_sizeCell.height());
}

void FScrollBar::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    dc.fillRect(rect(), Qt::black);
    if (m_skin.isNull())
        return;
    // One part at most is highlighted: with the thumb hovered in row 1, rowOf gives 1 for the
    // thumb and 0 for both arrows. The track stays on row 0.
    const int hoverPart = m_model.HoverPart();
    const int hoverRow = m_model.HoverState();
    auto rowOf = [&](int part) { return hoverPart == part ? hoverRow : 0; };

    dc.drawImage(m_model.Arrow1(), m_skin, Cell(0, rowOf(SP_Arrow1)));
    dc.drawImage(m_model.Arrow2(), m_skin, Cell(1, rowOf(SP_Arrow2)));
    dc.drawImage(m_model.Track(), m_skin, Cell(3, 0));

    // The thumb in three slices, so that its 5-pixel ends keep their shape.
    const QRect th = m_model.Thumb();
    const QRect cell = Cell(2, rowOf(SP_Thumb));
    const int cap = 5;
    const int along = m_model.IsHorizontal() ? th.width() : th.height();
    if (along < 2 * cap || th.isEmpty()) {
        // Too short for its ends (a bar smaller than its arrows): the cell stretched.
        if (!th.isEmpty())
            dc.drawImage(th, m_skin, cell);
    } else if (m_model.IsHorizontal()) {
        // The ends are copied at 5 pixels and the middle takes up the stretch: a 40-pixel thumb
        // splits into 5, 30 and 5. Far edges use left + width because QRect::right() is one less.
        dc.drawImage(QRect(th.left(), th.top(), cap, th.height()), m_skin,
                     QRect(cell.left(), cell.top(), cap, cell.height()));
        dc.drawImage(QRect(th.left() + cap, th.top(), th.width() - 2 * cap, th.height()), m_skin,
                     QRect(cell.left() + cap, cell.top(), cell.width() - 2 * cap, cell.height()));
        dc.drawImage(QRect(th.left() + th.width() - cap, th.top(), cap, th.height()), m_skin,
                     QRect(cell.left() + cell.width() - cap, cell.top(), cap, cell.height()));
    } else {
        dc.drawImage(QRect(th.left(), th.top(), th.width(), cap), m_skin,
                     QRect(cell.left(), cell.top(), cell.width(), cap));
        dc.drawImage(QRect(th.left(), th.top() + cap, th.width(), th.height() - 2 * cap), m_skin,
                     QRect(cell.left(), cell.top() + cap, cell.width(), cell.height() - 2 * cap));
        dc.drawImage(QRect(th.left(), th.top() + th.height() - cap, th.width(), cap), m_skin,
                     QRect(cell.left(), cell.top() + cell.height() - cap, cell.width(), cap));
    }

    // The grip: one cell centred on the thumb.
    QRect grip = th;
    // m_grip holds just the grip column, so x is 0, while its rows match the skin's and follow the
    // thumb's state.
    const QRect gripCell(0, rowOf(SP_Thumb) * m_sizeCell.height(), m_sizeCell.width(),
                         m_sizeCell.height());
    if (m_model.IsHorizontal()) {
        // setLeft keeps the right edge and so alters the width; setWidth must come after it. A
        // 60-pixel thumb with a 20-pixel cell puts the grip 20 pixels in.
        grip.setLeft(th.left() + (th.width() - m_sizeCell.width()) / 2);
        grip.setWidth(m_sizeCell.width());
    } else {
        grip.setTop(th.top() + (th.height() - m_sizeCell.height()) / 2);
        grip.setHeight(m_sizeCell.height());
    }
    dc.drawImage(grip, m_grip, gripCell);
}
