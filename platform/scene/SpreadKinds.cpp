/*
 * Fills in SpreadSpec values and renders nothing. One path walks a fixed table of book shapes and
 * pairs each with a row from a shorter table of looks; the other draws nearly everything from one
 * random generator started from the seed. Both begin with defaultSpread and overwrite its
 * geometry, paper and light, so what they leave alone keeps the default. Left and right pages get
 * the same size, and a camera height derived from the page width is worked out only after that
 * size is set.
 */
#include "platform/scene/SpreadKinds.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace fs::scene {

namespace {

// What should not change the result, varied from kind to kind.
struct Look {
    QColor paper, ink, table, cover;
    QString font;
    double fontPt, margin, lineSpacing;
    double brightness, falloff, noise, blur;
    QPointF light;
};

// The rows follow the order of Look's fields, so a field added in the middle would shift the
// values after it. Both generators pick rows by the table's length, so adding a row changes the
// looks they hand out.
const Look kLooks[] = {
    {{246, 244, 236}, {25, 25, 30}, {38, 38, 42}, {70, 35, 30}, "DejaVu Serif", 11, 0.12, 1.55,
     1.0, 0.18, 2.5, 0.0, {0.5, 0.4}},
    {{238, 228, 204}, {40, 32, 28}, {96, 70, 48}, {30, 40, 70}, "DejaVu Sans", 10, 0.09, 1.45,
     0.92, 0.30, 3.0, 0.2, {0.3, 0.3}},
    {{252, 252, 250}, {10, 10, 10}, {70, 72, 76}, {20, 20, 22}, "DejaVu Sans Condensed", 12, 0.15,
     1.7, 1.05, 0.12, 2.0, 0.0, {0.7, 0.5}},
    {{228, 226, 218}, {35, 30, 45}, {28, 32, 40}, {110, 20, 25}, "DejaVu Serif", 9.5, 0.10, 1.35,
     0.85, 0.40, 3.5, 0.3, {0.45, 0.6}},
    {{240, 236, 222}, {30, 30, 30}, {52, 60, 50}, {45, 45, 45}, "DejaVu Serif Condensed", 13, 0.16,
     1.6, 1.0, 0.22, 2.5, 0.1, {0.6, 0.35}},
};

struct Shape {
    const char* name;
    double curl, rightCurl;          // rightCurl < 0: as curl
    // Times the width of the open book, which is two pages, not one.
    double cameraOverWidth;
    double coverage;
    QPointF offset;
    double tilt;
    QSizeF pageMm;
    double rise, drop;
};

// A row's position decides its seed and its look, so a row inserted in the middle changes every
// kind after it; one added at the end leaves the others as they are.
const Shape kShapes[] = {
    {"camera 1.1x, curl 0.15", 0.15, -1, 1.1, 0.92, {0, 0}, 0, {148, 210}, 0.10, 0.45},
    {"camera 1.8x, curl 0.15", 0.15, -1, 1.8, 0.92, {0, 0}, 0, {148, 210}, 0.10, 0.45},
    {"camera 1.1x, curl 0.30", 0.30, -1, 1.1, 0.90, {0, 0}, 1.5, {140, 215}, 0.14, 0.35},
    {"camera 1.45x, curl 0.30", 0.30, -1, 1.45, 0.92, {0, 0}, 0, {148, 210}, 0.08, 0.50},
    {"camera 1.8x, curl 0.30", 0.30, -1, 1.8, 0.92, {0, 0}, -1, {150, 225}, 0.12, 0.40},
    {"edges touch the border, curl 0.20", 0.20, -1, 1.3, 1.00, {0, 0}, 0, {140, 220}, 0.10, 0.45},
    {"edges on the border, zoomed in, curl 0.20", 0.20, -1, 1.4, 1.04, {0, 0}, 0, {140, 220}, 0.12, 0.60},
    {"edges past the border, curl 0.30, camera 1.2x", 0.30, -1, 1.2, 1.05, {0, 0}, 1, {145, 215},
     0.10, 0.75},
    {"off centre, tilt 2, curl 0.15, camera 1.6x", 0.15, -1, 1.6, 0.80, {0.07, -0.04}, 2, {148, 210},
     0.10, 0.45},
    {"off centre, bottom edge past the border", 0.18, -1, 1.3, 0.95, {-0.03, 0.042}, -1.5, {140, 215},
     0.16, 0.60},
    {"curl 0.06 left, 0.24 right, camera 1.5x", 0.06, 0.24, 1.5, 0.92, {0, 0}, 0, {148, 210}, 0.10,
     0.45},
    {"gentle wide bulge, curl 0.25, camera 1.7x", 0.25, -1, 1.7, 0.90, {0.02, 0}, 0, {148, 210}, 0.25,
     0.20},
};

}  // namespace

void setCameraOverWidth(SpreadSpec& spec, double k) {
    // The width is read from the left page, so its size must be final before the call. For k = 1.1
    // and a page 148 mm wide this gives 1.1 * 2 * 148 = 325.6 mm.
    spec.cameraHeightMm = k * 2 * spec.left.sizeMm.width();
}

