/*
 * Shows the pages of one book as a scrolling column of rows and turns mouse input into changes of
 * the pages' flags and messages to the parent. Painting, hit tests and scrolling take a fresh
 * Layout() built from the current size, settings, page count, scroll position and strip offset, so
 * what is drawn and what is clicked follow the same geometry. A click marks the page, posts its id
 * and may start a timed slide, in which ticks move the strip offset while the scroll position
 * waits for the end. UpdateScrollBar has to run after the page count or the size changes.
 */
#include "ui/FListBox.h"

#include "config/BookTree.h"

#include "ui/FScrollBar.h"
#include "ui/SkinGeometry.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace fs {

// PostPage attaches a payload when there is a page and none otherwise. The payload therefore
// decides here: a wParam of 0 could mean page id 0 as well as no page.
std::optional<int> pageIdOf(const Message& m) {
    if (!m.payload.isValid())
        return std::nullopt;
    bool ok = false;
    // A payload that does not convert to a number also counts as no page, instead of passing on
    // the 0 that toInt returns on failure.
    const int id = m.payload.toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

}  // namespace fs

namespace {

const QColor kListBackground(0x50, 0x50, 0x50);
const QColor kStripBackground(0x53, 0x53, 0x53);
const QColor kRowText(0xFF, 0xFF, 0xFF);

// Takes pointers because an initializer_list of QString would copy each string. The strings must
// live until the call returns.
bool allNonEmpty(std::initializer_list<const QString*> paths) {
    return std::all_of(paths.begin(), paths.end(), [](const QString* p) { return !p->isEmpty(); });
}

}  // namespace

// Mouse tracking delivers moves without a pressed button, which the hover highlight needs. The
// opaque attribute tells Qt not to clear the widget before a paint, so PaintList has to cover the
// whole area itself.
FListBox::FListBox(QWidget* parent)
    : fs::MessageWindow<QWidget>(parent), m_pTick(std::make_unique<fs::QtTickSource>()) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_pTick->SetHandler([this] { OnRevealTick(); });
}

// The tick handler captures this, so the clock is stopped before the members it would touch are
// destroyed.
FListBox::~FListBox() {
    if (m_pTick)
        m_pTick->Stop();
}

// ---- set-up ---------------------------------------------------------------------------------

void FListBox::SetItemBkImages(const QString& normal, const QString& hover,
                               const QString& selected, const QString& disabled) {
    if (!allNonEmpty({&normal, &hover, &selected, &disabled}))
        return;
    m_pImgItemNormal = fs::loadSkinImage(normal);
    m_pImgItemHover = fs::loadSkinImage(hover);
    m_pImgItemSelected = fs::loadSkinImage(selected);
    m_pImgItemDisabled = fs::loadSkinImage(disabled);
}

void FListBox::SetCheckBoxImages(const QString& normal, const QString& hover,
                                 const QString& checked, const QString& checkedDown) {
    // The old pictures go first, so one empty path leaves the list without check box pictures. The
    // normal picture's size also goes into Geometry(), so a change here can move the parts of a
    // row.
    m_pImgCheckNormal = QImage();
    m_pImgCheckHover = QImage();
    m_pImgChecked = QImage();
    m_pImgCheckedDown = QImage();
    if (!allNonEmpty({&normal, &hover, &checked, &checkedDown}))
        return;
    m_pImgCheckNormal = fs::loadSkinImage(normal);
    m_pImgCheckHover = fs::loadSkinImage(hover);
    m_pImgChecked = fs::loadSkinImage(checked);
    m_pImgCheckedDown = fs::loadSkinImage(checkedDown);
}

void FListBox::SetDeleteImages(const QString& normal, const QString& hover, const QString& down,
                               const QString& disabled) {
    // The height of the normal picture feeds Geometry() as the delete picture height. Load these
    // pictures before relying on a layout.
    m_imgDelete.LoadImages(normal, hover, down, disabled);
}

void FListBox::SetScanFrontImages(const QString& normal, const QString& hover,
                                  const QString& down, const QString& disabled) {
    m_imgScanFront.LoadImages(normal, hover, down, disabled);
}

void FListBox::SetScanReplaceImages(const QString& normal, const QString& hover,
                                    const QString& down, const QString& disabled) {
    m_imgScanReplace.LoadImages(normal, hover, down, disabled);
}

