// Pictures brought into the library through the wait jobs, in the main window: chosen files with
// damaged and odd ones among them, a folder as a new book, a cancel half way; the flattening of
// checked pages; the barcode report; the import settings dialog.

#include "app/WaitJob.h"
#include "config/AppConfig.h"
#include "config/SettingValues.h"
#include "config/XmlEncoding.h"
#include "imaging/PageImageFile.h"
#include "imaging/PageTypes.h"
#include "library/BarcodeReport.h"
#include "library/Dlg_FileList.h"
#include "library/Dlg_LoadFilesSetting.h"
#include "library/FileImport.h"
#include "platform/FileReplace.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"
#include "tests/library/LibraryFixture.h"
#include "ui/OpenFilesDialog.h"
#include "ui/PathDialog.h"
#include "ui/SaveFileDialog.h"

#include <QBuffer>
#include <QDirIterator>
#include <QTextStream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <jpeglib.h>

namespace {

// A missing file and an empty one both give an empty array, so a comparison of two files proves
// something only once they are known to exist.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picture whose width tells it apart.
QImage picture(int width, QColor colour = Qt::darkCyan) {
    // The width is the mark the tests go by because it survives re-encoding as JPEG, while exact
    // pixel values do not. The height stays 120 for each picture.
    QImage img(width, 120, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// A CMYK JPEG, as prepress software writes them.
bool writeCmykJpeg(const QString& path, int w, int h) {
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The standard libjpeg error manager ends the process on a fatal error, so the calls below
    // have no error branch of their own.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    // Component count and colour space must be set before jpeg_set_defaults(), which derives the
    // stored colour space from in_color_space.
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    // One row of four bytes a pixel serves for the whole picture: at w = 104 it has 416 bytes.
    // Only the third component varies, with x, so the picture is a horizontal ramp.
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 4);
    for (int x = 0; x < w; ++x) {
        row[static_cast<std::size_t>(x) * 4 + 0] = 200;
        row[static_cast<std::size_t>(x) * 4 + 1] = 30;
        row[static_cast<std::size_t>(x) * 4 + 2] = static_cast<unsigned char>(x % 256);
        row[static_cast<std::size_t>(x) * 4 + 3] = 0;
    }
    // jpeg_write_scanlines() advances next_scanline itself, which is what ends this loop.
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Buffered data may reach the disk only here, so a failing close counts as a failed write.
    return std::fclose(f) == 0;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. Empty input gives 0,
// the complement of the start value.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        // Where char is signed, a byte such as 0xff would widen to 0xffffffff and flip the upper
        // 24 bits as well; the cast keeps the change to the low eight.
        crc ^= static_cast<unsigned char>(ch);
        // The term 0u - (crc & 1u) is a mask: all ones when the lowest bit is set, so the
        // polynomial is applied, and zero otherwise, so the value is just shifted.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays out a chunk as length, type, data, CRC. The length counts the data alone while the CRC
// covers type and data: for IHDR the length is 13 and the CRC runs over 17 bytes. QDataStream
// writes big-endian by default, which is the byte order PNG requires. Empty data, as in IEND,
// gives a chunk of 12 bytes.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray body = QByteArray(type) + data;
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << static_cast<quint32>(data.size());
    out += body;
    QByteArray crc;
    QDataStream c(&crc, QIODevice::WriteOnly);
    c << crc32(body);
    return out + crc;
}

// The first 60 % of the picture's file in that format.
bool writeCut(const QImage& img, const char* format, const QString& path) {
    // The picture is encoded in memory first and then cut, so the file keeps an intact beginning
    // and breaks off in the data after it. The integer division rounds down: 1001 bytes leave 600.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    return img.save(&buf, format) && fs::test::writeFile(path, bytes.left(bytes.size() * 6 / 10));
}

// A white picture of 30000 x 30000 pixels: a valid PNG of a few hundred kilobytes.
bool writeHugePng(const QString& path) {
    constexpr quint32 side = 30000;
    QByteArray ihdr;
    QDataStream s(&ihdr, QIODevice::WriteOnly);
    s << side << side << quint8(1) << quint8(0) << quint8(0) << quint8(0) << quint8(0);  // 1-bit grey
    // Each row is one filter byte plus 30000 / 8 = 3750 bytes of pixels, 3751 in all, so the raw
    // data takes 112,530,000 bytes. The side is a multiple of 8, so no row ends in a partly used
    // byte.
    const qsizetype rowBytes = 1 + side / 8;
    // Filling with 0xff makes each 1-bit pixel white, but it also fills the filter bytes, which
    // the loop below has to set back to 0.
    QByteArray raw(rowBytes * side, '\xff');
    for (qsizetype y = 0; y < static_cast<qsizetype>(side); ++y)
        raw[y * rowBytes] = 0;  // filter: none
    const QByteArray z = qCompress(raw, 9).mid(4);  // a zlib stream without Qt's length
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", z) +
                           pngChunk("IEND", {});
    return fs::test::writeFile(path, png);
}

// Pictures are made in `input`, brought in through runJob(), and the result is then compared in up
// to three places: the rows of the list, the pages Config.xml names and the files on disk. It is a
// struct because the table of refused folders reaches book() and input through an Import&, which
// protected members would not allow from inside a test's own class.
struct Import : fs::test::LibraryWindowTest {
    void SetUp() override {
        LibraryWindowTest::SetUp();
        input = home.filePath(QStringLiteral("in"));
        QDir().mkpath(input);
    }
    void TearDown() override {
        // Several choosers capture locals of the test body by reference. Those locals are gone by
        // now, so the choosers are cleared before the window is taken down.
        fs::setOpenFilesChooser({});
        fs::setFolderChooser({});
        fs::setSaveFileChooser({});
        LibraryWindowTest::TearDown();
    }
    // Ends in a slash, so relative names are appended directly. The category is fixed as Letters,
    // and the default name is the book startWithBook() creates.
    QString book(const QString& name = "1921") const { return lib + "/Books/Letters/" + name + "/"; }

    // Books/Letters/1921 with the given pages (kept sources of a grey picture each), selected.
    void startWithBook(const QStringList& pages = {}, const QList<int>& scanTypes = {},
                       const QByteArray& settings = {}) {
        QByteArray elements;
        for (int i = 0; i < pages.size(); ++i) {
            const QString& p = pages[i];
            // A list of types shorter than the pages is filled up with PaperType_KeepSrc. With
            // pages s1, s2 and types {PaperType_Double}, s1 gets PaperType 1 and s2 becomes a kept
            // source with PaperType 0.
            const int scanType = i < scanTypes.size() ? scanTypes[i] : PaperType_KeepSrc;
            elements += "<Node name=\"" + p.toUtf8() + ".jpg\" type=\"3\" Seal=\"0\" PaperType=\"" +
                        QByteArray::number(scanType == PaperType_Double ? 1 : 0) + "\" ScanPaperType=\"" +
                        QByteArray::number(scanType) + "\" ColorMode=\"0\" ItemType=\"0\" ShenFenZhengType=\"1\"/>\r\n";
        }
        for (const char* f : {"Source/KVThumbnail", "Processed/KVThumbnail"})
            QDir().mkpath(book() + f);
        writeConfig(settings + "<Node name=\"Books\" type=\"0\" createTime=\"2020-01-01 00:00:00_000\">\r\n"
                    "<Node name=\"Letters\" type=\"1\" createTime=\"2020-01-01 00:00:00_001\">\r\n"
                    "<Node name=\"1921\" type=\"2\" createTime=\"2020-01-01 00:00:00_002\">\r\n" +
                    elements + "</Node>\r\n</Node>\r\n</Node>\r\n");
        start();
        select("1921");
    }
    CDlg_FileList& list() { return dlg->m_dlgFileList; }

    // `count` pictures named prefix0.jpg, prefix1.jpg... of widths firstWidth, firstWidth + 1...,
    // the files the next import of chosen files gets.
    QStringList choosePictures(const QString& prefix, int count, int firstWidth) {
        QStringList chosen;
        for (int i = 0; i < count; ++i) {
            chosen << input + QString("/%1%2.jpg").arg(prefix).arg(i);
            EXPECT_TRUE(picture(firstWidth + i).save(chosen.back()));
        }
        // The list is captured by value because the chooser is called after this function has
        // returned.
        fs::setOpenFilesChooser([chosen](const fs::OpenFilesRequest&) { return chosen; });
        return chosen;
    }
    // A folder `name` in the input folder with `count` pictures 0.jpg, 1.jpg... of widths
    // firstWidth, firstWidth + 1..., the folder the next folder import gets.
    QString choosePictureFolder(const QString& name, int count, int firstWidth) {
        const QString folder = input + "/" + name;
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(picture(firstWidth + i).save(folder + QString("/%1.jpg").arg(i)));
        fs::setFolderChooser([folder](const fs::FolderRequest&) { return folder; });
        return folder;
    }

    // Runs a job of the wait dialog without its window; questions are answered with `answer`.
    std::unique_ptr<fs::CWaitJob> runJob(int mode, int workers = 2,
                                         const std::function<void(fs::CWaitJob&)>& before = {}) {
        auto job = std::make_unique<fs::CWaitJob>();
        job->SetWaittingMode(mode, 1, 1, 0, 0, 0);
        job->m_nPageWorkers = workers;
        job->m_ask = [this](const QString& title, const QString& text, bool cancel, int icon) {
            asked.push_back({title, text, cancel, icon});
            return answer;
        };
        // `before` runs while the job's thread does not exist yet. A test can therefore publish
        // the job's pointer or install its hooks without racing the job.
        if (before)
            before(*job);
        job->TakeSnapshots();
        job->StartJobThread();
        job->JoinJobThread();
        // Handles events still queued for this thread when the job ended, so that list and tree
        // are up to date for the checks.
        QCoreApplication::processEvents();
        return job;
    }

    QStringList rows() {
        QStringList out;
        for (int i = 0; i < list().GetItemCount(); ++i)
            out << list().m_lbFileList.GetItem(i)->m_strName;
        return out;
    }
    // The widths of a book's source pictures, in page order, as Config.xml names them.
    QList<int> sourceWidthsInFile(const QString& bookName) const {
        CBookTree t;
        t.LoadTree(configFile());
        QList<int> out;
        for (const auto& category : t.GetRoot()->m_arrChildren)
            for (const auto& b : category->m_arrChildren)
                if (b->m_strName == bookName)
                    for (const auto& page : b->m_arrItems) {
                        cv::Mat m;
                        fs::pagefile::readImage(book(bookName) + "Source/" + page->m_strFileName, m);
                        out << m.cols;
                    }
        return out;
    }
    // The page source pictures in a book's Source folder (no halves).
    QStringList sourceFiles(const QString& bookName = "1921") const {
        QStringList out;
        // Without QDir::Hidden, names that begin with a dot are left out, so temporaries are not
        // counted, and QDir::Files leaves out the KVThumbnail folder. Sorting by name makes the
        // list comparable with the page names.
        for (const QString& f : QDir(book(bookName) + "Source").entryList(QDir::Files, QDir::Name))
            if (!f.contains("_left") && !f.contains("_right"))
                out << f;
        return out;
    }

    QString input;
};

// ---- chosen files ------------------------------------------------------------------------------

TEST_F(Import, EveryReadablePictureBecomesAPageAndEveryOtherFileIsNamedAndCounted) {
    // Twelve files are chosen at once, five readable and seven not. The readable ones have the
    // widths 101 to 105 in the order chosen, so a lost, doubled or swapped page shows in the list
    // of widths.
    startWithBook();
    struct File {
        QString name;
        bool page;
        std::function<bool(const QString&)> make;
    };
    const auto image = [](int width, const char* format) {
        return [width, format](const QString& p) { return picture(width).save(p, format); };
    };
    // A complete JPEG kept in memory, so that the truncated file can be made from its first half:
    // the header is valid and the picture data ends early.
    const QByteArray whole = [] {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::darkRed);
        img.save(&buf, "JPG", 90);
        return b;
    }();
    // The leading letters a to l keep the names distinct and show the order chosen. `page` says
    // whether a file must become a page; when it is false, the closing message must name the file.
    // The unreadable entry is a link whose target does not exist, so it can be chosen but not
    // opened.
    const std::vector<File> files = {
        {"a page.jpg", true, image(101, "JPG")},
        {"b 八位.png", true, image(102, "PNG")},
        {"c sixteen bit.png", true,
         [](const QString& p) {
             // A format with 16 bits a channel, so that the PNG is stored with that depth and the
             // import has to bring it down itself.
             QImage img(103, 80, QImage::Format_RGBX64);
             img.fill(QColor(20, 200, 90));
             return img.save(p, "PNG");
         }},
        {"d cmyk.jpg", true, [](const QString& p) { return writeCmykJpeg(p, 104, 70); }},
        {"e truncated.jpg", false, [&](const QString& p) { return fs::test::writeFile(p, whole.left(whole.size() / 2)); }},
        {"f notes.txt", false, [](const QString& p) { return fs::test::writeFile(p, "not a picture\n"); }},
        {"g huge.png", false, writeHugePng},
        {"h unreadable.jpg", false,
         [&](const QString& p) { return QFile::link(home.filePath("gone.jpg"), p); }},
        {"i 中文 名字.bmp", true, image(105, "BMP")},
        {"j empty.jpg", false, [](const QString& p) { return fs::test::writeFile(p, {}); }},
        {"k cut.bmp", false, [](const QString& p) { return writeCut(picture(106), "BMP", p); }},
        {"l cut.png", false, [](const QString& p) { return writeCut(picture(107), "PNG", p); }},
    };
    QStringList chosen;
    for (const File& f : files) {
        const QString path = input + "/" + f.name;
        ASSERT_TRUE(f.make(path)) << f.name.toStdString();
        chosen << path;
    }
    fs::setOpenFilesChooser([&](const fs::OpenFilesRequest&) { return chosen; });

    // Three workers can finish in a different order from the one chosen, so the check of the
    // widths below also covers putting the pages back in order.
    const auto job = runJob(WMode_ImportFiles, 3);

    // Failed does not mean that nothing was imported: the five readable pictures stay in the book,
    // and the outcome says that at least one file was left out.
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Failed) << "a skipped file is no success";
    EXPECT_EQ(job->m_nResult, -1);
    EXPECT_EQ(rows().size(), 5);
    EXPECT_EQ(sourceWidthsInFile("1921"), (QList<int>{101, 102, 103, 104, 105})) << "in the order chosen";
    EXPECT_EQ(sourceFiles().size(), 5) << "no file of a skipped picture stays";
    ASSERT_FALSE(asked.empty());
    const QString told = asked.back().text;
    EXPECT_TRUE(told.startsWith("5 of 12 files imported, 7 skipped")) << told.toStdString();
    // The message must contain a file's name exactly when the file was not imported, so an
    // imported picture named among the skipped ones fails here too.
    for (const File& f : files)
        EXPECT_EQ(told.contains(f.name), !f.page) << f.name.toStdString();
    EXPECT_TRUE(told.contains("too large (30000 x 30000 pixels)"));
    EXPECT_TRUE(told.contains("damaged JPEG"));
    EXPECT_TRUE(told.contains("k cut.bmp: damaged BMP")) << told.toStdString();
}

