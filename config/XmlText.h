#pragma once
// Character references, escaping and CDATA sections of XML text.

#include <QString>
#include <QStringView>

namespace fs {

// Escapes '&', '<' and '>' (and in attribute values also '"' and '\''). With keepRefs an '&' that
// opens a complete reference ("&name;" or "&#...;") is kept as it stands.
QString xmlEscape(QStringView text, bool attribute, bool keepRefs);
// Decodes character references and the XML and HTML 4 entity names; what cannot be decoded stays.
QString xmlDecodeRefs(QStringView text);
// "<![CDATA[" text "]]>", with every "]]>" inside split over two sections.
QString xmlCDataForm(QStringView text);
// The character of an entity name (exact case first, else the variant with a capital letter), 0
// when the name is not known.
char32_t xmlEntityChar(QStringView name);
// Equality without regard to the case of A-Z (no other character is folded).
bool xmlEqualsFoldAZ(QStringView a, QStringView b);

}  // namespace fs
