// The scenes: flat document, curved double page, documents on glass, page turn.

#include "platform/scene/SceneRenderer.h"
#include "platform/scene/TurningBook.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace fs::scene {

namespace {


// Renders synthetic camera pictures of flat documents, open books and turning pages, together with
// the truth about where each page lies. A scene takes its flat pages from a PageCache, puts them
// in the picture with an affine map or through BookModel, records outlines and point maps, and
// finally calls applyLighting. BookModel holds the book's geometry both ways: drawBook goes from
// picture pixels back to the page, while the truth goes from page to picture. TurningBook draws a
// book with a sheet at a given angle and leaves lighting to its caller. Truth has to follow each
// geometric change of the image, which is why SpreadScene sends both through CameraWarp.
double deg2rad(double d) { return d * std::numbers::pi / 180.0; }

// OpenCV pictures here store blue, green, red, the reverse of QColor's usual order.
cv::Vec3b bgrOf(const QColor& c) {
    return cv::Vec3b(static_cast<uchar>(c.blue()), static_cast<uchar>(c.green()),
                     static_cast<uchar>(c.red()));
}

// Flat pages are costly to draw; scenes keep them per resolution.
class PageCache {
public:
    // The spec is not part of the lookup, so within one cache a key must stand for the same spec
    // throughout. The lock is held while rendering: a second thread asking for the same page waits
    // and then finds it, instead of drawing it again.
    std::shared_ptr<const FlatPage> get(const PageSpec& spec, int key, double pxPerMm) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Scales are compared in thousandths of a pixel per mm, so 7.4996 and 7.5001 share the
        // entry 7500.
        const auto k = std::make_pair(key, static_cast<long>(std::lround(pxPerMm * 1000)));
        auto it = m_pages.find(k);
        if (it == m_pages.end()) {
            // Clears everything rather than tracking age. Pages still in use survive, because
            // callers hold a shared_ptr.
            if (m_pages.size() > 16)
                m_pages.clear();
            it = m_pages.emplace(k, std::make_shared<const FlatPage>(renderPage(spec, pxPerMm))).first;
        }
        return it->second;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::map<std::pair<int, long>, std::shared_ptr<const FlatPage>> m_pages;
};

cv::Mat background(QSize size, const QColor& colour) {
    cv::Mat bg(size.height(), size.width(), CV_8UC3, cv::Scalar(colour.blue(), colour.green(),
                                                                 colour.red()));
    return bg;
}

// Blends src (same size as dst) over dst with an 8-bit coverage mask.
void blendOver(cv::Mat& dst, const cv::Mat& src, const cv::Mat& mask) {
    // Rows are split among threads; each writes its own rows of dst and reads the same rows of src
    // and mask.
    cv::parallel_for_(cv::Range(0, dst.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            auto* d = dst.ptr<cv::Vec3b>(y);
            const auto* s = src.ptr<cv::Vec3b>(y);
            const uchar* m = mask.ptr<uchar>(y);
            for (int x = 0; x < dst.cols; ++x) {
                // Coverage 0 and 255 skip the arithmetic. In between, 127 is added before dividing
                // by 255 so that the result rounds to nearest: source 200 over 100 at coverage 128
                // gives 38427 / 255 = 150.
                const int a = m[x];
                if (a == 0)
                    continue;
                if (a == 255) {
                    d[x] = s[x];
                    continue;
                }
                for (int c = 0; c < 3; ++c)
                    d[x][c] = static_cast<uchar>((s[x][c] * a + d[x][c] * (255 - a) + 127) / 255);
            }
        }
    });
}

// Darkens dst by a soft shadow mask: factor 1 - strength * mask / 255.
void darken(cv::Mat& dst, const cv::Mat& mask, double strength) {
    cv::parallel_for_(cv::Range(0, dst.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            auto* d = dst.ptr<cv::Vec3b>(y);
            const uchar* m = mask.ptr<uchar>(y);
            for (int x = 0; x < dst.cols; ++x) {
                if (!m[x])
                    continue;
                // At strength 0.55 a full mask leaves 45 % of the brightness.
                const double f = 1.0 - strength * m[x] / 255.0;
                for (int c = 0; c < 3; ++c)
                    d[x][c] = static_cast<uchar>(d[x][c] * f);
            }
        }
    });
}

// The affine map of a page (pixels) turned by angle about its centre and put at centre.
cv::Matx23d placeAffine(cv::Size page, QPointF centre, double angleDeg) {
    const double a = deg2rad(angleDeg);
    const double c = std::cos(a), s = std::sin(a);
    // The translation is chosen so that the page's middle (hx, hy) lands exactly on centre. At 90
    // degrees the page's x axis points up on screen.
    const double hx = page.width / 2.0, hy = page.height / 2.0;
    // Counter-clockwise on screen (y down): x' = x cos + y sin, y' = -x sin + y cos.
    return cv::Matx23d(c, s, centre.x() - (c * hx + s * hy), -s, c, centre.y() - (-s * hx + c * hy));
}

QPointF apply(const cv::Matx23d& m, QPointF p) {
    return QPointF(m(0, 0) * p.x() + m(0, 1) * p.y() + m(0, 2),
                   m(1, 0) * p.x() + m(1, 1) * p.y() + m(1, 2));
}

