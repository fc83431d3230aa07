#include "platform/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace fs {

namespace {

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

}  // namespace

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
    if (renameOnto(from, QFile::encodeName(target)))
        return true;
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

    bool ok = true;
    for (Step& s : steps) {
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
