#include "platform/folivue/FolivueViews.h"

#include "platform/folivue/FolivueView.h"
#include "platform/folivue/WatermarkTool.h"
#include "platform/folivue/PictureLoader.h"
#include "platform/folivue/ViewState.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

namespace fs::folivue {

namespace {

struct ViewRegistry {
    std::map<int, QPointer<FolivueView>> views;
    int next = 1;
    std::unique_ptr<PictureLoader> loader;  // lives while any view does
};

// Never destroyed: views may be closed while the program's statics go away.
ViewRegistry& viewRegistry() {
    static ViewRegistry* r = new ViewRegistry;
    return *r;
}

// Forgets a view that is gone (closed, or destroyed with its parent); the loader goes with the
// last view.
void forget(int h) {
    ViewRegistry& r = viewRegistry();
    r.views.erase(h);
    clearViewState(h);
    if (r.views.empty())
        r.loader.reset();
}

class MessageFilter : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        return Folivue_PreTranslateMessage(0, target, e) != 0;
    }
};

}  // namespace

FolivueView* viewOf(int h) {
    const auto& views = viewRegistry().views;
    const auto it = views.find(h);
    return it == views.end() ? nullptr : it->second.data();
}

PictureLoader* viewLoader() { return viewRegistry().loader.get(); }

QObject* messageFilter() {
    static MessageFilter* filter = new MessageFilter;
    return filter;
}

}  // namespace fs::folivue

using fs::folivue::EditMode;
using fs::folivue::FolivueView;
using fs::folivue::viewOf;

namespace {

// Runs a command on the view of a handle, if there is one.
void onView(int h, void (FolivueView::*command)()) {
    if (FolivueView* v = viewOf(h))
        (v->*command)();
}

// Fields take their typing, lists, trees and sliders their paging keys.
bool usesKeysItself(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_InputMethodEnabled) ||
            qobject_cast<const QAbstractScrollArea*>(w) ||
            qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QComboBox*>(w))
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

bool inMode(int h, EditMode mode) {
    const FolivueView* v = viewOf(h);
    return v && v->editMode() == mode;
}

}  // namespace

int Folivue_Init(QWidget* parent, int x, int y, int w, int h, int index) {
    if (!parent)
        return 0;
    auto& r = fs::folivue::viewRegistry();
    if (!r.loader)
        r.loader = std::make_unique<fs::folivue::PictureLoader>();
    static const bool listening = [] {
        // Dots set on another thread (the automatic placement) show at once.
        fs::folivue::setCurveDotsListener([](int view) {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [view] {
                        if (FolivueView* v = viewOf(view))
                            v->update();
                    },
                    Qt::QueuedConnection);
        });
        return true;
    }();
    Q_UNUSED(listening);
    const int handle = r.next++;
    auto* view = new FolivueView(parent, index, handle, *r.loader);  // owned by parent
    view->setGeometry(x, y, w, h);
    QObject::connect(view, &QObject::destroyed, [handle] { fs::folivue::forget(handle); });
    r.views[handle] = view;
    return handle;
}

void Folivue_Move(int h, int x, int y, int w, int height) {
    if (FolivueView* v = viewOf(h))
        v->setGeometry(x, y, w, height);
}

void Folivue_ShowWindow(int h, bool show) {
    if (FolivueView* v = viewOf(h))
        v->setVisible(show);
}

void Folivue_DrawSelFrame(int h, bool draw) {
    if (FolivueView* v = viewOf(h))
        v->setSelFrame(draw);
}

void Folivue_Exit(int h) {
    // The view cancels its reads as it goes; its handle is forgotten when it is destroyed.
    std::unique_ptr<FolivueView> closing(viewOf(h));
}

void Folivue_SetImage(int h, QString path) {
    FolivueView* v = viewOf(h);
    if (!v)
        return;
    // The curve dots belong to the picture they were placed on.
    if (fs::folivue::viewImagePath(h) != path)
        fs::folivue::setViewCurveDots(h, {});
    fs::folivue::setViewImagePath(h, path);
    v->setImage(path);
}

void Folivue_PrefetchImage(int h, const QString& path, int w, int height) {
    FolivueView* v = viewOf(h);
    fs::folivue::PictureLoader* loader = fs::folivue::viewLoader();
    if (!v || !loader || path.isEmpty())
        return;
    const QSize size = w > 0 && height > 0 ? QSize(w, height) : v->size();
    loader->prefetch(fs::folivue::FileStamp::of(path), size * v->devicePixelRatioF());
}

void Folivue_FitableShow(int h) { onView(h, &FolivueView::fitShow); }

void Folivue_SrcSizeShow(int h) { onView(h, &FolivueView::actualSizeShow); }

void Folivue_ZoomIn(int h) { onView(h, &FolivueView::zoomIn); }

void Folivue_ZoomOut(int h) { onView(h, &FolivueView::zoomOut); }

void Folivue_ShowSrcImage(int h) { onView(h, &FolivueView::showSource); }

void Folivue_BackToSrc(int h) {
    FolivueView* v = viewOf(h);
    if (!v)
        return;
    // Previews go with the edits: the adjustment's tool with them, the watermark's mode stays.
    if (v->editMode() == EditMode::Adjust)
        v->setTool(nullptr);
    else if (auto* wm = dynamic_cast<fs::folivue::WatermarkTool*>(v->tool()))
        wm->clear(*v);
    v->backToSource();
}

int Folivue_SaveAs(int h, const QString& path) {
    FolivueView* v = viewOf(h);
    return v ? v->saveAs(path) : 2;
}

QImage Folivue_GetCurBitmap(int h) {
    FolivueView* v = viewOf(h);
    return v ? v->currentImage() : QImage();
}

bool Folivue_IsRotating(int h) { return inMode(h, EditMode::Rotate); }
bool Folivue_IsCroping(int h) { return inMode(h, EditMode::Crop); }
// The hand of the curve mode is not dot editing.
bool Folivue_IsCurving(int h) { return inMode(h, EditMode::Curve); }
bool Folivue_IsAnnotating(int h) { return inMode(h, EditMode::Annotate); }
bool Folivue_IsAIFilling(int h) { return inMode(h, EditMode::AIFill); }
bool Folivue_FillHole_IsFillingHole(int h) { return inMode(h, EditMode::FillHole); }

void Folivue_ExitOperatorMode(int h) { onView(h, &FolivueView::exitTool); }

int Folivue_PreTranslateMessage(int, QObject* target, QEvent* e) {
    if (!e || e->type() != QEvent::KeyPress)
        return 0;
    auto* w = qobject_cast<QWidget*>(target);
    if (!w || usesKeysItself(w))
        return 0;
    for (const auto& [h, view] : fs::folivue::viewRegistry().views) {
        if (view && view->hasSelFrame() && view->isVisible() && view->window() == w->window())
            return view->handleKey(static_cast<QKeyEvent*>(e)) ? 1 : 0;
    }
    return 0;
}