// Puts a flat page on the picture with an affine map; optionally with a soft shadow.
PageTruth placePage(cv::Mat& dst, const FlatPage& page, const cv::Matx23d& m, double angleDeg,
                    bool shadow, int pageNumber) {
    const cv::Size size = dst.size();
    // A white sheet the size of the page, warped like the page itself, becomes the coverage mask
    // for blendOver.
    cv::Mat ones(page.image.size(), CV_8UC1, cv::Scalar(255));
    cv::Mat mask, warped;
    // warpAffine takes the forward map from page to picture and inverts it itself.
    cv::warpAffine(ones, mask, cv::Mat(m), size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
    if (shadow) {
        // The shadow is the page's mask moved 0.8 mm right and 1.2 mm down and blurred. It must be
        // applied before the page is blended, which then covers the part beneath it.
        const double sigma = std::max(1.0, 1.2 * page.pxPerMm);
        cv::Mat sh;
        const cv::Matx23d shifted(m(0, 0), m(0, 1), m(0, 2) + 0.8 * page.pxPerMm, m(1, 0), m(1, 1),
                                  m(1, 2) + 1.2 * page.pxPerMm);
        cv::warpAffine(ones, sh, cv::Mat(shifted), size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        cv::GaussianBlur(sh, sh, cv::Size(), sigma);
        darken(dst, sh, 0.55);
    }
    cv::warpAffine(page.image, warped, cv::Mat(m), size, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    blendOver(dst, warped, mask);

    PageTruth t;
    t.pageNumber = pageNumber;
    t.flat = page;
    t.angleDeg = angleDeg;
    const double w = page.image.cols, h = page.image.rows;
    // Corners in the page's own order: top left, top right, bottom right, bottom left, however the
    // page is turned.
    for (QPointF c : {QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)})
        t.outline.push_back(apply(m, c));
    // The matrix is captured by value, because the truth outlives this call.
    t.toImage = [m](QPointF p) { return apply(m, p); };
    return t;
}

// ---- the curved double page ------------------------------------------------------------------

// Geometry of an open book: page surfaces bulging up from the gutter, seen by a pinhole camera
// straight above the middle of the picture. The book lies on the table, moved from under the
// camera by the spread's offset and turned by its tilt; each page has its own profile.
class BookModel {
public:
    // The order of steps matters. The arc-length tables need the profile parameters; Xmax needs
    // the arc tables; the scale needs Xmax and the greatest height; the offset needs the scale;
    // and the inverse tables at the end need all of these through q().
    BookModel(const SpreadSpec& s, QSize size) : m_size(size) {
        // The left page's size is used for both pages.
        m_W = s.left.sizeMm.width();
        m_H = s.left.sizeMm.height();
        // The camera's height is measured from the table, where Z is 0.
        m_D = std::max(100.0, s.cameraHeightMm);
        m_zBase = 18.0;
        const double rise = std::clamp(s.gutterRise, 0.02, 0.5);
        const double drop = std::clamp(s.outerDrop, 0.0, 1.0);
        // A negative rightCurl means that the right page takes the common curl. Curl is a fraction
        // of the page width, h is in millimetres.
        m_side[0].h = std::max(0.0, s.rightCurl >= 0 ? s.rightCurl : s.curl) * m_W;  // right
        m_side[1].h = std::max(0.0, s.curl) * m_W;                                     // left
        for (Side& sd : m_side) {
            sd.rise = rise;
            sd.drop = drop;
            sd.lift = std::max(0.0, s.outerLift) * m_W;
        }
        // Arc length along each profile, sampled finely in X.
        const int n = 4000;
        // The tables span 1.25 page widths. A 200 mm page is sampled every 0.0625 mm.
        m_step = 1.25 * m_W / n;
        double zmax = 0;
        for (int side : {1, -1}) {
            Side& sd = sideOf(side);
            double u = 0;
            sd.u.assign(1, 0.0);
            for (int i = 1; i <= n; ++i) {
                const double dz = Z((i)*m_step, side) - Z((i - 1) * m_step, side);
                u += std::sqrt(m_step * m_step + dz * dz);
                sd.u.push_back(u);
            }
            // The page's horizontal reach. Since the paper is W long along its curve, a bulging
            // page ends nearer the spine than W.
            sd.Xmax = Xat(m_W, side);
            for (int i = 0; i <= 200; ++i)
                zmax = std::max(zmax, Z(sd.Xmax * i / 200.0, side));
        }
        const double Xmax = std::max(m_side[0].Xmax, m_side[1].Xmax);
        // Magnification of the highest point relative to the table: with D 500 and zmax 40 it is
        // 500 / 460, about 1.09.
        const double mag = m_D / (m_D - zmax);
        const double coverage = std::clamp(s.coverage, 0.05, 1.6);
        // m_s0 is pixels per mm at table height. At coverage 1 the book fits the picture, with
        // some millimetres to spare, even at its greatest magnification; above 1 it may run over
        // the edges.
        m_s0 = coverage * std::min(size.width() / (2 * (Xmax + 8) * mag),
                                   size.height() / ((m_H + 12) * mag));
        // Flat pages are drawn at the scale of the book's highest point, so no part of the page
        // needs enlarging.
        m_ppmFlat = m_s0 * mag;
        m_c = QPointF(size.width() / 2.0, size.height() / 2.0);
        const double a = deg2rad(s.tiltDeg);
        m_cos = std::cos(a);
        m_sin = std::sin(a);
        // The book's shift on the table (millimetres), in the book's own axes.
        const double tx = s.offset.x() * size.width() / m_s0, ty = s.offset.y() * size.height() / m_s0;
        // Turns the shift from picture axes into book axes, with the same rotation as unrotate.
        m_tx = m_cos * tx - m_sin * ty;
        m_ty = m_sin * tx + m_cos * ty;
        // Distance across the picture (book axes, from the camera's axis) -> everything that
        // depends on X, for the inverse map; one table per page, from the spine outwards.
        for (int side : {1, -1}) {
            Side& sd = sideOf(side);
            sd.cols.clear();
            sd.q0 = q(0, side);
            // The table runs 10 mm past the page, further than the 7 mm of cover that drawBook
            // paints beyond it.
            const double qEnd = q(sd.Xmax + 10, side);
            const int nq = static_cast<int>(std::abs(qEnd - sd.q0) / m_qStep) + 2;
            double X = 0;
            for (int i = 0; i < nq; ++i) {
                // Entry i belongs to the place i * m_qStep picture pixels from the spine. X moves
                // on in 0.01 mm steps until its projection gets there; it is never reset, so one
                // sweep fills the table. The limit on X ends the search if a target cannot be
                // reached.
                const double target = i * m_qStep;
                while (std::abs(q(X, side) - sd.q0) < target && X < sd.Xmax + 20)
                    X += 0.01;
                Column c;
                c.X = X;
                c.Z = Z(X, side);
                c.U = U(X, side);
                // Millimetres on the page per picture pixel at this height, the reciprocal of k in
                // project.
                c.yScale = (m_D - c.Z) / (m_s0 * m_D);
                const double slope = dZ(X, side);
                // Square of the vertical part of the surface normal: 1 on flat paper, 0.5 on a 45
                // degree slope, where the first light factor is 0.725. The second factor is 0.55
                // at the spine and fades out over a few hundredths of the page width.
                const double nz2 = 1.0 / (1.0 + slope * slope);
                c.light = (0.45 + 0.55 * nz2) * (1.0 - 0.45 * std::exp(-X / (0.025 * m_W)));
                sd.cols.push_back(c);
            }
        }
    }

    // What the inverse map needs of one place across the picture.
    struct Column {
        double X = 0, Z = 0, U = 0, yScale = 0, light = 1;
    };
    // xr: across the picture from the camera's axis, in the book's axes; side: the page there.
    Column columnAt(double xr, int* side) const {
        *side = xr >= sideOf(1).q0 ? 1 : -1;
        const Side& sd = sideOf(*side);
        // Interpolates between the two nearest table entries; places beyond the table get its last
        // entry, which lies outside the cover.
        const double f = std::abs(xr - sd.q0) / m_qStep;
        const int i = static_cast<int>(f);
        if (i + 1 >= static_cast<int>(sd.cols.size()))
            return sd.cols.back();
        const Column& a = sd.cols[i];
        const Column& b = sd.cols[i + 1];
        const double t = f - i;
        return Column{a.X + (b.X - a.X) * t, a.Z + (b.Z - a.Z) * t, a.U + (b.U - a.U) * t,
                      a.yScale + (b.yScale - a.yScale) * t, a.light + (b.light - a.light) * t};
    }

    double W() const { return m_W; }
    double H() const { return m_H; }
    double ppmFlat() const { return m_ppmFlat; }
    double s0() const { return m_s0; }
    double zBase() const { return m_zBase; }
    // The book's shift on the table along its height (millimetres).
    double shiftY() const { return m_ty; }

    // Height of the page surface above the table at horizontal distance X from the spine, on
    // the right (side 1) or left (-1) page.
    double Z(double X, int side = 1) const {
        const Side& sd = sideOf(side);
        const double t = std::max(0.0, X) / m_W;
        // The outer part lifting off the block: from 70 % of the width outwards.
        const double o = std::max(0.0, (t - 0.7) / 0.3);
        // Three parts above the base: a steep exponential rise at the gutter, a quadratic drop
        // towards the outer edge and the lift from 70 % of the width. With h 20, rise 0.1, drop
        // 0.45 and no lift, the outer edge (t = 1) is about 20 * 0.55 = 11 mm above the base.
        return m_zBase + sd.h * (1.0 - std::exp(-t / sd.rise)) * (1.0 - sd.drop * t * t) + sd.lift * o * o;
    }
    double dZ(double X, int side = 1) const { return (Z(X + 0.05, side) - Z(X - 0.05, side)) / 0.1; }
    // Arc length from the spine to X.
    double U(double X, int side = 1) const {
        const std::vector<double>& u = sideOf(side).u;
        const double f = std::clamp(X / m_step, 0.0, static_cast<double>(u.size() - 1));
        // Held one below the last index so that u[i + 1] exists when X lies at or past the table's
        // end.
        const int i = std::min(static_cast<int>(f), static_cast<int>(u.size()) - 2);
        return u[i] + (u[i + 1] - u[i]) * (f - i);
    }
    // X at arc length u (beyond the page the surface continues flat).
    double Xat(double u, int side = 1) const {
        const std::vector<double>& us = sideOf(side).u;
        if (u >= us.back())
            return (us.size() - 1) * m_step + (u - us.back());
        // Inverse of U. The binary search needs a rising table, which holds because each sample
        // adds at least m_step.
        const auto it = std::lower_bound(us.begin(), us.end(), u);
        const int i = std::max(1, static_cast<int>(it - us.begin()));
        const double f = (u - us[i - 1]) / std::max(1e-9, us[i] - us[i - 1]);
        return (i - 1 + f) * m_step;
    }
    // Across the picture (book axes) where the ruling at X of a page appears.
    double q(double X, int side) const { return m_s0 * m_D * (side * X + m_tx) / (m_D - Z(X, side)); }

    // World point (X signed: left page negative; Y from the page's top edge; Z up) -> picture.
    QPointF project(double X, double v, double Z) const {
        // Pixels per mm at height Z, equal to m_s0 on the table and growing towards the camera.
        // Without an offset, the middle of the page's height lies on the camera's axis.
        const double k = m_s0 * m_D / (m_D - Z);
        const double x = k * (X + m_tx), y = k * (v - m_H / 2 + m_ty);
        return QPointF(m_c.x() + m_cos * x + m_sin * y, m_c.y() - m_sin * x + m_cos * y);
    }
    // Picture -> coordinates relative to the camera's axis, book axes.
    void unrotate(double x, double y, double& xr, double& yr) const {
        // Undoes the rotation at the end of project, for drawBook's way back from pixel to page.
        const double dx = x - m_c.x(), dy = y - m_c.y();
        xr = m_cos * dx - m_sin * dy;
        yr = m_sin * dx + m_cos * dy;
    }
    double D() const { return m_D; }

    // Where a point of a flat page lands. side -1 left page, +1 right page.
    QPointF flatToImage(int side, QPointF flatPx) const {
        // Distance from the spine along the paper. A right page's x starts at the spine, a left
        // page's x ends there: on a 210 mm left page at 8 pixels per mm, x 1600 is 200 mm from the
        // outer edge and 10 mm from the spine.
        const double uMm = side > 0 ? flatPx.x() / m_ppmFlat : m_W - flatPx.x() / m_ppmFlat;
        const double X = Xat(uMm, side);
        return project(side * X, flatPx.y() / m_ppmFlat, Z(X, side));
    }

private:
    // One page's profile, in millimetres, with its two tables: u[i] is the arc length at X = i *
    // m_step, and cols[i] is the surface i * m_qStep picture pixels from q0, the spine's place in
    // the picture.
    struct Side {
        double h = 0, rise = 0.1, drop = 0.45, lift = 0, Xmax = 0, q0 = 0;
        std::vector<double> u;
        std::vector<Column> cols;
    };
    Side& sideOf(int side) { return m_side[side > 0 ? 0 : 1]; }
    const Side& sideOf(int side) const { return m_side[side > 0 ? 0 : 1]; }

    QSize m_size;
    double m_W = 0, m_H = 0, m_D = 0, m_zBase = 0, m_step = 0;
    // m_s0 is the scale at table height and m_ppmFlat the scale of the flat page images; mixing
    // them up shifts everything that lies above the table.
    double m_s0 = 0, m_ppmFlat = 0, m_qStep = 0.25, m_cos = 1, m_sin = 0, m_tx = 0, m_ty = 0;
    QPointF m_c;
    Side m_side[2];
};

cv::Vec3b sample(const cv::Mat& img, double x, double y) {
    // Bilinear lookup in which whole numbers are pixel centres, so callers subtract 0.5 from
    // continuous coordinates. The clamp stops just short of the last pixel so that x0 + 1 and y0 +
    // 1 stay inside, and places outside repeat the edge. The image needs at least two pixels each
    // way; renderPage makes at least 16.
    x = std::clamp(x, 0.0, img.cols - 1.001);
    y = std::clamp(y, 0.0, img.rows - 1.001);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const double fx = x - x0, fy = y - y0;
    const auto* r0 = img.ptr<cv::Vec3b>(y0);
    const auto* r1 = img.ptr<cv::Vec3b>(y0 + 1);
    cv::Vec3b out;
    for (int c = 0; c < 3; ++c) {
        const double top = r0[x0][c] * (1 - fx) + r0[x0 + 1][c] * fx;
        const double bot = r1[x0][c] * (1 - fx) + r1[x0 + 1][c] * fx;
        out[c] = static_cast<uchar>(top * (1 - fy) + bot * fy + 0.5);
    }
    return out;
}

cv::Vec3b mix(cv::Vec3b a, cv::Vec3b b, double t) {  // t of b over a
    cv::Vec3b o;
    for (int c = 0; c < 3; ++c)
        o[c] = static_cast<uchar>(a[c] * (1 - t) + b[c] * t + 0.5);
    return o;
}

// Scales brightness and clamps, so factors above 1 cannot wrap around.
cv::Vec3b shade(cv::Vec3b a, double f) {
    cv::Vec3b o;
    for (int c = 0; c < 3; ++c)
        o[c] = static_cast<uchar>(std::clamp(a[c] * f, 0.0, 255.0));
    return o;
}

// Draws the resting book: cover, page block edges and the two curved pages.
void drawBook(cv::Mat& dst, const BookModel& book, const FlatPage& left, const FlatPage& right,
              const QColor& coverColour) {
    const double W = book.W(), H = book.H(), ppm = book.ppmFlat(), s0 = book.s0();
    const cv::Vec3b cover = bgrOf(coverColour);
    const cv::Vec3b edgeLight(222, 226, 230), edgeDark(170, 176, 182);
    cv::parallel_for_(cv::Range(0, dst.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            auto* d = dst.ptr<cv::Vec3b>(y);
            for (int x = 0; x < dst.cols; ++x) {
                double xr, yr;
                // Works backwards from each picture pixel to a place on the book, so the curved
                // pages come out without holes. Adding 0.5 takes the pixel's centre.
                book.unrotate(x + 0.5, y + 0.5, xr, yr);
                int side = 1;
                const BookModel::Column col = book.columnAt(xr, &side);
                // Solves project's y equation for v, the distance from the page's top edge in
                // millimetres.
                const double v = yr * col.yScale - book.shiftY() + H / 2;
                const double u = col.U;
                const double px = 1.0 / s0;  // one picture pixel in millimetres
                // Coverage of each layer, softened over a pixel at the edges.
                auto inside = [&](double lo, double val, double hi) {
                    // Coverage is 0.5 exactly on an edge and reaches 1 half a pixel inside it. At
                    // 4 pixels per mm that is 0.125 mm.
                    return std::clamp((val - lo) / px + 0.5, 0.0, 1.0) *
                           std::clamp((hi - val) / px + 0.5, 0.0, 1.0);
                };
                // The layers are nested: cover, then page block, then page. A pixel outside the
                // cover therefore needs no further test. The lower bound of -1e9 across the page
                // means there is no soft edge at the spine, where the two sides meet.
                const double aCover = inside(-1e9, u, W + 7) * inside(-6, v, H + 6);
                if (aCover <= 0)
                    continue;
                const double light = col.light;
                cv::Vec3b c = mix(d[x], shade(cover, 0.9), aCover);
                const double aBlock = inside(-1e9, u, W + 3) * inside(-1.5, v, H + 1.5);
                if (aBlock > 0) {
                    // Light and dark sheets alternate every 0.25 mm. floor keeps the rhythm
                    // regular where u is smaller than W, above and below the page.
                    const bool stripe = static_cast<int>(std::floor((u - W) * 4.0)) % 2 == 0;
                    c = mix(c, shade(stripe ? edgeLight : edgeDark, light), aBlock);
                }
                const double aPage = inside(-1e9, u, W) * inside(0, v, H);
                if (aPage > 0) {
                    const FlatPage& pg = side > 0 ? right : left;
                    // The left page's image has its spine at the right, so the distance from the
                    // spine is mirrored.
                    const double fx = (side > 0 ? u : W - u) * ppm;
                    const cv::Vec3b p = sample(pg.image, fx - 0.5, v * ppm - 0.5);
                    c = mix(c, shade(p, light), aPage);
                }
                d[x] = c;
            }
        }
    });
}

PageTruth spreadPageTruth(const BookModel& book, int side, const FlatPage& flat, int number) {
    PageTruth t;
    t.pageNumber = number;
    t.flat = flat;
    const double w = flat.image.cols, h = flat.image.rows;
    // Curved edges are recorded as 65 points each, since four corners would not describe them.
    const int n = 64;
    for (int i = 0; i <= n; ++i) {
        // From the spine to the outer edge.
        const double fx = side > 0 ? w * i / n : w * (n - i) / n;
        // i = 0 is the spine on both sides, so topEdge and bottomEdge run outwards for either
        // page.
        t.topEdge.push_back(book.flatToImage(side, QPointF(fx, 0)));
        t.bottomEdge.push_back(book.flatToImage(side, QPointF(fx, h)));
    }
    t.outline = t.topEdge;
    // Appending the bottom edge in reverse makes a ring: out along the top and back to the spine
    // along the bottom.
    t.outline.insert(t.outline.end(), t.bottomEdge.rbegin(), t.bottomEdge.rend());
    // Keeps its own copy of the model, because the caller's model is a local that ends before the
    // truth does.
    t.toImage = [side, copy = std::make_shared<BookModel>(book)](QPointF p) {
        return copy->flatToImage(side, p);
    };
    return t;
}

// ---- hands -----------------------------------------------------------------------------------

// A hand whose fingertips are at tip, pointing along dir (unit vector), size in pixels per mm.
std::vector<QPointF> drawHand(cv::Mat& dst, QPointF tip, QPointF dir, double ppm, bool fingersOnly) {
    const cv::Vec3b skin(120, 150, 205), skinDark(95, 118, 170);
    // Perpendicular to dir; at() uses the two as axes, so the hand can be laid out in millimetres
    // whatever its direction.
    const QPointF n(-dir.y(), dir.x());
    auto at = [&](double along, double across) {  // mm behind the tips, mm sideways
        return tip - dir * (along * ppm) + n * (across * ppm);
    };
    std::vector<QPointF> hull;
    auto capsule = [&](QPointF a, QPointF b, double radiusMm, const cv::Vec3b& col) {
        const int r = std::max(1, static_cast<int>(radiusMm * ppm));
        cv::line(dst, cv::Point(static_cast<int>(a.x()), static_cast<int>(a.y())),
                 cv::Point(static_cast<int>(b.x()), static_cast<int>(b.y())), col, 2 * r,
                 cv::LINE_AA);
        // Eight points around each end stand for the round cap in the hull.
        for (QPointF p : {a, b})
            for (int k = 0; k < 8; ++k) {
                const double ang = k * std::numbers::pi / 4;
                hull.push_back(p + QPointF(std::cos(ang), std::sin(ang)) * r);
            }
    };
    // Four fingers side by side, the middle ones reaching furthest.
    const double reach[4] = {4, 0, 1, 6};
    const double offs[4] = {-13.5, -4.5, 4.5, 13.0};
    for (int f = 0; f < 4; ++f) {
        const QPointF a = at(reach[f], offs[f]);
        const QPointF b = at(reach[f] + (fingersOnly ? 45 : 60), offs[f] * 1.1);
        // The wider dark stroke goes first and the lighter one on top, leaving an outline of about
        // 0.7 mm.
        capsule(a, b, 4.6, skinDark);
        capsule(a, b, 3.9, skin);
    }
    if (!fingersOnly) {
        // The palm ellipse is centred 95 mm behind the tips, its long axis along dir. The thumb is
        // drawn after it so that it lies on top.
        const QPointF palm = at(95, 0);
        const cv::Size axes(static_cast<int>(42 * ppm), static_cast<int>(36 * ppm));
        const double ang = std::atan2(dir.y(), dir.x()) * 180 / std::numbers::pi;
        cv::ellipse(dst, cv::Point(static_cast<int>(palm.x()), static_cast<int>(palm.y())), axes,
                    ang, 0, 360, skinDark, cv::FILLED, cv::LINE_AA);
        cv::ellipse(dst, cv::Point(static_cast<int>(palm.x()), static_cast<int>(palm.y())),
                    cv::Size(axes.width - 2, axes.height - 2), ang, 0, 360, skin, cv::FILLED,
                    cv::LINE_AA);
        for (int k = 0; k < 16; ++k) {
            const double a = k * std::numbers::pi / 8;
            hull.push_back(palm + dir * (std::cos(a) * 42 * ppm) + n * (std::sin(a) * 36 * ppm));
        }
        capsule(at(70, -30), at(105, -38), 5.5, skinDark);  // thumb
        capsule(at(70, -30), at(105, -38), 4.8, skin);
    }
    std::vector<cv::Point2f> pts;
    for (QPointF p : hull)
        pts.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()));
    std::vector<cv::Point2f> convex;
    // The returned outline is convex, so it also takes in the gaps between the fingers.
    cv::convexHull(pts, convex);
    std::vector<QPointF> out;
    for (const cv::Point2f& p : convex)
        out.emplace_back(p.x, p.y);
    return out;
}

