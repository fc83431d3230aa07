// CDlg_Option: the actions that reach beyond the dialog: the change of language, the change of the
// library folder and the camera group with the resolution list.

#include "app/Dlg_Option.h"

#include "app/MainWnd.h"
#include "app/OptionRules.h"
#include "app/VorlenDlg.h"
#include "config/AppConfig.h"
#include "config/SettingValues.h"
#include "library/KeptLibrary.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "ui/MessageBox.h"
#include "ui/PathDialog.h"

#include <QDir>
#include <QSignalBlocker>

#include <algorithm>

// ---- language ---------------------------------------------------------------------------------

void CDlg_Option::FillLanguageList() {
    // The list is refilled from the names found in the Language folder. If the configured language
    // is not among them, indexOf gives -1 and the box shows no selection, which
    // OnSelchangeComboLan ignores.
    m_comboLanguage.clear();
    const CAppConfig* config = Config();
    m_strLanguage = config ? config->GetLanguageMode() : QString();
    const QStringList names =
        fs::option::LanguageNames(fs::CPaths::instance().resource(QStringLiteral("Language")));
    m_comboLanguage.addItems(names);
    m_comboLanguage.setCurrentIndex(static_cast<int>(names.indexOf(m_strLanguage)));
}

// Switches the language at once, without waiting for the dialog to close. The configuration takes
// the new mode and loads its texts before any window is refreshed, because the refresh calls put
// the loaded texts on screen. Without a main window the choice is only remembered in
// m_strLanguage.
void CDlg_Option::OnSelchangeComboLan() {
    const int sel = m_comboLanguage.currentIndex();
    if (sel < 0)
        return;
    const QString language = m_comboLanguage.itemText(sel);
    if (language.isEmpty())
        return;
    m_strLanguage = language;
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CAppConfig& config = main->m_config;
    config.SetLanguageMode(language);
    config.LoadLanguage(language);
    // Without a camera the view shows its picture of the language.
    if (!main->m_dlgCamera.m_bDevPresent)
        main->m_dlgCamera.update();
    ApplyLanguage();
    // The whole program at once: the caption, the labels, the tips and the panels.
    main->ApplyCaptionTexts();
    main->m_dlgTree.UpdateRootItemText();
    main->ApplyLanguage(false);
    main->m_dlgFileList.RedrawList();
    // Saved here already, so the language does not depend on the save in SaveAndClose.
    config.m_settings.Save();
    // With the focus off the combo box, a stray arrow key cannot switch the language again.
    m_btnClose.setFocus();
}

// ---- library folder ---------------------------------------------------------------------------

