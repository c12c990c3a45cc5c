#pragma once
// The standard indicators of labour protection: computed from one profile's counts,
// or from the counts of a district or a region summed (never averaged from rows).

#include "profile/ProfileRec.h"

#include <QString>

#include <array>
#include <optional>

// The harmful and dangerous classes: 3.1 (the third block), 3.2, 3.3, 3.4 and 4.
inline constexpr int kFirstHarmfulClass = 2;

// What the indicators are computed from; a total adds these up.
struct IndicatorCounts {
    enum Row { Places, Workers, Women, Minors, Disabled, RowCount };  // a class block's rows
    double headcount = 0;                                             // average headcount
    double injured = 0;                                               // injured with a loss of one working day or more
    double fatal = 0;
    double manDays = 0;                       // man-days of incapacity
    double money = 0;                         // spent on labour protection, thousand roubles
    std::array<double, RowCount> assessed{};  // all assessed workplaces, classes 1 to 4
    std::array<double, RowCount> harmful{};   // of them harmful and dangerous: 3.1–3.4 and 4

    void add(const IndicatorCounts& o);
};

IndicatorCounts CountsOf(const TProfileRec& rec);

enum Indicator {
    Kch,             // frequency: injured × 1000 ÷ headcount
    Ks,              // fatal frequency: fatal × 1000 ÷ headcount
    Kt,              // severity: man-days ÷ injured
    HarmfulPlaces,   // % of assessed workplaces in harmful and dangerous classes
    HarmfulWorkers,  // % of the workers on assessed workplaces employed on those
    HarmfulWomen,
    HarmfulMinors,
    HarmfulDisabled,
    MoneyPerWorker,  // thousand roubles ÷ headcount
    IndicatorCount
};

struct IndicatorDef {
    const char* header;  // the column's header in the tables
    int decimals;        // digits after the decimal sign when shown
};
extern const std::array<IndicatorDef, IndicatorCount> kIndicators;

// The indicator's value; nothing where it would divide by zero.
std::optional<double> IndicatorValue(Indicator i, const IndicatorCounts& c);
// The same ratio as a spreadsheet formula over cells: `a``scale` ÷ `b`, empty where `b` is 0.
QString RatioFormula(const QString& a, const QString& b, const char* scale = "");
