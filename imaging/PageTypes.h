#pragma once
// The page view's view numbers and how a page was captured.

// The views of the page view; also the view index the image-view library's messages carry.
enum ImgViewIndex : int {
    kImgViewNone = -1,
    kImgViewWhole = 0,  // the captured picture
    kImgViewLeft = 1,   // the left page of a spread, or the single page
    kImgViewRight = 2,  // the right page of a spread
};

// How a page was captured (the capture settings' paper type, a page's scan paper type).
enum PaperType : int {
    PaperType_Double = 0,   // a spread flattened into two pages
    PaperType_Single = 1,   // one page
    PaperType_KeepSrc = 2,  // left as captured
};

// The colour mode of a page, and what colour-mode conversion turns a page into.
enum ImgColorMode : int {
    kColorModeColor = 0,
    kColorModeGray = 1,
    kColorModeRemoveBG = 2,         // background removed
    kColorModeBW = 3,               // black and white
    kColorModeWhitePaperSeal = 4,   // white paper, red seal kept
};
