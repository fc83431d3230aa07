/*
 * Builds a complete animated GIF in memory and writes it to disk in one go. writeGif lays down the
 * header, the colour table and the loop block, then for each frame maps the pixels to table
 * indices, has lzwEncode compress them and cuts the result into length-prefixed blocks. lzwEncode
 * decides which codes to send and how wide they are, and BitWriter packs them into bytes. The file
 * is opened only after the last frame is encoded, so a frame of the wrong size leaves an existing
 * file untouched.
 */
#include "tools/skingen/GifWriter.h"

#include <QFile>

#include <unordered_map>

namespace fs::skin {

namespace {

// Packs codes of varying width into bytes, lowest bits first as GIF requires. At most 7 bits wait
// between calls, so a 12-bit code needs no more than 19 bits of m_acc. With width 9, put(256)
// emits 0x00 and keeps one bit set; put(5) then makes 1 + (5 << 1) = 11, emits 0x0B and keeps two
// bits.
class BitWriter {
public:
    void put(unsigned code, int width) {
        m_acc |= static_cast<unsigned long>(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_out.push_back(static_cast<unsigned char>(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    // Pads the last partial byte with zero bits and moves the buffer out, so this belongs after
    // the last put.
    std::vector<unsigned char> finish() {
        if (m_bits > 0)
            m_out.push_back(static_cast<unsigned char>(m_acc & 0xFF));
        m_acc = 0;
        m_bits = 0;
        return std::move(m_out);
    }

private:
    std::vector<unsigned char> m_out;
    unsigned long m_acc = 0;
    int m_bits = 0;
};

// Low byte first, as GIF stores its numbers: 1000 is 0x03E8 and becomes E8 03. Only the low 16
// bits are kept.
void put16(QByteArray& b, int v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

}  // namespace

// Indices must be smaller than the clear code. With minCodeSize 8, clear is 256, end is 257 and
// new sequences are numbered from 258. The input 7, 7, 7 gives 256, 7, 258, 257: the first pair is
// entered as 258 and matched right after.
std::vector<unsigned char> lzwEncode(const std::vector<unsigned char>& indices, int minCodeSize) {
    const unsigned clear = 1u << minCodeSize;
    const unsigned end = clear + 1;
    BitWriter out;
    std::unordered_map<unsigned, unsigned> dict;  // (prefix << 8 | byte) -> code
    unsigned next = end + 1;
    int width = minCodeSize + 1;
    out.put(clear, width);
    if (indices.empty()) {
        out.put(end, width);
        return out.finish();
    }
    unsigned prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const unsigned c = indices[i];
        const unsigned key = (prefix << 8) | c;
        auto it = dict.find(key);
        if (it != dict.end()) {
            // The sequence is already known, so nothing is sent yet; prefix becomes its code and
            // the match grows by one index.
            prefix = it->second;
            continue;
        }
        out.put(prefix, width);
        if (next < 4096) {
            dict.emplace(key, next);
            // The decoder enters each sequence one code later than this loop does. The width
            // therefore grows only once code 512 has been entered, not 511, and both sides change
            // to 10 bits at the same code.
            if (next == (1u << width) && width < 12)
                ++width;
            ++next;
        } else {
            // Codes end at 4095, the largest 12-bit value. The clear code still goes out at the
            // old width, and only then do table and width start afresh, as they do in the decoder.
            out.put(clear, width);
            dict.clear();
            next = end + 1;
            width = minCodeSize + 1;
        }
        prefix = c;
    }
    out.put(prefix, width);
    out.put(end, width);
    return out.finish();
}

bool writeGif(const QString& path, const std::vector<QImage>& frames, const QList<QRgb>& colors,
              int delayCs) {
    if (frames.empty() || colors.isEmpty() || colors.size() > 256)
        return false;
    const int w = frames.front().width();
    const int h = frames.front().height();
    QByteArray b;
    b.append("GIF89a", 6);
    put16(b, w);
    put16(b, h);
    b.append(static_cast<char>(0xF7));  // global table of 256 colours, 8 bits per primary
    b.append('\0');                      // background colour index
    b.append('\0');                      // no aspect ratio
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < colors.size() ? colors[i] : 0;
        b.append(static_cast<char>(qRed(c)));
        b.append(static_cast<char>(qGreen(c)));
        b.append(static_cast<char>(qBlue(c)));
    }
    // Loop for ever.
    b.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);
    for (const QImage& frame : frames) {
        const QImage idx = frame.convertToFormat(QImage::Format_Indexed8, colors,
                                                 Qt::ThresholdDither | Qt::AvoidDither);
        if (idx.width() != w || idx.height() != h)
            return false;
        // Graphic control: no disposal, the delay, no transparency.
        b.append("\x21\xF9\x04\x04", 4);
        put16(b, delayCs);
        b.append('\0');
        b.append('\0');
        // Image descriptor: the whole screen, no local table.
        b.append('\x2C');
        put16(b, 0);
        put16(b, 0);
        put16(b, w);
        put16(b, h);
        b.append('\0');
        std::vector<unsigned char> pixels;
        pixels.reserve(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const uchar* line = idx.constScanLine(y);
            // Copies w bytes per row instead of the whole buffer, because QImage pads its rows to
            // multiples of four bytes: a row of 10 pixels occupies 12.
            pixels.insert(pixels.end(), line, line + w);
        }
        b.append('\x08');
        const std::vector<unsigned char> data = lzwEncode(pixels, 8);
        // GIF image data comes in blocks of at most 255 bytes, each behind its length. 600 bytes
        // become blocks of 255, 255 and 90, and the zero length after the loop ends the series.
        for (size_t off = 0; off < data.size(); off += 255) {
            const size_t n = std::min<size_t>(255, data.size() - off);
            b.append(static_cast<char>(n));
            b.append(reinterpret_cast<const char*>(data.data() + off), static_cast<qsizetype>(n));
        }
        b.append('\0');
    }
    b.append('\x3B');
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(b) == b.size();
}

}  // namespace fs::skin
