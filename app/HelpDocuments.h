#pragma once
// The help documents of the main window's help menu and where each lies for an interface
// language: the manual, the frequently-asked-questions document, the scanning hints picture and
// the quick-start guide. Paths are relative to the resource folder.

#include <QString>

namespace fs::help {

enum class Document { Manual, Faq, ScanningHints, QuickStart };

// The file of the document for the interface language's name (the setting LanguageMode), with
// '/' separators, relative to the resource folder. The manual and the FAQ go by the exact name;
// the hints picture by the name in lower case.
QString documentFile(Document document, const QString& languageMode);

// The document's full path in the program's resource folder.
QString documentPath(Document document, const QString& languageMode);

}  // namespace fs::help
