#include "config/AppConfig.h"

#include "config/LibraryFs.h"
#include "config/XmlDoc.h"
#include "config/XmlDocFile.h"
#include "config/XmlFile.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "platform/zq/zq.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

// What StartNewLibrary puts between Config.xml's name and the time of a kept catalogue.
constexpr char kKeptCatalogueMark[] = ".library-";

QString folderOf(const QString& file) {
    const qsizetype cut = file.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : file.left(cut + 1);
}

}  // namespace

bool IsDirectoryExist(const QString& path) {
    QString p = path;
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return !p.isEmpty() && QFileInfo(p).isDir();
}

CAppConfig::CAppConfig() {
    SetRootDirSource([this] { return GetOutputDir(); });
    SetNodesChangedHandler([this] { SaveAll(); });
    // Every file written below the library folder stays inside it. The folder is changed on the
    // GUI thread only while no page is being written.
    fs::setLibraryRootSource(this, [this] { return GetOutputDir(); });
}

CAppConfig::~CAppConfig() {
    // The owner is going away: no window may be opened now.
    SetNotifier({});
    SaveAll();
    fs::clearLibraryRootSource(this);
    SetNodesChangedHandler({});
}

void CAppConfig::SetDocumentsFolderSource(std::function<QString()> source) {
    m_fnDocuments = std::move(source);
}

void CAppConfig::SetClock(std::function<QDateTime()> clock) { m_fnClock = std::move(clock); }

void CAppConfig::SetFileMover(std::function<bool(const QString&, const QString&)> mover) {
    m_fnMove = std::move(mover);
}

QString CAppConfig::documentsFolder() const {
    QString dir = m_fnDocuments
                      ? m_fnDocuments()
                      : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return dir;
}

QDateTime CAppConfig::now() const {
    return m_fnClock ? m_fnClock() : QDateTime::currentDateTime();
}

QString CAppConfig::DefaultOutputDir(const QString& documentsFolder, const QDateTime& now) {
    QString dir = documentsFolder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    dir += QLatin1String("KVOutput");
    // A library made by an older version lives in KVOutput/Books: a new one goes beside it.
    if (IsDirectoryExist(dir + QLatin1String("/Books")))
        dir += QLatin1Char('/') + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('/');
    return dir;
}

QString CAppConfig::ChosenLibraryRoot(const QString& chosenFolder, const QDateTime& now) {
    QString path = chosenFolder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (IsDirectoryExist(path + QLatin1String("Books")))
        path += now.toString(QStringLiteral("yyyy-MM-dd HHmmss")) + QLatin1Char('/');
    return path;
}

void CAppConfig::CreateOutputRoot() const { createOutputRootBeside(m_strConfigFile); }

void CAppConfig::createOutputRootBeside(const QString& configPath) {
    const QString folder = folderOf(configPath);
    if (!folder.isEmpty())
        QDir().mkpath(folder + QLatin1String("KVOutput"));
}