void FListBox::SetScanAfterImages(const QString& normal, const QString& hover,
                                  const QString& down, const QString& disabled) {
    m_imgScanAfter.LoadImages(normal, hover, down, disabled);
}

void FListBox::SetBkImage(const QString& path) {
    if (!path.isEmpty())
        m_pBkImage = fs::loadSkinImage(path);
}

void FListBox::SetScrollBarMargin(int x, int y) {
    m_nMarginX = x;
    m_nMarginY = y;
}

// Stores the path for CreateScrollBars, which builds the bar. Until the bar exists, Geometry()
// reports it as not shown even though the flag is set here.
void FListBox::SetScrollBarImage(const QString& path) {
    m_strVScrollSkin = path;
    m_bVScrollShown = 1;
}

void FListBox::ShowCheckBox(bool show) {
    m_bShowCheckBox = show ? 1 : 0;
    update();
}

// Changes how Parts() divides a row, not the row's height. The owner sets a fitting height through
// SetItemHeight, and the scroll range follows at the next UpdateScrollBar.
void FListBox::SetThumbnailMode(bool thumbnails) {
    m_bThumbnailMode = thumbnails ? 1 : 0;
    update();
}

void FListBox::CreateScrollBars() {
    if (!m_strVScrollSkin.isEmpty()) {
        // A second call replaces the bar. Deleting the old child window also takes it out of the
        // parent's list of children, so Qt will not delete it again.
        delete m_pVScrollBar;
        m_pVScrollBar = new FScrollBar(this);
        const fs::ListLayout layout = Layout();
        m_pVScrollBar->Create(fs::SBS_VERT, layout.BarRect(), this, kScrollBarId);
        m_pVScrollBar->SetSkin(m_strVScrollSkin);
        const int ch = layout.ContentHeight();
        // Range and page are both the content height, which leaves nothing to scroll.
        // UpdateScrollBar sets the real range once the list has its pages.
        m_pVScrollBar->SetRange(0, ch, true);
        m_pVScrollBar->SetPage(static_cast<unsigned>(std::max(0, ch)), true);
        m_pVScrollBar->setVisible(m_bVScrollShown != 0);
    }
    m_fontItem = fs::makeFont(QStringLiteral("tahoma"), 9, fs::FW_NORMAL, false, false, this);
}

// The list keeps the pointer, so the array must outlive its use here or be replaced first, for
// instance with null. A null array leaves the last book folder in place. With a scroll bar, the
// old scroll position is kept as far as the new range allows.
void FListBox::SetItemArray(PageArray* items, const QString& bookFolder) {
    // A running slide was planned for the old rows, so it is dropped and not finished.
    StopReveal();
    m_pItems = items;
    if (items)
        m_strBookFolder = bookFolder;
    // Ids are only unique within a book: forget the rows of the last one.
    m_nHoverID = -1;
    m_nDeleteHoverID = -1;
    m_bDeleteHoverShown = false;
    m_nLastClickRow = -1;
    m_nLastHoverRow = -1;
    UpdateScrollBar();
    update();
}

// ---- pages ----------------------------------------------------------------------------------

int FListBox::GetCount() const { return m_pItems ? m_pItems->GetSize() : 0; }

CPageItem* FListBox::GetItem(int index) const { return m_pItems ? m_pItems->GetAt(index) : nullptr; }

CPageItem* FListBox::GetItemByID(int id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i)->m_nID == id)
            return GetItem(i);
    return nullptr;
}

// Compares ids, not addresses, so a copy of a page finds its row too.
int FListBox::GetItemIndex(const CPageItem* page) const {
    if (!page)
        return -1;
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i)->m_nID == page->m_nID)
            return i;
    return -1;
}

// The page is looked up before any flag is cleared, so a bad index leaves the selection as it was.
// It does not repaint, scroll or post a message; that is left to the caller.
CPageItem* FListBox::SetCurSel(int index) {
    CPageItem* page = GetItem(index);
    if (!page)
        return nullptr;
    for (int i = 0; i < GetCount(); ++i)
        GetItem(i)->m_bSelected = 0;
    page->m_bSelected = 1;
    return page;
}

// On an empty array the index is -1, for which SetCurSel returns null.
CPageItem* FListBox::SelectLast() { return m_pItems ? SetCurSel(GetCount() - 1) : nullptr; }

