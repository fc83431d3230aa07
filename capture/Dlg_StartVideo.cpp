/*
 * Lets the operator edit the stored video settings and run a recording on the camera with them.
 * OnInitDialog() fills the controls from Settings() with their signals blocked; after that each
 * change handler writes its value straight into the settings in memory, and closing saves them.
 * Starting hands the controls' values to the camera's RecordTo() and sets a timer going. The
 * recording then ends by the stop button, by closing, or when the timer finds that the recorder
 * has stopped itself. m_bRecording is the flag these paths share.
 */
#include "capture/Dlg_StartVideo.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/Dlg_Camera.h"
#include "capture/VideoRecordRules.h"
#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "platform/zq/zq.h"
#include "ui/DesktopOpen.h"
#include "ui/MessageBox.h"
#include "ui/PathDialog.h"
#include "ui/Skin.h"
#include "ui/SkinText.h"

#include <QDateTime>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace {

constexpr QSize kSize(470, 390);
// Height of the title strip: the skin background is given it, and the first row of settings starts
// 16 below it.
constexpr int kTop = 33;

}  // namespace

CDlg_StartVideo::CDlg_StartVideo(QWidget* parent, CDlg_Camera* camera, CSettingValues* settings)
    : CCaptureDialog(parent, camera), m_pSettings(settings) {
    setFixedSize(kSize);
    // fieldW leaves the same 24 pixel margin on the right as labelX does on the left: 470 - 150 -
    // 24 = 296. The rate's value and the browse button both end at 150 + 296 = 446.
    const int labelX = 24, fieldX = 150, fieldW = kSize.width() - fieldX - 24;
    m_btnClose.setGeometry(kSize.width() - 40, 0, 40, 25);
    m_stTitle.setGeometry(12, 4, 300, 26);
    // y walks down the rows: 49 format, 91 size, 133 frame rate, 175 compression, 201 its
    // description, 239 the save path. A row put in between moves those below it, but not the start
    // and stop buttons, which are placed from the bottom.
    int y = kTop + 16;
    m_stFormat.setGeometry(labelX, y, 120, 26);
    m_cbFormat.setGeometry(fieldX, y, 120, 26);
    m_stFormatNote.setGeometry(fieldX + 130, y, fieldW - 130, 26);
    y += 42;
    m_stSize.setGeometry(labelX, y, 120, 26);
    m_cbSize.setGeometry(fieldX, y, 120, 26);
    y += 42;
    m_stFrameRate.setGeometry(labelX, y, 120, 26);
    m_sliderFrameRate.setGeometry(fieldX, y + 3, fieldW - 50, 20);
    m_stFrameRateValue.setGeometry(fieldX + fieldW - 40, y, 40, 26);
    y += 42;
    m_stCompress.setGeometry(labelX, y, 120, 26);
    m_sliderCompress.setGeometry(fieldX, y + 3, fieldW - 50, 20);
    y += 26;
    m_stCompressDesc.setGeometry(fieldX, y, fieldW, 24);
    y += 38;
    m_stSavePath.setGeometry(labelX, y, 120, 26);
    m_editSavePath.setGeometry(fieldX, y, fieldW - 44, 26);
    m_btnBrowse.setGeometry(fieldX + fieldW - 36, y, 36, 26);
    // The path is not typed in: it changes through the browse button or along with the format.
    m_editSavePath.setEnabled(false);
    m_editSavePath.setReadOnly(true);
    m_btnBrowse.setText(QStringLiteral("..."));
    m_btnStart.setGeometry(kSize.width() / 2 - 150, kSize.height() - 56, 140, 32);
    m_btnStop.setGeometry(kSize.width() / 2 + 10, kSize.height() - 56, 140, 32);
    // Push buttons in a Qt dialog are auto-default, so without this the Enter key could press one
    // of them, such as the one that starts a recording.
    for (QPushButton* b : {&m_btnBrowse, &m_btnStart, &m_btnStop}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    InitLabel(m_stTitle, 10);
    for (FStatic* l : {&m_stFormat, &m_stFormatNote, &m_stSize, &m_stFrameRate, &m_stFrameRateValue, &m_stCompress,
                       &m_stCompressDesc, &m_stSavePath})
        InitLabel(*l, 9);
    m_stFormatNote.SetTextColor(0xC8C8C8);
    m_sliderCompress.setRange(0, 4);
    m_watch.setInterval(500);

    connect(&m_btnClose, &FButton::clicked, this, [this] { OnBnClickedClose(); });
    // currentIndexChanged and valueChanged also fire when code sets the value, not just the
    // operator. Code that only displays settings must block these signals, or it writes them back.
    connect(&m_cbFormat, &QComboBox::currentIndexChanged, this, [this](int i) { OnFormatChanged(i); });
    connect(&m_cbSize, &QComboBox::currentIndexChanged, this, [this](int i) { OnSizeChanged(i); });
    connect(&m_sliderFrameRate, &QSlider::valueChanged, this, [this](int v) { OnFrameRateScroll(v); });
    connect(&m_sliderCompress, &QSlider::valueChanged, this, [this](int v) { OnCompressionScroll(v); });
    connect(&m_btnBrowse, &QPushButton::clicked, this, [this] { OnBnClickedBrowse(); });
    connect(&m_btnStart, &QPushButton::clicked, this, [this] { OnBnClickedStart(); });
    connect(&m_btnStop, &QPushButton::clicked, this, [this] { OnBnClickedStop(); });
    connect(&m_watch, &QTimer::timeout, this, [this] { CheckRecording(); });
}

CDlg_StartVideo::~CDlg_StartVideo() = default;

// Looks for the settings given to the constructor first, then the main window's. With neither, a
// shared static object stands in, so the handlers can write through the reference without
// checking; what they write there does not reach the main window's settings.
CSettingValues& CDlg_StartVideo::Settings() const {
    if (m_pSettings)
        return *m_pSettings;
    static CSettingValues none;
    CVorlenDlg* main = fs::mainWnd();
    return main ? main->m_config.m_settings : none;
}

bool CDlg_StartVideo::OnInitDialog() {
    // The background is built before the controls below are handed m_memDC to draw their own
    // background from.
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small.png", 1, kTop, 1, 1);
    fs::setCloseSkin(m_btnClose);
    for (FCommonAPI* c : std::initializer_list<FCommonAPI*>{&m_btnClose, &m_stTitle, &m_stFormat, &m_stFormatNote,
                                                            &m_stSize, &m_stFrameRate, &m_stFrameRateValue,
                                                            &m_stCompress, &m_stCompressDesc, &m_stSavePath})
        c->SetParentBkDC(&m_memDC);
    const CLanguageTexts& t = Texts();
    CSettingValues& s = Settings();
    // Says whose settings these are; the plain settings caption where the language has no title.
    m_stTitle.SetText(!t.m_strSetting_VideoCaption.isEmpty() ? t.m_strSetting_VideoCaption
                      : t.m_strSetting_Caption.isEmpty()     ? QStringLiteral("Setting")
                                                             : t.m_strSetting_Caption);
    m_stFormat.SetText(t.m_strSetting_VideoFormat);
    m_stSize.SetText(t.m_strSetting_VideoSize);
    m_stFrameRate.SetText(t.m_strSetting_FrameRate);
    m_stCompress.SetText(t.m_strSetting_CompressRatio);
    m_stSavePath.SetText(t.m_strSetting_SavePath);
    m_btnStart.setText(t.m_strSetting_StartVideo);
    m_btnStop.setText(t.m_strSetting_StopVideo);

    // Opening shows the stored settings: nothing is written back until the operator changes one.
    const QSignalBlocker quietFormat(&m_cbFormat), quietSize(&m_cbSize), quietRate(&m_sliderFrameRate),
        quietCompress(&m_sliderCompress);
    m_cbFormat.clear();
    // Single items can be disabled only through QStandardItemModel, which is what a combo box uses
    // by default. With another model the cast gives null and the items stay enabled.
    auto* model = qobject_cast<QStandardItemModel*>(m_cbFormat.model());
    int firstWritable = -1;
    for (const QString& format : fs::video::FormatItems()) {
        m_cbFormat.addItem(format);
        const bool can = fs::video::CanWrite(format);
        if (QStandardItem* item = model ? model->item(m_cbFormat.count() - 1) : nullptr) {
            item->setEnabled(can);
            item->setToolTip(fs::video::FormatDescription(format));
        }
        if (can && firstWritable < 0)
            firstWritable = m_cbFormat.count() - 1;
    }
    int format = fs::video::FormatIndex(s.m_strVideoRecord_Format);
    // If the stored format is item 0 but the first one that can be written is item 2, the box
    // opens on item 2. The stored format itself stays as it was, since the signals are blocked. If
    // none can be written, the stored choice stays selected.
    if (!fs::video::CanWrite(m_cbFormat.itemText(format)) && firstWritable >= 0)
        format = firstWritable;
    m_cbFormat.setCurrentIndex(format);
    m_stFormatNote.SetText(fs::video::FormatDescription(m_cbFormat.currentText()));

    CDlg_Camera* cam = Camera();
    m_cbSize.clear();
    // Without an open camera the size box stays empty and its index is -1.
    if (cam && cam->IsDevOpened()) {
        m_cbSize.addItems(fs::video::SizeItems());
        m_cbSize.setCurrentIndex(fs::video::SizeIndex(s.m_strVideoRecord_Size));
    }
    const int deviceRate = cam ? cam->GetFrameRate() : 0;
    // The range goes before the value, as QSlider clamps a value to its current range. A camera
    // rate of 30 gives 1 to 30; a rate of 0 gives 1 to 1 with the slider disabled.
    m_sliderFrameRate.setRange(1, std::max(1, deviceRate));
    m_sliderFrameRate.setEnabled(deviceRate > 0);
    m_sliderFrameRate.setValue(fs::decimalValue(s.m_strVideoRecord_FrameRate));
    m_stFrameRateValue.SetText(QString::number(fs::decimalValue(s.m_strVideoRecord_FrameRate)));
    m_sliderCompress.setValue(fs::decimalValue(s.m_strVideoRecord_CompressionRatio));
    // Described from the slider, not from the stored text, so a stored value outside 0 to 4 gets
    // the description of the step it was clamped to.
    m_stCompressDesc.SetText(fs::video::CompressionDescription(t, m_sliderCompress.value()));
    m_editSavePath.setText(s.m_strVideoRecord_SavePath);
    m_btnStart.setEnabled(true);
    m_btnStop.setEnabled(false);
    update();
    return true;
}

void CDlg_StartVideo::OnFormatChanged(int index) {
    // A combo box reports -1 when nothing is selected; the stored format is then kept.
    if (index < 0)
        return;
    CSettingValues& s = Settings();
    const QString format = m_cbFormat.itemText(index);
    s.m_strVideoRecord_Format = format;
    m_stFormatNote.SetText(fs::video::FormatDescription(format));
    m_stFormatNote.update();
    // The path may have to follow the format. It is stored again only when PathForFormat() really
    // changes it.
    const QString path = fs::video::PathForFormat(m_editSavePath.text(), format);
    if (path != m_editSavePath.text()) {
        m_editSavePath.setText(path);
        s.m_strVideoRecord_SavePath = path;
    }
}

void CDlg_StartVideo::OnSizeChanged(int index) {
    // With nothing selected the stored size stays, rather than being overwritten by an empty text.
    if (index >= 0)
        Settings().m_strVideoRecord_Size = m_cbSize.itemText(index);
}

void CDlg_StartVideo::OnFrameRateScroll(int position) {
    m_stFrameRateValue.SetText(QString::number(position));
    m_stFrameRateValue.update();
    Settings().m_strVideoRecord_FrameRate = QString::number(position);
}

void CDlg_StartVideo::OnCompressionScroll(int position) {
    m_stCompressDesc.SetText(fs::video::CompressionDescription(Texts(), position));
    m_stCompressDesc.update();
    Settings().m_strVideoRecord_CompressionRatio = QString::number(position);
}

void CDlg_StartVideo::OnBnClickedBrowse() {
    const bool chinese = fs::mainWnd() && fs::mainWnd()->m_config.GetLanguageMode().toLower() == u"中文";
    const QString folder =
        fs::chooseFolder(chinese ? QStringLiteral("选择视频文件输出路径") : QStringLiteral("Select the video file output path"),
                         this);
    // An empty result means no folder was chosen, so the old path stays.
    if (folder.isEmpty())
        return;
    m_editSavePath.setText(folder);
    Settings().m_strVideoRecord_SavePath = folder;
}

// Start and stop are switched together here although they are opposites, so each caller sets
// m_btnStop itself afterwards.
void CDlg_StartVideo::SetSettingsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{&m_cbSize, &m_cbFormat, &m_sliderFrameRate, &m_sliderCompress,
                                                      &m_btnBrowse, &m_btnStart, &m_btnStop})
        w->setEnabled(enabled);
}

