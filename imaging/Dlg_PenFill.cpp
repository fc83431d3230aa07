/*
 * Runs the pen bar and the full-screen colour picker it can open. A click on a swatch, a shape,
 * the picker or the width ends in CDlg_ImgPreview::DrawAnnotate with the width, colour and shape
 * together, so the view gets a complete setting each time. The current colour is kept in the two
 * shape buttons and the shape in m_nShape. The picker takes pictures of the screens before it
 * shows its windows, samples them as the mouse moves and runs its own event loop until End. Save,
 * reset and cancel go through helpers shared with the rotate and crop bars.
 */
#include "imaging/Dlg_PenFill.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "imaging/Dlg_RotateCrop.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

// The pipette the picker shows: 45 by 46 pixels, its tip at the bottom-left, the hot spot at
// the top-left corner.
QCursor PipetteCursor() {
    QPixmap pix(45, 46);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QPen outline(Qt::black, 2);
    p.setPen(outline);
    p.setBrush(Qt::white);
    // Barrel from the tip up to the right, bulb at the top-right.
    QPainterPath barrel;
    // The path starts at (1, 45), the same point as CDlg_ColorPicker::kTip. The two must change
    // together, or the picker would read a colour beside the drawn tip.
    barrel.moveTo(1, 45);
    barrel.lineTo(6, 34);
    barrel.lineTo(28, 12);
    barrel.lineTo(34, 18);
    barrel.lineTo(12, 40);
    barrel.closeSubpath();
    p.drawPath(barrel);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QRectF(28, 2, 14, 14));
    // The painter must be finished with the pixmap before the cursor is made from it.
    p.end();
    return QCursor(pix, 0, 0);
}

// A full-screen window showing the still picture of its screen.
class PickerWindow : public QWidget {
public:
    // Keeps its own copy of the screen's picture but only a reference to the picker, which must
    // therefore outlive the window. It does, since the picker owns its windows through m_windows.
    PickerWindow(CDlg_ColorPicker& picker, const CDlg_ColorPicker::Screen& screen)
        : m_picker(picker), m_screen(screen) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt reports mouse moves only while a button is held, and the colour
        // would not follow a free pointer.
        setMouseTracking(true);
        setCursor(PipetteCursor());
        setGeometry(screen.geometry);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The picture is scaled to the window, since on a screen with a pixel ratio above 1 it has
        // more pixels than the window has points.
        p.drawImage(rect(), m_screen.image);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        m_picker.TakeColorAt(e->globalPosition().toPoint());
    }
    // The release takes no colour itself: the one stored by the last mouse move stands.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_picker.End();
    }
    // Escape ends the loop just as the release does. It does not undo the choice, and the last
    // colour taken remains the result.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape)
            m_picker.End();
    }

private:
    CDlg_ColorPicker& m_picker;
    CDlg_ColorPicker::Screen m_screen;
};

}  // namespace

// ---- colour picker ------------------------------------------------------------------------

std::vector<CDlg_ColorPicker::Screen> CDlg_ColorPicker::GrabScreens() {
    std::vector<Screen> screens;
    // Window 0 stands for the whole screen. The result is turned into a QImage because single
    // pixels are read from it later.
    for (QScreen* s : QGuiApplication::screens())
        screens.push_back({s->geometry(), s->grabWindow(0).toImage()});
    return screens;
}

// Grabs first and builds the windows afterwards, so the picker's own windows cannot appear in the
// pictures.
CDlg_ColorPicker::CDlg_ColorPicker() : CDlg_ColorPicker(GrabScreens()) {}

CDlg_ColorPicker::CDlg_ColorPicker(std::vector<Screen> screens) : m_screens(std::move(screens)) {
    for (const Screen& s : m_screens)
        m_windows.push_back(std::make_unique<PickerWindow>(*this, s));
}

CDlg_ColorPicker::~CDlg_ColorPicker() = default;

int CDlg_ColorPicker::DoModal() {
    for (auto& w : m_windows)
        w->show();
    // With no screens there are no windows, so nothing could call End and the loop would not
    // return. In that case the call returns at once and the colour stays black.
    if (!m_windows.empty()) {
        // The first window gets the keyboard focus so that Escape reaches its keyPressEvent.
        m_windows.front()->activateWindow();
        m_windows.front()->setFocus();
        m_loop.exec();
    }
    for (auto& w : m_windows)
        w->hide();
    return fs::IDOK;
}