CPageItem* FListBox::GetFirstSelItem() const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i)->m_bSelected)
            return GetItem(i);
    return nullptr;
}

// Moves the selection one row up. The reached flag reports an attempt to go past the first row,
// not the arrival there: from row 1 it selects row 0 with the flag at 0, and the next call stays
// on row 0 and sets it to 1. Without a selection it returns null with the flag cleared.
CPageItem* FListBox::SelectPrev() {
    if (GetCount() == 0)
        return nullptr;
    m_bFirstReached = 0;
    const int current = GetItemIndex(GetFirstSelItem());
    if (current < 0)
        return nullptr;
    const int row = current == 0 ? 0 : current - 1;
    m_bFirstReached = current == 0 ? 1 : 0;
    CPageItem* page = SetCurSel(row);
    update();
    return page;
}

// Mirror of SelectPrev at the other end. With 10 pages, going from row 8 to row 9 leaves the flag
// at 0; a further call stays on row 9 and sets it to 1.
CPageItem* FListBox::SelectNext() {
    if (GetCount() == 0)
        return nullptr;
    m_bLastReached = 0;
    const int current = GetItemIndex(GetFirstSelItem());
    if (current < 0)
        return nullptr;
    const int last = GetCount() - 1;
    const int row = current == last ? last : current + 1;
    m_bLastReached = current == last ? 1 : 0;
    CPageItem* page = SetCurSel(row);
    update();
    return page;
}

void FListBox::CheckAll(bool check) {
    if (GetCount() == 0)
        return;
    for (int i = 0; i < GetCount(); ++i)
        GetItem(i)->m_bChecked = check ? 1 : 0;
    update();
}

// False for an empty list, as is HasUncheckedItem. IsNoneChecked and IsAllChecked are then both
// true, so a caller that cares must look at GetCount as well.
bool FListBox::HasCheckedItem() const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i)->m_bChecked)
            return true;
    return false;
}

bool FListBox::HasUncheckedItem() const {
    for (int i = 0; i < GetCount(); ++i)
        if (!GetItem(i)->m_bChecked)
            return true;
    return false;
}

// Erasing the owning pointer destroys the page, so pointers to it held elsewhere become invalid.
// The scroll range and the picture stay as they are until UpdateScrollBar runs.
void FListBox::DeleteItem(int id) {
    if (!m_pItems)
        return;
    auto it = std::find_if(m_pItems->begin(), m_pItems->end(),
                           [id](const std::unique_ptr<CPageItem>& p) { return p->m_nID == id; });
    if (it != m_pItems->end())
        m_pItems->erase(it);
}

void FListBox::DeleteItems(const std::vector<const CPageItem*>& pages) {
    if (!m_pItems || pages.empty())
        return;
    // The pointers serve as lookup keys and are not dereferenced, so duplicates collapse and a
    // pointer that is not in the array has no effect. The set keeps the work to one lookup for
    // each page of the book.
    const std::unordered_set<const CPageItem*> going(pages.begin(), pages.end());
    std::erase_if(*m_pItems, [&going](const std::unique_ptr<CPageItem>& p) { return going.count(p.get()) != 0; });
}

// ---- scrolling ------------------------------------------------------------------------------

fs::ListGeometry FListBox::Geometry() const {
    fs::ListGeometry g;
    g.client = size();
    g.marginX = m_nMarginX;
    g.marginY = m_nMarginY;
    g.barWidth = m_nScrollBarWidth;
    // Both are needed: the flag can be set before the bar is created, and an existing bar is
    // hidden while the rows fit.
    g.barShown = m_pVScrollBar && m_bVScrollShown;
    g.itemHeight = m_nItemHeight;
    g.showCheckBox = m_bShowCheckBox != 0;
    g.checkPicture = m_pImgCheckNormal.size();
    g.deletePictureHeight = m_imgDelete.m_pNormal.height();
    return g;
}

// A snapshot of the values at the time of the call. Take a new one after changing the size, the
// page count or the scroll position.
fs::ListLayout FListBox::Layout() const {
    return fs::ListLayout(Geometry(), GetCount(), m_nScrollPos, m_nStripOffset);
}

