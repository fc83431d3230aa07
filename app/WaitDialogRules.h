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
// has returned; a finished job closes the dialog itself, but never while the result offer's
// question is open, so that the question is asked before the dialog goes away.
class CWaitCloseGate {
public:
    void JobReturned(bool finished) {
        m_bJobReturned = true;
        m_bFinished = finished;
    }
    void OfferOpened() { ++m_nOffers; }
    void OfferClosed() {
        if (m_nOffers > 0)
            --m_nOffers;
    }

    bool AcceptsCloseRequest() const { return m_bJobReturned && m_nOffers == 0; }
    bool ShouldCloseNow() const { return m_bJobReturned && m_bFinished && m_nOffers == 0; }
    bool JobHasReturned() const { return m_bJobReturned; }
    bool OfferOpen() const { return m_nOffers > 0; }

private:
    bool m_bJobReturned = false;
    bool m_bFinished = false;
    int m_nOffers = 0;
};

}  // namespace fs
