// Every input of the fuzzers' corpora and every input they found interesting, run through the fuzz
// targets in the ordinary build (so they are checked with this compiler and its sanitizers too).

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs::test {
int fuzzTreeReader(const uint8_t* data, size_t size);
}

namespace {

using FuzzTarget = int (*)(const uint8_t* data, size_t size);

int runFolder(const QString& relative, FuzzTarget target = LLVMFuzzerTestOneInput) {
    const QDir dir(fs::test::fixture(relative));
    int count = 0;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        SCOPED_TRACE(name.toStdString());
        target(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
        ++count;
    }
    return count;
}

TEST(XmlFuzzInputs, Corpus) { EXPECT_GT(runFolder(QStringLiteral("config/fuzz/corpus")), 0); }

TEST(XmlFuzzInputs, Regressions) {
    EXPECT_GT(runFolder(QStringLiteral("config/fuzz/regressions")), 0);
}

TEST(TreeFuzzInputs, Corpus) {
    EXPECT_GT(runFolder(QStringLiteral("config/fuzz/tree-corpus"), fs::test::fuzzTreeReader), 0);
}

TEST(TreeFuzzInputs, Regressions) {
    EXPECT_GT(runFolder(QStringLiteral("config/fuzz/tree-regressions"), fs::test::fuzzTreeReader), 0);
}

}  // namespace