namespace {

// The largest scroll position: the bar's while it shows (range maximum - page), 0 while every
// row fits; without a bar, what the rows need.
int maxScrollOf(const FScrollBar* bar, bool shown, const fs::ListLayout& layout) {
    if (bar)
        return shown ? std::max(0, bar->GetMaxScrollPos()) : 0;
    return std::max(0, layout.TotalHeight() - layout.ContentHeight());
}

// Keeps the divisor of the offset calculations at 1 or more, since SetItemHeight accepts any
// number and a height of 0 would divide by zero.
int itemHeightOf(int h) { return std::max(1, h); }

}  // namespace

// Fits the bar to the rows and pulls the scroll position back into range. With rows of 500 pixels
// in a content of 200, the largest position is 300, so a position of 350 becomes 300. Without a
// bar it does nothing.
void FListBox::UpdateScrollBar() {
    if (!m_pVScrollBar)
        return;
    const fs::ListLayout layout = Layout();
    const int total = layout.TotalHeight();
    const int ch = layout.ContentHeight();
    // The flag must be set before SetScrollPos is called below, because maxScrollOf reads it: with
    // the bar hidden the limit is 0.
    m_bVScrollShown = ch < total ? 1 : 0;
    m_pVScrollBar->setVisible(m_bVScrollShown != 0);
    if (m_bVScrollShown) {
        m_pVScrollBar->SetRange(0, total, true);
        m_pVScrollBar->SetPage(static_cast<unsigned>(std::max(0, ch)), true);
        if (m_pVScrollBar->GetMaxScrollPos() < m_nScrollPos)
            SetScrollPos(m_pVScrollBar->GetMaxScrollPos());
        m_pVScrollBar->SetPos(m_nScrollPos, true);
        m_nStripOffset = m_nScrollPos % itemHeightOf(m_nItemHeight);
        update();
    } else {
        SetScrollPos(0);
    }
}

// The common way to jump to a position: it cancels a slide, clamps the value and moves the bar
// along. With a limit of 300 and rows of 50, a request for 130 gives position 130 and strip offset
// 30; a request for 350 ends at 300 with offset 0.
void FListBox::SetScrollPos(int pixels) {
    StopReveal();
    const int maxScroll = maxScrollOf(m_pVScrollBar, m_bVScrollShown != 0, Layout());
    const int p = std::max(0, std::min(pixels, maxScroll));
    m_nScrollPos = p;
    m_nStripOffset = p % itemHeightOf(m_nItemHeight);
    if (m_pVScrollBar)
        m_pVScrollBar->SetPos(p, true);
    update();
}

void FListBox::ScrollToTop() { SetScrollPos(0); }

void FListBox::ScrollToBottom() {
    const fs::ListLayout layout = Layout();
    if (layout.TotalHeight() > layout.ContentHeight())
        SetScrollPos(maxScrollOf(m_pVScrollBar, m_bVScrollShown != 0, layout));
}

// Jumps without animation. A null or unknown page goes in as index -1, and an empty result from
// the calculation leaves the list where it is.
void FListBox::EnsureVisible(const CPageItem* page) {
    const int count = GetCount();
    if (count == 0)
        return;
    const fs::ListLayout layout = Layout();
    const std::optional<int> target = fs::ensureVisiblePosition(
        GetItemIndex(page), count, itemHeightOf(m_nItemHeight), layout.ContentHeight(),
        maxScrollOf(m_pVScrollBar, m_bVScrollShown != 0, layout), m_nScrollPos);
    if (target)
        SetScrollPos(*target);
}

// ---- the reveal animation -------------------------------------------------------------------

void FListBox::SetTickSource(std::unique_ptr<fs::TickSource> tick) {
    // The old clock is stopped before it is replaced. A null clock is accepted; a planned slide
    // then gets no ticks and ends when something finishes or cancels it.
    if (m_pTick)
        m_pTick->Stop();
    m_pTick = std::move(tick);
    if (m_pTick)
        m_pTick->SetHandler([this] { OnRevealTick(); });
}

// Clears the slide's state but leaves the strip offset where the last tick put it. Whoever
// interrupts a slide must set the offset again, as SetScrollPos and OnMessage do.
void FListBox::StopReveal() {
    m_bScrollUpAnim = 0;
    m_bScrollDownAnim = 0;
    m_nScrollUpBy = 0;
    m_nScrollDownBy = 0;
    if (m_pTick)
        m_pTick->Stop();
}

