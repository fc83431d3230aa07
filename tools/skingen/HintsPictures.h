#pragma once
// The scanning-hints pictures of the help menu: six tiles, each a small drawing and a sentence on
// how to lay out, light and turn a book for good captures, in one language per picture.

#include <QImage>
#include <QString>

#include <vector>

namespace fs::skin {

struct HintsPicture {
    QString file;      // below the resource folder's doc folder
    QString language;  // "en" or "zh_CN"
};

// Every hints picture the program opens ("Attention cn.jpg", "Attention en.jpg", and the Polish
// name, which shows the English hints).
const std::vector<HintsPicture>& hintsPictures();

QImage paintHints(const QString& language);

}  // namespace fs::skin
