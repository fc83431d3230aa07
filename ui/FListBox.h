#pragma once
// FListBox: the list of one book's pages. One row per page: a text row ("list" view) or the
// page's left and right thumbnails under its name ("thumbnail" view), an optional check box, a
// highlight for the hovered and the selected row, a delete button on those rows and a skinned
// vertical scroll bar. It shows the book's own page array and reads and writes the pages'
// selection and check flags in place; it owns neither the array nor the pages.
//
// Set-up, in this order: pictures, sizes, then CreateScrollBars; then SetItemArray with a book.
//
// Messages to the parent window (page messages carry the page's CPageItem::m_nID, see pageIdOf):
//   WM_ListLButtonDown   sent   on every left press, before the list acts on it
//   WM_CheckListItem     posted on a left press or double click on a row without Shift
//   WM_DeleteListItem    posted right after it when the press hit the row's delete button
//   WM_SelectListItem    posted right after it otherwise
//   WM_ListItemDblClk    posted after every double click
//   WM_ListRButtonDown   posted on every right press, with the page under the cursor or none
//   WM_ScrollPosChanged  sent   when the scroll bar moved the list (wParam: position in pixels)
// Shift with a press extends the check marks from the checked pages to the row instead.
//
// Thumbnails are read through a cache keyed by path and modification time: a paint reads no file
// that was read before and has not changed since.

#include "config/BookNode.h"
#include "platform/Messages.h"
#include "ui/FCommonAPI.h"
#include "ui/ListLayout.h"
#include "ui/ThumbnailCache.h"
#include "ui/TickSource.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class FScrollBar;

namespace fs {

// The page id of a page message; none for a message about no page (a right press on empty
// space). The id is the payload; wParam carries it too, and 0 when there is no page.
std::optional<int> pageIdOf(const Message& m);

}  // namespace fs

class FListBox : public fs::MessageWindow<QWidget>, public FCommonAPI {
public:
    using PageArray = CPtrArray_ex<CPageItem>;

    static constexpr unsigned kScrollBarId = 20000;
    static constexpr int kRevealTimer = 1;
    static constexpr int kRevealPeriodMs = 20;
    static constexpr int kRevealStep = 50;   // pixels per tick of the reveal animation
    static constexpr int kWheelStep = 100;   // pixels per wheel notch

    explicit FListBox(QWidget* parent = nullptr);
    ~FListBox() override;
    FListBox(const FListBox&) = delete;
    FListBox& operator=(const FListBox&) = delete;

    // Set-up.
    // Loads all four when none is empty; otherwise keeps the current pictures.
    void SetItemBkImages(const QString& normal, const QString& hover, const QString& selected,
                         const QString& disabled);
    // Frees the current four, then loads them when none is empty.
    void SetCheckBoxImages(const QString& normal, const QString& hover, const QString& checked,
                           const QString& checkedDown);
    void SetDeleteImages(const QString& normal, const QString& hover, const QString& down,
                         const QString& disabled);
    // Re-scan button pictures: kept for the owner, rows show no such buttons.
    void SetScanFrontImages(const QString& normal, const QString& hover, const QString& down,
                            const QString& disabled);
    void SetScanReplaceImages(const QString& normal, const QString& hover, const QString& down,
                              const QString& disabled);
    void SetScanAfterImages(const QString& normal, const QString& hover, const QString& down,
                            const QString& disabled);
    // A background picture kept for the owner; the list does not draw it.
    void SetBkImage(const QString& path);
    void SetItemHeight(int height) { m_nItemHeight = height; }
    void SetScrollBarMargin(int x, int y);
    void SetScrollBarWidth(int width) { m_nScrollBarWidth = width; }
    // The scroll bar's skin (a bitmap path); switches the bar on.
    void SetScrollBarImage(const QString& path);
    void SetImageNamePrefix(const QString& prefix) { m_strNamePrefix = prefix; }
    QString GetImageNamePrefix() const { return m_strNamePrefix; }
    void ShowCheckBox(bool show);
    void SetThumbnailMode(bool thumbnails);
    // Creates the scroll bar (when a skin is set) and the row font.
    void CreateScrollBars();
    // Shows a book's page array (null: none) from the book's folder; fits the scroll bar.
    void SetItemArray(PageArray* items, const QString& bookFolder);

    // Pages.
    int GetCount() const;
    CPageItem* GetItem(int index) const;
    // The page with this id, null when there is none.
    CPageItem* GetItemByID(int id) const;
    // Index of the first page with the same id; -1 for a null page or when there is none.
    int GetItemIndex(const CPageItem* page) const;
    // Selects only the page at index and returns it; null (nothing changed) when out of range.
    CPageItem* SetCurSel(int index);
    CPageItem* SelectLast();
    CPageItem* GetFirstSelItem() const;
    CPageItem* SelectPrev();
    CPageItem* SelectNext();
    bool IsFirstReached() const { return m_bFirstReached != 0; }
    bool IsLastReached() const { return m_bLastReached != 0; }
    void CheckAll(bool check);
    bool HasCheckedItem() const;
    bool HasUncheckedItem() const;
    bool IsNoneChecked() const { return !HasCheckedItem(); }
    bool IsAllChecked() const { return !HasUncheckedItem(); }
    // Destroys the first page with this id and removes it from the book's array.
    void DeleteItem(int id);
    // Destroys these pages and removes them from the book's array, in one pass over it.
    void DeleteItems(const std::vector<const CPageItem*>& pages);

