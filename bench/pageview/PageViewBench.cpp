// Measures the page view and prints tables:
//  - showing a 5900 x 4400 JPEG page fitted into a view (from the call to the first paint with
//    the picture), against a full decode of the same file, interleaved round by round;
//  - painting a 26 MP page while zooming and panning, in views of 1920 x 1080 and 700 x 860,
//    from the reduced picture (before the full one has arrived) and from the full picture;
//  - stepping through a 500-page book of spreads in the main window at 1920 x 1080: how long
//    the GUI thread is busy without a break (the step's handler and every event after it), and
//    how long until the next page is painted, at a reading pace and with the key held down;
//  - editing the 26 MP page: each paint while a curve dot is dragged and while the free
//    rotation's angle changes, fitted and at 1:1, and turning the full picture once (the save);
//  - the editing tools on the 26 MP page: each paint after a step of a saturation, contrast or
//    sharpness slider, after a change of the watermark's angle and while an annotation rectangle
//    is dragged, fitted and at 1:1; the full-resolution results (the save), and an intelligent
//    fill of 300 x 300 pixels.
//
// Usage: pageview-bench [--rounds N] [--steps N] [--edit-only]
//   --rounds     rounds of the decode comparison (9)
//   --steps      steps at a reading pace through the book (120), then 40 steps without a pause
//   --edit-only  only the editing measures
//
// Pictures come from the scene renderer; the book's 1000 half pages are hard links to eight
// rendered halves (each path is a page of its own to the views and their cache). Timings are
// wall-clock on this machine: run it on a quiet one.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/BookNode.h"
#include "config/BookTree.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ImageConvert.h"
#include "platform/folivue/ColorModes.h"
#include "platform/folivue/Fill.h"
#include "platform/folivue/FolivueEdit.h"
#include "platform/folivue/Watermark.h"
#include "platform/folivue/FolivueView.h"
#include "platform/folivue/FolivueViews.h"
#include "platform/folivue/Rotation.h"
#include "platform/folivue/ViewState.h"
#include "platform/folivue/Picture.h"
#include "platform/folivue/PictureLoader.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Processor time used so far by this thread or by the whole process (every thread), in ms.
// On a busy machine the wall clock also counts the time a thread waits for a processor.
double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }
double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }

struct Stats {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double median() const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    double p95() const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[std::min(s.size() - 1, s.size() * 95 / 100)];
    }
};

// The longest single round of event handling: wall clock and the GUI thread's processor time.
struct Busy {
    double wall = 0;
    double cpu = 0;
    void merge(const Busy& o) {
        wall = std::max(wall, o.wall);
        cpu = std::max(cpu, o.cpu);
    }
};

// Handles events until pred() holds.
Busy pumpUntil(const std::function<bool()>& pred, double limitMs = 20000) {
    Busy longest;
    const auto start = Clock::now();
    while (!pred() && msSince(start) < limitMs) {
        const auto t = Clock::now();
        const double c = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest.merge({msSince(t), threadCpuMs() - c});
        QThread::usleep(200);
    }
    return longest;
}

