// The image-view library's page views: reading pictures at the detail a view needs, the loader's
// cache and cancelling, the messages each mouse action posts, wheel zoom, saving, bad files.

#include "platform/Messages.h"
#include "platform/folivue/FolivueView.h"
#include "platform/folivue/FolivueViews.h"
#include "platform/folivue/Picture.h"
#include "platform/folivue/PictureLoader.h"
#include "platform/folivue/ViewState.h"
#include "platform/zq/Images.h"
#include "platform/zq/Log.h"
#include "tests/platform/FolivuePictures.h"
#include "tests/platform/ViewFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace {

using fs::folivue::FileStamp;
using fs::folivue::FolivueView;
using fs::folivue::Picture;
using fs::folivue::PictureLoader;
using fs::test::waitUntil;

// A page with text at 300 dots per inch, written as JPEG or by the path's extension.
QString writePage(const QTemporaryDir& dir, const QString& name, cv::Size size = {2400, 1600},
                  double dpi = 300) {
    const QString path = dir.filePath(name);
    // Drawn once per size: the drawing is slow under the sanitizers.
    static std::map<std::pair<int, int>, cv::Mat> pages;
    cv::Mat& page = pages[{size.width, size.height}];
    if (page.empty())
        page = fs::test::textPage(size, 12);
    EXPECT_TRUE(fs::zq::writeImageFile(path, page, dpi, dpi));
    return path;
}

QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The first part of a file, as an interrupted copy leaves it.
QString truncatedCopy(const QTemporaryDir& dir, const QString& from, const QString& name) {
    QFile f(from);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    return writeBytes(dir, name, all.left(all.size() / 2));
}

// A window that keeps the messages its views post.
class Host : public fs::MessageWindow<QWidget> {
public:
    std::vector<std::pair<unsigned, quintptr>> got;

protected:
    qintptr OnMessage(const fs::Message& m) override {
        got.emplace_back(m.msg, m.wParam);
        return 0;
    }
};

