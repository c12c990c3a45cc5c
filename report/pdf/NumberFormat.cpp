// Number formats as a printed sheet shows them: General, fixed decimals,
// grouping, percent, fractions, dates and elapsed times, section colours and
// conditions; the decimal sign is the locale's.
#include "report/pdf/PdfRender.h"

#include "report/xlsx/Workbook.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

namespace pdf {

namespace {

// One section of a format code split into literal text and the number pattern.
struct Section {
    QString prefix, pattern, suffix;
    bool isDate = false, percent = false, text = false;
    std::optional<uint32_t> color;
    QString condOp;  // "[>=100]": ">=" and 100
    double condValue = 0;
    std::optional<QLocale> names;  // "[$-409]": the language of month and day names
    QChar fill;                    // "*-": repeated to fill the cell, where kFill stands
};

// Where a "*" fill goes in the prefix or suffix.
constexpr QChar kFill = QChar(0x0002);

// The languages a format's locale tag names most often, by Windows locale id.
std::optional<QLocale> LocaleOfId(uint id)
{
    static const std::pair<uint, QLocale::Language> known[] = {
        {0x419, QLocale::Russian},   {0x409, QLocale::English},    {0x809, QLocale::English}, {0x407, QLocale::German},
        {0x40C, QLocale::French},    {0x410, QLocale::Italian},    {0x40A, QLocale::Spanish}, {0xC0A, QLocale::Spanish},
        {0x422, QLocale::Ukrainian}, {0x423, QLocale::Belarusian}, {0x43F, QLocale::Kazakh},  {0x415, QLocale::Polish},
        {0x405, QLocale::Czech},     {0x411, QLocale::Japanese},   {0x804, QLocale::Chinese}, {0x413, QLocale::Dutch}};
    for (const auto& [lcid, language] : known)
        if ((id & 0xFFFF) == lcid)
            return QLocale(language);
    return std::nullopt;
}

// "[Red]", "[Color10]": the eight named colours and the palette's 56.
std::optional<uint32_t> SectionColor(const QString& name)
{
    static const std::pair<const char*, uint32_t> named[] = {
        {"black", 0x000000}, {"white", 0xFFFFFF},  {"red", 0xFF0000},     {"green", 0x00FF00},
        {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"magenta", 0xFF00FF}, {"cyan", 0x00FFFF}};
    for (const auto& [n, rgb] : named)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return rgb;
    if (name.startsWith(QLatin1String("color"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int n = name.mid(5).toInt(&ok);
        if (ok && n >= 1 && n <= 56)
            return xlsx::PaletteColor(n + 7);
    }
    return std::nullopt;
}

bool Holds(const Section& s, double v)
{
    const QString& op = s.condOp;
    const double x = s.condValue;
    if (op == QLatin1String("<"))
        return v < x;
    if (op == QLatin1String("<="))
        return v <= x;
    if (op == QLatin1String(">"))
        return v > x;
    if (op == QLatin1String(">="))
        return v >= x;
    if (op == QLatin1String("<>"))
        return v != x;
    return v == x;
}

QStringList SplitSections(const QString& code)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == u'"')
            quoted = !quoted;
        if (ch == u'\\' && i + 1 < code.size()) {
            cur += ch;
            cur += code[++i];
            continue;
        }
        if (ch == u';' && !quoted) {
            out << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out << cur;
    return out;
}

// "# ?/?", "?/8": a slash between digit places outside quotes.
bool IsFraction(const QString& code)
{
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code[i] == u'"')
            quoted = !quoted;
        if (!quoted && code[i] == u'/' && i > 0 && i + 1 < code.size() && QStringLiteral("#0?").contains(code[i - 1]) &&
            (QStringLiteral("#0?").contains(code[i + 1]) || code[i + 1].isDigit()))
            return true;
    }
    return false;
}

// In a date pattern each literal character is marked by the one before it, so that
// no character of the code can be taken for the pattern's own.
constexpr QChar kLiteral = QChar(0x0001);

// Literal text: in a date pattern marked character by character, else before or
// after the number.
void AddLiteral(Section& s, bool seenPattern, const QString& literal)
{
    if (s.isDate && seenPattern)
        for (QChar c : literal)
            (s.pattern += kLiteral) += c;
    else
        (seenPattern ? s.suffix : s.prefix) += literal;
}

// The "[…]" at code[i]: elapsed time, a currency sign and locale, a colour or a
// condition. `i` is left on its "]".
void ParseBracket(const QString& code, qsizetype& i, Section& s, bool& seenPattern)
{
    const qsizetype end = code.indexOf(u']', i);
    const QString inner = end < 0 ? QString() : code.mid(i + 1, end - i - 1);
    const QString lower = inner.toLower();
    i = end < 0 ? code.size() : end;
    if (!lower.isEmpty() && (lower.count(lower[0]) == lower.size()) &&
        (lower[0] == u'h' || lower[0] == u'm' || lower[0] == u's')) {
        // Elapsed time: "[h]" counts hours past 24.
        s.pattern += QLatin1Char('[') + lower + QLatin1Char(']');
        s.isDate = true;
        seenPattern = true;
    } else if (inner.startsWith(u'$')) {
        // "[$₽-419]": a currency sign and the locale; "[$-409]": the locale alone.
        const qsizetype dash = inner.indexOf(u'-');
        bool ok = false;
        if (dash >= 0)
            if (auto loc = LocaleOfId(inner.mid(dash + 1).toUInt(&ok, 16)); ok && loc)
                s.names = loc;
        if (const QString sign = inner.mid(1, (dash < 0 ? inner.size() : dash) - 1); !sign.isEmpty())
            AddLiteral(s, seenPattern, sign);
    } else if (auto c = SectionColor(inner)) {
        s.color = c;
    } else if (!inner.isEmpty() && QStringLiteral("<>=").contains(inner[0])) {
        qsizetype k = 0;
        while (k < inner.size() && QStringLiteral("<>=").contains(inner[k]))
            ++k;
        bool ok = false;
        const double x = inner.mid(k).trimmed().toDouble(&ok);
        if (ok) {
            s.condOp = inner.left(k);
            s.condValue = x;
        }
    }
}

// Text written as text at code[i]: quoted, after a backslash, or the space "_"
// leaves for the character after it. `i` is left on its last character.
std::optional<QString> QuotedLiteral(const QString& code, qsizetype& i)
{
    const QChar ch = code[i];
    if (ch == u'"') {
        const qsizetype end = code.indexOf(u'"', i + 1);
        const QString literal = code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1);
        i = end < 0 ? code.size() : end;
        return literal;
    }
    if (ch == u'\\' && i + 1 < code.size())
        return QString(code[++i]);
    if (ch == u'_' && i + 1 < code.size()) {
        ++i;
        return QStringLiteral(" ");
    }
    return std::nullopt;
}

