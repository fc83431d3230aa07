// fs-gallery: every skinned control in every state, on the program's background.
//   fs-gallery                 the controls
//   fs-gallery --message-box   the controls with a warning message box over them
//   fs-gallery --notice        the controls with a notice (OK only) over them
//   fs-gallery --sheet         every skin picture of the table, named
// States are set on the controls directly and the shown ones ignore the mouse; the last row of
// push buttons and the list, tree, edit and scroll bars at the bottom are live.

#include "platform/Fonts.h"
#include "platform/Paths.h"
#include "tools/skingen/SkinTable.h"
#include "ui/FButton.h"
#include "ui/FScrollBar.h"
#include "ui/FStatic.h"
#include "ui/MessageBox.h"
#include "ui/NumberEdit.h"
#include "ui/ScrollBarTree.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"
#include "ui/SkinPalette.h"
#include "ui/SkinText.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Fills one top-level window with either a gallery of skinned controls or a sheet of the table's
// pictures, as main decides from the arguments. Gallery does its work in the constructor: it draws
// the background into a shared buffer, then each section method places controls at computed
// positions and freeze() sets their state flags. The order matters, because operatorPanel() reads
// the panel rectangle that the background step stores. Sheet has no controls and lays the table
// out anew on each paint. The resource paths must be installed before either window exists, since
// the pictures are found through them.
enum class Look { Normal, Hover, Down, Disabled };

const char* lookName(Look l) {
    switch (l) {
    case Look::Hover:
        return "hover";
    case Look::Down:
        return "down";
    case Look::Disabled:
        return "disabled";
    // Normal leaves the switch for the shared return below. With every enumerator listed and no
    // default, a compiler can warn when a new look is added but not named here.
    case Look::Normal:
        break;
    }
    return "normal";
}

// Puts a control into one fixed look. The flags are written directly and no repaint is requested,
// which is enough because the calls come from the constructor, before the window is shown. Hover
// and pressed are both overwritten, so at most one of them is true, and a disabled look leaves
// both false.
void freeze(FButtonBase* b, Look look, bool checked = false) {
    // Without this the pointer could reach the control, and its own mouse handling could change
    // the flags set below.
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->m_bHover = look == Look::Hover;
    b->m_bPressed = look == Look::Down;
    b->m_bChecked = checked;
    // The disabled state is only ever switched on, so this expects a newly made control; a second
    // call with another look would not enable it again.
    if (look == Look::Disabled)
        b->SetDisabled(true);
}