int CAppConfig::CreateDefaultConfig(const QString& path) {
    createOutputRootBeside(path);
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return 0;
    const QString documents = documentsFolder();
    CXmlDoc doc;
    doc.SetDoc(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    doc.AddElem("Setting");
    doc.IntoElem();
    fs::writeDefaultSettings(doc, DefaultOutputDir(documents, now()), documents);
    doc.OutOfElem();
    return fs::saveDocAtomically(doc, path) ? 1 : -1;
}

QString CAppConfig::keepUnreadableAside(const QString& path) const {
    const QString base = path + QLatin1String(".bad-") +
                         now().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (int n = 1; n < 1000; ++n) {
        const QString aside = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        // rename keeps the bytes exactly; an existing name is never replaced (checked above,
        // and the names carry the time).
        const bool moved = m_fnMove ? m_fnMove(path, aside)
                                    : std::rename(QFile::encodeName(path).constData(),
                                                  QFile::encodeName(aside).constData()) == 0;
        return moved ? aside : QString();
    }
    return {};
}

bool CAppConfig::readConfig(CXmlDoc& doc, const QString& path) {
    // The tree first: a file whose tree is refused gives no settings either.
    if (!fs::loadAtRoot(doc, path).read || !readTreeFrom(doc, path))
        return false;
    m_settings.ReadFrom(doc, path);
    return true;
}

void CAppConfig::Load(const QString& path) {
    m_saveCache.reset();
    m_strConfigFile = path;
    m_bSaveFailureTold = false;
    m_sweptAtLoad = fs::sweepCrashedSavesIn(QFileInfo(path).absolutePath());
    const int created = CreateDefaultConfig(path);
    m_settings.m_strConfigFile.clear();
    // One read serves the settings and the tree.
    CXmlDoc doc;
    const bool read = readConfig(doc, path);

    // A file that exists but cannot be read (or holds a tree nested past any library) would
    // leave the program without settings and every later save without effect: it is kept aside
    // and a new file begins.
    if (!read && (QFileInfo::exists(path) || QFileInfo(path).isSymLink())) {
        const QString aside = keepUnreadableAside(path);
        QString message;
        if (!aside.isEmpty() && CreateDefaultConfig(path) == 1) {
            CXmlDoc fresh;
            readConfig(fresh, path);
            message = QStringLiteral(
                          "The configuration file %1 could not be read. It has been kept as %2, "
                          "and a new configuration file with the default settings has been "
                          "started.")
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
        } else if (!aside.isEmpty()) {
            message = QStringLiteral(
                          "The configuration file %1 could not be read. It has been kept as %2, "
                          "and a new configuration file could not be written. The program runs "
                          "with the default settings; changes are saved once the file can be "
                          "written.")
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
        } else {
            message = QStringLiteral(
                          "The configuration file %1 could not be read, and it could not be "
                          "replaced. The program runs with the default settings, and changes "
                          "will not be saved.")
                          .arg(QDir::toNativeSeparators(path));
        }
        m_bSaveFailureTold = true;
        tell(message);
    } else if (created < 0) {
        m_bSaveFailureTold = true;
        tell(QStringLiteral("The configuration file %1 could not be written. The program runs "
                            "with the default settings; changes are saved once the file can be "
                            "written.")
                 .arg(QDir::toNativeSeparators(path)));
    }

    LoadLanguage(m_settings.m_strLanguageMode);
}

bool CAppConfig::SaveAll() {
    const bool saved = saveAll();
    if (saved) {
        m_bSaveFailureTold = false;
    } else if (!m_strConfigFile.isEmpty() && !m_bSaveFailureTold) {
        m_bSaveFailureTold = true;
        tell(QStringLiteral("The configuration file %1 could not be saved: the library and "
                            "settings changes since the last save are not on disk. They are "
                            "kept while the program runs, and the next save writes them.")
                 .arg(QDir::toNativeSeparators(m_strConfigFile)));
    }
    return saved;
}

bool CAppConfig::saveAll() {
    // A file that could not be written at start-up is begun now, when its folder allows it.
    const QFileInfo file(m_strConfigFile);
    if (!m_strConfigFile.isEmpty() && m_settings.m_strConfigFile.isEmpty() &&
        !file.exists() && !file.isSymLink()) {
        if (CreateDefaultConfig(m_strConfigFile) != 1)
            return false;
        m_settings.m_strConfigFile = m_strConfigFile;
        m_strTreeFile = m_strConfigFile;
    }
    // The tree and the settings share one file: it is read, changed and replaced once (this runs
    // after every captured page). Separate files, or one not read, go their own ways.
    if (m_strTreeFile.isEmpty() || m_strTreeFile != m_settings.m_strConfigFile) {
        const bool tree = !m_pRoot || SaveTree();
        const bool settings = m_settings.Save();
        return tree && settings;
    }
    // The file as last saved is kept without its tree; a save writes the settings into it and
    // the tree as text where the tree goes, so that its cost follows the tree's size only
    // through one pass of text, never through a parse of the whole file.
    if (!m_saveCache || m_saveCache->path != m_strTreeFile)
        m_saveCache = makeSaveCache();
    if (m_saveCache) {
        SaveCache& c = *m_saveCache;
        m_settings.WriteTo(*c.doc);
        const QString& text = c.doc->GetDoc();
        if (text.endsWith(c.tail)) {
            const qsizetype at = text.size() - c.tail.size();
            QString whole;
            whole.reserve(text.size() + c.treeText.m_nLastSize + 4096);
            whole += QStringView(text).left(at);
            if (m_pRoot)
                appendTreeText(whole, c.lineBreak, c.treeText);
            whole += QStringView(text).mid(at);
            unsigned flags = c.doc->GetDocFlags();
            return fs::SaveFileAtomically(m_strTreeFile, [&](const QString& temp) {
                QString result;
                return XmlWriteTextFile(temp, whole, &result, &flags);
            });
        }
        m_saveCache.reset();
    }
    CXmlDoc doc;
    const fs::RootOpen open = fs::loadAtRoot(doc, m_strTreeFile);
    if (!open.read)
        return false;
    if (open.entered && m_pRoot)
        writeTreeTo(doc);
    m_settings.WriteTo(doc);
    return fs::saveDocAtomically(doc, m_strTreeFile);
}

std::unique_ptr<CAppConfig::SaveCache> CAppConfig::makeSaveCache() const {
    auto c = std::make_unique<SaveCache>();
    c->path = m_strTreeFile;
    c->doc = std::make_unique<CXmlDoc>();
    const fs::RootOpen open = fs::loadAtRoot(*c->doc, m_strTreeFile);
    if (!open.read || !open.entered)
        return nullptr;
    removeTreeFrom(*c->doc);
    // Where and how the document itself would add the tree: one empty element added to a copy
    // shows the place (before the text that follows it, the root's end) and the line break.
    const QString bare = c->doc->GetDoc();
    CXmlDoc probe;
    if (!fs::loadAtRoot(probe, m_strTreeFile).entered)
        return nullptr;
    removeTreeFrom(probe);
    if (probe.GetDoc() != bare)
        return nullptr;
    probe.ResetPos();
    probe.AddElem("Node");
    const QString& added = probe.GetDoc();
    const qsizetype grown = added.size() - bare.size();
    if (grown <= 0)
        return nullptr;
    qsizetype first = 0;
    while (first < bare.size() && added[first] == bare[first])
        ++first;
    // The text around the new element may repeat its first characters: the element begins at
    // the first difference or a little before it.
    for (qsizetype at = first; at >= 0 && at + 16 >= first; --at) {
        const QStringView inserted = QStringView(added).mid(at, grown);
        if (inserted.startsWith(u"<Node/>") && QStringView(added).mid(at + grown) == QStringView(bare).mid(at)) {
            c->lineBreak = inserted.mid(7).toString();
            c->tail = bare.mid(at);
            return c;
        }
    }
    return nullptr;
}

bool CAppConfig::LoadLanguage(const QString& language) {
    const auto file = [](const QString& name) {
        return fs::CPaths::instance().resource(QStringLiteral("Language/") + name +
                                               QStringLiteral(".xml"));
    };
    const QString own = file(language);
    if (QFileInfo(own).isFile()) {
        m_texts.Load(own);
        return true;
    }
    const QString english = file(QStringLiteral("English"));
    zqWriteInfo(ZQ_LOG_INFO, "(%s) No language file %s; the English texts are used",
                "CAppConfig::LoadLanguage", QFile::encodeName(own).constData());
    m_texts.Load(english);
    return false;
}

int CAppConfig::GetOutputImageFormat() const {
    return fs::decimalValue(m_settings.m_strOutputImageFormat);
}

void CAppConfig::SetOutputImageFormat(int format) {
    m_settings.m_strOutputImageFormat = fs::decimalText(format);
}

int CAppConfig::GetFlatOutputFormat() const {
    return fs::decimalValue(m_settings.m_strFlatOutputFormat);
}

void CAppConfig::SetFlatOutputFormat(int format) {
    m_settings.m_strFlatOutputFormat = fs::decimalText(format);
}

bool CAppConfig::IsAutoFlat() const { return fs::decimalValue(m_settings.m_strAutoFlat) == 1; }

void CAppConfig::SetAutoFlat(bool on) {
    m_settings.m_strAutoFlat = on ? QStringLiteral("1") : QStringLiteral("0");
}

bool CAppConfig::IsRemoveFinger() const {
    return fs::decimalValue(m_settings.m_strRemoveFinger) == 1;
}

void CAppConfig::SetRemoveFinger(bool on) {
    m_settings.m_strRemoveFinger = on ? QStringLiteral("1") : QStringLiteral("0");
}

bool CAppConfig::keepCatalogueAside(const QString& moveTo, QString* keptAs) {
    if (keptAs)
        keptAs->clear();
    if (!m_pRoot)
        return true;
    // The old catalogue is on disk whole before anything is taken out of it.
    if (!SaveAll())
        return false;
    QFile file(m_strConfigFile);
    const QByteArray old = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QString base = m_strConfigFile + QLatin1String(kKeptCatalogueMark) +
                         now().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString kept = base;
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = base + QLatin1Char('-') + QString::number(n);
    if (old.isEmpty() || !fs::WriteFileAtomically(kept, old) || !ClearTreeInFile()) {
        tell(QStringLiteral("The library could not be moved to %1: the current catalogue "
                            "could not be kept beside %2. Nothing was changed.")
                 .arg(QDir::toNativeSeparators(moveTo), QDir::toNativeSeparators(m_strConfigFile)));
        return false;
    }
    DeleteRoot();
    m_saveCache.reset();
    if (keptAs)
        *keptAs = kept;
    return true;
}

bool CAppConfig::StartNewLibrary(const QString& outputDir, QString* keptAs) {
    if (!keepCatalogueAside(outputDir, keptAs))
        return false;
    m_settings.m_strOutputDir = outputDir;
    return SaveAll();
}

namespace {

// The order of kept catalogues: by the time in the name, then by the number after it.
std::pair<QString, int> keptOrder(const QString& fileName, qsizetype stampAt) {
    const QString rest = fileName.mid(stampAt);
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return {rest, 1};
    return {rest.left(dash), rest.mid(dash + 1).toInt()};
}

}  // namespace

CAppConfig::KeptCatalogue CAppConfig::KeptCatalogueOf(const QString& folder) const {
    const QFileInfo config(m_strConfigFile);
    if (m_strConfigFile.isEmpty() || folder.isEmpty())
        return {};
    const QString prefix = config.fileName() + QLatin1String(kKeptCatalogueMark);
    std::vector<std::pair<std::pair<QString, int>, QString>> files;
    for (const QFileInfo& f : config.dir().entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        if (!f.isSymLink())
            files.push_back({keptOrder(f.fileName(), prefix.size()), f.filePath()});
    // Newest first: only as many files are read as it takes.
    std::sort(files.begin(), files.end(), std::greater<>());
    const QString wanted = QDir::cleanPath(folder);
    for (const auto& [order, path] : files) {
        CXmlDoc doc;
        if (!fs::loadAtRoot(doc, path).read)
            continue;
        CSettingValues kept;
        kept.ReadFrom(doc, path);
        if (!kept.m_strOutputDir.isEmpty() && QDir::cleanPath(kept.m_strOutputDir) == wanted)
            return {path, kept.m_strOutputDir};
    }
    return {};
}

bool CAppConfig::ReopenLibrary(const QString& keptFile, QString* keptAs) {
    if (keptAs)
        keptAs->clear();
    CXmlDoc doc;
    CSettingValues kept;
    if (fs::loadAtRoot(doc, keptFile).read)
        kept.ReadFrom(doc, keptFile);
    if (kept.m_strOutputDir.isEmpty()) {
        tell(QStringLiteral("The catalogue %1 could not be read. Nothing was changed.")
                 .arg(QDir::toNativeSeparators(keptFile)));
        return false;
    }
    if (!keepCatalogueAside(kept.m_strOutputDir, keptAs))
        return false;
    readTreeFrom(doc, m_strConfigFile);
    m_settings.m_strOutputDir = kept.m_strOutputDir;
    m_settings.m_strlastSelNode = kept.m_strlastSelNode;
    return SaveAll();
}

fs::SweepCount CAppConfig::SweepCrashedSaves() const {
    fs::SweepCount count = m_sweptAtLoad;
    // The folder of the last export (the setting holds the document after a PDF export).
    const QFileInfo exported(m_settings.m_strExportSetting_ExportDirectory.trimmed());
    if (exported.isDir())
        count += fs::sweepCrashedSavesIn(exported.absoluteFilePath());
    else if (exported.isFile() || exported.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        count += fs::sweepCrashedSavesIn(exported.absolutePath());
    const QString root = GetOutputDir();
    if (root.trimmed().isEmpty() || !GetRoot())
        return count;
    // Placeholders older than this are no capture's own.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    std::vector<const CBookNode*> nodes{GetRoot()};
    while (!nodes.empty()) {
        const CBookNode* node = nodes.back();
        nodes.pop_back();
        for (const auto& child : node->m_arrChildren)
            nodes.push_back(child.get());
        if (node->m_nType != NodeType_Book)
            continue;
        QSet<QString> named;
        for (const auto& page : node->m_arrItems)
            named.insert(page->m_strFileName);
        count += fs::SweepCrashedSaves(root, GetNodePath(node, root), fs::bookFolders(), named, before);
    }
    return count;
}

bool CAppConfig::RemoveNodeAndFolder(CBookNode* node, CBookNode* parent) {
    return RemoveNode(node, parent, GetOutputDir(), 1);
}
