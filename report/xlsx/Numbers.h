#pragma once
// Numbers as files hold them: a point for the decimal sign, whatever the
// process's locale. The application object sets the C library's locale from the
// environment, where Russian settings take a comma, so strtod, printf's %g and
// pugixml's as_double() and set(double) must not touch a file's numbers.
#include <QByteArray>

#include <optional>
#include <string_view>

namespace xlsx {

// "25.5", " -1E-3 ", "+7": the whole text (blanks around it aside) as one finite
// number; anything else gives nothing.
std::optional<double> ReadNumber(std::string_view text);

// The shortest text that reads back as the same number ("0.787", "1e+20"), or
// with at most `digits` significant digits.
QByteArray WriteNumber(double value);
QByteArray WriteNumber(double value, int digits);

}  // namespace xlsx
