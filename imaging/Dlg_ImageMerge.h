#pragma once
// CDlg_ImageMerge: the two pictures of an image merge joined side by side or one above the
// other with a gap of white, shown, and saved as a new page of the current book.
//
// Entry point: MergeCaptures (the capture tool bar, after the second capture of a merge) runs
// the dialog on the two temporary capture files and deletes both whatever the dialog ends with.
// A save adds the page through the page list's ingest; closing adds nothing. Either way the
// capture side leaves the merge (add mode, capture flags, scan button, status line).

#include "ui/FButton.h"
#include "ui/FStatic.h"
#include "capture/CaptureDialog.h"

#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QString>

#include <functional>

class CDlg_ImageMerge : public CCaptureDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 172;

    explicit CDlg_ImageMerge(QWidget* parent = nullptr);

    // Runs the dialog on the two files and then deletes both. Returns IDOK after a save,
    // IDCANCEL otherwise.
    static int MergeCaptures(QWidget* parent, const QString& first, const QString& second);

    // The add mode the capture settings' radios choose (append 3, insert before 0, replace 1,
    // insert after 2, none -1); the capture settings panel sets it once. Unset, a save sets the
    // add mode back from image merge to append.
    static std::function<int()> s_fnAddModeFromRadios;

    bool OnInitDialog() override;
    void ApplyLanguage();

    void OnBnClickedHorizontal();
    void OnBnClickedVertical();
    void OnGapScroll(int position);
    // Adds the joined picture as a new page and ends the dialog; a save that fails keeps it open.
    void OnBnClickedSave();

    // The joined picture at full size, as a save makes it (the preview is joined at its own size).
    QImage Compose() const;
    // Whether the gap can be set (the camera's type allows it).
    bool GapShown() const { return m_bGapShown; }

    QString m_strImage1;
    QString m_strImage2;
    int m_bHorizontal = 1;

    FStatic m_stTitle{this};
    FButton m_btnClose{this};
    FRadioButton m_radHorizontal{this};
    FRadioButton m_radVertical{this};
    FStatic m_stGap{this};
    QSlider m_sliderGap{Qt::Horizontal, this};
    QPushButton m_btnSave{this};
    QPushButton m_btnPrint{this};

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QRect PreviewRect() const;
    int Gap() const;
    // The preview for the layout and gap: joined once, at the size shown.
    void UpdatePreview();
    // The reduced pictures for the layout and preview size, made again only when they change.
    void ReduceForPreview();
    void Layout();
    // The capture side out of the merge: add mode from its radios, capture flags cleared, scan
    // button enabled, the status line and the main-page tip as before the merge.
    static void LeaveMergeState();

    QImage m_image1;
    QImage m_image2;
    // The two pictures reduced once for the preview (to its scale without a gap, which no gap
    // exceeds), and the layout and preview size they were reduced for.
    QImage m_shown1;
    QImage m_shown2;
    int m_nShownHorizontal = -1;
    QSize m_shownFor;
    QImage m_preview;  // the joined picture scaled into the preview rectangle
    QRect m_rcPreview;
    bool m_bGapShown = false;
};