// Puts the list at the target in one step. StopReveal leaves m_nRevealTarget alone, so it can
// still be read after the slide's state is cleared.
void FListBox::FinishReveal() {
    const int h = itemHeightOf(m_nItemHeight);
    StopReveal();
    m_nScrollPos = m_nRevealTarget;
    m_nStripOffset = m_nScrollPos % h;
    if (m_pVScrollBar)
        m_pVScrollBar->SetPos(m_nScrollPos, true);
    update();
}

void FListBox::PrepareReveal(int index) {
    // A reveal still under way ends where it was going before the next one is planned.
    if (IsRevealing())
        FinishReveal();
    StopReveal();
    // Taken after a running slide has been finished, so the plan starts from a settled position
    // and not from a half-moved strip.
    const fs::ListLayout layout = Layout();
    std::optional<int> target = layout.RevealTarget(index);
    if (!target)
        return;
    const int maxScroll = maxScrollOf(m_pVScrollBar, m_bVScrollShown != 0, layout);
    // The wanted position may lie outside the scroll range. At position 100 with a target of 180
    // and a limit of 150, the slide goes down by 50 to 150.
    const int t = std::max(0, std::min(*target, maxScroll));
    if (t < m_nScrollPos) {
        m_nScrollUpBy = m_nScrollPos - t;
        m_bScrollUpAnim = 1;
    } else if (t > m_nScrollPos) {
        m_nScrollDownBy = t - m_nScrollPos;
        m_bScrollDownAnim = 1;
    } else {
        return;
    }
    m_nRevealTarget = t;
    if (m_pTick)
        m_pTick->Start(kRevealPeriodMs);
}

void FListBox::OnRevealTick() {
    if (!IsRevealing()) {
        StopReveal();
        return;
    }
    // The strip slides from the first visible row's top towards the target.
    const int h = itemHeightOf(m_nItemHeight);
    // The target measured from the top of the first visible row, the same origin as the strip
    // offset. With rows of 20, position 50 and target 200, the row top is 40, the offset starts at
    // 10 and the target offset is 160. Ticks give 60, 110 and 160, and the third one finishes.
    const int targetOffset = m_nRevealTarget - (m_nScrollPos / h) * h;
    if (m_bScrollUpAnim) {
        m_nStripOffset -= kRevealStep;
        // A step may overshoot; FinishReveal then sets the exact target, so the distance need not
        // be a multiple of the step.
        if (m_nStripOffset <= targetOffset)
            return FinishReveal();
    } else {
        m_nStripOffset += kRevealStep;
        if (m_nStripOffset >= targetOffset)
            return FinishReveal();
    }
    update();
}

// ---- messages and input ---------------------------------------------------------------------

void FListBox::PostPage(unsigned msg, const CPageItem* page) {
    if (page)
        fs::PostMessage(parentWidget(), msg, static_cast<quintptr>(page->m_nID), 0,
                        QVariant(page->m_nID));
    else
        fs::PostMessage(parentWidget(), msg, 0, 0);
}

// The bar reports a move made by the user. The position is taken over directly and not through
// SetScrollPos, which would set the bar's position again, and is then passed on to the parent.
qintptr FListBox::OnMessage(const fs::Message& m) {
    if (m.msg != fs::WM_ScrollPosChanged)
        return 0;
    StopReveal();
    m_nScrollPos = static_cast<int>(m.wParam);
    m_nStripOffset = m_nScrollPos % itemHeightOf(m_nItemHeight);
    if (m_pVScrollBar)
        m_pVScrollBar->update();
    update();
    fs::SendMessage(parentWidget(), fs::WM_ScrollPosChanged, static_cast<quintptr>(m_nScrollPos),
                    0);
    return 0;
}

// Extends the check marks outwards from the checked block. The indices are collected in ascending
// order, so front and back are its outer ends.
void FListBox::ExtendChecks(QPoint pt) {
    std::vector<int> checked;
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i)->m_bChecked)
            checked.push_back(i);
    if (checked.empty())
        return;
    const int row = Layout().RowAt(pt);
    if (row < 0)
        return;
    // An empty range to start with: a row between the outer checked rows changes nothing.
    int from = 0;
    int to = -1;
    // With rows 3 and 5 checked, row 8 adds 6 to 8 and row 1 adds 1 and 2. Row 4 stays unchecked.
    if (row > checked.back()) {
        from = checked.back() + 1;
        to = row;
    } else if (row < checked.front()) {
        from = row;
        to = checked.front() - 1;
    }
    for (int i = from; i <= to; ++i)
        GetItem(i)->m_bChecked = 1;
    if (to >= from)
        update();
}