void CDlg_ColorPicker::TakeColorAt(QPoint at) {
    // The cursor's hot spot is its top-left corner, so the reported point has to be moved to the
    // drawn tip first.
    const QPoint tip = at + kTip;
    for (const Screen& s : m_screens) {
        if (!s.geometry.contains(tip) || s.image.isNull())
            continue;
        // The picture may hold more pixels than the screen's points.
        const double rx = static_cast<double>(s.image.width()) / s.geometry.width();
        const double ry = static_cast<double>(s.image.height()) / s.geometry.height();
        // Maps the desktop point to a picture pixel. For a screen at (1920, 0) of 1920 by 1080
        // points with a 3840 by 2160 picture, the cursor at (2000, 100) puts the tip at (2001,
        // 145); relative to the screen that is (81, 145), and with both ratios 2 the pixel is
        // (162, 290).
        const QPoint px(static_cast<int>((tip.x() - s.geometry.x()) * rx),
                        static_cast<int>((tip.y() - s.geometry.y()) * ry));
        if (s.image.rect().contains(px))
            m_crColor = fs::toColorRef(s.image.pixelColor(px));
        return;
    }
}

void CDlg_ColorPicker::End() { m_loop.quit(); }

// ---- pen bar ------------------------------------------------------------------------------

CDlg_PenFill::CDlg_PenFill() : CEditToolBar(IDD, QSize(449, 44)) {
    const std::pair<QAbstractButton*, void (CDlg_PenFill::*)()> commands[] = {
        {&m_btnPicker, &CDlg_PenFill::OnBnClickedPicker},
        {&m_shpRect, &CDlg_PenFill::OnBnClickedRect},
        {&m_shpEllipse, &CDlg_PenFill::OnBnClickedEllipse},
        {&m_btnHand, &CDlg_PenFill::OnBnClickedHand},
        {&m_btnSave, &CDlg_PenFill::OnBnClickedSave},
        {&m_btnReset, &CDlg_PenFill::OnBnClickedReset},
        {&m_btnCancel, &CDlg_PenFill::OnBnClickedCancel},
    };
    for (const auto& [button, handler] : commands)
        QObject::connect(button, &QAbstractButton::clicked, this, [this, h = handler] { (this->*h)(); });
    for (FClr* swatch : Swatches())
        QObject::connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { OnBnClickedColor(*swatch); });
    // activated fires for the user's choice and not for setCurrentIndex, so selecting the first
    // width in OnInitDialog sends nothing to the view.
    QObject::connect(&m_comboWidth, &QComboBox::activated, this, [this] { OnCbnSelchangeWidth(); });
}

// The order matters: OnInitDialog pairs these with its colours by index, and LayoutControls puts
// the first four in the upper row and the last four in the lower one.
std::vector<FClr*> CDlg_PenFill::Swatches() {
    return {&m_clrBlack, &m_clrRed,  &m_clrGreen,   &m_clrBlue,
            &m_clrWhite, &m_clrGray, &m_clrMagenta, &m_clrMaroon};
}

