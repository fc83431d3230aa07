/*
 * Loads a document and steps into its root element, and saves one by writing it to the temporary
 * path that SaveFileAtomically hands to the callback.
 */
#include "config/XmlDocFile.h"

#include "config/XmlDoc.h"
#include "platform/FileReplace.h"

namespace fs {

RootOpen loadAtRoot(CXmlDoc& doc, const QString& path) {
    RootOpen open;
    if (path.isEmpty())
        return open;
    open.read = doc.Load(path);
    doc.ResetPos();
    open.entered = doc.FindElem() && doc.IntoElem();
    return open;
}

bool saveDocAtomically(CXmlDoc& doc, const QString& path) {
    return SaveFileAtomically(path, [&doc](const QString& temp) { return doc.Save(temp); });
}

}  // namespace fs
