/*
 * These tests check that a name field refuses forbidden characters and limits its length,
 * whichever way the text arrives. The first two call the fs character rules directly. The others
 * drive a real, shown CNumberEdit through synthetic keys, clipboard, drop and input method events
 * and compare the text left in it. They need a running QApplication, and the paste tests overwrite
 * the clipboard that the whole process shares.
 */
#include "ui/NumberEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(NameChars, ForbiddenSet) {
    // 22 ASCII characters plus the 10 given by code point make the 32 checked below, so a
    // character lost from the literal shows up as a wrong count.
    const QString forbidden = QStringLiteral("\\/:*?\"<>|~!@#$%^&;,{}'") +
                              QChar(0xFF1F) + QChar(0x3010) + QChar(0x3011) + QChar(0x3001) +
                              QChar(0x2026) + QChar(0x2018) + QChar(0x3002) + QChar(0x300A) +
                              QChar(0x300B) + QChar(0xFF1A);
    EXPECT_EQ(forbidden.size(), 32);
    for (QChar c : forbidden)
        EXPECT_TRUE(fs::isForbiddenNameChar(c)) << int(c.unicode());
    const QString allowed = QStringLiteral("aZ09 -_.()[]+=") + QStringLiteral("书籍第一章");
    for (QChar c : allowed)
        EXPECT_FALSE(fs::isForbiddenNameChar(c)) << int(c.unicode());
    EXPECT_EQ(fs::withoutForbiddenNameChars(QStringLiteral("a/b:c*d.jpg")),
              QStringLiteral("abcd.jpg"));
}

// The limit looks at the length before the key. With 44 characters a key is still inserted, giving
// 45. With 45 the text is cut to its last 44 and the key itself is lost: "x" and 44 times "a"
// becomes 44 times "a", without the "b".
TEST(NameChars, TypingKeepsTheLast44OnceTheTextHas45) {
    const QString t44(44, QLatin1Char('a'));
    EXPECT_EQ(fs::typeChar(t44, QLatin1Char('b')).action, fs::TypedChar::Insert);
    EXPECT_EQ(fs::typeChar(t44, QLatin1Char(':')).action, fs::TypedChar::Drop);
    const QString t45 = QStringLiteral("x") + t44;
    const fs::TypedChar r = fs::typeChar(t45, QLatin1Char('b'));
    EXPECT_EQ(r.action, fs::TypedChar::CutAndDrop);
    EXPECT_EQ(r.text, t44);
}

// Types each character as a key with that text (any script).
void type(QWidget* w, const QString& s) {
    // Qt::Key_unknown says nothing about the character, so the widget has to take it from the
    // event's text.
    for (QChar c : s)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// GoogleTest builds a new fixture for each test, so the edit starts empty and writable every time.
class NumberEditTest : public ::testing::Test {
protected:
    CNumberEdit edit;
    void SetUp() override {
        edit.resize(200, 24);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        edit.setFocus();
    }
};

TEST_F(NumberEditTest, TypingRefusesForbiddenCharacters) {
    type(&edit, QStringLiteral("ab/c:d*e?f"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcdef"));
    type(&edit, QStringLiteral(" -_.1"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcdef -_.1"));
    // Full-width colon and ideographic full stop are refused too; Chinese text is not.
    type(&edit, QString(QChar(0xFF1A)) + QChar(0x3002) + QStringLiteral("书"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcdef -_.1书"));
    // Editing keys still work.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("abcdef -_.1"));
}

TEST_F(NumberEditTest, TypedTextReaches45AndThenKeepsTheLast44) {
    edit.setText(QString(44, QLatin1Char('a')));
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(edit.text().size(), 45);
    // The "c" arrives at 45 characters: the first "a" is cut and the "c" dropped, which leaves 43
    // times "a" and the "b".
    QTest::keyClick(&edit, Qt::Key_C);
    EXPECT_EQ(edit.text(), QString(43, QLatin1Char('a')) + QStringLiteral("b"));
}

TEST_F(NumberEditTest, CtrlVIsBlockedAndShiftInsertIsFiltered) {
    QApplication::clipboard()->setText(QStringLiteral("x<y>|z"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QString());
    QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("xyz"));
    // The cursor stays right after what was pasted.
    EXPECT_EQ(edit.cursorPosition(), 3);
    // The direct call inserts at the cursor, behind the first "xyz", and is filtered like the key.
    edit.paste();
    EXPECT_EQ(edit.text(), QStringLiteral("xyzxyz"));
}

TEST_F(NumberEditTest, NoContextMenu) {
    // Unlike Qt::NoContextMenu, this policy does not pass the request on to the parent widget.
    EXPECT_EQ(edit.contextMenuPolicy(), Qt::PreventContextMenu);
}

TEST_F(NumberEditTest, DropIsFiltered) {
    QMimeData data;
    data.setText(QStringLiteral("Book: Vol. 1?"));
    // The three events go out in the order of a real drag, since a widget must accept the enter
    // before it can get the drop. They only point to data, which has to outlive them.
    const QPoint pos = edit.rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &move);
    QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
    EXPECT_EQ(edit.text(), QStringLiteral("Book Vol. 1"));
}

TEST_F(NumberEditTest, InputMethodCommitIsFiltered) {
    // Text still being composed is not part of text(). Only the commit string enters it, here
    // without its full-width colon and full stop.
    QInputMethodEvent compose(QStringLiteral("shu"), {});
    QApplication::sendEvent(&edit, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("书：名。"));
    QApplication::sendEvent(&edit, &commit);
    EXPECT_EQ(edit.text(), QStringLiteral("书名"));
}

TEST_F(NumberEditTest, MiddleButtonPasteIsFiltered) {
    QClipboard* cb = QApplication::clipboard();
    if (!cb->supportsSelection())
        GTEST_SKIP() << "no selection clipboard on this platform";
    cb->setText(QStringLiteral("a*b"), QClipboard::Selection);
    QTest::mouseClick(&edit, Qt::MiddleButton);
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));
}

TEST_F(NumberEditTest, ReadOnlyIgnoresTyping) {
    edit.setReadOnly(true);
    type(&edit, QStringLiteral("abc"));
    EXPECT_EQ(edit.text(), QString());
}

}  // namespace
