#include "platform/folivue/FolivueEdit.h"

#include "platform/folivue/CropTool.h"
#include "platform/folivue/CurveTool.h"
#include "platform/folivue/FolivueView.h"
#include "platform/folivue/FolivueViews.h"
#include "platform/folivue/RotateTool.h"
#include "platform/folivue/ViewState.h"

#include <memory>

using fs::folivue::CropTool;
using fs::folivue::CurveAction;
using fs::folivue::CurveTool;
using fs::folivue::EditMode;
using fs::folivue::FolivueView;
using fs::folivue::RotateTool;
using fs::folivue::viewOf;

namespace {

// The view's tool when it is of type T.
template <class T>
T* toolOf(int h) {
    FolivueView* v = viewOf(h);
    return v ? dynamic_cast<T*>(v->tool()) : nullptr;
}

void setCurveAction(int h, CurveAction action) {
    if (CurveTool* tool = toolOf<CurveTool>(h))
        tool->setAction(*viewOf(h), action);
}

}  // namespace

void Folivue_SetRotateExFlag(int h, bool rotate) {
    FolivueView* v = viewOf(h);
    if (!v)
        return;
    const bool rotating = v->editMode() == EditMode::Rotate;
    if (rotate && !rotating)
        v->setTool(std::make_unique<RotateTool>());
    else if (!rotate && rotating)
        v->exitTool();
}

void Folivue_Rotate(int h, float degrees) {
    if (RotateTool* tool = toolOf<RotateTool>(h))
        tool->setAngle(*viewOf(h), degrees);
}

void Folivue_EntryCropMode(int h) {
    FolivueView* v = viewOf(h);
    if (!v)
        return;
    if (v->editMode() == EditMode::Crop) {
        v->exitTool();
        return;
    }
    auto tool = std::make_unique<CropTool>();
    tool->resetFrame(*v);
    v->setTool(std::move(tool));
}

void Folivue_DoCrop(int h) {
    if (CropTool* tool = toolOf<CropTool>(h))
        tool->crop(*viewOf(h));
}

void Folivue_ReInitRectTracker(int h) {
    if (CropTool* tool = toolOf<CropTool>(h))
        tool->followPicture(*viewOf(h));
}

void Folivue_StartCurve(int h, bool start) {
    FolivueView* v = viewOf(h);
    if (!v)
        return;
    const EditMode mode = v->editMode();
    const bool inCurve = mode == EditMode::Curve || mode == EditMode::CurveHand;
    if (start && mode != EditMode::Curve)
        v->setTool(std::make_unique<CurveTool>(CurveAction::Add));
    else if (!start && inCurve)
        v->exitTool();
}

void Folivue_ExitCurve(int h) { setCurveAction(h, CurveAction::Hand); }

void Folivue_addCurveDot(int h) { setCurveAction(h, CurveAction::Add); }

void Folivue_removeCurveDot(int h) { setCurveAction(h, CurveAction::Remove); }

void Folivue_moveCurveDot(int h) { setCurveAction(h, CurveAction::Move); }

void Folivue_removeCurve(int h) {
    if (!viewOf(h))
        return;
    fs::folivue::CurveDots dots = fs::folivue::viewCurveDots(h);
    fs::folivue::clearDots(dots);
    fs::folivue::setViewCurveDots(h, dots);
}
