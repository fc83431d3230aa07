/*
 * Builds a small book of real picture files and runs export jobs against it with every question
 * answered in code. Pictures get their colour from an index, so a test can open an exported file
 * and tell which page or half it came from. The fixture first lays out the folders and the job,
 * then addPage appends pages, and hooks() links the job to members that hold the prepared answers
 * and record what was asked. Further helpers make files without a resolution, run outside programs
 * and block writing to a path.
 */
#include "tests/output/ExportFixture.h"

#include "platform/ImageFileInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QtEndian>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>

namespace fs::test {

// Neighbouring indexes land far enough apart to tell by eye or by pixel. For page 1 the left half
// (index 1) has hue 47, the right half (101) has 4747 % 360 = 67 and the source (201) has 87.
// Greys run from 40 to 219, so they stay clear of the black block, and repeat after 180 indexes.
QColor pageColour(int index, bool grey) {
    if (grey)
        return QColor::fromRgb(40 + (index * 37) % 180, 40 + (index * 37) % 180, 40 + (index * 37) % 180);
    return QColor::fromHsv((index * 47) % 360, 200, 220);
}

QImage pagePicture(int width, int height, int index, bool grey) {
    QImage img(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    img.fill(pageColour(index, grey));
    QPainter p(&img);
    // The block is a quarter of each side, 15 x 20 in a 60 x 80 picture, so the centre that
    // centreColour reads keeps the flat colour.
    p.fillRect(0, 0, width / 4, height / 4, Qt::black);
    p.end();
    return img;
}

bool writePicture(const QString& path, const QImage& img, int dpi) {
    QImage out = img;
    // Qt stores dots per metre: 300 dpi gives 11811, and 96 gives 3779.5, rounded to 3780. With
    // dpi 0 the 96 is only a placeholder, removed from the written file below.
    const int dpm = static_cast<int>(std::lround((dpi > 0 ? dpi : 96) / 0.0254));
    out.setDotsPerMeterX(dpm);
    out.setDotsPerMeterY(dpm);
    QImageWriter w(path);
    if (path.endsWith(QLatin1String(".jpg")))
        w.setQuality(95);
    if (!w.write(out))
        return false;
    if (dpi > 0)
        return true;
    if (path.endsWith(QLatin1String(".png"))) {
        // No resolution: the pHYs chunk goes.
        QByteArray png = readAll(path);
        // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its
        // data and a 4-byte checksum, hence length + 12. The 13-byte header chunk at 8 is followed
        // by the next one at 33. Cutting out a whole chunk leaves the other checksums valid.
        for (int at = 8; at + 8 <= png.size();) {
            const int length = static_cast<int>(qFromBigEndian<quint32>(png.constData() + at));
            if (png.mid(at + 4, 4) == "pHYs") {
                png.remove(at, length + 12);
                return writeAll(path, png);
            }
            at += length + 12;
        }
        // The density set above should have produced a pHYs chunk, so finding none counts as a
        // failure.
        return false;
    }
    // No resolution: the JFIF header keeps an aspect ratio only.
    ImageFileInfo info;
    if (!readImageFileInfo(path, &info) || info.jfifOffset < 0)
        return false;
    QFile f(path);
    // ReadWrite keeps the contents, where WriteOnly would truncate the file. The density unit sits
    // 11 bytes into the JFIF segment, counted from its marker.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(info.jfifOffset + 11))
        return false;
    // Unit 0 means no unit, followed by the two-byte densities 1 and 1: a plain 1:1 ratio. The
    // same number of bytes is replaced, so nothing after them moves.
    const char aspect[5] = {0, 0, 1, 0, 1};
    return f.write(aspect, 5) == 5;
}

QColor centreColour(const QImage& img) { return img.pixelColor(img.width() / 2, img.height() / 2); }

// Hidden and system entries are listed too, so a leftover temporary file cannot go unnoticed when
// a test compares the whole folder.
QStringList folderEntries(const QString& folder) {
    QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                  QDir::NoDotAndDotDot,
                                              QDir::Name);
    return list;
}

QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(60000);
    // A program that fails to start or runs past 60 seconds leaves finished false. The exit status
    // is checked before the code because the code means nothing after a crash. EXPECT is used
    // since ASSERT cannot appear in a function that returns a value.
    EXPECT_TRUE(finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << program.toStdString() << " " << args.join(' ').toStdString() << ": "
        << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

namespace {

// Reads the inode flags first and changes only the immutable bit, so other flags survive. Returns
// false when the path cannot be opened, the file system lacks these flags or the user may not set
// them.
bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    int flags = 0;
    bool ok = false;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    return ok;
}

}  // namespace

ReadOnlyPath::ReadOnlyPath(const QString& path) : m_path(path), m_permissions(QFile::permissions(path)) {
    // A folder keeps its execute bit, without which its entries could not be reached even for
    // reading.
    QFile::setPermissions(path, QFile::ReadOwner | (QFileInfo(path).isDir() ? QFile::ExeOwner
                                                                            : QFile::Permissions()));
    // Asks the system instead of looking at the mode bits, because root may write in spite of
    // them. Only when writing is still possible is the immutable flag tried.
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0) {
        m_ok = true;
        return;
    }
    m_immutable = m_ok = setImmutable(path, true);
}

