/*
 * Returns a live reference, so a write through it changes the main window's own texts.
 */
#include "app/DialogTexts.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"

namespace fs {

CLanguageTexts& mainWindowTexts() {
    if (CVorlenDlg* main = mainWnd())
        return main->m_config.m_texts;
    static CLanguageTexts defaults;
    return defaults;
}

}  // namespace fs