TEST_F(Import, PicturesThatAllReadSucceedAndTheChoiceCancelledImportsNothing) {
    startWithBook();
    choosePictures("p", 3, 110);
    auto job = runJob(WMode_ImportFiles, 1);
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Success);
    EXPECT_EQ(job->m_nResult, 1);
    EXPECT_EQ(sourceWidthsInFile("1921"), (QList<int>{110, 111, 112}));
    EXPECT_TRUE(asked.empty());

    // An empty list is what a dismissed file dialog gives. The job then ends as Cancelled with the
    // result 2, against 1 for success and -1 for failure, and the three pages of the first run
    // stay.
    fs::setOpenFilesChooser([](const fs::OpenFilesRequest&) { return QStringList(); });
    job = runJob(WMode_ImportFiles);
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Cancelled);
    EXPECT_EQ(job->m_nResult, 2);
    EXPECT_EQ(rows().size(), 3);
}

TEST_F(Import, AnAppendedPictureIsSavedInConfigXml) {
    startWithBook();
    // No job runs here, so the page found in Config.xml must have been saved by AppendFile itself.
    // 0 is its success value.
    ASSERT_EQ(list().AppendFile(picture(140), tree().GetSelectedNode(), QString(), "1921", true), 0);
    EXPECT_EQ(pagesInFile().size(), 1) << "the page is named in Config.xml at once";
}

