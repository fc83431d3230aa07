#pragma once
// A book on disk and a job around it, for the export tests.

#include "output/ExportJob.h"
#include "tests/config/ConfigTestUtil.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace fs::test {

// A picture that says which page it is: a flat colour chosen by index, a dark block at the top
// left so that orientation shows.
QImage pagePicture(int width, int height, int index, bool grey = false);
// The colour pagePicture fills page index with.
QColor pageColour(int index, bool grey = false);
// Writes img by the file's extension at dpi (0: a JPEG without resolution).
bool writePicture(const QString& path, const QImage& img, int dpi);
// The colour at the picture's centre.
QColor centreColour(const QImage& img);
// Every entry of a folder, hidden ones too, sorted.
QStringList folderEntries(const QString& folder);
// Runs a program and returns its standard output; fails the test when it does not exit with 0.
QString runTool(const QString& program, const QStringList& args);

// A folder or file nothing can write into, whatever the rights of the user running the tests
// (root ignores permissions: it is then made immutable). ok() is false when neither works here.
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const QString& path);
    ~ReadOnlyPath();
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    QFile::Permissions m_permissions;
    bool m_ok = false;
    bool m_immutable = false;
};

// One page of the book: its name, extension and which processed halves it has.
struct PageSpec {
    bool left = true;
    bool right = false;
    bool spread = false;  // bPaperType
    bool checked = true;
    QString ext = QStringLiteral(".jpg");
    int width = 60;
    int height = 80;
    int dpi = 300;
    bool source = true;
};

class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a page with its files; its index (from 1) picks the colour of its left half, the
    // right half gets index + 100, the source index + 200.
    void addPage(const PageSpec& spec);
    QString leftOf(int page) const;   // page from 1
    QString rightOf(int page) const;
    QString sourceOf(int page) const;

    ExportHooks hooks();
    // The run ended with one message, the failure's, naming `what`, and the failure text.
    void expectOneFailureMessage(const QString& what);
    CExportJob exportJob() { return CExportJob(job, hooks()); }

    // The job's settings, changed by the tests before a run.
    CSettingValues& settings() { return job.m_settings; }

    QTemporaryDir tmp;
    QString lib;      // the book's folder
    QString target;   // the folder the chooser answers
    BookSnapshot book;
    WaitJobServices services;
    CWaitJob job;

    // What the job asked, and how the questions are answered.
    std::vector<MessageBoxRequest> asked;
    int answer = IDCANCEL;          // to the result offer
    QString chosenFolder;           // the folder chooser's answer (empty: cancel)
    QString chosenFile;             // the save question's answer (empty: cancel)
    std::vector<SaveFileRequest> saveRequests;
    int folderQuestions = 0;
    std::vector<QString> opened;
    bool openWorks = true;          // whether the desktop opens what it is given
    QString storedDirectory;
    QDateTime now = QDateTime(QDate(2024, 3, 7), QTime(21, 5, 7));
    int cancelAfter = -1;           // pages after which the test presses cancel
    std::vector<QString> progress;
};

}  // namespace fs::test
