// The pen and intelligent-fill bars in the real main window: the strip opening them, the pen's
// settings reaching the view (a colour resets the shape to the rectangle, the width keeps the
// shape), a rectangle drawn with the mouse and saved into the page, reset and cancel leaving the
// file byte for byte, the colour picker taking the pixel under its tip, and a fill saved into the
// page hiding the marked area.

#include "app/WaitJobServices.h"
#include "imaging/Dlg_AIFill.h"
#include "imaging/Dlg_BatchProcess.h"
#include "imaging/Dlg_BatchProcessDialogs.h"
#include "imaging/Dlg_Assist.h"
#include "imaging/Dlg_PenFill.h"
#include "imaging/PageTypes.h"
#include "platform/ImageConvert.h"
#include "platform/folivue/AnnotateTool.h"
#include "platform/folivue/FillTools.h"
#include "platform/folivue/FolivueEdit.h"
#include "tests/imaging/PreviewFixture.h"

#include <QImageReader>
#include <QTimer>

#include <cmath>
#include <mutex>
#include <set>

namespace {

using fs::folivue::FolivueView;
using fs::test::Book;

class PenFillTest : public fs::test::EditToolTest {
protected:
    CDlg_PenFill& pen() { return preview().m_dlgPenFill; }
    CDlg_AIFill& fill() { return preview().m_dlgAIFill; }
    fs::folivue::AnnotateTool* annotate() {
        return dynamic_cast<fs::folivue::AnnotateTool*>(view(kImgViewLeft).tool());
    }
    // A rectangle drawn on the left page between two view points; the picture pixels of its
    // corners. As on a real display, what the press posts arrives while the button is down.
    std::pair<QPoint, QPoint> drawRect(QPoint a, QPoint b) {
        FolivueView& v = view(kImgViewLeft);
        const QPointF pa = v.zoom().toPicture(QPointF(a)), pb = v.zoom().toPicture(QPointF(b));
        QTest::mousePress(&v, Qt::LeftButton, {}, a);
        QCoreApplication::processEvents();
        QTest::mouseMove(&v, b);
        QTest::mouseRelease(&v, Qt::LeftButton, {}, b);
        QCoreApplication::processEvents();
        return {QPoint(static_cast<int>(std::floor(pa.x())), static_cast<int>(std::floor(pa.y()))),
                QPoint(static_cast<int>(std::floor(pb.x())), static_cast<int>(std::floor(pb.y())))};
    }
};

TEST_F(PenFillTest, ThePenBarStartsWhiteAtWidth29AndPassesEverySettingToTheView) {
    startOnLeftPage();
    click(strip().m_btnPen);
    EXPECT_FALSE(strip().isVisible());
    EXPECT_TRUE(pen().isVisible());
    EXPECT_TRUE(Folivue_IsAnnotating(handle(kImgViewLeft)));
    EXPECT_EQ(strip().m_bToolActive, 1);
    EXPECT_EQ(pen().m_comboWidth.currentText(), QStringLiteral("29"));
    EXPECT_EQ(pen().m_comboWidth.count(), 29);
    EXPECT_EQ(pen().m_shpRect.GetColor(), fs::RGB(255, 255, 255));
    EXPECT_EQ(pen().m_shpEllipse.GetColor(), fs::RGB(255, 255, 255));
    EXPECT_FALSE(pen().m_btnSave.isEnabled());
    EXPECT_FALSE(pen().m_btnReset.isEnabled());
    const fs::COLORREF colours[] = {fs::RGB(0, 0, 0),     fs::RGB(255, 0, 0),     fs::RGB(0, 255, 0),
                                    fs::RGB(0, 0, 255),   fs::RGB(255, 255, 255), fs::RGB(128, 128, 128),
                                    fs::RGB(255, 0, 254), fs::RGB(128, 0, 0)};
    FClr* swatches[] = {&pen().m_clrBlack, &pen().m_clrRed,  &pen().m_clrGreen,   &pen().m_clrBlue,
                        &pen().m_clrWhite, &pen().m_clrGray, &pen().m_clrMagenta, &pen().m_clrMaroon};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(swatches[i]->GetColor(), colours[i]) << i;

    // Green, then ellipse, then red: a colour sets the rectangle again.
    click(pen().m_clrGreen);
    click(pen().m_shpEllipse);
    EXPECT_EQ(pen().m_nShape, CDlg_PenFill::kShapeEllipse);
    click(pen().m_clrRed);
    EXPECT_EQ(pen().m_nShape, CDlg_PenFill::kShapeRect);
    EXPECT_EQ(pen().m_shpEllipse.GetColor(), fs::RGB(255, 0, 0));
    // The width with the ellipse chosen keeps the ellipse.
    click(pen().m_shpEllipse);
    pen().m_comboWidth.setCurrentIndex(2);
    pen().OnCbnSelchangeWidth();
    EXPECT_EQ(pen().m_nShape, CDlg_PenFill::kShapeEllipse);
    drawRect({40, 60}, {160, 200});
    ASSERT_NE(annotate(), nullptr);
    ASSERT_EQ(annotate()->shapes().size(), 1u);
    const fs::folivue::Annotation& a = annotate()->shapes().front();
    EXPECT_EQ(a.shape, fs::folivue::kAnnotateEllipse);
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.colour, QColor(255, 0, 0));

