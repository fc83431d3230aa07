// The page view's edit tool bars in the real main window: the assist strip opening each tool and
// recording it, the rotate bar's angle steps, the save question and the shared cancel, the crop
// bar cutting and saving the page, and the curve bar's tools.

#include "imaging/Dlg_Assist.h"
#include "imaging/Dlg_ImgOperator_AlphaBK.h"
#include "imaging/Dlg_RotateCrop.h"
#include "imaging/PageTypes.h"
#include "library/Dlg_FileList.h"
#include "platform/folivue/CropTool.h"
#include "platform/folivue/CurveTool.h"
#include "platform/folivue/FolivueEdit.h"
#include "platform/folivue/RotateTool.h"
#include "platform/folivue/ViewState.h"
#include "tests/imaging/PreviewFixture.h"

#include <QImageReader>
#include <QLineEdit>

#include <functional>

namespace {

using fs::folivue::FolivueView;
using fs::test::Book;
using fs::test::waitUntil;

class EditToolBarsTest : public fs::test::EditToolTest {
protected:
    CDlg_Rotate& rotateBar() { return preview().m_dlgRotate; }
    CDlg_Crop& cropBar() { return preview().m_dlgCrop; }
    CDlg_ImgOperator_AlphaBK& curveBar() { return preview().m_dlgCurve; }
    double rotation(int index) {
        auto* tool = dynamic_cast<fs::folivue::RotateTool*>(view(index).tool());
        return tool ? tool->angle() : std::nan("");
    }
};

TEST_F(EditToolBarsTest, TheStripOpensEachToolAndItsCancelComesBackToTheStrip) {
    startOnLeftPage();
    // On a page (not the whole view) the strip has no curve button.
    EXPECT_FALSE(strip().m_btnCurve.isVisibleTo(&strip()));
    struct Tool {
        const char* name;
        FButton& button;
        CEditToolBar& bar;
        bool (*inMode)(int);
        FButton& cancel;
    };
    const Tool tools[] = {
        {"crop", strip().m_btnCrop, cropBar(), Folivue_IsCroping, cropBar().m_btnCancel},
        {"rotate", strip().m_btnRotate, rotateBar(), Folivue_IsRotating, rotateBar().m_btnCancel},
    };
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.name);
        dlg->m_dlgBatchProcess.ShowWindow(fs::SW_SHOW);
        click(t.button);
        EXPECT_FALSE(strip().isVisible());
        EXPECT_FALSE(dlg->m_dlgBatchProcess.isVisible());
        EXPECT_TRUE(t.bar.isVisible());
        EXPECT_TRUE(t.inMode(handle(kImgViewLeft)));
        EXPECT_EQ(strip().m_bToolActive, 1);
        // The bar sits over the selected view, 2 pixels above the page view's bottom.
        const fs::WinRect r = preview().GetCurViewRect();
        EXPECT_NEAR(t.bar.geometry().center().x(), (r.left + r.right) / 2, 2);
        EXPECT_EQ(t.bar.geometry().bottom() + 1, preview().height() - 2);

        // Nothing was edited: cancel asks nothing.
        asked.clear();
        click(t.cancel);
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(t.bar.isVisible());
        EXPECT_FALSE(t.inMode(handle(kImgViewLeft)));
        EXPECT_TRUE(strip().isVisible());
        EXPECT_TRUE(dlg->m_dlgBatchProcess.isVisible());
        EXPECT_EQ(strip().m_bToolActive, 0);
        EXPECT_EQ(dlg->m_bEditToolsShown, 1);
    }
    // The strip's own cancel closes it.
    click(strip().m_btnCancel);
    EXPECT_FALSE(strip().isVisible());
    EXPECT_EQ(dlg->m_bEditToolsShown, 0);
}

