#pragma once
// CDlg_AddStempel: the stamp picture dialog. The operator imports a picture (a PNG keeps its
// transparency), shows or hides it and sets its size. While one is loaded and shown, the camera
// view draws it over the live picture at a rectangle the operator moves, and the ingest blends
// it into each capture at that place. The object outlives its window (the capture settings
// panel keeps it), so the stamp stays across openings; nothing of it is stored.
//
// Entry points: DoModal (the panel's add-stamp button; its result is not used) and
// SetStempelVisible (page-turn scanning, image merge and recording switch the stamp off and on).

#include "platform/WinCompat.h"
#include "ui/FButton.h"
#include "ui/FStatic.h"
#include "capture/CaptureDialog.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QString>

#include <cstdint>

class CDlg_AddStempel : public CCaptureDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 208;

    // camera: the view that draws the stamp; null: the main window's camera view.
    explicit CDlg_AddStempel(QWidget* parent = nullptr, CDlg_Camera* camera = nullptr);
    ~CDlg_AddStempel() override;

    // DoModal: IDOK from OK or Enter, IDCANCEL from the close button or Escape.
    bool OnInitDialog() override;
    void ApplyLanguage();

    // Sets whether the loaded stamp is shown and blended; nothing without a picture. The check
    // box keeps its state.
    void SetStempelVisible(bool bShow);

    // The buttons.
    void OnBnClickedImport();
    void OnBnClickedDelete();
    void OnBnClickedShow();
    void OnSizeScroll(int position);

    // Loads the picture file as the stamp (after the chooser): false, with the fixed message,
    // when its type is refused or it cannot be read.
    bool ImportFile(const QString& path);

    // The picture's type from the path's last three letters: 2 jpg, 13 png, 0 bmp; -1 refused.
    static int StempelTypeOf(const QString& path);
    // The base rectangle of a picture of that size in the camera view.
    static fs::WinRect BaseRectFor(int width, int height);

    int m_hStempelImage = 0;
    QString m_strStempelPath;
    int m_nStempelType = 0;
    std::uint8_t m_bShowStempel = 0;
    fs::WinRect m_rcStempel;
    // The last position the size slider was dragged to (0 until then): where it opens.
    double m_dStempelSize = 0.0;
    // The stamp's size in percent of its base rectangle; one value for the process.
    static double s_dStempelScale;

    FButton m_btnClose{this};
    QLineEdit m_editPath{this};
    QPushButton m_btnImport{this};
    QPushButton m_btnDelete{this};
    FCheckBox m_chkShow{this};
    FStatic m_stShow{this};
    QSlider m_sliderSize{Qt::Horizontal, this};
    FStatic m_stSize{this};
    QPushButton m_btnOK{this};
    QFrame m_group{this};

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Release();
    // Places the slider without it counting as a move.
    void SetSliderPos(int position);
};
