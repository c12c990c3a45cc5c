#pragma once
// Rules that the save, the window's leave rules and pftool check share; each caller
// keeps its own message.

#include <cstdint>

// The labour-protection service answer ("Нет" 0, "Да" 1, other: neither) against the
// number of its staff listed.
enum class StaffVerdict {
    Fine,
    NoneListed,           // a service without staff
    OnlyOne,              // a service of one: at least two expected
    ListedWithoutService  // staff listed, but no service
};

inline StaffVerdict CheckStaff(int service, int64_t staff)
{
    if (service == 1 && staff == 0)
        return StaffVerdict::NoneListed;
    if (service == 1 && staff == 1)
        return StaffVerdict::OnlyOne;
    if (service == 0 && staff > 0)
        return StaffVerdict::ListedWithoutService;
    return StaffVerdict::Fine;
}

// The dead are among the injured.
inline bool DeadWithinInjured(int64_t injured, int64_t dead) { return dead <= injured; }

// Workplaces assessed in the period are among all assessed.
inline bool InPeriodWithinTotal(int64_t inPeriod, int64_t total) { return inPeriod <= total; }
