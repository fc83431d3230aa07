#pragma once
// The views of the main window (CVorlenDlg::m_nViewMode).

enum ViewMode : int {
    ViewMode_Browse = 0,       // the book's pages in the page view
    ViewMode_Camera = 1,       // the live camera view with the capture tool bar
    ViewMode_Assist = 2,       // assisted processing, one page at a time
    ViewMode_VideoRecord = 3,  // a video is being recorded
    ViewMode_ImportFiles = 4,  // files or a folder are being imported
    ViewMode_AutoScan = 5,     // automatic page-turn scanning
    ViewMode_SinglePage = 6,   // one page of a spread alone
};
