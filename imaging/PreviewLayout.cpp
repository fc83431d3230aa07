/*
 * Splits a client rectangle among the three views and picks the views a page needs by asking which
 * of its files exist.
 */
#include "imaging/PreviewLayout.h"

#include <QFileInfo>

#include <algorithm>

namespace fs::preview {

ViewRects viewRects(const WinRect& client, ShowFlags shown, int minWhole) {
    ViewRects r{client, client, client};
    const int width = client.Width();
    if (shown.whole && shown.left && shown.right) {
        // With a client from 0 to 1000 and minWhole 500, four tenths are 400 and the limit is 667,
        // so the whole picture gets 500 and each page 250.
        const int whole = std::max(width * 4 / 10, std::min(minWhole, width - width / 3));
        r.whole.right = client.left + whole;
        const double half = (width - r.whole.right) / 2.0;
        r.left.left = r.whole.right;
        r.left.right = static_cast<int>(r.whole.right + half);
        r.right.left = r.left.right;
    } else if (!shown.whole && shown.left && shown.right) {
        r.left.right = client.left + width / 2;
        r.right.left = r.left.right;
    }
    return r;
}

ShowFlags flagsForPage(const PageImages& page) {
    const bool left = QFileInfo(page.left).isFile();
    const bool right = QFileInfo(page.right).isFile();
    if (!left && !right)
        return {true, false, false};
    // A spread keeps both page views even when only one of its two files exists.
    if (page.spread)
        return {false, true, true};
    return {false, true, false};
}

}  // namespace fs::preview