// The window: the main window's background with the operator panel, and the controls on it.
class Gallery : public QWidget {
public:
    // The size is set before build() because the sections compute positions from width() and
    // rect(). Many other coordinates are constants that fit 1280 by 900, so another size means
    // moving sections too.
    Gallery() {
        setWindowTitle(QStringLiteral("Folioscribe skinned controls"));
        resize(1280, 900);
        setFixedSize(size());
        build();
    }

protected:
    // Qt delivers the pending resize of a hidden widget when it is first shown, so the background
    // is drawn once more at that point. The controls are not moved here; their places are computed
    // once, in build().
    void resizeEvent(QResizeEvent*) override { rebuildBackground(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Only the finished background is copied; Qt paints the child controls afterwards, on top
        // of it.
        m_memDC.BlitTo(p);
    }

private:
    // Creates a control as a child of the window, so Qt deletes it with its parent and no caller
    // has to. Types derived from FCommonAPI also get the address of the shared background. For
    // other types that branch is discarded at compile time, so they need no SetParentBkDC.
    template <class T>
    T* make() {
        auto* w = new T(this);
        if constexpr (std::is_base_of_v<FCommonAPI, T>)
            w->SetParentBkDC(&m_memDC);
        return w;
    }

    // Labels let the mouse through, so a wide caption that overlaps a live control does not take
    // its clicks. The colours passed in are white, greys and green, which read the same whether
    // red or blue comes first; the swatches, where the order matters, use fs::RGB.
    FStatic* label(const QString& text, QRect r, fs::COLORREF color = 0xFFFFFF, int points = 9,
                   bool bold = false, unsigned align = fs::DT_LEFT) {
        auto* s = make<FStatic>();
        s->setGeometry(r);
        s->SetText(text);
        s->SetTextColor(color);
        s->SetTextAlign(align);
        s->SetTextFont(QStringLiteral("Tahoma"), points, bold, false, false);
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
        return s;
    }
    void heading(const QString& text, int x, int y, int w = 300) {
        label(text, QRect(x, y, w, 20), 0x00FF00, 10, true);
    }

    void rebuildBackground() {
        const QImage bg = fs::loadSkinImage(fs::skinFile(u"bg\\bg.png"));
        const QImage panel = fs::loadSkinImage(fs::skinFile(u"OperatorPanel\\OperatorPanel.png"));
        m_memDC.Init(this);
        const QRect client = rect();
        m_memDC.Draw([&](QPainter& p) {
            // 45 is also the height of the title label, and 90 the height of the bottom band that
            // operatorPanel() calculates with, so a change to one of these borders has to be
            // carried over to those positions.
            DrawImageNineGrid(p, bg, client, 1, 45, 1, 90, true);
            // The panel is centred across the window, and its vertical centre stays about 37
            // pixels above the bottom edge whatever its height. A picture 75 high in a window of
            // 900 gets its top at 900 - 60 - 15 = 825.
            m_panelRect = QRect((client.width() - panel.width()) / 2,
                                client.height() - (panel.height() + 45) / 2 - 15, panel.width(),
                                panel.height());
            p.drawImage(m_panelRect.topLeft(), panel);
        });
        // Drawing into the buffer schedules nothing on the screen; this asks for the paint event
        // that copies it there.
        update();
    }

    void build() {
        // Called explicitly because no resize event has arrived yet while the constructor runs,
        // and the sections below already need the buffer and the panel rectangle.
        rebuildBackground();
        auto* title = label(QStringLiteral("Folioscribe — skinned controls"), QRect(14, 0, 400, 45),
                            0xFFFFFF, 11, true);
        Q_UNUSED(title);
        captionButtons();
        pushButtons(14, 56);
        roundButtons(14, 452);
        // Each section gets only its top-left corner and does not measure its neighbours, so rows
        // added to one can run into the next. The tiles at the end of this one reach down to 268,
        // which leaves room before the tools at 300.
        marks(470, 56);
        tools(470, 300);
        labels(880, 56);
        swatches(880, 300);
        lists(470, 430);
        scrollBars(880, 430);
        operatorPanel();
    }

    void captionButtons() {
        const int top = 0;
        // x walks left from the right edge. In a window 1280 wide the close button stands at 1228
        // and the three small ones at 1194, 1160 and 1126.
        int x = width() - 52;
        auto* close = make<FButton>();
        fs::setCloseSkin(*close);
        close->setGeometry(x, top, 52, 30);
        const char* names[] = {"min", "option", "faq"};
        for (const char* n : names) {
            x -= 34;
            auto* b = make<FButton>();
            const QString stem = QStringLiteral("SystemButton\\") + n;
            // The pictures go in as normal, hover, down and disabled. The normal one fills the
            // last slot, as these buttons are not disabled here.
            b->SetImages(fs::skinFile(stem + "_normal.png"), fs::skinFile(stem + "_hover.png"),
                         fs::skinFile(stem + "_down.png"), fs::skinFile(stem + "_normal.png"));
            b->setGeometry(x, top, 34, 30);
        }
        auto* faq = make<FButton>();
        faq->SetImages(fs::skinFile(u"OptionButton\\btn_down.png"),
                       fs::skinFile(u"OptionButton\\hover.png"),
                       fs::skinFile(u"OptionButton\\hover.png"),
                       fs::skinFile(u"OptionButton\\btn_down.png"));
        faq->SetText(QStringLiteral("常见问题"));
        faq->SetFontSize(11);
        faq->SetFontBold(true);
        // x is now the left edge of the last small button. The wide button is 114 across and ends
        // exactly there: from 1012 to 1126 in a window of 1280.
        faq->setGeometry(x - 34 - 80, top + 5, 34 + 80, 30);
        // The caption buttons in their three looks, frozen, under the live ones.
        const char* all[] = {"close", "min", "option", "faq", "max", "restore"};
        const char* looks[] = {"normal", "hover", "down"};
        int y = 56;
        heading(QStringLiteral("Caption buttons"), 880, 630, 200);
        for (int r = 0; r < 3; ++r) {
            int cx = 880;
            for (const char* n : all) {
                auto* b = make<FButton>();
                const QString f = QStringLiteral("SystemButton\\%1_%2.png").arg(n, looks[r]);
                // All four slots get the same picture, so the look shown comes from the file name
                // and not from the state flags; that is why freeze() is not needed here.
                b->SetImages(fs::skinFile(f), fs::skinFile(f), fs::skinFile(f), fs::skinFile(f));
                // The close picture gets the wider place its live button has. Since cx advances by
                // this width plus 6, the row starts 880, 938, 978 and so on.
                const int w = QLatin1String(n) == QLatin1String("close") ? 52 : 34;
                b->setGeometry(cx, 654 + r * 32, w, 30);
                b->setAttribute(Qt::WA_TransparentForMouseEvents);
                cx += w + 6;
            }
        }
        Q_UNUSED(y);
    }

    void pushButtons(int x0, int y0) {
        heading(QStringLiteral("Push buttons (FButton)"), x0, y0);
        const Look looks[] = {Look::Normal, Look::Hover, Look::Down, Look::Disabled};
        for (int c = 0; c < 4; ++c)
            label(QString::fromLatin1(lookName(looks[c])), QRect(x0 + 150 + c * 62, y0 + 22, 60, 16),
                  0xC0C0C0, 8, false, fs::DT_CENTER);
        const char* folders[] = {"FitFrame", "SourceImageSize", "rotate\\left", "rotate\\ex",
                                 "FrontAfterImage\\AfterImage", "print", "ocr", "crop", "pen",
                                 "AssistFunction\\AssistMode", "DeleteImage"};
        int y = y0 + 40;
        for (const char* f : folders) {
            label(QString::fromLatin1(f), QRect(x0, y, 145, 28), 0xE0E0E0, 8);
            for (int c = 0; c < 4; ++c) {
                auto* b = make<FButton>();
                fs::setButtonSkin(*b, QString::fromLatin1(f));
                // The offset of 16 centres the 28-pixel button under its 60-pixel column title: 16
                // + 28 + 16.
                b->setGeometry(x0 + 150 + c * 62 + 16, y, 28, 28);
                freeze(b, looks[c]);
            }
            y += 30;
        }
        // Toggle button: checked shows the down picture, also when disabled.
        label(QStringLiteral("WithCheckState"), QRect(x0, y, 145, 28), 0xE0E0E0, 8);
        for (int c = 0; c < 4; ++c) {
            auto* b = make<FButton_WithCheckState>();
            fs::setButtonSkin(*b, u"curve\\new");
            b->setGeometry(x0 + 150 + c * 62 + 16, y, 28, 28);
            // Column 0 is unchecked, columns 1 and 2 are checked without hover, and column 3 is
            // checked and disabled, so this row varies the check state and does not follow the
            // titles above.
            freeze(b, c == 0 ? Look::Normal : c == 3 ? Look::Disabled : Look::Normal, c >= 1);
        }
    }

    void roundButtons(int x0, int y0) {
        heading(QStringLiteral("Scan, main page, capture"), x0, y0);
        const Look looks[] = {Look::Normal, Look::Hover, Look::Down, Look::Disabled};
        struct Set {
            const char* folder;
            int size;
        };
        int y = y0 + 26;
        // The sizes differ by set, so y advances by the height of the row just placed plus 8. With
        // y0 at 452 the rows start at 478, 542 and 606.
        for (const Set& s : {Set{"StartScan", 56}, Set{"MainHome", 56}, Set{"TakePicture", 48}}) {
            for (int c = 0; c < 4; ++c) {
                auto* b = make<FButton>();
                fs::setButtonSkin(*b, QString::fromLatin1(s.folder));
                b->setGeometry(x0 + c * 66, y, s.size, s.size);
                freeze(b, looks[c]);
            }
            const QString n = QString::fromLatin1(s.folder) + "\\normalScan.png";
            // Not each set has to have this picture. The file is looked for first, and without it
            // the fifth column of that row stays empty.
            if (fs::CPaths::instance().resourceExists(QStringLiteral("image/") + n)) {
                auto* extra = make<FButton>();
                extra->SetImages(fs::skinFile(n), fs::skinFile(n), fs::skinFile(n), fs::skinFile(n));
                extra->setGeometry(x0 + 4 * 66, y, s.size, s.size);
            }
            y += s.size + 8;
        }
        // The capture tool bar's smaller buttons.
        int x = x0 + 5 * 66 + 4;
        int yy = y0 + 26;
        for (const char* f : {"RotateVideo", "ReFocus", "VideoSetting", "VideoSetting\\StopVideo"}) {
            // Two looks are enough to fit the space: the columns start at 348 and 388 when x0 is
            // 14, and end at 424, before the next section at 470.
            for (int c = 0; c < 2; ++c) {
                auto* b = make<FButton>();
                fs::setButtonSkin(*b, QString::fromLatin1(f));
                b->setGeometry(x + c * 40, yy, 36, 36);
                freeze(b, c == 0 ? Look::Normal : Look::Hover);
            }
            yy += 40;
        }
    }

    void marks(int x0, int y0) {
        heading(QStringLiteral("Radio buttons, check boxes"), x0, y0);
        struct State {
            const char* name;
            bool checked;
            bool hover;
            bool disabled;
        };
        const State states[] = {{"unchecked", false, false, false},
                                {"checked", true, false, false},
                                {"unchecked hover", false, true, false},
                                {"checked hover", true, true, false},
                                {"disabled", false, false, true}};
        int y = y0 + 26;
        for (const State& s : states) {
            auto* r = make<FRadioButton>();
            fs::setRadioSkin(*r);
            r->setText(QString::fromLatin1(s.name));
            r->setGeometry(x0, y, 170, 22);
            // Disabled is tested before hover, so a state with both flags would show as disabled.
            // The check mark is passed separately and can be combined with any look.
            freeze(r, s.disabled ? Look::Disabled : s.hover ? Look::Hover : Look::Normal,
                   s.checked);
            auto* c = make<FCheckBox>();
            fs::setCheckBoxSkin(*c);
            c->setText(QString::fromLatin1(s.name));
            c->setGeometry(x0 + 190, y, 170, 22);
            freeze(c, s.disabled ? Look::Disabled : s.hover ? Look::Hover : Look::Normal,
                   s.checked);
            y += 24;
        }
        // Process-mode tiles with their captions inside.
        const char* modes[][2] = {{"ProcessMode\\Double", "Double"},
                                  {"ProcessMode\\Single", "Single"},
                                  {"ProcessMode\\KeepSrc", "Keep"}};
        int x = x0;
        y += 6;
        int i = 0;
        for (const auto& m : modes) {
            auto* t = make<FRadioButton_WithTextAlign>();
            const QString f = QString::fromLatin1(m[0]) + "\\";
            // The two-state controls take five pictures, with the selected normal one second and
            // hover third. The four-picture calls for FButton have hover second, so the argument
            // lists cannot be copied from one kind to the other.
            t->SetImages(fs::skinFile(f + "normal.png"), fs::skinFile(f + "Normal_Selected.png"),
                         fs::skinFile(f + "hover.png"), fs::skinFile(f + "Down_Selected.png"),
                         fs::skinFile(f + "disabled.png"));
            t->SetText(QString::fromLatin1(m[1]));
            t->SetFontSize(10);
            t->SetTextAlign(4);
            t->m_nTextMarginBottom = 5;
            t->setGeometry(x, y, 72, 60);
            // The first tile is checked, the second plain and the third hovered, so three tiles
            // show three different looks.
            freeze(t, i == 2 ? Look::Hover : Look::Normal, i == 0);
            x += 78;
            ++i;
        }
        // Page-half toggles.
        int sx = x + 10;
        for (const char* side : {"left", "right"}) {
            for (int c = 0; c < 3; ++c) {
                auto* t = make<FCheckBox>();
                const QString f = QStringLiteral("showmode\\%1\\").arg(side);
                t->SetImages(fs::skinFile(f + "normal.png"), fs::skinFile(f + "normal_sel.png"),
                             fs::skinFile(f + "hover.png"), fs::skinFile(f + "down_sel.png"),
                             fs::skinFile(f + "disabled.png"));
                // The two rows share the height of the tiles beside them: the left halves cover 4
                // to 26 and the right halves 32 to 54 of the 60 pixels.
                t->setGeometry(sx + c * 32, y + (QLatin1String(side) == QLatin1String("left") ? 4 : 32), 28, 22);
                freeze(t, c == 1 ? Look::Hover : c == 2 ? Look::Disabled : Look::Normal, c == 0);
            }
        }
    }

    void tools(int x0, int y0) {
        heading(QStringLiteral("Two-state tools"), x0, y0);
        const char* cols[] = {"normal", "checked", "hover", "checked hover", "disabled"};
        for (int c = 0; c < 5; ++c)
            label(QString::fromLatin1(cols[c]), QRect(x0 + 100 + c * 58, y0 + 22, 56, 16),
                  0xC0C0C0, 7, false, fs::DT_CENTER);
        int y = y0 + 40;
        for (const char* f : {"curve\\add", "curve\\move", "curve\\hand"}) {
            label(QString::fromLatin1(f), QRect(x0, y, 95, 28), 0xE0E0E0, 8);
            for (int c = 0; c < 5; ++c) {
                auto* t = make<FRadioButton>();
                fs::setToolSkin(*t, QString::fromLatin1(f));
                // Centred under the 56-pixel title: 14 + 28 + 14.
                t->setGeometry(x0 + 100 + c * 58 + 14, y, 28, 28);
                // Hover and checked are set independently here, so column 3 combines them; the
                // tests must stay in step with the order of the titles in cols.
                freeze(t, c == 4 ? Look::Disabled : (c == 2 || c == 3) ? Look::Hover : Look::Normal,
                       c == 1 || c == 3);
            }
            y += 30;
        }
    }

    void labels(int x0, int y0) {
        heading(QStringLiteral("Labels"), x0, y0);
        auto* plain = make<FStatic>();
        plain->setGeometry(x0, y0 + 24, 180, 20);
        plain->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The text is deliberately wider than its 190 pixels, to show what a label does when it
        // runs out of room.
        label(QStringLiteral("A single-line label that is far too long for its place"),
              QRect(x0 + 190, y0 + 24, 190, 20));
        // label() returns the control so that it can be switched to several lines afterwards; the
        // text carries both a long run to wrap and an explicit line break.
        auto* multi = label(QStringLiteral("A multi-line label wraps its words at the edge and "
                                           "keeps line breaks.\r\nSecond paragraph."),
                            QRect(x0, y0 + 48, 380, 40), 0xE0E0E0);
        multi->SetMultiLine();
        // Colour-mode tabs: one checked, one hovered.
        const char* modes[] = {"Colour", "Grey", "B/W", "No background", "Seal"};
        int x = x0;
        for (int i = 0; i < 5; ++i) {
            auto* t = make<FStatic_ColorMode>();
            t->SetText(QString::fromLatin1(modes[i]));
            t->SetTextFont(QStringLiteral("Tahoma"), 10, true, false, false);
            t->SetNormalColor(0xC0C0C0);
            t->SetHoverColor(0xFFFFFF);
            // The long fourth caption needs a wider tab, so x advances by the width used. From 880
            // the tabs start at 880, 952, 1024, 1096 and 1206, and the last ends at 1268, inside
            // the 1280-pixel window.
            const int w = i == 3 ? 100 : 62;
            t->setGeometry(x, y0 + 100, w, 30);
            freeze(t, i == 2 ? Look::Hover : Look::Normal, i == 0);
            x += w + 10;
        }
        const char* batch[] = {"[Colour mode", "Rotate", "Crop", "Adjust", "Print]"};
        x = x0;
        for (int i = 0; i < 5; ++i) {
            auto* t = make<FStatic_withStateColor>();
            t->SetText(QString::fromLatin1(batch[i]));
            t->SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
            t->SetNormalColor(0xFFFFFF);
            t->SetHoverColor(0x00FF00);
            t->setGeometry(x, y0 + 140, 72, 24);
            freeze(t, i == 1 ? Look::Hover : Look::Normal);
            x += 76;
        }
        auto* pic = make<FPictureCtrl>();
        pic->SetImage(fs::skinFile(u"BatchProcess.png"));
        pic->setGeometry(x0, y0 + 175, 24, 24);
        label(QStringLiteral("Batch processing"), QRect(x0 + 30, y0 + 175, 200, 24), 0xFFFFFF, 11,
              true);
        for (int i = 0; i < 2; ++i) {
            auto* notice = make<FPictureCtrl>();
            notice->SetImage(fs::skinFile(i == 0 ? u"tooltip\\light.png" : u"tooltip\\warning.png"));
            notice->SetDrawMode(1);
            notice->setGeometry(x0 + 250 + i * 60, y0 + 165, 55, 58);
        }
    }

    void swatches(int x0, int y0) {
        heading(QStringLiteral("Swatches"), x0, y0);
        const fs::COLORREF colors[] = {fs::RGB(0, 0, 0),     fs::RGB(255, 0, 0),
                                       fs::RGB(0, 255, 0),   fs::RGB(0, 0, 255),
                                       fs::RGB(255, 255, 255), fs::RGB(128, 128, 128),
                                       fs::RGB(255, 0, 254), fs::RGB(128, 0, 0)};
        for (int i = 0; i < 8; ++i) {
            auto* c = make<FClr>();
            c->SetColor(colors[i], i == 1);
            // Eight cells fill a grid of four columns without gaps. Index 5, the hovered one,
            // falls in column 1 of row 1, at 22 pixels right and 22 down from the first.
            c->setGeometry(x0 + (i % 4) * 22, y0 + 26 + (i / 4) * 22, 22, 22);
            freeze(c, i == 5 ? Look::Hover : Look::Normal);
        }
        for (int s = 0; s < 2; ++s) {
            auto* x = make<FXinZhuang>();
            x->SetShape(s);
            x->SetColor(fs::RGB(255, 255, 255), false);
            x->setGeometry(x0 + 100 + s * 30, y0 + 32, 28, 28);
        }
        // The edit is not frozen, so typing into it can be tried while the gallery runs. It
        // belongs to the window through its parent, like the controls from make().
        auto* edit = new CNumberEdit(this);
        edit->setGeometry(x0 + 180, y0 + 32, 160, 24);
        edit->setText(QStringLiteral("Image"));
        edit->setStyleSheet(QStringLiteral(
            "QLineEdit { color: white; background: #3a3a3a; border: 1px solid #6e6e6e;"
            " border-radius: 2px; padding: 1px 4px; selection-background-color: #2a8f4c; }"));
        label(QStringLiteral("name prefix (refuses \\ / : * ? \" < > |)"),
              QRect(x0 + 180, y0 + 58, 220, 18), 0xC0C0C0, 8);
    }

    void lists(int x0, int y0) {
        heading(QStringLiteral("Page list rows"), x0, y0);
        // Row frames, check marks and delete buttons as the page list draws them.
        auto* rows = new RowSample(this);
        // The height follows from the painted rows: three of 48 plus a margin of 3 above and below
        // make 150. More rows need a taller widget.
        rows->setGeometry(x0, y0 + 24, 380, 150);
        // The tree with its skinned scroll bars.
        auto* tree = new CScrollBarTree(this);
        tree->setGeometry(x0, y0 + 182, 180, 120);
        tree->setHeaderHidden(true);
        tree->setStyleSheet(QStringLiteral(
            "QTreeWidget { background: #464646; color: white; border: 1px solid #2b2b2b; }"
            "QTreeWidget::item:selected { background: #2a8f4c; }"));
        // Four open categories with four books each give twenty rows, more than 120 pixels can
        // show, so the vertical scroll bar has something to scroll.
        for (int c = 0; c < 4; ++c) {
            auto* cat = new QTreeWidgetItem(tree, {QStringLiteral("Category %1").arg(c + 1)});
            for (int b = 0; b < 4; ++b)
                new QTreeWidgetItem(cat, {QStringLiteral("A book with a rather long title %1").arg(b + 1)});
            cat->setExpanded(true);
        }
        // The column takes the width of its longest title and is not stretched or squeezed to the
        // view, which is what lets a long title overflow sideways and bring in the horizontal bar.
        tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        tree->header()->setStretchLastSection(false);
        label(QStringLiteral("CScrollBarTree"), QRect(x0 + 190, y0 + 182, 180, 18), 0xC0C0C0, 8);
    }

    void scrollBars(int x0, int y0) {
        heading(QStringLiteral("Scroll bars (FScrollBar)"), x0, y0);
        const QString skin = fs::skinFile(u"ScrollBar\\Vscroll.bmp");
        for (int i = 0; i < 4; ++i) {
            auto* bar = new FScrollBar(this);
            bar->Create(fs::SBS_VERT, QRect(x0 + i * 30, y0 + 26, 13, 150), this, 20000 + i);
            bar->SetSkin(skin);
            bar->SetRange(0, 1000, false);
            bar->SetPage(200, false);
            // The position is set last, once the range and page are known. The four bars stand at
            // 0, 260, 520 and 780; even the last, with its page of 200, ends at 980 and stays
            // within 1000.
            bar->SetPos(i * 260, true);
        }
        label(QStringLiteral("live: click, hold, drag"), QRect(x0 + 130, y0 + 26, 200, 18),
              0xC0C0C0, 8);
    }

    void operatorPanel() {
        // The page tool bar on the operator panel, laid out as the main window does.
        const QRect op = m_panelRect;
        // A width of 0 marks that no button has been placed yet, so the first one goes exactly to
        // this corner instead of after a predecessor.
        QRect prev(op.left() + 8, op.top() + 23, 0, 0);
        // Places a button to the right of the one before and remembers its rectangle in prev, so
        // the calls below must stay in display order. The returned pointer is used where a caption
        // has to be set under the button.
        auto place = [&](const QString& folder, int extra) {
            auto* b = make<FButton>();
            fs::setButtonSkin(*b, folder);
            // The size comes from the loaded picture, so the skin must be set before this line.
            const QSize s = b->m_pImgNormal.size();
            QRect r = prev.width() == 0 ? QRect(prev.topLeft(), s)
                                        : QRect(prev.left() + prev.width() + 5, prev.top(),
                                                s.width(), s.height());
            b->setGeometry(r);
            // Only the remembered rectangle is widened, not the button. After a 28-pixel button at
            // 100 the next starts at 133, or at 143 with an extra of 10.
            r.setWidth(r.width() + extra);
            prev = r;
            return b;
        };
        place(QStringLiteral("FitFrame"), 0);
        place(QStringLiteral("SourceImageSize"), 10);
        place(QStringLiteral("rotate\\right"), 0);
        place(QStringLiteral("rotate\\left"), 10);
        place(QStringLiteral("FrontAfterImage\\FrontImage"), 0);
        place(QStringLiteral("FrontAfterImage\\AfterImage"), 10);
        place(QStringLiteral("print"), 0);
        place(QStringLiteral("ocr"), 60);
        FButton* assist = place(QStringLiteral("AssistFunction\\AssistMode"), 100);
        FButton* process = place(QStringLiteral("AssistFunction\\Manual"), 0);
        const QRect a = assist->geometry();
        // The caption reaches 45 pixels past the button on both sides, so its centred text sits
        // under the middle. QRect's bottom() is the last row inside the rectangle, hence the + 1.
        label(QStringLiteral("Correct"), QRect(a.left() - 45, a.bottom() + 1, a.width() + 90, 20),
              0xFFFFFF, 9, true, fs::DT_CENTER);
        const QRect b = process->geometry();
        // 60 pixels more on the left and 70 on the right put the centre of this caption 5 pixels
        // right of the button's.
        label(QStringLiteral("Process"), QRect(b.left() - 60, b.bottom() + 1, b.width() + 130, 20),
              0xFFFFFF, 9, true, fs::DT_CENTER);
        // Scan button at the bottom right, with its label.
        auto* scan = make<FButton>();
        fs::setButtonSkin(*scan, u"StartScan");
        const int s = scan->m_pImgNormal.width();
        const QRect rc = rect();
        // The button is centred in the 90-pixel bottom band and then raised by 10 to make room for
        // its caption. A picture 56 wide in this window gives x 1124 and y 817, and the caption
        // below it ends at 893.
        const QRect sr(rc.width() - 100 - s, rc.height() - 90 + (90 - s) / 2 - 10, s, s);
        scan->setGeometry(sr);
        label(QStringLiteral("Scan"), QRect(sr.left() - 45, sr.bottom() + 1, sr.width() + 90, 20),
              0xFFFFFF, 11, true, fs::DT_CENTER);
        // Tree switch at the bottom left.
        auto* sw = make<FButton>();
        sw->SetImages(fs::skinFile(u"Switch\\show.png"), fs::skinFile(u"Switch\\hover_show.png"),
                      fs::skinFile(u"Switch\\hide.png"), fs::skinFile(u"Switch\\disabled.png"));
        const QSize ss = sw->m_pImgNormal.size();
        // Centres the switch in the same band, one pixel higher: a picture 30 high gets y 900 - 60
        // - 1 = 839.
        sw->setGeometry(rc.left() + 3, rc.height() - (ss.height() + 90) / 2 - 1, ss.width(),
                        ss.height());
        auto* tab = make<FButton>();
        tab->SetImages(fs::skinFile(u"SwitchBrownAndCamera\\normal_camera.png"),
                       fs::skinFile(u"SwitchBrownAndCamera\\hover_camera.png"),
                       fs::skinFile(u"SwitchBrownAndCamera\\down_camera.png"),
                       fs::skinFile(u"SwitchBrownAndCamera\\disabled_camera.png"));
        // Both tabs stand just above the band with a gap of 4, at y 780 in a window 900 high, and
        // 4 pixels apart from each other.
        tab->setGeometry(40, rc.height() - 90 - 26 - 4, 96, 26);
        auto* tab2 = make<FButton>();
        tab2->SetImages(fs::skinFile(u"SwitchBrownAndCamera\\normal_brown.png"),
                        fs::skinFile(u"SwitchBrownAndCamera\\hover_brown.png"),
                        fs::skinFile(u"SwitchBrownAndCamera\\down_brown.png"),
                        fs::skinFile(u"SwitchBrownAndCamera\\disabled_brown.png"));
        tab2->setGeometry(140, rc.height() - 90 - 26 - 4, 96, 26);
    }

    // Three page-list rows drawn with the list's pictures and rules.
    class RowSample : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), fs::kBandBackground);
            // The index is the row number: the null first image means row 0 has no frame, row 1
            // shows the hover frame and row 2 the selected one.
            const QImage frames[3] = {QImage(), fs::loadSkinImage(fs::skinFile(u"ListBox\\ItemHover.png")),
                                      fs::loadSkinImage(fs::skinFile(u"ListBox\\ItemSelect.png"))};
            const QImage check = fs::loadSkinImage(fs::skinFile(u"CheckBox-Big\\Normal.png"));
            const QImage checked = fs::loadSkinImage(fs::skinFile(u"CheckBox-Big\\Normal_selected.png"));
            const QImage del = fs::loadSkinImage(fs::skinFile(u"deleteItem\\delete_normal.png"));
            const QImage delHover = fs::loadSkinImage(fs::skinFile(u"deleteItem\\delete_hover.png"));
            // One column less than the width, so the band colour filled before stays visible as a
            // line at the right edge.
            p.fillRect(QRect(0, 0, width() - 1, height()), QColor(0x53, 0x53, 0x53));
            QFont f = fs::makeFont(QStringLiteral("tahoma"), 9, fs::FW_NORMAL, false, false, this);
            p.setFont(f);
            for (int i = 0; i < 3; ++i) {
                const QRect row(3, 3 + i * 48, width() - 6, 48);
                const QImage& mark = i == 2 ? checked : check;
                // Centred by the picture's own height, and drawn before the frame, so a frame that
                // covers this spot lies over the mark.
                DrawImage(p, mark, QRect(row.left() + 1, row.top() + (48 - mark.height()) / 2,
                                         mark.width(), mark.height()), false);
                if (!frames[i].isNull())
                    DrawImageNineGrid1px(p, frames[i], row, 1, 1, 1, 1, true);
                p.setPen(Qt::white);
                // The number is padded to four digits with zeros, so row 0 reads Image0001.
                fs::DrawText(p, QStringLiteral("Image%1").arg(i + 1, 4, 10, QLatin1Char('0')), row,
                             fs::DT_SINGLELINE | fs::DT_VCENTER | fs::DT_CENTER);
                // The plain row has no delete button; the hovered row shows it in its hover
                // picture and the selected row in its normal one.
                if (i > 0) {
                    const QImage& d = i == 1 ? delHover : del;
                    DrawImage(p, d, QRect(row.right() - 28, row.top() + (48 - d.height()) / 2, 20,
                                          d.height()), false);
                }
            }
        }
    };

    // make() hands out the address of this member, so it has to stay in place while the controls
    // paint.
    FMemDC m_memDC;
    // In window coordinates; empty until rebuildBackground() has run.
    QRect m_panelRect;
};

