#pragma once
// The table of every skin picture the program loads from resource/image: its path, its pixel
// size and how the generator draws it. The generator (fs-skingen) writes exactly these files; the
// resource test checks them and every skin path the code names against the built tree.

#include <QSize>
#include <QString>

#include <vector>

namespace fs::skin {

// How a picture is drawn.
enum class Kind {
    IconButton,     // a glyph on a transparent tile, with a plate behind it by state
    CaptionButton,  // caption-bar button: full-tile plate, a glyph
    CloseButton,    // caption-bar close: red under the mouse
    RoundButton,    // the big round scan button (accent) and friends
    RoundNeutral,   // the big round main-page button (grey)
    TextPlate,      // a plate that carries a caption drawn by the control
    Radio,          // radio mark
    Check,          // check mark
    ModeTile,       // a tile with a glyph at the top and room for a caption below
    ShowMode,       // page-half toggle above the page view
    SideTab,        // the tree switch tab
    ViewTab,        // the browse/camera switch tab
    RowDelete,      // the small round buttons of a page-list row
    RowFrame,       // row frame of the page list (1-pixel nine-grid)
    ListBack,       // page list background
    SplitLine,      // vertical separator
    SplitLineH,     // horizontal separator
    ScrollSkin,     // the page list's scroll bar bitmap (5 x 4 cells)
    TreeBar,        // one of the tree scroll-bar bitmaps (param = id)
    Picture,        // a free-standing picture (icon, notice pictures)
    Logo,           // the program icon
    Background,     // a dialog or window background (param = bottom band height)
    OperatorPanel,  // the plate of the main window's page tool bar
    Splash,         // the start-up picture
    Loading,        // the wait animation
};

// The state a picture shows.
enum class State {
    Normal,
    Hover,
    Down,
    Disabled,
    Sel,          // checked
    SelHover,     // checked, under the mouse (or pressed)
    SelDisabled,  // checked and disabled
};

// What a picture shows.
enum class Glyph {
    None,
    Close, Minimize, Maximize, Restore, Gear, Question, Camera, ScanDoc, Home,
    PrevPage, NextPage, ZoomIn, ZoomOut, OneToOne, FitFrame, Redo, Undo, Trash,
    RotateLeft, RotateRight, RotateFree, SaveAs, SourceImage, CurveNew, Pen, Crop,
    AutoFlat, AdjustAfterFlat, AssistMode, Manual, Ocr, Print,
    CheckAll, Remove, LoadFiles, Export, ExportPart, ExportAll, ListView, ThumbnailView,
    MoveTop, MoveUp, MoveDown, MoveBottom, ScanFront, ScanReplace, ScanAfter, Cross,
    Shutter, RotateVideo, ReFocus, Video, StopVideo,
    CurveRemoveAll, CurveAdd, CurveRemove, CurveMove, CurveAuto, CurveFlat, Hand,
    Cancel, Save, Reset, ColorPicker, IntelligentFill, IntelligentFill2, Scs, WaterMark,
    FillHole, Batch, Bulb, Warning, PageLeft, PageRight, DoublePage, SinglePage, KeepSource,
    Grid, Book, ChevronLeft, ChevronRight,
};

struct SkinEntry {
    QString path;  // below resource/image, '/' separated, in the spelling written to disk
    QSize size;
    Kind kind = Kind::Picture;
    Glyph glyph = Glyph::None;
    State state = State::Normal;
    int param = 0;
};

// Every skin picture, each path once.
const std::vector<SkinEntry>& skinTable();

}  // namespace fs::skin
