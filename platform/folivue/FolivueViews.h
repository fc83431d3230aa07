#pragma once
// The image-view library's page views, reached through int handles (0: none). Every call
// belongs to the GUI thread; a call on a handle that is not (or no longer) a view does nothing
// and returns the "nothing" value. The views post their messages (WM_ImgPreview_*) to the
// window they were created in; see FolivueView.h for what each mouse action posts.

#include <QImage>
#include <QString>

class QEvent;
class QObject;
class QWidget;

// Creates a view in parent at (x, y, w, h); index is its ImgViewIndex (the wParam of its
// messages). Returns its handle.
int Folivue_Init(QWidget* parent, int x, int y, int w, int h, int index);
void Folivue_Move(int h, int x, int y, int w, int height);
void Folivue_ShowWindow(int h, bool show);
void Folivue_DrawSelFrame(int h, bool draw);
// Closes the view; a read still running for it is dropped.
void Folivue_Exit(int h);

// Shows the file fitted into the view; an empty path empties the view. A file that cannot be
// shown leaves the view empty and its reason in the library's log.
void Folivue_SetImage(int h, QString path);
// Reads the file in the background for view h at w x height (h's own size when either is not
// positive), so that showing it there later is quick.
void Folivue_PrefetchImage(int h, const QString& path, int w = 0, int height = 0);

void Folivue_FitableShow(int h);
void Folivue_SrcSizeShow(int h);
void Folivue_ZoomIn(int h);
void Folivue_ZoomOut(int h);
// The view shows its file again, fitted: edits and previews are dropped.
void Folivue_ShowSrcImage(int h);
// Edits and previews are dropped; the zoom stays.
void Folivue_BackToSrc(int h);
// Writes the view's picture with its edits at full resolution, with the file's resolution, to
// path (format by extension): 1 written, 0 not written, 2 no valid picture in the view.
int Folivue_SaveAs(int h, const QString& path);
// The view's picture with its edits at full resolution (and the file's resolution); null when
// it shows none.
QImage Folivue_GetCurBitmap(int h);

// The edit mode of a view; a view is in at most one.
bool Folivue_IsRotating(int h);
bool Folivue_IsCroping(int h);
bool Folivue_IsCurving(int h);
bool Folivue_IsAnnotating(int h);
bool Folivue_IsAIFilling(int h);
bool Folivue_FillHole_IsFillingHole(int h);
// Leaves whatever edit mode the view is in.
void Folivue_ExitOperatorMode(int h);

// The application's message filter: non-zero when the library used the event (it then goes no
// further). Keys go to the edit mode of the framed view, and Page Up / Page Down step to the
// previous or next page there, unless the focus is in a field, list, tree or slider, which use
// such keys themselves.
int Folivue_PreTranslateMessage(int reserved, QObject* target, QEvent* e);

namespace fs::folivue {

class FolivueView;
class PictureLoader;

// The view of a handle, or null.
FolivueView* viewOf(int h);
// The views' loader while any view exists, else null.
PictureLoader* viewLoader();

// The filter object the application installs on itself (qApp->installEventFilter) to pass
// every event to Folivue_PreTranslateMessage first.
QObject* messageFilter();

}  // namespace fs::folivue
