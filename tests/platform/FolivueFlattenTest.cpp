/*
 * Runs the flattening on generated pictures whose right answer is known and checks the pages that
 * come out. The tests of whole runs write a source picture into a temporary folder, call
 * Folivue_AutoFlat or Folivue_ManualFlat with paths, then read the pages back and count the files
 * left behind. The tests of single steps skip the files and call evenGutter, evenLight,
 * removeDarkEdges or flattenPages on images in memory. The manual run takes its curve dots from
 * state kept under a view number, so the image path must be set first, then the dots, and the
 * state is cleared at the end.
 */
#include "platform/folivue/Flatten.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/ImageOps.h"
#include "platform/folivue/ViewState.h"
#include "platform/zq/Images.h"
#include "tests/platform/FolivuePictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace {

using fs::test::curvedSpread;
using fs::test::flatPage;

// Each instance owns a folder of its own, deleted with its contents when the instance goes out of
// scope, so cases in a loop cannot see each other's files. The three paths are just names until
// write or a flattening run creates the files.
struct Files {
    QTemporaryDir dir;
    QString src, left, right;
    Files() {
        src = dir.filePath("spread.png");
        left = dir.filePath("spread_left.png");
        right = dir.filePath("spread_right.png");
    }
    // ASSERT_TRUE needs a function that returns void. A failure here is recorded and leaves write
    // alone; the calling test goes on.
    void write(const cv::Mat& img) const { ASSERT_TRUE(cv::imwrite(src.toStdString(), img)); }
    // A missing or undecodable file gives an empty image, not an error, so the tests check empty()
    // before they divide by the rows. IMREAD_COLOR gives three channels for a grey file too.
    cv::Mat read(const QString& p) const { return cv::imread(p.toStdString(), cv::IMREAD_COLOR); }
    // Hidden files count as well, so a leftover whose name starts with a dot is noticed. Folders
    // do not count, which the test with a folder in the right page's place relies on.
    int count() const { return static_cast<int>(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size()); }
};

// Holds the arguments the tests do not vary. The result is zero or more on success and -1 when
// nothing was written; with order 2 the right page goes to the path called left.
int autoFlat(const Files& f, bool doublePage, bool fingers = false, int order = 1) {
    return Folivue_AutoFlat(0, f.src, f.left, f.right, fingers, 2, 0, doublePage, 0, 0, 51, order, 1, 0, 0, 0);
}

TEST(FolivueFlatten, SpreadGivesTwoStraightPagesOfTheRightShape) {
    struct Case {
        double curl, tilt;
        bool fingers;
    };
    for (const Case& k : {Case{0.10, 0, false}, Case{0.16, 3.5, false}, Case{0.08, -2, true}}) {
        SCOPED_TRACE(testing::Message() << "curl " << k.curl << " tilt " << k.tilt);
        const auto spread = curvedSpread({1100, 800}, k.curl, k.tilt, k.fingers);
        Files f;
        f.write(spread.image);
        ASSERT_GE(autoFlat(f, true, k.fingers), 0);
        for (const QString& p : {f.left, f.right}) {
            const cv::Mat page = f.read(p);
            ASSERT_FALSE(page.empty());
            // The tolerance is relative: for a page aspect of 0.70 the result may lie between
            // 0.679 and 0.721.
            EXPECT_NEAR(static_cast<double>(page.cols) / page.rows, spread.pageAspect, 0.03 * spread.pageAspect);
            EXPECT_LT(fs::test::lineBend(page), 0.01);
            if (k.fingers) {
                cv::Mat hsv, skin;
                cv::cvtColor(page, hsv, cv::COLOR_BGR2HSV);
                // OpenCV's 8-bit hue runs from 0 to 179 in steps of two degrees, so 0 to 25 covers
                // red to orange-yellow. The lower bounds on saturation and value leave out pale
                // paper and dark ink. At most one pixel in a thousand may still match.
                cv::inRange(hsv, cv::Scalar(0, 60, 100), cv::Scalar(25, 200, 255), skin);
                EXPECT_LT(cv::countNonZero(skin), 0.001 * page.total()) << "fingers removed";
            }
        }
        // The source and the two pages.
        EXPECT_EQ(f.count(), 3) << "no temporary file left";
    }
}