// Shared by left, right and double clicks. A press with Shift returns null even on a row, so a
// right press with Shift is reported to the parent as one without a page.
CPageItem* FListBox::Click(QPoint pt, bool buttonsActive, bool shift) {
    const fs::ListLayout layout = Layout();
    if (GetCount() == 0 || !layout.ContentRect().contains(pt))
        return nullptr;
    if (shift) {
        ExtendChecks(pt);
        return nullptr;
    }
    const int row = layout.RowAt(pt);
    if (row < 0)
        return nullptr;
    CPageItem* page = GetItem(row);
    for (int i = 0; i < GetCount(); ++i)
        GetItem(i)->m_bSelected = 0;
    // Row and parts are worked out before PrepareReveal, which can move the rows away from the
    // point that was clicked.
    const fs::ListRowParts parts = layout.Parts(row, m_bThumbnailMode != 0);
    if (buttonsActive) {
        page->m_bDeleteDown = parts.deleteButton.contains(pt) ? 1 : 0;
        // The check message goes first and the delete or select message second; the parent
        // receives them in this order.
        PostPage(fs::WM_CheckListItem, page);
        PostPage(page->m_bDeleteDown ? fs::WM_DeleteListItem : fs::WM_SelectListItem, page);
    }
    page->m_bSelected = 1;
    m_nLastClickRow = row;
    update();
    PrepareReveal(row);
    return page;
}

void FListBox::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0;
    // This message is sent, not posted, so the parent's handler runs before Click. Click then
    // reads the page array afresh, with whatever the handler changed.
    if (e->button() == Qt::LeftButton) {
        // The owner may first ask the operator to save edited views.
        fs::SendMessage(parentWidget(), fs::WM_ListLButtonDown, 0, 0);
        Click(pt, true, shift);
    } else if (e->button() == Qt::RightButton) {
        PostPage(fs::WM_ListRButtonDown, Click(pt, false, shift));
    }
    // Handled here: the press must not reach the parent (a dialog would start a window drag).
    e->accept();
}

void FListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    // The system's double click follows a press and a release: the press already acted once.
    if (e->button() == Qt::LeftButton) {
        // Qt delivers this event in place of the second press, so Click has to run here too. Its
        // messages are posted ahead of the double click message.
        Click(e->position().toPoint(), true, (e->modifiers() & Qt::ShiftModifier) != 0);
        fs::PostMessage(parentWidget(), fs::WM_ListItemDblClk, 0, 0);
    }
    e->accept();
}

void FListBox::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (GetCount() == 0)
        return;
    m_bTracking = true;
    const QPoint pt = e->position().toPoint();
    const fs::ListLayout layout = Layout();
    const int row = layout.RowAt(pt);
    if (row >= 0) {
        CPageItem* page = GetItem(row);
        const fs::ListRowParts parts = layout.Parts(row, m_bThumbnailMode != 0);
        QRect hover;
        const QImage& pic = m_imgDelete.m_pNormal;
        // Hover is tested against the rectangle of the fitted picture, while Click tests the whole
        // button cell.
        FCommonAPI::FitRect(parts.deleteButton.x(), parts.deleteButton.y(),
                            parts.deleteButton.x() + parts.deleteButton.width(),
                            parts.deleteButton.y() + parts.deleteButton.height(), pic.width(),
                            pic.height(), hover);
        const bool over = hover.contains(pt);
        // Another page's delete button may still show its hover picture.
        if (m_nDeleteHoverID != -1 && (!over || m_nDeleteHoverID != page->m_nID)) {
            // The page is looked up by id because it may have been deleted since the last move;
            // then there is no flag to clear.
            if (CPageItem* old = GetItemByID(m_nDeleteHoverID))
                old->m_bDeleteHover = 0;
            m_nDeleteHoverID = -1;
        }
        page->m_bDeleteHover = over ? 1 : 0;
        if (over)
            m_nDeleteHoverID = page->m_nID;
        // Repaints just the button when the cursor enters or leaves it within a row. Going
        // straight from one row's button to another's leaves this state unchanged, and the check
        // of the row below triggers the full repaint.
        if (over != m_bDeleteHoverShown) {
            update(hover);
            m_bDeleteHoverShown = over;
        }
        if (row != m_nLastHoverRow || page->m_nID != m_nHoverID)
            update();
        m_nLastHoverRow = row;
        m_nHoverID = page->m_nID;
    }
}

