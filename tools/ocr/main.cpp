// OCRProcess: see tools/ocr/OcrProgram.h. Ends early and leaves no document when it receives
// SIGTERM or SIGINT.

#include "tools/ocr/OcrProgram.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop.store(true); }

}  // namespace

int main(int argc, char** argv) {
    // Every engine runs on a thread of its own; Tesseract's OpenMP teams on top of them would only
    // compete for the same cores. The limit is read when the OpenMP runtime loads, so the program
    // starts itself again with it.
    if (!std::getenv("OMP_THREAD_LIMIT")) {
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        ::execv("/proc/self/exe", argv);
        // Not possible here: go on with the runtime as it is.
    }

    static_assert(std::atomic<bool>::is_always_lock_free);
    struct sigaction sa {};
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    QCoreApplication app(argc, argv);
    fs::ocrprogram::Environment env;
    if (const char* t = std::getenv("FOLIOSCRIBE_OCR_THREADS"))
        env.threads = std::atoi(t);
    env.out = [](const QByteArray& line) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fflush(stdout);
    };
    env.err = [](const QString& message) {
        std::fprintf(stderr, "OCRProcess: %s\n", message.toLocal8Bit().constData());
    };
    env.in = [] {
        QByteArray all;
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;)
            all.append(buf, static_cast<qsizetype>(n));
        return all;
    };
    env.stop = &g_stop;
    return fs::ocrprogram::run(QCoreApplication::arguments().mid(1), env);
}