// Every picture of the table at its own size, with its name.
class Sheet : public QWidget {
public:
    // zoom: pixels per picture pixel; first: the first entry shown.
    Sheet(int zoom, int first) : m_zoom(zoom), m_first(first) {
        setWindowTitle(QStringLiteral("Folioscribe skin pictures"));
        resize(1600, 1200);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), fs::kWindowBackground);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(8);
        p.setFont(f);
        // The 16 extra pixels hold the name and do not grow with the zoom. At zoom 1 a cell is 100
        // by 74, and a window 1600 wide takes 15 of them in a row.
        const int cellW = 100 * m_zoom, cellH = 58 * m_zoom + 16;
        int x = 4, y = 4;
        const auto& table = fs::skin::skinTable();
        // A start at or past the end of the table leaves the sheet blank. So does a negative one,
        // which the cast turns into a very large index.
        for (size_t i = static_cast<size_t>(m_first); i < table.size(); ++i) {
            const fs::skin::SkinEntry& e = table[i];
            const QImage img = fs::loadSkinImage(fs::skinFile(e.path));
            // Width and height are limited separately, so a picture too large for its cell is
            // squeezed and loses its proportions: at zoom 1, 200 by 50 is drawn as 96 by 50.
            const QSize s = (img.size() * m_zoom).boundedTo(QSize(cellW - 4, cellH - 16));
            const QRect cell(x, y, cellW, cellH);
            p.fillRect(cell.adjusted(1, 1, -1, -1), QColor(0x4c, 0x4c, 0x4c));
            p.drawImage(QRect(x + (cellW - s.width()) / 2, y + 3, s.width(), s.height()), img);
            // A picture that failed to load draws nothing, so its red name is what points it out.
            p.setPen(img.isNull() ? QColor(Qt::red) : QColor(0xb0, 0xb0, 0xb0));
            // Shortened at the left, because the end of the path holds the file name.
            p.drawText(QRect(x + 2, y + cellH - 14, cellW - 4, 12), Qt::AlignCenter,
                       QFontMetrics(f).elidedText(e.path, Qt::ElideLeft, cellW - 4));
            x += cellW;
            // The wrap is tested after a cell was drawn, so each row holds at least one even when
            // a high zoom makes a cell wider than the window. The width is read on each paint, so
            // resizing the window rearranges the sheet.
            if (x + cellW > width()) {
                x = 4;
                y += cellH;
            }
        }
    }

