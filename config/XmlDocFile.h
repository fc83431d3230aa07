#pragma once
// Opening and replacing the program's own XML files (Config.xml, the language files).

#include <QString>

class CXmlDoc;

namespace fs {

// What loadAtRoot found.
struct RootOpen {
    bool read = false;     // the file was read whole (see CXmlDoc::Load)
    bool entered = false;  // the document stands inside its root element
};

// Loads the file into doc (an empty path reads nothing) and enters its root element, whatever
// its tag, with no current element. A file not read whole is entered as far as it was made out.
RootOpen loadAtRoot(CXmlDoc& doc, const QString& path);

// Replaces the file with the document as a whole or not at all (SaveFileAtomically).
bool saveDocAtomically(CXmlDoc& doc, const QString& path);

}  // namespace fs
