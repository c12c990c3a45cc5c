#pragma once
#include <QString>

// True for ten or twelve ASCII digits whose check digits are right.
bool CheckInn(const QString& text);

// The text with every space (code 32) removed; tabs and non-breaking spaces stay.
QString StripSpaces(const QString& text);
