#pragma once
// Windows-1251 both ways, byte for byte as Windows converts.

#include "profile/ProfileRec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>

// As Windows writes it with best fit: a character outside the code page becomes its
// look-alike where Windows has one ("é" → "e", "Ａ" → "A"), otherwise "?". A letter
// followed by combining marks is composed first, so "И" + U+0306 is "Й".
QByteArray ToWin1251(QStringView text);
QString FromWin1251(QByteArrayView bytes);

// Converts, cuts to the field's width and stores length and text. The bytes after
// the text stay as they are.
template <int N>
void SetText(ShortString<N>& field, QStringView text)
{
    const QByteArray bytes = ToWin1251(text);
    const int n = std::min<int>(bytes.size(), N);
    field.len = static_cast<uint8_t>(n);
    std::memcpy(field.text, bytes.constData(), n);
}

// A length byte above the width reads as the width: never text from outside the field.
template <int N>
int TextLength(const ShortString<N>& field)
{
    return std::min<int>(field.len, N);
}

template <int N>
QString GetText(const ShortString<N>& field)
{
    return FromWin1251(QByteArrayView(field.text, TextLength(field)));
}

// "ОРГЛИСТ" as the Windows-1251 bytes, whatever the system's code page.
QByteArrayView SignatureBytes();

template <int N>
bool HasSignature(const ShortString<N>& field)
{
    return field.len == SignatureBytes().size() && QByteArrayView(field.text, field.len) == SignatureBytes();
}
