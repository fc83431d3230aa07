/*
 * Checks how CPaths::resolve chooses the program and resource folders, how resource names are
 * matched on disk, and how the shared instance behaves while another thread replaces it. The
 * PathsResolve tests feed resolve through CPaths::Inputs and keep their folders in a temporary
 * directory made new for each test. The lookup test skips resolve and builds a CPaths from two
 * folders directly. The threaded test changes process-wide state, so it saves the instance first
 * and restores it once its thread has ended.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using fs::CPaths;

struct PathCase {
    const char* name;
    QStringList args;
    QString env;
    bool exeWritable;
    QString expectedHome;  // relative to the fixture root
    CPaths::Source source;
};

class PathsResolve : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString at(const QString& rel) const { return QDir(root.path()).filePath(rel); }
};

TEST_F(PathsResolve, ProgramFolderRules) {
    ASSERT_TRUE(root.isValid());
    const QString opt = at("opt"), env = at("env"), exe = at("exe"), xdg = at("xdg");
    // Rows run from the strongest source to the weakest, and the lower sources stay set where it
    // matters: the option rows also have an environment folder and a writable exe folder, so they
    // prove the option beats both.
    const std::vector<PathCase> cases = {
        {"option wins", {"--home", opt}, env, true, opt, CPaths::Source::Option},
        {"option with =", {"--home=" + opt}, env, true, opt, CPaths::Source::Option},
        {"environment", {"--other"}, env, true, env, CPaths::Source::Environment},
        {"writable exe folder", {}, "", true, exe, CPaths::Source::ExecutableDir},
        {"fallback", {}, "", false, xdg + "/folioscribe", CPaths::Source::XdgFallback},
        {"--home without value", {"--home"}, "", false, xdg + "/folioscribe",
         CPaths::Source::XdgFallback},
    };
    for (const auto& c : cases) {
        CPaths::Inputs in;
        in.args = c.args;
        in.envHome = c.env;
        in.executableDir = exe;
        in.xdgDataHome = xdg;
        // Stands in for the disk check, so the exe folder need not exist. It captures the loop
        // variable by reference, which holds because resolve runs within the same round.
        in.isWritableDir = [&](const QString&) { return c.exeWritable; };
        const CPaths p = CPaths::resolve(in);
        EXPECT_EQ(p.programDir(), QDir::cleanPath(c.expectedHome)) << c.name;
        EXPECT_EQ(p.source(), c.source) << c.name;
    }
}

TEST_F(PathsResolve, ResourceFolderPrefersProgramFolderThenExecutableFolder) {
    const QString home = at("home"), exe = at("exe");
    QDir().mkpath(exe + "/resource");
    CPaths::Inputs in;
    in.args = {"--home", home};
    in.executableDir = exe;
    in.installedDataDir = at("share");
    EXPECT_EQ(CPaths::resolve(in).resourceDir(), QDir::cleanPath(exe + "/resource"));
    // Both resource folders exist from here on, and the one in the program folder has to win.
    QDir().mkpath(home + "/resource");
    EXPECT_EQ(CPaths::resolve(in).resourceDir(), QDir::cleanPath(home + "/resource"));
    QDir(exe + "/resource").removeRecursively();
    QDir(home + "/resource").removeRecursively();
    // With both folders gone the installed one is returned, although "share" was never created.
    EXPECT_EQ(CPaths::resolve(in).resourceDir(), QDir::cleanPath(at("share")));
}

TEST_F(PathsResolve, RealWritableCheckAcceptsATemporaryFolder) {
    CPaths::Inputs in;
    // isWritableDir keeps its default here, so the answer depends on the real temporary folder.
    in.executableDir = root.path();
    in.xdgDataHome = at("xdg");
    EXPECT_EQ(CPaths::resolve(in).source(), CPaths::Source::ExecutableDir);
}

TEST_F(PathsResolve, ResourceLookupIgnoresCaseOnlyWhenTheExactPathMisses) {
    QDir().mkpath(at("res/image/Main"));
    QFile(at("res/image/Main/Close.PNG")).open(QIODevice::WriteOnly);
    QDir().mkpath(at("res/Language"));
    QFile(at("res/Language/English.xml")).open(QIODevice::WriteOnly);
    const CPaths p(at("prog"), at("res"));

    struct Case {
        QString asked;
        QString found;  // empty: a miss, the exact path is returned
    } cases[] = {
        {"image/Main/Close.PNG", "image/Main/Close.PNG"},
        {"image/main/close.png", "image/Main/Close.PNG"},
        {"IMAGE\\MAIN\\close.png", "image/Main/Close.PNG"},
        {"resource_missing/x.png", ""},
        {"image/main/open.png", ""},
        {"language/english.XML", "Language/English.xml"},
    };
    for (const auto& c : cases) {
        if (c.found.isEmpty()) {
            EXPECT_FALSE(p.resourceExists(c.asked)) << c.asked.toStdString();
            // A miss changes only the separators: asking for "image/main/open.png" gives that
            // spelling under res, although the folder on disk is "Main".
            QString exact = c.asked;
            exact.replace('\\', '/');
            EXPECT_EQ(p.resource(c.asked), QDir(at("res")).filePath(exact));
        } else {
            EXPECT_TRUE(p.resourceExists(c.asked)) << c.asked.toStdString();
            EXPECT_EQ(p.resource(c.asked), QDir(at("res")).filePath(c.found))
                << c.asked.toStdString();
        }
    }
}

TEST(Paths, FileNameOfAnyPath) {
    EXPECT_EQ(fs::fileNameOfAnyPath("C:\\Books\\Source\\a.jpg"), "a.jpg");
    EXPECT_EQ(fs::fileNameOfAnyPath("/x/y/b.png"), "b.png");
    // Both separators count, whichever comes last.
    EXPECT_EQ(fs::fileNameOfAnyPath("a\\b/c.tif"), "c.tif");
    EXPECT_EQ(fs::fileNameOfAnyPath("plain.bmp"), "plain.bmp");
    EXPECT_EQ(fs::fileNameOfAnyPath("dir/"), "");
}

}  // namespace

TEST(Paths, InstanceStaysWholeWhileAnotherThreadSetsIt) {
    // This must be a copy: a reference could follow the later setInstance calls and lose the
    // settings to restore.
    const CPaths saved = CPaths::instance();
    const CPaths a(QStringLiteral("/tmp/a-program-folder-with-a-long-name"), QStringLiteral("/tmp/a/resource"));
    const CPaths b(QStringLiteral("/tmp/b"), QStringLiteral("/tmp/b-resource-folder-with-a-long-name"));
    // Set before the loop starts, because the saved folders match neither a nor b and would be
    // counted as torn.
    CPaths::setInstance(a);
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        for (int i = 0; i < 20000 && !stop; ++i)
            CPaths::setInstance(i % 2 ? a : b);
    });
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        // Both folders are read through one reference. Two calls to instance() could fall on
        // either side of a change and give a mix that is no fault of the instance.
        const CPaths& p = CPaths::instance();
        const QString program = p.programDir(), resource = p.resourceDir();
        if (!(program == a.programDir() && resource == a.resourceDir()) &&
            !(program == b.programDir() && resource == b.resourceDir()))
            ++torn;
    }
    stop = true;
    // Join before restoring, or a late setInstance in the thread could overwrite the saved
    // settings.
    setter.join();
    CPaths::setInstance(saved);
    EXPECT_EQ(torn, 0) << "a reader saw the folders of two different settings";
}
