// The page list widget: notifications to its owner, selection and check marks, scrolling, the
// reveal animation, painting with thumbnails and the thumbnail cache, page-file paths.

#include "platform/Messages.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "config/BookTree.h"
#include "ui/FListBox.h"
#include "ui/Skin.h"
#include "ui/FScrollBar.h"
#include "ui/SkinImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Book = CPtrArray_ex<CPageItem>;

// The list's owner: records every message in the order it arrives.
class Owner : public fs::MessageWindow<QWidget> {
public:
    std::vector<fs::Message> got;

    std::vector<unsigned> messages() const {
        std::vector<unsigned> out;
        for (const fs::Message& m : got)
            out.push_back(m.msg);
        return out;
    }

protected:
    qintptr OnMessage(const fs::Message& m) override {
        got.push_back(m);
        return 0;
    }
};

void addPages(Book& book, int count, int firstId = 0) {
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<CPageItem>();
        page->m_nID = firstId + i;
        page->m_strName = QStringLiteral("20240101_120000_%1").arg(i, 3, 10, QLatin1Char('0'));
        page->m_strFileName = page->m_strName + QStringLiteral(".jpg");
        book.push_back(std::move(page));
    }
}

// A list set up as the page panel sets it up, 290 x 502 (content 500 high), in an owner.
class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::test::useBuiltResources();
        owner.resize(400, 600);
        list = new FListBox(&owner);
        auto tick = std::make_unique<fs::ManualTickSource>();
        clock = tick.get();
        list->SetTickSource(std::move(tick));
        fs::setPageListSkin(*list);
        // Shown, so that resizing reaches the list at once.
        owner.show();
        list->setGeometry(0, 0, 290, 502);
        list->CreateScrollBars();
    }

    void show(int pages, int itemHeight = 170) {
        addPages(book, pages);
        list->SetItemHeight(itemHeight);
        list->SetItemArray(&book, folder.path());
    }

    void mouse(QEvent::Type type, QPoint pt, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                         : type == QEvent::MouseMove       ? Qt::NoButton
                                                                           : Qt::MouseButtons(button);
        QMouseEvent e(type, pt, list->mapToGlobal(pt), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, mods);
        QCoreApplication::sendEvent(list, &e);
    }
    void press(QPoint pt, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        mouse(QEvent::MouseButtonPress, pt, b, m);
    }
    void release(QPoint pt, Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, pt, b);
    }
    void doubleClick(QPoint pt) {
        press(pt);
        release(pt);
        mouse(QEvent::MouseButtonDblClick, pt);
        release(pt);
    }
    bool wheel(int dy, int dx = 0) {
        QWheelEvent e(QPointF(100, 100), list->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(dx, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list, &e);
        return e.isAccepted();
    }
    // Delivers the posted messages.
    void deliver() { QCoreApplication::sendPostedEvents(&owner, fs::MessageEvent::eventType()); }

    std::vector<int> checkedRows() const {
        std::vector<int> out;
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItem(i)->m_bChecked)
                out.push_back(i);
        return out;
    }

    QTemporaryDir folder;
    Book book;  // outlives the list
    Owner owner;
    FListBox* list = nullptr;
    fs::ManualTickSource* clock = nullptr;
};

