#pragma once
// Two sets of profiles matched by INN and period: who handed in last time and not
// this time, who is new, and whose Кч, Кт or share of harmful workplaces changed by
// more than a threshold, grouped by district.

#include "base/Error.h"
#include "profile/ProfileRec.h"
#include "tools/pftool/Indicators.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// What of a profile the comparison needs; the record itself is not kept.
struct CompareProfile {
    QString file;
    QString inn;        // as stored, without surrounding spaces
    QString name;       // form and name, "ООО Ромашка"
    int district = -1;  // place in the district list; −1: none
    int period = 0;     // 0 "1 полугодие", 1 "Годовой"
    int year = 0;
    IndicatorCounts counts;
};
CompareProfile CompareProfileOf(const QString& file, const TProfileRec& rec);

struct CompareSet {
    std::vector<CompareProfile> profiles;  // in input order
};

// The indicators whose change is looked at.
inline constexpr Indicator kComparedIndicators[] = {Kch, Kt, HarmfulPlaces};

struct Difference {
    enum Kind { Missing, New, Changed };
    Kind kind;
    std::optional<CompareProfile> before, after;  // Missing: before; New: after; Changed: both
    QList<Indicator> changed;                     // Changed: beyond the threshold
};

// A second profile of one INN and period in one set; the first one is compared.
struct Duplicate {
    QString file, first, inn, period;
};

struct Comparison {
    std::vector<Difference> differences;  // by district (list order, none last), then kind, then input order
    std::vector<Duplicate> duplicates;
    int count(Difference::Kind k) const;
};

// `threshold` as a fraction: 0.25 is a change of more than 25 % of the old value.
// A rise from zero is beyond any threshold; an indicator either side lacks (its
// divisor is zero) is not compared.
Comparison CompareSets(const CompareSet& before, const CompareSet& after, double threshold);

// Whether an indicator moved from `a` to `b` by more than `threshold`.
bool ChangedBeyond(std::optional<double> a, std::optional<double> b, double threshold);

// The readable form, by district; the CSV for Russian Excel (UTF-8 with a BOM, ";",
// CRLF); the same table as a workbook.
QString ComparisonText(const Comparison& c);
QByteArray ComparisonCsv(const Comparison& c);
std::optional<Error> WriteComparisonXlsx(const Comparison& c, const QString& path);