std::vector<SpreadKind> spreadKinds(const QString& language) {
    std::vector<SpreadKind> out;
    uint64_t seed = 61;
    for (const Shape& sh : kShapes) {
        // One kind is added per pass, so out.size() is the index of the current shape. With five
        // looks, the sixth shape starts again at the first look.
        const Look& look = kLooks[out.size() % std::size(kLooks)];
        SpreadSpec s = defaultSpread(seed++, language);
        for (PageSpec* p : {&s.left, &s.right}) {
            p->sizeMm = sh.pageMm;
            p->paper = look.paper;
            p->ink = look.ink;
            p->fontPt = look.fontPt;
            p->margin = look.margin;
            p->lineSpacing = look.lineSpacing;
            // The looks name DejaVu families, meant for Latin text; Chinese pages keep the family
            // from defaultSpread.
            if (!language.startsWith(QLatin1String("chi")))
                p->fontFamily = look.font;
        }
        s.curl = sh.curl;
        s.rightCurl = sh.rightCurl;
        s.gutterRise = sh.rise;
        s.outerDrop = sh.drop;
        s.coverage = sh.coverage;
        s.offset = sh.offset;
        s.tiltDeg = sh.tilt;
        s.table = look.table;
        s.cover = look.cover;
        s.lighting.brightness = look.brightness;
        s.lighting.falloff = look.falloff;
        s.lighting.noiseSigma = look.noise;
        s.lighting.blurSigma = look.blur;
        s.lighting.lightCentre = look.light;
        setCameraOverWidth(s, sh.cameraOverWidth);
        out.push_back({QString::fromLatin1(sh.name), s});
    }
    return out;
}

SpreadSpec variedSpread(uint64_t seed, const QString& language) {
    std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 0x5bd1e995);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    // Each call takes the next number from the shared generator, so a draw added or removed in the
    // middle changes everything drawn after it for every seed.
    auto u = [&](double a, double b) { return a + (b - a) * u01(rng); };
    auto chance = [&](double p) { return u01(rng) < p; };
    auto sign = [&] { return chance(0.5) ? 1.0 : -1.0; };
    const bool chinese = language.startsWith(QLatin1String("chi"));

    SpreadSpec s = defaultSpread(1000 + seed, language);
    const Look& look = kLooks[rng() % std::size(kLooks)];
    const QSizeF sizes[] = {{110, 178}, {128, 198}, {148, 210}, {155, 235}, {176, 250}, {210, 297}, {280, 215}, {240, 240}};
    const QSizeF pageMm = sizes[rng() % std::size(sizes)];
    // Decides only whether two columns are possible: the 176 mm page qualifies, the 155 mm page
    // stays in one column.
    const bool wide = pageMm.width() >= 176;
    const char* const fonts[] = {"DejaVu Serif", "DejaVu Sans", "DejaVu Sans Condensed", "DejaVu Serif Condensed"};
    const char* font = fonts[rng() % std::size(fonts)];
    const double fontPt = u(8.5, 12.5), margin = u(0.07, 0.16), spacing = u(1.3, 1.8);
    const int columns = wide && chance(0.4) ? 2 : 1;
    const int pictures = chance(0.3) ? 1 + static_cast<int>(rng() % 2) : 0;
    for (PageSpec* p : {&s.left, &s.right}) {
        p->sizeMm = pageMm;
        p->paper = look.paper;
        p->ink = look.ink;
        p->fontPt = fontPt;
        p->margin = margin;
        p->lineSpacing = spacing;
        p->columns = columns;
        p->columnPictures = pictures;
        if (!chinese)
            p->fontFamily = QString::fromLatin1(font);
    }
    // The pages bulge deepest near the spine: a short rise, some falling flat outside.
    s.curl = u(0.06, 0.30);
    // The clamp matters at the ends: 0.06 * 0.6 = 0.036 is raised to 0.04, and 0.30 * 1.4 = 0.42
    // is cut to 0.32. The -1 makes the right page bulge like the left.
    s.rightCurl = chance(0.3) ? std::clamp(s.curl * u(0.6, 1.4), 0.04, 0.32) : -1;
    s.gutterRise = u(0.03, 0.16);
    s.outerDrop = u(0.0, 0.7);
    s.outerLift = chance(0.3) ? u(0.01, 0.05) : 0;
    // The camera: its height over the page's height, turned a little, its lens not perfect.
    // No camera sees a spread wider than 1.25 times its height over it.
    s.cameraHeightMm = std::max(u(1.15, 2.5) * pageMm.height(), 0.8 * 2 * pageMm.width());
    s.pitchDeg = sign() * u(0, 4);
    s.rollDeg = sign() * u(0, 3);
    s.lensK1 = u(-0.03, 0.03);
    // The book on the table: inside the picture, off centre and turned.
    s.coverage = u(0.68, 0.82);
    s.tiltDeg = sign() * u(0, 5);
    // Half of what the coverage leaves below 0.82, since the book can shift to either side. A
    // coverage of 0.70 allows 0.06 each way; at 0.82 the book stays centred.
    const double room = std::max(0.0, (0.82 - s.coverage) / 2);
    s.offset = QPointF(sign() * u(0, room), sign() * u(0, room));
    s.fingers = chance(0.3);
    s.table = look.table;
    s.cover = look.cover;
    s.lighting.brightness = look.brightness * u(0.92, 1.05);
    s.lighting.falloff = look.falloff;
    s.lighting.noiseSigma = look.noise;
    s.lighting.blurSigma = look.blur;
    s.lighting.lightCentre = look.light;
    if (chance(0.25)) {
        s.lighting.gloss = u(0.25, 0.55);
        s.lighting.glossX = u(0.2, 0.8);
        s.lighting.glossWidth = u(0.015, 0.04);
    }
    return s;
}

}  // namespace fs::scene