TEST_F(ListBoxTest, ClickNotificationsInOrder) {
    show(10);
    // A plain press on row 1 (y 171..340): sent first, then posted check and select.
    press({100, 200});
    EXPECT_EQ(owner.messages(), (std::vector<unsigned>{fs::WM_ListLButtonDown}));
    deliver();
    ASSERT_EQ(owner.messages(), (std::vector<unsigned>{fs::WM_ListLButtonDown,
                                                       fs::WM_CheckListItem,
                                                       fs::WM_SelectListItem}));
    for (int i : {1, 2}) {
        EXPECT_EQ(fs::pageIdOf(owner.got[i]), 1);
        EXPECT_EQ(owner.got[i].wParam, 1u);
        EXPECT_EQ(owner.got[i].lParam, 0);
    }
    EXPECT_FALSE(fs::pageIdOf(owner.got[0]).has_value());
    EXPECT_EQ(list->GetFirstSelItem(), list->GetItem(1));
    // The list leaves toggling the check to the owner.
    EXPECT_TRUE(checkedRows().empty());

    // The row's check box is part of the row: the same two messages.
    owner.got.clear();
    press({10, 85});
    deliver();
    EXPECT_EQ(owner.messages(), (std::vector<unsigned>{fs::WM_ListLButtonDown,
                                                       fs::WM_CheckListItem,
                                                       fs::WM_SelectListItem}));
    EXPECT_EQ(fs::pageIdOf(owner.got[1]), 0);

    // The delete button: check, then delete, and the row shows its pressed button.
    owner.got.clear();
    press({252, 86});
    deliver();
    EXPECT_EQ(owner.messages(), (std::vector<unsigned>{fs::WM_ListLButtonDown,
                                                       fs::WM_CheckListItem,
                                                       fs::WM_DeleteListItem}));
    EXPECT_EQ(fs::pageIdOf(owner.got[2]), 0);
    EXPECT_EQ(list->GetItem(0)->m_bDeleteDown, 1);
    EXPECT_EQ(list->GetItem(0)->m_bSelected, 1);
}

TEST_F(ListBoxTest, DoubleClickAndEmptySpace) {
    show(2);
    doubleClick({100, 200});
    deliver();
    EXPECT_EQ(owner.messages(),
              (std::vector<unsigned>{fs::WM_ListLButtonDown, fs::WM_CheckListItem,
                                     fs::WM_SelectListItem, fs::WM_CheckListItem,
                                     fs::WM_SelectListItem, fs::WM_ListItemDblClk}));
    EXPECT_EQ(fs::pageIdOf(owner.got[3]), 1);
    EXPECT_FALSE(fs::pageIdOf(owner.got[5]).has_value());

    // Below the last row: only the unconditional messages, and the selection stays.
    owner.got.clear();
    doubleClick({100, 400});
    deliver();
    EXPECT_EQ(owner.messages(),
              (std::vector<unsigned>{fs::WM_ListLButtonDown, fs::WM_ListItemDblClk}));
    EXPECT_EQ(list->GetFirstSelItem(), list->GetItem(1));

    // On the margin, outside the content.
    owner.got.clear();
    press({0, 100});
    deliver();
    EXPECT_EQ(owner.messages(), (std::vector<unsigned>{fs::WM_ListLButtonDown}));
}

TEST_F(ListBoxTest, RightPress) {
    show(2);
    list->SetCurSel(0);
    press({100, 200}, Qt::RightButton);
    deliver();
    ASSERT_EQ(owner.messages(), (std::vector<unsigned>{fs::WM_ListRButtonDown}));
    EXPECT_EQ(fs::pageIdOf(owner.got[0]), 1);
    EXPECT_EQ(list->GetFirstSelItem(), list->GetItem(1));
    EXPECT_EQ(list->GetItem(1)->m_bDeleteDown, 0);  // no delete test

    // Empty space: no page, nothing changes.
    owner.got.clear();
    press({100, 400}, Qt::RightButton);
    deliver();
    ASSERT_EQ(owner.messages(), (std::vector<unsigned>{fs::WM_ListRButtonDown}));
    EXPECT_FALSE(fs::pageIdOf(owner.got[0]).has_value());
    EXPECT_EQ(owner.got[0].wParam, 0u);
    EXPECT_EQ(list->GetFirstSelItem(), list->GetItem(1));

    // Even a page whose id is 0 is told apart from none.
    owner.got.clear();
    press({100, 50}, Qt::RightButton);
    deliver();
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(fs::pageIdOf(owner.got[0]), 0);
}