// While a tool opened from the strip holds a view of the halves, the page list's menu offers the
// half deletions greyed: the edit is saved to the half it was made on, and the other half stays.
TEST_F(EditToolBarsTest, NoHalfIsDeletedWhileAToolHoldsIt) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    const QString right = book.half(QStringLiteral("p1"), false);
    const QByteArray rightBefore = digest(right);
    FListBox& rows = dlg->m_dlgFileList.m_lbFileList;
    const auto rightClickOnPage = [&](int choose) {
        const QPoint at = rows.Layout().Parts(0, rows.m_bThumbnailMode != 0).text.center();
        return fs::test::answerPopupMenu([&] {
            QTest::mouseClick(&rows, Qt::RightButton, {}, at);
            QCoreApplication::processEvents();
        }, choose);
    };
    using L = CDlg_FileList;
    const auto halfEntries = [](const std::vector<std::pair<int, bool>>& entries) {
        std::vector<std::pair<int, bool>> halves;
        for (const auto& e : entries)
            if (e.first == L::ID_DELETELEFTHALF || e.first == L::ID_DELETERIGHTHALF)
                halves.push_back(e);
        return halves;
    };

    // Without a tool the halves are offered (the page shown from the list, as a click shows it).
    const std::vector<std::pair<int, bool>> offered = {{L::ID_DELETELEFTHALF, true}, {L::ID_DELETERIGHTHALF, true}};
    EXPECT_EQ(halfEntries(rightClickOnPage(0)), offered);
    settle();
    clickView(kImgViewLeft);
    preview().ShowAssistToolbar(true);
    ASSERT_TRUE(strip().isVisible());
    click(strip().m_btnCrop);
    click(cropBar().m_btnCrop);
    const QSize cropped = view(kImgViewLeft).currentImage().size();
    for (const int half : {L::ID_DELETELEFTHALF, L::ID_DELETERIGHTHALF})
        EXPECT_EQ(halfEntries(rightClickOnPage(half)),
                  (std::vector<std::pair<int, bool>>{{L::ID_DELETELEFTHALF, false}, {L::ID_DELETERIGHTHALF, false}}));
    EXPECT_EQ(digest(right), rightBefore);
    EXPECT_EQ(book.node().m_arrItems.GetAt(0)->m_nScanPaperType, PaperType_Double);
    answer = fs::IDOK;
    click(cropBar().m_btnSave);
    settle();
    EXPECT_EQ(QImageReader(left).size(), cropped);
    EXPECT_EQ(digest(right), rightBefore);

    // The tool closed, the halves are offered again.
    click(cropBar().m_btnCancel);
    settle();
    ASSERT_EQ(strip().m_bToolActive, 0);
    EXPECT_EQ(halfEntries(rightClickOnPage(0)), offered);
}

TEST_F(EditToolBarsTest, TheRotateBarGivesTheViewTheTotalOfItsSteps) {
    startOnLeftPage();
    click(strip().m_btnRotate);
    ASSERT_TRUE(Folivue_IsRotating(handle(kImgViewLeft)));
    const auto press = [&](const char* step, QPushButton& arrow) {
        rotateBar().m_editStep.setText(QString::fromLatin1(step));
        click(arrow);
        return rotation(kImgViewLeft);
    };
    // Save and reset start disabled after a reset.
    click(rotateBar().m_btnReset);
    EXPECT_FALSE(rotateBar().m_btnSave.isEnabled());
    EXPECT_EQ(press("1", rotateBar().m_btnRight), 1.0);
    EXPECT_TRUE(rotateBar().m_btnSave.isEnabled());
    EXPECT_TRUE(rotateBar().m_btnReset.isEnabled());
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 1);
    EXPECT_EQ(press("1", rotateBar().m_btnRight), 2.0);
    EXPECT_EQ(press("1", rotateBar().m_btnLeft), 1.0);
    // Reset: the file again, and the steps count from 0.
    click(rotateBar().m_btnReset);
    EXPECT_EQ(rotateBar().m_fAngle, 0.0f);
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 0);
    EXPECT_FALSE(view(kImgViewLeft).hasEdits());
    EXPECT_EQ(press("15", rotateBar().m_btnLeft), -15.0);
    click(rotateBar().m_btnReset);
    EXPECT_EQ(press("1", rotateBar().m_btnRight), 1.0);
    // A step that is no number rotates to the same total, and save and reset are enabled.
    click(rotateBar().m_btnReset);
    EXPECT_EQ(press("", rotateBar().m_btnRight), 0.0);
    EXPECT_TRUE(rotateBar().m_btnSave.isEnabled());
}

