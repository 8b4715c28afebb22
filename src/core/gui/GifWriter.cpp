/*
 * Encodes a picture as a single-frame GIF in memory. Pixels are first reduced to opaque colours or
 * one transparent key, then mapped to palette indexes, exactly when at most 256 distinct values
 * occur and through a fixed colour cube otherwise. The header, colour table, optional transparency
 * block and image descriptor follow in the order the format demands, and the indexes are then
 * LZW-compressed through a bit packer that cuts the stream into sub-blocks.
 */
#include "core/gui/GifWriter.h"

#include <QHash>
#include <QList>

#include <array>
#include <vector>

namespace ZNTCoreLib {

namespace {

constexpr int kMaxColours = 256;
constexpr int kMaxCode = 4095;           // codes are at most 12 bits
// Alpha 0 keeps this key apart from opaque black, which is stored as 0xFF000000.
constexpr QRgb kTransparentKey = 0x00000000;

void putWord(QByteArray& out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Packs codes least significant bit first into 255-byte sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray& out) : mOut(out) {}

    void write(int code, int size)
    {
        // At most 7 bits wait here between calls, so a 12-bit code makes 19 and fits the 32 bits.
        mBits |= quint32(code) << mBitCount;
        mBitCount += size;
        while (mBitCount >= 8) {
            pushByte(char(mBits & 0xFF));
            mBits >>= 8;
            mBitCount -= 8;
        }
    }

    void finish()
    {
        if (mBitCount > 0)
            pushByte(char(mBits & 0xFF));
        flushBlock();
        mOut.append('\0'); // block terminator
    }

private:
    void pushByte(char byte)
    {
        mBlock.append(byte);
        if (mBlock.size() == 255)
            flushBlock();
    }

    void flushBlock()
    {
        // An empty block must not be written: its zero length byte would read as the terminator
        // and end the data early.
        if (mBlock.isEmpty())
            return;
        mOut.append(char(mBlock.size()));
        mOut.append(mBlock);
        mBlock.clear();
    }