TEST(FolivueFlatten, FlatPageStaysFlatAndTheSameSize) {
    // The tilted case shows that turning the page upright does not also scale it.
    for (double tilt : {0.0, 6.0}) {
        const auto pic = flatPage({900, 900}, tilt);
        Files f;
        f.write(pic.image);
        ASSERT_GE(autoFlat(f, false), 0);
        const cv::Mat page = f.read(f.left);
        ASSERT_FALSE(page.empty());
        // A single page goes to the left path, and no right file may appear.
        EXPECT_FALSE(QFile::exists(f.right));
        EXPECT_NEAR(page.cols, pic.flat[0].cols, 0.01 * pic.flat[0].cols) << tilt;
        EXPECT_NEAR(page.rows, pic.flat[0].rows, 0.01 * pic.flat[0].rows) << tilt;
        EXPECT_LT(fs::test::lineBend(page), 0.008) << tilt;
    }
}

TEST(FolivueFlatten, GutterShadowIsLiftedAndInkAndPicturesKeepTheirDarkness) {
    cv::Mat text;
    // text receives a mask of the ink, zero where there is paper. It is made from the clean page,
    // so the shadow added later cannot change which pixels count as ink.
    const cv::Mat clean = fs::test::textPage({600, 800}, 16, {225, 232, 236}, {30, 30, 30}, &text);
    for (bool spineLeft : {false, true}) {
        SCOPED_TRACE(spineLeft ? "spine on the left" : "spine on the right");
        // A dark picture a little way from the spine, then a shadow that deepens to 45 % of
        // the light at the spine over 40 columns.
        cv::Mat page = clean.clone();
        // Both positions lie 48 to 59 columns from the spine: columns 48 to 59 with the spine on
        // the left, 540 to 551 of 600 with it on the right. That is outside the 40 shadowed
        // columns.
        const int picX = spineLeft ? 48 : page.cols - 48 - 12;
        page(cv::Rect(picX, 200, 12, 400)).setTo(cv::Scalar(60, 70, 80));
        const cv::Mat lit = page.clone();
        for (int k = 0; k < 40; ++k) {
            // The factor is 0.45 at the spine, 0.725 at k = 20 and about 0.986 at k = 39, so the
            // shadow meets the full light without a step.
            const double f = 0.45 + 0.55 * k / 40.0;
            // col is a view of the page's own pixels. Since convertTo keeps the size and type, it
            // writes into the page and not into a new image.
            cv::Mat col = page.col(spineLeft ? k : page.cols - 1 - k);
            col.convertTo(col, -1, f);
        }
        fs::folivue::evenGutter(page, spineLeft, !spineLeft);
        // The paper at the spine is as bright as elsewhere; ink stays dark there.
        for (int k = 0; k < 40; k += 3) {
            const int x = spineLeft ? k : page.cols - 1 - k;
            cv::Mat grey;
            cv::cvtColor(page.col(x), grey, cv::COLOR_BGR2GRAY);
            const cv::Mat paperRows = text.col(x) == 0, inkRows = text.col(x) != 0;
            // The clean paper (225, 232, 236) has a grey value of about 232. Before the call the
            // spine column stood near 104, so the range 225 to 237 is reached just by a real lift.
            EXPECT_NEAR(cv::mean(grey, paperRows)[0], 231, 6) << "column " << x;
            // The mean over an empty mask is 0, which would pass the ink check without showing
            // anything, so columns without ink are skipped.
            if (cv::countNonZero(inkRows) > 0) {
                EXPECT_LT(cv::mean(grey, inkRows)[0], 140) << "column " << x;
            }
        }
        // Beyond the shadow nothing changes: not the picture, not the far side.
        const cv::Rect beyond = spineLeft ? cv::Rect(44, 0, page.cols - 44, page.rows)
                                          : cv::Rect(0, 0, page.cols - 44, page.rows);
        // NORM_INF is the largest difference in any channel of any pixel, so one changed pixel is
        // enough to fail. The region starts 4 columns past the shadow and includes the whole dark
        // picture.
        EXPECT_LE(cv::norm(page(beyond), lit(beyond), cv::NORM_INF), 1);
    }
    // A page without one spine side (a single page, or both) is left alone.
    cv::Mat page = clean.clone();
    fs::folivue::evenGutter(page, false, false);
    fs::folivue::evenGutter(page, true, true);
    EXPECT_EQ(cv::norm(page, clean, cv::NORM_INF), 0);
}

