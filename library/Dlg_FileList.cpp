// The page list panel: its controls, layout, button visibility, the binding to a book and the
// keys.

#include "library/Dlg_FileList.h"

#include "app/WaitJobServices.h"
#include "library/IngestJob.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/AppConfig.h"
#include "config/BookTree.h"
#include "config/SettingValues.h"
#include "config/TimestampName.h"
#include "imaging/PageTypes.h"
#include "platform/CapturedImage.h"
#include "platform/FileReplace.h"
#include "platform/OnGui.h"
#include "platform/Paths.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <unordered_set>

namespace {

// The background of the panel and of every control on it.
const QColor kPanelBackground(0x53, 0x53, 0x53);

// Sets a button's four pictures and the panel picture it is drawn over.
auto buttonSkinner(FMemDC& dc) {
    // The returned callable keeps a reference to dc, so it must not outlive it; both callers pass
    // m_memDC, a member, and use the callable within the same function. The pictures go in the
    // order normal, hover, down, disabled, and a swap would compile without complaint because all
    // four are strings.
    return [&dc](FButton& b, const QString& normal, const QString& hover, const QString& down,
                 const QString& disabled) {
        b.SetImages(normal, hover, down, disabled);
        b.SetParentBkDC(&dc);
    };
}

}  // namespace

// Only hides, names and wires the controls. Pictures, sizes and places wait for OnInitDialog,
// which Create runs once the panel's window exists.
CDlg_FileList::CDlg_FileList() : ChildPanel(IDD, QSize(246, 438), kPanelBackground) {
    m_lbFileList.hide();
    m_lbFileList.setObjectName(QStringLiteral("list%1").arg(IDC_LIST));
    const std::pair<QAbstractButton*, int> commands[] = {
        {&m_btnListView, IDC_LISTVIEW},       {&m_btnThumbnailView, IDC_THUMBNAILVIEW},
        {&m_btnLoadFiles, IDC_LOADFILES},     {&m_btnExport, IDC_EXPORT},
        {&m_btnExportPart, IDC_EXPORTPART},   {&m_btnExportAll, IDC_EXPORTALL},
        {&m_btnCheckAll, IDC_CHECKALL},       {&m_btnDeleteChecked, IDC_DELETECHECKED},
        {&m_btnMoveTop, IDC_MOVETOP},         {&m_btnMoveUp, IDC_MOVEUP},
        {&m_btnMoveDown, IDC_MOVEDOWN},       {&m_btnMoveBottom, IDC_MOVEBOTTOM},
        {&m_chkOrderAdjust, IDC_ORDERADJUST},
    };
    for (const auto& [button, id] : commands) {
        button->hide();
        // The object name carries the control id, so the import button becomes "button1005" and
        // can be found by it.
        button->setObjectName(QStringLiteral("button%1").arg(id));
        // The init-capture gives the lambda its own copy of the id, since the loop's binding is
        // gone when the click comes. Every button ends in OnCommand, so a new one needs a row in
        // the table above and a case there.
        QObject::connect(button, &QAbstractButton::clicked, this, [this, id = id] { OnCommand(id); });
    }
}

// Destroying a std::thread that is still joinable ends the program, so the join has to come before
// the members go. It blocks until the capture's files are written.
CDlg_FileList::~CDlg_FileList() {
    // A capture's worker never waits for the GUI: it ends by itself.
    if (m_ingestThread.joinable())
        m_ingestThread.join();
    // The book may be gone before the panel: nothing is written into it from here on.
    m_pBook = nullptr;
    m_pCurItem = nullptr;
}

void CDlg_FileList::Create(QWidget* parent) {
    if (IsCreated())
        return;
    ChildPanel::Create(parent);
    // Runs after the base class has made the window. resizeEvent does nothing before that, which
    // is why OnInitDialog places the list and the buttons itself at its end.
    OnInitDialog();
}

