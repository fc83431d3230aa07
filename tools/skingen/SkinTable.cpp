/*
 * Builds, once per run, the ordered list of skin pictures that main.cpp walks to draw, print and
 * list the files. The size constants and the fixed file-name sets in Builder's helpers feed
 * build(), which spells out the pictures group by group; skinTable() keeps the result and hands
 * out a reference. Nothing is drawn here: an entry only pairs a path with a size, kind, glyph,
 * state and number for the painter. Entries keep the order of the calls, and that order carries
 * through to the printed list and skins.txt.
 */
#include "tools/skingen/SkinTable.h"

#include <set>

namespace fs::skin {

namespace {

// Sizes of the picture families.
constexpr QSize kTool{28, 28};        // page tool bar, edit bars
// The width equals the spacing, so neighbouring buttons touch edge to edge; a wider picture would
// run into the next button.
constexpr QSize kPanelTool{25, 25};   // page panel buttons, placed 25 pixels apart
constexpr QSize kMove{24, 28};        // the page panel's four move buttons, right of its check box
constexpr QSize kCaption{34, 30};     // caption bar buttons (23 dialog units by 30 pixels)
constexpr QSize kClose{52, 30};       // caption bar close button
constexpr QSize kWaitCancel{28, 28};  // the wait dialog's cancel button
constexpr QSize kRound{48, 48};       // scan and main-page buttons
constexpr QSize kShutter{48, 48};     // capture tool bar: take a picture
constexpr QSize kCapture{36, 36};     // capture tool bar: the other buttons
constexpr QSize kMark{16, 16};        // radio buttons and check boxes
constexpr QSize kMarkBig{20, 20};     // page-list row check boxes
constexpr QSize kRowButton{20, 20};   // page-list row buttons
constexpr QSize kPlate{120, 30};      // text buttons
constexpr QSize kModeTile{72, 60};    // process-mode tiles of the capture settings
constexpr QSize kShowMode{28, 22};    // page-half toggles
constexpr QSize kSideTab{14, 44};     // tree switch
constexpr QSize kViewTab{96, 26};     // browse/camera switch

// Collects entries in call order. Each helper appends a fixed set of file names, so choosing a
// helper decides which states exist on disk. Nothing here looks for a repeated path: with a
// duplicate, main() would write the later picture over the earlier one and list the path twice.
class Builder {
public:
    // Public because build() also works on the list directly: it drops one entry that a helper
    // added and moves the whole list out at the end.
    std::vector<SkinEntry> entries;

