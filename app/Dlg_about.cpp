#include "app/Dlg_about.h"

#include "app/DialogTexts.h"
#include "config/LanguageTexts.h"
#include "platform/WinCompat.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

CDlg_about::CDlg_about(QWidget* parent, const CLanguageTexts* texts)
    : CSkinnedDialog(parent, true), m_texts(texts ? *texts : fs::mainWindowTexts()) {
    setFixedSize(fs::dluX(238), fs::dluY(93));
    m_btnClose.setGeometry(fs::dluRect(207, 1, 27, 17));
    m_picLogo.setGeometry(fs::dluRect(12, 25, 47, 43));
    // Down to near the bottom edge: a line too long for the width wraps and stays readable.
    m_stText.setGeometry(fs::dluRect(68, 26, 162, 62));
    // Presses on the logo and the text drag the box like its background.
    m_picLogo.setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stText.setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_btnClose, &FButton::clicked, this, [this] { done(fs::IDOK); });
}

int CDlg_about::DoModal() {
    OnInitDialog();
    return exec();
}

void CDlg_about::DrawBackground() {
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small_NoToolBar.png", 1, 33, 1, 1);
}

bool CDlg_about::OnInitDialog() {
    DrawBackground();
    InitControls();
    // The close button in the top-right corner, its size kept.
    const QRect client = rect();
    m_btnClose.setGeometry(client.right() + 1 - m_btnClose.width(), client.top(),
                           m_btnClose.width(), m_btnClose.height());
    return true;
}

QString CDlg_about::AboutText(const CLanguageTexts& t) {
    return t.m_strMainDialog_Caption + QLatin1Char('\n') + t.m_strMainDialog_Version +
           QLatin1String(kVersion) + QLatin1Char('\n') + t.m_strMainDialog_CompanyName +
           QLatin1Char('\n') + t.m_strMainDialog_CopyRight;
}

void CDlg_about::InitControls() {
    fs::setCloseSkin(m_btnClose);
    m_btnClose.SetParentBkDC(&m_memDC);
    m_picLogo.SetImage(fs::skinFile(u"logo.ico"));
    m_picLogo.SetParentBkDC(&m_memDC);
    m_stText.SetText(AboutText(m_texts));
    m_stText.SetTextAlign(fs::DT_LEFT);
    m_stText.SetTextColor(fs::RGB(255, 255, 255));
    m_stText.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    m_stText.SetParentBkDC(&m_memDC);
    m_stText.SetMultiLine();
}
