/*
 * Reads the barcodes of the checked pages under the selected tree node and writes them to one
 * table. OnBarcodeRecognition stores the chosen path in m_strBarcodeFile and then opens the modal
 * wait dialog in barcode mode. ProcessBarcodeRecognition is the job's side: it copies that path
 * and the page list through onGui, gathers records page by page and writes the report once at the
 * end. Each way the job can end has its own return code, 0 for a written report.
 */
#include "library/BarcodeReport.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJob.h"
#include "app/WaitJobServices.h"
#include "app/WaittingMode.h"
#include "app/Dlg_Waitting.h"
#include "config/AppConfig.h"
#include "config/XmlEncoding.h"
#include "library/Dlg_FileList.h"
#include "platform/FileReplace.h"
#include "platform/OnGui.h"
#include "platform/zq/zq.h"
#include "ui/MessageBox.h"
#include "ui/SaveFileDialog.h"

#include <QDir>
#include <QFileInfo>

#include <string>

namespace fs::barcode {

QString ReportPath(const QString& chosen) {
    // The test is case-sensitive and looks at the whole path: "a.xls.bak" and "a.xlsx" stay as
    // they are, while "a.XLS" becomes "a.XLS.xls".
    if (chosen.isEmpty() || chosen.contains(QLatin1String(".xls")))
        return chosen;
    return chosen + QStringLiteral(".xls");
}

bool ReadPageBarcodes(const QString& imagePath, std::vector<BarcodeRecord>& records,
                      const std::function<void(const QString&)>& log) {
    const int image = zqLoadImage(imagePath.toUtf8().constData(), 0);
    // Handle 0 means the load failed, and the short circuit then skips the recognition; a loaded
    // image whose recognition failed is still released below.
    if (image == 0 || zqDiscernBarcode(image, 0) != 0) {
        if (image != 0)
            zqReleaseImage(image);
        if (log)
            log(QStringLiteral("-----NULL == image 000------"));
        return false;
    }
    zqReleaseImage(image);
    // The count and data calls take no handle, so the results are read after the image is
    // released.
    const int count = zqGetBarcodeCount();
    for (int k = 0; k < count; ++k) {
        BarcodeRecord r;
        r.imagePath = imagePath;
        // Called without a buffer it gives the length; the buffer gets one more character for the
        // terminator, and the resize cuts it to what was copied.
        const int length = zqGetBarcodeData(k);
        if (length < 1) {
            if (log)
                log(QString::asprintf("Serial number%d:Failed to obtain barcode data", k));
        } else {
            std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
            const int copied = zqGetBarcodeData(k, buffer.data(), length + 1);
            buffer.resize(static_cast<std::size_t>(std::max(0, copied)));
            r.text = QString::fromStdWString(buffer).left(kMaxTextChars);
        }
        r.time = QDateTime::currentDateTime();
        // A code without readable data is kept with empty text, so it still gets its row in the
        // report.
        records.push_back(std::move(r));
    }
    return true;
}

QByteArray ReportText(const std::vector<BarcodeRecord>& records) {
    QString text = QStringLiteral("Num\tTime\tBarcode Info\tImage Path\r\n");
    int n = 1;
    for (const BarcodeRecord& r : records) {
        const QDateTime& t = r.time;
        // The last three values go in with one arg call, so a barcode text holding "%4" is not
        // taken for a place marker.
        text += QStringLiteral("%1\t%2\t%3\t%4\r\n")
                    .arg(n++)
                    .arg(QString::asprintf("[%04d-%02d-%02d %02d:%02d:%02d]", t.date().year(), t.date().month(),
                                           t.date().day(), t.time().hour(), t.time().minute(), t.time().second()),
                         r.text, QDir::toNativeSeparators(r.imagePath));
    }
    bool loss = false;
    return xmlEncodeText(text, XmlCodePage_GB18030, &loss);
}

bool WriteReport(const QString& path, const std::vector<BarcodeRecord>& records) {
    return !path.isEmpty() && WriteFileAtomically(path, ReportText(records));
}

}  // namespace fs::barcode

// ---- the page list's command and job ----------------------------------------------------------

void CDlg_FileList::OnBarcodeRecognition() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !CurrentItem() || !CheckItemsForExport(QString()))
        return;
    // Cleared first, so that a cancelled choice leaves no path from an earlier run.
    m_strBarcodeFile.clear();
    fs::SaveFileRequest request;
    request.owner = main;
    request.filter = QStringLiteral("Excel Files(*.xls);;All Files(*.*)");
    // The dialog adds the extension before it asks about an existing file.
    request.defaultSuffix = QStringLiteral("xls");
    const QString chosen = fs::chooseSaveFile(request);
    if (chosen.isEmpty())
        return;
    m_strBarcodeFile = fs::barcode::ReportPath(chosen);
    CDlg_Waitting wait(main);
    wait.SetWaittingMode(WMode_Barcode, 1, 1, 0, 0, 0);
    wait.DoModal();
}

int CDlg_FileList::ProcessBarcodeRecognition(fs::CWaitJob& job) {
    const auto log = [&job](const QString& line) {
        if (job.m_pServices && job.m_pServices->Log)
            job.m_pServices->Log(line);
    };
    if (zqInitBarcode() != 0) {
        zqWriteInfo(2, "[%s][%s]", "CDlg_FileList::ProcessBarcodeRecognition", "Init Barcode Failed.");
        return 9;
    }
    int code = 0;
    std::vector<fs::PageSnapshot> pages;
    QString reportPath;
    // A return in here leaves only the lambda, so code carries the outcome out; the pages are
    // copied because the loop below runs after it.
    fs::onGui([&] {
        const CVorlenDlg* main = fs::mainWnd();
        const CBookNode* node = main ? main->m_dlgTree.GetSelectedNode() : nullptr;
        reportPath = m_strBarcodeFile;
        if (!node) {
            code = 1;
            return;
        }
        const std::optional<fs::BookSnapshot> book = fs::SnapshotBook(node, main->m_config.GetOutputDir());
        if (!book) {
            code = 2;
            return;
        }
        if (book->pages.empty()) {
            code = 6;
            return;
        }
        pages = book->pages;
    });
    if (code != 0)
        return code;
    std::vector<fs::barcode::BarcodeRecord> records;
    for (const fs::PageSnapshot& p : pages) {
        // Cancel takes effect between pages, and what was read so far is dropped without a report.
        if (job.m_bCancel.load())
            return 10;
        if (!p.bChecked || p.strSourcePath.isEmpty())
            continue;
        // The result is ignored: a page that cannot be read is logged and the next one follows.
        fs::barcode::ReadPageBarcodes(p.strSourcePath, records, log);
    }
    if (records.empty()) {
        fs::onGui([this, &job] { ShowTooltipBox(job.m_texts.m_strMessageBox_BarcodeIdentificationFailure); });
        return 7;
    }
    if (!fs::barcode::WriteReport(reportPath, records)) {
        log(QStringLiteral("The barcode report could not be written: %1").arg(reportPath));
        if (job.m_ask)
            job.m_ask(job.m_texts.m_strMessageBox_Error,
                      QStringLiteral("The report could not be written:\n%1").arg(QDir::toNativeSeparators(reportPath)),
                      false, 1);
        return 8;
    }
    job.PostResultFile(reportPath);
    return 0;
}
