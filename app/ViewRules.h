#pragma once
// What the caption close button does in each view, and the view it leaves the window in.

#include "app/ViewMode.h"

#include <QString>

namespace fs {

enum class CloseAction {
    BackToCamera,           // browse view: the camera panels come back
    ConfirmExit,            // camera view: ask, and end the program on OK
    HideHomeAndConfirmExit, // single-page view: hide the main-page button, then ask
    ExitAssist,             // assisted processing ends
    VideoNotice,            // recording goes on; only a notice
    LeaveAutoScan,          // page-turn scanning ends
    Nothing,                // file import and unknown views
};

struct CloseRule {
    CloseAction action;
    int viewAfter;  // the view mode written at the end; -1 leaves it unchanged
};

CloseRule closeRule(int viewMode);

// The caption of the assist view: the main caption and the correction-mode text, and for a
// page the page list's name prefix and the page's number in the list (from 1) as four digits.
// index is the page's row, -1 for none.
QString assistCaption(const QString& caption, const QString& correctMode, const QString& prefix,
                      int index);

}  // namespace fs
