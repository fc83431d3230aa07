#pragma once
// Reaching a folder below a root one name at a time without following a symbolic link: the
// footing of every file-system operation that must stay inside the library.

#include <QString>
#include <QStringList>

namespace fs {

// A file descriptor that closes itself.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& o) noexcept : m_fd(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void reset();

private:
    int m_fd;
};

// open flags for a folder reached without following a link.
int noFollowFolderFlags();

// The absolute, cleaned form of a path (no "." or ".." left).
QString cleanAbsolutePath(const QString& path);

// The names from root down to path; empty when path is not strictly below root.
QStringList namesBelow(const QString& root, const QString& path);

// Opens root (which may itself be a link: it is the user's folder) and then each of `names`
// without following links. On failure *error (when given) holds the errno of the step that
// failed (ENOENT for a missing folder, ELOOP or ENOTDIR for a link or file on the way) and
// *failedAt the index in names of that step (-1: the root).
UniqueFd openFolderChain(const QString& root, const QStringList& names, int* error = nullptr,
                         qsizetype* failedAt = nullptr);

// The names in the open folder dirFd ("." and ".." left out); *ok (when given) says whether it
// could be listed.
QStringList folderEntryNames(int dirFd, bool* ok = nullptr);

}  // namespace fs
