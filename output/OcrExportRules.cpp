/*
 * Holds the fixed tables and small decisions behind the OCR export dialog, free of any window.
 * Engine language names are the common currency: the list and the radios produce them, and
 * missingOcrLanguage takes them joined by commas and looks up the installed recognition data. The
 * functions keep no state between calls, and the texts shown come from the caller's
 * CLanguageTexts, except for the plain names and the missing-data message.
 */
#include "output/OcrExportRules.h"

#include "config/LanguageTexts.h"
#include "platform/zq/Ocr.h"

namespace fs {

std::vector<OcrLanguageEntry> ocrOtherLanguages(const CLanguageTexts& t) {
    // These entries show a translated text but hand over a fixed engine name. The table points
    // into t and is used only during this call; the texts are copied into the result.
    const std::pair<const QString*, const char*> named[] = {
        {&t.m_strSetting_chkTai, "Thai"},
        {&t.m_strSetting_chkGerman, "German"},
        {&t.m_strSetting_chkRussian, "Russian"},
        {&t.m_strSetting_chkGreese, "Greek"},
        {&t.m_strSetting_chkCorean, "Korean"},
        {&t.m_strSetting_chkXibanya, "Spanish"},
        {&t.m_strSetting_chkPutaya, "PortugueseStandard"},
        {&t.m_strSetting_chkYidali, "Italian"},
        {&t.m_strSetting_chkRuishi, "Swedish"},
        {&t.m_strSetting_chkFrench, "French"},
        {&t.m_strSetting_chkIndonesian, "Indonesian"},
        {&t.m_strSetting_chkPolish, "Polish"},
        {&t.m_strSetting_chkHungarian, "Hungarian"},
        {&t.m_strSetting_chkCroatia, "Croatian"},
        {&t.m_strSetting_chkRomanian, "Romanian"},
        {&t.m_strSetting_chkJapanese, "Japanese"},
    };
    // These names are both shown and passed on as engine names, so changing a spelling for display
    // would change the language requested. The order is the list's order and not strictly
    // alphabetical (Belarusian follows Buryat), so do not search it as sorted.
    static const char* const plain[] = {
        "Abkhaz", "Adyghe", "Afrikaans", "Agul", "Albanian", "Altaic", "Awar", "Aymara",
        "AzeriCyrillic", "Bangla", "Basque", "Bemba", "Blackfoot", "Breton", "Bugotu", "Burmese",
        "Buryat", "Belarusian", "Chamorro", "Chechen", "ChinesePRC", "ChineseTaiwan", "Chukcha",
        "Chuvash", "Corsican", "CrimeanTatar", "Crow", "Dargwa", "Dungan", "English",
        "EskimoCyrillic", "EskimoLatin", "Even", "Evenki", "Faeroese", "Fijian", "DutchBelgian",
        "Frisian", "Friulian", "GaelicScottish", "Gagauz", "Galician", "Ganda", "Georgian",
        "GermanNewSpelling", "GermanLuxembourg", "Guarani", "Hani", "Hausa", "Hawaiian", "Icelandic",
        "Ingush", "Irish", "Kabardian", "Kalmyk", "KarachayBalkar", "Karakalpak", "Kasub", "Kawa",
        "Kazakh", "Khakas", "Khanty", "Kikuyu", "Kirgiz", "Kongo", "Koryak", "Kpelle", "Kumyk",
        "Kurdish", "Lak", "Lappish", "LatvianGothic", "Lezgin", "Luba", "Macedonian", "Malagasy",
        "Malay", "Malinke", "Maltese", "Mansi", "Maori", "Mari", "Maya", "Miao", "Minankabaw",
        "Mohawk", "RomanianMoldavia", "Mongol", "Mordvin", "Nahuatl", "Nenets", "Nivkh", "Nogay",
        "Nyanja", "Ojibway", "OldSlavonic", "OldEnglish", "Ossetic", "Papiamento", "PidginEnglish",
        "Provencal", "Quechua", "RhaetoRomanic", "Romany", "Ruanda", "Rundi", "Samoan", "Selkup",
        "SerbianCyrillic", "SerbianLatin", "Shona", "Sioux", "Somali", "Sorbian", "Sotho", "Sunda",
        "Swahili", "Swazi", "Tabassaran", "Tagalog", "Tahitian", "Tajik", "Tinpo", "Tongan",
        "Tswana", "Tun", "Turkmen", "TurkmenLatin", "Tuvin", "Udmurt", "UighurCyrillic",
        "UighurLatin", "UzbekCyrillic", "UzbekLatin", "Visayan", "Vietnamese", "Welsh", "Wolof",
        "Xhosa", "Yakut", "Yiddish", "Zapotec", "Zulu",
    };
    std::vector<OcrLanguageEntry> out;
    // The translated entries go in first, which fixes their positions at the head of the list.
    for (const auto& [text, engine] : named)
        out.push_back({*text, QString::fromLatin1(engine)});
    for (const char* name : plain)
        out.push_back({QString::fromLatin1(name), QString::fromLatin1(name)});
    return out;
}

QString ocrRadioLanguages(int radioId) {
    switch (radioId) {
    // The ids are not consecutive, so each is matched by name. The lists hold engine names joined
    // by commas without blanks, the form missingOcrLanguage splits.
    case IDC_RADIO_SIMPLECN_ENG: return QStringLiteral("English,ChinesePRC");
    case IDC_RADIO_COMPLEXCN_ENG: return QStringLiteral("English,ChineseTaiwan");
    case IDC_RADIO_SIMPLECN: return QStringLiteral("ChinesePRC");
    case IDC_RADIO_COMPLEXCN: return QStringLiteral("ChineseTaiwan");
    case IDC_RADIO_ENG: return QStringLiteral("English");
    default: return {};
    }
}

QString ocrRadioText(const CLanguageTexts& t, int radioId) {
    switch (radioId) {
    case IDC_RADIO_SIMPLECN_ENG: return t.m_strSetting_radioSimpleCnAndEng;
    case IDC_RADIO_COMPLEXCN_ENG: return t.m_strSetting_radioComplexCnAndEng;
    case IDC_RADIO_SIMPLECN: return t.m_strSetting_chkSimpleCn;
    case IDC_RADIO_COMPLEXCN: return t.m_strSetting_chkComplexCn;
    case IDC_RADIO_ENG: return t.m_strSetting_chkEng;
    // This radio has a text here although ocrRadioLanguages gives it no languages; its languages
    // have to come from elsewhere.
    case IDC_RADIO_OTHER: return t.m_strSetting_radioOther;
    default: return {};
    }
}

QString ocrExtension(int saveType) {
    switch (saveType) {
    case OcrSaveType_Doc: return QStringLiteral(".doc");
    // The spreadsheet type writes .xlsx, although its enumerator says Xls.
    case OcrSaveType_Xls: return QStringLiteral(".xlsx");
    case OcrSaveType_Txt: return QStringLiteral(".txt");
    // OcrSaveType_Pdf has no case of its own and arrives here together with unknown values.
    default: return QStringLiteral(".pdf");
    }
}

QString ocrDefaultFileName(const QString& prefix, int currentIndex, const QDateTime& now) {
    if (currentIndex < 0)
        return {};
    // The index counts from 0 and the name from 1: prefix "scan" and index 11 start the name with
    // "scan0012". Four digits are a minimum, so index 9999 gives 10000. No extension is added.
    return prefix + QString::asprintf("%04d", currentIndex + 1) +
           now.toString(QStringLiteral("_yyyyMMdd_HHmmss"));
}

QString missingOcrLanguage(const QString& engineList) {
    // Asked for once per call and not kept, so the loop compares all names with the same list.
    const QStringList installed = ocr::installedLanguages();
    // Empty parts are skipped, so "English,,ChinesePRC" checks two names. An empty list also
    // returns an empty text, so that result does not prove that a language was chosen.
    for (const QString& name : engineList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString tess = ocr::tessLanguage(name);
        // A name fails either because it has no counterpart in the recognition data's naming or
        // because that data is not installed. The search stops at the first such name, so a second
        // missing language shows up only after the first is dealt with.
        if (tess.isEmpty() || !installed.contains(tess))
            return name.trimmed();
    }
    return {};
}

QString ocrLanguageMissingText(const QString& languageMode, const QString& language) {
    // The mode is compared with the exact text; a value other than the two Chinese ones gets the
    // English sentence. The language is inserted as passed in, so the caller decides between the
    // shown and the engine name.
    if (languageMode == QStringLiteral("中文"))
        return QStringLiteral("未安装“%1”的文字识别数据，无法识别这种语言。").arg(language);
    if (languageMode == QStringLiteral("繁体"))
        return QStringLiteral("未安裝「%1」的文字辨識資料，無法辨識這種語言。").arg(language);
    return QStringLiteral("The text recognition data for \"%1\" is not installed; this language "
                          "cannot be recognised.")
        .arg(language);
}

}  // namespace fs
