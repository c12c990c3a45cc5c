#pragma once
// Windows-1251, our own table, both ways.

#include "ProfileRec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>

// A character outside the code page becomes the base letter of its Unicode
// decomposition when the code page has it ("é" → "e"), otherwise "?".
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
    return field.len == SignatureBytes().size() &&
           QByteArrayView(field.text, field.len) == SignatureBytes();
}
