// The help menu, the help documents in the interface language, and the about and feedback
// dialogs.

#include "app/VorlenDlg.h"

#include "app/Dlg_FeedbackAndSuggestions.h"
#include "app/Dlg_about.h"
#include "app/HelpDocuments.h"
#include "ui/DesktopOpen.h"
#include "ui/Skin.h"

#include <QCursor>
#include <QFont>
#include <QMenu>

namespace {

// Hands the document to the desktop's viewer; when none opens it, the user learns where it is.
void openDocument(CVorlenDlg& main, fs::help::Document document) {
    fs::openForUser(fs::help::documentPath(document, main.m_config.m_settings.m_strLanguageMode),
                    main.m_config.m_texts.m_strMessageBox_Tooltip, &main);
}

}  // namespace

std::unique_ptr<QMenu> CVorlenDlg::BuildHelpMenu() {
    const CLanguageTexts& t = m_config.m_texts;
    auto menu = std::make_unique<QMenu>(this);
    menu->setStyleSheet(fs::menuStyle());
    menu->setFont(QFont(QStringLiteral("Tahoma"), 10));
    const std::pair<int, QString> entries[] = {
        {ID_SHOWATTENTION, t.m_strTreeMenu_ScanRequirement},
        {ID_OPENMANUAL, t.m_strTreeMenu_OperatorDetail},
        {0, QString()},
        {ID_OPENFAQ, t.m_strMainDialog_QAndA},
        {ID_FEEDBACK, t.m_strTreeMenu_FeedbackAndSuggestions},
        {ID_ABOUT, t.m_strTreeMenu_TavroAbout},
    };
    for (const auto& [id, text] : entries) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        menu->addAction(text.trimmed())->setData(id);
    }
    return menu;
}

void CVorlenDlg::OnBnClickedHelpMenu() {
    const std::unique_ptr<QMenu> menu = BuildHelpMenu();
    // The chosen entry runs as its command once the menu has closed.
    if (const QAction* chosen = menu->exec(QCursor::pos()))
        OnCommand(chosen->data().toInt());
}

void CVorlenDlg::OnBnClickedFaq() { OnOpenFaq(); }

void CVorlenDlg::OnOpenFaq() { openDocument(*this, fs::help::Document::Faq); }

void CVorlenDlg::OnOpenManual() { openDocument(*this, fs::help::Document::Manual); }

void CVorlenDlg::OnShowAttention() { openDocument(*this, fs::help::Document::ScanningHints); }

void CVorlenDlg::OnOpenQuickStart() { openDocument(*this, fs::help::Document::QuickStart); }

void CVorlenDlg::OnFeedback() {
    CDlg_FeedbackAndSuggestions dlg;
    dlg.DoModal();
}

void CVorlenDlg::OnAbout() {
    CDlg_about dlg;
    dlg.DoModal();
}