QPointF unit(QPointF v) {
    const double l = std::hypot(v.x(), v.y());
    // A zero vector gives (1, 0) instead of a division by zero.
    return l > 0 ? v / l : QPointF(1, 0);
}

// ---- scenes ----------------------------------------------------------------------------------

class FlatDocumentScene : public Scene {
public:
    explicit FlatDocumentScene(FlatDocumentSpec s) : m_spec(std::move(s)) {}
    Rendered render(QSize size, int, uint64_t noiseSeed) const override {
        Rendered out;
        out.image = background(size, m_spec.background);
        const QSizeF mm = m_spec.page.sizeMm;
        // The largest scale at which the unrotated page fits, times coverage. An A4 page in a 1000
        // by 1000 picture at coverage 0.9 gets 1000 / 297 * 0.9, about 3.03 pixels per mm.
        const double ppm = std::clamp(m_spec.coverage, 0.05, 1.0) *
                           std::min(size.width() / mm.width(), size.height() / mm.height());
        // This scene has a single page, so a constant key will do.
        const auto pagePtr = m_cache.get(m_spec.page, 0, ppm);
        const FlatPage& page = *pagePtr;
        const QPointF c(m_spec.centre.x() * size.width(), m_spec.centre.y() * size.height());
        const auto m = placeAffine(page.image.size(), c, m_spec.angleDeg);
        out.truth.pages.push_back(placePage(out.image, page, m, m_spec.angleDeg, true,
                                            m_spec.page.pageNumber));
        // Comes last, so that page, shadow and background share the same light; it moves nothing,
        // so the truth stays valid.
        applyLighting(out.image, m_spec.lighting, noiseSeed);
        return out;
    }

private:
    FlatDocumentSpec m_spec;
    PageCache m_cache;
};