void CDlg_StartVideo::OnBnClickedStart() {
    m_bRecording = 1;
    SetSettingsEnabled(false);
    m_btnStop.setEnabled(true);
    CDlg_Camera* cam = Camera();
    if (!cam || !cam->IsDevOpened())
        return;
    const QString sizeText = m_cbSize.currentIndex() >= 0 ? m_cbSize.currentText() : QString();
    // The name is made once from the starting time and kept, because FinishRecording() opens this
    // same file later.
    m_strRecordFile = fs::video::RecordingFile(m_editSavePath.text(), m_cbFormat.currentText(),
                                               QDateTime::currentDateTime());
    // 0 means the recording has started; only then does the timer begin to watch it.
    if (cam->RecordTo(m_strRecordFile, fs::video::FrameSize(sizeText), m_sliderFrameRate.value(),
                      m_sliderCompress.value(), 1) == 0) {
        m_watch.start();
        return;
    }
    const CLanguageTexts& t = Texts();
    fs::askUser(t.m_strMessageBox_Error, t.m_strScanOperator_StartVideo + t.m_strTooltip_Fail, false, 0, this);
}

void CDlg_StartVideo::OnBnClickedStop() {
    // The flag goes first, so that a timer tick after an early return below finds no recording and
    // stops the timer.
    m_bRecording = 0;
    SetSettingsEnabled(true);
    m_btnStop.setEnabled(false);
    CDlg_Camera* cam = Camera();
    if (!cam)
        return;
    // A recording whose camera went is still ended here (its file is finished already).
    if (!cam->IsDevOpened() && zqVideoCapState(cam->GetVideoCapHandle()) <= ZQ_VIDEO_IDLE)
        return;
    FinishRecording(QString());
}

