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

}  // namespace fs::scene