// The folder job no command starts: the image files of a folder, by extension, into the book.
TEST_F(Import, TheFolderJobImportsTheImageFilesOfAFolderIntoTheSelectedBook) {
    startWithBook();
    const QString folder = input + "/mixed";
    QDir().mkpath(folder);
    // The format is passed explicitly, since Qt could not derive one from a name like "b.Png "
    // with its trailing blank. The upper-case extension and the blank must not keep a file out,
    // whereas c.tif and the hidden .d.jpg are passed over. They do not count as skipped either:
    // the job still ends in Success with the widths 121 and 122.
    ASSERT_TRUE(picture(121).save(folder + "/a.JPG", "JPG"));
    ASSERT_TRUE(picture(122).save(folder + "/b.Png ", "PNG"));
    ASSERT_TRUE(picture(123).save(folder + "/c.tif", "TIFF"));
    ASSERT_TRUE(picture(124).save(folder + "/.d.jpg", "JPG"));
    fs::setFolderChooser([&](const fs::FolderRequest&) { return folder; });
    auto job = runJob(WMode_ImportFolder);
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Success);
    EXPECT_EQ(sourceWidthsInFile("1921"), (QList<int>{121, 122}));

    // The book's own Source folder is chosen next. Importing it would feed the library its own
    // pages, and the refusal must leave the two rows as they are.
    const QString inside = book() + "Source";
    fs::setFolderChooser([&](const fs::FolderRequest&) { return inside; });
    job = runJob(WMode_ImportFolder);
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Failed);
    EXPECT_TRUE(askedTexts().last().startsWith("A folder inside the library"));
    EXPECT_EQ(rows().size(), 2);
}

// ---- a cancel ----------------------------------------------------------------------------------

TEST_F(Import, ACancelHalfWayKeepsThePagesFiledSoFarAndConfigXmlAgrees) {
    startWithBook();
    choosePictures("c", 10, 100);
    // The cancel comes while the fourth picture is written.
    std::atomic<fs::CWaitJob*> running{nullptr};
    std::atomic<int> synced{0};
    const fs::FileSync previous = fs::setFileSync([&](int) {
        // The hook counts file syncs, not pictures, and a page needs several. Comparing with ==
        // sets the cancel once, at the twelfth sync.
        if (++synced == 12)
            if (fs::CWaitJob* j = running.load())
                j->m_bCancel = true;
        return true;
    });
    // The pointer is stored before the job starts, so the hook finds it at the first sync. One
    // worker keeps the syncs of different pictures from mixing.
    const auto job = runJob(WMode_ImportFiles, 1, [&](fs::CWaitJob& j) { running = &j; });
    // The hook is process-wide and refers to locals of this test, so the earlier one is put back
    // as soon as the job has ended.
    fs::setFileSync(previous);

    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Cancelled);
    // The exact number depends on how far the filing had got when the cancel came in, so the test
    // asks for some pages but not all. With three kept, the list, Config.xml and Source must agree
    // on three names, and the widths must be 100, 101 and 102.
    const int kept = rows().size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 10);
    EXPECT_EQ(pagesInFile(), rows()) << "Config.xml names the pages the list shows";
    QStringList named;
    for (const QString& r : rows())
        named << r + ".jpg";
    EXPECT_EQ(sourceFiles(), named) << "every page file on disk belongs to a page";
    QList<int> widths;
    for (int i = 0; i < kept; ++i)
        widths << 100 + i;
    EXPECT_EQ(sourceWidthsInFile("1921"), widths) << "the first files, in order";
}

