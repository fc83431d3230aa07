#pragma once
// The work of the OCR program: reads its argument list (the image list from its standard input
// when the list's field says so), recognises the listed images in the listed languages with one
// engine per core and writes one document (".doc" as RTF, ".xlsx", ".txt" as UTF-8, ".pdf"
// searchable), reporting progress lines on the way.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace fs::ocrprogram {

struct Environment {
    int threads = 0;                                 // engines; 0: one per core
    std::function<void(const QByteArray&)> out;      // standard output
    std::function<void(const QString&)> err;         // standard error, one message per call
    std::function<QByteArray()> in;                  // all of standard input
    const std::atomic<bool>* stop = nullptr;         // set when the program is asked to end
};

// Runs the program on its arguments (without the program name); returns its exit code.
int run(const QStringList& args, const Environment& env);

// The exit code of a run that was asked to stop.
constexpr int kExitStopped = 128 + 15;

}  // namespace fs::ocrprogram