void CDlg_Option::OnBnClickedOutputDir() {
    // Every question and check comes before the first change: up to the clearing of the tree, each
    // early return leaves the library and the dialog as they were. Only a completed change reaches
    // SaveAndClose at the end.
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CAppConfig& config = main->m_config;
    const CLanguageTexts& t = config.m_texts;
    if (fs::askUser(t.m_strMessageBox_Warning, t.m_strMessageBox_SetOutputDir, true, 1, this) ==
        fs::IDCANCEL)
        return;
    CPathDialog chooser(this, nullptr, t.m_strTooltip_ChooseDstDir, QStringLiteral("*.*"),
                        fs::BIF_RETURNONLYFSDIRS | fs::BIF_RETURNFSANCESTORS);
    if (!chooser.DoModal())
        return;
    const QString chosen = chooser.GetPathName();
    // A folder that cannot take the library is refused before the old one is forgotten.
    switch (fs::option::CheckLibraryFolder(chosen)) {
    case fs::option::FolderCheck::Ok: break;
    case fs::option::FolderCheck::Missing:
        fs::askUser(t.m_strMessageBox_Warning,
                    QStringLiteral("The folder %1 does not exist. The library was not moved.")
                        .arg(QDir::toNativeSeparators(chosen)),
                    false, 1, this);
        return;
    case fs::option::FolderCheck::ReadOnly:
        fs::askUser(t.m_strMessageBox_Warning,
                    QStringLiteral("Nothing can be written to the folder %1. The library was not "
                                   "moved.")
                        .arg(QDir::toNativeSeparators(chosen)),
                    false, 1, this);
        return;
    }
    // A folder whose library was left before can have it back.
    const CAppConfig::KeptCatalogue reopen = fs::askReopenKeptLibrary(config, chosen, this);
    // A reopened library goes back to the folder recorded with its catalogue. Otherwise
    // ChosenLibraryRoot derives the root from the chosen folder and the current time, so root can
    // differ from chosen; the code below uses root only.
    const QString root =
        !reopen.file.isEmpty()
            ? reopen.outputDir
            : CAppConfig::ChosenLibraryRoot(chosen, m_fnNow ? m_fnNow() : QDateTime::currentDateTime());
    // Read before the switch, because tellCatalogueKept still needs the old folder afterwards.
    const QString oldRoot = config.GetOutputDir();

    // Nothing may point into the old tree while it goes.
    main->m_dlgTree.ClearTree();
    main->m_dlgFileList.SetBookNode(nullptr);
    QString keptAs;
    // Both calls report through keptAs where the old catalogue was put; it may stay empty, and the
    // log line below then leaves that part out.
    const bool moved = reopen.file.isEmpty() ? config.StartNewLibrary(root, &keptAs)
                                             : config.ReopenLibrary(reopen.file, &keptAs);
    // The tree and the list were emptied before the attempt, so a failure has to build the tree
    // again and reapply its selection. The dialog stays open and the folder shown in it is
    // unchanged.
    if (!moved) {
        main->m_dlgTree.BuildTree();
        main->m_dlgTree.OnSelectNode();
        return;
    }
    if (keptAs.isEmpty())
        LogLine(QStringLiteral("The library folder is now %1.").arg(QDir::toNativeSeparators(root)));
    else
        LogLine(QStringLiteral("The library folder is now %1; the old catalogue is kept as %2.")
                    .arg(QDir::toNativeSeparators(root), QDir::toNativeSeparators(keptAs)));
    m_editOutputDir.setText(QDir::toNativeSeparators(root));

    // The preview and the file list may still show pages of the old library, so the three
    // pictures, the selection frames and the item array are emptied as well.
    CDlg_ImgPreview& view = main->m_dlgImgPreview;
    view.SetImage_Whole(QString());
    view.SetImage_Left(QString());
    view.SetImage_Right(QString());
    view.DrawSelFrame(false, false, false);
    main->m_dlgFileList.m_lbFileList.SetItemArray(nullptr, root);
    // Only a reopened library is built into the tree here; for a new one the tree stays as
    // ClearTree left it.
    if (!reopen.file.isEmpty()) {
        main->m_dlgTree.BuildTree();
        main->m_dlgTree.OnSelectNode();
    }
    fs::tellCatalogueKept(config, oldRoot, keptAs, this);

    main->m_bAskOutputDir = 0;
    // isHidden tells whether the button itself was hidden, whereas isVisible would also be false
    // under a hidden parent. The two pairs exclude each other: with the scan button shown, its
    // label is shown and the home button and status text are hidden, and the other way round.
    const bool scanShown = !main->m_btnStartScan.isHidden();
    main->m_btnStartScan.setVisible(scanShown);
    main->m_stStartScan.setVisible(scanShown);
    main->m_btnMainHome.setVisible(!scanShown);
    main->m_stStatus.setVisible(!scanShown);
    main->m_dlgScanOperator.ShowFocusRotateButtons(true);
    SaveAndClose();
}

// ---- camera -----------------------------------------------------------------------------------