    // Scrolling.
    void UpdateScrollBar();
    void SetScrollPos(int pixels);
    void ScrollToTop();
    void ScrollToBottom();
    void EnsureVisible(const CPageItem* page);
    int GetScrollPos() const { return m_nScrollPos; }

    // Page files, joined from the book folder, Source or Processed, KVThumbnail, the page's name,
    // "_left" / "_right" and the extension of its file name. Empty for a null page or without a
    // book folder.
    QString GetThumbPath(const CPageItem* page, bool source, bool left) const;
    QString GetProcessedThumbPath(const CPageItem* page) const;
    QString GetImagePath(const CPageItem* page, bool source, bool left, bool sourceLeft) const;
    QString GetProcessedPath(const CPageItem* page) const;
    QString GetSourcePath(const CPageItem* page) const;
    QString GetSourceImagePath(const CPageItem* page) const;
    QString GetSourceSplitPath(const CPageItem* page, bool left) const;

    // The geometry as it is now (for the owner and for tests).
    fs::ListLayout Layout() const;
    // The reveal animation's clock (tests step it by hand).
    void SetTickSource(std::unique_ptr<fs::TickSource> tick);
    bool IsRevealing() const { return m_bScrollUpAnim || m_bScrollDownAnim; }
    // The thumbnails read so far.
    fs::ThumbnailCache& Thumbnails() { return m_thumbs; }
    // Paints the list into a painter at (0, 0), as its paint event does.
    void PaintList(QPainter& dc);

    PageArray* m_pItems = nullptr;
    QString m_strBookFolder;
    QString m_strNamePrefix = QStringLiteral("Image");
    std::uint8_t m_bThumbnailMode = 1;
    std::uint8_t m_bShowCheckBox = 0;
    int m_nItemHeight = 20;
    int m_nMarginX = 3;
    int m_nMarginY = 3;
    int m_nScrollBarWidth = 0;
    QString m_strVScrollSkin;
    FScrollBar* m_pVScrollBar = nullptr;  // a child window: Qt's parent deletes it
    std::uint8_t m_bVScrollShown = 0;
    int m_nScrollPos = 0;
    int m_nStripOffset = 0;
    int m_nHoverID = -1;
    bool m_bTracking = false;
    std::uint8_t m_bFirstReached = 0;
    std::uint8_t m_bLastReached = 0;
    std::uint8_t m_bScrollUpAnim = 0;
    std::uint8_t m_bScrollDownAnim = 0;
    int m_nScrollUpBy = 0;
    int m_nScrollDownBy = 0;
    QFont m_fontItem;
    QImage m_pImgItemNormal;
    QImage m_pImgItemHover;
    QImage m_pImgItemSelected;
    QImage m_pImgItemDisabled;
    QImage m_pImgCheckNormal;
    QImage m_pImgCheckHover;
    QImage m_pImgChecked;
    QImage m_pImgCheckedDown;
    FBitmap_4State m_imgDelete;
    FBitmap_4State m_imgScanFront;
    FBitmap_4State m_imgScanReplace;
    FBitmap_4State m_imgScanAfter;
    QImage m_pBkImage;

protected:
    qintptr OnMessage(const fs::Message& m) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    fs::ListGeometry Geometry() const;
    // A press at pt: the page it chose, or null. With buttons active a row press posts
    // WM_CheckListItem and then WM_DeleteListItem or WM_SelectListItem.
    CPageItem* Click(QPoint pt, bool buttonsActive, bool shift);
    void ExtendChecks(QPoint pt);
    void DrawRow(QPainter& dc, const fs::ListLayout& layout, int index);
    QString PagePath(const CPageItem* page, const QString& folder, const QString& suffix) const;
    void PostPage(unsigned msg, const CPageItem* page);
    void PrepareReveal(int index);
    void FinishReveal();
    void OnRevealTick();
    void StopReveal();

    std::unique_ptr<fs::TickSource> m_pTick;
    fs::ThumbnailCache m_thumbs;
    fs::WheelSteps m_wheel;
    int m_nRevealTarget = 0;     // where the reveal animation takes the scroll position
    int m_nLastClickRow = -1;    // row chosen by the last click
    int m_nLastHoverRow = -1;    // row under the cursor at the last move
    bool m_bDeleteHoverShown = false;
    int m_nDeleteHoverID = -1;   // page whose delete button is under the cursor
};
