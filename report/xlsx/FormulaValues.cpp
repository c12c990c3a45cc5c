// Values as formulas read them: coercion between numbers, texts and booleans, order
// and rounding as spreadsheets have them.
#include "report/xlsx/FormulaEngine.h"

#include "report/xlsx/Numbers.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace xlsx::calc {

Value FromCell(const CellValue& c)
{
    switch (c.kind) {
    case CellValue::Number: return Num(c.number);
    case CellValue::Text: return Str(c.text);
    case CellValue::Bool: return Boolean(c.number != 0);
    case CellValue::ErrorValue: return {Value::Error, 0, c.text};
    case CellValue::Empty: break;
    }
    return {};
}

CellValue ToCell(const Value& v)
{
    CellValue c;
    switch (v.kind) {
    case Value::Empty: c.kind = CellValue::Number; break;  // "=A1" of an empty A1 shows 0
    case Value::Number:
        c.kind = CellValue::Number;
        c.number = v.n;
        break;
    case Value::Text:
        c.kind = CellValue::Text;
        c.text = v.s;
        break;
    case Value::Bool:
        c.kind = CellValue::Bool;
        c.number = v.n;
        break;
    case Value::Error:
        c.kind = CellValue::ErrorValue;
        c.text = v.s;
        break;
    }
    return c;
}

double FromChars(const std::string& s, bool& ok)
{
    const std::optional<double> v = ReadNumber(s);
    ok = v.has_value();
    return v.value_or(0);
}

// A text as arithmetic reads it: "490", " 7 ", "1,5", "1e3", "50%", "15.03.2023".
std::optional<double> ParseNumberText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Whole numbers of up to 15 digits, the commonest, are exact without the pattern.
    if (t.size() <= 15 && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        double v = 0;
        for (QChar c : t)
            v = v * 10 + (c.unicode() - u'0');
        return v;
    }
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)(\\d+(?:[.,]\\d*)?|[.,]\\d+)(?:[eE]([+-]?\\d{1,3}))?(%?)$"));
    if (const auto m = number.match(t); m.hasMatch()) {
        std::string s = (m.captured(1) + m.captured(2)).toStdString();
        std::replace(s.begin(), s.end(), ',', '.');
        if (!s.empty() && s[0] == '+')
            s.erase(0, 1);
        if (m.capturedLength(3))
            s += 'e' + m.captured(3).toStdString();
        bool ok = false;
        double v = FromChars(s, ok);
        if (!ok)
            return std::nullopt;
        return m.capturedLength(4) ? v / 100 : v;
    }
    return ParseDateTimeText(t);
}