void CDlg_PenFill::OnInitDialog() {
    fs::setButtonSkin(m_btnPicker, u"ColorPicker");
    fs::setToolSkin(m_btnHand, u"curve\\hand");
    fs::setButtonSkin(m_btnReset, u"reset");
    fs::setButtonSkin(m_btnSave, u"save");
    fs::setButtonSkin(m_btnCancel, u"cancel");
    m_sep1.SetImage(fs::skinFile(u"splitLine.png"));
    m_sep2.SetImage(fs::skinFile(u"splitLine.png"));
    // These codes, 0 and 1, tell the buttons what to draw on themselves. The view gets the other
    // pair, kShapeRect and kShapeEllipse.
    m_shpRect.SetShape(0);
    m_shpEllipse.SetShape(1);
    m_shpRect.SetColor(fs::RGB(255, 255, 255), false);
    m_shpEllipse.SetColor(fs::RGB(255, 255, 255), false);
    // One colour for each swatch, in the order of Swatches; a swatch added there needs an entry
    // here, or the index runs past the end.
    const fs::COLORREF colours[] = {fs::RGB(0, 0, 0),       fs::RGB(255, 0, 0),   fs::RGB(0, 255, 0),
                                    fs::RGB(0, 0, 255),     fs::RGB(255, 255, 255), fs::RGB(128, 128, 128),
                                    fs::RGB(255, 0, 254),   fs::RGB(128, 0, 0)};
    std::vector<FButtonBase*> skinned = {&m_shpRect, &m_shpEllipse, &m_btnPicker, &m_btnHand,
                                         &m_btnReset, &m_btnSave, &m_btnCancel, &m_sep1, &m_sep2};
    int i = 0;
    for (FClr* swatch : Swatches()) {
        swatch->SetColor(colours[i++], false);
        skinned.push_back(swatch);
    }
    InitFrame(skinned);
    for (int w = 1; w <= 29; ++w)
        m_comboWidth.addItem(QString::number(w), w);
    // Index 28 holds width 29, so the bar starts with the widest pen.
    m_comboWidth.setCurrentIndex(28);
    StylePlain(m_comboWidth);
    m_comboWidth.setFocusPolicy(Qt::NoFocus);
    LayoutControls();
    SetToolTips();
}

void CDlg_PenFill::LayoutControls() {
    const QSize button = SkinSize(fs::skinFile(u"Crop\\normal2.png"));
    const QSize hand = SkinSize(fs::skinFile(u"curve\\hand\\normal.png"));
    const QSize split = SkinSize(fs::skinFile(u"splitLine.png"));
    const QSize picker = SkinSize(fs::skinFile(u"ColorPicker\\normal.png"));
    const int h = height();
    // Left: the shapes, a separator, the width, the swatches and the picker.
    const int shape = 24;
    m_shpRect.setGeometry(5, (h - shape) / 2, shape, shape);
    m_shpEllipse.setGeometry(5 + shape + 4, (h - shape) / 2, shape, shape);
    m_sep1.setGeometry(65, (h - split.height()) / 2, split.width(), split.height());
    m_comboWidth.setGeometry(65 + split.width() + 6, (h - 24) / 2, 52, 24);
    // A swatch is a square half as wide as the picker, four to a row. With a 32 by 32 picker in a
    // bar 44 high, a is 16 and pickerTop is 6, so the rows start at 5 and 23 and leave 2 pixels
    // between them.
    const int a = picker.width() / 2;
    const int swatchesLeft = m_comboWidth.geometry().right() + 8;
    const int pickerLeft = swatchesLeft + 4 * a + 2;
    const int pickerTop = (h - picker.height()) / 2;
    m_btnPicker.setGeometry(pickerLeft, pickerTop, picker.width(), picker.height());
    const std::vector<FClr*> swatches = Swatches();
    for (int i = 0; i < 8; ++i) {
        const int row = i / 4, col = i % 4;
        const int top = row == 0 ? pickerTop - 1 : pickerTop + picker.height() + 1 - a;
        swatches[i]->setGeometry(swatchesLeft + col * a, top, a, a);
    }
    // Right: cancel, save, reset, hand and a separator, from the right edge.
    int right = width() - 5;
    // Each button is placed leftwards from the last. In a bar 449 wide with buttons 30 wide,
    // cancel starts at 414, save at 382 and reset at 350, and the hand ends at 348.
    for (FButton* b : {&m_btnCancel, &m_btnSave, &m_btnReset}) {
        b->setGeometry(right - button.width(), (h - button.height()) / 2, button.width(), button.height());
        right -= button.width() + 2;
    }
    m_btnHand.setGeometry(right - hand.width(), (h - hand.height()) / 2, hand.width(), hand.height());
    right -= hand.width() + 2;
    m_sep2.setGeometry(right - split.width(), (h - split.height()) / 2, split.width(), split.height());
}