    // The hand: the bar stays over the view after another view was selected and this one again.
    click(pen().m_btnHand);
    EXPECT_EQ(pen().m_bHandActive, 1);
    EXPECT_FALSE(Folivue_IsAnnotating(handle(kImgViewLeft)));
    clickView(kImgViewRight);
    clickView(kImgViewLeft);
    EXPECT_TRUE(pen().isVisible());
    EXPECT_FALSE(strip().isVisible());
    // Selecting the view with a drawing pending marks it modified and offers save and reset.
    click(pen().m_clrBlue);
    EXPECT_EQ(pen().m_bHandActive, 0);
    clickView(kImgViewLeft);
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 1);
    EXPECT_TRUE(pen().m_btnSave.isEnabled());
}

TEST_F(PenFillTest, TheFirstShapeOffersSaveAndResetAtOnce) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    const QByteArray before = digest(left);
    click(strip().m_btnPen);
    click(pen().m_clrRed);
    EXPECT_FALSE(pen().m_btnSave.isEnabled());
    // A click without a drag draws nothing and offers nothing.
    drawRect({60, 60}, {60, 60});
    EXPECT_FALSE(pen().m_btnSave.isEnabled());
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 0);
    // The first rectangle, and nothing else done: save and reset are offered.
    drawRect({50, 50}, {150, 150});
    EXPECT_TRUE(pen().m_btnSave.isEnabled());
    EXPECT_TRUE(pen().m_btnReset.isEnabled());
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 1);
    answer = fs::IDOK;
    asked.clear();
    click(pen().m_btnSave);
    settle();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, dlg->m_config.m_texts.m_strMessageBox_SaveSuccess);
    EXPECT_NE(digest(left), before) << "the rectangle is in the file";
    EXPECT_FALSE(pen().m_btnSave.isEnabled());
}