class GlassScene : public Scene {
public:
    explicit GlassScene(GlassSpec s) : m_spec(std::move(s)) {}
    Rendered render(QSize size, int, uint64_t noiseSeed) const override {
        Rendered out;
        out.image = background(size, m_spec.glass);
        // The whole glass fits the picture, and origin centres it along the side that has room
        // left.
        const double ppm = std::min(size.width() / m_spec.glassMm.width(),
                                    size.height() / m_spec.glassMm.height());
        const QPointF origin((size.width() - m_spec.glassMm.width() * ppm) / 2,
                             (size.height() - m_spec.glassMm.height() * ppm) / 2);
        // Documents are painted in list order, so later ones lie over earlier ones. The truth has
        // the full outline of each, even where another covers it. The index serves as cache key.
        for (size_t i = 0; i < m_spec.documents.size(); ++i) {
            const GlassDocument& doc = m_spec.documents[i];
            const auto pagePtr = m_cache.get(doc.page, static_cast<int>(i), ppm);
            const FlatPage& page = *pagePtr;
            const QPointF c = origin + doc.centreMm * ppm;
            const auto m = placeAffine(page.image.size(), c, doc.angleDeg);
            out.truth.pages.push_back(
                placePage(out.image, page, m, doc.angleDeg, m_spec.shadows, doc.page.pageNumber));
        }
        applyLighting(out.image, m_spec.lighting, noiseSeed);
        return out;
    }

private:
    GlassSpec m_spec;
    PageCache m_cache;
};

