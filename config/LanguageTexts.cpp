#include "config/LanguageTexts.h"

#include "config/XmlDoc.h"
#include "config/XmlDocFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace fs {

namespace {

#define FS_TEXT_ROW(Section, Key, Default) \
    {#Section, #Key, "m_str" #Section "_" #Key, Default, &CLanguageTexts::m_str##Section##_##Key},
constexpr LanguageTextInfo kTexts[] = {FS_TEXT_TABLE(FS_TEXT_ROW)};
#undef FS_TEXT_ROW

#define FS_SECTION_NAME(Section) #Section,
constexpr const char* kSections[] = {FS_TEXT_SECTIONS(FS_SECTION_NAME)};
#undef FS_SECTION_NAME

using KeyMembers = QHash<QString, QString CLanguageTexts::*>;

// Section name -> (key -> member).
const QHash<QString, KeyMembers>& sectionIndex() {
    static const QHash<QString, KeyMembers> index = [] {
        QHash<QString, KeyMembers> h;
        for (const LanguageTextInfo& row : kTexts)
            h[QLatin1String(row.section)].insert(QLatin1String(row.key), row.text);
        return h;
    }();
    return index;
}

// The file at path, or, when nothing is there, the entry that differs from it only in the case
// of its names (language names and folders are matched without case, so files copied
// from a case-insensitive file system are found). Empty when neither exists.
QString existingEntry(const QString& path) {
    if (path.isEmpty())
        return {};
    if (QFileInfo::exists(path))
        return path;
    return findCaseInsensitive(QDir::rootPath(), QFileInfo(path).absoluteFilePath());
}

}  // namespace

std::span<const LanguageTextInfo> languageTextTable() { return kTexts; }

std::span<const char* const> languageSections() { return kSections; }

QString joinPhrase(const QString& first, const QString& second) {
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    const auto runsOn = [](QChar c) {
        const QChar::Script s = c.script();
        return s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana;
    };
    const QChar last = first.back(), next = second.front();
    if (last.isSpace() || next.isSpace() || runsOn(last) || runsOn(next))
        return first + second;
    return first + QLatin1Char(' ') + second;
}

}  // namespace fs

void CLanguageTexts::Load(QString strPath) {
    const QString path = fs::existingEntry(strPath);
    if (path.isEmpty())
        return;
    // A file that is not well-formed still gives the elements the parser could make out.
    CXmlDoc doc;
    fs::loadAtRoot(doc, path);
    const auto& index = fs::sectionIndex();
    while (doc.FindElem()) {
        const auto section = index.constFind(doc.GetTagName());
        doc.IntoElem();
        if (section != index.constEnd()) {
            while (doc.FindElem()) {
                const auto key = section->constFind(doc.GetTagName());
                if (key != section->constEnd())
                    this->*(key.value()) = doc.GetData();
            }
        }
        doc.OutOfElem();
    }
    doc.OutOfElem();
}
