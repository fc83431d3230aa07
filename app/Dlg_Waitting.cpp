/*
 * Shows a modal, frameless waiting window with an animation and a status text while a job runs on
 * its own thread. DoModal prepares the window, starts the job and joins its thread before
 * returning. In between, a timer on the window's side polls the job's text and its end, so the job
 * never touches the widgets here. m_gate combines the job's return, its result and the outstanding
 * offers to open a file, and decides when the window may close. Cancelling is only a request that
 * the job has to honour.
 */
#include "app/Dlg_Waitting.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "ui/DesktopOpen.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

namespace {

constexpr fs::COLORREF kBackground = fs::RGB(0x46, 0x46, 0x46);
// About 0.88, so what lies behind the window shows through slightly.
constexpr double kOpacity = 225.0 / 255.0;
constexpr int kTickMs = 40;  // how often the status text and the job's end are looked at

}  // namespace

// The size set here is provisional: LoadAnimation replaces it with one computed from the pictures.
// The cancel button stays hidden until OnInitDialog has given it its place and skin.
CDlg_Waitting::CDlg_Waitting(QWidget* parent)
    : fs::MessageWindow<QDialog>(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setModal(true);
    m_btnCancel.setText(QStringLiteral("Esc"));
    m_btnCancel.hide();
    resize(fs::waitDialogTemplateSize());
    QObject::connect(&m_btnCancel, &QAbstractButton::clicked, this, [this] { OnBnClickedCancel(); });
    m_tick.setInterval(kTickMs);
    QObject::connect(&m_tick, &QTimer::timeout, this, [this] { Tick(); });
}

CDlg_Waitting::~CDlg_Waitting() {
    // Only when DoModal did not run to its end: the job must not outlive the dialog.
    if (IsJobThreadRunning()) {
        // The flag is set before the join; otherwise the join would wait for the job's natural
        // end.
        m_bCancel.store(true);
        JoinJobThread();
    }
}

// Always returns IDOK, so the result says nothing about whether the job finished or was cancelled.
int CDlg_Waitting::DoModal() {
    OnInitDialog();
    exec();
    // The modal loop also ends when the application quits; the job still ends before we return.
    if (!IsJobReturned())
        RequestCancel();
    JoinJobThread();
    m_tick.stop();
    if (m_movie)
        m_movie->stop();
    return fs::IDOK;
}

// The order matters. The snapshots supply the language of the first text, and LoadAnimation fixes
// the size that PlaceOverOwner centres. The first text is set before the thread starts, so it
// cannot overwrite one from the job.
bool CDlg_Waitting::OnInitDialog() {
    m_bFinalText = false;
    m_bClosing = false;
    // A fresh gate, so that neither the return nor the offers of an earlier run count for this
    // one.
    m_gate = fs::CWaitCloseGate{};
    m_pWindow = this;
    TakeSnapshots();
    SetStatusText(fs::firstStatusText(m_settings.m_strLanguageMode));
    LoadAnimation();
    PlaceOverOwner();
    m_strShown = GetStatusText();
    StartJobThread();
    SetCancelButtonSkin();
    m_btnCancel.show();
    m_tick.start();
    return true;
}

void CDlg_Waitting::LoadAnimation() {
    const QString path = fs::skinFile(u"loading\\loading.gif");
    const QSize anim = fs::skinImageSize(path);
    m_layout = fs::WaitDialogLayout::Compute(
        anim, m_nMargin, fs::skinImageSize(fs::skinFile(u"SystemButton\\close_normal.png")),
        fs::skinImageSize(fs::skinFile(u"SystemButton\\close_normal_2.png")));
    setFixedSize(m_layout.client);

    m_memDC.Init(this);
    m_memDC.Draw([](QPainter& p) { p.fillRect(p.window(), fs::toQColor(kBackground)); });

    m_strAnimationPath = path;
    m_movie.reset();
    // A missing or unreadable animation leaves m_movie null; the window then shows the text alone.
    if (!anim.isEmpty()) {
        m_movie = std::make_unique<QMovie>(path);
        if (m_movie->isValid()) {
            // Each new frame repaints only the animation's rectangle, not the whole window.
            QObject::connect(m_movie.get(), &QMovie::frameChanged, this,
                             [this] { update(m_layout.animation); });
            m_movie->start();
        } else {
            m_movie.reset();
        }
    }

    setWindowOpacity(kOpacity);
    QPainterPath round;
    round.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_layout.client)), 2, 2);
    setMask(QRegion(round.toFillPolygon().toPolygon()));
}

// Needs LoadAnimation first: the place comes from m_layout and the button's background from
// m_memDC.
void CDlg_Waitting::SetCancelButtonSkin() {
    m_btnCancel.setGeometry(m_layout.cancel);
    m_btnCancel.SetImages(fs::skinFile(u"SystemButton\\close_normal_2.png"),
                          fs::skinFile(u"SystemButton\\close_hover_2.png"),
                          fs::skinFile(u"SystemButton\\close_down_2.png"),
                          fs::skinFile(u"SystemButton\\close_normal_2.png"));
    m_btnCancel.SetParentBkDC(&m_memDC);
}

