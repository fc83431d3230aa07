#pragma once
// Where the file and folder choosers open when their caller names no folder: the folder the user
// chose last in this run, else the program's own place for choices (the main window gives the
// library folder), else the user's home folder. Never the process's working directory. GUI
// thread.

#include <QString>

#include <functional>

namespace fs {

QString chooserStartFolder();
// A start path as given (a folder, or a folder and an offered name): absolute paths stay; a bare
// name goes into chooserStartFolder(); nothing gives chooserStartFolder() itself.
QString chooserStartPath(const QString& startPath);
// The user chose this folder, or this file (its folder counts): the next chooser opens there.
void rememberChosenFolder(const QString& folder);
void rememberChosenFile(const QString& file);
// The folder the choosers fall back to; an empty function: none.
void setChooserHomeFolder(std::function<QString()> home);
// Forgets the folder chosen last (tests).
void forgetChosenFolder();

}  // namespace fs