void FListBox::leaveEvent(QEvent* e) {
    m_bTracking = false;
    m_nHoverID = -1;
    if (CPageItem* old = GetItemByID(m_nDeleteHoverID))
        old->m_bDeleteHover = 0;
    m_nDeleteHoverID = -1;
    m_bDeleteHoverShown = false;
    update();
    QWidget::leaveEvent(e);
}

void FListBox::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    // Ignoring the event lets Qt offer it to the parent widget.
    if (!m_bVScrollShown || delta == 0) {
        // Nothing to scroll, or a sideways turn.
        e->ignore();
        return;
    }
    const int maxScroll = maxScrollOf(m_pVScrollBar, true, Layout());
    // Works off the notches one at a time towards zero; a positive count scrolls up. Two notches
    // up from position 150 give 50 and then 0, since SetScrollPos clamps the second step.
    for (int notches = m_wheel.Add(delta); notches != 0; notches += notches > 0 ? -1 : 1) {
        if (notches > 0) {
            if (m_nScrollPos != 0)
                SetScrollPos(m_nScrollPos - kWheelStep);
        } else if (m_nScrollPos != maxScroll) {
            SetScrollPos(m_nScrollPos + kWheelStep);
        }
    }
    e->accept();
}

void FListBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (m_pVScrollBar)
        m_pVScrollBar->setGeometry(Layout().BarRect());
    UpdateScrollBar();
    const fs::ListLayout layout = Layout();
    // UpdateScrollBar has already reset the position when there is a bar. This covers a list
    // without one, which would otherwise stay scrolled after growing tall enough for its rows.
    if (layout.TotalHeight() <= layout.ContentHeight() && m_nScrollPos != 0)
        ScrollToTop();
}

void FListBox::hideEvent(QHideEvent* e) {
    // Ends the slide at its target, so no clock runs for a hidden list and it comes back at the
    // final position.
    if (IsRevealing())
        FinishReveal();
    QWidget::hideEvent(e);
}

// ---- painting -------------------------------------------------------------------------------

void FListBox::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    PaintList(dc);
}

void FListBox::PaintList(QPainter& dc) {
    // Fills the whole widget first, as the opaque attribute demands. CopyParentBk paints over it
    // when the parent has a background and otherwise leaves this colour.
    dc.fillRect(rect(), kListBackground);
    CopyParentBk(this, dc);
    if (GetCount() == 0)
        return;
    const fs::ListLayout layout = Layout();
    const QRect content = layout.ContentRect();
    // The rows' strip leaves the content's last column to the background.
    const QRect strip(content.x(), content.y(), content.width() - 1, content.height());
    if (strip.isEmpty())
        return;
    // The clip and the font apply to the rows alone; restore gives a caller's painter back as it
    // was.
    dc.save();
    dc.fillRect(strip, kStripBackground);
    dc.setClipRect(strip);
    dc.setFont(m_fontItem);
    for (int i = layout.FirstVisibleRow(); i <= layout.LastPaintedRow(); ++i)
        DrawRow(dc, layout, i);
    dc.restore();
}

