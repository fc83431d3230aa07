/*
 * Filters what enters a name edit, at two levels. Printable keys and input method commits go
 * character by character through TypeChar, where typeChar applies both the character rule and the
 * length rule. Other changes, such as a paste or a drop, meet only the validator, which strips
 * refused characters but sets no length limit.
 */
#include "ui/NumberEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace fs {

bool isForbiddenNameChar(QChar c) {
    static constexpr char16_t kForbidden[] = {
        u'\\', u'/',    u':',    u'*',    u'?',    u'"',    u'<',    u'>',
        u'|',  u'~',    u'!',    u'@',    u'#',    u'$',    u'%',    u'^',
        u'&',  u';',    u',',    u'{',    u'}',    u'\'',   u'\uFF1F', u'\u3010',
        u'\u3011', u'\u3001', u'\u2026', u'\u2018', u'\u3002', u'\u300A', u'\u300B', u'\uFF1A',
    };
    for (char16_t f : kForbidden)
        if (c.unicode() == f)
            return true;
    return false;
}

QString withoutForbiddenNameChars(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isForbiddenNameChar(c))
            out.append(c);
    return out;
}

TypedChar typeChar(const QString& current, QChar c) {
    TypedChar r;
    // Length is tested first, so at 45 characters even a refused character causes the cut. Typing
    // on at the limit alternates: the 45th character is inserted, the next keystroke cuts to the
    // last 44, and the one after is inserted again.
    if (current.size() > kNameKeepLength) {
        r.action = TypedChar::CutAndDrop;
        r.text = current.right(kNameKeepLength);
    } else if (isForbiddenNameChar(c)) {
        r.action = TypedChar::Drop;
    }
    return r;
}

QValidator::State NameCharsValidator::validate(QString& input, int& pos) const {
    int before = 0;
    // Counted on the unfiltered text, so the cursor can follow its neighbours: "a:b" with the
    // cursor at 3 becomes "ab" with the cursor at 2.
    for (int i = 0; i < pos && i < input.size(); ++i)
        if (isForbiddenNameChar(input[i]))
            ++before;
    const QString clean = withoutForbiddenNameChars(input);
    if (clean.size() != input.size()) {
        input = clean;
        pos -= before;
    }
    // Acceptable even after stripping, so a paste keeps its permitted characters instead of being
    // rejected whole.
    return Acceptable;
}

}  // namespace fs

CNumberEdit::CNumberEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(&m_validator);
    // No context menu: it would offer Paste.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void CNumberEdit::TypeChar(QChar c) {
    const fs::TypedChar r = fs::typeChar(text(), c);
    switch (r.action) {
    case fs::TypedChar::Insert:
        insert(QString(c));
        break;
    case fs::TypedChar::CutAndDrop:
        // setText also moves the cursor to the end and clears the undo history.
        setText(r.text);
        break;
    case fs::TypedChar::Drop:
        break;
    }
}

void CNumberEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_V && (e->modifiers() & Qt::ControlModifier))
        return;  // no Ctrl+V; Shift+Insert pastes, filtered by the validator
    if (isReadOnly())
        return QLineEdit::keyPressEvent(e);
    const QString t = e->text();
    // Backspace, arrows and Ctrl shortcuts fail this test and keep their QLineEdit behaviour.
    const bool typed = t.size() == 1 && t[0].isPrint() &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!typed)
        return QLineEdit::keyPressEvent(e);
    TypeChar(t[0]);
    e->accept();
}

void CNumberEdit::inputMethodEvent(QInputMethodEvent* e) {
    const QString commit = e->commitString();
    // A commit that replaces existing text is left to QLineEdit, since TypeChar can only insert at
    // the cursor.
    if (commit.isEmpty() || isReadOnly() || e->replacementLength() != 0)
        return QLineEdit::inputMethodEvent(e);
    // The composition ends without text; the committed characters are typed one by one.
    QInputMethodEvent rest(e->preeditString(), e->attributes());
    QLineEdit::inputMethodEvent(&rest);
    for (QChar c : commit)
        TypeChar(c);
}