void CDlg_StartVideo::FinishRecording(const QString& why) {
    // Stopped before any message box opens, so that no tick comes in while the operator is reading
    // it.
    m_watch.stop();
    CDlg_Camera* cam = Camera();
    const CLanguageTexts& t = Texts();
    const QString lead = why.isEmpty() ? QString() : why + QStringLiteral("\\n");
    if (!cam || !cam->GetVideoCapHandle()) {
        fs::askUser(QString(), lead, true, 0, this);
        return;
    }
    // 0 is success, and OK in that message opens the file. After a failure there is only the
    // error, with no offer to open anything.
    if (zqVideoCapStop(cam->GetVideoCapHandle()) == 0) {
        if (fs::askUser(t.m_strTooltip_Success,
                        lead + t.m_strScanOperator_StopVideo + t.m_strTooltip_Success + QStringLiteral("\\n") +
                            t.m_strMessageBox_OKOpenFileElseCancel,
                        true, 0, this) == fs::IDOK)
            fs::openForUser(m_strRecordFile, t.m_strMessageBox_Tooltip, this);
    } else {
        fs::askUser(t.m_strMessageBox_Error, lead + t.m_strScanOperator_StopVideo + t.m_strTooltip_Fail, false, 0,
                    this);
    }
}

void CDlg_StartVideo::CheckRecording() {
    if (!m_bRecording) {
        m_watch.stop();
        return;
    }
    CDlg_Camera* cam = Camera();
    const int state = cam ? zqVideoCapState(cam->GetVideoCapHandle()) : -1;
    // Only the two states in which the recorder ended by itself count. Any other one, and the -1
    // for no camera, leaves things as they are until the next tick.
    if (state != ZQ_VIDEO_ENDED_DEVICE && state != ZQ_VIDEO_ENDED_DISK)
        return;
    // The dialog is put back in its idle state before FinishRecording(), which waits on a message
    // box.
    m_bRecording = 0;
    SetSettingsEnabled(true);
    m_btnStop.setEnabled(false);
    FinishRecording(state == ZQ_VIDEO_ENDED_DISK ? QStringLiteral("The disk is full: the recording was stopped.")
                                                 : QStringLiteral("The camera went: the recording was stopped."));
}

void CDlg_StartVideo::OnBnClickedClose() {
    CDlg_Camera* cam = Camera();
    if (m_bRecording) {
        if (!cam || !cam->IsDevOpened())
            return;
        m_watch.stop();
        m_bRecording = 0;
        // Only a failure is told: a file that is not a video is not kept without a word.
        if (cam->GetVideoCapHandle() && zqVideoCapState(cam->GetVideoCapHandle()) > ZQ_VIDEO_IDLE &&
            zqVideoCapStop(cam->GetVideoCapHandle()) != 0) {
            const CLanguageTexts& t = Texts();
            fs::askUser(t.m_strMessageBox_Error, t.m_strScanOperator_StopVideo + t.m_strTooltip_Fail, false, 0, this);
        }
    }
    // Saving happens here and not in the change handlers. The IDCANCEL result undoes nothing, as
    // the handlers have already written their values.
    Settings().Save();
    done(fs::IDCANCEL);
}
