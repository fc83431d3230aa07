/*
 * Lets the user print one picture on one sheet, with a preview that follows the choices. DoModal
 * fills the controls through OnInitDialog before the event loop starts. A change of printer goes
 * through OnPrinterChanged, which measures the resolution and then redraws; the other choices
 * redraw directly through UpdatePreview. Preview and print both take the picture from m_image and
 * the choices from Settings, which reads the item data of the lists. The background, the sheet and
 * the picture are drawn into m_memDC, which the labels and radios also use as their background.
 */
#include "output/Dlg_Print.h"

#include "config/LanguageTexts.h"
#include "platform/WinCompat.h"
#include "ui/Skin.h"
#include "ui/SkinGeometry.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace {

// Item data of the PDF entry at the end of the printer list.
constexpr int kPdfEntry = 1;

const char* const kFieldStyle =
    "QComboBox { color: #ffffff; background-color: #3a3a3a; border: 1px solid #5f5f5f;"
    " border-radius: 2px; padding: 2px 4px; }"
    "QComboBox QAbstractItemView { color: #ffffff; background-color: #3a3a3a;"
    " selection-background-color: #2a8f4c; }";

// Used for the title and the two buttons, which must stay readable when the language has no text
// for them. The other labels take their text as it is, even when empty.
QString printTextOr(const QString& text, const char* fallback) {
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

}  // namespace

