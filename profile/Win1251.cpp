#include "Win1251.h"

#include <QChar>
#include <QList>
#include <array>

namespace {

// Code points of bytes 0x80 to 0xFF; 0x98 has no character and maps to itself.
constexpr std::array<char16_t, 128> kHigh{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr uint8_t kNone = 0;  // byte 0 only ever encodes U+0000, handled apart

struct Encoder {
    std::array<uint8_t, 0x10000> byteOf{};  // BMP code point → byte, kNone when absent
    Encoder()
    {
        for (int b = 1; b < 0x80; ++b)
            byteOf[b] = static_cast<uint8_t>(b);
        for (int i = 0; i < 128; ++i)
            byteOf[kHigh[i]] = static_cast<uint8_t>(0x80 + i);
    }
};

const Encoder& encoder()
{
    static const Encoder e;
    return e;
}

// Decomposition tags whose base letter looks like the original.
bool lookAlike(QChar::Decomposition tag)
{
    switch (tag) {
    case QChar::Canonical:
    case QChar::Font:
    case QChar::NoBreak:
    case QChar::Wide:
    case QChar::Narrow:
    case QChar::Initial:
    case QChar::Medial:
    case QChar::Final:
    case QChar::Isolated:
        return true;
    default:
        return false;
    }
}

uint8_t encodeOne(char32_t cp)
{
    const Encoder& e = encoder();
    for (int depth = 0; depth < 4; ++depth) {
        if (cp == 0)
            return 0;
        if (cp < 0x10000 && e.byteOf[cp] != kNone)
            return e.byteOf[cp];
        if (!lookAlike(QChar::decompositionTag(cp)))
            break;
        const QString d = QChar::decomposition(cp);
        if (d.isEmpty())
            break;
        cp = QStringView(d).toUcs4().value(0);
    }
    return '?';
}

}  // namespace

QByteArray ToWin1251(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        else if (QChar::isSurrogate(cp))
            cp = U'?';  // a lone half of a pair
        out.append(static_cast<char>(encodeOne(cp)));
    }
    return out;
}

QString FromWin1251(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        *p++ = QChar(b < 0x80 ? char16_t(b) : kHigh[b - 0x80]);
    }
    return out;
}

QByteArrayView SignatureBytes()
{
    // "ОРГЛИСТ"
    static constexpr char sig[] = "\xCE\xD0\xC3\xCB\xC8\xD1\xD2";
    return QByteArrayView(sig, 7);
}
