// Messages the main window takes from the camera, the control panels and the OCR of an export.

#include "app/VorlenDlg.h"

#include "app/ViewRules.h"
#include "app/WaitJob.h"
#include "output/OcrExportJob.h"
#include "platform/zq/zq.h"

qintptr CVorlenDlg::OnMessage(const fs::Message& m) {
    switch (m.msg) {
    case fs::WM_OcrPercent:
        return OnMyMessage(m.wParam, m.lParam);
    default:
        return 0;
    }
}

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