// The camera not quite as the book model has it: turned a few degrees off vertical (about its
// own centre, the picture kept centred on what the upright camera sees in its middle) and with
// radial lens distortion. Maps points of the upright camera's picture (continuous coordinates)
// to the real one and back, and warps a picture.
class CameraWarp {
public:
    CameraWarp(double focalPx, QSize size, double pitchDeg, double rollDeg, double k1)
        : m_f(focalPx), m_c(size.width() / 2.0, size.height() / 2.0), m_k1(k1) {
        const double p = deg2rad(pitchDeg), r = deg2rad(rollDeg);
        const cv::Matx33d rx(1, 0, 0, 0, std::cos(p), -std::sin(p), 0, std::sin(p), std::cos(p));
        const cv::Matx33d ry(std::cos(r), 0, std::sin(r), 0, 1, 0, -std::sin(r), 0, std::cos(r));
        m_r = rx * ry;
        // The transpose of a rotation is its inverse.
        m_ri = m_r.t();
        // Squared half diagonal, so the distortion is relative to the picture's corner: with k1
        // 0.05 a point that far from the centre moves 5 % outwards.
        m_d2 = m_c.x() * m_c.x() + m_c.y() * m_c.y();
        m_active = pitchDeg != 0 || rollDeg != 0 || k1 != 0;
        m_shift = QPointF(0, 0);
        // Where the turned camera would put the upright picture's centre. Taking it off in toReal
        // keeps that centre in the middle.
        m_shift = turn(m_c, m_r) - m_c;
    }
    bool active() const { return m_active; }

    QPointF toReal(QPointF p) const {
        // Turn first, then shift, then distort; fromReal undoes these steps in the reverse order.
        const QPointF q = turn(p, m_r) - m_shift - m_c;
        const double k = 1 + m_k1 * (q.x() * q.x() + q.y() * q.y()) / m_d2;
        return m_c + q * k;
    }
    QPointF fromReal(QPointF p) const {
        // The distortion has no simple inverse, so the undistorted point is found by repeated
        // substitution: eight rounds starting from the distorted one. This suits the small k1 of a
        // mild lens.
        const QPointF qd = p - m_c;
        QPointF q = qd;
        for (int i = 0; i < 8; ++i)
            q = qd / (1 + m_k1 * (q.x() * q.x() + q.y() * q.y()) / m_d2);
        return turn(m_c + q + m_shift, m_ri);
    }
    // The real picture from the upright camera's; beyond it lies the table.
    void warp(cv::Mat& img, const QColor& table) const {
        cv::Mat mapX(img.size(), CV_32F), mapY(img.size(), CV_32F);
        cv::parallel_for_(cv::Range(0, img.rows), [&](const cv::Range& rr) {
            for (int y = rr.start; y < rr.end; ++y) {
                float* mx = mapX.ptr<float>(y);
                float* my = mapY.ptr<float>(y);
                for (int x = 0; x < img.cols; ++x) {
                    // Looks up, for each real pixel, its source in the upright picture. The 0.5
                    // converts between pixel centres and the whole-number indices that remap uses.
                    const QPointF s = fromReal(QPointF(x + 0.5, y + 0.5));
                    mx[x] = static_cast<float>(s.x() - 0.5);
                    my[x] = static_cast<float>(s.y() - 0.5);
                }
            }
        });
        cv::Mat out;
        cv::remap(img, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                  cv::Scalar(table.blue(), table.green(), table.red()));
        // remap cannot work in place, hence the separate output.
        img = out;
    }
    void apply(std::vector<QPointF>& pts) const {
        for (QPointF& p : pts)
            p = toReal(p);
    }

private:
    // A camera turned by r sees the upright camera's point p here.
    QPointF turn(QPointF p, const cv::Matx33d& r) const {
        // The ray through p, with the focal length as its depth, is rotated and projected back
        // onto the picture plane.
        const cv::Vec3d v = r * cv::Vec3d(p.x() - m_c.x(), p.y() - m_c.y(), m_f);
        return QPointF(m_c.x() + m_f * v[0] / v[2], m_c.y() + m_f * v[1] / v[2]);
    }
    double m_f;
    QPointF m_c;
    double m_k1, m_d2 = 1;
    cv::Matx33d m_r, m_ri;
    QPointF m_shift;
    bool m_active = false;
};

class SpreadScene : public Scene {
public:
    explicit SpreadScene(SpreadSpec s) : m_spec(std::move(s)) {}
    Rendered render(QSize size, int, uint64_t noiseSeed) const override {
        Rendered out;
        out.image = background(size, m_spec.table);
        // Built anew for each call, since the scale and tables depend on the picture size.
        BookModel book(m_spec, size);
        const auto leftPtr = m_cache.get(m_spec.left, 0, book.ppmFlat());
        const auto rightPtr = m_cache.get(m_spec.right, 1, book.ppmFlat());
        const FlatPage& left = *leftPtr;
        const FlatPage& right = *rightPtr;
        drawBook(out.image, book, left, right, m_spec.cover);
        out.truth.pages.push_back(spreadPageTruth(book, -1, left, m_spec.left.pageNumber));
        out.truth.pages.push_back(spreadPageTruth(book, 1, right, m_spec.right.pageNumber));
        out.truth.spine = QLineF(book.project(0, 0, book.zBase()), book.project(0, book.H(), book.zBase()));
        // The table lies D mm away and shows s0 pixels per mm, so the focal length is their
        // product: 2 pixels per mm at 600 mm is 1200 pixels.
        out.truth.focalPx = book.s0() * book.D();
        if (m_spec.fingers) {
            for (int side : {-1, 1}) {
                const double W = book.W(), H = book.H();
                // The fingertips rest on the paper 9 mm inside the outer edge, measured along the
                // curve. The hand points inwards from a place on the table 40 mm beyond the page.
                const double X = book.Xat(W - 9, side);
                const QPointF tip = book.project(side * X, H * 0.78, book.Z(X, side));
                const QPointF outer = book.project(side * (book.Xat(W, side) + 40), H * 0.80, 0);
                out.truth.hands.push_back(
                    drawHand(out.image, tip, unit(tip - outer), book.s0(), true));
            }
            out.truth.stable = true;
        }
        const auto cam = std::make_shared<const CameraWarp>(out.truth.focalPx, size, m_spec.pitchDeg, m_spec.rollDeg,
                                                            m_spec.lensK1);
        // The hands are already painted, so they are warped with the book. Every point in the
        // truth must take the same step, or it would no longer match the image.
        if (cam->active()) {
            cam->warp(out.image, m_spec.table);
            for (PageTruth& t : out.truth.pages) {
                cam->apply(t.outline);
                cam->apply(t.topEdge);
                cam->apply(t.bottomEdge);
                // Wraps the earlier map: page to upright picture, then upright to real. Both are
                // held by value, since the truth outlives this call.
                t.toImage = [cam, upright = t.toImage](QPointF p) { return cam->toReal(upright(p)); };
            }
            for (auto& h : out.truth.hands)
                cam->apply(h);
            out.truth.spine = QLineF(cam->toReal(out.truth.spine.p1()), cam->toReal(out.truth.spine.p2()));
        }
        // Applied after the warp, so that falloff, gloss and noise belong to the final picture and
        // are not bent or smoothed by it.
        applyLighting(out.image, m_spec.lighting, noiseSeed);
        return out;
    }

private:
    SpreadSpec m_spec;
    PageCache m_cache;
};