void FListBox::DrawRow(QPainter& dc, const fs::ListLayout& layout, int index) {
    const CPageItem* page = GetItem(index);
    if (!page)
        return;
    const fs::ListRowParts parts = layout.Parts(index, m_bThumbnailMode != 0);
    // Relies on the clip set by PaintList and skips rows outside it before any picture is fetched.
    if (!parts.row.intersects(dc.clipBoundingRect().toAlignedRect()))
        return;

    // The frame is drawn over the check box: its see-through centre lets the box show.
    if (!parts.check.isEmpty())
        FCommonAPI::DrawImage(dc, page->m_bChecked ? m_pImgChecked : m_pImgCheckNormal,
                              parts.check, false);
    // Selection wins over hover, so a selected row looks the same with the cursor on it.
    if (page->m_bSelected)
        FCommonAPI::DrawImageNineGrid1px(dc, m_pImgItemSelected, parts.row, 1, 1, 1, 1, true);
    else if (page->m_nID == m_nHoverID)
        FCommonAPI::DrawImageNineGrid1px(dc, m_pImgItemHover, parts.row, 1, 1, 1, 1, true);

    if (m_bThumbnailMode) {
        const QString left = GetThumbPath(page, false, true);
        const QString right = GetThumbPath(page, false, false);
        // Both halves are drawn or neither. The paths are empty without a book folder or a usable
        // page name.
        if (!left.isEmpty() && !right.isEmpty()) {
            FCommonAPI::DrawImage(dc, m_thumbs.Get(left), parts.thumbLeft, false);
            FCommonAPI::DrawImage(dc, m_thumbs.Get(right), parts.thumbRight, false);
        }
    }

    dc.setPen(kRowText);
    // The number is the row's position, not the page id: row 0 shows Image0001 with the default
    // prefix, and later rows renumber after a deletion.
    fs::DrawText(dc, m_strNamePrefix + QString::asprintf("%04d", index + 1), parts.text,
                 fs::DT_SINGLELINE | fs::DT_VCENTER | fs::DT_CENTER);

    if (page->m_bSelected || page->m_nID == m_nHoverID) {
        // The hover picture takes precedence over the pressed one.
        const QImage& pic = page->m_bDeleteHover  ? m_imgDelete.m_pHover
                            : page->m_bDeleteDown ? m_imgDelete.m_pDown
                                                  : m_imgDelete.m_pNormal;
        FCommonAPI::DrawImage(dc, pic, parts.deleteButton, false);
    }
}

// ---- page files -----------------------------------------------------------------------------

QString FListBox::PagePath(const CPageItem* page, const QString& folder,
                           const QString& suffix) const {
    // No book folder gives no path, never one from the file-system root.
    if (!page || m_strBookFolder.isEmpty())
        return {};
    const fs::PageFileName file = fs::splitPageFileName(page->m_strFileName);
    // A record without a name takes it from its file name: an empty one would make the page's
    // files the book's folders.
    const QString name = page->m_strName.isEmpty() ? file.name : page->m_strName;
    if (name.isEmpty())
        return {};
    QString path = m_strBookFolder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    // Folder /books/a, Processed/KVThumbnail/, name 0001, suffix _left and extension .jpg give
    // /books/a/Processed/KVThumbnail/0001_left.jpg. No dot is added here, so the extension must
    // bring its own. Whether the file exists is not checked.
    return path + folder + name + suffix + file.extension;
}

QString FListBox::GetThumbPath(const CPageItem* page, bool source, bool left) const {
    // A source page has a single thumbnail, so the left argument has no effect here.
    if (source)
        return PagePath(page, QStringLiteral("Source/KVThumbnail/"), {});
    return PagePath(page, QStringLiteral("Processed/KVThumbnail/"),
                    left ? QStringLiteral("_left") : QStringLiteral("_right"));
}

QString FListBox::GetProcessedThumbPath(const CPageItem* page) const {
    return PagePath(page, QStringLiteral("Processed/KVThumbnail/"), {});
}

QString FListBox::GetImagePath(const CPageItem* page, bool source, bool left,
                               bool sourceLeft) const {
    // For a source picture sourceLeft decides and left is ignored. When it is false the name has
    // no suffix; the _right file of a split source comes from GetSourceSplitPath.
    if (source)
        return PagePath(page, QStringLiteral("Source/"),
                        sourceLeft ? QStringLiteral("_left") : QString());
    return PagePath(page, QStringLiteral("Processed/"),
                    left ? QStringLiteral("_left") : QStringLiteral("_right"));
}

QString FListBox::GetProcessedPath(const CPageItem* page) const {
    return PagePath(page, QStringLiteral("Processed/"), {});
}

QString FListBox::GetSourcePath(const CPageItem* page) const {
    return PagePath(page, QStringLiteral("Source/"), {});
}

QString FListBox::GetSourceImagePath(const CPageItem* page) const { return GetSourcePath(page); }

QString FListBox::GetSourceSplitPath(const CPageItem* page, bool left) const {
    return PagePath(page, QStringLiteral("Source/"),
                    left ? QStringLiteral("_left") : QStringLiteral("_right"));
}