// A crash half way through loses no more than the pictures in hand: while a picture's page is
// written, Config.xml names every picture written before it (the one filed meanwhile included).
TEST_F(Import, EachPictureIsInConfigXmlBeforeTheNextOneIsWritten) {
    startWithBook();
    choosePictures("c", 6, 100);
    const QString source = QDir::cleanPath(book() + "Source");
    // Page nodes carry type 3 and the book starts empty, so counting that attribute gives the
    // number of pages saved so far.
    const auto rowsOnDisk = [this] { return static_cast<int>(fileBytes(configFile()).count("type=\"3\"")); };
    std::atomic<int> written{0};
    std::atomic<bool> late{false};
    std::mutex m;
    QStringList behind;  // the pictures whose predecessors Config.xml did not name in time
    // The worker is held inside this hook until Config.xml has caught up, so the test does not
    // depend on timing. If the earlier page were filed only after this write, the wait would run
    // into its deadline and the picture would be noted in `behind`.
    const fs::FileSync previous = fs::setFileSync([&](int fd) {
        // A page's source picture (under a hidden name until it is whole), written on the worker
        // while the one before is filed.
        const QFileInfo synced(QFile::symLinkTarget(QString("/proc/self/fd/%1").arg(fd)));
        // A hidden name such as ".~123-4~p1.jpg" splits at the tildes into ".", "123-4" and
        // "p1.jpg"; section 2 is the final name. Syncs of files in other folders, of files without
        // a hidden name and of left halves are passed through below.
        const QString name = synced.fileName().section('~', 2);
        if (synced.path() != source || !synced.fileName().startsWith(".~") || name.contains("_left"))
            return true;
        // The number of source pictures written before this one. For the third picture it is 2, so
        // Config.xml has to name at least two pages before the write may go on.
        const int before = written++;
        if (late)
            return true;  // one late picture is enough to tell
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (rowsOnDisk() < before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (rowsOnDisk() < before) {
            late = true;
            std::lock_guard lock(m);
            behind << QString::number(before);
        }
        return true;
    });
    const auto job = runJob(WMode_ImportFiles, 1);
    fs::setFileSync(previous);
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Success);
    EXPECT_EQ(written.load(), 6) << "one source picture a page";
    EXPECT_EQ(behind, QStringList());
    EXPECT_EQ(sourceWidthsInFile("1921"), (QList<int>{100, 101, 102, 103, 104, 105}));
}

// ---- a folder as a new book ------------------------------------------------------------------------

TEST_F(Import, AFolderBecomesABookWithItsFoldersAndThePagesInNameOrder) {
    // The start values differ from the ones expected at the end: AutoFlat 1, ClrMode 2 and
    // ImageProcessType 0 must become 0, 0 and 2. Equal values would not show that the import of a
    // folder sets them.
    startWithBook({}, {},
                  "<AutoFlat>1</AutoFlat>\r\n<CameraSetting ClrMode=\"2\" ScanType=\"0\" ImageProcessType=\"0\" "
                  "DeskewCrop=\"0\" MultiDeskewCrop=\"0\"/>\r\n");
    const QString scans = input + "/Scans";
    QDir().mkpath(scans);
    // Written out of name order.
    for (const auto& [name, width] : std::vector<std::pair<QString, int>>{{"c.jpg", 130}, {"a.jpg", 110}, {"b.png", 120}})
        ASSERT_TRUE(picture(width).save(scans + "/" + name)) << name.toStdString();
    // A hidden file and a hidden folder must not get in the way. Counted as a sub-folder, .thumbs
    // would have the whole import refused; counted as a picture, .hidden.jpg would be reported as
    // damaged and spoil the Success.
    ASSERT_TRUE(fs::test::writeFile(scans + "/.hidden.jpg", "x"));
    QDir().mkpath(scans + "/.thumbs");
    fs::setFolderChooser([&](const fs::FolderRequest&) { return scans; });
    // The category is selected and not the book, because the new book is created below the
    // selected node, next to 1921.
    select("Letters");

    const auto job = runJob(WMode_TreeImportFolder);

    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Success);
    EXPECT_EQ(fs::CWaitJob::GetStatusText(), config().m_texts.m_strWaittingDlg_Success);
    // Each level is indented by two blanks, so the lines show that Scans became a sibling of 1921
    // and not its child.
    EXPECT_EQ(fs::test::nodeLinesInFile(configFile()),
              (QStringList{"Books", "  Letters", "    1921", "    Scans"}));
    for (const char* f : {"Source", "Source/KVThumbnail", "Processed", "Processed/KVThumbnail"})
        EXPECT_TRUE(QFileInfo(book("Scans") + f).isDir()) << f;
    EXPECT_EQ(sourceWidthsInFile("Scans"), (QList<int>{110, 120, 130}));
    // The new book is also selected in the window, which is why rows() shows its three pages right
    // after the job.
    EXPECT_EQ(tree().GetSelectedNode()->m_strName, "Scans");
    EXPECT_EQ(rows().size(), 3);
    const QString saved = QString::fromUtf8(fileBytes(configFile()));
    EXPECT_TRUE(saved.contains("<AutoFlat>0</AutoFlat>"));
    EXPECT_TRUE(saved.contains("ClrMode=\"0\""));
    EXPECT_TRUE(saved.contains("ImageProcessType=\"2\""));
}

TEST_F(Import, AFolderIsRefusedWhenItCannotBecomeABook) {
    // `folder` prepares the input and returns its path, and it runs inside the loop, when the
    // library already exists. `told` is the beginning of the message expected.
    struct Case {
        const char* what;
        std::function<QString(Import&)> folder;
        QString told;
    };
    const std::vector<Case> cases = {
        {"inside the library", [](Import& t) { return t.book() + "Source"; }, "A folder inside the library"},
        {"the library itself", [](Import& t) { return t.lib; }, "A folder inside the library"},
        {"with a sub-folder",
         [](Import& t) {
             QDir().mkpath(t.input + "/nested/deeper");
             picture(100).save(t.input + "/nested/a.jpg");
             return t.input + "/nested";
         },
         "文件夹为空或存在子文件夹"},
        {"empty",
         [](Import& t) {
             QDir().mkpath(t.input + "/empty");
             return t.input + "/empty";
         },
         "文件夹为空或存在子文件夹"},
        {"a name the category has",
         [](Import& t) {
             QDir().mkpath(t.input + "/1921");
             picture(100).save(t.input + "/1921/a.jpg");
             return t.input + "/1921";
         },
         "Fail To Import dir"},
    };
    startWithBook();
    config().m_texts.m_strMessageBox_FailToImportDir = "Fail To Import dir";
    // The list of folders is compared again after the last case, so a refusal that had already
    // created a book folder would be noticed even though the tree looks right.
    const QStringList before = fs::test::foldersBelow(lib);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the check for exactly one message is not disturbed by those of
        // the case before.
        asked.clear();
        // Selected anew each time, because the job works on the selected node and each case is
        // meant to start from the category.
        select("Letters");
        const QString folder = c.folder(*this);
        fs::setFolderChooser([&](const fs::FolderRequest&) { return folder; });
        const auto job = runJob(WMode_TreeImportFolder);
        EXPECT_EQ(job->m_outcome, fs::JobOutcome::Failed);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.startsWith(c.told)) << asked[0].text.toStdString();
        EXPECT_EQ(fs::test::nodeLines(config().GetRoot()), (QStringList{"Books", "  Letters", "    1921"}));
    }
    EXPECT_EQ(fs::test::foldersBelow(lib), before);
}