namespace {

// "мар", "марта", "March": the month a name begins with, 0 for none.
int MonthOfName(const QString& name)
{
    static const char* const prefixes[] = {"янв", "фев", "мар", "апр", "ма",  "июн", "июл", "авг",
                                           "сен", "окт", "ноя", "дек", "jan", "feb", "mar", "apr",
                                           "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString lower = name.toLower();
    if (lower.size() < 3)
        return 0;
    for (int i = 0; i < 24; ++i) {
        const QString p = QString::fromUtf8(prefixes[i]);
        if (i == 4 ? (lower == QStringLiteral("май") || lower == QStringLiteral("мая")) : lower.startsWith(p))
            return i % 12 + 1;
    }
    return 0;
}

}  // namespace

std::optional<double> ParseDateTimeText(const QString& text)
{
    // A date ("15.03.2023", "2023-03-15", "15/03/23", "5 марта 2024", "5-Mar-2024"), a
    // time ("10:30", "10:30:15", "2:30 PM"), or both.
    static const QRegularExpression whole(
        QStringLiteral("^(?:(\\d{1,2})[./](\\d{1,2})[./](\\d{2}|\\d{4})|(\\d{4})-(\\d{1,2})-(\\d{1,2})|"
                       "(\\d{1,2})[ -](\\p{L}+)\\.?[ -](\\d{2}|\\d{4}))?"
                       "(?:(?<=\\d)(?:\\s+|T))?"
                       "(?:(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}(?:[.,]\\d+)?))?\\s*([AaPp][Mm])?)?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString t = text.trimmed();
    // Every form begins with a digit.
    if (t.isEmpty() || !t[0].isDigit())
        return std::nullopt;
    const auto m = whole.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    double serial = 0;
    const bool hasDate = m.capturedLength(1) || m.capturedLength(4) || m.capturedLength(7);
    if (hasDate) {
        int y = 0, mo = 0, d = 0;
        qsizetype yearLength = 4;
        if (m.capturedLength(1)) {
            d = m.captured(1).toInt(), mo = m.captured(2).toInt(), y = m.captured(3).toInt();
            yearLength = m.capturedLength(3);
        } else if (m.capturedLength(4)) {
            y = m.captured(4).toInt(), mo = m.captured(5).toInt(), d = m.captured(6).toInt();
        } else {
            d = m.captured(7).toInt(), mo = MonthOfName(m.captured(8)), y = m.captured(9).toInt();
            yearLength = m.capturedLength(9);
        }
        if (yearLength == 2)
            y += y < 30 ? 2000 : 1900;
        const QDate date(y, mo, d);
        if (!date.isValid() || date < kEpoch)
            return std::nullopt;
        serial = double(kEpoch.daysTo(date));
    }
    if (m.capturedLength(10)) {
        int h = m.captured(10).toInt();
        const int mi = m.captured(11).toInt();
        QString secText = m.captured(12);
        secText.replace(u',', u'.');
        const double sec = secText.isEmpty() ? 0 : secText.toDouble();
        if (m.capturedLength(13)) {
            if (h < 1 || h > 12)
                return std::nullopt;
            h = h % 12 + (m.captured(13).toUpper() == QLatin1String("PM") ? 12 : 0);
        }
        if (mi > 59 || sec >= 60 || (hasDate && h > 23) || h > 9999)
            return std::nullopt;
        serial += (h * 3600.0 + mi * 60.0 + sec) / 86400;
    } else if (!hasDate) {
        return std::nullopt;
    }
    return serial;
}

QString IndexKey(const Value& v)
{
    if (v.kind == Value::Text)
        return u't' + v.s.toCaseFolded();
    if (v.kind == Value::Bool)
        return v.n ? QStringLiteral("b1") : QStringLiteral("b0");
    // A whole number below 1e13 is its digits, as 13 significant ones write it.
    if (v.n == std::trunc(v.n) && std::fabs(v.n) < 1e13)
        return u'n' + QString::number(qint64(v.n));
    return u'n' + QString::number(v.n, 'g', 13);
}

// A number as a spreadsheet shows it in text: up to 15 significant digits, the
// locale's decimal sign.
QString NumberText(double v)
{
    char buf[64];
    std::to_chars_result r{};
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    else
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, r.ptr - buf);
    s.replace(u'e', u'E');
    s.replace(u'.', QLocale().decimalPoint());
    return s;
}

QString BoolText(bool b) { return b ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ"); }

Value AsNumber(const Value& v)
{
    switch (v.kind) {
    case Value::Empty: return Num(0);
    case Value::Number: return v;
    case Value::Bool: return Num(v.n);
    case Value::Error: return v;
    case Value::Text:
        if (auto n = ParseNumberText(v.s))
            return Num(*n);
        return Err(kValueErr);
    }
    return Err(kValueErr);
}

Value AsText(const Value& v)
{
    switch (v.kind) {
    case Value::Empty: return Str({});
    case Value::Number: return Str(NumberText(v.n));
    case Value::Bool: return Str(BoolText(v.n != 0));
    case Value::Text:
    case Value::Error: return v;
    }
    return v;
}

Value AsBool(const Value& v)
{
    switch (v.kind) {
    case Value::Empty: return Boolean(false);
    case Value::Number:
    case Value::Bool: return Boolean(v.n != 0);
    case Value::Error: return v;
    case Value::Text:
        if (v.s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
            v.s.compare(BoolText(true), Qt::CaseInsensitive) == 0)
            return Boolean(true);
        if (v.s.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 ||
            v.s.compare(BoolText(false), Qt::CaseInsensitive) == 0)
            return Boolean(false);
        return Err(kValueErr);
    }
    return Err(kValueErr);
}

bool NearlyEqual(double a, double b)
{
    return a == b || std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * 0x1p-48;
}

// −1, 0, 1 as spreadsheets order values: numbers, then texts (without case), then booleans.
int Order(const Value& a, const Value& b)
{
    auto rank = [](const Value& v) { return v.kind == Value::Number ? 0 : v.kind == Value::Text ? 1 : 2; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b) ? -1 : 1;
    if (a.kind == Value::Text) {
        const int c = a.s.compare(b.s, Qt::CaseInsensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (NearlyEqual(a.n, b.n))
        return 0;
    return a.n < b.n ? -1 : 1;
}

// Rounds to `digits` decimals on the number's 15 significant digits, as a spreadsheet
// does (ROUND(1.005;2) is 1.01). Mode: 0 half away from zero, 1 away from zero, 2 toward zero.
double RoundDecimal(double x, int digits, int mode)
{
    if (!std::isfinite(x) || x == 0)
        return x;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    const std::string s(buf, r.ptr);  // d.ddddddddddddddde±x
    const size_t e = s.find('e');
    std::string d = s.substr(0, 1) + s.substr(2, e - 2);  // 15 digits
    const int exp10 = std::stoi(s.substr(e + 1));
    const long keep = long(exp10) + 1 + digits;  // digits kept from the first
    if (keep >= long(d.size()))
        return x;
    bool up = false;
    if (mode == 0)
        up = keep >= 0 && d[size_t(keep)] >= '5';
    else if (mode == 1)
        up = keep < 0 || d.find_first_not_of('0', size_t(keep)) != std::string::npos;
    long long k = 0;
    for (long i = 0; i < keep; ++i)
        k = k * 10 + (d[size_t(i)] - '0');
    if (up)
        ++k;
    bool ok = false;
    const double v = FromChars(std::to_string(k) + "e" + std::to_string(-digits), ok);
    return ok ? std::copysign(v, x) : x;
}

}  // namespace xlsx::calc
