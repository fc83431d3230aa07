#pragma once
// CNumberEdit: the edit for names that become parts of file names. Characters not allowed in file
// names are refused on every way in (typing, pasting with Shift+Insert or the middle button,
// dropping, the input method); Ctrl+V and the context menu are switched off; typing keeps the
// text short (see typeChar).

#include <QLineEdit>
#include <QValidator>

namespace fs {

// The characters refused in names.
bool isForbiddenNameChar(QChar c);
// The text without the refused characters.
QString withoutForbiddenNameChars(const QString& text);

// What typing one character does to the edit.
struct TypedChar {
    enum Action { Insert, Drop, CutAndDrop } action = Insert;
    QString text;  // the edit's new text for CutAndDrop
};
// Up to 44 characters a typed character is inserted unless it is refused; from 45 characters on
// the text is cut to its last 44 and the typed character dropped (so typing reaches 45 at most).
TypedChar typeChar(const QString& current, QChar c);
constexpr int kNameKeepLength = 44;

// Removes refused characters from whatever reaches the edit.
class NameCharsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace fs

class CNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CNumberEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void TypeChar(QChar c);
    fs::NameCharsValidator m_validator;
};
