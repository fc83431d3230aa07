#pragma once
// What the processing calls need of a page view, kept apart from the view's widget so that
// workers can read it: the image file the view shows and the curve dots placed on it. The view
// stores them as they change; flattening and the automatic dots read and write them from any
// thread.

#include "platform/folivue/Flatten.h"

#include <QString>

#include <functional>

namespace fs::folivue {

void setViewImagePath(int view, const QString& path);
QString viewImagePath(int view);

void setViewCurveDots(int view, const CurveDots& dots);
CurveDots viewCurveDots(int view);
// Called with the view after its dots were set, on the thread that set them (the views
// repaint).
void setCurveDotsListener(std::function<void(int view)> listener);

// Forgets everything about the view (when it is destroyed).
void clearViewState(int view);

}  // namespace fs::folivue