TEST_F(EditToolBarsTest, RotateThenCancelWithoutSavingLeavesTheFileAsItWas) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    const QByteArray before = digest(left);
    ASSERT_FALSE(before.isEmpty());
    click(strip().m_btnRotate);
    rotateBar().m_editStep.setText(QStringLiteral("7"));
    click(rotateBar().m_btnRight);
    ASSERT_TRUE(view(kImgViewLeft).hasEdits() || !view(kImgViewLeft).currentImage().isNull());
    // Save answered with Cancel: nothing happens, save and reset stay enabled.
    answer = fs::IDCANCEL;
    asked.clear();
    click(rotateBar().m_btnSave);
    ASSERT_EQ(asked.size(), 1u);
    const CLanguageTexts& t = dlg->m_config.m_texts;
    EXPECT_EQ(asked[0].title, t.m_strMessageBox_Tooltip);
    EXPECT_TRUE(asked[0].text.startsWith(t.m_strMessageBox_ImageSave));
    EXPECT_TRUE(asked[0].showCancel);
    EXPECT_TRUE(rotateBar().m_btnSave.isEnabled());
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 1);
    // Cancel asks once for the edited view; Cancel again drops the edits.
    asked.clear();
    click(rotateBar().m_btnCancel);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, t.m_strMessageBox_ProcessedSave_Tooltip);
    settle();
    EXPECT_FALSE(view(kImgViewLeft).hasEdits());
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 0);
    EXPECT_EQ(digest(left), before);
    EXPECT_TRUE(strip().isVisible());
}

TEST_F(EditToolBarsTest, ASavedRotationIsTurnedOnceAndTheNextStepStartsFromTheSavedPage) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    const QSize page = QImageReader(left).size();  // 1200 x 1600
    click(strip().m_btnRotate);
    click(rotateBar().m_btnReset);
    rotateBar().m_editStep.setText(QStringLiteral("90"));
    click(rotateBar().m_btnRight);
    answer = fs::IDOK;
    asked.clear();
    click(rotateBar().m_btnSave);
    settle();
    // The question, then the success note.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, dlg->m_config.m_texts.m_strMessageBox_SaveSuccess);
    EXPECT_FALSE(asked[1].showCancel);
    EXPECT_EQ(QImageReader(left).size(), page.transposed());
    EXPECT_FALSE(rotateBar().m_btnSave.isEnabled());
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 0);
    // The file holds the quarter turn: a further step of 90 turns it once more, to upside down,
    // not by the 180 degrees since the last reset.
    click(rotateBar().m_btnRight);
    EXPECT_EQ(rotation(kImgViewLeft), 90.0);
    EXPECT_EQ(view(kImgViewLeft).currentImage().size(), page);
}

TEST_F(EditToolBarsTest, SaveAndResetAreOfferedOnlyOnceTheBarHasChangedThePage) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    const QByteArray before = digest(left);
    struct Bar {
        const char* name;
        FButton& open;
        FButton& save;
        FButton& reset;
        FButton& cancel;
        std::function<void()> edit;
    };
    const Bar bars[] = {
        {"crop", strip().m_btnCrop, cropBar().m_btnSave, cropBar().m_btnReset, cropBar().m_btnCancel,
         [&] { click(cropBar().m_btnCrop); }},
        {"rotate", strip().m_btnRotate, rotateBar().m_btnSave, rotateBar().m_btnReset,
         rotateBar().m_btnCancel, [&] { click(rotateBar().m_btnRight); }},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Bar& b : bars) {
            SCOPED_TRACE(b.name);
            click(b.open);
            EXPECT_FALSE(b.save.isEnabled()) << "round " << round;
            EXPECT_FALSE(b.reset.isEnabled()) << "round " << round;
            // The tick on a page nothing has changed yet: no question, no note, the file kept.
            asked.clear();
            click(b.save);
            settle();
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(digest(left), before);
            b.edit();
            EXPECT_TRUE(b.save.isEnabled());
            EXPECT_TRUE(b.reset.isEnabled());
            // Left with its cancel, the edit dropped: the next opening starts again.
            answer = fs::IDCANCEL;
            click(b.cancel);
            settle();
            EXPECT_EQ(digest(left), before);
        }
    }
}