TEST_F(Import, ACancelledFolderImportKeepsTheBookWithThePagesFiledSoFar) {
    startWithBook();
    choosePictureFolder("Half", 8, 100);
    select("Letters");
    std::atomic<int> synced{0};
    // The tree's own cancel, as the wait dialog's Cancel button posts it.
    const fs::FileSync previous = fs::setFileSync([&](int) {
        // This cancel goes through the shared services and not through the job's own flag. It
        // fires once, at the tenth sync, while the book already exists and some of its eight
        // pictures are still to come.
        if (++synced == 10)
            fs::WaitJobServices::instance().CancelImportFolder();
        return true;
    });
    const auto job = runJob(WMode_TreeImportFolder, 1);
    fs::setFileSync(previous);
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Cancelled);
    const QList<int> widths = sourceWidthsInFile("Half");
    EXPECT_GT(widths.size(), 0);
    EXPECT_LT(widths.size(), 8);
    for (int i = 0; i < widths.size(); ++i)
        EXPECT_EQ(widths[i], 100 + i);
    // As many source files as pages: the picture being handled when the cancel came must not leave
    // a file that no page names.
    EXPECT_EQ(sourceFiles("Half").size(), widths.size());

    // The cancel was for that import: the next one takes every picture.
    choosePictureFolder("Whole", 3, 200);
    // The first import left another node selected, so the category is chosen again. A cancel
    // request that was still standing would end this import early, and the three widths would be
    // incomplete.
    select("Letters");
    EXPECT_EQ(runJob(WMode_TreeImportFolder, 1)->m_outcome, fs::JobOutcome::Success);
    EXPECT_EQ(sourceWidthsInFile("Whole"), (QList<int>{200, 201, 202}));
}

// ---- flattening of checked pages --------------------------------------------------------------------

TEST_F(Import, TheCheckedSpreadsAreFlattenedWithTheHalvesCopiedBesideTheirSources) {
    const QStringList pages = {"s1", "s2", "s3", "s4"};
    // s1 a spread, s2 a single page, s3 left as captured, s4 unchecked.
    for (int i = 0; i < pages.size(); ++i) {
        // The page's index goes into the description of the spread, so that the four sources are
        // not copies of one picture.
        const auto rendered = fs::scene::makeSpread(fs::scene::defaultSpread(7 + i))->render(QSize(1500, 1080), 0, 7);
        const QString path = book() + "Source/" + pages[i] + ".jpg";
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(cv::imwrite(path.toStdString(), rendered.image));
    }
    // s3 is checked but is a kept source, and s4 is a spread but is not checked. Each lacks just
    // one condition, so a job that looked at only one of the two would flatten a page it must
    // leave alone.
    startWithBook(pages, {PaperType_Double, PaperType_Single, PaperType_KeepSrc, PaperType_Double});
    for (int row : {0, 1, 2})
        list().m_lbFileList.GetItem(row)->m_bChecked = 1;

    // The job's question reads `answer` when it is asked, so the same job can be refused first and
    // accepted on the second run.
    answer = fs::IDCANCEL;
    auto job = runJob(WMode_BatchFlat);
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(book() + "Source/s1_left.jpg")) << "nothing before the question's OK";

    answer = fs::IDOK;
    // The job runs again on the same rows, so this also shows that the refused run left their
    // check marks in place.
    job = runJob(WMode_BatchFlat, 2);
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Success);
    const auto has = [&](const QString& f) { return QFileInfo(book() + f).isFile(); };
    for (const char* f : {"Source/s1_left.jpg", "Source/s1_right.jpg", "Processed/s1_left.jpg", "Processed/s1_right.jpg",
                          "Processed/KVThumbnail/s1_left.jpg", "Processed/KVThumbnail/s1_right.jpg",
                          "Source/s2_left.jpg", "Processed/s2_left.jpg"})
        EXPECT_TRUE(has(f)) << f;
    EXPECT_FALSE(has("Source/s2_right.jpg")) << "a single page keeps only its left copy";
    for (const char* f : {"Source/s3_left.jpg", "Processed/s3_left.jpg", "Source/s4_left.jpg", "Processed/s4_left.jpg"})
        EXPECT_FALSE(has(f)) << f;
    // The copies beside the source are the flattened halves.
    EXPECT_EQ(fileBytes(book() + "Source/s1_left.jpg"), fileBytes(book() + "Processed/s1_left.jpg"));
}

// ---- barcode report ------------------------------------------------------------------------------

