#include "profile/Win1251.h"

#include <QChar>
#include <array>
#include <bitset>

namespace {

struct Win1251Pair {
    char16_t cp;
    uint8_t byte;
};

#include "profile/generated/Win1251Table.inc"

constexpr std::array<uint8_t, 0x10000> BuildByteOf()
{
    std::array<uint8_t, 0x10000> t{};
    for (uint8_t& b : t)
        b = '?';
    for (const Win1251Pair& p : kWin1251Encode)
        t[p.cp] = p.byte;
    return t;
}

// Every BMP code point → its byte; built by the compiler.
constexpr std::array<uint8_t, 0x10000> kByteOf = BuildByteOf();

char ByteOf(char32_t cp) { return static_cast<char>(cp < 0x10000 ? kByteOf[cp] : '?'); }

// The code point at i and how many UTF-16 units it takes; a lone half of a pair
// stands for itself (and becomes "?").
char32_t CodePointAt(QStringView t, qsizetype i, qsizetype& units)
{
    const char16_t c = t[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, t[i + 1].unicode());
    }
    units = 1;
    return c;
}

// Combining marks of the BMP, looked up once.
const std::bitset<0x10000>& Marks()
{
    static const std::bitset<0x10000> m = [] {
        std::bitset<0x10000> b;
        for (char32_t cp = 0x300; cp < 0x10000; ++cp)
            b[cp] = QChar::combiningClass(cp) != 0;
        return b;
    }();
    return m;
}

bool IsMark(char32_t cp) { return cp < 0x10000 ? Marks()[cp] : QChar::combiningClass(cp) != 0; }

char* EncodeUnits(QStringView t, char* out)
{
    qsizetype units = 1;
    for (qsizetype i = 0; i < t.size(); i += units)
        *out++ = ByteOf(CodePointAt(t, i, units));
    return out;
}

}  // namespace

QByteArray ToWin1251(QStringView text)
{
    // One byte per character, so never more bytes than UTF-16 units.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t cp = CodePointAt(text, i, units);
        qsizetype end = i + units;
        // A starter with combining marks after it: the composed form, when composing
        // joins anything ("И" + U+0306 → "Й"); as typed otherwise.
        if (end < text.size() && IsMark(text[end].unicode()) && !IsMark(cp)) {
            qsizetype markUnits = 1;
            while (end < text.size() && IsMark(CodePointAt(text, end, markUnits)))
                end += markUnits;
        }
        if (end == i + units) {
            *o++ = ByteOf(cp);
            i = end;
            continue;
        }
        const QStringView cluster = text.sliced(i, end - i);
        const QString composed = cluster.toString().normalized(QString::NormalizationForm_C);
        o = EncodeUnits(composed.size() < cluster.size() ? QStringView(composed) : cluster, o);
        i = end;
    }
    out.truncate(o - out.constData());
    return out;
}

QString FromWin1251(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (char c : bytes)
        *p++ = QChar(kWin1251Decode[static_cast<uint8_t>(c)]);
    return out;
}

QByteArrayView SignatureBytes()
{
    // "ОРГЛИСТ"
    static constexpr char sig[] = "\xCE\xD0\xC3\xCB\xC8\xD1\xD2";
    return QByteArrayView(sig, 7);
}