// The list needs non-const widget pointers although the method is const, hence the cast. Without a
// main window there are no texts and the list is empty.
std::vector<std::pair<QWidget*, QString>> CDlg_PenFill::ToolTipTexts() const {
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return {};
    const CLanguageTexts& t = main->m_config.m_texts;
    auto* self = const_cast<CDlg_PenFill*>(this);
    return {
        {&self->m_shpRect, t.m_strTooltip_Pen_Rect},
        {&self->m_shpEllipse, t.m_strTooltip_Pen_Elllipse},
        {&self->m_btnPicker, t.m_strTooltip_Pen_ClrPicker},
        {&self->m_btnHand, t.m_strTooltip_Curve_BackToFolivue},
        {&self->m_btnReset, t.m_strTooltip_Source},
        {&self->m_btnSave, t.m_strTooltip_Save},
        {&self->m_btnCancel, t.m_strTooltip_Cancel},
    };
}

void CDlg_PenFill::SetSaveResetEnabled(bool bEnable) {
    SetButtonsEnabled({&m_btnSave, &m_btnReset}, bEnable);
}

// The colour is read from the rectangle button, which SetDrawingColor keeps equal to the ellipse
// button. m_nShape changes only after the setting has been passed on, so a failed call leaves the
// earlier shape for OnCbnSelchangeWidth. A missing main window also gives -1.
int CDlg_PenFill::ApplyShape(int nShape) {
    const fs::COLORREF colour = m_shpRect.GetColor();
    if (m_comboWidth.currentIndex() < 0)
        return -1;
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return -1;
    main->m_dlgImgPreview.DrawAnnotate(m_comboWidth.currentData().toInt(), colour, nShape);
    m_nShape = nShape;
    return 0;
}

void CDlg_PenFill::SetDrawingColor(fs::COLORREF color) {
    m_shpRect.SetColor(color, false);
    m_shpEllipse.SetColor(color, false);
    m_shpRect.update();
    m_shpEllipse.update();
}

// Choosing a colour also goes back to the rectangle, even if the ellipse was in use. Drawing is on
// again, so the hand flag is cleared.
void CDlg_PenFill::OnBnClickedColor(FClr& swatch) {
    SetDrawingColor(swatch.GetColor());
    ApplyShape(kShapeRect);
    m_bHandActive = 0;
}

void CDlg_PenFill::OnBnClickedPicker() {
    fs::COLORREF colour = 0;
    if (m_fnPickColor) {
        colour = m_fnPickColor();
    } else {
        // The picker and its windows last for this block alone. If the mouse does not move before
        // the picker ends, the colour is black.
        CDlg_ColorPicker picker;
        picker.DoModal();
        colour = picker.GetColor();
    }
    SetDrawingColor(colour);
    ApplyShape(kShapeRect);
    m_bHandActive = 0;
}

void CDlg_PenFill::OnBnClickedRect() {
    ApplyShape(kShapeRect);
    m_bHandActive = 0;
}

void CDlg_PenFill::OnBnClickedEllipse() {
    ApplyShape(kShapeEllipse);
    m_bHandActive = 0;
}

// Unlike a colour choice, a new width keeps the current shape, so an ellipse stays an ellipse.
void CDlg_PenFill::OnCbnSelchangeWidth() {
    if (m_comboWidth.currentIndex() >= 0) {
        if (CVorlenDlg* main = fs::mainWnd())
            main->m_dlgImgPreview.DrawAnnotate(m_comboWidth.currentData().toInt(), m_shpRect.GetColor(),
                                               m_nShape);
    }
    m_bHandActive = 0;
}

// Ending the drawing takes the view out of annotation, and the flag is what then keeps this bar
// visible in UpdateToolbarsForView.
void CDlg_PenFill::OnBnClickedHand() {
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_dlgImgPreview.EndDrawAnnotate();
    m_btnHand.SetCheck(true);
    m_bHandActive = 1;
}

// If the user cancels or the save fails, the hand flag and the buttons stay as they were, so
// saving can be tried again.
void CDlg_PenFill::OnBnClickedSave() {
    if (!AskAndSaveEdits())
        return;
    m_bHandActive = 0;
    SetSaveResetEnabled(false);
}

void CDlg_PenFill::OnBnClickedReset() {
    ResetView();
    m_bHandActive = 0;
    SetSaveResetEnabled(false);
}

// The flag goes first, since while it is set UpdateToolbarsForView would show the bar again after
// it is closed.
void CDlg_PenFill::OnBnClickedCancel() {
    m_bHandActive = 0;
    CloseRotateCropBar(*this);
}
