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

// The colour modes of a page (a page's stored colour mode, the argument of a conversion).
enum ImgColorMode : int {
    kColorModeColor = 0,
    kColorModeGray = 1,
    kColorModeRemoveBG = 2,
    kColorModeBW = 3,
    kColorModeWhitePaperSeal = 4,
};

// Where a capture goes in the book.
enum AddMode : int {
    AddMode_InsertFront = 0,
    AddMode_Replace = 1,
    AddMode_InsertAfter = 2,
    AddMode_Append = 3,
    AddMode_FlatPreview = 4,
    AddMode_ImageMerge = 5,
};

// Turning or mirroring a page.
enum RotateOp : int {
    kRotateLeft90 = 1,    // a quarter turn counter-clockwise
    kRotateRight90 = 2,   // a quarter turn clockwise
    kFlipVertical = 3,    // upside down
    kFlipHorizontal = 4,  // mirrored left to right
    kRotate180 = 5,
};

// What happens to a page's margins.
enum MarginOp : int {
    kMarginSetWhite = 1,  // painted white
    kMarginRemove = 2,    // cut off
};
