#include "report/xlsx/Numbers.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace xlsx {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<double> ReadNumber(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Qt's conversions of numbers to text are those of the C locale, whatever the
// process's.
QByteArray WriteNumber(double value) { return QByteArray::number(value, 'g', QLocale::FloatingPointShortest); }

QByteArray WriteNumber(double value, int digits) { return QByteArray::number(value, 'g', digits); }

}  // namespace xlsx
