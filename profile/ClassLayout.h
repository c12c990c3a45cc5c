#pragma once
// The seven classes of working conditions and the 70 count edits derived from them.
// The window builds, names and lays out the edits from this table; the record
// conversions and the report walk it as well.

#include <QString>
#include <array>

struct WorkClass {
    const char* label;  // "1", "2", "3.1" … as the window and the report show it
    int group;          // 14, 15, 16: part of the edit names
    const char* code;   // "1", "2", "3_1" …: part of the edit names
    int page;           // which of the window's four count pages holds it
};

inline constexpr std::array<WorkClass, 7> kWorkClasses{{
    {"1", 14, "1", 0},
    {"2", 15, "2", 0},
    {"3.1", 16, "3_1", 1},
    {"3.2", 16, "3_2", 1},
    {"3.3", 16, "3_3", 2},
    {"3.4", 16, "3_4", 2},
    {"4", 16, "4", 3},
}};

// Rows of a block: workplaces, workers, women, under 18, disabled.
inline constexpr std::array<const char*, 5> kCountRowLetters{"M", "W", "J", "18", "I"};

enum CountColumn { ColTotal = 0, ColInPeriod = 1 };  // "ВСЕГО", "В ОТЧЕТНОМ ПЕРИОДЕ"
inline constexpr std::array<const char*, 2> kCountColumnCodes{"V", "OP"};

// EdN14M1V, EdN16I3_2OP …
inline QString CountEditName(int cls, int column, int row)
{
    const WorkClass& c = kWorkClasses[cls];
    return QStringLiteral("EdN%1%2%3%4")
        .arg(c.group)
        .arg(QLatin1String(kCountRowLetters[row]), QLatin1String(c.code), QLatin1String(kCountColumnCodes[column]));
}
