#pragma once
// CDlg_CameraSetting: the capture settings panel beside the live camera view. It decides what
// happens to the next capture: the colour mode of the page, where it goes in the book (add mode),
// whether it is flattened into two pages, taken as one page or kept as captured (process mode),
// and whether one or several documents are deskewed and cut out of a picture kept as captured.
//
// Every choice is written to the settings in memory at once; the settings reach Config.xml with
// the next save (after a capture, when a dialog that saves closes, at exit). The capture path, the
// ingest and the flattening read the panel in place through the main window.
//
// The automatic page-turn, image-merge and stamp buttons are there as entries and stay disabled
// until those features are wired to them.

#include "capture/Dlg_AddStempel.h"
#include "imaging/PageTypes.h"
#include "ui/ChildPanel.h"
#include "ui/FButton.h"
#include "ui/FStatic.h"

#include <array>
#include <atomic>
#include <memory>

class CSettingValues;

class CDlg_CameraSetting : public fs::ChildPanel {
public:
    static constexpr int IDD = 163;
    // Control ids.
    static constexpr int IDC_ST_CLRMODE = 1075;
    static constexpr int IDC_RADIO_CLRMODE0 = 1076;  // to 1080
    static constexpr int IDC_ST_SCANTYPE = 1058;
    static constexpr int IDC_RADIO_APPEND = 1007;
    static constexpr int IDC_RADIO_INSERTFRONT = 1040;
    static constexpr int IDC_RADIO_INSERTAFTER = 1041;
    static constexpr int IDC_RADIO_REPLACE = 1042;
    static constexpr int IDC_ST_SCANMODE = 1059;
    static constexpr int IDC_PROCESS_DOUBLE = 1020;
    static constexpr int IDC_PROCESS_SINGLE = 1019;
    static constexpr int IDC_PROCESS_KEEPSRC = 1021;
    static constexpr int IDC_CHK_DESKEW = 1083;
    static constexpr int IDC_CHK_MULTIDESKEW = 1094;
    static constexpr int IDC_AUTOSCAN = 1016;
    static constexpr int IDC_IMAGEMERGE = 1017;
    static constexpr int IDC_ADDSTEMPEL = 1114;

    // The add-mode radios in the order of the stored ScanType: append, insert before, insert
    // after, replace.
    enum ScanTypeRadio { kAppend, kInsertFront, kInsertAfter, kReplace };

    CDlg_CameraSetting();
    ~CDlg_CameraSetting() override;

    // Gives the panel its window and initialises it from the settings.
    void Create(QWidget* parent);

    // Fills the panel from the stored values (ClrMode, ScanType, ImageProcessType, DeskewCrop,
    // MultiDeskewCrop); a value out of range checks no button and leaves its member as it is.
    void LoadSettings();
    void LoadSettings(const CSettingValues& s);
    // Captions, fonts and the three buttons' skins in the current language.
    void ApplyLanguage();

    // The process mode (PaperType) of the next capture, from the checked process button (the
    // last checked of double, single, keep source); unchanged when none is checked.
    int GetPaperType() const;
    bool IsDeskewChecked() const { return m_chkDeskew.GetCheck(); }
    bool IsMultiDeskewChecked() const { return m_chkMultiDeskew.GetCheck(); }
    bool GetFlatOptionFlag() const { return false; }

    // The colour radios (colour, grey, black and white, background removed, white paper with seal).
    void OnBnClickedClr() { OnColorRadio(0); }
    void OnBnClickedGray() { OnColorRadio(1); }
    void OnBnClickedBW() { OnColorRadio(2); }
    void OnBnClickedRemoveBG() { OnColorRadio(3); }
    void OnBnClickedWhitePaperSeal() { OnColorRadio(4); }
    // Runs the handler of the colour radio that is checked: the capture colour mode applies again.
    void ReselectColorMode();
    // The add-mode radios (ScanTypeRadio).
    void OnAddModeRadio(int radio);
    void OnBnClickedProcessDouble() { OnDoubleOrSingle(PaperType_Double); }
    void OnBnClickedProcessSingle() { OnDoubleOrSingle(PaperType_Single); }
    void OnBnClickedProcessKeepSrc();
    // Enters the automatic page-turn view, its feature buttons hidden while it runs.
    void OnBnClickedAutoScan();
    // Back in the camera view: auto-scan and stamp, and image merge when pages are kept as captured.
    void ShowFeatureButtonsAfterAutoScan() { ShowCaptureFeatures(true); }
    // Page-turn scanning, a recording or an image merge starts (false) or ends (true): the
    // feature buttons and the stamp overlay go and come back together.
    void ShowCaptureFeatures(bool bShow);
    // Takes the first of the two pictures of an image merge (not with the multi-deskew box).
    void OnBnClickedImageMerge();
    void OnBnClickedAddStempel() { m_dlgAddStempel.DoModal(); }
    // The add mode the add-mode radios show (-1 when none is checked).
    int AddModeOfRadios();
    void OnBnClickedDeskew() { OnDeskewBox(false); }
    void OnBnClickedMultiDeskew() { OnDeskewBox(true); }

    // The capture tool bar's selection-frame mode leaves the picture as captured, without a
    // process button or a deskew box.
    void ClearProcessForSelFrame();
    // Back from the selection-frame mode: keep source is checked again.
    void CheckKeepSrcAfterSelFrame();
    // The three entries of automatic page-turn scanning, image merge and the stamp (shown or
    // hidden by the views; disabled until their features are wired).
    void ShowFeatureButtons(bool bAutoScan, bool bImageMerge, bool bAddStempel);

    // Where the next capture goes (AddMode: 0 insert before, 1 replace, 2 insert after,
    // 3 append, 5 image merge).
    std::atomic<int> m_nAddMode{3};
    int m_nClrMode = kColorModeColor;
    // Rewritten by GetPaperType from the process buttons.
    mutable int m_nPaperType = PaperType_Double;

    FStatic m_stClrMode{this};
    FRadioButton m_radioClrMode[5];
    FStatic m_stScanType{this};
    FRadioButton m_radioAppend{this};
    FRadioButton m_radioInsertFront{this};
    FRadioButton m_radioInsertAfter{this};
    FRadioButton m_radioReplace{this};
    FStatic m_stScanMode{this};
    FRadioButton_WithTextAlign m_btnProcessDouble{this};
    FRadioButton_WithTextAlign m_btnProcessSingle{this};
    FRadioButton_WithTextAlign m_btnProcessKeepSrc{this};
    FCheckBox m_chkDeskew{this};
    FCheckBox m_chkMultiDeskew{this};
    FButton m_btnAutoScan{this};
    FButton m_btnImageMerge{this};
    FButton m_btnAddStempel{this};
    FPictureCtrl m_picSplit[3];
    // The stamp picture laid over the live picture and into each capture.
    CDlg_AddStempel m_dlgAddStempel;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CSettingValues& Settings();
    void OnColorRadio(int radio);
    void OnDoubleOrSingle(int paperType);
    void OnDeskewBox(bool multi);
    void CheckProcessButton(int paperType);
    void ShowDeskewBoxes(bool show);
    // The selection frame goes off: a process or deskew choice decides the whole picture.
    void SelFrameOff();
    // The camera view's live outline follows the process mode and the deskew boxes.
    void UpdateLiveDeskew();
    std::array<FRadioButton*, 4> AddModeRadios();
    void SetSkins();
    void Layout();

    std::unique_ptr<CSettingValues> m_ownSettings;
};
