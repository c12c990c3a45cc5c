// Dates and times as serial numbers: days since 30 December 1899, the time of day
// as the fraction. TODAY and NOW are the moment of the save, never the clock.
#include "FormulaEngine.h"

#include <cmath>

namespace xlsx::calc {

namespace {

Operand FnDate(Engine& en, const Frame& fr, const Args& args)
{
    double a[3] = {0, 0, 0};
    Value err;
    if (!Numbers(en, fr, args, a, err))
        return V(err);
    double y = std::trunc(a[0]);
    if (y >= 0 && y < 1900)
        y += 1900;
    const double months = y * 12 + std::trunc(a[1]) - 1, days = std::trunc(a[2]);
    if (y < 0 || y > 9999 || std::fabs(months) > 2e5 || std::fabs(days) > 4e6)
        return V(Err(kNum));
    const int yy = int(std::floor(months / 12)), mm = int(months - yy * 12.0) + 1;
    const QDate d = QDate(yy, mm, 1).addDays(qint64(days) - 1);
    const qint64 serial = kEpoch.daysTo(d);
    if (!d.isValid() || serial < 0 || d.year() > 9999)
        return V(Err(kNum));
    return V(Num(double(serial)));
}

// YEAR, MONTH, DAY: 0, 1, 2.
template <int Which>
Operand FnDatePart(Engine& en, const Frame& fr, const Args& args)
{
    double serial = 0;
    Value err;
    if (!Numbers(en, fr, args, &serial, err))
        return V(err);
    if (serial < 0 || serial > 2958465)
        return V(Err(kNum));
    const QDate d = kEpoch.addDays(qint64(std::floor(serial)));
    return V(Num(Which == 0 ? d.year() : Which == 1 ? d.month() : d.day()));
}

Operand FnToday(Engine& en, const Frame&, const Args&) { return V(Num(double(kEpoch.daysTo(en.today)))); }

const FunctionInfo kTable[] = {
    {"DATE", 3, 3, FnDate},
    {"YEAR", 1, 1, FnDatePart<0>},
    {"MONTH", 1, 1, FnDatePart<1>},
    {"DAY", 1, 1, FnDatePart<2>},
    {"TODAY", 0, 0, FnToday},
};

}  // namespace

const std::span<const FunctionInfo> kDateFunctions(kTable);

}  // namespace xlsx::calc
