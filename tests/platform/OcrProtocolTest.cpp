// The OCR program's argument list and progress lines, read strictly.

#include "platform/OcrProtocol.h"

#include <gtest/gtest.h>

using namespace fs::ocrproto;

namespace {

TEST(OcrProtocol, ArgumentsGoAsTheyAreAndComeBackTheSame) {
    Request r;
    r.caption = QStringLiteral("Folioscribe 扫描 *1*");
    r.languages = QStringLiteral("English,ChinesePRC");
    r.outputFile = QStringLiteral("/home/u/我的 文档/report one.pdf");
    r.folder = QStringLiteral("/home/u/书 库/Processed Books/Processed/");
    for (int i = 0; i < 500; ++i)
        r.files << QStringLiteral("页 %1_left.jpg").arg(i);
    const QStringList args = buildArguments(r);
    ASSERT_EQ(args.size(), kFieldCount);
    EXPECT_EQ(args[0], r.caption);  // blanks and stars stay
    EXPECT_EQ(args[2], r.outputFile);
    EXPECT_EQ(args[3], "500");
    // The list comes on standard input, read only when the program is told so.
    EXPECT_EQ(args[5], "-");
    const QByteArray input = listInput(r);
    EXPECT_TRUE(input.endsWith(QStringLiteral("页 499_left.jpg,").toUtf8()));
    int reads = 0;
    const auto readInput = [&] {
        ++reads;
        return input;
    };
    QString error;
    const std::optional<Request> back = parseArguments(args, readInput, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(back->caption, r.caption);
    EXPECT_EQ(back->languages, r.languages);
    EXPECT_EQ(back->outputFile, r.outputFile);
    EXPECT_EQ(back->folder, r.folder);
    EXPECT_EQ(back->files, r.files);
    EXPECT_EQ(back->images().first(), r.folder + "页 0_left.jpg");

    // A list given in the sixth field itself is read as well, without standard input.
    QStringList inline_ = args;
    inline_[5] = QString::fromUtf8(input);
    const std::optional<Request> direct = parseArguments(inline_, readInput, &error);
    ASSERT_TRUE(direct) << error.toStdString();
    EXPECT_EQ(direct->files, r.files);
    EXPECT_EQ(reads, 1);
}

TEST(OcrProtocol, MalformedArgumentListsAreRefused) {
    const QStringList good{"c", "English", "/o.txt", "2", "/d/", "a.jpg,b.jpg,"};
    QString error;
    ASSERT_TRUE(parseArguments(good, {}, &error));
    const auto with = [&](int i, const QString& v) {
        QStringList a = good;
        a[i] = v;
        return a;
    };
    const QStringList bad[] = {
        good.mid(0, 5),                // a field missing
        good + QStringList{"extra"},   // one too many
        with(3, "3"),                  // count and list differ
        with(3, "0"), with(3, "-2"), with(3, "02"), with(3, "2x"), with(3, ""),
        with(5, "a.jpg,b.jpg"),        // no closing comma
        with(5, "a.jpg,,"),            // an empty name
        with(1, ""), with(2, ""), with(4, ""),
    };
    for (const QStringList& a : bad) {
        error.clear();
        EXPECT_FALSE(parseArguments(a, {}, &error)) << a.join('|').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // The same faults in a list on standard input, and no input at all.
    for (const QByteArray& input : {QByteArray("a.jpg,b.jpg"), QByteArray("a.jpg,,"), QByteArray("a.jpg,"),
                                   QByteArray()}) {
        error.clear();
        EXPECT_FALSE(parseArguments(with(5, "-"), [&input] { return input; }, &error)) << input.constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(OcrProtocol, ProgressLinesAreReadStrictly) {
    for (int p : {0, 1, 42, 99, 100}) {
        const QByteArray line = progressLine(p);
        ASSERT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(parseProgressLine(line.chopped(1)), p);
    }
    for (const char* bad : {"", "progress", "progress ", "progress 101", "progress -1", "progress 099",
                            "progress 5 ", " progress 5", "Progress 5", "progress\t5", "progress 5%",
                            "progress 1000", "progress 5\n", "progress  5"})
        EXPECT_FALSE(parseProgressLine(bad)) << bad;
}

}  // namespace
