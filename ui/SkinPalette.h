#pragma once
// The colours of the interface: shared by the controls and by the skin picture generator, so that
// what the code paints and what the pictures show match.

#include <QColor>

namespace fs {

inline const QColor kWindowBackground{0x46, 0x46, 0x46};  // panels and dialogs (0x464646)
inline const QColor kBandBackground{0x50, 0x50, 0x50};    // caption and bottom bands, lists
inline const QColor kLightBackground{0x64, 0x64, 0x64};   // lighter panels (0x646464)
inline const QColor kFrame{0x2b, 0x2b, 0x2b};             // outer window frame
inline const QColor kText{0xff, 0xff, 0xff};              // text on the dark backgrounds
inline const QColor kGlyph{0xdc, 0xdc, 0xdc};             // picture strokes at rest
inline const QColor kGlyphDisabled{0x80, 0x80, 0x80};     // picture strokes, disabled
inline const QColor kAccent{0x3c, 0xc8, 0x6a};            // selection and pressed states
inline const QColor kAccentDark{0x2a, 0x8f, 0x4c};        // pressed accent surfaces
inline const QColor kDanger{0xc8, 0x3c, 0x3c};            // the close button under the mouse

}  // namespace fs