// The light is evened row by row in vector arithmetic; each pixel still comes out as the
// paper's reference colour times the pixel over the paper's level there, to a grey level.
TEST(FolivueFlatten, EvenLightDividesEachPixelByThePapersLevelThere) {
    // The second width is odd on purpose for vector code: 640 pixels are 1920 channel values, a
    // multiple of 16, while 1201 pixels are 3603 and leave 3 over, so the end of a row is checked
    // too.
    for (const cv::Size size : {cv::Size(640, 900), cv::Size(1201, 777)}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        cv::Mat page = fs::test::textPage(size, 20, {205, 222, 236});
        fs::test::unevenLight(page, 0.55, 3.0);
        // The expectation from the paper's level, pixel by pixel.
        const fs::folivue::SmallLevel bg = fs::folivue::smallPaperLevel(page, 64, false);
        std::vector<double> v[3];
        for (int y = 0; y < bg.level.rows; ++y)
            for (int x = 0; x < bg.level.cols; ++x)
                for (int c = 0; c < 3; ++c)
                    v[c].push_back(bg.level.at<cv::Vec3b>(y, x)[c]);
        // One reference for each channel, the 0.9 percentile over the small level map. It follows
        // the well-lit paper without hanging on the single brightest value.
        double ref[3];
        for (int c = 0; c < 3; ++c)
            ref[c] = fs::folivue::percentile(v[c], 0.9);
        cv::Mat expected(page.size(), CV_8UC3);
        std::vector<float> level(static_cast<size_t>(page.cols) * 3);
        for (int y = 0; y < page.rows; ++y) {
            bg.row(y, level.data());
            // A channel value of 100 where the paper's level is 110 and the reference 220 becomes
            // 200. A value of 200 at level 150 with reference 230 would be 307 and is capped at
            // 255. The lower limit of 1 on the level prevents a division by zero.
            for (int x = 0; x < page.cols; ++x)
                for (int c = 0; c < 3; ++c)
                    expected.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<uchar>(
                        page.at<cv::Vec3b>(y, x)[c] * ref[c] / std::max(1.f, level[static_cast<size_t>(x) * 3 + c]));
        }
        const cv::Mat before = page.clone();
        fs::folivue::evenLight(page);
        EXPECT_LE(cv::norm(page, expected, cv::NORM_INF), 1);
        // And the light is even: the paper far from the light as bright as near it.
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        const double nearLight = cv::mean(grey(cv::Rect(0, 0, 40, 40)))[0];
        const double farLight = cv::mean(grey(cv::Rect(page.cols - 40, page.rows - 40, 40, 40)))[0];
        EXPECT_NEAR(farLight, nearLight, 10);
        // Guards against a pass in which nothing happened: at least one channel value must have
        // moved by more than 40.
        EXPECT_GT(cv::norm(page, before, cv::NORM_INF), 40) << "the dark corner was lifted";
    }
}

// Dark strips that reach the border (the book's edge, the table) take the paper's colour; dark
// marks inside the page and the text stay. Pages of different sizes one after the other.
TEST(FolivueFlatten, DarkEdgesAlongTheBorderArePaintedOver) {
    // The first size comes back after a smaller one, so anything carried over from one call to the
    // next would show in the result.
    for (const cv::Size size : {cv::Size(900, 1200), cv::Size(500, 700), cv::Size(900, 1200)}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        cv::Mat page = fs::test::textPage(size, 18, {225, 232, 236});
        const cv::Mat clean = page.clone();
        // Integer division: 15 pixels for a width of 900, 8 for 500.
        const int band = size.width / 60;
        page.colRange(0, band).setTo(cv::Scalar(30, 30, 30));
        page.rowRange(size.height - band, size.height).setTo(cv::Scalar(40, 35, 30));
        const cv::Rect mark(size.width / 2, size.height / 2, 30, 30);
        page(mark).setTo(cv::Scalar(20, 20, 20));
        fs::folivue::removeDarkEdges(page);
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        EXPECT_GT(cv::mean(grey.colRange(0, band))[0], 200) << "the left strip";
        EXPECT_GT(cv::mean(grey.rowRange(size.height - band, size.height))[0], 200) << "the bottom strip";
        EXPECT_LT(cv::mean(grey(mark))[0], 30) << "a mark inside the page";
        // Keeps 8 pixels away from both strips and from the other two borders. For 900 by 1200 it
        // spans columns 23 to 891 and rows 8 to 1176, while the bottom strip starts at row 1185.
        const cv::Rect inside(band + 8, 8, size.width - band - 16, size.height - band - 16);
        cv::Mat inner = page(inside).clone();
        // The mark is meant to stay, so it would count as a difference from the clean page. Its
        // place is filled with clean pixels first; subtracting the corner of inside moves the
        // rectangle into inner's own coordinates.
        clean(mark).copyTo(inner(mark - inside.tl()));
        EXPECT_EQ(cv::norm(inner, clean(inside), cv::NORM_INF), 0) << "the text";
    }
}