// The order of the steps matters: the font is set before SetMoveButtonSkins gives it to the check
// box, and the buttons have their picture sizes before LayoutButtons measures the export button.
bool CDlg_FileList::OnInitDialog() {
    SetListBoxSkins();
    InitMemDC();
    m_font = QFont(QStringLiteral("tahoma"));
    m_font.setPointSize(11);
    m_font.setWeight(QFont::Normal);
    m_font.setStyleHint(QFont::SansSerif);
    SetButtonSkins();
    AddToolTips();
    SetMoveButtonSkins();
    EnableExportButtons();
    // The two modes exclude each other: with order-adjust off the check boxes, check-all, delete
    // and import/export show; with it on they are hidden and SetMoveButtonSkins has shown the move
    // buttons instead.
    const bool off = !OrderAdjustOn();
    ShowImportExportButtons(off ? fs::SW_SHOW : fs::SW_HIDE);
    m_btnCheckAll.setVisible(off);
    m_btnDeleteChecked.setVisible(off);
    m_lbFileList.ShowCheckBox(off);
    // The keys reach the panel first, whichever of its controls has the focus.
    m_lbFileList.installEventFilter(this);
    // The search covers the whole tree of children but only as it is now; a button created later
    // would need the filter installed separately, or the arrow keys would not step while it has
    // the focus.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        b->installEventFilter(this);
    // A click on the bare panel gives it the keyboard, so keyPressEvent gets the arrow keys; the
    // Tab key does not stop here.
    setFocusPolicy(Qt::ClickFocus);
    PlaceListBox();
    LayoutButtons();
    return true;
}

void CDlg_FileList::SetListBoxSkins() {
    m_strModuleDir = fs::CPaths::instance().programDir();
    // Keeps the folder ending in exactly one added slash at most, so file names can be appended to
    // it directly.
    if (!m_strModuleDir.endsWith(QLatin1Char('/')))
        m_strModuleDir += QLatin1Char('/');
    FListBox& list = m_lbFileList;
    // The re-capture pictures are loaded for the rows' buttons, which rows do not show.
    list.SetScanFrontImages(fs::skinFile(u"Scan\\Scan_front_normal.png"),
                            fs::skinFile(u"Scan\\Scan_front_hover.png"),
                            fs::skinFile(u"Scan\\Scan_front_down.png"),
                            fs::skinFile(u"Scan\\Scan_front_disabled.png"));
    list.SetScanReplaceImages(fs::skinFile(u"Scan\\Scan_replace_normal.png"),
                              fs::skinFile(u"Scan\\Scan_replace_hover.png"),
                              fs::skinFile(u"Scan\\Scan_replace_down.png"),
                              fs::skinFile(u"Scan\\Scan_replace_disabled.png"));
    list.SetScanAfterImages(fs::skinFile(u"Scan\\Scan_after_normal.png"),
                            fs::skinFile(u"Scan\\Scan_after_hover.png"),
                            fs::skinFile(u"Scan\\Scan_after_down.png"),
                            fs::skinFile(u"Scan\\Scan_after_disabled.png"));
    fs::setPageListSkin(list);
    list.SetBkImage(fs::skinFile(u"ListBox\\back.png"));
    if (const CVorlenDlg* main = fs::mainWnd())
        list.SetImageNamePrefix(main->m_config.m_settings.m_strImageNamePrefix);
    list.CreateScrollBars();
    list.SetParentBkDC(&m_memDC);
}

void CDlg_FileList::InitMemDC() {
    // As large as the panel can become: half the screen wide, the screen high.
    QSize screen(1920, 1080);
    if (const QScreen* s = this->screen())
        screen = s->size();
    // On a 1920 by 1080 screen this makes a bitmap of 962 by 1082. It is made once and resizeEvent
    // does not enlarge it, so it must cover the largest panel: paintEvent has nothing to copy
    // beyond its edges.
    m_memDC.Init(this, QRect(0, 0, screen.width() / 2 + 2, screen.height() + 2));
    m_memDC.Bitmap().fill(kPanelBackground);
}

