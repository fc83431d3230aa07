#pragma once
// CDlg_Print: prints one picture on one sheet. The operator picks the printer (or a PDF file),
// the paper size, the orientation, the placement and the scale, and sees the sheet with the
// picture on it before printing with Confirm. The paper and orientation are set on the job
// only. Used as: construct, set m_strImagePath, DoModal.

#include "output/PrintJob.h"
#include "ui/FButton.h"
#include "ui/FStatic.h"
#include "ui/SkinnedDialog.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>

#include <array>
#include <functional>

class CLanguageTexts;
class QPrinter;

class CDlg_Print : public fs::CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 196;

    explicit CDlg_Print(const CLanguageTexts& texts, QWidget* parent = nullptr);

    int DoModal();
    bool OnInitDialog();

    // Prints with the choices made and ends the dialog; stays open when the printer cannot be
    // used or no PDF file was chosen.
    void OnBnClickedConfirm();
    void OnBnClickedClose();
    // A click on the landscape (true) or portrait radio.
    void OnOrientation(bool landscape);
    void OnPrinterChanged();

    // The selected paper's size in millimetres, swapped for landscape.
    QSize GetPaperSizeMm() const;
    // That size in the selected printer's pixels (0 x 0 without a usable printer).
    QSize GetPaperSizePixels() const;
    QRect GetPreviewRect() const;
    fs::print::SheetSettings Settings() const;
    // The picture on a sheet fitted into target, as the choices place it.
    void DrawPage(QPainter& dc, const QRect& target) const;
    // Repaints the background and the sheet with the picture, then the preview area.
    void UpdatePreview();
    // Points the printer at the selected entry: a printer by name, or the PDF file.
    bool SetUpPrinter(QPrinter& printer, const QString& pdfFile) const;
    // True when the selected entry is the PDF file.
    bool PdfSelected() const;

    QString m_strImagePath;

    // The installed printers' names; Qt's list of printers unless replaced.
    std::function<QStringList()> m_listPrinters;
    // Asks for the PDF file to write; an empty name when the operator cancelled.
    std::function<QString()> m_choosePdfFile;

    FStatic m_stTitle{this};
    FButton m_btnClose{this};
    FStatic m_stPrinter{this};
    QComboBox m_cbPrinter{this};
    FStatic m_stPaper{this};
    QComboBox m_cbPaper{this};
    FStatic m_stOrient{this};
    FRadioButton m_radLandscape{this};
    FRadioButton m_radPortrait{this};
    FStatic m_stLayoutH{this};
    QComboBox m_cbLayoutH{this};
    FStatic m_stLayoutV{this};
    QComboBox m_cbLayoutV{this};
    FStatic m_stScale{this};
    QComboBox m_cbScale{this};
    FStatic m_stNoPrinter{this};
    QPushButton m_btnConfirm{this};
    QPushButton m_btnCancel{this};

private:
    void initLabel(FStatic& label, const QString& text);
    // Resolution of the selected printer, x and y (0 without a usable printer).
    QSize m_printerDpi;
    QImage m_image;
    const CLanguageTexts& m_texts;
};
