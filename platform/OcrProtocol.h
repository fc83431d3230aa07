#pragma once
// How the OCR program and the program that starts it talk: the six fields of its argument list,
// the progress lines it writes on its standard output and its exit codes.
//
// Arguments: caption, languages ("English,ChinesePRC"), output file, image count, image folder
// (ending with a separator), image files relative to that folder each followed by ','. Fields are
// passed as they are; nothing in them is escaped. The image list may be long (one argument is
// limited to 128 KiB on Linux): the program is given kListOnInput in its place and reads the list
// from its standard input, as UTF-8.
// Progress: one line "progress N" (N 0 to 100) at a time; 99 means the document is being saved.
// Anything else on the standard output is not progress.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace fs::ocrproto {

constexpr int kFieldCount = 6;
// The sixth field when the image list comes on standard input.
inline constexpr char kListOnInput[] = "-";
constexpr int kSavingPercent = 99;

enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 1,        // the argument list is malformed
    kExitLanguage = 2,     // a language is unknown or its recognition data is missing
    kExitImage = 3,        // an image cannot be read
    kExitRecognition = 4,  // recognition failed
    kExitWrite = 5,        // the document cannot be written
};

// What the arguments carry.
struct Request {
    QString caption;
    QString languages;
    QString outputFile;
    QString folder;
    QStringList files;  // relative to folder, in page order

    QStringList images() const;  // folder + each file
};

// The argument list of a request (without the program); its image list is listInput(r).
QStringList buildArguments(const Request& r);
// The image list of a request, for the program's standard input.
QByteArray listInput(const Request& r);
// Reads an argument list; the image list is the sixth field, or what readInput gives (the
// program's standard input) when that field is kListOnInput. nullopt with the reason in *error
// when it is malformed: a field count other than six, a count that is not a positive decimal or
// does not match the files, an empty folder or file name, a list without its closing ','.
std::optional<Request> parseArguments(const QStringList& args,
                                      const std::function<QByteArray()>& readInput,
                                      QString* error);

// "progress N\n".
QByteArray progressLine(int percent);
// The percentage of a progress line (without its line end); nullopt for anything else, read
// strictly: exactly "progress ", then 0 to 100 in decimal without sign or leading zeros.
std::optional<int> parseProgressLine(const QByteArray& line);

// A short description of an exit code for logs and messages.
QString exitCodeText(int code);

}  // namespace fs::ocrproto