void CDlg_FileList::SetButtonSkins() {
    const auto skin = buttonSkinner(m_memDC);
    skin(m_btnCheckAll, fs::skinFile(u"CheckAll\\normal.png"), fs::skinFile(u"CheckAll\\hover.png"),
         fs::skinFile(u"CheckAll\\down.png"), fs::skinFile(u"CheckAll\\disabled.png"));
    skin(m_btnDeleteChecked, fs::skinFile(u"Remove\\normal.png"), fs::skinFile(u"Remove\\hover.png"),
         fs::skinFile(u"Remove\\down.png"), fs::skinFile(u"Remove\\normal.png"));
    // The normal picture also serves as the disabled one, as for the delete button above, so the
    // button looks the same while SetDisabled below keeps it off.
    skin(m_btnLoadFiles, fs::skinFile(u"LoadFiles\\normal.png"),
         fs::skinFile(u"LoadFiles\\hover.png"), fs::skinFile(u"LoadFiles\\down.png"),
         fs::skinFile(u"LoadFiles\\normal.png"));
    skin(m_btnExport, fs::skinFile(u"export\\normal.png"), fs::skinFile(u"export\\hover.png"),
         fs::skinFile(u"export\\down.png"), fs::skinFile(u"export\\disabled.png"));
    skin(m_btnExportPart, fs::skinFile(u"export\\exportPart\\normal.png"),
         fs::skinFile(u"export\\exportPart\\hover.png"),
         fs::skinFile(u"export\\exportPart\\down.png"),
         fs::skinFile(u"export\\exportPart\\disabled.png"));
    skin(m_btnExportAll, fs::skinFile(u"export\\exportAll\\normal.png"),
         fs::skinFile(u"export\\exportAll\\hover.png"), fs::skinFile(u"export\\exportAll\\down.png"),
         fs::skinFile(u"export\\exportAll\\disabled.png"));
    m_btnListView.SetParentBkDC(&m_memDC);
    m_btnThumbnailView.SetParentBkDC(&m_memDC);
    SetViewButtonLooks();

    // Each keeps its place and takes the size of a normal picture.
    const QSize own[] = {m_btnCheckAll.m_pImgNormal.size(), m_btnDeleteChecked.m_pImgNormal.size(),
                         m_btnLoadFiles.m_pImgNormal.size(), m_btnExport.m_pImgNormal.size()};
    // Paired by index with the sizes above: both arrays must keep the same order and length, and
    // the loop's 4 must follow them.
    FButton* const ownSized[] = {&m_btnCheckAll, &m_btnDeleteChecked, &m_btnLoadFiles, &m_btnExport};
    for (int i = 0; i < 4; ++i)
        ownSized[i]->resize(own[i]);
    // The three export buttons share one size, which lets LayoutButtons place them all by the
    // width of m_btnExport.
    for (FButton* b : {&m_btnExportPart, &m_btnExportAll})
        b->resize(m_btnExport.m_pImgNormal.size());
    for (FButton* b : {&m_btnListView, &m_btnThumbnailView})
        b->resize(m_btnCheckAll.m_pImgNormal.size());
    // Their places in the panel's template, at the top left.
    m_btnListView.move(fs::dluX(0), fs::dluY(0));
    m_btnThumbnailView.move(fs::dluX(17), fs::dluY(0));
    m_btnLoadFiles.move(fs::dluX(38), fs::dluY(0));
    // This showing is provisional: OnInitDialog sets the visibility of these five again from the
    // order-adjust setting.
    for (FButton* b : {&m_btnCheckAll, &m_btnDeleteChecked, &m_btnExport, &m_btnExportPart,
                       &m_btnExportAll})
        b->show();
    // Must agree with the looks set above: SetViewButtonLooks has already read this member, at its
    // initial value of 1.
    m_bThumbnailView = 1;
    // Offered once the import is wired (the main window does it at start-up).
    m_btnLoadFiles.SetDisabled(!fs::WaitJobServices::instance().ImportFilesJob);
}

