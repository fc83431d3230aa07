/*
 * Opens a TIFF with handlers of its own, so that libtiff's errors land in a Messages record per
 * file. The record is on the heap and outlives the handle, because TIFFClose can still report
 * errors into it.
 */
#include "platform/TiffFile.h"

#include <QFile>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace fs {

struct TiffFile::Messages {
    mutable std::mutex mutex;
    QString lastError;
    bool error = false;
};

namespace {

int keepError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* m = static_cast<TiffFile::Messages*>(user);
    char text[512];
    // Cuts a longer message to 511 characters and a final zero.
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::lock_guard lock(m->mutex);
    m->error = true;
    m->lastError = QString::fromLocal8Bit(module ? module : "libtiff") + QStringLiteral(": ") +
                   QString::fromLocal8Bit(text);
    // Nonzero marks the message as handled, which keeps libtiff's global handler from printing it
    // too.
    return 1;
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

TiffFile::TiffFile(const QString& path, const char* mode) : m_messages(std::make_unique<Messages>()) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, m_messages.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, nullptr);
    m_tif = TIFFOpenExt(QFile::encodeName(path).constData(), mode, options);
    TIFFOpenOptionsFree(options);
}

TiffFile::~TiffFile() { close(); }

bool TiffFile::close() {
    if (m_tif) {
        TIFFClose(m_tif);
        m_tif = nullptr;
    }
    // Read after closing, since the last writes may fail there. A second call just repeats the
    // answer.
    return !hadError();
}

QString TiffFile::lastError() const {
    std::lock_guard lock(m_messages->mutex);
    return m_messages->lastError;
}

bool TiffFile::hadError() const {
    std::lock_guard lock(m_messages->mutex);
    return m_messages->error;
}

}  // namespace fs
