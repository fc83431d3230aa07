#pragma once
// Rendered book pages at thumbnail size, written as JPEG files for the page list benchmarks.

#include "platform/ImageConvert.h"
#include "platform/scene/SceneRenderer.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace fs::bench {

// Pages 1 to count, each of its own text, 200 pixels wide, as dir/sample<i>.jpg (dir ends with
// '/' and exists); their paths in page order.
inline QStringList writeSamplePages(const QString& dir, int count) {
    QStringList files;
    for (int i = 0; i < count; ++i) {
        fs::scene::PageSpec spec;
        spec.pageNumber = i + 1;
        spec.seed = static_cast<uint64_t>(i + 1);
        const QString path = dir + QStringLiteral("sample%1.jpg").arg(i);
        fs::imageFromMat(fs::scene::renderPage(spec, 200.0 / 210.0).image).save(path, "JPEG");
        files << path;
    }
    return files;
}

}  // namespace fs::bench
