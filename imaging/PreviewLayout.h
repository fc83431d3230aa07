#pragma once
// Where the page view puts its three views, and which views show a page: plain functions over
// rectangles that the panel and its tests share.

#include "platform/WinCompat.h"

#include <QString>

namespace fs::preview {

struct ShowFlags {
    bool whole = false;
    bool left = true;
    bool right = true;
    friend bool operator==(const ShowFlags&, const ShowFlags&) = default;
};

struct ViewRects {
    WinRect whole, left, right;
};

// The views' rectangles in the panel's client rectangle: with the whole picture and both pages
// shown, the whole picture takes the first four tenths, but at least minWhole pixels (as much
// as the tool bar over it needs) while the pages keep a third of the panel between them, and the
// pages halve the rest; with both pages alone they halve the panel; otherwise every shown view
// takes the whole panel (the hidden ones keep it too).
ViewRects viewRects(const WinRect& client, ShowFlags shown, int minWhole = 0);

// The files of one page as the page view shows them.
struct PageImages {
    QString source;       // the captured picture
    QString left;         // the flattened left page, or the single page
    QString right;        // the flattened right page of a spread
    bool spread = false;  // captured as a spread and flattened into two pages
};

// The views a page needs in the browse view: a spread its two pages, a single page its page
// alone over the whole panel, and a page without any flattened file (its flattening never ran
// or failed) its captured picture in the whole view.
ShowFlags flagsForPage(const PageImages& page);

}  // namespace fs::preview