// A new colour mode makes the page anew from its capture: a page with saved edits, or with edits
// still in its view, is asked about first, and Cancel leaves it as it is.
TEST_F(PenFillTest, AColourModeChangeAsksBeforeItDropsThePagesEdits) {
    startOnLeftPage();
    CPageItem& page = *book.node().m_arrItems.GetAt(0);
    const QString left = book.half(QStringLiteral("p1"), true);
    fs::WaitJobServices& services = fs::WaitJobServices::instance();
    const auto realJob = services.ChangeCurPageColorMode;
    ASSERT_TRUE(realJob);
    std::vector<int> jobs;
    services.ChangeCurPageColorMode = [&](int mode) {
        jobs.push_back(mode);
        return 0;
    };
    const CLanguageTexts& t = dlg->m_config.m_texts;
    const auto chooseBlackAndWhite = [&](int reply) {
        answer = reply;
        asked.clear();
        jobs.clear();
        click(dlg->m_stClrMode[2]);
    };

    // No edits: no question.
    chooseBlackAndWhite(fs::IDCANCEL);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(jobs, std::vector<int>{kColorModeBW});
    dlg->SelectColorModeButton(kColorModeColor);

    // A rectangle saved into the left page: the page is recorded as edited.
    click(strip().m_btnPen);
    click(pen().m_clrBlue);
    drawRect({50, 50}, {150, 150});
    answer = fs::IDOK;
    click(pen().m_btnSave);
    settle();
    ASSERT_EQ(page.m_bEdited, 1);
    const QByteArray edited = digest(left);
    // A rectangle drawn and not saved counts too.
    drawRect({200, 200}, {260, 260});
    ASSERT_EQ(preview().m_bModified[kImgViewLeft], 1);

    chooseBlackAndWhite(fs::IDCANCEL);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, t.m_strMessageBox_Warning);
    EXPECT_TRUE(asked[0].text.startsWith(t.m_strMessageBox_ColorModeDropsEdits.arg(1))) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("1 page")));
    EXPECT_TRUE(asked[0].showCancel);
    EXPECT_TRUE(jobs.empty()) << "cancelled: nothing is made anew";
    EXPECT_TRUE(dlg->m_stClrMode[0].GetCheck()) << "the page's own mode stays marked";
    EXPECT_FALSE(dlg->m_stClrMode[2].GetCheck());
    EXPECT_EQ(page.m_nColorMode, kColorModeColor);
    EXPECT_EQ(page.m_bEdited, 1);
    EXPECT_EQ(digest(left), edited);
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 1) << "the drawing is still there";

    chooseBlackAndWhite(fs::IDOK);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(jobs, std::vector<int>{kColorModeBW});
    EXPECT_TRUE(dlg->m_stClrMode[2].GetCheck());

    // The change itself: the page in its new mode, no edits recorded any more, no question next.
    services.ChangeCurPageColorMode = realJob;
    dlg->SelectColorModeButton(kColorModeColor);
    chooseBlackAndWhite(fs::IDOK);
    settle();
    EXPECT_EQ(page.m_nColorMode, kColorModeBW);
    EXPECT_EQ(page.m_bEdited, 0);
    asked.clear();
    answer = fs::IDCANCEL;
    click(dlg->m_stClrMode[1]);
    settle();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(page.m_nColorMode, kColorModeGray);
}

