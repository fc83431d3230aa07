#pragma once
// Asks the user for the name of a file to write. The system's save dialog asks before an
// existing file is chosen; tests and scripted runs put their own chooser in its place.

#include <QString>

#include <functional>

class QWidget;

namespace fs {

struct SaveFileRequest {
    QWidget* owner = nullptr;
    QString title;
    QString startPath;      // folder and offered name
    QString filter;         // "Pdf File (*.pdf)"
    QString defaultSuffix;  // added when the name has none: "pdf"
};
// Returns the chosen path, or an empty string when the user cancelled.
using SaveFileChooser = std::function<QString(const SaveFileRequest&)>;
// Replaces the chooser (an empty function restores the system one).
void setSaveFileChooser(SaveFileChooser chooser);

// Asks on the GUI thread and waits; safe from any thread. Empty when cancelled.
QString chooseSaveFile(const SaveFileRequest& request);

}  // namespace fs