TEST_F(Import, TheBarcodeReportNamesEveryCodeOnceWithItsPage) {
    // Each page stands for one case: several codes of different kinds, no code at all, a code on
    // an unchecked page, and two codes on the last page. Five lines are expected: three from the
    // first page and two from b4.
    struct Page {
        QString name;
        std::vector<std::pair<const char*, const char*>> codes;
        bool checked;
    };
    const std::vector<Page> pages = {
        {"条码 1", {{"QRCode", "FOLIO-1"}, {"Code128", "BK-0001"}, {"Code39", "CODE39 B1"}}, true},
        {"b2", {}, true},
        {"b3", {{"QRCode", "FOLIO-3"}}, false},
        {"b4", {{"QRCode", "FOLIO-4"}, {"Code128", "BK-0004"}}, true},
    };
    QStringList names;
    for (const Page& p : pages) {
        fs::scene::PageSpec spec;
        spec.paragraphs = QStringList{QStringLiteral("Page %1").arg(p.name)};
        double y = 40;
        for (const auto& [format, text] : p.codes) {
            // Names that begin with Code are the linear kinds and get a wide, low box; a QR code
            // gets a square one. Each step is larger than the box (35 for a height of 18, 75 for
            // 55), so the codes do not touch. On the first page they start at y = 40, 115 and 150.
            const bool linear = QByteArray(format).startsWith("Code");
            spec.barcodes.push_back({format, QString::fromUtf8(text), linear ? QRectF(20, y, 120, 18) : QRectF(30, y, 55, 55)});
            y += linear ? 35 : 75;
        }
        const auto rendered = fs::scene::renderPage(spec, 6);
        const QString path = book() + "Source/" + p.name + ".jpg";
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(cv::imwrite(path.toStdString(), rendered.image));
        names << p.name;
    }
    startWithBook(names);
    for (std::size_t i = 0; i < pages.size(); ++i)
        list().m_lbFileList.GetItem(static_cast<int>(i))->m_bChecked = pages[i].checked ? 1 : 0;
    // The count is compared after the job, so an image that the reading of the pages left open
    // shows up as a difference.
    const int handlesBefore = fs::zq::imageCount();

    list().m_strBarcodeFile = home.filePath("report.xls");
    const auto job = runJob(WMode_Barcode);
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Success);
    EXPECT_EQ(fs::zq::imageCount(), handlesBefore) << "every image handle is released";

    const QByteArray bytes = fileBytes(home.filePath("report.xls"));
    EXPECT_TRUE(bytes.startsWith("Num\tTime\tBarcode Info\tImage Path\r\n"));
    // The texts are in GB18030, as the spreadsheet programs here read them.
    bool loss = false;
    // The page name is encoded before the search, because its UTF-8 bytes would not be found in
    // the report. The line end is part of the search, as the path is the last field of its line.
    EXPECT_TRUE(bytes.contains(fs::xmlEncodeText(u"条码 1.jpg", XmlCodePage_GB18030, &loss) + "\r\n"));
    // Each line: number, time, text, page path; every code once, in page order.
    const QList<QByteArray> rowsOut = bytes.split('\n');
    std::vector<std::pair<QByteArray, QString>> found;  // (text bytes, page)
    int number = 1;
    // Starts at 1 to pass over the heading. Splitting at the line feed leaves a carriage return on
    // each line, chopped below, and one empty piece after the last line, which is skipped.
    for (qsizetype i = 1; i < rowsOut.size(); ++i) {
        QByteArray line = rowsOut[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        ASSERT_EQ(fields.size(), 4) << line.toStdString();
        // The numbering runs on through the whole report and does not start again with each page:
        // the two lines of b4 are numbers 4 and 5.
        EXPECT_EQ(fields[0].toInt(), number++);
        EXPECT_TRUE(fields[1].startsWith('[') && fields[1].endsWith(']'));
        found.push_back({fields[2], QFileInfo(fs::xmlDecodeBytes(fields[3].constData(), fields[3].size(),
                                                                 XmlCodePage_GB18030))
                                        .completeBaseName()});
    }
    // The texts are sorted because the order in which the codes of one page are found is not part
    // of what is tested; the order of the pages is checked separately at the end.
    const auto page = [&](const QString& p) {
        QList<QByteArray> t;
        for (const auto& f : found)
            if (f.second == p)
                t << f.first;
        std::sort(t.begin(), t.end());
        return t;
    };
    ASSERT_EQ(found.size(), 5u) << bytes.toStdString();
    QList<QByteArray> b1 = page("条码 1");
    ASSERT_EQ(b1.size(), 3);
    EXPECT_TRUE(b1.contains("BK-0001"));
    EXPECT_TRUE(b1.contains("FOLIO-1"));
    EXPECT_TRUE(page("b2").isEmpty()) << "a page without codes gives no line";
    EXPECT_TRUE(page("b3").isEmpty()) << "an unchecked page is not read";
    EXPECT_EQ(page("b4"), (QList<QByteArray>{"BK-0004", "FOLIO-4"}));
    EXPECT_EQ(found.back().second, "b4") << "in page order";
}

TEST_F(Import, TheBarcodeReportWithoutCodesWritesNothingAndSaysSo) {
    fs::scene::PageSpec spec;
    spec.paragraphs = QStringList{QStringLiteral("Nothing to read here.")};
    const QString path = book() + "Source/n1.jpg";
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(cv::imwrite(path.toStdString(), fs::scene::renderPage(spec, 4).image));
    startWithBook({"n1"});
    list().m_lbFileList.GetItem(0)->m_bChecked = 1;
    config().m_texts.m_strMessageBox_BarcodeIdentificationFailure = "No barcode";
    const QString report = home.filePath("none.xls");
    // The report file exists beforehand, so the test can tell a run that writes nothing from one
    // that truncates the file or writes a bare heading.
    ASSERT_TRUE(fs::test::writeFile(report, "old report"));
    list().m_strBarcodeFile = report;
    const auto job = runJob(WMode_Barcode);
    EXPECT_EQ(job->m_outcome, fs::JobOutcome::Failed);
    EXPECT_TRUE(askedTexts().contains("No barcode"));
    EXPECT_EQ(fileBytes(report), "old report") << "the old file stays as it was";
}

TEST(BarcodeReport, TheReportNameEndsInXls) {
    EXPECT_EQ(fs::barcode::ReportPath("/tmp/report"), "/tmp/report.xls");
    // An .xlsx name is kept as it is rather than becoming list.xlsx.xls; the extension is added
    // just to the name without one.
    EXPECT_EQ(fs::barcode::ReportPath("/tmp/list.xlsx"), "/tmp/list.xlsx");
    EXPECT_EQ(fs::barcode::ReportPath("/tmp/a.xls"), "/tmp/a.xls");
}

TEST(BarcodeReport, ARecordIsOneNumberedLineAndATooLongTextIsCut) {
    const QDateTime t(QDate(2024, 3, 7), QTime(14, 5, 9));
    // The second text is cut to kMaxTextChars by the test before it goes in, so the length of 1023
    // checked below pins down that constant and shows that ReportText passes a text of the full
    // length through unshortened.
    std::vector<fs::barcode::BarcodeRecord> records = {{t, "ABC", "/lib/Source/p1.jpg"},
                                                       {t, QString(1100, QLatin1Char('x')).left(fs::barcode::kMaxTextChars), "/lib/Source/p2.jpg"}};
    const QByteArray text = fs::barcode::ReportText(records);
    const QList<QByteArray> lines = text.split('\n');
    // Four pieces for two records: the heading, the two lines, and the empty piece after the last
    // line feed.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], "1\t[2024-03-07 14:05:09]\tABC\t/lib/Source/p1.jpg\r");
    EXPECT_EQ(lines[2].split('\t')[2].size(), 1023);
}

// ---- reading pictures --------------------------------------------------------------------------

TEST(FileImport, ImageFilesGoByTheirExtensionWhateverItsCaseAndBlanks) {
    struct Case {
        const char* name;
        bool image;
    };
    // The last extension decides, so g.jpg.txt is no image, and neither is a name without one. A
    // trailing blank and the case of the letters are ignored.
    for (const Case& c : {Case{"a.JPG", true}, Case{"b.Png ", true}, Case{"c.jpeg", true}, Case{"d.bmp", true},
                          Case{"e.tif", false}, Case{"f", false}, Case{"g.jpg.txt", false}})
        EXPECT_EQ(fs::import::IsImageFileName(c.name), c.image) << c.name;
}

