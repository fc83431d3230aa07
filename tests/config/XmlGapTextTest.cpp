// The gap buffer under CXmlDoc's text against a plain string, edit by edit.

#include "config/XmlGapText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(XmlGapText, RandomEditsMatchAPlainString) {
    std::mt19937 rng(7);
    fs::XmlGapText gap;
    QString plain = QStringLiteral("<r>\r\n<a x=\"1\"/>\r\n</r>\r\n");
    gap.Assign(plain);
    for (int i = 0; i < 5000; ++i) {
        const int size = static_cast<int>(plain.size());
        const int pos = static_cast<int>(rng() % (size + 1));
        const int removed = static_cast<int>(rng() % (std::min(size - pos, 40) + 1));
        const QString inserted(static_cast<qsizetype>(rng() % (i % 100 == 0 ? 3000 : 30)),
                               QChar(u'a' + i % 26));
        plain.replace(pos, removed, inserted);
        gap.Replace(pos, removed, inserted);
        ASSERT_EQ(gap.Size(), plain.size());
        // Reads anywhere, some across the gap.
        const int from = static_cast<int>(rng() % (plain.size() + 1));
        const int to = from + static_cast<int>(rng() % (plain.size() - from + 1));
        ASSERT_EQ(gap.Window(from, to).mid(from), QStringView(plain).mid(from, to - from));
        if (!plain.isEmpty()) {
            const int at = static_cast<int>(rng() % plain.size());
            ASSERT_EQ(gap.At(at), plain[at]);
        }
        if (i % 500 == 0) {
            ASSERT_EQ(gap.Text(), plain);
        }
    }
    EXPECT_EQ(gap.Text(), plain);
    // A copy of the whole text stays as it was through later edits.
    const QString copy = gap.Text();
    gap.Replace(0, 0, u"x");
    EXPECT_EQ(copy, plain);
    EXPECT_EQ(gap.Text(), QStringLiteral("x") + plain);
}

}  // namespace
