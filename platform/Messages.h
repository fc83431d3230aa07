#pragma once
// Window messages between the program's windows and threads.
//
// PostMessage queues a message for a window; it is delivered on the GUI thread, in the order it
// was posted. SendMessage dispatches at once and must be called on the GUI thread. Payloads are
// values: numbers in wParam/lParam and, where a window needs more, a QVariant (a QImage, a page
// id, a string), never a pointer to something that may be gone when the message arrives.

#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QtGlobal>

namespace fs {

namespace detail {
// An event made on one thread is read on another after Qt's queue hands it over. Qt's queue lock
// is invisible to the thread sanitizer (Debian's Qt is not instrumented), so the sender publishes
// after making the event and the receiver accepts before reading it: a release and an acquire on
// one counter, which shows the order to the sanitizer and costs nothing else.
void publishEvent();
void acceptEvent();
}  // namespace detail

constexpr unsigned WM_USER = 0x0400;

// Main window
constexpr unsigned WM_OcrPercent = WM_USER + 1;
constexpr unsigned WM_TakePictureFromDevice = WM_USER + 1013;
constexpr unsigned WM_CameraTakePicture = WM_USER + 1016;
constexpr unsigned WM_StartVideoRecord = WM_USER + 1017;
constexpr unsigned WM_StopVideoRecord = WM_USER + 1018;
constexpr unsigned WM_CameraZoomIn = WM_USER + 1019;
constexpr unsigned WM_CameraZoomOut = WM_USER + 1020;

// Capture path
constexpr unsigned WM_ScanInsertFrontImage = WM_USER + 1006;
constexpr unsigned WM_ScanReplaceImage = WM_USER + 1007;
constexpr unsigned WM_ScanInsertAfterImage = WM_USER + 1008;
constexpr unsigned WM_ScanAppendImage = WM_USER + 1009;
constexpr unsigned WM_FlatPreviewImage = WM_USER + 1014;
constexpr unsigned WM_RestartCamera = WM_USER + 1015;
constexpr unsigned WM_ImageMergeCapture = WM_USER + 1021;
constexpr unsigned WM_DevChangeFromSdk = WM_USER + 976;
constexpr unsigned WM_DevMsgFromSdk = WM_USER + 979;

// Page list
constexpr unsigned WM_ScanFront = WM_USER + 1000;
constexpr unsigned WM_ScanReplace = WM_USER + 1001;
constexpr unsigned WM_ScanAfter = WM_USER + 1002;
constexpr unsigned WM_DeleteListItem = WM_USER + 1003;
constexpr unsigned WM_SelectListItem = WM_USER + 1004;
constexpr unsigned WM_CheckListItem = WM_USER + 1005;
constexpr unsigned WM_ListItemDblClk = WM_USER + 1010;
constexpr unsigned WM_ListLButtonDown = WM_USER + 1011;
constexpr unsigned WM_ListRButtonDown = WM_USER + 1012;
constexpr unsigned WM_ListCurIndexChanged = WM_USER + 100;
constexpr unsigned WM_ScrollPosChanged = WM_USER + 100;
constexpr unsigned WM_CancelImportFolder = WM_USER + 1022;

// Image view
constexpr unsigned WM_ImgPreview_SelView = 11028;
constexpr unsigned WM_ImgPreview_SelFrame = 11029;
constexpr unsigned WM_ImgPreview_SwitchPageView = 11030;
constexpr unsigned WM_ImgPreview_PrevImage = 11031;
constexpr unsigned WM_ImgPreview_NextImage = 11032;

// Wait dialog
constexpr unsigned WM_OpenResultFile = 10013;

struct Message {
    unsigned msg = 0;
    quintptr wParam = 0;
    qintptr lParam = 0;
    QVariant payload;
};

// The event that carries a Message through Qt's event queue.
class MessageEvent : public QEvent {
public:
    explicit MessageEvent(Message m);
    static QEvent::Type eventType();

    const Message& message() const { return m_msg; }
    qintptr result() const { return m_result; }
    void setResult(qintptr r) { m_result = r; }

private:
    Message m_msg;
    qintptr m_result = 0;
};

// Queues the message for target; safe from any thread. Returns false when target is null.
bool PostMessage(QObject* target, unsigned msg, quintptr wParam = 0, qintptr lParam = 0,
                 QVariant payload = {});

// Delivers the message to target at once and returns the handler's result. GUI thread only
// (from another thread it is posted instead and 0 is returned).
qintptr SendMessage(QObject* target, unsigned msg, quintptr wParam = 0, qintptr lParam = 0,
                    QVariant payload = {});

// The Message inside e, or null when e is not a message.
const Message* messageOf(QEvent* e);

// Base for windows that take messages: override OnMessage.
template <class Base>
class MessageWindow : public Base {
public:
    using Base::Base;

protected:
    virtual qintptr OnMessage(const Message& m) {
        Q_UNUSED(m);
        return 0;
    }
    void customEvent(QEvent* e) override {
        detail::acceptEvent();
        if (e->type() == MessageEvent::eventType()) {
            auto* me = static_cast<MessageEvent*>(e);
            me->setResult(OnMessage(me->message()));
            return;
        }
        Base::customEvent(e);
    }
};

}  // namespace fs