TEST_F(ListBoxTest, ShiftClickExtendsTheCheckMarks) {
    struct Case {
        const char* name;
        std::vector<int> checked;
        int row;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"after the last checked", {3, 4}, 7, {3, 4, 5, 6, 7}},
        {"before the first checked", {3, 4}, 1, {1, 2, 3, 4}},
        {"inside the checked range", {3, 4}, 4, {3, 4}},
        {"between checked pages", {2, 6}, 4, {2, 6}},
        {"nothing checked", {}, 5, {}},
    };
    // Text rows of 50: all ten rows in view, no scroll bar.
    show(10, 50);
    for (const Case& c : cases) {
        list->CheckAll(false);
        list->SetCurSel(9);
        for (int i : c.checked)
            list->GetItem(i)->m_bChecked = 1;
        owner.got.clear();
        press({100, 1 + c.row * 50 + 25}, Qt::LeftButton, Qt::ShiftModifier);
        deliver();
        EXPECT_EQ(checkedRows(), c.after) << c.name;
        // Only the press itself is told; the selection stays.
        EXPECT_EQ(owner.messages(), (std::vector<unsigned>{fs::WM_ListLButtonDown})) << c.name;
        EXPECT_EQ(list->GetFirstSelItem(), list->GetItem(9)) << c.name;
    }
    // A right press with Shift extends the marks too, and names no page.
    list->CheckAll(false);
    list->GetItem(2)->m_bChecked = 1;
    owner.got.clear();
    press({100, 1 + 4 * 50 + 25}, Qt::RightButton, Qt::ShiftModifier);
    deliver();
    EXPECT_EQ(checkedRows(), (std::vector<int>{2, 3, 4}));
    ASSERT_EQ(owner.messages(), (std::vector<unsigned>{fs::WM_ListRButtonDown}));
    EXPECT_FALSE(fs::pageIdOf(owner.got[0]).has_value());
}

TEST_F(ListBoxTest, RevealAnimationSlidesACutRowIntoView) {
    show(10);
    // Position 0: the row from 340 to 510 is cut at the bottom; one tick slides it by 10.
    press({100, 400});
    EXPECT_TRUE(list->IsRevealing());
    EXPECT_EQ(clock->PeriodMs(), 20);
    EXPECT_EQ(list->GetScrollPos(), 0);
    EXPECT_TRUE(clock->Tick());
    EXPECT_FALSE(list->IsRevealing());
    EXPECT_FALSE(clock->IsActive());
    EXPECT_EQ(list->GetScrollPos(), 10);
    EXPECT_EQ(list->m_nStripOffset, 10);
    EXPECT_EQ(list->m_pVScrollBar->GetPos(), 10);

    // Position 200: the first visible row shows its lower 140 pixels; it slides down to 170.
    list->SetScrollPos(200);
    press({100, 5});
    EXPECT_TRUE(list->IsRevealing());
    EXPECT_TRUE(clock->Tick());
    EXPECT_EQ(list->GetScrollPos(), 170);
    EXPECT_EQ(list->Layout().RowRect(1).top(), 1);

    // A longer slide takes 50 pixels per tick.
    list->setGeometry(0, 0, 290, 252);  // content 250
    list->ScrollToTop();
    press({100, 200});  // row 1, 170..340: its bottom goes to the content's bottom at 90
    EXPECT_TRUE(clock->Tick());
    EXPECT_EQ(list->m_nStripOffset, 50);
    EXPECT_EQ(list->GetScrollPos(), 0);
    EXPECT_EQ(list->Layout().RowAt({100, 200}), 1);  // clicks follow what is shown
    EXPECT_TRUE(clock->Tick());
    EXPECT_EQ(list->GetScrollPos(), 90);
    EXPECT_EQ(list->m_nStripOffset, 90);
    EXPECT_FALSE(clock->Tick());

    // A click while a slide is under way: the slide ends where it was going first.
    list->ScrollToTop();
    press({100, 200});
    press({100, 10});  // row 0, which the finished slide leaves cut at the top
    EXPECT_EQ(list->GetScrollPos(), 90);
    EXPECT_TRUE(clock->Tick());
    EXPECT_TRUE(clock->Tick());
    EXPECT_EQ(list->GetScrollPos(), 0);

    // A row taller than the content is shown from its top.
    list->setGeometry(0, 0, 290, 102);
    list->SetScrollPos(200);
    press({100, 50});
    while (clock->Tick()) {
    }
    EXPECT_EQ(list->GetScrollPos(), 170);
    press({100, 50});
    EXPECT_FALSE(list->IsRevealing());

    // Whole rows do not move; nothing of the animation is reported to the owner.
    list->setGeometry(0, 0, 290, 502);
    list->SetScrollPos(0);
    press({100, 50});
    EXPECT_FALSE(list->IsRevealing());
    deliver();
    for (const fs::Message& m : owner.got)
        EXPECT_NE(m.msg, fs::WM_ScrollPosChanged);
}

