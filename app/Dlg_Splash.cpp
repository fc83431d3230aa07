#include "app/Dlg_Splash.h"

#include "platform/WinCompat.h"
#include "ui/SkinImage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

CDlg_Splash::CDlg_Splash(std::unique_ptr<fs::TickSource> ticks)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_ticks(std::move(ticks)) {
    if (!m_ticks)
        m_ticks = std::make_unique<fs::QtTickSource>();
    m_ticks->SetHandler([this] { OnTimer(); });
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Folioscribe"));
}

CDlg_Splash::~CDlg_Splash() { m_ticks->Stop(); }

QString CDlg_Splash::GetPicturePath() { return fs::skinFile(u"startup\\Startup.jpg"); }

int CDlg_Splash::DoModal() {
    OnInitDialog();
    return exec();
}

void CDlg_Splash::OnInitDialog() {
    FitToPicture();
    InitMemDC();
    DrawPicture();
    m_ticks->Start(kTimerPeriodMs);
    // Centred on the screen: the dialog has no owner and was not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->geometry().center());
        move(r.topLeft());
    }
}

void CDlg_Splash::FitToPicture() {
    // A missing picture reads as 0 by 0: the window shrinks to nothing but still waits.
    const QSize s = fs::skinImageSize(GetPicturePath());
    setFixedSize(s.isValid() ? s : QSize(0, 0));
    if (s.isEmpty())
        setWindowOpacity(0.0);
}

void CDlg_Splash::InitMemDC() {
    m_memDC.Init(this);
    m_memDC.Draw([this](QPainter& p) { p.fillRect(rect(), fs::toQColor(fs::RGB(0x46, 0x46, 0x46))); });
}

void CDlg_Splash::DrawPicture() {
    const QImage picture = fs::loadSkinImage(GetPicturePath());
    if (picture.isNull())
        return;
    m_memDC.Draw([&](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), picture);
    });
}

void CDlg_Splash::OnTimer() {
    // Compared before it is counted: the fourth tick ends the splash. The timer stops with the
    // window.
    if (m_nTick > 2) {
        m_ticks->Stop();
        accept();
    }
    ++m_nTick;
}

void CDlg_Splash::reject() {}

void CDlg_Splash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_memDC.BlitTo(p);
}

void CDlg_Splash::keyPressEvent(QKeyEvent* e) { e->accept(); }

void CDlg_Splash::closeEvent(QCloseEvent* e) {
    // A close request ends the splash like the fourth tick.
    m_ticks->Stop();
    e->ignore();
    accept();
}
