/*
 * Fills the export slots of the wait-job services with closures over the configuration, and opens
 * the dialogs that lead to an export. The two job slots build a CExportJob for each call, from
 * default hooks in which storing the folder and choosing the books are replaced. The part slot
 * runs a dialog and hands back its result code.
 */
#include "output/ExportServices.h"

#include "app/Dlg_Waitting.h"
#include "app/WaitJobServices.h"
#include "config/AppConfig.h"
#include "output/Dlg_ExportChoice.h"
#include "output/ExportJob.h"
#include "output/ExportTypes.h"

namespace fs {

void WireExportServices(WaitJobServices& s, CAppConfig& config,
                        std::function<CBookNode*()> selectedBook) {
    const auto hooks = [&config] {
        ExportHooks h = ExportHooks::defaults();
        h.StoreExportDirectory = [&config](const QString& value) {
            config.m_settings.m_strExportSetting_ExportDirectory = value;
        };
        h.ChooseBooks = [&config]() -> std::optional<std::vector<ChosenBook>> {
            CDlg_ExportBooks dlg(nullptr, config.GetRoot(), config.GetOutputDir(), config.m_texts);
            if (dlg.DoModal() != IDOK)
                return std::nullopt;
            return dlg.Chosen();
        };
        return h;
    };
    s.Export = [hooks](CWaitJob& job, bool bAll) { return CExportJob(job, hooks()).Export(bAll); };
    s.ExportNodes = [hooks](CWaitJob& job) { return CExportJob(job, hooks()).ExportNodes(); };
    // s is captured by reference inside its own member, so s must stay at its address while this
    // closure can be called.
    s.ExportPartDialog = [&s, &config, selectedBook = std::move(selectedBook)] {
        CBookNode* book = selectedBook ? selectedBook() : nullptr;
        // A missing callback, no selection and a node that is not a book look like a cancelled
        // dialog to the caller.
        if (!book || book->m_nType != NodeType_Book)
            return IDCANCEL;
        CDlg_ExportPart dlg(nullptr, book, config.m_texts);
        const int result = dlg.DoModal();
        // The chosen pages are the checked ones now: the page list shows them so.
        if (result == IDOK && s.RepaintPageList)
            s.RepaintPageList();
        return result;
    };
}

void RunExportWaitJob(int mode) {
    CDlg_Waitting dlg;
    dlg.SetWaittingMode(mode, 1, 1, 0, 0, 0);
    dlg.DoModal();
}

void OpenExportSettings(CAppConfig& config, ExportDialogHooks hooks) {
    config.m_settings.m_strExportSetting_ExportType = QString::asprintf("%d", ExportType_Image);
    // Saved before the dialog opens, so the image type is kept even when the user cancels.
    config.m_settings.Save();
    if (!hooks.StartExport)
        hooks.StartExport = [] { RunExportWaitJob(WMode_ExportSelected); };
    CDlg_Export dlg(nullptr, config, std::move(hooks));
    dlg.DoModal();
}

}  // namespace fs
