#pragma once
// The settings of Config.xml in memory: one text per setting (numbers as decimal texts, flags
// "0"/"1", colours as the decimal of 0x00BBGGRR), read and changed in place by every part of the
// program. A change is made permanent with Save, which rewrites the values of the elements and
// attributes that already stand in the file and creates none.

#include "config/SettingsTable.h"

#include <QString>

#include <cstdint>
#include <span>

class CXmlDoc;

class CSettingValues {
public:
#define FS_DECLARE_ELEM(Key, Constructed, NewFile, NewOrder) \
    QString m_str##Key = QStringLiteral(Constructed);
#define FS_DECLARE_GROUPED(Group, Key, Constructed, NewFile, NewOrder) \
    QString m_str##Group##_##Key = QStringLiteral(Constructed);
#define FS_DECLARE_FLAG(Group, Child, Attr, Constructed, NewFile, NewOrder) \
    uint8_t m_b##Group##_##Child##_##Attr = Constructed;
#define FS_DECLARE_MEMORY(Key, Constructed) QString m_str##Key = QStringLiteral(Constructed);
    FS_SETTINGS_TABLE(FS_DECLARE_ELEM, FS_DECLARE_GROUPED, FS_DECLARE_GROUPED, FS_DECLARE_FLAG,
                      FS_DECLARE_MEMORY)
#undef FS_DECLARE_ELEM
#undef FS_DECLARE_GROUPED
#undef FS_DECLARE_FLAG
#undef FS_DECLARE_MEMORY

    // The file that Load last read; Save writes to it. Empty until a load succeeds.
    QString m_strConfigFile;

    // Reads every setting the file holds; later occurrences win, settings the file lacks keep
    // their value. A file that cannot be read or is not well-formed changes nothing, not even
    // m_strConfigFile.
    void Load(const QString& strPath);
    // Rewrites, in m_strConfigFile, the value of every setting element and attribute the file
    // holds (attributes a group element lacks are added) and replaces the file as a whole;
    // every other byte stays. Writes nothing when the file cannot be read or is not well-formed.
    // True when the file was replaced.
    bool Save();
    // Load and Save on a document the caller loaded (from strPath) and entered at its root
    // element, so that one read and one write serve the settings and the tree together. ReadFrom
    // sets m_strConfigFile; WriteTo leaves the saving to the caller.
    void ReadFrom(CXmlDoc& doc, const QString& strPath);
    void WriteTo(CXmlDoc& doc);
};

namespace fs {

enum class SettingForm {
    Element,     // <Key>value</Key> below the root
    Child,       // <Group><Key>value</Key></Group>
    Attribute,   // <Group Key="value"/>
    Flag,        // <Group><Child Attr="0|1"/></Group>, the one byte member
    MemoryOnly,  // never stored
};

// Where the value of a new file comes from.
enum class NewValueKind { Fixed, OutputDirRule, DocumentsFolder, None };

struct NewValue {
    NewValueKind kind;
    const char* text;  // the fixed text
};

constexpr NewValue Fixed(const char* text) { return {NewValueKind::Fixed, text}; }
inline constexpr NewValue OutputDirRule{NewValueKind::OutputDirRule, ""};
inline constexpr NewValue DocumentsFolder{NewValueKind::DocumentsFolder, ""};
inline constexpr NewValue NotStored{NewValueKind::None, ""};

// One row of the table of settings.
struct SettingInfo {
    SettingForm form;
    const char* group;        // "" for Element and MemoryOnly
    const char* key;          // for Flag: the child element
    const char* attr;         // Flag only, else ""
    const char* member;       // "m_strOutputDir"
    const char* constructed;  // value after construction
    NewValue newValue;        // value in a new Config.xml
    int newOrder;             // place of the element (or its group) below a new file's root; 0: none
    QString CSettingValues::*text;  // null for the Flag row
    uint8_t CSettingValues::*flag;  // the Flag row only
};

// Every setting, in declaration order.
std::span<const SettingInfo> settingsTable();

// Writes the settings elements of a new Config.xml: every setting of the table that is stored in
// the file, once, in the order of a new file, in its form, with its new-file value. Plain values
// and group children are written as an empty element whose data is then set; attribute groups as
// an empty element whose attributes are set in table order; TooltipState as a group holding an
// empty StartScan with hasClick. outputDir and documentsFolder are the values of OutputDir and
// VideoRecord/SavePath, which the configuration object computes.
//
// The document must stand inside the root element with no current element (right after AddElem
// of "Setting" and IntoElem): the elements are appended as the root's children. Afterwards the
// last element written is the current one; the caller steps out with OutOfElem and saves.
void writeDefaultSettings(CXmlDoc& doc, const QString& outputDir, const QString& documentsFolder);

// The decimal value of a setting text: optional white space and sign, then the leading digits;
// 0 when there are none; clamped to the range of int.
int decimalValue(const QString& text);
// A number as a setting text ("%d").
QString decimalText(int value);

}  // namespace fs
