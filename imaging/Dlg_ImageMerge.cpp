/*
 * Joins two capture files into one picture, shows the join and passes the full-size result to the
 * page list as a new page. OnInitDialog loads the pictures, and a change of direction, gap or
 * window size then ends in UpdatePreview, which works on reduced copies. Compose goes back to the
 * loaded originals for a save. Both paths read m_bHorizontal and Gap(), so the page saved has the
 * layout last shown. MergeCaptures wraps the run: it sets the paths first, then resets the capture
 * side and deletes the files once the dialog is gone.
 */
#include "imaging/Dlg_ImageMerge.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/LanguageTexts.h"
#include "imaging/ImageMerge.h"
#include "platform/zq/Images.h"
#include "ui/Skin.h"
#include "ui/SkinGeometry.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

std::function<int()> CDlg_ImageMerge::s_fnAddModeFromRadios;

namespace {

// The background's bands: the title above the preview, the controls below it.
constexpr int kMergeTopBand = 44;
constexpr int kMergeBottomBand = 89;

// A picture as its file holds it; a file that cannot be read is no picture (0 x 0).
QImage readPicture(const QString& path) {
    fs::zq::raiseReaderLimit();
    QImageReader reader(path);
    // An orientation tag in the file is not applied, so the sizes used for the layout are those of
    // the stored pixels.
    reader.setAutoTransform(false);
    return reader.read();
}

}  // namespace