namespace {

// A slider over the camera's range with the current value, shown in its value label; false when
// the camera reports no range (the slider keeps its own).
bool PrepareSlider(QSlider& slider, FStatic& value, bool hasRange, int nMin, int nMax,
                   int current) {
    if (!hasRange)
        return false;
    if (nMin > 0 && nMax > 0)
        nMin = nMax = 0;
    // The slider emits no signals while it is filled, so setting the range and value does not pass
    // for a move by the user.
    const QSignalBlocker quiet(slider);
    slider.setRange(nMin, nMax);
    // std::clamp needs its lower bound first, hence the min and max around the two ends. A current
    // value outside the range is pulled to the nearest end: with a range of -10 to -2, a value of
    // 0 becomes -2.
    const int position = std::clamp(current, std::min(nMin, nMax), std::max(nMin, nMax));
    slider.setValue(position);
    value.SetText(fs::decimalText(position));
    value.update();
    return true;
}

}  // namespace

void CDlg_Option::ShowCameraControls(bool bShow) {
    for (QWidget* w : CameraControls())
        w->setVisible(bShow);
    // The group's frame is part of the background.
    DrawBackground();
}

// Brings the group into one of three states. In browse mode the whole group is hidden; without an
// open camera the status label replaces the sliders, their labels and the automatic boxes; with
// one, the controls are filled from the camera's own values.
void CDlg_Option::InitCameraControls() {
    CVorlenDlg* main = fs::mainWnd();
    if (main && main->m_bBrowseMode) {
        ShowCameraControls(false);
        return;
    }
    m_stCameraStatus.hide();
    if (!main || !main->m_dlgCamera.IsDevOpened()) {
        m_stCameraStatus.show();
        for (QWidget* w : std::initializer_list<QWidget*>{
                 &m_sliderExposure, &m_sliderFocus, &m_chkAutoExposure, &m_chkAutoFocus, &m_stAuto,
                 &m_stExposure, &m_stFocus, &m_stExposureValue, &m_stFocusValue})
            w->hide();
        return;
    }
    CDlg_Camera& cam = main->m_dlgCamera;
    int nMin = 0, nMax = 0;
    // The current value is asked for only when there is a range. Without one PrepareSlider returns
    // before using it, and the slider and its label stay as they are.
    bool has = cam.GetExposureRange(nMin, nMax);
    PrepareSlider(m_sliderExposure, m_stExposureValue, has, nMin, nMax, has ? cam.GetExposure() : 0);
    has = cam.GetFocusRange(nMin, nMax);
    PrepareSlider(m_sliderFocus, m_stFocusValue, has, nMin, nMax, has ? cam.GetFocus() : 0);
    // These two fields mirror the boxes; OnSliderMoved relies on m_bAutoExposure to decide whether
    // a position goes to the camera.
    m_bAutoExposure = cam.IsAutoExposure() ? 1 : 0;
    m_bAutoFocus = cam.IsAutoFocus() ? 1 : 0;
    m_chkAutoExposure.SetCheck(m_bAutoExposure != 0);
    m_chkAutoFocus.SetCheck(m_bAutoFocus != 0);
    m_sliderExposure.setEnabled(true);
    m_sliderFocus.setEnabled(true);
    // Cameras that take their stills from the device focus by themselves.
    const int type = cam.m_nDevType;
    // All of these types lose the focus controls, and all but type 2 also lose the exposure
    // figure. Type 4, for example, keeps the exposure slider without a number beside it, while
    // type 2 keeps both.
    if (type == 2 || type == 4 || type == 6 || type == 8 || type == 15) {
        for (QWidget* w : std::initializer_list<QWidget*>{&m_stFocus, &m_sliderFocus,
                                                          &m_stFocusValue, &m_chkAutoFocus})
            w->hide();
        if (type != 2)
            m_stExposureValue.hide();
    }
}

void CDlg_Option::OnExposureSliderMoved(int position) { OnSliderMoved(true, position); }

void CDlg_Option::OnFocusSliderMoved(int position) { OnSliderMoved(false, position); }

