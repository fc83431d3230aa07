/*
 * Lets the operator import a stamp picture, show or hide it and set its size, with each change
 * passed straight to the camera window. ImportFile fills the path and the image handle together
 * and Release clears them together; the other handlers take an empty path or a zero handle to mean
 * that there is no stamp. The dialog owns the handle, while the camera window is given a QImage.
 * Camera() may be null, in which case only the dialog's own state changes.
 */
#include "capture/Dlg_AddStempel.h"

#include "capture/Dlg_Camera.h"
#include "config/LanguageTexts.h"
#include "platform/zq/zq.h"
#include "ui/MessageBox.h"
#include "ui/OpenFilesDialog.h"
#include "ui/Skin.h"
#include "ui/SkinText.h"

#include <QFile>
#include <QKeyEvent>
#include <QSignalBlocker>

// Static, so the scale is shared by all instances and outlives each of them.
double CDlg_AddStempel::s_dStempelScale = 50;

namespace {

constexpr QSize kSize(400, 250);

}  // namespace

CDlg_AddStempel::CDlg_AddStempel(QWidget* parent, CDlg_Camera* camera)
    : CCaptureDialog(parent, camera) {
    setFixedSize(kSize);
    m_btnClose.setGeometry(kSize.width() - 40, 0, 40, 25);
    m_group.setStyleSheet(QStringLiteral("border: 1px solid #8c8c8c;"));
    m_group.setGeometry(16, 36, kSize.width() - 32, 150);
    // Put at the bottom of the stack so that the frame does not cover the controls placed inside
    // it.
    m_group.lower();
    m_editPath.setGeometry(30, 50, kSize.width() - 60, 26);
    m_editPath.setEnabled(false);
    m_editPath.setReadOnly(true);
    m_btnImport.setGeometry(30, 88, 160, 28);
    m_btnDelete.setGeometry(kSize.width() - 190, 88, 160, 28);
    m_chkShow.setGeometry(30, 128, 20, 20);
    m_stShow.setGeometry(54, 126, 140, 24);
    m_stSize.setGeometry(30, 154, 90, 24);
    m_sliderSize.setGeometry(124, 156, kSize.width() - 154, 20);
    m_sliderSize.setRange(10, 90);
    m_btnOK.setGeometry((kSize.width() - 120) / 2, kSize.height() - 50, 120, 30);
    // A focused push button with autoDefault takes Enter as a click. With it off, Enter reaches
    // keyPressEvent and ends the dialog as OK.
    for (QPushButton* b : {&m_btnImport, &m_btnDelete, &m_btnOK}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    InitLabel(m_stShow, 9);
    InitLabel(m_stSize, 9);
    connect(&m_btnClose, &FButton::clicked, this, [this] { done(fs::IDCANCEL); });
    connect(&m_btnOK, &QPushButton::clicked, this, [this] { done(fs::IDOK); });
    connect(&m_btnImport, &QPushButton::clicked, this, [this] { OnBnClickedImport(); });
    connect(&m_btnDelete, &QPushButton::clicked, this, [this] { OnBnClickedDelete(); });
    connect(&m_chkShow, &FCheckBox::clicked, this, [this] { OnBnClickedShow(); });
    // Every move of the slider by the operator (positions set by the dialog notify nobody).
    connect(&m_sliderSize, &QSlider::valueChanged, this, [this](int v) { OnSizeScroll(v); });
}

CDlg_AddStempel::~CDlg_AddStempel() { Release(); }

bool CDlg_AddStempel::OnInitDialog() {
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small.png", 1, 30, 1, 1);
    fs::setCloseSkin(m_btnClose);
    fs::setCheckBoxSkin(m_chkShow);
    // The list type is spelled out because the controls have different classes, from which a plain
    // braced list could not deduce one element type.
    for (FCommonAPI* c : std::initializer_list<FCommonAPI*>{&m_btnClose, &m_chkShow, &m_stShow, &m_stSize})
        c->SetParentBkDC(&m_memDC);
    // The controls are filled from the members, so a stamp imported earlier with this object shows
    // up again.
    m_editPath.setText(m_strStempelPath);
    m_chkShow.SetCheck(m_bShowStempel != 0);
    SetSliderPos(static_cast<int>(m_dStempelSize));
    m_btnClose.move(width() - m_btnClose.width(), 0);
    ApplyLanguage();
    return true;
}

void CDlg_AddStempel::ApplyLanguage() {
    const CLanguageTexts& t = Texts();
    m_btnClose.setToolTip(t.m_strAddStemple_AddStemple_CloseWindow);
    m_btnImport.setText(t.m_strAddStemple_AddStemple_ImportStempel0);
    m_btnDelete.setText(t.m_strAddStemple_AddStemple_DeleteStempel0);
    m_stShow.SetText(t.m_strAddStemple_AddStemple_CheckStempel0);
    m_stSize.SetText(t.m_strAddStemple_AddStemple_StaticImgSize0);
    m_btnOK.setText(t.m_strAddStemple_AddStemple_AddOk);
    update();
}

void CDlg_AddStempel::keyPressEvent(QKeyEvent* e) {
    // Enter ends the dialog as OK and Escape as Cancel.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        done(fs::IDOK);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        done(fs::IDCANCEL);
        return;
    }
    CCaptureDialog::keyPressEvent(e);
}

