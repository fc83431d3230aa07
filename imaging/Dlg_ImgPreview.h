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
// The edit tool bars (curve, pen, rotate, crop, intelligent fill, assist strip) are not built
// yet: their show and place calls do nothing while the bars do not exist.
//
// GUI thread, except SetImage_Whole/Left/Right and GetCurViewHandle, which jobs call from their
// threads while the wait dialog is up: those run on the GUI thread for them.

#include "imaging/PageTypes.h"
#include "imaging/PreviewLayout.h"
#include "platform/WinCompat.h"
#include "ui/ChildPanel.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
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

    // The edit tool bars: nothing happens while a bar does not exist.
    void ShowCurveToolbar(bool bShow) { Q_UNUSED(bShow); }
    void HideAllToolbars() {}
    void PlaceCurveToolbar() {}
    void PlacePenFillToolbar() {}
    void PlaceRotateToolbar() {}
    void PlaceCropToolbar() {}
    void PlaceAssistToolbar() {}
    void PlaceAIFillToolbar() {}

    // Turns or mirrors a page's processed halves and thumbnails (RotateOp) and shows it again
    // when it is the current page; false, the user told, when the page kept its files
    // (PageOperations.cpp).
    bool RotatePage(CPageItem* item, int op);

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
};