// Removes colour and condition brackets, keeps literal text apart from the pattern.
Section Parse(const QString& code)
{
    Section s;
    bool seenPattern = false, slash = false;
    const bool fraction = IsFraction(code);
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        QString literal;
        if (ch == u'[') {
            ParseBracket(code, i, s, seenPattern);
            continue;
        }
        // "General" after a colour or a condition ("[Red]General") is the number, not text.
        if (code.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            i += 6;
            continue;
        }
        if (std::optional<QString> quoted = QuotedLiteral(code, i)) {
            literal = *quoted;
        } else if (ch == u'*' && i + 1 < code.size()) {
            s.fill = code[++i];
            if (!(s.isDate && seenPattern))
                (seenPattern ? s.suffix : s.prefix) += kFill;
            continue;
        } else if (ch == u'@') {
            s.text = true;
            seenPattern = true;
            s.pattern += ch;
            continue;
        } else if (!s.isDate && seenPattern &&
                   (ch == u'/' || (ch == u' ' && i + 1 < code.size() && QStringLiteral("#0?").contains(code[i + 1]))) &&
                   fraction) {
            slash = slash || ch == u'/';
            s.pattern += ch;
            continue;
        } else if ((!s.isDate && ch.isDigit() && seenPattern && slash) || (s.isDate && seenPattern && ch == u'/')) {
            s.pattern += ch;  // a fixed denominator ("# ?/8"), or the date separator ("\/" is a slash)
            continue;
        } else if (QStringLiteral("0#?.,%Ee+-").contains(ch) && !(ch == u'-' && !seenPattern) &&
                   !(ch == u'+' && !seenPattern)) {
            if (ch == u'%')
                s.percent = true;
            if ((ch == u'E' || ch == u'e') && !seenPattern) {
                literal = ch;
            } else {
                s.pattern += ch;
                seenPattern = true;
                continue;
            }
        } else if (QStringLiteral("dmyhsDMYHS").contains(ch) ||
                   code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            s.isDate = true;
            seenPattern = true;
            if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
                s.pattern += QStringLiteral("AM/PM");
                i += 4;
            } else {
                s.pattern += ch.toLower();
            }
            continue;
        } else {
            literal = ch;
        }
        AddLiteral(s, seenPattern, literal);
    }
    return s;
}