TEST_F(EditToolBarsTest, ARotationSavedOnLeavingIsNotTurnedAgainByTheNextStep) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    const QSize page = QImageReader(left).size();  // 1200 x 1600
    click(strip().m_btnRotate);
    rotateBar().m_editStep.setText(QStringLiteral("90"));
    click(rotateBar().m_btnRight);
    // Saved by the question the cancel asks.
    answer = fs::IDOK;
    click(rotateBar().m_btnCancel);
    settle();
    ASSERT_EQ(QImageReader(left).size(), page.transposed());
    // Opened again: one step of 90 turns the saved page by 90, not by 180.
    click(strip().m_btnRotate);
    click(rotateBar().m_btnRight);
    EXPECT_EQ(rotation(kImgViewLeft), 90.0);
    EXPECT_EQ(view(kImgViewLeft).currentImage().size(), page);
}

TEST_F(EditToolBarsTest, TheCropBarCutsThePageToItsFrameAndSavesIt) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    click(strip().m_btnCrop);
    auto* tool = dynamic_cast<fs::folivue::CropTool*>(view(kImgViewLeft).tool());
    ASSERT_NE(tool, nullptr);
    const QRect frame = tool->frame();
    ASSERT_FALSE(frame.isEmpty());
    click(cropBar().m_btnCrop);
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 1);
    EXPECT_TRUE(cropBar().m_btnSave.isEnabled());
    EXPECT_EQ(view(kImgViewLeft).currentImage().size(), frame.size());
    answer = fs::IDOK;
    click(cropBar().m_btnSave);
    settle();
    EXPECT_EQ(QImageReader(left).size(), frame.size());
    EXPECT_FALSE(cropBar().m_btnSave.isEnabled());
    EXPECT_FALSE(cropBar().m_btnReset.isEnabled());
    // Cropped again and left with the bar's cancel: the one edited view is asked about.
    click(cropBar().m_btnCrop);
    asked.clear();
    answer = fs::IDCANCEL;
    click(cropBar().m_btnCancel);
    EXPECT_EQ(asked.size(), 1u);
    settle();
    EXPECT_EQ(QImageReader(left).size(), frame.size());
    EXPECT_TRUE(strip().isVisible());
    EXPECT_EQ(strip().m_bToolActive, 0);
}

TEST_F(EditToolBarsTest, EveryButtonOfTheCurveBarSaysWhatItDoesInTheLanguageShown) {
    startOnLeftPage();
    const auto tips = [&](const CLanguageTexts& t) {
        CDlg_ImgOperator_AlphaBK& c = curveBar();
        return std::vector<std::pair<QString, QString>>{
            {c.m_btnDelAll.toolTip(), t.m_strTooltip_Curve_DelAllDot},
            {c.m_btnAddDot.toolTip(), t.m_strTooltip_Curve_AddDot},
            {c.m_btnDelDot.toolTip(), t.m_strTooltip_Curve_DelDot},
            {c.m_btnMoveDot.toolTip(), t.m_strTooltip_Curve_MoveDot},
            {c.m_btnAutoCurve.toolTip(), t.m_strTooltip_Curve_AutoFlat},
            {c.m_btnFlat.toolTip(), t.m_strTooltip_Curve_FlatManual},
            {c.m_btnHand.toolTip(), t.m_strTooltip_Curve_BackToFolivue},
            {c.m_btnCancel.toolTip(), t.m_strTooltip_Cancel},
        };
    };
    for (const char* language : {"English", "中文"}) {
        SCOPED_TRACE(language);
        CLanguageTexts& t = dlg->m_config.m_texts;
        t.Load(fs::test::resourceDir() + "/Language/" + QString::fromUtf8(language) + ".xml");
        dlg->ApplyLanguage(false);
        for (const auto& [shown, text] : tips(t)) {
            EXPECT_FALSE(text.isEmpty());
            EXPECT_EQ(shown, text);
        }
    }
}

