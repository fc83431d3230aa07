#pragma once
// The image-view library's edit modes as the page view's tool bars drive them: free rotation,
// the crop frame and the curve dots. GUI thread; a call on a handle that is not a view, or on a
// view that is not in the mode the call needs, does nothing.

// Free rotation: true enters the mode (at angle 0, the picture as it is), false leaves it.
void Folivue_SetRotateExFlag(int h, bool rotate);
// The total angle from the picture, in degrees; positive turns clockwise. The view previews it;
// the full resolution is turned when the picture is taken (Folivue_GetCurBitmap, saving).
void Folivue_Rotate(int h, float degrees);

// Enters the crop mode with a frame over the picture, or leaves it when the view is cropping.
void Folivue_EntryCropMode(int h);
// Cuts the view's picture to the frame; the frame then covers the cut picture.
void Folivue_DoCrop(int h);
// The crop frame follows the view's picture (a new picture gets a new frame).
void Folivue_ReInitRectTracker(int h);

// Curve mode: start with the add action, or leave (from dot editing or from the hand).
void Folivue_StartCurve(int h, bool start);
// The mouse pans the page again; the dots stay drawn and the view is no longer curving.
void Folivue_ExitCurve(int h);
// The action of the left button in curve mode.
void Folivue_addCurveDot(int h);
void Folivue_removeCurveDot(int h);
void Folivue_moveCurveDot(int h);
// Removes every dot of the view.
void Folivue_removeCurve(int h);