// The page that is being turned: a sheet hinged at the gutter, drawn as strips.
void drawSheet(cv::Mat& dst, const BookModel& book, const FlatPage& front, const FlatPage& back,
               double thetaDeg, const std::function<QPointF(double, double)>& sheetPoint,
               double light) {
    const int strips = 48;
    const double W = book.W(), H = book.H(), ppm = book.ppmFlat();
    struct Strip {
        double depth;
        int i;
    };
    std::vector<Strip> order;
    // Depth is the height at the middle of the strip; sheetPoint returns (X, Z).
    for (int i = 0; i < strips; ++i)
        order.push_back({sheetPoint((i + 0.5) / strips, 0).y(), i});  // y() carries Z here
    // Lowest strips first, so that those nearer the camera paint over them.
    std::sort(order.begin(), order.end(), [](const Strip& a, const Strip& b) { return a.depth < b.depth; });
    (void)thetaDeg;
    for (const Strip& st : order) {
        const double t0 = static_cast<double>(st.i) / strips, t1 = static_cast<double>(st.i + 1) / strips;
        // Corners in the picture: (t0,top) (t1,top) (t1,bottom) (t0,bottom).
        auto proj = [&](double t, double v) {
            const QPointF xz = sheetPoint(t, 0);
            return book.project(xz.x(), v, xz.y());
        };
        const QPointF c[4] = {proj(t0, 0), proj(t1, 0), proj(t1, H), proj(t0, H)};
        // Signed area of the strip on screen. It is positive while the front page faces the camera
        // and changes sign once the strip is seen from its other side.
        const double cross = (c[1].x() - c[0].x()) * (c[3].y() - c[0].y()) -
                             (c[1].y() - c[0].y()) * (c[3].x() - c[0].x());
        const bool frontFacing = cross > 0;
        const FlatPage& tex = frontFacing ? front : back;
        // Strip corners in the texture: the front runs spine -> outer left to right; the back,
        // seen from below, runs outer -> spine.
        const double tw = tex.image.cols;
        // Position t on the back is counted from the right edge of its image, because that page's
        // spine lies there.
        const double fx0 = frontFacing ? t0 * W * ppm : tw - t0 * W * ppm;
        const double fx1 = frontFacing ? t1 * W * ppm : tw - t1 * W * ppm;
        const double th = H * ppm;
        std::array<cv::Point2f, 4> srcPts = {cv::Point2f(float(fx0), 0), cv::Point2f(float(fx1), 0),
                                             cv::Point2f(float(fx1), float(th)),
                                             cv::Point2f(float(fx0), float(th))};
        std::array<cv::Point2f, 4> dstPts;
        for (int k = 0; k < 4; ++k)
            dstPts[k] = cv::Point2f(float(c[k].x()), float(c[k].y()));
        // With less than a pixel of area the corners nearly fall on a line, and no usable
        // perspective map can be computed from them.
        if (std::abs(cross) < 1.0) {
            // Edge-on: a thin line of paper.
            cv::line(dst, dstPts[0], dstPts[3], cv::Scalar(200, 205, 210), 1, cv::LINE_AA);
            continue;
        }
        // Maps picture to texture, so the loop below can visit destination pixels and leave no
        // holes.
        const cv::Matx33d Hm = cv::getPerspectiveTransform(dstPts.data(), srcPts.data());
        double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
        for (const auto& p : dstPts) {
            minx = std::min<double>(minx, p.x); maxx = std::max<double>(maxx, p.x);
            miny = std::min<double>(miny, p.y); maxy = std::max<double>(maxy, p.y);
        }
        // The strip's bounding box, cut to the picture; a strip wholly outside gives an empty
        // loop.
        const int x0 = std::max(0, static_cast<int>(std::floor(minx)));
        const int x1 = std::min(dst.cols - 1, static_cast<int>(std::ceil(maxx)));
        const int y0 = std::max(0, static_cast<int>(std::floor(miny)));
        const int y1 = std::min(dst.rows - 1, static_cast<int>(std::ceil(maxy)));
        // Paper lying flat gets the full light, an upright sheet 55 % of it.
        const double slope = std::abs(std::cos(deg2rad(thetaDeg)));
        const double f = light * (0.55 + 0.45 * slope);
        // Half a texture pixel of tolerance on each side, so that neighbouring strips meet without
        // a seam.
        const double lo0 = std::min(fx0, fx1) - 0.5, hi0 = std::max(fx0, fx1) + 0.5;
        for (int y = y0; y <= y1; ++y) {
            auto* d = dst.ptr<cv::Vec3b>(y);
            for (int x = x0; x <= x1; ++x) {
                const double X = x + 0.5, Y = y + 0.5;
                // Divisor of the perspective map; without it the texture would not shorten with
                // height.
                const double w = Hm(2, 0) * X + Hm(2, 1) * Y + Hm(2, 2);
                const double sx = (Hm(0, 0) * X + Hm(0, 1) * Y + Hm(0, 2)) / w;
                const double sy = (Hm(1, 0) * X + Hm(1, 1) * Y + Hm(1, 2)) / w;
                if (sx < lo0 || sx > hi0 || sy < -0.5 || sy > th + 0.5)
                    continue;
                d[x] = shade(sample(tex.image, sx - 0.5, sy - 0.5), f);
            }
        }
    }
}

PageSpec nextPage(const PageSpec& base, int delta) {
    PageSpec p = base;
    // Unnumbered pages stay unnumbered.
    if (p.pageNumber > 0)
        p.pageNumber += delta;
    // Each page gets its own seed, 7919 apart per step: delta 2 adds 15838.
    p.seed = base.seed + static_cast<uint64_t>(delta) * 7919;
    // Text, codes and pictures given in the spec belong to the base page. If the base had its own
    // text, twelve generated paragraphs replace it; otherwise the list stays empty and renderPage
    // generates the text.
    p.paragraphs.clear();
    p.barcodes.clear();
    p.pictures.clear();  // an illustrated book lays out each page from its own seed
    if (!base.paragraphs.isEmpty())
        p.paragraphs = generateParagraphs(base.language, p.seed, 12);
    return p;
}

// The page shown at `index` of a turning book: even indices the left page after index / 2
// sheets were turned, odd ones the right page.
PageSpec turnedPage(const SpreadSpec& s, int index) {
    // Indices 0 and 1 are the spec's own pages. With pages 10 and 11 there, index 4 becomes page
    // 14 and index 5 page 15: both sides move on by the same even step.
    if (index < 2)
        return index == 0 ? s.left : s.right;
    return index % 2 == 0 ? nextPage(s.left, index) : nextPage(s.right, index - 1);
}

