#pragma once
// A change to page files that happens whole or not at all: a deleted file is first set aside
// under a hidden name in its own folder (fs::setAsideNameBeside, which the start-up sweep gives
// back its name when a crash cuts the change short), a renamed file takes its new name only
// where nothing is in the way, and every step is undone in reverse order when a later step
// fails or when the save of Config.xml that follows fails. The files set aside are deleted only
// once the change is committed, so Config.xml and the book's folders never disagree about which
// files a page has.
//
// Every file must lie in a folder strictly inside the library root, reached without symbolic
// links; a file that is itself a link is moved as a link (what it points to is never touched).
// Anything else with a page file's name (a folder, a device) is refused. A file that is not there
// is skipped.

#include <QString>

#include <vector>

namespace fs {

class PageFileChange {
public:
    explicit PageFileChange(QString libraryRoot);
    // Undoes what was not committed.
    ~PageFileChange();
    PageFileChange(PageFileChange&& other) noexcept;
    PageFileChange& operator=(PageFileChange&& other) noexcept;
    PageFileChange(const PageFileChange&) = delete;
    PageFileChange& operator=(const PageFileChange&) = delete;

    // Takes the file away from its name. True when it is gone from there or was never there.
    bool Remove(const QString& path);
    // Gives the file `from` the name `to`, which must be free. True when it moved or `from`
    // was not there.
    bool Rename(const QString& from, const QString& to);
    // Deletes the files set aside; the change can no longer be undone. False when one of them
    // could not be deleted (it stays under its hidden name).
    bool Commit();
    // Puts every file back under its old name, last step first.
    void Undo();

    // The file a step refused, for the message to the user.
    QString FailedPath() const { return m_strFailed; }
    bool IsEmpty() const { return m_steps.empty(); }

private:
    struct Step {
        QString from;
        QString to;
        bool setAside = false;
    };
    bool Allowed(const QString& path) const;

    QString m_strRoot;
    std::vector<Step> m_steps;
    QString m_strFailed;
};

// True when something (a file, a folder or a link, dangling or not) has this name.
bool pathEntryExists(const QString& path);

}  // namespace fs