// Draws the switch from m_bThumbnailView, so it has to be called again after that member changes.
// The button of the current view gets the selected picture for normal, hover and down and so does
// not react to the mouse; the other one shows the selected picture only while pressed.
void CDlg_FileList::SetViewButtonLooks() {
    const auto active = [](FButton& b, const QString& sel, const QString& disabled) {
        b.SetImages(sel, sel, sel, disabled);
        b.update();
    };
    const auto other = [](FButton& b, const QString& normal, const QString& sel,
                          const QString& hover) {
        b.SetImages(normal, hover, sel, normal);
        b.update();
    };
    if (m_bThumbnailView) {
        active(m_btnThumbnailView, fs::skinFile(u"ListBoxView\\ThumbnailView\\sel.png"),
               fs::skinFile(u"ListBoxView\\ThumbnailView\\disabled.png"));
        other(m_btnListView, fs::skinFile(u"ListBoxView\\ListView\\normal.png"),
              fs::skinFile(u"ListBoxView\\ListView\\sel.png"),
              fs::skinFile(u"ListBoxView\\ListView\\hover.png"));
    } else {
        active(m_btnListView, fs::skinFile(u"ListBoxView\\ListView\\sel.png"),
               fs::skinFile(u"ListBoxView\\ListView\\disabled.png"));
        other(m_btnThumbnailView, fs::skinFile(u"ListBoxView\\ThumbnailView\\normal.png"),
              fs::skinFile(u"ListBoxView\\ThumbnailView\\sel.png"),
              fs::skinFile(u"ListBoxView\\ThumbnailView\\hover.png"));
    }
}

void CDlg_FileList::SetMoveButtonSkins() {
    const auto skin = buttonSkinner(m_memDC);
    skin(m_btnMoveTop, fs::skinFile(u"Move\\toTop\\normal.png"), fs::skinFile(u"Move\\toTop\\hover.png"),
         fs::skinFile(u"Move\\toTop\\down.png"), fs::skinFile(u"Move\\toTop\\disabled.png"));
    skin(m_btnMoveUp, fs::skinFile(u"Move\\up\\normal.png"), fs::skinFile(u"Move\\up\\hover.png"),
         fs::skinFile(u"Move\\up\\down.png"), fs::skinFile(u"Move\\up\\disabled.png"));
    skin(m_btnMoveDown, fs::skinFile(u"Move\\down\\normal.png"), fs::skinFile(u"Move\\down\\hover.png"),
         fs::skinFile(u"Move\\down\\down.png"), fs::skinFile(u"Move\\down\\disabled.png"));
    skin(m_btnMoveBottom, fs::skinFile(u"Move\\toBottom\\normal.png"),
         fs::skinFile(u"Move\\toBottom\\hover.png"), fs::skinFile(u"Move\\toBottom\\down.png"),
         fs::skinFile(u"Move\\toBottom\\disabled.png"));
    fs::setCheckBoxSkin(m_chkOrderAdjust);
    m_chkOrderAdjust.SetParentBkDC(&m_memDC);
    m_chkOrderAdjust.setFont(m_font);
    // The check box and the move buttons both start from the saved setting, so they cannot
    // disagree when the panel opens.
    const bool on = OrderAdjustOn();
    m_chkOrderAdjust.SetCheck(on);
    ShowMoveButtons(on);
}