private:
    int m_zoom;
    int m_first;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    fs::installFontFallbacks();
    // This has to come before a window is made, because Gallery loads its pictures in the
    // constructor.
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(app.arguments().mid(1))));
    const QStringList args = app.arguments().mid(1);

    // Declared after app and therefore destroyed before it, as Qt requires of widgets.
    std::unique_ptr<QWidget> top;
    if (args.contains(QStringLiteral("--sheet"))) {
        // Returns the number after an option, or the fallback when the option is absent or is the
        // last argument. Text that is not a number becomes 0.
        auto number = [&](const char* option, int fallback) {
            const int i = args.indexOf(QLatin1String(option));
            return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
        };
        // The zoom is raised to at least 1, since 0 would make cells without width that never
        // reach the wrap to a new row.
        top = std::make_unique<Sheet>(std::max(1, number("--zoom", 1)), number("--first", 0));
    }
    else
        top = std::make_unique<Gallery>();
    top->move(0, 0);
    top->show();

    if (args.contains(QStringLiteral("--message-box")) || args.contains(QStringLiteral("--notice"))) {
        const bool notice = args.contains(QStringLiteral("--notice"));
        // The short delay lets the event loop run and show the window first. With top as context
        // the call is dropped if the window is gone by then, and notice is captured by value
        // because it goes out of scope before the timer fires. When both options are given, the
        // notice wins.
        QTimer::singleShot(200, top.get(), [notice] {
            CDlg_MessageBox box(nullptr);
            box.m_strTitle = notice ? QStringLiteral("Tooltip") : QStringLiteral("Warning");
            box.m_strText = notice ? QStringLiteral("save successful")
                                   : QStringLiteral("Do you want to save?\\nThe source image "
                                                    "cannot be restored after saving.");
            box.m_bShowCancel = !notice;
            box.m_nIconType = notice ? 0 : 1;
            box.DoModal();
        });
    }
    return app.exec();
}
