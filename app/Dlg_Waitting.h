#pragma once
// CDlg_Waitting: the modal wait dialog behind which every long operation runs. One instance runs
// one job: construct it, choose the job (SetWaittingMode, SetWaittingJob or the parameter
// members), DoModal, read the results (m_nResult), destroy it.
//
// Two threads work while it is open: the GUI thread runs the modal loop, paints the animation and
// the status text, takes the cancel button and asks the result question; the job thread runs the
// dispatcher. The dialog closes itself when the job has returned; close requests and keys cannot
// end it earlier, and DoModal returns only after the job thread has been joined.

#include <QDialog>
#include <QTimer>

#include <memory>

#include "app/WaitDialogRules.h"
#include "app/WaitJob.h"
#include "platform/Messages.h"
#include "ui/FButton.h"
#include "ui/FCommonAPI.h"
#include "ui/Skin.h"

class QMovie;

class CDlg_Waitting : public fs::MessageWindow<QDialog>, public fs::CWaitJob {
public:
    explicit CDlg_Waitting(QWidget* parent = nullptr);
    ~CDlg_Waitting() override;
    CDlg_Waitting(const CDlg_Waitting&) = delete;
    CDlg_Waitting& operator=(const CDlg_Waitting&) = delete;

    // Runs the job; returns IDOK when the dialog has closed itself and the job thread has ended.
    int DoModal();

    // The opening steps of DoModal: flags, first text, animation, job thread, cancel button.
    bool OnInitDialog();
    void LoadAnimation();
    void SetCancelButtonSkin();
    // Centres the dialog on its owner: the parent's window, else the active window, else the
    // main window, else the screen.
    void PlaceOverOwner();
    void OnBnClickedCancel();
    // The result offer: asks whether to open the file and opens it. GUI thread.
    qintptr OnOpenResultFile(const QString& path);

    static constexpr int kCancelId = 1002;

    QString m_strAnimationPath;
    int m_nFinalTextSize = 16;
    int m_nMargin = 40;
    FMemDC m_memDC;  // the dialog's background, under the animation and the cancel button
    FButton m_btnCancel{this};

    // What the dialog shows now: the status text it last took and whether it is the last one.
    QString ShownStatusText() const { return m_strShown; }
    bool ShowsFinalText() const { return m_bFinalText; }
    const fs::WaitDialogLayout& Layout() const { return m_layout; }

public slots:
    void reject() override;

protected:
    qintptr OnMessage(const fs::Message& m) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Tick();
    void OnJobReturned();
    void MaybeClose();
    void CloseNow();
    void DrawStatusText(QPainter& p, int pointSize, const QRect& r) const;

    fs::CWaitCloseGate m_gate;
    fs::WaitDialogLayout m_layout;
    std::unique_ptr<QMovie> m_movie;
    QTimer m_tick;
    QString m_strShown;
    bool m_bFinalText = false;
    bool m_bClosing = false;
    fs::WindowDrag m_drag;
};
