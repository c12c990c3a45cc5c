#include "tools/pftool/Indicators.h"

#include "profile/ClassLayout.h"
#include "profile/Win1251.h"
#include "tools/pftool/Summary.h"

namespace {

std::optional<double> Ratio(double a, double b, double scale = 1)
{
    if (b == 0)
        return std::nullopt;
    return a * scale / b;
}

}  // namespace

const std::array<IndicatorDef, IndicatorCount> kIndicators{{
    {"Кч", 2},
    {"Кс", 2},
    {"Кт", 2},
    {"Вредные РМ, %", 1},
    {"Работники на вредных РМ, %", 1},
    {"Женщины на вредных РМ, %", 1},
    {"До 18 лет на вредных РМ, %", 1},
    {"Инвалиды на вредных РМ, %", 1},
    {"Затраты на работника, тыс. руб.", 3},
}};

void IndicatorCounts::add(const IndicatorCounts& o)
{
    headcount += o.headcount;
    injured += o.injured;
    fatal += o.fatal;
    manDays += o.manDays;
    money += o.money;
    for (int r = 0; r < RowCount; ++r) {
        assessed[r] += o.assessed[r];
        harmful[r] += o.harmful[r];
    }
}

IndicatorCounts CountsOf(const TProfileRec& rec)
{
    IndicatorCounts c;
    c.headcount = rec.Srsp;
    c.injured = rec.Den1;
    c.fatal = rec.Den1Dead;
    c.manDays = rec.Dney;
    c.money = ReadAmount(GetText(rec.Sredstv)).value_or(0.0);
    for (int b = 0; b < kClassCount; ++b)
        for (int r = 0; r < IndicatorCounts::RowCount; ++r) {
            const double v = rec.Classes[b].Total[r];
            c.assessed[r] += v;
            if (b >= kFirstHarmfulClass)
                c.harmful[r] += v;
        }
    return c;
}

std::optional<double> IndicatorValue(Indicator i, const IndicatorCounts& c)
{
    switch (i) {
    case Kch: return Ratio(c.injured, c.headcount, 1000);
    case Ks: return Ratio(c.fatal, c.headcount, 1000);
    case Kt: return Ratio(c.manDays, c.injured);
    case HarmfulPlaces:
    case HarmfulWorkers:
    case HarmfulWomen:
    case HarmfulMinors:
    case HarmfulDisabled: {
        const int r = i - HarmfulPlaces;
        return Ratio(c.harmful[r], c.assessed[r], 100);
    }
    case MoneyPerWorker: return Ratio(c.money, c.headcount);
    case IndicatorCount: break;
    }
    return std::nullopt;
}

QString RatioFormula(const QString& a, const QString& b, const char* scale)
{
    return QStringLiteral("IF(%2=0,\"\",%1%3/%2)").arg(a, b, QLatin1String(scale));
}
