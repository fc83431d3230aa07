#pragma once
// The texts of the user interface in the chosen language: one public text per key of a language
// file, each starting with its built-in default (most defaults are empty). Windows, dialogs and
// jobs read the members in place through the configuration object.

#include "config/LanguageTable.h"

#include <QString>

#include <span>

class CLanguageTexts {
public:
#define FS_DECLARE_TEXT(Section, Key, Default) QString m_str##Section##_##Key = QStringLiteral(Default);
    FS_TEXT_TABLE(FS_DECLARE_TEXT)
#undef FS_DECLARE_TEXT

    // Applies a language file: in every known section element below the root, every known key
    // element sets its text, exactly as the document gives it. Unknown sections and keys are
    // passed over, later occurrences win, and texts the file lacks keep their value. A path at
    // which nothing exists changes nothing.
    void Load(QString strPath);
};

namespace fs {

// One row of the table of texts.
struct LanguageTextInfo {
    const char* section;
    const char* key;
    const char* member;       // "m_strMainDialog_Caption"
    const char* defaultText;  // UTF-8, empty when the text has no default
    QString CLanguageTexts::*text;
};

// Every text, in declaration order.
std::span<const LanguageTextInfo> languageTextTable();
// The 14 section names, in the order in which the loader compares them.
std::span<const char* const> languageSections();

// Two texts as one phrase: a blank between the words of a language that spaces its words
// ("Save Image"), none where the script runs on ("保存图像").
QString joinPhrase(const QString& first, const QString& second);

}  // namespace fs
