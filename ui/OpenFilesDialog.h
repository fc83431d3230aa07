#pragma once
// Asks the user for existing files to read (several at once). Tests and scripted runs put their
// own chooser in place of the system's dialog.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace fs {

struct OpenFilesRequest {
    QWidget* owner = nullptr;
    QString title;
    QString startFolder;  // empty: chooserStartFolder()
    QString filter;       // "Image File (*.jpeg *.jpg *.png *.bmp);;Jpeg File (*.jpeg)"
};

// Returns the chosen files in the order the chooser gives them; empty when the user cancelled.
using OpenFilesChooser = std::function<QStringList(const OpenFilesRequest&)>;
// Replaces the chooser (an empty function restores the system one).
void setOpenFilesChooser(OpenFilesChooser chooser);
// Asks on the GUI thread and waits; safe from any thread. Empty when cancelled.
QStringList chooseOpenFiles(const OpenFilesRequest& request);

}  // namespace fs