TEST_F(EditToolBarsTest, TheCurveBarKeepsOneToolChosenAndFollowsThePage) {
    CPageItem& page = book.add(Book::Spread, QStringLiteral("p1"));
    start();
    preview().SetViewsShown(true, true, true);
    settle();
    clickView(kImgViewWhole);
    preview().ShowAssistToolbar(true);
    ASSERT_TRUE(strip().m_btnCurve.isVisibleTo(&strip()));
    const int whole = handle(kImgViewWhole);
    dlg->m_dlgBatchProcess.ShowWindow(fs::SW_SHOW);
    // The curve button: the bar with the automatic dots run and the hand chosen. The plain test
    // page has no page edges: the failure is told.
    asked.clear();
    click(strip().m_btnCurve);
    EXPECT_TRUE(curveBar().isVisible());
    EXPECT_FALSE(strip().isVisible());
    EXPECT_EQ(strip().m_bToolActive, 0);
    EXPECT_TRUE(dlg->m_dlgBatchProcess.isVisible());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].text, dlg->m_config.m_texts.m_strMessageBox_FailToAutoGenCurveDot);
    EXPECT_EQ(view(kImgViewWhole).editMode(), fs::folivue::EditMode::CurveHand);
    EXPECT_EQ(curveBar().m_bHandActive, 1);

    const auto checked = [&] {
        std::vector<bool> v;
        for (FRadioButton* b : {&curveBar().m_btnAddDot, &curveBar().m_btnDelDot,
                                &curveBar().m_btnMoveDot, &curveBar().m_btnHand})
            v.push_back(b->GetCheck());
        return v;
    };
    const auto action = [&] {
        auto* tool = dynamic_cast<fs::folivue::CurveTool*>(view(kImgViewWhole).tool());
        return tool ? static_cast<int>(tool->action()) : -1;
    };
    using fs::folivue::CurveAction;
    struct Step {
        const char* name;
        QWidget& button;
        std::vector<bool> checked;  // add, remove, move, hand
        int action;
        int handActive;
        bool flatEnabled;
    };
    const Step steps[] = {
        {"add", curveBar().m_btnAddDot, {true, false, false, false}, int(CurveAction::Add), 0, true},
        {"remove", curveBar().m_btnDelDot, {false, true, false, false}, int(CurveAction::Remove), 0, true},
        {"move", curveBar().m_btnMoveDot, {false, false, true, false}, int(CurveAction::Move), 0, true},
        {"hand", curveBar().m_btnHand, {false, false, false, true}, int(CurveAction::Hand), 1, true},
        {"delete all", curveBar().m_btnDelAll, {false, false, false, true}, int(CurveAction::Hand), 1, false},
        {"add again", curveBar().m_btnAddDot, {true, false, false, false}, int(CurveAction::Add), 0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (std::string(s.name) == "delete all") {
            fs::folivue::CurveDots dots;
            dots.pages.resize(1);
            dots.pages[0].top = {{100, 100}, {600, 120}};
            fs::folivue::setViewCurveDots(whole, dots);
        }
        click(s.button);
        EXPECT_EQ(checked(), s.checked);
        EXPECT_EQ(action(), s.action);
        EXPECT_EQ(curveBar().m_bHandActive, s.handActive);
        EXPECT_EQ(curveBar().m_btnFlat.isEnabled(), s.flatEnabled);
    }
    EXPECT_EQ(fs::folivue::dotCount(fs::folivue::viewCurveDots(whole)), 0);

    // The combo follows the page: a page kept as captured selects nothing, and then auto does
    // nothing.
    page.m_nScanPaperType = PaperType_KeepSrc;
    curveBar().FillFlatModeCombo();
    EXPECT_EQ(curveBar().m_comboFlatMode.count(), 2);
    EXPECT_EQ(curveBar().m_comboFlatMode.currentIndex(), -1);
    asked.clear();
    click(curveBar().m_btnAutoCurve);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(page.m_nScanPaperType, PaperType_KeepSrc);
    // Picking one page sets the page's types and runs the automatic dots at once.
    curveBar().m_comboFlatMode.setCurrentIndex(1);
    emit curveBar().m_comboFlatMode.activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.m_bPaperType, 0);
    EXPECT_EQ(page.m_nScanPaperType, PaperType_Single);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].text, dlg->m_config.m_texts.m_strMessageBox_FailToAutoGenCurveDot);
    EXPECT_TRUE(curveBar().m_btnHand.GetCheck());

    // Cancel ends assisted processing: the browse view again.
    click(curveBar().m_btnCancel);
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Browse);
}

