#pragma once
// The one source of "now" for the window's defaults; tests set it.

#include <QDateTime>
#include <optional>

namespace Clock {
QDateTime now();
inline QDate today() { return now().date(); }
// A fixed moment for tests; std::nullopt goes back to the system clock.
void set(std::optional<QDateTime> fixed);
}  // namespace Clock