// Holds every read of the views' loader at its start until released.
class ReadGate {
public:
    explicit ReadGate(PictureLoader& loader) : m_loader(loader) {
        // The state outlives the gate: a read may still be leaving the hook.
        loader.setBeforeRead([state = m_state](const QString& path) {
            std::unique_lock lock(state->mutex);
            state->seen << path;
            ++state->waiting;
            state->cv.wait(lock, [&] { return state->open; });
        });
    }
    ~ReadGate() {
        m_loader.setBeforeRead({});
        open();
    }
    bool someoneWaiting() {
        std::lock_guard lock(m_state->mutex);
        return m_state->waiting > 0;
    }
    // The files whose reads came through, in order.
    QStringList seen() {
        std::lock_guard lock(m_state->mutex);
        return m_state->seen;
    }
    void open() {
        std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->cv.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        int waiting = 0;
        bool open = false;
        QStringList seen;
    };
    PictureLoader& m_loader;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A view of the given index in a host window that records what the view posts to it.
struct ViewFixture : fs::test::ViewFixtureOn<Host> {
    explicit ViewFixture(int index = 1, QSize size = {600, 400}) : ViewFixtureOn(size, index) {}
};

double dpiOfFile(const QString& path) {
    QImageReader r(path);
    return r.read().dotsPerMeterX() * 0.0254;
}

TEST(FolivuePicture, ReadsAtTheDetailTheViewNeedsAndRefusesBadFiles) {
    QTemporaryDir dir;
    const QString jpeg = writePage(dir, "page.jpg");
    const QString png = writePage(dir, "page.png");
    struct Case {
        QString path;
        QSize view;
        int reduction;  // 0: the read fails
        QSize finest;
        QString error;  // part of the reason
    };
    const Case cases[] = {
        {jpeg, {300, 200}, 8, {300, 200}, {}},
        {jpeg, {700, 500}, 2, {1200, 800}, {}},  // a quarter would be 600 wide: too small
        {jpeg, {}, 1, {2400, 1600}, {}},
        {png, {300, 200}, 1, {2400, 1600}, {}},  // only JPEG decodes reduced
        {truncatedCopy(dir, jpeg, "cut.jpg"), {300, 200}, 0, {}, "cut short"},
        {dir.filePath("missing.jpg"), {300, 200}, 0, {}, "no such file"},
        {writeBytes(dir, "text.jpg", "not a picture at all"), {300, 200}, 0, {}, "not a readable"},
        {writeBytes(dir, "empty.jpg", {}), {300, 200}, 0, {}, "not a readable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const fs::folivue::ReadResult r = fs::folivue::readPicture(c.path, c.view);
        if (c.reduction == 0) {
            EXPECT_TRUE(r.picture.isNull());
            EXPECT_TRUE(r.error.contains(c.error)) << r.error.toStdString();
            continue;
        }
        ASSERT_FALSE(r.picture.isNull()) << r.error.toStdString();
        EXPECT_EQ(r.picture.reduction(), c.reduction);
        EXPECT_EQ(r.picture.level(0).size(), c.finest);
        EXPECT_EQ(r.picture.fullSize(), QSize(2400, 1600));
        EXPECT_NEAR(r.picture.dpiX(), 300, 0.5);
    }
}

TEST(FolivuePicture, PaintsFromTheCoarsestLevelWithDetailEnough) {
    QTemporaryDir dir;
    const fs::folivue::ReadResult r = fs::folivue::readPicture(writePage(dir, "p.jpg"), {});
    ASSERT_EQ(r.picture.levelCount(), 3);  // 2400, 1200, 600 wide; no level under 512 pixels
    struct Case {
        double scale;
        int width;
    };
    for (const Case c : {Case{0.2, 600}, Case{0.25, 600}, Case{0.3, 1200}, Case{0.5, 1200},
                         Case{0.51, 2400}, Case{3.0, 2400}}) {
        double levelScale = 0;
        EXPECT_EQ(r.picture.levelFor(c.scale, &levelScale).width(), c.width) << c.scale;
        EXPECT_DOUBLE_EQ(levelScale, c.width / 2400.0);
    }
}

TEST(FolivuePictureLoader, CachesByFileAndDropsCancelledReads) {
    QTemporaryDir dir;
    const QString path = writePage(dir, "page.jpg");
    PictureLoader loader(1);
    std::atomic<int> reads{0};
    loader.setBeforeRead([&](const QString&) { ++reads; });

    int answers = 0;
    Picture got;
    const auto keep = [&](const PictureLoader::Result& r) {
        ++answers;
        got = r.picture;
    };
    loader.load(FileStamp::of(path), {300, 200}, false, keep);
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    EXPECT_EQ(got.reduction(), 8);
    // Asked again, or for a smaller view: from the cache, still through the event loop.
    loader.load(FileStamp::of(path), {200, 100}, false, keep);
    EXPECT_EQ(answers, 1);
    ASSERT_TRUE(waitUntil([&] { return answers == 2; }));
    EXPECT_EQ(reads.load(), 1);
    // More detail is another read.
    loader.load(FileStamp::of(path), {}, true, keep);
    ASSERT_TRUE(waitUntil([&] { return answers == 3; }));
    EXPECT_EQ(got.reduction(), 1);
    EXPECT_EQ(reads.load(), 2);

    // The file rewritten in place is another picture: read again, never the cached one.
    writePage(dir, "page.jpg", {1200, 900});
    loader.load(FileStamp::of(path), {300, 200}, false, keep);
    ASSERT_TRUE(waitUntil([&] { return answers == 4; }));
    EXPECT_EQ(got.fullSize(), QSize(1200, 900));

    // A cancelled read never answers, whether it is waiting or already running.
    {
        ReadGate gate(loader);
        const auto running =
            loader.load(FileStamp::of(writePage(dir, "a.jpg")), {300, 200}, false, keep);
        ASSERT_TRUE(waitUntil([&] { return gate.someoneWaiting(); }));
        const auto waiting =
            loader.load(FileStamp::of(writePage(dir, "b.jpg")), {300, 200}, false, keep);
        loader.cancel(waiting);
        loader.cancel(running);
        gate.open();
        ASSERT_TRUE(waitUntil([&] { return loader.busyCount() == 0; }));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 4);

    // Prefetches wait behind loads; of many, only the newest few are read.
    {
        ReadGate gate(loader);
        loader.prefetch(FileStamp::of(writePage(dir, "held.jpg")), {300, 200});
        ASSERT_TRUE(waitUntil([&] { return gate.someoneWaiting(); }));
        for (int i = 0; i < 12; ++i)
            loader.prefetch(FileStamp::of(writePage(dir, QStringLiteral("n%1.jpg").arg(i))),
                            {300, 200});
        EXPECT_EQ(loader.busyCount(), 1 + 8);
        const QString wanted = writePage(dir, "wanted.jpg");
        loader.load(FileStamp::of(wanted), {300, 200}, false, keep);
        gate.open();
        ASSERT_TRUE(waitUntil([&] { return answers == 5 && loader.busyCount() == 0; }));
        QStringList expected{dir.filePath("held.jpg"), wanted};
        for (int i = 4; i < 12; ++i)
            expected << dir.filePath(QStringLiteral("n%1.jpg").arg(i));
        EXPECT_EQ(gate.seen(), expected);
    }
}

TEST(FolivueView, EachMouseActionPostsItsMessage) {
    QTemporaryDir dir;
    ViewFixture f(2);
    ASSERT_TRUE(f.shows(writePage(dir, "p.jpg")));
    FolivueView& v = f.view();
    using Msgs = std::vector<std::pair<unsigned, quintptr>>;
    struct Case {
        const char* action;
        std::function<void()> act;
        Msgs expected;
    };
    const QPoint at(100, 80);
    const auto click = [&](Qt::MouseButton b) {
        QTest::mousePress(&v, b, {}, at);
        QTest::mouseRelease(&v, b, {}, at);
    };
    const Case cases[] = {
        {"left press", [&] { click(Qt::LeftButton); }, {{fs::WM_ImgPreview_SelView, 2}}},
        {"right press", [&] { click(Qt::RightButton); }, {{fs::WM_ImgPreview_SelFrame, 2}}},
        // The window system's double click: a click, then the second press as a double click.
        {"double click",
         [&] {
             QTest::mouseClick(&v, Qt::LeftButton, {}, at);
             QTest::mouseDClick(&v, Qt::LeftButton, {}, at);
         },
         {{fs::WM_ImgPreview_SelView, 2}, {fs::WM_ImgPreview_SwitchPageView, 2}}},
        {"back button", [&] { click(Qt::BackButton); }, {{fs::WM_ImgPreview_PrevImage, 2}}},
        {"forward button", [&] { click(Qt::ForwardButton); }, {{fs::WM_ImgPreview_NextImage, 2}}},
        {"wheel",
         [&] {
             QWheelEvent w(QPointF(at), v.mapToGlobal(QPointF(at)), {}, {0, 120}, Qt::NoButton, {},
                           Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&v, &w);
         },
         {}},
        {"drag",
         [&] {
             QTest::mousePress(&v, Qt::LeftButton, {}, at);
             QTest::mouseMove(&v, at + QPoint(40, 10));
             QTest::mouseRelease(&v, Qt::LeftButton, {}, at + QPoint(40, 10));
         },
         {{fs::WM_ImgPreview_SelView, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        f.host.got.clear();
        c.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.host.got, c.expected);
    }
}

TEST(FolivueView, KeysReachTheFramedViewThroughTheApplicationFilter) {
    QTemporaryDir dir;
    ViewFixture f(1);
    ASSERT_TRUE(f.shows(writePage(dir, "p.jpg")));
    QLineEdit edit(&f.host);
    edit.show();
    auto key = [&](QWidget* target, Qt::Key k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        return Folivue_PreTranslateMessage(0, target, &e);
    };
    // Not framed: nothing is taken.
    EXPECT_EQ(key(&f.host, Qt::Key_PageDown), 0);
    Folivue_DrawSelFrame(f.handle, true);
    EXPECT_EQ(key(&f.host, Qt::Key_PageDown), 1);
    EXPECT_EQ(key(&f.host, Qt::Key_PageUp), 1);
    EXPECT_EQ(key(&f.host, Qt::Key_A), 0);
    // Typing into a field and paging through a list are left alone.
    EXPECT_EQ(key(&edit, Qt::Key_PageDown), 0);
    QListWidget list(&f.host);
    EXPECT_EQ(key(list.viewport(), Qt::Key_PageDown), 0);
    QCoreApplication::processEvents();
    const std::vector<std::pair<unsigned, quintptr>> expected{{fs::WM_ImgPreview_NextImage, 1},
                                                              {fs::WM_ImgPreview_PrevImage, 1}};
    EXPECT_EQ(f.host.got, expected);

    // Installed on the application, the filter sees a real key press first.
    qApp->installEventFilter(fs::folivue::messageFilter());
    f.host.got.clear();
    QTest::keyClick(&f.host, Qt::Key_PageDown);
    qApp->removeEventFilter(fs::folivue::messageFilter());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.host.got,
              (std::vector<std::pair<unsigned, quintptr>>{{fs::WM_ImgPreview_NextImage, 1}}));
}

TEST(FolivueView, WheelZoomKeepsThePointUnderTheMouseAndReadsTheFullPicture) {
    QTemporaryDir dir;
    ViewFixture f(0, {600, 400});
    ASSERT_TRUE(f.shows(writePage(dir, "p.jpg")));
    FolivueView& v = f.view();
    EXPECT_EQ(v.shownPicture().reduction(), 4);  // 600 wide from 2400
    EXPECT_TRUE(v.zoom().isFitted());
    const QPointF mouse(150, 120);
    const QPointF under = v.zoom().toPicture(mouse);
    for (int notch = 0; notch < 4; ++notch) {
        QWheelEvent w(mouse, v.mapToGlobal(mouse), {}, {0, 120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&v, &w);
    }
    EXPECT_NEAR(v.zoom().scale(), 0.25 * 1.25 * 1.25 * 1.25 * 1.25, 1e-9);
    EXPECT_NEAR(v.zoom().toPicture(mouse).x(), under.x(), 1e-6);
    EXPECT_NEAR(v.zoom().toPicture(mouse).y(), under.y(), 1e-6);
    // The zoom shows more than a quarter: the whole file is read in the background.
    ASSERT_TRUE(waitUntil([&] { return !v.isLoading(); }));
    EXPECT_EQ(v.shownPicture().reduction(), 1);
    EXPECT_NEAR(v.zoom().toPicture(mouse).x(), under.x(), 1e-6);  // the zoom did not move

    // Dragging pans by the mouse's movement.
    const QPointF before = v.zoom().offset();
    QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(&v, QPoint(260, 230));
    QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(260, 230));
    EXPECT_EQ(v.zoom().offset(), before + QPointF(-40, 30));

    // The buttons' commands.
    Folivue_FitableShow(f.handle);
    EXPECT_TRUE(v.zoom().isFitted());
    Folivue_SrcSizeShow(f.handle);
    EXPECT_DOUBLE_EQ(v.zoom().scale(), 1.0);
    Folivue_ZoomOut(f.handle);
    EXPECT_DOUBLE_EQ(v.zoom().scale(), 0.8);
    Folivue_ZoomIn(f.handle);
    EXPECT_DOUBLE_EQ(v.zoom().scale(), 1.0);

    // A picture smaller than the view is shown from its own pixels however far it is zoomed:
    // no read after read for detail it cannot have.
    ASSERT_TRUE(f.shows(writePage(dir, "small.jpg", {300, 200})));
    EXPECT_EQ(v.shownPicture().reduction(), 1);
    Folivue_ZoomIn(f.handle);
    EXPECT_FALSE(v.isLoading());
    EXPECT_EQ(fs::folivue::viewLoader()->busyCount(), 0);
}

// A tool that takes left-button input and marks where it was pressed.
class MarkTool : public fs::folivue::EditTool {
public:
    explicit MarkTool(fs::folivue::EditMode mode) : m_mode(mode) {}
    fs::folivue::EditMode mode() const override { return m_mode; }
    bool mousePress(FolivueView&, QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return false;
        presses.push_back(e->position().toPoint());
        return true;
    }
    bool mouseMove(FolivueView&, QMouseEvent*) override { return true; }
    bool keyPress(FolivueView&, QKeyEvent* e) override { return e->key() == Qt::Key_Escape; }
    void paint(FolivueView&, QPainter& p) override {
        ++paints;
        for (const QPoint& at : presses)
            p.fillRect(QRect(at, QSize(4, 4)), Qt::magenta);
    }
    std::vector<QPoint> presses;
    int paints = 0;

private:
    fs::folivue::EditMode m_mode;
};

TEST(FolivueView, TheEditModesToolSeesInputFirstUntilTheModeIsLeft) {
    QTemporaryDir dir;
    ViewFixture f(0, {600, 400});
    ASSERT_TRUE(f.shows(writePage(dir, "p.jpg")));
    FolivueView& v = f.view();
    Folivue_SrcSizeShow(f.handle);
    bool (*const queries[])(int) = {Folivue_IsRotating,  Folivue_IsCroping,
                                    Folivue_IsCurving,   Folivue_IsAnnotating,
                                    Folivue_IsAIFilling, Folivue_FillHole_IsFillingHole};
    const fs::folivue::EditMode modes[] = {
        fs::folivue::EditMode::Rotate, fs::folivue::EditMode::Crop,
        fs::folivue::EditMode::Curve,  fs::folivue::EditMode::Annotate,
        fs::folivue::EditMode::AIFill, fs::folivue::EditMode::FillHole};
    for (int m = 0; m < 6; ++m) {
        v.setTool(std::make_unique<MarkTool>(modes[m]));
        for (int q = 0; q < 6; ++q)
            EXPECT_EQ(queries[q](f.handle), q == m) << m << " " << q;
    }
    auto* tool = static_cast<MarkTool*>(v.tool());
    const QPointF offset = v.zoom().offset();
    f.host.got.clear();
    QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(200, 100));
    QTest::mouseMove(&v, QPoint(150, 60));
    QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(150, 60));
    QCoreApplication::processEvents();
    // The press still selects the view, but the drag is the tool's: the picture did not move.
    EXPECT_EQ(f.host.got,
              (std::vector<std::pair<unsigned, quintptr>>{{fs::WM_ImgPreview_SelView, 0}}));
    EXPECT_EQ(tool->presses, std::vector<QPoint>{QPoint(200, 100)});
    EXPECT_EQ(v.zoom().offset(), offset);
    QImage shot(v.size(), QImage::Format_RGB32);
    QPainter p(&shot);
    v.paintView(p);
    p.end();
    EXPECT_GT(tool->paints, 0);
    EXPECT_EQ(shot.pixelColor(201, 101), QColor(Qt::magenta));
    // The framed view's keys go to the tool first.
    Folivue_DrawSelFrame(f.handle, true);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(Folivue_PreTranslateMessage(0, &f.host, &esc), 1);

    Folivue_ExitOperatorMode(f.handle);
    EXPECT_EQ(v.tool(), nullptr);
    EXPECT_FALSE(Folivue_IsCroping(f.handle));
    EXPECT_EQ(Folivue_PreTranslateMessage(0, &f.host, &esc), 0);
    // Without a tool a drag pans again.
    QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(200, 100));
    QTest::mouseMove(&v, QPoint(150, 60));
    QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(150, 60));
    EXPECT_EQ(v.zoom().offset(), offset + QPointF(-50, -40));
}

