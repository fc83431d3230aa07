#pragma once
// The configuration object: the library tree (its base), the settings values, the texts of the
// user-interface language and the path of Config.xml. The main window owns the one instance.
//
// Every change of a node through the tree (create, rename, remove) saves Config.xml at once;
// page changes are saved by their callers with SaveAll; a change of settings alone with
// m_settings.Save(). Config.xml is always replaced as a whole, never half-written.
//
// A save that fails leaves the file as it was and everything in memory: the user is told once
// (through the tree's notifier, which also tells of refused nodes) and the next save writes all of it. The user is told again only after
// a save has succeeded in between.

#include "config/BookTree.h"
#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "platform/FileReplace.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class CXmlDoc;

class CAppConfig : public CBookTree {
public:
    CAppConfig();
    // Saves the tree and the settings; a failure is written to stderr, nobody is asked.
    ~CAppConfig();

    CSettingValues m_settings;
    CLanguageTexts m_texts;
    QString m_strConfigFile;  // the path Load received

    // Start-up: what crashed saves left beside the file is cleared (an old Config.xml kept aside
    // goes back), a default file is written when none exists (a file that cannot be read is first
    // kept aside as Config.xml.bad-<YYYYmmddHHMMSS> and the user is told), then the settings, the
    // tree and the texts of the language the settings name.
    void Load(const QString& path);
    // Creates the KVOutput folder beside the file; then, when no file exists, writes a new one
    // with every setting and returns 1, or -1 when it could not be written; 0 when a file exists.
    int CreateDefaultConfig(const QString& path);
    // Creates the folder KVOutput beside Config.xml (m_strConfigFile).
    void CreateOutputRoot() const;
    // The tree, then the settings: the file is read and replaced once. A Config.xml that could
    // not be created at start-up is created first. True when the file now holds both; a failure
    // is told to the user (once, see above).
    bool SaveAll();

    QString GetOutputDir() const { return m_settings.m_strOutputDir; }
    QString GetLanguageMode() const { return m_settings.m_strLanguageMode; }
    void SetLanguageMode(const QString& language) { m_settings.m_strLanguageMode = language; }
    // Loads the texts of resource/Language/<language>.xml into m_texts (texts the file lacks
    // keep theirs). When that file does not exist, English.xml's texts are loaded instead, so
    // that no label is left blank, and the fall-back is logged; the setting stays as it is.
    // False when the language's own file was not there.
    bool LoadLanguage(const QString& language);
    int GetOutputImageFormat() const;
    void SetOutputImageFormat(int format);
    int GetFlatOutputFormat() const;
    void SetFlatOutputFormat(int format);
    bool IsAutoFlat() const;
    void SetAutoFlat(bool on);
    bool IsRemoveFinger() const;
    void SetRemoveFinger(bool on);
    // A new, empty library in outputDir: Config.xml as it is (with the old tree) is kept beside
    // it as Config.xml.library-<YYYYmmddHHMMSS>, the tree leaves the file and memory, OutputDir
    // becomes outputDir and everything is saved. The old folders stay untouched. False, with
    // nothing changed, when the old catalogue could not be kept (the user is told). keptAs, when
    // given, receives the path the old catalogue was kept under (empty when there was no tree).
    bool StartNewLibrary(const QString& outputDir, QString* keptAs = nullptr);
    // A catalogue StartNewLibrary kept aside: its file and the library folder it belongs to.
    struct KeptCatalogue {
        QString file;
        QString outputDir;
    };
    // The newest catalogue kept aside whose library folder is `folder` (compared as clean
    // paths); empty when there is none.
    KeptCatalogue KeptCatalogueOf(const QString& folder) const;
    // Opens a library kept aside again: the current catalogue is kept aside as StartNewLibrary
    // keeps it, then the kept file's tree, library folder and last selection become the
    // library's and everything is saved. The kept file stays. False, with nothing changed, when
    // the kept file cannot be read or the current catalogue cannot be kept (the user is told).
    bool ReopenLibrary(const QString& keptFile, QString* keptAs = nullptr);
    // RemoveNode under the library root, with the node's folder; false when the folder could
    // not be deleted (the user has been told which folder is left).
    bool RemoveNodeAndFolder(CBookNode* node, CBookNode* parent);
    // Clears what saves cut short by a crash left behind in every book's folders (see
    // fs::SweepCrashedSaves) and in the export folder the settings name; the count includes what
    // Load cleared beside Config.xml before reading it (fs::sweepCrashedSavesIn).
    fs::SweepCount SweepCrashedSaves() const;

    // The library folder of a new Config.xml: Documents/KVOutput, or, when that already holds a
    // folder Books, Documents/KVOutput/<YYYYmmddHHMMSS>/.
    static QString DefaultOutputDir(const QString& documentsFolder, const QDateTime& now);
    // The library root for a folder the user chose (with a trailing '/'): the folder itself, or,
    // when it already holds a folder Books of an older library, its sub-folder named by the
    // local time as "yyyy-MM-dd HHmmss/" (not created here).
    static QString ChosenLibraryRoot(const QString& chosenFolder, const QDateTime& now);

    // What the object asks of its surroundings; tests replace them.
    void SetDocumentsFolderSource(std::function<QString()> source);
    void SetClock(std::function<QDateTime()> clock);
    // Renames a file to a name that does not exist yet; true when it was moved (std::rename by
    // default).
    void SetFileMover(std::function<bool(const QString& from, const QString& to)> mover);

private:
    static void createOutputRootBeside(const QString& configPath);
    QString documentsFolder() const;
    QDateTime now() const;
    // Keeps an unreadable Config.xml aside; returns the path it was moved to, or empty.
    QString keepUnreadableAside(const QString& path) const;
    // Keeps Config.xml with the current tree aside as Config.xml.library-<YYYYmmddHHMMSS> and
    // takes the tree out of file and memory; true without a tree. keptAs gets the path (empty
    // without a tree). False, with the user told (naming `moveTo`), when nothing could be kept.
    bool keepCatalogueAside(const QString& moveTo, QString* keptAs);
    // Loads the file into doc, enters its root element and reads the settings; false when the
    // file cannot be read whole.
    bool readConfig(CXmlDoc& doc, const QString& path);
    bool saveAll();
    // Config.xml as last saved, without its tree: where the tree's text goes (before `tail`, the
    // text after the root's last child), the line break after each element and the text of each
    // node's pages.
    struct SaveCache {
        QString path;
        std::unique_ptr<CXmlDoc> doc;
        QString tail;
        QString lineBreak;
        CTreeTextCache treeText;
    };
    std::unique_ptr<SaveCache> makeSaveCache() const;
    std::unique_ptr<SaveCache> m_saveCache;

    std::function<QString()> m_fnDocuments;
    std::function<QDateTime()> m_fnClock;
    std::function<bool(const QString&, const QString&)> m_fnMove;
    bool m_bSaveFailureTold = false;  // until the next save that succeeds
    fs::SweepCount m_sweptAtLoad;     // beside Config.xml, by Load
};

// True when the path names an existing folder (one trailing '/' allowed).
bool IsDirectoryExist(const QString& path);
