#include "platform/folivue/JpegFiles.h"

#include <QFile>
#include <QFileInfo>

#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace fs::folivue {

namespace {

constexpr double kCmPerInch = 2.54;

// libjpeg reports fatal errors through error_exit, which must not return: back to the caller
// through longjmp, from code that holds no C++ object with a destructor.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool truncated = false;  // the data ended before the picture did (the rest came out grey)
};

void errorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void quiet(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(cinfo->err)->truncated = true;
}

// The decoding proper: the header, then rows into a buffer of the right size.
struct DecodeTarget {
    int width = 0, height = 0, channels = 0;
    double dpiX = 96, dpiY = 96;
    cv::Mat* img = nullptr;
    int denominator = 1;  // 1, 2, 4 or 8: the picture is decoded at that fraction of its size
    bool truncated = false;
};

bool decode(const unsigned char* data, unsigned long size, DecodeTarget& t) {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = quiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components == 3) {
        cinfo.out_color_space = JCS_EXT_BGR;
    } else if (cinfo.num_components == 1) {
        cinfo.out_color_space = JCS_GRAYSCALE;
    } else {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cinfo.saw_JFIF_marker && cinfo.X_density > 0 && cinfo.Y_density > 0) {
        if (cinfo.density_unit == 1) {
            t.dpiX = cinfo.X_density;
            t.dpiY = cinfo.Y_density;
        } else if (cinfo.density_unit == 2) {
            t.dpiX = cinfo.X_density * kCmPerInch;
            t.dpiY = cinfo.Y_density * kCmPerInch;
        }
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(t.denominator);
    jpeg_start_decompress(&cinfo);
    t.width = static_cast<int>(cinfo.output_width);
    t.height = static_cast<int>(cinfo.output_height);
    t.channels = cinfo.output_components;
    t.img->create(t.height, t.width, t.channels == 3 ? CV_8UC3 : CV_8UC1);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[8];
        int n = 0;
        for (; n < 8 && cinfo.output_scanline + static_cast<unsigned>(n) < cinfo.output_height; ++n)
            rows[n] = t.img->ptr<unsigned char>(static_cast<int>(cinfo.output_scanline) + n);
        jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    t.truncated = err.truncated;
    return true;
}

// Writes into the file when one is given, else into memory (*out, *outSize: malloc'd by libjpeg,
// freed by the caller).
bool encode(std::FILE* file, unsigned char** out, unsigned long* outSize, const cv::Mat& img, double dpiX,
            double dpiY, int quality) {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = quiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    if (file)
        jpeg_stdio_dest(&cinfo, file);
    else
        jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(img.cols);
    cinfo.image_height = static_cast<JDIMENSION>(img.rows);
    cinfo.input_components = img.channels();
    cinfo.in_color_space = img.channels() == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(std::clamp(std::lround(dpiX), 1L, 65535L));
    cinfo.Y_density = static_cast<UINT16>(std::clamp(std::lround(dpiY), 1L, 65535L));
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[8];
        int n = 0;
        for (; n < 8 && cinfo.next_scanline + static_cast<unsigned>(n) < cinfo.image_height; ++n)
            rows[n] = const_cast<unsigned char*>(img.ptr<unsigned char>(static_cast<int>(cinfo.next_scanline) + n));
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool isJpegPath(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    return s == QLatin1String("jpg") || s == QLatin1String("jpeg") || s == QLatin1String("jpe") ||
           s == QLatin1String("jfif");
}

bool readJpeg(const QString& path, cv::Mat& img, double* dpiX, double* dpiY, bool* complete) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size <= 0)
        return false;
    // The file's bytes are mapped rather than copied where the file system allows it.
    uchar* mapped = file.map(0, size);
    QByteArray bytes;
    if (!mapped) {
        bytes = file.readAll();
        mapped = reinterpret_cast<uchar*>(bytes.data());
    }
    DecodeTarget t;
    t.img = &img;
    const bool ok = decode(mapped, static_cast<unsigned long>(size), t);
    if (!ok)
        return false;
    *dpiX = t.dpiX;
    *dpiY = t.dpiY;
    if (complete)
        *complete = !t.truncated;
    return true;
}

bool writeJpeg(const QString& path, const cv::Mat& img, double dpiX, double dpiY, int quality) {
    if (img.empty() || img.depth() != CV_8U || (img.channels() != 3 && img.channels() != 1))
        return false;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const bool ok = encode(file, nullptr, nullptr, img, dpiX, dpiY, quality);
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed) {
        QFile::remove(path);
        return false;
    }
    return true;
}

bool encodeJpeg(const cv::Mat& img, double dpiX, double dpiY, int quality, std::vector<uint8_t>& out) {
    out.clear();
    if (img.empty() || img.depth() != CV_8U || (img.channels() != 3 && img.channels() != 1))
        return false;
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    const bool ok = encode(nullptr, &mem, &size, img, dpiX, dpiY, quality);
    if (ok && mem)
        out.assign(mem, mem + size);
    std::free(mem);
    return ok && !out.empty();
}

bool decodeJpegScaled(const uint8_t* data, size_t size, int denominator, cv::Mat& img) {
    if (!data || size == 0 || (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8))
        return false;
    DecodeTarget t;
    t.img = &img;
    t.denominator = denominator;
    return decode(data, static_cast<unsigned long>(size), t);
}

}  // namespace fs::folivue
