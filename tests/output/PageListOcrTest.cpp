// The OCR export as a user runs it from the page list: the OCR dialog for the checked pages, then
// "Export the whole library" over the same document, and again after the program started anew.
// The OCR program's stand-in lists what it was given in its document.

#include "app/Dlg_Waitting.h"
#include "imaging/PageTypes.h"
#include "library/Dlg_FileList.h"
#include "output/Dlg_OCRExport.h"
#include "output/OcrExportJob.h"
#include "tests/library/LibraryFixture.h"

#include <QImage>
#include <QTest>

namespace {

using fs::test::WhenModal;

struct PageListOcr : fs::test::LibraryWindowTest {
    QString book() const { return lib + "/Books/Letters/1921/"; }
    QString out() const { return home.filePath("OCR out"); }

    void SetUp() override {
        LibraryWindowTest::SetUp();
        fs::setOcrProgram(QStringLiteral(FS_FAKE_OCR_PROGRAM));
        // Three spreads, each flattened into its two halves.
        QByteArray pages;
        for (const char* name : {"p1", "p2", "p3"}) {
            QImage img(40, 30, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            for (const char* file : {"Source/%1.jpg", "Source/KVThumbnail/%1.jpg", "Processed/%1_left.jpg",
                                     "Processed/%1_right.jpg"}) {
                const QString path = book() + QString::fromLatin1(file).arg(QLatin1String(name));
                ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
                ASSERT_TRUE(img.save(path));
            }
            pages += QStringLiteral("<Node name=\"%1.jpg\" type=\"3\" Seal=\"0\" PaperType=\"1\" "
                                    "ScanPaperType=\"%2\" ColorMode=\"0\" ItemType=\"0\" "
                                    "ShenFenZhengType=\"1\"/>\r\n")
                         .arg(QLatin1String(name))
                         .arg(PaperType_Double)
                         .toUtf8();
        }
        // The export settings are kept in Config.xml, as a file the program wrote has them.
        writeConfig("<ExportSetting>\r\n<ExportType>0</ExportType>\r\n</ExportSetting>\r\n" +
                        oneBookTree(pages),
                    "2020-01-01 00:00:00_002");
        startWindow();
    }
    // The window as the program starts it; the stand-in for the OCR program behaves as the
    // caption it is given says: it lists its input.
    void startWindow() {
        start();
        config().m_texts.m_strMainDialog_Caption = QStringLiteral("echo");
    }
    void TearDown() override {
        fs::setOcrProgram({});
        LibraryWindowTest::TearDown();
    }

    CDlg_FileList& list() { return dlg->m_dlgFileList; }
    FListBox& box() { return list().m_lbFileList; }
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton) {
        const fs::ListRowParts parts = box().Layout().Parts(row, box().m_bThumbnailMode != 0);
        QTest::mouseClick(&box(), button, {}, parts.text.center());
        QCoreApplication::processEvents();
    }
    void click(QAbstractButton& b) {
        ASSERT_TRUE(b.isVisible());
        QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(b.width() / 2, b.height() / 2));
        QCoreApplication::processEvents();
    }
    // The images the stand-in was given for the document at path.
    QStringList listedIn(const QString& path) {
        const QList<QByteArray> lines = fs::test::readAll(path).split('\n');
        if (lines.size() != 7)
            return {QStringLiteral("<not a listing>")};
        return QString::fromUtf8(lines[6]).split(',', Qt::SkipEmptyParts);
    }
    // Every entry below the folder, hidden ones too.
    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(PageListOcr, TheWholeBookReplacesTheOcrDocumentOnlyWhenAskedAndAfterARestartSaysWhatToDo) {
    const CLanguageTexts t = config().m_texts;
    // The first page checked, the OCR dialog from the page's menu: a text document in a folder
    // typed in.
    clickRow(0);
    const auto fillIn = WhenModal::on<CDlg_OCRExport>([&](CDlg_OCRExport& d) {
        QTest::mouseClick(&d.m_radioTxt, Qt::LeftButton);
        d.m_editDir.selectAll();
        QTest::keyClicks(&d.m_editDir, out());
        d.m_editName.selectAll();
        QTest::keyClicks(&d.m_editName, QStringLiteral("letters"));
        QTest::mouseClick(&d.m_btnStart, Qt::LeftButton);
    });
    fs::test::answerPopupMenu([&] { clickRow(0, Qt::RightButton); }, CDlg_FileList::ID_EXPORTOCR);
    ASSERT_TRUE(fillIn->acted());
    const QString document = out() + "/letters.txt";
    EXPECT_EQ(listedIn(document), QStringList({"p1_left.jpg", "p1_right.jpg"}));
    EXPECT_EQ(entries(out()), QStringList{"letters.txt"});

    // The whole book goes to the same document: asked first, kept when the user says no.
    const QString question = t.m_strMessageBox_ReplaceFile.arg(QDir::toNativeSeparators(document));
    asked.clear();
    answer = fs::IDCANCEL;
    click(list().m_btnExportAll);
    EXPECT_EQ(askedTexts(), QStringList({question, t.m_strMessageBox_NothingWritten}));
    EXPECT_EQ(listedIn(document), QStringList({"p1_left.jpg", "p1_right.jpg"}));
    EXPECT_EQ(entries(out()), QStringList{"letters.txt"});
    // Replaced when the user agrees.
    asked.clear();
    answer = fs::IDOK;
    click(list().m_btnExportAll);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].text, question);
    EXPECT_EQ(listedIn(document),
              QStringList({"p1_left.jpg", "p1_right.jpg", "p2_left.jpg", "p2_right.jpg", "p3_left.jpg",
                           "p3_right.jpg"}));
    EXPECT_EQ(entries(out()), QStringList{"letters.txt"});

    // After a restart the last export type is still OCR, but no document has been chosen: the
    // button says so and nothing is written anywhere.
    dlg.reset();
    fs::setMainWnd(nullptr);
    startWindow();
    ASSERT_EQ(config().m_settings.m_strExportSetting_ExportType, "2");
    const QString cwd = home.filePath("cwd");
    ASSERT_TRUE(QDir().mkpath(cwd));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd));
    asked.clear();
    click(list().m_btnExportAll);
    EXPECT_TRUE(QDir::setCurrent(before));
    EXPECT_EQ(askedTexts(), QStringList{t.m_strMessageBox_NoOCRDocument});
    EXPECT_EQ(entries(out()), QStringList{"letters.txt"});
    EXPECT_EQ(entries(cwd), QStringList{});
}

}  // namespace