double smoothstep(double t) {
    // Eases in and out with zero speed at both ends: 0.25 gives 0.156 and 0.5 gives 0.5.
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The turning sheet: polar form of the resting profile, swung about the gutter and mirrored as
// it lands. (X, Z) for a fraction of the page width.
QPointF sheetProfile(const BookModel& book, double across, double thetaDeg) {
    const double th = deg2rad(thetaDeg);
    // Uses the right page's profile, as the sheet starts there.
    const double X = book.Xat(across * book.W());
    const double dz = book.Z(X) - book.zBase();
    const double r = std::hypot(X, dz), phi = std::atan2(dz, X);
    const double lag = 0.35 * std::sin(th) * across * across;  // the outer part trails
    // At 0 degrees the angle is phi, which reproduces the resting page. At 180 it is 180 - phi,
    // the same curve mirrored to the left. The lag is zero at both ends and reaches 0.35 radians
    // at the outer edge of an upright sheet.
    const double a = th + phi * std::cos(th) - lag;
    return QPointF(r * std::cos(a), book.zBase() + r * std::sin(a));
}

class PageTurnScene : public Scene {
public:
    explicit PageTurnScene(PageTurnSpec s) : m_spec(std::move(s)), m_book(m_spec.spread) {}
    // At least two, because render divides by the frame count less one.
    int frameCount() const override { return std::max(2, m_spec.frames); }

    Rendered render(QSize size, int frame, uint64_t noiseSeed) const override {
        const int n = frameCount();
        const double f = std::clamp(static_cast<double>(frame) / (n - 1), 0.0, 1.0);
        TurnPhase phase;
        // The turn as fractions of the sequence: rest to 0.15, hand in to 0.35, turn to 0.75, hand
        // out to 0.9, then settled.
        if (f < 0.15)
            phase = TurnPhase::Resting;
        else if (f < 0.35)
            phase = TurnPhase::HandApproaching;
        else if (f < 0.75)
            phase = TurnPhase::Turning;
        else if (f < 0.9)
            phase = TurnPhase::HandLeaving;
        else
            phase = TurnPhase::Settled;
        // Without a hand, the phases in which it comes and goes show a still book, so they count
        // as resting and settled.
        if (!m_spec.hand && (phase == TurnPhase::HandApproaching))
            phase = TurnPhase::Resting;
        if (!m_spec.hand && (phase == TurnPhase::HandLeaving))
            phase = TurnPhase::Settled;
        // Example: at f 0.5 the turn is 0.375 through, smoothstep gives 0.316 and the sheet stands
        // at about 57 degrees. The phases after the turn keep 180.
        const double theta =
            phase == TurnPhase::Turning ? 180.0 * smoothstep((f - 0.35) / 0.4)
            : (phase == TurnPhase::HandLeaving || phase == TurnPhase::Settled) ? 180.0 : 0.0;

        Rendered out = m_book.render(size, 0, theta);
        SceneTruth& t = out.truth;
        // Replaces the stable flag that TurningBook sets, which knows nothing of the hand.
        t.phase = phase;
        t.stable = phase == TurnPhase::Resting || phase == TurnPhase::Settled;

        if (m_spec.hand && !t.stable) {
            const BookGeometry g = m_book.geometry(size);
            const double H = g.pageHeightMm;
            QPointF tip, dir;
            const QPointF spineMid = g.project(0, H * 0.62, g.surface(0));
            if (phase == TurnPhase::Turning) {
                // While turning, the hand holds the sheet's outer edge at 62 % of the page height
                // and points at the spine, so it follows theta.
                const QPointF xz = g.sheet(1.0, theta);
                tip = g.project(xz.x(), H * 0.62, xz.y());
                dir = unit(spineMid - tip);
                if (std::hypot(dir.x(), dir.y()) < 0.5)
                    dir = QPointF(-1, 0);
            } else {
                const bool approaching = phase == TurnPhase::HandApproaching;
                // Progress within the current phase, 0 to 1, from the same limits as above.
                const double p = approaching ? (f - 0.15) / 0.2 : (f - 0.75) / 0.15;
                const int side = approaching ? 1 : -1;
                const double X = g.sheet((g.pageWidthMm - 6) / g.pageWidthMm, 0).x();
                const QPointF edge = g.project(side * X, H * 0.62, g.surface(X));
                // The hand's far position, 170 mm outside the page edge: right of the book when it
                // arrives, left when it leaves, since the sheet has landed there.
                const QPointF away(edge.x() + side * 170 * g.pxPerMm, edge.y());
                // k is the closeness to the edge: it rises from 0 to 1 on arrival and falls back
                // on leaving.
                const double k = approaching ? smoothstep(p) : 1.0 - smoothstep(p);
                tip = away + (edge - away) * k;
                dir = QPointF(-side, 0);
            }
            t.hands.push_back(drawHand(out.image, tip, dir, g.pxPerMm, false));
        }
        // Adding the frame number gives each frame its own noise, yet repeats it when the frame is
        // rendered again. Lighting comes after the hand so that the hand is lit too.
        applyLighting(out.image, m_spec.spread.lighting, noiseSeed + static_cast<uint64_t>(frame));
        return out;
    }

private:
    PageTurnSpec m_spec;
    TurningBook m_book;
};

}  // namespace

struct TurningBook::Impl {
    SpreadSpec spec;
    PageCache cache;
    // The book beneath a turning sheet, which stays the same while the sheet moves.
    std::mutex lock;
    // The angle is not in the key: strictly between 0 and 180 degrees the pages beneath are the
    // same two. Guarded by lock; the page cache has its own mutex.
    std::map<std::array<int, 3>, cv::Mat> beneath;  // width, height, sheets turned
};

TurningBook::TurningBook(const SpreadSpec& spec) : m(std::make_unique<Impl>()) { m->spec = spec; }
TurningBook::~TurningBook() = default;

const SpreadSpec& TurningBook::spec() const { return m->spec; }

// Draws the book after `turned` sheets, with the next one at the given angle. The result is unlit,
// so a caller can add a hand before applyLighting.
Rendered TurningBook::render(QSize size, int turned, double sheetAngleDeg) const {
    const SpreadSpec& s = m->spec;
    const double theta = std::clamp(sheetAngleDeg, 0.0, 180.0);
    const int k = std::max(0, turned);
    Rendered out;
    SceneTruth& t = out.truth;
    t.turnAngleDeg = theta;
    t.stable = true;
    out.image = background(size, s.table);
    const BookModel book(s, size);
    const double ppm = book.ppmFlat();
    // Holds the pages for the whole call, because the cache may drop its own references meanwhile.
    // Pages are fetched on first use.
    std::shared_ptr<const FlatPage> held[4];
    auto page = [&](int i) -> const FlatPage& {  // i: 0, 1 shown before the turn, 2, 3 after it
        // The index counts through the whole book, so pages 2 and 3 of this turn are found again
        // as 0 and 1 of the next.
        if (!held[i])
            held[i] = m->cache.get(turnedPage(s, 2 * k + i), 2 * k + i, ppm);
        return *held[i];
    };
    auto number = [&](int i) { return turnedPage(s, 2 * k + i).pageNumber; };
    const bool before = theta <= 0.0;
    const bool after = theta >= 180.0;
    // Before the turn pages 0 and 1 show, after it 2 and 3. In between, the old left page and the
    // new right page lie open, while 1 and 2 are the two faces of the sheet.
    const int leftIdx = after ? 2 : 0;
    const int rightIdx = before ? 1 : 3;
    const std::array<int, 3> key{size.width(), size.height(), k};
    std::unique_lock lock(m->lock);
    const bool cached = !before && !after && m->beneath.count(key);
    if (cached) {
        m->beneath[key].copyTo(out.image);
        lock.unlock();
    } else {
        // Released while drawing, so that other threads are not held up. Two threads may then draw
        // the same book, which costs time but stores the same picture.
        lock.unlock();
        drawBook(out.image, book, page(leftIdx), page(rightIdx), s.cover);
        if (!before && !after) {
            lock.lock();
            if (m->beneath.size() > 4)
                m->beneath.clear();
            // Has to be a deep copy: the sheet is painted into out.image afterwards and would
            // otherwise end up in the cache.
            m->beneath[key] = out.image.clone();
            lock.unlock();
        }
    }
    // Describes the two pages lying on the book; a sheet in the air has no entry of its own.
    t.pages.push_back(spreadPageTruth(book, -1, page(leftIdx), number(leftIdx)));
    t.pages.push_back(spreadPageTruth(book, 1, page(rightIdx), number(rightIdx)));
    t.spine = QLineF(book.project(0, 0, book.zBase()), book.project(0, book.H(), book.zBase()));
    if (!before && !after)
        drawSheet(out.image, book, page(1), page(2), theta,
                  [&book, theta](double across, double) { return sheetProfile(book, across, theta); }, 1.0);
    return out;
}