// A batch of a new colour mode asks once, for the checked pages whose saved edits it would lose
// (not those already in that mode, nor those without edits, nor unchecked ones); Cancel runs
// nothing.
TEST_F(PenFillTest, ABatchColourModeChangeAsksOnceForThePagesWhoseEditsItWouldDrop) {
    startOnLeftPage(5);
    auto& pages = book.node().m_arrItems;
    struct Row {
        bool checked;
        bool edited;
        int mode;
    };
    // Two pages to ask about: the first and the fourth.
    const Row rows[] = {{true, true, kColorModeColor},
                        {true, true, kColorModeBW},
                        {true, false, kColorModeGray},
                        {true, true, kColorModeGray},
                        {false, true, kColorModeColor}};
    for (int i = 0; i < 5; ++i) {
        CPageItem& page = *pages.GetAt(i);
        page.m_bChecked = rows[i].checked;
        page.m_bEdited = rows[i].edited ? 1 : 0;
        page.m_nColorMode = rows[i].mode;
    }
    fs::WaitJobServices& services = fs::WaitJobServices::instance();
    const auto realJob = services.ChangePageColorMode;
    const auto realBook = services.SelectedBookPages;
    ASSERT_TRUE(realJob);
    // The batch works on the book the page list shows (the tree has none selected here).
    services.SelectedBookPages = [&] { return fs::SnapshotBook(&book.node(), book.folder()); };
    std::mutex mutex;
    std::set<int> made;
    services.ChangePageColorMode = [&](const fs::PageSnapshot& p, int mode) {
        EXPECT_EQ(mode, kColorModeBW);
        std::lock_guard lock(mutex);
        made.insert(p.nID);
        return true;
    };
    const CLanguageTexts& t = dlg->m_config.m_texts;
    const auto batchToBlackAndWhite = [&](int reply) {
        answer = reply;
        asked.clear();
        made.clear();
        const auto chooser = fs::test::WhenModal::on<CDlg_BatchProcess_ClrMode>([](CDlg_BatchProcess_ClrMode& d) {
            d.m_radMode[2]->click();  // black and white
            d.m_btnOK.click();
        });
        click(*dlg->m_dlgBatchProcess.m_btn[CDlg_BatchProcess::kColorMode]);
        EXPECT_TRUE(chooser->acted());
        settle();
    };
    const auto questions = [&] {
        int n = 0;
        for (const fs::MessageBoxRequest& r : asked)
            n += r.text.startsWith(t.m_strMessageBox_ColorModeDropsEdits.arg(2)) && r.showCancel ? 1 : 0;
        return n;
    };

    batchToBlackAndWhite(fs::IDCANCEL);
    EXPECT_EQ(questions(), 1);
    EXPECT_TRUE(made.empty()) << "cancelled: nothing is made anew";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages.GetAt(i)->m_bEdited, rows[i].edited ? 1 : 0) << i;

    batchToBlackAndWhite(fs::IDOK);
    EXPECT_EQ(questions(), 1) << "once for the whole batch";
    std::set<int> checked;
    for (int i = 0; i < 4; ++i)
        checked.insert(pages.GetAt(i)->m_nID);
    EXPECT_EQ(made, checked);

    // Without a page that would lose edits: no question.
    for (int i = 0; i < 5; ++i)
        pages.GetAt(i)->m_bEdited = 0;
    batchToBlackAndWhite(fs::IDCANCEL);
    EXPECT_EQ(questions(), 0);
    EXPECT_EQ(made, checked);
    services.ChangePageColorMode = realJob;
    services.SelectedBookPages = realBook;
}