// A page the flattening keeps unflattened is the upright box of its columns: every column from
// its first to its last, both included, at its own place in the picture. The columns are marked
// in the picture (first red, last blue) and the pages' models are made by hand; an edge that
// leaves the picture without text to follow keeps each page unflattened.
TEST(FolivueFlatten, PageKeptUnflattenedHoldsEveryColumnOfItsPage) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> pages;  // first and last column of each page
    };
    // Both column numbers are included, so the widths are 400, then 271 and 260, then 38. The
    // spread's pages touch without sharing a column: one column too many would bring in the
    // neighbour's colour, one too few would lose the page's own.
    const Case cases[] = {
        {"one page", {{100, 499}}},
        {"a spread", {{60, 330}, {331, 590}}},
        {"a narrow page at the picture's left border", {{0, 37}}},
    };
    const cv::Scalar red(0, 0, 255), blue(255, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat picture(400, 640, CV_8UC3, cv::Scalar(40, 40, 40));
        fs::folivue::BookModel model;
        model.imageSize = picture.size();
        for (size_t p = 0; p < c.pages.size(); ++p) {
            const auto [x0, x1] = c.pages[p];
            picture(cv::Rect(x0, 50, x1 - x0 + 1, 300)).setTo(cv::Scalar(230, 235, 240));
            picture.col(x0).rowRange(50, 350).setTo(red);
            picture.col(x1).rowRange(50, 350).setTo(blue);
            fs::folivue::PageEdges e;
            e.x0 = x0;
            e.x1 = x1;
            // One entry for each column. The bottom edge is the row after the last paper row: rows
            // 50 to 349 are paper, and 350 - 50 gives the 300 rows expected below.
            e.top.assign(static_cast<size_t>(x1 - x0 + 1), 50.f);
            e.bottom.assign(e.top.size(), 350.f);
            // This is what makes flattenPages keep the page unflattened; the edges themselves are
            // perfectly straight.
            e.shapeKnown = false;
            e.spineRight = c.pages.size() == 2 && p == 0;
            e.spineLeft = c.pages.size() == 2 && p == 1;
            model.pages.push_back(e);
        }
        fs::folivue::FlattenOptions options;
        options.doublePage = c.pages.size() == 2;
        // Evening the light would change the marking colours, which are compared exactly below.
        options.evenLight = false;
        const auto out = fs::folivue::flattenPages(picture, model, options);
        ASSERT_EQ(out.size(), c.pages.size());
        for (size_t p = 0; p < out.size(); ++p) {
            SCOPED_TRACE(p);
            const auto [x0, x1] = c.pages[p];
            const cv::Mat& page = out[p].page;
            EXPECT_FALSE(out[p].flattened);
            EXPECT_FALSE(out[p].why.empty());
            ASSERT_EQ(page.cols, x1 - x0 + 1);
            ASSERT_EQ(page.rows, 300);
            // Leaves out the two rows at each end, so the exact colour comparison stays clear of
            // the page's top and bottom edges.
            const cv::Rect rows(0, 2, 1, page.rows - 4);
            EXPECT_EQ(cv::norm(page.col(0)(rows), cv::Mat(rows.size(), CV_8UC3, red), cv::NORM_INF), 0) << "first column";
            EXPECT_EQ(cv::norm(page.col(page.cols - 1)(rows), cv::Mat(rows.size(), CV_8UC3, blue), cv::NORM_INF), 0)
                << "last column";
            // Channel 1 is green: 235 in the paper, 0 in both marking colours and 40 in the
            // surround. A mean above 200 therefore shows that the marked column is exactly one
            // pixel wide.
            EXPECT_GT(cv::mean(page.col(1)(rows))[1], 200) << "paper next to the first column";
            EXPECT_GT(cv::mean(page.col(page.cols - 2)(rows))[1], 200) << "paper next to the last column";
        }
    }
}