// General: as many digits as fit `maxChars` (at most 11, the sign apart), in
// scientific form ("1,23457E+11") when the whole part or the leading zeros do not;
// empty when nothing fits.
QString FormatGeneral(double v, const QLocale& loc, int maxChars = 11)
{
    if (v == 0)
        return QStringLiteral("0");
    const bool neg = v < 0;
    const double a = std::fabs(v);
    const int room = std::min(11, maxChars - (neg ? 1 : 0));
    const QString sign = neg ? QStringLiteral("-") : QString();
    auto trimmed = [&](QString t) {
        if (t.contains(u'.')) {
            while (t.endsWith(u'0'))
                t.chop(1);
            if (t.endsWith(u'.'))
                t.chop(1);
        }
        return t;
    };
    if (room >= 1 && a >= 1e-4 && a < 1e11) {
        const int whole = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 1;
        for (int decimals = std::max(0, room - whole - 1); decimals >= 0; --decimals) {
            QString t = trimmed(QString::number(a, 'f', decimals));
            if (t.size() <= room && t != QLatin1String("0"))
                return sign + t.replace(u'.', loc.decimalPoint());
        }
    }
    // Scientific: a mantissa of up to six digits and a two-digit exponent.
    for (int decimals = 5; decimals >= 0; --decimals) {
        QString t = QString::number(a, 'E', decimals);
        const qsizetype e = t.indexOf(u'E');
        QString mantissa = trimmed(t.left(e)), exponent = t.mid(e + 1);
        const QChar expSign = exponent[0];
        exponent = exponent.mid(1);
        while (exponent.size() > 2 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        t = mantissa.replace(u'.', loc.decimalPoint()) + u'E' + expSign + exponent;
        if (t.size() <= room)
            return sign + t;
    }
    return {};
}

// "# ?/?": the whole part, then the nearest fraction with as many denominator
// digits as the pattern has places (or its fixed denominator).
QString FormatFraction(double v, const Section& s)
{
    const QString& p = s.pattern;
    const qsizetype slash = p.indexOf(u'/');
    const QString left = p.left(slash), right = p.mid(slash + 1);
    const qsizetype space = left.lastIndexOf(u' ');
    const bool hasWhole = space > 0;
    const QString numPlaces = hasWhole ? left.mid(space + 1) : left;
    bool fixed = false;
    const int fixedDen = right.toInt(&fixed);
    const int denPlaces = int(std::clamp<qsizetype>(right.size(), 1, 4));
    const double a = std::fabs(v);
    double whole = hasWhole ? std::floor(a) : 0;
    const double frac = a - whole;
    long long num = 0, den = 1;
    if (fixed && fixedDen > 0) {
        den = fixedDen;
        num = std::llround(frac * den);
    } else {
        long long maxDen = 1;
        for (int i = 0; i < denPlaces; ++i)
            maxDen *= 10;
        --maxDen;
        double best = 2;
        for (long long d = 1; d <= maxDen; ++d) {
            const long long n = std::llround(frac * double(d));
            const double err = std::fabs(frac - double(n) / double(d));
            if (err < best - 1e-12) {
                best = err;
                num = n;
                den = d;
            }
        }
    }
    if (hasWhole && num == den) {
        whole += 1;
        num = 0;
    }
    auto pad = [](const QString& digits, const QString& places, bool left) {
        const qsizetype n = places.count(u'?') + places.count(u'0') + places.count(u'#');
        return digits.size() >= n ? digits : left ? digits.rightJustified(n, u' ') : digits.leftJustified(n, u' ');
    };
    const QString fraction = pad(QString::number(num), numPlaces, true) + u'/' +
                             (fixed ? QString::number(den) : pad(QString::number(den), right, false));
    if (!hasWhole)
        return fraction;
    // The whole part, and the fraction or as many spaces, so that the signs line up.
    const QString wholeText = whole > 0 || num == 0 ? QString::number(whole, 'f', 0) : QString();
    if (num == 0)
        return wholeText + QString(fraction.size() + 1, u' ');
    return wholeText + u' ' + fraction;
}

// One piece of a date pattern: a run of one letter ("mmmm"), an elapsed unit ("[h]"),
// "AM/PM" or a literal character.
struct DateToken {
    QChar letter;  // 0: literal; '[': elapsed; 'a': AM/PM
    qsizetype count = 1;
    QChar unit;  // elapsed: h, m or s; literal: the character
};

std::vector<DateToken> DateTokens(const QString& pattern)
{
    std::vector<DateToken> out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar ch = pattern[i];
        if (ch == kLiteral) {
            if (i + 1 < pattern.size())
                out.push_back({QChar(), 1, pattern[i + 1]});
            i += 2;
        } else if (ch == u'[') {
            const qsizetype end = pattern.indexOf(u']', i);
            if (end < 0 || end == i + 1)
                break;
            out.push_back({u'[', end - i - 1, pattern[i + 1]});
            i = end + 1;
        } else if (QStringView(pattern).mid(i, 5) == QLatin1String("AM/PM")) {
            out.push_back({u'a', 5, {}});
            i += 5;
        } else {
            qsizetype n = 1;
            while (i + n < pattern.size() && pattern[i + n] == ch)
                ++n;
            out.push_back({ch, n, {}});
            i += n;
        }
    }
    return out;
}