BookGeometry TurningBook::geometry(QSize size) const {
    // The functions below share ownership of the model, so the geometry stays usable after this
    // call and after the TurningBook is gone.
    const auto book = std::make_shared<const BookModel>(m->spec, size);
    BookGeometry g;
    g.pageWidthMm = book->W();
    g.pageHeightMm = book->H();
    // The scale at table height, not the flat page images' scale.
    g.pxPerMm = book->s0();
    g.project = [book](double x, double y, double z) { return book->project(x, y, z); };
    // Takes X with either sign but follows the right page's profile on both sides.
    g.surface = [book](double x) { return book->Z(std::abs(x)); };
    g.sheet = [book](double across, double angleDeg) { return sheetProfile(*book, across, angleDeg); };
    return g;
}

void applyLighting(cv::Mat& bgr, const Lighting& light, uint64_t noiseSeed) {
    if (bgr.empty())
        return;
    const int W = bgr.cols, H = bgr.rows;
    // The blur is given for a picture 1000 pixels wide, so sigma 1 becomes 2 at width 2000. It
    // comes before the noise, which stays sharp.
    if (light.blurSigma > 0)
        cv::GaussianBlur(bgr, bgr, cv::Size(), light.blurSigma * W / 1000.0);
    // Illumination: brightest at the light centre, falling off quadratically.
    const double diag = std::hypot(W, H);
    const double lx = light.lightCentre.x() * W, ly = light.lightCentre.y() * H;
    // Noise: a tile of Gaussian noise from the seed, repeated with an offset.
    const int T = 256;
    cv::Mat tile(T, T, CV_16SC3);
    cv::RNG rng(noiseSeed * 2654435761u + 17);
    // Stored 16 times too large so that fractions of a level survive in 16-bit integers: a sigma
    // of 2.5 is drawn as 40 and divided again below.
    rng.fill(tile, cv::RNG::NORMAL, 0, std::max(0.0, light.noiseSigma) * 16);  // 1/16 levels
    // The start within the tile also follows the seed, so the repeat does not begin at the same
    // place in every picture.
    const int ox = static_cast<int>(noiseSeed * 131 % T), oy = static_cast<int>(noiseSeed * 71 % T);
    const bool noise = light.noiseSigma > 0;
    cv::parallel_for_(cv::Range(0, H), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            auto* d = bgr.ptr<cv::Vec3b>(y);
            const auto* nrow = tile.ptr<cv::Vec3s>((y + oy) % T);
            const double dy = (y - ly) / diag;
            for (int x = 0; x < W; ++x) {
                const double dx = (x - lx) / diag;
                // Distances are in picture diagonals. With the light in the middle, a corner is
                // 0.5 away and 4 * 0.25 = 1, so it keeps brightness * (1 - falloff).
                const double g = light.brightness * (1.0 - light.falloff * 4 * (dx * dx + dy * dy));
                const cv::Vec3s& nz = nrow[(x + ox) % T];
                double shine = 0;
                if (light.gloss > 0) {
                    // Gloss is a vertical band with a Gaussian profile across x; the width is at
                    // least one pixel, which avoids a division by zero.
                    const double gx = (x - light.glossX * W) / std::max(1.0, light.glossWidth * W);
                    shine = light.gloss * std::exp(-0.5 * gx * gx);
                }
                for (int c = 0; c < 3; ++c) {
                    double v = d[x][c] * g;
                    // Moves the value towards white by a share of what is missing: shine 0.5 turns
                    // 155 into 205.
                    v += shine * (255.0 - v);
                    if (noise)
                        v += nz[c] / 16.0;
                    d[x][c] = static_cast<uchar>(std::clamp(v + 0.5, 0.0, 255.0));
                }
            }
        }
    });
}

std::unique_ptr<Scene> makeFlatDocument(const FlatDocumentSpec& spec) {
    return std::make_unique<FlatDocumentScene>(spec);
}
std::unique_ptr<Scene> makeSpread(const SpreadSpec& spec) { return std::make_unique<SpreadScene>(spec); }
std::unique_ptr<Scene> makeGlass(const GlassSpec& spec) { return std::make_unique<GlassScene>(spec); }
std::unique_ptr<Scene> makePageTurn(const PageTurnSpec& spec) {
    return std::make_unique<PageTurnScene>(spec);
}

FlatDocumentSpec defaultFlatDocument(uint64_t seed, const QString& language) {
    FlatDocumentSpec s;
    s.page.language = language;
    s.page.seed = seed;
    // Page numbers from 1 to 300.
    s.page.pageNumber = 1 + static_cast<int>(seed % 300);
    s.page.sizeMm = QSizeF(210, 297);
    s.angleDeg = 0;
    return s;
}

SpreadSpec defaultSpread(uint64_t seed, const QString& language) {
    SpreadSpec s;
    // Left pages get an even number from 2 to 300, and the right page the odd one after it.
    const int n = 2 * (1 + static_cast<int>(seed % 150));
    s.left.language = s.right.language = language;
    // Odd seeds on the left and even ones on the right, so neighbouring spread seeds do not share
    // a page.
    s.left.seed = seed * 2 + 1;
    s.right.seed = seed * 2 + 2;
    s.left.pageNumber = n;
    s.right.pageNumber = n + 1;
    s.right.heading = false;
    return s;
}

GlassSpec defaultGlass(uint64_t seed, int documents) {
    GlassSpec g;
    // Sizes and centres in millimetres on the glass; the tables have four entries, which is why
    // the count is clamped to 4.
    const QSizeF sizes[] = {QSizeF(120, 85), QSizeF(90, 130), QSizeF(100, 70), QSizeF(85, 55)};
    const QPointF places[] = {QPointF(105, 90), QPointF(310, 95), QPointF(110, 235),
                              QPointF(305, 240)};
    const double angles[] = {8, -14, 21, -5};
    for (int i = 0; i < std::clamp(documents, 0, 4); ++i) {
        GlassDocument d;
        d.page.sizeMm = sizes[i];
        // Steps of ten keep the documents of neighbouring seeds apart.
        d.page.seed = seed * 10 + static_cast<uint64_t>(i);
        d.page.fontPt = 9;
        d.page.pageNumber = i + 1;
        d.page.heading = i % 2 == 0;
        d.centreMm = places[i];
        // The seed moves the list of angles along, so the same place gets a different turn from
        // one seed to the next.
        d.angleDeg = angles[(i + static_cast<int>(seed)) % 4];
        g.documents.push_back(d);
    }
    return g;
}

// An unknown kind gives a null pointer, which the caller has to check.
std::unique_ptr<Scene> makeSceneOfKind(const QString& kind, uint64_t seed) {
    if (kind == QLatin1String("book"))
        return makeSpread(defaultSpread(seed));
    if (kind == QLatin1String("page"))
        return makeFlatDocument(defaultFlatDocument(seed));
    if (kind == QLatin1String("documents"))
        return makeGlass(defaultGlass(seed, 3));
    return nullptr;
}

}  // namespace fs::scene
