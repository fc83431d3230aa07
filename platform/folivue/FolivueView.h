#pragma once
// One page view of the image-view library: shows an image file fitted, at 1:1 or zoomed (the
// buttons zoom about the centre, the wheel about the mouse), pans by dragging, frames itself when
// it is the selected view, hosts the edit mode's tool and keeps the edited picture until it is
// saved or dropped. GUI thread only; workers read the file (PictureLoader) and hand it back.
//
// Wheel zooms and drags paint the picture without smoothing (a quarter of the time for a full
// page on a large screen) until the mouse has rested for a moment.
//
// The picture is read at the detail the view needs: a JPEG fitted into the view is decoded at a
// reduced size, the full resolution is read when the zoom needs it (or when the picture is
// saved). A file that cannot be shown leaves the view empty and its reason in the library's log.
//
// What the mouse does, posted to the parent window with the view's index in wParam:
//   left button pressed         WM_ImgPreview_SelView (then dragging pans the picture; the
//                               middle button pans too, also while a tool takes the left)
//   right button pressed        WM_ImgPreview_SelFrame
//   left button double-clicked  WM_ImgPreview_SwitchPageView
//   back / forward button       WM_ImgPreview_PrevImage / WM_ImgPreview_NextImage
//   a tool's shape finished     WM_ImgPreview_SelView again, so that the host sees the shape
//                               (the press's message came before it was drawn)
// and the keys Page Up / Page Down post the previous and next messages too. The edit mode's
// tool sees every event first; what it takes goes no further.

#include "platform/folivue/EditTool.h"
#include "platform/folivue/Picture.h"
#include "platform/folivue/PictureLoader.h"
#include "platform/folivue/ViewZoom.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace fs::folivue {

class FolivueView : public QWidget {
public:
    FolivueView(QWidget* parent, int index, int handle, PictureLoader& loader);
    ~FolivueView() override;
    FolivueView(const FolivueView&) = delete;
    FolivueView& operator=(const FolivueView&) = delete;

    int index() const { return m_index; }
    int handle() const { return m_handle; }

    // Shows the file (an empty path: nothing); the previous picture and its edits go at once.
    void setImage(const QString& path);
    QString imagePath() const { return m_path; }
    void setSelFrame(bool draw);
    bool hasSelFrame() const { return m_bSelFrame; }

    void fitShow();
    void actualSizeShow();
    void zoomIn();
    void zoomOut();
    // A scale (view pixels per picture pixel) about the view's centre.
    void zoomTo(double scale);
    // Back to the file: edits and previews dropped; showSource also fits the picture again.
    void showSource();
    void backToSource();

    // The picture with its edits (and the edit tool's pending result) at full resolution and
    // with the file's resolution; null when the view shows nothing.
    QImage currentImage();
    // The same without the tool's pending result: what the tool works on.
    QImage baseImage();
    // Writes currentImage() to path by its extension, with its resolution: 1 written, 0 the
    // file could not be written, 2 no picture to write.
    int saveAs(const QString& path);

    // What the edit tools change: the picture they made (full resolution, given the file's
    // resolution), shown from now on.
    void setEditedImage(const QImage& image);
    bool hasEdits() const { return !m_editedImage.isNull(); }

    // The edit mode: the tool that receives input first, or none.
    EditMode editMode() const { return m_tool ? m_tool->mode() : EditMode::None; }
    EditTool* tool() const { return m_tool.get(); }
    void setTool(std::unique_ptr<EditTool> tool);
    // Leaves the edit mode; a result the tool only previewed becomes the view's edits.
    void exitTool();

    // Keys from the application's filter for the selected view; true when used.
    bool handleKey(QKeyEvent* e);

    // The size the zoom shows (a tool's preview may be larger than the picture: a rotation
    // grows the canvas). A fitted view stays fitted; otherwise the scale is kept and the
    // canvas stays centred on the same point.
    void setShownSize(QSize size);

    // State for the host, tests and benchmarks.
    const ViewZoom& zoom() const { return m_zoom; }
    const Picture& shownPicture() const { return m_edited.isNull() ? m_picture : m_edited; }
    // A read of the file or of more detail is on its way.
    bool isLoading() const { return m_loadTicket != 0 || m_detailTicket != 0; }
    // Why the view is empty although a file was given; empty otherwise.
    QString failure() const { return m_failure; }
    // The wheel or a drag moved the picture a moment ago: paints are quick and plain until the
    // mouse rests, then the picture is painted smoothly again.
    bool isInteracting() const { return m_settle.isActive(); }
    // Something moved the picture or a tool's drawing: quick paints until the mouse rests.
    void interacted();
    // Paints the view into p as its paint event does (benchmarks time it).
    void paintView(QPainter& p);
    // A tool finished a change with the mouse: the host hears of it as of a selection.
    void toolFinished();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QSize deviceSize() const;
    void post(unsigned msg);
    void cancelLoads();
    void requestPicture();
    void onLoaded(const PictureLoader::Result& r, bool detail);
    void showPicture(const Picture& picture);
    void fail(const QString& reason);
    // Asks for more detail when the zoom shows more than the picture holds.
    void ensureDetail();
    void zoomChanged();
    void updateCursor();

    int m_index;
    int m_handle;
    PictureLoader& m_loader;
    QString m_path;
    FileStamp m_file;
    Picture m_picture;     // the file's pixels at the detail read so far
    QImage m_editedImage;  // the tools' result at full resolution; null without edits
    Picture m_edited;      // m_editedImage for painting
    ViewZoom m_zoom;
    PictureLoader::Ticket m_loadTicket = 0;
    PictureLoader::Ticket m_detailTicket = 0;
    QString m_failure;
    bool m_bSelFrame = false;
    std::unique_ptr<EditTool> m_tool;
    bool m_dragging = false;
    QPointF m_lastDrag;
    int m_wheelEighths = 0;
    QTimer m_settle;
};

}  // namespace fs::folivue
