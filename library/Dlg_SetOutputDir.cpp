/*
 * Lets the user choose the library folder and applies the choice on Confirm. Browse only fills
 * m_strOutputDir and m_strReopenFile; Confirm reads these two and either reopens a kept catalogue,
 * starts a new library or just stores the folder. While items exist they point at the model's
 * nodes, so the tree is cleared before the library is exchanged. A refused or failed change
 * returns without done(), which leaves the dialog open for another choice.
 */
#include "library/Dlg_SetOutputDir.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/AppConfig.h"
#include "library/KeptLibrary.h"
#include "ui/MessageBox.h"
#include "ui/PathDialog.h"

#include <QDir>

CDlg_SetOutputDir::CDlg_SetOutputDir() : WizardFrame(QSize(480, 250)) {
    m_editFolder.setReadOnly(true);
    // At a width of 480 the field runs from 22 to 414 and the browse button from 420 to 458, which
    // leaves a margin of 22 on both sides.
    m_editFolder.setGeometry(22, 122, width() - 44 - 44, 30);
    m_btnBrowse.setGeometry(width() - 22 - 38, 122, 38, 30);
    m_btnBrowse.setText(QStringLiteral("..."));
    m_btnConfirm.setGeometry(width() / 2 - 80, height() - 70, 130, 35);
    for (QPushButton* b : {&m_btnBrowse, &m_btnConfirm}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(&m_btnBrowse, &QPushButton::clicked, this, [this] { OnBnClickedBrowse(); });
    connect(&m_btnConfirm, &QPushButton::clicked, this, [this] { OnBnClickedConfirm(); });
}

int CDlg_SetOutputDir::DoModal() {
    OnInitDialog();
    return exec();
}

void CDlg_SetOutputDir::OnInitDialog() {
    const CVorlenDlg* main = fs::mainWnd();
    // Without a main window the texts are default-made and the folder is empty, so the dialog can
    // still open.
    const CLanguageTexts texts = main ? main->m_config.m_texts : CLanguageTexts();
    InitFrame(texts.m_strWizard_Caption_SetOutputDir, QStringLiteral("Create wizard"),
              texts.m_strWizard_WizardTooltip_SetOutputDir);
    m_btnConfirm.setText(texts.m_strSetting_ButtonConfirm.isEmpty() ? QStringLiteral("Confirm")
                                                                    : texts.m_strSetting_ButtonConfirm);
    m_strOutputDir = main ? main->m_config.GetOutputDir() : QString();
    // The field shows native separators for reading only; Confirm uses m_strOutputDir and never
    // reads the field back.
    m_editFolder.setText(QDir::toNativeSeparators(m_strOutputDir));
    m_btnConfirm.setFocus();
}

// The leading :: picks the global function; without it this method would call itself without end.
bool CDlg_SetOutputDir::IsDirectoryExist(const QString& path) { return ::IsDirectoryExist(path); }

void CDlg_SetOutputDir::OnBnClickedBrowse() {
    const CVorlenDlg* main = fs::mainWnd();
    CPathDialog chooser(this, nullptr, main ? main->m_config.m_texts.m_strTooltip_ChooseDstDir : QString(),
                        QStringLiteral("*.*"), fs::BIF_RETURNONLYFSDIRS | fs::BIF_RETURNFSANCESTORS);
    if (!chooser.DoModal())
        return;
    // Cleared only after a folder was chosen: a cancelled chooser keeps the former choice, and a
    // new folder must not reopen the catalogue picked earlier.
    m_strReopenFile.clear();
    if (main) {
        const CAppConfig::KeptCatalogue kept = fs::askReopenKeptLibrary(main->m_config, chooser.GetPathName(), this);
        if (!kept.file.isEmpty()) {
            m_strReopenFile = kept.file;
            m_strOutputDir = kept.outputDir;
            m_editFolder.setText(QDir::toNativeSeparators(m_strOutputDir));
            return;
        }
    }
    // A folder that holds a library of an older version gets a new library beside it.
    const QString path = CAppConfig::ChosenLibraryRoot(
        chooser.GetPathName(), m_fnNow ? m_fnNow() : QDateTime::currentDateTime());
    m_strOutputDir = path;
    m_editFolder.setText(QDir::toNativeSeparators(path));
}

void CDlg_SetOutputDir::OnBnClickedConfirm() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main) {
        done(fs::IDOK);
        return;
    }
    CAppConfig& config = main->m_config;
    // Read before the library is exchanged, because the message about the kept catalogue needs the
    // former folder.
    const QString oldRoot = config.GetOutputDir();
    QString keptAs;
    if (!m_strReopenFile.isEmpty()) {
        // The user chose to open a library left before: its books come back.
        main->m_dlgTree.ClearTree();
        // The tree is built again on success and on failure alike, since ClearTree has already
        // emptied it.
        const bool reopened = config.ReopenLibrary(m_strReopenFile, &keptAs);
        main->m_dlgTree.BuildTree();
        main->m_dlgTree.OnSelectNode();
        if (!reopened)
            return;
        fs::tellCatalogueKept(config, oldRoot, keptAs, this);
        done(fs::IDOK);
        return;
    }
    // Both sides are cleaned first, so "/data/lib/" and "/data/lib" count as one folder and do not
    // start a new library.
    const auto same = [](QString a, QString b) {
        return QDir::cleanPath(a) == QDir::cleanPath(b);
    };
    // Without a root there are no books to leave behind, so a different folder needs no question
    // and falls through to the plain store below.
    if (config.GetRoot() && !same(m_strOutputDir, config.GetOutputDir())) {
        // The books made so far stay where they are: another folder is another library.
        const CLanguageTexts& t = config.m_texts;
        if (fs::askUser(t.m_strMessageBox_Warning, t.m_strMessageBox_SetOutputDir, true, 1, this) ==
            fs::IDCANCEL)
            return;
        main->m_dlgTree.ClearTree();
        // On failure the tree is filled again from the library still in the model, and the dialog
        // stays open.
        if (!config.StartNewLibrary(m_strOutputDir, &keptAs)) {
            main->m_dlgTree.BuildTree();
            main->m_dlgTree.OnSelectNode();
            return;
        }
        fs::tellCatalogueKept(config, oldRoot, keptAs, this);
        done(fs::IDOK);
        return;
    }
    // Reached when there is no library yet or the folder is unchanged: only the setting is written
    // and saved.
    config.m_settings.m_strOutputDir = m_strOutputDir;
    config.SaveAll();
    done(fs::IDOK);
}
