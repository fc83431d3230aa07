/*
 * Carries out removals and renames of page files as one change that can be taken back. Remove only
 * moves a file to a name beside it, and each step that succeeds is recorded in m_steps. Commit
 * deletes the files set aside, while Undo renames everything back. The destructor calls Undo, so a
 * change that is never committed is reverted. A failed step records its path and returns false,
 * leaving the earlier steps in place for the caller to commit or undo.
 */
#include "library/PageFileChange.h"

#include "config/LibraryFs.h"
#include "platform/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

// Renames without ever replacing what has the new name.
bool renameNoReplace(const QString& from, const QString& to) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors are final, among them the one for a target that exists.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the test and the rename are two steps there.
    if (pathEntryExists(to))
        return false;
    return ::rename(src.constData(), dst.constData()) == 0;
}

}  // namespace

bool pathEntryExists(const QString& path) {
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as an entry.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

namespace {

// A page's file is a file or a link; a folder (a book's own, say) or a device never is.
bool isFileOrLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

}  // namespace

PageFileChange::PageFileChange(QString libraryRoot) : m_strRoot(std::move(libraryRoot)) {}

PageFileChange::~PageFileChange() { Undo(); }

PageFileChange::PageFileChange(PageFileChange&& other) noexcept
    : m_strRoot(std::move(other.m_strRoot)), m_steps(std::move(other.m_steps)),
      m_strFailed(std::move(other.m_strFailed)) {
    // The source must hold no steps, or its destructor would undo what now belongs to this object.
    other.m_steps.clear();
}

PageFileChange& PageFileChange::operator=(PageFileChange&& other) noexcept {
    if (this != &other) {
        // The steps held so far are reverted before they are overwritten, since nothing could take
        // them back afterwards.
        Undo();
        m_strRoot = std::move(other.m_strRoot);
        m_steps = std::move(other.m_steps);
        m_strFailed = std::move(other.m_strFailed);
        other.m_steps.clear();
    }
    return *this;
}

bool PageFileChange::Allowed(const QString& path) const {
    // The folder holding the file is tested: with the root /lib, /lib/book/1.jpg is allowed and
    // /lib/1.jpg is not. A path ending in a slash has no file name and is refused.
    const QFileInfo info(path);
    return !m_strRoot.isEmpty() && !info.fileName().isEmpty() &&
           IsStrictlyInside(m_strRoot, info.path());
}

bool PageFileChange::Remove(const QString& path) {
    // A file that is already gone counts as removed and leaves no step to undo.
    if (path.isEmpty() || !pathEntryExists(path))
        return true;
    if (!Allowed(path) || !isFileOrLink(path)) {
        m_strFailed = path;
        return false;
    }
    const QString aside = setAsideNameBeside(path);
    if (aside.isEmpty() || !renameNoReplace(path, aside)) {
        m_strFailed = path;
        return false;
    }
    m_steps.push_back({path, aside, true});
    return true;
}

bool PageFileChange::Rename(const QString& from, const QString& to) {
    if (from.isEmpty() || !pathEntryExists(from))
        return true;
    if (!Allowed(from) || !Allowed(to) || !isFileOrLink(from) || !renameNoReplace(from, to)) {
        m_strFailed = from;
        return false;
    }
    m_steps.push_back({from, to, false});
    return true;
}

bool PageFileChange::Commit() {
    bool all = true;
    for (const Step& s : m_steps) {
        // Plain renames are final already; only files set aside are deleted. One that has vanished
        // is no failure, and the loop goes on after an error.
        if (s.setAside && ::unlink(QFile::encodeName(s.to).constData()) != 0 && errno != ENOENT) {
            m_strFailed = s.to;
            all = false;
        }
    }
    // Cleared even after a failure, so a commit cannot be undone.
    m_steps.clear();
    return all;
}

void PageFileChange::Undo() {
    // The last step goes first: after removing a and renaming b to a, the name a must be free
    // again before the old a can return to it.
    for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
        renameNoReplace(it->to, it->from);
    m_steps.clear();
}

}  // namespace fs