TEST_F(ListBoxTest, ScrollingClamps) {
    show(10);  // 1700 pixels of rows in 500: the bar shows, largest position 1200
    EXPECT_EQ(list->m_bVScrollShown, 1);
    EXPECT_TRUE(list->m_pVScrollBar->isVisibleTo(list));
    list->SetScrollPos(-5);
    EXPECT_EQ(list->GetScrollPos(), 0);
    list->SetScrollPos(99999);
    EXPECT_EQ(list->GetScrollPos(), 1200);
    EXPECT_EQ(list->m_pVScrollBar->GetPos(), 1200);
    list->SetScrollPos(345);
    EXPECT_EQ(list->m_nStripOffset, 5);
    list->ScrollToTop();
    EXPECT_EQ(list->GetScrollPos(), 0);
    list->ScrollToBottom();
    EXPECT_EQ(list->GetScrollPos(), 1200);

    // EnsureVisible spreads the pages over the range: page 5 from the top goes to 600.
    list->ScrollToTop();
    list->EnsureVisible(list->GetItem(5));
    EXPECT_EQ(list->GetScrollPos(), 600);
    list->EnsureVisible(list->GetItem(4));  // in view: stays
    EXPECT_EQ(list->GetScrollPos(), 600);
    list->EnsureVisible(list->GetItem(6));  // cut at the bottom: 6 x 120 shows it whole
    EXPECT_EQ(list->GetScrollPos(), 720);
    list->EnsureVisible(list->GetItem(9));
    EXPECT_EQ(list->GetScrollPos(), 1200);
    list->EnsureVisible(list->GetItem(0));
    EXPECT_EQ(list->GetScrollPos(), 0);
    CPageItem stranger;
    stranger.m_nID = 77;
    list->SetScrollPos(900);
    list->EnsureVisible(&stranger);
    EXPECT_EQ(list->GetScrollPos(), 0);

    // Fewer pages: the position comes back within the new range.
    list->SetScrollPos(1200);
    book.resize(4);
    list->UpdateScrollBar();
    EXPECT_EQ(list->GetScrollPos(), 680 - 500);

    // A taller list where every row fits hides the bar and goes back to the top.
    list->setGeometry(0, 0, 290, 800);
    EXPECT_EQ(list->m_bVScrollShown, 0);
    EXPECT_FALSE(list->m_pVScrollBar->isVisibleTo(list));
    EXPECT_EQ(list->GetScrollPos(), 0);
    // While every row fits nothing scrolls, whatever the owner asks.
    list->SetScrollPos(300);
    EXPECT_EQ(list->GetScrollPos(), 0);
    list->ScrollToBottom();
    EXPECT_EQ(list->GetScrollPos(), 0);
}

