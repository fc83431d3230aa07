// Barcodes over ZXing: every common 1D and 2D symbology, results kept per calling thread.

#include "platform/ImageConvert.h"
#include "platform/zq/Images.h"
#include "platform/zq/zq.h"

#include <ZXing/ReadBarcode.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Found {
    std::wstring text;
    QString format;
};

thread_local std::vector<Found> t_found;

std::wstring toWide(const std::string& utf8) {
    const QString s = QString::fromStdString(utf8);
    return s.toStdWString();
}

}  // namespace

int zqInitBarcode() {
    t_found.clear();
    return 0;
}

int zqDiscernBarcode(int image, int) {
    t_found.clear();
    const auto img = fs::zq::findImage(image);
    if (!img)
        return -1;
    cv::Mat grey;
    {
        std::lock_guard<std::mutex> lock(img->mutex);
        if (img->mat.empty())
            return -1;
        // Our own pixels: the image may change once the lock is released.
        grey = fs::toGrey(img->mat);
        if (grey.data == img->mat.data)
            grey = grey.clone();
    }
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    // ZXing 1.4 trips an assertion when a linear code read on several lines meets its own
    // reading from the downscaled or rotated pass; the rotated pass is done here instead.
    hints.setTryRotate(false);
    hints.setTryDownscale(false);
    auto keep = [&](const ZXing::Result& r) {
        if (!r.isValid())
            return;
        Found f{toWide(r.text()), QString::fromStdString(ZXing::ToString(r.format()))};
        const bool known = std::any_of(t_found.begin(), t_found.end(), [&](const Found& o) {
            return o.text == f.text && o.format == f.format;
        });
        if (!known)
            t_found.push_back(std::move(f));
    };
    auto view = [](const cv::Mat& part) {
        return ZXing::ImageView(part.data, part.cols, part.rows, ZXing::ImageFormat::Lum,
                                static_cast<int>(part.step));
    };
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view(grey), hints))
        keep(r);
    cv::Mat turned;
    cv::rotate(grey, turned, cv::ROTATE_90_CLOCKWISE);
    ZXing::DecodeHints linear = hints;
    linear.setFormats(ZXing::BarcodeFormat::LinearCodes);
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view(turned), linear))
        keep(r);
    // The matrix detectors search outwards from the middle of the picture and can miss a code
    // near the edge of a large page: look at overlapping quarters as well, one symbology at a
    // time (several symbols of a kind in one part trip an assertion in ZXing 1.4).
    if (grey.cols >= 400 && grey.rows >= 400) {
        const int w = grey.cols / 2, h = grey.rows / 2;
        for (ZXing::BarcodeFormat f : {ZXing::BarcodeFormat::QRCode, ZXing::BarcodeFormat::DataMatrix,
                                       ZXing::BarcodeFormat::Aztec}) {
            ZXing::DecodeHints one;
            one.setFormats(f);
            one.setTryHarder(true);
            one.setTryRotate(false);
            one.setTryDownscale(false);
            for (int y = 0; y + h <= grey.rows; y += h / 2)
                for (int x = 0; x + w <= grey.cols; x += w / 2)
                    keep(ZXing::ReadBarcode(view(grey(cv::Rect(x, y, w, h))), one));
        }
    }
    return 0;
}

int zqGetBarcodeCount() { return static_cast<int>(t_found.size()); }

int zqGetBarcodeData(int index) {
    if (index < 0 || index >= static_cast<int>(t_found.size()))
        return -1;
    return static_cast<int>(t_found[static_cast<size_t>(index)].text.size());
}

int zqGetBarcodeData(int index, wchar_t* buffer, int bufferChars) {
    if (index < 0 || index >= static_cast<int>(t_found.size()) || !buffer || bufferChars <= 0)
        return -1;
    const std::wstring& text = t_found[static_cast<size_t>(index)].text;
    const int n = std::min(static_cast<int>(text.size()), bufferChars - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = L'\0';
    return n;
}

QString zqGetBarcodeFormat(int index) {
    if (index < 0 || index >= static_cast<int>(t_found.size()))
        return {};
    return t_found[static_cast<size_t>(index)].format;
}
