// A page turned or an edit saved where a link was planted in the library: the user is told that
// nothing was saved, with the path and the link, and the file the link points to stays as it was.

#include "platform/FileReplace.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/imaging/PreviewFixture.h"

#include <unistd.h>

namespace {

using fs::test::readAll;

class RefusedPageSave : public fs::test::ImgPreviewTest {
protected:
    // The book's first page, a spread, whose left half is a link to a photo outside the library.
    void startWithLinkedLeftHalf() {
        book.add(fs::test::Book::Spread, QStringLiteral("p1"));
        photo = home.filePath("photo.jpg");
        ASSERT_TRUE(QFile::copy(book.half("p1", true), photo));
        photoBytes = readAll(photo);
        ASSERT_TRUE(QFile::remove(book.half("p1", true)));
        ASSERT_EQ(::symlink(QFile::encodeName(photo).constData(), QFile::encodeName(book.half("p1", true)).constData()), 0);
        start();
        library = std::make_unique<fs::test::LibraryRootForWrites>(book.folder());
    }
    void expectRefusalTold() {
        ASSERT_FALSE(asked.empty());
        const QString text = asked.back().text;
        EXPECT_TRUE(text.startsWith(dlg->m_config.m_texts.m_strMessageBox_FailToSave + "\\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(book.half("p1", true)))) << text.toStdString();
        EXPECT_TRUE(text.contains("symbolic link")) << text.toStdString();
        EXPECT_EQ(readAll(photo), photoBytes);
        EXPECT_TRUE(QFileInfo(book.half("p1", true)).isSymLink());
    }
    void TearDown() override {
        library.reset();
        ImgPreviewTest::TearDown();
    }
    QString photo;
    QByteArray photoBytes;
    std::unique_ptr<fs::test::LibraryRootForWrites> library;
};

TEST_F(RefusedPageSave, TurningAPageWhoseFileIsALinkIsRefusedAndTold) {
    startWithLinkedLeftHalf();
    ASSERT_TRUE(dlg->m_btnRotateLeft.isVisible());
    QTest::mouseClick(&dlg->m_btnRotateLeft, Qt::LeftButton, {}, QPoint(4, 4));
    QCoreApplication::processEvents();
    expectRefusalTold();
}

TEST_F(RefusedPageSave, SavingAnEditIntoALinkIsRefusedAndTold) {
    startWithLinkedLeftHalf();
    QImage img(100, 80, QImage::Format_RGB32);
    img.fill(Qt::green);
    view(1).setEditedImage(img);
    preview().m_bModified[1] = 1;
    answer = fs::IDOK;
    EXPECT_EQ(preview().AskSaveView(kImgViewLeft), 1);
    expectRefusalTold();
    EXPECT_EQ(preview().m_bModified[1], 1) << "the edit stays unsaved";
}

}  // namespace