TEST_F(ListBoxTest, WheelSteps) {
    show(10);
    EXPECT_TRUE(wheel(-120));  // towards the user: down 100
    EXPECT_EQ(list->GetScrollPos(), 100);
    EXPECT_TRUE(wheel(240));  // two notches up, stopping at the top
    EXPECT_EQ(list->GetScrollPos(), 0);
    // A touchpad's small steps add up to one notch.
    for (int i = 0; i < 5; ++i)
        wheel(-24);
    EXPECT_EQ(list->GetScrollPos(), 100);
    // A sideways turn is not the list's.
    EXPECT_FALSE(wheel(0, -120));
    EXPECT_EQ(list->GetScrollPos(), 100);
    for (int i = 0; i < 20; ++i)
        wheel(-120);
    EXPECT_EQ(list->GetScrollPos(), 1200);
    deliver();
    EXPECT_TRUE(owner.got.empty());

    // Without a bar (every row fits) the wheel is left to the parent.
    book.resize(2);
    list->UpdateScrollBar();
    EXPECT_FALSE(wheel(-120));
    EXPECT_EQ(list->GetScrollPos(), 0);
}

TEST_F(ListBoxTest, ScrollBarMovesAreRelayedToTheOwner) {
    show(10);
    FScrollBar* bar = list->m_pVScrollBar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(276, 1, 13, 500));
    // The bar's down arrow: one line step, posted to the list, sent on to the owner.
    const QPoint arrow(6, 495);
    QMouseEvent down(QEvent::MouseButtonPress, arrow, bar->mapToGlobal(arrow), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, arrow, bar->mapToGlobal(arrow), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &up);
    QCoreApplication::sendPostedEvents(list, fs::MessageEvent::eventType());
    EXPECT_EQ(list->GetScrollPos(), 5);
    ASSERT_EQ(owner.messages(), (std::vector<unsigned>{fs::WM_ScrollPosChanged}));
    EXPECT_EQ(owner.got[0].wParam, 5u);

    // A thumb position arriving from the bar.
    fs::SendMessage(list, fs::WM_ScrollPosChanged, 345);
    EXPECT_EQ(list->GetScrollPos(), 345);
    EXPECT_EQ(list->m_nStripOffset, 5);
    EXPECT_EQ(owner.got.back().wParam, 345u);
    // The list's own scrolling tells nobody.
    list->SetScrollPos(0);
    EXPECT_EQ(owner.got.size(), 2u);
}

TEST_F(ListBoxTest, SelectionAndChecks) {
    EXPECT_EQ(list->SelectPrev(), nullptr);
    EXPECT_EQ(list->SetCurSel(0), nullptr);
    EXPECT_EQ(list->SelectLast(), nullptr);
    EXPECT_TRUE(list->IsNoneChecked());
    EXPECT_TRUE(list->IsAllChecked());
    show(4);
    EXPECT_EQ(list->GetFirstSelItem(), nullptr);
    EXPECT_EQ(list->SelectNext(), nullptr);  // nothing selected: nothing to move
    EXPECT_EQ(list->SetCurSel(4), nullptr);
    EXPECT_EQ(list->SetCurSel(1), list->GetItem(1));
    EXPECT_EQ(list->SelectPrev(), list->GetItem(0));
    EXPECT_FALSE(list->IsFirstReached());
    EXPECT_EQ(list->SelectPrev(), list->GetItem(0));
    EXPECT_TRUE(list->IsFirstReached());
    EXPECT_EQ(list->SelectLast(), list->GetItem(3));
    EXPECT_EQ(list->SelectNext(), list->GetItem(3));
    EXPECT_TRUE(list->IsLastReached());
    EXPECT_EQ(list->SelectPrev(), list->GetItem(2));
    EXPECT_FALSE(list->IsFirstReached());
    int selected = 0;
    for (int i = 0; i < list->GetCount(); ++i)
        selected += list->GetItem(i)->m_bSelected;
    EXPECT_EQ(selected, 1);

    list->CheckAll(true);
    EXPECT_TRUE(list->IsAllChecked());
    list->GetItem(2)->m_bChecked = 0;
    EXPECT_TRUE(list->HasCheckedItem());
    EXPECT_TRUE(list->HasUncheckedItem());
    list->CheckAll(false);
    EXPECT_TRUE(list->IsNoneChecked());

    // Pages are found by id, not by address.
    CPageItem twin;
    twin.m_nID = 2;
    EXPECT_EQ(list->GetItemIndex(&twin), 2);
    EXPECT_EQ(list->GetItemIndex(nullptr), -1);
    EXPECT_EQ(list->GetItemByID(3), list->GetItem(3));
    list->DeleteItem(2);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(book.GetSize(), 3);
    EXPECT_EQ(list->GetItemIndex(&twin), -1);
    list->DeleteItem(42);
    EXPECT_EQ(list->GetCount(), 3);
}

