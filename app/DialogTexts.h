#pragma once
// The language texts the main window holds, for the dialogs it opens; the built-in defaults while
// no main window runs.

class CLanguageTexts;

namespace fs {

CLanguageTexts& mainWindowTexts();

}  // namespace fs
