#pragma once
// CDlg_ImgPreview: the page view of the browse view. It hosts three views of the image-view
// library (the whole captured picture, the left page and the right page of a flattened spread),
// keeps which one is selected, lays them out, passes the main window's view commands to the
// selected view, remembers which views hold unsaved edits and asks before they are lost.
//
// The page list shows a page with ShowPage: a spread in its two pages, a single page alone over
// the whole panel, a page that was never flattened as its captured picture; the neighbouring
// pages are read ahead so that stepping through a book shows each page at once.
//
// The edit tool bars float over the selected view: the curve bar (flattening by hand), the rotate
// and crop bars and the assist strip that opens them. The page view enters and leaves the image-
// view library's edit modes with them (Dlg_ImgPreviewEdit.cpp). The pen and intelligent-fill bars
// are not built yet.
//
// GUI thread, except SetImage_Whole/Left/Right and GetCurViewHandle, which jobs call from their
// threads while the wait dialog is up: those run on the GUI thread for them.

#include "imaging/Dlg_Assist.h"
#include "imaging/Dlg_ImgOperator_AlphaBK.h"
#include "imaging/Dlg_RotateCrop.h"
#include "imaging/PageTypes.h"
#include "imaging/PreviewLayout.h"
#include "platform/WinCompat.h"
#include "ui/ChildPanel.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CDlg_ImgPreview : public fs::ChildPanel {
public:
    static constexpr int IDD = 138;
    CDlg_ImgPreview();
    // Closes the three views.
    ~CDlg_ImgPreview() override;

    // Makes the panel's window and its views (OnInitDialog).
    void Create(QWidget* parent);
    void OnInitDialog();

    // Views and images.
    void LayoutViews(bool bCreate);
    void SetViewsShown(bool bWhole, bool bLeft, bool bRight);
    void ShowViews(bool bShow);
    void ShrinkWholeView();
    // Each view's file: stored and shown once the views exist; an empty path empties the view.
    void SetImage_Whole(const QString& path);
    void SetImage_Left(const QString& path);
    void SetImage_Right(const QString& path);
    void DrawSelFrame(bool bWhole, bool bLeft, bool bRight);
    int GetSelView() const { return m_nSelView; }
    // The selected view's handle; the whole view's for any index but left and right.
    int GetCurViewHandle() const;
    fs::WinRect GetCurViewRect() const;
    QString GetCurImagePath() const;
    int GetViewHandle(int nView) const;
    // The selected view reads its file again (it was written over).
    void ReloadCurView();

    // Shows a page (the page list's entry): its views by what the page has (browse view), its
    // files in them, and reads the neighbours' files ahead.
    void ShowPage(const fs::preview::PageImages& page,
                  const std::vector<fs::preview::PageImages>& neighbours = {});

    // Commands of the main window, on the selected view.
    void FitableShow();
    void SrcSizeShow();
    void ZoomIn();
    void ZoomOut();
    void ShowSrcImage();
    // -1 without a selected view, else the library's code (1 written, 0 failed, 2 no picture).
    int SaveAs(const QString& path);
    // The selected view's picture with its edits; null without a selected view.
    QImage GetCurBitmap();
    void ToggleSinglePageView();
    void UpdateProcessButton(int nView);

    // Edit modes: nothing while no view is selected.
    void ExitOperatorMode();
    bool IsAIFilling() const;
    void SetModified();
    void ClearModified();
    // Offers to save the named view's edits (0 whole, 1 left, 2 right): 0 when the user threw
    // them away, else 1.
    int AskSaveView(int nView);

    // Edit modes on the selected view, entered or left with their tool bars (nothing while no
    // view is selected).
    void ToggleRotateMode();
    void ToggleCurveMode();
    void EntryCropMode();
    // The rotation's total angle (while rotating); the view is then modified.
    void Rotate(float fDegrees);
    // The crop to the frame (while cropping); the view is then modified.
    void DoCrop();
    void AddCurveDot();
    void RemoveCurveDot();
    void RemoveCurve();
    void MoveCurveDot();
    void ExitCurve();
    // Curve dots placed on the page edges of the selected view (the wait job's thread): 0, or
    // -1 after telling the user that none could be placed.
    int SetCurveDotAuto(bool bDoublePage);
    // Flattens the whole view's picture along its curve dots into the current page's processed
    // files (the wait job's thread), copies them beside the source and shows them: the
    // library's result (milliseconds; -1 failed or no current page or picture; -2 the pages
    // were written deskewed but not flattened).
    int ManualFlat(bool bRemoveFinger, bool bDoublePage, bool bExtra1);
    void ReInitRectTracker();

    // The edit tool bars: placed centred over the selected view, 2 pixels above the page view's
    // bottom; nothing happens while a bar does not exist. The pen and intelligent-fill bars are
    // not built yet.
    void ShowCurveToolbar(bool bShow);
    void ShowRotateToolbar(bool bShow);
    void ShowCropToolbar(bool bShow);
    // Shows or hides the assist strip and records it in the main window (m_bEditToolsShown);
    // nothing without a selected view.
    void ShowAssistToolbar(bool bShow);
    // Hides the curve, rotate and crop bars (not the assist strip).
    void HideAllToolbars();
    void PlaceCurveToolbar();
    void PlacePenFillToolbar() {}
    void PlaceRotateToolbar();
    void PlaceCropToolbar();
    void PlaceAssistToolbar();
    void PlaceAIFillToolbar() {}

    // Leaving assisted processing: the whole view leaves its edit mode, the strip goes and the
    // curve bar's hand is no longer chosen.
    void EndAssistTools();
    // After a change of language: the bars' texts and tooltips.
    void ApplyToolbarLanguage();

    CDlg_ImgOperator_AlphaBK m_dlgCurve;
    CDlg_Rotate m_dlgRotate;
    CDlg_Crop m_dlgCrop;
    CDlg_Assist m_dlgAssist;

    // The library's messages.
    qintptr OnSelView(int nView);
    qintptr OnSelFrame(int nView);
    qintptr OnSwitchPageView(int nView);

    int m_hViewWhole = 0;
    int m_hViewLeft = 0;
    int m_hViewRight = 0;
    fs::WinRect m_rcWhole, m_rcLeft, m_rcRight;
    int m_nSelView = kImgViewLeft;
    std::uint8_t m_bShowWhole = 0;
    std::uint8_t m_bShowLeft = 1;
    std::uint8_t m_bShowRight = 1;
    std::array<QString, 3> m_strImagePath;      // left page, right page, whole image
    std::array<std::uint8_t, 3> m_bModified{};  // whole, left, right

protected:
    qintptr OnMessage(const fs::Message& m) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The index into m_strImagePath of a view.
    static int PathSlot(int nView);
    // Stores the view's file and shows it (any thread); nothing before the views exist.
    void SetViewImage(int nView, const QString& path);
    bool ViewsExist() const { return m_hViewWhole != 0; }
    bool BookHasPages() const;
    // The views shown follow what each page has (not in one-page or assisted view).
    bool ViewsFollowPage() const;
    // Reads a page's files ahead for the views that will show them.
    void Prefetch(const fs::preview::PageImages& page);
    // The edit tool bars made and placed (OnInitDialog).
    void CreateToolbars();
    // A bar centred over the selected view, its bottom 2 pixels above the page view's.
    void PlaceToolbar(QWidget& bar);
    // The bars follow the selected view (OnSelView).
    void UpdateToolbarsForView(int nView);
};
