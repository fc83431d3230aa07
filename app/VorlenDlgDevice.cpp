// The OCR progress of an export, as the main window takes it (OnMessage is in VorlenDlgDevices.cpp).

#include "app/VorlenDlg.h"

#include "app/ViewRules.h"
#include "app/WaitJob.h"
#include "output/OcrExportJob.h"
#include "platform/zq/zq.h"

qintptr CVorlenDlg::OnMyMessage(quintptr, qintptr lParam) {
    if (lParam == 0)
        return 0;
    const int percent = static_cast<int>(lParam);
    zqWriteInfo(ZQ_LOG_INFO, "(%s) OCR percent:%s", "CVorlenDlg::OnMyMessage",
                QString::asprintf("%d%%", percent).toUtf8().constData());
    // The wait dialog of the running OCR export shows it.
    const QString text = fs::ocrPercentText(percent);
    if (!text.isEmpty())
        fs::CWaitJob::SetStatusText(text);
    return 0;
}