    void add(const QString& path, QSize size, Kind kind, Glyph glyph = Glyph::None,
             State state = State::Normal, int param = 0) {
        // The other helpers all end here. The size is a promise, not a hint: save() in main.cpp
        // rejects a painted picture whose size differs from it.
        entries.push_back({path, size, kind, glyph, state, param});
    }
    // folder/normal.png, hover.png, down.png, disabled.png
    void push(const QString& folder, Glyph g, QSize size = kTool, Kind kind = Kind::IconButton) {
        // The slash is added here, so folder comes without one: push("redo", Glyph::Redo) gives
        // redo/normal.png, redo/hover.png, redo/down.png and redo/disabled.png, each 28 by 28 and
        // of kind IconButton.
        add(folder + "/normal.png", size, kind, g, State::Normal);
        add(folder + "/hover.png", size, kind, g, State::Hover);
        add(folder + "/down.png", size, kind, g, State::Down);
        add(folder + "/disabled.png", size, kind, g, State::Disabled);
    }
    // folder/<prefix>normal.png ... with the state names after a prefix
    void pushPrefixed(const QString& stem, Glyph g, QSize size, Kind kind) {
        // The stem is joined as it is, so it must bring its own folder and separator:
        // "Zoom/ZoomIn_" gives Zoom/ZoomIn_normal.png. The disabled picture must stay the last one
        // added, because build() removes it for the close button with pop_back().
        add(stem + "normal.png", size, kind, g, State::Normal);
        add(stem + "hover.png", size, kind, g, State::Hover);
        add(stem + "down.png", size, kind, g, State::Down);
        add(stem + "disabled.png", size, kind, g, State::Disabled);
    }
    // The two-state tools of the edit bars.
    void tool(const QString& folder, Glyph g) {
        // Five pictures, with no plain Down state: downSel.png is drawn as SelHover, the checked
        // tool under the mouse or pressed. The mixed case of normalSel and downSel is part of the
        // path written to disk.
        add(folder + "/normal.png", kTool, Kind::IconButton, g, State::Normal);
        add(folder + "/normalSel.png", kTool, Kind::IconButton, g, State::Sel);
        add(folder + "/hover.png", kTool, Kind::IconButton, g, State::Hover);
        add(folder + "/downSel.png", kTool, Kind::IconButton, g, State::SelHover);
        add(folder + "/disabled.png", kTool, Kind::IconButton, g, State::Disabled);
    }
    // Radio-like sets of the panels and dialogs.
    void marks(const QString& folder, QSize size, Kind kind, Glyph g = Glyph::None,
               const char* normal = "normal.png", const char* sel = "Normal_Selected.png",
               const char* selHover = "Down_Selected.png") {
        // Four pictures and no disabled one; sets that need it add it after the call. The names
        // are parameters because the folders spell them differently, and on a case-sensitive file
        // system Normal.png and normal.png are two files. The hover name is the same for all sets.
        add(folder + "/" + normal, size, kind, g, State::Normal);
        add(folder + "/" + sel, size, kind, g, State::Sel);
        add(folder + "/hover.png", size, kind, g, State::Hover);
        add(folder + "/" + selHover, size, kind, g, State::SelHover);
    }
};

// Adding a picture means adding a call here; the generator needs no other change as long as the
// painter handles the kind and glyph. The path must be new, and its extension selects the encoder
// in save().
std::vector<SkinEntry> build() {
    Builder b;

    // Window and dialog backgrounds (param: height of the bottom band).
    b.add("bg/bg.png", {400, 300}, Kind::Background, Glyph::None, State::Normal, 90);
    // Glyph and state are spelled out in these calls only to reach param, the last argument. The
    // band heights differ from picture to picture: 90, 31, 0 for no band, and 60.
    b.add("bg/bg_small.png", {300, 200}, Kind::Background, Glyph::None, State::Normal, 31);
    b.add("bg/bg_small_NoToolBar.png", {300, 200}, Kind::Background, Glyph::None, State::Normal, 0);
    b.add("bg/bg_small_bigToolbar.png", {300, 200}, Kind::Background, Glyph::None, State::Normal,
          60);
    b.add("OperatorPanel/OperatorPanel.png", {600, 72}, Kind::OperatorPanel);
    b.add("startup/Startup.jpg", {640, 400}, Kind::Splash);
    // The gif extension sends this entry through the animation branch of save(), which asks
    // loadingFrames() for 64 by 64 frames instead of calling paint().
    b.add("loading/loading.gif", {64, 64}, Kind::Loading);
    b.add("logo.ico", {32, 32}, Kind::Logo, Glyph::Book);

    // Caption bar.
    b.pushPrefixed("SystemButton/close_", Glyph::Close, kClose, Kind::CloseButton);
    // Works only directly after the pushPrefixed() call above, whose last entry is the disabled
    // picture. An add() placed in between would be removed in its stead.
    b.entries.pop_back();  // close_disabled.png: the callers use close_normal.png
    // The "_2" set is smaller, 28 by 28 against 52 by 30, and uses the round row-button kind, so
    // it does not share the look of the caption bar's close button.
    b.add("SystemButton/close_normal_2.png", kWaitCancel, Kind::RowDelete, Glyph::Close,
          State::Normal);
    b.add("SystemButton/close_hover_2.png", kWaitCancel, Kind::RowDelete, Glyph::Close,
          State::Hover);
    b.add("SystemButton/close_down_2.png", kWaitCancel, Kind::RowDelete, Glyph::Close,
          State::Down);
    // Pairs a file-name stem with its glyph. The loop names the type in each element so that the
    // braced list has one element type to iterate over.
    struct CaptionGlyph {
        const char* stem;
        Glyph glyph;
    };
    for (const CaptionGlyph& c : {CaptionGlyph{"min_", Glyph::Minimize},
                                  CaptionGlyph{"max_", Glyph::Maximize},
                                  CaptionGlyph{"restore_", Glyph::Restore},
                                  CaptionGlyph{"option_", Glyph::Gear},
                                  CaptionGlyph{"faq_", Glyph::Question}}) {
        // The literal is made a QString first, since two plain C strings cannot be joined with +.
        // For "min_" the three files are SystemButton/min_normal.png, min_hover.png and
        // min_down.png; these buttons get no disabled picture.
        const QString stem = QStringLiteral("SystemButton/") + c.stem;
        b.add(stem + "normal.png", kCaption, Kind::CaptionButton, c.glyph, State::Normal);
        b.add(stem + "hover.png", kCaption, Kind::CaptionButton, c.glyph, State::Hover);
        b.add(stem + "down.png", kCaption, Kind::CaptionButton, c.glyph, State::Down);
    }
    // File name and state differ on purpose of the table: the state decides the drawing, the name
    // only where it is stored. So hover.png here is the Normal plate, btn_down.png the checked one
    // and btn_hover.png the checked one under the mouse.
    b.add("OptionButton/hover.png", kPlate, Kind::TextPlate, Glyph::None, State::Normal);
    b.add("OptionButton/btn_down.png", kPlate, Kind::TextPlate, Glyph::None, State::Sel);
    b.add("OptionButton/btn_hover.png", kPlate, Kind::TextPlate, Glyph::None, State::SelHover);

    // Main window: scan and main-page buttons, page tool bar, toggles and switches.
    b.push("StartScan", Glyph::Camera, kRound, Kind::RoundButton);
    // A second normal picture in the same folder, outside the set push() writes. It differs from
    // StartScan/normal.png in its glyph, ScanDoc in place of Camera.
    b.add("StartScan/normalScan.png", kRound, Kind::RoundButton, Glyph::ScanDoc, State::Normal);
    b.push("MainHome", Glyph::Home, kRound, Kind::RoundNeutral);
    b.add("MainHome/normalScan.png", kRound, Kind::RoundNeutral, Glyph::Home, State::Normal);
    b.push("FrontAfterImage/FrontImage", Glyph::PrevPage);
    b.push("FrontAfterImage/AfterImage", Glyph::NextPage);
    // Both zoom buttons share one folder and are told apart by a prefix, hence pushPrefixed() and
    // not push().
    b.pushPrefixed("Zoom/ZoomIn_", Glyph::ZoomIn, kTool, Kind::IconButton);
    b.pushPrefixed("Zoom/ZoomOut_", Glyph::ZoomOut, kTool, Kind::IconButton);
    b.push("SourceImageSize", Glyph::OneToOne);
    b.push("FitFrame", Glyph::FitFrame);
    b.push("redo", Glyph::Redo);
    b.push("undo", Glyph::Undo);
    b.push("DeleteImage", Glyph::Trash);
    b.push("rotate/left", Glyph::RotateLeft);
    b.push("rotate/right", Glyph::RotateRight);
    b.push("rotate/ex", Glyph::RotateFree);
    b.push("SaveAs", Glyph::SaveAs);
    b.push("SourceImage", Glyph::SourceImage);
    b.push("curve/new", Glyph::CurveNew);
    b.push("pen", Glyph::Pen);
    b.push("crop", Glyph::Crop);
    b.add("crop/normal2.png", kTool, Kind::IconButton, Glyph::Crop, State::Normal);
    b.push("AutoFlat", Glyph::AutoFlat);
    b.push("AssistFunction/AdjustAfterFlat", Glyph::AdjustAfterFlat);
    b.push("AssistFunction/AssistMode", Glyph::AssistMode);
    b.push("AssistFunction/Manual", Glyph::Manual);
    b.push("ocr", Glyph::Ocr);
    b.push("print", Glyph::Print);
    for (const char* side : {"left", "right"}) {
        // side is a C string, so a bare == would compare addresses; the wrappers make it compare
        // the text.
        const Glyph g = QLatin1String(side) == QLatin1String("left") ? Glyph::PageLeft
                                                                    : Glyph::PageRight;
        const QString f = QStringLiteral("showmode/") + side;
        // With the names given here and the extra entry below, each side gets five files:
        // normal.png, normal_sel.png, hover.png, down_sel.png and disabled.png.
        b.marks(f, kShowMode, Kind::ShowMode, g, "normal.png", "normal_sel.png", "down_sel.png");
        b.add(f + "/disabled.png", kShowMode, Kind::ShowMode, g, State::Disabled);
    }
    b.add("Switch/show.png", kSideTab, Kind::SideTab, Glyph::ChevronLeft, State::Normal);
    b.add("Switch/hover_show.png", kSideTab, Kind::SideTab, Glyph::ChevronLeft, State::Hover);
    b.add("Switch/hide.png", kSideTab, Kind::SideTab, Glyph::ChevronRight, State::Normal);
    b.add("Switch/hover_hide.png", kSideTab, Kind::SideTab, Glyph::ChevronRight, State::Hover);
    // One disabled picture serves both directions of the tab, drawn with the left chevron.
    b.add("Switch/disabled.png", kSideTab, Kind::SideTab, Glyph::ChevronLeft, State::Disabled);
    for (const char* view : {"camera", "brown"}) {
        const Glyph g = QLatin1String(view) == QLatin1String("camera") ? Glyph::Camera
                                                                      : Glyph::Grid;
        // The view name goes behind the state: "camera" gives normal_camera.png, hover_camera.png
        // and so on.
        const QString v = QStringLiteral("_") + view + ".png";
        b.add("SwitchBrownAndCamera/normal" + v, kViewTab, Kind::ViewTab, g, State::Normal);
        b.add("SwitchBrownAndCamera/hover" + v, kViewTab, Kind::ViewTab, g, State::Hover);
        b.add("SwitchBrownAndCamera/down" + v, kViewTab, Kind::ViewTab, g, State::Down);
        b.add("SwitchBrownAndCamera/disabled" + v, kViewTab, Kind::ViewTab, g, State::Disabled);
    }

    // Notice pictures.
    b.add("tooltip/light.png", {48, 48}, Kind::Picture, Glyph::Bulb);
    b.add("tooltip/warning.png", {48, 48}, Kind::Picture, Glyph::Warning);
    b.add("BatchProcess.png", {24, 24}, Kind::Picture, Glyph::Batch);

    // Radio buttons and check boxes.
    b.marks("RadioButton", kMark, Kind::Radio);
    b.add("RadioButton/disabled.png", kMark, Kind::Radio, Glyph::None, State::Disabled);
    b.marks("CheckBox", kMark, Kind::Check);
    b.add("CheckBox/disabled.png", kMark, Kind::Check, Glyph::None, State::Disabled);
    // The names differ from the defaults in letter case only, and must match the spelling the
    // files are loaded by. Unlike the two sets above, this one gets no disabled picture.
    b.marks("CheckBox-Big", kMarkBig, Kind::Check, Glyph::None, "Normal.png",
            "Normal_selected.png", "Down_selected.png");

    // Page panel and page list.
    b.push("CheckAll", Glyph::CheckAll, kPanelTool);
    // Adds the checked states to the four plain ones from push(), seven pictures in all. There is
    // no separate checked-and-pressed file.
    b.add("CheckAll/normal_sel.png", kPanelTool, Kind::IconButton, Glyph::CheckAll, State::Sel);
    b.add("CheckAll/hover_sel.png", kPanelTool, Kind::IconButton, Glyph::CheckAll, State::SelHover);
    b.add("CheckAll/disabled_sel.png", kPanelTool, Kind::IconButton, Glyph::CheckAll,
          State::SelDisabled);
    b.push("Remove", Glyph::Remove, kPanelTool);
    b.push("LoadFiles", Glyph::LoadFiles, kPanelTool);
    b.push("export", Glyph::Export, kPanelTool);
    // A folder may hold both a set and further sets: export/normal.png and
    // export/exportPart/normal.png do not collide.
    b.push("export/exportPart", Glyph::ExportPart, kPanelTool);
    b.push("export/exportAll", Glyph::ExportAll, kPanelTool);
    b.push("ListBoxView/ListView", Glyph::ListView, kPanelTool);
    b.add("ListBoxView/ListView/sel.png", kPanelTool, Kind::IconButton, Glyph::ListView, State::Sel);
    b.push("ListBoxView/ThumbnailView", Glyph::ThumbnailView, kPanelTool);
    b.add("ListBoxView/ThumbnailView/sel.png", kPanelTool, Kind::IconButton, Glyph::ThumbnailView,
          State::Sel);
    b.push("Move/toTop", Glyph::MoveTop, kMove);
    b.push("Move/up", Glyph::MoveUp, kMove);
    b.push("Move/down", Glyph::MoveDown, kMove);
    b.push("Move/toBottom", Glyph::MoveBottom, kMove);
    b.pushPrefixed("Scan/Scan_front_", Glyph::ScanFront, kRowButton, Kind::RowDelete);
    b.pushPrefixed("Scan/Scan_replace_", Glyph::ScanReplace, kRowButton, Kind::RowDelete);
    b.pushPrefixed("Scan/Scan_after_", Glyph::ScanAfter, kRowButton, Kind::RowDelete);
    b.pushPrefixed("deleteItem/delete_", Glyph::Cross, kRowButton, Kind::RowDelete);
    // With the 1-pixel border of the nine-grid, a 12 by 12 picture leaves a 10 by 10 middle to
    // stretch.
    b.add("ListBox/ItemNormal.png", {12, 12}, Kind::RowFrame, Glyph::None, State::Normal);
    b.add("ListBox/ItemHover.png", {12, 12}, Kind::RowFrame, Glyph::None, State::Hover);
    b.add("ListBox/ItemSelect.png", {12, 12}, Kind::RowFrame, Glyph::None, State::Sel);
    b.add("ListBox/back.png", {32, 32}, Kind::ListBack);
    // The bitmap is a grid of 5 by 4 cells, so 65 by 52 makes each cell 13 by 13. Change the size
    // only in whole cells.
    b.add("ScrollBar/Vscroll.bmp", {65, 52}, Kind::ScrollSkin);

    // Tree scroll bars.
    struct TreeBitmap {
        int id;
        QSize size;
    };
    // The id serves twice, as the file name and as param, by which the painter tells the bitmaps
    // apart: 1028 becomes ScrollBarTree/1028.bmp, 15 by 4, with param 1028. Keep each id with its
    // size.
    for (const TreeBitmap& t :
         {TreeBitmap{1026, {15, 15}}, TreeBitmap{1027, {15, 15}}, TreeBitmap{1028, {15, 4}},
          TreeBitmap{1029, {15, 4}}, TreeBitmap{1030, {15, 4}}, TreeBitmap{1031, {15, 4}},
          TreeBitmap{1032, {15, 8}}, TreeBitmap{1033, {15, 15}}, TreeBitmap{1034, {15, 15}},
          TreeBitmap{1035, {4, 15}}, TreeBitmap{1036, {4, 15}}, TreeBitmap{1037, {8, 15}},
          TreeBitmap{1038, {4, 15}}, TreeBitmap{1039, {4, 15}}})
        b.add(QStringLiteral("ScrollBarTree/%1.bmp").arg(t.id), t.size, Kind::TreeBar,
              Glyph::None, State::Normal, t.id);

    // Capture tool bar and capture settings.
    b.push("TakePicture", Glyph::Shutter, kShutter, Kind::RoundButton);
    b.push("RotateVideo", Glyph::RotateVideo, kCapture);
    b.push("ReFocus", Glyph::ReFocus, kCapture);
    b.push("VideoSetting", Glyph::Video, kCapture);
    b.push("VideoSetting/StopVideo", Glyph::StopVideo, kCapture);
    // std::pair turns the literals into const char*, so names of different length still give one
    // element type for the list.
    for (const auto& [folder, g] : {std::pair{"ProcessMode/Double", Glyph::DoublePage},
                                   std::pair{"ProcessMode/Single", Glyph::SinglePage},
                                   std::pair{"ProcessMode/KeepSrc", Glyph::KeepSource}}) {
        b.marks(folder, kModeTile, Kind::ModeTile, g);
        b.add(QString(folder) + "/disabled.png", kModeTile, Kind::ModeTile, g, State::Disabled);
    }
    b.add("splitLine.png", {2, 24}, Kind::SplitLine);
    b.add("splitLineH.png", {200, 2}, Kind::SplitLineH);

    // Edit tool bars of the page view.
    b.push("curve/RemoveAll", Glyph::CurveRemoveAll);
    // The add, remove, move and hand tools can stay checked, so they use tool(); their neighbours
    // in this group use push() and have a pressed picture instead.
    b.tool("curve/add", Glyph::CurveAdd);
    b.tool("curve/remove", Glyph::CurveRemove);
    b.tool("curve/move", Glyph::CurveMove);
    b.push("curve/curveAuto", Glyph::CurveAuto);
    b.push("curve/flat", Glyph::CurveFlat);
    b.tool("curve/hand", Glyph::Hand);
    b.push("cancel", Glyph::Cancel);
    b.push("save", Glyph::Save);
    b.push("reset", Glyph::Reset);
    b.push("ColorPicker", Glyph::ColorPicker);
    b.push("IntelligentFill/1", Glyph::IntelligentFill);
    b.push("IntelligentFill/2", Glyph::IntelligentFill2);
    b.push("SaturationContrastSharpen", Glyph::Scs);
    b.push("WaterMark", Glyph::WaterMark);
    b.push("FillHole", Glyph::FillHole);

    // A member of a local object is not moved implicitly on return; without std::move the whole
    // vector would be copied.
    return std::move(b.entries);
}

}  // namespace

const std::vector<SkinEntry>& skinTable() {
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // and pointers to its entries. The initialization of a local static is thread-safe.
    static const std::vector<SkinEntry> table = build();
    return table;
}

}  // namespace fs::skin
