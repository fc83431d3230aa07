/*
 * Asks for existing files through the installed chooser or, without one, Qt's file dialog. The
 * chooser is copied under the mutex and called after its release, so the lock is not held while
 * the user decides. The start folder is resolved first, and the first chosen file is remembered
 * afterwards.
 */
#include "ui/OpenFilesDialog.h"

#include "platform/OnGui.h"
#include "ui/ChooserStart.h"

#include <QFileDialog>

#include <mutex>

namespace fs {

namespace {

std::mutex& openFilesHookMutex() {
    static std::mutex m;
    return m;
}
OpenFilesChooser& openFilesChooserRef() {
    static OpenFilesChooser c;
    return c;
}

QStringList systemChooser(const OpenFilesRequest& r) {
    QFileDialog dlg(r.owner, r.title, r.startFolder, r.filter);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

}  // namespace

void setOpenFilesChooser(OpenFilesChooser chooser) {
    std::lock_guard lock(openFilesHookMutex());
    openFilesChooserRef() = std::move(chooser);
}

QStringList chooseOpenFiles(const OpenFilesRequest& request) {
    OpenFilesChooser chooser;
    {
        std::lock_guard lock(openFilesHookMutex());
        chooser = openFilesChooserRef();
    }
    return onGui([&]() {
        OpenFilesRequest r = request;
        r.startFolder = chooserStartPath(request.startFolder);
        const QStringList chosen = chooser ? chooser(r) : systemChooser(r);
        // After a cancel the list is empty and value(0) gives an empty string rather than reading
        // out of range.
        rememberChosenFile(chosen.value(0));
        return chosen;
    });
}

}  // namespace fs
