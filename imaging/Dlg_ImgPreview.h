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
// The edit tool bars float over the selected view: the curve bar (flattening by hand), the rotate,
// crop, pen and intelligent-fill bars and the assist strip that opens them. The page view enters
// and leaves the image-view library's edit modes with them (Dlg_ImgPreviewEdit.cpp).
//
// GUI thread, except SetImage_Whole/Left/Right and GetCurViewHandle, which jobs call from their
// threads while the wait dialog is up: those run on the GUI thread for them.

#include "imaging/FlatJob.h"
#include "imaging/Dlg_AIFill.h"
#include "imaging/Dlg_Assist.h"
#include "imaging/Dlg_ImgOperator_AlphaBK.h"
#include "imaging/Dlg_PenFill.h"
#include "imaging/Dlg_RotateCrop.h"
#include "imaging/PageTypes.h"
#include "imaging/PreviewLayout.h"
#include "platform/WinCompat.h"
#include "ui/ChildPanel.h"

#include <QImage>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CPageItem;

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
    void ToggleAnnotateMode();
    void EntryCropMode();
    // Leaves any other mode and enters (or leaves) the intelligent fill with its bar.
    void StartAIFill();
    // The annotation's drawing settings for the selected view (shape 5 rectangle, 6 ellipse): 0.
    int DrawAnnotate(int nWidth, fs::COLORREF color, int nShape);
    void EndDrawAnnotate();
    // -1 without a selected view, 0 when it is not filling, else the fill's result (the view is
    // then modified).
    int DoAIFill();
    // The rotation's total angle (while rotating); the view is then modified.
    void Rotate(float fDegrees);
    // The crop to the frame (while cropping); the view is then modified.
    void DoCrop();
    void AddCurveDot();
    void RemoveCurveDot();
    void RemoveCurve();
    void MoveCurveDot();
    void ExitCurve();
    void ReInitRectTracker();

    // The edit tool bars: placed centred over the selected view, 2 pixels above the page view's
    // bottom; nothing happens while a bar does not exist.
    void ShowCurveToolbar(bool bShow);
    void ShowRotateToolbar(bool bShow);
    void ShowCropToolbar(bool bShow);
    void ShowPenFillToolbar(bool bShow);
    void ShowAIFillToolbar(bool bShow);
    // Shows or hides the assist strip and records it in the main window (m_bEditToolsShown);
    // nothing without a selected view.
    void ShowAssistToolbar(bool bShow);
    // Hides the curve, rotate, crop, pen and intelligent-fill bars (not the assist strip).
    void HideAllToolbars();
    void PlaceCurveToolbar();
    void PlacePenFillToolbar();
    void PlaceRotateToolbar();
    void PlaceCropToolbar();
    void PlaceAssistToolbar();
    void PlaceAIFillToolbar();

    // Leaving assisted processing: the whole view leaves its edit mode, the strip goes and the
    // curve bar's hand is no longer chosen.
    void EndAssistTools();
    // After a change of language: the bars' texts and tooltips.
    void ApplyToolbarLanguage();

    CDlg_ImgOperator_AlphaBK m_dlgCurve;
    CDlg_Rotate m_dlgRotate;
    CDlg_Crop m_dlgCrop;
    CDlg_PenFill m_dlgPenFill;
    CDlg_AIFill m_dlgAIFill;
    CDlg_Assist m_dlgAssist;
    // Turns or mirrors a page's processed halves and thumbnails (RotateOp) and shows it again
    // when it is the current page; false, the user told, when the page kept its files
    // (PageOperations.cpp).
    bool RotatePage(CPageItem* item, int op);

    // The library's messages.
    qintptr OnSelView(int nView);
    qintptr OnSelFrame(int nView);
    qintptr OnSwitchPageView(int nView);

    // ---- Flattening of pages, their files, colour mode and thumbnails (ImgPreviewFlat.cpp,
    // ImgPreviewFiles.cpp). A page is known by its source file. ----

    // Flattens the whole image (the page's source file): a spread into its left and right page,
    // one page into its left page, a page of paper type "keep source" copied as it is; then the
    // copies beside the source, colour mode, resolution, thumbnails and page numbers. Captures
    // are flattened on a worker: the result is 0 once it has started (-3: it could not start),
    // and the worker tells the user when the flattening fails or a page could not be flattened,
    // keeps the source and the page, refreshes the page list and the views and enables the scan
    // button again. Imports are flattened at once: the result is the milliseconds taken, -1 when
    // nothing was written, -2 when a page was written unflattened (the caller tells the user).
    // -1 without a whole image; -2 when a page to keep as captured could not be written.
    int AutoFlat(bool bRemoveFinger, bool bDoublePage, bool bExtra1, bool bSeal, bool bExtra2);
    // The entry for a new page: its source file becomes the whole image, then AutoFlat.
    int AutoFlat(const QString& strSource, bool bRemoveFinger, bool bDoublePage, bool bExtra1,
                 bool bSeal, bool bExtra2);
    // Flattens along the curve dots placed on the selected view, at once: the milliseconds, -1
    // (the page keeps its files) or -2 (written unflattened).
    int ManualFlat(bool bRemoveFinger, bool bDoublePage, bool bExtra1);
    // Flattens a file into the two given files, for a preview: the library's result.
    int AutoFlat_FlatPreview(int view, const QString& strSrc, const QString& strLeft,
                             const QString& strRight, bool bRemoveFinger, int nOutputFormat,
                             bool bExtra1, bool bDoublePage, bool bSeal, bool bExtra2);
    // Places the curve dots on the page edges of the selected view: 0, or -1 with the user told.
    int SetCurveDotAuto(bool bDoublePage);
    // What a flattening reads of the program, taken on the GUI thread (any thread).
    fs::flat::FlatContext TakeFlatContext();
    // The automatic flattening of one file: the library's milliseconds, -1 or -2.
    int FlatAuto(const QString& strSrc, const QString& strLeft, const QString& strRight,
                 int nOutputFormat, bool bRemoveFinger, bool bDoublePage, bool bExtra1, bool bSeal,
                 bool bExtra2, bool bColorPicture, const fs::flat::FlatContext& context);
    int Flat(bool bAuto, const QString& strSrc, const QString& strLeft, const QString& strRight,
             bool bRemoveFinger, int nOutputFormat, bool bExtra1, bool bDoublePage, bool bSeal,
             bool bExtra2, bool bColorPicture, const fs::flat::FlatContext& context);
    // The worker of AutoFlat, on its copy of the job record: 0, or -1 when the flattening
    // failed.
    int ThreadProc_Flat(const FlattenJob& job);
    // Waits, handling events, until every flattening worker has ended. GUI thread.
    void WaitFlatWorkers();

    // Makes the current page's processed files anew from the copies beside its source and
    // turns them into nColorMode (ImgColorMode); the capture colour-mode setting goes back to
    // colour. 0 done or the page is in that mode already; -1 without a current page.
    int ChangeCurPageColorMode(int nColorMode);

    // The thumbnail of a processed page (200 pixels on the longer side, in the KVThumbnail
    // folder beside it); with bApplyCaptureMode the page is first turned into the capture
    // settings' colour mode. False for a missing page or a thumbnail not written.
    bool SetThumbnail_processed(const QString& path, bool bApplyCaptureMode);
    // Writes the resolution of the settings into the file when it differs from 96 dpi.
    void ChangeDPI(const QString& path);
    // Turns an image of the imaging library by the camera's rotation and brings it to the size
    // (width, height), swapped for a quarter turn.
    void RotateResizeImage(int width, int height, int nAngle, int& image);

    std::mutex m_csFlat;        // guards m_flatJob and the workers
    FlattenJob m_flatJob;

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
    // The least width of the whole view beside the two pages.
    int MinWholeWidth() const;
    bool BookHasPages() const;
    // The views shown follow what each page has (not in one-page or assisted view).
    bool ViewsFollowPage() const;
    // Reads a page's files ahead for the views that will show them.
    void Prefetch(const fs::preview::PageImages& page);

    // Flattening helpers (ImgPreviewFlat.cpp, ImgPreviewFiles.cpp).
    int KeepSourceFlat(const fs::flat::FlatContext& c, const fs::flat::FlatNames& names, int nColorMode);
    void FinishFlat(const FlattenJob& job, int nResult, const QString& strLeft, const QString& strRight);
    void RegisterFlatWorkers();
    int DrawPageNumber(const QString& path, int nIndex);
    void ShowFlatHint();

    struct FlatWorker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<FlatWorker> m_flatThreads;   // under m_csFlat
    std::atomic<bool> m_bFlatClosing{false};
    bool m_bFlatRegistered = false;
    // The edit tool bars made and placed (OnInitDialog).
    void CreateToolbars();
    // A bar centred over the selected view, its bottom 2 pixels above the page view's.
    void PlaceToolbar(QWidget& bar);
    // The bars follow the selected view (OnSelView).
    void UpdateToolbarsForView(int nView);
};
