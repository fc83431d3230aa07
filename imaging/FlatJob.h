#pragma once
// What a flattening of the page view works with: the program's state it reads, taken on the GUI
// thread when it starts, the files of the page it makes, and the job record its worker takes.

#include "app/ViewMode.h"
#include "config/SettingValues.h"

#include <QString>

#include <cstdint>

class CLogFile;

namespace fs::flat {

// The program's state a flattening reads, as it was when the flattening started.
struct FlatContext {
    bool bValid = false;            // false: there is no main window
    QString strWhole;               // the page view's whole image: the page's source file
    int nViewMode = ViewMode_Browse;
    QString strSourceDir;           // the selected book's Source and Processed folders, with '/'
    QString strProcessedDir;
    CSettingValues settings;
    // The current page of the page list, when there is one.
    bool bCurPage = false;
    int nCurScanPaperType = 0;
    int nCurColorMode = 0;
    // The capture settings.
    int nCapturePaperType = 0;
    int nCaptureClrMode = 0;
    int nAddMode = 3;
    bool bDeskew = false;
    bool bMultiDeskew = false;
    // The camera and the capture under way.
    bool bCaptureFlag = false;
    bool bImageMerge = false;
    int nRotateAngle = 0;
    int nDevType = 0;
    int hView = 0;                  // the page view's selected view
    CLogFile* pLog = nullptr;       // the program's log (it outlives every flattening)

    // A line in the program's log.
    void Log(const QString& line) const;

    // The settings the flattening passes on.
    int Block() const;              // the black-and-white block (threshold setting, 1..100 or 51)
    int PageOrder() const;
    bool RemoveEdge() const;
    bool KeepLeft() const;
    bool KeepRight() const;
    bool BlankCheck() const;        // blank-page check with both pages kept
    bool ColorPicture() const;
    // The capture colour-mode setting as an ImgColorMode (-1 when it names none).
    int CaptureSettingColorMode() const;
};

// The files a flattening makes of a source file: the processed pages, the copies beside the
// source (where colour-mode changes start from) and the thumbnails. A name is the source's file
// name without its extension, "_left" or "_right", and the extension.
struct FlatNames {
    QString left, right;
    QString srcLeft, srcRight;
    QString thumbLeft, thumbRight;
};
FlatNames flatNames(const QString& source, const QString& sourceDir, const QString& processedDir);

// The thumbnail of a processed page in the KVThumbnail folder beside it; with
// bApplyCaptureMode the page is first turned into the capture colour mode of c (brought back to
// its size only for pages kept as captured). False for a missing page or a thumbnail not written.
bool processedThumbnail(const QString& path, bool bApplyCaptureMode, const FlatContext& c);

// Turns a page file into a colour mode (nothing for colour or a missing file): black and white
// with the threshold setting's block, the page brought back to its size. Failures are logged.
void applyColorMode(const FlatContext& c, const QString& path, int mode);

// Writes the resolution of the settings into a file unless both values are 96 dpi.
void stampResolution(const QString& path, const CSettingValues& settings);

}  // namespace fs::flat

// The job record of a flattening on the page view's worker.
struct FlattenJob {
    QString m_strSrc;
    QString m_strLeft;
    QString m_strRight;
    int m_nOutputFormat = 2;
    std::uint8_t m_bRemoveFinger = 0;
    std::uint8_t m_bDoublePage = 0;
    std::uint8_t m_bExtra1 = 0;
    std::uint8_t m_bSeal = 0;
    std::uint8_t m_bExtra2 = 0;
    fs::flat::FlatContext context;
};