// Judges by the last three characters, in any case: "a.PNG" gives 13, "a.jpeg" ends in "peg" and
// gives -1. A path that begins with a dot is refused. 0 is a valid type, so failure must be tested
// as below zero.
int CDlg_AddStempel::StempelTypeOf(const QString& path) {
    if (path.indexOf(QLatin1Char('.')) == 0)
        return -1;
    const QString ending = path.right(3).toLower();
    if (ending == u"jpg")
        return 2;
    if (ending == u"png")
        return 13;
    if (ending == u"bmp")
        return 0;
    return -1;
}

// Scales the picture down to a starting rectangle at left 110, top 0. Only the width picks the
// divisor, and both sides use it, which keeps the proportions up to rounding: 2400 x 1200 is
// divided by 7 and gives 342 x 171, so the right edge is 452.
fs::WinRect CDlg_AddStempel::BaseRectFor(int width, int height) {
    // Widths on a band's edge (1000, 2000, 3000) take the larger divisor.
    int divisor = 1;
    // Tested from the widest band down, as each test relies on the earlier ones having failed. A
    // width of 3000 becomes 300 but 2999 becomes 428; 500 and below stay unscaled.
    if (width >= 3000)
        divisor = 10;
    else if (width >= 2000)
        divisor = 7;
    else if (width >= 1000)
        divisor = 5;
    else if (width > 500)
        divisor = 2;
    return {110, 0, 110 + width / divisor, height / divisor};
}

// Without the blocker, setValue would run OnSizeScroll and overwrite the scale as if the operator
// had moved the slider. The slider limits the position to 10 to 90.
void CDlg_AddStempel::SetSliderPos(int position) {
    const QSignalBlocker quiet(&m_sliderSize);
    m_sliderSize.setValue(position);
}

// The handle is zeroed after release, so calling this again, as the destructor may, frees nothing
// twice. The camera window keeps its picture; OnBnClickedDelete is what clears it there.
void CDlg_AddStempel::Release() {
    if (m_hStempelImage)
        zqReleaseImage(m_hStempelImage);
    m_hStempelImage = 0;
    m_strStempelPath.clear();
}

void CDlg_AddStempel::OnBnClickedImport() {
    // The present stamp goes before the new file is chosen, so a cancelled choice leaves none.
    if (!m_strStempelPath.isEmpty())
        OnBnClickedDelete();
    fs::OpenFilesRequest request;
    request.owner = this;
    request.filter = QStringLiteral("(*.jpg;*.png;*.bmp) (*.jpg *.png *.bmp *.JPG *.PNG *.BMP);;All Files (*)");
    // value(0) yields an empty string when the list is empty, so no separate test for a cancelled
    // choice is needed.
    const QString path = fs::chooseOpenFiles(request).value(0);
    if (!path.isEmpty())
        ImportFile(path);
}

