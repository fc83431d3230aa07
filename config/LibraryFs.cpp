#include "config/LibraryFs.h"

#include "platform/FileReplace.h"
#include "platform/FolderChain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs {

namespace {

using Fd = UniqueFd;

const int kDirFlags = noFollowFolderFlags();

// The chain of folders below root; `missing` tells whether a failure was a missing folder.
Fd openDirChain(const QString& root, const QStringList& names, bool* missing = nullptr) {
    int err = 0;
    Fd fd = openFolderChain(root, names, &err);
    if (missing)
        *missing = !fd.valid() && err == ENOENT;
    return fd;
}

// Deletes the contents of the open folder dirFd (and with removeFolders the sub-folders).
bool deleteContents(int dirFd, bool removeFolders) {
    const int dupFd = ::dup(dirFd);
    if (dupFd < 0)
        return false;
    DIR* dir = ::fdopendir(dupFd);
    if (!dir) {
        ::close(dupFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    ::closedir(dir);

    for (const std::string& n : names) {
        struct stat st {};
        if (::fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;  // gone meanwhile
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            Fd sub(::openat(dirFd, n.c_str(), kDirFlags));
            if (!sub.valid() || !deleteContents(sub.get(), removeFolders))
                return false;
            sub.reset();
            if (removeFolders && ::unlinkat(dirFd, n.c_str(), AT_REMOVEDIR) != 0)
                return false;
        } else if (::unlinkat(dirFd, n.c_str(), 0) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsStrictlyInside(const QString& root, const QString& path) {
    const QStringList names = namesBelow(root, path);
    if (names.isEmpty())
        return false;
    bool missing = false;
    const Fd parent = openDirChain(root, names.mid(0, names.size() - 1), &missing);
    if (!parent.valid())
        return missing;  // a missing path has no link in it
    struct stat st {};
    if (::fstatat(parent.get(), QFile::encodeName(names.last()).constData(), &st,
                  AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return !S_ISLNK(st.st_mode);
}

bool DeleteDirectoryInside(const QString& root, const QString& folder, bool removeFolder) {
    const QStringList names = namesBelow(root, folder);
    if (names.isEmpty())
        return false;
    bool missing = false;
    const Fd parent = openDirChain(root, names.mid(0, names.size() - 1), &missing);
    if (!parent.valid())
        return missing && !removeFolder;
    const QByteArray last = QFile::encodeName(names.last());
    const int dirFd = ::openat(parent.get(), last.constData(), kDirFlags);
    if (dirFd < 0)
        return errno == ENOENT && !removeFolder;
    Fd dir(dirFd);
    if (!deleteContents(dir.get(), removeFolder))
        return false;
    dir.reset();
    return !removeFolder || ::unlinkat(parent.get(), last.constData(), AT_REMOVEDIR) == 0;
}

bool MoveDirectoryInside(const QString& root, const QString& from, const QString& to) {
    const QStringList src = namesBelow(root, from);
    const QStringList dst = namesBelow(root, to);
    if (src.isEmpty() || dst.isEmpty())
        return false;
    const Fd srcParent = openDirChain(root, src.mid(0, src.size() - 1));
    const Fd dstParent = openDirChain(root, dst.mid(0, dst.size() - 1));
    if (!srcParent.valid() || !dstParent.valid())
        return false;
    const QByteArray srcName = QFile::encodeName(src.last());
    const QByteArray dstName = QFile::encodeName(dst.last());
    struct stat st {};
    if (::fstatat(srcParent.get(), srcName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode))
        return false;
    if (::renameat2(srcParent.get(), srcName.constData(), dstParent.get(), dstName.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without RENAME_NOREPLACE.
    if (::fstatat(dstParent.get(), dstName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
        errno != ENOENT)
        return false;
    return ::renameat(srcParent.get(), srcName.constData(), dstParent.get(),
                      dstName.constData()) == 0;
}

FolderResult CreateDirectoryInside(const QString& root, const QString& folder, bool mustBeNew,
                                   const QStringList& subFolders) {
    const QStringList names = namesBelow(root, folder);
    if (names.isEmpty())
        return FolderResult::Outside;
    const QString top = cleanAbsolutePath(root);
    if (!QFileInfo(top).isDir() && !QDir().mkpath(top))
        return FolderResult::Failed;
    Fd parent;
    Fd dir(::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return FolderResult::Failed;
    bool madeLast = false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray name = QFile::encodeName(names[i]);
        const bool last = i + 1 == names.size();
        const bool made = ::mkdirat(dir.get(), name.constData(), 0777) == 0;
        if (!made && errno != EEXIST)
            return FolderResult::Failed;
        struct stat st {};
        if (!made && ::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            return FolderResult::ThroughLink;
        if (!made && last && mustBeNew)
            return FolderResult::Exists;
        Fd next(::openat(dir.get(), name.constData(), kDirFlags));
        if (!next.valid())
            return errno == ENOTDIR ? FolderResult::Exists : FolderResult::Failed;
        parent = std::move(dir);
        dir = std::move(next);
        madeLast = made;
    }
    for (const QString& sub : subFolders) {
        // Each sub-folder is reached from the new folder without following a link either.
        const QStringList parts = sub.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        Fd at(::dup(dir.get()));
        bool ok = at.valid() && !parts.isEmpty();
        for (qsizetype i = 0; ok && i < parts.size(); ++i) {
            const QByteArray part = QFile::encodeName(parts[i]);
            if (::mkdirat(at.get(), part.constData(), 0777) != 0 && errno != EEXIST)
                ok = false;
            else
                at = Fd(::openat(at.get(), part.constData(), kDirFlags));
            ok = ok && at.valid();
        }
        if (ok)
            continue;
        // Nothing half-made stays behind.
        if (madeLast && deleteContents(dir.get(), true)) {
            dir.reset();
            ::unlinkat(parent.get(), QFile::encodeName(names.last()).constData(), AT_REMOVEDIR);
        }
        return FolderResult::Failed;
    }
    return FolderResult::Done;
}

namespace {

// Whether the process that made a temporary may still be writing it.
bool processRuns(long long pid) {
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool isPlaceholderName(const QString& name) {
    static const QRegularExpression stamp(QStringLiteral("^[0-9]{8}_[0-9]{6}_[0-9]{3,4}\\.[A-Za-z0-9]{1,5}$"));
    return stamp.match(name).hasMatch();
}

}  // namespace

int SweepCrashedSaves(const QString& root, const QString& bookFolder, const QStringList& subFolders,
                      const QSet<QString>& named, const QDateTime& placeholdersBefore) {
    const QStringList bookNames = namesBelow(root, bookFolder);
    if (bookNames.isEmpty())
        return 0;
    int removed = 0;
    for (const QString& sub : subFolders) {
        const Fd dir = openDirChain(root, bookNames + sub.split(QLatin1Char('/'), Qt::SkipEmptyParts));
        if (!dir.valid())
            continue;
        const bool source = sub == QLatin1String("Source");
        const int listFd = ::dup(dir.get());
        DIR* list = listFd < 0 ? nullptr : ::fdopendir(listFd);
        if (!list) {
            if (listFd >= 0)
                ::close(listFd);
            continue;
        }
        QStringList names;
        while (const dirent* e = ::readdir(list))
            names << QFile::decodeName(e->d_name);
        ::closedir(list);
        for (const QString& name : names) {
            long long pid = 0;
            const bool temporary = isHiddenTemporaryName(name, &pid) && !processRuns(pid);
            const bool placeholder = source && isPlaceholderName(name) && !named.contains(name);
            if (!temporary && !placeholder)
                continue;
            const QByteArray n = QFile::encodeName(name);
            struct stat st {};
            if (::fstatat(dir.get(), n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (!temporary && (st.st_size != 0 ||
                               QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec) >= placeholdersBefore))
                continue;
            if (::unlinkat(dir.get(), n.constData(), 0) == 0)
                ++removed;
        }
    }
    return removed;
}

}  // namespace fs
