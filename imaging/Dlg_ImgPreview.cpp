/*
 * Hosts three image views (whole picture, left page, right page) in one panel and keeps their
 * handles, rectangles, shown flags, file paths and unsaved marks. Most of the methods act on the
 * view that m_nSelView names, which view messages, page changes and the save question alter.
 * ShowPage is the main path: it picks the views from what the page has, lays them out, loads the
 * files and reads the neighbours ahead. Create must run first, because loading, layout and
 * prefetching do nothing until the view handles exist. Changes of the shown flags take effect
 * through LayoutViews, which also runs on each resize.
 */
#include "imaging/Dlg_ImgPreview.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "platform/OnGui.h"
#include "platform/folivue/FolivueEdit.h"
#include "platform/folivue/FolivueViews.h"
#include "ui/MessageBox.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QResizeEvent>

namespace {

// Makes another view the selected one for as long as it lives.
class SelectedViewScope {
public:
    // m_saved takes the old value in the initializer list, before the body overwrites the same
    // variable through the reference. The variable must outlive this object.
    SelectedViewScope(int& selected, int view) : m_selected(selected), m_saved(selected) {
        m_selected = view;
    }
    // Restores the saved index unconditionally, so a selection made by anything that ran during
    // the scope is lost.
    ~SelectedViewScope() { m_selected = m_saved; }
    SelectedViewScope(const SelectedViewScope&) = delete;
    SelectedViewScope& operator=(const SelectedViewScope&) = delete;

private:
    int& m_selected;
    int m_saved;
};

}  // namespace

CDlg_ImgPreview::CDlg_ImgPreview() : ChildPanel(IDD, QSize(800, 600), QColor(50, 50, 50)) {}

CDlg_ImgPreview::~CDlg_ImgPreview() {
    // Set before the wait, so that workers still running can see that the panel is closing. The
    // views are closed only after the wait, since a worker may still be setting images in them.
    m_bFlatClosing = true;
    WaitFlatWorkers();
    Folivue_Exit(m_hViewWhole);
    Folivue_Exit(m_hViewLeft);
    Folivue_Exit(m_hViewRight);
}

void CDlg_ImgPreview::Create(QWidget* parent) {
    // A second call would make a second set of views and overwrite the handles of the first.
    if (IsCreated())
        return;
    ChildPanel::Create(parent);
    OnInitDialog();
    RegisterFlatWorkers();
}

// LayoutViews(true) has to come first: it sets the handles that ViewsExist tests, and SetViewImage
// ignores every path before that. The frame drawn on the left page matches the initial value of
// m_nSelView.
void CDlg_ImgPreview::OnInitDialog() {
    LayoutViews(true);
    // Shows all three views whatever their flags say. They are still 1 x 1 here, and the
    // LayoutViews call of the first resize applies the flags again.
    ShowViews(true);
    if (!m_strImagePath[2].isEmpty()) {
        // Paths given before the views existed.
        const std::array<QString, 3> pending = m_strImagePath;
        SetImage_Whole(pending[2]);
        SetImage_Left(pending[0]);
        SetImage_Right(pending[1]);
        DrawSelFrame(false, true, false);
    }
    CreateToolbars();
}

// ---- views and images ---------------------------------------------------------------------

int CDlg_ImgPreview::MinWholeWidth() const {
    // The whole picture is as wide as the curve bar over it at least.
    return m_dlgCurve.IsCreated() ? m_dlgCurve.width() + 4 : 0;
}