// Drops the old stamp first, then checks the ending, loads the file and converts it. The members
// are set only once all of this has worked, so a failure leaves no half-imported stamp.
bool CDlg_AddStempel::ImportFile(const QString& path) {
    Release();
    m_editPath.clear();
    const int type = StempelTypeOf(path);
    if (type < 0) {
        fs::askUser(QString(), QStringLiteral("图片格式错误"), false, 0, this);
        return false;
    }
    const int image = zqLoadImage(QFile::encodeName(path).constData(), 0);
    const QImage picture = image ? zqCreateDIB(image) : QImage();
    if (!image || picture.isNull()) {
        // The image may load and still not convert. m_hStempelImage does not hold it yet, so it
        // has to be released here.
        if (image)
            zqReleaseImage(image);
        fs::askUser(QString(), QStringLiteral("印章图片导入失败"), false, 0, this);
        return false;
    }
    // From here on the dialog owns the handle, and Release frees it.
    m_hStempelImage = image;
    m_strStempelPath = path;
    m_nStempelType = type;
    m_editPath.setText(path);
    // A new stamp starts visible and at scale 50, whatever was set for the one before.
    m_bShowStempel = 1;
    s_dStempelScale = 50;
    SetSliderPos(50);
    m_chkShow.SetCheck(true);
    m_rcStempel = BaseRectFor(zqGetImageProperty(image, ZQ_PROP_WIDTH), zqGetImageProperty(image, ZQ_PROP_HEIGHT));
    if (CDlg_Camera* cam = Camera()) {
        cam->SetStampPicture(picture, static_cast<int>(s_dStempelScale));
        cam->SetStampRect(m_rcStempel);
        cam->m_bShowStamp = 1;
        cam->ResetStampTracker();
    }
    SetSliderPos(static_cast<int>(s_dStempelScale));
    return true;
}

void CDlg_AddStempel::OnBnClickedDelete() {
    if (m_strStempelPath.isEmpty() || !m_hStempelImage)
        return;
    Release();
    m_editPath.clear();
    s_dStempelScale = 50;
    if (CDlg_Camera* cam = Camera())
        cam->SetStampPicture(QImage(), static_cast<int>(s_dStempelScale));
    m_chkShow.SetCheck(false);
}

void CDlg_AddStempel::OnBnClickedShow() {
    if (m_strStempelPath.isEmpty()) {
        // Undoes the tick that the click has just set, as there is nothing to show.
        m_chkShow.SetCheck(false);
        fs::askUser(QString(), QStringLiteral("请先导入图片印章"), false, 0, this);
        return;
    }
    m_bShowStempel = m_chkShow.GetCheck() ? 1 : 0;
    if (CDlg_Camera* cam = Camera()) {
        cam->m_bShowStamp = m_bShowStempel;
        cam->update();
    }
}

// Both values are kept: the static one goes along with the next SetStampPicture, the member sets
// the slider in OnInitDialog.
void CDlg_AddStempel::OnSizeScroll(int position) {
    s_dStempelScale = position;
    m_dStempelSize = position;
    if (CDlg_Camera* cam = Camera())
        cam->SetStampScale(position);
}

// Does nothing without a stamp and, unlike OnBnClickedShow, says nothing. The check box is not
// touched here; OnInitDialog sets it from m_bShowStempel.
void CDlg_AddStempel::SetStempelVisible(bool bShow) {
    if (m_strStempelPath.isEmpty() || !m_hStempelImage)
        return;
    m_bShowStempel = bShow ? 1 : 0;
    if (CDlg_Camera* cam = Camera()) {
        cam->m_bShowStamp = m_bShowStempel;
        cam->update();
    }
}
