// Dates and times as serial numbers: days since 30 December 1899, the time of day
// as the fraction. TODAY and NOW are the moment of the save, never the clock.
#include "report/xlsx/FormulaEngine.h"

#include <QTime>

#include <cmath>

namespace xlsx::calc {

namespace {

// Each worksheet function here is a handler that takes the engine, a frame and the unevaluated
// arguments, and returns a number or an error value as an operand. Arguments are evaluated inside
// the handler, through Numbers, DateArg, OptNumber or the engine itself, and the first failure
// ends the call with its error. Work is then done on QDate values or whole-day serials counted
// from kEpoch, and the result is turned back into a serial or a plain count. DATE also carries
// surplus months and days over, so DATE(2024,14,1) is 1 February 2025. The table at the end ties
// the names to the handlers.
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
    // Rounding down drops the time of day, so 45292.75 is still 1 January 2024.
    const QDate d = kEpoch.addDays(qint64(std::floor(serial)));
    return V(Num(Which == 0 ? d.year() : Which == 1 ? d.month() : d.day()));
}

// The difference of two dates is a whole number, so the result has no time part; FnNow adds that.
Operand FnToday(Engine& en, const Frame&, const Args&) { return V(Num(double(kEpoch.daysTo(en.today)))); }

constexpr double kMaxSerial = 2958465;  // 31 December 9999

// A serial number as a date: its whole days; none before the epoch or after 9999.
std::optional<QDate> DateOf(double serial)
{
    // The range is tested in its negated form so that a NaN, for which both comparisons are false,
    // is turned away too. The added 0.99999 lets the last day carry a time of day.
    if (!(serial >= 0 && serial <= kMaxSerial + 0.99999))
        return std::nullopt;
    return kEpoch.addDays(qint64(std::floor(serial)));
}

double SerialOf(const QDate& d) { return double(kEpoch.daysTo(d)); }

// Argument i as a date (a serial number or a text that reads as one); `err` otherwise.
std::optional<QDate> DateArg(Engine& en, const Frame& fr, const Args& args, size_t i, Value& err)
{
    // `err` is written only on failure. Handlers with two dates read the second one only when the
    // first succeeded, so the first error is the one returned.
    const Value v = AsNumber(en.scalar(fr, args[i]));
    if (v.kind == Value::Error) {
        err = v;
        return std::nullopt;
    }
    auto d = DateOf(v.n);
    if (!d)
        err = Err(kNum);
    return d;
}

Operand FnNow(Engine& en, const Frame&, const Args&)
{
    // Seconds since midnight over the 86400 of a day give the fraction: 18:00 is 64800 / 86400 =
    // 0.75.
    return V(Num(SerialOf(en.today) + double(QTime(0, 0).secsTo(en.now)) / 86400));
}

// DATEVALUE and TIMEVALUE: the date part or the time part of a text.
template <bool Date>
Operand FnValueOf(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = en.scalar(fr, args[0]);
    if (t.kind == Value::Error)
        return V(t);
    // A number is refused here rather than converted, unlike in DateArg; only text is parsed.
    if (t.kind != Value::Text)
        return V(Err(kValueErr));
    const auto v = ParseDateTimeText(t.s);
    if (!v)
        return V(Err(kValueErr));
    // The parsed text is one serial that may hold both parts: 45292.75 gives 45292 for the date
    // and 0.75 for the time.
    const double whole = std::floor(*v);
    return V(Num(Date ? whole : *v - whole));
}

Operand FnTime(Engine& en, const Frame& fr, const Args& args)
{
    double a[3] = {0, 0, 0};
    Value err;
    if (!Numbers(en, fr, args, a, err))
        return V(err);
    // Each part loses its fraction before the sum, so 1.5 hours count as 1 hour, not as 90
    // minutes.
    for (double& x : a)
        x = std::trunc(x);
    if (a[0] > 32767 || a[1] > 32767 || a[2] > 32767)
        return V(Err(kNum));
    // Only the total has to be zero or more, so a negative part may borrow from a larger one:
    // TIME(1,-30,0) is 3600 - 1800 = 1800 seconds.
    const double secs = a[0] * 3600 + a[1] * 60 + a[2];
    if (secs < 0)
        return V(Err(kNum));
    // Whole days are dropped, which keeps the result below 1: 25 hours are 90000 seconds, leaving
    // 3600, or 1/24.
    return V(Num(std::fmod(secs, 86400) / 86400));
}

// HOUR, MINUTE, SECOND: 0, 1, 2; of the time rounded to the second.
template <int Which>
Operand FnTimePart(Engine& en, const Frame& fr, const Args& args)
{
    double serial = 0;
    Value err;
    if (!Numbers(en, fr, args, &serial, err))
        return V(err);
    if (serial < 0 || serial > kMaxSerial + 1)
        return V(Err(kNum));
    // Rounding comes before the split into parts, or a time stored slightly too low would read as
    // the second before. A fraction such as 0.999999 rounds up to 86400 seconds, and the outer
    // fmod turns that into 0, so the hour is never 24.
    const double secs = std::fmod(std::round((serial - std::floor(serial)) * 86400), 86400);
    // With 3725 seconds the parts are 1 hour, 62 % 60 = 2 minutes and 5 seconds.
    const double part = Which == 0   ? std::floor(secs / 3600)
                        : Which == 1 ? std::fmod(std::floor(secs / 60), 60)
                                     : std::fmod(secs, 60);
    return V(Num(part));
}

// The day of the week counted as WEEKDAY's type says: 1 (Sunday 1), 2 (Monday 1),
// 3 (Monday 0), 11 to 17 (Monday … Sunday 1); 0 for a type there is none of.
int Weekday(const QDate& d, int type)
{
    const int iso = d.dayOfWeek();  // Monday 1 … Sunday 7
    // Sunday's 7 wraps to 0 and becomes 1, Monday becomes 2 and Saturday 7.
    if (type == 1 || type == 17)
        return iso % 7 + 1;
    if (type == 2 || type == 11)
        return iso;
    if (type == 3)
        return iso - 1;
    // The first day of the week has the ISO number type - 10. For type 12 Tuesday gives (2 - 2 +
    // 7) % 7 + 1 = 1 and Monday (1 - 2 + 7) % 7 + 1 = 7. Adding 7 keeps the left side of % from
    // going negative.
    if (type >= 12 && type <= 16)  // the week starts on Tuesday … Saturday
        return (iso - (type - 10) + 7) % 7 + 1;
    return 0;
}

Operand FnWeekday(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    const auto d = DateArg(en, fr, args, 0, err);
    if (!d)
        return V(err);
    double type = 1;
    if (!OptNumber(en, fr, args, 1, 1, type, err))
        return V(err);
    const int w = Weekday(*d, ToInt(type));
    return V(w ? Num(w) : Err(kNum));
}

Operand FnWeekNum(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    const auto d = DateArg(en, fr, args, 0, err);
    if (!d)
        return V(err);
    double type = 1;
    if (!OptNumber(en, fr, args, 1, 1, type, err))
        return V(err);
    const int t = ToInt(type);
    // QDate::weekNumber counts ISO weeks, which start on Monday and where week 1 holds the year's
    // first Thursday, so this type bypasses the count from 1 January below.
    if (t == 21)
        return V(Num(d->weekNumber()));
    // Week 1 holds 1 January; a week starts on the type's first day.
    const int typeOfWeekday = t == 1 ? 1 : t == 2 ? 11 : t;
    // Type 2 has already become 11, as both start on Monday. What passes is 1 or 11 to 17, for
    // which Weekday returns 1 to 7, so the offset below lies between 0 and 6.
    if (typeOfWeekday != 1 && (typeOfWeekday < 11 || typeOfWeekday > 17))
        return V(Err(kNum));
    const QDate jan1(d->year(), 1, 1);
    // 1 January 2024 was a Monday, so with type 1 the offset is 1. Saturday the 6th gives (5 + 1)
    // / 7 + 1 = 1 and Sunday the 7th gives (6 + 1) / 7 + 1 = 2.
    const int offset = Weekday(jan1, typeOfWeekday) - 1;     // days of week 1 before 1 January
    const int week = (d->dayOfYear() - 1 + offset) / 7 + 1;  // whole weeks
    return V(Num(week));
}

Operand FnIsoWeekNum(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    const auto d = DateArg(en, fr, args, 0, err);
    // The first days of January can belong to the last week of the year before: 1 January 2023, a
    // Sunday, gives 52.
    return V(d ? Num(d->weekNumber()) : err);
}

// EDATE and EOMONTH: months on, the day kept where the month has it, or the month's last.
template <bool End>
Operand FnMonthsOn(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    const auto d = DateArg(en, fr, args, 0, err);
    if (!d)
        return V(err);
    double months = 0;
    if (!OptNumber(en, fr, args, 1, 0, months, err))
        return V(err);
    months = std::trunc(months);
    // The limit is checked before the conversion to int, which would be undefined for a value out
    // of int's range.
    if (std::fabs(months) > 120000)
        return V(Err(kNum));
    // addMonths shortens the day where the target month lacks it: 31 January 2024 plus one month
    // is 29 February. For EOMONTH the day is then replaced by the month's last.
    QDate r = d->addMonths(int(months));
    if (End)
        r = QDate(r.year(), r.month(), r.daysInMonth());
    // A negative count of months can lead back before the epoch, where there is no serial number.
    if (!r.isValid() || r < kEpoch || SerialOf(r) > kMaxSerial)
        return V(Err(kNum));
    return V(Num(SerialOf(r)));
}

// The holidays of NETWORKDAYS and WORKDAY: whole days of a range, an array or a value.
bool Holidays(Engine& en, const Frame& fr, const Args& args, size_t i, std::vector<qint64>& out, Value& err)
{
    // A missing list is a success with no holidays, not an error.
    if (i >= args.size() || en.isMissing(fr, args[i]))
        return true;
    const Operand o = en.eval(fr, args[i]);
    bool failed = false;
    // The callback has no return value with which to stop the walk, so after the first failure it
    // ignores the remaining values and `err` keeps the first error.
    auto take = [&](const Value& v) {
        if (failed)
            return;
        const Value n = AsNumber(v);
        if (n.kind == Value::Error || n.n < 0 || n.n > kMaxSerial + 1) {
            err = n.kind == Value::Error ? n : Err(kNum);
            failed = true;
            return;
        }
        // A holiday with a time of day is cut to its whole day, since the callers compare it with
        // whole serials.
        out.push_back(qint64(std::floor(n.n)));
    };
    // When forEachValue returns false, the operand's own value is taken as the single holiday,
    // unless it is empty.
    if (!en.forEachValue(o, take) && o.v.kind != Value::Empty)
        take(o.v);
    // Both callers rely on the sorted order: FnNetworkDays to bring duplicates together for
    // std::unique, FnWorkday for its binary search.
    std::sort(out.begin(), out.end());
    return !failed;
}

// Qt numbers Saturday 6 and Sunday 7.
bool Weekend(qint64 serial) { return kEpoch.addDays(serial).dayOfWeek() >= 6; }

Operand FnNetworkDays(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    const auto a = DateArg(en, fr, args, 0, err);
    const auto b = a ? DateArg(en, fr, args, 1, err) : std::nullopt;
    std::vector<qint64> holidays;
    if (!a || !b || !Holidays(en, fr, args, 2, holidays, err))
        return V(err);
    qint64 from = qint64(SerialOf(*a)), to = qint64(SerialOf(*b));
    // Reversed dates are swapped and counted the same way, and the count is returned negative.
    const int sign = from <= to ? 1 : -1;
    if (sign < 0)
        std::swap(from, to);
    // Whole weeks at once, the rest day by day.
    const qint64 weeks = (to - from + 1) / 7;
    qint64 count = weeks * 5;
    for (qint64 s = from + weeks * 7; s <= to; ++s)
        count += !Weekend(s);
    // A holiday listed twice must be deducted once only.
    holidays.erase(std::unique(holidays.begin(), holidays.end()), holidays.end());
    // A holiday on a weekend is passed over because that day was never counted.
    for (qint64 h : holidays)
        count -= h >= from && h <= to && !Weekend(h);
    return V(Num(double(sign * count)));
}

Operand FnWorkday(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    const auto a = DateArg(en, fr, args, 0, err);
    double days = 0;
    std::vector<qint64> holidays;
    if (!a || !OptNumber(en, fr, args, 1, 0, days, err) || !Holidays(en, fr, args, 2, holidays, err))
        return V(err);
    days = std::trunc(days);
    if (std::fabs(days) > kMaxSerial)
        return V(Err(kNum));
    qint64 s = qint64(SerialOf(*a));
    const int step = days < 0 ? -1 : 1;
    // The start day itself is not counted, and with 0 days it is returned even on a weekend. One
    // day on from Friday 5 January 2024 steps over Saturday and Sunday to Monday the 8th.
    for (qint64 left = qint64(std::fabs(days)); left > 0;) {
        s += step;
        // Leaving the range of serials ends the walk, in either direction.
        if (s < 0 || s > qint64(kMaxSerial))
            return V(Err(kNum));
        if (!Weekend(s) && !std::binary_search(holidays.begin(), holidays.end(), s))
            --left;
    }
    return V(Num(double(s)));
}

Operand FnDays(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    const auto end = DateArg(en, fr, args, 0, err);
    const auto start = end ? DateArg(en, fr, args, 1, err) : std::nullopt;
    // One test covers both dates, as `start` stays empty when `end` failed.
    if (!start)
        return V(err);
    // The end date is the first argument. Times of day are already gone, so the result is a whole
    // number, negative when the end comes first.
    return V(Num(SerialOf(*end) - SerialOf(*start)));
}

bool LastOfFebruary(const QDate& d) { return d.month() == 2 && d.day() == d.daysInMonth(); }

// Days between two dates counting 30 days a month: the American way, or the
// European one (every 31st is the 30th).
double Days360(const QDate& a, const QDate& b, bool european)
{
    int d1 = a.day(), d2 = b.day();
    if (european) {
        d1 = std::min(d1, 30);
        d2 = std::min(d2, 30);
    } else {
        // A start on the last day of February counts as the 30th, and this must precede the test
        // of d2, which depends on d1. From 28 February to 31 March 2023 both days become 30, which
        // gives 30 days.
        if (LastOfFebruary(a))
            d1 = 30;
        if (d1 >= 30)
            d1 = 30;
        if (d2 == 31 && d1 >= 30)
            d2 = 30;
    }
    // The dates are not put in order, so an end before the start gives a negative count.
    return (b.year() - a.year()) * 360.0 + (b.month() - a.month()) * 30.0 + (d2 - d1);
}

Operand FnDays360(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    const auto a = DateArg(en, fr, args, 0, err);
    const auto b = a ? DateArg(en, fr, args, 1, err) : std::nullopt;
    if (!b)
        return V(err);
    bool european = false;
    // Without the third argument the American way is used.
    if (args.size() > 2 && !en.isMissing(fr, args[2])) {
        const Value m = AsBool(en.scalar(fr, args[2]));
        if (m.kind == Value::Error)
            return V(m);
        european = m.n != 0;
    }
    return V(Num(Days360(*a, *b, european)));
}

// The fraction of a year between two dates on a day-count basis: 0 30/360 American,
// 1 actual/actual, 2 actual/360, 3 actual/365, 4 30/360 European.
Operand FnYearFrac(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    auto a = DateArg(en, fr, args, 0, err);
    auto b = a ? DateArg(en, fr, args, 1, err) : std::nullopt;
    if (!b)
        return V(err);
    double basis = 0;
    if (!OptNumber(en, fr, args, 2, 0, basis, err))
        return V(err);
    const int k = ToInt(basis);
    if (k < 0 || k > 4)
        return V(Err(kNum));
    // With the earlier date first, the fraction does not depend on the order of the arguments.
    if (*a > *b)
        std::swap(a, b);
    const double days = double(a->daysTo(*b));
    switch (k) {
    case 0: {
        int d1 = a->day(), d2 = b->day();
        // This case is not left to Days360, which keeps an end in February as it is. Here 28
        // February 2023 to 29 February 2024 has both days at 30 and gives exactly 1, where Days360
        // would count 359 days.
        if (LastOfFebruary(*a) && LastOfFebruary(*b))
            d2 = 30;
        if (LastOfFebruary(*a))
            d1 = 30;
        if (d2 == 31 && d1 >= 30)
            d2 = 30;
        if (d1 == 31)
            d1 = 30;
        return V(Num(((b->year() - a->year()) * 360.0 + (b->month() - a->month()) * 30.0 + (d2 - d1)) / 360));
    }
    case 1: {
        // True for dates at most one year apart, the anniversary included. These are divided by
        // 365 or 366, longer spans by an average year.
        const bool withinYear = a->year() == b->year() ||
                                (b->year() == a->year() + 1 &&
                                 (a->month() > b->month() || (a->month() == b->month() && a->day() >= b->day())));
        if (withinYear) {
            // Within one calendar year its own length decides; across two, the year has 366 days
            // only if a 29 February lies between the dates, ends included. 1 March 2023 to 1 March
            // 2024 is 366 / 366 = 1.
            bool leap = a->year() == b->year() && QDate::isLeapYear(a->year());
            for (int y = a->year(); !leap && y <= b->year(); ++y)
                if (QDate::isLeapYear(y)) {
                    const QDate feb29(y, 2, 29);
                    leap = feb29 >= *a && feb29 <= *b;
                }
            return V(Num(days / (leap ? 366 : 365)));
        }
        // The average length is taken over all calendar years touched. 1 January 2020 to 1 January
        // 2022 touches three years with 1096 days, so 731 days are divided by 365.33, about
        // 2.0009.
        const double years = b->year() - a->year() + 1;
        const double inYears = double(QDate(a->year(), 1, 1).daysTo(QDate(b->year() + 1, 1, 1)));
        return V(Num(days / (inYears / years)));
    }
    case 2: return V(Num(days / 360));
    case 3: return V(Num(days / 365));
    default: return V(Num(Days360(*a, *b, true) / 360));
    }
}

// DATEDIF(start, end, unit): whole years, months or days between, or the parts
// left over ("MD", "YM", "YD").
Operand FnDateDif(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    const auto a = DateArg(en, fr, args, 0, err);
    const auto b = a ? DateArg(en, fr, args, 1, err) : std::nullopt;
    if (!b)
        return V(err);
    const Value unitArg = TextArg(en, fr, args[2]);
    if (unitArg.kind == Value::Error)
        return V(unitArg);
    if (*a > *b)
        return V(Err(kNum));
    const QString unit = unitArg.s.toUpper();
    int months = (b->year() - a->year()) * 12 + b->month() - a->month();
    // A month counts only once the start's day is reached: 31 January to 28 February 2023 is 0
    // months.
    if (b->day() < a->day())
        --months;
    if (unit == QLatin1String("Y")) {
        const int years = months / 12;  // whole years
        return V(Num(years));
    }
    if (unit == QLatin1String("M"))
        return V(Num(months));
    if (unit == QLatin1String("D"))
        return V(Num(double(a->daysTo(*b))));
    if (unit == QLatin1String("YM"))
        return V(Num(months % 12));
    // For 31 January to 1 March 2023 the second sum is 28 - 31 + 1 = -2.
    if (unit == QLatin1String("MD")) {
        if (b->day() >= a->day())
            return V(Num(b->day() - a->day()));
        // The days of the month before the end's, less the start's day: Excel's sum,
        // below zero where that month is shorter.
        return V(Num(b->addMonths(-1).daysInMonth() - a->day() + b->day()));
    }
    if (unit == QLatin1String("YD")) {
        // The start is moved into the end's year, or the year before if that falls after the end;
        // a 29 February becomes the 28th in a common year. 15 November 2020 to 10 January 2023 is
        // counted from 15 November 2022, 56 days.
        QDate start(b->year(), a->month(), std::min(a->day(), QDate(b->year(), a->month(), 1).daysInMonth()));
        if (start > *b)
            start = QDate(b->year() - 1, a->month(),
                          std::min(a->day(), QDate(b->year() - 1, a->month(), 1).daysInMonth()));
        return V(Num(double(start.daysTo(*b))));
    }
    return V(Err(kNum));
}

// A row holds the name, the fewest and the most arguments, and the handler. Handlers index
// required arguments without testing the size, as FnDateDif does with args[2], so a minimum must
// not be lowered without changing its handler.
const FunctionInfo kTable[] = {
    {"DATE", 3, 3, FnDate},
    {"YEAR", 1, 1, FnDatePart<0>},
    {"MONTH", 1, 1, FnDatePart<1>},
    {"DAY", 1, 1, FnDatePart<2>},
    {"TODAY", 0, 0, FnToday},
    {"NOW", 0, 0, FnNow},
    {"DATEVALUE", 1, 1, FnValueOf<true>},
    {"TIMEVALUE", 1, 1, FnValueOf<false>},
    {"TIME", 3, 3, FnTime},
    {"HOUR", 1, 1, FnTimePart<0>},
    {"MINUTE", 1, 1, FnTimePart<1>},
    {"SECOND", 1, 1, FnTimePart<2>},
    {"WEEKDAY", 1, 2, FnWeekday},
    {"WEEKNUM", 1, 2, FnWeekNum},
    {"ISOWEEKNUM", 1, 1, FnIsoWeekNum},
    {"EDATE", 2, 2, FnMonthsOn<false>},
    {"EOMONTH", 2, 2, FnMonthsOn<true>},
    {"NETWORKDAYS", 2, 3, FnNetworkDays},
    {"WORKDAY", 2, 3, FnWorkday},
    {"DAYS", 2, 2, FnDays},
    {"DAYS360", 2, 3, FnDays360},
    {"YEARFRAC", 2, 3, FnYearFrac},
    {"DATEDIF", 3, 3, FnDateDif},
};

}  // namespace

// The span is a view of the table, which has static storage, so it stays valid while the program
// runs.
const std::span<const FunctionInfo> kDateFunctions(kTable);

}  // namespace xlsx::calc
