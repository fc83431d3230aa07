#include "platform/scene/SpreadKinds.h"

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
    double cameraOverWidth;
    double coverage;
    QPointF offset;
    double tilt;
    QSizeF pageMm;
    double rise, drop;
};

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
    spec.cameraHeightMm = k * 2 * spec.left.sizeMm.width();
}

std::vector<SpreadKind> spreadKinds(const QString& language) {
    std::vector<SpreadKind> out;
    uint64_t seed = 61;
    for (const Shape& sh : kShapes) {
        const Look& look = kLooks[out.size() % std::size(kLooks)];
        SpreadSpec s = defaultSpread(seed++, language);
        for (PageSpec* p : {&s.left, &s.right}) {
            p->sizeMm = sh.pageMm;
            p->paper = look.paper;
            p->ink = look.ink;
            p->fontPt = look.fontPt;
            p->margin = look.margin;
            p->lineSpacing = look.lineSpacing;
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

}  // namespace fs::scene