// Works in two passes over the same flags: with bCreate it makes the views, otherwise it moves the
// existing ones. In both it hides all three first and at the end shows those whose flag is set.
// Without bCreate it returns early while there are no views, which covers a resize that arrives
// before Create has finished.
void CDlg_ImgPreview::LayoutViews(bool bCreate) {
    if (!bCreate && !ViewsExist())
        return;
    const fs::WinRect client = fs::toWinRect(rect());
    // The last argument keeps the whole view wide enough for the curve bar: a bar 600 pixels wide
    // asks for 604, and a bar not yet created asks for 0.
    const fs::preview::ViewRects r = fs::preview::viewRects(
        client, {m_bShowWhole != 0, m_bShowLeft != 0, m_bShowRight != 0}, MinWholeWidth());
    // Kept in members because GetCurViewRect hands them out later, so they must be renewed with
    // every layout.
    m_rcWhole = r.whole;
    m_rcLeft = r.left;
    m_rcRight = r.right;
    Folivue_ShowWindow(m_hViewWhole, false);
    Folivue_ShowWindow(m_hViewLeft, false);
    Folivue_ShowWindow(m_hViewRight, false);
    if (bCreate) {
        // 1 x 1 until the first resize places them.
        m_hViewWhole = Folivue_Init(this, 0, 0, 1, 1, kImgViewWhole);
        m_hViewLeft = Folivue_Init(this, 0, 0, 1, 1, kImgViewLeft);
        m_hViewRight = Folivue_Init(this, 0, 0, 1, 1, kImgViewRight);
    } else {
        const auto move = [](int h, const fs::WinRect& rc) {
            Folivue_Move(h, rc.left, rc.top, rc.Width(), rc.Height());
        };
        // A hidden whole view is not moved, so the 1 x 1 size given by ShrinkWholeView lasts
        // through resizes until the view is shown again. The two halves are moved even while
        // hidden.
        if (m_bShowWhole)
            move(m_hViewWhole, m_rcWhole);
        move(m_hViewLeft, m_rcLeft);
        move(m_hViewRight, m_rcRight);
    }
    Folivue_ShowWindow(m_hViewWhole, m_bShowWhole != 0);
    Folivue_ShowWindow(m_hViewLeft, m_bShowLeft != 0);
    Folivue_ShowWindow(m_hViewRight, m_bShowRight != 0);
}

// The flags are stored before the layout because LayoutViews reads them. Called before the views
// exist, this still records the choice, and the creating pass then uses it.
void CDlg_ImgPreview::SetViewsShown(bool bWhole, bool bLeft, bool bRight) {
    m_bShowWhole = bWhole ? 1 : 0;
    m_bShowLeft = bLeft ? 1 : 0;
    m_bShowRight = bRight ? 1 : 0;
    LayoutViews(false);
    ReInitRectTracker();
}

// Leaves the m_bShow flags alone, so the next LayoutViews undoes what is set here.
void CDlg_ImgPreview::ShowViews(bool bShow) {
    Folivue_ShowWindow(m_hViewWhole, bShow);
    Folivue_ShowWindow(m_hViewLeft, bShow);
    Folivue_ShowWindow(m_hViewRight, bShow);
}

void CDlg_ImgPreview::ShrinkWholeView() {
    if (ViewsExist() && !m_bShowWhole)
        Folivue_Move(m_hViewWhole, 0, 0, 1, 1);
}

// The work runs on the GUI thread, whichever thread calls. The lambda captures by reference, so
// this relies on onGui returning only after the lambda has run. An index that is not one of the
// three views is dropped, and so is any path given before the views exist.
void CDlg_ImgPreview::SetViewImage(int nView, const QString& path) {
    fs::onGui([&] {
        const int slot = PathSlot(nView);
        if (!ViewsExist() || slot < 0)
            return;
        m_strImagePath[static_cast<size_t>(slot)] = path;
        Folivue_SetImage(GetViewHandle(nView), path);
        ReInitRectTracker();
    });
}

void CDlg_ImgPreview::SetImage_Whole(const QString& path) { SetViewImage(kImgViewWhole, path); }

void CDlg_ImgPreview::SetImage_Left(const QString& path) { SetViewImage(kImgViewLeft, path); }

void CDlg_ImgPreview::SetImage_Right(const QString& path) { SetViewImage(kImgViewRight, path); }

void CDlg_ImgPreview::DrawSelFrame(bool bWhole, bool bLeft, bool bRight) {
    Folivue_DrawSelFrame(m_hViewWhole, bWhole);
    Folivue_DrawSelFrame(m_hViewLeft, bLeft);
    Folivue_DrawSelFrame(m_hViewRight, bRight);
}

// Every index but left and right gives the whole view, including kImgViewNone. Methods that must
// do nothing without a selection therefore test for kImgViewNone themselves; the zoom and size
// commands do not, and act on the whole view then.
int CDlg_ImgPreview::GetViewHandle(int nView) const {
    switch (nView) {
    case kImgViewLeft:
        return m_hViewLeft;
    case kImgViewRight:
        return m_hViewRight;
    default:
        return m_hViewWhole;
    }
}

int CDlg_ImgPreview::GetCurViewHandle() const {
    // The selection is read inside the lambda, so a job thread never touches m_nSelView itself.
    return fs::onGui([this] { return GetViewHandle(m_nSelView); });
}

fs::WinRect CDlg_ImgPreview::GetCurViewRect() const {
    switch (m_nSelView) {
    case kImgViewLeft:
        return m_rcLeft;
    case kImgViewRight:
        return m_rcRight;
    default:
        return m_rcWhole;
    }
}