// The flag has to go first, since the permissions of an immutable file cannot be changed. Both
// must be undone before the temporary folder can be deleted.
ReadOnlyPath::~ReadOnlyPath() {
    if (m_immutable)
        setImmutable(m_path, false);
    QFile::setPermissions(m_path, m_permissions);
}

void ExportFixture::SetUp() {
    ASSERT_TRUE(tmp.isValid());
    lib = tmp.path() + QStringLiteral("/lib/Root/Cat/Book/");
    target = tmp.path() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(lib + QStringLiteral("Source")));
    ASSERT_TRUE(QDir().mkpath(lib + QStringLiteral("Processed")));
    ASSERT_TRUE(QDir().mkpath(target));
    book.book = 0xb00c;
    book.strName = QStringLiteral("Book");
    book.strSourceDir = lib + QStringLiteral("Source/");
    book.strProcessedDir = lib + QStringLiteral("Processed/");
    chosenFolder = target;

    // The job holds a pointer to services, which is declared before job and therefore outlives it.
    job.m_pServices = &services;
    job.m_texts.m_strWaittingDlg_Success = QStringLiteral("Success");
    job.m_texts.m_strWaittingDlg_Fail = QStringLiteral("Fail");
    job.m_texts.m_strWaittingDlg_Cancel = QStringLiteral("Cancel");
    job.m_texts.m_strMessageBox_Error = QStringLiteral("Error");
    job.m_texts.m_strMessageBox_FailToSave = QStringLiteral("Failed to save");
    job.m_texts.m_strMessageBox_Warning = QStringLiteral("Warning");
    job.m_texts.m_strMessageBox_FileHasOpenYet = QStringLiteral("File is open");
    job.m_texts.m_strMessageBox_Tooltip = QStringLiteral("Tooltip");
    job.m_texts.m_strMessageBox_OKOpenDirElseCancel = QStringLiteral("Open folder?");
    job.m_texts.m_strMessageBox_OKOpenFileElseCancel = QStringLiteral("Open file?");
    job.m_texts.m_strTooltip_ChooseDstDir = QStringLiteral("Choose folder");
    // Only the offer to open the result, titled "Tooltip", gets the test's answer; other messages
    // get OK. As answer starts as IDCANCEL, nothing is opened unless a test asks for it.
    job.m_ask = [this](const QString& title, const QString& text, bool showCancel, int icon) {
        asked.push_back({title, text, showCancel, icon});
        return title == QLatin1String("Tooltip") ? answer : IDOK;
    };
    // The book is copied when the job asks, so pages added after SetUp are included.
    services.SelectedBookPages = [this]() -> std::optional<BookSnapshot> { return book; };
    settings().m_strExportSetting_ExportType = QStringLiteral("0");
    settings().m_strExportSetting_Image = QStringLiteral("0");
    settings().m_strExportSetting_ImageType_SourceCheck = QStringLiteral("0");
    settings().m_strExportSetting_SplitCheck = QStringLiteral("1");
    settings().m_strExportSetting_ExportDirectory.clear();
    // The status text is static and survives from test to test. The reset keeps an earlier "Fail"
    // from satisfying expectOneFailureMessage.
    CWaitJob::SetStatusText(QStringLiteral("start"));
}

