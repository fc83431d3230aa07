#pragma once
// The jobs of the wait dialog and the record that selects one.

#include <QString>

#include <cstdint>

// The job a wait dialog runs; -1 runs nothing. Values without a name run nothing either.
enum WaittingMode : int {
    WMode_AutoFlat = 0,
    WMode_ImportFiles = 2,
    WMode_ImportFolder = 3,
    WMode_TreeImportFolder = 4,
    WMode_BatchFlat = 5,
    WMode_ShowText = 6,
    WMode_ExportSelected = 7,
    WMode_AutoCurve = 8,
    WMode_ExportNode = 9,
    WMode_ExportPart = 10,
    WMode_ExportAll = 11,
    WMode_Barcode = 12,
    WMode_ManualFlat = 13,
    WMode_Ocr = 15,
    WMode_WaitCamera = 16,
    WMode_FlatPreview = 17,
    WMode_SetPaperType = 18,
    WMode_ColorMode = 19,
    WMode_BatchColorMode = 20,
    WMode_BatchRotate = 21,
    WMode_BatchCrop = 22,
    WMode_BatchSCS = 23,
    WMode_BatchRefresh = 24,
    WMode_AutoFocusOn = 30,
};

// Passed by value to CDlg_Waitting::SetWaittingJob.
struct WaittingJobInfo {
    int nMode = -1;
    QString strParam1;
    QString strParam2;
    QString strParam3;
    int nParam1 = 0;
    int nParam2 = 0;
    int nParam3 = 0;
    int nParam4 = 0;
    int nParam5 = 0;
};

namespace fs {

// How a job ended, for the caller and the log; a failed or cancelled job is never a success.
enum class JobOutcome {
    None,          // nothing ran: no job for the mode, or nothing to work on
    Success,
    Failed,
    Cancelled,
    NotAvailable,  // the mode's operation is not part of this build
};

const char* jobOutcomeName(JobOutcome o);

// The name of a mode ("WMode_BatchRotate"), or an empty string for a value without a job.
const char* waittingModeName(int mode);

}  // namespace fs
