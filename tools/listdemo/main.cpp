// fs-listdemo: the page list on the main window's background, with a book of rendered pages.
//   fs-listdemo [--pages N] [--book DIR] [--list] [--select I] [--hover I] [--check I,J,...]
//               [--scroll PIXELS] [--no-checkboxes]
// The book (N pages, 24 by default; every fifth a single page) is written into DIR, or into a
// temporary folder; pages already in DIR are kept. Rows are numbered from 0 in the options.

#include "config/BookTree.h"
#include "platform/Fonts.h"
#include "platform/ImageConvert.h"
#include "platform/Paths.h"
#include "platform/scene/SceneRenderer.h"
#include "ui/FListBox.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"
#include "ui/SkinGeometry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kPanelWidth = 290;  // the page list panel at the window's right
// The same 45 and 90 appear as literals in the DrawImageNineGrid call of resizeEvent, so a change
// here has to be made there too.
constexpr int kTopBand = 45;
constexpr int kBottomBand = 90;
constexpr int kButtonBand = 24;   // the panel's button rows above and below the list

// Writes a processed half and its thumbnail unless it is there already.
void writeHalf(const QString& bookDir, const QString& name, int pageNumber, uint64_t seed) {
    const QString path = bookDir + QStringLiteral("Processed/") + name + QStringLiteral(".jpg");
    if (QFileInfo::exists(path))
        return;
    fs::scene::PageSpec spec;
    spec.pageNumber = pageNumber;
    spec.seed = seed;
    // Pages 1, 8, 15 and so on open with a heading.
    spec.heading = pageNumber % 7 == 1;
    spec.fontPt = 11;
    const fs::scene::FlatPage page = fs::scene::renderPage(spec, 3.0);
    fs::imageFromMat(page.image).save(path, "JPEG", 90);
    // Reached only for a page just written: one found on disk returned above, so its thumbnail is
    // not made again.
    CBookTree::SaveThumbnail(path);
}

// Fills the folder and the model together. Names and seeds depend only on the index, so a second
// run in the same folder finds its pages and renders just the missing ones.
void makeBook(const QString& bookDir, CPtrArray_ex<CPageItem>& pages, int count) {
    CBookTree::CreateBookDirs(bookDir);
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<CPageItem>();
        page->m_nID = i;
        // For i = 65 this gives 20240315_101501_065. The two fields together first repeat at i =
        // 18000.
        page->m_strName = QStringLiteral("20240315_1015%1_%2")
                              .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(i % 1000, 3, 10, QLatin1Char('0'));
        page->m_strFileName = page->m_strName + QStringLiteral(".jpg");
        const bool single = i % 5 == 4;
        page->m_bPaperType = single ? 0 : 1;
        page->m_nScanPaperType = single ? 1 : 0;
        // Page numbers advance by two even for a single page: i = 4 writes page 9 alone, and i = 5
        // goes on with 11 and 12.
        writeHalf(bookDir, page->m_strName + QStringLiteral("_left"), 2 * i + 1,
                  static_cast<uint64_t>(2 * i + 1));
        if (!single)
            writeHalf(bookDir, page->m_strName + QStringLiteral("_right"), 2 * i + 2,
                      static_cast<uint64_t>(2 * i + 2));
        pages.push_back(std::move(page));
    }
}

class DemoWindow : public QWidget {
public:
    DemoWindow() {
        setWindowTitle(QStringLiteral("Folioscribe page list"));
        list = new FListBox(this);
        list->SetParentBkDC(&m_memDC);
        fs::setPageListSkin(*list);
        list->SetScanFrontImages(fs::skinFile(u"Scan\\Scan_front_normal.png"),
                                 fs::skinFile(u"Scan\\Scan_front_hover.png"),
                                 fs::skinFile(u"Scan\\Scan_front_down.png"),
                                 fs::skinFile(u"Scan\\Scan_front_disabled.png"));
        list->SetBkImage(fs::skinFile(u"ListBox\\back.png"));
        resize(1280, 800);
        // A hidden widget gets its resizeEvent only when it is shown, so the list is placed by
        // hand before its scroll bars are created.
        placeList();
        list->CreateScrollBars();
    }

    FListBox* list = nullptr;

protected:
    // Rebuilds the buffer that paintEvent copies out and the list was given as its parent's
    // background. The panel's fill must follow the nine-grid picture, which would otherwise cover
    // it.
    void resizeEvent(QResizeEvent*) override {
        const QImage bg = fs::loadSkinImage(fs::skinFile(u"bg\\bg.png"));
        m_memDC.Init(this);
        const QRect client = rect();
        m_memDC.Draw([&](QPainter& p) {
            DrawImageNineGrid(p, bg, client, 1, 45, 1, 90, true);
            // The page panel's own background.
            p.fillRect(panelRect(), QColor(0x53, 0x53, 0x53));
        });
        placeList();
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        m_memDC.BlitTo(p);
    }

private:
    QRect panelRect() const {
        return QRect(width() - kPanelWidth, kTopBand, kPanelWidth,
                     height() - kTopBand - kBottomBand);
    }
    void placeList() {
        if (!list)
            return;
        const QRect panel = panelRect();
        // Two button bands stay free above the list and one below: at 1280 x 800 the panel is 665
        // high from y = 45, and the list takes 593 from y = 93.
        list->setGeometry(panel.left() + 1, panel.top() + 2 * kButtonBand, panel.width() - 1,
                          panel.height() - 3 * kButtonBand);
    }

    FMemDC m_memDC;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    fs::installFontFallbacks();
    const QStringList args = app.arguments().mid(1);
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));
    // Gives the argument after the name, whatever it is, or an empty string when the name is
    // absent or last.
    auto option = [&](const char* name) {
        const int i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    // The fallback stands in only for a missing value; text that is not a number gives 0.
    auto number = [&](const char* name, int fallback) {
        const QString v = option(name);
        return v.isEmpty() ? fallback : v.toInt();
    };

    // Declared before the window, as pages is, so the folder and the items the list points to
    // outlive it. The folder is deleted when main returns.
    QTemporaryDir temp;
    QString bookDir = option("--book");
    if (bookDir.isEmpty())
        bookDir = temp.path();
    // The trailing slash is required: writeHalf appends "Processed/" directly.
    bookDir = QDir(bookDir).absolutePath() + QLatin1Char('/');
    CPtrArray_ex<CPageItem> pages;
    makeBook(bookDir, pages, std::max(0, number("--pages", 24)));

    DemoWindow window;
    FListBox* list = window.list;
    if (args.contains(QStringLiteral("--list"))) {
        list->SetItemHeight(50);
        list->SetThumbnailMode(false);
    }
    if (args.contains(QStringLiteral("--no-checkboxes")))
        list->ShowCheckBox(false);
    list->SetItemArray(&pages, bookDir);
    for (const QString& row : option("--check").split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (CPageItem* page = list->GetItem(row.toInt()))
            page->m_bChecked = 1;
    if (CPageItem* page = list->SetCurSel(number("--select", 0)))
        list->EnsureVisible(page);
    // The hover is kept as a page id, not a row; makeBook numbers both alike.
    if (CPageItem* hovered = list->GetItem(number("--hover", -1)))
        list->m_nHoverID = hovered->m_nID;
    // Applied after EnsureVisible so that the given position wins. Testing the text lets an
    // explicit 0 count.
    if (!option("--scroll").isEmpty())
        list->SetScrollPos(number("--scroll", 0));

    window.move(0, 0);
    window.show();
    return app.exec();
}