// Shared by both sliders. Until m_bInitDone is set, positions reported while the dialog is being
// built are ignored. The label follows the slider even when nothing is sent: with automatic
// exposure on, a move to -5 shows -5 and the camera is left alone.
void CDlg_Option::OnSliderMoved(bool bExposure, int position) {
    CVorlenDlg* main = fs::mainWnd();
    if (!m_bInitDone || !main || main->m_bBrowseMode)
        return;
    FStatic& value = bExposure ? m_stExposureValue : m_stFocusValue;
    value.SetText(fs::decimalText(position));
    value.update();
    // The exposure only while it is set by hand; the focus whatever its box shows.
    if (!bExposure)
        main->m_dlgCamera.SetFocus(position);
    else if (m_bAutoExposure == 0)
        main->m_dlgCamera.SetExposure(position);
}

void CDlg_Option::OnBnClickedAutoExposure() { OnBnClickedAuto(true); }

void CDlg_Option::OnBnClickedAutoFocus() { OnBnClickedAuto(false); }

// Shared by both boxes. Both fields are refreshed, but only the clicked side reaches the camera.
// Ticking a box disables its slider; clearing it enables the slider again without sending its
// position, which happens at the next move.
void CDlg_Option::OnBnClickedAuto(bool bExposure) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || main->m_bBrowseMode)
        return;
    m_bAutoExposure = m_chkAutoExposure.GetCheck() ? 1 : 0;
    m_bAutoFocus = m_chkAutoFocus.GetCheck() ? 1 : 0;
    const bool bAuto = (bExposure ? m_bAutoExposure : m_bAutoFocus) != 0;
    (bExposure ? m_sliderExposure : m_sliderFocus).setEnabled(!bAuto);
    if (bExposure)
        main->m_dlgCamera.SetAutoExposure(bAuto);
    else
        main->m_dlgCamera.SetAutoFocus(bAuto);
}

void CDlg_Option::OnBnClickedDevProperty() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || main->m_bBrowseMode)
        return;
    main->m_dlgCamera.ShowDevProperty();
}

// Without an open camera the list stays empty, so its index is -1 and OnSelchangeComboResolution
// does nothing.
void CDlg_Option::FillResolutionList() {
    m_comboResolution.clear();
    CVorlenDlg* main = fs::mainWnd();
    if (main && main->m_dlgCamera.IsDevOpened())
        main->m_dlgCamera.FillResolutionCombo(2, &m_comboResolution);
}

// Compares the new index with the one still in the settings, for the camera identified by its two
// ids. It must therefore be asked before the setting is overwritten. Without a main window the
// answer is true.
bool CDlg_Option::NeedCameraRestart(int nNewIndex) const {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return true;
    QString pid, vid;
    main->m_dlgCamera.ReadDevPidVid(pid, vid);
    return fs::option::NeedCameraRestart(
        pid, vid, fs::decimalValue(main->m_config.m_settings.m_strResolutionIndex), nNewIndex);
}

// Filling the list while the dialog opens can change the index too; m_bInitDone keeps that from
// counting as a choice.
void CDlg_Option::OnSelchangeComboResolution() {
    CVorlenDlg* main = fs::mainWnd();
    const int sel = m_comboResolution.currentIndex();
    if (!m_bInitDone || !main || sel < 0)
        return;
    // Asked before the next line stores sel, otherwise the old and the new index would be the
    // same.
    const bool restart = NeedCameraRestart(sel);
    main->m_config.m_settings.m_strResolutionIndex = fs::decimalText(sel);
    if (restart) {
        // Capturing waits for the first frame of the new size; the camera view lets it go.
        main->m_dlgScanOperator.SetBtnScanState(true);
        // Set before the message goes out, so that the flag is already in place when
        // WM_RestartCamera is handled.
        main->m_bResolutionChanged = 1;
        fs::PostMessage(&main->m_dlgCamera, fs::WM_RestartCamera);
    }
    m_btnClose.setFocus();
}
