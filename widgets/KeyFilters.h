#pragma once
// Character filters of the main window's fields. Each takes the field's text as it
// stands and the typed character, and returns the character to insert: the same
// one, a replacement, or QChar() (code 0) to discard it. Backspace arrives as code 8.
// Typed and pasted text both go through them, one character at a time.

#include <QChar>
#include <QString>

inline constexpr char16_t kBackspace = 8;
inline constexpr char16_t kTab = 9;
inline constexpr char16_t kEnter = 13;

// Digits and Backspace: the count, headcount, injury and year fields.
QChar DigitKey(const QString& text, QChar key);
// Digits only, Backspace refused: the INN.
QChar InnKey(const QString& text, QChar key);
// Digits, Backspace and one decimal comma; a full stop enters as the comma.
QChar MoneyKey(const QString& text, QChar key);
// Everything but the nine characters a file name cannot hold.
QChar NameKey(const QString& text, QChar key);
// Everything while `open` (its radio group on "Да"), nothing otherwise.
QChar GovernedKey(bool open, QChar key);
// Only Enter and Tab: boxes whose text is chosen from a list.
QChar ListOnlyKey(QChar key);