// Only lays out, connects and sets the default hooks; the lists stay empty until OnInitDialog. The
// language texts are kept by reference, so they must outlive the dialog.
CDlg_Print::CDlg_Print(const CLanguageTexts& texts, QWidget* parent)
    : CSkinnedDialog(parent, true), m_texts(texts) {
    setFixedSize(800, 480);
    setStyleSheet(fs::plainButtonStyle() + QString::fromLatin1(kFieldStyle));
    m_stTitle.setGeometry(12, 4, 300, 26);
    m_btnClose.setGeometry(width() - 40, 0, 40, 25);
    // Labels are 150 - 16 - 4 = 130 pixels wide and the fields end at x = 310. That leaves the
    // area from x = 320 to the preview, see GetPreviewRect.
    const int labelX = 16, fieldX = 150, fieldW = 160, rowH = 26;
    const auto row = [&](FStatic& label, QWidget& field, int y) {
        label.setGeometry(labelX, y, fieldX - labelX - 4, rowH);
        field.setGeometry(fieldX, y, fieldW, rowH);
    };
    row(m_stPrinter, m_cbPrinter, 56);
    row(m_stPaper, m_cbPaper, 100);
    m_stOrient.setGeometry(labelX, 144, fieldX - labelX - 4, rowH);
    m_radLandscape.setGeometry(fieldX, 144, 96, rowH);
    m_radPortrait.setGeometry(fieldX + 98, 144, 70, rowH);
    row(m_stLayoutH, m_cbLayoutH, 188);
    row(m_stLayoutV, m_cbLayoutV, 232);
    row(m_stScale, m_cbScale, 276);
    m_stNoPrinter.setGeometry(labelX, 314, fieldX + fieldW - labelX, 44);
    m_btnConfirm.setGeometry(40, height() - 56, 100, 30);
    m_btnCancel.setGeometry(180, height() - 56, 100, 30);
    // A push button in a dialog is auto-default unless told otherwise, and Enter could then press
    // Confirm and start a print.
    for (QPushButton* b : {&m_btnConfirm, &m_btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(&m_btnConfirm, &QPushButton::clicked, this, [this] { OnBnClickedConfirm(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
    connect(&m_btnClose, &FButton::clicked, this, [this] { OnBnClickedClose(); });
    connect(&m_radLandscape, &FRadioButton::clicked, this, [this] { OnOrientation(true); });
    connect(&m_radPortrait, &FRadioButton::clicked, this, [this] { OnOrientation(false); });
    connect(&m_cbPrinter, &QComboBox::currentIndexChanged, this, [this] { OnPrinterChanged(); });
    for (QComboBox* c : {&m_cbPaper, &m_cbLayoutH, &m_cbLayoutV, &m_cbScale})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });

    // Both hooks are set here and not in OnInitDialog, so a replacement assigned between
    // construction and DoModal stays in force.
    m_listPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
    m_choosePdfFile = [this] {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (dir.isEmpty())
            dir = QDir::homePath();
        return QFileDialog::getSaveFileName(this, QString(), dir + QStringLiteral("/print.pdf"),
                                            QStringLiteral("PDF (*.pdf)"));
    };
}

// m_strImagePath has to be set before this call, since OnInitDialog reads the picture once.
int CDlg_Print::DoModal() {
    OnInitDialog();
    return exec();
}

void CDlg_Print::initLabel(FStatic& label, const QString& text) {
    label.SetText(text);
    label.SetTextAlign(fs::DT_LEFT);
    label.SetTextColor(0xFFFFFF);
    label.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    label.SetParentBkDC(&m_memDC);
    // A press on a label goes to the dialog beneath it, as if the label were not there.
    label.setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Fills the controls in a fixed order: background, texts, lists, picture, and last the first
// measurement and preview, which need all of the others.
bool CDlg_Print::OnInitDialog() {
    const CLanguageTexts& t = m_texts;
    // The background first: the controls copy their part of it.
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small_NoToolBar.png", 1, 33, 1, 60);
    initLabel(m_stTitle, printTextOr(t.m_strSetting_Caption, "Setting"));
    m_stTitle.SetTextFont(QStringLiteral("Tahoma"), 10, true, false, false);
    fs::setCloseSkin(m_btnClose);
    m_btnClose.SetParentBkDC(&m_memDC);
    initLabel(m_stPrinter, t.m_strPrintSetting_PrintSetting_Printer);
    initLabel(m_stPaper, t.m_strPrintSetting_PrintSetting_PageSize);
    initLabel(m_stOrient, t.m_strPrintSetting_PrintSetting_PageOrient);
    initLabel(m_stLayoutH, t.m_strPrintSetting_PrintSetting_LayoutH);
    initLabel(m_stLayoutV, t.m_strPrintSetting_PrintSetting_LayoutV);
    initLabel(m_stScale, t.m_strPrintSetting_PrintSetting_PrintRatio);
    initLabel(m_stNoPrinter, QString());
    m_stNoPrinter.SetMultiLine();
    for (auto [radio, text] : {std::pair{&m_radLandscape, &t.m_strPrintSetting_PrintSetting_PageOrientH},
                               std::pair{&m_radPortrait, &t.m_strPrintSetting_PrintSetting_PageOrientV}}) {
        fs::setRadioSkin(*radio);
        radio->setText(*text);
        radio->SetParentBkDC(&m_memDC);
    }
    m_radPortrait.SetCheck(true);
    m_radLandscape.SetCheck(false);
    m_btnConfirm.setText(printTextOr(t.m_strSetting_ButtonConfirm, "Confirm"));
    m_btnCancel.setText(printTextOr(t.m_strWizard_ButtonCancel, "Cancel"));

    // Filling a list changes its current index, and the slots connected in the constructor would
    // then measure and draw with half-filled lists. The blockers hold until the function returns;
    // the direct OnPrinterChanged call at the end does that work once.
    const QSignalBlocker b1(m_cbPaper), b2(m_cbLayoutH), b3(m_cbLayoutV), b4(m_cbScale),
        b5(m_cbPrinter);
    m_cbPaper.clear();
    for (const fs::print::PaperEntry& e : fs::print::paperList())
        m_cbPaper.addItem(QString::fromUtf8(e.text), e.index);
    // Selected by item data, not by row, so the order of the paper list can change without
    // changing the default.
    m_cbPaper.setCurrentIndex(m_cbPaper.findData(fs::print::kDefaultPaper));
    // The position of a text is its item data (0, 1, 2), which Settings passes on as alignment or
    // scale mode. Reordering the texts would change what a choice does.
    const std::array<std::pair<QComboBox*, std::array<QString, 3>>, 3> lists = {{
        {&m_cbLayoutH,
         {t.m_strPrintSetting_PrintSetting_LayoutH_Left, t.m_strPrintSetting_PrintSetting_LayoutH_Center,
          t.m_strPrintSetting_PrintSetting_LayoutH_Right}},
        {&m_cbLayoutV,
         {t.m_strPrintSetting_PrintSetting_LayoutV_Top, t.m_strPrintSetting_PrintSetting_LayoutV_Center,
          t.m_strPrintSetting_PrintSetting_LayoutV_Bottom}},
        {&m_cbScale,
         {t.m_strPrintSetting_PrintSetting_PrintSrc, t.m_strPrintSetting_PrintSetting_PrintFitable,
          t.m_strPrintSetting_PrintSetting_PrintFill}},
    }};
    for (const auto& [combo, texts] : lists) {
        combo->clear();
        for (int i = 0; i < 3; ++i)
            combo->addItem(texts[static_cast<std::size_t>(i)], i);
        // Each of the three lists starts on its middle entry.
        combo->setCurrentIndex(1);
    }
    m_cbPrinter.clear();
    const QStringList printers = m_listPrinters ? m_listPrinters() : QStringList();
    for (const QString& name : printers)
        m_cbPrinter.addItem(name, 0);
    // Printing into a PDF file is always offered; with no printer it is the only entry.
    m_cbPrinter.addItem(QStringLiteral("PDF file"), kPdfEntry);
    // Row 0 is the first installed printer, or the PDF entry when there is none.
    m_cbPrinter.setCurrentIndex(0);
    m_stNoPrinter.SetText(printers.isEmpty()
                              ? QStringLiteral("No printer is installed: the sheet is written to a PDF file.")
                              : QString());

    m_image = fs::print::readPrintImage(m_strImagePath);
    OnPrinterChanged();
    return true;
}

// Tells the entry by its data, so a printer that happens to be called "PDF file" is not mistaken
// for it.
bool CDlg_Print::PdfSelected() const { return m_cbPrinter.currentData().toInt() == kPdfEntry; }

// Shared by the measurement and the real print, so both see the same device. pdfFile matters only
// when the PDF entry is selected.
bool CDlg_Print::SetUpPrinter(QPrinter& printer, const QString& pdfFile) const {
    if (PdfSelected()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
    } else {
        // The format comes before the name, because switching a QPrinter to the native format can
        // select the default printer in place of a name set earlier.
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(m_cbPrinter.currentText());
    }
    return printer.isValid();
}

void CDlg_Print::OnPrinterChanged() {
    // The resolution is asked once per choice: the preview is redrawn often.
    QPrinter printer(QPrinter::HighResolution);
    // The PDF name is only a placeholder: nothing is painted on this printer, so no file is
    // written. An unusable printer leaves 0 x 0, and UpdatePreview then shows no sheet.
    m_printerDpi = SetUpPrinter(printer, QDir::tempPath() + QStringLiteral("/unused.pdf"))
                       ? QSize(printer.logicalDpiX(), printer.logicalDpiY())
                       : QSize(0, 0);
    UpdatePreview();
}

// Sets both radios explicitly, so exactly one of them is checked after a click.
void CDlg_Print::OnOrientation(bool landscape) {
    m_radLandscape.SetCheck(landscape);
    m_radPortrait.SetCheck(!landscape);
    UpdatePreview();
}

fs::print::SheetSettings CDlg_Print::Settings() const {
    fs::print::SheetSettings s;
    s.paperIndex = m_cbPaper.currentData().toInt();
    s.landscape = m_radLandscape.GetCheck();
    s.hAlign = m_cbLayoutH.currentData().toInt();
    s.vAlign = m_cbLayoutV.currentData().toInt();
    s.scaleMode = m_cbScale.currentData().toInt();
    return s;
}

QSize CDlg_Print::GetPaperSizeMm() const {
    return fs::print::paperSizeMm(m_cbPaper.currentData().toInt(), m_radLandscape.GetCheck());
}

// For example, 210 mm at 600 dpi is about 4960 pixels.
QSize CDlg_Print::GetPaperSizePixels() const {
    return fs::print::paperSizePixels(GetPaperSizeMm(), m_printerDpi.width(), m_printerDpi.height());
}

// At the fixed size of 800 x 480 this runs from (320, 40) to (789, 469), which is 470 x 430
// pixels.
QRect CDlg_Print::GetPreviewRect() const {
    const QRect c = rect();
    return QRect(QPoint(c.width() / 2 - 80, c.top() + 40), QPoint(c.right() - 10, c.bottom() - 10));
}

void CDlg_Print::DrawPage(QPainter& dc, const QRect& target) const {
    fs::print::drawImageOnSheet(dc, m_image, target, GetPaperSizePixels(), Settings());
}

void CDlg_Print::UpdatePreview() {
    // Building the background again wipes the previous sheet, which would otherwise show around a
    // sheet of another shape.
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small_NoToolBar.png", 1, 33, 1, 60);
    const QSize paper = GetPaperSizePixels();
    const QRect target = GetPreviewRect();
    if (!paper.isEmpty()) {
        m_memDC.Draw([&](QPainter& dc) {
            QRect sheet;
            ::FitRect(target, paper.width(), paper.height(), sheet);
            // The white sheet and the picture are both derived from the same target and paper
            // size, so they have to be changed together.
            dc.fillRect(sheet, Qt::white);
            DrawPage(dc, target);
        });
    }
    // Only queues a repaint, so several changes in a row are merged into one.
    update();
}

void CDlg_Print::OnBnClickedConfirm() {
    QString pdfFile;
    if (PdfSelected()) {
        // The file is asked for before any printer is set up; an empty answer returns with the
        // dialog still open and the choices kept.
        pdfFile = m_choosePdfFile ? m_choosePdfFile() : QString();
        if (pdfFile.isEmpty())
            return;
    }
    // The same resolution mode as in OnPrinterChanged, so that the sheet is computed with the
    // pixels the preview used.
    QPrinter printer(QPrinter::HighResolution);
    if (!SetUpPrinter(printer, pdfFile))
        return;
    fs::print::printImageOnSheet(printer, m_image, Settings());
    done(fs::IDOK);
}

void CDlg_Print::OnBnClickedClose() { done(fs::IDOK); }
