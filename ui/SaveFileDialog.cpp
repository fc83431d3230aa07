/*
 * Asks for the path of a file to write, through the installed chooser or Qt's save dialog. The
 * chooser is copied under the mutex and runs on the GUI thread after the lock is released. Nothing
 * is written here; only the path is returned.
 */
#include "ui/SaveFileDialog.h"

#include "platform/OnGui.h"
#include "ui/ChooserStart.h"

#include <QFileDialog>

#include <mutex>

namespace fs {

namespace {

std::mutex& saveFileHookMutex() {
    static std::mutex m;
    return m;
}
SaveFileChooser& saveFileChooserRef() {
    static SaveFileChooser c;
    return c;
}

QString systemChooser(const SaveFileRequest& r) {
    QFileDialog dlg(r.owner, r.title, r.startPath, r.filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // With "pdf" as the suffix, a typed "report" comes back as "report.pdf".
    dlg.setDefaultSuffix(r.defaultSuffix);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles().value(0);
}

}  // namespace

void setSaveFileChooser(SaveFileChooser chooser) {
    std::lock_guard lock(saveFileHookMutex());
    saveFileChooserRef() = std::move(chooser);
}

QString chooseSaveFile(const SaveFileRequest& request) {
    SaveFileChooser chooser;
    {
        std::lock_guard lock(saveFileHookMutex());
        chooser = saveFileChooserRef();
    }
    return onGui([&]() {
        SaveFileRequest r = request;
        r.startPath = chooserStartPath(request.startPath);
        const QString chosen = chooser ? chooser(r) : systemChooser(r);
        // Also reached after a cancel, then with an empty string.
        rememberChosenFile(chosen);
        return chosen;
    });
}

}  // namespace fs