// Paths are stored in another order than the views are numbered: the left page is view 1 but slot
// 0, and the whole image is view 0 but slot 2. m_bModified is indexed by the view number directly,
// so the two indexes must not be mixed.
int CDlg_ImgPreview::PathSlot(int nView) {
    switch (nView) {
    case kImgViewWhole:
        return 2;
    case kImgViewLeft:
        return 0;
    case kImgViewRight:
        return 1;
    default:
        return -1;
    }
}

// Without a selected view the path is empty and SetViewImage finds no slot, so nothing happens.
void CDlg_ImgPreview::ReloadCurView() { SetViewImage(m_nSelView, GetCurImagePath()); }

QString CDlg_ImgPreview::GetCurImagePath() const {
    const int slot = PathSlot(m_nSelView);
    return slot < 0 ? QString() : m_strImagePath[static_cast<size_t>(slot)];
}

bool CDlg_ImgPreview::ViewsFollowPage() const {
    // One page alone and assisted processing keep the views the operator chose.
    const CVorlenDlg* main = fs::mainWnd();
    // Without a main window the mode counts as browse, so the views follow the page.
    const int mode = main ? main->m_nViewMode.load() : ViewMode_Browse;
    return mode != ViewMode_SinglePage && mode != ViewMode_Assist;
}

void CDlg_ImgPreview::ShowPage(const fs::preview::PageImages& page,
                               const std::vector<fs::preview::PageImages>& neighbours) {
    // Stored here directly because SetImage_Whole below runs only while the whole view is shown.
    // It also reaches slot 2 before the views exist, which is where OnInitDialog looks for it.
    m_strImagePath[2] = page.source;
    if (ViewsFollowPage()) {
        const fs::preview::ShowFlags want = fs::preview::flagsForPage(page);
        const fs::preview::ShowFlags now{m_bShowWhole != 0, m_bShowLeft != 0, m_bShowRight != 0};
        // Pages of the same shape as the last one skip the layout and keep the selection.
        if (want != now) {
            // Remembered so that a panel without a selected view does not gain one by paging.
            const bool framed = m_nSelView != kImgViewNone;
            SetViewsShown(want.whole, want.left, want.right);
            if (!want.whole)
                ShrinkWholeView();
            // A selected view that went away hands the selection to the page that is shown.
            const bool selectedShown = (m_nSelView == kImgViewWhole && want.whole) ||
                                       (m_nSelView == kImgViewLeft && want.left) ||
                                       (m_nSelView == kImgViewRight && want.right);
            if (framed && !selectedShown) {
                // For example, with the right page of a spread selected, moving to a page that
                // shows only its left half moves the selection to the left view.
                m_nSelView = want.left ? kImgViewLeft : kImgViewWhole;
                DrawSelFrame(m_nSelView == kImgViewWhole, m_nSelView == kImgViewLeft, false);
                UpdateProcessButton(m_nSelView);
            }
        }
    }
    if (m_bShowWhole)
        SetImage_Whole(page.source);
    // A hidden view whose half the page does not have is emptied without a word in the log; a
    // shown one says in the log why it stays empty.
    const auto forView = [](bool shown, const QString& p) {
        // The condition groups as (shown || file exists) ? p : empty, so a hidden view still loads
        // its half when that file is there.
        return shown || QFileInfo(p).isFile() ? p : QString();
    };
    SetImage_Left(forView(m_bShowLeft != 0, page.left));
    SetImage_Right(forView(m_bShowRight != 0, page.right));
    for (const fs::preview::PageImages& n : neighbours)
        Prefetch(n);
}

void CDlg_ImgPreview::Prefetch(const fs::preview::PageImages& page) {
    if (!ViewsExist())
        return;
    // Starts from the views on screen. Where views follow the page, the neighbour's own flags
    // replace them, since a single page beside a spread will be laid out differently; the
    // rectangles are computed afresh for the same reason, not taken from m_rcWhole and its
    // fellows.
    fs::preview::ShowFlags shown{m_bShowWhole != 0, m_bShowLeft != 0, m_bShowRight != 0};
    if (ViewsFollowPage())
        shown = fs::preview::flagsForPage(page);
    // Read for the size each view will have when the page is shown.
    const fs::preview::ViewRects r = fs::preview::viewRects(fs::toWinRect(rect()), shown, MinWholeWidth());
    const auto ahead = [](int h, const QString& path, const fs::WinRect& rc) {
        Folivue_PrefetchImage(h, path, rc.Width(), rc.Height());
    };
    if (shown.whole)
        ahead(m_hViewWhole, page.source, r.whole);
    if (shown.left)
        ahead(m_hViewLeft, page.left, r.left);
    if (shown.right)
        ahead(m_hViewRight, page.right, r.right);
}