TEST_F(PenFillTest, ARectangleIsSavedIntoThePageAndResetOrCancelKeepTheFile) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    const QByteArray before = digest(left);
    click(strip().m_btnPen);
    click(pen().m_clrBlue);
    pen().m_comboWidth.setCurrentIndex(5);  // width 6
    pen().OnCbnSelchangeWidth();

    // Drawn, then reset: the file as it was, the drawing gone.
    drawRect({50, 50}, {150, 150});
    clickView(kImgViewLeft);
    ASSERT_TRUE(pen().m_btnReset.isEnabled());
    click(pen().m_btnReset);
    settle();
    EXPECT_EQ(digest(left), before);
    EXPECT_TRUE(annotate()->shapes().empty());
    EXPECT_FALSE(pen().m_btnSave.isEnabled());

    // Drawn, then cancel answered with Cancel: the file as it was.
    drawRect({50, 50}, {150, 150});
    clickView(kImgViewLeft);
    answer = fs::IDCANCEL;
    asked.clear();
    click(pen().m_btnCancel);
    settle();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(digest(left), before);
    EXPECT_FALSE(pen().isVisible());
    EXPECT_TRUE(strip().isVisible());
    EXPECT_EQ(strip().m_bToolActive, 0);

    // Drawn and saved: the band in blue in the file, the page elsewhere as it was.
    click(strip().m_btnPen);
    click(pen().m_clrBlue);
    pen().m_comboWidth.setCurrentIndex(5);
    pen().OnCbnSelchangeWidth();
    const auto [a, b] = drawRect({50, 50}, {150, 150});
    clickView(kImgViewLeft);
    const QString thumb = book.folder() + QStringLiteral("Processed/KVThumbnail/p1_left.jpg");
    const QByteArray thumbBefore = digest(thumb);
    answer = fs::IDOK;
    click(pen().m_btnSave);
    settle();
    EXPECT_NE(digest(left), before);
    // The page list's thumbnail is made again from the saved page.
    EXPECT_NE(digest(thumb), thumbBefore);
    EXPECT_EQ(QImageReader(thumb).size(), QSize(150, 200));
    EXPECT_FALSE(pen().m_btnSave.isEnabled());
    const QImage saved(left);
    ASSERT_EQ(saved.size(), QSize(1200, 1600));
    const QRect outer(QPoint(a.x() - 3, a.y() - 3), QPoint(b.x() + 2, b.y() + 2));
    const auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    // The middle of each side of the band, and the page inside and outside it.
    EXPECT_TRUE(isBlue(saved.pixelColor(outer.left() + 2, outer.center().y())));
    EXPECT_TRUE(isBlue(saved.pixelColor(outer.right() - 2, outer.center().y())));
    EXPECT_TRUE(isBlue(saved.pixelColor(outer.center().x(), outer.top() + 2)));
    EXPECT_TRUE(isBlue(saved.pixelColor(outer.center().x(), outer.bottom() - 2)));
    EXPECT_FALSE(isBlue(saved.pixelColor(outer.center())));
    EXPECT_FALSE(isBlue(saved.pixelColor(outer.left() - 4, outer.center().y())));
    EXPECT_FALSE(isBlue(saved.pixelColor(outer.right() + 4, outer.center().y())));
}

TEST_F(PenFillTest, TheColourPickerTakesThePixelUnderThePipettesTip) {
    // Two screens side by side; the second holds more pixels than points.
    QImage first(400, 300, QImage::Format_RGB32);
    first.fill(qRgb(10, 20, 30));
    first.setPixel(101, 145, qRgb(200, 100, 50));
    QImage second(800, 600, QImage::Format_RGB32);
    second.fill(qRgb(0, 0, 0));
    second.setPixel(2 * 11, 2 * 55, qRgb(1, 2, 3));
    second.setPixel(2 * 11 + 1, 2 * 55, qRgb(1, 2, 3));
    CDlg_ColorPicker picker({{QRect(0, 0, 400, 300), first}, {QRect(400, 0, 400, 300), second}});
    ASSERT_EQ(picker.Windows().size(), 2u);
    EXPECT_EQ(picker.GetColor(), fs::RGB(0, 0, 0)) << "black before the mouse moved";
    struct Step {
        int window;
        QPoint at;  // in the window
        fs::COLORREF colour;
    };
    const Step steps[] = {
        {0, {100, 100}, fs::RGB(200, 100, 50)},
        {0, {10, 10}, fs::RGB(10, 20, 30)},
        {1, {10, 10}, fs::RGB(1, 2, 3)},
        {0, {390, 290}, fs::RGB(1, 2, 3)},  // the tip lies on no screen: the colour stays
    };
    QTimer::singleShot(0, [&] {
        for (const Step& s : steps) {
            QWidget& w = *picker.Windows()[static_cast<size_t>(s.window)];
            QTest::mouseMove(&w, s.at);
            QCoreApplication::processEvents();
            EXPECT_EQ(picker.GetColor(), s.colour) << s.at.x() << "," << s.at.y();
        }
        QTest::mouseRelease(picker.Windows()[0].get(), Qt::LeftButton, {}, {390, 290});
    });
    EXPECT_EQ(picker.DoModal(), fs::IDOK);
    EXPECT_EQ(picker.GetColor(), fs::RGB(1, 2, 3));
    // Escape ends it too, with the colour last read.
    QTimer::singleShot(0, [&] {
        QTest::mouseMove(picker.Windows()[0].get(), {100, 100});
        QTest::keyClick(picker.Windows()[0].get(), Qt::Key_Escape);
    });
    EXPECT_EQ(picker.DoModal(), fs::IDOK);
    EXPECT_EQ(picker.GetColor(), fs::RGB(200, 100, 50));
}

