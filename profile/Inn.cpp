#include "profile/Inn.h"

#include <array>

namespace {

constexpr std::array<int, 11> kW12{3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
// W10 and W11 are the tails of W12.
constexpr const int* kW11 = kW12.data() + 1;
constexpr const int* kW10 = kW12.data() + 2;

int CheckDigit(const QString& t, const int* weights, int n)
{
    int s = 0;
    for (int i = 0; i < n; ++i)
        s += weights[i] * (t[i].unicode() - u'0');
    return s % 11 % 10;
}

int Digit(const QString& t, int i) { return t[i].unicode() - u'0'; }

}  // namespace

bool CheckInn(const QString& text)
{
    const int n = text.size();
    if (n != 10 && n != 12)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    if (n == 10)
        return CheckDigit(text, kW10, 9) == Digit(text, 9);
    return CheckDigit(text, kW11, 10) == Digit(text, 10) && CheckDigit(text, kW12.data(), 11) == Digit(text, 11);
}

QString StripSpaces(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}