    QByteArray& mOut;
    QByteArray mBlock;
    quint32 mBits = 0;
    int mBitCount = 0;
};

void writeLzw(QByteArray& out, const std::vector<uchar>& indexes, int minCodeSize)
{
    out.append(char(minCodeSize));
    CodeWriter writer(out);
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    // The string table: (prefix code << 8 | next index) -> code.
    QHash<quint32, int> table;
    int codeSize = minCodeSize + 1;
    int lastCode = endCode;

    writer.write(clearCode, codeSize);
    // The code of the string matched so far, -1 before the first pixel. A single index is its own
    // code, so those strings need no table entry.
    int current = -1;
    for (const uchar index : indexes) {
        if (current < 0) {
            current = index;
            continue;
        }
        const quint32 key = (quint32(current) << 8) | index;
        const auto found = table.constFind(key);
        if (found != table.cend()) {
            current = *found;
            continue;
        }
        writer.write(current, codeSize);
        table.insert(key, ++lastCode);
        // The reader's table runs one entry behind, so the width grows only once the new code
        // itself no longer fits. With minCodeSize 2 the codes start at 3 bits and new entries at
        // 6; adding entry 8 moves to 4 bits.
        if (lastCode >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        // The 12-bit codes are used up. The clear code goes out at the old width, and then both
        // sides start again with an empty table and the initial width.
        if (lastCode == kMaxCode) {
            writer.write(clearCode, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            lastCode = endCode;
        }
        current = index;
    }
    if (current >= 0) {
        writer.write(current, codeSize);
        // The reader adds one more entry on reading that code, and may widen
        // its codes before it reads the end code.
        if (lastCode + 1 >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
    }
    writer.write(endCode, codeSize);
    writer.finish();
}

// 6 levels of red, 7 of green, 6 of blue.
int cubeIndex(QRgb c)
{
    // Rounds each channel to its nearest level. For (200, 100, 50) the levels are 4, 2 and 1,
    // giving index (4 * 7 + 2) * 6 + 1 = 181, which cubePalette() holds as (204, 85, 51). The loop
    // order there must match this formula.
    const int r = (qRed(c) * 5 + 127) / 255;
    const int g = (qGreen(c) * 6 + 127) / 255;
    const int b = (qBlue(c) * 5 + 127) / 255;
    return (r * 7 + g) * 6 + b;
}

QList<QRgb> cubePalette()
{
    QList<QRgb> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                palette.append(qRgb(r * 255 / 5, g * 255 / 6, b * 255 / 5));
    return palette;
}

} // namespace

std::optional<QByteArray> zntGifData(const QImage& picture)
{
    // GIF stores width and height in 16 bits each.
    if (picture.isNull() || picture.width() > 0xFFFF || picture.height() > 0xFFFF)
        return std::nullopt;
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();

    // The pixels as opaque colours, with kTransparentKey for the see-through ones.
    std::vector<QRgb> pixels;
    pixels.reserve(size_t(width) * size_t(height));
    bool hasTransparency = false;
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // GIF has no partial transparency, so alpha is cut at half. Dropping the colour of
            // see-through pixels lets them share one palette entry.
            if (qAlpha(line[x]) < 128) {
                pixels.push_back(kTransparentKey);
                hasTransparency = true;
            } else {
                pixels.push_back(line[x] | 0xFF000000);
            }
        }
    }

    // Exact colours when they fit, else the cube.
    QList<QRgb> palette;
    QHash<QRgb, int> exact;
    bool fits = true;
    for (const QRgb c : pixels) {
        if (!exact.contains(c)) {
            // The transparent key counts as one of the 256; a 257th distinct value switches to the
            // cube.
            if (exact.size() == kMaxColours) {
                fits = false;
                break;
            }
            exact.insert(c, int(palette.size()));
            palette.append(c);
        }
    }
    std::vector<uchar> indexes;
    indexes.reserve(pixels.size());
    int transparentIndex = -1;
    if (fits) {
        transparentIndex = exact.value(kTransparentKey, -1);
        for (const QRgb c : pixels)
            indexes.push_back(uchar(exact.value(c)));
    } else {
        palette = cubePalette();
        // The cube has 6 * 7 * 6 = 252 colours, which leaves room for the transparent entry at
        // index 252.
        if (hasTransparency) {
            transparentIndex = int(palette.size());
            palette.append(kTransparentKey);
        }
        for (const QRgb c : pixels)
            indexes.push_back(uchar(c == kTransparentKey && hasTransparency ? transparentIndex : cubeIndex(c)));
    }

    // Five colours, for example, give 3 bits and a table of 8 entries; the unused ones are filled
    // with black below.
    int tableBits = 1; // the table holds 2^tableBits entries, at least 2
    while ((1 << tableBits) < palette.size())
        ++tableBits;

    QByteArray out("GIF89a");
    putWord(out, width);
    putWord(out, height);
    out.append(char(0x80 | 0x70 | (tableBits - 1))); // global table, 8-bit colour resolution
    out.append('\0');                                 // background colour index
    out.append('\0');                                 // no aspect ratio
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb c = i < palette.size() ? palette.at(i) : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (transparentIndex >= 0) {
        // Graphic control extension: no delay, transparent colour given.
        out.append("\x21\xF9\x04\x01", 4);
        putWord(out, 0);
        out.append(char(transparentIndex));
        out.append('\0');
    }
    out.append(',');                                  // image descriptor
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, width);
    putWord(out, height);
    out.append('\0');                                 // no local table, not interlaced
    // The format's smallest code size is 2, even when the table has only two entries.
    writeLzw(out, indexes, std::max(2, tableBits));
    out.append(';');                                  // trailer
    return out;
}

} // namespace ZNTCoreLib