TEST(FolivueView, SaveAsWritesTheFullPictureWithItsResolution) {
    QTemporaryDir dir;
    ViewFixture f(1, {300, 200});
    EXPECT_EQ(Folivue_SaveAs(f.handle, dir.filePath("none.jpg")), 2);  // nothing shown
    ASSERT_TRUE(f.shows(writePage(dir, "p.jpg", {2400, 1600}, 300)));
    ASSERT_EQ(f.view().shownPicture().reduction(), 8);  // shown from a small decode
    for (const char* name : {"out.jpg", "out.png", "out.tif"}) {
        const QString out = dir.filePath(name);
        EXPECT_EQ(Folivue_SaveAs(f.handle, out), 1) << name;
        EXPECT_EQ(QImageReader(out).size(), QSize(2400, 1600)) << name;
        EXPECT_NEAR(dpiOfFile(out), 300, 0.5) << name;
    }
    EXPECT_EQ(Folivue_SaveAs(f.handle, dir.filePath("no/such/folder/out.jpg")), 0);

    // The picture with its edits, at its resolution.
    const QImage full = Folivue_GetCurBitmap(f.handle);
    EXPECT_EQ(full.size(), QSize(2400, 1600));
    EXPECT_NEAR(full.dotsPerMeterX() * 0.0254, 300, 0.5);
    QImage edited = full.copy(0, 0, 1000, 800);
    edited.fill(Qt::red);
    f.view().setEditedImage(edited);
    EXPECT_EQ(Folivue_SaveAs(f.handle, dir.filePath("edited.png")), 1);
    const QImage back(dir.filePath("edited.png"));
    EXPECT_EQ(back.size(), QSize(1000, 800));
    EXPECT_EQ(back.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_NEAR(dpiOfFile(dir.filePath("edited.png")), 300, 0.5);
    // Back to the file: the edits are gone.
    Folivue_ShowSrcImage(f.handle);
    EXPECT_FALSE(f.view().hasEdits());
    EXPECT_EQ(Folivue_GetCurBitmap(f.handle).size(), QSize(2400, 1600));
}

TEST(FolivueView, ABadFileEmptiesTheViewAndLogsWhy) {
    QTemporaryDir dir;
    const QString log = dir.filePath("zq.log");
    fs::zq::setLogFile(log);
    ViewFixture f(1);
    const QString good = writePage(dir, "good.jpg");
    const QString cut = truncatedCopy(dir, good, "cut.jpg");
    for (const QString& bad : {cut, dir.filePath("missing.jpg"),
                               writeBytes(dir, "notes.jpg", "a text file, not a picture")}) {
        SCOPED_TRACE(bad.toStdString());
        ASSERT_TRUE(f.shows(good));
        Folivue_SetImage(f.handle, bad);
        // The good picture goes at once: never a stale picture while the bad one is tried.
        EXPECT_TRUE(f.view().shownPicture().isNull());
        ASSERT_TRUE(waitUntil([&] { return !f.view().isLoading(); }));
        EXPECT_TRUE(f.view().shownPicture().isNull());
        EXPECT_FALSE(f.view().failure().isEmpty());
        EXPECT_EQ(Folivue_SaveAs(f.handle, dir.filePath("x.jpg")), 2);
        QFile lf(log);
        ASSERT_TRUE(lf.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(lf.readAll());
        EXPECT_TRUE(text.contains(bad + QStringLiteral(": ") + f.view().failure()))
            << text.toStdString();
    }
    fs::zq::setLogFile({});
}

TEST(FolivueView, AViewClosedWhileItsPictureIsReadDropsTheResult) {
    QTemporaryDir dir;
    const QString path = writePage(dir, "p.jpg");
    ViewFixture keeper(0);  // keeps the loader alive
    PictureLoader* loader = fs::folivue::viewLoader();
    ASSERT_NE(loader, nullptr);
    int closing = 0;
    {
        ReadGate gate(*loader);
        ViewFixture doomed(1);
        closing = doomed.handle;
        Folivue_SetImage(doomed.handle, path);
        ASSERT_TRUE(waitUntil([&] { return gate.someoneWaiting(); }));
        Folivue_Exit(doomed.handle);
        doomed.handle = 0;
        EXPECT_EQ(fs::folivue::viewOf(closing), nullptr);
        EXPECT_TRUE(fs::folivue::viewImagePath(closing).isEmpty());
        gate.open();
        ASSERT_TRUE(waitUntil([&] { return loader->busyCount() == 0; }));
        QCoreApplication::processEvents();
    }
    // The picture was read (it is cached), but went to no view; the other view still works.
    EXPECT_FALSE(loader->anyCached(FileStamp::of(path)).isNull());
    ASSERT_TRUE(keeper.shows(path));
    // The last view closed takes the loader with it.
    Folivue_Exit(keeper.handle);
    keeper.handle = 0;
    EXPECT_EQ(fs::folivue::viewLoader(), nullptr);
}

}  // namespace