TEST_F(ListBoxTest, PageFilePaths) {
    CPageItem page;
    page.m_strName = QStringLiteral("20170101_120000_001");
    page.m_strFileName = QStringLiteral("20170101_120000_001.jpg");
    Book none;
    list->SetItemArray(&none, QStringLiteral("/data/Books/Cat/Book1"));
    const QString F = QStringLiteral("/data/Books/Cat/Book1/");
    const QString N = page.m_strName;
    EXPECT_EQ(list->GetThumbPath(&page, false, true), F + "Processed/KVThumbnail/" + N + "_left.jpg");
    EXPECT_EQ(list->GetThumbPath(&page, false, false), F + "Processed/KVThumbnail/" + N + "_right.jpg");
    EXPECT_EQ(list->GetThumbPath(&page, true, true), F + "Source/KVThumbnail/" + N + ".jpg");
    EXPECT_EQ(list->GetProcessedThumbPath(&page), F + "Processed/KVThumbnail/" + N + ".jpg");
    EXPECT_EQ(list->GetImagePath(&page, true, false, false), F + "Source/" + N + ".jpg");
    EXPECT_EQ(list->GetImagePath(&page, true, false, true), F + "Source/" + N + "_left.jpg");
    EXPECT_EQ(list->GetImagePath(&page, false, true, true), F + "Processed/" + N + "_left.jpg");
    EXPECT_EQ(list->GetImagePath(&page, false, false, true), F + "Processed/" + N + "_right.jpg");
    EXPECT_EQ(list->GetProcessedPath(&page), F + "Processed/" + N + ".jpg");
    EXPECT_EQ(list->GetSourcePath(&page), F + "Source/" + N + ".jpg");
    EXPECT_EQ(list->GetSourceImagePath(&page), F + "Source/" + N + ".jpg");
    EXPECT_EQ(list->GetSourceSplitPath(&page, false), F + "Source/" + N + "_right.jpg");
    EXPECT_EQ(list->GetSourcePath(nullptr), QString());

    // A folder that already ends with a separator gets no second one.
    list->SetItemArray(&none, F);
    EXPECT_EQ(list->GetSourcePath(&page), F + "Source/" + N + ".jpg");
    // Only the last dot starts the extension; a name without one has none.
    page.m_strFileName = QStringLiteral("scan.v2.png");
    EXPECT_EQ(list->GetSourcePath(&page), F + "Source/" + N + ".png");
    page.m_strFileName = QStringLiteral("20170101_120000_001");
    EXPECT_EQ(list->GetSourcePath(&page), F + "Source/" + N);
    // No book folder: no paths at all, never one from the file-system root. A null array keeps
    // the folder.
    list->SetItemArray(nullptr, QString());
    EXPECT_EQ(list->GetSourcePath(&page), F + "Source/" + N);
    list->SetItemArray(&none, QString());
    for (const QString& p : {list->GetSourcePath(&page), list->GetProcessedPath(&page),
                             list->GetImagePath(&page, false, true, false),
                             list->GetThumbPath(&page, false, true)})
        EXPECT_TRUE(p.isEmpty()) << qPrintable(p);
}

