#include "report/pdf/HeaderFooter.h"

#include <QLocale>
#include <algorithm>

using namespace xlsx;

namespace pdf {

namespace {

// A page number at code[i] ("&P"), shifted by a "+1" or "-1" after it; `i` is left on
// the code's last character.
QString ShiftedNumber(const QString& code, qsizetype& i, int value)
{
    if (i + 1 < code.size() && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
        qsizetype j = i + 2;
        while (j < code.size() && code[j].isDigit())
            ++j;
        if (j > i + 2) {
            const int d = code.mid(i + 2, j - i - 2).toInt();
            value += code[i + 1] == u'+' ? d : -d;
            i = j - 1;
        }
    }
    return QString::number(value);
}

// "&KRRGGBB": a colour, when six hex digits follow.
void ReadColour(const QString& code, qsizetype& i, Font& font)
{
    const QString hex = code.mid(i + 1, 6);
    bool ok = false;
    const uint rgb = hex.toUInt(&ok, 16);
    if (ok && hex.size() == 6) {
        font.color = Color{true, 0xFF000000u | rgb};
        i += 6;
    }
}

// &"Arial,Bold": a family and a style, in English or Russian.
void ReadFontCode(const QString& code, qsizetype& i, Font& font)
{
    const qsizetype end = code.indexOf(u'"', i + 1);
    const QString fontCode = code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1);
    i = end < 0 ? code.size() : end;
    const QString family = fontCode.section(u',', 0, 0).trimmed();
    const QString style = fontCode.section(u',', 1).trimmed().toLower();
    if (!family.isEmpty() && family != QLatin1String("-"))
        font.name = family;
    font.bold = style.contains(QLatin1String("bold")) || style.contains(QStringLiteral("полужирный"));
    font.italic = style.contains(QLatin1String("italic")) || style.contains(QStringLiteral("курсив"));
}

// "&12": a font size of up to three digits.
void ReadSize(const QString& code, qsizetype& i, Font& font)
{
    qsizetype j = i;
    while (j < code.size() && code[j].isDigit() && j - i < 3)
        ++j;
    font.size = std::clamp(code.mid(i, j - i).toDouble(), 1.0, kMaxPoints);
    i = j - 1;
}

}  // namespace

std::array<HfSection, 3> ParseHeaderFooter(const QString& code, const Font& base, const HfContext& ctx)
{
    std::array<HfSection, 3> out;
    int sec = 1;
    Font font = base;
    QString run;
    auto flush = [&] {
        if (!run.isEmpty())
            out[sec].push_back({run, font});
        run.clear();
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch != u'&' || i + 1 >= code.size()) {
            run += ch;
            continue;
        }
        const QChar k = code[++i];
        switch (k.unicode()) {
        case '&': run += u'&'; break;
        case 'L':
        case 'l':
            flush();
            sec = 0;
            break;
        case 'C':
        case 'c':
            flush();
            sec = 1;
            break;
        case 'R':
        case 'r':
            flush();
            sec = 2;
            break;
        case 'P':
        case 'p': run += ShiftedNumber(code, i, ctx.page); break;
        case 'N':
        case 'n': run += ShiftedNumber(code, i, ctx.pages); break;
        case 'D':
        case 'd': run += QLocale().toString(ctx.now.date(), QLocale::ShortFormat); break;
        case 'T':
        case 't': run += QLocale().toString(ctx.now.time(), QLocale::ShortFormat); break;
        case 'A':
        case 'a': run += ctx.sheet; break;
        case 'F':
        case 'f': run += ctx.file; break;
        case 'Z':
        case 'z':
        case 'G':
        case 'g': break;  // no path; pictures are not printed
        case 'B':
        case 'b':
            flush();
            font.bold = !font.bold;
            break;
        case 'I':
        case 'i':
            flush();
            font.italic = !font.italic;
            break;
        case 'U':
        case 'u':
            flush();
            font.underline = font.underline ? 0 : 1;
            break;
        case 'E':
        case 'e':
            flush();
            font.underline = font.underline ? 0 : 2;
            break;
        case 'S':
        case 's':
            flush();
            font.strike = !font.strike;
            break;
        case 'X':
        case 'x':
        case 'Y':
        case 'y': break;
        case 'K':
        case 'k':
            flush();
            ReadColour(code, i, font);
            break;
        case '"':
            flush();
            ReadFontCode(code, i, font);
            break;
        default:
            if (k.isDigit()) {
                flush();
                ReadSize(code, i, font);
            }
        }
    }
    flush();
    return out;
}

std::array<bool, 3> PictureSections(const QString& code)
{
    std::array<bool, 3> out{};
    int sec = 1;
    for (qsizetype i = 0; i + 1 < code.size(); ++i) {
        if (code[i] != u'&')
            continue;
        switch (code[++i].toUpper().unicode()) {
        case 'L': sec = 0; break;
        case 'C': sec = 1; break;
        case 'R': sec = 2; break;
        case 'G': out[sec] = true; break;
        case '"': i = std::max(i, code.indexOf(u'"', i + 1)); break;
        default: break;
        }
        if (i < 0)
            break;
    }
    return out;
}

}  // namespace pdf