CDlg_ImageMerge::CDlg_ImageMerge(QWidget* parent) : CCaptureDialog(parent, nullptr) {
    resize(900, 640);
    setMinimumSize(480, 360);
    // Range and value are set before valueChanged is connected below, so neither call can start a
    // preview while no picture is loaded.
    m_sliderGap.setRange(0, 150);
    m_sliderGap.setValue(0);
    m_btnPrint.hide();
    // QDialog makes its push buttons auto-default; with that off, Enter is not routed to Save and
    // cannot add a page by accident.
    m_btnSave.setAutoDefault(false);
    m_btnSave.setDefault(false);
    InitLabel(m_stTitle, 10);
    InitLabel(m_stGap, 8);
    connect(&m_btnClose, &FButton::clicked, this, [this] { done(fs::IDCANCEL); });
    connect(&m_radHorizontal, &FRadioButton::clicked, this, [this] { OnBnClickedHorizontal(); });
    connect(&m_radVertical, &FRadioButton::clicked, this, [this] { OnBnClickedVertical(); });
    connect(&m_sliderGap, &QSlider::valueChanged, this, [this](int v) { OnGapScroll(v); });
    connect(&m_btnSave, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
}

int CDlg_ImageMerge::MergeCaptures(QWidget* parent, const QString& first, const QString& second) {
    int result = fs::IDCANCEL;
    {
        CDlg_ImageMerge dlg(parent);
        dlg.m_strImage1 = first;
        dlg.m_strImage2 = second;
        result = dlg.DoModal();
    }
    // However the dialog ended, the capture side leaves the merge: closed without a save, the
    // scan button would otherwise take nothing, or start another merge.
    LeaveMergeState();
    // The results of both removals are ignored: a file that is already gone does not change what
    // the caller gets.
    QFile::remove(first);
    QFile::remove(second);
    return result;
}

bool CDlg_ImageMerge::OnInitDialog() {
    m_image1 = readPicture(m_strImage1);
    m_image2 = readPicture(m_strImage2);
    m_nShownHorizontal = -1;  // reduced afresh from these pictures
    fs::setCloseSkin(m_btnClose);
    fs::setRadioSkin(m_radHorizontal);
    fs::setRadioSkin(m_radVertical);
    m_radHorizontal.SetCheck(true);
    m_radVertical.SetCheck(false);
    m_bHorizontal = 1;
    // The gap is offered for the camera types that allow it; otherwise it stays 0.
    const CVorlenDlg* main = fs::mainWnd();
    const int type = main ? main->m_dlgCamera.m_nDevType : 0;
    // Type 0, which also stands for no main window, and types 5 to 8 hide the gap; 4 and 9, for
    // example, show it.
    m_bGapShown = type != 0 && (type < 5 || type > 8);
    m_stGap.setVisible(m_bGapShown);
    m_sliderGap.setVisible(m_bGapShown);
    if (!m_bGapShown) {
        // A slider left above 0 would emit valueChanged here and build a preview before Layout has
        // placed anything.
        const QSignalBlocker quiet(&m_sliderGap);
        m_sliderGap.setValue(0);
    }
    ApplyLanguage();
    // Comes last because it ends in UpdatePreview, which needs the pictures, the direction and
    // m_bGapShown to be set.
    Layout();
    return true;
}

void CDlg_ImageMerge::ApplyLanguage() {
    const CLanguageTexts& t = Texts();
    m_stTitle.SetText(t.m_strCameraSetting_ImageMerge);
    m_stGap.SetText(t.m_strSetting_ImageMerge_jianju);
    m_radHorizontal.setText(t.m_strSetting_ImageMerge_shuiping);
    m_radVertical.setText(t.m_strSetting_ImageMerge_chuizhi);
    m_btnSave.setText(t.m_strTooltip_Save + QLatin1Char(' ') + t.m_strTooltip_Image);
    update();
}

QRect CDlg_ImageMerge::PreviewRect() const {
    // The two bands take 44 + 89 = 133 pixels, so a 640 high window leaves 507; a window lower
    // than the bands gives height 0, not a negative one.
    return QRect(0, kMergeTopBand, width(), std::max(0, height() - kMergeTopBand - kMergeBottomBand));
}

void CDlg_ImageMerge::Layout() {
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg.png", 1, kMergeTopBand, 1, kMergeBottomBand);
    for (FCommonAPI* c : std::initializer_list<FCommonAPI*>{&m_btnClose, &m_stTitle, &m_radHorizontal, &m_radVertical,
                                                            &m_stGap})
        c->SetParentBkDC(&m_memDC);
    const int w = width(), h = height();
    m_stTitle.setGeometry(14, 9, w - 80, 26);
    m_btnClose.setGeometry(w - 40, 0, 40, 25);
    // Centres the 30 pixel controls in the bottom band: (89 - 30) / 2 = 29, so at height 640 the
    // row starts at 551 + 29 = 580.
    const int row = h - kMergeBottomBand + (kMergeBottomBand - 30) / 2;
    m_radHorizontal.setGeometry(24, row, 170, 30);
    m_radVertical.setGeometry(200, row, 190, 30);
    m_stGap.setGeometry(400, row + 3, 70, 24);
    // The slider takes what is left between its label and Save: at width 900 it gets 900 - 470 -
    // 190 = 240 and ends at 710, 20 before the button.
    m_sliderGap.setGeometry(470, row + 5, std::max(80, w - 470 - 190), 20);
    m_btnSave.setGeometry(w - 170, row, 146, 30);
    UpdatePreview();
}

void CDlg_ImageMerge::resizeEvent(QResizeEvent* e) {
    CCaptureDialog::resizeEvent(e);
    Layout();
}

int CDlg_ImageMerge::Gap() const { return m_bGapShown ? m_sliderGap.value() : 0; }

QImage CDlg_ImageMerge::Compose() const {
    return fs::merge::MergePictures(m_image1, m_image2, m_bHorizontal != 0, Gap());
}

void CDlg_ImageMerge::ReduceForPreview() {
    const QRect box = PreviewRect();
    // The gap is not part of this test, so dragging the slider reuses the reduced pictures and
    // skips the costly smooth scaling.
    if (m_nShownHorizontal == m_bHorizontal && m_shownFor == box.size())
        return;
    m_nShownHorizontal = m_bHorizontal;
    m_shownFor = box.size();
    const fs::merge::MergeLayout widest = fs::merge::LayoutFor(m_image1.size(), m_image2.size(), m_bHorizontal != 0, 0);
    QRect fitted;
    // Capped at 1 so that small pictures are never enlarged here; they then stay as loaded,
    // sharing their pixels with the originals.
    const double scale = std::min(1.0, FitRect(box, widest.size.width(), widest.size.height(), fitted));
    const auto reduce = [scale](const QImage& picture) {
        if (picture.isNull() || scale >= 1.0)
            return picture;
        // Rounded up so a reduced picture is not smaller than its share of the preview: at scale
        // 0.25, 1001 x 3 becomes 251 x 1.
        const QSize to(std::max(1, static_cast<int>(std::ceil(picture.width() * scale))),
                       std::max(1, static_cast<int>(std::ceil(picture.height() * scale))));
        return picture.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    m_shown1 = reduce(m_image1);
    m_shown2 = reduce(m_image2);
}

void CDlg_ImageMerge::UpdatePreview() {
    ReduceForPreview();
    // Cleared first, so an empty layout, as with no readable picture, leaves nothing for
    // paintEvent to draw instead of the previous join.
    m_preview = QImage();
    m_rcPreview = QRect();
    const fs::merge::MergeLayout layout =
        fs::merge::LayoutFor(m_image1.size(), m_image2.size(), m_bHorizontal != 0, Gap());
    if (!layout.size.isEmpty()) {
        FitRect(PreviewRect(), layout.size.width(), layout.size.height(), m_rcPreview);
        // The original sizes go along with the reduced pictures because the gap is counted in
        // full-size pixels, the same value Compose uses.
        m_preview = fs::merge::MergePreview(m_shown1, m_image1.size(), m_shown2, m_image2.size(), m_bHorizontal != 0,
                                            Gap(), m_rcPreview.size());
    }
    update(PreviewRect());
}

void CDlg_ImageMerge::paintEvent(QPaintEvent* e) {
    CCaptureDialog::paintEvent(e);
    if (m_preview.isNull())
        return;
    QPainter p(this);
    p.drawImage(m_rcPreview.topLeft(), m_preview);
}

void CDlg_ImageMerge::OnBnClickedHorizontal() {
    // Set before UpdatePreview, which reads the direction to choose the layout and to decide
    // whether the pictures must be reduced again.
    m_bHorizontal = 1;
    m_radHorizontal.SetCheck(true);
    m_radVertical.SetCheck(false);
    UpdatePreview();
}

void CDlg_ImageMerge::OnBnClickedVertical() {
    m_bHorizontal = 0;
    m_radVertical.SetCheck(true);
    m_radHorizontal.SetCheck(false);
    UpdatePreview();
}

void CDlg_ImageMerge::OnGapScroll(int) { UpdatePreview(); }

void CDlg_ImageMerge::OnBnClickedSave() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !main->EnsureBookSelected())
        return;
    CBookNode* book = main->m_dlgTree.GetSelectedNode();
    if (!book)
        return;
    const QImage joined = Compose();
    if (joined.isNull())
        return;
    // The flag is up only while AppendFile runs and is cleared before its result is tested, so
    // success and failure both leave it down.
    main->m_bImageMergeFlag = 1;
    const int added = main->m_dlgFileList.AppendFile(joined, book, main->m_dlgTree.GetSourcePath(),
                                                     main->m_dlgTree.GetSelectedItemText(), false);
    main->m_bImageMergeFlag = 0;
    // The page list has told why the page was not added; the pictures stay for another try.
    if (added != 0)
        return;
    done(fs::IDOK);
}

void CDlg_ImageMerge::LeaveMergeState() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CDlg_CameraSetting& panel = main->m_dlgCameraSetting;
    // With the hook set, its answer replaces any add mode, even with -1 when no radio is chosen.
    // Without it only the image merge mode is changed; another mode stays.
    if (s_fnAddModeFromRadios)
        panel.m_nAddMode = s_fnAddModeFromRadios();
    else if (panel.m_nAddMode == CDlg_Camera::AddMode_ImageMerge)
        panel.m_nAddMode = CDlg_Camera::AddMode_Append;
    main->m_dlgCamera.m_bSkipFrame = 0;
    main->m_dlgCamera.m_bCapturing = 0;
    main->m_dlgScanOperator.SetBtnScanState(false);
    const CLanguageTexts& t = main->m_config.m_texts;
    main->m_stStatus.SetText(t.m_strTooltip_MainMenu_AppendFile);
    main->m_stStatus.update();
    main->UpdateToolTip(&main->m_btnMainHome, t.m_strTooltip_MainMenu);
}