QString Capitalized(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// "m" right after an hour or right before seconds (literals between) means minutes.
bool MeansMinutes(const std::vector<DateToken>& tokens, size_t k, const DateToken* previous)
{
    auto isHour = [](const DateToken& t) { return t.letter == u'h' || (t.letter == u'[' && t.unit == u'h'); };
    auto isSecond = [](const DateToken& t) { return t.letter == u's' || (t.letter == u'[' && t.unit == u's'); };
    const qsizetype n = tokens[k].count;
    bool minutes = n <= 2 && previous && isHour(*previous);
    for (size_t j = k + 1; n <= 2 && !minutes && j < tokens.size(); ++j)
        if (!tokens[j].letter.isNull()) {
            minutes = isSecond(tokens[j]);
            break;
        }
    return minutes;
}

// "mmm": in Russian the name's first three letters, with a day or without («5 май»,
// «ноя»), as spreadsheets show it; elsewhere the locale's short name.
QString ShortMonth(int month, const QLocale& names)
{
    if (names.language() == QLocale::Russian)
        return names.standaloneMonthName(month).left(3);
    return names.monthName(month, QLocale::ShortFormat).remove(u'.');
}

// A month by "m" to "mmmmm": a number, a short name, the name, its first letter.
QString MonthText(const QDate& date, qsizetype n, bool withDay, const QLocale& ru)
{
    auto pad = [](int x, qsizetype w) { return QString::number(x).rightJustified(w, u'0'); };
    return n <= 2   ? pad(date.month(), n)
           : n == 3 ? ShortMonth(date.month(), ru)
           : n == 4 ? (withDay ? ru.monthName(date.month()) : Capitalized(ru.standaloneMonthName(date.month())))
                    : ru.standaloneMonthName(date.month()).left(1).toUpper();
}

// A "/" of a date pattern stands for the locale's own separator: "." in Russian.
QChar DateSeparator(const QLocale& names)
{
    for (QChar c : names.dateFormat(QLocale::ShortFormat))
        if (c == u'.' || c == u'/' || c == u'-')
            return c;
    return u'/';
}

// Dates and times; month and day names in `names`' language: a month with its day
// in the genitive («5 марта»), alone in the nominative («Март 2024»).
QString FormatDate(double v, const QString& pattern, const QLocale& names)
{
    if (v < 0 || v > 2958465)
        return QStringLiteral("#####");
    const qint64 total = std::llround(v * 86400);  // to the second, the day rolling over
    const QDate date = QDate(1899, 12, 30).addDays(total / 86400);
    const QTime time = QTime(0, 0).addSecs(int(total % 86400));
    const std::vector<DateToken> tokens = DateTokens(pattern);
    const bool ampm = std::any_of(tokens.begin(), tokens.end(), [](const DateToken& t) { return t.letter == u'a'; });
    const bool withDay = std::any_of(tokens.begin(), tokens.end(),
                                     [](const DateToken& t) { return t.letter == u'd' && t.count <= 2; });
    const QLocale& ru = names;
    QString out;
    const DateToken* previous = nullptr;  // the last token that is not a literal
    for (size_t k = 0; k < tokens.size(); ++k) {
        const DateToken& t = tokens[k];
        const qsizetype n = t.count;
        auto pad = [](int x, qsizetype w) { return QString::number(x).rightJustified(w, u'0'); };
        if (t.letter.isNull()) {
            out += t.unit;
            continue;
        }
        if (t.letter == u'[') {
            const double total = std::floor(v * 86400 + 0.5);
            const double count = t.unit == u'h'   ? std::floor(total / 3600)
                                 : t.unit == u'm' ? std::floor(total / 60)
                                                  : total;
            out += QString::number(count, 'f', 0).rightJustified(std::min<qsizetype>(n, 32), u'0');
        } else if (t.letter == u'a') {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        } else if (t.letter == u'y') {
            out += n <= 2 ? pad(date.year() % 100, 2) : QString::number(date.year());
        } else if (t.letter == u'd') {
            out += n <= 2   ? pad(date.day(), n)
                   : n == 3 ? Capitalized(ru.dayName(date.dayOfWeek(), QLocale::ShortFormat))
                            : ru.dayName(date.dayOfWeek());
        } else if (t.letter == u'm') {
            out += MeansMinutes(tokens, k, previous) ? pad(time.minute(), n) : MonthText(date, n, withDay, ru);
        } else if (t.letter == u'h') {
            int h = time.hour();
            if (ampm)
                h = h % 12 == 0 ? 12 : h % 12;
            out += pad(h, std::min<qsizetype>(n, 2));
        } else if (t.letter == u's') {
            out += pad(time.second(), std::min<qsizetype>(n, 2));
        } else if (t.letter == u'/') {
            out += QString(n, DateSeparator(names));
        } else {
            out += QString(n, t.letter);
        }
        previous = &t;
    }
    return out;
}

// "0.00E+00", "##0.0E+0", "0E-0": the mantissa's places, and the exponent's sign and
// digits; a "#" before the point makes the exponent a multiple of the places there.
QString FormatScientific(double a, const QString& pattern, const QLocale& loc)
{
    const qsizetype e = std::find_if(pattern.cbegin(), pattern.cend(), [](QChar c) { return c == u'E' || c == u'e'; }) -
                        pattern.cbegin();
    const QString mantissa = pattern.left(e), exponent = pattern.mid(e + 1);
    const bool plus = exponent.startsWith(u'+');
    const int expDigits = std::max(1, int(exponent.count(u'0') + exponent.count(u'#') + exponent.count(u'?')));
    const qsizetype dot = mantissa.indexOf(u'.');
    const QString intPart = dot < 0 ? mantissa : mantissa.left(dot),
                  fracPart = dot < 0 ? QString() : mantissa.mid(dot + 1);
    auto places = [](const QString& p) { return int(p.count(u'0') + p.count(u'#') + p.count(u'?')); };
    const int intPlaces = std::max(1, places(intPart)), decimals = std::min(places(fracPart), 30);
    const int minDecimals = int(fracPart.count(u'0'));
    const bool engineering = intPlaces > 1 && intPart.contains(u'#');
    int exp = 0;
    double m = 0;
    for (int pass = 0; pass < 2 && a > 0 && std::isfinite(a); ++pass) {
        const int lead = int(std::floor(std::log10(a)));
        exp = engineering ? int(std::floor(double(lead) / intPlaces)) * intPlaces : lead - (intPlaces - 1);
        if (pass == 1)
            exp += engineering ? intPlaces : 1;  // the mantissa rounded up to the next power
        m = a / std::pow(10.0, exp);
        const double rounded = std::round(m * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
        if (rounded < std::pow(10.0, intPlaces))
            break;
    }
    QString t = QString::number(m, 'f', decimals);
    if (t.contains(u'.')) {
        while (t.size() - t.indexOf(u'.') - 1 > minDecimals && t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    t.replace(u'.', loc.decimalPoint());
    const QString sign = exp < 0 ? QStringLiteral("-") : plus ? QStringLiteral("+") : QString();
    return t + pattern[e] + sign + QString::number(std::abs(exp)).rightJustified(expDigits, u'0');
}

QString FormatPattern(double v, const Section& s, const QLocale& loc)
{
    QString pattern = s.pattern;
    if (s.percent) {
        v *= 100;
        pattern.remove(u'%');
    }
    if (pattern.contains(u'E') || pattern.contains(u'e'))
        return FormatScientific(std::fabs(v), pattern, loc);
    // Trailing commas divide by thousands.
    while (pattern.endsWith(u',')) {
        v /= 1000;
        pattern.chop(1);
    }
    const qsizetype dot = pattern.indexOf(u'.');
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int decimals = int(fracPart.count(u'0') + fracPart.count(u'#') + fracPart.count(u'?'));
    const int minDecimals = int(fracPart.count(u'0'));
    const bool group = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    QString t = QString::number(std::fabs(v), 'f', decimals);
    QString ip = t.section(u'.', 0, 0), fp = t.section(u'.', 1);
    while (fp.size() > minDecimals && fp.endsWith(u'0'))
        fp.chop(1);
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    if (ip.size() < minInt)
        ip.prepend(QString(minInt - ip.size(), u'0'));
    if (group && ip.size() > 3) {
        const QString sep = loc.groupSeparator();
        QString grouped;
        grouped.reserve(ip.size() + ip.size() / 3 * sep.size());
        for (qsizetype i = 0; i < ip.size(); ++i) {
            if (i > 0 && (ip.size() - i) % 3 == 0)
                grouped += sep;
            grouped += ip[i];
        }
        ip = grouped;
    }
    QString out = ip;
    if (!fp.isEmpty() || dot >= 0)
        out += (fp.isEmpty() ? QString() : loc.decimalPoint() + fp);
    // "0.##" with a whole number shows no decimal sign: nothing more to add.
    if (s.percent)
        out += u'%';
    return out;
}

using ParsedCodes = QHash<QString, std::pair<QStringList, std::vector<Section>>>;

// This thread's parsed codes. Not a thread_local object: MinGW's threads destroy such an
// object after its storage is freed, and the heap broke as a report's threads ended.
// Each thread that formats keeps its own for the life of the process instead.
ParsedCodes& ThisThreadsCodes()
{
    thread_local ParsedCodes* mine = nullptr;
    if (!mine) {
        static std::mutex m;
        static auto* const all = new std::deque<ParsedCodes>;  // reachable, not leaked
        const std::lock_guard lock(m);
        mine = &all->emplace_back();
    }
    return *mine;
}

// A code's sections, read once per thread: a sheet's cells and a column of TEXT
// formulas repeat a few codes. Good until the next call.
const std::pair<QStringList, std::vector<Section>>& Parsed(const QString& code)
{
    ParsedCodes& known = ThisThreadsCodes();
    if (const auto it = known.constFind(code); it != known.constEnd())
        return *it;
    constexpr qsizetype kKept = 512;
    if (known.size() >= kKept)
        known.clear();
    std::pair<QStringList, std::vector<Section>> p{SplitSections(code), {}};
    for (const QString& sec : p.first)
        p.second.push_back(Parse(sec));
    return *known.emplace(code, std::move(p));
}

}  // namespace

// The fill character repeated where the code put it, so that the text is `width`
// characters long; none without a width.
QString Filled(QString text, QChar fill, int width)
{
    const qsizetype at = text.indexOf(kFill);
    if (at < 0)
        return text;
    text.remove(at, 1);
    text.remove(kFill);
    if (width > text.size() && !fill.isNull())
        text.insert(at, QString(width - text.size(), fill));
    return text;
}

QString FormatNumber(double value, const QString& formatCode, uint32_t* color, int maxChars, int fillTo)
{
    const QLocale loc;
    const QString code = formatCode.trimmed();
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return FormatGeneral(value, loc, maxChars);
    const auto& [sections, parsed] = Parsed(code);
    int chosen = 0;
    bool negativeSection = false;
    if (!parsed[0].condOp.isEmpty()) {
        // "[>=100]0;[<0]-0;0": the first section whose condition holds, else the last.
        chosen = -1;
        for (int i = 0; i < int(parsed.size()) && i < 2 && chosen < 0; ++i)
            if (!parsed[i].condOp.isEmpty() && Holds(parsed[i], value))
                chosen = i;
        if (chosen < 0)
            chosen = parsed.size() >= 3 ? 2 : parsed.size() == 2 && parsed[1].condOp.isEmpty() ? 1 : -1;
        if (chosen < 0)
            return QString(4, u'#');
        // A section for negative numbers only ("[<0]", "[<=0]") shows them without the sign.
        const bool negativeOnly = parsed[0].condValue == 0 &&
                                  (parsed[0].condOp == QLatin1String("<") || parsed[0].condOp == QLatin1String("<="));
        negativeSection = value < 0 && (chosen > 0 || negativeOnly);
    } else if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        chosen = 1;
        negativeSection = true;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        chosen = 2;
    }
    const QString& sectionCode = sections[chosen];
    const Section& s = parsed[chosen];
    if (color && s.color)
        *color = *s.color;
    // The section without its leading "[…]" (a colour or a condition).
    QString bare = sectionCode;
    if (const qsizetype close = bare.indexOf(u']'); bare.startsWith(u'[') && close > 0)
        bare.remove(0, close + 1);
    if (bare.trimmed().compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
        const double v = negativeSection ? std::fabs(value) : value;
        return Filled(s.prefix + FormatGeneral(v, loc, maxChars) + s.suffix, s.fill, fillTo);
    }
    if (s.isDate)
        return Filled(s.prefix + FormatDate(value, s.pattern, s.names.value_or(QLocale())) + s.suffix, s.fill, fillTo);
    if (s.text || s.pattern.isEmpty())
        return Filled(s.prefix + (s.text ? FormatGeneral(value, loc) : QString()) + s.suffix, s.fill, fillTo);
    const double v = negativeSection ? std::fabs(value) : value;
    QString body = s.pattern.contains(u'/') ? FormatFraction(v, s) : FormatPattern(v, s, loc);
    const bool minus = !negativeSection && v < 0 &&
                       std::any_of(body.cbegin(), body.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return Filled((minus ? QStringLiteral("-") : QString()) + s.prefix + body + s.suffix, s.fill, fillTo);
}

QString FormatText(const QString& text, const QString& formatCode, uint32_t* color)
{
    const QStringList sections = SplitSections(formatCode.trimmed());
    // The fourth section is for texts; a single one with "@" is too.
    const QString* code = sections.size() >= 4 ? sections.data() + 3 : nullptr;
    if (!code && sections.size() == 1 && Parse(sections[0]).text)
        code = sections.data();
    if (!code)
        return text;
    const Section s = Parse(*code);
    if (color && s.color)
        *color = *s.color;
    return Filled(s.prefix + (s.text ? text : QString()) + s.suffix, s.fill, 0);
}

}  // namespace pdf