// ---- commands -----------------------------------------------------------------------------

void CDlg_ImgPreview::FitableShow() { Folivue_FitableShow(GetViewHandle(m_nSelView)); }

void CDlg_ImgPreview::SrcSizeShow() { Folivue_SrcSizeShow(GetViewHandle(m_nSelView)); }

void CDlg_ImgPreview::ZoomIn() { Folivue_ZoomIn(GetViewHandle(m_nSelView)); }

void CDlg_ImgPreview::ZoomOut() { Folivue_ZoomOut(GetViewHandle(m_nSelView)); }

void CDlg_ImgPreview::ShowSrcImage() { Folivue_ShowSrcImage(GetViewHandle(m_nSelView)); }

int CDlg_ImgPreview::SaveAs(const QString& path) {
    if (m_nSelView == kImgViewNone)
        return -1;
    return Folivue_SaveAs(GetViewHandle(m_nSelView), path);
}

QImage CDlg_ImgPreview::GetCurBitmap() {
    if (m_nSelView == kImgViewNone)
        return {};
    return Folivue_GetCurBitmap(GetViewHandle(m_nSelView));
}

// From browse, a selected half stays and the other is hidden: with the right page selected the
// flags become left 0, right 1. Calling it again sets both to 1. The closing SetViewsShown hides
// the whole view in every case, and in other modes that is its only change to the flags.
void CDlg_ImgPreview::ToggleSinglePageView() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    if (main->m_nViewMode == ViewMode_Browse) {
        if (m_nSelView == kImgViewLeft) {
            m_bShowLeft = 1;
            m_bShowRight = 0;
        } else if (m_nSelView == kImgViewRight) {
            m_bShowRight = 1;
            m_bShowLeft = 0;
        }
        main->m_nViewMode = ViewMode_SinglePage;
        main->m_bSinglePageView = 1;
        main->HideTreePanel();
    } else if (main->m_nViewMode == ViewMode_SinglePage) {
        m_bShowLeft = 1;
        m_bShowRight = 1;
        main->m_nViewMode = ViewMode_Browse;
        main->m_bSinglePageView = 0;
        main->RestoreTreePanel();
    }
    SetViewsShown(false, m_bShowLeft != 0, m_bShowRight != 0);
}

// Any other index, such as kImgViewNone, leaves the button as it is.
void CDlg_ImgPreview::UpdateProcessButton(int nView) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    if (nView == kImgViewWhole)
        main->SetProcessButtonManual();
    else if (nView == kImgViewLeft || nView == kImgViewRight)
        main->SetProcessButtonAdjustAfterFlat();
}

// ---- edit modes and unsaved edits ---------------------------------------------------------

void CDlg_ImgPreview::ExitOperatorMode() {
    if (m_nSelView != kImgViewNone)
        Folivue_ExitOperatorMode(GetViewHandle(m_nSelView));
}

bool CDlg_ImgPreview::IsAIFilling() const {
    return m_nSelView != kImgViewNone && Folivue_IsAIFilling(GetViewHandle(m_nSelView));
}

void CDlg_ImgPreview::SetModified() {
    // The range test keeps kImgViewNone from indexing outside the three marks.
    if (m_nSelView >= kImgViewWhole && m_nSelView <= kImgViewRight)
        m_bModified[static_cast<size_t>(m_nSelView)] = 1;
}

void CDlg_ImgPreview::ClearModified() {
    if (m_nSelView >= kImgViewWhole && m_nSelView <= kImgViewRight)
        m_bModified[static_cast<size_t>(m_nSelView)] = 0;
    // An annotating view also keeps its own record of a finished fill, which has to be reset along
    // with the mark.
    if (m_nSelView != kImgViewNone && Folivue_IsAnnotating(GetViewHandle(m_nSelView)))
        Folivue_ClearHasDoneFillState(GetViewHandle(m_nSelView));
}