// Centres the window over the first of these that is found: the parent's visible window, the
// active window unless it is this one, the visible main window, the primary screen. Over a centre
// of 960, 540 a window of 300 by 200 is put at 810, 440.
void CDlg_Waitting::PlaceOverOwner() {
    QRect around;
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) {
        owner = QApplication::activeWindow();
        if (owner == this)
            owner = nullptr;
    }
    if (!owner && fs::mainWnd() && fs::mainWnd()->isVisible())
        owner = fs::mainWnd();
    if (owner)
        around = owner->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        around = s->availableGeometry();
    if (!around.isEmpty())
        move(around.center() - QPoint(width() / 2, height() / 2));
}

void CDlg_Waitting::OnBnClickedCancel() {
    RequestCancel();
    // A job that returned without finishing (WMode_AutoFocusOn) waits for this.
    if (m_gate.AcceptsCloseRequest())
        CloseNow();
}

// The text is compared first, so an unchanged one costs no repaint. Once the final text is up it
// is no longer replaced. JobHasReturned keeps OnJobReturned from running a second time.
void CDlg_Waitting::Tick() {
    if (!m_bFinalText) {
        const QString text = GetStatusText();
        if (text != m_strShown) {
            m_strShown = text;
            update(m_layout.textBand);
        }
    }
    m_gate.SetOffersPosted(OffersPosted());
    if (!m_gate.JobHasReturned() && IsJobReturned())
        OnJobReturned();
}

void CDlg_Waitting::OnJobReturned() {
    // Read again although Tick has just done so: the job may have posted an offer between that
    // reading and its return.
    m_gate.SetOffersPosted(OffersPosted());
    m_gate.JobReturned(m_bFinished.load());
    // An unfinished job leaves the window open, with its cancel button, until a close request
    // comes.
    if (!m_bFinished.load())
        return;
    // The last text, large and alone, for the moment before the dialog goes away.
    m_strShown = GetStatusText();
    m_bFinalText = true;
    if (m_movie)
        m_movie->stop();
    m_btnCancel.hide();
    // Painted immediately; a mere update would be queued, and the window could close before the
    // last text was seen.
    repaint();
    MaybeClose();
}

void CDlg_Waitting::MaybeClose() {
    if (m_gate.ShouldCloseNow())
        CloseNow();
}

// The cancel button, a close request, the tick and an answered offer can all lead here; m_bClosing
// lets only the first through.
void CDlg_Waitting::CloseNow() {
    if (m_bClosing)
        return;
    m_bClosing = true;
    m_tick.stop();
    Log(QStringLiteral("Dlg_Waitting OnClose()"));
    QDialog::done(fs::IDOK);
}

qintptr CDlg_Waitting::OnMessage(const fs::Message& m) {
    if (m.msg == fs::WM_OpenResultFile)
        return OnOpenResultFile(m.payload.toString());
    return 0;
}

qintptr CDlg_Waitting::OnOpenResultFile(const QString& path) {
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        if (fs::askUser(m_texts.m_strMessageBox_Tooltip, m_texts.m_strMessageBox_OKOpenFileElseCancel,
                        true, 0, this) == fs::IDOK &&
            !fs::openForUser(path, m_texts.m_strMessageBox_Tooltip, this))
            Log(QStringLiteral("cannot open %1").arg(path));
    }
    // Counted as done whatever came of it, even for a missing file or a refusal; otherwise the
    // window would go on waiting for this offer.
    m_gate.OfferDone();
    MaybeClose();
    return 0;
}

void CDlg_Waitting::reject() {
    // Escape and the window's close do not end the dialog: it closes when its job has returned.
}

// QDialog would turn Escape into reject and Enter into a click on a default button; keys that
// isDialogKey recognises stop here.
void CDlg_Waitting::keyPressEvent(QKeyEvent* e) {
    if (fs::isDialogKey(e)) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CDlg_Waitting::closeEvent(QCloseEvent* e) {
    // Ignored in every case, so Qt does not close the window by itself; CloseNow does it once the
    // gate agrees.
    e->ignore();
    if (m_gate.AcceptsCloseRequest())
        CloseNow();
}

void CDlg_Waitting::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_memDC.BlitTo(p);
    if (m_bFinalText) {
        DrawStatusText(p, m_nFinalTextSize, rect());
        return;
    }
    if (m_movie)
        p.drawPixmap(m_layout.animation.topLeft(), m_movie->currentPixmap());
    DrawStatusText(p, 10, m_layout.textBand);
}

// Draws m_strShown, the copy held by the window, and not the text the job may be changing at that
// moment.
void CDlg_Waitting::DrawStatusText(QPainter& p, int pointSize, const QRect& r) const {
    QFont font(QStringLiteral("tahoma"));
    font.setPointSize(pointSize);
    font.setWeight(QFont::Normal);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_strShown);
}

// The window has no title bar, so it is dragged by its own surface.
void CDlg_Waitting::mousePressEvent(QMouseEvent* e) { m_drag.press(this, e); }

void CDlg_Waitting::mouseMoveEvent(QMouseEvent* e) { m_drag.move(e); }

void CDlg_Waitting::mouseReleaseEvent(QMouseEvent*) { m_drag.release(); }
