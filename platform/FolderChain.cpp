/*
 * Reaches a folder below a root by opening one name at a time, so that a symbolic link on the way
 * makes the walk fail. A path is first split into names by comparing cleaned text, without looking
 * at links; each name is then opened relative to the folder before it. The result owns its
 * descriptor, through which the entries can be listed.
 */
#include "platform/FolderChain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs {

// Without the self check, reset() would close the very descriptor being moved.
UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
        reset();
        m_fd = o.release();
    }
    return *this;
}

int UniqueFd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int noFollowFolderFlags() { return O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC; }

QString cleanAbsolutePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QStringList namesBelow(const QString& root, const QString& path) {
    if (root.trimmed().isEmpty() || path.trimmed().isEmpty())
        return {};
    const QString r = cleanAbsolutePath(root);
    const QString p = cleanAbsolutePath(path);
    // The closing slash keeps siblings out: with root /data/lib, /data/lib2/a gives nothing, while
    // /data/lib/a/b gives "a" and "b".
    const QString prefix = r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/');
    if (!p.startsWith(prefix) || p.size() == prefix.size())
        return {};
    return p.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

UniqueFd openFolderChain(const QString& root, const QStringList& names, int* error,
                         qsizetype* failedAt) {
    UniqueFd fd(::open(QFile::encodeName(cleanAbsolutePath(root)).constData(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int err = fd.valid() ? 0 : errno;
    qsizetype at = -1;
    for (qsizetype i = 0; i < names.size() && fd.valid(); ++i) {
        // O_NOFOLLOW guards just the last component of a path, so each entry must be a single
        // name.
        const int next = ::openat(fd.get(), QFile::encodeName(names[i]).constData(), noFollowFolderFlags());
        err = next < 0 ? errno : 0;
        at = i;
        // errno is read before this assignment closes the parent folder. A failed open stores -1
        // here, which ends the loop with `at` on the failing name.
        fd = UniqueFd(next);
    }
    if (error)
        *error = err;
    if (failedAt)
        *failedAt = fd.valid() ? -1 : at;
    return fd;
}

QStringList folderEntryNames(int dirFd, bool* ok) {
    QStringList names;
    if (ok)
        *ok = false;
    // The listing reads through its own descriptor, so that dirFd stays where it is.
    const int listFd = ::dup(dirFd);
    DIR* list = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    while (const dirent* e = ::readdir(list)) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0)
            names << QFile::decodeName(n);
    }
    ::closedir(list);
    if (ok)
        *ok = true;
    return names;
}

}  // namespace fs