// With a camera of the special models open, the curve-dot tools are chosen but leave the dots
// alone.
TEST_F(EditToolBarsTest, TheCurveDotToolsAreRefusedForTheSpecialCameraModels) {
    book.add(Book::Spread, QStringLiteral("p1"));
    start();
    preview().SetViewsShown(true, true, true);
    settle();
    clickView(kImgViewWhole);
    preview().ShowAssistToolbar(true);
    click(strip().m_btnCurve);
    ASSERT_TRUE(curveBar().isVisible());
    const int whole = handle(kImgViewWhole);
    fs::folivue::CurveDots dots;
    dots.pages.resize(1);
    dots.pages[0].top = {{100, 100}, {600, 120}};
    fs::folivue::setViewCurveDots(whole, dots);
    const auto action = [&] {
        auto* tool = dynamic_cast<fs::folivue::CurveTool*>(view(kImgViewWhole).tool());
        return tool ? static_cast<int>(tool->action()) : -1;
    };
    const int before = action();
    dlg->m_dlgCamera.m_strVid = QStringLiteral("2d3e");
    dlg->m_dlgCamera.m_strPid = QStringLiteral("0117");
    ASSERT_TRUE(dlg->m_dlgCamera.IsSpecialModel());
    for (QWidget* b : {static_cast<QWidget*>(&curveBar().m_btnAddDot), static_cast<QWidget*>(&curveBar().m_btnMoveDot),
                       static_cast<QWidget*>(&curveBar().m_btnDelDot), static_cast<QWidget*>(&curveBar().m_btnDelAll)})
        click(*b);
    EXPECT_EQ(action(), before) << "the view's tool stays as it was";
    EXPECT_EQ(fs::folivue::dotCount(fs::folivue::viewCurveDots(whole)), 2) << "delete all refused";
    // Another model: delete all removes them.
    dlg->m_dlgCamera.m_strPid = QStringLiteral("0114");
    click(curveBar().m_btnDelAll);
    EXPECT_EQ(fs::folivue::dotCount(fs::folivue::viewCurveDots(whole)), 0);
}

TEST_F(EditToolBarsTest, TheFlatButtonFlattensAlongTheDotsIntoThePagesFiles) {
    CPageItem& page = book.add(Book::Spread, QStringLiteral("p1"));
    page.m_bSeal = 0;
    start();
    preview().SetViewsShown(true, true, true);
    settle();
    clickView(kImgViewWhole);
    preview().ShowAssistToolbar(true);
    click(strip().m_btnCurve);
    ASSERT_TRUE(curveBar().isVisible());
    // Dots on the four edges of the spread's two pages (the 2400 x 1600 picture).
    fs::folivue::CurveDots dots;
    dots.pages.resize(2);
    dots.pages[0].top = {{100, 100}, {600, 110}, {1180, 130}};
    dots.pages[0].bottom = {{100, 1500}, {600, 1490}, {1180, 1470}};
    dots.pages[1].top = {{1220, 130}, {1800, 110}, {2300, 100}};
    dots.pages[1].bottom = {{1220, 1470}, {1800, 1490}, {2300, 1500}};
    fs::folivue::setViewCurveDots(handle(kImgViewWhole), dots);
    const QString left = book.half(QStringLiteral("p1"), true);
    const QString right = book.half(QStringLiteral("p1"), false);
    const QSize before = QImageReader(left).size();
    curveBar().m_comboFlatMode.setCurrentIndex(0);
    click(curveBar().m_btnFlat);
    settle();
    // New pages in the processed files, copies beside the source, thumbnails, and the views
    // show them; the bar ends with the hand chosen and flat enabled again.
    for (const QString& out : {left, right}) {
        SCOPED_TRACE(out.toStdString());
        const QFileInfo info(out);
        EXPECT_TRUE(info.isFile());
        EXPECT_TRUE(QFileInfo::exists(info.path() + QStringLiteral("/KVThumbnail/") + info.fileName()));
        const QString beside = book.folder() + QStringLiteral("Source/") + info.fileName();
        EXPECT_EQ(digest(beside), digest(out));
    }
    EXPECT_NE(QImageReader(left).size(), before);
    EXPECT_EQ(view(kImgViewLeft).imagePath(), left);
    EXPECT_EQ(view(kImgViewRight).imagePath(), right);
    EXPECT_EQ(page.m_bPaperType, 1);
    EXPECT_TRUE(curveBar().m_btnHand.GetCheck());
    EXPECT_TRUE(curveBar().m_btnFlat.isEnabled());
}

}  // namespace
