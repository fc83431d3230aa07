/*
 * Maps a view mode to the action of the close button and the view that follows, and builds the
 * assist view's caption. Both are plain functions of their arguments; carrying out the action and
 * switching the view is left to the caller.
 */
#include "app/ViewRules.h"

namespace fs {

CloseRule closeRule(int viewMode) {
    switch (viewMode) {
    case ViewMode_Browse: return {CloseAction::BackToCamera, ViewMode_Camera};
    case ViewMode_Camera: return {CloseAction::ConfirmExit, -1};
    case ViewMode_Assist: return {CloseAction::ExitAssist, ViewMode_Browse};
    case ViewMode_VideoRecord: return {CloseAction::VideoNotice, ViewMode_Browse};
    case ViewMode_ImportFiles: return {CloseAction::Nothing, -1};
    case ViewMode_AutoScan: return {CloseAction::LeaveAutoScan, ViewMode_Browse};
    case ViewMode_SinglePage: return {CloseAction::HideHomeAndConfirmExit, -1};
    default: return {CloseAction::Nothing, -1};
    }
}

QString assistCaption(const QString& caption, const QString& correctMode, const QString& prefix,
                      int index) {
    QString text = caption + QStringLiteral("  -  ") + correctMode;
    // Row 4 with the prefix "P" adds "P0005"; a negative row leaves the caption without a page
    // part.
    if (index >= 0)
        text += QStringLiteral("  -  ") + prefix + QString::asprintf("%04d", index + 1);
    return text;
}

}  // namespace fs
