#pragma once
// The rules of the OCR export dialog without its window: the language radios and the list of other
// languages with their engine names, the document formats, the default file name and the check
// that the recognition data of every chosen language is installed.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

class CLanguageTexts;

namespace fs {

// The OcrSaveType values (ExportSetting/OcrSaveType).
enum OcrSaveType : int {
    OcrSaveType_Doc = 0,
    OcrSaveType_Xls = 1,
    OcrSaveType_Txt = 2,
    OcrSaveType_Pdf = 3,
};

// The language radios of the dialog, by control id.
enum OcrLanguageRadio : int {
    IDC_RADIO_SIMPLECN_ENG = 1007,
    IDC_RADIO_COMPLEXCN_ENG = 1040,
    IDC_RADIO_SIMPLECN = 1041,
    IDC_RADIO_COMPLEXCN = 1042,
    IDC_RADIO_ENG = 1172,
    IDC_RADIO_OTHER = 1152,
};

// One entry of the list of other languages: the text shown and the engine language name.
struct OcrLanguageEntry {
    QString shown;
    QString engine;
};
// The 159 entries, in list order; the first sixteen show language texts.
std::vector<OcrLanguageEntry> ocrOtherLanguages(const CLanguageTexts& texts);

// The engine language list of a language radio ("English,ChinesePRC", ...); empty for the
// "other" radio and unknown ids.
QString ocrRadioLanguages(int radioId);
// The language text a language radio shows.
QString ocrRadioText(const CLanguageTexts& texts, int radioId);

// ".doc", ".xlsx", ".txt" or ".pdf"; ".pdf" for a value out of range.
QString ocrExtension(int saveType);

// The default file name: the prefix, the current page's position + 1 as "%04d" and the time as
// "_%Y%m%d_%H%M%S"; empty without a current page (index < 0).
QString ocrDefaultFileName(const QString& prefix, int currentIndex, const QDateTime& now);

// The first language of the list (engine names joined by commas) that cannot be recognised
// because no recognition data is installed for it; empty when every one can.
QString missingOcrLanguage(const QString& engineList);
// What the user is told about that language, in the program's language.
QString ocrLanguageMissingText(const QString& languageMode, const QString& language);

}  // namespace fs