TEST_F(PenFillTest, ThePickedColourDrawsARectangle) {
    startOnLeftPage();
    click(strip().m_btnPen);
    click(pen().m_shpEllipse);
    pen().m_fnPickColor = [] { return fs::RGB(12, 34, 56); };
    click(pen().m_btnPicker);
    EXPECT_EQ(pen().m_shpRect.GetColor(), fs::RGB(12, 34, 56));
    EXPECT_EQ(pen().m_nShape, CDlg_PenFill::kShapeRect);
    drawRect({40, 60}, {160, 200});
    ASSERT_EQ(annotate()->shapes().size(), 1u);
    EXPECT_EQ(annotate()->shapes().front().colour, QColor(12, 34, 56));
    EXPECT_EQ(annotate()->shapes().front().shape, fs::folivue::kAnnotateRect);
}

TEST_F(PenFillTest, TheFillBarHidesTheMarkedAreaAndSavesIt) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    // A blot on the page to hide.
    {
        cv::Mat page(1600, 1200, CV_8UC3, cv::Scalar(230, 235, 240));
        cv::rectangle(page, cv::Rect(400, 600, 200, 150), cv::Scalar(40, 40, 160), cv::FILLED);
        ASSERT_TRUE(fs::zq::writeImageFile(left, page, 300, 300));
        preview().ReloadCurView();
        settle();
    }
    const QByteArray before = digest(left);
    click(strip().m_btnAIFill);
    EXPECT_TRUE(fill().isVisible());
    EXPECT_TRUE(Folivue_IsAIFilling(handle(kImgViewLeft)));
    EXPECT_EQ(strip().m_bToolActive, 1);
    auto* tool = dynamic_cast<fs::folivue::AIFillTool*>(view(kImgViewLeft).tool());
    ASSERT_NE(tool, nullptr);

    // Nothing marked: the view counts as modified, save and reset stay as they were.
    fill().SetSaveResetEnabled(false);
    click(fill().m_btnFill);
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 1);
    EXPECT_FALSE(fill().m_btnSave.isEnabled());

    tool->setFrame(view(kImgViewLeft), QRect(390, 590, 220, 170));
    click(fill().m_btnFill);
    EXPECT_TRUE(fill().m_btnSave.isEnabled());
    // Reset: the file as it was.
    click(fill().m_btnReset);
    settle();
    EXPECT_EQ(digest(left), before);
    EXPECT_FALSE(fill().m_btnSave.isEnabled());

    tool->setFrame(view(kImgViewLeft), QRect(390, 590, 220, 170));
    click(fill().m_btnFill);
    answer = fs::IDOK;
    click(fill().m_btnSave);
    settle();
    cv::Mat saved;
    double dpiX = 0, dpiY = 0;
    ASSERT_TRUE(fs::zq::readImageFile(left, &saved, &dpiX, &dpiY));
    cv::Scalar mean, dev;
    cv::meanStdDev(saved(cv::Rect(400, 600, 200, 150)), mean, dev);
    EXPECT_NEAR(mean[0], 230, 6);
    EXPECT_NEAR(mean[1], 235, 6);
    EXPECT_NEAR(mean[2], 240, 6);
    EXPECT_LT(dev[2], 8);
    click(fill().m_btnCancel);
    EXPECT_FALSE(fill().isVisible());
    EXPECT_TRUE(strip().isVisible());
    EXPECT_EQ(strip().m_bToolActive, 0);
}

}  // namespace