TEST(FileImport, AListingIsInNameOrderWithoutHiddenFilesAndCountsSubFolders) {
    QTemporaryDir dir;
    for (const char* f : {"b.jpg", "a.txt", "c.PNG", ".hidden.jpg", "d.tif"})
        ASSERT_TRUE(fs::test::writeFile(dir.filePath(f), "x"));
    QDir().mkpath(dir.filePath("sub"));
    QDir().mkpath(dir.filePath(".dot"));
    // The second argument limits the listing to image files: false gives all four visible files,
    // true just b.jpg and c.PNG. The folder .dot is hidden and so does not count, which leaves one
    // sub-folder.
    const fs::import::FolderListing all = fs::import::ListFolder(dir.path(), false);
    ASSERT_TRUE(all.listed);
    QStringList names;
    for (const QString& f : all.files)
        names << QFileInfo(f).fileName();
    EXPECT_EQ(names, (QStringList{"a.txt", "b.jpg", "c.PNG", "d.tif"}));
    EXPECT_EQ(all.nSubFolders, 1);
    EXPECT_EQ(fs::import::ListFolder(dir.path(), true).files.size(), 2);
    // A folder that cannot be listed is reported through `listed`, so callers can tell it from an
    // empty one.
    EXPECT_FALSE(fs::import::ListFolder(dir.filePath("none"), false).listed);
}