// AddToolTips and ApplyLanguage both walk this one list, so a button added here gets its text at
// start-up and at a language change. The check-all text is picked by m_bChooseAll at the moment of
// the call.
std::vector<std::pair<QWidget*, QString>> CDlg_FileList::ToolTipTexts(const CLanguageTexts& t) {
    return {
        {&m_btnCheckAll, m_bChooseAll ? t.m_strTooltip_ChooseAll : t.m_strTooltip_ChooseNone},
        {&m_btnDeleteChecked, t.m_strTooltip_RemoveSel},
        {&m_btnLoadFiles, t.m_strTooltip_LoadFiles},
        {&m_btnExport, t.m_strTooltip_Export},
        {&m_btnExportPart, t.m_strTooltip_ExportPart},
        {&m_btnExportAll, t.m_strTooltip_ExportAll},
        {&m_btnListView, t.m_strTooltip_ListView},
        {&m_btnThumbnailView, t.m_strTooltip_ThumbnailView},
        {&m_btnMoveTop, t.m_strTooltip_MoveToTop},
        {&m_btnMoveUp, t.m_strTooltip_MoveUp},
        {&m_btnMoveDown, t.m_strTooltip_MoveDown},
        {&m_btnMoveBottom, t.m_strTooltip_MoveToBottom},
    };
}

void CDlg_FileList::AddToolTips() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    const CLanguageTexts& t = main->m_config.m_texts;
    for (const auto& [window, text] : ToolTipTexts(t))
        main->AddToolTip(window, text);
    // The order-adjust switch is not in the list because it shows its text as a caption beside the
    // box, not as a tool tip.
    m_chkOrderAdjust.setText(t.m_strTooltip_OrderAdjust);
}

// Renews the texts of the windows AddToolTips registered. Without a main window there are no texts
// to take, and nothing changes.
void CDlg_FileList::ApplyLanguage() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    const CLanguageTexts& t = main->m_config.m_texts;
    for (const auto& [window, text] : ToolTipTexts(t))
        main->UpdateToolTip(window, text);
    m_chkOrderAdjust.setText(t.m_strTooltip_OrderAdjust);
    m_chkOrderAdjust.update();
}

// ---- layout and painting ------------------------------------------------------------------

void CDlg_FileList::resizeEvent(QResizeEvent* e) {
    ChildPanel::resizeEvent(e);
    if (!IsCreated())
        return;
    // The list goes first: LayoutButtons reads its new geometry.
    PlaceListBox();
    LayoutButtons();
}

// Leaves two bands above the list and one below. For the panel's 246 by 438 the corners are (1,
// 58) and (245, 408), both inclusive, so the list is 245 by 351 and rows 409 to 437 stay for the
// buttons.
void CDlg_FileList::PlaceListBox() {
    const QRect client = rect();
    const int h = kBandUnit;
    const QRect list(QPoint(client.left() + 1, client.top() + 2 * h),
                     QPoint(client.right(), client.bottom() - h));
    // A panel less than 88 pixels high has no room between the bands and the corners cross; the
    // list then gets an empty rectangle instead of a negative size.
    fs::MoveWindow(m_lbFileList, list.isValid() ? list : QRect());
}

void CDlg_FileList::LayoutButtons() {
    const QRect l = m_lbFileList.geometry();
    const int w = m_btnExport.width();
    // The export buttons line up from the right: export, export all, then export part, each one
    // button width further left. With a list 245 wide and buttons of 30 they start at 215, 185 and
    // 155.
    m_btnExport.move(l.width() - w, 0);
    m_btnExportAll.move(l.width() - 2 * w, 0);
    m_btnExportPart.move(l.width() - 3 * w, 0);
    // QRect::bottom is the last row inside the list, so one more is the first free row: 409 for a
    // list that ends at 408.
    const int below = l.bottom() + 1;
    m_btnCheckAll.setGeometry(l.left() + 3, below + 3, 25, 25);
    m_btnDeleteChecked.setGeometry(l.left() + 30, below + 3, 25, 25);
    m_chkOrderAdjust.setGeometry(l.left() + 60, below + 3, 130, 25);
    // The up arrow's picture gives the size of all four move buttons, so the four pictures have to
    // be equally large.
    const QSize move = fs::loadSkinImage(fs::skinFile(u"Move\\up\\normal.png")).size();
    int x = width();
    // Placed from the right edge inwards, which is why the list runs backwards: on screen they
    // read top, up, down, bottom. In a panel 246 wide with pictures of 30, bottom starts at 216
    // and top at 126.
    for (FButton* b : {&m_btnMoveBottom, &m_btnMoveDown, &m_btnMoveUp, &m_btnMoveTop}) {
        x -= move.width();
        b->setGeometry(x, below, move.width(), move.height());
    }
    update();
}

