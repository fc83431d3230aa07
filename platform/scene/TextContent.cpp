// Generated page text: plausible sentences from common English words or Chinese characters.

#include "platform/scene/SceneRenderer.h"

#include <random>

namespace fs::scene {

namespace {

// Words are picked by index modulo the table's length, so adding, removing or moving one changes
// the generated text of existing seeds.
const char* const kEnglishWords[] = {
    "the", "of", "and", "to", "in", "is", "was", "that", "for", "on", "with", "as", "by", "at",
    "from", "his", "her", "their", "which", "this", "they", "were", "had", "have", "not", "but",
    "are", "one", "all", "been", "would", "there", "more", "when", "will", "into", "time",
    "other", "some", "about", "these", "could", "first", "after", "people", "years", "water",
    "house", "world", "great", "place", "under", "light", "river", "garden", "letter", "market",
    "winter", "summer", "morning", "evening", "village", "library", "history", "country",
    "mountain", "window", "paper", "story", "animal", "family", "school", "number", "question",
    "answer", "reason", "moment", "journey", "harbour", "station", "bridge", "castle", "forest",
    "valley", "island", "meadow", "weather", "season", "silver", "golden", "quiet", "simple",
    "careful", "certain", "ancient", "modern", "several", "between", "through", "without",
    "against", "toward", "beneath", "along", "across", "behind", "beyond", "during", "before",
    "always", "never", "often", "again", "perhaps", "almost", "already", "together", "nothing",
    "something", "everything", "remember", "understand", "believe", "return", "follow",
    "discover", "consider", "describe", "explain", "measure", "change", "travel", "wonder",
    "listen", "written", "printed", "reading", "counted", "opened", "closed", "carried",
    "brought", "thought", "called", "turned", "walked", "looked", "found", "kept", "made",
    "small", "large", "early", "later", "long", "short", "north", "south", "eastern", "western",
    "table", "chapter", "volume", "index", "figure", "column", "record", "account", "notice",
    "council", "merchant", "captain", "teacher", "doctor", "farmer", "writer", "painter",
    "stone", "wooden", "iron", "glass", "bread", "wine", "salt", "grain", "cotton", "wool",
    "road", "field", "hill", "lake", "shore", "street", "church", "tower", "gate", "wall",
};

const char* const kEnglishCapitals[] = {
    "The", "In", "When", "After", "Before", "Many", "Some", "Every", "Most", "Our", "This",
    "During", "Although", "Since", "While", "Later",
};

// Common simplified characters.
const char16_t kChineseSimplified[] =
    u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经"
    u"十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处理府研质"
    u"书页字读写门窗河湖海江春夏秋冬风雨雪花草树林村城市街桥船车路茶米饭酒衣帽笔纸灯钟镜画诗歌故乡亲友父母兄弟姐妹老师学生朋友早晚夜";

// Common traditional characters.
const char16_t kChineseTraditional[] =
    u"的一是在不了有和人這中大為上個國我以要他時來用們生到作地於出就分對成會可主發年動同工也能下過子說產種面而方後多定行學法所民得經"
    u"十三之進著等部度家電力裡如水化高自二理起小物現實加量都兩體制機當使點從業本去把性好應開它合還因由其些然前外天政四日那社義事平形相全表間樣與關各重新線內數正心反你明看原又麼利比或但質氣第向道命此變條只沒結解問意建月公無系軍很情者最立代想已通並提直題黨程展五果料象員革位入常文總次品式活設及管特件長求老頭基資邊流路級少圖山統接知較將組見計別她手角期根論運農指幾九區強放決西被幹做必戰先回則任取據處理府研"
    u"書頁字讀寫門窗河湖海江春夏秋冬風雨雪花草樹林村城市街橋船車路茶米飯酒衣帽筆紙燈鐘鏡畫詩歌故鄉親友父母兄弟姐妹老師學生朋友早晚夜";

// Builds 6 to 15 words, the first from the capitalised table. The generator is passed by reference
// and moves on, so the next sentence differs and depends on how much this one drew.
QString englishSentence(std::mt19937_64& rng) {
    constexpr int nWords = sizeof(kEnglishWords) / sizeof(kEnglishWords[0]);
    constexpr int nCaps = sizeof(kEnglishCapitals) / sizeof(kEnglishCapitals[0]);
    const int len = 6 + static_cast<int>(rng() % 10);
    QString s = QString::fromLatin1(kEnglishCapitals[rng() % nCaps]);
    for (int i = 1; i < len; ++i) {
        s += QLatin1Char(' ');
        s += QString::fromLatin1(kEnglishWords[rng() % nWords]);
        // No comma follows the first word or either of the last two: with six words it can only
        // come after the second, third or fourth. The generator is asked only where a comma is
        // allowed.
        if (i + 2 < len && rng() % 9 == 0)
            s += QLatin1Char(',');
    }
    s += QLatin1Char('.');
    return s;
}

// Draws 8 to 21 characters, not counting punctuation. The string of characters must not be empty,
// because its size is the divisor of the modulo.
QString chineseSentence(std::mt19937_64& rng, const QString& chars) {
    const int len = 8 + static_cast<int>(rng() % 14);
    QString s;
    for (int i = 0; i < len; ++i) {
        // Every character in the tables is a single UTF-16 unit, so at() returns a whole
        // character. One outside that range would be split into halves here.
        s += chars.at(static_cast<int>(rng() % static_cast<uint64_t>(chars.size())));
        // At least five characters come before a comma and three after it; in a sentence of eight,
        // only the fifth can carry one.
        if (i > 3 && i + 3 < len && rng() % 7 == 0)
            s += QChar(0xFF0C);  // full-width comma
    }
    s += QChar(0x3002);  // ideographic full stop
    return s;
}

}  // namespace

// The paragraph count does not enter the seed, so asking for more paragraphs keeps the earlier
// ones and appends to them. A count of zero or less gives an empty list.
QStringList generateParagraphs(const QString& language, uint64_t seed, int paragraphs) {
    // The multiplication wraps around, which is well defined for unsigned numbers, and the added
    // constant keeps seed 0 from starting the generator at 0.
    std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 12345);
    // Any language beginning with "chi" gets Chinese sentences, in traditional characters only for
    // exactly "chi_tra"; every other language gets English words.
    const bool chinese = language.startsWith(QLatin1String("chi"));
    const QString chars = language == QLatin1String("chi_tra")
                              ? QString::fromUtf16(kChineseTraditional)
                              : QString::fromUtf16(kChineseSimplified);
    QStringList out;
    for (int p = 0; p < paragraphs; ++p) {
        // Three to six sentences. Taking the remainder of the raw generator gives the same text
        // with any standard library, which the standard distributions do not promise.
        const int sentences = 3 + static_cast<int>(rng() % 4);
        QString para;
        for (int i = 0; i < sentences; ++i) {
            if (chinese) {
                para += chineseSentence(rng, chars);
            } else {
                // Only English puts a space between sentences; Chinese sentences follow directly
                // after their full stop.
                if (i)
                    para += QLatin1Char(' ');
                para += englishSentence(rng);
            }
        }
        out << para;
    }
    return out;
}

}  // namespace fs::scene