TEST(FileImport, NamesThatAreNotUtf8AreShownWithTheirBytesEscaped) {
    // The escaping works byte by byte and touches just the bytes that are not valid UTF-8: the two
    // bytes of the character cut short become two escapes, while the rest of the name and all
    // valid characters stay readable.
    struct Case {
        QByteArray name;
        QString shown;
    } cases[] = {
        {"plain.jpg", "plain.jpg"},
        {"中文 名字.jpg", "中文 名字.jpg"},
        {"a\xff.jpg", "a\\xff.jpg"},
        {"\xe4\xb8.jpg", "\\xe4\\xb8.jpg"},            // a character cut short
        {"\xc0\xaf.jpg", "\\xc0\\xaf.jpg"},            // an overlong '/'
        {"\xed\xa0\x80.jpg", "\\xed\\xa0\\x80.jpg"},  // a surrogate
        {"Latin-1 \xe9t\xe9.png", "Latin-1 \\xe9t\\xe9.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::import::EscapedFileName(c.name), c.shown) << c.name.toStdString();
}

// Files whose names no path of ours can carry are named among the skipped ones, in every import
// of a folder.
TEST_F(Import, FilesWhoseNamesAreNotUtf8AreNamedAmongTheSkipped) {
    startWithBook();
    const QString scans = input + "/Scans";
    QDir().mkpath(scans);
    ASSERT_TRUE(picture(110).save(scans + "/a.jpg"));
    ASSERT_TRUE(picture(120).save(scans + "/b.png"));
    // The path is put together as bytes and opened with fopen, because a QString could not hand
    // \xff and \xfe on to the file system unchanged.
    const QByteArray raw = QFile::encodeName(scans) + "/c\xff\xfe.jpg";
    std::FILE* f = std::fopen(raw.constData(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);  // empty: it is named for its name, never read
    const fs::import::FolderListing listing = fs::import::ListFolder(scans, true);
    EXPECT_EQ(listing.files.size(), 2);
    EXPECT_EQ(listing.unnamed, QStringList{scans + "/c\\xff\\xfe.jpg"});
    fs::setFolderChooser([&](const fs::FolderRequest&) { return scans; });

    // Both folder imports are run on the same input. The first goes into the book that
    // startWithBook() selected; the second needs the category, below which it creates Scans.
    for (const int mode : {WMode_ImportFolder, WMode_TreeImportFolder}) {
        SCOPED_TRACE(mode);
        asked.clear();
        if (mode == WMode_TreeImportFolder)
            select("Letters");
        const auto job = runJob(mode);
        EXPECT_EQ(job->m_outcome, fs::JobOutcome::Failed) << "a skipped file is no success";
        ASSERT_FALSE(asked.empty());
        const QString told = asked.back().text;
        // The file counts towards the total although it is missing from listing.files: two read
        // and one unnamed make three.
        EXPECT_TRUE(told.startsWith("2 of 3 files imported, 1 skipped")) << told.toStdString();
        EXPECT_TRUE(told.contains("c\\xff\\xfe.jpg: the file name is not valid UTF-8")) << told.toStdString();
    }
    EXPECT_EQ(sourceWidthsInFile("1921"), (QList<int>{110, 120}));
    EXPECT_EQ(sourceWidthsInFile("Scans"), (QList<int>{110, 120}));
}

// The figures are the bytes a picture takes once decoded, whatever the size of its file. For 100 x
// 60 pixels that is 6000 for grey, 18000 for a colour JPEG or BMP, 24000 for the colour PNG at
// four bytes a pixel and 48000 at eight. A file that is no picture gives 0.
TEST(FileImport, DecodedBytesComeFromTheHeaderOfEachFormat) {
    QTemporaryDir dir;
    const auto save = [&](const QString& name, QImage::Format format, const char* as) {
        QImage img(100, 60, format);
        img.fill(Qt::gray);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path, as)) << name.toStdString();
        return path;
    };
    struct Case {
        QString path;
        qint64 bytes;
    } cases[] = {
        {save("grey.jpg", QImage::Format_Grayscale8, "JPG"), 100 * 60},
        {save("colour.jpg", QImage::Format_RGB32, "JPG"), 100 * 60 * 3},
        {save("grey.png", QImage::Format_Grayscale8, "PNG"), 100 * 60},
        {save("colour.png", QImage::Format_RGB32, "PNG"), 100 * 60 * 4},
        {save("sixteen.png", QImage::Format_RGBA64, "PNG"), 100 * 60 * 8},
        {save("colour.bmp", QImage::Format_RGB32, "BMP"), 100 * 60 * 3},
        {dir.filePath("none.jpg"), 0},
    };
    ASSERT_TRUE(fs::test::writeFile(dir.filePath("none.jpg"), "not a picture"));
    for (const Case& c : cases)
        EXPECT_EQ(fs::import::DecodedBytes(c.path), c.bytes) << c.path.toStdString();
}

TEST(FileImport, DecodeBudgetWaitsForRoomAndLetsALargerShareRunAlone) {
    // With 60 of 100 in use, a request for 50 would make 110 and has to wait. After the release it
    // fits, and then 150 is granted because nothing else is held. A share larger than the budget
    // must be let through alone, or its owner would wait for ever; this is why the peak of 150 may
    // exceed the 100.
    fs::import::DecodeBudget budget(100);
    budget.Acquire(60);
    std::atomic<int> stage{0};
    std::thread second([&] {
        budget.Acquire(50);  // does not fit beside 60
        stage = 1;
        budget.Release(50);
        // Larger than the whole budget: only once nothing else is held.
        budget.Acquire(150);
        stage = 2;
        budget.Release(150);
    });
    // Waiting for the count makes sure the second thread is really blocked before `stage` is read.
    // It is an EXPECT on purpose: returning from the test with a thread still joinable would end
    // the process.
    EXPECT_TRUE(fs::test::waitUntil([&] { return budget.Waiting() == 1; }));
    EXPECT_EQ(stage.load(), 0);
    budget.Release(60);
    second.join();
    EXPECT_EQ(stage.load(), 2);
    EXPECT_EQ(budget.InUse(), 0);
    EXPECT_EQ(budget.Peak(), 150);
}

// Four workers over pictures of 6,000 decoded bytes with room for two of them: a third waits, and
// a picture larger than the budget is held alone; every picture is imported.
TEST(FileImport, TheWorkersShareOneBudgetOfDecodedBytes) {
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 7; ++i) {
        // Six pictures decode to 100 x 60 = 6000 bytes and the fifth to 200 x 150 = 30000. A
        // budget of 13000 holds two small ones (12000) but not three (18000), and the large one
        // never fits beside another.
        QImage img(i == 4 ? 200 : 100, i == 4 ? 150 : 60, QImage::Format_Grayscale8);
        img.fill(i * 30);
        files << dir.filePath(QString("%1.jpg").arg(i));
        ASSERT_TRUE(img.save(files.back(), "JPG"));
    }
    ASSERT_EQ(fs::import::DecodedBytes(files[0]), 6000);
    ASSERT_EQ(fs::import::DecodedBytes(files[4]), 30000);
    fs::import::DecodeBudget budget(13000);
    std::atomic<bool> sawWaiting{false};
    fs::import::ImportSink sink;
    // The sink stands in for the library: nothing is written, and one empty page in the outcome
    // makes the picture count as added.
    sink.write = [&](const fs::CapturedImage&, int index) {
        if (index == 0) {
            // Another worker wants room now: it waits for it rather than failing.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The first picture keeps its share until another worker is seen waiting, so the
            // shortage is certain to occur and not left to timing. The deadline makes a budget
            // that never blocks fail the test instead of hanging it.
            while (budget.Waiting() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            sawWaiting = budget.Waiting() > 0;
        }
        fs::ingest::IngestOutcome o;
        o.pages.push_back({});
        return o;
    };
    sink.file = [](int, fs::ingest::IngestOutcome&) { return true; };
    const fs::import::ImportResult r = fs::import::ImportPictures(files, sink, {}, 4, &budget);
    EXPECT_EQ(r.nAdded, 7);
    EXPECT_TRUE(r.skipped.empty());
    EXPECT_TRUE(sawWaiting.load());
    EXPECT_EQ(budget.Peak(), 30000) << "the large picture alone, and never more than the budget beside it";
    EXPECT_EQ(budget.InUse(), 0);
}

// ---- the import settings dialog -----------------------------------------------------------------

TEST_F(Import, TheSettingsDialogWritesEachChoiceAtOnceAndAnImportNeverDeskews) {
    startWithBook();
    CSettingValues& s = config().m_settings;
    s.m_strCameraSetting_ClrMode = "0";
    s.m_strCameraSetting_ImageProcessType = "0";
    s.m_strCameraSetting_DeskewCrop = "1";
    s.m_strCameraSetting_MultiDeskewCrop = "1";
    int confirmed = 0;
    {
        // Inside this block `dlg` is the settings dialog and hides the fixture's main window,
        // which the name means again after the closing brace.
        CDlg_LoadFilesSetting dlg(nullptr, config(), [&] { ++confirmed; });
        ASSERT_TRUE(dlg.OnInitDialog());
        EXPECT_TRUE(dlg.m_radClrMode[0]->GetCheck());
        EXPECT_TRUE(dlg.m_radProcessType[0]->GetCheck());
        // Both deskew settings were "1" and are "0" as soon as the dialog is initialised, before
        // any choice is made.
        EXPECT_EQ(s.m_strCameraSetting_DeskewCrop, "0");
        EXPECT_EQ(s.m_strCameraSetting_MultiDeskewCrop, "0");
        // The choice is in the settings at the click, not at OK, and the radio chosen before is
        // cleared.
        dlg.m_radClrMode[1]->click();
        EXPECT_EQ(s.m_strCameraSetting_ClrMode, "1");
        EXPECT_FALSE(dlg.m_radClrMode[0]->GetCheck());
        dlg.m_radProcessType[2]->click();
        EXPECT_EQ(s.m_strCameraSetting_ImageProcessType, "2");
        // Cancelling does not take the choices back: it only closes the dialog without calling the
        // confirm callback, so `confirmed` stays 0.
        dlg.OnBnClickedCancel();
        EXPECT_EQ(dlg.result(), fs::IDCANCEL);
    }
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(dlg->m_dlgCameraSetting.m_nPaperType, PaperType_KeepSrc) << "the capture panel took the settings";
    EXPECT_FALSE(fileBytes(configFile()).contains("<ImageProcessType>2<")) << "nothing saved by the dialog";

    s.m_strCameraSetting_ClrMode = "7";  // no radio of its group
    // A stored value outside the group must leave all radios unchecked rather than fail, and the
    // dialog can still be confirmed, which calls the callback once.
    CDlg_LoadFilesSetting dlg2(nullptr, config(), [&] { ++confirmed; });
    dlg2.OnInitDialog();
    for (FRadioButton* r : dlg2.m_radClrMode)
        EXPECT_FALSE(r->GetCheck());
    dlg2.OnBnClickedOk();
    EXPECT_EQ(dlg2.result(), fs::IDOK);
    EXPECT_EQ(confirmed, 1);
}

TEST_F(Import, TheImportCommandsAreOfferedOnceWired) {
    QDir().mkpath(book() + "Source");
    ASSERT_TRUE(picture(100).save(book() + "Source/p1.jpg"));
    startWithBook({"p1"});
    EXPECT_FALSE(list().m_btnLoadFiles.m_bDisabled);
    // Both flags start as false, so an entry missing from the menu fails the test just as a
    // disabled one does.
    bool importOffered = false, barcodeOffered = false;
    // The page is checked before the menu is built, since the barcode report works on checked
    // pages.
    list().m_lbFileList.GetItem(0)->m_bChecked = 1;
    for (const auto& e : list().MenuEntries(list().m_lbFileList.GetItem(0))) {
        if (e.id == CDlg_FileList::ID_IMPORTIMAGE)
            importOffered = e.enabled;
        if (e.id == CDlg_FileList::ID_BARCODE)
            barcodeOffered = e.enabled;
    }
    EXPECT_TRUE(importOffered);
    EXPECT_TRUE(barcodeOffered);
}

}  // namespace