TEST(FolivueFlatten, NothingFoundOrNothingToWriteGivesMinusOneAndNoFile) {
    Files f;
    EXPECT_EQ(autoFlat(f, true), -1) << "missing source";
    f.write(cv::Mat(600, 800, CV_8UC3, cv::Scalar(40, 38, 36)));
    EXPECT_EQ(autoFlat(f, true), -1) << "no page";
    EXPECT_EQ(autoFlat(f, false), -1);
    EXPECT_EQ(f.count(), 1);
    // From here on the source holds a spread that can be found, so the failures that follow come
    // from the outputs.
    f.write(curvedSpread({900, 650}, 0.1, 0, false).image);
    EXPECT_EQ(Folivue_AutoFlat(0, f.src, "", "", 0, 2, 0, 1, 0, 0, 51, 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(Folivue_AutoFlat(0, f.src, f.left, f.dir.filePath("no/such/dir/r.png"), 0, 2, 0, 1, 0, 0, 51,
                               1, 0, 0, 0, 0),
              -1)
        << "an output that cannot be written";
    EXPECT_EQ(f.count(), 1) << "and then nothing is written at all";
}

TEST(FolivueFlatten, ExistingFilesAreReplacedWhenAllSucceedAndKeptWhenOneFails) {
    Files f;
    f.write(curvedSpread({900, 650}, 0.1, 0, false).image);
    // These bytes are not an image, so a page that can be decoded afterwards proves that the file
    // was replaced.
    const QByteArray old = "the page written before";
    const auto putOld = [&](const QString& p) {
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    };
    // A file that cannot be opened gives an empty array, which differs from the old bytes, so a
    // lost left page fails the comparison too.
    const auto contents = [](const QString& p) {
        QFile file(p);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // Both targets exist: both are replaced and nothing set aside remains.
    putOld(f.left);
    putOld(f.right);
    ASSERT_GE(autoFlat(f, true), 0);
    EXPECT_FALSE(f.read(f.left).empty());
    EXPECT_FALSE(f.read(f.right).empty());
    EXPECT_EQ(f.count(), 3);

    // The right page cannot be written (a folder has its name): the left file stays as it was.
    putOld(f.left);
    // The file must go first, since a folder cannot be made under a name that is taken.
    ASSERT_TRUE(QFile::remove(f.right));
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QFileInfo(f.right).fileName()));
    EXPECT_EQ(autoFlat(f, true), -1);
    EXPECT_EQ(contents(f.left), old);
    EXPECT_TRUE(QFileInfo(f.right).isDir());
    // The source and the old left page; the folder in the right page's place is not counted.
    EXPECT_EQ(f.count(), 2) << "no temporary or set-aside file left";
}

TEST(FolivueFlatten, PagesKeepTheResolutionOfTheSourceInEveryFormat) {
    struct Case {
        bool grey;
        double dpiX, dpiY;
        const char *left, *right;
    };
    const auto spread = curvedSpread({900, 650}, 0.1, 0, false);
    // The second case has different resolutions across and down, so swapped axes would be noticed,
    // and it takes a grey source through two formats.
    for (const Case& k : {Case{false, 300, 300, "l.jpg", "r.png"}, Case{true, 400, 200, "l.tif", "r.jpg"}}) {
        SCOPED_TRACE(k.left);
        Files f;
        f.src = f.dir.filePath("spread.jpg");
        f.left = f.dir.filePath(k.left);
        f.right = f.dir.filePath(k.right);
        // src shares its pixels with the spread at first. The grey conversion needs another type
        // and so allocates a new image, leaving the spread as it was.
        cv::Mat src = spread.image;
        if (k.grey)
            cv::cvtColor(src, src, cv::COLOR_BGR2GRAY);
        ASSERT_TRUE(fs::zq::writeImageFile(f.src, src, k.dpiX, k.dpiY));
        ASSERT_GE(autoFlat(f, true), 0);
        for (const QString& p : {f.left, f.right}) {
            cv::Mat page;
            double dx = 0, dy = 0;
            ASSERT_TRUE(fs::zq::readImageFile(p, &page, &dx, &dy)) << p.toStdString();
            // Formats round the resolution: PNG stores whole pixels per metre, so 300 dpi becomes
            // 11811 and reads back as 299.9994.
            EXPECT_NEAR(dx, k.dpiX, 0.5) << p.toStdString();
            EXPECT_NEAR(dy, k.dpiY, 0.5) << p.toStdString();
            EXPECT_NEAR(static_cast<double>(page.cols) / page.rows, spread.pageAspect, 0.03 * spread.pageAspect);
        }
        EXPECT_EQ(f.count(), 3);
    }
}

TEST(FolivueFlatten, SameResultEveryRunAndPageOrderSwaps) {
    const auto spread = curvedSpread({1000, 720}, 0.12, 1.5, false);
    Files a, b, c;
    a.write(spread.image);
    b.write(spread.image);
    c.write(spread.image);
    ASSERT_GE(autoFlat(a, true), 0);
    ASSERT_GE(autoFlat(b, true), 0);
    ASSERT_GE(autoFlat(c, true, false, 2), 0);
    const cv::Mat al = a.read(a.left), bl = b.read(b.left), ar = a.read(a.right), cl = c.read(c.left);
    // Sizes are asserted first because cv::norm throws on images of different sizes.
    ASSERT_EQ(al.size(), bl.size());
    EXPECT_EQ(cv::norm(al, bl, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(ar, b.read(b.right), cv::NORM_INF), 0);
    ASSERT_EQ(cl.size(), ar.size());
    EXPECT_EQ(cv::norm(cl, ar, cv::NORM_INF), 0) << "order 2: the right page comes first";
}

TEST(FolivueFlatten, AutomaticDotsLieOnThePageEdgesAndFlattenLikeTheAutomaticRun) {
    const auto spread = curvedSpread({1100, 800}, 0.12, 2.0, false);
    Files f;
    f.write(spread.image);
    // The key under which the image path and the dots are kept between the calls, outliving f
    // unless they are cleared.
    constexpr int kView = 4711;
    EXPECT_EQ(Folivue_SetCurveDotAuto(kView, 1, 0, 0), -1) << "no image yet";
    fs::folivue::setViewImagePath(kView, f.src);
    ASSERT_EQ(Folivue_SetCurveDotAuto(kView, 1, 0, 0), 0);
    const auto dots = fs::folivue::viewCurveDots(kView);
    ASSERT_EQ(dots.pages.size(), 2u);
    // Every dot sits on a step from the dark cover to the paper (the outer corners, where the
    // edge turns, aside).
    cv::Mat grey;
    cv::cvtColor(spread.image, grey, cv::COLOR_BGR2GRAY);
    for (size_t k = 0; k < dots.pages.size(); ++k) {
        const auto& page = dots.pages[k];
        ASSERT_GE(page.top.size(), 6u);
        // Dots run from left to right, so the outer corner is the first dot of the left page and
        // the last dot of the right one.
        const size_t skip = k == 0 ? 0 : page.top.size() - 1;
        for (size_t i = 0; i < page.top.size(); ++i) {
            if (i == skip)
                continue;
            const cv::Point t(cvRound(page.top[i].x), cvRound(page.top[i].y));
            const cv::Point b(cvRound(page.bottom[i].x), cvRound(page.bottom[i].y));
            // Four pixels outside the edge must be dark and four inside light, so a dot more than
            // about four pixels off the edge fails on one side. The same index serves top and
            // bottom, which come in pairs.
            EXPECT_LT(grey.at<uchar>(t.y - 4, t.x), 110) << t;
            EXPECT_GT(grey.at<uchar>(t.y + 4, t.x), 120) << t;
            EXPECT_GT(grey.at<uchar>(b.y - 4, b.x), 120) << b;
            EXPECT_LT(grey.at<uchar>(b.y + 4, b.x), 110) << b;
        }
    }
    ASSERT_GE(Folivue_ManualFlat(kView, f.src, f.left, f.right, 0, 2, 1, 0, 0, 51, 1, 0, 0, 0), 0);
    // Read before the automatic run, which writes to the same path.
    const cv::Mat manual = f.read(f.left);
    ASSERT_GE(autoFlat(f, true), 0);
    const cv::Mat automatic = f.read(f.left);
    EXPECT_NEAR(manual.cols, automatic.cols, 0.02 * automatic.cols);
    EXPECT_NEAR(manual.rows, automatic.rows, 0.02 * automatic.rows);
    EXPECT_LT(fs::test::lineBend(manual), 0.01);

    // Dots for one page do not flatten a spread, and nothing is written.
    QFile::remove(f.left);
    QFile::remove(f.right);
    fs::folivue::CurveDots one;
    one.pages.push_back(dots.pages[0]);
    fs::folivue::setViewCurveDots(kView, one);
    EXPECT_EQ(Folivue_ManualFlat(kView, f.src, f.left, f.right, 0, 2, 1, 0, 0, 51, 1, 0, 0, 0), -1);
    EXPECT_EQ(f.count(), 1);
    fs::folivue::clearViewState(kView);
}

}  // namespace
