#include "config/SettingValues.h"

#include <climits>

namespace fs {

namespace {

#define FS_ROW_ELEM(Key, Constructed, NewFile, NewOrder)                                         \
    {SettingForm::Element, "", #Key, "", "m_str" #Key, Constructed, NewFile, NewOrder,           \
     &CSettingValues::m_str##Key},
#define FS_ROW_CHILD(Group, Key, Constructed, NewFile, NewOrder)                                 \
    {SettingForm::Child, #Group, #Key, "", "m_str" #Group "_" #Key, Constructed, NewFile,        \
     NewOrder, &CSettingValues::m_str##Group##_##Key},
#define FS_ROW_ATTR(Group, Key, Constructed, NewFile, NewOrder)                                  \
    {SettingForm::Attribute, #Group, #Key, "", "m_str" #Group "_" #Key, Constructed, NewFile,    \
     NewOrder, &CSettingValues::m_str##Group##_##Key},
#define FS_ROW_FLAG(Group, Child, Attr, Constructed, NewFile, NewOrder)                          \
    {SettingForm::Flag, #Group, #Child, #Attr, "m_b" #Group "_" #Child "_" #Attr, #Constructed,  \
     NewFile, NewOrder, nullptr},
#define FS_ROW_MEMORY(Key, Constructed)                                                          \
    {SettingForm::MemoryOnly, "", #Key, "", "m_str" #Key, Constructed, NotStored, 0,             \
     &CSettingValues::m_str##Key},
constexpr SettingInfo kSettings[] = {
    FS_SETTINGS_TABLE(FS_ROW_ELEM, FS_ROW_CHILD, FS_ROW_ATTR, FS_ROW_FLAG, FS_ROW_MEMORY)};
#undef FS_ROW_ELEM
#undef FS_ROW_CHILD
#undef FS_ROW_ATTR
#undef FS_ROW_FLAG
#undef FS_ROW_MEMORY

}  // namespace

std::span<const SettingInfo> settingsTable() { return kSettings; }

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
