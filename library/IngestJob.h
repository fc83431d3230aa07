#pragma once
// The page list's record of the capture it is filing (FileListIngest.cpp).

#include "library/Dlg_FileList.h"
#include "library/PageIngest.h"
#include "platform/CapturedImage.h"

#include <QDateTime>
#include <QString>

#include <vector>

class CBookNode;

// One capture from its message to its pages.
struct CDlg_FileList::IngestJob {
    int addMode = 0;
    fs::CapturedImage image;
    CBookNode* book = nullptr;  // checked against the library before it is used again
    QString bookDir;
    QString bookText;
    int anchorId = -1;          // the current page when the capture arrived (insert, replace)
    std::vector<int> replaceIds;
    bool multiReplace = false;
    fs::ingest::CaptureParams params;
    QDateTime arrived;
    fs::ingest::IngestOutcome outcome;  // written by the worker
};