// Sleeps in the event loop until pred() holds (no polling: the processor time stays the
// work's own).
void waitFor(const std::function<bool()>& pred) {
    while (!pred())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Keeps the GUI thread handling events for a while.
Busy pumpFor(double ms) {
    const auto start = Clock::now();
    return pumpUntil([&] { return msSince(start) >= ms; });
}

cv::Mat renderSpread(uint64_t seed) {
    return fs::scene::makeSpread(fs::scene::defaultSpread(seed))->render(QSize(5900, 4400)).image;
}

// A shown window holding one view of the given size.
struct ViewWindow {
    QWidget host;
    int handle = 0;
    explicit ViewWindow(QSize size) {
        host.resize(size);
        handle = Folivue_Init(&host, 0, 0, size.width(), size.height(), 0);
        Folivue_ShowWindow(handle, true);
        host.show();
        QCoreApplication::processEvents();
    }
    ~ViewWindow() { Folivue_Exit(handle); }
    fs::folivue::FolivueView& view() { return *fs::folivue::viewOf(handle); }
    // One paint into a view-sized image: wall clock and processor time.
    std::pair<double, double> paint() {
        QImage target(view().size(), QImage::Format_RGB32);
        QPainter p(&target);
        const auto t = Clock::now();
        const double c = threadCpuMs();
        view().paintView(p);
        p.end();
        return {msSince(t), threadCpuMs() - c};
    }
};

// ---- 1. showing a page fitted, against a full decode ------------------------------------------

void showFitted(const QString& dir, const QString& page, int rounds) {
    std::printf("\n1. A 5900 x 4400 JPEG page shown fitted, against a full decode of the file\n");
    std::printf("   (%d rounds, interleaved; each round a new path to the same file, so nothing "
                "is cached but the system's page cache)\n\n",
                rounds);
    const QSize sizes[] = {{1400, 860}, {700, 860}, {600, 520}};
    Stats full, fullCpu;
    std::vector<Stats> shown(std::size(sizes)), shownCpu(std::size(sizes)),
        readAlone(std::size(sizes));
    std::vector<int> reductions(std::size(sizes));
    int link = 0;
    for (int r = 0; r < rounds; ++r) {
        {
            const auto t = Clock::now();
            const double c = processCpuMs();
            QImageReader reader(page);
            reader.setAutoTransform(false);
            const QImage img = reader.read();
            full.add(msSince(t));
            fullCpu.add(processCpuMs() - c);
            if (img.isNull())
                std::printf("   the full decode failed\n");
        }
        for (size_t s = 0; s < std::size(sizes); ++s) {
            ViewWindow w(sizes[s]);
            const QString path = dir + QStringLiteral("/show%1.jpg").arg(link++);
            ::link(QFile::encodeName(page).constData(), QFile::encodeName(path).constData());
            const auto t = Clock::now();
            const double c = processCpuMs();
            Folivue_SetImage(w.handle, path);
            waitFor([&] { return !w.view().shownPicture().isNull(); });
            w.paint();
            shown[s].add(msSince(t));
            shownCpu[s].add(processCpuMs() - c);
            // The read alone, on this thread.
            const auto r = Clock::now();
            fs::folivue::readPicture(path, sizes[s]);
            readAlone[s].add(msSince(r));
            reductions[s] = w.view().shownPicture().reduction();
        }
    }
    std::printf("   %-28s %10s %10s %8s   %12s %8s\n", "", "median ms", "max ms", "of full",
                "cpu median", "of full");
    std::printf("   %-28s %10.1f %10.1f %8s   %12.1f %8s\n", "full decode (QImageReader)",
                full.median(), full.max(), "100%", fullCpu.median(), "100%");
    for (size_t s = 0; s < std::size(sizes); ++s) {
        char name[64];
        std::snprintf(name, sizeof name, "shown in %dx%d (1/%d)", sizes[s].width(),
                      sizes[s].height(), reductions[s]);
        std::printf("   %-28s %10.1f %10.1f %7.0f%%   %12.1f %7.0f%%\n", name, shown[s].median(),
                    shown[s].max(), 100.0 * shown[s].median() / full.median(),
                    shownCpu[s].median(), 100.0 * shownCpu[s].median() / fullCpu.median());
    }
    for (size_t s = 0; s < std::size(sizes); ++s) {
        char name[64];
        std::snprintf(name, sizeof name, "  its reduced read alone");
        std::printf("   %-28s %10.1f %10.1f %7.0f%%\n", name, readAlone[s].median(),
                    readAlone[s].max(), 100.0 * readAlone[s].median() / full.median());
    }
    std::printf("   (wall clock from the call to the first paint with the picture; cpu: the "
                "processor time of all the program's threads meanwhile)\n");
}

// ---- 2. painting while zooming and panning ----------------------------------------------------

// Holds the loader's reads back while it lives.
class HoldReads {
public:
    explicit HoldReads(fs::folivue::PictureLoader& l) : m_loader(l) {
        // The state outlives this object: a read may still be leaving the hook.
        l.setBeforeRead([gate = m_gate](const QString&) {
            std::unique_lock lock(gate->mutex);
            gate->cv.wait(lock, [&] { return gate->open; });
        });
    }
    ~HoldReads() {
        m_loader.setBeforeRead({});
        std::lock_guard lock(m_gate->mutex);
        m_gate->open = true;
        m_gate->cv.notify_all();
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    fs::folivue::PictureLoader& m_loader;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

void send(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button) {
    QMouseEvent e(type, at, w.mapToGlobal(at), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

struct Paints {
    Stats moving, movingCpu;    // while the wheel or a drag moves the picture
    Stats resting, restingCpu;  // the smooth paint once the mouse rests
    void addMoving(std::pair<double, double> t) {
        moving.add(t.first);
        movingCpu.add(t.second);
    }
    void addResting(std::pair<double, double> t) {
        resting.add(t.first);
        restingCpu.add(t.second);
    }
};

// Zooms in with the wheel step by step about points spread over the view, pans by dragging in
// 40 x 30 pixel steps after each, and times every paint; after each step's drag the mouse
// rests and the smooth paint is timed too.
Paints zoomAndPan(ViewWindow& w) {
    Paints s;
    fs::folivue::FolivueView& v = w.view();
    const QPointF anchors[] = {{0.3, 0.4}, {0.7, 0.6}, {0.5, 0.5}};
    for (const QPointF a : anchors) {
        Folivue_FitableShow(w.handle);
        s.addResting(w.paint());
        const QPointF at(a.x() * v.width(), a.y() * v.height());
        for (int step = 0; step < 12; ++step) {
            QWheelEvent wheel(at, v.mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&v, &wheel);
            s.addMoving(w.paint());
            send(v, QEvent::MouseButtonPress, at, Qt::LeftButton);
            for (int pan = 1; pan <= 4; ++pan) {
                send(v, QEvent::MouseMove, at - QPointF(40, 30) * pan, Qt::NoButton);
                s.addMoving(w.paint());
            }
            send(v, QEvent::MouseButtonRelease, at - QPointF(160, 120), Qt::LeftButton);
            pumpUntil([&] { return !v.isInteracting(); });
            s.addResting(w.paint());
        }
    }
    return s;
}

void paintWhileZooming(const QString& page) {
    std::printf("\n2. Painting a 5900 x 4400 page while zooming (12 steps of 1.25 from the fit, "
                "3 points) and panning (4 steps of 40 x 30 pixels after each)\n\n");
    std::printf("   %-40s %7s %8s %8s %8s   %9s %8s\n", "view, picture, paint", "paints",
                "median", "p95", "max", "cpu p95", "cpu max");
    const auto row = [](const char* what, const Stats& st, const Stats& cpu) {
        std::printf("   %-40s %7zu %8.2f %8.2f %8.2f   %9.2f %8.2f\n", what, st.v.size(),
                    st.median(), st.p95(), st.max(), cpu.p95(), cpu.max());
    };
    for (const QSize size : {QSize(1920, 1080), QSize(700, 860)}) {
        ViewWindow w(size);
        fs::folivue::PictureLoader& loader = *fs::folivue::viewLoader();
        Paints reduced;
        int reduction = 0;
        {
            // Before the full picture arrives the view paints from the reduced one.
            Folivue_SetImage(w.handle, page);
            pumpUntil([&] { return !w.view().shownPicture().isNull(); });
            reduction = w.view().shownPicture().reduction();
            HoldReads hold(loader);
            reduced = zoomAndPan(w);
        }
        Folivue_SrcSizeShow(w.handle);
        pumpUntil([&] { return w.view().shownPicture().reduction() == 1; });
        const Paints full = zoomAndPan(w);
        char name[80];
        std::snprintf(name, sizeof name, "%dx%d, 1/%d picture, moving", size.width(),
                      size.height(), reduction);
        row(name, reduced.moving, reduced.movingCpu);
        std::snprintf(name, sizeof name, "%dx%d, 1/%d picture, at rest (smooth)", size.width(),
                      size.height(), reduction);
        row(name, reduced.resting, reduced.restingCpu);
        std::snprintf(name, sizeof name, "%dx%d, full picture, moving", size.width(),
                      size.height());
        row(name, full.moving, full.movingCpu);
        std::snprintf(name, sizeof name, "%dx%d, full picture, at rest (smooth)", size.width(),
                      size.height());
        row(name, full.resting, full.restingCpu);
    }
    std::printf("   (milliseconds per paint into a view-sized RGB32 image: wall clock, and the "
                "processor time of the painting thread)\n");
}

// ---- 3. stepping through a 500-page book -------------------------------------------------------

struct Book {
    QString folder;
    CBookNode node{QStringLiteral("Book"), NodeType_Book, nullptr, QStringLiteral("key")};

    Book(const QString& dir, const std::vector<cv::Mat>& spreads, int pages) {
        folder = dir + QStringLiteral("/book/");
        CBookTree::CreateBookDirs(folder);
        QStringList sources, lefts, rights;
        for (size_t i = 0; i < spreads.size(); ++i) {
            const cv::Mat& s = spreads[i];
            const QString base = dir + QStringLiteral("/sample%1").arg(i);
            fs::zq::writeImageFile(base + ".jpg", s, 300, 300);
            fs::zq::writeImageFile(base + "_left.jpg", s.colRange(0, s.cols / 2), 300, 300);
            fs::zq::writeImageFile(base + "_right.jpg", s.colRange(s.cols / 2, s.cols), 300, 300);
            sources << base + ".jpg";
            lefts << base + "_left.jpg";
            rights << base + "_right.jpg";
        }
        const auto hard = [](const QString& from, const QString& to) {
            ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
        };
        for (int i = 0; i < pages; ++i) {
            auto page = std::make_unique<CPageItem>();
            page->m_nID = i;
            page->m_strName = QStringLiteral("20240315_101500_%1").arg(i, 4, 10, QLatin1Char('0'));
            page->m_strFileName = page->m_strName + QStringLiteral(".jpg");
            page->m_nScanPaperType = 0;
            const int k = i % static_cast<int>(spreads.size());
            hard(sources[k], folder + "Source/" + page->m_strFileName);
            hard(lefts[k], folder + "Processed/" + page->m_strName + "_left.jpg");
            hard(rights[k], folder + "Processed/" + page->m_strName + "_right.jpg");
            node.m_arrItems.push_back(std::move(page));
        }
    }
};

void stepThroughBook(const QString& dir, const std::vector<cv::Mat>& spreads, int steps) {
    constexpr int kPages = 500;
    std::printf("\n3. Stepping to the next page of a %d-page book of 5900 x 4400 spreads in the "
                "main window at 1920 x 1080\n\n",
                kPages);
    Book book(dir, spreads, kPages);
    fs::setMessageBoxResponder([](const fs::MessageBoxRequest&) { return fs::IDOK; });
    CVorlenDlg dlg;
    dlg.m_fnWorkArea = [] { return QRect(0, 0, 1920, 1040); };
    dlg.m_config.SetDocumentsFolderSource([dir] { return dir + QStringLiteral("/Documents"); });
    fs::setMainWnd(&dlg);
    dlg.OnInitDialog();
    dlg.show();
    FListBox& list = dlg.m_dlgFileList.m_lbFileList;
    list.SetItemArray(&book.node.m_arrItems, book.folder);
    list.SetCurSel(0);
    dlg.OnCommand(CVorlenDlg::IDC_MAINHOME);
    CDlg_ImgPreview& preview = dlg.m_dlgImgPreview;
    auto& left = *fs::folivue::viewOf(preview.GetViewHandle(1));
    auto& right = *fs::folivue::viewOf(preview.GetViewHandle(2));
    const auto pageShown = [&](int row) {
        const CPageItem* p = list.GetItem(row);
        return list.GetFirstSelItem() == p && !left.shownPicture().isNull() &&
               !right.shownPicture().isNull() && left.imagePath().contains(p->m_strName);
    };
    pumpUntil([&] { return pageShown(0); });
    pumpFor(1500);  // the neighbours read ahead
    std::printf("   views %dx%d and %dx%d\n\n", left.width(), left.height(), right.width(),
                right.height());

    const auto run = [&](const char* name, int count, double pauseMs) {
        Stats busy, busyCpu, toPicture;
        int row = list.GetItemIndex(list.GetFirstSelItem());
        for (int i = 0; i < count && row + 1 < kPages; ++i, ++row) {
            // The step as the view asks for it, handled by the event loop like any message.
            fs::PostMessage(&preview, fs::WM_ImgPreview_NextImage, 1);
            const auto t = Clock::now();
            Busy longest = pumpUntil([&] { return pageShown(row + 1); });
            QCoreApplication::processEvents();  // the paint
            toPicture.add(msSince(t));
            longest.merge(pumpFor(pauseMs));
            busy.add(longest.wall);
            busyCpu.add(longest.cpu);
        }
        std::printf("   %-36s %5zu  %7.1f %7.1f %7.1f   %7.1f %7.1f   %7.1f %7.1f %7.1f\n",
                    name, busy.v.size(), busy.median(), busy.p95(), busy.max(), busyCpu.p95(),
                    busyCpu.max(), toPicture.median(), toPicture.p95(), toPicture.max());
    };
    std::printf("   %-36s %5s  %-23s   %-15s   %-23s\n", "", "steps",
                "GUI busy at once (ms)", "its cpu (ms)", "page painted after (ms)");
    std::printf("   %-36s %5s  %7s %7s %7s   %7s %7s   %7s %7s %7s\n", "", "", "median", "p95",
                "max", "p95", "max", "median", "p95", "max");
    run("reading pace (a step every 600 ms)", steps, 600);
    run("key held (no pause between steps)", 40, 0);
    list.SetItemArray(nullptr, {});
    fs::setMainWnd(nullptr);
    fs::setMessageBoxResponder({});
}


// ---- 4. editing: dragging a curve dot, the rotation preview -------------------------------------

// Curve dots on the top and bottom edges of both pages of a spread, one of them at `at`.
fs::folivue::CurveDots dotsThrough(QSize picture, QPointF at) {
    fs::folivue::CurveDots dots;
    dots.pages.resize(2);
    const double w = picture.width(), h = picture.height();
    for (int page = 0; page < 2; ++page) {
        for (int i = 0; i < 6; ++i) {
            const float x = static_cast<float>(w * (page * 0.5 + 0.05 + i * 0.08));
            dots.pages[page].top.emplace_back(x, static_cast<float>(h * 0.08 + i * 6));
            dots.pages[page].bottom.emplace_back(x, static_cast<float>(h * 0.92 - i * 6));
        }
    }
    dots.pages[0].top[2] = cv::Point2f(static_cast<float>(at.x()), static_cast<float>(at.y()));
    return dots;
}

// The table of the editing measures: its head, and a row of paint times.
void printEditHeader() {
    std::printf("   %-44s %7s %8s %8s %8s   %9s %8s\n", "view, zoom, paint", "paints", "median",
                "p95", "max", "cpu p95", "cpu max");
}

void printEditRow(const std::string& what, const Stats& st, const Stats& cpu) {
    std::printf("   %-44s %7zu %8.2f %8.2f %8.2f   %9.2f %8.2f\n", what.c_str(), st.v.size(),
                st.median(), st.p95(), st.max(), cpu.p95(), cpu.max());
}

// Runs body for the page in a full-screen and a small view, fitted and at 1:1, after the table's
// header and a row of plain paints at rest in that setting, the anchor of the rows body adds.
void forEachViewSetting(
    const QString& page,
    const std::function<void(ViewWindow&, fs::folivue::FolivueView&, const std::string&)>& body) {
    printEditHeader();
    for (const QSize size : {QSize(1920, 1080), QSize(700, 860)}) {
        ViewWindow w(size);
        fs::folivue::FolivueView& v = w.view();
        Folivue_SetImage(w.handle, page);
        Folivue_SrcSizeShow(w.handle);
        pumpUntil([&] { return v.shownPicture().reduction() == 1; });
        for (const bool fitted : {true, false}) {
            if (fitted)
                Folivue_FitableShow(w.handle);
            else
                Folivue_SrcSizeShow(w.handle);
            pumpUntil([&] { return !v.isInteracting(); });
            const std::string where = std::to_string(size.width()) + "x" +
                                      std::to_string(size.height()) + (fitted ? ", fitted" : ", 1:1");
            Paints plain;
            for (int i = 0; i < 20; ++i)
                plain.addResting(w.paint());
            printEditRow(where + ", plain paint at rest (anchor)", plain.resting, plain.restingCpu);
            body(w, v, where);
        }
    }
    std::printf("   (milliseconds per paint into a view-sized RGB32 image, as in 2.)\n");
}

void paintWhileEditing(const QString& page) {
    std::printf("\n4. Editing the 5900 x 4400 page: a curve dot dragged in 40 steps, the free "
                "rotation turned in 40 steps of 0.5 degrees\n\n");
    const auto row = printEditRow;
    forEachViewSetting(page, [&](ViewWindow& w, fs::folivue::FolivueView& v, const std::string& where) {
        // A dot under the view's centre, dragged with the move tool.
        Paints drag;
        Folivue_StartCurve(w.handle, true);
        Folivue_moveCurveDot(w.handle);
        const QPointF centre(v.width() / 2.0, v.height() / 2.0);
        fs::folivue::setViewCurveDots(
            w.handle, dotsThrough(v.shownPicture().fullSize(), v.zoom().toPicture(centre)));
        pumpUntil([&] { return !v.isInteracting(); });
        drag.addResting(w.paint());
        send(v, QEvent::MouseButtonPress, centre, Qt::LeftButton);
        for (int step = 1; step <= 40; ++step) {
            send(v, QEvent::MouseMove, centre + QPointF(3, 2) * step, Qt::NoButton);
            drag.addMoving(w.paint());
        }
        send(v, QEvent::MouseButtonRelease, centre + QPointF(120, 80), Qt::LeftButton);
        pumpUntil([&] { return !v.isInteracting(); });
        drag.addResting(w.paint());
        Folivue_StartCurve(w.handle, false);
        fs::folivue::setViewCurveDots(w.handle, {});
        row(where + ", curve dot dragged", drag.moving, drag.movingCpu);
        row(where + ", curve dots at rest (smooth)", drag.resting, drag.restingCpu);

        Paints turn;
        Folivue_SetRotateExFlag(w.handle, true);
        for (int step = 1; step <= 40; ++step) {
            Folivue_Rotate(w.handle, static_cast<float>(step * 0.5));
            turn.addMoving(w.paint());
            if (step % 10 == 0) {
                pumpUntil([&] { return !v.isInteracting(); });
                turn.addResting(w.paint());
            }
        }
        Folivue_SetRotateExFlag(w.handle, false);
        v.backToSource();
        row(where + ", rotation preview turning", turn.moving, turn.movingCpu);
        row(where + ", rotation preview at rest (bicubic)", turn.resting, turn.restingCpu);
    });

    // The save: the full picture turned once, bicubically, on its grown canvas.
    const QImage full = QImage(page).convertToFormat(QImage::Format_RGB32);
    Stats save, saveCpu;
    for (int round = 0; round < 3; ++round) {
        const auto t = Clock::now();
        const double c = processCpuMs();
        const QImage turned = fs::folivue::rotateImage(full, 7.5);
        save.add(msSince(t));
        saveCpu.add(processCpuMs() - c);
    }
    std::printf("\n   full picture turned by 7.5 degrees (the save): median %.0f ms, max %.0f ms, "
                "cpu median %.0f ms\n",
                save.median(), save.max(), saveCpu.median());
}

// ---- 5. the editing tools: adjustment and watermark previews, annotation, the saves --------------

void paintWithEditTools(const QString& page) {
    std::printf("\n5. Editing tools on the 5900 x 4400 page: 40 steps of the saturation, contrast "
                "and sharpness sliders, 40 changes of the watermark's angle, an annotation "
                "rectangle dragged in 40 steps\n\n");
    const auto row = printEditRow;
    forEachViewSetting(page, [&](ViewWindow& w, fs::folivue::FolivueView& v, const std::string& where) {
        // The sliders moved one step at a time, as the panel sends them.
        Paints scs;
        for (int step = 0; step < 40; ++step) {
            const int s = step % 7 - 3, c = (step / 7) % 7 - 3, sh = (step * 3) % 7 - 3;
            Folivue_SaturaionContrastSharpen(w.handle, s, c, sh == 0 && s == 0 && c == 0 ? 1 : sh);
            scs.addResting(w.paint());
        }
        Folivue_BackToSrc(w.handle);
        row(where + ", adjustment slider step", scs.resting, scs.restingCpu);

        Paints mark;
        Folivue_Watermark_Entry(w.handle);
        for (int step = 0; step < 40; ++step) {
            Folivue_Watermark_draw(w.handle, 1, 60, 0x0000FF, static_cast<float>(step * 9), 95,
                                   QStringLiteral("Folioscribe archive copy"));
            mark.addResting(w.paint());
        }
        Folivue_Watermark_Exit(w.handle);
        row(where + ", watermark angle changed", mark.resting, mark.restingCpu);

        Paints pen;
        Folivue_StartDrawAnnotate(w.handle);
        Folivue_DrawAnnotate(w.handle, 5, 9, 0x0000FF);
        const QPointF from(v.width() / 4.0, v.height() / 4.0);
        send(v, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 40; ++step) {
            send(v, QEvent::MouseMove, from + QPointF(6, 4) * step, Qt::NoButton);
            pen.addMoving(w.paint());
        }
        send(v, QEvent::MouseButtonRelease, from + QPointF(240, 160), Qt::LeftButton);
        Folivue_ExitOperatorMode(w.handle);
        v.backToSource();
        row(where + ", annotation rectangle dragged", pen.moving, pen.movingCpu);
    });

    // The saves: the full picture adjusted, watermarked; an intelligent fill of 300 x 300.
    const cv::Mat full = fs::matFromImage(QImage(page));
    // Each save on a fresh copy of the picture, the copy not timed; a failed save is said.
    const auto timed = [&full](const char* what, const std::function<bool(cv::Mat&)>& fn) {
        Stats st, cpu;
        bool ok = true;
        for (int round = 0; round < 3; ++round) {
            cv::Mat img = full.clone();
            const auto t = Clock::now();
            const double c = processCpuMs();
            ok = fn(img) && ok;
            st.add(msSince(t));
            cpu.add(processCpuMs() - c);
        }
        std::printf("   %-52s median %6.0f ms, max %6.0f ms, cpu median %6.0f ms%s\n", what,
                    st.median(), st.max(), cpu.median(), ok ? "" : "  (FAILED)");
    };
    std::printf("\n");
    timed("copy of the full picture (anchor)", [](cv::Mat& img) { return !img.clone().empty(); });
    timed("full picture adjusted by +2, +1, +2 (the save)", [](cv::Mat& img) {
        return fs::folivue::adjustSaturationContrastSharpness(img, 2, 1, 2);
    });
    timed("full picture watermarked at 30 degrees (the save)", [](cv::Mat& img) {
        fs::folivue::WatermarkSpec spec;
        spec.type = fs::folivue::kWatermarkText;
        spec.fontSize = 60;
        spec.colour = 0x0000FF;
        spec.angle = 30;
        spec.alpha = 160;
        spec.text = QStringLiteral("Folioscribe archive copy");
        return fs::folivue::drawWatermark(img, spec);
    });
    timed("intelligent fill of 300 x 300 pixels", [](cv::Mat& img) {
        return fs::folivue::fillRect(img, cv::Rect(2000, 1800, 300, 300));
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const auto intArg = [&](const char* name, int fallback) {
        const int i = static_cast<int>(args.indexOf(QString::fromLatin1(name)));
        return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
    };
    const int rounds = intArg("--rounds", 9);
    const int steps = intArg("--steps", 120);

    QTemporaryDir home;
    fs::CPaths::setInstance(fs::CPaths(home.path(), QStringLiteral(FS_BENCH_RESOURCE_DIR)));
    std::printf("Rendering the pages...\n");
    const bool editOnly = args.contains(QStringLiteral("--edit-only"));
    std::vector<cv::Mat> spreads;
    for (uint64_t seed = 1; seed <= (editOnly ? 1u : 4u); ++seed)
        spreads.push_back(renderSpread(seed));
    const QString page = home.filePath(QStringLiteral("page.jpg"));
    fs::zq::writeImageFile(page, spreads[0], 300, 300);
    std::printf("5900 x 4400 page: %lld bytes\n", static_cast<long long>(QFileInfo(page).size()));

    if (!editOnly) {
        showFitted(home.path(), page, rounds);
        paintWhileZooming(page);
        stepThroughBook(home.path(), spreads, steps);
    }
    paintWhileEditing(page);
    paintWithEditTools(page);
    return 0;
}
