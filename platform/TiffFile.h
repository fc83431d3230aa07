#pragma once
// A libtiff handle that owns its file and keeps libtiff's messages for itself instead of
// printing them: the last error text is there to be reported by the caller.

#include <QString>

#include <memory>

struct tiff;

namespace fs {

class TiffFile {
public:
    // mode as for TIFFOpen: "r" reads, "w" writes a new file (replacing what is there).
    TiffFile(const QString& path, const char* mode);
    ~TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    bool isOpen() const { return m_tif != nullptr; }
    tiff* handle() const { return m_tif; }
    // Closes the file (writing what is pending); false when libtiff reported an error on the
    // way, including earlier ones.
    bool close();
    // The last error libtiff reported for this file, empty when none.
    QString lastError() const;
    bool hadError() const;

    struct Messages;  // what libtiff reported, filled by its handlers

private:
    std::unique_ptr<Messages> m_messages;
    tiff* m_tif = nullptr;
};

}  // namespace fs
