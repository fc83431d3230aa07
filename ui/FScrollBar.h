#pragma once
// FScrollBar: a scroll bar drawn from one bitmap skin (5 columns: up/left arrow, down/right arrow,
// thumb, track, grip; rows: normal, hover, pressed). It keeps its own scroll information, scrolls
// on clicks with auto-repeat, follows thumb drags and posts every position change to its parent:
// WM_ScrollPosChanged from a vertical bar, WM_HSCROLL from a horizontal one, wParam the position.

#include "ui/ScrollModel.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace fs {
constexpr unsigned SBS_VERT = 0x1;
constexpr unsigned WM_HSCROLL = 0x0114;
}  // namespace fs

class FScrollBar : public QWidget {
    Q_OBJECT
public:
    explicit FScrollBar(QWidget* parent = nullptr);
    ~FScrollBar() override;

    // Places the bar in parent at rect; SBS_VERT in style makes it vertical.
    bool Create(unsigned style, const QRect& rect, QWidget* parent, unsigned id);
    // Loads the skin bitmap; on failure keeps the old one and returns false.
    bool SetSkin(const QString& path);
    void FreeSkin();

    bool SetScrollInfo(const fs::ScrollInfo* si, bool redraw);
    void SetRange(int min, int max, bool redraw);
    void SetPage(unsigned page, bool redraw);
    int SetPos(int pos, bool redraw);
    int GetPos() const { return m_model.GetPos(); }
    int GetRangeMax() const { return m_model.GetRangeMax(); }
    int GetMaxScrollPos() const { return m_model.GetMaxScrollPos(); }
    bool IsHorizontal() const { return m_model.IsHorizontal(); }

    const fs::ScrollModel& Model() const { return m_model; }
    unsigned Id() const { return m_nID; }

    static constexpr int kTimerId = 10001;
    int m_nRepeatMs = 100;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Apply(const fs::ScrollModel::Effect& e);
    void SyncTimer();
    void OnRepeat();
    QRect Cell(int column, int row) const;

    fs::ScrollModel m_model;
    QImage m_skin;
    QImage m_grip;  // the grip column with white made transparent
    QSize m_sizeCell;
    QTimer m_timer;
    unsigned m_nID = 0;
};
