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

// The colour mode of a page and of a colour conversion.
enum ImgColorMode : int {
    kColorModeColor = 0,
    kColorModeGray = 1,
    kColorModeRemoveBG = 2,
    kColorModeBW = 3,
    kColorModeWhitePaperSeal = 4,
};

// The capture setting ClrMode keeps the order of its radio buttons (colour, grey, black and
// white, background removed, seal); the page stores the colour mode.
constexpr int colorModeOfRadio(int radio) {
    switch (radio) {
    case 2: return kColorModeBW;
    case 3: return kColorModeRemoveBG;
    case 0:
    case 1:
    case 4: return radio;
    default: return kColorModeColor;
    }
}
