#pragma once
// Spreads photographed in the ways that make flattening hard: the camera lower or higher over
// the book, strong curl, page edges that touch or leave the picture, books away from the middle
// of the picture, pages that bulge differently. Each kind also varies what should not matter:
// paper, table, light, font, text density and margins.

#include "platform/scene/SceneRenderer.h"

#include <vector>

namespace fs::scene {

struct SpreadKind {
    QString name;
    SpreadSpec spec;
};

// The kinds, the same on every call. language "eng" or "chi_sim".
std::vector<SpreadKind> spreadKinds(const QString& language = "eng");

// The spread's camera height set to k times the open book's width.
void setCameraOverWidth(SpreadSpec& spec, double k);

// A spread drawn for a seed from the range of books and cameras a book scanner meets: pocket
// books to A4 and wide albums; the camera 1.15 to 2.5 times the page's height above the table
// (at least 0.8 times the open book's width), turned up to 4 degrees off vertical, its lens
// distorting; curl from 0.06 to 0.30, steep at the spine or wide, pages lifting at their outer
// edge; the book off centre and turned up to 5 degrees; fonts, type sizes, line pitch, margins,
// two columns, pictures; fingertips, gloss. The book is placed to lie inside the picture. The
// same spread for the same seed, so that one range of seeds can tune and another judge.
SpreadSpec variedSpread(uint64_t seed, const QString& language = "eng");

}  // namespace fs::scene
