#pragma once
// The image-view library's edit modes as the page view's tool bars and side panels drive them:
// free rotation, the crop frame, the curve dots, annotation, intelligent fill, hole filling, the
// saturation/contrast/sharpness preview and the watermark. GUI thread; a call on a handle that is not a view, or on a
// view that is not in the mode the call needs, does nothing.

#include <QString>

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

// Annotation: the left button draws outlines of the shape (5 rectangle, 6 ellipse) in the
// width (picture pixels, at least 1) and the colour (COLORREF) last given; the library keeps
// these settings for every view. Start enters the mode drawing (or resumes drawing from the
// hand); End stops drawing: the shapes stay and the mouse pans (the view is then not
// annotating, but the mode's shapes and settings are kept until the mode is left).
void Folivue_StartDrawAnnotate(int h);
void Folivue_EndDrawAnnotate(int h);
// New drawing settings; a view in the annotation mode draws with them from now on.
void Folivue_DrawAnnotate(int h, int shape, int width, unsigned colour);
// A shape was drawn on the view since the state was last cleared.
bool Folivue_GetHasDoneFillState(int h);
void Folivue_ClearHasDoneFillState(int h);

// Intelligent fill: enters the mode (the left button marks an area) or leaves it when the view
// is in it. DoAIFill fills the marked area from the page around it: 0, or -1 without an area.
void Folivue_EntryAIFillMode(int h);
int Folivue_DoAIFill(int h);

// Hole filling: entered and left by the panel; type 0 finds holes of any plausible size, 1
// holes of the radius given to Fill. Fill returns the number of holes filled (-1: no picture).
void Folivue_FillHole_Entry(int h);
void Folivue_FillHole_Exit(int h);
void Folivue_FillHole_ProcessType(int h, int type);
int Folivue_FillHole_Fill(int h, int radius);

// The saturation, contrast and sharpness preview (each -3..+3) on a view in no other mode;
// Folivue_BackToSrc drops it, and so does another file. The result is taken when saving.
void Folivue_SaturaionContrastSharpen(int h, int saturation, int contrast, int sharpness);

// Watermark: Entry and Exit the mode; draw previews the watermark (type 0 none, 1 the text, 2
// the time now; font size in points on the page taken as A4, colour COLORREF, angle degrees
// counter-clockwise, transparency 0 opaque .. 255 invisible, as the panel's slider runs),
// Folivue_BackToSrc drops it; DoDraw burns the previewed watermark into the view's picture: 0, or
// -1 when nothing was previewed.
void Folivue_Watermark_Entry(int h);
void Folivue_Watermark_Exit(int h);
void Folivue_Watermark_draw(int h, int type, int fontSize, unsigned colour, float angle, int transparency,
                            const QString& text);
int Folivue_Watermark_DoDraw(int h);
