#include "widgets/Clock.h"

namespace {
std::optional<QDateTime>& Fixed()
{
    static std::optional<QDateTime> fixed;
    return fixed;
}
}  // namespace

QDateTime Clock::now() { return Fixed() ? *Fixed() : QDateTime::currentDateTime(); }

void Clock::set(std::optional<QDateTime> fixed) { Fixed() = std::move(fixed); }
