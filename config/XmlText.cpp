/*
 * Converts between characters and their written XML form. Decoding goes from an '&' to a near ';'
 * and hands the body between them to referenceChar, which computes numeric references itself and
 * looks names up in a sorted table by binary search. Escaping walks the text once and replaces
 * single characters, while the CDATA form only splits the one sequence that would end a section
 * early. The table is constant and results are built in local values, so calls share no changing
 * state and need no order.
 */
#include "config/XmlText.h"

#include <algorithm>
#include <iterator>

namespace {

struct Entity {
    const char16_t* name;
    char32_t ch;
};

// The five XML names and the character entities of HTML 4, sorted by lower-case name and, within
// names that differ only in case, by exact name (so the variant with a capital letter comes first).
constexpr Entity kEntities[] = {
    {u"Aacute", 0xC1}, {u"aacute", 0xE1}, {u"Acirc", 0xC2}, {u"acirc", 0xE2}, {u"acute", 0xB4},
    {u"AElig", 0xC6}, {u"aelig", 0xE6}, {u"Agrave", 0xC0}, {u"agrave", 0xE0}, {u"alefsym", 0x2135},
    {u"Alpha", 0x391}, {u"alpha", 0x3B1}, {u"amp", 0x26}, {u"and", 0x2227}, {u"ang", 0x2220},
    {u"apos", 0x27}, {u"Aring", 0xC5}, {u"aring", 0xE5}, {u"asymp", 0x2248}, {u"Atilde", 0xC3},
    {u"atilde", 0xE3}, {u"Auml", 0xC4}, {u"auml", 0xE4}, {u"bdquo", 0x201E}, {u"Beta", 0x392},
    {u"beta", 0x3B2}, {u"brvbar", 0xA6}, {u"bull", 0x2022}, {u"cap", 0x2229}, {u"Ccedil", 0xC7},
    {u"ccedil", 0xE7}, {u"cedil", 0xB8}, {u"cent", 0xA2}, {u"Chi", 0x3A7}, {u"chi", 0x3C7},
    {u"circ", 0x2C6}, {u"clubs", 0x2663}, {u"cong", 0x2245}, {u"copy", 0xA9}, {u"crarr", 0x21B5},
    {u"cup", 0x222A}, {u"curren", 0xA4}, {u"Dagger", 0x2021}, {u"dagger", 0x2020}, {u"dArr", 0x21D3},
    {u"darr", 0x2193}, {u"deg", 0xB0}, {u"Delta", 0x394}, {u"delta", 0x3B4}, {u"diams", 0x2666},
    {u"divide", 0xF7}, {u"Eacute", 0xC9}, {u"eacute", 0xE9}, {u"Ecirc", 0xCA}, {u"ecirc", 0xEA},
    {u"Egrave", 0xC8}, {u"egrave", 0xE8}, {u"empty", 0x2205}, {u"emsp", 0x2003}, {u"ensp", 0x2002},
    {u"Epsilon", 0x395}, {u"epsilon", 0x3B5}, {u"equiv", 0x2261}, {u"Eta", 0x397}, {u"eta", 0x3B7},
    {u"ETH", 0xD0}, {u"eth", 0xF0}, {u"Euml", 0xCB}, {u"euml", 0xEB}, {u"euro", 0x20AC},
    {u"exist", 0x2203}, {u"fnof", 0x192}, {u"forall", 0x2200}, {u"frac12", 0xBD}, {u"frac14", 0xBC},
    {u"frac34", 0xBE}, {u"frasl", 0x2044}, {u"Gamma", 0x393}, {u"gamma", 0x3B3}, {u"ge", 0x2265},
    {u"gt", 0x3E}, {u"hArr", 0x21D4}, {u"harr", 0x2194}, {u"hearts", 0x2665}, {u"hellip", 0x2026},
    {u"Iacute", 0xCD}, {u"iacute", 0xED}, {u"Icirc", 0xCE}, {u"icirc", 0xEE}, {u"iexcl", 0xA1},
    {u"Igrave", 0xCC}, {u"igrave", 0xEC}, {u"image", 0x2111}, {u"infin", 0x221E}, {u"int", 0x222B},
    {u"Iota", 0x399}, {u"iota", 0x3B9}, {u"iquest", 0xBF}, {u"isin", 0x2208}, {u"Iuml", 0xCF},
    {u"iuml", 0xEF}, {u"Kappa", 0x39A}, {u"kappa", 0x3BA}, {u"Lambda", 0x39B}, {u"lambda", 0x3BB},
    {u"lang", 0x2329}, {u"laquo", 0xAB}, {u"lArr", 0x21D0}, {u"larr", 0x2190}, {u"lceil", 0x2308},
    {u"ldquo", 0x201C}, {u"le", 0x2264}, {u"lfloor", 0x230A}, {u"lowast", 0x2217}, {u"loz", 0x25CA},
    {u"lrm", 0x200E}, {u"lsaquo", 0x2039}, {u"lsquo", 0x2018}, {u"lt", 0x3C}, {u"macr", 0xAF},
    {u"mdash", 0x2014}, {u"micro", 0xB5}, {u"middot", 0xB7}, {u"minus", 0x2212}, {u"Mu", 0x39C},
    {u"mu", 0x3BC}, {u"nabla", 0x2207}, {u"nbsp", 0xA0}, {u"ndash", 0x2013}, {u"ne", 0x2260},
    {u"ni", 0x220B}, {u"not", 0xAC}, {u"notin", 0x2209}, {u"nsub", 0x2284}, {u"Ntilde", 0xD1},
    {u"ntilde", 0xF1}, {u"Nu", 0x39D}, {u"nu", 0x3BD}, {u"Oacute", 0xD3}, {u"oacute", 0xF3},
    {u"Ocirc", 0xD4}, {u"ocirc", 0xF4}, {u"OElig", 0x152}, {u"oelig", 0x153}, {u"Ograve", 0xD2},
    {u"ograve", 0xF2}, {u"oline", 0x203E}, {u"Omega", 0x3A9}, {u"omega", 0x3C9}, {u"Omicron", 0x39F},
    {u"omicron", 0x3BF}, {u"oplus", 0x2295}, {u"or", 0x2228}, {u"ordf", 0xAA}, {u"ordm", 0xBA},
    {u"Oslash", 0xD8}, {u"oslash", 0xF8}, {u"Otilde", 0xD5}, {u"otilde", 0xF5}, {u"otimes", 0x2297},
    {u"Ouml", 0xD6}, {u"ouml", 0xF6}, {u"para", 0xB6}, {u"part", 0x2202}, {u"permil", 0x2030},
    {u"perp", 0x22A5}, {u"Phi", 0x3A6}, {u"phi", 0x3C6}, {u"Pi", 0x3A0}, {u"pi", 0x3C0},
    {u"piv", 0x3D6}, {u"plusmn", 0xB1}, {u"pound", 0xA3}, {u"Prime", 0x2033}, {u"prime", 0x2032},
    {u"prod", 0x220F}, {u"prop", 0x221D}, {u"Psi", 0x3A8}, {u"psi", 0x3C8}, {u"quot", 0x22},
    {u"radic", 0x221A}, {u"rang", 0x232A}, {u"raquo", 0xBB}, {u"rArr", 0x21D2}, {u"rarr", 0x2192},
    {u"rceil", 0x2309}, {u"rdquo", 0x201D}, {u"real", 0x211C}, {u"reg", 0xAE}, {u"rfloor", 0x230B},
    {u"Rho", 0x3A1}, {u"rho", 0x3C1}, {u"rlm", 0x200F}, {u"rsaquo", 0x203A}, {u"rsquo", 0x2019},
    {u"sbquo", 0x201A}, {u"Scaron", 0x160}, {u"scaron", 0x161}, {u"sdot", 0x22C5}, {u"sect", 0xA7},
    {u"shy", 0xAD}, {u"Sigma", 0x3A3}, {u"sigma", 0x3C3}, {u"sigmaf", 0x3C2}, {u"sim", 0x223C},
    {u"spades", 0x2660}, {u"sub", 0x2282}, {u"sube", 0x2286}, {u"sum", 0x2211}, {u"sup", 0x2283},
    {u"sup1", 0xB9}, {u"sup2", 0xB2}, {u"sup3", 0xB3}, {u"supe", 0x2287}, {u"szlig", 0xDF},
    {u"Tau", 0x3A4}, {u"tau", 0x3C4}, {u"there4", 0x2234}, {u"Theta", 0x398}, {u"theta", 0x3B8},
    {u"thetasym", 0x3D1}, {u"thinsp", 0x2009}, {u"THORN", 0xDE}, {u"thorn", 0xFE}, {u"tilde", 0x2DC},
    {u"times", 0xD7}, {u"trade", 0x2122}, {u"Uacute", 0xDA}, {u"uacute", 0xFA}, {u"uArr", 0x21D1},
    {u"uarr", 0x2191}, {u"Ucirc", 0xDB}, {u"ucirc", 0xFB}, {u"Ugrave", 0xD9}, {u"ugrave", 0xF9},
    {u"uml", 0xA8}, {u"upsih", 0x3D2}, {u"Upsilon", 0x3A5}, {u"upsilon", 0x3C5}, {u"Uuml", 0xDC},
    {u"uuml", 0xFC}, {u"weierp", 0x2118}, {u"Xi", 0x39E}, {u"xi", 0x3BE}, {u"Yacute", 0xDD},
    {u"yacute", 0xFD}, {u"yen", 0xA5}, {u"Yuml", 0x178}, {u"yuml", 0xFF}, {u"Zeta", 0x396},
    {u"zeta", 0x3B6}, {u"zwj", 0x200D}, {u"zwnj", 0x200C},
};

// Adding 32 turns 'A' (0x41) into 'a' (0x61). Anything outside A-Z passes unchanged, so accented
// capitals stay distinct from their small letters.
char16_t foldAZ(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Compares without regard to the case of A-Z: <0, 0, >0.
int compareFold(QStringView a, QStringView b) {
    // The common length is compared first; if it is equal, the shorter string sorts first, so
    // "sub" comes before "sube". kEntities has to follow this same order or the binary search in
    // xmlEntityChar misses rows.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = foldAZ(a[i].unicode());
        const char16_t y = foldAZ(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool isNameStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':' || c >= 0x80;
}

bool isNameChar(char16_t c) {
    return isNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
}

// Length of the complete reference at text[i] ('&' ... ';'), 0 when there is none.
qsizetype completeRefLength(QStringView text, qsizetype i) {
    // The caller has checked that text[i] is '&'. Only the shape counts, not whether the name is
    // known: "&lt;" gives 4, "&foo;" gives 5, and "& b;" gives 0 because a space cannot open a
    // name.
    qsizetype p = i + 1;
    if (p >= text.size() || !(text[p] == u'#' || isNameStart(text[p].unicode())))
        return 0;
    ++p;
    while (p < text.size() && isNameChar(text[p].unicode()))
        ++p;
    return (p < text.size() && text[p] == u';') ? p + 1 - i : 0;
}

void appendCodePoint(QString& out, char32_t c) {
    // QString holds UTF-16, so a character above 0xFFFF takes two units: 0x1F600 becomes 0xD83D
    // followed by 0xDE00. referenceChar has already refused surrogate halves and values beyond
    // 0x10FFFF.
    if (c > 0xFFFF) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// The character a reference body (between '&' and ';') stands for, 0 when it stands for none.
char32_t referenceChar(QStringView body) {
    if (body.startsWith(u'#')) {
        qsizetype p = 1;
        int base = 10;
        if (p < body.size() && (body[p] == u'x' || body[p] == u'X')) {
            base = 16;
            ++p;
        }
        // Cannot wrap: xmlDecodeRefs passes bodies of at most nine characters, so at most eight
        // decimal or seven hexadecimal digits follow the prefix. Longer bodies would need a limit
        // inside the loop.
        char32_t value = 0;
        for (; p < body.size(); ++p) {
            const char16_t c = body[p].unicode();
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (base == 16 && c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (base == 16 && c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                break;
            // "#x41" runs through 4 and then 4 * 16 + 1 = 65, the letter A. The first character
            // that is no digit ends the number, and a body without digits leaves 0, which means
            // none.
            value = value * char32_t(base) + char32_t(digit);
        }
        // No character for 0, for surrogate halves or beyond Unicode.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        return value;
    }
    return fs::xmlEntityChar(body);
}

}  // namespace

namespace fs {

bool xmlEqualsFoldAZ(QStringView a, QStringView b) {
    return a.size() == b.size() && compareFold(a, b) == 0;
}

char32_t xmlEntityChar(QStringView name) {
    // Finds the first row whose folded name is not less than the name asked for. For a known name
    // that is the first of its case variants; for an unknown one it is the next larger name or the
    // end, hence the test that follows.
    const auto lower = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                                        [](const Entity& e, QStringView n) {
                                            return compareFold(QStringView(e.name), n) < 0;
                                        });
    if (lower == std::end(kEntities) || compareFold(QStringView(lower->name), name) != 0)
        return 0;
    // Case variants stand next to each other. "dagger" starts at the row Dagger and matches
    // exactly one row later (0x2020); "DAGGER" matches neither exactly and falls back to the
    // first, Dagger (0x2021).
    for (auto it = lower; it != std::end(kEntities) && compareFold(QStringView(it->name), name) == 0;
         ++it) {
        if (QStringView(it->name) == name)
            return it->ch;
    }
    return lower->ch;
}

QString xmlDecodeRefs(QStringView text) {
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text.toString();
    QString out;
    // Enough for any result: a decoded reference takes at least four units of text and yields at
    // most two.
    out.reserve(text.size());
    // Everything before done is already in out. Text is copied only when a reference has been
    // decoded, so an '&' that stays needs no handling of its own.
    qsizetype done = 0;
    for (; amp >= 0; amp = text.indexOf(u'&', amp + 1)) {
        // At most nine characters below 0x80 before a ';' inside the text.
        qsizetype semi = -1;
        // Position amp + 10 is the last one a ';' may have, which leaves nine characters for the
        // body. The longest name in the table, thetasym, has eight.
        for (qsizetype p = amp + 1; p < text.size() && p <= amp + 10; ++p) {
            const char16_t c = text[p].unicode();
            if (c >= 0x80)
                break;
            if (c == u';') {
                semi = p;
                break;
            }
        }
        if (semi < 0)
            continue;
        // In "A & B &lt;" the first '&' reaches the ';' with the body " B &lt", which names
        // nothing. The search then resumes one character after that '&', finds the second one and
        // decodes it.
        const char32_t ch = referenceChar(text.mid(amp + 1, semi - amp - 1));
        if (ch == 0)
            continue;
        out += text.mid(done, amp - done);
        appendCodePoint(out, ch);
        done = semi + 1;
        // Continues behind the ';', so decoded characters are not read again: "&amp;lt;" becomes
        // "&lt;" and is not decoded further.
        amp = semi;
    }
    out += text.mid(done);
    return out;
}

QString xmlEscape(QStringView text, bool attribute, bool keepRefs) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'&':
            if (keepRefs) {
                if (const qsizetype n = completeRefLength(text, i)) {
                    out += text.mid(i, n);
                    // The loop adds one more, so i lands just behind the ';': for "&lt;" at 0, i
                    // becomes 3 and then 4.
                    i += n - 1;
                    break;
                }
            }
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            if (attribute)
                out += QLatin1String("&quot;");
            else
                out += c;
            break;
        case u'\'':
            if (attribute)
                out += QLatin1String("&apos;");
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString xmlCDataForm(QStringView text) {
    QString out = QStringLiteral("<![CDATA[");
    qsizetype done = 0;
    // The cut lies between "]]" and '>', so neither section contains the full end mark. For
    // "a]]>b" the match is at 1, the first section gets "a]]", done becomes 3 and the second
    // section starts with ">b".
    for (qsizetype at = text.indexOf(u"]]>"); at >= 0; at = text.indexOf(u"]]>", at + 3)) {
        out += text.mid(done, at + 2 - done);
        out += QLatin1String("]]><![CDATA[");
        done = at + 2;
    }
    out += text.mid(done);
    out += QLatin1String("]]>");
    return out;
}

}  // namespace fs
