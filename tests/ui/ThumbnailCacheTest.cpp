// The thumbnail cache: one read per file version, misses remembered, least recently used first
// out when over budget.

#include "ui/ThumbnailCache.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString picture(const QTemporaryDir& dir, const QString& name, QColor color,
                const char* format = "PNG") {
    QImage img(10, 10, QImage::Format_RGB32);  // 400 bytes of pixels
    img.fill(color);
    const QString path = QDir(dir.path()).filePath(name);
    EXPECT_TRUE(img.save(path, format));
    return path;
}

TEST(ThumbnailCache, ReadsEachVersionOnce) {
    QTemporaryDir dir;
    fs::ThumbnailCache cache;
    const QString a = picture(dir, "a.png", Qt::red);
    const QString missing = QDir(dir.path()).filePath("missing.png");
    EXPECT_EQ(cache.Get(a).pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(cache.Get(a).pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_TRUE(cache.Get(missing).isNull());
    EXPECT_TRUE(cache.Get(missing).isNull());
    EXPECT_TRUE(cache.Get(QString()).isNull());
    EXPECT_EQ(cache.Reads(), 1);

    // A file that goes away is gone from the list as well; one that comes back is read.
    ASSERT_TRUE(QFile::remove(a));
    EXPECT_TRUE(cache.Get(a).isNull());
    picture(dir, "a.png", Qt::blue);
    EXPECT_EQ(cache.Get(a).pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(cache.Reads(), 2);

    // A file that is not a picture gives nothing, once.
    QFile junk(QDir(dir.path()).filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_TRUE(cache.Get(junk.fileName()).isNull());
    EXPECT_TRUE(cache.Get(junk.fileName()).isNull());
    EXPECT_EQ(cache.Reads(), 3);
}

// An edited page writes a new thumbnail of the same size in bytes: the modification time alone
// tells the versions apart.
TEST(ThumbnailCache, ANewVersionOfTheSameSizeIsReadAgain) {
    QTemporaryDir dir;
    fs::ThumbnailCache cache;
    const QString a = picture(dir, "a.bmp", Qt::red, "BMP");  // every version of one size
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-60);
    ASSERT_TRUE(file.setFileTime(first, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(cache.Get(a).pixel(5, 5), qRgb(255, 0, 0));

    const qint64 size = QFileInfo(a).size();
    picture(dir, "a.bmp", Qt::blue, "BMP");
    ASSERT_EQ(QFileInfo(a).size(), size);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(first.addSecs(10), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(cache.Get(a).pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(cache.Reads(), 2);
}

TEST(ThumbnailCache, LeastRecentlyUsedGoFirst) {
    QTemporaryDir dir;
    fs::ThumbnailCache cache(2 * 400);  // room for two pictures
    const QString a = picture(dir, "a.png", Qt::red);
    const QString b = picture(dir, "b.png", Qt::green);
    const QString c = picture(dir, "c.png", Qt::blue);
    cache.Get(a);
    cache.Get(b);
    cache.Get(a);  // a is now the more recent one
    cache.Get(c);  // b goes
    EXPECT_EQ(cache.Size(), 2);
    EXPECT_EQ(cache.Bytes(), 800);
    EXPECT_EQ(cache.Reads(), 3);
    cache.Get(a);
    cache.Get(c);
    EXPECT_EQ(cache.Reads(), 3);
    cache.Get(b);
    EXPECT_EQ(cache.Reads(), 4);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0);
    EXPECT_EQ(cache.Bytes(), 0);
}

}  // namespace
