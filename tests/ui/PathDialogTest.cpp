#include "platform/OnGui.h"
#include "ui/PathDialog.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace {

class PathDialogTest : public ::testing::Test {
protected:
    void TearDown() override { fs::setFolderChooser(nullptr); }
    fs::FolderRequest last;
    void answer(const QString& folder) {
        fs::setFolderChooser([this, folder](const fs::FolderRequest& r) {
            last = r;
            return folder;
        });
    }
};

TEST_F(PathDialogTest, CancelGivesFalseAndAnEmptyPath) {
    answer(QString());
    CPathDialog dlg(nullptr, nullptr, QStringLiteral("Choose"), QStringLiteral("*.*"), 9);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(dlg.GetPathName().isEmpty());
    EXPECT_EQ(last.title, QStringLiteral("Choose"));
}

TEST_F(PathDialogTest, AFolderIsReturnedWithoutTrailingSeparatorAndTheRootWithOne) {
    QTemporaryDir dir;
    answer(dir.path() + QStringLiteral("/"));
    CPathDialog dlg(nullptr, nullptr, QStringLiteral("Choose"), QStringLiteral("*.*"), 9);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_EQ(dlg.GetPathName(), QDir::cleanPath(dir.path()));
    EXPECT_FALSE(dlg.GetPathName().endsWith(QLatin1Char('/')));

    answer(QStringLiteral("/"));
    CPathDialog root(nullptr, nullptr, QStringLiteral("Choose"), QStringLiteral("*.*"), 9);
    ASSERT_TRUE(root.DoModal());
    EXPECT_EQ(root.GetPathName(), QStringLiteral("/"));
}

TEST_F(PathDialogTest, SomethingThatIsNotAFolderIsRefused) {
    QTemporaryDir dir;
    QTemporaryFile file(dir.filePath(QStringLiteral("xXXXXXX")));
    ASSERT_TRUE(file.open());
    for (const QString& answerPath :
         {file.fileName(), dir.filePath(QStringLiteral("missing")), QStringLiteral("relative/dir")}) {
        answer(answerPath);
        CPathDialog dlg(nullptr, nullptr, QString(), QString(), 9);
        EXPECT_FALSE(dlg.DoModal()) << qPrintable(answerPath);
        EXPECT_TRUE(dlg.GetPathName().isEmpty());
    }
}

TEST_F(PathDialogTest, InitialFolderReachesOnlyACallback) {
    answer(QString());
    CPathDialog plain(nullptr, nullptr, QString(), QStringLiteral("/tmp"), 9);
    plain.DoModal();
    EXPECT_TRUE(last.startFolder.isEmpty());  // without a callback the chooser starts where it likes
    EXPECT_EQ(CPathDialog::PreparedInitialFolder(), QStringLiteral("/tmp"));

    QString given;
    CPathDialog withCallback(
        nullptr,
        [&given](const QString& initial) {
            given = initial;
            return QStringLiteral("/var");
        },
        QString(), QString(), 9);
    withCallback.DoModal();
    EXPECT_EQ(given, QStringLiteral("*.*"));  // no initial folder
    EXPECT_EQ(last.startFolder, QStringLiteral("/var"));
}

TEST_F(PathDialogTest, WorkersChooseOnTheGuiThread) {
    QTemporaryDir dir;
    bool onGui = false;
    fs::setFolderChooser([&](const fs::FolderRequest&) {
        onGui = fs::isGuiThread();
        return dir.path();
    });
    QString chosen;
    std::thread worker([&] { chosen = fs::chooseFolder(QStringLiteral("Export to")); });
    fs::joinPumping(worker);
    EXPECT_TRUE(onGui);
    EXPECT_EQ(chosen, QDir::cleanPath(dir.path()));
}

}  // namespace
