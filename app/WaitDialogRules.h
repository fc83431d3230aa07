#pragma once
// The wait dialog's rules that need no window: its geometry and when it may close.

#include <QRect>
#include <QSize>

namespace fs {

// Where the wait dialog puts its parts.
struct WaitDialogLayout {
    QSize client;      // the dialog's client size
    QRect animation;   // where the animation's frames go
    QRect textBand;    // the status text while the job runs
    QRect cancel;      // the cancel button; empty without its pictures

    // anim: the animation's size (empty without an animation: the template's size is kept);
    // margin: added to both sides; closeNormal: the size of SystemButton/close_normal.png, which
    // places the button; cancelImage: the size of the button's own picture.
    static WaitDialogLayout Compute(QSize anim, int margin, QSize closeNormal, QSize cancelImage);
};

// The dialog's size when it has no animation: its template, 97 x 110 dialog units.
QSize waitDialogTemplateSize();

// When the dialog may close. Close requests (the window's close, keys) are refused until the job
// has returned; a finished job closes the dialog itself, but never while a result offer is still
// on its way or its question is open, so that the question is asked before the dialog goes away.
class CWaitCloseGate {
public:
    void JobReturned(bool finished) {
        m_bJobReturned = true;
        m_bFinished = finished;
    }
    // The job's count of offers posted so far.
    void SetOffersPosted(int n) { m_nPosted = n; }
    // An offer has been handled (asked and answered, or nothing to ask).
    void OfferDone() { ++m_nDone; }

    bool AcceptsCloseRequest() const { return m_bJobReturned && m_nDone >= m_nPosted; }
    bool ShouldCloseNow() const { return AcceptsCloseRequest() && m_bFinished; }
    bool JobHasReturned() const { return m_bJobReturned; }

private:
    bool m_bJobReturned = false;
    bool m_bFinished = false;
    int m_nPosted = 0;
    int m_nDone = 0;
};

}  // namespace fs