// A page named without an extension (accepted from Config.xml as name="page1") has files of
// that name: no path builder gives one of the book's own folders.
TEST_F(ListBoxTest, PageFilePathsOfANameWithoutExtension) {
    const QString F = QStringLiteral("/data/Books/Cat/Book1/");
    Book none;
    list->SetItemArray(&none, F);
    auto page = fs::newPageRecord(QStringLiteral("page1"));
    ASSERT_TRUE(page);
    const std::pair<QString, QString> cases[] = {
        {list->GetThumbPath(page.get(), false, true), "Processed/KVThumbnail/page1_left"},
        {list->GetThumbPath(page.get(), false, false), "Processed/KVThumbnail/page1_right"},
        {list->GetThumbPath(page.get(), true, true), "Source/KVThumbnail/page1"},
        {list->GetProcessedThumbPath(page.get()), "Processed/KVThumbnail/page1"},
        {list->GetImagePath(page.get(), true, false, false), "Source/page1"},
        {list->GetImagePath(page.get(), true, false, true), "Source/page1_left"},
        {list->GetImagePath(page.get(), false, true, true), "Processed/page1_left"},
        {list->GetImagePath(page.get(), false, false, true), "Processed/page1_right"},
        {list->GetProcessedPath(page.get()), "Processed/page1"},
        {list->GetSourcePath(page.get()), "Source/page1"},
        {list->GetSourceImagePath(page.get()), "Source/page1"},
        {list->GetSourceSplitPath(page.get(), true), "Source/page1_left"},
        {list->GetSourceSplitPath(page.get(), false), "Source/page1_right"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(path, F + expected);
    // A record built by hand without a name takes the name of its file.
    CPageItem bare;
    bare.m_strFileName = QStringLiteral("page2");
    EXPECT_EQ(list->GetSourcePath(&bare), F + "Source/page2");
    EXPECT_EQ(list->GetThumbPath(&bare, true, true), F + "Source/KVThumbnail/page2");
    bare.m_strFileName.clear();
    EXPECT_EQ(list->GetSourcePath(&bare), QString()) << "no name: no path, never the folder";
}

// ---- painting ---------------------------------------------------------------------------------

QString writeThumb(const QString& path, QColor color, QSize size = QSize(140, 200)) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

class ListBoxPaintTest : public ListBoxTest {
protected:
    QImage paint() {
        QImage img(list->size(), QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        list->PaintList(p);
        return img;
    }
    // Pages named p0, p1... with PNG files.
    void showPngPages(int count) {
        for (int i = 0; i < count; ++i) {
            auto page = std::make_unique<CPageItem>();
            page->m_nID = i;
            page->m_strName = QStringLiteral("p%1").arg(i);
            page->m_strFileName = page->m_strName + QStringLiteral(".png");
            book.push_back(std::move(page));
        }
        list->SetItemArray(&book, folder.path());
    }
    QString thumb(int page, bool left) {
        return list->GetThumbPath(list->GetItem(page), false, left);
    }
};

TEST_F(ListBoxPaintTest, EmptyListPaintsItsBackgroundOnly) {
    const QImage img = paint();
    EXPECT_EQ(img.pixel(100, 100), qRgb(0x50, 0x50, 0x50));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0x50, 0x50, 0x50));
}

TEST_F(ListBoxPaintTest, ThumbnailsAreReadOnceAndAgainWhenChanged) {
    showPngPages(10);
    writeThumb(thumb(0, true), Qt::red);
    writeThumb(thumb(0, false), Qt::blue);
    writeThumb(thumb(1, true), Qt::green);  // a single page: no right half
    const fs::ListRowParts row0 = list->Layout().Parts(0, true);
    const fs::ListRowParts row1 = list->Layout().Parts(1, true);

    QImage img = paint();
    EXPECT_EQ(img.pixel(row0.thumbLeft.center()), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(row0.thumbRight.center()), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(row1.thumbLeft.center()), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(row1.thumbRight.center()), qRgb(0x53, 0x53, 0x53));
    // The strip leaves the margins and the content's last column to the background.
    EXPECT_EQ(img.pixel(0, 100), qRgb(0x50, 0x50, 0x50));
    EXPECT_EQ(img.pixel(275, 100), qRgb(0x50, 0x50, 0x50));
    // Three files exist among the six halves of rows 0 to 2 (rows 3 and 4 are not in view).
    EXPECT_EQ(list->Thumbnails().Reads(), 3);

    // Painting again reads nothing, missing files included.
    paint();
    list->SetScrollPos(100);
    paint();
    EXPECT_EQ(list->Thumbnails().Reads(), 3);

    // A rewritten thumbnail (an edited page) is read again.
    list->SetScrollPos(0);
    const QString left0 = thumb(0, true);
    writeThumb(left0, Qt::yellow);
    QFile f(left0);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    f.close();
    // ... and so is a half that appears later.
    writeThumb(thumb(1, false), Qt::cyan);
    img = paint();
    EXPECT_EQ(img.pixel(row0.thumbLeft.center()), qRgb(255, 255, 0));
    EXPECT_EQ(img.pixel(row1.thumbRight.center()), qRgb(0, 255, 255));
    EXPECT_EQ(list->Thumbnails().Reads(), 5);

    // Text rows show no thumbnails.
    list->SetThumbnailMode(false);
    img = paint();
    EXPECT_NE(img.pixel(row0.thumbLeft.center()), qRgb(255, 255, 0));
}

TEST_F(ListBoxPaintTest, HoverSelectionAndDeleteButton) {
    showPngPages(3);
    const fs::ListRowParts row0 = list->Layout().Parts(0, true);
    const fs::ListRowParts row1 = list->Layout().Parts(1, true);
    const QImage plain = paint();
    auto region = [](const QImage& img, const QRect& r) { return img.copy(r); };

    // Hovering row 1 frames it and shows its delete button.
    mouse(QEvent::MouseMove, {100, 250});
    EXPECT_EQ(list->m_nHoverID, 1);
    QImage img = paint();
    EXPECT_NE(region(img, row1.deleteButton), region(plain, row1.deleteButton));
    EXPECT_EQ(region(img, row0.deleteButton), region(plain, row0.deleteButton));
    EXPECT_NE(img.pixel(row1.row.left() + 1, row1.row.top() + 5),
              plain.pixel(row1.row.left() + 1, row1.row.top() + 5));
    const QImage hovered = region(img, row1.deleteButton);

    // Over the delete button itself: its hover picture.
    mouse(QEvent::MouseMove, row1.deleteButton.center());
    EXPECT_EQ(list->GetItem(1)->m_bDeleteHover, 1);
    EXPECT_NE(region(paint(), row1.deleteButton), hovered);
    // Straight on to row 0: row 1 no longer claims the hover.
    mouse(QEvent::MouseMove, {100, 50});
    EXPECT_EQ(list->GetItem(1)->m_bDeleteHover, 0);
    EXPECT_EQ(list->m_nHoverID, 0);

    // Selected rows keep their delete button; unselected rows lose it when the cursor leaves.
    list->SetCurSel(1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(list, &leave);
    EXPECT_EQ(list->m_nHoverID, -1);
    img = paint();
    // The check box shows through the selection frame, checked or not.
    EXPECT_NE(region(img, row1.check), region(img, QRect(row1.check.topLeft() + QPoint(0, 30),
                                                         row1.check.size())));
    list->GetItem(1)->m_bChecked = 1;
    EXPECT_NE(region(paint(), row1.check), region(img, row1.check));
    list->m_imgDelete.FreeImages();
    const QImage bare = paint();
    EXPECT_NE(region(img, row1.deleteButton), region(bare, row1.deleteButton));
    EXPECT_EQ(region(img, row0.deleteButton), region(bare, row0.deleteButton));
}

}  // namespace
