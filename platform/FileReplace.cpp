#include "platform/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <fcntl.h>

namespace fs {

namespace {

std::mutex& syncMutex() {
    static std::mutex m;
    return m;
}

FileSync& currentSync() {
    static FileSync sync;
    return sync;
}

bool syncFd(int fd) {
    FileSync sync;
    {
        std::lock_guard<std::mutex> lock(syncMutex());
        sync = currentSync();
    }
    return sync ? sync(fd) : ::fsync(fd) == 0;
}

// Flushes a file, or a folder with the names in it.
bool flushPath(const QByteArray& path, bool folder) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = syncFd(fd);
    return ::close(fd) == 0 && ok;
}

QByteArray folderOf(const QByteArray& path) {
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
}

bool renameOnto(const QByteArray& from, const QByteArray& to) {
    return std::rename(from.constData(), to.constData()) == 0;
}

bool existsNotFolder(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool existsAtAll(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

QString realTarget(const QString& target) {
    const QFileInfo fi(target);
    if (fi.isSymLink()) {
        const QString dest = fi.symLinkTarget();
        if (!dest.isEmpty())
            return dest;
    }
    return fi.absoluteFilePath();
}

// Creates an empty temporary file beside the target with the target's permissions; returns its
// path or empty.
QString createTempBeside(const QString& target) {
    struct stat st {};
    const bool hasTarget = ::stat(QFile::encodeName(target).constData(), &st) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = hiddenNameBeside(target);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        if (hasTarget && S_ISREG(st.st_mode))
            (void)::fchmod(fd, st.st_mode & 07777);
        ::close(fd);
        return path;
    }
    return {};
}

}  // namespace

FileSync setFileSync(FileSync sync) {
    std::lock_guard<std::mutex> lock(syncMutex());
    FileSync previous = std::move(currentSync());
    currentSync() = std::move(sync);
    return previous;
}

QString hiddenNameBeside(const QString& path) {
    static std::atomic<unsigned> counter{0};
    const QFileInfo fi(path);
    for (;;) {
        const QString name = QStringLiteral("%1/.~%2-%3~%4")
                                 .arg(fi.absolutePath())
                                 .arg(::getpid())
                                 .arg(counter.fetch_add(1))
                                 .arg(fi.fileName());
        if (!existsAtAll(QFile::encodeName(name)))
            return name;
    }
}

bool replaceWithFinished(const QString& finished, const QString& target) {
    const QByteArray from = QFile::encodeName(finished);
    const QByteArray to = QFile::encodeName(target);
    if (flushPath(from, false) && renameOnto(from, to)) {
        // The new name reaches the disk with its folder. The file is in place whatever that
        // flush says: the old contents are gone.
        flushPath(folderOf(to), true);
        return true;
    }
    std::remove(from.constData());
    return false;
}

bool replaceAllWithFinished(const std::vector<std::pair<QString, QString>>& files) {
    struct Step {
        QByteArray finished, target, aside;
        bool setAside = false;
        bool placed = false;
    };
    std::vector<Step> steps;
    steps.reserve(files.size());
    for (const auto& [finished, target] : files)
        steps.push_back({QFile::encodeName(finished), QFile::encodeName(target), {}, false, false});

    // Every new file is on disk before any old one is moved.
    bool ok = true;
    for (const Step& s : steps)
        ok = ok && flushPath(s.finished, false);
    for (Step& s : steps) {
        if (!ok)
            break;
        if (!existsNotFolder(s.target))
            continue;
        s.aside = QFile::encodeName(hiddenNameBeside(QFile::decodeName(s.target)));
        if (!renameOnto(s.target, s.aside)) {
            ok = false;
            break;
        }
        s.setAside = true;
    }
    for (Step& s : steps) {
        if (!ok)
            break;
        ok = renameOnto(s.finished, s.target);
        s.placed = ok;
    }
    if (ok) {
        // The new names reach the disk with their folders (the files are in place whatever
        // that flush says).
        std::set<QByteArray> folders;
        for (const Step& s : steps)
            folders.insert(folderOf(s.target));
        for (const QByteArray& folder : folders)
            flushPath(folder, true);
    }
    for (Step& s : steps) {
        if (!ok) {
            // Put the old file back (replacing ours in one step), or take ours away. A set-aside
            // copy that cannot go back stays where it is rather than being lost.
            if (s.setAside)
                renameOnto(s.aside, s.target);
            else if (s.placed)
                std::remove(s.target.constData());
        } else if (s.setAside) {
            std::remove(s.aside.constData());
        }
        if (!s.placed)
            std::remove(s.finished.constData());
    }
    return ok;
}

bool SaveFileAtomically(const QString& target,
                        const std::function<bool(const QString& tempPath)>& write) {
    if (target.isEmpty())
        return false;
    const QString real = realTarget(target);
    const QString temp = createTempBeside(real);
    if (temp.isEmpty())
        return false;
    if (!write(temp)) {
        std::remove(QFile::encodeName(temp).constData());
        return false;
    }
    return replaceWithFinished(temp, real);
}

bool SaveFilesAtomically(const std::vector<std::pair<QString, FileWriter>>& files) {
    std::vector<std::pair<QString, QString>> finished;  // temporary -> real target
    const auto dropAll = [&finished] {
        for (const auto& f : finished)
            std::remove(QFile::encodeName(f.first).constData());
        return false;
    };
    for (const auto& [target, write] : files) {
        if (target.isEmpty())
            return dropAll();
        const QString real = realTarget(target);
        const QString temp = createTempBeside(real);
        if (temp.isEmpty())
            return dropAll();
        finished.emplace_back(temp, real);
        if (!write(temp))
            return dropAll();
    }
    return finished.empty() || replaceAllWithFinished(finished);
}

bool WriteFileAtomically(const QString& target, const QByteArray& data) {
    return SaveFileAtomically(target, [&data](const QString& temp) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        if (f.write(data) != data.size())
            return false;
        if (!f.flush())
            return false;
        f.close();
        return f.error() == QFileDevice::NoError;
    });
}

PlaceResult placeAsNew(const QString& finished, const QString& target) {
    const QByteArray from = QFile::encodeName(finished);
    const QByteArray to = QFile::encodeName(target);
    const auto failed = [&from] {
        std::remove(from.constData());
        return PlaceResult::Failed;
    };
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return PlaceResult::Placed;
    if (errno == EEXIST)
        return PlaceResult::TargetExists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return failed();
    // The file system cannot rename without replacing: a hard link cannot replace either.
    if (::link(from.constData(), to.constData()) == 0) {
        std::remove(from.constData());
        return PlaceResult::Placed;
    }
    if (errno == EEXIST)
        return PlaceResult::TargetExists;
    // Nor link (FAT): test, then rename.
    if (existsAtAll(to))
        return PlaceResult::TargetExists;
    return renameOnto(from, to) ? PlaceResult::Placed : failed();
}

}  // namespace fs
