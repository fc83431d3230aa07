/*
 * Turns calls on a view handle into work on the edit tool of the view behind it. Each call finds
 * the view through viewOf, and most then ask toolOf whether its current tool has the type they
 * need; if not, they do nothing or report failure. Modes change through setTool and exitTool, so
 * the view owns the tool, and a tool pointer obtained here is good only until the next mode
 * change. The annotation pen is the one setting held here, shared by all views.
 */
#include "platform/folivue/FolivueEdit.h"

#include "platform/folivue/AdjustTool.h"
#include "platform/folivue/AnnotateTool.h"
#include "platform/folivue/CropTool.h"
#include "platform/folivue/CurveTool.h"
#include "platform/folivue/FolivueView.h"
#include "platform/folivue/FillTools.h"
#include "platform/folivue/FolivueViews.h"
#include "platform/folivue/RotateTool.h"
#include "platform/folivue/ViewState.h"
#include "platform/folivue/WatermarkTool.h"
#include "platform/WinCompat.h"

#include <QDateTime>

#include <algorithm>

#include <memory>

using fs::folivue::AdjustTool;
using fs::folivue::AIFillTool;
using fs::folivue::AnnotateTool;
using fs::folivue::CropTool;
using fs::folivue::CurveAction;
using fs::folivue::CurveTool;
using fs::folivue::EditMode;
using fs::folivue::FillHoleTool;
using fs::folivue::FolivueView;
using fs::folivue::RotateTool;
using fs::folivue::viewOf;
using fs::folivue::WatermarkTool;

namespace {

// The view's tool when it is of type T.
template <class T>
T* toolOf(int h) {
    // A dynamic_cast of a null tool gives null, so a missing view, a view without a tool and a
    // tool of another type all come out alike. A non-null result therefore proves that viewOf(h)
    // is non-null, which is why callers dereference it unchecked.
    FolivueView* v = viewOf(h);
    return v ? dynamic_cast<T*>(v->tool()) : nullptr;
}

void setCurveAction(int h, CurveAction action) {
    if (CurveTool* tool = toolOf<CurveTool>(h))
        tool->setAction(*viewOf(h), action);
}

// The annotation settings the library keeps for every view.
struct AnnotatePen {
    // Until the first Folivue_DrawAnnotate the pen draws red rectangles, 3 pixels wide.
    int shape = fs::folivue::kAnnotateRect;
    int width = 3;
    fs::COLORREF colour = fs::RGB(255, 0, 0);
};
AnnotatePen& annotatePen() {
    static AnnotatePen pen;
    return pen;
}

void applyPen(FolivueView& v, AnnotateTool& tool) {
    const AnnotatePen& pen = annotatePen();
    tool.setPen(v, pen.shape, pen.width, fs::toQColor(pen.colour));
}

// Enters a mode whose tool T has no state to carry over; nothing when the view is in it.
template <class T>
T* enterTool(int h) {
    // A tool of type T that is already there is returned as it is, so entering a mode twice keeps
    // what the tool holds. A tool of another type is replaced.
    FolivueView* v = viewOf(h);
    if (!v)
        return nullptr;
    if (T* tool = toolOf<T>(h))
        return tool;
    auto tool = std::make_unique<T>();
    // The raw pointer must be taken before the move, which leaves the unique_ptr empty; it stays
    // valid because the view now owns the tool.
    T* raw = tool.get();
    v->setTool(std::move(tool));
    return raw;
}

}  // namespace

