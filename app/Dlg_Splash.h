#pragma once
// CDlg_Splash: the start-up picture, shown modally before the main window. It takes the
// picture's pixel size, centred on the screen, and closes itself on the fourth tick of its
// 500 ms timer (about two seconds). Enter and Escape do not end it; a close request does.

#include "ui/FCommonAPI.h"
#include "ui/TickSource.h"

#include <QDialog>

#include <memory>

class CDlg_Splash : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 195;
    static constexpr int kTimerPeriodMs = 500;

    // ticks: the timer; null takes the real clock.
    explicit CDlg_Splash(std::unique_ptr<fs::TickSource> ticks = nullptr);
    ~CDlg_Splash() override;

    int DoModal();
    // The opening steps of DoModal: size, picture, timer.
    void OnInitDialog();

    // The program's resource folder's image/startup/Startup.jpg.
    static QString GetPicturePath();
    void FitToPicture();
    void InitMemDC();
    void DrawPicture();
    void OnTimer();

    fs::TickSource& Ticks() { return *m_ticks; }
    int TickCount() const { return m_nTick; }

    FMemDC m_memDC;

public slots:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::unique_ptr<fs::TickSource> m_ticks;
    int m_nTick = 0;
};