// The thread has to end before the members it may use are destroyed.
void ExportFixture::TearDown() { job.JoinJobThread(); }

void ExportFixture::addPage(const PageSpec& spec) {
    const int index = static_cast<int>(book.pages.size()) + 1;
    PageSnapshot p;
    p.nID = 100 + index;
    p.bChecked = spec.checked;
    p.strName = QStringLiteral("2024010%1_120000_000").arg(index);
    p.strFileName = p.strName + spec.ext;
    p.strSourcePath = book.strSourceDir + p.strFileName;
    p.bPaperType = spec.spread ? 1 : 0;
    // Added before the pictures are written, because sourceOf, leftOf and rightOf look the page up
    // in book.pages.
    book.pages.push_back(p);
    if (spec.source) {
        // The source shows both halves side by side, so it is twice as wide: 120 x 80 for the
        // default page.
        ASSERT_TRUE(writePicture(sourceOf(index), pagePicture(spec.width * 2, spec.height, index + 200), spec.dpi));
    }
    if (spec.left) {
        ASSERT_TRUE(writePicture(leftOf(index), pagePicture(spec.width, spec.height, index), spec.dpi));
    }
    if (spec.right) {
        ASSERT_TRUE(writePicture(rightOf(index), pagePicture(spec.width, spec.height, index + 100), spec.dpi));
    }
}

// Uses the job's own naming rule, so fixture and export agree on the file. Pages count from 1 and
// the index is not checked, so page must lie between 1 and the number of pages added.
QString ExportFixture::leftOf(int page) const {
    return CExportJob::ProcessedPath(book, book.pages[static_cast<std::size_t>(page - 1)], true);
}

QString ExportFixture::rightOf(int page) const {
    return CExportJob::ProcessedPath(book, book.pages[static_cast<std::size_t>(page - 1)], false);
}

QString ExportFixture::sourceOf(int page) const {
    return book.pages[static_cast<std::size_t>(page - 1)].strSourcePath;
}

void ExportFixture::expectOneFailureMessage(const QString& what) {
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("Failed to save"))) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains(what)) << asked[0].text.toStdString();
    // The user should read the name of the real target, not one containing ".~".
    EXPECT_FALSE(asked[0].text.contains(QLatin1String(".~"))) << asked[0].text.toStdString();
    EXPECT_FALSE(asked[0].showCancel);
    EXPECT_EQ(asked[0].iconType, 1);
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Fail"));
}

// The hooks hold this and read the answers when called, so a test may change chosenFile or
// openWorks after the job is built, but the job must not outlive the fixture.
ExportHooks ExportFixture::hooks() {
    ExportHooks h;
    h.ChooseFolder = [this](const QString&) {
        ++folderQuestions;
        return chosenFolder;
    };
    h.ChooseSaveFile = [this](const SaveFileRequest& r) {
        saveRequests.push_back(r);
        return chosenFile;
    };
    h.StoreExportDirectory = [this](const QString& v) { storedDirectory = v; };
    h.Open = [this](const QString& path) {
        opened.push_back(path);
        return openWorks;
    };
    h.Now = [this] { return now; };
    h.Progress = [this](int index, int total) {
        progress.push_back(QString::asprintf("%d/%d", index, total));
        // Cancelling only sets the flag, as pressing the button during a run would. With
        // cancelAfter = 2 it is set once progress reports page 2; the default of -1 matches no
        // page.
        if (index == cancelAfter)
            job.m_bCancel.store(true);
    };
    return h;
}

}  // namespace fs::test
