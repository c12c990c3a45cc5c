#pragma once
// The pixel size of a PNG or JPEG from its header, without decoding it: what the
// reader counts against the pictures' limit and the renderer checks before decoding.

#include <QByteArray>

#include <cstdint>

namespace xlsx {

inline uint32_t BigEndianAt(const QByteArray& d, qsizetype at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uchar(d[at + i]);
    return v;
}

// A PNG's size from its header chunk, a JPEG's from its frame header.
inline bool PictureSize(const QByteArray& d, bool jpeg, long long& w, long long& h)
{
    if (!jpeg) {
        if (d.size() < 24 || !d.startsWith("\x89PNG"))
            return false;
        w = BigEndianAt(d, 16, 4);
        h = BigEndianAt(d, 20, 4);
        return w > 0 && h > 0;
    }
    qsizetype i = 2;
    while (i + 9 < d.size()) {
        if (uchar(d[i]) != 0xFF)
            return false;
        const uchar marker = uchar(d[i + 1]);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        const qsizetype len = qsizetype(BigEndianAt(d, i + 2, 2));
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            h = BigEndianAt(d, i + 5, 2);
            w = BigEndianAt(d, i + 7, 2);
            return w > 0 && h > 0;
        }
        if (len < 2)
            return false;
        i += 2 + len;
    }
    return false;
}

// What drawing it takes: four bytes a pixel decoded; a JPEG is embedded as it is and
// only carries a one-bit mask of its size.
inline long long PictureBytes(const QByteArray& d, bool jpeg)
{
    long long w = 0, h = 0;
    if (!PictureSize(d, jpeg, w, h))
        return 0;
    return jpeg ? w * h / 8 : w * h * 4;
}

}  // namespace xlsx