int CDlg_ImgPreview::AskSaveView(int nView) {
    if (nView < kImgViewWhole || nView > kImgViewRight || !m_bModified[static_cast<size_t>(nView)])
        return 1;
    // Cleared before the question, so a second call for this view while the message box is open
    // returns 1 at once and does not ask twice. Only a failed save sets it again.
    m_bModified[static_cast<size_t>(nView)] = 0;
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return 1;
    const CLanguageTexts& t = main->m_config.m_texts;
    // The halves are the processed pages; only the whole view shows the source image.
    const QString& text = nView == kImgViewWhole ? t.m_strMessageBox_SourceSave_Tooltip
                                                 : t.m_strMessageBox_ProcessedSave_Tooltip;
    const int answer = fs::askUser(t.m_strMessageBox_Warning, text, true, 1, main);
    // Saving and resetting act on the selected view: the view asked about is selected meanwhile.
    SelectedViewScope asked(m_nSelView, nView);
    if (answer == fs::IDCANCEL) {
        main->OnBnClickedSourceImage();
        return 0;
    }
    // The result is 1 even when the save fails; only the mark tells the difference.
    if (!main->SaveEditedImage())
        m_bModified[static_cast<size_t>(nView)] = 1;  // still unsaved; the user has been told
    return 1;
}

// ---- messages and events ------------------------------------------------------------------

bool CDlg_ImgPreview::BookHasPages() const {
    const CVorlenDlg* main = fs::mainWnd();
    return main && main->m_dlgFileList.GetItemCount() > 0;
}

qintptr CDlg_ImgPreview::OnSelView(int nView) {
    if (!BookHasPages())
        return 0;
    m_nSelView = nView;
    DrawSelFrame(nView == kImgViewWhole, nView == kImgViewLeft, nView == kImgViewRight);
    UpdateProcessButton(nView);
    UpdateToolbarsForView(nView);
    return 0;
}

// Unlike OnSelView, this needs no pages in the book and leaves the process button alone. An index
// outside the three views is stored as the selection, but the frames stay as they were.
qintptr CDlg_ImgPreview::OnSelFrame(int nView) {
    m_nSelView = nView;
    if (nView >= kImgViewWhole && nView <= kImgViewRight)
        DrawSelFrame(nView == kImgViewWhole, nView == kImgViewLeft, nView == kImgViewRight);
    if (Folivue_IsCurving(GetViewHandle(m_nSelView)))
        ShowCurveToolbar(false);
    return 0;
}

qintptr CDlg_ImgPreview::OnSwitchPageView(int nView) {
    CVorlenDlg* main = fs::mainWnd();
    // The curving test looks at the view selected until now, because m_nSelView changes only after
    // all the checks have passed.
    if (!main || !main->CheckCurImageFile() || m_dlgAssist.m_bToolActive ||
        main->m_nViewMode == ViewMode_Assist || Folivue_IsCurving(GetViewHandle(m_nSelView)) ||
        !BookHasPages())
        return 0;
    // Must precede ToggleSinglePageView, which reads the selection to decide which half stays.
    m_nSelView = nView;
    UpdateProcessButton(nView);
    ToggleSinglePageView();
    return 0;
}

qintptr CDlg_ImgPreview::OnMessage(const fs::Message& m) {
    // Only the first three messages use this as a view index.
    const int view = static_cast<int>(m.wParam);
    switch (m.msg) {
    case fs::WM_ImgPreview_SelView:
        return OnSelView(view);
    case fs::WM_ImgPreview_SelFrame:
        return OnSelFrame(view);
    case fs::WM_ImgPreview_SwitchPageView:
        return OnSwitchPageView(view);
    case fs::WM_ImgPreview_PrevImage:
        if (CVorlenDlg* main = fs::mainWnd())
            main->OnBnClickedPrevImage();
        return 0;
    case fs::WM_ImgPreview_NextImage:
        if (CVorlenDlg* main = fs::mainWnd())
            main->OnBnClickedNextImage();
        return 0;
    default:
        return ChildPanel::OnMessage(m);
    }
}

void CDlg_ImgPreview::resizeEvent(QResizeEvent* e) {
    ChildPanel::resizeEvent(e);
    // The layout comes before the bars, because they are placed over the selected view and need
    // its new rectangle.
    LayoutViews(false);
    PlaceCurveToolbar();
    PlacePenFillToolbar();
    PlaceCropToolbar();
    PlaceAIFillToolbar();
    PlaceAssistToolbar();
    ReInitRectTracker();
}

void CDlg_ImgPreview::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape close nothing here.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        // Accepting the event also keeps Qt from passing the key on to the parent widget.
        e->accept();
        return;
    }
    ChildPanel::keyPressEvent(e);
}