void CDlg_FileList::paintEvent(QPaintEvent* e) {
    // The whole asked-for area: the list covers the middle only while it is shown.
    QPainter p(this);
    // Source and target use the same coordinates, so a partial repaint fits the picture around it
    // without a seam.
    p.drawImage(e->rect().topLeft(), m_memDC.Bitmap(), e->rect());
}

// ---- button visibility --------------------------------------------------------------------

bool CDlg_FileList::OrderAdjustOn() const {
    const CVorlenDlg* main = fs::mainWnd();
    return main && fs::decimalValue(main->m_config.m_settings.m_strOrderAdjust) > 0;
}

void CDlg_FileList::ShowMoveButtons(bool bShow) {
    for (FButton* b : {&m_btnMoveTop, &m_btnMoveUp, &m_btnMoveDown, &m_btnMoveBottom})
        b->setVisible(bShow);
}

void CDlg_FileList::ShowListButtons(bool bShow) {
    m_btnListView.setVisible(bShow);
    m_btnThumbnailView.setVisible(bShow);
    m_lbFileList.setVisible(bShow);
    // The move buttons need both: the list shown and order-adjust on. Hiding the list hides them
    // in either mode.
    ShowMoveButtons(bShow && OrderAdjustOn());
}

// Sets the three controls below the list as asked, whatever the page count or the mode;
// UpdateListButtons is the one that looks at both.
void CDlg_FileList::ShowCheckButtons(bool bShow) {
    m_btnCheckAll.setVisible(bShow);
    m_btnDeleteChecked.setVisible(bShow);
    m_chkOrderAdjust.setVisible(bShow);
    PlaceListBox();
}

// With 12 pages and order-adjust on, the switch and the move buttons show and the check buttons do
// not; with it off it is the other way round for the buttons. An empty list hides them all, the
// switch too.
void CDlg_FileList::UpdateListButtons() {
    const bool pages = GetItemCount() > 0;
    const bool adjust = OrderAdjustOn();
    m_btnCheckAll.setVisible(pages && !adjust);
    m_btnDeleteChecked.setVisible(pages && !adjust);
    m_chkOrderAdjust.setVisible(pages);
    ShowMoveButtons(pages && adjust);
    PlaceListBox();
}

// With pages, only the check and import/export buttons follow the mode; the switch and the move
// buttons are left as they are. Without pages the panel goes back to its empty state, and the page
// view is cleared so that it does not go on showing a page that is gone.
void CDlg_FileList::RefreshPanelButtons() {
    if (GetItemCount() > 0) {
        const bool off = !OrderAdjustOn();
        m_btnCheckAll.setVisible(off);
        m_btnDeleteChecked.setVisible(off);
        ShowImportExportButtons(off ? fs::SW_SHOW : fs::SW_HIDE);
        return;
    }
    // Back to offering "check all", so that the next pages do not start with the button in its
    // checked look.
    SetCheckAllButtonState(true);
    ClearPreview();
    m_lbFileList.UpdateScrollBar();
    m_btnCheckAll.hide();
    m_btnDeleteChecked.hide();
    m_chkOrderAdjust.hide();
    ShowImportExportButtons(fs::SW_HIDE);
}

// Only SW_HIDE hides; any other show command makes the buttons visible. The import button goes
// with the three export buttons here, while ShowLoadFilesButton sets it alone.
void CDlg_FileList::ShowImportExportButtons(int nCmdShow) {
    for (FButton* b : {&m_btnLoadFiles, &m_btnExport, &m_btnExportAll, &m_btnExportPart})
        b->setVisible(nCmdShow != fs::SW_HIDE);
}

void CDlg_FileList::ShowLoadFilesButton(int nCmdShow) { m_btnLoadFiles.setVisible(nCmdShow != fs::SW_HIDE); }