void Folivue_SetRotateExFlag(int h, bool rotate) {
    FolivueView* v = viewOf(h);
    if (!v)
        return;
    // Comparing with the current mode keeps a repeated true from replacing the tool and losing its
    // angle, and keeps false from closing some other mode's tool.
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
    // The frame is set before the view takes the tool, so the view never holds a crop tool without
    // one.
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
    // Starting from CurveHand puts a new tool in place with the add action; starting while already
    // in Curve leaves the tool and its present action alone. Leaving works from both modes.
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

// The dots are reached by the view's handle and not through the tool, so this works in any mode.
// It clears a local copy, which has to be written back to take effect.
void Folivue_removeCurve(int h) {
    if (!viewOf(h))
        return;
    fs::folivue::CurveDots dots = fs::folivue::viewCurveDots(h);
    fs::folivue::clearDots(dots);
    fs::folivue::setViewCurveDots(h, dots);
}

void Folivue_StartDrawAnnotate(int h) {
    // The pen is applied on every start, also when the tool was already there, so settings given
    // meanwhile through another view reach this one.
    if (AnnotateTool* tool = enterTool<AnnotateTool>(h))
        applyPen(*viewOf(h), *tool);
}

void Folivue_EndDrawAnnotate(int h) {
    if (AnnotateTool* tool = toolOf<AnnotateTool>(h))
        tool->setHand(*viewOf(h));
}

void Folivue_DrawAnnotate(int h, int shape, int width, unsigned colour) {
    // The settings are stored even when h is not annotating and wait for the next start. Any shape
    // but the ellipse becomes a rectangle, and a width of 0 or -4 becomes 1. Only the tool of h is
    // updated here; another annotating view keeps its pen until a call on that view.
    AnnotatePen& pen = annotatePen();
    pen.shape = shape == fs::folivue::kAnnotateEllipse ? fs::folivue::kAnnotateEllipse
                                                        : fs::folivue::kAnnotateRect;
    pen.width = std::max(1, width);
    pen.colour = colour;
    if (AnnotateTool* tool = toolOf<AnnotateTool>(h))
        applyPen(*viewOf(h), *tool);
}

bool Folivue_GetHasDoneFillState(int h) {
    const AnnotateTool* tool = toolOf<AnnotateTool>(h);
    return tool && tool->hasDone();
}

void Folivue_ClearHasDoneFillState(int h) {
    if (AnnotateTool* tool = toolOf<AnnotateTool>(h))
        tool->clearDone();
}

void Folivue_EntryAIFillMode(int h) {
    FolivueView* v = viewOf(h);
    if (!v)
        return;
    if (v->editMode() == EditMode::AIFill)
        v->exitTool();
    else
        v->setTool(std::make_unique<AIFillTool>());
}

int Folivue_DoAIFill(int h) {
    AIFillTool* tool = toolOf<AIFillTool>(h);
    return tool ? tool->fill(*viewOf(h)) : -1;
}

void Folivue_FillHole_Entry(int h) { enterTool<FillHoleTool>(h); }

void Folivue_FillHole_Exit(int h) {
    if (toolOf<FillHoleTool>(h))
        viewOf(h)->exitTool();
}

void Folivue_FillHole_ProcessType(int h, int type) {
    if (FillHoleTool* tool = toolOf<FillHoleTool>(h))
        tool->setType(type);
}

int Folivue_FillHole_Fill(int h, int radius) {
    FillHoleTool* tool = toolOf<FillHoleTool>(h);
    return tool ? tool->fill(*viewOf(h), radius) : -1;
}

void Folivue_SaturaionContrastSharpen(int h, int saturation, int contrast, int sharpness) {
    FolivueView* v = viewOf(h);
    // The preview belongs to a view in no other mode.
    if (!v || (v->editMode() != EditMode::None && v->editMode() != EditMode::Adjust))
        return;
    // An existing preview tool is reused, so moving a slider only changes its values.
    if (AdjustTool* tool = enterTool<AdjustTool>(h))
        tool->setValues(*v, saturation, contrast, sharpness);
}

void Folivue_Watermark_Entry(int h) { enterTool<WatermarkTool>(h); }

void Folivue_Watermark_Exit(int h) {
    // exitTool keeps a pending preview as the view's edits, so the clear has to come first. After
    // exitTool the tool is destroyed and its pointer must not be used.
    if (WatermarkTool* tool = toolOf<WatermarkTool>(h)) {
        // Only a burnt watermark stays.
        tool->clear(*viewOf(h));
        viewOf(h)->exitTool();
    }
}

void Folivue_Watermark_draw(int h, int type, int fontSize, unsigned colour, float angle, int transparency,
                            const QString& text) {
    WatermarkTool* tool = toolOf<WatermarkTool>(h);
    if (!tool)
        return;
    fs::folivue::WatermarkSpec spec;
    spec.type = type;
    spec.fontSize = fontSize;
    spec.colour = colour;
    spec.angle = angle;
    // Transparency runs opposite to alpha: 0 gives 255, 55 gives 200, and 300 is clamped to 255
    // and gives 0.
    spec.alpha = 255 - std::clamp(transparency, 0, 255);
    spec.text = text;
    // The clock is read on each draw call, so the spec carries the time of the latest preview.
    spec.time = QDateTime::currentDateTime();
    tool->setSpec(*viewOf(h), spec);
}

int Folivue_Watermark_DoDraw(int h) {
    WatermarkTool* tool = toolOf<WatermarkTool>(h);
    return tool && tool->burn(*viewOf(h)) ? 0 : -1;
}
