/*
 * Moves settings between the members of CSettingValues and the elements and attributes of an XML
 * document, driven by a single table built from FS_SETTINGS_TABLE. Loading and saving share one
 * walk over the root's children that differs only in direction, so both recognise the same
 * elements. New files take another path, which goes through the table by place number and appends
 * elements instead of looking for them. Callers passing their own document must have entered its
 * root element first.
 */
#include "config/SettingValues.h"

#include "config/XmlDoc.h"
#include "config/XmlDocFile.h"

#include <QLatin1String>

#include <algorithm>
#include <climits>

namespace fs {

namespace {

// The key token is both turned into text and pasted into the member name. Each row sets one of the
// two member pointers and leaves the other null, so the form must be checked before either is
// used.
#define FS_ROW_ELEM(Key, Constructed, NewFile, NewOrder)                                         \
    {SettingForm::Element, "", #Key, "", "m_str" #Key, Constructed, NewFile, NewOrder,           \
     &CSettingValues::m_str##Key, nullptr},
#define FS_ROW_CHILD(Group, Key, Constructed, NewFile, NewOrder)                                 \
    {SettingForm::Child, #Group, #Key, "", "m_str" #Group "_" #Key, Constructed, NewFile,        \
     NewOrder, &CSettingValues::m_str##Group##_##Key, nullptr},
#define FS_ROW_ATTR(Group, Key, Constructed, NewFile, NewOrder)                                  \
    {SettingForm::Attribute, #Group, #Key, "", "m_str" #Group "_" #Key, Constructed, NewFile,    \
     NewOrder, &CSettingValues::m_str##Group##_##Key, nullptr},
// The constructed value is a bare number here because the same token also initialises the byte
// member; it is turned into text for the row.
#define FS_ROW_FLAG(Group, Child, Attr, Constructed, NewFile, NewOrder)                          \
    {SettingForm::Flag, #Group, #Child, #Attr, "m_b" #Group "_" #Child "_" #Attr, #Constructed,  \
     NewFile, NewOrder, nullptr, &CSettingValues::m_b##Group##_##Child##_##Attr},
#define FS_ROW_MEMORY(Key, Constructed)                                                          \
    {SettingForm::MemoryOnly, "", #Key, "", "m_str" #Key, Constructed, NotStored, 0,             \
     &CSettingValues::m_str##Key, nullptr},
constexpr SettingInfo kSettings[] = {
    FS_SETTINGS_TABLE(FS_ROW_ELEM, FS_ROW_CHILD, FS_ROW_ATTR, FS_ROW_FLAG, FS_ROW_MEMORY)};
#undef FS_ROW_ELEM
#undef FS_ROW_CHILD
#undef FS_ROW_ATTR
#undef FS_ROW_FLAG
#undef FS_ROW_MEMORY

// Case matters: an element "dpix" does not match the key "DPIX".
bool isKey(const QString& tag, const char* key) { return tag == QLatin1String(key); }

// The row of a setting stored as a child element of the root.
const SettingInfo* elementRow(const QString& tag) {
    for (const SettingInfo& row : kSettings)
        if (row.form == SettingForm::Element && isKey(tag, row.key))
            return &row;
    return nullptr;
}

// The form of a group element, or MemoryOnly when the tag names no group.
SettingForm groupForm(const QString& tag) {
    // The first row of the group answers for the whole group, which works because the rows of a
    // group share one form. Mixing forms under one group name would break the walk.
    for (const SettingInfo& row : kSettings)
        if (row.form != SettingForm::Element && row.form != SettingForm::MemoryOnly &&
            isKey(tag, row.group))
            return row.form;
    return SettingForm::MemoryOnly;
}

// Both names must match, since a key is unique only within its group.
const SettingInfo* groupRow(const QString& group, const QString& key) {
    for (const SettingInfo& row : kSettings)
        if (row.form != SettingForm::Element && row.form != SettingForm::MemoryOnly &&
            isKey(group, row.group) && isKey(key, row.key))
            return &row;
    return nullptr;
}

// Only the two computed kinds look at the parameters; the others use the text held in the row,
// which is empty for NotStored.
QString newFileText(const SettingInfo& row, const QString& outputDir,
                    const QString& documentsFolder) {
    switch (row.newValue.kind) {
    case NewValueKind::OutputDirRule:
        return outputDir;
    case NewValueKind::DocumentsFolder:
        return documentsFolder;
    case NewValueKind::Fixed:
    case NewValueKind::None:
        break;
    }
    return QString::fromLatin1(row.newValue.text);
}

// Reads (or, with write set, rewrites) the settings of the root element's children at the
// document's current level.
void walkSettings(CXmlDoc& doc, CSettingValues& values, bool write) {
    // The walk follows the file, not the table, so element order is free and unknown elements are
    // passed over untouched. A repeated element is read each time, the last one winning, and on
    // writing every copy gets the same value.
    while (doc.FindElem()) {
        const QString tag = doc.GetTagName();
        if (const SettingInfo* row = elementRow(tag)) {
            if (write)
                doc.SetData(values.*row->text);
            else
                values.*row->text = doc.GetData();
            continue;
        }
        switch (groupForm(tag)) {
        case SettingForm::Attribute:
            // Attributes are looked up from the table rather than from the file, so a write sets
            // every attribute of the group, including those the element did not have.
            for (const SettingInfo& row : kSettings) {
                if (row.form != SettingForm::Attribute || !isKey(tag, row.group))
                    continue;
                const QString key = QLatin1String(row.key);
                if (write)
                    doc.SetAttrib(key, values.*row.text);
                else
                    values.*row.text = doc.GetAttrib(key);
            }
            break;
        case SettingForm::Child:
        case SettingForm::Flag:
            // This must be paired with OutOfElem below; otherwise the outer loop would go on
            // searching among the group's children instead of the root's.
            doc.IntoElem();
            while (doc.FindElem()) {
                const SettingInfo* row = groupRow(tag, doc.GetTagName());
                if (!row)
                    continue;
                if (row->form == SettingForm::Child) {
                    if (write)
                        doc.SetData(values.*row->text);
                    else
                        values.*row->text = doc.GetData();
                } else {
                    const QString attr = QLatin1String(row->attr);
                    // Only the exact text "0" reads as 0; any other text, such as "00" or "false",
                    // becomes 1.
                    if (write)
                        doc.SetAttrib(attr, decimalText(values.*row->flag));
                    else
                        values.*row->flag = doc.GetAttrib(attr) == QLatin1String("0") ? 0 : 1;
                }
            }
            doc.OutOfElem();
            break;
        case SettingForm::Element:
        case SettingForm::MemoryOnly:
            break;
        }
    }
}

}  // namespace

std::span<const SettingInfo> settingsTable() { return kSettings; }

void writeDefaultSettings(CXmlDoc& doc, const QString& outputDir, const QString& documentsFolder) {
    int last = 0;
    for (const SettingInfo& row : kSettings)
        last = std::max(last, row.newOrder);
    // Places are visited in ascending order and a number no row uses is skipped. Memory-only rows
    // have place 0, so starting at 1 keeps them out of the file.
    for (int place = 1; place <= last; ++place) {
        const SettingInfo* first = nullptr;
        // The first row found at a place decides how the place is written. For place 29 that is
        // CameraTracker's ShowFlag, so one CameraTracker element is added and the second loop
        // below fills in all five attributes.
        for (const SettingInfo& row : kSettings) {
            if (row.newOrder == place) {
                first = &row;
                break;
            }
        }
        if (!first)
            continue;
        if (first->form == SettingForm::Element) {
            doc.AddElem(first->key);
            doc.SetData(newFileText(*first, outputDir, documentsFolder));
            continue;
        }
        // A group: one element, then its attributes or its children in table order.
        doc.AddElem(first->group);
        // Attributes belong to the group element itself, which must stay current while they are
        // set; children need the position moved inside it.
        const bool nested = first->form != SettingForm::Attribute;
        if (nested)
            doc.IntoElem();
        for (const SettingInfo& row : kSettings) {
            if (row.newOrder != place)
                continue;
            const QString value = newFileText(row, outputDir, documentsFolder);
            switch (row.form) {
            case SettingForm::Attribute:
                doc.SetAttrib(row.key, value);
                break;
            case SettingForm::Child:
                doc.AddElem(row.key);
                doc.SetData(value);
                break;
            case SettingForm::Flag:
                doc.AddElem(row.key);
                doc.SetAttrib(row.attr, value);
                break;
            case SettingForm::Element:
            case SettingForm::MemoryOnly:
                break;
            }
        }
        // Back to the root's level, so that the next place is added beside this group and not
        // within it.
        if (nested)
            doc.OutOfElem();
    }
}

// Parsing stops at the first character that is not a digit and never reports an error: " -12px"
// gives -12, while "px" and "+-5" give 0.
int decimalValue(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // The white space of the C runtime's parse: space, \t, \n, \v, \f, \r.
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // The cap is one above INT_MAX, 2147483648, so that "-2147483648" still negates to exactly
        // INT_MIN; a positive text reaching the cap is cut to INT_MAX at the end. Capping after
        // every digit keeps the next multiplication by ten far inside the range of long long.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // stays clamped for any length
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

QString decimalText(int value) { return QString::number(value); }

}  // namespace fs

// The early return comes before ReadFrom, so after a failed load Save still targets the file read
// before.
void CSettingValues::Load(const QString& strPath) {
    CXmlDoc doc;
    if (!fs::loadAtRoot(doc, strPath).read)
        return;
    ReadFrom(doc, strPath);
}

void CSettingValues::ReadFrom(CXmlDoc& doc, const QString& strPath) {
    m_strConfigFile = strPath;
    // The walk only moves forward from the current position, so it is reset first; otherwise
    // elements already passed would be missed.
    doc.ResetPos();
    fs::walkSettings(doc, *this, false);
}

// The file is read afresh instead of keeping the document from Load, so content outside the table
// is carried over as it stands on disk now. Table settings are overwritten from memory, even if
// the file's values changed since loading.
bool CSettingValues::Save() {
    CXmlDoc doc;
    if (!fs::loadAtRoot(doc, m_strConfigFile).read)
        return false;
    WriteTo(doc);
    // Replaced as a whole: a failed write leaves the old file.
    return fs::saveDocAtomically(doc, m_strConfigFile);
}

void CSettingValues::WriteTo(CXmlDoc& doc) {
    doc.ResetPos();
    fs::walkSettings(doc, *this, true);
}