void CDlg_FileList::UpdateImportExportButtons() {
    // The conditional binds more weakly than the and, so both conditions together choose between
    // show and hide.
    ShowImportExportButtons(GetItemCount() > 0 && !OrderAdjustOn() ? fs::SW_SHOW : fs::SW_HIDE);
}

// Shows the four buttons whatever the page count or the mode; the argument has no effect.
void CDlg_FileList::ResetImportExportButtons(bool) { ShowImportExportButtons(fs::SW_SHOW); }

void CDlg_FileList::EnableExportButtons() {
    for (FButton* b : {&m_btnExportAll, &m_btnExportPart}) {
        b->SetDisabled(false);
        b->update();
    }
}

void CDlg_FileList::UpdateMainToolButtons() {
    if (CVorlenDlg* main = fs::mainWnd())
        main->ShowImageToolBar(GetItemCount() > 0 ? fs::SW_SHOW : fs::SW_HIDE);
}

// ---- the book -----------------------------------------------------------------------------

bool CDlg_FileList::InLibrary(const CBookNode* root, const CBookNode* node) {
    if (!root || !node)
        return false;
    if (root == node)
        return true;
    for (const auto& child : root->m_arrChildren)
        if (InLibrary(child.get(), node))
            return true;
    return false;
}

// The scroll position is taken before SetItemArray puts other pages into the list. InLibrary is
// asked first because the book left may have been deleted, and writing into it would touch freed
// memory. Binding the same book again stores nothing. m_nCurIndex receives pixels here, not a row
// number.
void CDlg_FileList::SetBookNode(CBookNode* book) {
    CVorlenDlg* main = fs::mainWnd();
    const QString root = main ? main->m_config.GetOutputDir() : QString();
    // The book left keeps where the list stood, however it was scrolled there.
    if (m_pBook && m_pBook != book && main && InLibrary(main->m_config.GetRoot(), m_pBook))
        m_pBook->m_nCurIndex = m_lbFileList.GetScrollPos();
    m_pCurItem = nullptr;
    m_pBook = book;
    // The collected ids belong to the book just left and must not pick pages of the new one.
    m_arrReplaceIds.clear();
    g_nLastShownItemId = -1;
    if (!book) {
        // The current page, the targets and the last shown id are already reset at this point, so
        // unbinding leaves nothing that refers to the old book.
        m_lbFileList.SetItemArray(nullptr, root);
        return;
    }
    // The list is given the address of the book's own page array, not a copy made here, so the
    // book has to be unbound with SetBookNode(nullptr) before it is destroyed.
    m_lbFileList.SetItemArray(&book->m_arrItems, CBookTree::GetNodePath(book, root));
}

bool CDlg_FileList::HoldsItem(const CPageItem* item) const {
    if (!item || !m_lbFileList.m_pItems)
        return false;
    const auto& items = *m_lbFileList.m_pItems;
    return std::any_of(items.begin(), items.end(),
                       [item](const std::unique_ptr<CPageItem>& p) { return p.get() == item; });
}

