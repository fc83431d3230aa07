#include "capture/Dlg_Camera.h"

#include "capture/CaptureFlags.h"
#include "platform/folivue/Folivue.h"
#include "platform/zq/zq.h"

CDlg_Camera::CDlg_Camera() : ChildPanel(IDD, QSize(640, 480), QColor(70, 70, 70)) {}

bool CDlg_Camera::IsDevOpened() const { return !m_vecDev.empty() && m_vecDev.front() != 0; }

QString DevIdField(const QString& displayName, const QString& key) {
    const QString lower = displayName.toLower();
    const qsizetype at = lower.indexOf(key.toLower());
    if (at < 0)
        return {};
    QString digits;
    for (qsizetype i = at + key.size(); i < lower.size() && digits.size() < 4; ++i) {
        const QChar c = lower.at(i);
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f')))
            break;
        digits += c;
    }
    return digits;
}

void CDlg_Camera::ReadDevPidVid(QString& strPid, QString& strVid) const {
    strPid.clear();
    strVid.clear();
    if (!IsDevOpened())
        return;
    char name[260] = {};
    if (zqGetDevDisplayName(m_vecDev.front(), name, sizeof name) <= 0)
        return;
    const QString display = QString::fromUtf8(name);
    strPid = DevIdField(display, QStringLiteral("pid_"));
    strVid = DevIdField(display, QStringLiteral("vid_"));
}

void CDlg_Camera::SetDevType() {
    ReadDevPidVid(m_strPid, m_strVid);
    // The model table of the device handling gives listed models their own types.
    m_nDevType = 1;
}

void CDlg_Camera::RequestPreviewCapture(int nAddMode) {
    m_nCaptureAddMode = nAddMode;
    g_bScanFromPreview = 1;
}

void CDlg_Camera::StopAutoPage() {
    m_bStopAutoPage = 1;
    g_bAutoPageOn = 0;
    g_bResetAutoPage = 0;
    bool turning = false;
    float dif = 0.f;
    Folivue_AutoPage(nullptr, &turning, &dif, 1);
}
