#include "config/LanguageTexts.h"

namespace fs {

namespace {

#define FS_TEXT_ROW(Section, Key, Default) \
    {#Section, #Key, "m_str" #Section "_" #Key, Default, &CLanguageTexts::m_str##Section##_##Key},
constexpr LanguageTextInfo kTexts[] = {FS_TEXT_TABLE(FS_TEXT_ROW)};
#undef FS_TEXT_ROW

#define FS_SECTION_NAME(Section) #Section,
constexpr const char* kSections[] = {FS_TEXT_SECTIONS(FS_SECTION_NAME)};
#undef FS_SECTION_NAME

}  // namespace

std::span<const LanguageTextInfo> languageTextTable() { return kTexts; }

std::span<const char* const> languageSections() { return kSections; }

}  // namespace fs