// Compares addresses only, as HoldsItem does. Rows count from 0; -1 stands for a null page, an
// unbound list and a page that is not in it, so callers test for it before using the row as an
// index.
int CDlg_FileList::FindRow(const CPageItem* item) const {
    if (!item || !m_lbFileList.m_pItems)
        return -1;
    const auto& items = *m_lbFileList.m_pItems;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

// The stored pointer may outlive its page, so it is looked for in the list before anyone reads
// through it. When it is gone, the first selected page takes its place and is remembered; the
// result is null when none is selected.
CPageItem* CDlg_FileList::CurrentItem() {
    if (!HoldsItem(m_pCurItem))
        m_pCurItem = GetCurItem();
    return m_pCurItem;
}

void CDlg_FileList::DropItems(const std::vector<const CPageItem*>& items) {
    if (items.empty())
        return;
    // The ids are collected before DeleteItems, while the records can still be read.
    std::unordered_set<int> ids;
    for (const CPageItem* item : items) {
        if (m_pCurItem == item)
            m_pCurItem = nullptr;
        ids.insert(item->m_nID);
    }
    // The remaining targets keep the order they were collected in: dropping pages 5 and 9 from 9,
    // 3, 5, 7 leaves 3, 7.
    std::erase_if(m_arrReplaceIds, [&ids](int id) { return ids.count(id) != 0; });
    m_lbFileList.DeleteItems(items);
}

QString CDlg_FileList::LibraryRoot() const {
    const CVorlenDlg* main = fs::mainWnd();
    return main ? main->m_config.GetOutputDir() : QString();
}

bool CDlg_FileList::SaveConfig() {
    CVorlenDlg* main = fs::mainWnd();
    // A failed save has told the user already.
    return main && main->m_config.SaveAll();
}

// ---- messages and keys --------------------------------------------------------------------

qintptr CDlg_FileList::OnMessage(const fs::Message& m) {
    // A page message names its page by id; a page that is gone by now is no longer asked about.
    const std::optional<int> id = fs::pageIdOf(m);
    CPageItem* page = id ? m_lbFileList.GetItemByID(*id) : nullptr;
    // Only the four capture messages return their handler's result, 0 under way or -1 ended at
    // once; the others return 0.
    switch (m.msg) {
    case fs::WM_ScanInsertFrontImage: return Custom_ScanFront_ImgBack(m.payload.value<fs::CapturedImage>());
    case fs::WM_ScanReplaceImage: return Custom_ScanReplace_ImgBack(m.payload.value<fs::CapturedImage>());
    case fs::WM_ScanInsertAfterImage: return Custom_ScanAfter_ImgBack(m.payload.value<fs::CapturedImage>());
    case fs::WM_ScanAppendImage: return Custom_ScanAppend_ImgBack(m.payload.value<fs::CapturedImage>());
    case kMsgIngestDone: OnIngestDone(); break;
    case fs::WM_ListLButtonDown: OnListLButtonDown(); break;
    // Selecting and the right click are passed on even without a page, so their handlers must
    // accept null. Checking and deleting below are dropped instead, as they need a page to act on.
    case fs::WM_SelectListItem: OnSelectListItem(page); break;
    case fs::WM_CheckListItem:
        if (page)
            OnCheckListItem(page);
        break;
    case fs::WM_DeleteListItem:
        if (page)
            OnDeleteListItem(page);
        break;
    case fs::WM_ListItemDblClk: OnListItemDblClk(); break;
    case fs::WM_ListRButtonDown: OnListRButtonDown(page); break;
    case fs::WM_ListCurIndexChanged: OnListCurIndexChanged(static_cast<int>(m.wParam)); break;
    default: break;
    }
    return 0;
}

// An arrow key counts as handled even when there is no main window to step, so it never goes on to
// scroll the list or move the focus.
bool CDlg_FileList::StepByKey(int key) {
    CVorlenDlg* main = fs::mainWnd();
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (main)
            main->OnBnClickedPrevImage();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (main)
            main->OnBnClickedNextImage();
        return true;
    default:
        return false;
    }
}

// Returning true keeps the key press from the control that has the focus; a Qt button would
// otherwise use the arrows to move the focus to its neighbour. All other events go on as usual.
bool CDlg_FileList::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && StepByKey(static_cast<QKeyEvent*>(e)->key()))
        return true;
    return ChildPanel::eventFilter(watched, e);
}

// Reached when the panel itself has the focus or a control left the key unused. The arrows pressed
// in a filtered control stop in eventFilter, so one press does not step twice. Accepting the event
// keeps it from travelling on to the parent window.
void CDlg_FileList::keyPressEvent(QKeyEvent* e) {
    if (StepByKey(e->key()) || fs::isDialogKey(e)) {
        e->accept();
        return;
    }
    ChildPanel::keyPressEvent(e);
}
